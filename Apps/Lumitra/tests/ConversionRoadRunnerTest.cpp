// The dialog-free road that road-bench times must be the program's road:
// the same picture gives the same Gerber file through the form's button
// and through ConvertPictureToGerber.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ConversionRoad.h"
#include "Format.h"
#include "RastFileManager.h"

namespace {

using namespace lumitra::testing;
namespace fs = std::filesystem;

constexpr int PictureW = 120;
constexpr int PictureH = 70;

// A disc, a bar, a ring holding a dot, a bent stroke, and a blot cut by the
// picture's right border: flashes, regions with holes, and artwork on the
// edge.
bool Artwork(int x, int y) {
  const auto in = [](int dx, int dy, int r) { return dx * dx + dy * dy <= r * r; };
  if (in(x - 15, y - 15, 10)) return true;
  if (x >= 30 && x < 50 && y >= 8 && y < 20) return true;
  if (in(x - 75, y - 30, 18) && !in(x - 75, y - 30, 11)) return true;
  if (in(x - 75, y - 30, 4)) return true;
  if ((x >= 10 && x < 14 && y >= 35 && y < 62) || (x >= 10 && x < 40 && y >= 58 && y < 62)) return true;
  return in(x - 118, y - 60, 9);
}

// The file without its comment lines (they carry the time of writing).
std::string WithoutComments(const std::string& gerber) {
  std::string out;
  std::size_t start = 0;
  while (start < gerber.size()) {
    std::size_t end = gerber.find_first_of("\r\n", start);
    if (end == std::string::npos) end = gerber.size();
    const std::string line = gerber.substr(start, end - start);
    if (!line.empty() && line.rfind("G04", 0) != 0) out += line + "\n";
    start = end + 1;
  }
  return out;
}

}  // namespace

TEST(ConversionRoadRunner, WritesTheFileTheFormWrites) {
  for (const TPixelFormat format : {pf8bit, pf24bit, pf1bit}) {
    SCOPED_TRACE(static_cast<int>(format));
    TRunningProgram program;
    const fs::path picture = program.Env.Work / "art.bmp";
    WritePicture(picture, ArtworkBitmap(PictureW, PictureH, Artwork, format));

    const fs::path byForm = program.Env.Work / "form.gbx";
    program.User.OpenAnswers.push_back(picture.string());
    program.User.SaveAnswers.push_back(byForm.string());
    program.Form->SetImageProcessDialogExec(PressOkAt(lumitra::RoadThreshold));
    program.Form->sbLoad->click();
    ASSERT_TRUE(fs::exists(byForm));

    TBitmap bmp;
    {
      lumitra::TServiceRef<TRastFileManager> files;
      ASSERT_TRUE(files->LoadRasterFile(picture.string(), &bmp, true));
    }
    const fs::path byRoad = program.Env.Work / "road.gbx";
    std::vector<std::string> stages;
    ASSERT_TRUE(lumitra::ConvertPictureToGerber(bmp, lumitra::RoadThreshold, picture.string(), byRoad.string(),
                                                [&stages](const char* s) { stages.emplace_back(s); }));

    const std::string formFile = ReadText(byForm);
    EXPECT_NE(formFile.find("D03*"), std::string::npos) << "the disc and the bar are flashed";
    EXPECT_EQ(WithoutComments(ReadText(byRoad)), WithoutComments(formFile));
    EXPECT_EQ(stages, (std::vector<std::string>{"threshold", "trace", "fit 1.5", "nesting", "fit 1.0", "world",
                                                "layer", "flashes", "merge", "write"}));
    EXPECT_TRUE(bmp.Empty()) << "the picture is given back after the trace";
  }
}

// Paper alone leaves an empty layer: no file, and false.
TEST(ConversionRoadRunner, BlankPictureWritesNoFile) {
  TRunningProgram program;
  TBitmap bmp = ArtworkBitmap(40, 30, [](int, int) { return false; }, pf8bit);
  const fs::path out = program.Env.Work / "blank.gbx";
  EXPECT_FALSE(lumitra::ConvertPictureToGerber(bmp, lumitra::RoadThreshold, "blank.bmp", out.string()));
  EXPECT_FALSE(fs::exists(out));
}

// A thresholded true-colour picture is traced from 8 bits; a picture with
// any other colour keeps its 24 bits. Both trace to the same outlines.
TEST(ConversionRoadRunner, OnlyBlackAndWhiteTrueColourIsTracedFromEightBits) {
  TRunningProgram program;
  TBitmap bw = ArtworkBitmap(PictureW, PictureH, Artwork, pf24bit);
  TR2vSymbol bwTree;
  lumitra::TracePictureToTree(bw, bwTree, "art", false);
  EXPECT_EQ(bw.PixelFormat(), pf8bit);

  constexpr TColor Red = 0x0000FF;
  TBitmap red = ArtworkBitmap(PictureW, PictureH, Artwork, pf24bit);
  for (int y = 0; y < PictureH; ++y)
    for (int x = 0; x < PictureW; ++x)
      if (Artwork(x, y)) red.SetPixel(x, y, Red);
  TR2vSymbol redTree;
  lumitra::TracePictureToTree(red, redTree, "art", false);
  EXPECT_EQ(red.PixelFormat(), pf24bit);

  std::vector<std::string> bwNodes, redNodes;
  const auto describe = [](const TR2vSymbol& tree, std::vector<std::string>& out) {
    for (const TR2vSymbol& n : tree.TreeChilds) {
      std::string d = n.R2vName + ":";
      n.R2VPxls.ForEach([&d](const TFPoint& p) { d += lumitra::Format(" %g,%g", p.X, p.Y); });
      out.push_back(d);
    }
  };
  describe(bwTree, bwNodes);
  describe(redTree, redNodes);
  ASSERT_GE(bwNodes.size(), 5u);
  EXPECT_EQ(bwNodes, redNodes);
}
