// Point tests and distances of TVectQueryer: whether a point lies inside a
// symbol grown by a tolerance, how far a point lies from a symbol, whether two
// placed objects touch, and picking the object under a point.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "M2dStepRepeater.h"
#include "VectGVariable.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"
#include "VectSymbolCreator.h"
#include "VectSymbolFields.h"

namespace {

using lumitra::InRange;

// Straight-line distance through std::hypot; for (0,0) and (3,4) it gives 5.
double Dist(const TFPoint& a, const TFPoint& b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

// Only the distance output of TM2dManager::DistanceL2P is kept; the other outputs land in locals
// that are thrown away.
double DistanceToSegment(const TFPoint& aXY, const TFPoint& s, const TFPoint& e) {
  double xc = 0.0, yc = 0.0, dist = 0.0, xp = 0.0, yp = 0.0;
  TM2dManager::DistanceL2P(s.X, s.Y, e.X, e.Y, aXY.X, aXY.Y, xc, yc, dist, xp, yp);
  return dist;
}

// A symbol's outline rings, copied out of the shared buffer so that a second
// decode does not overwrite them.
struct TRings {
  // rings[k] and holes[k] describe the same ring, so both vectors are pushed together and keep
  // equal length.
  std::vector<std::vector<TFPoint>> rings;
  std::vector<bool> holes;
};

// Reads ring k of the decoded buffer from the magnitude of starts[k] up to that of starts[k+1], or
// up to pointNum for the last ring, and copies it out before a later decode can reuse the shared
// buffers. Rings that are empty or run past pointNum are skipped. Returns false when decoding
// fails, when the count does not fit the buffer, or when no ring survives.
bool DecodeRings(TVectSymbol& aSymbol, TValueUnit aUnit, TRings& aRings) {
  // Reset first, so every false return leaves aRings empty rather than holding rings of an earlier
  // symbol.
  aRings = TRings{};
  TConstFPoints& points = SharedFPoints();
  TDynIntegers& starts = SharedPolygonStartIDs();
  int32_t pointNum = 0;
  bool hasHoles = false;
  if (!TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(aSymbol, aUnit, points, ScratchIslandHoles, starts,
                                                          pointNum, hasHoles, false, false, nullptr, nullptr,
                                                          nullptr, false, 0))
    return false;
  if (pointNum <= 0 || !points.Fits(0, pointNum)) return false;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    // The sign of a start marks a hole and its magnitude is the offset: starts {0, −12} with
    // pointNum 20 give an island of points 0..11 and a hole of points 12..19.
    const int32_t first = std::abs(starts[k]);
    const int32_t end = k + 1 < starts.size() ? std::abs(starts[k + 1]) : pointNum;
    if (first >= end || end > pointNum) continue;
    std::vector<TFPoint> ring;
    ring.reserve(static_cast<std::size_t>(end - first));
    for (int32_t i = first; i < end; ++i) ring.push_back(points[i]);
    aRings.rings.push_back(std::move(ring));
    // A ring is a hole if its start is negative or its flag is ihHole; the size check covers a
    // flag vector shorter than starts. A hole starting at index 0 can only be marked by its flag,
    // since −0 is 0.
    aRings.holes.push_back(starts[k] < 0 || (k < ScratchIslandHoles.size() && ScratchIslandHoles[k] == ihHole));
  }
  return !aRings.rings.empty();
}

// Even-odd with the half-open edge rule, like the kernel's polygon test.
bool PointInRing(const TFPoint& p, const std::vector<TFPoint>& ring) {
  bool inside = false;
  const std::size_t n = ring.size();
  // Fewer than three points enclose no area, so such a ring never contains the point.
  if (n < 3) return false;
  // j trails i and starts at the last point, so the closing edge from the last point back to the
  // first is tested too.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const TFPoint& a = ring[i];
    const TFPoint& b = ring[j];
    // An edge counts when it straddles the horizontal through p and crosses it right of p; the
    // straddle test makes a.Y and b.Y differ, so the division is defined. For the unit square and
    // p at (0.5, 0.5), only the edge at x = 1 counts: one toggle, so p is inside.
    if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < (b.X - a.X) * (p.Y - a.Y) / (b.Y - a.Y) + a.X) inside = !inside;
  }
  return inside;
}

