// Windows BMP files, read and written by our own code.
//
// Reads the core (OS/2 1.x) header and the information headers of every
// later version: 1, 4 and 8 bits with a colour table (uncompressed or
// run-length coded), 16 and 32 bits plain or with bit fields, and 24 bits.
// Every size and offset in the file is checked against the file's length
// before anything is allocated (run-length data may claim at most what its
// runs can cover, or the pixel limit), and run-length data never writes
// outside the picture: a file that breaks these rules is refused.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "ParallelFor.h"
#include "PictureCodecUtil.h"
#include "PictureFormats.h"

namespace lumitra {
namespace {

constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

inline std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }

inline void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

bool ReadAt(std::FILE* f, long aOffset, void* aBuffer, std::size_t aBytes) {
  return std::fseek(f, aOffset, SEEK_SET) == 0 && std::fread(aBuffer, 1, aBytes, f) == aBytes;
}

// Bytes of the file one piece of a parallel row read covers.
constexpr std::size_t kReadPieceBytes = std::size_t{2} << 20;

// Reads every row of an uncompressed picture whose file rows have the
// bitmap's layout straight into the pixel memory: a bottom-up file's piece
// of rows is one read, a top-down file's rows are read one by one into
// their places. Pieces of about 2 MiB are read on several cores: most of a
// large picture's load is the system's first touch of the fresh pixel
// pages, which each thread does for its own pieces. Positioned reads, so
// the threads share the descriptor; false when the file ends early.
bool ReadRowsInPlace(int aFd, long aOffset, std::size_t aRowBytes, bool aBottomUp, TBitmap& aBmp,
                     TRowProgress& aProgress) {
  if (aRowBytes != aBmp.RowBytes()) return false;
  const int h = aBmp.Height();
  const int rowsPerPiece =
      static_cast<int>(std::clamp<std::size_t>(kReadPieceBytes / aRowBytes, 1, static_cast<std::size_t>(h)));
  const std::int64_t pieces = (h + rowsPerPiece - 1) / rowsPerPiece;
  const auto readAll = [aFd](std::uint8_t* aTo, std::size_t aBytes, off_t aAt) {
    while (aBytes > 0) {
      const ssize_t got = ::pread(aFd, aTo, aBytes, aAt);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      aTo += got;
      aBytes -= static_cast<std::size_t>(got);
      aAt += got;
    }
    return true;
  };
  std::atomic<bool> ok{true};
  ParallelFor(
      pieces, ParallelThreads(pieces, 2), 1,
      [&](std::int64_t aPiece, int) {
        const int first = static_cast<int>(aPiece) * rowsPerPiece;
        const int rows = std::min(rowsPerPiece, h - first);
        const off_t at = static_cast<off_t>(aOffset) + static_cast<off_t>(first) * static_cast<off_t>(aRowBytes);
        bool done;
        if (aBottomUp) {
          done = readAll(aBmp.Scan0() + static_cast<std::size_t>(first) * aRowBytes,
                         aRowBytes * static_cast<std::size_t>(rows), at);
        } else {
          done = true;
          for (int i = 0; i < rows && done; ++i)
            done = readAll(aBmp.ScanLine(first + i), aRowBytes,
                           at + static_cast<off_t>(i) * static_cast<off_t>(aRowBytes));
        }
        if (!done) ok = false;
      },
      [&](std::int64_t aDone) { aProgress.Step(aDone * rowsPerPiece); });
  aProgress.Step(h);
  return ok;
}

// One channel described by a bit mask: where it starts and how wide it is.
struct TMaskChannel {
  std::uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;

