// The Photoshop reader on generated files of every colour mode it takes,
// raw and run-length, at widths around the reader's block sizes and heights
// whose last band of rows ends inside the picture: every byte of every row
// (its padding included) must be the one the format defines, and every file
// cut short must be refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "PackBitsWriter.h"
#include "PictureFormats.h"
#include "PictureTestSupport.h"

namespace {

using picture_test::Bytes;
using picture_test::PackBits;
using picture_test::PutBE;
using picture_test::ReadBytes;
using picture_test::WriteBytes;

enum { kBitmap = 0, kGray = 1, kIndexed = 2, kRgb = 3, kCmyk = 4, kDuotone = 8 };

struct TPsdCase {
  int Mode;
  int Depth;
  int Channels;
  std::uint32_t Width, Height;
  bool RunLength;
  bool Large = false;  // version 2 (large document): 4-byte run-length counts
  int LayerCount = 0;  // written in a layer section when not 0; negative: the
                       // channel after the colours is the transparency
};

// Channels of colour in a mode.
int ColourChannels(int aMode) { return aMode == kRgb ? 3 : aMode == kCmyk ? 4 : 1; }

// Whether the picture is read with its transparency.
bool Transparent(const TPsdCase& c) {
  return c.LayerCount < 0 && c.Mode != kBitmap && c.Mode != kIndexed && c.Channels > ColourChannels(c.Mode);
}

std::string Describe(const TPsdCase& c) {
  return "mode " + std::to_string(c.Mode) + ", " + std::to_string(c.Depth) + " bits, " + std::to_string(c.Channels) +
         " channels, " + std::to_string(c.Width) + " x " + std::to_string(c.Height) +
         (c.RunLength ? ", run-length" : ", raw") + (c.Large ? ", PSB" : "") +
         (c.LayerCount ? ", layer count " + std::to_string(c.LayerCount) : "");
}

// Sample of channel c at (x, y): different in every channel and in every
// neighbouring pixel, with stretches of equal values so that run-length rows
// hold repeats as well as literals. 16-bit samples carry it in their high
// byte; their low byte is its complement, so a reader taking the wrong byte
// fails.
std::uint8_t Sample(int c, std::uint32_t x, std::uint32_t y) {
  if ((x / 9 + y + static_cast<std::uint32_t>(c)) % 4 == 0) return static_cast<std::uint8_t>(40 * c + y);
  return static_cast<std::uint8_t>(x * 7 + y * 13 + static_cast<std::uint32_t>(c) * 71 + (x >> 8));
}

// The stored bytes of one row of channel c.
Bytes PlaneRow(const TPsdCase& c, int ch, std::uint32_t y) {
  Bytes row;
  if (c.Depth == 1) {
    row.assign((c.Width + 7) / 8, 0);
    for (std::uint32_t x = 0; x < c.Width; ++x)
      if (Sample(ch, x, y) & 0x10) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    // Bits after the last pixel are kept as the file has them.
    if (c.Width % 8) row.back() |= static_cast<std::uint8_t>(0xFF >> (c.Width % 8)) & static_cast<std::uint8_t>(y);
    return row;
  }
  for (std::uint32_t x = 0; x < c.Width; ++x) {
    const std::uint8_t v = Sample(ch, x, y);
    row.push_back(v);
    if (c.Depth == 16) row.push_back(static_cast<std::uint8_t>(~v));
  }
  return row;
}

// The file; aPixelStart, when given, receives where the pixel data (or the
// run-length byte counts) begin.
// aResources, when given, is the image resources section's content.
Bytes MakePsd(const TPsdCase& c, std::size_t* aPixelStart = nullptr, const Bytes* aResources = nullptr) {
  Bytes b{'8', 'B', 'P', 'S'};
  PutBE(b, c.Large ? 2 : 1, 2);
  b.insert(b.end(), 6, 0);
  PutBE(b, static_cast<std::uint32_t>(c.Channels), 2);
  PutBE(b, c.Height, 4);
  PutBE(b, c.Width, 4);
  PutBE(b, static_cast<std::uint32_t>(c.Depth), 2);
  PutBE(b, static_cast<std::uint32_t>(c.Mode), 2);
  if (c.Mode == kIndexed) {
    PutBE(b, 768, 4);
    for (int i = 0; i < 768; ++i) b.push_back(static_cast<std::uint8_t>(i * 5));
  } else {
    PutBE(b, 0, 4);
  }
  if (aResources) {
    PutBE(b, static_cast<std::uint32_t>(aResources->size()), 4);
    b.insert(b.end(), aResources->begin(), aResources->end());
  } else {
    PutBE(b, 6, 4);  // image resources that are none: skipped
    b.insert(b.end(), {1, 2, 3, 4, 5, 6});
  }
  // Layers: the count, then records the reader skips.
  const auto putLength = [&](std::uint32_t n) {  // 8 bytes in large documents
    if (c.Large) PutBE(b, 0, 4);
    PutBE(b, n, 4);
  };
  if (c.LayerCount == 0) {
    putLength(0);
  } else {
    putLength((c.Large ? 8 : 4) + 2 + 20 + 4);
    putLength(2 + 20);
    PutBE(b, static_cast<std::uint32_t>(c.LayerCount) & 0xFFFF, 2);
    b.insert(b.end(), 20, 0xA5);
    PutBE(b, 0, 4);  // global layer mask
  }
  PutBE(b, c.RunLength ? 1 : 0, 2);
  if (aPixelStart) *aPixelStart = b.size();
  const int countBytes = c.Large ? 4 : 2;
  Bytes packed;
  for (int ch = 0; ch < c.Channels; ++ch)
    for (std::uint32_t y = 0; y < c.Height; ++y) {
      const Bytes row = PlaneRow(c, ch, y);
      if (!c.RunLength) {
        b.insert(b.end(), row.begin(), row.end());
        continue;
      }
      const std::size_t before = packed.size();
      PackBits(row.data(), row.size(), packed);
      PutBE(b, static_cast<std::uint32_t>(packed.size() - before), countBytes);
    }
  b.insert(b.end(), packed.begin(), packed.end());
  return b;
}

// The bytes row y of the picture must hold, padding (zero) included.
Bytes ExpectedRow(const TPsdCase& c, std::uint32_t y, std::size_t aRowBytes) {
  Bytes row(aRowBytes, 0);
  if (c.Mode == kBitmap) {
    const Bytes plane = PlaneRow(c, 0, y);
    std::copy(plane.begin(), plane.end(), row.begin());
    return row;
  }
  const int colours = ColourChannels(c.Mode);
  for (std::uint32_t x = 0; x < c.Width; ++x) {
    const unsigned s0 = Sample(0, x, y), s1 = Sample(1, x, y), s2 = Sample(2, x, y), s3 = Sample(3, x, y);
    if (Transparent(c)) {
      std::uint8_t* px = &row[4 * x];
      px[0] = static_cast<std::uint8_t>(c.Mode == kRgb ? s2 : c.Mode == kCmyk ? s2 * s3 / 255 : s0);
      px[1] = static_cast<std::uint8_t>(c.Mode == kRgb ? s1 : c.Mode == kCmyk ? s1 * s3 / 255 : s0);
      px[2] = static_cast<std::uint8_t>(c.Mode == kRgb ? s0 : c.Mode == kCmyk ? s0 * s3 / 255 : s0);
      px[3] = Sample(colours, x, y);
      continue;
    }
    switch (c.Mode) {
      case kRgb:
        row[3 * x] = static_cast<std::uint8_t>(s2);
        row[3 * x + 1] = static_cast<std::uint8_t>(s1);
        row[3 * x + 2] = static_cast<std::uint8_t>(s0);
        break;
      case kCmyk:
        row[3 * x] = static_cast<std::uint8_t>(s2 * s3 / 255);
        row[3 * x + 1] = static_cast<std::uint8_t>(s1 * s3 / 255);
        row[3 * x + 2] = static_cast<std::uint8_t>(s0 * s3 / 255);
        break;
      default:
        row[x] = static_cast<std::uint8_t>(s0);
        break;
    }
  }
  return row;
}

class PsdCodecTest : public picture_test::TempFolderTest {};

TEST_F(PsdCodecTest, EveryModeAndLayoutIsReadByteForByte) {
  std::vector<TPsdCase> cases;
  // Widths around 8, 16 and 32 pixels, with a remainder of every kind.
  for (const std::uint32_t w : {1u, 2u, 7u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 49u, 63u, 100u})
    for (const bool rle : {false, true}) {
      cases.push_back({kRgb, 8, 3, w, 3, rle});
      cases.push_back({kRgb, 8, 4, w, 2, rle});  // an alpha channel, not used
      cases.push_back({kGray, 8, 1, w, 3, rle});
    }
  for (const bool rle : {false, true}) {
    cases.push_back({kGray, 8, 2, 21, 4, rle});
    cases.push_back({kGray, 16, 1, 35, 3, rle});
    cases.push_back({kDuotone, 8, 1, 18, 2, rle});
    cases.push_back({kIndexed, 8, 1, 19, 3, rle});
    cases.push_back({kBitmap, 1, 1, 37, 4, rle});
    cases.push_back({kBitmap, 1, 1, 64, 2, rle});
    cases.push_back({kRgb, 16, 3, 29, 3, rle});
    cases.push_back({kRgb, 16, 4, 34, 2, rle});
    cases.push_back({kCmyk, 8, 4, 33, 3, rle});
    cases.push_back({kCmyk, 8, 5, 17, 2, rle});
    cases.push_back({kRgb, 8, 3, 45, 5, rle, true});
    // The channel after the colours is the transparency when the layer
    // count is negative, whatever the mode and depth, in large documents
    // too; with a positive count it is no transparency, and bitmap and
    // indexed pictures have none.
    cases.push_back({kRgb, 8, 4, 37, 3, rle, false, -1});
    cases.push_back({kRgb, 8, 5, 19, 2, rle, false, -3});
    cases.push_back({kRgb, 16, 4, 21, 3, rle, false, -1});
    cases.push_back({kGray, 8, 2, 23, 3, rle, false, -2});
    cases.push_back({kDuotone, 8, 2, 9, 2, rle, false, -1});
    cases.push_back({kCmyk, 8, 5, 17, 2, rle, false, -1});
    cases.push_back({kRgb, 8, 4, 45, 5, rle, true, -1});
    cases.push_back({kRgb, 8, 4, 33, 2, rle, false, 2});
    cases.push_back({kGray, 8, 2, 13, 2, rle, false, 1});
    cases.push_back({kIndexed, 8, 2, 19, 2, rle, false, -1});
    cases.push_back({kRgb, 8, 3, 15, 2, rle, false, -1});  // a negative count and no channel for it
    // Many rows in a band, the last band ending inside the picture.
    cases.push_back({kRgb, 8, 3, 4099, 301, rle});
    cases.push_back({kRgb, 8, 4, 1203, 450, rle});
    cases.push_back({kGray, 8, 1, 4097, 303, rle});
    // Rows longer than a band (large documents: wider than 30,000 pixels).
    cases.push_back({kRgb, 8, 3, 300001, 2, rle, true});
    cases.push_back({kGray, 16, 1, 140003, 2, rle, true});
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TPsdCase& c = cases[i];
    SCOPED_TRACE(Describe(c));
    const std::string name = Path("p" + std::to_string(i) + ".psd");
    std::size_t pixelStart = 0;
    const Bytes file = MakePsd(c, &pixelStart);
    WriteBytes(name, file);
    TBitmap bmp;
    std::string error;
    ASSERT_TRUE(lumitra::ReadPsdFile(name, bmp, {}, error)) << error;
    ASSERT_EQ(bmp.Width(), static_cast<int>(c.Width));
    ASSERT_EQ(bmp.Height(), static_cast<int>(c.Height));
    ASSERT_EQ(bmp.PixelFormat(), Transparent(c)                      ? pf32bit
                                 : c.Mode == kBitmap                 ? pf1bit
                                 : c.Mode == kRgb || c.Mode == kCmyk ? pf24bit
                                                                     : pf8bit);
    int wrongRows = 0;
    for (std::uint32_t y = 0; y < c.Height; ++y) {
      const Bytes want = ExpectedRow(c, y, bmp.RowBytes());
      const std::uint8_t* got = bmp.ScanLine(static_cast<int>(y));
      if (!std::equal(want.begin(), want.end(), got) && ++wrongRows <= 3) {
        std::size_t x = 0;
        while (want[x] == got[x]) ++x;
        ADD_FAILURE() << "row " << y << " differs first at byte " << x << ": " << int(got[x]) << " for "
                      << int(want[x]);
      }
    }
    EXPECT_EQ(wrongRows, 0);

    // The same file cut inside its first plane, and (when every channel is
    // used: an extra alpha channel is not read) inside its last row.
    const int used = ColourChannels(c.Mode) + (Transparent(c) ? 1 : 0);
    std::vector<std::size_t> cuts{pixelStart + (file.size() - pixelStart) / (2 * c.Channels)};
    if (c.Channels == used) cuts.push_back(file.size() - 1);
    for (const std::size_t keep : cuts) {
      WriteBytes(name, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep)));
      TBitmap cut(2, 1, pf24bit);
      error.clear();
      EXPECT_FALSE(lumitra::ReadPsdFile(name, cut, {}, error)) << keep;
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(cut.Width(), 2);
      EXPECT_EQ(cut.PixelFormat(), pf24bit);
    }
  }
}

