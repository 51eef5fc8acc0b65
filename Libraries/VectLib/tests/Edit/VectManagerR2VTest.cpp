// The traced outline tree becoming a layer of polygons or a symbol group.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "M2dManager.h"
#include "M2dQueryer.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectShapeEncoder.h"

namespace {

using VM = TVectManager;

// A node with a square outline of side aSize at (aX, aY) in pixels; the
// outline's first point identifies the node in the layer.
TR2vSymbol Node(TIslandHole aKind, double aX, double aY, double aSize) {
  TR2vSymbol n;
  n.R2vIslandHole = aKind;
  for (TFPoint p : {TFPoint{aX, aY}, TFPoint{aX + aSize, aY}, TFPoint{aX + aSize, aY + aSize}, TFPoint{aX, aY + aSize}})
    n.R2VPoints.Add(p.X, p.Y);
  return n;
}

TR2vSymbol& AddChild(TR2vSymbol& aParent, TR2vSymbol aChild) { return *aParent.TreeChilds.Add(std::move(aChild)); }

// Every object of the layer in drawing order with its boolean mode.
struct TDrawn {
  TBooleanMode Mode;
  const TVectSymbol* Symbol;
};
std::vector<TDrawn> DrawingOrder(const TVectLayer& aLayer) {
  std::vector<TDrawn> out;
  for (const TLayerBlock& b : aLayer.LyrBlocks)
    for (const TBooleanLayer& bl : b.lbBooleanLayers)
      for (const TVectObject& o : bl.BLyrObjects) out.push_back({bl.BLyrBool, &aLayer.LyrVectSymbols.at(o.objVectSymbId)});
  return out;
}

TFPoint FirstPoint(const TVectSymbol& s) { return s.PointList().Points.head()->XY; }

class VectManagerR2VTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectManager> FManager;
  // The pixel-to-inch factor at 0.011 mm per pixel (1 inch = 25.3998 mm).
  const double FInchPerPixel = 0.011 / 25.3998;
};

TEST_F(VectManagerR2VTest, TracedTreeBecomesAlternatingBooleanLayersInNestingOrder) {
  // The usual picture: the background is one top-level hole holding two
  // islands, the first of which has a hole with an island inside it.
  TR2vSymbol root;
  root.R2vName = "logo.png";
  TR2vSymbol& background = AddChild(root, Node(ihHole, 0, 0, 4000));
  TR2vSymbol& islandA = AddChild(background, Node(ihIsland, 1000, 2000, 1000));
  TR2vSymbol& holeA = AddChild(islandA, Node(ihHole, 1100, 2100, 800));
  AddChild(holeA, Node(ihIsland, 1200, 2200, 100));
  AddChild(background, Node(ihIsland, 3000, 100, 500));

  TVectLayer layer;
  FManager->R2VTreeObjectToTVectLayer(root, layer, uInch, 0.011);

  EXPECT_EQ(layer.LyrName, "logo.png");
  EXPECT_EQ(layer.LyrDataUnit, uInch);
  EXPECT_EQ(layer.LyrDataSource, vtNewCreated);
  ASSERT_EQ(layer.LyrBlocks.size(), 1u);
  const TDynBooleanLayers& bls = layer.LyrBlocks[0].lbBooleanLayers;
  // Background (hole), island A, its hole, the island in that hole, then
  // the second island: each hole follows the island it lies in and comes
  // before the island inside it, so clearing it never touches another
  // island; consecutive islands share a boolean layer.
  const std::vector<TBooleanMode> modes = {baNot, baOr, baNot, baOr};
  ASSERT_EQ(bls.size(), modes.size());
  for (std::size_t i = 0; i < modes.size(); ++i) EXPECT_EQ(bls[i].BLyrBool, modes[i]) << i;
  EXPECT_EQ(bls[3].BLyrObjects.Count(), 2u);

  const std::vector<TDrawn> drawn = DrawingOrder(layer);
  const std::vector<TFPoint> expectFirst = {{0, 0}, {1000, 2000}, {1100, 2100}, {1200, 2200}, {3000, 100}};
  ASSERT_EQ(drawn.size(), expectFirst.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_EQ(drawn[i].Symbol->srSymbTp, stPolygon);
    EXPECT_EQ(drawn[i].Symbol->srName, std::optional<std::string>("Plg"));
    EXPECT_EQ(drawn[i].Symbol->srIslandHole, ihIsland) << "holes are clear boolean layers, not hole symbols";
    EXPECT_DOUBLE_EQ(FirstPoint(*drawn[i].Symbol).X, expectFirst[i].X * FInchPerPixel) << i;
    EXPECT_DOUBLE_EQ(FirstPoint(*drawn[i].Symbol).Y, expectFirst[i].Y * FInchPerPixel) << i;
  }
  // Pixel (1000, 2000) in inch.
  EXPECT_NEAR(FirstPoint(*drawn[1].Symbol).X, 0.4330743, 1e-7);
  EXPECT_NEAR(FirstPoint(*drawn[1].Symbol).Y, 0.8661486, 1e-7);

  // Objects are zeroed shapes at (0, 0): the points are the positions.
  for (const TBooleanLayer& bl : bls)
    for (const TVectObject& o : bl.BLyrObjects) {
      EXPECT_EQ(o.ObjType, otShape);
      EXPECT_DOUBLE_EQ(o.Shape().oCXY.X, 0.0);
      EXPECT_EQ(o.objStepRepeat.srNX, 0);
      EXPECT_TRUE(o.objStates.IsEmpty());
    }
  EXPECT_EQ(layer.LyrVectSymbols.size(), 5u);
}