  explicit TMaskChannel(std::uint32_t aMask = 0) : Mask(aMask) {
    if (!aMask) return;
    while (!((aMask >> Shift) & 1)) ++Shift;
    while (Shift + Bits < 32 && ((aMask >> (Shift + Bits)) & 1)) ++Bits;
  }
  std::uint8_t Value(std::uint32_t v) const {
    if (!Bits) return 0;
    const std::uint32_t x = (v & Mask) >> Shift;
    if (Bits >= 8) return static_cast<std::uint8_t>(x >> (Bits - 8));
    // Scale a narrow field to the full byte range (31 -> 255).
    return static_cast<std::uint8_t>((x * 255u + ((1u << Bits) - 1) / 2) / ((1u << Bits) - 1));
  }
};

// Pixels one run of run-length data can make: a 2-byte command covers up to
// 255 of them.
constexpr double kRlePixelsPerByte = 127.5;

// Decodes run-length data into an indexed bitmap; rows run bottom-up. Runs
// may reach into the row's padding to a 4-byte boundary (some writers code
// the padded row); the padding pixels are dropped.
bool DecodeRle(const std::vector<std::uint8_t>& aData, bool aRle4, TBitmap& aBmp, std::string& aError) {
  const int h = aBmp.Height();
  // Pixels of a row with its padding; runs may cover them all.
  const auto w = static_cast<std::int64_t>(TBitmap::RowBytesOf(aBmp.Width(), aBmp.PixelFormat()) * (aRle4 ? 2 : 1));
  const int pictureWidth = aBmp.Width();
  std::int64_t x = 0;
  int y = 0;  // counts from the bottom row
  std::size_t i = 0;
  const std::size_t n = aData.size();
  auto put = [&](int value) {
    if (x >= pictureWidth) return;
    std::uint8_t* row = aBmp.ScanLine(h - 1 - y);
    if (!aRle4) {
      row[x] = static_cast<std::uint8_t>(value);
    } else if (x & 1) {
      row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0xF0) | (value & 0x0F));
    } else {
      row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0x0F) | ((value & 0x0F) << 4));
    }
  };
  auto fail = [&](const char* why) {
    aError = Format("damaged run-length data: %s", why);
    return false;
  };
  while (true) {
    if (i + 2 > n) {
      // Data that stops between two commands is a missing end marker.
      if (i == n) return true;
      return fail("file ends inside a command");
    }
    const int count = aData[i], value = aData[i + 1];
    i += 2;
    if (count > 0) {
      if (y >= h || x + count > w) return fail("run crosses the row end");
      for (int k = 0; k < count; ++k, ++x) put(aRle4 ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:
        return true;  // end of bitmap
      case 2: {       // delta
        if (i + 2 > n) return fail("file ends inside a command");
        x += aData[i];
        y += aData[i + 1];
        i += 2;
        if (x > w || y > h) return fail("position moves outside the picture");
        break;
      }
      default: {  // absolute run of `value` pixels, padded to a word
        const int pixels = value;
        const std::size_t bytes = aRle4 ? (static_cast<std::size_t>(pixels) + 1) / 2 : static_cast<std::size_t>(pixels);
        const std::size_t padded = (bytes + 1) & ~std::size_t{1};
        if (i + bytes > n) return fail("file ends inside a command");
        if (y >= h || x + pixels > w) return fail("run crosses the row end");
        for (int k = 0; k < pixels; ++k, ++x) {
          const std::uint8_t b = aData[i + (aRle4 ? static_cast<std::size_t>(k / 2) : static_cast<std::size_t>(k))];
          put(aRle4 ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
        }
        i += std::min(padded, n - i);
        break;
      }
    }
  }
}

bool ReadBmp(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError) {
  TCFile file(aFileName, "rb");
  if (!file) {
    aError = "cannot open the file";
    return false;
  }
  std::FILE* f = file.get();
  if (std::fseek(f, 0, SEEK_END) != 0) {
    aError = "cannot read the file";
    return false;
  }
  const long fileSize = std::ftell(f);
  std::uint8_t fh[14];
  if (fileSize < 14 + 12 || !ReadAt(f, 0, fh, sizeof fh) || fh[0] != 'B' || fh[1] != 'M') {
    aError = "not a BMP file";
    return false;
  }
  const std::uint32_t offBits = U32(fh + 10);
  std::uint8_t ih[124] = {};
  if (!ReadAt(f, 14, ih, 4)) {
    aError = "truncated header";
    return false;
  }
  const std::uint32_t headerSize = U32(ih);
  if (headerSize != 12 && (headerSize < 40 || headerSize > 124 || 14 + static_cast<long>(headerSize) > fileSize)) {
    aError = "unknown BMP header";
    return false;
  }
  if (!ReadAt(f, 14, ih, headerSize)) {
    aError = "truncated header";
    return false;
  }
  std::int64_t width, height;
  int bitCount;
  std::uint32_t compression = BI_RGB, clrUsed = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};
  long paletteOffset = 14 + static_cast<long>(headerSize);
  int paletteEntryBytes = 4;
  if (headerSize == 12) {
    width = U16(ih + 4);
    height = U16(ih + 6);
    bitCount = U16(ih + 10);
    paletteEntryBytes = 3;
  } else {
    width = I32(ih + 4);
    height = I32(ih + 8);
    bitCount = U16(ih + 14);
    compression = U32(ih + 16);
    clrUsed = U32(ih + 32);
    if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
      const int maskCount = compression == BI_ALPHABITFIELDS ? 4 : 3;
      if (headerSize >= 52) {
        for (int k = 0; k < 4 && 40 + 4 * k + 4 <= static_cast<int>(headerSize); ++k) masks[k] = U32(ih + 40 + 4 * k);
        if (headerSize < 56) masks[3] = 0;
      } else {
        std::uint8_t m[16];
        if (!ReadAt(f, paletteOffset, m, static_cast<std::size_t>(4 * maskCount))) {
          aError = "truncated header";
          return false;
        }
        for (int k = 0; k < maskCount; ++k) masks[k] = U32(m + 4 * k);
        paletteOffset += 4 * maskCount;
      }
    }
  }
  const bool bottomUp = height > 0;
  height = height < 0 ? -height : height;
  if (width <= 0 || height <= 0) {
    aError = "invalid picture size";
    return false;
  }

  TPixelFormat pf;
  switch (bitCount) {
    case 1:
      pf = pf1bit;
      break;
    case 4:
      pf = pf4bit;
      break;
    case 8:
      pf = pf8bit;
      break;
    case 16:
      pf = pf15bit;
      break;
    case 24:
      pf = pf24bit;
      break;
    case 32:
      pf = pf32bit;
      break;
    default:
      aError = Format("%d bits per pixel are not supported", bitCount);
      return false;
  }
  const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  if ((compression == BI_RLE8 && bitCount != 8) || (compression == BI_RLE4 && bitCount != 4) ||
      ((compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) && bitCount != 16 && bitCount != 32) ||
      (compression != BI_RGB && !rle && compression != BI_BITFIELDS && compression != BI_ALPHABITFIELDS)) {
    aError = Format("compression %u is not supported", compression);
    return false;
  }
  if (rle && !bottomUp) {
    aError = "run-length data must be stored bottom-up";
    return false;
  }

  // Bit fields that are the plain layouts are copied as they stand; any
  // other layout is decoded channel by channel.
  bool generic = false;
  if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
    if (bitCount == 16) {
      if (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F)
        pf = pf15bit;
      else if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F)
        pf = pf16bit;
      else {
        pf = pf24bit;
        generic = true;
      }
    } else if (!(masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 && masks[2] == 0x000000FF &&
                 (masks[3] == 0 || masks[3] == 0xFF000000))) {
      generic = true;
    }
  }

  const std::size_t fileRowBytes = static_cast<std::size_t>(((width * bitCount + 31) / 32) * 4);
  const long dataOffset = offBits ? static_cast<long>(offBits) : paletteOffset;
  if (offBits > static_cast<std::uint32_t>(fileSize) || dataOffset > fileSize) {
    aError = "pixel data lies beyond the end of the file";
    return false;
  }
  if (!rle) {
    const double need = static_cast<double>(fileRowBytes) * static_cast<double>(height);
    if (static_cast<double>(dataOffset) + need > static_cast<double>(fileSize)) {
      aError = "the file is shorter than its pixel data";
      return false;
    }
  }
  if (rle && !CheckClaimedPixels(width, height, kRlePixelsPerByte * static_cast<double>(fileSize - dataOffset), aError))
    return false;
  if (!CheckPictureSize(width, height, pf, 0.0, aError)) return false;

  TBitmap bmp(0, 0, pf);
  if (bitCount <= 8) {
    const int maxEntries = 1 << bitCount;
    int entries = clrUsed && clrUsed < static_cast<std::uint32_t>(maxEntries) ? static_cast<int>(clrUsed) : maxEntries;
    // A table cut short by the pixel offset keeps the entries that fit.
    if (offBits && paletteOffset + static_cast<long>(entries) * paletteEntryBytes > static_cast<long>(offBits))
      entries = std::max(0, static_cast<int>((static_cast<long>(offBits) - paletteOffset) / paletteEntryBytes));
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(entries) * static_cast<std::size_t>(paletteEntryBytes));
    if (entries > 0 && !ReadAt(f, paletteOffset, raw.data(), raw.size())) {
      aError = "truncated colour table";
      return false;
    }
    std::array<tagRGBQUAD, 256> table{};
    for (int k = 0; k < entries; ++k) {
      const std::uint8_t* p = raw.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(paletteEntryBytes);
      table[static_cast<std::size_t>(k)] = {p[0], p[1], p[2], 0};
    }
    bmp.SetColorTable(table.data(), maxEntries);
    bmp.SetPaletteModified(false);
  }
  bmp.SetSize(static_cast<int>(width), static_cast<int>(height));
  const int h = static_cast<int>(height);
  TRowProgress progress(aProgress, "BMP", h);

  if (rle) {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(fileSize - dataOffset));
    if (!data.empty() && !ReadAt(f, dataOffset, data.data(), data.size())) {
      aError = "cannot read the pixel data";
      return false;
    }
    if (!DecodeRle(data, compression == BI_RLE4, bmp, aError)) return false;
  } else if (!generic) {
    if (!ReadRowsInPlace(fileno(f), dataOffset, fileRowBytes, bottomUp, bmp, progress)) {
      aError = "the file ends inside the pixel data";
      return false;
    }
  } else {
    const TMaskChannel r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);
    std::vector<std::uint8_t> line(fileRowBytes);
    std::vector<std::uint8_t> quad(static_cast<std::size_t>(width) * 4);
    if (std::fseek(f, dataOffset, SEEK_SET) != 0) {
      aError = "cannot read the pixel data";
      return false;
    }
    for (int i = 0; i < h; ++i) {
      if (std::fread(line.data(), 1, fileRowBytes, f) != fileRowBytes) {
        aError = "the file ends inside the pixel data";
        return false;
      }
      for (std::int64_t x = 0; x < width; ++x) {
        const std::uint32_t v = bitCount == 16 ? U16(line.data() + 2 * x) : U32(line.data() + 4 * x);
        std::uint8_t* q = quad.data() + 4 * x;
        q[0] = b.Value(v);
        q[1] = g.Value(v);
        q[2] = r.Value(v);
        q[3] = a.Bits ? a.Value(v) : 255;
      }
      WriteRowBGRA(bmp, bottomUp ? h - 1 - i : i, quad.data());
      progress.Step(i + 1);
    }
  }
  aBmp = std::move(bmp);
  return true;
}

}  // namespace

