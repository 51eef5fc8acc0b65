// Long macro outlines split into pieces of at most 48 corners, as both
// RS-274X writers write a ring of more corners (GerberOutlinePieces): a comb
// of n / 4 teeth (four corners a tooth, not convex), upright and turned by
// 30 degrees so that no two corners share a coordinate; a ring that crosses
// itself (a star of long chords); and a convex ring (fans). The counter
// `per_corner` is the CPU time per corner: a split that grows with the ring
// keeps it nearly flat from 20,000 to 100,000 corners.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "M2dTypeDefine.h"
#include "VectGerberWriter.h"

namespace {

std::vector<TFPoint> Comb(int aCorners, double aDeg) {
  const int teeth = aCorners / 4;
  std::vector<TFPoint> ring{{0, 0}, {2.0 * teeth - 1, 0}};
  for (int i = teeth - 1; i >= 0; --i) {
    ring.push_back({2.0 * i + 1, 10});
    ring.push_back({2.0 * i, 10});
    if (i > 0) {
      ring.push_back({2.0 * i, 1});
      ring.push_back({2.0 * i - 1, 1});
    }
  }
  const double a = aDeg * std::numbers::pi / 180.0;
  for (TFPoint& p : ring) p = {p.X * std::cos(a) - p.Y * std::sin(a), p.X * std::sin(a) + p.Y * std::cos(a)};
  return ring;
}

// Corner k joined to corner k + step of n on a circle: every edge a long
// chord that crosses many others.
std::vector<TFPoint> Star(int aCorners, int aStep) {
  std::vector<TFPoint> ring;
  for (int k = 0; k < aCorners; ++k) {
    const double a = 2.0 * std::numbers::pi * static_cast<double>((static_cast<long long>(k) * aStep) % aCorners) /
                     aCorners;
    ring.push_back({std::cos(a), std::sin(a)});
  }
  return ring;
}

std::vector<TFPoint> Circle(int aCorners) { return Star(aCorners, 1); }

void Split(benchmark::State& state, const std::vector<TFPoint>& aRing) {
  std::size_t pieces = 0;
  for (auto _ : state) {
    const std::vector<std::vector<TFPoint>> p = lumitra::GerberOutlinePieces(aRing);
    pieces = p.size();
    benchmark::DoNotOptimize(p.data());
  }
  state.counters["pieces"] = static_cast<double>(pieces);
  state.counters["per_corner"] = benchmark::Counter(static_cast<double>(aRing.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_CombPieces(benchmark::State& state) { Split(state, Comb(static_cast<int>(state.range(0)), 0.0)); }
void BM_TurnedCombPieces(benchmark::State& state) { Split(state, Comb(static_cast<int>(state.range(0)), 30.0)); }
void BM_StarPieces(benchmark::State& state) { Split(state, Star(static_cast<int>(state.range(0)), 7)); }
void BM_CirclePieces(benchmark::State& state) { Split(state, Circle(static_cast<int>(state.range(0)))); }

BENCHMARK(BM_CombPieces)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnedCombPieces)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StarPieces)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CirclePieces)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