TEST_F(VectManagerR2VTest, EveryHoleIsDrawnBetweenItsIslandAndTheNextUnrelatedShape) {
  // A deeper tree with siblings at every level: the drawing order must be
  // the pre-order of the tree, i.e. every node's subtree is one contiguous
  // run right after the node.
  TR2vSymbol root;
  std::map<double, std::pair<double, int>> parentOf;  // node id -> (parent id, depth)
  double next = 1;
  std::vector<std::pair<TR2vSymbol*, int>> frontier{{&root, 0}};
  while (!frontier.empty()) {
    auto [node, depth] = frontier.back();
    frontier.pop_back();
    if (depth == 6) continue;
    const double parentId = node == &root ? 0 : node->R2VPoints.First().X;
    for (int k = 0; k < 3; ++k) {
      TR2vSymbol& child = AddChild(*node, Node(depth % 2 == 0 ? ihHole : ihIsland, next, 0, 1));
      parentOf[next] = {parentId, depth + 1};
      next += 1;
      frontier.push_back({&child, depth + 1});
    }
  }
  TVectLayer layer;
  FManager->R2VTreeObjectToTVectLayer(root, layer, uMM, 1.0);  // one pixel = one millimetre
  const std::vector<TDrawn> drawn = DrawingOrder(layer);
  ASSERT_EQ(drawn.size(), parentOf.size());
  std::vector<double> path;  // ids on the way down to the current node
  for (const TDrawn& d : drawn) {
    const double id = FirstPoint(*d.Symbol).X;
    const auto [parent, depth] = parentOf.at(id);
    path.resize(static_cast<std::size_t>(depth - 1));
    // The parent is the node drawn last at the depth above.
    EXPECT_EQ(path.empty() ? 0.0 : path.back(), parent) << "node " << id;
    path.push_back(id);
    EXPECT_EQ(d.Mode, depth % 2 == 1 ? baNot : baOr);
  }
}

TEST_F(VectManagerR2VTest, NodesWithoutPointsShortOutlinesAndNames) {
  TR2vSymbol root;  // no name, no points
  TR2vSymbol& holder = AddChild(root, TR2vSymbol{});  // no points, but children
  TR2vSymbol line;  // a one-pixel line: two points
  line.R2vIslandHole = ihIsland;
  line.R2VPoints.Add(5, 5);
  line.R2VPoints.Add(6, 5);
  AddChild(holder, std::move(line));
  AddChild(holder, Node(ihHole, 10, 10, 2));

  TVectLayer layer;
  FManager->R2VTreeObjectToTVectLayer(root, layer, uMM, 0.5);
  EXPECT_EQ(layer.LyrName, "r2v");
  const std::vector<TDrawn> drawn = DrawingOrder(layer);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].Symbol->PointList().Points.Count(), 2u);  // kept as traced
  EXPECT_DOUBLE_EQ(drawn[0].Symbol->PointList().Points.tail()->XY.X, 3.0);
  EXPECT_EQ(drawn[1].Mode, baNot);

  // Only the root's name is used; an empty tree gives one empty block.
  TR2vSymbol empty;
  empty.R2vName = "blank.bmp";
  FManager->R2VTreeObjectToTVectLayer(empty, layer, uInch, 0.011);
  EXPECT_EQ(layer.LyrName, "blank.bmp");
  EXPECT_TRUE(layer.LyrVectSymbols.empty());
  ASSERT_EQ(layer.LyrBlocks.size(), 1u);
  EXPECT_TRUE(layer.LyrBlocks[0].lbBooleanLayers.empty());
  EXPECT_TRUE(layer.LyrBlocks[0].lbName.empty());
}

