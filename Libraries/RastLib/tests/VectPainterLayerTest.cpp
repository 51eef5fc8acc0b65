// Painting layers, steps with child steps, and jobs.
#include <gtest/gtest.h>

#include "VectManager.h"
#include "VectPainter.h"
#include "VectPainterTestSupport.h"
#include "VectQueryer.h"
#include "VectViewControler.h"

namespace {

constexpr TColor kBlue = 0xFF0000;   // layer 0
constexpr TColor kGreen = 0x008000;  // layer 1

TVectSymbol Pad(double rx, double ry) { return lumitra::test::RectSymbol(0, 0, rx, ry); }

TVectSymbol Round(double r) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, "round", stEllipse, 0);
  s.Ellipse().ellipseRadX = r;
  return s;
}

TVectObject ShapeAt(int32_t aSymbol, double x, double y, int32_t aNet = 0) {
  TVectObject o;
  o.objVectSymbId = aSymbol;
  o.ObjType = otShape;
  o.Shape().oCXY = TFPoint{x, y};
  o.objExtInfo.oeNet = aNet;
  return o;
}

// A layer in millimetres with one block; boolean layers are appended with
// their objects.
struct TLayerBuilder {
  TVectLayer L;
  TLayerBuilder() {
    L.LyrDataUnit = uMM;
    L.LyrBlocks.resize(1);
  }
  int32_t Symbol(const TVectSymbol& s) {
    L.LyrVectSymbols.push_back(s);
    return static_cast<int32_t>(L.LyrVectSymbols.size()) - 1;
  }
  void Add(TBooleanMode aMode, const TVectObject& o) {
    auto& bls = L.LyrBlocks[0].lbBooleanLayers;
    if (bls.empty() || bls.back().BLyrBool != aMode) bls.push_back(TBooleanLayer{aMode, {}});
    bls.back().BLyrObjects.Add(o);
  }
  TVectLayer Done() {
    double a, b, c, d;
    TVectQueryer::GetMinMax_TVectLayer(L, a, b, c, d, uMM, nullptr, nullptr, nullptr, nullptr);
    return L;
  }
};

using VectPainterLayerTest = lumitra::test::TPainterViewTest;

// A scaled flash of a symbol-layer reference paints the layer it names
// without changing it: painting twice leaves the job as it was.
TEST_F(VectPainterLayerTest, ScaledFlashOfASymbolLayerLeavesTheLayerAlone) {
  TDynVectLayers symbolLayers(1);
  TLayerBuilder inner;
  inner.Symbol(Pad(5, 5));
  inner.Add(baOr, ShapeAt(0, 0, 0));
  symbolLayers[0] = inner.Done();
  TLayerBuilder b;
  TVectSymbol ref;
  TVectManager::Create_TVectSymbol(ref, "ref", stOutSymbolLayer, 0);
  ref.OutSymbolLayer().pOutSymbolLayers = &symbolLayers;
  ref.OutSymbolLayer().OutSymbolLayerIndex = 0;
  TVectObject flash = ShapeAt(b.Symbol(ref), 50, 50);
  flash.Shape().oScaleXY = TFPoint{2, 2};
  b.Add(baOr, flash);
  TVectLayer layer = b.Done();
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(P().PaintTVectLayer_TBitmap(FView, &FBmp, layer, nullptr, nullptr));
    EXPECT_EQ(At(50, 50), kBlue) << run;
    EXPECT_DOUBLE_EQ(symbolLayers[0].LyrVectSymbols[0].Rect().rectRadX, 5.0) << run;
    EXPECT_DOUBLE_EQ(symbolLayers[0].LyrVectSymbols[0].Rect().rectRadY, 5.0) << run;
  }
}

