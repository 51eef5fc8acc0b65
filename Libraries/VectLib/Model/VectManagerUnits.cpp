// TVectManager: bringing a layer's or a symbol's numbers into another unit,
// in place.
//
// Every length and position is converted value by value through the unit
// switcher; angles, counts, factors, flags and texts are unit-free and stay.
// Besides what the geometry reads, the stored extents, path lengths and
// outline caches are converted too, so that nothing the layer keeps is left
// in the old unit under the new unit's name.
#include "M2dUnitSwitcher.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

bool IsValidUnit(TValueUnit aUnit) {
  const auto u = static_cast<int32_t>(aUnit);
  return u >= uInch && u <= uUM;
}

// One conversion between two units, applied to values, points, boxes and
// placements in place.
class TUnitChange {
 public:
  TUnitChange(TValueUnit frUnit, TValueUnit toUnit) : FFrom(frUnit), FTo(toUnit) {}

  void operator()(double& aValue) const { TM2dUnitSwitcher::UnitSwitchFromA2B(aValue, FFrom, FTo, aValue); }
  void operator()(TFPoint& aXY) const {
    (*this)(aXY.X);
    (*this)(aXY.Y);
  }
  void operator()(TFRect& aRect) const {
    (*this)(aRect.Left);
    (*this)(aRect.Top);
    (*this)(aRect.Right);
    (*this)(aRect.Bottom);
  }
  // Rotation, mirror flag and repeat counts do not depend on the unit.
  void operator()(TStepRepeat& aStepRepeat) const {
    (*this)(aStepRepeat.srDatumnXY);
    (*this)(aStepRepeat.srShiftXY);
    (*this)(aStepRepeat.srDX);
    (*this)(aStepRepeat.srDY);
  }
  template <class... T>
  void All(T&... aValues) const {
    ((*this)(aValues), ...);
  }

 private:
  TValueUnit FFrom;
  TValueUnit FTo;
};

void ChangeObjectUnit(TVectObject& aObj, const TUnitChange& aChange) {
  aChange(aObj.objStepRepeat);
  // The scale factors, the pin number and oGXY are no lengths of the layer.
  switch (aObj.ObjType) {
    case otShape:
      aChange(aObj.Shape().oCXY);
      break;
    case otLine: {
      lumitra::TObjLine& l = aObj.Line();
      aChange.All(l.oLineSXY, l.oLineEXY);
      break;
    }
    case otArc: {
      lumitra::TObjArc& a = aObj.Arc();
      aChange.All(a.oArcStart, a.oArcEnd, a.oArcCXY);
      break;
    }
  }
}

}  // namespace

