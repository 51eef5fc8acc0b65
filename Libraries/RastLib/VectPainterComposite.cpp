// Texts, composite symbols (surfaces, groups, layer symbols), pictures,
// mixed paths with their control points, traced outline trees, and the
// public operations that paint one symbol.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Format.h"
#include "M2dEditor.h"
#include "M2dGVariable.h"
#include "M2dQueryer.h"
#include "M2dStepRepeater.h"
#include "M2dUnitSwitcher.h"
#include "RastManager.h"
#include "RastPainter.h"
#include "RastViewControler.h"
#include "VectFontManager.h"
#include "VectGVariable.h"
#include "VectManager.h"
#include "VectPainter.h"
#include "VectPainterSupport.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"
#include "VectSymbolFields.h"
#include "VectSymbolLayerWalk.h"
#include "VectViewControler.h"

namespace {

// Colour of the numbers written next to control points.
constexpr TColor clYellow = 0x00FFFF;

}  // namespace

// ---------------------------------------------------------------- key square

bool TVectPainter::TakeKeySquare(const TFRect& aBox, TBitmap*& aPrevious, TRect& aSquare) {
  // If the active bitmap is already the island-hole bitmap, no square is taken and the caller
  // keeps painting there. aPrevious is set in both cases.
  aPrevious = FPActBitmap;
  if (aPrevious == &FIslandHoleBitmap) return false;
  const TRect b = CanvasBoxOf(aBox);
  // Half is the larger of the box's width and height, and at least 20. A 30×10 canvas box gives
  // half 30 and a square from cx-32 to cx+32, which is twice the box's size plus a 2-pixel margin.
  const int32_t cx = b.Left + (b.Right - b.Left) / 2, cy = b.Top + (b.Bottom - b.Top) / 2;
  const int32_t half = std::max({b.Right - b.Left, b.Bottom - b.Top, 20});
  aSquare = TRect{cx - half - 2, cy - half - 2, cx + half + 2, cy + half + 2};
  ActivateKeyBitmap(aPrevious);
  // The fill is one pixel larger on the right and bottom because the square's right and bottom
  // edges are inclusive; ReturnKeySquare copies Right-Left+1 by Bottom-Top+1 pixels.
  FillCanvas0(*FActCanvas, FTransparentColor, TRect{aSquare.Left, aSquare.Top, aSquare.Right + 1, aSquare.Bottom + 1});
  return true;
}

void TVectPainter::ReturnKeySquare(TBitmap* aPrevious, const TRect& aSquare) {
  // Copies the square from the island-hole bitmap onto the previous bitmap with rmOr, keyed on the
  // transparent colour, so only painted pixels reach the target.
  FRastPainter->BitBltTBitmap(aPrevious, aSquare.Left, aSquare.Top, aSquare.Right - aSquare.Left + 1,
                              aSquare.Bottom - aSquare.Top + 1, &FIslandHoleBitmap, aSquare.Left, aSquare.Top, rmOr,
                              &FTransparentColor);
}

// ---------------------------------------------------------------- texts

void TVectPainter::PaintTextSymbol(TVectSymbol& aSymbol) {
  const lumitra::TSymbText& t = aSymbol.Text();
  // Every source needs both a non-empty text and a non-empty font name, even the ODB-font road
  // that does not use the name to draw.
  const bool hasText = t.pText && !t.pText->empty() && t.pFontName && !t.pFontName->empty();
  switch (t.txFontSource) {
    case fsOdbFont: {
      // The ODB road also needs the active camera and the symbol's ODB font.
      if (!hasText || !FPActVectCam || !t.pOdbFont) return;
      TFRect box;
      if (!CommonSteps(aSymbol, box)) return;
      // If text is listed as an open-path type, the outline is stroked as polylines; otherwise it
      // is filled as polygons.
      const bool open = OpenPathSymbolTypes.Contains(stText);
      if (PaintCache(aSymbol, open)) return;
      if (open) {
        double w = 0.0;
        // The computed line width is written into the symbol itself and stays there after
        // painting.
        TVectQueryer::GetTextLineWidth(FPActVectCam, aSymbol, t.pOdbFont, w, FDataUnit);
        aSymbol.srLineWidth = w;
      }
      TConstFPoints& pts = SharedFPoints();
      TDynIslandHoles flags;
      TDynIntegers starts;
      int32_t n = 0;
      bool holes = false;
      if (!TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(aSymbol, FDataUnit, pts, flags, starts, n, holes,
                                                              FStorePolygonInDummy, FDoPolygonBoolean, FPActVectCam,
                                                              &FActStep, &FActLayer, FDecodeOdbDynamicString, 0))
        return;
      if (open)
        PaintDecodedPolyLines(pts, starts, n, SkeletonMode() ? 0.0 : aSymbol.srLineWidth);
      else
        PaintDecodedPolygons(pts, starts, flags, n, false);
      return;
    }
    case fsTrueTypeFont: {
      if (!hasText) return;
      TFRect box;
      // The outline is built into a temporary symbol that is released on every exit. It takes the
      // text's states and is painted as an ordinary symbol.
      if (!CommonSteps(aSymbol, box) || PaintCache(aSymbol)) return;
      TVectSymbol outline;
      lumitra::TOnExit release([&] { TVectManager::Release_TVectSymbol(outline); });
      if (!FFontManager || !FFontManager->CreateTextOutline_TVectSymbol(*t.pFontName, t.txAnchorXY, t.chrHeight,
                                                                         *t.pText, FDataUnit, outline))
        return;
      outline.srStates = aSymbol.srStates;
      const TStepRepeatState placement = FStepRepeat;
      // The pointer given is to a local copy of the placement, not into FStepRepeat itself.
      PaintTVectSymbol(outline, placement.HasPlacement ? &placement.StepRepeat : nullptr, nullptr, nullptr, nullptr);
      return;
    }
    // Falls through to the system-font road below.
    case fsOSFont: break;
  }
  // The system-font road (also for a source outside the enumeration).
  if (!hasText) return;
  TFRect box;
  if (!CommonSteps(aSymbol, box)) return;
  const TPainterFont font = FFont;
  // The painter font is restored on every exit.
  lumitra::TOnExit restore([&] { FFont = font; });
  FFont.Name = *t.pFontName;
  // The font size is at least 6.
  FFont.Size = std::max(6, CanvasSize(t.chrWidth));
  FFont.Color = VectSymbolColor(stText);
  const TPoint a = RealToCanvas(t.txAnchorXY);
  // The angle is rounded to one decimal. srDeg 30.04 with view degree 0 gives 300.4, then 300,
  // then 30.0.
  const double degree = static_cast<double>(std::lround((aSymbol.srDeg - FActView.ViewDegree) * 10.0)) / 10.0;
  // The text is placed 1.5 canvas character heights above the anchor. A height of 10 px shifts it
  // 15 px up.
  TextOut(*FActCanvas, a.X, a.Y - static_cast<int32_t>(std::lround(CanvasSize(t.chrHeight) * 1.5)), *t.pText, degree);
}

