#pragma once
// TM2dManager: the kernel's toolbox of small double-precision operations:
// building points and boxes, converting and normalising angles, vector
// algebra, rotating points and boxes, point-to-segment and segment-to-segment
// distances, clipping a segment to a box, shifting a segment sideways, arc
// centre and middle points; and the operations that build, copy, convert and
// free the point containers (linked point lists, dynamic arrays, runs of
// cells in a TConstFPoints, point lists, grids).
//
// Every operation is a pure function of its arguments, so all of them are
// static: `TM2dManager::FPoint(1, 2)` and `M2dManager->FPoint(1, 2)` are the
// same call. "Equal within the tolerance" is TM2dQueryer::IsEqual_Double;
// every other comparison is exact. Results go to reference parameters, which
// an operation leaves untouched where it does not compute them.
#include <cstdint>
#include <string>

#include "M2dTypeDefine.h"
#include "ServiceFrame.h"

class TM2dManager : public lumitra::TServiceFrame<TM2dManager> {
  friend class lumitra::TServiceFrame<TM2dManager>;

 public:
  static constexpr const char* UnitName = "M2dManage";

  // ------------------------------------------------------------ builders
  static TFPoint FPoint(double x, double y) { return TFPoint{x, y}; }
  static TFRect FRect(double aLeft, double aTop, double aRight, double aBottom) {
    return TFRect{aLeft, aTop, aRight, aBottom};
  }
  static TFPoint Add_TFPoint(const TFPoint& aXY, const TFPoint& bXY) { return TFPoint{aXY.X + bXY.X, aXY.Y + bXY.Y}; }
  // Datum, rotation, mirror flag and shift from the arguments; one copy, no
  // pitches, as IdentityStepRepeat.
  static TStepRepeat StepRepeat(const TFPoint& datumnXY, double ccwDeg, bool mirrorX, const TFPoint& shiftXY);
  // The overlap of two boxes, each read by its minimum and maximum whatever
  // the order of its fields; disjoint boxes give an inverted box.
  static TFRect FRect_And(const TFRect& aRect, const TFRect& bRect);
  // The box enclosing both.
  static TFRect FRect_Or(const TFRect& aRect, const TFRect& bRect);
  // Left and Right mirrored about X = cX and not swapped afterwards.
  static void MirrorX_TFRect(double cX, const TFRect& aRect, TFRect& nRect);

  // ------------------------------------------------------------ angles
  static double DegreeToRadian(double aDegree);
  static double RadianToDegree(double aRadian);
  // Into [0, 360), [0, 359] and [0, 2 pi) by repeated subtraction or
  // addition of a full turn. NaN and infinities are left as they are.
  static void RegularDegree_Double(double& aDegree);
  static void RegularDegree_Int(int32_t& aDegree);
  // Whether aDegree is a whole number of quarter turns (within 1e-10
  // degrees), and which one (0 to 3).
  static bool QuarterTurnOf(double aDegree, int32_t& aQuarter);
  static void RegularRadian(double& aRadian);
  // Swaps so that each minimum is not above its maximum.
  static void RegularMinMax(double& aMinX, double& aMinY, double& aMaxX, double& aMaxY);
  // Table look-ups of the whole degrees; a degree above 359 is taken modulo
  // 360.
  static double QuickSin(uint16_t aDegree);
  static double QuickCos(uint16_t aDegree);
  static double QuickTan(uint16_t aDegree);

  // ------------------------------------------------------------ vectors
  static void VectorAdd(double ux, double uy, double vx, double vy, double& nx, double& nY);
  static void VectorSub(double ux, double uy, double vx, double vy, double& nx, double& nY);
  static void VectorScale(double ux, double uy, double aScale, double& vX, double& vY);
  static void VectorCrossProduct(double ux, double uy, double vx, double vy, double& aCrossProduct);
  static void VectorDotProduct(double ux, double uy, double vx, double vy, double& aDotProduct);
  // u over its length; a zero vector gives the unit vector at 45 degrees.
  static void VectorNormalize(double uX, double uY, double& vX, double& vY);
  // Direction of the vector in [0, 2 pi) or [0, 360); 0 for a zero vector.
  static void VectorAngle_Radian(double vX, double vY, double& aRadian);
  static void VectorAngle_Degree(double vX, double vY, double& aDegree);
  // Signed angle from u to v in [-pi, pi); not written when either vector
  // has zero length. Same directions give -0.0, opposite ones -pi.
  static void VectorsAngle_Radian(double ux, double uy, double vx, double vy, double& aRadian);
  static void VectorsAngle_Degree(double ux, double uy, double vx, double vy, double& aDegree);
  // The angle from u to v swept in the given sense: [0, 2 pi) for oCCW,
  // [-2 pi, 0) for oCW; not written when either vector has zero length.
  static void VectorsAngle_Radian_ByOrient(double ux, double uy, double vx, double vy, TRotateOrient aRotateOrient,
                                           double& aRadian);
  static void VectorsAngle_Degree_ByOrient(double ux, double uy, double vx, double vy, TRotateOrient aRotateOrient,
                                           double& aDegree);
  // Point o moved by moveL in the direction from s to e (no move for s = e).
  static void VectorMoveAlong(double sx, double sy, double ex, double ey, double oX, double oY, double moveL,
                              double& nX, double& nY);
  // Point a moved by moveL along VectorNormalize(u).
  static void VectorMoveAlong01(double aX, double aY, double uX, double uY, double moveL, double& nAX, double& nAY);

