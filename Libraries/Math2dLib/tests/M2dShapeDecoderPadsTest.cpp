#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"

namespace {

using lumitra::TServiceRef;
using PM = TM2dPolygonManager;
constexpr double Pi = std::numbers::pi;
const double S = std::sqrt(0.5);

struct Pads : testing::Test {
  TServiceRef<TM2dShapeDecoder> dec;
  TConstFPoints buf;

  ~Pads() override {
    dec->SetDataUnit(uInch);
    dec->SetMinCircleSegmentHeightMil(0.5);
  }

  TDynFPoints Points(int start, int n) const { return TDynFPoints(&buf[start], &buf[start] + n); }
  double SignedArea(int start, int n) const {
    double a = 0;
    return PM::GetPolygonOrientation_TConstFPoints(buf, start, n, a) == oCW ? -a : a;
  }
};

void ExpectPoints(const TDynFPoints& got, const TDynFPoints& want, double tol = 1e-12) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].X, want[i].X, tol) << "point " << i;
    EXPECT_NEAR(got[i].Y, want[i].Y, tol) << "point " << i;
  }
}

TDynFPoints Shifted(TDynFPoints r, double dx, double dy) {
  for (auto& p : r) {
    p.X += dx;
    p.Y += dy;
  }
  return r;
}

TEST_F(Pads, ChamferedRectangle) {
  int32_t n = -1;
  dec->ChamfRectToPolygon(1, 1, 2, 1, 0.5, 0, buf, n, nullptr, TCorners::All(), 4);
  ExpectPoints(Points(4, n), Shifted({{2, 0.5}, {1.5, 1}, {-1.5, 1}, {-2, 0.5},
                                      {-2, -0.5}, {-1.5, -1}, {1.5, -1}, {2, -0.5}}, 1, 1));
  dec->ChamfRectToPolygon(0, 0, 2, 1, 0.5, 0, buf, n, nullptr, TCorners{cnUpperLeft, cnLowerRight});
  ExpectPoints(Points(0, n), {{2, 1}, {-1.5, 1}, {-2, 0.5}, {-2, -1}, {1.5, -1}, {2, -0.5}});
  dec->ChamfRectToPolygon(0, 0, 2, 1, 0.5, 90, buf, n);
  EXPECT_EQ(n, 8);
  EXPECT_NEAR(buf[0].X, -0.5, 1e-12);
  EXPECT_NEAR(buf[0].Y, 2, 1e-12);
  // No cut: the plain rectangle; a cut beyond a half size: nothing.
  dec->ChamfRectToPolygon(0, 0, 2, 1, 0, 0, buf, n);
  ExpectPoints(Points(0, n), {{-2, -1}, {2, -1}, {2, 1}, {-2, 1}});
  dec->ChamfRectToPolygon(0, 0, 2, 1, 1.5, 0, buf, n);
  EXPECT_EQ(n, 0);
  dec->ChamfRectToPolygon(0, 0, 2, 1, -0.5, 0, buf, n);
  EXPECT_EQ(n, 0);
}

TEST_F(Pads, RoundedRectangleCornersFollowTheStepRule) {
  int32_t n = 0;
  // Corner radius 5 mil: steps of 18.4349 degrees, so 0 .. 73.7 and the top
  // point make 6 points a corner.
  dec->RndRectToPolygon(0, 0, 0.02, 0.01, 0.005, 0, buf, n);
  ASSERT_EQ(n, 24);
  // Spelled out with a caller's step of 40 degrees: 0, 40, 80, then the top.
  const double step = 40 * Pi / 180;
  dec->RndRectToPolygon(0, 0, 3, 2, 1, 0, buf, n, &step);
  TDynFPoints q;
  for (double a : {0.0, step, 2 * step}) q.push_back({2 + std::cos(a), 1 + std::sin(a)});
  q.push_back({2, 2});
  TDynFPoints want;
  for (int k = 0; k < 4; ++k) want.push_back(q[static_cast<std::size_t>(k)]);
  for (int k = 3; k >= 0; --k) want.push_back({-q[static_cast<std::size_t>(k)].X, q[static_cast<std::size_t>(k)].Y});
  for (int k = 0; k < 4; ++k) want.push_back({-q[static_cast<std::size_t>(k)].X, -q[static_cast<std::size_t>(k)].Y});
  for (int k = 3; k >= 0; --k) want.push_back({q[static_cast<std::size_t>(k)].X, -q[static_cast<std::size_t>(k)].Y});
  ExpectPoints(Points(0, n), want, 1e-15);
  EXPECT_GT(SignedArea(0, n), 0);
}

