// Painting layers, steps with their child steps, and jobs: the object loop
// with polarity, block step-and-repeat, culling, child steps painted object
// by object or drawn once and copied, compositing of the layers onto the
// caller's bitmap, step profiles and the net filter.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "M2dGVariable.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dStepRepeater.h"
#include "M2dUnitSwitcher.h"
#include "RastManager.h"
#include "RastPainter.h"
#include "RastProcessor.h"
#include "RastViewControler.h"
#include "VectEditor.h"
#include "VectManager.h"
#include "VectPainter.h"
#include "VectPainterSupport.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"
#include "VectSymbolFields.h"
#include "VectSymbolLayerWalk.h"
#include "VectViewControler.h"

namespace {

// The object placement inside the outer one; either may be missing.
bool ComposePlacement(const TStepRepeat* pInner, const TStepRepeat* pOuter, TStepRepeat& aResult) {
  // Merges the two placements when both are given; otherwise it copies whichever one exists. When
  // neither exists it returns false and leaves aResult untouched, so callers pass nullptr instead
  // of an empty placement.
  if (pInner && pOuter) {
    aResult = TM2dStepRepeater::MergeTwoStepRepeats(*pInner, *pOuter);
    return true;
  }
  if (pInner) {
    aResult = *pInner;
    return true;
  }
  if (pOuter) {
    aResult = *pOuter;
    return true;
  }
  return false;
}

// With no placement the box comes back unchanged. Otherwise it returns the extent of the box after
// GetStepRepeatMinMax applies the placement.
TFRect PlacedRect(const TFRect& aBox, const TStepRepeat* pPlacement) {
  if (!pPlacement) return aBox;
  double c = 1.0, s = 0.0;
  return TM2dStepRepeater::GetStepRepeatMinMax(aBox, *pPlacement, c, s);
}

// The palettes must have the same count and match entry by entry. Without this, equal 8-bit
// indices could stand for different colours, so the direct blit in KeyedCopy would be wrong.
bool SameColorTables(const TBitmap& a, const TBitmap& b) {
  if (a.ColorTableCount() != b.ColorTableCount()) return false;
  for (int i = 0; i < a.ColorTableCount(); ++i)
    if (!(a.ColorTableEntry(i) == b.ColorTableEntry(i))) return false;
  return true;
}

// ODB++ standard shapes hold full widths and diameters, the others radii
// and half sizes.
bool HoldsFullSizes(TVectSymbolType aType) { return aType >= stOdbRndRect; }

// The width a line or arc object draws with when its layer symbol is the
// shape it is stroked with: the symbol's first size, doubled where that is
// a radius.
double StrokeWidthOf(const TVectSymbol& aSymbol) {
  // For example, a round symbol holding radius 5 strokes 10 wide, while an ODB++ shape holding 10
  // strokes 10 wide.
  const double size = lumitra::FirstSizeAfterCentre(aSymbol);
  return HoldsFullSizes(aSymbol.srSymbTp) ? size : 2.0 * size;
}

}  // namespace

// ---------------------------------------------------------------- copies

void TVectPainter::KeyedCopy(TBitmap& aDst, int32_t x, int32_t y, int32_t w, int32_t h, TBitmap& aSrc, int32_t sx,
                             int32_t sy, const TColor* pKey) {
  // Copying into or out of an empty bitmap, or a zero or negative area, is a no-op.
  if (aDst.Empty() || aSrc.Empty() || w <= 0 || h <= 0) return;
  // Takes the direct blit only when both formats match at 8 bits or more and, for 8-bit, the
  // palettes are equal. Under 8 bits, or with different formats, it copies pixel by pixel below.
  if (aDst.PixelFormat() == aSrc.PixelFormat() && aDst.BitsPerPixel() >= 8 &&
      (aDst.PixelFormat() != pf8bit || SameColorTables(aDst, aSrc))) {
    FRastPainter->BitBltTBitmap(&aDst, x, y, w, h, &aSrc, sx, sy, rmOr, pKey);
    return;
  }
  // Formats differ: colour by colour, the key compared as the source keeps
  // it (its nearest palette colour on an indexed source).
  TColor srcKey = 0;
  // With no key, srcKey stays 0 but is never compared, because the test at the copy also checks
  // pKey.
  if (pKey) {
    if (aSrc.PixelFormat() == pf8bit || aSrc.PixelFormat() == pf4bit || aSrc.PixelFormat() == pf1bit) {
      const tagRGBQUAD q = aSrc.ColorTableEntry(aSrc.NearestColorIndex(*pKey));
      // On an indexed source the key becomes the palette colour nearest to it, packed red in the
      // low byte, then green, then blue.
      srcKey = q.rgbRed | (q.rgbGreen << 8) | (q.rgbBlue << 16);
    } else {
      // Keeps only the low 24 colour bits of the key.
      srcKey = *pKey & 0xFFFFFF;
    }
  }
  // Each row and column is clipped against both bitmaps on its own. A region partly off either
  // bitmap copies just its overlap; with x = -3, the first three columns are skipped.
  for (int32_t j = 0; j < h; ++j) {
    const int32_t dy = y + j, syy = sy + j;
    if (dy < 0 || dy >= aDst.Height() || syy < 0 || syy >= aSrc.Height()) continue;
    for (int32_t i = 0; i < w; ++i) {
      const int32_t dx = x + i, sxx = sx + i;
      if (dx < 0 || dx >= aDst.Width() || sxx < 0 || sxx >= aSrc.Width()) continue;
      const TColor c = aSrc.GetPixel(sxx, syy);
      if (pKey && c == srcKey) continue;
      aDst.SetPixel(dx, dy, c);
    }
  }
}

// ---------------------------------------------------------------- object loop

