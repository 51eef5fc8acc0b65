// The RS-274X job writer: the whole file in order, step-and-repeat, child
// steps, the two pass orders, the object writer's statements and the ways a
// write fails.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "WriterTestSupport.h"
#include "ProgramPaths.h"
#include "VectGerberManager.h"
#include "VectManager.h"

namespace {

using namespace writer_test;
using GM = TVectGerberManager;

// Every test writes through the same manager service, so TearDown restores each option these tests
// change: the callbacks, the transparent boolean symbols, grouped symbols as macros, omitted axes
// and region caches.
class GerberJobTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectGerberManager> gerber;
  TTempFolder temp;
  std::vector<std::string> log;

  void SetUp() override {
    ASSERT_FALSE(temp.Path().empty());
    // Every log line the writer emits is kept so tests can match whole lines with Logged.
    gerber->SetOnOutputLogInfo([this](const std::string& s) { log.push_back(s); });
  }
  void TearDown() override {
    gerber->SetOnOutputLogInfo(nullptr);
    gerber->SetOnRunningProgress(nullptr);
    gerber->SetPolygonBooleanTransparentSymbols(true);
    gerber->SetOutputGroupedSymbosAsMacro(false);
    gerber->SetOmitSameXY(true);
    gerber->SetKeepRegionCaches(true);
  }

  // Writes step aStep, layer 0 and returns the file's lines.
  std::vector<std::string> Write(TVectCam& cam, bool childs = false, int step = 0, const TValueUnit* unit = nullptr) {
    // Each call overwrites the same out.gbx, so a test may write one job several times and compare
    // the results.
    const std::string fn = temp.File("out.gbx");
    // The arguments are the step index, the layer index 0, whether child steps are expanded, and
    // an optional output unit. With null, the example job is written in inches.
    EXPECT_TRUE(gerber->SaveGerber274X_TVectCam(fn, cam, step, 0, childs, unit));
    return ReadLines(fn);
  }

  bool Logged(const std::string& text) const {
    for (const std::string& l : log)
      if (l == text) return true;
    return false;
  }
};

TEST_F(GerberJobTest, IndexOutOfRangeWritesNothing) {
  TVectCam cam;
  BuildExampleLayer(cam);
  const std::string fn = temp.File("none.gbx");
  // A one-step, one-layer job has no step -1 or 1 and no layer 1 or -1. Each of these calls
  // returns false before it creates the file or logs a line.
  EXPECT_FALSE(gerber->SaveGerber274X_TVectCam(fn, cam, -1, 0, false, nullptr));
  EXPECT_FALSE(gerber->SaveGerber274X_TVectCam(fn, cam, 1, 0, false, nullptr));
  EXPECT_FALSE(gerber->SaveGerber274X_TVectCam(fn, cam, 0, 1, false, nullptr));
  EXPECT_FALSE(gerber->SaveGerber274X_TVectCam(fn, cam, 0, -1, false, nullptr));
  EXPECT_FALSE(std::filesystem::exists(fn));
  EXPECT_TRUE(log.empty());
}

