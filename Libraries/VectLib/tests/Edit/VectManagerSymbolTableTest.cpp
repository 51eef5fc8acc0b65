// Same-size merges, table compaction, block and boolean-layer merges and the
// use marks of a symbol table.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "M2dQueryer.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

using VM = TVectManager;

// Circle, Rect and Ellipse each make a nameless symbol of one of the three types whose size fields
// the same-size merge compares.
TVectSymbol Circle(double rad) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, "", stPoint, 0);
  s.Point().ptRad = rad;
  return s;
}
TVectSymbol Rect(double rx, double ry) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, "", stRect, 0);
  s.Rect().rectRadX = rx;
  s.Rect().rectRadY = ry;
  return s;
}
TVectSymbol Ellipse(double rx, double ry) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, "", stEllipse, 0);
  s.Ellipse().ellipseRadX = rx;
  s.Ellipse().ellipseRadY = ry;
  return s;
}

// A layer of one block and boolean layer holding one shape object per
// symbol, object i naming symbol i.
TVectLayer LayerOf(const std::vector<TVectSymbol>& aSymbols) {
  // Object i sits at x = i and names symbol i, so after a merge the object list shows where each
  // original symbol went.
  TVectLayer l;
  TLayerBlock& b = l.LyrBlocks.emplace_back();
  TBooleanLayer& bl = b.lbBooleanLayers.emplace_back();
  for (std::size_t i = 0; i < aSymbols.size(); ++i) {
    l.LyrVectSymbols.push_back(aSymbols[i]);
    TVectObject o;
    o.objVectSymbId = static_cast<int32_t>(i);
    o.Shape().oCXY = {static_cast<double>(i), 0};
    bl.BLyrObjects.Add(o);
  }
  return l;
}

// Ids are collected block by block, boolean layer by boolean layer and object by object, the order
// the expectations list them in.
std::vector<int32_t> SymbolIds(const TVectLayer& l) {
  std::vector<int32_t> ids;
  for (const TLayerBlock& b : l.LyrBlocks)
    for (const TBooleanLayer& bl : b.lbBooleanLayers)
      for (const TVectObject& o : bl.BLyrObjects) ids.push_back(o.objVectSymbId);
  return ids;
}

// After every merge or compaction each symbol's Dummy must be back at -1; any other value left
// behind fails here.
void ExpectIdleMarks(const TVectLayer& l) {
  for (const TVectSymbol& s : l.LyrVectSymbols) EXPECT_EQ(s.Dummy, -1);
}

// The merge as the rule states it, every symbol against every later one:
// the reference the fast merge must agree with.
std::vector<int32_t> ReferenceMerge(const TDynVectSymbols& t, double tol) {
  // A circle's second size is 0, so Circle(1) and Ellipse(1, 0) have equal sizes; only the type
  // check keeps them apart.
  auto sizes = [](const TVectSymbol& s, double& x, double& y) {
    if (s.srSymbTp == stPoint) { x = s.Point().ptRad; y = 0; return true; }
    if (s.srSymbTp == stRect) { x = s.Rect().rectRadX; y = s.Rect().rectRadY; return true; }
    if (s.srSymbTp == stEllipse) { x = s.Ellipse().ellipseRadX; y = s.Ellipse().ellipseRadY; return true; }
    return false;
  };
  // The tolerance is strict: 0.5 against 0.75 with tolerance 0.25 does not match, while exact or
  // nearly equal values still match with a tolerance of 0.
  auto match = [tol](double a, double b) { return TM2dQueryer::IsEqual_Double(a, b) || std::fabs(a - b) < tol; };
  // -1 marks a symbol not yet placed. Each later symbol is compared only with the first member i
  // of a group, never with other members, which is what makes the merge non-transitive. A symbol
  // with no sizes maps to itself.
  std::vector<int32_t> to(t.size(), -1);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (to[i] != -1) continue;
    to[i] = static_cast<int32_t>(i);
    double ix = 0, iy = 0;
    if (!sizes(t[i], ix, iy)) continue;
    for (std::size_t j = i + 1; j < t.size(); ++j) {
      double jx = 0, jy = 0;
      if (to[j] == -1 && t[j].srSymbTp == t[i].srSymbTp && sizes(t[j], jx, jy) && match(ix, jx) && match(iy, jy))
        to[j] = static_cast<int32_t>(i);
    }
  }
  return to;
}