// ---------------------------------------------------------------- mixed paths

void TVectPainter::DrawLineCurvePath(const TLineCurve* aFirst, const TLineCurve* aEnd, bool aClosed) {
  // Walks the linked list from aFirst up to, but not including, aEnd, or up to a null link. Each
  // item is decoded on its own into the shared point buffer. Polylines are drawn in the
  // mix-polygon colour and arcs and curves in red. The pen colour is restored on exit.
  const TColor penColor = FActCanvas->Pen.Color;
  lumitra::TOnExit restore([&] { FActCanvas->Pen.Color = penColor; });
  TConstFPoints& pts = SharedFPoints();
  bool first = true;
  TPoint start{}, last{};
  for (const TLineCurve* p = aFirst; p && p != aEnd; p = p->next) {
    const TLineCurve& item = *p;
    lumitra::TLineCurveList one;
    one.Add(item);
    int32_t n = 0;
    TVectShapeDecoder::MixPolyXXXToOnePolyXXX(one, FDataUnit, pts, n);
    FActCanvas->Pen.Color = item.lLineType == ltPolyLine ? VectSymbolColor(stMixPolygon) : clRed;
    for (int32_t i = 0; i < n; ++i) {
      const TPoint p = RealToCanvas(pts[i]);
      if (first) {
        FActCanvas->MoveTo(p.X, p.Y);
        start = p;
        first = false;
      } else if (p.X != last.X || p.Y != last.Y) {
        FActCanvas->LineTo(p.X, p.Y);
      }
      last = p;
    }
  }
  // Closing needs at least one drawn point; an empty list draws nothing.
  if (aClosed && !first) FActCanvas->LineTo(start.X, start.Y);
}

// Marks the mix path's points over an already placed symbol and writes a running number (1, 2, 3…)
// across all items. Pen colour, brush style and font are restored on exit; pen width stays 1.
void TVectPainter::PaintControlPoints(TVectSymbol& aSymbol) {
  TFRect box;
  if (!PlacedBox(aSymbol, box)) return;
  FPenWidth = CanvasSize(aSymbol.srLineWidth);
  ApplyPenAndBrush();
  const TColor penColor = FActCanvas->Pen.Color;
  const TBrushStyle brushStyle = FActCanvas->Brush.Style;
  const TPainterFont font = FFont;
  lumitra::TOnExit restore([&] {
    FActCanvas->Pen.Color = penColor;
    FActCanvas->Brush.Style = brushStyle;
    FFont = font;
  });
  FFont.Size = 12;
  FFont.Color = clYellow;
  FActCanvas->Brush.Style = bsClear;
  FActCanvas->Pen.Width = 1;
  int32_t number = 0;
  auto circle = [&](const TFPoint& p, int32_t r) {
    const TPoint c = RealToCanvas(p);
    FActCanvas->Ellipse(c.X - r, c.Y - r, c.X + r, c.Y + r);
    return c;
  };
  for (const TLineCurve& item : aSymbol.MixList().MixPoly) {
    switch (item.lLineType) {
      case ltPolyLine: {
        FActCanvas->Pen.Color = VectSymbolColor(stMixPolygon);
        const lumitra::TLcPolyLine& pl = item.PolyLine();
        // Only the first three points of each polyline are circled and numbered; a negative count
        // gives none.
        for (int32_t i = 0; i < std::clamp(pl.lPtNum, 0, 3); ++i) {
          const TPoint c = circle(pl.lPoints[static_cast<std::size_t>(i)], 10);
          TextOut(*FActCanvas, c.X, c.Y, lumitra::Format("%d", ++number));
        }
        break;
      }
      case ltArc: {
        FActCanvas->Pen.Color = clRed;
        // An arc's start point gets a numbered circle of radius 8; its end point gets an
        // unnumbered circle of radius 6.
        const TPoint c = circle(item.Arc().lArcSXY, 8);
        TextOut(*FActCanvas, c.X, c.Y, lumitra::Format("%d", ++number));
        circle(item.Arc().lArcEXY, 6);
        break;
      }
      case ltBzCurve: {
        FActCanvas->Pen.Color = clRed;
        const lumitra::TLcBzCurve& bz = item.BzCurve();
        circle(bz.lXY1, 6);
        const TPoint c = circle(bz.lXY2, 6);
        TextOut(*FActCanvas, c.X, c.Y, lumitra::Format("%d", ++number));
        // Bézier control points are drawn as small squares 4 pixels wide, while the end points get
        // circles.
        for (const TFPoint& cp : {bz.lCP1, bz.lCP2}) {
          const TPoint q = RealToCanvas(cp);
          FActCanvas->Rectangle(q.X - 2, q.Y - 2, q.X + 2, q.Y + 2);
        }
        break;
      }
    }
  }
}