TEST_F(VectPainterLayerTest, ObjectLoopPolarityLinesArcsAndScale) {
  TLayerBuilder b;
  const int32_t pad = b.Symbol(Pad(10, 10));
  const int32_t small = b.Symbol(Pad(3, 3));
  const int32_t round = b.Symbol(Round(2));
  b.Add(baOr, ShapeAt(pad, 20, 20));
  b.Add(baNot, ShapeAt(small, 20, 20));  // a clear hole in the pad
  TVectObject line;
  line.objVectSymbId = round;
  line.ObjType = otLine;
  line.Line().oLineSXY = TFPoint{50, 80};
  line.Line().oLineEXY = TFPoint{90, 80};
  b.Add(baOr, line);
  TVectObject arc;
  arc.objVectSymbId = round;
  arc.ObjType = otArc;
  arc.Arc().oArcStart = TFPoint{90, 40};
  arc.Arc().oArcCXY = TFPoint{70, 40};
  arc.Arc().oArcEnd = TFPoint{70, 60};
  arc.Arc().oArcOrient = oCCW;
  b.Add(baOr, arc);
  TVectObject scaled = ShapeAt(small, 50, 20);
  scaled.Shape().oScaleXY = TFPoint{2, 0};  // 0 counts as 1
  b.Add(baOr, scaled);
  TVectObject hidden = ShapeAt(pad, 80, 10);
  hidden.objStates.Include(ssHide);
  b.Add(baOr, hidden);
  TVectLayer layer = b.Done();

  ASSERT_TRUE(P().PaintTVectLayer_TBitmap(FView, &FBmp, layer, nullptr, nullptr));
  EXPECT_EQ(P().PActBitmap(), &FBmp);
  EXPECT_EQ(At(12, 20), kBlue);
  EXPECT_EQ(At(20, 20), 0);  // the clear hole
  EXPECT_EQ(At(70, 80), kBlue);
  EXPECT_EQ(At(70, 81.5), kBlue);  // a line of width 4
  EXPECT_EQ(At(70, 84), 0);
  const double d = 20.0 / std::sqrt(2.0);
  EXPECT_EQ(At(70 + d, 40 + d), kBlue);  // on the arc
  EXPECT_EQ(At(70 - d, 40 - d), 0);
  EXPECT_EQ(At(55, 20), kBlue);  // scaled by 2 in X
  EXPECT_EQ(At(50, 25), 0);      // and by 1 in Y
  EXPECT_EQ(At(80, 10), 0);      // hidden
  // A layer colour given for the call replaces the table's for that call.
  TBitmap other(101, 101, pf24bit);
  const TColor red = 0x0000FF;
  ASSERT_TRUE(P().PaintTVectLayer_TBitmap(FView, &other, layer, nullptr, &red));
  EXPECT_EQ(At(other, 12, 20), red);
  EXPECT_EQ(P().LayerColor(0), kBlue);
  // Outside the view nothing is painted and the result says so.
  TStepRepeat far;
  far.srShiftXY = TFPoint{1000, 1000};
  EXPECT_FALSE(P().PaintTVectLayer_TBitmap(FView, &other, layer, &far, nullptr));
}

TEST_F(VectPainterLayerTest, BlockStepAndRepeatPaintsEveryCopy) {
  TLayerBuilder b;
  const int32_t pad = b.Symbol(Pad(1.5, 1.5));
  b.Add(baOr, ShapeAt(pad, 0, 0));
  TStepRepeat grid;
  grid.srNX = 3;
  grid.srNY = 2;
  grid.srDX = 10;
  grid.srDY = 5;
  grid.srShiftXY = TFPoint{21, 21};
  b.L.LyrBlocks[0].lbStepRepeats.push_back(grid);
  TVectLayer layer = b.Done();
  ASSERT_TRUE(P().PaintTVectLayer_TBitmap(FView, &FBmp, layer, nullptr, nullptr));
  for (double x : {21.0, 31.0, 41.0})
    for (double y : {21.0, 26.0}) EXPECT_EQ(At(x, y), kBlue) << x << "," << y;
  EXPECT_EQ(At(51, 21), 0);
  EXPECT_EQ(At(21, 31), 0);
  EXPECT_EQ(At(0, 0), 0);  // the block itself is not painted unplaced
}