// Inside more island rings than hole rings (a point in a hole is outside),
// or closer than aTol to any edge.
bool PointInRings(const TFPoint& p, const TRings& r, double aTol) {
  // Counts the rings containing p by kind, so overlapping islands and holes are settled by
  // comparing the two counts.
  int32_t islands = 0, holes = 0;
  for (std::size_t k = 0; k < r.rings.size(); ++k) {
    const std::vector<TFPoint>& ring = r.rings[k];
    // Edge proximity is checked before containment: a point within aTol of any edge, a hole's edge
    // included, is inside. With aTol 0 this step is skipped.
    if (aTol > 0.0)
      for (std::size_t i = 0; i < ring.size(); ++i)
        if (DistanceToSegment(p, ring[i], ring[(i + 1) % ring.size()]) < aTol) return true;
    // A point in a donut's hole lies in the outer island and in the inner hole, 1 against 1, so it
    // is outside; a point in the donut's band counts 1 against 0.
    if (PointInRing(p, ring)) ++(r.holes[k] ? holes : islands);
  }
  return islands > holes;
}

bool SegmentsTouch(const TFPoint& a1, const TFPoint& a2, const TFPoint& b1, const TFPoint& b2) {
  // Twice the signed area of triangle o, a, b: positive when b lies left of the direction from o
  // to a, zero when the three points are collinear.
  auto cross = [](const TFPoint& o, const TFPoint& a, const TFPoint& b) {
    return (a.X - o.X) * (b.Y - o.Y) - (a.Y - o.Y) * (b.X - o.X);
  };
  // d1 and d2 place a1 and a2 against the line of b; d3 and d4 place b1 and b2 against the line of
  // a.
  const double d1 = cross(b1, b2, a1), d2 = cross(b1, b2, a2), d3 = cross(a1, a2, b1), d4 = cross(a1, a2, b2);
  // A proper crossing needs each segment's ends strictly on opposite sides of the other's line;
  // any zero falls through to the end-point tests below.
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  // Collinear or end-on contacts: an end lies on the other segment.
  constexpr double eps = 1e-10;
  // The tolerance is absolute, in the units of the points.
  return DistanceToSegment(a1, b1, b2) <= eps || DistanceToSegment(a2, b1, b2) <= eps ||
         DistanceToSegment(b1, a1, a2) <= eps || DistanceToSegment(b2, a1, a2) <= eps;
}

// The outline of a placed object in layer coordinates: a shape's symbol
// through its placement and moved to oCXY, a line or arc stroked with the
// width of its aperture.
bool PlacedRings(const TDynVectSymbols& aLyrSymbols, const TVectObject& aObj, TValueUnit aUnit, TRings& aRings) {
  // objVectSymbId indexes the layer's symbol table; any id outside it gives the default NoAperture
  // symbol.
  const bool known = aObj.objVectSymbId >= 0 && static_cast<std::size_t>(aObj.objVectSymbId) < aLyrSymbols.size();
  static const TVectSymbol NoAperture;
  const TVectSymbol& aperture = known ? aLyrSymbols[static_cast<std::size_t>(aObj.objVectSymbId)] : NoAperture;
  TVectSymbol stroke;
  switch (aObj.ObjType) {
    case otShape: {
      // A shape has no outline without its symbol.
      if (!known) return false;
      TVectSymbol copy;
      // The layer table is const while DecodeRings takes a mutable symbol, so the decode runs on a
      // copy.
      TVectManager::Assign_TVectSymbol(copy, aperture, std::string(), false);
      if (!DecodeRings(copy, aUnit, aRings)) return false;
      const bool placed = !TM2dQueryer::IsEmpty_TStepRepeat(aObj.objStepRepeat);
      const TFPoint c = aObj.Shape().oCXY;
      for (std::vector<TFPoint>& ring : aRings.rings)
        for (TFPoint& p : ring) {
          // The placement acts on symbol-local points before the shift by oCXY; ShapeHit undoes
          // the same two steps in reverse order.
          if (placed) p = TM2dStepRepeater::GetStepRepeatXY1(p, aObj.objStepRepeat);
          p.X += c.X;
          p.Y += c.Y;
        }
      return true;
    }
    case otLine: {
      const lumitra::TObjLine& l = aObj.Line();
      // A rectangular aperture strokes a rectangular line whose width and height are its doubled
      // half sizes, so rectRadX 0.005 gives width 0.01. Any other aperture strokes a round line of
      // twice FirstSizeAfterCentre.
      if (aperture.srSymbTp == stRect)
        TVectSymbolCreator::CreateLine(stroke, l.oLineSXY, l.oLineEXY, 2.0 * aperture.Rect().rectRadX, std::string(),
                                       2.0 * aperture.Rect().rectRadY, stRectLine);
      else
        TVectSymbolCreator::CreateLine(stroke, l.oLineSXY, l.oLineEXY, 2.0 * lumitra::FirstSizeAfterCentre(aperture),
                                       std::string(), 0.0, stRndLine);
      break;
    }
    case otArc: {
      const lumitra::TObjArc& a = aObj.Arc();
      // The arc's stroke width is twice FirstSizeAfterCentre whatever the aperture type, and the
      // arc keeps its own end type.
      TVectSymbolCreator::CreateArc(stroke, a.oArcStart, a.oArcEnd, a.oArcCXY,
                                    2.0 * lumitra::FirstSizeAfterCentre(aperture), a.oArcOrient, a.oArcEndType,
                                    std::string());
      break;
    }
  }
  // Shapes have returned already, so only lines and arcs reach here. A stroke that yields no
  // outline, such as a line of width 0, falls back to its centre line below.
  if (DecodeRings(stroke, aUnit, aRings)) return true;
  // A stroke of no width is its centre line.
  TConstFPoints& points = SharedFPoints();
  TDynIntegers& starts = SharedPolygonStartIDs();
  int32_t num = 0;
  TVectShapeDecoder::TVectSymbolToPolyLines(stroke, aUnit, points, ScratchIslandHoles, starts, num, 0, nullptr, false,
                                            nullptr, nullptr, nullptr, false);
  // At least two points are needed to make a segment.
  if (num < 2 || !points.Fits(0, num)) return false;
  aRings = TRings{};
  // The centre line becomes one island ring, which RingsTouch walks like any ring, including an
  // edge from its last point to its first.
  aRings.rings.emplace_back();
  for (int32_t i = 0; i < num; ++i) aRings.rings.back().push_back(points[i]);
  aRings.holes.push_back(false);
  return true;
}

