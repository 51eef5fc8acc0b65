// Canvas marks, text, world helpers, the object path and the rulers.
#include <gtest/gtest.h>

#include "VectManager.h"
#include "VectPainter.h"
#include "VectPainterTestSupport.h"
#include "VectViewControler.h"

namespace {

int CountColor(const TBitmap& bmp, TColor c, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
  if (x1 < 0) x1 = bmp.Width() - 1;
  if (y1 < 0) y1 = bmp.Height() - 1;
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (bmp.GetPixel(x, y) == c) ++n;
  return n;
}

class VectPainterMarksTest : public ::testing::Test {
 protected:
  void SetUp() override { FPainter = TVectPainter::Create(); }
  void TearDown() override { TVectPainter::Release(); }
  TVectPainter& P() { return *FPainter; }

  // 10 pixels per unit (or aScale) about (400, 300) on the canvas box
  // (0, 0)-(800, 600).
  static TVectView RulerView(double aScale = 10.0) {
    TVectView v{};
    TVectViewControler::InitialView(v, uMM, uMM);
    TVectViewControler::RefreshView1(v, 360, 270, 440, 330, 0, 0, 800, 600);
    TVectViewControler::RefreshView4(v, aScale);
    return v;
  }

 private:
  TVectPainter* FPainter = nullptr;
};

TEST_F(VectPainterMarksTest, EllipseAndRectangleSizesOfTheCanvasPrimitives) {
  struct Case {
    int w, h;
    int insideX, outsideX;  // along the row through the centre
  } cases[] = {{0, 7, 22, 24}, {0, 0, 20, 22}, {9, 0, 23, 25}};
  for (const Case& c : cases) {
    TBitmap bmp(40, 40, pf24bit);
    TCanvas canvas(bmp);
    TVectPainter::PaintCanvasEllipse(canvas, 20, 20, c.w, c.h, clWhite, pmCopy, bsSolid);
    EXPECT_EQ(bmp.GetPixel(c.insideX, 20), clWhite) << c.w << "x" << c.h;
    EXPECT_EQ(bmp.GetPixel(c.outsideX, 20), 0) << c.w << "x" << c.h;
  }
  TBitmap bmp(40, 40, pf24bit);
  TCanvas canvas(bmp);
  TVectPainter::PaintCanvasRect00(canvas, 20, 20, 1, 1, clWhite, pmCopy, bsSolid);  // half-width 1
  EXPECT_EQ(CountColor(bmp, clWhite), 4);
  EXPECT_EQ(bmp.GetPixel(19, 19), clWhite);
  EXPECT_EQ(bmp.GetPixel(21, 21), 0);
}

TEST_F(VectPainterMarksTest, LineEndTrianglesPointOutwardAndTargetMarks) {
  TBitmap bmp(40, 30, pf24bit);
  TCanvas canvas(bmp);
  TVectPainter::PaintCanvasLine_EndMark(canvas, TPoint{10, 10}, TPoint{20, 10}, false, 4, mtTriangle, mtTriangle,
                                        clWhite, pmCopy, bsSolid, psSolid, 1);
  EXPECT_EQ(bmp.GetPixel(10, 10), clWhite);  // apex at the start
  EXPECT_EQ(bmp.GetPixel(14, 8), clWhite);   // base toward the end
  EXPECT_EQ(bmp.GetPixel(14, 12), clWhite);
  EXPECT_EQ(bmp.GetPixel(16, 8), clWhite);
  EXPECT_EQ(bmp.GetPixel(9, 10), 0);
  EXPECT_EQ(bmp.GetPixel(15, 10), 0);  // no line asked for
  EXPECT_EQ(bmp.GetPixel(14, 7), 0);

  TBitmap t(200, 200, pf24bit);
  TCanvas tc(t);
  TVectPainter::PaintCanvasTargetMark(tc, 100, 100, 20, 10, 8, clWhite, pmCopy, bsSolid, TCorners{cnUpperRight});
  EXPECT_EQ(t.GetPixel(110, 95), clWhite);
  EXPECT_EQ(t.GetPixel(118, 91), clWhite);
  EXPECT_EQ(t.GetPixel(114, 87), clWhite);
  EXPECT_EQ(CountColor(t, clWhite, 0, 0, 105, 199), 0);  // no left corner
  EXPECT_EQ(CountColor(t, clWhite, 0, 100, 199, 199), 0);  // no lower corner
}

TEST_F(VectPainterMarksTest, PointRangesAreOrderedAndClipped) {
  TVectView v{};
  TVectViewControler::InitialView(v, uMM, uMM);
  TVectViewControler::RefreshView1(v, 0, 0, 100, 100, 0, 0, 100, 100);
  TBitmap bmp(101, 101, pf24bit);
  TCanvas canvas(bmp);
  const TDynFPoints pts = {{10, 50}, {25, 50}, {40, 50}, {55, 50}, {70, 50}};
  P().PaintPoints_TDynFPoints0(v, canvas, pts, 9, 2, 3, mtRect, clWhite, pmCopy, bsSolid, false, nullptr);
  auto at = [&](double x, double y) {
    const TPoint p = TVectViewControler::RealToCanvasXY(v, x, y);
    return bmp.GetPixel(p.X, p.Y);
  };
  EXPECT_EQ(at(10, 50), 0);
  EXPECT_EQ(at(25, 50), 0);
  EXPECT_EQ(at(40, 50), clWhite);
  EXPECT_EQ(at(70, 50), clWhite);
  // A placement moves every point.
  TBitmap moved(101, 101, pf24bit);
  TCanvas mc(moved);
  TStepRepeat up;
  up.srShiftXY = TFPoint{0, 20};
  P().PaintPoints_TDynFPoints(v, mc, pts, 3, mtRect, clWhite, pmCopy, bsSolid, false, &up);
  const TPoint p = TVectViewControler::RealToCanvasXY(v, 10, 70);
  EXPECT_EQ(moved.GetPixel(p.X, p.Y), clWhite);
}

TEST_F(VectPainterMarksTest, TextIsWrittenInItsColourAndTheFontRestored) {
  TBitmap bmp(120, 60, pf24bit);
  TCanvas canvas(bmp);
  P().Font().Size = 30;
  P().Font().Color = 0x123456;
  P().PaintCanvasText(canvas, TPoint{10, 10}, 0.0, "", clWhite);
  EXPECT_EQ(CountColor(bmp, clWhite), 0);
  P().PaintCanvasText(canvas, TPoint{10, 10}, 0.0, "H", clWhite);
  const int ink = CountColor(bmp, clWhite);
  EXPECT_GT(ink, 40);
  EXPECT_EQ(CountColor(bmp, clWhite, 0, 0, 9, 59), 0);   // nothing left of the point
  EXPECT_EQ(CountColor(bmp, clWhite, 0, 0, 119, 9), 0);  // nor above it
  EXPECT_EQ(P().Font().Color, 0x123456);
  // Turned by 90 degrees the letter runs upward from the point.
  TBitmap up(120, 120, pf24bit);
  TCanvas uc(up);
  P().PaintCanvasText(uc, TPoint{10, 100}, 90.0, "H", clWhite);
  EXPECT_GT(CountColor(up, clWhite, 0, 0, 119, 99), ink / 2);
}

TEST_F(VectPainterMarksTest, RulerLadder) {
  double x = 0, y = 0, space = 0;
  int32_t d = 99;
  TVectPainter::GetRulerInfomation(RulerView(), uMM, 801, 601, x, y, space, &d);
  EXPECT_DOUBLE_EQ(space, 10.0);
  EXPECT_EQ(d, -1);
  EXPECT_DOUBLE_EQ(x, 300.0);
  EXPECT_DOUBLE_EQ(y, 200.0);
  TVectPainter::GetRulerInfomation(RulerView(100.0), uMM, 801, 601, x, y, space, &d);
  EXPECT_DOUBLE_EQ(space, 1.0);  // 10 pixels measure 0.1: the spacing must be greater
  EXPECT_EQ(d, 0);
  // In another display unit the lengths are converted first.
  TVectPainter::GetRulerInfomation(RulerView(), uUM, 801, 601, x, y, space, nullptr);
  EXPECT_DOUBLE_EQ(space, 10000.0);
}

TEST_F(VectPainterMarksTest, RulersAlongTheBottomAndLeftEdges) {
  TBitmap bmp(801, 601, pf24bit);
  TVectPainter::FillCanvas(bmp, 0x00FF00);
  const TColor ruler = 0x202020, ink = 0x202020 ^ 0xF0F0F0;
  P().PaintAlphaRuler(RulerView(), uMM, bmp, ruler, nullptr, 0);  // h = 24
  const int top = 601 - 24;
  EXPECT_EQ(bmp.GetPixel(400, top + 11), ink);  // long tick (12) at x = 400
  EXPECT_EQ(bmp.GetPixel(500, top + 2), ink);   // short tick (3) at x = 500
  EXPECT_EQ(bmp.GetPixel(500, top + 4), ruler);
  EXPECT_GT(CountColor(bmp, ink, 391, top + 12, 412, top + 22), 5);  // the label "400"
  EXPECT_EQ(bmp.GetPixel(300, top - 1), 0x00FF00);  // above the ruler
  EXPECT_EQ(bmp.GetPixel(18, 300), ink);  // long tick of the vertical ruler at y = 300
  EXPECT_EQ(bmp.GetPixel(20, 250), ruler);
  EXPECT_EQ(bmp.GetPixel(30, 300), 0x00FF00);  // right of the ruler
  EXPECT_GT(CountColor(bmp, ink, 3, top + 1, 22, 599), 5);  // the unit's name in the corner

  TBitmap tall(801, 601, pf24bit);
  TVectPainter::FillCanvas(tall, 0x00FF00);
  P().PaintAlphaRuler(RulerView(), uMM, tall, ruler, nullptr, 200);  // at most 128
  EXPECT_NE(tall.GetPixel(600, 601 - 128), 0x00FF00);
  EXPECT_EQ(tall.GetPixel(600, 601 - 129), 0x00FF00);
  EXPECT_EQ(P().Font().Size, 10);
}

TVectCam PathJob() {
  return lumitra::test::OneLayerJob(uMM, lumitra::test::RectSymbol(0, 0, 1, 1),
                                    {{20, 20}, {80, 20}, {80, 80}, {20, 80}});
}

TEST_F(VectPainterMarksTest, ObjectPathJoinsReferencePointsAndMarksItsEnds) {
  TVectView v{};
  TVectViewControler::InitialView(v, uMM, uMM);
  TVectViewControler::RefreshView1(v, 0, 0, 100, 100, 0, 0, 100, 100);
  TVectCam cam = PathJob();
  // The third object is hidden: no segment leads to it; the segment to the
  // next one starts from it.
  auto& objects = cam.CamSteps[0].StepLayers[0].LyrBlocks[0].lbBooleanLayers[0].BLyrObjects;
  objects.head()->next->next->objStates.Include(ssHide);
  TBitmap bmp(101, 101, pf24bit);
  P().PaintTVectObjectPath_TBitmap(v, bmp, clWhite, cam, 0, 0, false, true, nullptr);
  auto at = [&](double x, double y) {
    const TPoint p = TVectViewControler::RealToCanvasXY(v, x, y);
    return bmp.GetPixel(p.X, p.Y);
  };
  EXPECT_EQ(at(50, 20), clWhite);  // first segment
  EXPECT_EQ(at(80, 50), 0);        // to the hidden object
  EXPECT_EQ(at(50, 80), clWhite);  // from it
  // The start mark (a yellow square, XOR) sits on the first point.
  const TPoint s = TVectViewControler::RealToCanvasXY(v, 20, 20);
  EXPECT_EQ(bmp.GetPixel(s.X - 5, s.Y), 0x00FFFF);
  // A step outside the job draws nothing.
  TBitmap none(101, 101, pf24bit);
  P().PaintTVectObjectPath_TBitmap(v, none, clWhite, cam, 3, 0, false, true, nullptr);
  EXPECT_EQ(CountColor(none, 0), 101 * 101);
}

}  // namespace