TEST_F(Pads, Hexagons) {
  int32_t n = 0;
  dec->HoriHexagonToPolygon(0, 0, 3, 2, 1, 0, buf, n);
  ExpectPoints(Points(0, n), {{3, 0}, {2, 2}, {-2, 2}, {-3, 0}, {-2, -2}, {2, -2}, {3, 0}});
  dec->VertHexagonToPolygon(0, 0, 3, 2, 1, 0, buf, n);
  ExpectPoints(Points(0, n), {{3, 1}, {0, 2}, {-3, 1}, {-3, -1}, {0, -2}, {3, -1}});
  // Uncut corners keep their box corner.
  dec->HoriHexagonToPolygon(0, 0, 3, 2, 1, 0, buf, n, nullptr, TCorners{cnUpperRight, cnLowerRight});
  ExpectPoints(Points(0, n), {{3, 0}, {2, 2}, {-3, 2}, {-3, -2}, {2, -2}, {3, 0}});
  dec->VertHexagonToPolygon(0, 0, 3, 2, 1, 180, buf, n);
  ExpectPoints(Points(0, n), {{-3, -1}, {0, -2}, {3, -1}, {3, 1}, {0, 2}, {-3, 1}});
  dec->HoriHexagonToPolygon(0, 0, 3, 2, 2.5, 0, buf, n);
  EXPECT_EQ(n, 0);
}

TEST_F(Pads, DiamondTriangleRegularPolygonAndStar) {
  int32_t n = 0;
  dec->DiamondToPolygon(1, 1, 2, 1, 0, buf, n);
  ExpectPoints(Points(0, n), {{1, 0}, {3, 1}, {1, 2}, {-1, 1}});
  dec->DiamondToPolygon(1, 1, 0, 1, 0, buf, n);
  EXPECT_EQ(n, 0);
  dec->TriangleToPolygon(1, 1, 2, 4, buf, n);
  ExpectPoints(Points(0, n), {{1, 3}, {0, -1}, {2, -1}});
  dec->TriangleToPolygon(1, 1, 2, -4, buf, n);
  EXPECT_EQ(n, 0);
  dec->NSideShapeToPolygon(0, 0, 1, 4, 0, false, buf, n, 2);
  ExpectPoints(Points(2, n), {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}, 1e-15);
  dec->NSideShapeToPolygon(5, 0, 1, 3, 0, true, buf, n);
  ExpectPoints(Points(0, n), {{4, 0}, {5.5, std::sqrt(0.75)}, {5.5, -std::sqrt(0.75)}}, 1e-15);
  dec->NSideShapeToPolygon(0, 0, 1, 0, 0, false, buf, n);
  EXPECT_EQ(n, 0);
  dec->NSideStarToPolygon(0, 0, 0.5, 2, 2, 90, false, buf, n);
  ExpectPoints(Points(0, n), {{0, 2}, {-0.5, 0}, {0, -2}, {0.5, 0}}, 1e-15);
  dec->NSideStarToPolygon(0, 0, 0.5, 2, 2000000, 0, false, buf, n);
  EXPECT_EQ(n, 0);  // 4,000,000 points do not fit
}

