// DXF drawings whose blocks hold strokes without width (lines, arcs, open
// and closed poly-lines), read by the DXF reader and written by both RS-274X
// writers with every setting that changes how blocks are written. gerbv
// draws each file; ezdxf, reading the drawing on its own, says where every
// stroke lies, INSERTs expanded (turned, scaled) and the top level too.
// Every stroke without width must be drawn as gerbv's one-pixel line along
// its whole length, and nothing may be drawn away from the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "EzdxfTestSupport.h"
#include "VectDXFManager.h"
#include "VectGerberManager.h"
#include "WriterTestSupport.h"

namespace {

using namespace writer_test;

constexpr int Dpi = 20;

// One entity ezdxf draws (ezdxf_strokes.py).
struct TEzdxfStroke {
  std::string Kind;
  double Width = 0.0;
  std::string Insert;  // "-" at the top level
  std::vector<TFPoint> Points;

  // The entities the DXF reader reads as strokes; CIRCLE and ELLIPSE it
  // reads as filled shapes, SOLID and TEXT fill too.
  bool WithoutWidth() const {
    return Width == 0.0 && (Kind == "LINE" || Kind == "ARC" || Kind == "LWPOLYLINE" || Kind == "POLYLINE");
  }
};

bool StrokesWithEzdxf(const std::string& dxfFile, const TTempFolder& temp, std::vector<TEzdxfStroke>& out) {
  out.clear();
  std::vector<std::string> lines;
  if (!RunEzdxf("ezdxf_strokes.py", dxfFile, temp, lines)) return false;
  for (const std::string& line : lines) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    if (word == "entity") {
      TEzdxfStroke e;
      s >> e.Kind >> e.Width >> e.Insert;
      out.push_back(e);
    } else if (word == "point" && !out.empty()) {
      TFPoint p;
      s >> p.X >> p.Y;
      out.back().Points.push_back(p);
    }
  }
  return true;
}

class DxfBlocksInGerberTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectDXFManager> dxf;
  lumitra::TServiceRef<TVectGerberManager> gerber;
  TTempFolder temp;
  std::vector<std::string> log;

  void SetUp() override { gerber->SetOnOutputLogInfo([this](const std::string& s) { log.push_back(s); }); }
  void TearDown() override {
    gerber->SetOnOutputLogInfo(nullptr);
    gerber->SetOutputMacro(true);
    gerber->SetOutputGroupedSymbosAsMacro(false);
  }

  // Reads the drawing, writes it with every writer and setting, and checks
  // gerbv's picture of each file against ezdxf's strokes. The job writer's
  // file is also handed to aJobFile when given.
  void CheckDrawing(const std::string& aName, const std::function<void(const std::vector<std::string>&)>& aJobFile) {
    const std::string dxfFile = DxfTestData + aName;
    std::vector<TEzdxfStroke> strokes;
    ASSERT_TRUE(StrokesWithEzdxf(dxfFile, temp, strokes));
    TVectCam cam;
    NewLayer(cam, 0, "L");
    // Drawing units read as inches: the coordinates stay as ezdxf gives them.
    ASSERT_TRUE(dxf->LoadDXF_TVectLayer(dxfFile, cam, 0, 0, uInch, nullptr, ccASCII));

    // The window: the drawing and a margin of an inch. The picture must
    // have ink along every stroke without width; other entities may have
    // ink within an inch of their points (a text has only its insertion
    // point), and nothing else may.
    TGerbvWindow w;
    w.Dpi = Dpi;
    TFRect all{1e300, -1e300, -1e300, 1e300};
    std::vector<std::vector<TFPoint>> paths;
    std::vector<TFRect> filled;
    int inserted = 0;
    for (const TEzdxfStroke& e : strokes) {
      TFRect box{1e300, -1e300, -1e300, 1e300};
      for (const TFPoint& p : e.Points) {
        box.Left = std::min(box.Left, p.X - 1.0);
        box.Right = std::max(box.Right, p.X + 1.0);
        box.Bottom = std::min(box.Bottom, p.Y - 1.0);
        box.Top = std::max(box.Top, p.Y + 1.0);
      }
      all.Left = std::min(all.Left, box.Left);
      all.Right = std::max(all.Right, box.Right);
      all.Bottom = std::min(all.Bottom, box.Bottom);
      all.Top = std::max(all.Top, box.Top);
      if (e.WithoutWidth()) {
        paths.push_back(e.Points);
        inserted += e.Insert != "-" ? 1 : 0;
      } else {
        filled.push_back(box);
      }
    }
    ASSERT_GT(inserted, 0) << aName << ": no stroke without width in a block";
    w.X = std::floor(all.Left);
    w.Y = std::floor(all.Bottom);
    w.W = std::ceil(all.Right) - w.X;
    w.H = std::ceil(all.Top) - w.Y;

    struct TWay {
      const char* what;
      bool job;
      bool macros;
    };
    for (const TWay& way : {TWay{"job writer, blocks as regions", true, false},
                            TWay{"job writer, blocks as macros", true, true},
                            TWay{"layer writer, macros", false, true}, TWay{"layer writer, no macros", false, false}}) {
      const std::string what = aName + ", " + way.what;
      log.clear();
      const std::string fn = temp.File("drawing.gbx");
      if (way.job) {
        gerber->SetOutputGroupedSymbosAsMacro(way.macros);
        ASSERT_TRUE(gerber->SaveGerber274X_TVectCam(fn, cam, 0, 0, false, nullptr)) << what;
        if (aJobFile) aJobFile(ReadLines(fn));
      } else {
        gerber->SetOutputMacro(way.macros);
        ASSERT_TRUE(gerber->SaveGerber274X_TVectLayer(fn, cam.CamSteps[0].StepLayers[0])) << what;
      }
      for (const std::string& l : log) EXPECT_EQ(l.find("draws nothing"), std::string::npos) << what << ": " << l;
      TBitmap bmp;
      if (!RenderWithGerbv(fn, temp, w.W, w.H, Dpi, bmp, w.X, w.Y)) return;
      for (const TEzdxfStroke& e : strokes) {
        if (!e.WithoutWidth()) continue;
        const std::vector<TFPoint> undrawn = UndrawnAlong(bmp, w, e.Points);
        EXPECT_TRUE(undrawn.empty()) << what << ": " << e.Kind << " of " << e.Insert << " not drawn at ("
                                     << undrawn.front().X << ", " << undrawn.front().Y << ") and "
                                     << undrawn.size() - 1 << " more points";
      }
      // A circle is read as a disc: ink at its centre, where ezdxf puts it.
      for (const TEzdxfStroke& e : strokes) {
        if (e.Kind != "CIRCLE" || e.Points.empty()) continue;
        TFPoint lo = e.Points.front(), hi = lo;
        for (const TFPoint& p : e.Points) {
          lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y)};
          hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y)};
        }
        const TFPoint centre{(lo.X + hi.X) / 2.0, (lo.Y + hi.Y) / 2.0};
        EXPECT_TRUE(InkNear(bmp, w, centre, 0)) << what << ": no disc of " << e.Insert << " at (" << centre.X
                                                << ", " << centre.Y << ")";
      }
      const std::vector<TFPoint> stray = StrayInk(bmp, w, paths, filled, 2.0);
      EXPECT_TRUE(stray.empty()) << what << ": ink where nothing is drawn at (" << stray.front().X << ", "
                                 << stray.front().Y << ") and " << stray.size() - 1 << " more pixels";
    }
  }
};

// Blocks of plain lines and of a closed poly-line, inserted as they stand,
// turned by 45 degrees, turned by -135 degrees at half scale and at double
// scale, beside a board outline of lines at the top level. The job writer
// draws the inserted lines with the aperture of the top-level lines.
TEST_F(DxfBlocksInGerberTest, InsertsOfPlainLines) {
  CheckDrawing("inserts_of_plain_lines.dxf", [](const std::vector<std::string>& lines) {
    int apertures = 0;
    for (const std::string& l : lines) apertures += l.rfind("%ADD", 0) == 0 ? 1 : 0;
    EXPECT_EQ(apertures, 1);
    EXPECT_NE(Find(lines, "%ADD10C,0.000100*%"), -1);
  });
}

// One block per entity kind: the line, the arc and the open and closed
// poly-lines without width are drawn, also where a closed one is inserted
// at half scale and turned by 30 degrees, beside the blocks of filled kinds.
TEST_F(DxfBlocksInGerberTest, BlocksOfEveryEntityKind) { CheckDrawing("blocks.dxf", nullptr); }

// A block whose base point is not its origin (a disc in a square outline of
// no width), inserted as it stands, turned by 90 degrees and as a grid of
// 4 x 3 copies: every pad where ezdxf puts it.
TEST_F(DxfBlocksInGerberTest, BlockBasePointsAndGrids) { CheckDrawing("base_point_and_grid.dxf", nullptr); }

}  // namespace