// The traced picture of the conversion road: the whole file, line by line.
TEST_F(GerberJobTest, ExampleLayerWritesTheWholeFileInOrder) {
  TVectCam cam;
  BuildExampleLayer(cam);
  const std::string fn = temp.File("example.gbx");
  ASSERT_TRUE(gerber->SaveGerber274X_TVectCam(fn, cam, 0, 0, false, nullptr));
  std::vector<std::string> lines = ReadLines(fn);
  // At least twelve lines ensure that indexing lines[9] below stays in range.
  ASSERT_GE(lines.size(), 12u);

  // Masked: the program's name and version, the date and the elapsed time.
  const std::regex header(R"(G04 Quillmark Technology (.*)\((\d+\.\d+\.\d+\.\d+)\) Gerber Output\*)");
  std::smatch m;
  // The first line holds the program name and a four-part version in parentheses, and the name
  // must equal ProgramName.
  ASSERT_TRUE(std::regex_match(lines[0], m, header)) << lines[0];
  EXPECT_EQ(m[1].str(), lumitra::ProgramName());
  // No made-up addresses: the date follows the first line.
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(G04 Date: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\*)"))) << lines[1];
  // The name OuputTime is matched as the writer spells it. The three lines that vary per run are
  // replaced by markers before the whole file is compared.
  EXPECT_TRUE(std::regex_match(lines[9], std::regex(R"(G04 OuputTime: \d\d:\d\d:\d\d"\d\d\d\*)"))) << lines[9];
  lines[0] = "<header>";
  lines[1] = "<date>";
  lines[9] = "<time>";

  // %FSLAX26Y26*% means leading zeros omitted, absolute coordinates, and 2 integer plus 6 decimal
  // digits, so 1 inch is written 1000000. The body holds a dark 1-inch square region, a clear
  // square region from 0.25 to 0.75 inside it, and one flash of D10 at (0.5, 0.5).
  const std::vector<std::string> expected = {
      "<header>",
      "<date>",
      "G04 FileName: " + fn + "*",
      "G04 DataSource: vtRaster*",
      "G04 Cam: QuillmarkCam*",
      "G04 Step: Panel*",
      "G04 Layer: L0*",
      "G04 DataUnit: Inch*",
      "G04 OuputUnit: Inch*",
      "<time>",
      "%FSLAX26Y26*%",
      "%MOIN*%",
      "G70*",
      "G04 Unit:Inch*",
      "%OFA0B0*%",
      "%SFA1.0B1.0*%",
      "G90*",
      "G04 Defined DCodes : 1*",
      "%ADD10C,0.200000*%",
      "%IPPOS*%",
      "G75*",
      "%INL0*%",
      "%LNblk0*%",
      "%LPD*%",
      "%LPD*%",
      "G36*",
      "G01X0Y0D02*",
      "X1000000Y0D01*",
      "X1000000Y1000000D01*",
      "X0Y1000000D01*",
      "X0Y0D01*",
      "G37*",
      "%LPC*%",
      "%LPC*%",
      "G36*",
      "G01X250000Y250000D02*",
      "X750000Y250000D01*",
      "X750000Y750000D01*",
      "X250000Y750000D01*",
      "X250000Y250000D01*",
      "G37*",
      "%LPD*%",
      "G54D10*",
      "X500000Y500000D03*",
      "M02*",
  };
  EXPECT_EQ(lines, expected);

  // The job afterwards: symbols marked used, no table index left behind,
  // the outlines cached, a traced layer keeps its file name.
  const TVectLayer& l = cam.CamSteps[0].StepLayers[0];
  // Writing marks every symbol used and resets Dummy to -1.
  for (const TVectSymbol& s : l.LyrVectSymbols) {
    EXPECT_TRUE(s.srStates.Contains(ssUsed));
    EXPECT_EQ(s.Dummy, -1);
  }
  // Region outline caches are kept by default, so the square's symbol still holds its decoded
  // polygons.
  EXPECT_FALSE(l.LyrVectSymbols[0].srVectSymbDummyPolygons.empty());
  // The example layer's data source is vtRaster, and its file name stays empty. The next test
  // shows that a vtNewCreated layer takes the written path.
  EXPECT_TRUE(l.LyrFileName.empty());
  ASSERT_GE(log.size(), 4u);
  // The log opens with the step, layer and target, then the elapsed time, success and a blank
  // line.
  EXPECT_EQ(log[0], "*** Save [ Panel ] / [ L0 ] -> " + fn);
  EXPECT_TRUE(std::regex_match(log[1], std::regex(R"(    T: \d\d:\d\d"\d\d\d)"))) << log[1];
  EXPECT_EQ(log[2], "*** Save " + fn + " Success");
  EXPECT_EQ(log[3], " ");
}

TEST_F(GerberJobTest, NewLayerTakesTheFileNameAndUnitsFollowTheRequest) {
  TVectCam cam;
  BuildExampleLayer(cam);
  // A newly created layer takes the written file's name, and negative polarity is written as
  // %IPNEG*%.
  cam.CamSteps[0].StepLayers[0].LyrDataSource = vtNewCreated;
  cam.CamSteps[0].StepLayers[0].LyrPolarity = poNegative;
  const TValueUnit mm = uUM;
  const std::vector<std::string> lines = Write(cam, false, 0, &mm);
  EXPECT_EQ(cam.CamSteps[0].StepLayers[0].LyrFileName, temp.File("out.gbx"));
  EXPECT_NE(Find(lines, "%MOMM*%"), -1);
  EXPECT_NE(Find(lines, "G71*"), -1);
  EXPECT_NE(Find(lines, "G04 Unit:MM*"), -1);
  EXPECT_NE(Find(lines, "G04 OuputUnit: MM*"), -1);
  EXPECT_NE(Find(lines, "%IPNEG*%"), -1);
  // 1 inch = 25.3998 mm: sizes and coordinates in millimetres.
  EXPECT_NE(Find(lines, "%ADD10C,5.079960*%"), -1);
  // Worked through: the 0.2-inch circle becomes 0.2 × 25.3998 = 5.079960 mm, and x = 1 inch
  // becomes 25.3998 mm, written with six decimals as X25399800.
  EXPECT_NE(Find(lines, "X25399800Y0D01*"), -1);
}

// ---------------------------------------------------------------- step-and-repeat and child steps

TEST_F(GerberJobTest, StepAndRepeatInTheStepAndExpandedInAChildStep) {
  TVectCam cam;
  TVectLayer& board = NewLayer(cam, 0, "L0");
  TLayerBuilder b(board);
  const int32_t dot = b.AddSymbol(Circle(0.05));
  b.Add(dot, ShapeAt(0.1, 0.1));
  // The placement moves the block by (1, 2), so the dot at (0.1, 0.1) flashes at X1100000Y2100000.
  // It also asks for 3 × 2 copies 0.5 and 0.25 apart, which the step writes as one pair of %SR
  // statements around the block.
  b.Block().lbStepRepeats.push_back(Placement(1, 2, 0, false, 3, 2, 0.5, 0.25));

  std::vector<std::string> lines = Write(cam);
  EXPECT_EQ(Count(lines, "%SRX3Y2I0.500000J0.250000*%"), 1);
  EXPECT_EQ(Count(lines, "%SR*%"), 1);
  const int sr = Find(lines, "%SRX3Y2I0.500000J0.250000*%");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + sr + 1, lines.begin() + sr + 5),
            (std::vector<std::string>{"%LPD*%", "G54D10*", "X1100000Y2100000D03*", "%SR*%"}));

  // The same step placed in a panel: six copies, no statement.
  cam.CamSteps[0].StepName = "Board";
  // Step 1 places step "Board" once at (10, 0). Expanded, the six flashes lie at x = 11.1, 11.6
  // and 12.1 and y = 2.1 and 2.35.
  NewLayer(cam, 1, "L0");
  cam.CamSteps[1].StepChildSteps.push_back({"Board", "", {Placement(10, 0)}});
  lines = Write(cam, true, 1);
  EXPECT_EQ(Count(lines, "%SR*%"), 0);
  std::vector<std::string> flashes;
  for (const std::string& l : lines)
    if (l.size() > 3 && l.compare(l.size() - 4, 4, "D03*") == 0) flashes.push_back(l);
  // Every copy is a block of its own: it selects its aperture again and
  // writes its first point whole.
  EXPECT_EQ(flashes, (std::vector<std::string>{"X11100000Y2100000D03*", "X11100000Y2350000D03*",
                                                "X11600000Y2100000D03*", "X11600000Y2350000D03*",
                                                "X12100000Y2100000D03*", "X12100000Y2350000D03*"}));
  EXPECT_EQ(Count(lines, "G54D10*"), 6);
  // Only one layer-name statement is written for all six copies.
  EXPECT_EQ(Count(lines, "%LNblk0*%"), 1);
}

TEST_F(GerberJobTest, ChildStepWithoutTheLayerOrInACycleIsSkippedWithALogLine) {
  TVectCam cam;
  BuildExampleLayer(cam);
  // Step 1 has no layers at all; steps 2 and 3 place each other.
  cam.CamSteps.emplace_back().StepName = "Bare";
  // NewLayer adds steps 2 and 3, which the later log lines name Step2 and Step3.
  NewLayer(cam, 2, "L0");
  NewLayer(cam, 3, "L0");
  cam.CamSteps[0].StepChildSteps.push_back({"Bare", "", {Placement(5, 0)}});
  std::vector<std::string> lines = Write(cam, true);
  EXPECT_TRUE(Logged("   [ Bare ] Layer Not Exist.")) << ::testing::PrintToString(log);
  // Only the example layer's own two regions are written; the skipped child adds none.
  EXPECT_EQ(Count(lines, "G36*"), 2);

  log.clear();
  // Step2 places Step3 and Step3 places Step2, so expanding step 2 meets a cycle. The cycle is
  // logged, and the file is still finished with M02.
  cam.CamSteps[2].StepChildSteps.push_back({"Step3", "", {Placement(1, 0)}});
  cam.CamSteps[3].StepChildSteps.push_back({"Step2", "", {Placement(1, 0)}});
  lines = Write(cam, true, 2);
  EXPECT_TRUE(Logged("   [ Step2 ] StepRepeat Invalid.")) << ::testing::PrintToString(log);
  EXPECT_NE(Find(lines, "M02*"), -1);
}

// ---------------------------------------------------------------- pass order

TEST_F(GerberJobTest, WithoutTransparentModeHoledShapesComeFirstAsStandardApertures) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  const int32_t poly = b.AddSymbol(Square(0, 0, 1, 1));
  TVectSymbol donut;
  TVectManager::Create_TVectSymbol(donut, "Donut", stRndDonut, 0);
  donut.Donut().donutOutRad = 0.1;
  donut.Donut().donutInnRad = 0.05;
  const int32_t d = b.AddSymbol(donut);
  b.Add(poly, ShapeAt(0, 0)).Add(d, ShapeAt(2, 2));
  // Without transparent mode, the donut becomes a standard circle aperture with a hole: radii 0.1
  // and 0.05 give diameters 0.200000 and 0.100000.
  gerber->SetPolygonBooleanTransparentSymbols(false);
  const std::vector<std::string> lines = Write(cam);
  EXPECT_NE(Find(lines, "%ADD10C,0.200000X0.100000*%"), -1);
  // Two block passes are written. The first holds the flash of the holed shape, and the second
  // holds the square as a region.
  EXPECT_EQ(Count(lines, "%LNblk0*%"), 2);
  const int flash = Find(lines, "X2000000Y2000000D03*");
  const int region = Find(lines, "G36*");
  EXPECT_GT(flash, Find(lines, "%LNblk0*%"));
  EXPECT_LT(flash, region);
  // The region is searched for after the second %LNblk0*%, found from the flash onward.
  EXPECT_GT(region, Find(lines, "%LNblk0*%", static_cast<std::size_t>(flash)));
}

// ---------------------------------------------------------------- the object writer

TEST_F(GerberJobTest, FlashesLeaveOutAnUnchangedAxisUnlessBothAreUnchanged) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  const int32_t dot = b.AddSymbol(Circle(0.05));
  // Four flashes: (1, 1); then (1, 2), which keeps X; then (1, 2) again, which changes neither
  // axis; and (3, 2) with baXor. Output: the first is whole, the second writes only Y, the third
  // is written whole, and the fourth follows its own %LPD*% with only X, since Y is unchanged.
  b.Add(dot, ShapeAt(1, 1)).Add(dot, ShapeAt(1, 2)).Add(dot, ShapeAt(1, 2)).Add(dot, ShapeAt(3, 2), baXor);
  std::vector<std::string> body = Body(Write(cam));
  EXPECT_EQ(body, (std::vector<std::string>{"%INL0*%", "%LNblk0*%", "%LPD*%", "G54D10*", "X1000000Y1000000D03*",
                                             "Y2000000D03*", "X1000000Y2000000D03*", "%LPD*%",
                                             "X3000000D03*"}));
  // With omitting turned off, the second flash also writes its unchanged X.
  gerber->SetOmitSameXY(false);
  body = Body(Write(cam));
  EXPECT_EQ(body[5], "X1000000Y2000000D03*");
}