TEST_F(Pads, OvalIsACircleSplitAtItsMiddle) {
  int32_t n = 0;
  // End radius 1 mil: steps of 45 degrees, 3 points a quarter.
  dec->OvalToPolygon(0, 0, 0.003, 0.001, 0, buf, n);
  const double r = 0.001;
  const TDynFPoints q{{0.003, 0}, {0.002 + r * S, r * S}, {0.002, r}};
  ExpectPoints(Points(0, n), {q[0], q[1], q[2],
                              {-q[2].X, q[2].Y}, {-q[1].X, q[1].Y}, {-q[0].X, q[0].Y},
                              {-q[0].X, -q[0].Y}, {-q[1].X, -q[1].Y}, {-q[2].X, -q[2].Y},
                              {q[2].X, -q[2].Y}, {q[1].X, -q[1].Y}, {q[0].X, -q[0].Y}},
               1e-15);
  // The inch-sized oval: 71 points a quarter on the end circle.
  dec->OvalToPolygon(5, 5, 3, 1, 0, buf, n);
  ASSERT_EQ(n, 284);
  for (int i = 0; i < 71; ++i) EXPECT_NEAR(std::hypot(buf[i].X - 7, buf[i].Y - 5), 1, 1e-12);
  EXPECT_EQ(buf[n - 1].X, buf[0].X);
  EXPECT_EQ(buf[n - 1].Y, buf[0].Y);
  const TDynFPoints wide = Points(0, n);
  // Standing up it is the same oval turned by a quarter.
  dec->OvalToPolygon(5, 5, 1, 3, 0, buf, n);
  ASSERT_EQ(n, 284);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(buf[i].X, 5 - (wide[static_cast<std::size_t>(i)].Y - 5), 1e-12);
    EXPECT_NEAR(buf[i].Y, 5 + (wide[static_cast<std::size_t>(i)].X - 5), 1e-12);
  }
  dec->OvalToPolygon(0, 0, 0, 1, 0, buf, n);
  EXPECT_EQ(n, 0);
}

TEST_F(Pads, EllipseRowsAndMirrors) {
  int32_t n = 0;
  // Radii 2 and 1, inch data: dy = 0.0005 / 10; rows at dy (1 + j (j + 1) / 2)
  // up to the top.
  const double dy = 0.0005 / 10.0;
  int rows = 0;
  while (dy * (1 + rows * (rows + 1) / 2.0) <= 1.0) ++rows;
  dec->EllipseToPolygon(0, 0, 2, 1, 0, buf, n);
  ASSERT_EQ(n, 4 * (rows + 1));
  const int q = rows + 1;
  for (int at : {q - 1, 3 * q - 1}) {  // top and bottom points, each twice
    EXPECT_EQ(buf[at].X, buf[at + 1].X);
    EXPECT_EQ(buf[at].Y, buf[at + 1].Y);
  }
  EXPECT_EQ(buf[q - 1].Y, 1.0);
  EXPECT_EQ(buf[3 * q - 1].Y, -1.0);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(buf[i].X * buf[i].X / 4 + buf[i].Y * buf[i].Y, 1, 1e-9);
  EXPECT_NEAR(buf[0].Y, dy, 1e-18);
  EXPECT_NEAR(buf[1].Y, 2 * dy, 1e-18);
  EXPECT_NEAR(buf[2].Y, 4 * dy, 1e-18);
  EXPECT_NEAR(buf[3].Y, 7 * dy, 1e-18);
  // Taller than wide: the same ellipse turned by a quarter.
  const TDynFPoints wide = Points(0, n);
  dec->EllipseToPolygon(0, 0, 1, 2, 0, buf, n);
  ASSERT_EQ(n, static_cast<int32_t>(wide.size()));
  EXPECT_NEAR(buf[0].X, wide[0].Y, 1e-12);
  EXPECT_NEAR(buf[0].Y, -wide[0].X, 1e-12);
  // Equal radii: exactly the circle.
  dec->EllipseToPolygon(1, 1, 0.01, 0.01, 30, buf, n);
  const TDynFPoints e = Points(0, n);
  dec->CircleToPolygon(1, 1, 0.01, buf, n, 0);
  ExpectPoints(e, Points(0, n), 0.0);
  // Negative radii have no rows (they would never reach the top).
  dec->EllipseToPolygon(0, 0, 2, -1, 0, buf, n);
  EXPECT_EQ(n, 0);
  dec->EllipseToPolygon(0, 0, 0, 1, 0, buf, n);
  EXPECT_EQ(n, 0);
  // So flat against its place that the rows stop moving: it still ends.
  dec->EllipseToPolygon(1e9, 1e9, 2, 1e-12, 0, buf, n);
  EXPECT_GT(n, 0);
}