void TVectPainter::PaintBooleanLayers(TDynVectSymbols& aSymbols, TDynBooleanLayers& aBooleanLayers,
                                      const TBooleanMode* pInvert, const TStepRepeat* toStpRpt) {
  // Each boolean layer sets the polarity its objects paint with. With no invert or baOr, the
  // layer's own polarity is kept. With baNot, baOr and baNot swap. Any other combination leaves
  // FActLayerBoolean as it was.
  for (TBooleanLayer& bl : aBooleanLayers) {
    if (!pInvert || *pInvert == baOr) {
      FActLayerBoolean = bl.BLyrBool;
    } else if (*pInvert == baNot) {
      if (bl.BLyrBool == baOr)
        FActLayerBoolean = baNot;
      else if (bl.BLyrBool == baNot)
        FActLayerBoolean = baOr;
    }
    for (TVectObject& obj : bl.BLyrObjects) {
      // Hidden and deleted objects are skipped, as are objects whose symbol index is out of range
      // or whose symbol is hidden.
      if (obj.objStates.Contains(ssHide) || obj.objStates.Contains(ssDel)) continue;
      if (obj.objVectSymbId < 0 || obj.objVectSymbId >= static_cast<int32_t>(aSymbols.size())) continue;
      TVectSymbol& layerSymbol = aSymbols[static_cast<std::size_t>(obj.objVectSymbId)];
      if (layerSymbol.srStates.Contains(ssHide)) continue;
      // An FActNet of -1 lets every net through; any other value paints only objects on that net.
      if (FActNet != -1 && FActNet != obj.objExtInfo.oeNet) continue;
      if (!VectObjectVisible(obj.ObjType)) continue;
      // The object's states and type are kept in members while its symbol is painted.
      FActTVectObjectStates = obj.objStates;
      FActTVectObjectType = obj.ObjType;
      TVectSymbol* symbol = &layerSymbol;
      const TStepRepeat* objPlacement = nullptr;
      TStepRepeat shapePlacement;
      bool scratch = false;
      // Shapes paint their layer symbol, or a scaled copy of it. Lines and arcs always paint a
      // scratch symbol built from the object's own geometry and stroked to the layer symbol's
      // size.
      switch (obj.ObjType) {
        case otShape: {
          // A shape stands at oCXY, then goes through its own placement
          // about that point, as the model measures it.
          shapePlacement.srShiftXY = obj.Shape().oCXY;
          // The object's own placement gets its datum moved to oCXY before merging, so its
          // rotation and mirror act about the shape's centre rather than the origin.
          if (!TM2dQueryer::IsEmpty_TStepRepeat(obj.objStepRepeat)) {
            TStepRepeat own = obj.objStepRepeat;
            own.srDatumnXY = obj.Shape().oCXY;
            shapePlacement = TM2dStepRepeater::MergeTwoStepRepeats(shapePlacement, own);
          }
          objPlacement = &shapePlacement;
          // A scaled copy of the symbol; never of one that reaches into a
          // symbol layer, whose copy would scale the job's shared layer.
          if (lumitra::FlashIsScaled(obj) && !lumitra::ReachesSymbolLayer(layerSymbol)) {
            // FScratchSymbol is a shared member, so any earlier content is released before it is
            // rebuilt.
            TVectManager::Release_TVectSymbol(FScratchSymbol);
            lumitra::AssignScaledFlashSymbol(FScratchSymbol, layerSymbol, lumitra::DrawnFlashScale(obj), FDataUnit);
            // The scaled copy's min/max is computed again, so its extent follows the new size.
            TVectQueryer::GetMinMax_TVectSymbol01(FScratchSymbol, FDataUnit, FPActVectCam, &FActStep, &FActLayer);
            symbol = &FScratchSymbol;
            scratch = true;
          }
          break;
        }
        case otLine: {
          TVectManager::Release_TVectSymbol(FScratchSymbol);
          const lumitra::TObjLine& l = obj.Line();
          // A rectangle symbol becomes a rectangular line; its half sizes are doubled, so rectRadX
          // 3 and rectRadY 2 give width 6 and height 4. When oLineIsShapeEnd is set, stRectLine is
          // used, otherwise stExtendSqrLine.
          if (layerSymbol.srSymbTp == stRect) {
            TVectManager::Create_TVectSymbol(FScratchSymbol, "", l.oLineIsShapeEnd ? stRectLine : stExtendSqrLine,
                                             0xFFFFFF);
            FScratchSymbol.srLineWidth = 2.0 * layerSymbol.Rect().rectRadX;
            FScratchSymbol.Line().lineHeight = 2.0 * layerSymbol.Rect().rectRadY;
          } else {
            // Every other symbol becomes a round-ended line as wide as StrokeWidthOf gives.
            TVectManager::Create_TVectSymbol(FScratchSymbol, "", stRndLine, 0xFFFFFF);
            FScratchSymbol.srLineWidth = StrokeWidthOf(layerSymbol);
          }
          FScratchSymbol.Line().lineSXY = l.oLineSXY;
          FScratchSymbol.Line().lineEXY = l.oLineEXY;
          symbol = &FScratchSymbol;
          scratch = true;
          break;
        }
        case otArc: {
          TVectManager::Release_TVectSymbol(FScratchSymbol);
          const lumitra::TObjArc& a = obj.Arc();
          // The arc keeps the object's start, end, centre, orientation and end type, stroked with
          // the layer symbol's width.
          TVectManager::Create_TVectSymbol(FScratchSymbol, "", stArc, 0xFFFFFF);
          FScratchSymbol.srLineWidth = StrokeWidthOf(layerSymbol);
          FScratchSymbol.Arc().arcStart = a.oArcStart;
          FScratchSymbol.Arc().arcEnd = a.oArcEnd;
          FScratchSymbol.Arc().arcCenter = a.oArcCXY;
          FScratchSymbol.Arc().arcOrient = a.oArcOrient;
          FScratchSymbol.Arc().arcEndType = a.oArcEndType;
          symbol = &FScratchSymbol;
          scratch = true;
          break;
        }
      }
      TStepRepeat placement;
      // The object's placement is nested inside the caller's outer placement; when neither exists,
      // the symbol paints unplaced.
      const bool placed = ComposePlacement(objPlacement, toStpRpt, placement);
      // The scratch symbol is released on scope exit, so it is freed even if painting throws. It
      // is not freed when the layer symbol was used.
      lumitra::TOnExit release([&] {
        if (scratch) TVectManager::Release_TVectSymbol(FScratchSymbol);
      });
      PaintTVectSymbol(*symbol, placed ? &placement : nullptr, nullptr, nullptr, nullptr);
    }
  }
}

// ---------------------------------------------------------------- layer

