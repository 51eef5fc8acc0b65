// gerbv as the judge of drill files: the programs the project writes (inch
// and metric, several digit settings, slots, routs and circles) are read by
// gerbv with the same holes and slots, and the project's reader and gerbv
// agree on Excellon files that CAD programs wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "DrillReadTestSupport.h"
#include "DrillWriterTestSupport.h"
#include "ReaderTestSupport.h"
#include "ServiceFrame.h"
#include "UserInteraction.h"
#include "VectExcellonManager.h"
#include "VectSiebMeyerManager.h"

namespace {

using namespace drill_read_test;
using drill_writer_test::AddArc;
using drill_writer_test::AddHit;
using drill_writer_test::AddLine;
using drill_writer_test::AddOval;
using drill_writer_test::AddPolyLine;
using drill_writer_test::AddRound;
using drill_writer_test::Layer;
using drill_writer_test::MakeJob;
using reader_test::TScriptedUserInteraction;
using reader_test::TTempDir;

const std::string DrillData = std::string(LUMITRA_TEST_DATA) + "/drill/";

// gerbv read the file without a complaint: it logs its doubts (a digit
// field after INCH is "Undefined code ','" in the header) as CRITICAL or
// WARNING. With aRouts, its notes that it does not cut routs and canned
// circles ("Unsupported G01 ...") are the only ones allowed.
void ExpectGerbvQuiet(const std::string& aSaid, bool aRouts = false) {
  std::istringstream lines(aSaid);
  std::string l;
  while (std::getline(lines, l)) {
    if (l.find("CRITICAL") == std::string::npos && l.find("WARNING") == std::string::npos) continue;
    if (aRouts && l.find("Unsupported G") != std::string::npos) continue;
    ADD_FAILURE() << "gerbv complained: " << l;
  }
}

TFeature Hole(TFPoint p, double dia) {
  TFeature f;
  f.S = f.E = p;
  f.Dia = dia;
  return f;
}

// A job of holes of two tools, a slot, an oval, a rout, an arc and a full
// circle, coordinates scaled by s (1 for inch, 25.4 for millimetres), and
// what gerbv must find in its program: holes (a circle's at its centre)
// and slots; it drills nothing for routs and arcs.
TVectCam DrillJob(TValueUnit aUnit, double s, std::vector<TFeature>& aWant) {
  TVectCam cam = MakeJob(aUnit);
  TVectLayer& lyr = Layer(cam);
  const int32_t small = AddRound(lyr, 0.015 * s);
  const int32_t big = AddRound(lyr, 0.025 * s);
  const int32_t oval = AddOval(lyr, 0.05 * s, 0.02 * s);
  const int32_t rout = AddPolyLine(lyr, 0.02 * s, {{0, 0}, {1 * s, 0}, {1 * s, 1 * s}});
  aWant.clear();
  auto want = [&](bool slot, TFPoint a, TFPoint b, double dia) {
    TFeature f;
    f.Slot = slot;
    f.S = ToInch(a, aUnit);
    f.E = ToInch(b, aUnit);
    f.Dia = ToInch(dia, aUnit);
    aWant.push_back(f);
  };
  for (const TFPoint p : {TFPoint{0.5, 0.25}, TFPoint{1.23456, -0.5}, TFPoint{2.0, 0.25}, TFPoint{-0.75, 1.1}}) {
    AddHit(lyr, small, p.X * s, p.Y * s);
    want(false, {p.X * s, p.Y * s}, {p.X * s, p.Y * s}, 0.03 * s);
  }
  AddHit(lyr, big, 3.1 * s, 2.2 * s);
  want(false, {3.1 * s, 2.2 * s}, {3.1 * s, 2.2 * s}, 0.05 * s);
  AddLine(lyr, big, {0.5 * s, 1.5 * s}, {1.5 * s, 1.5 * s});
  want(true, {0.5 * s, 1.5 * s}, {1.5 * s, 1.5 * s}, 0.05 * s);
  AddArc(lyr, big, {2.2 * s, 2 * s}, {2.2 * s, 2 * s}, {2 * s, 2 * s}, oCCW, leSqrFlat);
  want(false, {2 * s, 2 * s}, {2 * s, 2 * s}, 0.05 * s);
  AddArc(lyr, big, {3 * s, 0}, {3.5 * s, 0.5 * s}, {3.5 * s, 0}, oCW, leRound);
  AddHit(lyr, oval, 1 * s, 3 * s);
  want(true, {0.97 * s, 3 * s}, {1.03 * s, 3 * s}, 0.04 * s);
  AddHit(lyr, rout, 4 * s, 4 * s);
  return cam;
}

class DrillGerbvTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectExcellonManager> exc;
  lumitra::TServiceRef<TVectSiebMeyerManager> sm;
  TTempDir dir;
  TScriptedUserInteraction ui;

  void SetUp() override { lumitra::SetUserInteraction(&ui); }
  void TearDown() override {
    drill_writer_test::RestoreExcellonOutput(*exc);
    sm->SetOutputDecimalNum(5);
    lumitra::SetUserInteraction(nullptr);
  }
};

