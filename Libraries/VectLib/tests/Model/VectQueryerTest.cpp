/*
 * Tests the static queries of TVectQueryer against small cams built by hand. It covers the
 * emptiness of symbols, layers, steps and whole cams, the lookup of layers and steps by name and
 * ODB type, child-step depth with cycles and a nesting limit, symbol and tree depths, and net
 * ranges. The helpers below set fields directly or go through TVectManager adders, so each test
 * controls exactly which layer of which step holds objects. The first test checks the service
 * pair: creating the queryer changes the bar-code manager's user ratio, and releasing the queryer
 * leaves that manager alive.
 */
#include "VectQueryer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VectBarCodeManager.h"
#include "VectManager.h"

namespace {

using VQ = TVectQueryer;
using VM = TVectManager;

TFPoint P(double x, double y) { return TFPoint{x, y}; }

// A layer holding one shape object per given net.
TVectLayer LayerWithNets(const std::string& aName, std::initializer_list<int32_t> nets,
                         TOdbLayerType aType = ltNone) {
  // Every object added below points at symbol 0, so the layer needs the single rect symbol as a
  // valid table entry; with at least one net the layer counts as non-empty.
  TVectLayer lyr;
  lyr.LyrName = aName;
  lyr.LyrOdbLayerInfo.ifType = aType;
  lyr.LyrVectSymbols.emplace_back().srSymbTp = stRect;
  for (int32_t net : nets) {
    TVectObject obj;
    obj.objExtInfo.oeNet = net;
    TVectObject* last = nullptr;
    // Symbol id 0 is valid only because of the rect pushed above; an id of -1 makes this adder
    // fail, as VectStructureTest shows.
    VM::Add_TVectObject02(lyr, 0, obj, last, nullptr, true, nullptr);
  }
  return lyr;
}

TVectLayer EmptyLayer(const std::string& aName, TOdbLayerType aType = ltNone) {
  // Gives the layer one unnamed block through the manager, so it has structure but no objects and
  // counts as empty.
  TVectLayer lyr;
  lyr.LyrName = aName;
  lyr.LyrOdbLayerInfo.ifType = aType;
  int32_t blk = 0;
  VM::NewOneTLayerBlock(lyr, blk, std::string());
  return lyr;
}

void AddStep(TVectCam& cam, const std::string& aName, std::vector<std::string> children = {}) {
  // Child steps are recorded by name only, with the parent's name and one identity repeat, so a
  // test can name steps that do not exist or that form cycles.
  TVectStep& step = cam.CamSteps.emplace_back();
  step.StepName = aName;
  for (const std::string& c : children) step.StepChildSteps.push_back({c, aName, {IdentityStepRepeat}});
}

TEST(VectQueryerServiceTest, SetsTheBarCodeUserRatioWhenFirstCreated) {
  lumitra::TServiceRef<TVectBarCodeManager> barCodes;
  // The ratio is set to 1.0 first, so the 3.0 checked below can only come from creating the
  // queryer.
  barCodes->SetBarLineWRatio(bt_UserDefine, 1.0);
  {
    lumitra::TServiceRef<TVectQueryer> queryer;
    EXPECT_DOUBLE_EQ(barCodes->BarLineUserDefineRatio(), 3.0);
    EXPECT_DOUBLE_EQ(barCodes->GetBarLineWRatio(bt_UserDefine), 3.0);
    EXPECT_THROW(queryer->VectQueryerFunc(1), std::logic_error);
  }
  // Once the inner reference goes out of scope, the queryer instance is gone, while the outer
  // reference keeps the bar-code manager.
  EXPECT_EQ(TVectQueryer::Instance(), nullptr);
  EXPECT_NE(TVectBarCodeManager::Instance(), nullptr) << "the queryer gave back only its own reference";
}

TEST(VectQueryerEmptinessTest, SymbolByType) {
  struct TCase {
    TVectSymbolType type;
    std::function<void(TVectSymbol&)> fill;
    bool empty;
  };
  auto none = [](TVectSymbol&) {};
  // Text and bar-code symbols count as empty with only one string field set, and an arc whose
  // start and center differ by only 1e-11 is still empty, so that comparison has a tolerance.
  const std::vector<TCase> cases = {
      {stNone, none, true},
      {stDummy1, none, true},
      {stReserved10, none, true},
      {stText, [](TVectSymbol& s) { s.Text().pText = "A"; }, true},
      {stText, [](TVectSymbol& s) { s.Text().pFontName = "standard"; }, true},
      {stText, [](TVectSymbol& s) { s.Text().pText = ""; s.Text().pFontName = ""; }, false},
      {stBarCode, [](TVectSymbol& s) { s.BarCode().PBrAdditionText = "123"; }, true},
      {stBarCode, [](TVectSymbol& s) { s.BarCode().PBrAdditionText = "1"; s.BarCode().PBrFontName = "f"; }, false},
      {stArc, [](TVectSymbol& s) { s.Arc().arcStart = P(1, 1); s.Arc().arcCenter = P(1, 1 + 1e-11); }, true},
      {stArc, [](TVectSymbol& s) { s.Arc().arcStart = P(1, 1); }, false},
      {stNSideStar, none, true},
      {stNSidePolygon, [](TVectSymbol& s) { s.NSide().npRad = 1; }, false},
      {stDiamond, [](TVectSymbol& s) { s.Rect().rectRadY = 1; }, true},
      {stRndRect, [](TVectSymbol& s) { s.Rect().rectRadX = 1; }, false},
      {stSqrDonut, none, true},
      {stRndDonut, [](TVectSymbol& s) { s.Donut().donutOutRad = 2; }, false},
      {stPolyLine, none, true},
      {stBSPolygon, [](TVectSymbol& s) { s.PointList().Points.Add(TVecPoint{}); }, false},
      {stBezierPolyLine, none, true},
      {stBezierPolygon, [](TVectSymbol& s) { s.BezierList().BzPoints.Add(TBzPoint{}); }, false},
      {stMixPolygon, none, true},
      {stMixPolyLine, [](TVectSymbol& s) { VM::Add_TLineCuveList01(s.MixList().MixPoly, P(0, 0)); }, false},
      {stNurbPolyLine, none, true},
      {stNurbPolygon, [](TVectSymbol& s) { s.Nurbs().NurbCtrlPoints.Add(TNurbControlPoint{}); }, false},
      {stSymbolGroup, none, true},
      {stIslandHoleSurface, [](TVectSymbol& s) { s.Group().SymbolGrp.Add(TVectSymbol{}); }, false},
      {stBitmap, none, true},
      {stBitmap, [](TVectSymbol& s) { s.Bitmap().bmpBitmap = std::make_unique<TBitmap>(); }, false},
      {stRndLine, none, false},  // start and end may coincide
      {stPoint, none, false},
      {stEllipse, none, false},
      {stOval, none, false},
      {stBSpline, none, false},
      {stBzCurve, none, false},
      {stOutSymbolLayer, none, false},
      {stOdbRndRect, none, false},
      {stOdbMoire, none, false},
      {stOdbOvalThermalOpen, none, false},
  };
  for (const TCase& c : cases) {
    TVectSymbol s;
    s.srSymbTp = c.type;
    c.fill(s);
    // The type name in the failure message tells which row of the table failed.
    EXPECT_EQ(VQ::IsEmpty_TVectSymbol(s), c.empty) << VectSymbolTypeNames[c.type];
  }
  // Created symbols: a bitmap gets its picture object, a text none.
  TVectSymbol created;
  // Created through the manager, a bitmap gets its picture object and is non-empty, while a
  // created text stays empty.
  VM::Create_TVectSymbol(created, "b", stBitmap, 0);
  EXPECT_FALSE(VQ::IsEmpty_TVectSymbol(created));
  VM::Create_TVectSymbol(created, "t", stText, 0);
  EXPECT_TRUE(VQ::IsEmpty_TVectSymbol(created));
}

TEST(VectQueryerEmptinessTest, StepWithLayersButNoObjects) {
  TVectCam cam;
  AddStep(cam, "Panel");
  cam.CamSteps[0].StepLayers.push_back(EmptyLayer("TOP"));
  cam.CamSteps[0].StepLayers[0].LyrVectSymbols.emplace_back().srSymbTp = stRect;  // symbols never count
  // A cam with one step is not empty, even though that step, its layer and its block hold no
  // objects.
  EXPECT_FALSE(VQ::IsEmpty_TVectCam(cam));
  EXPECT_TRUE(VQ::IsEmpty_TVectStep(cam.CamSteps[0]));
  EXPECT_TRUE(VQ::IsEmpty_TVectStep01(cam, 0, true));
  EXPECT_TRUE(VQ::IsEmpty_TVectLayer(cam.CamSteps[0].StepLayers[0]));
  int32_t lyr = 7;
  // In a step without objects the name lookup fails even though a layer named TOP exists, and it
  // still resets the out index to -1.
  EXPECT_FALSE(VQ::GetLayerSequence_ByLayerName(cam, 0, "TOP", lyr));
  EXPECT_EQ(lyr, -1);
  // An empty type list gives false for this empty step, but true for the filled step in
  // LayersByNameAndType.
  EXPECT_FALSE(VQ::HasTOdbLayers(cam, 0, {}));
  EXPECT_TRUE(VQ::IsEmpty_TVectCam(TVectCam{}));
  EXPECT_TRUE(VQ::IsEmpty_TVectStep(TVectStep{}));
  EXPECT_TRUE(VQ::IsEmpty_TLayerBlock(TLayerBlock{}));
}

TEST(VectQueryerEmptinessTest, ChildStepsCountOneLevelDeep) {
  TVectCam cam;
  // Panel names Array and Missing; Missing has no step, so it must be skipped without error.
  AddStep(cam, "Panel", {"Array", "Missing"});
  AddStep(cam, "Array", {"Board"});
  AddStep(cam, "Board");
  for (TVectStep& s : cam.CamSteps) {
    s.StepLayers.push_back(EmptyLayer("TOP"));
    s.StepLayers.push_back(EmptyLayer("BOT"));
  }
  cam.CamSteps[2].StepLayers[1] = LayerWithNets("BOT", {1});  // only Board holds something

  EXPECT_TRUE(VQ::IsEmpty_TVectStep01(cam, 1, false));
  EXPECT_FALSE(VQ::IsEmpty_TVectStep01(cam, 1, true)) << "Board is a direct child of Array";
  EXPECT_TRUE(VQ::IsEmpty_TVectStep01(cam, 0, true)) << "Board is a grandchild of Panel";
  // Indexes past the end and negative indexes both report empty rather than failing.
  EXPECT_TRUE(VQ::IsEmpty_TVectStep01(cam, 3, true));
  EXPECT_TRUE(VQ::IsEmpty_TVectStep01(cam, -1, true));

  // Array: its child Board holds objects, judged as a whole.
  EXPECT_TRUE(VQ::IsEmpty_TVectLayer02(cam, 1, 1, false));
  // Array's own layers hold nothing; with child steps excluded, Board's BOT layer does not count
  // for Array.
  EXPECT_TRUE(VQ::IsEmpty_TVectLayer02(cam, 1, 0, false));
  // Board itself: only BOT holds objects.
  EXPECT_FALSE(VQ::IsEmpty_TVectLayer02(cam, 2, 1, true));
  EXPECT_TRUE(VQ::IsEmpty_TVectLayer02(cam, 2, 0, true));
  // Layer index 5 is out of range for Board's two layers, so it reports empty.
  EXPECT_TRUE(VQ::IsEmpty_TVectLayer02(cam, 2, 5, true));
  EXPECT_TRUE(VQ::IsEmpty_TVectLayer02(cam, 0, 1, true)) << "Panel and its direct children hold nothing";
  // This overload takes the layer vector itself; index 2 is past the end and reports empty.
  EXPECT_TRUE(VQ::IsEmpty_TVectLayer01(cam.CamSteps[2].StepLayers, 2));
  EXPECT_FALSE(VQ::IsEmpty_TVectLayer01(cam.CamSteps[2].StepLayers, 1));

  // With Board's objects in Array too, Array's child makes any layer of
  // Array count as filled when child steps are included.
  cam.CamSteps[1].StepLayers[1] = LayerWithNets("BOT", {2});
  // Array's TOP layer is still empty itself, yet with children included it now reports filled,
  // while excluding children keeps it empty.
  EXPECT_FALSE(VQ::IsEmpty_TVectLayer02(cam, 1, 0, true));
  EXPECT_TRUE(VQ::IsEmpty_TVectLayer02(cam, 1, 0, false));
}

TEST(VectQueryerLookupTest, LayersByNameAndType) {
  TVectCam cam;
  AddStep(cam, "Panel");
  TDynVectLayers& layers = cam.CamSteps[0].StepLayers;
  layers.push_back(LayerWithNets("TOP", {1}, ltSIGNAL));
  layers.push_back(EmptyLayer("drill", ltDRILL));
  layers.push_back(EmptyLayer("top", ltSIGNAL));
  layers.push_back(EmptyLayer("", ltNone));
  int32_t lyr = 0;
  // Matching ignores case: "Top" matches both TOP at 0 and top at 2, and index 2 is returned.
  EXPECT_TRUE(VQ::GetLayerSequence_ByLayerName(cam, 0, "Top", lyr));
  EXPECT_EQ(lyr, 2) << "the highest index wins";
  EXPECT_TRUE(VQ::GetLayerSequence_ByLayerName(cam, 0, "", lyr));
  EXPECT_EQ(lyr, 3) << "two empty names are equal";
  EXPECT_FALSE(VQ::GetLayerSequence_ByLayerName(cam, 0, "TOP2", lyr));
  EXPECT_EQ(lyr, -1);
  // Step 1 does not exist, so the lookup fails.
  EXPECT_FALSE(VQ::GetLayerSequence_ByLayerName(cam, 1, "TOP", lyr));

  // The first and last searches by type return 0 and 2 for the two signal layers; on a miss the
  // index becomes -1.
  EXPECT_TRUE(VQ::GetLayerSequence_First_ByTOdbLayerType(cam, 0, ltSIGNAL, lyr));
  EXPECT_EQ(lyr, 0);
  EXPECT_TRUE(VQ::GetLayerSequence_Last_ByTOdbLayerType(cam, 0, ltSIGNAL, lyr));
  EXPECT_EQ(lyr, 2);
  EXPECT_FALSE(VQ::GetLayerSequence_First_ByTOdbLayerType(cam, 0, ltROUT, lyr));
  EXPECT_EQ(lyr, -1);

  EXPECT_TRUE(VQ::HasTOdbLayers(cam, 0, {}));
  // Every listed type must be present; adding ltROUT, which no layer has, makes the result false.
  EXPECT_TRUE(VQ::HasTOdbLayers(cam, 0, {ltSIGNAL, ltDRILL}));
  EXPECT_FALSE(VQ::HasTOdbLayers(cam, 0, {ltSIGNAL, ltROUT}));
  EXPECT_FALSE(VQ::HasTOdbLayers(cam, 0, {ltNone})) << "ltNone never counts";
  // Step 3 is out of range and gives false even for an empty list.
  EXPECT_FALSE(VQ::HasTOdbLayers(cam, 3, {}));
}

TEST(VectQueryerLookupTest, StepsByName) {
  TVectCam cam;
  AddStep(cam, "Panel", {"nowhere"});
  AddStep(cam, "pcb");
  AddStep(cam, "PCB");
  AddStep(cam, "");
  int32_t id = 5;
  // Step names also match without regard to case, so "Pcb" finds pcb at 1 before PCB at 2.
  EXPECT_TRUE(VQ::Exists_Step(cam, "Pcb", id));
  EXPECT_EQ(id, 1) << "the first match wins";
  EXPECT_TRUE(VQ::Exists_Step(cam, "", id));
  EXPECT_EQ(id, 3);
  // The trailing space is not trimmed, so this misses and sets the index to -1.
  EXPECT_FALSE(VQ::Exists_Step(cam, "pcb ", id));
  EXPECT_EQ(id, -1);
  EXPECT_TRUE(VQ::HasChildStep(cam, 0)) << "the named step need not exist";
  EXPECT_FALSE(VQ::HasChildStep(cam, 1));
  EXPECT_FALSE(VQ::HasChildStep(cam, 4));
  int32_t depth = -1;
  // Panel's only child names no step, so the depth is 1, counting just Panel itself.
  VQ::GetStepChildDepth(cam, 0, depth);
  EXPECT_EQ(depth, 1);
}

TEST(VectQueryerDepthTest, ChainOfChildSteps) {
  TVectCam cam;
  AddStep(cam, "A", {"B"});
  AddStep(cam, "B", {"C", "C"});
  AddStep(cam, "C");
  AddStep(cam, "D", {"C"});
  // A->B->C gives A a depth of 3; B lists C twice and still gets 2, so a repeated child adds no
  // level.
  const int32_t expected[] = {3, 2, 1, 2};
  for (int32_t i = 0; i < 4; ++i) {
    int32_t depth = -1;
    VQ::GetStepChildDepth(cam, i, depth);
    EXPECT_EQ(depth, expected[i]) << i;
  }
  int32_t depth = -1;
  VQ::GetStepChildDepth(cam, 4, depth);
  // Step 4 does not exist, and its depth is 0.
  EXPECT_EQ(depth, 0);
  int32_t top = -1, leaf = -1;
  VQ::GetMaxDepthTopStep(cam, top);
  // A has the largest depth and is reported as the top step; C, with depth 1, is reported as the
  // deepest child.
  EXPECT_EQ(top, 0);
  VQ::GetMinDepthChildStep(cam, leaf);
  EXPECT_EQ(leaf, 2);
  TVectCam none;
  VQ::GetMaxDepthTopStep(none, top);
  VQ::GetMinDepthChildStep(none, leaf);
  // With no steps both outputs become 0.
  EXPECT_EQ(top, 0);
  EXPECT_EQ(leaf, 0);
}

TEST(VectQueryerDepthTest, CyclicChildStepsAreRejectedNotFollowed) {
  TVectCam cam;
  AddStep(cam, "A", {"B"});
  // The child name "a" matches step A without regard to case, closing the cycle A->B->A.
  AddStep(cam, "B", {"a"});  // back to A
  AddStep(cam, "Self", {"SELF"});
  AddStep(cam, "Top", {"A"});
  AddStep(cam, "Fine", {"Leaf"});
  AddStep(cam, "Leaf");
  // Steps 0 to 3 each reach a cycle (Top through A), and each gets depth 0 instead of an endless
  // walk.
  for (int32_t i = 0; i < 4; ++i) {
    int32_t depth = -1;
    VQ::GetStepChildDepth(cam, i, depth);
    EXPECT_EQ(depth, 0) << "step " << i << " reaches a cycle";
  }
  int32_t depth = -1;
  VQ::GetStepChildDepth(cam, 4, depth);
  EXPECT_EQ(depth, 2);
  int32_t top = -1;
  VQ::GetMaxDepthTopStep(cam, top);
  // Fine, with depth 2, beats every step that reaches the cycle, whose depth is 0.
  EXPECT_EQ(top, 4);
  // The one-level emptiness tests are unaffected by the cycle.
  EXPECT_TRUE(VQ::IsEmpty_TVectStep01(cam, 0, true));
}

TEST(VectQueryerDepthTest, NestingIsLimitedTo50Levels) {
  // Each step places the next one twice, so a walk without memory of
  // visited steps would take 2^n paths.
  auto chain = [](int n) {
    TVectCam cam;
    for (int i = 0; i < n; ++i) {
      std::vector<std::string> children;
      // The last step lists no children, so the chain ends at depth 1.
      if (i + 1 < n) children = {"S" + std::to_string(i + 1), "S" + std::to_string(i + 1)};
      AddStep(cam, "S" + std::to_string(i), children);
    }
    return cam;
  };
  int32_t depth = -1;
  const TVectCam fifty = chain(50);
  VQ::GetStepChildDepth(fifty, 0, depth);
  EXPECT_EQ(depth, 50);
  VQ::GetStepChildDepth(fifty, 10, depth);
  EXPECT_EQ(depth, 40);
  const TVectCam deeper = chain(51);
  // From S0 the 51-level chain goes over the limit and gives 0, while S1 sees exactly 50 levels
  // and is accepted.
  VQ::GetStepChildDepth(deeper, 0, depth);
  EXPECT_EQ(depth, 0);
  VQ::GetStepChildDepth(deeper, 1, depth);
  EXPECT_EQ(depth, 50);
}

TEST(VectQueryerDepthTest, SymbolAndTracedNodeDepths) {
  TVectSymbol group;
  VM::Create_TVectSymbol(group, "g", stSymbolGroup, 0);
  TVectSymbol inner;
  VM::Create_TVectSymbol(inner, "i", stIslandHoleSurface, 0);
  TVectSymbol rect;
  VM::Create_TVectSymbol(rect, "r", stRect, 0);
  VM::Add_TVectSymbolList(inner.Group().SymbolGrp, rect);
  // The group holds rect and inner, and inner holds another rect, so the group is two levels deep.
  VM::Add_TVectSymbolList(group.Group().SymbolGrp, rect);
  VM::Add_TVectSymbolList(group.Group().SymbolGrp, inner);
  group.srLayerDepth = 9;
  int32_t depth = -1;
  VQ::GetLayerDepth(group, depth);
  EXPECT_EQ(depth, 2);
  // The call also writes each symbol's level: the root's 9 is overwritten with 0, its direct
  // children get 1 and the nested rect gets 2.
  EXPECT_EQ(group.srLayerDepth, 0);
  EXPECT_EQ(group.Group().SymbolGrp.head()->srLayerDepth, 1);
  EXPECT_EQ(group.Group().SymbolGrp.tail()->Group().SymbolGrp.head()->srLayerDepth, 2);
  VQ::GetLayerDepth(rect, depth);
  EXPECT_EQ(depth, 0);

  TR2vSymbol root;
  TR2vSymbol child;
  TR2vSymbol grandChild;
  child.TreeChilds.Add(grandChild);
  root.TreeChilds.Add(child);
  root.TreeChilds.Add(TR2vSymbol{});
  VQ::GetLayerDepth_TR2vSymbol(root, depth);
  EXPECT_EQ(depth, 2);
  // The grandchild is marked 2 and the second, childless child of the root is marked 1.
  EXPECT_EQ(root.TreeChilds.head()->TreeChilds.head()->R2vLayerDepth, 2);
  EXPECT_EQ(root.TreeChilds.tail()->R2vLayerDepth, 1);
  EXPECT_FALSE(VQ::IsEmpty_TR2vSymbol(root));
}

TEST(VectQueryerNetTest, MinAndMaxNets) {
  TVectCam cam;
  AddStep(cam, "Panel");
  cam.CamSteps[0].StepLayers.push_back(LayerWithNets("a", {3, 7}));
  cam.CamSteps[0].StepLayers.push_back(LayerWithNets("b", {-1, 2}));
  int32_t mn = 9, mx = 9;
  VQ::GetMinMaxNet_TVectLayer(cam, 0, 0, mn, mx);
  // Layer a holds nets 3 and 7, yet the reported minimum is 0, not 3.
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, 7);
  VQ::GetMinMaxNet_TVectLayer(cam, 0, 1, mn, mx);
  EXPECT_EQ(mn, -1);
  EXPECT_EQ(mx, 2);
  // Index 2 is past the end and gives 0 for both bounds.
  VQ::GetMinMaxNet_TVectLayer(cam, 0, 2, mn, mx);
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, 0);
  // Across all layers of the step the range is 0 to 7 here, and 0 to 2 once layer a is removed.
  VQ::GetMinMaxNet_TVectStep(cam, 0, mn, mx);
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, 7);
  cam.CamSteps[0].StepLayers.erase(cam.CamSteps[0].StepLayers.begin());
  VQ::GetMinMaxNet_TVectStep(cam, 0, mn, mx);
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, 2);
  // Step 1 does not exist, and the maximum comes back 0.
  VQ::GetMinMaxNet_TVectStep(cam, 1, mn, mx);
  EXPECT_EQ(mx, 0);
}

}  // namespace
