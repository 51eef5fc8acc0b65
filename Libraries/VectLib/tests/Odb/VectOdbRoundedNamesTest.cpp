// Rounded donuts and thermals named with the marker "xr" before their
// corner radius, as current CAD tools write them: read at their sizes,
// drawn with their holes and gaps open by both RS-274X writers, and written
// back as ODB++ in the same form. The fixture job
// (tests/data/odb/rounded_names_xr, in mm) holds a board outline as one
// rounded rectangle donut on "edge.cuts" and six pads on "f.fab": two
// rounded rectangle donuts (one named with the unit letter " M", one placed
// turned by 90 degrees), a rounded square donut rounded at corners 1 and 3
// only, a rounded square thermal, a rounded rectangle thermal and a round
// pad.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Format.h"
#include "OdbJobTestSupport.h"
#include "OdbSymbolTestSupport.h"
#include "VectGerberManager.h"
#include "VectManager.h"
#include "VectOdbManager.h"
#include "VectQueryer.h"
#include "WriterTestSupport.h"

namespace {

using odb_test::Mm;
using odb_test::MmPad;
using odb_test::MmPoint;
using odb_test::TPad;

const std::string FixtureJob = std::string(LUMITRA_TEST_DATA) + "/odb/rounded_names_xr";
const TCorners AllCorners{cnUpperRight, cnUpperLeft, cnLowerLeft, cnLowerRight};

const std::vector<TPad>& ExpectedEdgeCuts() {
  // A 40.05 x 20.05 mm frame of 0.05 mm line, corner radius 0.025 mm.
  static const std::vector<TPad> pads = {
      MmPad(stOdbRndRectDonut, {40.05, 20.05, 0.05, 0.025}, AllCorners, 110, -100)};
  return pads;
}

const std::vector<TPad>& ExpectedFab() {
  static const std::vector<TPad> pads = {
      MmPad(stOdbRndRectDonut, {10.37, 9.37, 1.87, 0.935}, AllCorners, 100, -50),
      MmPad(stOdbRndSqrDonut, {6.0, 4.0, 0.5}, TCorners{cnUpperRight, cnLowerLeft}, 120, -50),
      MmPad(stOdbRndSqrThermal, {6.0, 4.0, 0.6, 0.5}, AllCorners, 140, -50, 0.0, 45.0, 4),
      MmPad(stOdbRndRectThermal, {8.0, 5.0, 0.6, 0.8, 0.4}, AllCorners, 160, -50, 0.0, 0.0, 4),
      // Turned 90 degrees clockwise: 1.1 mm wide and 5.1 mm high.
      MmPad(stOdbRndRectDonut, {5.1, 1.1, 0.1, 0.05}, AllCorners, 180, -50, 270.0),
      MmPad(stEllipse, {1.0, 1.0}, TCorners{}, 200, -50),
  };
  return pads;
}

using OdbRoundedNamesTest = odb_test::TOdbJobTest;

// ---------------------------------------------------------------- the fixture read

TEST_F(OdbRoundedNamesTest, EveryPadOfTheFixtureIsReadAtItsNamedSizeAndTurn) {
  TVectCam cam = LoadWholeJob(FixtureJob);
  ASSERT_EQ(cam.CamSteps.size(), 1u);
  ASSERT_EQ(cam.CamSteps[0].StepLayers.size(), 2u);
  EXPECT_FALSE(Refused()) << ::testing::PrintToString(Log);

  struct TCase {
    const char* Layer;
    const std::vector<TPad>& Pads;
    double MinX, MinY, MaxX, MaxY;  // mm
  };
  const TCase cases[] = {
      {"edge.cuts", ExpectedEdgeCuts(), 89.975, -110.025, 130.025, -89.975},
      {"f.fab", ExpectedFab(), 94.815, -54.685, 200.5, -45.315},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Layer);
    const int32_t l = LayerIndex(cam, c.Layer);
    ASSERT_GE(l, 0);
    const std::vector<TPad> pads = odb_test::PadsOf(cam.CamSteps[0].StepLayers[static_cast<std::size_t>(l)]);
    ASSERT_EQ(pads.size(), c.Pads.size());
    for (std::size_t i = 0; i < pads.size(); ++i)
      odb_test::ExpectSamePad(pads[i], c.Pads[i], 1e-9, lumitra::Format("pad %zu", i));

    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    ASSERT_TRUE(TVectQueryer::GetMinMax_TVectLayer01(cam, 0, l, minX, minY, maxX, maxY, nullptr));
    EXPECT_NEAR(minX, Mm(c.MinX), 1e-6);
    EXPECT_NEAR(minY, Mm(c.MinY), 1e-6);
    EXPECT_NEAR(maxX, Mm(c.MaxX), 1e-6);
    EXPECT_NEAR(maxY, Mm(c.MaxY), 1e-6);
  }
}

// ---------------------------------------------------------------- their RS-274X