// Contact is any crossing or touching of edges between a ring of a and a ring of b; failing that,
// one outline lying inside the other also counts.
bool RingsTouch(const TRings& a, const TRings& b) {
  for (const std::vector<TFPoint>& ra : a.rings)
    for (const std::vector<TFPoint>& rb : b.rings) {
      // A ring of fewer than two points has no edge to test.
      if (ra.size() < 2 || rb.size() < 2) continue;
      for (std::size_t i = 0; i < ra.size(); ++i)
        for (std::size_t j = 0; j < rb.size(); ++j)
          if (SegmentsTouch(ra[i], ra[(i + 1) % ra.size()], rb[j], rb[(j + 1) % rb.size()])) return true;
    }
  // No edges meet: one lies wholly inside the other, or they are apart.
  for (const std::vector<TFPoint>& ra : a.rings)
    if (!ra.empty() && PointInRings(ra.front(), b, 0.0)) return true;
  // This loop covers b lying inside a. When no edges meet, a ring lies wholly inside or wholly
  // outside the other outline, so testing one vertex is enough.
  for (const std::vector<TFPoint>& rb : b.rings)
    if (!rb.empty() && PointInRings(rb.front(), a, 0.0)) return true;
  return false;
}

// The arc's ring and sweep test.
bool InSideArc(const TFPoint& aXY, const TVectSymbol& aSymbol, double t) {
  const lumitra::TSymbArc& arc = aSymbol.Arc();
  const TFPoint& c = arc.arcCenter;
  // h is half the stroke width grown by the tolerance.
  const double h = aSymbol.srLineWidth / 2.0 + t;
  const double r = Dist(arc.arcStart, c);
  const double d = Dist(c, aXY);
  // Keeps only points in the band around the circle: r 10, width 2 and t 0.5 give h 1.5 and accept
  // distances from 8.5 to 11.5.
  if (r - h > d || d > r + h) return false;
  // An arc of radius 0 has no direction to test, so the band test alone decides.
  if (r <= 0.0) return true;
  // a is the angle a hit may run past either end: t over r for square ends, half the width plus t
  // over r for round ones. r 10 with half width plus t of 1.5 gives atan(0.15), about 0.149
  // radians.
  const double a = (arc.arcEndType == leSqrExtend || arc.arcEndType == leSqrFlat)
                       ? std::fabs(std::atan(t / r))
                       : std::fabs(std::atan((aSymbol.srLineWidth / 2.0 + t) / r));
  double sweep = 0.0, w = 0.0;
  const double ux = arc.arcStart.X - c.X, uy = arc.arcStart.Y - c.Y;
  // sweep and w are both measured from the start vector with the arc's orientation, so they
  // compare directly.
  TM2dManager::VectorsAngle_Radian_ByOrient(ux, uy, arc.arcEnd.X - c.X, arc.arcEnd.Y - c.Y, arc.arcOrient, sweep);
  TM2dManager::VectorsAngle_Radian_ByOrient(ux, uy, aXY.X - c.X, aXY.Y - c.Y, arc.arcOrient, w);
  // Within the sweep, or past the end by no more than a.
  if (std::fabs(w) <= std::fabs(sweep) + a) return true;
  // Before the start by no more than a, where the angle from the start has wrapped nearly a full
  // turn: a 0.1 and |w| = 2π − 0.05 leave 0.05, a hit.
  return std::fabs(2.0 * M_PI - std::fabs(w)) <= a;
}