TEST_F(Pads, PieFromItsCentre) {
  int32_t n = 0;
  dec->SetDataUnit(uMil);
  // Radius 10 mil: steps of 12.921 degrees; 90 .. 180 gives 7 steps below
  // the end, the end point and the centre.
  dec->PieToPolygon(0, 0, 10, 90, 180, buf, n);
  ASSERT_EQ(n, 1 + 7 + 1);
  EXPECT_EQ(buf[0].X, 0.0);
  EXPECT_EQ(buf[0].Y, 0.0);
  EXPECT_NEAR(buf[1].X, 0, 1e-12);
  EXPECT_NEAR(buf[1].Y, 10, 1e-12);
  EXPECT_NEAR(buf[n - 1].X, -10, 1e-12);
  EXPECT_NEAR(buf[n - 1].Y, 0, 1e-12);
  dec->PieToPolygon(0, 0, 0, 90, 180, buf, n);
  EXPECT_EQ(n, 0);
}

TEST_F(Pads, CircleDonutIsOneKeyholeRing) {
  int32_t n = 0;
  // Mil data, h = 0.5 mil: both circles flattened in steps of 45 degrees,
  // 12 points each (3 a quarter).
  dec->SetDataUnit(uMil);
  dec->CircleDonutToPolygon(0, 0, 0.4, 1, buf, n);
  const double e = std::cos(Pi / 2);  // the 90-degree point's X
  const double r = 0.4;
  // The bridge from the hole's top-left point leftwards meets the outer
  // edge (-S, S) - (-1, 0) at height 0.4.
  const double t = 1 - r / S;
  const TFPoint P{-S - (1 - S) * t, r};
  const TDynFPoints want{
      {-e, 1}, {-S, S}, P,
      // the hole, clockwise from its top-left point
      {-r * e, r}, {r * e, r}, {r * S, r * S}, {r, 0}, {r * S, -r * S}, {r * e, -r}, {-r * e, -r},
      {-r * S, -r * S}, {-r, 0}, {-r, 0}, {-r * S, r * S}, {-r * e, r},
      P, {-1, 0}, {-1, 0}, {-S, -S}, {-e, -1}, {e, -1}, {S, -S}, {1, 0}, {S, S}, {e, 1}, {-e, 1}};
  ExpectPoints(Points(0, n), want, 1e-15);
  ASSERT_EQ(n, 12 + 12 + 2);
  const double octagon = 2 * std::sqrt(2.0);  // area of the unit octagon
  EXPECT_NEAR(SignedArea(0, n), octagon * (1 - r * r), 1e-12);
  dec->CircleDonutToPolygon(0, 0, 1, 1, buf, n);
  EXPECT_EQ(n, 0);
}