// ---------------------------------------------------------------- surfaces and groups

TVectPainter::TMemberLoop::TMemberLoop(TVectPainter& aPainter)
    : Saved(aPainter.StoreColorState()),
      States(aPainter.FActFinalStates),
      FPainter(aPainter),
      FObjectStates(aPainter.FActTVectObjectStates),
      FPlacement(aPainter.FStepRepeat) {}

// Undoes the loop's changes in this order: colour state, object states, placement, then the active
// bitmap if a key square was taken. The copy of the square back to that bitmap happens only in
// ReturnKeySquare, never here.
TVectPainter::TMemberLoop::~TMemberLoop() {
  FPainter.RestoreColorState(Saved);
  FPainter.FActTVectObjectStates = FObjectStates;
  FPainter.FStepRepeat = FPlacement;
  if (FTaken) FPainter.SetPActBitmap(FPrevious);
}

void TVectPainter::TMemberLoop::TakeKeySquare(const TFRect& aBox) {
  FTaken = FPainter.TakeKeySquare(aBox, FPrevious, FSquare);
}

void TVectPainter::TMemberLoop::ReturnKeySquare() {
  // Does nothing when TakeKeySquare found the island-hole bitmap already active.
  if (FTaken) FPainter.ReturnKeySquare(FPrevious, FSquare);
}

// Paints a surface either member by member or, when the surface holds dummy polygons, from those
// polygons in one pass. Members are painted inside a key square that is copied back at the end.
void TVectPainter::PaintSurface(TVectSymbol& aSymbol) {
  lumitra::TVectSymbolList& members = aSymbol.Group().SymbolGrp;
  if (members.IsEmpty()) return;
  TFRect box;
  if (!PlacedBox(aSymbol, box)) return;
  TMemberLoop loop(*this);
  FGetColorProc = &TVectPainter::GetColorByActColor;
  FPenWidth = CanvasSize(aSymbol.srLineWidth);
  ApplyPenAndBrush();
  loop.TakeKeySquare(box);
  const TColor base = StateOrBase(GetRenderBaseColor());
  if (aSymbol.srVectSymbDummyPolygons.empty()) {
    for (TVectSymbol& m : members) {
      // A member is a hole when exactly one of member and surface is a hole. A hole surface with a
      // hole member paints that member as an island.
      const TIslandHole flag = (m.srIslandHole == ihHole) != (aSymbol.srIslandHole == ihHole) ? ihHole : ihIsland;
      FActColor = base;
      SelectRingColor(loop.Saved, flag, true);
      FGetColorProc = &TVectPainter::GetColorByActColor;
      const TShapeStates memberStates = m.srStates;
      if (flag == ihHole) {
        // Holes are painted with no shape states, on the member and in the painter alike. back
        // puts the member's own states back after its painting.
        m.srStates = TShapeStates{};
        FActTVectObjectStates = TShapeStates{};
      } else {
        FActTVectObjectStates = loop.States;
      }
      lumitra::TOnExit back([&] { m.srStates = memberStates; });
      PaintTVectSymbol(m, loop.Placement(), nullptr, nullptr, nullptr);
      // The member's painting applied its colours; the next member starts
      // from the surface's polarity again.
      FActLayerBoolean = loop.Saved.LayerBoolean;
    }
  } else {
    // The dummy polygons already carry their island and hole flags, so they are painted directly
    // with the current canvas colours.
    ApplyCanvasColors();
    PaintPolygonsIslandHole(aSymbol.srVectSymbDummyPolygons, aSymbol.srVectSymbDummyPolygonsIslandHoles, true);
  }
  loop.ReturnKeySquare();
}

