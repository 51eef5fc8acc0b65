// Point tests, distances, box selection and object contact of the query
// service; object quad trees of the model service; net numbering.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "M2dManager.h"
#include "M2dQuadTreeManager.h"
#include "VectManager.h"
#include "VectNetAnalyzer.h"
#include "VectQueryer.h"

namespace {

using VQ = TVectQueryer;
using VM = TVectManager;

// Builds a bare symbol of type t through the manager's factory with an empty name; each helper
// below starts from it and fills only the fields its test reads.
TVectSymbol Symbol(TVectSymbolType t) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, std::string(), t, 0);
  return s;
}
// Point pad centred at (x, y) with radius r, so its copper spans x - r to x + r.
TVectSymbol Disc(double x, double y, double r) {
  TVectSymbol s = Symbol(stPoint);
  s.Point().ptXY = {x, y};
  s.Point().ptRad = r;
  return s;
}
TVectSymbol Donut(TVectSymbolType t, double out, double inn) {
  TVectSymbol s = Symbol(t);
  s.Donut().donutOutRad = out;
  s.Donut().donutInnRad = inn;
  return s;
}
// Appends the points in order and sets the island or hole flag that a surface uses to tell its
// outline from its cut-outs.
TVectSymbol PolygonOf(const std::vector<TFPoint>& pts, TIslandHole ih) {
  TVectSymbol s = Symbol(stPolygon);
  for (const TFPoint& p : pts) TM2dManager::Add_VecPointList(s.PointList().Points, p.X, p.Y);
  s.srIslandHole = ih;
  return s;
}
// Closed square of half side h around (c, c), its first corner repeated at the end; Square(5, 5)
// spans 0..10 and Square(5, 2) spans 3..7.
std::vector<TFPoint> Square(double c, double h) {
  return {{c - h, c - h}, {c + h, c - h}, {c + h, c + h}, {c - h, c + h}, {c - h, c - h}};
}
// The centre is fixed at the origin, so start and end must lie on one circle about it; the ends
// are round.
TVectSymbol Arc(TFPoint s, TFPoint e, TRotateOrient o, double w) {
  TVectSymbol a = Symbol(stArc);
  a.srLineWidth = w;
  a.Arc().arcStart = s;
  a.Arc().arcEnd = e;
  a.Arc().arcCenter = {0, 0};
  a.Arc().arcOrient = o;
  a.Arc().arcEndType = leRound;
  return a;
}

// ---------------------------------------------------------------- point in symbol

TEST(VectPointTest, PointPadEdgeAndTolerance) {
  TVectSymbol p = Disc(0, 0, 1);
  EXPECT_TRUE(VQ::InSideTVectSymbol({0.9, 0}, p, 0.0));
  // A point exactly on the rim counts as outside when the tolerance is 0.
  EXPECT_FALSE(VQ::InSideTVectSymbol({1.0, 0}, p, 0.0));
  // With tolerance 0.2 the reach is 1 + 0.2 = 1.2, so 1.1 is in and 1.3 is out.
  EXPECT_TRUE(VQ::InSideTVectSymbol({1.1, 0}, p, 0.2));
  EXPECT_FALSE(VQ::InSideTVectSymbol({1.3, 0}, p, 0.2));
  EXPECT_LT(p.srMinMax.Left, p.srMinMax.Right);  // the box was computed and kept
  TVectSymbol empty = Symbol(stPolygon);  // no nodes
  // A polygon without nodes is never hit, however large the tolerance.
  EXPECT_FALSE(VQ::InSideTVectSymbol({0, 0}, empty, 10.0));
}

TEST(VectPointTest, DonutHolesAreOutside) {
  // Both donuts: the hole is no copper, the ring is.
  for (TVectSymbolType t : {stRndDonut, stSqrDonut}) {
    // Ring from radius 1 to 2; the probes at 0 and 1.5 rely on the donut's default centre at the
    // origin.
    TVectSymbol d = Donut(t, 2, 1);
    EXPECT_FALSE(VQ::InSideTVectSymbol({0, 0}, d, 0.0)) << t;
    EXPECT_TRUE(VQ::InSideTVectSymbol({1.5, 0}, d, 0.0)) << t;
    // 0.95 lies 0.05 inside the hole's edge, and the tolerance of 0.1 covers that.
    EXPECT_TRUE(VQ::InSideTVectSymbol({0.95, 0}, d, 0.1)) << t;  // the tolerance shrinks the hole
  }
}

