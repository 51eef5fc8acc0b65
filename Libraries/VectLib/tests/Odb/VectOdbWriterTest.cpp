// Writing ODB++ jobs: the exact text of the small files, the job folder as
// written, names that must stay inside the job folder, and round trips
// through the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ios>
#include <optional>
#include <string>
#include <vector>

#include "../../WinLib/tests/TempEnvironment.h"
#include "ReaderTestSupport.h"
#include "WriterTestSupport.h"
#include "CrsFileManager.h"
#include "Format.h"
#include "VectManager.h"
#include "VectOdbReaderSupport.h"
#include "VectOdbManager.h"
#include "VectQueryer.h"

namespace {

namespace fs = std::filesystem;
using reader_test::Objects;
using reader_test::TTempDir;
using reader_test::TUserInteractionScope;

constexpr double Eps = 1e-9;
const std::string FixtureJob = std::string(LUMITRA_TEST_DATA) + "/odb/job1";

// The file's text with LF line ends (every line must end with CR LF).
std::string ReadText(const std::string& fn) {
  // Each line read gets one "\n", the last line included, so the lines "a" and "b" give "a\nb\n"
  // and a file of no lines gives "", which is what the empty attribute list test expects.
  std::string out;
  for (const std::string& l : writer_test::ReadLines(fn)) out += l + "\n";
  return out;
}

// The lines of a feature file's record section.
std::vector<std::string> Records(const std::string& fn) {
  // The records start two lines past the "#Layer features" heading, skipping the heading and the
  // "#" line below it; a file without the heading gives no lines at all.
  const std::vector<std::string> all = writer_test::ReadLines(fn);
  auto it = std::find(all.begin(), all.end(), "#Layer features");
  if (it == all.end()) return {};
  return std::vector<std::string>(it + 2, all.end());
}

// Makes a bare symbol of the type through the model's own constructor; the tests then fill the
// member that belongs to that type, such as Line() or Text().
TVectSymbol Symbol(TVectSymbolType aType, const std::string& aName = "") {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, aName, aType, 0);
  return s;
}

// A stroke font of 256 empty slots, and one stroke of a glyph.
TOdbCamFont Font(const std::string& aName, double aXSize, double aYSize) {
  // Sizing to 256 lets tests index the slots by character, as ofCharacters['A']; each slot left
  // default counts as missing when the font is written, so setting two of them gives the logged
  // "Missing 254".
  TOdbCamFont f;
  f.ofFontName = aName;
  f.ofXSize = aXSize;
  f.ofYSize = aYSize;
  f.ofCharacters.resize(256);
  return f;
}

// One stroke of a glyph: the line's type sets the end style written in the font file (a square
// line as "S", a round one as "R"), and a hole stroke is written with "N" where an island has "P".
TVectSymbol Stroke(TVectSymbolType aType, TFPoint s, TFPoint e, double aWidth, TIslandHole aIh = ihIsland) {
  TVectSymbol st = Symbol(aType);
  st.Line().lineSXY = s;
  st.Line().lineEXY = e;
  st.srLineWidth = aWidth;
  st.srIslandHole = aIh;
  return st;
}

// A text in a stroke font of the job.
TVectSymbol OdbText(const std::string& aFont, const std::string& aText, double aWidth, double aHeight) {
  // The symbol is named "txt"; fsOdbFont makes pFontName the name of a job font, and a text
  // without that name or with another source writes no record. A width factor of 1.0 is written as
  // "1.0000".
  TVectSymbol t = Symbol(stText, "txt");
  t.Text().txFontSource = fsOdbFont;
  t.Text().pFontName = aFont;
  t.Text().pText = aText;
  t.Text().chrWidth = aWidth;
  t.Text().chrHeight = aHeight;
  t.Text().chrWFactor = 1.0;
  return t;
}

// Both take full sizes and halve them for the helpers, which take radii; so Circle(0.01) is
// written as "r10" and RectPad(0.02, 0.01) as "rect20x10", in thousandths of an inch.
TVectSymbol Circle(double aDia) { return writer_test::Circle(aDia / 2.0); }
TVectSymbol RectPad(double w, double h) { return writer_test::Rect(w / 2.0, h / 2.0); }

// Points the object at the layer's symbol with that index in LyrVectSymbols.
TVectObject WithSymbol(int32_t aSym, TVectObject o) {
  o.objVectSymbId = aSym;
  return o;
}

// A shape object at (x, y) whose own placement turns it counter-clockwise by aCcw degrees and
// mirrors it in X; the writer turns these two into the record's orientation field.
TVectObject Pad(int32_t aSym, double x, double y, double aCcw = 0.0, bool aMirror = false) {
  TStepRepeat own;
  own.srCcwRotDeg = aCcw;
  own.srMirrorX = aMirror;
  return WithSymbol(aSym, writer_test::ShapeAt(x, y, own));
}

// Line and arc objects drawn with the symbol as their pen. ArcObj takes start, end and centre in
// the order of an A record, while the helper it calls takes the centre first.
TVectObject LineObj(int32_t aSym, TFPoint s, TFPoint e) { return WithSymbol(aSym, writer_test::LineFromTo(s, e)); }

TVectObject ArcObj(int32_t aSym, TFPoint s, TFPoint e, TFPoint c, TRotateOrient aOrient) {
  return WithSymbol(aSym, writer_test::ArcObject(c, s, e, aOrient));
}

using writer_test::ArcItem;
using writer_test::PolyItem;

// A layer of one block and one boolean layer holding the objects; every
// symbol is marked used.
TVectLayer MakeLayer(const std::string& aName, std::vector<TVectSymbol> aSymbols,
                     const std::vector<TVectObject>& aObjects) {
  // A board signal layer; every symbol is marked ssUsed up front, though a job write still lists
  // only the symbols its objects place. All objects go into the first boolean layer of the first
  // block, where tests reach them as LyrBlocks[0].lbBooleanLayers[0].
  TVectLayer l;
  l.LyrName = aName;
  l.LyrOdbLayerInfo.ifContext = lcBoard;
  l.LyrOdbLayerInfo.ifType = ltSIGNAL;
  for (TVectSymbol& s : aSymbols) s.srStates.Include(ssUsed);
  l.LyrVectSymbols = std::move(aSymbols);
  l.LyrBlocks.emplace_back();
  l.LyrBlocks[0].lbBooleanLayers.emplace_back();
  for (const TVectObject& o : aObjects) TVectManager::Add_TVectObjectList(l.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects, o);
  return l;
}

// Each test gets a fresh temporary folder, a manager whose unzip folder lies inside it, and the
// manager's log lines gathered in Log.
class OdbWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Tmp.File("unzip"));
    odb->SetUnZipFullFolder(Tmp.File("unzip"));
    // Keeps each log line as given, so Logged matches whole lines including their leading spaces,
    // as "   Save Cam Steps ...".
    odb->FOnOutputLogInfo = [this](const std::string& s) { Log.push_back(s); };
  }
  // The log callback captures this fixture and the progress callbacks capture a test's locals by
  // reference, so both are cleared before those go away and no later call can reach them.
  void TearDown() override {
    odb->FOnOutputLogInfo = nullptr;
    odb->FOnRunningProgress = nullptr;
  }
  // An exact match of one whole line; a part of a line is not found.
  bool Logged(const std::string& line) const { return std::find(Log.begin(), Log.end(), line) != Log.end(); }
  // Writes the layer's features (and objextinfos) as the layer folder
  // writer of a job does: objects numbered for the one file only.
  std::string WriteLayer(TVectLayer& aLayer, const std::string& aName = "lyr") {
    const std::string dir = Tmp.File(aName);
    fs::create_directories(dir);
    // Resets every object's objDummy to -1 before the two writers run, so each call starts from
    // the same state whatever an earlier write in the test left there.
    for (TLayerBlock& b : aLayer.LyrBlocks)
      for (TBooleanLayer& bl : b.lbBooleanLayers)
        for (TVectObject& o : bl.BLyrObjects) o.objDummy = -1;
    // The extension file comes first; the records of the features file then cite each object's
    // entry in it, as the ";6=0" of the extension test shows. No file is created when no object
    // has a net or scale.
    odb->WriteObjExtInfos(dir + "/objextinfos", aLayer);
    odb->WriteOdbFeaturesFile(dir + "/features", aLayer, -1, -1);
    return dir + "/features";
  }

  // Env and Ui hold a temporary environment and user-interface scope for the test's length; Ui's
  // BusyDepth is checked to be 0 after writes, failed ones included.
  lumitra::testing::TTempEnvironment Env;
  TUserInteractionScope Ui;
  TTempDir Tmp;
  lumitra::TServiceRef<TVectOdbManager> odb;
  std::vector<std::string> Log;
};

// ---------------------------------------------------------------- numbers and names

TEST(OdbWriterNames, NumbersHaveFourDecimalsWithTrailingZerosTrimmed) {
  // One formatting case: the unit the value is in, whether trailing zeros are trimmed, and the
  // text expected in inch.
  struct TCase {
    TValueUnit Unit;
    bool Trim;
    double Value;
    const char* Text;
  };
  // Values are written in inch with four decimals: 0.12345 rounds to "0.1235", 0.00001 to "0.",
  // and 2.0 untrimmed stays "2.0000". 25.3998 mm lies within 0.0001 in of one inch and so prints
  // "1.", and 500 mil prints "0.5".
  const TCase cases[] = {
      {uInch, true, 0.1, "0.1"},     {uInch, true, -0.25, "-0.25"}, {uInch, true, 2.0, "2."},
      {uInch, true, 0.00001, "0."},  {uInch, true, 0.0, "0."},      {uInch, true, 1.234, "1.234"},
      {uInch, true, 2.5, "2.5"},     {uInch, true, 0.12345, "0.1235"}, {uInch, false, 2.0, "2.0000"},
      {uMM, true, 25.3998, "1."},    {uMil, true, 500.0, "0.5"},
  };
  for (const TCase& c : cases) EXPECT_EQ(TVectOdbManager::FormatOdbNumber(c.Unit, c.Trim, c.Value), c.Text) << c.Value;
}