TVectCam TwoLayerJob() {
  TVectCam cam;
  cam.CamSteps.resize(1);
  TVectStep& s = cam.CamSteps[0];
  s.StepName = "pcb";
  TLayerBuilder l0;
  l0.Add(baOr, ShapeAt(l0.Symbol(Pad(10, 10)), 30, 50, 7));
  l0.Add(baOr, ShapeAt(0, 70, 50, 3));
  TLayerBuilder l1;
  l1.Add(baOr, ShapeAt(l1.Symbol(Pad(5, 5)), 30, 50));
  s.StepLayers.push_back(l0.Done());
  s.StepLayers.push_back(l1.Done());
  return cam;
}

TEST_F(VectPainterLayerTest, StepCompositingTopLayerAndInvisibleLayers) {
  TVectCam cam = TwoLayerJob();
  EXPECT_FALSE(P().PaintTVectCam_TBitmap(FView, FBmp, cam, -1, 0, false, true, nullptr));
  EXPECT_FALSE(P().PaintTVectCam_TBitmap(FView, FBmp, cam, 1, 0, false, true, nullptr));
  // Layer 0 on top: painted last, over layer 1.
  ASSERT_TRUE(P().PaintTVectCam_TBitmap(FView, FBmp, cam, 0, 0, false, true, nullptr));
  EXPECT_EQ(At(30, 50), kBlue);
  EXPECT_EQ(At(70, 50), kBlue);
  // Layer 1 on top shows over layer 0.
  ASSERT_TRUE(P().PaintTVectCam_TBitmap(FView, FBmp, cam, 0, 1, false, true, nullptr));
  EXPECT_EQ(At(30, 50), kGreen);
  EXPECT_EQ(At(37, 50), kBlue);
  // Only the top layer.
  ASSERT_TRUE(P().PaintTVectCam_TBitmap(FView, FBmp, cam, 0, 0, true, true, nullptr));
  EXPECT_EQ(At(30, 50), kBlue);
  // An invisible layer is left out, unless it is the top layer.
  cam.CamSteps[0].StepLayers[0].LyrStates.Include(lsInVisible);
  ASSERT_TRUE(P().PaintTVectCam_TBitmap(FView, FBmp, cam, 0, 1, false, true, nullptr));
  EXPECT_EQ(At(37, 50), 0);
  EXPECT_EQ(At(30, 50), kGreen);
  ASSERT_TRUE(P().PaintTVectCam_TBitmap(FView, FBmp, cam, 0, 0, false, true, nullptr));
  EXPECT_EQ(At(37, 50), kBlue);
  // The canvas variant shows the same picture on the caller's canvas.
  TBitmap target(101, 101, pf24bit);
  TCanvas canvas(target);
  P().PaintTVectCam_TCanvas(FView, canvas, cam, 0, 0, false, true, nullptr);
  EXPECT_EQ(At(target, 37, 50), kBlue);
  EXPECT_EQ(At(target, 90, 90), 0);
}

TEST_F(VectPainterLayerTest, ChosenNetOverDarkenedOtherNets) {
  TVectCam cam = TwoLayerJob();
  P().SetActNet(7);
  ASSERT_TRUE(P().PaintTVectCam_TBitmap(FView, FBmp, cam, 0, 0, true, true, nullptr));
  EXPECT_EQ(At(37, 50), kBlue);    // net 7
  EXPECT_EQ(At(70, 50), 0x330000);  // net 3, blue lowered by 4/5
  EXPECT_EQ(P().ActNet(), 7);
  P().SetShowDarkAllNets(false);
  ASSERT_TRUE(P().PaintTVectCam_TBitmap(FView, FBmp, cam, 0, 0, true, true, nullptr));
  EXPECT_EQ(At(37, 50), kBlue);
  EXPECT_EQ(At(70, 50), 0);
}