TEST(VectPointTest, GroupOfTwoDiscs) {
  TVectSymbol g = Symbol(stSymbolGroup);
  g.Group().SymbolGrp.Add(Disc(0, 0, 1));
  g.Group().SymbolGrp.Add(Disc(4, 0, 1));
  EXPECT_TRUE(VQ::InSideTVectSymbol({4.5, 0}, g, 0.0));
  EXPECT_FALSE(VQ::InSideTVectSymbol({2, 0}, g, 0.0));  // in the group's box, in neither disc
  TVectSymbol none = Symbol(stSymbolGroup);
  // A group with no members is never hit.
  EXPECT_FALSE(VQ::InSideTVectSymbol({0, 0}, none, 1.0));
}

TEST(VectPointTest, SurfaceWithHole) {
  TVectSymbol s = Symbol(stIslandHoleSurface);
  s.Group().SymbolGrp.Add(PolygonOf(Square(5, 5), ihIsland));
  s.Group().SymbolGrp.Add(PolygonOf(Square(5, 2), ihHole));
  EXPECT_TRUE(VQ::InSideTVectSymbol({1, 1}, s, 0.0));
  EXPECT_FALSE(VQ::InSideTVectSymbol({5, 5}, s, 0.0));   // in the hole
  EXPECT_TRUE(VQ::InSideTVectSymbol({2, 5}, s, 0.0));  // between hole and rim
  // The hole's edge is at x = 3, so 3.1 is 0.1 into the hole, within the tolerance of 0.2.
  EXPECT_TRUE(VQ::InSideTVectSymbol({3.1, 5}, s, 0.2));  // just inside the hole, within the tolerance
  // 10.5 is 0.5 beyond the island's rim at 10, more than the tolerance.
  EXPECT_FALSE(VQ::InSideTVectSymbol({10.5, 5}, s, 0.2));
}

TEST(VectPointTest, LinesAndArcs) {
  TVectSymbol l = Symbol(stRndLine);
  // Width 1 gives a half width of 0.5 on each side of the centre line.
  l.srLineWidth = 1;
  l.Line().lineSXY = {0, 0};
  l.Line().lineEXY = {10, 0};
  EXPECT_TRUE(VQ::InSideTVectSymbol({5, 0.4}, l, 0.0));
  EXPECT_FALSE(VQ::InSideTVectSymbol({5, 0.6}, l, 0.0));
  // 0.6 is within the half width plus tolerance, 0.5 + 0.2 = 0.7.
  EXPECT_TRUE(VQ::InSideTVectSymbol({5, 0.6}, l, 0.2));
  // The round end reaches half the width past (10, 0), out to 10.5.
  EXPECT_TRUE(VQ::InSideTVectSymbol({10.4, 0}, l, 0.0));  // round end

  // (m, m) lies on the radius-5 circle at 45 degrees, in the middle of the quarter arc from (5, 0)
  // to (0, 5).
  const double m = 5.0 / std::sqrt(2.0);
  TVectSymbol ccw = Arc({5, 0}, {0, 5}, oCCW, 1.0);
  // The same quarter arc drawn the other way round must give the same answers as the
  // counter-clockwise one.
  TVectSymbol cw = Arc({0, 5}, {5, 0}, oCW, 1.0);
  for (TVectSymbol* a : {&ccw, &cw}) {
    EXPECT_TRUE(VQ::InSideTVectSymbol({m, m}, *a, 0.0));
    // m * 1.08 puts the point at radius 5.4, within the half width 0.5 of radius 5; m * 1.2 puts
    // it at radius 6, outside.
    EXPECT_TRUE(VQ::InSideTVectSymbol({m * 1.08, m * 1.08}, *a, 0.0));  // inside the stroke
    EXPECT_FALSE(VQ::InSideTVectSymbol({m * 1.2, m * 1.2}, *a, 0.0));
    // (-5, 0) is on the circle but outside the quarter that the arc sweeps.
    EXPECT_FALSE(VQ::InSideTVectSymbol({-5, 0}, *a, 0.0));
  }
}

