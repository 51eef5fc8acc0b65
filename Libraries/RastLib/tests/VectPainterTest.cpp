// The painter's settings, colour tables and rules, callbacks and scratch
// bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UserInteraction.h"
#include "VectPainter.h"
#include "VectPainterTestSupport.h"
#include "VectViewControler.h"

namespace {

// Every test gets its painter from TVectPainter::Create in SetUp and hands it back with
// TVectPainter::Release in TearDown, so settings changed in one test are always followed by a
// Release before the next test starts; P() only dereferences the pointer Create returned.
class VectPainterTest : public ::testing::Test {
 protected:
  void SetUp() override { FPainter = TVectPainter::Create(); }
  void TearDown() override { TVectPainter::Release(); }
  TVectPainter& P() { return *FPainter; }

  // A view of the world box (0, 0)-(100, 100) on a 101 x 101 canvas.
  static TVectView View(double aDegree = 0.0) {
    TVectView v{};
    TVectViewControler::InitialView(v, uMM, uMM);
    // ViewDegree is set before RefreshView1 runs, so the mapping the refresh builds already
    // includes the turn; View(30.0) below relies on this.
    v.ViewDegree = aDegree;
    TVectViewControler::RefreshView1(v, 0, 0, 100, 100, 0, 0, 100, 100);
    return v;
  }

