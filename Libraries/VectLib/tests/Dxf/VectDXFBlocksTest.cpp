// DXF blocks written and read, judged by ezdxf: every member of a block is
// written as the entity of its kind (lines, arcs, paths with their width and
// open or closed, texts, filled corners), flashes keep their scale, and a
// drawing read and written again reads in ezdxf as the drawing it was read from. Blocks
// that insert blocks are read through, a block that leads back into itself
// is logged and left out. A block is placed by its base point, and an
// INSERT with columns and rows stands at every copy of its grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "EzdxfTestSupport.h"
#include "WriterTestSupport.h"
#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dShapeDecoder.h"
#include "M2dStepRepeater.h"
#include "M2dUnitSwitcher.h"
#include "VectEditor.h"
#include "VectGVariable.h"
#include "VectSymbolFields.h"
#include "Process.h"
#include "VectDXFManager.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"
#include "VectSymbolCreator.h"

namespace {

using namespace writer_test;

const std::string& DxfData = DxfTestData;

// What ezdxf reads of one INSERT (see ezdxf_inserts.py).
struct TEzdxfInsert {
  TFPoint At;
  TFPoint Scale;
  TFPoint Min, Max;
  std::vector<std::string> Entities;
};

// ezdxf's reading of every INSERT of a drawing (ezdxf_inserts.py).
bool ReadWithEzdxf(const std::string& dxfFile, const TTempFolder& temp, std::vector<TEzdxfInsert>& out) {
  out.clear();
  std::vector<std::string> lines;
  if (!RunEzdxf("ezdxf_inserts.py", dxfFile, temp, lines)) return false;
  for (const std::string& line : lines) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    if (word == "insert") {
      TEzdxfInsert i;
      s >> i.At.X >> i.At.Y >> i.Scale.X >> i.Scale.Y >> i.Min.X >> i.Min.Y >> i.Max.X >> i.Max.Y;
      out.push_back(i);
    } else if (word == "entity" && !out.empty()) {
      out.back().Entities.push_back(line.substr(7));
    }
  }
  return true;
}

// What ezdxf draws of a drawing (ezdxf_expand.py): the extents of the model
// space, every model-space INSERT expanded, nested references and grids of
// copies included, as corner points in the world with the kind of entity
// each belongs to, and the blocks each block inserts.
struct TEzdxfExpanded {
  bool HasExtents = false;
  TFPoint ExtMin, ExtMax;
  std::vector<std::string> InsertNames;
  std::vector<std::vector<TFPoint>> Points;      // per INSERT
  std::vector<std::vector<std::string>> Kinds;   // per INSERT, one per point
  std::map<std::string, std::vector<std::string>> Nests;
};

bool ExpandWithEzdxf(const std::string& dxfFile, const TTempFolder& temp, TEzdxfExpanded& out) {
  out = {};
  std::vector<std::string> lines;
  if (!RunEzdxf("ezdxf_expand.py", dxfFile, temp, lines)) return false;
  std::string block;
  for (const std::string& line : lines) {
    std::istringstream s(line);
    std::string word, name;
    s >> word;
    if (word == "extents") {
      s >> out.ExtMin.X >> out.ExtMin.Y >> out.ExtMax.X >> out.ExtMax.Y;
      out.HasExtents = true;
    } else if (word == "insert") {
      s >> name;
      out.InsertNames.push_back(name);
      out.Points.emplace_back();
      out.Kinds.emplace_back();
    } else if (word == "point" && !out.Points.empty()) {
      TFPoint p;
      std::string kind;
      s >> p.X >> p.Y >> kind;
      out.Points.back().push_back(p);
      out.Kinds.back().push_back(kind);
    } else if (word == "block") {
      s >> block;
      out.Nests[block];
    } else if (word == "nests") {
      s >> name;
      out.Nests[block].push_back(name);
    }
  }
  return true;
}

// Every point of a lies within tol of a point of b and the other way round.
void ExpectSamePointSets(const std::vector<TFPoint>& a, const std::vector<TFPoint>& b, double tol,
                         const std::string& what) {
  EXPECT_FALSE(a.empty()) << what;
  auto near = [&](const TFPoint& p, const std::vector<TFPoint>& set) {
    return std::any_of(set.begin(), set.end(),
                       [&](const TFPoint& q) { return std::hypot(p.X - q.X, p.Y - q.Y) <= tol; });
  };
  for (const TFPoint& p : a) EXPECT_TRUE(near(p, b)) << what << ": (" << p.X << ", " << p.Y << ") drawn by one only";
  for (const TFPoint& p : b) EXPECT_TRUE(near(p, a)) << what << ": (" << p.X << ", " << p.Y << ") drawn by one only";
}

void ExpectNear(const TFPoint& got, const TFPoint& want, double tol, const std::string& what) {
  EXPECT_NEAR(got.X, want.X, tol) << what;
  EXPECT_NEAR(got.Y, want.Y, tol) << what;
}

class DxfBlocksTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectManager> vm;
  lumitra::TServiceRef<TVectShapeDecoder> decoder;
  lumitra::TServiceRef<TVectDXFManager> dxf;
  TTempFolder dir;
  TVectCam cam;
  std::vector<std::string> log;

  void SetUp() override {
    NewLayer(cam, 0, "L");
    dxf->SetOnOutputLogInfo([this](const std::string& s) { log.push_back(s); });
  }
  void TearDown() override {
    dxf->SetOnOutputLogInfo(nullptr);
    dxf->SetConvertXXXPolyLineToXXXPolygon(false);
    dxf->SetConvertToSolidPolygon(false);
  }
  TVectLayer& Layer() { return cam.CamSteps[0].StepLayers[0]; }
  bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  bool LoadText(const std::string& text) {
    const std::string fn = dir.File("in.dxf");
    std::ofstream(fn, std::ios::binary) << text;
    return dxf->LoadDXF_TVectLayer(fn, cam, 0, 0, uInch, nullptr, ccASCII);
  }
};

TVectSymbol Member(TVectSymbolType aType, double aWidth = 0.0) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, "m", aType, 0);
  s.srLineWidth = aWidth;
  return s;
}

TVectSymbol Path(const std::vector<TFPoint>& pts, double aWidth) {
  TVectSymbol s = Member(stMixPolyLine, aWidth);
  for (const TFPoint& p : pts) TVectManager::Add_TLineCuveList01(s.MixList().MixPoly, p);
  return s;
}

TVectSymbol Group(std::vector<TVectSymbol> members, const std::string& name = "g") {
  TVectSymbol g;
  TVectManager::Create_TVectSymbol(g, name, stSymbolGroup, 0);
  for (const TVectSymbol& m : members) TVectManager::Add_TVectSymbolList(g.Group().SymbolGrp, m);
  return g;
}

// Members of every kind, each the one member of a block flashed once; ezdxf
// must find the entity of its kind in the block, and the extents of the
// flash where the member lies, widths and the flash's turn, mirror and scale
// included.
TEST_F(DxfBlocksTest, BlockMembersOfEveryKindAsEzdxfReadsThem) {
  TVectSymbol line = Member(stRndLine);
  line.Line().lineSXY = {0, 0};
  line.Line().lineEXY = {2, 1};
  TVectSymbol arc = Member(stArc);
  arc.Arc() = {};
  arc.Arc().arcCenter = {0, 0};
  arc.Arc().arcStart = {1, 0};
  arc.Arc().arcEnd = {0, 1};
  arc.Arc().arcOrient = oCCW;
  arc.Arc().arcEndType = leRound;
  TVectSymbol points = Member(stPolyLine);
  for (TFPoint p : {TFPoint{0, 0}, TFPoint{2, 0}, TFPoint{2, 2}})
    TM2dManager::Add_VecPointList(points.PointList().Points, p.X, p.Y);
  // A line and a half circle bulging to the right, up to (2, 2).
  TVectSymbol bend = Path({{0, 0}, {2, 0}}, 0.0);
  TVectManager::Add_TLineCuveList02(bend.MixList().MixPoly, {2, 0}, {2, 2}, {2, 1}, oCCW);
  TVectSymbol text;
  ASSERT_TRUE(TVectSymbolCreator::CreateOdbText(cam, text, "AB", "t", 0.5, 0.5));
  TVectSymbol triangle = Polygon({{0, 0}, {2, 0}, {0, 1}, {0, 0}});
  TVectSymbol circle = Circle(1.0);
  circle.Ellipse().ellipseCXY = {1, 1};
  const TVectSymbol square = Path({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, 0.0);

  struct TCase {
    const char* name;
    TVectSymbol block;
    TStepRepeat own;   // the flash's turn and mirror
    TFPoint scale;     // 0: none
    std::vector<std::string> entities;
    TFPoint min, max;  // relative to the flash
  };
  const std::vector<TCase> cases = {
      {"line without width", Group({line}), {}, {}, {"LINE - 0.000000"}, {0, 0}, {2, 1}},
      {"arc without width", Group({arc}), {}, {}, {"ARC - 0.000000"}, {0, 0}, {1, 1}},
      {"two-point path with width", Group({Path({{0, 0}, {2, 0}}, 0.2)}), {}, {}, {"POLYLINE 0 0.200000"},
       {0, -0.1}, {2, 0.1}},
      {"closed path with width", Group({Path({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, 0.2)}), {}, {},
       {"POLYLINE 1 0.200000"}, {-0.1, -0.1}, {2.1, 2.1}},
      {"open path of points", Group({points}), {}, {}, {"POLYLINE 0 0.000000"}, {0, 0}, {2, 2}},
      {"path with a half circle", Group({bend}), {}, {}, {"POLYLINE 0 0.000000"}, {0, 0}, {3, 2}},
      {"stroke-font text", Group({text}), {}, {}, {"TEXT - 0.000000"}, {0, -0.1665}, {1, 0.5}},
      {"filled triangle", Group({triangle}), {}, {}, {"SOLID - 0.000000"}, {0, 0}, {2, 1}},
      {"group in a group", Group({Group({circle}, "inner")}), {}, {}, {"CIRCLE - 0.000000"}, {0, 0}, {2, 2}},
      {"members of several kinds", Group({line, arc, circle}), {}, {},
       {"ARC - 0.000000", "CIRCLE - 0.000000", "LINE - 0.000000"}, {0, 0}, {2, 2}},
      {"turned a quarter", Group({Path({{0, 0}, {2, 0}}, 0.2)}), Placement(0, 0, 90.0), {},
       {"POLYLINE 0 0.200000"}, {-0.1, 0}, {0.1, 2}},
      {"mirrored half circle", Group({bend}), Placement(0, 0, 0.0, true), {}, {"POLYLINE 0 0.000000"}, {-3, 0},
       {0, 2}},
      {"flashed at half scale", Group({square}), {}, {0.5, 0.5}, {"POLYLINE 1 0.000000"}, {0, 0}, {1, 1}},
  };
  TLayerBuilder b(Layer());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const int32_t id = b.AddSymbol(cases[i].block);
    TVectObject flash = ShapeAt(10.0 * static_cast<double>(i), 5.0, cases[i].own);
    flash.Shape().oScaleXY = cases[i].scale;
    b.Add(id, flash);
  }
  const std::string fn = dir.File("members.dxf");
  ASSERT_TRUE(dxf->SaveDXF_TVectCam(fn, cam, 0, 0, false, nullptr));
  std::vector<TEzdxfInsert> read;
  ASSERT_TRUE(ReadWithEzdxf(fn, dir, read));
  ASSERT_EQ(read.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    const TFPoint at{10.0 * static_cast<double>(i), 5.0};
    EXPECT_EQ(read[i].Entities, c.entities) << c.name;
    ExpectNear(read[i].At, at, 1e-6, c.name);
    const double scale = c.scale.X > 0.0 ? c.scale.X : 1.0;
    ExpectNear(read[i].Scale, {scale, scale}, 1e-6, c.name);
    ExpectNear(read[i].Min, {at.X + c.min.X, at.Y + c.min.Y}, 1e-4, c.name);
    ExpectNear(read[i].Max, {at.X + c.max.X, at.Y + c.max.Y}, 1e-4, c.name);
  }
}

// blocks.dxf (written by ezdxf) holds one block per entity kind, each
// inserted once, a block inserted at half scale and turned by 30 degrees,
// and a block that inserts another. Read and written again, ezdxf finds
// every INSERT where it was, with the same kinds of entities, open or
// closed, of the same widths and with the same extents.
TEST_F(DxfBlocksTest, AReadDrawingWrittenAgainReadsInEzdxfAsTheOriginal) {
  const std::string original = DxfData + "blocks.dxf";
  std::vector<TEzdxfInsert> want;
  ASSERT_TRUE(ReadWithEzdxf(original, dir, want));
  ASSERT_EQ(want.size(), 14u);
  ASSERT_TRUE(dxf->LoadDXF_TVectLayer(original, cam, 0, 0, uInch, nullptr, ccASCII));
  // Nothing of it is left unread.
  for (const std::string& l : log) EXPECT_EQ(l.find("Skipped"), std::string::npos) << l;

  const std::string fn = dir.File("again.dxf");
  ASSERT_TRUE(dxf->SaveDXF_TVectCam(fn, cam, 0, 0, false, nullptr));
  std::vector<TEzdxfInsert> got;
  ASSERT_TRUE(ReadWithEzdxf(fn, dir, got));
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const std::string what = "INSERT " + std::to_string(i);
    EXPECT_EQ(got[i].Entities, want[i].Entities) << what;
    ExpectNear(got[i].At, want[i].At, 1e-6, what);
    ExpectNear(got[i].Min, want[i].Min, 1e-4, what);
    ExpectNear(got[i].Max, want[i].Max, 1e-4, what);
  }
}

