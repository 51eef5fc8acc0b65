// The aperture table, the aperture definitions and the aperture macros of
// the RS-274X writer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "WriterTestSupport.h"
#include "VectGerberManager.h"
#include "VectManager.h"

namespace {

using namespace writer_test;
using GM = TVectGerberManager;

// ---------------------------------------------------------------- table operations

TEST(GerberDCodeTable, StandardEntriesAreSharedByKindAndSize) {
  // Each call fills its index with the table entry the aperture shares, adding an entry only when
  // no earlier one matches; -1 marks an index not yet filled.
  TDCodeTable table;
  int32_t a = -1, b = -1, c = -1, d = -1, e = -1;
  GM::AddToDCodeTable_Standard(&table, a, gtStdCircle, 0.1, 0, 0, 0);
  // The diameter differs from the first by only 1e-12, so it counts as equal and b gets entry 0.
  GM::AddToDCodeTable_Standard(&table, b, gtStdCircle, 0.1 + 1e-12, 0, 0, 99);  // value 4 not compared
  GM::AddToDCodeTable_Standard(&table, c, gtStdCircle, 0.2, 0, 0, 0);
  GM::AddToDCodeTable_Standard(&table, d, gtStdRect, 0.1, 0, 0, 0);
  // This equals d except in the fourth value, which rectangles compare, so e gets a new entry, 3.
  GM::AddToDCodeTable_Standard(&table, e, gtStdRect, 0.1, 0, 0, 1);  // rectangles compare all four
  // Traced: a adds entry 0, b reuses 0, the larger circle c adds 1, the rectangle d adds 2, and e
  // adds 3.
  EXPECT_EQ(std::vector<int32_t>({a, b, c, d, e}), std::vector<int32_t>({0, 0, 1, 2, 3}));

  // Polygons keep their vertex count as a whole number.
  int32_t p = -1, q = -1;
  GM::AddToDCodeTable_Standard(&table, p, gtStdNPolygon, 0.3, 5.6, 0, 0);
  GM::AddToDCodeTable_Standard(&table, q, gtStdNPolygon, 0.3, 6.0, 0, 0);
  EXPECT_EQ(p, 4);
  EXPECT_EQ(q, 4);
  // The stored count is 6.0, not 5.6, so the first call rounded it. With 6 equal to q's count, the
  // second call found entry 4 again.
  EXPECT_EQ(table[4].value2, 6.0);
  // A polygon's fourth value is its hole.
  int32_t holed = -1;
  // This matches entry 4 except for a hole of 0.1, so it becomes a sixth entry, index 5.
  GM::AddToDCodeTable_Standard(&table, holed, gtStdNPolygon, 0.3, 6.0, 0, 0.1);
  EXPECT_EQ(holed, 5);

  // Nothing once an entry is named, for the other kinds, or without a table.
  int32_t named = 0, macro = -1, none = -1;
  // named already holds 0, so the call leaves both it and the table unchanged.
  GM::AddToDCodeTable_Standard(&table, named, gtStdOval, 1, 1, 0, 0);
  // gtMacro is not a standard kind, so the index stays -1 and nothing is added.
  GM::AddToDCodeTable_Standard(&table, macro, gtMacro, 1, 1, 0, 0);
  GM::AddToDCodeTable_Standard(nullptr, none, gtStdOval, 1, 1, 0, 0);
  EXPECT_EQ(named, 0);
  EXPECT_EQ(macro, -1);
  EXPECT_EQ(none, -1);
  // Six entries in all: indices 0 to 5 from the earlier calls, and none from the last three.
  EXPECT_EQ(table.size(), 6u);
}

TEST(GerberDCodeTable, MacroEntriesKeepOneVariantPerTurnAndNumbering) {
  TDCodeTable table;
  TVectSymbol s1, s2;
  // i1 and none start with values on purpose. Unlike the standard call, the macro call overwrites
  // an index that already holds one: 5 becomes 2 and 7 becomes -1.
  int32_t i1 = 5, i2 = -1, again = -1, none = 7;
  int32_t std1 = -1, std2 = -1, std3 = -1;
  GM::AddToDCodeTable_Standard(&table, std1, gtStdCircle, 0.1, 0, 0, 0);
  GM::AddToDCodeTable_Standard(&table, std2, gtStdCircle, 0.2, 0, 0, 0);
  const TStepRepeat turned = Placement(0, 0, 90);
  const TStepRepeat mirrored = Placement(0, 0, 90, true);
  // Entries 0 and 1 already exist, so s1 becomes entry 2 and keeps step 1 and layer 2 from this
  // first call.
  GM::AddToDCodeTable_Macro(&table, i1, &s1, 1, 2, &turned);
  // The same symbol with the same turn finds entry 2 and adds no second variant for that turn.
  GM::AddToDCodeTable_Macro(&table, again, &s1, 0, 0, &turned);
  // A mirror with the same turn is a different variant, so with the turned one, entry 2 now holds
  // two.
  GM::AddToDCodeTable_Macro(&table, again, &s1, 0, 0, &mirrored);
  // Without a placement the call still finds entry 2 but adds no variant.
  GM::AddToDCodeTable_Macro(&table, again, &s1, 0, 0, nullptr);
  GM::AddToDCodeTable_Standard(&table, std3, gtStdCircle, 0.3, 0, 0, 0);
  // A null symbol adds nothing and sets the index to -1.
  GM::AddToDCodeTable_Macro(&table, none, nullptr, 0, 0, nullptr);
  EXPECT_EQ(i1, 2);
  EXPECT_EQ(again, 2);
  EXPECT_EQ(none, -1);
  ASSERT_EQ(table[2].variants.size(), 2u);
  // Later calls passed 0 and 0, yet the step and layer from the first call remain.
  EXPECT_EQ(table[2].step, 1);
  EXPECT_EQ(table[2].layer, 2);
  EXPECT_EQ(table[2].symbol, &s1);
  // s2 has the same content as s1 but is a different object, so entries are told apart by the
  // symbol's address.
  GM::AddToDCodeTable_Macro(&table, i2, &s2, 0, 0, nullptr);
  EXPECT_EQ(i2, 4) << "an equal symbol elsewhere is another entry";

  // Numbering: the variants right after their entry.
  int32_t count = 0;
  // Numbers run from 10 in table order, and each entry's variants are numbered right after it. The
  // count is entries plus variants: 5 + 2 = 7.
  GM::AssignDCodeNo(&table, count, 10);
  EXPECT_EQ(count, 7);
  // A variant's number is kept in its srNX field.
  EXPECT_EQ(std::vector<int32_t>({table[0].DCode, table[1].DCode, table[2].DCode, table[2].variants[0].srNX,
                                  table[2].variants[1].srNX, table[3].DCode, table[4].DCode}),
            std::vector<int32_t>({10, 11, 12, 13, 14, 15, 16}));
  // Without a table the count is set to 0.
  GM::AssignDCodeNo(nullptr, count, 10);
  EXPECT_EQ(count, 0);
  GM::ClearDCodeTable(&table);
  EXPECT_TRUE(table.empty());
  // A null table is accepted and does nothing.
  GM::ClearDCodeTable(nullptr);
}

// ---------------------------------------------------------------- tables of written layers

class GerberApertureTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectGerberManager> gerber;
  TTempFolder temp;
  TVectCam cam;
  TVectLayer* layer = nullptr;