// Donuts whose hole has shrunk to nothing (an inner size of 0 or less, or a
// line that reaches the middle) are the solid shape, not nothing.
TEST_F(Pads, DonutsWithoutRoomForAHoleAreSolid) {
  dec->SetDataUnit(uMil);
  struct TCase {
    const char* Name;
    std::function<void(int32_t&)> Decode;
    std::function<void(int32_t&)> Solid;
  };
  const std::vector<TCase> cases{
      {"round, inner radius 0", [&](int32_t& n) { dec->CircleDonutToPolygon(1, 2, 0, 10, buf, n); },
       [&](int32_t& n) { dec->CircleToPolygon(1, 2, 10, buf, n); }},
      {"round, inner radius below 0", [&](int32_t& n) { dec->CircleDonutToPolygon(1, 2, -3, 10, buf, n); },
       [&](int32_t& n) { dec->CircleToPolygon(1, 2, 10, buf, n); }},
      {"square, inner size 0", [&](int32_t& n) { dec->SqrDonutToPolygon(1, 2, 0, 10, 30, buf, n); },
       [&](int32_t& n) { dec->SqrRectToPolygon(1, 2, 10, 10, 30, buf, n); }},
      {"rectangle, line to the middle", [&](int32_t& n) { dec->RectDonutToPolygon(0, 0, 3, 2, 2, 0, buf, n); },
       [&](int32_t& n) { dec->SqrRectToPolygon(0, 0, 3, 2, 0, buf, n); }},
      {"rectangle, line past the middle", [&](int32_t& n) { dec->RectDonutToPolygon(0, 0, 3, 2, 2.5, 0, buf, n); },
       [&](int32_t& n) { dec->SqrRectToPolygon(0, 0, 3, 2, 0, buf, n); }},
      {"rounded rectangle, line to the middle",
       [&](int32_t& n) { dec->RndRectDonutToPolygon(0, 0, 3, 2, 1, 2, 0, buf, n); },
       [&](int32_t& n) { dec->RndRectToPolygon(0, 0, 3, 2, 1, 0, buf, n); }},
      {"square with a round hole of radius 0",
       [&](int32_t& n) { dec->SqrRndDonutToPolygon(0, 0, 2, 0, 0, buf, n); },
       [&](int32_t& n) { dec->SqrRectToPolygon(0, 0, 2, 2, 0, buf, n); }},
      {"oval, line to the middle", [&](int32_t& n) { dec->OvalDonutToPolygon(0, 0, 3, 1, 1, buf, n); },
       [&](int32_t& n) { dec->OvalToPolygon(0, 0, 3, 1, 0, buf, n); }},
      {"ellipse, line past the middle", [&](int32_t& n) { dec->EllipseDonutToPolygon(0, 0, 3, 1, 1.5, buf, n); },
       [&](int32_t& n) { dec->EllipseToPolygon(0, 0, 3, 1, 0, buf, n); }},
  };
  for (const TCase& c : cases) {
    int32_t n = 0;
    c.Solid(n);
    ASSERT_GT(n, 2) << c.Name;
    const TDynFPoints want = Points(0, n);
    c.Decode(n);
    ExpectPoints(Points(0, n), want);
    EXPECT_GT(SignedArea(0, n), 0.0) << c.Name;
  }
}

TEST_F(Pads, RectangularDonuts) {
  int32_t n = 0;
  dec->RectDonutToPolygon(0, 0, 3, 2, 1, 0, buf, n, 5);
  ExpectPoints(Points(5, n), {{-3, 2}, {-3, 1}, {-2, 1}, {2, 1}, {2, -1}, {-2, -1},
                              {-2, 1}, {-3, 1}, {-3, -2}, {3, -2}, {3, 2}, {-3, 2}});
  EXPECT_EQ(SignedArea(5, n), 24.0 - 8.0);
  dec->RectDonutToPolygon(0, 0, 3, 2, 1, 90, buf, n, 5);
  EXPECT_NEAR(buf[5].X, -2, 1e-12);
  EXPECT_NEAR(buf[5].Y, -3, 1e-12);
  dec->SqrDonutToPolygon(0, 0, 1, 2, 0, buf, n);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(SignedArea(0, n), 16.0 - 4.0);
  // Rounded corners outside, square ones inside when the line is wider
  // than the corner radius.
  dec->RndRectDonutToPolygon(0, 0, 0.02, 0.01, 0.005, 0.006, 0, buf, n);
  EXPECT_EQ(n, (24 + 1) + (4 + 1) + 2);  // both rings closed for the bridge
  dec->RndRectDonutToPolygon(0, 0, 0.02, 0.01, 0.005, 0.002, 0, buf, n);
  EXPECT_GT(n, 24 + 4 + 2);
  dec->RndSqrDonutToPolygon(0, 0, 0.02, 0.01, 0.005, 0, buf, n);
  EXPECT_GT(n, 0);
  dec->RndRectDonutToPolygon(0, 0, 3, 2, 0, 1, 0, buf, n);
  EXPECT_EQ(n, 12);
}

