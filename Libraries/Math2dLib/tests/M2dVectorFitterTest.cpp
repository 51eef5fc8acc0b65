#include "M2dVectorFitter.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dQueryer.h"

namespace {

using F = TM2dVectorFitter;

lumitra::TVecPointList ChainOf(const std::vector<TFPoint>& pts) {
  lumitra::TVecPointList l;
  for (const TFPoint& p : pts) TM2dManager::Add_VecPointList(l, p.X, p.Y);
  return l;
}

std::vector<TFPoint> PointsOf(const lumitra::TVecPointList& l) {
  std::vector<TFPoint> v;
  for (const TVecPoint& p : l) v.push_back(p.XY);
  return v;
}

void ExpectPoints(const std::vector<TFPoint>& got, const std::vector<TFPoint>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].X, want[i].X) << "point " << i;
    EXPECT_EQ(got[i].Y, want[i].Y) << "point " << i;
  }
}

// The 37 border pixels of a 10 x 10 square from (0,0) right along the bottom,
// up the right side, left along the top and down back to (0,0).
std::vector<TFPoint> SquareBorderChain() {
  std::vector<TFPoint> v;
  for (int x = 0; x <= 9; ++x) v.push_back({double(x), 0});
  for (int y = 1; y <= 9; ++y) v.push_back({9, double(y)});
  for (int x = 8; x >= 0; --x) v.push_back({double(x), 9});
  for (int y = 8; y >= 0; --y) v.push_back({0, double(y)});
  return v;
}

// The 8-connected border pixels of a digital disc, closed on its first pixel.
std::vector<TFPoint> TracedCircleChain(double r) {
  std::vector<TFPoint> v;
  const int steps = 20000;
  for (int i = 0; i <= steps; ++i) {
    const double a = 2.0 * std::numbers::pi * i / steps;
    const TFPoint p{std::round(r * std::cos(a)), std::round(r * std::sin(a))};
    if (v.empty() || v.back().X != p.X || v.back().Y != p.Y) v.push_back(p);
  }
  return v;
}

double SegmentDistance(const TFPoint& p, const TFPoint& a, const TFPoint& b) {
  double xc = 0, yc = 0, dist = 0, xp = 0, yp = 0;
  TM2dManager::DistanceL2P(a.X, a.Y, b.X, b.Y, p.X, p.Y, xc, yc, dist, xp, yp);
  return dist;
}