TEST_F(VectManagerR2VTest, RefillingALayerKeepsItsOwnSettings) {
  TVectLayer layer;
  layer.LyrFileName = "/pictures/logo.png";
  layer.LyrPolarity = poNegative;
  layer.LyrColor = 0x00FF00;
  layer.LyrStates.Include(lsSelected);
  layer.LyrOdbLayerInfo.ifType = ltSIGNAL;
  layer.LyrAttrList.push_back({".x", "y"});
  TVectSymbol pad;
  VM::Create_TVectSymbol(pad, "r1", stRect, 0);
  TVectObject obj;
  FManager->Add_TVectObject01(layer, pad, obj, baOr, nullptr);
  FManager->Add_TVectObject01(layer, pad, obj, baOr, nullptr);

  TR2vSymbol root;
  AddChild(root, Node(ihIsland, 0, 0, 1));
  FManager->R2VTreeObjectToTVectLayer(root, layer, uMil, 0.0254);
  EXPECT_EQ(layer.LyrVectSymbols.size(), 1u);
  EXPECT_TRUE(layer.LyrAttrList.empty());
  EXPECT_EQ(layer.LyrFileName, "/pictures/logo.png");
  EXPECT_EQ(layer.LyrPolarity, poNegative);
  EXPECT_EQ(layer.LyrColor, 0x00FF00);
  EXPECT_TRUE(layer.LyrStates.Contains(lsSelected));
  EXPECT_EQ(layer.LyrOdbLayerInfo.ifType, ltSIGNAL);
  EXPECT_EQ(layer.LyrDataUnit, uMil);
  // 0.0254 mm is very nearly one mil.
  EXPECT_NEAR(layer.LyrVectSymbols[0].PointList().Points.head()->next->XY.X, 1.0, 1e-4);
}

TEST_F(VectManagerR2VTest, PolygonsGetTheirOutlineCacheWhenTheTableRuleAsksForIt) {
  TR2vSymbol root;
  TR2vSymbol& island = AddChild(root, Node(ihIsland, 0, 0, 10));
  AddChild(island, Node(ihHole, 2, 2, 3));
  TVectLayer layer;
  FManager->R2VTreeObjectToTVectLayer(root, layer, uMM, 1.0);
  for (const TVectSymbol& s : layer.LyrVectSymbols) EXPECT_TRUE(s.srVectSymbDummyPolygons.empty());

  const TVectSymbolTypes rule = FManager->AutoCreateDummyPolygonsSymbolTypes();
  FManager->SetAutoCreateDummyPolygonsSymbolTypes(TVectSymbolTypes{stPolygon});
  FManager->R2VTreeObjectToTVectLayer(root, layer, uMM, 1.0);
  FManager->SetAutoCreateDummyPolygonsSymbolTypes(rule);
  ASSERT_EQ(layer.LyrVectSymbols.size(), 2u);
  for (const TVectSymbol& s : layer.LyrVectSymbols) {
    ASSERT_EQ(s.srVectSymbDummyPolygons.size(), 1u);
    EXPECT_GE(s.srVectSymbDummyPolygons[0].size(), 4u);
    EXPECT_EQ(s.PointList().Points.Count(), 4u) << "the outline itself stays as traced";
  }
}

