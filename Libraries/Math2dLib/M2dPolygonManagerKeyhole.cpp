// TM2dPolygonManager, second half: keyhole merging of outer rings and their
// holes, ordering rings from the top down, offset (buffer) outlines of rings
// and poly-lines, and the splitting of a self-crossing ring into its loops.
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "M2dRingMergeIndex.h"
#include "M2dShapeDecoder.h"
#include "MscMessageDefine.h"

namespace {

using Q = TM2dQueryer;
using PM = TM2dPolygonManager;

// Where the bridge ray of a keyhole ends: this far left of the outer ring.
constexpr double BridgeOvershoot = 0.0001;

// Index of "Polygon Merge" in the message nouns.
constexpr std::size_t NounPolygonMerge = 27;

// The ring with its closing point, without changing the caller's ring.
TDynFPoints ClosedCopy(const TDynFPoints& aRing) {
  TDynFPoints r = aRing;
  PM::AddFirstToEnd(r);
  return r;
}

// hy lies within lo .. hi (in either order), ends widened by the tolerance.
bool WithinSpan(double hy, double a, double b) {
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  return (hy >= lo || Q::IsEqual_Double(hy, lo)) && (hy <= hi || Q::IsEqual_Double(hy, hi));
}

// Whether the bridge ray from H leftwards to x = aRayEndX meets edge (a, b)
// as a keyhole bridge may: an edge with an end at or left of H whose Y span
// holds H's Y (a level edge only at H's own height). aP receives where, aD
// its distance from H.
bool BridgeMeets(const TFPoint& a, const TFPoint& b, const TFPoint& H, double aRayEndX, TFPoint& aP, double& aD) {
  const bool leftEnd = a.X < H.X || Q::IsEqual_Double(a.X, H.X) || b.X < H.X || Q::IsEqual_Double(b.X, H.X);
  if (!leftEnd) return false;
  if (Q::IsEqual_Double(a.Y, b.Y)) {
    if (!Q::IsEqual_Double(a.Y, H.Y)) return false;
  } else if (!WithinSpan(H.Y, a.Y, b.Y)) {
    return false;
  }
  double xc = 0.0, yc = 0.0;
  TLineIntersectionMode mode = lNoIntersection;
  if (!Q::Intersected_Line(a.X, a.Y, b.X, b.Y, H.X, H.Y, aRayEndX, H.Y, xc, yc, &mode)) return false;
  if (mode != lTouch && mode != lIntersection) return false;
  aP = TFPoint{xc, yc};
  aD = std::hypot(aP.X - H.X, aP.Y - H.Y);
  return true;
}

// The keyhole construction once the roles are known. False when the bridge
// ray meets no edge of the outer ring.
bool BuildKeyhole(const TDynFPoints& outer, double outerMinX, const TDynFPoints& hole, TDynFPoints& result) {
  const TFPoint H = hole.front();
  const double rayEndX = outerMinX - BridgeOvershoot;
  double best = lumitra::NoPointValue;
  std::size_t bestEdge = 0;
  TFPoint bestP{};
  bool found = false;
  for (std::size_t j = 0; j + 1 < outer.size(); ++j) {
    TFPoint P{};
    double d = 0.0;
    if (!BridgeMeets(outer[j], outer[j + 1], H, rayEndX, P, d)) continue;
    if (d < best) {
      best = d;
      bestEdge = j;
      bestP = P;
      found = true;
    }
  }
  if (!found) return false;

  result.clear();
  result.reserve(outer.size() + hole.size() + 2);
  result.insert(result.end(), outer.begin(), outer.begin() + static_cast<std::ptrdiff_t>(bestEdge) + 1);
  result.push_back(bestP);
  result.insert(result.end(), hole.rbegin(), hole.rend());
  result.push_back(bestP);
  result.insert(result.end(), outer.begin() + static_cast<std::ptrdiff_t>(bestEdge) + 1, outer.end());
  return true;
}

// The moved line of edge (a, b): outwards for a positive distance on a ring
// of the given orientation.
TLine ShiftedEdge(const TFPoint& a, const TFPoint& b, double aShiftSpace, TRotateOrient aOrient) {
  const double d = aOrient == oCCW ? aShiftSpace : -aShiftSpace;
  TLine l;
  TM2dManager::LineShift(a.X, a.Y, b.X, b.Y, d, l.sXY.X, l.sXY.Y, l.eXY.X, l.eXY.Y);
  return l;
}

// Adds the joint of two consecutive moved lines: their meeting point, or the
// arc about the unmoved corner from the end of the first to the start of the
// second. False when a corner arc cannot be flattened into the shared
// buffer.
bool AddJoint(TM2dShapeDecoder& decoder, const TLine& l1, const TLine& l2, const TFPoint& corner,
              TRotateOrient arcSense, TDynFPoints& out) {
  double xc = 0.0, yc = 0.0;
  if (Q::Intersected_Line(l1.sXY.X, l1.sXY.Y, l1.eXY.X, l1.eXY.Y, l2.sXY.X, l2.sXY.Y, l2.eXY.X, l2.eXY.Y, xc, yc)) {
    out.push_back(TFPoint{xc, yc});
    return true;
  }
  // The ends lie on the offset circle about the corner; a radius of nothing
  // leaves one point where the arc would be.
  if (Q::IsEqual_Double(Q::Distance(l1.eXY, corner), 0.0)) {
    out.push_back(l1.eXY);
    return true;
  }
  TConstFPoints& arc = SharedFPoints();
  int32_t n = 0;
  decoder.ArcToPolyLine01(corner, l1.eXY, l2.sXY, arcSense, arc, n);
  if (n <= 0) return false;
  out.insert(out.end(), arc.begin(), arc.begin() + n);
  return true;
}

TRotateOrient Opposite(TRotateOrient o) { return o == oCCW ? oCW : oCCW; }

// The ring or poly-line without repeated consecutive points: an edge of no
// length has no direction to move along.
TDynFPoints WithoutRepeats(const TDynFPoints& aPoints) {
  TDynFPoints r = aPoints;
  PM::RegularPolygon(r);
  return r;
}

// The offset ring of a closed ring of at least 3 points; false when the
// outlines or their joining fail.
bool OffsetRing(TDynFPoints& closedRing, double shiftL, TDynFPoints& result) {
  TDynFLines lines;
  TRotateOrient orient = oCCW;
  if (!PM::GetPolygonShiftOutlines(closedRing, shiftL, lines, orient)) return false;
  return PM::OutlinesToPolygon(closedRing, shiftL > 0.0, lines, result);
}

}  // namespace