void TVectPainter::ForEachBlockCopy(const TStepRepeat& aEntry, const TStepRepeat* pOuter,
                                    const std::function<void(const TStepRepeat&)>& aVisit) {
  // Every copy is composed with the outer placement before it reaches aVisit.
  auto visit = [&](const TStepRepeat& copy) {
    TStepRepeat placement;
    ComposePlacement(&copy, pOuter, placement);
    aVisit(placement);
  };
  // A single entry (both counts at most 1) is visited as it is, with its counts and pitches kept.
  if (aEntry.srNX <= 1 && aEntry.srNY <= 1) {
    visit(aEntry);
    return;
  }
  // The entry is expanded column by column. With NX 3, NY 2, DX 10, DY 5 and shift (0,0), the
  // copies sit at (0,0), (0,5), (10,0), (10,5), (20,0), (20,5). A count of 0 with the other count
  // above 1 gives no copies.
  for (int32_t ix = 0; ix < aEntry.srNX; ++ix)
    for (int32_t iy = 0; iy < aEntry.srNY; ++iy) {
      TStepRepeat copy = aEntry;
      copy.srShiftXY = TFPoint{aEntry.srShiftXY.X + ix * aEntry.srDX, aEntry.srShiftXY.Y + iy * aEntry.srDY};
      // Counts and pitches are cleared, so each copy stands for exactly one placement.
      copy.srNX = copy.srNY = 0;
      copy.srDX = copy.srDY = 0.0;
      visit(copy);
    }
}

bool TVectPainter::PaintLayerBlocks(TVectLayer& aVectLyr, const TColor* pLayerColor, const TBooleanMode* pInvert,
                                    const TStepRepeat* toStpRpt) {
  // Returns false for a layer with no blocks or an empty layer. It also returns false when the
  // layer's extent, after placement, misses the zoomed view.
  if (aVectLyr.LyrBlocks.empty() || TVectQueryer::IsEmpty_TVectLayer(aVectLyr)) return false;
  if (!TM2dQueryer::IntersectedOrInSide_TFRect(PlacedRect(aVectLyr.LyrMinMax, toStpRpt), FActViewZMinMax)) return false;
  // An override colour lasts only for this layer; the old layer colour comes back on exit.
  const TColor savedColor = LayerColor(FActLayer);
  const int32_t layer = FActLayer;
  lumitra::TOnExit restore([&] { SetLayerColor(layer, savedColor); });
  if (pLayerColor) SetLayerColor(FActLayer, *pLayerColor);
  for (TLayerBlock& block : aVectLyr.LyrBlocks) {
    if (block.lbStates.Contains(ssHide)) continue;
    // A block with no step-repeat entries paints once, under the outer placement alone.
    if (block.lbStepRepeats.empty()) {
      PaintBooleanLayers(aVectLyr.LyrVectSymbols, block.lbBooleanLayers, pInvert, toStpRpt);
      continue;
    }
    // Each copy of each entry is culled on its own, so only copies that reach the view are
    // painted.
    for (const TStepRepeat& entry : block.lbStepRepeats)
      ForEachBlockCopy(entry, toStpRpt, [&](const TStepRepeat& placement) {
        if (!RectInsideActView(PlacedRect(block.lbMinMax, &placement), 0.0)) return;
        PaintBooleanLayers(aVectLyr.LyrVectSymbols, block.lbBooleanLayers, pInvert, &placement);
      });
  }
  // True means the layer passed the layer-level culling, not that any object was actually drawn.
  return true;
}

// ---------------------------------------------------------------- steps with children

bool TVectPainter::PaintStepAndChildren(TVectCam& aVectCam, int32_t aParentStep, const TColor* pColor,
                                        const TStepRepeat* toStpRpt, bool aShowChildSteps, int32_t aLayer) {
  // An out-of-range step paints nothing and returns false.
  if (aParentStep < 0 || aParentStep >= static_cast<int32_t>(aVectCam.CamSteps.size())) return false;
  FActLayer = aLayer;
  const TColor savedColor = LayerColor(aLayer);
  lumitra::TOnExit restore([&] { SetLayerColor(aLayer, savedColor); });
  // A given colour switches rendering to by-layer colour and tints this layer. The layer colour is
  // restored on exit; the render colour is not.
  if (pColor) {
    SetRenderColor(vcByTVectLayer);
    SetLayerColor(aLayer, *pColor);
  }
  TDynExpandStepRepeats children;
  // Without FVectManager the child list stays empty, so only the parent layer and parent profile
  // are painted.
  if (FVectManager) FVectManager->GetExpanedChildStepRepeats(aVectCam, aParentStep, children);
  bool result = false;
  // Children are painted before the parent's own layer, so the parent draws over them. The result
  // reports only the children; the parent's painting does not change it.
  if (aShowChildSteps)
    result = FEnableRasterStepRepeat ? PaintChildStepsRaster(aVectCam, aParentStep, toStpRpt, children, aLayer)
                                     : PaintChildStepsVector(aVectCam, aParentStep, toStpRpt, children, aLayer);
  // FActChildStep names the step currently being painted, which is the parent again here.
  FActChildStep = aParentStep;
  TVectStep& parent = aVectCam.CamSteps[static_cast<std::size_t>(aParentStep)];
  if (aLayer >= 0 && aLayer < static_cast<int32_t>(parent.StepLayers.size()))
    PaintLayerBlocks(parent.StepLayers[static_cast<std::size_t>(aLayer)], nullptr, nullptr, toStpRpt);
  // Profiles are drawn last, so they stay on top. Each child's profile uses the same composed
  // placement as its contents, and the parent's profile uses the outer placement.
  if (FShowProfile) {
    for (const TExpandStepRepeat& child : children) {
      if (child.exStepID < 0 || child.exStepID >= static_cast<int32_t>(aVectCam.CamSteps.size())) continue;
      TStepRepeat placement;
      ComposePlacement(&child.exStepRepeat, toStpRpt, placement);
      FActChildStep = child.exStepID;
      const TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(child.exStepID)];
      if (!step.StepProfile.IsEmpty())
        PaintStepProfile(step.StepProfile, pColor, &placement, step.StepProfileContours);
    }
    FActChildStep = aParentStep;
    if (!parent.StepProfile.IsEmpty())
      PaintStepProfile(parent.StepProfile, pColor, toStpRpt, parent.StepProfileContours);
  }
  return result;
}

bool TVectPainter::PaintChildStepsVector(TVectCam& aVectCam, int32_t aParentStep, const TStepRepeat* toStpRpt,
                                         const TDynExpandStepRepeats& aExpandList, int32_t aLayer) {
  // An empty child list returns false before anything is set.
  if (aExpandList.empty()) return false;
  SetActCamStepLayer(&aVectCam, aParentStep, aLayer);
  bool painted = false;
  for (const TExpandStepRepeat& child : aExpandList) {
    if (child.exStepID < 0 || child.exStepID >= static_cast<int32_t>(aVectCam.CamSteps.size())) continue;
    TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(child.exStepID)];
    // Steps can have different layer counts, so the index is checked against each child step on
    // its own.
    if (aLayer < 0 || aLayer >= static_cast<int32_t>(step.StepLayers.size())) continue;
    TStepRepeat placement;
    ComposePlacement(&child.exStepRepeat, toStpRpt, placement);
    FActChildStep = child.exStepID;
    // The result is true when any child passed culling.
    painted = PaintLayerBlocks(step.StepLayers[static_cast<std::size_t>(aLayer)], nullptr, nullptr, &placement) ||
              painted;
  }
  return painted;
}

