// DXF drawings whose blocks hold strokes without width (lines, arcs, open
// and closed poly-lines), read by the DXF reader and written by both RS-274X
// writers with every setting that changes how blocks are written. gerbv
// draws each file; ezdxf, reading the drawing on its own, says where every
// stroke lies, INSERTs expanded (turned, scaled, stretched) and the top
// level too. Every stroke without width must be drawn as gerbv's one-pixel
// line along its whole length, every circle and whole ellipse filled, and
// nothing may be drawn away from the drawing.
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

// How a drawing is looked at: gerbv's dots per inch (a drawing unit is read
// as an inch), the margin of the window about the drawing, and whether the
// drawing must hold a stroke without width in a block.
struct TLook {
  int Dpi = 20;
  double Margin = 1.0;
  bool Blocks = true;
};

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
  void CheckDrawing(const std::string& aName, const std::function<void(const std::vector<std::string>&)>& aJobFile,
                    const TLook& aLook = {}) {
    const std::string dxfFile = DxfTestData + aName;
    std::vector<TEzdxfStroke> strokes;
    ASSERT_TRUE(StrokesWithEzdxf(dxfFile, temp, strokes));
    TVectCam cam;
    NewLayer(cam, 0, "L");
    // Drawing units read as inches: the coordinates stay as ezdxf gives them.
    ASSERT_TRUE(dxf->LoadDXF_TVectLayer(dxfFile, cam, 0, 0, uInch, nullptr, ccASCII));

    // The window: the drawing and the margin. The picture must have ink
    // along every stroke without width and all over every circle and whole
    // ellipse, and none outside them beyond two pixels; other entities may
    // have ink within the margin of their points (a text has only its
    // insertion point), and nothing else may.
    const double m = aLook.Margin;
    TGerbvWindow w;
    w.Dpi = aLook.Dpi;
    TFRect all{1e300, -1e300, -1e300, 1e300};
    std::vector<std::vector<TFPoint>> paths;
    std::vector<std::vector<TFPoint>> areas;
    std::vector<TFRect> filled;
    int inserted = 0;
    for (const TEzdxfStroke& e : strokes) {
      TFRect box{1e300, -1e300, -1e300, 1e300};
      for (const TFPoint& p : e.Points) {
        box.Left = std::min(box.Left, p.X - m);
        box.Right = std::max(box.Right, p.X + m);
        box.Bottom = std::min(box.Bottom, p.Y - m);
        box.Top = std::max(box.Top, p.Y + m);
      }
      all.Left = std::min(all.Left, box.Left);
      all.Right = std::max(all.Right, box.Right);
      all.Bottom = std::min(all.Bottom, box.Bottom);
      all.Top = std::max(all.Top, box.Top);
      if (e.WithoutWidth()) {
        paths.push_back(e.Points);
        inserted += e.Insert != "-" ? 1 : 0;
      } else if (e.FilledCurve()) {
        // Its edge may be drawn within two pixels, as a path.
        areas.push_back(e.Points);
        paths.push_back(e.Points);
      } else {
        filled.push_back(box);
      }
    }
    if (aLook.Blocks) {
      ASSERT_GT(inserted, 0) << aName << ": no stroke without width in a block";
    }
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
      if (!RenderWithGerbv(fn, temp, w.W, w.H, w.Dpi, bmp, w.X, w.Y)) return;
      for (const TEzdxfStroke& e : strokes) {
        if (!e.WithoutWidth()) continue;
        const std::vector<TFPoint> undrawn = UndrawnAlong(bmp, w, e.Points);
        EXPECT_TRUE(undrawn.empty()) << what << ": " << e.Kind << " of " << e.Insert << " not drawn at ("
                                     << undrawn.front().X << ", " << undrawn.front().Y << ") and "
                                     << undrawn.size() - 1 << " more points";
      }
      // A circle is read as a disc, a whole ellipse as its area: ink all
      // over it, where ezdxf puts it.
      for (const TEzdxfStroke& e : strokes) {
        if (!e.FilledCurve()) continue;
        const std::vector<TFPoint> unfilled = UnfilledInside(bmp, w, e.Points, 2.0);
        EXPECT_TRUE(unfilled.empty()) << what << ": " << e.Kind << " of " << e.Insert << " not filled at ("
                                      << unfilled.front().X << ", " << unfilled.front().Y << ") and "
                                      << unfilled.size() - 1 << " more pixels";
      }
      const std::vector<TFPoint> stray = StrayInk(bmp, w, paths, filled, 2.0, areas);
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

// A block of a circle, an arc and a closed poly-line with a bulge, inserted
// at scales (2, 1), (0.5, 1.5) turned by 30 degrees and (-1.5, 1) turned by
// 90 degrees, and unscaled: every circle is drawn as the ellipse ezdxf
// stretches it into, every arc and bulge as its piece of an ellipse.
TEST_F(DxfBlocksInGerberTest, StretchedBlocksOfCurves) {
  CheckDrawing("stretched_block.dxf", nullptr, {40, 1.0, true});
}

// A board outline KiCad plotted as lines, with $ANGDIR 1 in the header:
// each arc is the quarter circle that rounds a corner where ezdxf draws it,
// not another piece of its circle. Looked at closely: the corners are a
// few hundredths of an inch.
TEST_F(DxfBlocksInGerberTest, ArcsOfAKiCadOutlineWithClockwiseAngleDisplay) {
  CheckDrawing("kicad_outline_angdir1.dxf", nullptr, {1000, 0.05, false});
}

}  // namespace
