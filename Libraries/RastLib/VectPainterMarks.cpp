// Marks, text, world helpers, the object path and the rulers of the painter.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Format.h"
#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dStepRepeater.h"
#include "M2dUnitSwitcher.h"
#include "RastManager.h"
#include "RastPainter.h"
#include "VectFontManager.h"
#include "VectManager.h"
#include "VectPainter.h"
#include "VectPainterSupport.h"
#include "VectSymbolFields.h"
#include "VectViewControler.h"

namespace {

// Drawn with pmXor by the object path, so painting the same mark twice over the same pixels
// restores them.
constexpr TColor clYellow = 0x00FFFF;

// The mark of a type about (x, y) with radius r; the cross is diagonal.
void DrawMark(TCanvas& c, int32_t x, int32_t y, int32_t r, TMarkType aType) {
  // Takes the pen colour, pen mode and brush style from the canvas as they stand, so callers set
  // the style first, as SetMarkStyle does.
  TVectPainter::PaintCanvasMark(c, TPoint{x, y}, r, aType, c.Pen.Color, c.Pen.Mode, c.Brush.Style, nullptr);
}

// The pen, brush and sequence-number font of point marks of radius cnvRad.
void SetMarkStyle(TVectPainter::TPainterFont& aFont, TCanvas& aCanvas, int32_t cnvRad, TColor aColor,
                  TPenMode aPenMode, TBrushStyle aBrushStyle) {
  // Sequence numbers are as tall as the mark's diameter; for example, cnvRad 4 gives size 8.
  aFont.Size = 2 * cnvRad;
  aFont.Color = aColor;
  aCanvas.Pen.Color = aColor;
  aCanvas.Pen.Width = 1;
  aCanvas.Pen.Mode = aPenMode;
  aCanvas.Brush.Style = aBrushStyle;
}

}  // namespace

// ---------------------------------------------------------------- canvas marks

void TVectPainter::PaintCanvasLine_EndMark(TCanvas& aCanvas, TPoint cnvSXY, TPoint cnvEXY, bool aDrawLine,
                                           int32_t aMarkCnvRad, TMarkType aMarkType1, TMarkType aMarkType2,
                                           TColor aColor, TPenMode aPenMode, TBrushStyle aBrushStyle,
                                           TPenStyle aPenStyle, int32_t aLineWidth) {
  // The line goes down first so the end marks are painted over it.
  if (aDrawLine)
    PaintCanvasLine(aCanvas, cnvSXY.X, cnvSXY.Y, cnvEXY.X, cnvEXY.Y, aLineWidth, aColor, aPenMode, aPenStyle);
  double a = 0.0;
  // Angle of the start-to-end vector; its cosine and sine turn the square, triangle and cross so
  // they follow the line's direction.
  TM2dManager::VectorAngle_Radian(static_cast<double>(cnvEXY.X) - cnvSXY.X, static_cast<double>(cnvEXY.Y) - cnvSXY.Y,
                                  a);
  const double c = std::cos(a), s = std::sin(a);
  aCanvas.Pen.Width = aLineWidth;
  aCanvas.Pen.Color = aColor;
  aCanvas.Brush.Color = aColor;
  aCanvas.Pen.Style = aPenStyle;
  aCanvas.Pen.Mode = aPenMode;
  aCanvas.Brush.Style = aBrushStyle;
  // The circle needs no turning, so it alone is drawn straight from r.
  const int32_t r = aMarkCnvRad;
  // Hands a corner given in the unturned frame, with the centre p and the line's cosine and sine,
  // to RotateXY, then rounds the result to whole pixels.
  auto turned = [&](const TPoint& p, double x, double y) {
    double nx = 0, ny = 0;
    TM2dManager::RotateXY(p.X, p.Y, x, y, c, s, nx, ny);
    return TPoint{static_cast<int32_t>(std::lround(nx)), static_cast<int32_t>(std::lround(ny))};
  };
  auto mark = [&](const TPoint& p, TMarkType t, bool atEnd) {
    switch (t) {
      case mtNone: return;
      case mtRect: {
        const TPoint q[4] = {turned(p, p.X - r, p.Y - r), turned(p, p.X + r, p.Y - r), turned(p, p.X + r, p.Y + r),
                             turned(p, p.X - r, p.Y + r)};
        aCanvas.Polygon(q);
        return;
      }
      case mtCircle: aCanvas.Ellipse(p.X - r, p.Y - r, p.X + r, p.Y + r); return;
      case mtTriangle: {
        // Half the base width of the triangle, at least 1 so a radius of 1 still gives a base; r 6
        // gives a base from -3 to +3 at distance 6 from the tip.
        const int32_t h = std::max(1, r / 2);
        // The tip sits on the point and the base lies toward the other end of the line, so both
        // triangles point outward like arrowheads.
        const int32_t dx = atEnd ? -r : r;
        const TPoint q[3] = {turned(p, p.X, p.Y), turned(p, p.X + dx, p.Y - h), turned(p, p.X + dx, p.Y + h)};
        aCanvas.Polygon(q);
        return;
      }
      case mtCrossMark: {
        const TPoint a0 = turned(p, p.X - r, p.Y - r), a1 = turned(p, p.X + r, p.Y + r);
        const TPoint b0 = turned(p, p.X + r, p.Y - r), b1 = turned(p, p.X - r, p.Y + r);
        aCanvas.MoveTo(a0.X, a0.Y);
        aCanvas.LineTo(a1.X, a1.Y);
        aCanvas.MoveTo(b0.X, b0.Y);
        aCanvas.LineTo(b1.X, b1.Y);
        return;
      }
    }
  };
  mark(cnvSXY, aMarkType1, false);
  mark(cnvEXY, aMarkType2, true);
}

