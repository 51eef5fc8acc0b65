// The DPF writer: the exact lines it writes, and write-then-read round trips
// that must give the same picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "M2dGVariable.h"
#include "M2dShapeDecoder.h"
#include "M2dStepRepeater.h"
#include "M2dUnitSwitcher.h"
#include "ServiceFrame.h"
#include "VectDpfManager.h"
#include "VectManager.h"
#include "VectShapeDecoder.h"
#include "VectSymbolCreator.h"

namespace {

using namespace reader_test;

// Tests writing a layer to DPF with SaveDpf_TVectCam, checking the exact lines written and that
// writing and then reading gives the same picture. Small helpers build symbols, flash, line and
// arc objects, and placements. The fixture holds a step "Panel" with layer "L0" in inch; Add files
// objects into blocks and boolean layers, Write saves step 0, layer 0 and splits the file at CR
// LF, and Body drops the eight header lines. DpfChildStepTest adds a placed child step "Pcb", and
// DpfRoundTripTest paints a layer at 80 dots per inch before writing and after reading back, then
// compares pixels away from the outlines. TearDown restores five decimals, and tests that write in
// another unit set the model's data unit back to inch.
TVectSymbol Symbol(TVectSymbolType t, const char* name = "s") {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, name, t, 0);
  return s;
}
// Sets both radii to r; the writer gives the size as the diameter 2r.
TVectSymbol Circle(double r) {
  TVectSymbol s = Symbol(stEllipse, "c");
  s.Ellipse().ellipseRadX = s.Ellipse().ellipseRadY = r;
  return s;
}
// Points are added in the given order; the symbol type can be changed, for example to a mixed
// list.
TVectSymbol Polygon(const std::vector<TFPoint>& pts, TVectSymbolType t = stPolygon) {
  TVectSymbol s = Symbol(t, "p");
  for (const TFPoint& p : pts) {
    TVecPoint v;
    v.XY = p;
    s.PointList().Points.Add(v);
  }
  return s;
}
TVectObject Flash(TFPoint at, double rot = 0.0) {
  TVectObject o;
  o.Shape().oCXY = at;
  o.objStepRepeat.srCcwRotDeg = rot;
  return o;
}
TVectObject LineObj(TFPoint s, TFPoint e) {
  TVectObject o;
  o.ObjType = otLine;
  o.Line().oLineSXY = s;
  o.Line().oLineEXY = e;
  return o;
}
TVectObject ArcObj(TFPoint s, TFPoint e, TFPoint c, TRotateOrient orient) {
  TVectObject o;
  o.ObjType = otArc;
  o.Arc().oArcStart = s;
  o.Arc().oArcEnd = e;
  o.Arc().oArcCXY = c;
  o.Arc().oArcOrient = orient;
  return o;
}
// Starts from IdentityStepRepeat so the datum and any other fields stay neutral; mirror sets
// srMirrorX.
TStepRepeat Placement(double x, double y, double rot = 0.0, bool mirror = false) {
  TStepRepeat p = IdentityStepRepeat;
  p.srShiftXY = {x, y};
  p.srCcwRotDeg = rot;
  p.srMirrorX = mirror;
  return p;
}

// The lines of a file, ended by CR LF; the last line may have no end.
std::vector<std::string> FileLines(const std::string& fn) {
  // Binary mode keeps the CR LF pairs so the split below can find them.
  std::ifstream in(fn, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    // Skipping two characters passes the CR LF. A final CR LF leaves no empty last line, so
    // "a\r\nb\r\n" gives {"a", "b"}.
    at = end + 2;
  }
  return lines;
}

class DpfWriterTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectManager> model;
  lumitra::TServiceRef<TVectDpfManager> dpf;
  TTempDir dir;
  TUserInteractionScope ui;
  std::vector<std::string> log;
  TVectCam cam;

  static constexpr std::size_t HeaderLines = 8;  // units, six ";;" lines, ";$0 .objextinfo"

  // The layer is newly created and in inch, so the units line reads "U=Inch" unless another output
  // unit is passed.
  void SetUp() override {
    dpf->SetOnOutputLogInfo([this](const std::string& s) { log.push_back(s); });
    TVectStep& step = cam.CamSteps.emplace_back();
    step.StepName = "Panel";
    TVectLayer& l = step.StepLayers.emplace_back();
    l.LyrName = "L0";
    l.LyrDataSource = vtNewCreated;
    l.LyrDataUnit = uInch;
  }
  void TearDown() override {
    dpf->SetOnOutputLogInfo(nullptr);
    dpf->SetOnRunningProgress(nullptr);
    // Expected lines use five decimals, so the setting is restored for the next test.
    dpf->SetOutputDecimalNum(5);
  }

  TVectLayer& Layer(std::size_t step = 0) { return cam.CamSteps[step].StepLayers[0]; }

  int32_t AddSymbol(const TVectSymbol& s, std::size_t step = 0) {
    Layer(step).LyrVectSymbols.push_back(s);
    return static_cast<int32_t>(Layer(step).LyrVectSymbols.size() - 1);
  }
  // Adds blocks up to the given index. A new boolean layer is opened only when the mode differs
  // from the last one, so objects of the same mode share one.
  void Add(int32_t symbol, TVectObject o, TBooleanMode mode = baOr, std::size_t block = 0, std::size_t step = 0) {
    TVectLayer& l = Layer(step);
    while (l.LyrBlocks.size() <= block) l.LyrBlocks.emplace_back();
    TLayerBlock& b = l.LyrBlocks[block];
    if (b.lbBooleanLayers.empty() || b.lbBooleanLayers.back().BLyrBool != mode)
      b.lbBooleanLayers.emplace_back().BLyrBool = mode;
    o.objVectSymbId = symbol;
    b.lbBooleanLayers.back().BLyrObjects.Add(o);
  }

  std::vector<std::string> Write(const TValueUnit* unit = nullptr, bool childs = false) {
    const std::string fn = dir.File("out.dpf");
    // EXPECT rather than ASSERT, so the lines are still returned and checked after a failed save.
    EXPECT_TRUE(dpf->SaveDpf_TVectCam(fn, cam, 0, 0, childs, unit));
    return FileLines(fn);
  }
  // The lines after the header.
  std::vector<std::string> Body(const TValueUnit* unit = nullptr, bool childs = false) {
    std::vector<std::string> lines = Write(unit, childs);
    if (lines.size() < HeaderLines) {
      ADD_FAILURE() << "no header";
      return {};
    }
    return {lines.begin() + HeaderLines, lines.end()};
  }
};

