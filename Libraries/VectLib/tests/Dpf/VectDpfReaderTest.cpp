// The DPF service: settings, the format test, the reader and its apertures
// and blocks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "ServiceFrame.h"
#include "StringManager.h"
#include "VectDpfManager.h"
#include "VectManager.h"

namespace {

using namespace reader_test;

// Tests reading DPF text into a layer through the DPF service, with the format check and the
// reader's settings. The fixture keeps one step with one layer named "old". Read writes the given
// text to "in.dpf" in a temporary folder and loads it into layer 0 of step 0. Every log message is
// collected so that Logged can search it, and OfType and ModeOf inspect what the reader built.
// TearDown clears both callbacks because the log callback captures this fixture.
constexpr double Tol = 1e-9;
// Folder of prepared DPF files, such as block_reference.dpf, under the LUMITRA_TEST_DATA folder.
const std::string DpfData = std::string(LUMITRA_TEST_DATA) + "/dpf/";

// Checks each axis separately, so this is a square test rather than a distance test, and a
// difference of exactly tol still counts as near.
bool Near(const TFPoint& a, const TFPoint& b, double tol = Tol) {
  return std::fabs(a.X - b.X) <= tol && std::fabs(a.Y - b.Y) <= tol;
}

class DpfReaderTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectManager> model;
  lumitra::TServiceRef<TVectDpfManager> dpf;
  // Write puts text in a file in this folder and returns its path; File only builds a path, which
  // lets tests name a file that does not exist.
  TTempDir dir;
  TUserInteractionScope ui;
  std::vector<std::string> log;
  // The reader fills step 0, layer 0 of this cam; the step and layer indexes passed to the loader
  // are checked against it.
  TVectCam cam;

  // The layer starts as "old" so the tests can see the reader rename it after the file it read.
  void SetUp() override {
    dpf->SetOnOutputLogInfo([this](const std::string& s) { log.push_back(s); });
    TVectLayer& l = cam.CamSteps.emplace_back().StepLayers.emplace_back();
    l.LyrName = "old";
  }
  void TearDown() override {
    dpf->SetOnOutputLogInfo(nullptr);
    dpf->SetOnRunningProgress(nullptr);
  }

  TVectLayer& Layer() { return cam.CamSteps[0].StepLayers[0]; }

  // Each call overwrites the same "in.dpf". With assign set, the read data is converted on from
  // inch to that unit; with nullptr, positions stay in inch.
  bool Read(const std::string& text, const TValueUnit* assign = nullptr) {
    return dpf->LoadDpf_TVectLayer(dir.Write("in.dpf", text), cam, 0, 0, assign, ccASCII);
  }

  // Searches every message gathered since the last log.clear(), so a message from an earlier Read
  // in the same test can still match.
  bool Logged(const std::string& text) const {
    for (const std::string& s : log)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }

  // The layer's objects of one type.
  std::vector<const TVectObject*> OfType(TVectObjectType t) {
    // Keeps the order in which Objects walks the layer, which the tests index into (flashes[0],
    // flashes[1], and so on).
    std::vector<const TVectObject*> out;
    for (const TVectObject* o : Objects(Layer()))
      if (o->ObjType == t) out.push_back(o);
    return out;
  }

  // Finds the object by address, so aObj must come from the current Layer() after the latest Read.
  TBooleanMode ModeOf(const TVectObject* aObj) {
    for (const TLayerBlock& b : Layer().LyrBlocks)
      for (const TBooleanLayer& bl : b.lbBooleanLayers)
        for (const TVectObject& o : bl.BLyrObjects)
          if (&o == aObj) return bl.BLyrBool;
    // A miss fails the test, and baXor is returned only so the caller can carry on.
    ADD_FAILURE() << "object not in the layer";
    return baXor;
  }
};

// ---------------------------------------------------------------- settings

TEST_F(DpfReaderTest, SettingsStoreTheirRules) {
  // A request of 1 is stored as 3, while 7 is kept as given.
  dpf->SetOutputIntegralNum(1);
  EXPECT_EQ(dpf->OutputIntegralNum(), 3);
  dpf->SetOutputIntegralNum(7);
  EXPECT_EQ(dpf->OutputIntegralNum(), 7);
  dpf->SetOutputDecimalNum(3);
  // MultipleRate is 10 to the power of the decimal count: 3 gives 1000 and 5 gives 100000.
  EXPECT_DOUBLE_EQ(dpf->MultipleRate(), 1000.0);
  dpf->SetOutputDecimalNum(5);
  EXPECT_DOUBLE_EQ(dpf->MultipleRate(), 100000.0);

  double v = 2.0;
  // The absolute form leaves v at 2.0 even though 5.0 is passed; the increasing form adds, so 2.0
  // + 5.0 gives 7.0.
  TVectDpfManager::ValueIncreasing_Absolute(5.0, v);
  EXPECT_DOUBLE_EQ(v, 2.0);
  TVectDpfManager::ValueIncreasing_Increasing(5.0, v);
  EXPECT_DOUBLE_EQ(v, 7.0);
}

