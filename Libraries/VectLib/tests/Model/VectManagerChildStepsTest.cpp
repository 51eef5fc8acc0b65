// Flattening nested child-step placements and block step-and-repeat.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "M2dManager.h"
#include "M2dStepRepeater.h"
#include "VectManager.h"

namespace {

using VM = TVectManager;

TStepRepeat Placement(double sx, double sy, int nx = 1, int ny = 1, double dx = 0, double dy = 0, double rot = 0,
                      bool mirror = false) {
  TStepRepeat p = IdentityStepRepeat;
  p.srShiftXY = {sx, sy};
  p.srNX = nx;
  p.srNY = ny;
  p.srDX = dx;
  p.srDY = dy;
  p.srCcwRotDeg = rot;
  p.srMirrorX = mirror;
  return p;
}

TVectStep& AddStep(TVectCam& cam, const std::string& name, TFPoint datum = {0, 0}) {
  TVectStep& s = cam.CamSteps.emplace_back();
  s.StepName = name;
  s.StepDatumnXY = datum;
  return s;
}

void Place(TVectCam& cam, int parent, const std::string& child, std::vector<TStepRepeat> placements) {
  cam.CamSteps[static_cast<std::size_t>(parent)].StepChildSteps.push_back({child, "", std::move(placements)});
}

TFPoint Apply(const TStepRepeat& p, TFPoint xy) { return TM2dStepRepeater::GetStepRepeatXY1(xy, p); }

class VectManagerChildStepsTest : public ::testing::Test {
 protected:
  VectManagerChildStepsTest() {
    FManager->FOnOutputLogInfo = [this](const std::string& s) { FLog.push_back(s); };
  }
  ~VectManagerChildStepsTest() override { FManager->FOnOutputLogInfo = nullptr; }
  lumitra::TServiceRef<TVectManager> FManager;
  std::vector<std::string> FLog;
};

TEST_F(VectManagerChildStepsTest, TwoLevelTreeComesOutDeepestFirstThenByStepRotationMirrorYAndX) {
  TVectCam cam;
  AddStep(cam, "Panel");
  AddStep(cam, "Board");
  AddStep(cam, "Coupon");
  AddStep(cam, "Cell", {1, 1});
  // The panel places the board five times (one entry repeating twice) and a
  // mirrored coupon; a name of no step is passed over.
  Place(cam, 0, "BOARD",
        {Placement(10, 0, 2, 1, 50, 0), Placement(0, 100, 1, 1, 0, 0, 90), Placement(30, -20, 1, 1, 0, 0, 0, true),
         Placement(100, -7)});
  Place(cam, 0, "coupon", {Placement(5, 5, 1, 1, 0, 0, 0, true)});
  Place(cam, 0, "Ghost", {Placement(1, 1)});
  // The board places the cell twice along Y.
  Place(cam, 1, "Cell", {Placement(2, 3, 1, 2, 0, 4)});

  TDynExpandStepRepeats items;
  ASSERT_TRUE(FManager->GetExpanedChildStepRepeats(cam, 0, items));
  ASSERT_EQ(items.size(), 5u * 2u + 5u + 1u);

  // Depth 2 first: the ten cell placements, sorted by rotation, mirror
  // (mirrored first), shift y, shift x.
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(items[i].exDepth, 2) << i;
    EXPECT_EQ(items[i].exStepID, 3) << i;
  }
  auto key = [](const TExpandStepRepeat& e) {
    return std::make_tuple(e.exStepRepeat.srCcwRotDeg, e.exStepRepeat.srMirrorX ? -1 : 0, e.exStepRepeat.srShiftXY.Y,
                           e.exStepRepeat.srShiftXY.X);
  };
  for (std::size_t i = 1; i < 10; ++i) EXPECT_LE(key(items[i - 1]), key(items[i])) << i;
  EXPECT_TRUE(items[0].exStepRepeat.srMirrorX);
  EXPECT_NEAR(items[9].exStepRepeat.srCcwRotDeg, 90.0, 1e-9);