// ---------------------------------------------------------------- ordering

void TM2dPolygonManager::ReSequencePolygonFromTopLeft(TDynFPoints& polygon, TFRect& minMax) {
  if (polygon.empty()) return;
  AddFirstToEnd(polygon);
  TFRect box{lumitra::ExtentStartMin, lumitra::ExtentStartMax, lumitra::ExtentStartMax, lumitra::ExtentStartMin};
  std::size_t start = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const TFPoint& p = polygon[i];
    box.Left = std::min(box.Left, p.X);
    box.Right = std::max(box.Right, p.X);
    box.Top = std::max(box.Top, p.Y);
    box.Bottom = std::min(box.Bottom, p.Y);
    if (i == 0) continue;
    const TFPoint& best = polygon[start];
    if (Q::IsEqual_Double(p.Y, best.Y)) {
      if (p.X < best.X) start = i;
    } else if (p.Y > best.Y) {
      start = i;
    }
  }
  minMax = box;
  if (start == 0) return;
  // Index 0 is the old closing duplicate of the last point and is dropped;
  // the start point closes the new ring.
  TDynFPoints r;
  r.reserve(polygon.size());
  r.insert(r.end(), polygon.begin() + static_cast<std::ptrdiff_t>(start), polygon.end());
  r.insert(r.end(), polygon.begin() + 1, polygon.begin() + static_cast<std::ptrdiff_t>(start));
  r.push_back(polygon[start]);
  polygon.swap(r);
}

void TM2dPolygonManager::ReOrderPolygons_DecTopY(TDynDynFPoints& aPolygons, TDynBooleans* PIsHoles) {
  if (aPolygons.size() < 2) return;
  struct TTop {
    std::size_t Index;
    double TopY;
  };
  std::vector<TTop> tops(aPolygons.size());
  for (std::size_t i = 0; i < aPolygons.size(); ++i) {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    Q::GetTDynPointsMinMax(aPolygons[i], minX, minY, maxX, maxY);
    tops[i] = TTop{i, maxY};
  }
  std::vector<TTop*> order(tops.size());
  for (std::size_t i = 0; i < tops.size(); ++i) order[i] = &tops[i];
  TUtyDataManager::DecSortDataByDoubleMember(order, &TTop::TopY);

  TDynDynFPoints rings(aPolygons.size());
  for (std::size_t i = 0; i < order.size(); ++i) rings[i] = std::move(aPolygons[order[i]->Index]);
  aPolygons.swap(rings);
  // A flag array of another length does not belong to these rings.
  if (PIsHoles && PIsHoles->size() == aPolygons.size()) {
    TDynBooleans flags(PIsHoles->size());
    for (std::size_t i = 0; i < order.size(); ++i) flags[i] = (*PIsHoles)[order[i]->Index];
    PIsHoles->swap(flags);
  }
}

// ---------------------------------------------------------------- keyhole merging

bool TM2dPolygonManager::MergeOutInnPolygon(TDynFPoints& OutPolygon, TDynFPoints& InnPolygon,
                                            TDynFPoints& tarPolygon) {
  // The target may be one of the rings (a growing keyhole ring merged into
  // itself), so it is only written once the result stands.
  if (&tarPolygon != &OutPolygon && &tarPolygon != &InnPolygon) tarPolygon.clear();
  if (OutPolygon.empty() || InnPolygon.empty()) {
    tarPolygon.clear();
    return false;
  }
  try {
    TFRect outBox{}, innBox{};
    OrientatePolygon(OutPolygon, oCCW);
    ReSequencePolygonFromTopLeft(OutPolygon, outBox);
    OrientatePolygon(InnPolygon, oCCW);
    ReSequencePolygonFromTopLeft(InnPolygon, innBox);

    TDynFPoints result;
    bool merged = false;
    if (IsPtInPolygon(InnPolygon.front(), OutPolygon))
      merged = BuildKeyhole(OutPolygon, outBox.Left, InnPolygon, result);
    else if (IsPtInPolygon(OutPolygon.front(), InnPolygon))
      merged = BuildKeyhole(InnPolygon, innBox.Left, OutPolygon, result);
    if (!merged) {
      tarPolygon.clear();
      return false;
    }
    tarPolygon = std::move(result);
    return true;
  } catch (const std::exception&) {
    tarPolygon.clear();
    return false;
  }
}