TEST_F(Pads, SquareWithARoundHole) {
  int32_t n = 0;
  dec->SqrRndDonutToPolygon(0, 0, 1, 0.5, 0, buf, n);
  ASSERT_GT(n, 0);
  double area = 0;
  PM::GetPolygonArea_TConstFPoints(buf, 0, n, area);
  EXPECT_GT(area, 4 - Pi * 0.25);
  EXPECT_LT(area, 4 - Pi * 0.25 * 0.99);
  // A "hole" round the whole square is no donut of the square.
  dec->SqrRndDonutToPolygon(0, 0, 1, 2, 0, buf, n);
  EXPECT_EQ(n, 0);
}

TEST_F(Pads, OvalAndEllipseDonuts) {
  int32_t n = 0;
  dec->OvalDonutToPolygon(0, 0, 3, 1, 0.5, buf, n);
  // Outer 284 points (end radius 1, 1.2813 degree steps), inner 200 (end
  // radius 0.5, 1.8122 degree steps), both closed already, and the two
  // bridge points.
  EXPECT_EQ(n, 284 + 200 + 2);
  EXPECT_GT(SignedArea(0, n), 0);
  for (double w : {0.0, -0.5}) {
    dec->OvalDonutToPolygon(0, 0, 3, 1, w, buf, n);
    EXPECT_EQ(n, 0) << w;
    dec->EllipseDonutToPolygon(0, 0, 3, 1, w, buf, n);
    EXPECT_EQ(n, 0) << w;
  }
  dec->EllipseDonutToPolygon(0, 0, 3, 1, 0.5, buf, n);
  EXPECT_GT(n, 0);
  double area = 0;
  PM::GetPolygonArea_TConstFPoints(buf, 0, n, area);
  EXPECT_NEAR(area, Pi * (3 * 1 - 2.5 * 0.5), 1e-2);
}

TEST_F(Pads, RoundThermalSegmentsAreRoundEndedArcs) {
  dec->SetDataUnit(uMil);
  // Ring 20 .. 26 mil: middle radius 11.5, width 3; gap 2.
  const double rm = 11.5, w = 3;
  const double G = std::asin(w / rm) + 2 / rm;
  const double A = Pi / 2 - G;
  int32_t n = 0;
  TDynIntegers ids{7, 7, 7};
  dec->CircleThermalRndToPolygon(0, 0, 20, 26, 2, 4, 0, buf, n, ids, 10);
  // Per segment: outer arc (radius 13, 11.31 degree steps over 64.9
  // degrees) 7 points, end cap (radius 1.5, 35.26 degree steps, its first
  // point dropped) 6, inner arc (radius 10, 12.92 degree steps) 7, start
  // cap 6.
  ASSERT_EQ(n, 4 * 26);
  EXPECT_EQ(ids, (TDynIntegers{10, 36, 62, 88}));
  TConstFPoints one(64);
  for (int k = 0; k < 4; ++k) {
    const double a0 = G / 2 + k * (A + G);
    const TFPoint s{rm * std::cos(a0), rm * std::sin(a0)};
    const TFPoint e{rm * std::cos(a0 + A), rm * std::sin(a0 + A)};
    int32_t m = 0;
    dec->RndArcToPolygon({0, 0}, s, e, oCCW, w, one, 0, m);
    ASSERT_EQ(m, 26);
    ExpectPoints(Points(ids[static_cast<std::size_t>(k)], m), TDynFPoints(&one[0], &one[0] + m), 1e-12);
  }
  // The gaps centre on 0, 90, 180 and 270 degrees before the turn.
  const TDynFPoints unturned = Points(10, n);
  dec->CircleThermalRndToPolygon(0, 0, 20, 26, 2, 4, 45, buf, n, ids, 10);
  for (int i = 0; i < n; ++i) {
    const TFPoint& u = unturned[static_cast<std::size_t>(i)];
    EXPECT_NEAR(buf[10 + i].X, S * (u.X - u.Y), 1e-12);
    EXPECT_NEAR(buf[10 + i].Y, S * (u.X + u.Y), 1e-12);
  }
  // Sizes it cannot draw empty the start list.
  for (const auto& bad : std::vector<std::vector<double>>{{20, 20, 2, 4}, {26, 20, 2, 4}, {20, 26, 0, 4},
                                                          {20, 26, 2, 0}, {-2, 26, 2, 4}}) {
    ids = {1};
    dec->CircleThermalRndToPolygon(0, 0, bad[0], bad[1], bad[2], static_cast<int32_t>(bad[3]), 0, buf, n, ids);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(ids.empty());
  }
}