TEST_F(VectManagerR2VTest, GroupKeepsTheIslandHoleFlagsOfItsMembers) {
  TR2vSymbol root;
  root.R2vName = "pic";
  TR2vSymbol& island = AddChild(root, Node(ihIsland, 0, 0, 10));
  AddChild(island, Node(ihHole, 2, 2, 3));
  TVectSymbol group;
  VM::Create_TVectSymbol(group, "old", stRect, 0);  // overwritten
  VM::R2VTreeObjectToSymbolGroup(root, group, uMM, 2.0);
  EXPECT_EQ(group.srSymbTp, stSymbolGroup);
  EXPECT_EQ(group.srName, std::optional<std::string>("pic"));
  ASSERT_EQ(group.Group().SymbolGrp.Count(), 2u);
  const TVectSymbol& first = *group.Group().SymbolGrp.head();
  const TVectSymbol& second = *group.Group().SymbolGrp.tail();
  EXPECT_EQ(first.srIslandHole, ihIsland);
  EXPECT_EQ(second.srIslandHole, ihHole);
  EXPECT_EQ(second.srName, std::optional<std::string>("Plg"));
  EXPECT_DOUBLE_EQ(second.PointList().Points.head()->XY.X, 4.0);

  TR2vSymbol unnamed;
  VM::R2VTreeObjectToSymbolGroup(unnamed, group, uMM, 1.0);
  EXPECT_EQ(group.srName, std::optional<std::string>("r2v"));
  EXPECT_TRUE(group.Group().SymbolGrp.IsEmpty());
}

TEST_F(VectManagerR2VTest, PointListToPolygon) {
  lumitra::TVecPointList pts;
  TM2dManager::Add_VecPointList(pts, 0, 0);
  TM2dManager::Add_VecPointList(pts, 1, 0);
  TVectSymbol s;
  VM::TVecPointsToStPolygon(pts.head(), s, "");
  EXPECT_EQ(s.srSymbTp, stNone) << "two points make no polygon";

  TM2dManager::Add_VecPointList(pts, 1, 1);
  VM::TVecPointsToStPolygon(pts.head(), s, "");
  EXPECT_EQ(s.srSymbTp, stPolygon);
  EXPECT_EQ(s.srName, std::optional<std::string>("Polygon"));
  EXPECT_EQ(s.PointList().Points.Count(), 3u);

  // Appending a symbol's own points to itself doubles them once.
  VM::TVecPointsToStPolygon(s.PointList().Points.head(), s, "other");
  EXPECT_EQ(s.PointList().Points.Count(), 6u);
  EXPECT_EQ(s.srName, std::optional<std::string>("Polygon"));

  // A symbol without a point list is left alone.
  TVectSymbol rect;
  VM::Create_TVectSymbol(rect, "r", stRect, 0);
  VM::TVecPointsToStPolygon(pts.head(), rect, "");
  EXPECT_EQ(rect.srSymbTp, stRect);
}

}  // namespace