  // Each test writes into layer 0, named L0, of a fresh job.
  void SetUp() override { layer = &NewLayer(cam, 0, "L0"); }
  // Puts back the two settings that some tests change, so a test that leaves them alone gets these
  // values.
  void TearDown() override {
    gerber->SetPolygonBooleanTransparentSymbols(true);
    gerber->SetOutputGroupedSymbosAsMacro(false);
  }

  // Every call writes the whole job to the same file, out.gbx, and returns its lines; a later call
  // overwrites the earlier file.
  std::vector<std::string> Write() {
    const std::string fn = temp.File("out.gbx");
    EXPECT_TRUE(gerber->SaveGerber274X_TVectCam(fn, cam, 0, 0, false, nullptr));
    return ReadLines(fn);
  }
  // The lines from "G04 Defined DCodes" up to the image polarity.
  std::vector<std::string> Apertures() {
    const std::vector<std::string> lines = Write();
    // The first line starting with the header marks the start. The image polarity line marks the
    // end and is left out of the result.
    int from = -1;
    for (std::size_t i = 0; i < lines.size() && from < 0; ++i)
      if (lines[i].rfind("G04 Defined DCodes", 0) == 0) from = static_cast<int>(i);
    const int to = Find(lines, "%IPPOS*%");
    // A missing header or polarity line, or a polarity line before the header, gives an empty
    // list.
    if (from < 0 || to < from) return {};
    return {lines.begin() + from, lines.begin() + to};
  }
  // Returns the body's aperture selections in the order they were written.
  std::vector<std::string> Selections() {
    std::vector<std::string> r;
    for (const std::string& l : Body(Write()))
      if (l.rfind("G54", 0) == 0) r.push_back(l);
    return r;
  }
};

