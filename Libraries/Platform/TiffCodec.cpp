// TIFF pictures through libtiff. Film scans are large TIFFs, so the common
// layouts (bilevel, gray, palette and RGB samples of 1 to 16 bits, or of
// floating point, interleaved in strips or tiles) are read one scan line at
// a time straight into the bitmap; everything else (separate planes, YCbCr,
// CMYK, Lab...) goes through libtiff's RGBA interface one band of strips or
// tiles at a time. Either way the rows come as stored, and the picture is
// then turned as its Orientation tag says, as viewers show it.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "PictureCodecUtil.h"
#include "PictureFormats.h"
#include "SharedLibrary.h"

namespace lumitra {
namespace {

// libtiff (and the codec libraries it needs), loaded on the first TIFF picture read.
#define LUMITRA_TIFF_FUNCTIONS(F) \
  F(TIFFOpenOptionsAlloc) F(TIFFOpenOptionsFree) F(TIFFOpenOptionsSetErrorHandlerExtR) \
  F(TIFFOpenOptionsSetWarningHandlerExtR) F(TIFFOpenExt) F(TIFFClose) \
  F(TIFFGetField) F(TIFFGetFieldDefaulted) F(TIFFIsTiled) \
  F(TIFFScanlineSize) F(TIFFReadScanline) F(TIFFReadTile) \
  F(TIFFRGBAImageOK) F(TIFFRGBAImageBegin) F(TIFFRGBAImageGet) \
  F(TIFFRGBAImageEnd) F(TIFFTileRowSize64) F(TIFFTileSize64)
LUMITRA_LIBRARY_TABLE(TTiffFunctions, LUMITRA_TIFF_FUNCTIONS);
constinit TLibraryTable<TTiffFunctions> gTiffLibrary(LUMITRA_TIFF_LIBRARY, "TIFF pictures");

// The table inside the codec, which runs only after UseTiff succeeded.
const TTiffFunctions& TiffLib() { return gTiffLibrary.Functions(); }

// False with the reason in aError when the library cannot be loaded.
bool UseTiff(std::string& aError) { return gTiffLibrary.Get(aError) != nullptr; }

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
    TIFFOpenOptions* opts = TiffLib().TIFFOpenOptionsAlloc();
    if (opts) {
      TiffLib().TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffErrorHandler, aMessage);
      TiffLib().TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffWarningHandler, nullptr);
      FTiff = TiffLib().TIFFOpenExt(aFileName.c_str(), "r", opts);
      TiffLib().TIFFOpenOptionsFree(opts);
    }
  }
  ~TTiffFile() {
    if (FTiff) TiffLib().TIFFClose(FTiff);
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

// Sample `i` of a row of `bits`-bit samples: 8, 16 (libtiff gives them in
// the machine's order) and the packed depths, first sample in the high bits.
inline unsigned SampleAt(const std::uint8_t* row, std::uint32_t i, int bits) {
  switch (bits) {
    case 8:
      return row[i];
    case 16: {
      std::uint16_t v;
      std::memcpy(&v, row + 2 * static_cast<std::size_t>(i), 2);
      return v;
    }
    default: {
      const std::uint64_t bit = static_cast<std::uint64_t>(i) * static_cast<unsigned>(bits);
      unsigned v = 0;
      for (int k = 0; k < bits; ++k) {
        const std::uint64_t b = bit + static_cast<unsigned>(k);
        v = (v << 1) | ((row[b >> 3] >> (7 - (b & 7))) & 1u);
      }
      return v;
    }
  }
}

// A sample of `bits` bits as 0..255: the high byte of 16 bits, the others
// scaled.
inline std::uint8_t Sample8(const std::uint8_t* row, std::uint32_t i, int bits) {
  if (bits == 8) return row[i];
  if (bits == 16) return static_cast<std::uint8_t>(SampleAt(row, i, 16) >> 8);
  return Scale(SampleAt(row, i, bits), bits);
}

// IEEE half precision to single.
float HalfToFloat(std::uint16_t h) {
  const unsigned sign = (h >> 15) & 1u, exponent = (h >> 10) & 31u, mantissa = h & 1023u;
  float v;
  if (exponent == 0)
    v = std::ldexp(static_cast<float>(mantissa), -24);
  else if (exponent == 31)
    v = mantissa ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
  else
    v = std::ldexp(static_cast<float>(mantissa | 1024u), static_cast<int>(exponent) - 25);
  return sign ? -v : v;
}

// A floating-point sample of 16, 32 or 64 bits as 0..255: 0.0 black, 1.0
// white, clamped (not a number is black).
inline std::uint8_t FloatSample8(const std::uint8_t* row, std::uint32_t i, int bits) {
  double v;
  if (bits == 16) {
    std::uint16_t h;
    std::memcpy(&h, row + 2 * static_cast<std::size_t>(i), 2);
    v = HalfToFloat(h);
  } else if (bits == 32) {
    float f;
    std::memcpy(&f, row + 4 * static_cast<std::size_t>(i), 4);
    v = f;
  } else {
    std::memcpy(&v, row + 8 * static_cast<std::size_t>(i), 8);
  }
  if (!(v > 0.0)) return 0;
  if (v >= 1.0) return 255;
  return static_cast<std::uint8_t>(v * 255.0 + 0.5);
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

// The picture through libtiff's RGBA interface, rows as stored (the
// interface is asked for the file's own orientation, so it turns nothing),
// one band of strips or of tiles at a time.
bool ReadRgbaImage(TIFF* tif, std::uint32_t w, std::uint32_t h, std::uint16_t aOrientation, bool alpha,
                   double aDataPixels, TBitmap& bmp, const TPictureProgress& aProgress, std::string& aError,
                   std::string& tiffMessage) {
  auto failed = [&]() {
    aError = tiffMessage.empty() ? std::string("cannot read the TIFF data") : tiffMessage;
    return false;
  };
  std::uint32_t bandRows = h;
  if (TiffLib().TIFFIsTiled(tif)) {
    std::uint32_t tw = 0;
    TiffLib().TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TiffLib().TIFFGetField(tif, TIFFTAG_TILELENGTH, &bandRows);
    // Every tile is stored whole, so the data must hold one.
    if (tw == 0 || bandRows == 0) return failed();
    if (!CheckClaimedPixels(tw, bandRows, aDataPixels, aError)) return false;
  } else {
    TiffLib().TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &bandRows);
  }
  bandRows = std::clamp<std::uint32_t>(bandRows, 1, h);
  if (!BitmapFitsInMemory(w, bandRows, pf32bit)) return failed();
  char emsg[1024] = "";
  TIFFRGBAImage img;
  if (!TiffLib().TIFFRGBAImageBegin(&img, tif, 0, emsg)) {
    aError = emsg[0] ? std::string(emsg) : std::string("unsupported TIFF layout");
    return false;
  }
  img.req_orientation = aOrientation;
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * bandRows);
  TRowProgress progress(aProgress, "TIFF", h);
  const int bpp = alpha ? 4 : 3;
  bool ok = true;
  for (std::uint32_t y0 = 0; ok && y0 < h; y0 += bandRows) {
    const std::uint32_t rows = std::min(bandRows, h - y0);
    img.row_offset = static_cast<int>(y0);
    img.col_offset = 0;
    if (!TiffLib().TIFFRGBAImageGet(&img, raster.data(), w, rows)) {
      ok = false;
      break;
    }
    for (std::uint32_t i = 0; i < rows; ++i) {
      const std::uint32_t* src = raster.data() + static_cast<std::size_t>(i) * w;
      std::uint8_t* d = bmp.ScanLine(static_cast<int>(y0 + i));
      for (std::uint32_t x = 0; x < w; ++x, d += bpp) {
        const std::uint32_t p = src[x];
        d[0] = static_cast<std::uint8_t>(TIFFGetB(p));
        d[1] = static_cast<std::uint8_t>(TIFFGetG(p));
        d[2] = static_cast<std::uint8_t>(TIFFGetR(p));
        if (alpha) d[3] = static_cast<std::uint8_t>(TIFFGetA(p));
      }
    }
    progress.Step(y0 + rows);
  }
  TiffLib().TIFFRGBAImageEnd(&img);
  return ok || failed();
}

