/*
 * Drives the IPC-356 netlist service through its format test (IsIPC356File), its reader
 * (LoadIPC356_TVectLayer) and its saver, checking the layers, symbols, objects, adjacency lists,
 * log lines and progress calls each one produces. Rec and Pad build records in fixed columns,
 * Lines joins them with CR LF, and the fixture writes them to a temporary file or reads fixture
 * files under DataDir. SetUp installs a recording user interaction and a log callback, and
 * TearDown removes them, so each test sees only its own messages. In customary-unit files a
 * coordinate counts 0.0001 inch, so X+001000 reads as 0.1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "ReaderTestSupport.h"
#include "M2dUnitSwitcher.h"
#include "ServiceFrame.h"
#include "UserInteraction.h"
#include "VectIpc356Manager.h"
#include "VectManager.h"

namespace {

using namespace reader_test;

// Fixture files come from the folder named by the LUMITRA_TEST_DATA macro.
const std::string DataDir = std::string(LUMITRA_TEST_DATA) + "/ipc356/";

// A record with each text placed at its 1-based column, blanks between.
std::string Rec(std::initializer_list<std::pair<int, std::string>> aFields) {
  // Fields are written in the order given. The line only grows, padded with blanks, and a later
  // field overwrites any text it overlaps: {{1, "317"}, {4, "NET1"}, {21, "U1"}} gives "317NET1",
  // blanks up to column 20, then "U1" in columns 21-22.
  std::string line;
  for (const auto& [col, text] : aFields) {
    const std::size_t at = static_cast<std::size_t>(col - 1);
    if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
  }
  return line;
}

// Every line, the last one included, ends in CR LF; the byte counts in the progress test count
// these two bytes per line.
std::string Lines(const std::vector<std::string>& aLines) {
  std::string s;
  for (const std::string& l : aLines) s += l + "\r\n";
  return s;
}

// A pad record: code, net name, access code, X, Y and size fields as written.
std::string Pad(const std::string& aCode, const std::string& aNet, const std::string& aAccess, int aX, int aY,
                const std::string& aSize, const std::string& aExtra = "") {
  char xy[32];
  // Each coordinate is a sign and six digits, so 1000 and 2000 give "X+001000Y+002000", exactly
  // columns 42 to 57.
  std::snprintf(xy, sizeof xy, "X%+07dY%+07d", aX, aY);
  // Record code at 1-3, net from 4, reference "U1" at 21, pin "-1" at 27, access code at 39-41,
  // coordinates at 42, size at 58 and the extra text, a solder mask code here, at 73.
  return Rec({{1, aCode}, {4, aNet}, {21, "U1"}, {27, "-1"}, {39, aAccess}, {42, xy}, {58, aSize}, {73, aExtra}});
}

// Keeps every text passed to ShowMessage so tests can compare the shown lines; the scripted base
// supplies the BusyDepth counter read after runs.
class RecordingUI : public TScriptedUserInteraction {
 public:
  std::vector<std::string> Messages;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
};

class Ipc356Test : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectIPC356Manager> ipc;
  TTempDir dir;
  RecordingUI ui;
  std::vector<std::string> log;

  // The user interaction is set before any service call, so messages from the format test land in
  // ui.Messages, and log lines go to log.
  void SetUp() override {
    lumitra::SetUserInteraction(&ui);
    ipc->SetOnOutputLogInfo([this](const std::string& s) { log.push_back(s); });
  }
  // Both callbacks and the user interaction are cleared so the service keeps nothing that points
  // into this fixture after it is gone.
  void TearDown() override {
    ipc->SetOnOutputLogInfo(nullptr);
    ipc->SetOnRunningProgress(nullptr);
    lumitra::SetUserInteraction(nullptr);
  }

  struct TTest {
    bool Result = false;
    // -1 marks a layer count the format test never wrote.
    int32_t Layers = -1;
  };
  // Runs the format test with the outputs preset to other values; whatever the file, it must
  // report 2 integer and 4 decimal digits, inches and leading zeros omitted, so every call checks
  // those.
  TTest Detect(const std::string& aFile) {
    TTest t;
    int32_t m = 0, n = 0;
    TValueUnit u = uMM;
    TXYDataType xy = xyDecimal;
    t.Result = ipc->IsIPC356File(aFile, m, n, u, t.Layers, xy, ccASCII);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(u, uInch);
    EXPECT_EQ(xy, xyLeadZeroOmitted);
    return t;
  }

  // Reads into step 0 with the given unit, outer-layers-only and pads-only flags and optional
  // adjacency list, always as ASCII.
  bool Load(const std::string& aFile, TVectCam& aCam, TValueUnit aUnit = uInch, bool aOutOnly = false,
            bool aPadOnly = false, TAdjacencyNetsList* aAdj = nullptr) {
    return ipc->LoadIPC356_TVectLayer(aFile, aCam, 0, aUnit, aOutOnly, aPadOnly, aAdj, ccASCII);
  }
  bool LoadText(const std::vector<std::string>& aLines, TVectCam& aCam, TValueUnit aUnit = uInch,
                bool aOutOnly = false, bool aPadOnly = false, TAdjacencyNetsList* aAdj = nullptr) {
    // Each call overwrites t.ipc in the temporary folder.
    return Load(dir.Write("t.ipc", Lines(aLines)), aCam, aUnit, aOutOnly, aPadOnly, aAdj);
  }
};

std::vector<std::string> LayerNames(const TVectCam& aCam) {
  std::vector<std::string> names;
  // Names of the first step's layers in stored order; at(0) throws when the job has no step.
  for (const TVectLayer& l : aCam.CamSteps.at(0).StepLayers) names.push_back(l.LyrName);
  return names;
}

const TVectLayer& LayerNamed(const TVectCam& aCam, const std::string& aName) {
  for (const TVectLayer& l : aCam.CamSteps.at(0).StepLayers)
    if (l.LyrName == aName) return l;
  // A missing layer is recorded as a failure and a static empty layer is returned, so the caller's
  // reference stays valid and later checks fail rather than crash.
  ADD_FAILURE() << "no layer " << aName;
  static const TVectLayer none;
  return none;
}

// A round pad is a shape whose symbol is an stEllipse with the X radius half the diameter and the
// Y radius left at 0; the 1e-9 tolerance allows for unit conversion.
void ExpectRoundPad(const TVectLayer& aLayer, const TVectObject& aObj, double aX, double aY, double aDia,
                    int32_t aNet) {
  ASSERT_EQ(aObj.ObjType, otShape);
  EXPECT_NEAR(aObj.Shape().oCXY.X, aX, 1e-9);
  EXPECT_NEAR(aObj.Shape().oCXY.Y, aY, 1e-9);
  EXPECT_EQ(aObj.objExtInfo.oeNet, aNet);
  const TVectSymbol& s = SymbolOf(aLayer, aObj);
  ASSERT_EQ(s.srSymbTp, stEllipse);
  EXPECT_NEAR(s.Ellipse().ellipseRadX, aDia / 2.0, 1e-9);
  EXPECT_EQ(s.Ellipse().ellipseRadY, 0.0);
}

void ExpectSegment(const TVectObject& aObj, double aX1, double aY1, double aX2, double aY2) {
  ASSERT_EQ(aObj.ObjType, otLine);
  EXPECT_NEAR(aObj.Line().oLineSXY.X, aX1, 1e-9);
  EXPECT_NEAR(aObj.Line().oLineSXY.Y, aY1, 1e-9);
  EXPECT_NEAR(aObj.Line().oLineEXY.X, aX2, 1e-9);
  EXPECT_NEAR(aObj.Line().oLineEXY.Y, aY2, 1e-9);
}

// ---------------------------------------------------------------- service

TEST_F(Ipc356Test, SettingsHaveTheSharedDefaultsAndRules) {
  // Defaults: 2 integer and 5 decimal output digits, a multiplier of 10^5 = 100000 and a decimal
  // divisor of 10000.
  EXPECT_EQ(ipc->UnitFileName(), "VectIpc356Manage");
  EXPECT_EQ(ipc->OutputIntegralNum(), 2);
  EXPECT_EQ(ipc->OutputDecimalNum(), 5);
  EXPECT_EQ(ipc->MultipleRate(), 100000.0);
  EXPECT_EQ(ipc->OutputValueType(), ntIntegral);
  EXPECT_TRUE(ipc->OmitSameXY());
  EXPECT_EQ(ipc->FDecimalDiv, 10000.0);

  // An integer count of 1 reads back as 3, while 6 is kept as set.
  ipc->SetOutputIntegralNum(1);
  EXPECT_EQ(ipc->OutputIntegralNum(), 3);
  ipc->SetOutputIntegralNum(6);
  EXPECT_EQ(ipc->OutputIntegralNum(), 6);
  // MultipleRate follows the decimal count: 3 decimals give 10^3 = 1000.
  ipc->SetOutputDecimalNum(3);
  EXPECT_EQ(ipc->MultipleRate(), 1000.0);
  ipc->SetOutputDecimalNum(5);
  ipc->SetOutputIntegralNum(2);

  double v = 2.5;
  // The absolute helper leaves the value as read; the incremental one adds the step: 2.5 + 1.0 =
  // 3.5.
  TVectIPC356Manager::ValueIncreasing_Absolute(1.0, v);
  EXPECT_EQ(v, 2.5);
  TVectIPC356Manager::ValueIncreasing_Increasing(1.0, v);
  EXPECT_EQ(v, 3.5);
  ASSERT_TRUE(ipc->FStringToDecimalProc);
  // With 2 integer and 4 decimal digits, the last four digits of "12345" are decimals: 1.2345.
  ipc->FStringToDecimalProc("12345", 2, 4, v);
  EXPECT_DOUBLE_EQ(v, 1.2345);
}

// Ipc356RecordCode reads the code from columns 1 to 3 only. "3171234" is code 317 with a net named
// 1234. "1734" is refused and "0317NET1" fails on its first three characters. A plus sign may come
// before three digits but a minus may not, and a short code ended by a blank, "17 NET1", reads as
// 17.
TEST(Ipc356Layout, RecordCodesAndColumns) {
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"317NET1", 317}, {"017NET1", 17}, {"999", 999}, {"079NET4", 79}, {"+378", 378},
      {"318NET", -1},   {"NET317", -1},  {"", -1},      {"-317", -1},   {"17 NET1", 17},
      // The code ends at column 3: a net name may begin with a digit.
      {"3171234", 317}, {"3273VSB_OK", 327}, {"0171V8", 17}, {"9991", 999}, {"1734", -1},
      {"0317NET1", -1}};
  for (const auto& [line, code] : cases) {
    int32_t got = -1;
    const bool ok = lumitra::Ipc356RecordCode(line, got);
    EXPECT_EQ(ok, code >= 0) << line;
    if (ok) {
      EXPECT_EQ(got, code) << line;
    }
  }
  // Columns are 1-based. A column past the end reads as a blank, and a range is cut at the line's
  // end, reading as empty when it begins past it.
  EXPECT_EQ(lumitra::Ipc356Column("317", 3), '7');
  EXPECT_EQ(lumitra::Ipc356Column("317", 4), ' ');
  EXPECT_EQ(lumitra::Ipc356Columns("317NET5  A01", 10, 12), "A01");
  EXPECT_EQ(lumitra::Ipc356Columns("317NET5  A0", 10, 12), "A0");
  EXPECT_EQ(lumitra::Ipc356Columns("317", 10, 12), "");
}

// ---------------------------------------------------------------- format test

TEST_F(Ipc356Test, FormatTestFindsUnitsCodeAndLayerCount) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Lines;
    bool Result;
    int32_t Layers;
  };
  // Access codes and L fields set the layer count, at least 2: A05 gives 5, no access gives 2, L06
  // gives 6. The format test needs a customary-units line and a record code; SI units, a units
  // line alone or codes alone report false, though the count is still set.
  const std::vector<TCase> cases = {
      {"comment, job, units, A01 then A04",
       {"C  board", "P  JOB TEST", "P  UNITS CUST 0", Pad("317", "NET1", "A01", 0, 0, "X0100"),
        Pad("317", "NET2", "A04", 0, 0, "X0100"), Pad("317", "NET3", "A06", 0, 0, "X0100")},
       true,
       4},
      {"099 with A05", {"P  UNITS CUST 0", Pad("099", "NET1", "A05", 0, 0, "")}, true, 5},
      {"099 without access", {"P  UNITS CUST 0", Pad("099", "NET1", "", 0, 0, "")}, true, 2},
      {"378 on layer 6", {"P  UNITS CUST 1", Rec({{1, "378"}, {4, "NET1"}, {19, "L06"}, {23, "X0100 X0Y0"}})}, true, 6},
      {"lower-case units line", {"p  units cust 2", "999"}, true, 2},
      {"SI units", {"P  UNITS SI", Pad("317", "NET1", "A04", 0, 0, "X0100")}, false, 4},
      {"units only", {"P  UNITS CUST 0", "C  nothing else"}, false, 2},
      {"net name of digits", {"P  UNITS CUST 0", "3171234     U1"}, true, 2},
      {"net name beginning with a digit, A06",
       {"P  UNITS CUST 0", Pad("327", "3VSB_OK", "A06", 0, 0, "X0100")},
       true,
       6},
      {"codes only", {Pad("317", "NET1", "A04", 0, 0, "X0100")}, false, 4},
  };
  for (const TCase& c : cases) {
    const TTest t = Detect(dir.Write("f.ipc", Lines(c.Lines)));
    EXPECT_EQ(t.Result, c.Result) << c.Name;
    EXPECT_EQ(t.Layers, c.Layers) << c.Name;
  }
  // The first case stops at the record that settles the count.
  Detect(dir.Write("f.ipc", Lines(cases[0].Lines)));
  // The A04 record is the fifth line written, so the A06 record after it is never read.
  EXPECT_EQ(ipc->LineCounter(), 5);
}

TEST_F(Ipc356Test, FormatTestLooksAtNoMoreThan1001Lines) {
  // 999 filler lines put the units line at 1000 and the first record at 1001, the last line the
  // scan reads.
  const std::string units = "P  UNITS CUST 0";
  const std::string rec = Pad("317", "NET1", "A01", 0, 0, "X0100");
  std::vector<std::string> filler(999, "C  filler");

  // Units and code on lines 1000 and 1001: seen. The count stays 1, so the
  // scan runs to its limit.
  std::vector<std::string> lines = filler;
  lines.push_back(units);
  lines.push_back(rec);
  lines.push_back(Pad("317", "NET2", "A04", 0, 0, "X0100"));
  TTest t = Detect(dir.Write("a.ipc", Lines(lines)));
  EXPECT_TRUE(t.Result);
  EXPECT_EQ(t.Layers, 2);
  EXPECT_EQ(ipc->LineCounter(), 1001);

  // The code one line later is never seen.
  lines = filler;
  lines.push_back(units);
  lines.push_back("C  one more");
  lines.push_back(rec);
  t = Detect(dir.Write("b.ipc", Lines(lines)));
  EXPECT_FALSE(t.Result);
  EXPECT_EQ(ipc->LineCounter(), 1001);
}

// "AXY" is no layer number. The record is shown once exactly as it stands, with its two trailing
// blanks, and the scan goes on to the A04 record that sets the count to 4.
TEST_F(Ipc356Test, FormatTestShowsABadLayerNumberAndGoesOn) {
  const std::string bad = Pad("317", "NET1", "AXY", 0, 0, "X0100") + "  ";
  const TTest t =
      Detect(dir.Write("m.ipc", Lines({"P  UNITS CUST 0", bad, Pad("317", "NET2", "A04", 0, 0, "X0100")})));
  EXPECT_TRUE(t.Result);
  EXPECT_EQ(t.Layers, 4);
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0], bad);
}

TEST_F(Ipc356Test, FormatTestOfAMissingFile) {
  // Even for a missing file the test writes its fixed digits, unit and format and a layer count of
  // 0, and returns false.
  int32_t m = 0, n = 0, layers = 7;
  TValueUnit u = uMM;
  TXYDataType xy = xyDecimal;
  EXPECT_FALSE(ipc->IsIPC356File(dir.File("none.ipc"), m, n, u, layers, xy, ccEBCDIC_CP037));
  EXPECT_EQ(m, 2);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(u, uInch);
  EXPECT_EQ(layers, 0);
  EXPECT_EQ(xy, xyLeadZeroOmitted);
}

// The character code passed in picks the converter kept in FStringConvertProc; the progress
// callback gets one closing call with an empty caption.
TEST_F(Ipc356Test, FormatTestStoresTheConverterAndEndsItsProgressRun) {
  std::vector<std::string> captions;
  ipc->SetOnRunningProgress(
      [&](const std::string& c, std::uint8_t, const std::uint32_t*) { captions.push_back(c); });
  int32_t m = 0, n = 0, layers = 0;
  TValueUnit u = uInch;
  TXYDataType xy = xyDecimal;
  ipc->IsIPC356File(DataDir + "board4.ipc", m, n, u, layers, xy, ccEBCDIC_CP500);
  EXPECT_EQ(ipc->FStringConvertProc, TCrsFileManager::GetCharCodeConvertProc(ccEBCDIC_CP500));
  EXPECT_EQ(captions, std::vector<std::string>{""});
  ipc->IsIPC356File(DataDir + "board4.ipc", m, n, u, layers, xy, ccASCII);
  EXPECT_EQ(ipc->FStringConvertProc, &TCrsFileManager::String_Ascii_To_Ascii);
}

// ---------------------------------------------------------------- reading the fixture board

TEST_F(Ipc356Test, BoardGoesIntoTheLayersItNeeds) {
  // The adjacency list starts with an entry the read must replace; afterwards only the file's list
  // {1, 2, 3, 4} is left.
  TVectCam cam;
  TAdjacencyNetsList adj = {{99}};
  ASSERT_TRUE(Load(DataDir + "board4.ipc", cam, uInch, false, false, &adj));
  // The job takes the file's full path and its bare name, and gets one step named "Panel".
  EXPECT_EQ(cam.CamFullJobPath, DataDir + "board4.ipc");
  EXPECT_EQ(cam.CamName, "board4.ipc");
  ASSERT_EQ(cam.CamSteps.size(), 1u);
  EXPECT_EQ(cam.CamSteps[0].StepName, "Panel");
  // Layers appear only where the file puts something, in a fixed order: conductors, holes, masks,
  // outline, test-point maps, then buried spans. This board gives L2 nothing.
  EXPECT_EQ(LayerNames(cam), (std::vector<std::string>{"L1", "L3", "L4", "PTH", "NPTH", "CompSM", "Outline",
                                                        "Map_1", "Map_4", "IVH_2_3"}));
  struct TInfo {
    const char* Name;
    TOdbLayerContext Context;
    TOdbLayerType Type;
  };
  // Maps are miscellaneous layers with no ODB type; the others are board layers typed by their
  // role.
  for (const TInfo& i : {TInfo{"L1", lcBoard, ltSIGNAL}, TInfo{"L4", lcBoard, ltSIGNAL}, TInfo{"PTH", lcBoard, ltDRILL},
                         TInfo{"NPTH", lcBoard, ltDRILL}, TInfo{"CompSM", lcBoard, ltSOLDER_MASK},
                         TInfo{"Outline", lcBoard, ltROUT}, TInfo{"Map_1", lcMISC, ltNone},
                         TInfo{"IVH_2_3", lcBoard, ltDRILL}}) {
    const TVectLayer& l = LayerNamed(cam, i.Name);
    EXPECT_EQ(l.LyrOdbLayerInfo.ifContext, i.Context) << i.Name;
    EXPECT_EQ(l.LyrOdbLayerInfo.ifType, i.Type) << i.Name;
    EXPECT_EQ(l.LyrDataSource, vtNewCreated) << i.Name;
    EXPECT_EQ(l.LyrDataUnit, uInch) << i.Name;
    // No layer here gets start or end names, IVH_2_3 included, since its span touches neither face
    // of the four-layer board.
    EXPECT_EQ(l.LyrOdbLayerInfo.ifStartName, "") << i.Name;
    EXPECT_EQ(l.LyrOdbLayerInfo.ifEndName, "") << i.Name;
  }
  EXPECT_EQ(adj, (TAdjacencyNetsList{{1, 2, 3, 4}}));
}

// The fixture board read into inches.
class Ipc356BoardTest : public Ipc356Test {
 protected:
  // Each test reads the fixture board into inches afresh; a failed assert in SetUp keeps the test
  // body from running.
  TVectCam cam;
  void SetUp() override {
    Ipc356Test::SetUp();
    ASSERT_TRUE(Load(DataDir + "board4.ipc", cam));
  }
};

TEST_F(Ipc356BoardTest, PadsHolesAndMasks) {

  // NET5: a plated through hole with a round pad on both sides.
  const TVectLayer& l1 = LayerNamed(cam, "L1");
  const auto top = Objects(l1);
  ASSERT_EQ(top.size(), 4u);  // two pads, two conductor segments
  ExpectRoundPad(l1, *top[0], 1.0, 2.0, 0.06, 5);
  // Round symbols are named C plus the diameter in inches to four decimals.
  EXPECT_EQ(*SymbolOf(l1, *top[0]).srName, "C0.0600");
  const TVectLayer& pth = LayerNamed(cam, "PTH");
  ASSERT_EQ(Objects(pth).size(), 1u);
  // The hole sits at the pad's centre with its own drill diameter, 0.03 against the pad's 0.06.
  ExpectRoundPad(pth, *Objects(pth)[0], 1.0, 2.0, 0.03, 5);

  // NET6: a rectangular top pad turned by 90 degrees, opened in the top mask.
  const TVectObject& smd = *top[1];
  EXPECT_EQ(smd.objExtInfo.oeNet, 6);
  EXPECT_NEAR(smd.Shape().oCXY.X, 1.5, 1e-9);
  const TVectSymbol& rect = SymbolOf(l1, smd);
  ASSERT_EQ(rect.srSymbTp, stRect);
  // Rectangles are named R width x height, and the symbol keeps half of each: 0.05 / 2 = 0.025 and
  // 0.03 / 2 = 0.015.
  EXPECT_EQ(*rect.srName, "R0.0500x0.0300");
  EXPECT_NEAR(rect.Rect().rectRadX, 0.025, 1e-12);
  EXPECT_NEAR(rect.Rect().rectRadY, 0.015, 1e-12);
  // The turn is held by the object; the symbol stays as written.
  EXPECT_EQ(smd.objStepRepeat.srCcwRotDeg, 90.0);
  const TVectLayer& mask = LayerNamed(cam, "CompSM");
  // The mask opening reuses the pad's rectangle on CompSM and carries its net.
  ASSERT_EQ(Objects(mask).size(), 1u);
  EXPECT_EQ(Objects(mask)[0]->objExtInfo.oeNet, 6);
  EXPECT_EQ(SymbolOf(mask, *Objects(mask)[0]).srSymbTp, stRect);

  // NET7 (bottom, access 4, mask code 2: covered where it is): Ln only.
  const TVectLayer& l4 = LayerNamed(cam, "L4");
  const auto bottom = Objects(l4);
  ASSERT_EQ(bottom.size(), 2u);
  // The through pad of NET5 comes first on the bottom, as on the top.
  ExpectRoundPad(l4, *bottom[0], 1.0, 2.0, 0.06, 5);
  EXPECT_EQ(bottom[1]->objExtInfo.oeNet, 7);
  EXPECT_EQ(*SymbolOf(l4, *bottom[1]).srName, "R0.0400x0.0400");

  // NET8: an unplated hole without pad; NET9: two holes of one buried span.
  const TVectLayer& npth = LayerNamed(cam, "NPTH");
  ASSERT_EQ(Objects(npth).size(), 1u);
  ExpectRoundPad(npth, *Objects(npth)[0], 0.5, 0.5, 0.02, 8);
  const TVectLayer& ivh = LayerNamed(cam, "IVH_2_3");
  ASSERT_EQ(Objects(ivh).size(), 2u);
  // The two buried holes share a net and lie 0.1 apart.
  ExpectRoundPad(ivh, *Objects(ivh)[0], 0.6, 0.6, 0.01, 9);
  ExpectRoundPad(ivh, *Objects(ivh)[1], 0.7, 0.6, 0.01, 9);
  EXPECT_EQ(ivh.LyrVectSymbols.size(), 1u);  // equal holes share their symbol
}

TEST_F(Ipc356BoardTest, TestPointMaps) {
  // Each test point becomes a mark 0.003 inch across on the map of its side, whatever the size of
  // the pad under it.
  const TVectLayer& map1 = LayerNamed(cam, "Map_1");
  const auto top = Objects(map1);
  ASSERT_EQ(top.size(), 2u);
  ExpectRoundPad(map1, *top[0], 1.0, 2.0, 0.003, 5);
  EXPECT_EQ(top[0]->Shape().oPinNo, 1);
  EXPECT_FALSE(top[0]->objStates.Contains(ssFreezed));
  ExpectRoundPad(map1, *top[1], 1.5, 2.0, 0.003, 6);
  EXPECT_EQ(top[1]->Shape().oPinNo, 2);
  EXPECT_TRUE(top[1]->objStates.Contains(ssFreezed));  // marked "M": mid-net test point
  // All marks of a map share one symbol.
  EXPECT_EQ(map1.LyrVectSymbols.size(), 1u);

  const TVectLayer& map4 = LayerNamed(cam, "Map_4");
  const auto bottom = Objects(map4);
  ASSERT_EQ(bottom.size(), 2u);
  ExpectRoundPad(map4, *bottom[0], 1.0, 2.0, 0.003, 5);
  // NET7's bottom-only pad has a mark on Map_4 alone.
  ExpectRoundPad(map4, *bottom[1], 1.6, 2.1, 0.003, 7);
}

TEST_F(Ipc356BoardTest, ConductorsAndOutline) {
  const TVectLayer& l1 = LayerNamed(cam, "L1");
  const auto objs = Objects(l1);
  ASSERT_EQ(objs.size(), 4u);
  // "*" right in front of the fourth vertex ends the chain after the third.
  ExpectSegment(*objs[2], 0.0, 0.0, 0.1, 0.0);
  ExpectSegment(*objs[3], 0.1, 0.0, 0.1, 0.1);
  EXPECT_EQ(objs[2]->objExtInfo.oeNet, 5);
  EXPECT_EQ(*SymbolOf(l1, *objs[2]).srName, "C0.0100");
  // The chain on L1 is not flagged as a shape end, unlike the last segment of the inner chain
  // below.
  EXPECT_FALSE(objs[2]->Line().oLineIsShapeEnd);

  // An inner layer's conductor with a rectangular pen, continued by 078.
  const TVectLayer& l3 = LayerNamed(cam, "L3");
  const auto inner = Objects(l3);
  ASSERT_EQ(inner.size(), 2u);
  ExpectSegment(*inner[0], 0.0, 0.0, 0.3, 0.0);
  ExpectSegment(*inner[1], 0.3, 0.0, 0.3, 0.3);
  EXPECT_TRUE(inner[1]->Line().oLineIsShapeEnd);
  EXPECT_EQ(*SymbolOf(l3, *inner[1]).srName, "R0.0050x0.0020");

  // The outline: fields that leave a coordinate out keep the previous one.
  const TVectLayer& outline = LayerNamed(cam, "Outline");
  const auto edge = Objects(outline);
  ASSERT_EQ(edge.size(), 4u);
  ExpectSegment(*edge[0], 0.0, 0.0, 3.0, 0.0);
  ExpectSegment(*edge[1], 3.0, 0.0, 3.0, 3.0);
  ExpectSegment(*edge[2], 3.0, 3.0, 0.0, 3.0);
  ExpectSegment(*edge[3], 0.0, 3.0, 0.0, 0.0);
  // Outline segments belong to no net.
  for (const TVectObject* o : edge) EXPECT_EQ(o->objExtInfo.oeNet, -1);
  EXPECT_EQ(*SymbolOf(outline, *edge[0]).srName, "C0.0000");
  // The pen of no width counts as an empty symbol, yet it is held once.
  EXPECT_EQ(outline.LyrVectSymbols.size(), 1u);
  // The layer's extent takes in the outline's far corner at (3, 3).
  EXPECT_NEAR(outline.LyrMinMax.Right, 3.0, 1e-9);
  EXPECT_NEAR(outline.LyrMinMax.Top, 3.0, 1e-9);
}

TEST_F(Ipc356Test, OuterLayersOnlyAndPadsOnly) {
  TVectCam cam;
  // Outer layers only drops the inner conductor layer L3 and keeps everything else.
  ASSERT_TRUE(Load(DataDir + "board4.ipc", cam, uInch, true, false));
  EXPECT_EQ(LayerNames(cam), (std::vector<std::string>{"L1", "L4", "PTH", "NPTH", "CompSM", "Outline", "Map_1",
                                                        "Map_4", "IVH_2_3"}));
  EXPECT_EQ(Objects(LayerNamed(cam, "L1")).size(), 4u);

  TVectCam pads;
  // Pads only also drops L3 and the outline, and L1 keeps its pads but not its conductor segments.
  ASSERT_TRUE(Load(DataDir + "board4.ipc", pads, uInch, false, true));
  EXPECT_EQ(LayerNames(pads),
            (std::vector<std::string>{"L1", "L4", "PTH", "NPTH", "CompSM", "Map_1", "Map_4", "IVH_2_3"}));
  for (const TVectObject* o : Objects(LayerNamed(pads, "L1"))) EXPECT_EQ(o->ObjType, otShape);
}

TEST_F(Ipc356Test, LayersAreAppendedToEveryStep) {
  TVectCam cam;
  // Two steps and a layer exist before the read. Every step has the existing layer, and the read
  // adds its ten layers to every step, 11 each. Only step 1, the index passed, takes the objects;
  // step 0 gets the same layers empty.
  int32_t s = 0, l = 0;
  TVectManager::NewOneStep(cam, "Pcb", s);
  TVectManager::NewOneStep(cam, "Array", s);
  TVectManager::NewOneLayer(cam, "Existing", l);
  ASSERT_TRUE(ipc->LoadIPC356_TVectLayer(DataDir + "board4.ipc", cam, 1, uInch, false, false, nullptr, ccASCII));
  ASSERT_EQ(cam.CamSteps.size(), 2u);
  EXPECT_EQ(cam.CamSteps[0].StepLayers.size(), 11u);
  EXPECT_EQ(cam.CamSteps[1].StepLayers.size(), 11u);
  EXPECT_EQ(cam.CamSteps[1].StepLayers[1].LyrName, "L1");
  EXPECT_FALSE(Objects(cam.CamSteps[1].StepLayers[1]).empty());
  EXPECT_TRUE(Objects(cam.CamSteps[0].StepLayers[1]).empty());
}

// ---------------------------------------------------------------- an Allegro netlist

// The feature pad at (aX, aY) of a layer; null when there is none.
const TVectObject* PadAt(const TVectLayer& aLayer, double aX, double aY) {
  for (const TVectObject* o : Objects(aLayer))
    if (o->ObjType == otShape && std::abs(o->Shape().oCXY.X - aX) < 1e-9 && std::abs(o->Shape().oCXY.Y - aY) < 1e-9)
      return o;
  return nullptr;
}

std::vector<std::pair<double, double>> Positions(const TVectLayer& aLayer) {
  std::vector<std::pair<double, double>> out;
  // Positions of all objects in stored order, read as shapes.
  for (const TVectObject* o : Objects(aLayer)) out.emplace_back(o->Shape().oCXY.X, o->Shape().oCXY.Y);
  return out;
}

// 14 feature records of a ten-layer board written by Allegro: round pads,
// vias and tooling holes leave the height blank, two nets begin with a digit
// ("3273VSB_OK", "3175VSB_LSENB").
TEST_F(Ipc356Test, AllegroRoundFeaturesWithABlankHeight) {
  TVectCam cam;
  ASSERT_TRUE(Load(DataDir + "round_features_blank_y.ipc", cam));
  // No record of this file is logged as malformed, and no message is shown.
  for (const std::string& s : log) EXPECT_NE(s.rfind("   Line : ", 0), 0u) << s;
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_EQ(LayerNames(cam), (std::vector<std::string>{"L1", "L10", "PTH", "NPTH", "Map_1", "Map_10"}));

  // Every record marks its test points, in the order of the file.
  struct TRecord {
    double X, Y;
    bool Top, Bottom;
  };
  // Positions in file order; a record on both sides has a mark on each map.
  const std::vector<TRecord> records = {
      {2.7081, 1.55, true, false},   {3.1126, 1.7058, true, false}, {1.3563, 1.885, true, false},
      {1.2695, 1.8514, false, true}, {1.305, 1.845, true, true},    {1.2695, 1.9301, false, true},
      {1.33, 1.955, true, true},     {1.3563, 1.955, true, false},  {2.1661, 2.0118, true, false},
      {2.215, 2.1413, true, false},  {2.1449, 2.675, true, true},   {3.2551, 2.675, true, true},
      {2.895, 2.43, false, true},    {0.145, 0.57, true, true},
  };
  std::vector<std::pair<double, double>> top, bottom;
  for (const TRecord& r : records) {
    if (r.Top) top.emplace_back(r.X, r.Y);
    if (r.Bottom) bottom.emplace_back(r.X, r.Y);
  }
  ASSERT_EQ(top.size(), 11u);
  ASSERT_EQ(bottom.size(), 8u);
  // Compares in order, so the maps and conductor layers must keep the order of the file.
  const auto near = [](const std::vector<std::pair<double, double>>& a,
                       const std::vector<std::pair<double, double>>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::abs(a[i].first - b[i].first) > 1e-9 || std::abs(a[i].second - b[i].second) > 1e-9) return false;
    return true;
  };
  EXPECT_TRUE(near(Positions(LayerNamed(cam, "Map_1")), top));
  EXPECT_TRUE(near(Positions(LayerNamed(cam, "Map_10")), bottom));
  EXPECT_TRUE(near(Positions(LayerNamed(cam, "L1")), top));
  EXPECT_TRUE(near(Positions(LayerNamed(cam, "L10")), bottom));

  // The features with a blank height are round pads of their width.
  // (Net names carry no number but N26450509, whose column 7 begins 450509.)
  struct TRound {
    const char* Layer;
    double X, Y, Dia;
    int32_t Net;
  };
  for (const TRound& r :
       {TRound{"L1", 2.7081, 1.55, 0.011, -1}, TRound{"L1", 2.1661, 2.0118, 0.011, 450509},
        TRound{"L1", 1.305, 1.845, 0.016, -1}, TRound{"L10", 1.305, 1.845, 0.016, -1},
        TRound{"L1", 1.33, 1.955, 0.016, -1}, TRound{"L10", 1.33, 1.955, 0.016, -1},
        TRound{"L1", 0.145, 0.57, 0.016, -1}, TRound{"L10", 0.145, 0.57, 0.016, -1},
        TRound{"L1", 2.1449, 2.675, 0.031, -1}, TRound{"L10", 2.1449, 2.675, 0.031, -1},
        TRound{"L1", 3.2551, 2.675, 0.047, -1}, TRound{"L10", 3.2551, 2.675, 0.047, -1}}) {
    const TVectLayer& l = LayerNamed(cam, r.Layer);
    const TVectObject* o = PadAt(l, r.X, r.Y);
    ASSERT_NE(o, nullptr) << r.Layer << " " << r.X;
    ExpectRoundPad(l, *o, r.X, r.Y, r.Dia, r.Net);
  }
  // A sized feature stays a rectangle: the bottom pad of net 3VSB_OK.
  const TVectLayer& l10 = LayerNamed(cam, "L10");
  // A sized pad keeps its R180 turn on the object.
  const TVectObject* vsb = PadAt(l10, 2.895, 2.43);
  ASSERT_NE(vsb, nullptr);
  EXPECT_EQ(*SymbolOf(l10, *vsb).srName, "R0.0400x0.0400");
  EXPECT_EQ(vsb->objStepRepeat.srCcwRotDeg, 180.0);

  // Three vias (the last of net 5VSB_LSENB) and two tooling holes.
  const TVectLayer& pth = LayerNamed(cam, "PTH");
  const auto vias = Objects(pth);
  ASSERT_EQ(vias.size(), 3u);
  // Via holes carry their 0.008 drill while the pads around them are 0.016 across.
  ExpectRoundPad(pth, *vias[0], 1.305, 1.845, 0.008, -1);
  ExpectRoundPad(pth, *vias[1], 1.33, 1.955, 0.008, -1);
  ExpectRoundPad(pth, *vias[2], 0.145, 0.57, 0.008, -1);
  const TVectLayer& npth = LayerNamed(cam, "NPTH");
  const auto tooling = Objects(npth);
  ASSERT_EQ(tooling.size(), 2u);
  ExpectRoundPad(npth, *tooling[0], 2.1449, 2.675, 0.031, -1);
  // The second tooling hole's drill, 0.046, differs from its pad of 0.047.
  ExpectRoundPad(npth, *tooling[1], 3.2551, 2.675, 0.046, -1);
}

// ---------------------------------------------------------------- units

TEST_F(Ipc356Test, MillimetreFileReadsThousandths) {
  TVectCam mm;
  // In a millimetre file coordinates count thousandths of a millimetre, so the pad lies at (10,
  // -2.5) mm. Read into millimetres, nothing is scaled but the map mark, whose fixed 0.003 inch
  // becomes 3 × 0.0253998 mm.
  ASSERT_TRUE(Load(DataDir + "metric.ipc", mm, uMM));
  const TVectLayer& l1 = LayerNamed(mm, "L1");
  EXPECT_EQ(l1.LyrDataUnit, uMM);
  ExpectRoundPad(l1, *Objects(l1)[0], 10.0, -2.5, 1.5, 12);
  const TVectLayer& map = LayerNamed(mm, "Map_1");
  ExpectRoundPad(map, *Objects(map)[0], 10.0, -2.5, 3.0 * 0.0253998, 12);
  EXPECT_EQ(Objects(map)[0]->Shape().oPinNo, 3);
  ExpectRoundPad(LayerNamed(mm, "PTH"), *Objects(LayerNamed(mm, "PTH"))[0], 10.0, -2.5, 0.8, 12);

  // The same file converted into inches on the way in.
  TVectCam inch;
  // Read into inches, every length from the file is divided by 25.3998, while the map mark stays
  // 0.003 inch.
  ASSERT_TRUE(Load(DataDir + "metric.ipc", inch, uInch));
  const TVectLayer& i1 = LayerNamed(inch, "L1");
  EXPECT_EQ(i1.LyrDataUnit, uInch);
  ExpectRoundPad(i1, *Objects(i1)[0], 10.0 / 25.3998, -2.5 / 25.3998, 1.5 / 25.3998, 12);
  ExpectRoundPad(LayerNamed(inch, "Map_1"), *Objects(LayerNamed(inch, "Map_1"))[0], 10.0 / 25.3998,
                 -2.5 / 25.3998, 0.003, 12);
}

TEST_F(Ipc356Test, UnitsRecordsChooseTheScale) {
  // X 10000 of a pad read into millimetres, by the units lines of the file.
  const std::vector<std::pair<std::vector<std::string>, double>> cases = {
      {{"P  UNITS CUST 0"}, 25.3998},
      {{"P  UNITS CUST 1"}, 10.0},
      {{"P  UNITS CUST 2"}, 25.3998},
      {{"P  UNITS CUST"}, 25.3998},
      {{"P  UNITS SI"}, 10.0},
      {{"P  UNITS CUST1"}, 10.0},
      {{"C  no units"}, 25.3998},
      {{"p  units si"}, 10.0},
      {{"P  UNITS SI", "P  UNITS CUST 7"}, 10.0},  // another digit keeps the unit
      {{"P  UNITS SI", "P  UNITS CUST 0"}, 25.3998},
      {{"P  UNITS SI", "P  UNITS MILS"}, 10.0},
      {{"P  UNITS SI", "P  JOB CUST 0"}, 10.0},
  };
  // Each case is copied so the pad can be added. X 10000 in customary units is 10000 × 0.0001 = 1
  // inch, 25.3998 mm; in metric it is 10000 × 0.001 = 10 mm. CUST 0 or 2, a bare CUST and no units
  // line read as inches; CUST 1, CUST1 and SI read as metric. A later units line changes the unit
  // only with a known digit, and MILS or a JOB line leaves it.
  for (auto [lines, x] : cases) {
    // The last units line names the case in failure messages.
    const std::string name = lines.back();
    lines.push_back(Pad("317", "NET1", "A00", 10000, 0, "X0100"));
    TVectCam cam;
    ASSERT_TRUE(LoadText(lines, cam, uMM)) << name;
    EXPECT_NEAR(Objects(LayerNamed(cam, "L1"))[0]->Shape().oCXY.X, x, 1e-9) << name;
  }
}

// ---------------------------------------------------------------- feature records

TEST_F(Ipc356Test, SidesAndSolderMaskOpenings) {
  struct TCase {
    const char* Access;
    const char* Mask;
    std::vector<std::string> Layers;
  };
  // A00 puts a pad on both outer layers, A01 on top, A02 or T02 on the bottom. Mask code 1 or 3
  // keeps the top covered and 2 the bottom, while a blank or unknown code opens the pad's side.
  // Pads on both sides open no mask.
  const std::vector<TCase> cases = {
      {"A00", "S0", {"L1", "L2", "Map_1", "Map_2"}},
      {"A01", "S0", {"L1", "CompSM", "Map_1"}},
      {"A01", "S1", {"L1", "Map_1"}},
      {"A01", "S2", {"L1", "CompSM", "Map_1"}},
      {"A01", "S3", {"L1", "Map_1"}},
      {"T02", "S0", {"L2", "SoldSm", "Map_2"}},
      {"A02", "S2", {"L2", "Map_2"}},
      {"A07", "", {"L7", "SoldSm", "Map_7"}},  // the format test counts 7 layers
      {"A01", "SX", {"L1", "CompSM", "Map_1"}},
  };
  for (const TCase& c : cases) {
    TVectCam cam;
    EXPECT_TRUE(LoadText({"P  UNITS CUST 0", Pad("317", "NET3", c.Access, 100, 200, "X0100", c.Mask)}, cam));
    EXPECT_EQ(LayerNames(cam), c.Layers) << c.Access << " " << c.Mask;
  }
  // Without an access code nothing is placed at all.
  TVectCam none;
  // With no access code the record places nothing, the read reports false and the step has no
  // layers.
  EXPECT_FALSE(LoadText({"P  UNITS CUST 0", Pad("317", "NET3", "", 100, 200, "X0100")}, none));
  EXPECT_TRUE(none.CamSteps.at(0).StepLayers.empty());
}

TEST_F(Ipc356Test, NetPinAndHoleFields) {
  TVectCam cam;
  ASSERT_TRUE(LoadText({"P  UNITS CUST 0",
                        // No digit in column 7: net -1. "VIA" has no pin.
                        Rec({{1, "317"}, {4, "GND"}, {21, "VIA"}, {27, "-7"}, {39, "A01"}, {42, "X+001000Y+000000"},
                             {58, "X0100"}}),
                        Rec({{1, "317"}, {4, "NET-4"}, {21, "P"}, {27, "-7"}, {39, "A01"}, {42, "X+002000Y+000000"},
                             {58, "X0100"}}),
                        Rec({{1, "317"}, {4, "NET12"}, {21, "C3"}, {27, "-A1"}, {39, "A01"},
                             {42, "X+003000Y+000000"}, {58, "X0100"}}),
                        // A hole on one side only, with no span: no hole.
                        Rec({{1, "317"}, {4, "NET13"}, {33, "D0100P"}, {39, "A01"}, {42, "X+004000Y+000000"}})},
                       cam));
  // The last record, with a hole but no span and no size, places nothing, so three marks remain.
  EXPECT_EQ(LayerNames(cam), (std::vector<std::string>{"L1", "CompSM", "Map_1"}));
  const auto marks = Objects(LayerNamed(cam, "Map_1"));
  ASSERT_EQ(marks.size(), 3u);
  // A sign in column 7 is read along, so NET-4 gives -4, and NET12 reads 12 from columns 7 and 8.
  EXPECT_EQ(marks[0]->objExtInfo.oeNet, -1);
  EXPECT_EQ(marks[0]->Shape().oPinNo, 0);
  EXPECT_EQ(marks[1]->objExtInfo.oeNet, -4);
  EXPECT_EQ(marks[1]->Shape().oPinNo, 0);
  EXPECT_EQ(marks[2]->objExtInfo.oeNet, 12);
  EXPECT_EQ(marks[2]->Shape().oPinNo, 0);  // the pin field begins with no integer
}

// Number fields behind their flag letters: blank digits read as no value
// (0), anything other than a number fails the line as a whole.
TEST_F(Ipc356Test, BlankNumberFieldsReadAsNoValue) {
  struct TCase {
    const char* Name;
    std::string Hole;  // columns 33-38
    std::string XY;    // columns 42-57
    std::string Size;  // columns 58-71
    bool Logged;
    std::vector<std::string> Layers;
    const char* Symbol;  // of the L1 pad
    double X;            // of the L1 pad
    double Rot;          // of the L1 pad
  };
  const std::string xy = "X+001000Y+002000";
  const std::vector<std::string> pads = {"L1", "L2", "Map_1", "Map_2"};
  // Sizes count 0.0001 inch: X0110 is 0.011 inch, C0.0110. A blank or zero height, or no height
  // flag, gives a round pad, and a round pad drops its rotation. A hole diameter adds PTH, and a
  // blank width leaves only the hole. Any non-digit inside a field logs the line and places
  // nothing.
  const std::vector<TCase> cases = {
      {"blank height", "", xy, "X0110Y    R090", false, pads, "C0.0110", 0.1, 0.0},
      {"height digits", "", xy, "X0110Y0050R090", false, pads, "R0.0110x0.0050", 0.1, 90.0},
      {"height of zeros", "", xy, "X0110Y0000R090", false, pads, "C0.0110", 0.1, 0.0},
      {"no height flag", "", xy, "X0110     R090", false, pads, "C0.0110", 0.1, 0.0},
      {"blank rotation", "", xy, "X0110Y0050R   ", false, pads, "R0.0110x0.0050", 0.1, 0.0},
      {"blank X coordinate", "", "X       Y+002000", "X0110Y    ", false, pads, "C0.0110", 0.0, 0.0},
      {"blank hole diameter", "D    P", xy, "X0110Y    ", false, pads, "C0.0110", 0.1, 0.0},
      {"hole diameter", "D0080P", xy, "X0110Y    ", false, {"L1", "L2", "PTH", "Map_1", "Map_2"}, "C0.0110", 0.1,
       0.0},
      {"blank width, a hole", "D0080P", xy, "X    Y0050", false, {"PTH"}, nullptr, 0.0, 0.0},
      {"letter in the height", "", xy, "X0110Y00A0R090", true, {}, nullptr, 0.0, 0.0},
      {"blank inside the height", "", xy, "X0110Y0 50R090", true, {}, nullptr, 0.0, 0.0},
      {"sign alone as height", "", xy, "X0110Y+   R090", true, {}, nullptr, 0.0, 0.0},
      {"letter in the hole diameter", "D00x0P", xy, "X0110Y    ", true, {}, nullptr, 0.0, 0.0},
      {"letter in the rotation", "", xy, "X0110Y0050R9O ", true, {}, nullptr, 0.0, 0.0},
  };
  for (const TCase& c : cases) {
    const std::string rec = Rec({{1, "317"}, {4, "NET1"}, {21, "U1"}, {27, "-1"}, {33, c.Hole}, {39, "A00"},
                                 {42, c.XY}, {58, c.Size}});
    TVectCam cam;
    // Cleared so only this case's log lines are searched.
    log.clear();
    EXPECT_EQ(LoadText({"P  UNITS CUST 0", rec}, cam), !c.Layers.empty()) << c.Name;
    EXPECT_EQ(LayerNames(cam), c.Layers) << c.Name;
    const bool logged = std::find(log.begin(), log.end(), "   Line : 2 - " + rec) != log.end();
    EXPECT_EQ(logged, c.Logged) << c.Name;
    if (!c.Symbol) continue;
    const TVectLayer& l1 = LayerNamed(cam, "L1");
    const auto objs = Objects(l1);
    ASSERT_EQ(objs.size(), 1u) << c.Name;
    EXPECT_EQ(*SymbolOf(l1, *objs[0]).srName, c.Symbol) << c.Name;
    EXPECT_NEAR(objs[0]->Shape().oCXY.X, c.X, 1e-9) << c.Name;
    // Every pad keeps its Y of 2000, 0.2 inch.
    EXPECT_NEAR(objs[0]->Shape().oCXY.Y, 0.2, 1e-9) << c.Name;
    EXPECT_EQ(objs[0]->objStepRepeat.srCcwRotDeg, c.Rot) << c.Name;
  }
}

// Columns 1-3 hold the record code; a net name may begin with a digit right
// after it, whatever the record.
TEST_F(Ipc356Test, NetNamesBeginningWithADigit) {
  struct TCase {
    const char* Name;
    std::string Line;
    std::vector<std::string> Layers;
    std::size_t Objects;  // on the first layer
    int32_t Net;          // of its first object
    TAdjacencyNetsList Adjacency;
  };
  // Nets come from the digits starting at column 7: "1234" in columns 4-7 gives 4, while "3V3"
  // leaves column 7 blank, -1. The adjacency record reads each name from its fourth character, 123
  // and 456. Comments, parameters and the end record add nothing.
  const std::vector<TCase> cases = {
      {"317 through pad", Pad("317", "3V3", "A00", 1000, 2000, "X0100"), {"L1", "L2", "Map_1", "Map_2"}, 1, -1, {}},
      {"327 bottom pad", Pad("327", "3VSB_OK", "A02", 1000, 2000, "X0400Y0400R180", "S2"), {"L2", "Map_2"}, 1, -1,
       {}},
      {"327, digits up to column 7", Pad("327", "1234", "A01", 1000, 2000, "X0100", "S1"), {"L1", "Map_1"}, 1, 4, {}},
      {"017 top pad", Pad("017", "1V2", "A01", 1000, 2000, "X0100"), {"L1", "CompSM", "Map_1"}, 1, -1, {}},
      {"027 bottom pad", Pad("027", "5V", "A02", 1000, 2000, "X0100"), {"L2", "SoldSm", "Map_2"}, 1, -1, {}},
      {"367 unplated hole",
       Rec({{1, "367"}, {4, "5V_MTG"}, {33, "D0310U"}, {39, "A00"}, {42, "X+001000Y+002000"}}),
       {"NPTH"},
       1,
       -1,
       {}},
      {"307 buried via",
       Rec({{1, "307"}, {4, "1V8_DDR"}, {33, "D0080P"}, {39, "A02"}, {42, "X+001000Y+002000"}, {75, "L01L02"}}),
       {"IVH_1_2"},
       1,
       -1,
       {}},
      {"378 conductor", Rec({{1, "378"}, {4, "1V8"}, {19, "L01"}, {23, "X0100 X0Y0 X1000Y0 X1000Y1000"}}), {"L1"}, 2,
       -1, {}},
      {"379 adjacency", "379000123 000456", {}, 0, 0, {{123, 456}}},
      {"999 end", "9991", {}, 0, 0, {}},
      {"comment holding a record", "C  " + Pad("317", "3V3", "A00", 1000, 2000, "X0100"), {}, 0, 0, {}},
      {"parameter", "P  3171234", {}, 0, 0, {}},
  };
  for (const TCase& c : cases) {
    TVectCam cam;
    TAdjacencyNetsList adj;
    log.clear();
    EXPECT_EQ(LoadText({"P  UNITS CUST 0", c.Line}, cam, uInch, false, false, &adj), !c.Layers.empty()) << c.Name;
    EXPECT_EQ(LayerNames(cam), c.Layers) << c.Name;
    EXPECT_EQ(adj, c.Adjacency) << c.Name;
    // Nothing is logged as malformed, so no record was misread for a bad code.
    for (const std::string& s : log) EXPECT_NE(s.rfind("   Line : ", 0), 0u) << c.Name << ": " << s;
    if (c.Layers.empty()) continue;
    const auto objs = Objects(LayerNamed(cam, c.Layers[0]));
    ASSERT_EQ(objs.size(), c.Objects) << c.Name;
    EXPECT_EQ(objs[0]->objExtInfo.oeNet, c.Net) << c.Name;
  }
}

TEST_F(Ipc356Test, BuriedViaSpansAtTheBoardFaces) {
  TVectCam cam;
  // A 307 buried via with a 0.01 drill and its span in column 75, on a board the A04 pad makes
  // four layers deep.
  const auto via = [](const char* aSpan, int aX) {
    char xy[32];
    std::snprintf(xy, sizeof xy, "X%+07dY+000000", aX);
    return Rec({{1, "307"}, {4, "NET1"}, {33, "D0100P"}, {39, "A02"}, {42, xy}, {75, aSpan}});
  };
  ASSERT_TRUE(LoadText({"P  UNITS CUST 0", Pad("317", "NET1", "A04", 0, 0, "X0100"), via("L01L02", 100),
                        via("L04L03", 200), via("L03L05", 300), via("L02L01", 400), via("L01L04", 500)},
                       cam));
  // L01L02 and L02L01 land on the same layer IVH_1_2, two objects, and L04L03 is stored as
  // IVH_3_4. A span touching layer 1 takes L1 as its start name, and one touching layer 4 takes L4
  // as its end name.
  const TVectLayer& top = LayerNamed(cam, "IVH_1_2");
  EXPECT_EQ(top.LyrOdbLayerInfo.ifStartName, "L1");
  EXPECT_EQ(top.LyrOdbLayerInfo.ifEndName, "");
  EXPECT_EQ(Objects(top).size(), 2u);
  const TVectLayer& bottom = LayerNamed(cam, "IVH_3_4");
  EXPECT_EQ(bottom.LyrOdbLayerInfo.ifStartName, "");
  EXPECT_EQ(bottom.LyrOdbLayerInfo.ifEndName, "L4");
  const TVectLayer& through = LayerNamed(cam, "IVH_1_4");
  EXPECT_EQ(through.LyrOdbLayerInfo.ifStartName, "L1");
  EXPECT_EQ(through.LyrOdbLayerInfo.ifEndName, "L4");
  // The span beyond the board adds nothing.
  for (const std::string& name : LayerNames(cam)) EXPECT_NE(name, "IVH_3_5");
}

TEST_F(Ipc356Test, Record099MovesTheLastMapMarks) {
  TVectCam cam;
  // The 317 pad at (0.1, 0.1) gets a mark on both maps. The 099 for side A01 moves the top mark to
  // (0.2, 0.3) and stores (0.5, 0.6) from columns 22 and 30 in oGXY.
  ASSERT_TRUE(LoadText({"P  UNITS CUST 0", Pad("317", "NET1", "A00", 1000, 1000, "X0100"),
                        Rec({{1, "099"}, {4, "NET1"}, {22, "X+005000"}, {30, "Y+006000"}, {39, "A01"},
                             {42, "X+002000Y+003000"}}),
                        // A 327 forgets the marks: this 099 moves nothing.
                        Pad("327", "NET2", "A02", 7000, 7000, "X0100"), Pad("367", "NET3", "", 0, 0, ""),
                        Rec({{1, "099"}, {4, "NET2"}, {39, "A02"}, {42, "X+009000Y+009000"}})},
                       cam));
  const auto top = Objects(LayerNamed(cam, "Map_1"));
  ASSERT_EQ(top.size(), 1u);
  EXPECT_NEAR(top[0]->Shape().oCXY.X, 0.2, 1e-9);
  EXPECT_NEAR(top[0]->Shape().oCXY.Y, 0.3, 1e-9);
  EXPECT_NEAR(top[0]->Shape().oGXY.X, 0.5, 1e-9);
  EXPECT_NEAR(top[0]->Shape().oGXY.Y, 0.6, 1e-9);
  const auto bottom = Objects(LayerNamed(cam, "Map_2"));
  ASSERT_EQ(bottom.size(), 2u);
  EXPECT_NEAR(bottom[0]->Shape().oCXY.X, 0.1, 1e-9);  // the 099 was top side only
  // The 327 mark at X 7000 stays at 0.7 because the later 099 had no marks left to move.
  EXPECT_NEAR(bottom[1]->Shape().oCXY.X, 0.7, 1e-9);
}

// A 099 second point with blank digits is no second point: the grid point
// an earlier 099 gave the mark stays; letters there fail the line.
TEST_F(Ipc356Test, Record099WithABlankSecondPoint) {
  // Letters in the second point make this the malformed fifth line.
  const std::string bad = Rec({{1, "099"}, {4, "NET1"}, {22, "X+00a000"}, {30, "Y+006000"}, {39, "A01"},
                               {42, "X+004000Y+004000"}});
  TVectCam cam;
  ASSERT_TRUE(LoadText({"P  UNITS CUST 0", Pad("317", "NET1", "A01", 1000, 1000, "X0100"),
                        Rec({{1, "099"}, {4, "NET1"}, {22, "X+005000"}, {30, "Y+006000"}, {39, "A01"},
                             {42, "X+002000Y+003000"}}),
                        Rec({{1, "099"}, {4, "NET1"}, {22, "X"}, {30, "Y+007000"}, {39, "A01"},
                             {42, "X+003000Y+003000"}}),
                        bad},
                       cam));
  const auto top = Objects(LayerNamed(cam, "Map_1"));
  ASSERT_EQ(top.size(), 1u);
  // The 099 with a blank X moved the mark to 0.3 and kept the second point (0.5, 0.6) from the
  // first 099; the bad line moved nothing.
  EXPECT_NEAR(top[0]->Shape().oCXY.X, 0.3, 1e-9);
  EXPECT_NEAR(top[0]->Shape().oGXY.X, 0.5, 1e-9);
  EXPECT_NEAR(top[0]->Shape().oGXY.Y, 0.6, 1e-9);
  EXPECT_NE(std::find(log.begin(), log.end(), "   Line : 5 - " + bad), log.end());
}

// ---------------------------------------------------------------- conductors

TEST_F(Ipc356Test, StarEndsAChainOnlyWhereItTouchesAVertex) {
  struct TCase {
    const char* Vertices;
    std::size_t Segments;
  };
  // A star just before an X ends the chain after the third vertex and starts a new one at (0.2,
  // 0). A star followed by a blank is passed over, and the 078 record continues the open chain to
  // (0.3, 0).
  const std::vector<TCase> cases = {
      {"X000000Y000000 X001000Y000000 X001000Y001000*X002000Y000000", 2},
      {"X000000Y000000 X001000Y000000 X001000Y001000* X002000Y000000", 3},
      {"X000000Y000000 X001000Y000000 X001000Y001000 * X002000Y000000", 3},
      {"X000000Y000000 X001000Y000000*", 1},
  };
  for (const TCase& c : cases) {
    TVectCam cam;
    ASSERT_TRUE(LoadText({"P  UNITS CUST 0", Pad("317", "NET1", "A02", 0, 0, "X0100"),
                          Rec({{1, "378"}, {4, "NET1"}, {19, "L01"}, {23, std::string("X0100 ") + c.Vertices}}),
                          Rec({{1, "078"}, {5, "X003000Y000000"}})},
                         cam));
    const auto objs = Objects(LayerNamed(cam, "L1"));
    // The continuation line adds one more segment unless the chain ended.
    const bool ended = std::string(c.Vertices).back() == '*';
    // Case one gives 2 + 1 = 3 segments, cases two and three 3 + 1 = 4, and case four ends on its
    // star with 1.
    ASSERT_EQ(objs.size(), c.Segments + (ended ? 0 : 1)) << c.Vertices;
    // Where the star is passed over, the third segment runs on from (0.1, 0.1) to (0.2, 0).
    if (c.Segments == 3) ExpectSegment(*objs[2], 0.1, 0.1, 0.2, 0.0);
    if (c.Segments == 2) ExpectSegment(*objs[2], 0.2, 0.0, 0.3, 0.0);  // the new chain from (0.2, 0)
  }
}

TEST_F(Ipc356Test, ConductorLayerAndPenFields) {
  TVectCam cam;
  ASSERT_TRUE(LoadText({"P  UNITS CUST 0",
                        Pad("317", "NET1", "A00", 0, 0, "X0100"),
                        // No "L": the previous conductor layer (none yet): nothing.
                        Rec({{1, "378"}, {4, "NET1"}, {23, "X0100 X0Y0 X1000Y0"}}),
                        Rec({{1, "378"}, {4, "NET2"}, {19, "L02"}, {23, "X0200Y0100 X0Y0 X1000Y0"}}),
                        Rec({{1, "378"}, {4, "NET3"}, {23, "X0300 X0Y2000 X1000Y2000"}}),
                        // A layer beyond the board: nothing.
                        Rec({{1, "378"}, {4, "NET4"}, {19, "L09"}, {23, "X0100 X0Y0 X1000Y0"}})},
                       cam));
  // L2 holds the A00 pad, then the NET2 and NET3 segments. A pen with a height, X0200Y0100, is a
  // 0.02 by 0.01 rectangle, and a plain width is round. NET3 has no L field and reuses L02 from
  // the record before. The first conductor, with no earlier layer, and L09, past the two-layer
  // board, add nothing.
  const TVectLayer& l2 = LayerNamed(cam, "L2");
  const auto objs = Objects(l2);
  ASSERT_EQ(objs.size(), 3u);
  EXPECT_EQ(objs[1]->objExtInfo.oeNet, 2);
  EXPECT_EQ(*SymbolOf(l2, *objs[1]).srName, "R0.0200x0.0100");
  // The NET2 chain is closed as a shape end when the next record starts another.
  EXPECT_TRUE(objs[1]->Line().oLineIsShapeEnd);
  EXPECT_EQ(objs[2]->objExtInfo.oeNet, 3);
  EXPECT_EQ(*SymbolOf(l2, *objs[2]).srName, "C0.0300");
  ExpectSegment(*objs[2], 0.0, 0.2, 0.1, 0.2);
  // L1 holds only its pad.
  EXPECT_EQ(Objects(LayerNamed(cam, "L1")).size(), 1u);
}

// ---------------------------------------------------------------- adjacency and bad lines

TEST_F(Ipc356Test, MalformedLinesAreLoggedAndSkipped) {
  TVectCam cam;
  TAdjacencyNetsList adj;
  // The fixture's malformed lines are logged by line number, the lone 079 verbatim, and the reader
  // keeps the good pads of nets 1 and 4.
  ASSERT_TRUE(Load(DataDir + "malformed.ipc", cam, uInch, false, false, &adj));
  std::vector<std::string> lineLogs;
  for (const std::string& s : log)
    if (s.rfind("   Line : ", 0) == 0) lineLogs.push_back(s);
  ASSERT_EQ(lineLogs.size(), 3u);
  EXPECT_EQ(lineLogs[0].rfind("   Line : 3 - 317NET2", 0), 0u) << lineLogs[0];
  EXPECT_EQ(lineLogs[1], "   Line : 4 - 079NET4");
  EXPECT_EQ(lineLogs[2].rfind("   Line : 5 - 317NET3", 0), 0u) << lineLogs[2];
  const auto pads = Objects(LayerNamed(cam, "L1"));
  ASSERT_EQ(pads.size(), 2u);
  EXPECT_EQ(pads[0]->objExtInfo.oeNet, 1);
  EXPECT_EQ(pads[1]->objExtInfo.oeNet, 4);
  // The lone 079 opens no list, so the adjacency list stays empty.
  EXPECT_TRUE(adj.empty());
  // The format test run by the reader showed the bad layer number.
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0].rfind("317NET3", 0), 0u);
}

TEST_F(Ipc356Test, AdjacencyListsInTheOrderWritten) {
  TVectCam cam;
  TAdjacencyNetsList adj;
  // A 379 starts a list and each 079 extends the latest one: NET7, NET3 and NET9 form the first,
  // and NET1, NET2, NET5 and NET8 the second.
  LoadText({"P  UNITS CUST 0", "379NET7 NET3", "079NET9", "379NET1  NET2", "079NET5 NETX NET6", "079NET8"}, cam,
           uInch, false, false, &adj);
  // The bad name ends its line; what came before it stays.
  EXPECT_EQ(adj, (TAdjacencyNetsList{{7, 3, 9}, {1, 2, 5, 8}}));
  // Without a list the records are passed over.
  log.clear();
  // With a null list the 079 is neither stored nor logged.
  LoadText({"P  UNITS CUST 0", "079NET4"}, cam, uInch, false, false, nullptr);
  for (const std::string& s : log) EXPECT_NE(s.rfind("   Line : ", 0), 0u) << s;
}

// ---------------------------------------------------------------- run

TEST_F(Ipc356Test, MissingFileLeavesTheJobAlone) {
  TVectCam cam;
  TAdjacencyNetsList adj = {{1}};
  // For a missing file the read returns false without touching the job, the adjacency list or the
  // log.
  EXPECT_FALSE(Load(dir.File("none.ipc"), cam, uInch, false, false, &adj));
  EXPECT_TRUE(cam.CamSteps.empty());
  EXPECT_TRUE(cam.CamName.empty());
  EXPECT_EQ(adj.size(), 1u);
  EXPECT_TRUE(log.empty());
}

TEST_F(Ipc356Test, ReadLogsItsRunAndEndsItsProgress) {
  std::vector<std::string> captions;
  ipc->SetOnRunningProgress(
      [&](const std::string& c, std::uint8_t, const std::uint32_t*) { captions.push_back(c); });
  TVectCam cam;
  const std::string fn = DataDir + "metric.ipc";
  ASSERT_TRUE(Load(fn, cam, uInch));
  // The log opens with a memory line and the opening banner. It ends with the unit conversion, a
  // timing line, the closing banner and a blank line.
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[0].rfind("   SysMem:", 0), 0u);
  EXPECT_EQ(log[1], "*** Open " + fn + " Begin");
  EXPECT_EQ(log[log.size() - 4], "   DataUnit: MM -> Inch");
  EXPECT_EQ(log[log.size() - 3].rfind("    T: ", 0), 0u);
  EXPECT_EQ(log[log.size() - 2], "*** Open " + fn + " End");
  EXPECT_EQ(log.back(), " ");
  // One closing call for the format test's run and one for the read's.
  EXPECT_EQ(captions, (std::vector<std::string>{"", ""}));
  // Busy indications are balanced once the read returns.
  EXPECT_EQ(ui.BusyDepth, 0);
}

TEST_F(Ipc356Test, ProgressEvery5000Lines) {
  std::vector<std::pair<std::string, int>> calls;
  ipc->SetOnRunningProgress([&](const std::string& c, std::uint8_t p, const std::uint32_t* t) {
    // Progress calls pass no time pointer.
    EXPECT_EQ(t, nullptr);
    calls.emplace_back(c, p);
  });
  // One units line of 15 characters and 10000 comment lines of 13 make 15 + 130000 characters plus
  // 2 × 10001 line ends, 150017 bytes. After 5000 lines, 15 + 4999 × 13 = 65002 characters have
  // been read.
  std::vector<std::string> lines = {"P  UNITS CUST 0"};
  lines.resize(10001, "C  0123456789");
  TVectCam cam;
  LoadText(lines, cam);
  // Four calls: the format test's closing call, one every 5000 lines and the read's closing call.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], (std::pair<std::string, int>{"", 0}));  // the format test's run
  EXPECT_EQ(calls[1].first, "Open IPC...");
  // Characters read without line ends against the file size with them:
  // 65002 of 150017 bytes, then 130002.
  EXPECT_EQ(calls[1].second, 44);
  EXPECT_EQ(calls[2].first, "Open IPC...");
  EXPECT_EQ(calls[2].second, 88);
  EXPECT_EQ(calls[3], (std::pair<std::string, int>{"", 0}));
}

// ---------------------------------------------------------------- save

TEST_F(Ipc356Test, SaveCreatesAnEmptyFileForAStepWithLayers) {
  TVectCam cam;
  int32_t s = 0, l = 0;
  TVectManager::NewOneStep(cam, "Pcb", s);
  // The file holds 11 bytes, "old content", which a refused save must leave alone.
  const std::string fn = dir.Write("out.ipc", "old content");
  EXPECT_FALSE(ipc->SaveIPC356_TVectCam(fn, cam, 0, false, nullptr));  // a step without layers
  EXPECT_EQ(std::filesystem::file_size(fn), 11u);

  TVectManager::NewOneLayer(cam, "Top", l);
  log.clear();
  // With a layer the step is saved, but it has no objects, so the file is truncated to 0 bytes.
  EXPECT_TRUE(ipc->SaveIPC356_TVectCam(fn, cam, 0, true, nullptr));
  EXPECT_EQ(std::filesystem::file_size(fn), 0u);
  // The save logs its banner with the step name, a timing line, a success line and a blank line.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "*** Save [ Pcb ] -> " + fn);
  EXPECT_EQ(log[1].rfind("    T: 00:00\"", 0), 0u);
  EXPECT_EQ(log[2], "*** Save " + fn + " Success");
  EXPECT_EQ(log[3], " ");

  // Step indices outside the one step are refused before any file is created.
  for (int32_t bad : {-1, 1}) {
    const std::string other = dir.File("never.ipc");
    EXPECT_FALSE(ipc->SaveIPC356_TVectCam(other, cam, bad, false, nullptr));
    EXPECT_FALSE(std::filesystem::exists(other));
  }
  // A path into a missing folder throws std::system_error instead of returning false.
  EXPECT_THROW(ipc->SaveIPC356_TVectCam(dir.File("no/such/folder.ipc"), cam, 0, false, nullptr), std::system_error);
  // Busy indications stay balanced across the refused, successful and throwing saves.
  EXPECT_EQ(ui.BusyDepth, 0);
}

}  // namespace
