#include <gtest/gtest.h>

#include <algorithm>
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
#include "RingChecks.h"
#include "RingShapes.h"

namespace {

namespace CL = lumitra::clipper;
using TRing = std::vector<TFPoint>;
using ring_checks::Cross;
using ring_checks::CrossesItself;
using ring_checks::Inside;
using ring_checks::ProperlyCross;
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

// A star-shaped ring of ragged radii.
TRing Ragged(int aCorners) { return ring_shapes::StarShaped(aCorners, 0.3, 1.0, 57); }

// Corners rounded to a grid of 1/16: corners shared and edges that run
// along one another in part.
TRing Rounded(TRing aRing) {
  for (TFPoint& p : aRing) p = {std::round(p.X * 16.0) / 16.0, std::round(p.Y * 16.0) / 16.0};
  return aRing;
}

// The ring moved by (aDx, aDy) after scaling by aScale.
TRing Moved(TRing aRing, double aScale, double aDx, double aDy) {
  for (TFPoint& p : aRing) p = {aDx + p.X * aScale, aDy + p.Y * aScale};
  return aRing;
}

// Twice the signed area, about the first corner.
double TwiceArea(const TRing& r) {
  double s = 0.0;
  for (std::size_t i = 1; i + 1 < r.size(); ++i) s += Cross(r[0], r[i], r[i + 1]);
  return s;
}

// How often the ring's edges cross one another (edges sorted by their left
// end, each tested against those whose X range meets its own).
std::size_t Crossings(const TRing& r) {
  const std::size_t n = r.size();
  std::vector<std::size_t> byLeft(n);
  for (std::size_t i = 0; i < n; ++i) byLeft[i] = i;
  const auto lo = [&](std::size_t i) { return std::min(r[i].X, r[(i + 1) % n].X); };
  const auto hi = [&](std::size_t i) { return std::max(r[i].X, r[(i + 1) % n].X); };
  std::sort(byLeft.begin(), byLeft.end(), [&](std::size_t a, std::size_t b) { return lo(a) < lo(b); });
  std::size_t count = 0;
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a + 1; b < n && lo(byLeft[b]) <= hi(byLeft[a]); ++b) {
      const std::size_t i = byLeft[a], j = byLeft[b];
      count += ProperlyCross(r[i], r[(i + 1) % n], r[j], r[(j + 1) % n]) ? 1 : 0;
    }
  return count;
}

// The winding number at a point.
int Winding(const TRing& r, const TFPoint& p) {
  int w = 0;
  for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
    if (r[j].Y <= p.Y && r[i].Y > p.Y && Cross(r[j], r[i], p) > 0) ++w;
    if (r[j].Y > p.Y && r[i].Y <= p.Y && Cross(r[j], r[i], p) < 0) --w;
  }
  return w;
}

// The ring and its pieces moved and scaled (by a power of two, exactly) so
// that the ring's box starts at the origin and spans about one unit: the
// tests below then hold for rings of any size and place.
struct TNormalised {
  TRing Ring;
  std::vector<TRing> Pieces;
};