namespace {

// A closed outline through the given points, as a traced node.
TR2vSymbol OutlineNode(TIslandHole aKind, const std::vector<TFPoint>& aPts) {
  TR2vSymbol n;
  n.R2vIslandHole = aKind;
  for (const TFPoint& p : aPts) n.R2VPoints.Add(p.X, p.Y);
  return n;
}

TR2vSymbol DiscNode(double aCX, double aCY, double aR) {
  std::vector<TFPoint> pts;
  for (int k = 0; k < 40; ++k) {
    const double a = 2.0 * 3.14159265358979323846 * k / 40.0;
    pts.push_back({aCX + aR * std::cos(a), aCY + aR * std::sin(a)});
  }
  return OutlineNode(ihIsland, pts);
}

// A picture's tree with flashes of every kind: the background (a hole), a
// row of squares whose sizes chain within the merge tolerance (10, 10.4,
// 10.8: the last matches the second but not the first), two equal discs,
// an L (no flash) and a square island with a square hole.
TR2vSymbol FlashTree() {
  TR2vSymbol root;
  root.R2vName = "dots";
  TR2vSymbol& background = AddChild(root, Node(ihHole, 0, 0, 4000));
  AddChild(background, Node(ihIsland, 100, 100, 10));
  AddChild(background, Node(ihIsland, 300, 100, 10));
  AddChild(background, Node(ihIsland, 500, 100, 10.4));
  AddChild(background, Node(ihIsland, 700, 100, 10.8));
  AddChild(background, Node(ihIsland, 900, 100, 10.4));
  AddChild(background, DiscNode(200, 500, 20));
  AddChild(background, DiscNode(400, 500, 20));
  AddChild(background, OutlineNode(ihIsland, {{1000, 1000}, {1100, 1000}, {1100, 1020}, {1020, 1020}, {1020, 1100},
                                              {1000, 1100}}));
  TR2vSymbol& island = AddChild(background, Node(ihIsland, 2000, 2000, 100));
  AddChild(island, Node(ihHole, 2025, 2025, 50));
  return root;
}

// Symbols and objects field by field: what a writer reads of the layer.
void ExpectSameLayer(const TVectLayer& aGot, const TVectLayer& aWant) {
  ASSERT_EQ(aGot.LyrVectSymbols.size(), aWant.LyrVectSymbols.size());
  for (std::size_t i = 0; i < aWant.LyrVectSymbols.size(); ++i) {
    SCOPED_TRACE(i);
    const TVectSymbol& g = aGot.LyrVectSymbols[i];
    const TVectSymbol& w = aWant.LyrVectSymbols[i];
    ASSERT_EQ(g.srSymbTp, w.srSymbTp);
    EXPECT_EQ(g.srVectSymbDummyPolygons.size(), w.srVectSymbDummyPolygons.size()) << "outline caches";
    EXPECT_EQ(g.Dummy, w.Dummy);
    EXPECT_EQ(g.srName, w.srName);
    EXPECT_EQ(g.srIslandHole, w.srIslandHole);
    EXPECT_TRUE(TM2dQueryer::IsEqual_TFRect(g.srMinMax, w.srMinMax));
    if (w.srSymbTp == stRect) {
      EXPECT_EQ(g.Rect().rectCXY.X, w.Rect().rectCXY.X);
      EXPECT_EQ(g.Rect().rectCXY.Y, w.Rect().rectCXY.Y);
      EXPECT_EQ(g.Rect().rectRadX, w.Rect().rectRadX);
      EXPECT_EQ(g.Rect().rectRadY, w.Rect().rectRadY);
    } else if (w.srSymbTp == stEllipse) {
      EXPECT_EQ(g.Ellipse().ellipseCXY.X, w.Ellipse().ellipseCXY.X);
      EXPECT_EQ(g.Ellipse().ellipseRadX, w.Ellipse().ellipseRadX);
    } else {
      std::vector<TFPoint> gp, wp;
      for (const TVecPoint& p : g.PointList().Points) gp.push_back(p.XY);
      for (const TVecPoint& p : w.PointList().Points) wp.push_back(p.XY);
      ASSERT_EQ(gp.size(), wp.size());
      for (std::size_t k = 0; k < wp.size(); ++k) EXPECT_TRUE(TM2dQueryer::IsEqual_TFPoint(gp[k], wp[k]));
    }
  }
  ASSERT_EQ(aGot.LyrBlocks.size(), aWant.LyrBlocks.size());
  for (std::size_t b = 0; b < aWant.LyrBlocks.size(); ++b) {
    const TDynBooleanLayers& gl = aGot.LyrBlocks[b].lbBooleanLayers;
    const TDynBooleanLayers& wl = aWant.LyrBlocks[b].lbBooleanLayers;
    ASSERT_EQ(gl.size(), wl.size());
    for (std::size_t l = 0; l < wl.size(); ++l) {
      EXPECT_EQ(gl[l].BLyrBool, wl[l].BLyrBool);
      ASSERT_EQ(gl[l].BLyrObjects.Count(), wl[l].BLyrObjects.Count());
      const TVectObject* g = gl[l].BLyrObjects.head();
      for (const TVectObject& w : wl[l].BLyrObjects) {
        EXPECT_EQ(g->objVectSymbId, w.objVectSymbId);
        EXPECT_EQ(g->ObjType, w.ObjType);
        EXPECT_EQ(g->Shape().oCXY.X, w.Shape().oCXY.X);
        EXPECT_EQ(g->Shape().oCXY.Y, w.Shape().oCXY.Y);
        g = g->next;
      }
    }
  }
}

}  // namespace