TEST(OdbWriterNames, FolderNamesAreLowerCaseAndCannotLeaveTheirFolder) {
  // Names are lower-cased and each "/" or "\" becomes "_", so "../Evil" becomes ".._evil" and
  // "/abs" becomes "_abs"; the names "..", "." and "" gain a leading "_", while "x..y" is kept as
  // it is.
  const std::pair<const char*, const char*> cases[] = {
      {"Panel", "panel"}, {"../Evil", ".._evil"}, {"..", "_.."}, {".", "_."},      {"", "_"},
      {"a/b", "a_b"},     {"a\\b", "a_b"},        {"/abs", "_abs"}, {"x..y", "x..y"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(TVectOdbManager::OdbFolderName(in), out) << in;
}

// ---------------------------------------------------------------- matrix, step header, profile, attrlist

TEST_F(OdbWriterTest, MatrixListsEveryStepAndEveryLayerOfStepZero) {
  // Two steps, and two layers in step 0 only; the matrix lists the steps by column and the layers
  // by row, both numbered from 1.
  TVectCam cam;
  cam.CamSteps.resize(2);
  cam.CamSteps[0].StepName = "pcb";
  cam.CamSteps[1].StepName = "panel";
  TVectLayer top;
  top.LyrName = "top";
  top.LyrOdbLayerInfo.ifContext = lcBoard;
  top.LyrOdbLayerInfo.ifType = ltSIGNAL;
  TVectLayer drill;
  drill.LyrName = "drill";
  drill.LyrPolarity = poNegative;
  drill.LyrOdbLayerInfo.ifContext = lcBoard;
  drill.LyrOdbLayerInfo.ifType = ltDRILL;
  drill.LyrOdbLayerInfo.ifStartName = "top";
  // The drill layer is negative and starts at "top": its block shows POLARITY=NEGATIVE and
  // START_NAME=top, while its other name lines stay empty.
  cam.CamSteps[0].StepLayers = {top, drill};
  // The file appears at "matrix" below the path given; step names come out upper-cased ("PCB"),
  // layer names as given.
  odb->WriteOdbMatrixFile(Tmp.File("matrix"), cam);
  EXPECT_EQ(ReadText(Tmp.File("matrix/matrix")),
            "STEP {\n    COL=1\n    NAME=PCB\n}\n\n"
            "STEP {\n    COL=2\n    NAME=PANEL\n}\n\n"
            "LAYER {\n    ROW=1\n    CONTEXT=BOARD\n    TYPE=SIGNAL\n    NAME=top\n    POLARITY=POSITIVE\n"
            "    START_NAME=\n    END_NAME=\n    OLD_NAME=\n    ADD_TYPE=COVERLAY\n}\n\n"
            "LAYER {\n    ROW=2\n    CONTEXT=BOARD\n    TYPE=DRILL\n    NAME=drill\n    POLARITY=NEGATIVE\n"
            "    START_NAME=top\n    END_NAME=\n    OLD_NAME=\n    ADD_TYPE=COVERLAY\n}\n\n");
}

TEST_F(OdbWriterTest, StepHeaderWritesPlacementsWithClockwiseAnglesAndTheFixedLines) {
  // The lines every step header ends with, whatever the step holds.
  const std::string fixed =
      "TOP_ACTIVE=0\nBOTTOM_ACTIVE=0\nRIGHT_ACTIVE=0\nLEFT_ACTIVE=0\nONLINE_DRC_NAME=\nONLINE_DRC_MODE=DISABLED\n"
      "ONLINE_DRC_STAT=RED\nONLINE_DRC_TIME=0\nONLINE_DRC_BEEP_VOL=2\nONLINE_DRC_BEEP_TONE=500\n"
      "ONLINE_NET_MODE=DISABLED\nONLINE_NET_STAT=RED\nONLINE_NET_TIME=0\nONLINE_NET_BEEP_VOL=2\n"
      "ONLINE_NET_BEEP_TONE=1000\n";
  TVectStep step;
  // 0.5 and 0.0 are written trimmed, as "0.5" and "0.".
  step.StepDatumnXY = {0.5, 0.0};
  odb->WriteOdbStepHeader(Tmp.File("stephdr"), step);
  EXPECT_EQ(ReadText(Tmp.File("stephdr")), "X_DATUM=0.5\nY_DATUM=0.\n\n" + fixed);

  struct TCase {
    double Ccw;
    bool Mirror;
    const char* Angle;
    const char* MirrorText;
  };
  // Angles are written clockwise in whole degrees: 90 counter-clockwise gives "270", -90 gives
  // "90", 45.5 gives "314" and 0 stays "0". A mirror is written "YES", its absence "No".
  const TCase cases[] = {{90.0, false, "270", "No"}, {-90.0, true, "90", "YES"}, {45.5, false, "314", "No"},
                         {0.0, false, "0", "No"}};
  for (const TCase& c : cases) {
    TVectStep panel;
    TChildStepRepeat child;
    child.srChildStepName = "pcb";
    TStepRepeat sr;
    sr.srCcwRotDeg = c.Ccw;
    sr.srMirrorX = c.Mirror;
    sr.srShiftXY = {1.25, 2.0};
    // Three columns of one row, 0.5 apart; DY is left at its default and written "0.".
    sr.srNX = 3;
    sr.srNY = 1;
    sr.srDX = 0.5;
    child.srStepRepeats.push_back(sr);
    panel.StepChildSteps.push_back(child);
    // Each case overwrites the same file, so the text read is that case's alone.
    odb->WriteOdbStepHeader(Tmp.File("stephdr"), panel);
    EXPECT_EQ(ReadText(Tmp.File("stephdr")),
              std::string("X_DATUM=0.\nY_DATUM=0.\n\nSTEP-REPEAT {\n    NAME=pcb\n    X=1.25\n    Y=2.\n    DX=0.5\n"
                          "    DY=0.\n    NX=3\n    NY=1\n    ANGLE=") +
                  c.Angle + "\n    MIRROR=" + c.MirrorText + "\n}\n\n" + fixed)
        << c.Ccw;
  }
  // A missing folder writes nothing and reports nothing.
  odb->WriteOdbStepHeader(Tmp.File("missing/stephdr"), step);
  // Checked on the folder, not only the file, so a writer that made the folder and then gave up
  // would also fail the check.
  EXPECT_FALSE(fs::exists(Tmp.File("missing")));
}

TEST_F(OdbWriterTest, ProfileWritesItsContourAndClosesItOnlyWhenOpen) {
  // An arc whose start and end meet is a full circle: the OC record repeats the start as its end,
  // with the centre and "Y" for clockwise, and no closing segment is added.
  lumitra::TLineCurveList circle;
  circle.Add(ArcItem({1, 0}, {1, 0}, {0, 0}, oCW));
  odb->WriteOdbProfile(Tmp.File("profile"), circle);
  EXPECT_EQ(ReadText(Tmp.File("profile")), "S P 0\nOB 1. 0. I\nOC 1. 0. 0. 0. Y\nOE\nSE\n");

  // An open poly-line gets its closing segment back to the first point.
  lumitra::TLineCurveList open;
  // The points (0, 0), (2, 0) and (2, 1) give the OB and two OS records; the third OS, back to (0,
  // 0), is added by the writer.
  open.Add(PolyItem({{0, 0}, {2, 0}, {2, 1}}));
  odb->WriteOdbProfile(Tmp.File("profile"), open);
  EXPECT_EQ(ReadText(Tmp.File("profile")), "S P 0\nOB 0. 0. I\nOS 2. 0.\nOS 2. 1.\nOS 0. 0.\nOE\nSE\n");

  // An empty list writes no file.
  odb->WriteOdbProfile(Tmp.File("none"), lumitra::TLineCurveList());
  // An empty profile creates no file, while an empty attribute list below still creates one.
  EXPECT_FALSE(fs::exists(Tmp.File("none")));
}

TEST_F(OdbWriterTest, AttributeListsAreWrittenAsHeld) {
  // Each pair is written as name, " = ", value; a value that holds " = " itself, as "A = B", is
  // written unchanged.
  odb->WriteOdbAttrList(Tmp.File("attrlist"), {{".comp_name", "A = B"}, {".out_scale", "1"}});
  EXPECT_EQ(ReadText(Tmp.File("attrlist")), ".comp_name = A = B\n.out_scale = 1\n");
  // An empty list still creates the file, with no text.
  odb->WriteOdbAttrList(Tmp.File("empty"), {});
  EXPECT_TRUE(fs::exists(Tmp.File("empty")));
  EXPECT_EQ(ReadText(Tmp.File("empty")), "");
}

// ---------------------------------------------------------------- features and objextinfos

TEST_F(OdbWriterTest, FeaturesFileOfPadsLinesAndArcsHasExactText) {
  // The 0.01 round stroke and both 0.01 circles all name r10; the fifth symbol is hidden below and
  // placed by the last object.
  TVectSymbol pen = Symbol(stRndLine, "trace");
  pen.srLineWidth = 0.01;
  TVectSymbol hidden = Circle(0.05);
  // Seven objects: pads on symbols 0 and 1, the rect pad turned 45 and mirrored, a line and a
  // clockwise arc on the pen, and a pad on the hidden symbol.
  TVectLayer l = MakeLayer("top", {Circle(0.01), Circle(0.01), pen, RectPad(0.02, 0.01), hidden},
                           {Pad(0, 1, 2), Pad(1, 3, 4, 90.0), Pad(3, 0.5, 0.5, 45.0), Pad(3, 0, 0, 0.0, true),
                            LineObj(2, {0, 0}, {1, 0}), ArcObj(2, {1, 0}, {0, 1}, {0, 0}, oCW), Pad(4, 9, 9)});
  // A hidden symbol gives neither a table entry nor a record, so seven objects give six records.
  l.LyrVectSymbols[4].srStates.Include(ssHide);
  // One attribute text, written "&0 hello"; the name ".objextinfo" is listed as "@0" even though
  // no object has extension data.
  l.LyrAttributeTexts.push_back({0, "hello"});
  // In the records the pad at (3, 4) on symbol 1 names $0 with orientation 3 (90 counter-clockwise
  // is 270 clockwise); the rect pads name $2, the 45 degree one as "8 315.0" and the mirrored one
  // as "4"; the line and arc name the pen $1, the arc ending "Y" for clockwise.
  const std::string fn = WriteLayer(l);
  const std::vector<std::string> lines = writer_test::ReadLines(fn);
  // The first eight lines: the unit block naming INCH and the heading of the symbol table.
  const std::vector<std::string> head(lines.begin(), lines.begin() + 8);
  EXPECT_EQ(head, (std::vector<std::string>{"#", "#Units", "#U", "#U INCH", "", "#", "#Feature symbol names", "#"}));
  // Equal circles share one entry; the round stroke enters as its pen.
  EXPECT_EQ(ReadText(fn).substr(ReadText(fn).find("$0")),
            "$0 r10\n$1 r10\n$2 rect20x10\n\n#\n#Feature attribute names\n#\n@0 .objextinfo\n\n"
            "#\n#Feature attribute text strings\n#\n&0 hello\n\n#\n#Layer features\n#\n"
            "P 1. 2. 0 P 0 0\nP 3. 4. 0 P 0 3\nP 0.5 0.5 2 P 0 8 315.0\nP 0. 0. 2 P 0 4\n"
            "L 0. 0. 1. 0. 1 P 0\nA 1. 0. 0. 1. 0. 0. 1 P 0 Y\n");
  // No object has a net or scale: no extension file, no numbers left behind.
  EXPECT_FALSE(fs::exists(Tmp.File("lyr/objextinfos")));
  // After writing, every symbol's Dummy is back at -1, though symbols 0 and 1 were both mapped to
  // $0 during the write.
  for (const TVectSymbol& s : l.LyrVectSymbols) EXPECT_EQ(s.Dummy, -1);
}

TEST_F(OdbWriterTest, OrientationFieldFollowsTurnAndMirror) {
  // One pad per case, with its turn, its mirror and the orientation field expected after "P 0 ".
  struct TCase {
    double Ccw;
    bool Mirror;
    const char* Orient;
  };
  // Right angles map to 0 to 3 as clockwise quarter turns (90 to "3", 270 and -90 both to "1"),
  // and 4 to 7 when mirrored; other angles use 8, or 9 when mirrored, followed by the clockwise
  // angle, so 45 gives "8 315.0" and a mirrored 30 "9 330.0". A turn of 1e-12 counts as none.
  const TCase cases[] = {{0, false, "0"},   {90, false, "3"}, {180, false, "2"}, {270, false, "1"},
                         {-90, false, "1"}, {45, false, "8 315.0"}, {0, true, "4"}, {90, true, "7"},
                         {30, true, "9 330.0"}, {1e-12, false, "0"}};
  for (const TCase& c : cases) {
    // A fresh layer per case, written to the same folder, so each file holds one record.
    TVectLayer l = MakeLayer("t", {Circle(0.01)}, {Pad(0, 0, 0, c.Ccw, c.Mirror)});
    const std::vector<std::string> r = Records(WriteLayer(l));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], std::string("P 0. 0. 0 P 0 ") + c.Orient) << c.Ccw << " " << c.Mirror;
  }
}

TEST_F(OdbWriterTest, ExtensionFileNumbersObjectsAndFeaturesCarryTheNumber) {
  // Pad a carries a net, a scale, a pin number and a grid point, which go to its line in the
  // extension file.
  TVectObject a = Pad(0, 1, 2);
  a.objExtInfo.oeNet = 7;
  a.Shape().oScaleXY = {1.5, 1.5};
  a.Shape().oPinNo = 3;
  a.Shape().oGXY = {0.1, 0.2};
  // {-1, 4} names no attribute and is left out of the record; {2, -1} is written as the bare
  // number 2 and {5, 7} as "5=7".
  a.objFeatureAttributes = {{2, -1}, {5, 7}, {-1, 4}};
  TVectObject b = LineObj(0, {0, 0}, {1, 1});
  b.objExtInfo.oeNet = 4;
  // The arc has no net, yet still gets an extension line, "A 2 0", with net 0.
  TVectObject c = ArcObj(0, {1, 0}, {0, 1}, {0, 0}, oCCW);
  c.objFeatureAttributes = {{-1, 3}, {1, -1}};
  TVectLayer l = MakeLayer("t", {Circle(0.01)}, {a, b, c});
  // Names numbered 2, 5 and 1; ".objextinfo" takes 6, one past the highest number given, so it
  // shares a number with none of them.
  l.LyrAttributeNames = {{2, ".smd"}, {5, ".string"}, {1, ".bit"}};
  const std::string fn = WriteLayer(l);
  // Objects are numbered 0, 1 and 2 in order; each line holds the kind letter, the number and the
  // net, and the pad's adds its scale, pin and grid with four decimals untrimmed and a trailing
  // space.
  EXPECT_EQ(ReadText(Tmp.File("lyr/objextinfos")),
            "#\n#Units\n#U\n#U INCH\n\n#\n#Feature Extend Info\n#\n\n"
            "S 0 7;Scl,1.5000,1.5000 Pn,3 Grd,0.1000,0.2000 \nL 1 4\nA 2 0\n");
  const std::vector<std::string> lines = writer_test::ReadLines(fn);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "@6 .objextinfo"), lines.end());
  // Each record ends, after ";", with its attributes and then "6=" with the object's number in the
  // extension file: 0, 1 and 2.
  EXPECT_EQ(Records(fn), (std::vector<std::string>{"P 1. 2. 0 P 0 0;2,5=7,6=0", "L 0. 0. 1. 1. 0 P 0;6=1",
                                                   "A 1. 0. 0. 1. 0. 0. 0 P 0 N;1,6=2"}));
}