// The stored scan lines of interleaved samples, in order, from strips (read
// one line at a time, into the caller's row where its bytes are the
// bitmap's) or from tiles (a band of a tile's height at a time).
class TTiffLines {
 public:
  TTiffLines(TIFF* aTif, std::uint32_t aWidth, int aBitsPerPixel)
      : FTif(aTif), FLineBytes((static_cast<std::size_t>(aWidth) * aBitsPerPixel + 7) / 8) {
    FTiled = TiffLib().TIFFIsTiled(aTif) != 0;
    if (FTiled) {
      TiffLib().TIFFGetField(aTif, TIFFTAG_TILEWIDTH, &FTileWidth);
      TiffLib().TIFFGetField(aTif, TIFFTAG_TILELENGTH, &FTileHeight);
      FTileBitsPerRow = static_cast<std::uint64_t>(FTileWidth) * static_cast<unsigned>(aBitsPerPixel);
      FTilesAcross = FTileWidth ? (aWidth + FTileWidth - 1) / FTileWidth : 0;
    }
  }

  // False with a reason when the layout cannot be read this way.
  bool Prepare(double aDataPixels, std::string& aError) {
    if (!FTiled) {
      const tmsize_t lineSize = TiffLib().TIFFScanlineSize(FTif);
      if (lineSize <= 0 || static_cast<std::size_t>(lineSize) < FLineBytes) {
        aError = "invalid TIFF scan line size";
        return false;
      }
      FLine.resize(static_cast<std::size_t>(lineSize) + 8);
      return true;
    }
    // A tile's rows must start on a byte, and every tile is stored whole.
    if (FTileWidth == 0 || FTileHeight == 0 || FTileBitsPerRow % 8 != 0 ||
        TiffLib().TIFFTileRowSize64(FTif) != FTileBitsPerRow / 8) {
      aError = "invalid TIFF tile size";
      return false;
    }
    if (!CheckClaimedPixels(FTileWidth, FTileHeight, aDataPixels, aError)) return false;
    const std::uint64_t bandBytes =
        static_cast<std::uint64_t>(FTilesAcross) * (FTileBitsPerRow / 8) * FTileHeight;
    if (!BitmapFitsInMemory(static_cast<std::int64_t>(bandBytes), 1, pf8bit)) {
      aError = "invalid TIFF tile size";
      return false;
    }
    FTile.resize(static_cast<std::size_t>(TiffLib().TIFFTileSize64(FTif)));
    FBand.resize(static_cast<std::size_t>(bandBytes) + 8);
    return true;
  }

