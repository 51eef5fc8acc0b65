#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "Bitmap.h"

namespace {

TColor RGB(int r, int g, int b) { return r | (g << 8) | (b << 16); }

TEST(BitmapTest, RowsArePaddedToFourBytes) {
  struct Case {
    int width;
    TPixelFormat pf;
    std::size_t rowBytes;
  } cases[] = {{3, pf24bit, 12}, {3, pf8bit, 4},  {33, pf1bit, 8},  {1, pf1bit, 4},  {5, pf4bit, 4},
               {3, pf15bit, 8},  {3, pf16bit, 8}, {3, pf32bit, 12}, {4, pf24bit, 12}};
  for (const Case& c : cases) {
    TBitmap bmp(c.width, 2, c.pf);
    EXPECT_EQ(bmp.RowBytes(), c.rowBytes) << c.width << " px, format " << c.pf;
    EXPECT_EQ(bmp.ImageBytes(), 2 * c.rowBytes);
  }
}

TEST(BitmapTest, RowsAreStoredBottomUp) {
  TBitmap bmp(2, 5, pf24bit);
  const std::uint8_t* scan0 = bmp.Scan0();
  EXPECT_EQ(bmp.ScanLine(4), scan0);
  EXPECT_EQ(bmp.ScanLine(0), scan0 + 4 * bmp.RowBytes());
  bmp.SetPixel(0, 0, RGB(1, 2, 3));  // top-left pixel lives in the last row in memory
  EXPECT_EQ(scan0[4 * bmp.RowBytes() + 0], 3);
  EXPECT_EQ(scan0[4 * bmp.RowBytes() + 2], 1);
  EXPECT_THROW(bmp.ScanLine(5), std::out_of_range);
  EXPECT_THROW(bmp.ScanLine(-1), std::out_of_range);
}

TEST(BitmapTest, EmptyBitmapHasNoPixelMemory) {
  TBitmap bmp;
  EXPECT_TRUE(bmp.Empty());
  EXPECT_EQ(bmp.Scan0(), nullptr);
  bmp.SetSize(4, 0);
  EXPECT_TRUE(bmp.Empty());
  EXPECT_EQ(bmp.Scan0(), nullptr);
  bmp.SetSize(-3, 7);
  EXPECT_EQ(bmp.Width(), 0);
}

TEST(BitmapTest, ResizeKeepsTopLeftAndClearsNewPixels) {
  TBitmap bmp(9, 2, pf1bit);
  for (int x = 0; x < 9; ++x) bmp.SetPixel(x, 0, RGB(255, 255, 255));
  bmp.SetPixel(0, 1, RGB(255, 255, 255));
  bmp.SetSize(3, 3);
  bmp.SetSize(12, 3);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(bmp.GetPixel(x, 0), x < 3 ? 0xFFFFFF : 0) << x;
  EXPECT_EQ(bmp.GetPixel(0, 1), 0xFFFFFF);
  EXPECT_EQ(bmp.GetPixel(1, 1), 0);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(bmp.GetPixel(x, 2), 0);
}

TEST(BitmapTest, LargePicturesOnPagesOfTheirOwnStartZeroAndKeepTheirPixels) {
  // Both sides of the size from which pixels get pages of their own.
  for (const int height : {100, 3000}) {
    TBitmap bmp(2000, height, pf8bit);
    bool allZero = true;
    for (int y = 0; y < height; y += 7)
      for (int x = 0; x < 2000; x += 13) allZero = allZero && bmp.ScanLine(y)[x] == 0;
    EXPECT_TRUE(allZero) << height;
    bmp.ScanLine(0)[0] = 5;
    bmp.ScanLine(height - 1)[1999] = 6;
    TBitmap copy = bmp;
    bmp.SetSize(2100, height + 10);  // fresh pixels: the old ones are copied, the new are 0
    EXPECT_EQ(bmp.ScanLine(0)[0], 5) << height;
    EXPECT_EQ(bmp.ScanLine(height - 1)[1999], 6) << height;
    EXPECT_EQ(bmp.ScanLine(height - 1)[2050], 0) << height;
    EXPECT_EQ(bmp.ScanLine(height + 9)[2099], 0) << height;
    EXPECT_EQ(copy.ScanLine(height - 1)[1999], 6) << height;
    bmp = std::move(copy);
    EXPECT_EQ(bmp.Width(), 2000);
    EXPECT_EQ(bmp.ScanLine(0)[0], 5) << height;
  }
}

// The process's mapped address space (VmSize), in KiB.
long MappedKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
  return -1;
}