TEST_F(GerberJobTest, HolesOfARegionAreClearInADarkLayerAndDarkInAClearOne) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  TVectSymbol group;
  TVectManager::Create_TVectSymbol(group, "Group", stSymbolGroup, 0);
  group.Group().SymbolGrp.Add(Square(0, 0, 1, 1));
  group.Group().SymbolGrp.Add(Square(0.25, 0.25, 0.75, 0.75, ihHole));
  const int32_t g = b.AddSymbol(group);
  // A baNot object draws clear: the outer square goes inside %LPC*%, its hole is drawn dark inside
  // %LPD*%, and the clear polarity is set again after it.
  b.Add(g, ShapeAt(0, 0), baNot);
  const std::vector<std::string> body = Body(Write(cam));
  std::vector<std::string> polarity;
  for (const std::string& line : body)
    if (line == "%LPC*%" || line == "%LPD*%" || line == "G36*") polarity.push_back(line);
  EXPECT_EQ(polarity, (std::vector<std::string>{"%LPC*%", "%LPC*%", "G36*", "%LPD*%", "G36*", "%LPC*%"}));
}

// Region outline caches stay on their symbols unless the caller says
// otherwise; the file is the same either way, also for a region symbol
// placed twice (decoded again for its second object).
TEST_F(GerberJobTest, RegionCachesStayUnlessDroppedAndTheFileIsTheSame) {
  auto build = [](TVectCam& cam) {
    TVectLayer& l = NewLayer(cam, 0, "L0");
    TLayerBuilder b(l);
    TVectSymbol group;
    TVectManager::Create_TVectSymbol(group, "Group", stSymbolGroup, 0);
    group.Group().SymbolGrp.Add(Square(0, 0, 1, 1));
    group.Group().SymbolGrp.Add(Square(0.25, 0.25, 0.75, 0.75, ihHole));
    const int32_t g = b.AddSymbol(group);
    b.Add(g, ShapeAt(0, 0), baOr);
    b.Add(g, ShapeAt(2, 0), baOr);
    return g;
  };
  TVectCam kept, dropped;
  const int32_t g = build(kept);
  build(dropped);
  const std::vector<std::string> keptLines = Body(Write(kept));
  // The second job is written with caches dropped, and its body must match the first line for
  // line.
  gerber->SetKeepRegionCaches(false);
  const std::vector<std::string> droppedLines = Body(Write(dropped));
  EXPECT_EQ(droppedLines, keptLines);
  // Each of the two placements writes its outer square and its hole as regions, which makes at
  // least four.
  EXPECT_GE(std::count(keptLines.begin(), keptLines.end(), std::string("G36*")), 4);
  const auto cacheOf = [g](TVectCam& cam) -> const TVectSymbol& {
    return cam.CamSteps[0].StepLayers[0].LyrVectSymbols[static_cast<std::size_t>(g)];
  };
  EXPECT_FALSE(cacheOf(kept).srVectSymbDummyPolygons.empty());
  EXPECT_TRUE(cacheOf(dropped).srVectSymbDummyPolygons.empty());
}

