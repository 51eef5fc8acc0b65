// MergePolygons on sets of rings without hole flags: whatever way it takes
// (holes plainly inside their island in one pass, the rest ring by ring),
// the rings it gives fill exactly what cutting the rings in one by one with
// MergeOutInnPolygon fills, and as many rings come out.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "M2dPolygonManager.h"
#include "ServiceFrame.h"

namespace {

using PM = TM2dPolygonManager;

TDynFPoints Box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

TDynFPoints ClockwiseBox(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

TDynFPoints Octagon(double cx, double cy, double r) {
  TDynFPoints ring;
  for (int k = 0; k < 8; ++k) {
    const double a = k * std::numbers::pi / 4 + 0.3;
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return ring;
}

// Every ring tried against the growing keyhole ring of each ring before it,
// in order of decreasing top: the reference answer.
TDynDynFPoints HoleByHole(TDynDynFPoints rings) {
  PM::ReOrderPolygons_DecTopY(rings, nullptr);
  std::vector<bool> taken(rings.size(), false);
  TDynDynFPoints out;
  for (std::size_t j = 0; j + 1 < rings.size(); ++j) {
    if (taken[j]) continue;
    TDynFPoints work = rings[j];
    for (std::size_t k = j + 1; k < rings.size(); ++k) {
      TDynFPoints merged;
      if (!taken[k] && PM::MergeOutInnPolygon(work, rings[k], merged)) {
        taken[k] = true;
        work = std::move(merged);
      }
    }
    taken[j] = true;
    out.push_back(std::move(work));
  }
  for (std::size_t k = 0; k < rings.size(); ++k)
    if (!taken[k]) out.push_back(rings[k]);
  return out;
}

// Filled by the even-odd rule over all rings.
bool Filled(const TDynDynFPoints& rings, const TFPoint& p) {
  bool in = false;
  for (const TDynFPoints& r : rings)
    if (PM::IsPtInPolygon(p, r)) in = !in;
  return in;
}

struct TLayout {
  std::string Name;
  TDynDynFPoints Rings;
};

// An island of cols x rows cells of 10 with a hole in each cell.
TDynDynFPoints Grid(int cols, int rows) {
  TDynDynFPoints rings{Box(-5, -5, cols * 10.0 + 5, rows * 10.0 + 5)};
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      const double cx = x * 10.0 + 5, cy = y * 10.0 + 5;
      rings.push_back((x + y) % 2 ? Octagon(cx, cy, 3) : ClockwiseBox(cx - 2, cy - 2, cx + 2, cy + 2));
    }
  return rings;
}

std::vector<TLayout> Layouts() {
  std::vector<TLayout> all;
  all.push_back({"holes on a grid", Grid(7, 6)});
  all.push_back({"holes sharing sides and corners",
                 {Box(0, 0, 40, 30), Box(5, 5, 15, 15), Box(15, 5, 25, 15), Box(25, 15, 35, 25), Box(5, 15, 15, 25)}});
  all.push_back({"holes touching the island's sides and bottom",
                 {Box(0, 0, 40, 30), Box(0, 10, 8, 20), Box(32, 5, 40, 12), Box(15, 0, 25, 6), Box(14, 12, 22, 20)}});
  all.push_back({"a hole reaching the island's top", {Box(0, 0, 40, 30), Box(5, 10, 15, 30), Box(20, 5, 30, 15)}});
  all.push_back({"an island in a hole with a hole of its own",
                 {Box(0, 0, 60, 50), Box(5, 5, 55, 45), Box(10, 10, 50, 40), Box(20, 20, 30, 30), Octagon(40, 25, 4)}});
  all.push_back({"two islands with holes side by side",
                 {Box(0, 0, 30, 30), Box(5, 5, 12, 12), Octagon(20, 20, 4), Box(40, -5, 70, 25), Box(45, 0, 55, 10),
                  Octagon(62, 15, 3)}});
  all.push_back({"a ring crossing the island beside a hole inside",
                 {Box(0, 0, 40, 30), Box(30, 10, 50, 20), Box(5, 5, 15, 15)}});
  all.push_back({"a hole whose box holds the island's top-left corner",
                 {Box(10, 10, 40, 30), Box(0, 0, 20, 35), Box(25, 15, 35, 25)}});
  all.push_back({"holes at one height whose bridges land on each other",
                 {Box(0, 0, 80, 20), Box(5, 5, 15, 15), Box(25, 5, 35, 15), Box(45, 5, 55, 15), Octagon(68, 10, 5)}});
  return all;
}

TEST(MergePolygons, FillsWhatMergingRingByRingFills) {
  lumitra::TServiceRef<TM2dPolygonManager> pm;
  for (const TLayout& layout : Layouts()) {
    const TDynDynFPoints want = HoleByHole(layout.Rings);
    TDynDynFPoints given = layout.Rings, got;
    pm->MergePolygons(given, got);
    EXPECT_EQ(got.size(), want.size()) << layout.Name;
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const TDynFPoints& r : layout.Rings)
      for (const TFPoint& p : r) {
        minX = std::min(minX, p.X), minY = std::min(minY, p.Y);
        maxX = std::max(maxX, p.X), maxY = std::max(maxY, p.Y);
      }
    // Sample points off every grid line the layouts use.
    int differ = 0, filled = 0;
    std::string where;
    for (double y = minY - 1.0137; y < maxY + 1; y += 0.731)
      for (double x = minX - 1.0291; x < maxX + 1; x += 0.617) {
        const TFPoint p{x, y};
        const bool w = Filled(want, p);
        filled += w ? 1 : 0;
        if (Filled(got, p) == w) continue;
        if (++differ <= 5) where += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    EXPECT_EQ(differ, 0) << layout.Name << ":" << where;
    EXPECT_GT(filled, 0) << layout.Name;
  }
}

// A grid of holes is one keyhole ring holding every ring once and every
// bridge twice.
TEST(MergePolygons, AllHolesOfAnIslandMakeOneRing) {
  lumitra::TServiceRef<TM2dPolygonManager> pm;
  TDynDynFPoints rings = Grid(12, 9);
  std::size_t points = 0;
  for (const TDynFPoints& r : rings) points += r.size() + 1;
  TDynDynFPoints merged;
  pm->MergePolygons(rings, merged);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].size(), points + 2 * (rings.size() - 1));
}

}  // namespace