TEST_F(OdbWriterTest, BlockRepeatsWriteOneRecordPerPlacementInColumnOrder) {
  // The net gives the pad an extension entry, so every copy's record ends ";0=0": with no other
  // names ".objextinfo" is name 0, and all copies cite the one object numbered 0.
  TVectObject pad = Pad(0, 1, 2);
  pad.objExtInfo.oeNet = 1;
  TVectLayer l = MakeLayer("t", {Circle(0.01)}, {pad});
  TStepRepeat sr;
  sr.srNX = 3;
  sr.srNY = 2;
  // Three columns 0.5 apart and two rows 0.25 apart, counted from the object's own place at (1,
  // 2).
  sr.srDX = 0.5;
  sr.srDY = 0.25;
  l.LyrBlocks[0].lbStepRepeats.push_back(sr);
  TStepRepeat none = sr;  // a count below 1 on one axis: no pass at all
  none.srNX = 0;
  l.LyrBlocks[0].lbStepRepeats.push_back(none);
  // Column order: each x is written with all its rows before the next x, so (1, 2), (1, 2.25),
  // (1.5, 2) and so on, six records, and the second placement adds none.
  EXPECT_EQ(Records(WriteLayer(l)),
            (std::vector<std::string>{"P 1. 2. 0 P 0 0;0=0", "P 1. 2.25 0 P 0 0;0=0", "P 1.5 2. 0 P 0 0;0=0",
                                      "P 1.5 2.25 0 P 0 0;0=0", "P 2. 2. 0 P 0 0;0=0", "P 2. 2.25 0 P 0 0;0=0"}));
}

TEST_F(OdbWriterTest, SurfacesPathsAndMixedLinesBecomeContoursAndStrokes) {
  // A group of an island and a hole: two surfaces, the hole clearing.
  TVectSymbol group = Symbol(stSymbolGroup, "grp");
  // The island is the unit square from (0, 0) and the hole the square from (0.25, 0.25) to (0.5,
  // 0.5); placed at (2, 3) they reach (3, 4) and run from (2.25, 3.25) to (2.5, 3.5).
  TVectManager::Add_TVectSymbolList(group.Group().SymbolGrp, writer_test::Square(0, 0, 1, 1));
  TVectManager::Add_TVectSymbolList(group.Group().SymbolGrp, writer_test::Square(0.25, 0.25, 0.5, 0.5, ihHole));
  // A mix poly-line: a straight piece and an arc.
  TVectSymbol mix = Symbol(stMixPolyLine, "mix");
  mix.srLineWidth = 0.01;
  // The mix's straight piece and its half-circle arc become separate L and A records drawn with
  // the mix's pen, the arc counter-clockwise ("N").
  mix.MixList().MixPoly.Add(PolyItem({{0, 0}, {1, 0}}));
  mix.MixList().MixPoly.Add(ArcItem({1, 0}, {1, 1}, {1, 0.5}, oCCW));
  // A poly-line path: one L record per segment.
  TVectSymbol path = writer_test::Polygon({{0, 0}, {1, 0}, {1, 1}});
  path.srSymbTp = stPolyLine;
  path.srLineWidth = 0.01;
  // The group is placed at (2, 3); the mix and the path sit at the origin, so their records show
  // their own points.
  TVectLayer l = MakeLayer("t", {group, mix, path}, {Pad(0, 2, 3), Pad(1, 0, 0), Pad(2, 0, 0)});
  const std::vector<std::string> r = Records(WriteLayer(l));
  // The hole is written as a surface of its own with negative polarity, "S N 0", after the
  // island's surface.
  const std::vector<std::string> expected = {
      "S P 0", "OB 2. 3. I", "OS 3. 3.", "OS 3. 4.", "OS 2. 4.", "OS 2. 3.", "OE", "SE",
      "S N 0", "OB 2.25 3.25 I", "OS 2.5 3.25", "OS 2.5 3.5", "OS 2.25 3.5", "OS 2.25 3.25", "OE", "SE",
      "L 0. 0. 1. 0. 0 P 0", "A 1. 0. 1. 1. 1. 0.5 0 P 0 N",
      "L 0. 0. 1. 0. 0 P 0", "L 1. 0. 1. 1. 0 P 0"};
  // Decoders may start a ring at another corner or turn it the other way;
  // what matters is the records' kinds, letters and the corner set.
  ASSERT_EQ(r.size(), expected.size()) << ::testing::PrintToString(r);
  // The OB and OS records are compared only by their first two letters, since where a ring starts
  // and which way it runs may differ.
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r[i].rfind("OS", 0) == 0 || r[i].rfind("OB", 0) == 0) {
      EXPECT_EQ(r[i].substr(0, 2), expected[i].substr(0, 2)) << i;
      continue;
    }
    EXPECT_EQ(r[i], expected[i]) << i;
  }
  // r[1] and r[9] are the OB records of the two surfaces: both end in "I", the hole's outline
  // included, since its negative surface does the clearing.
  EXPECT_EQ(r[1].back(), 'I');
  EXPECT_EQ(r[9].back(), 'I');
  // The far corner of the island and both corners of the hole must appear, as an OS record or as
  // an OB start, wherever the ring begins.
  for (const std::string corner : {"3. 4.", "2.5 3.5", "2.25 3.25"}) {
    const bool found = std::any_of(r.begin(), r.end(), [&](const std::string& x) {
      return x == "OS " + corner || x == "OB " + corner + " I";
    });
    EXPECT_TRUE(found) << corner;
  }
}

TEST_F(OdbWriterTest, AMixPolygonIsOneSurfaceWithArcs) {
  // A mix polygon marked as a hole, placed at (1, 1): one positive surface whose contour is
  // flagged "H", holding the straight edge and the clockwise half circle back to the start. The
  // object's D code, 12, fills the surface's last field.
  TVectSymbol mp = Symbol(stMixPolygon, "mp");
  mp.srIslandHole = ihHole;
  mp.MixList().MixPoly.Add(PolyItem({{0, 0}, {2, 0}}));
  mp.MixList().MixPoly.Add(ArcItem({2, 0}, {0, 0}, {1, 0}, oCW));
  TVectObject o = Pad(0, 1, 1);
  o.objDCode = 12;
  TVectLayer l = MakeLayer("t", {mp}, {o});
  EXPECT_EQ(Records(WriteLayer(l)),
            (std::vector<std::string>{"S P 12", "OB 1. 1. H", "OS 3. 1.", "OC 1. 1. 2. 1. Y", "OE", "SE"}));
}

TEST_F(OdbWriterTest, TextsAndBarCodesKeepTheirFontsAndTexts) {
  // Placed turned 90 degrees, the text gets orientation 3; its version, 1, is the record's last
  // field, and the text keeps its ";" and space inside single quotes.
  TVectSymbol t = OdbText("standard", "A;B C", 0.1, 0.12);
  t.Text().txVersion = 1;
  // The copies without a font name and with an OS font are placed too but give no record: four
  // objects, two records.
  TVectSymbol noFont = t;
  noFont.Text().pFontName.reset();
  TVectSymbol os = t;
  os.Text().txFontSource = fsOSFont;
  // The bar code names its font and addition text, with the checksum and top text options set; its
  // record names UPC39 and ends with the text quoted.
  TVectSymbol bc = Symbol(stBarCode, "bc");
  bc.BarCode().PBrFontName = "standard";
  bc.BarCode().PBrAdditionText = "123";
  bc.BarCode().brWidth = 0.008;
  bc.BarCode().brHeight = 0.2;
  bc.BarCode().brOptions.Include(boHasChecksum);
  bc.BarCode().brOptions.Include(boAdditionTextOnTop);
  TVectLayer l = MakeLayer("t", {t, noFont, os, bc}, {Pad(0, 0.5, 0.5, 90.0), Pad(1, 1, 1), Pad(2, 1, 1), Pad(3, 2, 2)});
  EXPECT_EQ(Records(WriteLayer(l)),
            (std::vector<std::string>{"T 0.5 0.5 standard P 3 0.1 0.12 1.0000 'A;B C' 1",
                                      "B 2. 2. UPC39 standard P 0 E 0.008 0.2 N Y N N T '123'"}));
}

// ---------------------------------------------------------------- fonts, wheels, user attributes

TEST_F(OdbWriterTest, FontFileWritesNamedGlyphsAndLogsTheMissingOnes) {
  // Glyph A has a square stroke and a round hole stroke; glyph B has none and is written as an
  // empty CHAR block.
  TOdbCamFont font = Font("Std", 0.1, 0.12);
  TVectSymbol glyph = Symbol(stSymbolGroup, "A");
  TVectManager::Add_TVectSymbolList(glyph.Group().SymbolGrp, Stroke(stSqrLine, {0, 0}, {0.05, 0}, 0.012));
  TVectManager::Add_TVectSymbolList(glyph.Group().SymbolGrp, Stroke(stRndLine, {0, 0}, {0.05, 0}, 0.012, ihHole));
  font.ofCharacters['A'] = glyph;
  TVectSymbol b = Symbol(stSymbolGroup, "B");
  font.ofCharacters['B'] = b;
  // XSIZE and YSIZE carry two spaces before the value and OFFSET one; each stroke line ends with
  // polarity, end style and width.
  odb->WriteOdbFontFile(Tmp.File("std"), font);
  EXPECT_EQ(ReadText(Tmp.File("std")),
            "XSIZE  0.1\nYSIZE  0.12\nOFFSET 0.\n\n\nCHAR A\nLINE 0. 0. 0.05 0. P S 0.012\n"
            "LINE 0. 0. 0.05 0. N R 0.012\nECHAR\n\nCHAR B\nECHAR\n\n");
  // 256 slots less the two set gives the 254 logged.
  EXPECT_TRUE(Logged("   Missing 254 Chars in std ...")) << ::testing::PrintToString(Log);
}

TEST_F(OdbWriterTest, WheelDcodesUseStandardNamesAndUnnormalisedAngles) {
  // The wheel's D codes: 10 a circle, 11 a rect turned 90 and mirrored, 12 the same turned -90, 13
  // a poly-line that has no standard name.
  TOdbCamWheel wheel;
  wheel.cwWheelName = "w1";
  wheel.cwAttrList = {{".wheel_type", "gerber"}};
  TOdbCamDcode d10;
  d10.cdDCode = 10;
  d10.cdSymbol = Circle(0.01);
  TOdbCamDcode d11;
  d11.cdDCode = 11;
  d11.cdSymbol = RectPad(0.02, 0.01);
  d11.cdStepRepeat.srCcwRotDeg = 90.0;
  d11.cdStepRepeat.srMirrorX = true;
  TOdbCamDcode d12 = d11;
  d12.cdDCode = 12;
  d12.cdStepRepeat.srCcwRotDeg = -90.0;
  TOdbCamDcode unnamed;
  unnamed.cdDCode = 13;
  unnamed.cdSymbol = Symbol(stPolyLine, "p");
  // The order given is kept in the file, and the unnamed D code 13 is left out.
  wheel.cwDCodes = {d10, unnamed, d11, d12};
  // The heading the dcodes file opens with; the expected lines follow it.
  const std::string header = "#\n#                      Genesis Dcodes Wheel\n#                    ========================\n#\n\n";
  fs::create_directories(Tmp.File("w1"));
  odb->WriteOdbWheelDcodes(Tmp.File("w1"), wheel);
  // Each line names the D code, the symbol's standard name left-aligned in 32 columns, the angle
  // and the mirror word. The angle is the counter-clockwise turn negated and not brought into 0 to
  // 360: 90 gives "-90", -90 gives "90".
  EXPECT_EQ(ReadText(Tmp.File("w1/dcodes")), header + "dcode10 r10                              0 no_mirror\n"
                                                      "dcode11 rect20x10                        -90 mirror\n"
                                                      "dcode12 rect20x10                        90 mirror\n");
  // The wheel's attribute list goes into a file of its own beside dcodes.
  EXPECT_EQ(ReadText(Tmp.File("w1/attrlist")), ".wheel_type = gerber\n");
  wheel.cwDCodes = {unnamed};
  // With only the unnamed D code the file keeps its heading and no line.
  odb->WriteOdbWheelDcodes(Tmp.File("w1"), wheel);
  EXPECT_EQ(ReadText(Tmp.File("w1/dcodes")), header);
  // Without its folder a wheel writes nothing.
  odb->WriteOdbWheelDcodes(Tmp.File("w2"), wheel);
  EXPECT_FALSE(fs::exists(Tmp.File("w2")));
}

