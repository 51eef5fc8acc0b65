// Rotation, mirroring and scaling of symbols and layers, the layer shift and
// the step-and-repeat copies of objects.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dStepRepeater.h"
#include "VectEditor.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectSymbolLayerWalk.h"

namespace {

using F = lumitra::TVectSymbolFamily;
using Q = TM2dQueryer;

TRotateOrient Flipped(TRotateOrient aOrient) {
  switch (aOrient) {
    case oCCW:
      return oCW;
    case oCW:
      return oCCW;
  }
  return aOrient;
}

// Applies aPoint to the outline cache and to every positional field of the
// symbol's own type; aMember receives each member of a group or surface and
// aLayer the layer a valid symbol-layer reference names. With aFlipOrient
// the orientation of an arc and of every arc item flips (a mirror).
template <class PointFn, class MemberFn, class LayerFn>
void VisitPositions(TVectSymbol& aSymbol, PointFn&& aPoint, MemberFn&& aMember, LayerFn&& aLayer, bool aFlipOrient) {
  for (TDynFPoints& ring : aSymbol.srVectSymbDummyPolygons)
    for (TFPoint& p : ring) aPoint(p);
  switch (aSymbol.Family()) {
    case F::Text:
      aPoint(aSymbol.Text().txAnchorXY);
      break;
    case F::BarCode:
      aPoint(aSymbol.BarCode().brAnchorXY);
      break;
    case F::Point:
      aPoint(aSymbol.Point().ptXY);
      break;
    case F::Line:
      aPoint(aSymbol.Line().lineSXY);
      aPoint(aSymbol.Line().lineEXY);
      break;
    case F::Arc: {
      lumitra::TSymbArc& a = aSymbol.Arc();
      aPoint(a.arcStart);
      aPoint(a.arcEnd);
      aPoint(a.arcCenter);
      if (aFlipOrient) a.arcOrient = Flipped(a.arcOrient);
      break;
    }
    case F::BSpline:
      aPoint(aSymbol.BSpline().bsXY1);
      aPoint(aSymbol.BSpline().bsXY2);
      aPoint(aSymbol.BSpline().bsCP);
      break;
    case F::BzCurve:
      aPoint(aSymbol.BzCurve().bcXY1);
      aPoint(aSymbol.BzCurve().bcXY2);
      aPoint(aSymbol.BzCurve().bcCP1);
      aPoint(aSymbol.BzCurve().bcCP2);
      break;
    case F::Rect:
      aPoint(aSymbol.Rect().rectCXY);
      break;
    case F::NSide:
      aPoint(aSymbol.NSide().npCXY);
      break;
    case F::Donut:
      aPoint(aSymbol.Donut().donutCXY);
      break;
    case F::Ellipse:
      aPoint(aSymbol.Ellipse().ellipseCXY);
      break;
    case F::PointList:
      for (TVecPoint& node : aSymbol.PointList().Points) aPoint(node.XY);
      break;
    case F::BezierList:
      for (TBzPoint& node : aSymbol.BezierList().BzPoints) {
        aPoint(node.XY1);
        aPoint(node.CP1);
        aPoint(node.CP2);
        aPoint(node.XY2);
      }
      break;
    case F::MixList:
      for (TLineCurve& item : aSymbol.MixList().MixPoly) {
        switch (item.lLineType) {
          case ltPolyLine:
            // All three slots, in use or not, so a later lPtNum finds them
            // in the same frame.
            for (TFPoint& p : item.PolyLine().lPoints) aPoint(p);
            break;
          case ltArc: {
            lumitra::TLcArc& a = item.Arc();
            aPoint(a.lArcSXY);
            aPoint(a.lArcEXY);
            aPoint(a.lArcCXY);
            if (aFlipOrient) a.lArcOrient = Flipped(a.lArcOrient);
            break;
          }
          case ltBzCurve:
            aPoint(item.BzCurve().lXY1);
            aPoint(item.BzCurve().lCP1);
            aPoint(item.BzCurve().lCP2);
            aPoint(item.BzCurve().lXY2);
            break;
        }
      }
      break;
    case F::Nurbs:
      for (TNurbControlPoint& node : aSymbol.Nurbs().NurbCtrlPoints) aPoint(node.nbCtrlXY);
      break;
    case F::Group:
      for (TVectSymbol& member : aSymbol.Group().SymbolGrp) aMember(member);
      break;
    case F::OutSymbolLayer:
    {
      const lumitra::TSymbolLayerEntry entry(aSymbol.OutSymbolLayer());
      if (entry.Layer()) aLayer(*entry.Layer());
      break;
    }
    case F::OdbRect:
      aPoint(aSymbol.OdbRect().odbRectCXY);
      break;
    case F::OdbSide:
      aPoint(aSymbol.OdbSide().odbSideCXY);
      break;
    case F::OdbButterfly:
      aPoint(aSymbol.OdbButterfly().odbBfrCXY);
      break;
    case F::OdbTriangle:
      aPoint(aSymbol.OdbTriangle().odbTriCXY);
      break;
    case F::OdbHalfOval:
      aPoint(aSymbol.OdbHalfOval().odbHlfOvalCXY);
      break;
    case F::OdbThermal:
      aPoint(aSymbol.OdbThermal().odbThmlCXY);
      break;
    case F::OdbMoire:
      aPoint(aSymbol.OdbMoire().odbMorCXY);
      break;
    case F::OdbDrillHole:
      aPoint(aSymbol.OdbDrillHole().odbHoleCXY);
      break;
    case F::OdbDonut:
      aPoint(aSymbol.OdbDonut().odbDonutCXY);
      break;
    case F::Bitmap:  // a picture keeps its centre
    case F::None:
      break;
  }
}

// The size fields of the symbol's type under a scale; angles, counts,
// corner sets, plating and chrWFactor keep their values.
void ScaleSizes(TVectSymbol& aSymbol, double sX, double sY) {
  switch (aSymbol.Family()) {
    case F::Text:
      aSymbol.Text().chrWidth *= sX;
      aSymbol.Text().chrHeight *= sY;
      break;
    case F::Point:
      aSymbol.Point().ptRad *= sX;
      break;
    case F::Line:
      aSymbol.Line().lineHeight *= sY;
      break;
    case F::NSide:
      aSymbol.NSide().npRad *= sX;
      aSymbol.NSide().npInnRad *= sX;
      break;
    case F::Rect:
      aSymbol.Rect().rectRadX *= sX;
      aSymbol.Rect().rectRadY *= sY;
      aSymbol.Rect().rectCornerRad *= sX;
      break;
    case F::Donut:
      aSymbol.Donut().donutOutRad *= sX;
      aSymbol.Donut().donutInnRad *= sX;
      break;
    case F::Ellipse:
      aSymbol.Ellipse().ellipseRadX *= sX;
      aSymbol.Ellipse().ellipseRadY *= sY;
      break;
    case F::BarCode:
      aSymbol.BarCode().brWidth *= sX;
      aSymbol.BarCode().brHeight *= sY;
      break;
    case F::OdbRect:
      aSymbol.OdbRect().odbRectRadX *= sX;
      aSymbol.OdbRect().odbRectRadY *= sY;
      aSymbol.OdbRect().odbRectCornerRad *= sX;
      break;
    case F::OdbSide:
      aSymbol.OdbSide().odbSideWidth *= sX;
      aSymbol.OdbSide().odbSideHeight *= sY;
      aSymbol.OdbSide().odbSideRad *= sX;
      break;
    case F::OdbButterfly:
      aSymbol.OdbButterfly().odbBfrDia *= sX;
      break;
    case F::OdbDrillHole:
      aSymbol.OdbDrillHole().odbHoleDia *= sX;
      break;
    case F::OdbTriangle:
      aSymbol.OdbTriangle().odbTriBaseW *= sX;
      aSymbol.OdbTriangle().odbTriHeight *= sY;
      break;
    case F::OdbHalfOval:
      aSymbol.OdbHalfOval().odbHlfOvalWidth *= sX;
      aSymbol.OdbHalfOval().odbHlfOvalHeight *= sY;
      break;
    case F::OdbThermal: {
      lumitra::TSymbOdbThermal& t = aSymbol.OdbThermal();
      t.odbThmlOutDiaW *= sX;
      t.odbThmlInnDiaH *= sY;
      t.odbThmlSpokeGap *= sX;
      t.odbThmlSpokeAirGapLnW *= sX;
      t.odbThmlCornerRad *= sX;
      break;
    }
    case F::OdbMoire: {
      lumitra::TSymbOdbMoire& m = aSymbol.OdbMoire();
      m.odbMorOutDiaW *= sX;
      m.odbMorRingThickness *= sX;
      m.odbMorRingGap *= sX;
      m.odbMorCrossHairThickness *= sX;
      m.odbMorCrossHairLength *= sX;
      break;
    }
    case F::OdbDonut: {
      lumitra::TSymbOdbDonut& d = aSymbol.OdbDonut();
      d.odbDonutOutWDia *= sX;
      d.odbDonutInnHDia *= sY;
      d.odbDonutLineW *= sX;
      d.odbDonutCornerRad *= sX;
      break;
    }
    case F::BzCurve:
    case F::BSpline:
    case F::Arc:
    case F::PointList:
    case F::BezierList:
    case F::MixList:
    case F::Group:
    case F::OutSymbolLayer:
    case F::Nurbs:
    case F::Bitmap:
    case F::None:
      break;
  }
}

// Applies aPoint to the coordinates of a placed object; with aFlipOrient an
// arc's orientation flips.
template <class PointFn>
void VisitObjectPoints(TVectObject& aObj, PointFn&& aPoint, bool aFlipOrient) {
  switch (aObj.ObjType) {
    case otShape:
      aPoint(aObj.Shape().oCXY);
      break;
    case otLine:
      aPoint(aObj.Line().oLineSXY);
      aPoint(aObj.Line().oLineEXY);
      break;
    case otArc: {
      lumitra::TObjArc& a = aObj.Arc();
      aPoint(a.oArcStart);
      aPoint(a.oArcEnd);
      aPoint(a.oArcCXY);
      if (aFlipOrient) a.oArcOrient = Flipped(a.oArcOrient);
      break;
    }
  }
}

template <class PointFn>
void VisitLayerObjects(TVectLayer& aVectLyr, PointFn&& aPoint, bool aFlipOrient) {
  for (TLayerBlock& block : aVectLyr.LyrBlocks)
    for (TBooleanLayer& bl : block.lbBooleanLayers)
      for (TVectObject& obj : bl.BLyrObjects) VisitObjectPoints(obj, aPoint, aFlipOrient);
}

bool ScaleRejected(double aScaleX, double aScaleY) {
  if (aScaleX < 0.0 || Q::IsEqual_Double(aScaleX, 0.0)) return true;
  if (aScaleY < 0.0 || Q::IsEqual_Double(aScaleY, 0.0)) return true;
  return Q::IsEqual_Double(aScaleX, 1.0) && Q::IsEqual_Double(aScaleY, 1.0);
}

bool StepLayerExists(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  if (aStep < 0 || static_cast<std::size_t>(aStep) >= aVectCam.CamSteps.size()) return false;
  const TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aStep)];
  return aLyr >= 0 && static_cast<std::size_t>(aLyr) < step.StepLayers.size();
}