TEST_F(GerberJobTest, ArcsTurnWithAMirrorAndChainFromWhereThePenStands) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  const int32_t pen = b.AddSymbol(Circle(0.01));
  TVectSymbol arc1;
  TVectManager::Create_TVectSymbol(arc1, "Arc1", stArc, 0);
  arc1.srLineWidth = 0.02;
  arc1.Arc().arcCenter = {1.5, 0};
  arc1.Arc().arcStart = {1, 0};
  arc1.Arc().arcEnd = {2, 0};
  arc1.Arc().arcOrient = oCW;
  // arc2 copies arc1 and only moves its end to (1.5, 0.5).
  TVectSymbol arc2 = arc1;
  arc2.Arc().arcEnd = {1.5, 0.5};
  const int32_t a1 = b.AddSymbol(arc1);
  const int32_t a2 = b.AddSymbol(arc2);
  // A line to (1, 0), then two arc paths from there: the second must move
  // back to its start, since the pen stands at the end of the first.
  b.Add(pen, LineFromTo({0, 0}, {1, 0})).Add(a1, ShapeAt(0, 0)).Add(a2, ShapeAt(0, 0));
  std::vector<std::string> body = Body(Write(cam));
  EXPECT_EQ(Count(body, "%ADD10C,0.020000*%"), 0) << "the definitions are not part of the body";
  // The line writes only X for its draw, since Y stays 0. The arc from (1, 0) to (2, 0) about
  // (1.5, 0) is written as G02 with I500000 J0, the centre's offset from the start. The pen then
  // stands at (2, 0), so the second arc first moves back to X1000000Y0 with D02.
  const std::vector<std::string> expected = {"%INL0*%",
                                             "%LNblk0*%",
                                             "%LPD*%",
                                             "G54D10*",
                                             "G01X0Y0D02*",
                                             "X1000000D01*",
                                             "G02X2000000Y0I500000J0D01*",
                                             "X1000000Y0D02*",
                                             "G02X1500000Y500000I500000J0D01*"};
  EXPECT_EQ(body, expected);

  // An arc object in a mirrored block: clockwise is written "03".
  TVectCam cam2;
  // This arc has centre (1, 0), start (0, 0) and end (2, 0), going clockwise.
  TVectLayer& l2 = NewLayer(cam2, 0, "L0");
  TLayerBuilder b2(l2);
  const int32_t pen2 = b2.AddSymbol(Circle(0.01));
  b2.Add(pen2, ArcObject({1, 0}, {0, 0}, {2, 0}, oCW));
  b2.Block().lbStepRepeats.push_back(Placement(0, 0, 0, true));
  body = Body(Write(cam2));
  ASSERT_EQ(body.size(), 6u) << ::testing::PrintToString(body);
  // Mirrored about the y axis, the start (0, 0) stays put.
  EXPECT_EQ(body[4], "X0Y0D02*");
  // The end (2, 0) becomes (-2, 0), the centre offset (1, 0) becomes (-1, 0), and clockwise is
  // written as G03.
  EXPECT_EQ(body[5], "G03X-2000000Y0I-1000000J0D01*");
}

