// Chains of touching lines and arcs: collection, orientation, points, mix
// polygons, offset mix poly-lines, and poly-lines split into lines and arcs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "M2dQueryer.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

using VM = TVectManager;

TVectObject Line(TFPoint s, TFPoint e, int32_t dcode = 0) {
  TVectObject o;
  o.ObjType = otLine;
  o.Line().oLineSXY = s;
  o.Line().oLineEXY = e;
  o.objDCode = dcode;
  return o;
}

TVectObject Arc(TFPoint s, TFPoint e, TFPoint c, TRotateOrient orient) {
  TVectObject o;
  o.ObjType = otArc;
  o.Arc().oArcStart = s;
  o.Arc().oArcEnd = e;
  o.Arc().oArcCXY = c;
  o.Arc().oArcOrient = orient;
  return o;
}

// One step, one layer in inch, symbol 0 a round pen of width 0.2.
TVectCam Job(const std::vector<TVectObject>& aObjs) {
  TVectCam cam;
  cam.CamSteps.resize(1);
  cam.CamSteps[0].StepLayers.resize(1);
  TVectLayer& lyr = cam.CamSteps[0].StepLayers[0];
  lyr.LyrVectSymbols.resize(1);
  VM::Create_TVectSymbol(lyr.LyrVectSymbols[0], "r", stEllipse, 0);
  lyr.LyrVectSymbols[0].Ellipse().ellipseRadX = 0.1;
  TVectQueryer::GetMinMax_TVectSymbol01(lyr.LyrVectSymbols[0], uInch, nullptr, nullptr, nullptr);
  lyr.LyrBlocks.resize(1);
  lyr.LyrBlocks[0].lbBooleanLayers.resize(1);
  for (const auto& o : aObjs) lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.Add(o);
  return cam;
}

TVectLayer& Layer(TVectCam& cam) { return cam.CamSteps[0].StepLayers[0]; }

std::vector<TVectObject*> Objects(TVectCam& cam) {
  std::vector<TVectObject*> v;
  for (auto& bl : Layer(cam).LyrBlocks[0].lbBooleanLayers)
    for (auto* p = bl.BLyrObjects.head(); p; p = p->next) v.push_back(p);
  return v;
}

TFPoint StartOf(const TVectObject& o) { return o.ObjType == otLine ? o.Line().oLineSXY : o.Arc().oArcStart; }
TFPoint EndOf(const TVectObject& o) { return o.ObjType == otLine ? o.Line().oLineEXY : o.Arc().oArcEnd; }

void ExpectPoint(const TFPoint& a, double x, double y) {
  EXPECT_NEAR(a.X, x, 1e-9);
  EXPECT_NEAR(a.Y, y, 1e-9);
}

// No object keeps a scratch mark once an operation is over.
void ExpectNoScratchMarks(TVectCam& cam) {
  for (TVectObject* p : Objects(cam)) {
    if (p->ObjType != otShape) {
      EXPECT_EQ(p->objDummy, -1);
    }
    EXPECT_FALSE(p->objStates.Contains(ssUsed));
  }
}

// The poly-line points of a mix list, in order.
std::vector<TFPoint> PolyPoints(const TVectSymbol& s) {
  std::vector<TFPoint> v;
  for (const TLineCurve* c = s.MixList().MixPoly.head(); c; c = c->next)
    if (c->lLineType == ltPolyLine)
      for (int32_t k = 0; k < c->PolyLine().lPtNum; ++k) v.push_back(c->PolyLine().lPoints[k]);
  return v;
}

class VectManagerChains : public ::testing::Test {
 protected:
  void SetUp() override { Mgr = TVectManager::Create(); }
  void TearDown() override { TVectManager::Release(); }
  TVectManager* Mgr = nullptr;
};

