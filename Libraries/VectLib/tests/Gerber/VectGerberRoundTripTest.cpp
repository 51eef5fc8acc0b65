// A layer written by the RS-274X job writer and read back by the reader
// gives the same model: apertures, flashes, draws, arcs, regions, polarity
// and step-and-repeat, in inch and in millimetre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "VectGerberManager.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

using namespace reader_test;

// The written numbers have 6 decimals.
constexpr double Tol = 2e-6;

// Each axis is compared on its own within Tol, so a point off by one unit in the sixth decimal on
// both X and Y still counts as equal.
bool Near(const TFPoint& a, const TFPoint& b) { return std::abs(a.X - b.X) <= Tol && std::abs(a.Y - b.Y) <= Tol; }

// Only the name and type are set here, with 0 as the last argument; callers fill the shape's size
// fields afterwards.
TVectSymbol Made(const char* aName, TVectSymbolType aType) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, aName, aType, 0);
  return s;
}

// The symbol id is left unset here because add assigns objVectSymbId when the object goes into a
// block.
TVectObject Flash(TFPoint at) {
  TVectObject o;
  o.ObjType = otShape;
  o.Shape().oCXY = at;
  return o;
}

// log gathers the manager's log lines so a failed load can print them, and the confirm count on ui
// is checked once a round trip ends.
class GerberRoundTripTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectManager> model;
  lumitra::TServiceRef<TVectGerberManager> gerber;
  TTempDir dir;
  TUserInteractionScope ui;
  std::vector<std::string> log;

  void SetUp() override {
    gerber->SetOnOutputLogInfo([this](const std::string& s) { log.push_back(s); });
  }
  // The callback is cleared because the lambda set in SetUp captures this fixture.
  void TearDown() override { gerber->SetOnOutputLogInfo(nullptr); }

  // Symbols: 0 a circle, 1 a rectangle, 2 an oval, 3 a hexagon, 4 a square
  // outline; a block of or and clear objects, then a block repeated 2 by 3.
  static TVectLayer& BuildLayer(TVectCam& cam, TValueUnit unit) {
    // The returned reference points into cam's vectors, so it stays valid only until another step
    // or layer is added.
    TVectStep& step = cam.CamSteps.emplace_back();
    step.StepName = "Panel";
    TVectLayer& l = step.StepLayers.emplace_back();
    l.LyrName = "L0";
    l.LyrDataSource = vtNewCreated;
    l.LyrDataUnit = unit;

    // Symbol ids come from push order: beyond the five named above, 5 is the donut, 6 the thermal
    // and 7 the rectangle turned 30 degrees.
    TVectSymbol circle = Made("Circle", stEllipse);
    circle.Ellipse().ellipseRadX = circle.Ellipse().ellipseRadY = 0.01;
    TVectSymbol rect = Made("Rect", stRect);
    rect.Rect().rectRadX = 0.02;
    rect.Rect().rectRadY = 0.01;
    TVectSymbol oval = Made("Oval", stOval);
    oval.Ellipse().ellipseRadX = 0.03;
    oval.Ellipse().ellipseRadY = 0.01;
    TVectSymbol hex = Made("Hex", stNSidePolygon);
    hex.NSide().npRad = 0.05;
    hex.NSide().npSideNum = 6;
    TVectSymbol square = Made("Square", stPolygon);
    TVectSymbol donut = Made("Donut", stRndDonut);
    donut.Donut().donutOutRad = 0.05;
    donut.Donut().donutInnRad = 0.02;
    TVectSymbol thermal = Made("Thermal", stOdbRndThermalRnd);
    thermal.OdbThermal().odbThmlOutDiaW = 0.1;
    thermal.OdbThermal().odbThmlInnDiaH = 0.08;
    thermal.OdbThermal().odbThmlSpokeNum = 4;
    thermal.OdbThermal().odbThmlSpokeGap = 0.01;
    TVectSymbol rrect = Made("RRect", stRect);
    rrect.Rect().rectRadX = 0.02;
    rrect.Rect().rectRadY = 0.01;
    rrect.srDeg = 30;
    // The last point repeats the first, closing the outline of the unit square from 3 to 4.
    for (TFPoint p : {TFPoint{3, 3}, TFPoint{4, 3}, TFPoint{4, 4}, TFPoint{3, 4}, TFPoint{3, 3}}) {
      TVecPoint v;
      v.XY = p;
      square.PointList().Points.Add(v);
    }
    for (const TVectSymbol* s : {&circle, &rect, &oval, &hex, &square, &donut, &thermal, &rrect}) l.LyrVectSymbols.push_back(*s);

    // An object joins the last boolean layer while that layer's mode matches, otherwise a new
    // layer opens; "first" thus holds one baOr layer of ten objects followed by one baNot layer of
    // one flash.
    const auto add = [&](TLayerBlock& b, TBooleanMode mode, int32_t symbol, TVectObject o) {
      if (b.lbBooleanLayers.empty() || b.lbBooleanLayers.back().BLyrBool != mode)
        b.lbBooleanLayers.emplace_back().BLyrBool = mode;
      o.objVectSymbId = symbol;
      b.lbBooleanLayers.back().BLyrObjects.Add(o);
    };
    TLayerBlock& b0 = l.LyrBlocks.emplace_back();
    b0.lbName = "first";
    add(b0, baOr, 0, Flash({1, 1}));
    add(b0, baOr, 1, Flash({2, 1.5}));
    add(b0, baOr, 2, Flash({-1, 0.5}));
    add(b0, baOr, 3, Flash({0.25, -0.75}));
    TVectObject line;
    line.ObjType = otLine;
    line.Line().oLineSXY = {0, 0};
    line.Line().oLineEXY = {1, 0.5};
    add(b0, baOr, 0, line);
    TVectObject arc;
    arc.ObjType = otArc;
    arc.Arc().oArcStart = {1.5, 0};
    arc.Arc().oArcEnd = {2.5, 0};
    arc.Arc().oArcCXY = {2, 0};
    arc.Arc().oArcOrient = oCW;
    add(b0, baOr, 0, arc);
    // Symbol 4 is a polygon, so the flash lambda treats this flash as a region and leaves it out
    // of the aperture comparison.
    add(b0, baOr, 4, Flash({0, 0}));
    add(b0, baOr, 5, Flash({7, 7}));
    add(b0, baOr, 6, Flash({8, 8}));
    add(b0, baOr, 7, Flash({9, 9}));
    // This clear flash shares its point and aperture with the first dark flash; only the boolean
    // mode tells the two apart when matching.
    add(b0, baNot, 0, Flash({1, 1}));
    TLayerBlock& b1 = l.LyrBlocks.emplace_back();
    b1.lbName = "second";
    TStepRepeat sr;
    sr.srNX = 2;
    sr.srNY = 3;
    sr.srDX = 0.5;
    sr.srDY = 0.25;
    // Only "second" carries a step-and-repeat, so the reader must keep it on a block holding just
    // this one flash.
    b1.lbStepRepeats.push_back(sr);
    add(b1, baOr, 1, Flash({5, 5}));
    return l;
  }

  void RoundTrip(TValueUnit unit, TPolarity polarity) {
    TVectCam cam;
    cam.CamName = "RoundTrip";
    BuildLayer(cam, unit).LyrPolarity = polarity;
    // The layer is copied before saving, so every comparison uses the model exactly as it was
    // built.
    const TVectLayer written = cam.CamSteps[0].StepLayers[0];
    const std::string fn = dir.File("round.gbx");
    ASSERT_TRUE(gerber->SaveGerber274X_TVectCam(fn, cam, 0, 0, false, nullptr));
    TVectLayer read;
    // On failure the collected log lines are printed to show why the reader refused the file.
    ASSERT_TRUE(gerber->LoadGerber274X_TVectLayer(fn, read, nullptr, ccASCII)) << ::testing::PrintToString(log);
    EXPECT_EQ(read.LyrDataUnit, unit);
    EXPECT_EQ(read.LyrPolarity, polarity);

    // Flashes: every written flash at its place with an equal aperture.
    struct TFlash {
      TFPoint at;
      const TVectSymbol* ap;
      TBooleanMode mode;
      std::size_t block;
    };
    // Shape objects are split by whether their symbol is a polygon or mix polygon; each entry
    // keeps a pointer into l's symbol list, valid while l is unchanged, and at() throws on an id
    // past that list.
    const auto flashes = [](const TVectLayer& l, bool regions) {
      std::vector<TFlash> out;
      for (std::size_t b = 0; b < l.LyrBlocks.size(); ++b)
        for (const TBooleanLayer& bl : l.LyrBlocks[b].lbBooleanLayers)
          for (const TVectObject& o : bl.BLyrObjects) {
            if (o.ObjType != otShape) continue;
            const TVectSymbol& s = l.LyrVectSymbols.at(static_cast<std::size_t>(o.objVectSymbId));
            const bool region = s.srSymbTp == stPolygon || s.srSymbTp == stMixPolygon;
            if (region == regions) out.push_back({o.Shape().oCXY, &s, bl.BLyrBool, b});
          }
      return out;
    };
    const std::vector<TFlash> w = flashes(written, false);
    const std::vector<TFlash> r = flashes(read, false);
    // Both sides should hold nine non-region flashes: seven dark and one clear in "first", plus
    // the one in "second".
    ASSERT_EQ(r.size(), w.size());
    for (const TFlash& f : w) {
      // The first read flash with a near point and the same mode is taken, so the two flashes at
      // (1, 1) pair by mode.
      const auto match = std::find_if(r.begin(), r.end(),
                                      [&](const TFlash& g) { return Near(g.at, f.at) && g.mode == f.mode; });
      ASSERT_NE(match, r.end()) << f.at.X << "," << f.at.Y;
      const TVectSymbol& a = *f.ap;
      const TVectSymbol& b = *match->ap;
      // Shapes the format has no standard aperture for come back as macros
      // of outlines, flattened by the writer: inside the shape's box and
      // spanning most of it.
      TVectSymbol ca = a;
      TVectSymbol cb = b;
      // The bound checks below read a0 and a1 as the minimum X and Y, and a2 and a3 as the
      // maximum.
      double a0 = 0, a1 = 0, a2 = 0, a3 = 0, b0 = 0, b1 = 0, b2 = 0, b3 = 0;
      ASSERT_TRUE(TVectQueryer::GetMinMax_TVectSymbol(ca, a0, a1, a2, a3, unit, nullptr, nullptr, nullptr));
      ASSERT_TRUE(TVectQueryer::GetMinMax_TVectSymbol(cb, b0, b1, b2, b3, unit, nullptr, nullptr, nullptr))
          << f.at.X << "," << f.at.Y;
      EXPECT_GE(b0, a0 - Tol) << f.at.X;
      EXPECT_GE(b1, a1 - Tol) << f.at.X;
      EXPECT_LE(b2, a2 + Tol) << f.at.X;
      EXPECT_LE(b3, a3 + Tol) << f.at.X;
      // For example, the donut's outer radius 0.05 gives a box 0.1 wide, so the read aperture must
      // be wider than 0.08.
      EXPECT_GT(b2 - b0, 0.8 * (a2 - a0)) << f.at.X;
      EXPECT_GT(b3 - b1, 0.8 * (a3 - a1)) << f.at.X;
      // When the type changes, only a symbol group is accepted; apart from the turned rectangle,
      // such apertures are checked by their box alone.
      if (b.srSymbTp != a.srSymbTp) {
        ASSERT_EQ(b.srSymbTp, stSymbolGroup) << f.at.X;
        // A turned rectangle is a macro of one centre-line primitive.
        if (a.srSymbTp == stRect) {
          const auto m = Members(b);
          ASSERT_EQ(m.size(), 1u);
          EXPECT_EQ(m[0]->srSymbTp, stRect);
          EXPECT_NEAR(m[0]->srDeg, a.srDeg, Tol);
          EXPECT_NEAR(m[0]->Rect().rectRadX, a.Rect().rectRadX, Tol);
          EXPECT_NEAR(m[0]->Rect().rectRadY, a.Rect().rectRadY, Tol);
          EXPECT_TRUE(Near(m[0]->Rect().rectCXY, {0, 0}));
        }
        continue;
      }
      // A circle is checked on its X radius only, while an oval also checks Y; any other type that
      // comes back unchanged fails.
      switch (a.srSymbTp) {
        case stEllipse:
        case stOval:
          EXPECT_NEAR(b.Ellipse().ellipseRadX, a.Ellipse().ellipseRadX, Tol);
          if (a.srSymbTp == stOval) {
            EXPECT_NEAR(b.Ellipse().ellipseRadY, a.Ellipse().ellipseRadY, Tol);
          }
          break;
        case stRect:
          EXPECT_NEAR(b.Rect().rectRadX, a.Rect().rectRadX, Tol);
          EXPECT_NEAR(b.Rect().rectRadY, a.Rect().rectRadY, Tol);
          break;
        case stNSidePolygon:
          EXPECT_NEAR(b.NSide().npRad, a.NSide().npRad, Tol);
          EXPECT_EQ(b.NSide().npSideNum, a.NSide().npSideNum);
          break;
        default:
          ADD_FAILURE() << "unexpected aperture";
      }
    }

    // The draw and the arc.
    std::vector<const TVectObject*> lines;
    std::vector<const TVectObject*> arcs;
    for (const TVectObject* o : Objects(read)) {
      if (o->ObjType == otLine) lines.push_back(o);
      if (o->ObjType == otArc) arcs.push_back(o);
    }
    // The written layer has exactly one draw and one arc, so the read layer must too.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Near(lines[0]->Line().oLineSXY, {0, 0}));
    EXPECT_TRUE(Near(lines[0]->Line().oLineEXY, {1, 0.5}));
    // The draw used symbol 0, the circle of radius 0.01.
    EXPECT_NEAR(SymbolOf(read, *lines[0]).Ellipse().ellipseRadX, 0.01, Tol);
    ASSERT_EQ(arcs.size(), 1u);
    const lumitra::TObjArc& arc = arcs[0]->Arc();
    EXPECT_TRUE(Near(arc.oArcStart, {1.5, 0}));
    EXPECT_TRUE(Near(arc.oArcEnd, {2.5, 0}));
    EXPECT_TRUE(Near(arc.oArcCXY, {2, 0}));
    EXPECT_EQ(arc.oArcOrient, oCW);

    // The region: its contour runs through the square's corners.
    const std::vector<TFlash> regions = flashes(read, true);
    ASSERT_EQ(regions.size(), 1u);
    std::vector<TFPoint> corners;
    // Every contour piece must be a polyline, and all of its vertices are pooled.
    for (const TLineCurve& c : regions[0].ap->MixList().MixPoly) {
      ASSERT_EQ(c.lLineType, ltPolyLine);
      for (int i = 0; i < c.PolyLine().lPtNum; ++i) corners.push_back(c.PolyLine().lPoints[static_cast<std::size_t>(i)]);
    }
    // The vertex order and the closing point are not checked, only that each corner lies near some
    // vertex.
    for (TFPoint p : {TFPoint{3, 3}, TFPoint{4, 3}, TFPoint{4, 4}, TFPoint{3, 4}})
      EXPECT_TRUE(std::any_of(corners.begin(), corners.end(), [&](const TFPoint& q) { return Near(p, q); }))
          << p.X << "," << p.Y;

    // Polarity and placements: the clear flash follows the dark ones, and
    // the repeated block keeps its grid.
    bool clearAfterDark = false;
    // Layers are scanned in order and empty ones are skipped, so a clear layer counts only if a
    // non-empty dark layer came before it.
    bool dark = false;
    for (const TLayerBlock& b : read.LyrBlocks)
      for (const TBooleanLayer& bl : b.lbBooleanLayers) {
        if (bl.BLyrObjects.IsEmpty()) continue;
        if (bl.BLyrBool == baOr) dark = true;
        if (bl.BLyrBool == baNot && dark) clearAfterDark = true;
      }
    EXPECT_TRUE(clearAfterDark);
    // The first block holding any step-and-repeat is taken as the repeated block.
    const auto repeated = std::find_if(read.LyrBlocks.begin(), read.LyrBlocks.end(),
                                       [](const TLayerBlock& b) { return !b.lbStepRepeats.empty(); });
    ASSERT_NE(repeated, read.LyrBlocks.end());
    const TStepRepeat& sr = repeated->lbStepRepeats.at(0);
    EXPECT_EQ(sr.srNX, 2);
    EXPECT_EQ(sr.srNY, 3);
    EXPECT_NEAR(sr.srDX, 0.5, Tol);
    EXPECT_NEAR(sr.srDY, 0.25, Tol);
    std::size_t inRepeat = 0;
    for (const TBooleanLayer& bl : repeated->lbBooleanLayers) inRepeat += bl.BLyrObjects.Count();
    // A count of one means the reader keeps the repeat as a grid instead of expanding it into six
    // copies.
    EXPECT_EQ(inRepeat, 1u) << "only the repeated flash is in the repeated block";
    // Neither the save nor the load may have asked the user to confirm anything.
    EXPECT_EQ(ui.UI.Confirms, 0);
  }
};

TEST_F(GerberRoundTripTest, InchLayer) { RoundTrip(uInch, poPositive); }

// The same numbers are written in millimetres here, together with the negative layer polarity.
TEST_F(GerberRoundTripTest, MillimetreNegativeLayer) { RoundTrip(uMM, poNegative); }

}  // namespace
