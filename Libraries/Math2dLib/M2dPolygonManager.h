#pragma once
// TM2dPolygonManager: the kernel's work on closed rings: small in-place
// utilities (closing and opening a ring, dropping repeated points,
// reversing, orienting, turning and mirroring a run of points) and the ring
// predicates (orientation and area, point in polygon, concave vertex,
// segment against ring, ring against ring, self-intersection).
//
// A ring comes as a TDynFPoints, as a run of a TConstFPoints (first and last
// index, or first index and count), as a linked TVecPoint list, as a point
// list (items pointing to TFPoint records) or as an index list (buffer
// indices). It may or may not repeat its first point at its end; operations
// that need the closing point add it themselves and say when they leave a
// ring changed. Points are equal by the kernel's 1e-10 rule unless an
// operation says exact.
//
// Rules shared by every form:
//  - orientation: the shoelace sum S over the closed ring; oCW when S < 0,
//    else oCCW (also for a ring of fewer than 3 points, whose area is not
//    computed); the area is |S| / 2.
//  - point in polygon: even-odd, with the half-open edge test and no
//    tolerance, so a point on a left or bottom edge tends to count as inside
//    and one on a right or top edge as outside.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "M2dQueryer.h"
#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "UtyDataManager.h"
#include "UtyEvents.h"

class TM2dPolygonManager : public lumitra::TServiceFrame<TM2dPolygonManager> {
  friend class lumitra::TServiceFrame<TM2dPolygonManager>;

 public:
  static constexpr const char* UnitName = "M2dPolygonManage";

  // A point list owns its point records; a polygons list owns its rings.
  using TPointList = lumitra::TRecordList<TFPoint>;
  using TPolygonsList = lumitra::TRecordList<TDynFPoints>;

  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(TRunningProgressProc aProc) { FOnRunningProgress = std::move(aProc); }
  const TOnOutputLogInfoProc& OnOutputLogInfo() const { return FOnOutputLogInfo; }
  void SetOnOutputLogInfo(TOnOutputLogInfoProc aProc) { FOnOutputLogInfo = std::move(aProc); }

  // ------------------------------------------------------------ containers
  static void Clear(TDynDynFPoints& aPolygons);
  static void Clear(TDynFPoints& aPolygon);
  static void CopyTDynFPoints(const TDynFPoints& frPolygon, TDynFPoints& toPolygon);
  static void CopyTDynDynFPoints(const TDynDynFPoints& frPolygons, TDynDynFPoints& toPolygons,
                                 bool aReversePolygonSequence);
  // Frees every point and empties the list; nothing for null.
  static void ClearPointList(TPointList* pointList);
  static void ClearPolygonsList(TPolygonsList& PolygonsList);
  template <class T>
  static void SwapVariable(T& u, T& v) {
    using std::swap;
    swap(u, v);
  }
  // True for null or no items.
  template <class P>
  static bool IsEmpty(const std::vector<P>* aList) {
    return !aList || aList->empty();
  }

  // Appends the first point unless the ring is empty or already ends on it.
  static void AddFirstToEnd(TDynFPoints& polygon);
  // Drops the last point when it equals the first (a one-point ring
  // becomes empty).
  static void RemoveFirstFromEnd(TDynFPoints& polygon);
  static void AddFirstToEnd_TPointList(TPointList* aPointList);
  static void RemoveFirstFromEnd_TPointList(TPointList* aPointList);

  // Drops every point equal to the point before it in the input; the first
  // point stays, and so does a closing point. Nothing below 2 points.
  static void RegularPolygon(TDynFPoints& aPolygon);
  // The same on stID .. endID, compacted from stID; endID becomes the last
  // kept index. Nothing for a run of fewer than 3 points or outside the
  // buffer.
  static void RegularPolygon_TConstFPoints(TConstFPoints& aPolygon, int32_t& stID, int32_t& endID);
  // Exact comparison; repeated items are freed, and finally a last item
  // equal to the first. Nothing below 4 items.
  static void RegularPolygon_TPointList(TPointList* aPointList);
  // Closes the ring and reverses it; nothing for an empty ring.
  static void ReversePolygon(TDynFPoints& polygon);
  // Reverses (and so closes) the ring when its orientation is not orient.
  static void OrientatePolygon(TDynFPoints& polygon, TRotateOrient orient);

