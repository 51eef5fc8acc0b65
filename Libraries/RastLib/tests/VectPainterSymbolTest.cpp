// Painting single symbols: pixels inside and outside shapes, holes, colour
// rules, polarity and the keyed copy of shapes with gaps.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "VectManager.h"
#include "VectPainter.h"
#include "VectPainterTestSupport.h"
#include "VectViewControler.h"

namespace {

constexpr TColor kBlue = 0xFF0000;  // layer 0

class VectPainterSymbolTest : public lumitra::test::TPainterViewTest {
 protected:
  static TVectSymbol RndLine(TFPoint a, TFPoint b, double w) {
    TVectSymbol s;
    TVectManager::Create_TVectSymbol(s, "l", stRndLine, 0);
    s.Line().lineSXY = a;
    s.Line().lineEXY = b;
    s.srLineWidth = w;
    return s;
  }
  static TVectSymbol Arc(TFPoint c, TFPoint a, TFPoint b, TRotateOrient o, double w) {
    TVectSymbol s;
    TVectManager::Create_TVectSymbol(s, "a", stArc, 0);
    s.Arc().arcCenter = c;
    s.Arc().arcStart = a;
    s.Arc().arcEnd = b;
    s.Arc().arcOrient = o;
    s.srLineWidth = w;
    return s;
  }
};

TEST_F(VectPainterSymbolTest, RectanglePadInsideOutsideAndPlacement) {
  TVectSymbol pad = lumitra::test::RectSymbol(50, 50, 10, 5);
  Paint(pad);
  EXPECT_EQ(At(50, 50), kBlue);
  EXPECT_EQ(At(58, 53), kBlue);
  EXPECT_EQ(At(50, 58), 0);
  EXPECT_EQ(At(63, 50), 0);
  // The same pad placed 20 to the right and turned by 90 degrees about its
  // own centre's new place.
  TStepRepeat sr;
  sr.srDatumnXY = TFPoint{50, 50};
  sr.srCcwRotDeg = 90.0;
  sr.srShiftXY = TFPoint{20, 0};
  TBitmap fresh(101, 101, pf24bit);
  P().SetPActBitmap(&fresh);
  Paint(pad, &sr);
  EXPECT_EQ(At(fresh, 70, 50), kBlue);
  EXPECT_EQ(At(fresh, 70, 58), kBlue);  // turned: tall now
  EXPECT_EQ(At(fresh, 78, 50), 0);
  EXPECT_EQ(At(fresh, 50, 50), 0);
}

TEST_F(VectPainterSymbolTest, DonutShowsItsHoleAndClearPolarityPaintsTheClearColour) {
  TVectSymbol donut;
  TVectManager::Create_TVectSymbol(donut, "d", stRndDonut, 0);
  donut.Donut().donutCXY = TFPoint{50, 50};
  donut.Donut().donutOutRad = 20;
  donut.Donut().donutInnRad = 10;
  Paint(donut);
  EXPECT_EQ(At(65, 50), kBlue);
  EXPECT_EQ(At(50, 35), kBlue);
  EXPECT_EQ(At(50, 50), 0);
  EXPECT_EQ(At(75, 50), 0);

  // A clear pad over a white picture is painted in the clear colour.
  TVectPainter::FillCanvas(FBmp, clWhite);
  P().SetBackgroundColor(0x000040);
  P().SetActLayerBoolean(baNot);
  TVectSymbol pad = lumitra::test::RectSymbol(50, 50, 10, 10);
  Paint(pad);
  P().SetActLayerBoolean(baOr);
  EXPECT_EQ(At(50, 50), 0x000040);
  EXPECT_EQ(At(70, 50), clWhite);
}

TEST_F(VectPainterSymbolTest, SelectionFrozenAndRenderSelectedOnly) {
  TVectSymbol pad = lumitra::test::RectSymbol(30, 50, 5, 5);
  pad.srStates.Include(ssSel);
  Paint(pad);
  EXPECT_EQ(At(30, 50), clWhite);

  // Object states count as the symbol's own.
  TVectSymbol other = lumitra::test::RectSymbol(70, 50, 5, 5);
  TShapeStates frozen{ssFreezed};
  P().SetActObjectStates(frozen);
  Paint(other);
  EXPECT_EQ(At(70, 50), 0x808080);
  P().SetActObjectStates(TShapeStates{});

  TBitmap fresh(101, 101, pf24bit);
  P().SetPActBitmap(&fresh);
  P().SetRenderSelectedOnly(true);
  TVectSymbol plain = lumitra::test::RectSymbol(70, 50, 5, 5);
  Paint(plain);
  Paint(pad);
  EXPECT_EQ(At(fresh, 70, 50), 0);
  EXPECT_EQ(At(fresh, 30, 50), clWhite);
}

TEST_F(VectPainterSymbolTest, InvisibleTypesAndCulledSymbolsPaintNothing) {
  P().SetVectSymbolVisible(stRect, false);
  TVectSymbol pad = lumitra::test::RectSymbol(50, 50, 10, 10);
  Paint(pad);
  EXPECT_EQ(At(50, 50), 0);
  P().SetVectSymbolVisible(stRect, true);
  // A symbol outside the shown box is not decoded at all: its outline cache
  // stays empty even with storing switched on.
  P().SetStorePolygonInDummy(true);
  TVectSymbol far;
  TVectManager::Create_TVectSymbol(far, "t", stOdbSqrThermal, 0);
  far.OdbThermal().odbThmlCXY = TFPoint{500, 500};
  far.OdbThermal().odbThmlOutDiaW = 10;
  far.OdbThermal().odbThmlInnDiaH = 6;
  far.OdbThermal().odbThmlSpokeNum = 4;
  far.OdbThermal().odbThmlSpokeGap = 1;
  Paint(far);
  EXPECT_TRUE(far.srVectSymbDummyPolygons.empty());
  // Inside the view it is decoded and its outlines kept.
  far.OdbThermal().odbThmlCXY = TFPoint{50, 50};
  Paint(far);
  EXPECT_FALSE(far.srVectSymbDummyPolygons.empty());
}

TEST_F(VectPainterSymbolTest, RoundLinesWidthAndDot) {
  TVectSymbol line = RndLine({20, 50}, {80, 50}, 6);
  Paint(line);
  EXPECT_EQ(At(50, 50), kBlue);
  EXPECT_EQ(At(50, 52), kBlue);
  EXPECT_EQ(At(50, 56), 0);
  EXPECT_EQ(At(82, 50), kBlue);  // round end
  EXPECT_EQ(At(83, 53), 0);

  // Ends on one pixel: a dot of half the pen width.
  TBitmap fresh(101, 101, pf24bit);
  P().SetPActBitmap(&fresh);
  TVectSymbol dot = RndLine({50, 50}, {50.1, 50}, 8);
  Paint(dot);
  EXPECT_EQ(At(fresh, 50, 50), kBlue);
  EXPECT_EQ(At(fresh, 52, 50), kBlue);
  EXPECT_EQ(At(fresh, 57, 50), 0);

  // In skeleton mode a round line is one pixel wide.
  TBitmap thin(101, 101, pf24bit);
  P().SetPActBitmap(&thin);
  P().SetRenderMode(vmQuickSkelton);
  Paint(line);
  EXPECT_EQ(At(thin, 50, 50), kBlue);
  EXPECT_EQ(At(thin, 50, 52), 0);
}

TEST_F(VectPainterSymbolTest, QuickArcsFollowTheirSenseAndDegenerateToADot) {
  // A counter-clockwise quarter from the right to the top of a circle of
  // radius 20 about (50, 50).
  TVectSymbol arc = Arc({50, 50}, {70, 50}, {50, 70}, oCCW, 0);
  Paint(arc);
  const double d = 20.0 / std::sqrt(2.0);
  EXPECT_EQ(At(50 + d, 50 + d), kBlue);
  EXPECT_EQ(At(50 - d, 50 - d), 0);
  // The same ends clockwise: the other three quarters.
  TBitmap cw(101, 101, pf24bit);
  P().SetPActBitmap(&cw);
  TVectSymbol back = Arc({50, 50}, {70, 50}, {50, 70}, oCW, 0);
  Paint(back);
  EXPECT_EQ(At(cw, 50 + d, 50 + d), 0);
  EXPECT_EQ(At(cw, 50 - d, 50 - d), kBlue);
  EXPECT_EQ(At(cw, 30, 50), kBlue);

  // Start and end on one pixel: a dot, not a full circle.
  TBitmap dot(101, 101, pf24bit);
  P().SetPActBitmap(&dot);
  TVectSymbol tiny = Arc({50, 50}, {70, 50}, {70, 50.2}, oCCW, 4);
  Paint(tiny);
  EXPECT_EQ(At(dot, 70, 50), kBlue);
  EXPECT_EQ(At(dot, 30, 50), 0);
  EXPECT_EQ(At(dot, 50, 70), 0);
}

TEST_F(VectPainterSymbolTest, ArcsBeyondTheCanvasRangeAreDrawnAsTheirChord) {
  // Radius 3e9 pixels: the arc's box cannot be given to the canvas, and over
  // 80 pixels it is its chord.
  TVectSymbol huge = Arc({50, 50 - 3e9}, {90, 50}, {10, 50}, oCCW, 0);
  Paint(huge);
  EXPECT_EQ(At(50, 50), kBlue);
  EXPECT_EQ(At(20, 50), kBlue);
  EXPECT_EQ(At(50, 60), 0);
}

TEST_F(VectPainterSymbolTest, EllipseKeepsItsOwnTurn) {
  TVectSymbol el;
  TVectManager::Create_TVectSymbol(el, "e", stEllipse, 0);
  el.Ellipse().ellipseCXY = TFPoint{50, 50};
  el.Ellipse().ellipseRadX = 30;
  el.Ellipse().ellipseRadY = 10;
  el.srDeg = 30;
  Paint(el);
  EXPECT_EQ(At(75, 50), 0);  // inside an upright ellipse, outside the turned one
  EXPECT_EQ(At(50, 63), 0);
  EXPECT_EQ(At(50, 57), kBlue);
  EXPECT_EQ(At(70, 62), kBlue);  // outside an upright ellipse, inside the turned one
}

TEST_F(VectPainterSymbolTest, OutlineCacheHolesShowTheBackground) {
  TVectSymbol pad = lumitra::test::RectSymbol(50, 50, 20, 20);
  pad.srVectSymbDummyPolygons = {
      {{30, 30}, {70, 30}, {70, 70}, {30, 70}, {30, 30}},
      {{40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}},
  };
  pad.srVectSymbDummyPolygonsIslandHoles = {ihIsland, ihHole};
  TVectPainter::FillCanvas(FBmp, 0x00FF00);
  P().SetBackgroundColor(0x000020);
  Paint(pad);
  EXPECT_EQ(At(35, 50), kBlue);
  EXPECT_EQ(At(50, 50), 0x000020);
  EXPECT_EQ(At(80, 50), 0x00FF00);
  // A selected shape keeps its selection colour on the ring road.
  TBitmap sel(101, 101, pf24bit);
  P().SetPActBitmap(&sel);
  pad.srStates.Include(ssSel);
  Paint(pad);
  EXPECT_EQ(At(sel, 35, 50), clWhite);
}

// A thermal with square gaps is drawn through the transparent key: its gaps
// and its inside keep what was drawn before, on an 8-bit picture too.
TEST_F(VectPainterSymbolTest, ThermalGapsLetEarlierDrawingThrough) {
  P().SetCanvasPixelFormat(pf8bit);
  P().SetActView(FView);
  TBitmap& layer = P().LayerBitmap();
  P().SetPActBitmap(&layer);
  TVectPainter::FillCanvas(layer, 0x00FF00);
  TVectSymbol th;
  TVectManager::Create_TVectSymbol(th, "t", stOdbRndThermalSqr, 0);
  auto& t = th.OdbThermal();
  t.odbThmlCXY = TFPoint{50, 50};
  t.odbThmlOutDiaW = 40;
  t.odbThmlInnDiaH = 20;
  t.odbThmlSpokeNum = 4;
  t.odbThmlSpokeGap = 6;
  t.odbThmlSpokeAngle = 0;
  Paint(th);
  const double d = 15.0 / std::sqrt(2.0);
  EXPECT_EQ(At(layer, 50 + d, 50 + d), kBlue);  // the ring between the gaps
  EXPECT_EQ(At(layer, 50 - d, 50 + d), kBlue);
  EXPECT_EQ(At(layer, 65, 50), 0x00FF00);  // a gap
  EXPECT_EQ(At(layer, 50, 35), 0x00FF00);
  EXPECT_EQ(At(layer, 50, 50), 0x00FF00);  // inside
  EXPECT_EQ(At(layer, 80, 80), 0x00FF00);  // outside
  EXPECT_EQ(P().PActBitmap(), &layer);

  // Three spokes: three gaps, none opposite another.
  TVectPainter::FillCanvas(layer, 0x00FF00);
  t.odbThmlSpokeNum = 3;
  Paint(th);
  EXPECT_EQ(At(layer, 65, 50), 0x00FF00);  // the gap at 0 degrees
  EXPECT_EQ(At(layer, 35, 50), kBlue) << "no gap opposite it";
  EXPECT_EQ(At(layer, 50 + 15 * std::cos(2 * std::numbers::pi / 3), 50 + 15 * std::sin(2 * std::numbers::pi / 3)),
            0x00FF00);
  EXPECT_EQ(At(layer, 50 - 15 * std::cos(2 * std::numbers::pi / 3), 50 - 15 * std::sin(2 * std::numbers::pi / 3)),
            kBlue);
}

TEST_F(VectPainterSymbolTest, PointListsPolygonsAndPoints) {
  TVectSymbol tri;
  TVectManager::Create_TVectSymbol(tri, "p", stPolygon, 0);
  for (TFPoint p : {TFPoint{10, 10}, TFPoint{50, 10}, TFPoint{10, 50}}) tri.PointList().Points.Add(TVecPoint{{}, p});
  Paint(tri);
  EXPECT_EQ(At(20, 20), kBlue);
  EXPECT_EQ(At(40, 40), 0);

  TVectSymbol two;
  TVectManager::Create_TVectSymbol(two, "p2", stPolygon, 0);
  for (TFPoint p : {TFPoint{60, 60}, TFPoint{90, 90}}) two.PointList().Points.Add(TVecPoint{{}, p});
  Paint(two);  // too few points: nothing
  EXPECT_EQ(At(75, 75), 0);

  TVectSymbol path;
  TVectManager::Create_TVectSymbol(path, "pl", stPolyLine, 0);
  path.srLineWidth = 4;
  for (TFPoint p : {TFPoint{60, 20}, TFPoint{90, 20}, TFPoint{90, 40}}) path.PointList().Points.Add(TVecPoint{{}, p});
  Paint(path);
  EXPECT_EQ(At(75, 21), kBlue);
  EXPECT_EQ(At(91, 30), kBlue);
  EXPECT_EQ(At(75, 30), 0);

  TVectSymbol pt;
  TVectManager::Create_TVectSymbol(pt, "pt", stPoint, 0);
  pt.Point().ptXY = TFPoint{70, 80};
  pt.Point().ptRad = 5;
  Paint(pt);
  EXPECT_EQ(At(70, 80), kBlue);
  EXPECT_EQ(At(74, 80), kBlue);
}

TEST_F(VectPainterSymbolTest, SkeletonModeDrawsOutlinesOnly) {
  P().SetRenderMode(vmQuickSkelton);
  TVectSymbol pad = lumitra::test::RectSymbol(50, 50, 20, 20);
  Paint(pad);
  EXPECT_EQ(At(50, 50), 0);
  EXPECT_EQ(At(30, 50), kBlue);
  EXPECT_EQ(At(70, 50), kBlue);
}

}  // namespace