// Buffers of 2 MiB or more lie on whole huge pages of their own: they start
// on a 2 MiB boundary (the system backs only aligned 2 MiB ranges with huge
// pages), come zeroed, can be written to their last byte, and go back whole,
// nothing of the extra mapping that aligned them left behind.
TEST(BitmapTest, OwnPagesAreWholeAlignedHugePagesAndGoBackWhole) {
  constexpr std::size_t huge = std::size_t{2} << 20;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  for (const std::size_t bytes : {huge - 1, huge, huge + 1, std::size_t{4000000}, 3 * huge}) {
    void* p = lumitra::AllocatePixelBytes(bytes);
    ASSERT_NE(p, nullptr);
    auto* b = static_cast<std::uint8_t*>(p);
    bool zero = true;
    for (std::size_t i = 0; i < bytes; i += 4093) zero = zero && b[i] == 0;
    EXPECT_TRUE(zero && b[bytes - 1] == 0) << bytes;
    b[0] = 1;
    b[bytes - 1] = 2;
    EXPECT_EQ(b[bytes - 1], 2) << bytes;
    if (bytes >= huge) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % huge, 0u) << bytes;
      const std::size_t span = (bytes + huge - 1) / huge * huge;
      lumitra::FreePixelBytes(p, bytes);
      // Every page of the span is unmapped (mincore refuses unmapped pages).
      std::vector<unsigned char> core(span / page);
      errno = 0;
      EXPECT_EQ(::mincore(p, span, core.data()), -1) << bytes;
      EXPECT_EQ(errno, ENOMEM) << bytes;
      for (std::size_t at = 0; at < span; at += huge)
        EXPECT_EQ(::mincore(b + at, page, core.data()), -1) << bytes << " at " << at;
    } else {
      lumitra::FreePixelBytes(p, bytes);
    }
  }
  // Many rounds leave the address space as it was: neither the piece before
  // the aligned start nor the one after the span stays mapped.
  const long before = MappedKiB();
  for (int i = 0; i < 32; ++i) lumitra::FreePixelBytes(lumitra::AllocatePixelBytes(4000000), 4000000);
  const long after = MappedKiB();
  ASSERT_GT(before, 0);
  EXPECT_LT(after - before, 2048) << before << " KiB before, " << after << " KiB after";
}

TEST(BitmapTest, CopiesAreIndependent) {
  TBitmap a(2, 2, pf8bit);
  a.SetColorTableEntry(7, {1, 2, 3, 0});
  a.ScanLine(0)[0] = 7;
  TBitmap b = a;
  b.ScanLine(0)[0] = 9;
  b.SetColorTableEntry(7, {0, 0, 0, 0});
  EXPECT_EQ(a.ScanLine(0)[0], 7);
  EXPECT_EQ(a.ColorTableEntry(7), (tagRGBQUAD{1, 2, 3, 0}));
  TBitmap c;
  c.Assign(a);
  EXPECT_EQ(c.Width(), 2);
  EXPECT_EQ(c.PixelFormat(), pf8bit);
  EXPECT_EQ(c.GetPixel(0, 0), RGB(3, 2, 1));
  TBitmap d = std::move(c);
  EXPECT_TRUE(c.Empty());
  EXPECT_EQ(d.GetPixel(0, 0), RGB(3, 2, 1));
}

TEST(BitmapTest, DirectColoursBecomeGrayIndexesAtEightBits) {
  TBitmap bmp(3, 1, pf24bit);
  bmp.SetPixel(0, 0, RGB(100, 101, 103));
  bmp.SetPixel(1, 0, RGB(255, 255, 255));
  bmp.SetPixel(2, 0, RGB(0, 0, 2));
  bmp.SetPixelFormat(pf8bit);
  ASSERT_EQ(bmp.PixelFormat(), pf8bit);
  EXPECT_EQ(bmp.ScanLine(0)[0], 101);
  EXPECT_EQ(bmp.ScanLine(0)[1], 255);
  EXPECT_EQ(bmp.ScanLine(0)[2], 0);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    ASSERT_EQ(bmp.ColorTableEntry(i), (tagRGBQUAD{v, v, v, 0}));
  }
}

TEST(BitmapTest, AlphaIsIgnoredWhenGoingToEightBits) {
  TBitmap bmp(1, 1, pf32bit);
  std::uint8_t* p = bmp.ScanLine(0);
  p[0] = 30;
  p[1] = 60;
  p[2] = 90;
  p[3] = 0;
  bmp.SetPixelFormat(pf8bit);
  EXPECT_EQ(bmp.ScanLine(0)[0], 60);
}