bool TVectPainter::DrawChildStepOnce(TVectCam& aVectCam, int32_t aChildStep, int32_t aLayer) {
  // aChildStep is not range-checked here; both callers check it first.
  TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aChildStep)];
  if (aLayer < 0 || aLayer >= static_cast<int32_t>(step.StepLayers.size())) return false;
  const TFRect& box = step.StepMinMax;
  // The step's extent is measured in canvas pixels. d is the diagonal, so the picture fits a d×d
  // square at any rotation; w 30 and h 40 give d 50.
  const int32_t w = CanvasSize(std::fabs(box.Right - box.Left));
  const int32_t h = CanvasSize(std::fabs(box.Top - box.Bottom));
  const int32_t d = static_cast<int32_t>(std::lround(std::sqrt(double(w) * w + double(h) * h)));
  // A step that is empty, or whose diagonal is not smaller than the view canvas both ways, is not
  // drawn. The caller then paints it as vectors.
  if (d < 1 || d >= FActView.ZCnvW || d >= FActView.ZCnvH) return false;
  if (FEnableRasterStepRepeat) {
    FStpRptSourceBitmap.SetSize(d, d);
    FStpRptRotateBitmap.SetSize(d, d);
    FStpRptSourceBitmapMinMax = TRect{0, 0, d - 1, d - 1};
  }
  // The background colour filled here later serves as the transparency key when the picture is
  // copied.
  FillCanvas(FStpRptSourceBitmap, FBackgroundColor);
  const int32_t cx = FStpRptSourceBitmap.Width() / 2, cy = FStpRptSourceBitmap.Height() / 2;
  // A w×h rect centred in the square; with d 50, w 30 and h 40 it runs from (10,5) to (40,45).
  FStpRptSourceCnvMinMax = TRect{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
  const TVectView savedView = FActView;
  TBitmap* savedBmp = FPActBitmap;
  // The caller's view and active bitmap come back on exit, so painting continues on the canvas
  // afterwards.
  lumitra::TOnExit restore([&] {
    SetActView(savedView);
    SetPActBitmap(savedBmp);
  });
  TVectView v{};
  TVectViewControler::InitialView(v, savedView.DisplayUnit, savedView.DataUnit);
  // A fresh view maps the step's real extent onto the centred rect. The picture is drawn in the
  // step's own coordinates, without any placement.
  TVectViewControler::RefreshView1(v, box.Left, box.Bottom, box.Right, box.Top, FStpRptSourceCnvMinMax.Left,
                                   FStpRptSourceCnvMinMax.Top, FStpRptSourceCnvMinMax.Right,
                                   FStpRptSourceCnvMinMax.Bottom);
  SetActView(v);
  SetPActBitmap(&FStpRptSourceBitmap);
  return PaintLayerBlocks(step.StepLayers[static_cast<std::size_t>(aLayer)], nullptr, nullptr, nullptr);
}

void TVectPainter::CopyChildStepPicture(const TFRect& aPlacedBox, const TStepRepeat& aPlacement) {
  // The placed step box is converted to canvas pixels. rv then maps the source rect in the picture
  // onto that target box.
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  TVectViewControler::RealToCanvasMinMax(FActView, aPlacedBox.Left, aPlacedBox.Bottom, aPlacedBox.Right,
                                         aPlacedBox.Top, x0, y0, x1, y1);
  TRastView rv;
  TRastViewControler::InitialView(rv);
  TRastViewControler::RefreshView1(rv, FStpRptSourceCnvMinMax.Left, FStpRptSourceCnvMinMax.Top,
                                   FStpRptSourceCnvMinMax.Right, FStpRptSourceCnvMinMax.Bottom, x0, y0, x1, y1);
  // The turn needed is the view's angle less the placement's counter-clockwise angle. Exactly one
  // mirror, in either the placement or the view, mirrors the copy and reverses the turn. For
  // example, view 0 and placement 90 give -90, which becomes 270.
  double rot = FActView.ViewDegree - aPlacement.srCcwRotDeg;
  const bool mirror = aPlacement.srMirrorX != static_cast<bool>(FActView.ViewMirrorX);
  if (mirror) rot = -rot;
  rot = std::fmod(rot, 360.0);
  if (rot < 0) rot += 360.0;
  // Angles within tolerance of 0 or 360 snap to 0, so near-unturned copies take the direct path.
  if (TM2dQueryer::IsEqual_Double(rot, 0.0) || TM2dQueryer::IsEqual_Double(rot, 360.0)) rot = 0.0;
  TBitmap& active = *FPActBitmap;
  // The background colour is the key, so the step's empty pixels leave what is already on the
  // canvas.
  if (rot == 0.0 && !mirror) {
    KeyedCopy(active, rv.ZCnvMinX, rv.ZCnvMinY, rv.ZCnvW, rv.ZCnvH, FStpRptSourceBitmap, rv.ZMinX, rv.ZMinY,
              &FBackgroundColor);
    return;
  }
  // Turned or mirrored: the picture is turned into the rotate bitmap first.
  const double a = rot * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
  // The source rect's corners are turned about its centre, and b is their bounding box in the
  // rotate bitmap.
  const double corners[4][2] = {
      {double(rv.ZMinX), double(rv.ZMinY)}, {double(rv.ZMaxX), double(rv.ZMinY)},
      {double(rv.ZMaxX), double(rv.ZMaxY)}, {double(rv.ZMinX), double(rv.ZMaxY)}};
  double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
  for (const auto& p : corners) {
    const double dx = p[0] - rv.ZCX, dy = p[1] - rv.ZCY;
    const double x = rv.ZCX + dx * c - dy * s, y = rv.ZCY + dx * s + dy * c;
    bx0 = std::min(bx0, x);
    bx1 = std::max(bx1, x);
    by0 = std::min(by0, y);
    by1 = std::max(by1, y);
  }
  const TRect b{static_cast<int32_t>(std::lround(bx0)), static_cast<int32_t>(std::lround(by0)),
                static_cast<int32_t>(std::lround(bx1)), static_cast<int32_t>(std::lround(by1))};
  TRastView rv2;
  TRastViewControler::InitialView(rv2);
  // An identity view over b that carries the angle and mirror, so PaintTBitmap turns the source
  // picture into b within the same bitmap coordinates.
  TRastViewControler::RefreshView1(rv2, b.Left, b.Top, b.Right, b.Bottom, b.Left, b.Top, b.Right, b.Bottom);
  rv2.ViewDegree = static_cast<float>(rot);
  rv2.ViewMirrorX = mirror;
  FillCanvas1(FStpRptRotateBitmap, FBackgroundColor, b);
  FRastPainter->PaintTBitmap(nullptr, rv2, &FStpRptRotateBitmap, &FStpRptSourceBitmap);
  // The turned picture is copied centred on the target's canvas centre, taken from around the
  // source centre in the rotate bitmap, again keyed on the background.
  const int32_t W = b.Right - b.Left + 1, H = b.Bottom - b.Top + 1;
  KeyedCopy(active, rv.ZCnvCX - W / 2, rv.ZCnvCY - H / 2, W, H, FStpRptRotateBitmap, rv.ZCX - W / 2, rv.ZCY - H / 2,
            &FBackgroundColor);
}

