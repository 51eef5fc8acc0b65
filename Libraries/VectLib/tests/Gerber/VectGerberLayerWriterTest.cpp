// The single-layer RS-274X writer: the exact lines of small layers, its
// aperture macros, placements of blocks, the sound handling of draws,
// positions and polarity, failures, and gerbv drawing what the layer holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Format.h"
#include "WriterTestSupport.h"
#include "M2dManager.h"
#include "VectGerberManager.h"
#include "VectManager.h"

namespace {

using namespace writer_test;

// Every selected and every defined D-code; a selection without a
// definition fails the test.
void ExpectSelectionsDefined(const std::vector<std::string>& lines) {
  // Definitions are collected while walking the lines in file order, so a selection passes only if
  // its %ADD line came earlier. A D-code defined only after it is selected is reported, and so is
  // one never defined. Only a line that is exactly "G54D<n>*" counts as a selection.
  std::set<std::string> defined;
  const std::regex add(R"(%ADD(\d+).*)"), select(R"(G54D(\d+)\*)");
  std::smatch m;
  for (const std::string& l : lines) {
    if (std::regex_match(l, m, add)) defined.insert(m[1]);
    if (std::regex_match(l, m, select)) {
      EXPECT_TRUE(defined.count(m[1])) << "undefined aperture: " << l;
    }
  }
}

// The lines from "G04 FileName" on (the lines before it name the program,
// its maker and the time).
std::vector<std::string> FromFileName(const std::vector<std::string>& lines) {
  // The rfind at position 0 tests only for a prefix, and the first matching line wins. With no
  // such line the test fails and an empty vector is returned, so any later comparison with
  // expected lines fails as well.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("G04 FileName: ", 0) == 0) return {lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end()};
  ADD_FAILURE() << "no file name line";
  return {};
}

// The writer gives a point an aperture of twice its radius: 0.025 becomes "C,0.050000" in the test
// below.
TVectSymbol Point(double rad) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, "Pt", stPoint, 0);
  s.Point().ptRad = rad;
  return s;
}

// Each test gets the gerber service and its own temporary folder.
class GerberLayerWriterTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectGerberManager> gerber;
  TTempFolder temp;

  // Tests switch these three settings. Putting them back to the defaults the manager test checks
  // (true, true, false) keeps one test's switch from reaching the next.
  void TearDown() override {
    gerber->SetOmitSameXY(true);
    gerber->SetOutputMacro(true);
    gerber->SetOutputTextInPolygon(false);
  }

  // Every write in a test goes to the same name unless another is given, so a later write replaces
  // the earlier file. Besides saving and reading back, each write checks that every selected
  // aperture is defined. It also checks that each symbol's Dummy is -1 after the save.
  std::vector<std::string> Write(TVectLayer& layer, const std::string& name = "layer.gbx") {
    const std::string fn = temp.File(name);
    EXPECT_TRUE(gerber->SaveGerber274X_TVectLayer(fn, layer));
    std::vector<std::string> lines = ReadLines(fn);
    ExpectSelectionsDefined(lines);
    for (const TVectSymbol& s : layer.LyrVectSymbols) EXPECT_EQ(s.Dummy, -1);
    return lines;
  }
};

