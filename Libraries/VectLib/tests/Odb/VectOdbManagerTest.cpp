// The ODB++ service: job folder recognition, the file readers and reading a
// whole job (the fixture job under tests/data/odb/job1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../WinLib/tests/TempEnvironment.h"
#include "ReaderTestSupport.h"
#include "Process.h"
#include "StringManager.h"
#include "VectManager.h"
#include "VectOdbManager.h"

namespace {

namespace fs = std::filesystem;
using reader_test::Objects;
using reader_test::TTempDir;
using reader_test::TUserInteractionScope;

// Tolerance for every EXPECT_NEAR below. It is tight enough that a unit conversion has to be done
// with the exact factor the reader uses, for example 25.3998 mm to 1.0 inch, and not with a
// rounded one.
constexpr double Eps = 1e-9;
// Tests only read this job in place. Any test that renames, appends or adds files works on
// CopyJob() instead, so the fixture stays unchanged for the other tests.
const std::string FixtureJob = std::string(LUMITRA_TEST_DATA) + "/odb/job1";

// Casts the integers 0 through 15 to TOdbSubFolder and includes each one.
// AWholeJobReadsFontsSymbolsAndWheels uses this to ask LoadOdbData for all of them at once.
TOdbSubFolders AllFolders() {
  TOdbSubFolders all;
  for (int i = 0; i < 16; ++i) all.Include(static_cast<TOdbSubFolder>(i));
  return all;
}

// Keeps the stored order of the layers, so that a comparison with an expected vector also checks
// that the matrix row order was kept.
std::vector<std::string> LayerNames(const TVectStep& aStep) {
  std::vector<std::string> names;
  for (const TVectLayer& l : aStep.StepLayers) names.push_back(l.LyrName);
  return names;
}

// Like LayerNames, but for the cam's steps. The order shows the column order taken from the
// matrix.
std::vector<std::string> StepNames(const TVectCam& aCam) {
  std::vector<std::string> names;
  for (const TVectStep& s : aCam.CamSteps) names.push_back(s.StepName);
  return names;
}

// Linear search with an exact, case-sensitive match, which finds the lower-cased names the reader
// stores. Returns -1 when no step has the name, and callers cast the result straight to an index.
int StepIndex(const TVectCam& aCam, const std::string& aName) {
  for (std::size_t i = 0; i < aCam.CamSteps.size(); ++i)
    if (aCam.CamSteps[i].StepName == aName) return static_cast<int>(i);
  return -1;
}

// Same search over a step's layers, again -1 when no layer has the name.
int LayerIndex(const TVectStep& aStep, const std::string& aName) {
  for (std::size_t i = 0; i < aStep.StepLayers.size(); ++i)
    if (aStep.StepLayers[i].LyrName == aName) return static_cast<int>(i);
  return -1;
}

// Counts the symbol layers with exactly this name. The symbol tests use it to prove that a user
// symbol shared by several layers, or one that refers to itself, is loaded only once.
int CountSymbolLayers(const TVectCam& aCam, const std::string& aName) {
  int n = 0;
  for (const TVectLayer& l : aCam.CamSymbolLayers) n += l.LyrName == aName ? 1 : 0;
  return n;
}

// The service (built inside a private home and data folder) with its log
// collected, a scripted user interaction and an extraction folder of the
// test's own; each test works on its own copy of the fixture job when it
// needs to change it.
class OdbTest : public ::testing::Test {
 protected:
  // The unzip folder is created before it is handed to the service, so every expanded feature file
  // lands inside this test's own temp folder. CompressedFeaturesAreExpandedAndWin checks that
  // place directly.
  void SetUp() override {
    fs::create_directories(Tmp.File("unzip"));
    odb->SetUnZipFullFolder(Tmp.File("unzip"));
    // Every log line the service emits is appended in order. Logged() and the std::any_of checks
    // search this vector, and FoldersThatAreOnlyAnnouncedReadNothing checks its exact first and
    // last entries.
    odb->FOnOutputLogInfo = [this](const std::string& s) { Log.push_back(s); };
  }
  // The copy is named "job1", like the fixture, so that CamName and relative names used by the
  // tests still refer to a folder called job1.
  std::string CopyJob() {
    const std::string dst = Tmp.File("job1");
    fs::copy(FixtureJob, dst, fs::copy_options::recursive);
    return dst;
  }
  // Creates the parent folders first because a name may contain a sub-path. Tmp.Write then returns
  // the full path of the written file.
  std::string Write(const std::string& name, const std::string& text) {
    fs::create_directories(fs::path(Tmp.File(name)).parent_path());
    return Tmp.Write(name, text);
  }
  // Matches a whole log line exactly. The expected strings must therefore include the reader's
  // leading spaces, for example "   Import [ user ]...".
  bool Logged(const std::string& line) const { return std::find(Log.begin(), Log.end(), line) != Log.end(); }

  // Declared first, so it is constructed before the service below. The service is then built
  // inside the private home and data folder.
  lumitra::testing::TTempEnvironment Env;
  // Scripted user interaction. Its UI.BusyDepth is checked to be 0 after calls to the service,
  // which shows that every busy state the service entered was left again.
  TUserInteractionScope Ui;
  // Per-test temporary folder. Every path a test writes or expects comes from Tmp.File, so tests
  // cannot see each other's files.
  TTempDir Tmp;
  // The ODB++ service under test. All readers and loaders are called through it, and the log and
  // progress callbacks are set on it.
  lumitra::TServiceRef<TVectOdbManager> odb;
  // Collected log lines, in the order the service reported them.
  std::vector<std::string> Log;
};

// ---------------------------------------------------------------- job folder

TEST_F(OdbTest, AJobFolderNeedsMatrixStepsAndSymbolsInAnyCase) {
  // One folder layout and whether IsOdbCamFolder must accept it.
  struct TCase {
    std::vector<const char*> Folders;
    bool Job;
  };
  // The folder names are matched in any case and extra folders do no harm. Without "symbols", or
  // with no folders at all, the folder is not a job.
  const std::vector<TCase> cases = {
      {{"MATRIX", "Steps", "symbols"}, true},
      {{"matrix", "steps", "symbols", "fonts", "other"}, true},
      {{"matrix", "steps"}, false},
      {{}, false},
  };
  // Gives each case a folder of its own, so one case's folders never count for the next.
  int n = 0;
  for (const TCase& c : cases) {
    const std::string dir = Tmp.File("case" + std::to_string(n++));
    fs::create_directories(dir);
    for (const char* f : c.Folders) fs::create_directories(dir + "/" + f);
    EXPECT_EQ(odb->IsOdbCamFolder(dir), c.Job) << dir;
  }
  // A path that does not exist is simply not a job; the call returns false and throws nothing.
  EXPECT_FALSE(odb->IsOdbCamFolder(Tmp.File("missing")));
  // Checking folders must leave no busy state open.
  EXPECT_EQ(Ui.UI.BusyDepth, 0);
}

// IsOdbSymbol returns true for symbols that ODB++ can write as they are and false for those that
// must be drawn as strokes. For strokes, pen receives the tool shape, built from half the stroke's
// width and height.
TEST_F(OdbTest, PadSymbolsAreWrittenAsTheyAreAndStrokesGetAPen) {
  TVectSymbol pen;
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, "", stRectLine, 0);
  s.srLineWidth = 0.01;
  s.Line().lineHeight = 0.004;
  EXPECT_FALSE(TVectOdbManager::IsOdbSymbol(s, pen));
  ASSERT_EQ(pen.srSymbTp, stRect);
  EXPECT_NEAR(pen.Rect().rectRadX, 0.005, Eps);
  EXPECT_NEAR(pen.Rect().rectRadY, 0.002, Eps);

  // An arc stroke 0.02 wide gets a round pen of radius 0.01.
  TVectManager::Create_TVectSymbol(s, "", stArc, 0);
  s.srLineWidth = 0.02;
  EXPECT_FALSE(TVectOdbManager::IsOdbSymbol(s, pen));
  ASSERT_EQ(pen.srSymbTp, stEllipse);
  EXPECT_NEAR(pen.Ellipse().ellipseRadX, 0.01, Eps);

  // A moire is written as it is, and its pen is reset to stNone.
  TVectManager::Create_TVectSymbol(s, "", stOdbMoire, 0);
  EXPECT_TRUE(TVectOdbManager::IsOdbSymbol(s, pen));
  EXPECT_EQ(pen.srSymbTp, stNone);

  // One layer, so index 0 is a valid link and -1 is not. Only a link to an existing symbol layer
  // counts as writable.
  TDynVectLayers layers(1);
  TVectManager::Create_TVectSymbol(s, "abc", stOutSymbolLayer, 0);
  s.OutSymbolLayer().pOutSymbolLayers = &layers;
  s.OutSymbolLayer().OutSymbolLayerIndex = -1;
  EXPECT_FALSE(TVectOdbManager::IsOdbSymbol(s, pen));
  s.OutSymbolLayer().OutSymbolLayerIndex = 0;
  EXPECT_TRUE(TVectOdbManager::IsOdbSymbol(s, pen));

  // A polygon is neither writable as it is nor given a pen.
  TVectManager::Create_TVectSymbol(s, "", stPolygon, 0);
  EXPECT_FALSE(TVectOdbManager::IsOdbSymbol(s, pen));
  EXPECT_EQ(pen.srSymbTp, stNone);
}

