// Selection and edit states of objects and symbols.
#include <gtest/gtest.h>

#include <vector>

#include "VectManager.h"
#include "VectQueryer.h"

namespace {

using VM = TVectManager;

// An empty type set, passed where the members take a type filter. The tests that use it expect
// lines and pads alike to change, while TVectObjectTypes{otShape} further down limits a call to
// pads.
const TVectObjectTypes AllTypes{};

// Builds a bare line from s to e that carries the given states. Its symbol index stays at the
// record's default.
TVectObject Line(TFPoint s, TFPoint e, TShapeStates st = {}) {
  TVectObject o;
  o.ObjType = otLine;
  o.Line().oLineSXY = s;
  o.Line().oLineEXY = e;
  o.objStates = st;
  return o;
}

// Builds a pad centred at 'at' that draws symbol symb of the layer's table. Job fills slots 0 and
// 1 only, so an index such as 7 names no symbol.
TVectObject Pad(int32_t symb, TFPoint at, TShapeStates st = {}) {
  TVectObject o;
  o.ObjType = otShape;
  o.objVectSymbId = symb;
  o.Shape().oCXY = at;
  o.objStates = st;
  return o;
}

// A job of one step and one layer holding the given objects and two
// symbols (0: a round pad, 1: a square pad).
TVectCam Job(const std::vector<TVectObject>& aObjs) {
  TVectCam cam;
  cam.CamSteps.resize(1);
  cam.CamSteps[0].StepLayers.resize(1);
  TVectLayer& lyr = cam.CamSteps[0].StepLayers[0];
  lyr.LyrVectSymbols.resize(2);
  VM::Create_TVectSymbol(lyr.LyrVectSymbols[0], "r", stEllipse, 0);
  lyr.LyrVectSymbols[0].Ellipse().ellipseRadX = 0.5;
  VM::Create_TVectSymbol(lyr.LyrVectSymbols[1], "s", stRect, 0);
  lyr.LyrVectSymbols[1].Rect().rectRadX = lyr.LyrVectSymbols[1].Rect().rectRadY = 0.5;
  for (auto& s : lyr.LyrVectSymbols) TVectQueryer::GetMinMax_TVectSymbol01(s, uInch, nullptr, nullptr, nullptr);
  // One block holding one boolean layer. The objects go in in the order given, so States and
  // Objects read them back in that same order.
  lyr.LyrBlocks.resize(1);
  lyr.LyrBlocks[0].lbBooleanLayers.resize(1);
  for (const auto& o : aObjs) lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.Add(o);
  return cam;
}

// Step 0, layer 0 is the only layer Job builds, so every test reads and writes through it.
TVectLayer& Layer(TVectCam& cam) { return cam.CamSteps[0].StepLayers[0]; }

// Walks the object list from head along the next links and copies each object's states, giving one
// entry per object in list order.
std::vector<TShapeStates> States(TVectCam& cam) {
  std::vector<TShapeStates> v;
  for (auto* p = Layer(cam).LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.head(); p; p = p->next)
    v.push_back(p->objStates);
  return v;
}

// Node pointers into the live list, so a test can change an object's states or records directly
// between calls.
std::vector<TVectObject*> Objects(TVectCam& cam) {
  return Layer(cam).LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.Nodes();
}

TEST(VectManagerStates, DeletingTheSelectionUnselectsIt) {
  const std::vector<TVectObject> objs{Line({0, 0}, {1, 0}, {ssSel}), Line({0, 1}, {1, 1}), Pad(0, {5, 5}, {ssSel})};
  // The selecting members remove the required states after adding.
  TVectCam cam = Job(objs);
  // The rectangle from (-10, -10) to (10, 10) holds all three objects. ssDel goes only onto the
  // two that hold ssSel, and those two lose ssSel.
  EXPECT_TRUE(VM::AddObjectStates_TVectLayer01(cam, 0, 0, -10, -10, 10, 10, AllTypes, {ssDel}, {ssSel}, nullptr,
                                               nullptr));
  // The unselected middle line is left as it was.
  EXPECT_EQ(States(cam), (std::vector<TShapeStates>{{ssDel}, {}, {ssDel}}));
  // A fresh job is needed, because the previous call already changed the states.
  cam = Job(objs);
  // The symbol-id member with symbol 0 gives the same outcome as the rectangle call.
  EXPECT_TRUE(VM::AddObjectStates_ByObjVectSymbID0(Layer(cam), {0}, {ssDel}, {ssSel}, AllTypes, nullptr));
  EXPECT_EQ(States(cam), (std::vector<TShapeStates>{{ssDel}, {}, {ssDel}}));
}

TEST(VectManagerStates, MarkingAllSelectedKeepsThemSelected) {
  TVectCam cam = Job({Line({0, 0}, {1, 0}, {ssSel}), Line({0, 1}, {1, 1}), Pad(0, {5, 5}, {ssSel, ssFreezed})});
  // Unlike ssDel above, adding ssMarked leaves the required ssSel in place. The frozen pad holds
  // ssSel too but gets nothing.
  EXPECT_TRUE(VM::AddObjectStates_TVectLayer_All(Layer(cam), {ssMarked}, {ssSel}, nullptr));
  EXPECT_EQ(States(cam), (std::vector<TShapeStates>{{ssSel, ssMarked}, {}, {ssSel, ssFreezed}}));
  // Nothing qualifies: false.
  EXPECT_FALSE(VM::AddObjectStates_TVectLayer_All(Layer(cam), {ssMarked}, {ssHide}, nullptr));
}

TEST(VectManagerStates, FrozenObjectsAndTheRectangle) {
  TVectCam cam = Job({Pad(0, {1, 1}, {ssFreezed}), Pad(0, {2, 2})});
  // The rectangle from (0, 0) to (3, 3) covers both pads, yet only the unfrozen one takes ssSel.
  EXPECT_TRUE(VM::AddObjectStates_TVectLayer(Layer(cam), 0, 0, 3, 3, AllTypes, {ssSel}, {}, nullptr, nullptr));
  EXPECT_EQ(States(cam), (std::vector<TShapeStates>{{ssFreezed}, {ssSel}}));
  // ssSel is put on the frozen pad by hand, since the adding member above would not put it there.
  Objects(cam)[0]->objStates.Include(ssSel);
  // The rectangle remover clears ssSel from the frozen pad too, as the next check shows.
  VM::DelObjectStates_TVectLayer(Layer(cam), 0, 0, 3, 3, AllTypes, {ssSel}, nullptr);
  EXPECT_EQ(States(cam), (std::vector<TShapeStates>{{ssFreezed}, {}}));
  // The other removing members pass frozen objects over.
  Objects(cam)[0]->objStates.Include(ssSel);
  VM::DelObjectStates_TVectLayer_All(Layer(cam), {ssSel}, {});
  VM::DelObjectStates_ByObjVectSymbID0(Layer(cam), {0}, {ssSel}, AllTypes);
  // After both of these calls the frozen pad still holds ssSel.
  EXPECT_TRUE(States(cam)[0].Contains(ssSel));
}

TEST(VectManagerStates, RectangleCornersInAnyOrderAndEdgePoints) {
  const std::vector<TVectObject> objs{Line({10, 10}, {20, 20}), Line({-5, 5}, {-1, 5}), Pad(1, {5, 5}),
                                      Pad(0, {10.5, 5})};
  // The same area given as (0,0)-(10,10), as its reverse, and with only x swapped. Each form must
  // give the same result.
  for (auto rect : std::vector<std::array<double, 4>>{{0, 0, 10, 10}, {10, 10, 0, 0}, {10, 0, 0, 10}}) {
    TVectCam cam = Job(objs);
    // Seeded with 42, so the check below shows that the list is refilled rather than appended to.
    TDynIntegers ids{42};
    EXPECT_TRUE(VM::AddObjectStates_TVectLayer(Layer(cam), rect[0], rect[1], rect[2], rect[3], AllTypes, {ssSel},
                                               {}, nullptr, &ids));
    // The line touches the rectangle with its start only; the pad at 10.5
    // stands outside.
    EXPECT_EQ(States(cam), (std::vector<TShapeStates>{{ssSel}, {}, {ssSel}, {}}));
    // Holds 0 and 1, with no trace of the 42.
    EXPECT_EQ(ids, (TDynIntegers{0, 1}));
  }
  // Only the editable types take part.
  TVectCam cam = Job(objs);
  // With only otShape allowed, the line whose start lies on the edge is passed over and just the
  // square pad is selected.
  EXPECT_TRUE(VM::AddObjectStates_TVectLayer(Layer(cam), 0, 0, 10, 10, TVectObjectTypes{otShape}, {ssSel}, {},
                                             nullptr, nullptr));
  EXPECT_EQ(States(cam), (std::vector<TShapeStates>{{}, {}, {ssSel}, {}}));
}

TEST(VectManagerStates, BySymbolIdsAndAttributes) {
  TVectCam cam = Job({Pad(0, {0, 0}), Pad(1, {1, 1}), Pad(7, {2, 2})});
  // An empty id list selects nothing and returns false.
  EXPECT_FALSE(VM::AddObjectStates_ByObjVectSymbID1(cam, 0, 0, {}, {ssSel}, {}, AllTypes, nullptr));
  // Step index 3 is beyond the job's single step, so the call returns false.
  EXPECT_FALSE(VM::AddObjectStates_ByObjVectSymbID1(cam, 3, 0, {1}, {ssSel}, {}, AllTypes, nullptr));
  // An id beyond the table end selects nothing, even when an object names it.
  EXPECT_FALSE(VM::AddObjectStates_ByObjVectSymbID0(Layer(cam), {7}, {ssSel}, {}, AllTypes, nullptr));
  // Id 7 is skipped and id 1 selects the second pad, so the call still returns true.
  EXPECT_TRUE(VM::AddObjectStates_ByObjVectSymbID1(cam, 0, 0, {1, 7}, {ssSel}, {}, AllTypes, nullptr));
  EXPECT_EQ(States(cam), (std::vector<TShapeStates>{{}, {ssSel}, {}}));

  // Only the first pad gets an attribute whose first field, 3, appears in the list {3, 9} used
  // below. The third pad's 4 does not appear.
  Objects(cam)[0]->objFeatureAttributes.push_back({3, 0});
  Objects(cam)[2]->objFeatureAttributes.push_back({4, 1});
  EXPECT_TRUE(VM::AddObjectStates_ByobjFeatureAttributes_Sequence1(cam, 0, 0, {3, 9}, {ssMarked}, {}, AllTypes,
                                                                   nullptr));
  // The second pad keeps the ssSel it got before.
  EXPECT_EQ(States(cam), (std::vector<TShapeStates>{{ssMarked}, {ssSel}, {}}));
  // Both removers take away what was added, leaving every object without states.
  VM::DelObjectStates_ByobjFeatureAttributes_Sequence1(cam, 0, 0, {3}, {ssMarked}, AllTypes);
  VM::DelObjectStates_ByObjVectSymbID1(cam, 0, 0, {1}, {ssSel}, AllTypes);
  EXPECT_EQ(States(cam), (std::vector<TShapeStates>{{}, {}, {}}));
}

TEST(VectManagerStates, EditRecordsAndUndo) {
  TVectCam cam = Job({Pad(0, {0, 0}), Pad(0, {1, 1})});
  // Edit indexes that are stamped into the objects' edit records.
  const uint8_t three = 3, four = 4;
  // Action 3 deletes the first object, action 4 deletes both.
  VM::AddObjectStates_ByObjVectSymbID0(Layer(cam), {0}, {ssDel}, {}, AllTypes, &three);
  Objects(cam)[1]->objStates.Include(ssSel);
  // The rectangle (0.5, 0.5)-(1.5, 1.5) holds only the second pad, at (1, 1).
  VM::AddObjectStates_TVectLayer(Layer(cam), 0.5, 0.5, 1.5, 1.5, AllTypes, {ssSel}, {}, &four, nullptr);
  // Clears the second pad's edit record by hand before the last call.
  Objects(cam)[1]->objEditRecord = {};
  VM::AddObjectStates_TVectLayer_All(Layer(cam), {ssDel}, {}, &four);
  // The first pad still carries index 3, even though the last call passed 4.
  EXPECT_EQ(Objects(cam)[0]->objEditRecord.erEditIndex, 3);
  EXPECT_EQ(Objects(cam)[1]->objEditRecord.erEditIndex, 4);
  // Undoing action 4 leaves the second pad with only ssSel and an empty edit action. The first
  // pad, stamped 3, stays deleted.
  VM::UnDoTVectObjectEdit_TVectLayer(cam, 0, 0, 4, {ssSel});
  EXPECT_EQ(States(cam), (std::vector<TShapeStates>{{ssDel}, {ssSel}}));
  EXPECT_EQ(Objects(cam)[1]->objEditRecord.erEditAction, TShapeStates{});
  // Undoing action 3 removes ssDel from the first pad and resets its edit index to 0.
  VM::UnDoTVectObjectEdit_TVectLayer(cam, 0, 0, 3, {});
  EXPECT_EQ(States(cam), (std::vector<TShapeStates>{{}, {ssSel}}));
  EXPECT_EQ(Objects(cam)[0]->objEditRecord.erEditIndex, 0);
}

TEST(VectManagerStates, ToggleTwiceRestores) {
  TVectCam cam = Job({Pad(0, {0, 0}, {ssFreezed}), Pad(0, {1, 1}, {ssHide}), Line({0, 0}, {1, 1})});
  const auto before = States(cam);
  // Each object's ssHide flips, the frozen pad's included. The frozen pad gains it, the hidden pad
  // loses it and the line gains it.
  VM::InvertObjectState_TVectLayer_All01(cam, 0, 0, ssHide);
  EXPECT_EQ(States(cam), (std::vector<TShapeStates>{{ssFreezed, ssHide}, {}, {ssHide}}));
  // A second flip, through the layer-level member, brings back the states saved in 'before'.
  VM::InvertObjectState_TVectLayer_All(Layer(cam), ssHide);
  EXPECT_EQ(States(cam), before);
}

TEST(VectManagerStates, SymbolStatesThroughChildStepsEvenInACycle) {
  TVectCam cam = Job({Pad(0, {0, 0})});
  cam.CamSteps.resize(2);
  cam.CamSteps[0].StepName = "A";
  cam.CamSteps[1].StepName = "B";
  // Step B gets a copy of step A's layers, so both steps hold a symbol table of the same shape.
  cam.CamSteps[1].StepLayers = cam.CamSteps[0].StepLayers;
  // A places B and B places A.
  cam.CamSteps[0].StepChildSteps.push_back({"B", "A", {TStepRepeat{}}});
  cam.CamSteps[1].StepChildSteps.push_back({"A", "B", {TStepRepeat{}}});
  // The job-wide member reaches every symbol of both steps.
  VM::AddTVectSymbolStates_TVectCam(cam, {ssUsed, ssMarked});
  for (auto& st : cam.CamSteps)
    for (auto& s : st.StepLayers[0].LyrVectSymbols) EXPECT_TRUE(s.srStates.Contains(ssUsed));
  // With false, only step 0's layer loses ssUsed and step B keeps it.
  VM::DelTVectSymbolStates_TVectLayer(cam, 0, 0, {ssUsed}, false);
  EXPECT_FALSE(cam.CamSteps[0].StepLayers[0].LyrVectSymbols[0].srStates.Contains(ssUsed));
  EXPECT_TRUE(cam.CamSteps[1].StepLayers[0].LyrVectSymbols[0].srStates.Contains(ssUsed));
  // With true, the removal also follows the child steps into B despite the cycle, and both states
  // go from every symbol.
  VM::DelTVectSymbolStates_TVectLayer(cam, 0, 0, {ssMarked, ssUsed}, true);
  for (auto& st : cam.CamSteps)
    for (auto& s : st.StepLayers[0].LyrVectSymbols) EXPECT_EQ(s.srStates, TShapeStates{});
  // Out-of-range indexes change nothing.
  VM::AddTVectSymbolStates_TVectLayer(cam, 0, 5, {ssHide});
  // Step 9 does not exist. Like layer 5 above, it changes nothing.
  VM::AddTVectSymbolStates_TVectStep(cam, 9, {ssHide});
  EXPECT_EQ(cam.CamSteps[0].StepLayers[0].LyrVectSymbols[0].srStates, TShapeStates{});
}

TEST(VectManagerStates, EmptyLayerWrappers) {
  TVectCam cam = Job({});
  TDynIntegers ids{1, 2};
  // An empty layer gives false, and ids, seeded with two entries, comes back empty.
  EXPECT_FALSE(VM::AddObjectStates_TVectLayer01(cam, 0, 0, 0, 0, 1, 1, AllTypes, {ssSel}, {}, nullptr, &ids));
  EXPECT_TRUE(ids.empty());
  // Layer 7 is out of range, so the call returns false.
  EXPECT_FALSE(VM::AddObjectStates_TVectLayer_All01(cam, 0, 7, {ssSel}, {}, nullptr));
  EXPECT_FALSE(VM::AddObjectStates_ByobjFeatureAttributes_Sequence1(cam, 0, 7, {1}, {ssSel}, {}, AllTypes, nullptr));
}

}  // namespace