void TVectPainter::PaintCanvasTargetMark(TCanvas& aCanvas, int32_t cnvX, int32_t cnvY, int32_t offsetScrX,
                                         int32_t offsetScrY, int32_t markPxlSize, TColor acolor, TPenMode aPenMode,
                                         TBrushStyle BrushStyle, TCorners aCorners) {
  const TPenStyle penStyle = aCanvas.Pen.Style;
  const TBrushStyle brushStyle = aCanvas.Brush.Style;
  // Only the pen style and brush style are put back; colour, width and mode stay as set below.
  lumitra::TOnExit restore([&] {
    aCanvas.Pen.Style = penStyle;
    aCanvas.Brush.Style = brushStyle;
  });
  aCanvas.Pen.Color = acolor;
  aCanvas.Brush.Color = acolor;
  aCanvas.Pen.Width = 1;
  aCanvas.Pen.Mode = aPenMode;
  aCanvas.Brush.Style = BrushStyle;
  // Each triangle's tip sits half the offset away from the centre; its other corners lie a along
  // one axis and a/2 along the other, further out.
  const int32_t a = markPxlSize, d = a / 2, bx = offsetScrX / 2, by = offsetScrY / 2;
  for (TCorner corner : {cnUpperRight, cnUpperLeft, cnLowerRight, cnLowerLeft}) {
    if (!aCorners.Contains(corner)) continue;
    const int32_t sx = (corner == cnUpperRight || corner == cnLowerRight) ? 1 : -1;
    // Canvas y grows downward, so the upper corners take sy = -1. For example, a 10, offsets 20
    // and the upper right corner give a tip at (cnvX+10, cnvY-10) and corners at (cnvX+20,
    // cnvY-15) and (cnvX+15, cnvY-20).
    const int32_t sy = (corner == cnUpperRight || corner == cnUpperLeft) ? -1 : 1;
    const TPoint p0{cnvX + sx * bx, cnvY + sy * by};
    const TPoint q[3] = {p0, TPoint{p0.X + sx * a, p0.Y + sy * d}, TPoint{p0.X + sx * d, p0.Y + sy * a}};
    aCanvas.Polygon(q);
  }
}

void TVectPainter::PaintCanvasPoints_TVecPoints(TCanvas& aCanvas, const TRect& aCanvasRect,
                                                const lumitra::TVecPointList& cnvPoints, int32_t cnvRad,
                                                TMarkType aMarkType, TColor aColor, TPenMode aPenMode,
                                                TBrushStyle aBrushStyle) {
  if (cnvPoints.Count() < 2) return;
  aCanvas.Pen.Color = aColor;
  aCanvas.Pen.Width = 1;
  aCanvas.Pen.Mode = aPenMode;
  aCanvas.Brush.Style = aBrushStyle;
  for (const TVecPoint& p : cnvPoints) {
    // The rectangle's edges are inclusive; points outside it are skipped rather than clipped.
    if (p.XY.X < aCanvasRect.Left || p.XY.X > aCanvasRect.Right || p.XY.Y < aCanvasRect.Top ||
        p.XY.Y > aCanvasRect.Bottom)
      continue;
    // The brush colour is not set here, so filled marks use whatever brush colour the canvas
    // already has.
    DrawMark(aCanvas, static_cast<int32_t>(std::nearbyint(p.XY.X)), static_cast<int32_t>(std::nearbyint(p.XY.Y)),
             cnvRad, aMarkType);
  }
}