  // ------------------------------------------------------------ rotation
  // Counter-clockwise about c by the angle of the given cosine and sine.
  static void RotateXY(double cX, double cY, double aX, double aY, double aCos, double aSin, double& nX, double& nY);
  static void RotateXY_Radian(double cX, double cY, double aX, double aY, double aRadian, double& nX, double& nY);
  static void RotateXY_Degree(double cX, double cY, double aX, double aY, double aDegree, double& nX, double& nY);
  // Whole degrees through the quick tables; quarter turns are exact.
  static void RotateXY_DegreeQuick(double cX, double cY, double aX, double aY, int32_t aDegree, double& nX,
                                   double& nY);
  // The bounding box of the box's four corners rotated about (cx, cy).
  static void RotateRect_Radian(double cx, double cy, const TFRect& aRect, double aRadian, TFRect& nRect);
  static void RotateRect_Degree(double cx, double cy, const TFRect& aRect, double aDegree, TFRect& nRect);
  // The same on an integer rectangle, each field rounded half to even.
  static void RotateTRect_Degree(double cx, double cy, const TRect& aRect, double aDegree, TRect& nRect);

  // ------------------------------------------------------------ distances
  // Distance from (x, y) to the segment, the closest point (xc, yc) of the
  // segment and the foot of the perpendicular (Xperpend, Yperpend).
  static void DistanceL2P(double xs, double ys, double xe, double ye, double x, double y, double& xc, double& yc,
                          double& dist, double& Xperpend, double& Yperpend);
  // Shortest distance between two segments and the points that realise it.
  static void DistanceL2L(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                          double& xa, double& ya, double& xb, double& yb, double& dist);

  // ------------------------------------------------------------ clipping
  // Clips the segment to the inclusive box; true when part of it lies in the
  // box. The end points keep what the clipping gave them also on false.
  static bool ClipRect_Integer(int32_t aMinX, int32_t aMinY, int32_t aMaxX, int32_t aMaxY, int32_t& sX, int32_t& sY,
                               int32_t& eX, int32_t& eY);
  static bool ClipRect_Double(double aMinX, double aMinY, double aMaxX, double aMaxY, double& sX, double& sY,
                              double& eX, double& eY);

  // ------------------------------------------------------------ offsets and arcs
  // The segment moved sideways: to the right of s->e for offsetL >= 0, to the
  // left for a negative one.
  static void LineShift(double sx, double sy, double ex, double ey, double offsetL, double& nsx, double& nsy,
                        double& nex, double& ney);
  // The middle point and the point at |offsetL| from it on the perpendicular:
  // left of s->e for a positive offsetL (the opposite of LineShift).
  static void LineSidePoint(double sx, double sy, double ex, double ey, double offsetL, double& midX, double& midY,
                            double& sideX, double& sideY);
  // Centre of the arc of at most half a turn from start to end in the given
  // sense; a radius below half the chord is raised to it. The text pErrMsg
  // points to, when given, is emptied.
  static void ArcCenterPoint(double arcSX, double arcSY, double arcEX, double arcEY, double aRadius,
                             TRotateOrient arcOrient, double& arcCX, double& arcCY, std::string* pErrMsg = nullptr);
  // The point halfway along the arc; untouched when start or end coincides
  // with the centre.
  static void ArcMiddlePoint(double arcCX, double arcCY, double arcSX, double arcSY, double arcEX, double arcEY,
                             TRotateOrient arcOrient, double& arcMX, double& arcMY);