bool IsCopied(const TVectObject& aObj, bool aSelectedOnly) {
  if (aObj.objStates.Contains(ssHide) || aObj.objStates.Contains(ssDel)) return false;
  return !aSelectedOnly || aObj.objStates.Contains(ssSel);
}

void RecomputeStepLayerExtents(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  TVectQueryer::GetMinMax_TVectStep(aVectCam, aStep, aLyr, x0, y0, x1, y1, nullptr);
}

// The scale of the symbol's own positions, sizes, pen, outline cache and
// box about *pDatum (the origin without one); aMember scales each member of
// a group or surface.
template <class MemberFn>
void ScaleOwnFields(TVectSymbol& aSymbol, double aScaleX, double aScaleY, const TFPoint* pDatum, bool aScaleWidth,
                    MemberFn&& aMember) {
  const TFPoint d = pDatum ? *pDatum : TFPoint{};
  if (aScaleWidth) aSymbol.srLineWidth *= aScaleX;
  VisitPositions(
      aSymbol,
      [&](TFPoint& p) {
        p.X = d.X + (p.X - d.X) * aScaleX;
        p.Y = d.Y + (p.Y - d.Y) * aScaleY;
      },
      aMember, [&](TVectLayer& l) { TVectEditor::Scale_TVectLayer(l, aScaleX, aScaleY, pDatum); }, false);
  ScaleSizes(aSymbol, aScaleX, aScaleY);
  TFRect& r = aSymbol.srMinMax;
  r.Left = d.X + (r.Left - d.X) * aScaleX;
  r.Right = d.X + (r.Right - d.X) * aScaleX;
  r.Top = d.Y + (r.Top - d.Y) * aScaleY;
  r.Bottom = d.Y + (r.Bottom - d.Y) * aScaleY;
}

}  // namespace