void TVectPainter::PaintCanvasPolyLine_TVecPoints(TCanvas& aCanvas, const lumitra::TVecPointList& cnvPoints,
                                                  int32_t cnvLineWidth, TColor aColor, TPenMode aPenMode) {
  if (cnvPoints.Count() < 2) return;
  aCanvas.Pen.Color = aColor;
  aCanvas.Pen.Width = cnvLineWidth;
  aCanvas.Pen.Mode = aPenMode;
  TConstPoints& buf = SharedScreenPoints();
  int32_t n = 0;
  for (const TVecPoint& p : cnvPoints) {
    // Points beyond the shared buffer's capacity are dropped, and the line stops at the last point
    // that fits.
    if (n >= buf.Capacity()) break;
    buf[n++] = TPoint{static_cast<int32_t>(std::nearbyint(p.XY.X)), static_cast<int32_t>(std::nearbyint(p.XY.Y))};
  }
  PaintCanvasPolyLine_TPaintPolygon(aCanvas, buf, n);
}

// ---------------------------------------------------------------- text

void TVectPainter::TextOut(TCanvas& aCanvas, int32_t x, int32_t y, const std::string& aText, double aDegree) {
  // Nothing is drawn without text, a font manager or a positive font size.
  if (aText.empty() || !FFontManager || FFont.Size <= 0) return;
  TConstFPoints& pts = SharedFPoints();
  TDynIslandHoles flags;
  TDynIntegers starts;
  int32_t n = 0;
  bool holes = false;
  // The outline is built at the origin; pts receives every contour's points, starts holds where
  // each contour begins, and n gives the total point count.
  if (!FFontManager->CreateTextOutline_TConstFPoints(FFont.Name, TFPoint{0.0, 0.0}, FFont.Size, aText, uMM, pts, flags,
                                                     starts, n, holes))
    return;
  // Glyphs stand on their baseline; the text's highest ink goes to y.
  double ascent = 0.0;
  // Ascent starts at 0, so text with no ink above the baseline keeps its baseline at y.
  for (int32_t k = 0; k < n; ++k) ascent = std::max(ascent, pts[k].Y);
  // A zero angle is forced to exactly 0 so c is 1 and s is 0 with no rounding drift.
  const double a = TM2dQueryer::IsEqual_Double(aDegree, 0.0) ? 0.0 : aDegree * std::numbers::pi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  const TPen pen = aCanvas.Pen;
  const TBrush brush = aCanvas.Brush;
  // The pen and brush are changed for the fill below and handed back whole when the method leaves.
  lumitra::TOnExit restore([&] {
    aCanvas.Pen = pen;
    aCanvas.Brush = brush;
  });
  aCanvas.Pen.Style = psClear;
  aCanvas.Pen.Mode = pmCopy;
  aCanvas.Brush.Style = bsSolid;
  aCanvas.Brush.Color = FFont.Color;
  TConstPoints& buf = SharedScreenPoints();
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // Start entries may carry a sign, so only their magnitude is used as an index.
    const int32_t from = std::abs(starts[i]);
    // A contour runs to the next contour's start, or to n for the last one, and never past n.
    const int32_t to = std::min(i + 1 < starts.size() ? std::abs(starts[i + 1]) : n, n);
    int32_t m = 0;
    for (int32_t k = from; k < to && m < buf.Capacity(); ++k) {
      // dy flips the outline's upward y into canvas y and puts the highest ink at y.
      const double dx = pts[k].X, dy = ascent - pts[k].Y;
      // This turns the text counter-clockwise on screen; at 90 degrees c is 0 and s is 1, so
      // advancing along the text moves the point upward.
      buf[m++] = TPoint{x + static_cast<int32_t>(std::lround(dx * c + dy * s)),
                        y + static_cast<int32_t>(std::lround(-dx * s + dy * c))};
    }
    // Each contour is filled as its own polygon with the pen cleared.
    aCanvas.Polygon(std::span<const TPoint>(buf.data(), static_cast<std::size_t>(m)));
  }
}

void TVectPainter::PaintCanvasText(TCanvas& aCanvas, TPoint cnvXY, double aDegree, const std::string& sText,
                                   TColor aColor) {
  if (sText.empty()) return;
  // The whole font is saved and restored, so only this call sees the new colour.
  const TPainterFont font = FFont;
  lumitra::TOnExit restore([&] { FFont = font; });
  FFont.Color = aColor;
  TextOut(aCanvas, cnvXY.X, cnvXY.Y, sText, aDegree);
}

// ---------------------------------------------------------------- world helpers