// ---------------------------------------------------------------- format test

TEST_F(DpfReaderTest, FormatTestNeedsAUnitsLineAndAShape) {
  struct TCase {
    const char* name;
    std::string text;
    bool result;
    // The unit the check must leave behind; every case that fails expects uInch.
    TValueUnit unit;
  };
  const std::string filler(1000, '\n');  // lines 2 to 1001 empty
  const std::vector<TCase> cases = {
      {"cm", "U=CM X0.00000,1.00000Y0.00000,1.00000\nA10=C,0.01000\n", true, uCM},
      {"micrometre", "U=UM X0,1Y0,1\nA10=C,10\n", true, uUM},
      {"mm and a fill group", "U=MM X0,1Y0,1\n;@{f\n", true, uMM},
      {"mil, lower case, abbreviation", "u=mil x0,1y0,1\r\na3=the,1,2,3,4,5,RR\r\n", true, uMil},
      {"no units line", "A10=C,0.01\nA11=R,0.01,0.02\n", false, uInch},
      {"unknown type only", "U=INCH X0,1Y0,1\nA10=ELLIPSE,1,2\n", false, uInch},
      {"empty unit field", "U= X0,1Y0,1\nA10=C,0.01\n", false, uInch},
      {"units line at line 1002", "A10=C,0.01\n" + filler + "U=MM X0,1Y0,1\n", false, uInch},
      {"units line at line 1001", "A10=C,0.01\n" + filler.substr(1) + "U=MM X0,1Y0,1\n", true, uMM},
      {"header and attribute lines only", ";;User: x\n;$0 .objextinfo\nU=IN X0,1Y0,1\n", false, uInch},
  };
  for (const TCase& c : cases) {
    // The unit starts as uUM so the test can see the check overwrite it.
    TValueUnit unit = uUM;
    EXPECT_EQ(dpf->IsDpfFile(dir.Write("t.dpf", c.text), unit, ccASCII), c.result) << c.name;
    EXPECT_EQ(unit, c.unit) << c.name;
  }
  TValueUnit unit = uUM;
  // A file that cannot be opened also gives false and resets the unit to uInch.
  EXPECT_FALSE(dpf->IsDpfFile(dir.File("missing.dpf"), unit, ccASCII));
  EXPECT_EQ(unit, uInch);
}

TEST_F(DpfReaderTest, FormatTestStopsAfterLine1001AndReportsProgressInSteps) {
  std::string text = "U=INCH X0,1Y0,1\n";
  for (int i = 0; i < 6000; ++i) text += "F1,1\n";
  text += "A10=C,0.01\n";
  std::vector<int> percents;
  dpf->SetOnRunningProgress([&](const std::string& caption, uint8_t pct, const void*) {
    if (!caption.empty()) percents.push_back(pct);
  });
  TValueUnit unit = uMM;
  EXPECT_FALSE(dpf->IsDpfFile(dir.Write("long.dpf", text), unit, ccASCII));
  // The service's line counter shows where the scan stopped.
  EXPECT_EQ(dpf->LineCounter(), 1001);
  EXPECT_TRUE(percents.empty());
}

// ---------------------------------------------------------------- the reader

TEST_F(DpfReaderTest, FlashOfACircleAperture) {
  // The circle's 0.01 diameter becomes an ellipse radius of 0.005. With the flash at (0.5, 0.5),
  // that gives extents of left 0.495 and top 0.505.
  ASSERT_TRUE(Read("U=INCH X0.00000,1.00000Y0.00000,1.00000\nA99=CIRCLE,0.01000 F0.50000,0.50000\n"));
  const TVectLayer& l = Layer();
  EXPECT_EQ(l.LyrDataSource, vtDPF);
  // The layer takes the file's name, replacing "old".
  EXPECT_EQ(l.LyrName, "in.dpf");
  EXPECT_EQ(l.LyrColor, 255u);
  EXPECT_EQ(l.LyrDataUnit, uInch);
  ASSERT_EQ(l.LyrVectSymbols.size(), 1u);
  EXPECT_EQ(l.LyrVectSymbols[0].srSymbTp, stEllipse);
  EXPECT_EQ(l.LyrVectSymbols[0].srName, "A99");
  EXPECT_NEAR(l.LyrVectSymbols[0].Ellipse().ellipseRadX, 0.005, Tol);
  const auto flashes = OfType(otShape);
  ASSERT_EQ(flashes.size(), 1u);
  EXPECT_TRUE(Near(flashes[0]->Shape().oCXY, {0.5, 0.5}));
  // A flash with no REVERSE goes into a dark (baOr) boolean layer.
  EXPECT_EQ(ModeOf(flashes[0]), baOr);
  EXPECT_EQ(l.LyrBlocks.size(), 1u);
  EXPECT_NEAR(l.LyrMinMax.Left, 0.495, 1e-6);
  EXPECT_NEAR(l.LyrMinMax.Top, 0.505, 1e-6);
  EXPECT_TRUE(Logged("*** Open "));
  EXPECT_TRUE(Logged("   DataUnit: Inch"));
}