  // Then depth 1: the board's five (rotation 0: the mirrored one, then by
  // y before x; then rotation 90), then the coupon.
  struct TWant {
    int Step;
    double Rot;
    bool Mirror;
    double X, Y;
  };
  const std::vector<TWant> want = {{1, 0, true, 30, -20}, {1, 0, false, 100, -7}, {1, 0, false, 10, 0},
                                   {1, 0, false, 60, 0},  {1, 90, false, 0, 100}, {2, 0, true, 5, 5}};
  for (std::size_t k = 0; k < want.size(); ++k) {
    const TExpandStepRepeat& e = items[10 + k];
    EXPECT_EQ(e.exDepth, 1) << k;
    EXPECT_EQ(e.exStepID, want[k].Step) << k;
    EXPECT_NEAR(e.exStepRepeat.srCcwRotDeg, want[k].Rot, 1e-9) << k;
    EXPECT_EQ(e.exStepRepeat.srMirrorX, want[k].Mirror) << k;
    EXPECT_DOUBLE_EQ(e.exStepRepeat.srShiftXY.X, want[k].X) << k;
    EXPECT_DOUBLE_EQ(e.exStepRepeat.srShiftXY.Y, want[k].Y) << k;
  }
  for (const TExpandStepRepeat& e : items) {
    EXPECT_EQ(e.exStepRepeat.srNX, 1);
    EXPECT_EQ(e.exStepRepeat.srNY, 1);
    EXPECT_EQ(e.exStepRepeat.srDX, 0.0);
    EXPECT_EQ(e.exStepRepeat.srDY, 0.0);
  }

  // A composed placement carries a cell point as placing it in the board
  // and then the board in the panel does: the cell's datum (1, 1) goes to
  // (2, 3 + 4 j) in the board, and the board's 90 degree turn takes that to
  // (-3 - 4 j, 2) + (0, 100). The second copy has the smaller shift x.
  for (std::size_t k = 8; k < 10; ++k) {
    EXPECT_NEAR(items[k].exStepRepeat.srCcwRotDeg, 90.0, 1e-9);
    const TFPoint p = Apply(items[k].exStepRepeat, {1, 1});
    EXPECT_NEAR(p.X, k == 8 ? -7.0 : -3.0, 1e-9);
    EXPECT_NEAR(p.Y, 102.0, 1e-9);
  }
  EXPECT_TRUE(FLog.empty());
}

TEST_F(VectManagerChildStepsTest, GridOfOneChildTakesItsDatumOff) {
  TVectCam cam;
  AddStep(cam, "Panel");
  AddStep(cam, "Board", {3, 4});
  Place(cam, 0, "Board", {Placement(10, 20, 2, 3, 100, 50)});
  TDynExpandStepRepeats items;
  ASSERT_TRUE(FManager->GetExpanedChildStepRepeats(cam, 0, items));
  ASSERT_EQ(items.size(), 6u);
  // By y, then x.
  const std::vector<TFPoint> shifts = {{7, 16}, {107, 16}, {7, 66}, {107, 66}, {7, 116}, {107, 116}};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(items[i].exStepID, 1);
    EXPECT_DOUBLE_EQ(items[i].exStepRepeat.srShiftXY.X, shifts[i].X) << i;
    EXPECT_DOUBLE_EQ(items[i].exStepRepeat.srShiftXY.Y, shifts[i].Y) << i;
  }
}

TEST_F(VectManagerChildStepsTest, NothingToExpand) {
  TVectCam cam;
  AddStep(cam, "Panel");
  TDynExpandStepRepeats items{TExpandStepRepeat{}};
  EXPECT_TRUE(FManager->GetExpanedChildStepRepeats(cam, 0, items));
  EXPECT_TRUE(items.empty());
  items.push_back(TExpandStepRepeat{});
  EXPECT_FALSE(FManager->GetExpanedChildStepRepeats(cam, 1, items));
  EXPECT_TRUE(items.empty());
  EXPECT_FALSE(FManager->GetExpanedChildStepRepeats(cam, -1, items));
  // Repeat counts of 0 place nothing (and so follow nothing).
  AddStep(cam, "Board");
  Place(cam, 0, "Board", {Placement(0, 0, 0, 5)});
  Place(cam, 1, "Panel", {Placement(0, 0, 3, 0)});
  EXPECT_TRUE(FManager->GetExpanedChildStepRepeats(cam, 0, items));
  EXPECT_TRUE(items.empty());
}

