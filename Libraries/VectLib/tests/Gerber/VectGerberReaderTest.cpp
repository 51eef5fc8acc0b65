/*
 * Tests of the Gerber 274X reader, run through a fixture that owns the vector model and Gerber
 * manager services, a temporary folder and a user-interaction scope. Most tests write text to a
 * file through Read, load it into `layer` with LoadGerber274X_TVectLayer, then check the symbols,
 * objects, blocks and log lines gathered through the manager's callbacks. The aperture tests call
 * ProcessAD_DCode directly on a local symbol table after clearing the global D-code map. The
 * manager keeps its number format, absolute or incremental procedure and string conversion after a
 * read, so tests that change these restore them before they end. With 2.4 digits and leading zeros
 * omitted, 10000 reads as 1.0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "CrsFileManager.h"
#include "ReaderTestSupport.h"
#include "M2dTypeDefine.h"
#include "M2dUnitSwitcher.h"
#include "ServiceFrame.h"
#include "StringManager.h"
#include "VectGerberManager.h"
#include "VectGerberReader.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

using namespace reader_test;

// Absolute tolerance for coordinates, which pass through decimal parsing and unit arithmetic, so
// exact equality is not asked of them.
constexpr double Tol = 1e-9;

// Members are built in declaration order, so both services exist before SetUp installs the
// callbacks that fill `log` and `captions`.
class GerberReaderTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectManager> model;
  // The Gerber manager whose format digits, mirror, offset and scale fields the tests read back
  // after each load.
  lumitra::TServiceRef<TVectGerberManager> gerber;
  // Temporary folder: Write stores a file and returns its path, File builds a path inside it
  // without writing anything.
  TTempDir dir;
  // Records what the reader asks of the user: the tests read its confirm count, the last question,
  // the answer it gives and the busy depth.
  TUserInteractionScope ui;
  // Log lines from the manager; Read clears it before each load, so assertions see only the latest
  // read.
  std::vector<std::string> log;
  // Progress captions; Read does not clear these, so they pile up across reads until a test clears
  // them.
  std::vector<std::string> captions;
  // Target of every read. It is reused across the reads of one test, so tests can check what a
  // read keeps from the layer and what it replaces.
  TVectLayer layer;

  // Routes the manager's log and progress callbacks into this fixture. The lambdas capture `this`,
  // which is why TearDown must remove them again.
  void SetUp() override {
    gerber->SetOnOutputLogInfo([this](const std::string& s) { log.push_back(s); });
    // Only the caption is kept; the percentage and the pointer argument are ignored.
    gerber->SetOnRunningProgress(
        [this](const std::string& caption, uint8_t, const uint32_t*) { captions.push_back(caption); });
  }
  // Clears both callbacks so no lambda is left pointing into a destroyed fixture.
  void TearDown() override {
    gerber->SetOnOutputLogInfo(nullptr);
    gerber->SetOnRunningProgress(nullptr);
  }

  // Reads the text (written as a file) into `layer`.
  bool Read(const std::string& aText, const TValueUnit* pUnit = nullptr, const std::string& aName = "t.gbr") {
    // Cleared first so Logged and LoggedPart only see this read's lines.
    log.clear();
    // A null pUnit asks for no unit conversion at the end, so the layer keeps the unit the file
    // sets. Every read through here decodes the text as ASCII.
    return gerber->LoadGerber274X_TVectLayer(dir.Write(aName, aText), layer, pUnit, ccASCII);
  }

  // Matches a whole log line exactly; LoggedPart below matches any substring.
  bool Logged(const std::string& aLine) const { return std::find(log.begin(), log.end(), aLine) != log.end(); }
  bool LoggedPart(const std::string& aPart) const {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(aPart) != std::string::npos; });
  }

  // A missing name fails the expectation, and the index is clamped from -1 to 0 so the test goes
  // on with symbol 0 instead of indexing at -1.
  const TVectSymbol& Symbol(const std::string& aName) {
    const int i = FindSymbol(layer, aName);
    EXPECT_GE(i, 0) << aName;
    return layer.LyrVectSymbols.at(static_cast<std::size_t>(std::max(i, 0)));
  }
};

// Lead zeros omitted, 2.4 digits, inch: 10000 is 1.0.
const std::string Head = "%FSLAX24Y24*%\n%MOIN*%\n";

// `what` labels the failure, typically the case's parameter string.
void ExpectPoint(const TFPoint& p, double x, double y, const char* what = "") {
  EXPECT_NEAR(p.X, x, Tol) << what;
  EXPECT_NEAR(p.Y, y, Tol) << what;
}

// The model's own millimetres per inch, so expectations use the same factor the reader converts
// with instead of assuming 25.4.
double MillimetresPerInch() {
  double v = 0.0;
  TM2dUnitSwitcher::UnitSwitchFromA2B(1.0, uInch, uMM, v);
  return v;
}

// ---------------------------------------------------------------- the read and parameters

TEST_F(GerberReaderTest, FlashWithFormatAndUnitAndTheLayerFields) {
  // Set to inch first so the check below shows that the file's MOMM replaces it.
  layer.LyrDataUnit = uInch;
  // FS and MO share one line and the blocks end in CRLF; the file name also becomes the layer's
  // name.
  ASSERT_TRUE(Read("%FSLAX24Y24*%%MOMM*%\r\n%ADD10C,0.01*%\r\nD10*\r\nX10000Y-5000D03*\r\nM02*\r\n", nullptr,
                   "board.gbr"));
  // FSLAX24Y24 gives 2 integer and 4 decimal digits for both axes.
  EXPECT_EQ(gerber->FXInputIntegerM, 2);
  EXPECT_EQ(gerber->FXInputDecimalN, 4);
  EXPECT_EQ(gerber->FYInputDecimalN, 4);
  EXPECT_EQ(layer.LyrDataUnit, uMM);
  EXPECT_EQ(layer.LyrDataSource, vtGerber274X);
  EXPECT_EQ(layer.LyrColor, 255u);
  EXPECT_EQ(layer.LyrName, "board.gbr");
  EXPECT_EQ(layer.LyrFileName, dir.File("board.gbr"));
  ASSERT_GE(layer.LyrVectSymbols.size(), 2u);
  // Symbol 0 is always the default ellipse, the symbol used by undefined apertures elsewhere in
  // these tests.
  const TVectSymbol& def = layer.LyrVectSymbols[0];
  EXPECT_EQ(def.srName.value_or(""), "defaultEllipse");
  EXPECT_EQ(def.srSymbTp, stEllipse);
  EXPECT_DOUBLE_EQ(def.Ellipse().ellipseRadX, 0.0001);
  // With 4 decimals, X10000Y-5000 is (1.0, -0.5); D10's diameter 0.01 gives radius 0.005.
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(objs[0]->ObjType, otShape);
  ExpectPoint(objs[0]->Shape().oCXY, 1.0, -0.5);
  const TVectSymbol& d10 = SymbolOf(layer, *objs[0]);
  EXPECT_EQ(d10.srName.value_or(""), "D10");
  EXPECT_DOUBLE_EQ(d10.Ellipse().ellipseRadX, 0.005);
  EXPECT_TRUE(Logged("*** Open " + dir.File("board.gbr") + " Begin"));
  // No unit was asked for, so the conversion logged goes from the file's MM to MM.
  EXPECT_TRUE(Logged("   DataUnit: MM -> MM"));
  EXPECT_TRUE(Logged("*** Open " + dir.File("board.gbr") + " End"));
  // Each read ends its log with a single blank line.
  EXPECT_EQ(log.back(), " ");
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(captions.back(), "") << "the closing progress call";
  // A depth of 0 shows that every busy state entered during the read was left again.
  EXPECT_EQ(ui.UI.BusyDepth, 0);
}

// A missing file: the layer is first filled with symbols, blocks and a name to show which fields
// the failed load clears and which it keeps.
TEST_F(GerberReaderTest, MissingFileEmptiesTheLayerAndGivesFalse) {
  layer.LyrVectSymbols.resize(3);
  layer.LyrBlocks.resize(2);
  layer.LyrName = "kept";
  EXPECT_FALSE(gerber->LoadGerber274X_TVectLayer(dir.File("none.gbr"), layer, nullptr, ccASCII));
  EXPECT_TRUE(layer.LyrVectSymbols.empty());
  EXPECT_TRUE(layer.LyrBlocks.empty());
  EXPECT_EQ(layer.LyrName, "kept");
  // File name and data source are set even though the load fails.
  EXPECT_EQ(layer.LyrFileName, dir.File("none.gbr"));
  EXPECT_EQ(layer.LyrDataSource, vtGerber274X);
}

TEST_F(GerberReaderTest, BlocksAreJoinedAcrossLineEnds) {
  // An extended block split over two lines, and a data block split between
  // its words: both are read whole.
  ASSERT_TRUE(Read(Head + "%ADD10C,\n0.01*%\nD10*\nX10000Y20000\nD03*\n"));
  // The AD block split after its comma and the flash split before D03 still give one D10 flash at
  // (1, 2).
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 1u);
  ExpectPoint(objs[0]->Shape().oCXY, 1.0, 2.0);
  EXPECT_EQ(SymbolOf(layer, *objs[0]).srName.value_or(""), "D10");
}

TEST_F(GerberReaderTest, ZeroRulesDigitsAndIncrementalCoordinates) {
  struct TCase {
    const char* format;
    const char* xy;
    double x, y;
  };
  // Each case must land at (1, -0.5). With 2.3 digits, 1000 is 1.000. With trailing zeros omitted,
  // "01" is padded to 010000, which is 01.0000, and "-005" to 005000, which is -0.5.
  const TCase cases[] = {
      {"%FSLAX24Y24*%", "X10000Y-5000", 1.0, -0.5},
      {"%FSLAX23Y23*%", "X1000Y-500", 1.0, -0.5},
      {"%FSTAX24Y24*%", "X01Y-005", 1.0, -0.5},  // tail zeros omitted: padded to 6 digits
      {"%FSDAX24Y24*%", "X1.0Y-0.5", 1.0, -0.5},  // neither L nor T nor N: decimal
      {"%FSNAX24Y24*%", "X10000Y-5000", 1.0, -0.5},
      {"%FSAX24Y24*%", "X10000Y-5000", 1.0, -0.5},  // no zero rule: leading zeros omitted
  };
  for (const TCase& c : cases) {
    // Each case is a whole file on one line, with no unit statement.
    ASSERT_TRUE(Read(std::string(c.format) + "%ADD10C,0.01*%D10*" + c.xy + "D03*M02*")) << c.format;
    const auto objs = Objects(layer);
    ASSERT_EQ(objs.size(), 1u) << c.format;
    ExpectPoint(objs[0]->Shape().oCXY, c.x, c.y, c.format);
  }
  // Incremental: each point adds to the last one; G90 and G91 switch.
  ASSERT_TRUE(Read("%FSLIX24Y24*%%ADD10C,0.01*%D10*X10000Y0D03*X10000Y10000D03*G90*X5000Y5000D03*G91*X1D03*M02*"));
  // Incremental trace: (1, 0), then +(1, 1) gives (2, 1). G90 gives the absolute (0.5, 0.5). G91
  // then adds X1, which at 4 decimals is 0.0001, giving (0.5001, 0.5).
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 4u);
  ExpectPoint(objs[0]->Shape().oCXY, 1.0, 0.0);
  ExpectPoint(objs[1]->Shape().oCXY, 2.0, 1.0);
  ExpectPoint(objs[2]->Shape().oCXY, 0.5, 0.5);
  ExpectPoint(objs[3]->Shape().oCXY, 0.5001, 0.5);
  // A file without "FS" keeps the rule of the last one read.
  ASSERT_TRUE(Read("%ADD10C,0.01*%D10*X1000Y0D03*M02*"));
  // This file has no FS, yet the decimal count is 3, not the 4 of the file before, so X1000 reads
  // as 1.000.
  EXPECT_EQ(gerber->FXInputDecimalN, 3) << "digits are reset per read";
  ExpectPoint(Objects(layer)[0]->Shape().oCXY, 1.0, 0.0);
  // The FSLI file left the manager in incremental mode; this puts the absolute procedure back
  // before the test ends.
  gerber->FValueAbsIncProc = &TVectGerberManager::ValueIncreasing_Absolute;
}

TEST_F(GerberReaderTest, UnitsFromModeParametersAndGCodes) {
  layer.LyrDataUnit = uMM;
  // Head carries MOIN, which replaces the layer's earlier millimetres.
  ASSERT_TRUE(Read(Head + "%ADD10C,0.01*%D10*X0Y0D03*"));
  EXPECT_EQ(layer.LyrDataUnit, uInch);
  // Without MO, G71 selects millimetres and G70 selects inches.
  ASSERT_TRUE(Read("%FSLAX24Y24*%G71*%ADD10C,0.01*%D10*X0Y0D03*"));
  EXPECT_EQ(layer.LyrDataUnit, uMM);
  ASSERT_TRUE(Read("%FSLAX24Y24*%G70*%ADD10C,0.01*%D10*X0Y0D03*"));
  EXPECT_EQ(layer.LyrDataUnit, uInch);
  // No unit in the file: the layer keeps the one it had.
  layer.LyrDataUnit = uMM;
  ASSERT_TRUE(Read("%FSLAX24Y24*%%ADD10C,0.01*%D10*X0Y0D03*"));
  EXPECT_EQ(layer.LyrDataUnit, uMM);
  // A unit asked for converts the layer at the end.
  const TValueUnit inch = uInch;
  // The file is in mm and inches are asked for. The expectations use 25.3998 as the divisor: the
  // 25.3998 mm aperture becomes 1 inch across (radius 0.5), and X254000, which is 25.4 mm, becomes
  // 25.4/25.3998 inch.
  ASSERT_TRUE(Read("%FSLAX24Y24*%%MOMM*%%ADD10C,25.3998*%D10*X254000Y0D03*", &inch));
  EXPECT_EQ(layer.LyrDataUnit, uInch);
  EXPECT_TRUE(Logged("   DataUnit: MM -> Inch"));
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_NEAR(objs[0]->Shape().oCXY.X, 25.4 / 25.3998, 1e-9);
  EXPECT_NEAR(SymbolOf(layer, *objs[0]).Ellipse().ellipseRadX, 0.5, 1e-9);
}

// A unit changed in the middle of a file changes how the numbers after it
// are read; what came before keeps the unit it was written in, and the
// layer keeps the first unit given.
TEST_F(GerberReaderTest, UnitChangedInTheMiddleOfAFile) {
  // Each case gives the end point and pen radius of the file's last draw, in the layer's unit.
  struct TCase {
    const char* what;
    std::string text;
    TValueUnit unit;
    double lastEndX, lastEndY, lastRad;
  };
  // Millimetres to the inch as the model converts every length.
  const double k = MillimetresPerInch();
  // The shared start: 2.3 digits, inches, a 0.010 pen, and a draw from (0, 0) to (1, 0).
  const std::string inchFirst = "%FSLAX23Y23*%%MOIN*%%ADD10C,0.010*%D10*X0Y0D02*X1000Y0D01*";
  for (const TCase& c : {
           // Traces: X25400 is 25.4 mm, so 25.4/k inch, and Y1000 is 1/k; D10 keeps its inch
           // radius 0.005. D11 defined as 0.254 mm has radius 0.127/k. The mm-first file keeps mm,
           // and X2000 in inches is 2k mm. The incremental pen at 1 inch adds 25.4 mm, giving 1 +
           // 25.4/k.
           TCase{"MO to mm", inchFirst + "%MOMM*%X0Y1000D02*X25400Y1000D01*M02*", uInch, 25.4 / k, 1.0 / k, 0.005},
           TCase{"G71 to mm, an aperture in mm", inchFirst + "G71*%ADD11C,0.254*%D11*X0Y0D02*X50800Y0D01*M02*", uInch,
                 50.8 / k, 0.0, 0.127 / k},
           TCase{"mm, then inch", "%FSLAX23Y23*%%MOMM*%%ADD10C,0.5*%D10*X0Y0D02*X1000Y0D01*%MOIN*%X2000Y0D01*M02*",
                 uMM, 2.0 * k, 0.0, 0.25},
           TCase{"incremental across the change",
                 "%FSLAX23Y23I*%%MOIN*%%ADD10C,0.010*%D10*X1000Y0D02*%MOMM*%X25400Y0D01*M02*", uInch, 1.0 + 25.4 / k,
                 0.0, 0.005},
       }) {
    // Reset to inch for every case; the third case still ends in mm because the first unit in the
    // file decides the layer's unit.
    layer.LyrDataUnit = uInch;
    ASSERT_TRUE(Read(c.text)) << c.what;
    EXPECT_EQ(layer.LyrDataUnit, c.unit) << c.what;
    const auto objs = Objects(layer);
    ASSERT_FALSE(objs.empty()) << c.what;
    // The last object must be a line, since every case ends in a D01 draw.
    ASSERT_EQ(objs.back()->ObjType, otLine) << c.what;
    ExpectPoint(objs.back()->Line().oLineEXY, c.lastEndX, c.lastEndY, c.what);
    EXPECT_NEAR(SymbolOf(layer, *objs.back()).Ellipse().ellipseRadX, c.lastRad, Tol) << c.what;
  }
  // The incremental case leaves that mode in the manager, so the absolute procedure is put back.
  gerber->FValueAbsIncProc = &TVectGerberManager::ValueIncreasing_Absolute;
}

TEST_F(GerberReaderTest, ImageParametersAreRecorded) {
  // IPNEG gives negative polarity, MIA1B0 mirrors A only, OF moves by (0.5, -0.25), and SF scales
  // by (2, 3).
  ASSERT_TRUE(Read(Head + "%IPNEG*%%MIA1B0*%%OFA0.5B-0.25*%%SFA2.0B3.0*%%ADD10C,0.01*%D10*X10000Y10000D03*"));
  EXPECT_EQ(layer.LyrPolarity, poNegative);
  EXPECT_TRUE(gerber->FInputXMirror);
  EXPECT_FALSE(gerber->FInputYMirror);
  EXPECT_DOUBLE_EQ(gerber->FInputXOffset, 0.5);
  EXPECT_DOUBLE_EQ(gerber->FInputYOffset, -0.25);
  // Trace for the flash at (1, 1): mirrored to (-1, 1), offset to (-0.5, 0.75), scaled to (-1,
  // 2.25).
  EXPECT_TRUE(gerber->FDoScale);
  // Mirrored in A, moved by the offset, then scaled: where gerbv draws it.
  ExpectPoint(Objects(layer)[0]->Shape().oCXY, -1.0, 2.25);
  // Letters in the other order; a scale of 1 switches scaling off.
  ASSERT_TRUE(Read(Head + "%IPPOS*%%OFB1A2*%%SFA1B1*%%ADD10C,0.01*%D10*X10000Y10000D03*"));
  // OFB1A2 is read by letter, not by position, so A is 2 and B is 1; the flash at (1, 1) moves to
  // (3, 2) with no scaling.
  EXPECT_EQ(layer.LyrPolarity, poPositive);
  EXPECT_DOUBLE_EQ(gerber->FInputXOffset, 2.0);
  EXPECT_DOUBLE_EQ(gerber->FInputYOffset, 1.0);
  EXPECT_FALSE(gerber->FDoScale);
  ExpectPoint(Objects(layer)[0]->Shape().oCXY, 3.0, 2.0);
}

// Image and layer parameters place what is drawn after them (mirror,
// offset, scale, axis select) or the whole image (image offset, rotation):
// a rectangle flashed at (1, 0.5) and a draw from (1, 0.5) to (2, 0.5).
TEST_F(GerberReaderTest, ImageParametersPlaceTheCopper) {
  // Half sizes are checked on the rectangle as placed, so a quarter turn swaps which radius holds
  // 0.2.
  struct TCase {
    const char* params;
    double x, y;      // the flash
    double rx, ry;    // its half sizes as placed
    double ex, ey;    // the draw's end
  };
  // Traces from the flash (1, 0.5): IR90 turns it to (-0.5, 1) and IR180 to (-1, -0.5). IO is
  // added after the turn: IR90 gives (-0.5, 1), plus (0.5, 0) is (0, 1). OF is added before the
  // turn: (1.5, 0.5) turns to (-0.5, 1.5). An OF given in mm and followed by MOIN still moves by
  // 25.4/k inch.
  for (const TCase& c : {
           TCase{"", 1, 0.5, 0.2, 0.1, 2, 0.5},
           TCase{"%MIA1B0*%", -1, 0.5, 0.2, 0.1, -2, 0.5},
           TCase{"%MIA0B1*%", 1, -0.5, 0.2, 0.1, 2, -0.5},
           TCase{"%OFA0.5B0.25*%", 1.5, 0.75, 0.2, 0.1, 2.5, 0.75},
           TCase{"%SFA2B1*%", 2, 0.5, 0.4, 0.1, 4, 0.5},
           TCase{"%ASAYBX*%", -0.5, -1, 0.1, 0.2, -0.5, -2},
           TCase{"%ASAXBY*%", 1, 0.5, 0.2, 0.1, 2, 0.5},
           TCase{"%IR90*%", -0.5, 1, 0.1, 0.2, -0.5, 2},
           TCase{"%IR180*%", -1, -0.5, 0.2, 0.1, -2, -0.5},
           TCase{"%IOA0.5B0.25*%", 1.5, 0.75, 0.2, 0.1, 2.5, 0.75},
           TCase{"%IOA0.5B0*%%IR90*%", 0, 1, 0.1, 0.2, 0, 2},
           TCase{"%IR90*%%OFA0.5B0*%", -0.5, 1.5, 0.1, 0.2, -0.5, 2.5},
           TCase{"%ASAYBX*%%OFA0.5B0*%", 0, -1, 0.1, 0.2, 0, -2},
           TCase{"%MOMM*%%OFA25.4B0*%%MOIN*%", 1 + 25.4 / MillimetresPerInch(), 0.5, 0.2, 0.1,
                 2 + 25.4 / MillimetresPerInch(), 0.5},
       }) {
    // Every case flashes the 0.4 x 0.2 rectangle D10 at (1, 0.5), then draws with the round D11
    // from (1, 0.5) to (2, 0.5), so there are two objects.
    ASSERT_TRUE(Read(Head + c.params + "%ADD10R,0.4X0.2*%%ADD11C,0.01*%D10*X10000Y5000D03*D11*X10000Y5000D02*"
                                       "X20000Y5000D01*M02*"))
        << c.params;
    const auto objs = Objects(layer);
    ASSERT_EQ(objs.size(), 2u) << c.params;
    ExpectPoint(objs[0]->Shape().oCXY, c.x, c.y, c.params);
    const TVectSymbol& rect = SymbolOf(layer, *objs[0]);
    // A rectangle turned by a quarter keeps its sizes with the turn.
    const bool quarter = std::fmod(std::fabs(rect.srDeg), 180.0) > 45.0;
    EXPECT_NEAR(quarter ? rect.Rect().rectRadY : rect.Rect().rectRadX, c.rx, Tol) << c.params;
    EXPECT_NEAR(quarter ? rect.Rect().rectRadX : rect.Rect().rectRadY, c.ry, Tol) << c.params;
    if (std::string(c.params) == "%SFA2B1*%") {
      // Unequal scales: the draw is the outline of its stretched sweep, the
      // round pen twice as wide as it is high.
      ASSERT_EQ(objs[1]->ObjType, otShape);
      // Copied so the bounding box query works on a value of its own.
      TVectSymbol sweep = SymbolOf(layer, *objs[1]);
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      // The pen stretched by 2 in X is 0.02 wide and 0.01 high, so the box spans 2 - 0.01 to 4 +
      // 0.01 in X and 0.5 ± 0.005 in Y. The 2e-4 tolerance allows for the flattened outline.
      ASSERT_TRUE(TVectQueryer::GetMinMax_TVectSymbol(sweep, x0, y0, x1, y1, uInch, nullptr, nullptr, nullptr));
      EXPECT_NEAR(x0, 2 - 0.01, 2e-4);
      EXPECT_NEAR(x1, c.ex + 0.01, 2e-4);
      EXPECT_NEAR(y0, c.ey - 0.005, 2e-4);
      EXPECT_NEAR(y1, c.ey + 0.005, 2e-4);
      continue;
    }
    ExpectPoint(objs[1]->Line().oLineEXY, c.ex, c.ey, c.params);
    // No image parameter changes the layer's unit.
    EXPECT_EQ(layer.LyrDataUnit, uInch);
  }
}

// An offset or scale with only one of its two values: the other keeps its
// default (0 for IO and OF, 1 for SF), as gerbv reads it. A 0.05 inch draw
// from (1, 1) to (2, 2); the boxes are libgerbv's.
TEST_F(GerberReaderTest, OneSidedImageParametersDefaultTheOtherValue) {
  struct TCase {
    const char* params;
    double minX, maxX, minY, maxY;
  };
  // Base box: the draw (1, 1) to (2, 2) with a 0.05 pen reaches 0.025 beyond each end, giving
  // 0.975 to 2.025. IOB-1.0 shifts only Y by -1. SFA2.0 doubles X, pen included: 0.975 x 2 = 1.95
  // and 2.025 x 2 = 4.05, while Y keeps the default scale of 1.
  for (const TCase& c : {
           TCase{"", 0.975, 2.025, 0.975, 2.025},
           TCase{"%IOB-1.0*%", 0.975, 2.025, -0.025, 1.025},
           TCase{"%IOA1.0*%", 1.975, 3.025, 0.975, 2.025},
           TCase{"%OFB-1.0*%", 0.975, 2.025, -0.025, 1.025},
           TCase{"%OFA1.0*%", 1.975, 3.025, 0.975, 2.025},
           TCase{"%SFA2.0*%", 1.95, 4.05, 0.975, 2.025},
           TCase{"%SFB2.0*%", 0.975, 2.025, 1.95, 4.05},
           // A letter without its number is left out too.
           TCase{"%OFAB-1.0*%", 0.975, 2.025, -0.025, 1.025},
       }) {
    // The same draw in every case, with the one-sided parameter placed before it.
    ASSERT_TRUE(Read(Head + c.params + "%ADD10C,0.05*%D10*X10000Y10000D02*X20000Y20000D01*M02*")) << c.params;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    ASSERT_TRUE(TVectQueryer::GetMinMax_TVectLayer(layer, minX, minY, maxX, maxY, uInch, nullptr, nullptr, nullptr,
                                                   nullptr))
        << c.params;
    // Unequal scales turn the round pen's sweep into an outline, flattened
    // within the decoder's chord height.
    const double tol = std::string(c.params).rfind("%SF", 0) == 0 ? 2e-4 : Tol;
    EXPECT_NEAR(minX, c.minX, tol) << c.params;
    EXPECT_NEAR(maxX, c.maxX, tol) << c.params;
    EXPECT_NEAR(minY, c.minY, tol) << c.params;
    EXPECT_NEAR(maxY, c.maxY, tol) << c.params;
    // No "ln:" error line: a one-sided parameter is not treated as malformed.
    EXPECT_FALSE(LoggedPart("ln:")) << c.params << ": " << ::testing::PrintToString(log);
  }
}

// Parameters read without effect say so, once per read.
TEST_F(GerberReaderTest, ParametersNotHonouredAreLoggedOnce) {
  // KO appears twice (KOC and KO) but must still be logged once; IN and PF are present to show
  // that they log nothing.
  ASSERT_TRUE(Read(Head + "%IJA0.5B0.5*%%KOC*%%KO*%%ROA45*%%INNAME*%%PFFILM*%%ADD10C,0.01*%D10*X0Y0D03*M02*"));
  for (const char* name : {"IJ", "KO", "RO"}) {
    const long n = std::count_if(log.begin(), log.end(), [&](const std::string& l) {
      return l.find(std::string("parameter ") + name + " is not used") != std::string::npos;
    });
    EXPECT_EQ(n, 1) << name;
  }
  EXPECT_FALSE(LoggedPart("parameter IN")) << "a name changes nothing drawn";
  EXPECT_FALSE(LoggedPart("parameter PF"));
  // A turn that is no quarter turn and a scale of 0 are refused, not taken.
  ASSERT_TRUE(Read(Head + "%IR45*%%SFA0B1*%%ADD10C,0.01*%D10*X10000Y0D03*M02*"));
  // The log names the whole parameter block, IR45, before its reason.
  EXPECT_TRUE(LoggedPart("IR45: the image turns by 0, 90, 180 or 270 degrees only"));
  EXPECT_TRUE(LoggedPart("SFA0B1: a scale factor must be above 0"));
  // The flash at (1, 0) is unmoved, so neither refused parameter took effect.
  ExpectPoint(Objects(layer).at(0)->Shape().oCXY, 1, 0);
}

// Step-and-repeat copies move with what they copy.
TEST_F(GerberReaderTest, StepAndRepeatUnderImageParameters) {
  struct TCase {
    const char* params;
    int32_t nx, ny;
    double dx, dy, sx, sy;
  };
  // Base: 2 x 3 copies stepped (0.5, 0.25). MIA1B0 shifts by -(2 - 1) x 0.5 = -0.5 so the copies
  // run left of the mirrored flash. IR90 swaps counts and steps and shifts X by -(3 - 1) x 0.25 =
  // -0.5. SFA2B2 doubles the steps.
  for (const TCase& c : {TCase{"", 2, 3, 0.5, 0.25, 0, 0}, TCase{"%MIA1B0*%", 2, 3, 0.5, 0.25, -0.5, 0},
                         TCase{"%IR90*%", 3, 2, 0.25, 0.5, -0.5, 0}, TCase{"%ASAYBX*%", 3, 2, 0.25, 0.5, -0.5, -0.5},
                         TCase{"%SFA2B2*%", 2, 3, 1.0, 0.5, 0, 0}}) {
    ASSERT_TRUE(Read(Head + c.params + "%ADD10C,0.01*%D10*%SRX2Y3I0.5J0.25*%X0Y0D03*%SR*%M02*")) << c.params;
    // The repeat belongs to the first block, the one %SR*% closes.
    ASSERT_EQ(layer.LyrBlocks.at(0).lbStepRepeats.size(), 1u) << c.params;
    const TStepRepeat& sr = layer.LyrBlocks[0].lbStepRepeats[0];
    EXPECT_EQ(sr.srNX, c.nx) << c.params;
    EXPECT_EQ(sr.srNY, c.ny) << c.params;
    EXPECT_NEAR(sr.srDX, c.dx, Tol) << c.params;
    EXPECT_NEAR(sr.srDY, c.dy, Tol) << c.params;
    ExpectPoint(sr.srShiftXY, c.sx, c.sy, c.params);
  }
}

TEST_F(GerberReaderTest, PolarityMakesBooleanLayersAndNamesMakeBlocks) {
  // Polarity runs D, C, C, D; consecutive equal polarities share one boolean layer, so there are
  // three layers holding 1, 2 and 1 flashes.
  ASSERT_TRUE(Read(Head + "%LNTOP*%%LPD*%%ADD10C,0.01*%D10*X0Y0D03*%LPC*%X10000Y0D03*%LPC*%X20000Y0D03*"
                          "%LPD*%X30000Y0D03*M02*"));
  // Polarity changes make boolean layers within one block named by LN, not new blocks.
  ASSERT_EQ(layer.LyrBlocks.size(), 1u);
  const TLayerBlock& b = layer.LyrBlocks[0];
  EXPECT_EQ(b.lbName, "TOP");
  ASSERT_EQ(b.lbBooleanLayers.size(), 3u);
  EXPECT_EQ(b.lbBooleanLayers[0].BLyrBool, baOr);
  EXPECT_EQ(b.lbBooleanLayers[1].BLyrBool, baNot);
  EXPECT_EQ(b.lbBooleanLayers[2].BLyrBool, baOr);
  EXPECT_EQ(b.lbBooleanLayers[0].BLyrObjects.Count(), 1u);
  EXPECT_EQ(b.lbBooleanLayers[1].BLyrObjects.Count(), 2u);
  EXPECT_EQ(b.lbBooleanLayers[2].BLyrObjects.Count(), 1u);
  // A name given after the block was made names it when it had none.
  ASSERT_TRUE(Read(Head + "%LPD*%%LNBOTTOM*%%ADD10C,0.01*%D10*X0Y0D03*"));
  // LN comes after LPD has already made the block, and still names it.
  EXPECT_EQ(layer.LyrBlocks.at(0).lbName, "BOTTOM");
}

TEST_F(GerberReaderTest, StepAndRepeatBlocks) {
  // The flash inside SR ... SR* is repeated; the flash after the closing SR* lands in a second
  // block without repeats.
  ASSERT_TRUE(Read(Head + "%ADD10C,0.01*%D10*%SRX2Y3I0.5J0.25*%X0Y0D03*%SR*%X10000Y0D03*M02*"));
  ASSERT_EQ(layer.LyrBlocks.size(), 2u);
  ASSERT_EQ(layer.LyrBlocks[0].lbStepRepeats.size(), 1u);
  const TStepRepeat& sr = layer.LyrBlocks[0].lbStepRepeats[0];
  EXPECT_EQ(sr.srNX, 2);
  EXPECT_EQ(sr.srNY, 3);
  EXPECT_DOUBLE_EQ(sr.srDX, 0.5);
  EXPECT_DOUBLE_EQ(sr.srDY, 0.25);
  ExpectPoint(sr.srShiftXY, 0, 0);
  EXPECT_EQ(sr.srCcwRotDeg, 0.0);
  EXPECT_FALSE(sr.srMirrorX);
  EXPECT_TRUE(layer.LyrBlocks[1].lbStepRepeats.empty());
  EXPECT_EQ(layer.LyrBlocks[0].lbBooleanLayers.at(0).BLyrObjects.Count(), 1u);
  EXPECT_EQ(layer.LyrBlocks[1].lbBooleanLayers.at(0).BLyrObjects.Count(), 1u);
  // A valid repeat asks the user nothing.
  EXPECT_EQ(ui.UI.Confirms, 0);
}

TEST_F(GerberReaderTest, SingleStepRepeatAsksOncePerRead) {
  // Both SR blocks repeat 1 x 1, which the reader treats as illegal; the text holds two of them.
  const std::string text = Head + "%ADD10C,0.01*%D10*%SRX1Y1I1.0J0*%X0Y0D03*%SRX1Y1I2.0J0.5*%X0Y0D03*M02*";
  ui.UI.Answer = true;
  ASSERT_TRUE(Read(text));
  // Two such blocks, one question: the answer given is kept for the rest of the read.
  EXPECT_EQ(ui.UI.Confirms, 1);
  EXPECT_EQ(ui.UI.LastQuestion, "[ SRX1Y1I1.0J0 ] illegal Gerber274x Command.\r\r  Forced to make One StepRepeat?");
  ASSERT_EQ(layer.LyrBlocks.size(), 2u);
  ASSERT_EQ(layer.LyrBlocks[0].lbStepRepeats.size(), 1u);
  EXPECT_EQ(layer.LyrBlocks[0].lbStepRepeats[0].srNX, 1);
  // With one copy, the step I1.0 J0 becomes a shift of (1, 0) and the step itself is 0.
  ExpectPoint(layer.LyrBlocks[0].lbStepRepeats[0].srShiftXY, 1.0, 0.0);
  EXPECT_EQ(layer.LyrBlocks[0].lbStepRepeats[0].srDX, 0.0);
  ASSERT_EQ(layer.LyrBlocks[1].lbStepRepeats.size(), 1u);
  // The second block, answered without asking again, turns I2.0 J0.5 into the shift (2, 0.5).
  ExpectPoint(layer.LyrBlocks[1].lbStepRepeats[0].srShiftXY, 2.0, 0.5);
  // No: no repeat, and the next read asks again.
  ui.UI.Answer = false;
  // Declining gives blocks without repeats, and because the answer lasts one read only, this read
  // asks again.
  ASSERT_TRUE(Read(text));
  EXPECT_EQ(ui.UI.Confirms, 2);
  EXPECT_TRUE(layer.LyrBlocks.at(0).lbStepRepeats.empty());
  EXPECT_TRUE(layer.LyrBlocks.at(1).lbStepRepeats.empty());
}

// "IF" reads a file relative to the one that names it, at that point of the
// read; a path out of its folder, a file that includes itself and a file
// that is missing are refused with a log line and the read goes on.
TEST_F(GerberReaderTest, IncludedFiles) {
  std::filesystem::create_directories(dir.File("sub"));
  // Fragments relative to the temporary folder: draw.part draws from -1 to 1, so its entry in `xs`
  // is the draw's end at X 1.
  dir.Write("draw.part", "X-10000Y0D02*G54D10*\nX10000Y0D01*\n");
  // Inside sub, "deeper.part" is resolved against sub, the folder of the including file.
  dir.Write("sub/flash.part", "X30000Y0D03*%IFdeeper.part*%");
  dir.Write("sub/deeper.part", "X40000Y0D03*");
  dir.Write("self.part", "X50000Y0D03*%IFself.part*%");
  // a.part and b.part include each other; the second inclusion of a.part is refused.
  dir.Write("a.part", "X60000Y0D03*%IFb.part*%");
  dir.Write("b.part", "X70000Y0D03*%IFa.part*%");
  // up.part flashes at 8 before it refuses the path leading out of its folder.
  dir.Write("up.part", "X80000Y0D03*%IF../t.gbr*%");
  struct TCase {
    const char* what;
    std::string include;
    // Each draw adds its end X and each flash its centre X; a draw's move adds nothing.
    std::vector<double> xs;  // where the flashes and draw ends land, in order
    const char* logged;
  };
  // Traces: the ring flashes 6 from a.part and 7 from b.part, then refuses a.part again. The
  // absolute path and the missing file add nothing before X 9.
  for (const TCase& c : {
           TCase{"a file beside", "%IFdraw.part*%", {1}, nullptr},
           TCase{"in a folder, including one beside it", "%IF sub/flash.part*%", {3, 4}, nullptr},
           TCase{"written with backslashes", "%IFsub\\deeper.part*%", {4}, nullptr},
           TCase{"itself", "%IFself.part*%", {5}, "a file that includes itself"},
           TCase{"in a ring", "%IFa.part*%", {6, 7}, "a file that includes itself"},
           TCase{"out of the folder", "%IF../t.gbr*%", {}, "a path out of the including file's folder"},
           TCase{"out of the folder further down", "%IFup.part*%", {8}, "a path out of the including file's folder"},
           TCase{"an absolute path", "%IF" + dir.File("draw.part") + "*%", {}, "an absolute path"},
           TCase{"missing", "%IFnone.part*%", {}, "cannot be"},
       }) {
    // The result is not checked; each case is judged by what was placed and by the log.
    Read("%FSLAX24Y24*%%MOIN*%%ADD10C,0.01*%D10*" + c.include + "X90000Y0D03*M02*");
    std::vector<double> xs;
    for (const TVectObject* o : Objects(layer))
      xs.push_back(o->ObjType == otLine ? o->Line().oLineEXY.X : o->Shape().oCXY.X);
    std::vector<double> want = c.xs;
    // The final flash at X90000, X 9, must always follow: the read goes on after any refusal.
    want.push_back(9);
    ASSERT_EQ(xs.size(), want.size()) << c.what;
    for (std::size_t k = 0; k < xs.size(); ++k) EXPECT_NEAR(xs[k], want[k], Tol) << c.what;
    if (c.logged)
      EXPECT_TRUE(LoggedPart(c.logged)) << c.what;
    else
      EXPECT_FALSE(LoggedPart("the file is not read")) << c.what;
  }
}

// Includes nested deeper than the reader goes end with a log line.
TEST_F(GerberReaderTest, IncludesNestedTooDeepAreRefused) {
  // n0.part to n11.part each flash at k x 0.1 and include the next file; n12.part is never
  // written.
  for (int k = 0; k < 12; ++k)
    dir.Write("n" + std::to_string(k) + ".part", "X" + std::to_string(k * 1000) + "Y0D03*%IFn" + std::to_string(k + 1) +
                                                     ".part*%");
  ASSERT_TRUE(Read(Head + "%ADD10C,0.01*%D10*%IFn0.part*%M02*"));
  // One flash is placed per level read, so the count of objects equals the reader's maximum
  // include depth.
  EXPECT_EQ(Objects(layer).size(), lumitra::TGerberReader::MaxIncludeDepth);
  EXPECT_TRUE(LoggedPart("files included too deep"));
}

// ---------------------------------------------------------------- apertures

class GerberReaderApertureTest : public GerberReaderTest {
 protected:
  // Symbol table that ProcessAD_DCode fills; the D-code map holds indexes into it.
  TDynVectSymbols table;
  // The D-code map is global, so it is set to -1 throughout to keep entries from earlier
  // definitions out of each test.
  void SetUp() override {
    GerberReaderTest::SetUp();
    std::vector<int32_t>& map = lumitra::GerberDCodeMap();
    std::fill(map.begin(), map.end(), -1);
  }
  // Looks up the table index mapped to a D-code; an unmapped -1 fails the expectation and is
  // clamped to 0.
  const TVectSymbol& Of(int32_t aDCode) {
    const int32_t i = lumitra::GerberDCodeMap()[static_cast<std::size_t>(aDCode)];
    EXPECT_GE(i, 0) << aDCode;
    return table.at(static_cast<std::size_t>(std::max(i, 0)));
  }
};

TEST_F(GerberReaderApertureTest, StandardApertures) {
  // Modifier counts: a circle with two modifiers has a round hole and with three a rectangular
  // one. P takes diameter, sides, then rotation, with a round hole at 4 modifiers and a
  // rectangular one at 5. The shape letters are accepted in lower case too.
  for (const char* ad : {"ADD10C,0.01", "ADD11R,0.02X0.01", "ADD12C,0.05X0.02", "ADD13c,0.01", "ADD18O,0.04X0.02",
                         "ADD19P,0.1X6", "ADD20P,0.1X5X30", "ADD21C,0.1X0.02X0.04", "ADD22R,0.2X0.1X0.05",
                         "ADD23o,0.2X0.1X0.02X0.03", "ADD24P,0.1X8X22.5X0.02", "ADD25P,0.1X8X0X0.02X0.04"})
    gerber->ProcessAD_DCode(ad, table);
  EXPECT_EQ(Of(10).srName.value_or(""), "D10");
  EXPECT_EQ(Of(10).srSymbTp, stEllipse);
  EXPECT_DOUBLE_EQ(Of(10).Ellipse().ellipseRadX, 0.005);
  // A circle sets only the X radius.
  EXPECT_EQ(Of(10).Ellipse().ellipseRadY, 0.0);
  EXPECT_EQ(Of(11).srSymbTp, stRect);
  EXPECT_DOUBLE_EQ(Of(11).Rect().rectRadX, 0.01);
  EXPECT_DOUBLE_EQ(Of(11).Rect().rectRadY, 0.005);
  EXPECT_EQ(Of(13).srSymbTp, stEllipse) << "the letter in either case";
  EXPECT_DOUBLE_EQ(Of(13).Ellipse().ellipseRadX, 0.005);
  EXPECT_EQ(Of(18).srSymbTp, stOval);
  EXPECT_DOUBLE_EQ(Of(18).Ellipse().ellipseRadX, 0.02);
  EXPECT_DOUBLE_EQ(Of(18).Ellipse().ellipseRadY, 0.01);
  EXPECT_EQ(Of(19).srSymbTp, stNSidePolygon);
  EXPECT_DOUBLE_EQ(Of(19).NSide().npRad, 0.05);
  EXPECT_EQ(Of(19).NSide().npSideNum, 6);
  // D20's third modifier, 30, is the polygon's rotation.
  EXPECT_DOUBLE_EQ(Of(20).srDeg, 30.0);

  // A holed aperture: the types of its outer shape and hole, and the rotation expected on the
  // whole symbol.
  struct THoled {
    int32_t d;
    TVectSymbolType island, hole;
    double deg;
  };
  for (const THoled& h : {THoled{12, stEllipse, stEllipse, 0}, THoled{21, stEllipse, stRect, 0},
                          THoled{22, stRect, stEllipse, 0}, THoled{23, stOval, stRect, 0},
                          THoled{24, stNSidePolygon, stEllipse, 22.5}, THoled{25, stNSidePolygon, stRect, 0}}) {
    const TVectSymbol& s = Of(h.d);
    // A holed aperture becomes an island-hole surface of two members, the island first and the
    // hole second, both named after the aperture.
    EXPECT_EQ(s.srSymbTp, stIslandHoleSurface) << h.d;
    EXPECT_EQ(s.srName.value_or(""), "D" + std::to_string(h.d));
    EXPECT_DOUBLE_EQ(s.srDeg, h.deg);
    const auto m = Members(s);
    ASSERT_EQ(m.size(), 2u) << h.d;
    EXPECT_EQ(m[0]->srSymbTp, h.island);
    EXPECT_EQ(m[0]->srIslandHole, ihIsland);
    EXPECT_EQ(m[1]->srSymbTp, h.hole);
    EXPECT_EQ(m[1]->srIslandHole, ihHole);
    EXPECT_EQ(m[1]->srName.value_or(""), "D" + std::to_string(h.d));
  }
  // D12, C,0.05X0.02: the island's radius is 0.025 and the hole's 0.01.
  const auto c12 = Members(Of(12));
  EXPECT_DOUBLE_EQ(c12[0]->Ellipse().ellipseRadX, 0.025);
  EXPECT_DOUBLE_EQ(c12[1]->Ellipse().ellipseRadX, 0.01);
  // D21's rectangular hole 0.02 x 0.04 has half sizes 0.01 and 0.02.
  const auto c21 = Members(Of(21));
  EXPECT_DOUBLE_EQ(c21[1]->Rect().rectRadX, 0.01);
  EXPECT_DOUBLE_EQ(c21[1]->Rect().rectRadY, 0.02);
}

TEST_F(GerberReaderApertureTest, ModifierCountsWithoutAShapeDefineNothing) {
  gerber->ProcessAD_DCode("ADD14C,0.01", table);
  const std::size_t before = table.size();
  // Each redefinition of D14 has too few modifiers: R, O and P need at least two, and "C," has an
  // empty one. None adds a symbol.
  for (const char* ad : {"ADD14R,1", "ADD14O,1", "ADD14P,1", "ADD14C,"})
    gerber->ProcessAD_DCode(ad, table);
  EXPECT_EQ(table.size(), before);
  EXPECT_DOUBLE_EQ(Of(14).Ellipse().ellipseRadX, 0.005) << "D14 keeps its earlier symbol";
  // A first definition with too few modifiers leaves the D-code unmapped.
  gerber->ProcessAD_DCode("ADD15R,1", table);
  EXPECT_EQ(lumitra::GerberDCodeMap()[15], -1);
  // Out of the D-code range or without a number: nothing, and no crash.
  gerber->ProcessAD_DCode("ADD100000C,0.01", table);
  gerber->ProcessAD_DCode("ADDC,0.01", table);
  gerber->ProcessAD_DCode("ADD", table);
  EXPECT_EQ(table.size(), before);
  // Called directly, a malformed number throws EConvertError; in a whole file the same block is
  // logged and the read goes on.
  EXPECT_THROW(gerber->ProcessAD_DCode("ADD16C,0.0.1", table), lumitra::EConvertError);
}

// Blanks between the modifiers (as P-CAD writes them) separate nothing: the
// aperture is the one written without them.
TEST_F(GerberReaderApertureTest, BlanksBetweenModifiers) {
  struct TCase {
    const char* ad;
    int32_t d;
    TVectSymbolType type;
    double radX, radY;
  };
  // Blanks and tabs around the modifiers are skipped: "1.5000 X1.0000" halves to 0.75 x 0.5, and
  // "0.1 X 6 X 30" is a hexagon of radius 0.05 turned 30 degrees.
  for (const TCase& c : {TCase{"ADD10C, 0.2540", 10, stEllipse, 0.127, 0.0},
                         TCase{"ADD11R, 1.5000 X1.0000", 11, stRect, 0.75, 0.5},
                         TCase{"ADD12O,\t0.4X 0.2 ", 12, stOval, 0.2, 0.1},
                         TCase{"ADD13P, 0.1 X 6 X 30", 13, stNSidePolygon, 0.05, 0.0}}) {
    gerber->ProcessAD_DCode(c.ad, table);
    // The definition must map at all; a blank read as a separator would leave it undefined.
    ASSERT_GE(lumitra::GerberDCodeMap()[static_cast<std::size_t>(c.d)], 0) << c.ad;
    const TVectSymbol& s = Of(c.d);
    EXPECT_EQ(s.srSymbTp, c.type) << c.ad;
    if (c.type == stRect) {
      EXPECT_DOUBLE_EQ(s.Rect().rectRadX, c.radX) << c.ad;
      EXPECT_DOUBLE_EQ(s.Rect().rectRadY, c.radY) << c.ad;
    } else if (c.type == stNSidePolygon) {
      EXPECT_DOUBLE_EQ(s.NSide().npRad, c.radX) << c.ad;
      EXPECT_EQ(s.NSide().npSideNum, 6) << c.ad;
      EXPECT_DOUBLE_EQ(s.srDeg, 30.0) << c.ad;
    } else {
      EXPECT_DOUBLE_EQ(s.Ellipse().ellipseRadX, c.radX) << c.ad;
      EXPECT_DOUBLE_EQ(s.Ellipse().ellipseRadY, c.radY) << c.ad;
    }
  }
  // gtest streams the message only when the check fails, so log.front() is taken only when the log
  // has lines.
  EXPECT_TRUE(log.empty()) << log.front();
}

// The same in a whole file: every draw and flash uses its aperture, not the
// default one, and a macro takes its parameters past the blanks.
TEST_F(GerberReaderTest, BlanksBetweenModifiersInAFile) {
  // DONUT draws a circle of diameter $1, so D12 with 0.5 has radius 0.25; D11's "0.0600 X0.0400"
  // halves to 0.03 x 0.02.
  ASSERT_TRUE(Read(Head + "%AMDONUT*1,1,$1,0,0*%\n%ADD10C, 0.0100*%\n%ADD11R, 0.0600 X0.0400*%\n"
                          "%ADD12DONUT, 0.5*%\nD10*X0Y0D02*X10000Y0D01*D11*X5000Y5000D03*D12*X0Y0D03*M02*"));
  const auto objs = Objects(layer);
  // A draw with D10, then one flash each with D11 and D12.
  ASSERT_EQ(objs.size(), 3u);
  EXPECT_DOUBLE_EQ(SymbolOf(layer, *objs[0]).Ellipse().ellipseRadX, 0.005);
  EXPECT_DOUBLE_EQ(SymbolOf(layer, *objs[1]).Rect().rectRadX, 0.03);
  EXPECT_DOUBLE_EQ(SymbolOf(layer, *objs[1]).Rect().rectRadY, 0.02);
  EXPECT_DOUBLE_EQ(Members(SymbolOf(layer, *objs[2])).at(0)->Ellipse().ellipseRadX, 0.25);
  EXPECT_FALSE(LoggedPart("ADD")) << "no definition is dropped";
}

// More modifiers than the shape takes: drawn with those it takes, the rest
// logged (a polygon with a sixth modifier keeps its rectangular hole).
TEST_F(GerberReaderApertureTest, ModifiersBeyondTheShapeAreLeftOut) {
  struct TCase {
    const char* ad;
    int32_t d;
    TVectSymbolType island, hole;
  };
  // Traces: P takes five modifiers and ends at the rectangular hole 0.1 x 0.15, leaving 0.2 out. C
  // takes three, so 0.4 with a 0.1 x 0.15 hole, dropping 0.2. R and O take four, giving a 0.1 x
  // 0.15 hole.
  for (const TCase& c : {TCase{"ADD20P,0.4X6X0X0.1X0.15X0.2", 20, stNSidePolygon, stRect},
                         TCase{"ADD21C,0.4X0.1X0.15X0.2", 21, stEllipse, stRect},
                         TCase{"ADD22R,0.4X0.3X0.1X0.15X0.2", 22, stRect, stRect},
                         TCase{"ADD23O,0.4X0.3X0.1X0.15X0.2X0.1", 23, stOval, stRect}}) {
    // ProcessAD_DCode is called outside Read, which is what clears the log, so each case clears it
    // itself.
    log.clear();
    gerber->ProcessAD_DCode(c.ad, table);
    ASSERT_GE(lumitra::GerberDCodeMap()[static_cast<std::size_t>(c.d)], 0) << c.ad;
    const TVectSymbol& s = Of(c.d);
    ASSERT_EQ(s.srSymbTp, stIslandHoleSurface) << c.ad;
    const auto m = Members(s);
    ASSERT_EQ(m.size(), 2u) << c.ad;
    EXPECT_EQ(m[0]->srSymbTp, c.island) << c.ad;
    EXPECT_EQ(m[1]->srSymbTp, c.hole) << c.ad;
    // The logged line begins with the whole definition text.
    EXPECT_TRUE(LoggedPart(std::string(c.ad) + ": the modifiers after the")) << c.ad;
  }
}

TEST_F(GerberReaderTest, MacroInstancesKeepTheirOwnGeometry) {
  // One macro, two instances with different $1 values, so the two instances need separate symbols.
  ASSERT_TRUE(Read(Head + "%AMDONUT*1,1,$1,0,0*%\n%ADD15DONUT,0.5*%\n%ADD16DONUT,1.0*%\n"
                          "D15*X0Y0D03*D16*X10000Y0D03*M02*"));
  // An instance symbol is named after its macro and D-code.
  const TVectSymbol& d15 = Symbol("DONUT_D15");
  const TVectSymbol& d16 = Symbol("DONUT_D16");
  EXPECT_EQ(d15.srSymbTp, stSymbolGroup);
  ASSERT_EQ(Members(d15).size(), 1u);
  EXPECT_EQ(Members(d15)[0]->srSymbTp, stEllipse);
  EXPECT_DOUBLE_EQ(Members(d15)[0]->Ellipse().ellipseRadX, 0.25);
  EXPECT_DOUBLE_EQ(Members(d16)[0]->Ellipse().ellipseRadX, 0.5);
  // The definition symbol is rewritten by each instance and ends with D16's geometry: a 1.0
  // diameter is a 0.5 radius.
  EXPECT_DOUBLE_EQ(Members(Symbol("DONUT"))[0]->Ellipse().ellipseRadX, 0.5) << "the definition holds the latest";
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(SymbolOf(layer, *objs[0]).srName.value_or(""), "DONUT_D15");
  EXPECT_EQ(SymbolOf(layer, *objs[1]).srName.value_or(""), "DONUT_D16");
  // The stored field lists do not outlive the read.
  for (const TVectSymbol& s : layer.LyrVectSymbols) {
    // Only group symbols hold macro primitives as members.
    if (s.Family() != lumitra::TVectSymbolFamily::Group) continue;
    for (const TVectSymbol* m : Members(s)) EXPECT_FALSE(lumitra::HasMacroParamList(*m));
  }
}

TEST_F(GerberReaderTest, MacroVariablesEquationsAndMultiplication) {
  // The parameters run 0.1, 0.2, ... 0.9, then "0.10" for i = 10, so $10 is 0.1 and $1 is 0.1 as
  // well.
  std::string params = "0.1";
  for (int i = 2; i <= 10; ++i) params += "X0." + std::to_string(i);
  // Lower-case x multiplies; AM blocks with equations set variables before the primitives that use
  // them.
  ASSERT_TRUE(Read(Head +
                   "%AMTIMES*1,1,$1x2,0,0*%%ADD10TIMES,0.5*%"
                   "%AMTENTH*1,1,$10,$1,0*%%ADD11TENTH," + params + "*%"
                   "%AMSUM*$3=$1+$2*1,1,$3x2,0,0*%%ADD12SUM,0.5X0.25*%"
                   "%AMCHAIN*$2=$1x2*$3=$2+1*1,1,$3,0,0*%%ADD13CHAIN,0.25*%"
                   "%AMBOX*0 a comment*21,1,0.1,0.2,0,0,0*%%ADD14BOX*%"
                   "D10*X0Y0D03*"));
  // Trace: TENTH's circle has diameter $10 = 0.1, so radius 0.05, and centre X $1 = 0.1. SUM: $3 =
  // 0.75, doubled 1.5, radius 0.75. CHAIN: $2 = 0.5, $3 = 1.5, radius 0.75.
  EXPECT_DOUBLE_EQ(Members(Symbol("TIMES_D10"))[0]->Ellipse().ellipseRadX, 0.5) << "$1x2 with 0.5 is 1";
  const TVectSymbol& tenth = *Members(Symbol("TENTH_D11"))[0];
  EXPECT_DOUBLE_EQ(tenth.Ellipse().ellipseRadX, 0.05) << "$10 takes the tenth";
  EXPECT_DOUBLE_EQ(tenth.Ellipse().ellipseCXY.X, 0.1) << "$1 is not the start of $10";
  EXPECT_DOUBLE_EQ(Members(Symbol("SUM_D12"))[0]->Ellipse().ellipseRadX, 0.75)
      << "the equation's expression is doubled whole: (0.5+0.25)x2";
  EXPECT_DOUBLE_EQ(Members(Symbol("CHAIN_D13"))[0]->Ellipse().ellipseRadX, 0.75) << "(0.25x2)+1 = 1.5";
  // A macro without parameters is placed as its definition.
  EXPECT_EQ(lumitra::GerberDCodeMap()[14], FindSymbol(layer, "BOX"));
  const auto box = Members(Symbol("BOX"));
  ASSERT_EQ(box.size(), 1u) << "the comment primitive is dropped";
  EXPECT_EQ(box[0]->srSymbTp, stRect);
  // Primitive 21 of width 0.1 and height 0.2 gives a Y radius of 0.1.
  EXPECT_DOUBLE_EQ(box[0]->Rect().rectRadY, 0.1);
}

TEST_F(GerberReaderTest, MacroPrimitives) {
  ASSERT_TRUE(Read(Head +
                   "%AMPRIMS*"
                   "1,0,0.2,0.5,0.25*"
                   "20,1,0.05,0,0,1,0,90*"
                   "21,1,0.4,0.2,1,0,90*"
                   "22,1,0.4,0.2,0,0,0*"
                   "5,1,6,0,0,0.5,15*"
                   "6,0,0,1,0.1,0.1,3,0.02,1.2,0*"
                   "7,0,0,1,0.8,0.1,45*"
                   "4,1,3,0,0,1,0,0,1,0,0,0*"
                   "%%ADD10C,0.01*%D10*X0Y0D03*"));
  const auto m = Members(Symbol("PRIMS"));
  // Eight members, one for each primitive, in file order.
  ASSERT_EQ(m.size(), 8u);
  EXPECT_EQ(m[0]->srName.value_or(""), "Circle");
  EXPECT_EQ(m[0]->srIslandHole, ihHole) << "exposure 0";
  ExpectPoint(m[0]->Ellipse().ellipseCXY, 0.5, 0.25);
  // Circle exposure 0, diameter 0.2 at (0.5, 0.25): a hole of radius 0.1.
  EXPECT_DOUBLE_EQ(m[0]->Ellipse().ellipseRadX, 0.1);
  EXPECT_EQ(m[1]->srSymbTp, stSqrLine);
  EXPECT_DOUBLE_EQ(m[1]->srLineWidth, 0.05);
  // The vector line from (0, 0) to (1, 0) turned by 90 ends at (0, 1); the turn goes into the
  // points, so srDeg stays 0.
  ExpectPoint(m[1]->Line().lineEXY, 0, 1, "the end point turned about the origin");
  EXPECT_EQ(m[1]->srDeg, 0.0);
  EXPECT_EQ(m[2]->srSymbTp, stRect);
  // The centre line's centre (1, 0) turned by 90 is (0, 1), and unlike the vector line it also
  // keeps 90 in srDeg.
  ExpectPoint(m[2]->Rect().rectCXY, 0, 1, "the centre turned about the origin");
  EXPECT_DOUBLE_EQ(m[2]->srDeg, 90.0);
  EXPECT_DOUBLE_EQ(m[2]->Rect().rectRadX, 0.2);
  // 0.4 x 0.2 with its lower-left corner at the origin puts the centre at (0.2, 0.1).
  ExpectPoint(m[3]->Rect().rectCXY, 0.2, 0.1, "the lower-left corner at the origin");
  EXPECT_EQ(m[4]->srSymbTp, stNSidePolygon);
  EXPECT_EQ(m[4]->NSide().npSideNum, 6);
  // Polygon 5 with 6 vertices and diameter 0.5: radius 0.25, turned 15 degrees.
  EXPECT_DOUBLE_EQ(m[4]->NSide().npRad, 0.25);
  EXPECT_DOUBLE_EQ(m[4]->srDeg, 15.0);
  EXPECT_EQ(m[5]->srSymbTp, stOdbMoire);
  // Moire: 3 rings, crosshair length 1.2, and crosshair ends stored as square flat.
  EXPECT_EQ(m[5]->OdbMoire().odbMorRingNum, 3);
  EXPECT_DOUBLE_EQ(m[5]->OdbMoire().odbMorCrossHairLength, 1.2);
  EXPECT_EQ(m[5]->OdbMoire().odbMorCrossHairEndType, leSqrFlat);
  EXPECT_EQ(m[6]->srSymbTp, stOdbRndThermalSqr);
  // Thermal with outer diameter 1, inner 0.8 and gap 0.1 at 45 degrees; it is stored with four
  // spokes.
  EXPECT_EQ(m[6]->OdbThermal().odbThmlSpokeNum, 4);
  EXPECT_DOUBLE_EQ(m[6]->OdbThermal().odbThmlInnDiaH, 0.8);
  EXPECT_FLOAT_EQ(m[6]->OdbThermal().odbThmlSpokeAngle, 45.0f);
  EXPECT_EQ(m[7]->srSymbTp, stPolygon);
  // Outline with 3 vertices after its start point, (0, 0), (1, 0), (0, 1), (0, 0): four points.
  EXPECT_EQ(m[7]->PointList().Points.Count(), 4u);
}

TEST_F(GerberReaderTest, OutlineTurnsAndExposureByParameter) {
  // TRI uses $2 as exposure and $1 as rotation; D10 is 90X1, so turned and exposed, and D11 is
  // 0X0, so unturned and cleared.
  ASSERT_TRUE(Read(Head + "%AMTRI*4,$2,3,1,0,2,0,1,1,1,0,$1*%%ADD10TRI,90X1*%%ADD11TRI,0X0*%D10*X0Y0D03*"));
  const TVectSymbol& d10 = *Members(Symbol("TRI_D10"))[0];
  const TVectSymbol& d11 = *Members(Symbol("TRI_D11"))[0];
  ASSERT_EQ(d10.PointList().Points.Count(), 4u);
  // The start point (1, 0) turned by 90 is (0, 1); the turn is also kept in srDeg.
  ExpectPoint(d10.PointList().Points.head()->XY, 0, 1, "turned by 90");
  EXPECT_DOUBLE_EQ(d10.srDeg, 90.0);
  EXPECT_EQ(d10.srIslandHole, ihIsland);
  // D11 is built after D10, yet starts from the unturned defined points.
  ExpectPoint(d11.PointList().Points.head()->XY, 1, 0, "each instance starts from the defined points");
  EXPECT_EQ(d11.srDeg, 0.0);
  EXPECT_EQ(d11.srIslandHole, ihHole) << "exposure 0";
}

TEST_F(GerberReaderTest, BadMacrosAreLoggedAndSkipped) {
  // BAD has a primitive 21 missing its rotation, a type given as $1, a circle with only a
  // diameter, and a moire with five fields. DIV divides by $2, and MISS reads a $3 that no
  // parameter sets.
  ASSERT_TRUE(Read(Head +
                   "%AMBAD*21,1,0.1,0.2,0,0*$1,1,0.1,0,0*1,1,0.1*6,0,0,1,0.1*%"
                   "%AMDIV*1,1,$1/$2,0,0*%%ADD20DIV,1X0*%%ADD21DIV,1X2*%"
                   "%AMMISS*1,1,$3,0,0*%%ADD22MISS,1*%"
                   "%ADD17NOSUCH,1*%"
                   "%ADD10C,0.01*%D20*X0Y0D03*D22*X0Y0D03*D17*X0Y0D03*D21*X0Y0D03*"));
  // Primitive 21 without its rotation, and an unreadable block.
  EXPECT_TRUE(Logged("   ln:3, 21,1,0.1,0.2,0,0"));
  EXPECT_TRUE(Logged("   ln:3, Marcro Type [ $1 ] can't be $Variable."));
  // Moire with too few fields: logged field by field, still appended.
  EXPECT_TRUE(LoggedPart("TVectGerberManager.GetMacroMoire_6(): Count:5"));
  // Field dumps are "index - value": field 4 holds 0.1.
  EXPECT_TRUE(Logged("   4 - 0.1"));
  const auto bad = Members(Symbol("BAD"));
  // Of the four primitives in BAD, only the moire becomes a member.
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(bad[0]->srSymbTp, stOdbMoire);
  EXPECT_DOUBLE_EQ(bad[0]->OdbMoire().odbMorOutDiaW, 1.0);
  // A division by zero defines nothing; a variable without a parameter is
  // 0, as other readers take it.
  EXPECT_EQ(FindSymbol(layer, "DIV_D20"), -1);
  // MISS's circle uses $3, which has no parameter, so its radius is 0.
  EXPECT_DOUBLE_EQ(Members(Symbol("MISS_D22"))[0]->Ellipse().ellipseRadX, 0.0);
  // DIV with 1X2 is 0.5 across, radius 0.25.
  EXPECT_DOUBLE_EQ(Members(Symbol("DIV_D21"))[0]->Ellipse().ellipseRadX, 0.25);
  EXPECT_TRUE(Logged("   ln:3, Find no MacroAperture \"ADD17NOSUCH,1\" in TDynVectSymbols"));
  // Undefined apertures draw with the default symbol.
  const auto objs = Objects(layer);
  // Four flashes; D20, which the division by zero left undefined, and D17, which names no macro,
  // draw with symbol 0.
  ASSERT_EQ(objs.size(), 4u);
  EXPECT_EQ(objs[0]->objVectSymbId, 0);
  EXPECT_EQ(SymbolOf(layer, *objs[1]).srName.value_or(""), "MISS_D22");
  EXPECT_EQ(objs[2]->objVectSymbId, 0);
  EXPECT_EQ(SymbolOf(layer, *objs[3]).srName.value_or(""), "DIV_D21");
}

// ---------------------------------------------------------------- data blocks

TEST_F(GerberReaderTest, DrawsContinueFromTheLastPoint) {
  // "X20000Y0*" has no D-code and still draws as the last D01 did; "X40000D01" has no Y and keeps
  // Y 0.
  ASSERT_TRUE(Read(Head + "%ADD10C,0.01*%%ADD11R,0.02X0.01*%%ADD12O,0.02X0.01*%D10*"
                          "G01X0Y0D02*X10000Y0D01*X20000Y0*D11*X30000Y0D01*D12*X40000D01*M02*"));
  const auto objs = Objects(layer);
  // Four lines, each starting where the last ended: 0 to 1, 1 to 2, 2 to 3 and 3 to 4.
  ASSERT_EQ(objs.size(), 4u);
  for (const TVectObject* o : objs) EXPECT_EQ(o->ObjType, otLine);
  ExpectPoint(objs[0]->Line().oLineSXY, 0, 0);
  ExpectPoint(objs[0]->Line().oLineEXY, 1, 0);
  ExpectPoint(objs[1]->Line().oLineSXY, 1, 0);
  ExpectPoint(objs[1]->Line().oLineEXY, 2, 0);
  // The shape-end flag is set for rectangular and oval pens and clear for round ones.
  EXPECT_FALSE(objs[0]->Line().oLineIsShapeEnd) << "circular aperture";
  EXPECT_TRUE(objs[2]->Line().oLineIsShapeEnd) << "rectangular aperture";
  EXPECT_TRUE(objs[3]->Line().oLineIsShapeEnd) << "oval aperture";
  EXPECT_EQ(SymbolOf(layer, *objs[2]).srName.value_or(""), "D11");
}

TEST_F(GerberReaderTest, EmptyCoordinatesAndLoneFlashes) {
  // A move to (1, 2), then "XY" with empty values, "X30000Y-" with an empty Y, and a lone D03.
  ASSERT_TRUE(Read(Head + "%ADD10C,0.01*%D10*X10000Y20000D02*XYD03*X30000Y-D03*D03*M02*"));
  const auto objs = Objects(layer);
  // The move places nothing, so three flashes remain.
  ASSERT_EQ(objs.size(), 3u);
  ExpectPoint(objs[0]->Shape().oCXY, 0, 0, "XY is X0Y0");
  ExpectPoint(objs[1]->Shape().oCXY, 3, 0, "Y- is Y0");
  ExpectPoint(objs[2]->Shape().oCXY, 3, 0, "D03 alone flashes at the last point");
}

TEST_F(GerberReaderTest, ArcsInBothQuadrantModes) {
  struct TCase {
    const char* mode;
    const char* ij;
    double cx, cy;
  };
  const TCase cases[] = {
      {"G75*", "I5000J0", 0.5, 0.0},   {"G74*", "I5000J0", 0.5, 0.0},
      {"G75*", "I-5000J0", -0.5, 0.0}, {"G74*", "I-5000J0", 0.5, 0.0},
      {"G75*", "I0J5000", 0.0, 0.5},   {"G75*", "J5000", 0.0, 0.5},
  };
  for (const TCase& c : cases) {
    // Every arc runs clockwise (G02) from (0, 0) to (1, 0).
    ASSERT_TRUE(Read(Head + "%ADD10C,0.01*%D10*X0Y0D02*" + c.mode + "G02X10000Y0" + c.ij + "D01*M02*"));
    const auto objs = Objects(layer);
    ASSERT_EQ(objs.size(), 1u) << c.mode << c.ij;
    ASSERT_EQ(objs[0]->ObjType, otArc);
    const lumitra::TObjArc& a = objs[0]->Arc();
    ExpectPoint(a.oArcCXY, c.cx, c.cy, c.ij);
    EXPECT_EQ(a.oArcOrient, oCW);
    // An arc with distinct ends gets round ends.
    EXPECT_EQ(a.oArcEndType, leRound);
    ExpectPoint(a.oArcStart, 0, 0);
    ExpectPoint(a.oArcEnd, 1, 0);
  }
  // Single quadrant, counter-clockwise: the centre lies left of the chord.
  ASSERT_TRUE(Read(Head + "%ADD10C,0.01*%D10*X0Y0D02*G74*G03X10000Y10000I10000J0D01*"));
  // Single quadrant G03 from (0, 0) to (1, 1).
  ExpectPoint(Objects(layer).at(0)->Arc().oArcCXY, 0, 1);
  EXPECT_EQ(Objects(layer).at(0)->Arc().oArcOrient, oCCW);
  // The interpolation outlives a comment; a full circle has flat ends.
  ASSERT_TRUE(Read(Head + "%ADD10C,0.01*%D10*X0Y0D02*G75*G02*G04 a comment D03*X0Y0I5000J0D01*"));
  // G04 ends at its own asterisk, so the D03 written inside it places nothing; start and end are
  // both (0, 0), which makes a full circle.
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(objs[0]->Arc().oArcOrient, oCW);
  EXPECT_EQ(objs[0]->Arc().oArcEndType, leSqrFlat);
  // I and J of a linear draw are not an arc.
  ASSERT_TRUE(Read(Head + "%ADD10C,0.01*%D10*X0Y0D02*G01X10000Y0I0J0D01*"));
  // G01 ignores the I0J0 it is given.
  EXPECT_EQ(Objects(layer).at(0)->ObjType, otLine);
}

TEST_F(GerberReaderTest, RegionContours) {
  // The pen moves to (0, 0) before G36; the region starts with a move to (1, 0), draws to (2, 0)
  // and (2, 1), then ends at G37 without closing.
  ASSERT_TRUE(Read(Head + "%ADD10C,0.01*%D10*X0Y0D02*G36*X10000Y0D02*G01X20000Y0D01*X20000Y10000D01*G37*M02*"));
  // A region becomes a mixed polygon symbol; the first region read here is named "polygon1".
  const int poly = FindSymbol(layer, "polygon1");
  ASSERT_GE(poly, 0);
  const TVectSymbol& contour = layer.LyrVectSymbols[static_cast<std::size_t>(poly)];
  EXPECT_EQ(contour.srSymbTp, stMixPolygon);
  std::vector<const TLineCurve*> items;
  for (const TLineCurve& c : contour.MixList().MixPoly) items.push_back(&c);
  // The contour starts at the move and is closed back to it.
  ASSERT_EQ(items.size(), 2u);
  // First item (1, 0) to (2, 0); the second starts at (2, 1) and ends back at the contour's start,
  // (1, 0).
  ASSERT_EQ(items[0]->PolyLine().lPtNum, 2);
  ExpectPoint(items[0]->PolyLine().lPoints[0], 1, 0);
  ExpectPoint(items[0]->PolyLine().lPoints[1], 2, 0);
  ASSERT_EQ(items[1]->PolyLine().lPtNum, 2);
  ExpectPoint(items[1]->PolyLine().lPoints[0], 2, 1);
  ExpectPoint(items[1]->PolyLine().lPoints[1], 1, 0);
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 1u);
  // One object places the contour at (0, 0); the contour's points hold the coordinates themselves.
  EXPECT_EQ(objs[0]->objVectSymbId, poly);
  ExpectPoint(objs[0]->Shape().oCXY, 0, 0);

  // A contour starting at the pen keeps that point; arcs are items of
  // their own; a move in circular interpolation starts a contour without
  // drawing an arc; after G37 draws are objects again.
  ASSERT_TRUE(Read(Head + "%ADD10C,0.01*%D10*X0Y0D02*G36*G75*X0Y0D02*X10000Y0D01*G03X0Y10000I-10000J0D01*"
                          "X30000Y0D02*G01X40000Y0D01*G37*X50000Y0D01*M02*"));
  // Expected: a polyline (0, 0) to (1, 0), a CCW arc about (0, 0) to (0, 1), and a one-point
  // closing item. Then a second contour from the move to (3, 0), a line to (4, 0) and its close,
  // and after G37 a line ending at (5, 0).
  std::vector<const TVectSymbol*> contours;
  for (const TVectSymbol& s : layer.LyrVectSymbols)
    if (s.srSymbTp == stMixPolygon) contours.push_back(&s);
  ASSERT_EQ(contours.size(), 2u);
  std::vector<const TLineCurve*> c1;
  for (const TLineCurve& c : contours[0]->MixList().MixPoly) c1.push_back(&c);
  // The first contour keeps its start (0, 0) at the pen, holding the edge, the arc and the closing
  // item.
  ASSERT_EQ(c1.size(), 3u);
  ASSERT_EQ(c1[0]->lLineType, ltPolyLine);
  ASSERT_EQ(c1[0]->PolyLine().lPtNum, 2);
  ExpectPoint(c1[0]->PolyLine().lPoints[0], 0, 0);
  ExpectPoint(c1[0]->PolyLine().lPoints[1], 1, 0);
  ASSERT_EQ(c1[1]->lLineType, ltArc);
  ExpectPoint(c1[1]->Arc().lArcCXY, 0, 0);
  EXPECT_EQ(c1[1]->Arc().lArcOrient, oCCW);
  // The closing polyline holds only the point it returns to, (0, 0).
  ASSERT_EQ(c1[2]->lLineType, ltPolyLine) << "closed from the arc's end back to the start";
  ASSERT_EQ(c1[2]->PolyLine().lPtNum, 1);
  ExpectPoint(c1[2]->PolyLine().lPoints[0], 0, 0);
  std::vector<const TLineCurve*> c2;
  for (const TLineCurve& c : contours[1]->MixList().MixPoly) c2.push_back(&c);
  ASSERT_EQ(c2.size(), 2u);
  // A D02 while circular interpolation is active starts a contour without adding an arc.
  EXPECT_EQ(c2[0]->lLineType, ltPolyLine) << "no arc from the move";
  EXPECT_EQ(c2[0]->PolyLine().lPtNum, 2);
  ExpectPoint(c2[0]->PolyLine().lPoints[0], 3, 0);
  ExpectPoint(c2[1]->PolyLine().lPoints[0], 3, 0);
  const auto objs2 = Objects(layer);
  // Two contour objects and the line drawn after G37.
  ASSERT_EQ(objs2.size(), 3u);
  EXPECT_EQ(objs2[2]->ObjType, otLine);
  ExpectPoint(objs2[2]->Line().oLineEXY, 5, 0);
}

// The corners of a contour in order, the end of each item (and the start
// of the first).
std::vector<TFPoint> Corners(const TVectSymbol& aContour) {
  std::vector<TFPoint> out;
  for (const TLineCurve& c : aContour.MixList().MixPoly) {
    if (c.lLineType == ltArc) {
      if (out.empty()) out.push_back(c.Arc().lArcSXY);
      out.push_back(c.Arc().lArcEXY);
    } else {
      for (int32_t k = 0; k < c.PolyLine().lPtNum; ++k)
        out.push_back(c.PolyLine().lPoints[static_cast<std::size_t>(k)]);
    }
  }
  return out;
}

// Contours as programs end them: a move right before G37, a last edge left
// out, a run of arcs whose centre offsets are left out (drawn as chords).
TEST_F(GerberReaderTest, RegionContoursAreClosedToTheirStart) {
  struct TCase {
    const char* what;
    std::string body;
    std::vector<TFPoint> corners;
  };
  // Corners of the unit square, with the start repeated at the end.
  const std::vector<TFPoint> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  for (const TCase& c : {
           // "arcs without a centre" and "arcs of zero offsets" draw chords, so all cases give the
           // same square. "closed, then a move" ends in D02 just before G37, and that move must
           // not leave a second, empty contour.
           TCase{"closed, then a move", "G36*X0Y0D02*X10000Y0D01*Y10000D01*X0D01*Y0D01*D02*G37*", square},
           TCase{"not closed", "G36*G01X0Y0D02*X10000Y0D01*Y10000D01*X0D01*G37*", square},
           TCase{"not closed, from the pen", "X0Y0D02*G36*X10000Y0D01*Y10000D01*X0D01*G37*", square},
           TCase{"arcs without a centre", "G36*X0Y0D02*G03X10000Y0D01*X10000Y10000D01*X0D01*G37*", square},
           TCase{"arcs of zero offsets", "G36*X0Y0D02*G75*G03X10000Y0I0J0D01*X10000Y10000D01*X0D01*G37*", square},
       }) {
    ASSERT_TRUE(Read(Head + "%ADD10C,0.01*%D10*" + c.body + "M02*")) << c.what;
    std::vector<const TVectSymbol*> contours;
    for (const TVectSymbol& s : layer.LyrVectSymbols)
      if (s.srSymbTp == stMixPolygon) contours.push_back(&s);
    // Exactly one contour, never a second, empty one.
    ASSERT_EQ(contours.size(), 1u) << c.what << ": no contour left empty";
    // The contour's single object is all that is placed.
    ASSERT_EQ(Objects(layer).size(), 1u) << c.what;
    // Even the arc cases are stored as polyline items.
    for (const TLineCurve& item : contours[0]->MixList().MixPoly) EXPECT_EQ(item.lLineType, ltPolyLine) << c.what;
    const std::vector<TFPoint> got = Corners(*contours[0]);
    ASSERT_EQ(got.size(), c.corners.size()) << c.what;
    for (std::size_t k = 0; k < got.size(); ++k) ExpectPoint(got[k], c.corners[k].X, c.corners[k].Y, c.what);
  }
}

// A move before G37 makes no contour of its own: the first region after a
// polarity change lands in the boolean layer of that polarity.
TEST_F(GerberReaderTest, RegionAfterPolarityChangeTakesThatPolarity) {
  // Dark, clear, dark regions. Each ends with a D02 before G37, and the third is left open, to be
  // closed by the reader.
  ASSERT_TRUE(Read(Head + "%LPD*%G36*X0Y0D02*X10000Y0D01*Y10000D01*X0D01*Y0D01*D02*G37*"
                          "%LPC*%G36*X4000Y4000D02*X6000Y4000D01*Y6000D01*X4000D01*Y4000D01*D02*G37*"
                          "%LPD*%G36*X20000Y0D02*X30000Y0D01*Y10000D01*D02*G37*M02*"));
  ASSERT_EQ(layer.LyrBlocks.size(), 1u);
  const auto& bls = layer.LyrBlocks[0].lbBooleanLayers;
  ASSERT_EQ(bls.size(), 3u);
  // Boolean modes and the left X of each region in read order: 0, 0.4 and 2.
  const TBooleanMode modes[] = {baOr, baNot, baOr};
  const double left[] = {0.0, 0.4, 2.0};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(bls[k].BLyrBool, modes[k]);
    ASSERT_EQ(bls[k].BLyrObjects.Count(), 1u) << k;
    const TVectSymbol& contour = SymbolOf(layer, *bls[k].BLyrObjects.head());
    ASSERT_EQ(contour.srSymbTp, stMixPolygon);
    const std::vector<TFPoint> corners = Corners(contour);
    ASSERT_GE(corners.size(), 4u) << k;
    // The Y of the first corner is the left X when that is below 1, so 0 and 0.4; for the third
    // region it is 0.
    ExpectPoint(corners.front(), left[k], left[k] < 1 ? left[k] : 0.0);
    ExpectPoint(corners.back(), corners.front().X, corners.front().Y, "closed");
  }
  int contours = 0;
  // Three contour symbols, one per region; none comes from the trailing moves.
  for (const TVectSymbol& s : layer.LyrVectSymbols) contours += s.srSymbTp == stMixPolygon ? 1 : 0;
  EXPECT_EQ(contours, 3);
}

TEST_F(GerberReaderTest, ApertureSelectionByDCode) {
  // Flashes after D10, G54D11, an undefined D99, D0, D100000 and a lone D02 move, which selects no
  // aperture.
  ASSERT_TRUE(Read(Head + "%ADD10C,0.01*%%ADD11C,0.02*%D10*X0Y0D03*G54D11*X0Y0D03*D99*X0Y0D03*D11*D0*X0Y0D03*"
                          "D11*D100000*X0Y0D03*D02*X0Y0D03*"));
  const auto objs = Objects(layer);
  // Six flashes; every D-code block is an aperture selection except the lone D02.
  ASSERT_EQ(objs.size(), 6u);
  EXPECT_EQ(SymbolOf(layer, *objs[0]).srName.value_or(""), "D10");
  EXPECT_EQ(SymbolOf(layer, *objs[1]).srName.value_or(""), "D11");
  EXPECT_EQ(objs[2]->objVectSymbId, 0) << "an undefined D-code draws with the default symbol";
  EXPECT_EQ(objs[3]->objVectSymbId, 0) << "D0 selects the default symbol";
  EXPECT_EQ(SymbolOf(layer, *objs[4]).srName.value_or(""), "D11") << "D100000 keeps the aperture";
  EXPECT_EQ(SymbolOf(layer, *objs[5]).srName.value_or(""), "D11") << "D02 keeps the aperture";
}

TEST_F(GerberReaderTest, MalformedInputIsLoggedAndTheReadGoesOn) {
  // The broken blocks sit on the third line; the file then ends in "X30000Y" without an asterisk.
  ASSERT_TRUE(Read(Head + "%ADD10C,0.01*%D10*"
                          "G0A*D1.5*M0X*%SRX2Y3*%%FSLAXABYCD*%%OFA1BX*%%ADD11C,0.0.1*%\n"
                          "X10000Y0D03*\n"
                          "X20000Y0D03*X30000Y"));  // truncated: the last block never ends
  // Every broken block is logged with the line it stands on.
  EXPECT_TRUE(LoggedPart("   ln:3, D1.5"));
  EXPECT_TRUE(LoggedPart("   ln:3, SRX2Y3"));
  EXPECT_TRUE(LoggedPart("   ln:3, FSLAXABYCD"));
  EXPECT_TRUE(LoggedPart("   ln:3, ADD11C,0.0.1"));
  const auto objs = Objects(layer);
  // Two flashes: the unterminated block at the end places nothing.
  ASSERT_EQ(objs.size(), 2u);
  ExpectPoint(objs[1]->Shape().oCXY, 2, 0);
  // The unreadable FS block leaves Head's 4 decimal digits in place.
  EXPECT_EQ(gerber->FXInputDecimalN, 4);
}

TEST_F(GerberReaderTest, ReadingTwiceGivesTheSameLayer) {
  // Includes a macro instance, whose symbols and equation state must not pile up from one read to
  // the next.
  const std::string text = Head + "%AMDONUT*1,1,$1,0,0*%%ADD15DONUT,0.5*%%ADD10C,0.01*%D15*X0Y0D03*D10*X10000Y0D03*";
  ASSERT_TRUE(Read(text));
  // A copy, so the second read's changes to `layer` do not touch it.
  const TVectLayer first = layer;
  ASSERT_TRUE(Read(text));
  ASSERT_EQ(layer.LyrVectSymbols.size(), first.LyrVectSymbols.size());
  for (std::size_t i = 0; i < first.LyrVectSymbols.size(); ++i)
    EXPECT_EQ(layer.LyrVectSymbols[i].srName, first.LyrVectSymbols[i].srName) << i;
  const auto a = Objects(first);
  const auto b = Objects(layer);
  ASSERT_EQ(a.size(), b.size());
  // Objects keep the same symbol indexes, so a second read adds no duplicate symbols.
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i]->objVectSymbId, b[i]->objVectSymbId);
  // The equation list is cleared when the read ends.
  EXPECT_TRUE(gerber->FEquationList.empty());
}

TEST_F(GerberReaderTest, FilesWithoutLineBreaksAndManyLines) {
  // One line of more than a megabyte: blocks across the read pieces stay
  // whole.
  std::string oneLine = Head;
  // Drops Head's final newline so the whole file is one line.
  oneLine.pop_back();
  oneLine += "%ADD10C,0.01*%D10*";
  const int flashes = 100000;
  // X i with 4 decimals is i x 0.0001, so flash i sits at (i x 0.0001, 0.0007).
  for (int i = 1; i <= flashes; ++i) oneLine += "X" + std::to_string(i) + "Y7D03*";
  // Over 1 MiB on one line, so the read must join blocks that span the pieces it reads.
  ASSERT_GT(oneLine.size(), std::size_t{1} << 20);
  ASSERT_TRUE(Read(oneLine));
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), static_cast<std::size_t>(flashes));
  for (int i = 0; i < flashes; ++i) {
    // Stops at the first wrong flash instead of reporting up to 100000 failures.
    if (std::abs(objs[static_cast<std::size_t>(i)]->Shape().oCXY.X - (i + 1) * 0.0001) > Tol) {
      ADD_FAILURE() << "flash " << i;
      break;
    }
  }
  // Many lines: progress every 5000 lines.
  std::string lines = Head + "%ADD10C,0.01*%\nD10*\n";
  for (int i = 0; i < 12000; ++i) lines += "X" + std::to_string(i) + "Y0D03*\n";
  // Cleared so the count sees only this read's captions.
  captions.clear();
  ASSERT_TRUE(Read(lines));
  EXPECT_EQ(std::count(captions.begin(), captions.end(), "Open GBX..."), 2);
  EXPECT_EQ(captions.back(), "");
}

TEST_F(GerberReaderTest, EbcdicFileReadsAsItsAsciiText) {
  const std::string ascii = Head + "%ADD10C,0.01*%\nD10*\nX10000Y-5000D03*\nM02*\n";
  std::string ebcdic;
  std::size_t at = 0;
  // Each line is encoded on its own and ended with CRLF; the ASCII text ends in '\n', so find
  // never returns npos here.
  while (at < ascii.size()) {
    const std::size_t nl = ascii.find('\n', at);
    ebcdic += EncodeWith(&TCrsFileManager::String_EBCDIC_CP037_To_Ascii, ascii.substr(at, nl - at)) + "\r\n";
    at = nl + 1;
  }
  log.clear();
  // The code page is passed to the load; the decoded text must flash at (1, -0.5) as the ASCII
  // file does.
  ASSERT_TRUE(gerber->LoadGerber274X_TVectLayer(dir.Write("e.gbr", ebcdic), layer, nullptr, ccEBCDIC_CP037));
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 1u);
  ExpectPoint(objs[0]->Shape().oCXY, 1.0, -0.5);
  // The EBCDIC load leaves its string conversion installed; this puts the ASCII pass-through back.
  gerber->FStringConvertProc = &TCrsFileManager::String_Ascii_To_Ascii;
}

// ---------------------------------------------------------------- files of other programs

const std::string GerberData = std::string(LUMITRA_TEST_DATA) + "/gerber/";

TEST_F(GerberReaderTest, OutlinesWithVariableCornersAreBuilt) {
  // KiCad's rounded rectangle: an outline of four variable corners, four
  // corner circles and four edge lines; and a trapezoid of variable corners
  // and rotation.
  const TValueUnit mm = uMM;
  // Millimetres are asked for, so the corners below are in mm.
  ASSERT_TRUE(gerber->LoadGerber274X_TVectLayer(GerberData + "kicad-roundrect.gbr", layer, &mm, ccASCII));
  const auto pad = Members(Symbol("RoundRect_D10"));
  // Nine members: the outline, four corner circles and four edge lines.
  ASSERT_EQ(pad.size(), 9u) << "the comments are no primitives";
  ASSERT_EQ(pad[0]->srSymbTp, stPolygon);
  ASSERT_EQ(pad[0]->PointList().Points.Count(), 5u);
  std::vector<TFPoint> corners;
  for (const TVecPoint& p : pad[0]->PointList().Points) corners.push_back(p.XY);
  // The outline's corners run from (-0.45, -0.35) through (0.45, 0.35) and close at the start.
  ExpectPoint(corners[0], -0.45, -0.35);
  ExpectPoint(corners[2], 0.45, 0.35);
  ExpectPoint(corners[4], -0.45, -0.35, "closed");
  // Corner circles take $1+$1 as their diameter, which gives radius 0.25.
  EXPECT_DOUBLE_EQ(pad[1]->Ellipse().ellipseRadX, 0.25) << "$1+$1 is the diameter";
  EXPECT_DOUBLE_EQ(pad[8]->srLineWidth, 0.5);
  const auto trapezoid = Members(Symbol("Outline4P_D11"));
  ASSERT_EQ(trapezoid.size(), 1u);
  ASSERT_EQ(trapezoid[0]->PointList().Points.Count(), 5u);
  // The third point of the trapezoid after its variable corners and rotation.
  ExpectPoint(trapezoid[0]->PointList().Points.head()->next->next->XY, 0.5, 0.5);
}

TEST_F(GerberReaderTest, MacroArithmeticFollowsTheFormatsGrammar) {
  ASSERT_TRUE(gerber->LoadGerber274X_TVectLayer(GerberData + "macro-arithmetic.gbr", layer, nullptr, ccASCII));
  struct TCase {
    const char* symbol;
    std::size_t member;
    double diameter;
  };
  const TCase cases[] = {
      {"SELF_D10", 0, 0.2},         // $3=$3X2 with $3 = 0.1, evaluated once
      {"BLANKS_D11", 0, 0.3},       // "$4 = $2X0.5000" with blanks, then $5 = $4 + $1
      {"PLAIN", 0, 1.9},            // 1.8+1X0+0.1 in a primitive without variables
      {"PRECEDENCE", 0, 0.35},      // 0.5+0.5X(0.2-0.5)
      {"PRECEDENCE", 1, 1.0},       // 3X(2-5)+10
      {"CONSTANT_D14", 0, 0.4},     // variables from equations only, no parameters
  };
  for (const TCase& c : cases) {
    const auto m = Members(Symbol(c.symbol));
    ASSERT_GT(m.size(), c.member) << c.symbol;
    // The cases give diameters, so twice the stored radius is compared.
    EXPECT_NEAR(2.0 * m[c.member]->Ellipse().ellipseRadX, c.diameter, 1e-12) << c.symbol << " " << c.member;
  }
  EXPECT_FALSE(LoggedPart("not a valid expression"));
}

TEST_F(GerberReaderTest, ChainedEquationsAreEvaluatedOnce) {
  // 18 equations, each of the one before it twice, used by 40 apertures: as
  // numbers each is one multiplication (as text the last would double 18
  // times per aperture).
  ASSERT_TRUE(gerber->LoadGerber274X_TVectLayer(GerberData + "macro-chain.gbr", layer, nullptr, ccASCII));
  // All 40 instances, D10 through D49, end with radius 0.5.
  for (int d = 10; d < 50; ++d)
    EXPECT_DOUBLE_EQ(Members(Symbol("CHAIN_D" + std::to_string(d)))[0]->Ellipse().ellipseRadX, 0.5) << d;
}

TEST_F(GerberReaderTest, FormatWithoutZeroRuleOmitsLeadingZeros) {
  ASSERT_TRUE(gerber->LoadGerber274X_TVectLayer(GerberData + "eagle-format.gbr", layer, nullptr, ccASCII));
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 1u);
  // FSAX24Y24 gives no zero rule and is read with leading zeros omitted, so the flash lands at
  // (1.25, 0.25).
  ExpectPoint(objs[0]->Shape().oCXY, 1.25, 0.25);
  EXPECT_TRUE(LoggedPart("FSAX24Y24: no zero omission given"));
}

TEST_F(GerberReaderTest, EveryGCodeOfABlockTakesEffect) {
  // G74 set before; "G75G03" in one block draws three quarters of a circle
  // about the point I, J from the start.
  ASSERT_TRUE(gerber->LoadGerber274X_TVectLayer(GerberData + "geda-g75-arc.gbr", layer, nullptr, ccASCII));
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 1u);
  ASSERT_EQ(objs[0]->ObjType, otArc);
  // Centre (0, 0), start (1, 0), end (0, -1), counter-clockwise: three quarters of a circle, which
  // needs the block's G75 to take effect.
  ExpectPoint(objs[0]->Arc().oArcCXY, 0.0, 0.0);
  ExpectPoint(objs[0]->Arc().oArcStart, 1.0, 0.0);
  ExpectPoint(objs[0]->Arc().oArcEnd, 0.0, -1.0);
  EXPECT_EQ(objs[0]->Arc().oArcOrient, oCCW);
}

TEST_F(GerberReaderTest, BlanksBetweenBlocksBelongToNoBlock) {
  ASSERT_TRUE(gerber->LoadGerber274X_TVectLayer(GerberData + "trailing-blanks.gbr", layer, nullptr, ccASCII));
  // A definition that follows a blank is still read.
  EXPECT_GE(lumitra::GerberDCodeMap()[14], 0) << "the definition after a blank";
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(SymbolOf(layer, *objs[0]).srName.value_or(""), "D14") << "G54D14 after a blank";
  ExpectPoint(objs[0]->Shape().oCXY, 1.0, 0.0);
}

}  // namespace
