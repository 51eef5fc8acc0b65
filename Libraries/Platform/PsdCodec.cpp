// Photoshop files (PSD and the large-document PSB): the merged image that
// Photoshop stores after the layers, read one row at a time. Channels are
// stored one plane after another, so each row is gathered from every plane
// it needs; run-length planes are addressed through their row byte counts.
#include <algorithm>
#include <cstring>
#include <vector>

#include "PictureCodecUtil.h"
#include "PictureFormats.h"

namespace lumitra {
namespace {

inline std::uint16_t B16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
inline std::uint32_t B32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

bool ReadExact(std::FILE* f, void* aBuffer, std::size_t aBytes) { return std::fread(aBuffer, 1, aBytes, f) == aBytes; }

// Skips a section whose length stands in front of it (4 or 8 bytes).
bool SkipSection(std::FILE* f, int aLengthBytes, long aFileSize) {
  std::uint8_t len[8];
  if (!ReadExact(f, len, static_cast<std::size_t>(aLengthBytes))) return false;
  std::uint64_t n = aLengthBytes == 4 ? B32(len) : (static_cast<std::uint64_t>(B32(len)) << 32) | B32(len + 4);
  const long pos = std::ftell(f);
  if (pos < 0 || n > static_cast<std::uint64_t>(aFileSize - pos)) return false;
  return std::fseek(f, static_cast<long>(n), SEEK_CUR) == 0;
}

// PackBits: false when the row's data is damaged or does not fill the row.
bool UnpackBits(const std::uint8_t* in, std::size_t inLen, std::uint8_t* out, std::size_t outLen) {
  std::size_t i = 0, o = 0;
  while (o < outLen) {
    if (i >= inLen) return false;
    const int n = static_cast<std::int8_t>(in[i++]);
    if (n >= 0) {
      const std::size_t count = static_cast<std::size_t>(n) + 1;
      if (i + count > inLen || o + count > outLen) return false;
      std::memcpy(out + o, in + i, count);
      i += count;
      o += count;
    } else if (n != -128) {
      const std::size_t count = static_cast<std::size_t>(1 - n);
      if (i >= inLen || o + count > outLen) return false;
      std::memset(out + o, in[i++], count);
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
  if (!SkipSection(f, 4, fileSize) || !SkipSection(f, version == 2 ? 8 : 4, fileSize)) {
    aError = "truncated Photoshop file";
    return false;
  }
  std::uint8_t comp[2];
  if (!ReadExact(f, comp, 2)) {
    aError = "truncated Photoshop file";
    return false;
  }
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
    bmp.SetColorTable(table.data(), 256);
  }
  bmp.SetPaletteModified(false);
  bmp.SetSize(static_cast<int>(width), static_cast<int>(height));

  std::vector<std::vector<std::uint8_t>> planes(static_cast<std::size_t>(needChannels),
                                                std::vector<std::uint8_t>(rowBytes));
  // The rows of one channel follow each other in the file: each channel is
  // read a band of rows at a time (about 1 MiB), one seek and one read per
  // band instead of per row.
  const std::uint32_t bandRows =
      static_cast<std::uint32_t>(std::clamp<std::size_t>((std::size_t{1} << 20) / std::max<std::size_t>(rowBytes, 1), 1,
                                                         height));
  std::vector<std::vector<std::uint8_t>> bands(static_cast<std::size_t>(needChannels));
  const std::size_t step = depth == 16 ? 2 : 1;  // 16-bit samples: the high byte comes first
  TRowProgress progress(aProgress, "PSD", height);
  const std::uint8_t* plane[4] = {};
  for (std::uint32_t y = 0; y < height; ++y) {
    if (y % bandRows == 0) {
      const std::uint32_t last = std::min(height, y + bandRows) - 1;
      for (int c = 0; c < needChannels; ++c) {
        const std::size_t first = static_cast<std::size_t>(c) * height + y, end = static_cast<std::size_t>(c) * height + last;
        std::vector<std::uint8_t>& band = bands[static_cast<std::size_t>(c)];
        band.resize(static_cast<std::size_t>(rowOffset[end] - rowOffset[first]) + rowLength[end]);
        if (std::fseek(f, rowOffset[first], SEEK_SET) != 0 || !ReadExact(f, band.data(), band.size())) {
          aError = compression == 0 ? "the file ends inside the pixel data" : "damaged run-length data";
          return false;
        }
      }
    }
    for (int c = 0; c < needChannels; ++c) {
      const std::size_t i = static_cast<std::size_t>(c) * height + y;
      const std::size_t bandStart = static_cast<std::size_t>(c) * height + (y - y % bandRows);
      const std::uint8_t* src =
          bands[static_cast<std::size_t>(c)].data() + static_cast<std::size_t>(rowOffset[i] - rowOffset[bandStart]);
      // Raw rows are used where they stand in the band.
      std::uint8_t* dst = planes[static_cast<std::size_t>(c)].data();
      if (compression == 0) {
        plane[c] = src;
      } else if (!UnpackBits(src, rowLength[i], dst, rowBytes)) {
        aError = "damaged run-length data";
        return false;
      } else {
        plane[c] = dst;
      }
    }
    const std::uint8_t *p0 = plane[0], *p1 = plane[needChannels > 1 ? 1 : 0], *p2 = plane[needChannels > 2 ? 2 : 0],
                       *p3 = plane[needChannels > 3 ? 3 : 0];
    std::uint8_t* row = bmp.ScanLine(static_cast<int>(y));
    switch (mode) {
      case kBitmap:
        std::memcpy(row, p0, rowBytes);
        break;
      case kGray:
      case kDuotone:
      case kIndexed:
        for (std::uint32_t x = 0; x < width; ++x) row[x] = p0[x * step];
        break;
      case kRgb:
        if (step == 1) {  // 8-bit channels: a loop the compiler can widen
          std::uint8_t* __restrict out = row;
          const std::uint8_t *__restrict r = p0, *__restrict g = p1, *__restrict b = p2;
          for (std::uint32_t x = 0; x < width; ++x) {
            out[3 * x] = b[x];
            out[3 * x + 1] = g[x];
            out[3 * x + 2] = r[x];
          }
          break;
        }
        for (std::uint32_t x = 0; x < width; ++x, row += 3) {
          row[0] = p2[x * step];
          row[1] = p1[x * step];
          row[2] = p0[x * step];
        }
        break;
      case kCmyk:
        // Photoshop keeps CMYK inverted: 255 is no ink.
        for (std::uint32_t x = 0; x < width; ++x, row += 3) {
          const unsigned k = p3[x * step];
          row[0] = static_cast<std::uint8_t>(p2[x * step] * k / 255);
          row[1] = static_cast<std::uint8_t>(p1[x * step] * k / 255);
          row[2] = static_cast<std::uint8_t>(p0[x * step] * k / 255);
        }
        break;
      default:
        break;
    }
    progress.Step(static_cast<std::int64_t>(y) + 1);
  }
  aBmp = std::move(bmp);
  return true;
}

}  // namespace

bool ReadPsdFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError) {
  return GuardedPictureRead(aError, [&] { return ReadPsd(aFileName, aBmp, aProgress, aError); });
}

}  // namespace lumitra
