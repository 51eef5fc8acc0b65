#pragma once
// TVectShapeEncoder: recognises circles and axis-parallel rectangles among
// polygons and replaces each recognised polygon symbol by a simple centred
// symbol, so that the Gerber writer flashes it with a round or rectangular
// aperture instead of drawing a region:
//   circle    -> stEllipse "plg2Cir"  (fitted centre and radius, ellipseRadY 0)
//   rectangle -> stRect    "plg2rect" (the bounding box: centre, half sizes)
// Both keep the polygon's srIslandHole; everything else of the new symbol is
// as a newly created one, and its extents are stored in srMinMax.
//
// The tests read the point list of the point-list types (stFreeHand,
// stPoints, stPolyLine, stPolygon, stBSPolyline, stBSPolygon) as plain
// vertices; mix poly-lines and polygons are converted to a polygon first.
// The box is the cached extents (recomputed when degenerate), the area the
// shoelace area of the points.
//
// aMaxDeviation (in the symbol's unit) is the most the outline may stray
// from the flashed shape: a rectangle's outline at every vertex and along
// every edge, a circle's at every vertex with half as much again (its
// vertices are staircase corners) and along every edge, inside the circle,
// with twice as much (its edges are chords of a fit): a fill ratio is an
// average and lets an L-shape, a notch, a bay or a flat side pass as its
// box or circle. The default, infinity, leaves the deviation unchecked.
#include <cstdint>
#include <limits>

#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "VectTypeDefine.h"

class TVectManager;
class TVectQueryer;

class TVectShapeEncoder : public lumitra::TServiceFrame<TVectShapeEncoder> {
  friend class lumitra::TServiceFrame<TVectShapeEncoder>;

 public:
  static constexpr const char* UnitName = "VectShapeEncode";
  static constexpr double NoDeviationLimit = std::numeric_limits<double>::infinity();

  // The layer pass reports progress ("plg2Shape...") through it.
  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;

  // The circle test: box aspect w / h within [0.8, 1.2] and fill
  // A / (w h) within [pi/4 - 0.2, pi/4 + 0.2] (both skipped with
  // aForceFitting), then a least-squares circle whose average error is
  // below w x aCircleErrorRatio and (unless aForceFitting) whose radius the
  // radius of a circle of the polygon's area misses by less than the same
  // amount. True when the symbol was replaced.
  static bool PolygonToCircle(TVectSymbol& aSymb, double aCircleErrorRatio, bool aForceFitting,
                              double aMaxDeviation = NoDeviationLimit);
  // The circle the circle test (not forced) makes of a closed outline's
  // points, without a symbol: its centre and radius, or false when the
  // outline is no circle.
  static bool CircleOfOutline(const lumitra::TVecPointList& aPts, double aCircleErrorRatio, double aMaxDeviation,
                              TFPoint& aCentre, double& aRadius);
  // False when the circle test (not forced) surely fails an outline whose
  // box is aW x aH and area aArea: its aspect or how much of its box it
  // fills lies farther than aMargin outside a disc's. A caller that measured
  // box and area apart from the test (with other rounding) passes a margin
  // and spares the test's own work.
  static bool MayBeCircle(double aW, double aH, double aArea, double aMargin);
  // How far, in deviations, a round outline's points may lie off its
  // circle: the corners of a traced staircase stray half as much again as
  // the straight sides of a rectangle from its box.
  static constexpr double RoundCornerDeviation = 1.5;
  // The rectangle test: fill A / (w h) within [1 - ratio, 1 + ratio]; the
  // rectangle is the axis-parallel bounding box. True when replaced.
  static bool PolygonToRectangle(TVectSymbol& aSymb, double aRectErrorRatio, double aMaxDeviation = NoDeviationLimit);
  // For the point-list types: the circle test (not forced), then the
  // rectangle test. False for an empty symbol or another type.
  static bool PolygonToSimpleSymbol(TVectSymbol& aSymb, double aCircleErrorRatio, double aRectErrorRatio,
                                    double aMaxDeviation = NoDeviationLimit);
  // The same for stMixPolyLine and stMixPolygon, through a polygon copy; the
  // symbol is replaced only when the copy was recognised.
  static bool MixPolygonToSimpleSymbol(TVectSymbol& aSymb, double aCircleErrorRatio, double aRectErrorRatio,
                                       double aMaxDeviation = NoDeviationLimit);
  // Not provided: the symbol stays as it is and the result is false.
  static bool PolygonToOval(TVectSymbol& aSymb, double aRectErrorRatio);
  static bool PolygonToRndRectangle(TVectSymbol& aSymb, double aRectErrorRatio);

  // The recognition of one symbol, and of every member of groups and
  // surfaces at every depth. aSplitSegLength is accepted and not used.
  static void PolygonToSimpleSymbol_TVectSymbol(TVectSymbol& aSymbol, double aCircleErrorRatio,
                                                double aRectErrorRatio, double aSplitSegLength,
                                                double aMaxDeviation = NoDeviationLimit);
  // The layer pass: every symbol of the table is recognised in index order
  // (slots stay where they are, so objects keep their symbols); then a
  // recognised shape (any stRect or stEllipse) that exactly one shape object
  // uses has its centre moved into that object (turned and mirrored by the
  // object's own placement, so nothing moves on the plot) and its extents
  // recomputed. Symbols' Dummy marks are -1 afterwards, also when an
  // exception passes. aSplitSegLength is accepted and not used.
  void PolygonToSimpleSymbol_TVectLayer(TVectLayer& aVectLyr, double aCircleErrorRatio, double aRectErrorRatio,
                                        double aSplitSegLength, double aMaxDeviation = NoDeviationLimit);
  // That move for one shape object and its symbol: an stRect's or
  // stEllipse's centre goes into the object's oCXY (through the object's
  // placement) and the symbol's extents are recomputed. False (nothing
  // changed) for another symbol type or a line or arc object.
  static bool MoveCentreToObject(TVectSymbol& aSymb, TVectObject& aObj);

  // Moves the points of every run of consecutive segments shorter than
  // aSplitSegLength out of aList into spltList (emptied first), in list
  // order. The list is read as a closed ring: a run that reaches the list's
  // end continues with the run at its head, so such a run is moved as one
  // piece starting in the tail. True when spltList is not empty.
  static bool SplitContinuedSmallSegments(lumitra::TVecPointList& aList, lumitra::TVecPointList& spltList,
                                          double aSplitSegLength);

 protected:
  TVectShapeEncoder() = default;
  void InitialiseInstance() override;
  void FinaliseInstance() override;

 private:
  // The circle test of an outline whose box is aW x aH and area aArea.
  static bool CircleOfOutline(const lumitra::TVecPointList& aPts, double aW, double aH, double aArea,
                              double aCircleErrorRatio, bool aForceFitting, double aMaxDeviation, TFPoint& aCentre,
                              double& aRadius);

  // Held for the service's life: the model services it recognises with.
  TVectManager* FVectManager = nullptr;
  TVectQueryer* FVectQueryer = nullptr;
};
