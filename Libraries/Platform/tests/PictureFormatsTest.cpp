// Every picture format is read from a small fixture the test writes first,
// with our writer where we have one, else with the format's own library or
// by hand; hostile files must fail without touching the caller's bitmap.
#include <cstdio>  // before jpeglib.h, which needs FILE
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

// clang-format off
#include <Magick++.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>
// clang-format on

#include "PictureFormats.h"
#include "PictureTestSupport.h"
#include "SharedLibrary.h"

namespace {

using picture_test::Bytes;
using picture_test::PutBE;
using picture_test::PutLE;
using picture_test::ReadBytes;
using picture_test::WriteBytes;

TColor RGB(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// The eight orientations of TIFF and EXIF: where the top-left pixel shown
// comes from, and the steps through the stored picture of one pixel to the
// right and one down on the screen.
struct TTurn {
  std::uint16_t Orientation;
  bool FromRight, FromBottom;
  int RightX, RightY, DownX, DownY;
  // The stored pixel shown at (x, y) of a picture stored w x h.
  std::pair<int, int> Stored(int x, int y, std::uint32_t w, std::uint32_t h) const {
    return {(FromRight ? static_cast<int>(w) - 1 : 0) + x * RightX + y * DownX,
            (FromBottom ? static_cast<int>(h) - 1 : 0) + x * RightY + y * DownY};
  }
};
constexpr TTurn kTurns[] = {
    {1, false, false, 1, 0, 0, 1}, {2, true, false, -1, 0, 0, 1}, {3, true, true, -1, 0, 0, -1},
    {4, false, true, 1, 0, 0, -1}, {5, false, false, 0, 1, 1, 0}, {6, false, true, 0, -1, 1, 0},
    {7, true, true, 0, -1, -1, 0}, {8, true, false, 0, 1, -1, 0},
};

class PictureFormatsTest : public picture_test::TempFolderTest {
 protected:
  // A 3 x 2 picture with six different colours.
  static TBitmap Sample(TPixelFormat pf) {
    TBitmap bmp(3, 2, pf24bit);
    const TColor colours[6] = {RGB(255, 0, 0),     RGB(0, 255, 0), RGB(0, 0, 255),
                               RGB(255, 255, 255), RGB(0, 0, 0),   RGB(10, 200, 30)};
    for (int i = 0; i < 6; ++i) bmp.SetPixel(i % 3, i / 3, colours[i]);
    if (pf != pf24bit) bmp.SetPixelFormat(pf);
    return bmp;
  }

  bool Load(const std::string& aName, TBitmap& aBmp) {
    std::string error;
    const bool ok = lumitra::LoadPictureFile(Path(aName), aBmp, {}, &error);
    FLastError = error;
    return ok;
  }

  // Loading must fail and leave the caller's bitmap as it was.
  void ExpectRefused(const std::string& aName) {
    TBitmap bmp(2, 1, pf24bit);
    bmp.SetPixel(1, 0, RGB(7, 8, 9));
    EXPECT_FALSE(Load(aName, bmp)) << aName;
    EXPECT_FALSE(FLastError.empty()) << aName;
    EXPECT_EQ(bmp.Width(), 2) << aName;
    EXPECT_EQ(bmp.PixelFormat(), pf24bit) << aName;
    EXPECT_EQ(bmp.GetPixel(1, 0), RGB(7, 8, 9)) << aName;
  }

  std::string FLastError;
};

// ----- Registry ---------------------------------------------------------

TEST_F(PictureFormatsTest, ExtensionsAreFoundWithoutRegardToCase) {
  for (const char* ext : {".png", ".PNG", "Png", ".Jpg", ".TIFF", ".gif", ".bmp", ".pcx", ".TGA", ".psd"})
    EXPECT_NE(lumitra::FindPictureFormat(ext), nullptr) << ext;
  EXPECT_EQ(lumitra::FindPictureFormat(".xyz"), nullptr);
  EXPECT_EQ(lumitra::FindPictureFormat(""), nullptr);
  EXPECT_EQ(lumitra::PictureFileExtension("/a.b/c"), "");
  EXPECT_EQ(lumitra::PictureFileExtension("/a/c.TIF"), ".TIF");

  ASSERT_TRUE(lumitra::SavePictureFile(Path("upper.BMP"), Sample(pf24bit)));
  TBitmap bmp;
  EXPECT_TRUE(Load("upper.BMP", bmp));
  EXPECT_EQ(bmp.GetPixel(2, 1), RGB(10, 200, 30));
}

TEST_F(PictureFormatsTest, UnknownOrMissingFilesAreRefused) {
  WriteBytes(Path("a.xyz"), Bytes{1, 2, 3});
  ExpectRefused("a.xyz");
  ExpectRefused("missing.png");
  ExpectRefused("missing.bmp");
  EXPECT_FALSE(lumitra::SavePictureFile(Path("a.tif"), Sample(pf24bit)));
  EXPECT_FALSE(std::filesystem::exists(Path("a.tif")));
}

TEST_F(PictureFormatsTest, FormatsCanBeRegisteredAndRemoved) {
  lumitra::RegisterPictureFormat({".abc",
                                  "Test",
                                  [](const std::string&, TBitmap& bmp, const lumitra::TPictureProgress&, std::string&) {
                                    bmp = TBitmap(5, 4, pf8bit);
                                    return true;
                                  },
                                  {}});
  WriteBytes(Path("x.ABC"), Bytes{0});
  TBitmap bmp;
  EXPECT_TRUE(Load("x.ABC", bmp));
  EXPECT_EQ(bmp.Width(), 5);
  lumitra::UnregisterPictureFormat("ABC");
  EXPECT_EQ(lumitra::FindPictureFormat(".abc"), nullptr);
}

// ----- BMP ----------------------------------------------------------------

TEST_F(PictureFormatsTest, BmpRoundTripKeepsEveryPixelFormat) {
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    TBitmap src = Sample(pf);
    const std::string name = "rt" + std::to_string(pf) + ".bmp";
    std::string error;
    ASSERT_TRUE(lumitra::WriteBmpFile(Path(name), src, {}, error)) << error;
    TBitmap back;
    ASSERT_TRUE(Load(name, back)) << FLastError;
    EXPECT_EQ(back.PixelFormat(), pf);
    EXPECT_EQ(back.Width(), 3);
    EXPECT_EQ(back.Height(), 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(back.GetPixel(x, y), src.GetPixel(x, y)) << "format " << pf << " at " << x << "," << y;
    if (pf == pf8bit) {
      EXPECT_EQ(back.ColorTableEntry(200), src.ColorTableEntry(200));
    }
  }
}

// A hand-made BMP: information header of 40 bytes, then table and pixels.
Bytes MakeBmp(std::int32_t width, std::int32_t height, int bits, std::uint32_t compression, const Bytes& table,
              const Bytes& pixels, std::uint32_t clrUsed = 0) {
  Bytes b{'B', 'M'};
  const std::uint32_t off = 14 + 40 + static_cast<std::uint32_t>(table.size());
  PutLE(b, off + static_cast<std::uint32_t>(pixels.size()), 4);
  PutLE(b, 0, 4);
  PutLE(b, off, 4);
  PutLE(b, 40, 4);
  PutLE(b, static_cast<std::uint32_t>(width), 4);
  PutLE(b, static_cast<std::uint32_t>(height), 4);
  PutLE(b, 1, 2);
  PutLE(b, static_cast<std::uint32_t>(bits), 2);
  PutLE(b, compression, 4);
  PutLE(b, static_cast<std::uint32_t>(pixels.size()), 4);
  PutLE(b, 0, 4);
  PutLE(b, 0, 4);
  PutLE(b, clrUsed, 4);
  PutLE(b, 0, 4);
  b.insert(b.end(), table.begin(), table.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

Bytes GrayTable(int n) {
  Bytes t;
  for (int i = 0; i < n; ++i) {
    const auto v = static_cast<std::uint8_t>(i * 255 / (n - 1));
    t.insert(t.end(), {v, v, v, 0});
  }
  return t;
}

TEST_F(PictureFormatsTest, BmpTopDownAndBitFieldsAndShortTables) {
  // Top-down 24-bit: the first row in the file is the top row.
  WriteBytes(Path("td.bmp"), MakeBmp(1, -2, 24, 0, {}, Bytes{1, 2, 3, 0, 4, 5, 6, 0}));
  TBitmap bmp;
  ASSERT_TRUE(Load("td.bmp", bmp)) << FLastError;
  EXPECT_EQ(bmp.GetPixel(0, 0), RGB(3, 2, 1));
  EXPECT_EQ(bmp.GetPixel(0, 1), RGB(6, 5, 4));

  // 32 bits with unusual bit fields (red in the low byte) after the header.
  Bytes masks;
  PutLE(masks, 0x000000FF, 4);
  PutLE(masks, 0x0000FF00, 4);
  PutLE(masks, 0x00FF0000, 4);
  WriteBytes(Path("bf.bmp"), MakeBmp(1, 1, 32, 3, masks, Bytes{10, 20, 30, 0}));
  ASSERT_TRUE(Load("bf.bmp", bmp)) << FLastError;
  EXPECT_EQ(bmp.GetPixel(0, 0), RGB(10, 20, 30));

  // An 8-bit file whose table holds only 2 entries.
  Bytes table{0, 0, 255, 0, 0, 255, 0, 0};
  WriteBytes(Path("short.bmp"), MakeBmp(2, 1, 8, 0, table, Bytes{1, 0, 0, 0}, 2));
  ASSERT_TRUE(Load("short.bmp", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf8bit);
  EXPECT_EQ(bmp.GetPixel(0, 0), RGB(0, 255, 0));
  EXPECT_EQ(bmp.GetPixel(1, 0), RGB(255, 0, 0));
}

// Uncompressed rows are read straight into the picture, a large one in
// pieces on several cores: every row lands in its place, bottom-up and
// top-down, whatever the row's padding and however the pieces cut the
// rows (pieces of 2 MiB: the large cases span two to three of them).
TEST_F(PictureFormatsTest, BmpRowsLandInTheirPlacesInEveryLayout) {
  struct TCase {
    int Bits, Width, Height;
  };
  const TCase cases[] = {
      {8, 5, 3},        // small: one piece, three bytes of padding a row
      {1, 20003, 900},  // 2,504 bytes a row, 2.25 MB
      {4, 2001, 2300},  // 1,004 bytes a row
      {8, 1001, 4500},  // 1,004 bytes a row, 4.5 MB
      {24, 1237, 1500}, // 3,712 bytes a row, 5.6 MB
      {32, 513, 1100},  // no padding
  };
  for (const TCase& c : cases) {
    const std::size_t rowBytes = (static_cast<std::size_t>(c.Width) * c.Bits + 31) / 32 * 4;
    const std::size_t used = (static_cast<std::size_t>(c.Width) * c.Bits + 7) / 8;
    // Each byte tells its file row and column, so a row read into the wrong
    // place shows.
    auto fileByte = [](std::size_t aRow, std::size_t aCol) {
      return static_cast<std::uint8_t>((aRow * 131 + aCol * 7 + (aRow >> 8) * 17 + (aCol >> 8) * 3) & 0xFF);
    };
    Bytes pixels(rowBytes * static_cast<std::size_t>(c.Height));
    for (std::size_t r = 0; r < static_cast<std::size_t>(c.Height); ++r)
      for (std::size_t k = 0; k < rowBytes; ++k) pixels[r * rowBytes + k] = fileByte(r, k);
    const Bytes table = c.Bits <= 8 ? GrayTable(1 << c.Bits) : Bytes{};
    for (const bool bottomUp : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.Bits << " bits, " << c.Width << " x " << c.Height << ", "
                                        << (bottomUp ? "bottom-up" : "top-down"));
      WriteBytes(Path("rows.bmp"), MakeBmp(c.Width, bottomUp ? c.Height : -c.Height, c.Bits, 0, table, pixels));
      TBitmap bmp;
      ASSERT_TRUE(Load("rows.bmp", bmp)) << FLastError;
      ASSERT_EQ(bmp.Width(), c.Width);
      ASSERT_EQ(bmp.Height(), c.Height);
      ASSERT_EQ(bmp.BitsPerPixel(), c.Bits);
      std::size_t wrong = 0;
      for (int y = 0; y < c.Height; ++y) {
        const std::size_t fileRow = static_cast<std::size_t>(bottomUp ? c.Height - 1 - y : y);
        const std::uint8_t* row = bmp.ScanLine(y);
        for (std::size_t k = 0; k < used; ++k) wrong += row[k] != fileByte(fileRow, k);
      }
      EXPECT_EQ(wrong, 0u);
    }
  }
}

// A file that ends inside its rows is refused, however many pieces the
// rows would have been read in.
TEST_F(PictureFormatsTest, BmpCutInsideItsRowsIsRefused) {
  for (const int height : {3, 4500}) {
    Bytes file = MakeBmp(1001, height, 8, 0, GrayTable(256), Bytes(1004 * static_cast<std::size_t>(height), 7));
    file.resize(file.size() - 1);
    WriteBytes(Path("cut.bmp"), file);
    ExpectRefused("cut.bmp");
  }
}

TEST_F(PictureFormatsTest, BmpRunLengthDataIsDecoded) {
  // 4 x 2, bottom row first: a run of 3 of index 1, a run of 1 of index 2,
  // end of line; then a delta one column right, an absolute run of 3
  // (padded to a word), end of bitmap.
  Bytes rle{3, 1, 1, 2, 0, 0, 0, 2, 1, 0, 0, 3, 3, 4, 5, 0, 0, 1};
  WriteBytes(Path("rle8.bmp"), MakeBmp(4, 2, 8, 1, GrayTable(8), rle, 8));
  TBitmap bmp;
  ASSERT_TRUE(Load("rle8.bmp", bmp)) << FLastError;
  const std::uint8_t bottom[4] = {1, 1, 1, 2}, top[4] = {0, 3, 4, 5};
  EXPECT_EQ(std::memcmp(bmp.ScanLine(1), bottom, 4), 0);
  EXPECT_EQ(std::memcmp(bmp.ScanLine(0), top, 4), 0);

  // RLE4: run of 3 pixels alternating nibbles 1 and 2.
  WriteBytes(Path("rle4.bmp"), MakeBmp(3, 1, 4, 2, GrayTable(16), Bytes{3, 0x12, 0, 1}, 16));
  ASSERT_TRUE(Load("rle4.bmp", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf4bit);
  EXPECT_EQ(bmp.ScanLine(0)[0], 0x12);
  EXPECT_EQ(bmp.ScanLine(0)[1] & 0xF0, 0x10);

  // A run may cover the row padded to 4 bytes (8 pixels); the padding is
  // dropped. A run past the padding is still damaged data.
  WriteBytes(Path("rle4-pad.bmp"), MakeBmp(3, 1, 4, 2, GrayTable(16), Bytes{8, 0x34, 0, 1}, 16));
  ASSERT_TRUE(Load("rle4-pad.bmp", bmp)) << FLastError;
  EXPECT_EQ(bmp.ScanLine(0)[0], 0x34);
  EXPECT_EQ(bmp.ScanLine(0)[1], 0x30);  // the fourth pixel stays 0
  WriteBytes(Path("rle4-past-pad.bmp"), MakeBmp(3, 1, 4, 2, GrayTable(16), Bytes{9, 0x34, 0, 1}, 16));
  EXPECT_FALSE(Load("rle4-past-pad.bmp", bmp));
}

TEST_F(PictureFormatsTest, HostileBmpFilesAreRefused) {
  const Bytes good = MakeBmp(2, 2, 24, 0, {}, Bytes(16, 9));
  Bytes truncated(good.begin(), good.end() - 5);
  WriteBytes(Path("truncated.bmp"), truncated);
  WriteBytes(Path("header-only.bmp"), Bytes(good.begin(), good.begin() + 20));
  WriteBytes(Path("huge.bmp"), MakeBmp(100000, 100000, 24, 0, {}, Bytes(16, 0)));
  WriteBytes(Path("huge-rle.bmp"), MakeBmp(200000, 200000, 8, 1, GrayTable(2), Bytes{0, 1}, 2));
  WriteBytes(Path("zero.bmp"), MakeBmp(0, 5, 24, 0, {}, {}));
  WriteBytes(Path("bits.bmp"), MakeBmp(1, 1, 7, 0, {}, Bytes(4, 0)));
  WriteBytes(Path("offset.bmp"), [&] {
    Bytes b = good;
    b[10] = 0xFF;
    b[11] = 0xFF;
    b[12] = 0xFF;
    return b;
  }());
  // Runs past the row end, an absolute run past the row end, a delta out of
  // the picture and data that stops inside a command.
  WriteBytes(Path("run-past-row.bmp"), MakeBmp(4, 2, 8, 1, GrayTable(2), Bytes{5, 1, 0, 1}, 2));
  WriteBytes(Path("abs-past-row.bmp"), MakeBmp(4, 1, 8, 1, GrayTable(2), Bytes{0, 6, 1, 1, 1, 1, 1, 1, 0, 1}, 2));
  WriteBytes(Path("delta-out.bmp"), MakeBmp(4, 2, 8, 1, GrayTable(2), Bytes{0, 2, 1, 9, 1, 1, 0, 1}, 2));
  WriteBytes(Path("rle-cut.bmp"), MakeBmp(4, 2, 8, 1, GrayTable(2), Bytes{0, 4, 1, 1}, 2));
  WriteBytes(Path("rows-past-end.bmp"), MakeBmp(2, 1, 8, 1, GrayTable(2), Bytes{0, 0, 0, 0, 2, 1, 0, 1}, 2));
  WriteBytes(Path("not.bmp"),
             Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  for (const char* name :
       {"truncated.bmp", "header-only.bmp", "huge.bmp", "huge-rle.bmp", "zero.bmp", "bits.bmp", "offset.bmp",
        "run-past-row.bmp", "abs-past-row.bmp", "delta-out.bmp", "rle-cut.bmp", "rows-past-end.bmp", "not.bmp"})
    ExpectRefused(name);
}

// ----- PNG ----------------------------------------------------------------

TEST_F(PictureFormatsTest, PngKeepsPaletteColourAndAlpha) {
  std::string error;
  // 8-bit palette.
  TBitmap pal(3, 2, pf8bit);
  std::array<tagRGBQUAD, 256> table{};
  table[5] = {1, 2, 3, 0};
  table[250] = {250, 100, 50, 0};
  pal.SetColorTable(table.data(), 256);
  pal.ScanLine(0)[0] = 5;
  pal.ScanLine(1)[2] = 250;
  ASSERT_TRUE(lumitra::WritePngFile(Path("pal.png"), pal, {}, error)) << error;
  TBitmap bmp;
  ASSERT_TRUE(Load("pal.png", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf8bit);
  EXPECT_EQ(bmp.ScanLine(0)[0], 5);
  EXPECT_EQ(bmp.ScanLine(1)[2], 250);
  EXPECT_EQ(bmp.ColorTableEntry(250), (tagRGBQUAD{250, 100, 50, 0}));

  // 24 bits.
  ASSERT_TRUE(lumitra::WritePngFile(Path("rgb.png"), Sample(pf24bit), {}, error)) << error;
  ASSERT_TRUE(Load("rgb.png", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  EXPECT_EQ(bmp.GetPixel(2, 1), RGB(10, 200, 30));
  EXPECT_EQ(bmp.GetPixel(0, 0), RGB(255, 0, 0));

  // 32 bits: the fourth byte is the alpha, kept exactly, also where it is 0.
  TBitmap rgba(2, 1, pf32bit);
  const std::uint8_t px[8] = {10, 20, 30, 0, 40, 50, 60, 128};
  std::memcpy(rgba.ScanLine(0), px, 8);
  ASSERT_TRUE(lumitra::WritePngFile(Path("rgba.png"), rgba, {}, error)) << error;
  ASSERT_TRUE(Load("rgba.png", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf32bit);
  EXPECT_EQ(std::memcmp(bmp.ScanLine(0), px, 8), 0);

  // 1 bit goes out as a palette PNG and comes back as 8 bits, same colours.
  TBitmap mono(9, 1, pf1bit);
  mono.SetPixel(8, 0, RGB(255, 255, 255));
  ASSERT_TRUE(lumitra::WritePngFile(Path("mono.png"), mono, {}, error)) << error;
  ASSERT_TRUE(Load("mono.png", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf8bit);
  EXPECT_EQ(bmp.GetPixel(8, 0), 0xFFFFFF);
  EXPECT_EQ(bmp.GetPixel(7, 0), 0);
}

// A palette PNG keeps its indexes; the entries its tRNS chunk makes
// transparent are laid on white, whatever colour they store (half cover:
// half way to white).
TEST_F(PictureFormatsTest, PalettePngTransparencyIsLaidOnWhite) {
  std::FILE* f = std::fopen(Path("trns.png").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, 4, 1, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color colours[4] = {{0, 0, 0}, {200, 0, 0}, {0, 0, 100}, {10, 20, 30}};
  png_set_PLTE(png, info, colours, 4);
  png_byte alpha[3] = {0, 255, 128};  // entry 3 has none: opaque
  png_set_tRNS(png, info, alpha, 3, nullptr);
  png_write_info(png, info);
  png_byte row[4] = {0, 1, 2, 3};
  png_write_row(png, row);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  TBitmap bmp;
  ASSERT_TRUE(Load("trns.png", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf8bit);
  EXPECT_EQ(bmp.ScanLine(0)[2], 2);
  EXPECT_EQ(bmp.GetPixel(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(bmp.GetPixel(1, 0), RGB(200, 0, 0));
  EXPECT_EQ(bmp.GetPixel(2, 0), RGB(127, 127, 177));
  EXPECT_EQ(bmp.GetPixel(3, 0), RGB(10, 20, 30));
}

TEST_F(PictureFormatsTest, GrayPngBecomesEightBitGray) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 2;
  image.format = PNG_FORMAT_GRAY;
  const std::uint8_t pixels[4] = {0, 77, 200, 255};
  ASSERT_TRUE(png_image_write_to_file(&image, Path("gray.png").c_str(), 0, pixels, 2, nullptr));
  TBitmap bmp;
  ASSERT_TRUE(Load("gray.png", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf8bit);
  EXPECT_EQ(bmp.ScanLine(0)[1], 77);
  EXPECT_EQ(bmp.ScanLine(1)[0], 200);
  EXPECT_EQ(bmp.GetPixel(1, 0), RGB(77, 77, 77));
}

// A PNG signature and IHDR chunk claiming a size, with a correct CRC.
Bytes PngHeader(std::uint32_t w, std::uint32_t h) {
  Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  PutBE(b, 13, 4);
  Bytes chunk{'I', 'H', 'D', 'R'};
  PutBE(chunk, w, 4);
  PutBE(chunk, h, 4);
  chunk.insert(chunk.end(), {8, 2, 0, 0, 0});
  b.insert(b.end(), chunk.begin(), chunk.end());
  PutBE(b, static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))), 4);
  return b;
}

TEST_F(PictureFormatsTest, HostilePngFilesAreRefused) {
  std::string error;
  ASSERT_TRUE(lumitra::WritePngFile(Path("ok.png"), Sample(pf24bit), {}, error));
  const Bytes ok = ReadBytes(Path("ok.png"));
  WriteBytes(Path("cut.png"), Bytes(ok.begin(), ok.begin() + static_cast<long>(ok.size() / 2)));
  WriteBytes(Path("huge.png"), PngHeader(100000, 100000));
  WriteBytes(Path("junk.png"), Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9});
  for (const char* name : {"cut.png", "huge.png", "junk.png"}) ExpectRefused(name);
}

// ----- JPEG ---------------------------------------------------------------

TEST_F(PictureFormatsTest, JpegRoundTripIsCloseToTheColours) {
  TBitmap src(16, 8, pf24bit);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) src.SetPixel(x, y, x < 8 ? RGB(200, 30, 30) : RGB(20, 20, 220));
  ASSERT_TRUE(lumitra::SavePictureFile(Path("a.jpg"), src));
  TBitmap bmp;
  ASSERT_TRUE(Load("a.jpg", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  EXPECT_EQ(bmp.Width(), 16);
  EXPECT_EQ(bmp.Height(), 8);
  auto near = [](TColor a, TColor b) {
    for (int s = 0; s < 24; s += 8)
      if (std::abs(((a >> s) & 255) - ((b >> s) & 255)) > 12) return false;
    return true;
  };
  EXPECT_TRUE(near(bmp.GetPixel(1, 1), RGB(200, 30, 30))) << std::hex << bmp.GetPixel(1, 1);
  EXPECT_TRUE(near(bmp.GetPixel(14, 6), RGB(20, 20, 220))) << std::hex << bmp.GetPixel(14, 6);
}

TEST_F(PictureFormatsTest, GrayJpegBecomesEightBits) {
  // Written with libjpeg itself.
  std::FILE* f = std::fopen(Path("gray.jpeg").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = 8;
  c.image_height = 8;
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::uint8_t row[8];
  std::memset(row, 180, sizeof row);
  while (c.next_scanline < 8) {
    JSAMPROW r = row;
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
  TBitmap bmp;
  ASSERT_TRUE(Load("gray.jpeg", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf8bit);
  EXPECT_NEAR(bmp.ScanLine(3)[3], 180, 2);
}

// A JPEG is turned as its EXIF orientation says, whichever byte order the
// EXIF block has; an orientation out of range or a damaged block leaves the
// picture as stored. The stored picture is 24 x 16: a black block of 8 x 8
// at its top-left corner, a grey one at its top-right, white elsewhere.
TEST_F(PictureFormatsTest, JpegTurnedAsItsExifOrientationSays) {
  constexpr std::uint32_t W = 24, H = 16;
  const auto level = [](int x, int y) { return y < 8 && x < 8 ? 0 : y < 8 && x >= 16 ? 128 : 255; };
  // "Exif\0\0", a TIFF header and one directory entry: orientation, a SHORT.
  const auto exif = [](bool little, unsigned orientation, unsigned entries) {
    Bytes b{'E', 'x', 'i', 'f', 0, 0};
    const auto put = [&](std::uint32_t v, int n) { little ? PutLE(b, v, n) : PutBE(b, v, n); };
    b.insert(b.end(), {static_cast<std::uint8_t>(little ? 'I' : 'M'), static_cast<std::uint8_t>(little ? 'I' : 'M')});
    put(42, 2);
    put(8, 4);
    put(entries, 2);
    put(0x0112, 2);
    put(3, 2);
    put(1, 4);
    put(orientation, 2);
    put(0, 2);
    put(0, 4);
    return b;
  };
  struct TCase {
    const char* Name;
    Bytes Exif;
    std::uint16_t Shown;  // the orientation the picture must show
  };
  std::vector<TCase> cases;
  for (const TTurn& t : kTurns) {
    cases.push_back({"big-endian", exif(false, t.Orientation, 1), t.Orientation});
    cases.push_back({"little-endian", exif(true, t.Orientation, 1), t.Orientation});
  }
  cases.push_back({"orientation 9", exif(true, 9, 1), 1});
  cases.push_back({"directory running past the block", exif(false, 6, 40), 1});
  Bytes cut = exif(true, 6, 1);
  cut.resize(20);
  cases.push_back({"block cut inside the entry", cut, 1});
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + ", orientation " + std::to_string(c.Shown));
    std::FILE* f = std::fopen(Path("exif.jpg").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct j;
    jpeg_error_mgr err;
    j.err = jpeg_std_error(&err);
    jpeg_create_compress(&j);
    jpeg_stdio_dest(&j, f);
    j.image_width = W;
    j.image_height = H;
    j.input_components = 1;
    j.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&j);
    jpeg_set_quality(&j, 100, TRUE);
    jpeg_start_compress(&j, TRUE);
    jpeg_write_marker(&j, JPEG_APP0 + 1, c.Exif.data(), static_cast<unsigned>(c.Exif.size()));
    std::uint8_t row[W];
    while (j.next_scanline < H) {
      for (std::uint32_t x = 0; x < W; ++x)
        row[x] = static_cast<std::uint8_t>(level(static_cast<int>(x), static_cast<int>(j.next_scanline)));
      JSAMPROW r = row;
      jpeg_write_scanlines(&j, &r, 1);
    }
    jpeg_finish_compress(&j);
    jpeg_destroy_compress(&j);
    std::fclose(f);
    TBitmap bmp;
    ASSERT_TRUE(Load("exif.jpg", bmp)) << FLastError;
    const TTurn& t = kTurns[c.Shown - 1];
    const bool swap = c.Shown >= 5;
    ASSERT_EQ(bmp.Width(), static_cast<int>(swap ? H : W));
    ASSERT_EQ(bmp.Height(), static_cast<int>(swap ? W : H));
    int wrong = 0;
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x) {
        const auto [sx, sy] = t.Stored(x, y, W, H);
        const int want = level(sx, sy);
        if (std::abs(static_cast<int>(bmp.GetPixel(x, y) & 0xFF) - want) > 12 && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << (bmp.GetPixel(x, y) & 0xFF) << " for " << want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(PictureFormatsTest, BrokenJpegFailsWithoutEndingTheProcess) {
  TBitmap src(64, 64, pf24bit);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) src.SetPixel(x, y, RGB(x * 4, y * 4, (x * y) & 255));
  ASSERT_TRUE(lumitra::SavePictureFile(Path("ok.jpg"), src));
  const Bytes ok = ReadBytes(Path("ok.jpg"));
  WriteBytes(Path("soi.jpg"), Bytes{0xFF, 0xD8});
  WriteBytes(Path("head.jpg"), Bytes(ok.begin(), ok.begin() + 40));
  WriteBytes(Path("junk.jpg"), Bytes{0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3});
  // Cut inside the entropy-coded data: libjpeg would pad with gray.
  WriteBytes(Path("cut.jpg"), Bytes(ok.begin(), ok.begin() + static_cast<long>(ok.size() * 2 / 3)));
  for (const char* name : {"soi.jpg", "head.jpg", "junk.jpg", "cut.jpg"}) ExpectRefused(name);
}

// ----- TIFF ---------------------------------------------------------------

struct TiffLayout {
  std::uint32_t w, h;
  std::uint16_t bps, spp, photometric;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  std::uint32_t rowsPerStrip = 1;
  std::uint32_t tile = 0;  // tile size, 0 for strips
  std::uint16_t compression = COMPRESSION_NONE;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
};

// Writes `data` (top-down scan lines, or planes for separate planes).
bool WriteTiff(const std::string& path, const TiffLayout& s, const Bytes& data, const std::uint16_t* map = nullptr) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bps);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.spp);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, s.planar);
  TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
  TIFFSetField(t, TIFFTAG_ORIENTATION, s.orientation);
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, s.sampleFormat);
  if (map) TIFFSetField(t, TIFFTAG_COLORMAP, map, map + 256, map + 512);
  bool ok = true;
  const std::size_t line =
      (static_cast<std::size_t>(s.w) * s.bps * (s.planar == PLANARCONFIG_CONTIG ? s.spp : 1) + 7) / 8;
  if (s.tile) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, s.tile);
    TIFFSetField(t, TIFFTAG_TILELENGTH, s.tile);
    const std::size_t bpp = s.spp * s.bps / 8;
    Bytes tileBuf(static_cast<std::size_t>(s.tile) * s.tile * bpp);
    for (std::uint32_t ty = 0; ty < s.h; ty += s.tile)
      for (std::uint32_t tx = 0; tx < s.w; tx += s.tile) {
        std::fill(tileBuf.begin(), tileBuf.end(), 0);
        for (std::uint32_t y = 0; y < s.tile && ty + y < s.h; ++y)
          for (std::uint32_t x = 0; x < s.tile && tx + x < s.w; ++x)
            std::memcpy(&tileBuf[(y * s.tile + x) * bpp], &data[((ty + y) * s.w + tx + x) * bpp], bpp);
        ok = ok && TIFFWriteTile(t, tileBuf.data(), tx, ty, 0, 0) >= 0;
      }
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip);
    const int planes = s.planar == PLANARCONFIG_CONTIG ? 1 : s.spp;
    for (int p = 0; p < planes; ++p)
      for (std::uint32_t y = 0; y < s.h; ++y) {
        Bytes row(data.begin() + static_cast<long>((p * s.h + y) * line),
                  data.begin() + static_cast<long>((p * s.h + y + 1) * line));
        ok = ok && TIFFWriteScanline(t, row.data(), y, static_cast<std::uint16_t>(p)) >= 0;
      }
  }
  TIFFClose(t);
  return ok;
}

TEST_F(PictureFormatsTest, TiffLayoutsReadRowByRowOrThroughRgba) {
  TBitmap bmp;
  // RGB strips of two rows, LZW.
  TiffLayout rgb{3, 3, 8, 3, PHOTOMETRIC_RGB};
  rgb.rowsPerStrip = 2;
  rgb.compression = COMPRESSION_LZW;
  Bytes rgbData;
  for (int i = 0; i < 9; ++i) rgbData.insert(rgbData.end(), {static_cast<std::uint8_t>(10 * i), 100, 200});
  ASSERT_TRUE(WriteTiff(Path("rgb.tif"), rgb, rgbData));
  ASSERT_TRUE(Load("rgb.tif", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  EXPECT_EQ(bmp.GetPixel(2, 2), RGB(80, 100, 200));
  EXPECT_EQ(bmp.GetPixel(1, 0), RGB(10, 100, 200));

  // Bilevel, 0 = white.
  TiffLayout mono{10, 2, 1, 1, PHOTOMETRIC_MINISWHITE};
  ASSERT_TRUE(WriteTiff(Path("mono.tiff"), mono, Bytes{0x80, 0x40, 0x00, 0x00}));
  ASSERT_TRUE(Load("mono.tiff", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf1bit);
  EXPECT_EQ(bmp.GetPixel(0, 0), 0);         // bit 1: black
  EXPECT_EQ(bmp.GetPixel(1, 0), 0xFFFFFF);  // bit 0: white
  EXPECT_EQ(bmp.GetPixel(9, 0), 0);
  EXPECT_EQ(bmp.GetPixel(9, 1), 0xFFFFFF);

  // 16-bit gray.
  TiffLayout gray{2, 1, 16, 1, PHOTOMETRIC_MINISBLACK};
  Bytes grayData(4);
  const std::uint16_t g[2] = {0x1234, 0xFF00};
  std::memcpy(grayData.data(), g, 4);
  ASSERT_TRUE(WriteTiff(Path("gray16.tif"), gray, grayData));
  ASSERT_TRUE(Load("gray16.tif", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf8bit);
  EXPECT_EQ(bmp.ScanLine(0)[0], 0x12);
  EXPECT_EQ(bmp.ScanLine(0)[1], 0xFF);

  // 4-bit palette with a 16-bit colour map.
  std::uint16_t map[768] = {};
  map[3] = 0xFFFF;        // red of entry 3
  map[256 + 3] = 0x8000;  // green of entry 3
  TiffLayout pal{2, 1, 4, 1, PHOTOMETRIC_PALETTE};
  ASSERT_TRUE(WriteTiff(Path("pal.tif"), pal, Bytes{0x30}, map));
  ASSERT_TRUE(Load("pal.tif", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf8bit);
  EXPECT_EQ(bmp.ScanLine(0)[0], 3);
  EXPECT_EQ(bmp.GetPixel(0, 0), RGB(255, 128, 0));
  EXPECT_EQ(bmp.GetPixel(1, 0), 0);

  // Tiles, an edge tile only partly used.
  TiffLayout tiled{20, 17, 8, 3, PHOTOMETRIC_RGB};
  tiled.tile = 16;
  Bytes tiledData(20 * 17 * 3);
  for (std::uint32_t y = 0; y < 17; ++y)
    for (std::uint32_t x = 0; x < 20; ++x) {
      tiledData[(y * 20 + x) * 3] = static_cast<std::uint8_t>(x * 10);
      tiledData[(y * 20 + x) * 3 + 1] = static_cast<std::uint8_t>(y * 10);
      tiledData[(y * 20 + x) * 3 + 2] = 7;
    }
  ASSERT_TRUE(WriteTiff(Path("tiled.tif"), tiled, tiledData));
  ASSERT_TRUE(Load("tiled.tif", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  EXPECT_EQ(bmp.GetPixel(0, 0), RGB(0, 0, 7));
  EXPECT_EQ(bmp.GetPixel(19, 16), RGB(190, 160, 7));
  EXPECT_EQ(bmp.GetPixel(17, 3), RGB(170, 30, 7));

  // Separate planes with alpha, three rows per strip (two strips).
  Bytes planes;
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 8; ++i) planes.push_back(static_cast<std::uint8_t>(p == 3 ? 255 : 30 * p + i));
  ASSERT_TRUE([&] {
    TIFF* t = TIFFOpen(Path("planar.tif").c_str(), "w");
    if (!t) return false;
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 2u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 3u);
    bool ok = true;
    for (int p = 0; p < 4; ++p)
      for (std::uint32_t y = 0; y < 4; ++y)
        ok = ok && TIFFWriteScanline(t, &planes[(p * 4 + y) * 2], y, static_cast<std::uint16_t>(p)) >= 0;
    TIFFClose(t);
    return ok;
  }());
  ASSERT_TRUE(Load("planar.tif", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf32bit);
  EXPECT_EQ(bmp.GetPixel(1, 3), RGB(7, 37, 67));
  EXPECT_EQ(bmp.ScanLine(3)[7], 255);
}

// Every layout gives the same picture, turned as the Orientation tag says:
// rows read line by line from strips or tiles, and rows through libtiff's
// RGBA interface (CMYK strips and tiles, separate planes). The picture is
// 37 x 21, so tiles of 16 leave partly used ones at the right and bottom.
TEST_F(PictureFormatsTest, TiffOrientationsInStripsAndTiles) {
  constexpr std::uint32_t W = 37, H = 21;
  const auto value = [](std::uint32_t x, std::uint32_t y) { return static_cast<std::uint8_t>((x * 5 + y * 37) % 251); };
  struct TLayoutCase {
    const char* Name;
    std::uint16_t spp, photometric, planar;
    std::uint32_t rowsPerStrip, tile;
  };
  const TLayoutCase layouts[] = {
      {"grey strips", 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, 4, 0},
      {"grey tiles", 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, 0, 16},
      {"RGB tiles", 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 0, 16},
      {"CMYK strips", 4, PHOTOMETRIC_SEPARATED, PLANARCONFIG_CONTIG, 4, 0},
      {"CMYK tiles", 4, PHOTOMETRIC_SEPARATED, PLANARCONFIG_CONTIG, 0, 16},
      {"RGB planes", 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, 5, 0},
  };
  for (const TLayoutCase& l : layouts)
    for (const TTurn& t : kTurns) {
      SCOPED_TRACE(std::string(l.Name) + ", orientation " + std::to_string(t.Orientation));
      TiffLayout s{W, H, 8, l.spp, l.photometric, l.planar};
      s.rowsPerStrip = l.rowsPerStrip;
      s.tile = l.tile;
      s.orientation = t.Orientation;
      // Grey v as every layout stores it: R = G = B = v, or no ink but black
      // 255 - v.
      Bytes data;
      const int planes = l.planar == PLANARCONFIG_SEPARATE ? l.spp : 1;
      for (int p = 0; p < planes; ++p)
        for (std::uint32_t y = 0; y < H; ++y)
          for (std::uint32_t x = 0; x < W; ++x)
            for (int c = 0; c < (planes == 1 ? l.spp : 1); ++c) {
              const bool black = l.photometric == PHOTOMETRIC_SEPARATED && c == 3;
              const bool ink = l.photometric == PHOTOMETRIC_SEPARATED && c < 3;
              data.push_back(ink ? 0 : black ? static_cast<std::uint8_t>(255 - value(x, y)) : value(x, y));
            }
      ASSERT_TRUE(WriteTiff(Path("o.tif"), s, data));
      TBitmap bmp;
      ASSERT_TRUE(Load("o.tif", bmp)) << FLastError;
      const bool swap = t.Orientation >= 5;
      ASSERT_EQ(bmp.Width(), static_cast<int>(swap ? H : W));
      ASSERT_EQ(bmp.Height(), static_cast<int>(swap ? W : H));
      int wrong = 0;
      for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
          const auto [sx, sy] = t.Stored(x, y, W, H);
          const int v = value(static_cast<std::uint32_t>(sx), static_cast<std::uint32_t>(sy));
          if (bmp.GetPixel(x, y) != RGB(v, v, v) && ++wrong <= 3)
            ADD_FAILURE() << "pixel " << x << "," << y << " shows " << std::hex << bmp.GetPixel(x, y)
                          << " for stored " << std::dec << sx << "," << sy;
        }
      EXPECT_EQ(wrong, 0);
    }
}

// Samples of every depth from 1 to 16 bits and floating-point samples of
// 16, 32 and 64 bits (0.0 black, 1.0 white, clamped), in strips and tiles;
// signed samples and floats of other depths are refused with their reason.
TEST_F(PictureFormatsTest, TiffSampleFormatsAndDepths) {
  // Packs samples of `bits` bits, first sample in the high bits.
  const auto pack = [](const std::vector<unsigned>& v, int bits) {
    Bytes out((v.size() * static_cast<std::size_t>(bits) + 7) / 8, 0);
    for (std::size_t i = 0; i < v.size(); ++i)
      for (int k = 0; k < bits; ++k)
        if ((v[i] >> (bits - 1 - k)) & 1u) {
          const std::size_t b = i * static_cast<std::size_t>(bits) + static_cast<std::size_t>(k);
          out[b / 8] = static_cast<std::uint8_t>(out[b / 8] | (0x80 >> (b % 8)));
        }
    return out;
  };
  const auto raw = [](const auto& v) {
    Bytes out(v.size() * sizeof(v[0]));
    std::memcpy(out.data(), v.data(), out.size());
    return out;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> reals = {0.0, 0.25, 0.5, 1.0, 2.0, -0.5, nan, 0.75};
  const std::vector<int> realsShown = {0, 64, 128, 255, 255, 0, 0, 191};
  std::vector<float> floats;
  for (double r : reals) floats.push_back(static_cast<float>(r));
  // The same reals in half precision.
  const std::vector<std::uint16_t> halves = {0x0000, 0x3400, 0x3800, 0x3C00, 0x4000, 0xB800, 0x7E00, 0x3A00};
  struct TCase {
    const char* Name;
    std::uint16_t bps, sampleFormat, photometric, spp;
    std::uint32_t tile;
    Bytes Data;  // one row of 8 pixels
    std::vector<int> Shown;  // grey levels; empty: refused
    const char* Reason = "";
  };
  const std::vector<unsigned> levels12 = {0, 4095, 2048, 1000, 3000, 1, 4094, 2047};
  std::vector<TCase> cases = {
      {"12-bit grey", 12, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK, 1, 0, pack(levels12, 12),
       {0, 255, 128, 62, 187, 0, 255, 127}},
      {"12-bit grey, 0 white", 12, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISWHITE, 1, 0, pack(levels12, 12),
       {255, 0, 127, 193, 68, 255, 0, 128}},
      {"2-bit grey", 2, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK, 1, 0, pack({0, 1, 2, 3, 3, 2, 1, 0}, 2),
       {0, 85, 170, 255, 255, 170, 85, 0}},
      {"5-bit grey", 5, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK, 1, 0, pack({0, 31, 16, 15, 1, 30, 8, 24}, 5),
       {0, 255, 132, 123, 8, 247, 66, 197}},
      {"10-bit grey", 10, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK, 1, 0,
       pack({0, 1023, 512, 511, 100, 900, 1, 1022}, 10), {0, 255, 128, 127, 25, 224, 0, 255}},
      {"16-bit grey", 16, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK, 1, 0,
       raw(std::vector<std::uint16_t>{0, 65535, 0x8000, 0x7FFF, 0x1234, 0xFF00, 0x00FF, 0xABCD}),
       {0, 255, 128, 127, 0x12, 0xFF, 0, 0xAB}},
      {"half grey", 16, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_MINISBLACK, 1, 0, raw(halves), realsShown},
      {"float grey", 32, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_MINISBLACK, 1, 0, raw(floats), realsShown},
      {"double grey", 64, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_MINISBLACK, 1, 0, raw(reals), realsShown},
      {"float grey in tiles", 32, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_MINISBLACK, 1, 16, raw(floats), realsShown},
      {"signed grey", 8, SAMPLEFORMAT_INT, PHOTOMETRIC_MINISBLACK, 1, 0, Bytes(8, 100), {}, "signed"},
      {"24-bit float grey", 24, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_MINISBLACK, 1, 0, Bytes(24, 0), {}, "24-bit floating"},
      {"float CMYK", 32, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_SEPARATED, 4, 0, Bytes(8 * 16, 0), {}, "floating-point"},
  };
  // Floats of a colour picture: every channel the same level.
  std::vector<float> rgb;
  for (float f : floats) rgb.insert(rgb.end(), {f, f, f});
  cases.push_back({"float RGB", 32, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_RGB, 3, 0, raw(rgb), realsShown});
  std::vector<std::uint16_t> rgbHalves;
  for (std::uint16_t h : halves) rgbHalves.insert(rgbHalves.end(), {h, h, h});
  cases.push_back({"half RGB in tiles", 16, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_RGB, 3, 16, raw(rgbHalves), realsShown});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TiffLayout s{8, 1, c.bps, c.spp, c.photometric};
    s.sampleFormat = c.sampleFormat;
    s.tile = c.tile;
    ASSERT_TRUE(WriteTiff(Path("s.tif"), s, c.Data));
    if (c.Shown.empty()) {
      ExpectRefused("s.tif");
      EXPECT_NE(FLastError.find(c.Reason), std::string::npos) << FLastError;
      continue;
    }
    TBitmap bmp;
    ASSERT_TRUE(Load("s.tif", bmp)) << FLastError;
    ASSERT_EQ(bmp.Width(), 8);
    ASSERT_EQ(bmp.Height(), 1);
    for (int x = 0; x < 8; ++x) {
      const int v = c.Shown[static_cast<std::size_t>(x)];
      EXPECT_EQ(bmp.GetPixel(x, 0), RGB(v, v, v)) << x;
    }
  }
}

TEST_F(PictureFormatsTest, HostileTiffFilesAreRefused) {
  TiffLayout rgb{64, 64, 8, 3, PHOTOMETRIC_RGB};
  rgb.rowsPerStrip = 64;
  ASSERT_TRUE(WriteTiff(Path("ok.tif"), rgb, Bytes(64 * 64 * 3, 50)));
  const Bytes ok = ReadBytes(Path("ok.tif"));
  // The directory of a libtiff file follows the pixels; cutting the pixels
  // short keeps the directory out of reach, so keep the header, cut later.
  WriteBytes(Path("cut.tif"), Bytes(ok.begin(), ok.begin() + 100));
  WriteBytes(Path("junk.tif"), Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0});
  // A strip that lies beyond the end of the file.
  {
    TIFF* t = TIFFOpen(Path("huge.tif").c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 100000u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 100000u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1u);
    std::uint8_t row[16] = {};
    TIFFWriteRawStrip(t, 0, row, sizeof row);
    TIFFClose(t);
  }
  for (const char* name : {"cut.tif", "junk.tif", "huge.tif"}) ExpectRefused(name);
}

// ----- GIF ----------------------------------------------------------------

TEST_F(PictureFormatsTest, GifKeepsIndexesAndFewColours) {
  TBitmap pal(3, 2, pf8bit);
  std::array<tagRGBQUAD, 256> table{};
  table[17] = {9, 8, 7, 0};
  pal.SetColorTable(table.data(), 256);
  pal.ScanLine(1)[1] = 17;
  ASSERT_TRUE(lumitra::SavePictureFile(Path("pal.gif"), pal));
  TBitmap bmp;
  ASSERT_TRUE(Load("pal.gif", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf8bit);
  EXPECT_EQ(bmp.ScanLine(1)[1], 17);
  EXPECT_EQ(bmp.GetPixel(1, 1), RGB(7, 8, 9));

  // A colour picture of six colours keeps them exactly.
  ASSERT_TRUE(lumitra::SavePictureFile(Path("rgb.gif"), Sample(pf24bit)));
  ASSERT_TRUE(Load("rgb.gif", bmp)) << FLastError;
  const TBitmap sample = Sample(pf24bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bmp.GetPixel(x, y), sample.GetPixel(x, y));

  // More than 256 colours fall onto the 6 x 6 x 6 cube.
  TBitmap many(300, 1, pf24bit);
  for (int x = 0; x < 300; ++x) many.SetPixel(x, 0, RGB(x % 256, x / 256 * 100 + 1, 30));
  ASSERT_TRUE(lumitra::SavePictureFile(Path("many.gif"), many));
  ASSERT_TRUE(Load("many.gif", bmp)) << FLastError;
  EXPECT_EQ(bmp.GetPixel(0, 0), RGB(0, 0, 51));
  EXPECT_EQ(bmp.GetPixel(255, 0), RGB(255, 0, 51));
  EXPECT_EQ(bmp.GetPixel(299, 0), RGB(51, 102, 51));
}

TEST_F(PictureFormatsTest, InterlacedGifWithOffsetImage) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(Path("il.gif").c_str(), false, &error);
  ASSERT_NE(gif, nullptr);
  GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifPutScreenDesc(gif, 4, 10, 8, 0, map);
  EGifPutImageDesc(gif, 1, 0, 2, 10, true, nullptr);
  // Interlaced order: rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9; each row's value
  // is its row number mod 4.
  for (int r : {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}) {
    GifPixelType line[2] = {static_cast<GifPixelType>(r % 4), static_cast<GifPixelType>(r % 4)};
    EGifPutLine(gif, line, 2);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  TBitmap bmp;
  ASSERT_TRUE(Load("il.gif", bmp)) << FLastError;
  ASSERT_EQ(bmp.Width(), 4);
  ASSERT_EQ(bmp.Height(), 10);
  for (int r = 0; r < 10; ++r) {
    EXPECT_EQ(bmp.ScanLine(r)[1], r % 4) << r;
    EXPECT_EQ(bmp.ScanLine(r)[0], 0) << r;
  }
  EXPECT_EQ(bmp.GetPixel(1, 1), RGB(255, 0, 0));
}

// A transparent index is paper whatever colour it stores, in plain and
// interlaced images, and so is the screen around a smaller transparent
// image; without a graphic control block every index keeps its colour.
TEST_F(PictureFormatsTest, GifTransparentIndexIsPaper) {
  struct TCase {
    const char* Name;
    bool Interlaced;
    int Transparent;  // -1: no graphic control block
    bool Offset;      // the image one pixel in from the screen's left
  };
  const TCase cases[] = {
      {"plain, transparent black", false, 0, false},  {"interlaced, transparent black", true, 0, false},
      {"plain, transparent red", false, 1, false},    {"interlaced, offset image", true, 0, true},
      {"plain, no control block", false, -1, false},  {"interlaced, no control block", true, -1, false},
      {"plain, control block without transparency", false, -2, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int error = 0;
    GifFileType* gif = EGifOpenFileName(Path("t.gif").c_str(), false, &error);
    ASSERT_NE(gif, nullptr);
    GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    const int left = c.Offset ? 1 : 0;
    EGifPutScreenDesc(gif, 6 + left, 10, 8, 2, map);
    if (c.Transparent != -1) {
      GraphicsControlBlock gcb{};
      gcb.TransparentColor = c.Transparent >= 0 ? c.Transparent : NO_TRANSPARENT_COLOR;
      GifByteType ext[4];
      EGifGCBToExtension(&gcb, ext);
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    }
    EGifPutImageDesc(gif, left, 0, 6, 10, c.Interlaced, nullptr);
    // Row r holds index r % 4 in its first three pixels and 2 (blue) after.
    std::vector<int> order;
    if (c.Interlaced)
      order = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    else
      for (int r = 0; r < 10; ++r) order.push_back(r);
    for (int r : order) {
      GifPixelType line[6];
      for (int x = 0; x < 6; ++x) line[x] = static_cast<GifPixelType>(x < 3 ? r % 4 : 2);
      EGifPutLine(gif, line, 6);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    TBitmap bmp;
    ASSERT_TRUE(Load("t.gif", bmp)) << FLastError;
    ASSERT_EQ(bmp.Width(), 6 + left);
    const TColor stored[4] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
    for (int r = 0; r < 10; ++r) {
      const int index = r % 4;
      const TColor shown = index == c.Transparent ? RGB(255, 255, 255) : stored[index];
      EXPECT_EQ(bmp.GetPixel(left, r), shown) << r;
      EXPECT_EQ(bmp.GetPixel(left + 2, r), shown) << r;
      EXPECT_EQ(bmp.GetPixel(left + 3, r), RGB(0, 0, 255)) << r;
      // Left of the image: the transparent paper, else the screen's
      // background colour (index 2).
      if (c.Offset) {
        EXPECT_EQ(bmp.GetPixel(0, r), RGB(255, 255, 255)) << r;
      }
    }
  }
}

TEST_F(PictureFormatsTest, HostileGifFilesAreRefused) {
  ASSERT_TRUE(lumitra::SavePictureFile(Path("ok.gif"), Sample(pf24bit)));
  const Bytes ok = ReadBytes(Path("ok.gif"));
  WriteBytes(Path("cut.gif"), Bytes(ok.begin(), ok.end() - 8));
  WriteBytes(Path("junk.gif"), Bytes{'G', 'I', 'F', '8', '9', 'a', 1});
  // Screen and colour map, then nothing: no image at all.
  WriteBytes(Path("no-image.gif"), Bytes(ok.begin(), ok.begin() + 13 + 768));
  for (const char* name : {"cut.gif", "junk.gif", "no-image.gif"}) ExpectRefused(name);
}

// ----- PSD ----------------------------------------------------------------

Bytes PsdHeader(int channels, std::uint32_t h, std::uint32_t w, int depth, int mode) {
  Bytes b{'8', 'B', 'P', 'S'};
  PutBE(b, 1, 2);
  b.insert(b.end(), 6, 0);
  PutBE(b, static_cast<std::uint32_t>(channels), 2);
  PutBE(b, h, 4);
  PutBE(b, w, 4);
  PutBE(b, static_cast<std::uint32_t>(depth), 2);
  PutBE(b, static_cast<std::uint32_t>(mode), 2);
  return b;
}

TEST_F(PictureFormatsTest, PsdCompositeImageIsRead) {
  // RGB, raw planes, 2 x 2.
  Bytes rgb = PsdHeader(3, 2, 2, 8, 3);
  PutBE(rgb, 0, 4);  // colour mode data
  PutBE(rgb, 0, 4);  // image resources
  PutBE(rgb, 0, 4);  // layers
  PutBE(rgb, 0, 2);  // raw
  rgb.insert(rgb.end(), {10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33});
  WriteBytes(Path("rgb.psd"), rgb);
  TBitmap bmp;
  ASSERT_TRUE(Load("rgb.psd", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  EXPECT_EQ(bmp.GetPixel(0, 0), RGB(10, 20, 30));
  EXPECT_EQ(bmp.GetPixel(1, 1), RGB(13, 23, 33));

  // Gray, PackBits: row 0 = run of 3 x 200, row 1 = literal 1, 2, 3.
  Bytes gray = PsdHeader(1, 2, 3, 8, 1);
  PutBE(gray, 0, 4);
  PutBE(gray, 0, 4);
  PutBE(gray, 0, 4);
  PutBE(gray, 1, 2);
  PutBE(gray, 2, 2);
  PutBE(gray, 4, 2);
  gray.insert(gray.end(), {0xFE, 200, 2, 1, 2, 3});
  WriteBytes(Path("gray.PSD"), gray);
  ASSERT_TRUE(Load("gray.PSD", bmp)) << FLastError;
  EXPECT_EQ(bmp.PixelFormat(), pf8bit);
  EXPECT_EQ(bmp.ScanLine(0)[2], 200);
  EXPECT_EQ(bmp.ScanLine(1)[2], 3);

  // Damaged runs, truncated planes and a huge header are refused.
  Bytes badRun = gray;
  badRun[badRun.size() - 6] = 0x80 + 5;  // a repeat of 124 into a 3-pixel row
  WriteBytes(Path("badrun.psd"), badRun);
  WriteBytes(Path("cut.psd"), Bytes(rgb.begin(), rgb.end() - 3));
  Bytes huge = PsdHeader(3, 100000, 100000, 8, 3);
  PutBE(huge, 0, 4);
  WriteBytes(Path("huge.psd"), huge);
  for (const char* name : {"badrun.psd", "cut.psd", "huge.psd"}) ExpectRefused(name);
}

// ----- Formats through GraphicsMagick --------------------------------------

TEST_F(PictureFormatsTest, RareFormatsReadThroughGraphicsMagick) {
  // Portable pixmap and Truevision files by hand, PCX and SGI by GM itself.
  WriteBytes(Path("a.ppm"), [] {
    std::string head = "P6\n3 2\n255\n";
    Bytes b(head.begin(), head.end());
    b.insert(b.end(), {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 10, 200, 30});
    return b;
  }());
  Bytes tga{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // uncompressed true colour, bottom-up
  PutLE(tga, 3, 2);
  PutLE(tga, 2, 2);
  tga.insert(tga.end(), {24, 0});
  // Bottom row first, pixels B, G, R.
  tga.insert(tga.end(), {255, 255, 255, 0, 0, 0, 30, 200, 10, 0, 0, 255, 0, 255, 0, 255, 0, 0});
  WriteBytes(Path("a.tga"), tga);
  // The same Truevision picture under an extension GraphicsMagick does not
  // know by name.
  WriteBytes(Path("a.win"), tga);

  Magick::InitializeMagick(nullptr);
  for (const char* name : {"a.pcx", "a.sgi"}) {
    Magick::Image img(Magick::Geometry(3, 2), Magick::Color("black"));
    img.pixelColor(0, 0, Magick::Color("red"));
    img.pixelColor(1, 0, Magick::Color("lime"));
    img.pixelColor(2, 0, Magick::Color("blue"));
    img.pixelColor(0, 1, Magick::Color("white"));
    img.pixelColor(2, 1, Magick::ColorRGB(10 / 255.0, 200 / 255.0, 30 / 255.0));
    img.write(Path(name));
  }

  const TBitmap sample = Sample(pf24bit);
  for (const char* name : {"a.ppm", "a.tga", "a.win", "a.pcx", "a.sgi"}) {
    TBitmap bmp;
    ASSERT_TRUE(Load(name, bmp)) << name << ": " << FLastError;
    EXPECT_EQ(bmp.Width(), 3) << name;
    EXPECT_EQ(bmp.Height(), 2) << name;
    EXPECT_TRUE(bmp.PixelFormat() == pf24bit || bmp.PixelFormat() == pf8bit) << name;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(bmp.GetPixel(x, y), sample.GetPixel(x, y)) << name << " " << x << "," << y;
  }

  // A portable bitmap claiming 100000 x 100000 pixels with no data.
  const std::string pbm = "P4\n100000 100000\n";
  WriteBytes(Path("huge.pbm"), Bytes(pbm.begin(), pbm.end()));
  WriteBytes(Path("junk.pcx"), Bytes{10, 5, 1, 8, 1, 2});
  for (const char* name : {"huge.pbm", "junk.pcx"}) ExpectRefused(name);
}

// Each codec library is loaded by the first picture of its kind. Pointed at
// a file that does not exist, or at a library without the codec's
// functions, the reader and the writer refuse with the reason (the
// caller's bitmap untouched, no file left); pointed back, they work again.
TEST_F(PictureFormatsTest, CodecLibrariesLoadOnFirstUseAndAMissingOneIsRefused) {
  struct TCase {
    const char* Name;
    const char* Library;
    bool Writes;
  };
  const TCase cases[] = {{"l.png", LUMITRA_PNG_LIBRARY, true},
                         {"l.jpg", LUMITRA_JPEG_LIBRARY, true},
                         {"l.gif", LUMITRA_GIF_LIBRARY, true},
                         {"l.tif", LUMITRA_TIFF_LIBRARY, false}};
  ASSERT_TRUE(WriteTiff(Path("l.tif"), TiffLayout{3, 2, 8, 3, PHOTOMETRIC_RGB},
                        Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 10, 200, 30}));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Writes) {
      ASSERT_TRUE(lumitra::SavePictureFile(Path(c.Name), Sample(pf24bit)));
    }
    for (const char* file : {"liblumitra-no-such-library.so.0", "libz.so.1"}) {
      SCOPED_TRACE(file);
      lumitra::SetSharedLibraryFile(c.Library, file);
      ExpectRefused(c.Name);
      EXPECT_NE(FLastError.find(file), std::string::npos) << FLastError;
      EXPECT_FALSE(lumitra::SharedLibraryLoaded(c.Library));
      if (c.Writes) {
        std::string error;
        EXPECT_FALSE(lumitra::SavePictureFile(Path(std::string("w") + c.Name), Sample(pf24bit), {}, &error));
        EXPECT_NE(error.find(file), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(Path(std::string("w") + c.Name)));
      }
    }
    lumitra::SetSharedLibraryFile(c.Library, "");
    EXPECT_FALSE(lumitra::SharedLibraryLoaded(c.Library));
    TBitmap bmp;
    ASSERT_TRUE(Load(c.Name, bmp)) << FLastError;
    EXPECT_TRUE(lumitra::SharedLibraryLoaded(c.Library));
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(bmp.Height(), 2);
    if (c.Writes) {
      EXPECT_TRUE(lumitra::SavePictureFile(Path(std::string("w") + c.Name), bmp));
    }
  }
}

TEST_F(PictureFormatsTest, GraphicsMagickModuleIsLoadedOnlyByTheFirstRareFormat) {
  const auto moduleMapped = [] {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
      if (line.find("lumitra-magick") != std::string::npos) return true;
    return false;
  };
  if (moduleMapped()) GTEST_SKIP() << "a rare format was read earlier in this process";
  for (const char* name : {"c.bmp", "c.png", "c.jpg", "c.gif"}) {
    ASSERT_TRUE(lumitra::SavePictureFile(Path(name), Sample(pf24bit))) << name;
    TBitmap bmp;
    ASSERT_TRUE(Load(name, bmp)) << name << ": " << FLastError;
  }
  EXPECT_FALSE(moduleMapped());
  const std::string ppm = "P5\n2 1\n255\n";
  Bytes bytes(ppm.begin(), ppm.end());
  bytes.insert(bytes.end(), {0, 255});
  WriteBytes(Path("c.pgm"), bytes);
  TBitmap bmp;
  ASSERT_TRUE(Load("c.pgm", bmp)) << FLastError;
  EXPECT_EQ(bmp.GetPixel(1, 0), 0xFFFFFF);
  EXPECT_TRUE(moduleMapped());
}

TEST_F(PictureFormatsTest, WritersRefuseEmptyPicturesAndLeaveNoFile) {
  TBitmap empty;
  for (const char* name : {"e.bmp", "e.png", "e.jpg", "e.gif"}) {
    EXPECT_FALSE(lumitra::SavePictureFile(Path(name), empty)) << name;
    EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
  }
  EXPECT_FALSE(lumitra::SavePictureFile(FDir + "/no/such/folder/a.png", Sample(pf24bit)));
}

}  // namespace
