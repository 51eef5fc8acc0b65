// Photoshop files (PSD and the large-document PSB): the merged image that
// Photoshop stores after the layers. Channels are stored one plane after
// another: a band of rows of every plane the picture needs is read into a
// buffer small enough to stay in the cache, and each row is gathered from the
// planes into the bitmap; run-length planes are addressed through their row
// byte counts. A merged image with transparency (a negative layer count)
// becomes a 32-bit picture whose fourth byte is the cover, as PNGs with
// alpha do. The transparent index of an indexed picture is paper, as in a
// GIF.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "PictureCodecUtil.h"
#include "PictureFormats.h"

// On x86 the RGB interleave runs 16 pixels a step with byte shuffles
// (SSSE3), chosen at run time since the baseline instruction set lacks them.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define LUMITRA_PSD_SSSE3 1
#include <tmmintrin.h>
#endif

namespace lumitra {
namespace {

// Bytes of one plane's band of rows: the bands of three or four planes are
// about the size of a second-level cache, and a band is large enough that
// its system call costs little beside the copy.
constexpr std::size_t kBandBytes = std::size_t{256} << 10;

// out[3x], out[3x + 1], out[3x + 2] = b[x], g[x], r[x] for x < n.
void InterleaveBgrPlain(const std::uint8_t* __restrict r, const std::uint8_t* __restrict g,
                        const std::uint8_t* __restrict b, std::uint8_t* __restrict out, std::size_t n) {
  for (std::size_t x = 0; x < n; ++x, out += 3) {
    out[0] = b[x];
    out[1] = g[x];
    out[2] = r[x];
  }
}

#ifdef LUMITRA_PSD_SSSE3
// The shuffle that puts plane `aPlane` (0 blue, 1 green, 2 red) of 16
// pixels into output bytes 16 * aPart .. 16 * aPart + 15; 0x80 yields 0.
constexpr std::uint8_t ShuffleIndex(int aPart, int aPlane, int aByte) {
  const int i = 16 * aPart + aByte;
  return i % 3 == aPlane ? static_cast<std::uint8_t>(i / 3) : 0x80;
}
template <int aPart, int aPlane, std::size_t... I>
__m128i ShuffleMask(std::index_sequence<I...>) {
  return _mm_setr_epi8(static_cast<char>(ShuffleIndex(aPart, aPlane, static_cast<int>(I)))...);
}

__attribute__((target("ssse3"))) void InterleaveBgrSsse3(const std::uint8_t* r, const std::uint8_t* g,
                                                         const std::uint8_t* b, std::uint8_t* out, std::size_t n) {
  constexpr auto kSeq = std::make_index_sequence<16>();
  const __m128i b0 = ShuffleMask<0, 0>(kSeq), g0 = ShuffleMask<0, 1>(kSeq), r0 = ShuffleMask<0, 2>(kSeq);
  const __m128i b1 = ShuffleMask<1, 0>(kSeq), g1 = ShuffleMask<1, 1>(kSeq), r1 = ShuffleMask<1, 2>(kSeq);
  const __m128i b2 = ShuffleMask<2, 0>(kSeq), g2 = ShuffleMask<2, 1>(kSeq), r2 = ShuffleMask<2, 2>(kSeq);
  std::size_t x = 0;
  for (; x + 16 <= n; x += 16, out += 48) {
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    const __m128i vg = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x));
    const __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x));
    const __m128i o0 =
        _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(vb, b0), _mm_shuffle_epi8(vg, g0)), _mm_shuffle_epi8(vr, r0));
    const __m128i o1 =
        _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(vb, b1), _mm_shuffle_epi8(vg, g1)), _mm_shuffle_epi8(vr, r1));
    const __m128i o2 =
        _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(vb, b2), _mm_shuffle_epi8(vg, g2)), _mm_shuffle_epi8(vr, r2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), o0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), o1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), o2);
  }
  InterleaveBgrPlain(r + x, g + x, b + x, out, n - x);
}
#endif

// The 24-bit row of n pixels from three 8-bit planes.
void InterleaveBgr(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b, std::uint8_t* out,
                   std::size_t n) {
#ifdef LUMITRA_PSD_SSSE3
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) return InterleaveBgrSsse3(r, g, b, out, n);
#endif
  InterleaveBgrPlain(r, g, b, out, n);
}