// The layer built with its flashes recognised and merged as the outlines
// come is the layer the flash pass, the merge and the clean-up of the
// table leave, symbol for symbol and object for object; a merged flash is
// an object at its centre on the first symbol of its size.
TEST_F(VectManagerR2VTest, FlashesTakenAsTheOutlinesComeGiveTheLayerOfTheFlashAndMergePasses) {
  VM::TR2VFlashRule rule;
  rule.CircleErrorRatio = 0.07;
  rule.RectErrorRatio = 0.07;
  rule.MaxDeviation = 1.0;
  rule.MergeTolerance = 0.3;

  // The layer of the separate passes: flashes, merge, clean-up.
  const auto byPasses = [&] {
    TVectLayer passes;
    const TR2vSymbol tree = FlashTree();
    FManager->R2VTreeObjectToTVectLayer(tree, passes, uMM, 1.0);
    lumitra::TServiceRef<TVectShapeEncoder> encoder;
    encoder->PolygonToSimpleSymbol_TVectLayer(passes, rule.CircleErrorRatio, rule.RectErrorRatio, 0.0,
                                              rule.MaxDeviation);
    FManager->Merge_SameSizeSimpleShape(passes, rule.MergeTolerance);
    VM::ClearUnUsedSymbols0(passes);
    return passes;
  };

  // With outline caches for polygons too: the clean-up drops them.
  {
    const TVectSymbolTypes before = FManager->AutoCreateDummyPolygonsSymbolTypes();
    FManager->SetAutoCreateDummyPolygonsSymbolTypes(TVectSymbolTypes{stPolygon, stRect, stEllipse});
    const TVectLayer passes = byPasses();
    TVectLayer asTheyCome;
    FManager->R2VTreeObjectToTVectLayer(FlashTree(), asTheyCome, uMM, 1.0, rule);
    FManager->SetAutoCreateDummyPolygonsSymbolTypes(before);
    ExpectSameLayer(asTheyCome, passes);
  }

  const TVectLayer passes = byPasses();
  TVectLayer asTheyCome;
  TR2vSymbol tree = FlashTree();
  FManager->R2VTreeObjectToTVectLayer(std::move(tree), asTheyCome, uMM, 1.0, rule);
  EXPECT_TRUE(tree.TreeChilds.IsEmpty()) << "the tree is taken apart";
  ExpectSameLayer(asTheyCome, passes);

  // Background, square 10 (with 10.4 twice), square 10.8, disc, L, island,
  // hole: seven symbols for eleven outlines.
  const std::vector<TVectSymbolType> types = {stRect, stRect, stRect, stEllipse, stPolygon, stRect, stRect};
  ASSERT_EQ(asTheyCome.LyrVectSymbols.size(), types.size());
  for (std::size_t i = 0; i < types.size(); ++i) EXPECT_EQ(asTheyCome.LyrVectSymbols[i].srSymbTp, types[i]) << i;
  EXPECT_NEAR(asTheyCome.LyrVectSymbols[1].Rect().rectRadX, 5.0, 1e-9);
  EXPECT_NEAR(asTheyCome.LyrVectSymbols[2].Rect().rectRadX, 5.4, 1e-9);
  const std::vector<TDrawn> drawn = DrawingOrder(asTheyCome);
  ASSERT_EQ(drawn.size(), 11u);
  // The squares: 10, 10, 10.4 on the first symbol; 10.8 on its own; the
  // last 10.4 matches both and takes the first.
  std::vector<const TVectObject*> objects;
  for (const TBooleanLayer& bl : asTheyCome.LyrBlocks[0].lbBooleanLayers)
    for (const TVectObject& o : bl.BLyrObjects) objects.push_back(&o);
  const std::vector<int32_t> squareSymbols = {1, 1, 1, 2, 1};
  const std::vector<double> squareCentres = {105.0, 305.0, 505.2, 705.4, 905.2};
  for (std::size_t k = 0; k < squareSymbols.size(); ++k) {
    EXPECT_EQ(objects[k + 1]->objVectSymbId, squareSymbols[k]) << k;
    EXPECT_NEAR(objects[k + 1]->Shape().oCXY.X, squareCentres[k], 1e-9) << k;
  }
  EXPECT_EQ(objects[6]->objVectSymbId, 3);
  EXPECT_EQ(objects[7]->objVectSymbId, 3);
  EXPECT_NEAR(objects[7]->Shape().oCXY.X, 400.0, 1e-9);
  EXPECT_EQ(drawn.back().Mode, baNot) << "the island's hole clears";
}