TEST_F(GerberApertureTest, EqualCirclesShareOneApertureAndDefinitionsFollowTheTable) {
  TLayerBuilder b(*layer);
  // Circle takes a radius, so 0.025 is written as diameter 0.050000, and c2 shares D10 with c1.
  const int32_t c1 = b.AddSymbol(Circle(0.025));
  const int32_t c2 = b.AddSymbol(Circle(0.025));
  const int32_t c3 = b.AddSymbol(Circle(0.05));
  const int32_t r = b.AddSymbol(Rect(0.05, 0.025));
  TVectSymbol hex;
  TVectManager::Create_TVectSymbol(hex, "Hex", stNSidePolygon, 0);
  hex.NSide().npRad = 0.1;
  hex.NSide().npSideNum = 12;
  // A 12-sided polygon of radius 0.1 becomes the standard P aperture with diameter 0.2, 12
  // vertices and rotation 0.
  const int32_t h = b.AddSymbol(hex);
  TVectSymbol oval;
  TVectManager::Create_TVectSymbol(oval, "Oval", stOval, 0);
  oval.Ellipse().ellipseRadX = 0.1;
  oval.Ellipse().ellipseRadY = 0.05;
  // The oval's radii of 0.1 and 0.05 give the O aperture 0.2 by 0.1.
  const int32_t o = b.AddSymbol(oval);
  b.Add(c1, ShapeAt(0, 0)).Add(c2, ShapeAt(1, 0)).Add(c3, ShapeAt(2, 0)).Add(r, ShapeAt(3, 0));
  b.Add(h, ShapeAt(4, 0)).Add(o, ShapeAt(5, 0));
  // Six symbols give five definitions, numbered from 10 in the order of the symbols here.
  EXPECT_EQ(Apertures(), (std::vector<std::string>{"G04 Defined DCodes : 5*", "%ADD10C,0.050000*%",
                                                    "%ADD11C,0.100000*%", "%ADD12R,0.100000X0.050000*%",
                                                    "%ADD13P,0.200000X12X0*%", "%ADD14O,0.200000X0.100000*%"}));
  // c1 and c2 follow each other with one aperture, so D10 is selected only once.
  EXPECT_EQ(Selections(), (std::vector<std::string>{"G54D10*", "G54D11*", "G54D12*", "G54D13*", "G54D14*"}));
}