TEST_F(Pads, SquareThermalCutsStraightChannels) {
  dec->SetDataUnit(uMil);
  int32_t n = 0;
  TDynIntegers ids;
  dec->CircleThermalSqrToPolygon(0, 0, 20, 26, 2, 4, 0, buf, n, ids);
  ASSERT_EQ(ids.size(), 4u);
  // Segment 0 starts just above the gap on the +X axis, segment 3 ends just
  // below it: both cuts lie 1 (half the gap) from the axis.
  const int first = ids[0];
  const int last = ids[3];
  const int lastCount = n - last;
  // SqrArcToPolygon: outer arc from So, inner arc backwards ending on Si.
  EXPECT_NEAR(buf[first].Y, 1, 1e-12);
  EXPECT_NEAR(buf[ids[1] - 1].Y, 1, 1e-12);
  EXPECT_NEAR(buf[first].X, std::sqrt(11.5 * 11.5 - 1) + 1.5, 1e-12);
  int outerEnd = -1;  // the last point of segment 3's outer arc is Eo
  for (int i = last; i < last + lastCount - 1; ++i)
    if (std::hypot(buf[i].X, buf[i].Y) > 12.9 && std::hypot(buf[i + 1].X, buf[i + 1].Y) < 10.1) outerEnd = i;
  ASSERT_GE(outerEnd, 0);
  EXPECT_NEAR(buf[outerEnd].Y, -1, 1e-12);
  EXPECT_NEAR(buf[outerEnd + 1].Y, -1, 1e-12);
  // A gap wider than the ring's middle circle is limited to half a turn.
  dec->CircleThermalSqrToPolygon(0, 0, 20, 26, 100, 1, 0, buf, n, ids);
  ASSERT_GT(n, 0);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(std::isfinite(buf[i].X) && std::isfinite(buf[i].Y));
  EXPECT_EQ(ids, TDynIntegers{0});
  // Gaps that take the whole ring leave nothing.
  dec->CircleThermalSqrToPolygon(0, 0, 20, 26, 100, 4, 0, buf, n, ids);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(ids.empty());
}

