// Canvas primitives of the painter: they take canvas pixel coordinates and
// draw one thing with the pen and brush of the given canvas.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "M2dQueryer.h"
#include "RastManager.h"
#include "VectPainter.h"

namespace {

// Only a solid brush takes the colour; with any other style the brush keeps whatever colour it
// had. Pen width is left as the canvas has it.
void ShapeColors(TCanvas& aCanvas, TColor aColor, TPenMode aPenMode, TBrushStyle aBrushStyle) {
  aCanvas.Pen.Color = aColor;
  if (aBrushStyle == bsSolid) aCanvas.Brush.Color = aColor;
  aCanvas.Pen.Mode = aPenMode;
  aCanvas.Brush.Style = aBrushStyle;
}

// The count is clamped to the range from 0 to the container's capacity. For example, a count of 10
// with capacity 6 gives 6 points, and a negative count gives an empty span, so nothing is drawn.
std::span<const TPoint> FirstPoints(const TConstPoints& aPoints, int32_t aCount) {
  const int32_t n = std::clamp<int32_t>(aCount, 0, aPoints.Capacity());
  return std::span<const TPoint>(aPoints.data(), static_cast<std::size_t>(n));
}

}  // namespace

// Pen and brush share one colour, so the outline is the same colour as the fill. Pen width is left
// at the width of the fresh canvas.
void TVectPainter::FillCanvas(TBitmap& aBmp, TColor aColor) {
  TCanvas c(aBmp);
  c.Pen.Mode = pmCopy;
  c.Pen.Color = aColor;
  c.Brush.Color = aColor;
  c.Brush.Style = bsSolid;
  c.Rectangle(0, 0, aBmp.Width(), aBmp.Height());
}

void TVectPainter::FillCanvas0(TCanvas& aCanvas, TColor aColor, const TRect& aMinMax) {
  // Pen width is forced to 1 so that a wider pen left on the caller's canvas does not widen the
  // border around aMinMax.
  aCanvas.Pen.Mode = pmCopy;
  aCanvas.Pen.Width = 1;
  aCanvas.Pen.Color = aColor;
  aCanvas.Brush.Color = aColor;
  aCanvas.Brush.Style = bsSolid;
  aCanvas.Rectangle(aMinMax.Left, aMinMax.Top, aMinMax.Right, aMinMax.Bottom);
}