TNormalised Normalise(const TRing& aRing, const std::vector<TRing>& aPieces) {
  const ring_checks::TBox box = ring_checks::BoxOf(aRing);
  const double scale = std::ldexp(1.0, -std::ilogb(box.Span()));
  const auto map = [&](const TRing& r) {
    TRing m;
    for (const TFPoint& p : r) m.push_back({(p.X - box.MinX) * scale, (p.Y - box.MinY) * scale});
    return m;
  };
  TNormalised n{map(aRing), {}};
  for (const TRing& p : aPieces) n.Pieces.push_back(map(p));
  return n;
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

// What the pieces cover is the ring by the even-odd rule:
//  - nothing of the ring lies outside the pieces, nothing of the pieces
//    outside the ring (but for the grid's rounding along their edges), and
//    the pieces add up to the ring's area, so none overlaps another;
//  - at points drawn at random over the ring's box, away from its edges,
//    exactly one piece holds a point the ring holds by the even-odd rule
//    and none any other point. The points fall inside, outside and, where
//    the ring has them, in its even-odd holes (odd winding number of no
//    part of it); aHoles says the ring has such holes, and they are met.
void ExpectCoversTheRing(const TRing& aRing, const std::vector<TRing>& aPieces, const std::string& aWhat,
                         bool aHoles = false) {
  const TNormalised n = Normalise(aRing, aPieces);
  CL::Paths ring, missed, beyond;
  ASSERT_TRUE(CL::Execute(CL::ctUnion, OnGrid({n.Ring}), {}, ring)) << aWhat;
  const double area = AreaOf(ring);
  ASSERT_GT(area, 0.0) << aWhat;
  ASSERT_TRUE(CL::Execute(CL::ctDifference, OnGrid({n.Ring}), OnGrid(n.Pieces), missed)) << aWhat;
  ASSERT_TRUE(CL::Execute(CL::ctDifference, OnGrid(n.Pieces), OnGrid({n.Ring}), beyond)) << aWhat;
  double edges = Perimeter(n.Ring);
  for (const TRing& p : n.Pieces) edges += Perimeter(p);
  const double rounding = edges / Grid + 1e-12;
  EXPECT_LT(AreaOf(missed), rounding) << aWhat << ": not covered";
  EXPECT_LT(AreaOf(beyond), rounding) << aWhat << ": covered outside the ring";
  double sum = 0.0;
  for (const TRing& p : n.Pieces) sum += std::abs(TwiceArea(p)) / 2.0;
  EXPECT_NEAR(sum, area, rounding) << aWhat;

  std::mt19937 rng(60);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double w = 0.0, h = 0.0;
  for (const TFPoint& p : n.Ring) {
    w = std::max(w, p.X);
    h = std::max(h, p.Y);
  }
  int inside = 0, outside = 0, holes = 0;
  // Points anywhere in the box, and points just beside the ring's edges
  // on either side.
  std::vector<TFPoint> points;
  for (int k = 0; k < 1500; ++k) points.push_back({w * unit(rng), h * unit(rng)});
  for (int k = 0; k < 300; ++k) {
    const std::size_t i = rng() % n.Ring.size();
    const TFPoint& a = n.Ring[i];
    const TFPoint& b = n.Ring[(i + 1) % n.Ring.size()];
    for (const double side : {-1e-3, 1e-3})
      points.push_back({(a.X + b.X) / 2 - side * (b.Y - a.Y), (a.Y + b.Y) / 2 + side * (b.X - a.X)});
  }
  for (const TFPoint& p : points) {
    if (ring_checks::DistanceToRing(n.Ring, p) < 1e-7) continue;
    const bool in = Inside(n.Ring, p);
    int holding = 0;
    for (const TRing& piece : n.Pieces) holding += Inside(piece, p) ? 1 : 0;
    EXPECT_EQ(holding, in ? 1 : 0) << aWhat << " at (" << p.X << ", " << p.Y << ")";
    (in ? inside : outside) += 1;
    holes += !in && Winding(n.Ring, p) != 0 ? 1 : 0;
  }
  EXPECT_GT(inside, 0) << aWhat;
  EXPECT_GT(outside, 0) << aWhat;
  if (aHoles) {
    EXPECT_GT(holes, 0) << aWhat << ": no point in an even-odd hole";
  }
}

void ExpectSmallPieces(const std::vector<TRing>& aPieces, const std::string& aWhat) {
  ASSERT_FALSE(aPieces.empty()) << aWhat;
  for (std::size_t i = 0; i < aPieces.size(); ++i) {
    EXPECT_GE(aPieces[i].size(), 3u) << aWhat << ", piece " << i;
    EXPECT_LE(aPieces[i].size(), MaxCorners) << aWhat << ", piece " << i;
    EXPECT_FALSE(CrossesItself(aPieces[i])) << aWhat << ", piece " << i;
  }
}

struct TRingCase {
  std::string What;
  TRing Ring;
  bool Holes = false;  // it has even-odd holes: parts wound round twice
};

// Rings of every kind the writers meet, among them rings whose edges any
// line across meets many times, rings that walk an edge again or run along
// their own edges in part, that wind round, cross themselves or are holed
// along a bridge, tiny rings far from the origin, convex rings and rings of
// just 48 corners. Each is split into pieces of 3 to 48 corners that cover
// what it encloses by the even-odd rule, and the pieces' corners add up to
// at most 1.3 times the ring's corners and twice its crossings with itself,
// plus 48.
TEST(M2dRingPiecesTest, PiecesOfAtMost48CornersCoverExactlyWhatTheRingEncloses) {
  const TRing retraced = ring_shapes::ReadRing(std::string(LUMITRA_TEST_DATA) + "/rings/retraced_edges.txt");
  ASSERT_EQ(retraced.size(), 49u);
  const std::vector<TRingCase> rings = {
      {"star-shaped ring of random radius", ring_shapes::StarShaped(5000)},
      {"gear of 1000 teeth", ring_shapes::Gear(1000)},
      {"comb turned 17 degrees", Comb(1000, 17.0)},
      {"ring that walks edges again", retraced, true},
      {"ring rounded to a grid", Rounded(ring_shapes::StarShaped(600, 0.4, 1.0, 7)), true},
      {"twice round", TwoLoops(), true},
      {"star of chords crossing itself", Star(101, 3), true},
      {"disc with a keyhole", Keyhole()},
      {"star-shaped ring, tiny and far away", Moved(ring_shapes::StarShaped(5000), 1e-6, 1e6, -1e6)},
      {"comb", Comb(500)},
      {"comb turned 30 degrees", Comb(500, 30.0)},
      {"comb clockwise",
       [] {
         TRing r = Comb(200);
         return TRing(r.rbegin(), r.rend());
       }()},
      {"spiral band", Spiral()},
      {"ragged star", Ragged(1000)},
      {"star of long chords", Star(151, 70), true},
      {"convex", Circle(300, 1.0)},
      {"48 corners", Ragged(48)},
  };
  for (const auto& [what, ring, holes] : rings) {
    const std::vector<TRing> pieces = lumitra::SplitRingIntoPieces(ring, MaxCorners);
    ExpectSmallPieces(pieces, what);
    ExpectCoversTheRing(ring, pieces, what, holes);
    std::size_t corners = 0;
    for (const TRing& p : pieces) corners += p.size();
    EXPECT_LE(static_cast<double>(corners), 1.3 * static_cast<double>(ring.size()) + 2.0 * Crossings(ring) + 48.0)
        << what << ": " << corners << " corners in " << pieces.size() << " pieces";
  }
}

// The rounded ring is what it claims to be: corners shared, edges running
// along one another.
TEST(M2dRingPiecesTest, TheRoundedRingSharesCornersAndEdges) {
  const TRing r = Rounded(ring_shapes::StarShaped(600, 0.4, 1.0, 7));
  std::size_t shared = 0, overlapping = 0;
  for (std::size_t i = 0; i < r.size(); ++i)
    for (std::size_t j = i + 1; j < r.size(); ++j) {
      shared += r[i].X == r[j].X && r[i].Y == r[j].Y && j != i + 1 ? 1 : 0;
      const TFPoint &a = r[i], &b = r[(i + 1) % r.size()], &c = r[j], &d = r[(j + 1) % r.size()];
      if (Cross(a, b, c) != 0 || Cross(a, b, d) != 0 || (a.X == b.X && a.Y == b.Y)) continue;
      // On one line: overlapping when their spans along it overlap.
      const double dx = b.X - a.X, dy = b.Y - a.Y;
      const auto along = [&](const TFPoint& p) { return (p.X - a.X) * dx + (p.Y - a.Y) * dy; };
      const double lo = std::max(0.0, std::min(along(c), along(d))),
                   hi = std::min(dx * dx + dy * dy, std::max(along(c), along(d)));
      overlapping += hi > lo ? 1 : 0;
    }
  EXPECT_GT(shared, 0u);
  EXPECT_GT(overlapping, 0u);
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
