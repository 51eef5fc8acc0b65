/*
 * Converts between clicked creation points and a symbol's geometry, in both directions.
 * CreationPointCount tells how many clicks a type takes. ControlPointsToTVectSymbol rebuilds the
 * symbol from the clicks made so far through ApplyRule and its per-type helpers, and reports when
 * the last click has been reached. ControlPointToTVectSymbolProperty names what the click at a
 * given index sets, and TVectSymbolToControlPoints gives editing handles for an existing symbol.
 * UpdatePosition_TVectSymbol shifts a symbol so its anchor lands on a point. Any size the clicks
 * do not yet give falls back to d, the default size floored at 0.001, and extents are recomputed
 * after each change.
 */
#include "VectUIEditor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Format.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dShapeFitter.h"
#include "M2dVectorFitter.h"
#include "VectEditor.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectSymbolFields.h"

namespace {

using Q = TM2dQueryer;
using M = TM2dManager;

// The default corner set of the ODB++ shapes with selectable corners.
void DefaultCorners(TCorners& aCorners) {
  // Defaults apply only to an empty set, so corners the user has already chosen are kept.
  if (!aCorners.IsEmpty()) return;
  aCorners.Include(cnUpperRight);
  aCorners.Include(cnLowerLeft);
}

// The creation points of one call: P(k) with the tests and distances the
// type rules are written in.
class TClicks {
 public:
  // FPoints is a reference, so a TClicks must not outlive the point list it was built from.
  explicit TClicks(const TDynFPoints& aPoints) : FPoints(aPoints) {}
  bool Has(std::size_t k) const { return k < FPoints.size(); }
  // P(k) does no bounds check; callers test Has(k) first, except for P(0), which is present
  // because ControlPointsToTVectSymbol rejects an empty list.
  const TFPoint& P(std::size_t k) const { return FPoints[k]; }
  // |Pk.x - P0.x| and |Pk.y - P0.y|.
  double Dx(std::size_t k) const { return std::abs(FPoints[k].X - FPoints[0].X); }
  double Dy(std::size_t k) const { return std::abs(FPoints[k].Y - FPoints[0].Y); }
  double Dist(std::size_t k) const { return Q::Distance(FPoints[0], FPoints[k]); }
  // How far Pk lies inside the edge of a shape of the first size aSize.
  double Edge(std::size_t k, double aSize) const { return std::max(0.0, aSize / 2.0 - Dx(k)); }
  std::size_t Count() const { return FPoints.size(); }