  // Scan line `y` (asked for in order from 0): into `aRow` when it has room
  // for the whole stored line, else into a buffer of its own. Null when the
  // data cannot be read.
  const std::uint8_t* Line(std::uint32_t y, std::uint8_t* aRow, std::size_t aRowBytes) {
    if (!FTiled) {
      std::uint8_t* into = aRow && FLine.size() - 8 <= aRowBytes ? aRow : FLine.data();
      return TiffLib().TIFFReadScanline(FTif, into, y, 0) < 0 ? nullptr : into;
    }
    const std::uint32_t band = y / FTileHeight;
    if (band != FBandRow) {
      // Each tile's rows go side by side into the band's scan lines.
      const std::size_t bandLine = FBand.size() - 8;
      const std::size_t lineBytes = bandLine / FTileHeight;
      const std::size_t tileRow = static_cast<std::size_t>(FTileBitsPerRow / 8);
      for (std::uint32_t t = 0; t < FTilesAcross; ++t) {
        if (TiffLib().TIFFReadTile(FTif, FTile.data(), t * FTileWidth, band * FTileHeight, 0, 0) < 0) return nullptr;
        for (std::uint32_t r = 0; r < FTileHeight; ++r)
          std::memcpy(FBand.data() + r * lineBytes + t * tileRow, FTile.data() + r * tileRow, tileRow);
      }
      FBandRow = band;
    }
    const std::size_t lineBytes = (FBand.size() - 8) / FTileHeight;
    return FBand.data() + (y % FTileHeight) * lineBytes;
  }