// A panel step places a small board three times, once turned.
TVectCam PanelJob() {
  TVectCam cam;
  cam.CamSteps.resize(2);
  TVectStep& board = cam.CamSteps[0];
  board.StepName = "board";
  TLayerBuilder bl;
  const int32_t pad = bl.Symbol(Pad(4, 2));
  bl.Add(baOr, ShapeAt(pad, 5, 5));
  board.StepLayers.push_back(bl.Done());
  board.StepMinMax = TFRect{0, 10, 10, 0};
  TVectStep& panel = cam.CamSteps[1];
  panel.StepName = "panel";
  TLayerBuilder pl;
  pl.Add(baOr, ShapeAt(pl.Symbol(Pad(1, 1)), 90, 90));
  panel.StepLayers.push_back(pl.Done());
  TChildStepRepeat child;
  child.srChildStepName = "board";
  child.srParentStepName = "panel";
  TStepRepeat row;
  row.srNX = 3;
  row.srNY = 1;
  row.srDX = 25;
  row.srShiftXY = TFPoint{10, 20};
  child.srStepRepeats.push_back(row);
  TStepRepeat turned;
  turned.srNX = 1;
  turned.srNY = 1;
  turned.srCcwRotDeg = 90;
  turned.srShiftXY = TFPoint{40, 60};
  child.srStepRepeats.push_back(turned);
  panel.StepChildSteps.push_back(child);
  return cam;
}

TEST_F(VectPainterLayerTest, ChildStepsCopiedAsPicturesMatchObjectPainting) {
  TVectCam cam = PanelJob();
  TBitmap raster(101, 101, pf24bit), vector(101, 101, pf24bit);
  P().SetEnableRasterStepRepeat(true);
  ASSERT_TRUE(P().PaintTVectCam_TBitmap(FView, raster, cam, 1, 0, false, true, nullptr));
  P().SetEnableRasterStepRepeat(false);
  ASSERT_TRUE(P().PaintTVectCam_TBitmap(FView, vector, cam, 1, 0, false, true, nullptr));
  // Pads of the three unturned copies (at 15, 40 and 65 across, 25 up) and
  // of the turned one, and the panel's own pad.
  for (const TFPoint p : {TFPoint{15, 25}, TFPoint{40, 25}, TFPoint{65, 25}, TFPoint{18, 25}, TFPoint{90, 90}}) {
    EXPECT_EQ(At(raster, p.X, p.Y), kBlue) << p.X << "," << p.Y;
    EXPECT_EQ(At(vector, p.X, p.Y), kBlue) << p.X << "," << p.Y;
  }
  // Turned by 90 degrees about the board's origin, then moved to (40, 60):
  // the pad stands at (35, 65), tall.
  EXPECT_EQ(At(vector, 35, 68), kBlue);
  EXPECT_EQ(At(raster, 35, 68), kBlue);
  for (const TFPoint p : {TFPoint{15, 29}, TFPoint{50, 25}, TFPoint{38, 65}})
    EXPECT_EQ(At(raster, p.X, p.Y), 0) << p.X << "," << p.Y;
  // Without child steps only the panel's own objects are painted.
  TBitmap alone(101, 101, pf24bit);
  ASSERT_TRUE(P().PaintTVectCam_TBitmap(FView, alone, cam, 1, 0, false, false, nullptr));
  EXPECT_EQ(At(alone, 15, 25), 0);
  EXPECT_EQ(At(alone, 90, 90), kBlue);
}

}  // namespace