 private:
  const TDynFPoints& FPoints;
};

// Rounds like the rest of the model: to the nearest, halves to even.
double Round(double v) { return lumitra::RoundHalfEven(v); }

// The spoke angle of a thermal from the direction of P5 seen from the
// centre, in steps of 45 degrees.
float SpokeAngle(const TClicks& c, uint8_t aSpokes) {
  // Without P5 the angle is half the spoke pitch; for example, 4 spokes give 45.
  if (!c.Has(5)) return static_cast<float>(360.0 / aSpokes / 2.0);
  // Example: P5 down and to the left of the centre gives -135, which becomes 225, then 5 steps of
  // 45, so 225. A direction of 350 rounds to 8 steps, 360, which fmod turns into 0.
  double deg = std::atan2(c.P(5).Y - c.P(0).Y, c.P(5).X - c.P(0).X) * 180.0 / std::numbers::pi;
  if (deg < 0.0) deg += 360.0;
  return static_cast<float>(std::fmod(Round(deg / 45.0) * 45.0, 360.0));
}

// The value is rounded half to even first, then clamped to 4..12 spokes.
uint8_t SpokeCount(double aValue) { return static_cast<uint8_t>(std::clamp(Round(aValue), 4.0, 12.0)); }

void ApplyLine(TVectSymbol& s, const TClicks& c, double d) {
  lumitra::TSymbLine& l = s.Line();
  l.lineSXY = c.P(0);
  // A single click gives a zero-length line on P0.
  l.lineEXY = c.Has(1) ? c.P(1) : c.P(0);
  double half = d / 2.0;
  if (c.Has(2)) {
    double xc = 0, yc = 0, xp = 0, yp = 0;
    // half starts as d/2 and is passed to DistanceL2P together with P2. The width set below is
    // twice whatever half holds after the call.
    M::DistanceL2P(l.lineSXY.X, l.lineSXY.Y, l.lineEXY.X, l.lineEXY.Y, c.P(2).X, c.P(2).Y, xc, yc, half, xp, yp);
  }
  s.srLineWidth = 2.0 * half;
  // Only a rect line carries a height, equal to its width. Every other line type gets 0.
  l.lineHeight = s.srSymbTp == stRectLine ? s.srLineWidth : 0.0;
}

void ApplyArc(TVectSymbol& s, const TClicks& c, double d) {
  lumitra::TSymbArc& a = s.Arc();
  const TFPoint S = c.P(0);
  TFPoint Mid = c.Has(1) ? c.P(1) : S;
  TFPoint E;
  if (c.Has(2)) {
    E = c.P(2);
  } else if (c.Has(1)) {
    // With a middle click but no end, the end is placed 2d to the right of the middle.
    E = TFPoint{Mid.X + 2.0 * d, Mid.Y};
  } else {
    // A half circle to the right. The clamped default keeps it an arc also
    // for a default size of 0, where the end would fall on the start.
    E = TFPoint{S.X + 2.0 * d, S.Y};
    M::ArcMiddlePoint((S.X + E.X) / 2.0, (S.Y + E.Y) / 2.0, S.X, S.Y, E.X, E.Y, oCCW, Mid.X, Mid.Y);
  }
  double cx = 0, cy = 0, r = 0;
  // When ArcToCircle returns false, the arc keeps its previous centre, start and end, and r is
  // read back from them.
  if (TM2dShapeFitter::ArcToCircle(S.X, S.Y, Mid.X, Mid.Y, E.X, E.Y, cx, cy, r)) {
    a.arcCenter = TFPoint{cx, cy};
    a.arcStart = S;
    a.arcEnd = E;
    TM2dShapeFitter::ArcOrient(S, Mid, E, a.arcOrient);
  } else {
    r = Q::Distance(a.arcCenter, a.arcStart);
  }
  // P3 gives twice its distance from the circle; for example, r 5 with P3 at 7 from the centre
  // gives width 4. Without P3 the width is d/2, replacing the d set by the caller.
  s.srLineWidth = c.Has(3) ? 2.0 * std::abs(Q::Distance(c.P(3), a.arcCenter) - r) : d / 2.0;
}

void ApplyPointList(TVectSymbol& s, const TDynFPoints& aPoints, double aTolerance) {
  lumitra::TVecPointList& out = s.PointList().Points;
  // The old points are released first, so repeated calls during one creation do not pile up.
  out.Release();
  lumitra::TVecPointList clicked;
  for (const TFPoint& p : aPoints) M::Add_VecPointList(clicked, p.X, p.Y);
  int32_t inNum = 0, outNum = 0;
  // The tolerance is the raw default size, not the floored d.
  TM2dVectorFitter::FitPolyLines_LeastSquare(clicked.head(), clicked.tail(), aTolerance, out, inNum, outNum);
  // Point sets and filled polygons get width 0; the other list types keep the width already set.
  if (s.srSymbTp == stPoints || s.srSymbTp == stPolygon || s.srSymbTp == stBSPolygon) s.srLineWidth = 0.0;
}

// P0 to P3 make the first span; then each pair ends the last span at the
// middle of its last leg and starts a new one through the next click.
void ApplyBezierList(TVectSymbol& s, const TClicks& c) {
  lumitra::TBzPointList& list = s.BezierList().BzPoints;
  list.Release();
  // With fewer than four clicks the list stays empty.
  if (c.Count() < 4) return;
  TVectManager::Add_TBzPointList(list, c.P(0), c.P(1), c.P(2), c.P(3));
  for (std::size_t k = 4; k < c.Count(); ++k) {
    TBzPoint* last = list.tail();
    // Example: click P4 cuts the last span at the middle of its CP2-XY2 leg and adds a span
    // running through the old end to P4. Click P5 then moves that new span's end to P5, and P6
    // starts the next cut.
    if ((k - 4) % 2 == 0) {
      const TFPoint former = last->XY2;
      const TFPoint mid{(last->CP2.X + last->XY2.X) / 2.0, (last->CP2.Y + last->XY2.Y) / 2.0};
      last->XY2 = mid;
      TVectManager::Add_TBzPointList(list, mid, former, c.P(k), c.P(k));
    } else {
      last->XY2 = c.P(k);
    }
  }
}

void ApplyRoundThermal(TVectSymbol& s, const TClicks& c, double d) {
  lumitra::TSymbOdbThermal& t = s.OdbThermal();
  if (s.srSymbTp == stOdbRndSqrThermal || s.srSymbTp == stOdbRndSqrThermalOpen) DefaultCorners(t.odbThmlCorners);
  t.odbThmlCXY = c.P(0);
  // Defaults are an outer diameter of 8d and an inner diameter of three quarters of that.
  const double outer = c.Has(1) ? 2.0 * c.Dist(1) : 8.0 * d;
  double inner = c.Has(2) ? 2.0 * c.Dist(2) : outer * 3.0 / 4.0;
  // Keeps the ring at least d wide.
  inner = std::min(inner, outer - d);
  double gap = c.Has(3) ? c.Edge(3, outer) : inner / 4.0;
  // Example with outer 8, inner 6 and d 1: the default gap is 1.5, the bound is 14/4 - 1 = 2.5, so
  // the gap stays 1.5. d is the floor and wins over the bound.
  gap = std::max(std::min(gap, (inner + outer) / 4.0 - std::abs(outer - inner) / 2.0), d);
  t.odbThmlOutDiaW = outer;
  t.odbThmlInnDiaH = inner;
  t.odbThmlSpokeGap = gap;
  // The ratio of P4's distance to the outer radius sets the count; for example, P4 at the outer
  // radius gives 4 and at twice the radius gives 8. The outer > 0 test avoids division by zero.
  t.odbThmlSpokeNum = c.Has(4) && outer > 0.0 ? SpokeCount(c.Dist(4) / (outer / 2.0) * 4.0) : 4;
  t.odbThmlSpokeAngle = SpokeAngle(c, t.odbThmlSpokeNum);
  // The corner radius never exceeds half the inner diameter.
  t.odbThmlCornerRad = std::min(c.Has(6) ? c.Edge(6, outer) : d, inner / 2.0);
}

void ApplyRectThermal(TVectSymbol& s, const TClicks& c, double d) {
  const TVectSymbolType tp = s.srSymbTp;
  lumitra::TSymbOdbThermal& t = s.OdbThermal();
  if (tp == stOdbRndRectThermal || tp == stOdbRndRectThermalOpen) DefaultCorners(t.odbThmlCorners);
  t.odbThmlCXY = c.P(0);
  // Width and height come from P1's offsets from the centre, and neither falls below d.
  const double w = std::max(c.Has(1) ? 2.0 * c.Dx(1) : 8.0 * d, d);
  const double h = std::max(c.Has(1) ? 2.0 * c.Dy(1) : 6.0 * d, d);
  t.odbThmlOutDiaW = w;
  t.odbThmlInnDiaH = h;
  // Without P2 the previous air-gap line width is kept. Either way it is raised to at least d.
  if (c.Has(2)) t.odbThmlSpokeAirGapLnW = c.Edge(2, w);
  t.odbThmlSpokeAirGapLnW = std::max(t.odbThmlSpokeAirGapLnW, d);
  const double gap = c.Has(3) ? c.Edge(3, w) : d;
  t.odbThmlSpokeGap = std::max(std::min(gap, std::min(w / 2.0, h / 2.0)), d);
  // Without P4 the previous count is kept, so the clamp below also bounds a value that came from
  // elsewhere.
  if (c.Has(4)) t.odbThmlSpokeNum = SpokeCount(c.Dx(4) / (w / 2.0) * 4.0);
  t.odbThmlSpokeNum = static_cast<uint8_t>(std::clamp<int>(t.odbThmlSpokeNum, 4, 12));
  t.odbThmlSpokeAngle = SpokeAngle(c, t.odbThmlSpokeNum);
  t.odbThmlCornerRad = std::min(c.Has(6) ? c.Edge(6, w) : d, h / 2.0);
  // The oval types take a fixed spoke angle, overriding the one derived from P5.
  if (tp == stOdbOvalThermal) t.odbThmlSpokeAngle = 0.0f;
  if (tp == stOdbOvalThermalOpen) t.odbThmlSpokeAngle = 45.0f;
}

void ApplyMoire(TVectSymbol& s, const TClicks& c, double d) {
  lumitra::TSymbOdbMoire& m = s.OdbMoire();
  m.odbMorCXY = c.P(0);
  // The outer diameter comes from P1's horizontal offset only; the default is 2d.
  const double outer = c.Has(1) ? 2.0 * c.Dx(1) : 2.0 * d;
  // Thickness is at most half the outer diameter and at least d; d wins when the two conflict.
  const double thick = std::max(std::min(c.Has(2) ? c.Edge(2, outer) : d, outer / 2.0), d);
  const double gap = std::max(std::min(c.Has(3) ? c.Edge(3, outer) : thick, outer / 4.0), d);
  // Example: outer 10, thickness 1 and gap 1 give 5 / 2 = 2.5 rings, which rounds half to even to
  // 2.
  const double rings = c.Has(4) ? c.Dist(4) / (thick + gap) : (outer / 2.0) / (thick + gap);
  m.odbMorOutDiaW = outer;
  m.odbMorRingThickness = thick;
  m.odbMorRingGap = gap;
  m.odbMorRingNum = static_cast<uint8_t>(std::clamp(Round(rings), 1.0, 12.0));
  m.odbMorCrossHairThickness = std::min(c.Has(5) ? c.Dist(5) / 4.0 : d, outer / 4.0);
  // The crosshair is never shorter than the outer diameter.
  m.odbMorCrossHairLength = std::max(c.Has(6) ? 2.0 * c.Dist(6) : outer, outer);
}

void ApplyRule(TVectSymbol& s, const TDynFPoints& aPoints, double d, double aDefaultSize, bool aCenterStart) {
  const TClicks c(aPoints);
  // P0 always exists here, because ControlPointsToTVectSymbol returns early for an empty list.
  const TFPoint P0 = c.P(0);
  switch (s.srSymbTp) {
    case stText: {
      lumitra::TSymbText& t = s.Text();
      t.txAnchorXY = P0;
      // P1 sets the character size from its offsets, but never below 5d. With only the anchor
      // clicked, the size is d.
      t.chrWidth = c.Has(1) ? std::max(c.Dx(1), 5.0 * d) : d;
      t.chrHeight = c.Has(1) ? std::max(c.Dy(1), 5.0 * d) : d;
      // Example: character width 10 and P2 15 to the side of the anchor give a width factor of 15
      // / 10 * 2 = 3.
      t.chrWFactor = c.Has(2) ? std::abs(c.P(2).X - t.txAnchorXY.X) / t.chrWidth * 2.0 : 0.883;
      break;
    }
    case stPoint:
      s.Point().ptXY = P0;
      s.Point().ptRad = d;
      break;
    case stSqrLine:
    case stExtendSqrLine:
    case stRndLine:
    case stRectLine:
      ApplyLine(s, c, d);
      break;
    case stArc:
      ApplyArc(s, c, d);
      break;
    case stNSidePolygon:
    case stNSideStar: {
      lumitra::TSymbNSide& n = s.NSide();
      n.npCXY = P0;
      n.npRad = c.Has(1) ? c.Dist(1) : d;
      // A radius of 0 (P1 on the centre) gives no side count to scale by.
      n.npSideNum = c.Has(2) && n.npRad > 0.0
                        ? static_cast<uint8_t>(std::clamp(Round(c.Dist(2) / 2.0 / n.npRad * 32.0), 3.0, 32.0))
                        : 3;
      // The inner radius defaults to half the radius and never exceeds it.
      n.npInnRad = std::min(c.Has(3) ? c.Dist(3) : n.npRad / 2.0, n.npRad);
      break;
    }
    case stDiamond:
    case stRect: {
      lumitra::TSymbRect& r = s.Rect();
      r.rectCXY = P0;
      r.rectRadX = r.rectRadY = d;
      // With aCenterStart, P1's offsets are the half sizes. Otherwise P0 and P1 are opposite
      // corners; for example, (0,0) and (4,2) give centre (2,1) and radii 2 and 1.
      if (c.Has(1) && aCenterStart) {
        r.rectRadX = c.Dx(1);
        r.rectRadY = c.Dy(1);
      } else if (c.Has(1)) {
        r.rectCXY = TFPoint{(P0.X + c.P(1).X) / 2.0, (P0.Y + c.P(1).Y) / 2.0};
        r.rectRadX = c.Dx(1) / 2.0;
        r.rectRadY = c.Dy(1) / 2.0;
      }
      r.rectCornerRad = 0.0;
      break;
    }
    case stRndRect: {
      lumitra::TSymbRect& r = s.Rect();
      r.rectCXY = P0;
      r.rectRadX = c.Has(1) ? c.Dx(1) : d;
      r.rectRadY = c.Has(1) ? c.Dy(1) : d;
      const double small = std::min(r.rectRadX, r.rectRadY);
      // The corner radius is how far P2 lies inside the right edge, measured horizontally from the
      // centre. It defaults to a quarter of the smaller radius and never exceeds that radius.
      r.rectCornerRad = std::min(c.Has(2) ? std::max(0.0, r.rectRadX - c.Dx(2)) : small / 4.0, small);
      break;
    }
    case stSqrDonut:
    case stRndDonut: {
      lumitra::TSymbDonut& n = s.Donut();
      n.donutCXY = P0;
      n.donutOutRad = c.Has(1) ? c.Dist(1) : d;
      // The inner radius defaults to half the outer radius and is capped at the outer radius.
      n.donutInnRad = std::min(c.Has(2) ? c.Dist(2) : n.donutOutRad / 2.0, n.donutOutRad);
      break;
    }
    case stEllipse:
    case stOval: {
      lumitra::TSymbEllipse& e = s.Ellipse();
      e.ellipseCXY = P0;
      e.ellipseRadX = c.Has(1) ? c.Dx(1) : d;
      // Without P2 the Y radius equals the X radius, which gives a circle.
      e.ellipseRadY = c.Has(2) ? c.Dy(2) : e.ellipseRadX;
      break;
    }
    case stFreeHand:
    case stPoints:
    case stPolyLine:
    case stPolygon:
    case stBSPolyline:
    case stBSPolygon:
      ApplyPointList(s, aPoints, aDefaultSize);
      break;
    case stBSpline: {
      lumitra::TSymbBSpline& b = s.BSpline();
      b.bsXY1 = P0;
      // Points not yet clicked collapse onto the previous point.
      b.bsCP = c.Has(1) ? c.P(1) : b.bsXY1;
      b.bsXY2 = c.Has(2) ? c.P(2) : b.bsCP;
      break;
    }
    case stBzCurve: {
      lumitra::TSymbBzCurve& b = s.BzCurve();
      b.bcXY1 = P0;
      b.bcCP1 = c.Has(1) ? c.P(1) : b.bcXY1;
      b.bcCP2 = c.Has(2) ? c.P(2) : b.bcCP1;
      b.bcXY2 = c.Has(3) ? c.P(3) : b.bcCP2;
      break;
    }
    case stBezierPolyLine:
    case stBezierPolygon:
      ApplyBezierList(s, c);
      break;
    case stBarCode: {
      lumitra::TSymbBarCode& b = s.BarCode();
      b.brAnchorXY = P0;
      b.brWidth = c.Has(1) ? std::max(c.Dx(1), 5.0 * d) : d;
      b.brHeight = c.Has(1) ? std::max(c.Dy(1), 5.0 * d) : d;
      break;
    }
    case stNurbPolyLine:
    case stNurbPolygon: {
      lumitra::TNurbControlPointList& list = s.Nurbs().NurbCtrlPoints;
      M::Release_TNurbControlPointList(list);
      // The list is rebuilt from every click, each with weight 1.0.
      for (const TFPoint& p : aPoints) M::Add_TNurbControlPointList(list, p.X, p.Y, 1.0);
      break;
    }
    case stBitmap:
      s.Bitmap().bmpCenter = P0;
      break;
    case stOdbRndRect:
    case stOdbChamfRect: {
      lumitra::TSymbOdbRect& r = s.OdbRect();
      DefaultCorners(r.odbRectCorners);
      r.odbRectCXY = P0;
      r.odbRectRadX = c.Has(1) ? c.Dx(1) : d;
      r.odbRectRadY = c.Has(1) ? c.Dy(1) : d;
      const double small = std::min(r.odbRectRadX, r.odbRectRadY);
      r.odbRectCornerRad = std::min(c.Has(2) ? std::max(0.0, r.odbRectRadX - c.Dx(2)) : small / 4.0, small);
      break;
    }
    case stOdbOctagon:
    case stOdbHHexagon:
    case stOdbVHexagon: {
      lumitra::TSymbOdbSide& o = s.OdbSide();
      o.odbSideCXY = P0;
      o.odbSideWidth = c.Has(1) ? 2.0 * c.Dx(1) : d;
      o.odbSideHeight = c.Has(1) ? 2.0 * c.Dy(1) : d;
      // The side radius is how far P2 lies inside the width edge. It defaults to a quarter of the
      // smaller side.
      o.odbSideRad = c.Has(2) ? c.Edge(2, o.odbSideWidth) : std::min(o.odbSideWidth, o.odbSideHeight) / 4.0;
      break;
    }
    case stOdbButterfly:
    case stOdbSqrButterfly:
      s.OdbButterfly().odbBfrCXY = P0;
      // The diameter comes from P1's horizontal offset, defaulting to 2d.
      s.OdbButterfly().odbBfrDia = c.Has(1) ? 2.0 * c.Dx(1) : 2.0 * d;
      break;
    case stOdbTriangle: {
      lumitra::TSymbOdbTriangle& t = s.OdbTriangle();
      t.odbTriCXY = P0;
      t.odbTriBaseW = c.Has(1) ? 2.0 * c.Dx(1) : d;
      t.odbTriHeight = c.Has(1) ? 2.0 * c.Dy(1) : d;
      break;
    }
    case stOdbHalfOval: {
      lumitra::TSymbOdbHalfOval& h = s.OdbHalfOval();
      h.odbHlfOvalCXY = P0;
      h.odbHlfOvalWidth = c.Has(1) ? 2.0 * c.Dx(1) : d;
      h.odbHlfOvalHeight = c.Has(1) ? 2.0 * c.Dy(1) : d;
      break;
    }
    case stOdbRndThermalRnd:
    case stOdbRndThermalSqr:
    case stOdbSqrThermal:
    case stOdbSqrThermalOpen:
    case stOdbSqrRndThermal:
    case stOdbRndSqrThermal:
    case stOdbRndSqrThermalOpen:
      ApplyRoundThermal(s, c, d);
      break;
    case stOdbRectThermal:
    case stOdbRectThermalOpen:
    case stOdbRndRectThermal:
    case stOdbRndRectThermalOpen:
    case stOdbOvalThermal:
    case stOdbOvalThermalOpen:
      ApplyRectThermal(s, c, d);
      break;
    case stOdbMoire:
      ApplyMoire(s, c, d);
      break;
    case stOdbDrillHole:
      s.OdbDrillHole().odbHoleCXY = P0;
      s.OdbDrillHole().odbHoleDia = c.Has(1) ? 2.0 * c.Dist(1) : 2.0 * d;
      break;
    case stOdbSqrRndDonut:
    case stOdbRndSqrDonut: {
      lumitra::TSymbOdbDonut& n = s.OdbDonut();
      DefaultCorners(n.odbDonutCorners);
      n.odbDonutCXY = P0;
      n.odbDonutOutWDia = c.Has(1) ? 2.0 * c.Dist(1) : 2.0 * d;
      // The inner diameter defaults to half the outer diameter; unlike the plain donut, it is not
      // capped by the outer diameter.
      n.odbDonutInnHDia = c.Has(2) ? 2.0 * c.Dist(2) : n.odbDonutOutWDia / 2.0;
      n.odbDonutCornerRad = std::min(c.Has(3) ? c.Edge(3, n.odbDonutOutWDia) : d,
                                     std::min(n.odbDonutOutWDia, n.odbDonutInnHDia) / 2.0);
      break;
    }
    case stOdbRectDonut:
    case stOdbRndRectDonut:
    case stOdbOvalDonut: {
      lumitra::TSymbOdbDonut& n = s.OdbDonut();
      DefaultCorners(n.odbDonutCorners);
      n.odbDonutCXY = P0;
      n.odbDonutOutWDia = c.Has(1) ? 2.0 * c.Dx(1) : 2.0 * d;
      n.odbDonutInnHDia = c.Has(1) ? 2.0 * c.Dy(1) : 2.0 * d;
      // The line width is how far P2 lies inside the width edge, defaulting to d.
      n.odbDonutLineW = c.Has(2) ? c.Edge(2, n.odbDonutOutWDia) : d;
      n.odbDonutCornerRad = std::min(c.Has(3) ? c.Edge(3, n.odbDonutOutWDia) : d,
                                     std::min(n.odbDonutOutWDia, n.odbDonutInnHDia) / 2.0);
      break;
    }
    default:
      // Mix paths, groups, surfaces, symbol-layer references, free slots and
      // the reserved values: only the width and the extents change.
      break;
  }
}

// The point handle (cx + dx, cy + dy) turned by the symbol's angle about c.
TFPoint Turned(const TFPoint& c, double dx, double dy, double aDeg) {
  // The handle is rotated about c by aDeg, so handles follow a turned symbol.
  TFPoint r;
  M::RotateXY_Degree(c.X, c.Y, c.X + dx, c.Y + dy, aDeg, r.X, r.Y);
  return r;
}

// The point aMember of the list's first node; false for an empty list.
template <typename TList, typename TNode>
bool FirstPointOf(const TList& aList, TFPoint TNode::*aMember, TFPoint& aXY) {
  // For an empty list, aXY is left unchanged.
  if (!aList.head()) return false;
  aXY = aList.head()->*aMember;
  return true;
}

// The point a move to an anchor puts on the anchor; false for the types
// that do not move by it.
bool AnchorOf(const TVectSymbol& s, TFPoint& aXY) {
  using F = lumitra::TVectSymbolFamily;
  switch (s.Family()) {
    case F::Text:
      aXY = s.Text().txAnchorXY;
      return true;
    case F::Line:
      aXY = s.Line().lineSXY;
      return true;
    case F::Arc:
      aXY = s.Arc().arcStart;
      return true;
    case F::PointList:
      return FirstPointOf(s.PointList().Points, &TVecPoint::XY, aXY);
    case F::Nurbs:
      return FirstPointOf(s.Nurbs().NurbCtrlPoints, &TNurbControlPoint::nbCtrlXY, aXY);
    case F::BzCurve:
      aXY = s.BzCurve().bcXY1;
      return true;
    case F::BezierList:
      return FirstPointOf(s.BezierList().BzPoints, &TBzPoint::XY1, aXY);
    case F::MixList:
      if (!s.MixList().MixPoly.head()) return false;
      // For a mix path, the anchor is the start of its first element.
      TVectQueryer::GetTLineCurve_StartXY(*s.MixList().MixPoly.head(), aXY);
      return true;
    case F::BSpline:
      aXY = s.BSpline().bsXY1;
      return true;
    case F::BarCode:
      aXY = s.BarCode().brAnchorXY;
      return true;
    case F::Bitmap:
      aXY = s.Bitmap().bmpCenter;
      return true;
    case F::Group:
    case F::OutSymbolLayer:
    case F::None:
      return false;
    default:
      // The centred shapes and every ODB++ shape.
      return lumitra::SymbolCentre(s, aXY);
  }
}

void RecomputeExtents(TVectSymbol& s) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The four bounds are written to locals and then dropped; callers use this only for its effect
  // on s.
  TVectQueryer::GetMinMax_TVectSymbol(s, x0, y0, x1, y1, uInch, nullptr, nullptr, nullptr);
}

}  // namespace