  // ------------------------------------------------------------ run transforms
  // Turns startPtID .. endPtID counter-clockwise about (aCX, aCY); nothing
  // for an angle of 0 (within the tolerance) or a run outside the buffer.
  static void RotatePolygon(TConstFPoints& aPolygon, int32_t startPtID, int32_t endPtID, double aCX, double aCY,
                            double aRotDeg);
  // X := 2 aCX - X on the run; nothing for a run outside the buffer.
  static void MirrorXPolygon(TConstFPoints& aPolygon, int32_t startPtID, int32_t endPtID, double aCX);

  // ------------------------------------------------------------ orientation and area
  // None of these changes the ring. With fewer than 3 points aArea keeps
  // its value (the linked form sets it to 0 first) and the answer is oCCW.
  static TRotateOrient GetPolygonOrientation_TDynFPoints(const TDynFPoints& polygon, double& aArea);
  // ptNum points from startID.
  static TRotateOrient GetPolygonOrientation_TConstFPoints(const TConstFPoints& polygon, int32_t startID,
                                                           int32_t ptNum, double& aArea);
  // The nodes from the head along next to the end of the list.
  static TRotateOrient GetPolygonOrientation_TVecPoints(const TVecPoint* aPointHead, const TVecPoint* aPointTail,
                                                        double& aArea);
  static void GetPolygonArea_TDynFPoints(const TDynFPoints& polygon, double& aArea);
  static void GetPolygonArea_TConstFPoints(const TConstFPoints& polygon, int32_t startID, int32_t ptNum,
                                           double& aArea);
  static void GetPolygonArea_TVecPoints(const TVecPoint* aPointHead, const TVecPoint* aPointTail, double& aArea);

  // ------------------------------------------------------------ point in polygon
  static bool IsPtInPolygon(const TFPoint& pt, const TDynFPoints& polygon);
  // The run startID .. endID.
  static bool IsPtInPolygon_TConstFPonts(const TFPoint& pt, const TConstFPoints& polygon, int32_t startID,
                                         int32_t endID);
  static bool IsPtInPolygon_PVecPoint(const TFPoint& pt, const TVecPoint* aPointHead, const TVecPoint* aPointTail);
  // A list of point pointers (owning or not); a null item ends the walk
  // with the parity reached so far.
  template <class P>
  static bool IsPtInPolygon_TList(const TFPoint& pt, const std::vector<P>& polygon);
  // The points aPolygon[aIndexList[k]]; an index outside the buffer gives
  // false.
  static bool IsPtInPolygon_IndexList(const TFPoint& pt, const TConstFPoints& aPolygon,
                                      const TDynIntegers& aIndexList);

  // ------------------------------------------------------------ concave vertex
  // True when the vertex turns against the ring's orientation (a straight
  // vertex is not concave); false below 3 points or for an index outside
  // the ring. The range form takes atID as a buffer index.
  static bool IsConcavePoint_TDynFPoints(const TDynFPoints& aPolygon, int32_t atID);
  static bool IsConcavePoint_TConstFPoints(const TConstFPoints& aPolygon, int32_t startID, int32_t endID,
                                           int32_t atID);

