// TVectQueryer: extents (axis-parallel bounding boxes) of every level of the
// model, from a point list to a whole job, and of stroke fonts and traced
// outline trees. The boxes are for display, fitting and file headers. The
// box of a shape is the box of its outline turned once (by its own turn and
// a turning placement together), grown by half its pen; curves are measured
// by their control points or a coarse flattening. Shapes without a cheap
// closed form (the ODB++ standard shapes, texts, bar codes) are measured by
// their decoded outline: the extreme points of an ODB++ shape are kept per
// shape, so it is decoded once. A turning placement of a block, a step or a
// symbol layer measures what it holds through the turn (once per turn), so
// nothing is boxed twice. A flash's scale is measured as the model draws
// it: its symbol scaled in its own axes about its origin, sizes and pen
// with it, then placed (a symbol that reaches into a symbol layer is scaled
// as one more linear part of its map, pens and arcs then measured by their
// images under it).
//
// Most queries also store their result in the record they measured
// (srMinMax, lbMinMax, LyrMinMax, StepMinMax, R2VMinMax, ofMinMax).
//
// Two walks follow references by name and so could run forever on a job
// that refers to itself: child steps (a step placing itself, directly or
// through others) and symbol-layer references (a symbol layer holding a
// reference to itself). The child-step walk stops at the system's nesting
// limit of 50 and at a cycle, and then the whole step query fails (false,
// all four values 0); a symbol-layer reference is entered through the
// shared guard (VectSymbolLayerWalk.h): one that leads back into a layer
// being measured, or deeper than 50 levels, is an error: the query of every
// reference symbol on the way down to it fails, and such a symbol
// contributes nothing to what holds it.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dUnitSwitcher.h"
#include "ScopeRestore.h"
#include "VectEditor.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"
#include "VectSymbolFields.h"
#include "VectSymbolLayerWalk.h"

namespace {

using F = lumitra::TVectSymbolFamily;
using Q = TM2dQueryer;

constexpr double StartMin = 2147483647.0;
constexpr double StartMax = -2147483648.0;

// A running box: starts empty, grows by uniting points and boxes.
struct TBox {
  double MinX = StartMin;
  double MinY = StartMin;
  double MaxX = StartMax;
  double MaxY = StartMax;

  bool Found() const { return !(MinX > MaxX); }
  void Unite(double x0, double y0, double x1, double y1) {
    if (x0 < MinX) MinX = x0;
    if (y0 < MinY) MinY = y0;
    if (x1 > MaxX) MaxX = x1;
    if (y1 > MaxY) MaxY = y1;
  }
  void Unite(const TFPoint& p) { Unite(p.X, p.Y, p.X, p.Y); }
  void Unite(const TBox& b) { Unite(b.MinX, b.MinY, b.MaxX, b.MaxY); }
  void Unite(const TFRect& r) { Unite(r.Left, r.Bottom, r.Right, r.Top); }
  void Grow(double d) {
    MinX -= d;
    MinY -= d;
    MaxX += d;
    MaxY += d;
  }
  void Move(double dx, double dy) {
    MinX += dx;
    MaxX += dx;
    MinY += dy;
    MaxY += dy;
  }
  // The nothing-found rule: all four 0 when nothing contributed.
  void ZeroWhenNotFound() {
    if (!Found()) *this = TBox{0.0, 0.0, 0.0, 0.0};
  }
  TFRect Rect() const { return TFRect{MinX, MaxY, MaxX, MinY}; }
  static TBox Of(const TFRect& r) { return TBox{r.Left, r.Bottom, r.Right, r.Top}; }
  void Out(double& aMinX, double& aMinY, double& aMaxX, double& aMaxY) const {
    aMinX = MinX;
    aMinY = MinY;
    aMaxX = MaxX;
    aMaxY = MaxY;
  }
};

// Finishes an accumulating query by the nothing-found rule.
bool Finish(TBox aBox, double& aMinX, double& aMinY, double& aMaxX, double& aMaxY) {
  const bool found = aBox.Found();
  aBox.ZeroWhenNotFound();
  aBox.Out(aMinX, aMinY, aMaxX, aMaxY);
  return found;
}

using lumitra::InRange;

// An affine map of the plane, p -> (A x + B y + E, C x + D y + F). A shape
// is measured through one map: its symbol's own turn, and for an object
// whose placement turns it, that placement after it. So the box of a shape
// is the box of its outline turned once, not a box of a turned box.
struct TMap {
  double A = 1.0, B = 0.0, C = 0.0, D = 1.0, E = 0.0, F = 0.0;

  TFPoint operator()(const TFPoint& p) const { return TFPoint{A * p.X + B * p.Y + E, C * p.X + D * p.Y + F}; }
  bool Identity() const { return A == 1.0 && B == 0.0 && C == 0.0 && D == 1.0 && E == 0.0 && F == 0.0; }
  bool Mirrors() const { return A * D - B * C < 0.0; }
  // This map applied after aInner.
  TMap After(const TMap& i) const {
    return TMap{A * i.A + B * i.C, A * i.B + B * i.D, C * i.A + D * i.C,
                C * i.B + D * i.D, A * i.E + B * i.F + E, C * i.E + D * i.F + F};
  }
  // The map without its move.
  TMap Linear() const { return TMap{A, B, C, D, 0.0, 0.0}; }
  // True when the map takes an axis-parallel box to an axis-parallel box
  // (no turn but by quarter turns), so that the box of a mapped box is the
  // box of the mapped outline.
  bool KeepsBoxes() const {
    constexpr double t = 1e-12;
    return (std::abs(B) <= t && std::abs(C) <= t) || (std::abs(A) <= t && std::abs(D) <= t);
  }
  // True when the map keeps lengths (turns, mirrors and moves only).
  bool KeepsSizes() const {
    constexpr double t = 1e-12;
    return std::abs(A * A + C * C - 1.0) <= t && std::abs(B * B + D * D - 1.0) <= t && std::abs(A * B + C * D) <= t;
  }
  // True when the map keeps shapes (one scale in every direction), so that
  // the image of a circle is a circle.
  bool KeepsShapes() const {
    const double x = A * A + C * C, y = B * B + D * D;
    const double t = 1e-12 * (x + y);
    return std::abs(x - y) <= t && std::abs(A * B + C * D) <= t;
  }
  bool operator==(const TMap&) const = default;
  static TMap Move(double dx, double dy) { return TMap{1.0, 0.0, 0.0, 1.0, dx, dy}; }
  // The scale by sx along x and sy along y about the origin.
  static TMap Scale(double sx, double sy) { return TMap{sx, 0.0, 0.0, sy, 0.0, 0.0}; }
  // The counter-clockwise turn by aDeg about c; none for 0.
  static TMap Turn(double aDeg, const TFPoint& c) {
    if (Q::IsEqual_Double(aDeg, 0.0)) return TMap{};
    const double a = TM2dManager::DegreeToRadian(aDeg);
    const double cs = std::cos(a), sn = std::sin(a);
    return TMap{cs, -sn, sn, cs, c.X - cs * c.X + sn * c.Y, c.Y - sn * c.X - cs * c.Y};
  }
  // A step-and-repeat placement as the step repeater applies it to a point:
  // the offset from the datum turned counter-clockwise (a turn whose cosine
  // is within the tolerance of 1 is none), its X negated when the placement
  // mirrors, then the datum and the shift added. Counts and pitches are not
  // part of it.
  static TMap Placement(const TStepRepeat& sr) {
    double c = 1.0, s = 0.0;
    if (!Q::IsEqual_Double(sr.srCcwRotDeg, 0.0)) {
      const double a = TM2dManager::DegreeToRadian(sr.srCcwRotDeg);
      if (!Q::IsEqual_Double(std::cos(a), 1.0)) {
        c = std::cos(a);
        s = std::sin(a);
      }
    }
    const double m = sr.srMirrorX ? -1.0 : 1.0;
    TMap P{m * c, -m * s, s, c, 0.0, 0.0};
    const TFPoint& d = sr.srDatumnXY;
    P.E = d.X + sr.srShiftXY.X - (P.A * d.X + P.B * d.Y);
    P.F = d.Y + sr.srShiftXY.Y - (P.C * d.X + P.D * d.Y);
    return P;
  }
};

// Where a shape object puts its symbol's points: moved to oCXY, then
// through its own placement about oCXY (counts and pitches not applied).
TMap ObjectMap(const TVectObject& aObj) {
  const TFPoint& at = aObj.Shape().oCXY;
  const TMap move = TMap::Move(at.X, at.Y);
  if (Q::IsEmpty_TStepRepeat(aObj.objStepRepeat)) return move;
  TStepRepeat sr = aObj.objStepRepeat;
  sr.srDatumnXY = at;
  return TMap::Placement(sr).After(move);
}

// ---------------------------------------------------------------- decoded outlines

// The convex hull of the points (monotone chain): the extreme points of an
// outline in every direction, so the box of its image under any turn or
// mirror is the box of the hull's image. Points that are no numbers (from
// sizes that are none) are left out.
std::vector<TFPoint> ConvexHull(std::vector<TFPoint> p) {
  p.erase(std::remove_if(p.begin(), p.end(),
                         [](const TFPoint& a) { return !std::isfinite(a.X) || !std::isfinite(a.Y); }),
          p.end());
  std::sort(p.begin(), p.end(),
            [](const TFPoint& a, const TFPoint& b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); });
  p.erase(std::unique(p.begin(), p.end(), [](const TFPoint& a, const TFPoint& b) { return a.X == b.X && a.Y == b.Y; }),
          p.end());
  if (p.size() < 3) return p;
  auto cross = [](const TFPoint& o, const TFPoint& a, const TFPoint& b) {
    return (a.X - o.X) * (b.Y - o.Y) - (a.Y - o.Y) * (b.X - o.X);
  };
  std::vector<TFPoint> h(2 * p.size());
  std::size_t k = 0;
  for (const TFPoint& q : p) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], q) <= 0.0) --k;
    h[k++] = q;
  }
  for (std::size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(h[k - 2], h[k - 1], p[i]) <= 0.0) --k;
    h[k++] = p[i];
  }
  h.resize(k - 1);
  return h;
}

