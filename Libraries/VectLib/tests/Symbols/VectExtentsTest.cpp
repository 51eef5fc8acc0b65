#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "M2dGVariable.h"
#include "M2dShapeDecoder.h"
#include "M2dStepRepeater.h"
#include "VectEditor.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"
#include "WriterTestSupport.h"

namespace {

using VM = TVectManager;
using VQ = TVectQueryer;

TFPoint P(double x, double y) { return TFPoint{x, y}; }

struct TBox {
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};

void ExpectBox(const TBox& b, double minX, double minY, double maxX, double maxY, double tol = 1e-9) {
  EXPECT_NEAR(b.MinX, minX, tol);
  EXPECT_NEAR(b.MinY, minY, tol);
  EXPECT_NEAR(b.MaxX, maxX, tol);
  EXPECT_NEAR(b.MaxY, maxY, tol);
}

TVectSymbol Make(TVectSymbolType aType, const std::string& aName = {}) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, aName, aType, 0);
  return s;
}

TVectSymbol Rect(double rx, double ry, double lw = 0.0) {
  TVectSymbol s = Make(stRect);
  s.Rect().rectRadX = rx;
  s.Rect().rectRadY = ry;
  s.srLineWidth = lw;
  return s;
}

TVectObject ShapeAt(double x, double y) {
  TVectObject o;
  o.Shape().oCXY = P(x, y);
  o.objStepRepeat = IdentityStepRepeat;
  return o;
}

void AddShape(TVectLayer& lyr, int32_t symbol, double x, double y) {
  TVectObject o = ShapeAt(x, y);
  TVectObject* last = nullptr;
  ASSERT_TRUE(VM::Add_TVectObject02(lyr, symbol, o, last, nullptr, true, nullptr));
}

TBox SymbolBox(TVectSymbol& s, TValueUnit unit = uInch, const TVectCam* cam = nullptr, bool* found = nullptr) {
  TBox b;
  const bool f = VQ::GetMinMax_TVectSymbol(s, b.MinX, b.MinY, b.MaxX, b.MaxY, unit, cam, nullptr, nullptr);
  if (found) *found = f;
  return b;
}

TEST(VectExtentsTest, EmptyListsFindNothing) {
  TBox b{1, 2, 3, 4};
  EXPECT_FALSE(VQ::GetMinMax_VecPointList({}, b.MinX, b.MinY, b.MaxX, b.MaxY));
  ExpectBox(b, 0, 0, 0, 0);
  b = TBox{1, 2, 3, 4};
  EXPECT_FALSE(VQ::GetMinMax_TBzPointList({}, b.MinX, b.MinY, b.MaxX, b.MaxY));
  ExpectBox(b, 0, 0, 0, 0);
  EXPECT_FALSE(VQ::GetMinMax_TNurbPointList({}, b.MinX, b.MinY, b.MaxX, b.MaxY));
  EXPECT_FALSE(VQ::GetMinMax_TLineCurveList({}, b.MinX, b.MinY, b.MaxX, b.MaxY));
  lumitra::TVectSymbolList none;
  EXPECT_FALSE(VQ::GetMinMax_TVectSymbolList(none, b.MinX, b.MinY, b.MaxX, b.MaxY));
  ExpectBox(b, 0, 0, 0, 0);
  TVectCam noSteps;
  b = TBox{1, 2, 3, 4};
  EXPECT_FALSE(VQ::GetMinMax_TVectCam(noSteps, b.MinX, b.MinY, b.MaxX, b.MaxY));
  ExpectBox(b, 0, 0, 0, 0);
}

TEST(VectExtentsTest, Arcs) {
  TBox b;
  EXPECT_TRUE(VQ::GetMinMax_Arc(P(1, 1), P(3, 1), P(3, 1), oCCW, b.MinX, b.MinY, b.MaxX, b.MaxY));
  ExpectBox(b, -1, -1, 3, 3);
  EXPECT_FALSE(VQ::GetMinMax_Arc(P(1, 1), P(1, 1), P(1, 1), oCCW, b.MinX, b.MinY, b.MaxX, b.MaxY));
  ExpectBox(b, 1, 1, 1, 1);
  // A quarter arc: its points lie on the arc, so the box is that of the quarter.
  EXPECT_TRUE(VQ::GetMinMax_Arc(P(0, 0), P(1, 0), P(0, 1), oCCW, b.MinX, b.MinY, b.MaxX, b.MaxY));
  ExpectBox(b, 0, 0, 1, 1, 1e-12);
  EXPECT_TRUE(VQ::GetMinMax_Arc(P(0, 0), P(1, 0), P(0, 1), oCW, b.MinX, b.MinY, b.MaxX, b.MaxY));
  ExpectBox(b, -1, -1, 1, 1, 1e-3);
}

TEST(VectExtentsTest, SymbolBoxesByType) {
  TVectSymbol r = Rect(1, 0, 0.2);
  ExpectBox(SymbolBox(r), -1.1, -1.1, 1.1, 1.1);
  EXPECT_DOUBLE_EQ(r.srMinMax.Left, -1.1);
  EXPECT_DOUBLE_EQ(r.srMinMax.Top, 1.1);
  r.srDeg = 45;
  const double d = std::sqrt(2.0) + 0.1;
  ExpectBox(SymbolBox(r), -d, -d, d, d);

  TVectSymbol line = Make(stRndLine);
  line.srLineWidth = 2;
  line.Line().lineEXY = P(10, 0);
  ExpectBox(SymbolBox(line), -1, -1, 11, 1);

  TVectSymbol half = Make(stOdbHalfOval);
  half.OdbHalfOval().odbHlfOvalWidth = 4;
  half.OdbHalfOval().odbHlfOvalHeight = 2;
  ExpectBox(SymbolBox(half), -2, -1, 2, 1);

  TVectSymbol donut = Make(stRndDonut);  // not turned
  donut.Donut().donutOutRad = 2;
  donut.srDeg = 30;
  ExpectBox(SymbolBox(donut), -2, -2, 2, 2);

  TVectSymbol moire = Make(stOdbMoire);
  moire.OdbMoire().odbMorOutDiaW = 2;
  moire.OdbMoire().odbMorCrossHairLength = 4;
  moire.OdbMoire().odbMorCrossHairThickness = 0.2;
  moire.OdbMoire().odbMorCrossHairEndType = leRound;
  ExpectBox(SymbolBox(moire), -2.1, -2.1, 2.1, 2.1);

  TVectSymbol group = Make(stSymbolGroup);
  VM::Add_TVectSymbolList(group.Group().SymbolGrp, line);
  TVectSymbol far = Rect(1, 1);
  far.Rect().rectCXY = P(20, 5);
  VM::Add_TVectSymbolList(group.Group().SymbolGrp, far);
  ExpectBox(SymbolBox(group), -1, -1, 21, 6);
  EXPECT_DOUBLE_EQ(group.Group().SymbolGrp.head()->srMinMax.Right, 11) << "members keep their own box";

  bool found = true;
  TVectSymbol none = Make(stNone);
  none.srMinMax = TFRect{1, 1, 1, 1};
  ExpectBox(SymbolBox(none, uInch, nullptr, &found), 0, 0, 0, 0);
  EXPECT_FALSE(found);
  EXPECT_DOUBLE_EQ(none.srMinMax.Left, 0.0);
}

// The box of a stroke-font text as the decoder draws it: its centre lines,
// grown by half the pen the decoder draws them with.
TBox DecodedTextBox(TVectSymbol aText) {
  TConstFPoints& buf = SharedFPoints();
  TDynIslandHoles flags;
  TDynIntegers starts;
  int32_t n = 0;
  bool negative = false;
  EXPECT_TRUE(TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(aText, uInch, buf, flags, starts, n, negative, false,
                                                                 false, nullptr, nullptr, nullptr, false, 0));
  TBox b{1e300, 1e300, -1e300, -1e300};
  for (int32_t i = 0; i < n; ++i) {
    b.MinX = std::min(b.MinX, buf[i].X), b.MinY = std::min(b.MinY, buf[i].Y);
    b.MaxX = std::max(b.MaxX, buf[i].X), b.MaxY = std::max(b.MaxY, buf[i].Y);
  }
  const double h = aText.srLineWidth / 2.0;
  return TBox{b.MinX - h, b.MinY - h, b.MaxX + h, b.MaxY + h};
}