class VectManagerSymbolTableTest : public ::testing::Test {
 protected:
  ~VectManagerSymbolTableTest() override {
    FManager->FOnRunningProgress = nullptr;
    FManager->FOnOutputLogInfo = nullptr;
  }
  lumitra::TServiceRef<TVectManager> FManager;
};

// ---------------------------------------------------------------- same-size merge

TEST_F(VectManagerSymbolTableTest, CirclesWithinTheToleranceBecomeOneSymbol) {
  // Diameters 2.0 and 2.001 differ by less than the tolerance (radii 0.0005
  // apart); 2.004 differs more.
  TVectLayer l = LayerOf({Circle(1.0), Circle(1.0005), Circle(1.002)});
  // Radii 1.0 and 1.0005 differ by 0.0005 < 0.001, so object 1 moves to symbol 0; 1.002 is 0.002
  // away and keeps symbol 2.
  FManager->Merge_SameSizeSimpleShape(l, 0.001);
  EXPECT_EQ(SymbolIds(l), (std::vector<int32_t>{0, 0, 2}));
  ExpectIdleMarks(l);
  EXPECT_EQ(l.LyrVectSymbols.size(), 3u) << "merged-away symbols stay until they are cleared";

  // Symbol 1 is now unused, so it is dropped and symbol 2 is renumbered to 1 in the table and in
  // the objects.
  VM::ClearUnUsedSymbols0(l);
  ASSERT_EQ(l.LyrVectSymbols.size(), 2u);
  EXPECT_DOUBLE_EQ(l.LyrVectSymbols[0].Point().ptRad, 1.0);
  EXPECT_DOUBLE_EQ(l.LyrVectSymbols[1].Point().ptRad, 1.002);
  EXPECT_EQ(SymbolIds(l), (std::vector<int32_t>{0, 0, 1}));
  ExpectIdleMarks(l);
}

TEST_F(VectManagerSymbolTableTest, SizeRulesOfEachMergedType) {
  struct TCase {
    const char* Name;
    TVectSymbol A, B;
    double Tol;
    bool Merged;
  };
  const std::vector<TCase> cases = {
      {"difference equal to the tolerance", Circle(0.5), Circle(0.75), 0.25, false},
      {"equal sizes with no tolerance", Circle(0.3), Circle(0.3), 0.0, true},
      {"equal within 1e-10 with no tolerance", Circle(0.3), Circle(0.3 + 5e-11), 0.0, true},
      {"rectangles, y apart", Rect(1, 1), Rect(1, 1.5), 0.1, false},
      {"rectangles, both close", Rect(1, 1), Rect(1.05, 0.95), 0.1, true},
      {"ellipses, y apart", Ellipse(2, 1), Ellipse(2, 1.2), 0.1, false},
      {"ellipses, both close", Ellipse(2, 1), Ellipse(2.01, 1.01), 0.1, true},
      {"different types of one size", Circle(1), Ellipse(1, 0), 0.1, false},
      {"not a number", Circle(std::nan("")), Circle(std::nan("")), 0.1, false},
  };
  for (const TCase& c : cases) {
    TVectLayer l = LayerOf({c.A, c.B});
    FManager->Merge_SameSizeSimpleShape(l, c.Tol);
    EXPECT_EQ(SymbolIds(l)[1], c.Merged ? 0 : 1) << c.Name;
  }
  // Other types are never merged, however alike.
  TVectSymbol poly;
  VM::Create_TVectSymbol(poly, "p", stPolygon, 0);
  // Two identical polygons stay apart even with a tolerance of 1.0, since polygons have no sizes
  // to compare.
  TVectLayer l = LayerOf({poly, poly});
  FManager->Merge_SameSizeSimpleShape(l, 1.0);
  EXPECT_EQ(SymbolIds(l), (std::vector<int32_t>{0, 1}));
}