TEST_F(GerberApertureTest, TurnedPlacementMakesAMacroVariantAndTheFirstObjectUsesItsBase) {
  TLayerBuilder b(*layer);
  const int32_t r = b.AddSymbol(Rect(0.1, 0.05));
  b.Add(r, ShapeAt(0, 0)).Add(r, ShapeAt(1, 0, Placement(0, 0, 90)));
  const std::vector<std::string> ap = Apertures();
  // Three codes: the standard rectangle D10, the macro of the unturned shape D11, and its variant
  // with rotation 90, D12.
  EXPECT_EQ(ap, (std::vector<std::string>{"G04 Defined DCodes : 3*", "%AMM_1_*",
                                          "21,1,0.200000,0.100000,0.000000,0.000000,0.000000*", "%",
                                          "%AMM_1__M0A9000*", "21,1,0.200000,0.100000,0.000000,0.000000,90.000000*",
                                          "%", "%ADD10R,0.200000X0.100000*%", "%ADD11M_1_*%",
                                          "%ADD12M_1__M0A9000*%"}));
  // Neither object selects D10; the unturned object uses the macro base D11 and the turned one
  // uses D12.
  EXPECT_EQ(Selections(), (std::vector<std::string>{"G54D11*", "G54D12*"}));
}

// A turned symbol's objects use the variant of their turn; the base is
// defined all the same (as the symbol unplaced), so that no object can
// select an aperture the file does not define.
TEST_F(GerberApertureTest, TurnedSymbolGetsItsBaseDefinedAndMirroredNamesAreValid) {
  TLayerBuilder b(*layer);
  // The symbol itself is turned 30 degrees, and the second placement mirrors it without a turn.
  const int32_t r = b.AddSymbol(Rect(0.1, 0.05, 30));
  b.Add(r, ShapeAt(0, 0)).Add(r, ShapeAt(1, 0, Placement(0, 0, 0, true)));
  const std::vector<std::string> ap = Apertures();
  // The unmirrored variant keeps the base's 30 degrees, while the mirrored one has 150, that is
  // 180 - 30.
  EXPECT_EQ(ap, (std::vector<std::string>{"G04 Defined DCodes : 3*", "%AMM_0_*",
                                          "21,1,0.200000,0.100000,0.000000,0.000000,30.000000*", "%",
                                          "%AMM_0__M0A3000*", "21,1,0.200000,0.100000,0.000000,0.000000,30.000000*",
                                          "%", "%AMM_0__M1A3000*",
                                          "21,1,0.200000,0.100000,0.000000,0.000000,150.000000*", "%",
                                          "%ADD10M_0_*%", "%ADD11M_0__M0A3000*%", "%ADD12M_0__M1A3000*%"}));
  // The base D10 is defined, but no object selects it.
  EXPECT_EQ(Selections(), (std::vector<std::string>{"G54D11*", "G54D12*"}));
  // Aperture names: letters, digits, '_', '.' and '$' only.
  for (const std::string& l : ap) {
    if (l.rfind("%AM", 0) == 0) {
      // A name starts with a letter, '_', '.' or '$', and the line ends with '*'.
      EXPECT_TRUE(std::regex_match(l, std::regex(R"(%AM[A-Za-z_.$][A-Za-z0-9_.$]*\*)"))) << l;
    }
  }
}

TEST_F(GerberApertureTest, RoundShapesNeverGetVariants) {
  TLayerBuilder b(*layer);
  TVectSymbol pt;
  TVectManager::Create_TVectSymbol(pt, "Pt", stPoint, 0);
  pt.Point().ptRad = 0.05;
  const int32_t p = b.AddSymbol(pt);
  TVectSymbol donut;
  TVectManager::Create_TVectSymbol(donut, "Donut", stRndDonut, 0);
  donut.Donut().donutOutRad = 0.1;
  donut.Donut().donutInnRad = 0.05;
  donut.srDeg = 30;
  const int32_t d = b.AddSymbol(donut);
  // The point is both turned and mirrored, and the donut is turned 10 degrees on top of its own
  // 30, yet no variant appears.
  b.Add(p, ShapeAt(0, 0, Placement(0, 0, 45, true))).Add(d, ShapeAt(1, 0, Placement(0, 0, 10)));
  const std::vector<std::string> ap = Apertures();
  ASSERT_FALSE(ap.empty());
  EXPECT_EQ(ap[0], "G04 Defined DCodes : 2*");
  // The point's circle of diameter 0.1 is the next-to-last line and the donut's macro is the last,
  // giving two codes in all.
  EXPECT_EQ(Find(ap, "%ADD10C,0.100000*%"), static_cast<int>(ap.size()) - 2);
  EXPECT_EQ(ap.back(), "%ADD11M_1_*%");
  EXPECT_EQ(ap[1], "%AMM_1_*");
  EXPECT_EQ(ap[2].rfind("4,1,", 0), 0u) << "the donut's outline, its hole united into it";
  EXPECT_EQ(Selections(), (std::vector<std::string>{"G54D10*", "G54D11*"}));
}