// A wheel names its rounded donuts and thermals as a features file does,
// with "xr" before the radius, and reads them back as the same symbols.
TEST_F(OdbWriterTest, WheelDcodesOfRoundedKindsAreNamedWithTheMarkerAndReadBack) {
  TVectSymbol donut = Symbol(stOdbRndRectDonut);
  donut.OdbDonut().odbDonutOutWDia = 0.04;
  donut.OdbDonut().odbDonutInnHDia = 0.03;
  donut.OdbDonut().odbDonutLineW = 0.005;
  donut.OdbDonut().odbDonutCornerRad = 0.004;
  donut.OdbDonut().odbDonutCorners = TCorners{cnLowerLeft, cnLowerRight};
  TVectSymbol square = Symbol(stOdbRndSqrDonut);
  square.OdbDonut().odbDonutOutWDia = 0.04;
  square.OdbDonut().odbDonutInnHDia = 0.02;
  square.OdbDonut().odbDonutCornerRad = 0.003;
  square.OdbDonut().odbDonutCorners = TCorners{cnUpperRight, cnUpperLeft, cnLowerLeft, cnLowerRight};
  TVectSymbol thermal = Symbol(stOdbRndRectThermal);
  lumitra::TSymbOdbThermal& t = thermal.OdbThermal();
  t.odbThmlOutDiaW = 0.04;
  t.odbThmlInnDiaH = 0.03;
  t.odbThmlSpokeAngle = 45.0f;
  t.odbThmlSpokeNum = 4;
  t.odbThmlSpokeGap = 0.005;
  t.odbThmlSpokeAirGapLnW = 0.003;
  t.odbThmlCornerRad = 0.004;
  t.odbThmlCorners = TCorners{cnUpperRight};
  TVectSymbol sqThermal = thermal;
  sqThermal.srSymbTp = stOdbRndSqrThermal;
  sqThermal.OdbThermal().odbThmlSpokeAirGapLnW = 0.0;
  // Each name lists the sizes in thousandths, then "xr" and the corner radius, then the rounded
  // corners as digits: the two lower corners as "34", the upper right alone as "1", all four as
  // "1234". The square thermal, with no air-gap width, has one field fewer.
  const std::vector<std::pair<TVectSymbol, const char*>> symbols = {
      {donut, "donut_rc40x30x5xr4x34"},
      {square, "donut_s40x20xr3x1234"},
      {thermal, "rc_ths40x30x45x4x5x3xr4x1"},
      {sqThermal, "s_ths40x30x45x4x5xr4x1"},
  };
  TOdbCamWheel wheel;
  wheel.cwWheelName = "w1";
  std::string expected =
      "#\n#                      Genesis Dcodes Wheel\n#                    ========================\n#\n\n";
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    TOdbCamDcode d;
    d.cdDCode = 10 + static_cast<int32_t>(i);
    d.cdSymbol = symbols[i].first;
    wheel.cwDCodes.push_back(d);
    // The writer's line layout: the name in a 32-column field, angle 0 and "no_mirror" for symbols
    // placed unturned.
    expected += lumitra::Format("dcode%d %-32s 0 no_mirror\n", d.cdDCode, symbols[i].second);
  }
  fs::create_directories(Tmp.File("w1"));
  odb->WriteOdbWheelDcodes(Tmp.File("w1"), wheel);
  EXPECT_EQ(ReadText(Tmp.File("w1/dcodes")), expected);

  // Read back through the wheel reader; each D code must return as a symbol equal to the one
  // written, by the model's own symbol comparison.
  TDynOdbCamDCodes back;
  ASSERT_TRUE(odb->ReadOdbWheelDcodes(Tmp.File("w1/dcodes"), back));
  ASSERT_EQ(back.size(), symbols.size());
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    SCOPED_TRACE(symbols[i].second);
    EXPECT_EQ(back[i].cdDCode, 10 + static_cast<int32_t>(i));
    int32_t id = -1;
    // Exists_TVectSymbol looks for the read symbol in a list holding only the written one; id
    // receives the index found.
    EXPECT_TRUE(TVectQueryer::Exists_TVectSymbol(TDynVectSymbols{symbols[i].first}, back[i].cdSymbol, id));
  }
}

TEST_F(OdbWriterTest, UserAttributeDefinitionsHaveTheirTypeLines) {
  // A float attribute with limits and units; its limits are written with four decimals, untrimmed.
  TUserAttribute f;
  f.uaUsrAttrType = utFloat;
  f.uaNAME = ".f";
  f.uaMinVal = 0.5;
  f.uaMaxVal = 2.0;
  f.uaUnit = uuINCH_MM;
  TUserAttribute i;
  i.uaUsrAttrType = utInteger;
  i.uaNAME = ".i";
  i.uaPROMPT = "Count";
  // The integer's limits 2.5 and 3.5 are written as the whole numbers 2 and 4; its prompt line
  // follows the name.
  i.uaMinVal = 2.5;
  i.uaMaxVal = 3.5;
  TUserAttribute o;
  o.uaUsrAttrType = utOption;
  o.uaNAME = ".o";
  o.uaOptions = "a;b";
  o.uaDef = "a";
  TUserAttribute t;
  t.uaUsrAttrType = utText;
  t.uaNAME = ".t";
  t.uaMinLen = 1;
  t.uaMaxLen = 40;
  t.uaEntity = "FEATURE";
  t.uaDeleted = "NO";
  // An attribute with no type is written as " {" with no type word and no fields inside.
  TUserAttribute none;
  // Blocks are written in the order given, after the FORCE_LIB line.
  odb->WriteOdbUserAttributes(Tmp.File("userattr"), {f, i, o, t, none});
  EXPECT_EQ(ReadText(Tmp.File("userattr")),
            "FORCE_LIB=YES\n\n"
            "FLOAT {\n    NAME=.f\n    MIN_VAL=0.5000\n    MAX_VAL=2.0000\n    UNITS=INCH_MM\n}\n\n"
            "INTEGER {\n    NAME=.i\n    PROMPT=Count\n    MIN_VAL=2\n    MAX_VAL=4\n}\n\n"
            "OPTION {\n    NAME=.o\n    OPTIONS=a;b\n    DEF=a\n}\n\n"
            "TEXT {\n    NAME=.t\n    MIN_LEN=1\n    MAX_LEN=40\n    ENTITY=FEATURE\n    DELETED=NO\n}\n\n"
            " {\n}\n\n");
  // An empty list writes the FORCE_LIB line alone.
  odb->WriteOdbUserAttributes(Tmp.File("empty"), {});
  EXPECT_EQ(ReadText(Tmp.File("empty")), "FORCE_LIB=YES\n\n");
}

// ---------------------------------------------------------------- the job folder

// Every path below the folder, relative, sorted.
std::vector<std::string> Tree(const std::string& aDir) {
  std::vector<std::string> v;
  // Directories and files alike, each relative to the folder, so "matrix" and "matrix/matrix" both
  // appear; sorting makes the first entry predictable.
  for (const auto& e : fs::recursive_directory_iterator(aDir)) v.push_back(fs::relative(e.path(), aDir).string());
  std::sort(v.begin(), v.end());
  return v;
}

// Exact match of one relative path.
bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST_F(OdbWriterTest, AJobWithOneEmptyStepWritesTheFoldersMatrixAndStepFiles) {
  TVectCam cam;
  cam.CamName = "job";
  // One step with no layers, and one font with no glyphs.
  cam.CamSteps.resize(1);
  cam.CamSteps[0].StepName = "Panel";
  TOdbCamFont font;
  font.ofFontName = "Std";
  cam.CamFonts.push_back(font);
  std::vector<std::pair<std::string, int>> progress;
  // Every progress call is recorded; this writer passes no time, so ms is null.
  odb->FOnRunningProgress = [&](const std::string& c, std::uint8_t pct, const std::uint32_t* ms) {
    EXPECT_EQ(ms, nullptr);
    progress.emplace_back(c, pct);
  };
  const std::string job = Tmp.File("out");
  // false for the third argument: the folder is not cleared first.
  ASSERT_TRUE(odb->SaveOdbData(job, cam, false, nullptr, nullptr));
  // One font of one: 0 / 1 x 100 + 1; no closing call.
  EXPECT_EQ(progress, (std::vector<std::pair<std::string, int>>{{"Save font - Std", 1}}));
  const std::vector<std::string> tree = Tree(job);
  // Every standard sub-folder is created, even those nothing is written into.
  for (const char* f : OdbSubFolderNames) EXPECT_TRUE(fs::is_directory(job + "/" + f)) << f;
  // Folder and file names are lower-cased: the step "Panel" is "steps/panel" and the font "Std" is
  // "fonts/std".
  for (const char* f : {"matrix/matrix", "fonts/std", "misc/userattr", "misc/attrlist", "steps/panel/attrlist",
                        "steps/panel/stephdr", "steps/panel/layers"})
    EXPECT_TRUE(Has(tree, f)) << f;
  // Nothing drawn and no outline: no profile, and none left in the job.
  EXPECT_FALSE(Has(tree, "steps/panel/profile"));
  // The writer leaves the model's profile empty; it adds no outline to the step it was given.
  EXPECT_TRUE(cam.CamSteps[0].StepProfile.IsEmpty());
  EXPECT_TRUE(fs::is_empty(job + "/steps/panel/layers"));
  // The matrix names the step upper-cased and lists no layer.
  EXPECT_EQ(ReadText(job + "/matrix/matrix"), "STEP {\n    COL=1\n    NAME=PANEL\n}\n\n");
  // The begin line names the job by its CamName, the end line by its folder path.
  EXPECT_TRUE(Logged("*** Export [ job ] Begin"));
  EXPECT_TRUE(Logged("   Save Cam Steps ..."));
  EXPECT_TRUE(Logged("*** Export " + job + " End"));
  // The busy cursor taken for the write is given back: the depth returns to 0.
  EXPECT_EQ(Ui.UI.BusyDepth, 0);
  // The archive needs a layer in step 0.
  EXPECT_FALSE(odb->SaveTGZFile(Tmp.File("job.tgz"), cam, nullptr, nullptr));
  // A refused archive leaves no file behind.
  EXPECT_FALSE(fs::exists(Tmp.File("job.tgz")));
}

TEST_F(OdbWriterTest, RefusesAnEmptyJobAndAFolderWhoseParentIsMissing) {
  // A job with no steps is refused and its folder is not created.
  TVectCam empty;
  EXPECT_FALSE(odb->SaveOdbData(Tmp.File("out"), empty, false, nullptr, nullptr));
  EXPECT_FALSE(fs::exists(Tmp.File("out")));
  TVectCam cam;
  cam.CamSteps.resize(1);
  cam.CamSteps[0].StepName = "pcb";
  // The parent path "no/parent" does not exist: the write is refused and no part of that path is
  // created.
  EXPECT_FALSE(odb->SaveOdbData(Tmp.File("no/parent/out"), cam, false, nullptr, nullptr));
  EXPECT_FALSE(fs::exists(Tmp.File("no")));
}

TEST_F(OdbWriterTest, SelectionsChooseTheWrittenStepAndLayerFoldersOnly) {
  // Two steps with the same three layers, one pad each, so every selection has a features file to
  // write or leave out.
  TVectCam cam;
  cam.CamSteps.resize(2);
  cam.CamSteps[0].StepName = "pcb";
  cam.CamSteps[1].StepName = "panel";
  for (TVectStep& st : cam.CamSteps)
    for (const char* n : {"top", "mid", "bot"}) st.StepLayers.push_back(MakeLayer(n, {Circle(0.01)}, {Pad(0, 1, 1)}));
  struct TCase {
    // Steps and Layers hold indexes into the steps and into their layers; an unset optional writes
    // them all.
    std::optional<TDynIntegers> Steps;
    std::optional<TDynIntegers> Layers;
    std::vector<std::string> Present;
    std::vector<std::string> Absent;
  };
  // Step 1 alone writes the panel and no pcb folder; layer index 5, past the three layers, and an
  // empty layer list both leave every layers folder empty; an empty step list writes no step
  // folder; layers {2, 0} write top and bot but not mid.
  const std::vector<TCase> cases = {
      {TDynIntegers{1}, std::nullopt, {"steps/panel/layers/top/features", "steps/panel/layers/bot"}, {"steps/pcb"}},
      {std::nullopt, TDynIntegers{5}, {"steps/pcb/layers", "steps/panel/layers"}, {"steps/pcb/layers/top"}},
      {std::nullopt, TDynIntegers{}, {"steps/pcb/layers"}, {"steps/pcb/layers/top", "steps/pcb/layers/mid"}},
      {TDynIntegers{}, std::nullopt, {"matrix/matrix"}, {"steps/pcb", "steps/panel"}},
      {TDynIntegers{0}, TDynIntegers{2, 0}, {"steps/pcb/layers/top", "steps/pcb/layers/bot"},
       {"steps/pcb/layers/mid", "steps/panel"}},
  };
  int n = 0;
  for (const TCase& c : cases) {
    // A new folder per case, so what one case wrote cannot satisfy the next.
    const std::string job = Tmp.File("sel" + std::to_string(n++));
    // An unset optional is passed as a null pointer.
    ASSERT_TRUE(odb->SaveOdbData(job, cam, false, c.Steps ? &*c.Steps : nullptr, c.Layers ? &*c.Layers : nullptr));
    const std::vector<std::string> tree = Tree(job);
    for (const std::string& p : c.Present) EXPECT_TRUE(Has(tree, p)) << job << " " << p;
    for (const std::string& p : c.Absent) EXPECT_FALSE(Has(tree, p)) << job << " " << p;
    // The matrix always names both steps and every layer.
    const std::string matrix = ReadText(job + "/matrix/matrix");
    // Names are checked as the matrix writes them: steps upper-cased, layers as given.
    for (const char* name : {"NAME=PCB", "NAME=PANEL", "NAME=top", "NAME=mid", "NAME=bot"})
      EXPECT_NE(matrix.find(name), std::string::npos) << name;
  }
}