TEST_F(VectManagerChains, LinesAndArcsAreJoinedInOrderAndTurned) {
  // A line, a quarter arc, a line stored backwards, and a stranger.
  TVectCam cam = Job({Line({0, 0}, {1, 0}), Arc({1, 0}, {2, 1}, {1, 1}, oCCW), Line({2, 3}, {2, 1}),
                      Line({10, 10}, {11, 10})});
  const auto objs = Objects(cam);
  VM::TLineArcList chain;
  ASSERT_TRUE(VM::AddObjectStates_ContinuedLines(cam, 0, 0, {0, 0}, {ssMarked}, chain, 0.0001));
  ASSERT_EQ(chain.size(), 3u);
  // The end-side run comes first, the picked line last; every piece now
  // starts where the one before ends.
  EXPECT_EQ(chain[0], objs[2]);
  EXPECT_EQ(chain[1], objs[1]);
  EXPECT_EQ(chain[2], objs[0]);
  for (std::size_t i = 1; i < chain.size(); ++i) ExpectPoint(StartOf(*chain[i]), EndOf(*chain[i - 1]).X, EndOf(*chain[i - 1]).Y);
  ExpectPoint(StartOf(*chain[0]), 2, 3);
  ExpectPoint(EndOf(*chain[2]), 0, 0);
  EXPECT_EQ(objs[1]->Arc().oArcOrient, oCW);  // a turned arc keeps its course
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(objs[i]->objStates.Contains(ssMarked));
  EXPECT_FALSE(objs[3]->objStates.Contains(ssMarked));
  ExpectNoScratchMarks(cam);

  // As one point run: the joints are written once, the arc points lie on
  // its circle, and the run ends at the far end.
  TDynFPoints pts;
  EXPECT_TRUE(Mgr->LineArcObjectListToTDynFPoints(chain, pts));
  ASSERT_GE(pts.size(), 5u);
  ExpectPoint(pts.front(), 2, 3);
  ExpectPoint(pts[1], 2, 1);
  ExpectPoint(pts[pts.size() - 2], 1, 0);
  ExpectPoint(pts.back(), 0, 0);
  for (std::size_t i = 1; i < pts.size(); ++i)
    EXPECT_GT(std::hypot(pts[i].X - pts[i - 1].X, pts[i].Y - pts[i - 1].Y), 1e-9) << i;
  for (std::size_t i = 1; i + 1 < pts.size(); ++i)
    EXPECT_NEAR(std::hypot(pts[i].X - 1, pts[i].Y - 1), 1.0, 1e-9) << i;
  // The arc runs clockwise from (2, 1) to (1, 0): below and right of the centre.
  for (std::size_t i = 2; i + 2 < pts.size(); ++i) {
    EXPECT_GT(pts[i].X, 1.0);
    EXPECT_LT(pts[i].Y, 1.0);
  }
}

TEST_F(VectManagerChains, TwoTouchingLinesGiveThreePoints) {
  TVectCam cam = Job({Line({0, 0}, {1, 0}), Line({2, 0}, {1, 0})});
  VM::TLineArcList chain = Objects(cam);
  TDynFPoints pts;
  EXPECT_TRUE(Mgr->LineArcObjectListToTDynFPoints(chain, pts));
  ASSERT_EQ(pts.size(), 3u);
  ExpectPoint(pts[0], 0, 0);
  ExpectPoint(pts[1], 1, 0);
  ExpectPoint(pts[2], 2, 0);
  // The first two points turn round when the second line touches the first
  // point instead.
  TVectCam cam2 = Job({Line({0, 0}, {1, 0}), Line({0, 0}, {-1, 0})});
  EXPECT_TRUE(Mgr->LineArcObjectListToTDynFPoints(Objects(cam2), pts));
  ASSERT_EQ(pts.size(), 3u);
  ExpectPoint(pts[0], 1, 0);
  ExpectPoint(pts[2], -1, 0);
  EXPECT_FALSE(Mgr->LineArcObjectListToTDynFPoints({}, pts));
  EXPECT_TRUE(pts.empty());
}