// The quadrilateral of a text or bar code: the grown box turned by srDeg
// about the anchor; the point is turned back instead.
bool InSideTurnedBox(const TFPoint& aXY, const TFRect& aGrown, double aDeg, const TFPoint& anchor) {
  TFPoint p = aXY;
  // Near-zero turns skip the trigonometry and test the point as given.
  if (std::fabs(aDeg) > 1e-10) {
    // Turning by −aDeg about the anchor undoes the symbol's turn, so the point can be tested
    // against the unturned box.
    const double rad = -aDeg * M_PI / 180.0;
    const double dx = aXY.X - anchor.X, dy = aXY.Y - anchor.Y;
    p = TFPoint{anchor.X + dx * std::cos(rad) - dy * std::sin(rad), anchor.Y + dx * std::sin(rad) + dy * std::cos(rad)};
  }
  return TM2dQueryer::InSideTFRect(p, aGrown);
}

TFPoint OdbCentre(const TVectSymbol& s) {
  // Each ODB family keeps its centre in a field of its own; any other family gives a default
  // TFPoint.
  switch (s.Family()) {
    case lumitra::TVectSymbolFamily::OdbRect: return s.OdbRect().odbRectCXY;
    case lumitra::TVectSymbolFamily::OdbSide: return s.OdbSide().odbSideCXY;
    case lumitra::TVectSymbolFamily::OdbButterfly: return s.OdbButterfly().odbBfrCXY;
    case lumitra::TVectSymbolFamily::OdbTriangle: return s.OdbTriangle().odbTriCXY;
    case lumitra::TVectSymbolFamily::OdbHalfOval: return s.OdbHalfOval().odbHlfOvalCXY;
    case lumitra::TVectSymbolFamily::OdbThermal: return s.OdbThermal().odbThmlCXY;
    case lumitra::TVectSymbolFamily::OdbMoire: return s.OdbMoire().odbMorCXY;
    case lumitra::TVectSymbolFamily::OdbDrillHole: return s.OdbDrillHole().odbHoleCXY;
    case lumitra::TVectSymbolFamily::OdbDonut: return s.OdbDonut().odbDonutCXY;
    default: return TFPoint{};
  }
}

// ---------------------------------------------------------------- picking

// The point lies closer than aTol to the arc's course (its whole sweep, not
// just its ends).
bool ArcHit(const lumitra::TObjArc& aArc, const TFPoint& aXY, double aTol) {
  // The ends are tested first, so a point near an end hits even outside the band or the sweep.
  if (Dist(aXY, aArc.oArcStart) < aTol || Dist(aXY, aArc.oArcEnd) < aTol) return true;
  const TFPoint& c = aArc.oArcCXY;
  const double r = Dist(aArc.oArcStart, c);
  const double d = Dist(aXY, c);
  // Written as a negated less-than, so a NaN distance is rejected too.
  if (!(std::fabs(d - r) < aTol)) return false;
  if (TM2dQueryer::IsEqual_TFPoint(aArc.oArcStart, aArc.oArcEnd)) return true;  // a full circle
  if (d == 0.0 || r == 0.0) return false;  // no direction: only the ends count, and they did not
  double sweep = 0.0, at = 0.0;
  TM2dManager::VectorsAngle_Radian_ByOrient(aArc.oArcStart.X - c.X, aArc.oArcStart.Y - c.Y, aArc.oArcEnd.X - c.X,
                                            aArc.oArcEnd.Y - c.Y, aArc.oArcOrient, sweep);
  TM2dManager::VectorsAngle_Radian_ByOrient(aArc.oArcStart.X - c.X, aArc.oArcStart.Y - c.Y, aXY.X - c.X,
                                            aXY.Y - c.Y, aArc.oArcOrient, at);
  // A sweep of π/2 and a point at π/4 from the start give |π/4| ≤ |π/2|, a hit.
  return std::fabs(at) <= std::fabs(sweep);
}