void TVectManager::ChangeDataUnit_TVectSymbol(TVectSymbol& aSymbol, TValueUnit frUnit, TValueUnit toUnit) {
  if (frUnit == toUnit || !IsValidUnit(frUnit) || !IsValidUnit(toUnit)) return;
  const TUnitChange change(frUnit, toUnit);

  change(aSymbol.srLineWidth);
  change(aSymbol.srMinMax);
  for (TDynFPoints& ring : aSymbol.srVectSymbDummyPolygons)
    for (TFPoint& p : ring) change(p);

  using F = lumitra::TVectSymbolFamily;
  switch (aSymbol.Family()) {
    case F::None:
      break;
    case F::Text: {
      // chrWFactor is a ratio.
      lumitra::TSymbText& t = aSymbol.Text();
      change.All(t.chrWidth, t.chrHeight, t.txAnchorXY);
      break;
    }
    case F::Point: {
      lumitra::TSymbPoint& p = aSymbol.Point();
      change.All(p.ptXY, p.ptRad);
      break;
    }
    case F::Line: {
      lumitra::TSymbLine& l = aSymbol.Line();
      change.All(l.lineSXY, l.lineEXY, l.lineHeight);
      break;
    }
    case F::BzCurve: {
      lumitra::TSymbBzCurve& c = aSymbol.BzCurve();
      change.All(c.bcXY1, c.bcXY2, c.bcCP1, c.bcCP2);
      break;
    }
    case F::BSpline: {
      lumitra::TSymbBSpline& c = aSymbol.BSpline();
      change.All(c.bsXY1, c.bsXY2, c.bsCP);
      break;
    }
    case F::Arc: {
      lumitra::TSymbArc& a = aSymbol.Arc();
      change.All(a.arcStart, a.arcEnd, a.arcCenter);
      break;
    }
    case F::Rect: {
      lumitra::TSymbRect& r = aSymbol.Rect();
      change.All(r.rectCXY, r.rectRadX, r.rectRadY, r.rectCornerRad);
      break;
    }
    case F::NSide: {
      lumitra::TSymbNSide& n = aSymbol.NSide();
      change.All(n.npCXY, n.npRad, n.npInnRad);
      break;
    }
    case F::Donut: {
      lumitra::TSymbDonut& d = aSymbol.Donut();
      change.All(d.donutCXY, d.donutOutRad, d.donutInnRad);
      break;
    }
    case F::Ellipse: {
      lumitra::TSymbEllipse& e = aSymbol.Ellipse();
      change.All(e.ellipseCXY, e.ellipseRadX, e.ellipseRadY);
      break;
    }
    case F::PointList:
      // polyLineHeight is carried along uninterpreted.
      for (TVecPoint& p : aSymbol.PointList().Points) change(p.XY);
      break;
    case F::BezierList:
      for (TBzPoint& b : aSymbol.BezierList().BzPoints) change.All(b.XY1, b.CP1, b.CP2, b.XY2);
      break;
    case F::MixList:
      // mixPolyLineHeight is carried along uninterpreted.
      for (TLineCurve& item : aSymbol.MixList().MixPoly) {
        switch (item.lLineType) {
          case ltPolyLine:
            // All three slots, used or not: an item that later grows must
            // not find a point of the old unit in its next slot.
            for (TFPoint& p : item.PolyLine().lPoints) change(p);
            break;
          case ltArc: {
            lumitra::TLcArc& a = item.Arc();
            change.All(a.lArcSXY, a.lArcEXY, a.lArcCXY);
            break;
          }
          case ltBzCurve: {
            lumitra::TLcBzCurve& b = item.BzCurve();
            change.All(b.lXY1, b.lCP1, b.lCP2, b.lXY2);
            break;
          }
        }
      }
      break;
    case F::Group:
      for (TVectSymbol& member : aSymbol.Group().SymbolGrp) ChangeDataUnit_TVectSymbol(member, frUnit, toUnit);
      break;
    case F::OutSymbolLayer:
      // The referenced symbol layer keeps its own unit; the anchor is a
      // position in this symbol's layer and is added to the converted
      // extents when the reference is drawn, so it moves with them.
      change(aSymbol.OutSymbolLayer().tmpAnchorXY);
      break;
    case F::BarCode: {
      lumitra::TSymbBarCode& b = aSymbol.BarCode();
      change.All(b.brWidth, b.brHeight, b.brAnchorXY);
      break;
    }
    case F::Nurbs:
      // Weights are unit-free.
      for (TNurbControlPoint& c : aSymbol.Nurbs().NurbCtrlPoints) change(c.nbCtrlXY);
      break;
    case F::Bitmap:
      // bmpMmPerPixel is in millimetres whatever the layer's unit.
      change(aSymbol.Bitmap().bmpCenter);
      break;
    case F::OdbRect: {
      lumitra::TSymbOdbRect& r = aSymbol.OdbRect();
      change.All(r.odbRectCXY, r.odbRectRadX, r.odbRectRadY, r.odbRectCornerRad);
      break;
    }
    case F::OdbSide: {
      lumitra::TSymbOdbSide& s = aSymbol.OdbSide();
      change.All(s.odbSideCXY, s.odbSideWidth, s.odbSideHeight, s.odbSideRad);
      break;
    }
    case F::OdbButterfly: {
      lumitra::TSymbOdbButterfly& b = aSymbol.OdbButterfly();
      change.All(b.odbBfrCXY, b.odbBfrDia);
      break;
    }
    case F::OdbTriangle: {
      lumitra::TSymbOdbTriangle& t = aSymbol.OdbTriangle();
      change.All(t.odbTriCXY, t.odbTriBaseW, t.odbTriHeight);
      break;
    }
    case F::OdbHalfOval: {
      lumitra::TSymbOdbHalfOval& h = aSymbol.OdbHalfOval();
      change.All(h.odbHlfOvalCXY, h.odbHlfOvalWidth, h.odbHlfOvalHeight);
      break;
    }
    case F::OdbThermal: {
      // The ring width of the rectangle, rounded-rectangle and oval thermals
      // and the corner radius are lengths like the others; the spoke angle
      // and count are not.
      lumitra::TSymbOdbThermal& t = aSymbol.OdbThermal();
      change.All(t.odbThmlCXY, t.odbThmlOutDiaW, t.odbThmlInnDiaH, t.odbThmlSpokeGap, t.odbThmlSpokeAirGapLnW,
                 t.odbThmlCornerRad);
      break;
    }
    case F::OdbMoire: {
      lumitra::TSymbOdbMoire& m = aSymbol.OdbMoire();
      change.All(m.odbMorCXY, m.odbMorOutDiaW, m.odbMorRingThickness, m.odbMorRingGap, m.odbMorCrossHairThickness,
                 m.odbMorCrossHairLength);
      break;
    }
    case F::OdbDrillHole: {
      lumitra::TSymbOdbDrillHole& h = aSymbol.OdbDrillHole();
      change.All(h.odbHoleCXY, h.odbHoleDia, h.odbHolePosTol, h.odbHoleNegTol);
      break;
    }
    case F::OdbDonut: {
      lumitra::TSymbOdbDonut& d = aSymbol.OdbDonut();
      change.All(d.odbDonutCXY, d.odbDonutOutWDia, d.odbDonutInnHDia, d.odbDonutLineW, d.odbDonutCornerRad);
      break;
    }
  }
}

void TVectManager::ChangeDataUnit_TVectLayer(TVectLayer& aVectLyr, TValueUnit toUnit) {
  const TValueUnit frUnit = aVectLyr.LyrDataUnit;
  if (frUnit == toUnit || !IsValidUnit(frUnit) || !IsValidUnit(toUnit)) return;
  if (TVectQueryer::IsEmpty_TVectLayer(aVectLyr)) return;
  const TUnitChange change(frUnit, toUnit);

  for (TVectSymbol& symbol : aVectLyr.LyrVectSymbols) ChangeDataUnit_TVectSymbol(symbol, frUnit, toUnit);
  for (TLayerBlock& block : aVectLyr.LyrBlocks) {
    change.All(block.lbMinMax, block.lbPathLength);
    for (TStepRepeat& sr : block.lbStepRepeats) change(sr);
    for (TBooleanLayer& boolLyr : block.lbBooleanLayers)
      for (TVectObject& obj : boolLyr.BLyrObjects) ChangeObjectUnit(obj, change);
  }
  change(aVectLyr.LyrMinMax);
  aVectLyr.LyrDataUnit = toUnit;
}