TEST_F(VectManagerChains, ReversedSecondLineIsTurned) {
  TVectCam cam = Job({Line({0, 0}, {1, 0}), Line({1, 1}, {1, 0})});
  const auto objs = Objects(cam);
  VM::LineArcObjectListStartEndReOrder(objs);
  ExpectPoint(objs[1]->Line().oLineSXY, 1, 0);
  ExpectPoint(objs[1]->Line().oLineEXY, 1, 1);
  // A first line stored backwards is turned too.
  TVectCam cam2 = Job({Line({1, 0}, {0, 0}), Line({1, 0}, {1, 1})});
  const auto objs2 = Objects(cam2);
  VM::LineArcObjectListStartEndReOrder(objs2);
  ExpectPoint(objs2[0]->Line().oLineEXY, 1, 0);
  ExpectPoint(objs2[1]->Line().oLineSXY, 1, 0);
}

TEST_F(VectManagerChains, GapEndsTheChain) {
  TVectCam cam = Job({Line({0, 0}, {1, 0}), Line({1, 0}, {2, 0}), Line({2.01, 0}, {3, 0})});
  const auto objs = Objects(cam);
  VM::TLineArcList chain;
  EXPECT_TRUE(VM::AddObjectStates_ContinuedLines(cam, 0, 0, {0, 0}, {ssSel}, chain, 0.0001));
  EXPECT_EQ(chain.size(), 2u);
  EXPECT_TRUE(objs[1]->objStates.Contains(ssSel));
  EXPECT_FALSE(objs[2]->objStates.Contains(ssSel));
  // A lone line is a chain of one: false, but it is still marked.
  EXPECT_FALSE(VM::AddObjectStates_ContinuedLines(cam, 0, 0, {3, 0}, {ssMarked}, chain, 0.0001));
  EXPECT_EQ(chain.size(), 1u);
  EXPECT_TRUE(objs[2]->objStates.Contains(ssMarked));
  ExpectNoScratchMarks(cam);
}