bool TVectPainter::PaintChildStepsRaster(TVectCam& aVectCam, int32_t aParentStep, const TStepRepeat* toStpRpt,
                                         const TDynExpandStepRepeats& aExpandList, int32_t aLayer) {
  (void)aParentStep;
  if (aExpandList.empty()) return false;
  FActLayer = aLayer;
  // lastDrawn lets a run of consecutive placements of the same step reuse one picture. Any other
  // step in between forces a redraw.
  int32_t lastDrawn = -1;
  bool drawn = false, painted = false;
  for (const TExpandStepRepeat& child : aExpandList) {
    if (child.exStepID < 0 || child.exStepID >= static_cast<int32_t>(aVectCam.CamSteps.size())) continue;
    TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(child.exStepID)];
    TStepRepeat placement;
    ComposePlacement(&child.exStepRepeat, toStpRpt, placement);
    // Placements whose extent misses the view are skipped before drawing, and they do not change
    // lastDrawn.
    const TFRect box = PlacedRect(step.StepMinMax, &placement);
    if (!RectInsideActView(box, 0.0)) continue;
    FActChildStep = child.exStepID;
    // drawn keeps its value for repeats of the same step, so a step that could not be drawn stays
    // on the vector path for the whole run.
    if (child.exStepID != lastDrawn) drawn = DrawChildStepOnce(aVectCam, child.exStepID, aLayer);
    if (drawn) {
      CopyChildStepPicture(box, placement);
      painted = true;
    } else if (aLayer >= 0 && aLayer < static_cast<int32_t>(step.StepLayers.size())) {
      painted = PaintLayerBlocks(step.StepLayers[static_cast<std::size_t>(aLayer)], nullptr, nullptr, &placement) ||
                painted;
    }
    lastDrawn = child.exStepID;
  }
  return painted;
}

// ---------------------------------------------------------------- profiles

void TVectPainter::PaintStepProfile(const lumitra::TLineCurveList& aProfile, const TColor*, const TStepRepeat* aStpRpt,
                                    const TDynProfileContours& aContours) {
  // The step-repeat state is saved and restored, so the profile's placement does not leak into
  // later painting.
  const TStepRepeatState placement = FStepRepeat;
  lumitra::TOnExit restore([&] { FStepRepeat = placement; });
  SelectStepRepeatFunc(aStpRpt);
  FActCanvas->Pen.Width = 1;
  // Each profile contour is drawn as its own path with a one-pixel pen.
  for (const TProfileContourItems& c : TVectQueryer::ProfileContours(aProfile, aContours))
    DrawLineCurvePath(c.First, c.End, false);
}

// ---------------------------------------------------------------- public layer and step painting

bool TVectPainter::PaintTVectLayer_TBitmap(const TVectView& aView, TBitmap* aBmp, TVectLayer& aVectLyr,
                                           const TStepRepeat* PStpRpt, const TColor* pLayerColor) {
  // Returns false for a layer without blocks. A null aBmp keeps the current active bitmap as the
  // target.
  if (aVectLyr.LyrBlocks.empty()) return false;
  SetDataUnit(aVectLyr.LyrDataUnit);
  SetActView(aView);
  if (aBmp) SetPActBitmap(aBmp);
  return PaintLayerBlocks(aVectLyr, pLayerColor, nullptr, PStpRpt);
}

bool TVectPainter::PaintTVectLayer_TBitmap01(const TVectView& aView, TBitmap* aBmp, TVectCam& aVectCam, int32_t aStep,
                                             int32_t aLyr, const TStepRepeat* PStpRpt, const TColor* pLayerColor) {
  if (aStep < 0 || aStep >= static_cast<int32_t>(aVectCam.CamSteps.size())) return false;
  TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aStep)];
  if (aLyr < 0 || aLyr >= static_cast<int32_t>(step.StepLayers.size())) return false;
  // FActStep records the step whose layer is being painted.
  FActStep = aStep;
  return PaintTVectLayer_TBitmap(aView, aBmp, step.StepLayers[static_cast<std::size_t>(aLyr)], PStpRpt, pLayerColor);
}

void TVectPainter::PaintTVectLayer_TCanvas(const TVectView& aView, TCanvas& aCanvas, TVectLayer& aVectLyr,
                                           const TStepRepeat* PStpRpt, const TColor* pLayerColor) {
  // Paints into FLayerBitmap, then copies the view's canvas area onto the canvas with no key, so
  // the layer's background pixels are copied too.
  if (!PaintTVectLayer_TBitmap(aView, &FLayerBitmap, aVectLyr, PStpRpt, pLayerColor)) return;
  KeyedCopy(aCanvas.Bitmap(), aView.ZCnvMinX, aView.ZCnvMinY, aView.ZCnvW, aView.ZCnvH, FLayerBitmap, aView.ZCnvMinX,
            aView.ZCnvMinY, nullptr);
}