bool ReadBmpFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError) {
  return GuardedPictureRead(aError, [&] { return ReadBmp(aFileName, aBmp, aProgress, aError); });
}

bool WriteBmpFile(const std::string& aFileName, const TBitmap& aBmp, const TPictureProgress& aProgress,
                  std::string& aError) {
  if (aBmp.Empty()) {
    aError = "the picture is empty";
    return false;
  }
  const TPixelFormat pf = aBmp.PixelFormat();
  const int bits = pf == pf15bit ? 16 : aBmp.BitsPerPixel();
  if (bits == 0) {
    aError = "unsupported pixel format";
    return false;
  }
  const int entries = aBmp.ColorTableCount();
  const std::uint32_t maskBytes = pf == pf16bit ? 12 : 0;
  const std::uint32_t offBits = 14 + 40 + maskBytes + 4 * static_cast<std::uint32_t>(entries);
  const std::uint64_t imageBytes =
      static_cast<std::uint64_t>(aBmp.RowBytes()) * static_cast<std::uint64_t>(aBmp.Height());
  if (imageBytes + offBits > 0xFFFFFFFFu) {
    aError = "the picture is too large for a BMP file";
    return false;
  }
  std::vector<std::uint8_t> head(offBits, 0);
  head[0] = 'B';
  head[1] = 'M';
  Put32(&head[2], static_cast<std::uint32_t>(imageBytes + offBits));
  Put32(&head[10], offBits);
  std::uint8_t* ih = &head[14];
  Put32(ih, 40);
  Put32(ih + 4, static_cast<std::uint32_t>(aBmp.Width()));
  Put32(ih + 8, static_cast<std::uint32_t>(aBmp.Height()));
  Put16(ih + 12, 1);
  Put16(ih + 14, static_cast<std::uint32_t>(bits));
  Put32(ih + 16, pf == pf16bit ? BI_BITFIELDS : BI_RGB);
  Put32(ih + 20, static_cast<std::uint32_t>(imageBytes));
  Put32(ih + 32, static_cast<std::uint32_t>(entries));
  std::uint8_t* p = ih + 40;
  if (pf == pf16bit) {
    Put32(p, 0xF800);
    Put32(p + 4, 0x07E0);
    Put32(p + 8, 0x001F);
    p += 12;
  }
  for (int k = 0; k < entries; ++k, p += 4) {
    const tagRGBQUAD q = aBmp.ColorTableEntry(k);
    p[0] = q.rgbBlue;
    p[1] = q.rgbGreen;
    p[2] = q.rgbRed;
    p[3] = 0;
  }

  TCFile file(aFileName, "wb");
  if (!file) {
    aError = "cannot create the file";
    return false;
  }
  TRemoveUnlessKept guard(aFileName);
  bool ok = std::fwrite(head.data(), 1, head.size(), file.get()) == head.size();
  // The pixel memory already has the file's layout: bottom row first, rows
  // padded to 4 bytes.
  TRowProgress progress(aProgress, "BMP", aBmp.Height());
  const std::size_t rowBytes = aBmp.RowBytes();
  const std::uint8_t* scan0 = aBmp.Scan0();
  for (int i = 0; ok && i < aBmp.Height(); ++i) {
    ok = std::fwrite(scan0 + static_cast<std::size_t>(i) * rowBytes, 1, rowBytes, file.get()) == rowBytes;
    progress.Step(i + 1);
  }
  ok = file.Close() && ok;
  if (!ok) {
    aError = "cannot write the file";
    return false;
  }
  guard.Keep();
  return true;
}

}  // namespace lumitra
