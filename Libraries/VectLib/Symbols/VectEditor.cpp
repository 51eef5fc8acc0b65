/*
 * Moves one symbol by a fixed offset. The outline cache rings move first, then the positional
 * fields picked by the symbol's family, and last its cached extents. Group members go back through
 * this same method. A valid symbol-layer reference hands its layer to Shift_TVectLayer, so every
 * symbol that refers to that layer moves with it. The extents are offset directly, not recomputed.
 */
#include "VectEditor.h"

#include "VectQueryer.h"
#include "VectSymbolFields.h"
#include "VectSymbolLayerWalk.h"

void TVectEditor::Shift_TVectSymbol(TVectSymbol& aSymbol, double aShiftX, double aShiftY) {
  using F = lumitra::TVectSymbolFamily;
  // An empty symbol returns before any field changes, srMinMax included.
  if (TVectQueryer::IsEmpty_TVectSymbol(aSymbol)) return;
  // One offset is used for every point, so all fields keep their distances to each other.
  const lumitra::TPointShift move{{aShiftX, aShiftY}};
  for (TDynFPoints& ring : aSymbol.srVectSymbDummyPolygons)
    for (TFPoint& p : ring) move(p);
  switch (aSymbol.Family()) {
    case F::Text:
      move(aSymbol.Text().txAnchorXY);
      break;
    case F::BarCode:
      move(aSymbol.BarCode().brAnchorXY);
      break;
    case F::Point:
      move(aSymbol.Point().ptXY);
      break;
    case F::Line:
      move(aSymbol.Line().lineSXY);
      move(aSymbol.Line().lineEXY);
      break;
    case F::Arc:
      move(aSymbol.Arc().arcStart);
      move(aSymbol.Arc().arcEnd);
      move(aSymbol.Arc().arcCenter);
      break;
    case F::BSpline:
      move(aSymbol.BSpline().bsXY1);
      move(aSymbol.BSpline().bsXY2);
      move(aSymbol.BSpline().bsCP);
      break;
    case F::BzCurve:
      move(aSymbol.BzCurve().bcXY1);
      move(aSymbol.BzCurve().bcXY2);
      move(aSymbol.BzCurve().bcCP1);
      move(aSymbol.BzCurve().bcCP2);
      break;
    case F::Rect:
      move(aSymbol.Rect().rectCXY);
      break;
    case F::NSide:
      move(aSymbol.NSide().npCXY);
      break;
    case F::Donut:
      move(aSymbol.Donut().donutCXY);
      break;
    case F::Ellipse:
      move(aSymbol.Ellipse().ellipseCXY);
      break;
    case F::PointList:
      for (TVecPoint& node : aSymbol.PointList().Points) move(node.XY);
      break;
    case F::BezierList:
      for (TBzPoint& node : aSymbol.BezierList().BzPoints) move(node);
      break;
    case F::MixList:
      // Every slot of a poly-line item moves, whether in use or not.
      for (TLineCurve& item : aSymbol.MixList().MixPoly) lumitra::ShiftLineCurve(item, move, false);
      break;
    case F::Nurbs:
      for (TNurbControlPoint& node : aSymbol.Nurbs().NurbCtrlPoints) move(node.nbCtrlXY);
      break;
    case F::Group:
      // Each member shifts by the same offsets through its own call, which also offsets that
      // member's extents.
      for (TVectSymbol& member : aSymbol.Group().SymbolGrp) Shift_TVectSymbol(member, aShiftX, aShiftY);
      break;
    case F::OutSymbolLayer: {
      const lumitra::TSymbolLayerEntry entry(aSymbol.OutSymbolLayer());
      // A reference that names no layer moves nothing here, but the symbol's own extents below
      // still shift.
      if (entry.Layer()) Shift_TVectLayer(*entry.Layer(), aShiftX, aShiftY);
      break;
    }
    case F::OdbRect:
      move(aSymbol.OdbRect().odbRectCXY);
      break;
    case F::OdbSide:
      move(aSymbol.OdbSide().odbSideCXY);
      break;
    case F::OdbButterfly:
      move(aSymbol.OdbButterfly().odbBfrCXY);
      break;
    case F::OdbTriangle:
      move(aSymbol.OdbTriangle().odbTriCXY);
      break;
    case F::OdbHalfOval:
      move(aSymbol.OdbHalfOval().odbHlfOvalCXY);
      break;
    case F::OdbThermal:
      move(aSymbol.OdbThermal().odbThmlCXY);
      break;
    case F::OdbMoire:
      move(aSymbol.OdbMoire().odbMorCXY);
      break;
    case F::OdbDrillHole:
      move(aSymbol.OdbDrillHole().odbHoleCXY);
      break;
    case F::OdbDonut:
      move(aSymbol.OdbDonut().odbDonutCXY);
      break;
    case F::Bitmap:  // the picture's centre stays
    case F::None:
      break;
  }
  // A translation keeps the box's size, so the box is offset without being recomputed. For
  // example, Left 1 and Right 3 shifted by 2 become 3 and 5.
  aSymbol.srMinMax.Left += aShiftX;
  aSymbol.srMinMax.Right += aShiftX;
  aSymbol.srMinMax.Top += aShiftY;
  aSymbol.srMinMax.Bottom += aShiftY;
}