void TVectUIEditor::InitialiseInstance() { TServiceFrame<TVectUIEditor>::InitialiseInstance(); }

// Returns the number of clicks that complete a type. Types with no fixed count, such as free-hand
// shapes and point lists, give 0.
int32_t TVectUIEditor::CreationPointCount(TVectSymbolType aType) {
  switch (aType) {
    case stPoint:
    case stBitmap:
      return 1;
    case stDiamond:
    case stRect:
    case stMixPolyLine:
    case stIslandHoleSurface:
    case stSymbolGroup:
    case stBarCode:
    case stOdbButterfly:
    case stOdbSqrButterfly:
    case stOdbTriangle:
    case stOdbHalfOval:
    case stOdbDrillHole:
      return 2;
    case stText:
    case stSqrLine:
    case stExtendSqrLine:
    case stRndLine:
    case stRectLine:
    case stNSidePolygon:
    case stRndRect:
    case stSqrDonut:
    case stRndDonut:
    case stEllipse:
    case stOval:
    case stBSpline:
    case stBSPolyline:
    case stBSPolygon:
    case stMixPolygon:
    case stNurbPolyLine:
    case stNurbPolygon:
    case stOdbRndRect:
    case stOdbChamfRect:
    case stOdbOctagon:
    case stOdbHHexagon:
    case stOdbVHexagon:
    case stOdbSqrRndDonut:
    case stOdbRectDonut:
    case stOdbOvalDonut:
      return 3;
    case stArc:
    case stNSideStar:
    case stBzCurve:
    case stBezierPolyLine:
    case stBezierPolygon:
    case stOdbRndSqrDonut:
    case stOdbRndRectDonut:
    case stOdbOvalThermal:
    case stOdbOvalThermalOpen:
      return 4;
    case stOdbRndThermalRnd:
    case stOdbRndThermalSqr:
    case stOdbSqrThermal:
    case stOdbSqrThermalOpen:
    case stOdbSqrRndThermal:
      return 5;
    case stOdbRectThermal:
    case stOdbRectThermalOpen:
      return 6;
    case stOdbMoire:
    case stOdbRndSqrThermal:
    case stOdbRndSqrThermalOpen:
    case stOdbRndRectThermal:
    case stOdbRndRectThermalOpen:
      return 7;
    default:
      return 0;
  }
}

