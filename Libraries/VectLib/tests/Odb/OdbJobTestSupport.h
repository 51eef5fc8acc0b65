#pragma once
// The frame the ODB++ job tests share: a private settings environment and
// temporary folder, scripted questions, the ODB++ service with its log
// lines collected, and reading a job with every layer of its one step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../../WinLib/tests/TempEnvironment.h"
#include "ReaderTestSupport.h"
#include "VectGerberManager.h"
#include "VectOdbManager.h"

namespace odb_test {

class TOdbJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Tmp.File("unzip"));
    odb->SetUnZipFullFolder(Tmp.File("unzip"));
    odb->FOnOutputLogInfo = [this](const std::string& s) { Log.push_back(s); };
  }
  void TearDown() override { odb->FOnOutputLogInfo = nullptr; }

  // Reads the job's folders and the features of every layer of its one step.
  void LoadJob(const std::string& aJob, TVectCam& aCam, const TOdbSubFolders& aFolders = TOdbSubFolders{of_matrix}) {
    ASSERT_TRUE(odb->LoadOdbData(aJob, aCam, aFolders, true, nullptr, nullptr));
    ASSERT_EQ(aCam.CamSteps.size(), 1u);
    for (std::size_t l = 0; l < aCam.CamSteps[0].StepLayers.size(); ++l)
      ASSERT_TRUE(odb->LoadOdbLayer(aCam, 0, static_cast<int32_t>(l))) << aCam.CamSteps[0].StepLayers[l].LyrName;
  }
  // The job with every folder and the features of every layer.
  TVectCam LoadWholeJob(const std::string& aJob) {
    TVectCam cam;
    LoadJob(aJob, cam, AllOdbSubFolders);
    return cam;
  }
  // The index of the layer of that name in step 0; fails the test when
  // there is none.
  static int32_t LayerIndex(const TVectCam& aCam, const std::string& aName) {
    const TDynVectLayers& layers = aCam.CamSteps.at(0).StepLayers;
    for (std::size_t i = 0; i < layers.size(); ++i)
      if (layers[i].LyrName == aName) return static_cast<int32_t>(i);
    ADD_FAILURE() << "no layer " << aName;
    return -1;
  }
  // Both RS-274X writers, each writing layer l of step 0 of aCam to a file:
  // the job writer in inch and the single-layer writer.
  struct TGerberWriter {
    const char* Name;
    std::function<bool(const std::string& aFile, int32_t aLayer)> Write;
  };
  std::vector<TGerberWriter> GerberWriters(TVectCam& aCam) {
    return {{"job writer",
             [this, &aCam](const std::string& fn, int32_t l) {
               const TValueUnit inch = uInch;
               return gerber->SaveGerber274X_TVectCam(fn, aCam, 0, l, false, &inch);
             }},
            {"single-layer writer", [this, &aCam](const std::string& fn, int32_t l) {
               return gerber->SaveGerber274X_TVectLayer(fn, aCam.CamSteps[0].StepLayers[static_cast<std::size_t>(l)]);
             }}};
  }
  // Whether a log line holds the text.
  bool LogHolds(const std::string& aPart) const {
    return std::any_of(Log.begin(), Log.end(), [&](const std::string& l) { return l.find(aPart) != std::string::npos; });
  }
  // Whether a reader refused a line (logged with its line number).
  bool Refused() const { return LogHolds("ln:"); }

  lumitra::testing::TTempEnvironment Env;
  reader_test::TUserInteractionScope Ui;
  reader_test::TTempDir Tmp;
  lumitra::TServiceRef<TVectOdbManager> odb;
  lumitra::TServiceRef<TVectGerberManager> gerber;
  std::vector<std::string> Log;
};

}  // namespace odb_test
