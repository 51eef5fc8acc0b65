// Texts, groups, surfaces, layer symbols, pictures, mixed paths, outline
// trees and the one-symbol operations.
#include <gtest/gtest.h>

#include "VectManager.h"
#include "VectPainter.h"
#include "VectPainterTestSupport.h"
#include "VectQueryer.h"
#include "VectViewControler.h"

namespace {

constexpr TColor kBlue = 0xFF0000;  // layer 0

TVectSymbol Square(double cx, double cy, double r, TIslandHole aFlag = ihIsland) {
  return lumitra::test::RectSymbol(cx, cy, r, r, aFlag);
}

// A square of side 2r with a square hole of side r.
TVectSymbol Framed(TVectSymbolType aType, double cx, double cy, double r) {
  TVectSymbol g;
  TVectManager::Create_TVectSymbol(g, "g", aType, 0);
  g.Group().SymbolGrp.Add(Square(cx, cy, r));
  g.Group().SymbolGrp.Add(Square(cx, cy, r / 2, ihHole));
  double a, b, c, d;
  TVectQueryer::GetMinMax_TVectSymbol(g, a, b, c, d, uMM, nullptr, nullptr, nullptr);
  return g;
}

using VectPainterCompositeTest = lumitra::test::TPainterViewTest;

TEST_F(VectPainterCompositeTest, GroupHolesCoverOrShowWhatLiesBelow) {
  TVectPainter::FillCanvas(FBmp, 0x00FF00);
  P().SetBackgroundColor(0x000020);
  TVectSymbol g = Framed(stSymbolGroup, 30, 50, 16);
  Paint(g);
  EXPECT_EQ(At(30 + 12, 50), kBlue);
  EXPECT_EQ(At(30, 50), 0x000020);  // opaque: the hole covers
  EXPECT_EQ(At(60, 50), 0x00FF00);

  P().SetSymbolGroupTransparent(true);
  TVectSymbol k = Framed(stSymbolGroup, 70, 50, 16);
  Paint(k);
  EXPECT_EQ(At(70 + 12, 50), kBlue);
  EXPECT_EQ(At(70, 50), 0x00FF00);  // keyed: the hole shows
  EXPECT_EQ(P().PActBitmap(), &FBmp);

  // A member type made invisible is not painted inside a group either.
  TBitmap fresh(101, 101, pf24bit);
  P().SetPActBitmap(&fresh);
  P().SetVectSymbolVisible(stRect, false);
  Paint(g);
  EXPECT_EQ(At(fresh, 30 + 12, 50), 0);
}

TEST_F(VectPainterCompositeTest, SurfaceHolesLetTheEarlierDrawingThrough) {
  TVectPainter::FillCanvas(FBmp, 0x00FF00);
  TVectSymbol s = Framed(stIslandHoleSurface, 50, 50, 16);
  s.srStates.Include(ssSel);
  Paint(s);
  EXPECT_EQ(At(50 + 12, 50), clWhite);  // selected
  EXPECT_EQ(At(50, 50), 0x00FF00);
  EXPECT_EQ(At(50 + 20, 50), 0x00FF00);
  // A surface flagged as a hole turns its members over.
  TBitmap other(101, 101, pf24bit);
  TVectPainter::FillCanvas(other, 0x00FF00);
  P().SetPActBitmap(&other);
  TVectSymbol turned = Framed(stIslandHoleSurface, 50, 50, 16);
  turned.srIslandHole = ihHole;
  Paint(turned);
  EXPECT_EQ(At(other, 50 + 12, 50), 0x00FF00);
  EXPECT_EQ(At(other, 50, 50), kBlue);
}

TEST_F(VectPainterCompositeTest, SymbolLayerInsideAClearObjectIsInverted) {
  TDynVectLayers symbolLayers(1);
  TVectLayer& l = symbolLayers[0];
  l.LyrDataUnit = uMM;
  l.LyrVectSymbols.push_back(Square(0, 0, 10));
  l.LyrVectSymbols.push_back(Square(0, 0, 4));
  l.LyrBlocks.resize(1);
  l.LyrBlocks[0].lbBooleanLayers.push_back(TBooleanLayer{baOr, {}});
  l.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.Add(TVectObject{});
  l.LyrBlocks[0].lbBooleanLayers.push_back(TBooleanLayer{baNot, {}});
  TVectObject inner;
  inner.objVectSymbId = 1;
  l.LyrBlocks[0].lbBooleanLayers[1].BLyrObjects.Add(inner);
  double a, b, c, d;
  TVectQueryer::GetMinMax_TVectLayer(l, a, b, c, d, uMM, nullptr, nullptr, nullptr, nullptr);
  TVectSymbol ref;
  TVectManager::Create_TVectSymbol(ref, "s", stOutSymbolLayer, 0);
  ref.OutSymbolLayer().pOutSymbolLayers = &symbolLayers;
  ref.OutSymbolLayer().OutSymbolLayerIndex = 0;
  TStepRepeat at;
  at.srShiftXY = TFPoint{50, 50};
  ref.srMinMax = TFRect{-10, 10, 10, -10};
  Paint(ref, &at);
  EXPECT_EQ(At(58, 50), kBlue);
  EXPECT_EQ(At(50, 50), 0);  // the clear inner pad
  // Inside a clear object: dark and clear change places.
  TVectPainter::FillCanvas(FBmp, clWhite);
  P().SetActLayerBoolean(baNot);
  Paint(ref, &at);
  P().SetActLayerBoolean(baOr);
  EXPECT_EQ(At(58, 50), 0);
  EXPECT_EQ(At(50, 50), kBlue);
  // An index outside the array paints nothing.
  TBitmap fresh(101, 101, pf24bit);
  P().SetPActBitmap(&fresh);
  ref.OutSymbolLayer().OutSymbolLayerIndex = 1;
  Paint(ref, &at);
  EXPECT_EQ(At(fresh, 58, 50), 0);
}

TEST_F(VectPainterCompositeTest, TextsBySource) {
  TVectSymbol t;
  TVectManager::Create_TVectSymbol(t, "t", stText, 0);
  t.Text().pFontName = "Arial";
  t.Text().pText = "II";
  t.Text().txAnchorXY = TFPoint{20, 50};
  t.Text().chrWidth = 10;
  t.Text().chrHeight = 10;
  t.Text().txFontSource = fsTrueTypeFont;
  t.srMinMax = TFRect{20, 60, 40, 50};
  Paint(t);
  int ink = 0;
  for (int y = 0; y < 101; ++y)
    for (int x = 0; x < 101; ++x)
      if (FBmp.GetPixel(x, y) == kBlue) ++ink;
  EXPECT_GT(ink, 20);
  EXPECT_EQ(At(20, 30), 0);
  // Without a text nothing is written.
  TBitmap fresh(101, 101, pf24bit);
  P().SetPActBitmap(&fresh);
  TVectSymbol empty = t;
  empty.Text().pText.reset();
  Paint(empty);
  // The system-font road writes in the stText colour.
  t.Text().txFontSource = fsOSFont;
  Paint(t);
  int grey = 0;
  for (int y = 0; y < 101; ++y)
    for (int x = 0; x < 101; ++x) {
      EXPECT_NE(fresh.GetPixel(x, y), kBlue);
      if (fresh.GetPixel(x, y) == P().VectSymbolColor(stText)) ++grey;
    }
  EXPECT_GT(grey, 10);
}

TEST_F(VectPainterCompositeTest, MixPolygonOutlineColoursItsItems) {
  TVectSymbol m;
  TVectManager::Create_TVectSymbol(m, "m", stMixPolygon, 0);
  TLineCurve line;
  line.lLineType = ltPolyLine;
  line.PolyLine().lPtNum = 2;
  line.PolyLine().lPoints[0] = TFPoint{20, 20};
  line.PolyLine().lPoints[1] = TFPoint{80, 20};
  m.MixList().MixPoly.Add(line);
  TLineCurve arc;
  arc.lLineType = ltArc;
  arc.Arc().lArcSXY = TFPoint{80, 20};
  arc.Arc().lArcEXY = TFPoint{20, 20};
  arc.Arc().lArcCXY = TFPoint{50, 20};
  arc.Arc().lArcOrient = oCCW;
  m.MixList().MixPoly.Add(arc);
  double a, b, c, d;
  TVectQueryer::GetMinMax_TVectSymbol(m, a, b, c, d, uMM, nullptr, nullptr, nullptr);
  P().SetRenderMode(vmOutlineClear);
  Paint(m);
  EXPECT_EQ(At(50, 20), P().VectSymbolColor(stMixPolygon));
  EXPECT_EQ(At(50, 50), clRed);  // top of the half circle
  EXPECT_EQ(At(50, 35), 0);      // not filled
  P().SetRenderMode(vmQuickSolid);
  TBitmap filled(101, 101, pf24bit);
  P().SetPActBitmap(&filled);
  Paint(m);
  EXPECT_EQ(At(filled, 50, 35), kBlue);
}

TEST_F(VectPainterCompositeTest, OutlineTreePaintsHolesInTheClearColour) {
  TR2vSymbol root;
  for (TFPoint p : {TFPoint{20, 20}, TFPoint{80, 20}, TFPoint{80, 80}, TFPoint{20, 80}}) root.R2VPoints.Add(p);
  TR2vSymbol hole;
  hole.R2vIslandHole = ihHole;
  for (TFPoint p : {TFPoint{40, 40}, TFPoint{60, 40}, TFPoint{60, 60}, TFPoint{40, 60}}) hole.R2VPoints.Add(p);
  root.TreeChilds.Add(hole);
  TBitmap target(101, 101, pf24bit);
  TVectPainter::FillCanvas(target, 0x00FF00);
  TCanvas canvas(target);
  const TColor c = 0x0000FF;
  P().SetBackgroundColor(0x000020);
  P().PaintOneTR2vSymbol(FView, canvas, root, pmCopy, bsSolid, &c, nullptr);
  EXPECT_EQ(At(target, 30, 50), c);
  EXPECT_EQ(At(target, 50, 50), 0x000020);
  EXPECT_EQ(At(target, 90, 50), 0x00FF00);
  EXPECT_EQ(P().ActColor(), clBlue);
}

TEST_F(VectPainterCompositeTest, OneSymbolOperations) {
  TVectSymbol pad = Square(50, 50, 20);
  TBitmap target(101, 101, pf24bit);
  TCanvas canvas(target);
  const TColor red = 0x0000FF;
  // A clear brush: the outline alone.
  P().PaintOneTVectSymbol(FView, canvas, pad, pmCopy, bsClear, &red, nullptr);
  EXPECT_EQ(At(target, 30, 50), red);
  EXPECT_EQ(At(target, 50, 50), 0);
  P().PaintOneTVectSymbol(FView, canvas, pad, pmCopy, bsSolid, &red, nullptr);
  EXPECT_EQ(At(target, 50, 50), red);
  EXPECT_EQ(P().VectSymbolColor(stRect), 0x808000);
  EXPECT_EQ(P().RenderMode(), vmQuickSolid);

  // Through the painter onto a bitmap, in the symbol type's colour.
  TBitmap onto(101, 101, pf24bit);
  TVectSymbol donut;
  TVectManager::Create_TVectSymbol(donut, "d", stRndDonut, 0);
  donut.Donut().donutCXY = TFPoint{50, 50};
  donut.Donut().donutOutRad = 20;
  donut.Donut().donutInnRad = 10;
  P().PaintTVectSymbol_TBitmap(onto, FView, donut, nullptr, nullptr, nullptr, nullptr, nullptr, false);
  EXPECT_EQ(At(onto, 65, 50), P().VectSymbolColor(stRndDonut));
  EXPECT_EQ(At(onto, 50, 50), 0);
  EXPECT_EQ(P().RenderColor(), vcByTVectLayer);

  // Decoded outline straight onto a canvas, holes highlighted; without
  // width only the lines.
  TBitmap poly(101, 101, pf24bit);
  TCanvas pc(poly);
  P().PaintTVectSymbolPolygon_TCanvas(pc, FView, donut, &red, nullptr, nullptr, nullptr, nullptr, false, false, pmCopy,
                                      false);
  EXPECT_EQ(At(poly, 50 + 20, 50), red);
  EXPECT_EQ(At(poly, 50 + 15, 50), 0);
  EXPECT_EQ(P().RenderMode(), vmQuickSolid);
  // The cache road builds and keeps the outline.
  TBitmap cached(101, 101, pf24bit);
  TCanvas cc(cached);
  P().PaintOneTVectSymbol_DummyPolygons(FView, cc, donut, false, pmCopy, bsSolid, &red, nullptr);
  EXPECT_FALSE(donut.srVectSymbDummyPolygons.empty());
  EXPECT_EQ(At(cached, 65, 50), red);
  EXPECT_EQ(At(cached, 50, 50), 0);
}

TEST_F(VectPainterCompositeTest, PicturesArePaintedIntoTheirBox) {
  TVectSymbol pic;
  TVectManager::Create_TVectSymbol(pic, "p", stBitmap, 0);
  auto& b = pic.Bitmap();
  b.bmpBitmap = std::make_unique<TBitmap>(20, 10, pf24bit);
  TVectPainter::FillCanvas(*b.bmpBitmap, 0x00FFFF);
  b.bmpAlpha = 255;
  b.bmpMmPerPixel = 1.0;
  b.bmpCenter = TFPoint{50, 50};
  double x0, y0, x1, y1;
  TVectQueryer::GetMinMax_TVectSymbol(pic, x0, y0, x1, y1, uMM, nullptr, nullptr, nullptr);
  Paint(pic);
  EXPECT_EQ(At(50, 50), 0x00FFFF);
  EXPECT_EQ(At((x0 + x1) / 2, (y0 + y1) / 2), 0x00FFFF);
  EXPECT_EQ(At(x1 + 5, (y0 + y1) / 2), 0);
  EXPECT_EQ(At((x0 + x1) / 2, y1 + 5), 0);
}

}  // namespace

