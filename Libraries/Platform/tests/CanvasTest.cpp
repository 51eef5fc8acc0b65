#include "Canvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

TColor RGB(int r, int g, int b) { return r | (g << 8) | (b << 16); }

int CountColor(const TBitmap& bmp, TColor c) {
  int n = 0;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      if (bmp.GetPixel(x, y) == c) ++n;
  return n;
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
  return a.ImageBytes() == b.ImageBytes() && std::memcmp(a.Scan0(), b.Scan0(), a.ImageBytes()) == 0;
}

TEST(CanvasTest, LinesLeaveOutTheirEndPixel) {
  TBitmap bmp(10, 10, pf24bit);
  TCanvas c(bmp);
  c.Pen.Color = RGB(255, 0, 0);
  c.MoveTo(1, 1);
  c.LineTo(6, 1);
  EXPECT_EQ(c.PenPos().X, 6);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(bmp.GetPixel(x, 1), RGB(255, 0, 0)) << x;
  EXPECT_EQ(bmp.GetPixel(6, 1), 0);
  EXPECT_EQ(bmp.GetPixel(0, 1), 0);
  // A steep line: one pixel per row, nearest to the exact line.
  c.MoveTo(2, 2);
  c.LineTo(4, 8);
  EXPECT_EQ(CountColor(bmp, RGB(255, 0, 0)), 5 + 6);
  EXPECT_EQ(bmp.GetPixel(2, 2), RGB(255, 0, 0));
  EXPECT_EQ(bmp.GetPixel(3, 5), RGB(255, 0, 0));
  EXPECT_EQ(bmp.GetPixel(4, 7), RGB(255, 0, 0));
  // A zero-length line draws nothing.
  c.MoveTo(8, 8);
  c.LineTo(8, 8);
  EXPECT_EQ(bmp.GetPixel(8, 8), 0);
}

TEST(CanvasTest, XorFiguresDrawnTwiceDisappear) {
  TBitmap bmp(30, 20, pf24bit);
  TCanvas c(bmp);
  c.Brush.Color = RGB(10, 100, 200);
  c.FillRect(TRect{0, 0, 30, 20});
  const TBitmap before = bmp;
  c.Pen = TPen{clWhite, 1, psSolid, pmXor};
  const TPoint box[5] = {{3, 2}, {3, 12}, {20, 12}, {20, 2}, {3, 2}};
  c.Polyline(box);
  // Every outline pixel is touched exactly once, corners included.
  EXPECT_EQ(CountColor(bmp, RGB(255 - 10, 255 - 100, 255 - 200)), 2 * 17 + 2 * 10);
  c.Polyline(box);
  EXPECT_TRUE(SamePixels(bmp, before));
  c.MoveTo(0, 0);
  c.LineTo(29, 19);
  c.MoveTo(0, 0);
  c.LineTo(29, 19);
  EXPECT_TRUE(SamePixels(bmp, before));
}

TEST(CanvasTest, XorOnAPaletteBitmapWorksOnTheIndex) {
  TBitmap bmp(4, 1, pf8bit);  // gray-level table: white is index 255
  std::memset(bmp.Scan0(), 10, bmp.ImageBytes());
  TCanvas c(bmp);
  c.Pen = TPen{clWhite, 1, psSolid, pmXor};
  c.MoveTo(0, 0);
  c.LineTo(4, 0);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(c.PixelValue(x, 0), 245u);
  c.Pen.Mode = pmNot;
  c.MoveTo(0, 0);
  c.LineTo(2, 0);
  EXPECT_EQ(c.PixelValue(0, 0), 10u);
  EXPECT_EQ(c.PixelValue(2, 0), 245u);
}