  // ------------------------------------------------------------ crossing tests
  // True at the first ring edge (the closing edge included when the ring is
  // open) that TM2dQueryer::Intersected_Line reports meeting the segment
  // with a mode in aValidModes.
  static bool IsLineCrossPolygon(double xs, double ys, double xe, double ye, const TDynFPoints& polygon,
                                 TLineIntersectionModes aValidModes);
  // The run stID .. eID with its closing edge eID -> stID; false below 3
  // points.
  static bool IsLineCrossPolygon_TConstFPoints(double xs, double ys, double xe, double ye,
                                               const TConstFPoints& polygon, int32_t stID, int32_t eID,
                                               TLineIntersectionModes aValidModes);
  // False below 2 items; a null item ends the test with false.
  template <class P>
  static bool IsLineCrossPolygon_TList(double xs, double ys, double xe, double ye, const std::vector<P>& polygon,
                                       TLineIntersectionModes aValidModes);
  // The edges from list position stID to the end of the list, then the
  // closing edge; false below 3 items, for stID > eID or eID - stID < 2.
  static bool IsLineCrossPolygon_IndexList(double xs, double ys, double xe, double ye, const TConstFPoints& aPolygon,
                                           const TDynIntegers& aIndexList, int32_t stID, int32_t eID,
                                           TLineIntersectionModes aValidModes);
  // Any edge of A meets any edge of B, whatever the mode. Both rings come
  // back without a repeated closing point.
  static bool IsPolygonAIntersectB(TDynFPoints& A, TDynFPoints& B);
  // The first intersecting pair (i < j) of the set; every ring comes back
  // without a repeated closing point.
  static bool IsPolygonsIntersected_TDynDynFPoints(TDynDynFPoints& allPolygons);
  // Two edges that are not neighbours touch or cross; at least four distinct
  // points are needed. The ring comes back without a repeated closing point.
  static bool IsPolygonSelfIntersected(TDynFPoints& polygon);
  // The run startID .. endID: only proper crossings count.
  static bool IsPolygonSelfIntersected_TConstFPoints(const TConstFPoints& polygon, int32_t startID, int32_t endID);

  // ------------------------------------------------------------ keyhole merging
  // (M2dPolygonManagerKeyhole.cpp)
  // A keyhole ring runs along the outer ring, crosses to a hole along a
  // zero-width bridge, runs once round the hole the other way and comes back
  // along the same bridge, so a plain polygon fill draws the hole.

  // Closes the ring and restarts it at its top-left point (the highest one,
  // of equally high ones the leftmost); the length stays. minMax receives
  // the ring's box. Nothing for an empty ring.
  static void ReSequencePolygonFromTopLeft(TDynFPoints& polygon, TFRect& minMax);
  // Sorts the rings by decreasing top Y, in place. The flags PIsHoles
  // points to move with their rings when there is one flag per ring.
  // Nothing below two rings.
  static void ReOrderPolygons_DecTopY(TDynDynFPoints& aPolygons, TDynBooleans* PIsHoles = nullptr);
  // tarPolygon receives the keyhole ring of whichever ring holds the other's
  // top-left point. Both rings come back counter-clockwise, closed and
  // restarted at their top-left points, also on false. False (and an empty
  // tarPolygon) for an empty ring, for rings of which neither lies in the
  // other, and when the bridge finds no outer edge.
  static bool MergeOutInnPolygon(TDynFPoints& OutPolygon, TDynFPoints& InnPolygon, TDynFPoints& tarPolygon);
  // newPolygons receives the rings with every ring that lies inside another
  // cut into it as a keyhole; each input ring ends in exactly one output
  // ring. aPolygons comes back sorted by decreasing top, the rings tried as
  // holes reoriented and restarted. Progress ("Polygon
  // Merge") is reported every 50 rings and once more at the end. aHostID
  // has no effect.
  void MergePolygons(TDynDynFPoints& aPolygons, TDynDynFPoints& newPolygons, int32_t aHostID = 0);

  // ------------------------------------------------------------ offset outlines
  // A positive distance moves outwards (away from the enclosed area), a
  // negative one inwards. Corner arcs are flattened by the shape decoder's
  // step rule into SharedFPoints, whose content they overwrite.