TEST(VectExtentsTest, TextInTheDefaultFontFollowsTheFontSizes) {
  lumitra::TServiceRef<TVectManager> manager;
  TVectCam cam;
  cam.CamName = "Panel-7";
  manager->AddDefaultFont(cam, uInch);
  const TOdbCamFont& font = cam.CamFonts[0];

  TVectSymbol text = Make(stText);
  text.Text().pText = "AB";
  text.Text().pFontName = "Default";
  text.Text().txFontSource = fsOdbFont;
  text.Text().chrWidth = font.ofXSize;
  text.Text().chrHeight = font.ofYSize;
  text.Text().txAnchorXY = P(1, 2);
  const double w = font.ofXSize;
  const double h = font.ofYSize;
  const double e = h / 2;
  ExpectBox(SymbolBox(text), 1 - e, 2 - e, 1 + 2 * w + e, 2 + h + e);

  // Turned by 90 degrees about the anchor.
  text.srDeg = 90;
  ExpectBox(SymbolBox(text), 1 - h - e, 2 - e, 1 + e, 2 + 2 * w + e);
  text.srDeg = 0;

  // Without its font at hand a text is measured by its character cells, a
  // dynamic one as written.
  text.Text().pText = "$$JOB";
  ExpectBox(SymbolBox(text), 1 - e, 2 - e, 1 + 5 * w + e, 2 + h + e);
  // With the job the font is found and the text is measured as drawn: the
  // strokes of what it expands to ("PANEL-7"), grown by half the pen they
  // are drawn with, inside the cells of its seven characters.
  text.Text().chrWFactor = 1.0;
  const TBox drawn = SymbolBox(text, uInch, &cam);
  TVectSymbol expanded = text;
  expanded.Text().pText = "PANEL-7";
  expanded.Text().pOdbFont = &cam.CamFonts[0];
  const TBox want = DecodedTextBox(expanded);
  ExpectBox(drawn, want.MinX, want.MinY, want.MaxX, want.MaxY);
  EXPECT_GT(drawn.MaxX - drawn.MinX, 6 * w);
  EXPECT_LT(drawn.MaxX, 1 + 7 * w + e);
  EXPECT_EQ(text.Text().pOdbFont, nullptr) << "measuring links no font";
}

TEST(VectExtentsTest, ObjectsBlocksAndLayers) {
  TVectLayer lyr;
  lyr.LyrVectSymbols = {Rect(1, 0.5, 0.1), Rect(3, 3, 0.5)};  // the second is used by nobody
  AddShape(lyr, 0, 10, 0);
  AddShape(lyr, 0, 20, 4);
  TBox b;
  ASSERT_TRUE(VQ::GetMinMax_TVectLayer(lyr, b.MinX, b.MinY, b.MaxX, b.MaxY, uInch, nullptr, nullptr, nullptr, nullptr));
  // The objects' boxes, each grown by half its pen once; the unused
  // symbol's wider pen adds nothing.
  ExpectBox(b, 9 - 0.05, -0.5 - 0.05, 21 + 0.05, 4.5 + 0.05);
  EXPECT_DOUBLE_EQ(lyr.LyrMinMax.Right, b.MaxX);
  EXPECT_DOUBLE_EQ(lyr.LyrBlocks[0].lbMinMax.Right, 21.05);
  for (const TVectSymbol& s : lyr.LyrVectSymbols) EXPECT_EQ(s.Dummy, -1);

  // A hidden object does not count; a block step-and-repeat of three
  // columns covers three copies.
  lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.tail()->objStates.Include(ssHide);
  TStepRepeat sr = IdentityStepRepeat;
  sr.srNX = 3;
  sr.srDX = 10;
  lyr.LyrBlocks[0].lbStepRepeats.push_back(sr);
  ASSERT_TRUE(VQ::GetMinMax_TVectLayer(lyr, b.MinX, b.MinY, b.MaxX, b.MaxY, uInch, nullptr, nullptr, nullptr, nullptr));
  ExpectBox(b, 8.95, -0.55, 31.05, 0.55);

  // A line object drawn with a rectangle and an arc object with a round aperture.
  TVectLayer strokes;
  strokes.LyrVectSymbols = {Rect(0.5, 0.25)};
  TVectSymbol round = Make(stPoint);
  round.Point().ptRad = 0.1;
  strokes.LyrVectSymbols.push_back(round);
  TVectObject line;
  line.ObjType = otLine;
  line.Line().oLineSXY = P(0, 0);
  line.Line().oLineEXY = P(4, 0);
  TVectObject arc;
  arc.ObjType = otArc;
  arc.Arc().oArcStart = P(1, 0);
  arc.Arc().oArcEnd = P(1, 0);
  arc.Arc().oArcCXY = P(0, 0);
  arc.objVectSymbId = 1;
  ASSERT_TRUE(VQ::GetMinMax_TVectObject(line, strokes.LyrVectSymbols, b.MinX, b.MinY, b.MaxX, b.MaxY, uInch, nullptr,
                                        nullptr, nullptr));
  ExpectBox(b, -0.5, -0.25, 4.5, 0.25);  // the rectangle's own height, not its width
  ASSERT_TRUE(VQ::GetMinMax_TVectObject(arc, strokes.LyrVectSymbols, b.MinX, b.MinY, b.MaxX, b.MaxY, uInch, nullptr,
                                        nullptr, nullptr));
  ExpectBox(b, -1.1, -1.1, 1.1, 1.1);
  arc.objVectSymbId = 5;
  EXPECT_FALSE(VQ::GetMinMax_TVectObject(arc, strokes.LyrVectSymbols, b.MinX, b.MinY, b.MaxX, b.MaxY, uInch, nullptr,
                                         nullptr, nullptr));
}

// The box of a shape against the box of its decoded outline, the shape
// placed at (3, -2) by its own placement (turn, mirror). Curves are
// flattened by the decoder, so the two may differ by a chord's height.
struct TTurnCase {
  const char* Name;
  TVectSymbol Symbol;
  double PlaceDeg = 0.0;
  bool Mirror = false;
  // The decoder gives centre lines, drawn with the pen it leaves in the
  // symbol's line width (stroke-font texts).
  bool CentreLines = false;
};

TVectSymbol Ellipse(TVectSymbolType aType, double rx, double ry, double deg) {
  TVectSymbol s = Make(aType);
  s.Ellipse().ellipseRadX = rx;
  s.Ellipse().ellipseRadY = ry;
  s.srDeg = deg;
  return s;
}

TVectSymbol Turned(TVectSymbol s, double deg) {
  s.srDeg = deg;
  return s;
}

TVectSymbol Stroke(TVectSymbolType aType, TFPoint a, TFPoint b, double w, double h = 0.0) {
  TVectSymbol s = Make(aType);
  s.Line().lineSXY = a;
  s.Line().lineEXY = b;
  s.Line().lineHeight = h;
  s.srLineWidth = w;
  return s;
}

TVectSymbol QuarterArc(double w) {
  TVectSymbol s = Make(stArc);
  s.Arc().arcCenter = P(0, 0);
  s.Arc().arcStart = P(1, 0);
  s.Arc().arcEnd = P(0, 1);
  s.Arc().arcOrient = oCCW;
  s.srLineWidth = w;
  return s;
}

TVectSymbol OdbRect(TVectSymbolType aType, double rx, double ry, double corner, TCorners corners, double deg) {
  TVectSymbol s = Make(aType);
  s.OdbRect().odbRectRadX = rx;
  s.OdbRect().odbRectRadY = ry;
  s.OdbRect().odbRectCornerRad = corner;
  s.OdbRect().odbRectCorners = corners;
  s.srDeg = deg;
  return s;
}

TVectSymbol OdbSide(TVectSymbolType aType, double w, double h, double rad, double deg) {
  TVectSymbol s = Make(aType);
  s.OdbSide().odbSideWidth = w;
  s.OdbSide().odbSideHeight = h;
  s.OdbSide().odbSideRad = rad;
  s.srDeg = deg;
  return s;
}

TVectSymbol OdbDonut(TVectSymbolType aType, double out, double inn, double lineW, double corner, double deg) {
  TVectSymbol s = Make(aType);
  s.OdbDonut().odbDonutOutWDia = out;
  s.OdbDonut().odbDonutInnHDia = inn;
  s.OdbDonut().odbDonutLineW = lineW;
  s.OdbDonut().odbDonutCornerRad = corner;
  s.OdbDonut().odbDonutCorners = TCorners::All();
  s.srDeg = deg;
  return s;
}

TVectSymbol Thermal(TVectSymbolType aType, double w, double h, int spokes, double gap, float angle, double lineW,
                    double corner, double deg) {
  TVectSymbol s = Make(aType);
  lumitra::TSymbOdbThermal& t = s.OdbThermal();
  t.odbThmlOutDiaW = w;
  t.odbThmlInnDiaH = h;
  t.odbThmlSpokeNum = static_cast<uint8_t>(spokes);
  t.odbThmlSpokeGap = gap;
  t.odbThmlSpokeAngle = angle;
  t.odbThmlSpokeAirGapLnW = lineW;
  t.odbThmlCornerRad = corner;
  t.odbThmlCorners = TCorners::All();
  s.srDeg = deg;
  return s;
}

// The built-in stroke font, in a job that lives as long as the tests.
TOdbCamFont* DefaultFont() {
  static TVectCam* cam = [] {
    auto* c = new TVectCam;
    lumitra::TServiceRef<TVectManager> manager;
    manager->AddDefaultFont(*c, uInch);
    return c;
  }();
  return &cam->CamFonts[0];
}

