#include "VectViewControler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using V = TVectViewControler;

TVectView PictureView(int w, int h) {
  TVectView v;
  V::InitialView(v, uMM, uMM);
  V::RefreshView1(v, 0, 0, w - 1, h - 1, 0, 0, w - 1, h - 1);
  return v;
}

TEST(VectViewControler, InitialViewFitsEightHundredBySixHundred) {
  TVectView v;
  v.ViewDegree = 30;  // zero-filled first
  v.ViewMirrorX = true;
  V::InitialView(v, uInch, uMM);
  EXPECT_EQ(v.DisplayUnit, uInch);
  EXPECT_EQ(v.DataUnit, uMM);
  EXPECT_EQ(v.ViewDegree, 0.0);
  EXPECT_FALSE(v.ViewMirrorX);
  EXPECT_DOUBLE_EQ(v.ScaleCanvasDivReal, 801.0 / 800.0);
  EXPECT_EQ(v.ZCnvCX, 400);
  EXPECT_EQ(v.ZCnvCY, 300);
  EXPECT_EQ(v.ZCnvW, 801);
  EXPECT_EQ(v.ZCnvH, 601);
  EXPECT_DOUBLE_EQ(v.ZCX, 400.0);
  EXPECT_DOUBLE_EQ(v.ZCY, 300.0);
  EXPECT_NEAR(v.ZMinX, 0.4994, 1e-4);
  EXPECT_NEAR(v.ZMaxX, 799.5006, 1e-4);
  EXPECT_NEAR(v.ZMinY, 0.3745, 1e-4);
  EXPECT_NEAR(v.ZMaxY, 599.6255, 1e-4);
  EXPECT_NEAR(v.ZW, v.ZMaxX - v.ZMinX, 1e-12);

  const TFPoint f = V::RealToCanvasXY_TFPoint(v, 100, 200);
  EXPECT_NEAR(f.X, 99.625, 1e-9);
  EXPECT_NEAR(f.Y, 400.125, 1e-9);
  const TPoint p = V::RealToCanvasXY(v, 100, 200);
  EXPECT_EQ(p.X, 100);
  EXPECT_EQ(p.Y, 400);
}

TEST(VectViewControler, PictureRectangleOntoItself) {
  const TVectView v = PictureView(100, 50);
  EXPECT_DOUBLE_EQ(v.ScaleCanvasDivReal, 100.0 / 99.0);
  EXPECT_EQ(v.ZCnvCX, 49);
  EXPECT_EQ(v.ZCnvCY, 24);
  EXPECT_DOUBLE_EQ(v.ZCX, 49.5);
  EXPECT_DOUBLE_EQ(v.ZCY, 24.5);
  TFPoint a = V::CanvasToRealXY(v, 50, 25);
  EXPECT_NEAR(a.X, 50.49, 1e-12);
  EXPECT_NEAR(a.Y, 23.51, 1e-12);
  TFPoint b = V::CanvasToRealXY(v, 99, 49);
  EXPECT_NEAR(b.X, 99.0, 1e-12);
  EXPECT_NEAR(b.Y, -0.25, 1e-12);
  // The double form takes fractional canvas positions.
  TFPoint c = V::CanvasToRealXY_TFPoint(v, 49.5, 24);
  EXPECT_NEAR(c.X, 49.5 + 0.5 * 0.99, 1e-12);
  EXPECT_NEAR(c.Y, 24.5, 1e-12);
}