  // One moved line per edge of the ring (closed for the purpose, given back
  // as it came), then a copy of the first line; aOrient receives the ring's
  // orientation. False below 3 points.
  static bool GetPolygonShiftOutlines(TDynFPoints& polygon, double aShiftSpace, TDynFLines& aOutlines,
                                      TRotateOrient& aOrient);
  // One moved line per segment of the poly-line (no closing line); aOrient
  // is its orientation taken as a ring. False below 3 points.
  static bool GetPolyLineShiftOutlines(TDynFPoints& polyline, double aShiftSpace, TDynFLines& aOutlines,
                                       TRotateOrient& aOrient);
  // Joins the moved lines of oPolygon into the offset ring: where two
  // consecutive lines meet, their meeting point; elsewhere an arc about the
  // unmoved corner, in the ring's sense for an outward offset (aBufferOut),
  // else the other way. oPolygon, taken closed, must have one point per
  // line. False below 3 lines or 3 result points, or when a corner arc does
  // not fit the shared buffer.
  static bool OutlinesToPolygon(const TDynFPoints& oPolygon, bool aBufferOut, const TDynFLines& aOutlines,
                                TDynFPoints& nPolygon);
  // The same for a poly-line; it counts as closed when its first and last
  // lines are equal, and then begins and ends on the joint of the last pair.
  // An open one runs from the start of the first line to the end of the
  // last. False below 2 lines or 2 result points.
  static bool OutlinesToPolyLine(const TDynFPoints& oPolyLine, bool aBufferOut, const TDynFLines& aOutlines,
                                 TDynFPoints& nPolyLine);
  // The ring offset by shiftL with rounded outer corners; a distance of 0
  // copies it. With aSplitCrossedPolygons an offset ring that crosses itself
  // is cut back to its first loop. Repeated points of the ring take no part.
  // Nothing below 3 points.
  static void PolygonBuffer(TDynFPoints& aPolygon, double shiftL, TDynFPoints& newPolygon,
                            bool aSplitCrossedPolygons);
  // The same into a set: with aSplitCrossedPolygons, the loops of a self-
  // crossing offset ring at even nesting depth when oCCW is valid, then
  // those at odd depth when oCW is (an empty set of orientations is both).
  static void PolygonBuffer01(TDynFPoints& aPolygon, double shiftL, TDynDynFPoints& newPolygons,
                              bool aSplitCrossedPolygons,
                              TRotateOrients aValidPolygonOrientates = TRotateOrients());
  // The poly-line offset sideways by shiftL, to the outside of the way it
  // turns as a ring; a distance of 0 copies it. Repeated points take no
  // part. Nothing below 2 points; a two-point line has no offset (the
  // outlines need 3 points).
  static void PolyLineBuffer01(TDynFPoints& aPolyLine, double shiftL, TDynFPoints& bufferPolyLine);
  // Splits a self-crossing ring at its crossings into loops: loops at even
  // nesting depth go to APolygonsList, at odd depth to BPolygonsList (both
  // emptied first), each closed. IntersectPoints counts the crossings used.
  // False unless the ring has 4 points, crosses itself (the test drops its
  // closing point) and both lists are given. Pieces wait on a work stack,
  // so deeply nested loops do not deepen the call stack.
  static bool DeComposePolygon01(TDynFPoints& aPolygon, TPolygonsList* APolygonsList,
                                 TPolygonsList* BPolygonsList, int32_t& IntersectPoints);

  // ------------------------------------------------------------ splitting and grid grouping
  // (M2dPolygonManagerSplit.cpp)
  // The ring is the run startPtID .. endPtID, closed from its last point back
  // to its first (a repeated closing point stays a vertex of its own). Pieces
  // are appended to the emptied nPolygons as copies of the buffer's points,
  // the piece cut off first, then the remainder. A cut runs along a diagonal
  // between two vertices that are not ring neighbours; it crosses no ring
  // edge (an edge ending where it ends only touches it), passes through no
  // other vertex, and its middle lies inside the ring and on no edge. A
  // vertex is reflex when it turns against the orientation of the whole
  // ring. Working lists wait on a work stack.