TEST_F(VectManagerSymbolTableTest, MergeIsNotTransitive) {
  // 1.0008 joins 1.0; 1.0016 is too far from 1.0 (the group's first) even
  // though it is close to 1.0008, and starts its own group.
  TVectLayer l = LayerOf({Circle(1.0), Circle(1.0008), Circle(1.0016), Circle(1.0020)});
  // 1.0016 is 0.0016 from the group's first member 1.0 and starts its own group; 1.0020 is 0.0004
  // from 1.0016 and joins that group.
  FManager->Merge_SameSizeSimpleShape(l, 0.001);
  EXPECT_EQ(SymbolIds(l), (std::vector<int32_t>{0, 0, 2, 2}));
}

TEST_F(VectManagerSymbolTableTest, FastMergeAgreesWithThePairwiseRule) {
  // Many shapes of clustered sizes, several types, invalid object indexes
  // and a free slot: every object must end on the symbol the pairwise rule
  // gives.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_int_distribution<int> cluster(0, 40);
  std::uniform_real_distribution<double> jitter(-0.003, 0.003);
  std::vector<TVectSymbol> symbols;
  for (int i = 0; i < 3000; ++i) {
    const double base = 0.01 * cluster(rng);
    switch (kind(rng)) {
      case 0: symbols.push_back(Circle(base + jitter(rng))); break;
      case 1: symbols.push_back(Rect(base + jitter(rng), 0.02 * cluster(rng) + jitter(rng))); break;
      case 2: symbols.push_back(Ellipse(base + jitter(rng), base + jitter(rng))); break;
      default: symbols.push_back(TVectSymbol()); break;
    }
  }
  for (double tol : {0.0, 0.002, 0.004, 0.05}) {
    TVectLayer l = LayerOf(symbols);
    // Ids -1 and 99999 point outside the table and must come out of the merge unchanged.
    TVectObject stray;
    stray.objVectSymbId = -1;
    l.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.Add(stray);
    stray.objVectSymbId = 99999;
    l.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.Add(stray);
    // The reference is read from the symbol table, which the merge leaves at full size, so it can
    // be taken before the merge.
    const std::vector<int32_t> expect = ReferenceMerge(l.LyrVectSymbols, tol);
    FManager->Merge_SameSizeSimpleShape(l, tol);
    std::vector<int32_t> got = SymbolIds(l);
    ASSERT_EQ(got.size(), symbols.size() + 2);
    EXPECT_EQ(got[symbols.size()], -1);
    EXPECT_EQ(got[symbols.size() + 1], 99999);
    // The two stray objects were checked above and are dropped, so the lists compare symbol by
    // symbol.
    got.resize(symbols.size());
    EXPECT_EQ(got, expect) << "tolerance " << tol;
    ExpectIdleMarks(l);
  }
}

TEST_F(VectManagerSymbolTableTest, HundredFlashesOfOneSizeEndOnOneSymbol) {
  std::vector<TVectSymbol> symbols(100, Circle(0.004));
  TVectLayer l = LayerOf(symbols);
  std::vector<std::string> captions;
  FManager->FOnRunningProgress = [&](const std::string& c, uint8_t, const uint32_t*) { captions.push_back(c); };
  // The tolerance is two pixels of 0.011 mm expressed in inches; all 100 radii are equal, so every
  // object ends on symbol 0.
  FManager->Merge_SameSizeSimpleShape(l, 2 * 0.011 / 25.3998);
  VM::ClearUnUsedSymbols0(l);
  EXPECT_EQ(l.LyrVectSymbols.size(), 1u);
  for (int32_t id : SymbolIds(l)) EXPECT_EQ(id, 0);
  // Symbol 0 reports, the merged ones do not; the run ends with an empty
  // caption.
  ASSERT_EQ(captions.size(), 2u);
  EXPECT_EQ(captions[0], "Merge Same Size...");
  EXPECT_EQ(captions[1], "");
}

// With symbols but no blocks, neither call changes the table, and symbol 0's Dummy keeps the 5 set
// here.
TEST_F(VectManagerSymbolTableTest, AnEmptyLayerIsLeftAlone) {
  TVectLayer l;
  l.LyrVectSymbols = {Circle(1), Circle(1)};
  l.LyrVectSymbols[0].Dummy = 5;
  FManager->Merge_SameSizeSimpleShape(l, 1.0);
  VM::ClearUnUsedSymbols0(l);
  EXPECT_EQ(l.LyrVectSymbols.size(), 2u);
  EXPECT_EQ(l.LyrVectSymbols[0].Dummy, 5);
}

// ---------------------------------------------------------------- compaction