// ---------------------------------------------------------------- the service

void TVectEditor::InitialiseInstance() {
  TServiceFrame<TVectEditor>::InitialiseInstance();
  FVectManager = TVectManager::Create();
}

void TVectEditor::FinaliseInstance() {
  if (FVectManager) TVectManager::Release();
  FVectManager = nullptr;
}

// ---------------------------------------------------------------- symbols

void TVectEditor::Rotate_TVectSymbol(TVectSymbol& aSymbol, double aRotCX, double aRotCY, double aRotDegree) {
  const double rad = TM2dManager::DegreeToRadian(aRotDegree);
  RotateQuick_TVectSymbol(aSymbol, aRotCX, aRotCY, aRotDegree, std::cos(rad), std::sin(rad));
}

void TVectEditor::RotateQuick_TVectSymbol(TVectSymbol& aSymbol, double aRotCX, double aRotCY, double aRotDegree,
                                          double aCos, double aSin) {
  if (TVectQueryer::IsEmpty_TVectSymbol(aSymbol) || Q::IsEqual_Double(aRotDegree, 0.0)) return;
  aSymbol.srDeg += aRotDegree;
  TM2dManager::RegularDegree_Double(aSymbol.srDeg);
  VisitPositions(
      aSymbol, [&](TFPoint& p) { TM2dManager::RotateXY(aRotCX, aRotCY, p.X, p.Y, aCos, aSin, p.X, p.Y); },
      [&](TVectSymbol& m) { RotateQuick_TVectSymbol(m, aRotCX, aRotCY, aRotDegree, aCos, aSin); },
      [&](TVectLayer& l) { Rotate_TVectLayer(l, aRotCX, aRotCY, aRotDegree); }, false);
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  TVectQueryer::GetMinMax_TVectSymbol(aSymbol, x0, y0, x1, y1, uInch, nullptr, nullptr, nullptr);
}