void TVectPainter::PaintGroup(TVectSymbol& aSymbol) {
  TFRect box;
  if (!CommonSteps(aSymbol, box) || PaintCache(aSymbol)) return;
  lumitra::TVectSymbolList& members = aSymbol.Group().SymbolGrp;
  TMemberLoop loop(*this);
  const TColorState& saved = loop.Saved;
  const TColor base = GetRenderBaseColor();
  // In skeleton mode the background is gray.
  const TColor background = SkeletonMode() ? clGray : saved.BackgroundColor;
  if (FSymbolGroupTransparent) {
    FPenWidth = std::max(1, CanvasSize(aSymbol.srLineWidth));
    loop.TakeKeySquare(box);
  }
  for (TVectSymbol& m : members) {
    FGetColorProc = &TVectPainter::GetColorByActColor;
    const bool hole = m.srIslandHole == ihHole;
    // In an opaque group every member is painted with Or polarity. Islands of a dark (Or) group
    // and holes of any other group take the base colour; the rest take the background colour.
    if (!FSymbolGroupTransparent) {
      FActLayerBoolean = baOr;
      const bool dark = saved.LayerBoolean == baOr;
      const bool baseColour = dark != hole;  // dark islands, or holes of a clear group
      FActColor = baseColour ? base : background;
      FActTVectObjectStates = baseColour ? loop.States : TShapeStates{};
    } else if (hole) {
      FActLayerBoolean = baOr;
      FBooleanNotColor = base;
      FActColor = SkeletonMode() ? clGray : FTransparentColor;
      FActTVectObjectStates = TShapeStates{};
    } else {
      FActLayerBoolean = saved.LayerBoolean;
      FBooleanNotColor = saved.BooleanNotColor;
      // Islands of a Not-polarity transparent group take the group's Not colour and no states.
      if (saved.LayerBoolean == baNot) {
        FActColor = SkeletonMode() ? clGray : saved.BooleanNotColor;
        FActTVectObjectStates = TShapeStates{};
      } else {
        FActColor = base;
        FActTVectObjectStates = loop.States;
      }
    }
    const TShapeStates memberStates = m.srStates;
    // Member states are cleared only when the painter's object states are empty, and restored
    // after the member is painted.
    if (FActTVectObjectStates.IsEmpty()) m.srStates = TShapeStates{};
    lumitra::TOnExit back([&] { m.srStates = memberStates; });
    // The Not colour is put back after each member, so one member's painting cannot change the
    // next member's value.
    const TColor clearColor = FBooleanNotColor;
    PaintTVectSymbol(m, loop.Placement(), nullptr, nullptr, nullptr);
    FBooleanNotColor = clearColor;
  }
  loop.ReturnKeySquare();
}

void TVectPainter::PaintSymbolLayer(TVectSymbol& aSymbol) {
  // Does nothing without a layer or when the layer is marked invisible. Polarity, render colour,
  // active colour and placement are restored on exit.
  const lumitra::TSymbolLayerEntry entry(aSymbol.OutSymbolLayer());
  if (!entry.Layer()) return;
  TVectLayer& layer = *entry.Layer();
  if (layer.LyrStates.Contains(lsInVisible)) return;
  const TBooleanMode polarity = FActLayerBoolean;
  const TVPRenderColor renderColor = FRenderColor;
  const TColor actColor = FActColor;
  const TStepRepeatState placement = FStepRepeat;
  lumitra::TOnExit restore([&] {
    FActLayerBoolean = polarity;
    SetRenderColor(renderColor);
    FActColor = actColor;
    FStepRepeat = placement;
  });
  FActColor = GetRenderBaseColor();
  SetRenderColor(vcByTVectLayer);
  // Read after SetRenderColor, so it holds whatever that call leaves in FActColor. It is passed to
  // PaintLayerBlocks by pointer.
  const TColor layerColor = FActColor;
  PaintLayerBlocks(layer, &layerColor, &polarity, placement.HasPlacement ? &placement.StepRepeat : nullptr);
}

// ---------------------------------------------------------------- pictures