TEST_F(VectManagerSymbolTableTest, ClearUnusedSymbolsCompactsAndRenumbers) {
  // Nine circles of radius 1 to 9, slot 5 emptied, and objects naming 7, 3, -1, 7 and 12. Only 3
  // (radius 4) and 7 (radius 8) are in use; they keep table order, so 3 becomes 0 and 7 becomes 1,
  // while -1 and 12 stay unchanged.
  std::vector<TVectSymbol> symbols;
  for (int i = 0; i < 9; ++i) symbols.push_back(Circle(i + 1));
  TVectLayer l = LayerOf({});
  l.LyrVectSymbols = symbols;
  l.LyrVectSymbols[5] = TVectSymbol();  // a free slot
  l.LyrVectSymbols[7].srVectSymbDummyPolygons = {{{0, 0}, {1, 0}, {1, 1}}};
  l.LyrVectSymbols[7].pExtension = {1, 2, 3};
  TBooleanLayer& bl = l.LyrBlocks[0].lbBooleanLayers[0];
  for (int32_t id : {7, 3, -1, 7, 12}) {
    TVectObject o;
    o.objVectSymbId = id;
    bl.BLyrObjects.Add(o);
  }
  VM::ClearUnUsedSymbols0(l);
  ASSERT_EQ(l.LyrVectSymbols.size(), 2u);
  EXPECT_DOUBLE_EQ(l.LyrVectSymbols[0].Point().ptRad, 4.0);
  EXPECT_DOUBLE_EQ(l.LyrVectSymbols[1].Point().ptRad, 8.0);
  EXPECT_TRUE(l.LyrVectSymbols[1].srVectSymbDummyPolygons.empty()) << "kept symbols lose their caches";
  EXPECT_EQ(l.LyrVectSymbols[1].pExtension.size(), 3u);
  EXPECT_EQ(SymbolIds(l), (std::vector<int32_t>{1, 0, -1, 1, 12}));
  ExpectIdleMarks(l);

  // Through the job: out-of-range indexes are left alone.
  TVectCam cam;
  // Deleting the first object leaves only symbol 1 in use. Layer 3 and step 2 do not exist, so
  // those two calls change nothing; the valid call keeps only the radius-2 circle.
  cam.CamSteps.emplace_back().StepLayers.push_back(LayerOf({Circle(1), Circle(2)}));
  cam.CamSteps[0].StepLayers[0].LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.Delete(
      cam.CamSteps[0].StepLayers[0].LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.head());
  VM::ClearUnUsedSymbols(cam, 0, 3);
  VM::ClearUnUsedSymbols(cam, 2, 0);
  EXPECT_EQ(cam.CamSteps[0].StepLayers[0].LyrVectSymbols.size(), 2u);
  VM::ClearUnUsedSymbols(cam, 0, 0);
  ASSERT_EQ(cam.CamSteps[0].StepLayers[0].LyrVectSymbols.size(), 1u);
  EXPECT_DOUBLE_EQ(cam.CamSteps[0].StepLayers[0].LyrVectSymbols[0].Point().ptRad, 2.0);
}

// ---------------------------------------------------------------- blocks and boolean layers

TVectObject Obj(int32_t id) {
  TVectObject o;
  o.objVectSymbId = id;
  return o;
}

// Layer 1's objects are appended to layer 0 (three objects, last id 2). The emptied layer stays in
// place, while the layer that was empty before the call is removed, leaving three layers.
TEST_F(VectManagerSymbolTableTest, MergeBooleanLayersOfOneMode) {
  TVectCam cam;
  TVectLayer& l = cam.CamSteps.emplace_back().StepLayers.emplace_back();
  l.LyrVectSymbols = {Circle(1)};
  TLayerBlock& b = l.LyrBlocks.emplace_back();
  for (TBooleanMode m : {baOr, baOr, baNot, baNot}) b.lbBooleanLayers.emplace_back().BLyrBool = m;
  b.lbBooleanLayers[0].BLyrObjects.Add(Obj(0));
  b.lbBooleanLayers[1].BLyrObjects.Add(Obj(1));
  b.lbBooleanLayers[1].BLyrObjects.Add(Obj(2));
  b.lbBooleanLayers[2].BLyrObjects.Add(Obj(3));
  // The last one is empty already.
  VM::MergeBooleanLayers_ByTBooleanMode(cam, 0, 0);
  ASSERT_EQ(b.lbBooleanLayers.size(), 3u);
  EXPECT_EQ(b.lbBooleanLayers[0].BLyrBool, baOr);
  EXPECT_EQ(b.lbBooleanLayers[0].BLyrObjects.Count(), 3u);
  EXPECT_EQ(b.lbBooleanLayers[0].BLyrObjects.tail()->objVectSymbId, 2);
  EXPECT_TRUE(b.lbBooleanLayers[1].BLyrObjects.IsEmpty());
  EXPECT_EQ(b.lbBooleanLayers[1].BLyrBool, baOr);
  EXPECT_EQ(b.lbBooleanLayers[2].BLyrBool, baNot);
  EXPECT_EQ(b.lbBooleanLayers[2].BLyrObjects.Count(), 1u);
}

