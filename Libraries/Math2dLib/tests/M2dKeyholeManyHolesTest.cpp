// Many holes cut into one island in one pass: the keyhole ring keeps the
// area, crosses itself nowhere and fills exactly the island less its holes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "M2dPolygonBooleaner.h"
#include "M2dPolygonManager.h"

namespace {

using PB = TM2dPolygonBooleaner;
using PM = TM2dPolygonManager;

double SignedArea(const TDynFPoints& r) {
  double a = 0.0;
  return PM::GetPolygonOrientation_TDynFPoints(r, a) == oCW ? -a : a;
}

double Cross(const TFPoint& o, const TFPoint& a, const TFPoint& b) {
  return (a.X - o.X) * (b.Y - o.Y) - (a.Y - o.Y) * (b.X - o.X);
}

// Pairs of edges of the ring that cross properly (each passes strictly
// through the other); the coinciding bridge edges of a keyhole touch only.
int ProperCrossings(const TDynFPoints& r) {
  int crossings = 0;
  for (std::size_t i = 0; i + 1 < r.size(); ++i)
    for (std::size_t j = i + 2; j + 1 < r.size(); ++j) {
      const double o1 = Cross(r[i], r[i + 1], r[j]), o2 = Cross(r[i], r[i + 1], r[j + 1]);
      const double o3 = Cross(r[j], r[j + 1], r[i]), o4 = Cross(r[j], r[j + 1], r[i + 1]);
      if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) ++crossings;
    }
  return crossings;
}

// A ring about (cx, cy): a square, an octagon or a jagged star, all within
// a radius below 4.
TDynFPoints Hole(std::mt19937& rng, double cx, double cy, int kind) {
  TDynFPoints r;
  switch (kind) {
    case 0:  // a square (level top: bridges of one row run along it)
      r = {{cx - 2, cy - 2}, {cx + 2, cy - 2}, {cx + 2, cy + 2}, {cx - 2, cy + 2}};
      break;
    case 1:
      for (int k = 0; k < 8; ++k) {
        const double a = k * std::numbers::pi / 4 + 0.3;
        r.push_back({cx + 3 * std::cos(a), cy + 3 * std::sin(a)});
      }
      break;
    default: {
      std::uniform_real_distribution<double> radius(1.0, 3.8);
      for (int k = 0; k < 11; ++k) {
        const double a = -k * 2 * std::numbers::pi / 11;  // clockwise: the merge turns it
        const double q = radius(rng);
        r.push_back({cx + q * std::cos(a), cy + q * std::sin(a)});
      }
    }
  }
  return r;
}

struct TIslandWithHoles {
  TDynDynFPoints Rings;
  TDynBooleans Holes;
  double HoleArea = 0.0;
  TDynFPoints Island;
};

// An island (a jagged outline round a grid) with holes in the grid cells:
// cells of 10, some left empty, rows at the same height.
TIslandWithHoles Make(std::mt19937& rng, int cols, int rows) {
  TIslandWithHoles s;
  const double w = cols * 10.0, h = rows * 10.0;
  s.Island = {{-5, -5}, {w / 2, -9}, {w + 5, -5}, {w + 9, h / 2}, {w + 5, h + 5}, {w / 2, h + 2}, {-5, h + 5}, {-2, h / 2}};
  s.Rings.push_back(s.Island);
  s.Holes.push_back(false);
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_real_distribution<double> jitter(-0.8, 0.8);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      const int k = kind(rng);
      if (k == 3) continue;  // an empty cell
      const double cx = x * 10.0 + 5 + (k == 0 ? 0.0 : jitter(rng));
      const double cy = y * 10.0 + 5 + (k == 0 ? 0.0 : jitter(rng));
      TDynFPoints hole = Hole(rng, cx, cy, k);
      s.HoleArea += std::fabs(SignedArea(hole));
      s.Rings.push_back(std::move(hole));
      s.Holes.push_back(true);
    }
  return s;
}