TEST_F(VectManagerChains, ContinuedLinesStateMembers) {
  // B2 repeats B backwards: the add variant marks it but lists it once.
  TVectCam cam = Job({Line({0, 0}, {1, 0}), Line({1, 0}, {2, 0}), Line({2, 0}, {1, 0}), Line({5, 5}, {6, 5})});
  const auto objs = Objects(cam);
  VM::TLineArcList chain;
  ASSERT_TRUE(VM::AddObjectStates_ContinuedLines(cam, 0, 0, {0, 0}, {ssSel, ssMarked}, chain, 0.0001));
  EXPECT_EQ(chain.size(), 2u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(objs[i]->objStates.Contains(ssSel)) << i;
  // The delete variant lists every object and removes only aStates.
  ASSERT_TRUE(VM::DelObjectStates_ContinuedLines(cam, 0, 0, {0, 0}, {ssSel}, chain, 0.0001));
  EXPECT_EQ(chain.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(objs[i]->objStates.Contains(ssSel)) << i;
    EXPECT_TRUE(objs[i]->objStates.Contains(ssMarked)) << i;
  }
  // Deleted objects are not walked into.
  objs[1]->objStates.Include(ssDel);
  objs[2]->objStates.Include(ssDel);
  EXPECT_FALSE(VM::AddObjectStates_ContinuedLines(cam, 0, 0, {0, 0}, {ssSel}, chain, 0.0001));
  // Nothing under the point, indexes out of range: false, empty list.
  chain.assign(1, objs[3]);
  EXPECT_FALSE(VM::AddObjectStates_ContinuedLines(cam, 0, 0, {50, 50}, {ssSel}, chain, 0.0001));
  EXPECT_TRUE(chain.empty());
  EXPECT_FALSE(VM::DelObjectStates_ContinuedLines(cam, 1, 0, {0, 0}, {ssSel}, chain, 0.0001));
  EXPECT_FALSE(VM::AddObjectStates_ContinuedLines(cam, 0, -1, {0, 0}, {ssSel}, chain, 0.0001));
  ExpectNoScratchMarks(cam);
}

TEST_F(VectManagerChains, ClosedSquareBecomesOneMixPolygon) {
  // The four sides out of order, two stored backwards.
  TVectCam cam = Job({Line({0, 0}, {1, 0}), Line({1, 1}, {0, 1}), Line({1, 1}, {1, 0}), Line({0, 0}, {0, 1}),
                      Line({5, 5}, {6, 5})});
  ASSERT_TRUE(Mgr->Convert_ContinueLineArcsToMixPolygon(cam, 0, 0, true));
  const auto objs = Objects(cam);
  ASSERT_EQ(objs.size(), 6u);
  const TVectObject& added = *objs[5];
  ASSERT_EQ(added.ObjType, otShape);
  const TVectSymbol& symb = Layer(cam).LyrVectSymbols.at(added.objVectSymbId);
  EXPECT_EQ(symb.srSymbTp, stMixPolygon);
  EXPECT_EQ(symb.srName.value_or(""), "mxPlg");
  const auto pts = PolyPoints(symb);
  ASSERT_EQ(pts.size(), 8u);
  // Each side gives its two corners, so every joint stands twice and the
  // ring closes on its first corner.
  for (std::size_t i = 1; i + 1 < pts.size(); i += 2) ExpectPoint(pts[i + 1], pts[i].X, pts[i].Y);
  ExpectPoint(pts.back(), pts.front().X, pts.front().Y);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(objs[i]->objStates.Contains(ssDel)) << i;
  // The stray line is an open chain of one: kept as it was.
  EXPECT_FALSE(objs[4]->objStates.Contains(ssDel));
  ExpectNoScratchMarks(cam);
}

// The chain rule spelt out plainly: from each free line or arc in layer
// order, walk first from its start and then from its end, each step taking
// the first object in layer order (not deleted, not yet in this walk) with
// an end within the tolerance, its start tried first. A closed chain
// becomes a mix polygon and its objects are deleted. Every step looks at every object.
std::vector<TVectSymbol> PlainChainPolygons(TVectCam& cam, double aTol) {
  std::vector<TVectObject*> all = Objects(cam);
  const auto dist = [](TFPoint a, TFPoint b) { return std::hypot(a.X - b.X, a.Y - b.Y); };
  const auto same = [](TFPoint a, TFPoint b) { return TM2dQueryer::IsEqual_TFPoint(a, b); };
  std::vector<bool> used(all.size(), false);
  std::vector<TVectSymbol> polygons;
  for (std::size_t i = 0; i < all.size(); ++i) {
    TVectObject& first = *all[i];
    if (first.ObjType == otShape || first.objStates.Contains(ssDel) || used[i]) continue;
    std::vector<bool> taken(all.size(), false);
    taken[i] = true;
    std::vector<TVectObject*> visited{&first}, runs[2];
    for (int side = 0; side < 2; ++side) {
      TFPoint cur = side == 0 ? StartOf(first) : EndOf(first);
      const TVectObject* lastPut = nullptr;
      for (;;) {
        std::size_t k = 0;
        TFPoint next;
        for (; k < all.size(); ++k) {
          const TVectObject& p = *all[k];
          if (taken[k] || p.ObjType == otShape || p.objStates.Contains(ssDel)) continue;
          if (dist(StartOf(p), cur) <= aTol) {
            next = EndOf(p);
            break;
          }
          if (dist(EndOf(p), cur) <= aTol) {
            next = StartOf(p);
            break;
          }
        }
        if (k == all.size()) break;
        taken[k] = true;
        visited.push_back(all[k]);
        const TVectObject& p = *all[k];
        const bool repeats = lastPut && lastPut->ObjType == p.ObjType &&
                             ((same(StartOf(p), StartOf(*lastPut)) && same(EndOf(p), EndOf(*lastPut))) ||
                              (same(StartOf(p), EndOf(*lastPut)) && same(EndOf(p), StartOf(*lastPut))));
        if (!repeats) {
          runs[side].push_back(all[k]);
          lastPut = all[k];
        }
        cur = next;
      }
    }
    std::vector<TVectObject*> chain(runs[1].rbegin(), runs[1].rend());
    chain.push_back(&first);
    chain.insert(chain.end(), runs[0].begin(), runs[0].end());
    for (TVectObject* p : visited)
      for (std::size_t k = 0; k < all.size(); ++k)
        if (all[k] == p) used[k] = true;
    VM::LineArcObjectListStartEndReOrder(chain);
    TVectSymbol symb;
    if (!VM::LineArcObjectListToMixPolygon(chain, symb, true, false, std::string())) continue;
    polygons.push_back(std::move(symb));
    for (TVectObject* p : visited) p->objStates.Include(ssDel);
  }
  return polygons;
}

// A mix polygon's pieces as points: the poly-line points, and for an arc its
// start, end and centre.
std::vector<TFPoint> OutlinePieces(const TVectSymbol& s) {
  std::vector<TFPoint> v;
  for (const TLineCurve* c = s.MixList().MixPoly.head(); c; c = c->next) {
    if (c->lLineType == ltPolyLine)
      for (int32_t k = 0; k < c->PolyLine().lPtNum; ++k) v.push_back(c->PolyLine().lPoints[k]);
    if (c->lLineType == ltArc) {
      v.push_back(c->Arc().lArcSXY);
      v.push_back(c->Arc().lArcEXY);
      v.push_back(c->Arc().lArcCXY);
    }
  }
  return v;
}

TEST_F(VectManagerChains, ChainsOfAShuffledLayerFollowTheChainRule) {
  // Short lines and arcs between the nodes of a small grid (so that many
  // chains branch and cross), some ends moved by less than the search
  // tolerance, a few deleted objects, closed squares, long open runs and
  // long closed rings of lines and arcs, two boolean layers, all in a
  // shuffled order; the conversion gives the polygons the plain rule gives,
  // in the same order, point for point. The layouts lie near the origin, in
  // fine steps, and far from it: across and far beyond ten thousand inch,
  // where cell numbers of the search grid pass 2^30, and at 10^15 inch,
  // where they pass 2^53 (the doubles there lie half an inch apart).
  struct TLayout {
    const char* Name;
    TFPoint Origin;
    double Step;  // between grid nodes
  };
  const TLayout layouts[] = {
      {"near the origin", {0, 0}, 0.5},
      {"micrometre steps", {-3.25, 7.5}, 0.0004},
      {"across ten thousand inch", {10737.0, -10737.5}, 0.5},
      {"far away", {1.0e6, -2.5e7}, 0.5},
      {"far away in micrometre steps", {-4.0e5, 1.2e5}, 0.0004},
      {"beyond 2^53 cells", {-3.0e15, 2.0e15}, 0.5},
  };
  const double tol = 0.00001;  // the conversion's search tolerance in inch
  for (const TLayout& lay : layouts) {
    SCOPED_TRACE(lay.Name);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> node(0, 9), jitter(-4, 4), kind(0, 9), length(2, 30);
    const auto at = [&lay](double i, double j) { return TFPoint{lay.Origin.X + i * lay.Step, lay.Origin.Y + j * lay.Step}; };
    const auto piece = [&](TFPoint a, TFPoint b) {
      return kind(rng) < 8 ? Line(a, b) : Arc(a, b, {(a.X + b.X) / 2.0, (a.Y + b.Y) / 2.0}, kind(rng) < 5 ? oCW : oCCW);
    };
    std::size_t polygons = 0;
    for (int round = 0; round < 8; ++round) {
      std::vector<TVectObject> objs;
      for (int k = 0; k < 60; ++k) {
        const int i = node(rng), j = node(rng);
        const bool across = kind(rng) < 5;
        TFPoint a = at(i, j);
        TFPoint b = kind(rng) == 0 ? at(i + 1, j + 1) : at(i + (across ? 1 : 0), j + (across ? 0 : 1));
        // Within the tolerance of the node, at times across a grid cell edge.
        b.X += jitter(rng) * tol / 5.0;
        TVectObject o = piece(a, b);
        if (kind(rng) == 0) o.objStates.Include(ssDel);
        objs.push_back(o);
      }
      // Closed squares among them, so that every round makes polygons.
      for (int k = 0; k < 15; ++k) {
        const int i = node(rng), j = node(rng);
        const TFPoint q[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
        for (int s = 0; s < 4; ++s) objs.push_back(Line(q[s], q[(s + 1) % 4]));
      }
      // A long open run up and to the right, and a long closed ring (a
      // staircase up and a straight way back), both beside the grid.
      const int run = length(rng), ring = length(rng);
      for (int k = 0; k < run; ++k) objs.push_back(piece(at(12 + k, 12 + k % 2), at(13 + k, 12 + (k + 1) % 2)));
      for (int k = 0; k < ring; ++k) {
        objs.push_back(piece(at(-2 - k, -2 - k), at(-3 - k, -2 - k)));
        objs.push_back(piece(at(-3 - k, -2 - k), at(-3 - k, -3 - k)));
      }
      objs.push_back(piece(at(-2 - ring, -2 - ring), at(-2, -2 - ring)));
      objs.push_back(piece(at(-2, -2 - ring), at(-2, -2)));
      std::shuffle(objs.begin(), objs.end(), rng);
      // The second half of the objects in a boolean layer of its own.
      const std::size_t half = objs.size() / 2;
      const auto make = [&objs, half]() {
        TVectCam c = Job(std::vector<TVectObject>(objs.begin(), objs.begin() + static_cast<std::ptrdiff_t>(half)));
        TBooleanLayer& second = Layer(c).LyrBlocks[0].lbBooleanLayers.emplace_back();
        second.BLyrBool = baNot;
        for (std::size_t k = half; k < objs.size(); ++k) second.BLyrObjects.Add(objs[k]);
        return c;
      };
      TVectCam cam = make();
      TVectCam plain = make();
      std::vector<std::vector<TFPoint>> expected;
      for (const TVectSymbol& symb : PlainChainPolygons(plain, tol)) expected.push_back(OutlinePieces(symb));
      Mgr->Convert_ContinueLineArcsToMixPolygon(cam, 0, 0, true);
      std::vector<std::vector<TFPoint>> got;
      for (TVectObject* p : Objects(cam))
        if (p->ObjType == otShape) got.push_back(OutlinePieces(Layer(cam).LyrVectSymbols.at(p->objVectSymbId)));
      ASSERT_EQ(got.size(), expected.size()) << round;
      polygons += got.size();
      for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), expected[i].size()) << round << " " << i;
        for (std::size_t k = 0; k < got[i].size(); ++k) {
          EXPECT_EQ(got[i][k].X, expected[i][k].X) << round << " " << i << " " << k;
          EXPECT_EQ(got[i][k].Y, expected[i][k].Y) << round << " " << i << " " << k;
        }
      }
      // The objects the plain rule deletes are the ones the conversion deletes.
      const auto mine = Objects(cam), theirs = Objects(plain);
      for (std::size_t k = 0; k < objs.size(); ++k)
        EXPECT_EQ(mine[k]->objStates.Contains(ssDel), theirs[k]->objStates.Contains(ssDel)) << round << " " << k;
      ExpectNoScratchMarks(cam);
    }
    EXPECT_GT(polygons, 20u);
  }
}