TVectSymbol StrokeText(const char* aText, double deg) {
  TVectSymbol s = Make(stText);
  lumitra::TSymbText& t = s.Text();
  t.pText = aText;
  t.pFontName = "Default";
  t.pOdbFont = DefaultFont();
  t.txFontSource = fsOdbFont;
  t.chrWidth = 0.3;
  t.chrHeight = 0.4;
  t.chrWFactor = 1.0;
  t.txAnchorXY = P(0.5, -0.2);
  s.srDeg = deg;
  return s;
}

TVectSymbol BarCode(bool aReadable, double deg) {
  TVectSymbol s = Make(stBarCode);
  lumitra::TSymbBarCode& b = s.BarCode();
  b.PBrAdditionText = "1234";
  b.brCodeType = bcCode39;
  b.brHeight = 0.5;
  b.brAnchorXY = P(-0.3, 0.2);
  b.PBrFontName = "Default";
  if (aReadable) b.pBrOdbFont = DefaultFont();  // unlinked: the bars alone
  s.srDeg = deg;
  return s;
}

TVectSymbol Picture(double deg) {
  TVectSymbol s = Make(stBitmap);
  s.Bitmap().bmpBitmap = std::make_unique<TBitmap>(40, 30, pf8bit);
  s.Bitmap().bmpMmPerPixel = 0.5;
  s.Bitmap().bmpCenter = P(0.2, 0.1);
  s.srDeg = deg;
  return s;
}

std::vector<TTurnCase> OdbTurnCases() {
  TVectSymbol butterfly = Make(stOdbButterfly);
  butterfly.OdbButterfly().odbBfrDia = 2;
  TVectSymbol sqrButterfly = Make(stOdbSqrButterfly);
  sqrButterfly.OdbButterfly().odbBfrDia = 2;
  TVectSymbol triangle = Make(stOdbTriangle);
  triangle.OdbTriangle().odbTriBaseW = 2;
  triangle.OdbTriangle().odbTriHeight = 1;
  TVectSymbol halfOval = Make(stOdbHalfOval);
  halfOval.OdbHalfOval().odbHlfOvalWidth = 3;
  halfOval.OdbHalfOval().odbHlfOvalHeight = 1;
  TVectSymbol moire = Make(stOdbMoire);
  lumitra::TSymbOdbMoire& mo = moire.OdbMoire();
  mo.odbMorOutDiaW = 2.0;
  mo.odbMorRingThickness = 0.1;
  mo.odbMorRingGap = 0.2;
  mo.odbMorRingNum = 2;
  mo.odbMorCrossHairThickness = 0.05;
  mo.odbMorCrossHairLength = 2.4;
  mo.odbMorCrossHairEndType = leSqrFlat;
  TVectSymbol hole = Make(stOdbDrillHole);
  hole.OdbDrillHole().odbHoleDia = 1.2;
  const TCorners two{cnUpperRight, cnLowerLeft};
  return {
      {"ODB rounded rectangle turned 30", OdbRect(stOdbRndRect, 1, 0.5, 0.3, TCorners::All(), 30)},
      {"ODB rectangle with two round corners placed at 45 mirrored", OdbRect(stOdbRndRect, 1, 0.5, 0.3, two, 0), 45,
       true},
      {"ODB chamfered rectangle turned 20", OdbRect(stOdbChamfRect, 1, 0.5, 0.2, TCorners::All(), 20)},
      {"ODB octagon placed at 30", OdbSide(stOdbOctagon, 2, 1.5, 0.4, 0), 30},
      {"ODB octagon turned 10, placed at 25 mirrored", OdbSide(stOdbOctagon, 2, 1.5, 0.4, 10), 25, true},
      {"ODB horizontal hexagon turned 15", OdbSide(stOdbHHexagon, 2, 1, 0.4, 15)},
      {"ODB vertical hexagon placed at 50", OdbSide(stOdbVHexagon, 1, 2, 0.4, 0), 50},
      {"ODB butterfly turned 30", Turned(butterfly, 30)},
      {"ODB butterfly placed at 60 mirrored", butterfly, 60, true},
      {"ODB square butterfly turned 20", Turned(sqrButterfly, 20)},
      {"ODB triangle turned 30", Turned(triangle, 30)},
      {"ODB triangle placed at 45 mirrored", triangle, 45, true},
      {"ODB half oval turned 40", Turned(halfOval, 40)},
      {"ODB half oval placed at 135 mirrored", halfOval, 135, true},
      {"ODB moire placed at 30", moire, 30},
      {"ODB moire turned 20", Turned(moire, 20)},
      {"ODB drill hole placed at 45", hole, 45},
      {"ODB square donut with round hole turned 30", OdbDonut(stOdbSqrRndDonut, 2, 1.2, 0, 0, 30)},
      {"ODB rounded square donut turned 30", OdbDonut(stOdbRndSqrDonut, 2, 1.2, 0, 0.3, 30)},
      {"ODB rectangular donut placed at 20", OdbDonut(stOdbRectDonut, 3, 2, 0.3, 0, 0), 20},
      {"ODB rounded rectangular donut turned 25", OdbDonut(stOdbRndRectDonut, 3, 2, 0.3, 0.4, 25)},
      {"ODB oval donut placed at 35 mirrored", OdbDonut(stOdbOvalDonut, 3, 1.2, 0.2, 0, 0), 35, true},
      {"round thermal, round gaps, placed at 45", Thermal(stOdbRndThermalRnd, 2, 1, 4, 0.2, 0, 0, 0, 0), 45},
      {"round thermal, square gaps, turned 30",
       Thermal(stOdbRndThermalSqr, 2, 1, 4, 0.2, 0, 0, 0, 30)},
      {"square thermal turned 20", Thermal(stOdbSqrThermal, 2, 1, 4, 0.2, 45, 0, 0, 20)},
      {"open square thermal placed at 30 mirrored", Thermal(stOdbSqrThermalOpen, 2, 1, 4, 0.2, 0, 0, 0, 0), 30,
       true},
      {"square thermal, round hole, placed at 45", Thermal(stOdbSqrRndThermal, 2, 1, 4, 0.2, 45, 0, 0, 0), 45},
      {"rectangular thermal turned 30", Thermal(stOdbRectThermal, 3, 2, 4, 0.2, 0, 0.25, 0, 30)},
      {"open rectangular thermal placed at 20", Thermal(stOdbRectThermalOpen, 3, 2, 4, 0.2, 45, 0.25, 0, 0), 20},
      {"rounded square thermal turned 30", Thermal(stOdbRndSqrThermal, 2, 1, 4, 0.1, 45, 0, 0.3, 30)},
      {"open rounded square thermal placed at 15 mirrored",
       Thermal(stOdbRndSqrThermalOpen, 2, 1, 4, 0.1, 45, 0, 0.3, 0), 15, true},
      {"rounded rectangular thermal turned 35", Thermal(stOdbRndRectThermal, 3, 2, 4, 0.1, 0, 0.25, 0.5, 35)},
      {"open rounded rectangular thermal placed at 60",
       Thermal(stOdbRndRectThermalOpen, 3, 2, 4, 0.1, 0, 0.25, 0.5, 0), 60},
      {"oval thermal turned 30", Thermal(stOdbOvalThermal, 3, 1, 4, 0.2, 0, 0.2, 0, 30)},
      {"open oval thermal placed at 40 mirrored", Thermal(stOdbOvalThermalOpen, 3, 1, 4, 0.2, 0, 0.2, 0, 0), 40,
       true},
  };
}

