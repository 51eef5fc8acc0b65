// Polygon symbols split into convex or size-limited pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"

namespace {

using VM = TVectManager;

// Each test gets its manager from Create in SetUp and gives it back with Release in TearDown, so
// Mgr is only valid inside one test body.
struct VectManagerSplit : ::testing::Test {
  void SetUp() override { Mgr = TVectManager::Create(); }
  void TearDown() override { TVectManager::Release(); }
  TVectManager* Mgr = nullptr;
};

// Points are appended in the given order with no closing repeat of the first point, so Square
// gives a four-point outline, the count checked after the convex split.
TVectSymbol Polygon(const std::vector<TFPoint>& pts, const std::string& name = "") {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, name, stPolygon, 0);
  for (const auto& p : pts) TM2dManager::Add_VecPointList(s.PointList().Points, p.X, p.Y);
  return s;
}

const std::vector<TFPoint> Square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
// LShape is a concave hexagon with its reflex corner at (1, 1) and an area of 7 (a 4 by 1 strip
// plus a 1 by 3 strip), the value subtracted in the hole test.
const std::vector<TFPoint> LShape{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}};

// The returned pointers point into the group's list, so they are only good until that list
// changes.
std::vector<TVectSymbol*> Members(TVectSymbol& s) { return s.Group().SymbolGrp.Nodes(); }

// Every point of a piece is a corner of the polygon, and every piece is convex.
bool IsConvex(const TVectSymbol& s) {
  std::vector<TFPoint> p;
  for (auto* n = s.PointList().Points.head(); n; n = n->next) p.push_back(n->XY);
  // The sign of the cross product of each pair of consecutive edges gives the turn at a corner:
  // for Square's (0,0), (2,0), (2,2) it is 2*2 - 0*0 = 4, a left turn. Near-zero crosses from
  // collinear or repeated points are skipped, and any turn against the first non-zero one makes
  // the piece concave.
  int sign = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const TFPoint& a = p[i];
    const TFPoint& b = p[(i + 1) % p.size()];
    const TFPoint& c = p[(i + 2) % p.size()];
    const double cross = (b.X - a.X) * (c.Y - b.Y) - (b.Y - a.Y) * (c.X - b.X);
    if (std::fabs(cross) < 1e-12) continue;
    const int sg = cross > 0 ? 1 : -1;
    if (sign && sg != sign) return false;
    sign = sg;
  }
  // With fewer than three points no turn can disagree, so the size check alone decides that such a
  // piece is not convex.
  return p.size() >= 3;
}

TEST_F(VectManagerSplit, ConvexPolygonStaysAndLShapeBecomesAGroup) {
  TVectSymbol sq = Polygon(Square, "Q");
  // A polygon that is already convex comes back as the same stPolygon with its four points;
  // nullptr is passed for the second argument.
  Mgr->ComplexPolygonToConvexPolygon_TVectSymbol(sq, nullptr);
  EXPECT_EQ(sq.srSymbTp, stPolygon);
  EXPECT_EQ(sq.PointList().Points.Count(), 4u);

  TVectSymbol l = Polygon(LShape, "P");
  Mgr->ComplexPolygonToConvexPolygon_TVectSymbol(l, nullptr);
  ASSERT_EQ(l.srSymbTp, stSymbolGroup);
  EXPECT_EQ(l.srName, std::optional<std::string>("P"));
  const auto members = Members(l);
  ASSERT_GE(members.size(), 2u);
  for (TVectSymbol* m : members) {
    EXPECT_EQ(m->srSymbTp, stPolygon);
    EXPECT_FALSE(m->srName.has_value());
    EXPECT_TRUE(IsConvex(*m));
  }
  // The extents were refreshed to the whole shape.
  EXPECT_DOUBLE_EQ(l.srMinMax.Right, 4.0);
  EXPECT_DOUBLE_EQ(l.srMinMax.Top, 4.0);
}

