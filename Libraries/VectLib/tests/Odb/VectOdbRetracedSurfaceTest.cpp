// A surface whose outline walks some of its edges more than once and
// crosses itself (tests/data/rings/retraced_edges.txt: 49 corners on a
// 32 x 32 grid, 7 edges walked again), in a one-layer ODB++ job in mm, one
// unit a millimetre. The single-layer RS-274X writer writes it as outline
// primitives of at most 48 corners in an aperture macro, the job writer as
// a region; gerbv draws what the outline encloses by the even-odd rule from
// both: an edge walked twice encloses nothing, and nothing of the region is
// lost.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../../Math2dLib/tests/RingChecks.h"
#include "../../../Math2dLib/tests/RingShapes.h"
#include "Bitmap.h"
#include "Format.h"
#include "OdbJobTestSupport.h"
#include "OdbSymbolTestSupport.h"
#include "VectOdbManager.h"
#include "WriterTestSupport.h"

namespace {

using odb_test::Mm;

class OdbRetracedSurfaceTest : public odb_test::TOdbJobTest {
 protected:
  // A job of one step "pcb" and one layer "top" holding the ring as one
  // positive surface, moved by one unit so that it stands clear of the
  // origin.
  std::string WriteJob(const std::vector<TFPoint>& aRing) {
    const std::filesystem::path job = Tmp.File("retraced");
    std::filesystem::create_directories(job / "matrix");
    std::filesystem::create_directories(job / "steps/pcb/layers/top");
    std::ofstream(job / "matrix/matrix") << "STEP {\n    COL=1\n    NAME=pcb\n}\n\nLAYER {\n    ROW=1\n"
                                            "    CONTEXT=BOARD\n    TYPE=SIGNAL\n    NAME=top\n"
                                            "    POLARITY=POSITIVE\n}\n";
    std::ofstream(job / "steps/pcb/stephdr") << "UNITS=MM\nX_DATUM=0\nY_DATUM=0\nX_ORIGIN=0\nY_ORIGIN=0\n";
    std::string features = "UNITS=MM\n#\n#Layer features\n#\nS P 0\n";
    features += lumitra::Format("OB %g %g I\n", aRing[0].X + 1, aRing[0].Y + 1);
    for (std::size_t i = 1; i <= aRing.size(); ++i) {
      const TFPoint& p = aRing[i % aRing.size()];
      features += lumitra::Format("OS %g %g\n", p.X + 1, p.Y + 1);
    }
    features += "OE\nSE\n";
    std::ofstream(job / "steps/pcb/layers/top/features") << features;
    return job.string();
  }
};

// Every pixel of gerbv's picture of either writer's RS-274X that lies more
// than a pixel and a half from the outline is ink exactly where the
// outline encloses it by the even-odd rule.
TEST_F(OdbRetracedSurfaceTest, BothGerberWritersDrawTheEvenOddRegionOfTheOutline) {
  const std::vector<TFPoint> ring = ring_shapes::ReadRing(std::string(LUMITRA_TEST_DATA) + "/rings/retraced_edges.txt");
  ASSERT_EQ(ring.size(), 49u);
  std::vector<TFPoint> placed;
  for (const TFPoint& p : ring) placed.push_back({p.X + 1, p.Y + 1});
  TVectCam cam = LoadWholeJob(WriteJob(ring));
  ASSERT_EQ(cam.CamSteps[0].StepLayers.size(), 1u);
  EXPECT_FALSE(Refused()) << ::testing::PrintToString(Log);

  const writer_test::TGerbvWindow win{0.0, 0.0, Mm(34), Mm(34), 300};
  const double margin = 1.5 / win.Dpi / Mm(1);  // mm
  for (const TGerberWriter& w : GerberWriters(cam)) {
    SCOPED_TRACE(w.Name);
    writer_test::TTempFolder out;
    const std::string gbx = out.File("top.gbx");
    ASSERT_TRUE(w.Write(gbx, 0));
    TBitmap bmp;
    ASSERT_TRUE(writer_test::RenderWithGerbv(gbx, out, win.W, win.H, win.Dpi, bmp, win.X, win.Y));
    int region = 0, lost = 0, beyond = 0;
    for (int row = 0; row < bmp.Height(); ++row)
      for (int col = 0; col < bmp.Width(); ++col) {
        // The pixel's middle in mm.
        const TFPoint p{(win.X + (col + 0.5) / win.Dpi) / Mm(1), (win.Y + win.H - (row + 0.5) / win.Dpi) / Mm(1)};
        if (ring_checks::DistanceToRing(placed, p) < margin) continue;
        const bool in = ring_checks::Inside(placed, p);
        const bool ink = writer_test::IsInk(bmp, col, row);
        region += in ? 1 : 0;
        lost += in && !ink ? 1 : 0;
        beyond += !in && ink ? 1 : 0;
      }
    EXPECT_GT(region, 10000);
    EXPECT_EQ(lost, 0) << "of " << region << " pixels of the region";
    EXPECT_EQ(beyond, 0);
  }
}

}  // namespace