void TM2dPolygonManager::MergePolygons(TDynDynFPoints& aPolygons, TDynDynFPoints& newPolygons, int32_t /*aHostID*/) {
  using namespace lumitra::ringmerge;
  // Built aside: the caller may pass the same set twice.
  TDynDynFPoints out;
  if (aPolygons.empty()) {
    newPolygons.clear();
    return;
  }
  if (aPolygons.size() == 1) {
    out.push_back(aPolygons.front());
    newPolygons = std::move(out);
    return;
  }
  auto finish = [this] {
    if (FOnRunningProgress) FOnRunningProgress(std::string(), 0, nullptr);
  };
  try {
    ReOrderPolygons_DecTopY(aPolygons, nullptr);
    const std::size_t n = aPolygons.size() - 1;
    // Every ring after the first is tried by the first one, and a try turns
    // and restarts it in place: done once here for all of them.
    for (std::size_t k = 1; k <= n; ++k) NormaliseLikeMergeAttempt(aPolygons[k]);

    // A try merges ring k into the ring of j when k's top-left point lies
    // inside it, or the other way round. The two indices find every ring
    // for which either can hold: rings whose top-left point lies in j's box
    // and rings whose box holds j's top-left point.
    std::vector<TRingKey> keys(n + 1);
    std::vector<std::pair<TBox, int32_t>> points, boxes;
    for (std::size_t k = 1; k <= n; ++k) {
      keys[k] = KeyOf(aPolygons[k]);
      if (!keys[k].Valid) continue;
      points.emplace_back(PointBox(keys[k].TopLeft), static_cast<int32_t>(k));
      boxes.emplace_back(keys[k].Box, static_cast<int32_t>(k));
    }
    const TBoxTree pointTree(std::move(points));
    const TBoxTree boxTree(std::move(boxes));
    std::vector<bool> taken(aPolygons.size(), false);
    std::vector<int32_t> owner(aPolygons.size(), -1);
    std::vector<int32_t> candidates, merged;

    for (std::size_t j = 0; j < n; ++j) {
      if (taken[j]) continue;
      TDynFPoints work = aPolygons[j];
      if (j % 50 == 1 && FOnRunningProgress) {
        const double pct = lumitra::RoundHalfEven(static_cast<double>(j) / static_cast<double>(n) * 100.0);
        FOnRunningProgress(MessageNouns[NounPolygonMerge], static_cast<uint8_t>(pct), nullptr);
      }
      const TRingKey key = KeyOf(work);
      candidates.clear();
      if (key.Valid) {
        pointTree.CollectAbove(key.Box, static_cast<int32_t>(j), candidates);
        boxTree.CollectAbove(PointBox(key.TopLeft), static_cast<int32_t>(j), candidates);
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
      }
      // Rings plainly inside take one pass; otherwise (a ring holding this
      // one, reaching its top or crossing it) ring by ring, the keyhole ring
      // growing with every one.
      bool done = !key.Valid;
      if (!done) {
        NormaliseLikeMergeAttempt(work);
        if (candidates.empty()) {
          done = true;
        } else if (MergeIslandInOnePass(work, key, candidates, aPolygons, keys, boxTree, taken, owner,
                                        static_cast<int32_t>(j), merged)) {
          for (const int32_t p : merged) taken[static_cast<std::size_t>(p)] = true;
          done = true;
        }
      }
      if (!done) {
        for (std::size_t k = j + 1; k <= n; ++k) {
          if (taken[k]) continue;
          TDynFPoints keyhole;
          if (MergeOutInnPolygon(work, aPolygons[k], keyhole)) {
            taken[k] = true;
            work = std::move(keyhole);
          }
        }
      }
      taken[j] = true;
      out.push_back(std::move(work));
    }
    for (std::size_t k = 0; k <= n; ++k) {
      if (taken[k]) continue;
      taken[k] = true;
      out.push_back(aPolygons[k]);
    }
  } catch (...) {
    newPolygons.clear();
    finish();
    throw;
  }
  newPolygons = std::move(out);
  finish();
}

// ---------------------------------------------------------------- offset outlines

bool TM2dPolygonManager::GetPolygonShiftOutlines(TDynFPoints& polygon, double aShiftSpace, TDynFLines& aOutlines,
                                                 TRotateOrient& aOrient) {
  aOutlines.clear();
  if (polygon.size() < 3) return false;
  const bool wasOpen = !Q::IsEqual_TFPoint(polygon.back(), polygon.front());
  AddFirstToEnd(polygon);
  double area = 0.0;
  aOrient = GetPolygonOrientation_TDynFPoints(polygon, area);
  aOutlines.reserve(polygon.size());
  for (std::size_t i = 0; i + 1 < polygon.size(); ++i)
    aOutlines.push_back(ShiftedEdge(polygon[i], polygon[i + 1], aShiftSpace, aOrient));
  if (!aOutlines.empty()) aOutlines.push_back(aOutlines.front());
  if (wasOpen) polygon.pop_back();
  return aOutlines.size() >= 3;
}