void TVectPainter::PaintPicture(TVectSymbol& aSymbol) {
  const lumitra::TSymbBitmap& pic = aSymbol.Bitmap();
  // Only non-empty pictures in 1, 8, 24 or 32 bit are painted.
  if (!pic.bmpBitmap || pic.bmpBitmap->Empty()) return;
  const TPixelFormat f = pic.bmpBitmap->PixelFormat();
  if (f != pf1bit && f != pf8bit && f != pf24bit && f != pf32bit) return;
  TFRect box;
  if (!PlacedBox(aSymbol, box)) return;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  TVectViewControler::RealToCanvasMinMax(FActView, box.Left, box.Bottom, box.Right, box.Top, x0, y0, x1, y1);
  double pixel = 0.0;
  // The size of one picture pixel, turned from millimetres into data units.
  TM2dUnitSwitcher::UnitSwitchFromA2B(pic.bmpMmPerPixel, uMM, FDataUnit, pixel);
  const int32_t W = pic.bmpBitmap->Width(), H = pic.bmpBitmap->Height();
  // The picture's pixel box turned by srDeg about its centre.
  const double a = aSymbol.srDeg * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
  // Rotates the four corner pixels about the picture centre and takes their bounds. W 100, H 50 at
  // 90° gives x 26..75 and y -25..74, a box 50 wide and 100 tall.
  double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
  for (const auto& p : {TFPoint{0, 0}, TFPoint{W - 1.0, 0}, TFPoint{W - 1.0, H - 1.0}, TFPoint{0, H - 1.0}}) {
    const double dx = p.X - W / 2.0, dy = p.Y - H / 2.0;
    const double x = W / 2.0 + dx * c - dy * s, y = H / 2.0 + dx * s + dy * c;
    bx0 = std::min(bx0, x);
    bx1 = std::max(bx1, x);
    by0 = std::min(by0, y);
    by1 = std::max(by1, y);
  }
  TRastView rv;
  TRastViewControler::InitialView(rv);
  // Maps that rotated pixel box onto the symbol's canvas box.
  TRastViewControler::RefreshView1_DoubleIn(rv, bx0, by0, bx1, by1, x0, y0, x1, y1);
  // The scale is canvas pixels per data unit times data units per picture pixel, which gives
  // canvas pixels per picture pixel.
  TRastViewControler::RefreshView4(rv, FActView.ScaleCanvasDivReal * pixel);
  // The raster view turns by the view angle less the placement's rotation.
  rv.ViewDegree = static_cast<float>(FActView.ViewDegree - (FStepRepeat.HasPlacement ? FStepRepeat.StepRepeat.srCcwRotDeg : 0.0));
  TImageTransform transform;
  TRastViewControler::InitialTransform(transform);
  TRastViewControler::SetTransform1(transform, 1.0, 1.0, -aSymbol.srDeg, false, 0, 0, W / 2, H / 2);
  // The picture is painted in the active bitmap's pixel layout; the
  // symbol's own picture is never changed.
  TBitmap image(*pic.bmpBitmap);
  TBitmap& target = *FPActBitmap;
  if (image.PixelFormat() != target.PixelFormat()) {
    image.SetPixelFormat(target.PixelFormat());
    // For an 8-bit target, the original picture is redrawn into a fresh 8-bit bitmap that carries
    // the target's palette, replacing the plain format change above.
    if (target.PixelFormat() == pf8bit) {
      TBitmap mapped(W, H, pf8bit);
      mapped.SetColorTable(target.ColorTable(), 256);
      mapped.Draw(0, 0, *pic.bmpBitmap);
      image = std::move(mapped);
    }
  }
  const bool wide = target.PixelFormat() == pf24bit || target.PixelFormat() == pf32bit;
  // Blending is used only on 24- or 32-bit targets, and only when the picture has a transparent
  // colour, is not fully opaque, or is itself 32-bit. The key colour is passed only when a
  // transparent colour is set.
  if ((pic.bmpPTransParentColor || pic.bmpAlpha != 255 || f == pf32bit) && wide) {
    const std::uint8_t alpha = pic.bmpAlpha;
    const TBGR24 key = TRastManager::TColorToTBGR24(pic.bmpPTransParentColor.value_or(0));
    FRastPainter->PaintTBitmap_AlphaBlend(nullptr, rv, &target, &image, nullptr, &alpha,
                                          pic.bmpPTransParentColor ? &key : nullptr);
    return;
  }
  FRastPainter->PaintTBitmap(&transform, rv, &target, &image);
}

// ---------------------------------------------------------------- outline trees

void TVectPainter::PaintTR2vSymbol(TR2vSymbol& aSymbol, const TStepRepeat* pStpRpt) {
  // Culls the outline's box, moved through the placement when one is given, against the active
  // view before painting anything.
  SelectStepRepeatFunc(pStpRpt);
  TFRect box = aSymbol.R2VMinMax;
  if (pStpRpt) {
    double c = 1.0, s = 0.0;
    box = TM2dStepRepeater::GetStepRepeatMinMax(box, *pStpRpt, c, s);
  }
  if (!RectInsideActView(box, 0.0)) return;
  FPenWidth = CanvasSize(0.0);
  ApplyPenAndBrush();
  const TColorState saved = StoreColorState();
  {
    lumitra::TOnExit restore([&] { RestoreColorState(saved); });
    FGetColorProc = &TVectPainter::GetColorByActColor;
    FActLayerBoolean = baOr;
    const bool hole = aSymbol.R2vIslandHole == ihHole;
    // Same rule as in opaque groups: islands on an Or layer and holes on any other layer take the
    // saved active colour; the rest take the background colour, or gray in skeleton mode.
    const bool asIsland = (saved.LayerBoolean == baOr) != hole;
    FActColor = asIsland ? saved.ActColor : (SkeletonMode() ? clGray : saved.BackgroundColor);
    const int32_t n = MapPointList(aSymbol.R2VPoints);
    ApplyCanvasColors();
    DrawBufferPolygon(n);
  }
  // The colour state is restored before the children are painted, so every child starts from the
  // same saved state and uses the same placement.
  for (TR2vSymbol& child : aSymbol.TreeChilds) PaintTR2vSymbol(child, pStpRpt);
}

// ---------------------------------------------------------------- public one-symbol operations