TEST_F(GerberJobTest, LinesAndArcsAlwaysDrawWithAnApertureOfTheirOwn) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  const int32_t outline = b.AddSymbol(Square(0, 0, 1, 1));
  // A polygon named by a line has no aperture of its own in the table of
  // shapes; the line still gets one, no thinner than 0.0001 inch.
  b.Add(outline, ShapeAt(0, 0)).Add(outline, LineFromTo({0, 0}, {1, 1}));
  const int32_t pt = b.AddSymbol([] {
    TVectSymbol s;
    TVectManager::Create_TVectSymbol(s, "Pt", stPoint, 0);
    s.Point().ptRad = 0.015;
    return s;
  }());
  // The point's radius 0.015 gives the arc a circle of diameter 0.030, aperture D11.
  b.Add(pt, ArcObject({1, 0}, {0, 0}, {2, 0}, oCCW));
  const std::vector<std::string> lines = Write(cam);
  EXPECT_NE(Find(lines, "%ADD10C,0.000100*%"), -1);
  EXPECT_NE(Find(lines, "%ADD11C,0.030000*%"), -1);
  const int g37 = Find(lines, "G37*");
  ASSERT_GT(g37, 0);
  // After the region closes, the line selects D10 and moves to its start. The arc's aperture D11
  // is selected after the line's draw.
  EXPECT_EQ(lines[static_cast<std::size_t>(g37) + 1], "G54D10*");
  EXPECT_EQ(lines[static_cast<std::size_t>(g37) + 2], "G01X0Y0D02*");
  EXPECT_EQ(lines[static_cast<std::size_t>(g37) + 4], "G54D11*");
}

