// Small drill programs read as the format test guesses them, each held
// against the holes, slots and circles it drills (where gerbv and the
// format put them), then written and read back unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DrillReadTestSupport.h"
#include "ReaderTestSupport.h"
#include "ServiceFrame.h"
#include "UserInteraction.h"
#include "VectExcellonManager.h"
#include "VectSiebMeyerManager.h"

namespace {

using namespace drill_read_test;

TFeature Hole(double x, double y, double dia) {
  TFeature f;
  f.S = f.E = {x, y};
  f.Dia = dia;
  return f;
}

TFeature Circle(double x, double y, double dia, double radius) {
  TFeature f = Hole(x, y, dia);
  f.Radius = radius;
  return f;
}

struct TCase {
  const char* Name;
  std::string Text;
  std::vector<TFeature> Want;  // inch
  const char* Logged = nullptr;  // a log line that must be written
};

const double mm = 1.0 / 25.3998;

const std::vector<TCase>& Cases() {
  static const std::vector<TCase> cases = {
      // A pattern of two tools repeated by two M02 lines: every tool gets
      // every repeat (nine holes).
      {"pattern of two tools repeated twice",
       "M48\nINCH,TZ\nT1C0.010\nT2C0.020\n%\nM25\nT1\nX0Y0\nX2000Y0\nT2\nX0Y5000\nM01\nM02X10000Y0\nM02X10000Y0\nM08\nM30\n",
       {Hole(0, 0, .01), Hole(.2, 0, .01), Hole(1, 0, .01), Hole(1.2, 0, .01), Hole(2, 0, .01), Hole(2.2, 0, .01),
        Hole(0, .5, .02), Hole(1, .5, .02), Hole(2, .5, .02)}},
      // R3 after a hole drills three more.
      {"hole repeat",
       "M48\nINCH,TZ\nT1C0.010\n%\nT1\nX0Y0\nR3X1000\nM30\n",
       {Hole(0, 0, .01), Hole(.1, 0, .01), Hole(.2, 0, .01), Hole(.3, 0, .01)}},
      // A unit line without digits: inch 2.4, metric 3.3.
      {"inch without digits", "M48\nINCH,TZ\nT1C0.020\n%\nT1\nX9400Y9500\nM30\n", {Hole(.94, .95, .02)}},
      {"metric without digits", "M48\nMETRIC,TZ\nT1C0.800\n%\nT1\nX5000Y2500\nM30\n",
       {Hole(5 * mm, 2.5 * mm, .8 * mm)}},
      {"metric without digits, leading zeros kept", "M48\nMETRIC,LZ\nT1C0.800\n%\nT1\nX005Y0025\nM30\n",
       {Hole(5 * mm, 2.5 * mm, .8 * mm)}},
      // Coordinates that cannot be 3.3 leave the guess to their length.
      {"metric digits proven wrong", "M48\nMETRIC,TZ\nT1C0.800\n%\nT1\nX1234567Y10000\nM30\n",
       {Hole(123.4567 * mm, 1 * mm, .8 * mm)}},
      // The digits many CAD programs give in a comment.
      {"file format comment", "M48\n;FILE_FORMAT=2:5\nINCH,TZ\nT1C0.020\n%\nT1\nX12345Y100000\nM30\n",
       {Hole(.12345, 1, .02)}},
      // M71 switches the coordinates after it to millimetres.
      {"M71 in the body", "M48\nINCH\nT1C0.020\n%\nT1\nX1.0Y1.0\nM71\nX50.8Y50.8\nM72\nX3.0Y3.0\nM30\n",
       {Hole(1, 1, .02), Hole(50.8 * mm, 50.8 * mm, .02), Hole(3, 3, .02)}},
      // Incremental input from the header.
      {"ICI,ON", "M48\nINCH\nICI,ON\nT1C0.020\n%\nT1\nX1.0Y1.0\nX0.5\nY0.5\nM30\n",
       {Hole(1, 1, .02), Hole(1.5, 1, .02), Hole(1.5, 1.5, .02)}},
      {"ICI,OFF", "M48\nINCH\nICI,OFF\nT1C0.020\n%\nT1\nX1.0Y1.0\nX0.5\nM30\n",
       {Hole(1, 1, .02), Hole(.5, 1, .02)}},
      // Blanks between the words of a coordinate.
      {"blanks between words", "M48\nINCH\nT1C0.020\n%\nT1\nX2.0 Y2.0\nX 3.0\tY 1.0\nM30\n",
       {Hole(2, 2, .02), Hole(3, 1, .02)}},
      // A G84 circle of diameter 0.5 cut by a tool of 0.1: the tool's centre
      // runs at 0.2 from the circle's centre; the point stays current.
      {"canned circle", "M48\nINCH\nT1C0.100\n%\nT1\nX1.0Y1.0G84X0.5\nY2.0\nM30\n",
       {Circle(1, 1, .1, .2), Hole(1, 2, .1)}},
      // A declared T0 drills; an undeclared one drills nothing, and says so.
      {"declared T0", "M48\nINCH\nT0C0.006\nT1C0.012\n%\nT0\nX0.1Y0.1\nX0.2Y0.2\nT1\nX0.3Y0.3\nM30\n",
       {Hole(.1, .1, .006), Hole(.2, .2, .006), Hole(.3, .3, .012)}},
      {"undeclared T0", "M48\nINCH\nT1C0.012\n%\nT1\nX0.3Y0.3\nT0\nX0.1Y0.1\nM30\n", {Hole(.3, .3, .012)},
       "   ln:8, No tool T0 to drill with"},
      // A metric file that says so only by M71 (as Veribest writes them):
      // tool sizes in millimetres too.
      {"M71 only", "M48\nT01C.864\nT02C1.092\n%\nG90\nM71\nG93X000000Y000000\nG05\nT01\nX40500Y6270\nT02\nY3730\nM30\n",
       {Hole(40.5 * mm, 6.27 * mm, .864 * mm), Hole(40.5 * mm, 3.73 * mm, 1.092 * mm)}},
      // Lines the format test cannot read are logged, never shown.
      {"unreadable lines", "M48\nINCH\nT1C0.020\nT,AB\nM1.5\n%\nT1\nX1.0Y1.0\nM30\n", {Hole(1, 1, .02)},
       "   ln:4, T,AB"},
  };
  return cases;
}

class DrillFileCasesTest : public ExcellonServiceTest {
 protected:
  // The file read as the format test guesses it.
  bool Read(const std::string& fn, TVectLayer& lyr) {
    int32_t m = 0, n = 0;
    TValueUnit header = uInch, data = uInch;
    TXYDataType zero = xyDecimal;
    TExcellonFormat fmt = efFormat1;
    exc->IsExcellonFile(fn, m, n, header, data, zero, fmt, ccASCII);
    return exc->LoadExcellon_TVectLayer(fn, lyr, m, n, header, data, zero, fmt, nullptr, ccASCII);
  }
};

TEST_F(DrillFileCasesTest, EachFileDrillsWhereItSays) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    log.clear();
    TVectLayer lyr;
    ASSERT_TRUE(Read(dir.Write("case.drl", c.Text), lyr));
    std::vector<TFeature> got = Features(lyr);
    std::vector<TFeature> want = c.Want;
    ExpectSameFeatures(got, want, 1e-6, 1e-6, c.Name);
    // Circles carry the radius of the tool's path.
    SortFeatures(got);
    SortFeatures(want);
    for (std::size_t i = 0; i < got.size() && got.size() == want.size(); ++i)
      EXPECT_NEAR(got[i].Radius, want[i].Radius, 1e-6) << i;
    if (c.Logged) {
      EXPECT_TRUE(Logged(c.Logged)) << c.Logged;
    }
  }
  EXPECT_TRUE(ui.Messages.empty());
}