void TVectPainter::PaintTVectSymbol_TBitmap(TBitmap& aBmp, const TVectView& aView, TVectSymbol& aSymbol,
                                            const TColor* pSymbColor, const TStepRepeat* pStpRpt,
                                            const TVectCam* aPVectCam, const int32_t* pStep, const int32_t* pLayer,
                                            bool aAlreadyDoStoreAndReStorePainterProperties) {
  // Copies aBmp into the layer bitmap, paints the symbol there, and copies the result back. With
  // aAlreadyDoStoreAndReStorePainterProperties set, none of that happens: the symbol goes to the
  // already active bitmap and aBmp and aView are unused.
  if (TVectQueryer::IsEmpty_TVectSymbol(aSymbol)) return;
  const TVectCam* cam = FPActVectCam;
  const int32_t step = FActStep, layer = FActLayer;
  const TColor typeColor = VectSymbolColor(aSymbol.srSymbTp);
  const TBooleanMode polarity = FActLayerBoolean;
  const TStepRepeatState placement = FStepRepeat;
  const TShapeStates objectStates = FActTVectObjectStates;
  TVectView view;
  TBitmap* bmp = nullptr;
  TVPRenderColor renderColor = FRenderColor;
  const bool own = !aAlreadyDoStoreAndReStorePainterProperties;
  bool reformatted = false;
  // Puts back camera, step, layer, the type's colour, polarity, placement and object states. It
  // also restores the layer bitmap's format if it was changed, and restores the painter properties
  // only when they were stored here.
  lumitra::TOnExit restore([&] {
    SetActCamStepLayer(cam, step, layer);
    SetVectSymbolColor(aSymbol.srSymbTp, typeColor);
    FActLayerBoolean = polarity;
    FStepRepeat = placement;
    FActTVectObjectStates = objectStates;
    if (reformatted) ApplyFormat(FLayerBitmap);
    if (own) ReStorePainterProperties(view, bmp, renderColor);
  });
  if (aPVectCam) FPActVectCam = aPVectCam;
  if (pStep) FActStep = *pStep;
  if (pLayer) FActLayer = *pLayer;
  if (pSymbColor) SetVectSymbolColor(aSymbol.srSymbTp, *pSymbColor);
  FActLayerBoolean = baOr;
  if (own) {
    StorePainterProperties(view, bmp, renderColor);
    SetRenderColor(vcByTVectSymbol);
    SetActView(aView);
    SetPActBitmap(&FLayerBitmap);
    // The symbol is painted in the caller's colours: a wider picture is
    // not squeezed through the 8-bit palette on its way back.
    if (FLayerBitmap.PixelFormat() != aBmp.PixelFormat() && aBmp.PixelFormat() != pf8bit) {
      FLayerBitmap.SetPixelFormat(aBmp.PixelFormat());
      reformatted = true;
    }
    // The caller's pixels are copied in first, so the symbol is painted over them and copying back
    // does not wipe them.
    FActCanvas->Draw(0, 0, aBmp);
  }
  FActTVectObjectStates = TShapeStates{};
  PaintTVectSymbol(aSymbol, pStpRpt, nullptr, nullptr, nullptr);
  if (own) TCanvas(aBmp).Draw(0, 0, FLayerBitmap);
}

// Paints one symbol straight onto aCanvas in quick solid or skeleton mode. The editor's minimum
// curve segment is saved first and restored on exit. FActCanvas is put back last, after
// ReStorePainterProperties, so the saved pointer is the one that remains.
void TVectPainter::PaintTVectSymbolPolygon_TCanvas(TCanvas& aCanvas, const TVectView& aView, TVectSymbol& aSymbol,
                                                   const TColor* pSymbColor, const TStepRepeat* pStpRpt,
                                                   const TVectCam* aPVectCam, const int32_t* pStep,
                                                   const int32_t* pLayer,
                                                   bool aAlreadyDoStoreAndReStorePainterProperties, bool aWidthOn,
                                                   TPenMode aPenMode, bool aDoPolygonBoolean) {
  if (TVectQueryer::IsEmpty_TVectSymbol(aSymbol)) return;
  const TVectCam* cam = FPActVectCam;
  const int32_t step = FActStep, layer = FActLayer;
  const TColor typeColor = VectSymbolColor(aSymbol.srSymbTp);
  const TBooleanMode polarity = FActLayerBoolean;
  const TStepRepeatState placement = FStepRepeat;
  TCanvas* canvas = FActCanvas;
  const TVPRenderMode renderMode = FRenderMode;
  TVectView view;
  TBitmap* bmp = nullptr;
  TVPRenderColor renderColor = FRenderColor;
  const bool own = !aAlreadyDoStoreAndReStorePainterProperties;
  TM2dEditor* editor = TM2dEditor::Create();
  const double segment = editor->MinCurveSegmentLengthInch();
  lumitra::TOnExit restore([&] {
    editor->SetMinCurveSegmentLengthInch(segment);
    TM2dEditor::Release();
    SetActCamStepLayer(cam, step, layer);
    SetVectSymbolColor(aSymbol.srSymbTp, typeColor);
    FActLayerBoolean = polarity;
    FStepRepeat = placement;
    FRenderMode = renderMode;
    if (own) ReStorePainterProperties(view, bmp, renderColor);
    FActCanvas = canvas;
  });
  if (own) {
    StorePainterProperties(view, bmp, renderColor);
    SetRenderColor(vcByTVectSymbol);
    SetActView(aView);
    SetPActBitmap(&FLayerBitmap);
  }
  FRenderMode = aWidthOn ? vmQuickSolid : vmQuickSkelton;
  FActCanvas = &aCanvas;
  if (aPVectCam) FPActVectCam = aPVectCam;
  if (pStep) FActStep = *pStep;
  if (pLayer) FActLayer = *pLayer;
  if (pSymbColor) SetVectSymbolColor(aSymbol.srSymbTp, *pSymbColor);
  FActLayerBoolean = baOr;
  SelectStepRepeatFunc(pStpRpt);
  FActTVectSymbolType = aSymbol.srSymbTp;
  const TColor color = VectSymbolColor(aSymbol.srSymbTp);
  aCanvas.Pen.Color = color;
  aCanvas.Brush.Color = color;
  aCanvas.Pen.Width = 1;
  aCanvas.Pen.Mode = aPenMode;
  aCanvas.Brush.Style = aWidthOn ? bsSolid : bsClear;
  double minSeg = 0.0;
  const double* pMinSeg = nullptr;
  // With automatic precision on, curves are split no finer than 5 canvas pixels. At 2 pixels per
  // data unit that is 2.5 units, also set on the editor in inches.
  if (FAutoChangeShapeDecoderPrecision && aView.ScaleCanvasDivReal > 0.0) {
    double inch = 0.0;
    TM2dUnitSwitcher::UnitSwitchFromA2B(5.0 / aView.ScaleCanvasDivReal, aView.DataUnit, uInch, inch);
    editor->SetMinCurveSegmentLengthInch(inch);
    minSeg = 5.0 / aView.ScaleCanvasDivReal;
    pMinSeg = &minSeg;
  }
  // Open-path types skip polygon decoding and go straight to polylines.
  const bool open = OpenPathSymbolTypes.Contains(aSymbol.srSymbTp);
  if (PaintCache(aSymbol, open)) return;
  TConstFPoints& pts = SharedFPoints();
  TDynIslandHoles flags;
  TDynIntegers starts;
  int32_t n = 0;
  if (!open) {
    bool holes = false;
    // Text and barcodes are never united, even when a polygon boolean is asked for.
    const bool unite = aDoPolygonBoolean && aSymbol.srSymbTp != stText && aSymbol.srSymbTp != stBarCode;
    if (TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(aSymbol, FDataUnit, pts, flags, starts, n, holes, false,
                                                           unite, nullptr, nullptr, nullptr, true, 0)) {
      PaintDecodedPolygons(pts, starts, flags, n, true);
      return;
    }
  }
  // Also reached when polygon decoding fails for a closed type.
  if (TVectShapeDecoder::TVectSymbolToPolyLines(aSymbol, FDataUnit, pts, flags, starts, n, 0, pMinSeg, false,
                                                FPActVectCam, &FActStep, &FActLayer, true))
    PaintDecodedPolyLines(pts, starts, n, aSymbol.srLineWidth);
}