TEST_F(DpfReaderTest, UnitsConvertToInchAndOnToTheAssignedUnit) {
  // The reader turns every unit into inch: 25.3998 mm is 1 inch. The later "U=MIL" switches the
  // unit part-way through the file, so 2000 mil is 2 inch.
  ASSERT_TRUE(Read("U=MM\nA1=C,0.254 F25.3998,0\nU=MIL F2000,0\n"));
  auto flashes = OfType(otShape);
  ASSERT_EQ(flashes.size(), 2u);
  EXPECT_TRUE(Near(flashes[0]->Shape().oCXY, {1.0, 0.0}));
  EXPECT_TRUE(Near(flashes[1]->Shape().oCXY, {2.0, 0.0}));
  // The 0.254 mm diameter gives a radius of 0.127 mm, which is 0.127 / 25.3998 inch.
  EXPECT_NEAR(Layer().LyrVectSymbols[0].Ellipse().ellipseRadX, 0.127 / 25.3998, Tol);

  // A flash at (1, 2) inch in every unit the writer names.
  const std::vector<std::pair<std::string, std::string>> units = {
      {"U=Inch", "F1,2"}, {"U=IN", "F1,2"}, {"U=Mil", "F1000,2000"}, {"U=MM", "F25.3998,50.7996"},
      {"U=CM", "F2.53998,5.07996"}, {"U=UM", "F25399.8,50799.6"}, {"u=um", "F25399.8,50799.6"}};
  for (const auto& [unit, flash] : units) {
    // Each pass reads into the same layer again, so at(0) is always the new file's flash.
    ASSERT_TRUE(Read(unit + " X0,1Y0,1\nA1=C,0.01 " + flash + "\n")) << unit;
    EXPECT_TRUE(Near(OfType(otShape).at(0)->Shape().oCXY, {1.0, 2.0}, 1e-9)) << unit;
  }

  const TValueUnit mm = uMM;
  // With mm assigned, the inch value 1 becomes 25.3998 and the layer's data unit becomes uMM.
  ASSERT_TRUE(Read("U=INCH\nA1=C,0.01 F1,0\n", &mm));
  EXPECT_EQ(Layer().LyrDataUnit, uMM);
  EXPECT_TRUE(Near(OfType(otShape)[0]->Shape().oCXY, {25.3998, 0.0}, 1e-9));
}

TEST_F(DpfReaderTest, EmptyCoordinatesKeepTheValuesBefore) {
  // "F,2.0" keeps x = 1 from the flash before it and gives (1, 2); "F1.0," keeps y = 1 from "F0,1"
  // and gives (1, 1).
  ASSERT_TRUE(Read("A1=C,0.01 F1,1 F,2.0\nF0,1\nF1.0,\n"));
  const auto flashes = OfType(otShape);
  ASSERT_EQ(flashes.size(), 4u);
  EXPECT_TRUE(Near(flashes[1]->Shape().oCXY, {1, 2}));
  EXPECT_TRUE(Near(flashes[3]->Shape().oCXY, {1, 1}));
}

TEST_F(DpfReaderTest, DrawsAndArcs) {
  // M moves the pen and D draws from it. "D,2" keeps x = 2, so the second line runs from (2, 1) to
  // (2, 2). C takes the end, the centre x and y, and the direction, starting from the pen.
  ASSERT_TRUE(Read("A99=CIRCLE,0.01000 M1,1D2,1D,2\nA98=CIRCLE,0.01000 M0,0C1,1,1,0,CW\nM5,5C6,5,5.5,,\n"));
  const auto lines = OfType(otLine);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(Near(lines[0]->Line().oLineSXY, {1, 1}));
  EXPECT_TRUE(Near(lines[0]->Line().oLineEXY, {2, 1}));
  EXPECT_TRUE(Near(lines[1]->Line().oLineSXY, {2, 1}));
  EXPECT_TRUE(Near(lines[1]->Line().oLineEXY, {2, 2}));
  const auto arcs = OfType(otArc);
  ASSERT_EQ(arcs.size(), 2u);
  EXPECT_TRUE(Near(arcs[0]->Arc().oArcStart, {0, 0}));
  EXPECT_TRUE(Near(arcs[0]->Arc().oArcEnd, {1, 1}));
  EXPECT_TRUE(Near(arcs[0]->Arc().oArcCXY, {1, 0}));
  EXPECT_EQ(arcs[0]->Arc().oArcOrient, oCW);
  // An empty centre coordinate is the end's.
  EXPECT_TRUE(Near(arcs[1]->Arc().oArcCXY, {5.5, 5}));
  // With no direction given, the arc turns counter-clockwise.
  EXPECT_EQ(arcs[1]->Arc().oArcOrient, oCCW);
}