TEST_F(DpfWriterTest, EmptyLayerGivesTheHeaderAndTheAttributeNameLine) {
  // The units line gives X as left,right and Y as bottom,top.
  Layer().LyrMinMax = {0.5, 2.0, 1.5, 0.25};  // left, top, right, bottom
  const std::vector<std::string> lines = Write();
  ASSERT_EQ(lines.size(), HeaderLines);
  EXPECT_EQ(lines[0], "U=Inch X0.50000,1.50000Y0.25000,2.00000");
  const char* heads[] = {";;GeneratedBy: ", ";;Company: ", ";;Hostname: L0", ";;User: ", ";;Date: ", ";;Digest: "};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i + 1)].rfind(heads[i], 0), 0u) << i;
  // The first 10 characters are ";;Digest: ", and the rest must be 60 lowercase hex digits.
  const std::string digest = lines[6].substr(10);
  EXPECT_EQ(digest.size(), 60u);
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(lines[7], ";$0 .objextinfo");
  // A successful save records the path in the layer.
  EXPECT_EQ(Layer().LyrFileName, dir.File("out.dpf"));
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& s) { return s.find("Success") != std::string::npos; }));
}

TEST_F(DpfWriterTest, AttributeTablesAndTheirReading) {
  // Names are written in table order. The ".objextinfo" name follows with sequence 4, one past the
  // last name's 3, and the text lines come after the name lines.
  Layer().LyrAttributeNames = {{0, ".pad"}, {3, ".smd"}};
  Layer().LyrAttributeTexts = {{2, "top"}};
  const std::vector<std::string> lines = Write();
  ASSERT_EQ(lines.size(), HeaderLines + 3);
  EXPECT_EQ(lines[7], ";$0 .pad");
  EXPECT_EQ(lines[8], ";$3 .smd");
  EXPECT_EQ(lines[9], ";$4 .objextinfo");
  EXPECT_EQ(lines[10], ";#2 \"top\"");
}

TEST_F(DpfWriterTest, FlashesOfDirectSymbols) {
  struct TCase {
    const char* name;
    TVectSymbol symbol;
    TBooleanMode mode;
    std::string line;
  };
  TVectSymbol square = Symbol(stRect);
  square.Rect().rectRadX = square.Rect().rectRadY = 0.01;
  square.srDeg = 45;
  TVectSymbol rect = Symbol(stRect);
  rect.Rect().rectRadX = 0.01;
  rect.Rect().rectRadY = 0.02;
  TVectSymbol donut = Symbol(stRndDonut);
  donut.Donut().donutOutRad = 0.02;
  donut.Donut().donutInnRad = 0.01;
  TVectSymbol box = Symbol(stRndRect);
  box.Rect().rectRadX = 0.05;
  box.Rect().rectRadY = 0.03;
  box.Rect().rectCornerRad = 0.01;
  TVectSymbol point = Symbol(stPoint);
  point.Point().ptRad = 0.01;
  // Each direct symbol becomes a single line with aperture number 99 and sizes as diameters. Clear
  // flashes add ",REVERSE", and a point is written as a circle of twice its radius.
  const std::vector<TCase> cases = {
      {"circle", Circle(0.01), baOr, "A99=CIRCLE,0.02000 F1.00000,2.00000"},
      {"clear circle", Circle(0.01), baNot, "A99=CIRCLE,0.02000,REVERSE F1.00000,2.00000"},
      {"turned square", square, baOr, "A99=S,0.02000,R=45.0 F1.00000,2.00000"},
      {"rectangle", rect, baOr, "A99=R,0.02000,0.04000 F1.00000,2.00000"},
      {"donut", donut, baOr, "A99=D,0.04000,0.02000,RR F1.00000,2.00000"},
      {"rounded box", box, baOr, "A99=BO,0.10000,0.06000,R=0.01000 F1.00000,2.00000"},
      {"point", point, baOr, "A99=CIRCLE,0.02000 F1.00000,2.00000"},
  };
  for (const TCase& c : cases) {
    // Both tables are cleared each pass, so the flash is always the only line after the header.
    Layer().LyrVectSymbols.clear();
    Layer().LyrBlocks.clear();
    Add(AddSymbol(c.symbol), Flash({1, 2}), c.mode);
    const std::vector<std::string> body = Body();
    ASSERT_EQ(body.size(), 1u) << c.name;
    EXPECT_EQ(body[0], c.line) << c.name;
  }
}

