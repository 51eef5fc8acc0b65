/*
 * Drives the shape decoder, which turns a symbol into point rings in one shared buffer. A start
 * list marks where each ring begins, with a hole's start stored negated (so a hole at 0 is known
 * only by its flag); a flag list gives each ring's island or hole sense; and a count gives the
 * points used. The tests cover filled shapes, groups with and without union, nested groups and
 * surfaces, ODB shapes and their own turn, buffer overflow, centre lines with optional thickening,
 * and flattening of line-curve lists. The fixture's Decode always works in inches, while Ring and
 * the area and bounds helpers read results back out of the buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "M2dGVariable.h"
#include "M2dQueryer.h"
#include "ServiceFrame.h"
#include "VectGVariable.h"
#include "VectManager.h"
#include "VectShapeDecoder.h"

namespace {

using VM = TVectManager;
using SD = TVectShapeDecoder;

TFPoint P(double x, double y) { return TFPoint{x, y}; }

// Holds the decoder for a test and decodes into the shared buffers the
// writers use.
class ShapeDecoderTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectShapeDecoder> decoder;
  // A reference to the process-wide buffer the decoder's writers fill. Each test overwrites
  // whatever the previous one left in it.
  TConstFPoints& pts = SharedFPoints();
  TDynIslandHoles flags;
  TDynIntegers starts;
  // Starts at -1 so that a call failing to set it stands out.
  int32_t count = -1;
  bool hasHoles = false;

  // Decodes into pBuffer when one is given, otherwise into the shared buffer. aStore caches the
  // output on the symbol, and aUnite merges pieces. Ring always reads the shared buffer, so it is
  // meaningful only without pBuffer.
  bool Decode(TVectSymbol& s, bool aStore, bool aUnite, TConstFPoints* pBuffer = nullptr) {
    hasHoles = false;
    return SD::TVectSymbolToPolygons_PolyLines(s, uInch, pBuffer ? *pBuffer : pts, flags, starts, count, hasHoles,
                                               aStore, aUnite, nullptr, nullptr, nullptr, true, 0);
  }

  // The points of output polygon i.
  std::vector<TFPoint> Ring(std::size_t i) const {
    // A ring runs from its start to the next ring's start, or to count for the last ring; abs
    // undoes the negation of hole starts. For example, with starts {0, -4} and count 8, ring 1 is
    // points 4 to 7.
    const int32_t from = std::abs(starts[i]);
    const int32_t to = i + 1 < starts.size() ? std::abs(starts[i + 1]) : count;
    return std::vector<TFPoint>(pts.data() + from, pts.data() + to);
  }
};

double ShoelaceArea(const std::vector<TFPoint>& r) {
  double a = 0.0;
  // Shoelace sum with j trailing i, which closes the ring from its last point back to its first.
  // Taking the absolute value makes the area independent of winding direction.
  for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) a += r[j].X * r[i].Y - r[i].X * r[j].Y;
  return std::fabs(a) / 2.0;
}

void Bounds(const std::vector<TFPoint>& r, double& minX, double& minY, double& maxX, double& maxY) {
  // Starting from ±1e300 lets the first point set all four bounds; an empty ring leaves them at
  // those values.
  minX = minY = 1e300;
  maxX = maxY = -1e300;
  for (const TFPoint& p : r) {
    minX = std::min(minX, p.X);
    minY = std::min(minY, p.Y);
    maxX = std::max(maxX, p.X);
    maxY = std::max(maxY, p.Y);
  }
}

// Takes a centre and half sizes: Rect(0, 0, 1, 0.5) spans -1 to 1 by -0.5 to 0.5.
TVectSymbol Rect(double cx, double cy, double rx, double ry, TIslandHole ih = ihIsland) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, "", stRect, 0);
  s.Rect().rectCXY = P(cx, cy);
  s.Rect().rectRadX = rx;
  s.Rect().rectRadY = ry;
  s.srIslandHole = ih;
  return s;
}

TVectSymbol Circle(double cx, double cy, double r, TIslandHole ih = ihIsland) {
  TVectSymbol s;
  // Only the X radius is set; the area checks treat the result as a circle of that radius, against
  // pi times the radius squared.
  VM::Create_TVectSymbol(s, "", stEllipse, 0);
  s.Ellipse().ellipseCXY = P(cx, cy);
  s.Ellipse().ellipseRadX = r;
  s.srIslandHole = ih;
  return s;
}

// A group or surface named 'grp' holding copies of the members in order, with its own flag
// applying to the group as a whole.
TVectSymbol Group(TVectSymbolType aType, std::initializer_list<TVectSymbol> members,
                  TIslandHole ih = ihIsland) {
  TVectSymbol g;
  VM::Create_TVectSymbol(g, "grp", aType, 0);
  g.srIslandHole = ih;
  for (const TVectSymbol& m : members) VM::Add_TVectSymbolList(g.Group().SymbolGrp, m);
  return g;
}

TVectSymbol PolyLine(TVectSymbolType aType, std::initializer_list<TFPoint> points, double width) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, "", aType, 0);
  s.srLineWidth = width;
  for (const TFPoint& p : points) {
    TVecPoint v;
    v.XY = p;
    s.PointList().Points.Add(v);
  }
  return s;
}

// ---------------------------------------------------------------- filled polygons

TEST_F(ShapeDecoderTest, RectangleIsOneRingOfItsFourCorners) {
  // Half sizes 1 and 0.5 give corners at ±1 and ±0.5, written counter-clockwise starting from the
  // lower left.
  TVectSymbol s = Rect(0, 0, 1, 0.5);
  ASSERT_TRUE(Decode(s, false, true));
  ASSERT_EQ(count, 4);
  EXPECT_EQ(starts, TDynIntegers{0});
  EXPECT_EQ(flags, TDynIslandHoles{ihIsland});
  const TFPoint expected[] = {{-1, -0.5}, {1, -0.5}, {1, 0.5}, {-1, 0.5}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(pts[i].X, expected[i].X, 1e-12) << i;
    EXPECT_NEAR(pts[i].Y, expected[i].Y, 1e-12) << i;
  }
  EXPECT_FALSE(hasHoles);
  EXPECT_TRUE(s.srVectSymbDummyPolygons.empty()) << "nothing cached unless asked";
}

TEST_F(ShapeDecoderTest, SymbolsWithoutGeometryGiveNothing) {
  TVectSymbol zeroLine;
  VM::Create_TVectSymbol(zeroLine, "", stRndLine, 0);
  zeroLine.Line().lineEXY = P(1, 0);
  TVectSymbol osText;
  VM::Create_TVectSymbol(osText, "", stText, 0);
  osText.Text().pText = "A";
  osText.Text().pFontName = "Arial";
  osText.Text().txFontSource = fsOSFont;
  TVectSymbol emptyGroup = Group(stSymbolGroup, {});
  TVectSymbol reserved;
  VM::Create_TVectSymbol(reserved, "", stReserved10, 0);
  TVectSymbol layerRefWithoutLayers;
  VM::Create_TVectSymbol(layerRefWithoutLayers, "", stOutSymbolLayer, 0);
  for (TVectSymbol* s : {&zeroLine, &osText, &emptyGroup, &reserved, &layerRefWithoutLayers}) {
    // Junk values, which each failing call must clear to empty lists and a count of zero.
    starts = {7};
    flags = {ihHole};
    count = 9;
    EXPECT_FALSE(Decode(*s, true, true)) << VectSymbolTypeNames[s->srSymbTp];
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(flags.empty());
    EXPECT_EQ(count, 0);
  }
  int32_t n = -1;
  // The one-polygon call returns false for the zero-width line but still writes its two end
  // points, making the count 2.
  EXPECT_FALSE(SD::TVectSymbolToOnePolygon_PolyLine(zeroLine, uInch, pts, n));
  EXPECT_EQ(n, 2) << "a zero-width line is its two end points";
}

TEST_F(ShapeDecoderTest, RoundDonutIsOneKeyholedRing) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, "", stRndDonut, 0);
  s.Donut().donutOutRad = 1.0;
  s.Donut().donutInnRad = 0.5;
  // The hole is joined to the outer edge so that one ring covers the annulus. Its area is pi × (1
  // - 0.25) = 0.75 pi, checked to within 0.01 to allow for flattening.
  ASSERT_TRUE(Decode(s, false, true));
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_NEAR(ShoelaceArea(Ring(0)), std::numbers::pi * 0.75, 0.01);
}

TEST_F(ShapeDecoderTest, GroupWithAHoleKeepsItsFlagsWithAndWithoutUnion) {
  // A donut built of an island circle and a hole circle.
  TVectSymbol g = Group(stSymbolGroup, {Circle(0, 0, 1), Circle(0, 0, 0.5, ihHole)});
  // The hole lies inside the island, so with or without union the output is the same two rings:
  // area pi for radius 1 and pi/4 for radius 0.5.
  for (bool unite : {false, true}) {
    ASSERT_TRUE(Decode(g, false, unite)) << unite;
    ASSERT_EQ(starts.size(), 2u) << unite;
    EXPECT_EQ(flags, (TDynIslandHoles{ihIsland, ihHole})) << unite;
    EXPECT_EQ(starts[0], 0);
    EXPECT_LT(starts[1], 0) << "the hole's start is negated";
    EXPECT_NEAR(ShoelaceArea(Ring(0)), std::numbers::pi, 0.01) << unite;
    EXPECT_NEAR(ShoelaceArea(Ring(1)), std::numbers::pi / 4, 0.01) << unite;
    EXPECT_FALSE(hasHoles) << "raised only when a member reports holes";
    EXPECT_TRUE(g.srVectSymbDummyPolygons.empty()) << "a group keeps no cache unless asked";
    for (const TVectSymbol& m : g.Group().SymbolGrp) EXPECT_TRUE(m.srVectSymbDummyPolygons.empty());
  }
}

TEST_F(ShapeDecoderTest, GroupUnionSubtractsOverlappingHoleOnce) {
  // The hole sticks out of the rectangle: the union cuts a notch.
  TVectSymbol g = Group(stSymbolGroup, {Rect(0, 0, 1, 1), Rect(1, 0, 0.5, 0.5, ihHole)});
  ASSERT_TRUE(Decode(g, true, true));
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(flags, TDynIslandHoles{ihIsland});
  EXPECT_NEAR(ShoelaceArea(Ring(0)), 4.0 - 0.5, 1e-9);
  ASSERT_EQ(g.srVectSymbDummyPolygons.size(), 1u) << "stored: the cache is the output";
  EXPECT_EQ(g.srVectSymbDummyPolygons[0].size(), static_cast<std::size_t>(count));
  EXPECT_EQ(g.srVectSymbDummyPolygonsIslandHoles, flags);
}

TEST_F(ShapeDecoderTest, HoleAsFirstMemberIsKnownByItsFlagOnly) {
  // The hole comes first at start 0, where negation has no effect; the island follows at 4.
  TVectSymbol g = Group(stSymbolGroup, {Rect(5, 5, 1, 1, ihHole), Rect(0, 0, 1, 1)});
  ASSERT_TRUE(Decode(g, false, false));
  EXPECT_EQ(starts, (TDynIntegers{0, 4}));
  EXPECT_EQ(flags, (TDynIslandHoles{ihHole, ihIsland}));
}

TEST_F(ShapeDecoderTest, NestedGroupKeepsTheHolesOfItsMembers) {
  const TVectSymbol inner = Group(stSymbolGroup, {Rect(0, 0, 2, 2), Circle(0, 0, 0.5, ihHole)});
  TVectSymbol outer = Group(stSymbolGroup, {inner});
  ASSERT_TRUE(Decode(outer, false, false));
  EXPECT_EQ(flags, (TDynIslandHoles{ihIsland, ihHole}));

  // A nested group that is a hole turns its members over.
  TVectSymbol holeGroup = inner;
  holeGroup.srIslandHole = ihHole;
  TVectSymbol outer2 = Group(stSymbolGroup, {Rect(0, 0, 5, 5), holeGroup});
  ASSERT_TRUE(Decode(outer2, false, false));
  EXPECT_EQ(flags, (TDynIslandHoles{ihIsland, ihHole, ihIsland}));
}

TEST_F(ShapeDecoderTest, SurfaceBridgesItsHolesIntoTheIsland) {
  // The surface bridges its hole into the island, giving one ring of area 4 × 4 - 2 × 2 = 12.
  TVectSymbol s = Group(stIslandHoleSurface, {Rect(0, 0, 2, 2), Rect(0, 0, 1, 1, ihHole)});
  ASSERT_TRUE(Decode(s, true, false));
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(flags, TDynIslandHoles{ihIsland});
  EXPECT_NEAR(ShoelaceArea(Ring(0)), 16.0 - 4.0, 1e-9);
}

TEST_F(ShapeDecoderTest, StoredCacheHoldsExactlyTheOutput) {
  // Two squares with a circular hole inside the second, not united. The cache must equal the
  // output ring by ring and point by point.
  TVectSymbol g = Group(stSymbolGroup, {Rect(0, 0, 1, 1), Rect(3, 0, 1, 1), Circle(3, 0, 0.25, ihHole)});
  ASSERT_TRUE(Decode(g, true, false));
  ASSERT_EQ(g.srVectSymbDummyPolygons.size(), starts.size());
  EXPECT_EQ(g.srVectSymbDummyPolygonsIslandHoles, flags);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::vector<TFPoint> ring = Ring(i);
    ASSERT_EQ(g.srVectSymbDummyPolygons[i].size(), ring.size());
    for (std::size_t k = 0; k < ring.size(); ++k)
      EXPECT_TRUE(TM2dQueryer::IsEqual_TFPoint(g.srVectSymbDummyPolygons[i][k], ring[k]));
  }
  // A simple shape caches its one ring with its own flag.
  TVectSymbol hole = Rect(0, 0, 1, 1, ihHole);
  ASSERT_TRUE(Decode(hole, true, true));
  EXPECT_EQ(hole.srVectSymbDummyPolygons.size(), 1u);
  EXPECT_EQ(hole.srVectSymbDummyPolygonsIslandHoles, TDynIslandHoles{ihHole});
}

TEST_F(ShapeDecoderTest, OdbShapesUseFullSizes) {
  TVectSymbol hex;
  VM::Create_TVectSymbol(hex, "", stOdbHHexagon, 0);
  // ODB shapes take full width and height rather than half sizes, so the bounding box measures 2 ×
  // 1.
  hex.OdbSide().odbSideWidth = 2.0;
  hex.OdbSide().odbSideHeight = 1.0;
  hex.OdbSide().odbSideRad = 0.25;
  ASSERT_TRUE(Decode(hex, false, true));
  double minX, minY, maxX, maxY;
  Bounds(Ring(0), minX, minY, maxX, maxY);
  EXPECT_NEAR(maxX - minX, 2.0, 1e-12);
  EXPECT_NEAR(maxY - minY, 1.0, 1e-12);

  TVectSymbol hole;
  VM::Create_TVectSymbol(hole, "", stOdbDrillHole, 0);
  hole.OdbDrillHole().odbHoleDia = 1.0;
  ASSERT_TRUE(Decode(hole, false, true));
  Bounds(Ring(0), minX, minY, maxX, maxY);
  EXPECT_NEAR(maxX - minX, 1.0, 1e-9) << "a diameter, not a radius";
}

// A shape's own turn turns its whole outline about its centre: the turned
// decode holds the unturned decode's points turned (as a set; a kernel may
// start its ring elsewhere when it builds the shape turned).
TEST_F(ShapeDecoderTest, OdbShapesTurnAboutTheirCentreByTheirOwnTurn) {
  struct TCase {
    const char* Name;
    TVectSymbolType Type;
  };
  const TCase cases[] = {{"triangle", stOdbTriangle},      {"oval donut", stOdbOvalDonut},
                         {"half oval", stOdbHalfOval},     {"rect donut", stOdbRectDonut},
                         {"hexagon", stOdbHHexagon},       {"chamfered rect", stOdbChamfRect}};
  // The centre is off the origin, so a turn about the origin instead of about the centre would
  // move the points and fail.
  const double cx = 0.4, cy = -0.3, turn = 30.0;
  for (const TCase& c : cases) {
    TVectSymbol s;
    VM::Create_TVectSymbol(s, "", c.Type, 0);
    switch (c.Type) {
      case stOdbTriangle:
        s.OdbTriangle().odbTriCXY = P(cx, cy);
        s.OdbTriangle().odbTriBaseW = 1.0;
        s.OdbTriangle().odbTriHeight = 0.6;
        break;
      case stOdbOvalDonut:
      case stOdbRectDonut:
        s.OdbDonut().odbDonutCXY = P(cx, cy);
        s.OdbDonut().odbDonutOutWDia = 1.2;
        s.OdbDonut().odbDonutInnHDia = 0.6;
        s.OdbDonut().odbDonutLineW = 0.1;
        break;
      case stOdbHalfOval:
        s.OdbHalfOval().odbHlfOvalCXY = P(cx, cy);
        s.OdbHalfOval().odbHlfOvalWidth = 1.2;
        s.OdbHalfOval().odbHlfOvalHeight = 0.5;
        break;
      case stOdbHHexagon:
        s.OdbSide().odbSideCXY = P(cx, cy);
        s.OdbSide().odbSideWidth = 1.2;
        s.OdbSide().odbSideHeight = 0.6;
        s.OdbSide().odbSideRad = 0.2;
        break;
      default:
        s.OdbRect().odbRectCXY = P(cx, cy);
        s.OdbRect().odbRectRadX = 0.6;
        s.OdbRect().odbRectRadY = 0.3;
        s.OdbRect().odbRectCornerRad = 0.1;
        break;
    }
    ASSERT_TRUE(Decode(s, false, false)) << c.Name;
    // The reference is the unturned outline, rotated by hand 30 degrees counter-clockwise about
    // (cx, cy).
    std::vector<TFPoint> expected(pts.data(), pts.data() + count);
    ASSERT_GE(expected.size(), 3u) << c.Name;
    const double a = turn * std::numbers::pi / 180.0;
    for (TFPoint& p : expected) {
      const double dx = p.X - cx, dy = p.Y - cy;
      p = P(cx + dx * std::cos(a) - dy * std::sin(a), cy + dx * std::sin(a) + dy * std::cos(a));
    }
    s.srDeg = turn;
    ASSERT_TRUE(Decode(s, false, false)) << c.Name;
    const std::vector<TFPoint> turned(pts.data(), pts.data() + count);
    EXPECT_EQ(turned.size(), expected.size()) << c.Name;
    // Each turned point must lie within 1e-9 of some reference point. Rings may start at different
    // points, so order is not compared.
    for (const TFPoint& p : turned) {
      double nearest = 1e300;
      for (const TFPoint& q : expected) nearest = std::min(nearest, std::hypot(p.X - q.X, p.Y - q.Y));
      EXPECT_LT(nearest, 1e-9) << c.Name << " point (" << p.X << ", " << p.Y << ")";
    }
  }
}

TEST_F(ShapeDecoderTest, ButterflyIsTwoQuartersTurnedTogether) {
  TVectSymbol b;
  VM::Create_TVectSymbol(b, "", stOdbSqrButterfly, 0);
  b.OdbButterfly().odbBfrDia = 2.0;
  b.srDeg = 90.0;
  // The square butterfly decodes to two four-point squares, each its own island ring, and the
  // symbol's turn moves both.
  ASSERT_TRUE(Decode(b, false, false));
  EXPECT_EQ(starts, (TDynIntegers{0, 4}));
  EXPECT_EQ(flags, (TDynIslandHoles{ihIsland, ihIsland}));
  // The upper-left square (-1..0, 0..1) turned by 90 degrees lies in
  // -1..0, -1..0.
  double minX, minY, maxX, maxY;
  Bounds(Ring(0), minX, minY, maxX, maxY);
  EXPECT_NEAR(minX, -1.0, 1e-12);
  EXPECT_NEAR(maxX, 0.0, 1e-12);
  EXPECT_NEAR(minY, -1.0, 1e-12);
  EXPECT_NEAR(maxY, 0.0, 1e-12);
}

TEST_F(ShapeDecoderTest, UnitedPiecesKeepTheirPolarity) {
  // Two pieces of a hole symbol united: the result is hole area, and a flag
  // saying island would paint it dark.
  TVectSymbol b;
  VM::Create_TVectSymbol(b, "", stOdbButterfly, 0);
  b.OdbButterfly().odbBfrDia = 2.0;
  b.srIslandHole = ihHole;
  // Two quarters of a round butterfly of diameter 2 (radius 1) cover pi/2. Every output ring, and
  // the cache, must carry the hole flag.
  ASSERT_TRUE(Decode(b, true, true));
  ASSERT_FALSE(flags.empty());
  for (TIslandHole f : flags) EXPECT_EQ(f, ihHole);
  EXPECT_EQ(b.srVectSymbDummyPolygonsIslandHoles, flags);
  double area = 0.0;
  for (std::size_t i = 0; i < starts.size(); ++i) area += ShoelaceArea(Ring(i));
  EXPECT_NEAR(area, std::numbers::pi / 2, 0.01);

  b.srIslandHole = ihIsland;
  ASSERT_TRUE(Decode(b, false, true));
  for (TIslandHole f : flags) EXPECT_EQ(f, ihIsland);
}

// Once a symbol-layer list is set, the reference decodes to its extent box shifted by the anchor.
// The extents -1 to 1 by -2 to 2, moved by (10, 20), give 9 to 11 by 18 to 22.
TEST_F(ShapeDecoderTest, SymbolLayerReferenceIsItsShiftedBox) {
  TDynVectLayers layers(1);
  TVectSymbol s;
  VM::Create_TVectSymbol(s, "", stOutSymbolLayer, 0);
  s.OutSymbolLayer().pOutSymbolLayers = &layers;
  s.OutSymbolLayer().tmpAnchorXY = P(10, 20);
  s.srMinMax = TFRect{-1, 2, 1, -2};
  ASSERT_TRUE(Decode(s, false, false));
  ASSERT_EQ(count, 4);
  const TFPoint expected[] = {{9, 18}, {11, 18}, {11, 22}, {9, 22}};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(TM2dQueryer::IsEqual_TFPoint(pts[i], expected[i])) << i;
}

TEST_F(ShapeDecoderTest, OutputThatDoesNotFitTheBufferFails) {
  TConstFPoints small(10);
  TVectSymbol poly = PolyLine(stPolygon, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {3, 2}, {2, 2}, {1, 2}, {0, 2},
                                          {-1, 1}, {-1, 0.5}},
                              0.0);
  // The 11-point polygon overflows the 10-point buffer, and the failed call clears the count, the
  // starts and the cache.
  EXPECT_FALSE(Decode(poly, true, true, &small));
  EXPECT_TRUE(starts.empty());
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(poly.srVectSymbDummyPolygons.empty());

  // Three squares of four points fit one by one but not together.
  TVectSymbol g = Group(stSymbolGroup, {Rect(0, 0, 1, 1), Rect(5, 0, 1, 1), Rect(10, 0, 1, 1)});
  EXPECT_FALSE(Decode(g, true, false, &small));
  EXPECT_TRUE(starts.empty());
  EXPECT_EQ(count, 0);

  // Twelve points are exactly three squares of four, so they fit.
  TConstFPoints twelve(12);
  EXPECT_TRUE(Decode(g, true, false, &twelve));
  EXPECT_EQ(count, 12);
}

// ---------------------------------------------------------------- centre lines

class CentreLineTest : public ShapeDecoderTest {
 protected:
  // Decodes centre lines into the shared buffer starting at index aStart. aThick asks for segments
  // with width to be widened into rings.
  bool Lines(TVectSymbol& s, bool aThick, int32_t aStart = 0) {
    return SD::TVectSymbolToPolyLines(s, uInch, pts, flags, starts, count, aStart, nullptr, aThick, nullptr, nullptr,
                                      nullptr, true);
  }
};

TEST_F(CentreLineTest, StraightLinesAreTheirEndsAndNeverThickened) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, "", stRndLine, 0);
  s.srLineWidth = 0.01;
  s.Line().lineSXY = P(1, 2);
  s.Line().lineEXY = P(3, 4);
  // Thickening is requested, yet a plain line still gives only its two end points.
  ASSERT_TRUE(Lines(s, true));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(starts, TDynIntegers{0});
  EXPECT_TRUE(TM2dQueryer::IsEqual_TFPoint(pts[0], P(1, 2)));
  EXPECT_TRUE(TM2dQueryer::IsEqual_TFPoint(pts[1], P(3, 4)));
}

TEST_F(CentreLineTest, PolyLineRunAndItsThickSegments) {
  // With no width, the three points form one open run flagged as an island.
  TVectSymbol s = PolyLine(stPolyLine, {{0, 0}, {1, 0}, {1, 1}}, 0.0);
  ASSERT_TRUE(Lines(s, true));
  EXPECT_EQ(count, 3) << "no width: one run";
  EXPECT_EQ(starts, TDynIntegers{0});
  EXPECT_EQ(flags, TDynIslandHoles{ihIsland});

  s.srLineWidth = 0.01;
  // With width, the first segment from (0,0) to (1,0) becomes a ring written from index 5. Its X
  // spans -0.005 to 1.005 and its Y spans 0.01 in total, with half the width extending beyond each
  // end.
  ASSERT_TRUE(Lines(s, true, 5));
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0], 5);
  EXPECT_EQ(flags, (TDynIslandHoles{ihIsland, ihIsland}));
  const int32_t first = starts[1] - starts[0];
  EXPECT_GT(first, 4);
  std::vector<TFPoint> seg(pts.data() + 5, pts.data() + 5 + first);
  double minX, minY, maxX, maxY;
  Bounds(seg, minX, minY, maxX, maxY);
  EXPECT_NEAR(minX, -0.005, 1e-9);
  EXPECT_NEAR(maxX, 1.005, 1e-9);
  EXPECT_NEAR(maxY - minY, 0.01, 1e-9);

  // A width of 0.00001 is raised to the 0.0001 minimum for the ring.
  s.srLineWidth = 0.00001;
  ASSERT_TRUE(Lines(s, true));
  std::vector<TFPoint> thin(pts.data(), pts.data() + starts[1]);
  Bounds(thin, minX, minY, maxX, maxY);
  EXPECT_NEAR(maxY - minY, 0.0001, 1e-9) << "never thinner than 0.0001 inch";
}

TEST_F(CentreLineTest, FilledShapesHaveNoCentreLine) {
  // Polygons and rectangles have no centre line and give false with a count of 0. A group has no
  // single polygon, so the one-polygon call writes nothing.
  TVectSymbol poly = PolyLine(stPolygon, {{0, 0}, {1, 0}, {1, 1}}, 0.01);
  EXPECT_FALSE(Lines(poly, true));
  EXPECT_EQ(count, 0);
  TVectSymbol r = Rect(0, 0, 1, 1);
  EXPECT_FALSE(Lines(r, false));

  TVectSymbol g = Group(stSymbolGroup, {Rect(0, 0, 1, 1)});
  int32_t n = -1;
  EXPECT_FALSE(SD::TVectSymbolToOnePolygon_PolyLine(g, uInch, pts, n));
  EXPECT_EQ(n, 0);
}

TEST_F(CentreLineTest, ArcFollowsItsSense) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, "", stArc, 0);
  s.Arc().arcStart = P(1, 0);
  s.Arc().arcEnd = P(0, 1);
  s.Arc().arcOrient = oCW;  // the long way round, through (0, -1)
  ASSERT_TRUE(Lines(s, false));
  bool passesBelow = false;
  // Only the clockwise path from (1,0) to (0,1) reaches y = -1.
  for (int32_t i = 0; i < count; ++i) passesBelow |= pts[i].Y < -0.99;
  EXPECT_TRUE(passesBelow);
  EXPECT_TRUE(TM2dQueryer::IsEqual_TFPoint(pts[count - 1], P(0, 1)));
}

// ---------------------------------------------------------------- line-curve lists

TEST_F(ShapeDecoderTest, MixListNeedsMoreThanTwoPoints) {
  lumitra::TLineCurveList list;
  EXPECT_FALSE(SD::MixPolyXXXToOnePolyXXX(list, uInch, pts, count));
  EXPECT_EQ(count, 0);
  VM::Add_TLineCuveList01(list, P(0, 0));
  VM::Add_TLineCuveList01(list, P(1, 0));
  EXPECT_FALSE(SD::MixPolyXXXToOnePolyXXX(list, uInch, pts, count));
  EXPECT_EQ(count, 2);
  // The arc item repeats its start (1,0), so point 2 equals point 1 and the flattened arc ends at
  // (0,1).
  VM::Add_TLineCuveList02(list, P(1, 0), P(0, 1), P(0, 0), oCCW);
  EXPECT_TRUE(SD::MixPolyXXXToOnePolyXXX(list, uInch, pts, count));
  EXPECT_TRUE(TM2dQueryer::IsEqual_TFPoint(pts[2], P(1, 0))) << "the joint is written again";
  EXPECT_TRUE(TM2dQueryer::IsEqual_TFPoint(pts[count - 1], P(0, 1)));
  const int32_t flattened = count;

  TVectSymbol mix;
  VM::Create_TVectSymbol(mix, "", stMixPolygon, 0);
  mix.MixList().MixPoly = list;
  // As a mix-polygon symbol, the same list decodes to one ring with the same point count.
  ASSERT_TRUE(Decode(mix, false, true));
  EXPECT_EQ(count, flattened);
  EXPECT_EQ(starts, TDynIntegers{0});
}

}  // namespace