// B1 and B3 join B0 as extra boolean layers in their order, with B3's object at x 3 in the third
// of them; B2, B4 and B5 remain separate blocks.
TEST_F(VectManagerSymbolTableTest, MergeBlocksBySymbol) {
  TVectCam cam;
  TVectLayer& l = cam.CamSteps.emplace_back().StepLayers.emplace_back();
  l.LyrVectSymbols = {Circle(1), Circle(2), Circle(3), Circle(4), Circle(5), Circle(6)};
  // Blocks of symbols 2, 2, (mixed), 2, 5, 2.
  const std::vector<std::vector<int32_t>> blocks = {{2}, {2, 2}, {1, 2}, {2}, {5}, {2}};
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    TLayerBlock& b = l.LyrBlocks.emplace_back();
    b.lbName = "B" + std::to_string(i);
    TBooleanLayer& bl = b.lbBooleanLayers.emplace_back();
    for (int32_t id : blocks[i]) {
      TVectObject o = Obj(id);
      o.Shape().oCXY = {static_cast<double>(i), 0};
      bl.BLyrObjects.Add(o);
    }
  }
  FManager->MergeBlocks_BySymbolID(cam, 0, 0);
  ASSERT_EQ(l.LyrBlocks.size(), 4u);
  EXPECT_EQ(l.LyrBlocks[0].lbName, "B0");
  ASSERT_EQ(l.LyrBlocks[0].lbBooleanLayers.size(), 3u);
  EXPECT_DOUBLE_EQ(l.LyrBlocks[0].lbBooleanLayers[2].BLyrObjects.head()->Shape().oCXY.X, 3.0);
  EXPECT_EQ(l.LyrBlocks[1].lbName, "B2");
  EXPECT_EQ(l.LyrBlocks[2].lbName, "B4");
  EXPECT_EQ(l.LyrBlocks[3].lbName, "B5");
  // The extents are stored again: circles of radius 3 at x 0..5, 2 at x 2
  // and 6 at x 4.
  EXPECT_DOUBLE_EQ(l.LyrMinMax.Left, -3.0);
  EXPECT_DOUBLE_EQ(l.LyrMinMax.Right, 10.0);
  EXPECT_DOUBLE_EQ(l.LyrMinMax.Top, 6.0);
  EXPECT_DOUBLE_EQ(l.LyrMinMax.Bottom, -6.0);

  // Two blocks of one symbol merge, unless a block has placements.
  l.LyrBlocks.resize(1);
  // Three copies of a single-symbol block with placements on the third stay three blocks. Once
  // that block is removed, the two remaining ones merge into one block with 3 + 3 boolean layers.
  l.LyrBlocks.push_back(l.LyrBlocks[0]);
  l.LyrBlocks.push_back(l.LyrBlocks[0]);
  l.LyrBlocks[2].lbStepRepeats.push_back(IdentityStepRepeat);
  FManager->MergeBlocks_BySymbolID(cam, 0, 0);
  EXPECT_EQ(l.LyrBlocks.size(), 3u);
  l.LyrBlocks.pop_back();
  FManager->MergeBlocks_BySymbolID(cam, 0, 0);
  EXPECT_EQ(l.LyrBlocks.size(), 1u);
  EXPECT_EQ(l.LyrBlocks[0].lbBooleanLayers.size(), 6u);
}

