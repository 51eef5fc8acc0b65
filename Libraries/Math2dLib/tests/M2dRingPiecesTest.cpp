#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "M2dClipper.h"
#include "M2dPolygonManager.h"
#include "M2dRingPieces.h"
#include "RingShapes.h"

namespace {

namespace CL = lumitra::clipper;
using TRing = std::vector<TFPoint>;
using ring_shapes::Comb;
using ring_shapes::Star;

constexpr std::size_t MaxCorners = 48;

TRing Circle(int aCorners, double aRad, double aCx = 0.0, double aCy = 0.0, bool aClockwise = false) {
  TRing ring;
  for (int k = 0; k < aCorners; ++k) {
    const double a = (aClockwise ? -2.0 : 2.0) * std::numbers::pi * k / aCorners;
    ring.push_back({aCx + aRad * std::cos(a), aCy + aRad * std::sin(a)});
  }
  return ring;
}

// Twice round: a circle, then a smaller one inside it; the middle, inside
// both loops, is no part of it.
TRing TwoLoops() {
  TRing ring = Circle(100, 1.0);
  for (const TFPoint& p : Circle(100, 0.5)) ring.push_back(p);
  return ring;
}

// A disc with a round hole, cut into it along a zero-width bridge.
TRing Keyhole() {
  TRing ring = Circle(100, 1.0);
  ring.push_back({1.0, 0.0});
  for (const TFPoint& p : Circle(60, 0.4, 0.3, 0.0, true)) ring.push_back(p);
  ring.push_back({0.7, 0.0});
  return ring;
}

// A band wound four times round a centre.
TRing Spiral() {
  TRing out, back;
  for (int k = 0; k <= 400; ++k) {
    const double a = 8.0 * std::numbers::pi * k / 400;
    const double r = 1.0 + 0.5 * a;
    out.push_back({r * std::cos(a), r * std::sin(a)});
    back.push_back({(r + 0.8) * std::cos(a), (r + 0.8) * std::sin(a)});
  }
  for (auto it = back.rbegin(); it != back.rend(); ++it) out.push_back(*it);
  return out;
}

// A star-shaped ring of ragged radii (the same on any machine: the raw
// numbers of mt19937 are fixed by the standard).
TRing Ragged(int aCorners) {
  std::mt19937 rng(57);
  TRing ring;
  for (int k = 0; k < aCorners; ++k) {
    const double r = 0.3 + 0.7 * static_cast<double>(rng()) / 4294967295.0;
    const double a = 2.0 * std::numbers::pi * k / aCorners;
    ring.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return ring;
}

double TwiceArea(const TRing& r) {
  double s = 0.0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const TFPoint& a = r[i];
    const TFPoint& b = r[(i + 1) % r.size()];
    s += a.X * b.Y - b.X * a.Y;
  }
  return s;
}

double Cross(const TFPoint& a, const TFPoint& b, const TFPoint& c) {
  return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

// Two edges of the ring that are not neighbours cross.
bool CrossesItself(const TRing& r) {
  const std::size_t n = r.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      const TFPoint &a = r[i], &b = r[(i + 1) % n], &c = r[j], &d = r[(j + 1) % n];
      const double d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a), d4 = Cross(c, d, b);
      if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    }
  return false;
}

// Rings on Clipper's integer grid, Grid steps to the unit.
constexpr double Grid = 1e9;

CL::Paths OnGrid(const std::vector<TRing>& aRings) {
  CL::Paths paths;
  for (const TRing& r : aRings) {
    CL::Path p;
    for (const TFPoint& q : r) p.emplace_back(std::llround(q.X * Grid), std::llround(q.Y * Grid));
    paths.push_back(std::move(p));
  }
  return paths;
}

// The area of paths on the grid, in square units (holes negative).
double AreaOf(const CL::Paths& aPaths) {
  double s = 0.0;
  for (const CL::Path& p : aPaths)
    for (std::size_t i = 0; i < p.size(); ++i) {
      const CL::IntPoint& a = p[i];
      const CL::IntPoint& b = p[(i + 1) % p.size()];
      s += static_cast<double>(a.X) * static_cast<double>(b.Y) - static_cast<double>(b.X) * static_cast<double>(a.Y);
    }
  return s / 2.0 / Grid / Grid;
}