TEST_F(DpfWriterTest, OtherSymbolsAreWrappedInABlockOfContours) {
  // A polygon is not a direct aperture, so it goes inside a block. A coordinate equal to the one
  // before it is left empty, as in "D0.10000," and "D,0.10000".
  Add(AddSymbol(Polygon({{0, 0}, {0.1, 0}, {0.1, 0.1}, {0, 0.1}, {-0.05, 0.05}, {-0.05, 0.02}})), Flash({1, 2}));
  const std::vector<std::string> body = Body();
  ASSERT_EQ(body.size(), 4u) << ::testing::PrintToString(body);
  EXPECT_EQ(body[0], "A1=BLOCK, (");
  // The aperture text and five points on one line, the sixth on the next.
  EXPECT_EQ(body[1], "A99=CONTOUR M0.00000,0.00000D0.10000,D,0.10000D0.00000,D-0.05000,0.05000");
  EXPECT_EQ(body[2], "D,0.02000");
  // The block's single flash is written after the closing parenthesis.
  EXPECT_EQ(body[3], ") F1.00000,2.00000 ");
}

TEST_F(DpfWriterTest, SymbolLayerReferencesWriteTheReferencedObjects) {
  TVectLayer& ref = cam.CamSymbolLayers.emplace_back();
  ref.LyrName = "logo";
  ref.LyrVectSymbols.push_back(Circle(0.01));
  TVectObject f = Flash({0.1, 0});
  f.objVectSymbId = 0;
  ref.LyrBlocks.emplace_back().lbBooleanLayers.emplace_back().BLyrObjects.Add(f);
  // This symbol refers to symbol layer 0, whose objects are written inside a block; the clear mode
  // becomes ",REVERSE" after the closing parenthesis.
  TVectSymbol link = Symbol(stOutSymbolLayer, "logo");
  link.OutSymbolLayer().pOutSymbolLayers = &cam.CamSymbolLayers;
  link.OutSymbolLayer().OutSymbolLayerIndex = 0;
  Add(AddSymbol(link), Flash({1, 1}), baNot);
  const std::vector<std::string> body = Body();
  ASSERT_EQ(body.size(), 3u) << ::testing::PrintToString(body);
  EXPECT_EQ(body[0], "A1=BLOCK, (");
  EXPECT_EQ(body[1], "A99=CIRCLE,0.02000 F0.10000,0.00000");
  EXPECT_EQ(body[2], "),REVERSE F1.00000,1.00000 ");
}

TEST_F(DpfWriterTest, HiddenAndDeletedThingsAreLeftOut) {
  const int32_t shown = AddSymbol(Circle(0.01));
  TVectSymbol hiddenSymbol = Circle(0.02);
  hiddenSymbol.srStates.Include(ssHide);
  const int32_t hidden = AddSymbol(hiddenSymbol);
  TVectObject deleted = Flash({1, 0});
  deleted.objStates.Include(ssDel);
  TVectObject frozen = Flash({2, 0});
  // An object marked deleted is skipped unless it is also frozen; F2,0 is the only line written.
  frozen.objStates.Include(ssDel).Include(ssFreezed);
  Add(shown, deleted);
  Add(shown, frozen);
  // A flash of a hidden symbol is left out, as is every object in the hidden block 1.
  Add(hidden, Flash({3, 0}));
  Add(shown, Flash({4, 0}), baOr, 1);
  Layer().LyrBlocks[1].lbStates.Include(ssHide);
  const std::vector<std::string> body = Body();
  ASSERT_EQ(body.size(), 1u) << ::testing::PrintToString(body);
  EXPECT_EQ(body[0], "A99=CIRCLE,0.02000 F2.00000,0.00000");
}