bool TVectUIEditor::ControlPointsToTVectSymbol(const TDynFPoints& aCtrlPoints, int32_t aControlIndex,
                                               TVectSymbol& aVectSymb, double aDefaultSize, bool aCenterStart) {
  if (aCtrlPoints.empty()) return false;
  // Sizes derived from d stay above zero even when the default size is 0 or negative.
  const double d = aDefaultSize > 0.001 ? aDefaultSize : 0.001;
  const TVectSymbolType tp = aVectSymb.srSymbTp;
  const int32_t k = CreationPointCount(tp);
  // Example: stRect has k 2, so index 1, the second click, reaches k - 1 and completes the symbol.
  const int32_t index = std::clamp(aControlIndex, 0, k);
  // These types take any number of clicks, so they never report completion here.
  const bool neverDone = k == 0 || tp == stBezierPolyLine || tp == stBezierPolygon || tp == stNurbPolyLine ||
                         tp == stNurbPolygon;
  const bool done = !neverDone && index >= k - 1;

  // Cached outline polygons are dropped first, since the geometry is about to change.
  TVectManager::ReleaseDummyPolygons_TVectSymbol(aVectSymb);
  // Set before the rules run, so every type that does not set its own width keeps d.
  aVectSymb.srLineWidth = d;
  ApplyRule(aVectSymb, aCtrlPoints, d, aDefaultSize, aCenterStart);
  RecomputeExtents(aVectSymb);
  return done;
}