TEST(VectPointTest, PolyLineDecidedByItsGrownBox) {
  TVectSymbol pl = Symbol(stPolyLine);
  for (TFPoint p : {TFPoint{0, 0}, TFPoint{10, 10}}) TM2dManager::Add_VecPointList(pl.PointList().Points, p.X, p.Y);
  // (9, 1) is about 5.7 from the diagonal, yet it lies in the 0..10 box and counts as inside.
  EXPECT_TRUE(VQ::InSideTVectSymbol({9, 1}, pl, 0.0));
  // The box grown by the tolerance spans -0.5..10.5, so (10.4, -0.4) is in and x = 11 is out.
  EXPECT_TRUE(VQ::InSideTVectSymbol({10.4, -0.4}, pl, 0.5));
  EXPECT_FALSE(VQ::InSideTVectSymbol({11, 5}, pl, 0.5));
}

// ---------------------------------------------------------------- distances

TEST(VectPointTest, Distances) {
  // The 99 shows that the call writes the result.
  double d = 99;
  EXPECT_TRUE(VQ::DistancePointToTVectSymbol({0, 0}, Disc(0, 0, 1), d));
  // The distance is negative inside: at the centre of a radius-1 disc it is -1.
  EXPECT_DOUBLE_EQ(d, -1.0);

  const double m = 5.0 / std::sqrt(2.0);
  double dccw = 0, dcw = 0;
  // The arcs have width 0, so a point at radius 6 is exactly 1 from the radius-5 circle, whichever
  // way the arc runs.
  EXPECT_TRUE(VQ::DistancePointToTVectSymbol({m * 1.2, m * 1.2}, Arc({5, 0}, {0, 5}, oCCW, 0), dccw));
  EXPECT_TRUE(VQ::DistancePointToTVectSymbol({m * 1.2, m * 1.2}, Arc({0, 5}, {5, 0}, oCW, 0), dcw));
  EXPECT_NEAR(dccw, 1.0, 1e-9);
  EXPECT_NEAR(dcw, 1.0, 1e-9);
  d = 99;
  EXPECT_FALSE(VQ::DistancePointToTVectSymbol({0, -5}, Arc({5, 0}, {0, 5}, oCCW, 0), d));  // beyond the end
  // A failed query still writes 0 into the result.
  EXPECT_EQ(d, 0.0);

  TVectSymbol mix = Symbol(stMixPolyLine);
  // Arc of radius 10 about the origin from (10, 0) to (0, 10); every point of it is 10 from the
  // query point.
  VM::Add_TLineCuveList02(mix.MixList().MixPoly, {10, 0}, {0, 10}, {0, 0}, oCCW);
  TLineCurve poly;
  poly.lLineType = ltPolyLine;
  // lPtNum says how many entries of lPoints are used.
  poly.PolyLine().lPtNum = 2;
  poly.PolyLine().lPoints[0] = {20, 20};
  poly.PolyLine().lPoints[1] = {3, 4};
  mix.MixList().MixPoly.Add(poly);
  EXPECT_TRUE(VQ::DistancePointToTVectSymbol({0, 0}, mix, d));
  EXPECT_DOUBLE_EQ(d, 5.0);  // the polyline's second point beats both arc ends

  TVectSymbol emptyList = Symbol(stPolygon);
  EXPECT_FALSE(VQ::DistancePointToTVectSymbol({0, 0}, emptyList, d));
}

// ---------------------------------------------------------------- objects

TVectObject ShapeAt(int32_t id, double x, double y) {
  TVectObject o;
  o.objVectSymbId = id;
  o.Shape().oCXY = {x, y};
  return o;
}
TVectObject LineObj(int32_t id, TFPoint s, TFPoint e) {
  TVectObject o;
  o.ObjType = otLine;
  o.objVectSymbId = id;
  o.Line().oLineSXY = s;
  o.Line().oLineEXY = e;
  return o;
}