// The shape of a flashed symbol covers aXY: the point, taken back through
// the object's placement, lies inside the symbol's decoded outline (inside
// more islands than holes) or closer than aTol to one of its edges. The
// symbol's stored box, placed and grown by aTol, rules out far points
// cheaply; a symbol that decodes into nothing counts by that box.
bool ShapeHit(TVectLayer& aVectLyr, const TVectObject& aObj, const TFPoint& aXY, double aTol) {
  // A shape whose symbol id is outside the layer table is never hit.
  if (!InRange(aObj.objVectSymbId, aVectLyr.LyrVectSymbols.size())) return false;
  TVectSymbol& symbol = aVectLyr.LyrVectSymbols[static_cast<std::size_t>(aObj.objVectSymbId)];
  const lumitra::TObjShape& shape = aObj.Shape();
  const bool placed = !TM2dQueryer::IsEmpty_TStepRepeat(aObj.objStepRepeat);

  // The stored symbol box is placed and shifted like the outline, so it can reject far points
  // before any decoding.
  TFRect box = symbol.srMinMax;
  if (placed) {
    double c = 1.0, s = 0.0;
    // c and s start as 1 and 0 and are not read afterwards.
    box = TM2dStepRepeater::GetStepRepeatMinMax(box, aObj.objStepRepeat, c, s);
  }
  box = TFRect{box.Left + shape.oCXY.X, box.Top + shape.oCXY.Y, box.Right + shape.oCXY.X, box.Bottom + shape.oCXY.Y};
  // Orders the edges so that Left ≤ Right and Bottom ≤ Top, which the grown box below assumes.
  TM2dManager::RegularMinMax(box.Left, box.Bottom, box.Right, box.Top);
  // A box with no extent in either direction filters nothing and is not used as the fallback
  // answer.
  const bool hasBox = box.Right > box.Left || box.Top > box.Bottom;
  // A box of [0,1]×[0,2] with aTol 0.1 grows to [−0.1,1.1]×[−0.1,2.1].
  const TFRect grown{box.Left - aTol, box.Top + aTol, box.Right + aTol, box.Bottom - aTol};
  if (hasBox && !TM2dQueryer::InSideTFRect(aXY, grown)) return false;

  // Takes the point back into symbol-local coordinates: the shift by oCXY is removed first, then
  // the placement is reversed, the reverse of how PlacedRings places points.
  TFPoint q{aXY.X - shape.oCXY.X, aXY.Y - shape.oCXY.Y};
  if (placed) q = TM2dStepRepeater::GetReverseStepRepeatXY1(q, aObj.objStepRepeat);

  TConstFPoints& points = SharedFPoints();
  TDynIntegers& starts = SharedPolygonStartIDs();
  int32_t pointNum = 0;
  bool hasHoles = false;
  // Decodes the stored symbol in the layer's data unit into the shared buffers.
  const bool decoded = TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(
      symbol, aVectLyr.LyrDataUnit, points, ScratchIslandHoles, starts, pointNum, hasHoles, false, false, nullptr,
      nullptr, nullptr, false, 0);
  if (!decoded || starts.empty() || pointNum <= 0 || !points.Fits(0, pointNum))
    return hasBox;  // within the tolerance of the box, which is all that is known

  int32_t islands = 0;
  int32_t holes = 0;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    // Same signed-start layout as DecodeRings: the magnitude is the offset, and a negative value
    // marks a hole.
    const int32_t first = std::abs(starts[k]);
    const int32_t end = k + 1 < starts.size() ? std::abs(starts[k + 1]) : pointNum;
    if (first >= end || end > pointNum) continue;
    for (int32_t i = first; i < end; ++i) {
      const TFPoint& a = points[i];
      // The last point pairs with the first, closing the ring.
      const TFPoint& b = points[i + 1 < end ? i + 1 : first];
      // Being close to any edge, a hole's included, is a hit at once.
      if (DistanceToSegment(q, a, b) < aTol) return true;
    }
    // Runs of one or two points count only by edge proximity.
    if (end - first < 3) continue;
    // The polygon test takes the ring's last index inclusive, hence end − 1.
    if (!TM2dPolygonManager::IsPtInPolygon_TConstFPonts(q, points, first, end - 1)) continue;
    const bool hole = starts[k] < 0 || (k < ScratchIslandHoles.size() && ScratchIslandHoles[k] == ihHole);
    ++(hole ? holes : islands);
  }
  // A point inside as many holes as islands, such as one in a donut's hole, is not hit.
  return islands > holes;
}

bool ObjectHit(TVectLayer& aVectLyr, const TVectObject& aObj, const TFPoint& aXY, double aTol) {
  switch (aObj.ObjType) {
    case otShape:
      return ShapeHit(aVectLyr, aObj, aXY, aTol);
    case otLine:
      // A line is hit by its centre line alone: aTol is the whole reach and the aperture width
      // plays no part.
      return DistanceToSegment(aXY, aObj.Line().oLineSXY, aObj.Line().oLineEXY) < aTol;
    case otArc:
      return ArcHit(aObj.Arc(), aXY, aTol);
  }
  // Any other object type is never hit.
  return false;
}