void TVectPainter::PaintPolygon_TDynFPoints(const TVectView& aView, TCanvas& aCanvas, const TDynFPoints& aPolygon,
                                            TColor aColor, TPenMode aPenMode, TBrushStyle aBrushStyle,
                                            const TStepRepeat* PStpRpt) {
  // View and placement are switched before the size check, so even a polygon of fewer than 3
  // points leaves the painter set to this view and placement.
  SetActView(aView);
  SelectStepRepeatFunc(PStpRpt);
  if (aPolygon.size() < 3) return;
  // MapRun's return value is used as the number of points to read back from the shared screen
  // buffer.
  const int32_t n = MapRun(aPolygon.data(), static_cast<int32_t>(aPolygon.size()), false);
  FPenWidth = 1;
  aCanvas.Pen.Color = aColor;
  aCanvas.Pen.Width = 1;
  aCanvas.Pen.Mode = aPenMode;
  // The brush colour is left as the canvas has it.
  aCanvas.Brush.Style = aBrushStyle;
  aCanvas.Polygon(std::span<const TPoint>(SharedScreenPoints().data(), static_cast<std::size_t>(n)));
}

void TVectPainter::PaintPolyLine_TVecPoints(const TVectView& aView, TCanvas& aCanvas,
                                            const lumitra::TVecPointList& aPoints, int32_t cnvLineWidth, TColor aColor,
                                            TPenMode aPenMode, bool aShowSequence, int32_t aSequenceMod,
                                            const TStepRepeat* PStpRpt) {
  SetActView(aView);
  SelectStepRepeatFunc(PStpRpt);
  if (aPoints.Count() < 2) return;
  // A non-positive step becomes 1, so the modulo below never divides by zero and every point is
  // numbered.
  if (aSequenceMod <= 0) aSequenceMod = 1;
  aCanvas.Pen.Color = aColor;
  aCanvas.Pen.Width = cnvLineWidth;
  aCanvas.Pen.Mode = aPenMode;
  const int32_t n = MapPointList(aPoints);
  TConstPoints& buf = SharedScreenPoints();
  PaintCanvasPolyLine_TPaintPolygon(aCanvas, buf, n);
  if (!aShowSequence) return;
  for (int32_t i = 0; i < n; ++i)
    if (i % aSequenceMod == 0) TextOut(aCanvas, buf[i].X, buf[i].Y, lumitra::Format("%d", i));
}

void TVectPainter::PaintPoints_TDynFPoints0(const TVectView& aView, TCanvas& aCanvas, const TDynFPoints& aPoints,
                                            int32_t stID, int32_t endID, int32_t cnvRad, TMarkType aMarkType,
                                            TColor aColor, TPenMode aPenMode, TBrushStyle aBrushStyle,
                                            bool aShowSequence, const TStepRepeat* PStpRpt) {
  SetActView(aView);
  SelectStepRepeatFunc(PStpRpt);
  // The range may be given in either order and is clamped to the list. For example, 8..3 on five
  // points becomes 3..4; an empty list gives endID -1 and returns.
  if (stID > endID) std::swap(stID, endID);
  stID = std::max(stID, 0);
  endID = std::min(endID, static_cast<int32_t>(aPoints.size()) - 1);
  if (stID > endID) return;
  SetMarkStyle(Font(), aCanvas, cnvRad, aColor, aPenMode, aBrushStyle);
  for (int32_t i = stID; i <= endID; ++i) {
    // Each point passes through GetRealXY before the view test.
    const TFPoint p = GetRealXY(aPoints[static_cast<std::size_t>(i)]);
    // Points outside the active view, with zero margin, are skipped with no mark and no label.
    if (!XYInsideActView(p, 0.0)) continue;
    const TPoint c = ViewToCanvas(p);
    DrawMark(aCanvas, c.X, c.Y, cnvRad, aMarkType);
    // Labels are one-based list positions, unlike the zero-based indices of
    // PaintPolyLine_TVecPoints.
    if (aShowSequence) TextOut(aCanvas, c.X, c.Y, lumitra::Format("%d", i + 1));
  }
}

void TVectPainter::PaintPoints_TDynFPoints(const TVectView& aView, TCanvas& aCanvas, const TDynFPoints& aPoints,
                                           int32_t cnvRad, TMarkType aMarkType, TColor aColor, TPenMode aPenMode,
                                           TBrushStyle aBrushStyle, bool aShowSequence, const TStepRepeat* PStpRpt) {
  // An empty list passes endID -1, which PaintPoints_TDynFPoints0 rejects.
  PaintPoints_TDynFPoints0(aView, aCanvas, aPoints, 0, static_cast<int32_t>(aPoints.size()) - 1, cnvRad, aMarkType,
                           aColor, aPenMode, aBrushStyle, aShowSequence, PStpRpt);
}