TEST_F(OdbWriterTest, RewritingWithoutClearingKeepsOldFoldersAndClearingRemovesThem) {
  TVectCam cam;
  cam.CamSteps.resize(1);
  cam.CamSteps[0].StepName = "pcb";
  // One layer with one pad at (1, 1).
  cam.CamSteps[0].StepLayers.push_back(MakeLayer("top", {Circle(0.01)}, {Pad(0, 1, 1)}));
  const std::string job = Tmp.File("out");
  ASSERT_TRUE(odb->SaveOdbData(job, cam, false, nullptr, nullptr));
  // Renaming the step and moving the pad make a second write whose folder and record differ from
  // the first.
  cam.CamSteps[0].StepName = "board";
  cam.CamSteps[0].StepLayers[0].LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.head()->Shape().oCXY = {2, 2};
  ASSERT_TRUE(odb->SaveOdbData(job, cam, false, nullptr, nullptr));
  // Without clearing, the folder of the old step name is still there beside the new one.
  EXPECT_TRUE(fs::exists(job + "/steps/pcb/layers/top/features"));
  EXPECT_EQ(Records(job + "/steps/board/layers/top/features"), (std::vector<std::string>{"P 2. 2. 0 P 0 0"}));
  // With clearing, only the new step's folder remains.
  ASSERT_TRUE(odb->SaveOdbData(job, cam, true, nullptr, nullptr));
  EXPECT_FALSE(fs::exists(job + "/steps/pcb"));
  EXPECT_TRUE(fs::exists(job + "/steps/board/layers/top/features"));
}

TEST_F(OdbWriterTest, NamesThatPointOutsideTheJobFolderStayInsideIt) {
  TVectCam cam;
  cam.CamSteps.resize(1);
  // Step, layer, symbol layer, job symbol, font and wheel names that would climb out of the job
  // folder or name a path of their own.
  cam.CamSteps[0].StepName = "../../escaped_step";
  cam.CamSteps[0].StepLayers.push_back(MakeLayer("../../../escaped_layer", {Circle(0.01)}, {Pad(0, 1, 1)}));
  cam.CamSteps[0].StepLayers.push_back(MakeLayer("..", {Circle(0.01)}, {Pad(0, 1, 1)}));
  cam.CamSteps[0].StepSymbolLayers.push_back(MakeLayer("/tmp_escaped_sym", {Circle(0.01)}, {Pad(0, 1, 1)}));
  cam.CamSymbolLayers.push_back(MakeLayer("../escaped_symbol", {Circle(0.01)}, {Pad(0, 1, 1)}));
  TOdbCamFont font;
  font.ofFontName = "../../escaped_font";
  cam.CamFonts.push_back(font);
  TOdbCamWheel wheel;
  wheel.cwWheelName = "..";
  cam.CamWheels.push_back(wheel);
  const std::string outer = Tmp.File("outer");
  // The job folder is made inside "outer", so anything written beside or above the job shows up in
  // outer or in the temporary folder.
  fs::create_directories(outer);
  const std::string job = outer + "/job";
  ASSERT_TRUE(odb->SaveOdbData(job, cam, false, nullptr, nullptr));
  // Only the job folder was made beside it, and nothing above.
  EXPECT_EQ(Tree(outer).front(), "job");
  // Every entry in outer lies under "job".
  for (const std::string& p : Tree(outer)) EXPECT_EQ(p.rfind("job", 0), 0u) << p;
  // Any path anywhere in the temporary folder with "escaped" in it must lie inside the job.
  for (const std::string& p : Tree(Tmp.File(""))) {
    if (p.find("escaped") != std::string::npos) {
      EXPECT_EQ(p.rfind("outer/job/", 0), 0u) << p;
    }
  }
  const std::vector<std::string> tree = Tree(job);
  // Each name lands in its usual place, renamed by the folder-name rules: step layers under the
  // step's layers folder, a step's symbol layer in the step folder itself, job symbols under
  // "symbols", the font under "fonts" and the wheel's dcodes under "wheels".
  for (const char* p : {"steps/.._.._escaped_step/layers/.._.._.._escaped_layer/features",
                        "steps/.._.._escaped_step/layers/_../features", "steps/.._.._escaped_step/_tmp_escaped_sym/features",
                        "symbols/.._escaped_symbol/features", "fonts/.._.._escaped_font", "wheels/_../dcodes"})
    EXPECT_TRUE(Has(tree, p)) << p;
}

TEST_F(OdbWriterTest, AFileThatCannotBeCreatedPassesItsErrorOnAndRestoresTheCursor) {
  TVectCam cam;
  cam.CamSteps.resize(1);
  cam.CamSteps[0].StepName = "pcb";
  const std::string job = Tmp.File("out");
  // A folder where the matrix file must go.
  fs::create_directories(job + "/matrix/matrix");
  // Opening the matrix file over a directory fails, and the error reaches the caller as
  // std::ios_base::failure.
  EXPECT_THROW(odb->SaveOdbData(job, cam, false, nullptr, nullptr), std::ios_base::failure);
  // The busy depth is back at 0 even though the write left by an exception.
  EXPECT_EQ(Ui.UI.BusyDepth, 0);
  // The next write works again and knows nothing of the failed one.
  fs::remove_all(job + "/matrix/matrix");
  // With the directory gone the same job writes, and the matrix is now a regular file.
  EXPECT_TRUE(odb->SaveOdbData(job, cam, false, nullptr, nullptr));
  EXPECT_TRUE(fs::is_regular_file(job + "/matrix/matrix"));
}

// ---------------------------------------------------------------- round trips

struct TExtents {
  // Bounds of a layer's drawn objects, as the model's own query gives them.
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};

TExtents LayerExtents(TVectCam& aCam, int32_t aStep, int32_t aLyr) {
  TExtents e;
  // The step and layer are indexes into aCam; nullptr is passed for the last argument.
  TVectQueryer::GetMinMax_TVectLayer01(aCam, aStep, aLyr, e.MinX, e.MinY, e.MaxX, e.MaxY, nullptr);
  return e;
}

void ExpectSameExtents(const TExtents& a, const TExtents& b, const std::string& aWhat) {
  // 1e-4 matches the four decimals the writer keeps.
  EXPECT_NEAR(a.MinX, b.MinX, 1e-4) << aWhat;
  EXPECT_NEAR(a.MinY, b.MinY, 1e-4) << aWhat;
  EXPECT_NEAR(a.MaxX, b.MaxX, 1e-4) << aWhat;
  EXPECT_NEAR(a.MaxY, b.MaxY, 1e-4) << aWhat;
}

// One comparable line per object: kind, position(s), standard symbol name
// (or text), rotation, mirror, net and attributes.
std::vector<std::string> Describe(const TVectLayer& aLayer) {
  std::vector<std::string> v;
  for (const TLayerBlock& b : aLayer.LyrBlocks) {
    for (const TBooleanLayer& bl : b.lbBooleanLayers) {
      for (const TVectObject& o : bl.BLyrObjects) {
        // "?" stays when the object's symbol index lies outside the layer's symbols.
        std::string name = "?";
        if (o.objVectSymbId >= 0 && o.objVectSymbId < static_cast<int32_t>(aLayer.LyrVectSymbols.size())) {
          const TVectSymbol& sym = aLayer.LyrVectSymbols[static_cast<std::size_t>(o.objVectSymbId)];
          // Texts are named by their text and font, and island-hole surfaces and groups by the
          // word "surface", since a surface record carries its points and no symbol name.
          if (sym.srSymbTp == stText) {
            name = "text:" + sym.Text().pText.value_or("") + "@" + sym.Text().pFontName.value_or("");
          } else if (sym.srSymbTp == stIslandHoleSurface || sym.srSymbTp == stSymbolGroup) {
            name = "surface";
          } else if (!TVectOdbManager::SymbolToOdbSymbolName(sym, name, uInch, uInch)) {
            TVectSymbol pen;
            TVectOdbManager::IsOdbSymbol(sym, pen);
            TVectOdbManager::SymbolToOdbSymbolName(pen, name, uInch, uInch);
          }
        }
        std::string where;
        switch (o.ObjType) {
          case otShape:
            where = lumitra::Format("S %.4f %.4f", o.Shape().oCXY.X, o.Shape().oCXY.Y);
            // A surface is written as points, so only its kind is compared here; its placement
            // shows in the extents the tests check.
            if (name == "surface") where = "S";
            break;
          case otLine:
            where = lumitra::Format("L %.4f %.4f %.4f %.4f", o.Line().oLineSXY.X, o.Line().oLineSXY.Y,
                                    o.Line().oLineEXY.X, o.Line().oLineEXY.Y);
            break;
          case otArc:
            where = lumitra::Format("A %.4f %.4f %.4f %.4f %.4f %.4f %d", o.Arc().oArcStart.X, o.Arc().oArcStart.Y,
                                    o.Arc().oArcEnd.X, o.Arc().oArcEnd.Y, o.Arc().oArcCXY.X, o.Arc().oArcCXY.Y,
                                    o.Arc().oArcOrient == oCW ? 1 : 0);
            break;
        }
        std::string attrs;
        // Attributes in the order held, as pairs of name index and value index.
        for (const TFeatureAttribute& a : o.objFeatureAttributes)
          attrs += lumitra::Format(" %d=%d", a.faLyrAttrNamesIndex, a.faValueIndex);
        double rot = o.objStepRepeat.srCcwRotDeg;
        // Turns within 1e-9 of 0 or 360 count as 0, and only shapes other than surfaces keep a
        // turn, since line, arc and surface records have no orientation field.
        if (std::abs(rot - 360.0) < 1e-9 || std::abs(rot) < 1e-9 || o.ObjType != otShape || name == "surface") rot = 0.0;
        // Negative turns are moved up by 360, so -90 and 270 both print "rot270.0"; "+" marks an
        // OR boolean layer and "-" any other.
        v.push_back(lumitra::Format("%s %s %s rot%.1f m%d net%d dc%d%s", bl.BLyrBool == baOr ? "+" : "-",
                                    where.c_str(), name.c_str(), rot < 0 ? rot + 360.0 : rot,
                                    o.objStepRepeat.srMirrorX ? 1 : 0, o.objExtInfo.oeNet, o.objDCode, attrs.c_str()));
      }
    }
  }
  return v;
}

// Reads the whole job and every layer of every step.
TVectCam LoadAll(TVectOdbManager& aOdb, const std::string& aJob) {
  TVectCam cam;
  // The job is read with every sub-folder, then each layer of each step is loaded in turn, so
  // every layer's objects are present before they are compared.
  EXPECT_TRUE(aOdb.LoadOdbData(aJob, cam, AllOdbSubFolders, true, nullptr, nullptr));
  for (int32_t s = 0; s < static_cast<int32_t>(cam.CamSteps.size()); ++s)
    for (int32_t l = 0; l < static_cast<int32_t>(cam.CamSteps[static_cast<std::size_t>(s)].StepLayers.size()); ++l)
      aOdb.LoadOdbLayer(cam, s, l);
  return cam;
}