TEST(VectPointTest, SelectionBox) {
  TVectSymbol pad = Disc(0, 0, 5);
  // Box fields run Left, Top, Right, Bottom, matching the srMinMax literal below: this is 0..10 on
  // both axes.
  const TFRect box{0, 10, 10, 0};
  EXPECT_TRUE(VQ::InSide_MinMax01(ShapeAt(0, 1, 1), pad, box));  // the centre counts, the pad reaches out
  EXPECT_FALSE(VQ::InSide_MinMax01(ShapeAt(0, 11, 1), pad, box));
  // A line object is not selected by this box check, even with its ends inside.
  EXPECT_FALSE(VQ::InSide_MinMax01(LineObj(0, {1, 1}, {2, 2}), pad, box));
  TVectSymbol poly = PolygonOf(Square(0, 1), ihIsland);
  // The box is set by hand so that the check reads this exact box.
  poly.srMinMax = TFRect{-1, 1, 1, -1};
  EXPECT_TRUE(VQ::InSide_MinMax01(ShapeAt(0, 5, 5), poly, box));
  // The symbol box of -1..1 around x = 0.5 starts at -0.5, left of the selection box.
  EXPECT_FALSE(VQ::InSide_MinMax01(ShapeAt(0, 0.5, 5), poly, box));  // its box pokes out
}

TEST(VectPointTest, ObjectsIntersect) {
  TDynVectSymbols table;
  // The only entry is index 0, so only symbol id 0 resolves.
  table.push_back(Disc(0, 0, 1));
  TVectObject a = ShapeAt(0, 0, 0), b = ShapeAt(0, 1.5, 0), c = ShapeAt(0, 5, 0), d = ShapeAt(0, 0.2, 0);
  // The centres are 1.5 apart, less than the 2 that two radius-1 pads span together.
  EXPECT_TRUE(VQ::IsIntersected_TVectObject(table, a, b));   // overlapping pads
  EXPECT_FALSE(VQ::IsIntersected_TVectObject(table, a, c));  // apart
  EXPECT_TRUE(VQ::IsIntersected_TVectObject(table, a, d));   // nearly on top of each other
  TVectObject line = LineObj(0, {5, -3}, {5, 3});             // stroked 2 wide through c
  EXPECT_TRUE(VQ::IsIntersected_TVectObject(table, line, c));
  EXPECT_FALSE(VQ::IsIntersected_TVectObject(table, line, a));
  TVectObject bad = ShapeAt(7, 0, 0);
  // Id 7 has no table entry, so no contact is reported.
  EXPECT_FALSE(VQ::IsIntersected_TVectObject(table, a, bad));
}

// ---------------------------------------------------------------- quad trees and nets

struct TJob {
  TVectCam Cam;
  TVectLayer& Layer() { return Cam.CamSteps[0].StepLayers[0]; }
  TBooleanLayer& Bool(std::size_t i) { return Layer().LyrBlocks[0].lbBooleanLayers[i]; }
  TJob() {
    TVectStep& st = Cam.CamSteps.emplace_back();
    st.StepName = "pcb";
    TVectLayer& l = st.StepLayers.emplace_back();
    l.LyrName = "top";
    l.LyrVectSymbols.push_back(Disc(0, 0, 1));
    l.LyrBlocks.emplace_back().lbBooleanLayers.emplace_back();
  }
};

// Each test gets manager and net analyzer from Create and hands them back through Release in the
// destructor.
struct VectNetsTest : ::testing::Test {
  TVectManager* Mgr = TVectManager::Create();
  TVectNetAnalyzer* Nets = TVectNetAnalyzer::Create();
  ~VectNetsTest() override {
    TVectNetAnalyzer::Release();
    TVectManager::Release();
  }
};

