// Long macro outlines split into pieces of at most 48 corners, as both
// RS-274X writers write a ring of more corners (GerberOutlinePieces): a comb
// of n / 4 teeth (four corners a tooth, not convex), upright and turned by
// 30 degrees so that no two corners share a coordinate; a ring that crosses
// itself at every edge (corner k joined to corner k + 7); and a convex ring
// (fans). The counter
// `per_corner` is the CPU time per corner: a split that grows with the ring
// keeps it nearly flat from 20,000 to 100,000 corners.
#include <benchmark/benchmark.h>

#include <vector>

#include "../Libraries/Math2dLib/tests/RingShapes.h"
#include "M2dTypeDefine.h"
#include "VectGerberWriter.h"

namespace {

std::vector<TFPoint> Circle(int aCorners) { return ring_shapes::Star(aCorners, 1); }

void Split(benchmark::State& state, const std::vector<TFPoint>& aRing) {
  std::size_t pieces = 0;
  for (auto _ : state) {
    const std::vector<std::vector<TFPoint>> p = lumitra::GerberOutlinePieces(aRing);
    pieces = p.size();
    benchmark::DoNotOptimize(p.data());
  }
  state.counters["pieces"] = static_cast<double>(pieces);
  state.counters["per_corner"] = benchmark::Counter(
      static_cast<double>(aRing.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CombPieces(benchmark::State& state) { Split(state, ring_shapes::Comb(static_cast<int>(state.range(0)) / 4)); }
void BM_TurnedCombPieces(benchmark::State& state) {
  Split(state, ring_shapes::Comb(static_cast<int>(state.range(0)) / 4, 30.0));
}
void BM_StarPieces(benchmark::State& state) { Split(state, ring_shapes::Star(static_cast<int>(state.range(0)), 7)); }
void BM_CirclePieces(benchmark::State& state) { Split(state, Circle(static_cast<int>(state.range(0)))); }

BENCHMARK(BM_CombPieces)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnedCombPieces)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StarPieces)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CirclePieces)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