TEST(M2dVectorFitterLeastSquare, KnownChains) {
  struct Case {
    const char* name;
    std::vector<TFPoint> chain;
    double tol;
    int32_t pixelNum;
    std::vector<TFPoint> want;
  };
  std::vector<TFPoint> row;
  for (int x = 0; x <= 9; ++x) row.push_back({double(x), 0});
  const std::vector<Case> cases = {
      // The pre-filter keeps every second pixel and the tail; the line
      // then needs only its ends.
      {"collinear row", row, 1.5, 10, {{0, 0}, {9, 0}}},
      // A corner can be replaced by a pixel next to it: the pre-filter
      // dropped the corner itself.
      {"square border", SquareBorderChain(), 1.0, 37, {{0, 0}, {8, 0}, {9, 9}, {1, 9}, {0, 0}}},
      // (-2,0) lies on the chord's line but beyond its start: measured to
      // the end point it is 2 away and stays.
      {"beyond the chord", {{0, 0}, {-2, 0}, {10, 0}}, 1.5, 3, {{0, 0}, {-2, 0}, {10, 0}}},
      // (2,2) and (4,2) are equally far from the first chord: the first wins
      // and the second then lies within the tolerance.
      {"tie keeps the first", {{0, 0}, {2, 2}, {4, 2}, {6, 0}}, 1.5, 4, {{0, 0}, {2, 2}, {6, 0}}},
      // A negative tolerance counts as 0: only repeated points go.
      {"negative tolerance", {{0, 0}, {0, 0}, {1, 0}, {1, 1}}, -1.0, 4, {{0, 0}, {1, 0}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lumitra::TVecPointList chain = ChainOf(c.chain);
    lumitra::TVecPointList out;
    TM2dManager::Add_VecPointList(out, 99, 99);  // replaced, not appended to
    int32_t pixelNum = -1, pointNum = -1;
    F::FitPolyLines_LeastSquare(chain.head(), chain.tail(), c.tol, out, pixelNum, pointNum);
    EXPECT_EQ(pixelNum, c.pixelNum);
    EXPECT_EQ(pointNum, static_cast<int32_t>(c.want.size()));
    ExpectPoints(PointsOf(out), c.want);
    ExpectPoints(PointsOf(chain), c.chain);  // the input is untouched
  }
}

TEST(M2dVectorFitterLeastSquare, ZeroToleranceCopiesAndNullHeadGivesNothing) {
  const std::vector<TFPoint> pts = SquareBorderChain();
  lumitra::TVecPointList chain = ChainOf(pts);
  lumitra::TVecPointList out;
  int32_t pixelNum = 0, pointNum = 0;
  F::FitPolyLines_LeastSquare(chain.head(), chain.tail(), 1e-11, out, pixelNum, pointNum);
  EXPECT_EQ(pixelNum, 37);
  EXPECT_EQ(pointNum, 37);
  ExpectPoints(PointsOf(out), pts);
  EXPECT_NE(out.head(), chain.head());  // copies, not the input's nodes

  F::FitPolyLines_LeastSquare(nullptr, nullptr, 1.5, out, pixelNum, pointNum);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(pixelNum, 0);
  EXPECT_EQ(pointNum, 0);
}

TEST(M2dVectorFitterLeastSquare, OutputMayReplaceTheInputList) {
  lumitra::TVecPointList chain = ChainOf(SquareBorderChain());
  int32_t pixelNum = 0, pointNum = 0;
  F::FitPolyLines_LeastSquare(chain.head(), chain.tail(), 1.0, chain, pixelNum, pointNum);
  EXPECT_EQ(pixelNum, 37);
  ExpectPoints(PointsOf(chain), {{0, 0}, {8, 0}, {9, 9}, {1, 9}, {0, 0}});
}

TEST(M2dVectorFitterLeastSquare, TracedCircleDropsOnlyPointsNearTheirChord) {
  const std::vector<TFPoint> pts = TracedCircleChain(50.0);
  ASSERT_GT(pts.size(), 250u);
  for (std::size_t i = 1; i < pts.size(); ++i)  // a traced chain: 8-connected
    ASSERT_LE(std::max(std::fabs(pts[i].X - pts[i - 1].X), std::fabs(pts[i].Y - pts[i - 1].Y)), 1.0);

  lumitra::TVecPointList chain = ChainOf(pts);
  lumitra::TVecPointList out;
  int32_t pixelNum = 0, pointNum = 0;
  F::FitPolyLines_LeastSquare(chain.head(), chain.tail(), 1.5, out, pixelNum, pointNum);
  EXPECT_EQ(pixelNum, static_cast<int32_t>(pts.size()));
  ASSERT_GE(pointNum, 10);
  EXPECT_LT(pointNum, static_cast<int32_t>(pts.size()) / 4);

  // Every output point is an input node's point, in order; every input
  // point between two consecutive output points lies within 1.5 px of the
  // chord joining them.
  const std::vector<TFPoint> kept = PointsOf(out);
  std::size_t k = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (k < kept.size() && pts[i].X == kept[k].X && pts[i].Y == kept[k].Y &&
        (k + 1 < kept.size() || i + 1 == pts.size())) {
      at = i;
      ++k;
      continue;
    }
    ASSERT_GT(k, 0u);
    ASSERT_LT(k, kept.size());
    EXPECT_LE(SegmentDistance(pts[i], pts[at], kept[k]), 1.5) << "pixel " << i;
  }
  EXPECT_EQ(k, kept.size());
}

// A chain on which every split of the simplification falls next to the
// range's start, so a recursive split would nest once per point: points
// approaching the origin (the last point) on alternate sides of the X axis.
std::vector<TFPoint> PeelingChain(int n) {
  std::vector<TFPoint> v;
  for (int k = 0; k < n - 1; ++k) v.push_back({0.5 * (n - k) + 10.0, (k % 2 == 0) ? 1.0 : -1.0});
  v.push_back({0.0, 0.0});
  return v;
}

struct TDeepFit {
  const lumitra::TVecPointList* Chain = nullptr;
  lumitra::TVecPointList Out;
  int32_t PixelNum = 0;
  int32_t PointNum = 0;
};

void* RunDeepFit(void* arg) {
  auto* job = static_cast<TDeepFit*>(arg);
  F::FitPolyLines_LeastSquare(job->Chain->head(), job->Chain->tail(), 1.5, job->Out, job->PixelNum, job->PointNum);
  return nullptr;
}

TEST(M2dVectorFitterLeastSquare, DeepSplitsNeedNoCallStack) {
  const int n = 5000;
  const lumitra::TVecPointList chain = ChainOf(PeelingChain(n));
  TDeepFit job;
  job.Chain = &chain;
  // 128 KB of stack: far too little for five thousand nested splits.
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 128 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, RunDeepFit, &job), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(job.PixelNum, n);
  EXPECT_EQ(job.PointNum, n);  // every point lies 2 px off its chord
}