TEST_F(GerberApertureTest, SurfacesOfIslandAndHoleBecomeApertureWithHole) {
  gerber->SetPolygonBooleanTransparentSymbols(false);
  TLayerBuilder b(*layer);
  TVectSymbol surface;
  TVectManager::Create_TVectSymbol(surface, "S", stIslandHoleSurface, 0);
  surface.Group().SymbolGrp.Add(Circle(0.15));
  TVectSymbol hole = Rect(0.05, 0.05);
  hole.srIslandHole = ihHole;
  surface.Group().SymbolGrp.Add(hole);
  const int32_t s = b.AddSymbol(surface);
  // The same two children the other way round: the first is the hole, so
  // there is no aperture with a hole for it; it is filled as regions.
  TVectSymbol reversed;
  TVectManager::Create_TVectSymbol(reversed, "R", stIslandHoleSurface, 0);
  reversed.Group().SymbolGrp.Add(hole);
  reversed.Group().SymbolGrp.Add(Circle(0.15));
  const int32_t rv = b.AddSymbol(reversed);
  b.Add(s, ShapeAt(0, 0)).Add(rv, ShapeAt(1, 0));
  const std::vector<std::string> ap = Apertures();
  // A circle of radius 0.15 with a 0.05 square hole gives C with diameter 0.3 and a 0.1 by 0.1
  // hole; the reversed surface adds no code.
  EXPECT_EQ(ap, (std::vector<std::string>{"G04 Defined DCodes : 1*", "%ADD10C,0.300000X0.100000X0.100000*%"}));
  const std::vector<std::string> body = Body(Write());
  // The first surface is flashed at the origin, and the second is filled as a region.
  EXPECT_NE(Find(body, "X0Y0D03*"), -1);
  EXPECT_NE(Find(body, "G36*"), -1);
}

TEST_F(GerberApertureTest, ManySidedPolygonBecomesAnOutlineMacro) {
  TLayerBuilder b(*layer);
  TVectSymbol poly;
  TVectManager::Create_TVectSymbol(poly, "P13", stNSidePolygon, 0);
  poly.NSide().npRad = 0.1;
  // Unlike the 12-sided polygon in the earlier test, 13 sides are written as outline primitive 4.
  poly.NSide().npSideNum = 13;
  const int32_t p = b.AddSymbol(poly);
  b.Add(p, ShapeAt(0, 0));
  const std::vector<std::string> ap = Apertures();
  ASSERT_EQ(ap.size(), 4u);
  EXPECT_EQ(ap[1], "%AMM_0_*");
  // Thirteen vertices are written as 14 points with the first repeated, giving 28 coordinates,
  // then rotation 0 and the '*%' that ends the macro.
  EXPECT_TRUE(std::regex_match(ap[2], std::regex(R"(4,1,13,(-?\d+\.\d{6},){28}0\.000000\*%)"))) << ap[2];
  EXPECT_EQ(ap[3], "%ADD10M_0_*%");
}

// ---------------------------------------------------------------- macro primitives

