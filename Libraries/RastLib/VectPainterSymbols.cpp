// Painting one symbol: the dispatch by type, the per-type painters and the
// three roads of a filled shape (one outline polygon, rings with holes drawn
// through the transparent key, the symbol's outline cache).
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "M2dGVariable.h"
#include "M2dQueryer.h"
#include "M2dStepRepeater.h"
#include "RastPainter.h"
#include "VectManager.h"
#include "VectPainter.h"
#include "VectPainterSupport.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"
#include "VectViewControler.h"

namespace {

bool SamePixel(const TPoint& a, const TPoint& b) { return a.X == b.X && a.Y == b.Y; }

// Start and end (exclusive) of ring i of a decoded point run.
void RingSpan(const TDynIntegers& aStarts, std::size_t i, int32_t aPointNum, int32_t& aFrom, int32_t& aTo) {
  // A stored start may carry a sign, so its magnitude is the index. For example, starts {0, -5}
  // with 8 points give ring 0 as [0,5) and ring 1 as [5,8).
  aFrom = std::abs(aStarts[i]);
  // The last ring runs up to aPointNum, because no later start bounds it.
  aTo = i + 1 < aStarts.size() ? std::abs(aStarts[i + 1]) : aPointNum;
  // Keeps aFrom <= aTo <= aPointNum wherever aFrom allows it. A start past the point count, or a
  // next start below this one, yields an empty ring. For example, starts {6, 4} give ring 0 as
  // [6,6).
  aTo = std::max(aFrom, std::min(aTo, aPointNum));
}

// True for the two render modes in which shapes are drawn as outlines. The painters build the
// symbol's outline cache only in these modes.
bool OutlineMode(TVPRenderMode m) { return m == vmOutlineSolid || m == vmOutlineClear; }

}  // namespace

// ---------------------------------------------------------------- buffer helpers

int32_t TVectPainter::MapRun(const TFPoint* aPoints, int32_t aCount, bool aDropRepeats) {
  // Fills the shared screen buffer from its first slot and returns how many slots were written.
  // Each call overwrites what the previous mapping left, so a draw of the buffer must follow its
  // own map call directly. Input beyond the buffer's capacity is dropped.
  TConstPoints& buf = SharedScreenPoints();
  int32_t n = 0;
  for (int32_t i = 0; i < aCount && n < buf.Capacity(); ++i) {
    const TPoint p = RealToCanvas(aPoints[i]);
    // A point landing on the same pixel as the last kept one is skipped. For example, points
    // mapping to (10,10), (10,10), (12,10) leave two points in the buffer.
    if (aDropRepeats && n > 0 && SamePixel(buf[n - 1], p)) continue;
    buf[n++] = p;
  }
  return n;
}

// Maps without dropping repeated pixels and stops at the buffer's capacity. The other painters
// rely on the returned count, not on the list's length.
int32_t TVectPainter::MapPointList(const lumitra::TVecPointList& aPoints) {
  TConstPoints& buf = SharedScreenPoints();
  int32_t n = 0;
  for (const TVecPoint& p : aPoints) {
    if (n >= buf.Capacity()) break;
    buf[n++] = RealToCanvas(p.XY);
  }
  return n;
}

int32_t TVectPainter::MapPointList(const lumitra::TPointChain& aPoints) {
  // The chain's points are taken into a vector first so that they can go through MapRun as one
  // contiguous run.
  const std::vector<TFPoint> points = aPoints.Points();
  return MapRun(points.data(), static_cast<int32_t>(points.size()), false);
}

void TVectPainter::DrawBufferPolygon(int32_t aCount) {
  // Draws the first aCount points of the shared screen buffer. The count must come from the map
  // call just made, or stale points from an earlier shape would be drawn.
  PaintCanvasPolygon01_TPaintPolygon(*FActCanvas, SharedScreenPoints(), aCount);
}

void TVectPainter::DrawBufferPolyLine(int32_t aCount) {
  // Same contract as DrawBufferPolygon, but the run is drawn open, as a line.
  PaintCanvasPolyLine_TPaintPolygon(*FActCanvas, SharedScreenPoints(), aCount);
}

int32_t TVectPainter::CanvasSize(double rlSize) const {
  // With sizes held within plus or minus 2^29, the sum of two of them still fits in int32.
  constexpr int32_t kLimit = 1 << 29;
  return std::clamp(TVectViewControler::RealToCanvasSize(FActView, rlSize), -kLimit, kLimit);
}