TVectCam BuildJob() {
  // One job holding each kind the writer handles: a font, a wheel, a job symbol layer, user
  // attributes and attribute lists, a board step with two layers and a panel step placing it.
  TVectCam cam;
  cam.CamName = "rt";
  TOdbCamFont font = Font("standard", 0.1, 0.12);
  TVectSymbol glyph = Symbol(stSymbolGroup, "A");
  // The glyph's only stroke, which gives the font a named character to read back.
  TVectManager::Add_TVectSymbolList(glyph.Group().SymbolGrp, Stroke(stRndLine, {0, 0}, {0.05, 0.1}, 0.012));
  font.ofCharacters['A'] = glyph;
  cam.CamFonts.push_back(font);

  TOdbCamWheel wheel;
  wheel.cwWheelName = "w1";
  TOdbCamDcode d;
  d.cdDCode = 10;
  d.cdSymbol = Circle(0.01);
  wheel.cwDCodes.push_back(d);
  cam.CamWheels.push_back(wheel);

  // A job symbol layer holding one rect pad; the round trip checks only that it comes back by
  // name.
  cam.CamSymbolLayers.push_back(MakeLayer("usr1", {RectPad(0.04, 0.02)}, {Pad(0, 0, 0)}));
  TUserAttribute ua;
  ua.uaUsrAttrType = utText;
  ua.uaNAME = ".note";
  ua.uaMinLen = 0;
  ua.uaMaxLen = 20;
  ua.uaEntity = "FEATURE";
  cam.CamMisc.mscUserAttributes.push_back(ua);
  cam.CamMisc.mscAttrList.push_back({".customer", "ACME"});

  cam.CamSteps.resize(2);
  TVectStep& pcb = cam.CamSteps[0];
  pcb.StepName = "pcb";
  // A datum of (0.1, 0.2) and one step attribute, both checked after reading back.
  pcb.StepDatumnXY = {0.1, 0.2};
  pcb.StepAttrList.push_back({".out_x", "1"});

  TVectSymbol oval = Symbol(stOval, "oval");
  oval.Ellipse().ellipseRadX = 0.02;
  oval.Ellipse().ellipseRadY = 0.01;
  TVectSymbol trace = Symbol(stRndLine, "trace");
  trace.srLineWidth = 0.008;
  // A surface of the square from (3, 3) to (4, 4) with a hole; its far corner sets the layer's
  // upper extents to 4.0.
  TVectSymbol surface = Symbol(stIslandHoleSurface, "surf");
  TVectManager::Add_TVectSymbolList(surface.Group().SymbolGrp, writer_test::Square(3, 3, 4, 4));
  TVectManager::Add_TVectSymbolList(surface.Group().SymbolGrp, writer_test::Square(3.25, 3.25, 3.5, 3.5, ihHole));
  TVectSymbol text = OdbText("standard", "AB", 0.1, 0.12);
  // p1 carries a net and D code 10, p2 a turn of 90 and attribute name 0 with no value, p3 a
  // mirror; the line has a net and the arc is counter-clockwise, both drawn with the 0.008 round
  // trace, whose half width gives the lower extents of -0.004.
  TVectObject p1 = Pad(0, 1, 2);
  p1.objExtInfo.oeNet = 5;
  p1.objDCode = 10;
  TVectObject p2 = Pad(1, 1.5, 2, 90.0);
  p2.objFeatureAttributes = {{0, -1}};
  TVectObject p3 = Pad(2, 2, 0.5, 0.0, true);
  TVectObject ln = LineObj(3, {0, 0}, {1, 0});
  ln.objExtInfo.oeNet = 6;
  TVectObject ar = ArcObj(3, {1, 0}, {0, 1}, {0, 0}, oCCW);
  TVectLayer top = MakeLayer("top", {Circle(0.01), RectPad(0.02, 0.01), oval, trace, surface, text},
                             {p1, p2, p3, ln, ar, Pad(4, 0, 0), Pad(5, 0.5, 0.5)});
  // Name 0 is ".smd", the attribute p2 names.
  top.LyrAttributeNames = {{0, ".smd"}};
  top.LyrAttrList = {{".layer_note", "x y"}};
  TVectLayer bot = MakeLayer("bot", {Circle(0.02)}, {Pad(0, 1, 1)});
  // The bottom layer is negative and gets a second boolean layer of kind baNot, whose pad Describe
  // marks with "-".
  bot.LyrPolarity = poNegative;
  bot.LyrBlocks[0].lbBooleanLayers.emplace_back();
  bot.LyrBlocks[0].lbBooleanLayers[1].BLyrBool = baNot;
  TVectManager::Add_TVectObjectList(bot.LyrBlocks[0].lbBooleanLayers[1].BLyrObjects, Pad(0, 1, 1.5));
  pcb.StepLayers = {top, bot};

  TVectStep& panel = cam.CamSteps[1];
  panel.StepName = "panel";
  // An open outline of three points; the profile writer closes it.
  panel.StepProfile.Add(PolyItem({{0, 0}, {10, 0}, {10, 8}}));
  TChildStepRepeat child;
  child.srChildStepName = "pcb";
  TStepRepeat sr;
  // Two copies of pcb, 1.5 apart, shifted to (2, 3) and turned 90 degrees counter-clockwise, which
  // the step header writes as the clockwise ANGLE 270.
  sr.srShiftXY = {2, 3};
  sr.srCcwRotDeg = 90.0;
  sr.srNX = 2;
  sr.srNY = 1;
  sr.srDX = 1.5;
  child.srStepRepeats.push_back(sr);
  panel.StepChildSteps.push_back(child);
  // The panel holds layers of the same two names, with no objects.
  panel.StepLayers = {MakeLayer("top", {}, {}), MakeLayer("bot", {}, {})};
  return cam;
}

TEST_F(OdbWriterTest, AJobBuiltInMemoryReadsBackWithItsGeometryAndAttributes) {
  TVectCam cam = BuildJob();
  // Descriptions taken before the write, to compare with the layers read back.
  const std::vector<std::string> topBefore = Describe(cam.CamSteps[0].StepLayers[0]);
  const std::vector<std::string> botBefore = Describe(cam.CamSteps[0].StepLayers[1]);
  const std::string job = Tmp.File("rt");
  // true clears the folder first.
  ASSERT_TRUE(odb->SaveOdbData(job, cam, true, nullptr, nullptr));
  TVectCam back = LoadAll(*odb, job);

  ASSERT_EQ(back.CamSteps.size(), 2u);
  EXPECT_EQ(back.CamSteps[0].StepName, "pcb");
  EXPECT_EQ(back.CamSteps[1].StepName, "panel");
  const TVectStep& pcb = back.CamSteps[0];
  EXPECT_NEAR(pcb.StepDatumnXY.X, 0.1, Eps);
  EXPECT_NEAR(pcb.StepDatumnXY.Y, 0.2, Eps);
  ASSERT_EQ(pcb.StepAttrList.size(), 1u);
  EXPECT_EQ(pcb.StepAttrList[0].caValue, "1");
  // pcb had no outline: its extents were written as one.
  EXPECT_FALSE(pcb.StepProfile.IsEmpty());
  // The model written keeps no profile; only the files gained one.
  EXPECT_TRUE(cam.CamSteps[0].StepProfile.IsEmpty());
  ASSERT_EQ(back.CamSteps[1].StepChildSteps.size(), 1u);
  const TStepRepeat& sr = back.CamSteps[1].StepChildSteps[0].srStepRepeats.at(0);
  EXPECT_EQ(back.CamSteps[1].StepChildSteps[0].srChildStepName, "pcb");
  // The angle read back is brought into range before it is compared.
  EXPECT_NEAR(lumitra::odb::OdbRegularDegree(sr.srCcwRotDeg), 90.0, Eps);
  EXPECT_NEAR(sr.srShiftXY.X, 2.0, Eps);
  EXPECT_NEAR(sr.srDX, 1.5, Eps);
  EXPECT_EQ(sr.srNX, 2);

  ASSERT_EQ(pcb.StepLayers.size(), 2u);
  EXPECT_EQ(pcb.StepLayers[0].LyrName, "top");
  EXPECT_EQ(pcb.StepLayers[1].LyrPolarity, poNegative);
  EXPECT_EQ(Describe(pcb.StepLayers[0]), topBefore);
  EXPECT_EQ(Describe(pcb.StepLayers[1]), botBefore);
  // The drawn extents: the surface's far corner and the round pen around
  // the line and arc at the origin.
  ExpectSameExtents(LayerExtents(back, 0, 0), TExtents{-0.004, -0.004, 4.0, 4.0}, "top");
  ASSERT_EQ(pcb.StepLayers[0].LyrAttrList.size(), 1u);
  EXPECT_EQ(pcb.StepLayers[0].LyrAttrList[0].caValue, "x y");

  ASSERT_EQ(back.CamFonts.size(), 1u);
  EXPECT_EQ(back.CamFonts[0].ofFontName, "standard");
  // The glyph comes back with a name.
  EXPECT_TRUE(back.CamFonts[0].ofCharacters.at('A').srName.has_value());
  ASSERT_EQ(back.CamWheels.size(), 1u);
  ASSERT_EQ(back.CamWheels[0].cwDCodes.size(), 1u);
  std::string dname;
  // The wheel's D code comes back as the circle named "r10".
  EXPECT_TRUE(TVectOdbManager::SymbolToOdbSymbolName(back.CamWheels[0].cwDCodes[0].cdSymbol, dname, uInch, uInch));
  EXPECT_EQ(dname, "r10");
  bool usr1 = false;
  // Job symbol layers are found by name; their order is not checked.
  for (const TVectLayer& l : back.CamSymbolLayers) usr1 = usr1 || l.LyrName == "usr1";
  EXPECT_TRUE(usr1);
  ASSERT_EQ(back.CamMisc.mscUserAttributes.size(), 1u);
  EXPECT_EQ(back.CamMisc.mscUserAttributes[0].uaNAME, ".note");
  EXPECT_EQ(back.CamMisc.mscUserAttributes[0].uaMaxLen, 20);
  ASSERT_EQ(back.CamMisc.mscAttrList.size(), 1u);
  EXPECT_EQ(back.CamMisc.mscAttrList[0].caValue, "ACME");
}

// Pads whose symbols carry their own turn, and moire targets: the names
// written say the turn and the ring gap, and a job written, read back and
// written again gives the same objects, symbols and files.
TEST_F(OdbWriterTest, TurnedSymbolsAndMoiresKeepTheirShapeThroughAJob) {
  // A moire of two rings and a cross hair, its outer diameter set from the ring gap and thickness,
  // with its own turn aDeg.
  const auto moire = [](double aDeg) {
    TVectSymbol s = Symbol(stOdbMoire);
    lumitra::TSymbOdbMoire& m = s.OdbMoire();
    m.odbMorRingThickness = 0.005;
    m.odbMorRingGap = 0.0075;
    m.odbMorRingNum = 2;
    m.odbMorCrossHairThickness = 0.001;
    m.odbMorCrossHairLength = 0.04;
    m.odbMorOutDiaW = 2.0 * (2 * 0.0075 + 3 * 0.005);
    m.odbMorCrossHairEndType = leRound;
    s.srDeg = aDeg;
    return s;
  };
  // Gives a copy of the symbol its own turn, srDeg, apart from the object's placement.
  const auto turned = [](TVectSymbol s, double aDeg) {
    s.srDeg = aDeg;
    return s;
  };
  TVectSymbol rounded = Symbol(stOdbRndRect);
  rounded.OdbRect().odbRectRadX = 0.02;
  rounded.OdbRect().odbRectRadY = 0.01;
  rounded.OdbRect().odbRectCornerRad = 0.003;
  TVectSymbol thermal = Symbol(stOdbRndThermalRnd);
  thermal.OdbThermal().odbThmlOutDiaW = 0.07;
  thermal.OdbThermal().odbThmlInnDiaH = 0.05;
  thermal.OdbThermal().odbThmlSpokeAngle = 45.0f;
  thermal.OdbThermal().odbThmlSpokeNum = 4;
  thermal.OdbThermal().odbThmlSpokeGap = 0.01;
  struct TCase {
    TVectSymbol Symbol;
    const char* Name;
    TVectObject Object;
  };
  // A symbol turned by its own srDeg is named with "_" and the clockwise angle: 30 gives "_330",
  // 90 "_270", 45 "_315". A moire's turn is the last field of its name instead, "x0" or "x30". The
  // last symbol has no turn of its own and keeps its plain name while its object is turned and
  // mirrored.
  const std::vector<TCase> cases = {
      {moire(0.0), "moire5x10x2x1x40x0", Pad(0, 1, 1)},
      {turned(RectPad(0.02, 0.01), 30.0), "rect20x10_330", Pad(1, 2, 1, 90.0)},
      {turned(rounded, 90.0), "rect40x20xr3x_270", Pad(2, 3, 1, 0.0, true)},
      {turned(thermal, 45.0), "thr70x50x45x4x10_315", Pad(3, 4, 1, 45.0)},
      {moire(30.0), "moire5x10x2x1x40x30", Pad(4, 5, 1)},
      {RectPad(0.02, 0.01), "rect20x10", Pad(5, 6, 1, 30.0, true)},
  };
  std::vector<TVectSymbol> symbols;
  std::vector<TVectObject> objects;
  // Symbol i is placed by object i, so "$i" in the file names case i.
  for (const TCase& c : cases) {
    symbols.push_back(c.Symbol);
    objects.push_back(c.Object);
  }
  TVectCam cam;
  cam.CamSteps.resize(1);
  cam.CamSteps[0].StepName = "pcb";
  cam.CamSteps[0].StepLayers.push_back(MakeLayer("top", symbols, objects));
  const std::string features = "/steps/pcb/layers/top/features";
  ASSERT_TRUE(odb->SaveOdbData(Tmp.File("first"), cam, true, nullptr, nullptr));
  const std::vector<std::string> lines = writer_test::ReadLines(Tmp.File("first") + features);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Checked as whole lines of the symbol table.
    const std::string line = lumitra::Format("$%d %s", static_cast<int>(i), cases[i].Name);
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }

  TVectCam back = LoadAll(*odb, Tmp.File("first"));
  ASSERT_EQ(back.CamSteps.size(), 1u);
  ASSERT_EQ(back.CamSteps[0].StepLayers.size(), 1u);
  const TVectLayer& layer = back.CamSteps[0].StepLayers[0];
  const std::vector<const TVectObject*> read = Objects(layer);
  ASSERT_EQ(read.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    const TVectObject& o = *read[i];
    ASSERT_EQ(o.ObjType, otShape);
    EXPECT_NEAR(o.Shape().oCXY.X, cases[i].Object.Shape().oCXY.X, Eps);
    EXPECT_NEAR(o.Shape().oCXY.Y, cases[i].Object.Shape().oCXY.Y, Eps);
    // Both angles are brought into range before they are compared.
    EXPECT_NEAR(lumitra::odb::OdbRegularDegree(o.objStepRepeat.srCcwRotDeg),
                lumitra::odb::OdbRegularDegree(cases[i].Object.objStepRepeat.srCcwRotDeg), 1e-9);
    EXPECT_EQ(o.objStepRepeat.srMirrorX, cases[i].Object.objStepRepeat.srMirrorX);
    ASSERT_GE(o.objVectSymbId, 0);
    TVectSymbol symbol = layer.LyrVectSymbols.at(static_cast<std::size_t>(o.objVectSymbId));
    ASSERT_EQ(symbol.srSymbTp, cases[i].Symbol.srSymbTp);
    // The symbol's own turn is checked here, then copied from the written symbol so the comparison
    // below checks the rest of the symbol.
    EXPECT_NEAR(symbol.srDeg, cases[i].Symbol.srDeg, 1e-9);
    symbol.srDeg = cases[i].Symbol.srDeg;
    int32_t id = -1;
    EXPECT_TRUE(TVectQueryer::Exists_TVectSymbol(TDynVectSymbols{cases[i].Symbol}, symbol, id));
  }

  // A second cycle writes the same symbols and records.
  ASSERT_TRUE(odb->SaveOdbData(Tmp.File("second"), back, true, nullptr, nullptr));
  // The symbol table lines, those starting with "$".
  const auto symbolLines = [](const std::string& fn) {
    std::vector<std::string> out;
    for (const std::string& l : writer_test::ReadLines(fn))
      if (!l.empty() && l[0] == '$') out.push_back(l);
    return out;
  };
  // The second write of the job read back gives the same table and records as the first.
  EXPECT_EQ(symbolLines(Tmp.File("second") + features), symbolLines(Tmp.File("first") + features));
  EXPECT_EQ(Records(Tmp.File("second") + features), Records(Tmp.File("first") + features));
}