// Large documents are read by their own extension, as their twins named
// .psd are.
TEST_F(PsdCodecTest, LargeDocumentsAreReadByTheirExtension) {
  for (const TPsdCase& c : {TPsdCase{kRgb, 8, 3, 21, 4, true, true}, TPsdCase{kGray, 8, 2, 9, 3, false, true, -1}}) {
    SCOPED_TRACE(Describe(c));
    const Bytes file = MakePsd(c);
    WriteBytes(Path("large.psb"), file);
    WriteBytes(Path("LARGE.PSB"), file);
    WriteBytes(Path("twin.psd"), file);
    TBitmap twin;
    std::string error;
    ASSERT_TRUE(lumitra::LoadPictureFile(Path("twin.psd"), twin, {}, &error)) << error;
    for (const char* name : {"large.psb", "LARGE.PSB"}) {
      TBitmap bmp;
      ASSERT_TRUE(lumitra::LoadPictureFile(Path(name), bmp, {}, &error)) << name << ": " << error;
      ASSERT_EQ(bmp.Width(), twin.Width());
      ASSERT_EQ(bmp.PixelFormat(), twin.PixelFormat());
      for (int y = 0; y < bmp.Height(); ++y)
        EXPECT_TRUE(std::equal(bmp.ScanLine(y), bmp.ScanLine(y) + bmp.RowBytes(), twin.ScanLine(y))) << y;
    }
  }
}