bool TM2dPolygonManager::GetPolyLineShiftOutlines(TDynFPoints& polyline, double aShiftSpace, TDynFLines& aOutlines,
                                                  TRotateOrient& aOrient) {
  aOutlines.clear();
  if (polyline.size() < 3) return false;
  double area = 0.0;
  aOrient = GetPolygonOrientation_TDynFPoints(polyline, area);
  aOutlines.reserve(polyline.size() - 1);
  for (std::size_t i = 0; i + 1 < polyline.size(); ++i)
    aOutlines.push_back(ShiftedEdge(polyline[i], polyline[i + 1], aShiftSpace, aOrient));
  return aOutlines.size() >= 2;
}

bool TM2dPolygonManager::OutlinesToPolygon(const TDynFPoints& oPolygon, bool aBufferOut, const TDynFLines& aOutlines,
                                           TDynFPoints& nPolygon) {
  nPolygon.clear();
  if (aOutlines.size() < 3) return false;
  const TDynFPoints ring = ClosedCopy(oPolygon);
  if (ring.size() != aOutlines.size()) return false;
  double area = 0.0;
  const TRotateOrient orient = GetPolygonOrientation_TDynFPoints(ring, area);
  const TRotateOrient sense = aBufferOut ? orient : Opposite(orient);
  lumitra::TServiceRef<TM2dShapeDecoder> decoder;
  TDynFPoints out;
  for (std::size_t i = 0; i + 1 < aOutlines.size(); ++i)
    if (!AddJoint(*decoder, aOutlines[i], aOutlines[i + 1], ring[i + 1], sense, out)) return false;
  if (out.size() < 3) return false;
  nPolygon = std::move(out);
  return true;
}

bool TM2dPolygonManager::OutlinesToPolyLine(const TDynFPoints& oPolyLine, bool aBufferOut,
                                            const TDynFLines& aOutlines, TDynFPoints& nPolyLine) {
  nPolyLine.clear();
  if (aOutlines.size() < 2) return false;
  // Every joint is made about the poly-line point between its two lines.
  if (oPolyLine.size() < aOutlines.size()) return false;
  const bool closed = Q::IsEqual_TLine(aOutlines.front(), aOutlines.back());
  double area = 0.0;
  const TRotateOrient orient = GetPolygonOrientation_TDynFPoints(oPolyLine, area);
  const TRotateOrient sense = aBufferOut ? orient : Opposite(orient);
  lumitra::TServiceRef<TM2dShapeDecoder> decoder;
  TDynFPoints out;
  if (!closed) out.push_back(aOutlines.front().sXY);
  for (std::size_t i = 0; i + 1 < aOutlines.size(); ++i)
    if (!AddJoint(*decoder, aOutlines[i], aOutlines[i + 1], oPolyLine[i + 1], sense, out)) return false;
  if (closed) {
    if (!out.empty()) out.insert(out.begin(), out.back());
  } else {
    out.push_back(aOutlines.back().eXY);
  }
  if (out.size() < 2) return false;
  nPolyLine = std::move(out);
  return true;
}

void TM2dPolygonManager::PolygonBuffer(TDynFPoints& aPolygon, double shiftL, TDynFPoints& newPolygon,
                                       bool aSplitCrossedPolygons) {
  newPolygon.clear();
  if (aPolygon.size() < 3) return;
  if (Q::IsEqual_Double(shiftL, 0.0)) {
    newPolygon = aPolygon;
    return;
  }
  TDynFPoints ring = WithoutRepeats(aPolygon);
  AddFirstToEnd(ring);
  if (ring.size() < 4) return;
  TDynFPoints offset;
  if (!OffsetRing(ring, shiftL, offset)) return;
  if (aSplitCrossedPolygons) {
    TPolygonsList loopsA, loopsB;
    int32_t crossings = 0;
    if (DeComposePolygon01(offset, &loopsA, &loopsB, crossings) && !loopsA.empty() && loopsA.front())
      offset = *loopsA.front();
  }
  newPolygon = std::move(offset);
}

void TM2dPolygonManager::PolygonBuffer01(TDynFPoints& aPolygon, double shiftL, TDynDynFPoints& newPolygons,
                                         bool aSplitCrossedPolygons, TRotateOrients aValidPolygonOrientates) {
  newPolygons.clear();
  if (aPolygon.size() < 3) return;
  if (Q::IsEqual_Double(shiftL, 0.0)) {
    newPolygons.push_back(aPolygon);
    return;
  }
  if (aValidPolygonOrientates.IsEmpty()) aValidPolygonOrientates = TRotateOrients{oCCW, oCW};
  TDynFPoints ring = WithoutRepeats(aPolygon);
  AddFirstToEnd(ring);
  if (ring.size() < 4) return;
  TDynFPoints offset;
  if (!OffsetRing(ring, shiftL, offset)) return;
  TPolygonsList loopsA, loopsB;
  int32_t crossings = 0;
  if (!aSplitCrossedPolygons || !DeComposePolygon01(offset, &loopsA, &loopsB, crossings)) {
    newPolygons.push_back(std::move(offset));
    return;
  }
  if (aValidPolygonOrientates.Contains(oCCW))
    for (const auto& loop : loopsA)
      if (loop) newPolygons.push_back(*loop);
  if (aValidPolygonOrientates.Contains(oCW))
    for (const auto& loop : loopsB)
      if (loop) newPolygons.push_back(*loop);
}