  // Pieces of at most aMaxPointNum points: cut at the first reflex vertex
  // along its first qualifying diagonal (forward, then backward), a convex
  // list halved. A list with a reflex vertex and no qualifying diagonal
  // yields no piece. True for two or more pieces; false for a run outside
  // the buffer, of fewer than 3 points or aMaxPointNum below 3.
  static bool PolygonSplit(const TConstFPoints& aPolygon, int32_t startPtID, int32_t endPtID, int32_t aMaxPointNum,
                           TDynDynFPoints& nPolygons);
  // Convex pieces. Repeated points are first removed from the run in place
  // (the caller's buffer is compacted; the arguments stay as they were).
  // True when at least one piece was written.
  static bool PolygonToConvexPolygons(TConstFPoints& aPolygon, int32_t startPtID, int32_t endPtID,
                                      TDynDynFPoints& nPolygons);
  // A triangle or a convex ring becomes the only piece, anything else no
  // piece; true only for two or more pieces, which it never makes.
  static bool PolygonToConvexPolygons01(const TConstFPoints& aPolygon, int32_t startPtID, int32_t endPtId,
                                        TDynDynFPoints& nPolygons);
  // Not provided: nTriangles is emptied and the answer is false.
  static bool PolygonToTriangles(const TConstFPoints& aPolygon, int32_t startPtID, int32_t endPtID,
                                 TDynDynFPoints& nTriangles);
  // Sorts the rings into square cells of width grdW laid from the lower left
  // corner (aMinX, aMinY) of the rings' total box: rows by Y, cells by X,
  // round(extent / grdW) + 1 of each (one cell for a single ring). Each cell
  // lists, in ring order, every ring whose box overlaps or touches it. A ring
  // whose box has no positive width or height counts towards nothing and is
  // listed nowhere. The four extents are 0 and the grid empty for no rings,
  // a grid width not above 0 or no countable ring; a grid of more than
  // 2,000,000 cells is not built (false, extents kept). True when a grid was
  // built.
  static bool GroupPolygons_Grid(const TDynDynFPoints& allPolygons, double grdW, double& aMinX, double& aMinY,
                                 double& aMaxX, double& aMaxY, TDynDynGrids& aGridGroup);

 protected:
  TM2dPolygonManager() = default;
  void InitialiseInstance() override;

  // Convex pieces of the ring the buffer indices of aIndexList describe,
  // taken in the orientation aOrient of the whole ring; true when it wrote
  // at least one piece. The list is used up.
  static bool PolygonToConvexPolygons_IndexList(TRotateOrient aOrient, const TConstFPoints& aPolygon,
                                                TDynDynFPoints& nPolygons, TDynIntegers& aIndexList);

  // Edge (a, b) against the segment: met with a mode in aValidModes.
  static bool EdgeMeetsSegment(const TFPoint& a, const TFPoint& b, double xs, double ys, double xe, double ye,
                               TLineIntersectionModes aValidModes);

  int32_t mM2dPolygonManager = 0;
  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;
};

// ---------------------------------------------------------------- list forms

template <class P>
bool TM2dPolygonManager::IsPtInPolygon_TList(const TFPoint& pt, const std::vector<P>& polygon) {
  bool inside = false;
  const std::size_t n = polygon.size();
  if (n == 0) return false;
  std::size_t j = n - 1;
  for (std::size_t i = 0; i < n; j = i++) {
    if (!polygon[i] || !polygon[j]) return inside;
    const TFPoint& pi = *polygon[i];
    const TFPoint& pj = *polygon[j];
    if ((pi.Y <= pt.Y && pt.Y < pj.Y) || (pj.Y <= pt.Y && pt.Y < pi.Y)) {
      const double x = pi.X + (pj.X - pi.X) / (pj.Y - pi.Y) * (pt.Y - pi.Y);
      if (x > pt.X) inside = !inside;
    }
  }
  return inside;
}