TEST_F(DpfWriterTest, ConnectedRoundLinesShareOneApertureLine) {
  std::vector<TVectSymbol>& table = Layer().LyrVectSymbols;
  // Three empty symbols first put the pen circle at index 3, so lines use "A3" while flashes use
  // "A99".
  table.resize(3);
  table.push_back(Circle(0.005));
  Add(3, LineObj({0, 0}, {1, 0}));
  Add(3, LineObj({1, 0}, {1, 1}));
  Add(3, LineObj({1, 1}, {2, 1}));
  std::vector<std::string> body = Body();
  ASSERT_EQ(body.size(), 2u) << ::testing::PrintToString(body);
  // Each line starts where the last one ended, so one M begins the chain and every later end is a
  // D with unchanged coordinates left empty.
  EXPECT_EQ(body[0], "A3=CIRCLE,0.01000 M0.00000,0.00000D1.00000,");
  EXPECT_EQ(body[1], "D,1.00000D2.00000,");

  Layer().LyrBlocks.clear();
  // Ten joined segments fill the first line with one draw, then four, then five.
  for (int i = 0; i < 10; ++i) Add(3, LineObj({i * 1.0, 0}, {i + 1.0, 0}));
  body = Body();
  ASSERT_EQ(body.size(), 3u) << ::testing::PrintToString(body);
  EXPECT_EQ(body[0], "A3=CIRCLE,0.01000 M0.00000,0.00000D1.00000,");
  EXPECT_EQ(body[1], "D2.00000,D3.00000,D4.00000,D5.00000,");
  EXPECT_EQ(body[2], "D6.00000,D7.00000,D8.00000,D9.00000,D10.00000,");

  // A line of no length is a flash of its symbol.
  Layer().LyrBlocks.clear();
  Add(3, LineObj({1, 1}, {1, 1}));
  body = Body();
  ASSERT_EQ(body.size(), 1u);
  // A zero-length line is written as a flash of the same symbol.
  EXPECT_EQ(body[0], "A99=CIRCLE,0.01000 F1.00000,1.00000");
}

TEST_F(DpfWriterTest, LayerBlockPlacementsBecomeBlockFlashes) {
  Add(AddSymbol(Circle(0.01)), Flash({0, 0}));
  // Two placements of one block: the first flash closes the definition, and the second is a
  // reference "A1=BLOCK,A1" whose unchanged x of 1 is left empty.
  Layer().LyrBlocks[0].lbStepRepeats = {Placement(1, 1), Placement(1, 3)};
  std::vector<std::string> body = Body();
  ASSERT_EQ(body.size(), 4u) << ::testing::PrintToString(body);
  EXPECT_EQ(body[0], "A1=BLOCK, (");
  EXPECT_EQ(body[1], "A99=CIRCLE,0.02000 F0.00000,0.00000");
  EXPECT_EQ(body[2], ") F1.00000,1.00000 ");
  EXPECT_EQ(body[3], "A1=BLOCK,A1 F,3.00000");

  Add(0, Flash({0, 0}), baOr, 1);
  // Each layer block becomes its own numbered block, A1 and A2, each with one placement.
  Layer().LyrBlocks[0].lbStepRepeats = {Placement(1, 0)};
  Layer().LyrBlocks[1].lbStepRepeats = {Placement(2, 0)};
  body = Body();
  ASSERT_EQ(body.size(), 6u) << ::testing::PrintToString(body);
  EXPECT_EQ(body[2], ") F1.00000,0.00000 ");
  EXPECT_EQ(body[3], "A2=BLOCK, (");
  EXPECT_EQ(body[5], ") F2.00000,0.00000 ");
}

TEST_F(DpfWriterTest, MillimetreOutputAndTheDataUnitLeftBehind) {
  Add(AddSymbol(Circle(0.5)), Flash({1, 0}));
  const TValueUnit mm = uMM;
  const std::vector<std::string> lines = Write(&mm);
  ASSERT_EQ(lines.size(), HeaderLines + 1);
  EXPECT_EQ(lines[0].rfind("U=MM X", 0), 0u);
  // Radius 0.5 inch is a 1 inch diameter, written as 25.39980 mm, and the flash at 1 inch is
  // written the same way.
  EXPECT_EQ(lines.back(), "A99=CIRCLE,25.39980 F25.39980,0.00000");
  // Writing in mm leaves both the model and the shape decoder in mm, so the test sets the model
  // back to inch.
  EXPECT_EQ(model->DataUnit(), uMM);
  lumitra::TServiceRef<TM2dShapeDecoder> decoder;
  EXPECT_EQ(decoder->DataUnit(), uMM);
  const TValueUnit inch = uInch;
  model->SetDataUnit(inch);
}

TEST_F(DpfWriterTest, IndexesOutOfRangeWriteNothing) {
  // Step 1 and layer 1 do not exist, so nothing is written and no file appears.
  EXPECT_FALSE(dpf->SaveDpf_TVectCam(dir.File("a.dpf"), cam, 1, 0, false, nullptr));
  EXPECT_FALSE(dpf->SaveDpf_TVectCam(dir.File("a.dpf"), cam, 0, 1, false, nullptr));
  EXPECT_FALSE(std::filesystem::exists(dir.File("a.dpf")));
  // A path into a folder that does not exist raises std::system_error.
  EXPECT_THROW(dpf->SaveDpf_TVectCam(dir.File("no/such/folder.dpf"), cam, 0, 0, false, nullptr), std::system_error);
}