TEST(VectViewControler, BoxesAreOrderedAndDegenerateBoxesStillFit) {
  TVectView v;
  V::RefreshView1(v, 10, 20, -10, -20, 50, 40, 0, 0);
  EXPECT_EQ(v.VMinX, -10);
  EXPECT_EQ(v.VMaxX, 10);
  EXPECT_EQ(v.VMinY, -20);
  EXPECT_EQ(v.VMaxY, 20);
  EXPECT_EQ(v.ZCnvMinX, 0);
  EXPECT_EQ(v.ZCnvMaxX, 50);
  EXPECT_EQ(v.ZCnvMinY, 0);
  EXPECT_EQ(v.ZCnvMaxY, 40);

  TVectView z;
  V::RefreshView1(z, 5, 5, 5, 5, 0, 0, 9, 9);
  EXPECT_EQ(z.VMinX, 5);
  EXPECT_EQ(z.VMaxX, 5);
  EXPECT_DOUBLE_EQ(z.ScaleCanvasDivReal, 10 / 0.0001);
  EXPECT_TRUE(std::isfinite(z.ZMinX));
  // A zero-size canvas is one pixel.
  TVectView c;
  V::RefreshView1(c, 0, 0, 1, 1, 3, 3, 3, 3);
  EXPECT_EQ(c.ZCnvW, 1);
  EXPECT_EQ(c.ZCnvH, 1);
}

TEST(VectViewControler, SizesAndDeltas) {
  TVectView v;
  V::RefreshView1(v, 0, 0, 10, 10, 0, 0, 9, 9);  // S = 1
  ASSERT_DOUBLE_EQ(v.ScaleCanvasDivReal, 1.0);
  EXPECT_EQ(V::RealToCanvasSize(v, 2.0), 2);  // 2.5 to even
  EXPECT_EQ(V::RealToCanvasSize(v, 3.0), 4);  // 3.5 to even
  EXPECT_EQ(V::RealToCanvasSize(v, 2.2), 3);
  EXPECT_DOUBLE_EQ(V::RealToCanvasSize_Double(v, 2.2), 2.2);

  TVectView w = PictureView(100, 50);
  const double S = w.ScaleCanvasDivReal;
  const TFPoint d = V::CanvasToRealDXY(w, -3, 4);
  EXPECT_DOUBLE_EQ(d.X, -3 / S);
  EXPECT_DOUBLE_EQ(d.Y, 4 / S);
  EXPECT_DOUBLE_EQ(V::CanvasToRealSize(w, 7), 7 / S);
  EXPECT_DOUBLE_EQ(V::CanvasToRealSize_Double(w, 7.5), 7.5 / S);
}

TEST(VectViewControler, RotationAndMirrorRoundTrip) {
  for (double deg : {0.0, 90.0, 33.0, -120.0}) {
    for (bool mirror : {false, true}) {
      TVectView v;
      V::InitialView(v, uMM, uMM);
      v.ViewDegree = deg;
      v.ViewMirrorX = mirror;
      const TFPoint c = V::RealToCanvasXY_TFPoint(v, 123.25, -17.5);
      const TFPoint r = V::CanvasToRealXY_TFPoint(v, c.X, c.Y);
      EXPECT_NEAR(r.X, 123.25, 1e-9) << deg << " " << mirror;
      EXPECT_NEAR(r.Y, -17.5, 1e-9) << deg << " " << mirror;
    }
  }
  // A positive angle turns clockwise on the screen: a point right of the
  // centre goes below it (canvas Y grows downward).
  TVectView v;
  V::InitialView(v, uMM, uMM);
  v.ViewDegree = 90;
  const TFPoint c = V::RealToCanvasXY_TFPoint(v, v.ZCX + 10 / v.ScaleCanvasDivReal, v.ZCY);
  EXPECT_NEAR(c.X, v.ZCnvCX, 1e-9);
  EXPECT_NEAR(c.Y, v.ZCnvCY + 10, 1e-9);
  // Mirror about the centre column.
  v.ViewDegree = 0;
  v.ViewMirrorX = true;
  const TPoint m = V::RealToCanvasXY(v, v.ZCX + 10 / v.ScaleCanvasDivReal, v.ZCY);
  EXPECT_EQ(m.X, v.ZCnvCX - 10);
}