TEST_F(VectManagerChains, OpenChainMakesNoPolygonAndKeepsItsObjects) {
  TVectCam cam = Job({Line({0, 0}, {0, 1}), Line({0, 0}, {1, 0}), Line({1, 0}, {1, 1})});
  EXPECT_FALSE(Mgr->Convert_ContinueLineArcsToMixPolygon(cam, 0, 0, true));
  const auto objs = Objects(cam);
  ASSERT_EQ(objs.size(), 3u);
  for (TVectObject* p : objs) EXPECT_FALSE(p->objStates.Contains(ssDel));
  ExpectNoScratchMarks(cam);
  EXPECT_FALSE(Mgr->Convert_ContinueLineArcsToMixPolygon(cam, 0, 3, false));
}

TEST_F(VectManagerChains, LineAndArcClosedChainKeepsTheArc) {
  // A half disc: the diameter and the arc back.
  TVectCam cam = Job({Line({-1, 0}, {1, 0}), Arc({-1, 0}, {1, 0}, {0, 0}, oCW)});
  ASSERT_TRUE(Mgr->Convert_ContinueLineArcsToMixPolygon(cam, 0, 0, false));
  const TVectSymbol& symb = Layer(cam).LyrVectSymbols.at(Objects(cam).back()->objVectSymbId);
  int arcs = 0;
  for (const TLineCurve* c = symb.MixList().MixPoly.head(); c; c = c->next)
    if (c->lLineType == ltArc) {
      ++arcs;
      ExpectPoint(c->Arc().lArcSXY, 1, 0);
      ExpectPoint(c->Arc().lArcEXY, -1, 0);
      EXPECT_EQ(c->Arc().lArcOrient, oCCW);
    }
  EXPECT_EQ(arcs, 1);
}