TEST_F(Pads, MoireRingsThenBars) {
  dec->SetDataUnit(uMil);
  int32_t n = 0;
  TDynIntegers ids;
  // Rings 10..8 and 6..4 mil radius, bars 30 long and 1 wide.
  dec->MoireToPolygon({0, 0}, 20, 2, 2, 2, 1, 30, leSqrFlat, 0, buf, n, ids);
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[0], 0);
  EXPECT_EQ(n, ids[3] + 4);
  EXPECT_EQ(ids[3] - ids[2], 4);
  ExpectPoints(Points(ids[2], 4), {{-15, -0.5}, {15, -0.5}, {15, 0.5}, {-15, 0.5}});
  ExpectPoints(Points(ids[3], 4), {{-0.5, -15}, {0.5, -15}, {0.5, 15}, {-0.5, 15}});
  double outerRing = 0;
  PM::GetPolygonArea_TConstFPoints(buf, ids[0], ids[1] - ids[0], outerRing);
  // Both circles are 28-gons (0.5 mil chords on radii of 8 and 10 mil).
  EXPECT_NEAR(outerRing, Pi * (100 - 64), 2.0);
  // Turned bars with square extended ends.
  dec->MoireToPolygon({0, 0}, 20, 2, 2, 1, 1, 30, leSqrExtend, 90, buf, n, ids);
  ASSERT_EQ(ids.size(), 3u);
  ExpectPoints(Points(ids[1], 4), {{-0.5, -15.5}, {0.5, -15.5}, {0.5, 15.5}, {-0.5, 15.5}}, 1e-12);
  // A ring with no room inside it is left out, start and all.
  dec->MoireToPolygon({0, 0}, 20, 2, 10, 3, 1, 30, leRound, 0, buf, n, ids);
  EXPECT_EQ(ids.size(), 1u + 2u);
  // A ring that reaches the centre is the solid disc: rings 10..8 and
  // 2..0 mil, or one ring 10..0 mil.
  struct TSolid {
    double Thickness, Gap;
    std::size_t Rings;
    double DiscRadius;
  };
  for (const TSolid& c : {TSolid{2, 6, 2, 2}, TSolid{10, 2, 1, 10}}) {
    dec->CircleToPolygon(0, 0, c.DiscRadius, buf, n);
    ASSERT_GT(n, 2);
    const TDynFPoints disc = Points(0, n);
    dec->MoireToPolygon({0, 0}, 20, c.Thickness, c.Gap, 2, 1, 30, leSqrFlat, 0, buf, n, ids);
    ASSERT_EQ(ids.size(), c.Rings + 2u) << c.Thickness;
    const int32_t at = ids[c.Rings - 1];
    ExpectPoints(Points(at, ids[c.Rings] - at), disc);
  }
  // Round bars of no width have no outline.
  dec->MoireToPolygon({0, 0}, 20, 2, 2, 1, 0, 30, leRound, 0, buf, n, ids);
  EXPECT_EQ(ids.size(), 1u);
}

TEST_F(Pads, ShapesThatDoNotFitWriteNothing) {
  TConstFPoints small(20);
  int32_t n = -1;
  TDynIntegers ids{1};
  dec->CircleDonutToPolygon(0, 0, 0.4, 1, small, n);
  EXPECT_EQ(n, 0);
  dec->RectDonutToPolygon(0, 0, 3, 2, 1, 0, small, n, 8);  // 12 points from 8 fit
  EXPECT_EQ(n, 12);
  dec->RectDonutToPolygon(0, 0, 3, 2, 1, 0, small, n, 9);
  EXPECT_EQ(n, 0);
  dec->OvalToPolygon(0, 0, 3, 1, 0, small, n);
  EXPECT_EQ(n, 0);
  dec->EllipseToPolygon(0, 0, 3, 1, 0, small, n);
  EXPECT_EQ(n, 0);
  dec->ChamfRectToPolygon(0, 0, 2, 1, 0.5, 0, small, n, nullptr, TCorners::All(), 13);
  EXPECT_EQ(n, 0);
  dec->PieToPolygon(0, 0, 1, 0, 360, small, n);
  EXPECT_EQ(n, 0);
  dec->TriangleToPolygon(0, 0, 1, 1, small, n);
  EXPECT_EQ(n, 3);
  dec->CircleThermalRndToPolygon(0, 0, 0.02, 0.026, 0.002, 4, 0, small, n, ids);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(ids.empty());
  ids = {1};
  dec->MoireToPolygon({0, 0}, 0.02, 0.002, 0.002, 2, 0.001, 0.03, leSqrFlat, 0, small, n, ids);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(ids.empty());
  // The thermal starting near the end of the shared-size buffer.
  dec->CircleThermalSqrToPolygon(0, 0, 0.02, 0.026, 0.002, 4, 0, buf, n, ids, buf.Capacity() - 30);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(ids.empty());
}

}  // namespace