template <class P>
bool TM2dPolygonManager::IsLineCrossPolygon_TList(double xs, double ys, double xe, double ye,
                                                  const std::vector<P>& polygon,
                                                  TLineIntersectionModes aValidModes) {
  const std::size_t n = polygon.size();
  if (n < 2) return false;
  for (const auto& p : polygon)
    if (!p) return false;
  for (std::size_t k = 0; k + 1 < n; ++k)
    if (EdgeMeetsSegment(*polygon[k], *polygon[k + 1], xs, ys, xe, ye, aValidModes)) return true;
  if (!TM2dQueryer::IsEqual_TFPoint(*polygon[n - 1], *polygon[0]))
    return EdgeMeetsSegment(*polygon[n - 1], *polygon[0], xs, ys, xe, ye, aValidModes);
  return false;
}

namespace lumitra {

// The edges of a few closed rings (first point repeated last) in a uniform
// grid, for the many ray questions of keyhole merging: each question looks
// only at the cells along its ray, so n questions over rings of n edges
// cost about n cells each side instead of n edges each. A hole ring is
// stored as a keyhole ring walks it: backwards (clockwise).
class TRingEdgeGrid {
 public:
  // aRings[0] is walked forwards, every later ring backwards when
  // aLaterRingsBackwards is set. The rings must outlive the grid.
  TRingEdgeGrid(const std::vector<const TDynFPoints*>& aRings, bool aLaterRingsBackwards);

  // TM2dPolygonManager::IsPtInPolygon of aPt against ring aRing, by the
  // same crossing rule.
  bool Inside(const TFPoint& aPt, std::size_t aRing);

  // The keyhole bridge of ring aFrom (from its first point leftwards to
  // x = aRayEndX): the nearest edge of another ring that the ray meets, by
  // the rule of TM2dPolygonManager::MergeOutInnPolygon, the earlier ring
  // and edge winning a tie. aEdge counts in walking order; aPoint is where
  // the ray meets it. False when the ray meets no edge.
  bool Bridge(std::size_t aFrom, double aRayEndX, std::size_t& aRing, std::size_t& aEdge, TFPoint& aPoint);

  // Point aIndex of ring aRing in walking order.
  const TFPoint& WalkPoint(std::size_t aRing, std::size_t aIndex) const;

 private:
  struct TEdge {
    TFPoint A, B;  // in walking order
    uint32_t Ring;
    uint32_t Index;  // the edge's place in its ring's walk
  };
  std::size_t Col(double x) const;
  std::size_t Row(double y) const;
  template <class Fn>
  void ForEachCell(const TEdge& aEdge, Fn&& aFn) const;

  std::vector<const TDynFPoints*> FRings;
  bool FBackwards;
  std::vector<TEdge> FEdges;
  std::vector<uint32_t> FCellStart;  // per cell, into FCellEdges; one more at the end
  std::vector<uint32_t> FCellEdges;
  std::vector<uint32_t> FStamp;  // per edge: the last question that looked at it
  uint32_t FQuestion = 0;
  double FMinX = 0.0, FMinY = 0.0, FCellW = 1.0, FCellH = 1.0, FEps = 0.0;
  std::size_t FNX = 1, FNY = 1;
};

// The holes cut into an outer ring in one pass: every hole is bridged from
// its first point leftwards to the nearest edge of the outer ring or of
// another hole, and the keyhole ring is built once by walking the outer
// ring and entering every hole where its bridge lands. The outer ring and
// the holes must be as MergeOutInnPolygon leaves them (counter-clockwise,
// closed, starting at their top-left point) and the holes inside the outer
// ring and apart from each other. A single hole gives exactly the ring of
// MergeOutInnPolygon. False (aResult untouched) when a bridge finds no edge
// or the bridges do not all lead back to the outer ring.
bool MergeHolesInOnePass(const TDynFPoints& aOuter, const std::vector<const TDynFPoints*>& aHoles,
                         TDynFPoints& aResult);

}  // namespace lumitra