class DpfChildStepTest : public DpfWriterTest {
 protected:
  void AddChild(const TStepRepeat& placement) { AddChild(std::vector<TStepRepeat>{placement}); }
  // Appends step "Pcb" with a circle of radius 0.01 and a counter-clockwise arc from (0, 0) to (1,
  // 1) about (1, 0), then links it under "Panel". Layer(1) assumes the child is step index 1, so
  // repeated calls first trim the steps.
  void AddChild(const std::vector<TStepRepeat>& placements) {
    TVectStep& child = cam.CamSteps.emplace_back();
    child.StepName = "Pcb";
    TVectLayer& l = child.StepLayers.emplace_back();
    l.LyrName = "L0";
    l.LyrDataUnit = uInch;
    Layer(1).LyrVectSymbols.push_back(Circle(0.01));
    Add(0, ArcObj({0, 0}, {1, 1}, {1, 0}, oCCW), baOr, 0, 1);
    TChildStepRepeat link;
    link.srChildStepName = "Pcb";
    link.srParentStepName = "Panel";
    link.srStepRepeats = placements;
    cam.CamSteps[0].StepChildSteps.push_back(link);
  }
};

TEST_F(DpfChildStepTest, AChildPlacementIsABlock) {
  AddChild(Placement(5, 5));
  std::vector<std::pair<std::string, int>> progress;
  dpf->SetOnRunningProgress([&](const std::string& c, uint8_t p, const void*) {
    if (!c.empty()) progress.emplace_back(c, p);
  });
  const std::vector<std::string> body = Body(nullptr, true);
  ASSERT_EQ(body.size(), 3u) << ::testing::PrintToString(body);
  EXPECT_EQ(body[0], "A1=BLOCK, (");
  // The arc's end is (1, 1) and its centre is (1, 0); the centre x equals the end x, so it is left
  // empty.
  EXPECT_EQ(body[1], "A0=CIRCLE,0.02000 M0.00000,0.00000C1.00000,1.00000,,0.00000,CCW ");
  EXPECT_EQ(body[2], ") F5.00000,5.00000");
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_EQ(progress[0].first, "Save Child Step (1/1)...");
  // One child placement gives a single progress report at 1 percent.
  EXPECT_EQ(progress[0].second, 1);
}

TEST_F(DpfChildStepTest, AMirroredChildTurnsItsArcsTheOtherWay) {
  AddChild(Placement(5, 5, 0.0, true));
  const std::vector<std::string> body = Body(nullptr, true);
  ASSERT_EQ(body.size(), 3u) << ::testing::PrintToString(body);
  // Mirroring in x negates x, so the end becomes (-1, 1), and the direction flips to clockwise.
  EXPECT_EQ(body[1], "A0=CIRCLE,0.02000 M0.00000,0.00000C-1.00000,1.00000,,0.00000,CW ");
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [](const std::string& s) { return s == "  Child Step[ Pcb ] has mirrorX !"; }));
}

TEST_F(DpfChildStepTest, MirroredAndTurnedChildrenReadBackWherePlaced) {
  struct TCase {
    const char* name;
    std::vector<TStepRepeat> placements;
    std::vector<TFPoint> expected;  // where the child's flash at (1, 0.5) lands
  };
  // With the flash at (1, 0.5): turned 90 degrees gives (-0.5, 1), mirrored gives (0.5, 1), and
  // shifted by (5, 5) gives (5.5, 6). About the datum (1, 0), the turn gives (0.5, 0), plus (5,
  // 5). Mirrored alone it gives (-1, 0.5) + (5, 5) = (4, 5.5).
  const std::vector<TCase> cases = {
      {"mirrored, turned", {Placement(5, 5, 90.0, true)}, {{5.5, 6.0}}},
      {"turned about a datum", {[] {
         TStepRepeat p = Placement(5, 5, 90.0);
         p.srDatumnXY = {1, 0};
         return p;
       }()},
       {{5.5, 5.0}}},
      {"mirrored before plain", {Placement(5, 5, 0.0, true), Placement(10, 0)}, {{4.0, 5.5}, {11.0, 0.5}}},
  };
  for (const TCase& c : cases) {
    // Back to the single panel step with no links, so each case starts the same way.
    cam.CamSteps.resize(1);
    cam.CamSteps[0].StepChildSteps.clear();
    AddChild(c.placements);
    // The child's flash uses the child's circle, symbol 0.
    Add(0, Flash({1, 0.5}), baOr, 0, 1);
    Write(nullptr, true);
    TVectCam back;
    back.CamSteps.emplace_back().StepLayers.emplace_back();
    ASSERT_TRUE(dpf->LoadDpf_TVectLayer(dir.File("out.dpf"), back, 0, 0, nullptr, ccASCII)) << c.name;
    std::vector<TFPoint> placed;
    // Only flashes inside placed blocks are counted, one position for each placement.
    for (const TLayerBlock& b : back.CamSteps[0].StepLayers[0].LyrBlocks)
      for (const TBooleanLayer& bl : b.lbBooleanLayers)
        for (const TVectObject& o : bl.BLyrObjects)
          if (o.ObjType == otShape)
            for (const TStepRepeat& p : b.lbStepRepeats)
              placed.push_back(TM2dStepRepeater::GetStepRepeatXY1(o.Shape().oCXY, p));
    ASSERT_EQ(placed.size(), c.expected.size()) << c.name;
    for (const TFPoint& e : c.expected)
      EXPECT_TRUE(std::any_of(placed.begin(), placed.end(),
                              [&](const TFPoint& p) { return std::hypot(p.X - e.X, p.Y - e.Y) < 1e-6; }))
          << c.name << ": " << e.X << "," << e.Y << " in " << placed[0].X << "," << placed[0].Y;
  }
}