TEST_F(VectManagerChains, ZeroLengthLineLeavesTheList) {
  TVectCam cam = Job({Line({0, 0}, {1, 0}), Line({1, 0}, {1, 0}), Line({1, 0}, {0, 1}), Line({0, 1}, {0, 0})});
  VM::TLineArcList chain = Objects(cam);
  TVectSymbol symb;
  ASSERT_TRUE(VM::LineArcObjectListToMixPolygon(chain, symb, true, false, "tri"));
  EXPECT_EQ(chain.size(), 3u);
  EXPECT_EQ(symb.srName.value_or(""), "tri");
  EXPECT_EQ(PolyPoints(symb).size(), 6u);
  // Open and not allowed to be: an empty mix polygon and false; allowed: built.
  VM::TLineArcList open{Objects(cam)[0], Objects(cam)[2]};
  EXPECT_FALSE(VM::LineArcObjectListToMixPolygon(open, symb, true, false, ""));
  EXPECT_EQ(symb.srSymbTp, stMixPolygon);
  EXPECT_TRUE(symb.MixList().MixPoly.IsEmpty());
  EXPECT_TRUE(VM::LineArcObjectListToMixPolygon(open, symb, true, true, ""));
  EXPECT_EQ(PolyPoints(symb).size(), 4u);
}