// The fixture's layers written by each RS-274X writer and drawn by gerbv:
// the outline a closed frame with nothing inside, the pads with their holes
// and thermal gaps open and their corners rounded where the names say.
TEST_F(OdbRoundedNamesTest, BothGerberWritersDrawTheFramesAndThermalsWithTheirHolesOpen) {
  TVectCam cam = LoadWholeJob(FixtureJob);
  ASSERT_EQ(cam.CamSteps.size(), 1u);
  const int32_t edge = LayerIndex(cam, "edge.cuts");
  const int32_t fab = LayerIndex(cam, "f.fab");
  ASSERT_GE(edge, 0);
  ASSERT_GE(fab, 0);

  // 2000 dots per inch: a probe stands at least three pixels from every
  // edge it must tell apart, the 0.05 mm outline is four pixels wide.
  constexpr int Dpi = 2000;
  const writer_test::TGerbvWindow edgeWindow{Mm(88), Mm(-112), Mm(44), Mm(24), Dpi};
  const writer_test::TGerbvWindow fabWindow{Mm(93), Mm(-56), Mm(109), Mm(12), Dpi};
  // The outline's middle line: a 40 x 20 mm rectangle about (110, -100).
  const std::vector<TFPoint> frame = {MmPoint(90, -110), MmPoint(130, -110), MmPoint(130, -90), MmPoint(90, -90),
                                      MmPoint(90, -110)};
  const auto at = [](double cx, double dx, double dy) { return TFPoint{cx + dx, -50 + dy}; };
  // Places in mm.
  const std::vector<writer_test::TInkProbe> fabProbes = {
      // The rounded rectangle donut, 10.37 x 9.37 mm, line 1.87, corners r 0.935.
      {"donut_rc: right of its ring", at(100, 4.25, 0), true},
      {"donut_rc: top of its ring", at(100, 0, 3.75), true},
      {"donut_rc: left of its ring", at(100, -4.25, 0), true},
      {"donut_rc: its hole", at(100, 0, 0), false},
      {"donut_rc: near its hole's corner", at(100, 2.8, 2.3), false},
      {"donut_rc: outside its rounded corner", at(100, 5.1, 4.6), false},
      {"donut_rc: its ring beside the corner", at(100, 5.0, 3.0), true},
      // The rounded square donut, 6 mm outside, 4 mm hole, corners 1 and 3
      // rounded by 0.5 mm, 2 and 4 square.
      {"donut_s: right of its ring", at(120, 2.5, 0), true},
      {"donut_s: top of its ring", at(120, 0, 2.5), true},
      {"donut_s: its hole", at(120, 0, 0), false},
      {"donut_s: near its hole's corner", at(120, 1.8, -1.8), false},
      {"donut_s: outside rounded corner 1", at(120, 2.93, 2.93), false},
      {"donut_s: outside rounded corner 3", at(120, -2.93, -2.93), false},
      {"donut_s: square corner 2", at(120, -2.93, 2.93), true},
      {"donut_s: square corner 4", at(120, 2.93, -2.93), true},
      // The rounded square thermal, 6 mm outside, 4 mm inside, four gaps of
      // 0.6 mm at 45 degrees (through the corners).
      {"s_ths: right of its ring", at(140, 2.5, 0), true},
      {"s_ths: bottom of its ring", at(140, 0, -2.5), true},
      {"s_ths: its ring beside a gap", at(140, 2.5, 1.3), true},
      {"s_ths: its hole", at(140, 0, 0), false},
      {"s_ths: gap at 45 degrees", at(140, 2.5, 2.5), false},
      {"s_ths: gap at 135 degrees", at(140, -2.5, 2.5), false},
      {"s_ths: gap at 225 degrees", at(140, -2.5, -2.5), false},
      {"s_ths: gap at 315 degrees", at(140, 2.5, -2.5), false},
      // The rounded rectangle thermal, 8 x 5 mm, frame 0.8 mm, four gaps of
      // 0.6 mm at 0 degrees (through the middles of the sides).
      {"rc_ths: right of its ring", at(160, 3.6, 1.2), true},
      {"rc_ths: left of its ring", at(160, -3.6, -1.2), true},
      {"rc_ths: top of its ring", at(160, 2.0, 2.1), true},
      {"rc_ths: bottom of its ring", at(160, -2.0, -2.1), true},
      {"rc_ths: its hole", at(160, 0, 0), false},
      {"rc_ths: its hole beside the ring", at(160, 2.6, 1.0), false},
      {"rc_ths: gap at 0 degrees", at(160, 3.6, 0), false},
      {"rc_ths: gap at 90 degrees", at(160, 0, 2.1), false},
      {"rc_ths: gap at 180 degrees", at(160, -3.6, 0), false},
      {"rc_ths: gap at 270 degrees", at(160, 0, -2.1), false},
      // The turned rounded rectangle donut: 1.1 mm wide, 5.1 mm high, line
      // 0.1 mm.
      {"turned donut_rc: right of its ring", at(180, 0.5, 0), true},
      {"turned donut_rc: left of its ring", at(180, -0.5, 0), true},
      {"turned donut_rc: top of its ring", at(180, 0, 2.5), true},
      {"turned donut_rc: bottom of its ring", at(180, 0, -2.5), true},
      {"turned donut_rc: its hole", at(180, 0, 0), false},
      {"turned donut_rc: its hole near the top", at(180, 0, 2.3), false},
      {"turned donut_rc: beside it", at(180, 1.0, 0), false},
      // The round pad.
      {"r1000: its middle", at(200, 0, 0), true},
      {"r1000: beside it", at(200, 0.7, 0), false},
  };


  for (const TGerberWriter& w : GerberWriters(cam)) {
    SCOPED_TRACE(w.Name);
    writer_test::TTempFolder out;
    TBitmap bmp;

    const std::string edgeGbx = out.File("edge.gbx");
    ASSERT_TRUE(w.Write(edgeGbx, edge));
    ASSERT_TRUE(writer_test::RenderWithGerbv(edgeGbx, out, edgeWindow.W, edgeWindow.H, Dpi, bmp, edgeWindow.X,
                                             edgeWindow.Y));
    EXPECT_TRUE(writer_test::UndrawnAlong(bmp, edgeWindow, frame).empty()) << writer_test::ReadAll(edgeGbx);
    // Ink only along the frame: the inside is open.
    EXPECT_TRUE(writer_test::StrayInk(bmp, edgeWindow, {frame}, {}, 4.0).empty()) << writer_test::ReadAll(edgeGbx);

    const std::string fabGbx = out.File("fab.gbx");
    ASSERT_TRUE(w.Write(fabGbx, fab));
    ASSERT_TRUE(
        writer_test::RenderWithGerbv(fabGbx, out, fabWindow.W, fabWindow.H, Dpi, bmp, fabWindow.X, fabWindow.Y));
    for (const writer_test::TInkProbe& p : fabProbes)
      EXPECT_EQ(writer_test::InkNear(bmp, fabWindow, MmPoint(p.At.X, p.At.Y), 0), p.Ink) << p.What;
  }
}

