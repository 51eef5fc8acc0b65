// Real RS-274X files of other programs, read and written back by the
// single-layer writer, draw the same in gerbv: both files are drawn in one
// window at one resolution and compared pixel by pixel. A pixel may differ
// only where both pictures have an edge next to it (the writer's numbers and
// gerbv's rasteriser move an edge by at most one pixel); copper lost or
// added anywhere else fails.
//
// The files come from the gerbv package's examples, made by gEDA pcb,
// Eagle, OrCAD, Protel, Visula and others, and hand-written macro tests; a
// file the installed package does not hold is skipped with a note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Format.h"
#include "WriterTestSupport.h"
#include "ServiceFrame.h"
#include "VectGerberManager.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

using namespace writer_test;

const std::string Examples = "/usr/share/doc/gerbv/examples/";

// A picture as dark or not, one flag per pixel.
struct TInk {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Dark;
  bool At(int col, int row) const {
    return Dark[static_cast<std::size_t>(std::clamp(row, 0, Height - 1) * Width + std::clamp(col, 0, Width - 1))] != 0;
  }
  // A pixel with a neighbour of the other colour.
  bool Edge(int col, int row) const {
    const bool v = At(col, row);
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc)
        if (At(col + dc, row + dr) != v) return true;
    return false;
  }
};

TInk InkOf(const TBitmap& bmp) {
  TInk ink;
  ink.Width = bmp.Width();
  ink.Height = bmp.Height();
  ink.Dark.resize(static_cast<std::size_t>(ink.Width * ink.Height));
  for (int row = 0; row < ink.Height; ++row)
    for (int col = 0; col < ink.Width; ++col) {
      const TColor c = bmp.GetPixel(col, row);
      ink.Dark[static_cast<std::size_t>(row * ink.Width + col)] =
          ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) > 3 * 128 ? 1 : 0;
    }
  return ink;
}

// Draws both files with gerbv in the window of the source's layer (read in
// inch) and compares: no pixel may differ away from the edges of both.
// gerbv's warnings about the source are allowed, about the written file not.
// With aAboutOrigin the window is the square about the origin that holds the
// layer: gerbv leaves out step-and-repeat copies it takes to lie outside the
// window, judging by where they would be without mirror or turn, so a file
// that mirrors or turns is drawn whole only in a window that holds both.
void ExpectSameDrawing(TVectLayer& aSource, const std::string& aSourceFile, const std::string& aWritten,
                       const TTempFolder& temp, bool aAboutOrigin = false) {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  ASSERT_TRUE(TVectQueryer::GetMinMax_TVectLayer(aSource, minX, minY, maxX, maxY, uInch, nullptr, nullptr, nullptr,
                                                 nullptr));
  if (aAboutOrigin) {
    const double r = std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY)});
    minX = minY = -r;
    maxX = maxY = r;
  }
  // The window: the layer with a margin, at most about 900 pixels wide.
  const double margin = 0.05 + 0.02 * std::max(maxX - minX, maxY - minY);
  const double x = minX - margin, y = minY - margin;
  const double w = maxX - minX + 2 * margin, h = maxY - minY + 2 * margin;
  const int dpi = std::clamp(static_cast<int>(900.0 / std::max(w, h)), 20, 1000);
  TBitmap want, got;
  if (!RenderWithGerbv(aSourceFile, temp, w, h, dpi, want, x, y, false)) return;
  if (!RenderWithGerbv(aWritten, temp, w, h, dpi, got, x, y, true)) return;
  const TInk a = InkOf(want), b = InkOf(got);
  ASSERT_EQ(a.Width, b.Width);
  ASSERT_EQ(a.Height, b.Height);
  int lost = 0, added = 0, ink = 0;
  std::string where;
  for (int row = 0; row < a.Height; ++row)
    for (int col = 0; col < a.Width; ++col) {
      ink += a.At(col, row) ? 1 : 0;
      if (a.At(col, row) == b.At(col, row) || (a.Edge(col, row) && b.Edge(col, row))) continue;
      (a.At(col, row) ? lost : added) += 1;
      if (lost + added <= 10) where += lumitra::Format(" (%d,%d)%s", col, row, a.At(col, row) ? "-" : "+");
    }
  EXPECT_GT(ink, 0) << aSourceFile << ": the source draws nothing in the window";
  EXPECT_EQ(lost + added, 0) << aSourceFile << " at " << dpi << " dpi from (" << x << ", " << y << ") inch: " << lost << " pixels lost, " << added
                             << " added (col,row):" << where;
}