// The group that replaces a split polygon keeps its hole flag, rotation and
// line width, by either way of splitting; a hole stays a hole when decoded.
TEST_F(VectManagerSplit, GroupKeepsHoleFlagRotationAndLineWidth) {
  struct TCase {
    const char* Name;
    bool Convex;
  };
  // The same checks run for both splitters; a limit of 4 points forces the six-point L to be cut.
  for (const TCase& c : {TCase{"convex pieces", true}, TCase{"by point count", false}}) {
    TVectSymbol l = Polygon(LShape, "H");
    l.srIslandHole = ihHole;
    l.srDeg = 30.0;
    l.srLineWidth = 0.5;
    if (c.Convex)
      Mgr->ComplexPolygonToConvexPolygon_TVectSymbol(l, nullptr);
    else
      Mgr->SplitPolygon_TVectSymbol(l, 4);
    ASSERT_EQ(l.srSymbTp, stSymbolGroup) << c.Name;
    EXPECT_EQ(l.srIslandHole, ihHole) << c.Name;
    EXPECT_EQ(l.srDeg, 30.0) << c.Name;
    EXPECT_EQ(l.srLineWidth, 0.5) << c.Name;
    // The hole flag moves to the group while every member is an island, so the hole sense lives
    // only at group level.
    for (TVectSymbol* m : Members(l)) EXPECT_EQ(m->srIslandHole, ihIsland) << c.Name;

    // Inside a group after an island, the split hole still cuts it.
    TVectSymbol g;
    VM::Create_TVectSymbol(g, "G", stSymbolGroup, 0);
    // An island square from (-1, -1) to (6, 6), area 49, is placed before the split hole so the
    // hole has something to cut.
    g.Group().SymbolGrp.Add(Polygon({{-1, -1}, {6, -1}, {6, 6}, {-1, 6}}));
    g.Group().SymbolGrp.Add(std::move(l));
    TConstFPoints& buf = SharedFPoints();
    TDynIslandHoles flags;
    TDynIntegers starts;
    int32_t count = 0;
    bool negative = false;
    ASSERT_TRUE(TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(g, uInch, buf, flags, starts, count, negative,
                                                                   false, true, nullptr, nullptr, nullptr, false, 0))
        << c.Name;
    // Island areas are added and hole areas subtracted; each run starts at a start index (read
    // through std::abs) and ends at the next one or at count. The net area is 49 - 7 only if every
    // piece of the L decodes as hole.
    double net = 0.0;
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const int32_t s = std::abs(starts[k]);
      const int32_t e = k + 1 < starts.size() ? std::abs(starts[k + 1]) : count;
      double area = 0.0;
      TM2dPolygonManager::GetPolygonArea_TConstFPoints(buf, s, e - s, area);
      net += flags[k] == ihIsland ? std::fabs(area) : -std::fabs(area);
    }
    EXPECT_NEAR(net, 49.0 - 7.0, 1e-9) << c.Name;
  }
}

// 1000 points with at most 200 per piece need at least 1000 / 200 = 5 pieces; the count is only
// bounded below because cuts may share points.
TEST_F(VectManagerSplit, VertexLimitSplitsALargePolygon) {
  std::vector<TFPoint> circle;
  for (int i = 0; i < 1000; ++i) {
    const double a = 2 * M_PI * i / 1000;
    circle.push_back({10 * std::cos(a), 10 * std::sin(a)});
  }
  TVectSymbol c = Polygon(circle);
  Mgr->SplitPolygon_TVectSymbol(c, 200);
  ASSERT_EQ(c.srSymbTp, stSymbolGroup);
  EXPECT_FALSE(c.srName.has_value());
  for (TVectSymbol* m : Members(c)) EXPECT_LE(m->PointList().Points.Count(), 200u);
  EXPECT_GE(Members(c).size(), 5u);
}

// The L in the middle is replaced where it stands: the order a, b, c holds and the list links
// (tail, prior) still reach the same member nodes.
TEST_F(VectManagerSplit, GroupMemberIsSplitInPlace) {
  TVectSymbol g;
  VM::Create_TVectSymbol(g, "G", stSymbolGroup, 0);
  g.Group().SymbolGrp.Add(Polygon(Square, "a"));
  g.Group().SymbolGrp.Add(Polygon(LShape, "b"));
  g.Group().SymbolGrp.Add(Polygon(Square, "c"));
  Mgr->ComplexPolygonToConvexPolygon_TVectSymbol(g, nullptr);
  const auto m = Members(g);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0]->srName, std::optional<std::string>("a"));
  EXPECT_EQ(m[1]->srSymbTp, stSymbolGroup);
  EXPECT_EQ(m[1]->srName, std::optional<std::string>("b"));
  EXPECT_EQ(m[2]->srName, std::optional<std::string>("c"));
  EXPECT_EQ(g.Group().SymbolGrp.tail(), m[2]);
  EXPECT_EQ(m[2]->prior, m[1]);
}

