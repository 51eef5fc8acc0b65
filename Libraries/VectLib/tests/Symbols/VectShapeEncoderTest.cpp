#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "Format.h"
#include "M2dQueryer.h"
#include "M2dShapeFitter.h"
#include "ServiceFrame.h"
#include "VectManager.h"
#include "VectShapeEncoder.h"

namespace {

using VM = TVectManager;
using SE = TVectShapeEncoder;

constexpr double Ratio = 0.07;

TFPoint P(double x, double y) { return TFPoint{x, y}; }

TVectSymbol Polygon(const std::vector<TFPoint>& points, TIslandHole ih = ihIsland,
                    TVectSymbolType aType = stPolygon) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, "traced", aType, 0);
  s.srIslandHole = ih;
  for (const TFPoint& p : points) {
    TVecPoint v;
    v.XY = p;
    s.PointList().Points.Add(v);
  }
  return s;
}

std::vector<TFPoint> CirclePoints(double cx, double cy, double r, int n) {
  std::vector<TFPoint> pts;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * i / n;
    pts.push_back(P(cx + r * std::cos(a), cy + r * std::sin(a)));
  }
  return pts;
}

// An axis-parallel rectangle traced with points along its sides.
std::vector<TFPoint> RectPoints(double l, double b, double r, double t) {
  return {P(l, b), P((l + r) / 2, b), P(r, b), P(r, (b + t) / 2), P(r, t), P((l + r) / 2, t), P(l, t),
          P(l, (b + t) / 2)};
}

class ShapeEncoderTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectShapeEncoder> encoder;
};

TEST_F(ShapeEncoderTest, TracedCircleBecomesAFlashedCircle) {
  TVectSymbol s = Polygon(CirclePoints(3, 4, 1, 64), ihHole);
  s.srName = "traced";
  ASSERT_TRUE(SE::PolygonToSimpleSymbol(s, Ratio, Ratio));
  EXPECT_EQ(s.srSymbTp, stEllipse);
  EXPECT_EQ(s.srName, std::optional<std::string>("plg2Cir"));
  EXPECT_NEAR(s.Ellipse().ellipseCXY.X, 3.0, 1e-9);
  EXPECT_NEAR(s.Ellipse().ellipseCXY.Y, 4.0, 1e-9);
  EXPECT_NEAR(2.0 * s.Ellipse().ellipseRadX, 2.0, 0.01) << "the diameter";
  EXPECT_DOUBLE_EQ(s.Ellipse().ellipseRadY, 0.0);
  EXPECT_EQ(s.srIslandHole, ihHole);
  EXPECT_DOUBLE_EQ(s.srDeg, 0.0);
  EXPECT_NEAR(s.srMinMax.Left, 3.0 - s.Ellipse().ellipseRadX, 1e-9) << "extents stored";
  EXPECT_NEAR(s.srMinMax.Top, 4.0 + s.Ellipse().ellipseRadX, 1e-9);
}

TEST_F(ShapeEncoderTest, TracedRectangleBecomesAFlashedRectangle) {
  TVectSymbol s = Polygon(RectPoints(1, 2, 5, 4));
  ASSERT_TRUE(SE::PolygonToSimpleSymbol(s, Ratio, Ratio)) << "fill 1.0 is too much for a circle";
  EXPECT_EQ(s.srSymbTp, stRect);
  EXPECT_EQ(s.srName, std::optional<std::string>("plg2rect"));
  EXPECT_TRUE(TM2dQueryer::IsEqual_TFPoint(s.Rect().rectCXY, P(3, 3)));
  EXPECT_DOUBLE_EQ(s.Rect().rectRadX, 2.0);
  EXPECT_DOUBLE_EQ(s.Rect().rectRadY, 1.0);
  EXPECT_EQ(s.srIslandHole, ihIsland);
  EXPECT_TRUE(TM2dQueryer::IsEqual_TFRect(s.srMinMax, TFRect{1, 4, 5, 2}));

  // A square is no circle either: its fill is above pi/4 + 0.2.
  TVectSymbol square = Polygon(RectPoints(0, 0, 2, 2));
  EXPECT_FALSE(SE::PolygonToCircle(square, Ratio, false));
  EXPECT_TRUE(SE::PolygonToRectangle(square, Ratio));
  EXPECT_DOUBLE_EQ(square.Rect().rectRadX, 1.0);
}