TEST_F(GerberJobTest, RectangleLinesFlashWhenUnturnedAndFillAClosedRegionOtherwise) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  const int32_t r = b.AddSymbol(Rect(0.05, 0.05));
  // A line of zero length drawn with an unturned rectangle is written as a single flash at (1, 1).
  b.Add(r, LineFromTo({1, 1}, {1, 1}));
  std::vector<std::string> body = Body(Write(cam));
  EXPECT_EQ(body.back(), "X1000000Y1000000D03*");

  // Turned by 90 degrees the square must turn too: a region, closed.
  l.LyrBlocks[0].lbStepRepeats.push_back(Placement(0, 0, 90));
  // Rotating (1, 1) by 90 degrees about the origin gives (-1, 1), and the first corner lies 0.05
  // from it on each axis, at X-1050000Y950000.
  body = Body(Write(cam));
  const int g36 = Find(body, "G36*");
  const int g37 = Find(body, "G37*");
  ASSERT_GE(g36, 0);
  // The region is a move and four draws; the fourth draw returns to the start.
  ASSERT_EQ(g37 - g36, 6) << ::testing::PrintToString(body);
  EXPECT_EQ(body[static_cast<std::size_t>(g36) + 1], "G01X-1050000Y950000D02*");
  EXPECT_EQ(body[static_cast<std::size_t>(g37) - 1], "Y950000D01*") << "the contour ends where it began";
}

TEST_F(GerberJobTest, MixedRegionIsFlattenedAndClosed) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  TVectSymbol mix;
  TVectManager::Create_TVectSymbol(mix, "Mix", stMixPolygon, 0);
  TVectManager::Add_TLineCuveList01(mix.MixList().MixPoly, {0, 0});
  TVectManager::Add_TLineCuveList01(mix.MixList().MixPoly, {1, 0});
  TVectManager::Add_TLineCuveList03(mix.MixList().MixPoly, {1, 0}, {1, 1}, {0.5, 1}, {0.2, 0.5});
  const int32_t m = b.AddSymbol(mix);
  b.Add(m, ShapeAt(0, 0));
  const std::vector<std::string> body = Body(Write(cam));
  const int g36 = Find(body, "G36*");
  const int g37 = Find(body, "G37*");
  ASSERT_GE(g36, 0);
  EXPECT_EQ(body[static_cast<std::size_t>(g36) + 1], "G01X0Y0D02*");
  EXPECT_EQ(body[static_cast<std::size_t>(g36) + 2], "X1000000Y0D01*");
  EXPECT_GT(g37 - g36, 10) << "the curve is drawn as a run of short segments";
  // The curve's last segment ends at its final point (0.2, 0.5). The closing draw back to (0, 0)
  // then repeats G01 and writes both axes.
  EXPECT_EQ(body[static_cast<std::size_t>(g37) - 2], "X200000Y500000D01*");
  EXPECT_EQ(body[static_cast<std::size_t>(g37) - 1], "G01X0Y0D01*");
}