inline std::uint16_t B16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
inline std::uint32_t B32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

bool ReadExact(std::FILE* f, void* aBuffer, std::size_t aBytes) { return std::fread(aBuffer, 1, aBytes, f) == aBytes; }

// Reads a length of 4 or 8 bytes; false when it runs past the file's end.
bool ReadLength(std::FILE* f, int aLengthBytes, long aFileSize, std::uint64_t& aLength) {
  std::uint8_t len[8];
  if (!ReadExact(f, len, static_cast<std::size_t>(aLengthBytes))) return false;
  aLength = aLengthBytes == 4 ? B32(len) : (static_cast<std::uint64_t>(B32(len)) << 32) | B32(len + 4);
  const long pos = std::ftell(f);
  return pos >= 0 && aLength <= static_cast<std::uint64_t>(aFileSize - pos);
}

// The image resources section, skipped but for the transparent index of an
// indexed picture (resource 1047; -1 when the file names none). Each
// resource is "8BIM", its number, a padded Pascal name and its padded data;
// a resource that does not fit in the section ends the walk, and the
// section's own length decides where the file goes on.
bool ReadImageResources(std::FILE* f, long aFileSize, int& aTransparentIndex) {
  aTransparentIndex = -1;
  std::uint64_t section = 0;
  if (!ReadLength(f, 4, aFileSize, section)) return false;
  const long end = std::ftell(f) + static_cast<long>(section);
  std::vector<std::uint8_t> data(static_cast<std::size_t>(section));
  if (!data.empty() && !ReadExact(f, data.data(), data.size())) return false;
  std::size_t at = 0;
  while (at + 7 <= data.size() && std::memcmp(&data[at], "8BIM", 4) == 0) {
    const int id = B16(&data[at + 4]);
    // The name: a length byte and its characters, padded to an even count.
    const std::size_t nameBytes = (static_cast<std::size_t>(data[at + 6]) + 2) & ~std::size_t{1};
    const std::size_t sizeAt = at + 6 + nameBytes;
    if (sizeAt + 4 > data.size()) break;
    const std::size_t size = B32(&data[sizeAt]);
    const std::size_t dataAt = sizeAt + 4;
    if (size > data.size() - dataAt) break;
    if (id == 1047 && size >= 2) aTransparentIndex = B16(&data[dataAt]);
    at = dataAt + ((size + 1) & ~std::size_t{1});
  }
  return std::fseek(f, end, SEEK_SET) == 0;
}

// The layer-and-mask section, skipped but for its layer count (0 when the
// section holds no layer information). A negative count says that the
// first channel after the colour channels of the merged image is its
// transparency.
bool ReadLayerCount(std::FILE* f, int aLengthBytes, long aFileSize, int& aLayerCount) {
  aLayerCount = 0;
  std::uint64_t section = 0;
  if (!ReadLength(f, aLengthBytes, aFileSize, section)) return false;
  const long end = std::ftell(f) + static_cast<long>(section);
  std::uint64_t info = 0;
  std::uint8_t count[2];
  if (section >= static_cast<std::uint64_t>(aLengthBytes) + 2 && ReadLength(f, aLengthBytes, aFileSize, info) &&
      info >= 2 && ReadExact(f, count, 2))
    aLayerCount = static_cast<std::int16_t>(B16(count));
  return std::fseek(f, end, SEEK_SET) == 0;
}

// Spare bytes after each band and each unpacked row: run-length packets are
// copied 16 bytes a step, reading and writing up to 15 bytes past their end.
constexpr std::size_t kSlack = 16;

// PackBits: false when the row's data is damaged or does not fill the row.
// `in` and `out` are followed by kSlack bytes that may be read and written.
bool UnpackBits(const std::uint8_t* in, std::size_t inLen, std::uint8_t* out, std::size_t outLen) {
  std::size_t i = 0, o = 0;
  while (o < outLen) {
    if (i >= inLen) return false;
    const int n = static_cast<std::int8_t>(in[i++]);
    if (n >= 0) {
      const std::size_t count = static_cast<std::size_t>(n) + 1;
      if (i + count > inLen || o + count > outLen) return false;
      for (std::size_t k = 0; k < count; k += 16) std::memcpy(out + o + k, in + i + k, 16);
      i += count;
      o += count;
    } else if (n != -128) {
      const std::size_t count = static_cast<std::size_t>(1 - n);
      if (i >= inLen || o + count > outLen) return false;
      std::uint8_t fill[16];
      std::memset(fill, in[i++], sizeof fill);
      for (std::size_t k = 0; k < count; k += 16) std::memcpy(out + o + k, fill, 16);
      o += count;
    }
  }
  return true;
}