  // ------------------------------------------------------------ linked lists
  // The list owns its nodes; these are the list's own operations under the
  // names the rest of the system calls them by.
  static TVecPoint* Add_VecPointList(lumitra::TVecPointList& aList, double aX, double aY);
  // Before pInsert, which must be a node of aList; nothing for null.
  static TVecPoint* Insert_VecPointList(lumitra::TVecPointList& aList, TVecPoint* pInsert, double aX, double aY);
  // Unlinks and frees pDelete, a node of aList; nothing for null.
  static void Delete_VecPointList(lumitra::TVecPointList& aList, TVecPoint* pDelete);
  static void Release_VecPointList(lumitra::TVecPointList& aList);
  static TNurbControlPoint* Add_TNurbControlPointList(lumitra::TNurbControlPointList& aList, double aX, double aY,
                                                      double aWeight);
  static void Release_TNurbControlPointList(lumitra::TNurbControlPointList& aList);
  // Replaces the target by a copy of the source (copying a list onto itself
  // changes nothing).
  static void Copy_TVecPoints(const lumitra::TVecPointList& frList, lumitra::TVecPointList& toList);
  // Replaces the target by copies of the nodes from frHead following next to
  // the end of frHead's list (frHead may even be a node of the target).
  static void Copy_TVecPoints(const TVecPoint* frHead, lumitra::TVecPointList& toList);
  // Exchanges the points of two nodes; the links stay, so the list order is
  // unchanged and the two points trade places.
  static void SwapTVecPoint(TVecPoint& vPt1, TVecPoint& vPt2);

  // ------------------------------------------------------------ conversions
  // Cells startID .. startID + aPointNum - 1 into dynPolygon. A run outside
  // the array gives an empty dynPolygon and false.
  static bool TConstFPointsToTDynFPoints(const TConstFPoints& cnstPolygon, int32_t startID, int32_t aPointNum,
                                         TDynFPoints& dynPolygon);
  // Every point of dynPolygon into the cells from cnstStartID on; aPointNum
  // is the number copied. A run that would not fit writes nothing, sets
  // aPointNum to 0 and gives false.
  static bool TDynFPointsToTConstFPoints(const TDynFPoints& dynPolygon, TConstFPoints& cnstPolygon,
                                         int32_t& aPointNum, int32_t cnstStartID);
  // The points of the whole list.
  static void TVecPointListToTDynFPoints(const lumitra::TVecPointList& aList, TDynFPoints& dynPolygon);
  // The points from aHead up to and including aTail (to the end of the list
  // when aTail is not met), counted and copied in one walk.
  static void TVecPointListToTDynFPoints(const TVecPoint* aHead, const TVecPoint* aTail, TDynFPoints& dynPolygon);
  // The points of the list into the cells from 0 on; a list longer than the
  // array writes nothing, sets aPtNum to 0 and gives false.
  static bool TVecPointListToTConstFPoints(const lumitra::TVecPointList& aList, TConstFPoints& aPolygon,
                                           int32_t& aPtNum);
  // The points from aHead up to and including aTail (to the end of the list
  // when aTail is not met), under the same rule.
  static bool TVecPointListToTConstFPoints(const TVecPoint* aHead, const TVecPoint* aTail, TConstFPoints& aPolygon,
                                           int32_t& aPtNum);
  static void Copy_TDynFPoints(const TDynFPoints& frPoints, TDynFPoints& toPoints);
  // Ring i of the target is ring i of the source, or ring n - 1 - i with
  // aReversePolygonSequence; the points of each ring keep their order.
  static void Copy_TDynDynFPoints(const TDynDynFPoints& frDynDynFPoints, TDynDynFPoints& toDynDynFPoints,
                                  bool aReversePolygonSequence);
  static void Clear_TDynFPoints(TDynFPoints& toPoints);
  static void Clear_TDynDynFPoints(TDynDynFPoints& toDynDynFPoints);
  // The points a point list holds (empty for a null or empty list).
  static void Copy_PointListToTDynFPoints(const lumitra::TRecordList<TFPoint>* frPointList, TDynFPoints& toPoints);
  // Appends a copy of every point to the list (not cleared first); nothing
  // for an empty array or a null list.
  static void Copy_TDynFPointsToPointList(const TDynFPoints& frPoints, lumitra::TRecordList<TFPoint>* toPointList);

  // ------------------------------------------------------------ grids and placements
  // grdYnum rows of grdXnum cells, each with width grdW and a new empty
  // list; nothing when a count is not above 0.
  static void Create_TDynDynGrids(TDynDynGrids& aGrdGrds, double grdW, int32_t grdXnum, int32_t grdYnum);
  static void Release_TGrid(TGrid& aGrid);
  static void Release_TDynGrids(TDynGrids& aGrids);
  static void Release_TDynDynGrids(TDynDynGrids& aGrdGrds);
  // Every field zero: the identity placement with counts 0 and pitches 0.
  static void Release_TStepRepeat(TStepRepeat& aStpRpt);
  static void Release_TDynStepRepeats(TDynStepRepeats& aStpRpts);

  // ------------------------------------------------------------ walking a poly-line
  // Replaces aList by the positions along the poly-line spaced by
  // aStepDist: the first vertex, the step positions, the last vertex. Fewer
  // than two points, or a step that is not above 0, give an empty list.
  static void GetStepMovePointList(const TDynFPoints& aPolyLines, double aStepDist, lumitra::TVecPointList& aList);

 protected:
  TM2dManager() = default;
};