TEST_F(GerberJobTest, PathsAreStrokedWithTheirWidthLeavingOutUnchangedAxes) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  TVectSymbol path;
  TVectManager::Create_TVectSymbol(path, "Path", stPolyLine, 0);
  path.srLineWidth = 0.02;
  for (const TFPoint& p : {TFPoint{0, 0}, TFPoint{1, 0}, TFPoint{1, 1}}) {
    TVecPoint v;
    v.XY = p;
    path.PointList().Points.Add(v);
  }
  const int32_t id = b.AddSymbol(path);
  b.Add(id, ShapeAt(2, 3, Placement(0, 0, 90)));
  // The path at (2, 3) turned by 90 degrees maps (0, 0), (1, 0) and (1, 1) to (2, 3), (2, 4) and
  // (1, 4). Each segment is a move and a draw of its own, and each draw writes only the axis that
  // changed.
  const std::vector<std::string> expected = {"%INL0*%",     "%LNblk0*%",   "%LPD*%",       "G54D10*",
                                             "G01X2000000Y3000000D02*", "Y4000000D01*", "G01X2000000Y4000000D02*",
                                             "X1000000D01*"};
  std::vector<std::string> lines = Write(cam);
  EXPECT_NE(Find(lines, "%ADD10C,0.020000*%"), -1);
  EXPECT_EQ(Body(lines), expected);
  gerber->SetOmitSameXY(false);
  lines = Write(cam);
  EXPECT_EQ(Body(lines), expected) << "a stroked path leaves out unchanged axes whatever the setting";
}

// A macro without primitives makes gerbv drop the region after its flash:
// a shape that gives none gets no macro, no aperture and no flash, and the
// log says so; the file still defines an aperture.
TEST_F(GerberJobTest, ShapeWithoutPrimitivesGetsNoMacroAndNoFlash) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  TVectSymbol picture;
  TVectManager::Create_TVectSymbol(picture, "Picture", stBitmap, 0);
  const int32_t id = b.AddSymbol(picture);
  b.Add(id, ShapeAt(1, 1));
  const std::vector<std::string> lines = Write(cam);
  int defined = 0;
  for (const std::string& line : lines) {
    EXPECT_NE(line.rfind("%AM", 0), 0u) << line;
    EXPECT_EQ(line.find("D03"), std::string::npos) << line;
    EXPECT_EQ(line.find("M_0_"), std::string::npos) << line;
    // One D11 definition is still written, although nothing flashes it.
    defined += line.rfind("%ADD11C,", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(defined, 1);
  // The log names the macro the shape would have had and says no aperture was written.
  EXPECT_NE(std::find(log.begin(), log.end(), "   M_0_ (Picture): draws nothing, no aperture written"), log.end())
      << ::testing::PrintToString(log);
}

// A block holding a stroke of no width is written as its members at the
// flash's placement (turned by 90 degrees about (2, 3)): the square as a
// region, the stroke as a move and a draw with the thinnest circle, the
// aperture line objects of no width are drawn with; the stroke is a hole
// member, so its draw clears and the boolean layer's polarity comes back
// after it. No macro, no flash.
TEST_F(GerberJobTest, BlockOfAStrokeWithoutWidthIsWrittenAsItsMembers) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  TVectSymbol block;
  TVectManager::Create_TVectSymbol(block, "Block", stSymbolGroup, 0);
  TVectManager::Add_TVectSymbolList(block.Group().SymbolGrp, Square(0, 0, 1, 1));
  TVectSymbol cut;
  TVectManager::Create_TVectSymbol(cut, "Cut", stRndLine, 0);
  cut.Line().lineSXY = {0.2, 0.5};
  cut.Line().lineEXY = {0.8, 0.5};
  cut.srIslandHole = ihHole;
  TVectManager::Add_TVectSymbolList(block.Group().SymbolGrp, cut);
  b.Add(b.AddSymbol(block), ShapeAt(2, 3, Placement(0, 0, 90)));
  // The output must be the same whether grouped symbols are written as macros or not.
  for (const bool macros : {false, true}) {
    gerber->SetOutputGroupedSymbosAsMacro(macros);
    const std::vector<std::string> lines = Write(cam);
    EXPECT_EQ(Count(lines, "%ADD10C,0.000100*%"), 1);
    const std::vector<std::string> body = Body(lines);
    const int g37 = Find(body, "G37*");
    const int select = Find(body, "G54D10*");
    ASSERT_GE(g37, 0);
    ASSERT_EQ(select, g37 + 1);
    const std::vector<std::string> cutLines(body.begin() + select, body.end());
    // Worked through: the stroke from (0.2, 0.5) to (0.8, 0.5) turned 90 degrees about (2, 3) runs
    // from (1.5, 3.2) to (1.5, 3.8), so only Y changes on the draw.
    EXPECT_EQ(cutLines, (std::vector<std::string>{"G54D10*", "%LPC*%", "G01X1500000Y3200000D02*", "Y3800000D01*",
                                                  "%LPD*%"}));
    for (const std::string& line : lines) {
      EXPECT_NE(line.rfind("%AM", 0), 0u) << line;
      EXPECT_EQ(line.find("D03"), std::string::npos) << line;
    }
  }
  // A block that is written as members must not be reported as drawing nothing.
  for (const std::string& line : log) EXPECT_EQ(line.find("draws nothing"), std::string::npos) << line;
}