TEST_F(ShapeEncoderTest, OtherShapesStayPolygons) {
  const struct {
    const char* what;
    std::vector<TFPoint> points;
  } cases[] = {
      {"L shape filling 75% of its box", {P(0, 0), P(2, 0), P(2, 1), P(1, 1), P(1, 2), P(0, 2)}},
      {"square turned by 45 degrees (fill 0.5)", {P(1, 0), P(2, 1), P(1, 2), P(0, 1)}},
      {"a straight run", {P(0, 0), P(1, 0), P(2, 0)}},
  };
  for (const auto& c : cases) {
    TVectSymbol s = Polygon(c.points);
    EXPECT_FALSE(SE::PolygonToSimpleSymbol(s, Ratio, Ratio)) << c.what;
    EXPECT_EQ(s.srSymbTp, stPolygon) << c.what;
    EXPECT_EQ(s.PointList().Points.Count(), c.points.size()) << c.what;
  }
  // Aspect 1.25: no circle, though round enough otherwise; still a box.
  TVectSymbol wide = Polygon(RectPoints(0, 0, 2.5, 2));
  EXPECT_FALSE(SE::PolygonToCircle(wide, Ratio, false));
  EXPECT_TRUE(SE::PolygonToRectangle(wide, Ratio));

  TVectSymbol rect;
  VM::Create_TVectSymbol(rect, "", stRect, 0);
  rect.Rect().rectRadX = 1;
  EXPECT_FALSE(SE::PolygonToSimpleSymbol(rect, Ratio, Ratio)) << "not a point list";
  EXPECT_FALSE(SE::PolygonToOval(wide, Ratio));
  EXPECT_FALSE(SE::PolygonToRndRectangle(wide, Ratio));
}

// Every vertex on the circle, and yet a flat side: the chord between two
// vertices far apart on the circle cuts inside it by its sagitta, and the
// flashed circle would bulge that far over the side. A chord may cut in by
// twice the deviation allowed (the chords of a fitted round outline do by
// up to the fit's tolerance), no more.
TEST_F(ShapeEncoderTest, RoundOutlineWithAFlatSideIsNoCircle) {
  const double r = 25.0;
  // A circle of 72 vertices with those within aHalf degrees of 180
  // dropped: the side there is one chord.
  const auto flattened = [&](double aHalf) {
    std::vector<TFPoint> pts;
    for (int i = 0; i < 72; ++i) {
      const double deg = 5.0 * i;
      if (std::fabs(deg - 180.0) < aHalf) continue;
      pts.push_back(P(100 + r * std::cos(deg * std::numbers::pi / 180), 100 + r * std::sin(deg * std::numbers::pi / 180)));
    }
    return pts;
  };
  const struct {
    const char* what;
    double half;   // half the angle the flat side spans
    bool circle;
  } cases[] = {
      {"no flat side (chords cut in by 0.02)", 0, true},
      {"a side over 40 degrees (cuts in by 1.5)", 20, true},
      {"a side over 50 degrees (cuts in by 2.3)", 25, false},
      {"a side over 60 degrees (cuts in by 3.3)", 30, false},
  };
  for (const auto& c : cases) {
    TVectSymbol s = Polygon(flattened(c.half));
    EXPECT_EQ(SE::PolygonToCircle(s, Ratio, false, 1.0), c.circle) << c.what;
    EXPECT_EQ(s.srSymbTp, c.circle ? stEllipse : stPolygon) << c.what;
    // Without a limit only the vertices and the fill count: every one passes.
    TVectSymbol unchecked = Polygon(flattened(c.half));
    EXPECT_TRUE(SE::PolygonToCircle(unchecked, Ratio, false)) << c.what;
  }
}