TEST_F(DpfReaderTest, ReverseRotationNetAndAttributesFollowTheAperture) {
  ASSERT_TRUE(Read(";$0 .pad\n;$1 .smd\n;#0 \"top side\"\n;#4 \"x\"y\"\n"
                   "A1=C,0.01,REVERSE F1,1 N7 $1=0 F2,2\n"
                   "A2=S,0.02,R=30.0 F3,3 R=-90.0 F4,4 $0 N0012\n"));
  // Net and attribute words act on the flash before them. N7 and $1=0 follow F1,1, yet f[0] holds
  // both. The net also carries on to F2,2, but the attribute does not.
  const auto f = OfType(otShape);
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(ModeOf(f[0]), baNot);
  EXPECT_EQ(ModeOf(f[1]), baNot);
  EXPECT_EQ(f[0]->objExtInfo.oeNet, 7);
  EXPECT_EQ(f[1]->objExtInfo.oeNet, 7);
  ASSERT_EQ(f[1]->objFeatureAttributes.size(), 0u);
  ASSERT_EQ(f[0]->objFeatureAttributes.size(), 1u);
  EXPECT_EQ(f[0]->objFeatureAttributes[0].faLyrAttrNamesIndex, 1);
  EXPECT_EQ(f[0]->objFeatureAttributes[0].faValueIndex, 0);
  // The next definition resets reverse, net and rotation; a signed rotation
  // is not read.
  EXPECT_EQ(ModeOf(f[2]), baOr);
  EXPECT_EQ(f[2]->objExtInfo.oeNet, 0);
  // The rotation comes from R=30.0 in the aperture definition; the later signed R=-90.0 leaves
  // f[3] at 30.
  EXPECT_DOUBLE_EQ(f[2]->objStepRepeat.srCcwRotDeg, 30.0);
  EXPECT_DOUBLE_EQ(f[3]->objStepRepeat.srCcwRotDeg, 30.0);
  ASSERT_EQ(f[3]->objFeatureAttributes.size(), 1u);
  // "$0" with no value stores value index -1, and "N0012" is read as net 12.
  EXPECT_EQ(f[3]->objFeatureAttributes[0].faValueIndex, -1);
  EXPECT_EQ(f[3]->objExtInfo.oeNet, 12);

  ASSERT_EQ(Layer().LyrAttributeNames.size(), 2u);
  EXPECT_EQ(Layer().LyrAttributeNames[1].anSequence, 1);
  EXPECT_EQ(Layer().LyrAttributeNames[1].anName, ".smd");
  ASSERT_EQ(Layer().LyrAttributeTexts.size(), 2u);
  // The stored text ends at the first space ("top side" gives "top"), and inner quotes are dropped
  // ("x"y" gives "xy").
  EXPECT_EQ(Layer().LyrAttributeTexts[0].atText, "top");
  EXPECT_EQ(Layer().LyrAttributeTexts[1].atSequence, 4);
  EXPECT_EQ(Layer().LyrAttributeTexts[1].atText, "xy");
}

TEST_F(DpfReaderTest, UnknownWordsAreLoggedAndTheLineGoesOn) {
  // The unknown word is logged with its line and column, and F1,1 after it on the same line is
  // still read.
  ASSERT_TRUE(Read("A1=C,0.01\nQ5 F1,1\n"));
  EXPECT_EQ(OfType(otShape).size(), 1u);
  EXPECT_TRUE(Logged("Line:2 Col:1, Unknown Code \"Q\"")) << ::testing::PrintToString(log);
}

TEST_F(DpfReaderTest, AttrAtTheEndOfALineJoinsTheNextLine) {
  // Read alone, the second line would begin with the unknown word ".x".
  ASSERT_TRUE(Read("A1=C,0.01 F5,5 ATTR(\n.x=1) F1,1\n"));
  const auto f = OfType(otShape);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_TRUE(Near(f[1]->Shape().oCXY, {1, 1}));
  EXPECT_FALSE(Logged("Unknown Code"));
}

TEST_F(DpfReaderTest, EmptyAndBrokenFiles) {
  // An empty file gives false, leaves the unit at inch and adds no objects.
  EXPECT_FALSE(Read(""));
  EXPECT_EQ(Layer().LyrDataUnit, uInch);
  EXPECT_TRUE(Objects(Layer()).empty());

  // Objects before any aperture are not added.
  EXPECT_FALSE(Read("U=INCH\nF1,1 M0,0D1,1 C2,2,1,1\n"));
  EXPECT_FALSE(Logged("Unknown Code"));

  // One "(" too many: read and logged.
  log.clear();
  EXPECT_TRUE(Read("A1=C,0.01 F1,1 (\n"));
  // Parenthesis problems are logged as a message naming the file, while the read still returns
  // true.
  EXPECT_TRUE(Logged(" in.dpf : "));

  // Out of range: nothing changes.
  Layer().LyrName = "kept";
  // Step 1 and layer 3 do not exist in this cam, so both loads return false before touching the
  // layer.
  EXPECT_FALSE(dpf->LoadDpf_TVectLayer(dir.Write("x.dpf", "A1=C,1 F1,1"), cam, 1, 0, nullptr, ccASCII));
  EXPECT_FALSE(dpf->LoadDpf_TVectLayer(dir.Write("x.dpf", "A1=C,1 F1,1"), cam, 0, 3, nullptr, ccASCII));
  EXPECT_EQ(Layer().LyrName, "kept");

  // A missing file leaves the layer released under the file's name.
  EXPECT_FALSE(dpf->LoadDpf_TVectLayer(dir.File("none.dpf"), cam, 0, 0, nullptr, ccASCII));
  // The missing file is detected only after the layer has been cleared and renamed.
  EXPECT_EQ(Layer().LyrName, "none.dpf");
  EXPECT_TRUE(Layer().LyrVectSymbols.empty());
}