 private:
  TVectPainter* FPainter = nullptr;
};

TEST_F(VectPainterTest, FreshPainterDefaults) {
  EXPECT_EQ(P().UnitFileName(), "VectPaint");
  EXPECT_EQ(P().RenderMode(), vmQuickSolid);
  EXPECT_EQ(P().RenderColor(), vcByTVectLayer);
  EXPECT_EQ(P().PenMode(), pmCopy);
  EXPECT_EQ(P().BackgroundColor(), clBlack);
  // The default byte budget is checked exactly here; SettersDeriveTheirDependentValues shows that
  // it changes with SetEnableRasterStepRepeat and comes back when that is switched on again.
  EXPECT_EQ(P().SingleBmpBytes(), 209715200u);
  EXPECT_EQ(P().ActNet(), -1);
  EXPECT_TRUE(P().EnableRasterStepRepeat());
  EXPECT_TRUE(P().ShowProfile());
  EXPECT_TRUE(P().ShowDarkAllNets());
  EXPECT_TRUE(P().AutoChangeShapeDecoderPrecision());
  EXPECT_FALSE(P().DoPolygonBoolean());
  EXPECT_FALSE(P().StorePolygonInDummy());
  EXPECT_EQ(P().ActColor(), clBlue);
  // TColor keeps red in the low byte, so 0xFF00FE is red 0xFE, green 0, blue 0xFF; palette entry 1
  // below holds the same colour, since tagRGBQUAD lists blue first.
  EXPECT_EQ(P().TransparentColor(), 0xFF00FE);
  EXPECT_EQ(P().SolderMaskAlpha(), 200);
  EXPECT_EQ(P().PActBitmap(), &P().LayerBitmap());
  EXPECT_EQ(P().LayerBitmap().PixelFormat(), pf8bit);
  // The 8-bit scratch palette puts black first, so an 8-bit background is
  // index 0.
  EXPECT_EQ(P().LayerBitmap().ColorTableEntry(0), (tagRGBQUAD{0, 0, 0, 0}));
  EXPECT_EQ(P().LayerBitmap().ColorTableEntry(1), (tagRGBQUAD{0xFF, 0x00, 0xFE, 0}));

  // Layer colours have 50 entries (0 to 49) and step colours 20 (0 to 19), which is why layer 49
  // and step 19 are the last indices tested.
  struct Case {
    const char* what;
    TColor got, want;
  } cases[] = {
      {"layer 0", P().LayerColor(0), 0xFF0000},       {"layer 9", P().LayerColor(9), 0x7DFF7D},
      {"layer 10", P().LayerColor(10), 0xAA55AA},     {"layer 25", P().LayerColor(25), 0xAAFFFF},
      {"layer 26", P().LayerColor(26), 0x555555},     {"layer 49", P().LayerColor(49), 0xFFAAFF},
      {"step 0", P().StepColor(0), 0xFF0000},         {"step 19", P().StepColor(19), 0xAA55FF},
      {"ssSel", P().StateColor(ssSel), 0xFFFFFF},     {"ssFreezed", P().StateColor(ssFreezed), 0x808080},
      {"otShape", P().VectObjectColor(otShape), 0xFF0000}, {"otArc", P().VectObjectColor(otArc), 0x00FF00},
      {"stRect", P().VectSymbolColor(stRect), 0x808000},  {"stOdbOvalThermal", P().VectSymbolColor(stOdbOvalThermal), 0xF8C020},
      {"stReserved12", P().VectSymbolColor(stReserved12), 0xB880F8},
      {"ltSOLDER_MASK", P().LayerTypeColor(ltSOLDER_MASK), 0x005000},
      {"ltMASK", P().LayerTypeColor(ltMASK), 0x203030},
  };
  // The label is streamed into each failure, so a wrong entry names its table and index.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_TRUE(P().VectSymbolVisible(stOdbMoire));
  EXPECT_TRUE(P().VectObjectVisible(otLine));
  EXPECT_TRUE(P().LayerTypeVisible(ltDRILL));
}

// The painter's palette: the six fixed entries first, then every other
// colour once (each candidate taken only the first time it comes) until all
// 256 entries hold a colour of their own.
TEST(VectPainterPalette, FixedEntriesFirstThenEveryColourOnceUntilFull) {
  const auto& entries = lumitra::PainterPalette().palPalEntry;
  const auto colour = [&entries](std::size_t i) {
    // The colour is packed as 0xRRGGBB, the reverse of TColor's byte order: 0xFE00FF here is the
    // same colour as the transparent 0xFF00FE.
    return (static_cast<unsigned>(entries[i].rgbRed) << 16) | (entries[i].rgbGreen << 8) | entries[i].rgbBlue;
  };
  const unsigned fixed[6] = {0x000000, 0xFE00FF, 0x808080, 0xFFFFFF, 0x303030, 0x141414};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(colour(i), fixed[i]) << i;
  std::vector<unsigned> all;
  // All 256 entries are collected; after sorting, any colour that appears twice sits next to its
  // copy, so adjacent_find returning end means every entry is distinct.
  for (std::size_t i = 0; i < 256; ++i) all.push_back(colour(i));
  std::vector<unsigned> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a colour twice";
}

TEST_F(VectPainterTest, IndexedColoursWrapAndIgnoreNegativeWrites) {
  // Indices wrap modulo the table size: layer 50 and layer 100 both land on entry 0 of 50, and
  // step 23 lands on step 3 of 20.
  P().SetLayerColor(50, 0x123456);
  EXPECT_EQ(P().LayerColor(0), 0x123456);
  EXPECT_EQ(P().LayerColor(100), 0x123456);
  P().SetStepColor(23, 0x654321);
  EXPECT_EQ(P().StepColor(3), 0x654321);
  EXPECT_EQ(P().StepColor(23), 0x654321);
  // Negative writes are dropped; the loops check that no entry in either table took the marker
  // value 0x111111.
  P().SetLayerColor(-1, 0x111111);
  P().SetStepColor(-20, 0x111111);
  for (int i = 0; i < 50; ++i) EXPECT_NE(P().LayerColor(i), 0x111111) << i;
  for (int i = 0; i < 20; ++i) EXPECT_NE(P().StepColor(i), 0x111111) << i;
  // Reading a negative index gives the background, never a foreign value.
  P().SetBackgroundColor(0x010203);
  EXPECT_EQ(P().LayerColor(-1), 0x010203);
  EXPECT_EQ(P().StepColor(-5), 0x010203);
}

TEST_F(VectPainterTest, SettersDeriveTheirDependentValues) {
  // Switching raster step repeat off raises the single-bitmap byte budget, and switching it back
  // on restores the default.
  P().SetEnableRasterStepRepeat(false);
  EXPECT_EQ(P().SingleBmpBytes(), 349525333u);
  P().SetEnableRasterStepRepeat(true);
  EXPECT_EQ(P().SingleBmpBytes(), 209715200u);

  // BooleanNotColor follows the background at once while the mode is solid.
  P().SetBackgroundColor(0x102030);
  EXPECT_EQ(P().BooleanNotColor(), 0x102030);
  // Changing the mode alone leaves the clear colour as it was; only ApplyCanvasColors brings in
  // the skeleton's 0x808080, a clear brush and a one-pixel pen.
  P().SetRenderMode(vmQuickSkelton);
  EXPECT_EQ(P().BooleanNotColor(), 0x102030);  // until colours are applied
  P().ApplyCanvasColors();
  EXPECT_EQ(P().BooleanNotColor(), 0x808080);
  EXPECT_EQ(P().ActCanvas().Brush.Style, bsClear);
  EXPECT_EQ(P().ActCanvas().Pen.Width, 1);
  P().SetRenderMode(vmQuickSolid);
  P().ApplyCanvasColors();
  EXPECT_EQ(P().BooleanNotColor(), 0x102030);
  EXPECT_EQ(P().ActCanvas().Brush.Style, bsSolid);

  // pf16bit is not taken: the canvas format stays pf8bit and so do the scratch bitmaps, while
  // pf24bit is passed on to them.
  P().SetCanvasPixelFormat(pf16bit);
  EXPECT_EQ(P().CanvasPixelFormat(), pf8bit);
  EXPECT_EQ(P().LayerBitmap().PixelFormat(), pf8bit);
  EXPECT_EQ(P().IslandHoleBitmap().PixelFormat(), pf8bit);
  P().SetCanvasPixelFormat(pf24bit);
  EXPECT_EQ(P().MultipleLayersBitmap().PixelFormat(), pf24bit);
}

TEST_F(VectPainterTest, DimColorDividesByThreeWithAFloorOfTwenty) {
  struct Case {
    TColor in, out;
  } cases[] = {{0xFFFFFF, 0x555555}, {0x0000FF, 0x141455}, {0x000000, 0x141414}, {0x3C3C3C, 0x141414},
               {0x3F3F3F, 0x151515}, {0x7D7D7D, 0x2A2A2A}};
  // Each channel is divided by three and rounded, then raised to at least 0x14 (20): 0x7D is 125,
  // and 125 / 3 = 41.67 gives 42 = 0x2A; 0x3C is 60, giving exactly 20; 0x3F is 63, giving 21 =
  // 0x15.
  for (const Case& c : cases) EXPECT_EQ(TVectPainter::DimColor(c.in), c.out) << std::hex << c.in;
}

// The first applicable rule wins: clear polarity, then frozen, then
// selected, then the base colour of the chosen procedure.
TEST_F(VectPainterTest, ColourRulesByProcedurePolarityAndState) {
  // The expected base colours come from the tables for layer 2, child step 4, symbol type stRect
  // and object type otLine set here; the background 0x000010 is what clear polarity should paint
  // in solid mode.
  P().SetActView(View());
  P().SetCanvasPixelFormat(pf24bit);
  P().SetBackgroundColor(0x000010);
  P().SetActCamStepLayer(nullptr, 0, 2);
  P().SetActChildStep(4);
  P().SetActTypes(stRect, otLine);
  TShapeStates sel;
  sel.Include(ssSel);
  TShapeStates frozenSel = sel;
  frozenSel.Include(ssFreezed);
  struct Case {
    const char* what;
    TVPRenderColor proc;
    TVPRenderMode mode;
    TBooleanMode polarity;
    TShapeStates states;
    TColor want;
  } cases[] = {
      {"layer base", vcByTVectLayer, vmQuickSolid, baOr, {}, P().LayerColor(2)},
      {"symbol base", vcByTVectSymbol, vmQuickSolid, baOr, {}, 0x808000},
      {"object base", vcByTVectObject, vmQuickSolid, baOr, {}, 0x008000},
      {"step base", vcByTVectStep, vmQuickSolid, baOr, {}, P().StepColor(4)},
      {"selected", vcByTVectLayer, vmQuickSolid, baOr, sel, 0xFFFFFF},
      {"frozen beats selected", vcByTVectSymbol, vmQuickSolid, baOr, frozenSel, 0x808080},
      {"clear beats selected", vcByTVectLayer, vmQuickSolid, baNot, sel, 0x000010},
      {"xor is dark", vcByTVectLayer, vmQuickSolid, baXor, {}, P().LayerColor(2)},
      {"clear skeleton by symbol", vcByTVectSymbol, vmQuickSkelton, baNot, {}, TVectPainter::DimColor(0x808000)},
      {"clear skeleton by object", vcByTVectObject, vmOutlineClear, baNot, {}, TVectPainter::DimColor(0x008000)},
      {"clear skeleton by step", vcByTVectStep, vmQuickSkelton, baNot, {}, TVectPainter::DimColor(P().StepColor(4))},
      {"clear skeleton by layer keeps the clear colour", vcByTVectLayer, vmQuickSkelton, baNot, {}, 0x808080},
  };
  for (const Case& c : cases) {
    P().SetRenderColor(c.proc);
    P().SetRenderMode(c.mode);
    P().SetActLayerBoolean(c.polarity);
    P().SetFinalStates(c.states);
    P().ApplyCanvasColors();  // the clear colour of the mode is in force from here
    // The second call sees the clear colour the first one put in place, so the pen and brush
    // checked are the steady result for the case.
    P().ApplyCanvasColors();
    EXPECT_EQ(P().ActCanvas().Pen.Color, c.want) << c.what;
    EXPECT_EQ(P().ActCanvas().Brush.Color, c.want) << c.what;
  }
  // The base colour ignores polarity and states.
  P().SetRenderColor(vcByTVectSymbol);
  // The last case left clear polarity in force, yet the base colour is still the symbol table's
  // stRect entry.
  EXPECT_EQ(P().GetRenderBaseColor(), 0x808000);
}

TEST_F(VectPainterTest, ActViewSelectsMappingAndCulling) {
  const TVectView v0 = View();
  // Setting the view sizes the scratch bitmaps to at least the 101 x 101 canvas.
  P().SetActView(v0);
  EXPECT_GE(P().LayerBitmap().Width(), 101);
  EXPECT_GE(P().IslandHoleBitmap().Height(), 101);
  const double x0 = v0.ZMinX, y0 = v0.ZMinY;
  // The second argument is a margin: a point 1 left of the box is inside with margin 1, one 1.5
  // left is not; a segment counts only if some part of it comes within the margin.
  EXPECT_TRUE(P().RectInsideActView(TFRect{x0 - 10, y0 + 5, x0, y0 + 1}, 0));  // touching counts
  EXPECT_FALSE(P().RectInsideActView(TFRect{x0 - 10, y0 + 5, x0 - 0.5, y0 + 1}, 0));
  EXPECT_TRUE(P().XYInsideActView(TFPoint{x0 - 1, 50}, 1.0));
  EXPECT_FALSE(P().XYInsideActView(TFPoint{x0 - 1.5, 50}, 1.0));
  EXPECT_FALSE(P().SegmentInsideView(TFPoint{x0 - 5, 0}, TFPoint{x0 - 3, 100}, 1.0));
  EXPECT_TRUE(P().SegmentInsideView(TFPoint{x0 - 5, 0}, TFPoint{x0 + 3, 100}, 1.0));

  // 1e-11 degrees is not turned: the plain box still culls.
  P().SetActView(View(1e-11));
  EXPECT_FALSE(P().XYInsideActView(TFPoint{110, 50}, 0));
  // The unturned mapping is kept so the turned one can be shown to differ from it.
  const TPoint plain = P().ViewToCanvas(TFPoint{10, 20});
  // Turned by 30 degrees, the bounding box of the turned shown box reaches
  // beyond the plain box: a point just outside the plain box is inside it.
  P().SetActView(View(30.0));
  EXPECT_TRUE(P().XYInsideActView(TFPoint{110, 50}, 0));
  EXPECT_FALSE(P().XYInsideActView(TFPoint{140, 50}, 0));
  const TPoint turned = P().ViewToCanvas(TFPoint{10, 20});
  EXPECT_TRUE(turned.X != plain.X || turned.Y != plain.Y);
  TVectView v = View(30.0);
  // ViewToCanvas on the active view must give the same pixel as mapping the same view directly.
  const TPoint direct = TVectViewControler::RealToCanvasXY(v, 10, 20);
  EXPECT_EQ(turned.X, direct.X);
  EXPECT_EQ(turned.Y, direct.Y);
}

TEST_F(VectPainterTest, PlacementFunctionAndItsStore) {
  // Without a placement GetRealXY returns the point unchanged; with a shift of (10, 20) the point
  // (3, 4) becomes (13, 24).
  EXPECT_DOUBLE_EQ(P().GetRealXY(TFPoint{3, 4}).X, 3.0);
  TStepRepeat sr;
  sr.srShiftXY = TFPoint{10, 20};
  P().SelectStepRepeatFunc(&sr);
  EXPECT_DOUBLE_EQ(P().GetRealXY(TFPoint{3, 4}).X, 13.0);
  EXPECT_DOUBLE_EQ(P().GetRealXY(TFPoint{3, 4}).Y, 24.0);
  TVectPainter::TStepRepeatState saved;
  // The saved state holds the chosen placement, so restoring it brings the shift back after it was
  // cleared.
  P().StoreStepRepeatProperties(saved);
  P().SelectStepRepeatFunc(nullptr);
  EXPECT_DOUBLE_EQ(P().GetRealXY(TFPoint{3, 4}).X, 3.0);
  P().ReStoreStepRepeatProperties(saved);
  EXPECT_DOUBLE_EQ(P().GetRealXY(TFPoint{3, 4}).Y, 24.0);
}

TEST_F(VectPainterTest, StoreAndRestoreViewBitmapAndLayerBitmapSize) {
  TBitmap own(20, 20, pf24bit);
  P().SetActView(View());
  TVectView view;
  TBitmap* bmp = nullptr;
  TVPRenderColor rc;
  // The view, the active bitmap pointer and the render colour are saved together and restored
  // together below.
  P().StorePainterProperties(view, bmp, rc);
  P().SetPActBitmap(&own);
  P().SetPActBitmap(nullptr);  // ignored
  EXPECT_EQ(P().PActBitmap(), &own);
  P().SetRenderColor(vcByTVectStep);
  P().ReStorePainterProperties(view, bmp, rc);
  EXPECT_EQ(P().PActBitmap(), &P().LayerBitmap());
  EXPECT_EQ(P().RenderColor(), vcByTVectLayer);

  int32_t w = 0, h = 0;
  TPixelFormat f = pfDevice;
  // The layer bitmap's size and format are recorded so they can be put back; ReStoreLayerBitmap
  // resizes and reformats all three scratch bitmaps at once.
  P().StoreLayerBitmap(w, h, f);
  P().ReStoreLayerBitmap(7, 9, pf24bit);
  EXPECT_EQ(P().LayerBitmap().Width(), 7);
  EXPECT_EQ(P().MultipleLayersBitmap().Height(), 9);
  EXPECT_EQ(P().IslandHoleBitmap().PixelFormat(), pf24bit);
  P().ReStoreLayerBitmap(w, h, f);
  EXPECT_EQ(P().LayerBitmap().Width(), w);
  EXPECT_EQ(P().LayerBitmap().PixelFormat(), pf8bit);

  // The caller's bitmap is drawn into the layer bitmap.
  TBitmap src(4, 4, pf24bit);
  src.SetPixel(1, 1, 0x00FF00);
  // The canvas is made 24-bit first so the copied pixel reads back as exactly the colour written.
  P().SetCanvasPixelFormat(pf24bit);
  P().AssignPainterProperties(View(), src, vcByTVectSymbol);
  EXPECT_EQ(P().LayerBitmap().GetPixel(1, 1), 0x00FF00);
  EXPECT_EQ(P().RenderColor(), vcByTVectSymbol);
}

TEST_F(VectPainterTest, AssignPaletteReachesEveryScratchBitmap) {
  TBitmap src(2, 2, pf8bit);
  tagRGBQUAD red{0, 0, 255, 0};
  src.SetColorTableEntry(7, red);
  P().SetActView(View());  // bitmaps without pixels take no palette
  // Entry 7 of the source's colour table reaches each of the three scratch bitmaps.
  P().AssignPalette(src);
  EXPECT_EQ(P().LayerBitmap().ColorTableEntry(7), red);
  EXPECT_EQ(P().IslandHoleBitmap().ColorTableEntry(7), red);
  EXPECT_EQ(P().MultipleLayersBitmap().ColorTableEntry(7), red);
}

TEST_F(VectPainterTest, DoPolygonBooleanAsksWhetherToKeepTheResult) {
  lumitra::test::TScriptedUser no(false), yes(true);
  // Switching polygon booleans on asks the installed user whether to store the result; answering
  // no leaves storing off, switching off asks nothing, and switching on again with yes turns
  // storing on.
  lumitra::SetUserInteraction(&no);
  P().SetDoPolygonBoolean(true);
  EXPECT_TRUE(P().DoPolygonBoolean());
  EXPECT_FALSE(P().StorePolygonInDummy());
  ASSERT_EQ(no.Asked.size(), 1u);
  EXPECT_EQ(no.Asked[0], "Boolygon Boolean takes Time, do you want to store result for speed-up next time?");
  lumitra::SetUserInteraction(&yes);
  P().SetDoPolygonBoolean(false);
  EXPECT_TRUE(yes.Asked.empty());
  P().SetDoPolygonBoolean(true);
  EXPECT_TRUE(P().StorePolygonInDummy());
  // The scripted users are locals of this test, so the interaction pointer is reset before they go
  // out of scope.
  lumitra::SetUserInteraction(nullptr);
}

}  // namespace
