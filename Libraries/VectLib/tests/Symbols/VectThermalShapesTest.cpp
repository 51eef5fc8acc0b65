/*
 * Tests how the shape decoder turns ODB thermal and moire symbols into polygon rings. The fixture
 * keeps the decoder's outputs: the shared point buffer, one island/hole flag per ring, ring start
 * indices (negative for holes) and the point count. Decode refills all of these on each call. Ring
 * slices one ring out of the buffer, Covered combines even-odd tests over every ring to decide
 * whether a point is copper, and AxisDeg reads a bar's direction. Each test builds a symbol with
 * Thermal, decodes it, then checks ring counts, flags, sizes and sample points in gaps and copper.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "M2dGVariable.h"
#include "ServiceFrame.h"
#include "VectManager.h"
#include "VectShapeDecoder.h"

namespace {

using SD = TVectShapeDecoder;

struct TBox {
  // Bounds start inverted so the first point sets each of them; an empty ring leaves MinX above
  // MaxX.
  double MinX = 1e300, MinY = 1e300, MaxX = -1e300, MaxY = -1e300;
};

TBox BoxOf(const std::vector<TFPoint>& r) {
  TBox b;
  for (const TFPoint& p : r) {
    b.MinX = std::min(b.MinX, p.X);
    b.MinY = std::min(b.MinY, p.Y);
    b.MaxX = std::max(b.MaxX, p.X);
    b.MaxY = std::max(b.MaxY, p.Y);
  }
  return b;
}

// Even-odd point in ring.
bool Inside(const std::vector<TFPoint>& r, double x, double y) {
  bool in = false;
  // j trails i and starts at the last point, so every edge is tested once, including the closing
  // edge from last to first. A horizontal edge fails the straddle test, so the division below
  // never divides by zero.
  for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
    if ((r[i].Y > y) != (r[j].Y > y) && x < (r[j].X - r[i].X) * (y - r[i].Y) / (r[j].Y - r[i].Y) + r[i].X) in = !in;
  return in;
}

TVectSymbol Thermal(TVectSymbolType type, double w, double h, int spokes, double gap, float angle, double lw = 0.0,
                    double cornerRad = 0.0) {
  TVectSymbol s;
  // The symbol is created with its type first, and only then are its thermal fields filled; every
  // test uses a corner mask of all corners.
  TVectManager::Create_TVectSymbol(s, "", type, 0);
  lumitra::TSymbOdbThermal& t = s.OdbThermal();
  t.odbThmlOutDiaW = w;
  t.odbThmlInnDiaH = h;
  t.odbThmlSpokeNum = static_cast<uint8_t>(spokes);
  t.odbThmlSpokeGap = gap;
  t.odbThmlSpokeAngle = angle;
  t.odbThmlSpokeAirGapLnW = lw;
  t.odbThmlCornerRad = cornerRad;
  t.odbThmlCorners = TCorners::All();
  return s;
}

class ThermalShapesTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectShapeDecoder> decoder;
  // Decode writes into this buffer, so a vector from Ring stays valid only until the next Decode.
  TConstFPoints& pts = SharedFPoints();
  TDynIslandHoles flags;
  TDynIntegers starts;
  int32_t count = -1;
  bool hasHoles = false;

  bool Decode(TVectSymbol& s, bool aUnite = false) {
    // Coordinates come out in uInch, and aUnite is the only option the tests vary.
    return SD::TVectSymbolToPolygons_PolyLines(s, uInch, pts, flags, starts, count, hasHoles, false, aUnite, nullptr,
                                               nullptr, nullptr, false, 0);
  }
  std::vector<TFPoint> Ring(std::size_t i) const {
    // Hole starts are stored negated, so abs gives the offset; the last ring ends at count. For
    // example, starts {0, -6} with count 10 gives ring 1 as points 6 to 9.
    const int32_t from = std::abs(starts[i]);
    const int32_t to = i + 1 < starts.size() ? std::abs(starts[i + 1]) : count;
    return std::vector<TFPoint>(pts.data() + from, pts.data() + to);
  }
  // Whether a point is covered: inside an odd number of islands and outside
  // every hole (the pieces of a thermal do not overlap otherwise).
  bool Covered(double x, double y) const {
    bool island = false;
    for (std::size_t i = 0; i < starts.size(); ++i) {
      if (!Inside(Ring(i), x, y)) continue;
      // A hole containing the point decides at once, whatever islands were already seen.
      if (flags[i] == ihHole) return false;
      island = true;
    }
    return island;
  }
  // The direction of the long axis of a four-point bar, in degrees [0, 180).
  static double AxisDeg(const std::vector<TFPoint>& bar) {
    const double d01 = std::hypot(bar[1].X - bar[0].X, bar[1].Y - bar[0].Y);
    const double d12 = std::hypot(bar[2].X - bar[1].X, bar[2].Y - bar[1].Y);
    // The longer of the first two edges is the long axis. For a 2.4 by 0.2 bar, d01 = 2.4 beats
    // d12 = 0.2, so edge 0 to 1 is used.
    const TFPoint& a = d01 > d12 ? bar[0] : bar[1];
    const TFPoint& b = d01 > d12 ? bar[1] : bar[2];
    double deg = std::atan2(b.Y - a.Y, b.X - a.X) * 180.0 / std::numbers::pi;
    while (deg < 0.0) deg += 180.0;
    while (deg >= 180.0 - 1e-9) deg -= 180.0;
    // The result is folded into [0, 180), so the order of the corners does not matter; a value
    // within 1e-9 of 180 is folded to about 0.
    return deg;
  }
};

TEST_F(ThermalShapesTest, SquareThermalRingHoleAndBars) {
  // The outer square is 2 wide, the inner square 1, with four gaps of 0.2 starting at 45 degrees.
  TVectSymbol s = Thermal(stOdbSqrThermal, 2.0, 1.0, 4, 0.2, 45.0f);
  ASSERT_TRUE(Decode(s));
  EXPECT_TRUE(hasHoles);
  // The rings are the outer island, the inner hole, and two crossing bars cut as holes at 45 and
  // 135 degrees.
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_EQ(flags, (TDynIslandHoles{ihIsland, ihHole, ihHole, ihHole}));
  EXPECT_EQ(starts[0], 0);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_LT(starts[i], 0) << i;
  const TBox outer = BoxOf(Ring(0));
  EXPECT_NEAR(outer.MaxX - outer.MinX, 2.0, 1e-12);
  EXPECT_NEAR(outer.MaxY - outer.MinY, 2.0, 1e-12);
  const TBox inner = BoxOf(Ring(1));
  EXPECT_NEAR(inner.MaxX - inner.MinX, 1.0, 1e-12);
  EXPECT_NEAR(AxisDeg(Ring(2)), 45.0, 1e-9);
  EXPECT_NEAR(AxisDeg(Ring(3)), 135.0, 1e-9);
  // The bars reach past the corners: the corners are gaps, the side
  // middles copper.
  EXPECT_FALSE(Covered(0.9, 0.9));
  // At x = 0.75 the point lies between the inner half size 0.5 and the outer half size 1, away
  // from both diagonal bars.
  EXPECT_TRUE(Covered(0.75, 0.0));
  EXPECT_FALSE(Covered(0.0, 0.0));

  // United: the ring falls into the four side pieces, all islands.
  ASSERT_TRUE(Decode(s, true));
  // The count stays at four rings, but after uniting they are the side pieces, not outline, hole
  // and bars.
  EXPECT_EQ(starts.size(), 4u);
  EXPECT_TRUE(std::all_of(flags.begin(), flags.end(), [](TIslandHole f) { return f == ihIsland; }));
}

TEST_F(ThermalShapesTest, OddSpokeCountsCutEveryGap) {
  // Three spokes at 90 degrees: gaps at 90, 210 and 330 degrees.
  TVectSymbol s = Thermal(stOdbSqrThermal, 2.0, 1.0, 3, 0.2, 90.0f);
  ASSERT_TRUE(Decode(s));
  // The rings are the outline, the inner hole and three gap cuts.
  ASSERT_EQ(starts.size(), 5u);
  for (int k = 0; k < 3; ++k) {
    const double a = (90.0 + 120.0 * k) * std::numbers::pi / 180.0;
    EXPECT_FALSE(Covered(0.8 * std::cos(a), 0.8 * std::sin(a))) << "gap " << k;
    // Copper sits halfway between gaps, 60 degrees on. For k = 1 the gap is at 210 degrees and the
    // copper at 270, at (0, -0.7).
    const double b = a + 60.0 * std::numbers::pi / 180.0;
    EXPECT_TRUE(Covered(0.7 * std::cos(b), 0.7 * std::sin(b))) << "copper " << k;
  }
}

TEST_F(ThermalShapesTest, InvalidSizesGiveNothing) {
  struct TCase {
    TVectSymbol s;
    const char* what;
  };
  // Each case breaks exactly one size rule, and every one of them must fail.
  TCase cases[] = {
      {Thermal(stOdbSqrThermal, 1.0, 1.0, 4, 0.2, 45.0f), "square of equal sizes"},
      {Thermal(stOdbSqrRndThermal, 2.0, 1.0, 0, 0.2, 45.0f), "no spokes"},
      {Thermal(stOdbRndSqrThermal, 2.0, 1.0, 4, -0.1, 45.0f), "negative gap"},
      {Thermal(stOdbOvalThermal, 2.0, 1.0, 4, 0.1, 0.0f, 0.5), "ring leaves no room"},
      {Thermal(stOdbRectThermal, 2.0, 1.0, 4, 0.1, 0.0f, 0.0), "no ring width"},
      {Thermal(stOdbRndRectThermal, 2.0, 1.0, 4, 0.1, 0.0f, 0.1, 0.8), "corner beyond the half size"},
  };
  for (TCase& c : cases) {
    // The flag is reset per case because the check below shows a failed decode can still set it.
    hasHoles = false;
    EXPECT_FALSE(Decode(c.s)) << c.what;
    // A failed decode empties every output instead of leaving rings from an earlier call.
    EXPECT_EQ(count, 0) << c.what;
    EXPECT_TRUE(starts.empty()) << c.what;
    EXPECT_TRUE(flags.empty()) << c.what;
  }
  // The closed thermals raise the has-hole flag even when they give nothing.
  hasHoles = false;
  EXPECT_FALSE(Decode(cases[0].s));
  EXPECT_TRUE(hasHoles);
}

TEST_F(ThermalShapesTest, RectangleShapedThermalsOfEqualWidthAndHeightAreDrawn) {
  // A square outline is a good rectangle or oval thermal.
  for (TVectSymbolType type : {stOdbOvalThermal, stOdbRectThermal, stOdbRndRectThermal}) {
    // With w = h = 1 and ring width 0.2, the hole is 1 - 2 * 0.2 = 0.6 wide.
    TVectSymbol s = Thermal(type, 1.0, 1.0, 4, 0.1, 0.0f, 0.2, 0.3);
    ASSERT_TRUE(Decode(s)) << type;
    EXPECT_EQ(flags[0], ihIsland);
    EXPECT_EQ(flags[1], ihHole);
    const TBox inner = BoxOf(Ring(1));
    EXPECT_NEAR(inner.MaxX - inner.MinX, 0.6, 1e-9) << type;
  }
}

TEST_F(ThermalShapesTest, RoundedAndOvalThermals) {
  // Rounded square: the hole's corners are rounded by r - (w - h) / 2.
  TVectSymbol rs = Thermal(stOdbRndSqrThermal, 2.0, 1.6, 4, 0.1, 45.0f, 0.0, 0.5);
  ASSERT_TRUE(Decode(rs));
  // The outline has more than four points because its 0.5 corners are arcs.
  EXPECT_GT(Ring(0).size(), 4u);
  EXPECT_GT(Ring(1).size(), 4u) << "0.5 - 0.2 = 0.3 rounds the hole";
  // The hole's half size is 0.8. The corner arc of radius 0.3 is centred at (0.5, 0.5), and (0.79,
  // 0.79) lies 0.41 from that centre, so it falls outside the hole.
  EXPECT_FALSE(Inside(Ring(1), 0.79, 0.79)) << "rounded corner of the hole";
  EXPECT_TRUE(Inside(Ring(1), 0.79, 0.0));
  // A radius smaller than the ring width leaves the hole square.
  TVectSymbol sq = Thermal(stOdbRndSqrThermal, 2.0, 1.0, 4, 0.1, 45.0f, 0.0, 0.3);
  ASSERT_TRUE(Decode(sq));
  // Here (2 - 1) / 2 = 0.5 exceeds the radius 0.3, so no rounding is left for the hole.
  EXPECT_EQ(Ring(1).size(), 4u);

  // Rounded rectangle: hole w - 2 lw by h - 2 lw.
  TVectSymbol rr = Thermal(stOdbRndRectThermalOpen, 3.0, 2.0, 4, 0.1, 0.0f, 0.25, 0.5);
  ASSERT_TRUE(Decode(rr));
  const TBox hole = BoxOf(Ring(1));
  EXPECT_NEAR(hole.MaxX - hole.MinX, 2.5, 1e-9);
  EXPECT_NEAR(hole.MaxY - hole.MinY, 1.5, 1e-9);
  EXPECT_EQ(starts.size(), 4u) << "the open form draws like the closed one";

  // Oval: stadium outline, gaps along the axes at angle 0.
  TVectSymbol ov = Thermal(stOdbOvalThermal, 3.0, 1.0, 4, 0.2, 0.0f, 0.2);
  ASSERT_TRUE(Decode(ov));
  EXPECT_FALSE(Covered(1.4, 0.0));
  EXPECT_FALSE(Covered(0.0, 0.45));
  EXPECT_TRUE(Covered(0.8, 0.45));
}

TEST_F(ThermalShapesTest, RectangleThermalCuts) {
  // The band spans x 1.25 to 1.5 and y 0.75 to 1; at angle 0 the cuts run along the axes.
  TVectSymbol s = Thermal(stOdbRectThermal, 3.0, 2.0, 4, 0.2, 0.0f, 0.25);
  ASSERT_TRUE(Decode(s));
  EXPECT_EQ(starts.size(), 4u);
  EXPECT_TRUE(hasHoles);
  EXPECT_FALSE(Covered(0.0, 0.9)) << "vertical cut";
  EXPECT_FALSE(Covered(1.4, 0.0)) << "horizontal cut";
  EXPECT_TRUE(Covered(1.4, 0.9));

  // At 45 degrees the cuts run toward the corners, which splits the outline into more rings.
  s.OdbThermal().odbThmlSpokeAngle = 45.0f;
  ASSERT_TRUE(Decode(s));
  EXPECT_EQ(starts.size(), 6u);
  EXPECT_FALSE(Covered(1.45, 0.95)) << "the corner is cut";
  EXPECT_TRUE(Covered(0.0, 0.9));

  // Two spokes give the same six rings as four.
  s.OdbThermal().odbThmlSpokeNum = 2;
  ASSERT_TRUE(Decode(s));
  EXPECT_EQ(starts.size(), 6u) << "the spoke count only has to be non-zero";
  s.OdbThermal().odbThmlSpokeAngle = -45.0f;  // the same as 315
  ASSERT_TRUE(Decode(s));
  EXPECT_EQ(starts.size(), 6u);
}

TEST_F(ThermalShapesTest, OpenThermalsAreFourIslands) {
  TVectSymbol sq = Thermal(stOdbSqrThermalOpen, 2.0, 1.0, 4, 0.2, 0.0f);
  hasHoles = false;
  ASSERT_TRUE(Decode(sq));
  EXPECT_FALSE(hasHoles);
  ASSERT_EQ(starts.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    // Each open piece is a six-point L around one corner, so the starts step by 6.
    EXPECT_EQ(Ring(i).size(), 6u);
    EXPECT_EQ(flags[i], ihIsland);
  }
  EXPECT_EQ((std::vector<int32_t>(starts.begin(), starts.end())), (std::vector<int32_t>{0, 6, 12, 18}));
  // At angle 0 the corners hold copper and the gaps lie on the axes.
  EXPECT_TRUE(Covered(0.8, 0.8));
  EXPECT_FALSE(Covered(0.8, 0.0));
  EXPECT_FALSE(Covered(0.0, 0.0));

  // At 45 degrees the pieces sit in the middle of the sides, the corners
  // open; the square's order is right, top, left, bottom.
  sq.OdbThermal().odbThmlSpokeAngle = 45.0f;
  ASSERT_TRUE(Decode(sq));
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_TRUE(Inside(Ring(0), 0.75, 0.0));
  EXPECT_TRUE(Inside(Ring(1), 0.0, 0.75));
  EXPECT_TRUE(Inside(Ring(2), -0.75, 0.0));
  EXPECT_TRUE(Inside(Ring(3), 0.0, -0.75));
  EXPECT_FALSE(Covered(0.9, 0.9));

  // The rectangle's order is right, left, top, bottom.
  TVectSymbol rc = Thermal(stOdbRectThermalOpen, 3.0, 2.0, 4, 0.2, 45.0f, 0.25);
  ASSERT_TRUE(Decode(rc));
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_TRUE(Inside(Ring(0), 1.4, 0.0));
  EXPECT_TRUE(Inside(Ring(1), -1.4, 0.0));
  EXPECT_TRUE(Inside(Ring(2), 0.0, 0.9));
  EXPECT_TRUE(Inside(Ring(3), 0.0, -0.9));
  // At 90 degrees the gaps are back on the axes, so the corner holds copper.
  rc.OdbThermal().odbThmlSpokeAngle = 90.0f;
  ASSERT_TRUE(Decode(rc));
  EXPECT_TRUE(Covered(1.4, 0.9));
  EXPECT_FALSE(Covered(1.0, 0.5)) << "inside the ring";
}

TEST_F(ThermalShapesTest, RoundThermalsTurnBySpokeAngleAndSymbolAngle) {
  // Four gaps on the axes, turned by 30 + 15 = 45 degrees.
  TVectSymbol s = Thermal(stOdbRndThermalRnd, 2.0, 1.0, 4, 0.2, 30.0f);
  // The symbol angle adds to the spoke angle.
  s.srDeg = 15.0;
  hasHoles = false;
  ASSERT_TRUE(Decode(s));
  EXPECT_FALSE(hasHoles);
  EXPECT_EQ(starts.size(), 4u);
  EXPECT_TRUE(std::all_of(flags.begin(), flags.end(), [](TIslandHole f) { return f == ihIsland; }));
  // 0.75 lies midway between the inner radius 0.5 and the outer radius 1.
  const double r = 0.75;
  for (int k = 0; k < 4; ++k) {
    const double gap = (45.0 + 90.0 * k) * std::numbers::pi / 180.0;
    const double land = (90.0 * k) * std::numbers::pi / 180.0;
    EXPECT_FALSE(Covered(r * std::cos(gap), r * std::sin(gap))) << k;
    EXPECT_TRUE(Covered(r * std::cos(land), r * std::sin(land))) << k;
  }
  TVectSymbol sqr = Thermal(stOdbRndThermalSqr, 2.0, 1.0, 4, 0.2, 0.0f);
  ASSERT_TRUE(Decode(sqr));
  EXPECT_FALSE(Covered(r, 0.0));
  // 0.785 radians is about 45 degrees, which lies between the axis gaps.
  EXPECT_TRUE(Covered(r * std::cos(0.785), r * std::sin(0.785)));
}

TEST_F(ThermalShapesTest, SymbolAngleTurnsTheWholeThermal) {
  TVectSymbol s = Thermal(stOdbSqrThermal, 2.0, 1.0, 4, 0.2, 0.0f);
  // The thermal is centred at (5, 5) instead of the origin.
  s.OdbThermal().odbThmlCXY = TFPoint{5.0, 5.0};
  s.srDeg = 45.0;
  ASSERT_TRUE(Decode(s));
  const TBox outer = BoxOf(Ring(0));
  // A corner of the 2 by 2 square turned 45 degrees reaches sqrt 2 from the centre.
  EXPECT_NEAR(outer.MaxX - 5.0, std::numbers::sqrt2, 1e-9);
  // The gaps are now on the diagonals through the centre.
  EXPECT_FALSE(Covered(5.0 + 0.55, 5.0 + 0.55));
  // After the turn, the axis direction lies between the gaps, so it is copper.
  EXPECT_TRUE(Covered(5.0 + 0.75, 5.0));
}

TEST_F(ThermalShapesTest, MoireRingsAndCrossHair) {
  TVectSymbol m;
  TVectManager::Create_TVectSymbol(m, "", stOdbMoire, 0);
  lumitra::TSymbOdbMoire& mo = m.OdbMoire();
  mo.odbMorOutDiaW = 2.0;
  mo.odbMorRingThickness = 0.1;
  mo.odbMorRingGap = 0.2;
  mo.odbMorRingNum = 2;
  mo.odbMorCrossHairThickness = 0.05;
  mo.odbMorCrossHairLength = 2.4;
  mo.odbMorCrossHairEndType = leSqrFlat;
  ASSERT_TRUE(Decode(m));
  // The moire gives two rings and two hairs, all of them islands.
  EXPECT_EQ(starts.size(), 4u);
  EXPECT_TRUE(std::all_of(flags.begin(), flags.end(), [](TIslandHole f) { return f == ihIsland; }));
  // A hair of length 2.4 reaches 1.2 from the centre.
  EXPECT_NEAR(BoxOf(Ring(2)).MaxX, 1.2, 1e-12) << "the horizontal hair";
  m.srDeg = 90.0;
  ASSERT_TRUE(Decode(m));
  // Turning by 90 degrees swings the same ring upright, so its reach moves from x to y.
  EXPECT_NEAR(BoxOf(Ring(2)).MaxY, 1.2, 1e-9) << "turned upright";
}

}  // namespace