// ---------------------------------------------------------------- round trips

constexpr int Dpi = 80;

// A layer painted as the model describes it: each object's outline placed
// as the job places it, dark or clear in object order (even-odd inside a
// shape). Pixels within 1.5 pixels of an outline are marked as edge.
struct TPicture {
  // Pixels per side of the square picture.
  int Size = 0;
  // Row by row, with 1 for dark; row 0 is at the smallest y.
  std::vector<uint8_t> Dark;
  std::vector<uint8_t> Edge;
};

struct TPaint {
  std::vector<std::vector<TFPoint>> Rings;
  bool Clear = false;
  // Left and bottom start very large and right and top very small, so the first point sets the
  // box.
  TFRect Box{1e300, -1e300, -1e300, 1e300};
};

// Builds one paint per object and placement, converted to inch, then fills each pixel from the
// paints in order so later ones cover earlier ones.
void PaintLayer(TVectLayer& layer, double inch, TPicture& pic) {
  lumitra::TServiceRef<TM2dShapeDecoder> shape;
  shape->SetDataUnit(layer.LyrDataUnit);
  double scale = 1.0;  // layer units per inch
  // Layer units per inch; for a mm layer, scale is 25.3998.
  TM2dUnitSwitcher::UnitSwitchFromA2B(1.0, uInch, layer.LyrDataUnit, scale);
  std::vector<TPaint> paints;
  for (TLayerBlock& block : layer.LyrBlocks) {
    if (block.lbStates.Contains(ssHide)) continue;
    std::vector<TStepRepeat> copies = block.lbStepRepeats;
    // A block with no placements is drawn once, where it stands.
    if (copies.empty()) copies.push_back(IdentityStepRepeat);
    for (const TStepRepeat& copy : copies)
      for (TBooleanLayer& bl : block.lbBooleanLayers)
        for (TVectObject& obj : bl.BLyrObjects) {
          TVectSymbol& symb = layer.LyrVectSymbols.at(static_cast<std::size_t>(obj.objVectSymbId));
          TPaint paint;
          paint.Clear = bl.BLyrBool == baNot;
          TConstFPoints& buf = SharedFPoints();
          std::vector<std::vector<TFPoint>> rings;
          TStepRepeat own = IdentityStepRepeat;
          if (obj.ObjType == otShape) {
            TDynIslandHoles flags;
            TDynIntegers starts;
            int32_t n = 0;
            bool neg = false;
            ASSERT_TRUE(TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(
                symb, layer.LyrDataUnit, buf, flags, starts, n, neg, false, true, nullptr, nullptr, nullptr, false, 0));
            for (std::size_t k = 0; k < starts.size(); ++k) {
              // Ring starts may be negative, so their absolute value is used; each ring runs to
              // the next start, and the last to n.
              const int32_t a = std::abs(starts[k]);
              const int32_t e = k + 1 < starts.size() ? std::abs(starts[k + 1]) : n;
              std::vector<TFPoint> ring;
              for (int32_t i = a; i < e; ++i) ring.push_back({buf[i].X + obj.Shape().oCXY.X, buf[i].Y + obj.Shape().oCXY.Y});
              rings.push_back(ring);
            }
            // The object's own rotation is about its centre, with no shift, because the ring
            // points above already include the centre.
            own = obj.objStepRepeat;
            own.srDatumnXY = obj.Shape().oCXY;
            own.srShiftXY = {};
          } else {
            int32_t n = 0;
            // Lines and arcs are drawn with the symbol's ellipse radius doubled, which suits the
            // round pens used here.
            const double w = 2 * symb.Ellipse().ellipseRadX;
            if (obj.ObjType == otLine)
              shape->RndLineToPolygon(obj.Line().oLineSXY.X, obj.Line().oLineSXY.Y, obj.Line().oLineEXY.X,
                                      obj.Line().oLineEXY.Y, w, buf, n);
            else
              shape->RndArcToPolygon(obj.Arc().oArcCXY, obj.Arc().oArcStart, obj.Arc().oArcEnd,
                                     obj.Arc().oArcOrient, w, buf, 0, n);
            rings.emplace_back(buf.data(), buf.data() + n);
          }
          for (auto& ring : rings) {
            for (TFPoint& p : ring) {
              // The object's own rotation comes first, then the block's placement.
              p = TM2dStepRepeater::GetStepRepeatXY1(TM2dStepRepeater::GetStepRepeatXY1(p, own), copy);
              p = {p.X / scale, p.Y / scale};
              paint.Box.Left = std::min(paint.Box.Left, p.X);
              paint.Box.Right = std::max(paint.Box.Right, p.X);
              paint.Box.Bottom = std::min(paint.Box.Bottom, p.Y);
              paint.Box.Top = std::max(paint.Box.Top, p.Y);
            }
            paint.Rings.push_back(ring);
          }
          paints.push_back(std::move(paint));
        }
  }
  // For the 3 inch window this gives 240 pixels per side.
  pic.Size = static_cast<int>(inch * Dpi);
  pic.Dark.assign(static_cast<std::size_t>(pic.Size * pic.Size), 0);
  pic.Edge.assign(pic.Dark.size(), 0);
  // 1.5 pixels, in inch.
  const double edge = 1.5 / Dpi;
  for (int row = 0; row < pic.Size; ++row)
    for (int col = 0; col < pic.Size; ++col) {
      // Pixel centres; row 0 lies half a pixel above y = 0.
      const TFPoint p{(col + 0.5) / Dpi, (row + 0.5) / Dpi};
      const std::size_t at = static_cast<std::size_t>(row * pic.Size + col);
      for (const TPaint& paint : paints) {
        // The margin keeps pixels just outside the box so the edge marking below still reaches
        // them.
        if (p.X < paint.Box.Left - edge || p.X > paint.Box.Right + edge || p.Y < paint.Box.Bottom - edge ||
            p.Y > paint.Box.Top + edge)
          continue;
        bool inside = false;
        for (const auto& ring : paint.Rings)
          for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const TFPoint& a = ring[i];
            const TFPoint& b = ring[j];
            // The even-odd crossing test; the first condition ensures a.Y and b.Y differ before
            // the division.
            if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < (b.X - a.X) * (p.Y - a.Y) / (b.Y - a.Y) + a.X) inside = !inside;
            const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
            // Projection onto the edge, clamped to the segment; a zero-length edge uses its point
            // a.
            const double t = len2 > 0 ? std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2, 0.0, 1.0) : 0.0;
            if (std::hypot(p.X - a.X - t * dx, p.Y - a.Y - t * dy) < edge) pic.Edge[at] = 1;
          }
        // A clear paint sets the pixel back to 0, so the clear pad over the circle shows through.
        if (inside) pic.Dark[at] = paint.Clear ? 0 : 1;
      }
    }
}