TEST_F(DrillGerbvTest, GerbvReadsWrittenProgramsAsWritten) {
  struct TSetting {
    const char* Name;
    TValueUnit Unit;
    uint8_t DecimalNum;  // with 2 integer digits: the written decimals of inch, one fewer in millimetres
    TNumberType ValueType;
    bool OmitSameXY;
    TExcellonFormat Format;  // gerbv refuses "FMAT,1" files, whatever they hold
    bool SiebMeyer;
  };
  const TSetting settings[] = {
      {"inch 2.5", uInch, 5, ntIntegral, true, efFormat2, false},
      {"metric 3.4", uMM, 5, ntIntegral, true, efFormat2, false},
      {"inch 2.4", uInch, 4, ntIntegral, false, efFormat2, false},
      {"metric 3.3", uMM, 4, ntIntegral, true, efFormat2, false},
      {"inch 2.6", uInch, 6, ntIntegral, true, efFormat2, false},
      {"metric 3.5", uMM, 6, ntIntegral, false, efFormat2, false},
      {"inch decimal", uInch, 5, ntDecimal, true, efFormat2, false},
      {"metric decimal", uMM, 4, ntDecimal, true, efFormat2, false},
      {"Sieb & Meyer inch 2.5", uInch, 5, ntIntegral, true, efFormat2, true},
      {"Sieb & Meyer metric 2.5", uMM, 5, ntIntegral, true, efFormat2, true},
  };
  for (const TSetting& st : settings) {
    SCOPED_TRACE(st.Name);
    const bool inch = st.Unit == uInch;
    std::vector<TFeature> want;
    TVectCam cam = DrillJob(st.Unit, inch ? 1.0 : 25.4, want);
    const std::string fn = dir.File("written.drl");
    int decimals = st.DecimalNum;
    if (st.SiebMeyer) {
      sm->SetOutputDecimalNum(st.DecimalNum);
      ASSERT_TRUE(sm->SaveSiebMeyer_TVectCam(fn, cam, 0, 0, false, nullptr, smFormat5000));
    } else {
      exc->SetOutputIntegralNum(2);
      exc->SetOutputDecimalNum(st.DecimalNum);
      exc->SetOutputValueType(st.ValueType);
      exc->SetOmitSameXY(st.OmitSameXY);
      ASSERT_TRUE(exc->SaveExcellon_TVectCam(fn, cam, 0, 0, false, false, nullptr, st.Format));
      if (!inch) --decimals;
    }
    std::vector<TFeature> got;
    std::string said;
    ASSERT_TRUE(ReadWithGerbv(fn, dir.File(""), inch ? 1.0 : GerbvMetricScale(), got, said));
    // Half the written resolution, and gerbv's export resolution besides.
    const double written = ToInch(0.5 * std::pow(10.0, -decimals), st.Unit);
    ExpectSameFeatures(got, want, written + 1e-6, written + 1e-4, st.Name);
    ExpectGerbvQuiet(said, true);
    if (HasFailure()) {
      ADD_FAILURE() << "gerbv said: " << said << "\nfile:\n" << ReadText(fn);
      return;
    }
  }
}

TEST_F(DrillGerbvTest, ReaderAndGerbvAgreeOnCadFiles) {
  struct TFile {
    const char* Name;
    std::size_t Holes;  // as counted in the file
    bool Metric;
    // gerbv drills the hits of a declared T0 with the tool selected before:
    // their sizes are not compared.
    bool DeclaredT0;
  };
  const TFile files[] = {
      {"geda-hellboard.cnc", 360, false, false},   // gEDA PCB: INCH,TZ, six digits
      {"geda-numpres.drl", 85, false, false},      // gEDA PCB: INCH,TZ, four digits and fewer
      {"veribest-thruhole.ncd", 94, true, false},  // Veribest: millimetres told by M71 only
      {"orcad-thruhole.tap", 13, false, false},    // OrCAD: no header at all
      {"ekf-drill1.exc", 16, false, true},         // EKF: M72, hits of a declared T0
      {"ekf-drill30.exc", 73, false, true},
  };
  for (const TFile& f : files) {
    SCOPED_TRACE(f.Name);
    const std::string fn = DrillData + f.Name;
    int32_t m = 0, n = 0;
    TValueUnit header = uInch, data = uInch;
    TXYDataType zero = xyDecimal;
    TExcellonFormat fmt = efFormat1;
    ASSERT_TRUE(exc->IsExcellonFile(fn, m, n, header, data, zero, fmt, ccASCII));
    TVectLayer lyr;
    ASSERT_TRUE(exc->LoadExcellon_TVectLayer(fn, lyr, m, n, header, data, zero, fmt, nullptr, ccASCII));
    std::vector<TFeature> ours = Features(lyr);
    EXPECT_EQ(ours.size(), f.Holes);
    std::vector<TFeature> theirs;
    std::string said;
    ASSERT_TRUE(ReadWithGerbv(fn, dir.File(""), f.Metric ? GerbvMetricScale() : 1.0, theirs, said));
    ExpectSameFeatures(ours, theirs, 2e-6, f.DeclaredT0 ? -1.0 : 1e-4, f.Name);
  }
}

}  // namespace

