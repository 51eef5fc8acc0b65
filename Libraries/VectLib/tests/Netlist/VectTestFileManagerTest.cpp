/*
 * Tests the shared TVectTestFileManager service on small text files and on fixtures from the
 * tester data folder. It covers its settings, the format test of netlist files, reading a test
 * program of comma records into point layers, reading an error log of fault records into a list,
 * and writing a layer. Each test runs on a fixture that sends the service's questions to a
 * scripted user interaction and collects every log line. On teardown the fixture checks that the
 * busy cursor was switched off, so a read that ends in an exception must still leave the busy
 * depth at zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "ServiceFrame.h"
#include "StringManager.h"
#include "UserInteraction.h"
#include "VectManager.h"
#include "VectTestFileManager.h"

namespace {

using namespace reader_test;

const std::string TesterData = std::string(LUMITRA_TEST_DATA) + "/tester/";

// A record of the points section with the four fields that matter; the
// other fields are filled so that the record has 16.
std::string PointRecord(const std::string& pin, const std::string& xy, const std::string& gxy,
                        const std::string& side, const std::string& net) {
  // For example, PointRecord("17", "X1000Y2000", "X1000Y2000", "L0", "N5") gives
  // "17,X1000Y2000,X1000Y2000,L0,a,b,c,d,N5,e,f,g,h,i,j,k". That puts the pin in field 1, the two
  // positions in fields 2 and 3, the side in field 4 and the net in field 9, with no line end, so
  // callers add "\n" when another line follows.
  return pin + "," + xy + "," + gxy + "," + side + ",a,b,c,d," + net + ",e,f,g,h,i,j,k";
}

// Heading that opens the points section; records are taken as points only after it, and another
// heading such as the summary ends the section.
const char* const PointsSection = "; Test Points Netlist/attribute table\n";

class TestFileTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectTestFileManager> svc;
  TTempDir dir;
  // Scripted answers to the service's questions: Answer is the reply to a confirmation, Confirms
  // counts the questions asked, LastQuestion keeps the text, and BusyDepth counts busy-cursor
  // nesting.
  TScriptedUserInteraction ui;
  // Every line the service reports through its log callback, in order, so tests can check lines by
  // position.
  std::vector<std::string> log;

  void SetUp() override {
    // The interaction is installed before anything runs, so a confirmation asked during a read
    // reaches the scripted answers.
    lumitra::SetUserInteraction(&ui);
    svc->SetOnOutputLogInfo([this](const std::string& s) { log.push_back(s); });
  }
  // Both callbacks are cleared because the log lambda captures this; left on the service, it would
  // point into a destroyed fixture when the next test runs.
  void TearDown() override {
    svc->SetOnOutputLogInfo(nullptr);
    svc->SetOnRunningProgress(nullptr);
    lumitra::SetUserInteraction(nullptr);
    EXPECT_EQ(ui.BusyDepth, 0) << "the busy cursor was left on";
  }

  // Writes the text to p.mxg in the temporary folder and reads it as ASCII, which is why the
  // loaded job is named "p.mxg".
  bool LoadProgram(const std::string& text, TVectCam& cam, int32_t step = 0, TValueUnit unit = uInch) {
    return svc->LoadTestFile_MasonMxg(dir.Write("p.mxg", text), cam, step, unit, ccASCII);
  }
};

void ExpectPoint(const TFPoint& p, double x, double y) {
  EXPECT_NEAR(p.X, x, 1e-9);
  EXPECT_NEAR(p.Y, y, 1e-9);
}

// at() throws std::out_of_range on a missing step or layer, so a wrong count fails the test
// instead of reading past the vector.
const TVectLayer& StepLayer(const TVectCam& cam, std::size_t step, std::size_t lyr) {
  return cam.CamSteps.at(step).StepLayers.at(lyr);
}

// A job of two steps with one layer each.
TVectCam TwoStepJob() {
  TVectCam cam;
  int32_t s = 0, l = 0;
  // NewOneStep and NewOneLayer report the new index through their last argument. The layer added
  // here appears in both steps, as the program test shows with "Top" at index 0 of each.
  TVectManager::NewOneStep(cam, "Panel", s);
  TVectManager::NewOneStep(cam, "Single", s);
  TVectManager::NewOneLayer(cam, "Top", l);
  return cam;
}

// ---------------------------------------------------------------- settings

TEST_F(TestFileTest, SettingsHaveTheirDefaultsAndRules) {
  EXPECT_EQ(svc->UnitFileName(), "VectTestFileManage");
  EXPECT_EQ(svc->FXInputIntegerM, 2);
  EXPECT_EQ(svc->FYInputDecimalN, 4);
  EXPECT_EQ(svc->FZInputDecimalN, 4);
  EXPECT_DOUBLE_EQ(svc->FDecimalDiv, 10000.0);
  // MultipleRate is ten to the power of the output decimal count: setting 3 decimals gives 1000,
  // so the default of 100000 corresponds to 5 decimals.
  EXPECT_DOUBLE_EQ(svc->MultipleRate(), 100000.0);
  EXPECT_EQ(svc->OutputIntegralNum(), 2);
  EXPECT_EQ(svc->OutputValueType(), ntIntegral);
  EXPECT_TRUE(svc->OmitSameXY());

  svc->SetOutputDecimalNum(3);
  EXPECT_DOUBLE_EQ(svc->MultipleRate(), 1000.0);
  svc->SetOutputDecimalNum(5);
  // With 5 decimals, an integral count of 0, 1 or 2 is raised to 3, while 4 is kept as given.
  for (uint8_t v : {0, 1, 2}) {
    svc->SetOutputIntegralNum(v);
    EXPECT_EQ(svc->OutputIntegralNum(), 3) << int(v);
  }
  svc->SetOutputIntegralNum(4);
  EXPECT_EQ(svc->OutputIntegralNum(), 4);
  svc->SetOutputIntegralNum(2);

  double v = 5.0;
  // The absolute handler leaves the value alone, and the increasing handler adds the step: 5 + 2 =
  // 7. Through FValueAbsIncProc the value stays 7, so the default handler behaves as absolute.
  TVectTestFileManager::ValueIncreasing_Absolute(2.0, v);
  EXPECT_DOUBLE_EQ(v, 5.0);
  TVectTestFileManager::ValueIncreasing_Increasing(2.0, v);
  EXPECT_DOUBLE_EQ(v, 7.0);
  svc->FValueAbsIncProc(2.0, v);
  EXPECT_DOUBLE_EQ(v, 7.0);
}

// ---------------------------------------------------------------- format test

TEST_F(TestFileTest, FormatTestNeedsTheUnitsLineAndANetRecord) {
  // 999 comment lines put the units line at 1000 and the net record at 1001, which is still found.
  // One more leading line pushes the record to 1002, and the test then fails, so only the first
  // 1001 lines are scanned.
  std::string late;  // the net record as line 1001, then as line 1002
  for (int i = 0; i < 999; ++i) late += "C comment\n";
  const struct {
    const char* Name;
    std::string Text;
    bool Expected;
  } cases[] = {
      {"units and net", "P  UNITS CUST 0\n317NET1 VIA\n", true},
      {"only units", "P  UNITS CUST 0\n", false},
      {"only net", "317NET1 VIA\n027NET2\n", false},
      {"job but no units", "P  JOB TEST\n317NET1\n", false},
      {"lower case, blanks and tabs trimmed", " \tp  units cust 1\n\t317net5  \n", true},
      {"one blank after P", "P UNITS CUST 0\n317NET1\n", false},
      {"NET not at the fourth character", "P  UNITS CUST 0\n31NET1\n3170NET1\n", false},
      {"short lines", "3\n31\n317\nP\n\nP  UNITS CUST\n317NET\n", true},
      {"net at line 1001", late + "P  UNITS CUST 0\n317NET1\n", true},
      {"net at line 1002", "C\n" + late + "P  UNITS CUST 0\n317NET1\n", false},
  };
  // The outputs start at values unlike the defaults (7, 7, mm, decimal) to show they are
  // overwritten with 2, 4, inch and leading zeros omitted whether the test passes or not.
  for (const auto& c : cases) {
    int32_t m = 7, n = 7;
    TValueUnit unit = uMM;
    TXYDataType type = xyDecimal;
    EXPECT_EQ(svc->IsTestFileFile(dir.Write("t.ipc", c.Text), m, n, unit, type, ccASCII), c.Expected) << c.Name;
    EXPECT_EQ(m, 2) << c.Name;
    EXPECT_EQ(n, 4) << c.Name;
    EXPECT_EQ(unit, uInch) << c.Name;
    EXPECT_EQ(type, xyLeadZeroOmitted) << c.Name;
  }
}

TEST_F(TestFileTest, FormatTestOfAMissingFileSetsTheOutputsAndFails) {
  int32_t m = 7, n = 7;
  TValueUnit unit = uMM;
  TXYDataType type = xyDecimal;
  // A file that cannot be opened still sets the four outputs before returning false.
  EXPECT_FALSE(svc->IsTestFileFile(dir.File("none.ipc"), m, n, unit, type, ccASCII));
  EXPECT_EQ(m, 2);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(unit, uInch);
  EXPECT_EQ(type, xyLeadZeroOmitted);
}

TEST_F(TestFileTest, TextCodeChoosesTheConverterButLinesAreReadAsTheyStand) {
  int32_t m = 0, n = 0;
  TValueUnit unit = uInch;
  TXYDataType type = xyDecimal;
  const std::string fn = dir.Write("t.ipc", "P  UNITS CUST 0\n317NET1\n");
  // The file is plain ASCII yet passes with an EBCDIC code, so the code only chooses the
  // converters kept in FStringConvertProc and FCharBufferConvertProc. Each call replaces them, as
  // the ASCII call that follows shows.
  EXPECT_TRUE(svc->IsTestFileFile(fn, m, n, unit, type, ccEBCDIC_CP037));
  EXPECT_EQ(svc->FStringConvertProc, TCrsFileManager::GetCharCodeConvertProc(ccEBCDIC_CP037));
  EXPECT_EQ(svc->FCharBufferConvertProc, TCrsFileManager::GetCharBufferCodeConvertProc(ccEBCDIC_CP037));
  EXPECT_TRUE(svc->IsTestFileFile(fn, m, n, unit, type, ccASCII));
  EXPECT_EQ(svc->FStringConvertProc, TCrsFileManager::GetCharCodeConvertProc(ccASCII));
}

// ---------------------------------------------------------------- test program

TEST_F(TestFileTest, ProgramFixtureFillsTwoLayersByTesterSide) {
  TVectCam cam = TwoStepJob();
  const std::string fn = TesterData + "program.mxg";
  ASSERT_TRUE(svc->LoadTestFile_MasonMxg(fn, cam, 0, uInch, ccASCII));

  // The job's path and name are taken from the program file.
  EXPECT_EQ(cam.CamFullJobPath, fn);
  EXPECT_EQ(cam.CamName, "program.mxg");
  // Both layers are appended after "Top", in every step.
  for (const TVectStep& step : cam.CamSteps) {
    // Both new layers are added to every step, not only to step 0.
    ASSERT_EQ(step.StepLayers.size(), 3u) << step.StepName;
    EXPECT_EQ(step.StepLayers[0].LyrName, "Top");
  }
  const TVectLayer& l1 = StepLayer(cam, 0, 1);
  const TVectLayer& l2 = StepLayer(cam, 0, 2);
  EXPECT_EQ(l1.LyrName, "MxgL1");
  EXPECT_EQ(l2.LyrName, "MxgL2");

  struct TExpected {
    int32_t Pin;
    double X, Y, GX, GY;
    int32_t Net;
  };
  // Side 0 on the first layer; sides 1 and 2 on the second. The record of
  // 15 fields, the digit line of the parameter section and the records of
  // the summary section are not points.
  const std::vector<TExpected> side0 = {{17, 1.0, 2.0, 1.0, 2.0, 5}, {18, 1.5, -0.25, 1.6, -0.3, 5}};
  const std::vector<TExpected> other = {{19, 3.0, 4.0, 3.1, 4.1, 7}, {20, 5.0, 6.0, 5.0, 6.0, 8}};
  // Each new layer gets one symbol, a circle "Cir0" of radius 0.0015 inch, and one block with one
  // OR layer. Every point becomes a shape that uses symbol 0, with a D code of 0 and a zero scale.
  const auto check = [](const TVectLayer& lyr, const std::vector<TExpected>& expected) {
    EXPECT_EQ(lyr.LyrDataUnit, uInch);
    EXPECT_EQ(lyr.LyrOdbLayerInfo.ifContext, lcMISC);
    EXPECT_EQ(lyr.LyrOdbLayerInfo.ifType, ltNone);
    ASSERT_EQ(lyr.LyrVectSymbols.size(), 1u);
    const TVectSymbol& s = lyr.LyrVectSymbols[0];
    EXPECT_EQ(s.srName.value_or(""), "Cir0");
    EXPECT_EQ(s.srSymbTp, stEllipse);
    // The expected values show position digits read in thousandths of an inch, so X1000Y2000
    // becomes (1.0, 2.0).
    EXPECT_DOUBLE_EQ(s.Ellipse().ellipseRadX, 0.0015);
    EXPECT_DOUBLE_EQ(s.Ellipse().ellipseRadY, 0.0);
    ASSERT_EQ(lyr.LyrBlocks.size(), 1u);
    ASSERT_EQ(lyr.LyrBlocks[0].lbBooleanLayers.size(), 1u);
    EXPECT_EQ(lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrBool, baOr);
    const auto objs = Objects(lyr);
    ASSERT_EQ(objs.size(), expected.size());
    for (std::size_t i = 0; i < objs.size(); ++i) {
      const TVectObject& o = *objs[i];
      SCOPED_TRACE(expected[i].Pin);
      EXPECT_EQ(o.ObjType, otShape);
      EXPECT_EQ(o.objVectSymbId, 0);
      EXPECT_EQ(o.objDCode, 0);
      EXPECT_EQ(o.Shape().oPinNo, expected[i].Pin);
      EXPECT_EQ(o.objExtInfo.oeNet, expected[i].Net);
      ExpectPoint(o.Shape().oCXY, expected[i].X, expected[i].Y);
      ExpectPoint(o.Shape().oGXY, expected[i].GX, expected[i].GY);
      ExpectPoint(o.Shape().oScaleXY, 0.0, 0.0);
    }
  };
  check(l1, side0);
  check(l2, other);
  // The extents are recomputed: the points grown by the symbol's radius.
  EXPECT_NEAR(l1.LyrMinMax.Left, 0.9985, 1e-9);
  EXPECT_NEAR(l1.LyrMinMax.Right, 1.5015, 1e-9);
}

TEST_F(TestFileTest, SideZeroOnlyAddsOneLayerToEveryStep) {
  TVectCam cam = TwoStepJob();
  // The program loads into step 1. With only side 0 present, just MxgL1 is added.
  ASSERT_TRUE(LoadProgram(std::string(PointsSection) + PointRecord("17", "X1000Y2000", "X1000Y2000", "L0", "N5"),
                          cam, 1));
  for (const TVectStep& step : cam.CamSteps) ASSERT_EQ(step.StepLayers.size(), 2u) << step.StepName;
  EXPECT_EQ(StepLayer(cam, 1, 1).LyrName, "MxgL1");
  EXPECT_EQ(Objects(StepLayer(cam, 1, 1)).size(), 1u);
  // The other step gets the layer too, without the points.
  EXPECT_TRUE(Objects(StepLayer(cam, 0, 1)).empty());
}

TEST_F(TestFileTest, AnySideButZeroGoesToTheSecondLayer) {
  // Side numbers 1, 2 and -1, and a lower-case letter, all send the point to MxgL2; with no side
  // 0, MxgL1 is not created.
  for (const char* side : {"L1", "L2", "L-1", "l3"}) {
    TVectCam cam = TwoStepJob();
    ASSERT_TRUE(LoadProgram(std::string(PointsSection) + PointRecord("17", "X1000Y2000", "X1000Y2000", side, "N5"),
                            cam))
        << side;
    ASSERT_EQ(cam.CamSteps[0].StepLayers.size(), 2u) << side;
    EXPECT_EQ(StepLayer(cam, 0, 1).LyrName, "MxgL2") << side;
  }
}

TEST_F(TestFileTest, ProgramIntoAnEmptyJobOrBeyondTheLastStep) {
  const std::string text = std::string(PointsSection) + PointRecord("1", "X0Y0", "X0Y0", "L0", "N1");
  TVectCam empty;
  // A job with no steps gets one step named "Panel", even though step 3 was asked for.
  ASSERT_TRUE(LoadProgram(text, empty, 3));
  ASSERT_EQ(empty.CamSteps.size(), 1u);
  EXPECT_EQ(empty.CamSteps[0].StepName, "Panel");
  ASSERT_EQ(empty.CamSteps[0].StepLayers.size(), 1u);
  EXPECT_EQ(empty.CamSteps[0].StepLayers[0].LyrName, "MxgL1");
  EXPECT_EQ(empty.CamName, "p.mxg");

  TVectCam cam = TwoStepJob();
  // A step index past the last step falls back to the last step.
  ASSERT_TRUE(LoadProgram(text, cam, 9));
  EXPECT_EQ(Objects(StepLayer(cam, 1, 1)).size(), 1u);  // the last step takes the points
  EXPECT_TRUE(Objects(StepLayer(cam, 0, 1)).empty());
}

TEST_F(TestFileTest, ProgramIsConvertedIntoTheAssignedUnit) {
  TVectCam cam;
  ASSERT_TRUE(LoadProgram(std::string(PointsSection) + PointRecord("17", "X1000Y2000", "X1000Y2000", "L0", "N5"),
                          cam, 0, uMM));
  const TVectLayer& lyr = StepLayer(cam, 0, 0);
  EXPECT_EQ(lyr.LyrDataUnit, uMM);
  ASSERT_EQ(Objects(lyr).size(), 1u);
  // 1000 thousandths give 1 inch, which is 25.3998 mm, and 2000 give 50.7996 mm. The symbol radius
  // and the extents are converted by the same factor.
  ExpectPoint(Objects(lyr)[0]->Shape().oCXY, 25.3998, 50.7996);
  EXPECT_NEAR(lyr.LyrVectSymbols[0].Ellipse().ellipseRadX, 0.0015 * 25.3998, 1e-12);
  EXPECT_NEAR(lyr.LyrMinMax.Left, 25.3998 - 0.0015 * 25.3998, 1e-9);
  EXPECT_NE(std::find(log.begin(), log.end(), "   DataUnit: Inch -> MM"), log.end());
}

TEST_F(TestFileTest, RecordsOfFifteenFieldsAndLinesOutsideTheirSectionAreIgnored) {
  // Only pin 3 is read as a point. Pin 1 comes before the points section, and the PCB_Unit line
  // inside the section is skipped. The 15-field record is skipped, while the 17-field record is
  // read and its extra field ignored. A comment line that is not a heading does not end the
  // section, and pin 4 follows the summary heading.
  const std::string text = std::string("; Test parameter table\n") +
                           PointRecord("1", "X0Y0", "X0Y0", "L0", "N1") + "\n" +  // a point before the points section
                           PointsSection + "PCB_Unit x\n" +                       // a parameter among the points
                           "2,X0Y0,X0Y0,L0,a,b,c,d,N1,e,f,g,h,i,j\n" +            // 15 fields
                           "; another comment keeps the section\n" +
                           "3,X1000Y0,X0Y0,L0,a,b,c,d,N1,e,f,g,h,i,j,k,extra\n" + // 17 fields
                           "; Netlist Summary\n" + PointRecord("4", "X0Y0", "X0Y0", "L0", "N1") + "\n";
  TVectCam cam;
  ASSERT_TRUE(LoadProgram(text, cam));
  const auto objs = Objects(StepLayer(cam, 0, 0));
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(objs[0]->Shape().oPinNo, 3);
}

TEST_F(TestFileTest, ProgramWithoutPointsAddsNothing) {
  TVectCam cam = TwoStepJob();
  // Without any points the read returns false and adds no layers, though the job name has already
  // been set.
  EXPECT_FALSE(LoadProgram("; Test parameter table\nPCB_Unit 1\n; Test Points Netlist/attribute table\n", cam));
  EXPECT_EQ(cam.CamSteps[0].StepLayers.size(), 1u);
  EXPECT_EQ(cam.CamName, "p.mxg");  // the job's name is taken before reading
}

TEST_F(TestFileTest, MissingProgramLeavesTheJobAlone) {
  TVectCam cam = TwoStepJob();
  // A file that cannot be opened returns before the job is touched and before anything is logged.
  EXPECT_FALSE(svc->LoadTestFile_MasonMxg(dir.File("none.mxg"), cam, 0, uInch, ccASCII));
  EXPECT_TRUE(cam.CamName.empty());
  EXPECT_TRUE(cam.CamFullJobPath.empty());
  EXPECT_EQ(cam.CamSteps[0].StepLayers.size(), 1u);
  EXPECT_TRUE(log.empty());
}

TEST_F(TestFileTest, FieldThatDoesNotConvertEndsTheReadWithoutLayers) {
  const struct {
    const char* Name;
    std::string Line;
  } cases[] = {
      {"pin not an integer", PointRecord("17a", "X1000Y2000", "X1000Y2000", "L0", "N5")},
      {"second number of the position missing", PointRecord("17", "X1000Y", "X1000Y2000", "L0", "N5")},
      {"position of one number", PointRecord("17", "X1000", "X1000Y2000", "L0", "N5")},
      {"second position empty", PointRecord("17", "X1000Y2000", "", "L0", "N5")},
      {"position not a number", PointRecord("17", "XabcY2000", "X1000Y2000", "L0", "N5")},
      {"side without its letter", PointRecord("17", "X1000Y2000", "X1000Y2000", "0", "N5")},
      {"side letter without a number", PointRecord("17", "X1000Y2000", "X1000Y2000", "L", "N5")},
      {"net without its letter", PointRecord("17", "X1000Y2000", "X1000Y2000", "L0", "5")},
      {"net not an integer", PointRecord("17", "X1000Y2000", "X1000Y2000", "L0", "N5.5")},
  };
  for (const auto& c : cases) {
    TVectCam cam = TwoStepJob();
    const std::string good = PointRecord("1", "X0Y0", "X0Y0", "L0", "N1") + "\n";
    // The bad record throws EConvertError, and the good record read before it still leaves no
    // layers behind. The busy cursor is switched off on the way out.
    EXPECT_THROW(LoadProgram(std::string(PointsSection) + good + c.Line + "\n" + good, cam), lumitra::EConvertError)
        << c.Name;
    EXPECT_EQ(cam.CamSteps[0].StepLayers.size(), 1u) << c.Name;
    EXPECT_EQ(cam.CamName, "p.mxg") << c.Name;
    EXPECT_EQ(ui.BusyDepth, 0) << c.Name;
  }
  TVectCam cam;
  // A PCB_Unit value in the parameter section must convert as a number; "inch" throws.
  EXPECT_THROW(LoadProgram("; Test parameter table\nPCB_Unit inch\n", cam), lumitra::EConvertError);
}

TEST_F(TestFileTest, ProgramLogsItsRun) {
  TVectCam cam;
  const std::string fn = dir.Write("p.mxg", std::string(PointsSection) +
                                                PointRecord("1", "X0Y0", "X0Y0", "L0", "N1"));
  ASSERT_TRUE(svc->LoadTestFile_MasonMxg(fn, cam, 0, uInch, ccASCII));
  // The six lines are memory and file size, Begin, the unit change, the time, End and a closing
  // blank. A file of a few bytes shows 0.000 MB.
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0].rfind("   SysMem:", 0), 0u) << log[0];
  EXPECT_NE(log[0].find(" MB, FileSize:0.000 MB"), std::string::npos) << log[0];
  EXPECT_EQ(log[1], "*** Open " + fn + " Begin");
  EXPECT_EQ(log[2], "   DataUnit: Inch -> Inch");
  EXPECT_EQ(log[3].rfind("    T: ", 0), 0u) << log[3];
  EXPECT_EQ(log[4], "*** Open " + fn + " End");
  EXPECT_EQ(log[5], " ");
}

TEST_F(TestFileTest, ProgressEveryFiveThousandLinesAndAClosingCall) {
  std::string text = PointsSection;
  // The characters of the lines read, without their line ends, at lines
  // 5000 and 10000.
  double chars = static_cast<double>(text.size() - 1);
  std::vector<double> at;
  for (int i = 0; i < 10000; ++i) {
    const std::string record = PointRecord(std::to_string(i + 1), "X0Y0", "X0Y0", "L0", "N1");
    text += record + "\n";
    chars += static_cast<double>(record.size());
    if (i + 2 == 5000 || i + 2 == 10000) at.push_back(chars);
  }
  std::vector<std::pair<std::string, int>> calls;
  svc->SetOnRunningProgress([&](const std::string& caption, uint8_t percent, const uint32_t* ms) {
    calls.emplace_back(caption, percent);
    EXPECT_EQ(ms, nullptr);
  });
  TVectCam cam;
  ASSERT_TRUE(LoadProgram(text, cam));
  EXPECT_EQ(Objects(StepLayer(cam, 0, 0)).size(), 10000u);
  ASSERT_EQ(calls.size(), 3u);
  const double bytes = static_cast<double>(text.size());
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(calls[i].first, "Open IPC...");
    EXPECT_EQ(calls[i].second, static_cast<int>(std::lround(at[i] / bytes * 100.0)) + 1) << i;
  }
  // After the last line, a closing call with an empty caption and 0 percent resets the progress.
  EXPECT_EQ(calls[2], std::make_pair(std::string(), 0));
}

TEST_F(TestFileTest, FileLargerThanFreeMemoryIsReadOnlyWhenTheUserSaysSo) {
  // A sparse file far beyond any machine's memory costs no disk space; the
  // user's No keeps it from being read.
  const std::string fn = dir.File("huge.mxg");
  { std::ofstream(fn, std::ios::binary) << PointsSection; }
  std::error_code ec;
  // 2^43 bytes is 8388608 MB, the size the log line must show.
  std::filesystem::resize_file(fn, std::uintmax_t{1} << 43, ec);
  ASSERT_FALSE(ec) << ec.message();
  ui.Answer = false;

  TVectCam cam = TwoStepJob();
  // With the answer No, the read stops after the size line is logged and before any layer is
  // added.
  EXPECT_FALSE(svc->LoadTestFile_MasonMxg(fn, cam, 0, uInch, ccASCII));
  EXPECT_EQ(ui.Confirms, 1);
  EXPECT_EQ(ui.LastQuestion, "File Size > System Memory Size, Continue?");
  EXPECT_EQ(cam.CamSteps[0].StepLayers.size(), 1u);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("FileSize:8388608.000 MB"), std::string::npos) << log[0];

  TTesterErrorList list(2);
  // The error log reader asks the same question and empties the list before giving up.
  EXPECT_FALSE(svc->LoadErrLog_MasonErp(fn, &list, uInch, ccASCII));
  EXPECT_EQ(ui.Confirms, 2);
  EXPECT_TRUE(list.empty());
}

// ---------------------------------------------------------------- error log

struct TEntryCase {
  int32_t Kind;
  double X1, Y1;
  int32_t Side1;
  double X2, Y2;
  int32_t Side2;
};

// The scale multiplies every expected coordinate, so one table checks the inch read with 1.0 and
// the mm read with 25.3998.
void ExpectEntries(const TTesterErrorList& list, const std::vector<TEntryCase>& expected, double scale) {
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].Kind, expected[i].Kind);
    EXPECT_NEAR(list[i].FirstX, expected[i].X1 * scale, 1e-9);
    EXPECT_NEAR(list[i].FirstY, expected[i].Y1 * scale, 1e-9);
    EXPECT_EQ(list[i].FirstSide, expected[i].Side1);
    EXPECT_NEAR(list[i].SecondX, expected[i].X2 * scale, 1e-9);
    EXPECT_NEAR(list[i].SecondY, expected[i].Y2 * scale, 1e-9);
    EXPECT_EQ(list[i].SecondSide, expected[i].Side2);
  }
}

// The Kind values follow the record letters, as the short-and-open test shows: S gives 1 and O
// gives 0.
const std::vector<TEntryCase> FixtureFaults = {
    {1, 1.0, 2.0, 1, 3.0, 4.0, 0},          {0, 0.005, 0.006, 0, 0.007, 0.008, 0},
    {0, 0.1, 0.2, 0, 0.3, 0.4, 1},          {1, 0.001, 0.002, 0, 0.003, 0.004, 0},
    {0, 0.005, 0.006, 1, 0.007, 0.008, 1},  {1, -0.5, 0.25, 1, 0.0, 0.0, 0},
};

TEST_F(TestFileTest, ErrorLogFixtureGivesItsFaults) {
  // The list starts with three entries, which the read discards.
  TTesterErrorList list(3);  // emptied first
  const std::string fn = TesterData + "faults.erp";
  ASSERT_TRUE(svc->LoadErrLog_MasonErp(fn, &list, uInch, ccASCII));
  ExpectEntries(list, FixtureFaults, 1.0);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1], "*** Open " + fn + " Begin");
  EXPECT_EQ(log.back(), " ");
  EXPECT_EQ(log[log.size() - 2], "*** Open " + fn + " End");

  // A second read into the same list replaces the entries rather than appending to them.
  ASSERT_TRUE(svc->LoadErrLog_MasonErp(fn, &list, uMM, ccASCII));
  ExpectEntries(list, FixtureFaults, 25.3998);
}

TEST_F(TestFileTest, ShortsStandingBeforeAnOpenOnTheirLineAreKept) {
  TTesterErrorList list;
  // After the leading number, each '|' field is one fault. All three are kept in order, and the
  // values read in thousandths, so 12 gives 0.012.
  ASSERT_TRUE(svc->LoadErrLog_MasonErp(dir.Write("e.erp", "7|S(1,2,B,3,4,B)|S(5,6,B,7,8,B)|O(9,10,T,11,12,T)\n"),
                                       &list, uInch, ccASCII));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Kind, 1);
  EXPECT_EQ(list[1].Kind, 1);
  EXPECT_EQ(list[2].Kind, 0);
  EXPECT_NEAR(list[2].SecondY, 0.012, 1e-12);
}

TEST_F(TestFileTest, ErrorLogLinesOfEveryLineEndAreReadUnconverted) {
  // The text code only chooses the converter; the lines are read as bytes.
  for (const char* end : {"\r\n", "\n", "\r"}) {
    TTesterErrorList list;
    // Line ends of CR LF, LF and CR alone all split records, and the CP500 code does not change
    // the bytes read.
    const std::string text = std::string("1|S(1000,2000,B,3,4,B)") + end + "2|O(5,6,T,7,8000,B)";
    ASSERT_TRUE(svc->LoadErrLog_MasonErp(dir.Write("e.erp", text), &list, uInch, ccEBCDIC_CP500));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_DOUBLE_EQ(list[0].FirstY, 2.0);
    EXPECT_DOUBLE_EQ(list[1].SecondY, 8.0);
    EXPECT_EQ(svc->FStringConvertProc, TCrsFileManager::GetCharCodeConvertProc(ccEBCDIC_CP500));
  }
}

TEST_F(TestFileTest, ErrorLogWithoutFaultsOrFileOrList) {
  TTesterErrorList list(2);
  EXPECT_FALSE(svc->LoadErrLog_MasonErp(
      dir.Write("e.erp", "no records\n1| S(1,2,B,3,4,B)\n2|X(1,2,B,3,4,B)\n3|\n|\n"), &list, uInch, ccASCII));
  EXPECT_TRUE(list.empty());

  list.resize(2);
  EXPECT_FALSE(svc->LoadErrLog_MasonErp(dir.File("none.erp"), &list, uInch, ccASCII));
  EXPECT_TRUE(list.empty());

  log.clear();
  // With no list, the call returns false before logging anything.
  EXPECT_FALSE(svc->LoadErrLog_MasonErp(dir.Write("e.erp", "1|S(1,2,B,3,4,B)\n"), nullptr, uInch, ccASCII));
  EXPECT_TRUE(log.empty());
}

TEST_F(TestFileTest, FaultThatDoesNotConvertKeepsTheEntriesBeforeIt) {
  const char* const bad[] = {
      "2|S(1,2,B,3,4)",        // five fields
      "2|S(1,2,B,3,4,)",       // empty sixth field
      "2|S(1,,B,3,4,B)",       // empty number
      "2|O(1,2,B,3,four,B)",   // not a number
      "2|S1,2,B,3,4,B",        // no parenthesis
  };
  for (const char* line : bad) {
    TTesterErrorList list;
    // A fault that fails to convert throws, while the entry read from the line before stays in the
    // list. The busy cursor is still switched off.
    EXPECT_THROW(svc->LoadErrLog_MasonErp(dir.Write("e.erp", std::string("1|O(1,2,B,3,4,B)\n") + line +
                                                                 "\n3|O(1,2,B,3,4,B)\n"),
                                          &list, uInch, ccASCII),
                 lumitra::EConvertError)
        << line;
    EXPECT_EQ(list.size(), 1u) << line;
    EXPECT_EQ(ui.BusyDepth, 0) << line;
  }
}

TEST_F(TestFileTest, ClearAndReleaseOfErrorLists) {
  // Clear accepts null. Release resets the pointer to null and may be called again on a null
  // pointer.
  TVectTestFileManager::Clear_TErrorLogList(nullptr);
  auto list = std::make_unique<TTesterErrorList>(4);
  TVectTestFileManager::Clear_TErrorLogList(list.get());
  EXPECT_TRUE(list->empty());
  list->resize(2);
  TVectTestFileManager::Release_TErrorLogList(list);
  EXPECT_EQ(list, nullptr);
  TVectTestFileManager::Release_TErrorLogList(list);
  EXPECT_EQ(list, nullptr);
}

// ---------------------------------------------------------------- writer

TEST_F(TestFileTest, SaveCreatesAnEmptyFile) {
  TVectCam cam = TwoStepJob();
  cam.CamSteps[1].StepLayers[0].LyrDataSource = vtNewCreated;
  const std::string fn = dir.Write("out.mxg", "old content");
  // The save truncates the old content to an empty file and records the path on a newly created
  // layer. The fourth log line is not checked.
  ASSERT_TRUE(svc->SaveTestFile_TVectCam(fn, cam, 1, 0, nullptr));
  EXPECT_EQ(std::filesystem::file_size(fn), 0u);
  EXPECT_EQ(cam.CamSteps[1].StepLayers[0].LyrFileName, fn);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "*** Save [ Single ] / [ Top ] -> " + fn);
  EXPECT_EQ(log[1].rfind("    T: ", 0), 0u);
  EXPECT_EQ(log[2], "*** Save " + fn + " Success");

  // A layer read from a file keeps its file name.
  cam.CamSteps[0].StepLayers[0].LyrDataSource = vtTestFile;
  cam.CamSteps[0].StepLayers[0].LyrFileName = "board.mxg";
  const TValueUnit mm = uMM;
  ASSERT_TRUE(svc->SaveTestFile_TVectCam(dir.File("b.mxg"), cam, 0, 0, &mm));
  EXPECT_EQ(cam.CamSteps[0].StepLayers[0].LyrFileName, "board.mxg");
  EXPECT_TRUE(std::filesystem::exists(dir.File("b.mxg")));
}

TEST_F(TestFileTest, SaveRefusesBadIndexesAndUnwritablePaths) {
  TVectCam cam = TwoStepJob();
  const struct {
    int32_t Step, Lyr;
  } bad[] = {{-1, 0}, {2, 0}, {0, -1}, {0, 1}};
  for (const auto& b : bad) {
    const std::string fn = dir.File("bad.mxg");
    // A step or layer index out of range is refused before the file is created and before any log
    // line is written.
    EXPECT_FALSE(svc->SaveTestFile_TVectCam(fn, cam, b.Step, b.Lyr, nullptr)) << b.Step << "," << b.Lyr;
    EXPECT_FALSE(std::filesystem::exists(fn));
  }
  EXPECT_TRUE(log.empty());
  // A path in a folder that does not exist makes the save return false.
  EXPECT_FALSE(svc->SaveTestFile_TVectCam(dir.File("no/such/folder/x.mxg"), cam, 0, 0, nullptr));
}

}  // namespace