// What the project writes it reads back as it was: holes, slots and
// circles (their size included) in place.
TEST_F(DrillFileCasesTest, WrittenFilesReadBackTheSame) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    TVectCam cam;
    TVectStep& step = cam.CamSteps.emplace_back();
    step.StepName = "pcb";
    ASSERT_TRUE(Read(dir.Write("case.drl", c.Text), step.StepLayers.emplace_back()));
    const std::vector<TFeature> first = Features(step.StepLayers[0]);
    const std::string fn = dir.File("again.drl");
    ASSERT_TRUE(exc->SaveExcellon_TVectCam(fn, cam, 0, 0, false, false, nullptr, efFormat2));
    TVectLayer again;
    ASSERT_TRUE(Read(fn, again));
    std::vector<TFeature> got = Features(again);
    std::vector<TFeature> want = first;
    ExpectSameFeatures(got, want, 1e-5, 1e-5, c.Name);
    SortFeatures(got);
    SortFeatures(want);
    for (std::size_t i = 0; i < got.size() && got.size() == want.size(); ++i)
      EXPECT_NEAR(got[i].Radius, want[i].Radius, 1e-5) << i;
  }
}

// The Sieb & Meyer reader shares the pattern, repeat and unit rules.
TEST_F(DrillFileCasesTest, SiebMeyerReaderDrillsTheSame) {
  lumitra::TServiceRef<TVectSiebMeyerManager> sm;
  for (const char* name : {"pattern of two tools repeated twice", "hole repeat", "M71 in the body",
                           "blanks between words", "declared T0", "canned circle"}) {
    SCOPED_TRACE(name);
    const auto it = std::find_if(Cases().begin(), Cases().end(), [&](const TCase& c) { return std::string(c.Name) == name; });
    ASSERT_NE(it, Cases().end());
    const std::string fn = dir.Write("sm.drl", it->Text);
    int32_t m = 0, n = 0;
    TValueUnit header = uInch, data = uInch;
    TXYDataType zero = xyDecimal;
    TSiebMeyerFormat fmt = smFormat1000;
    sm->IsSiebMeyerFile(fn, m, n, header, data, zero, fmt, ccASCII);
    TVectCam cam;
    TVectStep& step = cam.CamSteps.emplace_back();
    step.StepName = "pcb";
    TVectLayer& lyr = step.StepLayers.emplace_back();
    ASSERT_TRUE(sm->LoadSiebMeyer_TVectLayer(fn, lyr, m, n, header, data, zero, fmt, nullptr, ccASCII));
    ExpectSameFeatures(Features(lyr), it->Want, 1e-6, 1e-6, name);
    // And what the Sieb & Meyer writer makes of it reads back the same.
    const std::string again = dir.File("sm-again.drl");
    ASSERT_TRUE(sm->SaveSiebMeyer_TVectCam(again, cam, 0, 0, false, nullptr, smFormat5000));
    sm->IsSiebMeyerFile(again, m, n, header, data, zero, fmt, ccASCII);
    TVectLayer back;
    ASSERT_TRUE(sm->LoadSiebMeyer_TVectLayer(again, back, m, n, header, data, zero, fmt, nullptr, ccASCII));
    ExpectSameFeatures(Features(back), it->Want, 1e-5, 1e-5, name);
  }
}

}  // namespace
