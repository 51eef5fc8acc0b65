#include "VectShapeEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <vector>

#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "M2dShapeFitter.h"
#include "M2dStepRepeater.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

using lumitra::TServiceRef;
using Q = TM2dQueryer;

// A circle fills pi/4 of its box; a traced one may miss that by 0.2.
constexpr double CircleFill = std::numbers::pi / 4.0;
constexpr double CircleFillTol = 0.2;
constexpr double MinCircleAspect = 0.8;
constexpr double MaxCircleAspect = 1.2;

// A box's width over its height, and how much of its box an outline fills,
// near enough a disc's (widened by aMargin).
bool AspectOfADisc(double aAspect, double aMargin) {
  return !(aAspect < MinCircleAspect - aMargin || aAspect > MaxCircleAspect + aMargin);
}
bool FillOfADisc(double aFill, double aMargin) {
  return !(aFill < CircleFill - CircleFillTol - aMargin || aFill > CircleFill + CircleFillTol + aMargin);
}

bool IsPointListType(TVectSymbolType aType) {
  switch (aType) {
    case stFreeHand:
    case stPoints:
    case stPolyLine:
    case stPolygon:
    case stBSPolyline:
    case stBSPolygon:
      return true;
    default:
      return false;
  }
}

bool IsMixListType(TVectSymbolType aType) { return aType == stMixPolyLine || aType == stMixPolygon; }

// The cached extents (recomputed into srMinMax when degenerate): width,
// height; and the shoelace area of the points. False for an empty symbol or
// a type outside the point-list types.
bool PrepareTest(TVectSymbol& aSymb, double& w, double& h, double& aArea) {
  if (TVectQueryer::IsEmpty_TVectSymbol(aSymb) || !IsPointListType(aSymb.srSymbTp)) return false;
  const TFRect& b = aSymb.srMinMax;
  if (Q::IsEqual_Double(b.Right, b.Left) || Q::IsEqual_Double(b.Top, b.Bottom)) {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    TVectQueryer::GetMinMax_TVectSymbol(aSymb, minX, minY, maxX, maxY, uInch, nullptr, nullptr, nullptr);
  }
  w = std::fabs(aSymb.srMinMax.Right - aSymb.srMinMax.Left);
  h = std::fabs(aSymb.srMinMax.Top - aSymb.srMinMax.Bottom);
  const lumitra::TVecPointList& pts = aSymb.PointList().Points;
  aArea = 0.0;
  TM2dPolygonManager::GetPolygonArea_TVecPoints(pts.head(), pts.tail(), aArea);
  return true;
}

// The extents of a new symbol, stored in its srMinMax.
void RefreshExtents(TVectSymbol& aSymb) {
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  TVectQueryer::GetMinMax_TVectSymbol(aSymb, minX, minY, maxX, maxY, uInch, nullptr, nullptr, nullptr);
}

// Whether the polygon's outline keeps within aMax of a shape's outline
// everywhere: every vertex, and with aAlongEdges every edge at points no
// farther apart than aMax (the distance to an outline changes no faster
// than the point moves). aDist gives a point's distance to the shape's
// outline. Any outline passes an infinite aMax.
template <class TDist>
bool OutlineWithin(const lumitra::TVecPointList& aPts, double aMax, bool aAlongEdges, const TDist& aDist) {
  if (std::isinf(aMax) && aMax > 0) return true;
  if (!(aMax > 0.0)) return false;
  const TVecPoint* prev = aPts.tail();
  for (const TVecPoint& p : aPts) {
    const TFPoint a = prev->XY, b = p.XY;
    prev = &p;
    if (!aAlongEdges) {
      if (!(aDist(b) <= aMax)) return false;
      continue;
    }
    const double len = std::hypot(b.X - a.X, b.Y - a.Y);
    const double steps = std::ceil(len / aMax);
    if (!(steps < 1e7)) return false;  // an edge of no finite length
    const auto n = static_cast<int64_t>(steps);
    for (int64_t k = 0; k <= n; ++k) {
      const double t = n == 0 ? 0.0 : static_cast<double>(k) / static_cast<double>(n);
      if (!(aDist(TFPoint{a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)}) <= aMax)) return false;
    }
  }
  return true;
}

// The same step for the layer pass: Dummy to d for every symbol.
void SetAllDummies(TVectLayer& aVectLyr, int32_t d) {
  for (TVectSymbol& s : aVectLyr.LyrVectSymbols) s.Dummy = d;
}

}  // namespace

// ---------------------------------------------------------------- the service

void TVectShapeEncoder::InitialiseInstance() {
  TServiceFrame<TVectShapeEncoder>::InitialiseInstance();
  FVectManager = TVectManager::Create();
  FVectQueryer = TVectQueryer::Create();
}