// Writes pixels directly instead of drawing through a canvas. The rectangle is normalised and
// clamped to the bitmap, and both ends are inclusive. For example, Left 5 and Right 2 fill columns
// 2 to 5, which is 4 pixels.
void TVectPainter::FillCanvas1(TBitmap& aBmp, TColor aColor, const TRect& cnvMinMax) {
  if (aBmp.Empty()) return;
  // 8-bit bitmaps get a palette index; every other format gets the colour packed as BGR.
  const std::uint32_t value = aBmp.PixelFormat() == pf8bit
                                  ? TRastManager::Get8bitColorIndex(&aBmp, aColor)
                                  : static_cast<std::uint32_t>(TRastManager::TColorToIntTBGR24(aColor));
  const int bytes = aBmp.BitsPerPixel() / 8;
  // Formats below 8 bits per pixel give 0 bytes here, and the method returns without writing
  // anything.
  if (bytes < 1) return;
  const int x0 = std::max(0, std::min(cnvMinMax.Left, cnvMinMax.Right));
  const int x1 = std::min(aBmp.Width() - 1, std::max(cnvMinMax.Left, cnvMinMax.Right));
  const int y0 = std::max(0, std::min(cnvMinMax.Top, cnvMinMax.Bottom));
  const int y1 = std::min(aBmp.Height() - 1, std::max(cnvMinMax.Top, cnvMinMax.Bottom));
  for (int y = y0; y <= y1; ++y) {
    std::uint8_t* row = aBmp.ScanLine(y);
    // Byte k holds byte k of the value for the first three bytes. On 32-bit pixels the fourth byte
    // is written as 0.
    for (int x = x0; x <= x1; ++x)
      for (int k = 0; k < bytes; ++k)
        row[static_cast<std::size_t>(x) * static_cast<std::size_t>(bytes) + static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(k < 3 ? (value >> (8 * k)) & 0xFF : 0);
  }
}

// The clear brush leaves the inside untouched, so only the outline is drawn. Pen width is the
// fresh canvas's default.
void TVectPainter::DrawFrame(TBitmap& aBmp, TColor aColor) {
  TCanvas c(aBmp);
  c.Pen.Color = aColor;
  c.Brush.Style = bsClear;
  c.Rectangle(0, 0, aBmp.Width(), aBmp.Height());
}

void TVectPainter::DrawFrame_Rect(TBitmap& aBmp, TColor aColor, int32_t aLeft, int32_t aTop, int32_t aRight,
                                  int32_t aBottom, int32_t aPenWidth) {
  TCanvas c(aBmp);
  c.Pen.Width = aPenWidth;
  c.Pen.Color = aColor;
  c.Brush.Style = bsClear;
  c.Rectangle(aLeft, aTop, aRight, aBottom);
}

// The pen settings stay on the canvas after the call, so later drawing on the same canvas inherits
// width, colour, mode and style.
void TVectPainter::PaintCanvasLine(TCanvas& aCanvas, int32_t cnvSX, int32_t cnvSY, int32_t cnvEX, int32_t cnvEY,
                                   int32_t cnvLineWidth, TColor aColor, TPenMode aPenMode, TPenStyle aPenStyle) {
  aCanvas.Pen.Width = cnvLineWidth;
  aCanvas.Pen.Color = aColor;
  aCanvas.Pen.Mode = aPenMode;
  aCanvas.Pen.Style = aPenStyle;
  aCanvas.MoveTo(cnvSX, cnvSY);
  aCanvas.LineTo(cnvEX, cnvEY);
}

// The rectangle is given by its centre and full size. Half sizes are rounded down and are at least
// 1. For example, width 5 gives 2, so the box spans cx-2 to cx+2, and width 0 or 1 still spans
// cx-1 to cx+1.
void TVectPainter::PaintCanvasRect00(TCanvas& aCanvas, int32_t cnvCX, int32_t cnvCY, int32_t cnvRectW,
                                     int32_t cnvRectH, TColor aColor, TPenMode aPenMode, TBrushStyle aBrushStyle) {
  ShapeColors(aCanvas, aColor, aPenMode, aBrushStyle);
  const int32_t hw = std::max(1, cnvRectW / 2), hh = std::max(1, cnvRectH / 2);
  aCanvas.Rectangle(cnvCX - hw, cnvCY - hh, cnvCX + hw, cnvCY + hh);
}

void TVectPainter::PaintCanvasRect01(TCanvas& aCanvas, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom,
                                     TColor aColor, TPenMode aPenMode, TBrushStyle aBrushStyle) {
  ShapeColors(aCanvas, aColor, aPenMode, aBrushStyle);
  aCanvas.Rectangle(aLeft, aTop, aRight, aBottom);
}

// A zero dimension takes the other one, so width 0 with height 8 becomes a circle of radius 4. If
// both are zero, the radii fall back to 1 through the max.
void TVectPainter::PaintCanvasEllipse(TCanvas& aCanvas, int32_t cnvCX, int32_t cnvCY, int32_t cnvEllipseW,
                                      int32_t cnvEllipseH, TColor aColor, TPenMode aPenMode,
                                      TBrushStyle aBrushStyle) {
  if (cnvEllipseW == 0) cnvEllipseW = cnvEllipseH;
  if (cnvEllipseH == 0) cnvEllipseH = cnvEllipseW;
  ShapeColors(aCanvas, aColor, aPenMode, aBrushStyle);
  const int32_t rx = std::max(1, cnvEllipseW / 2), ry = std::max(1, cnvEllipseH / 2);
  aCanvas.Ellipse(cnvCX - rx, cnvCY - ry, cnvCX + rx, cnvCY + ry);
}

// Sets colours and mode first, then draws through the 01 variant, which uses whatever pen and
// brush the canvas holds.
void TVectPainter::PaintCanvasPolygon_TPaintPolygon(TCanvas& aCanvas, const TConstPoints& cnvPolygon, int32_t aPtNum,
                                                    TColor aColor, TPenMode aPenMode, TBrushStyle aBrushStyle) {
  aCanvas.Pen.Width = 1;
  ShapeColors(aCanvas, aColor, aPenMode, aBrushStyle);
  PaintCanvasPolygon01_TPaintPolygon(aCanvas, cnvPolygon, aPtNum);
}

// Pen width is reset to 1 even when the colours were set by the caller.
void TVectPainter::PaintCanvasPolygon01_TPaintPolygon(TCanvas& aCanvas, const TConstPoints& cnvPolygon,
                                                      int32_t ptNum) {
  aCanvas.Pen.Width = 1;
  aCanvas.Polygon(FirstPoints(cnvPolygon, ptNum));
}

// Draws with the canvas's current pen; no pen setting is touched.
void TVectPainter::PaintCanvasPolyLine_TPaintPolygon(TCanvas& aCanvas, const TConstPoints& cnvPolyLine,
                                                     int32_t ptNum) {
  aCanvas.Polyline(FirstPoints(cnvPolyLine, ptNum));
}

// The mark fills a square of half-size aMarkCnvRad around the point. Colours and mode are applied
// before the switch, so even mtNone leaves them changed on the canvas.
void TVectPainter::PaintCanvasMark(TCanvas& aCanvas, TPoint aCnvXY, int32_t aMarkCnvRad, TMarkType aMarkType,
                                   TColor aColor, TPenMode aPenMode, TBrushStyle aBrushStyle, const double* pRotDegree) {
  aCanvas.Pen.Color = aColor;
  aCanvas.Pen.Width = 1;
  aCanvas.Brush.Color = aColor;
  aCanvas.Pen.Mode = aPenMode;
  aCanvas.Brush.Style = aBrushStyle;
  const int32_t x = aCnvXY.X, y = aCnvXY.Y, r = aMarkCnvRad;
  switch (aMarkType) {
    case mtNone: return;
    case mtRect: aCanvas.Rectangle(x - r, y - r, x + r, y + r); return;
    case mtCircle: aCanvas.Ellipse(x - r, y - r, x + r, y + r); return;
    case mtTriangle: {
      // The apex is at the top centre and the base spans the bottom corners of the mark square.
      const TPoint tri[3] = {{x, y - r}, {x - r, y + r}, {x + r, y + r}};
      aCanvas.Polygon(tri);
      return;
    }
    case mtCrossMark: {
      // Without a rotation the mark is an × of two diagonals. Passing any rotation, even 0, draws
      // a + turned by that angle instead.
      if (!pRotDegree) {
        aCanvas.MoveTo(x - r, y - r);
        aCanvas.LineTo(x + r, y + r);
        aCanvas.MoveTo(x + r, y - r);
        aCanvas.LineTo(x - r, y + r);
        return;
      }
      // An upright cross, turned about the point.
      const double a = TM2dQueryer::IsEqual_Double(*pRotDegree, 0.0) ? 0.0 : *pRotDegree * std::numbers::pi / 180.0;
      const double c = std::cos(a), s = std::sin(a);
      // Rotates the offset (dx, dy) about the mark centre and rounds to whole pixels. At 90°, c =
      // 0 and s = 1, so (r, 0) maps to (x, y + r).
      auto turned = [&](int dx, int dy) {
        return TPoint{static_cast<int32_t>(std::lround(x + dx * c - dy * s)),
                      static_cast<int32_t>(std::lround(y + dx * s + dy * c))};
      };
      const TPoint h0 = turned(-r, 0), h1 = turned(r, 0), v0 = turned(0, -r), v1 = turned(0, r);
      aCanvas.MoveTo(h0.X, h0.Y);
      aCanvas.LineTo(h1.X, h1.Y);
      aCanvas.MoveTo(v0.X, v0.Y);
      aCanvas.LineTo(v1.X, v1.Y);
      return;
    }
  }
}
