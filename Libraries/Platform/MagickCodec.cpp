// The rarer picture formats (PCX, TGA, SGI, the portable any-maps, WMF,
// Photo-CD...) through GraphicsMagick. It holds about 8 bytes a pixel while
// it reads, so the size is pinged first and checked with that cost counted.
#include <Magick++.h>

#include <vector>

#include "PictureCodecUtil.h"
#include "PictureFormats.h"

namespace lumitra {
namespace {

// Started on first use, never at program start; limited to the calling
// thread, since the library runs on one thread.
void EnsureMagick() {
  static bool started = false;
  if (started) return;
  Magick::InitializeMagick(nullptr);
  MagickLib::SetMagickResourceLimit(MagickLib::ThreadsResource, 1);
  started = true;
}

constexpr double kMagickPixelsPerByte = 4096.0;

inline std::uint8_t ToByte(Magick::Quantum q) {
  return static_cast<std::uint8_t>((static_cast<std::uint64_t>(q) * 255u + MaxRGB / 2) / MaxRGB);
}

}  // namespace

bool ReadMagickFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress,
                    std::string& aError) {
  try {
    EnsureMagick();
    Magick::Image probe;
    probe.quiet(true);
    probe.subRange(1);
    probe.ping(aFileName);
    // GraphicsMagick keeps 8 bytes a pixel (16-bit channels) while reading.
    // Its formats code a pixel in far less than a bit only where they skip
    // or repeat regions; beyond that ratio the pixel limit holds.
    const double dataPixels = kMagickPixelsPerByte * static_cast<double>(PictureFileBytes(aFileName));
    if (!CheckClaimedPixels(probe.columns(), probe.rows(), dataPixels, aError) ||
        !CheckPictureSize(probe.columns(), probe.rows(), pf32bit, 8.0, aError))
      return false;

    Magick::Image img;
    img.quiet(true);
    img.subRange(1);
    img.read(aFileName);
    const int w = static_cast<int>(img.columns()), h = static_cast<int>(img.rows());
    if (w <= 0 || h <= 0) {
      aError = "the picture is empty";
      return false;
    }
    const bool paletted = img.classType() == Magick::PseudoClass && img.colorMapSize() > 0 && img.colorMapSize() <= 256;
    const bool alpha = img.matte();
    const TPixelFormat pf = paletted ? pf8bit : (alpha ? pf32bit : pf24bit);
    if (!CheckPictureSize(w, h, pf, 8.0, aError)) return false;

    TBitmap bmp(0, 0, pf);
    if (paletted) {
      std::array<tagRGBQUAD, 256> table{};
      for (unsigned i = 0; i < img.colorMapSize(); ++i) {
        const Magick::Color c = img.colorMap(i);
        table[i] = {ToByte(c.blueQuantum()), ToByte(c.greenQuantum()), ToByte(c.redQuantum()), 0};
      }
      bmp.SetColorTable(table.data(), 256);
      bmp.SetPaletteModified(false);
    }
    bmp.SetSize(w, h);
    TRowProgress progress(aProgress, img.magick(), h);
    for (int y = 0; y < h; ++y) {
      const Magick::PixelPacket* px = img.getConstPixels(0, y, static_cast<unsigned>(w), 1);
      if (!px) {
        aError = "cannot read the pixels";
        return false;
      }
      std::uint8_t* row = bmp.ScanLine(y);
      if (paletted) {
        const Magick::IndexPacket* idx = img.getConstIndexes();
        if (!idx) {
          aError = "cannot read the pixels";
          return false;
        }
        for (int x = 0; x < w; ++x) row[x] = static_cast<std::uint8_t>(idx[x]);
      } else {
        const int bpp = alpha ? 4 : 3;
        for (int x = 0; x < w; ++x, row += bpp) {
          row[0] = ToByte(px[x].blue);
          row[1] = ToByte(px[x].green);
          row[2] = ToByte(px[x].red);
          if (alpha) row[3] = static_cast<std::uint8_t>(255 - ToByte(px[x].opacity));
        }
      }
      progress.Step(y + 1);
    }
    aBmp = std::move(bmp);
    return true;
  } catch (const std::exception& e) {
    aError = e.what();
    return false;
  }
}

}  // namespace lumitra