TEST(CanvasTest, RectanglesOutlineWithThePenAndFillWithTheBrush) {
  TBitmap bmp(8, 6, pf32bit);
  TCanvas c(bmp);
  c.Pen.Color = RGB(255, 0, 0);
  c.Brush.Color = RGB(0, 0, 255);
  c.Rectangle(6, 5, 1, 1);  // corners in any order; right column, bottom row left out
  EXPECT_EQ(bmp.GetPixel(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(bmp.GetPixel(5, 4), RGB(255, 0, 0));
  EXPECT_EQ(bmp.GetPixel(3, 2), RGB(0, 0, 255));
  EXPECT_EQ(bmp.GetPixel(6, 4), 0);
  EXPECT_EQ(bmp.GetPixel(5, 5), 0);
  EXPECT_EQ(CountColor(bmp, RGB(255, 0, 0)), 2 * 5 + 2 * 2);
  EXPECT_EQ(CountColor(bmp, RGB(0, 0, 255)), 3 * 2);
  // A one-pixel box is its own outline.
  c.Rectangle(7, 0, 8, 1);
  EXPECT_EQ(bmp.GetPixel(7, 0), RGB(255, 0, 0));
  // Filling the whole bitmap in one colour, as a control fills itself.
  c.Pen.Color = RGB(1, 2, 3);
  c.Brush.Color = RGB(1, 2, 3);
  c.Rectangle(0, 0, 8, 6);
  EXPECT_EQ(CountColor(bmp, RGB(1, 2, 3)), 48);
}

TEST(CanvasTest, DashedPens) {
  TBitmap bmp(60, 1, pf24bit);
  TCanvas c(bmp);
  c.Pen.Style = psDash;
  c.Pen.Color = clWhite;
  c.MoveTo(0, 0);
  c.LineTo(60, 0);
  for (int x = 0; x < 60; ++x) EXPECT_EQ(bmp.GetPixel(x, 0) == clWhite, (x % 24) < 18) << x;
  TBitmap clear(5, 5, pf24bit);
  TCanvas d(clear);
  d.Pen.Style = psClear;
  d.Pen.Color = clWhite;
  d.Brush.Style = bsClear;
  d.Rectangle(0, 0, 5, 5);
  d.MoveTo(0, 0);
  d.LineTo(4, 4);
  EXPECT_EQ(CountColor(clear, clWhite), 0);
}

TEST(CanvasTest, FarAwayCoordinatesAreClipped) {
  TBitmap bmp(10, 10, pf8bit);
  TCanvas c(bmp);
  c.Pen.Color = clWhite;
  c.MoveTo(INT_MIN, 5);
  c.LineTo(INT_MAX, 5);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(c.PixelValue(x, 5), 255u);
  c.Rectangle(-2000000000, -2000000000, 2000000000, 3);
  EXPECT_EQ(c.PixelValue(4, 2), 255u);  // bottom edge at row 2
  c.MoveTo(-500, -500);
  c.LineTo(-400, -300);
  EXPECT_EQ(c.PixelValue(0, 0), 255u);  // row 0 lies on the rectangle's inside
}

TEST(CanvasTest, DrawCopiesRowsOfTheSameFormat) {
  TBitmap src(3, 2, pf24bit), dst(5, 4, pf24bit);
  src.SetPixel(0, 0, RGB(1, 2, 3));
  src.SetPixel(2, 1, RGB(4, 5, 6));
  TCanvas c(dst);
  c.Draw(2, 2, src);
  EXPECT_EQ(dst.GetPixel(2, 2), RGB(1, 2, 3));
  EXPECT_EQ(dst.GetPixel(4, 3), RGB(4, 5, 6));
  c.Draw(-2, -1, src);  // clipped on the left and at the top
  EXPECT_EQ(dst.GetPixel(0, 0), RGB(4, 5, 6));
  TBitmap gray(2, 1, pf8bit);
  gray.ScanLine(0)[1] = 200;
  c.Draw(0, 3, gray);  // converted
  EXPECT_EQ(dst.GetPixel(1, 3), RGB(200, 200, 200));
}

}  // namespace

namespace {

TColor Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

}  // namespace

TEST(CanvasFiguresTest, PolygonFillsByEvenOddAndFramesWithThePen) {
  TBitmap bmp(30, 30, pf24bit);
  TCanvas c(bmp);
  c.Pen.Color = Rgb(255, 0, 0);
  c.Brush.Color = Rgb(0, 0, 255);
  // An outer square and an inner one in one path: the inner one is a hole.
  const TPoint ring[] = {{2, 2}, {22, 2}, {22, 22}, {2, 22}, {2, 2}, {8, 8}, {16, 8}, {16, 16}, {8, 16}, {8, 8}};
  c.Polygon(ring);
  EXPECT_EQ(bmp.GetPixel(5, 12), Rgb(0, 0, 255));   // between the squares
  EXPECT_EQ(bmp.GetPixel(12, 12), 0);               // inside the hole
  EXPECT_EQ(bmp.GetPixel(2, 12), Rgb(255, 0, 0));   // outer edge
  EXPECT_EQ(bmp.GetPixel(22, 12), Rgb(255, 0, 0));  // right edge, drawn by the pen
  EXPECT_EQ(bmp.GetPixel(25, 12), 0);
  // Without a pen the right and bottom boundaries stay out of the fill.
  TBitmap bmp2(10, 10, pf24bit);
  TCanvas c2(bmp2);
  c2.Pen.Style = psClear;
  c2.Brush.Color = clWhite;
  const TPoint box[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
  c2.Polygon(box);
  EXPECT_EQ(CountColor(bmp2, clWhite), 16);
  EXPECT_EQ(bmp2.GetPixel(1, 1), clWhite);
  EXPECT_EQ(bmp2.GetPixel(5, 4), 0);
  // Points far outside the bitmap are clipped, not walked.
  const TPoint huge[] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}};
  c2.Brush.Color = Rgb(0, 255, 0);
  c2.Polygon(huge);
  EXPECT_EQ(bmp2.GetPixel(5, 9), Rgb(0, 255, 0));
}