void TVectEditor::MirrorX_TVectSymbol(TVectSymbol& aSymbol, double aMirrorCX) {
  MirrorXQuick_TVectSymbol(aSymbol, 2.0 * aMirrorCX);
}

void TVectEditor::MirrorXQuick_TVectSymbol(TVectSymbol& aSymbol, double _2CX) {
  if (TVectQueryer::IsEmpty_TVectSymbol(aSymbol)) return;
  aSymbol.srDeg = 180.0 - aSymbol.srDeg;
  TM2dManager::RegularDegree_Double(aSymbol.srDeg);
  VisitPositions(
      aSymbol, [&](TFPoint& p) { p.X = _2CX - p.X; }, [&](TVectSymbol& m) { MirrorXQuick_TVectSymbol(m, _2CX); },
      [&](TVectLayer& l) { MirrorX_TVectLayer(l, _2CX / 2.0); }, true);
  const double left = aSymbol.srMinMax.Left;
  aSymbol.srMinMax.Left = _2CX - aSymbol.srMinMax.Right;
  aSymbol.srMinMax.Right = _2CX - left;
}

void TVectEditor::MirrorY_TVectSymbol(TVectSymbol& aSymbol, double aMirrorCY) {
  MirrorYQuick_TVectSymbol(aSymbol, 2.0 * aMirrorCY);
}

void TVectEditor::MirrorYQuick_TVectSymbol(TVectSymbol& aSymbol, double _2CY) {
  if (TVectQueryer::IsEmpty_TVectSymbol(aSymbol)) return;
  aSymbol.srDeg = -aSymbol.srDeg;
  TM2dManager::RegularDegree_Double(aSymbol.srDeg);
  VisitPositions(
      aSymbol, [&](TFPoint& p) { p.Y = _2CY - p.Y; }, [&](TVectSymbol& m) { MirrorYQuick_TVectSymbol(m, _2CY); },
      [&](TVectLayer& l) { MirrorY_TVectLayer(l, _2CY / 2.0); }, true);
  const double bottom = aSymbol.srMinMax.Bottom;
  aSymbol.srMinMax.Bottom = _2CY - aSymbol.srMinMax.Top;
  aSymbol.srMinMax.Top = _2CY - bottom;
}

void TVectEditor::Scale_TVectSymbol(TVectSymbol& aSymbol, double aScaleX, double aScaleY,
                                    const TFPoint* pScaleDatumn, bool doScaleLineWidth) {
  if (TVectQueryer::IsEmpty_TVectSymbol(aSymbol) || ScaleRejected(aScaleX, aScaleY)) return;
  ScaleOwnFields(aSymbol, aScaleX, aScaleY, pScaleDatumn, doScaleLineWidth, [&](TVectSymbol& m) {
    Scale_TVectSymbol(m, aScaleX, aScaleY, pScaleDatumn, doScaleLineWidth);
  });
}

void TVectEditor::Scale_TDynVectSymbols(TDynVectSymbols& aSymbols, double aScaleX, double aScaleY,
                                        const TFPoint* pScaleDatumn) {
  for (TVectSymbol& s : aSymbols) Scale_TVectSymbol(s, aScaleX, aScaleY, pScaleDatumn, true);
}

// ---------------------------------------------------------------- layers

