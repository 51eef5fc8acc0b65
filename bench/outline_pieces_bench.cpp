// Long macro outlines split into pieces of at most 48 corners, as both
// RS-274X writers write a ring of more corners (GerberOutlinePieces):
//  - a star-shaped ring whose radius goes up and down at random between 0.4
//    and 1 (`BM_StarShapedPieces`): it never crosses itself, but a line
//    across it meets a great many of its edges;
//  - a comb of n / 4 teeth (four corners a tooth, not convex), upright
//    (`BM_CombPieces`) and turned by 30 degrees so that no two corners
//    share a coordinate (`BM_TurnedCombPieces`);
//  - a ring of chords that crosses itself at every edge (`BM_StarPieces`,
//    corner k joined to corner k + 7), resolved by the polygon booleans
//    first;
//  - a convex ring (`BM_CirclePieces`, fans).
// Counters: `pieces`; `corners`, the corners of all pieces, and
// `corners_ratio`, that over the ring's corners; `per_corner`, the CPU time
// per corner of the ring: a split that grows with n log n keeps it nearly
// flat from 20,000 to 100,000 corners.
//
// `BM_OdbStarIslandGerber`: an ODB++ features file holding one surface, a
// star-shaped island of n corners in mm, read and written by the
// single-layer RS-274X writer (its outline pieces in an aperture macro).
// Counters: `features_bytes`, `gerber_bytes` and `gerber_ratio`, the size
// of the RS-274X file over that of the features file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../Libraries/Math2dLib/tests/RingShapes.h"
#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "VectGerberManager.h"
#include "VectGerberWriter.h"
#include "VectOdbManager.h"

namespace {

std::vector<TFPoint> Circle(int aCorners) { return ring_shapes::Star(aCorners, 1); }

void Split(benchmark::State& state, const std::vector<TFPoint>& aRing) {
  std::size_t pieces = 0, corners = 0;
  for (auto _ : state) {
    const std::vector<std::vector<TFPoint>> p = lumitra::GerberOutlinePieces(aRing);
    pieces = p.size();
    benchmark::DoNotOptimize(p.data());
    state.PauseTiming();
    corners = 0;
    for (const std::vector<TFPoint>& piece : p) corners += piece.size();
    state.ResumeTiming();
  }
  state.counters["pieces"] = static_cast<double>(pieces);
  state.counters["corners"] = static_cast<double>(corners);
  state.counters["corners_ratio"] = static_cast<double>(corners) / static_cast<double>(aRing.size());
  state.counters["per_corner"] = benchmark::Counter(
      static_cast<double>(aRing.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_StarShapedPieces(benchmark::State& state) {
  Split(state, ring_shapes::StarShaped(static_cast<int>(state.range(0))));
}
void BM_CombPieces(benchmark::State& state) { Split(state, ring_shapes::Comb(static_cast<int>(state.range(0)) / 4)); }
void BM_TurnedCombPieces(benchmark::State& state) {
  Split(state, ring_shapes::Comb(static_cast<int>(state.range(0)) / 4, 30.0));
}
void BM_StarPieces(benchmark::State& state) { Split(state, ring_shapes::Star(static_cast<int>(state.range(0)), 7)); }
void BM_CirclePieces(benchmark::State& state) { Split(state, Circle(static_cast<int>(state.range(0)))); }

BENCHMARK(BM_StarShapedPieces)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CombPieces)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnedCombPieces)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StarPieces)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CirclePieces)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OdbStarIslandGerber(benchmark::State& state) {
  char folder[] = "/tmp/lumitra-pieces-XXXXXX";
  if (!::mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string features = std::string(folder) + "/features";
  const std::string gerber = std::string(folder) + "/layer.gbx";
  {
    // A 20 mm island round (10, 10).
    const std::vector<TFPoint> ring = ring_shapes::StarShaped(static_cast<int>(state.range(0)));
    std::ofstream out(features);
    char line[96];
    out << "UNITS=MM\n#\n#Layer features\n#\nS P 0\n";
    std::snprintf(line, sizeof line, "OB %.6f %.6f I\n", 10 + 10 * ring[0].X, 10 + 10 * ring[0].Y);
    out << line;
    for (std::size_t i = 1; i <= ring.size(); ++i) {
      const TFPoint& p = ring[i % ring.size()];
      std::snprintf(line, sizeof line, "OS %.6f %.6f\n", 10 + 10 * p.X, 10 + 10 * p.Y);
      out << line;
    }
    out << "OE\nSE\n";
  }
  lumitra::TServiceRef<TVectOdbManager> odb;
  lumitra::TServiceRef<TVectGerberManager> writer;
  for (auto _ : state) {
    TVectLayer layer;
    if (!odb->ReadOdbFeaturesFile(features, "top", nullptr, layer) ||
        !writer->SaveGerber274X_TVectLayer(gerber, layer)) {
      state.SkipWithError("the island was not read or not written");
      break;
    }
  }
  const double featuresBytes = static_cast<double>(std::filesystem::file_size(features));
  const double gerberBytes =
      std::filesystem::exists(gerber) ? static_cast<double>(std::filesystem::file_size(gerber)) : 0.0;
  state.counters["features_bytes"] = featuresBytes;
  state.counters["gerber_bytes"] = gerberBytes;
  state.counters["gerber_ratio"] = gerberBytes / featuresBytes;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

BENCHMARK(BM_OdbStarIslandGerber)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