TEST_F(PsdCodecTest, LongPacketsAndEmptyPacketsAreUnpacked) {
  // Grey 300 x 3: the longest runs and literals (128), packets of one and two
  // bytes, and the packet that holds nothing (-128).
  Bytes rows[3], want[3];
  rows[0] = {0x81, 5, 0x81, 6};
  want[0].assign(128, 5);
  want[0].insert(want[0].end(), 128, 6);
  rows[0].push_back(43);
  for (int i = 0; i < 44; ++i) {
    rows[0].push_back(static_cast<std::uint8_t>(i * 3));
    want[0].push_back(static_cast<std::uint8_t>(i * 3));
  }
  for (int half = 0; half < 2; ++half) {
    rows[1].insert(rows[1].end(), {0x80, 127});
    for (int i = 0; i < 128; ++i) {
      rows[1].push_back(static_cast<std::uint8_t>(128 * half + i));
      want[1].push_back(static_cast<std::uint8_t>(128 * half + i));
    }
  }
  rows[1].insert(rows[1].end(), {0xD5, 9, 0x80});  // a run of 44, then nothing
  want[1].insert(want[1].end(), 44, 9);
  for (int i = 0; i < 100; ++i) {
    rows[2].insert(rows[2].end(), {0, static_cast<std::uint8_t>(i), 0xFF, static_cast<std::uint8_t>(255 - i)});
    want[2].insert(want[2].end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                   static_cast<std::uint8_t>(255 - i)});
  }
  std::size_t counts = 0;
  Bytes file = MakePsd({kGray, 8, 1, 300, 3, true}, &counts);
  file.resize(counts);
  for (const Bytes& row : rows) PutBE(file, static_cast<std::uint32_t>(row.size()), 2);
  for (const Bytes& row : rows) file.insert(file.end(), row.begin(), row.end());
  WriteBytes(Path("long.psd"), file);
  TBitmap bmp;
  std::string error;
  ASSERT_TRUE(lumitra::ReadPsdFile(Path("long.psd"), bmp, {}, error)) << error;
  for (int y = 0; y < 3; ++y) {
    ASSERT_EQ(want[y].size(), 300u);
    EXPECT_TRUE(std::equal(want[y].begin(), want[y].end(), bmp.ScanLine(y))) << "row " << y;
  }
}