// The circle of an outline's points alone is the one the circle test
// flashes, and none where the test turns the outline down.
TEST_F(ShapeEncoderTest, CircleOfOutlineIsTheCircleTestsCircle) {
  std::vector<TFPoint> flat = CirclePoints(100, 100, 25, 72);
  flat.erase(flat.begin() + 31, flat.begin() + 42);  // a side over 60 degrees
  const struct {
    const char* what;
    std::vector<TFPoint> points;
    double deviation;
  } cases[] = {
      {"circle of 64 vertices", CirclePoints(3, 4, 1, 64), SE::NoDeviationLimit},
      {"circle of 9 vertices", CirclePoints(-7, 2, 30, 9), 1.0},
      {"L shape", {P(0, 0), P(2, 0), P(2, 1), P(1, 1), P(1, 2), P(0, 2)}, SE::NoDeviationLimit},
      {"round outline with a flat side", flat, 1.0},
      {"the same without a limit", flat, SE::NoDeviationLimit},
  };
  for (const auto& c : cases) {
    TVectSymbol s = Polygon(c.points);
    TFPoint centre{};
    double r = 0.0;
    const bool circle = SE::CircleOfOutline(s.PointList().Points, Ratio, c.deviation, centre, r);
    ASSERT_EQ(SE::PolygonToCircle(s, Ratio, false, c.deviation), circle) << c.what;
    if (!circle) continue;
    EXPECT_DOUBLE_EQ(s.Ellipse().ellipseCXY.X, centre.X) << c.what;
    EXPECT_DOUBLE_EQ(s.Ellipse().ellipseCXY.Y, centre.Y) << c.what;
    EXPECT_DOUBLE_EQ(s.Ellipse().ellipseRadX, r) << c.what;
  }
  TFPoint centre{};
  double r = 0.0;
  EXPECT_FALSE(SE::CircleOfOutline(lumitra::TVecPointList{}, Ratio, 1.0, centre, r)) << "no points";
}