TEST_F(GerberApertureTest, OpenOutlineIsClosedOnOneLineWithTheEndOfItsMacro) {
  TLayerBuilder b(*layer);
  TVectSymbol diamond;
  TVectManager::Create_TVectSymbol(diamond, "D", stDiamond, 0);
  diamond.Rect().rectRadX = 0.1;
  diamond.Rect().rectRadY = 0.05;
  const int32_t d = b.AddSymbol(diamond);
  b.Add(d, ShapeAt(0, 0));
  const std::vector<std::string> ap = Apertures();
  ASSERT_EQ(ap.size(), 4u);
  // Four vertices plus the repeated first give five x,y pairs, followed by rotation 0.
  EXPECT_TRUE(std::regex_match(ap[2], std::regex(R"(4,1,4,((-?\d+\.\d{6},){2}){5}0\.000000\*%)"))) << ap[2];
  // The first corner repeated at the end.
  const std::string first = ap[2].substr(6, ap[2].find(',', ap[2].find(',', 6) + 1) - 6);
  // The first pair, read from index 6 up to the second comma after it, must stand again right
  // before the rotation.
  EXPECT_NE(ap[2].find(first + "," + "0.000000*%"), std::string::npos) << ap[2];
}

TEST_F(GerberApertureTest, GroupMacrosWriteTheirMembersWithTheirOwnExposure) {
  gerber->SetPolygonBooleanTransparentSymbols(false);
  gerber->SetOutputGroupedSymbosAsMacro(true);
  TLayerBuilder b(*layer);
  TVectSymbol group;
  TVectManager::Create_TVectSymbol(group, "G", stSymbolGroup, 0);
  TVectSymbol ring;
  TVectManager::Create_TVectSymbol(ring, "Ring", stArc, 0);
  ring.srLineWidth = 0.01;
  ring.Arc().arcCenter = {0, 0};
  // With the start equal to the end around the centre, the arc is a full ring of radius 0.1 and
  // width 0.01.
  ring.Arc().arcStart = ring.Arc().arcEnd = {0.1, 0};
  group.Group().SymbolGrp.Add(ring);
  TVectSymbol hole = Circle(0.02);
  hole.srIslandHole = ihHole;
  group.Group().SymbolGrp.Add(hole);
  TVectSymbol dot;
  TVectManager::Create_TVectSymbol(dot, "RndLine", stRndLine, 0);
  dot.srLineWidth = 0.02;
  dot.Line().lineSXY = dot.Line().lineEXY = {0.3, 0};
  group.Group().SymbolGrp.Add(dot);
  TVectSymbol bar;
  TVectManager::Create_TVectSymbol(bar, "RectLine", stRectLine, 0);
  bar.srLineWidth = 0.02;
  bar.Line().lineHeight = 0.04;
  bar.Line().lineSXY = bar.Line().lineEXY = {0, 0.3};
  group.Group().SymbolGrp.Add(bar);
  TVectSymbol hex;
  TVectManager::Create_TVectSymbol(hex, "Hex", stNSidePolygon, 0);
  hex.NSide().npRad = 0.05;
  hex.NSide().npSideNum = 6;
  group.Group().SymbolGrp.Add(hex);
  const int32_t g = b.AddSymbol(group);
  b.Add(g, ShapeAt(0, 0)).Add(g, ShapeAt(1, 0, Placement(0, 0, 30)));
  const std::vector<std::string> ap = Apertures();
  // The ring becomes a filled circle of 0.2 + 0.01 = 0.21 and a clear circle of 0.2 - 0.01 = 0.19,
  // and the hole becomes a clear circle of 0.04. The zero-length lines become a circle and a
  // centred rectangle, and empty lines separate the members.
  const std::vector<std::string> expected = {
      "G04 Defined DCodes : 2*",
      "%AMM_0_*",
      "1,1,0.210000,0.000000,0.000000*",
      "1,0,0.190000,0.000000,0.000000*",
      "",
      "1,0,0.040000,0.000000,0.000000*",
      "",
      "1,1,0.020000,0.300000,0.000000*",
      "",
      "21,1,0.020000,0.040000,0.000000,0.300000,0*",
      "",
      "5,1,6,0.000000,0.000000,0.100000,0.000000*",
      "",
      "%",
      "%AMM_0__M0A3000*",
      "1,1,0.210000,0.000000,0.000000*",
      "1,0,0.190000,0.000000,0.000000*",
      "",
      "1,0,0.040000,0.000000,0.000000*",
      "",
      "1,1,0.020000,0.259808,0.150000*",
      "",
  };
  ASSERT_GE(ap.size(), expected.size());
  // Only the start of the list is compared. In the turned variant, the dot at (0.3, 0) moves to
  // (0.3 cos 30, 0.3 sin 30) = (0.259808, 0.15).
  EXPECT_EQ(std::vector<std::string>(ap.begin(), ap.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
  // Turned by 30 degrees: the rectangle at the end of the line turns with it
  // (written as its corners, away from the origin) and the polygon's
  // rotation is the turn.
  EXPECT_NE(Find(ap, "5,1,6,0.000000,0.000000,0.100000,30.000000*"), -1);
  int corners = 0;
  for (const std::string& l : ap) corners += l.rfind("4,1,4,", 0) == 0 ? 1 : 0;
  // The base writes the rectangle as primitive 21, so the single four-corner outline belongs to
  // the turned variant.
  EXPECT_EQ(corners, 1);
}

TEST_F(GerberApertureTest, ThermalsWithFourSpokesUseTheThermalPrimitive) {
  gerber->SetPolygonBooleanTransparentSymbols(false);
  TLayerBuilder b(*layer);
  TVectSymbol th;
  TVectManager::Create_TVectSymbol(th, "T", stOdbRndThermalSqr, 0);
  // Outer diameter 0.1, inner 0.08, gap 0.01 and four spokes at 45 degrees reach primitive 7
  // unchanged.
  th.OdbThermal().odbThmlOutDiaW = 0.1;
  th.OdbThermal().odbThmlInnDiaH = 0.08;
  th.OdbThermal().odbThmlSpokeGap = 0.01;
  th.OdbThermal().odbThmlSpokeNum = 4;
  th.OdbThermal().odbThmlSpokeAngle = 45;
  const int32_t t4 = b.AddSymbol(th);
  th.OdbThermal().odbThmlSpokeNum = 6;
  th.OdbThermal().odbThmlSpokeAngle = 0;
  const int32_t t6 = b.AddSymbol(th);
  b.Add(t4, ShapeAt(0, 0)).Add(t6, ShapeAt(1, 0));
  const std::vector<std::string> ap = Apertures();
  EXPECT_NE(Find(ap, "7,0.000000,0.000000,0.100000,0.080000,0.010000,45.000000*"), -1);
  // The six-spoke thermal's macro gives: a filled outer and a clear inner circle, then three clear
  // lines of 0.1 by 0.01 through the centre, 180 / 3 = 60 degrees apart, each opening two opposite
  // gaps.
  const int six = Find(ap, "%AMM_1_*");
  ASSERT_GE(six, 0);
  // An even number of spokes: one clear line through the centre per two
  // gaps.
  EXPECT_EQ(std::vector<std::string>(ap.begin() + six + 1, ap.begin() + six + 7),
            (std::vector<std::string>{"1,1,0.100000,0.000000,0.000000*", "1,0,0.080000,0.000000,0.000000*",
                                      "21,0,0.100000,0.010000,0.000000,0.000000,0.000000*",
                                      "21,0,0.100000,0.010000,0.000000,0.000000,60.000000*",
                                      "21,0,0.100000,0.010000,0.000000,0.000000,120.000000*", "%"}));
}

TEST_F(GerberApertureTest, LongOutlinesAreWrittenInPiecesAReaderCanHold) {
  TLayerBuilder b(*layer);
  TVectSymbol oval;
  TVectManager::Create_TVectSymbol(oval, "Oval", stOval, 0);
  oval.Ellipse().ellipseRadX = 0.5;
  oval.Ellipse().ellipseRadY = 0.2;
  const int32_t o = b.AddSymbol(oval);
  // A star of 40 points: 80 corners, not convex.
  TVectSymbol star;
  TVectManager::Create_TVectSymbol(star, "Star", stNSideStar, 0);
  star.NSide().npRad = 0.3;
  star.NSide().npInnRad = 0.2;
  star.NSide().npSideNum = 40;
  const int32_t st = b.AddSymbol(star);
  b.Add(o, ShapeAt(0, 0, Placement(0, 0, 30))).Add(st, ShapeAt(2, 0));
  const std::vector<std::string> ap = Apertures();
  int pieces = 0;
  for (const std::string& l : ap) {
    std::smatch m;
    if (!std::regex_search(l, m, std::regex(R"(^4,1,(\d+),)"))) continue;
    ++pieces;
    // The captured number is one outline line's vertex count, which may be at most 48; the star's
    // 80 corners alone need at least two lines.
    EXPECT_LE(std::stoi(m[1].str()), 48) << l.substr(0, 60);
  }
  // Counts outline lines across both apertures.
  EXPECT_GT(pieces, 2);
}

TEST_F(GerberApertureTest, SymbolLayerMacroWritesItsObjectsPlacedAndCannotRecurseForEver) {
  // A symbol layer of the job, named user, holds the objects that the reference symbol draws.
  TVectLayer& symbols = cam.CamSymbolLayers.emplace_back();
  symbols.LyrName = "user";
  {
    TLayerBuilder s(symbols);
    const int32_t pad = s.AddSymbol(Rect(0.05, 0.05));
    const int32_t pen = s.AddSymbol(Circle(0.01));
    // A pad at 0.1, a line from 0 to 0.2 drawn with the 0.01 circle, and a clearing pad at 0.3.
    s.Add(pad, ShapeAt(0.1, 0)).Add(pen, LineFromTo({0, 0}, {0.2, 0})).Add(pad, ShapeAt(0.3, 0), baNot);
  }
  TVectSymbol ref;
  TVectManager::Create_TVectSymbol(ref, "Ref", stOutSymbolLayer, 0);
  // The reference points at the job's symbol layers and takes the first one.
  ref.OutSymbolLayer().pOutSymbolLayers = &cam.CamSymbolLayers;
  ref.OutSymbolLayer().OutSymbolLayerIndex = 0;
  TLayerBuilder b(*layer);
  const int32_t r = b.AddSymbol(ref);
  b.Add(r, ShapeAt(1, 1));
  std::vector<std::string> ap = Apertures();
  // In the macro, the pad is primitive 21 with side 0.1 at x 0.1. The line is a 0.02 circle at
  // each end with a line primitive between them. The clearing pad has exposure 0 at 0.3, and the
  // placement at (1,1) does not appear.
  EXPECT_EQ(ap, (std::vector<std::string>{"G04 Defined DCodes : 1*", "%AMM_0_*",
                                          "21,1,0.100000,0.100000,0.100000,0.000000,0.000000*",
                                          "1,1,0.020000,0.000000,0.000000*", "1,1,0.020000,0.200000,0.000000*",
                                          "2,1,0.020000,0.000000,0.000000,0.200000,0.000000,0*",
                                          "21,0,0.100000,0.100000,0.300000,0.000000,0.000000*", "%",
                                          "%ADD10M_0_*%"}));

  // The symbol layer placing itself cannot be written whole: the write
  // fails and leaves no file.
  symbols.LyrVectSymbols.push_back(ref);
  // The reference just appended is the layer's last symbol, so the layer now places a symbol that
  // refers to itself.
  TLayerBuilder(symbols).Add(static_cast<int32_t>(symbols.LyrVectSymbols.size() - 1), ShapeAt(0, 1));
  const std::string fn = temp.File("loop.gbx");
  // The layer would contain itself without end, so the write reports failure.
  EXPECT_FALSE(gerber->SaveGerber274X_TVectCam(fn, cam, 0, 0, false, nullptr));
  // A failed write leaves no partial file behind.
  EXPECT_FALSE(std::filesystem::exists(fn));
}

}  // namespace
