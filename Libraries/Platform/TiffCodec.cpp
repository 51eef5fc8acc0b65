// TIFF pictures through libtiff. Film scans are large TIFFs, so the common
// layouts (bilevel, gray, palette and RGB strips of interleaved samples) are
// read one scan line at a time straight into the bitmap; everything else
// (tiles, separate planes, YCbCr, CMYK, Lab...) goes through libtiff's RGBA
// interface one strip or one row of tiles at a time.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <utility>
#include <vector>

#include "PictureCodecUtil.h"
#include "PictureFormats.h"

namespace lumitra {
namespace {

int TiffErrorHandler(TIFF*, void* aUserData, const char* aModule, const char* aFmt, va_list aArgs) {
  auto* message = static_cast<std::string*>(aUserData);
  if (message->empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, aFmt, aArgs);
    try {
      *message = aModule ? std::string(aModule) + ": " + text : std::string(text);
    } catch (...) {
    }
  }
  return 1;
}

int TiffWarningHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

class TTiffFile {
 public:
  TTiffFile(const std::string& aFileName, std::string* aMessage) {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (opts) {
      TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffErrorHandler, aMessage);
      TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffWarningHandler, nullptr);
      FTiff = TIFFOpenExt(aFileName.c_str(), "r", opts);
      TIFFOpenOptionsFree(opts);
    }
  }
  ~TTiffFile() {
    if (FTiff) TIFFClose(FTiff);
  }
  TTiffFile(const TTiffFile&) = delete;
  TTiffFile& operator=(const TTiffFile&) = delete;
  TIFF* get() const { return FTiff; }

 private:
  TIFF* FTiff = nullptr;
};

// Scales a sample of `bits` bits to 0..255.
inline std::uint8_t Scale(unsigned v, int bits) {
  const unsigned maxv = (1u << bits) - 1;
  return static_cast<std::uint8_t>((v * 255u + maxv / 2) / maxv);
}

inline unsigned SampleAt(const std::uint8_t* row, std::uint32_t i, int bits) {
  switch (bits) {
    case 2:
      return (row[i >> 2] >> (6 - 2 * (i & 3))) & 3;
    case 4:
      return (i & 1) ? (row[i >> 1] & 15) : (row[i >> 1] >> 4);
    case 8:
      return row[i];
    case 16: {
      std::uint16_t v;
      std::memcpy(&v, row + 2 * static_cast<std::size_t>(i), 2);
      return v >> 8u;
    }
    default:
      return (row[i >> 3] >> (7 - (i & 7))) & 1;
  }
}

// No layout this reader knows has more samples a pixel: colour, alpha and a
// few extra channels.
constexpr std::uint16_t kMaxSamplesPerPixel = 8;

// The most pixels of `aBitsPerPixel` the file's bytes can hold in a coding:
// raw data its bytes, fax codings a row per bit, the others their coding's
// largest ratio.
double TiffDataPixels(std::uint16_t aCompression, std::uint64_t aFileBytes, std::uint32_t aWidth, int aBitsPerPixel) {
  const double bits = 8.0 * static_cast<double>(aFileBytes);
  double bytesPerByte;
  switch (aCompression) {
    case COMPRESSION_NONE:
      bytesPerByte = 1.0;
      break;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
      return bits * static_cast<double>(aWidth);
    case COMPRESSION_PACKBITS:
      bytesPerByte = 64.0;  // 2 bytes repeat one byte up to 128 times
      break;
    case COMPRESSION_LZW:
      bytesPerByte = 4096.0 * 8.0 / 9.0;  // a code of 9 or more bits, a string of at most 4096 bytes
      break;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
      bytesPerByte = 1032.0;  // deflate's largest ratio
      break;
    default:
      bytesPerByte = 32768.0;
      break;
  }
  return bytesPerByte * bits / std::max(1, aBitsPerPixel);
}

