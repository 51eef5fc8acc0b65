// Extents of layers whose shapes are measured by their decoded outlines:
// ODB++ pads (thermals, rounded rectangles, octagons) turned by their own
// turn and by their objects' placements, and one big block placed many
// times at a few turns. The painter asks for a symbol's box before every
// flash it draws, so the box of one turned thermal is timed alone as well.
#include <benchmark/benchmark.h>

#include <vector>

#include "ServiceFrame.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"

namespace {

// The decoder's services live as long as the program, as in the application.
lumitra::TServiceRef<TVectShapeDecoder>& Services() {
  static auto* held = new lumitra::TServiceRef<TVectShapeDecoder>;
  return *held;
}

TVectSymbol Pad(int k) {
  TVectSymbol s;
  switch (k % 3) {
    case 0: {
      TVectManager::Create_TVectSymbol(s, "th", stOdbRndThermalRnd, 0);
      lumitra::TSymbOdbThermal& t = s.OdbThermal();
      t.odbThmlOutDiaW = 0.06 + 0.001 * k;
      t.odbThmlInnDiaH = 0.04;
      t.odbThmlSpokeNum = 4;
      t.odbThmlSpokeGap = 0.008;
      t.odbThmlSpokeAngle = 45.0f;
      break;
    }
    case 1:
      TVectManager::Create_TVectSymbol(s, "rr", stOdbRndRect, 0);
      s.OdbRect().odbRectRadX = 0.03 + 0.001 * k;
      s.OdbRect().odbRectRadY = 0.02;
      s.OdbRect().odbRectCornerRad = 0.006;
      s.OdbRect().odbRectCorners = TCorners::All();
      break;
    default:
      TVectManager::Create_TVectSymbol(s, "oct", stOdbOctagon, 0);
      s.OdbSide().odbSideWidth = 0.05 + 0.001 * k;
      s.OdbSide().odbSideHeight = 0.05;
      s.OdbSide().odbSideRad = 0.012;
      break;
  }
  s.srDeg = 30.0;
  return s;
}

// n objects over 30 pads on a 0.1 inch grid, every other one placed turned.
TVectLayer PadLayer(int n) {
  TVectLayer lyr;
  for (int k = 0; k < 30; ++k) lyr.LyrVectSymbols.push_back(Pad(k));
  lyr.LyrBlocks.emplace_back().lbBooleanLayers.emplace_back();
  lumitra::TLinkList<TVectObject>& objects = lyr.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects;
  for (int i = 0; i < n; ++i) {
    TVectObject o;
    o.ObjType = otShape;
    o.objVectSymbId = i % 30;
    o.Shape().oCXY = {0.1 * (i % 300), 0.1 * (i / 300)};
    o.objStepRepeat = IdentityStepRepeat;
    if (i % 2 == 1) o.objStepRepeat.srCcwRotDeg = 17.0;
    objects.Add(o);
  }
  return lyr;
}

void BM_PadLayerExtents(benchmark::State& state) {
  Services();
  TVectLayer lyr = PadLayer(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    double a = 0, b = 0, c = 0, d = 0;
    benchmark::DoNotOptimize(
        TVectQueryer::GetMinMax_TVectLayer(lyr, a, b, c, d, uInch, nullptr, nullptr, nullptr, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PadLayerExtents)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

// The pad layer's block placed 100 times: four turns, 25 placements each.
void BM_TurnedBlockExtents(benchmark::State& state) {
  Services();
  TVectLayer lyr = PadLayer(static_cast<int>(state.range(0)));
  for (int p = 0; p < 100; ++p) {
    TStepRepeat sr = IdentityStepRepeat;
    sr.srCcwRotDeg = 10.0 + 20.0 * (p % 4);
    sr.srShiftXY = {40.0 * (p % 10), 40.0 * (p / 10)};
    lyr.LyrBlocks[0].lbStepRepeats.push_back(sr);
  }
  for (auto _ : state) {
    double a = 0, b = 0, c = 0, d = 0;
    benchmark::DoNotOptimize(
        TVectQueryer::GetMinMax_TVectLayer(lyr, a, b, c, d, uInch, nullptr, nullptr, nullptr, nullptr));
  }
}
BENCHMARK(BM_TurnedBlockExtents)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_TurnedThermalBox(benchmark::State& state) {
  Services();
  TVectSymbol s = Pad(0);
  for (auto _ : state) {
    double a = 0, b = 0, c = 0, d = 0;
    benchmark::DoNotOptimize(TVectQueryer::GetMinMax_TVectSymbol(s, a, b, c, d, uInch, nullptr, nullptr, nullptr));
  }
}
BENCHMARK(BM_TurnedThermalBox);

}  // namespace
