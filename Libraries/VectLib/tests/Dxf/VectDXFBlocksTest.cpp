// DXF blocks written and read, judged by ezdxf: every member of a block is
// written as the entity of its kind (lines, arcs, paths with their width and
// open or closed, texts, filled corners), flashes keep their scale, and a
// drawing read and written again reads in ezdxf as the original did. Blocks
// that insert blocks are read through, a block that leads back into itself
// is logged and left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "WriterTestSupport.h"
#include "M2dManager.h"
#include "Process.h"
#include "VectDXFManager.h"
#include "VectManager.h"
#include "VectShapeDecoder.h"
#include "VectSymbolCreator.h"

namespace {

using namespace writer_test;

const std::string DxfData = std::string(LUMITRA_TEST_DATA) + "/dxf/";

// What ezdxf reads of one INSERT (see ezdxf_inserts.py).
struct TEzdxfInsert {
  TFPoint At;
  TFPoint Scale;
  TFPoint Min, Max;
  std::vector<std::string> Entities;
};

// The Python that has ezdxf: the system one (the distribution's package),
// else the first on the path.
std::string EzdxfPython() {
  if (std::filesystem::exists("/usr/bin/python3")) return "/usr/bin/python3";
  return lumitra::FindProgram("python3");
}

// ezdxf's reading of every INSERT of a drawing; false (with a test failure)
// when ezdxf cannot be run or cannot read the file.
bool ReadWithEzdxf(const std::string& dxfFile, const TTempFolder& temp, std::vector<TEzdxfInsert>& out) {
  out.clear();
  const std::string python = EzdxfPython();
  if (python.empty()) {
    ADD_FAILURE() << "python3 is not installed (./setup.sh --deps installs python3-ezdxf)";
    return false;
  }
  const std::string report = temp.File("ezdxf-report.txt");
  std::filesystem::remove(report);
  lumitra::TProcessOptions options;
  options.OutputFile = temp.File("ezdxf.log");
  lumitra::TProcess p;
  if (!p.Start(python, {DxfData + "ezdxf_inserts.py", dxfFile, report}, options)) {
    ADD_FAILURE() << "python did not start";
    return false;
  }
  if (p.Wait(120000) != lumitra::TProcess::wrExited) {
    p.Terminate();
    ADD_FAILURE() << "ezdxf did not end";
    return false;
  }
  std::ifstream in(report);
  if (!in) {
    ADD_FAILURE() << "ezdxf wrote no report: " << ReadAll(temp.File("ezdxf.log"));
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    if (word == "error") {
      ADD_FAILURE() << "ezdxf: " << line;
      return false;
    }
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
  void TearDown() override { dxf->SetOnOutputLogInfo(nullptr); }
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

}  // namespace