TEST(M2dVectorFitterPolygon, ReplacedOnlyWhenShorter) {
  TDynFPoints triangle{{0, 0}, {10, 0}, {0, 10}};
  int32_t o = -1, m = -1;
  F::FitPolygon_LeastSquare(triangle, 0.5, o, m);
  EXPECT_EQ(o, 3);
  EXPECT_EQ(m, 3);
  ExpectPoints(triangle, {{0, 0}, {10, 0}, {0, 10}});

  TDynFPoints ring = SquareBorderChain();
  F::FitPolygon_LeastSquare(ring, 1.0, o, m);
  EXPECT_EQ(o, 37);
  EXPECT_EQ(m, 5);
  ExpectPoints(ring, {{0, 0}, {8, 0}, {9, 9}, {1, 9}, {0, 0}});

  TDynFPoints empty;
  F::FitPolygon_LeastSquare(empty, 1.0, o, m);
  EXPECT_EQ(o, 0);
  EXPECT_EQ(m, 0);
}

TEST(M2dVectorFitterDegree, KeepsTurnsAboveTheAngleTolerance) {
  double ninety = 0.0;
  TM2dManager::VectorAngle_Degree(0.0, 2.0, ninety);
  // Along X, then a quarter turn up; the last point is always kept.
  const std::vector<TFPoint> pts{{0, 0}, {2, 0}, {4, 0}, {4, 2}, {4, 4}, {4, 6}};
  lumitra::TVecPointList chain = ChainOf(pts);
  lumitra::TVecPointList out;
  int32_t pixelNum = 0, pointNum = 0;

  // A turn of exactly the tolerance is not a turn.
  F::FitPolyLines_Degree(chain.head(), chain.tail(), 1.0, ninety, out, pixelNum, pointNum);
  EXPECT_EQ(pixelNum, 6);
  EXPECT_EQ(pointNum, 3);
  ExpectPoints(PointsOf(out), {{0, 0}, {2, 0}, {4, 6}});

  F::FitPolyLines_Degree(chain.head(), chain.tail(), 1.0, ninety - 0.1, out, pixelNum, pointNum);
  ExpectPoints(PointsOf(out), {{0, 0}, {2, 0}, {4, 2}, {4, 6}});

  // The distance tolerance is at least 1: points 1 apart are filtered.
  const std::vector<TFPoint> dense{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}};
  lumitra::TVecPointList denseChain = ChainOf(dense);
  F::FitPolyLines_Degree(denseChain.head(), denseChain.tail(), 0.2, 0.0, out, pixelNum, pointNum);
  EXPECT_EQ(pixelNum, 7);
  ExpectPoints(PointsOf(out), {{0, 0}, {2, 0}, {3, 1}, {3, 3}});

  F::FitPolyLines_Degree(nullptr, nullptr, 1.0, 10.0, out, pixelNum, pointNum);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(pixelNum, 0);
  EXPECT_EQ(pointNum, 0);
}

