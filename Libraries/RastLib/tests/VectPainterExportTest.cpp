// Raster export of a painted layer into BMP tiles and MVI bands.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>

#include "RastFileManager.h"
#include "UserInteraction.h"
#include "VectManager.h"
#include "VectPainter.h"
#include "VectPainterTestSupport.h"
#include "VectQueryer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const std::string& fn) {
  std::ifstream in(fn, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
std::int32_t I32(const Bytes& b, std::size_t at) {
  return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24));
}
std::int16_t I16(const Bytes& b, std::size_t at) { return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8)); }

// One layer in millimetres holding a pad from (2.05, 1.05) to (3.95, 2.95):
// at 0.1 mm per pixel its edges fall on pixel centres 20..39 across and
// rows 10..29 up from the bottom of a 5 mm high area.
TVectCam PadJob() { return lumitra::test::OneLayerJob(uMM, lumitra::test::RectSymbol(0, 0, 0.95, 0.95), {{3, 2}}); }

class VectPainterExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumitra-vpx-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FDir = pattern;
    FPainter = TVectPainter::Create();
    lumitra::SetUserInteraction(&FUi);
  }
  void TearDown() override {
    lumitra::SetUserInteraction(nullptr);
    TVectPainter::Release();
    std::error_code ec;
    std::filesystem::remove_all(FDir, ec);
  }
  TVectPainter& P() { return *FPainter; }
  std::string Path(const std::string& name) const { return FDir + "/" + name; }

  std::string FDir;
  lumitra::test::TScriptedUser FUi;

 private:
  TVectPainter* FPainter = nullptr;
};

TEST_F(VectPainterExportTest, BmpTilesPlaceEveryPixelWhereItBelongs) {
  TVectCam cam = PadJob();
  const TFRect area{0, 5, 10, 0};  // 100 x 50 pixels
  TRect raster{};
  std::vector<TFRect> pieces{TFRect{}, TFRect{}};  // emptied first
  double mb = 0;
  const TColor fore = 0x00FF00, back = 0x0000FF;
  std::vector<int> percents;
  std::vector<std::string> captions;
  P().OnRunningProgress = [&](const std::string& c, std::uint8_t p, const std::uint32_t*) {
    captions.push_back(c);
    percents.push_back(p);
  };
  ASSERT_TRUE(P().SaveToBmp(Path("pad.xyz"), cam, 0, 0, 0.1, &area, &raster, &fore, &back, pf24bit, &pieces, &mb));
  P().OnRunningProgress = nullptr;
  EXPECT_EQ(raster.Left, 0);
  EXPECT_EQ(raster.Right, 99);
  EXPECT_EQ(raster.Bottom, 49);
  EXPECT_DOUBLE_EQ(mb, 1000.0);
  EXPECT_EQ(pieces.size(), 2u);  // two columns of tiles, one row
  // Allocation, one call before each of the two tiles, and the closing
  // empty caption.
  ASSERT_EQ(captions.size(), 4u);
  EXPECT_EQ(captions[0], "Allocating 1000.0 MB...");
  EXPECT_EQ(percents[0], 50);
  EXPECT_EQ(captions[1], "Save pad ( 100.00 Um/Pxl ) ( 1000.0 MB)...");
  EXPECT_EQ(percents[1], 1);
  EXPECT_EQ(percents[2], 50);
  EXPECT_EQ(captions[3], "");

  TBitmap bmp;
  TRastFileManager* files = TRastFileManager::Create();
  ASSERT_TRUE(files->LoadRasterFile(Path("pad.bmp"), &bmp, true));
  TRastFileManager::Release();
  EXPECT_EQ(bmp.Width(), 102);  // 2 tiles of Round(100 / 2) + 1
  EXPECT_EQ(bmp.Height(), 50);
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  // Rows count from the top: picture rows 10..29 from the bottom are file
  // rows 20..39.
  EXPECT_EQ(bmp.GetPixel(20, 20), fore);
  EXPECT_EQ(bmp.GetPixel(39, 39), fore);
  EXPECT_EQ(bmp.GetPixel(30, 30), fore);
  EXPECT_EQ(bmp.GetPixel(19, 30), back);
  EXPECT_EQ(bmp.GetPixel(40, 30), back);
  EXPECT_EQ(bmp.GetPixel(30, 19), back);
  EXPECT_EQ(bmp.GetPixel(30, 40), back);
  EXPECT_EQ(bmp.GetPixel(80, 10), back);
  // The painter is as it was.
  EXPECT_EQ(P().BackgroundColor(), clBlack);
  EXPECT_EQ(P().LayerColor(0), 0xFF0000);
  EXPECT_TRUE(P().EnableRasterStepRepeat());
  EXPECT_EQ(P().SingleBmpBytes(), 209715200u);
  EXPECT_FALSE(P().StorePolygonInDummy());
  EXPECT_EQ(lumitra::MemoryBudgetBytes(), 1048576000u);
  EXPECT_EQ(P().LayerBitmap().PixelFormat(), pf8bit);
}