// The points of the symbol's decoded outline (the shape decoder's, as the
// writers and painters draw it), with aUnite the pieces united first (for
// shapes whose holes cut into their edge). The decode goes into a buffer of
// its own, so that a measure leaves the shared point buffer to its caller;
// the kernel decoder's data unit is given back. False when nothing was
// decoded.
bool DecodedPoints(TVectSymbol& aSymbol, TValueUnit aDataUnit, const TVectCam* PHostCam, const int32_t* pActStep,
                   const int32_t* pActLayer, bool aUnite, std::vector<TFPoint>& aPoints) {
  aPoints.clear();
  static thread_local std::unique_ptr<TConstFPoints> own;
  static thread_local bool busy = false;
  std::unique_ptr<TConstFPoints> nested;
  TConstFPoints* buffer = nullptr;
  if (busy) {
    nested = std::make_unique<TConstFPoints>();
    buffer = nested.get();
  } else {
    if (!own) own = std::make_unique<TConstFPoints>();
    buffer = own.get();
  }
  const bool wasBusy = busy;
  busy = true;
  lumitra::TServiceRef<TM2dShapeDecoder> shape;
  const TValueUnit unit = shape->DataUnit();
  const lumitra::TScopeExit restore([&] {
    busy = wasBusy;
    shape->SetDataUnit(unit);
  });
  TDynIslandHoles flags;
  TDynIntegers starts;
  int32_t n = 0;
  bool negative = false;
  if (!TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(aSymbol, aDataUnit, *buffer, flags, starts, n, negative,
                                                          false, aUnite, PHostCam, pActStep, pActLayer, true, 0))
    return false;
  aPoints.assign(buffer->data(), buffer->data() + std::max<int32_t>(n, 0));
  return !aPoints.empty();
}

// What an ODB++ standard shape's outline depends on: type, unit, the
// flattening, its turn and its sizes.
using TOdbShapeKey = std::array<double, 15>;

TOdbShapeKey OdbShapeKey(const TVectSymbol& S, TValueUnit aDataUnit, const TM2dShapeDecoder& aShape) {
  auto corners = [](const TCorners& c) {
    double bits = 0.0;
    for (const TCorner k : {cnUpperRight, cnUpperLeft, cnLowerLeft, cnLowerRight})
      if (c.Contains(k)) bits += static_cast<double>(1 << static_cast<int>(k));
    return bits;
  };
  TOdbShapeKey key{static_cast<double>(S.srSymbTp), static_cast<double>(aDataUnit),
                   aShape.MinCircleSegmentHeightMil(), static_cast<double>(aShape.MinCircleSegmentCount()), S.srDeg};
  auto add = [&key](std::initializer_list<double> v) { std::copy(v.begin(), v.end(), key.begin() + 5); };
  switch (S.Family()) {
    case F::OdbRect: {
      const lumitra::TSymbOdbRect& r = S.OdbRect();
      add({r.odbRectCXY.X, r.odbRectCXY.Y, r.odbRectRadX, r.odbRectRadY, r.odbRectCornerRad,
           corners(r.odbRectCorners)});
      break;
    }
    case F::OdbSide: {
      const lumitra::TSymbOdbSide& s = S.OdbSide();
      add({s.odbSideCXY.X, s.odbSideCXY.Y, s.odbSideWidth, s.odbSideHeight, s.odbSideRad});
      break;
    }
    case F::OdbButterfly: {
      const lumitra::TSymbOdbButterfly& s = S.OdbButterfly();
      add({s.odbBfrCXY.X, s.odbBfrCXY.Y, s.odbBfrDia});
      break;
    }
    case F::OdbTriangle: {
      const lumitra::TSymbOdbTriangle& s = S.OdbTriangle();
      add({s.odbTriCXY.X, s.odbTriCXY.Y, s.odbTriBaseW, s.odbTriHeight});
      break;
    }
    case F::OdbHalfOval: {
      const lumitra::TSymbOdbHalfOval& s = S.OdbHalfOval();
      add({s.odbHlfOvalCXY.X, s.odbHlfOvalCXY.Y, s.odbHlfOvalWidth, s.odbHlfOvalHeight});
      break;
    }
    case F::OdbThermal: {
      const lumitra::TSymbOdbThermal& s = S.OdbThermal();
      add({s.odbThmlCXY.X, s.odbThmlCXY.Y, s.odbThmlOutDiaW, s.odbThmlInnDiaH,
           static_cast<double>(s.odbThmlSpokeNum), s.odbThmlSpokeGap, s.odbThmlSpokeAirGapLnW,
           static_cast<double>(s.odbThmlSpokeAngle), s.odbThmlCornerRad, corners(s.odbThmlCorners)});
      break;
    }
    case F::OdbMoire: {
      const lumitra::TSymbOdbMoire& s = S.OdbMoire();
      add({s.odbMorCXY.X, s.odbMorCXY.Y, s.odbMorOutDiaW, s.odbMorRingThickness, s.odbMorRingGap,
           static_cast<double>(s.odbMorRingNum), s.odbMorCrossHairThickness, s.odbMorCrossHairLength,
           static_cast<double>(s.odbMorCrossHairEndType)});
      break;
    }
    case F::OdbDonut: {
      const lumitra::TSymbOdbDonut& s = S.OdbDonut();
      add({s.odbDonutCXY.X, s.odbDonutCXY.Y, s.odbDonutOutWDia, s.odbDonutInnHDia, s.odbDonutLineW,
           s.odbDonutCornerRad, corners(s.odbDonutCorners)});
      break;
    }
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
    case F::Group:
    case F::OutSymbolLayer:
    case F::BarCode:
    case F::Nurbs:
    case F::Bitmap:
    case F::OdbDrillHole:
      break;  // measured otherwise
  }
  return key;
}

// The extreme points of an ODB++ standard shape's decoded outline (its own
// turn included). They are kept per shape, so a pad used by many objects,
// layers and queries is decoded once; the store is emptied when it grows
// past a few thousand shapes. Empty when the shape decodes to nothing.
const std::vector<TFPoint>& OdbOutlineHull(TVectSymbol& S, TValueUnit aDataUnit) {
  static thread_local std::map<TOdbShapeKey, std::vector<TFPoint>> known;
  constexpr std::size_t MostKept = 4096;
  lumitra::TServiceRef<TM2dShapeDecoder> shape;
  TOdbShapeKey key = OdbShapeKey(S, aDataUnit, *shape);
  if (const auto it = known.find(key); it != known.end()) return it->second;
  if (known.size() >= MostKept) known.clear();
  std::vector<TFPoint> points;
  // A thermal's gaps are holes cut into its edge: only the united outline
  // shows where they take the edge away.
  DecodedPoints(S, aDataUnit, nullptr, nullptr, nullptr, S.Family() == F::OdbThermal, points);
  return known.emplace(std::move(key), ConvexHull(std::move(points))).first->second;
}

void UniteMappedPoints(TBox& b, const TMap& M, const std::vector<TFPoint>& aPoints) {
  for (const TFPoint& p : aPoints) b.Unite(M(p));
}

// The image of the ellipse about c with half axes hx (along x) and hy
// (along y); a circle when they are equal.
void UniteEllipse(TBox& b, const TMap& M, const TFPoint& c, double hx, double hy) {
  const TFPoint q = M(c);
  const double ex = std::hypot(M.A * hx, M.B * hy);
  const double ey = std::hypot(M.C * hx, M.D * hy);
  b.Unite(q.X - ex, q.Y - ey, q.X + ex, q.Y + ey);
}

// The image of the rectangle c ± (hx, hy): its four corners.
void UniteCorners(TBox& b, const TMap& M, const TFPoint& c, double hx, double hy) {
  b.Unite(M(TFPoint{c.X - hx, c.Y - hy}));
  b.Unite(M(TFPoint{c.X + hx, c.Y - hy}));
  b.Unite(M(TFPoint{c.X + hx, c.Y + hy}));
  b.Unite(M(TFPoint{c.X - hx, c.Y + hy}));
}