TEST(M2dVectorFitterLine, SlopedHorizontalAndVertical) {
  double A = 9, B = 9, C = 9, err = -1;
  TFPoint s{}, e{};
  int32_t num = 0;

  lumitra::TVecPointList sloped = ChainOf({{-2, -4}, {-1, -2}, {0, 0}, {1, 2}, {2, 4}});
  F::FitLine(sloped.head(), sloped.tail(), A, B, C, s, e, num, &err);
  EXPECT_EQ(num, 5);
  EXPECT_NEAR(A, -2.0, 1e-12);
  EXPECT_EQ(B, 1.0);
  EXPECT_NEAR(C, 0.0, 1e-12);
  EXPECT_NEAR(s.X, -2.0, 1e-12);
  EXPECT_NEAR(s.Y, -4.0, 1e-12);
  EXPECT_NEAR(e.X, 2.0, 1e-12);
  EXPECT_NEAR(e.Y, 4.0, 1e-12);
  EXPECT_NEAR(err, 0.0, 1e-12);
  EXPECT_NEAR(SharedFPoints()[0].X, -2.0, 1e-12);  // the centred points stay in the shared buffer
  EXPECT_NEAR(SharedFPoints()[4].Y, 4.0, 1e-12);

  lumitra::TVecPointList row = ChainOf({{1, 3}, {2, 3}, {5, 3}});
  F::FitLine(row.head(), row.tail(), A, B, C, s, e, num, &err);
  EXPECT_EQ(A, 0.0);
  EXPECT_EQ(B, 1.0);
  EXPECT_EQ(C, -3.0);
  ExpectPoints({s, e}, {{1, 3}, {5, 3}});
  EXPECT_EQ(err, 0.0);

  lumitra::TVecPointList column = ChainOf({{7, 0}, {7, 2}, {7, 5}});
  F::FitLine(column.head(), column.tail(), A, B, C, s, e, num, &err);
  EXPECT_EQ(A, 1.0);
  EXPECT_EQ(B, 0.0);
  EXPECT_EQ(C, -7.0);
  ExpectPoints({s, e}, {{7, 0}, {7, 5}});

  A = B = 5;
  C = 5;
  num = 5;
  F::FitLine(nullptr, nullptr, A, B, C, s, e, num, nullptr);
  EXPECT_EQ(C, 0.0);
  EXPECT_EQ(num, 0);
  EXPECT_EQ(A, 5.0);  // not computed, not written
}

TEST(M2dVectorFitterArc, FillsItsOutputsFromTheShapeFitter) {
  // A quarter circle of radius 10 about (3, 4), counter-clockwise.
  std::vector<TFPoint> pts;
  for (int i = 0; i <= 30; ++i) {
    const double a = std::numbers::pi / 2 * i / 30;
    pts.push_back({3 + 10 * std::cos(a), 4 + 10 * std::sin(a)});
  }
  lumitra::TVecPointList run = ChainOf(pts);
  TFPoint s{-1, -1}, e{-1, -1}, c{-1, -1};
  TRotateOrient orient = oCW;
  double err = -1;
  EXPECT_TRUE(F::FitArc(run.head(), run.tail(), 1.0, s, e, c, orient, &err));
  EXPECT_NEAR(c.X, 3.0, 1e-9);
  EXPECT_NEAR(c.Y, 4.0, 1e-9);
  ExpectPoints({s, e}, {pts.front(), pts.back()});
  EXPECT_EQ(orient, oCCW);
  EXPECT_NEAR(err, 0.0, 1e-6);

  // A wobbly run: written all the same, but over a tight tolerance.
  pts[10].X += 0.5;
  pts[20].Y -= 0.5;
  lumitra::TVecPointList wobbly = ChainOf(pts);
  EXPECT_FALSE(F::FitArc(wobbly.head(), wobbly.tail(), 1e-3, s, e, c, orient, &err));
  EXPECT_GT(err, 1e-3);
  EXPECT_NEAR(c.X, 3.0, 0.5);

  TFPoint untouched{42, 42};
  lumitra::TVecPointList line = ChainOf({{0, 0}, {1, 1}, {2, 2}});
  EXPECT_FALSE(F::FitArc(line.head(), line.tail(), 1.0, untouched, e, c, orient, nullptr));
  EXPECT_FALSE(F::FitArc(nullptr, nullptr, 1.0, untouched, e, c, orient, nullptr));
  EXPECT_EQ(untouched.X, 42.0);
}

}  // namespace