TEST_F(OdbWriterTest, AMillimetreJobIsWrittenAsTheSameJobInInch) {
  // The same job once in inch and once with every layer in millimetres:
  // both are written in inch, so their files are the same and read back
  // the same.
  TVectCam inch = BuildJob();
  // A copy with every layer converted to millimetres and marked so; the pad at x = 1 in becomes
  // 25.3998.
  TVectCam mm = inch;
  for (TVectStep& st : mm.CamSteps)
    for (TVectLayer& l : st.StepLayers) {
      TVectManager::ChangeDataUnit_TVectLayer(l, uMM);
      l.LyrDataUnit = uMM;
    }
  ASSERT_NEAR(Objects(mm.CamSteps[0].StepLayers[0]).at(0)->Shape().oCXY.X, 25.3998, Eps);
  // Both are written with clearing, then compared file by file.
  ASSERT_TRUE(odb->SaveOdbData(Tmp.File("inch"), inch, true, nullptr, nullptr));
  ASSERT_TRUE(odb->SaveOdbData(Tmp.File("mm"), mm, true, nullptr, nullptr));
  for (const char* file : {"steps/pcb/layers/top/features", "steps/pcb/layers/top/objextinfos",
                           "steps/pcb/layers/bot/features", "steps/pcb/profile"})
    EXPECT_EQ(ReadText(Tmp.File("mm/") + file), ReadText(Tmp.File("inch/") + file)) << file;
  // Both read back the same objects and extents, layer by layer.
  TVectCam a = LoadAll(*odb, Tmp.File("inch"));
  TVectCam b = LoadAll(*odb, Tmp.File("mm"));
  ASSERT_EQ(b.CamSteps.size(), a.CamSteps.size());
  for (std::size_t l = 0; l < a.CamSteps[0].StepLayers.size(); ++l) {
    EXPECT_EQ(Describe(b.CamSteps[0].StepLayers[l]), Describe(a.CamSteps[0].StepLayers[l]));
    ExpectSameExtents(LayerExtents(b, 0, static_cast<int32_t>(l)), LayerExtents(a, 0, static_cast<int32_t>(l)),
                      a.CamSteps[0].StepLayers[l].LyrName);
  }
  // The job written keeps its own unit.
  EXPECT_EQ(mm.CamSteps[0].StepLayers[0].LyrDataUnit, uMM);
  // Writing did not convert the job it was given.
  EXPECT_NEAR(Objects(mm.CamSteps[0].StepLayers[0]).at(0)->Shape().oCXY.X, 25.3998, Eps);

  // A 1 mm pad at (25.4, 12.7) mm.
  TVectLayer pad = MakeLayer("p", {Circle(1.0)}, {Pad(0, 25.4, 12.7)});
  // Marked millimetres with no conversion, so the writer converts: 25.4 and 12.7 mm are written
  // "1." and "0.5" in.
  pad.LyrDataUnit = uMM;
  EXPECT_EQ(Records(WriteLayer(pad)), (std::vector<std::string>{"P 1. 0.5 0 P 0 0"}));
}

TEST_F(OdbWriterTest, ArcsUnderAMirroringPlacementTurnTheOtherWay) {
  // A quarter arc from (2, 1) to (1, 2) about (1, 1), counter-clockwise,
  // as an arc object and as an arc symbol, in a block placed mirrored: it
  // is written from (-2, 1) to (-1, 2) about (-1, 1) clockwise, still a
  // quarter.
  TVectSymbol arc = Symbol(stArc, "a");
  // The same quarter arc as a symbol, with a pen of 0.01.
  arc.Arc().arcStart = {2, 1};
  arc.Arc().arcEnd = {1, 2};
  arc.Arc().arcCenter = {1, 1};
  arc.Arc().arcOrient = oCCW;
  arc.srLineWidth = 0.01;
  // The arc object, and the arc symbol placed by a pad at the origin, so both records carry the
  // arc's own coordinates.
  TVectLayer l = MakeLayer("t", {Circle(0.01), arc}, {ArcObj(0, {2, 1}, {1, 2}, {1, 1}, oCCW), Pad(1, 0, 0)});
  TStepRepeat mirror;
  mirror.srMirrorX = true;
  // One copy each way, so the mirrored placement writes each object once.
  mirror.srNX = mirror.srNY = 1;
  l.LyrBlocks[0].lbStepRepeats.push_back(mirror);
  // Mirroring in X negates each x: (2, 1) goes to (-2, 1), (1, 2) to (-1, 2) and the centre (1, 1)
  // to (-1, 1); the sense changes from counter-clockwise to clockwise, the final "Y".
  const std::vector<std::string> records = Records(WriteLayer(l));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], "A -2. 1. -1. 2. -1. 1. 0 P 0 Y");
  EXPECT_EQ(records[1], "A -2. 1. -1. 2. -1. 1. 1 P 0 Y");

  // Read back: a clockwise quarter, not three quarters the other way.
  TVectLayer back;
  // The file just written is read back as layer "t", with nullptr for the third argument.
  ASSERT_TRUE(odb->ReadOdbFeaturesFile(Tmp.File("lyr/features"), "t", nullptr, back));
  for (const TVectObject* o : Objects(back)) {
    ASSERT_EQ(o->ObjType, otArc);
    // Read back, each arc keeps the clockwise sense, so its sweep stays a quarter.
    EXPECT_EQ(o->Arc().oArcOrient, oCW);
  }
}

TEST_F(OdbWriterTest, TextsWithQuotesAndLineBreaksReadBack) {
  // One text with apostrophes inside the quotes the record puts around it, one with a CR LF line
  // break.
  TVectLayer l = MakeLayer("t", {OdbText("standard", "it's 'quoted'", 0.1, 0.12), OdbText("standard", "a\r\nb", 0.1, 0.12)},
                           {Pad(0, 1, 1), Pad(1, 2, 2)});
  const std::vector<std::string> records = Records(WriteLayer(l));
  // Two texts give two records, so the line break did not split a record.
  ASSERT_EQ(records.size(), 2u);
  TVectLayer back;
  ASSERT_TRUE(odb->ReadOdbFeaturesFile(Tmp.File("lyr/features"), "t", nullptr, back));
  const auto objs = Objects(back);
  ASSERT_EQ(objs.size(), 2u);
  // The apostrophes come back as written.
  EXPECT_EQ(back.LyrVectSymbols.at(static_cast<std::size_t>(objs[0]->objVectSymbId)).Text().pText, "it's 'quoted'");
  // The CR LF comes back as two spaces, one for each character.
  EXPECT_EQ(back.LyrVectSymbols.at(static_cast<std::size_t>(objs[1]->objVectSymbId)).Text().pText, "a  b");
}

TEST_F(OdbWriterTest, TheFixtureJobWrittenBackReadsTheSame) {
  // The fixture is read whole, then written with clearing and read again.
  TVectCam first = LoadAll(*odb, FixtureJob);
  ASSERT_FALSE(first.CamSteps.empty());
  const std::string job = Tmp.File("again");
  ASSERT_TRUE(odb->SaveOdbData(job, first, true, nullptr, nullptr));
  TVectCam second = LoadAll(*odb, job);
  ASSERT_EQ(second.CamSteps.size(), first.CamSteps.size());
  for (std::size_t s = 0; s < first.CamSteps.size(); ++s) {
    const TVectStep& a = first.CamSteps[s];
    const TVectStep& b = second.CamSteps[s];
    // Step names come back lower-cased.
    EXPECT_EQ(b.StepName, lumitra::LowerCaseAscii(a.StepName));
    // The datum within the four written decimals.
    EXPECT_NEAR(b.StepDatumnXY.X, a.StepDatumnXY.X, 1e-4);
    EXPECT_EQ(b.StepChildSteps.size(), a.StepChildSteps.size());
    ASSERT_EQ(b.StepLayers.size(), a.StepLayers.size());
    for (std::size_t l = 0; l < a.StepLayers.size(); ++l) {
      EXPECT_EQ(b.StepLayers[l].LyrName, a.StepLayers[l].LyrName);
      // Each layer's objects read back the same by Describe, with the step and layer named on
      // failure.
      EXPECT_EQ(Describe(b.StepLayers[l]), Describe(a.StepLayers[l])) << a.StepName << "/" << a.StepLayers[l].LyrName;
      ExpectSameExtents(LayerExtents(second, static_cast<int32_t>(s), static_cast<int32_t>(l)),
                        LayerExtents(first, static_cast<int32_t>(s), static_cast<int32_t>(l)), a.StepLayers[l].LyrName);
    }
  }
  // Fonts, wheels and attributes are compared by count only.
  EXPECT_EQ(second.CamFonts.size(), first.CamFonts.size());
  ASSERT_EQ(second.CamWheels.size(), first.CamWheels.size());
  for (std::size_t w = 0; w < first.CamWheels.size(); ++w)
    EXPECT_EQ(second.CamWheels[w].cwDCodes.size(), first.CamWheels[w].cwDCodes.size());
  EXPECT_EQ(second.CamMisc.mscUserAttributes.size(), first.CamMisc.mscUserAttributes.size());
  EXPECT_EQ(second.CamMisc.mscAttrList.size(), first.CamMisc.mscAttrList.size());
}