void TM2dPolygonManager::PolyLineBuffer01(TDynFPoints& aPolyLine, double shiftL, TDynFPoints& bufferPolyLine) {
  bufferPolyLine.clear();
  if (aPolyLine.size() < 2) return;
  if (Q::IsEqual_Double(std::fabs(shiftL), 0.0)) {
    bufferPolyLine = aPolyLine;
    return;
  }
  TDynFPoints line = WithoutRepeats(aPolyLine);
  TDynFLines lines;
  TRotateOrient orient = oCCW;
  if (!GetPolyLineShiftOutlines(line, shiftL, lines, orient)) return;
  if (Q::IsEqual_TFPoint(line.front(), line.back()) && !Q::IsEqual_TLine(lines.front(), lines.back()))
    lines.push_back(lines.front());
  TDynFPoints out;
  if (OutlinesToPolyLine(line, shiftL > 0.0, lines, out)) bufferPolyLine = std::move(out);
}

// ---------------------------------------------------------------- loops of a self-crossing ring

bool TM2dPolygonManager::DeComposePolygon01(TDynFPoints& aPolygon, TPolygonsList* APolygonsList,
                                            TPolygonsList* BPolygonsList, int32_t& IntersectPoints) {
  IntersectPoints = 0;
  if (aPolygon.size() < 4) return false;
  if (!IsPolygonSelfIntersected(aPolygon)) return false;
  if (!APolygonsList || !BPolygonsList) return false;
  ClearPolygonsList(*APolygonsList);
  ClearPolygonsList(*BPolygonsList);

  struct TWork {
    TPointList List;
    int32_t Depth;
    // The first edge worth testing. The edges before it were tested against
    // every later edge and met none; cutting a loop out after them only
    // shortens edges they were tested against, so the search of the
    // remaining piece resumes there instead of starting over.
    std::ptrdiff_t Resume;
  };
  // Pieces wait on a stack instead of in nested calls: a ring of many
  // crossings is taken apart without growing the call stack. The remaining
  // piece goes on top of the loop cut off from it, so the loops come out in
  // the order a depth-first split gives them.
  std::vector<TWork> stack;
  {
    TPointList first;
    TM2dManager::Copy_TDynFPointsToPointList(aPolygon, &first);
    RegularPolygon_TPointList(&first);
    stack.push_back(TWork{std::move(first), 0, 0});
  }
  while (!stack.empty()) {
    TWork w = std::move(stack.back());
    stack.pop_back();
    TPointList& list = w.List;
    RegularPolygon_TPointList(&list);
    AddFirstToEnd_TPointList(&list);
    const std::ptrdiff_t m = static_cast<std::ptrdiff_t>(list.size());
    bool split = false;
    if (m > 4) {
      for (std::ptrdiff_t a = w.Resume; !split && a <= m - 4; ++a) {
        for (std::ptrdiff_t b = m - 2; !split && b >= a + 2; --b) {
          if (a == 0 && b == m - 2) continue;  // the first and last edge meet at the closing point
          const TFPoint& p1 = *list[static_cast<std::size_t>(a)];
          const TFPoint& p2 = *list[static_cast<std::size_t>(a + 1)];
          const TFPoint& p3 = *list[static_cast<std::size_t>(b)];
          const TFPoint& p4 = *list[static_cast<std::size_t>(b + 1)];
          double xc = 0.0, yc = 0.0;
          TLineIntersectionMode mode = lNoIntersection;
          if (!Q::Intersected_Line(p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y, p4.X, p4.Y, xc, yc, &mode)) continue;
          if (mode != lTouch && mode != lIntersection) continue;
          ++IntersectPoints;
          const TFPoint X{xc, yc};
          TPointList loop;
          loop.reserve(static_cast<std::size_t>(b - a + 1));
          loop.push_back(std::make_unique<TFPoint>(X));
          for (std::ptrdiff_t k = a + 1; k <= b; ++k) loop.push_back(std::move(list[static_cast<std::size_t>(k)]));
          list.erase(list.begin() + a + 1, list.begin() + b + 1);
          list.insert(list.begin() + a + 1, std::make_unique<TFPoint>(X));
          RegularPolygon_TPointList(&list);
          if (list.size() > 2) {
            stack.push_back(TWork{std::move(loop), w.Depth + 1, 0});
            stack.push_back(TWork{std::move(list), w.Depth, std::max<std::ptrdiff_t>(0, a - 1)});
          } else {
            stack.push_back(TWork{std::move(loop), w.Depth, 0});
          }
          split = true;
        }
      }
    }
    if (split) continue;
    TDynFPoints ring;
    TM2dManager::Copy_PointListToTDynFPoints(&list, ring);
    TPolygonsList& target = w.Depth % 2 == 0 ? *APolygonsList : *BPolygonsList;
    target.push_back(std::make_unique<TDynFPoints>(std::move(ring)));
  }
  RemoveFirstFromEnd(aPolygon);
  return !APolygonsList->empty() || !BPolygonsList->empty();
}

