/*
 * Tests for the Excellon drill writer and reader: each test builds a one-step job with the support
 * helpers, saves step 0, layer 0 through the shared manager into a temporary folder, and compares
 * the written header, tool table and body line by line. Output settings changed by a test
 * (omitting same coordinates, value type, digit counts, machine commands) persist on the manager,
 * so the fixture's TearDown restores them before the next test. The manager is also expected to
 * restore its digit counts and reset each symbol's Dummy mark to -1 after every save, including
 * saves that throw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "DrillWriterTestSupport.h"
#include "ReaderTestSupport.h"
#include "ServiceFrame.h"
#include "UserInteraction.h"
#include "VectDrillWriter.h"
#include "VectExcellonManager.h"
#include "VectTextSink.h"
#include "VectManager.h"
#include "VectSymbolCreator.h"

namespace {

using namespace reader_test;
using namespace drill_writer_test;
using Lines = std::vector<std::string>;

// Fixture that routes user prompts to a scripted interaction and wraps saving into a one-call
// helper returning the file's lines.
class ExcellonWriterTest : public ::testing::Test {
 protected:
  // Shared service reference, so settings changed on it outlive a single test unless TearDown
  // restores them.
  lumitra::TServiceRef<TVectExcellonManager> exc;
  // Temporary folder; dir.File gives a path inside it.
  TTempDir dir;
  TScriptedUserInteraction ui;

  // Installed before any save so that prompts raised while writing reach the scripted interaction.
  void SetUp() override { lumitra::SetUserInteraction(&ui); }
  // Output settings are restored while the interaction is still installed, and only then is it
  // cleared.
  void TearDown() override {
    RestoreExcellonOutput(*exc);
    lumitra::SetUserInteraction(nullptr);
  }

  // A null unit keeps the job's own unit; childs adds child-step placements and remain keeps tool
  // numbers taken from symbol names, as the tests further down show. Every call overwrites the
  // same out.drl, and a failed save is reported as a test failure but still reads whatever file
  // exists.
  Lines Save(TVectCam& cam, const TValueUnit* unit = nullptr, bool childs = false, bool remain = false,
             TExcellonFormat fmt = efFormat2) {
    const std::string fn = dir.File("out.drl");
    EXPECT_TRUE(exc->SaveExcellon_TVectCam(fn, cam, 0, 0, childs, remain, unit, fmt));
    return ReadLines(fn);
  }
};

// With no objects, the output is the header, the '%' end of header and M30; the chosen format
// changes only the FMAT line.
TEST_F(ExcellonWriterTest, EmptyLayerIsHeaderAndEnd) {
  TVectCam cam = MakeJob(uInch);
  EXPECT_EQ(Save(cam, nullptr, false, false, efFormat2), (Lines{"M48", "INCH,TZ", ";FILE_FORMAT=2:5", "FMAT,2", "%", "M30"}));
  EXPECT_EQ(Save(cam, nullptr, false, false, efFormat1), (Lines{"M48", "INCH,TZ", ";FILE_FORMAT=2:5", "FMAT,1", "%", "M30"}));
  // A new layer remembers the file it was saved to.
  EXPECT_EQ(Layer(cam).LyrFileName, dir.File("out.drl"));
}

// The job has one step and one layer, so -1 and 1 are out of range on either index; the call
// returns false before any file is created.
TEST_F(ExcellonWriterTest, StepOrLayerOutOfRangeWritesNothing) {
  TVectCam cam = MakeJob(uInch);
  const struct {
    int32_t step, lyr;
  } cases[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const auto& c : cases) {
    const std::string fn = dir.File("bad.drl");
    EXPECT_FALSE(exc->SaveExcellon_TVectCam(fn, cam, c.step, c.lyr, false, false, nullptr, efFormat2));
    EXPECT_FALSE(std::filesystem::exists(fn)) << c.step << "," << c.lyr;
  }
  // The SynTech writer refuses the out-of-range layer 3 in the same way.
  EXPECT_FALSE(exc->SaveSynTechAnc_TVectCam(dir.File("bad.anc"), cam, 0, 3, false, false, nullptr, efFormat1));
  EXPECT_FALSE(std::filesystem::exists(dir.File("bad.anc")));
}

// AddRound takes a radius, so 0.015 gives the 0.03000 diameter. With 2:5 digits and trailing zeros
// kept, 1.25 inch becomes 125000; the second hit shares X and writes only Y.
TEST_F(ExcellonWriterTest, HitsInchDefaultsOmitTheUnchangedAxis) {
  TVectCam cam = MakeJob(uInch);
  TVectLayer& lyr = Layer(cam);
  const int32_t t = AddRound(lyr, 0.015);
  AddHit(lyr, t, 1.25, 0.5);
  AddHit(lyr, t, 1.25, 0.75);
  AddHit(lyr, t, 1.25, 0.75);
  // The hole drilled twice at one place is written twice, in full.
  EXPECT_EQ(Save(cam), (Lines{"M48", "INCH,TZ", ";FILE_FORMAT=2:5", "FMAT,2", "T1C0.03000", "%", "T1", "X125000Y50000", "Y75000",
                              "X125000Y75000", "M30"}));
  // With omission off, every hit writes both axes.
  exc->SetOmitSameXY(false);
  EXPECT_EQ(Body(Save(cam)), (Lines{"T1", "X125000Y50000", "X125000Y75000", "X125000Y75000", "M30"}));
  // Decimal output writes the same values with a decimal point instead of scaled integers.
  exc->SetOutputValueType(ntDecimal);
  EXPECT_EQ(Body(Save(cam)), (Lines{"T1", "X1.25000Y0.50000", "X1.25000Y0.75000", "X1.25000Y0.75000", "M30"}));
}

// Saving with another unit converts the tool sizes and coordinates, and the manager's digit
// settings are back at their defaults afterwards.
TEST_F(ExcellonWriterTest, OutputUnitConvertsAndTheDigitsAreGivenBack) {
  const TValueUnit mm = uMM, inch = uInch, mil = uMil;
  {
    TVectCam cam = MakeJob(uInch);
    TVectLayer& lyr = Layer(cam);
    AddHit(lyr, AddRound(lyr, 0.5), 1.0, 2.0);
    const Lines lines = Save(cam, &mm);
    EXPECT_EQ(lines[1], "METRIC,TZ,000.0000");
    EXPECT_EQ(lines[4], "T1C25.3998");
    EXPECT_EQ(Body(lines), (Lines{"T1", "X253998Y507996", "M30"}));
    // Defaults are 2 integral and 5 decimal digits; MultipleRate is 10 to the decimal count, here
    // 100000.
    EXPECT_EQ(exc->OutputIntegralNum(), 2);
    EXPECT_EQ(exc->OutputDecimalNum(), 5);
    EXPECT_EQ(exc->MultipleRate(), 100000.0);
    // Mils are written as inches.
    EXPECT_EQ(Save(cam, &mil)[1], "INCH,TZ");
  }
  {
    // A metric job with no output unit is written as metric; asked for inches it converts back to
    // 1 and 2 inches.
    TVectCam cam = MakeJob(uMM);
    TVectLayer& lyr = Layer(cam);
    AddHit(lyr, AddRound(lyr, 0.5), 25.3998, 50.7996);
    EXPECT_EQ(Save(cam)[1], "METRIC,TZ,000.0000");
    const Lines lines = Save(cam, &inch);
    EXPECT_EQ(lines[1], "INCH,TZ");
    EXPECT_EQ(lines[2], ";FILE_FORMAT=2:5");
    EXPECT_EQ(Body(lines), (Lines{"T1", "X100000Y200000", "M30"}));
  }
  // Fewer digits than the metric integer part needs leave no decimals.
  exc->SetOutputIntegralNum(2);
  // Zero decimals leave the metric format line as 000. with nothing after the point, and the
  // setting stays 0 after the save.
  exc->SetOutputDecimalNum(0);
  TVectCam cam = MakeJob(uMM);
  EXPECT_EQ(Save(cam)[1], "METRIC,TZ,000.");
  EXPECT_EQ(exc->OutputDecimalNum(), 0);
}

// The folder does not exist, so opening the file throws; digit settings, the 10^3 rate, the symbol
// marks and the layer's empty file name must all survive the throw.
TEST_F(ExcellonWriterTest, AFailedSaveStillRestoresDigitsAndMarks) {
  TVectCam cam = MakeJob(uMM);
  TVectLayer& lyr = Layer(cam);
  AddHit(lyr, AddRound(lyr, 0.4), 1.0, 1.0);
  exc->SetOutputIntegralNum(4);
  exc->SetOutputDecimalNum(3);
  const std::string fn = dir.File("missing-folder/out.drl");
  EXPECT_THROW(exc->SaveExcellon_TVectCam(fn, cam, 0, 0, false, false, nullptr, efFormat2),
               lumitra::TFileWriteError);
  EXPECT_EQ(exc->OutputIntegralNum(), 4);
  EXPECT_EQ(exc->OutputDecimalNum(), 3);
  EXPECT_EQ(exc->MultipleRate(), 1000.0);
  EXPECT_EQ(lyr.LyrVectSymbols[0].Dummy, -1);
  EXPECT_TRUE(lyr.LyrFileName.empty());
}

// A layer read from Gerber merges equal round tools into one T1, so its second hit, on the same Y,
// writes only X; Excellon and new layers keep one tool per symbol.
TEST_F(ExcellonWriterTest, ToolSharingFollowsTheLayerSource) {
  const struct {
    TVectFileType source;
    Lines table;
    Lines body;
  } cases[] = {
      {vtGerber274X, {"T1C0.02000"}, {"T1", "X100000Y100000", "X200000", "M30"}},
      {vtExcellon, {"T1C0.02000", "T2C0.02000"}, {"T1", "X100000Y100000", "T2", "X200000Y100000", "M30"}},
      {vtNewCreated, {"T1C0.02000", "T2C0.02000"}, {"T1", "X100000Y100000", "T2", "X200000Y100000", "M30"}},
  };
  for (const auto& c : cases) {
    TVectCam cam = MakeJob(uInch, c.source);
    TVectLayer& lyr = Layer(cam);
    AddHit(lyr, AddRound(lyr, 0.01), 1.0, 1.0);
    AddHit(lyr, AddRound(lyr, 0.01), 2.0, 1.0);
    const Lines lines = Save(cam);
    EXPECT_EQ(Lines(lines.begin() + 4, lines.end() - static_cast<long>(c.body.size()) - 1), c.table) << c.source;
    EXPECT_EQ(Body(lines), c.body) << c.source;
    for (const TVectSymbol& s : lyr.LyrVectSymbols) EXPECT_EQ(s.Dummy, -1);
  }
}

// With remain set, a name of T or t followed by a whole number of 90 or above keeps that number;
// T89 and t1.5 do not, the second T95 is not given 95 again, and those symbols are numbered T2 to
// T5.
TEST_F(ExcellonWriterTest, NamesKeepToolNumbersOfNinetyAndAbove) {
  TVectCam cam = MakeJob(uInch);
  TVectLayer& lyr = Layer(cam);
  AddHit(lyr, AddRound(lyr, 0.01, "T95"), 1.0, 1.0);
  AddHit(lyr, AddRound(lyr, 0.02, "T89"), 2.0, 1.0);
  AddHit(lyr, AddRound(lyr, 0.03, "t1.5"), 3.0, 1.0);
  AddHit(lyr, AddRound(lyr, 0.04, "T2"), 4.0, 1.0);
  // A number already kept is not handed out twice.
  AddHit(lyr, AddRound(lyr, 0.05, "T95"), 5.0, 1.0);
  // The plain save below, without remain, numbers the five tools T1 to T5 in the order they were
  // added.
  const Lines kept = Save(cam, nullptr, false, true);
  EXPECT_EQ(Lines(kept.begin() + 4, kept.begin() + 10),
            (Lines{"T95C0.02000", "T2C0.04000", "T3C0.06000", "T4C0.08000", "T5C0.10000", "%"}));
  EXPECT_EQ(Body(kept), (Lines{"T95", "X100000Y100000", "T2", "X200000Y100000", "T3", "X300000Y100000", "T4",
                               "X400000Y100000", "T5", "X500000Y100000", "M30"}));
  const Lines plain = Save(cam);
  EXPECT_EQ(plain[4], "T1C0.02000");
  EXPECT_EQ(plain[8], "T5C0.10000");
}

// Skipped here: hits of a symbol marked ssHide, an object marked ssDel, a line with symbol -1, a
// hit of the nonexistent symbol 99, and a shape in a baNot boolean layer. Only the hit at 5,5
// remains, and the hidden symbol gets no tool entry.
TEST_F(ExcellonWriterTest, HiddenDeletedForeignAndSymbollessObjectsAreNotWritten) {
  TVectCam cam = MakeJob(uInch);
  TVectLayer& lyr = Layer(cam);
  const int32_t hidden = AddRound(lyr, 0.01);
  lyr.LyrVectSymbols[static_cast<std::size_t>(hidden)].srStates.Include(ssHide);
  const int32_t t = AddRound(lyr, 0.02);
  AddHit(lyr, hidden, 1.0, 1.0);
  AddHit(lyr, t, 2.0, 2.0).objStates.Include(ssDel);
  AddLine(lyr, -1, {0, 0}, {1, 0});
  AddHit(lyr, 99, 3.0, 3.0);
  // A second boolean layer set to baNot, whose objects are clear areas rather than holes.
  TBooleanLayer& clear = lyr.LyrBlocks[0].lbBooleanLayers.emplace_back();
  clear.BLyrBool = baNot;
  TVectObject o;
  o.ObjType = otShape;
  o.objVectSymbId = t;
  o.Shape().oCXY = {4.0, 4.0};
  clear.BLyrObjects.Add(std::move(o));
  AddHit(lyr, t, 5.0, 5.0);
  const Lines lines = Save(cam);
  EXPECT_EQ(lines[4], "T1C0.04000");
  EXPECT_EQ(Body(lines), (Lines{"T1", "X500000Y500000", "M30"}));
}

// A line becomes a G85 slot, and a zero-length line is still written as one. A full circle becomes
// G84 with the path's diameter plus the tool's: 2*0.5 + 2*0.03125 = 1.0625, written as X106250. A
// quarter arc is routed as a G00 move to the start and then G02 to the end, with A giving the
// radius, 1.0.
TEST_F(ExcellonWriterTest, SlotsArcsAndCircles) {
  TVectCam cam = MakeJob(uInch);
  TVectLayer& lyr = Layer(cam);
  const int32_t t = AddRound(lyr, 0.03125);
  AddLine(lyr, t, {1, 2}, {3, 2});
  AddLine(lyr, t, {1, 2}, {1, 2});
  AddArc(lyr, t, {1.5, 2}, {1.5, 2}, {1, 2}, oCCW, leSqrFlat);
  AddArc(lyr, t, {2, 1}, {1, 2}, {1, 1}, oCW, leRound);
  const Lines body = Body(Save(cam));
  EXPECT_EQ(body, (Lines{"T1", "X100000Y200000G85X300000", "X100000Y200000G85X100000Y200000",
                         "X100000Y200000G84X106250", "G00X200000Y100000", "G02X100000Y200000A100000", "M30"}));
  // With omission off, the slot's end repeats its unchanged Y.
  exc->SetOmitSameXY(false);
  EXPECT_EQ(Body(Save(cam))[1], "X100000Y200000G85X300000Y200000");
}

// Radius 0.03125 gives a path diameter of 0.0625; adding the 0.02 tool diameter gives 0.0825,
// written as X8250.
TEST_F(ExcellonWriterTest, ACircleOfTheCannedSize) {
  TVectCam cam = MakeJob(uInch);
  TVectLayer& lyr = Layer(cam);
  const int32_t t = AddRound(lyr, 0.01);
  AddArc(lyr, t, {1.03125, 2}, {1.03125, 2}, {1, 2}, oCCW, leSqrFlat);
  // The circle cut: the tool's path and the tool's own diameter.
  EXPECT_EQ(Body(Save(cam))[1], "X100000Y200000G84X8250");
}

// Polyline points are offset by the hit's place, and the repeated point (1,0) is dropped. In these
// tests DCode 1 selects G41 and DCode 2 selects G42, while DCode 0 or the default adds no machine
// commands.
TEST_F(ExcellonWriterTest, RoutsSkipRepeatedPointsAndAddMachineCommands) {
  TVectCam cam = MakeJob(uInch);
  TVectLayer& lyr = Layer(cam);
  const int32_t p = AddPolyLine(lyr, 0.02, {{0, 0}, {1, 0}, {1, 0}, {1, 1}});
  AddHit(lyr, p, 1.0, 1.0).objDCode = 1;
  AddHit(lyr, p, 5.0, 0.0).objDCode = 0;
  const Lines lines = Save(cam);
  EXPECT_EQ(lines[4], "T1C0.02000");
  EXPECT_EQ(Body(lines), (Lines{"T1", "G00X100000Y100000", "G01X200000", "G01Y200000", "G00X500000Y0", "G01X600000",
                                "G01Y100000", "M30"}));
  // With machine commands on, the compensation code, F016 and M15 follow the G00 move and M17
  // closes the cut; the DCode 0 rout stays bare.
  exc->SetOutputMachineCommand(true);
  EXPECT_EQ(Body(Save(cam)),
            (Lines{"T1", "G00X100000Y100000", "G41", "F016", "M15", "G01X200000", "G01Y200000", "M17",
                   "G00X500000Y0", "G01X600000", "G01Y100000", "M30"}));
  exc->SetOutputMachineCommand(false);
  exc->SetOmitSameXY(false);
  EXPECT_EQ(Body(Save(cam))[2], "G01X200000Y100000");
}

TEST_F(ExcellonWriterTest, MixedPolyLinesRoutWithArcsAtTheirPlace) {
  TVectCam cam = MakeJob(uInch);
  TVectLayer& lyr = Layer(cam);
  const int32_t m = AddMixPolyLine(lyr, 0.02);
  AddHit(lyr, m, 0.0, 0.0).objDCode = 2;
  // The items stand relative to the object's place like any shape's.
  AddHit(lyr, m, 5.0, 0.0);
  exc->SetOutputMachineCommand(true);
  EXPECT_EQ(Body(Save(cam)), (Lines{"T1", "G00X0Y0", "G42", "F016", "M15", "G01X100000", "G02X200000Y100000I100000J0",
                                    "M17", "G00X500000Y0", "G01X600000", "G02X700000Y100000I100000J0", "M30"}));
}

// A 100000 by 100000 grid is 10^10 placements; the save throws instead of writing them, and still
// restores the decimal digits to 5 and the symbol marks to -1.
TEST_F(ExcellonWriterTest, AnEndlessBlockRepeatIsRefused) {
  TVectCam cam = MakeJob(uInch);
  TVectLayer& lyr = Layer(cam);
  AddHit(lyr, AddRound(lyr, 0.01), 0.0, 0.0);
  TStepRepeat grid = IdentityStepRepeat;
  grid.srNX = 100000;
  grid.srNY = 100000;
  grid.srDX = grid.srDY = 1.0;
  lyr.LyrBlocks[0].lbStepRepeats.push_back(grid);
  EXPECT_THROW(exc->SaveExcellon_TVectCam(dir.File("big.drl"), cam, 0, 0, false, false, nullptr, efFormat2),
               lumitra::TFileWriteError);
  EXPECT_EQ(exc->OutputDecimalNum(), 5);
  EXPECT_EQ(lyr.LyrVectSymbols[0].Dummy, -1);
}

// An oval becomes a slot along its longer side, with the shorter size as the tool radius. For
// sizes 0.05 and 0.02 at X 1.0 the ends lie 0.05 - 0.02 = 0.03 either side of the centre, so the
// slot runs from X97000 to X103000; a 90 degree rotation turns it to run along Y.
TEST_F(ExcellonWriterTest, OvalsBecomeSlotsAlongTheirLongerAxisAndTurnWithThem) {
  TVectCam cam = MakeJob(uInch);
  TVectLayer& lyr = Layer(cam);
  AddHit(lyr, AddOval(lyr, 0.05, 0.02), 1.0, 1.0);
  AddHit(lyr, AddOval(lyr, 0.02, 0.05), 2.0, 1.0);
  AddHit(lyr, AddOval(lyr, 0.05, 0.02, 90.0), 3.0, 1.0);
  const Lines lines = Save(cam);
  EXPECT_EQ(lines[4], "T1C0.04000");
  EXPECT_EQ(Body(lines), (Lines{"T1", "X97000Y100000G85X103000", "T2", "X200000Y97000G85Y103000", "T3",
                                "X300000Y97000G85Y103000", "M30"}));
}

// A hit whose DCode is the negative index of a text symbol named M97_98 writes that text as an M97
// line just before its coordinates.
TEST_F(ExcellonWriterTest, CannedTextLineComesBeforeItsHit) {
  TVectCam cam = MakeJob(uInch, vtExcellon);
  TVectLayer& lyr = Layer(cam);
  const int32_t t = AddRound(lyr, 0.01);
  TVectSymbol text;
  TVectManager::Create_TVectSymbol(text, "M97_98", stText, 0);
  text.Text().pText = std::string("LOT$$7");
  text.Text().txFontSource = fsOSFont;
  const int32_t ti = AddSymbol(lyr, std::move(text));
  AddHit(lyr, t, 1.0, 1.0);
  AddHit(lyr, t, 1.0, 1.0).objDCode = -ti;
  EXPECT_EQ(Body(Save(cam)), (Lines{"T1", "X100000Y100000", "M97,LOT$$7", "X100000Y100000", "M30"}));
}

TEST_F(ExcellonWriterTest, BlockRepeatsAndChildPlacements) {
  // A layer read from Gerber: equal holes share a tool, so under that tool
  // the child placements come first and the main step's holes last.
  TVectCam cam = MakeJob(uInch, vtGerber274X);
  // The second step is a copy of a fresh job's only step, renamed so the placement can refer to
  // it.
  cam.CamSteps.push_back(MakeJob(uInch).CamSteps[0]);
  cam.CamSteps[1].StepName = "child";
  TVectLayer& child = Layer(cam, 1);
  AddHit(child, AddRound(child, 0.01), 0.0, 0.0);
  TStepRepeat grid = IdentityStepRepeat;
  grid.srNX = 1;
  grid.srNY = 3;
  grid.srDY = 2.0;
  child.LyrBlocks[0].lbStepRepeats.push_back(grid);
  TVectLayer& main = Layer(cam);
  AddHit(main, AddRound(main, 0.01), 7.0, 7.0);
  TChildStepRepeat placed;
  placed.srChildStepName = "child";
  placed.srParentStepName = "pcb";
  TStepRepeat at = IdentityStepRepeat;
  at.srShiftXY = {10.0, 0.0};
  placed.srStepRepeats.push_back(at);
  at.srShiftXY = {20.0, 0.0};
  placed.srStepRepeats.push_back(at);
  cam.CamSteps[0].StepChildSteps.push_back(placed);

  // Child placements at X 10 and 20, each repeated at Y 0, 2 and 4, come under T1 before the main
  // hole; without childs only the main hole is written.
  const Lines withChilds = Save(cam, nullptr, true);
  EXPECT_EQ(Lines(withChilds.begin() + 4, withChilds.begin() + 6), (Lines{"T1C0.02000", "%"}));
  EXPECT_EQ(Body(withChilds), (Lines{"T1", "X1000000Y0", "Y200000", "Y400000", "X2000000Y0", "Y200000", "Y400000",
                                     "X700000Y700000", "M30"}));
  EXPECT_EQ(Body(Save(cam)), (Lines{"T1", "X700000Y700000", "M30"}));
  for (const TVectStep& s : cam.CamSteps)
    for (const TVectSymbol& symb : s.StepLayers[0].LyrVectSymbols) EXPECT_EQ(symb.Dummy, -1);
}

// Mirroring X turns the start (1,0) into (-1,0) and the counter-clockwise arc into a G02 move.
TEST_F(ExcellonWriterTest, MirroredPlacementTurnsArcsAndOffsetsTheOtherWay) {
  TVectCam cam = MakeJob(uInch);
  TVectLayer& lyr = Layer(cam);
  const int32_t t = AddRound(lyr, 0.01);
  AddArc(lyr, t, {1, 0}, {0, 1}, {0, 0}, oCCW, leRound);
  TStepRepeat mirror = IdentityStepRepeat;
  mirror.srMirrorX = true;
  lyr.LyrBlocks[0].lbStepRepeats.push_back(mirror);
  EXPECT_EQ(Body(Save(cam)), (Lines{"T1", "G00X-100000Y0", "G02X0Y100000A100000", "M30"}));
}

// Text made from strokes writes only G85 slots between the tool select and M30; the count is not
// checked.
TEST_F(ExcellonWriterTest, StrokeTextsBecomeOneSlotPerStroke) {
  TVectCam cam = MakeJob(uInch);
  TVectLayer& lyr = Layer(cam);
  TVectSymbol text;
  ASSERT_TRUE(TVectSymbolCreator::CreateOdbText(cam, text, "I", "", 0.1, 0.1));
  const int32_t ti = AddSymbol(Layer(cam), std::move(text));
  AddHit(lyr, ti, 1.0, 1.0);
  const Lines lines = Save(cam);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[4].rfind("T1C", 0), 0u) << lines[4];
  const Lines body = Body(lines);
  ASSERT_GE(body.size(), 3u);
  for (std::size_t i = 1; i + 1 < body.size(); ++i) EXPECT_NE(body[i].find("G85"), std::string::npos) << body[i];
}

// With two tools, progress is reported at 1 and 51 under the save's caption and ends with an empty
// caption at 0.
TEST_F(ExcellonWriterTest, ProgressNamesTheSaveAndEndsEmpty) {
  TVectCam cam = MakeJob(uInch);
  TVectLayer& lyr = Layer(cam);
  AddHit(lyr, AddRound(lyr, 0.01), 1, 1);
  AddHit(lyr, AddRound(lyr, 0.02), 2, 1);
  std::vector<std::pair<std::string, int>> calls;
  // The callback ignores its third argument.
  exc->SetOnRunningProgress([&](const std::string& c, uint8_t p, const void*) { calls.emplace_back(c, p); });
  Save(cam);
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{"Save ENC...", 1}, {"Save ENC...", 51}, {"", 0}}));
}

// Each unit is written, detected and loaded back, and the tools, hits and slot must match the
// originals to 1e-9.
TEST_F(ExcellonWriterTest, WrittenProgramReadsBackAsTheSameHolesAndTools) {
  const TValueUnit units[] = {uInch, uMM};
  for (TValueUnit unit : units) {
    SCOPED_TRACE(unit);
    TVectCam cam = MakeJob(unit);
    TVectLayer& lyr = Layer(cam);
    const int32_t a = AddRound(lyr, 0.4);
    const int32_t b = AddRound(lyr, 0.6);
    AddHit(lyr, a, 1.5, 2.25);
    AddHit(lyr, a, 12.75, 2.25);
    AddHit(lyr, b, 3.125, 40.5);
    AddLine(lyr, b, {5, 5}, {8, 5});
    const std::string fn = dir.File("round.drl");
    ASSERT_TRUE(exc->SaveExcellon_TVectCam(fn, cam, 0, 0, false, false, nullptr, efFormat2));

    // Start values differ from what detection should report, so the checks below prove detection
    // set them.
    int32_t M = 0, N = 0;
    TValueUnit header = uCM, data = uCM;
    TXYDataType zero = xyDecimal;
    TExcellonFormat fmt = efFormat1;
    ASSERT_TRUE(exc->IsExcellonFile(fn, M, N, header, data, zero, fmt, ccASCII));
    EXPECT_EQ(data, unit);
    EXPECT_EQ(fmt, efFormat2);
    TVectLayer back;
    // The loaded radii equal the radii given to AddRound, as the file stores diameters.
    ASSERT_TRUE(exc->LoadExcellon_TVectLayer(fn, back, M, N, header, data, zero, fmt, nullptr, ccASCII));
    ASSERT_EQ(back.LyrVectSymbols.size(), 2u);
    EXPECT_NEAR(back.LyrVectSymbols[0].Ellipse().ellipseRadX, 0.4, 1e-9);
    EXPECT_NEAR(back.LyrVectSymbols[1].Ellipse().ellipseRadX, 0.6, 1e-9);
    std::vector<std::pair<int32_t, TFPoint>> hits;
    std::vector<std::pair<TFPoint, TFPoint>> lines;
    for (const TLayerBlock& blk : back.LyrBlocks)
      for (const TVectObject* o = blk.lbBooleanLayers[0].BLyrObjects.head(); o; o = o->next) {
        if (o->ObjType == otShape) hits.emplace_back(o->objVectSymbId, o->Shape().oCXY);
        if (o->ObjType == otLine) lines.emplace_back(o->Line().oLineSXY, o->Line().oLineEXY);
      }
    ASSERT_EQ(hits.size(), 3u);
    const std::pair<int32_t, TFPoint> want[] = {{0, {1.5, 2.25}}, {0, {12.75, 2.25}}, {1, {3.125, 40.5}}};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(hits[i].first, want[i].first);
      EXPECT_NEAR(hits[i].second.X, want[i].second.X, 1e-9);
      EXPECT_NEAR(hits[i].second.Y, want[i].second.Y, 1e-9);
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].first.X, 5.0, 1e-9);
    EXPECT_NEAR(lines[0].second.X, 8.0, 1e-9);
    EXPECT_NEAR(lines[0].second.Y, 5.0, 1e-9);
  }
}

// A kept tool number needs one leading T or t, then an optional plus sign and a whole number that
// fits an int32_t. Trailing letters are allowed, but a decimal point, a doubled T, another letter
// or a missing number is refused.
TEST(DrillKeptToolNumber, ReadsOnlyALetterTAndAWholeNumber) {
  const struct {
    const char* name;
    bool ok;
    int32_t no;
  } cases[] = {{"T95", true, 95}, {"t90", true, 90}, {"T95A", true, 95}, {"T+91", true, 91}, {"TT95", false, 0},
               {"95", false, 0},  {"T", false, 0},   {"T1.5", false, 0}, {"T99999999999", false, 0}, {"X95", false, 0}};
  for (const auto& c : cases) {
    int32_t no = 0;
    EXPECT_EQ(lumitra::DrillKeptToolNumber(std::string(c.name), no), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(no, c.no) << c.name;
    }
  }
  int32_t no = 0;
  // No name at all is refused as well.
  EXPECT_FALSE(lumitra::DrillKeptToolNumber(std::nullopt, no));
}

}  // namespace