// The image of a box found before: its corners; nothing for an empty box.
void UniteBox(TBox& b, const TMap& M, const TBox& aBox) {
  if (!aBox.Found()) return;
  const TFPoint c{(aBox.MinX + aBox.MaxX) / 2.0, (aBox.MinY + aBox.MaxY) / 2.0};
  if (M.Identity()) {
    b.Unite(aBox);
    return;
  }
  UniteCorners(b, M, c, (aBox.MaxX - aBox.MinX) / 2.0, (aBox.MaxY - aBox.MinY) / 2.0);
}

// A square-ended stroke from s to e of width w, its ends cut square at the
// end points or, when aExtend, half the width beyond them.
void UniteSquareStroke(TBox& b, const TMap& M, const TFPoint& s, const TFPoint& e, double w, bool aExtend) {
  const double h = w / 2.0;
  const double len = Q::Distance(s, e);
  if (Q::IsEqual_Double(len, 0.0)) {
    UniteCorners(b, M, s, h, h);
    return;
  }
  const double ux = (e.X - s.X) / len, uy = (e.Y - s.Y) / len;
  const double gx = aExtend ? ux * h : 0.0, gy = aExtend ? uy * h : 0.0;
  const double nx = -uy * h, ny = ux * h;
  b.Unite(M(TFPoint{s.X - gx + nx, s.Y - gy + ny}));
  b.Unite(M(TFPoint{s.X - gx - nx, s.Y - gy - ny}));
  b.Unite(M(TFPoint{e.X + gx + nx, e.Y + gy + ny}));
  b.Unite(M(TFPoint{e.X + gx - nx, e.Y + gy - ny}));
}

// Grows the box of an outline mapped by M by the image of a round pen of
// radius r: by r when M keeps lengths, else by the reach of the pen's image
// (an ellipse: the box of a shape drawn with a pen is the box of the shape
// grown by the box of the pen).
void GrowPen(TBox& b, const TMap& M, double r) {
  if (M.KeepsSizes()) {
    b.Grow(r);
    return;
  }
  const double gx = r * std::hypot(M.A, M.B), gy = r * std::hypot(M.C, M.D);
  b.MinX -= gx;
  b.MaxX += gx;
  b.MinY -= gy;
  b.MaxY += gy;
}

// The image of the arc about c from s to e in the sense o (its radius that
// of s, a whole circle when s and e meet) under a map that does not keep
// shapes: a piece of an ellipse, measured by its ends and by the points
// where it turns in x or in y, those that lie on the arc.
void UniteArcUnequal(TBox& b, const TMap& M, const TFPoint& c, const TFPoint& s, const TFPoint& e,
                     TRotateOrient o) {
  constexpr double Turn = 2.0 * 3.14159265358979323846;
  const double r = Q::Distance(s, c);
  b.Unite(M(s));
  b.Unite(M(e));
  const double a0 = std::atan2(s.Y - c.Y, s.X - c.X);
  // The arc's sweep from a0 against its sense, in (0, 2 pi].
  double sweep = Turn;
  if (!Q::IsEqual_TFPoint(s, e)) {
    const double a1 = std::atan2(e.Y - c.Y, e.X - c.X);
    sweep = std::fmod(o == oCCW ? a1 - a0 : a0 - a1, Turn);
    if (sweep <= 0.0) sweep += Turn;
  }
  // x = A r cos t + B r sin t is extreme where tan t = B / A; y likewise.
  const double ax = std::atan2(M.B, M.A), ay = std::atan2(M.D, M.C);
  for (const double t : {ax, ax + Turn / 2.0, ay, ay + Turn / 2.0}) {
    double from = std::fmod(o == oCCW ? t - a0 : a0 - t, Turn);
    if (from < 0.0) from += Turn;
    if (from <= sweep) b.Unite(M(TFPoint{c.X + r * std::cos(t), c.Y + r * std::sin(t)}));
  }
}

// The arc's image: the image of an arc under a turn (and one scale) is an
// arc, its sense reversed by a mirror.
bool UniteArc(TBox& b, const TMap& M, const TFPoint& c, const TFPoint& s, const TFPoint& e, TRotateOrient o) {
  if (!M.KeepsShapes()) {
    if (Q::Distance(s, c) <= 0.0) return false;
    UniteArcUnequal(b, M, c, s, e, o);
    return true;
  }
  const TRotateOrient sense = M.Mirrors() ? (o == oCCW ? oCW : oCCW) : o;
  TBox ab;
  if (!TVectQueryer::GetMinMax_Arc(M(c), M(s), M(e), sense, ab.MinX, ab.MinY, ab.MaxX, ab.MaxY)) return false;
  b.Unite(ab);
  return true;
}

void UnitePoints(TBox& b, const TMap& M, const lumitra::TVecPointList& aList) {
  for (const TVecPoint& p : aList) b.Unite(M(p.XY));
}

void UniteBzPoints(TBox& b, const TMap& M, const lumitra::TBzPointList& aList) {
  for (const TBzPoint& p : aList) {
    b.Unite(M(p.XY1));
    b.Unite(M(p.CP1));
    b.Unite(M(p.CP2));
    b.Unite(M(p.XY2));
  }
}

void UniteNurbPoints(TBox& b, const TMap& M, const lumitra::TNurbControlPointList& aList) {
  for (const TNurbControlPoint& p : aList) b.Unite(M(p.nbCtrlXY));
}

void UniteCurves(TBox& b, const TMap& M, const lumitra::TLineCurveList& aList) {
  for (const TLineCurve& item : aList) {
    switch (item.lLineType) {
      case ltPolyLine: {
        const int32_t n = std::clamp<int32_t>(item.PolyLine().lPtNum, 0, 3);
        for (int32_t i = 0; i < n; ++i) b.Unite(M(item.PolyLine().lPoints[static_cast<std::size_t>(i)]));
        break;
      }
      case ltArc:
        UniteArc(b, M, item.Arc().lArcCXY, item.Arc().lArcSXY, item.Arc().lArcEXY, item.Arc().lArcOrient);
        break;
      case ltBzCurve:
        b.Unite(M(item.BzCurve().lXY1));
        b.Unite(M(item.BzCurve().lCP1));
        b.Unite(M(item.BzCurve().lCP2));
        b.Unite(M(item.BzCurve().lXY2));
        break;
    }
  }
}

bool SymbolBox(TVectSymbol& aSymbol, TValueUnit aDataUnit, const TVectCam* PHostCam, const int32_t* pActStep,
               const int32_t* pActLayer, const TMap& M, TBox& aBox);
bool ScaledSymbolBox(TVectSymbol& S, const TFPoint& aScale, TValueUnit aDataUnit, const TVectCam* PHostCam,
                     const int32_t* pActStep, const int32_t* pActLayer, const TMap& M, TBox& aBox);
void LayerBox(TVectLayer& aLayer, TValueUnit aDataUnit, const TVectCam* PHostCam, const int32_t* pActStep,
              const int32_t* pActLayer, const int32_t* pAtNet, const TMap& M, bool aStore, TBox& aBox);

// The second size unless it is 0, then the first.
double SecondOr(double aFirst, double aSecond) { return Q::IsEqual_Double(aSecond, 0.0) ? aFirst : aSecond; }

// Unites the copies of box P on the placement's grid: i = 0 .. nx - 1 along X
// by dx, j = 0 .. ny - 1 along Y by dy; nothing when a count is below 1.
// The grid is laid out along the axes of the frame that L (a map without
// move) takes into the frame of P.
void UniteGrid(TBox& aBox, const TBox& P, int32_t nx, int32_t ny, double dx, double dy, const TMap& L = TMap{}) {
  if (nx < 1 || ny < 1 || !P.Found()) return;
  const double spanX = (nx - 1) * dx;
  const double spanY = (ny - 1) * dy;
  const double ax = L.A * spanX, ay = L.C * spanX;  // the last column
  const double bx = L.B * spanY, by = L.D * spanY;  // the last row
  aBox.Unite(P.MinX + std::min({0.0, ax, bx, ax + bx}), P.MinY + std::min({0.0, ay, by, ay + by}),
             P.MaxX + std::max({0.0, ax, bx, ax + bx}), P.MaxY + std::max({0.0, ay, by, ay + by}));
}

// The stroke a line or arc object draws with its aperture S, as a symbol.
TVectSymbol StrokeOf(const TVectObject& aObj, const TVectSymbol& S) {
  TVectSymbol t;
  const bool rect = S.srSymbTp == stRect;
  const double width = 2.0 * (rect ? S.Rect().rectRadX : lumitra::FirstSizeAfterCentre(S));
  if (aObj.ObjType == otLine) {
    t.srSymbTp = rect ? stRectLine : stRndLine;
    t.srLineWidth = width;
    t.Line().lineSXY = aObj.Line().oLineSXY;
    t.Line().lineEXY = aObj.Line().oLineEXY;
    if (rect) t.Line().lineHeight = 2.0 * S.Rect().rectRadY;
  } else {
    t.srSymbTp = stArc;
    t.srLineWidth = width;
    t.Arc().arcStart = aObj.Arc().oArcStart;
    t.Arc().arcEnd = aObj.Arc().oArcEnd;
    t.Arc().arcCenter = aObj.Arc().oArcCXY;
    t.Arc().arcOrient = aObj.Arc().oArcOrient;
  }
  return t;
}