namespace {

TVectCam BoardJob(bool aWithMask) {
  TVectCam cam;
  cam.CamSteps.resize(1);
  TVectStep& s = cam.CamSteps[0];
  s.StepName = "pcb";
  TLayerBuilder sig;
  sig.Add(baOr, ShapeAt(sig.Symbol(Pad(10, 10)), 30, 50));
  sig.Add(baOr, ShapeAt(0, 70, 50));
  sig.L.LyrName = "top";
  sig.L.LyrOdbLayerInfo.ifContext = lcBoard;
  sig.L.LyrOdbLayerInfo.ifType = ltSIGNAL;
  s.StepLayers.push_back(sig.Done());
  TLayerBuilder outline;  // the board area
  outline.Add(baOr, ShapeAt(outline.Symbol(Pad(40, 20)), 50, 50));
  outline.L.LyrName = "rout";
  outline.L.LyrOdbLayerInfo.ifContext = lcBoard;
  outline.L.LyrOdbLayerInfo.ifType = ltDOCUMENT;
  s.StepLayers.push_back(outline.Done());
  if (aWithMask) {
    TLayerBuilder mask;  // an opening over the left pad only
    mask.Add(baOr, ShapeAt(mask.Symbol(Pad(12, 12)), 30, 50));
    mask.L.LyrName = "mask";
    mask.L.LyrOdbLayerInfo.ifContext = lcBoard;
    mask.L.LyrOdbLayerInfo.ifType = ltSOLDER_MASK;
    s.StepLayers.push_back(mask.Done());
  }
  return cam;
}

}  // namespace

TEST_F(VectPainterLayerTest, RealityViewShowsCopperOnTheBoardUnderTheMask) {
  TVectCam bare = BoardJob(false);
  P().PaintTVectCam_Reality_TBitmap(FView, FBmp, bare, 0, true, true, nullptr, nullptr);
  EXPECT_EQ(At(30, 50), 0x0070FF);  // copper
  EXPECT_EQ(At(50, 65), 0x001E00);  // board: the mask colour darkened by 50
  EXPECT_EQ(At(50, 90), 0);         // outside the board

  TVectCam masked = BoardJob(true);
  TBitmap bmp(101, 101, pf24bit);
  P().PaintTVectCam_Reality_TBitmap(FView, bmp, masked, 0, true, true, nullptr, nullptr);
  EXPECT_EQ(At(bmp, 30, 50), 0x0070FF);  // in the mask opening
  const TColor covered = At(bmp, 70, 50);
  EXPECT_NE(covered, 0x0070FF);           // copper under the mask is tinted
  EXPECT_NE(covered, 0x005000);
  EXPECT_NE(At(bmp, 50, 65), 0x001E00);   // so is the bare board
  EXPECT_EQ(At(bmp, 50, 90), 0);
  // A given board area replaces the layers' extents.
  const TFRect small{40, 60, 60, 40};
  TBitmap part(101, 101, pf24bit);
  P().PaintTVectCam_Reality_TBitmap(FView, part, bare, 0, true, true, nullptr, &small);
  EXPECT_EQ(At(part, 50, 45), 0x001E00);
  EXPECT_EQ(At(part, 15, 65), 0);
  EXPECT_FALSE(P().PaintTVectCam_Reality_TBitmap(FView, part, bare, 3, true, true, nullptr, nullptr));
}

TEST_F(VectPainterLayerTest, StepProfileIsOnePathThroughItsItems) {
  lumitra::TLineCurveList profile;
  TLineCurve a;
  a.lLineType = ltPolyLine;
  a.PolyLine().lPtNum = 3;
  a.PolyLine().lPoints = {TFPoint{10, 10}, TFPoint{90, 10}, TFPoint{90, 90}};
  profile.Add(a);
  TLineCurve b;
  b.lLineType = ltPolyLine;
  b.PolyLine().lPtNum = 1;
  b.PolyLine().lPoints[0] = TFPoint{10, 90};
  profile.Add(b);
  P().SetActView(FView);
  P().SetPActBitmap(&FBmp);
  P().PaintStepProfile(profile, nullptr, nullptr);
  const TColor c = P().VectSymbolColor(stMixPolygon);
  EXPECT_EQ(At(50, 10), c);
  EXPECT_EQ(At(90, 50), c);
  EXPECT_EQ(At(50, 90), c);
  EXPECT_EQ(At(10, 50), 0);  // not closed by an extra line
  EXPECT_EQ(At(50, 50), 0);
}