// The rectangle's arguments are doubled into the aperture, so Rect(0.1, 0.05) gives
// R,0.200000X0.100000. D-codes are numbered from 10 in the order the symbols are added.
// Coordinates are inches times 10^6, as %FSLAX26Y26 states: 0.1 becomes X100000 and 0.5 becomes
// X500000.
TEST_F(GerberLayerWriterTest, RectangleAndPointFlashedOnce) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  const int32_t rect = b.AddSymbol(Rect(0.1, 0.05));
  const int32_t dot = b.AddSymbol(Point(0.025));
  b.Add(rect, ShapeAt(0.1, 0.2)).Add(dot, ShapeAt(0.5, 0.5));
  const std::string fn = temp.File("layer.gbx");
  const std::vector<std::string> lines = Write(l);
  // The block has no name, so it gets an empty %LN before the boolean layer's own %LN and
  // polarity. The layer name L0 appears twice in the header and again in %IN.
  const std::vector<std::string> want = {
      "G04 FileName: " + fn + "*",
      "G04 DataSource: vtRaster*",
      "G04 Layer: L0*",
      "G04 DataUnit: Inch*",
      "G04 OuputUnit: Inch*",
      "G04 Layer: L0*",
      "%FSLAX26Y26*%",
      "%MOIN*%",
      "G70*",
      "G04 Unit:Inch*",
      "%OFA0B0*%",
      "%SFA1.0B1.0*%",
      "G90*",
      "G04 Defined DCodes : 2*",
      "%ADD10R,0.200000X0.100000*%",
      "%ADD11C,0.050000*%",
      "%IPPOS*%",
      "G75*",
      "%INL0*%",
      "%LN*%",
      "%LNbLyr0_0*%",
      "%LPD*%",
      "G54D10*",
      "X100000Y200000D03*",
      "G54D11*",
      "X500000Y500000D03*",
      "M02*",
  };
  EXPECT_EQ(FromFileName(lines), want);
  // The lines before the file name are checked only loosely. The first must start with a fixed
  // maker prefix, and the time template must not survive unfilled.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("G04 Quillmark Technology ", 0), 0u) << lines[0];
  EXPECT_EQ(Count(lines, "G04 OuputTime: HH:MM:SS\"MSE*"), 0);
}

// Each case writes a layer holding one symbol flashed at the origin, and asks only that the listed
// lines appear somewhere.
TEST_F(GerberLayerWriterTest, HeaderAndStandardApertures) {
  struct TCase {
    const char* What;
    TVectSymbol Symbol;
    TValueUnit Unit;
    std::vector<std::string> Lines;  // each must be present
  };
  TVectSymbol diamond;
  TVectManager::Create_TVectSymbol(diamond, "D", stDiamond, 0);
  diamond.Rect().rectRadX = diamond.Rect().rectRadY = 0.05;
  TVectSymbol hexagon;
  TVectManager::Create_TVectSymbol(hexagon, "H", stNSidePolygon, 0);
  hexagon.NSide().npRad = 0.1;
  hexagon.NSide().npSideNum = 6;
  hexagon.srDeg = 30;
  TVectSymbol donut;
  TVectManager::Create_TVectSymbol(donut, "R", stRndDonut, 0);
  donut.Donut().donutOutRad = 0.2;
  donut.Donut().donutInnRad = 0.1;
  TVectSymbol oval;
  TVectManager::Create_TVectSymbol(oval, "O", stOval, 0);
  oval.Ellipse().ellipseRadX = 0.3;
  oval.Ellipse().ellipseRadY = 0.1;
  TVectSymbol quarter = Rect(0.1, 0.05, 90);
  // Worked values for each case. The diamond has half sizes 0.05, so it becomes a 4-corner polygon
  // 0.1 across. The hexagon has npRad 0.1, giving a polygon 0.2 across that keeps srDeg 30. The
  // donut's radii 0.2 and 0.1 become a circle of diameter 0.4 with a 0.2 hole. A rectangle turned
  // 90 degrees swaps its sides: 0.2 by 0.1 becomes 0.1 by 0.2.
  const std::vector<TCase> cases = {
      {"millimetres", Rect(1.0, 0.5), uMM, {"%MOMM*%", "G71*", "G04 OuputUnit: MM*", "G04 Unit:MM*", "%ADD10R,2.000000X1.000000*%"}},
      {"square diamond", diamond, uInch, {"%ADD10P,0.100000X4X0*%"}},
      {"hexagon", hexagon, uInch, {"%ADD10P,0.200000X6X30*%"}},
      {"donut", donut, uInch, {"%ADD10C,0.400000X0.200000*%"}},
      {"oval", oval, uInch, {"%ADD10O,0.600000X0.200000*%"}},
      {"rectangle turned a quarter", quarter, uInch, {"%ADD10R,0.100000X0.200000*%"}},
      // No standard aperture turns by 30 degrees: filled as a region.
      {"rectangle turned 30 degrees", Rect(0.1, 0.05, 30), uInch, {"G04 Defined DCodes : 1*", "G36*", "G37*"}},
  };
  for (const TCase& c : cases) {
    TVectCam cam;
    // A millimetre layer is written in millimetres, so Rect(1.0, 0.5) becomes R,2.000000X1.000000
    // under %MOMM and G71.
    TVectLayer& l = NewLayer(cam, 0, "L0", vtRaster, c.Unit);
    TLayerBuilder b(l);
    b.Add(b.AddSymbol(c.Symbol), ShapeAt(0, 0));
    const std::vector<std::string> lines = Write(l);
    for (const std::string& want : c.Lines) EXPECT_NE(Find(lines, want), -1) << c.What << ": " << want;
  }
}