// ---------------------------------------------------------------- written back as ODB++

// The job written as ODB++: every rounded kind is named with "xr" before
// its radius (sizes in mils), and the job read back gives the pads read
// from the fixture, to the tenth of a mil of the names and the four
// decimals of the records.
TEST_F(OdbRoundedNamesTest, TheJobWrittenAsOdbNamesEveryRoundedKindWithTheMarkerAndReadsBackTheSame) {
  TVectCam cam = LoadWholeJob(FixtureJob);
  ASSERT_EQ(cam.CamSteps.size(), 1u);
  const std::string job = Tmp.File("written");
  ASSERT_TRUE(odb->SaveOdbData(job, cam, true, nullptr, nullptr));

  const auto symbolNames = [&](const std::string& aLayer) {
    std::vector<std::string> names;
    for (const std::string& line : writer_test::ReadLines(job + "/steps/pcb/layers/" + aLayer + "/features"))
      if (!line.empty() && line[0] == '$') names.push_back(line.substr(line.find(' ') + 1));
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(symbolNames("edge.cuts"), (std::vector<std::string>{"donut_rc1576.8x789.4x2xr1x1234"}));
  EXPECT_EQ(symbolNames("f.fab"),
            (std::vector<std::string>{"donut_rc200.8x43.3x3.9xr2x1234", "donut_rc408.3x368.9x73.6xr36.8x1234",
                                      "donut_s236.2x157.5xr19.7x13", "r39.4",
                                      "rc_ths315x196.9x0x4x23.6x31.5xr15.7x1234",
                                      "s_ths236.2x157.5x45x4x23.6xr19.7x1234"}));

  Log.clear();
  TVectCam back = LoadWholeJob(job);
  ASSERT_EQ(back.CamSteps.size(), 1u);
  EXPECT_FALSE(Refused()) << ::testing::PrintToString(Log);
  // Names carry tenths of a mil, records four decimals of an inch.
  constexpr double Tol = 0.00005 + 1e-9;
  for (const char* name : {"edge.cuts", "f.fab"}) {
    SCOPED_TRACE(name);
    const int32_t a = LayerIndex(cam, name);
    const int32_t b = LayerIndex(back, name);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    const std::vector<TPad> read = odb_test::PadsOf(cam.CamSteps[0].StepLayers[static_cast<std::size_t>(a)]);
    const std::vector<TPad> again = odb_test::PadsOf(back.CamSteps[0].StepLayers[static_cast<std::size_t>(b)]);
    ASSERT_EQ(again.size(), read.size());
    for (std::size_t i = 0; i < read.size(); ++i)
      odb_test::ExpectSamePad(again[i], read[i], Tol, lumitra::Format("pad %zu", i));
  }
}

}  // namespace