bool StrokeBox(const TVectObject& aObj, const TVectSymbol& S, TValueUnit aDataUnit, const TVectCam* PHostCam,
               const int32_t* pActStep, const int32_t* pActLayer, TBox& aBox) {
  TVectSymbol stroke = StrokeOf(aObj, S);
  return TVectQueryer::GetMinMax_TVectSymbol(stroke, aBox.MinX, aBox.MinY, aBox.MaxX, aBox.MaxY, aDataUnit, PHostCam,
                                             pActStep, pActLayer);
}

// The boxes of symbols at flash scales through the linear parts of maps,
// kept for one block query: the objects of one symbol at one scale and one
// turn share one measure, each moved to its place.
class TSymbolTurnBoxes {
 public:
  TSymbolTurnBoxes(TValueUnit aDataUnit, const TVectCam* PHostCam, const int32_t* pActStep, const int32_t* pActLayer)
      : FUnit(aDataUnit), FCam(PHostCam), FStep(pActStep), FLayer(pActLayer) {}

  // The box of S scaled by aScale (ScaledSymbolBox), through M.
  TBox Through(TVectSymbol& S, const TFPoint& aScale, const TMap& M) {
    const TKey key{&S, aScale.X, aScale.Y, M.A, M.B, M.C, M.D};
    auto it = FDone.find(key);
    if (it == FDone.end()) {
      TBox b;
      ScaledSymbolBox(S, aScale, FUnit, FCam, FStep, FLayer, M.Linear(), b);
      it = FDone.emplace(key, b).first;
    }
    TBox b = it->second;
    if (b.Found()) b.Move(M.E, M.F);
    return b;
  }

 private:
  using TKey = std::tuple<const TVectSymbol*, double, double, double, double, double, double>;
  TValueUnit FUnit;
  const TVectCam* FCam;
  const int32_t* FStep;
  const int32_t* FLayer;
  std::map<TKey, TBox> FDone;
};

// The box of a shape object placed at oCXY and through its own
// step-and-repeat; aSymbolBox is the box of its symbol S where it stands.
// An unscaled flash whose placement keeps boxes axis-parallel maps that
// box; a scaled one, or one that turns, measures the symbol's outline at its
// scale through the placement (through aTurns when given).
TBox PlacedShapeBox(const TVectObject& aObj, TVectSymbol& S, const TBox& aSymbolBox, TValueUnit aDataUnit,
                    const TVectCam* PHostCam, const int32_t* pActStep, const int32_t* pActLayer,
                    TSymbolTurnBoxes* aTurns) {
  const TMap place = ObjectMap(aObj);
  const TFPoint scale = lumitra::DrawnFlashScale(aObj);
  TBox b;
  if (place.KeepsBoxes() && !lumitra::FlashIsScaled(aObj))
    UniteBox(b, place, aSymbolBox);
  else if (aTurns)
    b = aTurns->Through(S, scale, place);
  else
    ScaledSymbolBox(S, scale, aDataUnit, PHostCam, pActStep, pActLayer, place, b);
  return b;
}

// The box of the type's outline through M. aPen tells whether the box
// already holds the pen (square-ended strokes); otherwise the caller grows
// it by half the line width, the round pen. False for a type outside the
// enumeration and for a symbol-layer reference that is refused.
bool TypeBox(TVectSymbol& aSymbol, TValueUnit aDataUnit, const TVectCam* PHostCam, const int32_t* pActStep,
             const int32_t* pActLayer, const TMap& M, TBox& b, bool& aPen) {
  aPen = false;
  const double deg = aSymbol.srDeg;
  // M after the symbol's own turn about aPivot.
  auto turned = [&](const TFPoint& aPivot) { return M.After(TMap::Turn(deg, aPivot)); };
  switch (aSymbol.Family()) {
    case F::Text: {
      const lumitra::TSymbText& t = aSymbol.Text();
      if (!t.pText) break;
      // The text as the decoder draws it, from a copy: drawing links the
      // font and sets the pen the strokes are drawn with, on the copy only.
      TVectSymbol drawn = aSymbol;
      std::vector<TFPoint> points;
      if (DecodedPoints(drawn, aDataUnit, PHostCam, pActStep, pActLayer, false, points)) {
        UniteMappedPoints(b, M, points);
        GrowPen(b, M, drawn.srLineWidth / 2.0);
        aPen = true;
        break;
      }
      if (t.txFontSource == fsTrueTypeFont) break;
      // A stroke-font text whose font is not at hand: its character cells,
      // grown by half the character height.
      std::string text = *t.pText;
      if (t.txFontSource == fsOdbFont && t.pFontName && text.find("$$") != std::string::npos) {
        std::string expanded = text;
        TVectQueryer::ConvertDynamicString(PHostCam, pActStep, pActLayer, t.txAnchorXY, aDataUnit, text, expanded);
        text = expanded;
      }
      const double e = t.chrHeight / 2.0;
      const double n = static_cast<double>(text.size());
      const TBox tb{t.txAnchorXY.X - e, t.txAnchorXY.Y - e, t.txAnchorXY.X + n * t.chrWidth + e,
                    t.txAnchorXY.Y + t.chrHeight + e};
      UniteBox(b, turned(t.txAnchorXY), tb);
      break;
    }
    case F::BarCode: {
      // The bars, and the readable text when its font is linked, as the
      // decoder draws them; decoded from a copy, which takes the font link.
      TVectSymbol drawn = aSymbol;
      std::vector<TFPoint> points;
      if (DecodedPoints(drawn, aDataUnit, PHostCam, pActStep, pActLayer, false, points))
        UniteMappedPoints(b, M, points);
      break;
    }
    case F::Point:
      UniteEllipse(b, M, aSymbol.Point().ptXY, aSymbol.Point().ptRad, aSymbol.Point().ptRad);
      break;
    case F::Line: {
      const lumitra::TSymbLine& l = aSymbol.Line();
      const double w = aSymbol.srLineWidth;
      if (aSymbol.srSymbTp == stSqrLine || aSymbol.srSymbTp == stExtendSqrLine) {
        UniteSquareStroke(b, M, l.lineSXY, l.lineEXY, w, aSymbol.srSymbTp == stExtendSqrLine);
        aPen = true;
      } else if (aSymbol.srSymbTp == stRectLine && !Q::IsEqual_Double(w, 0.0) &&
                 !Q::IsEqual_Double(l.lineHeight, 0.0)) {
        // A rectangular pen, upright in the symbol, drawn from end to end.
        UniteCorners(b, M, l.lineSXY, w / 2.0, l.lineHeight / 2.0);
        UniteCorners(b, M, l.lineEXY, w / 2.0, l.lineHeight / 2.0);
        aPen = true;
      } else {
        b.Unite(M(l.lineSXY));
        b.Unite(M(l.lineEXY));
      }
      break;
    }
    case F::Arc:
      UniteArc(b, M, aSymbol.Arc().arcCenter, aSymbol.Arc().arcStart, aSymbol.Arc().arcEnd, aSymbol.Arc().arcOrient);
      break;
    case F::NSide:
      UniteEllipse(b, M, aSymbol.NSide().npCXY, aSymbol.NSide().npRad, aSymbol.NSide().npRad);
      break;
    case F::Rect: {
      const lumitra::TSymbRect& r = aSymbol.Rect();
      const double rx = r.rectRadX, ry = SecondOr(r.rectRadX, r.rectRadY);
      const TMap T = turned(r.rectCXY);
      const double cr = std::min({r.rectCornerRad, rx, ry});
      if (aSymbol.srSymbTp == stDiamond) {
        b.Unite(T(TFPoint{r.rectCXY.X - rx, r.rectCXY.Y}));
        b.Unite(T(TFPoint{r.rectCXY.X + rx, r.rectCXY.Y}));
        b.Unite(T(TFPoint{r.rectCXY.X, r.rectCXY.Y - ry}));
        b.Unite(T(TFPoint{r.rectCXY.X, r.rectCXY.Y + ry}));
      } else if (aSymbol.srSymbTp == stRndRect && cr > 0.0 && !Q::IsEqual_Double(cr, 0.0)) {
        // The four corner circles.
        for (const double sx : {-1.0, 1.0})
          for (const double sy : {-1.0, 1.0})
            UniteEllipse(b, T, TFPoint{r.rectCXY.X + sx * (rx - cr), r.rectCXY.Y + sy * (ry - cr)}, cr, cr);
      } else {
        UniteCorners(b, T, r.rectCXY, rx, ry);
      }
      break;
    }
    case F::Donut: {
      const lumitra::TSymbDonut& d = aSymbol.Donut();
      if (aSymbol.srSymbTp == stSqrDonut)
        UniteCorners(b, turned(d.donutCXY), d.donutCXY, d.donutOutRad, d.donutOutRad);
      else
        UniteEllipse(b, M, d.donutCXY, d.donutOutRad, d.donutOutRad);
      break;
    }
    case F::Ellipse: {
      const lumitra::TSymbEllipse& el = aSymbol.Ellipse();
      const double rx = el.ellipseRadX, ry = SecondOr(el.ellipseRadX, el.ellipseRadY);
      const TMap T = turned(el.ellipseCXY);
      if (aSymbol.srSymbTp == stOval) {
        // Two end circles of the smaller half size on the longer axis.
        const double m = std::min(rx, ry);
        const double dx = rx - m, dy = ry - m;
        UniteEllipse(b, T, TFPoint{el.ellipseCXY.X - dx, el.ellipseCXY.Y - dy}, m, m);
        UniteEllipse(b, T, TFPoint{el.ellipseCXY.X + dx, el.ellipseCXY.Y + dy}, m, m);
      } else {
        UniteEllipse(b, T, el.ellipseCXY, rx, ry);
      }
      break;
    }
    case F::PointList:
      UnitePoints(b, M, aSymbol.PointList().Points);
      break;
    case F::BSpline:
      b.Unite(M(aSymbol.BSpline().bsXY1));
      b.Unite(M(aSymbol.BSpline().bsXY2));
      b.Unite(M(aSymbol.BSpline().bsCP));
      break;
    case F::BzCurve:
      b.Unite(M(aSymbol.BzCurve().bcXY1));
      b.Unite(M(aSymbol.BzCurve().bcXY2));
      b.Unite(M(aSymbol.BzCurve().bcCP1));
      b.Unite(M(aSymbol.BzCurve().bcCP2));
      break;
    case F::BezierList:
      UniteBzPoints(b, M, aSymbol.BezierList().BzPoints);
      break;
    case F::MixList:
      UniteCurves(b, M, aSymbol.MixList().MixPoly);
      break;
    case F::Group: {
      if (M.Identity()) {
        // Measured where they stand, every member keeps its own box.
        TBox lb;
        if (TVectQueryer::GetMinMax_TVectSymbolList(aSymbol.Group().SymbolGrp, lb.MinX, lb.MinY, lb.MaxX, lb.MaxY))
          b.Unite(lb);
        break;
      }
      for (TVectSymbol& member : aSymbol.Group().SymbolGrp) {
        TBox mb;
        if (SymbolBox(member, uInch, nullptr, nullptr, nullptr, M, mb)) b.Unite(mb);
      }
      break;
    }
    case F::OutSymbolLayer: {
      // A cycle or too deep a nesting anywhere below fails the symbol.
      const lumitra::TSymbolLayerCycleWatch cycles;
      const lumitra::TSymbolLayerEntry entry(aSymbol.OutSymbolLayer());
      if (entry.Refused()) return false;
      if (!entry.Layer()) break;
      TVectLayer& lyr = *entry.Layer();
      TBox lb;
      if (M.KeepsBoxes()) {
        if (TVectQueryer::GetMinMax_TVectLayer(lyr, lb.MinX, lb.MinY, lb.MaxX, lb.MaxY, aDataUnit, PHostCam, nullptr,
                                               nullptr, nullptr))
          UniteBox(b, M, lb);
      } else {
        // Turned: the layer's contents measured through the turn.
        LayerBox(lyr, aDataUnit, PHostCam, nullptr, nullptr, nullptr, M, false, lb);
        b.Unite(lb);
      }
      if (cycles.Met()) return false;
      break;
    }
    case F::Nurbs:
      UniteNurbPoints(b, M, aSymbol.Nurbs().NurbCtrlPoints);
      break;
    case F::Bitmap: {
      const lumitra::TSymbBitmap& bm = aSymbol.Bitmap();
      if (!bm.bmpBitmap || bm.bmpBitmap->Empty()) break;
      const double mmX = bm.bmpBitmap->Width() / 2.0 * bm.bmpMmPerPixel;
      const double mmY = bm.bmpBitmap->Height() / 2.0 * bm.bmpMmPerPixel;
      double hx = mmX;
      double hy = mmY;
      TM2dUnitSwitcher::UnitSwitchFromA2B(mmX, uMM, aDataUnit, hx);
      TM2dUnitSwitcher::UnitSwitchFromA2B(mmY, uMM, aDataUnit, hy);
      UniteCorners(b, turned(bm.bmpCenter), bm.bmpCenter, hx, hy);
      break;
    }
    case F::OdbRect:
    case F::OdbSide:
    case F::OdbButterfly:
    case F::OdbTriangle:
    case F::OdbHalfOval:
    case F::OdbThermal:
    case F::OdbMoire:
    case F::OdbDonut:
      // The standard shapes by the extreme points of their decoded outline.
      UniteMappedPoints(b, M, OdbOutlineHull(aSymbol, aDataUnit));
      break;
    case F::OdbDrillHole: {
      const lumitra::TSymbOdbDrillHole& s = aSymbol.OdbDrillHole();
      UniteEllipse(b, M, s.odbHoleCXY, s.odbHoleDia / 2.0, s.odbHoleDia / 2.0);
      break;
    }
    case F::None:
      break;
  }
  return true;
}