void TVectShapeEncoder::FinaliseInstance() {
  if (FVectQueryer) TVectQueryer::Release();
  if (FVectManager) TVectManager::Release();
  FVectQueryer = nullptr;
  FVectManager = nullptr;
}

// ---------------------------------------------------------------- the two tests

bool TVectShapeEncoder::CircleOfOutline(const lumitra::TVecPointList& aPts, double aW, double aH, double aArea,
                                        double aCircleErrorRatio, bool aForceFitting, double aMaxDeviation,
                                        TFPoint& aCentre, double& aRadius) {
  if (Q::IsEqual_Double(aH, 0.0)) return false;
  if (!aForceFitting && !AspectOfADisc(aW / aH, 0.0)) return false;
  if (Q::IsEqual_Double(aW * aH, 0.0)) return false;
  if (!aForceFitting && !FillOfADisc(aArea / (aW * aH), 0.0)) return false;
  double cx = 0.0, cy = 0.0, r = 0.0, averageError = 0.0;
  if (!TM2dShapeFitter::FitCircle(aPts.head(), aPts.tail(), cx, cy, r, &averageError)) return false;
  if (!(aW * aCircleErrorRatio > averageError)) return false;
  // The fit sees only the vertices, and a handful of them always lie near
  // some circle: the four corners of any box lie on one exactly. So the
  // outline as a whole must be round too: the radius of the circle with the
  // polygon's area may miss the fitted radius by no more than the error
  // allowed to the vertices. A box's area is at most 2/pi of its
  // circumcircle's; a traced disc's misses its circle by a sliver.
  if (!aForceFitting && !(aW * aCircleErrorRatio > std::fabs(std::sqrt(aArea / std::numbers::pi) - r))) return false;
  // The vertices of a traced round outline are the corners of a staircase,
  // which stray from any circle by up to half as much again as the straight
  // sides of a rectangle stray from its box; they are allowed that much
  // more. Between its vertices an edge can only come nearer the centre
  // (its distance to the centre is least inside it), and a flat side whose
  // two ends lie on the circle leaves the flash bulging over it: no edge
  // may cut inside the circle by more than twice the deviation (the chords
  // of a fitted round outline cut in by up to the fit's tolerance).
  if (!OutlineWithin(aPts, RoundCornerDeviation * aMaxDeviation, false,
                     [&](const TFPoint& p) { return std::fabs(std::hypot(p.X - cx, p.Y - cy) - r); }))
    return false;
  if (!OutlineWithin(aPts, 2.0 * aMaxDeviation, true,
                     [&](const TFPoint& p) { return std::max(0.0, r - std::hypot(p.X - cx, p.Y - cy)); }))
    return false;
  aCentre = TFPoint{cx, cy};
  aRadius = r;
  return true;
}

bool TVectShapeEncoder::MayBeCircle(double aW, double aH, double aArea, double aMargin) {
  if (aH == 0.0 || aW * aH == 0.0) return true;  // the test itself decides
  return AspectOfADisc(aW / aH, aMargin) && FillOfADisc(aArea / (aW * aH), aMargin);
}

bool TVectShapeEncoder::CircleOfOutline(const lumitra::TVecPointList& aPts, double aCircleErrorRatio,
                                        double aMaxDeviation, TFPoint& aCentre, double& aRadius) {
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  if (!Q::GetTVecPointsMinMax(aPts.head(), minX, minY, maxX, maxY)) return false;
  double area = 0.0;
  TM2dPolygonManager::GetPolygonArea_TVecPoints(aPts.head(), aPts.tail(), area);
  return CircleOfOutline(aPts, maxX - minX, maxY - minY, area, aCircleErrorRatio, false, aMaxDeviation, aCentre,
                         aRadius);
}

bool TVectShapeEncoder::PolygonToCircle(TVectSymbol& aSymb, double aCircleErrorRatio, bool aForceFitting,
                                        double aMaxDeviation) {
  double w = 0.0, h = 0.0, area = 0.0;
  if (!PrepareTest(aSymb, w, h, area)) return false;
  TFPoint centre{};
  double r = 0.0;
  if (!CircleOfOutline(aSymb.PointList().Points, w, h, area, aCircleErrorRatio, aForceFitting, aMaxDeviation, centre,
                       r))
    return false;

  const TIslandHole islandHole = aSymb.srIslandHole;
  TVectManager::Create_TVectSymbol(aSymb, "plg2Cir", stEllipse, 0);
  aSymb.srIslandHole = islandHole;
  aSymb.srDeg = 0.0;
  lumitra::TSymbEllipse& e = aSymb.Ellipse();
  e.ellipseCXY = centre;
  e.ellipseRadX = r;
  e.ellipseRadY = 0.0;
  RefreshExtents(aSymb);
  return true;
}

