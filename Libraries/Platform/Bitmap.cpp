#include "Bitmap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "HugePages.h"

namespace lumitra {

std::uint64_t AvailableMemoryBytes() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return std::numeric_limits<std::uint64_t>::max();
  char line[256];
  std::uint64_t result = std::numeric_limits<std::uint64_t>::max();
  while (std::fgets(line, sizeof line, f)) {
    unsigned long long kb = 0;
    if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
      result = static_cast<std::uint64_t>(kb) * 1024u;
      break;
    }
  }
  std::fclose(f);
  return result;
}

void DiscardPages(void* aFrom, std::size_t aBytes) noexcept {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto from = reinterpret_cast<std::uintptr_t>(aFrom);
  if (page == 0 || aBytes == 0 || from > UINTPTR_MAX - aBytes) return;
  const std::uintptr_t lo = (from + page - 1) / page * page;
  const std::uintptr_t hi = (from + aBytes) / page * page;
  if (lo < hi) ::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED);
}

void* AllocatePixelBytes(std::size_t aBytes) {
  // An unaligned mapping of 4 MB got one huge page and 4 KiB faults for the
  // rest, the better part of loading a 2000 x 2000 picture.
  if (aBytes >= HugePageSize) return MapHugePageAligned(aBytes, true);
  return AllocateZeroedBytes(aBytes);
}

void FreePixelBytes(void* aMemory, std::size_t aBytes) noexcept {
  if (!aMemory) return;
  if (aBytes >= HugePageSize)
    ::munmap(aMemory, HugePageSpan(aBytes));
  else
    FreeZeroedBytes(aMemory, aBytes);
}

bool BitmapFitsInMemory(std::int64_t aWidth, std::int64_t aHeight, TPixelFormat aPixelFormat,
                        double aExtraBytesPerPixel) {
  if (aWidth <= 0 || aHeight <= 0) return false;
  const std::int64_t intMax = std::numeric_limits<int>::max();
  if (aWidth > intMax || aHeight > intMax) return false;
  const int bits = TBitmap::BitsOf(aPixelFormat);
  if (bits == 0) return false;
  const double rowBytes = static_cast<double>(((aWidth * bits + 31) / 32) * 4);
  const double pixels = static_cast<double>(aWidth) * static_cast<double>(aHeight);
  const double need = rowBytes * static_cast<double>(aHeight) + aExtraBytesPerPixel * pixels;
  if (need > static_cast<double>(std::numeric_limits<std::size_t>::max() / 2)) return false;
  return need <= static_cast<double>(AvailableMemoryBytes());
}

namespace {

inline int IndexAt(const std::uint8_t* row, int x, int bits) {
  switch (bits) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default:
      return row[x];
  }
}

inline void SetIndexAt(std::uint8_t* row, int x, int bits, int index) {
  switch (bits) {
    case 1: {
      const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
      if (index & 1)
        row[x >> 3] |= mask;
      else
        row[x >> 3] &= static_cast<std::uint8_t>(~mask);
      break;
    }
    case 4:
      if (x & 1)
        row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0xF0) | (index & 0x0F));
      else
        row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
      break;
    default:
      row[x] = static_cast<std::uint8_t>(index);
      break;
  }
}

inline bool IsIndexed(TPixelFormat pf) { return pf == pf1bit || pf == pf4bit || pf == pf8bit; }

