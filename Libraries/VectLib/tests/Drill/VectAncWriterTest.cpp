/*
 * Tests the SynTech ANC writer of the Excellon service by building a job with MakeJob, adding
 * tools and objects to its layer, saving it through the fixture's Save and comparing the read-back
 * lines with expected text. Expected output is assembled from the shared Preamble, Closing and
 * PathStart blocks. Cutting cuts the header and closing away, so most tests compare only the tool
 * part. The fixture installs a scripted user on setup and calls RestoreExcellonOutput on teardown,
 * so setting changes made in one test are undone before the next.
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
#include "VectTextSink.h"
#include "VectSymbolCreator.h"

namespace {

using namespace reader_test;
using namespace drill_writer_test;
using Lines = std::vector<std::string>;

// Cutting finds the tool part by the "G90 G54" line, so it must stay the last preamble line.
const Lines Preamble{" ", "G90 G40 G49", "G90 G53 Z0", "G90 G54"};
// Cutting drops exactly this many lines from the end of a file.
const Lines Closing{"G0 Z25.", "G90 G53 Z0 M09", "G90 G53 Y0 M05", "M30", "%"};

// Each path of a tool starts with these lines, and the feed is written with a trailing period,
// e.g. feed 120 gives "G1 Z-1. F120.".
Lines PathStart(int tool, int feed = 0) {
  return {"G43 H" + std::to_string(tool), "M08", "G0 Z25.", "G0 Z10.", "G1 Z-1. F" + std::to_string(feed) + "."};
}

Lines Join(std::initializer_list<Lines> parts) {
  Lines r;
  for (const Lines& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

class AncWriterTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectExcellonManager> exc;
  TTempDir dir;
  TScriptedUserInteraction ui;

  void SetUp() override { lumitra::SetUserInteraction(&ui); }
  void TearDown() override {
    RestoreExcellonOutput(*exc);
    lumitra::SetUserInteraction(nullptr);
  }

  // A null unit lets the writer choose its unit, which the tests show is metric even for an inch
  // layer. The save result is only checked with EXPECT, so a failed save still returns whatever
  // lines can be read.
  Lines Save(TVectCam& cam, const TValueUnit* unit = nullptr) {
    const std::string fn = dir.File("out.anc");
    EXPECT_TRUE(exc->SaveSynTechAnc_TVectCam(fn, cam, 0, 0, false, false, unit, efFormat2));
    return ReadLines(fn);
  }
  // The lines of the tool part: after the preamble, before the closing.
  static Lines Cutting(const Lines& lines) {
    const auto b = std::find(lines.begin(), lines.end(), "G90 G54");
    // A missing preamble marker or a too-short file gives an empty list, so the comparison fails
    // instead of reading out of range.
    if (b == lines.end() || lines.size() < Closing.size()) return {};
    return Lines(b + 1, lines.end() - static_cast<long>(Closing.size()));
  }
};

TEST_F(AncWriterTest, EmptyLayerIsHeaderPreambleAndClosing) {
  TVectCam cam = MakeJob(uInch);
  const Lines lines = Save(cam);
  // The 13 lines are file name, date, cycle time, unit, the 4 preamble lines and the 5 closing
  // lines, with no tool part.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "(FILE NAME = Drill)");
  EXPECT_EQ(lines[1].rfind("(CREATE DATE = ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[1].back(), ')');
  EXPECT_EQ(Lines(lines.begin() + 2, lines.end()),
            Join({{"(CYCLE TIME = )", "(METRIC,TZ,000.0000)"}, Preamble, Closing}));
  const TValueUnit inch = uInch;
  // Passing uInch changes the unit line to INCH with 2 integer and 5 decimal digits.
  EXPECT_EQ(Save(cam, &inch)[3], "(INCH,TZ,00.00000)");
}

TEST_F(AncWriterTest, ALineIsOneCutWithTheToolsPathStart) {
  TVectCam cam = MakeJob(uMM);
  TVectLayer& lyr = Layer(cam);
  AddLine(lyr, AddRound(lyr, 0.4), {0, 0}, {10, 0});
  std::vector<std::string> captions;
  exc->SetOnRunningProgress([&](const std::string& c, uint8_t, const uint32_t*) { captions.push_back(c); });
  const Lines lines = Save(cam);
  exc->SetOnRunningProgress(nullptr);
  // The progress callback receives the "Save ANC..." caption and then an empty caption.
  EXPECT_EQ(captions, (std::vector<std::string>{"Save ANC...", ""}));
  EXPECT_EQ(lines[4], "(T1 - DIA. = 0.8000 MM)");
  EXPECT_EQ(Cutting(lines), Join({{"T1 (T1 - DIA = 0.8000)", "M03 S33000", "G0 X0.0000 Y0.0000"}, PathStart(1),
                                  {"G1 X10.0000", "M09"}}));
  exc->SetOmitSameXY(false);
  EXPECT_EQ(Cutting(Save(cam)), Join({{"T1 (T1 - DIA = 0.8000)", "M03 S33000", "G0 X0.0000 Y0.0000"}, PathStart(1),
                                      {"G1 X10.0000 Y0.0000", "M09"}}));
}

TEST_F(AncWriterTest, SettingsReadAsBeforeAfterSuccessAndFailure) {
  TVectCam cam = MakeJob(uMM);
  TVectLayer& lyr = Layer(cam);
  AddHit(lyr, AddRound(lyr, 0.4), 1, 1);
  exc->SetOutputMachineCommand(false);
  exc->SetOutputValueType(ntIntegral);
  exc->SetOutputIntegralNum(4);
  exc->SetOutputDecimalNum(2);
  auto expectUnchanged = [&] {
    EXPECT_FALSE(exc->OutputMachineCommand());
    EXPECT_EQ(exc->OutputValueType(), ntIntegral);
    EXPECT_EQ(exc->OutputIntegralNum(), 4);
    EXPECT_EQ(exc->OutputDecimalNum(), 2);
    EXPECT_EQ(exc->MultipleRate(), 100.0);
  };
  // 4 + 2 digits: metric output writes 3 decimals while the call runs.
  EXPECT_EQ(Save(cam)[3], "(METRIC,TZ,000.000)");
  expectUnchanged();
  // An unwritable path throws, and the settings and the symbol's Dummy must still be as before.
  EXPECT_THROW(exc->SaveSynTechAnc_TVectCam(dir.File("no/such.anc"), cam, 0, 0, false, false, nullptr, efFormat1),
               lumitra::TFileWriteError);
  expectUnchanged();
  EXPECT_EQ(lyr.LyrVectSymbols[0].Dummy, -1);
}

TEST_F(AncWriterTest, HitsAndCirclesKeepTheExcellonForm) {
  TVectCam cam = MakeJob(uInch);
  TVectLayer& lyr = Layer(cam);
  const int32_t t = AddRound(lyr, 0.01);
  AddHit(lyr, t, 1.0, 2.0);
  AddHit(lyr, t, 1.0, 3.0);
  // The arc has equal start and end, so it is a full circle. It is written as the centre followed
  // by G84 and the diameter: 0.02 inch × 25.3998 = 1.0160.
  AddArc(lyr, t, {1.01, 2}, {1.01, 2}, {1, 2}, oCCW, leSqrFlat);
  // An inch layer written without a unit comes out in millimetres.
  const Lines cut = Cutting(Save(cam));
  // The first two cut lines (tool select and spindle) are skipped. With omission on, the
  // coordinates are space-separated; with omission off, they are written joined.
  EXPECT_EQ(Lines(cut.begin() + 2, cut.end()),
            (Lines{"X25.3998 Y50.7996", "Y76.1994", "X25.3998 Y50.7996G84X1.0160"}));
  exc->SetOmitSameXY(false);
  const Lines full = Cutting(Save(cam));
  EXPECT_EQ(Lines(full.begin() + 2, full.end()),
            (Lines{"X25.3998Y50.7996", "X25.3998Y76.1994", "X25.3998Y50.7996G84X1.0160"}));
}

TEST_F(AncWriterTest, FeedsComeFromTheToolTableRoundedHalfToEven) {
  const struct {
    double feed;
    int written;
  } cases[] = {{0.0, 0}, {2.5, 2}, {3.5, 4}, {120.4, 120}};
  for (const auto& c : cases) {
    TConstNcTools tools{};
    tools[1].ncFeed = c.feed;
    exc->SetNcTools(tools);
    TVectCam cam = MakeJob(uMM);
    TVectLayer& lyr = Layer(cam);
    AddLine(lyr, AddRound(lyr, 0.4), {0, 0}, {0, 5});
    const Lines cut = Cutting(Save(cam));
    ASSERT_GE(cut.size(), 8u);
    // Index 7 is the plunge line: tool, spindle and rapid lines come first, followed by four
    // PathStart lines.
    EXPECT_EQ(cut[7], "G1 Z-1. F" + std::to_string(c.written) + ".") << c.feed;
  }
}

TEST_F(AncWriterTest, ArcsPolyLinesAndMixedPaths) {
  TVectCam cam = MakeJob(uMM);
  TVectLayer& lyr = Layer(cam);
  const int32_t t = AddRound(lyr, 0.5);
  AddArc(lyr, t, {1, 0}, {0, 1}, {0, 0}, oCCW, leRound);
  // The repeated vertex {1,0} produces no extra move. Later moves omit G1 because the plunge
  // already set it.
  const int32_t p = AddPolyLine(lyr, 0.6, {{0, 0}, {1, 0}, {1, 0}, {1, 1}});
  AddHit(lyr, p, 0.0, 0.0);
  AddHit(lyr, AddMixPolyLine(lyr, 0.8), 0.0, 0.0);
  const Lines cut = Cutting(Save(cam));
  EXPECT_EQ(cut, Join({{"T1 (T1 - DIA = 1.0000)", "M03 S33000", "G0 X1.0000 Y0.0000"}, PathStart(1),
                       {"G3 X0.0000 Y1.0000 R1.0000", "M09", "T2 (T2 - DIA = 0.6000)", "M03 S33000",
                        "G0 X0.0000 Y0.0000"},
                       PathStart(2),
                       {"X1.0000", "Y1.0000", "M09", "T3 (T3 - DIA = 0.8000)", "M03 S33000", "G0 X0.0000 Y0.0000"},
                       PathStart(3), {"G1 X1.0000", "G2 X2.0000 Y1.0000 R1.0000", "M09"}}));
}

TEST_F(AncWriterTest, AStrokeTextIsOnePathPerStrokeWithOneCoolantOff) {
  TVectCam cam = MakeJob(uInch);
  TVectLayer& lyr = Layer(cam);
  TVectSymbol text;
  ASSERT_TRUE(TVectSymbolCreator::CreateOdbText(cam, text, "EH", "", 0.1, 0.1));
  AddHit(lyr, AddSymbol(lyr, std::move(text)), 1.0, 1.0);
  const Lines cut = Cutting(Save(cam));
  const auto count = [&](const std::string& prefix) {
    return std::count_if(cut.begin(), cut.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_GE(count("G0 X"), 3);
  // Each stroke of the text starts its own path with a rapid move and a tool offset, but coolant
  // is switched off only once, at the end of the tool.
  EXPECT_EQ(count("G0 X"), count("G43 H1"));
  EXPECT_EQ(count("M09"), 1);
  EXPECT_EQ(cut.back(), "M09");
}

}  // namespace