// The picked object as a stand-alone symbol and its placement.
void PickOutputs(const TVectLayer& aVectLyr, const TVectObject& aObj, TVectSymbol& aSymbol, TStepRepeat& aStpRpt) {
  static const TVectSymbol NoAperture;
  // An id outside the table yields the default NoAperture symbol, so the outputs are still filled.
  const TVectSymbol& aperture = InRange(aObj.objVectSymbId, aVectLyr.LyrVectSymbols.size())
                                    ? aVectLyr.LyrVectSymbols[static_cast<std::size_t>(aObj.objVectSymbId)]
                                    : NoAperture;
  switch (aObj.ObjType) {
    case otShape:
      // The shape's placement is returned with its shift moved by oCXY, so the copied symbol under
      // aStpRpt lands where the object lies.
      aStpRpt = aObj.objStepRepeat;
      aStpRpt.srShiftXY.X += aObj.Shape().oCXY.X;
      aStpRpt.srShiftXY.Y += aObj.Shape().oCXY.Y;
      TVectManager::Assign_TVectSymbol(aSymbol, aperture, std::string(), false);
      break;
    case otLine: {
      // Lines and arcs are built in layer coordinates, so they need no placement.
      aStpRpt = IdentityStepRepeat;
      const lumitra::TObjLine& l = aObj.Line();
      // oLineIsShapeEnd picks a rectangular line, otherwise an extended square line; PlacedRings
      // always uses the rectangular kind.
      if (aperture.srSymbTp == stRect)
        TVectSymbolCreator::CreateLine(aSymbol, l.oLineSXY, l.oLineEXY, 2.0 * aperture.Rect().rectRadX, std::string(),
                                       2.0 * aperture.Rect().rectRadY,
                                       l.oLineIsShapeEnd ? stRectLine : stExtendSqrLine);
      else
        TVectSymbolCreator::CreateLine(aSymbol, l.oLineSXY, l.oLineEXY, 2.0 * lumitra::FirstSizeAfterCentre(aperture),
                                       std::string(), 0.0, stRndLine);
      break;
    }
    case otArc: {
      aStpRpt = IdentityStepRepeat;
      const lumitra::TObjArc& a = aObj.Arc();
      TVectSymbolCreator::CreateArc(aSymbol, a.oArcStart, a.oArcEnd, a.oArcCXY,
                                    2.0 * lumitra::FirstSizeAfterCentre(aperture), a.oArcOrient, a.oArcEndType,
                                    std::string());
      break;
    }
  }
}

}  // namespace

// Works in inches. The symbol's box, grown by the tolerance, rules out far points, then a test
// fitted to the type decides. Empty symbols and symbols whose box cannot be made are outside.
bool TVectQueryer::InSideTVectSymbol(const TFPoint& aXY, TVectSymbol& aSymbol, double aTolerance) {
  const double t = aTolerance;
  if (IsEmpty_TVectSymbol(aSymbol)) return false;
  // A box whose Left is not below Right is taken as unset and recomputed in inches. A failed
  // recompute rejects the point, and srMinMax is read right after.
  if (!(aSymbol.srMinMax.Left < aSymbol.srMinMax.Right) &&
      !GetMinMax_TVectSymbol01(aSymbol, uInch, nullptr, nullptr, nullptr))
    return false;
  const TFRect& b = aSymbol.srMinMax;
  // The grown box keeps Y up: Top rises and Bottom falls by t.
  const TFRect grown{b.Left - t, b.Top + t, b.Right + t, b.Bottom - t};
  if (!TM2dQueryer::InSideTFRect(aXY, grown)) return false;
  switch (aSymbol.srSymbTp) {
    case stText:
      // Text and bar codes test the grown box turned about their anchors.
      return InSideTurnedBox(aXY, grown, aSymbol.srDeg, aSymbol.Text().txAnchorXY);
    case stBarCode:
      return InSideTurnedBox(aXY, grown, aSymbol.srDeg, aSymbol.BarCode().brAnchorXY);
    case stPoint:
      // A point symbol is hit inside its radius grown by t.
      return Dist(aXY, aSymbol.Point().ptXY) < aSymbol.Point().ptRad + t;
    case stArc:
      return InSideArc(aXY, aSymbol, t);
    case stSqrLine: case stExtendSqrLine: case stRndLine: case stRectLine:
    case stNSidePolygon: case stNSideStar: case stDiamond: case stRect: case stRndRect:
    case stSqrDonut: case stRndDonut: case stEllipse: case stOval: case stPolygon:
    case stIslandHoleSurface: case stSymbolGroup:
    case stOdbRndThermalRnd: case stOdbRndThermalSqr: {
      // The exact outline grown by the tolerance all round; holes (of a
      // donut, a surface, a thermal) are outside.
      TRings rings;
      // The exact outline is decoded in inches; a symbol that yields no rings is outside.
      if (!DecodeRings(aSymbol, uInch, rings)) return false;
      return PointInRings(aXY, rings, t);
    }
    default:
      return true;  // no finer outline: the grown box decides
  }
}

