// The shared guard of walks through symbol-layer references, and what the
// writers make of a user symbol that contains itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../WinLib/tests/TempEnvironment.h"
#include "ReaderTestSupport.h"
#include "VectDXFManager.h"
#include "VectDpfManager.h"
#include "VectGerberManager.h"
#include "VectManager.h"
#include "VectOdbManager.h"
#include "VectQueryer.h"
#include "VectSymbolLayerWalk.h"

namespace {

namespace fs = std::filesystem;
using reader_test::TTempDir;
using reader_test::TUserInteractionScope;

lumitra::TSymbOutSymbolLayer RefTo(TDynVectLayers& aLayers, int32_t aIndex) {
  lumitra::TSymbOutSymbolLayer r;
  r.pOutSymbolLayers = &aLayers;
  r.OutSymbolLayerIndex = aIndex;
  return r;
}

TEST(SymbolLayerWalkTest, EntersEachLayerOnceOnTheWayDownAndCountsRefusals) {
  TDynVectLayers layers(3);
  const lumitra::TSymbolLayerCycleWatch watch;
  {
    const lumitra::TSymbolLayerEntry a(RefTo(layers, 0));
    ASSERT_EQ(a.Layer(), &layers[0]);
    const lumitra::TSymbolLayerEntry b(RefTo(layers, 1));
    EXPECT_EQ(b.Layer(), &layers[1]);
    EXPECT_FALSE(watch.Met());
    // Back into a layer on the way down: a cycle, refused and counted.
    const lumitra::TSymbolLayerEntry again(RefTo(layers, 0));
    EXPECT_EQ(again.Layer(), nullptr);
    EXPECT_TRUE(again.Refused());
    EXPECT_TRUE(watch.Met());
  }
  // Once left, a layer can be entered again (a second use is no cycle).
  const lumitra::TSymbolLayerCycleWatch later;
  const lumitra::TSymbolLayerEntry a(RefTo(layers, 0));
  EXPECT_EQ(a.Layer(), &layers[0]);
  // A reference naming no layer is nothing to walk, and no error.
  for (const lumitra::TSymbOutSymbolLayer& r : {RefTo(layers, 3), RefTo(layers, -1), lumitra::TSymbOutSymbolLayer{}}) {
    const lumitra::TSymbolLayerEntry none(r);
    EXPECT_EQ(none.Layer(), nullptr);
    EXPECT_FALSE(none.Refused());
  }
  EXPECT_FALSE(later.Met());
}

TEST(SymbolLayerWalkTest, StopsAtTheModelsNestingLimit) {
  TDynVectLayers layers(lumitra::ConstStepRepeatCells + 1);
  std::vector<std::unique_ptr<lumitra::TSymbolLayerEntry>> path;
  for (int32_t i = 0; i < lumitra::ConstStepRepeatCells; ++i) {
    path.push_back(std::make_unique<lumitra::TSymbolLayerEntry>(RefTo(layers, i)));
    ASSERT_NE(path.back()->Layer(), nullptr) << i;
  }
  const lumitra::TSymbolLayerEntry tooDeep(RefTo(layers, lumitra::ConstStepRepeatCells));
  EXPECT_EQ(tooDeep.Layer(), nullptr);
  EXPECT_TRUE(tooDeep.Refused());
}

// The fixture job's "doc" layer uses the user symbol "loop", which contains
// itself: it reads fine, and no writer may recurse on it or report a
// partial file as written.
class SelfReferencingSymbolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TOdbSubFolders folders;
    folders.Include(of_matrix);
    ASSERT_TRUE(odb->LoadOdbData(std::string(LUMITRA_TEST_DATA) + "/odb/job1", cam, folders, true, nullptr, nullptr));
    for (std::size_t s = 0; s < cam.CamSteps.size(); ++s)
      if (cam.CamSteps[s].StepName == "pcb") step = static_cast<int32_t>(s);
    ASSERT_GE(step, 0);
    const TDynVectLayers& layers = cam.CamSteps[static_cast<std::size_t>(step)].StepLayers;
    for (std::size_t l = 0; l < layers.size(); ++l)
      if (layers[l].LyrName == "doc") doc = static_cast<int32_t>(l);
    ASSERT_GE(doc, 0);
    ASSERT_TRUE(odb->LoadOdbLayer(cam, step, doc));
  }
  TVectLayer& Doc() {
    return cam.CamSteps[static_cast<std::size_t>(step)].StepLayers[static_cast<std::size_t>(doc)];
  }

  lumitra::testing::TTempEnvironment Env;
  TUserInteractionScope Ui;
  TTempDir Tmp;
  lumitra::TServiceRef<TVectOdbManager> odb;
  TVectCam cam;
  int32_t step = -1;
  int32_t doc = -1;
};

TEST_F(SelfReferencingSymbolTest, EveryWriterFailsWithoutAFile) {
  lumitra::TServiceRef<TVectDpfManager> dpf;
  lumitra::TServiceRef<TVectDXFManager> dxf;
  lumitra::TServiceRef<TVectGerberManager> gerber;
  const std::string d = Tmp.File("doc.dpf"), x = Tmp.File("doc.dxf"), g = Tmp.File("doc.gbx"),
                    l = Tmp.File("layer.gbx");
  EXPECT_FALSE(dpf->SaveDpf_TVectCam(d, cam, step, doc, true, nullptr));
  EXPECT_FALSE(dxf->SaveDXF_TVectCam(x, cam, step, doc, true, nullptr));
  EXPECT_FALSE(gerber->SaveGerber274X_TVectCam(g, cam, step, doc, true, nullptr));
  EXPECT_FALSE(gerber->SaveGerber274X_TVectLayer(l, Doc()));
  for (const std::string& fn : {d, x, g, l}) EXPECT_FALSE(fs::exists(fn)) << fn;
}

TEST_F(SelfReferencingSymbolTest, TheSymbolsOwnExtentsFail) {
  TVectSymbol* loop = nullptr;
  for (TVectSymbol& s : Doc().LyrVectSymbols)
    if (s.srSymbTp == stOutSymbolLayer) loop = &s;
  ASSERT_NE(loop, nullptr);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  EXPECT_FALSE(TVectQueryer::GetMinMax_TVectSymbol(*loop, x0, y0, x1, y1, Doc().LyrDataUnit, &cam, nullptr, nullptr));
  EXPECT_EQ(x0, 0.0);
  EXPECT_EQ(x1, 0.0);
}

}  // namespace