TEST(VectViewControler, VariantsAgreeWithTheFullMapping) {
  TVectView v;
  V::InitialView(v, uMM, uMM);
  v.ViewDegree = 30;
  v.ViewMirrorX = true;
  const double rad = 30 * std::numbers::pi / 180;
  const double twoCX = 2.0 * v.ZCnvCX;
  const TPoint full = V::RealToCanvasXY(v, 250, 120);
  const TPoint var = V::RealToCanvasXY_RotateMirrorX(v, 250, 120, twoCX, std::cos(rad), std::sin(rad));
  EXPECT_EQ(full.X, var.X);
  EXPECT_EQ(full.Y, var.Y);
  // Partial variants leave out their step.
  const TPoint plain = V::RealToCanvasXY_NoRotateMirrorX(v, 250, 120);
  TVectView flat = v;
  flat.ViewDegree = 0;
  flat.ViewMirrorX = false;
  const TPoint ref = V::RealToCanvasXY(flat, 250, 120);
  EXPECT_EQ(plain.X, ref.X);
  EXPECT_EQ(plain.Y, ref.Y);
  const TPoint mir = V::RealToCanvasXY_MirrorX(v, 250, 120, twoCX);
  EXPECT_EQ(mir.X, 2 * v.ZCnvCX - ref.X);
  EXPECT_EQ(mir.Y, ref.Y);

  const TFPoint back = V::CanvasToRealXY_RotateMirrorX(v, 300, 200, twoCX, std::cos(-rad), std::sin(-rad));
  const TFPoint exact = V::CanvasToRealXY(v, 300, 200);
  EXPECT_NEAR(back.X, exact.X, 1e-9);
  EXPECT_NEAR(back.Y, exact.Y, 1e-9);
  const TFPoint noRot = V::CanvasToRealXY_NoRotateMirrorX(v, 300, 200);
  const TFPoint flatBack = V::CanvasToRealXY(flat, 300, 200);
  EXPECT_NEAR(noRot.X, flatBack.X, 1e-12);
  EXPECT_NEAR(noRot.Y, flatBack.Y, 1e-12);
}

TEST(VectViewControler, CanvasToRealLeavesTheResultWhenTheScaleIsZero) {
  TVectView v;  // never refreshed: S = 0
  TFPoint r{7.0, 8.0};
  V::CanvasToRealXY(v, 3, 4, r);
  EXPECT_EQ(r.X, 7.0);
  EXPECT_EQ(r.Y, 8.0);
  V::CanvasToRealXY_TFPoint(v, 3.5, 4.5, r);
  EXPECT_EQ(r.X, 7.0);
}

TEST(VectViewControler, BoxMappingTakesTheExtremesOfTheCorners) {
  TVectView v;
  V::InitialView(v, uMM, uMM);
  int32_t x0, y0, x1, y1;
  V::RealToCanvasMinMax(v, 100, 100, 200, 300, x0, y0, x1, y1);
  const TPoint a = V::RealToCanvasXY(v, 100, 300);
  const TPoint b = V::RealToCanvasXY(v, 200, 100);
  EXPECT_EQ(x0, a.X);
  EXPECT_EQ(y0, a.Y);
  EXPECT_EQ(x1, b.X);
  EXPECT_EQ(y1, b.Y);

  v.ViewDegree = 90;
  V::RealToCanvasMinMax(v, 100, 100, 200, 300, x0, y0, x1, y1);
  // Turned a quarter: the box's height runs along canvas X now.
  EXPECT_NEAR(x1 - x0, 200 * v.ScaleCanvasDivReal, 1.0);
  EXPECT_NEAR(y1 - y0, 100 * v.ScaleCanvasDivReal, 1.0);

  double rx0, ry0, rx1, ry1;
  V::CanvasToRealMinMax(v, x0, y0, x1, y1, rx0, ry0, rx1, ry1);
  EXPECT_NEAR(rx0, 100, 1.0);
  EXPECT_NEAR(rx1, 200, 1.0);
  EXPECT_NEAR(ry0, 100, 1.0);
  EXPECT_NEAR(ry1, 300, 1.0);
}