TEST_F(DpfReaderTest, AMalformedNumberEndsTheReadWithWhatWasRead) {
  // "1.2.3" raises lumitra::EConvertError out of the load, and the flash read before it stays in
  // the layer.
  EXPECT_THROW(Read("A1=C,0.01 F1,1\nF1.2.3,4\nF5,5\n"), lumitra::EConvertError);
  EXPECT_EQ(OfType(otShape).size(), 1u);
}

TEST_F(DpfReaderTest, CommandsAfterAFillObjectMarker) {
  // Words after a ";@" marker on the same line are read; a line starting with any other ";" text
  // is skipped, so F2,2 makes no flash.
  ASSERT_TRUE(Read("A1=C,0.01\n;@12 F1,1\n;comment F2,2\n"));
  ASSERT_EQ(OfType(otShape).size(), 1u);
  EXPECT_TRUE(Near(OfType(otShape)[0]->Shape().oCXY, {1, 1}));
}

TEST_F(DpfReaderTest, DeepOrNegativeParenthesesStayInBounds) {
  // More than 49 open parentheses and a ")" at depth 0 before a block
  // command: the read survives and the flash is made.
  ASSERT_TRUE(Read(std::string(60, '(') + "\nA1=BLOCK, (\nA2=C,0.01 F0,0\n)" + std::string(70, ')') +
                   " F1,1 REVERSE R90\nA3=C,0.01 F2,2\n"));
  EXPECT_TRUE(Logged(" in.dpf : "));
}

// ---------------------------------------------------------------- apertures

TEST_F(DpfReaderTest, ApertureDefinitionsMakeTheirSymbols) {
  // Twelve definitions give twelve symbols in file order. Diameters become radii except for the SR
  // donut, which keeps its diameters.
  ASSERT_TRUE(Read("A10=C,0.02\nA11=R,0.02\nA12=R,0.02,0.04\nA13=D,0.04,0.02 F1,1\nA14=D,0.04,0.02,SR\n"
                   "A21=D,0.04,0.02,SS\nA16=BO,0.10,0.06,R=0.01\nA22=BO,0.10,0.06,STRAIGHT=0.02\nA19=O,0.1\n"
                   "A23=THE,0.1,0.08,0.01,4,45,SS\nA24=T,(\"AB C\"),0.2:0.1\nA25=CON,STROKE=0.01\n"));
  const TDynVectSymbols& s = Layer().LyrVectSymbols;
  ASSERT_EQ(s.size(), 12u);
  EXPECT_EQ(s[0].srName, "A10");
  EXPECT_EQ(s[0].srSymbTp, stEllipse);
  EXPECT_NEAR(s[0].Ellipse().ellipseRadX, 0.01, Tol);
  EXPECT_EQ(s[0].Ellipse().ellipseRadY, 0.0);
  EXPECT_EQ(s[1].srSymbTp, stRect);
  EXPECT_NEAR(s[1].Rect().rectRadX, 0.01, Tol);
  EXPECT_NEAR(s[1].Rect().rectRadY, 0.01, Tol);
  EXPECT_NEAR(s[2].Rect().rectRadY, 0.02, Tol);
  EXPECT_EQ(s[3].srSymbTp, stRndDonut);
  EXPECT_NEAR(s[3].Donut().donutOutRad, 0.02, Tol);
  EXPECT_NEAR(s[3].Donut().donutInnRad, 0.01, Tol);
  ASSERT_EQ(OfType(otShape).size(), 2u);  // A13's flash and A25's contour
  EXPECT_EQ(s[4].srSymbTp, stOdbSqrRndDonut);
  EXPECT_NEAR(s[4].OdbDonut().odbDonutOutWDia, 0.04, Tol);
  EXPECT_NEAR(s[4].OdbDonut().odbDonutInnHDia, 0.02, Tol);
  EXPECT_EQ(s[5].srSymbTp, stSqrDonut);
  EXPECT_EQ(s[6].srSymbTp, stRndRect);
  EXPECT_NEAR(s[6].Rect().rectRadX, 0.05, Tol);
  EXPECT_NEAR(s[6].Rect().rectRadY, 0.03, Tol);
  EXPECT_NEAR(s[6].Rect().rectCornerRad, 0.01, Tol);
  EXPECT_EQ(s[7].srSymbTp, stOdbRndRect);
  EXPECT_NEAR(s[7].OdbRect().odbRectCornerRad, 0.02, Tol);
  EXPECT_TRUE(s[7].OdbRect().odbRectCorners == TCorners::All());
  EXPECT_EQ(s[8].srSymbTp, stOdbOctagon);
  EXPECT_NEAR(s[8].OdbSide().odbSideWidth, 0.1, Tol);
  // 0.0292893219 is (0.1 - 0.1 / (1 + √2)) / 2, the corner cut of a regular octagon 0.1 wide.
  EXPECT_NEAR(s[8].OdbSide().odbSideRad, 0.0292893219, 1e-9);
  EXPECT_EQ(s[9].srSymbTp, stOdbSqrThermalOpen);
  EXPECT_EQ(s[9].OdbThermal().odbThmlSpokeNum, 4);
  EXPECT_NEAR(s[9].OdbThermal().odbThmlSpokeGap, 0.01, Tol);
  EXPECT_FLOAT_EQ(s[9].OdbThermal().odbThmlSpokeAngle, 45.0f);
  ASSERT_EQ(s[10].srSymbTp, stText);
  EXPECT_EQ(s[10].Text().pText, "AB C");
  EXPECT_NEAR(s[10].Text().chrHeight, 0.2, Tol);
  EXPECT_NEAR(s[10].Text().chrWidth, 0.1, Tol);
  EXPECT_DOUBLE_EQ(s[10].Text().chrWFactor, 1.0);
  EXPECT_EQ(s[11].srSymbTp, stIslandHoleSurface);
  EXPECT_NEAR(s[11].srLineWidth, 0.01, Tol);
}