void TVectPainter::PaintPoints_TVecPoints(const TVectView& aView, TCanvas& aCanvas,
                                          const lumitra::TVecPointList& aPoints, int32_t cnvRad, TMarkType aMarkType,
                                          TColor aColor, TPenMode aPenMode, TBrushStyle aBrushStyle,
                                          bool aShowSequence, const TStepRepeat* PStpRpt) {
  SetActView(aView);
  SelectStepRepeatFunc(PStpRpt);
  if (aPoints.IsEmpty()) return;
  SetMarkStyle(Font(), aCanvas, cnvRad, aColor, aPenMode, aBrushStyle);
  int32_t number = 0;
  for (const TVecPoint& pt : aPoints) {
    // The counter advances before the view test, so labels keep each point's list position even
    // when earlier points are skipped.
    ++number;
    const TFPoint p = GetRealXY(pt.XY);
    if (!XYInsideActView(p, 0.0)) continue;
    const TPoint c = ViewToCanvas(p);
    DrawMark(aCanvas, c.X, c.Y, cnvRad, aMarkType);
    if (aShowSequence) TextOut(aCanvas, c.X, c.Y, lumitra::Format("%d", number));
  }
}

// ---------------------------------------------------------------- object path

void TVectPainter::PaintObjectPathBlock(TDynVectSymbols& aSymbols, TDynBooleanLayers& aBooleanLayers,
                                        bool aShowSequence, const int32_t* pOnlySymbId) {
  auto visible = [&](const TVectObject& o) {
    // An object counts only if it is neither hidden nor deleted and, when a symbol filter is
    // given, uses that symbol.
    if (o.objStates.Contains(ssHide) || o.objStates.Contains(ssDel)) return false;
    return !pOnlySymbId || o.objVectSymbId == *pOnlySymbId;
  };
  auto symbolHidden = [&](const TVectObject& o) {
    // An out-of-range symbol index is treated like a hidden symbol.
    return o.objVectSymbId < 0 || o.objVectSymbId >= static_cast<int32_t>(aSymbols.size()) ||
           aSymbols[static_cast<std::size_t>(o.objVectSymbId)].srStates.Contains(ssHide);
  };
  // The path starts at the first visible object in boolean-layer order.
  const TVectObject* start = nullptr;
  for (const TBooleanLayer& bl : aBooleanLayers) {
    for (const TVectObject& o : bl.BLyrObjects)
      if (visible(o)) {
        start = &o;
        break;
      }
    if (start) break;
  }
  if (!start) return;
  // Draws on the active canvas, which callers must have set.
  TCanvas& canvas = *FActCanvas;
  const TColor pathColor = canvas.Pen.Color;
  // The start and end marks appear only when the first object's symbol is shown.
  const bool marks = !symbolHidden(*start);
  TFPoint prev = GetRealXY(lumitra::ObjectFirstPoint(*start));
  if (marks) {
    const TPoint p = ViewToCanvas(prev);
    PaintCanvasMark(canvas, p, 5, mtRect, clYellow, pmXor, bsClear, nullptr);
  }
  int32_t n = 1;
  for (const TBooleanLayer& bl : aBooleanLayers)
    for (const TVectObject& o : bl.BLyrObjects) {
      // Every object, visible or not, moves prev on, so a segment always runs from the previous
      // object's first point.
      const TFPoint cur = GetRealXY(lumitra::ObjectFirstPoint(o));
      // A segment is drawn only to an object that is visible, has a shown symbol and whose segment
      // touches the view.
      if (visible(o) && !symbolHidden(o) && SegmentInsideView(prev, cur, 0.0)) {
        const TPoint a = ViewToCanvas(prev), b = ViewToCanvas(cur);
        // The pen is reset for each segment because the XOR start mark may have left the canvas in
        // another mode.
        canvas.Pen.Color = pathColor;
        canvas.Pen.Mode = pmCopy;
        canvas.Pen.Width = 1;
        if (a.X != b.X || a.Y != b.Y) {
          canvas.MoveTo(a.X, a.Y);
          canvas.LineTo(b.X, b.Y);
        }
        // n is the one-based position of the current object in the block; every 20th gets its
        // number, placed at the segment's start.
        if (aShowSequence && n % 20 == 0) TextOut(canvas, a.X, a.Y, lumitra::Format("%d", n));
      }
      ++n;
      prev = cur;
    }
  // The end circle lands on the first point of the last object in the block, whether or not that
  // object is drawn.
  if (marks) PaintCanvasMark(canvas, ViewToCanvas(prev), 3, mtCircle, clYellow, pmXor, bsClear, nullptr);
  canvas.Pen.Color = pathColor;
}