// A job written, read back and written again gives the same features file:
// every attribute name once (the ".objextinfo" name read with the job
// included), each object's attributes naming the same attributes as before,
// and nets and scales kept through the extension file.
TEST_F(OdbWriterTest, AJobReadBackAndWrittenAgainWritesTheSameFeaturesFile) {
  // One case: the layer's attribute names as held, and the attributes of the pad.
  struct TCase {
    const char* Name;
    std::vector<TAttributeName> Names;  // the layer's attribute names
    std::vector<TFeatureAttribute> Attrs;  // the pad's attributes
  };
  // Names with gaps in their numbers, ".objextinfo" already among them, one name under two
  // numbers, and one number given to two names.
  const std::vector<TCase> cases = {
      {"no attribute names", {}, {}},
      {"names numbered with gaps", {{2, ".smd"}, {5, ".string"}}, {{2, -1}, {5, 0}}},
      {"the extension name already in the layer", {{0, ".objextinfo"}, {1, ".smd"}}, {{1, -1}}},
      {"a name given twice", {{1, ".smd"}, {3, ".smd"}, {4, ".string"}}, {{3, -1}, {4, 0}}},
      {"one number given to two names", {{1, ".smd"}, {1, ".string"}}, {{1, -1}}},
  };
  const std::string features = "/steps/pcb/layers/top/features";
  // The attribute names an object's attributes name, through its layer.
  const auto attrNames = [](const TVectLayer& aLayer) {
    std::vector<std::string> out;
    for (const TVectObject* o : Objects(aLayer))
      for (const TFeatureAttribute& a : o->objFeatureAttributes) {
        std::string name = "?";
        for (const TAttributeName& n : aLayer.LyrAttributeNames)
          if (n.anSequence == a.faLyrAttrNamesIndex) {
            name = n.anName;
            break;
          }
        out.push_back(lumitra::Format("%s=%d", name.c_str(), a.faValueIndex));
      }
    return out;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVectObject pad = Pad(0, 1, 2);
    // The pad's net and scale go to the extension file and must survive both cycles.
    pad.objExtInfo.oeNet = 3;
    pad.Shape().oScaleXY = {2.0, 1.5};
    pad.objFeatureAttributes = c.Attrs;
    TVectCam cam;
    cam.CamSteps.resize(1);
    cam.CamSteps[0].StepName = "pcb";
    // A pad and a line on the one circle; the line has no attributes.
    cam.CamSteps[0].StepLayers.push_back(MakeLayer("top", {Circle(0.01)}, {pad, LineObj(0, {0, 0}, {1, 0})}));
    cam.CamSteps[0].StepLayers[0].LyrAttributeNames = c.Names;
    // One attribute text, so a value index of 0 refers to "x".
    cam.CamSteps[0].StepLayers[0].LyrAttributeTexts.push_back({0, "x"});
    // The first of the names a number is given to is the one it names.
    std::vector<std::string> want;
    // Each attribute's number must be among the case's names, as every case gives it, since the
    // name found is dereferenced.
    for (const TFeatureAttribute& a : c.Attrs) {
      const auto n = std::find_if(c.Names.begin(), c.Names.end(),
                                  [&](const TAttributeName& x) { return x.anSequence == a.faLyrAttrNamesIndex; });
      want.push_back(lumitra::Format("%s=%d", n->anName.c_str(), a.faValueIndex));
    }

    // The case's index in cases gives it folders of its own.
    const std::string first = Tmp.File(std::string("first-") + std::to_string(&c - cases.data()));
    const std::string second = Tmp.File(std::string("second-") + std::to_string(&c - cases.data()));
    ASSERT_TRUE(odb->SaveOdbData(first, cam, true, nullptr, nullptr));
    TVectCam back = LoadAll(*odb, first);
    ASSERT_EQ(back.CamSteps.size(), 1u);
    ASSERT_EQ(back.CamSteps[0].StepLayers.size(), 1u);
    // After one write and read each attribute names what it named before; the check compares
    // names, not numbers.
    EXPECT_EQ(attrNames(back.CamSteps[0].StepLayers[0]), want);
    ASSERT_TRUE(odb->SaveOdbData(second, back, true, nullptr, nullptr));
    // The second write gives the same features and extension files as the first.
    EXPECT_EQ(ReadText(second + features), ReadText(first + features));
    EXPECT_EQ(ReadText(second + "/steps/pcb/layers/top/objextinfos"),
              ReadText(first + "/steps/pcb/layers/top/objextinfos"));

    // Each name is written once, and the extension name is there.
    std::vector<std::string> names;
    // Names from the "@" lines: the text after the number.
    for (const std::string& l : writer_test::ReadLines(second + features))
      if (!l.empty() && l[0] == '@') names.push_back(l.substr(l.find(' ') + 1));
    std::vector<std::string> unique = names;
    std::sort(unique.begin(), unique.end());
    // Once sorted, a name given twice would sit next to its twin.
    EXPECT_EQ(std::adjacent_find(unique.begin(), unique.end()), unique.end()) << ::testing::PrintToString(names);
    EXPECT_NE(std::find(names.begin(), names.end(), ".objextinfo"), names.end());

    TVectCam again = LoadAll(*odb, second);
    ASSERT_EQ(again.CamSteps.size(), 1u);
    const TVectLayer& layer = again.CamSteps[0].StepLayers.at(0);
    // The second read names the same attributes.
    EXPECT_EQ(attrNames(layer), want);
    const std::vector<const TVectObject*> objs = Objects(layer);
    ASSERT_EQ(objs.size(), 2u);
    // Net 3 and scale (2, 1.5) reach the second read through the extension file.
    EXPECT_EQ(objs[0]->objExtInfo.oeNet, 3);
    EXPECT_NEAR(objs[0]->Shape().oScaleXY.X, 2.0, Eps);
    EXPECT_NEAR(objs[0]->Shape().oScaleXY.Y, 1.5, Eps);
  }
}

// The fixture job (its top layer names ".objextinfo" and other attributes)
// written, read back and written again: every features file, of layers and
// of user symbols, is the same the second time and names ".objextinfo"
// once.
TEST_F(OdbWriterTest, TheFixtureJobWrittenTwiceWritesTheSameFeaturesFiles) {
  TVectCam first = LoadAll(*odb, FixtureJob);
  ASSERT_TRUE(odb->SaveOdbData(Tmp.File("once"), first, true, nullptr, nullptr));
  TVectCam second = LoadAll(*odb, Tmp.File("once"));
  ASSERT_TRUE(odb->SaveOdbData(Tmp.File("twice"), second, true, nullptr, nullptr));
  // Every "features" file below the job, of layers and of symbol layers, as sorted relative paths.
  const auto featureFiles = [](const std::string& aJob) {
    std::vector<std::string> out;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(aJob))
      if (e.path().filename() == "features") out.push_back(fs::relative(e.path(), aJob).string());
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> files = featureFiles(Tmp.File("once"));
  ASSERT_FALSE(files.empty());
  // The same files are written both times.
  EXPECT_EQ(featureFiles(Tmp.File("twice")), files);
  for (const std::string& rel : files) {
    const std::string again = Tmp.File("twice") + "/" + rel;
    EXPECT_EQ(ReadText(again), ReadText(Tmp.File("once") + "/" + rel)) << rel;
    const std::vector<std::string> lines = writer_test::ReadLines(again);
    // Exactly one line in each file holds " .objextinfo", however the job came in.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find(" .objextinfo") != std::string::npos; }),
              1)
        << rel;
  }
}

TEST_F(OdbWriterTest, TheArchiveHoldsTheJobUnderItsOwnNameAndTheTemporaryFolderGoes) {
  // The full built job; its archive is checked by unpacking it.
  TVectCam cam = BuildJob();
  std::vector<std::string> progress;
  // Only each call's caption is kept.
  odb->FOnRunningProgress = [&](const std::string& c, std::uint8_t, const std::uint32_t*) { progress.push_back(c); };
  // Given "Board.zip", the archive is written as "Board.tgz" and no ".zip" file is made.
  ASSERT_TRUE(odb->SaveTGZFile(Tmp.File("Board.zip"), cam, nullptr, nullptr));
  ASSERT_TRUE(fs::is_regular_file(Tmp.File("Board.tgz")));
  EXPECT_FALSE(fs::exists(Tmp.File("Board.zip")));
  ASSERT_FALSE(progress.empty());
  // The last progress call has an empty caption.
  EXPECT_EQ(progress.back(), "");
  EXPECT_TRUE(Logged("*** Export TGZ [ Board.tgz ] Begin"));
  EXPECT_TRUE(Logged("*** Export Board.tgz End"));
  EXPECT_EQ(Ui.UI.BusyDepth, 0);
  // Nothing stays in the temporary folder's place.
  lumitra::TServiceRef<TCrsFileManager> files;
  // The folder named after the archive under the default root is gone after the write.
  EXPECT_FALSE(fs::exists(files->DefaultRoot() + "Lumitra/Board"));
  // The archive unpacks into a job folder named after it, readable again.
  const std::string dir = Tmp.File("unpacked");
  // The manager's tar program unpacks it; the job lies in a folder named "Board" inside.
  ASSERT_TRUE(files->CrsUnZipFile(odb->TarFullFn(), Tmp.File("Board.tgz"), dir));
  ASSERT_TRUE(odb->IsOdbCamFolder(dir + "/Board"));
  TVectCam back = LoadAll(*odb, dir + "/Board");
  ASSERT_EQ(back.CamSteps.size(), 2u);
  // The top layer's seven objects are all there.
  EXPECT_EQ(Describe(back.CamSteps[0].StepLayers[0]).size(), 7u);

  // An archive without a base name must not take the program's own data
  // folder as its temporary folder (which is emptied and removed).
  const std::string keep = files->DefaultRoot() + "Lumitra/keep";
  fs::create_directories(files->DefaultRoot() + "Lumitra");
  std::ofstream(keep) << "x";
  // Its result is not checked; only that the data folder keeps its file.
  odb->SaveTGZFile(Tmp.File(".tgz"), cam, nullptr, nullptr);
  EXPECT_TRUE(fs::exists(keep));

  // Without tar nothing is written.
  const std::string tar = odb->TarFullFn();
  odb->SetTarFullFn("");
  EXPECT_FALSE(odb->SaveTGZFile(Tmp.File("none.tgz"), cam, nullptr, nullptr));
  odb->SetTarFullFn(tar);
  // No archive file is left.
  EXPECT_FALSE(fs::exists(Tmp.File("none.tgz")));
}

TEST_F(OdbWriterTest, TurnedAndMirroredOutlinesAreWrittenWhereTheObjectDrawsThem) {
  // A 2 x 1 outline placed turned and mirrored: its points must carry the
  // object's own placement, since a surface record has no orientation.
  struct TCase {
    double Ccw;
    bool Mirror;
  };
  // The 2 x 1 outline at (5, 5): plain, turned 90, mirrored, both, and mirrored with 30 degrees.
  const TCase cases[] = {{0, false}, {90, false}, {0, true}, {90, true}, {30, true}};
  int n = 0;
  for (const TCase& c : cases) {
    TVectCam cam;
    cam.CamSteps.resize(1);
    cam.CamSteps[0].StepName = "pcb";
    cam.CamSteps[0].StepLayers.push_back(
        MakeLayer("top", {writer_test::Polygon({{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}})}, {Pad(0, 5, 5, c.Ccw, c.Mirror)}));
    // Extents of the outline as the model places it, before writing.
    const TExtents before = LayerExtents(cam, 0, 0);
    const std::string job = Tmp.File("turn" + std::to_string(n++));
    ASSERT_TRUE(odb->SaveOdbData(job, cam, true, nullptr, nullptr));
    TVectCam back = LoadAll(*odb, job);
    const TExtents after = LayerExtents(back, 0, 0);
    // The model may pad an outline's extents by a margin of its own; the
    // centre and the proportions tell where and how the outline lies.
    EXPECT_NEAR((after.MinX + after.MaxX) / 2, (before.MinX + before.MaxX) / 2, 1e-3) << c.Ccw << " " << c.Mirror;
    EXPECT_NEAR((after.MinY + after.MaxY) / 2, (before.MinY + before.MaxY) / 2, 1e-3) << c.Ccw << " " << c.Mirror;
    // Width less height is 1 for the plain outline and -1 turned 90, so an outline written without
    // its turn would change sign.
    EXPECT_NEAR((after.MaxX - after.MinX) - (after.MaxY - after.MinY),
                (before.MaxX - before.MinX) - (before.MaxY - before.MinY), 1e-3)
        << c.Ccw << " " << c.Mirror;
  }
}

TEST_F(OdbWriterTest, AStepLayerListsOnlyTheSymbolsItsObjectsUse) {
  TVectCam cam;
  cam.CamSteps.resize(1);
  cam.CamSteps[0].StepName = "pcb";
  // Symbol 1 is marked used but nothing places it; symbol 2 is placed only
  // by a deleted object.
  TVectObject gone = Pad(2, 3, 3);
  // Marked deleted, this pad gives no record and does not put symbol 2 in the table.
  gone.objStates.Include(ssDel);
  cam.CamSteps[0].StepLayers.push_back(
      MakeLayer("top", {Circle(0.01), RectPad(0.02, 0.01), Circle(0.03)}, {Pad(0, 1, 1), gone}));
  const std::string job = Tmp.File("out");
  ASSERT_TRUE(odb->SaveOdbData(job, cam, false, nullptr, nullptr));
  const std::vector<std::string> lines = writer_test::ReadLines(job + "/steps/pcb/layers/top/features");
  // The placed circle is entry $0; symbol 1, marked used but placed by nothing, is not listed.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "$0 r10"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "$1 rect20x10"), lines.end());
  // Only the placed pad gives a record.
  EXPECT_EQ(Records(job + "/steps/pcb/layers/top/features"), (std::vector<std::string>{"P 1. 1. 0 P 0 0"}));
}

}  // namespace