TEST_F(VectManagerChildStepsTest, CyclesAndTooDeepNestingFail) {
  TVectCam cam;
  AddStep(cam, "Panel");
  AddStep(cam, "Board");
  Place(cam, 0, "Board", {Placement(1, 0)});
  Place(cam, 1, "panel", {Placement(0, 1)});
  TDynExpandStepRepeats items{TExpandStepRepeat{}};
  EXPECT_FALSE(FManager->GetExpanedChildStepRepeats(cam, 0, items));
  EXPECT_TRUE(items.empty());
  ASSERT_EQ(FLog.size(), 1u);
  EXPECT_NE(FLog[0].find("cycle"), std::string::npos) << FLog[0];

  // A step placing itself.
  TVectCam self;
  AddStep(self, "Loop");
  Place(self, 0, "LOOP", {Placement(0, 0)});
  EXPECT_FALSE(FManager->GetExpanedChildStepRepeats(self, 0, items));

  // A chain of 50 nested placements is the deepest one allowed.
  auto chain = [](int aLinks) {
    TVectCam c;
    for (int i = 0; i <= aLinks; ++i) AddStep(c, "S" + std::to_string(i));
    for (int i = 0; i < aLinks; ++i) Place(c, i, "S" + std::to_string(i + 1), {Placement(1, 0)});
    return c;
  };
  TVectCam deepest = chain(50);
  ASSERT_TRUE(FManager->GetExpanedChildStepRepeats(deepest, 0, items));
  ASSERT_EQ(items.size(), 50u);
  EXPECT_EQ(items.front().exDepth, 50);
  EXPECT_EQ(items.front().exStepID, 50);
  EXPECT_DOUBLE_EQ(items.front().exStepRepeat.srShiftXY.X, 50.0);
  EXPECT_EQ(items.back().exDepth, 1);

  FLog.clear();
  TVectCam tooDeep = chain(51);
  EXPECT_FALSE(FManager->GetExpanedChildStepRepeats(tooDeep, 0, items));
  EXPECT_TRUE(items.empty());
  ASSERT_EQ(FLog.size(), 1u);
  EXPECT_NE(FLog[0].find("50"), std::string::npos) << FLog[0];
  // Its inner steps still expand.
  EXPECT_TRUE(FManager->GetExpanedChildStepRepeats(tooDeep, 1, items));
  EXPECT_EQ(items.size(), 50u);
}

TEST_F(VectManagerChildStepsTest, ASharedChildStepIsNoCycle) {
  // Two boards placing the same coupon: the coupon is met twice on
  // different ways down, which is no cycle.
  TVectCam cam;
  AddStep(cam, "Panel");
  AddStep(cam, "A");
  AddStep(cam, "B");
  AddStep(cam, "Coupon");
  Place(cam, 0, "A", {Placement(0, 0)});
  Place(cam, 0, "B", {Placement(0, 50)});
  Place(cam, 1, "Coupon", {Placement(1, 1)});
  Place(cam, 2, "Coupon", {Placement(2, 2)});
  TDynExpandStepRepeats items;
  ASSERT_TRUE(FManager->GetExpanedChildStepRepeats(cam, 0, items));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].exStepID, 3);
  EXPECT_EQ(items[1].exStepID, 3);
  EXPECT_DOUBLE_EQ(items[1].exStepRepeat.srShiftXY.Y, 52.0);
}

// ---------------------------------------------------------------- block step-and-repeat

TVectCam OneLayerJob() {
  TVectCam cam;
  TVectStep& s = AddStep(cam, "Panel");
  TVectLayer& l = s.StepLayers.emplace_back();
  l.LyrName = "TOP";
  TVectSymbol pad;
  VM::Create_TVectSymbol(pad, "r", stPoint, 0);
  pad.Point().ptRad = 0.5;
  l.LyrVectSymbols.push_back(pad);
  return cam;
}

TVectObject Shape(double x, double y) {
  TVectObject o;
  o.Shape().oCXY = {x, y};
  return o;
}