namespace {

lumitra::TPixelChain PixelChainOf(const std::vector<TFPoint>& pts) {
  lumitra::TPixelChain c;
  for (const TFPoint& p : pts) c.Add(p);
  return c;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// The compact chain gives back every double it was given, bit for bit:
// unit steps, no move, jumps, fractions, a -0 after a 0, values where adding
// one is not exact, infinities and NaN.
TEST(PixelChainTest, GivesBackExactlyWhatWasAdded) {
  const double big = 9007199254740992.0;  // 2^53: big + 1 == big
  const std::vector<TFPoint> pts = {
      {0, 0},     {1, 0},    {1, 1},   {0, 1},      {-1, 1},    {-1, 0},  {-1, -1}, {0, -1},
      {1, -1},    {1, -1},   {40, 7},  {40.5, 7.25}, {41.5, 7.25}, {0, 0},   {-0.0, 0}, {0, -0.0},
      {big, 0},   {big + 2, 1}, {big + 3, 2}, {INFINITY, 0}, {-INFINITY, NAN}, {2, 3},  {3, 4}};
  const lumitra::TPixelChain c = PixelChainOf(pts);
  ASSERT_EQ(c.Count(), pts.size());
  const std::vector<TFPoint> got = c.Points();
  ASSERT_EQ(got.size(), pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    EXPECT_TRUE(SameBits(got[i].X, pts[i].X)) << "x of point " << i;
    EXPECT_TRUE(SameBits(got[i].Y, pts[i].Y)) << "y of point " << i;
  }
  EXPECT_EQ(c.First().X, 0);
  EXPECT_EQ(c.Last().X, 3);
  EXPECT_EQ(c.Last().Y, 4);

  lumitra::TPixelChain copy = c;
  copy.Release();
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_TRUE(copy.Points().empty());
  EXPECT_EQ(c.Count(), pts.size());  // the copy owned its own storage
}

// Chains small enough to be kept inside the chain and chains in a block of
// their own (and those crossing from one to the other as they grow) give
// back their points through copies, moves, assignments and a shrink, and a
// moved-from or released chain is empty and takes new points.
TEST(PixelChainTest, SmallAndLargeChainsSurviveCopiesAndMoves) {
  // A lone pixel (one whole point, 17 bytes); chains on both sides of the
  // room kept inside (a jump after 9 steps is a second whole point); a
  // long staircase with a jump every 17 steps.
  for (const std::size_t n : {std::size_t{1}, std::size_t{9}, std::size_t{10}, std::size_t{11}, std::size_t{15}, std::size_t{16}, std::size_t{17}, std::size_t{5000}}) {
    SCOPED_TRACE(n);
    std::vector<TFPoint> pts;
    TFPoint p{10.0, -3.0};
    for (std::size_t i = 0; i < n; ++i) {
      if (i % 17 == 9) {
        p.X += 0.5;  // not a unit step: kept whole
      } else {
        p.X += static_cast<double>(i % 3) - 1.0;
        p.Y += static_cast<double>((i / 3) % 3) - 1.0;
      }
      pts.push_back(p);
    }
    lumitra::TPixelChain grown = PixelChainOf(pts);
    grown.ShrinkToFit();
    const lumitra::TPixelChain copied(grown);
    lumitra::TPixelChain assigned;
    assigned.Add(99.0, 99.0);
    assigned = copied;
    lumitra::TPixelChain moved(std::move(assigned));
    lumitra::TPixelChain moveAssigned = PixelChainOf({{1, 2}, {2, 2}});
    moveAssigned = std::move(moved);
    const std::vector<const lumitra::TPixelChain*> chains = {&grown, &copied, &moveAssigned};
    for (const lumitra::TPixelChain* c : chains) {
      ASSERT_EQ(c->Count(), n);
      const std::vector<TFPoint> got = c->Points();
      ASSERT_EQ(got.size(), n);
      for (std::size_t i = 0; i < n; ++i) {
        EXPECT_TRUE(SameBits(got[i].X, pts[i].X)) << "x of point " << i;
        EXPECT_TRUE(SameBits(got[i].Y, pts[i].Y)) << "y of point " << i;
      }
      EXPECT_TRUE(SameBits(c->Last().X, pts.back().X));
    }
    EXPECT_TRUE(assigned.IsEmpty());
    EXPECT_TRUE(moved.IsEmpty());
    // A moved-from chain starts a new chain with a whole point.
    moved.Add(-7.0, 4.5);
    moved.Add(-6.0, 4.5);
    EXPECT_EQ(moved.Points().size(), 2u);
    EXPECT_EQ(moved.First().X, -7.0);
    EXPECT_EQ(moved.Last().X, -6.0);
    // A chain grown past its inside room and cut back keeps its points.
    lumitra::TPixelChain regrown = copied;
    regrown.Release();
    for (const TFPoint& q : pts) regrown.Add(q);
    EXPECT_EQ(regrown.Points().size(), n);
  }
}

// Chains of unit steps on both sides of the room kept inside (one whole
// point and 14 steps), and a traced square's fitted outline (corners on
// half pixels): copies, moves and a cut-back chain give the points back
// exactly, the last point included; Transform maps every point in order,
// also to steps that are no unit steps (a picture's world coordinates)
// and back.
TEST(PixelChainTest, ChainsAroundTheInsideRoomAndTransformed) {
  std::vector<std::vector<TFPoint>> cases;
  for (const std::size_t n : {std::size_t{2}, std::size_t{14}, std::size_t{15}, std::size_t{16}, std::size_t{17}, std::size_t{31}, std::size_t{64}}) {
    std::vector<TFPoint> pts{{-3.0, 7.0}};
    for (std::size_t i = 1; i < n; ++i)
      pts.push_back({pts.back().X + (i % 4 == 0 ? -1.0 : 1.0), pts.back().Y + (i % 3 == 0 ? 0.0 : -1.0)});
    cases.push_back(pts);
  }
  cases.push_back({{1.5, 0.5}, {1.5, 1.5}, {2.5, 1.5}, {2.5, 0.5}, {1.5, 0.5}});
  cases.push_back({{1e17, 0.5}, {1e17 + 1.0, 0.5}, {0.1, 0.2}, {1.1, 0.2}, {-0.0, 1.0}});  // steps that do not add up
  const auto expectSame = [](const std::vector<TFPoint>& got, const std::vector<TFPoint>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(SameBits(got[i].X, want[i].X) && SameBits(got[i].Y, want[i].Y)) << "point " << i;
  };
  for (const std::vector<TFPoint>& pts : cases) {
    SCOPED_TRACE(pts.size());
    lumitra::TPointChain built = PixelChainOf(pts);
    lumitra::TPointChain grown;
    for (const TFPoint& p : pts) grown.Add(p);
    grown.Add(1e9, 1e9);
    grown.Clear();
    for (const TFPoint& p : pts) grown.Add(p);
    grown.ShrinkToFit();
    const lumitra::TPointChain copied(built);
    lumitra::TPointChain moved(std::move(built));
    const std::vector<const lumitra::TPointChain*> chains = {&grown, &copied, &moved};
    for (const lumitra::TPointChain* c : chains) {
      ASSERT_EQ(c->Count(), pts.size());
      expectSame(c->Points(), pts);
      EXPECT_TRUE(SameBits(c->First().X, pts.front().X) && SameBits(c->First().Y, pts.front().Y));
      EXPECT_TRUE(SameBits(c->Last().X, pts.back().X) && SameBits(c->Last().Y, pts.back().Y));
    }
    // Adding to a copy goes on from the right last point.
    lumitra::TPointChain longer = copied;
    longer.Add(pts.back().X + 1.0, pts.back().Y);
    std::vector<TFPoint> more = pts;
    more.push_back({pts.back().X + 1.0, pts.back().Y});
    expectSame(longer.Points(), more);

    const auto toWorld = [](const TFPoint& p) { return TFPoint{p.X * 0.0254 + 0.3, 99.0 - p.Y * 0.0254}; };
    const auto back = [](const TFPoint& p) { return TFPoint{p.X - 1.0, -p.Y}; };
    lumitra::TPointChain world = copied;
    world.Transform(toWorld);
    std::vector<TFPoint> want;
    for (const TFPoint& p : pts) want.push_back(toWorld(p));
    expectSame(world.Points(), want);
    EXPECT_TRUE(SameBits(world.Last().X, want.back().X) && SameBits(world.Last().Y, want.back().Y));
    world.Transform(back);
    for (TFPoint& p : want) p = back(p);
    expectSame(world.Points(), want);
  }
  lumitra::TPointChain empty;
  empty.Transform([](const TFPoint& p) { return p; });
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.Last().X, 0.0);
}

// A chain emptied with Clear and built again (the tracer's scratch chain)
// holds exactly the new points, whatever state the old chain ended in (a
// half-used byte, a whole point last), and a copy of it is the same chain.
TEST(PixelChainTest, AClearedChainBuildsAFreshOne) {
  const std::vector<std::vector<TFPoint>> chains = {
      {{0, 0}, {1, 0}, {1, 1}},                   // ends in a half-used byte
      {{0, 0}, {1, 0}, {7.5, 3}},                 // ends with a whole point
      {{4, 4}},                                    // one point
      {{2, 2}, {3, 2}, {3, 3}, {2, 3}, {2, 2.5}},  // steps, then a whole point
      {{-1, 5}, {0, 5}, {0, 6}, {-1, 6}},
  };
  lumitra::TPixelChain scratch;
  for (const std::vector<TFPoint>& before : chains)
    for (const std::vector<TFPoint>& pts : chains) {
      scratch.Clear();
      for (const TFPoint& p : before) scratch.Add(p);
      scratch.Clear();
      EXPECT_TRUE(scratch.IsEmpty());
      for (const TFPoint& p : pts) scratch.Add(p);
      const lumitra::TPixelChain copy = scratch;
      const lumitra::TPixelChain fresh = PixelChainOf(pts);
      const lumitra::TPixelChain* built[] = {&scratch, &copy};
      for (const lumitra::TPixelChain* c : built) {
        ASSERT_EQ(c->Count(), pts.size());
        const std::vector<TFPoint> got = c->Points();
        const std::vector<TFPoint> want = fresh.Points();
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
          EXPECT_TRUE(SameBits(got[i].X, pts[i].X) && SameBits(got[i].Y, pts[i].Y)) << "point " << i;
          EXPECT_TRUE(SameBits(got[i].X, want[i].X) && SameBits(got[i].Y, want[i].Y)) << "point " << i;
        }
        EXPECT_TRUE(SameBits(c->First().X, pts.front().X) && SameBits(c->First().Y, pts.front().Y));
        EXPECT_TRUE(SameBits(c->Last().X, pts.back().X) && SameBits(c->Last().Y, pts.back().Y));
      }
    }
}