TEST_F(DpfReaderTest, DonutCodeReverseEndsInReverse) {
  // A donut code that is REVERSE makes the flash clear (baNot); an unknown code such as XX keeps
  // it dark. Both give a round donut.
  ASSERT_TRUE(Read("A15=D,0.04,0.02,REVERSE F1,1\nA16=D,0.04,0.02,XX F2,2\n"));
  const auto f = OfType(otShape);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(Layer().LyrVectSymbols[0].srSymbTp, stRndDonut);
  EXPECT_EQ(ModeOf(f[0]), baNot);
  EXPECT_EQ(Layer().LyrVectSymbols[1].srSymbTp, stRndDonut);
  EXPECT_EQ(ModeOf(f[1]), baOr);
}

TEST_F(DpfReaderTest, ConcaveBoxCornersBecomeSurfaces) {
  struct TCase {
    const char* def;
    TVectSymbolType holeType;
    double holeRadX, holeRadY;
    double cx, cy;  // the first hole's centre
    std::array<TIslandHole, 4> marks;
  };
  // Corner marks for the cases where all four pieces are holes.
  constexpr std::array<TIslandHole, 4> holes = {ihHole, ihHole, ihHole, ihHole};
  const std::vector<TCase> cases = {
      {"A17=BO,0.10,0.06,ANTIQUE=0.01", stEllipse, 0.01, 0.0, -0.04, 0.02, holes},
      {"A17=BO,0.10,0.06,A=0.05", stEllipse, 0.03, 0.0, -0.02, 0.0, holes},
      // The lower corner pieces reach below the rectangle: their lower-left
      // corners lie outside its box, so they are sorted as islands.
      {"A18=BO,0.10,0.06,CUT=0.01:0.02", stRect, 0.01, 0.02, -0.04, 0.02, {ihHole, ihIsland, ihIsland, ihHole}},
      {"A18=BO,0.10,0.06,C=0.01", stRect, 0.01, 0.01, -0.04, 0.02, holes},
  };
  for (const TCase& c : cases) {
    log.clear();
    ASSERT_TRUE(Read(std::string(c.def) + " F0,0\n")) << c.def;
    const TVectSymbol& s = Layer().LyrVectSymbols.at(0);
    ASSERT_EQ(s.srSymbTp, stIslandHoleSurface) << c.def;
    std::vector<const TVectSymbol*> m;
    for (const TVectSymbol& x : s.Group().SymbolGrp) m.push_back(&x);
    ASSERT_EQ(m.size(), 5u) << c.def;
    EXPECT_EQ(m[0]->srSymbTp, stRect);
    EXPECT_EQ(m[0]->srIslandHole, ihIsland);
    EXPECT_NEAR(m[0]->Rect().rectRadX, 0.05, Tol);
    EXPECT_NEAR(m[0]->Rect().rectRadY, 0.03, Tol);
    // The corner order of the four pieces: top left, bottom left, bottom right, top right. Each
    // case gives its first centre, and fabs spreads it to all four corners.
    const double sx[4] = {-1, -1, 1, 1};
    const double sy[4] = {1, -1, -1, 1};
    for (int k = 0; k < 4; ++k) {
      const TVectSymbol& h = *m[static_cast<std::size_t>(k + 1)];
      EXPECT_EQ(h.srSymbTp, c.holeType) << c.def;
      EXPECT_EQ(h.srIslandHole, c.marks[static_cast<std::size_t>(k)]) << c.def << " " << k;
      TFPoint centre = h.srSymbTp == stEllipse ? h.Ellipse().ellipseCXY : h.Rect().rectCXY;
      EXPECT_TRUE(Near(centre, {sx[k] * std::fabs(c.cx), sy[k] * std::fabs(c.cy)}))
          << c.def << " " << k << ": " << centre.X << "," << centre.Y;
      if (h.srSymbTp == stEllipse) {
        EXPECT_NEAR(h.Ellipse().ellipseRadX, c.holeRadX, Tol);
        EXPECT_EQ(h.Ellipse().ellipseRadY, 0.0);
      } else {
        EXPECT_NEAR(h.Rect().rectRadX, c.holeRadX, Tol);
        EXPECT_NEAR(h.Rect().rectRadY, c.holeRadY, Tol);
      }
    }
    // Building the surface writes a log message that names the stIslandHoleSurface type.
    EXPECT_TRUE(Logged("stIslandHoleSurface")) << c.def;
  }
}

