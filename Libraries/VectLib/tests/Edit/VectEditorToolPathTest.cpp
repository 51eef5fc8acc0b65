/*
 * Checks the TVectEditor path tools on the boolean layers of a block: path length,
 * nearest-neighbour linking, uncrossing, zig-zag rows, reversal and grouping by outline. Each test
 * builds a fresh TPathJob and places pads whose centres are the key points. It then calls one
 * editor function on step 0, layer 0. It compares the resulting key order, mostly by X alone
 * through Xs, and the block's lbPathLength with values worked out by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VectEditor.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectSymbolFields.h"

namespace {

using E = TVectEditor;

TFPoint P(double x, double y) { return TFPoint{x, y}; }

// A job whose steps each have one layer with one block; every object is a
// pad (a small circle) at its point, so its centre is its key point.
struct TPathJob {
  TVectCam Cam;

  // Step 0 always exists, so Block() and Keys() with the default step are valid from construction
  // on.
  TPathJob() { AddStep("pcb"); }
  // Each new step gets one layer holding one point symbol of radius 0.1 and one empty block, and
  // the function returns the step's index. Block() relies on this shape.
  int32_t AddStep(const std::string& name) {
    TVectStep& step = Cam.CamSteps.emplace_back();
    step.StepName = name;
    TVectLayer& lyr = step.StepLayers.emplace_back();
    TVectSymbol pad;
    TVectManager::Create_TVectSymbol(pad, "pad", stPoint, 0);
    pad.Point().ptRad = 0.1;
    lyr.LyrVectSymbols.push_back(pad);
    lyr.LyrBlocks.emplace_back();
    return static_cast<int32_t>(Cam.CamSteps.size()) - 1;
  }
  // A child is recorded by name only. The tests show that names with no matching step, or steps
  // without the layer index, are skipped.
  void AddChild(int32_t step, const std::string& childName) {
    TChildStepRepeat child;
    child.srChildStepName = childName;
    Cam.CamSteps[static_cast<std::size_t>(step)].StepChildSteps.push_back(child);
  }
  TLayerBlock& Block(int32_t step = 0) { return Cam.CamSteps[static_cast<std::size_t>(step)].StepLayers[0].LyrBlocks[0]; }
  // Only each object's centre is set. The returned reference points into lbBooleanLayers, so the
  // tests use it before adding further boolean layers.
  TBooleanLayer& AddBoolLayer(const std::vector<TFPoint>& pts, TBooleanMode mode = baOr, int32_t step = 0) {
    TBooleanLayer& bl = Block(step).lbBooleanLayers.emplace_back();
    bl.BLyrBool = mode;
    for (const TFPoint& p : pts) {
      TVectObject o;
      o.Shape().oCXY = p;
      bl.BLyrObjects.Add(o);
    }
    return bl;
  }
  // Gives one first point per object, in list order. For the pads this is the centre, and for a
  // line it is its start.
  std::vector<TFPoint> Keys(std::size_t bl, int32_t step = 0) {
    std::vector<TFPoint> out;
    for (const TVectObject& o : Block(step).lbBooleanLayers[bl].BLyrObjects) out.push_back(lumitra::ObjectFirstPoint(o));
    return out;
  }
};

// Only X is kept, so most order checks place their points on one row.
std::vector<double> Xs(const std::vector<TFPoint>& pts) {
  std::vector<double> out;
  for (const TFPoint& p : pts) out.push_back(p.X);
  return out;
}

TEST(VectEditorPathLength, SumsTravelBetweenKeyPointsAcrossBooleanLayers) {
  TPathJob job;
  job.AddBoolLayer({P(0, 0), P(3, 4), P(3, 0)});
  // Travel is 0,0 to 3,4 = 5, then 3,4 to 3,0 = 4, giving 9.
  E::PathLengthAssign_TVectObject(job.Cam, 0, 0);
  EXPECT_DOUBLE_EQ(job.Block().lbPathLength, 9.0);

  // An empty boolean layer in between does not restart the chain; a line's
  // own length is not travel.
  job.Block().lbBooleanLayers.emplace_back();
  TVectObject line;
  line.ObjType = otLine;
  line.Line().oLineSXY = P(3, 3);
  line.Line().oLineEXY = P(100, 3);
  job.Block().lbBooleanLayers.emplace_back().BLyrObjects.Add(line);
  // The chain continues from 3,0 across the empty layer to the line's start 3,3, adding 3 for 12.
  // The line's own 97 is not counted.
  E::PathLengthAssign_TVectObject(job.Cam, 0, 0);
  EXPECT_DOUBLE_EQ(job.Block().lbPathLength, 12.0);

  TPathJob empty;
  empty.Block().lbPathLength = 5.0;
  empty.Block().lbBooleanLayers.emplace_back();
  // With no objects, the earlier 5.0 is overwritten with 0.
  E::PathLengthAssign_TVectObject(empty.Cam, 0, 0);
  EXPECT_DOUBLE_EQ(empty.Block().lbPathLength, 0.0);
}

TEST(VectEditorPathLength, CoversListedChildStepsOnlyWhereTheyExist) {
  TPathJob job;
  job.AddBoolLayer({P(0, 0), P(1, 0)});
  const int32_t pnl = job.AddStep("pnl");
  job.AddBoolLayer({P(0, 0), P(0, 5)}, baOr, pnl);
  const int32_t grandChild = job.AddStep("unit");
  job.AddBoolLayer({P(0, 0), P(0, 2)}, baOr, grandChild);
  job.Block(grandChild).lbPathLength = 77.0;
  job.AddChild(0, "pnl");
  job.AddChild(0, "missing");
  job.AddChild(pnl, "unit");
  // A listed child without the layer index is passed over.
  const int32_t bare = job.AddStep("bare");
  job.Cam.CamSteps[static_cast<std::size_t>(bare)].StepLayers.clear();
  job.AddChild(0, "bare");

  // Step 0 gets 1 and the listed child pnl gets 5. The missing name and the step without layers
  // are passed over.
  E::PathLengthAssign_TVectObject(job.Cam, 0, 0);
  EXPECT_DOUBLE_EQ(job.Block(0).lbPathLength, 1.0);
  EXPECT_DOUBLE_EQ(job.Block(pnl).lbPathLength, 5.0);
  EXPECT_DOUBLE_EQ(job.Block(grandChild).lbPathLength, 77.0);  // children of children are not visited
}

TEST(VectEditorPathOrder, InvalidIndexesChangeNothing) {
  struct TCase {
    int32_t Step, Lyr;
  };
  // There is one step and one layer, so indexes -1 and 1 are out of range in either position.
  for (const TCase c : {TCase{-1, 0}, TCase{1, 0}, TCase{0, -1}, TCase{0, 1}}) {
    TPathJob job;
    job.AddBoolLayer({P(5, 0), P(0, 0), P(9, 0), P(1, 0)});
    job.Block().lbPathLength = 42.0;
    // Starts true so the check below shows that PathUnCross resets the flag even when it does
    // nothing.
    bool crossed = true;
    E::PathLink_TVectObject(job.Cam, c.Step, c.Lyr, false, false, nullptr);
    E::PathUnCross_TVectObject(job.Cam, c.Step, c.Lyr, crossed);
    E::PathZigZag_TVectObject(job.Cam, c.Step, c.Lyr, cnLowerLeft, true, 0.5);
    E::PathReverse_TVectObject(job.Cam, c.Step, c.Lyr);
    E::PathLengthAssign_TVectObject(job.Cam, c.Step, c.Lyr);
    E::Grouping_TBooleanLayer(job.Cam, c.Step, c.Lyr, {{P(-1, -1), P(2, -1), P(2, 1), P(-1, 1)}});
    EXPECT_FALSE(crossed);
    EXPECT_DOUBLE_EQ(job.Block().lbPathLength, 42.0) << c.Step << "," << c.Lyr;
    EXPECT_EQ(Xs(job.Keys(0)), (std::vector<double>{5, 0, 9, 1}));
  }
}

TEST(VectEditorPathLink, NextBooleanLayerStartsNearestToWhereThePreviousEnded) {
  TPathJob job;
  // Linked from its first object, this layer becomes 0, 1, 2 with length 2.
  job.AddBoolLayer({P(0, 0), P(2, 0), P(1, 0)});
  // This layer starts at 2.5, the point nearest the previous end at 2, and then runs 2.5, 5, 10
  // for 7.5. The 0.5 jump between layers is left out.
  job.AddBoolLayer({P(10, 0), P(5, 0), P(2.5, 0)}, baNot);
  E::PathLink_TVectObject(job.Cam, 0, 0, false, false, nullptr);
  EXPECT_EQ(Xs(job.Keys(0)), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(Xs(job.Keys(1)), (std::vector<double>{2.5, 5, 10}));
  // The jump between the boolean layers is not part of either linking.
  EXPECT_DOUBLE_EQ(job.Block().lbPathLength, 2.0 + 7.5);
}

TEST(VectEditorPathLink, KeepShortPathRestoresTheOrderButAddsTheLinkedLength) {
  // In the given order the path is 1.1 + 2.1 + 1 = 4.2; nearest-neighbour
  // from 0 gives 0, 1, 2, -1.1 = 5.1.
  for (const bool keep : {false, true}) {
    TPathJob job;
    job.AddBoolLayer({P(0, 0), P(-1.1, 0), P(1, 0), P(2, 0)});
    E::PathLink_TVectObject(job.Cam, 0, 0, false, keep, nullptr);
    const std::vector<double> expected = keep ? std::vector<double>{0, -1.1, 1, 2} : std::vector<double>{0, 1, 2, -1.1};
    EXPECT_EQ(Xs(job.Keys(0)), expected) << keep;
    EXPECT_NEAR(job.Block().lbPathLength, 5.1, 1e-12) << keep;
  }
  // A shortening link is kept.
  TPathJob job;
  // Linking gives 0, 1, 2 = 2, shorter than the given 0, 2, 1 = 3, so keepShort keeps the linked
  // order.
  job.AddBoolLayer({P(0, 0), P(2, 0), P(1, 0)});
  E::PathLink_TVectObject(job.Cam, 0, 0, false, true, nullptr);
  EXPECT_EQ(Xs(job.Keys(0)), (std::vector<double>{0, 1, 2}));
}

TEST(VectEditorPathLink, RemainTailKeepsTheLastObjectLast) {
  TPathJob job;
  job.AddBoolLayer({P(0, 0), P(5, 0), P(1, 0), P(2, 0)});
  // The last object, at 2, stays last while the rest link from 0 as 0, 1, 5. The expected 5.0
  // equals 1 + 4, without the jump of 3 back to the tail.
  E::PathLink_TVectObject(job.Cam, 0, 0, true, false, nullptr);
  EXPECT_EQ(Xs(job.Keys(0)), (std::vector<double>{0, 1, 5, 2}));
  EXPECT_DOUBLE_EQ(job.Block().lbPathLength, 5.0);
}

TEST(VectEditorPathUnCross, ReportsACrossingFoundInAnyBooleanLayer) {
  TPathJob job;
  // The path 0,0 to 1,1 to 1,0 to 0,1 crosses itself. Uncrossing swaps the middle pair, giving a
  // square of length 3.
  job.AddBoolLayer({P(0, 0), P(1, 1), P(1, 0), P(0, 1)});
  job.AddBoolLayer({P(0, 5), P(1, 5), P(2, 5), P(3, 5)});  // straight: no crossing, after the crossed one
  bool crossed = false;
  E::PathUnCross_TVectObject(job.Cam, 0, 0, crossed);
  EXPECT_TRUE(crossed);
  const std::vector<TFPoint> keys = job.Keys(0);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(Xs(keys), (std::vector<double>{0, 1, 1, 0}));
  EXPECT_DOUBLE_EQ(keys[1].Y, 0.0);
  EXPECT_DOUBLE_EQ(job.Block().lbPathLength, 3.0 + 3.0);

  // The second pass finds nothing to swap, so the flag comes back false.
  E::PathUnCross_TVectObject(job.Cam, 0, 0, crossed);
  EXPECT_FALSE(crossed);
}

TEST(VectEditorPathZigZag, RowsFromTheStartCornerInTheStepOnly) {
  TPathJob job;
  // Rows are built from the lower-left corner and alternate direction: 0,0 then 1,0 on the bottom
  // row, and 1,1 then 0,1 on the top row, for a length of 3.
  job.AddBoolLayer({P(1, 1), P(0, 0), P(0, 1), P(1, 0)});
  job.Block().lbBooleanLayers.emplace_back();
  const int32_t pnl = job.AddStep("pnl");
  job.AddBoolLayer({P(1, 1), P(0, 0)}, baOr, pnl);
  job.AddChild(0, "pnl");
  E::PathZigZag_TVectObject(job.Cam, 0, 0, cnLowerLeft, true, 0.5);
  const std::vector<TFPoint> keys = job.Keys(0);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(Xs(keys), (std::vector<double>{0, 1, 1, 0}));
  EXPECT_DOUBLE_EQ(keys[0].Y, 0.0);
  EXPECT_DOUBLE_EQ(keys[2].Y, 1.0);
  EXPECT_DOUBLE_EQ(job.Block().lbPathLength, 3.0);
  // The child step pnl keeps its given order 1, 0, so the zig-zag touches the named step only.
  EXPECT_EQ(Xs(job.Keys(0, pnl)), (std::vector<double>{1, 0}));
}

TEST(VectEditorPathReverse, ReversesListsClearsLengthAndLeavesChildren) {
  TPathJob job;
  job.AddBoolLayer({P(0, 0), P(1, 0), P(2, 0)});
  job.Block().lbPathLength = 2.0;
  const int32_t pnl = job.AddStep("pnl");
  job.AddBoolLayer({P(0, 0), P(1, 0)}, baOr, pnl);
  job.Block(pnl).lbPathLength = 7.0;
  job.AddChild(0, "pnl");
  E::PathReverse_TVectObject(job.Cam, 0, 0);
  EXPECT_EQ(Xs(job.Keys(0)), (std::vector<double>{2, 1, 0}));
  EXPECT_DOUBLE_EQ(job.Block().lbPathLength, 0.0);
  // Reversal leaves the child step's order and its length of 7 as they were.
  EXPECT_EQ(Xs(job.Keys(0, pnl)), (std::vector<double>{0, 1}));
  EXPECT_DOUBLE_EQ(job.Block(pnl).lbPathLength, 7.0);
}

TEST(VectEditorGrouping, SplitsEachBooleanLayerInsideAndOutsideTheOutline) {
  // A wide outline around the left pads: every boolean layer becomes two,
  // ordered by centre X, and modes are kept.
  TPathJob job;
  job.AddBoolLayer({P(10, 0), P(0, 0), P(11, 0), P(1, 0)});
  job.AddBoolLayer({P(10.5, 0), P(0.5, 0)}, baNot);
  // The outline spans X from -1 to 2, so pads below 2 are inside. Each boolean layer splits into
  // its inside part and its outside part.
  E::Grouping_TBooleanLayer(job.Cam, 0, 0, {{P(-1, -1), P(2, -1), P(2, 1), P(-1, 1)}});
  const TDynBooleanLayers& bls = job.Block().lbBooleanLayers;
  ASSERT_EQ(bls.size(), 4u);
  EXPECT_EQ(Xs(job.Keys(0)), (std::vector<double>{0, 1}));
  EXPECT_EQ(Xs(job.Keys(1)), (std::vector<double>{10, 11}));
  EXPECT_EQ(Xs(job.Keys(2)), (std::vector<double>{0.5}));
  EXPECT_EQ(Xs(job.Keys(3)), (std::vector<double>{10.5}));
  EXPECT_EQ(bls[0].BLyrBool, baOr);
  EXPECT_EQ(bls[1].BLyrBool, baOr);
  EXPECT_EQ(bls[2].BLyrBool, baNot);
  EXPECT_EQ(bls[3].BLyrBool, baNot);
  // Travel runs across all four layers: 0 to 1 = 1, 1 to 10 = 9, 10 to 11 = 1, 11 to 0.5 = 10.5,
  // 0.5 to 10.5 = 10.
  EXPECT_DOUBLE_EQ(job.Block().lbPathLength, 1 + 9 + 1 + 10.5 + 10);
}

TEST(VectEditorGrouping, OutsideGroupComesFirstWhenItLiesFirstAlongTheLongSide) {
  // The outline is around the right pads; neighbouring Or layers are merged
  // before the split, and the leftmost group comes first.
  TPathJob job;
  job.AddBoolLayer({P(10, 0), P(0, 0)});
  job.AddBoolLayer({P(11, 0), P(1, 0)});
  // Both layers are Or, so they merge into one. The split then gives the outside pads 0, 1 before
  // the inside pads 10, 11, because the outside group lies further left.
  E::Grouping_TBooleanLayer(job.Cam, 0, 0, {{P(9, -1), P(12, -1), P(12, 1), P(9, 1)}});
  ASSERT_EQ(job.Block().lbBooleanLayers.size(), 2u);
  EXPECT_EQ(Xs(job.Keys(0)), (std::vector<double>{0, 1}));
  EXPECT_EQ(Xs(job.Keys(1)), (std::vector<double>{10, 11}));
}

TEST(VectEditorGrouping, NoPolygonsChangeNothing) {
  TPathJob job;
  job.AddBoolLayer({P(10, 0), P(0, 0)});
  job.Block().lbPathLength = 3.0;
  // An empty polygon list leaves the layers, the order and the stored length of 3 untouched.
  E::Grouping_TBooleanLayer(job.Cam, 0, 0, {});
  ASSERT_EQ(job.Block().lbBooleanLayers.size(), 1u);
  EXPECT_EQ(Xs(job.Keys(0)), (std::vector<double>{10, 0}));
  EXPECT_DOUBLE_EQ(job.Block().lbPathLength, 3.0);
}

}  // namespace