TEST_F(VectNetsTest, TouchingPadsShareANet) {
  TJob job;
  // 0 and 1.5 overlap and 10 is far from both, so two nets are expected.
  for (double x : {0.0, 1.5, 10.0}) job.Bool(0).BLyrObjects.Add(ShapeAt(0, x, 0));
  TQuadTreeNode root;
  int32_t all = -1, found = -1;
  ASSERT_TRUE(Mgr->BuildQuadTree_TVectObject_ByObjMinMax(root, 2, 0.01, job.Cam, 0, 0, {ssDel}, &all, &found));
  EXPECT_EQ(all, 3);
  EXPECT_EQ(found, 3);
  int32_t endNet = 0;
  // Numbering starts at 100, and endNet comes back one past the last number used: two nets give
  // 102.
  EXPECT_TRUE(Nets->BuildNetData_TVectLayer(job.Cam, 0, 0, root, 100, endNet));
  std::vector<int32_t> nets;
  for (const TVectObject& o : job.Bool(0).BLyrObjects) nets.push_back(o.objExtInfo.oeNet);
  EXPECT_EQ(nets[0], nets[1]);
  EXPECT_NE(nets[0], nets[2]);
  EXPECT_EQ(endNet, 102);
  for (int32_t n : nets) EXPECT_TRUE(n == 100 || n == 101) << n;
}

TEST_F(VectNetsTest, NetsInListOrderAndOutsiders) {
  TJob job;
  // Objects on this second boolean layer are the outsiders checked below.
  job.Layer().LyrBlocks[0].lbBooleanLayers.push_back(TBooleanLayer{baNot, {}});
  // Spacing 3 exceeds the 2 that two pads span, so each object is a net of its own, numbered in
  // list order.
  for (double x : {0.0, 3.0, 6.0}) job.Bool(0).BLyrObjects.Add(ShapeAt(0, x, 0));
  job.Bool(1).BLyrObjects.Add(ShapeAt(0, 9.0, 0));
  TQuadTreeNode root;
  ASSERT_TRUE(Mgr->BuildQuadTree_TVectObject_ByObjCXY(root, 100, 0.01, job.Cam, 0, 0, {}, nullptr, nullptr));
  int32_t endNet = 0;
  Nets->BuildNetData_TVectLayer(job.Cam, 0, 0, root, 100, endNet);
  std::vector<int32_t> nets;
  for (const TVectObject& o : job.Bool(0).BLyrObjects) nets.push_back(o.objExtInfo.oeNet);
  EXPECT_EQ(nets, (std::vector<int32_t>{100, 101, 102}));
  // The object on the second boolean layer is marked -2 instead of getting a net.
  EXPECT_EQ(job.Bool(1).BLyrObjects.head()->objExtInfo.oeNet, -2);
  EXPECT_EQ(endNet, 103);
}

TEST_F(VectNetsTest, ChainMergesNetsAndDeletedStayOut) {
  TJob job;
  // 0 and 4 open separate nets in their leaves; 2 links them through 1 and 3.
  for (double x : {0.0, 1.8, 3.6, 5.4, 7.2}) job.Bool(0).BLyrObjects.Add(ShapeAt(0, x, 0));
  TVectObject del = ShapeAt(0, 20, 0);
  del.objStates.Include(ssDel);
  job.Bool(0).BLyrObjects.Add(del);
  TQuadTreeNode root;
  ASSERT_TRUE(Mgr->BuildQuadTree_TVectObject_ByObjMinMax(root, 2, 0.01, job.Cam, 0, 0, {ssDel}, nullptr, nullptr));
  int32_t endNet = 0;
  EXPECT_TRUE(Nets->BuildNetData_TVectLayer(job.Cam, 0, 0, root, 1, endNet));
  // Starting at 1, one net leaves endNet at 2.
  EXPECT_EQ(endNet, 2);
  for (const TVectObject& o : job.Bool(0).BLyrObjects)
    EXPECT_EQ(o.objExtInfo.oeNet, o.objStates.Contains(ssDel) ? -2 : 1);
}

