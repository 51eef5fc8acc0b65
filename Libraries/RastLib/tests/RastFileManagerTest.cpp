#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "PictureFormats.h"
#include "RastFileManager.h"
#include "VectFontManager.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TColor RGB(int r, int g, int b) { return r | (g << 8) | (b << 16); }

void PutLE(Bytes& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An MVI file: the 32-byte header, then the runs.
Bytes Mvi(std::int32_t w, std::int32_t h, const std::vector<std::int16_t>& runs,
          std::int32_t signature = TRastFileManager::MviSignature) {
  Bytes b;
  PutLE(b, static_cast<std::uint32_t>(signature), 4);
  PutLE(b, 1, 4);
  PutLE(b, 0, 4);
  PutLE(b, static_cast<std::uint32_t>(w), 4);
  PutLE(b, static_cast<std::uint32_t>(h), 4);
  PutLE(b, 11, 2);
  PutLE(b, 11, 2);
  PutLE(b, 0, 4);
  PutLE(b, 0, 4);
  for (std::int16_t r : runs) PutLE(b, static_cast<std::uint16_t>(r), 2);
  return b;
}

class RastFileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumitra-rfm-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FDir = pattern;
    F->FOnRunningProgress = [this](const std::string& caption, std::uint8_t pct, const std::uint32_t*) {
      FProgress.emplace_back(caption, pct);
    };
    F->FOnOutputLogInfo = [this](const std::string& line) { FLog.push_back(line); };
  }
  void TearDown() override {
    F->FOnRunningProgress = nullptr;
    F->FOnOutputLogInfo = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(FDir, ec);
  }
  std::string Path(const std::string& name) const { return FDir + "/" + name; }
  void Write(const std::string& name, const Bytes& bytes) {
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  lumitra::TServiceRef<TRastFileManager> F;
  std::string FDir;
  std::vector<std::pair<std::string, int>> FProgress;
  std::vector<std::string> FLog;
};

TEST_F(RastFileManagerTest, MviExampleGivesAOneBitBlackAndWhitePicture) {
  Write("example.MVI", Mvi(3, 2, {3, 2, -1}));
  TBitmap bmp(5, 5, pf24bit);
  ASSERT_TRUE(F->LoadRasterFile(Path("example.MVI"), &bmp, true));
  ASSERT_EQ(bmp.PixelFormat(), pf1bit);
  ASSERT_EQ(bmp.Width(), 3);
  ASSERT_EQ(bmp.Height(), 2);
  EXPECT_EQ(bmp.ColorTableEntry(0), (tagRGBQUAD{0, 0, 0, 0}));
  EXPECT_EQ(bmp.ColorTableEntry(1), (tagRGBQUAD{255, 255, 255, 0}));
  for (int x = 0; x < 3; ++x) EXPECT_EQ(bmp.GetPixel(x, 0), 0) << x;
  EXPECT_EQ(bmp.GetPixel(0, 1), 0);
  EXPECT_EQ(bmp.GetPixel(1, 1), 0);
  EXPECT_EQ(bmp.GetPixel(2, 1), 0xFFFFFF);  // the run ending at the last pixel is painted

  ASSERT_FALSE(FProgress.empty());
  EXPECT_EQ(FProgress.front(), (std::pair<std::string, int>{"Allocate Memory...", 50}));
  EXPECT_EQ(FProgress[1], (std::pair<std::string, int>{"Open MVI...", 0}));
  EXPECT_EQ(FProgress.back(), (std::pair<std::string, int>{"", 0}));
}

TEST_F(RastFileManagerTest, MviIntoEightBitsUsesTheBlackAndWhiteEntries) {
  Write("a.mvi", Mvi(3, 2, {-1, 2, -3}));
  TBitmap bmp;
  ASSERT_TRUE(F->LoadMviFile(Path("a.mvi"), &bmp, true, true));
  ASSERT_EQ(bmp.PixelFormat(), pf8bit);
  const std::uint8_t top[3] = {255, 0, 0}, bottom[3] = {255, 255, 255};
  EXPECT_EQ(std::memcmp(bmp.ScanLine(0), top, 3), 0);
  EXPECT_EQ(std::memcmp(bmp.ScanLine(1), bottom, 3), 0);
}