bool ReadRgbaImage(TIFF* tif, std::uint32_t w, std::uint32_t h, bool alpha, double aDataPixels, TBitmap& bmp,
                   const TPictureProgress& aProgress, std::string& aError, std::string& tiffMessage) {
  TRowProgress progress(aProgress, "TIFF", h);
  auto put = [&](std::uint32_t y, std::uint32_t x0, const std::uint32_t* src, std::uint32_t n) {
    std::uint8_t* row = bmp.ScanLine(static_cast<int>(y));
    const int bpp = alpha ? 4 : 3;
    std::uint8_t* d = row + static_cast<std::size_t>(x0) * bpp;
    for (std::uint32_t x = 0; x < n; ++x, d += bpp) {
      const std::uint32_t p = src[x];
      d[0] = static_cast<std::uint8_t>(TIFFGetB(p));
      d[1] = static_cast<std::uint8_t>(TIFFGetG(p));
      d[2] = static_cast<std::uint8_t>(TIFFGetR(p));
      if (alpha) d[3] = static_cast<std::uint8_t>(TIFFGetA(p));
    }
  };
  auto failed = [&]() {
    aError = tiffMessage.empty() ? std::string("cannot read the TIFF data") : tiffMessage;
    return false;
  };
  if (TIFFIsTiled(tif)) {
    std::uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    // Every tile is stored whole, so the data must hold one.
    if (tw == 0 || th == 0) return failed();
    if (!CheckClaimedPixels(tw, th, aDataPixels, aError)) return false;
    if (!BitmapFitsInMemory(tw, th, pf32bit)) return failed();
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(tw) * th);
    for (std::uint32_t ty = 0; ty < h; ty += th) {
      for (std::uint32_t tx = 0; tx < w; tx += tw) {
        if (!TIFFReadRGBATile(tif, tx, ty, raster.data())) return failed();
        const std::uint32_t rows = std::min(th, h - ty), cols = std::min(tw, w - tx);
        // Tile row i stands at raster row th - 1 - i (bottom-up).
        for (std::uint32_t i = 0; i < rows; ++i)
          put(ty + i, tx, raster.data() + static_cast<std::size_t>(th - 1 - i) * tw, cols);
      }
      progress.Step(std::min<std::int64_t>(h, ty + th));
    }
    return true;
  }
  std::uint32_t rowsPerStrip = h;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, h);
  if (!BitmapFitsInMemory(w, rowsPerStrip, pf32bit)) return failed();
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * rowsPerStrip);
  for (std::uint32_t y = 0; y < h; y += rowsPerStrip) {
    if (!TIFFReadRGBAStrip(tif, y, raster.data())) return failed();
    const std::uint32_t rows = std::min(rowsPerStrip, h - y);
    for (std::uint32_t i = 0; i < rows; ++i)
      put(y + i, 0, raster.data() + static_cast<std::size_t>(rows - 1 - i) * w, w);
    progress.Step(y + rows);
  }
  return true;
}