double Perimeter(const TRing& r) {
  double s = 0.0;
  for (std::size_t i = 0; i < r.size(); ++i)
    s += std::hypot(r[(i + 1) % r.size()].X - r[i].X, r[(i + 1) % r.size()].Y - r[i].Y);
  return s;
}

// What the pieces cover is the ring by the even-odd rule: nothing of the
// ring lies outside the pieces, nothing of the pieces outside the ring
// (but for the grid's rounding along their edges), and the pieces add up
// to the ring's area, so none overlaps another.
void ExpectCoversTheRing(const TRing& aRing, const std::vector<TRing>& aPieces, const std::string& aWhat) {
  CL::Paths ring, missed, beyond;
  ASSERT_TRUE(CL::Execute(CL::ctUnion, OnGrid({aRing}), {}, ring)) << aWhat;
  const double area = AreaOf(ring);
  ASSERT_GT(area, 0.0) << aWhat;
  ASSERT_TRUE(CL::Execute(CL::ctDifference, OnGrid({aRing}), OnGrid(aPieces), missed)) << aWhat;
  ASSERT_TRUE(CL::Execute(CL::ctDifference, OnGrid(aPieces), OnGrid({aRing}), beyond)) << aWhat;
  double edges = Perimeter(aRing);
  for (const TRing& p : aPieces) edges += Perimeter(p);
  const double rounding = edges / Grid;
  EXPECT_LT(AreaOf(missed), rounding) << aWhat << ": not covered";
  EXPECT_LT(AreaOf(beyond), rounding) << aWhat << ": covered outside the ring";
  double sum = 0.0;
  for (const TRing& p : aPieces) sum += std::abs(TwiceArea(p)) / 2.0;
  EXPECT_NEAR(sum, area, rounding) << aWhat;
}

void ExpectSmallPieces(const std::vector<TRing>& aPieces, const std::string& aWhat) {
  ASSERT_FALSE(aPieces.empty()) << aWhat;
  for (std::size_t i = 0; i < aPieces.size(); ++i) {
    EXPECT_GE(aPieces[i].size(), 3u) << aWhat << ", piece " << i;
    EXPECT_LE(aPieces[i].size(), MaxCorners) << aWhat << ", piece " << i;
    EXPECT_FALSE(CrossesItself(aPieces[i])) << aWhat << ", piece " << i;
  }
}

// Rings of every kind the writers meet: not convex, turned so that no two
// corners share a coordinate, wound round, crossing themselves, holed
// along a bridge, convex and of just 48 corners.
TEST(M2dRingPiecesTest, PiecesOfAtMost48CornersCoverExactlyWhatTheRingEncloses) {
  const std::vector<std::pair<std::string, TRing>> rings = {
      {"comb", Comb(500)},
      {"comb turned 30 degrees", Comb(500, 30.0)},
      {"comb clockwise",
       [] {
         TRing r = Comb(200);
         return TRing(r.rbegin(), r.rend());
       }()},
      {"spiral band", Spiral()},
      {"ragged star", Ragged(1000)},
      {"star of chords crossing itself", Star(101, 3)},
      {"star of long chords", Star(151, 70)},
      {"twice round", TwoLoops()},
      {"disc with a keyhole", Keyhole()},
      {"convex", Circle(300, 1.0)},
      {"48 corners", Ragged(48)},
  };
  for (const auto& [what, ring] : rings) {
    const std::vector<TRing> pieces = lumitra::SplitRingIntoPieces(ring, MaxCorners);
    ExpectSmallPieces(pieces, what);
    ExpectCoversTheRing(ring, pieces, what);
  }
}

// The pieces are the one ring aRing, corner by corner.
void ExpectOnePiece(const std::vector<TRing>& aPieces, const TRing& aRing) {
  ASSERT_EQ(aPieces.size(), 1u);
  ASSERT_EQ(aPieces[0].size(), aRing.size());
  for (std::size_t i = 0; i < aRing.size(); ++i) {
    EXPECT_EQ(aPieces[0][i].X, aRing[i].X) << i;
    EXPECT_EQ(aPieces[0][i].Y, aRing[i].Y) << i;
  }
}