namespace {

// Small programs that once went wrong: each is read by the project as
// gerbv reads it, and its copies (Excellon in inch and in millimetres,
// Sieb & Meyer in the layer's unit) are read by gerbv, without a
// complaint, and by the project as the source was.
TEST_F(DrillGerbvTest, FaultFixturesReadAndCopyAsGerbvReadsThem) {
  auto mm = [](double x, double y) { return TFPoint{ToInch(x, uMM), ToInch(y, uMM)}; };
  struct TFile {
    const char* Name;
    bool Metric;
    std::vector<TFeature> Want;  // inch
  };
  const TFile files[] = {
      // INCH,TZ and a zero written X0000: the others keep 2.4 without
      // leading zeros.
      {"excellon_tz_header_leading_zero.drl", false, {Hole({0, 0}, .05), Hole({1, 1}, .05)}},
      // INCH,TZ and X0100: 0.01; R3 drills three more 0.1 apart.
      {"tz_leading_zeros.drl",
       false,
       {Hole({.01, .01}, .02), Hole({.11, .01}, .02), Hole({.21, .01}, .02), Hole({.31, .01}, .02)}},
      // Tools T100 and T101 beside T01.
      {"excellon_tool_3digit.drl",
       true,
       {Hole(mm(10, 10), ToInch(3.2, uMM)), Hole(mm(20, 10), ToInch(.76, uMM)), Hole(mm(30, 10), ToInch(.89, uMM))}},
      // The same hole drilled twice.
      {"excellon_repeated_hit.drl", false, {Hole({1, -1}, .0394), Hole({1, -1}, .0394), Hole({2, -1}, .0394)}},
  };
  const TValueUnit inch = uInch, metric = uMM;
  for (const TFile& f : files) {
    SCOPED_TRACE(f.Name);
    const std::string fn = DrillData + f.Name;
    int32_t m = 0, n = 0;
    TValueUnit header = uInch, data = uInch;
    TXYDataType zero = xyDecimal;
    TExcellonFormat fmt = efFormat1;
    ASSERT_TRUE(exc->IsExcellonFile(fn, m, n, header, data, zero, fmt, ccASCII));
    TVectCam cam;
    TVectStep& step = cam.CamSteps.emplace_back();
    step.StepName = "pcb";
    TVectLayer& lyr = step.StepLayers.emplace_back();
    ASSERT_TRUE(exc->LoadExcellon_TVectLayer(fn, lyr, m, n, header, data, zero, fmt, nullptr, ccASCII));
    const std::vector<TFeature> ours = Features(lyr);
    ExpectSameFeatures(ours, f.Want, 2e-6, 2e-6, "project");
    std::vector<TFeature> theirs;
    std::string said;
    ASSERT_TRUE(ReadWithGerbv(fn, dir.File(""), f.Metric ? GerbvMetricScale() : 1.0, theirs, said));
    ExpectSameFeatures(theirs, f.Want, 2e-6, 1e-4, "gerbv");

    struct TCopy {
      const char* Name;
      const TValueUnit* Unit;  // null: the Sieb & Meyer writer, in the layer's unit
    };
    for (const TCopy& c : {TCopy{"Excellon inch", &inch}, TCopy{"Excellon metric", &metric},
                           TCopy{"Sieb & Meyer", nullptr}}) {
      SCOPED_TRACE(c.Name);
      const std::string copy = dir.File("copy.drl");
      const bool copyMetric = c.Unit ? *c.Unit == uMM : f.Metric;
      TVectLayer back;
      if (c.Unit) {
        ASSERT_TRUE(exc->SaveExcellon_TVectCam(copy, cam, 0, 0, false, false, c.Unit, efFormat2));
        ASSERT_TRUE(exc->IsExcellonFile(copy, m, n, header, data, zero, fmt, ccASCII));
        ASSERT_TRUE(exc->LoadExcellon_TVectLayer(copy, back, m, n, header, data, zero, fmt, nullptr, ccASCII));
      } else {
        ASSERT_TRUE(sm->SaveSiebMeyer_TVectCam(copy, cam, 0, 0, false, nullptr, smFormat5000));
        TSiebMeyerFormat smFmt = smFormat1000;
        ASSERT_TRUE(sm->IsSiebMeyerFile(copy, m, n, header, data, zero, smFmt, ccASCII));
        ASSERT_TRUE(sm->LoadSiebMeyer_TVectLayer(copy, back, m, n, header, data, zero, smFmt, nullptr, ccASCII));
      }
      ExpectSameFeatures(Features(back), ours, 1e-5, 1e-5, "project's copy");
      std::vector<TFeature> copied;
      ASSERT_TRUE(ReadWithGerbv(copy, dir.File(""), copyMetric ? GerbvMetricScale() : 1.0, copied, said));
      ExpectSameFeatures(copied, ours, 1e-5, 1e-4, "gerbv's copy");
      ExpectGerbvQuiet(said);
      if (HasFailure()) {
        ADD_FAILURE() << "copy:\n" << ReadText(copy);
        return;
      }
    }
  }
}

}  // namespace