// Child names are matched to steps ignoring case, so "PCB" finds "pcb", while "nosuch" is dropped.
// The asked step itself always comes last.
TEST_F(OdbTest, InheritedStepsEndWithTheTopStepAndSurviveACycle) {
  TVectCam cam;
  cam.CamSteps.resize(4);
  cam.CamSteps[0].StepName = "panel";
  cam.CamSteps[1].StepName = "pcb";
  cam.CamSteps[2].StepName = "coupon";
  cam.CamSteps[3].StepName = "loop";
  cam.CamSteps[0].StepChildSteps = {{"PCB", "panel", {}}, {"coupon", "panel", {}}, {"nosuch", "panel", {}}};
  cam.CamSteps[3].StepChildSteps = {{"loop", "loop", {}}, {"pcb", "loop", {}}};

  // The "stale" entry shows that the output is replaced, not appended to.
  std::vector<std::string> names = {"stale"};
  ASSERT_TRUE(TVectOdbManager::GetInheritedStepNames(cam, 0, &names));
  EXPECT_EQ(names, (std::vector<std::string>{"coupon", "pcb", "panel"}));
  // "loop" names itself as a child. The walk still ends, and "loop" appears only once, at the end.
  ASSERT_TRUE(TVectOdbManager::GetInheritedStepNames(cam, 3, &names));
  EXPECT_EQ(names, (std::vector<std::string>{"pcb", "loop"}));
  // Index 4 is past the four steps, so the call fails. A null output vector also fails.
  EXPECT_FALSE(TVectOdbManager::GetInheritedStepNames(cam, 4, &names));
  EXPECT_FALSE(TVectOdbManager::GetInheritedStepNames(cam, 0, nullptr));
}

// GetBoardLayers lists the layers of step 0 whose context is in the asked set, keeping their
// stored order.
TEST_F(OdbTest, BoardLayersOfStepZeroInMatrixOrder) {
  TVectCam cam;
  cam.CamSteps.resize(1);
  // "doc" has the misc context and is left out. "top" and "bottom" are board layers and keep their
  // order.
  for (auto [name, ctx] : std::vector<std::pair<const char*, TOdbLayerContext>>{
           {"doc", lcMISC}, {"top", lcBoard}, {"bottom", lcBoard}}) {
    cam.CamSteps[0].StepLayers.emplace_back();
    cam.CamSteps[0].StepLayers.back().LyrName = name;
    cam.CamSteps[0].StepLayers.back().LyrOdbLayerInfo.ifContext = ctx;
  }
  std::vector<std::string> names;
  ASSERT_TRUE(TVectOdbManager::GetBoardLayers(cam, &names, TOdbLayerContexts{lcBoard}));
  EXPECT_EQ(names, (std::vector<std::string>{"top", "bottom"}));
  // A cam with no steps gives false.
  TVectCam empty;
  EXPECT_FALSE(TVectOdbManager::GetBoardLayers(empty, &names, TOdbLayerContexts{lcBoard}));
}

// Like the two static helpers above, but taken from a job folder on disk. Both output vectors are
// replaced, and a folder that does not exist gives false.
TEST_F(OdbTest, StepsAndBoardLayersOfAJobFolder) {
  std::vector<std::string> steps = {"stale"};
  std::vector<std::string> layers = {"stale"};
  ASSERT_TRUE(odb->GetInheritedStepsAndBoardLayers(FixtureJob, &steps, &layers));
  EXPECT_EQ(steps, (std::vector<std::string>{"pcb", "panel"}));
  EXPECT_EQ(layers, (std::vector<std::string>{"top", "bottom"}));
  EXPECT_FALSE(odb->GetInheritedStepsAndBoardLayers(Tmp.File("missing"), &steps, &layers));
}

// ---------------------------------------------------------------- matrix, step header, profile, attributes

TEST_F(OdbTest, MatrixRowsAreReadWithTheirNamesAndFallbacks) {
  // The rows come out of order and in mixed case, a STEP block lies between two LAYER blocks, and
  // the last layer omits CONTEXT, TYPE and ADD_TYPE.
  const std::string fn = Write("matrix",
                               "LAYER {\n ROW=3\n NAME=Third\n CONTEXT=misc\n TYPE=PLANE\n}\n"
                               "LAYER {\n ROW=1\n NAME=TOP\n CONTEXT=board\n TYPE=solder_mask\n POLARITY=POSITIVE\n"
                               " DIELECTRIC_NAME=core1\n DIELECTRIC_TYPE=NONE\n ADD_TYPE=stiffener\n}\n"
                               "STEP {\n COL=1\n NAME=PCB\n}\n"
                               "LAYER {\n ROW=2\n NAME=b\n POLARITY=NEGATIVE\n}\n");
  TDynStepInfos steps;
  TDynLayerInfos infos;
  // Infos are kept in file order, not sorted by ROW: infos[0] is the ROW=3 layer.
  odb->ReadOdbMatrixFile(fn, steps, infos);
  ASSERT_EQ(steps.size(), 1u);
  // Step names are lower-cased.
  EXPECT_EQ(steps[0].siName, "pcb");
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_EQ(infos[0].liROW, 3);

  struct TExpect {
    const char* Name;
    TOdbLayerContext Context;
    TOdbLayerType Type;
    TOdbLayerAddType AddType;
    TPolarity Polarity;
  };
  // Names are lower-cased. The layers without ADD_TYPE hold ladCOVERLAY. Both "third", whose TYPE
  // is PLANE, and "b", which has no TYPE, hold ltSIGNAL. "b", which has no CONTEXT, is a board
  // layer. "third", which has no POLARITY, is negative.
  const std::vector<TExpect> expected = {{"third", lcMISC, ltSIGNAL, ladCOVERLAY, poNegative},
                                         {"top", lcBoard, ltSOLDER_MASK, ladSTIFFENER, poPositive},
                                         {"b", lcBoard, ltSIGNAL, ladCOVERLAY, poNegative}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    TVectLayer layer;
    // Every header built from a matrix row has the ODB data source and colour 255, whatever the
    // row says.
    odb->CreateOdbLayerHeader(infos[i], layer);
    SCOPED_TRACE(expected[i].Name);
    EXPECT_EQ(layer.LyrName, expected[i].Name);
    EXPECT_EQ(layer.LyrDataSource, vtOdb);
    EXPECT_EQ(layer.LyrColor, 255u);
    EXPECT_EQ(layer.LyrOdbLayerInfo.ifContext, expected[i].Context);
    EXPECT_EQ(layer.LyrOdbLayerInfo.ifType, expected[i].Type);
    EXPECT_EQ(layer.LyrOdbLayerInfo.ifAddType, expected[i].AddType);
    EXPECT_EQ(layer.LyrPolarity, expected[i].Polarity);
  }
}

TEST_F(OdbTest, AMatrixNumberThatDoesNotConvertEndsTheRead) {
  // The space after "COL=" makes the number fail to convert. The whole read then throws
  // EConvertError instead of skipping the block.
  const std::string fn = Write("matrix", "STEP {\n COL= 1\n NAME=pcb\n}\n");
  TDynStepInfos steps;
  TDynLayerInfos infos;
  EXPECT_THROW(odb->ReadOdbMatrixFile(fn, steps, infos), lumitra::EConvertError);
}

// Reading only the matrix still reads each step's header.
TEST_F(OdbTest, StepHeaderPlacementsAreNegatedAngles) {
  TVectCam cam;
  ASSERT_TRUE(odb->LoadOdbData(FixtureJob, cam, TOdbSubFolders{of_matrix}, true, nullptr, nullptr));
  const TVectStep& panel = cam.CamSteps.at(static_cast<std::size_t>(StepIndex(cam, "panel")));
  const TVectStep& pcb = cam.CamSteps.at(static_cast<std::size_t>(StepIndex(cam, "pcb")));
  EXPECT_NEAR(pcb.StepDatumnXY.X, 0.1, Eps);  // ONLINE_DRC_NAME=X_DATUM=9 is skipped
  EXPECT_NEAR(pcb.StepDatumnXY.Y, 0.2, Eps);
  ASSERT_EQ(panel.StepChildSteps.size(), 1u);
  const TChildStepRepeat& child = panel.StepChildSteps[0];
  EXPECT_EQ(child.srChildStepName, "PCB");
  EXPECT_EQ(child.srParentStepName, "panel");
  ASSERT_EQ(child.srStepRepeats.size(), 2u);
  // Angles are kept counter-clockwise, so the 270 here is the negation of 90 taken modulo 360. The
  // repetition counts and shift are copied as given.
  const TStepRepeat& a = child.srStepRepeats[0];
  EXPECT_NEAR(a.srCcwRotDeg, 270.0, Eps);
  EXPECT_FALSE(a.srMirrorX);
  EXPECT_NEAR(a.srShiftXY.X, 0.5, Eps);
  EXPECT_NEAR(a.srDX, 1.5, Eps);
  EXPECT_EQ(a.srNX, 2);
  EXPECT_EQ(a.srNY, 1);
  // The repeat's datum is the child step's own datum, the same (0.1, 0.2) as pcb's header above.
  EXPECT_NEAR(a.srDatumnXY.X, 0.1, Eps);
  EXPECT_NEAR(a.srDatumnXY.Y, 0.2, Eps);
  const TStepRepeat& b = child.srStepRepeats[1];
  EXPECT_NEAR(b.srCcwRotDeg, 0.0, Eps);
  EXPECT_TRUE(b.srMirrorX);
  EXPECT_NEAR(b.srShiftXY.Y, 3.0, Eps);
}