// A board with a cut-out: each contour is a path of its own, with no stroke
// from the outline to the hole.
TEST_F(VectPainterLayerTest, StepProfileDrawsEachContourOnItsOwn) {
  lumitra::TLineCurveList profile;
  for (const std::vector<TFPoint>& pts : std::vector<std::vector<TFPoint>>{
           {{10, 10}, {90, 10}, {90, 90}}, {{10, 90}, {10, 10}}, {{40, 40}, {60, 40}, {60, 60}}, {{40, 60}, {40, 40}}}) {
    TLineCurve item;
    item.lLineType = ltPolyLine;
    item.PolyLine().lPtNum = static_cast<int32_t>(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) item.PolyLine().lPoints[i] = pts[i];
    profile.Add(item);
  }
  P().SetActView(FView);
  P().SetPActBitmap(&FBmp);
  P().PaintStepProfile(profile, nullptr, nullptr, TDynProfileContours{{0, false}, {2, true}});
  const TColor c = P().VectSymbolColor(stMixPolygon);
  EXPECT_EQ(At(50, 10), c);
  EXPECT_EQ(At(10, 50), c);
  EXPECT_EQ(At(50, 40), c);
  EXPECT_EQ(At(40, 50), c);
  EXPECT_EQ(At(25, 25), 0);  // the diagonal one path would draw from (10, 10) to (40, 40)
}

// A shape object stands at oCXY and turns through its own placement about
// that point, as the model measures it.
TEST_F(VectPainterLayerTest, ShapeObjectsTurnAboutTheirOwnPoint) {
  TLayerBuilder b;
  const int32_t bar = b.Symbol(Pad(10, 2));
  TVectObject flat = ShapeAt(bar, 30, 30);
  TVectObject turned = ShapeAt(bar, 70, 70);
  turned.objStepRepeat.srCcwRotDeg = 90;
  b.Add(baOr, flat);
  b.Add(baOr, turned);
  TVectLayer layer = b.Done();
  ASSERT_TRUE(P().PaintTVectLayer_TBitmap(FView, &FBmp, layer, nullptr, nullptr));
  EXPECT_EQ(At(38, 30), kBlue);
  EXPECT_EQ(At(30, 38), 0);
  EXPECT_EQ(At(70, 78), kBlue);
  EXPECT_EQ(At(78, 70), 0);
  // The layer box the model computes holds both.
  EXPECT_LE(layer.LyrMinMax.Left, 20.0);
  EXPECT_GE(layer.LyrMinMax.Top, 80.0);
}

TEST_F(VectPainterLayerTest, AlphaBlendModeMixesOverlappingLayers) {
  TVectCam cam = TwoLayerJob();
  P().SetRenderMode(vmAlphaBlend);
  ASSERT_TRUE(P().PaintTVectCam_TBitmap(FView, FBmp, cam, 0, 1, false, true, nullptr));
  const TColor mixed = At(30, 50);  // both layers
  EXPECT_NE(mixed, kBlue);
  EXPECT_NE(mixed, kGreen);
  EXPECT_NE(mixed, 0);
  EXPECT_NE(At(37, 50), 0);      // layer 0 alone, blended over black
  EXPECT_EQ(At(90, 90), 0);      // background left out
  // On an 8-bit picture the layers are copied, not blended.
  TBitmap bmp8(101, 101, pf8bit);
  bmp8.SetColorTable(lumitra::PainterPalette().palPalEntry.data(), 256);
  ASSERT_TRUE(P().PaintTVectCam_TBitmap(FView, bmp8, cam, 0, 1, false, true, nullptr));
  EXPECT_EQ(At(bmp8, 30, 50), kGreen);
}