bool ReadTiff(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError) {
  std::string tiffMessage;
  TTiffFile file(aFileName, &tiffMessage);
  TIFF* tif = file.get();
  if (!tif) {
    aError = tiffMessage.empty() ? std::string("cannot open the TIFF file") : tiffMessage;
    return false;
  }
  std::uint32_t w = 0, h = 0;
  std::uint16_t bps = 1, spp = 1, planar = PLANARCONFIG_CONTIG, photometric = 0, compression = COMPRESSION_NONE;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) {
    aError = "the TIFF file has no picture size";
    return false;
  }
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
    photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  std::uint16_t extraCount = 0;
  std::uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
  const bool hasAlpha = extraCount > 0 && extraTypes &&
                        (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA);

  const bool stripsOfPixels =
      !TIFFIsTiled(tif) && (planar == PLANARCONFIG_CONTIG || spp == 1) && compression != COMPRESSION_OJPEG;
  const bool bitsOk = bps == 1 || bps == 2 || bps == 4 || bps == 8 || bps == 16;
  enum { kGray, kPalette, kRgb, kGeneric } layout = kGeneric;
  if (stripsOfPixels && bitsOk && spp == 1 &&
      (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE))
    layout = kGray;
  else if (stripsOfPixels && spp == 1 && bps <= 8 && bitsOk && photometric == PHOTOMETRIC_PALETTE)
    layout = kPalette;
  else if (stripsOfPixels && photometric == PHOTOMETRIC_RGB && (bps == 8 || bps == 16) && (spp == 3 || spp == 4))
    layout = kRgb;

  TPixelFormat pf;
  switch (layout) {
    case kGray:
      pf = bps == 1 ? pf1bit : pf8bit;
      break;
    case kPalette:
      pf = pf8bit;
      break;
    case kRgb:
      pf = (spp == 4 && hasAlpha) ? pf32bit : pf24bit;
      break;
    default:
      pf = hasAlpha ? pf32bit : pf24bit;
      break;
  }
  if (spp < 1 || spp > kMaxSamplesPerPixel) {
    aError = Format("TIFF pictures of %d samples a pixel are not supported", static_cast<int>(spp));
    return false;
  }
  const double dataPixels = TiffDataPixels(compression, PictureFileBytes(aFileName), w, bps * spp);
  if (!CheckClaimedPixels(w, h, dataPixels, aError) || !CheckPictureSize(w, h, pf, 0.0, aError)) return false;

  if (layout == kGeneric) {
    char emsg[1024] = "";
    if (!TIFFRGBAImageOK(tif, emsg)) {
      aError = emsg[0] ? std::string(emsg) : std::string("unsupported TIFF layout");
      return false;
    }
    TBitmap bmp(static_cast<int>(w), static_cast<int>(h), pf);
    if (!ReadRgbaImage(tif, w, h, pf == pf32bit, dataPixels, bmp, aProgress, aError, tiffMessage)) return false;
    aBmp = std::move(bmp);
    return true;
  }

  TBitmap bmp(static_cast<int>(w), static_cast<int>(h), pf);
  std::array<tagRGBQUAD, 256> table{};
  if (layout == kGray) {
    const bool white0 = photometric == PHOTOMETRIC_MINISWHITE;
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<std::uint8_t>(white0 ? 255 - i : i);
      table[static_cast<std::size_t>(i)] = {v, v, v, 0};
    }
    if (bps == 1) {
      const std::uint8_t b0 = white0 ? 255 : 0, b1 = white0 ? 0 : 255;
      table[0] = {b0, b0, b0, 0};
      table[1] = {b1, b1, b1, 0};
    }
    bmp.SetColorTable(table.data(), 256);
  } else if (layout == kPalette) {
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) {
      aError = "the palette TIFF has no colour map";
      return false;
    }
    const int entries = 1 << bps;
    // Some writers store 8-bit colour maps; every value then fits a byte.
    bool eightBit = true;
    for (int i = 0; i < entries; ++i)
      if (r[i] > 255 || g[i] > 255 || b[i] > 255) eightBit = false;
    const int shift = eightBit ? 0 : 8;
    for (int i = 0; i < entries; ++i)
      table[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(b[i] >> shift),
                                            static_cast<std::uint8_t>(g[i] >> shift),
                                            static_cast<std::uint8_t>(r[i] >> shift), 0};
    bmp.SetColorTable(table.data(), 256);
  }
  bmp.SetPaletteModified(false);

  const tmsize_t lineSize = TIFFScanlineSize(tif);
  const std::size_t needed = (static_cast<std::size_t>(w) * bps * spp + 7) / 8;
  if (lineSize <= 0 || static_cast<std::size_t>(lineSize) < needed) {
    aError = tiffMessage.empty() ? std::string("invalid TIFF scan line size") : tiffMessage;
    return false;
  }
  std::vector<std::uint8_t> line(static_cast<std::size_t>(lineSize) + 8);
  // Rows whose samples are the bitmap's bytes are decoded in place.
  // Rows of 8-bit R, G, B are decoded in place too and turned into B, G, R
  // there, while they are still in the cache.
  const bool rgbInPlace = layout == kRgb && bps == 8 && spp == 3 && pf == pf24bit;
  const bool inPlace = static_cast<std::size_t>(lineSize) <= bmp.RowBytes() &&
                       ((layout == kGray && (bps == 1 || bps == 8)) || (layout == kPalette && bps == 8) || rgbInPlace);
  TRowProgress progress(aProgress, "TIFF", h);
  for (std::uint32_t y = 0; y < h; ++y) {
    std::uint8_t* row = bmp.ScanLine(static_cast<int>(y));
    if (TIFFReadScanline(tif, inPlace ? row : line.data(), y, 0) < 0) {
      aError = tiffMessage.empty() ? std::string("the TIFF file ends inside the pixel data") : tiffMessage;
      return false;
    }
    if (inPlace) {
      if (rgbInPlace)
        for (std::uint32_t x = 0; x < w; ++x, row += 3) std::swap(row[0], row[2]);
      progress.Step(static_cast<std::int64_t>(y) + 1);
      continue;
    }
    const std::uint8_t* s = line.data();
    switch (layout) {
      case kGray:
        if (bps == 1)
          std::memcpy(row, s, (w + 7) / 8);
        else if (bps == 8)
          std::memcpy(row, s, w);
        else if (bps == 16)
          for (std::uint32_t x = 0; x < w; ++x) row[x] = static_cast<std::uint8_t>(SampleAt(s, x, 16));
        else
          for (std::uint32_t x = 0; x < w; ++x) row[x] = Scale(SampleAt(s, x, bps), bps);
        break;
      case kPalette:
        for (std::uint32_t x = 0; x < w; ++x) row[x] = static_cast<std::uint8_t>(SampleAt(s, x, bps));
        break;
      case kRgb: {
        const int out = pf == pf32bit ? 4 : 3;
        if (bps == 8 && out == 3) {
          // The common case, without a call per sample.
          for (std::uint32_t x = 0; x < w; ++x, row += 3, s += spp) {
            row[0] = s[2];
            row[1] = s[1];
            row[2] = s[0];
          }
          break;
        }
        for (std::uint32_t x = 0; x < w; ++x, row += out) {
          const std::uint32_t i = x * spp;
          row[0] = static_cast<std::uint8_t>(SampleAt(s, i + 2, bps));
          row[1] = static_cast<std::uint8_t>(SampleAt(s, i + 1, bps));
          row[2] = static_cast<std::uint8_t>(SampleAt(s, i, bps));
          if (out == 4) row[3] = static_cast<std::uint8_t>(SampleAt(s, i + 3, bps));
        }
        break;
      }
      case kGeneric:
        break;
    }
    progress.Step(static_cast<std::int64_t>(y) + 1);
  }
  aBmp = std::move(bmp);
  return true;
}

}  // namespace

bool ReadTiffFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError) {
  return GuardedPictureRead(aError, [&] { return ReadTiff(aFileName, aBmp, aProgress, aError); });
}

}  // namespace lumitra
