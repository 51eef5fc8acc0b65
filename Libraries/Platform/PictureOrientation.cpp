// Turning a decoded picture as its file's orientation field says (TIFF's
// Orientation tag, JPEG's EXIF orientation): both use the same eight values.
#include <cstring>

#include "PictureCodecUtil.h"

namespace lumitra {

bool OrientationSwapsSides(int aOrientation) { return aOrientation >= 5 && aOrientation <= 8; }

void OrientPicture(TBitmap& aBmp, int aOrientation) {
  if (aOrientation < 2 || aOrientation > 8 || aBmp.Empty()) return;
  const int w = aBmp.Width(), h = aBmp.Height();
  const bool swap = OrientationSwapsSides(aOrientation);
  const int ow = swap ? h : w, oh = swap ? w : h;
  const TPixelFormat pf = aBmp.PixelFormat();
  TBitmap out(0, 0, pf);
  if (aBmp.ColorTableCount() > 0) out.SetColorTable(aBmp.ColorTable(), aBmp.ColorTableCount());
  out.SetPaletteModified(aBmp.PaletteModified());
  out.SetSize(ow, oh);
  const int bits = aBmp.BitsPerPixel();
  const std::size_t bytes = static_cast<std::size_t>(bits / 8);
  for (int y = 0; y < oh; ++y) {
    std::uint8_t* row = out.ScanLine(y);
    for (int x = 0; x < ow; ++x) {
      // The stored pixel shown at (x, y).
      int sx = x, sy = y;
      switch (aOrientation) {
        case 2: sx = w - 1 - x; break;                  // mirrored left to right
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;  // upside down
        case 4: sy = h - 1 - y; break;                  // mirrored top to bottom
        case 5: sx = y; sy = x; break;                  // first row on the left, first column on top
        case 6: sx = y; sy = h - 1 - x; break;          // first row on the right, first column on top
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;  // first row on the right, first column at the bottom
        default: sx = w - 1 - y; sy = x; break;         // 8: first row on the left, first column at the bottom
      }
      const std::uint8_t* src = aBmp.ScanLine(sy);
      if (bits >= 8) {
        std::memcpy(row + static_cast<std::size_t>(x) * bytes, src + static_cast<std::size_t>(sx) * bytes, bytes);
      } else {
        const int per = 8 / bits, mask = (1 << bits) - 1;
        const int v = (src[sx / per] >> ((per - 1 - sx % per) * bits)) & mask;
        const int shift = (per - 1 - x % per) * bits;
        row[x / per] = static_cast<std::uint8_t>((row[x / per] & ~(mask << shift)) | (v << shift));
      }
    }
  }
  aBmp = std::move(out);
}

}  // namespace lumitra