void TVectEditor::Rotate_TVectLayer(TVectLayer& aVectLyr, double aRotCX, double aRotCY, double aRotDegree) {
  if (TVectQueryer::IsEmpty_TVectLayer(aVectLyr) || Q::IsEqual_Double(aRotDegree, 0.0)) return;
  const bool hasBlockRepeats = TVectQueryer::HasBlockStepRepeatData_TVectLayer0(aVectLyr);
  const double a = std::fabs(aRotDegree);
  if (hasBlockRepeats) {
    // A grid of placements stays a grid only under quarter turns.
    if (!Q::IsEqual_Double(a, 90.0) && !Q::IsEqual_Double(a, 180.0) && !Q::IsEqual_Double(a, 270.0)) return;
  }
  const double rad = TM2dManager::DegreeToRadian(aRotDegree);
  const double c = std::cos(rad), s = std::sin(rad);
  // The symbols are drawn relative to their objects: they turn about their
  // own origin, so each pad turns where its object lands.
  for (TVectSymbol& symb : aVectLyr.LyrVectSymbols) RotateQuick_TVectSymbol(symb, 0.0, 0.0, aRotDegree, c, s);
  // A quarter turn either way takes the columns of a grid into rows.
  const bool exchangeCounts = Q::IsEqual_Double(a, 90.0) || Q::IsEqual_Double(a, 270.0);
  for (TLayerBlock& block : aVectLyr.LyrBlocks) {
    for (TStepRepeat& sr : block.lbStepRepeats) {
      TM2dManager::RotateXY(aRotCX, aRotCY, sr.srDatumnXY.X, sr.srDatumnXY.Y, c, s, sr.srDatumnXY.X,
                            sr.srDatumnXY.Y);
      // A mirroring placement turns the objects the other way after its
      // mirror: to place the turned objects where the turn takes its
      // copies it turns back by twice the angle.
      if (sr.srMirrorX) {
        sr.srCcwRotDeg -= 2.0 * aRotDegree;
        TM2dManager::RegularDegree_Double(sr.srCcwRotDeg);
      }
      // The shift and the pitches are distances, not positions: they turn
      // about the origin, or the grid would move by the centre's offset.
      TM2dManager::RotateXY(0.0, 0.0, sr.srShiftXY.X, sr.srShiftXY.Y, c, s, sr.srShiftXY.X, sr.srShiftXY.Y);
      // Column i stands at (i x srDX, 0) and row j at (0, j x srDY); after
      // a quarter turn the columns run along Y and the rows along X.
      double colX = 0.0, colY = 0.0, rowX = 0.0, rowY = 0.0;
      TM2dManager::RotateXY(0.0, 0.0, sr.srDX, 0.0, c, s, colX, colY);
      TM2dManager::RotateXY(0.0, 0.0, 0.0, sr.srDY, c, s, rowX, rowY);
      if (exchangeCounts) {
        std::swap(sr.srNX, sr.srNY);
        sr.srDX = rowX;
        sr.srDY = colY;
      } else {
        sr.srDX = colX;
        sr.srDY = rowY;
      }
    }
  }
  VisitLayerObjects(
      aVectLyr, [&](TFPoint& p) { TM2dManager::RotateXY(aRotCX, aRotCY, p.X, p.Y, c, s, p.X, p.Y); }, false);
}

namespace {

// The block repeats of a layer mirrored about x = 2C / 2 (aInX) or
// y = 2C / 2. The objects are mirrored themselves, so a placement must
// place the mirrored objects where the mirror puts the copies it placed:
// its datum mirrors, its turn runs the other way, its own mirror stays, and
// the shift and the pitch along the mirrored axis change sign.
void MirrorBlockRepeats(TVectLayer& aVectLyr, bool aInX, double _2C) {
  for (TLayerBlock& block : aVectLyr.LyrBlocks)
    for (TStepRepeat& sr : block.lbStepRepeats) {
      if (aInX) {
        sr.srDatumnXY.X = _2C - sr.srDatumnXY.X;
        sr.srShiftXY.X = -sr.srShiftXY.X;
        sr.srDX = -sr.srDX;
      } else {
        sr.srDatumnXY.Y = _2C - sr.srDatumnXY.Y;
        sr.srShiftXY.Y = -sr.srShiftXY.Y;
        sr.srDY = -sr.srDY;
      }
      sr.srCcwRotDeg = -sr.srCcwRotDeg;
      TM2dManager::RegularDegree_Double(sr.srCcwRotDeg);
    }
}

}  // namespace

void TVectEditor::MirrorX_TVectLayer(TVectLayer& aVectLyr, double aMirrorCX) {
  if (TVectQueryer::IsEmpty_TVectLayer(aVectLyr)) return;
  const double _2C = 2.0 * aMirrorCX;
  for (TVectSymbol& symb : aVectLyr.LyrVectSymbols) MirrorXQuick_TVectSymbol(symb, _2C);
  MirrorBlockRepeats(aVectLyr, true, _2C);
  VisitLayerObjects(aVectLyr, [&](TFPoint& p) { p.X = _2C - p.X; }, true);
}

void TVectEditor::MirrorY_TVectLayer(TVectLayer& aVectLyr, double aMirrorCY) {
  if (TVectQueryer::IsEmpty_TVectLayer(aVectLyr)) return;
  const double _2C = 2.0 * aMirrorCY;
  for (TVectSymbol& symb : aVectLyr.LyrVectSymbols) MirrorYQuick_TVectSymbol(symb, _2C);
  MirrorBlockRepeats(aVectLyr, false, _2C);
  VisitLayerObjects(aVectLyr, [&](TFPoint& p) { p.Y = _2C - p.Y; }, true);
}