// The box of what the symbol draws through M: its outline and the pen.
// Stores nothing. False when nothing was found.
bool SymbolBox(TVectSymbol& aSymbol, TValueUnit aDataUnit, const TVectCam* PHostCam, const int32_t* pActStep,
               const int32_t* pActLayer, const TMap& M, TBox& aBox) {
  aBox = TBox{};
  if (static_cast<uint32_t>(aSymbol.srSymbTp) > static_cast<uint32_t>(stOdbOvalThermalOpen)) return false;
  bool pen = false;
  if (!TypeBox(aSymbol, aDataUnit, PHostCam, pActStep, pActLayer, M, aBox, pen)) aBox = TBox{};
  if (aBox.Found() && !pen) GrowPen(aBox, M, aSymbol.srLineWidth / 2.0);
  return aBox.Found();
}

// The box of what symbol S draws as a flash scaled by aScale
// (DrawnFlashScale), through M. The scale is the model's: the symbol scaled
// in its own axes about its origin, its sizes, pen and curves with it
// (AssignScaledFlashSymbol, as the painter and the writers scale a flash),
// so it is measured as a scaled copy. A symbol that reaches into a symbol
// layer is not copied (scaling the copy would scale the job's layer): the
// scale is one more linear part of its map.
bool ScaledSymbolBox(TVectSymbol& S, const TFPoint& aScale, TValueUnit aDataUnit, const TVectCam* PHostCam,
                     const int32_t* pActStep, const int32_t* pActLayer, const TMap& M, TBox& aBox) {
  if (aScale.X == 1.0 && aScale.Y == 1.0) return SymbolBox(S, aDataUnit, PHostCam, pActStep, pActLayer, M, aBox);
  if (lumitra::ReachesSymbolLayer(S))
    return SymbolBox(S, aDataUnit, PHostCam, pActStep, pActLayer, M.After(TMap::Scale(aScale.X, aScale.Y)), aBox);
  TVectSymbol scaled;
  lumitra::AssignScaledFlashSymbol(scaled, S, aScale, aDataUnit);
  return SymbolBox(scaled, aDataUnit, PHostCam, pActStep, pActLayer, M, aBox);
}

// A shape object's symbol box as the block query caches it: measured once
// per block query (Dummy 1 = found, 2 = nothing), later read back from
// srMinMax.
bool CachedSymbolBox(TVectSymbol& S, TValueUnit aDataUnit, const TVectCam* PHostCam, const int32_t* pActStep,
                     const int32_t* pActLayer, TBox& aBox) {
  if (S.Dummy != 1 && S.Dummy != 2) {
    TBox sb;
    S.Dummy = TVectQueryer::GetMinMax_TVectSymbol(S, sb.MinX, sb.MinY, sb.MaxX, sb.MaxY, aDataUnit, PHostCam, pActStep,
                                                  pActLayer)
                  ? 1
                  : 2;
  }
  if (S.Dummy != 1) return false;
  aBox = TBox::Of(S.srMinMax);
  return true;
}

// Sets every symbol's Dummy back to idle when a block query ends, also when
// an exception passes.
class TDummyReset {
 public:
  explicit TDummyReset(TDynVectSymbols& aSymbols) : FSymbols(aSymbols) { Reset(); }
  ~TDummyReset() { Reset(); }
  TDummyReset(const TDummyReset&) = delete;
  TDummyReset& operator=(const TDummyReset&) = delete;

 private:
  void Reset() {
    for (TVectSymbol& s : FSymbols) s.Dummy = -1;
  }
  TDynVectSymbols& FSymbols;
};

// Calls aVisit(object, symbol) for every object a block query measures:
// neither hidden nor deleted, of the net asked for, with a symbol in the
// table.
template <class TVisit>
void ForMeasuredObjects(TDynVectSymbols& aSymbols, TLayerBlock& aBlock, const int32_t* pAtNet, TVisit aVisit) {
  for (const TBooleanLayer& bl : aBlock.lbBooleanLayers)
    for (const TVectObject& obj : bl.BLyrObjects) {
      if (obj.objStates.Contains(ssHide) || obj.objStates.Contains(ssDel)) continue;
      if (pAtNet && obj.objExtInfo.oeNet != *pAtNet) continue;
      if (!InRange(obj.objVectSymbId, aSymbols.size())) continue;
      aVisit(obj, aSymbols[static_cast<std::size_t>(obj.objVectSymbId)]);
    }
}