// srMinMax is set to a value no recomputation would give, so an unchanged 7 shows that the hidden
// symbol was not touched at all.
TEST_F(VectManagerSplit, HiddenPolygonIsLeftAlone) {
  TVectSymbol l = Polygon(LShape);
  l.srStates.Include(ssHide);
  l.srMinMax = {7, 7, 7, 7};
  Mgr->SplitPolygon_TVectSymbol(l, 3);
  EXPECT_EQ(l.srSymbTp, stPolygon);
  EXPECT_DOUBLE_EQ(l.srMinMax.Left, 7.0);
}

// The mix list holds seven items: straight segments plus a counter-clockwise arc about (0, 0) from
// (0, -1) to (0, 1). Points on the unit circle with x > 0.1 and more than seven points in total
// can only come from flattening that arc.
TEST_F(VectManagerSplit, MixPolygonWithArcIsFlattenedFirst) {
  TVectSymbol mp;
  VM::Create_TVectSymbol(mp, "M", stMixPolygon, 0);
  auto& items = mp.MixList().MixPoly;
  // A D shape: a straight edge and a half circle, then an L notch.
  VM::Add_TLineCuveList01(items, {0, -1});
  VM::Add_TLineCuveList02(items, {0, -1}, {0, 1}, {0, 0}, oCCW);
  VM::Add_TLineCuveList01(items, {0, 1});
  VM::Add_TLineCuveList01(items, {-2, 1});
  VM::Add_TLineCuveList01(items, {-2, -3});
  VM::Add_TLineCuveList01(items, {-1, -3});
  VM::Add_TLineCuveList01(items, {-1, -1});
  Mgr->SplitPolygon_TVectSymbol(mp, 6);
  ASSERT_EQ(mp.srSymbTp, stSymbolGroup);
  std::size_t total = 0;
  bool arcPoint = false;
  for (TVectSymbol* m : Members(mp))
    for (auto* p = m->PointList().Points.head(); p; p = p->next) {
      ++total;
      if (p->XY.X > 0.1 && std::fabs(std::hypot(p->XY.X, p->XY.Y) - 1.0) < 1e-6) arcPoint = true;
    }
  EXPECT_TRUE(arcPoint) << "pieces hold flattened arc points";
  EXPECT_GT(total, 7u);
}

// On a layer with no symbols the call reports no progress. The manager's unit is set to inch while
// the layer is in mm, and it is still inch after the step call.
TEST_F(VectManagerSplit, LayerVariantProgressAndEmptyLayer) {
  TVectCam cam;
  cam.CamSteps.resize(1);
  cam.CamSteps[0].StepLayers.resize(1);
  TVectLayer& lyr = cam.CamSteps[0].StepLayers[0];
  lyr.LyrDataUnit = uMM;
  std::vector<std::string> captions;
  // The callback captures the local captions by reference, so it is cleared before the test
  // returns.
  Mgr->FOnRunningProgress = [&](const std::string& c, uint8_t, const uint32_t*) { captions.push_back(c); };
  Mgr->SetDataUnit(uInch);
  Mgr->SplitPolygon_TVectLayer(cam, 0, 0, 4);
  EXPECT_TRUE(captions.empty());

  lyr.LyrVectSymbols.push_back(Polygon(LShape, "P"));
  lyr.LyrBlocks.resize(1);
  lyr.LyrBlocks[0].lbBooleanLayers.resize(1);
  TVectObject o;
  o.ObjType = otShape;
  lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.Add(o);
  Mgr->ComplexPolygonToConvexPolygon_TVectStep(cam, 0, nullptr);
  EXPECT_EQ(lyr.LyrVectSymbols[0].srSymbTp, stSymbolGroup);
  EXPECT_EQ(Mgr->DataUnit(), uInch);
  ASSERT_GE(captions.size(), 2u);
  EXPECT_EQ(captions.front(), "Splt.Plg..");
  EXPECT_EQ(captions.back(), "");
  Mgr->FOnRunningProgress = nullptr;
}

}  // namespace
