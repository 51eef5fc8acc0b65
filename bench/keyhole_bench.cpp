// Keyhole merging of many holes into one island (DoMergePolygons): an
// island with n holes on a grid, octagons and squares, some rows at one
// height so that bridges land on other holes. The whole merge is timed,
// holes sorted, tried and the keyhole ring built. The same island as an
// island-hole surface symbol is decoded into its outline the way the
// painter, the writers and the outline caches take it (MergePolygons).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "M2dGVariable.h"
#include "M2dPolygonBooleaner.h"
#include "M2dPolygonManager.h"
#include "VectManager.h"
#include "VectShapeDecoder.h"

namespace {

void MakeIsland(int aHoles, TDynDynFPoints& aRings, TDynBooleans& aIsHoles) {
  const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(aHoles))));
  const int rows = (aHoles + cols - 1) / cols;
  const double w = cols * 10.0, h = rows * 10.0;
  aRings.clear();
  aIsHoles.clear();
  aRings.push_back({{-5, -5}, {w + 5, -5}, {w + 5, h + 5}, {-5, h + 5}});
  aIsHoles.push_back(false);
  for (int k = 0; k < aHoles; ++k) {
    const double cx = (k % cols) * 10.0 + 5, cy = (k / cols) * 10.0 + 5;
    TDynFPoints hole;
    if (k % 3 == 0) {
      hole = {{cx - 2, cy - 2}, {cx + 2, cy - 2}, {cx + 2, cy + 2}, {cx - 2, cy + 2}};
    } else {
      for (int j = 0; j < 8; ++j) {
        const double a = j * std::numbers::pi / 4 + 0.2 + 0.01 * (k % 7);
        hole.push_back({cx + 3 * std::cos(a), cy + 3 * std::sin(a)});
      }
    }
    aRings.push_back(std::move(hole));
    aIsHoles.push_back(true);
  }
}

void BM_KeyholeMerge(benchmark::State& state) {
  const int holes = static_cast<int>(state.range(0));
  TDynDynFPoints rings, out;
  TDynBooleans flags, outHoles;
  std::size_t points = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MakeIsland(holes, rings, flags);
    state.ResumeTiming();
    TM2dPolygonBooleaner::DoMergePolygons(rings, flags, out, outHoles);
    points = out.empty() ? 0 : out.front().size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["rings_out"] = static_cast<double>(out.size());
  state.counters["ring_points"] = static_cast<double>(points);
}

// For comparison: the same holes cut in one by one with MergeOutInnPolygon,
// the ring rebuilt for every hole (the way the merge went before).
void BM_KeyholeMergeHoleByHole(benchmark::State& state) {
  const int holes = static_cast<int>(state.range(0));
  TDynDynFPoints rings;
  TDynBooleans flags;
  std::size_t points = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MakeIsland(holes, rings, flags);
    state.ResumeTiming();
    TDynFPoints ring = rings.front();
    for (std::size_t k = 1; k < rings.size(); ++k) {
      TDynFPoints merged;
      if (TM2dPolygonManager::MergeOutInnPolygon(ring, rings[k], merged)) ring = std::move(merged);
    }
    points = ring.size();
    benchmark::DoNotOptimize(ring.data());
  }
  state.counters["ring_points"] = static_cast<double>(points);
}

// The island as a surface of polygon members, the first an island and the
// others holes.
TVectSymbol SurfaceOf(const TDynDynFPoints& aRings) {
  TVectSymbol surface;
  TVectManager::Create_TVectSymbol(surface, "surface", stIslandHoleSurface, 0);
  for (std::size_t k = 0; k < aRings.size(); ++k) {
    TVectSymbol member;
    TVectManager::Create_TVectSymbol(member, "ring", stPolygon, 0);
    for (const TFPoint& p : aRings[k]) {
      TVecPoint v;
      v.XY = p;
      member.PointList().Points.Add(v);
    }
    member.srIslandHole = k == 0 ? ihIsland : ihHole;
    surface.Group().SymbolGrp.Add(member);
  }
  return surface;
}

// Decoding the surface into one keyhole ring (member outlines, their merge
// and the written buffer).
void BM_SurfaceDecode(benchmark::State& state) {
  const int holes = static_cast<int>(state.range(0));
  TDynDynFPoints rings;
  TDynBooleans flags;
  MakeIsland(holes, rings, flags);
  const TVectSymbol surface = SurfaceOf(rings);
  int32_t points = 0;
  std::size_t outRings = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TVectSymbol work = surface;
    state.ResumeTiming();
    TDynIslandHoles outFlags;
    TDynIntegers starts;
    bool negative = false;
    TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(work, uInch, SharedFPoints(), outFlags, starts, points,
                                                        negative, false, false, nullptr, nullptr, nullptr, false, 0);
    outRings = starts.size();
    benchmark::DoNotOptimize(points);
  }
  state.counters["rings_out"] = static_cast<double>(outRings);
  state.counters["ring_points"] = static_cast<double>(points);
}

BENCHMARK(BM_SurfaceDecode)->Arg(2000)->Arg(8000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyholeMerge)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyholeMergeHoleByHole)->Arg(500)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