void TVectPainter::PutLayerBitmap(TBitmap& aBmp, int32_t aVisibleCount) {
  // The alpha blend is used only on a 24- or 32-bit target when more than one layer is visible.
  // Any other case falls through to a keyed copy.
  const bool wide = aBmp.PixelFormat() == pf24bit || aBmp.PixelFormat() == pf32bit;
  switch (FRenderMode) {
    case vmAlphaBlend:
      if (wide && aVisibleCount > 1) {
        TRastView rv;
        TRastViewControler::InitialView(rv);
        TRastViewControler::RefreshView1(rv, FActView.ZCnvMinX, FActView.ZCnvMinY, FActView.ZCnvMaxX,
                                         FActView.ZCnvMaxY, FActView.ZCnvMinX, FActView.ZCnvMinY, FActView.ZCnvMaxX,
                                         FActView.ZCnvMaxY);
        // The blend reads 24 or 32 bits: an 8-bit layer picture is widened.
        TBitmap wideLayer;
        TBitmap* src = &FLayerBitmap;
        if (FLayerBitmap.PixelFormat() != pf24bit && FLayerBitmap.PixelFormat() != pf32bit) {
          wideLayer = FLayerBitmap;
          wideLayer.SetPixelFormat(pf24bit);
          src = &wideLayer;
        }
        // Blends the layer picture over the target at alpha 150, keyed on the background colour so
        // that empty pixels are not blended in.
        const std::uint8_t alpha = 150;
        const TBGR24 key = TRastManager::TColorToTBGR24(FBackgroundColor);
        FRastPainter->PaintTBitmap_AlphaBlend(nullptr, rv, &aBmp, src, nullptr, &alpha, &key);
        return;
      }
      [[fallthrough]];
    case vmQuickSolid:
    case vmQuickSkelton:
    case vmOutlineSolid:
    case vmOutlineClear:
      // These modes, and the blend fallback, lay the layer picture over the target, keeping
      // background pixels transparent.
      KeyedCopy(aBmp, FActView.ZCnvMinX, FActView.ZCnvMinY, FActView.ZCnvW, FActView.ZCnvH, FLayerBitmap,
                FActView.ZCnvMinX, FActView.ZCnvMinY, &FBackgroundColor);
      return;
  }
}

void TVectPainter::CompositeLayers(TBitmap& aBmp, TVectCam& aVectCam, int32_t aStep, int32_t aTopLayer,
                                   bool aOnlyTopLayer, bool aShowChildSteps, const TStepRepeat* PStpRpt,
                                   const TColor* pAssignTopColor, int32_t aVisibleCount) {
  // aStep is not range-checked here; PaintTVectStep_TBitmap checks it first.
  TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aStep)];
  // Every visible layer except the top one is painted and put in index order. The top layer is
  // handled last so it lands over the others, and it is painted even when marked invisible.
  if (!aOnlyTopLayer)
    for (int32_t i = 0; i < static_cast<int32_t>(step.StepLayers.size()); ++i) {
      if (i == aTopLayer || step.StepLayers[static_cast<std::size_t>(i)].LyrStates.Contains(lsInVisible)) continue;
      PaintStepAndChildren(aVectCam, aStep, nullptr, PStpRpt, aShowChildSteps, i);
      PutLayerBitmap(aBmp, aVisibleCount);
    }
  // Only the top layer takes the assigned colour.
  PaintStepAndChildren(aVectCam, aStep, pAssignTopColor, PStpRpt, aShowChildSteps, aTopLayer);
  PutLayerBitmap(aBmp, aVisibleCount);
}

bool TVectPainter::PaintTVectStep_TBitmap(const TVectView& aView, TBitmap& aBmp, TVectCam& aVectCam, int32_t aStep,
                                          int32_t aTopLayer, bool aOnlyTopLayer, bool aShowChildSteps,
                                          const TStepRepeat* PStpRpt, bool doClearABmp,
                                          const TColor* pAssignTopColor) {
  // Returns false for an empty step or one without layers, leaving aBmp untouched.
  if (TVectQueryer::IsEmpty_TVectStep01(aVectCam, aStep, true)) return false;
  TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aStep)];
  if (step.StepLayers.empty()) return false;
  int32_t visible = 0;
  for (const TVectLayer& l : step.StepLayers)
    if (!l.LyrStates.Contains(lsInVisible)) ++visible;
  // The top layer index is clamped into range; with 5 layers, -1 becomes 0 and 12 becomes 4.
  aTopLayer = std::clamp<int32_t>(aTopLayer, 0, static_cast<int32_t>(step.StepLayers.size()) - 1);
  // The first layer's data unit is used for the whole step.
  SetDataUnit(step.StepLayers[0].LyrDataUnit);
  SetActView(aView);
  if (doClearABmp) FillCanvas(aBmp, FBackgroundColor);
  // All layer painting goes to FLayerBitmap, which is cleared here. The picture reaches aBmp only
  // through PutLayerBitmap.
  SetPActBitmap(&FLayerBitmap);
  FillCanvas(FLayerBitmap, FBackgroundColor);
  FStpRptSourceDrawed = false;

  // The decoder's circle precision and FPActVectCam are both put back on exit.
  const double savedPrecision = FShapeDecoder ? FShapeDecoder->MinCircleSegmentHeightMil() : 0.0;
  lumitra::TOnExit restore([&] {
    if (FShapeDecoder) FShapeDecoder->SetMinCircleSegmentHeightMil(savedPrecision);
    FPActVectCam = nullptr;
  });
  // The minimum circle segment height is set to two canvas pixels in mils. At 10 pixels per data
  // unit with data in mils, 2/10 gives 0.2 mil.
  if (FShapeDecoder && FAutoChangeShapeDecoderPrecision && FActView.ScaleCanvasDivReal > 0.0) {
    double mil = 0.0;
    TM2dUnitSwitcher::UnitSwitchFromA2B(2.0 / FActView.ScaleCanvasDivReal, FActView.DataUnit, uMil, mil);
    FShapeDecoder->SetMinCircleSegmentHeightMil(mil);
  }
  FPActVectCam = &aVectCam;
  FActStep = aStep;
  // With an active net and dark-all-nets set, every net is first painted in layer colours. The
  // active net and render colour are restored once that first pass ends.
  if (FActNet >= 0 && FShowDarkAllNets) {
    const TVPRenderColor renderColor = FRenderColor;
    const int32_t net = FActNet;
    {
      lumitra::TOnExit back([&] {
        SetRenderColor(renderColor);
        FActNet = net;
      });
      SetRenderColor(vcByTVectLayer);
      FActNet = -1;
      CompositeLayers(aBmp, aVectCam, aStep, aTopLayer, aOnlyTopLayer, aShowChildSteps, PStpRpt, pAssignTopColor,
                      visible);
    }
    const TColor top = LayerColor(aTopLayer);
    // Each channel of the top layer colour becomes a negative offset of four fifths of it,
    // rounded; a red of 200 gives -160.
    auto lower = [](int c) { return static_cast<std::int16_t>(-std::lround(4.0 * c / 5.0)); };
    TRastProcessor* processor = TRastProcessor::Create();
    // The processor is released on scope exit.
    lumitra::TOnExit releaseProcessor([] { TRastProcessor::Release(); });
    // The active layer bitmap holding the all-nets picture is shifted by those offsets. The second
    // pass then paints with the net filter back on.
    processor->AddRGB_TBitmap(FPActBitmap, lower(top & 0xFF), lower((top >> 8) & 0xFF), lower((top >> 16) & 0xFF));
  }
  CompositeLayers(aBmp, aVectCam, aStep, aTopLayer, aOnlyTopLayer, aShowChildSteps, PStpRpt, pAssignTopColor, visible);
  return true;
}

