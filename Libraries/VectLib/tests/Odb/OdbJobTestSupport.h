#pragma once
// The frame the ODB++ job tests share: a private settings environment and
// temporary folder, scripted questions, the ODB++ service with its log
// lines collected, and reading a job with every layer of its one step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../../WinLib/tests/TempEnvironment.h"
#include "ReaderTestSupport.h"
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
  // Whether a reader refused a line (logged with its line number).
  bool Refused() const {
    return std::any_of(Log.begin(), Log.end(), [](const std::string& l) { return l.find("ln:") != std::string::npos; });
  }

  lumitra::testing::TTempEnvironment Env;
  reader_test::TUserInteractionScope Ui;
  reader_test::TTempDir Tmp;
  lumitra::TServiceRef<TVectOdbManager> odb;
  std::vector<std::string> Log;
};

}  // namespace odb_test