// A UNITS=MM header divides each length by 25.3998. For example, X_DATUM 25.3998 becomes 1.0, X
// 50.7996 becomes 2.0 and DX 12.6999 becomes 0.5. The repeat counts stay integers.
TEST_F(OdbTest, MetricStepHeadersAndProfilesConvertToInch) {
  TVectStep step;
  step.StepName = "panel";
  odb->ReadOdbStepHeader(Write("stephdr", "UNITS=MM\nX_DATUM=25.3998\nY_DATUM=0\nSTEP-REPEAT {\n    NAME=PCB\n"
                                          "    X=50.7996\n    Y=0\n    DX=12.6999\n    DY=0\n    NX=2\n    NY=1\n"
                                          "    ANGLE=0\n    MIRROR=NO\n}\n"),
                         step);
  EXPECT_NEAR(step.StepDatumnXY.X, 1.0, Eps);
  ASSERT_EQ(step.StepChildSteps.size(), 1u);
  const TStepRepeat& sr = step.StepChildSteps[0].srStepRepeats.at(0);
  EXPECT_NEAR(sr.srShiftXY.X, 2.0, Eps);
  EXPECT_NEAR(sr.srDX, 0.5, Eps);
  EXPECT_EQ(sr.srNX, 2);
  // A metric profile is converted the same way. OB plus two OS records give one polyline of three
  // points: (0, 0), (1, 0), (1, 2).
  odb->ReadOdbProfile(Write("profile", "UNITS=MM\nS P 0\nOB 0 0 I\nOS 25.3998 0\nOS 25.3998 50.7996\nOE\nSE\n"), step);
  ASSERT_FALSE(step.StepProfile.IsEmpty());
  const auto& pl = step.StepProfile.head()->PolyLine();
  ASSERT_EQ(pl.lPtNum, 3);
  EXPECT_NEAR(pl.lPoints[1].X, 1.0, Eps);
  EXPECT_NEAR(pl.lPoints[2].Y, 2.0, Eps);
}

// A polyline item of the profile holds at most three points. A longer contour continues in a new
// item that does not repeat the previous item's last point.
TEST_F(OdbTest, ProfileItemsHoldAtMostThreePoints) {
  TVectStep step;
  odb->ReadOdbProfile(FixtureJob + "/steps/pcb/profile", step);
  std::vector<std::vector<TFPoint>> items;
  for (const TLineCurve& lc : step.StepProfile) {
    ASSERT_EQ(lc.lLineType, ltPolyLine);
    const auto& p = lc.PolyLine();
    items.emplace_back(p.lPoints.begin(), p.lPoints.begin() + p.lPtNum);
  }
  ASSERT_EQ(items.size(), 2u);
  ASSERT_EQ(items[0].size(), 3u);
  ASSERT_EQ(items[1].size(), 2u);
  EXPECT_NEAR(items[0][2].X, 2.0, Eps);
  EXPECT_NEAR(items[0][2].Y, 1.0, Eps);
  EXPECT_NEAR(items[1][0].Y, 1.0, Eps);
}

// Each OC arc starts at the end of the item before it. The first arc starts at the OS point (1,
// 0), the second at the first arc's end (1, 2). "Y" gives clockwise and "N" counter-clockwise.
TEST_F(OdbTest, ProfileArcsStartAtTheLastPoint) {
  TVectStep step;
  odb->ReadOdbProfile(Write("profile", "OB 0 0 I\nOS 1 0\nOC 1 2 1 1 Y\nOC 1 0 1 1 N\nOE\n"), step);
  std::vector<const TLineCurve*> items;
  for (const TLineCurve& lc : step.StepProfile) items.push_back(&lc);
  ASSERT_EQ(items.size(), 3u);
  ASSERT_EQ(items[1]->lLineType, ltArc);
  EXPECT_NEAR(items[1]->Arc().lArcSXY.X, 1.0, Eps);
  EXPECT_NEAR(items[1]->Arc().lArcEXY.Y, 2.0, Eps);
  EXPECT_EQ(items[1]->Arc().lArcOrient, oCW);
  EXPECT_NEAR(items[2]->Arc().lArcSXY.Y, 2.0, Eps);
  EXPECT_EQ(items[2]->Arc().lArcOrient, oCCW);
}

// Comments carry no meaning, also where their words hold a record word
// ("#Closed" holds "OS", "#Positive" "OS", "#Oblong" "OB").
TEST_F(OdbTest, ProfileCommentsAreNoRecords) {
  // The same records read without comments are the reference.
  const std::string records = "OB 0 0 I\nOS 1 0\nOC 1 2 1 1 Y\nOS 0 2\nOE\n";
  TVectStep plain, commented;
  odb->ReadOdbProfile(Write("plain", records), plain);
  // Comment lines come before, between and inside the contour's records. Some of them contain the
  // letters of record names.
  odb->ReadOdbProfile(Write("commented", "#Closed outline\n#Positive\nOB 0 0 I\n# Oblong corner 5 5\nOS 1 0\n"
                                         "OC 1 2 1 1 Y\n#Oops\nOS 0 2\nOE\n"),
                      commented);
  // Three items: the polyline (0, 0)(1, 0), the arc, and the polyline that starts with (0, 2).
  ASSERT_EQ(plain.StepProfile.Count(), 3u);
  ASSERT_EQ(commented.StepProfile.Count(), plain.StepProfile.Count());
  // The comments add no contour, so there is still just one.
  ASSERT_EQ(commented.StepProfileContours.size(), 1u);
  // Walks both item lists in step and compares item kind, arc end and polyline points.
  auto a = plain.StepProfile.begin();
  for (const TLineCurve& b : commented.StepProfile) {
    ASSERT_EQ(b.lLineType, a->lLineType);
    if (b.lLineType == ltArc) {
      EXPECT_NEAR(b.Arc().lArcEXY.Y, a->Arc().lArcEXY.Y, Eps);
    } else {
      ASSERT_EQ(b.PolyLine().lPtNum, a->PolyLine().lPtNum);
      for (int32_t i = 0; i < b.PolyLine().lPtNum; ++i) {
        EXPECT_NEAR(b.PolyLine().lPoints[i].X, a->PolyLine().lPoints[i].X, Eps);
        EXPECT_NEAR(b.PolyLine().lPoints[i].Y, a->PolyLine().lPoints[i].Y, Eps);
      }
    }
    ++a;
  }
}

// The existing "old" entry is gone after the read, so the list is replaced. Spaces around the name
// and value are trimmed, and CR LF endings are handled. A line without '=' is dropped. "=empty
// name" is kept, with an empty name.
TEST_F(OdbTest, AttributeListsAreTrimmedNameValuePairs) {
  TDynOdbCamAttributes attrs = {{"old", "1"}};
  ASSERT_TRUE(odb->ReadOdbAttrList(Write("attrlist", " .comp_height = 0.25 \r\nno equals\r\n=empty name\r\n"), attrs));
  ASSERT_EQ(attrs.size(), 2u);
  EXPECT_EQ(attrs[0].caName, ".comp_height");
  EXPECT_EQ(attrs[0].caValue, "0.25");
  EXPECT_EQ(attrs[1].caName, "");
  // A file that does not exist gives false and leaves the list from the last read unchanged.
  EXPECT_FALSE(odb->ReadOdbAttrList(Tmp.File("missing"), attrs));
  EXPECT_EQ(attrs.size(), 2u);
  EXPECT_TRUE(Logged("   Open Cam Attributs [ " + Tmp.File("attrlist") + " ]..."));
}

// ---------------------------------------------------------------- features

TEST_F(OdbTest, MillimetreFeaturesConvertToInchAndSymbolsReadInMicrometres) {
  // "U MM" makes coordinates millimetres, divided by 25.3998. A round symbol's size is read in
  // micrometres: r1000 is 1 mm across, so its radius is 0.5 mm, which is 0.5 / 25.3998 inch.
  TVectLayer layer;
  ASSERT_TRUE(odb->ReadOdbFeaturesFile(Write("f", "#UNITS\nU MM\n#Feature symbol names\n$0 r1000\n#Layer features\n"
                                                  "P 10 20 0 P 0 0\n"),
                                       "lyr", nullptr, layer));
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_NEAR(objs[0]->Shape().oCXY.X, 10.0 / 25.3998, Eps);
  EXPECT_NEAR(objs[0]->Shape().oCXY.Y, 20.0 / 25.3998, Eps);
  ASSERT_EQ(layer.LyrVectSymbols.size(), 1u);
  EXPECT_NEAR(layer.LyrVectSymbols[0].Ellipse().ellipseRadX, 0.5 / 25.3998, Eps);
  // The layer takes the name passed in, not one from the file.
  EXPECT_EQ(layer.LyrName, "lyr");
}

// Records are known by their first field: a file without comments reads.
TEST_F(OdbTest, FeaturesWithoutSectionCommentsAreReadAndAMissingFileIsNot) {
  // There is no section comment. Each record is known by its first field: "U", "$" or "P".
  TVectLayer layer;
  ASSERT_TRUE(odb->ReadOdbFeaturesFile(Write("f", "U INCH\n$0 r10\nP 1 2 0 P 0 0\n"), "lyr", nullptr, layer));
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_NEAR(objs[0]->Shape().oCXY.X, 1.0, Eps);
  EXPECT_NEAR(objs[0]->Shape().oCXY.Y, 2.0, Eps);
  // objVectSymbId indexes the layer's LyrVectSymbols. The symbol keeps its ODB name.
  EXPECT_EQ(layer.LyrVectSymbols.at(static_cast<std::size_t>(objs[0]->objVectSymbId)).srName.value_or(""), "r10");
  // A feature file that does not exist gives false.
  EXPECT_FALSE(odb->ReadOdbFeaturesFile(Tmp.File("missing"), "lyr", nullptr, layer));
}