// One image resource: "8BIM", its number, its name as a Pascal string
// padded to an even length, its size and its data padded likewise.
Bytes Resource(int aId, const std::string& aName, const Bytes& aData, std::uint32_t aSize) {
  Bytes r{'8', 'B', 'I', 'M'};
  PutBE(r, static_cast<std::uint32_t>(aId), 2);
  r.push_back(static_cast<std::uint8_t>(aName.size()));
  r.insert(r.end(), aName.begin(), aName.end());
  if (r.size() % 2) r.push_back(0);
  PutBE(r, aSize, 4);
  r.insert(r.end(), aData.begin(), aData.end());
  if (aData.size() % 2) r.push_back(0);
  return r;
}

// An indexed picture's transparent index (image resource 1047) is paper:
// its palette entry turns white and no other changes. Resources before it
// with names and odd sizes are stepped over; a damaged resource, or an index
// outside the palette, changes nothing.
TEST_F(PsdCodecTest, TransparentIndexOfAnIndexedPictureIsPaper) {
  const Bytes other = Resource(1005, "abc", {1, 2, 3}, 3);
  const auto plus = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct TCase {
    const char* What;
    Bytes Resources;
    int Paper;  // the white entry; -1 for none
  } cases[] = {
      {"alone", Resource(1047, "", {0, 7}, 2), 7},
      {"after another", plus(other, Resource(1047, "", {0, 200}, 2)), 200},
      {"named", plus(Resource(1047, "x", {0, 0}, 2), other), 0},
      {"none", other, -1},
      {"outside the palette", Resource(1047, "", {0xFF, 0xFF}, 2), -1},
      {"too short", Resource(1047, "", {9}, 1), -1},
      {"past the section", plus(other, Resource(1047, "", {0, 7}, 0x7FFFFFF0)), -1},
      {"no resource", Bytes{'8', 'B', 'I'}, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TPsdCase indexed{kIndexed, 8, 1, 19, 3, true};
    WriteBytes(Path("t.psd"), MakePsd(indexed, nullptr, &c.Resources));
    TBitmap bmp;
    std::string error;
    ASSERT_TRUE(lumitra::ReadPsdFile(Path("t.psd"), bmp, {}, error)) << error;
    ASSERT_EQ(bmp.ColorTableCount(), 256);
    for (int i = 0; i < 256; ++i) {
      const tagRGBQUAD e = bmp.ColorTableEntry(i);
      // MakePsd's palette: byte k of the colour data is k x 5.
      const auto at = [](int k) { return static_cast<std::uint8_t>(k * 5); };
      const bool paper = i == c.Paper;
      EXPECT_EQ(e.rgbRed, paper ? 255 : at(i)) << i;
      EXPECT_EQ(e.rgbGreen, paper ? 255 : at(256 + i)) << i;
      EXPECT_EQ(e.rgbBlue, paper ? 255 : at(512 + i)) << i;
    }
    for (std::uint32_t y = 0; y < indexed.Height; ++y) {
      const Bytes want = ExpectedRow(indexed, y, bmp.RowBytes());
      EXPECT_TRUE(std::equal(want.begin(), want.end(), bmp.ScanLine(static_cast<int>(y)))) << y;
    }
  }
  // A picture of another mode has no palette to change.
  const Bytes resources = Resource(1047, "", {0, 1}, 2);
  WriteBytes(Path("rgb.psd"), MakePsd({kRgb, 8, 3, 9, 2, false}, nullptr, &resources));
  TBitmap bmp;
  std::string error;
  ASSERT_TRUE(lumitra::ReadPsdFile(Path("rgb.psd"), bmp, {}, error)) << error;
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
}

TEST_F(PsdCodecTest, DamagedRunsAreRefused) {
  // A run that overshoots its row, and a byte count that stops short of it.
  const TPsdCase c{kRgb, 8, 3, 40, 6, true};
  const Bytes good = MakePsd(c);
  // The raw file of the same picture has the same header; the run-length one
  // puts 3 x 6 byte counts of 2 bytes between it and the packed rows.
  const std::size_t counts = MakePsd({kRgb, 8, 3, 40, 6, false}).size() - 3 * 6 * 40;
  const std::size_t data = counts + 3 * 6 * 2;
  ASSERT_LT(data, good.size());
  Bytes overshoot = good;
  overshoot[data] = 0x81;  // the first row starts with a repeat of 128
  Bytes shortCount = good;
  ASSERT_EQ(shortCount[counts], 0);
  shortCount[counts + 1] = 1;  // the first row holds one byte
  for (const Bytes* bytes : {&overshoot, &shortCount}) {
    WriteBytes(Path("bad.psd"), *bytes);
    TBitmap bmp(2, 1, pf24bit);
    std::string error;
    EXPECT_FALSE(lumitra::ReadPsdFile(Path("bad.psd"), bmp, {}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(bmp.Width(), 2);
  }
}

}  // namespace