// With OmitSameXY on, the second identical flash in the first boolean layer is dropped. The third
// flash sits in a baNot layer, which is written with %LPC. The aperture is still selected there,
// so no G54D comes before it.
TEST_F(GerberLayerWriterTest, OmittedFlashOnlyWithinOneBooleanLayer) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  const int32_t dot = b.AddSymbol(Point(0.05));
  b.Add(dot, ShapeAt(0.5, 0.5)).Add(dot, ShapeAt(0.5, 0.5));
  // The same flash in a clear layer must clear, so it is written again.
  b.Add(dot, ShapeAt(0.5, 0.5), baNot);
  const std::vector<std::string> body = Body(Write(l));
  const std::vector<std::string> want = {"%INL0*%",   "%LN*%",     "%LNbLyr0_0*%",       "%LPD*%",
                                         "G54D10*",   "X500000Y500000D03*", "%LNbLyr0_1*%", "%LPC*%",
                                         "X500000Y500000D03*"};
  EXPECT_EQ(body, want);

  // With omission off, all three flashes are written.
  gerber->SetOmitSameXY(false);
  EXPECT_EQ(Count(Write(l), "X500000Y500000D03*"), 3);
}

// The block name "Pads*%" holds Gerber's reserved '*' and '%'. Both become '_' in %LN, giving
// "Pads__", and the boolean layer names are built from that cleaned name. The first boolean layer
// is clear and empty, yet it still gets its name and %LPC. The dot goes to a second, dark layer
// created by the baOr add.
TEST_F(GerberLayerWriterTest, EmptyBooleanLayerAndNamedBlock) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  b.Block().lbName = "Pads*%";
  const int32_t dot = b.AddSymbol(Point(0.05));
  b.NewBooleanLayer(baNot);
  b.Add(dot, ShapeAt(0.1, 0.1), baOr);
  const std::vector<std::string> body = Body(Write(l));
  const std::vector<std::string> want = {"%INL0*%", "%LNPads__*%", "%LNbLyrPads___0*%", "%LPC*%",
                                         "%LNbLyrPads___1*%", "%LPD*%", "G54D10*", "X100000Y100000D03*"};
  EXPECT_EQ(body, want);
}

// Placement is read here as a shift of (1, 2), a turn of 90 degrees, no mirror, 3 x 2 copies, and
// pitches 0.5 and 0.25, as the %SR line below bears out.
TEST_F(GerberLayerWriterTest, StepAndRepeatStatementOrExpandedCopies) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  b.Add(b.AddSymbol(Point(0.05)), ShapeAt(0.1, 0));
  b.Block().lbStepRepeats.push_back(Placement(1, 2, 90, false, 3, 2, 0.5, 0.25));
  const std::vector<std::string> turned = Body(Write(l));
  // A turned placement cannot use %SR, so the boolean layer is written once per copy: 3 x 2 = 6
  // times.
  EXPECT_EQ(Count(turned, "%LNbLyr0_0*%"), 6);
  EXPECT_EQ(Count(turned, "%SR*%"), 0);
  // Turned about the datum (0, 0), then moved by the copy's shift.
  EXPECT_NE(Find(turned, "X1000000Y2100000D03*"), -1);
  EXPECT_NE(Find(turned, "X2000000Y2350000D03*"), -1);

  l.LyrBlocks[0].lbStepRepeats[0].srCcwRotDeg = 0;
  // Without a turn there is one %SR statement. The point is written once at (0.1 + 1, 0 + 2), and
  // %SR* ends the repeat.
  const std::vector<std::string> plain = Body(Write(l));
  const std::vector<std::string> want = {"%INL0*%", "%LN*%",   "%SRX3Y2I0.500000J0.250000*%", "%LNbLyr0_0*%",
                                         "%LPD*%",  "G54D10*", "X1100000Y2000000D03*",        "%SR*%"};
  EXPECT_EQ(plain, want);

  // A pitch to the left cannot be stated: the copies are written out.
  l.LyrBlocks[0].lbStepRepeats[0].srDX = -0.5;
  // With pitch -0.5 the copies run x = 1.1, 0.6, 0.1. The third column in the second row is (0.1,
  // 2.25).
  const std::vector<std::string> left = Body(Write(l));
  EXPECT_EQ(Count(left, "%SR*%"), 0);
  EXPECT_EQ(Count(left, "%LNbLyr0_0*%"), 6);
  EXPECT_NE(Find(left, "X100000Y2250000D03*"), -1);
}