// The first pad is negative and the next records are positive. A change of polarity starts a new
// boolean layer: baNot for negative and baOr for positive.
TEST_F(OdbTest, PolarityChangesStartNewBooleanLayers) {
  TVectLayer layer;
  ASSERT_TRUE(odb->ReadOdbFeaturesFile(
      Write("f", "#Feature symbol names\n$0 r10\n#Layer features\nP 1 1 0 N 0 1\nP 2 2 0 P 0 0\nL 0 0 1 1 0 P\n"
                 "L 0 0 1 1 0\np 3 3 0 P 0 0\n"),
      "lyr", nullptr, layer));
  ASSERT_EQ(layer.LyrBlocks.size(), 1u);
  const TDynBooleanLayers& bls = layer.LyrBlocks[0].lbBooleanLayers;
  ASSERT_EQ(bls.size(), 2u);
  EXPECT_EQ(bls[0].BLyrBool, baNot);
  EXPECT_EQ(bls[0].BLyrObjects.Count(), 1u);
  // Orientation code 1 on the negative pad is stored as a turn of 270 degrees counter-clockwise.
  EXPECT_NEAR(bls[0].BLyrObjects.head()->objStepRepeat.srCcwRotDeg, 270.0, Eps);
  EXPECT_EQ(bls[1].BLyrBool, baOr);
  // The six-field line and the lower-case record add nothing.
  EXPECT_EQ(bls[1].BLyrObjects.Count(), 2u);
  // The surviving line is "L 0 0 1 1 0 P", which has a polarity but no dcode, so its dcode is 0.
  EXPECT_EQ(bls[1].BLyrObjects.tail()->ObjType, otLine);
  EXPECT_EQ(bls[1].BLyrObjects.tail()->objDCode, 0);
}

// The pad's symbol field -1 means resized. Its symbol is the number that follows (0) and its
// factor 2.5 is logged as not supported. The pad is still kept with dcode 7. Orientation 9 with
// angle 45 gives mirrored at 315 degrees.
TEST_F(OdbTest, ResizedPadsFreeAnglesTextsBarCodesAndArcsWithoutDirection) {
  TVectLayer layer;
  const std::string resized = "P 1 1 -1 0 2.5 P 7 9 45";
  ASSERT_TRUE(odb->ReadOdbFeaturesFile(Write("f", "#Feature symbol names\n$0 r10\n#Layer features\n" + resized +
                                                      "\nT 0 0 standard P 9 30 0.1 0.2 1.0 'HI'\n"
                                                      "B 0 0 UPC39 standard P 0 E 0.01 0.2 Y N Y Y T 'ABC'\n"
                                                      "A 0 0 1 1 0.5 0.5 0 P\n"),
                                       "lyr", nullptr, layer));
  // The text, bar code and arc records each add one object, four in all.
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 4u);
  EXPECT_EQ(objs[0]->objVectSymbId, 0);
  EXPECT_EQ(objs[0]->objDCode, 7);
  EXPECT_NEAR(objs[0]->objStepRepeat.srCcwRotDeg, 315.0, Eps);
  EXPECT_TRUE(objs[0]->objStepRepeat.srMirrorX);
  EXPECT_TRUE(Logged("   " + resized + " has Scale factor, not supported..."));

  // A text record without a version field gets version 0. Its second size, 0.2, is the character
  // height. Orientation 9 with angle 30 gives mirrored at 330.
  const TVectSymbol& text = layer.LyrVectSymbols.at(static_cast<std::size_t>(objs[1]->objVectSymbId));
  ASSERT_EQ(text.srSymbTp, stText);
  EXPECT_EQ(text.Text().pText.value_or(""), "HI");
  EXPECT_NEAR(text.Text().chrHeight, 0.2, Eps);
  EXPECT_EQ(text.Text().txVersion, 0);
  EXPECT_NEAR(objs[1]->objStepRepeat.srCcwRotDeg, 330.0, Eps);
  EXPECT_TRUE(objs[1]->objStepRepeat.srMirrorX);

  // Dummy holds the symbol's serial number, 2 here after r10 and the text's symbol. UPC39 with 'E'
  // gives the extended Code 39 type, and the 'E' is also kept in brReserved.
  const TVectSymbol& bar = layer.LyrVectSymbols.at(static_cast<std::size_t>(objs[2]->objVectSymbId));
  ASSERT_EQ(bar.srSymbTp, stBarCode);
  EXPECT_EQ(bar.Dummy, 2);
  EXPECT_EQ(bar.BarCode().brCodeType, bcCode39Extended);
  EXPECT_EQ(bar.BarCode().brReserved, 'E');
  EXPECT_NEAR(bar.BarCode().brHeight, 0.2, Eps);
  // The four Y/N flags give the option set: full ASCII, inverted background, addition text, and
  // text on top.
  EXPECT_EQ(bar.BarCode().brOptions,
            (TBarCodeOptions{boFullAscii, boInvertedBackground, boHasAdditionText, boAdditionTextOnTop}));
  EXPECT_EQ(bar.BarCode().PBrAdditionText.value_or(""), "ABC");

  // An arc record that ends at its polarity has no direction field. It defaults to
  // counter-clockwise, and its dcode to 0.
  ASSERT_EQ(objs[3]->ObjType, otArc);
  EXPECT_EQ(objs[3]->Arc().oArcOrient, oCCW);
  EXPECT_EQ(objs[3]->objDCode, 0);
}

// "rect20" gives one value where a rectangle needs two. The symbol is dropped, and the log names
// its line, ln:3, counting the file's lines from 1.
TEST_F(OdbTest, ASymbolWithAWrongValueCountIsLoggedWithItsLine) {
  TVectLayer layer;
  ASSERT_TRUE(odb->ReadOdbFeaturesFile(
      Write("f", "#Feature symbol names\n$0 r10\n$1 rect20\n#Layer features\nP 0 0 0 P 0 0\n"), "lyr", nullptr,
      layer));
  EXPECT_TRUE(Logged("   ln:3, \"rect20\" has wrong value count ( 1 )."));
  EXPECT_EQ(layer.LyrVectSymbols.size(), 1u);
}

// Each objextinfo entry gives object number, net, scale, pin and grid. The grid is converted from
// millimetres: 2.54 / 25.3998 inch. Missing values read as net -1 and pin 0.
TEST_F(OdbTest, FixtureLayerRecordsBecomeObjects) {
  TDynObjExtInfoEntries infos;
  ASSERT_TRUE(odb->ReadObjExtInfos(FixtureJob + "/steps/pcb/layers/top/objextinfos", &infos));
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0].oeObjNo, 12);
  EXPECT_EQ(infos[0].oeNetNo, -1);
  EXPECT_NEAR(infos[0].oeScaleX, 1.5, Eps);
  EXPECT_EQ(infos[0].oePinNo, 3);
  EXPECT_NEAR(infos[0].oeGridX, 2.54 / 25.3998, Eps);
  EXPECT_EQ(infos[1].oeNetNo, 5);
  EXPECT_EQ(infos[1].oePinNo, 0);

  TVectLayer layer;
  // Passing the extra infos lets a feature's ".objextinfo" attribute apply an entry to it.
  ASSERT_TRUE(odb->ReadOdbFeaturesFile(FixtureJob + "/steps/pcb/layers/top/features", "top", &infos, layer));
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 8u);
  ASSERT_EQ(layer.LyrBlocks[0].lbBooleanLayers.size(), 3u);
  EXPECT_EQ(layer.LyrBlocks[0].lbBooleanLayers[1].BLyrBool, baNot);

  // P 1.0 2.0 0 P 0 0;0
  EXPECT_EQ(objs[0]->objVectSymbId, 0);
  ASSERT_EQ(objs[0]->objFeatureAttributes.size(), 1u);
  EXPECT_EQ(objs[0]->objFeatureAttributes[0].faLyrAttrNamesIndex, 0);
  // An attribute given by name only, without "=value", gets value index -1.
  EXPECT_EQ(objs[0]->objFeatureAttributes[0].faValueIndex, -1);
  // P 1.5 2.0 1 P 3 1
  EXPECT_EQ(objs[1]->objDCode, 3);
  EXPECT_NEAR(objs[1]->objStepRepeat.srCcwRotDeg, 270.0, Eps);
  // A 1 0 0 1 0 0 0 P 5 Y
  ASSERT_EQ(objs[3]->ObjType, otArc);
  EXPECT_EQ(objs[3]->objDCode, 5);
  EXPECT_EQ(objs[3]->Arc().oArcOrient, oCW);
  EXPECT_NEAR(objs[3]->Arc().oArcEnd.Y, 1.0, Eps);
  // P 2.0 2.0 2 N 0 0;1=0 : the ".objextinfo" item applies entry 0 and is
  // not kept among the attributes
  EXPECT_EQ(objs[4]->objExtInfo.oeNet, -1);
  // The values from entry 0 land on the pad: scale 1.5, pin 3, and grid 5.08 mm converted to inch.
  EXPECT_NEAR(objs[4]->Shape().oScaleXY.Y, 1.5, Eps);
  EXPECT_EQ(objs[4]->Shape().oPinNo, 3);
  EXPECT_NEAR(objs[4]->Shape().oGXY.Y, 5.08 / 25.3998, Eps);
  EXPECT_TRUE(objs[4]->objFeatureAttributes.empty());
  // The text keeps its quoted semicolon and gets serial number 4.
  const TVectSymbol& text = layer.LyrVectSymbols.at(static_cast<std::size_t>(objs[5]->objVectSymbId));
  // The text's own symbol comes after the declared and linked symbols, at index 4, and its Dummy
  // is the same 4.
  EXPECT_EQ(objs[5]->objVectSymbId, 4);
  ASSERT_EQ(text.srSymbTp, stText);
  EXPECT_EQ(text.Text().pText.value_or(""), "A;B C");
  EXPECT_EQ(text.srName.value_or(""), "A;B C");
  EXPECT_EQ(text.Text().pFontName.value_or(""), "standard");
  EXPECT_EQ(text.Text().txVersion, 1);
  EXPECT_NEAR(text.Text().chrWidth, 0.1, Eps);
  EXPECT_EQ(text.Dummy, 4);
  ASSERT_EQ(objs[5]->objFeatureAttributes.size(), 1u);
  EXPECT_EQ(objs[5]->objFeatureAttributes[0].faLyrAttrNamesIndex, 2);
  EXPECT_EQ(objs[5]->objFeatureAttributes[0].faValueIndex, 0);
  // The surface: one island surface with an island and a hole contour.
  const TVectSymbol& surface = layer.LyrVectSymbols.at(static_cast<std::size_t>(objs[6]->objVectSymbId));
  ASSERT_EQ(surface.srSymbTp, stIslandHoleSurface);
  // The surface is built as one group symbol, serial number 5, holding its island contour and its
  // hole contour in file order.
  EXPECT_EQ(surface.Dummy, 5);
  std::vector<TIslandHole> contours;
  for (const TVectSymbol& c : surface.Group().SymbolGrp) contours.push_back(c.srIslandHole);
  EXPECT_EQ(contours, (std::vector<TIslandHole>{ihIsland, ihHole}));
  // The island contour's mixed list holds two items.
  EXPECT_EQ(surface.Group().SymbolGrp.head()->MixList().MixPoly.Count(), 2u);
  // P 3 3 3 P 0 8 30 : a free angle
  EXPECT_NEAR(objs[7]->objStepRepeat.srCcwRotDeg, 330.0, Eps);
  EXPECT_FALSE(objs[7]->objStepRepeat.srMirrorX);

  // Three attribute names, with ".objextinfo" at index 1, and one attribute text, "hello". Symbol
  // 2 is a link to a user symbol layer.
  ASSERT_EQ(layer.LyrAttributeNames.size(), 3u);
  EXPECT_EQ(layer.LyrAttributeNames[1].anName, ".objextinfo");
  ASSERT_EQ(layer.LyrAttributeTexts.size(), 1u);
  EXPECT_EQ(layer.LyrAttributeTexts[0].atText, "hello");
  EXPECT_EQ(layer.LyrVectSymbols[2].srSymbTp, stOutSymbolLayer);
}