// The distance from aXY to a reference point or curve that depends on the family: most families
// measure to their centre or anchor, lists to a vertex, lines and arcs to their course. aDist is 0
// whenever false is returned.
bool TVectQueryer::DistancePointToTVectSymbol(const TFPoint& aXY, const TVectSymbol& aSymbol, double& aDist) {
  aDist = 0.0;
  if (IsEmpty_TVectSymbol(aSymbol)) return false;
  using F = lumitra::TVectSymbolFamily;
  switch (aSymbol.Family()) {
    case F::Text: aDist = Dist(aXY, aSymbol.Text().txAnchorXY); return true;
    case F::BarCode: aDist = Dist(aXY, aSymbol.BarCode().brAnchorXY); return true;
    // Measured to the circle's edge, so a point inside the circle gives a negative distance.
    case F::Point: aDist = Dist(aXY, aSymbol.Point().ptXY) - aSymbol.Point().ptRad; return true;
    case F::Line: aDist = DistanceToSegment(aXY, aSymbol.Line().lineSXY, aSymbol.Line().lineEXY); return true;
    case F::Arc: {
      const lumitra::TSymbArc& a = aSymbol.Arc();
      const double ux = a.arcStart.X - a.arcCenter.X, uy = a.arcStart.Y - a.arcCenter.Y;
      double sweep = 0.0, w = 0.0;
      TM2dManager::VectorsAngle_Radian_ByOrient(ux, uy, a.arcEnd.X - a.arcCenter.X, a.arcEnd.Y - a.arcCenter.Y,
                                                a.arcOrient, sweep);
      TM2dManager::VectorsAngle_Radian_ByOrient(ux, uy, aXY.X - a.arcCenter.X, aXY.Y - a.arcCenter.Y, a.arcOrient, w);
      // A point outside the sweep has no distance here and returns false; the negated less-than
      // also rejects NaN.
      if (!(std::fabs(w) < std::fabs(sweep))) return false;
      // The radial gap to the circle through the start: a centre distance of 12 and a radius of 10
      // give 2.
      aDist = std::fabs(Dist(aXY, a.arcCenter) - std::hypot(ux, uy));
      return true;
    }
    case F::NSide: aDist = Dist(aXY, aSymbol.NSide().npCXY); return true;
    case F::Rect: aDist = Dist(aXY, aSymbol.Rect().rectCXY); return true;
    case F::Donut: aDist = Dist(aXY, aSymbol.Donut().donutCXY); return true;
    case F::Ellipse:
      // The ellipse is measured as a circle of radius ellipseRadX.
      aDist = std::fabs(Dist(aXY, aSymbol.Ellipse().ellipseCXY) - aSymbol.Ellipse().ellipseRadX);
      return true;
    case F::PointList: {
      const TVecPoint* p = aSymbol.PointList().Points.head();
      if (!p) return false;
      double best = std::numeric_limits<double>::max();
      // The nearest listed vertex, not the nearest edge.
      for (; p; p = p->next) best = std::min(best, Dist(aXY, p->XY));
      aDist = best;
      return true;
    }
    case F::BezierList: {
      const TBzPoint* p = aSymbol.BezierList().BzPoints.head();
      if (!p) return false;
      // Only the first Bezier point is used.
      aDist = Dist(aXY, p->XY1);
      return true;
    }
    case F::MixList: {
      const TLineCurve* item = aSymbol.MixList().MixPoly.head();
      if (!item) return false;
      // Starts at the int32 maximum as a double; a list made only of Bezier items leaves that
      // value as the distance.
      double best = 2147483647.0;
      for (; item; item = item->next) switch (item->lLineType) {
          case ltPolyLine: {
            const lumitra::TLcPolyLine& pl = item->PolyLine();
            const int32_t n = std::clamp(pl.lPtNum, 0, static_cast<int32_t>(pl.lPoints.size()));
            for (int32_t i = 0; i < n; ++i) best = std::min(best, Dist(aXY, pl.lPoints[static_cast<std::size_t>(i)]));
            break;
          }
          case ltArc:
            // Arcs count by their two ends only.
            best = std::min({best, Dist(aXY, item->Arc().lArcSXY), Dist(aXY, item->Arc().lArcEXY)});
            break;
          case ltBzCurve:
            break;
        }
      aDist = best;
      return true;
    }
    case F::Group: {
      const TVectSymbol* first = aSymbol.Group().SymbolGrp.head();
      if (!first) return false;
      // Only the first member is measured, recursively.
      return DistancePointToTVectSymbol(aXY, *first, aDist);
    }
    case F::OutSymbolLayer: {
      const lumitra::TSymbOutSymbolLayer& o = aSymbol.OutSymbolLayer();
      if (!o.pOutSymbolLayers || o.OutSymbolLayerIndex < 0 ||
          static_cast<std::size_t>(o.OutSymbolLayerIndex) >= o.pOutSymbolLayers->size())
        return false;
      const TFRect& m = (*o.pOutSymbolLayers)[static_cast<std::size_t>(o.OutSymbolLayerIndex)].LyrMinMax;
      // The centre of the referenced layer's box.
      aDist = Dist(aXY, TFPoint{(m.Left + m.Right) / 2.0, (m.Bottom + m.Top) / 2.0});
      return true;
    }
    case F::Nurbs: {
      const TNurbControlPoint* p = aSymbol.Nurbs().NurbCtrlPoints.head();
      if (!p) return false;
      aDist = Dist(aXY, p->nbCtrlXY);
      return true;
    }
    case F::OdbRect: case F::OdbSide: case F::OdbButterfly: case F::OdbTriangle: case F::OdbHalfOval:
    case F::OdbThermal: case F::OdbMoire: case F::OdbDrillHole: case F::OdbDonut:
      aDist = Dist(aXY, OdbCentre(aSymbol));
      return true;
    // These families give no distance.
    case F::None: case F::BzCurve: case F::BSpline: case F::Bitmap:
      return false;
  }
  return false;
}