TEST(BitmapTest, FifteenAndSixteenBitPixelsUnpackToTheirColours) {
  for (TPixelFormat pf : {pf15bit, pf16bit}) {
    TBitmap bmp(2, 1, pf);
    bmp.SetPixel(0, 0, RGB(255, 0, 255));
    bmp.SetPixel(1, 0, RGB(0, 255, 0));
    EXPECT_EQ(bmp.GetPixel(0, 0), RGB(255, 0, 255)) << pf;
    EXPECT_EQ(bmp.GetPixel(1, 0), RGB(0, 255, 0)) << pf;
    bmp.SetPixelFormat(pf8bit);
    EXPECT_EQ(bmp.ScanLine(0)[0], 170) << pf;
    EXPECT_EQ(bmp.ScanLine(0)[1], 85) << pf;
  }
}

TEST(BitmapTest, SmallPalettesGrowIntoEightBitsKeepingIndexes) {
  TBitmap bmp(10, 1, pf4bit);
  for (int x = 0; x < 10; ++x)
    bmp.SetPixel(x, 0,
                 bmp.ColorTableEntry(x).rgbRed | (bmp.ColorTableEntry(x).rgbGreen << 8) |
                     (bmp.ColorTableEntry(x).rgbBlue << 16));
  const tagRGBQUAD entry9 = bmp.ColorTableEntry(9);
  bmp.SetPixelFormat(pf8bit);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(bmp.ScanLine(0)[x], x);
  EXPECT_EQ(bmp.ColorTableEntry(9), entry9);
  EXPECT_EQ(bmp.ColorTableEntry(200), (tagRGBQUAD{0, 0, 0, 0}));

  TBitmap mono(9, 1, pf1bit);
  mono.SetColorTableEntry(0, {0, 0, 255, 0});  // red
  mono.SetPixel(8, 0, RGB(255, 255, 255));
  mono.SetPixelFormat(pf24bit);
  EXPECT_EQ(mono.GetPixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(mono.GetPixel(8, 0), RGB(255, 255, 255));
}

// One bit to eight keeps every pixel's index, at every width (whole bytes,
// a partial last byte, less than a byte).
TEST(BitmapTest, OneBitToEightKeepsEveryIndex) {
  for (int w : {1, 7, 8, 9, 16, 29}) {
    TBitmap mono(w, 3, pf1bit);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < w; ++x)
        if ((x * 7 + y * 3) % 5 < 2) mono.SetPixel(x, y, RGB(255, 255, 255));
    std::vector<int> want;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < w; ++x) want.push_back(mono.GetPixel(x, y) == RGB(255, 255, 255) ? 1 : 0);
    mono.SetPixelFormat(pf8bit);
    std::vector<int> got;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < w; ++x) got.push_back(mono.ScanLine(y)[x]);
    EXPECT_EQ(got, want) << "width " << w;
  }
}

TEST(BitmapTest, ReducingToOneBitPicksTheNearestOfBlackAndWhite) {
  TBitmap bmp(3, 1, pf24bit);
  bmp.SetPixel(0, 0, RGB(200, 200, 200));
  bmp.SetPixel(1, 0, RGB(20, 40, 60));
  bmp.SetPixel(2, 0, RGB(255, 255, 255));
  bmp.SetPixelFormat(pf1bit);
  EXPECT_EQ(bmp.GetPixel(0, 0), 0xFFFFFF);
  EXPECT_EQ(bmp.GetPixel(1, 0), 0);
  EXPECT_EQ(bmp.GetPixel(2, 0), 0xFFFFFF);
  EXPECT_EQ(bmp.ScanLine(0)[0], 0xA0);  // leftmost pixel in the high bit
}

TEST(BitmapTest, ToThirtyTwoBitsIsOpaque) {
  TBitmap bmp(1, 1, pf24bit);
  bmp.SetPixel(0, 0, RGB(1, 2, 3));
  bmp.SetPixelFormat(pf32bit);
  const std::uint8_t* p = bmp.ScanLine(0);
  EXPECT_EQ(p[0], 3);
  EXPECT_EQ(p[2], 1);
  EXPECT_EQ(p[3], 255);
}