TEST_F(OdbTest, AMalformedFeatureNumberCostsThatRecordOnly) {
  TVectLayer layer;
  const std::string fn =
      Write("f", "#Feature symbol names\n$0 r10\n#Layer features\nP 1 1 0 P 0 0\nP 1 x 0 P 0 0\nP 2 2 0 P 0 0\n");
  // A record with a number that does not convert costs only that record. The read still succeeds,
  // and no symbol is added for the dropped record.
  EXPECT_TRUE(odb->ReadOdbFeaturesFile(fn, "lyr", nullptr, layer));
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_NEAR(objs[1]->Shape().oCXY.X, 2.0, Eps);
  EXPECT_EQ(layer.LyrVectSymbols.size(), 1u);
  // The log line gives the record's line number and the record text as written.
  EXPECT_TRUE(Logged("   ln:5, P 1 x 0 P 0 0"));
  // The file was closed: it can be replaced at once.
  std::error_code ec;
  // Removing the file succeeds only if the reader released it, including on the path where a
  // record failed.
  EXPECT_TRUE(fs::remove(fn, ec));
}

// Every way of writing the units is accepted: UNITS=, lower case, and U. Even the "#U MM" inside a
// comment block sets millimetres.
TEST_F(OdbTest, FeatureUnitsAreTakenFromEveryFormOfUnitsLine) {
  struct TCase {
    const char* head;
    double scale;  // file units per inch
  };
  // scale is 25.3998 for millimetres and 1.0 for inch. The pad at 25.4 therefore reads as 25.4 /
  // 25.3998 inch in a metric file and as 25.4 inch in an inch file.
  const TCase cases[] = {{"UNITS=MM\n", 25.3998}, {"units=inch\n", 1.0}, {"#\n#Units\n#\n#U MM\n", 25.3998},
                         {"U MM\n", 25.3998}, {"UNITS=INCH\n", 1.0}};
  for (const TCase& c : cases) {
    TVectLayer layer;
    // The pad's symbol is 1000 micrometres (metric) or 1000 mils (inch).
    ASSERT_TRUE(odb->ReadOdbFeaturesFile(
        Write("f", std::string(c.head) + "#Feature symbol names\n$0 r1000\n#Layer features\nP 25.4 12.7 0 P 0 0\n"),
        "lyr", nullptr, layer))
        << c.head;
    const auto objs = Objects(layer);
    ASSERT_EQ(objs.size(), 1u) << c.head;
    EXPECT_NEAR(objs[0]->Shape().oCXY.X, 25.4 / c.scale, Eps) << c.head;
    EXPECT_NEAR(objs[0]->Shape().oCXY.Y, 12.7 / c.scale, Eps) << c.head;
    // r1000 is 1000 micrometres in a metric file, so the radius is 0.5 / 25.3998 inch. In an inch
    // file it is 1000 mils, one inch across, so the radius is 0.5.
    EXPECT_NEAR(layer.LyrVectSymbols.at(0).Ellipse().ellipseRadX, c.scale == 1.0 ? 0.5 : 0.5 / 25.3998, Eps)
        << c.head;
  }
}

TEST_F(OdbTest, FeaturesTakeTheSymbolOfTheirDeclaredNumber) {
  // "$1 null" draws nothing, $3 is missing: features using them are left
  // out, the others keep their own symbols though the positions shift.
  TVectLayer layer;
  ASSERT_TRUE(odb->ReadOdbFeaturesFile(Write("f", "#Feature symbol names\n$0 r10\n$1 null\n$2 s20\n$4 r40\n"
                                                  "#Layer features\nP 0 0 0 P 0 0\nP 1 0 1 P 0 0\n"
                                                  "P 2 0 2 P 0 0\nP 3 0 3 P 0 0\nL 0 0 1 1 4 P 0\n"
                                                  "T 0 1 std P 0 0.1 0.1 1.0 'x' 0\nP 4 0 4 P 0 0\n"),
                                       "lyr", nullptr, layer));
  // Seven records give five objects. The pads on $1 and $3 are left out, while the line on $4, the
  // text, and the last pad are kept.
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 5u);
  // Resolves a kept object's symbol through objVectSymbId. This shows that each object got the
  // symbol of the number it declared, not the one at that position after null was dropped.
  const auto symbolOf = [&](std::size_t i) -> const TVectSymbol& {
    return layer.LyrVectSymbols.at(static_cast<std::size_t>(objs[i]->objVectSymbId));
  };
  EXPECT_EQ(symbolOf(0).srName.value_or(""), "r10");
  EXPECT_EQ(symbolOf(1).srName.value_or(""), "s20");
  // objs[2] is the line "L ... 4", which takes r40 although $4 is now the third stored symbol.
  EXPECT_EQ(symbolOf(2).srName.value_or(""), "r40");
  EXPECT_EQ(symbolOf(3).srSymbTp, stText);
  EXPECT_EQ(symbolOf(4).srName.value_or(""), "r40");
  // The pad at x 4 confirms that objs[4] is the last record, not the pad on $3.
  EXPECT_NEAR(objs[4]->Shape().oCXY.X, 4.0, Eps);
  // A "null" symbol is logged the same way as a missing one, as not declared.
  EXPECT_TRUE(std::any_of(Log.begin(), Log.end(),
                          [](const std::string& l) { return l.find("$1 not declared") != std::string::npos; }));
  EXPECT_TRUE(std::any_of(Log.begin(), Log.end(),
                          [](const std::string& l) { return l.find("$3 not declared") != std::string::npos; }));
}

// donut_s20xr5 is logged as unsupported, and only the pad using it is dropped. The pad on $2 still
// finds s20.
TEST_F(OdbTest, AnUnsupportedStandardSymbolCostsItsFeaturesOnly) {
  TVectLayer layer;
  ASSERT_TRUE(odb->ReadOdbFeaturesFile(
      Write("f", "#Feature symbol names\n$0 r10\n$1 donut_s20xr5\n$2 s20\n#Layer features\n"
                 "P 0 0 0 P 0 0\nP 1 0 1 P 0 0\nP 2 0 2 P 0 0\n"),
      "lyr", nullptr, layer));
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(layer.LyrVectSymbols.at(static_cast<std::size_t>(objs[1]->objVectSymbId)).srName.value_or(""), "s20");
  EXPECT_TRUE(std::any_of(Log.begin(), Log.end(), [](const std::string& l) {
    return l.find("donut_s20xr5") != std::string::npos && l.find("no supported symbol") != std::string::npos;
  }));
}