TEST(M2dRingPiecesTest, RingsOfFewCornersStayWholeAndCornersOfNoPlaceAreDropped) {
  const TRing ragged = Ragged(48);
  ExpectOnePiece(lumitra::SplitRingIntoPieces(ragged, MaxCorners), ragged);
  // The closing point, a repeated corner and corners on a straight run are
  // no corners: 51 points, 48 corners.
  TRing padded = ragged;
  padded.insert(padded.begin() + 10, padded[10]);
  padded.insert(padded.begin() + 20, TFPoint{(padded[19].X + padded[20].X) / 2, (padded[19].Y + padded[20].Y) / 2});
  padded.push_back(padded.front());
  ExpectOnePiece(lumitra::SplitRingIntoPieces(padded, MaxCorners), ragged);
  // Corners that are no numbers take no part.
  TRing comb = Comb(30);
  TRing broken = comb;
  broken.insert(broken.begin() + 7, TFPoint{std::nan(""), 1.0});
  broken.insert(broken.begin() + 50, TFPoint{INFINITY, 1.0});
  const std::vector<TRing> pieces = lumitra::SplitRingIntoPieces(broken, MaxCorners);
  ExpectSmallPieces(pieces, "comb with corners that are no numbers");
  ExpectCoversTheRing(comb, pieces, "comb with corners that are no numbers");
  EXPECT_TRUE(lumitra::SplitRingIntoPieces({{0, 0}, {1, 1}}, MaxCorners).empty());
  EXPECT_TRUE(lumitra::SplitRingIntoPieces({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, MaxCorners).empty());
}

// A convex ring is cut into fans from its first corner.
TEST(M2dRingPiecesTest, ConvexRingsAreFansFromTheFirstCorner) {
  const TRing ring = Circle(200, 1.0);
  const std::vector<TRing> pieces = lumitra::SplitRingIntoPieces(ring, MaxCorners);
  ASSERT_EQ(pieces.size(), 5u);  // 198 triangles, 46 a piece
  for (const TRing& p : pieces) {
    EXPECT_EQ(p.front().X, ring.front().X);
    EXPECT_EQ(p.front().Y, ring.front().Y);
  }
}

// A comb of 25,000 teeth (100,000 corners): the pieces cover its area and
// its box, a tooth and the spine once each and the gap between two teeth
// not at all.
TEST(M2dRingPiecesTest, CombOfAHundredThousandCorners) {
  const int teeth = 25000;
  const TRing ring = Comb(teeth);
  ASSERT_EQ(ring.size(), 100000u);
  const std::vector<TRing> pieces = lumitra::SplitRingIntoPieces(ring, MaxCorners);
  ExpectSmallPieces(pieces, "comb");
  double area = 0.0;
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const TRing& p : pieces) {
    area += std::abs(TwiceArea(p)) / 2.0;
    for (const TFPoint& q : p) {
      minX = std::min(minX, q.X);
      minY = std::min(minY, q.Y);
      maxX = std::max(maxX, q.X);
      maxY = std::max(maxY, q.Y);
    }
  }
  EXPECT_NEAR(area, (2.0 * teeth - 1) * 1.0 + teeth * 9.0, 1e-6);
  EXPECT_EQ(minX, 0.0);
  EXPECT_EQ(minY, 0.0);
  EXPECT_EQ(maxX, 2.0 * teeth - 1);
  EXPECT_EQ(maxY, 10.0);
  const auto covering = [&](const TFPoint& p) {
    int n = 0;
    for (const TRing& piece : pieces) n += TM2dPolygonManager::IsPtInPolygon(p, piece) ? 1 : 0;
    return n;
  };
  EXPECT_EQ(covering({2.0 * 12345 + 0.5, 5.0}), 1) << "inside a tooth";
  EXPECT_EQ(covering({2.0 * 12345 + 1.5, 5.0}), 0) << "between two teeth";
  EXPECT_EQ(covering({2.0 * 777 + 1.5, 0.5}), 1) << "in the spine";
}

}  // namespace