// The shape pre-check turns down only what the circle test turns down: a
// box its outline fills whole (a one-pixel dot's square), one too long, one
// filled too little; outlines just inside the bounds, or outside by less
// than the margin, are left to the test.
TEST_F(ShapeEncoderTest, MayBeCircleTurnsDownOnlyWhatTheCircleTestTurnsDown) {
  const double disc = std::numbers::pi / 4.0;
  const struct {
    const char* what;
    double w, h, area, margin;
    bool may;
  } cases[] = {
      {"a disc's box and area", 10, 10, 100 * disc, 0, true},
      {"a box filled whole", 1, 1, 1, 0, false},
      {"a box filled whole, within a wide margin", 1, 1, 1, 0.02, true},
      {"aspect 1.25", 12.5, 10, 125 * disc, 0, false},
      {"aspect 1.2 exactly", 12, 10, 120 * disc, 0, true},
      {"aspect 1.2 and a little, within the margin", 12.00001, 10, 120 * disc, 1e-5, true},
      {"fill 0.5", 10, 10, 50, 0, false},
      {"a flat box (the test itself decides)", 10, 0, 0, 0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(SE::MayBeCircle(c.w, c.h, c.area, c.margin), c.may) << c.what;
  // Where it says no, the test says no: a unit square and a long rectangle.
  for (const std::vector<TFPoint>& pts : {std::vector<TFPoint>{P(0, 0), P(1, 0), P(1, 1), P(0, 1), P(0, 0)},
                                          std::vector<TFPoint>{P(0, 0), P(3, 0), P(3, 1), P(0, 1), P(0, 0)}}) {
    TVectSymbol s = Polygon(pts);
    TFPoint centre{};
    double r = 0.0;
    EXPECT_FALSE(SE::CircleOfOutline(s.PointList().Points, Ratio, 1.0, centre, r));
    const double w = pts[1].X - pts[0].X, h = pts[2].Y - pts[1].Y;
    EXPECT_FALSE(SE::MayBeCircle(w, h, w * h, 1e-6));
  }
}

TEST_F(ShapeEncoderTest, ForcedFittingSkipsTheShapeChecks) {
  // Half a circle: its box aspect is 2, its fill pi/4 as well.
  std::vector<TFPoint> half;
  for (int i = 0; i <= 32; ++i) {
    const double a = std::numbers::pi * i / 32;
    half.push_back(P(std::cos(a), std::sin(a)));
  }
  TVectSymbol s = Polygon(half);
  EXPECT_FALSE(SE::PolygonToCircle(s, 1.0, false));
  EXPECT_TRUE(SE::PolygonToCircle(s, 1.0, true));
  EXPECT_EQ(s.srSymbTp, stEllipse);
}

TEST_F(ShapeEncoderTest, MixedPolygonIsRecognisedThroughACopy) {
  TVectSymbol mix;
  VM::Create_TVectSymbol(mix, "mix", stMixPolygon, 0);
  // A circle of two half arcs.
  VM::Add_TLineCuveList02(mix.MixList().MixPoly, P(1, 0), P(-1, 0), P(0, 0), oCCW);
  VM::Add_TLineCuveList02(mix.MixList().MixPoly, P(-1, 0), P(1, 0), P(0, 0), oCCW);
  EXPECT_FALSE(SE::PolygonToSimpleSymbol(mix, Ratio, Ratio)) << "only point lists";
  ASSERT_TRUE(SE::MixPolygonToSimpleSymbol(mix, Ratio, Ratio));
  EXPECT_EQ(mix.srSymbTp, stEllipse);
  EXPECT_NEAR(mix.Ellipse().ellipseRadX, 1.0, 0.01);

  TVectSymbol lShape;
  VM::Create_TVectSymbol(lShape, "l", stMixPolygon, 0);
  for (const TFPoint& p : {P(0, 0), P(2, 0), P(2, 1), P(1, 1), P(1, 2), P(0, 2)})
    VM::Add_TLineCuveList01(lShape.MixList().MixPoly, p);
  EXPECT_FALSE(SE::MixPolygonToSimpleSymbol(lShape, Ratio, Ratio));
  EXPECT_EQ(lShape.srSymbTp, stMixPolygon) << "left as it was";
  EXPECT_EQ(lShape.MixList().MixPoly.Count(), 2u);
}

TEST_F(ShapeEncoderTest, SymbolPassReachesEveryMember) {
  TVectSymbol inner;
  VM::Create_TVectSymbol(inner, "inner", stIslandHoleSurface, 0);
  VM::Add_TVectSymbolList(inner.Group().SymbolGrp, Polygon(RectPoints(0, 0, 1, 1)));
  TVectSymbol g;
  VM::Create_TVectSymbol(g, "g", stSymbolGroup, 0);
  VM::Add_TVectSymbolList(g.Group().SymbolGrp, Polygon(CirclePoints(0, 0, 2, 64)));
  VM::Add_TVectSymbolList(g.Group().SymbolGrp, inner);
  SE::PolygonToSimpleSymbol_TVectSymbol(g, Ratio, Ratio, 0.001);
  const TVectSymbol& first = *g.Group().SymbolGrp.head();
  EXPECT_EQ(first.srSymbTp, stEllipse);
  const TVectSymbol& nested = *g.Group().SymbolGrp.tail();
  EXPECT_EQ(nested.Group().SymbolGrp.head()->srSymbTp, stRect);
}

// ---------------------------------------------------------------- traced outlines

// The picture-to-Gerber road works in inch at 0.011 mm a pixel; its outlines
// run through pixel centres and end on their first point again.
constexpr double Pxl = 0.011 / 25.3998;

std::vector<TFPoint> InInch(const std::vector<TFPoint>& aPixels) {
  std::vector<TFPoint> pts;
  for (const TFPoint& p : aPixels) pts.push_back(P(p.X * Pxl, p.Y * Pxl));
  return pts;
}

// The outline the road makes of a disc of radius r pixels: the centres of
// its boundary pixels in order around it, from the top left one, thinned to
// the points that a straight-line fit with a tolerance of 1 pixel keeps.
std::vector<TFPoint> TracedDisc(double cx, double cy, double r) {
  const auto inside = [&](int x, int y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
  std::vector<TFPoint> ring;
  const int reach = static_cast<int>(r) + 2;
  for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y)
    for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x)
      if (inside(x, y) && !(inside(x + 1, y) && inside(x - 1, y) && inside(x, y + 1) && inside(x, y - 1)))
        ring.push_back(P(x, y));
  std::sort(ring.begin(), ring.end(), [&](const TFPoint& a, const TFPoint& b) {
    return std::atan2(a.Y - cy, a.X - cx) < std::atan2(b.Y - cy, b.X - cx);
  });
  const auto topLeft = std::min_element(ring.begin(), ring.end(), [](const TFPoint& a, const TFPoint& b) {
    return a.Y != b.Y ? a.Y > b.Y : a.X < b.X;
  });
  std::rotate(ring.begin(), topLeft, ring.end());
  ring.push_back(ring.front());

  // Douglas-Peucker: keep the farthest point of a span while it lies more
  // than a pixel off the chord.
  std::vector<bool> keep(ring.size(), false);
  keep.front() = keep.back() = true;
  const std::function<void(std::size_t, std::size_t)> thin = [&](std::size_t a, std::size_t b) {
    const double dx = ring[b].X - ring[a].X, dy = ring[b].Y - ring[a].Y;
    const double len = std::hypot(dx, dy);
    double farthest = 0.0;
    std::size_t at = a;
    for (std::size_t i = a + 1; i < b; ++i) {
      const double ex = ring[i].X - ring[a].X, ey = ring[i].Y - ring[a].Y;
      const double d = len > 0.0 ? std::fabs(dx * ey - dy * ex) / len : std::hypot(ex, ey);
      if (d > farthest) {
        farthest = d;
        at = i;
      }
    }
    if (farthest <= 1.0) return;
    keep[at] = true;
    thin(a, at);
    thin(at, b);
  };
  thin(0, ring.size() - 1);
  std::vector<TFPoint> outline;
  for (std::size_t i = 0; i < ring.size(); ++i)
    if (keep[i]) outline.push_back(ring[i]);
  return InInch(outline);
}

// A corner of a traced box moved by the line fit: corner k (0 bottom left,
// then counter-clockwise) by (dx, dy) pixels.
struct TCornerMove {
  int k;
  double dx, dy;
};

// A box of w x h pixels traced through its pixel centres, with the corners
// the road's line fit moves by a pixel now and then: often two, which
// shears the box into a parallelogram.
std::vector<TFPoint> TracedBox(int w, int h, const std::vector<TCornerMove>& aMoves) {
  std::vector<TFPoint> corners{P(0, 0), P(w - 1, 0), P(w - 1, h - 1), P(0, h - 1)};
  for (const TCornerMove& m : aMoves) {
    TFPoint& c = corners[static_cast<std::size_t>(m.k)];
    c = P(c.X + m.dx, c.Y + m.dy);
  }
  std::vector<TFPoint> outline;
  for (const TFPoint& c : corners) outline.push_back(P(c.X + 200, c.Y + 100));
  outline.push_back(outline.front());
  return InInch(outline);
}

TEST_F(ShapeEncoderTest, NearSquareBoxesAreNeverCircles) {
  // The four corners of a box lie on a circle, and those of a box sheared
  // by a pixel very nearly: once a moved corner takes the fill below
  // pi/4 + 0.2, only the outline's area tells the box from a disc.
  const std::vector<TCornerMove> asDrawn, oneCorner{{0, 1, 0}}, oneCornerOut{{2, 1, 0}},
      oneCornerUp{{1, 0, 1}}, shearedAlongX{{0, 1, 0}, {2, -1, 0}}, shearedAlongY{{0, 0, 1}, {2, 0, -1}},
      twoBottomCorners{{0, 1, 0}, {1, 0, 1}}, twoBottomCornersMirrored{{1, -1, 0}, {0, 0, 1}},
      twoTopCorners{{2, -1, 0}, {3, 0, -1}};
  const std::vector<std::pair<const char*, const std::vector<TCornerMove>*>> moves{
      {"as drawn", &asDrawn},
      {"one corner moved in", &oneCorner},
      {"one corner moved out", &oneCornerOut},
      {"one corner moved up", &oneCornerUp},
      {"sheared along x", &shearedAlongX},
      {"sheared along y", &shearedAlongY},
      {"both bottom corners moved", &twoBottomCorners},
      {"both bottom corners moved the other way", &twoBottomCornersMirrored},
      {"both top corners moved", &twoTopCorners}};
  struct TCase {
    std::string what;
    std::vector<TFPoint> points;
    bool box;  // fills at least 0.93 of its box
  };
  std::vector<TCase> cases;
  for (const auto& [w, h] : {std::pair{35, 30}, std::pair{30, 35}, std::pair{30, 30}, std::pair{12, 11}})
    for (const auto& [how, move] : moves)
      cases.push_back({lumitra::Format("%dx%d %s", w, h, how), TracedBox(w, h, *move),
                       w > 12 || move->size() < 2});
  // The road's own outline of a 35 x 30 block in a picture's corner.
  cases.push_back({"35x30 as traced", InInch({P(225, 29), P(226, 0), P(259, 1), P(259, 29), P(225, 29)}), true});

  for (const auto& [what, points, box] : cases) {
    TVectSymbol asCircle = Polygon(points);
    EXPECT_FALSE(SE::PolygonToCircle(asCircle, Ratio, false)) << what;
    EXPECT_EQ(asCircle.srSymbTp, stPolygon) << what;

    // The box they stand in; a small box with two corners moved misses
    // the box's fill and stays a region.
    TVectSymbol s = Polygon(points);
    if (!box) {
      EXPECT_FALSE(SE::PolygonToSimpleSymbol(s, Ratio, Ratio)) << what;
      continue;
    }
    EXPECT_TRUE(SE::PolygonToSimpleSymbol(s, Ratio, Ratio)) << what;
    EXPECT_EQ(s.srSymbTp, stRect) << what;
    if (s.srSymbTp != stRect) continue;
    double minX = points[0].X, maxX = minX, minY = points[0].Y, maxY = minY;
    for (const TFPoint& p : points) {
      minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
      minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
    }
    EXPECT_NEAR(2.0 * s.Rect().rectRadX, maxX - minX, 1e-12) << what;
    EXPECT_NEAR(2.0 * s.Rect().rectRadY, maxY - minY, 1e-12) << what;
  }
}

// What the circle test made of a polygon's vertices alone: box aspect and
// fill, then the least-squares circle's vertex error against 0.07 of the
// width.
bool VertexRuleAdmits(const std::vector<TFPoint>& aPoints) {
  double minX = aPoints[0].X, maxX = minX, minY = aPoints[0].Y, maxY = minY, twiceArea = 0.0;
  for (std::size_t i = 0; i < aPoints.size(); ++i) {
    const TFPoint& a = aPoints[i];
    const TFPoint& b = aPoints[(i + 1) % aPoints.size()];
    twiceArea += a.X * b.Y - b.X * a.Y;
    minX = std::min(minX, a.X), maxX = std::max(maxX, a.X);
    minY = std::min(minY, a.Y), maxY = std::max(maxY, a.Y);
  }
  const double w = maxX - minX, h = maxY - minY, fill = std::fabs(twiceArea) / 2.0 / (w * h);
  if (w / h < 0.8 || w / h > 1.2 || std::fabs(fill - std::numbers::pi / 4.0) > 0.2) return false;
  TVectSymbol s = Polygon(aPoints);
  const lumitra::TVecPointList& pts = s.PointList().Points;
  double cx = 0.0, cy = 0.0, r = 0.0, error = 0.0;
  return TM2dShapeFitter::FitCircle(pts.head(), pts.tail(), cx, cy, r, &error) && w * Ratio > error;
}

TEST_F(ShapeEncoderTest, TracedDiscsAreCirclesWhereTheVertexErrorAllows) {
  // The vertex error is the root of the mean |d^2 - r^2|, about the root of
  // 2 r times the vertices' mean distance off the circle, against 0.07 of
  // the width: a traced disc passes from a radius of about 20 pixels on;
  // below, it depends on where its vertices happen to fall (the road's dot
  // of radius 5 passes, its hole of radius 7 does not). The outline's area
  // must never turn away a disc that its vertices let through.
  enum TExpect { Circle, Region, AsTheVerticesFall };
  const struct {
    const char* what;
    std::vector<TFPoint> points;
    double radius;  // in pixels
    TExpect expect;
  } cases[] = {
      {"disc of radius 6", TracedDisc(100.3, 100.21, 6), 6, AsTheVerticesFall},
      {"disc of radius 6, centred on a pixel", TracedDisc(100, 100, 6), 6, AsTheVerticesFall},
      {"disc of radius 10", TracedDisc(100.3, 100.21, 10), 10, AsTheVerticesFall},
      {"disc of radius 10, centred on a pixel", TracedDisc(100, 100, 10), 10, AsTheVerticesFall},
      {"disc of radius 25", TracedDisc(100.3, 100.21, 25), 25, Circle},
      {"disc of radius 25, centred on a pixel", TracedDisc(100, 100, 25), 25, Circle},
      {"disc of radius 50", TracedDisc(100.3, 100.21, 50), 50, Circle},
      {"disc of radius 50, centred on a pixel", TracedDisc(100, 100, 50), 50, Circle},
      {"the road's dot of radius 5",
       InInch({P(175, 164), P(172, 163), P(170, 159), P(171, 156), P(175, 154), P(178, 155), P(180, 159),
               P(179, 162), P(175, 164)}),
       5, Circle},
      {"the road's hole of radius 7",
       InInch({P(132, 68), P(129, 67), P(125, 61), P(126, 58), P(132, 54), P(135, 55), P(139, 61), P(138, 64),
               P(132, 68)}),
       7, Region},
      {"the road's disc of radius 18",
       InInch({P(230, 162), P(222, 160), P(218, 157), P(214, 152), P(212, 144), P(214, 136), P(217, 132),
               P(222, 128), P(230, 126), P(238, 128), P(242, 131), P(246, 136), P(248, 144), P(246, 152),
               P(243, 156), P(238, 160), P(230, 162)}),
       18, Circle},
  };
  for (const auto& c : cases) {
    const bool admitted = VertexRuleAdmits(c.points);
    if (c.expect != AsTheVerticesFall) {
      EXPECT_EQ(admitted, c.expect == Circle) << c.what;
    }
    TVectSymbol s = Polygon(c.points, ihHole);
    EXPECT_EQ(SE::PolygonToSimpleSymbol(s, Ratio, Ratio), admitted) << c.what;
    if (!admitted) {
      EXPECT_EQ(s.srSymbTp, stPolygon) << c.what << ": too round for a box";
      continue;
    }
    ASSERT_EQ(s.srSymbTp, stEllipse) << c.what;
    EXPECT_EQ(s.srIslandHole, ihHole) << c.what;
    EXPECT_NEAR(s.Ellipse().ellipseRadX / Pxl, c.radius, 0.5) << c.what;
  }
}

// ---------------------------------------------------------------- the layer pass

class LayerPassTest : public ShapeEncoderTest {
 protected:
  TVectLayer layer;

  int32_t AddSymbol(const TVectSymbol& s) {
    layer.LyrVectSymbols.push_back(s);
    return static_cast<int32_t>(layer.LyrVectSymbols.size()) - 1;
  }
  TVectObject* AddShape(int32_t aSymbol, TFPoint aAt, double aRotDeg = 0.0) {
    TVectObject o;
    o.Shape().oCXY = aAt;
    o.objStepRepeat.srCcwRotDeg = aRotDeg;
    TVectObject* added = nullptr;
    EXPECT_TRUE(VM::Add_TVectObject02(layer, aSymbol, o, added, nullptr, true, nullptr));
    return added;
  }
};

TEST_F(LayerPassTest, ShapeUsedOnceMovesItsCentreIntoItsObject) {
  const int32_t circle = AddSymbol(Polygon(CirclePoints(3, 4, 1, 64)));
  const int32_t shared = AddSymbol(Polygon(RectPoints(10, 10, 12, 11)));
  const int32_t lShape = AddSymbol(Polygon({P(0, 0), P(2, 0), P(2, 1), P(1, 1), P(1, 2), P(0, 2)}));
  TVectObject* once = AddShape(circle, P(0, 0));
  TVectObject* twiceA = AddShape(shared, P(0, 0));
  TVectObject* twiceB = AddShape(shared, P(5, 0));
  AddShape(lShape, P(0, 0));

  SE::Create()->PolygonToSimpleSymbol_TVectLayer(layer, Ratio, Ratio, 0.001);
  SE::Release();

  const TVectSymbol& c = layer.LyrVectSymbols[circle];
  ASSERT_EQ(c.srSymbTp, stEllipse);
  EXPECT_TRUE(TM2dQueryer::IsEqual_TFPoint(c.Ellipse().ellipseCXY, P(0, 0)));
  EXPECT_NEAR(once->Shape().oCXY.X, 3.0, 1e-9);
  EXPECT_NEAR(once->Shape().oCXY.Y, 4.0, 1e-9);
  // The cached extents follow the moved centre.
  EXPECT_NEAR(c.srMinMax.Left, -c.Ellipse().ellipseRadX, 1e-9);
  EXPECT_NEAR(c.srMinMax.Right, c.Ellipse().ellipseRadX, 1e-9);

  const TVectSymbol& r = layer.LyrVectSymbols[shared];
  ASSERT_EQ(r.srSymbTp, stRect);
  EXPECT_TRUE(TM2dQueryer::IsEqual_TFPoint(r.Rect().rectCXY, P(11, 10.5))) << "used twice: stays";
  EXPECT_TRUE(TM2dQueryer::IsEqual_TFPoint(twiceA->Shape().oCXY, P(0, 0)));
  EXPECT_TRUE(TM2dQueryer::IsEqual_TFPoint(twiceB->Shape().oCXY, P(5, 0)));

  EXPECT_EQ(layer.LyrVectSymbols[lShape].srSymbTp, stPolygon);
  for (const TVectSymbol& s : layer.LyrVectSymbols) EXPECT_EQ(s.Dummy, -1);
}

TEST_F(LayerPassTest, TurnedObjectKeepsItsShapeInPlace) {
  const int32_t rect = AddSymbol(Polygon(RectPoints(1, -0.5, 3, 0.5)));  // centre (2, 0)
  TVectObject* obj = AddShape(rect, P(10, 10), 90.0);
  SE::Create()->PolygonToSimpleSymbol_TVectLayer(layer, Ratio, Ratio, 0.001);
  SE::Release();
  // Before: the centre (2, 0) turned by 90 degrees about the object stood
  // at (10, 12); it still does.
  EXPECT_NEAR(obj->Shape().oCXY.X, 10.0, 1e-9);
  EXPECT_NEAR(obj->Shape().oCXY.Y, 12.0, 1e-9);
}

TEST_F(LayerPassTest, ProgressStrideAndEmptyLayer) {
  std::vector<int> at;
  bool ended = false;
  for (int i = 0; i < 150; ++i) AddShape(AddSymbol(Polygon(RectPoints(i, 0, i + 1, 1))), P(0, 0));
  SE* e = SE::Create();
  e->FOnRunningProgress = [&](const std::string& aCaption, uint8_t aPercent, const uint32_t* pMSec) {
    EXPECT_EQ(pMSec, nullptr);
    if (aCaption.empty()) {
      ended = aPercent == 0;
      return;
    }
    EXPECT_EQ(aCaption, "plg2Shape...");
    at.push_back(aPercent);
  };
  e->PolygonToSimpleSymbol_TVectLayer(layer, Ratio, Ratio, 0.001);
  EXPECT_EQ(at.size(), 75u) << "every second index";
  EXPECT_EQ(at.front(), 1);
  EXPECT_EQ(at.back(), 100) << "index 148 of 150";
  EXPECT_TRUE(ended);

  // An empty layer is left alone: no progress at all.
  at.clear();
  ended = false;
  TVectLayer empty;
  empty.LyrVectSymbols.push_back(Polygon(RectPoints(0, 0, 1, 1)));
  e->PolygonToSimpleSymbol_TVectLayer(empty, Ratio, Ratio, 0.001);
  EXPECT_TRUE(at.empty());
  EXPECT_FALSE(ended);
  EXPECT_EQ(empty.LyrVectSymbols[0].srSymbTp, stPolygon);
  e->FOnRunningProgress = nullptr;
  SE::Release();
}

// ---------------------------------------------------------------- short segments

TEST_F(ShapeEncoderTest, SplitContinuedSmallSegmentsMovesShortRuns) {
  auto makeList = [](std::initializer_list<TFPoint> pts) {
    lumitra::TVecPointList l;
    for (const TFPoint& p : pts) {
      TVecPoint v;
      v.XY = p;
      l.Add(v);
    }
    return l;
  };
  auto xs = [](const lumitra::TVecPointList& l) {
    std::vector<double> v;
    for (const TVecPoint& p : l) v.push_back(p.XY.X);
    return v;
  };
  // A short run in the middle.
  lumitra::TVecPointList list = makeList({P(0, 0), P(10, 0), P(10.1, 0), P(10.2, 0), P(20, 0), P(20, 10)});
  lumitra::TVecPointList split = makeList({P(99, 99)});
  EXPECT_TRUE(SE::SplitContinuedSmallSegments(list, split, 0.5));
  EXPECT_EQ(xs(split), (std::vector<double>{10, 10.1, 10.2}));
  EXPECT_EQ(xs(list), (std::vector<double>{0, 20, 20}));

  // A run through the ring's joint comes out in one piece, tail first.
  lumitra::TVecPointList ring = makeList({P(0.1, 0), P(5, 0), P(5, 5), P(0, 5), P(0, 0)});
  EXPECT_TRUE(SE::SplitContinuedSmallSegments(ring, split, 0.5));
  EXPECT_EQ(xs(split), (std::vector<double>{0, 0.1}));
  EXPECT_EQ(ring.Count(), 3u);

  lumitra::TVecPointList longOnly = makeList({P(0, 0), P(5, 0), P(5, 5)});
  EXPECT_FALSE(SE::SplitContinuedSmallSegments(longOnly, split, 0.5));
  EXPECT_TRUE(split.IsEmpty());
  EXPECT_EQ(longOnly.Count(), 3u);
}

}  // namespace