TEST_F(VectPainterExportTest, BmpFormatAndDefaultArea) {
  // A layer in inches whose extents are 2 by 1 inches gives, with half an
  // inch round it at 0.0254 mm per pixel, 3,000 by 2,000 pixels.
  TVectCam cam = lumitra::test::OneLayerJob(uInch, lumitra::test::RectSymbol(0, 0, 1.0, 0.5), {{0, 0}});
  TRect raster{};
  ASSERT_TRUE(P().SaveToBmp_Area(Path("big"), cam, 0, 0, 0.0254, nullptr, &raster, nullptr, nullptr, pf32bit, nullptr,
                                 nullptr));
  EXPECT_EQ(raster.Right, 2999);
  EXPECT_EQ(raster.Bottom, 1999);
  const Bytes file = ReadAll(Path("big.bmp"));
  ASSERT_GT(file.size(), 54u);
  EXPECT_EQ(I16(file, 28), 8);  // pf32bit exports an 8-bit picture
  EXPECT_EQ(I32(file, 18), 2 * 1501);
  EXPECT_EQ(std::abs(I32(file, 22)), 2000);
}

TEST_F(VectPainterExportTest, MviBandsCodeRowsAsRuns) {
  TVectCam cam = PadJob();
  const TFRect area{0, 5, 10, 0};
  TRect raster{};
  std::vector<TFRect> pieces;
  ASSERT_TRUE(P().SaveToMvi(Path("pad.bmp"), cam, 0, 0, 0.1, &area, &raster, &pieces, nullptr));
  EXPECT_EQ(raster.Right, 99);
  EXPECT_EQ(raster.Bottom, 49);
  EXPECT_EQ(pieces.size(), 1u);
  const Bytes f = ReadAll(Path("pad.mvi"));
  ASSERT_GE(f.size(), 32u);
  EXPECT_EQ(I32(f, 0), 16522758);
  EXPECT_EQ(I32(f, 4), 1);
  EXPECT_EQ(I32(f, 12), 100);
  EXPECT_EQ(I32(f, 16), 50);
  EXPECT_EQ(I16(f, 20), 100);  // micrometres per pixel
  EXPECT_EQ(I16(f, 22), 100);
  // Rows from the top: each adds up to the width; the pad's rows are
  // 20 black, 20 white, 60 black.
  std::vector<std::vector<int>> rows;
  std::vector<int> row;
  int sum = 0;
  for (std::size_t at = 32; at + 1 < f.size(); at += 2) {
    const int v = I16(f, at);
    row.push_back(v);
    sum += std::abs(v);
    if (sum == 100) {
      rows.push_back(row);
      row.clear();
      sum = 0;
    }
    ASSERT_LE(sum, 100);
  }
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_EQ(rows[0], std::vector<int>({100}));
  EXPECT_EQ(rows[19], std::vector<int>({100}));
  EXPECT_EQ(rows[20], std::vector<int>({20, -20, 60}));
  EXPECT_EQ(rows[39], std::vector<int>({20, -20, 60}));
  EXPECT_EQ(rows[40], std::vector<int>({100}));
  // The reader of the format shows the pad white.
  TBitmap back;
  TRastFileManager* files = TRastFileManager::Create();
  ASSERT_TRUE(files->LoadMviFile(Path("pad.mvi"), &back, true, true));
  TRastFileManager::Release();
  EXPECT_NE(back.GetPixel(30, 20), back.GetPixel(10, 20));
}