bool ReadPsd(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError) {
  TCFile file(aFileName, "rb");
  if (!file) {
    aError = "cannot open the file";
    return false;
  }
  std::FILE* f = file.get();
  // Reads are few and large (the header's fields, then whole bands): without
  // a stream buffer each is one system call into the caller's memory.
  std::setvbuf(f, nullptr, _IONBF, 0);
  std::fseek(f, 0, SEEK_END);
  const long fileSize = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  std::uint8_t hdr[26];
  if (fileSize < 26 || !ReadExact(f, hdr, sizeof hdr) || std::memcmp(hdr, "8BPS", 4) != 0) {
    aError = "not a Photoshop file";
    return false;
  }
  const int version = B16(hdr + 4);
  const int channels = B16(hdr + 12);
  const std::uint32_t height = B32(hdr + 14), width = B32(hdr + 18);
  const int depth = B16(hdr + 22), mode = B16(hdr + 24);
  if ((version != 1 && version != 2) || channels < 1 || channels > 56) {
    aError = "damaged Photoshop header";
    return false;
  }
  enum { kBitmap = 0, kGray = 1, kIndexed = 2, kRgb = 3, kCmyk = 4, kDuotone = 8 };
  TPixelFormat pf;
  int needChannels;
  switch (mode) {
    case kBitmap:
      pf = pf1bit;
      needChannels = 1;
      break;
    case kGray:
    case kDuotone:
      pf = pf8bit;
      needChannels = 1;
      break;
    case kIndexed:
      pf = pf8bit;
      needChannels = 1;
      break;
    case kRgb:
      pf = pf24bit;
      needChannels = 3;
      break;
    case kCmyk:
      pf = pf24bit;
      needChannels = 4;
      break;
    default:
      aError = Format("Photoshop colour mode %d is not supported", mode);
      return false;
  }
  if ((mode == kBitmap) != (depth == 1) || (depth != 1 && depth != 8 && depth != 16) ||
      (mode == kIndexed && depth != 8) || channels < needChannels) {
    aError = Format("Photoshop pictures of %d bits in colour mode %d are not supported", depth, mode);
    return false;
  }
  if (!CheckPictureSize(width, height, pf, 0.0, aError)) return false;

  // Colour mode data: the palette of an indexed picture (256 reds, greens,
  // blues).
  std::uint8_t lenBytes[4];
  if (!ReadExact(f, lenBytes, 4)) {
    aError = "truncated Photoshop file";
    return false;
  }
  const std::uint32_t colorDataLen = B32(lenBytes);
  if (colorDataLen > static_cast<std::uint64_t>(fileSize - std::ftell(f))) {
    aError = "truncated Photoshop file";
    return false;
  }
  std::vector<std::uint8_t> colorData(colorDataLen);
  if (colorDataLen && !ReadExact(f, colorData.data(), colorDataLen)) {
    aError = "truncated Photoshop file";
    return false;
  }
  int layerCount = 0;
  int transparentIndex = -1;
  if (!ReadImageResources(f, fileSize, transparentIndex) || !ReadLayerCount(f, version == 2 ? 8 : 4, fileSize, layerCount)) {
    aError = "truncated Photoshop file";
    return false;
  }
  // The merged image's transparency: a channel after the colour channels
  // is one only when the layer count says so; otherwise it is a saved
  // selection or a spot colour, and the picture is opaque. Bitmap and
  // indexed pictures have none.
  const bool transparency = layerCount < 0 && channels > needChannels && mode != kBitmap && mode != kIndexed;
  if (transparency) {
    ++needChannels;
    pf = pf32bit;
  }
  std::uint8_t comp[2];
  if (!ReadExact(f, comp, 2)) {
    aError = "truncated Photoshop file";
    return false;
  }
  if (transparency && !CheckPictureSize(width, height, pf, 0.0, aError)) return false;
  const int compression = B16(comp);
  if (compression != 0 && compression != 1) {
    aError = Format("Photoshop compression %d is not supported", compression);
    return false;
  }

  const std::size_t rowBytes = (static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 7) / 8;
  const std::size_t planeRows = static_cast<std::size_t>(channels) * height;
  // Before the row tables are sized, the file must hold the rows: raw rows
  // their bytes, run-length rows their byte counts and at least 2 bytes per
  // 128 bytes of row.
  const long start = std::ftell(f);
  const double neededRows = static_cast<double>(needChannels) * height;
  const double dataBytes = compression == 0 ? neededRows * static_cast<double>(rowBytes)
                                            : static_cast<double>(planeRows) * (version == 2 ? 4 : 2) +
                                                  neededRows * 2.0 * static_cast<double>((rowBytes + 127) / 128);
  if (start < 0 || static_cast<double>(start) + dataBytes > static_cast<double>(fileSize)) {
    aError = "the file is shorter than its pixel data";
    return false;
  }
  std::vector<long> rowOffset(static_cast<std::size_t>(needChannels) * height);
  std::vector<std::uint32_t> rowLength(rowOffset.size());
  if (compression == 0) {
    for (std::size_t i = 0; i < rowOffset.size(); ++i) {
      rowOffset[i] = start + static_cast<long>(i * rowBytes);
      rowLength[i] = static_cast<std::uint32_t>(rowBytes);
    }
  } else {
    const std::size_t countBytes = version == 2 ? 4 : 2;
    if (static_cast<double>(planeRows) * static_cast<double>(countBytes) > static_cast<double>(fileSize)) {
      aError = "truncated Photoshop file";
      return false;
    }
    std::vector<std::uint8_t> counts(planeRows * countBytes);
    if (!ReadExact(f, counts.data(), counts.size())) {
      aError = "truncated Photoshop file";
      return false;
    }
    long pos = std::ftell(f);
    for (std::size_t i = 0; i < rowOffset.size(); ++i) {
      const std::uint32_t n = countBytes == 4 ? B32(&counts[i * 4]) : B16(&counts[i * 2]);
      rowOffset[i] = pos;
      rowLength[i] = n;
      pos += static_cast<long>(n);
      if (pos > fileSize) {
        aError = "the file is shorter than its pixel data";
        return false;
      }
    }
  }

  TBitmap bmp(0, 0, pf);
  std::array<tagRGBQUAD, 256> table{};
  if (mode == kBitmap) {
    table[0] = {255, 255, 255, 0};  // 0 is white, 1 black
    bmp.SetColorTable(table.data(), 2);
  } else if (mode == kIndexed && colorData.size() >= 768) {
    for (int i = 0; i < 256; ++i)
      table[static_cast<std::size_t>(i)] = {colorData[static_cast<std::size_t>(512 + i)],
                                            colorData[static_cast<std::size_t>(256 + i)],
                                            colorData[static_cast<std::size_t>(i)], 0};
    // The transparent index is paper, as in a GIF.
    if (transparentIndex >= 0 && transparentIndex < 256)
      table[static_cast<std::size_t>(transparentIndex)] = OnWhite(table[static_cast<std::size_t>(transparentIndex)], 0);
    bmp.SetColorTable(table.data(), 256);
  }
  bmp.SetPaletteModified(false);
  bmp.SetSize(static_cast<int>(width), static_cast<int>(height));

  // Run-length rows are unpacked into a row of their own; raw rows are used
  // where they stand in the band.
  std::vector<std::vector<std::uint8_t>> unpacked(compression == 0 ? 0 : static_cast<std::size_t>(needChannels),
                                                  std::vector<std::uint8_t>(rowBytes + kSlack));
  // The rows of one channel follow each other in the file: each channel is
  // read a band of rows at a time, one seek and one read per band.
  const std::uint32_t bandRows =
      static_cast<std::uint32_t>(std::clamp<std::size_t>(kBandBytes / std::max<std::size_t>(rowBytes, 1), 1, height));
  std::vector<std::vector<std::uint8_t>> bands(static_cast<std::size_t>(needChannels));
  const std::size_t step = depth == 16 ? 2 : 1;  // 16-bit samples: the high byte comes first
  TRowProgress progress(aProgress, "PSD", height);
  const std::uint8_t* plane[5] = {};
  for (std::uint32_t y0 = 0; y0 < height; y0 += bandRows) {
    const std::uint32_t y1 = std::min(height, y0 + bandRows);
    for (int c = 0; c < needChannels; ++c) {
      const std::size_t first = static_cast<std::size_t>(c) * height + y0, last = first + (y1 - 1 - y0);
      std::vector<std::uint8_t>& band = bands[static_cast<std::size_t>(c)];
      const std::size_t bandBytes = static_cast<std::size_t>(rowOffset[last] - rowOffset[first]) + rowLength[last];
      band.resize(bandBytes + kSlack);
      if (std::fseek(f, rowOffset[first], SEEK_SET) != 0 || !ReadExact(f, band.data(), bandBytes)) {
        aError = compression == 0 ? "the file ends inside the pixel data" : "damaged run-length data";
        return false;
      }
    }
    for (std::uint32_t y = y0; y < y1; ++y) {
      for (int c = 0; c < needChannels; ++c) {
        const std::size_t first = static_cast<std::size_t>(c) * height + y0, i = first + (y - y0);
        const std::uint8_t* src =
            bands[static_cast<std::size_t>(c)].data() + static_cast<std::size_t>(rowOffset[i] - rowOffset[first]);
        if (compression == 0) {
          plane[c] = src;
          continue;
        }
        std::uint8_t* dst = unpacked[static_cast<std::size_t>(c)].data();
        if (!UnpackBits(src, rowLength[i], dst, rowBytes)) {
          aError = "damaged run-length data";
          return false;
        }
        plane[c] = dst;
      }
      const std::uint8_t *p0 = plane[0], *p1 = plane[needChannels > 1 ? 1 : 0], *p2 = plane[needChannels > 2 ? 2 : 0],
                         *p3 = plane[needChannels > 3 ? 3 : 0];
      std::uint8_t* row = bmp.ScanLine(static_cast<int>(y));
      if (transparency) {
        // Blue, green, red and the cover, from the colour channels and the
        // last channel read.
        const std::uint8_t* a = plane[needChannels - 1];
        for (std::size_t x = 0; x < width; ++x, row += 4) {
          const std::size_t i = x * step;
          if (mode == kRgb) {
            row[0] = p2[i];
            row[1] = p1[i];
            row[2] = p0[i];
          } else if (mode == kCmyk) {
            const unsigned k = p3[i];
            row[0] = static_cast<std::uint8_t>(p2[i] * k / 255);
            row[1] = static_cast<std::uint8_t>(p1[i] * k / 255);
            row[2] = static_cast<std::uint8_t>(p0[i] * k / 255);
          } else {
            row[0] = row[1] = row[2] = p0[i];
          }
          row[3] = a[i];
        }
        continue;
      }
      switch (mode) {
        case kBitmap:
          std::memcpy(row, p0, rowBytes);
          break;
        case kGray:
        case kDuotone:
        case kIndexed:
          if (step == 1) {
            std::memcpy(row, p0, width);
            break;
          }
          for (std::size_t x = 0; x < width; ++x) row[x] = p0[x * step];
          break;
        case kRgb:
          if (step == 1) {
            InterleaveBgr(p0, p1, p2, row, width);
            break;
          }
          for (std::size_t x = 0; x < width; ++x, row += 3) {
            row[0] = p2[x * step];
            row[1] = p1[x * step];
            row[2] = p0[x * step];
          }
          break;
        case kCmyk:
          // Photoshop keeps CMYK inverted: 255 is no ink.
          for (std::size_t x = 0; x < width; ++x, row += 3) {
            const unsigned k = p3[x * step];
            row[0] = static_cast<std::uint8_t>(p2[x * step] * k / 255);
            row[1] = static_cast<std::uint8_t>(p1[x * step] * k / 255);
            row[2] = static_cast<std::uint8_t>(p0[x * step] * k / 255);
          }
          break;
        default:
          break;
      }
    }
    progress.Step(static_cast<std::int64_t>(y1));
  }
  aBmp = std::move(bmp);
  return true;
}

}  // namespace

bool ReadPsdFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError) {
  return GuardedPictureRead(aError, [&] { return ReadPsd(aFileName, aBmp, aProgress, aError); });
}

}  // namespace lumitra
