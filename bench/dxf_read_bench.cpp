// The DXF reader on generated drawings of N entities: closed outlines of
// four LINE entities each (every fourth one a rounded corner drawn as an
// ARC instead), written in a shuffled order so that the pieces of one
// outline lie far apart in the file, as in board exports. Timed with and
// without the conversion of touching lines and arcs to solid polygons;
// the counter "per_entity" is the time per entity.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "MscUtility.h"
#include "VectDXFManager.h"
#include "VectManager.h"
#include "VectShapeDecoder.h"

namespace {

// The file of n entities (n rounded down to a multiple of four), made once
// per size.
std::string DrawingOf(int n) {
  const std::string fn =
      (std::filesystem::temp_directory_path() / ("lumitra-dxf-bench-" + std::to_string(n) + ".dxf")).string();
  if (std::filesystem::exists(fn)) return fn;
  std::vector<std::string> entities;
  const int outlines = n / 4;
  const int across = 1 + static_cast<int>(std::sqrt(static_cast<double>(outlines)));
  char buf[256];
  for (int k = 0; k < outlines; ++k) {
    const double x = (k % across) * 2.0, y = (k / across) * 2.0;
    const double c[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
    for (int s = 0; s < 4; ++s) {
      const double* a = c[s];
      const double* b = c[(s + 1) % 4];
      if (k % 4 == 3 && s == 1) {
        // The right side as a half circle bulging outwards.
        std::snprintf(buf, sizeof buf, "0\nARC\n8\n0\n10\n%.6f\n20\n%.6f\n40\n0.5\n50\n270\n51\n90\n", a[0],
                      a[1] + 0.5);
      } else {
        std::snprintf(buf, sizeof buf, "0\nLINE\n8\n0\n10\n%.6f\n20\n%.6f\n11\n%.6f\n21\n%.6f\n", a[0], a[1], b[0],
                      b[1]);
      }
      entities.emplace_back(buf);
    }
  }
  std::mt19937 rng(7);
  std::shuffle(entities.begin(), entities.end(), rng);
  std::ofstream out(fn, std::ios::binary);
  out << "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  for (const std::string& e : entities) out << e;
  out << "0\nENDSEC\n0\nEOF\n";
  return fn;
}

void ReadDxf(benchmark::State& state, bool aConvert) {
  const int n = static_cast<int>(state.range(0));
  const std::string fn = DrawingOf(n);
  lumitra::TServiceRef<TVectManager> vm;
  lumitra::TServiceRef<TVectShapeDecoder> decoder;
  lumitra::TServiceRef<TVectDXFManager> dxf;
  dxf->SetConvertToSolidPolygon(aConvert);
  std::size_t objects = 0;
  for (auto _ : state) {
    TVectCam cam;
    TVectStep& step = cam.CamSteps.emplace_back();
    step.StepLayers.emplace_back();
    if (!dxf->LoadDXF_TVectLayer(fn, cam, 0, 0, uInch, nullptr, ccASCII)) state.SkipWithError("read failed");
    objects = 0;
    for (TLayerBlock& b : step.StepLayers[0].LyrBlocks)
      for (TBooleanLayer& bl : b.lbBooleanLayers) objects += static_cast<std::size_t>(bl.BLyrObjects.Count());
  }
  dxf->SetConvertToSolidPolygon(false);
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["per_entity"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void BM_DxfRead(benchmark::State& state) { ReadDxf(state, false); }
void BM_DxfReadSolidPolygons(benchmark::State& state) { ReadDxf(state, true); }

}  // namespace

BENCHMARK(BM_DxfRead)->Arg(10000)->Arg(50000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfReadSolidPolygons)->Arg(10000)->Arg(50000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);