// A block that inserts a block holds a placed copy of it, whether that block
// comes before or after it; an INSERT that leads back into its own block or
// names no block is logged and left out, and the rest of the block is read.
TEST_F(DxfBlocksTest, InsertsInsideBlocksAreReadOrLogged) {
  using TGroups = std::vector<std::pair<int, std::string>>;
  auto block = [](const std::string& name, const TGroups& body) {
    TGroups g = {{0, "BLOCK"}, {2, name}};
    g.insert(g.end(), body.begin(), body.end());
    g.push_back({0, "ENDBLK"});
    return g;
  };
  const TGroups unitLine = {{0, "LINE"}, {10, "0.0"}, {20, "0.0"}, {11, "1.0"}, {21, "0.0"}};
  auto insert = [](const std::string& name, const TGroups& more = {}) {
    TGroups g = {{0, "INSERT"}, {2, name}, {10, "1.0"}, {20, "1.0"}};
    g.insert(g.end(), more.begin(), more.end());
    return g;
  };
  auto plus = [](TGroups a, const TGroups& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct TCase {
    const char* name;
    TGroups blocks;               // the BLOCKS section; block OUTER is flashed
    std::vector<TFPoint> ends;    // the line ends the flash draws, in order
    std::string logLine;          // empty: nothing logged about blocks
  };
  const std::vector<TCase> cases = {
      {"a block defined before", plus(block("IN", unitLine), block("OUTER", insert("IN"))), {{1, 1}, {2, 1}}, ""},
      {"a block defined after", plus(block("OUTER", insert("IN")), block("IN", unitLine)), {{1, 1}, {2, 1}}, ""},
      {"turned and scaled", plus(block("IN", unitLine), block("OUTER", insert("IN", {{41, "2.0"}, {42, "2.0"},
                                                                                      {50, "90.0"}}))),
       {{1, 1}, {1, 3}}, ""},
      {"two levels", plus(plus(block("IN", unitLine), block("MID", insert("IN"))), block("OUTER", insert("MID"))),
       {{2, 2}, {3, 2}}, ""},
      {"itself", block("OUTER", plus(unitLine, insert("OUTER"))), {{0, 0}, {1, 0}},
       "   Block OUTER: INSERT of OUTER not read (it contains this block)"},
      {"a block that inserts it", plus(block("OUTER", plus(unitLine, insert("B"))), block("B", insert("OUTER"))),
       {{0, 0}, {1, 0}}, "   Block B: INSERT of OUTER not read (it contains this block)"},
      {"no such block", block("OUTER", plus(unitLine, insert("NONE"))), {{0, 0}, {1, 0}},
       "   Block OUTER: INSERT of NONE not read (no such block)"},
  };
  for (const TCase& c : cases) {
    log.clear();
    TGroups g = {{0, "SECTION"}, {2, "HEADER"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"}};
    g.insert(g.end(), c.blocks.begin(), c.blocks.end());
    g.insert(g.end(), {{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}, {2, "OUTER"}, {10, "0.0"},
                       {20, "0.0"}, {0, "ENDSEC"}, {0, "EOF"}});
    std::string text;
    for (const auto& [code, value] : g) text += std::to_string(code) + "\n" + value + "\n";
    ASSERT_TRUE(LoadText(text)) << c.name;
    // The flash's group, nested groups walked through: its line ends.
    const TVectObject* flash = nullptr;
    for (TLayerBlock& lb : Layer().LyrBlocks)
      for (TBooleanLayer& bl : lb.lbBooleanLayers)
        if (!flash) flash = bl.BLyrObjects.head();
    ASSERT_NE(flash, nullptr) << c.name << ::testing::PrintToString(log);
    std::vector<TFPoint> ends;
    std::function<void(const TVectSymbol&)> walk = [&](const TVectSymbol& s) {
      if (s.srSymbTp == stSymbolGroup)
        for (const TVectSymbol& m : s.Group().SymbolGrp) walk(m);
      else if (s.srSymbTp == stRndLine)
        ends.insert(ends.end(), {s.Line().lineSXY, s.Line().lineEXY});
    };
    walk(Layer().LyrVectSymbols.at(static_cast<std::size_t>(flash->objVectSymbId)));
    ASSERT_EQ(ends.size(), c.ends.size()) << c.name;
    for (std::size_t k = 0; k < ends.size(); ++k) ExpectNear(ends[k], c.ends[k], 1e-9, c.name);
    const bool blockLines = std::any_of(log.begin(), log.end(), [](const std::string& l) {
      return l.find("   Block ") == 0 || l.find("Skipped INSERT") != std::string::npos;
    });
    if (std::string(c.logLine).empty()) {
      EXPECT_FALSE(blockLines) << c.name << ::testing::PrintToString(log);
    } else {
      EXPECT_TRUE(Logged(c.logLine)) << c.name << ::testing::PrintToString(log);
      EXPECT_TRUE(Logged("   Skipped INSERT: 1")) << c.name;
    }
  }
}

// The outline points the model draws a flash with: its symbol scaled in its
// own axes about its origin (a missing factor is 1; unequal factors stretch
// circles into ellipses), decoded, placed by the
// flash's own placement and then by its block's placement (layer 0 of
// aStep).
std::vector<TFPoint> ModelOutline(TVectCam& cam, const TVectObject& obj, const TStepRepeat* block,
                                  int32_t aStep = 0) {
  TVectLayer& layer = cam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers[0];
  TVectSymbol s;
  TVectManager::Assign_TVectSymbol(s, layer.LyrVectSymbols.at(static_cast<std::size_t>(obj.objVectSymbId)),
                                   std::string(), false);
  const TFPoint scale = obj.Shape().oScaleXY;
  lumitra::ScaleSymbolAsDrawn(s, scale.X == 0.0 ? 1.0 : scale.X, scale.Y == 0.0 ? 1.0 : scale.Y, layer.LyrDataUnit);
  TConstFPoints& buffer = SharedFPoints();
  TDynIntegers& starts = SharedPolygonStartIDs();
  TDynIslandHoles flags;
  int32_t n = 0;
  bool holes = false;
  const int32_t step = aStep, lyr = 0;
  EXPECT_TRUE(TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(s, layer.LyrDataUnit, buffer, flags, starts, n,
                                                                 holes, false, false, &cam, &step, &lyr, true, 0));
  TVectSymbol unused;
  TStepRepeat own;
  TVectManager::TVectobjectToTVectSymbol(obj, layer.LyrVectSymbols, unused, own);
  std::vector<TFPoint> out;
  for (int32_t i = 0; i < n; ++i) {
    TFPoint p = TM2dStepRepeater::GetStepRepeatXY1(buffer[static_cast<std::size_t>(i)], own);
    if (block) p = TM2dStepRepeater::GetStepRepeatXY1(p, *block);
    out.push_back(p);
  }
  return out;
}

// Flashes under every combination of the symbol's own turn, the flash's
// turn and mirror, an equal or unequal scale, a group inside a group and a
// turning or mirroring block placement: ezdxf expands each INSERT into the
// outline points the model draws.
TEST_F(DxfBlocksTest, FlashesDrawWhereTheModelDrawsThemUnderEveryTurnMirrorAndScale) {
  const TVectSymbol triangle = Polygon({{0, 0}, {2, 0}, {0, 1}, {0, 0}});
  TVectSymbol nested = Group({Group({triangle}, "inner"), Rect(0.5, 0.25)}, "outer");
  struct TCase {
    const char* name;
    TVectSymbol symbol;
    TStepRepeat own;              // the flash's turn and mirror
    TFPoint scale;                // 0: none
    std::optional<TStepRepeat> block;  // the block's placement
  };
  const std::vector<TCase> cases = {
      {"unequal scale", Rect(1.0, 0.5), {}, {2.0, 0.5}, std::nullopt},
      {"unequal scale, turned", Rect(1.0, 0.5), Placement(0, 0, 30.0), {2.0, 0.5}, std::nullopt},
      {"unequal scale, quarter turn", triangle, Placement(0, 0, 90.0), {2.0, 0.5}, std::nullopt},
      {"unequal scale, mirrored", triangle, Placement(0, 0, 0.0, true), {2.0, 0.5}, std::nullopt},
      {"unequal scale, turned and mirrored", triangle, Placement(0, 0, 30.0, true), {0.5, 2.0}, std::nullopt},
      {"turned symbol, unequal scale", Rect(1.0, 0.5, 30.0), {}, {2.0, 0.5}, std::nullopt},
      {"turned symbol, turned flash, unequal scale", Rect(1.0, 0.5, 30.0), Placement(0, 0, 45.0), {2.0, 0.5},
       std::nullopt},
      {"turned symbol, mirrored flash, equal scale", Rect(1.0, 0.5, 30.0), Placement(0, 0, 0.0, true),
       {1.5, 1.5}, std::nullopt},
      {"equal scale, turned", triangle, Placement(0, 0, 30.0), {1.5, 1.5}, std::nullopt},
      {"one factor missing, turned", triangle, Placement(0, 0, 30.0), {0.0, 2.0}, std::nullopt},
      {"nested group, unequal scale, turned", nested, Placement(0, 0, 30.0), {2.0, 0.5}, std::nullopt},
      {"block placement turns and mirrors, unequal scale", triangle, Placement(0, 0, 30.0), {2.0, 0.5},
       Placement(3, 4, 90.0, true)},
      {"nested group in a turned block placement", nested, {}, {1.5, 1.5}, Placement(0, 0, 60.0)},
      {"nested group, mirrored block, unequal scale", nested, Placement(0, 0, 45.0), {0.5, 2.0},
       Placement(1, 1, 0.0, true)},
  };
  TLayerBuilder b(Layer());
  std::vector<TVectObject> flashes;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (i > 0) b.NewBlock();
    if (cases[i].block) b.Block().lbStepRepeats.push_back(*cases[i].block);
    const int32_t id = b.AddSymbol(cases[i].symbol);
    TVectObject flash = ShapeAt(10.0 * static_cast<double>(i), 5.0, cases[i].own);
    flash.Shape().oScaleXY = cases[i].scale;
    flash.objVectSymbId = id;
    b.Add(id, flash);
    flashes.push_back(flash);
  }
  const std::string fn = dir.File("scaled.dxf");
  ASSERT_TRUE(dxf->SaveDXF_TVectCam(fn, cam, 0, 0, false, nullptr));
  TEzdxfExpanded read;
  ASSERT_TRUE(ExpandWithEzdxf(fn, dir, read));
  ASSERT_EQ(read.Points.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::vector<TFPoint> want = ModelOutline(cam, flashes[i], cases[i].block ? &*cases[i].block : nullptr);
    ExpectSamePointSets(read.Points[i], want, 1e-5, cases[i].name);
  }
}

// A child step placed turned and mirrored: its flashes, scaled unequally,
// turned, and groups of groups among them, are drawn where the model draws
// them.
TEST_F(DxfBlocksTest, FlashesOfAChildStepDrawWhereTheModelDrawsThem) {
  const TVectSymbol triangle = Polygon({{0, 0}, {2, 0}, {0, 1}, {0, 0}});
  struct TCase {
    const char* name;
    TStepRepeat child;  // the child step's placement
    TVectSymbol symbol;
    TStepRepeat own;
    TFPoint scale;
  };
  const std::vector<TCase> cases = {
      {"child turned, flash scaled", Placement(10, 0, 90.0), triangle, {}, {2.0, 0.5}},
      {"child mirrored, flash turned and scaled", Placement(10, 0, 0.0, true), triangle, Placement(0, 0, 30.0),
       {2.0, 0.5}},
      {"child turned and mirrored, turned symbol", Placement(0, 10, 30.0, true), Rect(1.0, 0.5, 30.0),
       Placement(0, 0, 45.0), {0.5, 2.0}},
      {"child turned, nested group scaled", Placement(5, 5, 60.0),
       Group({Group({triangle}, "inner"), Rect(0.5, 0.25)}, "outer"), Placement(0, 0, 30.0), {2.0, 0.5}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TVectCam job;
    TVectLayer& parent = NewLayer(job, 0, "L", vtNewCreated);
    parent.LyrBlocks.emplace_back();
    TVectLayer& child = NewLayer(job, 1, "L");
    TLayerBuilder cb(child);
    const int32_t id = cb.AddSymbol(c.symbol);
    TVectObject flash = ShapeAt(1.0, 2.0, c.own);
    flash.Shape().oScaleXY = c.scale;
    flash.objVectSymbId = id;
    cb.Add(id, flash);
    TChildStepRepeat rep;
    rep.srChildStepName = job.CamSteps[1].StepName;
    rep.srParentStepName = job.CamSteps[0].StepName;
    rep.srStepRepeats.push_back(c.child);
    job.CamSteps[0].StepChildSteps.push_back(rep);
    const std::string fn = dir.File("child.dxf");
    ASSERT_TRUE(dxf->SaveDXF_TVectCam(fn, job, 0, 0, true, nullptr));
    TEzdxfExpanded read;
    ASSERT_TRUE(ExpandWithEzdxf(fn, dir, read));
    ASSERT_EQ(read.Points.size(), 1u);
    ExpectSamePointSets(read.Points[0], ModelOutline(job, flash, &c.child, 1), 1e-5, c.name);
  }
}

// The depth of the nesting below a block, as ezdxf reads it.
int NestingDepth(const TEzdxfExpanded& e, const std::string& block, int guard = 0) {
  const auto it = e.Nests.find(block);
  if (it == e.Nests.end() || guard > 1000) return 0;
  int depth = 0;
  for (const std::string& inner : it->second) depth = std::max(depth, 1 + NestingDepth(e, inner, guard + 1));
  return depth;
}

// A group of groups is written as blocks that insert blocks, as deep as it
// is nested: ezdxf finds the nesting and draws the outlines the model
// draws, and our reader reads the file back into the same groups.
TEST_F(DxfBlocksTest, GroupsInsideGroupsAreBlocksThatInsertBlocks) {
  auto chain = [](int aDepth) {
    TVectSymbol s = Group({Square(0, 0, 1, 1)}, "level0");
    for (int d = 1; d <= aDepth; ++d) {
      TVectSymbol leaf = Square(d, 0, d + 1, 1);
      s = Group({s, leaf}, "level" + std::to_string(d));
    }
    return s;
  };
  auto renamed = [](TVectSymbol s, const std::string& aName) {
    s.srName = aName;
    return s;
  };
  TVectSymbol moved = chain(0);
  TVectEditor::Shift_TVectSymbol(moved, 3.0, 4.0);
  struct TCase {
    const char* name;
    TVectSymbol symbol;
    TStepRepeat own;
    int depth;                 // blocks below the flashed one
    std::vector<int32_t> shares;  // the cases whose symbol's blocks it inserts
  };
  const std::vector<TCase> cases = {
      {"flat group", chain(0), Placement(0, 0, 30.0), 0, {}},
      {"one level, a copy of the flat group", chain(1), Placement(0, 0, 30.0), 1, {0}},
      {"two levels beside a member", Group({chain(1), Square(5, 5, 6, 6), chain(0)}, "two"), Placement(0, 0, 30.0),
       2, {1, 0}},
      {"a moved copy, flashed turned and mirrored", Group({moved}, "moved"), Placement(0, 0, 90.0, true), 1, {0}},
      {"a copy under another name", Group({renamed(chain(0), "other")}, "renamed"), Placement(0, 0, 30.0), 1, {}},
      {"forty levels", chain(40), Placement(0, 0, 30.0), 40, {}},
      {"a group holding only a group of its own name", Group({Group({Square(0, 0, 1, 1)}, "self")}, "self"),
       Placement(0, 0, 30.0), 1, {}},
  };
  TLayerBuilder b(Layer());
  std::vector<TVectObject> flashes;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const int32_t id = b.AddSymbol(cases[i].symbol);
    TVectObject flash = ShapeAt(100.0 * static_cast<double>(i), 0.0, cases[i].own);
    flash.objVectSymbId = id;
    b.Add(id, flash);
    flashes.push_back(flash);
  }
  const std::string fn = dir.File("nested.dxf");
  ASSERT_TRUE(dxf->SaveDXF_TVectCam(fn, cam, 0, 0, false, nullptr));
  TEzdxfExpanded read;
  ASSERT_TRUE(ExpandWithEzdxf(fn, dir, read));
  ASSERT_EQ(read.Points.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(NestingDepth(read, read.InsertNames[i]), cases[i].depth) << cases[i].name;
    ExpectSamePointSets(read.Points[i], ModelOutline(cam, flashes[i], nullptr), 1e-5, cases[i].name);
    // A copy of a group of the table inserts that group's block, under the
    // flash's turn; any other nested group has a block of its own.
    const std::vector<std::string>& nests = read.Nests[read.InsertNames[i]];
    for (int32_t j : cases[i].shares) {
      const std::string shared =
          lumitra::DxfBlockName(cases[static_cast<std::size_t>(j)].symbol, 0, 0, &cases[i].own, j);
      EXPECT_NE(std::find(nests.begin(), nests.end(), shared), nests.end())
          << cases[i].name << ": " << shared << " in " << ::testing::PrintToString(nests);
    }
    if (cases[i].shares.empty()) {
      for (const std::string& n : nests)
        EXPECT_EQ(std::find(read.InsertNames.begin(), read.InsertNames.end(), n), read.InsertNames.end())
            << cases[i].name << ": " << n;
    }
  }

  // Read back by our reader: the same groups, nested as deep, with the same
  // extents.
  TVectCam back;
  NewLayer(back, 0, "L");
  ASSERT_TRUE(dxf->LoadDXF_TVectLayer(fn, back, 0, 0, uInch, nullptr, ccASCII));
  std::function<int(const TVectSymbol&)> depth = [&](const TVectSymbol& s) {
    int d = 0;
    if (s.srSymbTp == stSymbolGroup)
      for (const TVectSymbol& m : s.Group().SymbolGrp)
        if (m.srSymbTp == stSymbolGroup) d = std::max(d, 1 + depth(m));
    return d;
  };
  std::vector<const TVectObject*> objs;
  for (TLayerBlock& lb : back.CamSteps[0].StepLayers[0].LyrBlocks)
    for (TBooleanLayer& bl : lb.lbBooleanLayers)
      for (const TVectObject& o : bl.BLyrObjects) objs.push_back(&o);
  ASSERT_EQ(objs.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    TVectSymbol& got = back.CamSteps[0].StepLayers[0].LyrVectSymbols.at(static_cast<std::size_t>(objs[i]->objVectSymbId));
    // The flash's turn is in its block: the read group holds the turned
    // outlines.
    EXPECT_EQ(depth(got), cases[i].depth) << cases[i].name;
    std::vector<TFPoint> gotPoints = ModelOutline(back, *objs[i], nullptr);
    ExpectSamePointSets(gotPoints, ModelOutline(cam, flashes[i], nullptr), 1e-5, cases[i].name);
  }
}

// blocks.dxf read and written again keeps its nesting: the block that
// inserts a block inserts the block that block was written as (the one its
// own INSERT names), and every INSERT expands into the same points in
// ezdxf.
TEST_F(DxfBlocksTest, AReadDrawingWrittenAgainKeepsItsNesting) {
  const std::string original = DxfData + "blocks.dxf";
  TEzdxfExpanded want;
  ASSERT_TRUE(ExpandWithEzdxf(original, dir, want));
  ASSERT_TRUE(dxf->LoadDXF_TVectLayer(original, cam, 0, 0, uInch, nullptr, ccASCII));
  const std::string fn = dir.File("again.dxf");
  ASSERT_TRUE(dxf->SaveDXF_TVectCam(fn, cam, 0, 0, false, nullptr));
  TEzdxfExpanded got;
  ASSERT_TRUE(ExpandWithEzdxf(fn, dir, got));
  ASSERT_EQ(got.InsertNames.size(), want.InsertNames.size());
  int nestedSeen = 0;
  for (std::size_t i = 0; i < want.InsertNames.size(); ++i) {
    const std::string what = "INSERT " + std::to_string(i) + " of " + want.InsertNames[i];
    ExpectSamePointSets(got.Points[i], want.Points[i], 1e-5, what);
    const std::vector<std::string>& inner = want.Nests[want.InsertNames[i]];
    const std::vector<std::string>& written = got.Nests[got.InsertNames[i]];
    ASSERT_EQ(written.size(), inner.size()) << what;
    for (std::size_t k = 0; k < inner.size(); ++k) {
      ++nestedSeen;
      // The block the inner block became: the one its own INSERT names.
      const auto own = std::find(want.InsertNames.begin(), want.InsertNames.end(), inner[k]);
      ASSERT_NE(own, want.InsertNames.end()) << what;
      EXPECT_EQ(written[k], got.InsertNames[static_cast<std::size_t>(own - want.InsertNames.begin())]) << what;
    }
  }
  EXPECT_EQ(nestedSeen, 1);

  // Read again by our reader: the same objects.
  TVectCam again;
  NewLayer(again, 0, "L");
  ASSERT_TRUE(dxf->LoadDXF_TVectLayer(fn, again, 0, 0, uInch, nullptr, ccASCII));
  auto objects = [](TVectCam& c) {
    std::vector<const TVectObject*> out;
    for (TLayerBlock& lb : c.CamSteps[0].StepLayers[0].LyrBlocks)
      for (TBooleanLayer& bl : lb.lbBooleanLayers)
        for (const TVectObject& o : bl.BLyrObjects) out.push_back(&o);
    return out;
  };
  const std::vector<const TVectObject*> a = objects(cam), b = objects(again);
  ASSERT_EQ(b.size(), a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::string what = "object " + std::to_string(i);
    ASSERT_EQ(b[i]->ObjType, a[i]->ObjType) << what;
    if (a[i]->ObjType != otShape) continue;
    TVectSymbol& sa = cam.CamSteps[0].StepLayers[0].LyrVectSymbols.at(static_cast<std::size_t>(a[i]->objVectSymbId));
    TVectSymbol& sb = again.CamSteps[0].StepLayers[0].LyrVectSymbols.at(static_cast<std::size_t>(b[i]->objVectSymbId));
    EXPECT_EQ(sb.srSymbTp, sa.srSymbTp) << what;
    // Placed where it was drawn (a turn may have gone into the symbol).
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    ASSERT_TRUE(TVectQueryer::GetMinMax_TVectObject(*a[i], cam.CamSteps[0].StepLayers[0].LyrVectSymbols, x0, y0, x1,
                                                    y1, uInch, &cam, nullptr, nullptr));
    ASSERT_TRUE(TVectQueryer::GetMinMax_TVectObject(*b[i], again.CamSteps[0].StepLayers[0].LyrVectSymbols, u0, v0,
                                                    u1, v1, uInch, &again, nullptr, nullptr));
    ExpectNear({u0, v0}, {x0, y0}, 1e-5, what);
    ExpectNear({u1, v1}, {x1, y1}, 1e-5, what);
  }
}

// ezdxf's extents of a drawing's model space, and its header's $EXTMIN and
// $EXTMAX when it states them (ezdxf_extents.py).
struct TEzdxfExtents {
  TFPoint Min, Max;
  std::optional<std::pair<TFPoint, TFPoint>> Header;
};

bool ExtentsByEzdxf(const std::string& dxfFile, const TTempFolder& temp, TEzdxfExtents& out) {
  out = {};
  std::vector<std::string> lines;
  if (!RunEzdxf("ezdxf_extents.py", dxfFile, temp, lines)) return false;
  bool found = false;
  for (const std::string& line : lines) {
    std::istringstream s(line);
    std::string word;
    TFPoint lo, hi;
    s >> word >> lo.X >> lo.Y >> hi.X >> hi.Y;
    if (word == "extents") {
      out.Min = lo;
      out.Max = hi;
      found = true;
    } else if (word == "header") {
      out.Header = std::make_pair(lo, hi);
    }
  }
  EXPECT_TRUE(found) << "ezdxf reported no extents";
  return found;
}

// inserts_of_plain_lines.dxf inserts a block of lines unscaled, at half
// scale turned by -135 degrees and turned by 45, and a block of a closed
// poly-line at twice its size. The layer read from it has the box ezdxf
// gives the drawing, every insert measured at its scale and turn; the DXF
// written from it states that box in its header, and ezdxf finds the
// written drawing in it.
TEST_F(DxfBlocksTest, ExtentsOfScaledAndTurnedInsertsAreTheBoxEzdxfGives) {
  const std::string original = DxfData + "inserts_of_plain_lines.dxf";
  TEzdxfExtents want;
  ASSERT_TRUE(ExtentsByEzdxf(original, dir, want));
  ASSERT_TRUE(dxf->LoadDXF_TVectLayer(original, cam, 0, 0, uMM, nullptr, ccASCII));
  TVectLayer& lyr = Layer();
  ASSERT_EQ(lyr.LyrDataUnit, uMM);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(TVectQueryer::GetMinMax_TVectLayer(lyr, x0, y0, x1, y1, lyr.LyrDataUnit, &cam, nullptr, nullptr,
                                                 nullptr));
  ExpectNear({x0, y0}, want.Min, 1e-9, "layer box, lower left");
  ExpectNear({x1, y1}, want.Max, 1e-9, "layer box, upper right");
  // The box the reader left in the layer is the same.
  ExpectNear({lyr.LyrMinMax.Left, lyr.LyrMinMax.Bottom}, want.Min, 1e-9, "stored box, lower left");
  ExpectNear({lyr.LyrMinMax.Right, lyr.LyrMinMax.Top}, want.Max, 1e-9, "stored box, upper right");

  const std::string fn = dir.File("written.dxf");
  ASSERT_TRUE(dxf->SaveDXF_TVectCam(fn, cam, 0, 0, false, nullptr));
  TEzdxfExtents written;
  ASSERT_TRUE(ExtentsByEzdxf(fn, dir, written));
  ASSERT_TRUE(written.Header.has_value());
  ExpectNear(written.Header->first, want.Min, 1e-6, "header $EXTMIN");
  ExpectNear(written.Header->second, want.Max, 1e-6, "header $EXTMAX");
  ExpectNear(written.Min, want.Min, 1e-6, "written drawing, lower left");
  ExpectNear(written.Max, want.Max, 1e-6, "written drawing, upper right");
}

// ---------------------------------------------------------------- base points and grids

// Drawings written group by group, of the entities of the oldest form
// (POLYLINE and VERTEX) that ezdxf reads without tables.
using TGroups = std::vector<std::pair<int, std::string>>;

std::string Num(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.12g", v);
  return b;
}

TGroups Plus(TGroups a, const TGroups& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string DrawingText(const TGroups& aBlocks, const TGroups& aEntities, const TGroups& aHeader = {}) {
  TGroups g = Plus(Plus({{0, "SECTION"}, {2, "HEADER"}}, aHeader), {{0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"}});
  g = Plus(Plus(g, aBlocks), {{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
  g = Plus(Plus(g, aEntities), {{0, "ENDSEC"}, {0, "EOF"}});
  std::string text;
  for (const auto& [code, value] : g) text += std::to_string(code) + "\n" + value + "\n";
  return text;
}

TGroups BlockGroups(const std::string& aName, const TFPoint& aBase, const TGroups& aBody) {
  TGroups g = {{0, "BLOCK"}, {8, "0"}, {2, aName}, {70, "0"}, {10, Num(aBase.X)}, {20, Num(aBase.Y)}, {30, "0.0"}};
  return Plus(Plus(g, aBody), {{0, "ENDBLK"}});
}

TGroups ArcGroups(const TFPoint& c, double r, double a0, double a1) {
  return {{0, "ARC"}, {8, "0"}, {10, Num(c.X)}, {20, Num(c.Y)}, {40, Num(r)}, {50, Num(a0)}, {51, Num(a1)}};
}

TGroups CircleGroups(const TFPoint& c, double r) {
  return {{0, "CIRCLE"}, {8, "0"}, {10, Num(c.X)}, {20, Num(c.Y)}, {40, Num(r)}};
}

TGroups LineGroups(const TFPoint& a, const TFPoint& b) {
  return {{0, "LINE"}, {8, "0"}, {10, Num(a.X)}, {20, Num(a.Y)}, {11, Num(b.X)}, {21, Num(b.Y)}};
}

// A closed outline through the points.
TGroups OutlineGroups(const std::vector<TFPoint>& aPoints) {
  TGroups g = {{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "1"}};
  for (const TFPoint& p : aPoints) g = Plus(g, {{0, "VERTEX"}, {8, "0"}, {10, Num(p.X)}, {20, Num(p.Y)}});
  return Plus(g, {{0, "SEQEND"}, {8, "0"}});
}

// Two outlines of no symmetry around aAt: every turn, mirror and scale shows
// in their six corners, which the model draws as its outline points.
TGroups MarkGroups(const TFPoint& aAt) {
  const auto at = [&](double x, double y) { return TFPoint{aAt.X + x, aAt.Y + y}; };
  return Plus(OutlineGroups({at(-1, -1), at(2, -1), at(-1, 1.5)}), OutlineGroups({at(0.5, 0), at(1, 2), at(3, 2.5)}));
}
constexpr std::size_t MarkCorners = 6;

struct TInsertCase {
  std::string Name;
  TFPoint At;
  TFPoint Scale{1.0, 1.0};
  double Deg = 0.0;
  int32_t Columns = 1, Rows = 1;
  double ColumnSpacing = 0.0, RowSpacing = 0.0;
  bool PlaneDown = false;  // extrusion (0, 0, -1): the plane seen from below
};

TGroups InsertGroups(const TInsertCase& i) {
  TGroups g = {{0, "INSERT"}, {8, "0"}, {2, i.Name}, {10, Num(i.At.X)}, {20, Num(i.At.Y)}};
  if (i.Scale.X != 1.0 || i.Scale.Y != 1.0) g = Plus(g, {{41, Num(i.Scale.X)}, {42, Num(i.Scale.Y)}});
  if (i.Deg != 0.0) g = Plus(g, {{50, Num(i.Deg)}});
  if (i.Columns != 1 || i.Rows != 1)
    g = Plus(g, {{70, std::to_string(i.Columns)}, {71, std::to_string(i.Rows)}, {44, Num(i.ColumnSpacing)},
                 {45, Num(i.RowSpacing)}});
  if (i.PlaneDown) g = Plus(g, {{210, "0.0"}, {220, "0.0"}, {230, "-1.0"}});
  return g;
}

// Every place the objects of a block stand at: each placement, one of a
// grid spread into its copies, copy (i, j) i and j pitches from the first
// along the world axes; a block without placements stands once, as drawn.
std::vector<std::optional<TStepRepeat>> BlockCopies(const TLayerBlock& aBlock) {
  if (aBlock.lbStepRepeats.empty()) return {std::nullopt};
  std::vector<std::optional<TStepRepeat>> out;
  for (const TStepRepeat& r : aBlock.lbStepRepeats)
    for (int32_t i = 0; i < std::max(r.srNX, 1); ++i)
      for (int32_t j = 0; j < std::max(r.srNY, 1); ++j) {
        TStepRepeat copy = r;
        copy.srNX = copy.srNY = 1;
        copy.srDX = copy.srDY = 0.0;
        copy.srShiftXY = {r.srShiftXY.X + i * r.srDX, r.srShiftXY.Y + j * r.srDY};
        out.push_back(copy);
      }
  return out;
}

// The outline points the model draws every flash of layer 0 with, one list
// per copy, with the name of the flash's symbol.
struct TModelCopy {
  std::string Symbol;
  std::vector<TFPoint> Points;
};
std::vector<TModelCopy> ModelCopies(TVectCam& cam) {
  std::vector<TModelCopy> out;
  TVectLayer& layer = cam.CamSteps[0].StepLayers[0];
  for (TLayerBlock& lb : layer.LyrBlocks)
    for (const std::optional<TStepRepeat>& copy : BlockCopies(lb))
      for (TBooleanLayer& bl : lb.lbBooleanLayers)
        for (const TVectObject& o : bl.BLyrObjects)
          if (o.ObjType == otShape)
            out.push_back({layer.LyrVectSymbols.at(static_cast<std::size_t>(o.objVectSymbId)).srName.value_or(""),
                           ModelOutline(cam, o, copy ? &*copy : nullptr)});
  return out;
}

std::vector<TFPoint> Joined(const std::vector<std::vector<TFPoint>>& aLists) {
  std::vector<TFPoint> all;
  for (const std::vector<TFPoint>& l : aLists) all.insert(all.end(), l.begin(), l.end());
  return all;
}

// The copies of the model's flashes of one symbol, each copy's points.
std::vector<std::vector<TFPoint>> CopiesOf(const std::vector<TModelCopy>& aCopies, const std::string& aSymbol) {
  std::vector<std::vector<TFPoint>> out;
  for (const TModelCopy& c : aCopies)
    if (c.Symbol == aSymbol) out.push_back(c.Points);
  return out;
}

// The points ezdxf draws of the INSERTs of a file our writer wrote, by the
// symbol their blocks were written for (the block name up to its first
// "_").
std::map<std::string, std::vector<TFPoint>> WrittenPointsBySymbol(const TEzdxfExpanded& e) {
  std::map<std::string, std::vector<TFPoint>> out;
  for (std::size_t i = 0; i < e.InsertNames.size(); ++i) {
    std::vector<TFPoint>& to = out[e.InsertNames[i].substr(0, e.InsertNames[i].find('_'))];
    to.insert(to.end(), e.Points[i].begin(), e.Points[i].end());
  }
  return out;
}

// A drawing as ezdxf draws it, as our reader reads it into layer 0 of cam,
// and as ezdxf draws the file our writer writes of that layer.
struct TThreeReadings {
  TEzdxfExpanded Source;
  std::vector<TModelCopy> Model;
  std::map<std::string, std::vector<TFPoint>> Written;  // by symbol
};
bool ReadThreeWays(const std::string& aText, TVectCam& cam, TVectDXFManager& dxf, const TTempFolder& dir,
                   TThreeReadings& out) {
  const std::string source = dir.File("source.dxf");
  std::ofstream(source, std::ios::binary) << aText;
  if (!ExpandWithEzdxf(source, dir, out.Source)) return false;
  if (!dxf.LoadDXF_TVectLayer(source, cam, 0, 0, uInch, nullptr, ccASCII)) {
    ADD_FAILURE() << "not read: " << source;
    return false;
  }
  out.Model = ModelCopies(cam);
  const std::string written = dir.File("written.dxf");
  if (!dxf.SaveDXF_TVectCam(written, cam, 0, 0, false, nullptr)) {
    ADD_FAILURE() << "not written: " << written;
    return false;
  }
  TEzdxfExpanded again;
  if (!ExpandWithEzdxf(written, dir, again)) return false;
  out.Written = WrittenPointsBySymbol(again);
  return true;
}

// INSERT i of the drawing, of the block read as symbol aSymbol: the model's
// flashes of the symbol and the written file's INSERTs of it draw it where
// ezdxf draws it.
void ExpectDrawnWhereEzdxfDrawsIt(TThreeReadings& r, std::size_t i, const std::string& aSymbol) {
  ExpectSamePointSets(Joined(CopiesOf(r.Model, aSymbol)), r.Source.Points.at(i), 1e-6, aSymbol + " in the model");
  ExpectSamePointSets(r.Written[aSymbol], r.Source.Points.at(i), 1e-5, aSymbol + " written");
}

// The points of the entities of one kind ezdxf draws, of every INSERT.
std::vector<TFPoint> PointsOfKind(const TEzdxfExpanded& e, const std::string& aKind) {
  std::vector<TFPoint> out;
  for (std::size_t i = 0; i < e.Points.size(); ++i)
    for (std::size_t k = 0; k < e.Points[i].size(); ++k)
      if (e.Kinds[i][k] == aKind) out.push_back(e.Points[i][k]);
  return out;
}

TFPoint BoxCentre(const std::vector<TFPoint>& pts) {
  TFPoint lo = pts.at(0), hi = pts.at(0);
  for (const TFPoint& p : pts) {
    lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y)};
    hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y)};
  }
  return {(lo.X + hi.X) / 2.0, (lo.Y + hi.Y) / 2.0};
}

// The fixture holds a block whose base point is (5, 5), inserted as drawn,
// turned a quarter and as a grid of 4 columns and 3 rows: every pad is
// centred where ezdxf centres it (the first on the origin), the layer's
// extents are ezdxf's, also with the reader's conversions of poly-lines on
// and in another unit, and the file written again draws every copy where
// the source has it.
TEST_F(DxfBlocksTest, BlockBasePointsAndGridsOfTheFixtureLandWhereEzdxfDrawsThem) {
  const std::string fixture = DxfData + "base_point_and_grid.dxf";
  TEzdxfExpanded want;
  ASSERT_TRUE(ExpandWithEzdxf(fixture, dir, want));
  ASSERT_TRUE(want.HasExtents);
  // The pads' centres are the centres of their circles.
  const std::vector<TFPoint> centres = PointsOfKind(want, "CIRCLE");
  ASSERT_EQ(centres.size(), 14u);

  struct TCase {
    const char* name;
    bool convert;              // the reader's poly-line conversions
    const TValueUnit* assign;  // the unit the layer is brought into
  };
  const TValueUnit inch = uInch;
  const std::vector<TCase> cases = {
      {"as read", false, nullptr}, {"poly-lines converted", true, nullptr}, {"brought into inches", false, &inch}};
  for (const TCase& c : cases) {
    dxf->SetConvertXXXPolyLineToXXXPolygon(c.convert);
    dxf->SetConvertToSolidPolygon(c.convert);
    TVectCam job;
    NewLayer(job, 0, "L");
    ASSERT_TRUE(dxf->LoadDXF_TVectLayer(fixture, job, 0, 0, uMM, c.assign, ccASCII)) << c.name;
    TVectLayer& layer = job.CamSteps[0].StepLayers[0];
    double factor = 1.0;
    TM2dUnitSwitcher::UnitSwitchFromA2B(1.0, uMM, layer.LyrDataUnit, factor);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const int32_t step = 0, lyr = 0;
    ASSERT_TRUE(TVectQueryer::GetMinMax_TVectLayer(layer, x0, y0, x1, y1, layer.LyrDataUnit, &job, &step, &lyr,
                                                   nullptr));
    ExpectNear({x0, y0}, {want.ExtMin.X * factor, want.ExtMin.Y * factor}, 1e-6, c.name);
    ExpectNear({x1, y1}, {want.ExtMax.X * factor, want.ExtMax.Y * factor}, 1e-6, c.name);
    std::vector<TFPoint> got;
    for (const TModelCopy& copy : ModelCopies(job)) {
      const TFPoint m = BoxCentre(copy.Points);
      got.push_back({m.X / factor, m.Y / factor});
    }
    EXPECT_EQ(got.size(), centres.size()) << c.name;
    ExpectSamePointSets(got, centres, 1e-6, std::string(c.name) + ": pad centres");
  }

  dxf->SetConvertXXXPolyLineToXXXPolygon(false);
  dxf->SetConvertToSolidPolygon(false);
  ASSERT_TRUE(dxf->LoadDXF_TVectLayer(fixture, cam, 0, 0, uMM, nullptr, ccASCII));
  const std::string fn = dir.File("again.dxf");
  ASSERT_TRUE(dxf->SaveDXF_TVectCam(fn, cam, 0, 0, false, nullptr));
  TEzdxfExpanded again;
  ASSERT_TRUE(ExpandWithEzdxf(fn, dir, again));
  ASSERT_TRUE(again.HasExtents);
  ExpectNear(again.ExtMin, want.ExtMin, 1e-5, "extents written");
  ExpectNear(again.ExtMax, want.ExtMax, 1e-5, "extents written");
  EXPECT_EQ(PointsOfKind(again, "CIRCLE").size(), centres.size());
  ExpectSamePointSets(PointsOfKind(again, "CIRCLE"), centres, 1e-5, "pad centres written");
  ExpectSamePointSets(Joined(again.Points), Joined(want.Points), 1e-5, "every point written");
}

// A block's base point lies on the insertion point, and the block scales,
// turns and mirrors about it: under every combination ezdxf draws each
// INSERT where the model draws its flash, and where the file written again
// draws it.
TEST_F(DxfBlocksTest, BlocksAreScaledTurnedAndMirroredAboutTheirBasePoints) {
  struct TCase {
    const char* name;
    TFPoint base;
    TFPoint scale;
    double deg;
    bool planeDown = false;
  };
  const std::vector<TCase> cases = {
      {"base point, as drawn", {5, 5}, {1, 1}, 0.0},
      {"turned about the base point", {5, 5}, {1, 1}, 30.0},
      {"scaled unequally", {-3, 2}, {2, 0.5}, 0.0},
      {"scaled unequally and turned", {-3, 2}, {2, 0.5}, 45.0},
      {"mirrored by a negative X scale", {5, 5}, {-1, 1}, 0.0},
      {"mirrored, scaled and turned", {2, -4}, {-1.5, 1.5}, 60.0},
      {"negative Y scale, turned", {2, -4}, {1, -2}, 30.0},
      {"both scales negative", {5, 5}, {-1, -1}, 0.0},
      {"plane seen from below, turned", {5, 5}, {1, 1}, 30.0, true},
      {"base point at the origin", {0, 0}, {1.5, 1.5}, 20.0},
  };
  TGroups blocks, entities;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string name = "B" + std::to_string(i);
    // The mark lies near the base point, not around the origin.
    blocks = Plus(blocks, BlockGroups(name, cases[i].base, MarkGroups({cases[i].base.X + 1, cases[i].base.Y})));
    const TFPoint at{10.0 * static_cast<double>(i), 3.0};
    entities =
        Plus(entities, InsertGroups({name, at, cases[i].scale, cases[i].deg, 1, 1, 0.0, 0.0, cases[i].planeDown}));
  }
  TThreeReadings read;
  ASSERT_TRUE(ReadThreeWays(DrawingText(blocks, entities), cam, *dxf, dir, read));
  ASSERT_EQ(read.Source.Points.size(), cases.size());
  ASSERT_EQ(read.Model.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ExpectDrawnWhereEzdxfDrawsIt(read, i, "B" + std::to_string(i));
  }
}

// An INSERT with columns and rows stands at every copy of its grid, which
// turns with the INSERT but is not scaled by it: for grids turned by any
// angle or by quarter turns, with negative spacings, of one row or column,
// under a scale, a mirror or a plane seen from below, and with an axis that
// gives one copy, ezdxf draws the copies where the model draws them, and
// where the file written again draws them.
TEST_F(DxfBlocksTest, GridInsertsStandAtEveryCopyWhereEzdxfDrawsThem) {
  struct TCase {
    const char* name;
    int32_t columns, rows;
    double columnSpacing, rowSpacing;
    double deg;
    TFPoint scale{1.0, 1.0};
    bool planeDown = false;
  };
  const std::vector<TCase> cases = {
      {"4 x 3 along the axes", 4, 3, 5.0, 4.0, 0.0},
      {"turned 30 degrees", 3, 2, 4.0, -3.0, 30.0},
      {"turned a quarter", 2, 3, 4.0, 3.0, 90.0},
      {"turned three quarters, negative spacings", 3, 2, -4.0, -3.0, 270.0},
      {"turned back a quarter", 3, 2, 4.0, 3.0, -90.0},
      {"half turn", 2, 2, 4.0, 3.0, 180.0},
      {"negative spacings", 3, 2, -4.0, -3.0, 0.0},
      {"one column of four rows", 1, 4, 0.0, 3.0, 0.0},
      {"one row of four columns", 4, 1, 3.0, 0.0, 0.0},
      {"one row of columns, turned", 4, 1, 3.0, 0.0, 25.0},
      {"scaled: the grid is not", 3, 2, 4.0, 3.0, 45.0, {2.0, 0.5}},
      {"mirrored by a negative scale", 3, 2, 4.0, 3.0, 30.0, {-1.0, 1.0}},
      {"both scales negative, quarter turn", 3, 2, 4.0, 3.0, 90.0, {-1.0, -1.0}},
      {"plane seen from below", 3, 2, 4.0, 3.0, 30.0, {1.0, 1.0}, true},
      {"plane seen from below, quarter turn", 3, 2, 4.0, -3.0, 90.0, {1.0, 1.0}, true},
      {"a column spacing of 0: one column", 3, 2, 0.0, 3.0, 0.0},
      {"counts of 0: one copy", 0, 0, 4.0, 3.0, 30.0},
  };
  // One block a case, each inserted once, far from the others.
  TGroups blocks, entities;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    const std::string name = "G" + std::to_string(i);
    blocks = Plus(blocks, BlockGroups(name, {1, 2}, MarkGroups({2, 2})));
    const TFPoint at{7.0 + 100.0 * static_cast<double>(i), -3.0};
    entities = Plus(entities, InsertGroups({name, at, c.scale, c.deg, c.columns, c.rows, c.columnSpacing,
                                            c.rowSpacing, c.planeDown}));
  }
  TThreeReadings read;
  ASSERT_TRUE(ReadThreeWays(DrawingText(blocks, entities), cam, *dxf, dir, read));
  ASSERT_EQ(read.Source.Points.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string name = "G" + std::to_string(i);
    ExpectDrawnWhereEzdxfDrawsIt(read, i, name);
    // As many copies.
    const std::size_t copies = read.Source.Points[i].size() / MarkCorners;
    EXPECT_EQ(CopiesOf(read.Model, name).size(), copies);
    EXPECT_EQ(read.Written[name].size(), copies * MarkCorners);
  }
}

// A block that inserts a block with a base point, or a grid of one, holds
// the copies where ezdxf draws them, whether the inner block comes before
// or after it and whether the outer block is placed once or as a grid.
TEST_F(DxfBlocksTest, BlocksInsideBlocksKeepTheirBasePointsAndGrids) {
  const TInsertCase inner{"IN", {3.0, 1.0}, {1.5, 1.5}, 30.0};
  const TInsertCase innerGrid{"IN", {3.0, 1.0}, {1.5, 1.5}, 20.0, 2, 3, 4.0, -3.0};
  const TInsertCase innerGridBelow{"IN", {3.0, 1.0}, {1.5, 1.5}, 20.0, 2, 3, 4.0, -3.0, true};
  // ezdxf 0.18 does not scale the spacing of a grid inside a block with the
  // INSERT of that block (AutoCAD does: the grid is geometry of the block),
  // so the blocks holding grids are placed turned and unscaled.
  const TInsertCase scaled{"", {10.0, 5.0}, {2.0, 2.0}, 15.0};
  const TInsertCase turned{"", {10.0, 5.0}, {1.0, 1.0}, 15.0};
  const TInsertCase asGrid{"", {10.0, 5.0}, {1.0, 1.0}, 90.0, 2, 2, 40.0, 30.0};
  struct TCase {
    const char* name;
    TInsertCase inside;  // the INSERT of IN inside the outer block
    TInsertCase placed;  // the INSERT of the outer block
  };
  // The first outer block comes before IN, the others after it.
  const std::vector<TCase> cases = {
      {"inserting a block defined after it", inner, scaled},
      {"a block with a base point inside one", inner, scaled},
      {"a grid inside a block", innerGrid, turned},
      {"a grid inside a block placed as a grid", innerGrid, asGrid},
      {"a grid in a plane seen from below inside a block", innerGridBelow, turned},
  };
  TGroups blocks, entities;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string name = "OUTER" + std::to_string(i);
    blocks = Plus(blocks, BlockGroups(name, {-1, 3}, Plus(InsertGroups(cases[i].inside), MarkGroups({-2, 5}))));
    if (i == 0) blocks = Plus(blocks, BlockGroups("IN", {2, 1}, MarkGroups({3, 1})));
    TInsertCase placed = cases[i].placed;
    placed.Name = name;
    placed.At.Y += 200.0 * static_cast<double>(i);
    entities = Plus(entities, InsertGroups(placed));
  }
  TThreeReadings read;
  ASSERT_TRUE(ReadThreeWays(DrawingText(blocks, entities), cam, *dxf, dir, read));
  ASSERT_EQ(read.Source.Points.size(), cases.size());
  for (const std::string& l : log) EXPECT_EQ(l.find("not read"), std::string::npos) << l;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ExpectDrawnWhereEzdxfDrawsIt(read, i, "OUTER" + std::to_string(i));
  }
}

// A grid of more copies than any drawing holds is logged and left out, at
// the top and inside a block; the rest of the drawing is read. Counts
// without spacing give one copy however large they are.
TEST_F(DxfBlocksTest, GridsOfTooManyCopiesAreLoggedAndLeftOut) {
  TInsertCase huge;
  huge.Name = "G";
  huge.Columns = 2000;
  huge.Rows = 1000;
  huge.ColumnSpacing = 1.0;
  huge.RowSpacing = 1.0;
  TInsertCase unspaced = huge;
  unspaced.Columns = unspaced.Rows = 2000000000;
  unspaced.ColumnSpacing = unspaced.RowSpacing = 0.0;
  TInsertCase outer;
  outer.Name = "OUTER";
  const TGroups g = BlockGroups("G", {0, 0}, MarkGroups({0, 0}));
  const TGroups line = LineGroups({0, 0}, {1, 1});
  struct TCase {
    const char* name;
    TGroups blocks, entities;
    std::string logLine;  // empty: nothing logged about INSERTs
    std::size_t flashes;  // flash copies read
    std::size_t lines;    // line objects read
  };
  const std::vector<TCase> cases = {
      {"at the top", g, Plus(InsertGroups(huge), line),
       "   INSERT of G: grid of 2000 x 1000 copies not read (too many copies)", 0, 1},
      {"inside a block", Plus(g, BlockGroups("OUTER", {0, 0}, Plus(InsertGroups(huge), MarkGroups({0, 0})))),
       InsertGroups(outer), "   Block OUTER: INSERT of G not read (too many copies)", 1, 0},
      {"large counts without spacing", g, Plus(InsertGroups(unspaced), line), "", 1, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    TVectCam job;
    NewLayer(job, 0, "L");
    const std::string source = dir.File("many.dxf");
    std::ofstream(source, std::ios::binary) << DrawingText(c.blocks, c.entities);
    ASSERT_TRUE(dxf->LoadDXF_TVectLayer(source, job, 0, 0, uInch, nullptr, ccASCII));
    EXPECT_EQ(ModelCopies(job).size(), c.flashes);
    std::size_t lines = 0;
    for (TLayerBlock& lb : job.CamSteps[0].StepLayers[0].LyrBlocks)
      for (TBooleanLayer& bl : lb.lbBooleanLayers)
        for (const TVectObject& o : bl.BLyrObjects) lines += o.ObjType == otLine ? 1 : 0;
    EXPECT_EQ(lines, c.lines);
    if (c.logLine.empty()) {
      for (const std::string& l : log) EXPECT_EQ(l.find("INSERT"), std::string::npos) << l;
    } else {
      EXPECT_TRUE(Logged(c.logLine)) << ::testing::PrintToString(log);
      EXPECT_TRUE(Logged("   Skipped INSERT: 1")) << ::testing::PrintToString(log);
    }
  }
}

// ---------------------------------------------------------------- angles and stretches

// Drawn curves: each a run of points in the world (a closed one ends on its
// start), by the name they are drawn under: the INSERT's block, "-" for the
// top level.
using TCurves = std::map<std::string, std::vector<std::vector<TFPoint>>>;

// What ezdxf draws of a drawing, by the model-space INSERT (its block name
// up to the first "_", so that the blocks our writer writes for a symbol
// count as that symbol).
bool CurvesByEzdxf(const std::string& dxfFile, const TTempFolder& temp, TCurves& out) {
  out.clear();
  std::vector<TEzdxfStroke> strokes;
  if (!StrokesWithEzdxf(dxfFile, temp, strokes)) return false;
  for (const TEzdxfStroke& e : strokes) out[e.Insert.substr(0, e.Insert.find('_'))].push_back(e.Points);
  return true;
}

// The run of points the model draws an arc without width with, placed by
// aPlace.
std::vector<TFPoint> ArcRunOf(const TFPoint& aCentre, const TFPoint& aStart, const TFPoint& aEnd,
                              TRotateOrient aOrient, TValueUnit aUnit,
                              const std::function<TFPoint(const TFPoint&)>& aPlace) {
  lumitra::TServiceRef<TM2dShapeDecoder> shape;
  shape->SetDataUnit(aUnit);
  TConstFPoints& buffer = SharedFPoints();
  int32_t n = 0;
  shape->ArcToPolyLine01(aCentre, aStart, aEnd, aOrient, buffer, n);
  std::vector<TFPoint> run;
  for (int32_t i = 0; i < n; ++i) run.push_back(aPlace(buffer[i]));
  return run;
}

// The curves the model draws symbol aSymbol with, placed by aPlace: each
// member of a group on its own, the outline of a shape closed on its start,
// the run of a path without width as it goes.
void SymbolCurves(const TVectSymbol& aSymbol, TValueUnit aUnit, const std::function<TFPoint(const TFPoint&)>& aPlace,
                  std::vector<std::vector<TFPoint>>& out) {
  if (aSymbol.srSymbTp == stSymbolGroup) {
    for (const TVectSymbol& m : aSymbol.Group().SymbolGrp)
      if (!m.srStates.Contains(ssHide)) SymbolCurves(m, aUnit, aPlace, out);
    return;
  }
  std::vector<TFPoint> run;
  if (aSymbol.srSymbTp == stArc && !(aSymbol.srLineWidth > 0.0)) {
    const lumitra::TSymbArc& a = aSymbol.Arc();
    run = ArcRunOf(a.arcCenter, a.arcStart, a.arcEnd, a.arcOrient, aUnit, aPlace);
  } else {
    TConstFPoints& buffer = SharedFPoints();
    int32_t n = 0;
    TVectShapeDecoder::TVectSymbolToOnePolygon_PolyLine(aSymbol, aUnit, buffer, n);
    for (int32_t i = 0; i < n; ++i) run.push_back(aPlace(buffer[i]));
  }
  const bool path = (aSymbol.srSymbTp == stArc || OpenPathSymbolTypes.Contains(aSymbol.srSymbTp)) &&
                    !(aSymbol.srLineWidth > 0.0);
  if (!path && !run.empty()) run.push_back(run.front());
  if (!run.empty()) out.push_back(run);
}

// The curves the model draws of layer 0: every flash at its scale (stretched
// as the model draws it), through its own placement and every copy of its
// block, under its symbol's name; lines and arcs under "-".
TCurves ModelCurves(TVectCam& cam) {
  TCurves out;
  TVectLayer& layer = cam.CamSteps[0].StepLayers[0];
  for (TLayerBlock& lb : layer.LyrBlocks)
    for (const std::optional<TStepRepeat>& copy : BlockCopies(lb))
      for (TBooleanLayer& bl : lb.lbBooleanLayers)
        for (const TVectObject& o : bl.BLyrObjects) {
          const auto inBlock = [&](const TFPoint& p) {
            return copy ? TM2dStepRepeater::GetStepRepeatXY1(p, *copy) : p;
          };
          const TVectSymbol& symbol = layer.LyrVectSymbols.at(static_cast<std::size_t>(o.objVectSymbId));
          if (o.ObjType == otLine) {
            out["-"].push_back({inBlock(o.Line().oLineSXY), inBlock(o.Line().oLineEXY)});
            continue;
          }
          if (o.ObjType == otArc) {
            const lumitra::TObjArc& a = o.Arc();
            out["-"].push_back(ArcRunOf(a.oArcCXY, a.oArcStart, a.oArcEnd, a.oArcOrient, layer.LyrDataUnit, inBlock));
            continue;
          }
          TVectSymbol scaled;
          lumitra::AssignScaledFlashSymbol(scaled, symbol, lumitra::DrawnFlashScale(o), layer.LyrDataUnit);
          TVectSymbol unused;
          TStepRepeat own;
          TVectManager::TVectobjectToTVectSymbol(o, layer.LyrVectSymbols, unused, own);
          SymbolCurves(scaled, layer.LyrDataUnit,
                       [&](const TFPoint& p) { return inBlock(TM2dStepRepeater::GetStepRepeatXY1(p, own)); },
                       out[symbol.srName.value_or("")]);
        }
  return out;
}

// The points of every curve of a lie within aTolerance of a curve of b.
void ExpectOnCurves(const std::vector<std::vector<TFPoint>>& a, const std::vector<std::vector<TFPoint>>& b,
                    double aTolerance, const std::string& what) {
  EXPECT_FALSE(a.empty()) << what << ": nothing drawn";
  std::size_t off = 0;
  TFPoint first{};
  double worst = 0.0;
  for (const std::vector<TFPoint>& curve : a)
    for (const TFPoint& p : curve) {
      double d = std::numeric_limits<double>::infinity();
      for (const std::vector<TFPoint>& other : b) d = std::min(d, PathDistance(p, other));
      if (d > aTolerance && off++ == 0) first = p;
      worst = std::max(worst, d);
    }
  EXPECT_EQ(off, 0u) << what << ": (" << first.X << ", " << first.Y << ") and " << (off > 0 ? off - 1 : 0)
                     << " more points lie off the other drawing, up to " << worst;
}

// The same curves both ways: each drawing's points lie on the other's curves.
void ExpectSameCurves(const std::vector<std::vector<TFPoint>>& got, const std::vector<std::vector<TFPoint>>& want,
                      double aTolerance, const std::string& what) {
  ExpectOnCurves(got, want, aTolerance, what + ", drawn by us");
  ExpectOnCurves(want, got, aTolerance, what + ", drawn by ezdxf");
}

// Every name drawn by one is drawn by the other, with the same curves.
void ExpectSameDrawing(const TCurves& got, const TCurves& want, double aTolerance, const std::string& what) {
  for (const auto& [name, curves] : want) {
    const auto it = got.find(name);
    if (it == got.end()) {
      ADD_FAILURE() << what << ": " << name << " not drawn";
      continue;
    }
    ExpectSameCurves(it->second, curves, aTolerance, what + ", " + name);
  }
  for (const auto& [name, curves] : got)
    EXPECT_TRUE(want.count(name)) << what << ": " << name << " drawn, but not by ezdxf";
}

// The chord height of flattened circles in aUnit: every curve the model draws
// lies within it of the true curve, as ezdxf's points do within 0.0001.
double Flattening(TValueUnit aUnit) {
  lumitra::TServiceRef<TM2dShapeDecoder> shape;
  shape->SetDataUnit(aUnit);
  return shape->MinCircleSegmentHeight() + 1e-4;
}

// The board outline KiCad plots as lines states $ANGDIR 1, which only tells
// how angles are shown to the user: every ARC is the quarter circle that
// rounds its corner, read and written again, where ezdxf draws it, and the
// layer's box is ezdxf's.
TEST_F(DxfBlocksTest, KiCadArcsUnderClockwiseAngleDisplayLieWhereEzdxfDrawsThem) {
  const std::string fixture = DxfData + "kicad_outline_angdir1.dxf";
  TCurves want;
  ASSERT_TRUE(CurvesByEzdxf(fixture, dir, want));
  ASSERT_TRUE(dxf->LoadDXF_TVectLayer(fixture, cam, 0, 0, uInch, nullptr, ccASCII));
  const double tol = Flattening(uInch);
  ExpectSameDrawing(ModelCurves(cam), want, tol, "read");

  TEzdxfExtents box;
  ASSERT_TRUE(ExtentsByEzdxf(fixture, dir, box));
  const TFRect& read = Layer().LyrMinMax;
  ExpectNear({read.Left, read.Bottom}, box.Min, tol, "box, lower left");
  ExpectNear({read.Right, read.Top}, box.Max, tol, "box, upper right");

  const std::string fn = dir.File("written.dxf");
  ASSERT_TRUE(dxf->SaveDXF_TVectCam(fn, cam, 0, 0, false, nullptr));
  TCurves written;
  ASSERT_TRUE(CurvesByEzdxf(fn, dir, written));
  ExpectSameDrawing(written, want, tol, "written");
}

// ARCs of every kind of angle, a turned INSERT of a block of an arc and a
// mark, a block turned inside a turned block and a turned grid, once with
// $ANGDIR 0 and once with 1: the model draws both files alike, where ezdxf
// draws them.
TEST_F(DxfBlocksTest, ArcsAndTurnedInsertsDrawAlikeUnderEitherAngleDirection) {
  TGroups entities;
  const std::vector<std::pair<double, double>> angles = {
      {0, 90}, {90, 180}, {-180, -90}, {-90, 0}, {350, 20}, {200, 100}, {-30, 400}, {45, 45.5}};
  for (std::size_t i = 0; i < angles.size(); ++i)
    entities = Plus(entities, ArcGroups({5.0 * static_cast<double>(i), 0.0}, 1.5, angles[i].first, angles[i].second));
  const TGroups blocks =
      Plus(BlockGroups("A", {1, 0}, Plus(ArcGroups({1, 1}, 1, 30, 160), MarkGroups({2, 0}))),
           BlockGroups("B", {0, 0}, Plus(InsertGroups({"A", {4, 0}, {1, 1}, 40.0}), ArcGroups({0, 0}, 2, -45, 45))));
  entities = Plus(entities, InsertGroups({"A", {0, 20}, {1, 1}, 30.0}));
  entities = Plus(entities, InsertGroups({"B", {20, 20}, {1, 1}, -70.0}));
  entities = Plus(entities, InsertGroups({"A", {40, 20}, {1, 1}, 25.0, 3, 2, 4.0, 3.0}));

  std::vector<TCurves> drawn;
  for (const char* direction : {"0", "1"}) {
    SCOPED_TRACE(std::string("$ANGDIR ") + direction);
    const std::string source = dir.File(std::string("angles") + direction + ".dxf");
    std::ofstream(source, std::ios::binary) << DrawingText(blocks, entities, {{9, "$ANGDIR"}, {70, direction}});
    TCurves want;
    ASSERT_TRUE(CurvesByEzdxf(source, dir, want));
    TVectCam job;
    NewLayer(job, 0, "L");
    ASSERT_TRUE(dxf->LoadDXF_TVectLayer(source, job, 0, 0, uInch, nullptr, ccASCII));
    drawn.push_back(ModelCurves(job));
    ExpectSameDrawing(drawn.back(), want, Flattening(uInch), "read");
  }
  ASSERT_EQ(drawn[0].size(), drawn[1].size());
  for (const auto& [name, curves] : drawn[0]) {
    const std::vector<std::vector<TFPoint>>& other = drawn[1][name];
    ASSERT_EQ(curves.size(), other.size()) << name;
    for (std::size_t k = 0; k < curves.size(); ++k) {
      ASSERT_EQ(curves[k].size(), other[k].size()) << name;
      for (std::size_t i = 0; i < curves[k].size(); ++i) ExpectNear(curves[k][i], other[k][i], 1e-12, name);
    }
  }
}

// The fixture inserts a block of a circle, an arc and a closed poly-line
// with a bulge at scales (2, 1), (0.5, 1.5) turned by 30 degrees, (-1.5, 1)
// turned by 90 degrees, and unscaled: the layer's extents are ezdxf's, and
// the model and the file written again draw every circle as the ellipse
// ezdxf stretches it into and every arc and bulge as its piece of an
// ellipse.
TEST_F(DxfBlocksTest, StretchedBlockOfTheFixtureIsDrawnAsEzdxfExpandsIt) {
  const std::string fixture = DxfData + "stretched_block.dxf";
  TEzdxfExtents box;
  ASSERT_TRUE(ExtentsByEzdxf(fixture, dir, box));
  TCurves want;
  ASSERT_TRUE(CurvesByEzdxf(fixture, dir, want));
  ASSERT_TRUE(dxf->LoadDXF_TVectLayer(fixture, cam, 0, 0, uMM, nullptr, ccASCII));
  const double tol = Flattening(uMM);
  // One block: every INSERT is drawn under its name.
  ASSERT_EQ(want.size(), 1u);
  ExpectSameDrawing(ModelCurves(cam), want, tol, "read");

  TVectLayer& lyr = Layer();
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(TVectQueryer::GetMinMax_TVectLayer(lyr, x0, y0, x1, y1, lyr.LyrDataUnit, &cam, nullptr, nullptr,
                                                 nullptr));
  ExpectNear({x0, y0}, box.Min, tol, "layer box, lower left");
  ExpectNear({x1, y1}, box.Max, tol, "layer box, upper right");
  ExpectNear({lyr.LyrMinMax.Left, lyr.LyrMinMax.Bottom}, box.Min, tol, "stored box, lower left");
  ExpectNear({lyr.LyrMinMax.Right, lyr.LyrMinMax.Top}, box.Max, tol, "stored box, upper right");

  const std::string fn = dir.File("written.dxf");
  ASSERT_TRUE(dxf->SaveDXF_TVectCam(fn, cam, 0, 0, false, nullptr));
  TCurves written;
  ASSERT_TRUE(CurvesByEzdxf(fn, dir, written));
  ExpectSameDrawing(written, want, tol, "written");
  TEzdxfExtents again;
  ASSERT_TRUE(ExtentsByEzdxf(fn, dir, again));
  ASSERT_TRUE(again.Header.has_value());
  ExpectNear(again.Header->first, box.Min, tol, "header $EXTMIN");
  ExpectNear(again.Header->second, box.Max, tol, "header $EXTMAX");
}

// Blocks of curves placed at unequal scales: alone, turned, mirrored in one
// axis, both factors negative, as a grid, and nested: a stretched block
// inside a turned one, a turned block inside a stretched one (its circle
// and turned ellipse become ellipses of other axes, its lines are sheared),
// and a stretch inside a stretch. Equal scales and mirrors of equal size
// stay circles. The model and the file written again draw them as ezdxf
// expands each INSERT. ezdxf 0.18 expands a turned INSERT inside a
// stretched block as an INSERT of its own, which cannot hold the shear (the
// vertices of a poly-line land off the stretched block); for those the
// drawing is ezdxf's expansion of the block placed plainly, stretched,
// turned and moved as the outer INSERT says.
TEST_F(DxfBlocksTest, UnequalScalesStretchCurvesAsEzdxfExpandsThem) {
  // A closed path of a line and a bulge of more than a half circle, and
  // one of less.
  const auto bulged = [](const TFPoint& a) {
    TGroups g = {{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "1"}};
    g = Plus(g, {{0, "VERTEX"}, {8, "0"}, {10, Num(a.X)}, {20, Num(a.Y)}, {42, "1.5"}});
    g = Plus(g, {{0, "VERTEX"}, {8, "0"}, {10, Num(a.X + 2)}, {20, Num(a.Y)}, {42, "-0.4"}});
    g = Plus(g, {{0, "VERTEX"}, {8, "0"}, {10, Num(a.X + 2)}, {20, Num(a.Y - 2)}});
    return Plus(g, {{0, "SEQEND"}, {8, "0"}});
  };
  const auto ellipse = [](const TFPoint& c) {
    return TGroups{{0, "ELLIPSE"}, {8, "0"}, {10, Num(c.X)}, {20, Num(c.Y)}, {11, "1.5"}, {21, "1.0"},
                   {40, "0.4"}, {41, "0.0"}, {42, "6.283185307179586"}};
  };
  const TGroups curves =
      Plus(Plus(CircleGroups({0, 0}, 2), ArcGroups({6, 0}, 2, 20, 250)), Plus(bulged({-3, -3}), ellipse({5, -4})));
  struct TCase {
    const char* name;
    TInsertCase insert;
  };
  const std::vector<TCase> cases = {
      {"stretched along X", {"", {0, 0}, {2, 1}}},
      {"stretched along Y, turned", {"", {0, 0}, {0.5, 1.5}, 30.0}},
      {"mirrored in one axis, turned", {"", {0, 0}, {-1.5, 1}, 90.0}},
      {"negative Y, turned", {"", {0, 0}, {1.25, -0.5}, 200.0}},
      {"both negative", {"", {0, 0}, {-2, -0.75}, 0.0}},
      {"as a grid, turned", {"", {0, 0}, {1.5, 0.5}, 15.0, 2, 2, 20.0, 12.0}},
      {"equal scale, turned", {"", {0, 0}, {1.5, 1.5}, 30.0}},
      {"mirrored at equal size", {"", {0, 0}, {-1.5, 1.5}, 0.0}},
  };
  // Each case twice: block T<i> of the curves placed at the top, and block
  // S<i> placing the block of the curves inside it, placed plainly.
  TGroups blocks = BlockGroups("C", {1, -1}, curves);
  TGroups entities;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string index = std::to_string(i);
    TInsertCase top = cases[i].insert;
    top.Name = "T" + index;
    top.At = {60.0 * static_cast<double>(i), -60.0};
    blocks = Plus(blocks, BlockGroups(top.Name, {1, -1}, curves));
    entities = Plus(entities, InsertGroups(top));
    TInsertCase inner = cases[i].insert;
    inner.Name = "C";
    blocks = Plus(blocks, BlockGroups("S" + index, {0, 0}, InsertGroups(inner)));
    entities = Plus(entities, InsertGroups({"S" + index, {60.0 * static_cast<double>(i), 0}}));
  }
  // Nested: a stretched block in a turned one, a turned block in a
  // stretched one (with a base point), a stretch in a stretch.
  blocks = Plus(blocks, BlockGroups("N0", {2, 0}, InsertGroups({"C", {3, 1}, {2, 0.5}, 25.0})));
  blocks = Plus(blocks, BlockGroups("N1", {1, 2}, InsertGroups({"C", {3, 1}, {1, 1}, 35.0})));
  blocks = Plus(blocks, BlockGroups("N2", {0, 0}, InsertGroups({"C", {0, 0}, {1.5, 0.75}, 60.0})));
  entities = Plus(entities, InsertGroups({"N0", {0, 100}, {1, 1}, 50.0}));
  const std::vector<TInsertCase> sheared = {{"N1", {60, 100}, {2, 0.75}, 0.0}, {"N2", {120, 100}, {-0.5, 2}, -20.0}};
  TGroups plain;
  for (const TInsertCase& i : sheared) {
    entities = Plus(entities, InsertGroups(i));
    plain = Plus(plain, InsertGroups({i.Name, {0, 0}}));
  }

  const std::string source = dir.File("stretched.dxf");
  std::ofstream(source, std::ios::binary) << DrawingText(blocks, entities);
  TCurves want;
  ASSERT_TRUE(CurvesByEzdxf(source, dir, want));
  ASSERT_EQ(want.size(), 2 * cases.size() + 3);
  // The sheared ones: the plain expansion placed as the INSERT says
  // (scaled, then turned, then moved).
  const std::string plainSource = dir.File("plain.dxf");
  std::ofstream(plainSource, std::ios::binary) << DrawingText(blocks, plain);
  TCurves plainCurves;
  ASSERT_TRUE(CurvesByEzdxf(plainSource, dir, plainCurves));
  for (const TInsertCase& i : sheared) {
    const double c = std::cos(i.Deg * std::numbers::pi / 180.0), sn = std::sin(i.Deg * std::numbers::pi / 180.0);
    std::vector<std::vector<TFPoint>>& to = want[i.Name];
    to = plainCurves.at(i.Name);
    for (std::vector<TFPoint>& curve : to)
      for (TFPoint& p : curve) {
        const TFPoint q{p.X * i.Scale.X, p.Y * i.Scale.Y};
        p = {i.At.X + q.X * c - q.Y * sn, i.At.Y + q.X * sn + q.Y * c};
      }
  }
  ASSERT_TRUE(dxf->LoadDXF_TVectLayer(source, cam, 0, 0, uMM, nullptr, ccASCII));
  for (const std::string& l : log) EXPECT_EQ(l.find("not read"), std::string::npos) << l;
  const double tol = Flattening(uMM);
  ExpectSameDrawing(ModelCurves(cam), want, tol, "read");
  const std::string fn = dir.File("written.dxf");
  ASSERT_TRUE(dxf->SaveDXF_TVectCam(fn, cam, 0, 0, false, nullptr));
  TCurves written;
  ASSERT_TRUE(CurvesByEzdxf(fn, dir, written));
  ExpectSameDrawing(written, want, tol, "written");
}

}  // namespace
