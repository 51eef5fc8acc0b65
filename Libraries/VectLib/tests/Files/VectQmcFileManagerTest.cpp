// The CAM container file: a ZIP of one ODB++ job folder.
#include "VectQmcFileManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CrsFileManager.h"
#include "ReaderTestSupport.h"
#include "Process.h"
#include "ServiceFrame.h"
#include "../../WinLib/tests/TempEnvironment.h"
#include "VectFileTestSupport.h"
#include "VectManager.h"
#include "VectOdbManager.h"

namespace fs = std::filesystem;

namespace {

using lumitra::testing::TTempEnvironment;
using vect_file_test::WriteBytes;

// The test data folder comes from the build definition LUMITRA_TEST_DATA, and the trailing slash
// lets callers append relative names such as "odb/job1" or "filetype/set.zip".
const std::string TestData = std::string(LUMITRA_TEST_DATA) + "/";

// Includes every value from of_ext through of_whltemps by stepping the underlying integer, so this
// only covers all sub-folders while those two bound the enum and every value between them is a
// member.
TOdbSubFolders AllOdbFolders() {
  TOdbSubFolders all;
  for (int32_t i = of_ext; i <= of_whltemps; ++i) all.Include(static_cast<TOdbSubFolder>(i));
  return all;
}

// Lists only the direct children of aDir. It sorts them so a comparison with an expected list does
// not depend on the order in which the directory is iterated.
std::vector<std::string> Entries(const fs::path& aDir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(aDir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What a comparison of two jobs looks at: names of steps, layers, symbol
// layers and fonts, and per layer the objects, symbols and attributes.
struct TJobSummary {
  // The defaulted equality compares these lines in order, so two jobs match only when their steps,
  // layers, symbol layers and fonts come out in the same sequence with the same counts.
  std::vector<std::string> Lines;
  bool operator==(const TJobSummary&) const = default;
};

// With aWithoutDefaultFont set, fonts named "Default" are skipped. A loaded job, which gains one
// such font, can then still equal the job it was saved from.
TJobSummary Summary(const TVectCam& cam, bool aWithoutDefaultFont) {
  TJobSummary s;
  for (const TVectStep& st : cam.CamSteps) {
    s.Lines.push_back("step " + st.StepName + " attrs " + std::to_string(st.StepAttrList.size()));
    for (const TVectLayer& l : st.StepLayers)
      s.Lines.push_back("  layer " + l.LyrName + " unit " + std::to_string(l.LyrDataUnit) + " objects " +
                        std::to_string(reader_test::Objects(l).size()) + " symbols " +
                        std::to_string(l.LyrVectSymbols.size()) + " attrs " + std::to_string(l.LyrAttrList.size()));
  }
  for (const TVectLayer& l : cam.CamSymbolLayers) s.Lines.push_back("symbol " + l.LyrName);
  for (const TOdbCamFont& f : cam.CamFonts)
    if (!aWithoutDefaultFont || f.ofFontName != "Default") s.Lines.push_back("font " + f.ofFontName);
  return s;
}

// Each test gets its own temporary environment, a user-interaction scope whose busy depth is
// checked, the shared QMC service, and the log lines and progress captions it reported.
class QmcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Log lines are kept in arrival order so tests can check the Begin line first, the End line
    // second to last and the blank line last.
    qmc->SetOnOutputLogInfo([this](const std::string& l) { Log.push_back(l); });
    // Only the caption is kept; the percentage and counter arguments are ignored.
    qmc->SetOnRunningProgress([this](const std::string& caption, uint8_t, const uint32_t*) {
      Progress.push_back(caption);
    });
  }

  // The fixture job read whole, features of every layer included.
  TVectCam FixtureJob() {
    TVectCam cam;
    lumitra::TServiceRef<TVectOdbManager> odb;
    EXPECT_TRUE(odb->LoadOdbData(TestData + "odb/job1", cam, AllOdbFolders(), true, nullptr, nullptr));
    // Reads each layer by its step and layer index after the whole-job load, so the layer
    // summaries have objects to count.
    for (std::size_t s = 0; s < cam.CamSteps.size(); ++s)
      for (std::size_t l = 0; l < cam.CamSteps[s].StepLayers.size(); ++l)
        odb->LoadOdbLayer(cam, static_cast<int32_t>(s), static_cast<int32_t>(l));
    return cam;
  }

  // The folder the service packs from and unpacks into, under the program data folder; tests check
  // that it is gone after each save or load.
  std::string TempJob(const std::string& aName) const { return (env.Data / "Lumitra" / aName).string(); }

  TTempEnvironment env;
  reader_test::TUserInteractionScope ui;
  lumitra::TServiceRef<TVectQmcFileManager> qmc;
  std::vector<std::string> Log;
  std::vector<std::string> Progress;
};

TEST_F(QmcTest, SavedContainerIsAZipOfTheJobFolderUnderTheFileName) {
  TVectCam cam = FixtureJob();
  ASSERT_FALSE(cam.CamSteps.empty());
  // A folder left over from an earlier run is no part of the new container.
  WriteBytes(fs::path(TempJob("Board1")) / "stale.txt", "old");

  // The file name without its extension, "Board1", becomes the single top-level folder inside the
  // ZIP.
  const std::string fn = (env.Work / "Board1.QMC").string();
  ASSERT_TRUE(qmc->SaveQmcFile(fn, cam, nullptr, nullptr));
  EXPECT_TRUE(fs::is_regular_file(fn));
  EXPECT_FALSE(fs::exists(TempJob("Board1"))) << "the temporary job folder goes";

  const fs::path out = env.Work / "unpacked";
  // Unpacks the container with the CRS ZIP service into a separate folder, so its contents can be
  // checked apart from the temporary job folder.
  ASSERT_TRUE(lumitra::TServiceRef<TCrsFileManager>()->CrsUnZipFile_Zip("unzip", fn, out.string()));
  EXPECT_EQ(Entries(out), std::vector<std::string>{"Board1"});
  EXPECT_TRUE(fs::is_regular_file(out / "Board1" / "matrix" / "matrix"));
  EXPECT_TRUE(fs::is_directory(out / "Board1" / "steps"));
  EXPECT_TRUE(fs::is_directory(out / "Board1" / "symbols"));
  EXPECT_FALSE(fs::exists(out / "Board1" / "stale.txt"));
  // The unpacked folder is an ODB++ job again.
  EXPECT_TRUE(lumitra::TServiceRef<TVectOdbManager>()->IsOdbCamFolder((out / "Board1").string()));

  // At least the Begin line, one line between, the End line and the trailing blank line.
  ASSERT_GE(Log.size(), 4u);
  EXPECT_EQ(Log.front(), "*** Export QMC [ Board1.QMC ] Begin");
  EXPECT_EQ(Log[Log.size() - 2], "*** Export Board1.QMC End");
  EXPECT_EQ(Log.back(), " ");
  ASSERT_FALSE(Progress.empty());
  EXPECT_EQ(Progress.back(), "") << "the closing progress call";
  // A depth of zero means every busy indication the save raised was lowered again.
  EXPECT_EQ(ui.UI.BusyDepth, 0);
}

TEST_F(QmcTest, LoadingGivesBackTheSavedJobInInchWithTheDefaultFont) {
  const TVectCam original = FixtureJob();
  // Saves a copy so `original` stays untouched for the summary comparison, whatever SaveQmcFile
  // does to the job it is given.
  TVectCam cam = original;
  const std::string fn = (env.Work / "Board1.QMC").string();
  ASSERT_TRUE(qmc->SaveQmcFile(fn, cam, nullptr, nullptr));

  TVectCam back;
  back.CamName = "to be replaced";
  Log.clear();
  // uMM is requested, yet the loop below expects every layer in uInch, so the requested unit does
  // not convert the loaded layers.
  ASSERT_TRUE(qmc->LoadQmcFile(fn, back, uMM));
  EXPECT_EQ(Summary(back, true), Summary(original, true));
  EXPECT_EQ(std::count_if(back.CamFonts.begin(), back.CamFonts.end(),
                          [](const TOdbCamFont& f) { return f.ofFontName == "Default"; }),
            1);
  for (const TVectStep& st : back.CamSteps)
    for (const TVectLayer& l : st.StepLayers) EXPECT_EQ(l.LyrDataUnit, uInch) << l.LyrName;
  EXPECT_FALSE(fs::exists(TempJob("Board1")));
  ASSERT_FALSE(Log.empty());
  EXPECT_EQ(Log.front(), "*** Import QMC [ Board1.QMC ] Begin");
  EXPECT_EQ(Log[Log.size() - 2], "*** Import Board1.QMC End");
  EXPECT_EQ(ui.UI.BusyDepth, 0);
}

TEST_F(QmcTest, AContainerHoldingATextWithAQuoteOpens) {
  TVectCam cam = FixtureJob();
  // The first layer that holds objects.
  TVectLayer* found = nullptr;
  for (TVectStep& st : cam.CamSteps)
    for (TVectLayer& l : st.StepLayers)
      if (!found && !l.LyrBlocks.empty() && !l.LyrBlocks[0].lbBooleanLayers.empty()) found = &l;
  ASSERT_NE(found, nullptr);
  TVectLayer& top = *found;
  const std::string topName = top.LyrName;
  TVectSymbol text;
  TVectManager::Create_TVectSymbol(text, "txt", stText, 0);
  text.Text().txFontSource = fsOdbFont;
  text.Text().pFontName = "standard";
  text.Text().pText = "Bob's board";
  text.Text().chrWidth = 0.1;
  text.Text().chrHeight = 0.1;
  text.Text().chrWFactor = 1.0;
  top.LyrVectSymbols.push_back(text);
  TVectObject obj;
  obj.ObjType = otShape;
  obj.Shape().oCXY = {1, 1};
  // The object refers to its symbol by index into LyrVectSymbols, so it must be set after the
  // push_back, as size minus one.
  obj.objVectSymbId = static_cast<int32_t>(top.LyrVectSymbols.size()) - 1;
  TVectManager::Add_TVectObjectList(top.LyrBlocks.at(0).lbBooleanLayers.at(0).BLyrObjects, obj);
  // Taken after the edits, so the comparison after the round trip includes the added symbol and
  // object.
  const TJobSummary before = Summary(cam, true);

  const std::string fn = (env.Work / "Quote.QMC").string();
  ASSERT_TRUE(qmc->SaveQmcFile(fn, cam, nullptr, nullptr));
  TVectCam back;
  ASSERT_TRUE(qmc->LoadQmcFile(fn, back, uInch));
  EXPECT_EQ(Summary(back, true), before);
  bool read = false;
  for (const TVectStep& st : back.CamSteps)
    for (const TVectLayer& l : st.StepLayers)
      for (const TVectSymbol& s : l.LyrVectSymbols)
        read = read || (l.LyrName == topName && s.srSymbTp == stText && s.Text().pText == "Bob's board");
  EXPECT_TRUE(read);
}

TEST_F(QmcTest, NothingIsWrittenOrReadWithoutJobFileOrProgram) {
  const std::string fn = (env.Work / "job.qmc").string();
  TVectCam empty;
  EXPECT_FALSE(qmc->SaveQmcFile(fn, empty, nullptr, nullptr));
  TVectCam noLayer;
  noLayer.CamSteps.emplace_back().StepName = "pcb";
  // A job with a step but no layer is refused just like an empty one, and neither refusal creates
  // the file.
  EXPECT_FALSE(qmc->SaveQmcFile(fn, noLayer, nullptr, nullptr));
  EXPECT_FALSE(fs::exists(fn));

  TVectCam job = FixtureJob();
  EXPECT_FALSE(qmc->LoadQmcFile((env.Work / "missing.qmc").string(), job, uInch));
  // A file that cannot be found fails before the job is touched, unlike a container that opens but
  // is malformed (see the next test).
  EXPECT_FALSE(job.CamSteps.empty()) << "a missing file leaves the job alone";

  ASSERT_TRUE(qmc->SaveQmcFile(fn, job, nullptr, nullptr));
  {
    // Inside this block PATH points to an empty folder, so no archive program can be started; the
    // destructor restores PATH when the block ends.
    vect_file_test::THiddenPrograms hidden(env.Root / "nopath");
    const std::string other = (env.Work / "other.qmc").string();
    EXPECT_FALSE(qmc->SaveQmcFile(other, job, nullptr, nullptr));
    EXPECT_FALSE(fs::exists(other));
    EXPECT_FALSE(qmc->LoadQmcFile(fn, job, uInch));
    EXPECT_FALSE(job.CamSteps.empty()) << "a missing program leaves the job alone";
  }
  // Only the one save that ran has logged.
  ASSERT_FALSE(Log.empty());
  EXPECT_EQ(Log.front(), "*** Export QMC [ job.qmc ] Begin");
  // Exactly one Begin line: the refused saves, the missing-file load and the runs without a
  // program log nothing.
  EXPECT_EQ(std::count_if(Log.begin(), Log.end(),
                          [](const std::string& l) { return l.find("] Begin") != std::string::npos; }),
            1);
}

TEST_F(QmcTest, ContainerWithoutJobOrWithEntriesOutsideGivesAnEmptyJob) {
  struct TCase {
    const char* Label;
    std::string Fixture;
  };
  for (const TCase& c : std::vector<TCase>{{"files only, no folder", "filetype/flat.zip"},
                                           {"entry outside its folder", "filetype/escape.zip"},
                                           {"symbolic link", "filetype/link.zip"}}) {
    SCOPED_TRACE(c.Label);
    const fs::path fn = env.Work / "bad.qmc";
    // Overwriting is needed because every case copies its fixture to the same name, bad.qmc.
    fs::copy_file(TestData + c.Fixture, fn, fs::copy_options::overwrite_existing);
    TVectCam job = FixtureJob();
    EXPECT_FALSE(qmc->LoadQmcFile(fn.string(), job, uInch));
    // A container that opens but holds no usable job clears the steps and fonts instead of leaving
    // the previous job in place.
    EXPECT_TRUE(job.CamSteps.empty());
    EXPECT_TRUE(job.CamFonts.empty());
    EXPECT_FALSE(fs::exists(TempJob("bad")));
  }
  // Entries that point outside their folder must not land in the data folder or in its parent.
  EXPECT_FALSE(fs::exists(env.Data / "Lumitra" / "escape.txt"));
  EXPECT_FALSE(fs::exists(env.Data / "escape.txt"));
}

TEST_F(QmcTest, VersionBytesComeFromTheFileStart) {
  struct TCase {
    const char* Label;
    std::string Bytes;
    bool Result;
    uint8_t Main;
    uint8_t Sub;
  };
  const std::string zip = TTempEnvironment::ReadFile(TestData + "filetype/set.zip");
  // The second case gives main 10 and sub 3 from bytes 4 and 5 (0x0A and 0x03), read as raw bytes.
  // A file shorter than six bytes still succeeds and reports zeros.
  const std::vector<TCase> cases = {
      {"ZIP needing version 2.0", zip, true, 20, 0},
      {"any bytes", std::string("PK\x03\x04\x0A\x03rest", 10), true, 10, 3},
      {"shorter than six bytes", "PK\x03", true, 0, 0},
      {"empty", "", true, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    // Both start at 99 so each case shows the call writes both outputs, including the zeros for
    // short and missing files.
    uint8_t main = 99, sub = 99;
    EXPECT_EQ(qmc->GetQmcFileVersion(WriteBytes(env.Work / "v.qmc", c.Bytes), main, sub), c.Result);
    EXPECT_EQ(main, c.Main);
    EXPECT_EQ(sub, c.Sub);
  }
  uint8_t main = 99, sub = 99;
  EXPECT_FALSE(qmc->GetQmcFileVersion((env.Work / "missing.qmc").string(), main, sub));
  EXPECT_EQ(main, 0);
  EXPECT_EQ(sub, 0);
}

TEST_F(QmcTest, TempFolderNamesThatCouldReachTheDataFolderAreRefused) {
  EXPECT_EQ(TVectQmcFileManager::TempJobFolder("/x/Board1.QMC"), (env.Data / "Lumitra" / "Board1").string() + "/");
  // Cutting the extension, as "Board1.QMC" gives "Board1", leaves "", "." and ".." here, and the
  // empty result means the folder is refused.
  for (const char* fn : {"/x/.qmc", "/x/..qmc", "/x/...qmc"}) {
    SCOPED_TRACE(fn);
    EXPECT_EQ(TVectQmcFileManager::TempJobFolder(fn), "");
  }
  // Such a name writes nothing and never empties the program's data folder.
  const std::string keep = WriteBytes(env.Data / "Lumitra" / "keep.txt", "x");
  TVectCam job = FixtureJob();
  EXPECT_FALSE(qmc->SaveQmcFile((env.Work / ".qmc").string(), job, nullptr, nullptr));
  // A valid ZIP is copied under the bad name, so the load fails because of the name and not the
  // contents.
  fs::copy_file(TestData + "filetype/set.zip", env.Work / "..qmc");
  EXPECT_FALSE(qmc->LoadQmcFile((env.Work / "..qmc").string(), job, uInch));
  EXPECT_TRUE(fs::exists(keep));
}

TEST_F(QmcTest, ExtractionRootIsTheCommonOneAndEmptiedAtTheEnd) {
  EXPECT_EQ(qmc->UnitFileName(), "VectQmcFileManage");
  fs::create_directories(env.Work / "root");
  // A root that does not exist is not taken over; the previous root stays in place.
  qmc->SetUnZipRoot((env.Work / "missing").string());
  const std::string before = qmc->UnZipRoot();
  EXPECT_NE(before, (env.Work / "missing").string() + "/");
  qmc->SetUnZipRoot((env.Work / "root").string());
  EXPECT_EQ(qmc->UnZipRoot(), (env.Work / "root").string() + "/");
  WriteBytes(env.Work / "root" / "sub" / "a.txt", "x");
  // The fixture's reference is the only one, so Release drops the count to zero, which empties the
  // extraction root but keeps the folder itself.
  ASSERT_EQ(TVectQmcFileManager::RefCount(), 1);
  TVectQmcFileManager::Release();
  EXPECT_TRUE(fs::is_directory(env.Work / "root"));
  EXPECT_TRUE(fs::is_empty(env.Work / "root"));
  // Restores one reference, so the fixture's service reference has one to give back when it is
  // destroyed.
  TVectQmcFileManager::Create();  // the fixture gives this reference back
}

}  // namespace