// The text runs from its first quote to the last quote before the version, so the inner quotes
// stay part of it. The tail "0=2" gives value index 2.
TEST_F(OdbTest, ATextHoldingQuotesReadsWhole) {
  TVectLayer layer;
  ASSERT_TRUE(odb->ReadOdbFeaturesFile(Write("f", "#Feature symbol names\n#Layer features\n"
                                                  "T 1 2 std P 0 0.1 0.2 1.0 'it's 'x' ok' 1;0=2\n"),
                                       "lyr", nullptr, layer));
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 1u);
  const TVectSymbol& t = layer.LyrVectSymbols.at(static_cast<std::size_t>(objs[0]->objVectSymbId));
  EXPECT_EQ(t.Text().pText.value_or(""), "it's 'x' ok");
  EXPECT_EQ(t.Text().txVersion, 1);
  ASSERT_EQ(objs[0]->objFeatureAttributes.size(), 1u);
  EXPECT_EQ(objs[0]->objFeatureAttributes[0].faValueIndex, 2);
}

TEST_F(OdbTest, NamesThatWouldLeaveTheirFolderReadNothing) {
  // A copy is used because symbol and layer folders are created next to it.
  const std::string job = CopyJob();
  // A symbol and a layer outside the job that "../" names would reach.
  fs::create_directories(Tmp.File("outside/layers/x"));
  std::ofstream(Tmp.File("outside/layers/x/features")) << "#Feature symbol names\n$0 r10\n#Layer features\n"
                                                          "P 0 0 0 P 0 0\n";
  // The folder job + "/symbols/../../evil" is Tmp/evil, the folder a symbol named "../../evil"
  // would reach from the job's symbols folder.
  fs::create_directories(job + "/symbols/../../evil");
  std::ofstream(job + "/../evil/features") << "#Feature symbol names\n$0 r10\n#Layer features\nP 0 0 0 P 0 0\n";
  TVectCam cam;
  // Only the matrix is read. Each layer is then loaded under a name that is changed before the
  // call.
  ASSERT_TRUE(odb->LoadOdbData(job, cam, TOdbSubFolders{of_matrix}, true, nullptr, nullptr));
  const int pcb = StepIndex(cam, "pcb");
  TVectLayer& layer = cam.CamSteps[static_cast<std::size_t>(pcb)].StepLayers[0];
  // Four ".." steps from steps/pcb/layers climb out of the job, into Tmp, where "outside/layers/x"
  // exists. The other names contain a dot name or a separator of either kind.
  for (const std::string name : {"../../../../outside/layers/x", "..", ".", "a/b", "a\\b"}) {
    layer.LyrName = name;
    // Each of these names is refused before any file is opened, and the layer gains no objects.
    EXPECT_FALSE(odb->LoadOdbLayer(cam, pcb, 0)) << name;
    EXPECT_TRUE(Objects(layer).empty()) << name;
  }
  int32_t index = 0;
  // The refused symbol sets index to -1 and adds no symbol layer.
  EXPECT_FALSE(odb->LoadCamSymbol(job, cam, "../../evil", &index));
  EXPECT_EQ(index, -1);
  EXPECT_TRUE(cam.CamSymbolLayers.empty());
  // A step named so in the matrix is not read either.
  TVectCam steps;
  // Of the three step names only "pcb" is read. The two containing dots are skipped.
  odb->ReadOdbSteps(job, steps, {"pcb", "../job1/steps/pcb", ".."});
  EXPECT_EQ(StepNames(steps), (std::vector<std::string>{"pcb"}));
}

// ---------------------------------------------------------------- fonts, wheels, user attributes

TEST_F(OdbTest, FontCharactersAreStrokeGroups) {
  // A font keeps its name, character size and offset, and holds 256 character slots indexed by
  // character code.
  TOdbCamFont font;
  ASSERT_TRUE(odb->ReadOdbFontFile(FixtureJob + "/fonts/standard", "standard", font));
  EXPECT_EQ(font.ofFontName, "standard");
  EXPECT_NEAR(font.ofXSize, 0.3, Eps);
  EXPECT_NEAR(font.ofOffset, 0.05, Eps);
  ASSERT_EQ(font.ofCharacters.size(), 256u);
  const TVectSymbol& a = font.ofCharacters['A'];
  ASSERT_EQ(a.srSymbTp, stSymbolGroup);
  EXPECT_EQ(a.srName.value_or(""), "A");
  ASSERT_EQ(a.Group().SymbolGrp.Count(), 2u);
  const TVectSymbol& stroke = *a.Group().SymbolGrp.head();
  EXPECT_EQ(stroke.srSymbTp, stRndLine);
  EXPECT_NEAR(stroke.srLineWidth, 0.012, Eps);
  EXPECT_NEAR(stroke.Line().lineEXY.Y, 0.3, Eps);
  // B: the square stroke is kept, the six-field LINE dropped.
  const TVectSymbol& b = font.ofCharacters['B'];
  ASSERT_EQ(b.Group().SymbolGrp.Count(), 1u);
  EXPECT_EQ(b.Group().SymbolGrp.head()->srSymbTp, stSqrLine);
  // Only 'A' and 'B' are defined. Every other slot stays stNone.
  int defined = 0;
  for (const TVectSymbol& c : font.ofCharacters) defined += c.srSymbTp != stNone ? 1 : 0;
  EXPECT_EQ(defined, 2);
}

// Wheel dcodes keep the angle as written: -90 here, not brought into 0..360 as feature turns are.
// The mirror flag is read for each dcode.
TEST_F(OdbTest, DCodesKeepTheirSymbolsAndUnnormalisedAngles) {
  TDynOdbCamDCodes dcodes;
  ASSERT_TRUE(odb->ReadOdbWheelDcodes(FixtureJob + "/wheels/w1/dcodes", dcodes));
  ASSERT_EQ(dcodes.size(), 3u);
  EXPECT_EQ(dcodes[0].cdDCode, 12);
  EXPECT_EQ(dcodes[0].cdSymbol.srSymbTp, stEllipse);
  EXPECT_NEAR(dcodes[0].cdSymbol.Ellipse().ellipseRadX, 0.02, Eps);
  EXPECT_NEAR(dcodes[0].cdStepRepeat.srCcwRotDeg, -90.0, Eps);
  EXPECT_FALSE(dcodes[0].cdStepRepeat.srMirrorX);
  EXPECT_EQ(dcodes[1].cdDCode, 13);
  EXPECT_EQ(dcodes[1].cdSymbol.srSymbTp, stRect);
  EXPECT_NEAR(dcodes[1].cdStepRepeat.srCcwRotDeg, 0.0, Eps);
  EXPECT_FALSE(dcodes[1].cdStepRepeat.srMirrorX);
  EXPECT_TRUE(dcodes[2].cdStepRepeat.srMirrorX);

  // An angle that is not a number throws EConvertError instead of skipping the line.
  EXPECT_THROW(odb->ReadOdbWheelDcodes(Write("dcodes", "dcode1 r10 ninety\n"), dcodes), lumitra::EConvertError);
}

// The text attribute keeps its name, prompt, entity and length limits. The float one keeps its
// unit kind and value limits.
TEST_F(OdbTest, UserAttributeDefinitions) {
  TDynUserAttributes attrs;
  ASSERT_TRUE(odb->ReadOdbUserAttributes(FixtureJob + "/misc/userattr", attrs));
  ASSERT_EQ(attrs.size(), 2u);
  EXPECT_EQ(attrs[0].uaUsrAttrType, utText);
  EXPECT_EQ(attrs[0].uaNAME, ".pn");
  EXPECT_EQ(attrs[0].uaPROMPT, "Part Number");
  EXPECT_EQ(attrs[0].uaEntity, "feature");
  EXPECT_EQ(attrs[0].uaMinLen, 1);
  EXPECT_EQ(attrs[0].uaMaxLen, 20);
  EXPECT_EQ(attrs[1].uaUsrAttrType, utFloat);
  EXPECT_EQ(attrs[1].uaUnit, uuINCH_MM);
  EXPECT_NEAR(attrs[1].uaMinVal, 0.5, Eps);
  EXPECT_NEAR(attrs[1].uaMaxVal, 2.0, Eps);

  // A MIN_LEN that does not convert throws EConvertError.
  EXPECT_THROW(odb->ReadOdbUserAttributes(Write("userattr", "INTEGER {\n MIN_LEN=one\n}\n"), attrs),
               lumitra::EConvertError);
}

// ---------------------------------------------------------------- reading a job

TEST_F(OdbTest, MatrixAloneGivesStepsInColumnOrderWithLayerHeaders) {
  // Reading only the matrix gives the job name from the folder, and a full path ending in '/'.
  TVectCam cam;
  ASSERT_TRUE(odb->LoadOdbData(FixtureJob, cam, TOdbSubFolders{of_matrix}, true, nullptr, nullptr));
  EXPECT_EQ(cam.CamName, "job1");
  EXPECT_EQ(cam.CamFullJobPath, FixtureJob + "/");
  // Steps come in matrix column order. Each step gets every matrix layer as a header only, with no
  // blocks or symbols until LoadOdbLayer.
  EXPECT_EQ(StepNames(cam), (std::vector<std::string>{"panel", "pcb"}));
  for (const TVectStep& step : cam.CamSteps) {
    EXPECT_EQ(LayerNames(step), (std::vector<std::string>{"top", "bottom", "doc"}));
    for (const TVectLayer& l : step.StepLayers) {
      EXPECT_TRUE(l.LyrBlocks.empty());
      EXPECT_TRUE(l.LyrVectSymbols.empty());
    }
  }
  // The doc layer's type, add type and negative polarity come from its matrix row.
  const TVectLayer& doc = cam.CamSteps[0].StepLayers[2];
  EXPECT_EQ(doc.LyrOdbLayerInfo.ifType, ltDOCUMENT);
  EXPECT_EQ(doc.LyrOdbLayerInfo.ifAddType, ladPSA);
  EXPECT_EQ(doc.LyrPolarity, poNegative);
  // The step's attribute list and its profile (two items) are read with the header. Fonts and
  // symbol layers are not, because their folders were not asked for.
  EXPECT_EQ(cam.CamSteps[1].StepAttrList.size(), 1u);
  EXPECT_EQ(cam.CamSteps[1].StepProfile.Count(), 2u);
  EXPECT_TRUE(cam.CamFonts.empty());
  EXPECT_TRUE(cam.CamSymbolLayers.empty());
  EXPECT_EQ(Ui.UI.BusyDepth, 0);
}