TEST_F(VectManagerChildStepsTest, BreakBlockStepRepeatPlacesEveryObject) {
  TVectCam cam = OneLayerJob();
  TVectLayer& l = cam.CamSteps[0].StepLayers[0];
  TLayerBlock& blk = l.LyrBlocks.emplace_back();
  blk.lbBooleanLayers.emplace_back().BLyrObjects.Add(Shape(1, 0));
  blk.lbStepRepeats = {Placement(10, 0), Placement(0, 10, 1, 1, 0, 0, 90)};
  ASSERT_TRUE(VM::BreakBlockStepRepeat_TVectLayer(cam, 0, 0));
  EXPECT_TRUE(blk.lbStepRepeats.empty());
  const lumitra::TVectObjectList& objs = blk.lbBooleanLayers[0].BLyrObjects;
  ASSERT_EQ(objs.Count(), 2u);
  EXPECT_NEAR(objs.head()->Shape().oCXY.X, 11.0, 1e-12);
  EXPECT_NEAR(objs.head()->Shape().oCXY.Y, 0.0, 1e-12);
  EXPECT_NEAR(objs.tail()->Shape().oCXY.X, 0.0, 1e-12);
  EXPECT_NEAR(objs.tail()->Shape().oCXY.Y, 11.0, 1e-12);
}

TEST_F(VectManagerChildStepsTest, BreakBlockStepRepeatGridMirrorAndArcs) {
  TVectCam cam = OneLayerJob();
  TVectLayer& l = cam.CamSteps[0].StepLayers[0];
  TLayerBlock& blk = l.LyrBlocks.emplace_back();
  TVectObject arc;
  arc.ObjType = otArc;
  arc.Arc().oArcStart = {2, 0};
  arc.Arc().oArcEnd = {1, 1};
  arc.Arc().oArcCXY = {1, 0};
  arc.Arc().oArcOrient = oCCW;
  TVectObject line;
  line.ObjType = otLine;
  line.Line().oLineSXY = {0, 0};
  line.Line().oLineEXY = {1, 0};
  line.objVectSymbId = 0;
  line.objStates.Include(ssSel);
  blk.lbBooleanLayers.emplace_back().BLyrObjects.Add(arc);
  blk.lbBooleanLayers.back().BLyrObjects.Add(line);
  // Mirrored about x = 5 (the datum), then a 2 x 2 grid of pitch 100.
  TStepRepeat p = Placement(0, 0, 2, 2, 100, 100, 0, true);
  p.srDatumnXY = {5, 0};
  blk.lbStepRepeats = {p};
  ASSERT_TRUE(VM::BreakBlockStepRepeat_TVectLayer(cam, 0, 0));
  const std::vector<TVectObject*> objs = blk.lbBooleanLayers[0].BLyrObjects.Nodes();
  ASSERT_EQ(objs.size(), 8u);
  // Columns outer, rows inner; each copy holds the objects in order.
  const std::vector<TFPoint> offsets = {{0, 0}, {0, 100}, {100, 0}, {100, 100}};
  for (std::size_t c = 0; c < 4; ++c) {
    const TVectObject& a = *objs[2 * c];
    const TVectObject& ln = *objs[2 * c + 1];
    ASSERT_EQ(a.ObjType, otArc);
    EXPECT_DOUBLE_EQ(a.Arc().oArcStart.X, 8 + offsets[c].X);
    EXPECT_DOUBLE_EQ(a.Arc().oArcCXY.X, 9 + offsets[c].X);
    EXPECT_DOUBLE_EQ(a.Arc().oArcEnd.Y, 1 + offsets[c].Y);
    EXPECT_EQ(a.Arc().oArcOrient, oCW) << "a mirrored arc turns the other way";
    EXPECT_DOUBLE_EQ(ln.Line().oLineEXY.X, 9 + offsets[c].X);
    EXPECT_TRUE(ln.objStates.Contains(ssSel));
  }

  // Repeat counts of 0 leave the objects where they were.
  blk.lbStepRepeats = {Placement(5, 5, 0, 3)};
  ASSERT_TRUE(VM::BreakBlockStepRepeat_TVectLayer(cam, 0, 0));
  EXPECT_EQ(blk.lbBooleanLayers[0].BLyrObjects.Count(), 8u);
  EXPECT_TRUE(blk.lbStepRepeats.empty());
  // Nothing left to break; and indexes out of range.
  EXPECT_FALSE(VM::BreakBlockStepRepeat_TVectLayer(cam, 0, 0));
  EXPECT_FALSE(VM::BreakBlockStepRepeat_TVectLayer(cam, 0, 1));
  EXPECT_FALSE(VM::BreakBlockStepRepeat_TVectLayer(cam, 1, 0));
}

}  // namespace