std::vector<TTurnCase> TurnCases() {
  TVectSymbol rndRect = Rect(1, 0.5);
  rndRect.srSymbTp = stRndRect;
  rndRect.Rect().rectCornerRad = 0.2;
  TVectSymbol diamond = Rect(1, 0.4);
  diamond.srSymbTp = stDiamond;
  TVectSymbol sqrDonut = Make(stSqrDonut);
  sqrDonut.Donut().donutOutRad = 1;
  sqrDonut.Donut().donutInnRad = 0.5;
  TVectSymbol polygon = Make(stPolygon);
  for (const TFPoint& p : {P(0, 0), P(2, 0), P(2, 0.5), P(0.3, 1), P(0, 0)}) {
    TVecPoint v;
    v.XY = p;
    polygon.PointList().Points.Add(v);
  }
  TVectSymbol group = Make(stSymbolGroup);
  VM::Add_TVectSymbolList(group.Group().SymbolGrp, Thermal(stOdbRndThermalRnd, 2, 1, 4, 0.2, 0, 0, 0, 10));
  TVectSymbol oval = Ellipse(stOval, 1, 0.3, 30);
  oval.Ellipse().ellipseCXY = P(1.5, 0.5);
  VM::Add_TVectSymbolList(group.Group().SymbolGrp, oval);
  return {
      {"ellipse 2x1 turned 45", Ellipse(stEllipse, 1, 0.5, 45)},
      {"ellipse turned 30, placed at 45 mirrored", Ellipse(stEllipse, 1, 0.5, 30), 45, true},
      {"circle placed at 45", Ellipse(stEllipse, 0.5, 0.5, 0), 45},
      {"oval turned 30", Ellipse(stOval, 1, 0.3, 30)},
      {"tall oval placed at 60 mirrored", Ellipse(stOval, 0.3, 1, 0), 60, true},
      {"rounded rectangle turned 20", Turned(rndRect, 20)},
      {"rounded rectangle placed at 45", rndRect, 45},
      {"rectangle turned 30 and placed at 45", Turned(Rect(1, 0.5), 30), 45},
      {"rectangle turned 30, placed at 45 mirrored", Turned(Rect(1, 0.5), 30), 45, true},
      {"diamond turned 25", Turned(diamond, 25)},
      {"square donut turned 30 placed at 15", Turned(sqrDonut, 30), 15},
      {"quarter arc", QuarterArc(0.1)},
      {"quarter arc placed at 45", QuarterArc(0.1), 45},
      {"quarter arc placed at 45 mirrored", QuarterArc(0.1), 45, true},
      {"round stroke placed at 30", Stroke(stRndLine, P(0, 0), P(2, 1), 0.2), 30},
      {"square stroke", Stroke(stSqrLine, P(0, 0), P(2, 1), 0.2)},
      {"square stroke placed at 30", Stroke(stSqrLine, P(0, 0), P(2, 1), 0.2), 30},
      {"extended square stroke placed at 30", Stroke(stExtendSqrLine, P(0, 0), P(2, 1), 0.2), 30},
      {"rectangle-pen stroke", Stroke(stRectLine, P(0, 0), P(2, 1), 0.4, 0.2)},
      {"rectangle-pen stroke placed at 30", Stroke(stRectLine, P(0, 0), P(2, 1), 0.4, 0.2), 30},
      {"polygon placed at 45 mirrored", polygon, 45, true},
      {"text turned 30", StrokeText("L7-Q", 30), 0, false, true},
      {"text placed at 45 mirrored", StrokeText("L7-Q", 0), 45, true, true},
      {"bar code turned 20", BarCode(false, 20)},
      {"bar code with its text placed at 30 mirrored", BarCode(true, 0), 30, true},
      {"bitmap turned 30, placed at 45 mirrored", Picture(30), 45, true},
      {"group of a thermal and an oval placed at 30 mirrored", group, 30, true},
  };
}

// The points of the decoded (and united) outline of aSymbol; *pPen, when
// given, receives the line width the decoder leaves in it (the pen of the
// centre lines of a stroke-font text).
std::vector<TFPoint> DecodedPoints(TVectSymbol aSymbol, double* pPen = nullptr) {
  TConstFPoints& buf = SharedFPoints();
  TDynIslandHoles flags;
  TDynIntegers starts;
  int32_t n = 0;
  bool negative = false;
  EXPECT_TRUE(TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(aSymbol, uInch, buf, flags, starts, n, negative,
                                                                 false, true, nullptr, nullptr, nullptr, false, 0));
  if (pPen) *pPen = aSymbol.srLineWidth;
  return std::vector<TFPoint>(buf.data(), buf.data() + n);
}

TBox BoxOf(const std::vector<TFPoint>& aPoints) {
  TBox b{1e300, 1e300, -1e300, -1e300};
  for (const TFPoint& p : aPoints) {
    b.MinX = std::min(b.MinX, p.X), b.MinY = std::min(b.MinY, p.Y);
    b.MaxX = std::max(b.MaxX, p.X), b.MaxY = std::max(b.MaxY, p.Y);
  }
  return b;
}

// The points moved by aAt, then placed by aPlace.
std::vector<TFPoint> Placed(std::vector<TFPoint> aPoints, const TStepRepeat& aPlace, const TFPoint& aAt = P(0, 0)) {
  for (TFPoint& p : aPoints) p = TM2dStepRepeater::GetStepRepeatXY1(P(p.X + aAt.X, p.Y + aAt.Y), aPlace);
  return aPoints;
}

TEST(VectExtentsTest, ShapeBoxesAreTheBoxesOfTheirOutlinesTurnedOnce) {
  const TFPoint at = P(3, -2);
  std::vector<TTurnCase> cases = TurnCases();
  for (TTurnCase& c : OdbTurnCases()) cases.push_back(std::move(c));
  for (TTurnCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TStepRepeat place = IdentityStepRepeat;
    place.srDatumnXY = at;
    place.srCcwRotDeg = c.PlaceDeg;
    TM2dStepRepeater::SetMirrorFlag(place, c.Mirror);
    double pen = 0.0;
    TBox want = BoxOf(Placed(DecodedPoints(c.Symbol, &pen), place, at));
    if (c.CentreLines) {
      ASSERT_GT(pen, 0.0);
      want = TBox{want.MinX - pen / 2, want.MinY - pen / 2, want.MaxX + pen / 2, want.MaxY + pen / 2};
    }

    TVectLayer lyr;
    lyr.LyrVectSymbols = {c.Symbol};
    AddShape(lyr, 0, at.X, at.Y);
    TVectObject& obj = *lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.head();
    obj.objStepRepeat = place;
    TBox got;
    ASSERT_TRUE(VQ::GetMinMax_TVectObject(obj, lyr.LyrVectSymbols, got.MinX, got.MinY, got.MaxX, got.MaxY, uInch,
                                          nullptr, nullptr, nullptr));
    ExpectBox(got, want.MinX, want.MinY, want.MaxX, want.MaxY, 2.5e-3);
    // The layer of that one shape has the same box.
    TBox layer;
    ASSERT_TRUE(VQ::GetMinMax_TVectLayer(lyr, layer.MinX, layer.MinY, layer.MaxX, layer.MaxY, uInch, nullptr, nullptr,
                                         nullptr, nullptr));
    ExpectBox(layer, got.MinX, got.MinY, got.MaxX, got.MaxY);
  }
}

TEST(VectExtentsTest, ShapesChangedAfterMeasuringAreMeasuredAnew) {
  // A pad's outline is decoded once and kept; a pad of other sizes, turn or
  // flattening is another outline.
  lumitra::TServiceRef<TM2dShapeDecoder> shape;
  const double height = shape->MinCircleSegmentHeightMil();
  struct TStep {
    const char* Name;
    std::function<void(TVectSymbol&)> Change;
  };
  const TStep steps[] = {
      {"as made", [](TVectSymbol&) {}},
      {"wider", [](TVectSymbol& s) { s.OdbThermal().odbThmlOutDiaW = 3; }},
      {"turned", [](TVectSymbol& s) { s.srDeg = 45; }},
      {"gaps turned", [](TVectSymbol& s) { s.OdbThermal().odbThmlSpokeAngle = 0.0f; }},
      {"moved", [](TVectSymbol& s) { s.OdbThermal().odbThmlCXY = P(1, -1); }},
      {"coarser flattening", [&](TVectSymbol&) { shape->SetMinCircleSegmentHeightMil(20.0); }},
  };
  TVectSymbol pad = Thermal(stOdbRndThermalRnd, 2, 1, 4, 0.2, 45, 0, 0, 0);
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    step.Change(pad);
    const TBox want = BoxOf(DecodedPoints(pad));
    ExpectBox(SymbolBox(pad), want.MinX, want.MinY, want.MaxX, want.MaxY);
  }
  shape->SetMinCircleSegmentHeightMil(height);
}

TEST(VectExtentsTest, MeasuringByTheDecoderKeepsTheSharedBufferAndTheUnit) {
  // A caller may hold points in the shared buffer while it asks for boxes,
  // and the decoder's unit is the caller's.
  lumitra::TServiceRef<TM2dShapeDecoder> shape;
  const TValueUnit unit = shape->DataUnit();
  shape->SetDataUnit(uMM);
  TConstFPoints& shared = SharedFPoints();
  for (int i = 0; i < 4; ++i) shared[i] = P(100 + i, -100 - i);
  std::vector<TVectSymbol> symbols = {Thermal(stOdbRndRectThermal, 3, 2, 4, 0.1, 0, 0.25, 0.5, 35),
                                      StrokeText("AB", 30), BarCode(true, 20)};
  for (TVectSymbol& s : symbols) {
    bool found = false;
    SymbolBox(s, uInch, nullptr, &found);
    EXPECT_TRUE(found);
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(shared[i].X, 100 + i);
    EXPECT_EQ(shared[i].Y, -100 - i);
  }
  EXPECT_EQ(shape->DataUnit(), uMM);
  shape->SetDataUnit(unit);
}

// The factors a flash draws its symbol with: a factor of 0 is 1.
TFPoint DrawnScale(const TVectObject& o) {
  const TFPoint s = o.Shape().oScaleXY;
  return P(s.X == 0.0 ? 1.0 : s.X, s.Y == 0.0 ? 1.0 : s.Y);
}