TRect TVectPainter::CanvasBoxOf(const TFRect& aBox) const {
  // All four corners are mapped because a turned or mirrored view can move any of them to any
  // side. Left and Top end up as the smallest X and Y, Right and Bottom as the largest.
  const TPoint c[4] = {ViewToCanvas({aBox.Left, aBox.Bottom}), ViewToCanvas({aBox.Right, aBox.Bottom}),
                       ViewToCanvas({aBox.Right, aBox.Top}), ViewToCanvas({aBox.Left, aBox.Top})};
  TRect r{c[0].X, c[0].Y, c[0].X, c[0].Y};
  for (const TPoint& p : c) {
    r.Left = std::min(r.Left, p.X);
    r.Right = std::max(r.Right, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Bottom = std::max(r.Bottom, p.Y);
  }
  return r;
}

void TVectPainter::ActivateKeyBitmap(TBitmap* aPrevious) {
  // The key bitmap must hold the active bitmap's pixel layout, or the keyed
  // copy back would move bytes of another format.
  if (FIslandHoleBitmap.PixelFormat() != aPrevious->PixelFormat())
    FIslandHoleBitmap.SetPixelFormat(aPrevious->PixelFormat());
  // An 8-bit source with a full 256-entry table passes that table on, so palette indices written
  // to the key bitmap mean the same colours as in aPrevious.
  if (aPrevious->PixelFormat() == pf8bit && aPrevious->ColorTableCount() == 256)
    FIslandHoleBitmap.SetColorTable(aPrevious->ColorTable(), 256);
  // Sized to match aPrevious, so a canvas box taken from the active view addresses the same pixels
  // in both bitmaps.
  EnsureBitmapSize(FIslandHoleBitmap, aPrevious->Width(), aPrevious->Height());
  // From here the active canvas is the key bitmap. Callers must hand back aPrevious themselves.
  SetPActBitmap(&FIslandHoleBitmap);
}

// ---------------------------------------------------------------- ring and path painters

void TVectPainter::PaintDecodedPolygons(const TConstFPoints& aPoints, const TDynIntegers& aStarts,
                                        const TDynIslandHoles& aIslandHoles, int32_t aPointNum,
                                        bool aHighlightHoles) {
  // Pen colour, brush colour and brush style are put back on any exit, so the caller's canvas
  // colours survive the per-ring changes below.
  const TColor penColor = FActCanvas->Pen.Color, brushColor = FActCanvas->Brush.Color;
  const TBrushStyle brushStyle = FActCanvas->Brush.Style;
  lumitra::TOnExit restore([&] {
    FActCanvas->Pen.Color = penColor;
    FActCanvas->Brush.Color = brushColor;
    FActCanvas->Brush.Style = brushStyle;
  });
  FActCanvas->Pen.Width = 1;
  for (std::size_t i = 0; i < aStarts.size(); ++i) {
    int32_t from = 0, to = 0;
    RingSpan(aStarts, i, aPointNum, from, to);
    const bool hole = i < aIslandHoles.size() && aIslandHoles[i] == ihHole;
    // With aHighlightHoles set, a hole ring is drawn dark grey. Every other ring keeps the
    // caller's pen colour.
    FActCanvas->Pen.Color = (aHighlightHoles && hole) ? 0x303030 : penColor;
    // The brush follows the pen, so each ring is filled in the same colour as its edge.
    FActCanvas->Brush.Color = FActCanvas->Pen.Color;
    DrawBufferPolygon(MapRun(aPoints.data() + from, to - from, false));
  }
}

void TVectPainter::PaintDecodedRingsKeyed(const TConstFPoints& aPoints, const TDynIntegers& aStarts,
                                          const TDynIslandHoles& aIslandHoles, int32_t aPointNum,
                                          const TFRect& aBox) {
  TBitmap* previous = FPActBitmap;
  // The key bitmap is taken only when it is not already active. A nested call, such as one made
  // while PaintThermalSqrGaps holds the key, paints straight into it and leaves the fill and the
  // copy back to its caller.
  const bool taken = previous != &FIslandHoleBitmap;
  const TBooleanMode polarity = FActLayerBoolean;
  // These fields are captured before anything changes, so the restore step can return the caller's
  // boolean mode, clear colour and background when the key was taken.
  const TColor clearColor = FBooleanNotColor, background = FBackgroundColor;
  TRect box{};
  if (taken) {
    ActivateKeyBitmap(previous);
    FPenWidth = 1;
    ApplyPenAndBrush();
    box = CanvasBoxOf(aBox);
    // Clears the shape's canvas box to the transparent colour, grown by 5 pixels on each side.
    // Right and Bottom get one pixel more. Pixels left in this colour are not copied back.
    FillCanvas0(*FActCanvas, FTransparentColor, TRect{box.Left - 5, box.Top - 5, box.Right + 6, box.Bottom + 6});
  }
  // The colour state is stored after the key bitmap is set up, so restoring it does not undo the
  // pen and brush chosen for the key.
  const TColorState saved = StoreColorState();
  lumitra::TOnExit restore([&] {
    RestoreColorState(saved);
    if (taken) {
      SetPActBitmap(previous);
      FActLayerBoolean = polarity;
      FBooleanNotColor = clearColor;
      FBackgroundColor = background;
    }
  });
  // Every ring starts from the same base colour. SelectRingColor may change FActColor for one
  // ring, so it is reset in each pass.
  FActColor = StateOrBase(GetRenderBaseColor());
  FGetColorProc = &TVectPainter::GetColorByActColor;
  const TColor base = FActColor;
  for (std::size_t i = 0; i < aStarts.size(); ++i) {
    int32_t from = 0, to = 0;
    RingSpan(aStarts, i, aPointNum, from, to);
    const TIslandHole ring = i < aIslandHoles.size() ? aIslandHoles[i] : ihIsland;
    FActColor = base;
    FPenWidth = 1;
    ApplyPenAndBrush();
    // The ring's island or hole flag picks its colour in keyed form. Rings without a flag count as
    // islands.
    SelectRingColor(saved, ring, true);
    DrawBufferPolygon(MapRun(aPoints.data() + from, to - from, true));
  }
  // This runs before the restore step, while the key bitmap is still active, and copies the
  // cleared box back onto the previous bitmap.
  if (taken) ReturnKeySquare(previous, box);
}

void TVectPainter::PaintDecodedPolyLines(const TConstFPoints& aPoints, const TDynIntegers& aStarts, int32_t aPointNum,
                                         double aLineWidth) {
  // The line width maps to canvas pixels with a floor of one pixel. A zero or tiny width still
  // draws.
  FActCanvas->Pen.Width = std::max(1, CanvasSize(aLineWidth));
  for (std::size_t i = 0; i < aStarts.size(); ++i) {
    int32_t from = 0, to = 0;
    RingSpan(aStarts, i, aPointNum, from, to);
    DrawBufferPolyLine(MapRun(aPoints.data() + from, to - from, false));
  }
}

// The caller's canvas colours and colour state are restored on every exit, including an early one.
// An empty list returns before anything is touched.
void TVectPainter::PaintPolygonsIslandHole(const TDynDynFPoints& aPolygons, const TDynIslandHoles& aIslandHoles,
                                           bool aKeyed) {
  if (aPolygons.empty()) return;
  const TColor penColor = FActCanvas->Pen.Color, brushColor = FActCanvas->Brush.Color;
  const TColorState saved = StoreColorState();
  lumitra::TOnExit restore([&] {
    FActCanvas->Pen.Color = penColor;
    FActCanvas->Brush.Color = brushColor;
    RestoreColorState(saved);
  });
  const TColor base = StateOrBase(GetRenderBaseColor());
  FGetColorProc = &TVectPainter::GetColorByActColor;
  for (std::size_t i = 0; i < aPolygons.size(); ++i) {
    const TDynFPoints& ring = aPolygons[i];
    // A ring with fewer than four points is skipped without being mapped, so the shared buffer
    // keeps its previous content.
    if (ring.size() < 4) continue;
    FActColor = base;
    // Rings beyond the flag list keep the base colour. The others take the colour chosen for their
    // flag, keyed or not as the caller asks.
    if (i < aIslandHoles.size()) SelectRingColor(saved, aIslandHoles[i], aKeyed);
    // The brush copies whatever pen colour SelectRingColor left, so fill and edge match.
    FActCanvas->Brush.Color = FActCanvas->Pen.Color;
    const int32_t n = MapRun(ring.data(), static_cast<int32_t>(ring.size()), true);
    DrawBufferPolygon(n);
  }
}

// Each piece is coloured as an unkeyed island and drawn open. Consecutive repeated pixels are
// dropped, and empty pieces are skipped.
void TVectPainter::PaintPolyLines(const TDynDynFPoints& aPolyLines, double aLineWidth) {
  const TColorState saved = StoreColorState();
  lumitra::TOnExit restore([&] { RestoreColorState(saved); });
  const TColor base = StateOrBase(GetRenderBaseColor());
  FGetColorProc = &TVectPainter::GetColorByActColor;
  FActCanvas->Pen.Width = std::max(1, CanvasSize(aLineWidth));
  for (const TDynFPoints& piece : aPolyLines) {
    if (piece.empty()) continue;
    FActColor = base;
    SelectRingColor(saved, ihIsland, false);
    DrawBufferPolyLine(MapRun(piece.data(), static_cast<int32_t>(piece.size()), true));
  }
}

// ---------------------------------------------------------------- dispatch

void TVectPainter::PaintTVectSymbol(TVectSymbol& aSymbol, const TStepRepeat* pStpRpt, const TVectCam* aPVectCam,
                                    const int32_t* pStep, const int32_t* pLayer) {
  // Hidden symbol types return before any state is touched.
  if (!VectSymbolVisible(aSymbol.srSymbTp)) return;
  // Camera, step, layer, type, final states and step-repeat placement are saved and put back on
  // every exit. A nested call, such as the ring and spokes of PaintThermalSqrGaps, therefore
  // leaves the outer symbol's context intact.
  const TVectCam* cam = FPActVectCam;
  const int32_t step = FActStep, layer = FActLayer;
  const TVectSymbolType symbolType = FActTVectSymbolType;
  const TShapeStates finalStates = FActFinalStates;
  const TStepRepeatState placement = FStepRepeat;
  lumitra::TOnExit restore([&] {
    FPActVectCam = cam;
    FActStep = step;
    FActLayer = layer;
    FActTVectSymbolType = symbolType;
    FActFinalStates = finalStates;
    FStepRepeat = placement;
  });
  // A null pointer keeps the value already active, so a nested call inherits the caller's camera,
  // step and layer.
  if (aPVectCam) FPActVectCam = aPVectCam;
  if (pStep) FActStep = *pStep;
  if (pLayer) FActLayer = *pLayer;
  FActTVectSymbolType = aSymbol.srSymbTp;
  FActFinalStates = aSymbol.srStates + FActTVectObjectStates;
  // In selected-only rendering, a symbol whose combined states lack the selection state is skipped
  // after the context change. The restore step still undoes that change.
  if (FRenderSelectedOnly && !FActFinalStates.Contains(ssSel)) return;
  SelectStepRepeatFunc(pStpRpt);
  PaintBySymbolType(aSymbol);
}

bool TVectPainter::PlacedBox(TVectSymbol& aSymbol, TFRect& aBox) {
  // Computes the symbol's extent into srMinMax, using the active camera, step and layer, and then
  // copies it.
  TVectQueryer::GetMinMax_TVectSymbol01(aSymbol, FDataUnit, FPActVectCam, &FActStep, &FActLayer);
  aBox = aSymbol.srMinMax;
  if (FStepRepeat.HasPlacement) {
    double c = 1.0, s = 0.0;
    // With a placement, the box is widened to the placed extent. The cosine and sine outputs are
    // not used here.
    aBox = TM2dStepRepeater::GetStepRepeatMinMax(aBox, FStepRepeat.StepRepeat, c, s);
  }
  // The box is filled even when this returns false, so callers can still use it.
  return RectInsideActView(aBox, 0.0);
}

bool TVectPainter::CommonSteps(TVectSymbol& aSymbol, TFRect& aBox, bool aBoxTest) {
  // An out-of-view symbol stops here only when aBoxTest is set. Otherwise painting goes on with
  // the computed box.
  if (!PlacedBox(aSymbol, aBox) && aBoxTest) return false;
  // The pen width comes from the symbol's line width in canvas pixels. Unlike the per-line
  // painters, it has no floor of one pixel here.
  FPenWidth = CanvasSize(aSymbol.srLineWidth);
  ApplyPenAndBrush();
  return true;
}

bool TVectPainter::PaintCache(TVectSymbol& aSymbol, bool aAsPolyLines) {
  // Returns true only when the symbol's outline cache held something and was drawn. Callers then
  // skip their own drawing.
  if (aSymbol.srVectSymbDummyPolygons.empty()) return false;
  if (aAsPolyLines)
    PaintPolyLines(aSymbol.srVectSymbDummyPolygons, aSymbol.srLineWidth);
  else
    PaintPolygonsIslandHole(aSymbol.srVectSymbDummyPolygons, aSymbol.srVectSymbDummyPolygonsIslandHoles, false);
  return true;
}

void TVectPainter::BuildCache(TVectSymbol& aSymbol) {
  if (!FVectManager) return;
  // The unit goes to the manager by address, and whatever value it holds afterwards becomes the
  // painter's data unit.
  const TValueUnit unit = FDataUnit;
  FVectManager->CreateDummyPolygons_TVectSymbol(aSymbol, FDoPolygonBoolean, &unit, FPActVectCam, &FActStep, &FActLayer,
                                                FDecodeOdbDynamicString, TVectSymbolTypes{});
  SetDataUnit(unit);
}

void TVectPainter::PaintOneRing(TVectSymbol& aSymbol) {
  TConstFPoints& pts = SharedFPoints();
  int32_t n = 0;
  // The decoder fills the shared real-point buffer and its count. When it fails, nothing is drawn.
  if (!TVectShapeDecoder::TVectSymbolToOnePolygon_PolyLine(aSymbol, FDataUnit, pts, n)) return;
  DrawBufferPolygon(MapRun(pts.data(), n, true));
}

void TVectPainter::PaintRings(TVectSymbol& aSymbol, const TFRect& aBox, bool aAllowKeyed) {
  TConstFPoints& pts = SharedFPoints();
  TDynIslandHoles flags;
  TDynIntegers starts;
  int32_t n = 0;
  bool hasHoles = false;
  if (!TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(aSymbol, FDataUnit, pts, flags, starts, n, hasHoles,
                                                          FStorePolygonInDummy, FDoPolygonBoolean, nullptr, nullptr,
                                                          nullptr, true, 0))
    return;
  // A ring flagged as a hole is never painted as an island, whatever the
  // decoder reported.
  hasHoles = hasHoles || std::find(flags.begin(), flags.end(), ihHole) != flags.end();
  if (hasHoles && aAllowKeyed)
    PaintDecodedRingsKeyed(pts, starts, flags, n, aBox);
  else
    PaintDecodedPolygons(pts, starts, flags, n, false);
}

// ---------------------------------------------------------------- per-type painters

void TVectPainter::PaintBySymbolType(TVectSymbol& aSymbol) {
  switch (aSymbol.srSymbTp) {
    case stNone:
    case stDummy1:
    case stReservedStart:
    case stReserved07:
    case stReserved08:
    case stReserved09:
    case stReserved10:
    case stReserved11:
    case stReserved12:
    case stReserved13:
    case stReserved14:
    case stReserved15:
    case stReserved16:
    case stReserved17:
    case stReserved18:
    case stReserved19:
    // Reserved and placeholder types draw nothing.
    case stReservedFinal: return;
    case stText: PaintTextSymbol(aSymbol); return;
    case stIslandHoleSurface: PaintSurface(aSymbol); return;
    case stSymbolGroup: PaintGroup(aSymbol); return;
    case stOutSymbolLayer: PaintSymbolLayer(aSymbol); return;
    case stBitmap: PaintPicture(aSymbol); return;
    case stPoint: PaintPointSymbol(aSymbol); return;
    case stSqrLine:
    case stExtendSqrLine:
    case stRectLine: PaintStraightLine(aSymbol); return;
    case stRndLine: PaintRndLine(aSymbol); return;
    case stArc: PaintArcSymbol(aSymbol); return;
    case stNSidePolygon:
    case stNSideStar:
    case stDiamond:
    case stRndRect:
    case stSqrDonut:
    case stRndDonut:
    case stOval:
    case stBSPolygon:
    case stBezierPolygon:
    case stNurbPolygon:
    case stOdbRndRect:
    case stOdbChamfRect:
    case stOdbOctagon:
    case stOdbHHexagon:
    case stOdbVHexagon:
    case stOdbTriangle:
    case stOdbHalfOval:
    case stOdbDrillHole:
    case stOdbSqrRndDonut:
    case stOdbRndSqrDonut:
    case stOdbRectDonut:
    case stOdbRndRectDonut:
    case stOdbOvalDonut: {
      TFRect box;
      // For these filled shapes: leave when out of view or when the cache was drawn, else draw the
      // single decoded outline polygon.
      if (!CommonSteps(aSymbol, box) || PaintCache(aSymbol)) return;
      PaintOneRing(aSymbol);
      return;
    }
    case stRect: PaintRectSymbol(aSymbol); return;
    case stEllipse: PaintEllipseSymbol(aSymbol); return;
    case stFreeHand:
    case stBSpline:
    case stBzCurve:
    case stBezierPolyLine:
    case stNurbPolyLine: PaintCurve(aSymbol); return;
    case stMixPolyLine:
      PaintCurve(aSymbol);
      if (aSymbol.srStates.Contains(ssShowCtrlPt)) PaintControlPoints(aSymbol);
      return;
    case stBSPolyline:
      // A B-spline polyline needs more than two points before it is drawn.
      if (aSymbol.PointList().Points.Count() > 2) PaintCurve(aSymbol);
      return;
    case stPoints: PaintPointsSymbol(aSymbol); return;
    case stPolyLine: PaintPolyLineSymbol(aSymbol); return;
    case stPolygon: PaintPolygonSymbol(aSymbol); return;
    case stMixPolygon: PaintMixPolygon(aSymbol); return;
    case stBarCode:
    case stOdbButterfly:
    case stOdbSqrButterfly: {
      TFRect box;
      if (!CommonSteps(aSymbol, box) || PaintCache(aSymbol)) return;
      // Barcodes and butterflies may carry holes, but their rings are filled without the key.
      PaintRings(aSymbol, box, false);
      return;
    }
    case stOdbMoire:
    case stOdbSqrThermal:
    case stOdbSqrThermalOpen:
    case stOdbSqrRndThermal:
    case stOdbRectThermal:
    case stOdbRectThermalOpen:
    case stOdbRndSqrThermal:
    case stOdbRndSqrThermalOpen:
    case stOdbRndRectThermal:
    case stOdbRndRectThermalOpen:
    case stOdbOvalThermal:
    case stOdbOvalThermalOpen: {
      TFRect box;
      if (!CommonSteps(aSymbol, box) || PaintCache(aSymbol)) return;
      // Thermals and moires may go through the key bitmap, so their holes come out transparent.
      PaintRings(aSymbol, box, true);
      return;
    }
    case stOdbRndThermalRnd: PaintThermalArcs(aSymbol); return;
    case stOdbRndThermalSqr: PaintThermalSqrGaps(aSymbol); return;
  }
}

void TVectPainter::PaintPointSymbol(TVectSymbol& aSymbol) {
  const TFPoint p = GetRealXY(aSymbol.Point().ptXY);
  if (!XYInsideActView(p, 0.0)) return;
  // A point is drawn as a circle with a cross, with a radius of at least 2 pixels.
  const int32_t r = std::max(2, CanvasSize(aSymbol.Point().ptRad));
  ApplyCanvasColors();
  FActCanvas->Pen.Width = 1;
  const TPoint c = ViewToCanvas(p);
  FActCanvas->Ellipse(c.X - r, c.Y - r, c.X + r, c.Y + r);
  FActCanvas->MoveTo(c.X - r, c.Y);
  FActCanvas->LineTo(c.X + r, c.Y);
  FActCanvas->MoveTo(c.X, c.Y - r);
  FActCanvas->LineTo(c.X, c.Y + r);
}

void TVectPainter::PaintPointsSymbol(TVectSymbol& aSymbol) {
  FPenWidth = 1;
  ApplyPenAndBrush();
  FActCanvas->Pen.Width = 1;
  // Each point becomes a cross whose arms reach at least 5 pixels from the centre. Points outside
  // the view are skipped.
  const int32_t s = std::max(5, CanvasSize(aSymbol.srLineWidth));
  for (const TVecPoint& pt : aSymbol.PointList().Points) {
    const TFPoint p = GetRealXY(pt.XY);
    if (!XYInsideActView(p, 0.0)) continue;
    const TPoint c = ViewToCanvas(p);
    FActCanvas->MoveTo(c.X - s, c.Y);
    FActCanvas->LineTo(c.X + s, c.Y);
    FActCanvas->MoveTo(c.X, c.Y - s);
    FActCanvas->LineTo(c.X, c.Y + s);
  }
}

void TVectPainter::PaintStraightLine(TVectSymbol& aSymbol) {
  TFRect box;
  if (!CommonSteps(aSymbol, box)) return;
  // Only the rectangular-ended line builds its outline cache in the outline modes.
  if (aSymbol.srSymbTp == stRectLine && OutlineMode(FRenderMode)) BuildCache(aSymbol);
  if (PaintCache(aSymbol)) return;
  // In skeleton mode, or with a pen under two pixels, the line is a one-pixel segment between its
  // end points. Otherwise its decoded outline is filled.
  if (FRenderMode == vmQuickSkelton || FPenWidth < 2) {
    FActCanvas->Pen.Width = 1;
    const TPoint s = RealToCanvas(aSymbol.Line().lineSXY), e = RealToCanvas(aSymbol.Line().lineEXY);
    FActCanvas->MoveTo(s.X, s.Y);
    FActCanvas->LineTo(e.X, e.Y);
    return;
  }
  PaintOneRing(aSymbol);
}

void TVectPainter::PaintRndLine(TVectSymbol& aSymbol) {
  TFRect box;
  if (!PlacedBox(aSymbol, box)) return;
  // Skeleton mode forces a one-pixel pen. Otherwise the canvas pen is at least one pixel.
  FPenWidth = SkeletonMode() ? 1 : std::max(1, CanvasSize(aSymbol.srLineWidth));
  ApplyPenAndBrush();
  if (OutlineMode(FRenderMode)) BuildCache(aSymbol);
  if (PaintCache(aSymbol)) return;
  const TPoint s = RealToCanvas(aSymbol.Line().lineSXY), e = RealToCanvas(aSymbol.Line().lineEXY);
  // A line whose ends fall on one pixel becomes a dot of half the pen width. For example, a pen of
  // 7 gives r = 3, a 6-pixel box.
  if (SamePixel(s, e)) {
    const int32_t r = std::max(1, FPenWidth / 2);
    FActCanvas->Pen.Width = 1;
    FActCanvas->Ellipse(s.X - r, s.Y - r, s.X + r, s.Y + r);
    return;
  }
  FActCanvas->Pen.Width = FPenWidth;
  FActCanvas->MoveTo(s.X, s.Y);
  FActCanvas->LineTo(e.X, e.Y);
}

void TVectPainter::PaintQuickArc(const TFPoint& S, const TFPoint& E, const TFPoint& C, TRotateOrient aOrient,
                                 int32_t aDotRad) {
  const TPoint s = RealToCanvas(S), e = RealToCanvas(E), c = RealToCanvas(C);
  // Ends on the same pixel draw a dot. The pen width is kept and put back, so the caller's width
  // survives. An arc whose ends meet on the canvas is never drawn as a full circle here.
  if (SamePixel(s, e)) {
    const int32_t r = std::max(1, aDotRad);
    const int32_t width = FActCanvas->Pen.Width;
    FActCanvas->Pen.Width = 1;
    FActCanvas->Ellipse(s.X - r, s.Y - r, s.X + r, s.Y + r);
    FActCanvas->Pen.Width = width;
    return;
  }
  const double dx = static_cast<double>(s.X) - c.X, dy = static_cast<double>(s.Y) - c.Y;
  // The radius is the rounded canvas distance from the start point to the centre.
  const double r = std::nearbyint(std::sqrt(dx * dx + dy * dy));
  // An arc whose box leaves the canvas's coordinate range (points within
  // +-2^30, so the canvas may add two of them) is far larger than any
  // canvas: its chord stands for it.
  constexpr double kLimit = 1 << 30;
  // The test is written negated so that a NaN radius also takes the chord.
  if (!(std::fabs(static_cast<double>(c.X)) + r <= kLimit && std::fabs(static_cast<double>(c.Y)) + r <= kLimit)) {
    FActCanvas->MoveTo(s.X, s.Y);
    FActCanvas->LineTo(e.X, e.Y);
    return;
  }
  const int32_t ri = static_cast<int32_t>(r);
  // The canvas draws counter-clockwise on the screen; a mirrored view turns
  // the arc's sense round.
  const bool ccwOnScreen = (aOrient == oCCW) != static_cast<bool>(FActView.ViewMirrorX);
  const TPoint& from = ccwOnScreen ? s : e;
  const TPoint& to = ccwOnScreen ? e : s;
  // Right and Bottom get one more pixel because the canvas box is exclusive there. For example, a
  // counter-clockwise arc in an unmirrored view runs from s to e, and a clockwise arc in a
  // mirrored view does too.
  FActCanvas->Arc(c.X - ri, c.Y - ri, c.X + ri + 1, c.Y + ri + 1, from.X, from.Y, to.X, to.Y);
}

void TVectPainter::PaintArcSymbol(TVectSymbol& aSymbol) {
  TFRect box;
  if (!PlacedBox(aSymbol, box)) return;
  FPenWidth = std::max(1, CanvasSize(aSymbol.srLineWidth));
  ApplyPenAndBrush();
  const lumitra::TSymbArc& arc = aSymbol.Arc();
  // The cache is built in outline modes only for arcs with a nonzero line width.
  if (OutlineMode(FRenderMode) && !TM2dQueryer::IsEqual_Double(aSymbol.srLineWidth, 0.0)) BuildCache(aSymbol);
  if (PaintCache(aSymbol)) return;
  // Thick arcs with square ends are drawn from their decoded outline. All others go through the
  // quick arc, with a dot of half the pen width when their ends meet.
  if (FRenderMode != vmQuickSkelton && FPenWidth > 1 && (arc.arcEndType == leSqrExtend || arc.arcEndType == leSqrFlat)) {
    PaintOneRing(aSymbol);
    return;
  }
  PaintQuickArc(arc.arcStart, arc.arcEnd, arc.arcCenter, arc.arcOrient, FActCanvas->Pen.Width / 2);
}

void TVectPainter::PaintRectSymbol(TVectSymbol& aSymbol) {
  TFRect box;
  if (!CommonSteps(aSymbol, box) || PaintCache(aSymbol)) return;
  const lumitra::TSymbRect& r = aSymbol.Rect();
  // Corners are taken from the centre plus or minus the half sizes.
  TFPoint corners[4] = {{r.rectCXY.X - r.rectRadX, r.rectCXY.Y - r.rectRadY},
                        {r.rectCXY.X - r.rectRadX, r.rectCXY.Y + r.rectRadY},
                        {r.rectCXY.X + r.rectRadX, r.rectCXY.Y + r.rectRadY},
                        {r.rectCXY.X + r.rectRadX, r.rectCXY.Y - r.rectRadY}};
  if (!TM2dQueryer::IsEqual_Double(aSymbol.srDeg, 0.0)) {
    // Each corner turns about the centre by srDeg. For example, at 90 degrees the corner (cx+rx,
    // cy-ry) moves to (cx+ry, cy+rx).
    const double a = aSymbol.srDeg * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
    for (TFPoint& p : corners) {
      const double dx = p.X - r.rectCXY.X, dy = p.Y - r.rectCXY.Y;
      p = TFPoint{r.rectCXY.X + dx * c - dy * s, r.rectCXY.Y + dx * s + dy * c};
    }
  }
  DrawBufferPolygon(MapRun(corners, 4, false));
}

void TVectPainter::PaintEllipseSymbol(TVectSymbol& aSymbol) {
  TFRect box;
  if (!CommonSteps(aSymbol, box) || PaintCache(aSymbol)) return;
  const lumitra::TSymbEllipse& el = aSymbol.Ellipse();
  // The canvas draws upright ellipses only: one turned by itself, by its
  // placement or by the view is drawn as its outline.
  const bool placedTurned =
      FStepRepeat.HasPlacement && !TM2dQueryer::IsEqual_Double(FStepRepeat.StepRepeat.srCcwRotDeg, 0.0);
  if (placedTurned || !TM2dQueryer::IsEqual_Double(aSymbol.srDeg, 0.0) ||
      !TM2dQueryer::IsEqual_Double(FActView.ViewDegree, 0.0)) {
    PaintOneRing(aSymbol);
    return;
  }
  const TPoint c = RealToCanvas(el.ellipseCXY);
  const int32_t rx = std::max(1, CanvasSize(el.ellipseRadX));
  // A zero Y radius draws a circle of the X radius. Both radii are at least one pixel.
  const int32_t ry = std::max(1, TM2dQueryer::IsEqual_Double(el.ellipseRadY, 0.0) ? rx : CanvasSize(el.ellipseRadY));
  FActCanvas->Pen.Width = 1;
  FActCanvas->Ellipse(c.X - rx, c.Y - ry, c.X + rx, c.Y + ry);
}

void TVectPainter::PaintCurve(TVectSymbol& aSymbol) {
  TFRect box;
  // Outside the outline modes, the cache is drawn as open polylines.
  if (!CommonSteps(aSymbol, box) || PaintCache(aSymbol, !OutlineMode(FRenderMode))) return;
  double minSeg = 0.0;
  const double* pMinSeg = nullptr;
  if (FAutoChangeShapeDecoderPrecision && FActView.ScaleCanvasDivReal > 0.0) {
    // With automatic precision, the decoder's shortest segment is 5 canvas pixels in real units.
    // For example, a scale of 2 pixels per unit gives 2.5.
    minSeg = 5.0 / FActView.ScaleCanvasDivReal;
    pMinSeg = &minSeg;
  }
  TConstFPoints& pts = SharedFPoints();
  TDynIslandHoles flags;
  TDynIntegers starts;
  int32_t n = 0;
  // In outline-clear mode the curve is decoded with the flag set and painted ring by ring as
  // one-pixel polygons.
  if (FRenderMode == vmOutlineClear) {
    if (!TVectShapeDecoder::TVectSymbolToPolyLines(aSymbol, FDataUnit, pts, flags, starts, n, 0, pMinSeg, true,
                                                   FPActVectCam, &FActStep, &FActLayer, FDecodeOdbDynamicString))
      return;
    FActCanvas->Pen.Width = 1;
    PaintDecodedPolygons(pts, starts, flags, n, false);
    return;
  }
  if (!TVectShapeDecoder::TVectSymbolToPolyLines(aSymbol, FDataUnit, pts, flags, starts, n, 0, pMinSeg, false,
                                                 FPActVectCam, &FActStep, &FActLayer, FDecodeOdbDynamicString))
    return;
  FPenWidth = std::max(1, CanvasSize(aSymbol.srLineWidth));
  ApplyPenAndBrush();
  // Otherwise the whole decoded run is drawn as one polyline, and the ring starts are not used.
  DrawBufferPolyLine(MapRun(pts.data(), n, true));
}

void TVectPainter::PaintPolyLineSymbol(TVectSymbol& aSymbol) {
  // Fewer than two points draw nothing. The points are mapped without dropping repeats.
  if (aSymbol.PointList().Points.Count() < 2) return;
  TFRect box;
  if (!CommonSteps(aSymbol, box) || PaintCache(aSymbol)) return;
  const int32_t n = MapPointList(aSymbol.PointList().Points);
  FActCanvas->Pen.Width = std::max(1, CanvasSize(aSymbol.srLineWidth));
  DrawBufferPolyLine(n);
}

void TVectPainter::PaintPolygonSymbol(TVectSymbol& aSymbol) {
  // A polygon needs at least three points.
  if (aSymbol.PointList().Points.Count() < 3) return;
  TFRect box;
  if (!CommonSteps(aSymbol, box) || PaintCache(aSymbol)) return;
  DrawBufferPolygon(MapPointList(aSymbol.PointList().Points));
}

void TVectPainter::PaintMixPolygon(TVectSymbol& aSymbol) {
  TFRect box;
  if (!CommonSteps(aSymbol, box)) return;
  if (!PaintCache(aSymbol)) {
    // Outline-clear mode draws an unselected path as a one-pixel outline. Other cases flatten the
    // path to one polygon.
    if (FRenderMode == vmOutlineClear && !FActFinalStates.Contains(ssSel)) {
      FActCanvas->Pen.Width = 1;
      DrawLineCurvePath(aSymbol.MixList().MixPoly, true);
    } else {
      TConstFPoints& pts = SharedFPoints();
      int32_t n = 0;
      TVectShapeDecoder::MixPolyXXXToOnePolyXXX(aSymbol.MixList().MixPoly, FDataUnit, pts, n);
      const int32_t m = MapRun(pts.data(), n, true);
      // The polygon is drawn only if more than two distinct consecutive pixels remain.
      if (m > 2) DrawBufferPolygon(m);
    }
  }
  // Control points are drawn whether or not the cache was used, but not when CommonSteps stopped
  // the symbol.
  if (FActFinalStates.Contains(ssShowCtrlPt)) PaintControlPoints(aSymbol);
}

void TVectPainter::PaintThermalArcs(TVectSymbol& aSymbol) {
  TFRect box;
  if (!CommonSteps(aSymbol, box) || PaintCache(aSymbol)) return;
  const lumitra::TSymbOdbThermal& t = aSymbol.OdbThermal();
  // w is half the difference of the diameters and m a quarter of their sum. For example, OD 10 and
  // ID 6 give w = 2 and m = 4.
  const double w = std::fabs(t.odbThmlOutDiaW - t.odbThmlInnDiaH) / 2.0;
  const double m = (t.odbThmlOutDiaW + t.odbThmlInnDiaH) / 4.0;
  if (m <= 0.0) return;
  int32_t endRad = 1;
  if (SkeletonMode()) {
    FPenWidth = 1;
  } else {
    FPenWidth = std::max(1, CanvasSize(w));
    endRad = std::max(1, FPenWidth / 2);
  }
  ApplyPenAndBrush();
  const TFPoint& c = t.odbThmlCXY;
  const int n = t.odbThmlSpokeNum;
  auto at = [&](double ang) { return TFPoint{c.X + m * std::cos(ang), c.Y + m * std::sin(ang)}; };
  if (n == 0) {
    // No spokes: one closed ring, drawn as two half arcs.
    PaintQuickArc(at(0.0), at(std::numbers::pi), c, oCCW, endRad);
    PaintQuickArc(at(std::numbers::pi), at(0.0), c, oCCW, endRad);
    return;
  }
  // g is the angle one gap takes at radius m. For example, w = 2, m = 4 and a spoke gap of 1 give
  // 0.5236 + 0.25 = 0.7736 rad. With 4 spokes, each arc is 1.5708 - 0.7736 = 0.7972 rad.
  double g = std::asin(std::clamp(w / m, -1.0, 1.0)) + t.odbThmlSpokeGap / m;
  double a = 2.0 * std::numbers::pi / n - g;
  if (a < 0.0) {
    a = std::fabs(a);
    // When the gaps would exceed a full turn, the arc length is made positive and g is recomputed,
    // so n arcs and n gaps still add up to exactly 2 pi.
    g = (2.0 * std::numbers::pi - n * a) / n;
  }
  // Starting half a gap past the spoke angle centres the first gap on that angle.
  const double start = t.odbThmlSpokeAngle * std::numbers::pi / 180.0 + g / 2.0;
  for (int k = 0; k < n; ++k) {
    const double a0 = start + k * (a + g);
    PaintQuickArc(at(a0), at(a0 + a), c, oCCW, endRad);
  }
}

void TVectPainter::PaintThermalSqrGaps(TVectSymbol& aSymbol) {
  TFRect box;
  if (!CommonSteps(aSymbol, box) || PaintCache(aSymbol)) return;
  const lumitra::TSymbOdbThermal t = aSymbol.OdbThermal();
  TBitmap* previous = FPActBitmap;
  // As in the keyed ring painter, the key bitmap is taken only if it is not already active. The
  // nested ring and spoke calls then find it active and paint straight into it.
  const bool taken = previous != &FIslandHoleBitmap;
  const TColorState saved = StoreColorState();
  const TStepRepeatState placement = FStepRepeat;
  TRect cbox{};
  if (taken) {
    ActivateKeyBitmap(previous);
    ApplyPenAndBrush();
    const TRect c = CanvasBoxOf(box);
    cbox = TRect{c.Left - 2, c.Top - 2, c.Right + 2, c.Bottom + 2};
    // Clears the shape's canvas box, grown by 2 pixels and one more at Right and Bottom, to the
    // transparent colour.
    FillCanvas0(*FActCanvas, FTransparentColor, TRect{cbox.Left, cbox.Top, cbox.Right + 1, cbox.Bottom + 1});
  }
  TVectSymbol ring, spoke;
  // The restore step is declared after ring and spoke, so it runs while both still exist. It
  // releases them before the colour state, placement and bitmap are put back.
  lumitra::TOnExit restore([&] {
    TVectManager::Release_TVectSymbol(ring);
    TVectManager::Release_TVectSymbol(spoke);
    RestoreColorState(saved);
    FStepRepeat = placement;
    if (taken) SetPActBitmap(previous);
  });
  // Points at the local copy, not at FStepRepeat, so the placement stays the same while the nested
  // calls change and restore the member.
  const TStepRepeat* pPlacement = placement.HasPlacement ? &placement.StepRepeat : nullptr;
  // The ring as a full-circle arc in the shape's polarity.
  TVectManager::Create_TVectSymbol(ring, "Arc360", stArc, 0xFFFFFF);
  const double od = t.odbThmlOutDiaW, id = t.odbThmlInnDiaH;
  // The arc runs at the mid radius (od+id)/4 with width (od-id)/2, so it covers id/2 to od/2. For
  // example, OD 10 and ID 6 give r = 4 and width 2, covering 3 to 5.
  const double r = (od - id) / 4.0 + id / 2.0;
  ring.srLineWidth = (od - id) / 2.0;
  ring.Arc().arcCenter = t.odbThmlCXY;
  ring.Arc().arcStart = TFPoint{t.odbThmlCXY.X + r, t.odbThmlCXY.Y};
  ring.Arc().arcEnd = ring.Arc().arcStart;
  ring.Arc().arcOrient = oCCW;
  ring.Arc().arcEndType = leSqrFlat;
  TVectQueryer::GetMinMax_TVectSymbol01(ring, FDataUnit, nullptr, nullptr, nullptr);
  // Painted through the full dispatch, so it gets its own visibility check, box test and saved
  // context.
  PaintTVectSymbol(ring, pPlacement, nullptr, nullptr, nullptr);
  // The spokes cut the ring through the key.
  FActLayerBoolean = baNot;
  FBooleanNotColor = FTransparentColor;
  TVectManager::Create_TVectSymbol(spoke, "Line", stRndLine, 0xFFFFFF);
  // Each spoke is a round-ended line as wide as the gap, from the centre to the outer radius.
  spoke.srLineWidth = t.odbThmlSpokeGap;
  const int n = t.odbThmlSpokeNum;
  // A gap is cut from the centre outwards: a line through the centre would
  // cut a second gap opposite, which an odd number of spokes does not have.
  for (int k = 0; k < n; ++k) {
    // Applying the colours resets the clear colour, so each spoke sets it.
    FActLayerBoolean = baNot;
    FBooleanNotColor = FTransparentColor;
    // Spoke k sits at k times 360/n degrees plus the spoke angle. For example, 4 spokes at 45
    // degrees give 45, 135, 225 and 315 degrees. With no spokes the loop draws nothing.
    const double ang = (k * 360.0 / n + t.odbThmlSpokeAngle) * std::numbers::pi / 180.0;
    const double dx = od / 2.0 * std::cos(ang), dy = od / 2.0 * std::sin(ang);
    spoke.Line().lineSXY = t.odbThmlCXY;
    spoke.Line().lineEXY = TFPoint{t.odbThmlCXY.X + dx, t.odbThmlCXY.Y + dy};
    TVectQueryer::GetMinMax_TVectSymbol01(spoke, FDataUnit, nullptr, nullptr, nullptr);
    PaintTVectSymbol(spoke, pPlacement, nullptr, nullptr, nullptr);
  }
  // The copy back runs before the restore step, while the key bitmap is still active.
  if (taken) ReturnKeySquare(previous, cbox);
}