class DpfRoundTripTest : public DpfWriterTest {
 protected:
  // Pads of every direct kind, a clear pad, an oval and wrapped polygons
  // (turned),
  // a surface with a hole, connected round lines, arcs (one a full
  // circle) and a layer block placed twice, inside a 3 by 3 inch window.
  void BuildLayer() {
    // The pads sit on a half-inch grid inside the 3 by 3 inch window.
    const int32_t circle = AddSymbol(Circle(0.1));
    TVectSymbol rect = Symbol(stRect);
    rect.Rect().rectRadX = 0.1;
    rect.Rect().rectRadY = 0.05;
    rect.srDeg = 30;
    const int32_t r = AddSymbol(rect);
    TVectSymbol donut = Symbol(stRndDonut);
    donut.Donut().donutOutRad = 0.15;
    donut.Donut().donutInnRad = 0.07;
    const int32_t d = AddSymbol(donut);
    TVectSymbol box = Symbol(stRndRect);
    box.Rect().rectRadX = 0.15;
    box.Rect().rectRadY = 0.1;
    box.Rect().rectCornerRad = 0.05;
    const int32_t b = AddSymbol(box);
    const int32_t tri = AddSymbol(Polygon({{-0.15, -0.1}, {0.15, -0.1}, {0.0, 0.15}}));
    TVectSymbol oct = Symbol(stOdbOctagon);
    oct.OdbSide().odbSideWidth = oct.OdbSide().odbSideHeight = 0.2;
    oct.OdbSide().odbSideRad = 0.05;
    const int32_t o = AddSymbol(oct);
    TVectSymbol surface = Symbol(stIslandHoleSurface);
    TVectSymbol outer = Polygon({{1.1, 0.8}, {1.9, 0.8}, {1.9, 1.2}, {1.1, 1.2}});
    TVectSymbol inner = Polygon({{1.3, 0.9}, {1.5, 0.9}, {1.5, 1.1}, {1.3, 1.1}});
    inner.srIslandHole = ihHole;
    surface.Group().SymbolGrp.Add(outer);
    surface.Group().SymbolGrp.Add(inner);
    const int32_t s = AddSymbol(surface);
    TVectSymbol oval = Symbol(stOval);
    oval.Ellipse().ellipseRadX = 0.15;
    oval.Ellipse().ellipseRadY = 0.07;
    const int32_t ov = AddSymbol(oval);
    const int32_t pen = AddSymbol(Circle(0.02));
    const int32_t small = AddSymbol(Circle(0.05));

    Add(circle, Flash({0.5, 0.5}));
    Add(r, Flash({1.5, 0.5}));
    Add(d, Flash({2.5, 0.5}));
    Add(b, Flash({0.5, 1.5}));
    Add(tri, Flash({1.5, 1.5}, 90.0));
    Add(o, Flash({2.5, 1.5}));
    // The surface's polygons hold positions directly, so it is flashed at the origin.
    Add(s, Flash({0, 0}));
    Add(ov, Flash({2.2, 2.0}, 30.0));
    Add(pen, LineObj({0.2, 2.2}, {1.0, 2.2}));
    Add(pen, LineObj({1.0, 2.2}, {1.0, 2.8}));
    Add(pen, ArcObj({1.5, 2.5}, {2.5, 2.5}, {2.0, 2.5}, oCW));
    // The start equals the end, making a full circle.
    Add(pen, ArcObj({0.3, 0.9}, {0.3, 0.9}, {0.3, 1.0}, oCCW));
    // A clear pad over the first circle, written as REVERSE.
    Add(small, Flash({0.5, 0.5}), baNot);
    Add(small, Flash({0, 0}), baOr, 1);
    // Block 1 holds one small circle placed twice.
    Layer().LyrBlocks[1].lbStepRepeats = {Placement(2.7, 2.1), Placement(2.7, 2.8)};
  }