// Every point of the layer's outlines where the layer puts them: each
// shape's decoded outline at its place and through its own placement, each
// stroke's decoded outline, each block at every step-and-repeat placement
// and grid copy. A shape's symbol is decoded at the flash's scale as the
// painter draws it (scaled in its own axes about its origin, its pen with
// it). A reference to a symbol layer stands for that layer's points,
// expanded likewise and scaled point by point. Curves stretch with unequal
// factors (an ellipse stays one, an arc becomes its piece of the ellipse).
std::vector<TFPoint> ExpandedLayer(TVectLayer& lyr) {
  std::vector<TFPoint> out;
  for (TLayerBlock& blk : lyr.LyrBlocks) {
    std::vector<TFPoint> block;
    for (TBooleanLayer& bl : blk.lbBooleanLayers)
      for (TVectObject& o : bl.BLyrObjects) {
        TVectSymbol& S = lyr.LyrVectSymbols[static_cast<std::size_t>(o.objVectSymbId)];
        std::vector<TFPoint> pts;
        if (o.ObjType == otLine) {
          pts = DecodedPoints(Stroke(stRndLine, o.Line().oLineSXY, o.Line().oLineEXY, 2 * S.Point().ptRad));
        } else {
          const TFPoint scale = DrawnScale(o);
          if (S.srSymbTp == stOutSymbolLayer) {
            const lumitra::TSymbOutSymbolLayer& ref = S.OutSymbolLayer();
            pts = ExpandedLayer((*ref.pOutSymbolLayers)[static_cast<std::size_t>(ref.OutSymbolLayerIndex)]);
            for (TFPoint& p : pts) p = P(p.X * scale.X, p.Y * scale.Y);
          } else {
            TVectSymbol scaled = S;
            lumitra::ScaleSymbolAsDrawn(scaled, scale.X, scale.Y, lyr.LyrDataUnit);
            pts = DecodedPoints(scaled);
          }
          TStepRepeat own = o.objStepRepeat;
          own.srDatumnXY = o.Shape().oCXY;
          pts = Placed(pts, own, o.Shape().oCXY);
        }
        block.insert(block.end(), pts.begin(), pts.end());
      }
    if (blk.lbStepRepeats.empty()) out.insert(out.end(), block.begin(), block.end());
    for (const TStepRepeat& sr : blk.lbStepRepeats)
      for (int i = 0; i < sr.srNX; ++i)
        for (int j = 0; j < sr.srNY; ++j)
          for (const TFPoint& p : Placed(block, sr)) out.push_back(P(p.X + i * sr.srDX, p.Y + j * sr.srDY));
  }
  return out;
}

// A block of a turned ellipse, a thermal on an object turned by 20 degrees
// and a line stroked with a round aperture.
TVectLayer TurnedBlockLayer() {
  TVectLayer lyr;
  TVectSymbol round = Make(stPoint);
  round.Point().ptRad = 0.15;
  lyr.LyrVectSymbols = {Ellipse(stEllipse, 1, 0.4, 20), Thermal(stOdbRndThermalRnd, 1.5, 1, 4, 0.2, 45, 0, 0, 0),
                        round};
  AddShape(lyr, 0, 2, 1);
  AddShape(lyr, 1, -1, 0.5);
  lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.tail()->objStepRepeat.srCcwRotDeg = 20;
  TVectObject line;
  line.ObjType = otLine;
  line.Line().oLineSXY = P(0, 0);
  line.Line().oLineEXY = P(1.5, -1);
  TVectObject* last = nullptr;
  EXPECT_TRUE(VM::Add_TVectObject02(lyr, 2, line, last, nullptr, true, nullptr));
  return lyr;
}

TStepRepeat Placement(TFPoint datum, double deg, bool mirror, TFPoint shift, int nx = 1, int ny = 1, double dx = 0,
                      double dy = 0) {
  TStepRepeat sr = IdentityStepRepeat;
  sr.srDatumnXY = datum;
  sr.srCcwRotDeg = deg;
  TM2dStepRepeater::SetMirrorFlag(sr, mirror);
  sr.srShiftXY = shift;
  sr.srNX = nx;
  sr.srNY = ny;
  sr.srDX = dx;
  sr.srDY = dy;
  return sr;
}