// ---------------------------------------------------------------- failures and names

TEST_F(GerberJobTest, AFileThatCannotBeWrittenFailsTheCall) {
  TVectCam cam;
  BuildExampleLayer(cam);
  const std::string missing = temp.File("no/such/folder/out.gbx");
  EXPECT_FALSE(gerber->SaveGerber274X_TVectCam(missing, cam, 0, 0, false, nullptr));
  // The failure is logged, and every symbol's Dummy is back at -1 even though nothing was written.
  EXPECT_TRUE(Logged("*** Save " + missing + " Fail"));
  for (const TVectSymbol& s : cam.CamSteps[0].StepLayers[0].LyrVectSymbols) EXPECT_EQ(s.Dummy, -1);

  // A file that stops growing (the file-size limit of the process stands in
  // for a full disk): the call fails and removes what it wrote.
  {
    const std::string small = temp.File("small.gbx");
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ is ignored, so a write past the limit fails with an error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    // A 300-byte limit is reached inside the header, well before the file is complete.
    tight.rlim_cur = 300;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    // The limit and the handler are restored right after the call and before any assertion, so a
    // failed check cannot leave later tests unable to write.
    const bool written = gerber->SaveGerber274X_TVectCam(small, cam, 0, 0, false, nullptr);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_FALSE(std::filesystem::exists(small));
  }

  // A coordinate the format cannot hold: no half file is left behind.
  const std::string far = temp.File("far.gbx");
  TVectLayer& l = cam.CamSteps[0].StepLayers[0];
  // With 2 integer digits, the largest coordinate the format can write is 99.999999. A flash at x
  // = 5000 needs 4 digits, so the call fails and deletes the partial file.
  l.LyrBlocks[0].lbBooleanLayers[2].BLyrObjects.head()->Shape().oCXY = {5000.0, 0.0};
  EXPECT_FALSE(gerber->SaveGerber274X_TVectCam(far, cam, 0, 0, false, nullptr));
  EXPECT_FALSE(std::filesystem::exists(far));
}

TEST_F(GerberJobTest, NamesCannotBreakTheStatementsTheyStandIn) {
  TVectCam cam;
  BuildExampleLayer(cam);
  cam.CamSteps[0].StepLayers[0].LyrName = "top*%side";
  cam.CamSteps[0].StepLayers[0].LyrBlocks[0].lbName = "b*1";
  cam.CamName = "job\r\nG04";
  const std::vector<std::string> lines = Write(cam);
  // * and % end a statement, and CR and LF end a line, so each is replaced by an underscore:
  // top*%side becomes top__side and b*1 becomes b_1.
  EXPECT_NE(Find(lines, "%INtop__side*%"), -1);
  EXPECT_NE(Find(lines, "%LNb_1*%"), -1);
  EXPECT_NE(Find(lines, "G04 Layer: top__side*"), -1);
  EXPECT_NE(Find(lines, "G04 Cam: job__G04*"), -1);
}

TEST_F(GerberJobTest, ProgressEveryFiveThousandObjectsAndAnEndCall) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  const int32_t dot = b.AddSymbol(Circle(0.001));
  // 10000 flashes of a tiny dot, so progress is reported twice during the write.
  for (int i = 0; i < 10000; ++i) b.Add(dot, ShapeAt(i * 0.01, 0));
  std::vector<std::pair<std::string, int>> calls;
  gerber->SetOnRunningProgress([&](const std::string& c, uint8_t p, const uint32_t* ms) {
    // The third argument stays null for every call of this writer.
    EXPECT_EQ(ms, nullptr);
    calls.emplace_back(c, p);
  });
  Write(cam);
  // A call comes after each 5000 objects, then a closing call with an empty caption and 0.
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{"Save GBX...", 51}, {"Save GBX...", 101}, {"", 0}}));
}

}  // namespace