// Fitting the compact chain into a compact chain gives what fitting the
// same points as a linked list gives, at every tolerance, including the
// copy at tolerance 0, whatever the output chain held before.
TEST(PixelChainTest, FitsLikeTheLinkedList) {
  for (const std::vector<TFPoint>& pts : {SquareBorderChain(), TracedCircleChain(40), TracedCircleChain(3),
                                          std::vector<TFPoint>{{5, 5}}}) {
    const lumitra::TVecPointList list = ChainOf(pts);
    const lumitra::TPixelChain chain = PixelChainOf(pts);
    for (double tol : {0.0, 1.0, 1.5, 3.0}) {
      lumitra::TVecPointList fromList;
      lumitra::TPointChain fromChain = PixelChainOf({{0.25, 7}, {9, 9}});
      int32_t listPixels = 0, listPoints = 0, chainPixels = 0, chainPoints = 0;
      F::FitPolyLines_LeastSquare(list.head(), list.tail(), tol, fromList, listPixels, listPoints);
      F::FitPolyLines_LeastSquare(chain, tol, fromChain, chainPixels, chainPoints);
      ExpectPoints(fromChain.Points(), PointsOf(fromList));
      EXPECT_EQ(fromChain.Count(), fromList.Count());
      EXPECT_EQ(chainPixels, listPixels);
      EXPECT_EQ(chainPoints, listPoints);
    }
  }
  lumitra::TPointChain out = PixelChainOf({{1, 1}});
  int32_t pixels = -1, points = -1;
  F::FitPolyLines_LeastSquare(lumitra::TPixelChain{}, 1.5, out, pixels, points);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(pixels, 0);
  EXPECT_EQ(points, 0);
}