// Layer names are matched ignoring case, so "TOP" selects "top". The unknown step "nosuch" is
// ignored and only pcb is built.
TEST_F(OdbTest, WantedLayersAndStepsFilterTheMatrix) {
  TVectCam cam;
  const std::vector<std::string> layers = {"TOP"};
  const std::vector<std::string> steps = {"pcb", "nosuch"};
  ASSERT_TRUE(odb->LoadOdbData(FixtureJob, cam, TOdbSubFolders{of_matrix}, true, &steps, &layers));
  EXPECT_EQ(StepNames(cam), (std::vector<std::string>{"pcb"}));
  EXPECT_EQ(LayerNames(cam.CamSteps[0]), (std::vector<std::string>{"top"}));
}

// Asking only for the steps folder reads nothing and gives false. The log is still framed: a Begin
// line, a "    T: " line right after it, an End line, and a closing " ".
TEST_F(OdbTest, FoldersThatAreOnlyAnnouncedReadNothing) {
  TVectCam cam;
  EXPECT_FALSE(odb->LoadOdbData(FixtureJob, cam, TOdbSubFolders{of_steps}, true, nullptr, nullptr));
  EXPECT_TRUE(cam.CamSteps.empty());
  ASSERT_GE(Log.size(), 4u);
  EXPECT_EQ(Log.front(), "*** Import ODB [ job1 ] Begin");
  EXPECT_EQ(Log[Log.size() - 2], "*** Import ODB [ job1 ] End");
  EXPECT_EQ(Log.back(), " ");
  EXPECT_EQ(Log[1].rfind("    T: ", 0), 0u);

  Log.clear();
  // The input and user folders are only logged as imported. On their own they give false.
  EXPECT_FALSE(odb->LoadOdbData(FixtureJob, cam, TOdbSubFolders{of_input, of_user}, true, nullptr, nullptr));
  EXPECT_TRUE(Logged("   Import [ input ]..."));
  EXPECT_TRUE(Logged("   Import [ user ]..."));

  // An empty folder set gives false, and so does a job folder that does not exist.
  EXPECT_FALSE(odb->LoadOdbData(FixtureJob, cam, TOdbSubFolders{}, true, nullptr, nullptr));
  EXPECT_FALSE(odb->LoadOdbData(Tmp.File("missing"), cam, TOdbSubFolders{of_matrix}, true, nullptr, nullptr));
}

// The misc folder fills the user attributes and the job attribute list, yet the call returns
// false.
TEST_F(OdbTest, MiscAloneFillsTheAttributesButIsNoSuccess) {
  TVectCam cam;
  EXPECT_FALSE(odb->LoadOdbData(FixtureJob, cam, TOdbSubFolders{of_misc}, true, nullptr, nullptr));
  EXPECT_EQ(cam.CamMisc.mscUserAttributes.size(), 2u);
  ASSERT_EQ(cam.CamMisc.mscAttrList.size(), 1u);
  EXPECT_EQ(cam.CamMisc.mscAttrList[0].caValue, "ACME");
}

// With every folder asked for, the font gets extents from its characters. The symbols abc and loop
// each become a symbol layer, and the wheel gets its three dcodes and its attribute list.
TEST_F(OdbTest, AWholeJobReadsFontsSymbolsAndWheels) {
  TVectCam cam;
  ASSERT_TRUE(odb->LoadOdbData(FixtureJob, cam, AllFolders(), true, nullptr, nullptr));
  ASSERT_EQ(cam.CamFonts.size(), 1u);
  EXPECT_EQ(cam.CamFonts[0].ofFontName, "standard");
  EXPECT_GT(cam.CamFonts[0].ofMinMax.Right, cam.CamFonts[0].ofMinMax.Left);
  ASSERT_EQ(cam.CamSymbolLayers.size(), 2u);
  EXPECT_EQ(cam.CamSymbolLayers[0].LyrName, "abc");
  EXPECT_EQ(Objects(cam.CamSymbolLayers[0]).size(), 2u);
  // "loop" uses itself; the link points at its own layer.
  const TVectSymbol& self = cam.CamSymbolLayers[1].LyrVectSymbols[0];
  EXPECT_EQ(self.OutSymbolLayer().OutSymbolLayerIndex, 1);
  ASSERT_EQ(cam.CamWheels.size(), 1u);
  EXPECT_EQ(cam.CamWheels[0].cwWheelName, "w1");
  EXPECT_EQ(cam.CamWheels[0].cwDCodes.size(), 3u);
  EXPECT_EQ(cam.CamWheels[0].cwAttrList.size(), 1u);
  EXPECT_EQ(cam.CamMisc.mscUserAttributes.size(), 2u);
  // Layer features wait for LoadOdbLayer.
  for (const TVectStep& step : cam.CamSteps)
    for (const TVectLayer& l : step.StepLayers) EXPECT_TRUE(l.LyrBlocks.empty());
  EXPECT_EQ(Ui.UI.BusyDepth, 0);
}

// Fonts are read too, so that texts in a layer can link to them.
TEST_F(OdbTest, LoadingLayersLoadsTheirUserSymbolsOnce) {
  TVectCam cam;
  ASSERT_TRUE(odb->LoadOdbData(FixtureJob, cam, TOdbSubFolders{of_matrix, of_fonts}, true, nullptr, nullptr));
  const int pcb = StepIndex(cam, "pcb");
  const TVectStep& step = cam.CamSteps[static_cast<std::size_t>(pcb)];
  const int top = LayerIndex(step, "top");
  const int bottom = LayerIndex(step, "bottom");
  const int doc = LayerIndex(step, "doc");

  ASSERT_TRUE(odb->LoadOdbLayer(cam, pcb, top));
  ASSERT_TRUE(odb->LoadOdbLayer(cam, pcb, bottom));
  // top and bottom both use "abc". Loading the second layer reuses the symbol layer instead of
  // adding another.
  EXPECT_EQ(CountSymbolLayers(cam, "abc"), 1);
  const TVectLayer& topLayer = step.StepLayers[static_cast<std::size_t>(top)];
  const TVectLayer& bottomLayer = step.StepLayers[static_cast<std::size_t>(bottom)];
  EXPECT_EQ(Objects(topLayer).size(), 8u);
  EXPECT_EQ(topLayer.LyrAttrList.size(), 1u);
  EXPECT_EQ(topLayer.LyrAttrList[0].caValue, "positive");
  // Links hold the address of the cam's CamSymbolLayers vector and an index into it. They stay
  // meaningful only while that cam is alive.
  EXPECT_EQ(topLayer.LyrVectSymbols[2].OutSymbolLayer().pOutSymbolLayers, &cam.CamSymbolLayers);
  EXPECT_EQ(topLayer.LyrVectSymbols[2].OutSymbolLayer().OutSymbolLayerIndex,
            bottomLayer.LyrVectSymbols[1].OutSymbolLayer().OutSymbolLayerIndex);
  // The text found the job's font.
  EXPECT_EQ(topLayer.LyrVectSymbols[4].Text().pOdbFont, &cam.CamFonts[0]);
  // Extents: the bottom pads lie at (0, 0) and (10 mm, 20 mm) with 1 mm pads.
  EXPECT_GT(bottomLayer.LyrMinMax.Top, 20.0 / 25.3998);
  EXPECT_LT(bottomLayer.LyrMinMax.Left, 0.0);
  EXPECT_TRUE(Logged("   Import [ pcb ] / [ top ]..."));

  // A symbol that uses itself is loaded once and the walk ends.
  ASSERT_TRUE(odb->LoadOdbLayer(cam, pcb, doc));
  // The doc layer uses "loop", which uses itself. The recursive load adds it once and stops.
  EXPECT_EQ(CountSymbolLayers(cam, "loop"), 1);

  // Reading a layer again replaces its content.
  ASSERT_TRUE(odb->LoadOdbLayer(cam, pcb, top));
  // Loading top again leaves it with 8 objects, not 16, and adds no second "abc".
  EXPECT_EQ(Objects(step.StepLayers[static_cast<std::size_t>(top)]).size(), 8u);
  EXPECT_EQ(CountSymbolLayers(cam, "abc"), 1);

  // The step has three layers (0 to 2), so layer 3 fails, and so does step -1.
  EXPECT_FALSE(odb->LoadOdbLayer(cam, pcb, 3));
  EXPECT_FALSE(odb->LoadOdbLayer(cam, -1, 0));
  EXPECT_EQ(Ui.UI.BusyDepth, 0);
}