// The box of a block's objects through M (a turning placement of the block
// or of what holds it): every shape's outline and every stroke measured
// through the one map. Stores nothing.
TBox BlockBoxThrough(TDynVectSymbols& aSymbols, TLayerBlock& aBlock, TValueUnit aDataUnit, const TVectCam* PHostCam,
                     const int32_t* pActStep, const int32_t* pActLayer, const int32_t* pAtNet, const TMap& M) {
  TBox box;
  TSymbolTurnBoxes turns(aDataUnit, PHostCam, pActStep, pActLayer);
  ForMeasuredObjects(aSymbols, aBlock, pAtNet, [&](const TVectObject& obj, TVectSymbol& S) {
    TBox ob;
    switch (obj.ObjType) {
      case otShape:
        if (!S.srStates.Contains(ssHide))
          ob = turns.Through(S, lumitra::DrawnFlashScale(obj), M.After(ObjectMap(obj)));
        break;
      case otLine:
      case otArc: {
        TVectSymbol stroke = StrokeOf(obj, S);
        SymbolBox(stroke, aDataUnit, PHostCam, pActStep, pActLayer, M, ob);
        break;
      }
    }
    if (ob.Found()) box.Unite(ob);
  });
  return box;
}

// The boxes of one thing (a block, a step) through the turning maps it is
// placed with, kept by the map's linear part: a thing placed many times at
// one turn is measured through it once, and each placement moves that box.
template <class TKey>
class TTurnedBoxes {
 public:
  template <class TMeasure>
  TBox Placed(const TKey& aKey, const TMap& P, TMeasure aMeasure) {
    const TMap L = P.Linear();
    auto it = std::find_if(FDone.begin(), FDone.end(), [&](const TEntry& e) { return e.Key == aKey && e.Turn == L; });
    if (it == FDone.end()) {
      FDone.push_back(TEntry{aKey, L, aMeasure(L)});
      it = FDone.end() - 1;
    }
    TBox b = it->Box;
    if (b.Found()) b.Move(P.E, P.F);
    return b;
  }

 private:
  struct TEntry {
    TKey Key;
    TMap Turn;
    TBox Box;
  };
  std::vector<TEntry> FDone;
};

// The box of a layer's blocks through M, each block at its step-and-repeat
// placements (the pitches along the layer's axes). A placement that keeps
// boxes axis-parallel maps the block's box; a turning one measures the
// block's objects through it. With aStore (M the identity) every block's
// box is stored in its lbMinMax.
void LayerBox(TVectLayer& aLayer, TValueUnit aDataUnit, const TVectCam* PHostCam, const int32_t* pActStep,
              const int32_t* pActLayer, const int32_t* pAtNet, const TMap& M, bool aStore, TBox& aBox) {
  aBox = TBox{};
  for (TLayerBlock& blk : aLayer.LyrBlocks) {
    if (aStore) blk.lbMinMax = ZeroFRect;
    TBox bb;
    TVectQueryer::GetMinMax_TLayerBlock(aLayer.LyrVectSymbols, blk, bb.MinX, bb.MinY, bb.MaxX, bb.MaxY, aDataUnit,
                                        PHostCam, pActStep, pActLayer, pAtNet);
    if (!(bb.MaxX > bb.MinX || bb.MaxY > bb.MinY)) continue;
    if (aStore) blk.lbMinMax = bb.Rect();
    TTurnedBoxes<int> turned;
    auto placed = [&](const TMap& P) {
      if (!P.KeepsBoxes())
        return turned.Placed(0, P, [&](const TMap& L) {
          return BlockBoxThrough(aLayer.LyrVectSymbols, blk, aDataUnit, PHostCam, pActStep, pActLayer, pAtNet, L);
        });
      TBox pb;
      UniteBox(pb, P, bb);
      return pb;
    };
    if (blk.lbStepRepeats.empty()) {
      aBox.Unite(placed(M));
      continue;
    }
    for (const TStepRepeat& sr : blk.lbStepRepeats) {
      const TBox p = placed(M.After(TMap::Placement(sr)));
      if (!p.Found()) continue;
      if (sr.srNX <= 1 && sr.srNY <= 1)
        aBox.Unite(p);
      else
        UniteGrid(aBox, p, sr.srNX, sr.srNY, sr.srDX, sr.srDY, M.Linear());
    }
  }
}

// The child-step walk of the one-layer step query. Steps already measured
// in this query are remembered, so a step placed through many entries is
// measured once; a step met again on its own way down is a cycle.
class TStepBoxWalker {
 public:
  TStepBoxWalker(TVectCam& aVectCam, int32_t aLyr, const int32_t* pAtNet)
      : FCam(aVectCam), FLyr(aLyr), FAtNet(pAtNet), FDone(aVectCam.CamSteps.size()) {}

  bool Failed() const { return FFailed; }

  // The box of layer FLyr in step aStp with its children; stored in the
  // step's StepMinMax (zeros when nothing was found).
  bool Measure(int32_t aStp, TBox& aBox) {
    aBox = TBox{};
    if (!InRange(aStp, FCam.CamSteps.size())) return false;
    const auto s = static_cast<std::size_t>(aStp);
    if (FDone[s]) {
      aBox = FDone[s]->second;
      return FDone[s]->first;
    }
    if (FPath.size() >= static_cast<std::size_t>(lumitra::ConstStepRepeatCells) ||
        std::find(FPath.begin(), FPath.end(), aStp) != FPath.end()) {
      FFailed = true;
      return false;
    }
    // StepMinMax is written however the query ends.
    struct TStore {
      TVectStep& Step;
      TBox& Box;
      ~TStore() {
        TBox b = Box;
        b.ZeroWhenNotFound();
        Step.StepMinMax = b.Rect();
      }
    } store{FCam.CamSteps[s], aBox};
    if (!InRange(FLyr, FCam.CamSteps[s].StepLayers.size())) return false;
    FPath.push_back(aStp);
    if (!FAtNet) {
      TBox pb;
      if (TVectQueryer::GetMinMax_TLineCurveList(FCam.CamSteps[s].StepProfile, pb.MinX, pb.MinY, pb.MaxX, pb.MaxY))
        aBox.Unite(pb);
    }
    TBox lb;
    if (TVectQueryer::GetMinMax_TVectLayer01(FCam, aStp, FLyr, lb.MinX, lb.MinY, lb.MaxX, lb.MaxY, FAtNet))
      aBox.Unite(lb);
    // Measuring a child writes into the records of the steps array but
    // never resizes it, so the entries stay where they are.
    for (const TChildStepRepeat& child : FCam.CamSteps[s].StepChildSteps) {
      int32_t childID = -1;
      if (!TVectQueryer::Exists_Step(FCam, child.srChildStepName, childID)) continue;
      TBox cb;
      const bool found = Measure(childID, cb);
      if (FFailed) break;
      if (!found) continue;
      UnitePlacedChild(child, childID, cb, TMap{}, aBox);
    }
    FPath.pop_back();
    if (FFailed) {
      aBox = TBox{};
      return false;
    }
    FDone[s] = std::make_pair(aBox.Found(), aBox);
    return aBox.Found();
  }

 private:
  // Unites the copies of child step aChildID (its box where it stands:
  // aChildBox) at the entry's placements, all through M: each placement
  // (less the child's datum) that keeps boxes axis-parallel maps the box, a
  // turning one measures the child's contents through it.
  void UnitePlacedChild(const TChildStepRepeat& aEntry, int32_t aChildID, const TBox& aChildBox, const TMap& M,
                        TBox& aBox) {
    const TFPoint datum = FCam.CamSteps[static_cast<std::size_t>(aChildID)].StepDatumnXY;
    for (const TStepRepeat& sr : aEntry.srStepRepeats) {
      const TMap P = M.After(TMap::Move(-datum.X, -datum.Y).After(TMap::Placement(sr)));
      TBox p;
      if (P.KeepsBoxes())
        UniteBox(p, P, aChildBox);
      else
        p = FTurned.Placed(aChildID, P, [&](const TMap& L) { return Through(aChildID, L); });
      UniteGrid(aBox, p, sr.srNX, sr.srNY, sr.srDX, sr.srDY, M.Linear());
    }
  }

