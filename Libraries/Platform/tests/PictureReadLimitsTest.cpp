// The readers against files that claim more than they hold, and against the
// pictures other programs write that our readers once read wrongly. The
// fixtures under data/pictures are minimal files: a hostile one is refused
// with a reason before its claimed size is allocated (the reason names the
// check, not "out of memory"), and no reader throws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "PictureFormats.h"
#include "PictureTestSupport.h"

namespace {

using picture_test::Bytes;
using picture_test::PutLE;
using picture_test::WriteBytes;

const std::string kData = std::string(LUMITRA_TEST_DATA) + "/pictures/";

using TReader = bool (*)(const std::string&, TBitmap&, const lumitra::TPictureProgress&, std::string&);

// Restores the reader's pixel limit when a test ends.
struct TPixelLimitGuard {
  ~TPixelLimitGuard() { lumitra::SetPicturePixelLimit(0); }
};

class PictureReadLimitsTest : public picture_test::TempFolderTest {};

struct THostileCase {
  const char* File;
  TReader Reader;
  const char* Reason;  // part of the error
};

TEST_F(PictureReadLimitsTest, FilesClaimingMoreThanTheyHoldAreRefusedBeforeAllocating) {
  const THostileCase cases[] = {
      // 64 bytes, 8 x 500,000,000 pixels of run-length data.
      {"bmp-rle-claims-4gb.bmp", lumitra::ReadBmpFile, "larger than its data can hold"},
      // 40 bytes, raw RGB 1 x 1,000,000,000: row tables were sized first.
      {"psd-raw-row-tables.psd", lumitra::ReadPsdFile, "shorter than its pixel data"},
      // Run-length rows of 500,000,000 bytes with 2 bytes of data each.
      {"psd-rle-wide.psd", lumitra::ReadPsdFile, "shorter than its pixel data"},
      // A text chunk declaring 1.5 GB in a 44-byte file.
      {"png-text-chunk-1500mb.png", lumitra::ReadPngFile, ""},
      {"png-claims-3600-megapixels.png", lumitra::ReadPngFile, "larger than its data can hold"},
      // A 65535 x 65535 screen and image without data.
      {"gif-screen-65535.gif", lumitra::ReadGifFile, "larger than its data can hold"},
      // 1025 samples a pixel, which libtiff's RGBA interface would allocate.
      {"tiff-1025-samples.tif", lumitra::ReadTiffFile, "1025 samples a pixel"},
      // A progressive 65500 x 65500 header, whose coefficients the decoder
      // would keep whole.
      {"jpeg-progressive-65500.jpg", lumitra::ReadJpegFile, "larger than its data can hold"},
  };
  for (const THostileCase& c : cases) {
    TBitmap bmp(2, 1, pf24bit);
    std::string error;
    bool ok = true;
    EXPECT_NO_THROW(ok = c.Reader(kData + c.File, bmp, {}, error)) << c.File;
    EXPECT_FALSE(ok) << c.File;
    EXPECT_NE(error, "") << c.File;
    EXPECT_NE(error.find(c.Reason), std::string::npos) << c.File << ": " << error;
    EXPECT_EQ(error.find("memory"), std::string::npos) << c.File << ": " << error;
    EXPECT_EQ(bmp.Width(), 2) << c.File;
    // The registry's way in gives the same answer.
    EXPECT_FALSE(lumitra::LoadPictureFile(kData + c.File, bmp)) << c.File;
  }
}

// Run-length BMP data that ends at once may stand for a large blank picture:
// it is read up to the pixel limit, which the user can raise.
TEST_F(PictureReadLimitsTest, PixelLimitHoldsSkippedRegionsAndCanBeRaised) {
  TPixelLimitGuard restore;
  EXPECT_EQ(lumitra::PicturePixelLimit(), lumitra::kDefaultPicturePixelLimit);
  // 200 x 100 pixels, 8 bits with two colours, data: end of bitmap.
  Bytes b{'B', 'M'};
  PutLE(b, 14 + 40 + 8 + 2, 4);
  PutLE(b, 0, 4);
  PutLE(b, 14 + 40 + 8, 4);
  for (std::uint32_t v : {40u, 200u, 100u}) PutLE(b, v, 4);
  PutLE(b, 1, 2);
  PutLE(b, 8, 2);
  for (std::uint32_t v : {1u, 2u, 0u, 0u, 2u, 0u}) PutLE(b, v, 4);
  b.insert(b.end(), {9, 9, 9, 0, 255, 255, 255, 0, 0, 1});
  const std::string path = Path("blank-rle.bmp");
  WriteBytes(path, b);

  TBitmap bmp;
  std::string error;
  lumitra::SetPicturePixelLimit(10000);
  EXPECT_FALSE(lumitra::ReadBmpFile(path, bmp, {}, error));
  EXPECT_NE(error.find("pixel limit 10000"), std::string::npos) << error;
  lumitra::SetPicturePixelLimit(20000);
  ASSERT_TRUE(lumitra::ReadBmpFile(path, bmp, {}, error)) << error;
  EXPECT_EQ(bmp.Width(), 200);
  EXPECT_EQ(bmp.Height(), 100);
  EXPECT_EQ(bmp.GetPixel(199, 0), 0x090909);  // index 0 everywhere
  lumitra::SetPicturePixelLimit(0);
  EXPECT_EQ(lumitra::PicturePixelLimit(), lumitra::kDefaultPicturePixelLimit);
}

// 16-bit interlaced PNGs read as their non-interlaced twins do, and as
// GraphicsMagick's own PNG reader sees them (within rounding).
TEST_F(PictureReadLimitsTest, SixteenBitInterlacedPngsReadRight) {
  const struct {
    const char* Name;
    TPixelFormat Format;
  } cases[] = {{"gray", pf8bit}, {"rgb", pf24bit}, {"rgba", pf32bit}};
  for (const auto& c : cases) {
    const std::string plain = kData + "png16-" + c.Name + ".png";
    const std::string interlaced = kData + "png16-" + c.Name + "-interlaced.png";
    TBitmap a, b, judge;
    std::string error;
    ASSERT_TRUE(lumitra::ReadPngFile(plain, a, {}, error)) << error;
    ASSERT_TRUE(lumitra::ReadPngFile(interlaced, b, {}, error)) << error;
    ASSERT_TRUE(lumitra::ReadMagickFile(interlaced, judge, {}, error)) << error;
    EXPECT_EQ(a.PixelFormat(), c.Format) << c.Name;
    EXPECT_EQ(b.PixelFormat(), c.Format) << c.Name;
    ASSERT_EQ(b.Width(), a.Width());
    ASSERT_EQ(b.Height(), a.Height());
    ASSERT_EQ(judge.Width(), a.Width());
    int differ = 0, farFromJudge = 0, distinct = 0;
    std::uint8_t first[4];
    a.GetPixelBGRA(0, 0, first);
    for (int y = 0; y < a.Height(); ++y) {
      for (int x = 0; x < a.Width(); ++x) {
        std::uint8_t p[4], q[4], r[4];
        a.GetPixelBGRA(x, y, p);
        b.GetPixelBGRA(x, y, q);
        judge.GetPixelBGRA(x, y, r);
        if (std::memcmp(p, q, 4) != 0) ++differ;
        if (std::memcmp(p, first, 4) != 0) ++distinct;
        for (int k = 0; k < 4; ++k)
          if (std::abs(q[k] - r[k]) > 1) ++farFromJudge;
      }
    }
    EXPECT_EQ(differ, 0) << c.Name;
    EXPECT_EQ(farFromJudge, 0) << c.Name;
    EXPECT_GT(distinct, a.Width() * a.Height() / 2) << c.Name;  // the picture is not flat
  }
}

// ImageMagick's run-length BMPs code the padded row: runs that end in the
// padding are read and the padding pixels dropped. The 7 x 5 picture is white
// with black at (0,0), (6,0), (3,2), (6,4) and red at (1,1).
TEST_F(PictureReadLimitsTest, RunLengthBmpRunsMayEndInTheRowPadding) {
  TBitmap bmp;
  std::string error;
  ASSERT_TRUE(lumitra::ReadBmpFile(kData + "bmp-rle8-runs-into-padding.bmp", bmp, {}, error)) << error;
  ASSERT_EQ(bmp.Width(), 7);
  ASSERT_EQ(bmp.Height(), 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      const bool black = (x == 0 && y == 0) || (x == 6 && y == 0) || (x == 3 && y == 2) || (x == 6 && y == 4);
      const TColor expected = black ? 0x000000 : (x == 1 && y == 1) ? 0x0000FF : 0xFFFFFF;
      EXPECT_EQ(bmp.GetPixel(x, y), expected) << x << "," << y;
    }
  }
}

}  // namespace