// ---------------------------------------------------------------- many holes in one pass

namespace lumitra {

namespace {

// Cells per edge of the grid: about one.
constexpr std::size_t MaxGridSide = 4096;

}  // namespace

TRingEdgeGrid::TRingEdgeGrid(const std::vector<const TDynFPoints*>& aRings, bool aLaterRingsBackwards)
    : FRings(aRings), FBackwards(aLaterRingsBackwards) {
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  bool any = false;
  for (std::size_t r = 0; r < FRings.size(); ++r) {
    const TDynFPoints& ring = *FRings[r];
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    if (Q::GetTDynPointsMinMax(ring, x0, y0, x1, y1)) {
      minX = any ? std::min(minX, x0) : x0;
      minY = any ? std::min(minY, y0) : y0;
      maxX = any ? std::max(maxX, x1) : x1;
      maxY = any ? std::max(maxY, y1) : y1;
      any = true;
    }
    for (std::size_t k = 0; k + 1 < ring.size(); ++k)
      FEdges.push_back(TEdge{WalkPoint(r, k), WalkPoint(r, k + 1), static_cast<uint32_t>(r), static_cast<uint32_t>(k)});
  }
  // Wider than the kernel's equality tolerance and than the rounding of
  // the coordinates, so that every edge a question may count is in its
  // cells.
  const double scale = std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY)});
  FEps = 1e-9 + scale * 1e-12;
  FMinX = minX - FEps;
  FMinY = minY - FEps;
  const double w = (maxX - minX) + 2.0 * FEps;
  const double h = (maxY - minY) + 2.0 * FEps;
  const double cells = static_cast<double>(std::max<std::size_t>(FEdges.size(), 1));
  const double side = std::sqrt(w * h / cells);
  // Cells along a side, from 1 to MaxGridSide (1 for sizes that are no
  // numbers).
  const auto cellsAlong = [](double aLength, double aSide) -> std::size_t {
    const double n = std::ceil(aLength / aSide);
    if (!(n > 1.0)) return 1;
    return n >= static_cast<double>(MaxGridSide) ? MaxGridSide : static_cast<std::size_t>(n);
  };
  FNX = cellsAlong(w, side);
  FNY = cellsAlong(h, side);
  FCellW = w / static_cast<double>(FNX);
  FCellH = h / static_cast<double>(FNY);

  FCellStart.assign(FNX * FNY + 1, 0);
  for (const TEdge& e : FEdges) ForEachCell(e, [&](std::size_t c) { ++FCellStart[c + 1]; });
  for (std::size_t c = 0; c < FNX * FNY; ++c) FCellStart[c + 1] += FCellStart[c];
  FCellEdges.resize(FCellStart.back());
  std::vector<uint32_t> fill(FCellStart.begin(), FCellStart.end() - 1);
  for (std::size_t i = 0; i < FEdges.size(); ++i)
    ForEachCell(FEdges[i], [&](std::size_t c) { FCellEdges[fill[c]++] = static_cast<uint32_t>(i); });
  FStamp.assign(FEdges.size(), 0);
}

const TFPoint& TRingEdgeGrid::WalkPoint(std::size_t aRing, std::size_t aIndex) const {
  const TDynFPoints& ring = *FRings[aRing];
  return (FBackwards && aRing > 0) ? ring[ring.size() - 1 - aIndex] : ring[aIndex];
}

std::size_t TRingEdgeGrid::Col(double x) const {
  const double c = std::floor((x - FMinX) / FCellW);
  if (!(c > 0.0)) return 0;
  return c >= static_cast<double>(FNX - 1) ? FNX - 1 : static_cast<std::size_t>(c);
}

std::size_t TRingEdgeGrid::Row(double y) const {
  const double r = std::floor((y - FMinY) / FCellH);
  if (!(r > 0.0)) return 0;
  return r >= static_cast<double>(FNY - 1) ? FNY - 1 : static_cast<std::size_t>(r);
}

// Every cell the edge passes, row by row: in each row the cells of the
// stretch of the edge inside that row's band, both widened by FEps.
template <class Fn>
void TRingEdgeGrid::ForEachCell(const TEdge& aEdge, Fn&& aFn) const {
  const TFPoint& a = aEdge.A;
  const TFPoint& b = aEdge.B;
  const double y0 = std::min(a.Y, b.Y) - FEps;
  const double y1 = std::max(a.Y, b.Y) + FEps;
  const std::size_t r0 = Row(y0), r1 = Row(y1);
  const double dy = b.Y - a.Y;
  for (std::size_t r = r0; r <= r1; ++r) {
    double xl = std::min(a.X, b.X), xr = std::max(a.X, b.X);
    if (r0 != r1 && std::fabs(dy) > FEps) {
      const double bandLo = std::max(y0, FMinY + static_cast<double>(r) * FCellH - FEps);
      const double bandHi = std::min(y1, FMinY + static_cast<double>(r + 1) * FCellH + FEps);
      const double t0 = std::clamp((bandLo - a.Y) / dy, 0.0, 1.0);
      const double t1 = std::clamp((bandHi - a.Y) / dy, 0.0, 1.0);
      const double x0 = a.X + t0 * (b.X - a.X), x1 = a.X + t1 * (b.X - a.X);
      xl = std::min(x0, x1);
      xr = std::max(x0, x1);
    }
    const std::size_t c0 = Col(xl - FEps), c1 = Col(xr + FEps);
    for (std::size_t c = c0; c <= c1; ++c) aFn(r * FNX + c);
  }
}