// The group holds an oval turned 30 degrees and a hole point of radius 0.05 at (0.1, 0). It is
// flashed through a macro, beside a reference to a separate symbol layer.
TEST_F(GerberLayerWriterTest, MacrosOfGroupsAndSymbolLayers) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  TVectSymbol group;
  TVectManager::Create_TVectSymbol(group, "7Grp", stSymbolGroup, 0);
  TVectSymbol oval;
  TVectManager::Create_TVectSymbol(oval, "O", stOval, 0);
  oval.Ellipse().ellipseRadX = 0.2;
  oval.Ellipse().ellipseRadY = 0.1;
  oval.srDeg = 30;
  group.Group().SymbolGrp.Add(oval);
  TVectSymbol hole = Point(0.05);
  hole.Point().ptXY = {0.1, 0};
  hole.srIslandHole = ihHole;
  group.Group().SymbolGrp.Add(hole);
  const int32_t g = b.AddSymbol(group);

  // A symbol layer of two boolean layers, the second clear.
  TDynVectLayers symbolLayers(1);
  TLayerBuilder sb(symbolLayers[0]);
  const int32_t r = sb.AddSymbol(Rect(0.1, 0.1));
  // The rectangle and the clear point share the centre (1, 1) in the symbol layer.
  sb.Add(r, ShapeAt(1, 1)).Add(sb.AddSymbol(Point(0.02)), ShapeAt(1, 1), baNot);
  TVectSymbol ref;
  TVectManager::Create_TVectSymbol(ref, "", stOutSymbolLayer, 0);
  ref.OutSymbolLayer().pOutSymbolLayers = &symbolLayers;
  ref.OutSymbolLayer().OutSymbolLayerIndex = 0;
  const int32_t refId = b.AddSymbol(ref);
  b.Add(g, ShapeAt(0, 0)).Add(refId, ShapeAt(2, 2));

  const std::vector<std::string> lines = Write(l);
  const int groupAt = Find(lines, "%AMM7Grp_0*");
  ASSERT_NE(groupAt, -1);
  const int refAt = Find(lines, "%AMstOutSymbolLayer_1*");
  ASSERT_NE(refAt, -1) << ::testing::PrintToString(lines);
  // The oval: outline pieces already turned (rotation 0), then the hole's
  // clear circle, which closes the block.
  for (int i = groupAt + 1; i < refAt - 1; ++i) {
    EXPECT_EQ(lines[i].rfind("4,1,", 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find(",0.000000*"), std::string::npos) << lines[i];
  }
  // The hole becomes a circle primitive with exposure 0. Its diameter is 0.1, twice the radius, at
  // (0.1, 0); its '%' ends the group macro.
  EXPECT_EQ(lines[refAt - 1], "1,0,0.100000,0.100000,0.000000*%");
  // Each object at its own first point; the clear layer's point reversed.
  EXPECT_EQ(lines[refAt + 1], "21,1,0.200000,0.200000,1.000000,1.000000,0.000000*");
  EXPECT_EQ(lines[refAt + 2], "1,0,0.040000,1.000000,1.000000*%");
  EXPECT_EQ(lines[refAt + 3], "%ADD10M7Grp_0*%");
  EXPECT_EQ(lines[refAt + 4], "%ADD11stOutSymbolLayer_1*%");
  // Counting lines that end in '%' without starting with one finds one closing line per macro. So
  // each macro is written as one %AM block.
  int closed = 0;
  for (const std::string& line : lines) closed += !line.empty() && line.back() == '%' && line[0] != '%' ? 1 : 0;
  EXPECT_EQ(closed, 2);

  // With macros off, the group is filled as regions and takes no aperture, so nothing selects D10.
  gerber->SetOutputMacro(false);
  const std::vector<std::string> plain = Write(l);
  EXPECT_EQ(Find(plain, "%AMM7Grp_0*"), -1);
  // Without macros the group is filled as regions.
  EXPECT_NE(Find(plain, "G36*"), -1);
  EXPECT_EQ(Find(plain, "G54D10*"), -1);
}