namespace {

TEST_F(VectPainterSymbolTest, CurvesAreFlattenedAndStroked) {
  TVectSymbol bz;
  TVectManager::Create_TVectSymbol(bz, "b", stBzCurve, 0);
  bz.BzCurve().bcCurveType = btCubic;
  bz.BzCurve().bcXY1 = TFPoint{10, 20};
  bz.BzCurve().bcCP1 = TFPoint{10, 80};
  bz.BzCurve().bcCP2 = TFPoint{90, 80};
  bz.BzCurve().bcXY2 = TFPoint{90, 20};
  bz.srLineWidth = 3;
  Paint(bz);
  EXPECT_EQ(At(50, 65), kBlue);  // the curve's top: (20 + 3 x 80) / 4
  EXPECT_EQ(At(50, 40), 0);
  EXPECT_EQ(At(50, 20), 0);  // not closed
  // In clear outline mode each segment becomes an outlined stroke.
  TBitmap outline(101, 101, pf24bit);
  P().SetPActBitmap(&outline);
  P().SetRenderMode(vmOutlineClear);
  Paint(bz);
  EXPECT_EQ(At(outline, 50, 65), 0);  // inside the stroke's outline
  int ink = 0;
  for (int y = 0; y < 101; ++y)
    for (int x = 0; x < 101; ++x)
      if (outline.GetPixel(x, y) == kBlue) ++ink;
  EXPECT_GT(ink, 100);
}

TEST_F(VectPainterSymbolTest, MirroredViewsTurnArcsRound) {
  TVectView mirrored = FView;
  mirrored.ViewMirrorX = true;
  P().SetActView(mirrored);
  TVectSymbol pad = lumitra::test::RectSymbol(80, 50, 5, 5);
  Paint(pad);
  // Mirrored about the canvas centre column: the pad shows on the left.
  EXPECT_EQ(FBmp.GetPixel(20, TVectViewControler::RealToCanvasXY(FView, 80, 50).Y), kBlue);
  EXPECT_EQ(FBmp.GetPixel(80, TVectViewControler::RealToCanvasXY(FView, 80, 50).Y), 0);
  // A counter-clockwise quarter from the right to the top keeps its world
  // shape: on the mirrored screen it lies upper left of its centre.
  TBitmap arcBmp(101, 101, pf24bit);
  P().SetPActBitmap(&arcBmp);
  TVectSymbol arc = Arc({50, 50}, {70, 50}, {50, 70}, oCCW, 0);
  Paint(arc);
  const double d = 20.0 / std::sqrt(2.0);
  const TPoint upperRightWorld = TVectViewControler::RealToCanvasXY(FView, 50 + d, 50 + d);
  EXPECT_EQ(arcBmp.GetPixel(100 - upperRightWorld.X, upperRightWorld.Y), kBlue);
  EXPECT_EQ(arcBmp.GetPixel(upperRightWorld.X, upperRightWorld.Y), 0);
}

}  // namespace