  // Step aStp's profile, layer FLyr and child steps through M, for a step
  // whose own measure succeeded (so its children are measured and free of
  // cycles). Stores nothing.
  TBox Through(int32_t aStp, const TMap& M) {
    TBox box;
    TVectStep& step = FCam.CamSteps[static_cast<std::size_t>(aStp)];
    if (!InRange(FLyr, step.StepLayers.size())) return box;
    if (!FAtNet) UniteCurves(box, M, step.StepProfile);
    if (!TVectQueryer::IsEmpty_TVectLayer02(FCam, aStp, FLyr, false)) {
      TVectLayer& lyr = step.StepLayers[static_cast<std::size_t>(FLyr)];
      const int32_t stp = aStp;
      const int32_t layer = FLyr;
      TBox lb;
      LayerBox(lyr, lyr.LyrDataUnit, &FCam, &stp, &layer, FAtNet, M, false, lb);
      box.Unite(lb);
    }
    for (const TChildStepRepeat& child : step.StepChildSteps) {
      int32_t childID = -1;
      if (!TVectQueryer::Exists_Step(FCam, child.srChildStepName, childID)) continue;
      TBox cb;
      if (!Measure(childID, cb)) continue;
      UnitePlacedChild(child, childID, cb, M, box);
    }
    return box;
  }

  TVectCam& FCam;
  int32_t FLyr;
  const int32_t* FAtNet;
  std::vector<std::optional<std::pair<bool, TBox>>> FDone;
  std::vector<int32_t> FPath;
  bool FFailed = false;
  TTurnedBoxes<int32_t> FTurned;
};

// The union of GetMinMax_TVectStep over the chosen layers of a step; all
// four 0 when nothing was found or the step does not exist.
template <class TPick>
void UniteLayers(TVectCam& aVectCam, int32_t aStep, const int32_t* pAtNet, TPick aPick, double& aMinX, double& aMinY,
                 double& aMaxX, double& aMaxY) {
  TBox box;
  if (InRange(aStep, aVectCam.CamSteps.size())) {
    const std::vector<int32_t> layers = aPick(aVectCam.CamSteps[static_cast<std::size_t>(aStep)]);
    for (int32_t lyr : layers) {
      TBox lb;
      if (TVectQueryer::GetMinMax_TVectStep(aVectCam, aStep, lyr, lb.MinX, lb.MinY, lb.MaxX, lb.MaxY, pAtNet))
        box.Unite(lb);
    }
  }
  Finish(box, aMinX, aMinY, aMaxX, aMaxY);
}

std::vector<int32_t> AllLayers(const TVectStep& aStep) {
  std::vector<int32_t> all(aStep.StepLayers.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int32_t>(i);
  return all;
}

}  // namespace

// ---------------------------------------------------------------- curves and lists

bool TVectQueryer::GetMinMax_Arc(const TFPoint& cXY, const TFPoint& sXY, const TFPoint& eXY, TRotateOrient arcOrient,
                                 double& aMinX, double& aMinY, double& aMaxX, double& aMaxY) {
  TBox box;
  const double r = Q::Distance(sXY, cXY);
  if (Q::IsEqual_TFPoint(sXY, eXY)) {
    box = TBox{cXY.X - r, cXY.Y - r, cXY.X + r, cXY.Y + r};
  } else {
    lumitra::TServiceRef<TM2dShapeDecoder> decoder;
    // A coarse flattening is enough for a box; the decoder's setting is
    // given back however the flattening ends.
    const double height = decoder->MinCircleSegmentHeightMil();
    const lumitra::TScopeExit restore([&] { decoder->SetMinCircleSegmentHeightMil(height); });
    decoder->SetMinCircleSegmentHeightMil(2.0);
    TConstFPoints& pts = SharedFPoints();
    int32_t n = 0;
    decoder->ArcToPolyLine02(cXY, sXY, eXY, arcOrient, pts, 0, n);
    for (int32_t i = 0; i < n; ++i) box.Unite(pts[i]);
  }
  Finish(box, aMinX, aMinY, aMaxX, aMaxY);
  return r > 0.0;
}

bool TVectQueryer::GetMinMax_VecPointList(const lumitra::TVecPointList& aList, double& aMinX, double& aMinY,
                                          double& aMaxX, double& aMaxY) {
  TBox box;
  UnitePoints(box, TMap{}, aList);
  return Finish(box, aMinX, aMinY, aMaxX, aMaxY);
}

bool TVectQueryer::GetMinMax_TBzPointList(const lumitra::TBzPointList& aList, double& aMinX, double& aMinY,
                                          double& aMaxX, double& aMaxY) {
  TBox box;
  UniteBzPoints(box, TMap{}, aList);
  return Finish(box, aMinX, aMinY, aMaxX, aMaxY);
}

bool TVectQueryer::GetMinMax_TNurbPointList(const lumitra::TNurbControlPointList& aList, double& aMinX, double& aMinY,
                                            double& aMaxX, double& aMaxY) {
  TBox box;
  UniteNurbPoints(box, TMap{}, aList);
  return Finish(box, aMinX, aMinY, aMaxX, aMaxY);
}

bool TVectQueryer::GetMinMax_TLineCurveList(const lumitra::TLineCurveList& aList, double& aMinX, double& aMinY,
                                            double& aMaxX, double& aMaxY) {
  TBox box;
  UniteCurves(box, TMap{}, aList);
  return Finish(box, aMinX, aMinY, aMaxX, aMaxY);
}

bool TVectQueryer::GetMinMax_TVectSymbolList(lumitra::TVectSymbolList& aList, double& aMinX, double& aMinY,
                                             double& aMaxX, double& aMaxY) {
  TBox box;
  for (TVectSymbol& member : aList) {
    TBox mb;
    if (GetMinMax_TVectSymbol(member, mb.MinX, mb.MinY, mb.MaxX, mb.MaxY, uInch, nullptr, nullptr, nullptr))
      box.Unite(mb);
  }
  return Finish(box, aMinX, aMinY, aMaxX, aMaxY);
}

// ---------------------------------------------------------------- traced outlines

bool TVectQueryer::GetMinMax_TR2vSymbol(TR2vSymbol& aSymbol, double& aMinX, double& aMinY, double& aMaxX,
                                        double& aMaxY) {
  // Traced pictures can nest rings deeply: the tree is walked with a list,
  // parents before children, and measured from the last node back, so
  // every child is done before its parent.
  struct TNode {
    TR2vSymbol* Symbol;
    std::size_t Parent;
    TBox Box;
  };
  std::vector<TNode> nodes{{&aSymbol, 0, TBox{}}};
  for (std::size_t i = 0; i < nodes.size(); ++i)
    for (TR2vSymbol& child : nodes[i].Symbol->TreeChilds) nodes.push_back({&child, i, TBox{}});
  for (std::size_t i = nodes.size(); i-- > 0;) {
    TNode& node = nodes[i];
    node.Symbol->R2VPxls.ForEach([&node](const TFPoint& p) { node.Box.Unite(p); });
    TBox stored = node.Box;
    stored.ZeroWhenNotFound();
    node.Symbol->R2VMinMax = stored.Rect();
    if (i > 0 && node.Box.Found()) nodes[node.Parent].Box.Unite(node.Box);
  }
  return Finish(nodes[0].Box, aMinX, aMinY, aMaxX, aMaxY);
}

bool TVectQueryer::GetMinMax_Pixel_R2vTreeObject(TVectSymbol& aSymbol, double& aMinX, double& aMinY, double& aMaxX,
                                                 double& aMaxY) {
  TBox box;
  if (aSymbol.Family() == F::PointList)
    for (const TVecPoint& p : aSymbol.PointList().Points) box.Unite(p.XY);
  if (box.Found()) box.Grow(aSymbol.srLineWidth / 2.0);
  const bool found = Finish(box, aMinX, aMinY, aMaxX, aMaxY);
  aSymbol.srMinMax = TFRect{aMinX, aMaxY, aMaxX, aMinY};
  return found;
}

// ---------------------------------------------------------------- symbols and objects

bool TVectQueryer::GetMinMax_TVectSymbol(TVectSymbol& aSymbol, double& aMinX, double& aMinY, double& aMaxX,
                                         double& aMaxY, TValueUnit aDataUnit, const TVectCam* PHostCam,
                                         const int32_t* pActStep, const int32_t* pActLayer) {
  if (static_cast<uint32_t>(aSymbol.srSymbTp) > static_cast<uint32_t>(stOdbOvalThermalOpen)) return false;
  TBox box;
  SymbolBox(aSymbol, aDataUnit, PHostCam, pActStep, pActLayer, TMap{}, box);
  const bool found = Finish(box, aMinX, aMinY, aMaxX, aMaxY);
  aSymbol.srMinMax = TFRect{aMinX, aMaxY, aMaxX, aMinY};
  return found;
}

bool TVectQueryer::GetMinMax_TVectSymbol01(TVectSymbol& aSymbol, TValueUnit aDataUnit, const TVectCam* PHostCam,
                                           const int32_t* pActStep, const int32_t* pActLayer) {
  // The symbol box stores itself in srMinMax.
  TBox box;
  return GetMinMax_TVectSymbol(aSymbol, box.MinX, box.MinY, box.MaxX, box.MaxY, aDataUnit, PHostCam, pActStep,
                               pActLayer);
}