// A polygon symbol drawing a line or an arc, a donut drawing an arc: each
// draws with a circle of its own; a point symbol with its own circle.
TEST_F(GerberLayerWriterTest, DrawsAlwaysHaveADefinedAperture) {
  // Worked apertures. The point of radius 0.02 gets C 0.04 (D10), and Rect(0.02, 0.01) gets R 0.04
  // x 0.02 (D11). The polygon strokes with its line width 0.01 used as a diameter, not doubled
  // (D12). The rectangle's arc gets a circle as wide as the rectangle, 0.04 (D13).
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  TVectSymbol poly = Square(0, 0, 1, 1);
  poly.srLineWidth = 0.01;
  const int32_t p = b.AddSymbol(poly);
  const int32_t dot = b.AddSymbol(Point(0.02));
  const int32_t rect = b.AddSymbol(Rect(0.02, 0.01));
  b.Add(p, LineFromTo({0, 0}, {1, 0}))
      .Add(dot, LineFromTo({1, 0}, {1, 1}))
      .Add(p, ArcObject({0, 0}, {1, 0}, {0, 1}, oCCW))
      .Add(rect, LineFromTo({0, 0}, {0, 1}))
      .Add(rect, ArcObject({0, 0}, {0, 1}, {-1, 0}, oCCW));
  const std::vector<std::string> lines = Write(l);
  EXPECT_NE(Find(lines, "%ADD10C,0.040000*%"), -1);  // the point
  EXPECT_NE(Find(lines, "%ADD11R,0.040000X0.020000*%"), -1);
  EXPECT_NE(Find(lines, "%ADD12C,0.010000*%"), -1);  // the polygon's stroke
  EXPECT_NE(Find(lines, "%ADD13C,0.040000*%"), -1);  // the rectangle's arcs
  const std::vector<std::string> body = Body(lines);
  const std::vector<std::string> want = {
      "%INL0*%",  "%LN*%",          "%LNbLyr0_0*%",   "%LPD*%",           "G54D12*",
      "G01X0Y0D02*",     "X1000000D01*",   "G54D10*",  "G01X1000000Y0D02*", "Y1000000D01*",
      "G54D12*",  "X1000000Y0D02*", "G03X0Y1000000I-1000000J0D01*", "G54D11*", "G01X0Y0D02*",
      "Y1000000D01*", "G54D13*", "X0Y1000000D02*", "G03X-1000000Y0I0J-1000000D01*"};
  EXPECT_EQ(body, want);
}

// The hole polygon is placed by (1, 1). Its region is written under %LPC, and %LPD comes back
// before the dot, so the dot is dark. The outline ends on its first point again, (1, 1).
TEST_F(GerberLayerWriterTest, HoleRegionsClearAndPolarityIsRestored) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  const int32_t hole = b.AddSymbol(Polygon({{0, 0}, {1, 0}, {1, 1}}, ihHole));
  const int32_t dot = b.AddSymbol(Point(0.05));
  b.Add(hole, ShapeAt(1, 1)).Add(dot, ShapeAt(0, 0));
  const std::vector<std::string> body = Body(Write(l));
  const std::vector<std::string> want = {
      "%INL0*%", "%LN*%", "%LNbLyr0_0*%", "%LPD*%", "%LPC*%", "G36*", "G01X1000000Y1000000D02*", "X2000000Y1000000D01*",
      "X2000000Y2000000D01*", "X1000000Y1000000D01*", "G37*", "%LPD*%", "G54D10*", "X0Y0D03*"};
  EXPECT_EQ(body, want);
}