  // Paints the layer, saves it in the given unit (nullptr for inch), reads it into a fresh cam,
  // paints again, and compares. Unknown codes in the log would mean the writer wrote words the
  // reader does not know.
  void RoundTrip(const TValueUnit* output) {
    BuildLayer();
    TPicture before;
    PaintLayer(Layer(), 3.0, before);
    const std::string fn = dir.File("round.dpf");
    ASSERT_TRUE(dpf->SaveDpf_TVectCam(fn, cam, 0, 0, false, output));
    TVectCam back;
    back.CamSteps.emplace_back().StepLayers.emplace_back();
    ASSERT_TRUE(dpf->LoadDpf_TVectLayer(fn, back, 0, 0, nullptr, ccASCII)) << ::testing::PrintToString(log);
    EXPECT_FALSE(std::any_of(log.begin(), log.end(),
                             [](const std::string& l) { return l.find("Unknown Code") != std::string::npos; }))
        << ::testing::PrintToString(log);
    TPicture after;
    PaintLayer(back.CamSteps[0].StepLayers[0], 3.0, after);
    int dark = 0, differ = 0;
    for (std::size_t i = 0; i < before.Dark.size(); ++i) {
      // Pixels near an outline in either picture are skipped, because polygon steps and
      // five-decimal rounding move the outlines slightly.
      if (before.Edge[i] || after.Edge[i]) continue;
      dark += before.Dark[i];
      if (before.Dark[i] != after.Dark[i]) {
        // Only the first ten differing pixels are reported, to keep the failure message short.
        if (differ < 10)
          ADD_FAILURE() << "pixel " << i % static_cast<std::size_t>(before.Size) << ","
                        << i / static_cast<std::size_t>(before.Size) << " was " << int(before.Dark[i]);
        ++differ;
      }
    }
    // More than 2000 dark pixels shows the picture is not empty, so a zero difference means
    // something.
    EXPECT_GT(dark, 2000);
    EXPECT_EQ(differ, 0);
  }
};

TEST_F(DpfRoundTripTest, InchFileReadsBackToTheSamePicture) { RoundTrip(nullptr); }

TEST_F(DpfRoundTripTest, MillimetreFileReadsBackToTheSamePicture) {
  const TValueUnit mm = uMM;
  RoundTrip(&mm);
  const TValueUnit inch = uInch;
  // The mm write leaves the model in mm, so it is set back to inch.
  model->SetDataUnit(inch);
}

TEST_F(DpfRoundTripTest, CentimetreFileReadsBackToTheSamePicture) {
  const TValueUnit cm = uCM;
  RoundTrip(&cm);
  model->SetDataUnit(uInch);
}

TEST_F(DpfRoundTripTest, MicrometreFileReadsBackToTheSamePicture) {
  const TValueUnit um = uUM;
  RoundTrip(&um);
  model->SetDataUnit(uInch);
}

TEST_F(DpfRoundTripTest, TextAperturesReadBackWithTheirSize) {
  TVectSymbol text;
  // Width 0.08 and height 0.1; the writer gives them as height:width.
  ASSERT_TRUE(TVectSymbolCreator::CreateOdbText(cam, text, "HELLO 1", "t", 0.08, 0.1));
  Add(AddSymbol(text), Flash({1, 2}));
  const std::vector<std::string> body = Body();
  ASSERT_EQ(body.size(), 1u);
  EXPECT_EQ(body[0], "A99=T,(\"HELLO 1\"),0.10000:0.08000 F1.00000,2.00000");
  TVectCam back;
  back.CamSteps.emplace_back().StepLayers.emplace_back();
  ASSERT_TRUE(dpf->LoadDpf_TVectLayer(dir.File("out.dpf"), back, 0, 0, nullptr, ccASCII));
  // The read-back text symbol is the first symbol in the new layer.
  const TVectSymbol& read = back.CamSteps[0].StepLayers[0].LyrVectSymbols.at(0);
  ASSERT_EQ(read.srSymbTp, stText);
  EXPECT_EQ(read.Text().pText, "HELLO 1");
  EXPECT_NEAR(read.Text().chrHeight, 0.1, 1e-9);
  EXPECT_NEAR(read.Text().chrWidth, 0.08, 1e-9);
}

}  // namespace