std::string TVectUIEditor::ControlPointToTVectSymbolProperty(int32_t aControlIndex, const TVectSymbol& aVectSymb) {
  if (aControlIndex < 0) return "";
  const auto i = static_cast<std::size_t>(aControlIndex);
  // An index beyond the list gives an empty name.
  auto pick = [i](std::initializer_list<const char*> names) -> std::string {
    return i < names.size() ? std::string(names.begin()[i]) : std::string();
  };
  switch (aVectSymb.srSymbTp) {
    case stText:
      return pick({"AnchorXY", "Width/Height", "Width Factor"});
    case stPoint:
      return pick({"AnchorXY"});
    case stSqrLine:
    case stExtendSqrLine:
    case stRndLine:
    case stRectLine:
      return pick({"SXY", "EXY", "Width"});
    case stArc:
      return pick({"SXY", "MXY", "EXY", "Width"});
    case stNSidePolygon:
    case stNSideStar:
      return pick({"CXY", "Radius", "Side Num", "Inn Radius"});
    case stDiamond:
    case stRect:
      return pick({"CXY", "Width/Height", "Width/Height"});
    case stRndRect:
      return pick({"CXY", "Width/Height", "Corner Radius"});
    case stSqrDonut:
    case stRndDonut:
      return pick({"CXY", "Out Radius", "Inn Radius"});
    case stEllipse:
    case stOval:
      return pick({"CXY", "X Radius", "Y Radius"});
    case stPoints:
    case stPolyLine:
    case stPolygon:
    case stBSPolyline:
    case stBSPolygon:
    case stMixPolyLine:
    case stMixPolygon:
      // Names count from 1, so index 0 is "P1".
      return lumitra::Format("P%d", aControlIndex + 1);
    case stBSpline:
      return pick({"XY1", "CP", "XY2"});
    case stBzCurve:
      return pick({"XY1", "CP1", "CP2", "XY2"});
    case stBezierPolyLine:
    case stBezierPolygon:
      if (i < 4) return pick({"XY1", "CP1", "CP2", "XY2"});
      // From index 4 on, the names repeat every three indices: 4 and 5 give "CP1", 6 gives "XY2",
      // 7 gives "CP1" again.
      return (i - 4) % 3 == 2 ? "XY2" : "CP1";
    case stIslandHoleSurface:
    case stSymbolGroup:
    case stDummy1:
    case stOutSymbolLayer:
    case stBitmap:
      return pick({"AnchorXY", "Scale"});
    case stBarCode:
      return pick({"AnchorXY", "Width/Height"});
    case stNurbPolyLine:
    case stNurbPolygon:
      return lumitra::Format("CP%d", aControlIndex + 1);
    case stOdbRndRect:
    case stOdbChamfRect:
      return pick({"CXY", "RadX/RadY", "Corner Radius"});
    case stOdbOctagon:
    case stOdbHHexagon:
    case stOdbVHexagon:
      return pick({"CXY", "Width/Height", "Side Radius"});
    case stOdbButterfly:
    case stOdbSqrButterfly:
    case stOdbDrillHole:
      return pick({"CXY", "Diameter"});
    case stOdbTriangle:
      return pick({"CXY", "Width", "Height"});
    case stOdbHalfOval:
      return pick({"CXY", "Width/Height", "Width/Height"});
    case stOdbRndThermalRnd:
    case stOdbRndThermalSqr:
    case stOdbSqrThermal:
    case stOdbSqrThermalOpen:
    case stOdbSqrRndThermal:
    case stOdbRndSqrThermal:
    case stOdbRndSqrThermalOpen:
      return pick({"CXY", "OutDia/Width", "InnDia/Height", "Gap", "Spoke Num", "Spoke Angle", "Corner Radius"});
    case stOdbRectThermal:
    case stOdbRectThermalOpen:
    case stOdbRndRectThermal:
    case stOdbRndRectThermalOpen:
    case stOdbOvalThermal:
    case stOdbOvalThermalOpen:
      return pick({"CXY", "Width/Height", "line Width", "Gap", "Spoke Num", "Spoke Angle", "Corner Radius"});
    case stOdbMoire:
      return pick({"CXY", "Diameter", "Ring Thickness", "Ring Gap", "Ring Num", "CrsHair Thick.", "CrsHair Lenght"});
    case stOdbSqrRndDonut:
    case stOdbRndSqrDonut:
      return pick({"CXY", "OutDia/W", "InnDia/H", "Corner Radius"});
    case stOdbRectDonut:
    case stOdbRndRectDonut:
    case stOdbOvalDonut:
      return pick({"CXY", "Width/Height", "Line Width", "Corner Radius"});
    default:  // stNone, stFreeHand, the reserved values
      return "";
  }
}