TEST_F(RastFileManagerTest, MviWriteReadRoundTrip) {
  // Rows wider than the longest run (32767) are split into several runs.
  TBitmap src(40000, 3, pf1bit);
  for (int x = 0; x < 40000; ++x) {
    if (x % 7 == 0 || x > 5000) src.SetPixel(x, 0, RGB(255, 255, 255));
    if ((x / 3) % 2 == 1) src.SetPixel(x, 2, RGB(255, 255, 255));
  }
  ASSERT_TRUE(lumitra::SaveMviBitmap(Path("rt.mvi"), src, 0.011));
  TBitmap back;
  ASSERT_TRUE(F->LoadRasterFile(Path("rt.mvi"), &back, true));
  ASSERT_EQ(back.Width(), 40000);
  ASSERT_EQ(back.Height(), 3);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(back.ScanLine(y), src.ScanLine(y), 5000), 0) << y;
  EXPECT_EQ(back.GetPixel(39999, 0), 0xFFFFFF);
  EXPECT_EQ(back.GetPixel(39999, 1), 0);

  // The header: signature, width, height and the pixel size in micrometres.
  std::ifstream in(Path("rt.mvi"), std::ios::binary);
  Bytes head(32);
  in.read(reinterpret_cast<char*>(head.data()), 32);
  EXPECT_EQ(head[0], 0x06);
  EXPECT_EQ(head[1], 0x1E);
  EXPECT_EQ(head[2], 0xFC);
  EXPECT_EQ(head[20], 11);
  EXPECT_EQ(head[22], 11);

  // An 8-bit picture: index 0 black, every other index white.
  TBitmap pal(4, 1, pf8bit);
  const std::uint8_t idx[4] = {0, 7, 0, 255};
  std::memcpy(pal.ScanLine(0), idx, 4);
  ASSERT_TRUE(lumitra::SaveMviBitmap(Path("pal.mvi"), pal, 0.011));
  ASSERT_TRUE(F->LoadMviFile(Path("pal.mvi"), &back, false, true));
  EXPECT_EQ(back.GetPixel(0, 0), 0);
  EXPECT_EQ(back.GetPixel(1, 0), 0xFFFFFF);
  EXPECT_EQ(back.GetPixel(3, 0), 0xFFFFFF);

  // A writer closed before its last row leaves no file.
  {
    lumitra::TMviWriter w;
    ASSERT_TRUE(w.Open(Path("short.mvi"), 2, 2, 0.011));
    ASSERT_TRUE(w.WriteRow(idx));
    EXPECT_FALSE(w.Close());
  }
  EXPECT_FALSE(std::filesystem::exists(Path("short.mvi")));
}

TEST_F(RastFileManagerTest, HostileMviFilesFailAndLeaveAnEmptyBitmap) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  Bytes odd = Mvi(3, 1, {3});
  odd.pop_back();
  const Case cases[] = {
      {"header-only.mvi", Mvi(3, 2, {})},
      {"short-header.mvi", Bytes(20, 0)},
      {"huge.mvi", Mvi(100000, 100000, {1, 2, 3})},
      {"huge-full.mvi", Mvi(1 << 30, 1 << 30, std::vector<std::int16_t>(4, 32767))},
      {"negative.mvi", Mvi(-3, 2, {3, 3})},
      {"zero-size.mvi", Mvi(0, 0, {})},
      {"past-row.mvi", Mvi(3, 2, {2, 2, 2})},
      {"past-end.mvi", Mvi(3, 2, {3, 2, -2})},
      {"zero-run.mvi", Mvi(3, 2, {3, 0, 3})},
      {"ends-early.mvi", Mvi(3, 2, {3, 2})},
      {"odd-byte.mvi", odd},
      {"signature.mvi", Mvi(3, 2, {3, 3}, 12345)},
  };
  for (const Case& c : cases) {
    Write(c.name, c.bytes);
    TBitmap bmp(4, 4, pf24bit);
    FLog.clear();
    EXPECT_FALSE(F->LoadRasterFile(Path(c.name), &bmp, false)) << c.name;
    EXPECT_TRUE(bmp.Empty()) << c.name;
    EXPECT_EQ(bmp.Scan0(), nullptr) << c.name;
    ASSERT_EQ(FLog.size(), 1u) << c.name;
    EXPECT_NE(FLog[0].find(c.name), std::string::npos) << FLog[0];
  }
}