void TVectPainter::PaintOneTVectSymbol(const TVectView& aView, TCanvas& aCanvas, TVectSymbol& aSymbol,
                                       TPenMode aPenMode, TBrushStyle aBrushStyle, const TColor* pAColor,
                                       const TStepRepeat* PStpRpt) {
  // A box whose Left equals Right triggers GetMinMax_TVectSymbol; its four outputs are discarded.
  if (TVectQueryer::IsEmpty_TVectSymbol(aSymbol)) return;
  if (aSymbol.srMinMax.Left == aSymbol.srMinMax.Right) {
    double a, b, c, d;
    TVectQueryer::GetMinMax_TVectSymbol(aSymbol, a, b, c, d, aView.DataUnit, nullptr, nullptr, nullptr);
  }
  SetActView(aView);
  SetPActBitmap(&FLayerBitmap);
  FActCanvas = &aCanvas;
  const TPenMode penMode = FPenMode;
  const TVPRenderMode renderMode = FRenderMode;
  const TVPRenderColor renderColor = FRenderColor;
  const TColor typeColor = VectSymbolColor(aSymbol.srSymbTp);
  const bool visible = VectSymbolVisible(aSymbol.srSymbTp);
  // Only pen mode, render mode, render colour, and the type's colour and visibility are restored.
  // FActCanvas, the view, the active bitmap and the inside-view test stay as set here after
  // return.
  lumitra::TOnExit restore([&] {
    FPenMode = penMode;
    FRenderMode = renderMode;
    SetRenderColor(renderColor);
    SetVectSymbolColor(aSymbol.srSymbTp, typeColor);
    SetVectSymbolVisible(aSymbol.srSymbTp, visible);
  });
  FPenMode = aPenMode;
  aCanvas.Pen.Mode = aPenMode;
  if (pAColor) SetVectSymbolColor(aSymbol.srSymbTp, *pAColor);
  SetRenderColor(vcByTVectSymbol);
  // A clear brush paints outlines only; any other style paints quick solid.
  FRenderMode = aBrushStyle == bsClear ? vmOutlineClear : vmQuickSolid;
  SetVectSymbolVisible(aSymbol.srSymbTp, true);
  // View culling is turned off, so the symbol is painted even outside the view.
  FRectInSideActView = &TVectPainter::RectAlwaysInside;
  FActTVectObjectStates = TShapeStates{};
  PaintTVectSymbol(aSymbol, PStpRpt, nullptr, nullptr, nullptr);
}