TEST_F(GerberLayerWriterTest, FailuresGiveFalse) {
  TVectCam cam;
  // A layer with a symbol but no objects is refused, and no file is created.
  TVectLayer& empty = NewLayer(cam, 0, "Empty");
  TLayerBuilder(empty).AddSymbol(Point(0.1));
  const std::string fn = temp.File("empty.gbx");
  EXPECT_FALSE(gerber->SaveGerber274X_TVectLayer(fn, empty));
  EXPECT_FALSE(std::filesystem::exists(fn));

  TVectLayer& l = NewLayer(cam, 0, "L0", vtNewCreated);
  TLayerBuilder b(l);
  b.Add(b.AddSymbol(Point(0.1)), ShapeAt(0, 0));
  // An unopenable path fails, and the layer's file name stays empty.
  EXPECT_FALSE(gerber->SaveGerber274X_TVectLayer(temp.File("no/such/folder.gbx"), l));
  EXPECT_TRUE(l.LyrFileName.empty());
  // On systems with /dev/full, a failing write must also return false.
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(gerber->SaveGerber274X_TVectLayer("/dev/full", l));
  }
  // A coordinate beyond what the format holds: no file is left behind.
  b.Add(0, ShapeAt(1e12, 0));
  const std::string far = temp.File("far.gbx");
  EXPECT_FALSE(gerber->SaveGerber274X_TVectLayer(far, l));
  EXPECT_FALSE(std::filesystem::exists(far));
  for (const TVectSymbol& s : l.LyrVectSymbols) EXPECT_EQ(s.Dummy, -1);

  std::vector<std::string> log;
  gerber->SetOnOutputLogInfo([&](const std::string& line) { log.push_back(line); });
  EXPECT_FALSE(gerber->SaveGerber274X_TVectLayer(far, l));
  // Moving the far object to (1, 1) lets the save succeed, and only then is LyrFileName set.
  l.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.tail()->Shape().oCXY = {1, 1};
  const std::string good = temp.File("good.gbx");
  EXPECT_TRUE(gerber->SaveGerber274X_TVectLayer(good, l));
  gerber->SetOnOutputLogInfo(nullptr);
  EXPECT_EQ(l.LyrFileName, good);
  // The refused coordinate is reported on a line of its own between them.
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log.front(), "*** Save [ L0 ] -> " + far);
  // The last five log lines are checked in order: the failure, the next save's start, a line
  // starting "    T: ", the success, and a single space.
  const std::vector<std::string> tail(log.end() - 5, log.end());
  EXPECT_EQ(tail[0], "*** Save " + far + " Fail");
  EXPECT_EQ(tail[1], "*** Save [ L0 ] -> " + good);
  EXPECT_EQ(tail[2].rfind("    T: ", 0), 0u) << tail[2];
  EXPECT_EQ(tail[3], "*** Save " + good + " Success");
  EXPECT_EQ(tail[4], " ");
}

