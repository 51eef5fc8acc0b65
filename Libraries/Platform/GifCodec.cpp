// GIF pictures through giflib: the first image of the file is read line by
// line into an 8-bit bitmap the size of the logical screen; the writer puts
// out one image with a 256-entry global colour map. The transparent index of
// the image's graphic control block is paper: its table entry becomes white,
// and so does the screen around an image smaller than the screen.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "PictureCodecUtil.h"
#include "PictureFormats.h"
#include "SharedLibrary.h"

namespace lumitra {
namespace {

// giflib, loaded on the first GIF picture read or written.
#define LUMITRA_GIF_FUNCTIONS(F) \
  F(DGifOpenFileName) F(DGifCloseFile) F(DGifGetRecordType) \
  F(DGifGetExtension) F(DGifGetExtensionNext) F(DGifExtensionToGCB) \
  F(DGifGetImageDesc) F(DGifGetLine) F(GifErrorString) \
  F(GifMakeMapObject) F(GifFreeMapObject) F(EGifOpenFileName) \
  F(EGifPutScreenDesc) F(EGifPutImageDesc) F(EGifPutLine) \
  F(EGifCloseFile)
LUMITRA_LIBRARY_TABLE(TGifFunctions, LUMITRA_GIF_FUNCTIONS);
constinit TLibraryTable<TGifFunctions> gGifLibrary(LUMITRA_GIF_LIBRARY, "GIF pictures");

// The table inside the codec, which runs only after UseGif succeeded.
const TGifFunctions& GifLib() { return gGifLibrary.Functions(); }

// False with the reason in aError when the library cannot be loaded.
bool UseGif(std::string& aError) { return gGifLibrary.Get(aError) != nullptr; }

class TGifIn {
 public:
  explicit TGifIn(const std::string& aFileName) { FGif = GifLib().DGifOpenFileName(aFileName.c_str(), &FError); }
  ~TGifIn() {
    if (FGif) GifLib().DGifCloseFile(FGif, &FError);
  }
  TGifIn(const TGifIn&) = delete;
  TGifIn& operator=(const TGifIn&) = delete;
  GifFileType* get() const { return FGif; }
  int OpenError() const { return FError; }

 private:
  GifFileType* FGif = nullptr;
  int FError = 0;
};

std::string GifMessage(int aError) {
  const char* s = GifLib().GifErrorString(aError);
  return s ? std::string(s) : std::string("cannot read the GIF data");
}

// Pixels LZW data can make of one byte: a code of at least 9 bits stands for
// a string of at most 4096 pixels.
constexpr double kLzwPixelsPerByte = 4096.0 * 8.0 / 9.0;

struct TMapDeleter {
  void operator()(ColorMapObject* m) const { GifLib().GifFreeMapObject(m); }
};

bool ReadGif(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError) {
  const std::uint64_t fileBytes = PictureFileBytes(aFileName);
  TGifIn in(aFileName);
  GifFileType* gif = in.get();
  if (!gif) {
    aError = GifMessage(in.OpenError());
    return false;
  }
  int transparent = NO_TRANSPARENT_COLOR;
  while (true) {
    GifRecordType type;
    if (GifLib().DGifGetRecordType(gif, &type) == GIF_ERROR) {
      aError = GifMessage(gif->Error);
      return false;
    }
    if (type == TERMINATE_RECORD_TYPE) {
      aError = "the GIF file holds no image";
      return false;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (GifLib().DGifGetExtension(gif, &code, &ext) == GIF_ERROR) {
        aError = GifMessage(gif->Error);
        return false;
      }
      // The last graphic control block before the image rules it.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext) {
        GraphicsControlBlock gcb{};
        transparent = ext[0] >= 4 && GifLib().DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK ? gcb.TransparentColor
                                                                                            : NO_TRANSPARENT_COLOR;
      }
      while (ext) {
        if (GifLib().DGifGetExtensionNext(gif, &ext) == GIF_ERROR) {
          aError = GifMessage(gif->Error);
          return false;
        }
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;

    if (GifLib().DGifGetImageDesc(gif) == GIF_ERROR) {
      aError = GifMessage(gif->Error);
      return false;
    }
    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0) {
      aError = "invalid GIF image size";
      return false;
    }
    // A screen smaller than its image grows to hold the image.
    const std::int64_t w = std::max<std::int64_t>(gif->SWidth, std::int64_t{desc.Left} + desc.Width);
    const std::int64_t h = std::max<std::int64_t>(gif->SHeight, std::int64_t{desc.Top} + desc.Height);
    if (!CheckClaimedPixels(w, h, kLzwPixelsPerByte * static_cast<double>(fileBytes), aError) ||
        !CheckPictureSize(w, h, pf8bit, 0.0, aError))
      return false;

    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    TBitmap bmp(0, 0, pf8bit);
    if (map) {
      std::array<tagRGBQUAD, 256> table{};
      const int entries = std::min(map->ColorCount, 256);
      for (int i = 0; i < entries; ++i)
        table[static_cast<std::size_t>(i)] = {map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
      if (transparent >= 0 && transparent < 256) {
        tagRGBQUAD& paper = table[static_cast<std::size_t>(transparent)];
        paper = OnWhite(paper, 0);
      }
      bmp.SetColorTable(table.data(), 256);
      bmp.SetPaletteModified(false);
    }
    bmp.SetSize(static_cast<int>(w), static_cast<int>(h));
    // Around a smaller image a transparent image shows the paper.
    const int background =
        transparent >= 0 && transparent < 256 ? transparent
        : gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount ? gif->SBackGroundColor
                                                                                : 0;
    if (background != 0 && (desc.Left > 0 || desc.Top > 0 || desc.Width < w || desc.Height < h))
      for (int y = 0; y < h; ++y) std::memset(bmp.ScanLine(y), background, static_cast<std::size_t>(w));

    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(desc.Height));
    if (desc.Interlace) {
      static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int r = start[pass]; r < desc.Height; r += step[pass]) rows.push_back(r);
    } else {
      for (int r = 0; r < desc.Height; ++r) rows.push_back(r);
    }
    TRowProgress progress(aProgress, "GIF", desc.Height);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (GifLib().DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) {
        aError = GifMessage(gif->Error);
        return false;
      }
      std::memcpy(bmp.ScanLine(desc.Top + rows[i]) + desc.Left, line.data(), line.size());
      progress.Step(static_cast<std::int64_t>(i) + 1);
    }
    aBmp = std::move(bmp);
    return true;
  }
}

}  // namespace