void TVectEditor::Scale_TVectLayer(TVectLayer& aVectLyr, double aScaleX, double aScaleY,
                                   const TFPoint* pScaleDatumn) {
  if (TVectQueryer::IsEmpty_TVectLayer(aVectLyr) || ScaleRejected(aScaleX, aScaleY)) return;
  const TFPoint d = pScaleDatumn ? *pScaleDatumn : TFPoint{};
  // Symbols are drawn relative to their objects, so they scale about their
  // own origin.
  Scale_TDynVectSymbols(aVectLyr.LyrVectSymbols, aScaleX, aScaleY, nullptr);
  const auto scale = [&](TFPoint& p) {
    p.X = (p.X - d.X) * aScaleX;
    p.Y = (p.Y - d.Y) * aScaleY;
  };
  // The repeats scale with the layer: their pitches and shifts are
  // distances. A placement turned other than by a half turn cannot carry
  // unequal factors (the scaled copies are no longer a turn of the scaled
  // objects): such a block is broken into its copies first.
  const bool unequal = !Q::IsEqual_Double(aScaleX, aScaleY);
  for (TLayerBlock& block : aVectLyr.LyrBlocks) {
    if (unequal && std::any_of(block.lbStepRepeats.begin(), block.lbStepRepeats.end(), [](const TStepRepeat& sr) {
          return !Q::IsEqual_Double(std::sin(TM2dManager::DegreeToRadian(sr.srCcwRotDeg)), 0.0);
        }))
      TVectManager::BreakBlockStepRepeat_TLayerBlock(block);
    for (TStepRepeat& sr : block.lbStepRepeats) {
      scale(sr.srDatumnXY);
      sr.srShiftXY.X *= aScaleX;
      sr.srShiftXY.Y *= aScaleY;
      sr.srDX *= aScaleX;
      sr.srDY *= aScaleY;
    }
  }
  VisitLayerObjects(aVectLyr, scale, false);
}

void TVectEditor::Shift_TVectLayer(TVectLayer& aVectLyr, double aShiftX, double aShiftY) {
  if (TVectQueryer::IsEmpty_TVectLayer(aVectLyr)) return;
  const lumitra::TPointShift move{{aShiftX, aShiftY}};
  for (TLayerBlock& block : aVectLyr.LyrBlocks)
    for (TStepRepeat& sr : block.lbStepRepeats) move(sr.srDatumnXY);
  VisitLayerObjects(aVectLyr, move, false);
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  TVectQueryer::GetMinMax_TVectLayer(aVectLyr, x0, y0, x1, y1, uInch, nullptr, nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------- step and repeat of objects

bool TVectEditor::StepRepeat_Objects(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, double aShiftX,
                                     double aShiftY, int32_t aShiftNX, int32_t aShiftNY, bool aSelectedOnly) {
  if (!StepLayerExists(aVectCam, aStep, aLyr)) return false;
  if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return false;
  if (aSelectedOnly && !TVectQueryer::HasSelectedObjects(aVectCam, aStep, aLyr, {})) return false;
  if (Q::IsEqual_Double(aShiftX, 0.0) && Q::IsEqual_Double(aShiftY, 0.0)) return false;
  if (aShiftNX <= 0 || aShiftNY <= 0 || (aShiftNX == 1 && aShiftNY == 1)) return false;
  if (Q::IsEqual_Double(aShiftX, 0.0)) aShiftNX = 1;
  if (Q::IsEqual_Double(aShiftY, 0.0)) aShiftNY = 1;
  TVectLayer& layer =
      aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers[static_cast<std::size_t>(aLyr)];
  for (TLayerBlock& block : layer.LyrBlocks)
    for (TBooleanLayer& bl : block.lbBooleanLayers) {
      // The copies go behind the old tail and are not copied again.
      TVectObject* const lastOriginal = bl.BLyrObjects.tail();
      for (TVectObject* p = bl.BLyrObjects.head(); p; p = p->next) {
        if (IsCopied(*p, aSelectedOnly)) {
          for (int32_t r = 0; r < aShiftNY; ++r)
            for (int32_t c = 0; c < aShiftNX; ++c) {
              if (r == 0 && c == 0) continue;
              TVectObject copy = *p;
              copy.objStates.Clear();
              copy.objEditRecord = TEditRecord{};
              copy.objDummy = 0;
              const lumitra::TPointShift move{{c * aShiftX, r * aShiftY}};
              VisitObjectPoints(copy, move, false);
              TVectManager::Add_TVectObjectList(bl.BLyrObjects, copy);
            }
        }
        if (p == lastOriginal) break;
      }
    }
  RecomputeStepLayerExtents(aVectCam, aStep, aLyr);
  return true;
}

bool TVectEditor::StepRepeat_Objects01(TVectCam& aVectCam, int32_t aStep, int32_t frLyr, int32_t toLyr,
                                       const TStepRepeat& aStpRpt, bool aSelectedOnly) {
  if (!StepLayerExists(aVectCam, aStep, frLyr)) return false;
  if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, frLyr, false)) return false;
  if (!StepLayerExists(aVectCam, aStep, toLyr)) return false;
  if (aSelectedOnly && !TVectQueryer::HasSelectedObjects(aVectCam, aStep, frLyr, {})) return false;
  TDynVectLayers& layers = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers;
  const TVectLayer& from = layers[static_cast<std::size_t>(frLyr)];
  // Gathered before anything is added: the target may be the source layer,
  // whose lists and symbol table grow while copies are added.
  struct TPendingCopy {
    TVectObject Obj;
    TVectSymbol Symbol;
    TBooleanMode Mode;
  };
  std::vector<TPendingCopy> pending;
  for (const TLayerBlock& block : from.LyrBlocks)
    for (const TBooleanLayer& bl : block.lbBooleanLayers)
      for (const TVectObject& obj : bl.BLyrObjects) {
        if (!IsCopied(obj, aSelectedOnly)) continue;
        // An object naming no symbol of the table has no shape to copy.
        if (obj.objVectSymbId < 0 || static_cast<std::size_t>(obj.objVectSymbId) >= from.LyrVectSymbols.size())
          continue;
        TPendingCopy item{obj, from.LyrVectSymbols[static_cast<std::size_t>(obj.objVectSymbId)], bl.BLyrBool};
        item.Obj.objStates.Clear();
        TStepRepeat merged = TM2dStepRepeater::MergeTwoStepRepeats(aStpRpt, obj.objStepRepeat);
        VisitObjectPoints(item.Obj, lumitra::TPointShift{merged.srShiftXY}, false);
        merged.srShiftXY = TFPoint{};
        merged.srDatumnXY = TFPoint{};
        item.Obj.objStepRepeat = merged;
        pending.push_back(std::move(item));
      }
  TVectLayer& to = layers[static_cast<std::size_t>(toLyr)];
  for (TPendingCopy& item : pending) FVectManager->Add_TVectObject01(to, item.Symbol, item.Obj, item.Mode, nullptr);
  RecomputeStepLayerExtents(aVectCam, aStep, toLyr);
  return true;
}

