// The dialog-free road that road-bench times must be the program's road:
// the same picture gives the same Gerber file through the form's button
// and through ConvertPictureToGerber.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ConversionRoad.h"
#include "Format.h"
#include "RastFileManager.h"
#include "VectR2VManager.h"
#include "VectShapeEncoder.h"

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
                                                "layer", "write"}));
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

// A round outline with a flat side: its fitted vertices may all lie on a
// circle, the chord along the side cutting in by less than the flash test
// allows, while its pixels run straight. The traced outline keeps the
// corner where its pixels leave the circle, and is no circle for the flash
// test; discs, also ragged ones, stay circles.
TEST(ConversionRoadRunner, RoundOutlineWithAFlatSideIsTracedAsNoCircle) {
  TRunningProgram program;
  const struct {
    const char* what;
    int size;
    std::function<bool(int, int)> dark;
    bool circle;
  } cases[] = {
      {"small disc with a flat side at 45 degrees", 40,
       [](int x, int y) { return std::hypot(x - 20, y - 20) <= 11 && x + y - 40 <= 9.5 * std::sqrt(2.0); }, false},
      {"disc with a flat side at a slope of 2", 60,
       [](int x, int y) { return std::hypot(x - 30, y - 30) <= 22 && 2 * x + y - 90 <= 20.3 * std::sqrt(5.0); }, false},
      {"disc of radius 11", 40, [](int x, int y) { return std::hypot(x - 20, y - 20) <= 11; }, true},
      {"ragged disc of radius 30", 80,
       [](int x, int y) {
         return std::hypot(x - 40, y - 40) <= 30 + 0.3 * std::sin(13 * std::atan2(y - 40, x - 40));
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap bmp = ArtworkBitmap(c.size, c.size, c.dark, pf8bit);
    TR2vSymbol tree;
    lumitra::TracePictureToTree(bmp, tree, "shape", false);
    ASSERT_EQ(tree.TreeChilds.Count(), 1u);
    TFPoint centre{};
    double r = 0.0;
    // The tree is in world units of one pixel.
    lumitra::TVecPointList outline;
    tree.TreeChilds.head()->R2VPoints.ForEach([&outline](const TFPoint& p) { outline.Add(TVecPoint{{}, p}); });
    EXPECT_EQ(TVectShapeEncoder::CircleOfOutline(outline, lumitra::RoadCircleErrorRatio,
                                                 lumitra::RoadFlashMaxDeviationPxls, centre, r),
              c.circle);
  }
}

namespace {

// The trace gives back the rows it has passed only when the picture goes
// after the trace and holds 8 MiB or more: a smaller picture's rows would go
// back in 4 KiB pieces, which costs more than it saves. The trace's own
// progress calls see the setting it runs with; afterwards it is as before.
TEST(ConversionRoadRunner, PassedRowsGoBackOnlyFromDroppedPicturesOfEightMiB) {
  TRunningProgram program;
  lumitra::TServiceRef<TVectR2VManager> r2v;
  struct TCase {
    int W, H;
    bool Release;
    bool Discard;
  };
  // Rows of 2048 bytes: 4096 of them are 8 MiB.
  for (const TCase& c : {TCase{2048, 4096, true, true}, TCase{2048, 4095, true, false},
                         TCase{2048, 4096, false, false}, TCase{300, 200, true, false}}) {
    SCOPED_TRACE(lumitra::Format("%dx%d %s", c.W, c.H, c.Release ? "dropped" : "kept"));
    TBitmap bmp = ArtworkBitmap(c.W, c.H, [](int x, int y) { return x > 10 && x < 40 && y > 10 && y < 40; }, pf8bit);
    std::vector<bool> seen;
    r2v->SetOnRunningProgress([&](const std::string& aCaption, std::uint8_t, const std::uint32_t*) {
      if (aCaption.rfind("R2V", 0) == 0) seen.push_back(r2v->DiscardTracedRows());
    });
    TR2vSymbol tree;
    lumitra::TracePictureToTree(bmp, tree, "art", false, c.Release);
    r2v->SetOnRunningProgress(nullptr);
    ASSERT_FALSE(seen.empty());
    for (const bool s : seen) EXPECT_EQ(s, c.Discard);
    EXPECT_FALSE(r2v->DiscardTracedRows());
    EXPECT_EQ(tree.TreeChilds.Count(), 1u);
  }
}

}  // namespace