bool TVectUIEditor::TVectSymbolToControlPoints(const TVectSymbol& aVectSymb, TDynFPoints& aCtrlPoints) {
  const TVectSymbol& s = aVectSymb;
  const double deg = s.srDeg;
  switch (s.srSymbTp) {
    case stNone:
      return false;
    case stText: {
      const TFPoint a = s.Text().txAnchorXY;
      // The second handle sits at character height, turned by the symbol's angle.
      aCtrlPoints = {a, Turned(a, 0.0, s.Text().chrHeight, deg)};
      break;
    }
    case stPoint:
      aCtrlPoints = {s.Point().ptXY};
      break;
    case stSqrLine:
    case stExtendSqrLine:
    case stRndLine:
    case stRectLine: {
      const lumitra::TSymbLine& l = s.Line();
      TFPoint mid, side;
      // The third handle is a point half the line width out from the line.
      M::LineSidePoint(l.lineSXY.X, l.lineSXY.Y, l.lineEXY.X, l.lineEXY.Y, s.srLineWidth / 2.0, mid.X, mid.Y, side.X,
                       side.Y);
      aCtrlPoints = {l.lineSXY, l.lineEXY, side};
      break;
    }
    case stArc: {
      const lumitra::TSymbArc& a = s.Arc();
      TFPoint mid = a.arcStart, width;
      M::ArcMiddlePoint(a.arcCenter.X, a.arcCenter.Y, a.arcStart.X, a.arcStart.Y, a.arcEnd.X, a.arcEnd.Y, a.arcOrient,
                        mid.X, mid.Y);
      // The width handle is moved half the line width along the direction from the centre through
      // the arc's middle.
      M::VectorMoveAlong(a.arcCenter.X, a.arcCenter.Y, mid.X, mid.Y, mid.X, mid.Y, s.srLineWidth / 2.0, width.X,
                         width.Y);
      aCtrlPoints = {a.arcStart, mid, a.arcEnd, width};
      break;
    }
    case stNSidePolygon:
    case stNSideStar: {
      const lumitra::TSymbNSide& n = s.NSide();
      aCtrlPoints = {n.npCXY, Turned(n.npCXY, n.npRad, 0.0, deg), Turned(n.npCXY, n.npInnRad, 0.0, deg)};
      break;
    }
    case stDiamond:
    case stRect: {
      const lumitra::TSymbRect& r = s.Rect();
      aCtrlPoints = {r.rectCXY, Turned(r.rectCXY, r.rectRadX, 0.0, deg), Turned(r.rectCXY, 0.0, r.rectRadY, deg)};
      break;
    }
    case stRndRect: {
      const lumitra::TSymbRect& r = s.Rect();
      aCtrlPoints = {r.rectCXY, Turned(r.rectCXY, r.rectRadX, 0.0, deg), Turned(r.rectCXY, 0.0, r.rectRadY, deg),
                     Turned(r.rectCXY, r.rectRadX - r.rectCornerRad, r.rectRadY, deg)};
      break;
    }
    case stOdbRndRect:
    case stOdbChamfRect: {
      const lumitra::TSymbOdbRect& r = s.OdbRect();
      const TFPoint c = r.odbRectCXY;
      aCtrlPoints = {c, Turned(c, r.odbRectRadX, 0.0, deg), Turned(c, 0.0, r.odbRectRadY, deg),
                     Turned(c, r.odbRectRadX - r.odbRectCornerRad, r.odbRectRadY, deg)};
      break;
    }
    case stSqrDonut:
    case stRndDonut: {
      const lumitra::TSymbDonut& n = s.Donut();
      aCtrlPoints = {n.donutCXY, Turned(n.donutCXY, n.donutInnRad, 0.0, deg),
                     Turned(n.donutCXY, n.donutOutRad, 0.0, deg)};
      break;
    }
    case stEllipse:
    case stOval: {
      const lumitra::TSymbEllipse& e = s.Ellipse();
      // A Y radius of 0 is treated as equal to the X radius.
      const double ry = e.ellipseRadY == 0.0 ? e.ellipseRadX : e.ellipseRadY;
      aCtrlPoints = {e.ellipseCXY, Turned(e.ellipseCXY, e.ellipseRadX, 0.0, deg), Turned(e.ellipseCXY, 0.0, ry, deg)};
      break;
    }
    case stFreeHand:
    case stPoints:
    case stPolyLine:
    case stPolygon:
    case stBSPolyline:
    case stBSPolygon:
      aCtrlPoints.clear();
      for (const TVecPoint& p : s.PointList().Points) aCtrlPoints.push_back(p.XY);
      break;
    case stNurbPolyLine:
    case stNurbPolygon:
      aCtrlPoints.clear();
      for (const TNurbControlPoint& p : s.Nurbs().NurbCtrlPoints) aCtrlPoints.push_back(p.nbCtrlXY);
      break;
    case stBSpline:
      // Handles come in the order start, end, then control point, which is not the creation order.
      aCtrlPoints = {s.BSpline().bsXY1, s.BSpline().bsXY2, s.BSpline().bsCP};
      break;
    case stBzCurve:
      aCtrlPoints = {s.BzCurve().bcXY1, s.BzCurve().bcXY2, s.BzCurve().bcCP1, s.BzCurve().bcCP2};
      break;
    case stBarCode: {
      const TFPoint a = s.BarCode().brAnchorXY;
      aCtrlPoints = {a, Turned(a, 0.0, s.BarCode().brHeight, deg)};
      break;
    }
    default:
      break;
  }
  // Every type except stNone returns true, including types whose handles were left unchanged by
  // the default branch.
  return true;
}