void TVectPainter::PaintOneTVectSymbol_DummyPolygons(const TVectView& aView, TCanvas& aCanvas, TVectSymbol& aSymbol,
                                                     bool blReCreateDummyPolygons, TPenMode aPenMode,
                                                     TBrushStyle aBrushStyle, const TColor* pAColor,
                                                     const TStepRepeat* PStpRpt) {
  if (TVectQueryer::IsEmpty_TVectSymbol(aSymbol)) return;
  double a, b, c, d;
  // Unlike PaintOneTVectSymbol, the box is computed on every call.
  TVectQueryer::GetMinMax_TVectSymbol(aSymbol, a, b, c, d, aView.DataUnit, nullptr, nullptr, nullptr);
  SetActView(aView);
  SelectStepRepeatFunc(PStpRpt);
  const TValueUnit unit = FDataUnit;
  lumitra::TOnExit restore([&] { SetDataUnit(unit); });
  // Dummy polygons are built in the view's data unit, and FDataUnit is restored on exit.
  SetDataUnit(aView.DataUnit);
  if (FVectManager) {
    const TValueUnit viewUnit = aView.DataUnit;
    FVectManager->CreateDummyPolygons_TVectSymbol(aSymbol, blReCreateDummyPolygons, &viewUnit, nullptr, nullptr,
                                                  nullptr, true, TVectSymbolTypes{});
  }
  const TColor color = pAColor ? *pAColor : VectSymbolColor(aSymbol.srSymbTp);
  aCanvas.Pen.Color = color;
  aCanvas.Brush.Color = color;
  aCanvas.Pen.Mode = aPenMode;
  aCanvas.Brush.Style = aBrushStyle;
  // With no dummy polygons produced, the call falls back to the ordinary one-symbol painting with
  // the same arguments.
  if (aSymbol.srVectSymbDummyPolygons.empty()) {
    PaintOneTVectSymbol(aView, aCanvas, aSymbol, aPenMode, aBrushStyle, pAColor, PStpRpt);
    return;
  }
  FRectInSideActView = &TVectPainter::RectAlwaysInside;
  TCanvas* canvas = FActCanvas;
  lumitra::TOnExit back([&] { FActCanvas = canvas; });
  FActCanvas = &aCanvas;
  const TColor typeColor = VectSymbolColor(aSymbol.srSymbTp);
  const TVPRenderColor renderColor = FRenderColor;
  lumitra::TOnExit colours([&] {
    SetVectSymbolColor(aSymbol.srSymbTp, typeColor);
    SetRenderColor(renderColor);
  });
  SetVectSymbolColor(aSymbol.srSymbTp, color);
  SetRenderColor(vcByTVectSymbol);
  FActTVectSymbolType = aSymbol.srSymbTp;
  // Exit handlers run in reverse: colours first, then the canvas pointer, then the data unit.
  PaintPolygonsIslandHole(aSymbol.srVectSymbDummyPolygons, aSymbol.srVectSymbDummyPolygonsIslandHoles, false);
}

void TVectPainter::PainTVectSymbols(const TVectView& aView, TCanvas& aCanvas, lumitra::TVectSymbolList& aSymbols,
                                    const TStepRepeat* PStpRpt) {
  if (aSymbols.IsEmpty()) return;
  SetActView(aView);
  SetPActBitmap(&FLayerBitmap);
  // The canvas's pixels are copied into the layer bitmap up to the view's size, every symbol is
  // painted there, and the whole layer bitmap is copied back.
  KeyedCopy(FLayerBitmap, 0, 0, aView.ZCnvW, aView.ZCnvH, aCanvas.Bitmap(), 0, 0, nullptr);
  for (TVectSymbol& s : aSymbols) PaintTVectSymbol(s, PStpRpt, nullptr, nullptr, nullptr);
  KeyedCopy(aCanvas.Bitmap(), 0, 0, FLayerBitmap.Width(), FLayerBitmap.Height(), FLayerBitmap, 0, 0, nullptr);
}

void TVectPainter::PaintOneTR2vSymbol(const TVectView& aView, TCanvas& aCanvas, TR2vSymbol& aSymbol,
                                      TPenMode aPenMode, TBrushStyle aBrushStyle, const TColor* pAColor,
                                      const TStepRepeat* PStpRpt) {
  // The same flow as PaintOneTVectSymbol, for an outline tree. An explicit colour replaces the
  // active colour instead of the type colour, and the active colour is restored on exit.
  if (TVectQueryer::IsEmpty_TR2vSymbol(aSymbol)) return;
  if (aSymbol.R2VMinMax.Left == aSymbol.R2VMinMax.Right) {
    double a, b, c, d;
    TVectQueryer::GetMinMax_TR2vSymbol(aSymbol, a, b, c, d);
  }
  SetActView(aView);
  SetPActBitmap(&FLayerBitmap);
  FActCanvas = &aCanvas;
  const TPenMode penMode = FPenMode;
  const TVPRenderMode renderMode = FRenderMode;
  const TVPRenderColor renderColor = FRenderColor;
  const TColor actColor = FActColor;
  lumitra::TOnExit restore([&] {
    FPenMode = penMode;
    FRenderMode = renderMode;
    SetRenderColor(renderColor);
    FActColor = actColor;
  });
  FPenMode = aPenMode;
  aCanvas.Pen.Mode = aPenMode;
  if (pAColor) FActColor = *pAColor;
  SetRenderColor(vcByTVectSymbol);
  FRenderMode = aBrushStyle == bsClear ? vmOutlineClear : vmQuickSolid;
  FRectInSideActView = &TVectPainter::RectAlwaysInside;
  PaintTR2vSymbol(aSymbol, PStpRpt);
}