TEST(CanvasFiguresTest, EllipseAndArc) {
  TBitmap bmp(40, 40, pf24bit);
  TCanvas c(bmp);
  c.Pen.Color = Rgb(255, 0, 0);
  c.Brush.Color = Rgb(0, 0, 255);
  c.Ellipse(10, 10, 31, 31);  // a circle about (20, 20), radius 10
  EXPECT_EQ(bmp.GetPixel(20, 20), Rgb(0, 0, 255));
  EXPECT_EQ(bmp.GetPixel(20, 10), Rgb(255, 0, 0));
  EXPECT_EQ(bmp.GetPixel(30, 20), Rgb(255, 0, 0));
  EXPECT_EQ(bmp.GetPixel(11, 11), 0);  // corner of the box, outside the circle
  EXPECT_EQ(bmp.GetPixel(31, 20), 0);
  // A counter-clockwise quarter arc from the right (3 o'clock) to the top.
  TBitmap arc(40, 40, pf24bit);
  TCanvas a(arc);
  a.Pen.Color = clWhite;
  a.Arc(10, 10, 31, 31, 35, 20, 20, 0);
  EXPECT_EQ(arc.GetPixel(30, 20), clWhite);
  EXPECT_EQ(arc.GetPixel(23, 10), clWhite);  // near the end (its last pixel is left out, as a line's)
  EXPECT_EQ(arc.GetPixel(27, 13), clWhite);  // on the way, upper right
  EXPECT_EQ(arc.GetPixel(10, 20), 0);        // left side not drawn
  EXPECT_EQ(arc.GetPixel(20, 30), 0);        // bottom not drawn
  // The same rays the other way round give the other three quarters.
  TBitmap rest(40, 40, pf24bit);
  TCanvas r(rest);
  r.Pen.Color = clWhite;
  r.Arc(10, 10, 31, 31, 20, 0, 35, 20);
  EXPECT_EQ(rest.GetPixel(10, 20), clWhite);
  EXPECT_EQ(rest.GetPixel(20, 30), clWhite);
  EXPECT_EQ(rest.GetPixel(27, 13), 0);
}

TEST(CanvasFiguresTest, WidePenStrokesWithRoundEnds) {
  TBitmap bmp(40, 20, pf24bit);
  TCanvas c(bmp);
  c.Pen.Color = clWhite;
  c.Pen.Width = 7;
  c.MoveTo(10, 10);
  c.LineTo(30, 10);
  EXPECT_EQ(bmp.GetPixel(20, 7), clWhite);   // 3 pixels off the centre line
  EXPECT_EQ(bmp.GetPixel(20, 13), clWhite);
  EXPECT_EQ(bmp.GetPixel(20, 6), 0);         // 4 pixels off
  EXPECT_EQ(bmp.GetPixel(33, 10), clWhite);  // round end beyond the end point
  EXPECT_EQ(bmp.GetPixel(33, 13), 0);        // but not the square corner
  EXPECT_EQ(bmp.GetPixel(7, 10), clWhite);
  // XOR strokes through a shared joint touch every pixel once.
  TBitmap x(40, 40, pf24bit);
  TCanvas cx(x);
  cx.Pen = TPen{clWhite, 5, psSolid, pmXor};
  const TPoint path[] = {{5, 5}, {30, 5}, {30, 30}};
  cx.Polyline(path);
  EXPECT_EQ(x.GetPixel(30, 5), clWhite);
  cx.Polyline(path);
  EXPECT_EQ(CountColor(x, clWhite), 0);
  // A wide rectangle frame, inside left as it was.
  TBitmap r(40, 40, pf24bit);
  TCanvas cr(r);
  cr.Pen = TPen{clWhite, 4, psSolid, pmCopy};
  cr.Brush.Style = bsClear;
  cr.Rectangle(10, 10, 31, 31);
  EXPECT_EQ(r.GetPixel(10, 20), clWhite);
  EXPECT_EQ(r.GetPixel(12, 20), clWhite);
  EXPECT_EQ(r.GetPixel(8, 20), clWhite);  // half the width on each side
  EXPECT_EQ(r.GetPixel(20, 20), 0);
  EXPECT_EQ(r.GetPixel(14, 20), 0);
}
