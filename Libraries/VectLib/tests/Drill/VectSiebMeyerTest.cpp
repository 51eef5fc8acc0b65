/*
 * Tests the SiebMeyerManager drill reader and writer through one fixture. Detect and Load write
 * text to a temporary file and call the manager's detector or loader. Save writes a job and
 * returns the file as lines. Every log line the manager emits is collected for exact-text checks.
 * Where the two dialects differ, the Excellon manager is run on the same input, and the last test
 * writes a job and reads it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DrillWriterTestSupport.h"
#include "ReaderTestSupport.h"
#include "ServiceFrame.h"
#include "UserInteraction.h"
#include "VectExcellonManager.h"
#include "VectSiebMeyerManager.h"

namespace {

using namespace reader_test;
using namespace drill_writer_test;
using Lines = std::vector<std::string>;

class SiebMeyerTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectSiebMeyerManager> sm;
  TTempDir dir;
  TScriptedUserInteraction ui;
  std::vector<std::string> log;

  // Routes the manager's log lines into log, which the tests search for exact texts.
  void SetUp() override {
    lumitra::SetUserInteraction(&ui);
    sm->SetOnOutputLogInfo([this](const std::string& s) { log.push_back(s); });
  }
  // Clears the hooks SetUp installed and puts OmitSameXY back to true.
  void TearDown() override {
    sm->SetOnOutputLogInfo(nullptr);
    sm->SetOmitSameXY(true);
    lumitra::SetUserInteraction(nullptr);
  }

  // Holds the out-parameters of IsSiebMeyerFile. Header, Data and Fmt start on values no case
  // expects (uCM, smFormat1000), so a match shows the detector wrote them.
  struct TGuess {
    bool Result = false;
    int32_t M = 0, N = 0;
    TValueUnit Header = uCM, Data = uCM;
    TXYDataType Zero = xyDecimal;
    TSiebMeyerFormat Fmt = smFormat1000;
  };
  TGuess Detect(const std::string& text) {
    TGuess g;
    g.Result = sm->IsSiebMeyerFile(dir.Write("d.drl", text), g.M, g.N, g.Header, g.Data, g.Zero, g.Fmt, ccASCII);
    return g;
  }
  // Loads with hints of 2 integral and 4 decimal digits, inches and decimal coordinates. fmt is
  // passed in and out, and is copied to fmtOut only when one is given.
  bool Load(const std::string& text, TVectLayer& lyr, TSiebMeyerFormat* fmtOut = nullptr) {
    TSiebMeyerFormat fmt = smFormat1000;
    const bool r = sm->LoadSiebMeyer_TVectLayer(dir.Write("r.drl", text), lyr, 2, 4, uInch, uInch, xyDecimal, fmt,
                                                nullptr, ccASCII);
    if (fmtOut) *fmtOut = fmt;
    return r;
  }
  // Writes with smFormat1000 and passes unit, when given, to the writer. The written file comes
  // back as its lines.
  Lines Save(TVectCam& cam, const TValueUnit* unit = nullptr) {
    const std::string fn = dir.File("out.drl");
    EXPECT_TRUE(sm->SaveSiebMeyer_TVectCam(fn, cam, 0, 0, false, unit, smFormat1000));
    return ReadLines(fn);
  }
};

// Walks only the first boolean layer of each block, in block order and then list order.
std::vector<const TVectObject*> AllObjects(const TVectLayer& lyr) {
  std::vector<const TVectObject*> r;
  for (const TLayerBlock& b : lyr.LyrBlocks)
    for (const TVectObject* o = b.lbBooleanLayers.front().BLyrObjects.head(); o; o = o->next) r.push_back(o);
  return r;
}

TEST_F(SiebMeyerTest, OutputIntegralDigitsHaveAFloorOfThree) {
  EXPECT_EQ(sm->UnitFileName(), std::string("VectSiebMeyerManage"));
  const struct {
    uint8_t in, stored;
  } cases[] = {{0, 3}, {2, 3}, {3, 3}, {7, 7}};
  for (const auto& c : cases) {
    // Values below 3 are stored as 3: 0 and 2 both read back as 3, while 7 stays 7.
    sm->SetOutputIntegralNum(c.in);
    EXPECT_EQ(sm->OutputIntegralNum(), c.stored) << int(c.in);
  }
  sm->SetOutputDecimalNum(3);
  EXPECT_EQ(sm->MultipleRate(), 1000.0);
  EXPECT_EQ(sm->ScaledInteger(0.0025), 2);  // 2.5 rounds to the even 2
  // Puts the decimal count back to 5, the count the writer tests' ";FILE_FORMAT=2:5" lines show.
  sm->SetOutputDecimalNum(5);
}

TEST_F(SiebMeyerTest, DetectionTakesDigitsFromTheCoordinateLength) {
  const struct {
    const char* text;
    bool result;
    int32_t M, N;
    TValueUnit header, data;
    TXYDataType zero;
  } cases[] = {
      {"M48\nX12345Y12345\n", true, 2, 3, uInch, uInch, xyLeadZeroOmitted},
      {"M48\nMETRIC\nX12345Y12345\n", true, 3, 3, uMM, uMM, xyLeadZeroOmitted},
      {"M48\nINCH,TZ,00.0000\n", true, 2, 4, uInch, uInch, xyLeadZeroOmitted},
      {"INCH,TZ,00.0000\nX1234567Y1\n", false, 2, 5, uInch, uInch, xyLeadZeroOmitted},
      {"T1C1.5\nX1000Y1000\n", true, 3, 3, uMM, uMM, xyLeadZeroOmitted},
      {"INCH\nT1C1.5\n", true, 2, 4, uMM, uMM, xyLeadZeroOmitted},
      {"M48\nX0123\n", true, 2, 4, uInch, uInch, xyTailZeroOmitted},
      {"M48\nX0123\nX1234\n", true, 2, 4, uInch, uInch, xyLeadZeroOmitted},
      // The zero mode the unit line states holds against the coordinates.
      {"M48\nINCH,TZ\nX0100Y0100\n", true, 2, 4, uInch, uInch, xyLeadZeroOmitted},
      {"M48\nINCH,LZ\nX1234\n", true, 2, 4, uInch, uInch, xyTailZeroOmitted},
      {"M48\nLZ\n", true, 2, 4, uInch, uInch, xyLeadZeroOmitted},
      {"M48\nX1.5Y2.5\n", true, 2, 4, uInch, uInch, xyDecimal},
      {"M48\nFMAT,1\n", true, 2, 4, uInch, uInch, xyLeadZeroOmitted},
  };
  // A five-digit coordinate such as X12345 is split 2+3 under inches and 3+3 under METRIC. A
  // seven-digit one gives 2+5.
  for (const auto& c : cases) {
    const TGuess g = Detect(c.text);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(g.Result, c.result);
    EXPECT_EQ(g.M, c.M);
    EXPECT_EQ(g.N, c.N);
    EXPECT_EQ(g.Header, c.header);
    EXPECT_EQ(g.Data, c.data);
    EXPECT_EQ(g.Zero, c.zero);
    // Every case reports smFormat5000, whether detection passes or fails.
    EXPECT_EQ(g.Fmt, smFormat5000);
  }
  // The Excellon test keeps inches for a tool of 1.5.
  lumitra::TServiceRef<TVectExcellonManager> exc;
  int32_t M = 0, N = 0;
  TValueUnit h = uCM, d = uCM;
  TXYDataType z = xyDecimal;
  TExcellonFormat f = efFormat2;
  EXPECT_TRUE(exc->IsExcellonFile(dir.Write("e.drl", "T1C1.5\n"), M, N, h, d, z, f, ccASCII));
  EXPECT_EQ(h, uInch);
  // A file that does not exist fails, yet still leaves M and N at 2 and 4, where TGuess started
  // them at 0.
  const TGuess missing = [&] {
    TGuess g;
    g.Result = sm->IsSiebMeyerFile(dir.File("none.drl"), g.M, g.N, g.Header, g.Data, g.Zero, g.Fmt, ccASCII);
    return g;
  }();
  EXPECT_FALSE(missing.Result);
  EXPECT_EQ(missing.M, 2);
  EXPECT_EQ(missing.N, 4);
}

TEST_F(SiebMeyerTest, ReaderHasNoRoutsCompensationOrDialectWords) {
  TVectLayer lyr;
  TSiebMeyerFormat fmt = smFormat1000;
  // G41 and M15/M16 make no rout. X1Y1 and X2Y1 come back as hits, as does G81X3Y1, all with the
  // first tool.
  ASSERT_TRUE(Load("M48\nINCH,TZ\nT1C0.02\n%\nG41\nM15\nX1Y1\nX2Y1\nM16\nFMAT,1\nG81X3Y1\nM30\n", lyr, &fmt));
  EXPECT_EQ(lyr.LyrDataSource, vtSiebMeyer);
  EXPECT_EQ(fmt, smFormat5000);
  const auto objs = AllObjects(lyr);
  ASSERT_EQ(objs.size(), 3u);
  const double xs[] = {1.0, 2.0, 3.0};
  for (std::size_t i = 0; i < objs.size(); ++i) {
    EXPECT_EQ(objs[i]->ObjType, otShape);
    EXPECT_EQ(objs[i]->objDCode, 0);
    EXPECT_NEAR(objs[i]->Shape().oCXY.X, xs[i], 1e-12);
  }
  EXPECT_NE(std::find(log.begin(), log.end(), "   ln:1, Unknow M48"), log.end());
  EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& s) { return s.rfind("   ln:2,", 0) == 0; }));
}

TEST_F(SiebMeyerTest, RepeatCodesApplyInAFixedOrder) {
  // M70 then M80: the Excellon reader applies them in line order, this one
  // M80 first.
  const std::string text = "T1C0.02\nM25\nX0Y0\nM01\nM02X1.0Y0M70M80\nM08\n";
  TVectLayer lyr;
  ASSERT_TRUE(Load(text, lyr));
  // Index 0 is the pattern's own placement and index 1 is the M02 repeat.
  const TStepRepeat& r = lyr.LyrBlocks[0].lbStepRepeats.at(1);
  // Applying M80 before M70 leaves a 90-degree turn with no mirror. The Excellon reader, taking
  // them in line order, gets 270 degrees and a mirror.
  EXPECT_NEAR(r.srCcwRotDeg, 90.0, 1e-9);
  EXPECT_FALSE(r.srMirrorX);
  EXPECT_NEAR(r.srShiftXY.X, 1.0, 1e-12);

  lumitra::TServiceRef<TVectExcellonManager> exc;
  TVectLayer ex;
  TExcellonFormat f = efFormat1;
  ASSERT_TRUE(exc->LoadExcellon_TVectLayer(dir.Write("e.drl", text), ex, 2, 4, uInch, uInch, xyDecimal, f, nullptr,
                                           ccASCII));
  const TStepRepeat& e = ex.LyrBlocks[0].lbStepRepeats.at(1);
  EXPECT_NEAR(e.srCcwRotDeg, 270.0, 1e-9);
  EXPECT_TRUE(e.srMirrorX);

  TVectLayer both;
  // M90 and M80 on one line give a half turn with no mirror.
  ASSERT_TRUE(Load("T1C0.02\nM25\nX0Y0\nM01\nM02M90M80\n", both));
  const TStepRepeat& b = both.LyrBlocks[0].lbStepRepeats.at(1);
  EXPECT_NEAR(b.srCcwRotDeg, 180.0, 1e-9);
  EXPECT_FALSE(b.srMirrorX);
}

TEST_F(SiebMeyerTest, PatternRepeatReachesEveryBlockOfThePattern) {
  TVectLayer lyr;
  ASSERT_TRUE(Load("T1C0.02\nT2C0.03\nM25\nT1\nX0Y0\nT2\nX0.5Y0\nM01\nM02X1.0Y0\nM02X1.0Y0\nM08\n", lyr));
  std::vector<const TLayerBlock*> filled;
  for (const TLayerBlock& b : lyr.LyrBlocks)
    if (!b.lbBooleanLayers.front().BLyrObjects.IsEmpty()) filled.push_back(&b);
  // Only blocks holding objects count: T1 and T2 each fill a block of their own.
  ASSERT_EQ(filled.size(), 2u);
  const auto shifts = [](const TLayerBlock& b) {
    std::vector<double> r;
    // Each M02X1.0 steps 1.0 from the previous copy, so the shifts run 0, 1, 2.
    for (const TStepRepeat& p : b.lbStepRepeats) r.push_back(p.srShiftXY.X);
    return r;
  };
  // Each tool of the pattern gets each repeat.
  EXPECT_EQ(shifts(*filled[0]), (std::vector<double>{0.0, 1.0, 2.0}));
  EXPECT_EQ(shifts(*filled[1]), (std::vector<double>{0.0, 1.0, 2.0}));
}

TEST_F(SiebMeyerTest, WriterDigitsStandAsSetAndNoFormatLine) {
  TVectCam inchJob = MakeJob(uInch);
  // An empty job writes only the header, the format comment, % and M30. Inches get no digit
  // pattern after INCH,TZ; millimetres get 00.00000.
  EXPECT_EQ(Save(inchJob), (Lines{"M48", "INCH,TZ", ";FILE_FORMAT=2:5", "%", "M30"}));
  TVectCam mmJob = MakeJob(uMM);
  EXPECT_EQ(Save(mmJob), (Lines{"M48", "METRIC,TZ,00.00000", ";FILE_FORMAT=2:5", "%", "M30"}));
  EXPECT_EQ(sm->OutputIntegralNum(), 2);
  // OutputIntegralNum reports 2 here, yet setting 2 stores the floor of 3, so the metric pattern
  // grows to 000.00000.
  sm->SetOutputIntegralNum(2);
  EXPECT_EQ(Save(mmJob)[1], "METRIC,TZ,000.00000");
}

TEST_F(SiebMeyerTest, WriterLeavesOutPointsAndRoutsAndListsEverySymbol) {
  TVectCam cam = MakeJob(uInch);
  TVectLayer& lyr = Layer(cam);
  AddHit(lyr, AddPointSymbol(lyr, 0.01), 1.0, 1.0);
  AddHit(lyr, AddPolyLine(lyr, 0.02, {{0, 0}, {1, 0}}), 1.0, 1.0);
  // A point symbol and a poly-line yield no tool and no hit, so the file matches the empty job.
  EXPECT_EQ(Save(cam), (Lines{"M48", "INCH,TZ", ";FILE_FORMAT=2:5", "%", "M30"}));

  const int32_t a = AddRound(lyr, 0.01);
  const int32_t b = AddRound(lyr, 0.01);
  AddHit(lyr, a, 1.0, 2.0);
  AddHit(lyr, b, 3.0, 2.0);
  AddLine(lyr, a, {1, 1}, {2, 1});
  // A radius of 0.01 is listed as diameter 0.02000, once per symbol, and all hits plus the slot
  // from (1, 1) to (2, 1) run under T1. Coordinates are scaled by 100000, so 1.0 becomes 100000,
  // and an unchanged Y is dropped.
  EXPECT_EQ(Save(cam), (Lines{"M48", "INCH,TZ", ";FILE_FORMAT=2:5", "T1C0.02000", "T1C0.02000", "%", "T1", "X100000Y200000",
                              "X300000", "X100000Y100000G85X200000", "M30"}));
  // Once the layer is marked as SiebMeyer data, each symbol keeps its own tool. b's hit moves to
  // T2 and, after the tool change, repeats its Y.
  lyr.LyrDataSource = vtSiebMeyer;
  EXPECT_EQ(Body(Save(cam)),
            (Lines{"T1", "X100000Y200000", "X100000Y100000G85X200000", "T2", "X300000Y200000", "M30"}));
}

TEST_F(SiebMeyerTest, ChildStepsAreAlwaysWritten) {
  TVectCam cam = MakeJob(uInch, vtSiebMeyer);
  cam.CamSteps.push_back(MakeJob(uInch).CamSteps[0]);
  cam.CamSteps[1].StepName = "child";
  TVectLayer& child = Layer(cam, 1);
  AddHit(child, AddRound(child, 0.01), 1.0, 0.0);
  TChildStepRepeat placed;
  placed.srChildStepName = "child";
  placed.srParentStepName = "pcb";
  TStepRepeat at = IdentityStepRepeat;
  at.srShiftXY = {10.0, 0.0};
  placed.srStepRepeats.push_back(at);
  cam.CamSteps[0].StepChildSteps.push_back(placed);
  // The child's hit at x 1.0 is written shifted by 10, that is 11 inches, as X1100000.
  EXPECT_EQ(Save(cam), (Lines{"M48", "INCH,TZ", ";FILE_FORMAT=2:5", "T1C0.02000", "%", "T1", "X1100000Y0", "M30"}));
}

TEST_F(SiebMeyerTest, WrittenProgramReadsBack) {
  TVectCam cam = MakeJob(uInch);
  TVectLayer& lyr = Layer(cam);
  AddHit(lyr, AddRound(lyr, 0.0125), 1.25, 0.5);
  AddHit(lyr, AddRound(lyr, 0.02), 0.375, 2.0);
  const std::string fn = dir.File("round.drl");
  // The job is written in smFormat5000, and the detector's digits, units and zero mode are handed
  // straight to the loader.
  ASSERT_TRUE(sm->SaveSiebMeyer_TVectCam(fn, cam, 0, 0, false, nullptr, smFormat5000));
  TGuess g;
  ASSERT_TRUE(sm->IsSiebMeyerFile(fn, g.M, g.N, g.Header, g.Data, g.Zero, g.Fmt, ccASCII));
  TVectLayer back;
  ASSERT_TRUE(
      sm->LoadSiebMeyer_TVectLayer(fn, back, g.M, g.N, g.Header, g.Data, g.Zero, g.Fmt, nullptr, ccASCII));
  ASSERT_EQ(back.LyrVectSymbols.size(), 2u);
  // Tool sizes come back as radii: the 0.0125 symbol reads back with ellipseRadX 0.0125.
  EXPECT_NEAR(back.LyrVectSymbols[0].Ellipse().ellipseRadX, 0.0125, 1e-12);
  EXPECT_NEAR(back.LyrVectSymbols[1].Ellipse().ellipseRadX, 0.02, 1e-12);
  const auto objs = AllObjects(back);
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_NEAR(objs[0]->Shape().oCXY.X, 1.25, 1e-12);
  EXPECT_NEAR(objs[0]->Shape().oCXY.Y, 0.5, 1e-12);
  EXPECT_NEAR(objs[1]->Shape().oCXY.X, 0.375, 1e-12);
  EXPECT_NEAR(objs[1]->Shape().oCXY.Y, 2.0, 1e-12);
}

}  // namespace