TEST_F(RastFileManagerTest, MissingFilesAndNullBitmapsChangeNothing) {
  TBitmap bmp(2, 2, pf24bit);
  EXPECT_FALSE(F->LoadRasterFile(Path("missing.bmp"), &bmp, true));
  EXPECT_EQ(bmp.Width(), 2);  // emptied only once the file was found
  EXPECT_FALSE(F->LoadMviFile(Path("missing.mvi"), &bmp, false, true));
  EXPECT_EQ(bmp.Width(), 2);
  Write("a.mvi", Mvi(3, 2, {3, 3}));
  EXPECT_FALSE(F->LoadRasterFile(Path("a.mvi"), nullptr, true));
  EXPECT_FALSE(F->SaveRasterFile(Path("a.bmp"), nullptr));
  EXPECT_TRUE(FProgress.empty());
}

TEST_F(RastFileManagerTest, PicturesLoadByExtension) {
  TBitmap src(3, 2, pf24bit);
  src.SetPixel(2, 1, RGB(10, 200, 30));
  ASSERT_TRUE(F->SaveRasterFile(Path("sub/dir/a.BMP"), &src));  // the folder is created
  TBitmap bmp;
  FProgress.clear();
  ASSERT_TRUE(F->LoadRasterFile(Path("sub/dir/a.BMP"), &bmp, true));
  EXPECT_EQ(bmp.GetPixel(2, 1), RGB(10, 200, 30));
  ASSERT_GE(FProgress.size(), 2u);
  EXPECT_EQ(FProgress.front(), (std::pair<std::string, int>{"Open Image...", 50}));
  EXPECT_EQ(FProgress.back(), (std::pair<std::string, int>{"", 0}));

  ASSERT_TRUE(F->SaveRasterFile(Path("a.png"), &src));
  ASSERT_TRUE(F->LoadRasterFile(Path("a.png"), &bmp, true));
  EXPECT_EQ(bmp.GetPixel(2, 1), RGB(10, 200, 30));
  ASSERT_TRUE(F->SaveRasterFile(Path("a.gif"), &src));
  ASSERT_TRUE(F->LoadRasterFile(Path("a.gif"), &bmp, true));
  EXPECT_EQ(bmp.PixelFormat(), pf8bit);
  EXPECT_EQ(bmp.GetPixel(2, 1), RGB(10, 200, 30));
  ASSERT_TRUE(F->SaveRasterFile(Path("a.jpg"), &src));
  ASSERT_TRUE(F->LoadRasterFile(Path("a.jpg"), &bmp, true));
  EXPECT_EQ(bmp.Width(), 3);

  // Unreadable pictures, the PNG among them, fail with a log line.
  Write("broken.png", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3});
  Write("broken.bmp", Bytes{'B', 'M', 1});
  Write("a.xyz", Bytes{1, 2, 3});
  for (const char* name : {"broken.png", "broken.bmp", "a.xyz"}) {
    TBitmap keep(2, 2, pf24bit);
    FLog.clear();
    EXPECT_FALSE(F->LoadRasterFile(Path(name), &keep, false)) << name;
    EXPECT_EQ(keep.Width(), 2) << name;
    EXPECT_EQ(FLog.size(), 1u) << name;
  }
}

