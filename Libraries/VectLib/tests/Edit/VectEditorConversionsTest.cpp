/*
 * Exercises the vector editor's conversions on small hand-built jobs. Chains of lines and arcs are
 * merged into mix polygons, symbols switch between poly-line and polygon, symbol groups are
 * extracted, sorted and spread into a layer, points are fitted to lines and arcs, and selected
 * objects are reordered. TJob builds one step with one layer, one point symbol at index 0 and one
 * boolean layer, and its helpers append objects to that list. Each test calls the editor on the
 * job and then reads the object list and the symbol table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "VectEditor.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

using VM = TVectManager;
using E = TVectEditor;

TFPoint P(double x, double y) { return TFPoint{x, y}; }

struct TJob {
  TVectCam Cam;
  // FitLinesAndArcs, the type conversions and the reorder calls are static; only the chain
  // conversion and the spreading into a layer go through the service.
  lumitra::TServiceRef<TVectEditor> Editor;
  TVectLayer& Layer() { return Cam.CamSteps[0].StepLayers[0]; }
  lumitra::TVectObjectList& List(std::size_t bl = 0) { return Layer().LyrBlocks[0].lbBooleanLayers[bl].BLyrObjects; }
  // The pad sits at index 0, so symbols created by a conversion start at index 1, as the half-disc
  // check reads them.
  TJob() {
    TVectLayer& lyr = Cam.CamSteps.emplace_back().StepLayers.emplace_back();
    TVectSymbol pad;
    VM::Create_TVectSymbol(pad, "pad", stPoint, 0);
    pad.Point().ptRad = 0.1;
    lyr.LyrVectSymbols.push_back(pad);
    lyr.LyrBlocks.emplace_back().lbBooleanLayers.emplace_back();
  }
  TVectObject& Shape(TFPoint at) {
    TVectObject o;
    o.Shape().oCXY = at;
    // The reference returned is the list's own object, so callers such as the reorder test can
    // mark it selected.
    return *List().Add(o);
  }
  TVectObject& Line(TFPoint s, TFPoint e) {
    TVectObject o;
    o.ObjType = otLine;
    o.Line().oLineSXY = s;
    o.Line().oLineEXY = e;
    return *List().Add(o);
  }
  // Only the three points are set; the arc's direction is left at its default.
  TVectObject& Arc(TFPoint s, TFPoint e, TFPoint c) {
    TVectObject o;
    o.ObjType = otArc;
    o.Arc().oArcStart = s;
    o.Arc().oArcEnd = e;
    o.Arc().oArcCXY = c;
    return *List().Add(o);
  }
  // Four lines a→b→c→d→a, each starting where the previous one ends, so the chain closes on its
  // first point.
  void Square(TFPoint a, double w) {
    const TFPoint b = P(a.X + w, a.Y), c = P(a.X + w, a.Y + w), d = P(a.X, a.Y + w);
    Line(a, b);
    Line(b, c);
    Line(c, d);
    Line(d, a);
  }
};

// Collects the points of the poly-line pieces in order and skips every other piece, such as arcs.
std::vector<TFPoint> PolyPoints(const TVectSymbol& s) {
  std::vector<TFPoint> out;
  for (const TLineCurve& it : s.MixList().MixPoly)
    if (it.lLineType == ltPolyLine)
      for (int i = 0; i < it.PolyLine().lPtNum; ++i) out.push_back(it.PolyLine().lPoints[static_cast<std::size_t>(i)]);
  return out;
}

TEST(VectEditorConversionsTest, ClosedLineChainBecomesOneMixPolygon) {
  TJob job;
  std::vector<std::string> log;
  // The log callback is cleared before the job goes out of scope, so the captured vector is not
  // written to afterwards.
  job.Editor->SetOnOutputLogInfo([&](const std::string& s) { log.push_back(s); });
  job.Square(P(2, 3), 1);
  job.Shape(P(9, 9));
  job.Editor->Convert_LinesArcsObjectToMixPolygon(job.Cam, 0, 0);
  job.Editor->SetOnOutputLogInfo(nullptr);
  ASSERT_EQ(log.size(), 1u);
  // The 5 in the message matches the list's five objects before the conversion: four lines and one
  // shape.
  EXPECT_EQ(log[0], " [ 0 / 0 ] ( 5 ) Lines/Arcs Convert To Polygon.");
  // The four lines collapse into one shape, and the unrelated shape stays, which leaves 2 objects.
  ASSERT_EQ(job.List().Count(), 2u);
  const TVectObject& o = *job.List().head();
  ASSERT_EQ(o.ObjType, otShape);
  // The new shape stands at the chain's start (2, 3), and the points are stored relative to it:
  // the square of side 1 gives (0,0), (1,0), (1,1), (0,1), with no repeated closing point.
  EXPECT_DOUBLE_EQ(o.Shape().oCXY.X, 2);
  EXPECT_DOUBLE_EQ(o.Shape().oCXY.Y, 3);
  const TVectSymbol& s = job.Layer().LyrVectSymbols[static_cast<std::size_t>(o.objVectSymbId)];
  EXPECT_EQ(s.srSymbTp, stMixPolygon);
  EXPECT_EQ(*s.srName, "LA2MixPolygon1");
  const std::vector<TFPoint> pts = PolyPoints(s);
  const double want[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  ASSERT_EQ(pts.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(pts[i].X, want[i][0]);
    EXPECT_DOUBLE_EQ(pts[i].Y, want[i][1]);
  }
}

TEST(VectEditorConversionsTest, BreaksStartNewChainsAndOpenChainsStay) {
  TJob job;
  // The first square ends at (0, 0) while the second starts at (5, 0), so the break splits them
  // into two shapes.
  job.Square(P(0, 0), 1);
  job.Square(P(5, 0), 2);
  job.Shape(P(9, 9));
  // A full circle with no neighbour stays an arc, and the two-line chain after it, which does not
  // close, stays as two lines.
  job.Arc(P(1, 0), P(1, 0), P(0, 0));  // a full circle alone
  job.Shape(P(9, 9));
  job.Line(P(0, 0), P(1, 0));  // open chain
  job.Line(P(1, 0), P(1, 1));
  job.Editor->Convert_LinesArcsObjectToMixPolygon(job.Cam, 0, 0);
  std::vector<TVectObjectType> kinds;
  for (const TVectObject& o : job.List()) kinds.push_back(o.ObjType);
  EXPECT_EQ(kinds, (std::vector<TVectObjectType>{otShape, otShape, otShape, otArc, otShape, otLine, otLine}));
  EXPECT_DOUBLE_EQ(job.List().head()->next->Shape().oCXY.X, 5) << "the second chain starts at the break";
  // The pad plus one new mix polygon for each of the two squares.
  EXPECT_EQ(job.Layer().LyrVectSymbols.size(), 3u);

  TJob arcs;  // a line and an arc closing a half disc, at the end of the list
  arcs.Line(P(-1, 0), P(1, 0));
  arcs.Arc(P(1, 0), P(-1, 0), P(0, 0));
  arcs.Editor->Convert_LinesArcsObjectToMixPolygon(arcs.Cam, 0, 0);
  ASSERT_EQ(arcs.List().Count(), 1u);
  const TVectSymbol& s = arcs.Layer().LyrVectSymbols[1];
  ASSERT_EQ(s.MixList().MixPoly.Count(), 2u);
  EXPECT_EQ(s.MixList().MixPoly.tail()->lLineType, ltArc);
  // The arc's centre (0, 0), taken relative to the chain's start (-1, 0), becomes X 1.
  EXPECT_DOUBLE_EQ(s.MixList().MixPoly.tail()->Arc().lArcCXY.X, 1) << "relative to the chain's start";

  arcs.Editor->Convert_LinesArcsObjectToMixPolygon(arcs.Cam, 0, 4);  // no such layer: nothing
  EXPECT_EQ(arcs.List().Count(), 1u);
}

TVectSymbol PolyLine(std::vector<TFPoint> pts) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, "pl", stPolyLine, 0);
  for (TFPoint p : pts) s.PointList().Points.Add(TVecPoint{{}, p});
  return s;
}

TEST(VectEditorConversionsTest, PolygonAndPolyLineConversions) {
  TJob job;
  job.Shape(P(0, 0));
  TDynVectSymbols& t = job.Layer().LyrVectSymbols;
  // The table is pad (0), two coincident points (1), a closed triangle whose last point repeats
  // the first (2), an open path (3), a mix poly-line closed by a full circle (4) and a group (5).
  t.push_back(PolyLine({P(0, 0), P(0, 0)}));
  t.push_back(PolyLine({P(0, 0), P(1, 0), P(1, 1), P(0, 0)}));
  t.push_back(PolyLine({P(0, 0), P(1, 0), P(1, 1)}));
  TVectSymbol mix;
  VM::Create_TVectSymbol(mix, "mx", stMixPolyLine, 0);
  VM::Add_TLineCuveList01(mix.MixList().MixPoly, P(1, 0));
  VM::Add_TLineCuveList02(mix.MixList().MixPoly, P(1, 0), P(1, 0), P(0, 0), oCCW);
  TVectSymbol grp;
  VM::Create_TVectSymbol(grp, "g", stSymbolGroup, 0);
  // The group takes t[2] as it stands before the conversion; its member is converted along with
  // the table.
  grp.Group().SymbolGrp.Add(t[2]);
  t.push_back(mix);
  t.push_back(grp);
  E::Convert_XXXPolylineToXXXPolygon(job.Cam, 0, 0);
  EXPECT_EQ(t[1].srSymbTp, stPolyLine) << "two coincident points stay a poly-line";
  EXPECT_EQ(t[2].srSymbTp, stPolygon);
  EXPECT_EQ(t[3].srSymbTp, stPolyLine) << "open";
  EXPECT_EQ(t[4].srSymbTp, stMixPolygon);
  EXPECT_EQ(t[5].Group().SymbolGrp.head()->srSymbTp, stPolygon);

  E::Convert_XXXPolygonToXXXPolyLine(job.Cam, 0, 0);
  EXPECT_EQ(t[2].srSymbTp, stPolyLine);
  EXPECT_EQ(t[4].srSymbTp, stMixPolyLine);
  EXPECT_EQ(t[5].Group().SymbolGrp.head()->srSymbTp, stPolyLine);

  TVectSymbol surface;
  VM::Create_TVectSymbol(surface, "s", stIslandHoleSurface, 0);
  TVectSymbol poly = PolyLine({P(0, 0), P(1, 0), P(1, 1), P(0, 0)});
  poly.srSymbTp = stPolygon;
  surface.Group().SymbolGrp.Add(poly);
  // The single-symbol call also converts the members held in an island/hole surface.
  E::Convert_PolygonToPolyLine(surface);
  EXPECT_EQ(surface.Group().SymbolGrp.head()->srSymbTp, stPolyLine);
}

TVectSymbol Rect(double cy, TIslandHole ih = ihIsland) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, "r", stRect, 0);
  s.Rect().rectCXY = P(0, cy);
  s.Rect().rectRadX = s.Rect().rectRadY = 0.5;
  s.srIslandHole = ih;
  // The extents are left, top, right, bottom of the unit square centred at (0, cy).
  s.srMinMax = {-0.5, cy + 0.5, 0.5, cy - 0.5};
  return s;
}

TEST(VectEditorConversionsTest, GroupsExtractSortAndSpread) {
  TVectSymbol inner;
  VM::Create_TVectSymbol(inner, "in", stSymbolGroup, 0);
  inner.Group().SymbolGrp.Add(Rect(7, ihHole));
  inner.Group().SymbolGrp.Add(Rect(3));
  inner.srMinMax = {-0.5, 7.5, 0.5, 2.5};
  TVectSymbol g;
  VM::Create_TVectSymbol(g, "g", stSymbolGroup, 0);
  g.Group().SymbolGrp.Add(Rect(5));
  g.Group().SymbolGrp.Add(inner);
  // Flattened, g holds, in order: an island at Y 5, a hole at Y 7, an island at Y 3 and a hole at
  // Y 1.
  g.Group().SymbolGrp.Add(Rect(1, ihHole));

  TVectSymbol same = g;
  E::ExtractData_StSymbolGroup(same, 0);
  EXPECT_EQ(same.Group().SymbolGrp.Count(), 3u) << "depth 0 collects nothing";
  // At depth 2 two members remain, the first being the rectangle at Y 7 from the inner group.
  E::ExtractData_StSymbolGroup(same, 2);
  ASSERT_EQ(same.Group().SymbolGrp.Count(), 2u);
  EXPECT_DOUBLE_EQ(same.Group().SymbolGrp.head()->Rect().rectCXY.Y, 7);

  TVectSymbol holes = g;
  // The two holes, at Y 7 and Y 1, are kept and marked as islands; the top extent 7.5 comes from
  // the square at Y 7.
  E::ExtractData_StSymbolGroup01(holes, ihHole);
  EXPECT_EQ(*holes.srName, "symbGrp_island");
  ASSERT_EQ(holes.Group().SymbolGrp.Count(), 2u);
  EXPECT_EQ(holes.Group().SymbolGrp.head()->srIslandHole, ihIsland);
  EXPECT_DOUBLE_EQ(holes.srMinMax.Top, 7.5) << "extents recomputed";

  TVectSymbol sorted = g;
  // Increasing Y puts the square at Y 1 first, and the inner group's members are reordered to Y 3
  // then Y 7.
  E::SortIncY_TVectSymbol(sorted);
  std::vector<std::string> order;
  for (const TVectSymbol& m : sorted.Group().SymbolGrp) order.push_back(*m.srName);
  EXPECT_EQ(order.front(), "r");
  EXPECT_DOUBLE_EQ(sorted.Group().SymbolGrp.head()->Rect().rectCXY.Y, 1);
  const TVectSymbol* nested = nullptr;
  for (const TVectSymbol& m : sorted.Group().SymbolGrp)
    if (m.srSymbTp == stSymbolGroup) nested = &m;
  ASSERT_NE(nested, nullptr);
  EXPECT_DOUBLE_EQ(nested->Group().SymbolGrp.head()->Rect().rectCXY.Y, 3) << "nested groups sorted too";

  lumitra::TServiceRef<TVectEditor> editor;
  TVectLayer layer;
  editor->Convert_SymbolGroupToVectLayer(g, layer);
  int32_t count = 0;
  TVectQueryer::GetTVectObjectCount2(layer, count);
  EXPECT_EQ(count, 4);
  std::vector<TBooleanMode> modes;
  for (const TBooleanLayer& bl : layer.LyrBlocks.at(0).lbBooleanLayers) modes.push_back(bl.BLyrBool);
  // Each member gets its own boolean layer, in the flattened order above: islands as baOr and
  // holes as baNot.
  EXPECT_EQ(modes, (std::vector<TBooleanMode>{baOr, baNot, baOr, baNot}));
  EXPECT_EQ(layer.LyrVectSymbols.size(), 4u) << "the table's free slots are reused";

  // A layer whose table is already filled keeps its symbols: the group's
  // members are appended, and every object points into the table.
  TVectLayer filled;
  for (int i = 0; i < 6; ++i) {
    TVectSymbol pad;
    VM::Create_TVectSymbol(pad, "pad" + std::to_string(i), stRect, 0);
    pad.Rect().rectRadX = pad.Rect().rectRadY = 0.1;
    TVectObject obj;
    obj.Shape().oCXY = P(i, 0);
    lumitra::TServiceRef<TVectManager> mgr;
    // Each pad is added together with its object as baOr, so both the table and the list already
    // hold six entries before the group is spread.
    mgr->Add_TVectObject01(filled, pad, obj, baOr, nullptr);
  }
  ASSERT_EQ(filled.LyrVectSymbols.size(), 6u);
  editor->Convert_SymbolGroupToVectLayer(g, filled);
  EXPECT_EQ(filled.LyrVectSymbols.size(), 6u + 4u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(*filled.LyrVectSymbols[static_cast<std::size_t>(i)].srName, "pad" + std::to_string(i));
  int32_t objects = 0;
  for (const TLayerBlock& b : filled.LyrBlocks)
    for (const TBooleanLayer& bl : b.lbBooleanLayers)
      for (const TVectObject& o : bl.BLyrObjects) {
        ++objects;
        ASSERT_GE(o.objVectSymbId, 0);
        ASSERT_LT(static_cast<std::size_t>(o.objVectSymbId), filled.LyrVectSymbols.size());
        EXPECT_NE(filled.LyrVectSymbols[static_cast<std::size_t>(o.objVectSymbId)].srSymbTp, stNone);
      }
  EXPECT_EQ(objects, 6 + 4);
}

TEST(VectEditorConversionsTest, FitLinesAndArcs) {
  lumitra::TVecPointList pts;
  for (int i = 0; i <= 20; ++i) {
    // Steps of pi/40 from 0 to pi/2 give 21 points on a quarter circle.
    const double a = i * M_PI / 40;  // a quarter circle of radius 10, small steps
    pts.Add(TVecPoint{{}, P(10 * std::cos(a), 10 * std::sin(a))});
  }
  lumitra::TLineCurveList out;
  int32_t n = 0;
  // With a tolerance of 1.0 all 21 points fit one arc centred on the origin, and n reports the 21
  // points used.
  EXPECT_TRUE(E::FitLinesAndArcs(pts.head(), pts.tail(), 1.0, out, &n));
  EXPECT_EQ(n, 21);
  ASSERT_EQ(out.Count(), 1u);
  EXPECT_EQ(out.head()->lLineType, ltArc);
  EXPECT_NEAR(out.head()->Arc().lArcCXY.X, 0, 1e-6);
  EXPECT_NEAR(out.head()->Arc().lArcCXY.Y, 0, 1e-6);
  // An empty range gives false.
  EXPECT_FALSE(E::FitLinesAndArcs(nullptr, nullptr, 1.0, out, &n));
}

TEST(VectEditorConversionsTest, BringSelectedToFrontAndBack) {
  auto names = [](TJob& job) {
    std::string s;
    // Each shape's X (0 to 3) becomes a letter A to D, so the string shows the list order.
    for (const TVectObject& o : job.List()) s += static_cast<char>('A' + static_cast<int>(o.Shape().oCXY.X));
    return s;
  };
  auto make = [](TJob& job, const std::string& selected) {
    for (int i = 0; i < 4; ++i) {
      TVectObject& o = job.Shape(P(i, 0));
      if (selected.find(static_cast<char>('A' + i)) != std::string::npos) o.objStates.Include(ssSel);
    }
  };
  TJob front;
  // Starting from ABCD with B and D selected, BringToFront0 yields DACB.
  make(front, "BD");
  EXPECT_TRUE(E::SelectedTVectObject_BringToFront0(front.Cam, 0, 0, 0, false));
  EXPECT_EQ(names(front), "DACB");
  TJob back;
  make(back, "AC");
  EXPECT_TRUE(E::SelectedTVectObject_BringToBack1(back.Cam, 0, 0, false));
  EXPECT_EQ(names(back), "CBDA");
  TJob once;
  make(once, "BD");
  // With the last argument true, the same selection only moves B, giving BACD.
  EXPECT_TRUE(E::SelectedTVectObject_BringToFront1(once.Cam, 0, 0, true));
  EXPECT_EQ(names(once), "BACD");
  TJob none;
  make(none, "");
  // Without any selected object both calls return false.
  EXPECT_FALSE(E::SelectedTVectObject_BringToBack0(none.Cam, 0, 0, 0, false));
  EXPECT_FALSE(E::SelectedTVectObject_BringToFront0(none.Cam, 0, 0, 3, false));
}

}  // namespace