void TVectPainter::PaintObjectPathLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, const TStepRepeat* P,
                                        bool aShowSequence, const int32_t* pOnlySymbId) {
  if (aStep < 0 || aStep >= static_cast<int32_t>(aVectCam.CamSteps.size())) return;
  TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aStep)];
  if (aLyr < 0 || aLyr >= static_cast<int32_t>(step.StepLayers.size())) return;
  TVectLayer& layer = step.StepLayers[static_cast<std::size_t>(aLyr)];
  for (TLayerBlock& block : layer.LyrBlocks) {
    if (block.lbStates.Contains(ssHide)) continue;
    // Resets the placement to P for each block, since the copy loop of the previous block leaves
    // it at its last copy.
    SelectStepRepeatFunc(P);
    if (block.lbStepRepeats.empty()) {
      PaintObjectPathBlock(layer.LyrVectSymbols, block.lbBooleanLayers, aShowSequence, pOnlySymbId);
      continue;
    }
    for (const TStepRepeat& E : block.lbStepRepeats)
      ForEachBlockCopy(E, P, [&](const TStepRepeat& Q) {
        double c = 1.0, s = 0.0;
        // Copies whose placed bounding box lies outside the active view are skipped whole.
        if (!RectInsideActView(TM2dStepRepeater::GetStepRepeatMinMax(block.lbMinMax, Q, c, s), 0.0)) return;
        SelectStepRepeatFunc(&Q);
        PaintObjectPathBlock(layer.LyrVectSymbols, block.lbBooleanLayers, aShowSequence, pOnlySymbId);
      });
  }
}

void TVectPainter::ObjectPath(const TVectView& aView, TColor aClr, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                              bool blShowSequence, bool aShowChildSteps, const int32_t* pPaintOnlySymbId) {
  const TStepRepeatState placement = FStepRepeat;
  const TPainterFont font = FFont;
  // Placement and font are restored when the method leaves; the active view, callbacks and layer
  // set below stay.
  lumitra::TOnExit restore([&] {
    FStepRepeat = placement;
    FFont = font;
  });
  FActView = aView;
  // World y grows upward, so the top edge takes ZMaxY and the bottom edge ZMinY.
  FActViewZMinMax = TFRect{aView.ZMinX, aView.ZMaxY, aView.ZMaxX, aView.ZMinY};
  SelectViewCallbacks();
  FActLayer = aLyr;
  TDynExpandStepRepeats children;
  if (FVectManager) FVectManager->GetExpanedChildStepRepeats(aVectCam, aStep, children);
  double inch = 0.0;
  // Label size is 0.01 inch in canvas pixels, never under 10; if 0.01 inch spans 4 pixels, the
  // size is 10.
  TM2dUnitSwitcher::UnitSwitchFromA2B(0.01, uInch, FDataUnit, inch);
  FFont.Size = std::max(10, TVectViewControler::RealToCanvasSize(aView, inch));
  // XOR with 0xFFFFFF inverts every colour bit, so labels contrast with the layer's own colour.
  FFont.Color = LayerColor(aLyr % 50) ^ 0xFFFFFF;
  FActCanvas->Pen.Width = 1;
  FActCanvas->Pen.Color = aClr;
  // Child steps are painted first with their expanded placements, then the step itself with no
  // placement, so its own path lies on top. Children are found only when a vector manager is
  // present.
  if (aShowChildSteps)
    for (const TExpandStepRepeat& child : children)
      PaintObjectPathLayer(aVectCam, child.exStepID, aLyr, &child.exStepRepeat, blShowSequence, pPaintOnlySymbId);
  PaintObjectPathLayer(aVectCam, aStep, aLyr, nullptr, blShowSequence, pPaintOnlySymbId);
}

void TVectPainter::PaintTVectObjectPath_TBitmap(const TVectView& aView, TBitmap& aBmp, TColor aClr, TVectCam& aVectCam,
                                                int32_t aStep, int32_t aLyr, bool blShowSequence,
                                                bool aShowChildSteps, const int32_t* pPaintOnlySymbId) {
  // Invalid step or layer indices return before the active bitmap changes, leaving the painter
  // untouched.
  if (aStep < 0 || aStep >= static_cast<int32_t>(aVectCam.CamSteps.size())) return;
  if (aLyr < 0 || aLyr >= static_cast<int32_t>(aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers.size()))
    return;
  SetPActBitmap(&aBmp);
  // ObjectPath draws on FActCanvas, so the bitmap must become active first.
  ObjectPath(aView, aClr, aVectCam, aStep, aLyr, blShowSequence, aShowChildSteps, pPaintOnlySymbId);
}

void TVectPainter::PaintTVectObjectPath_TCanvas(const TVectView& aView, TCanvas& aCanvas, TColor aClr,
                                                TVectCam& aVectCam, int32_t aStep, int32_t aLyr, bool blShowSequence,
                                                bool aShowChildSteps, const int32_t* pPaintOnlySymbId) {
  // Checked before the canvas is taken over, so invalid indices leave the active canvas as it was.
  if (aStep < 0 || aStep >= static_cast<int32_t>(aVectCam.CamSteps.size())) return;
  if (aLyr < 0 || aLyr >= static_cast<int32_t>(aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers.size()))
    return;
  // The caller's canvas becomes the active canvas and stays so.
  FPActBitmap = &aCanvas.Bitmap();
  FActCanvas = &aCanvas;
  ObjectPath(aView, aClr, aVectCam, aStep, aLyr, blShowSequence, aShowChildSteps, pPaintOnlySymbId);
}