TEST(VectExtentsTest, TurnedBlockPlacementsAreMeasuredThroughTheirContents) {
  struct TCase {
    const char* Name;
    TDynStepRepeats Placements;
  };
  const TCase cases[] = {
      {"one placement turned 30", {Placement(P(0.5, 0), 30, false, P(5, 1))}},
      {"a grid of 2 x 3 turned 30 and mirrored", {Placement(P(0.5, 0), 30, true, P(5, 1), 2, 3, 4, 2.5)}},
      {"three placements, two at one turn",
       {Placement(P(0.5, 0), 30, false, P(5, 1)), Placement(P(0, 0), 30, true, P(-3, 0)),
        Placement(P(1, 1), 30, false, P(0, 10), 2, 1, 3, 0)}},
      {"a quarter turn and a turn of 60", {Placement(P(0, 0), 90, false, P(0, 0)), Placement(P(2, 0), 60, false, P(4, -4))}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVectLayer lyr = TurnedBlockLayer();
    const TBox unplaced = BoxOf(ExpandedLayer(lyr));
    lyr.LyrBlocks[0].lbStepRepeats = c.Placements;
    const TBox want = BoxOf(ExpandedLayer(lyr));
    TBox got;
    ASSERT_TRUE(
        VQ::GetMinMax_TVectLayer(lyr, got.MinX, got.MinY, got.MaxX, got.MaxY, uInch, nullptr, nullptr, nullptr, nullptr));
    ExpectBox(got, want.MinX, want.MinY, want.MaxX, want.MaxY, 2.5e-3);
    // The block keeps the box of its objects where they stand.
    const TFRect& own = lyr.LyrBlocks[0].lbMinMax;
    ExpectBox(TBox{own.Left, own.Bottom, own.Right, own.Top}, unplaced.MinX, unplaced.MinY, unplaced.MaxX,
              unplaced.MaxY, 2.5e-3);
  }

  // Nested: the host places a reference to a symbol layer turned by 25 and
  // mirrored; that layer places a reference to the block's layer turned by
  // 40, whose block repeats at its own turns.
  TDynVectLayers symbolLayers(2);
  symbolLayers[0] = TurnedBlockLayer();
  symbolLayers[0].LyrBlocks[0].lbStepRepeats = cases[2].Placements;
  TVectSymbol inner = Make(stOutSymbolLayer, "blocks");
  inner.OutSymbolLayer().pOutSymbolLayers = &symbolLayers;
  inner.OutSymbolLayer().OutSymbolLayerIndex = 0;
  symbolLayers[1].LyrVectSymbols = {inner, Ellipse(stOval, 0.8, 0.2, 0)};
  AddShape(symbolLayers[1], 0, 1, 2);
  symbolLayers[1].LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.tail()->objStepRepeat.srCcwRotDeg = 40;
  AddShape(symbolLayers[1], 1, -2, 0);
  TVectLayer host;
  TVectSymbol outer = Make(stOutSymbolLayer, "panel");
  outer.OutSymbolLayer().pOutSymbolLayers = &symbolLayers;
  outer.OutSymbolLayer().OutSymbolLayerIndex = 1;
  host.LyrVectSymbols = {outer};
  AddShape(host, 0, 10, -3);
  TStepRepeat& place = host.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.tail()->objStepRepeat;
  place.srCcwRotDeg = 25;
  TM2dStepRepeater::SetMirrorFlag(place, true);
  const TBox want = BoxOf(ExpandedLayer(host));
  TBox got;
  ASSERT_TRUE(
      VQ::GetMinMax_TVectLayer(host, got.MinX, got.MinY, got.MaxX, got.MaxY, uInch, nullptr, nullptr, nullptr, nullptr));
  ExpectBox(got, want.MinX, want.MinY, want.MaxX, want.MaxY, 2.5e-3);
}

// The points of layer aLyr of step aStep with its child steps, each child's
// points placed as the step places them: through the placement, less the
// child's datum, at every grid copy.
std::vector<TFPoint> ExpandedStep(TVectCam& cam, int32_t aStep, int32_t aLyr) {
  TVectStep& step = cam.CamSteps[static_cast<std::size_t>(aStep)];
  std::vector<TFPoint> out = ExpandedLayer(step.StepLayers[static_cast<std::size_t>(aLyr)]);
  for (const TChildStepRepeat& child : step.StepChildSteps) {
    int32_t id = -1;
    EXPECT_TRUE(VQ::Exists_Step(cam, child.srChildStepName, id));
    const std::vector<TFPoint> inner = ExpandedStep(cam, id, aLyr);
    const TFPoint datum = cam.CamSteps[static_cast<std::size_t>(id)].StepDatumnXY;
    for (const TStepRepeat& sr : child.srStepRepeats)
      for (int i = 0; i < sr.srNX; ++i)
        for (int j = 0; j < sr.srNY; ++j)
          for (const TFPoint& p : Placed(inner, sr))
            out.push_back(P(p.X - datum.X + i * sr.srDX, p.Y - datum.Y + j * sr.srDY));
  }
  return out;
}

// A job of steps of these names, without layers.
TVectCam JobOfSteps(std::initializer_list<const char*> aNames) {
  TVectCam cam;
  cam.CamName = "job";
  for (const char* name : aNames) {
    TVectStep& s = cam.CamSteps.emplace_back();
    s.StepName = name;
  }
  return cam;
}

// The box of layer 0 of step 0 with its child steps is the box of what it
// draws, and step 1 keeps the box of what it draws where it stands.
void ExpectStepBoxesAreTheBoxesOfTheirDrawing(TVectCam& cam) {
  const TBox want = BoxOf(ExpandedStep(cam, 0, 0));
  TBox got;
  ASSERT_TRUE(VQ::GetMinMax_TVectStep(cam, 0, 0, got.MinX, got.MinY, got.MaxX, got.MaxY, nullptr));
  ExpectBox(got, want.MinX, want.MinY, want.MaxX, want.MaxY, 2.5e-3);
  const TBox own = BoxOf(ExpandedStep(cam, 1, 0));
  EXPECT_NEAR(cam.CamSteps[1].StepMinMax.Left, own.MinX, 2.5e-3);
  EXPECT_NEAR(cam.CamSteps[1].StepMinMax.Top, own.MaxY, 2.5e-3);
}

TEST(VectExtentsTest, ChildStepsAtTurnedPlacementsAreMeasuredThroughTheirContents) {
  // Panel places Board twice in a column pair, turned by 30 and mirrored;
  // Board holds the block layer and places Via turned by 15 in two columns.
  TVectCam cam = JobOfSteps({"Panel", "Board", "Via"});
  cam.CamSteps[0].StepLayers.emplace_back();
  cam.CamSteps[1].StepLayers.push_back(TurnedBlockLayer());
  cam.CamSteps[1].StepDatumnXY = P(1, 1);
  TVectLayer& via = cam.CamSteps[2].StepLayers.emplace_back();
  via.LyrVectSymbols = {Thermal(stOdbRndThermalRnd, 0.6, 0.4, 4, 0.1, 45, 0, 0, 0)};
  AddShape(via, 0, 0.3, 0.2);
  cam.CamSteps[2].StepDatumnXY = P(-0.5, 0);
  cam.CamSteps[1].StepChildSteps.push_back({"via", "Board", {Placement(P(0, 0), 15, false, P(3, -2), 2, 1, 1.5, 0)}});
  cam.CamSteps[0].StepChildSteps.push_back(
      {"board", "Panel", {Placement(P(0.5, 0), 30, true, P(10, 0), 2, 1, 20, 0), Placement(P(0, 0), 30, false, P(0, 12))}});

  ExpectStepBoxesAreTheBoxesOfTheirDrawing(cam);
}

TVectSymbol GroupOf(const std::vector<TVectSymbol>& aMembers, const std::string& aName = "g") {
  TVectSymbol g = Make(stSymbolGroup, aName);
  for (const TVectSymbol& m : aMembers) VM::Add_TVectSymbolList(g.Group().SymbolGrp, m);
  return g;
}

// A block of plain lines: an open path and a closed triangle, off the
// block's origin.
TVectSymbol LinesBlock() {
  TVectSymbol path = writer_test::Polygon({P(-1, 6), P(-1, 8), P(-3, 8), P(-3, 10), P(3, 10), P(3, 8), P(1, 8)});
  path.srSymbTp = stPolyLine;
  return GroupOf({path, writer_test::Polygon({P(0, 0), P(4, 0), P(0, 2), P(0, 0)})});
}

// One flash of a placement table: where, at which scale (0: none), turned
// and mirrored by its own placement.
struct TFlash {
  TFPoint At;
  TFPoint Scale;
  double Deg = 0.0;
  bool Mirror = false;
};

void AddFlash(TVectLayer& lyr, int32_t symbol, const TFlash& f) {
  AddShape(lyr, symbol, f.At.X, f.At.Y);
  TVectObject& o = *lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.tail();
  o.Shape().oScaleXY = f.Scale;
  o.objStepRepeat.srCcwRotDeg = f.Deg;
  TM2dStepRepeater::SetMirrorFlag(o.objStepRepeat, f.Mirror);
}

TBox LayerBox(TVectLayer& lyr) {
  TBox b;
  EXPECT_TRUE(VQ::GetMinMax_TVectLayer(lyr, b.MinX, b.MinY, b.MaxX, b.MaxY, uInch, nullptr, nullptr, nullptr, nullptr));
  return b;
}

bool SameBox(const TBox& a, const TBox& b, double tol) {
  return std::abs(a.MinX - b.MinX) <= tol && std::abs(a.MinY - b.MinY) <= tol && std::abs(a.MaxX - b.MaxX) <= tol &&
         std::abs(a.MaxY - b.MaxY) <= tol;
}

// Flashes of groups and of single shapes at scales, alone and under turns,
// mirrors and block placements, against the box of the outline the model
// draws. Several flashes of one symbol at other scales and turns share one
// block query, each where a box measured for another would show.
TEST(VectExtentsTest, ScaledFlashesAreMeasuredAtTheirScaleUnderEveryPlacement) {
  TVectSymbol roundRect = Turned(Rect(1, 0.5), 30);
  roundRect.srSymbTp = stRndRect;
  roundRect.Rect().rectCornerRad = 0.1;
  TVectSymbol circle = Ellipse(stEllipse, 0.5, 0.5, 0);
  circle.Ellipse().ellipseCXY = P(1.5, 0);
  const TVectSymbol nested = GroupOf({GroupOf({LinesBlock()}, "inner"), roundRect}, "outer");
  const TVectSymbol shapes = GroupOf({circle, Turned(Rect(1, 0.4), 30), Stroke(stRndLine, P(0, 1), P(2, 2), 0.2)});
  const TVectSymbol thermal = Thermal(stOdbRndThermalRnd, 2, 1, 4, 0.2, 45, 0, 0, 0);
  struct TCase {
    const char* Name;
    TVectSymbol Symbol;
    std::vector<TFlash> Flashes;
    TDynStepRepeats Block = {};  // the block's placements
  };
  const TCase cases[] = {
      {"group of lines at twice its size", LinesBlock(), {{P(20, 25), P(2, 2)}}},
      {"group of lines at half its size, turned -135", LinesBlock(), {{P(60, 5), P(0.5, 0.5), -135}}},
      {"group of lines at 2 x 0.5", LinesBlock(), {{P(3, -2), P(2, 0.5)}}},
      {"group of lines at 2 x 0.5, turned 30", LinesBlock(), {{P(3, -2), P(2, 0.5), 30}}},
      {"group of lines at 0.5 x 2, mirrored", LinesBlock(), {{P(3, -2), P(0.5, 2), 0, true}}},
      {"group of lines at 2 x 0.5, turned 30 and mirrored", LinesBlock(), {{P(3, -2), P(2, 0.5), 30, true}}},
      {"group of lines, one factor missing, a quarter turn", LinesBlock(), {{P(3, -2), P(0, 2), 90}}},
      {"group in a group at 2 x 0.5, turned 45", nested, {{P(1, 1), P(2, 0.5), 45}}},
      {"group in a group at 1.5, mirrored", nested, {{P(1, 1), P(1.5, 1.5), 0, true}}},
      {"circle, turned rectangle and stroke at 2 x 0.5, turned 30", shapes, {{P(0, 0), P(2, 0.5), 30}}},
      {"circle, turned rectangle and stroke at 0.5 x 3, mirrored", shapes, {{P(0, 0), P(0.5, 3), 0, true}}},
      {"thermal at 2 x 0.5, turned 20", thermal, {{P(0, 0), P(2, 0.5), 20}}},
      {"group of lines at 2 x 0.5 turned 30 in a block turned 30, mirrored, 2 x 2",
       LinesBlock(),
       {{P(3, -2), P(2, 0.5), 30}},
       {Placement(P(0.5, 0), 30, true, P(5, 1), 2, 2, 40, 30)}},
      {"group in a group at 0.5 x 2 in a block at a quarter turn, 3 x 1",
       nested,
       {{P(1, 1), P(0.5, 2)}},
       {Placement(P(0, 0), 90, false, P(-4, 0), 3, 1, 25, 0)}},
      // One symbol at several scales and turns in one block query: the
      // larger copies lie to the left and below, the smaller to the right
      // and above, so a box kept for another scale moves a side.
      {"one group at four scales", LinesBlock(),
       {{P(0, 0), P(3, 3)}, {P(40, 0), P(0.5, 0.5)}, {P(0, -40), P(2, 0.5)}, {P(20, 40), {}}}},
      {"one group at two scales and one turn", LinesBlock(),
       {{P(0, 0), P(3, 3), 30}, {P(40, 40), P(0.5, 0.5), 30}, {P(20, 20), {}, 30}}},
      {"one thermal at three scales and two turns", thermal,
       {{P(0, 0), P(3, 3), 20}, {P(10, 10), P(0.5, 0.5), 20}, {P(5, 5), {}}, {P(-5, 12), P(1.5, 0.8)}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVectLayer lyr;
    lyr.LyrVectSymbols = {c.Symbol};
    for (const TFlash& f : c.Flashes) AddFlash(lyr, 0, f);
    lyr.LyrBlocks[0].lbStepRepeats = c.Block;
    const TBox want = BoxOf(ExpandedLayer(lyr));
    const TBox got = LayerBox(lyr);
    ExpectBox(got, want.MinX, want.MinY, want.MaxX, want.MaxY, 2.5e-3);
    if (c.Block.empty() && c.Flashes.size() == 1) {
      // The object's own query measures it alike.
      TBox obj;
      ASSERT_TRUE(VQ::GetMinMax_TVectObject(*lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.head(),
                                            lyr.LyrVectSymbols, obj.MinX, obj.MinY, obj.MaxX, obj.MaxY, uInch,
                                            nullptr, nullptr, nullptr));
      ExpectBox(obj, got.MinX, got.MinY, got.MaxX, got.MaxY, 1e-9);
    }
    // The scales matter here: the flashes unscaled have another box.
    for (TVectObject& o : lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects) o.Shape().oScaleXY = {};
    EXPECT_FALSE(SameBox(LayerBox(lyr), want, 0.05));
  }
}

// A flash whose scale is none by the model's rule (factors of 0 or 1, or a
// negative factor, which is not applied) has exactly the box of the flash
// without a scale.
TEST(VectExtentsTest, ScalesThatAreNoneLeaveTheBoxAsItIs) {
  for (const TFPoint scale : {P(0, 0), P(1, 1), P(1, 0), P(1 + 1e-12, 1), P(-2, 1), P(2, -1)}) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<double>{scale.X, scale.Y}));
    for (const double deg : {0.0, 30.0}) {
      TVectLayer plain;
      plain.LyrVectSymbols = {LinesBlock(), Thermal(stOdbRndThermalRnd, 2, 1, 4, 0.2, 45, 0, 0, 0)};
      AddFlash(plain, 0, {P(3, -2), {}, deg});
      AddFlash(plain, 1, {P(-5, 1), {}, deg, true});
      TVectLayer scaled = plain;
      for (TVectObject& o : scaled.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects) o.Shape().oScaleXY = scale;
      const TBox want = LayerBox(plain);
      const TBox got = LayerBox(scaled);
      EXPECT_EQ(got.MinX, want.MinX);
      EXPECT_EQ(got.MinY, want.MinY);
      EXPECT_EQ(got.MaxX, want.MaxX);
      EXPECT_EQ(got.MaxY, want.MaxY);
    }
  }
}

