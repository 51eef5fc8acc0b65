// A user symbol placed at every ODB++ orientation, written as RS-274X by
// either writer and drawn by gerbv: each pad is the symbol itself, turned and
// mirrored as its object (and its block) places it, never the box around it.
// The fixture job (tests/data/odb/user_symbol_orientations) holds one inch
// layer: the user symbol "notch_pad", an L (the 0.08 in square from its
// origin without the upper right 0.04 in quarter) with a round hole of radius
// 0.01 in at (0.02, 0.02), flashed at (0.2 + 0.3 k, 0.5) with the
// orientations 0 to 7, "8 30.0" and "9 30.0", and a line along y = 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Format.h"
#include "M2dManager.h"
#include "M2dStepRepeater.h"
#include "OdbJobTestSupport.h"
#include "ReaderTestSupport.h"
#include "VectGerberManager.h"
#include "VectOdbManager.h"
#include "WriterTestSupport.h"

namespace {

using reader_test::Objects;

const std::string FixtureJob = std::string(LUMITRA_TEST_DATA) + "/odb/user_symbol_orientations";

// The L and the places of the probes, in the symbol's own coordinates.
const std::vector<TFPoint> LRing = {{0.0, 0.0}, {0.08, 0.0}, {0.08, 0.04}, {0.04, 0.04}, {0.04, 0.08}, {0.0, 0.08}};
const writer_test::TInkProbe Probes[] = {
    {"the lower arm beside the hole", {0.06, 0.02}, true},
    {"the upper arm above the hole", {0.02, 0.06}, true},
    {"the lower arm's end", {0.07, 0.03}, true},
    {"the round hole", {0.02, 0.02}, false},
    {"the notch", {0.06, 0.06}, false},
};

// The pads in file order: the ODB++ orientation, its clockwise turn and
// whether it mirrors in X.
struct TPad {
  const char* Orientation;
  double CwDeg;
  bool Mirror;
};
const TPad Pads[] = {{"0", 0.0, false},       {"1", 90.0, false},    {"2", 180.0, false}, {"3", 270.0, false},
                     {"4", 0.0, true},        {"5", 90.0, true},     {"6", 180.0, true},  {"7", 270.0, true},
                     {"8 30.0", 30.0, false}, {"9 30.0", 30.0, true}};

std::string Pt(const TFPoint& p) { return lumitra::Format("(%.4f %.4f)", p.X, p.Y); }

class OdbUserSymbolGerberTest : public odb_test::TOdbJobTest {
 protected:
  // Reads the job's matrix and its one layer (with the user symbol) into aCam.
  void LoadLayer(TVectCam& aCam) {
    LoadJob(FixtureJob, aCam);
    ASSERT_EQ(aCam.CamSteps.at(0).StepLayers.size(), 1u);
  }
};

// The ten pads of the layer in file order.
std::vector<const TVectObject*> PadsOf(const TVectLayer& aLayer) {
  std::vector<const TVectObject*> pads;
  for (const TVectObject* o : Objects(aLayer))
    if (o->ObjType == otShape) pads.push_back(o);
  return pads;
}

TEST_F(OdbUserSymbolGerberTest, EveryPadIsReadWithItsTurnAndMirror) {
  TVectCam cam;
  LoadLayer(cam);
  const TVectLayer& layer = cam.CamSteps[0].StepLayers[0];
  const std::vector<const TVectObject*> pads = PadsOf(layer);
  ASSERT_EQ(pads.size(), std::size(Pads));
  for (std::size_t k = 0; k < pads.size(); ++k) {
    SCOPED_TRACE(Pads[k].Orientation);
    const TVectObject& o = *pads[k];
    EXPECT_NEAR(o.Shape().oCXY.X, 0.2 + 0.3 * static_cast<double>(k), 1e-9);
    EXPECT_NEAR(o.Shape().oCXY.Y, 0.5, 1e-9);
    // The model turns counter-clockwise, then mirrors.
    double ccw = -Pads[k].CwDeg;
    TM2dManager::RegularDegree_Double(ccw);
    EXPECT_NEAR(o.objStepRepeat.srCcwRotDeg, ccw, 1e-9);
    EXPECT_EQ(o.objStepRepeat.srMirrorX != 0, Pads[k].Mirror);
    const TVectSymbol& s = reader_test::SymbolOf(layer, o);
    EXPECT_EQ(s.srSymbTp, stOutSymbolLayer);
    EXPECT_EQ(s.srName.value_or(""), "notch_pad");
    EXPECT_GE(s.OutSymbolLayer().OutSymbolLayerIndex, 0) << "the user symbol is not linked";
  }
}

// Each writer, with the layer's block placed as it stands, turned and
// shifted, and mirrored and turned by an angle: every pad drawn by gerbv is
// the L with its hole open and its notch empty, at the points its object's
// placement (and then the block's) carries the L's to; no ink elsewhere but
// the line. The single-layer file flashes every pad and writes no region.
TEST_F(OdbUserSymbolGerberTest, BothWritersDrawEveryPlacementAsTheSymbol) {
  struct TBlockCase {
    const char* Name;
    bool Placed;
    TStepRepeat Placement;
  };
  TStepRepeat turned = writer_test::Placement(3.0, -1.0, 90.0);
  turned.srDatumnXY = {1.6, 0.5};
  TStepRepeat mirrored = writer_test::Placement(0.5, 0.2, 30.0, true);
  const TBlockCase blocks[] = {
      {"block unplaced", false, IdentityStepRepeat},
      {"block turned 90 degrees", true, turned},
      {"block mirrored and turned 30 degrees", true, mirrored},
  };
  const TValueUnit inch = uInch;
  for (const bool job : {true, false}) {
    for (const TBlockCase& bc : blocks) {
      SCOPED_TRACE(std::string(job ? "job writer, " : "single-layer writer, ") + bc.Name);
      TVectCam cam;
      LoadLayer(cam);
      TVectLayer& layer = cam.CamSteps[0].StepLayers[0];
      ASSERT_EQ(layer.LyrBlocks.size(), 1u);
      if (bc.Placed) layer.LyrBlocks[0].lbStepRepeats = {bc.Placement};
      auto place = [&](const TFPoint& p) {
        return bc.Placed ? TM2dStepRepeater::GetStepRepeatXY1(p, bc.Placement) : p;
      };

      // The L of each pad where the model puts it: the object's own turn and
      // mirror about the pad's centre, then the block's placement.
      const std::vector<const TVectObject*> pads = PadsOf(layer);
      ASSERT_EQ(pads.size(), std::size(Pads));
      std::vector<TStepRepeat> own;
      std::vector<std::vector<TFPoint>> rings;
      TFPoint lo{1e9, 1e9}, hi{-1e9, -1e9};
      for (const TVectObject* o : pads) {
        TStepRepeat p = o->objStepRepeat;
        p.srDatumnXY = o->Shape().oCXY;
        p.srShiftXY = {};
        own.push_back(p);
        std::vector<TFPoint>& ring = rings.emplace_back();
        for (const TFPoint& c : LRing) {
          const TFPoint at =
              place(TM2dStepRepeater::GetStepRepeatXY1(TFPoint{o->Shape().oCXY.X + c.X, o->Shape().oCXY.Y + c.Y}, p));
          ring.push_back(at);
          lo = {std::min(lo.X, at.X), std::min(lo.Y, at.Y)};
          hi = {std::max(hi.X, at.X), std::max(hi.Y, at.Y)};
        }
      }

      writer_test::TTempFolder out;
      const std::string gbx = out.File("top.gbx");
      if (job)
        ASSERT_TRUE(gerber->SaveGerber274X_TVectCam(gbx, cam, 0, 0, false, &inch));
      else
        ASSERT_TRUE(gerber->SaveGerber274X_TVectLayer(gbx, layer));
      const std::string text = writer_test::ReadAll(gbx);
      const std::vector<std::string> body = writer_test::Body(writer_test::ReadLines(gbx));
      const auto flashes = std::count_if(body.begin(), body.end(), [](const std::string& l) {
        return l.size() >= 4 && l.compare(l.size() - 4, 4, "D03*") == 0;
      });
      EXPECT_EQ(flashes, 10) << text;
      if (!job) {
        EXPECT_EQ(std::count(body.begin(), body.end(), "G36*"), 0) << "a pad written as a region\n" << text;
      }

      const double margin = 0.05;
      const writer_test::TGerbvWindow w{lo.X - margin, lo.Y - margin, hi.X - lo.X + 2 * margin,
                                        hi.Y - lo.Y + 2 * margin, 1000};
      TBitmap bmp;
      ASSERT_TRUE(writer_test::RenderWithGerbv(gbx, out, w.W, w.H, w.Dpi, bmp, w.X, w.Y));
      for (std::size_t k = 0; k < pads.size(); ++k) {
        const TFPoint c = pads[k]->Shape().oCXY;
        for (const writer_test::TInkProbe& probe : Probes) {
          const TFPoint at =
              place(TM2dStepRepeater::GetStepRepeatXY1(TFPoint{c.X + probe.At.X, c.Y + probe.At.Y}, own[k]));
          if (probe.Ink)
            EXPECT_TRUE(writer_test::InkNear(bmp, w, at, 1))
                << "no ink in " << probe.What << " of pad " << Pads[k].Orientation << " at " << Pt(at);
          else
            EXPECT_FALSE(writer_test::InkNear(bmp, w, at, 2))
                << "ink in " << probe.What << " of pad " << Pads[k].Orientation << " at " << Pt(at);
        }
      }
      // Nothing drawn outside the Ls but the line (0.01 in wide).
      std::vector<std::vector<TFPoint>> paths = {{place({0.0, 0.0}), place({3.2, 0.0})}};
      for (const std::vector<TFPoint>& r : rings) {
        paths.push_back(r);
        paths.back().push_back(r.front());
      }
      const std::vector<TFPoint> stray = writer_test::StrayInk(bmp, w, paths, {}, 8.0, rings);
      EXPECT_TRUE(stray.empty()) << stray.size() << " pixels of ink outside the pads, the first at "
                                 << (stray.empty() ? std::string() : Pt(stray.front()));
    }
  }
}

}  // namespace