// ---------------------------------------------------------------- rulers

void TVectPainter::GetRulerInfomation(const TVectView& aView, TValueUnit aDisplayUnit, int32_t cnvPxlWidth,
                                      int32_t cnvPxlHeight, double& stDispMinX, double& stDispMinY, double& aMinSpace,
                                      int32_t* pDecimalNum) {
  static const double S[13] = {100000, 10000, 1000, 100, 10, 1, 0.1, 0.01, 0.001, 0.0001, 0.00001, 0.000001, 0.0000001};
  static const int32_t D[13] = {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7};
  static const double M[13] = {0.000001, 0.00001, 0.0001, 0.001, 0.01, 0.1, 1, 10, 100, 1000, 10000, 100000, 1000000};
  auto toDisplay = [&](double v) {
    double r = 0.0;
    TM2dUnitSwitcher::UnitSwitchFromA2B(v, aView.DataUnit, aDisplayUnit, r);
    return r;
  };
  // m starts as the length of ten pixels in display units; ticks are never closer than that.
  double m = toDisplay(TVectViewControler::CanvasToRealSize(aView, 10));
  // Left and bottom edges of the view in display units, from the zoom centre minus half the canvas
  // size.
  const double minX = toDisplay(aView.ZCX - TVectViewControler::CanvasToRealSize(aView, cnvPxlWidth) / 2.0);
  const double minY = toDisplay(aView.ZCY - TVectViewControler::CanvasToRealSize(aView, cnvPxlHeight) / 2.0);
  int32_t i = 12;
  // Scans from the smallest spacing upward and keeps the first power of ten above m. For example,
  // m 0.37 skips 1e-7 through 0.1 and settles on 1, with 0 decimals.
  for (int32_t k = 12; k >= 0; --k)
    // Greater by more than the 1e-10 rule: a spacing that equals the
    // length of ten pixels up to rounding does not count.
    if (S[k] > m && !TM2dQueryer::IsEqual_Double(S[k], m)) {
      i = k;
      m = S[k];
      break;
    }
  // D is the number of decimals for the spacing, negative for spacings of 10 and above; M is the
  // reciprocal of the spacing.
  if (pDecimalNum) *pDecimalNum = D[i];
  // Snaps the edge to the spacing grid, then steps back one spacing so the first tick lies at or
  // before the edge; minX 12.3 with spacing 1 gives 11.
  stDispMinX = (std::nearbyint(minX * M[i]) - 1.0) / M[i];
  stDispMinY = (std::nearbyint(minY * M[i]) - 1.0) / M[i];
  aMinSpace = m;
}

