#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "M2dEvenOddTriangulator.h"

namespace {

namespace CL = lumitra::clipper;

CL::Path Rect(CL::cInt x0, CL::cInt y0, CL::cInt x1, CL::cInt y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// The even-odd rule at a point given in aScale-ths of a unit (a triangle's
// centroid, at 3 times its place, is asked exactly).
bool InsideScaled(const CL::Paths& aPaths, CL::cInt aScale, const CL::IntPoint& p) {
  bool in = false;
  for (const CL::Path& path : aPaths)
    for (std::size_t i = 0, j = path.size() - 1; i < path.size(); j = i++) {
      const CL::IntPoint a(path[j].X * aScale, path[j].Y * aScale), b(path[i].X * aScale, path[i].Y * aScale);
      if ((a.Y > p.Y) == (b.Y > p.Y)) continue;
      // p lies left of the edge seen upwards: the ray to the right meets it.
      const CL::IntPoint& lo = a.Y < b.Y ? a : b;
      const CL::IntPoint& hi = a.Y < b.Y ? b : a;
      if (lumitra::GridTurn(lo, hi, p) > 0) in = !in;
    }
  return in;
}

struct TCase {
  std::string What;
  CL::Paths Paths;
  __int128 TwiceArea;
};

// Regions the sweep must take as they are: holes known by parity whatever
// their sense, paths that touch at corners, a corner on another path's
// edge, edges walked twice and edges that overlap in part. The triangles
// are counter-clockwise, cover twice the area the paths enclose, lie
// inside the region (their centroids by the even-odd rule) and know their
// neighbours both ways.
TEST(M2dEvenOddTriangulatorTest, RegionsOfTouchingRetracedAndOverlappingPaths) {
  const std::vector<TCase> cases = {
      {"square with a hole of the same sense", {Rect(0, 0, 10, 10), Rect(3, 3, 6, 7)}, 2 * (100 - 12)},
      {"two squares touching at a corner", {Rect(0, 0, 4, 4), Rect(4, 4, 8, 8)}, 2 * 32},
      {"a hole touching its island's edge at a corner", {Rect(0, 0, 10, 10), {{5, 10}, {3, 6}, {7, 6}}}, 2 * 100 - 16},
      {"a corner on another square's edge", {Rect(0, 0, 4, 4), {{4, 2}, {8, 0}, {8, 4}}}, 2 * 16 + 16},
      {"squares sharing part of an edge", {Rect(0, 0, 2, 2), Rect(2, 1, 4, 3)}, 2 * 8},
      {"a spike walked out and back", {{{0, 0}, {6, 0}, {6, 3}, {9, 3}, {6, 3}, {6, 6}, {0, 6}}}, 2 * 36},
      {"a path along its own edge in part",
       {{{0, 0}, {8, 0}, {8, 2}, {2, 2}, {2, 0}, {6, 0}, {6, -3}, {0, -3}}},
       2 * (12 + 18)},
      {"a square walked twice", {Rect(0, 0, 5, 5), Rect(0, 0, 5, 5)}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    lumitra::TEvenOddTriangulation t;
    ASSERT_TRUE(lumitra::TriangulateEvenOdd(c.Paths, t));
    EXPECT_TRUE(t.TwiceArea == c.TwiceArea) << static_cast<long long>(t.TwiceArea);
    __int128 sum = 0;
    for (std::size_t i = 0; i < t.Triangles.size(); ++i) {
      const auto& tri = t.Triangles[i];
      const CL::IntPoint &a = t.Points[tri[0]], &b = t.Points[tri[1]], &d = t.Points[tri[2]];
      const __int128 area = lumitra::GridCross(a, b, d);
      EXPECT_GT(static_cast<long long>(area), 0) << "triangle " << i;
      sum += area;
      EXPECT_TRUE(InsideScaled(c.Paths, 3, {a.X + b.X + d.X, a.Y + b.Y + d.Y})) << "triangle " << i;
      for (std::size_t k = 0; k < 3; ++k) {
        const int n = t.Neighbours[i][k];
        if (n < 0) continue;
        const int j = t.NeighbourEdges[i][k];
        EXPECT_EQ(t.Neighbours[static_cast<std::size_t>(n)][static_cast<std::size_t>(j)], static_cast<int>(i));
        EXPECT_TRUE(t.Points[t.Triangles[static_cast<std::size_t>(n)][static_cast<std::size_t>(j)]] ==
                    t.Points[tri[(k + 1) % 3]]);
      }
    }
    EXPECT_TRUE(sum == c.TwiceArea);
  }
}

// Edges that cross are no region to sweep: false, and the crossing is
// named by the edges' ends; a coordinate beyond the range is refused.
TEST(M2dEvenOddTriangulatorTest, CrossingEdgesAndCoordinatesOutOfRangeAreRefused) {
  lumitra::TEvenOddTriangulation t;
  std::vector<std::array<CL::IntPoint, 4>> crossings;
  const CL::Paths bowTie{{{0, 0}, {4, 4}, {4, 0}, {0, 4}}};
  EXPECT_FALSE(lumitra::TriangulateEvenOdd(bowTie, t, &crossings));
  EXPECT_TRUE(t.Triangles.empty());
  ASSERT_EQ(crossings.size(), 1u);
  std::vector<std::pair<CL::IntPoint, CL::IntPoint>> edges{{crossings[0][0], crossings[0][1]},
                                                           {crossings[0][2], crossings[0][3]}};
  for (const auto& [a, b] : edges) EXPECT_NE(a.X, b.X) << "a slanted edge of the tie";

  // Two far-apart crossings are both found in one sweep.
  const CL::Paths twoTies{{{0, 0}, {4, 4}, {4, 0}, {0, 4}}, {{100, 100}, {104, 104}, {104, 100}, {100, 104}}};
  EXPECT_FALSE(lumitra::TriangulateEvenOdd(twoTies, t, &crossings));
  EXPECT_EQ(crossings.size(), 2u);

  const CL::Paths far{Rect(0, 0, CL::cInt{1} << 45, 10)};
  EXPECT_FALSE(lumitra::TriangulateEvenOdd(far, t));
  EXPECT_TRUE(lumitra::TriangulateEvenOdd({}, t));
  EXPECT_TRUE(t.Triangles.empty());
}

}  // namespace
