/*
 * Answers the same few questions about symbols, placed objects and line-curve items: centre, size,
 * group members, first point, flash scale and stroke diameter. Each question is one switch, and
 * each case calls the accessor of its own family, so the accessor's family check passes. The const
 * readers take their values from the shared zero instance when a payload does not yet match its
 * type. GroupMembers and ShiftLineCurve use the writing accessors, which first install a zeroed
 * payload of the right kind. The functions share no state and need no call order.
 */
#include "VectSymbolFields.h"

#include <algorithm>

#include "M2dQueryer.h"

namespace lumitra {

// Returns the field as stored, so the ODB++ families give a full width or diameter where the
// others give a half size or radius: ptRad 0.5 gives 0.5, while an ODB++ drill hole of odbHoleDia
// 1.0 gives 1.0.
double FirstSizeAfterCentre(const TVectSymbol& aSymbol) {
  using F = TVectSymbolFamily;
  switch (aSymbol.Family()) {
    case F::Point:
      return aSymbol.Point().ptRad;
    case F::Rect:
      return aSymbol.Rect().rectRadX;
    case F::NSide:
      return aSymbol.NSide().npRad;
    case F::Donut:
      return aSymbol.Donut().donutOutRad;
    case F::Ellipse:
      return aSymbol.Ellipse().ellipseRadX;
    case F::OdbRect:
      return aSymbol.OdbRect().odbRectRadX;
    case F::OdbSide:
      return aSymbol.OdbSide().odbSideWidth;
    case F::OdbButterfly:
      return aSymbol.OdbButterfly().odbBfrDia;
    case F::OdbTriangle:
      return aSymbol.OdbTriangle().odbTriBaseW;
    case F::OdbHalfOval:
      return aSymbol.OdbHalfOval().odbHlfOvalWidth;
    case F::OdbThermal:
      return aSymbol.OdbThermal().odbThmlOutDiaW;
    case F::OdbMoire:
      return aSymbol.OdbMoire().odbMorOutDiaW;
    case F::OdbDrillHole:
      return aSymbol.OdbDrillHole().odbHoleDia;
    case F::OdbDonut:
      return aSymbol.OdbDonut().odbDonutOutWDia;
    case F::None:
    case F::Text:
    case F::Line:
    case F::BzCurve:
    case F::BSpline:
    case F::Arc:
    case F::PointList:
    case F::BezierList:
    case F::MixList:
    case F::Group:
    case F::OutSymbolLayer:
    case F::BarCode:
    case F::Nurbs:
    case F::Bitmap:
      return 0.0;
  }
  // Family() maps every type, even a value outside the enumeration, to a listed family, so this
  // line only gives the function a return on every path.
  return 0.0;
}

// Unlike FirstSizeAfterCentre, arcs and pictures count here: they store a centre but no size after
// it.
bool SymbolCentre(const TVectSymbol& aSymbol, TFPoint& aCXY) {
  using F = TVectSymbolFamily;
  switch (aSymbol.Family()) {
    case F::Point:
      aCXY = aSymbol.Point().ptXY;
      return true;
    case F::Arc:
      aCXY = aSymbol.Arc().arcCenter;
      return true;
    case F::Rect:
      aCXY = aSymbol.Rect().rectCXY;
      return true;
    case F::NSide:
      aCXY = aSymbol.NSide().npCXY;
      return true;
    case F::Donut:
      aCXY = aSymbol.Donut().donutCXY;
      return true;
    case F::Ellipse:
      aCXY = aSymbol.Ellipse().ellipseCXY;
      return true;
    case F::Bitmap:
      aCXY = aSymbol.Bitmap().bmpCenter;
      return true;
    case F::OdbRect:
      aCXY = aSymbol.OdbRect().odbRectCXY;
      return true;
    case F::OdbSide:
      aCXY = aSymbol.OdbSide().odbSideCXY;
      return true;
    case F::OdbButterfly:
      aCXY = aSymbol.OdbButterfly().odbBfrCXY;
      return true;
    case F::OdbTriangle:
      aCXY = aSymbol.OdbTriangle().odbTriCXY;
      return true;
    case F::OdbHalfOval:
      aCXY = aSymbol.OdbHalfOval().odbHlfOvalCXY;
      return true;
    case F::OdbThermal:
      aCXY = aSymbol.OdbThermal().odbThmlCXY;
      return true;
    case F::OdbMoire:
      aCXY = aSymbol.OdbMoire().odbMorCXY;
      return true;
    case F::OdbDrillHole:
      aCXY = aSymbol.OdbDrillHole().odbHoleCXY;
      return true;
    case F::OdbDonut:
      aCXY = aSymbol.OdbDonut().odbDonutCXY;
      return true;
    case F::None:
    case F::Text:
    case F::Line:
    case F::BzCurve:
    case F::BSpline:
    case F::PointList:
    case F::BezierList:
    case F::MixList:
    case F::Group:
    case F::OutSymbolLayer:
    case F::BarCode:
    case F::Nurbs:
      return false;
  }
  return false;
}

// The writing Group() accessor installs an empty TSymbGroup when the payload holds another
// alternative. The pointer addresses that member inside aSymbol's payload and stays valid only
// while the payload is not replaced.
TVectSymbolList* GroupMembers(TVectSymbol& aSymbol) {
  using F = TVectSymbolFamily;
  switch (aSymbol.Family()) {
    case F::Group:
      return &aSymbol.Group().SymbolGrp;
    case F::None:
    case F::Text:
    case F::Point:
    case F::Line:
    case F::BzCurve:
    case F::BSpline:
    case F::Arc:
    case F::Rect:
    case F::NSide:
    case F::Donut:
    case F::Ellipse:
    case F::PointList:
    case F::BezierList:
    case F::MixList:
    case F::OutSymbolLayer:
    case F::BarCode:
    case F::Nurbs:
    case F::Bitmap:
    case F::OdbRect:
    case F::OdbSide:
    case F::OdbButterfly:
    case F::OdbTriangle:
    case F::OdbHalfOval:
    case F::OdbThermal:
    case F::OdbMoire:
    case F::OdbDrillHole:
    case F::OdbDonut:
      return nullptr;
  }
  return nullptr;
}

// aShift is called once per point, on the stored point. An lLineType outside the three kinds moves
// nothing. The writing accessors replace a mismatched payload with a zeroed one first, so the
// shift then applies to zeros.
void ShiftLineCurve(TLineCurve& aItem, const TPointShift& aShift, bool aUsedPolySlotsOnly) {
  switch (aItem.lLineType) {
    case ltPolyLine: {
      TLcPolyLine& pl = aItem.PolyLine();
      const int32_t slots = static_cast<int32_t>(pl.lPoints.size());
      // The clamp keeps an out-of-range count inside the array: lPtNum 5 shifts all 3 slots, -1
      // shifts none, and 2 shifts slots 0 and 1.
      const int32_t n = aUsedPolySlotsOnly ? std::clamp<int32_t>(pl.lPtNum, 0, slots) : slots;
      for (int32_t i = 0; i < n; ++i) aShift(pl.lPoints[static_cast<std::size_t>(i)]);
      break;
    }
    case ltArc:
      aShift(aItem.Arc().lArcSXY);
      aShift(aItem.Arc().lArcEXY);
      aShift(aItem.Arc().lArcCXY);
      break;
    case ltBzCurve:
      aShift(aItem.BzCurve().lXY1);
      aShift(aItem.BzCurve().lCP1);
      aShift(aItem.BzCurve().lCP2);
      aShift(aItem.BzCurve().lXY2);
      break;
  }
}

// An ObjType outside the three kinds falls past the switch to a default-constructed point. A
// payload of another kind reads as zeros through the const accessor.
TFPoint ObjectFirstPoint(const TVectObject& aObj) {
  switch (aObj.ObjType) {
    case otShape:
      return aObj.Shape().oCXY;
    case otLine:
      return aObj.Line().oLineSXY;
    case otArc:
      return aObj.Arc().oArcStart;
  }
  return TFPoint{};
}

// Worked cases: oScaleXY (0, 2) gives (1, 2). (0, -2) gives (1, 1), because zero is replaced
// before the sign test and -2 is then negative. A pair each within IsEqual_Double of 1 gives
// exactly (1, 1).
TFPoint DrawnFlashScale(const TVectObject& aObj) {
  if (aObj.ObjType != otShape) return TFPoint{1.0, 1.0};
  const TFPoint scale = aObj.Shape().oScaleXY;
  const double sx = TM2dQueryer::IsEqual_Double(scale.X, 0.0) ? 1.0 : scale.X;
  const double sy = TM2dQueryer::IsEqual_Double(scale.Y, 0.0) ? 1.0 : scale.Y;
  if (sx < 0.0 || sy < 0.0) return TFPoint{1.0, 1.0};
  // Returning the literal (1, 1) rather than sx and sy makes every unscaled case exact 1.0 values,
  // which is what lets FlashIsScaled compare with plain inequality.
  if (TM2dQueryer::IsEqual_Double(sx, 1.0) && TM2dQueryer::IsEqual_Double(sy, 1.0)) return TFPoint{1.0, 1.0};
  return TFPoint{sx, sy};
}

bool FlashIsScaled(const TVectObject& aObj) {
  const TFPoint s = DrawnFlashScale(aObj);
  return s.X != 1.0 || s.Y != 1.0;
}

// Recursion goes only through the first member of an island-hole surface, so its depth follows how
// deeply such surfaces nest as first members. Unlisted types, among them lines, paths and every
// ODB++ shape but the drill hole, use srLineWidth.
double StrokeDiameter(const TVectSymbol& s) {  // NOLINT(misc-no-recursion)
  switch (s.srSymbTp) {
    // Centred shapes store radii, so the result doubles them: ptRad or rectRadX 0.25 gives 0.5.
    case stPoint:
      return 2.0 * s.Point().ptRad;
    case stEllipse:
    case stOval:
      return 2.0 * s.Ellipse().ellipseRadX;
    case stRect:
    case stRndRect:
    case stDiamond:
      return 2.0 * s.Rect().rectRadX;
    // The first member stands for the surface only when it is an island; an empty surface or a
    // hole first falls back to the surface's own srLineWidth.
    case stIslandHoleSurface:
      // A draw with a holed aperture keeps its outer size.
      if (!s.Group().SymbolGrp.IsEmpty() && s.Group().SymbolGrp.head()->srIslandHole == ihIsland)
        return StrokeDiameter(*s.Group().SymbolGrp.head());
      return s.srLineWidth;
    case stSqrDonut:
    case stRndDonut:
      return 2.0 * s.Donut().donutOutRad;
    case stNSidePolygon:
    case stNSideStar:
      return 2.0 * s.NSide().npRad;
    // odbHoleDia already holds a full diameter, so it is not doubled.
    case stOdbDrillHole:
      return s.OdbDrillHole().odbHoleDia;
    default:
      return s.srLineWidth;
  }
}

}  // namespace lumitra