TEST_F(VectManagerSymbolTableTest, MergeLayersIntoOne) {
  TVectCam cam;
  TVectStep& st = cam.CamSteps.emplace_back();
  st.StepLayers.push_back(LayerOf({Circle(1), Circle(2)}));
  st.StepLayers.push_back(LayerOf({}));  // empty: skipped
  st.StepLayers.push_back(LayerOf({Circle(3)}));
  st.StepLayers.push_back(LayerOf({Circle(9)}));  // the target, released first
  st.StepLayers[3].LyrName = "merged";
  // An empty source list, target index 4 (out of range) and step 1 (missing) each return false.
  EXPECT_FALSE(FManager->Merge_TVectLayers(cam, 0, {}, 3));
  EXPECT_FALSE(FManager->Merge_TVectLayers(cam, 0, {0}, 4));
  EXPECT_FALSE(FManager->Merge_TVectLayers(cam, 1, {0}, 3));
  // Layer 1 is empty, layer 3 is the target and layer 7 does not exist, so only layers 0 and 2 are
  // copied. The target's own symbol is released first, and layer 2's symbol lands at index 2 with
  // its object's id shifted from 0 to 2.
  ASSERT_TRUE(FManager->Merge_TVectLayers(cam, 0, {0, 1, 3, 7, 2}, 3));
  const TVectLayer& to = st.StepLayers[3];
  EXPECT_EQ(to.LyrName, "merged");
  ASSERT_EQ(to.LyrVectSymbols.size(), 3u);
  EXPECT_DOUBLE_EQ(to.LyrVectSymbols[2].Point().ptRad, 3.0);
  EXPECT_EQ(SymbolIds(to), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(st.StepLayers[0].LyrVectSymbols.size(), 2u) << "the sources stay";
  // Only empty or excluded layers listed: the target ends released.
  EXPECT_FALSE(FManager->Merge_TVectLayers(cam, 0, {1, 3}, 3));
  EXPECT_TRUE(st.StepLayers[3].LyrVectSymbols.empty());
}

// ---------------------------------------------------------------- marks

TEST_F(VectManagerSymbolTableTest, HideUnusedSymbols) {
  TVectCam cam;
  TVectLayer& l = cam.CamSteps.emplace_back().StepLayers.emplace_back();
  // The first object is deleted, leaving symbol 0 unused; symbol 1 is used but was hidden before
  // the call.
  l = LayerOf({Circle(1), Circle(2), Circle(3)});
  l.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.Delete(l.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.head());
  l.LyrVectSymbols[1].srStates.Include(ssHide);
  l.LyrVectSymbols[2].srStates.Include(ssHide);
  VM::HideUnUsedSymbols(cam, 0, 0);
  EXPECT_TRUE(l.LyrVectSymbols[0].srStates.Contains(ssHide));
  EXPECT_TRUE(l.LyrVectSymbols[1].srStates.Contains(ssHide)) << "an earlier hide stays";
  ExpectIdleMarks(l);
}

TEST_F(VectManagerSymbolTableTest, UsedStateFollowsChildStepsAndRefusesCycles) {
  TVectCam cam;
  for (const char* name : {"Panel", "Board", "Coupon"}) {
    TVectStep& s = cam.CamSteps.emplace_back();
    s.StepName = name;
    s.StepLayers.push_back(LayerOf({Circle(1), Circle(2), Circle(3)}));
  }
  // Panel uses symbol 0, Board symbol 1, Coupon symbol 2 (object lists
  // trimmed to one object each).
  for (int st = 0; st < 3; ++st) {
    // Object lists are trimmed to one object each; Nodes() is taken as a vector first, so deleting
    // inside the loop does not disturb the iteration.
    lumitra::TVectObjectList& objs = cam.CamSteps[st].StepLayers[0].LyrBlocks[0].lbBooleanLayers[0].BLyrObjects;
    for (TVectObject* o : objs.Nodes())
      if (o->objVectSymbId != st) objs.Delete(o);
  }
  cam.CamSteps[0].StepLayers[0].LyrVectSymbols[2].srStates.Include(ssUsed);  // stale mark
  // Child steps are named in different case than the steps ("board", "COUPON"), and the walk still
  // reaches Board and Coupon.
  cam.CamSteps[0].StepChildSteps.push_back({"board", "", {IdentityStepRepeat}});
  cam.CamSteps[1].StepChildSteps.push_back({"COUPON", "", {IdentityStepRepeat}});
  auto used = [&cam](int st) {
    std::vector<bool> u;
    for (const TVectSymbol& s : cam.CamSteps[st].StepLayers[0].LyrVectSymbols) u.push_back(s.srStates.Contains(ssUsed));
    return u;
  };
  // Without child steps only Panel's own objects count: symbol 0 is marked and the stale mark on
  // symbol 2 is cleared. With child steps, Board's symbol 1 and Coupon's symbol 2 are marked too.
  ASSERT_TRUE(FManager->UpdateUsedState_TVectSymbol(cam, 0, 0, false));
  EXPECT_EQ(used(0), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(used(1), (std::vector<bool>{false, false, false}));
  ASSERT_TRUE(FManager->UpdateUsedState_TVectSymbol(cam, 0, 0, true));
  EXPECT_EQ(used(1), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(used(2), (std::vector<bool>{false, false, true}));

  // The coupon placing the panel closes a cycle: nothing is changed.
  std::vector<std::string> log;
  FManager->FOnOutputLogInfo = [&log](const std::string& s) { log.push_back(s); };
  cam.CamSteps[2].StepChildSteps.push_back({"Panel", "", {IdentityStepRepeat}});
  cam.CamSteps[0].StepLayers[0].LyrVectSymbols[1].srStates.Include(ssUsed);
  // With the cycle closed the call returns false, logs one line and leaves the manually set mark
  // on Panel's symbol 1 as it was.
  EXPECT_FALSE(FManager->UpdateUsedState_TVectSymbol(cam, 0, 0, true));
  EXPECT_EQ(used(0), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(log.size(), 1u);
  // Without child steps the cycle is never walked.
  EXPECT_TRUE(FManager->UpdateUsedState_TVectSymbol(cam, 0, 0, false));
  EXPECT_EQ(used(0), (std::vector<bool>{true, false, false}));
  // Step 3 does not exist, so the call returns false.
  EXPECT_FALSE(FManager->UpdateUsedState_TVectSymbol(cam, 3, 0, false));
}

TEST_F(VectManagerSymbolTableTest, ChangeBarCodeTypeOfTopLevelBarCodes) {
  TVectCam cam;
  TVectStep& s = cam.CamSteps.emplace_back();
  for (int k = 0; k < 2; ++k) {
    TVectLayer& l = s.StepLayers.emplace_back();
    TVectSymbol bc;
    VM::Create_TVectSymbol(bc, "bc", stBarCode, 0);
    l.LyrVectSymbols.push_back(bc);
    TVectSymbol group;
    VM::Create_TVectSymbol(group, "g", stSymbolGroup, 0);
    VM::Add_TVectSymbolList(group.Group().SymbolGrp, bc);
    l.LyrVectSymbols.push_back(group);
    l.LyrVectSymbols.push_back(Circle(1));
  }
  // Only layer 1 of step 0 changes; layer 0 keeps the bcCode_2_5_interleaved type that
  // Create_TVectSymbol gave it.
  VM::ChangeBarCodeType_TVectLayer(cam, 0, 1, bcCode39);
  EXPECT_EQ(s.StepLayers[1].LyrVectSymbols[0].BarCode().brCodeType, bcCode39);
  EXPECT_EQ(s.StepLayers[0].LyrVectSymbols[0].BarCode().brCodeType, bcCode_2_5_interleaved);
  // The step call changes the top-level bar codes of every layer, but the bar code inside each
  // group keeps its type.
  VM::ChangeBarCodeType_TVectStep(cam, 0, bcCodeEAN13);
  for (const TVectLayer& l : s.StepLayers) {
    EXPECT_EQ(l.LyrVectSymbols[0].BarCode().brCodeType, bcCodeEAN13);
    EXPECT_EQ(l.LyrVectSymbols[1].Group().SymbolGrp.head()->BarCode().brCodeType, bcCode_2_5_interleaved);
  }
  // Step 4 and layer 9 do not exist; these calls have no expectations, so they only need to
  // return.
  VM::ChangeBarCodeType_TVectStep(cam, 4, bcCode39);
  VM::ChangeBarCodeType_TVectLayer(cam, 0, 9, bcCode39);
}

}  // namespace