class GerberCorpusTest : public ::testing::TestWithParam<const char*> {
 protected:
  lumitra::TServiceRef<TVectGerberManager> gerber;
  TTempFolder temp;
};

TEST_P(GerberCorpusTest, WrittenBackDrawsAsTheSource) {
  const std::string source = Examples + GetParam();
  if (!std::filesystem::exists(source)) GTEST_SKIP() << source << " is not installed";
  TVectLayer layer;
  const TValueUnit inch = uInch;
  ASSERT_TRUE(gerber->LoadGerber274X_TVectLayer(source, layer, &inch, ccASCII)) << source;
  const std::string written = temp.File("written.gbx");
  ASSERT_TRUE(gerber->SaveGerber274X_TVectLayer(written, layer)) << source;
  ExpectSameDrawing(layer, source, written, temp);
}

INSTANTIATE_TEST_SUITE_P(
    GerbvExamples, GerberCorpusTest,
    ::testing::Values("numpres/numpres.pcb.output_group1.grb", "numpres/numpres.pcb.output_componentmask.grb",
                      "numpres/numpres.pcb.output_componentsilk.grb", "eaglecad1/top-cop.gbx",
                      "orcad/rs232_cm.top", "orcad/rs232_cm.smt", "protel-pnp/SE_SG_IF_V2.GTS",
                      "pick-and-place/LED.frontsilk.gbr", "dan/top.gbx", "am-test/am-test.gbx",
                      "amacro-ref/full-ex.grb", "amacro-ref/limit-ex.grb", "amacro-ref/jj1.grb",
                      "amacro-ref/gerbv_am_expression_bug.ger", "jj/l1-1.grb", "polarity/6_vbat.gbr",
                      "exposure/example.grb", "cslk/cslk.gbx", "dan/top_sr.gbx", "ekf2/d1.grb",
                      "nollezappare/EtchLayer2Bottom.gdo", "uwe/example.gbr", "hellboard/hellboard.fab.gbr"),
    [](const ::testing::TestParamInfo<const char*>& info) {
      std::string name;
      for (const char* p = info.param; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// ---------------------------------------------------------------- small files of the writers' faults

const std::string GerberData = std::string(LUMITRA_TEST_DATA) + "/gerber/";

class GerberWrittenBackTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectGerberManager> gerber;
  TTempFolder temp;
  TVectLayer layer;

  // Reads the fixture, writes it back with the single-layer writer and
  // compares gerbv's drawings; the written lines.
  std::vector<std::string> WriteBack(const std::string& aName) { return WriteBackFile(GerberData + aName); }
  std::vector<std::string> WriteBackFile(const std::string& source, bool aAboutOrigin = false) {
    const TValueUnit inch = uInch;
    EXPECT_TRUE(gerber->LoadGerber274X_TVectLayer(source, layer, &inch, ccASCII)) << source;
    const std::string written = temp.File("written.gbx");
    EXPECT_TRUE(gerber->SaveGerber274X_TVectLayer(written, layer)) << source;
    ExpectSameDrawing(layer, source, written, temp, aAboutOrigin);
    return ReadLines(written);
  }
};

TEST_F(GerberWrittenBackTest, HoledStandardAperturesStayStandardApertures) {
  const std::vector<std::string> lines = WriteBack("holed-apertures.gbr");
  std::vector<std::string> definitions;
  for (const std::string& l : lines) {
    EXPECT_NE(l.rfind("%AM", 0), 0u) << "no macro is needed: " << l;
    if (l.rfind("%ADD", 0) == 0) definitions.push_back(l.substr(l.find_first_not_of("0123456789", 4)));
  }
  const auto defined = [&](const std::string& d) {
    return std::find(definitions.begin(), definitions.end(), d) != definitions.end();
  };
  EXPECT_TRUE(defined("C,0.016000X0.006000*%")) << "the holed circle flashed";
  EXPECT_TRUE(defined("C,0.016000*%")) << "the track keeps the outer diameter";
  EXPECT_TRUE(defined("R,0.060000X0.040000X0.020000*%"));
  EXPECT_TRUE(defined("O,0.080000X0.040000X0.020000*%"));
  EXPECT_TRUE(defined("P,0.080000X6X15X0.030000*%"));
  EXPECT_TRUE(defined("C,0.060000X0.030000X0.020000*%")) << "a rectangular hole in a circle";
  EXPECT_TRUE(defined("R,0.060000X0.040000X0.030000X0.010000*%"));

  // The job writer too.
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  const TValueUnit inch = uInch;
  ASSERT_TRUE(gerber->LoadGerber274X_TVectLayer(GerberData + "holed-apertures.gbr", l, &inch, ccASCII));
  const std::string job = temp.File("job.gbx");
  ASSERT_TRUE(gerber->SaveGerber274X_TVectCam(job, cam, 0, 0, false, nullptr));
  ExpectSameDrawing(l, GerberData + "holed-apertures.gbr", job, temp);
  for (const std::string& line : ReadLines(job)) EXPECT_NE(line.rfind("%AM", 0), 0u) << "no macro is needed: " << line;
}

TEST_F(GerberWrittenBackTest, RegionsOnlyFileHasAnApertureDefinition) {
  const std::vector<std::string> lines = WriteBack("regions-only.gbr");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("%ADD", 0) == 0; }));
}