TEST(KeyholeManyHoles, OneRingOfTheIslandLessItsHolesWithoutCrossings) {
  std::mt19937 rng(25);
  for (const auto& [cols, rows] : {std::pair{1, 1}, std::pair{6, 1}, std::pair{1, 7}, std::pair{9, 8}}) {
    TIslandWithHoles s = Make(rng, cols, rows);
    const std::size_t holes = s.Rings.size() - 1;
    if (holes == 0) continue;
    const TDynDynFPoints given = s.Rings;
    TDynDynFPoints out;
    TDynBooleans outHoles;
    PB::DoMergePolygons(s.Rings, s.Holes, out, outHoles);
    ASSERT_EQ(out.size(), 1u) << cols << "x" << rows;
    EXPECT_EQ(outHoles, TDynBooleans({false}));
    const TDynFPoints& ring = out[0];
    std::size_t points = 0;
    for (const TDynFPoints& r : given) points += r.size() + 1;  // closed
    EXPECT_EQ(ring.size(), points + 2 * holes) << "every ring once, every bridge twice";
    EXPECT_NEAR(SignedArea(ring), std::fabs(SignedArea(s.Island)) - s.HoleArea, 1e-6);
    EXPECT_EQ(ProperCrossings(ring), 0) << cols << "x" << rows;

    // The ring fills what the island less its holes fills.
    std::uniform_real_distribution<double> px(-10, cols * 10.0 + 10), py(-10, rows * 10.0 + 10);
    for (int k = 0; k < 2000; ++k) {
      const TFPoint p{px(rng), py(rng)};
      bool want = PM::IsPtInPolygon(p, s.Island);
      for (std::size_t h = 1; h < given.size(); ++h)
        if (PM::IsPtInPolygon(p, given[h])) want = false;
      EXPECT_EQ(PM::IsPtInPolygon(p, ring), want) << p.X << ", " << p.Y;
    }
  }
}

// The one-pass ring of a single hole is the ring MergeOutInnPolygon gives;
// with several holes it has the same area as cutting them in one by one.
TEST(KeyholeManyHoles, OnePassMatchesHoleByHoleMerging) {
  std::mt19937 rng(7);
  TIslandWithHoles s = Make(rng, 5, 4);
  TDynFPoints outer = s.Island;
  TDynFPoints sequential = outer;
  std::vector<TDynFPoints> holes(s.Rings.begin() + 1, s.Rings.end());
  std::vector<const TDynFPoints*> pointers;
  for (TDynFPoints& h : holes) {
    TDynFPoints merged;
    ASSERT_TRUE(PM::MergeOutInnPolygon(sequential, h, merged));  // turns and restarts both
    sequential = merged;
    pointers.push_back(&h);
  }
  PM::OrientatePolygon(outer, oCCW);
  TFRect box{};
  PM::ReSequencePolygonFromTopLeft(outer, box);

  TDynFPoints single;
  ASSERT_TRUE(lumitra::MergeHolesInOnePass(outer, {pointers[0]}, single));
  TDynFPoints byTheWay;
  TDynFPoints outerCopy = outer, firstHole = holes[0];
  ASSERT_TRUE(PM::MergeOutInnPolygon(outerCopy, firstHole, byTheWay));
  ASSERT_EQ(single.size(), byTheWay.size());
  for (std::size_t k = 0; k < single.size(); ++k) {
    EXPECT_EQ(single[k].X, byTheWay[k].X) << k;
    EXPECT_EQ(single[k].Y, byTheWay[k].Y) << k;
  }

  TDynFPoints all;
  ASSERT_TRUE(lumitra::MergeHolesInOnePass(outer, pointers, all));
  EXPECT_EQ(all.size(), sequential.size());
  EXPECT_NEAR(SignedArea(all), SignedArea(sequential), 1e-9);
  EXPECT_EQ(ProperCrossings(all), 0);

  // A hole whose bridge finds no edge (it lies outside the outer ring, to
  // its left) leaves the result alone.
  const TDynFPoints outside = {{-50, 0}, {-50, -1}, {-49, -1}, {-49, 0}, {-50, 0}};
  TDynFPoints untouched{{1, 1}};
  EXPECT_FALSE(lumitra::MergeHolesInOnePass(outer, {&outside}, untouched));
  EXPECT_EQ(untouched.size(), 1u);
}

// The grid's point test answers as IsPtInPolygon does, points on edges and
// corners included.
TEST(KeyholeManyHoles, GridPointTestIsThePolygonTest) {
  std::mt19937 rng(3);
  TIslandWithHoles s = Make(rng, 4, 3);
  TDynFPoints ring = s.Island;
  ring.push_back(ring.front());
  lumitra::TRingEdgeGrid grid({&ring}, false);
  std::vector<TFPoint> probes(ring.begin(), ring.end());
  for (std::size_t k = 0; k + 1 < ring.size(); ++k)
    probes.push_back({(ring[k].X + ring[k + 1].X) / 2, (ring[k].Y + ring[k + 1].Y) / 2});
  std::uniform_real_distribution<double> px(-12, 52), py(-12, 42);
  for (int k = 0; k < 3000; ++k) probes.push_back({px(rng), py(rng)});
  for (const TFPoint& p : probes) EXPECT_EQ(grid.Inside(p, 0), PM::IsPtInPolygon(p, ring)) << p.X << ", " << p.Y;
}

}  // namespace