bool TVectQueryer::GetMinMax_TVectObject(const TVectObject& aObj, TDynVectSymbols& aLyrSymbols, double& aMinX,
                                         double& aMinY, double& aMaxX, double& aMaxY, TValueUnit aDataUnit,
                                         const TVectCam* PHostCam, const int32_t* pActStep, const int32_t* pActLayer) {
  TBox box;
  if (InRange(aObj.objVectSymbId, aLyrSymbols.size())) {
    TVectSymbol& S = aLyrSymbols[static_cast<std::size_t>(aObj.objVectSymbId)];
    switch (aObj.ObjType) {
      case otShape: {
        TBox sb;
        if (GetMinMax_TVectSymbol(S, sb.MinX, sb.MinY, sb.MaxX, sb.MaxY, aDataUnit, PHostCam, pActStep, pActLayer))
          box.Unite(PlacedShapeBox(aObj, S, sb, aDataUnit, PHostCam, pActStep, pActLayer, nullptr));
        break;
      }
      case otLine:
      case otArc: {
        TBox sb;
        if (StrokeBox(aObj, S, aDataUnit, PHostCam, pActStep, pActLayer, sb)) box.Unite(sb);
        break;
      }
    }
  }
  return Finish(box, aMinX, aMinY, aMaxX, aMaxY);
}

// ---------------------------------------------------------------- blocks and layers

bool TVectQueryer::GetMinMax_TLayerBlock(TDynVectSymbols& aLyrSymbols, TLayerBlock& aLyrBlock, double& aMinX,
                                         double& aMinY, double& aMaxX, double& aMaxY, TValueUnit aDataUnit,
                                         const TVectCam* PHostCam, const int32_t* pActStep, const int32_t* pActLayer,
                                         const int32_t* pAtNet) {
  TBox box;
  box.Out(aMinX, aMinY, aMaxX, aMaxY);
  const TDummyReset marks(aLyrSymbols);
  TSymbolTurnBoxes turns(aDataUnit, PHostCam, pActStep, pActLayer);
  ForMeasuredObjects(aLyrSymbols, aLyrBlock, pAtNet, [&](const TVectObject& obj, TVectSymbol& S) {
    switch (obj.ObjType) {
      case otShape: {
        TBox sb;
        if (!CachedSymbolBox(S, aDataUnit, PHostCam, pActStep, pActLayer, sb)) break;
        if (S.srStates.Contains(ssHide)) break;
        box.Unite(PlacedShapeBox(obj, S, sb, aDataUnit, PHostCam, pActStep, pActLayer, &turns));
        break;
      }
      case otLine:
      case otArc: {
        TBox sb;
        if (StrokeBox(obj, S, aDataUnit, PHostCam, pActStep, pActLayer, sb)) box.Unite(sb);
        break;
      }
    }
  });
  if (!box.Found()) return false;
  box.Out(aMinX, aMinY, aMaxX, aMaxY);
  return true;
}

bool TVectQueryer::GetMinMax_TVectLayer(TVectLayer& aVectLayer, double& aMinX, double& aMinY, double& aMaxX,
                                        double& aMaxY, TValueUnit aDataUnit, const TVectCam* PHostCam,
                                        const int32_t* pActStep, const int32_t* pActLayer, const int32_t* pAtNet) {
  TBox box;
  LayerBox(aVectLayer, aDataUnit, PHostCam, pActStep, pActLayer, pAtNet, TMap{}, true, box);
  const bool found = Finish(box, aMinX, aMinY, aMaxX, aMaxY);
  aVectLayer.LyrMinMax = TFRect{aMinX, aMaxY, aMaxX, aMinY};
  return found;
}

bool TVectQueryer::GetMinMax_TVectLayer01(TVectCam& aVectCam, int32_t aStp, int32_t aLyr, double& aMinX, double& aMinY,
                                          double& aMaxX, double& aMaxY, const int32_t* pAtNet) {
  if (IsEmpty_TVectLayer02(aVectCam, aStp, aLyr, false)) return Finish(TBox{}, aMinX, aMinY, aMaxX, aMaxY);
  TVectLayer& lyr = aVectCam.CamSteps[static_cast<std::size_t>(aStp)].StepLayers[static_cast<std::size_t>(aLyr)];
  const int32_t step = aStp;
  const int32_t layer = aLyr;
  return GetMinMax_TVectLayer(lyr, aMinX, aMinY, aMaxX, aMaxY, lyr.LyrDataUnit, &aVectCam, &step, &layer, pAtNet);
}

// ---------------------------------------------------------------- steps and jobs

bool TVectQueryer::GetMinMax_TVectStep(TVectCam& aVectCam, int32_t aStp, int32_t aLyr, double& aMinX, double& aMinY,
                                       double& aMaxX, double& aMaxY, const int32_t* pAtNet) {
  TStepBoxWalker walker(aVectCam, aLyr, pAtNet);
  TBox box;
  walker.Measure(aStp, box);
  if (walker.Failed()) {
    box = TBox{};
    if (InRange(aStp, aVectCam.CamSteps.size()))
      aVectCam.CamSteps[static_cast<std::size_t>(aStp)].StepMinMax = ZeroFRect;
  }
  return Finish(box, aMinX, aMinY, aMaxX, aMaxY);
}

bool TVectQueryer::GetMinMax_TVectStep01(TVectCam& aVectCam, int32_t aStp, double& aMinX, double& aMinY, double& aMaxX,
                                         double& aMaxY, const int32_t* pAtNet) {
  TBox box;
  if (!aVectCam.CamSteps.empty()) {
    const std::size_t layers = aVectCam.CamSteps[0].StepLayers.size();
    for (std::size_t l = 0; l < layers; ++l) {
      TBox lb;
      if (GetMinMax_TVectStep(aVectCam, aStp, static_cast<int32_t>(l), lb.MinX, lb.MinY, lb.MaxX, lb.MaxY, pAtNet))
        box.Unite(lb);
    }
  }
  if (box.MinX > box.MaxX || box.MinY > box.MaxY) box = TBox{};
  return Finish(box, aMinX, aMinY, aMaxX, aMaxY);
}

bool TVectQueryer::GetMinMax_TVectCam(TVectCam& aVectCam, double& aMinX, double& aMinY, double& aMaxX, double& aMaxY) {
  TBox box;
  for (std::size_t s = 0; s < aVectCam.CamSteps.size(); ++s) {
    TBox sb;
    if (GetMinMax_TVectStep01(aVectCam, static_cast<int32_t>(s), sb.MinX, sb.MinY, sb.MaxX, sb.MaxY, nullptr))
      box.Unite(sb);
  }
  if (box.MinX > box.MaxX || box.MinY > box.MaxY) box = TBox{};
  return Finish(box, aMinX, aMinY, aMaxX, aMaxY);
}

void TVectQueryer::GetMinMax_TVectLayers(TVectCam& aVectCam, int32_t aStep, const TDynIntegers& aLayersID,
                                         double& aMinX, double& aMinY, double& aMaxX, double& aMaxY) {
  UniteLayers(
      aVectCam, aStep, nullptr,
      [&](const TVectStep& s) { return aLayersID.empty() ? AllLayers(s) : std::vector<int32_t>(aLayersID); }, aMinX,
      aMinY, aMaxX, aMaxY);
}

void TVectQueryer::GetMinMax_ByNet(TVectCam& aVectCam, int32_t aStep, int32_t atNet, const TDynIntegers& aLayersID,
                                   double& aMinX, double& aMinY, double& aMaxX, double& aMaxY) {
  const int32_t net = atNet;
  UniteLayers(
      aVectCam, aStep, atNet < 0 ? nullptr : &net,
      [&](const TVectStep& s) { return aLayersID.empty() ? AllLayers(s) : std::vector<int32_t>(aLayersID); }, aMinX,
      aMinY, aMaxX, aMaxY);
}

void TVectQueryer::GetMinMax_TVectLayers_ByTOdbLayerContext(TVectCam& aVectCam, int32_t aStep,
                                                            TOdbLayerContext aContextTp, double& aMinX, double& aMinY,
                                                            double& aMaxX, double& aMaxY) {
  UniteLayers(
      aVectCam, aStep, nullptr,
      [&](const TVectStep& s) {
        std::vector<int32_t> picked;
        for (std::size_t i = 0; i < s.StepLayers.size(); ++i)
          if (s.StepLayers[i].LyrOdbLayerInfo.ifContext == aContextTp) picked.push_back(static_cast<int32_t>(i));
        return picked;
      },
      aMinX, aMinY, aMaxX, aMaxY);
}

// ---------------------------------------------------------------- fonts

void TVectQueryer::GetMinMax_TOdbCamFont(TOdbCamFont& aCamFont) {
  TBox box;
  for (TVectSymbol& glyph : aCamFont.ofCharacters) {
    if (IsEmpty_TVectSymbol(glyph)) continue;
    TBox gb;
    if (GetMinMax_TVectSymbol(glyph, gb.MinX, gb.MinY, gb.MaxX, gb.MaxY, uInch, nullptr, nullptr, nullptr))
      box.Unite(gb);
  }
  box.ZeroWhenNotFound();
  aCamFont.ofMinMax = box.Rect();
}

void TVectQueryer::GetMinMax_TOdbCamFonts(TDynOdbCamFonts& aCamFonts) {
  for (TOdbCamFont& font : aCamFonts) GetMinMax_TOdbCamFont(font);
}