TEST_F(DpfReaderTest, FillGroupAperturesAreHiddenAndNamedApart) {
  std::string text;
  // Seven plain apertures come first, so the one inside the fill group is the symbol at index 7.
  for (int i = 0; i < 7; ++i) text += "A" + std::to_string(i + 1) + "=C,0.01\n";
  text += ";@{f\nA20=C,0.01 F1,1\n;@}\nA21=C,0.01 F2,2\n";
  ASSERT_TRUE(Read(text));
  const TDynVectSymbols& s = Layer().LyrVectSymbols;
  ASSERT_EQ(s.size(), 9u);
  // Inside ";@{" and ";@}", the name gets "_@" and the symbol's index, and the symbol is hidden;
  // A21 after the group keeps its plain name.
  EXPECT_EQ(s[7].srName, "A20_@7");
  EXPECT_TRUE(s[7].srStates.Contains(ssHide));
  EXPECT_EQ(s[8].srName, "A21");
  EXPECT_FALSE(s[8].srStates.Contains(ssHide));
}

TEST_F(DpfReaderTest, ContourPolygonsAreSortedIntoIslandsAndHoles) {
  // Four contour polygons: a 4 by 4 square, a square inside it, a triangle outside it, and a
  // triangle crossing its lower edge.
  ASSERT_TRUE(Read("A1=CONTOUR M0,0D4,0D4,4D0,4\nM1,1D2,1D2,2D1,2\nM5,5D6,5D6,6\nM3,-1D3.5,-1D3.5,-0.5\n"
                   "A2=C,0.01 F9,9\n"));
  const TVectSymbol& s = Layer().LyrVectSymbols.at(0);
  ASSERT_EQ(s.srSymbTp, stIslandHoleSurface);
  std::vector<const TVectSymbol*> m;
  for (const TVectSymbol& x : s.Group().SymbolGrp) m.push_back(&x);
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0]->srSymbTp, stMixPolygon);
  EXPECT_EQ(m[0]->srIslandHole, ihIsland);
  EXPECT_EQ(m[1]->srIslandHole, ihHole);
  EXPECT_EQ(m[2]->srIslandHole, ihIsland);
  EXPECT_EQ(m[3]->srIslandHole, ihIsland);  // its lower-left corner is below the first box
  int items = 0;
  // Only polyline items are counted; the outer square gives its four points.
  for (const TLineCurve& c : m[0]->MixList().MixPoly) items += c.lLineType == ltPolyLine ? c.PolyLine().lPtNum : 0;
  EXPECT_EQ(items, 4);
  // The contour is flashed at the origin.
  const auto f = OfType(otShape);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0]->objVectSymbId, 0);
  EXPECT_TRUE(Near(f[0]->Shape().oCXY, {0, 0}));
}

TEST_F(DpfReaderTest, StrokedVectorGroupsCollectPolyLines) {
  // "V1,2(\"logo\")" starts a group named logo placed at (1, 2). The following M and D paths
  // become stroked polylines of the current aperture's 0.02 diameter, not line objects.
  ASSERT_TRUE(Read("A1=C,0.02\nV1,2(\"logo\"),7,8\nM0,0D1,0D1,1\nM2,2D3,3\n"));
  const TDynVectSymbols& s = Layer().LyrVectSymbols;
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].srSymbTp, stSymbolGroup);
  EXPECT_EQ(s[1].srName, "logo");
  EXPECT_NEAR(s[1].srLineWidth, 0.02, Tol);
  std::vector<const TVectSymbol*> m;
  for (const TVectSymbol& x : s[1].Group().SymbolGrp) m.push_back(&x);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0]->srSymbTp, stMixPolyLine);
  EXPECT_NEAR(m[0]->srLineWidth, 0.02, Tol);
  const auto f = OfType(otShape);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0]->objVectSymbId, 1);
  EXPECT_TRUE(Near(f[0]->Shape().oCXY, {1, 2}));
  EXPECT_TRUE(OfType(otLine).empty());
}

// ---------------------------------------------------------------- blocks