void TVectUIEditor::UpdatePosition_TVectSymbol(TVectSymbol& aVectSymb, TFPoint anchorXY) {
  TVectSymbol& s = aVectSymb;
  switch (s.srSymbTp) {
    case stIslandHoleSurface:
    case stSymbolGroup: {
      // Groups move so that the lower-left corner of their extents lands on the point; for
      // example, left 2 and bottom 3 moved to (5,5) shift by (3,2).
      const double dx = anchorXY.X - s.srMinMax.Left, dy = anchorXY.Y - s.srMinMax.Bottom;
      for (TVectSymbol& member : s.Group().SymbolGrp) TVectEditor::Shift_TVectSymbol(member, dx, dy);
      // The group's own outline cache moves with its members.
      for (TDynFPoints& ring : s.srVectSymbDummyPolygons)
        for (TFPoint& p : ring) p = TFPoint{p.X + dx, p.Y + dy};
      RecomputeExtents(s);
      return;
    }
    case stOutSymbolLayer:
      // A symbol-layer reference without a layer is left where it is.
      if (s.OutSymbolLayer().pOutSymbolLayers) {
        s.OutSymbolLayer().tmpAnchorXY = anchorXY;
        RecomputeExtents(s);
      }
      return;
    default:
      break;
  }
  TFPoint anchor;
  // Types without an anchor, such as groups of other kinds or stNone, are not moved.
  if (!AnchorOf(s, anchor)) return;
  // Example: anchor (1,1) moved to (4,3) shifts the whole symbol by (3,2).
  const double dx = anchorXY.X - anchor.X, dy = anchorXY.Y - anchor.Y;
  TVectEditor::Shift_TVectSymbol(s, dx, dy);
  // The shift leaves a picture's centre where it is; here the centre is the
  // anchor, so it has to arrive at the point.
  if (s.srSymbTp == stBitmap) s.Bitmap().bmpCenter = anchorXY;
  RecomputeExtents(s);
}