bool TRingEdgeGrid::Inside(const TFPoint& aPt, std::size_t aRing) {
  ++FQuestion;
  bool inside = false;
  const std::size_t row = Row(aPt.Y);
  for (std::size_t c = Col(aPt.X); c < FNX; ++c) {
    const std::size_t cell = row * FNX + c;
    for (uint32_t k = FCellStart[cell]; k < FCellStart[cell + 1]; ++k) {
      const uint32_t i = FCellEdges[k];
      const TEdge& e = FEdges[i];
      if (e.Ring != aRing || FStamp[i] == FQuestion) continue;
      FStamp[i] = FQuestion;
      // The rule of IsPtInPolygon, whose point i is the edge's later end.
      const TFPoint& pi = e.B;
      const TFPoint& pj = e.A;
      if ((pi.Y <= aPt.Y && aPt.Y < pj.Y) || (pj.Y <= aPt.Y && aPt.Y < pi.Y)) {
        const double x = pi.X + (pj.X - pi.X) / (pj.Y - pi.Y) * (aPt.Y - pi.Y);
        if (x > aPt.X) inside = !inside;
      }
    }
  }
  return inside;
}

bool TRingEdgeGrid::Bridge(std::size_t aFrom, double aRayEndX, std::size_t& aRing, std::size_t& aEdge,
                           TFPoint& aPoint) {
  ++FQuestion;
  const TFPoint H = WalkPoint(aFrom, 0);
  bool found = false;
  double best = 0.0;
  const std::size_t row = Row(H.Y);
  for (std::size_t c = Col(H.X + FEps) + 1; c-- > 0;) {
    const std::size_t cell = row * FNX + c;
    for (uint32_t k = FCellStart[cell]; k < FCellStart[cell + 1]; ++k) {
      const uint32_t i = FCellEdges[k];
      const TEdge& e = FEdges[i];
      if (e.Ring == aFrom || FStamp[i] == FQuestion) continue;
      FStamp[i] = FQuestion;
      TFPoint P{};
      double d = 0.0;
      if (!BridgeMeets(e.A, e.B, H, aRayEndX, P, d)) continue;
      const bool better = !found || d < best ||
                          (d == best && (e.Ring < aRing || (e.Ring == aRing && e.Index < aEdge)));
      if (!better) continue;
      found = true;
      best = d;
      aRing = e.Ring;
      aEdge = e.Index;
      aPoint = P;
    }
    // Every edge further left meets the ray left of this column.
    const double columnLeft = FMinX + static_cast<double>(c) * FCellW;
    if (found && best < H.X - columnLeft - FEps) break;
  }
  return found;
}