// Stroke-font text: stroked with its circle aperture, or filled as regions;
// either way islands take the boolean layer's polarity and the layer's
// polarity stands again after the text.
TEST_F(GerberLayerWriterTest, StrokeFontTextStrokedOrFilled) {
  // The text is in a clear (baNot) boolean layer together with a dot.
  lumitra::TServiceRef<TVectManager> manager;
  TOdbCamFont font;
  manager->GetDefaultFont(font, uInch);
  TVectSymbol text;
  TVectManager::Create_TVectSymbol(text, "t", stText, 0);
  text.Text().pText = "L";
  text.Text().pFontName = "Default";
  text.Text().txFontSource = fsOdbFont;
  text.Text().pOdbFont = &font;
  text.Text().chrWidth = 0.1;
  text.Text().chrHeight = 0.12;
  text.Text().chrWFactor = 1.0;
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  const int32_t t = b.AddSymbol(text);
  const int32_t dot = b.AddSymbol(Point(0.01));
  b.Add(t, ShapeAt(1, 1), baNot).Add(dot, ShapeAt(0, 0), baNot);

  // "L": a down stroke and a foot stroke from the same corner. The move to
  // the corner is where the foot's draw continues from, so its unchanged Y
  // is left out.
  const std::vector<std::string> lines = Write(l);
  // Stroked text gets a circle aperture of diameter 0.012 (D10). %LPC is written again right
  // before the strokes.
  EXPECT_NE(Find(lines, "%ADD10C,0.012000*%"), -1);
  const std::vector<std::string> stroked = Body(lines);
  const std::vector<std::string> want = {"%INL0*%",      "%LN*%",   "%LNbLyr0_0*%",
                                         "%LPC*%",       "G54D10*", "%LPC*%",
                                         "G01X1006000Y1006000D02*", "Y1113285D01*", "G01X1006000Y1006000D02*",
                                         "X1035139D01*", "G54D11*", "X0Y0D03*"};
  EXPECT_EQ(stroked, want);

  // Filled text gives one region for each of the two strokes and defines no circle for the text.
  // The dot then takes D10.
  gerber->SetOutputTextInPolygon(true);
  const std::vector<std::string> filledFile = Write(l);
  EXPECT_EQ(Find(filledFile, "%ADD10C,0.012000*%"), -1);
  const std::vector<std::string> filled = Body(filledFile);
  EXPECT_EQ(Count(filled, "G36*"), 2);
  EXPECT_EQ(Count(filled, "G37*"), 2);
  // Islands of a clear layer clear; no dark polarity anywhere.
  EXPECT_EQ(Count(filled, "%LPD*%"), 0);
  ASSERT_GE(filled.size(), 6u);
  EXPECT_EQ(filled[4], "%LPC*%");
  EXPECT_EQ(filled[5], "G36*");
  EXPECT_EQ(filled[filled.size() - 2], "G54D10*");
  EXPECT_EQ(filled.back(), "X0Y0D03*");
}

TEST_F(GerberLayerWriterTest, ProgressEveryFiveThousandObjects) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  const int32_t dot = b.AddSymbol(Point(0.01));
  // A 100 x 100 grid with pitch 0.001 keeps every position distinct, so no flash is omitted.
  for (int i = 0; i < 10000; ++i) b.Add(dot, ShapeAt(0.001 * (i % 100), 0.001 * (i / 100)));
  std::vector<std::pair<std::string, int>> calls;
  gerber->SetOnRunningProgress(
      [&](const std::string& caption, uint8_t percent, const uint32_t*) { calls.emplace_back(caption, percent); });
  Write(l);
  gerber->SetOnRunningProgress(nullptr);
  // Progress is reported after each 5000 objects, with the percents 51 and 101 as given here.
  const std::vector<std::pair<std::string, int>> want = {{"Save GBX...", 51}, {"Save GBX...", 101}};
  EXPECT_EQ(calls, want);
}

// ---------------------------------------------------------------- gerbv draws the file

constexpr int Dpi = 100;