// A flash of a symbol-layer reference at a scale: the layer's contents
// scaled point by point (a copy of such a symbol is never scaled, which
// would scale the job's layer), so arcs become pieces of ellipses and round
// pens ellipses; and a scaled flash inside a symbol layer placed turned.
TEST(VectExtentsTest, ScaledSymbolLayerFlashesAreMeasuredThroughTheScale) {
  TDynVectLayers symbolLayers(2);
  TVectLayer& art = symbolLayers[0];
  TVectSymbol round = Make(stPoint);
  round.Point().ptRad = 0.1;
  art.LyrVectSymbols = {Ellipse(stEllipse, 1, 0.4, 20), QuarterArc(0.1), LinesBlock(), round};
  AddShape(art, 0, 2, 1);
  AddShape(art, 1, 6, 2);
  AddShape(art, 2, 0, -12);
  TVectObject line;
  line.ObjType = otLine;
  line.Line().oLineSXY = P(0, 0);
  line.Line().oLineEXY = P(1.5, -1);
  line.objVectSymbId = 3;
  TVectObject* last = nullptr;
  ASSERT_TRUE(VM::Add_TVectObject02(art, 3, line, last, nullptr, true, nullptr));
  TVectSymbol toArt = Make(stOutSymbolLayer, "art");
  toArt.OutSymbolLayer().pOutSymbolLayers = &symbolLayers;
  toArt.OutSymbolLayer().OutSymbolLayerIndex = 0;
  // The second symbol layer flashes the art at 2 x 0.5, turned by 40.
  symbolLayers[1].LyrVectSymbols = {toArt};
  AddFlash(symbolLayers[1], 0, {P(1, 2), P(2, 0.5), 40});
  TVectSymbol toPanel = Make(stOutSymbolLayer, "panel");
  toPanel.OutSymbolLayer().pOutSymbolLayers = &symbolLayers;
  toPanel.OutSymbolLayer().OutSymbolLayerIndex = 1;
  const std::vector<TVectLayer> artBefore = {symbolLayers[0], symbolLayers[1]};

  struct TCase {
    const char* Name;
    TVectSymbol Symbol;
    TFlash Flash;
  };
  const TCase cases[] = {
      {"art at 2 x 0.5", toArt, {P(10, -3), P(2, 0.5)}},
      {"art at 0.5 x 2, turned 30", toArt, {P(10, -3), P(0.5, 2), 30}},
      {"art at 1.5, a quarter turn, mirrored", toArt, {P(10, -3), P(1.5, 1.5), 90, true}},
      {"art at 2 x 0.5 inside a layer placed turned 25, mirrored", toPanel, {P(10, -3), {}, 25, true}},
      {"art at 2 x 0.5 inside a layer placed at 0.5 x 3, turned 25", toPanel, {P(10, -3), P(0.5, 3), 25}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVectLayer host;
    host.LyrVectSymbols = {c.Symbol};
    AddFlash(host, 0, c.Flash);
    const TBox want = BoxOf(ExpandedLayer(host));
    ExpectBox(LayerBox(host), want.MinX, want.MinY, want.MaxX, want.MaxY, 2.5e-3);
  }
  // Measuring scaled nothing in the symbol layers.
  for (std::size_t i = 0; i < artBefore.size(); ++i) {
    const TVectLayer& now = symbolLayers[i];
    const TVectObject& a = *now.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.head();
    const TVectObject& b = *artBefore[i].LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.head();
    EXPECT_EQ(a.Shape().oCXY.X, b.Shape().oCXY.X);
    EXPECT_EQ(a.Shape().oCXY.Y, b.Shape().oCXY.Y);
  }
  EXPECT_EQ(symbolLayers[0].LyrVectSymbols[0].Ellipse().ellipseRadX, 1.0);
  EXPECT_EQ(symbolLayers[0].LyrVectSymbols[1].srLineWidth, 0.1);
}

// A child step placed turned and mirrored in a grid holds scaled flashes,
// one of them turned: the step's box is the box of what it draws.
TEST(VectExtentsTest, ScaledFlashesInChildStepsAtTurnedPlacements) {
  TVectCam cam = JobOfSteps({"Panel", "Board"});
  cam.CamSteps[0].StepLayers.emplace_back();
  TVectLayer& board = cam.CamSteps[1].StepLayers.emplace_back();
  board.LyrVectSymbols = {LinesBlock(), Thermal(stOdbRndThermalRnd, 2, 1, 4, 0.2, 45, 0, 0, 0)};
  AddFlash(board, 0, {P(0, 0), P(2, 0.5), 30});
  AddFlash(board, 1, {P(12, 3), P(3, 0.5)});
  AddFlash(board, 0, {P(-6, 6), P(0.5, 0.5), 0, true});
  cam.CamSteps[1].StepDatumnXY = P(1, 1);
  cam.CamSteps[0].StepChildSteps.push_back(
      {"board", "Panel", {Placement(P(0.5, 0), 30, true, P(10, 0), 2, 1, 40, 0), Placement(P(0, 0), 90, false, P(0, 50))}});
  ExpectStepBoxesAreTheBoxesOfTheirDrawing(cam);
}

// Panel (step 0) places Board (step 1) turned by 90 degrees, mirrored and in
// two columns; Board holds two rectangles.
TVectCam PanelWithBoard() {
  TVectCam cam;
  cam.CamName = "job";
  TVectStep& panel = cam.CamSteps.emplace_back();
  panel.StepName = "Panel";
  panel.StepLayers.emplace_back();
  TVectStep& board = cam.CamSteps.emplace_back();
  board.StepName = "Board";
  board.StepDatumnXY = P(1, 1);
  TVectLayer& lyr = board.StepLayers.emplace_back();
  lyr.LyrVectSymbols = {Rect(1, 0.5)};
  AddShape(lyr, 0, 2, 1);
  AddShape(lyr, 0, 5, 3);
  TStepRepeat sr = IdentityStepRepeat;
  sr.srDatumnXY = P(0.5, 0);
  sr.srCcwRotDeg = 90;
  TM2dStepRepeater::SetMirrorFlag(sr, true);
  sr.srShiftXY = P(10, 0);
  sr.srNX = 2;
  sr.srDX = 20;
  cam.CamSteps[0].StepChildSteps.push_back({"board", "Panel", {sr}});
  return cam;
}

TEST(VectExtentsTest, ChildStepsAtTurnedMirroredPlacements) {
  TVectCam cam = PanelWithBoard();
  const TStepRepeat sr = cam.CamSteps[0].StepChildSteps[0].srStepRepeats[0];
  // The expected box: every corner of every object box, placed like the
  // child step's points are placed (the placement, then minus the child's
  // datum, then the column pitch).
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (TFPoint c : {P(2, 1), P(5, 3)})
    for (TFPoint corner : {P(c.X - 1, c.Y - 0.5), P(c.X + 1, c.Y - 0.5), P(c.X + 1, c.Y + 0.5), P(c.X - 1, c.Y + 0.5)})
      for (int i = 0; i < 2; ++i) {
        const TFPoint p = TM2dStepRepeater::GetStepRepeatXY1(corner, sr);
        const double x = p.X - 1 + i * 20.0;
        const double y = p.Y - 1;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }

  TBox b;
  ASSERT_TRUE(VQ::GetMinMax_TVectStep01(cam, 0, b.MinX, b.MinY, b.MaxX, b.MaxY, nullptr));
  ExpectBox(b, minX, minY, maxX, maxY);
  EXPECT_NEAR(cam.CamSteps[0].StepMinMax.Left, minX, 1e-9);
  EXPECT_NEAR(cam.CamSteps[1].StepMinMax.Right, 6, 1e-9) << "the child step keeps its own box";

  // The job: the panel with its placed boards, and the board step itself.
  ASSERT_TRUE(VQ::GetMinMax_TVectCam(cam, b.MinX, b.MinY, b.MaxX, b.MaxY));
  ExpectBox(b, std::min(minX, 1.0), std::min(minY, 0.5), std::max(maxX, 6.0), std::max(maxY, 3.5));
}

TEST(VectExtentsTest, StepQueriesAndTheirStoredBoxes) {
  TVectCam cam = PanelWithBoard();
  cam.CamSteps[1].StepLayers.emplace_back();  // an empty second layer in the board
  TBox b{1, 1, 1, 1};
  cam.CamSteps[1].StepMinMax = TFRect{5, 5, 5, 5};
  EXPECT_FALSE(VQ::GetMinMax_TVectStep(cam, 1, 1, b.MinX, b.MinY, b.MaxX, b.MaxY, nullptr));
  ExpectBox(b, 0, 0, 0, 0);
  EXPECT_EQ(cam.CamSteps[1].StepMinMax.Left, 0.0);
  EXPECT_EQ(cam.CamSteps[1].StepMinMax.Top, 0.0);
  EXPECT_FALSE(VQ::GetMinMax_TVectStep(cam, 7, 0, b.MinX, b.MinY, b.MaxX, b.MaxY, nullptr));

  // The listed layers only; a step out of range gives zeros.
  VQ::GetMinMax_TVectLayers(cam, 1, {0}, b.MinX, b.MinY, b.MaxX, b.MaxY);
  ExpectBox(b, 1, 0.5, 6, 3.5);
  VQ::GetMinMax_TVectLayers(cam, 9, {}, b.MinX, b.MinY, b.MaxX, b.MaxY);
  ExpectBox(b, 0, 0, 0, 0);

  // Nets: only the objects of the net.
  TVectLayer& lyr = cam.CamSteps[1].StepLayers[0];
  lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.tail()->objExtInfo.oeNet = 4;
  VQ::GetMinMax_ByNet(cam, 1, 4, {}, b.MinX, b.MinY, b.MaxX, b.MaxY);
  ExpectBox(b, 4, 2.5, 6, 3.5);
  VQ::GetMinMax_ByNet(cam, 1, -1, {}, b.MinX, b.MinY, b.MaxX, b.MaxY);
  ExpectBox(b, 1, 0.5, 6, 3.5);

  lyr.LyrOdbLayerInfo.ifContext = lcBoard;
  VQ::GetMinMax_TVectLayers_ByTOdbLayerContext(cam, 1, lcBoard, b.MinX, b.MinY, b.MaxX, b.MaxY);
  ExpectBox(b, 1, 0.5, 6, 3.5);
  VQ::GetMinMax_TVectLayers_ByTOdbLayerContext(cam, 0, lcBoard, b.MinX, b.MinY, b.MaxX, b.MaxY);
  ExpectBox(b, 0, 0, 0, 0);
}

TEST(VectExtentsTest, ChildStepCyclesAndTooDeepNestingFail) {
  TVectCam cam = PanelWithBoard();
  // The board places the panel: a cycle.
  cam.CamSteps[1].StepChildSteps.push_back({"Panel", "Board", {IdentityStepRepeat}});
  TBox b{1, 1, 1, 1};
  EXPECT_FALSE(VQ::GetMinMax_TVectStep(cam, 0, 0, b.MinX, b.MinY, b.MaxX, b.MaxY, nullptr));
  ExpectBox(b, 0, 0, 0, 0);
  EXPECT_EQ(cam.CamSteps[0].StepMinMax.Right, 0.0);
  EXPECT_FALSE(VQ::GetMinMax_TVectCam(cam, b.MinX, b.MinY, b.MaxX, b.MaxY));

  // A chain of steps each placing the next: 50 levels are measured, 51 are not.
  auto chain = [](int n) {
    TVectCam c;
    for (int i = 0; i < n; ++i) {
      TVectStep& s = c.CamSteps.emplace_back();
      s.StepName = "S" + std::to_string(i);
      TVectLayer& lyr = s.StepLayers.emplace_back();
      if (i + 1 < n) s.StepChildSteps.push_back({"S" + std::to_string(i + 1), s.StepName, {IdentityStepRepeat}});
      if (i + 1 == n) {
        lyr.LyrVectSymbols = {Rect(1, 1)};
        AddShape(lyr, 0, 0, 0);
      }
    }
    return c;
  };
  TVectCam deep = chain(50);
  EXPECT_TRUE(VQ::GetMinMax_TVectStep(deep, 0, 0, b.MinX, b.MinY, b.MaxX, b.MaxY, nullptr));
  ExpectBox(b, -1, -1, 1, 1);
  TVectCam tooDeep = chain(51);
  EXPECT_FALSE(VQ::GetMinMax_TVectStep(tooDeep, 0, 0, b.MinX, b.MinY, b.MaxX, b.MaxY, nullptr));
  EXPECT_TRUE(VQ::GetMinMax_TVectStep(tooDeep, 1, 0, b.MinX, b.MinY, b.MaxX, b.MaxY, nullptr));
}

TEST(VectExtentsTest, SymbolLayerReferenceToItselfEnds) {
  TDynVectLayers symbolLayers(1);
  TVectLayer& logo = symbolLayers[0];
  logo.LyrVectSymbols = {Rect(1, 1), Make(stOutSymbolLayer, "logo")};
  logo.LyrVectSymbols[1].OutSymbolLayer().pOutSymbolLayers = &symbolLayers;
  logo.LyrVectSymbols[1].OutSymbolLayer().OutSymbolLayerIndex = 0;
  AddShape(logo, 0, 0, 0);
  AddShape(logo, 1, 5, 0);
  TBox b;
  ASSERT_TRUE(
      VQ::GetMinMax_TVectLayer(logo, b.MinX, b.MinY, b.MaxX, b.MaxY, uInch, nullptr, nullptr, nullptr, nullptr));
  // The reference leads back into the layer: an error, so the reference
  // symbol has no box and contributes nothing; the rest is measured.
  ExpectBox(b, -1, -1, 1, 1);
  TBox s;
  EXPECT_FALSE(VQ::GetMinMax_TVectSymbol(logo.LyrVectSymbols[1], s.MinX, s.MinY, s.MaxX, s.MaxY, uInch, nullptr,
                                         nullptr, nullptr));
}

TEST(VectExtentsTest, TracedOutlineTree) {
  TR2vSymbol root;
  auto pixel = [](TR2vSymbol& n, double x, double y) {
    n.R2VPxls.Add(P(x, y));
  };
  TR2vSymbol child;
  pixel(child, 5, 5);
  pixel(child, 7, 9);
  TR2vSymbol empty;
  child.TreeChilds.Add(empty);
  root.TreeChilds.Add(child);
  pixel(root, 1, 2);
  TBox b;
  ASSERT_TRUE(VQ::GetMinMax_TR2vSymbol(root, b.MinX, b.MinY, b.MaxX, b.MaxY));
  ExpectBox(b, 1, 2, 7, 9);
  const TR2vSymbol& c = *root.TreeChilds.head();
  EXPECT_DOUBLE_EQ(c.R2VMinMax.Left, 5);
  EXPECT_DOUBLE_EQ(c.R2VMinMax.Top, 9);
  EXPECT_DOUBLE_EQ(c.TreeChilds.head()->R2VMinMax.Right, 0);

  // Deeply nested rings are measured without running out of stack.
  TR2vSymbol deep;
  pixel(deep, -3, -4);
  for (int i = 0; i < 3000; ++i) {
    TR2vSymbol outer;
    outer.TreeChilds.Add(std::move(deep));
    deep = std::move(outer);
  }
  ASSERT_TRUE(VQ::GetMinMax_TR2vSymbol(deep, b.MinX, b.MinY, b.MaxX, b.MaxY));
  ExpectBox(b, -3, -4, -3, -4);
  TR2vSymbol nothing;
  EXPECT_FALSE(VQ::GetMinMax_TR2vSymbol(nothing, b.MinX, b.MinY, b.MaxX, b.MaxY));
}

}  // namespace