bool MergeHolesInOnePass(const TDynFPoints& aOuter, const std::vector<const TDynFPoints*>& aHoles,
                         TDynFPoints& aResult) {
  if (aOuter.size() < 2) return false;
  std::vector<const TDynFPoints*> rings;
  rings.reserve(aHoles.size() + 1);
  rings.push_back(&aOuter);
  for (const TDynFPoints* h : aHoles) {
    if (!h || h->size() < 2) return false;
    rings.push_back(h);
  }
  double outerMinX = aOuter.front().X;
  for (const TFPoint& p : aOuter) outerMinX = std::min(outerMinX, p.X);
  const double rayEndX = outerMinX - BridgeOvershoot;

  // Where each hole's bridge lands: on which ring, edge and where along it.
  struct TLanding {
    std::size_t Edge;
    double T;  // along the edge in walking order
    std::size_t Hole;
    TFPoint P;
  };
  TRingEdgeGrid grid(rings, true);
  std::vector<std::vector<TLanding>> landings(rings.size());
  for (std::size_t h = 1; h < rings.size(); ++h) {
    std::size_t ring = 0, edge = 0;
    TFPoint P{};
    if (!grid.Bridge(h, rayEndX, ring, edge, P)) return false;
    const TFPoint& a = grid.WalkPoint(ring, edge);
    const TFPoint& b = grid.WalkPoint(ring, edge + 1);
    const double len2 = (b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y);
    const double t = len2 > 0.0 ? ((P.X - a.X) * (b.X - a.X) + (P.Y - a.Y) * (b.Y - a.Y)) / len2 : 0.0;
    landings[ring].push_back(TLanding{edge, t, h, P});
  }
  for (auto& l : landings)
    std::sort(l.begin(), l.end(), [](const TLanding& x, const TLanding& y) {
      if (x.Edge != y.Edge) return x.Edge < y.Edge;
      if (x.T != y.T) return x.T < y.T;
      return x.Hole < y.Hole;
    });

  // The walk: each ring point by point; where a bridge lands, over to its
  // hole, round it, and back to the same point.
  struct TFrame {
    std::size_t Ring;
    std::size_t Point;     // the last point written
    std::size_t Landing;   // the next landing of the ring
    TFPoint Return;        // the bridge point to write when the ring is done
  };
  std::size_t total = 0;
  for (const TDynFPoints* r : rings) total += r->size() + 2;
  TDynFPoints out;
  out.reserve(total);
  std::vector<TFrame> stack{TFrame{0, 0, 0, TFPoint{}}};
  out.push_back(grid.WalkPoint(0, 0));
  std::size_t entered = 0;
  while (!stack.empty()) {
    TFrame& f = stack.back();
    const std::vector<TLanding>& ls = landings[f.Ring];
    if (f.Landing < ls.size() && ls[f.Landing].Edge == f.Point) {
      const TLanding& l = ls[f.Landing++];
      out.push_back(l.P);
      out.push_back(grid.WalkPoint(l.Hole, 0));
      ++entered;
      stack.push_back(TFrame{l.Hole, 0, 0, l.P});
      continue;
    }
    if (f.Point + 1 < rings[f.Ring]->size()) {
      out.push_back(grid.WalkPoint(f.Ring, ++f.Point));
      continue;
    }
    const bool isHole = f.Ring != 0;
    const TFPoint back = f.Return;
    stack.pop_back();
    if (isHole) out.push_back(back);
  }
  // A hole whose bridges run in a circle is never reached from the outer
  // ring.
  if (entered != aHoles.size()) return false;
  aResult = std::move(out);
  return true;
}

}  // namespace lumitra

namespace lumitra::ringmerge {

// The holes of one island merged in one pass (see MergeHolesInOnePass):
// the same holes as trying them one by one against the growing keyhole ring
// would take, decided by the same parity rule (inside the island, and
// inside none or an even number of the holes taken before it), and one
// keyhole ring built at the end. aCandidates are the island's candidate
// holes in index order; every one tried is turned and restarted in place,
// as a try does. False, with nothing taken, when a hole would widen the
// island's box or reach its top, when the island would go into a hole, or
// when the one-pass ring cannot be built: the caller then takes the holes
// one by one. aOwner marks the holes taken by island aIslandIndex.
bool MergeIslandInOnePass(TDynFPoints& aRing, const TRingKey& aKey, const std::vector<int32_t>& aCandidates,
                          TDynDynFPoints& aPolygons, const std::vector<TRingKey>& aKeys, const TBoxTree& aBoxTree,
                          const std::vector<bool>& aTaken, std::vector<int32_t>& aOwner, int32_t aIslandIndex,
                          std::vector<int32_t>& aMerged) {
  aMerged.clear();
  auto fail = [&] {
    for (const int32_t p : aMerged) aOwner[static_cast<std::size_t>(p)] = -1;
    aMerged.clear();
    return false;
  };
  TDynFPoints outer = aRing;
  NormaliseLikeMergeAttempt(outer);
  if (outer.size() < 4) return false;
  lumitra::TRingEdgeGrid islandEdges({&outer}, false);
  const TBox& ib = aKey.Box;
  const TFPoint topLeft = outer.front();
  std::vector<int32_t> covering;
  for (const int32_t p : aCandidates) {
    if (aTaken[static_cast<std::size_t>(p)]) continue;
    TDynFPoints& hole = aPolygons[static_cast<std::size_t>(p)];
    NormaliseLikeMergeAttempt(hole);
    if (hole.empty()) continue;
    const TBox& hb = aKeys[static_cast<std::size_t>(p)].Box;
    const TFPoint H = hole.front();
    bool inside = islandEdges.Inside(H, 0);
    covering.clear();
    aBoxTree.CollectAbove(PointBox(H), aIslandIndex, covering);
    for (const int32_t q : covering)
      if (q != p && aOwner[static_cast<std::size_t>(q)] == aIslandIndex &&
          TM2dPolygonManager::IsPtInPolygon(H, aPolygons[static_cast<std::size_t>(q)]))
        inside = !inside;
    if (!inside) {
      if (Touch(hb, PointBox(topLeft)) && TM2dPolygonManager::IsPtInPolygon(topLeft, hole)) return fail();
      continue;
    }
    if (!(hb.L >= ib.L && hb.R <= ib.R && hb.B >= ib.B && hb.T < ib.T - 1e-9)) return fail();
    aMerged.push_back(p);
    aOwner[static_cast<std::size_t>(p)] = aIslandIndex;
  }
  if (aMerged.empty()) return true;
  std::vector<const TDynFPoints*> holes;
  holes.reserve(aMerged.size());
  for (const int32_t p : aMerged) holes.push_back(&aPolygons[static_cast<std::size_t>(p)]);
  TDynFPoints ring;
  if (!lumitra::MergeHolesInOnePass(outer, holes, ring)) return fail();
  aRing = std::move(ring);
  return true;
}

}  // namespace lumitra::ringmerge