// The whole scene is saved, and when gerbv can render it, sampled pixels must show what each
// object covers.
TEST_F(GerberLayerWriterTest, GerbvDrawsTheLayer) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  const int32_t pad = b.AddSymbol(Rect(0.1, 0.05));
  const int32_t dot = b.AddSymbol(Point(0.05));
  TVectSymbol pen = Square(0, 0, 1, 1);
  pen.srLineWidth = 0.04;
  const int32_t penId = b.AddSymbol(pen);
  const int32_t square = b.AddSymbol(Square(0, 0, 0.4, 0.4));
  TVectSymbol surface;
  TVectManager::Create_TVectSymbol(surface, "Surface", stIslandHoleSurface, 0);
  surface.Group().SymbolGrp.Add(Square(-0.15, -0.15, 0.15, 0.15));
  surface.Group().SymbolGrp.Add(Square(-0.05, -0.05, 0.05, 0.05, ihHole));
  const int32_t surfaceId = b.AddSymbol(surface);
  TVectSymbol hex;
  TVectManager::Create_TVectSymbol(hex, "Hex", stNSidePolygon, 0);
  hex.NSide().npRad = 0.1;
  hex.NSide().npSideNum = 20;  // a macro outline of its corners
  const int32_t hexId = b.AddSymbol(hex);
  // A path flashed through a macro of its outline, in pieces.
  TVectSymbol path;
  TVectManager::Create_TVectSymbol(path, "Path", stPolyLine, 0);
  path.srLineWidth = 0.04;
  TM2dManager::Add_VecPointList(path.PointList().Points, 0, 0);
  TM2dManager::Add_VecPointList(path.PointList().Points, 0.3, 0);
  TM2dManager::Add_VecPointList(path.PointList().Points, 0.3, 0.2);
  const int32_t pathId = b.AddSymbol(path);
  const int32_t turned = b.AddSymbol(Rect(0.1, 0.02, 45));

  b.Add(pad, ShapeAt(0.2, 0.2))
      .Add(dot, ShapeAt(0.6, 0.2))
      .Add(penId, LineFromTo({0.1, 0.5}, {0.9, 0.5}))
      .Add(penId, ArcObject({1.3, 0.5}, {1.5, 0.5}, {1.1, 0.5}, oCCW))
      .Add(square, ShapeAt(0.1, 0.9))
      .Add(dot, ShapeAt(0.3, 1.1), baNot)
      .Add(surfaceId, ShapeAt(1.0, 1.0), baOr)
      .Add(hexId, ShapeAt(1.5, 1.5))
      .Add(pathId, ShapeAt(1.1, 0.1))
      .Add(turned, ShapeAt(1.5, 1.0));
  // A second block repeated 2 x 1 by a statement, moved by its shift.
  b.NewBlock("Row");
  b.Add(dot, ShapeAt(0, 0));
  b.Block().lbStepRepeats.push_back(Placement(0.2, 1.6, 0, false, 2, 1, 0.3, 0));

  const std::string fn = temp.File("scene.gbx");
  ASSERT_TRUE(gerber->SaveGerber274X_TVectLayer(fn, l));
  TBitmap bmp;
  const double W = 1.8, H = 1.8;
  // If RenderWithGerbv returns false, the test ends here without failing.
  if (!RenderWithGerbv(fn, temp, W, H, Dpi, bmp)) return;
  ASSERT_EQ(bmp.Width(), static_cast<int>(W * Dpi));
  // Bitmap rows run downward, so y is flipped against H. A pixel counts as Dark when its three
  // channel bytes sum above 3 * 128.
  auto dark = [&](double x, double y) {
    const TColor c = bmp.GetPixel(static_cast<int>(x * Dpi), static_cast<int>((H - y) * Dpi));
    return ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) > 3 * 128;
  };
  struct TSample {
    double X, Y;
    bool Dark;
    const char* What;
  };
  // Worked samples. The pad spans x 0.1 to 0.3 and y 0.15 to 0.25. The arc has centre (1.3, 0.5)
  // and radius 0.2 counter-clockwise, so its top is (1.3, 0.7). The square spans 0.1 to 0.5 by 0.9
  // to 1.3, with the cleared dot at (0.3, 1.1). The surface hole spans ±0.05 about (1, 1). The
  // path legs run from (1.1, 0.1) to (1.4, 0.1), then up to (1.4, 0.3). The repeated dots land at
  // 0.2 and 0.5.
  const TSample samples[] = {
      {0.2, 0.2, true, "pad"},           {0.28, 0.2, true, "pad's long side"},  {0.2, 0.28, false, "above the pad"},
      {0.6, 0.2, true, "dot"},           {0.5, 0.5, true, "line"},              {0.5, 0.55, false, "beside the line"},
      {1.3, 0.7, true, "arc top"},       {1.3, 0.3, false, "below the arc"},    {0.15, 0.95, true, "square"},
      {0.3, 1.1, false, "cleared dot"},  {0.45, 0.95, true, "square corner"},   {0.9, 0.9, true, "surface"},
      {1.0, 1.0, false, "surface hole"}, {1.5, 1.5, true, "hexagon"},           {1.5, 1.63, false, "above the hexagon"},
      {0.2, 1.6, true, "first copy"},    {0.5, 1.6, true, "second copy"},       {0.8, 1.6, false, "no third copy"},
      {0.0 + 0.02, 1.6, false, "the repeat's shift is kept"},
      {1.25, 0.1, true, "path"},         {1.4, 0.2, true, "path's second leg"}, {1.25, 0.2, false, "inside the path's bend"},
      {1.55, 1.05, true, "turned bar"},  {1.55, 0.95, false, "beside the turned bar"},
  };
  for (const TSample& s : samples) EXPECT_EQ(dark(s.X, s.Y), s.Dark) << s.What << " at " << s.X << ", " << s.Y;
}

}  // namespace