namespace {

TEST_F(VectPainterCompositeTest, StrokeFontTextsNeedTheirJob) {
  TVectCam cam;
  TVectManager* manager = TVectManager::Create();
  manager->AddDefaultFont(cam, uMM);
  TVectManager::Release();
  ASSERT_FALSE(cam.CamFonts.empty());
  TVectSymbol t;
  TVectManager::Create_TVectSymbol(t, "t", stText, 0);
  t.Text().txFontSource = fsOdbFont;
  t.Text().pOdbFont = &cam.CamFonts[0];
  t.Text().pFontName = cam.CamFonts[0].ofFontName;
  t.Text().pText = "HH";
  t.Text().txAnchorXY = TFPoint{20, 40};
  t.Text().chrWidth = 10;
  t.Text().chrHeight = 20;
  t.Text().chrWFactor = 1;
  double a, b, c, d;
  TVectQueryer::GetMinMax_TVectSymbol(t, a, b, c, d, uMM, &cam, nullptr, nullptr);
  // Without a job nothing is written.
  Paint(t);
  int ink = 0;
  for (int y = 0; y < 101; ++y)
    for (int x = 0; x < 101; ++x)
      if (FBmp.GetPixel(x, y) == kBlue) ++ink;
  EXPECT_EQ(ink, 0);
  P().PaintTVectSymbol(t, nullptr, &cam, nullptr, nullptr);
  for (int y = 0; y < 101; ++y)
    for (int x = 0; x < 101; ++x)
      if (FBmp.GetPixel(x, y) == kBlue) ++ink;
  EXPECT_GT(ink, 20);
  EXPECT_EQ(P().ActVectCam(), nullptr);  // the job was the call's only
}

}  // namespace