TEST(BitmapTest, NearestColorIndexTakesTheFirstOfEqualDistances) {
  TBitmap bmp(1, 1, pf8bit);
  std::array<tagRGBQUAD, 256> table{};
  table[3] = {0, 0, 200, 0};
  table[5] = {0, 0, 200, 0};
  table[9] = {255, 255, 255, 0};
  bmp.SetColorTable(table.data(), 256);
  EXPECT_EQ(bmp.NearestColorIndex(RGB(190, 0, 0)), 3);
  EXPECT_EQ(bmp.NearestColorIndex(RGB(250, 250, 250)), 9);
  EXPECT_EQ(bmp.NearestColorIndex(0), 0);
  EXPECT_TRUE(bmp.PaletteModified());
}

TEST(BitmapTest, DrawClipsToTheTarget) {
  TBitmap src(3, 3, pf24bit);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) src.SetPixel(x, y, RGB(10 * x + 1, 10 * y + 1, 5));
  TBitmap dst(4, 4, pf24bit);
  dst.Draw(2, -1, src);
  EXPECT_EQ(dst.GetPixel(2, 0), RGB(1, 11, 5));
  EXPECT_EQ(dst.GetPixel(3, 1), RGB(11, 21, 5));
  EXPECT_EQ(dst.GetPixel(1, 0), 0);
  EXPECT_EQ(dst.GetPixel(2, 2), 0);

  TBitmap gray(2, 1, pf8bit);
  TBitmap colour(2, 1, pf24bit);
  colour.SetPixel(0, 0, RGB(250, 250, 250));
  colour.SetPixel(1, 0, RGB(9, 10, 11));
  gray.Draw(0, 0, colour);
  EXPECT_EQ(gray.ScanLine(0)[0], 250);
  EXPECT_EQ(gray.ScanLine(0)[1], 10);
}

TEST(BitmapTest, HugeSizesFailBeforeAllocating) {
  TBitmap bmp(4, 4, pf24bit);
  bmp.SetPixel(1, 1, RGB(9, 9, 9));
  EXPECT_THROW(bmp.SetSize(100000, 100000), std::bad_alloc);
  EXPECT_EQ(bmp.Width(), 4);
  EXPECT_EQ(bmp.GetPixel(1, 1), RGB(9, 9, 9));
  EXPECT_FALSE(lumitra::BitmapFitsInMemory(100000, 100000, pf24bit));
  EXPECT_FALSE(lumitra::BitmapFitsInMemory(0, 10, pf24bit));
  EXPECT_TRUE(lumitra::BitmapFitsInMemory(1000, 1000, pf24bit));
}

TEST(BitmapTest, DeviceAndCustomFormatsAreNotLayouts) {
  TBitmap bmp(2, 2, pf8bit);
  bmp.SetPixelFormat(pfDevice);
  EXPECT_EQ(bmp.PixelFormat(), pf8bit);
  bmp.SetPixelFormat(pfCustom);
  EXPECT_EQ(bmp.PixelFormat(), pf8bit);
}

}  // namespace

// Pages wholly inside the range read as zero afterwards and stay usable;
// bytes of pages only partly inside keep their values.
TEST(DiscardPages, WholePagesInsideTheRangeOnly) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<std::uint8_t> buf(page * 8, 0xAB);
  // From the middle of one page to the middle of another.
  std::uint8_t* base = buf.data();
  const std::size_t from = page + page / 2 - (reinterpret_cast<std::uintptr_t>(base) % page);
  const std::size_t bytes = 4 * page;
  lumitra::DiscardPages(base + from, bytes);
  const std::uintptr_t lo = (reinterpret_cast<std::uintptr_t>(base + from) + page - 1) / page * page;
  const std::uintptr_t hi = reinterpret_cast<std::uintptr_t>(base + from + bytes) / page * page;
  ASSERT_LT(lo, hi);
  std::size_t zeros = 0;
  for (std::size_t i = 0; i < buf.size(); ++i) {
    const auto at = reinterpret_cast<std::uintptr_t>(base + i);
    if (at >= lo && at < hi) {
      ASSERT_EQ(buf[i], 0) << i;
      ++zeros;
    } else {
      ASSERT_EQ(buf[i], 0xAB) << i;
    }
  }
  EXPECT_GE(zeros, 3 * page);
  buf[lo - reinterpret_cast<std::uintptr_t>(base)] = 7;  // still mapped and writable
  EXPECT_EQ(buf[lo - reinterpret_cast<std::uintptr_t>(base)], 7);
  lumitra::DiscardPages(base, 0);  // nothing
  lumitra::DiscardPages(base + 1, page / 2);  // no whole page: nothing
  EXPECT_EQ(buf[1], 0xAB);
}