void TVectPainter::PaintAlphaRuler(const TVectView& aVecView, TValueUnit aDisplayUnit, TBitmap& aCanvasBmp,
                                   TColor aRulerColor, const std::uint8_t* pAlphaValue, std::uint32_t aRulerPxlH) {
  const int32_t W = aCanvasBmp.Width(), H = aCanvasBmp.Height();
  if (W <= 0 || H <= 0) return;
  // Ruler thickness is kept within 24 to 128 pixels. At 40, the ticks are 20, 10 and 5 long and
  // the font is 10.
  const int32_t h = static_cast<int32_t>(std::clamp<std::uint32_t>(aRulerPxlH, 24, 128));
  const int32_t longTick = h / 2, middleTick = h / 4, shortTick = h / 8, f = h / 4;
  // Flips the upper four bits of each colour channel, so ticks and text contrast with the ruler
  // background.
  const TColor ink = aRulerColor ^ 0xF0F0F0;
  const TPainterFont font = FFont;
  lumitra::TOnExit restore([&] { FFont = font; });
  FFont.Size = f;
  FFont.Color = ink;
  // The ruler matches the target's pixel format and, at 8 bits, its palette, so copying maps
  // colours directly.
  TBitmap ruler(0, 0, aCanvasBmp.PixelFormat());
  if (aCanvasBmp.PixelFormat() == pf8bit) ruler.SetColorTable(aCanvasBmp.ColorTable(), 256);
  TCanvas rc(ruler);
  double stX = 0, stY = 0, sp = 0;
  int32_t d = 0;
  GetRulerInfomation(aVecView, aDisplayUnit, W, H, stX, stY, sp, &d);
  // Spacings of 10 and above give negative decimals; clamping keeps the printf precision
  // non-negative.
  d = std::max(d, 0);
  auto toData = [&](double v) {
    double r = 0.0;
    TM2dUnitSwitcher::UnitSwitchFromA2B(v, aDisplayUnit, aVecView.DataUnit, r);
    return r;
  };
  auto toDisplay = [&](double v) {
    double r = 0.0;
    TM2dUnitSwitcher::UnitSwitchFromA2B(v, aVecView.DataUnit, aDisplayUnit, r);
    return r;
  };
  // Converts a length in display units into canvas pixels.
  auto dist = [&](double aDisplayLength) { return TVectViewControler::RealToCanvasSize(aVecView, toData(aDisplayLength)); };
  const double cx = toDisplay(aVecView.ZCX), cy = toDisplay(aVecView.ZCY);
  auto put = [&](int32_t x, int32_t y, int32_t w, int32_t hh) {
    // A non-zero alpha blends the ruler over the image; otherwise KeyedCopy is used.
    if (pAlphaValue && *pAlphaValue != 0)
      FRastPainter->BitBltTBitmap_AlphaBlend(&aCanvasBmp, x, y, w, hh, &ruler, 0, 0, *pAlphaValue, nullptr);
    else
      KeyedCopy(aCanvasBmp, x, y, w, hh, ruler, 0, 0, nullptr);
  };
  auto line = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    rc.Pen.Color = ink;
    rc.Pen.Width = 1;
    rc.Pen.Mode = pmCopy;
    rc.Pen.Style = psSolid;
    rc.MoveTo(x0, y0);
    rc.LineTo(x1, y1);
  };
  // Horizontal ruler.
  ruler.SetSize(W, h);
  FillCanvas(ruler, aRulerColor);
  DrawFrame(ruler, clBlack);
  // Canvas x of the first tick: the zoom centre moved left by the pixel distance from stX to the
  // centre.
  const int32_t x0 = aVecView.ZCnvCX - dist(std::fabs(cx - stX));
  for (int32_t k = 0;; ++k) {
    const int32_t xk = x0 + dist(k * sp);
    // Stops past the right edge; ticks within the first h pixels are skipped, leaving the corner
    // to the vertical ruler.
    if (xk >= W) break;
    if (xk < h) continue;
    const std::string label = lumitra::Format("%.*f", d, stX + k * sp);
    // Centres the label roughly by counting each character as f pixels wide.
    const int32_t lx = xk - static_cast<int32_t>(label.size()) * f / 2;
    // Every tenth tick is long and every fifth is middle-sized, both labelled; the rest are short
    // and carry no label.
    if (k % 10 == 0) {
      line(xk, 0, xk, longTick);
      TextOut(rc, lx, longTick, label);
    } else if (k % 5 == 0) {
      line(xk, 0, xk, middleTick);
      TextOut(rc, lx, middleTick, label);
    } else {
      line(xk, 0, xk, shortTick);
    }
  }
  // The horizontal ruler goes along the bottom edge of the image.
  put(0, H - h, W, h);
  // Vertical ruler.
  ruler.SetSize(h, H);
  FillCanvas(ruler, aRulerColor);
  DrawFrame(ruler, clBlack);
  // Canvas y of the first tick; canvas y grows downward while world y grows upward, so ticks
  // advance up from here.
  const int32_t y0 = aVecView.ZCnvCY + dist(std::fabs(cy - stY));
  for (int32_t k = 0;; ++k) {
    const int32_t yk = y0 - dist(k * sp);
    if (yk < 0) break;
    // Stops above the top edge; ticks inside the bottom h rows are skipped, leaving the corner
    // clear.
    if (yk >= H - h) continue;
    const std::string label = lumitra::Format("%.*f", d, stY + k * sp);
    if (k % 10 == 0) {
      // Ticks grow leftward from the ruler's right edge.
      line(h, yk, h - longTick, yk);
      TextOut(rc, 0, yk, label);
    } else if (k % 5 == 0) {
      line(h, yk, h - middleTick, yk);
      TextOut(rc, 5, yk, label);
    } else {
      line(h, yk, h - shortTick, yk);
    }
  }
  // Clears the bottom corner cell of the vertical ruler, which covers the left end of the
  // horizontal ruler once placed.
  FillCanvas0(rc, aRulerColor, TRect{0, H - h, h, H});
  // The unit index is clamped to 0..4 so the name lookup stays within the table.
  TextOut(rc, 5, H - f - 11, ValueUnitNames[static_cast<std::size_t>(std::clamp<int32_t>(aDisplayUnit, 0, 4))]);
  DrawFrame_Rect(ruler, ink, 0, H - h, h, H, 2);
  // The vertical ruler runs the full height along the left edge and is placed last, so its corner
  // cell with the unit name lies on top.
  put(0, 0, h, H);
}