TEST_F(VectManagerChains, BufferedChainsFollowTheDCode) {
  // One chain per D-code, each an L of two lines, drawn with width 0.2.
  const double space = 0.05;
  double firstSide = 0;
  for (int32_t dcode : {0, 1, 2}) {
    TVectCam cam = Job({Line({0, 0}, {10, 0}, dcode), Line({10, 0}, {10, 10}, dcode)});
    ASSERT_TRUE(Mgr->Convert_ContinueLineArcsToBufferedMixPolyLine(cam, 0, 0, -space, false)) << dcode;
    const auto objs = Objects(cam);
    ASSERT_EQ(objs.size(), 3u);
    const TVectSymbol& symb = Layer(cam).LyrVectSymbols.at(objs[2]->objVectSymbId);
    EXPECT_EQ(symb.srSymbTp, stMixPolyLine);
    EXPECT_DOUBLE_EQ(symb.srLineWidth, 0.2);
    const auto pts = PolyPoints(symb);
    ASSERT_GE(pts.size(), 3u);
    // The chain runs (10, 10) - (10, 0) - (0, 0). Its ends: on the centre
    // line for D-code 0; moved 0.15 (half the width plus the space) to one
    // side for 1 and to the other for 2.
    const double off = dcode == 0 ? 0.0 : 0.1 + space;
    const double side = std::fabs(pts.front().X - 10);
    EXPECT_NEAR(side, off, 1e-9);
    EXPECT_NEAR(pts.front().Y, 10, 1e-9);
    EXPECT_NEAR(pts.back().X, 0, 1e-9);
    EXPECT_NEAR(std::fabs(pts.back().Y), off, 1e-9);
    if (dcode == 1) firstSide = pts.front().X - 10;
    if (dcode == 2) {
      EXPECT_LT(firstSide * (pts.front().X - 10), 0.0);
    }
    ExpectNoScratchMarks(cam);
  }
}