 private:
  TIFF* FTif;
  std::size_t FLineBytes;
  bool FTiled = false;
  std::uint32_t FTileWidth = 0, FTileHeight = 0, FTilesAcross = 0;
  std::uint64_t FTileBitsPerRow = 0;
  std::uint32_t FBandRow = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint8_t> FLine, FTile, FBand;
};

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
  std::uint16_t sampleFormat = SAMPLEFORMAT_UINT, orientation = ORIENTATION_TOPLEFT;
  if (!TiffLib().TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TiffLib().TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) {
    aError = "the TIFF file has no picture size";
    return false;
  }
  TiffLib().TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TiffLib().TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TiffLib().TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TiffLib().TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TiffLib().TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  TiffLib().TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  if (!TiffLib().TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
    photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  std::uint16_t extraCount = 0;
  std::uint16_t* extraTypes = nullptr;
  TiffLib().TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
  const bool hasAlpha = extraCount > 0 && extraTypes &&
                        (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA);
  if (spp < 1 || spp > kMaxSamplesPerPixel) {
    aError = Format("TIFF pictures of %d samples a pixel are not supported", static_cast<int>(spp));
    return false;
  }
  // Samples are unsigned integers or floating point; signed ones would read
  // as other values, so they are refused.
  const bool floats = sampleFormat == SAMPLEFORMAT_IEEEFP;
  if (!floats && sampleFormat != SAMPLEFORMAT_UINT && sampleFormat != SAMPLEFORMAT_VOID) {
    aError = Format("TIFF pictures of sample format %d (signed or complex samples) are not supported",
                    static_cast<int>(sampleFormat));
    return false;
  }
  if (floats && bps != 16 && bps != 32 && bps != 64) {
    aError = Format("TIFF pictures of %d-bit floating-point samples are not supported", static_cast<int>(bps));
    return false;
  }

  // Interleaved samples in strips or tiles are read line by line.
  const bool lines = (planar == PLANARCONFIG_CONTIG || spp == 1) && compression != COMPRESSION_OJPEG;
  const bool intBits = !floats && bps >= 1 && bps <= 16;
  enum { kGray, kPalette, kRgb, kGeneric } layout = kGeneric;
  if (lines && (intBits || floats) && spp == 1 &&
      (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE))
    layout = kGray;
  else if (lines && spp == 1 && !floats && bps <= 8 && photometric == PHOTOMETRIC_PALETTE)
    layout = kPalette;
  else if (lines && (intBits || floats) && photometric == PHOTOMETRIC_RGB && spp >= 3)
    layout = kRgb;
  if (layout == kGeneric && floats) {
    aError = Format("TIFF pictures of floating-point samples in colour space %d are not supported",
                    static_cast<int>(photometric));
    return false;
  }

  TPixelFormat pf;
  switch (layout) {
    case kGray:
      pf = bps == 1 ? pf1bit : pf8bit;
      break;
    case kPalette:
      pf = pf8bit;
      break;
    default:
      pf = hasAlpha && (layout == kGeneric || spp >= 4) ? pf32bit : pf24bit;
      break;
  }
  const double dataPixels = TiffDataPixels(compression, PictureFileBytes(aFileName), w, bps * spp);
  // A picture turned on its side needs a second bitmap of its size.
  const double turnBytes = orientation >= 2 && orientation <= 8 ? TBitmap::BitsOf(pf) / 8.0 : 0.0;
  if (!CheckClaimedPixels(w, h, dataPixels, aError) || !CheckPictureSize(w, h, pf, turnBytes, aError)) return false;

  if (layout == kGeneric) {
    char emsg[1024] = "";
    if (!TiffLib().TIFFRGBAImageOK(tif, emsg)) {
      aError = emsg[0] ? std::string(emsg) : std::string("unsupported TIFF layout");
      return false;
    }
    TBitmap bmp(static_cast<int>(w), static_cast<int>(h), pf);
    if (!ReadRgbaImage(tif, w, h, orientation, pf == pf32bit, dataPixels, bmp, aProgress, aError, tiffMessage))
      return false;
    OrientPicture(bmp, orientation);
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
    if (!TiffLib().TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) {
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

  TTiffLines source(tif, w, bps * spp);
  if (!source.Prepare(dataPixels, aError)) {
    if (!tiffMessage.empty()) aError = tiffMessage;
    return false;
  }
  // Rows whose samples are the bitmap's bytes are decoded in place.
  // Rows of 8-bit R, G, B are decoded in place too and turned into B, G, R
  // there, while they are still in the cache.
  const bool rgbInPlace = layout == kRgb && !floats && bps == 8 && spp == 3 && pf == pf24bit;
  const bool sameBytes = (layout == kGray && !floats && (bps == 1 || bps == 8)) ||
                         (layout == kPalette && bps == 8) || rgbInPlace;
  TRowProgress progress(aProgress, "TIFF", h);
  for (std::uint32_t y = 0; y < h; ++y) {
    std::uint8_t* row = bmp.ScanLine(static_cast<int>(y));
    const std::uint8_t* s = source.Line(y, sameBytes ? row : nullptr, bmp.RowBytes());
    if (!s) {
      aError = tiffMessage.empty() ? std::string("the TIFF file ends inside the pixel data") : tiffMessage;
      return false;
    }
    if (sameBytes) {
      if (s != row) std::memcpy(row, s, std::min(bmp.RowBytes(), (static_cast<std::size_t>(w) * bps * spp + 7) / 8));
      if (rgbInPlace)
        for (std::uint32_t x = 0; x < w; ++x, row += 3) std::swap(row[0], row[2]);
      progress.Step(static_cast<std::int64_t>(y) + 1);
      continue;
    }
    const auto sample = [&](std::uint32_t i) { return floats ? FloatSample8(s, i, bps) : Sample8(s, i, bps); };
    switch (layout) {
      case kGray:
        for (std::uint32_t x = 0; x < w; ++x) row[x] = sample(x);
        break;
      case kPalette:
        for (std::uint32_t x = 0; x < w; ++x) row[x] = static_cast<std::uint8_t>(SampleAt(s, x, bps));
        break;
      case kRgb: {
        const int out = pf == pf32bit ? 4 : 3;
        if (!floats && bps == 8 && out == 3) {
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
          row[0] = sample(i + 2);
          row[1] = sample(i + 1);
          row[2] = sample(i);
          if (out == 4) row[3] = sample(i + 3);
        }
        break;
      }
      case kGeneric:
        break;
    }
    progress.Step(static_cast<std::int64_t>(y) + 1);
  }
  OrientPicture(bmp, orientation);
  aBmp = std::move(bmp);
  return true;
}

}  // namespace

bool ReadTiffFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError) {
  if (!UseTiff(aError)) return false;
  return GuardedPictureRead(aError, [&] { return ReadTiff(aFileName, aBmp, aProgress, aError); });
}

}  // namespace lumitra