TEST_F(VectNetsTest, EmptyInputs) {
  TJob job;
  TVectObject del = ShapeAt(0, 0, 0);
  del.objStates.Include(ssDel);
  // With only a deleted object and ssDel excluded, nothing can enter the tree.
  job.Bool(0).BLyrObjects.Add(del);
  TQuadTreeNode root;
  int32_t all = -1, found = -1;
  EXPECT_FALSE(Mgr->BuildQuadTree_TVectObject_ByObjCXY(root, 4, 0.01, job.Cam, 0, 0, {ssDel}, &all, &found));
  EXPECT_EQ(all, 0);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(TM2dQuadTreeManager::IsEmpty_TQuadTreeNode(root));
  int32_t endNet = -5;
  EXPECT_FALSE(Nets->BuildNetData_TVectLayer(job.Cam, 0, 0, root, 7, endNet));
  // On failure endNet is reset to the start number, 7, and no object is numbered.
  EXPECT_EQ(endNet, 7);
  EXPECT_EQ(job.Bool(0).BLyrObjects.head()->objExtInfo.oeNet, 0);  // untouched
  // An index with no matching entry in the job fails.
  EXPECT_FALSE(Mgr->BuildQuadTree_TVectObject_ByObjCXY(root, 4, 0.01, job.Cam, 3, 0, {}, &all, nullptr));
  // The list is preloaded to show that the call clears it.
  std::vector<const TQuadTreeNode*> leaves{&root};
  EXPECT_FALSE(Mgr->GetBottomeNodesList(root, &leaves));
  EXPECT_TRUE(leaves.empty());
  EXPECT_FALSE(Mgr->GetBottomeNodesList(root, nullptr));
}

TEST_F(VectNetsTest, LineAcrossLeavesCountsOnceAndExcludedSelectionWarns) {
  TJob job;
  // Pads at ±9 and ±10 lie far apart, on either side of the origin, and the line joins both ends.
  for (double x : {-10.0, -9.0, 9.0, 10.0}) job.Bool(0).BLyrObjects.Add(ShapeAt(0, x, 0));
  job.Bool(0).BLyrObjects.Add(LineObj(0, {-10, 0}, {10, 0}));
  std::vector<std::string> log;
  // The callback collects the manager's log; it is reset at the end because Mgr outlives this
  // test.
  Mgr->FOnOutputLogInfo = [&log](const std::string& s) { log.push_back(s); };
  TQuadTreeNode root;
  int32_t all = -1, found = -1;
  ASSERT_TRUE(Mgr->BuildQuadTree_TVectObject_ByObjMinMax(root, 2, 0.01, job.Cam, 0, 0, {}, &all, &found));
  EXPECT_EQ(all, 5);
  EXPECT_EQ(found, 5);
  std::vector<const TQuadTreeNode*> leaves;
  EXPECT_TRUE(Mgr->GetBottomeNodesList(root, &leaves));
  int32_t lineLeaves = 0;
  for (const TQuadTreeNode* n : leaves)
    for (const TQtObject& e : *n->nodeObjects)
      if (static_cast<TVectObject*>(e.qtObject)->ObjType == otLine) ++lineLeaves;
  // The line spans several leaves and is stored in each, yet all and found above count it once.
  EXPECT_GE(lineLeaves, 2);
  EXPECT_EQ(log.front(), "*** Set [ pcb ] / [ top ] QuadTree");

  // An excluded object that is selected keeps its mark and is found.
  job.Bool(0).BLyrObjects.head()->objStates.Include(ssSel);
  job.Bool(0).BLyrObjects.head()->objStates.Include(ssDel);
  log.clear();
  ASSERT_TRUE(Mgr->BuildQuadTree_TVectObject_ByObjCXY(root, 2, 0.01, job.Cam, 0, 0, {ssDel}, &all, &found));
  // The deleted pad stays out of the tree, so all counts 4, while found still counts 5.
  EXPECT_EQ(all, 4);
  EXPECT_EQ(found, 5);
  EXPECT_TRUE(job.Bool(0).BLyrObjects.head()->objStates.Contains(ssSel));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "    Warning! Not all object added to QuadTree.");
  Mgr->FOnOutputLogInfo = nullptr;
}

}  // namespace