bool TVectShapeEncoder::PolygonToRectangle(TVectSymbol& aSymb, double aRectErrorRatio, double aMaxDeviation) {
  double w = 0.0, h = 0.0, area = 0.0;
  if (!PrepareTest(aSymb, w, h, area)) return false;
  if (Q::IsEqual_Double(w * h, 0.0)) return false;
  const double fill = area / (w * h);
  if (fill < 1.0 - aRectErrorRatio || fill > 1.0 + aRectErrorRatio) return false;

  const TFRect box = aSymb.srMinMax;
  const double left = std::min(box.Left, box.Right), right = std::max(box.Left, box.Right);
  const double bottom = std::min(box.Bottom, box.Top), top = std::max(box.Bottom, box.Top);
  const auto toSides = [&](const TFPoint& p) {
    const double dx = std::max({left - p.X, 0.0, p.X - right}), dy = std::max({bottom - p.Y, 0.0, p.Y - top});
    if (dx > 0.0 || dy > 0.0) return std::hypot(dx, dy);
    return std::min({p.X - left, right - p.X, p.Y - bottom, top - p.Y});
  };
  if (!OutlineWithin(aSymb.PointList().Points, aMaxDeviation, true, toSides)) return false;
  const TIslandHole islandHole = aSymb.srIslandHole;
  TVectManager::Create_TVectSymbol(aSymb, "plg2rect", stRect, 0);
  aSymb.srIslandHole = islandHole;
  aSymb.srDeg = 0.0;
  lumitra::TSymbRect& r = aSymb.Rect();
  r.rectCXY = TFPoint{(box.Left + box.Right) / 2.0, (box.Bottom + box.Top) / 2.0};
  r.rectRadX = w / 2.0;
  r.rectRadY = h / 2.0;
  RefreshExtents(aSymb);
  return true;
}

bool TVectShapeEncoder::PolygonToSimpleSymbol(TVectSymbol& aSymb, double aCircleErrorRatio, double aRectErrorRatio,
                                              double aMaxDeviation) {
  if (TVectQueryer::IsEmpty_TVectSymbol(aSymb) || !IsPointListType(aSymb.srSymbTp)) return false;
  return PolygonToCircle(aSymb, aCircleErrorRatio, false, aMaxDeviation) ||
         PolygonToRectangle(aSymb, aRectErrorRatio, aMaxDeviation);
}

bool TVectShapeEncoder::MixPolygonToSimpleSymbol(TVectSymbol& aSymb, double aCircleErrorRatio, double aRectErrorRatio,
                                                 double aMaxDeviation) {
  if (!IsMixListType(aSymb.srSymbTp) || TVectQueryer::IsEmpty_TVectSymbol(aSymb)) return false;
  TServiceRef<TVectManager> manager;
  TVectSymbol copy;
  TVectManager::Assign_TVectSymbol(copy, aSymb, std::string(), false);
  if (!manager->ConvertToPolygonPolyLine_TVectSymbol(copy, true, nullptr, nullptr, nullptr, nullptr, true,
                                                     TVectSymbolTypes{}))
    return false;
  if (!PolygonToCircle(copy, aCircleErrorRatio, false, aMaxDeviation) &&
      !PolygonToRectangle(copy, aRectErrorRatio, aMaxDeviation))
    return false;
  TVectManager::Assign_TVectSymbol(aSymb, copy, std::string(), false);
  return true;
}

bool TVectShapeEncoder::PolygonToOval(TVectSymbol&, double) { return false; }

bool TVectShapeEncoder::PolygonToRndRectangle(TVectSymbol&, double) { return false; }

// ---------------------------------------------------------------- passes

void TVectShapeEncoder::PolygonToSimpleSymbol_TVectSymbol(TVectSymbol& aSymbol, double aCircleErrorRatio,
                                                          double aRectErrorRatio, double aSplitSegLength,
                                                          double aMaxDeviation) {
  if (TVectQueryer::IsEmpty_TVectSymbol(aSymbol)) return;
  if (IsPointListType(aSymbol.srSymbTp)) {
    PolygonToSimpleSymbol(aSymbol, aCircleErrorRatio, aRectErrorRatio, aMaxDeviation);
  } else if (IsMixListType(aSymbol.srSymbTp)) {
    MixPolygonToSimpleSymbol(aSymbol, aCircleErrorRatio, aRectErrorRatio, aMaxDeviation);
  } else if (aSymbol.srSymbTp == stSymbolGroup || aSymbol.srSymbTp == stIslandHoleSurface) {
    for (TVectSymbol& child : aSymbol.Group().SymbolGrp)
      PolygonToSimpleSymbol_TVectSymbol(child, aCircleErrorRatio, aRectErrorRatio, aSplitSegLength, aMaxDeviation);
  }
}