void TVectPainter::PaintTVectStep_TCanvas(const TVectView& aView, TCanvas& aCanvas, TVectCam& aVectCam, int32_t aStep,
                                          int32_t aTopLayer, bool aOnlyTopLayer, bool aShowChildSteps,
                                          const TStepRepeat* PStpRpt) {
  // The shared multi-layer bitmap is sized to the view canvas and cleared by the step painting. It
  // is then copied onto the canvas with no key.
  EnsureBitmapSize(FMultipleLayersBitmap, aView.ZCnvW, aView.ZCnvH);
  if (!PaintTVectStep_TBitmap(aView, FMultipleLayersBitmap, aVectCam, aStep, aTopLayer, aOnlyTopLayer,
                              aShowChildSteps, PStpRpt, true, nullptr))
    return;
  KeyedCopy(aCanvas.Bitmap(), aView.ZCnvMinX, aView.ZCnvMinY, aView.ZCnvW, aView.ZCnvH, FMultipleLayersBitmap,
            aView.ZCnvMinX, aView.ZCnvMinY, nullptr);
}

bool TVectPainter::PaintTVectCam_TBitmap(const TVectView& aView, TBitmap& aBmp, TVectCam& aVectCam, int32_t aStep,
                                         int32_t aTopLayer, bool aOnlyTopLayer, bool aShowChildSteps,
                                         const TStepRepeat* PStpRpt) {
  // FPActVectCam is set for the call and cleared on exit, and the target is always cleared first.
  if (aStep < 0 || aStep >= static_cast<int32_t>(aVectCam.CamSteps.size())) return false;
  FPActVectCam = &aVectCam;
  lumitra::TOnExit clear([&] { FPActVectCam = nullptr; });
  return PaintTVectStep_TBitmap(aView, aBmp, aVectCam, aStep, aTopLayer, aOnlyTopLayer, aShowChildSteps, PStpRpt, true,
                                nullptr);
}

void TVectPainter::PaintTVectCam_TCanvas(const TVectView& aView, TCanvas& aCanvas, TVectCam& aVectCam, int32_t aStep,
                                         int32_t aTopLayer, bool aOnlyTopLayer, bool aShowChildSteps,
                                         const TStepRepeat* PStpRpt) {
  // An out-of-range step leaves the canvas untouched.
  if (aStep < 0 || aStep >= static_cast<int32_t>(aVectCam.CamSteps.size())) return;
  EnsureBitmapSize(FMultipleLayersBitmap, aView.ZCnvW, aView.ZCnvH);
  if (!PaintTVectCam_TBitmap(aView, FMultipleLayersBitmap, aVectCam, aStep, aTopLayer, aOnlyTopLayer, aShowChildSteps,
                             PStpRpt))
    return;
  KeyedCopy(aCanvas.Bitmap(), aView.ZCnvMinX, aView.ZCnvMinY, aView.ZCnvW, aView.ZCnvH, FMultipleLayersBitmap,
            aView.ZCnvMinX, aView.ZCnvMinY, nullptr);
}

// ---------------------------------------------------------------- reality view