TEST_F(RastFileManagerTest, SavingByExtension) {
  TBitmap rgba(2, 1, pf32bit);
  const std::uint8_t px[8] = {1, 2, 3, 0, 4, 5, 6, 200};
  std::memcpy(rgba.ScanLine(0), px, 8);
  ASSERT_TRUE(F->SaveRasterFile(Path("alpha.PNG"), &rgba));
  TBitmap back;
  ASSERT_TRUE(F->LoadRasterFile(Path("alpha.PNG"), &back, true));
  ASSERT_EQ(back.PixelFormat(), pf32bit);
  EXPECT_EQ(std::memcmp(back.ScanLine(0), px, 8), 0);

  EXPECT_FALSE(F->SaveRasterFile(Path("out/a.MVI"), &rgba));
  EXPECT_TRUE(std::filesystem::is_directory(Path("out")));
  EXPECT_FALSE(std::filesystem::exists(Path("out/a.MVI")));
  EXPECT_FALSE(F->SaveRasterFile(Path("a.tif"), &rgba));
  EXPECT_FALSE(std::filesystem::exists(Path("a.tif")));
  EXPECT_FALSE(F->SaveRasterFile(Path("a.jpeg"), &rgba));  // only ".JPG" is a JPEG name here

  TBitmap empty;
  FProgress.clear();
  EXPECT_FALSE(F->SaveRasterFile(Path("empty.bmp"), &empty));
  EXPECT_EQ(FProgress.back(), (std::pair<std::string, int>{"", 0}));
}

// The codec and font libraries are not mapped at start; each is mapped by
// the first picture of its kind (or the first font looked up) and not
// before. Runs in a process of its own: what earlier tests read would be
// mapped already. (libtiff brings libjpeg, fontconfig brings FreeType.)
TEST_F(RastFileManagerTest, CodecAndFontLibrariesAreMappedOnlyWhenFirstNeeded) {
  const auto mapped = [](const std::string& aLibrary) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
      if (line.find("/" + aLibrary + ".so") != std::string::npos) return true;
    return false;
  };
  const std::vector<std::string> libraries = {"libpng16", "libgif", "libjpeg", "libtiff", "libfontconfig", "libfreetype"};
  for (const std::string& lib : libraries) ASSERT_FALSE(mapped(lib)) << lib << " is mapped before its first use";

  TBitmap src(3, 2, pf24bit);
  src.SetPixel(2, 1, RGB(10, 200, 30));
  TBitmap bmp;
  ASSERT_TRUE(F->SaveRasterFile(Path("a.bmp"), &src));
  ASSERT_TRUE(F->LoadRasterFile(Path("a.bmp"), &bmp, true));
  for (const std::string& lib : libraries) EXPECT_FALSE(mapped(lib)) << lib << " after a BMP";

  // Each step maps the libraries of its kind, the later ones stay unmapped.
  struct TStep {
    std::string Picture;
    std::size_t Maps;  // libraries[0, Maps) are mapped after it
  };
  const std::string tiff = std::string(LUMITRA_TEST_DATA) + "/pictures/tif-g4.tif";
  for (const TStep& step : {TStep{"a.png", 1}, TStep{"a.gif", 2}, TStep{"a.jpg", 3}, TStep{tiff, 4}}) {
    const bool fixture = step.Picture == tiff;
    if (!fixture) {
      ASSERT_TRUE(F->SaveRasterFile(Path(step.Picture), &src)) << step.Picture;
    }
    ASSERT_TRUE(F->LoadRasterFile(fixture ? tiff : Path(step.Picture), &bmp, true)) << step.Picture;
    EXPECT_EQ(bmp.Width(), fixture ? 40 : 3) << step.Picture;
    for (std::size_t i = 0; i < libraries.size(); ++i)
      EXPECT_EQ(mapped(libraries[i]), i < step.Maps) << libraries[i] << " after " << step.Picture;
  }

  lumitra::TServiceRef<TVectFontManager> fonts;
  EXPECT_TRUE(fonts->IsTrueTypeFont("Arial"));
  EXPECT_TRUE(mapped("libfontconfig"));
  EXPECT_TRUE(mapped("libfreetype"));
}

}  // namespace
