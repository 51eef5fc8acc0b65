// Feature records that end in the feature ID ("...;ID=<n>", after the
// attribute part when there is one), as ODB++ 8 jobs write every record:
// every feature stays, in the layer and in the RS-274X written from it, and
// its attributes mean what they mean without the ID. The fixture job
// (tests/data/odb/surfaces_with_feature_ids) holds one inch layer of two
// pads, a line and three surfaces (one with an arc, one with a hole, one
// negative), every record ending in its ID.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Format.h"
#include "OdbJobTestSupport.h"
#include "ReaderTestSupport.h"
#include "StringManager.h"
#include "VectGerberManager.h"
#include "VectManager.h"
#include "VectOdbManager.h"
#include "VectOdbReaderSupport.h"
#include "WriterTestSupport.h"

namespace {

namespace fs = std::filesystem;
using reader_test::Objects;

constexpr double Eps = 1e-9;
const std::string FixtureJob = std::string(LUMITRA_TEST_DATA) + "/odb/surfaces_with_feature_ids";
const std::string FixtureFeatures = "/steps/step/layers/layer-4/features";

std::string ReadText(const std::string& fn) {
  std::ifstream in(fn, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Pt(const TFPoint& p) { return lumitra::Format("(%.4f %.4f)", p.X, p.Y); }

// A surface contour's items: poly-lines by their points, arcs by end,
// centre and direction.
std::string ContourText(const TVectSymbol& aContour) {
  std::string s = aContour.srIslandHole == ihIsland ? "I" : "H";
  for (const TLineCurve& item : aContour.MixList().MixPoly) {
    if (item.lLineType == ltPolyLine) {
      s += " L";
      for (int32_t i = 0; i < item.PolyLine().lPtNum; ++i)
        s += Pt(item.PolyLine().lPoints[static_cast<std::size_t>(i)]);
    } else if (item.lLineType == ltArc) {
      s += " A" + Pt(item.Arc().lArcSXY) + Pt(item.Arc().lArcEXY) + Pt(item.Arc().lArcCXY) +
           (item.Arc().lArcOrient == oCW ? "cw" : "ccw");
    }
  }
  return s;
}

// What a feature draws, without its attributes: boolean mode, kind, place,
// placement and symbol (a standard symbol by its name, a surface by its
// contours).
std::string FeatureText(const TVectLayer& aLayer, const TBooleanLayer& aBl, const TVectObject& aObj) {
  std::string s = aBl.BLyrBool == baNot ? "clear " : "dark ";
  switch (aObj.ObjType) {
    case otShape:
      s += "pad " + Pt(aObj.Shape().oCXY);
      break;
    case otLine:
      s += "line " + Pt(aObj.Line().oLineSXY) + Pt(aObj.Line().oLineEXY);
      break;
    case otArc:
      s += "arc " + Pt(aObj.Arc().oArcStart) + Pt(aObj.Arc().oArcEnd) + Pt(aObj.Arc().oArcCXY) +
           (aObj.Arc().oArcOrient == oCW ? "cw" : "ccw");
      break;
    default:
      s += "other";
  }
  // (+ 0.0: a turn of -0 reads as 0)
  s += lumitra::Format(" dcode %d turn %.1f%s", aObj.objDCode, aObj.objStepRepeat.srCcwRotDeg + 0.0,
                       aObj.objStepRepeat.srMirrorX ? " mirrored" : "");
  const TVectSymbol& symbol = reader_test::SymbolOf(aLayer, aObj);
  if (symbol.srSymbTp == stIslandHoleSurface) {
    s += " surface";
    for (const TVectSymbol& contour : symbol.Group().SymbolGrp) s += " [" + ContourText(contour) + "]";
  } else {
    s += " " + symbol.srName.value_or("?");
  }
  return s;
}

std::vector<std::string> FeatureTexts(const TVectLayer& aLayer) {
  std::vector<std::string> out;
  for (const TLayerBlock& b : aLayer.LyrBlocks)
    for (const TBooleanLayer& bl : b.lbBooleanLayers)
      for (const TVectObject& o : bl.BLyrObjects) out.push_back(FeatureText(aLayer, bl, o));
  return out;
}

// Each feature's attributes as "name number=value index".
std::vector<std::string> AttributeTexts(const TVectLayer& aLayer) {
  std::vector<std::string> out;
  for (const TVectObject* o : Objects(aLayer)) {
    std::string s;
    for (const TFeatureAttribute& a : o->objFeatureAttributes)
      s += lumitra::Format("%s%d=%d", s.empty() ? "" : ",", a.faLyrAttrNamesIndex, a.faValueIndex);
    out.push_back(s);
  }
  return out;
}

class OdbFeatureIdTest : public odb_test::TOdbJobTest {
 protected:
  // A copy of the fixture job whose layer features are aFeatures.
  std::string JobWithFeatures(const std::string& aName, const std::string& aFeatures) {
    const std::string job = Tmp.File(aName);
    fs::copy(FixtureJob, job, fs::copy_options::recursive);
    std::ofstream(job + FixtureFeatures, std::ios::binary | std::ios::trunc) << aFeatures;
    return job;
  }
  // Reads the job's matrix and its one layer into aCam.
  void LoadLayer(const std::string& aJob, TVectCam& aCam) {
    LoadJob(aJob, aCam);
    ASSERT_EQ(aCam.CamSteps.at(0).StepLayers.size(), 1u);
  }
  bool LoggedLineOf(const std::string& aRecord) const {
    return std::any_of(Log.begin(), Log.end(),
                       [&](const std::string& l) { return l.find(", " + aRecord) != std::string::npos; });
  }
};

// ---------------------------------------------------------------- the fixture job

TEST_F(OdbFeatureIdTest, EveryFeatureOfTheFixtureLayerIsRead) {
  TVectCam cam;
  LoadLayer(FixtureJob, cam);
  const TVectLayer& layer = cam.CamSteps[0].StepLayers[0];
  EXPECT_EQ(layer.LyrName, "layer-4");

  // Pads, line and the two positive surfaces in one dark boolean layer, the
  // negative surface in a clear one after it.
  ASSERT_EQ(layer.LyrBlocks.size(), 1u);
  const TDynBooleanLayers& bls = layer.LyrBlocks[0].lbBooleanLayers;
  ASSERT_EQ(bls.size(), 2u);
  EXPECT_EQ(bls[0].BLyrBool, baOr);
  EXPECT_EQ(bls[0].BLyrObjects.Count(), 5u);
  EXPECT_EQ(bls[1].BLyrBool, baNot);
  EXPECT_EQ(bls[1].BLyrObjects.Count(), 1u);

  const std::vector<std::string> expected = {
      "dark pad (0.1000 0.1000) dcode 0 turn 0.0 r10",
      "dark pad (0.3000 0.1000) dcode 0 turn 0.0 r50",
      "dark line (0.1000 0.1000)(0.3000 0.1000) dcode 0 turn 0.0 r10",
      "dark pad (0.0000 0.0000) dcode 0 turn 0.0 surface [I L(0.0000 0.3000)(0.4000 0.3000)"
      " A(0.4000 0.3000)(0.5000 0.4000)(0.4000 0.4000)cw L(0.5000 0.6000)(0.0000 0.6000)(0.0000 0.3000)]",
      "dark pad (0.0000 0.0000) dcode 0 turn 0.0 surface [I L(0.6000 0.0000)(0.9000 0.0000)(0.9000 0.3000)"
      " L(0.6000 0.3000)(0.6000 0.0000)] [H L(0.7000 0.1000)(0.7000 0.2000)(0.8000 0.2000) L(0.8000 0.1000)(0.7000 "
      "0.1000)]",
      "clear pad (0.0000 0.0000) dcode 0 turn 0.0 surface [I L(0.1000 0.4000)(0.2000 0.4000)(0.2000 0.5000)"
      " L(0.1000 0.5000)(0.1000 0.4000)]",
  };
  EXPECT_EQ(FeatureTexts(layer), expected);
  // Attributes before the ID keep their meaning; the pad with nothing but
  // its ID has none.
  EXPECT_EQ(AttributeTexts(layer), (std::vector<std::string>{"2=0", "", "3=1", "4=2", "", ""}));
  ASSERT_EQ(layer.LyrAttributeNames.size(), 5u);
  EXPECT_EQ(layer.LyrAttributeNames[4].anName, ".artwork");
  ASSERT_EQ(layer.LyrAttributeTexts.size(), 3u);
  EXPECT_EQ(layer.LyrAttributeTexts[2].atText, "ANP001006");

  // The symbols: the two named ones, then one per surface, stored as an
  // island (the boolean layer holds the polarity).
  ASSERT_EQ(layer.LyrVectSymbols.size(), 5u);
  EXPECT_NEAR(layer.LyrVectSymbols[0].Ellipse().ellipseRadX, 0.005, Eps);
  EXPECT_NEAR(layer.LyrVectSymbols[1].Ellipse().ellipseRadX, 0.025, Eps);
  for (std::size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(layer.LyrVectSymbols[i].srSymbTp, stIslandHoleSurface);
    EXPECT_EQ(layer.LyrVectSymbols[i].srIslandHole, ihIsland);
  }
  EXPECT_TRUE(Log.end() == std::find_if(Log.begin(), Log.end(),
                                        [](const std::string& l) { return l.find("ln:") != std::string::npos; }))
      << "a record was refused";
}

TEST_F(OdbFeatureIdTest, TheProfileWithItsIdIsRead) {
  TVectCam cam;
  ASSERT_TRUE(odb->LoadOdbData(FixtureJob, cam, TOdbSubFolders{of_matrix}, true, nullptr, nullptr));
  ASSERT_EQ(cam.CamSteps.size(), 1u);
  // OB 0 0, OS 1 0, OS 1 1, OS 0 1, OS 0 0: items of three and two points.
  std::vector<std::string> items;
  for (const TLineCurve& item : cam.CamSteps[0].StepProfile) {
    ASSERT_EQ(item.lLineType, ltPolyLine);
    std::string s;
    for (int32_t i = 0; i < item.PolyLine().lPtNum; ++i) s += Pt(item.PolyLine().lPoints[static_cast<std::size_t>(i)]);
    items.push_back(s);
  }
  EXPECT_EQ(items, (std::vector<std::string>{"(0.0000 0.0000)(1.0000 0.0000)(1.0000 1.0000)",
                                             "(0.0000 1.0000)(0.0000 0.0000)"}));
}

// The fixture layer written as RS-274X and drawn by gerbv: both pads, the
// line, the three surfaces with the hole of the second and the clear third
// one cut out of the first.
TEST_F(OdbFeatureIdTest, TheGerberOfTheFixtureLayerDrawsEveryFeature) {
  TVectCam cam;
  LoadLayer(FixtureJob, cam);
  writer_test::TTempFolder out;
  const std::string gbx = out.File("layer-4.gbx");
  const TValueUnit inch = uInch;
  ASSERT_TRUE(gerber->SaveGerber274X_TVectCam(gbx, cam, 0, 0, false, &inch));

  const std::vector<std::string> body = writer_test::Body(writer_test::ReadLines(gbx));
  const auto countEnding = [&](const std::string& end) {
    return std::count_if(body.begin(), body.end(), [&](const std::string& l) {
      return l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0;
    });
  };
  // Both pads flashed (the small one lies under the line's round end, where
  // no picture can tell it apart), a region for each surface, the clear one
  // in clear polarity.
  EXPECT_EQ(countEnding("D03*"), 2) << ReadText(gbx);
  EXPECT_GE(std::count(body.begin(), body.end(), "G36*"), 3) << ReadText(gbx);
  EXPECT_GE(std::count(body.begin(), body.end(), "%LPC*%"), 1) << ReadText(gbx);

  const writer_test::TGerbvWindow w{-0.1, -0.1, 1.1, 0.8, 200};
  TBitmap bmp;
  ASSERT_TRUE(writer_test::RenderWithGerbv(gbx, out, w.W, w.H, w.Dpi, bmp, w.X, w.Y));
  ASSERT_EQ(bmp.Width(), 220);

  const writer_test::TInkProbe probes[] = {
      {"the line between its pads", {0.2, 0.1}, true},
      {"the large pad beside the line", {0.3, 0.12}, true},
      {"beside the line", {0.2, 0.13}, false},
      {"the first surface", {0.05, 0.55}, true},
      {"the first surface's corner at the arc", {0.45, 0.55}, true},
      {"inside the first surface's clockwise arc", {0.4, 0.42}, false},
      {"the clear surface inside the first", {0.15, 0.45}, false},
      {"the second surface", {0.65, 0.05}, true},
      {"the second surface's other side", {0.85, 0.25}, true},
      {"the hole of the second surface", {0.75, 0.15}, false},
      {"between the surfaces", {0.55, 0.2}, false},
  };
  for (const writer_test::TInkProbe& p : probes) {
    const int col = static_cast<int>((p.At.X - w.X) * w.Dpi);
    const int row = static_cast<int>((w.Y + w.H - p.At.Y) * w.Dpi);
    EXPECT_EQ(writer_test::IsInk(bmp, col, row), p.Ink) << p.What << " at " << Pt(p.At);
  }
}

// ---------------------------------------------------------------- the tail

TEST(OdbRecordTail, LinesAreCutAtTheirTailAndTheTailGivesAttributesAndId) {
  using lumitra::odb::CutOdbFeatureLine;
  using lumitra::odb::ReadOdbRecordTail;
  struct TCase {
    const char* Line;
    bool Text;
    const char* Record;
    const char* Attributes;
    std::optional<uint64_t> Id;
  };
  const TCase cases[] = {
      {"P -0.98 3.05 2 P 0 8 0;2=0,5=1;ID=1645", false, "P -0.98 3.05 2 P 0 8 0", "2=0,5=1", 1645},
      {"S P 0;4=2;ID=36694", false, "S P 0", "4=2", 36694},
      {"P 0.3 0.1 1 P 0 8 0;ID=102", false, "P 0.3 0.1 1 P 0 8 0", "", 102},
      {"S P 0;;ID=8", false, "S P 0", "", 8},
      {"P 0 0 0 P 0 0;;2=0", false, "P 0 0 0 P 0 0", "2=0", std::nullopt},
      {"P 0 0 0 P 0 0; id=7 ;2=0;ID=9;3=1", false, "P 0 0 0 P 0 0", "2=0", 7},
      {"P 0 0 0 P 0 0;ID=18446744073709551615", false, "P 0 0 0 P 0 0", "", UINT64_MAX},
      {"P 0 0 0 P 0 0", false, "P 0 0 0 P 0 0", "", std::nullopt},
      {"T 0 0 std P 0 1 1 1 'a;b' 1;0=1;ID=5", true, "T 0 0 std P 0 1 1 1 'a;b' 1", "0=1", 5},
      {"T 0 0 std P 0 1 1 1 'a;b' 1", true, "T 0 0 std P 0 1 1 1 'a;b' 1", "", std::nullopt},
      {"T 0 0 std P 0 1 1 1 a 1;ID=5", true, "T 0 0 std P 0 1 1 1 a 1", "", 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    const lumitra::odb::TOdbFeatureLine cut = CutOdbFeatureLine(c.Line, c.Text);
    EXPECT_EQ(cut.Record, c.Record);
    const lumitra::odb::TOdbRecordTail tail = ReadOdbRecordTail(cut.Tail);
    EXPECT_EQ(tail.Attributes, c.Attributes);
    EXPECT_EQ(tail.FeatureId, c.Id);
  }
  for (const char* bad : {"ID=", "ID=x", "ID=-1", "2=0;ID=1 2", "ID=18446744073709551616"})
    EXPECT_THROW(ReadOdbRecordTail(bad), lumitra::EConvertError) << bad;
}

// ---------------------------------------------------------------- with and without IDs

// The fixture's features with their tails rewritten: every form gives the
// same features, and the attributes where the file has them.
TEST_F(OdbFeatureIdTest, IdsAttributesAndNeitherGiveTheSameFeatures) {
  const std::string original = ReadText(FixtureJob + FixtureFeatures);
  ASSERT_NE(original.find(";ID=104"), std::string::npos);
  const std::regex id(";ID=[0-9]+");
  const std::regex tail(";[^\n]*");
  const std::string withoutIds = std::regex_replace(original, id, "");
  const std::string bare = std::regex_replace(original, tail, "");
  const std::vector<std::string> fixtureAttributes = {"2=0", "", "3=1", "4=2", "", ""};
  const std::vector<std::string> none(6, "");

  struct TCase {
    const char* Name;
    std::string Features;
    std::vector<std::string> Attributes;
  };
  const std::vector<TCase> cases = {
      {"attributes and IDs", original, fixtureAttributes},
      {"attributes only", withoutIds, fixtureAttributes},
      {"neither", bare, none},
      {"IDs only", std::regex_replace(bare, std::regex("(\n[PLS] [^\n]*)"), "$1;ID=7"), none},
      {"IDs behind an empty attribute part", std::regex_replace(bare, std::regex("(\n[PLS] [^\n]*)"), "$1;;ID=7"),
       none},
      {"IDs in lower case, beyond 32 bits", std::regex_replace(original, id, ";id=4294967296"), fixtureAttributes},
      {"IDs before the attributes", std::regex_replace(original, std::regex(";([0-9]=[0-9]);(ID=[0-9]+)"), ";$2;$1"),
       fixtureAttributes},
  };
  std::vector<std::string> reference;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVectCam cam;
    LoadLayer(JobWithFeatures(lumitra::Format("job%zu", static_cast<std::size_t>(&c - cases.data())), c.Features), cam);
    const TVectLayer& layer = cam.CamSteps[0].StepLayers[0];
    const std::vector<std::string> features = FeatureTexts(layer);
    EXPECT_EQ(features.size(), 6u) << c.Features;
    if (reference.empty()) reference = features;
    EXPECT_EQ(features, reference) << c.Features;
    EXPECT_EQ(AttributeTexts(layer), c.Attributes) << c.Features;
  }
}

// Every kind of record reads its ID as the end of its tail, whatever comes
// before it.
TEST_F(OdbFeatureIdTest, EveryRecordKindKeepsItsAttributesBeforeTheId) {
  struct TCase {
    const char* Line;
    TVectObjectType Type;
    const char* Attributes;
  };
  const TCase cases[] = {
      {"P 1 2 0 P 0 8 0;ID=102", otShape, ""},
      {"P 1 2 0 P 0 8 0;2=0,5=1;ID=1645", otShape, "2=0,5=1"},
      {"P 1 2 -1 0 2.5 P 7 0;1;ID=5", otShape, "1=-1"},
      {"L 0 0 1 1 0 P 0;;ID=3", otLine, ""},
      {"L 0 0 1 1 0 P 0;3=1;ID=103", otLine, "3=1"},
      {"A 0 0 1 1 0.5 0.5 0 P 0 Y;ID=7", otArc, ""},
      {"A 0 0 1 1 0.5 0.5 0 P 0 Y;1=3;ID=7", otArc, "1=3"},
      {"T 1 1 std P 0 0.1 0.1 1.0 'A;B' 1;ID=9", otShape, ""},
      {"T 1 1 std P 0 0.1 0.1 1.0 'A;B' 1;0=1;ID=9", otShape, "0=1"},
      {"B 0 0 UPC39 standard P 0 E 0.01 0.2 Y N Y Y T 'ABC';ID=4", otShape, ""},
      {"B 0 0 UPC39 standard P 0 E 0.01 0.2 Y N Y Y T 'ABC';2=1;ID=4", otShape, "2=1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    TVectLayer layer;
    ASSERT_TRUE(odb->ReadOdbFeaturesFile(
        Tmp.Write("f", std::string("#Feature symbol names\n$0 r10\n#Layer features\n") + c.Line + "\n"), "lyr", nullptr,
        layer));
    const auto objs = Objects(layer);
    ASSERT_EQ(objs.size(), 1u);
    EXPECT_EQ(objs[0]->ObjType, c.Type);
    EXPECT_EQ(AttributeTexts(layer), std::vector<std::string>{c.Attributes});
  }
  // The text keeps its quoted semicolon, the arc its direction.
  TVectLayer layer;
  ASSERT_TRUE(odb->ReadOdbFeaturesFile(Tmp.Write("f",
                                                 "#Feature symbol names\n$0 r10\n#Layer features\n"
                                                 "T 1 1 std P 0 0.1 0.1 1.0 'A;B' 1;0=1;ID=9\n"
                                                 "A 0 0 1 1 0.5 0.5 0 P 0 Y;1=3;ID=7\n"),
                                       "lyr", nullptr, layer));
  const auto objs = Objects(layer);
  ASSERT_EQ(objs.size(), 2u);
  const TVectSymbol& text = reader_test::SymbolOf(layer, *objs[0]);
  EXPECT_EQ(text.Text().pText.value_or(""), "A;B");
  EXPECT_EQ(text.Text().txVersion, 1);
  EXPECT_EQ(objs[1]->Arc().oArcOrient, oCW);
}

// A user symbol's features file is read as a layer's: its ID-tailed
// records stay.
TEST_F(OdbFeatureIdTest, AUserSymbolKeepsItsFeaturesWithIds) {
  const std::string job = JobWithFeatures("job", ReadText(FixtureJob + FixtureFeatures));
  fs::create_directories(job + "/symbols/pad_with_ids");
  fs::copy_file(job + FixtureFeatures, job + "/symbols/pad_with_ids/features");
  TVectCam cam;
  int32_t index = -1;
  ASSERT_TRUE(odb->LoadCamSymbol(job, cam, "pad_with_ids", &index));
  ASSERT_EQ(index, 0);
  TVectCam layerCam;
  LoadLayer(job, layerCam);
  EXPECT_EQ(FeatureTexts(cam.CamSymbolLayers[0]), FeatureTexts(layerCam.CamSteps[0].StepLayers[0]));
  EXPECT_EQ(AttributeTexts(cam.CamSymbolLayers[0]), (std::vector<std::string>{"2=0", "", "3=1", "4=2", "", ""}));
}

// ---------------------------------------------------------------- malformed tails

// An ID that is no number, or an attribute that is none, costs its record
// (logged with its line) and nothing else; a surface whose "S" line is
// refused leaves its contours unread, and the next surface reads.
TEST_F(OdbFeatureIdTest, AMalformedTailCostsItsRecordOnly) {
  const std::vector<std::string> refused = {"P 1 0 0 P 0 0;ID=x",
                                            "P 2 0 0 P 0 0;ID=",
                                            "P 3 0 0 P 0 0;ID=-1",
                                            "L 0 0 1 1 0 P 0;x=1;ID=3",
                                            "T 1 1 std P 0 0.1 0.1 1.0 'A' 1;ID=9 9",
                                            "S P 0;ID=abc"};
  std::string file = "#Feature symbol names\n$0 r10\n#Layer features\nP 0 0 0 P 0 0;ID=1\n";
  for (const std::string& r : refused) file += r + "\n";
  file +=
      "OB 0 0 I\nOS 1 0\nOS 1 1\nOS 0 0\nOE\nSE\n"
      "S N 0;1=2;ID=20\nOB 0 0 I\nOS 2 0\nOS 2 2\nOS 0 0\nOE\nSE\nP 9 9 0 P 0 0;ID=21\n";
  TVectLayer layer;
  ASSERT_TRUE(odb->ReadOdbFeaturesFile(Tmp.Write("f", file), "lyr", nullptr, layer));
  const std::vector<std::string> features = FeatureTexts(layer);
  ASSERT_EQ(features.size(), 3u);
  EXPECT_EQ(features[0], "dark pad (0.0000 0.0000) dcode 0 turn 0.0 r10");
  EXPECT_EQ(features[1],
            "clear pad (0.0000 0.0000) dcode 0 turn 0.0 surface [I L(0.0000 0.0000)(2.0000 0.0000)"
            "(2.0000 2.0000) L(0.0000 0.0000)]");
  EXPECT_EQ(features[2], "dark pad (9.0000 9.0000) dcode 0 turn 0.0 r10");
  EXPECT_EQ(AttributeTexts(layer), (std::vector<std::string>{"", "1=2", ""}));
  for (const std::string& r : refused) EXPECT_TRUE(LoggedLineOf(r)) << r;
}

}  // namespace