inline std::uint8_t Expand5(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
inline std::uint8_t Expand6(unsigned v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

int NearestIndex(const tagRGBQUAD* table, int count, int r, int g, int b) {
  int best = 0;
  long bestDist = std::numeric_limits<long>::max();
  for (int i = 0; i < count; ++i) {
    const long dr = table[i].rgbRed - r, dg = table[i].rgbGreen - g, db = table[i].rgbBlue - b;
    const long d = dr * dr + dg * dg + db * db;
    if (d < bestDist) {
      bestDist = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

int TableCountOf(TPixelFormat pf) {
  switch (pf) {
    case pf1bit:
      return 2;
    case pf4bit:
      return 16;
    case pf8bit:
      return 256;
    default:
      return 0;
  }
}

// Maps colours to the nearest entry of an indexed bitmap's table, remembering
// answers: pictures hold far fewer distinct colours than pixels.
class TNearestCache {
 public:
  explicit TNearestCache(const TBitmap& target) : FTarget(target) {}
  int Index(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    const std::uint32_t key = b | (g << 8) | (static_cast<std::uint32_t>(r) << 16);
    auto it = FCache.find(key);
    if (it != FCache.end()) return it->second;
    const int idx = NearestIndex(FTarget.ColorTable(), FTarget.ColorTableCount(), r, g, b);
    FCache.emplace(key, idx);
    return idx;
  }

 private:
  const TBitmap& FTarget;
  std::unordered_map<std::uint32_t, int> FCache;
};

}  // namespace

void ReadRowBGRA(const TBitmap& aBmp, int aRow, std::uint8_t* out) {
  const std::uint8_t* row = aBmp.ScanLine(aRow);
  const int w = aBmp.Width();
  const int bits = aBmp.BitsPerPixel();
  switch (aBmp.PixelFormat()) {
    case pf1bit:
    case pf4bit:
    case pf8bit: {
      const tagRGBQUAD* table = aBmp.ColorTable();
      for (int x = 0; x < w; ++x, out += 4) {
        const tagRGBQUAD& q = table[IndexAt(row, x, bits)];
        out[0] = q.rgbBlue;
        out[1] = q.rgbGreen;
        out[2] = q.rgbRed;
        out[3] = 255;
      }
      break;
    }
    case pf15bit:
      for (int x = 0; x < w; ++x, out += 4) {
        const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        out[0] = Expand5(v & 31);
        out[1] = Expand5((v >> 5) & 31);
        out[2] = Expand5((v >> 10) & 31);
        out[3] = 255;
      }
      break;
    case pf16bit:
      for (int x = 0; x < w; ++x, out += 4) {
        const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        out[0] = Expand5(v & 31);
        out[1] = Expand6((v >> 5) & 63);
        out[2] = Expand5((v >> 11) & 31);
        out[3] = 255;
      }
      break;
    case pf24bit:
      for (int x = 0; x < w; ++x, out += 4, row += 3) {
        out[0] = row[0];
        out[1] = row[1];
        out[2] = row[2];
        out[3] = 255;
      }
      break;
    case pf32bit:
      std::memcpy(out, row, static_cast<std::size_t>(w) * 4);
      break;
    case pfDevice:
    case pfCustom:
      break;
  }
}

void WriteRowBGRA(TBitmap& aBmp, int aRow, const std::uint8_t* in) {
  std::uint8_t* row = aBmp.ScanLine(aRow);
  const int w = aBmp.Width();
  switch (aBmp.PixelFormat()) {
    case pf15bit:
      for (int x = 0; x < w; ++x, in += 4) {
        const unsigned v = (in[0] >> 3) | ((in[1] >> 3) << 5) | ((in[2] >> 3) << 10);
        row[2 * x] = static_cast<std::uint8_t>(v);
        row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      }
      break;
    case pf16bit:
      for (int x = 0; x < w; ++x, in += 4) {
        const unsigned v = (in[0] >> 3) | ((in[1] >> 2) << 5) | ((in[2] >> 3) << 11);
        row[2 * x] = static_cast<std::uint8_t>(v);
        row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      }
      break;
    case pf24bit:
      for (int x = 0; x < w; ++x, in += 4, row += 3) {
        row[0] = in[0];
        row[1] = in[1];
        row[2] = in[2];
      }
      break;
    case pf32bit:
      std::memcpy(row, in, static_cast<std::size_t>(w) * 4);
      break;
    case pf1bit:
    case pf4bit:
    case pf8bit:
    case pfDevice:
    case pfCustom:
      throw std::logic_error("WriteRowBGRA: not a direct-colour bitmap");
  }
}

}  // namespace lumitra

using lumitra::IndexAt;
using lumitra::IsIndexed;
using lumitra::NearestIndex;
using lumitra::SetIndexAt;
using lumitra::TableCountOf;

TBitmap::TBitmap(int aWidth, int aHeight, TPixelFormat aPixelFormat) {
  if (aPixelFormat != pfDevice && aPixelFormat != pfCustom) FPixelFormat = aPixelFormat;
  ResetColorTable();
  SetSize(aWidth, aHeight);
}

TBitmap::TBitmap(TBitmap&& other) noexcept
    : FWidth(std::exchange(other.FWidth, 0)),
      FHeight(std::exchange(other.FHeight, 0)),
      FPixelFormat(other.FPixelFormat),
      FRowBytes(std::exchange(other.FRowBytes, 0)),
      FPixels(std::move(other.FPixels)),
      FColorTable(other.FColorTable),
      FPaletteModified(other.FPaletteModified) {
  other.FPixels.clear();
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  if (this != &other) {
    FWidth = std::exchange(other.FWidth, 0);
    FHeight = std::exchange(other.FHeight, 0);
    FPixelFormat = other.FPixelFormat;
    FRowBytes = std::exchange(other.FRowBytes, 0);
    FPixels = std::move(other.FPixels);
    other.FPixels.clear();
    FColorTable = other.FColorTable;
    FPaletteModified = other.FPaletteModified;
  }
  return *this;
}

int TBitmap::BitsOf(TPixelFormat aPixelFormat) {
  switch (aPixelFormat) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
      return 16;
    case pf16bit:
      return 16;
    case pf24bit:
      return 24;
    case pf32bit:
      return 32;
    case pfDevice:
    case pfCustom:
      return 0;
  }
  return 0;
}

std::size_t TBitmap::RowBytesOf(int aWidth, TPixelFormat aPixelFormat) {
  if (aWidth <= 0) return 0;
  const std::uint64_t bits = static_cast<std::uint64_t>(aWidth) * static_cast<std::uint64_t>(BitsOf(aPixelFormat));
  return static_cast<std::size_t>(((bits + 31) / 32) * 4);
}

std::array<tagRGBQUAD, 256> TBitmap::DefaultColorTable(TPixelFormat aPixelFormat) {
  std::array<tagRGBQUAD, 256> t{};
  switch (aPixelFormat) {
    case pf1bit:
      t[1] = {255, 255, 255, 0};
      break;
    case pf4bit: {
      // The 16 colours of the VGA palette, as the platform's 4-bit default.
      static const std::uint8_t vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                              {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                              {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                              {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
      for (int i = 0; i < 16; ++i) t[i] = {vga[i][2], vga[i][1], vga[i][0], 0};
      break;
    }
    case pf8bit:
      for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        t[i] = {v, v, v, 0};
      }
      break;
    default:
      break;
  }
  return t;
}

void TBitmap::ResetColorTable() { FColorTable = DefaultColorTable(FPixelFormat); }

void TBitmap::SetSize(int aWidth, int aHeight) {
  aWidth = std::max(aWidth, 0);
  aHeight = std::max(aHeight, 0);
  if (aWidth == FWidth && aHeight == FHeight) return;
  const std::size_t newRowBytes = RowBytesOf(aWidth, FPixelFormat);
  if (aWidth == 0 || aHeight == 0) {
    FPixels = TPixels();
    FWidth = aWidth;
    FHeight = aHeight;
    FRowBytes = newRowBytes;
    return;
  }
  const std::uint64_t bytes = static_cast<std::uint64_t>(newRowBytes) * static_cast<std::uint64_t>(aHeight);
  if (bytes > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
  // Large requests are measured against what the system can still give, so
  // a hostile header fails here instead of exhausting the machine.
  if (bytes > (std::uint64_t{64} << 20) && bytes > lumitra::AvailableMemoryBytes()) throw std::bad_alloc();

  TPixels pixels(static_cast<std::size_t>(bytes));
  if (!FPixels.empty()) {
    const int rows = std::min(FHeight, aHeight);
    const int cols = std::min(FWidth, aWidth);
    const std::uint64_t keepBits = static_cast<std::uint64_t>(cols) * static_cast<std::uint64_t>(BitsOf(FPixelFormat));
    const std::size_t fullBytes = static_cast<std::size_t>(keepBits / 8);
    const unsigned restBits = static_cast<unsigned>(keepBits % 8);
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t* src = FPixels.data() + static_cast<std::size_t>(FHeight - 1 - r) * FRowBytes;
      std::uint8_t* dst = pixels.data() + static_cast<std::size_t>(aHeight - 1 - r) * newRowBytes;
      std::memcpy(dst, src, fullBytes);
      if (restBits) dst[fullBytes] = static_cast<std::uint8_t>(src[fullBytes] & (0xFF00u >> restBits));
    }
  }
  FPixels = std::move(pixels);
  FWidth = aWidth;
  FHeight = aHeight;
  FRowBytes = newRowBytes;
}

std::uint8_t* TBitmap::ScanLine(int aRow) {
  if (aRow < 0 || aRow >= FHeight || FPixels.empty()) throw std::out_of_range("Scan line index out of range");
  return FPixels.data() + static_cast<std::size_t>(FHeight - 1 - aRow) * FRowBytes;
}

const std::uint8_t* TBitmap::ScanLine(int aRow) const { return const_cast<TBitmap*>(this)->ScanLine(aRow); }

void TBitmap::FreeImage() {
  FPixels = TPixels();
  FWidth = 0;
  FHeight = 0;
  FRowBytes = 0;
}

int TBitmap::ColorTableCount() const { return TableCountOf(FPixelFormat); }

tagRGBQUAD TBitmap::ColorTableEntry(int aIndex) const {
  if (aIndex < 0 || aIndex >= ColorTableCount()) return tagRGBQUAD{};
  return FColorTable[static_cast<std::size_t>(aIndex)];
}

void TBitmap::SetColorTable(const tagRGBQUAD* aEntries, int aCount, int aFirst) {
  const int count = ColorTableCount();
  for (int i = 0; i < aCount; ++i) {
    const int idx = aFirst + i;
    if (idx >= 0 && idx < count) FColorTable[static_cast<std::size_t>(idx)] = aEntries[i];
  }
  FPaletteModified = true;
}

int TBitmap::NearestColorIndex(TColor aColor) const {
  const int count = ColorTableCount();
  if (count == 0) return 0;
  return NearestIndex(FColorTable.data(), count, aColor & 0xFF, (aColor >> 8) & 0xFF, (aColor >> 16) & 0xFF);
}

void TBitmap::GetPixelBGRA(int x, int y, std::uint8_t bgra[4]) const {
  bgra[0] = bgra[1] = bgra[2] = 0;
  bgra[3] = 255;
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  const std::uint8_t* row = ScanLine(y);
  switch (FPixelFormat) {
    case pf1bit:
    case pf4bit:
    case pf8bit: {
      const tagRGBQUAD& q = FColorTable[static_cast<std::size_t>(IndexAt(row, x, BitsPerPixel()))];
      bgra[0] = q.rgbBlue;
      bgra[1] = q.rgbGreen;
      bgra[2] = q.rgbRed;
      break;
    }
    case pf15bit: {
      const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
      bgra[0] = lumitra::Expand5(v & 31);
      bgra[1] = lumitra::Expand5((v >> 5) & 31);
      bgra[2] = lumitra::Expand5((v >> 10) & 31);
      break;
    }
    case pf16bit: {
      const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
      bgra[0] = lumitra::Expand5(v & 31);
      bgra[1] = lumitra::Expand6((v >> 5) & 63);
      bgra[2] = lumitra::Expand5((v >> 11) & 31);
      break;
    }
    case pf24bit:
      std::memcpy(bgra, row + 3 * static_cast<std::size_t>(x), 3);
      break;
    case pf32bit:
      std::memcpy(bgra, row + 4 * static_cast<std::size_t>(x), 4);
      break;
    case pfDevice:
    case pfCustom:
      break;
  }
}

TColor TBitmap::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
  std::uint8_t q[4];
  GetPixelBGRA(x, y, q);
  return static_cast<TColor>(q[2] | (q[1] << 8) | (q[0] << 16));
}

void TBitmap::SetPixel(int x, int y, TColor aColor) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  std::uint8_t* row = ScanLine(y);
  const std::uint8_t r = aColor & 0xFF, g = (aColor >> 8) & 0xFF, b = (aColor >> 16) & 0xFF;
  switch (FPixelFormat) {
    case pf1bit:
    case pf4bit:
    case pf8bit:
      SetIndexAt(row, x, BitsPerPixel(), NearestColorIndex(aColor));
      break;
    case pf15bit:
    case pf16bit: {
      const unsigned v = FPixelFormat == pf15bit ? ((b >> 3) | ((g >> 3) << 5) | ((r >> 3) << 10))
                                                 : ((b >> 3) | ((g >> 2) << 5) | ((r >> 3) << 11));
      row[2 * x] = static_cast<std::uint8_t>(v);
      row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      break;
    }
    case pf24bit: {
      std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
      p[0] = b;
      p[1] = g;
      p[2] = r;
      break;
    }
    case pf32bit: {
      std::uint8_t* p = row + 4 * static_cast<std::size_t>(x);
      p[0] = b;
      p[1] = g;
      p[2] = r;
      p[3] = 0;
      break;
    }
    case pfDevice:
    case pfCustom:
      break;
  }
}

void TBitmap::SetPixelFormat(TPixelFormat aPixelFormat) {
  if (aPixelFormat == pfDevice || aPixelFormat == pfCustom || aPixelFormat == FPixelFormat) return;
  if (Empty()) {
    FPixels = TPixels();
    FPixelFormat = aPixelFormat;
    FRowBytes = RowBytesOf(FWidth, FPixelFormat);
    ResetColorTable();
    return;
  }

  TBitmap dst;
  dst.FPixelFormat = aPixelFormat;
  dst.ResetColorTable();
  dst.SetSize(FWidth, FHeight);
  const int w = FWidth;
  const int srcBits = BitsPerPixel();

  if (aPixelFormat == pf8bit && IsIndexed(FPixelFormat)) {
    // A smaller palette grows: indexes stay, the table keeps its colours.
    dst.FColorTable = std::array<tagRGBQUAD, 256>{};
    for (int i = 0; i < ColorTableCount(); ++i)
      dst.FColorTable[static_cast<std::size_t>(i)] = FColorTable[static_cast<std::size_t>(i)];
    if (srcBits == 1) {
      // Eight pixels a source byte, most significant bit first: a scanned
      // film is hundreds of millions of them.
      std::array<std::array<std::uint8_t, 8>, 256> spread{};
      for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k) spread[static_cast<std::size_t>(b)][static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>((b >> (7 - k)) & 1);
      for (int y = 0; y < FHeight; ++y) {
        const std::uint8_t* s = ScanLine(y);
        std::uint8_t* d = dst.ScanLine(y);
        const int whole = w / 8;
        for (int i = 0; i < whole; ++i) std::memcpy(d + 8 * i, spread[s[i]].data(), 8);
        for (int x = 8 * whole; x < w; ++x) d[x] = static_cast<std::uint8_t>(IndexAt(s, x, srcBits));
      }
    } else {
      for (int y = 0; y < FHeight; ++y) {
        const std::uint8_t* s = ScanLine(y);
        std::uint8_t* d = dst.ScanLine(y);
        for (int x = 0; x < w; ++x) d[x] = static_cast<std::uint8_t>(IndexAt(s, x, srcBits));
      }
    }
  } else if (aPixelFormat == pf8bit) {
    // Direct colours become gray levels of equal weights.
    std::vector<std::uint8_t> quad(static_cast<std::size_t>(w) * 4);
    for (int y = 0; y < FHeight; ++y) {
      std::uint8_t* d = dst.ScanLine(y);
      if (FPixelFormat == pf24bit || FPixelFormat == pf32bit) {
        const std::uint8_t* s = ScanLine(y);
        const int step = FPixelFormat == pf24bit ? 3 : 4;
        for (int x = 0; x < w; ++x, s += step) d[x] = static_cast<std::uint8_t>((s[0] + s[1] + s[2]) / 3);
      } else {
        lumitra::ReadRowBGRA(*this, y, quad.data());
        const std::uint8_t* s = quad.data();
        for (int x = 0; x < w; ++x, s += 4) d[x] = static_cast<std::uint8_t>((s[0] + s[1] + s[2]) / 3);
      }
    }
  } else if (IsIndexed(aPixelFormat)) {
    const int dstBits = dst.BitsPerPixel();
    if (IsIndexed(FPixelFormat)) {
      int lut[256];
      for (int i = 0; i < 256; ++i) {
        const tagRGBQUAD& q = FColorTable[static_cast<std::size_t>(i)];
        lut[i] = NearestIndex(dst.FColorTable.data(), dst.ColorTableCount(), q.rgbRed, q.rgbGreen, q.rgbBlue);
      }
      for (int y = 0; y < FHeight; ++y) {
        const std::uint8_t* s = ScanLine(y);
        std::uint8_t* d = dst.ScanLine(y);
        for (int x = 0; x < w; ++x) SetIndexAt(d, x, dstBits, lut[IndexAt(s, x, srcBits)]);
      }
    } else {
      lumitra::TNearestCache cache(dst);
      std::vector<std::uint8_t> quad(static_cast<std::size_t>(w) * 4);
      for (int y = 0; y < FHeight; ++y) {
        lumitra::ReadRowBGRA(*this, y, quad.data());
        std::uint8_t* d = dst.ScanLine(y);
        const std::uint8_t* s = quad.data();
        for (int x = 0; x < w; ++x, s += 4) SetIndexAt(d, x, dstBits, cache.Index(s[0], s[1], s[2]));
      }
    }
  } else {
    std::vector<std::uint8_t> quad(static_cast<std::size_t>(w) * 4);
    for (int y = 0; y < FHeight; ++y) {
      lumitra::ReadRowBGRA(*this, y, quad.data());
      lumitra::WriteRowBGRA(dst, y, quad.data());
    }
  }
  dst.FPaletteModified = FPaletteModified;
  *this = std::move(dst);
}

void TBitmap::Draw(int x, int y, const TBitmap& src) {
  if (Empty() || src.Empty()) return;
  const int sx0 = std::max(0, -x), sy0 = std::max(0, -y);
  const int sx1 = std::min(src.Width(), FWidth - x), sy1 = std::min(src.Height(), FHeight - y);
  if (sx0 >= sx1 || sy0 >= sy1) return;
  const int n = sx1 - sx0;
  std::vector<std::uint8_t> quad(static_cast<std::size_t>(src.Width()) * 4);
  const bool indexedTarget = IsIndexed(FPixelFormat);
  const int bits = BitsPerPixel();
  lumitra::TNearestCache cache(*this);
  std::vector<std::uint8_t> out;
  if (!indexedTarget) out.resize(static_cast<std::size_t>(FWidth) * 4);
  for (int sy = sy0; sy < sy1; ++sy) {
    lumitra::ReadRowBGRA(src, sy, quad.data());
    const int ty = sy + y;
    if (indexedTarget) {
      std::uint8_t* d = ScanLine(ty);
      const std::uint8_t* s = quad.data() + 4 * static_cast<std::size_t>(sx0);
      for (int i = 0; i < n; ++i, s += 4) SetIndexAt(d, sx0 + x + i, bits, cache.Index(s[0], s[1], s[2]));
    } else {
      lumitra::ReadRowBGRA(*this, ty, out.data());
      std::memcpy(out.data() + 4 * static_cast<std::size_t>(sx0 + x), quad.data() + 4 * static_cast<std::size_t>(sx0),
                  4 * static_cast<std::size_t>(n));
      lumitra::WriteRowBGRA(*this, ty, out.data());
    }
  }
}