// ---------------------------------------------------------------- stretches

namespace {

// The stretch of one symbol: its factors, the unit its curves are flattened
// in, the points its arcs may still take, and whether an arc had to keep its
// circle.
struct TStretch {
  double ScaleX, ScaleY;
  TValueUnit Unit;
  int64_t& Budget;
  bool KeptCircle = false;
};

// The arc from aStart about aCentre to aEnd as the points of its run,
// flattened by the system's step rule for the arc at aMaxScale times its
// size: a stretch by factors up to aMaxScale then keeps every chord within
// the chord height. Empty when the run would take more points than the
// budget holds; the points taken leave the budget.
std::vector<TFPoint> ArcRun(const TFPoint& aCentre, const TFPoint& aStart, const TFPoint& aEnd,
                            TRotateOrient aOrient, double aMaxScale, TValueUnit aUnit, int64_t& aBudget) {
  lumitra::TServiceRef<TM2dShapeDecoder> decoder;
  decoder->SetDataUnit(aUnit);
  const auto grown = [&](const TFPoint& p) { return TFPoint{p.X * aMaxScale, p.Y * aMaxScale}; };
  const double radius = Q::Distance(aStart, aCentre) * aMaxScale;
  // A whole turn, a margin and the end point at the most.
  const double cells = std::ceil(2.0 * std::numbers::pi / decoder->CircleStepRadian(radius)) + 4.0;
  if (!(cells <= static_cast<double>(aBudget)) || !(cells <= static_cast<double>(INT32_MAX))) return {};
  TConstFPoints buffer(static_cast<int32_t>(cells));
  int32_t n = 0;
  decoder->ArcToPolyLine01(grown(aCentre), grown(aStart), grown(aEnd), aOrient, buffer, n);
  if (n < 2) return {};
  std::vector<TFPoint> run;
  run.reserve(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) run.push_back({buffer[i].X / aMaxScale, buffer[i].Y / aMaxScale});
  // The ends stay where the neighbouring items meet them.
  run.front() = aStart;
  run.back() = aEnd;
  aBudget -= static_cast<int64_t>(run.size());
  return run;
}

// The ellipse of half axes aA (along srDeg) and aB turned by aDeg degrees,
// stretched by (aScaleX, aScaleY): its half axes and turn.
void StretchedEllipse(double aA, double aB, double aDeg, double aScaleX, double aScaleY, double& aRadX,
                      double& aRadY, double& aTurn) {
  const double t = TM2dManager::DegreeToRadian(aDeg);
  const double c = std::cos(t), s = std::sin(t);
  // The linear map of the unit circle onto the ellipse, stretched, and its
  // singular values and the turn of its first axis.
  const double p = aScaleX * aA * c, q = -aScaleX * aB * s;
  const double r = aScaleY * aA * s, u = aScaleY * aB * c;
  const double e = (p + u) / 2.0, f = (p - u) / 2.0, g = (r + q) / 2.0, h = (r - q) / 2.0;
  const double qq = std::hypot(e, h), rr = std::hypot(f, g);
  aRadX = qq + rr;
  aRadY = std::fabs(qq - rr);
  aTurn = (std::atan2(h, e) + std::atan2(g, f)) / 2.0 * 180.0 / std::numbers::pi;
  TM2dManager::RegularDegree_Double(aTurn);
}

void Stretch(TVectSymbol& aSymbol, TStretch& S) {  // NOLINT(misc-no-recursion)
  if (TVectQueryer::IsEmpty_TVectSymbol(aSymbol)) return;
  const double aScaleX = S.ScaleX, aScaleY = S.ScaleY;
  const auto members = [&](TVectSymbol& m) { Stretch(m, S); };
  const double most = std::max(aScaleX, aScaleY);
  const auto run = [&](const TFPoint& c, const TFPoint& a, const TFPoint& b, TRotateOrient o) {
    std::vector<TFPoint> points = ArcRun(c, a, b, o, most, S.Unit, S.Budget);
    if (points.empty()) S.KeptCircle = true;
    return points;
  };
  switch (aSymbol.srSymbTp) {
    case stEllipse: {
      const lumitra::TSymbEllipse before = aSymbol.Ellipse();
      const double a = before.ellipseRadX;
      const double b = Q::IsEqual_Double(before.ellipseRadY, 0.0) ? a : before.ellipseRadY;
      const double deg = aSymbol.srDeg;
      ScaleOwnFields(aSymbol, aScaleX, aScaleY, nullptr, true, members);
      lumitra::TSymbEllipse& e = aSymbol.Ellipse();
      int32_t quarter = 0;
      if (TM2dManager::QuarterTurnOf(deg, quarter)) {
        // Axes along the stretch: each half axis takes the factor of its
        // axis, and the turn stays.
        const bool across = quarter % 2 != 0;
        e.ellipseRadX = a * (across ? aScaleY : aScaleX);
        e.ellipseRadY = b * (across ? aScaleX : aScaleY);
      } else {
        StretchedEllipse(a, b, deg, aScaleX, aScaleY, e.ellipseRadX, e.ellipseRadY, aSymbol.srDeg);
      }
      return;
    }
    case stArc: {
      const lumitra::TSymbArc arc = aSymbol.Arc();
      const std::vector<TFPoint> points = run(arc.arcCenter, arc.arcStart, arc.arcEnd, arc.arcOrient);
      if (!points.empty()) {
        // The piece of the ellipse is a path of its points, drawn with the
        // arc's pen.
        aSymbol.srSymbTp = stMixPolyLine;
        aSymbol.srVectSymbDummyPolygons.clear();
        aSymbol.srVectSymbDummyPolygonsIslandHoles.clear();
        lumitra::TLineCurveList& list = aSymbol.MixList().MixPoly;
        list.Release();
        for (const TFPoint& p : points) TVectManager::Add_TLineCuveList01(list, p);
      }
      break;
    }
    case stMixPolyLine:
    case stMixPolygon: {
      lumitra::TLineCurveList& list = aSymbol.MixList().MixPoly;
      bool bent = false;
      for (const TLineCurve& item : list) bent = bent || item.lLineType == ltArc;
      if (!bent) break;
      lumitra::TLineCurveList stretched;
      for (const TLineCurve& item : list) {
        if (item.lLineType == ltArc) {
          const lumitra::TLcArc& a = item.Arc();
          const std::vector<TFPoint> points = run(a.lArcCXY, a.lArcSXY, a.lArcEXY, a.lArcOrient);
          if (!points.empty()) {
            for (const TFPoint& p : points) TVectManager::Add_TLineCuveList01(stretched, p);
            continue;
          }
        }
        stretched.Add(item);
      }
      list = std::move(stretched);
      aSymbol.srVectSymbDummyPolygons.clear();
      aSymbol.srVectSymbDummyPolygonsIslandHoles.clear();
      break;
    }
    default:
      break;
  }
  ScaleOwnFields(aSymbol, aScaleX, aScaleY, nullptr, true, members);
}

}  // namespace

bool lumitra::ScaleSymbolAsDrawn(TVectSymbol& aSymbol, double aScaleX, double aScaleY, TValueUnit aUnit,
                                 int64_t* aPointBudget) {
  if (ScaleRejected(aScaleX, aScaleY)) return true;
  if (Q::IsEqual_Double(aScaleX, aScaleY)) {
    TVectEditor::Scale_TVectSymbol(aSymbol, aScaleX, aScaleY, &ZeroFPoint, true);
    return true;
  }
  int64_t own = StretchPointBudget;
  TStretch stretch{aScaleX, aScaleY, aUnit, aPointBudget ? *aPointBudget : own};
  Stretch(aSymbol, stretch);
  return !stretch.KeptCircle;
}

void lumitra::AssignScaledFlashSymbol(TVectSymbol& aDst, const TVectSymbol& aSymbol, const TFPoint& aScale,
                                      TValueUnit aUnit) {
  TVectManager::Assign_TVectSymbol(aDst, aSymbol, std::string(), false);
  ScaleSymbolAsDrawn(aDst, aScale.X, aScale.Y, aUnit);
}