TEST_F(OdbTest, FolderAndFileNamesAreFoundWhateverTheirCase) {
  // Every renamed folder or file is found in any case. Step names still come out lower-cased from
  // the matrix.
  const std::string job = CopyJob();
  fs::rename(job + "/matrix", job + "/MATRIX");
  fs::rename(job + "/MATRIX/matrix", job + "/MATRIX/Matrix");
  fs::rename(job + "/steps/pcb", job + "/steps/PCB");
  fs::rename(job + "/steps/PCB/layers/top", job + "/steps/PCB/layers/TOP");
  TVectCam cam;
  ASSERT_TRUE(odb->LoadOdbData(job, cam, TOdbSubFolders{of_matrix}, true, nullptr, nullptr));
  EXPECT_EQ(StepNames(cam), (std::vector<std::string>{"panel", "pcb"}));
  EXPECT_NEAR(cam.CamSteps[1].StepDatumnXY.X, 0.1, Eps);
  // Step 1 is pcb in column order, and its layer 0 is read from the "TOP" folder.
  ASSERT_TRUE(odb->LoadOdbLayer(cam, 1, 0));
  EXPECT_EQ(Objects(cam.CamSteps[1].StepLayers[0]).size(), 8u);
}

TEST_F(OdbTest, LoadingOneUserSymbol) {
  const std::string job = CopyJob();
  fs::create_directories(job + "/symbols/empty");
  TVectCam cam;
  // index starts at 5 to show that a failed load overwrites it with -1.
  int32_t index = 5;
  EXPECT_FALSE(odb->LoadCamSymbol(job, cam, "nosuch", &index));
  EXPECT_EQ(index, -1);
  EXPECT_TRUE(cam.CamSymbolLayers.empty());
  // A folder without a feature file still gives a layer, empty and unnamed.
  EXPECT_TRUE(odb->LoadCamSymbol(job, cam, "empty", &index));
  EXPECT_EQ(index, -1);
  ASSERT_EQ(cam.CamSymbolLayers.size(), 1u);
  EXPECT_EQ(cam.CamSymbolLayers[0].LyrName, "");
  // "abc" becomes the second symbol layer, index 1. Afterwards the service's current step name is
  // "CamSyms".
  ASSERT_TRUE(odb->LoadCamSymbol(job, cam, "abc", &index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(cam.CamSymbolLayers[1].LyrName, "abc");
  EXPECT_EQ(odb->ActStepName(), "CamSyms");
  // A job folder that does not exist fails, and a null index pointer is accepted.
  EXPECT_FALSE(odb->LoadCamSymbol(Tmp.File("missing"), cam, "abc", nullptr));
}

TEST_F(OdbTest, ALayerWithoutFeaturesStaysEmpty) {
  TVectCam cam;
  ASSERT_TRUE(odb->LoadOdbData(FixtureJob, cam, TOdbSubFolders{of_matrix}, true, nullptr, nullptr));
  const int panel = StepIndex(cam, "panel");
  // panel's layer 0 has no features file. Loading it gives false and leaves the layer without
  // blocks.
  EXPECT_FALSE(odb->LoadOdbLayer(cam, panel, 0));
  EXPECT_TRUE(cam.CamSteps[static_cast<std::size_t>(panel)].StepLayers[0].LyrBlocks.empty());
}

TEST_F(OdbTest, AMalformedNumberCostsItsRecordAndTheLayerStillLoads) {
  const std::string job = CopyJob();
  TVectCam cam;
  ASSERT_TRUE(odb->LoadOdbData(job, cam, TOdbSubFolders{of_matrix}, true, nullptr, nullptr));
  const int pcb = StepIndex(cam, "pcb");
  ASSERT_TRUE(odb->LoadOdbLayer(cam, pcb, 0));
  const std::size_t before = Objects(cam.CamSteps[static_cast<std::size_t>(pcb)].StepLayers[0]).size();
  // The appended record has a non-numeric y, so reloading drops just that record. The object count
  // stays at its earlier value.
  std::ofstream(job + "/steps/pcb/layers/top/features", std::ios::app) << "P 1 bad 0 P 0 0\n";
  ASSERT_TRUE(odb->LoadOdbLayer(cam, pcb, 0));
  EXPECT_EQ(Objects(cam.CamSteps[static_cast<std::size_t>(pcb)].StepLayers[0]).size(), before);
  EXPECT_TRUE(std::any_of(Log.begin(), Log.end(),
                          [](const std::string& l) { return l.find("P 1 bad 0 P 0 0") != std::string::npos; }));
  EXPECT_EQ(Ui.UI.BusyDepth, 0);
}

TEST_F(OdbTest, CompressedFeaturesAreExpandedAndWin) {
  // FindProgram gives an empty string when gzip is not found, and the test is skipped then.
  const std::string gzip = lumitra::FindProgram("gzip");
  if (gzip.empty()) GTEST_SKIP() << "no gzip on this machine";
  const std::string job = CopyJob();
  const std::string layerDir = job + "/steps/pcb/layers/bottom/";
  // The compressed copy holds the real features; the plain file a decoy.
  ASSERT_EQ(lumitra::RunProgramAndWait(gzip, {"-n", layerDir + "features"}), 0);
  // The compressed copy is renamed to the ".Z" name, which is the name the loader looks for.
  fs::rename(layerDir + "features.gz", layerDir + "features.Z");
  // The decoy has a section comment but no records. The two objects found below therefore prove
  // that the compressed copy was read.
  std::ofstream(layerDir + "features") << "#Layer features\n";
  // Tells the service which expander to run.
  odb->SetGZipFullFn(gzip);

  TVectCam cam;
  ASSERT_TRUE(odb->LoadOdbData(job, cam, TOdbSubFolders{of_matrix}, true, nullptr, nullptr));
  const int pcb = StepIndex(cam, "pcb");
  ASSERT_TRUE(odb->LoadOdbLayer(cam, pcb, 1));
  EXPECT_EQ(Objects(cam.CamSteps[static_cast<std::size_t>(pcb)].StepLayers[1]).size(), 2u);
  // The expanded file is written into the service's unzip folder under the name "features".
  EXPECT_TRUE(fs::exists(Tmp.File("unzip/features")));

  // Without the expander the file expanded before is not read again (nor
  // kept), and the layer's own plain file (empty here) is all there is.
  odb->SetGZipFullFn(Tmp.File("no-gzip"));
  // With an expander that does not exist, the earlier expanded file is removed rather than reused.
  // The empty plain file then gives no objects, so the load returns false.
  EXPECT_FALSE(odb->LoadOdbLayer(cam, pcb, 1));
  EXPECT_FALSE(fs::exists(Tmp.File("unzip/features")));
}

// The archiver and the expander are looked for on PATH when first asked
// for, not when the service starts: programs put first on PATH after the
// start are the ones found, and kept; a name set by the caller wins.
TEST_F(OdbTest, ArchiverAndExpanderAreFoundAtTheFirstAskAndKept) {
  // Two POSIX shell scripts that exit with 0, made executable, stand in for tar and gzip.
  const std::string bin = Tmp.File("bin");
  fs::create_directories(bin);
  for (const char* name : {"tar", "gzip"}) {
    const std::string path = bin + "/" + name;
    std::ofstream(path) << "#!/bin/sh\nexit 0\n";
    fs::permissions(path, fs::perms::owner_all);
  }
  const char* old = std::getenv("PATH");
  const std::string oldPath = old ? old : "";
  ::setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  // Both names are asked for while bin is first on PATH. PATH is restored right after.
  const std::string tar = odb->TarFullFn();
  const std::string gzip = odb->GZipFullFn();
  ::setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(tar, bin + "/tar");
  EXPECT_EQ(gzip, bin + "/gzip");
  EXPECT_EQ(odb->TarFullFn(), bin + "/tar");  // kept after PATH changed back
  // A name set by the caller replaces the one found on PATH.
  odb->SetGZipFullFn(Tmp.File("my-gzip"));
  EXPECT_EQ(odb->GZipFullFn(), Tmp.File("my-gzip"));
}

TEST_F(OdbTest, OnlyABinaryFeatureFileIsLoggedAndRefused) {
  // The folder holds only "features_b.Z".
  const std::string dir = Tmp.File("lyr");
  fs::create_directories(dir);
  std::ofstream(dir + "/features_b.Z") << "binary";
  std::string featFn;
  // With only the binary file present the call fails, yet it still sets featFn to the plain
  // features path.
  EXPECT_FALSE(odb->GetOrExtractFeatureFile(dir, featFn));
  EXPECT_EQ(featFn, dir + "/features");
  // Exactly one log line is written, naming the folder with a trailing '/'.
  EXPECT_EQ(Log, (std::vector<std::string>{"*** [ " + dir + "/ ] may contain a binary feature file."}));
}

TEST_F(OdbTest, FeatureProgressIsReportedEvery5000LinesAndClosed) {
  std::string text = "#Feature symbol names\n$0 r10\n#Layer features\n";
  // 10003 pad records after the three header lines.
  for (int i = 0; i < 10003; ++i) text += "P 0 0 0 P 0 0\n";
  const std::string fn = Write("big", text);
  std::vector<std::pair<std::string, int>> reports;
  // The third argument is expected to be null every time. Each report is kept as its caption and
  // percentage.
  odb->FOnRunningProgress = [&](const std::string& c, uint8_t p, const uint32_t* t) {
    EXPECT_EQ(t, nullptr);
    reports.emplace_back(c, p);
  };
  TVectLayer layer;
  ASSERT_TRUE(odb->ReadOdbFeaturesFile(fn, "big", nullptr, layer));
  // Three reports: the opening one captioned with the step and layer name, one in-between report
  // with a larger percentage that does not exceed 100, and a closing report with an empty caption
  // and 0.
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].first, "Open-" + odb->ActStepName() + "/big");
  EXPECT_GT(reports[1].second, reports[0].second);
  EXPECT_LE(reports[1].second, 100);
  EXPECT_EQ(reports[2], (std::pair<std::string, int>{"", 0}));
}

}  // namespace
