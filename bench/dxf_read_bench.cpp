// The DXF reader on generated drawings of N entities: closed outlines of
// four LINE entities each (every fourth one a rounded corner drawn as an
// ARC instead), written in a shuffled order so that the pieces of one
// outline lie far apart in the file, as in board exports. Timed with and
// without the conversion of touching lines and arcs to solid polygons;
// the counter "per_entity" is the time per entity. A second kind of drawing
// is one long chain of LINE entities far from the origin (ends beyond
// 20,000 units), open (a run of unit steps) or closed (the outline of a
// long strip), also shuffled, converted to solid polygons.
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

// Writes the entities in a shuffled order into a drawing of one ENTITIES
// section.
void WriteDrawing(const std::string& fn, std::vector<std::string> entities) {
  std::mt19937 rng(7);
  std::shuffle(entities.begin(), entities.end(), rng);
  std::ofstream out(fn, std::ios::binary);
  out << "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  for (const std::string& e : entities) out << e;
  out << "0\nENDSEC\n0\nEOF\n";
}

std::string LineEntity(double x1, double y1, double x2, double y2) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "0\nLINE\n8\n0\n10\n%.6f\n20\n%.6f\n11\n%.6f\n21\n%.6f\n", x1, y1, x2, y2);
  return buf;
}

std::string TempFile(const std::string& aName) {
  return (std::filesystem::temp_directory_path() / aName).string();
}

// The file of n entities (n rounded down to a multiple of four), made once
// per size.
std::string DrawingOf(int n) {
  const std::string fn = TempFile("lumitra-dxf-bench-" + std::to_string(n) + ".dxf");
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
        entities.emplace_back(buf);
      } else {
        entities.push_back(LineEntity(a[0], a[1], b[0], b[1]));
      }
    }
  }
  WriteDrawing(fn, std::move(entities));
  return fn;
}

// One chain of n LINE entities starting at (20000, 20000): open, a run of
// unit steps along x; closed, the outline of a strip one unit high (n
// rounded down to an even number).
std::string ChainOf(int n, bool aClosed) {
  const std::string fn =
      TempFile("lumitra-dxf-bench-chain-" + std::string(aClosed ? "closed-" : "open-") + std::to_string(n) + ".dxf");
  if (std::filesystem::exists(fn)) return fn;
  constexpr double X0 = 20000.0, Y0 = 20000.0;
  std::vector<std::string> entities;
  if (!aClosed) {
    for (int k = 0; k < n; ++k) entities.push_back(LineEntity(X0 + k, Y0, X0 + k + 1, Y0));
  } else {
    const int m = n / 2 - 1;  // steps along each long side
    for (int k = 0; k < m; ++k) entities.push_back(LineEntity(X0 + k, Y0, X0 + k + 1, Y0));
    entities.push_back(LineEntity(X0 + m, Y0, X0 + m, Y0 + 1));
    for (int k = m; k > 0; --k) entities.push_back(LineEntity(X0 + k, Y0 + 1, X0 + k - 1, Y0 + 1));
    entities.push_back(LineEntity(X0, Y0 + 1, X0, Y0));
  }
  WriteDrawing(fn, std::move(entities));
  return fn;
}

void ReadDxf(benchmark::State& state, const std::string& fn, bool aConvert) {
  const int n = static_cast<int>(state.range(0));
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

void BM_DxfRead(benchmark::State& state) { ReadDxf(state, DrawingOf(static_cast<int>(state.range(0))), false); }
void BM_DxfReadSolidPolygons(benchmark::State& state) {
  ReadDxf(state, DrawingOf(static_cast<int>(state.range(0))), true);
}
void BM_DxfReadFarOpenChain(benchmark::State& state) {
  ReadDxf(state, ChainOf(static_cast<int>(state.range(0)), false), true);
}
void BM_DxfReadFarClosedChain(benchmark::State& state) {
  ReadDxf(state, ChainOf(static_cast<int>(state.range(0)), true), true);
}

}  // namespace

BENCHMARK(BM_DxfRead)->Arg(10000)->Arg(50000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfReadSolidPolygons)->Arg(10000)->Arg(50000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfReadFarOpenChain)->Arg(25000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfReadFarClosedChain)->Arg(25000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
