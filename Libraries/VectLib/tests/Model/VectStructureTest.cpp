/*
 * Tests TVectManager's structural edits on cams: creating steps and layers, CheckAndUpdate's
 * choice of a working layer, adding objects under the symbol-table and boolean-layer rules,
 * copying, appending, deleting, moving and retyping layers, and removing empty blocks. Job builds
 * a cam whose steps all carry the same named layers, because NewOneLayer adds each layer to every
 * step. The fixture holds a TVectManager service reference for the member adders, while the other
 * edits are called statically. Results are read back through LayerNames, CountObjects and
 * TVectQueryer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VectManager.h"
#include "VectQueryer.h"

namespace {

using VM = TVectManager;
using VQ = TVectQueryer;

TVectSymbol Round(double rad) {
  // Point symbols that differ only in radius let tests tell apart which symbol-table entry an
  // object ends up using.
  TVectSymbol s;
  VM::Create_TVectSymbol(s, "r", stPoint, 0);
  s.Point().ptRad = rad;
  return s;
}

TVectObject ShapeAt(double x, double y) {
  TVectObject o;
  o.Shape().oCXY = TFPoint{x, y};
  return o;
}

std::vector<std::string> LayerNames(const TVectStep& aStep) {
  std::vector<std::string> names;
  for (const TVectLayer& l : aStep.StepLayers) names.push_back(l.LyrName);
  return names;
}

// A job of aSteps steps named S0, S1, ..., each with the layers named.
TVectCam Job(int aSteps, const std::vector<std::string>& aLayers) {
  // Steps are made before layers so that each new layer is put into every existing step.
  TVectCam cam;
  cam.CamName = "job";
  for (int s = 0; s < aSteps; ++s) {
    int32_t step = 0;
    VM::NewOneStep(cam, "S" + std::to_string(s), step);
  }
  for (const std::string& name : aLayers) {
    int32_t lyr = 0;
    VM::NewOneLayer(cam, name, lyr);
  }
  return cam;
}

int32_t CountObjects(const TVectLayer& aLayer) {
  // Objects are counted over every block and every boolean layer of the block.
  int32_t n = 0;
  for (const TLayerBlock& b : aLayer.LyrBlocks)
    for (const TBooleanLayer& bl : b.lbBooleanLayers) n += static_cast<int32_t>(bl.BLyrObjects.Count());
  return n;
}

class VectStructureTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectManager> FManager;
};

TEST_F(VectStructureTest, NewLayerGoesIntoEveryStep) {
  TVectCam empty;
  int32_t idx = -1;
  // On a cam with no steps, the first layer also creates a step named Panel, with one block "Blk1"
  // and one Or boolean layer.
  VM::NewOneLayer(empty, "top", idx);
  ASSERT_EQ(empty.CamSteps.size(), 1u);
  EXPECT_EQ(empty.CamSteps[0].StepName, "Panel");
  EXPECT_EQ(idx, 0);
  const TVectLayer& lyr = empty.CamSteps[0].StepLayers[0];
  EXPECT_EQ(lyr.LyrName, "top");
  EXPECT_EQ(lyr.LyrDataSource, vtNewCreated);
  EXPECT_EQ(lyr.LyrDataUnit, uInch);
  ASSERT_EQ(lyr.LyrBlocks.size(), 1u);
  EXPECT_EQ(lyr.LyrBlocks[0].lbName, "Blk1");
  ASSERT_EQ(lyr.LyrBlocks[0].lbBooleanLayers.size(), 1u);
  EXPECT_EQ(lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrBool, baOr);

  TVectCam cam = Job(3, {"a", "b"});
  // The new layer gets index 2 and is appended after a and b in each of the three steps.
  VM::NewOneLayer(cam, "c", idx);
  EXPECT_EQ(idx, 2);
  for (const TVectStep& step : cam.CamSteps) EXPECT_EQ(LayerNames(step), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(VectStructureTest, CheckAndUpdatePreparesALayerInEveryStep) {
  TVectCam cam;
  int32_t step = 5;
  int32_t lyr = 0;
  bool updated = false;
  // On an empty cam the step index 5 is reset to 0, and a step with a layer named L0 is created.
  VM::CheckAndUpdate(cam, step, lyr, &updated, true);
  EXPECT_EQ(cam.CamName, "QuillmarkCam");
  ASSERT_EQ(cam.CamSteps.size(), 1u);
  EXPECT_EQ(cam.CamSteps[0].StepName, "Panel");
  EXPECT_EQ(step, 0);
  EXPECT_EQ(lyr, 0);
  EXPECT_TRUE(updated);
  EXPECT_EQ(LayerNames(cam.CamSteps[0]), (std::vector<std::string>{"L0"}));

  // The layer holds data now: the next call makes "L1".
  TVectObject obj;
  FManager->Add_TVectObject01(cam.CamSteps[0].StepLayers[0], Round(1), obj, baOr, nullptr);
  // Because L0 now holds an object, a new layer L1 is created instead of reusing L0.
  VM::CheckAndUpdate(cam, step, lyr, &updated, true);
  EXPECT_EQ(lyr, 1);
  EXPECT_TRUE(updated);
  EXPECT_EQ(LayerNames(cam.CamSteps[0]), (std::vector<std::string>{"L0", "L1"}));

  // An existing empty layer is taken as it is.
  VM::CheckAndUpdate(cam, step, lyr, &updated, true);
  EXPECT_EQ(lyr, 1);
  EXPECT_FALSE(updated);
  EXPECT_EQ(cam.CamSteps[0].StepLayers.size(), 2u);

  // A wanted index that does not exist: "L<index>" in every step.
  TVectCam job = Job(3, {"a"});
  step = 1;
  lyr = 4;
  // The new layer is named after the wanted index 4, but the returned index is where it actually
  // lands, 1, after layer a.
  VM::CheckAndUpdate(job, step, lyr, &updated, false);
  EXPECT_EQ(job.CamName, "job");
  EXPECT_EQ(step, 1);
  EXPECT_EQ(lyr, 1);
  EXPECT_TRUE(updated);
  for (const TVectStep& s : job.CamSteps) EXPECT_EQ(LayerNames(s), (std::vector<std::string>{"a", "L4"}));

  TVectCam other;
  int32_t st = -3;
  // A negative step index is reset to 0, and the empty cam gets its single step.
  VM::CheckAndUpdate01(other, st, nullptr);
  EXPECT_EQ(other.CamSteps.size(), 1u);
  EXPECT_EQ(st, 0);
}

TEST_F(VectStructureTest, AddObjectsByTheLayerRules) {
  TVectLayer lyr;
  // The default-constructed symbol at index 2 counts as a free slot for the next added symbol.
  lyr.LyrVectSymbols = {Round(1), Round(2), TVectSymbol{}, Round(3)};
  TVectObject obj = ShapeAt(0, 0);
  // Round(9) goes into free slot 2, so the table stays at four entries, and the block created for
  // the object has an empty name.
  FManager->Add_TVectObject01(lyr, Round(9), obj, baOr, nullptr);
  EXPECT_EQ(obj.objVectSymbId, 2);  // the free slot
  EXPECT_EQ(lyr.LyrVectSymbols.size(), 4u);
  ASSERT_EQ(lyr.LyrBlocks.size(), 1u);
  EXPECT_EQ(lyr.LyrBlocks[0].lbName, "");
  FManager->Add_TVectObject01(lyr, Round(9), obj, baOr, nullptr);
  // A second Or object joins the existing Or boolean layer, while the Not object starts a new one,
  // giving counts of 2 and 1.
  FManager->Add_TVectObject01(lyr, Round(9), obj, baNot, nullptr);
  ASSERT_EQ(lyr.LyrBlocks[0].lbBooleanLayers.size(), 2u);
  EXPECT_EQ(lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.Count(), 2u);
  EXPECT_EQ(lyr.LyrBlocks[0].lbBooleanLayers[1].BLyrObjects.Count(), 1u);

  TVectObject stranger;
  TVectObject* last = &stranger;
  // Symbol id -1 is refused: the object's id is set to -1, the last-object pointer is cleared and
  // nothing is added.
  EXPECT_FALSE(VM::Add_TVectObject02(lyr, -1, obj, last, nullptr, true, nullptr));
  EXPECT_EQ(obj.objVectSymbId, -1);
  EXPECT_EQ(last, nullptr);
  EXPECT_EQ(CountObjects(lyr), 3);
}

TEST_F(VectStructureTest, AddLayerReusesEqualSymbolsAndDropsTheSelection) {
  TVectCam cam = Job(1, {"from", "to"});
  TVectLayer& from = cam.CamSteps[0].StepLayers[0];
  TVectObject sel = ShapeAt(1, 1);
  sel.objStates.Include(ssSel);
  sel.objDCode = 12;
  FManager->Add_TVectObject01(from, Round(1), sel, baOr, nullptr);
  TVectObject plain = ShapeAt(2, 2);
  FManager->Add_TVectObject01(from, Round(2), plain, baNot, nullptr);
  TVectObject again = ShapeAt(3, 3);
  FManager->Add_TVectObject01(from, Round(2), again, baNot, nullptr);
  TVectLayer& to = cam.CamSteps[0].StepLayers[1];
  // Round(2) already sits at index 0 of the target, so copied radius-2 objects can reuse it.
  to.LyrVectSymbols.push_back(Round(2));

  // Copying a layer onto itself and copying to layer index 5, which is missing, both fail.
  EXPECT_FALSE(FManager->Add_TVectLayer0(cam, 0, 0, 0, false));
  EXPECT_FALSE(FManager->Add_TVectLayer0(cam, 0, 0, 5, false));
  // With the last flag true only the selected object is copied; it loses its selection and D-code,
  // and its Round(1) symbol is appended at index 1.
  ASSERT_TRUE(FManager->Add_TVectLayer0(cam, 0, 0, 1, true));
  EXPECT_EQ(CountObjects(to), 1);
  const TVectObject& copied = *to.LyrBlocks.back().lbBooleanLayers.back().BLyrObjects.head();
  EXPECT_FALSE(copied.objStates.Contains(ssSel));
  EXPECT_EQ(copied.objDCode, 0);
  EXPECT_EQ(copied.objVectSymbId, 1);

  // Without the flag all three objects are copied; the two Not objects reuse symbol 0 instead of
  // adding a third entry.
  ASSERT_TRUE(FManager->Add_TVectLayer0(cam, 0, 0, 1, false));
  EXPECT_EQ(CountObjects(to), 4);
  EXPECT_EQ(to.LyrVectSymbols.size(), 2u);  // radius 2 was there, radius 1 came with the first call
  const TBooleanLayer& nots = to.LyrBlocks.back().lbBooleanLayers.back();
  EXPECT_EQ(nots.BLyrBool, baNot);
  for (const TVectObject& o : nots.BLyrObjects) EXPECT_EQ(o.objVectSymbId, 0);
}

TEST_F(VectStructureTest, CopyAppendAndDelete) {
  TVectCam cam = Job(2, {"src", "dst", "third"});
  TVectLayer& src = cam.CamSteps[0].StepLayers[0];
  // Copying from an empty layer fails and leaves the target released.
  cam.CamSteps[0].StepLayers[1].LyrVectSymbols.push_back(Round(1));
  EXPECT_FALSE(VM::Copy_TVectLayer(cam, 0, 0, 1, false));
  EXPECT_TRUE(cam.CamSteps[0].StepLayers[1].LyrVectSymbols.empty());

  for (int i = 0; i < 4; ++i) src.LyrVectSymbols.push_back(Round(i + 1));
  TVectObject o = ShapeAt(0, 0);
  TVectObject* last = nullptr;
  ASSERT_TRUE(VM::Add_TVectObject02(src, 3, o, last, nullptr, true, nullptr));
  src.LyrFileName = "a.gbr";
  // The copy takes symbols and objects but keeps the target's own name and clears its file name.
  ASSERT_TRUE(VM::Copy_TVectLayer(cam, 0, 0, 1, false));
  const TVectLayer& dst = cam.CamSteps[0].StepLayers[1];
  EXPECT_EQ(dst.LyrName, "dst");  // keeps its own name
  EXPECT_EQ(dst.LyrFileName, "");
  EXPECT_EQ(dst.LyrVectSymbols.size(), 4u);
  EXPECT_EQ(CountObjects(dst), 1);

  // Append 4 symbols onto a table of 10: symbol 3 becomes 13.
  TVectLayer& third = cam.CamSteps[0].StepLayers[2];
  for (int i = 0; i < 10; ++i) third.LyrVectSymbols.push_back(Round(10 + i));
  ASSERT_TRUE(VM::Append_TVectLayer(cam, 0, 0, 2, false));
  EXPECT_EQ(third.LyrVectSymbols.size(), 14u);
  EXPECT_EQ(third.LyrBlocks.back().lbBooleanLayers.back().BLyrObjects.head()->objVectSymbId, 13);
  // In step 1 the source layer holds nothing, so appending fails.
  EXPECT_FALSE(VM::Append_TVectLayer(cam, 1, 0, 2, false));  // empty in step 1

  // Deleting layer 1 of step 0 removes that layer from every step.
  EXPECT_TRUE(VM::Delete_TVectLayer01(cam, 0, 1));
  for (const TVectStep& s : cam.CamSteps) EXPECT_EQ(LayerNames(s), (std::vector<std::string>{"src", "third"}));
  EXPECT_FALSE(VM::Delete_TVectLayer01(cam, 1, 0));  // step 1 holds nothing
  // Index 2 is past the end of the two remaining layers, so nothing is deleted.
  EXPECT_FALSE(VM::Delete_TVectLayer(cam.CamSteps[0].StepLayers, 2));

  // Clearing keeps the layer in place but leaves it without content.
  VM::Clear_TVectLayer(cam, 0, 0);
  EXPECT_EQ(cam.CamSteps[0].StepLayers.size(), 2u);
  EXPECT_TRUE(VQ::IsEmpty_TVectLayer(cam.CamSteps[0].StepLayers[0]));
}

TEST_F(VectStructureTest, MovingLayersChecksEveryStep) {
  TVectCam cam = Job(2, {"a", "b", "c", "d"});
  // The second argument is the target position and the third the source: a moves from 0 to 3.
  ASSERT_TRUE(VM::Insert_TVectLayer(cam, 3, 0));
  for (const TVectStep& s : cam.CamSteps) EXPECT_EQ(LayerNames(s), (std::vector<std::string>{"b", "c", "d", "a"}));
  ASSERT_TRUE(VM::Insert_TVectLayer(cam, 0, 2));
  for (const TVectStep& s : cam.CamSteps) EXPECT_EQ(LayerNames(s), (std::vector<std::string>{"d", "b", "c", "a"}));
  // Moving a layer onto its own position is refused.
  EXPECT_FALSE(VM::Insert_TVectLayer(cam, 1, 1));

  // A step with fewer layers: refused, nothing moved.
  cam.CamSteps[1].StepLayers.pop_back();
  // Step 1 now has only three layers, so the move is refused for the whole cam and step 0 keeps
  // its order.
  EXPECT_FALSE(VM::Insert_TVectLayer(cam, 0, 3));
  EXPECT_EQ(LayerNames(cam.CamSteps[0]), (std::vector<std::string>{"d", "b", "c", "a"}));

  // The type mark changes the layer where it exists.
  VM::SetTOdbLayerType(cam, 3, ltDRILL);
  EXPECT_EQ(cam.CamSteps[0].StepLayers[3].LyrOdbLayerInfo.ifType, ltDRILL);
  EXPECT_EQ(cam.CamSteps[0].StepLayers[3].LyrOdbLayerInfo.ifContext, lcBoard);
  // The document type sets the misc context, and index 0 exists in both steps, so both change.
  VM::SetTOdbLayerType(cam, 0, ltDOCUMENT);
  for (const TVectStep& s : cam.CamSteps) {
    EXPECT_EQ(s.StepLayers[0].LyrOdbLayerInfo.ifType, ltDOCUMENT);
    EXPECT_EQ(s.StepLayers[0].LyrOdbLayerInfo.ifContext, lcMISC);
  }

  // The swap touches only step 1; step 0 keeps its order.
  VM::Swap_TVectLayer(cam, 1, 0, 2);
  EXPECT_EQ(LayerNames(cam.CamSteps[1]), (std::vector<std::string>{"c", "b", "d"}));
  EXPECT_EQ(LayerNames(cam.CamSteps[0]), (std::vector<std::string>{"d", "b", "c", "a"}));
}

TEST_F(VectStructureTest, EmptyBlocksGo) {
  TVectCam cam = Job(1, {"l"});
  TVectLayer& lyr = cam.CamSteps[0].StepLayers[0];
  lyr.LyrVectSymbols.push_back(Round(1));
  lyr.LyrBlocks.clear();
  int32_t b = 0;
  for (const char* name : {"e1", "A", "e2", "B"}) VM::NewOneTLayerBlock(lyr, b, name);
  for (int i : {1, 3}) {
    TVectObject o = ShapeAt(i, 0);
    TVectObject* last = nullptr;
    // The last argument picks the target block, so the objects go into blocks 1 (A) and 3 (B) and
    // e1 and e2 stay empty.
    ASSERT_TRUE(VM::Add_TVectObject02(lyr, 0, o, last, nullptr, true, &i));
  }
  TVectLayer copy = lyr;
  // Both the cam-based call and the layer-based call on the copy drop e1 and e2 and keep A and B
  // in order.
  VM::ClearEmptyBlock(cam, 0, 0);
  ASSERT_EQ(lyr.LyrBlocks.size(), 2u);
  EXPECT_EQ(lyr.LyrBlocks[0].lbName, "A");
  EXPECT_EQ(lyr.LyrBlocks[1].lbName, "B");
  VM::Delete_EmptyBlock(copy);
  ASSERT_EQ(copy.LyrBlocks.size(), 2u);
  EXPECT_EQ(copy.LyrBlocks[0].lbName, "A");
  EXPECT_EQ(copy.LyrBlocks[1].lbName, "B");
}

}  // namespace