TEST_F(VectPainterExportTest, MviRunsAreCutAtTheirLimit) {
  std::vector<std::int16_t> runs;
  Bytes row(40000, 0);
  TVectPainter::CodeMviRow(row.data(), 40000, runs);
  EXPECT_EQ(runs, std::vector<std::int16_t>({32767, 7233}));
  Bytes features(70000, 3);
  TVectPainter::CodeMviRow(features.data(), 70000, runs);
  EXPECT_EQ(runs, std::vector<std::int16_t>({-32767, -32767, -4466}));
  Bytes mixed = {0, 0, 5, 5, 5, 0, 7};
  TVectPainter::CodeMviRow(mixed.data(), 7, runs);
  EXPECT_EQ(runs, std::vector<std::int16_t>({2, -3, 1, -1}));
}

TEST_F(VectPainterExportTest, BadArgumentsWriteNothing) {
  TVectCam cam = PadJob();
  struct Case {
    const char* what;
    int32_t step, layer;
    double mmpp;
  } cases[] = {{"step -1", -1, 0, 0.1}, {"step 1", 1, 0, 0.1}, {"layer 1", 0, 1, 0.1}, {"scale 0", 0, 0, 0.0},
               {"scale below 0", 0, 0, -0.1}};
  for (const Case& c : cases) {
    std::vector<TFRect> pieces{TFRect{}};
    EXPECT_FALSE(P().SaveToBmp(Path("bad"), cam, c.step, c.layer, c.mmpp, nullptr, nullptr, nullptr, nullptr, pf8bit,
                               &pieces, nullptr))
        << c.what;
    EXPECT_FALSE(P().SaveToMvi(Path("bad"), cam, c.step, c.layer, c.mmpp, nullptr, nullptr, &pieces, nullptr))
        << c.what;
    EXPECT_TRUE(pieces.empty()) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("bad.bmp")));
  EXPECT_FALSE(std::filesystem::exists(Path("bad.mvi")));
  // An empty area.
  const TFRect flat{5, 5, 5, 0};
  EXPECT_FALSE(P().SaveToBmp(Path("flat"), cam, 0, 0, 0.1, &flat, nullptr, nullptr, nullptr, pf8bit, nullptr, nullptr));
  EXPECT_FALSE(std::filesystem::exists(Path("flat.bmp")));
  // A folder that does not exist: the file cannot be started.
  const TFRect area{0, 5, 10, 0};
  EXPECT_FALSE(P().SaveToBmp(Path("none/x"), cam, 0, 0, 0.1, &area, nullptr, nullptr, nullptr, pf8bit, nullptr,
                             nullptr));
  EXPECT_TRUE(FUi.Messages.empty());
}

TEST_F(VectPainterExportTest, BitmapsThatCannotBeMadeAtAnyBudget) {
  TVectCam cam = PadJob();
  // 1.9 billion pixels wide: a band of ten rows and its margins needs 38 GB.
  constexpr double kNeed = 1.9e9 * 20;
  if (static_cast<double>(lumitra::AvailableMemoryBytes()) > kNeed) GTEST_SKIP() << "this machine could paint it";
  const TFRect area{0, 0.01, 1.9e6, 0};
  EXPECT_FALSE(P().SaveToMvi(Path("huge"), cam, 0, 0, 0.001, &area, nullptr, nullptr, nullptr));
  ASSERT_EQ(FUi.Messages.size(), 1u);
  EXPECT_EQ(FUi.Messages[0], "Not Enough Memory.");
  EXPECT_EQ(lumitra::MemoryBudgetBytes(), 1048576000u);
  EXPECT_EQ(std::filesystem::file_size(Path("huge.mvi")), 32u);
  // Derived from the last budget tried (100 MiB) until the option is next
  // set.
  EXPECT_EQ(P().SingleBmpBytes(), 20971520u);
  EXPECT_FALSE(P().StorePolygonInDummy());
}

}  // namespace