TEST_F(VectManagerChains, PolyLinesSplitIntoLinesAndArcs) {
  TVectCam cam = Job({});
  TVectLayer& lyr = Layer(cam);
  TVectSymbol poly;
  VM::TDynFPointsToTVectSymbol_StPolyLine({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, poly, "pl");
  poly.srLineWidth = 0.02;
  TVectSymbol mix;
  VM::Create_TVectSymbol(mix, "mx", stMixPolyLine, 0);
  mix.srLineWidth = 0.02;
  VM::Add_TLineCuveList01(mix.MixList().MixPoly, {0, 0});
  VM::Add_TLineCuveList01(mix.MixList().MixPoly, {1, 0});
  VM::Add_TLineCuveList01(mix.MixList().MixPoly, {2, 0});
  VM::Add_TLineCuveList02(mix.MixList().MixPoly, {2, 0}, {3, 1}, {2, 1}, oCCW);
  lyr.LyrVectSymbols.push_back(poly);
  lyr.LyrVectSymbols.push_back(mix);
  for (int32_t id : {1, 1, 2}) {
    TVectObject o;
    o.objVectSymbId = id;
    o.Shape().oCXY = {10, 0};
    o.objStates.Include(ssMarked);
    lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.Add(o);
  }
  std::vector<std::string> logs;
  Mgr->FOnOutputLogInfo = [&](const std::string& s) { logs.push_back(s); };
  ASSERT_TRUE(Mgr->Convert_XXXPolyLineToLineArcObject(cam, 0, 0, true));
  Mgr->FOnOutputLogInfo = nullptr;
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0], " [ 0 / 0 ] ( 3 ) XXXPolyLine Convert To Lines/Arcs.");
  // One pen "el" of radius 0.01 serves all three sources.
  ASSERT_EQ(lyr.LyrVectSymbols.size(), 4u);
  EXPECT_EQ(lyr.LyrVectSymbols[3].srName.value_or(""), "el");
  EXPECT_DOUBLE_EQ(lyr.LyrVectSymbols[3].Ellipse().ellipseRadX, 0.01);
  const auto objs = Objects(cam);
  ASSERT_EQ(objs.size(), 3u + 4 + 4 + 4);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(objs[i]->objStates.Contains(ssDel));
  for (int i = 0; i < 4; ++i) {
    const TVectObject& l = *objs[3 + i];
    ASSERT_EQ(l.ObjType, otLine);
    EXPECT_EQ(l.objVectSymbId, 3);
    EXPECT_TRUE(l.objStates.Contains(ssMarked));  // a copy of its source
    ExpectPoint(l.Line().oLineSXY, 10 + i, 0);
    ExpectPoint(l.Line().oLineEXY, 11 + i, 0);
  }
  // The mix poly-line: two lines, a zero-length connecting line, the arc.
  const TVectObject* m = objs[11];
  ASSERT_EQ(m[0].ObjType, otLine);
  ExpectPoint(objs[11]->Line().oLineSXY, 10, 0);
  ExpectPoint(objs[12]->Line().oLineEXY, 12, 0);
  ASSERT_EQ(objs[13]->ObjType, otLine);
  ExpectPoint(objs[13]->Line().oLineSXY, 12, 0);
  ExpectPoint(objs[13]->Line().oLineEXY, 12, 0);
  ASSERT_EQ(objs[14]->ObjType, otArc);
  ExpectPoint(objs[14]->Arc().oArcStart, 12, 0);
  ExpectPoint(objs[14]->Arc().oArcEnd, 13, 1);
  ExpectPoint(objs[14]->Arc().oArcCXY, 12, 1);
  EXPECT_EQ(objs[14]->Arc().oArcEndType, leRound);
  EXPECT_FALSE(Mgr->Convert_XXXPolyLineToLineArcObject(cam, 2, 0, false));
}

TEST_F(VectManagerChains, PlaceholdersConvertNothing) {
  TVectCam cam = Job({Line({0, 0}, {1, 0})});
  EXPECT_FALSE(VM::Convert_BezierPolyLineToLineObject(cam, 0, 0, true));
  EXPECT_FALSE(Objects(cam)[0]->objStates.Contains(ssDel));
  lumitra::TLineCurveList in, out;
  for (int i = 0; i < 3; ++i) VM::Add_TLineCuveList02(in, {0, 0}, {1, 1}, {1, 0}, oCCW);
  VM::Add_TLineCuveList01(out, {5, 5});
  VM::ArcPolygonBuffer(in, out);
  EXPECT_TRUE(out.IsEmpty());
}

}  // namespace