bool ReadGifFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError) {
  if (!UseGif(aError)) return false;
  return GuardedPictureRead(aError, [&] { return ReadGif(aFileName, aBmp, aProgress, aError); });
}

bool WriteGifFile(const std::string& aFileName, const TBitmap& aBmp, const TPictureProgress& aProgress,
                  std::string& aError) {
  if (aBmp.Empty()) {
    aError = "the picture is empty";
    return false;
  }
  if (!UseGif(aError)) return false;
  if (aBmp.Width() > 65535 || aBmp.Height() > 65535) {
    aError = "the picture is too large for a GIF file";
    return false;
  }
  const int w = aBmp.Width(), h = aBmp.Height();
  const TPixelFormat pf = aBmp.PixelFormat();
  const bool indexed = pf == pf1bit || pf == pf4bit || pf == pf8bit;

  GifColorType colors[256] = {};
  std::unordered_map<std::uint32_t, int> exact;  // direct colours -> index, when they fit a map
  bool cube = false;
  std::vector<std::uint8_t> quad;
  if (indexed) {
    for (int i = 0; i < aBmp.ColorTableCount(); ++i) {
      const tagRGBQUAD q = aBmp.ColorTableEntry(i);
      colors[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue};
    }
  } else {
    quad.resize(static_cast<std::size_t>(w) * 4);
    for (int y = 0; y < h && !cube; ++y) {
      ReadRowBGRA(aBmp, y, quad.data());
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* q = quad.data() + 4 * static_cast<std::size_t>(x);
        const std::uint32_t key = q[0] | (q[1] << 8) | (static_cast<std::uint32_t>(q[2]) << 16);
        if (exact.count(key)) continue;
        if (exact.size() == 256) {
          cube = true;
          break;
        }
        const int idx = static_cast<int>(exact.size());
        exact.emplace(key, idx);
        colors[idx] = {q[2], q[1], q[0]};
      }
    }
    if (cube) {
      // The 216 colours of the 6 x 6 x 6 cube, as browsers knew them.
      for (int i = 0; i < 216; ++i)
        colors[i] = {static_cast<GifByteType>(51 * (i / 36)), static_cast<GifByteType>(51 * ((i / 6) % 6)),
                     static_cast<GifByteType>(51 * (i % 6))};
      for (int i = 216; i < 256; ++i) colors[i] = {0, 0, 0};
    }
  }
  std::unique_ptr<ColorMapObject, TMapDeleter> map(GifLib().GifMakeMapObject(256, colors));
  if (!map) {
    aError = "out of memory";
    return false;
  }

  int error = 0;
  GifFileType* gif = GifLib().EGifOpenFileName(aFileName.c_str(), false, &error);
  if (!gif) {
    aError = GifMessage(error);
    return false;
  }
  TRemoveUnlessKept guard(aFileName);
  bool ok = GifLib().EGifPutScreenDesc(gif, w, h, 8, 0, map.get()) != GIF_ERROR &&
            GifLib().EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
  std::vector<GifPixelType> line(static_cast<std::size_t>(w));
  TRowProgress progress(aProgress, "GIF", h);
  for (int y = 0; ok && y < h; ++y) {
    if (indexed) {
      const std::uint8_t* row = aBmp.ScanLine(y);
      const int bits = aBmp.BitsPerPixel();
      for (int x = 0; x < w; ++x) {
        switch (bits) {
          case 1:
            line[static_cast<std::size_t>(x)] = (row[x >> 3] >> (7 - (x & 7))) & 1;
            break;
          case 4:
            line[static_cast<std::size_t>(x)] = (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4);
            break;
          default:
            line[static_cast<std::size_t>(x)] = row[x];
            break;
        }
      }
    } else {
      ReadRowBGRA(aBmp, y, quad.data());
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* q = quad.data() + 4 * static_cast<std::size_t>(x);
        if (cube) {
          const int r = (q[2] + 25) / 51, g = (q[1] + 25) / 51, b = (q[0] + 25) / 51;
          line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(36 * r + 6 * g + b);
        } else {
          line[static_cast<std::size_t>(x)] =
              static_cast<GifPixelType>(exact[q[0] | (q[1] << 8) | (static_cast<std::uint32_t>(q[2]) << 16)]);
        }
      }
    }
    ok = GifLib().EGifPutLine(gif, line.data(), w) != GIF_ERROR;
    progress.Step(y + 1);
  }
  if (!ok) error = gif->Error;
  int closeError = 0;
  if (GifLib().EGifCloseFile(gif, &closeError) == GIF_ERROR && ok) {
    ok = false;
    error = closeError;
  }
  if (!ok) {
    aError = GifMessage(error);
    return false;
  }
  guard.Keep();
  return true;
}

}  // namespace lumitra