bool TVectPainter::PaintTVectCam_Reality_TBitmap(const TVectView& aView, TBitmap& aBmp, TVectCam& aVectCam,
                                                 int32_t aStep, bool aIsComponentSide, bool aShowChildSteps,
                                                 const TStepRepeat* PStpRpt, const TFRect* pValidRealBoardMinMax) {
  if (aStep < 0 || aStep >= static_cast<int32_t>(aVectCam.CamSteps.size())) return false;
  TFRect board;
  // A given board extent takes precedence; otherwise the extent comes from the layers in board
  // context.
  if (pValidRealBoardMinMax) {
    board = *pValidRealBoardMinMax;
  } else {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    TVectQueryer::GetMinMax_TVectLayers_ByTOdbLayerContext(aVectCam, aStep, lcBoard, x0, y0, x1, y1);
    board = TFRect{x0, y1, x1, y0};
  }
  int32_t bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
  // The canvas box serves unturned views. The four turned corners serve a turned view, where the
  // board is no longer axis-aligned.
  TVectViewControler::RealToCanvasMinMax(aView, board.Left, board.Bottom, board.Right, board.Top, bx0, by0, bx1, by1);
  const TRect boardBox{bx0, by0, bx1, by1};
  TConstPoints corners(4);
  corners[0] = TVectViewControler::RealToCanvasXY(aView, board.Left, board.Bottom);
  corners[1] = TVectViewControler::RealToCanvasXY(aView, board.Right, board.Bottom);
  corners[2] = TVectViewControler::RealToCanvasXY(aView, board.Right, board.Top);
  corners[3] = TVectViewControler::RealToCanvasXY(aView, board.Left, board.Top);

  // The target, the composite bitmap and, through the calls below, the layer bitmap all start at
  // the background colour.
  FillCanvas(aBmp, FBackgroundColor);
  FPActVectCam = &aVectCam;
  lumitra::TOnExit clear([&] { FPActVectCam = nullptr; });
  SetPActBitmap(&FLayerBitmap);
  SetActView(aView);
  EnsureBitmapSize(FMultipleLayersBitmap, aView.ZCnvW, aView.ZCnvH);
  FillCanvas(FMultipleLayersBitmap, FBackgroundColor);
  const bool turned = !TM2dQueryer::IsEqual_Double(aView.ViewDegree, 0.0);

  TColor boardColor = 0;
  // The board is filled with the solder-mask colour darkened by 50.
  TRastManager::ColorDarken_TColor(LayerTypeColor(ltSOLDER_MASK), 50, boardColor);
  // Unturned views fill the board rectangle; turned views fill the corner polygon.
  auto fillBoard = [&](TBitmap& bmp, TColor c) {
    if (!turned) {
      FillCanvas1(bmp, c, boardBox);
      return;
    }
    TCanvas& canvas = CanvasOf(&bmp);
    canvas.Pen.Mode = pmCopy;
    PaintCanvasPolygon_TPaintPolygon(canvas, corners, 4, c, pmCopy, bsSolid);
  };
  fillBoard(FMultipleLayersBitmap, boardColor);

  TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aStep)];
  // Finds the first layer of a type on the component side and the last one otherwise. The layer
  // must be in range, in board context, of a visible type and not empty.
  auto find = [&](TOdbLayerType t, int32_t& aLyr) {
    aLyr = -1;
    const bool found = aIsComponentSide ? TVectQueryer::GetLayerSequence_First_ByTOdbLayerType(aVectCam, aStep, t, aLyr)
                                        : TVectQueryer::GetLayerSequence_Last_ByTOdbLayerType(aVectCam, aStep, t, aLyr);
    if (!found || aLyr < 0 || aLyr >= static_cast<int32_t>(step.StepLayers.size())) return false;
    if (step.StepLayers[static_cast<std::size_t>(aLyr)].LyrOdbLayerInfo.ifContext != lcBoard) return false;
    if (!LayerTypeVisible(t)) return false;
    return !TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, true);
  };
  // paintDirect draws straight onto the composite. paintThroughLayer paints into a cleared layer
  // bitmap and copies it keyed on the background, so empty areas do not cover earlier layers.
  auto paintDirect = [&](int32_t aLyr, TColor c) {
    SetPActBitmap(&FMultipleLayersBitmap);
    PaintStepAndChildren(aVectCam, aStep, &c, PStpRpt, aShowChildSteps, aLyr);
  };
  auto paintThroughLayer = [&](int32_t aLyr, TColor c) {
    SetPActBitmap(&FLayerBitmap);
    FillCanvas(FLayerBitmap, FBackgroundColor);
    PaintStepAndChildren(aVectCam, aStep, &c, PStpRpt, aShowChildSteps, aLyr);
    KeyedCopy(FMultipleLayersBitmap, aView.ZCnvMinX, aView.ZCnvMinY, aView.ZCnvW, aView.ZCnvH, FLayerBitmap,
              aView.ZCnvMinX, aView.ZCnvMinY, &FBackgroundColor);
  };

  // Layers go on in this order: signal, drill, solder mask, paste, silk screen, rout. Each one
  // covers those before it.
  int32_t lyr = -1, signal = -1;
  if (find(ltSIGNAL, lyr)) {
    paintDirect(lyr, LayerTypeColor(ltSIGNAL));
    signal = lyr;
  }
  if (LayerTypeVisible(ltDRILL)) {
    auto indexOf = [&](const std::string& aName) {
      for (std::size_t i = 0; i < step.StepLayers.size(); ++i)
        if (step.StepLayers[i].LyrName == aName) return static_cast<int32_t>(i);
      return int32_t{-1};
    };
    for (int32_t i = 0; i < static_cast<int32_t>(step.StepLayers.size()); ++i) {
      const TOdbLayerInfo& info = step.StepLayers[static_cast<std::size_t>(i)].LyrOdbLayerInfo;
      if (info.ifType != ltDRILL || info.ifContext != lcBoard) continue;
      if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, i, true)) continue;
      // A drill layer with no start or end name counts as spanning. Otherwise the found signal's
      // index must lie between the start and end layers' indices, and both names must be found.
      // With start 2, end 5 and signal 3 it spans; with no signal (-1) it does not.
      bool spans = info.ifStartName.empty() || info.ifEndName.empty();
      if (!spans) {
        const int32_t a = indexOf(info.ifStartName), b = indexOf(info.ifEndName);
        spans = signal >= std::min(a, b) && signal <= std::max(a, b) && std::min(a, b) >= 0;
      }
      if (spans) paintDirect(i, LayerTypeColor(ltDRILL));
    }
  }
  // The mask is drawn as the mask colour, with its features painted in the old background colour.
  // That colour is the blend key, so openings let the board beneath show through.
  if (find(ltSOLDER_MASK, lyr)) {
    const TColor mask = LayerTypeColor(ltSOLDER_MASK);
    const TColor oldBackground = FBackgroundColor;
    {
      lumitra::TOnExit back([&] { SetBackgroundColor(oldBackground); });
      SetBackgroundColor(mask);
      SetPActBitmap(&FLayerBitmap);
      // On a turned view, only the board polygon gets the mask colour, and the area around it
      // stays keyed out.
      if (turned) {
        FillCanvas(FLayerBitmap, oldBackground);
        fillBoard(FLayerBitmap, mask);
      } else {
        FillCanvas(FLayerBitmap, mask);
      }
      PaintStepAndChildren(aVectCam, aStep, &oldBackground, PStpRpt, aShowChildSteps, lyr);
    }
    // The background is restored by now, so the blend over the board box keys on the old
    // background colour at FSolderMaskAlpha.
    FRastPainter->BitBltTBitmap_AlphaBlend(&FMultipleLayersBitmap, boardBox.Left, boardBox.Top,
                                           boardBox.Right - boardBox.Left + 1, boardBox.Bottom - boardBox.Top + 1,
                                           &FLayerBitmap, boardBox.Left, boardBox.Top, FSolderMaskAlpha,
                                           &FBackgroundColor);
  }
  if (find(ltSOLDER_PASTE, lyr)) paintThroughLayer(lyr, LayerTypeColor(ltSOLDER_PASTE));
  if (find(ltSILK_SCREEN, lyr)) paintThroughLayer(lyr, LayerTypeColor(ltSILK_SCREEN));
  // The rout layer is always the first of its type, whichever side is shown, and gets the same
  // checks as find.
  if (LayerTypeVisible(ltROUT) && TVectQueryer::GetLayerSequence_First_ByTOdbLayerType(aVectCam, aStep, ltROUT, lyr) &&
      lyr >= 0 && lyr < static_cast<int32_t>(step.StepLayers.size()) &&
      step.StepLayers[static_cast<std::size_t>(lyr)].LyrOdbLayerInfo.ifContext == lcBoard &&
      !TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, lyr, true))
    paintDirect(lyr, LayerTypeColor(ltROUT));
  // The composite is laid over the cleared target, keyed on the background, and FLayerBitmap is
  // left as the active bitmap.
  KeyedCopy(aBmp, aView.ZCnvMinX, aView.ZCnvMinY, aView.ZCnvW, aView.ZCnvH, FMultipleLayersBitmap, aView.ZCnvMinX,
            aView.ZCnvMinY, &FBackgroundColor);
  SetPActBitmap(&FLayerBitmap);
  return true;
}