TEST(VectViewControler, ZoomAboutTheShownCentre) {
  TVectView v;
  V::InitialView(v, uMM, uMM);
  const double s0 = v.ScaleCanvasDivReal;
  V::ViewZoomIn(v);
  EXPECT_NEAR(v.ScaleCanvasDivReal, s0 * 1.5, 1e-9);
  EXPECT_DOUBLE_EQ(v.ZCX, 400.0);
  EXPECT_DOUBLE_EQ(v.ZCY, 300.0);
  V::ViewZoomOut(v);
  EXPECT_NEAR(v.ScaleCanvasDivReal, s0 * 0.75, 1e-9);  // a half, not 1/1.5

  TVectView tiny;
  V::RefreshView1(tiny, 0, 0, 0.00001, 0.00001, 0, 0, 9, 9);
  const TVectView before = tiny;
  V::ViewZoomIn(tiny);
  V::ViewZoomOut(tiny);
  EXPECT_EQ(tiny.ScaleCanvasDivReal, before.ScaleCanvasDivReal);
  EXPECT_EQ(tiny.ZMinX, before.ZMinX);

  // A scale of zero or below has no box.
  V::RefreshView4(v, 0.0);
  EXPECT_TRUE(std::isfinite(v.ZCX));
  EXPECT_NEAR(v.ScaleCanvasDivReal, s0 * 0.75, 1e-9);
}

TEST(VectViewControler, PanningAndLimits) {
  TVectView v;
  V::InitialView(v, uMM, uMM);
  const double zw = v.ZW, zh = v.ZH;
  V::ViewAt(v, TFPoint{10, 20});
  EXPECT_DOUBLE_EQ(v.ZMinX, 10 - zw / 2);
  EXPECT_DOUBLE_EQ(v.ZMaxY, 20 + zh / 2);
  EXPECT_EQ(v.VMinX, v.ZMinX);
  EXPECT_EQ(v.VMaxY, v.ZMaxY);

  V::ViewRight(v, 0.5);
  EXPECT_DOUBLE_EQ(v.ZCX, 10 + zw / 2);
  V::ViewLeft(v, 0.5);
  EXPECT_DOUBLE_EQ(v.ZCX, 10);
  V::ViewUp(v, 0.25);  // world Y upward
  EXPECT_DOUBLE_EQ(v.ZCY, 20 + zh / 4);
  V::ViewDown(v, 0.25);
  EXPECT_DOUBLE_EQ(v.ZCY, 20);

  // Inside the limits the centre stays but the requested box is copied.
  v.VMinX = -999;
  V::ViewLimit(v, 0, 0, 100, 100);
  EXPECT_DOUBLE_EQ(v.ZCX, 10);
  EXPECT_DOUBLE_EQ(v.ZCY, 20);
  EXPECT_EQ(v.VMinX, v.ZMinX);
  V::ViewLimit(v, 50, -10, 100, 5);
  EXPECT_DOUBLE_EQ(v.ZCX, 50);
  EXPECT_DOUBLE_EQ(v.ZCY, 5);
  // Limits not reordered: the minimum wins.
  V::ViewLimit(v, 30, 0, 20, 100);
  EXPECT_DOUBLE_EQ(v.ZCX, 30);
}

TEST(VectViewControler, ViewLists) {
  V::TVectViewList list;
  TVectView a, b;
  V::InitialView(a, uMM, uMM);
  V::InitialView(b, uInch, uInch);
  V::Add_TVectView(&list, a);
  V::Add_TVectView(&list, b);
  V::Add_TVectView(nullptr, a);
  ASSERT_EQ(list.size(), 2u);
  a.ZCX = -1;  // the list holds copies
  EXPECT_DOUBLE_EQ(list[0]->ZCX, 400.0);
  V::Del_TVectView(&list, 2);  // index equal to Count
  V::Del_TVectView(&list, -1);
  V::Del_TVectView(nullptr, 0);
  ASSERT_EQ(list.size(), 2u);
  V::Del_TVectView(&list, 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->DataUnit, uInch);
  V::Clear_TVectViewList(&list);
  V::Clear_TVectViewList(nullptr);
  EXPECT_TRUE(list.empty());
}

TEST(VectViewControler, SharedInstance) {
  TVectViewControler* s = TVectViewControler::Create();
  EXPECT_EQ(s, TVectViewControler::Instance());
  EXPECT_EQ(s->UnitFileName(), "VectViewControl");
  TVectViewControler::Release();
  EXPECT_EQ(TVectViewControler::Instance(), nullptr);
}

}  // namespace