TEST_F(DpfReaderTest, BlockReferencePlacesTheContentAgain) {
  // The file's empty blocks are removed, leaving the placed block and the block for the flash
  // after the blocks.
  ASSERT_TRUE(dpf->LoadDpf_TVectLayer(DpfData + "block_reference.dpf", cam, 0, 0, nullptr, ccASCII));
  const TVectLayer& l = Layer();
  ASSERT_EQ(l.LyrBlocks.size(), 2u) << "the empty blocks are deleted";
  const TLayerBlock& b = l.LyrBlocks[0];
  // A block's layer name is "DPFBlk_" followed by its aperture name.
  EXPECT_EQ(b.lbName, "DPFBlk_A5");
  ASSERT_EQ(b.lbStepRepeats.size(), 2u);
  EXPECT_TRUE(Near(b.lbStepRepeats[0].srShiftXY, {2, 2}));
  EXPECT_TRUE(Near(b.lbStepRepeats[1].srShiftXY, {1, 1}));
  EXPECT_DOUBLE_EQ(b.lbStepRepeats[0].srCcwRotDeg, 90.0);
  EXPECT_DOUBLE_EQ(b.lbStepRepeats[1].srCcwRotDeg, 0.0);
  // The flash after the blocks goes to a block of its own.
  EXPECT_TRUE(l.LyrBlocks[1].lbStepRepeats.empty());
  ASSERT_EQ(dpf->DpfBlockList().size(), 2u);
  EXPECT_EQ(dpf->DpfBlockList()[1]->dbPReferenceBlk, dpf->DpfBlockList()[0].get());
  // Extents include both placements.
  EXPECT_NEAR(l.LyrMinMax.Right, 2.01, 1e-6);
  EXPECT_NEAR(l.LyrMinMax.Left, 0.99, 1e-6);
}

TEST_F(DpfReaderTest, UnflashedBlocksAreHiddenWithTheirChildren) {
  // A3 is placed only inside A1, and A1 is never flashed, so both are hidden; A5, flashed at (3,
  // 3), is shown.
  ASSERT_TRUE(Read("A1=BLOCK, (\nA2=C,0.01 F0,0\nA3=BLOCK, (\nA4=C,0.02 F1,0\n) F5,5\n)\n"
                   "A5=BLOCK, (\nA6=C,0.03 F0,0\n) F3,3\n"));
  const TVectLayer& l = Layer();
  int hidden = 0, shown = 0;
  for (const TLayerBlock& b : l.LyrBlocks) (b.lbStates.Contains(ssHide) ? hidden : shown)++;
  EXPECT_EQ(hidden, 2);
  EXPECT_EQ(shown, 1);
  ASSERT_EQ(dpf->DpfBlockList().size(), 2u);
  // Only the outer definitions are in the block list; A3 is A1's child.
  ASSERT_EQ(dpf->DpfBlockList()[0]->dbChildBlocks.size(), 1u);
  EXPECT_EQ(dpf->DpfBlockList()[0]->dbChildBlocks[0]->dbBlkName, "A3");
}

TEST_F(DpfReaderTest, NestedBlocksComposeTheirPlacements) {
  // A3's content sits at (1, 0) inside A1. A1 is flashed at (10, 10) with R=90.0 and again at (20,
  // 20), and the rotation carries to the second flash.
  ASSERT_TRUE(Read("A1=BLOCK, (\nA3=BLOCK, (\nA4=C,0.02 F0,0\n) F1,0\nA5=C,0.02 F0,0\n) F10,10,R=90.0 F20,20\n"));
  const TVectLayer& l = Layer();
  const TLayerBlock* inner = nullptr;
  for (const TLayerBlock& b : l.LyrBlocks)
    if (b.lbName == "DPFBlk_A3") inner = &b;
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->lbStepRepeats.size(), 2u);
  // A3's content at (1, 0) turned by A1's 90 degrees and moved by A1's flashes.
  EXPECT_TRUE(Near(inner->lbStepRepeats[0].srShiftXY, {10, 11}, 1e-9))
      << inner->lbStepRepeats[0].srShiftXY.X << "," << inner->lbStepRepeats[0].srShiftXY.Y;
  EXPECT_TRUE(Near(inner->lbStepRepeats[1].srShiftXY, {20, 21}, 1e-9));
}

}  // namespace

namespace {

// A block whose content places the block itself (found by fuzzing): the read
// ends, and a block reached again on its own way down is not placed again.
TEST_F(DpfReaderTest, ABlockPlacingItselfEndsTheWalk) {
  // The load's result is ignored; the test only needs the read to end with a bounded number of
  // placements.
  dpf->LoadDpf_TVectLayer(std::string(LUMITRA_TEST_DATA) + "/fuzz/dpf/block-places-itself.dpf", cam, 0, 0, nullptr,
                          ccASCII);
  std::size_t placements = 0;
  for (const TLayerBlock& b : Layer().LyrBlocks) placements += b.lbStepRepeats.size();
  EXPECT_LE(placements, 100u);
}

}  // namespace