bool TVectQueryer::IsIntersected_TVectObject(const TDynVectSymbols& aLyrSymbols, TVectObject& aObjA,
                                             TVectObject& aObjB) {
  // Both outlines are built in inches from the same symbol table; if either cannot be built, the
  // objects count as apart.
  TRings a, b;
  if (!PlacedRings(aLyrSymbols, aObjA, uInch, a) || !PlacedRings(aLyrSymbols, aObjB, uInch, b)) return false;
  return RingsTouch(a, b);
}

// ---------------------------------------------------------------- picking

bool TVectQueryer::GetPointer_TVectObject(TVectLayer& aVectLyr, const TFPoint& aXY, TVectObject*& pGetObj,
                                          double aSearchTol, TVectSymbol* pSymbol, TStepRepeat* pStpRpt,
                                          const TVectObjectTypes& aQueryObjectTypes, int32_t* pGetObjBlockId) {
  // Outputs are reset first, so every false return leaves them cleared.
  pGetObj = nullptr;
  if (pSymbol) TVectManager::Release_TVectSymbol(*pSymbol);
  if (pStpRpt) *pStpRpt = IdentityStepRepeat;
  if (IsEmpty_TVectLayer(aVectLyr)) return false;
  // An empty type set selects every type.
  const bool anyType = aQueryObjectTypes.IsEmpty();
  auto wanted = [&](TVectObjectType t) { return anyType || aQueryObjectTypes.Contains(t); };

  // The last marked hit that a walk unmarked; it is returned when no walk picks anything.
  TVectObject* passedOver = nullptr;
  // One walk over the candidates in order: marked hits are unmarked and
  // passed over, the first unmarked hit is picked and marked, so repeated
  // picks at one point step through the objects lying there.
  auto pass = [&]() -> bool {
    for (std::size_t b = 0; b < aVectLyr.LyrBlocks.size(); ++b)
      for (TBooleanLayer& bl : aVectLyr.LyrBlocks[b].lbBooleanLayers)
        for (TVectObject& obj : bl.BLyrObjects) {
          // Hidden objects, deleted objects and unwanted types are never hit.
          if (obj.objStates.Contains(ssHide) || obj.objStates.Contains(ssDel) || !wanted(obj.ObjType)) continue;
          if (!ObjectHit(aVectLyr, obj, aXY, aSearchTol)) continue;
          // objDummy marks the object picked last time. With hits A then B and no marks, the first
          // pick returns A and marks it; the next unmarks A and returns B.
          if (obj.objDummy != 0) {
            obj.objDummy = 0;
            passedOver = &obj;
            continue;
          }
          // Symbol and placement are filled only when both pointers are given.
          if (pSymbol && pStpRpt) PickOutputs(aVectLyr, obj, *pSymbol, *pStpRpt);
          obj.objDummy = 1;
          pGetObj = &obj;
          // b is the index of the block holding the object.
          if (pGetObjBlockId) *pGetObjBlockId = static_cast<int32_t>(b);
          return true;
        }
    return false;
  };

  bool picked = false;
  // A walk that picks nothing has cleared the mark of every hit, so the second walk, run when
  // shapes are wanted, picks the first hit again. Both walks test every wanted type.
  if (anyType || aQueryObjectTypes.Contains(otLine) || aQueryObjectTypes.Contains(otArc)) picked = pass();
  if (!picked && (anyType || aQueryObjectTypes.Contains(otShape))) picked = pass();
  // A passed-over object is returned unmarked, and the symbol and placement outputs keep their
  // reset values.
  if (!picked) pGetObj = passedOver;
  return pGetObj != nullptr;
}