void TVectShapeEncoder::PolygonToSimpleSymbol_TVectLayer(TVectLayer& aVectLyr, double aCircleErrorRatio,
                                                         double aRectErrorRatio, double, double aMaxDeviation) {
  if (TVectQueryer::IsEmpty_TVectLayer(aVectLyr)) return;
  TDynVectSymbols& symbols = aVectLyr.LyrVectSymbols;
  const auto n = static_cast<int32_t>(symbols.size());

  struct TFinally {
    TVectShapeEncoder* Self;
    TVectLayer& Lyr;
    ~TFinally() {
      SetAllDummies(Lyr, -1);
      if (Self->FOnRunningProgress) Self->FOnRunningProgress(std::string(), 0, nullptr);
    }
  } finally{this, aVectLyr};

  const int32_t stride = std::max<int32_t>((n - 1) / 100, 2);
  for (int32_t i = 0; i < n; ++i) {
    if (FOnRunningProgress && i % stride == 0) {
      const double percent = lumitra::RoundHalfEven(static_cast<double>(i) / n * 100.0) + 1.0;
      FOnRunningProgress("plg2Shape...", static_cast<uint8_t>(percent), nullptr);
    }
    TVectSymbol& s = symbols[static_cast<std::size_t>(i)];
    if (!PolygonToSimpleSymbol(s, aCircleErrorRatio, aRectErrorRatio, aMaxDeviation))
      MixPolygonToSimpleSymbol(s, aCircleErrorRatio, aRectErrorRatio, aMaxDeviation);
  }

  // Dummy: how many objects use each symbol.
  SetAllDummies(aVectLyr, 0);
  for (TLayerBlock& block : aVectLyr.LyrBlocks)
    for (TBooleanLayer& bl : block.lbBooleanLayers)
      for (const TVectObject& obj : bl.BLyrObjects)
        if (obj.objVectSymbId >= 0 && obj.objVectSymbId < n) ++symbols[static_cast<std::size_t>(obj.objVectSymbId)].Dummy;

  // A shape used once moves its centre into its object, so that equal
  // shapes become equal symbols the model can merge.
  for (TLayerBlock& block : aVectLyr.LyrBlocks)
    for (TBooleanLayer& bl : block.lbBooleanLayers)
      for (TVectObject& obj : bl.BLyrObjects) {
        if (obj.ObjType != otShape || obj.objVectSymbId < 0 || obj.objVectSymbId >= n) continue;
        TVectSymbol& s = symbols[static_cast<std::size_t>(obj.objVectSymbId)];
        if (s.Dummy == 1) MoveCentreToObject(s, obj);
      }
}

bool TVectShapeEncoder::MoveCentreToObject(TVectSymbol& aSymb, TVectObject& aObj) {
  if (aObj.ObjType != otShape || (aSymb.srSymbTp != stRect && aSymb.srSymbTp != stEllipse)) return false;
  TFPoint& centre = aSymb.srSymbTp == stRect ? aSymb.Rect().rectCXY : aSymb.Ellipse().ellipseCXY;
  // The object turns and mirrors its symbol about oCXY: the centre goes
  // where the placement puts it.
  const TStepRepeat& sr = aObj.objStepRepeat;
  const TFPoint placed =
      TM2dStepRepeater::GetStepRepeatXY0(centre, ZeroFPoint, sr.srCcwRotDeg, sr.srMirrorX, ZeroFPoint);
  TFPoint& oc = aObj.Shape().oCXY;
  oc.X += placed.X;
  oc.Y += placed.Y;
  centre = ZeroFPoint;
  RefreshExtents(aSymb);
  return true;
}

// ---------------------------------------------------------------- short segments

bool TVectShapeEncoder::SplitContinuedSmallSegments(lumitra::TVecPointList& aList, lumitra::TVecPointList& spltList,
                                                    double aSplitSegLength) {
  spltList.Release();
  const std::vector<TVecPoint*> nodes = aList.Nodes();
  const std::size_t n = nodes.size();
  if (n < 2 || !(aSplitSegLength > 0.0)) return false;

  // Segment k runs from node k to node k + 1; the last one closes the ring.
  const std::size_t segments = n == 2 ? 1 : n;
  std::vector<bool> marked(n, false);
  for (std::size_t k = 0; k < segments; ++k) {
    const std::size_t a = k;
    const std::size_t b = (k + 1) % n;
    if (Q::Distance(nodes[a]->XY, nodes[b]->XY) < aSplitSegLength) marked[a] = marked[b] = true;
  }
  // Start at a marked node after an unmarked one, so that a run through the
  // ring's joint stays in one piece.
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (marked[i] && !marked[(i + n - 1) % n]) {
      start = i;
      break;
    }
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t i = (start + j) % n;
    if (!marked[i]) continue;
    spltList.Add(*nodes[i]);
    aList.Delete(nodes[i]);
  }
  return !spltList.IsEmpty();
}