TEST_F(GerberWrittenBackTest, RoundedRectanglePadsDrawAsTheirSource) { WriteBack("kicad-roundrect.gbr"); }

// Small files of faults met in real files of other programs: what the reader
// keeps, written back, draws as gerbv draws the source.
class GerberReaderFaultTest : public GerberWrittenBackTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(GerberReaderFaultTest, ReadAndWrittenBackDrawsAsTheSource) { WriteBack(GetParam()); }

// Image and layer parameters, alone and with step-and-repeat: the layer
// read holds the copper where gerbv draws it. The body has a rectangle
// flashed off its axes, a draw with a rectangle, an arc and a region with
// an arc edge, so that a turn, a mirror or an axis swap shows.
TEST_F(GerberWrittenBackTest, ImageParametersDrawAsGerbvDrawsThem) {
  const std::string body =
      "%ADD10R,0.08X0.03*%%ADD11C,0.02*%\n"
      "D10*X3000Y1000D03*X5000Y2000D02*X7000Y2500D01*\n"
      "D11*G75*X2000Y4000D02*G02X4000Y6000I2000J0D01*\n"
      "G36*G01X6000Y4000D02*X8000Y4000D01*Y5000D01*G03X6000Y5000I-1000J0D01*G01Y4000D01*G37*\n";
  const std::vector<std::string> params = {"",
                                           "%MIA1B0*%",
                                           "%MIA0B1*%",
                                           "%MIA1B1*%",
                                           "%OFA0.3B-0.2*%",
                                           "%IR90*%",
                                           "%IR180*%",
                                           "%IR270*%",
                                           "%ASAYBX*%",
                                           "%IOA0.2B0.1*%",
                                           "%SFA1.5B1.5*%",
                                           "%MIA1B0*%%IR90*%%OFA0.1B0.2*%",
                                           "%ASAYBX*%%MIA0B1*%%IOA-0.1B0.3*%",
                                           "%IOB-0.2*%",
                                           "%OFA0.3*%",
                                           "%SFB1.5*%",
                                           "%ASAYBX*%%SFA1.5*%"};
  int k = 0;
  for (const std::string& p : params)
    for (const std::string& repeat : {std::string(), std::string("%SRX3Y2I1.0J0.8*%")}) {
      SCOPED_TRACE(p + repeat);
      const std::string source = temp.File("params" + std::to_string(k++) + ".gbr");
      std::ofstream(source, std::ios::binary)
          << "%FSLAX24Y24*%%MOIN*%\n" << p << "\n" << repeat << "\n" << body << (repeat.empty() ? "" : "%SR*%\n")
          << "M02*\n";
      layer = TVectLayer{};
      WriteBackFile(source, true);
    }
}

INSTANTIATE_TEST_SUITE_P(ReaderFaults, GerberReaderFaultTest,
                         ::testing::Values("ad_blank_after_comma.gbr", "region_d02_before_g37.gbr",
                                           "region_unclosed_contour.gbr", "mo_switch_mid_file.gbr",
                                           "image_mirror_mi.gbr", "if_include_file.gbr",
                                           "io_b_only.gbr"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* p = info.param; *p && *p != '.'; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
