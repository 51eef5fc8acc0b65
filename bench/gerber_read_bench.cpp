// The RS-274X reader against libgerbv's on the same files: a copper layer
// of about 1.5 MB in the style of each of four CAD programs, generated
// once into a temporary folder:
//   kicad   %FSLAX46Y46*% millimetres, G01 draws with D01/D02, arcs with
//           I and J, rounded-rectangle macro pads, G36/G37 zone fills;
//   eagle   %FSLAX25Y25*% inch, bare X..Y..D01* draws, octagon macro pads,
//           polygon pours with many vertices;
//   altium  %FSLAX25Y25*% inch, G01 on every draw, regions closed by a D02
//           before G37, a polarity change (%LPC*% / %LPD*%) around every
//           cut-out;
//   geda    gEDA PCB / Allegro: several blocks on a line (G54D11*X..Y..D02*),
//           %FSLAX25Y25*MOIN*% in one parameter block, %LN..*% layer names.
// Pairs run side by side as "gerber/STYLE/ours" (TVectGerberManager::
// LoadGerber274X_TVectLayer, the layer freed after) and
// "gerber/STYLE/gerbv" (libgerbv: gerbv_create_project,
// gerbv_open_layer_from_filename, gerbv_destroy_project). gerber_read_bench.py
// runs them and prints the ratio ours/gerbv per style.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ServiceFrame.h"
#include "VectGerberManager.h"
#include "VectTypeDefine.h"

#ifdef LUMITRA_HAVE_GERBV
// libgerbv's header needs the GTK development headers; the three calls the
// bench makes are declared here instead. Of the project only the leading
// fields are read, as gerbv.h lays them out (a GdkColor first).
extern "C" {
struct gerbv_project_head {
  std::uint32_t pixel;
  std::uint16_t red, green, blue;
  int max_files;
  void** file;
  int curr_index;
  int last_loaded;
};
gerbv_project_head* gerbv_create_project(void);
void gerbv_destroy_project(gerbv_project_head* project);
void gerbv_open_layer_from_filename(gerbv_project_head* project, const char* filename);
}
#endif

namespace {

constexpr std::size_t kTargetBytes = 1500 * 1000;

// A small deterministic generator, so every run reads the same files.
class TRandom {
 public:
  explicit TRandom(std::uint64_t aSeed) : FState(aSeed) {}
  std::uint32_t Next() {
    FState = FState * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(FState >> 33);
  }
  // A whole number from 0 to n - 1.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

 private:
  std::uint64_t FState;
};

// Appends printf-formatted text.
template <typename... A>
void Put(std::string& s, const char* aFormat, A... a) {
  char buf[512];
  const int n = std::snprintf(buf, sizeof buf, aFormat, a...);
  if (n > 0) s.append(buf, static_cast<std::size_t>(std::min<int>(n, sizeof buf - 1)));
}

// A coordinate in file units (an integer of the format's decimals).
struct TXY {
  long long X, Y;
};

// Board of 160 x 100 mm (or 6.3 x 3.9 inch) in file units per unit u.
TXY RandomPoint(TRandom& r, long long u, int w, int h) {
  return {static_cast<long long>(r.Below(w * 1000)) * u / 1000, static_cast<long long>(r.Below(h * 1000)) * u / 1000};
}

// A track of a few segments at 0, 45 or 90 degrees.
std::vector<TXY> Track(TRandom& r, long long u, int w, int h) {
  std::vector<TXY> pts{RandomPoint(r, u, w, h)};
  const int n = 2 + r.Below(5);
  for (int i = 0; i < n; ++i) {
    const long long len = (1 + r.Below(20)) * u / 4;
    const int dir = r.Below(8);
    const long long dx = dir % 4 == 2 ? 0 : (dir < 2 || dir == 7 ? len : -len);
    const long long dy = dir % 4 == 0 ? 0 : (dir < 4 ? len : -len);
    pts.push_back({pts.back().X + dx, pts.back().Y + dy});
  }
  return pts;
}

// An outline of n vertices around a centre (a zone or a pour).
std::vector<TXY> Outline(TRandom& r, long long u, int w, int h, int n) {
  const TXY c = RandomPoint(r, u, w, h);
  const double rad = static_cast<double>((2 + r.Below(10)) * u) / 2.0;
  std::vector<TXY> pts;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * i / n;
    const double k = 0.8 + 0.2 * (r.Below(100) / 100.0);
    pts.push_back({c.X + std::llround(rad * k * std::cos(a)), c.Y + std::llround(rad * k * std::sin(a))});
  }
  return pts;
}

std::string KiCad() {
  TRandom r(1);
  const long long u = 1000000;  // 4.6 millimetres
  std::string s =
      "G04 #@! TF.GenerationSoftware,KiCad,Pcbnew,7.0.10*\n"
      "G04 #@! TF.FileFunction,Copper,L1,Top*\n"
      "G04 #@! TF.FilePolarity,Positive*\n"
      "%FSLAX46Y46*%\n"
      "G04 Gerber Fmt 4.6, Leading zero omitted, Abs format (unit mm)*\n"
      "%MOMM*%\n%LPD*%\nG01*\nG04 APERTURE LIST*\n"
      "%AMRoundRect*\n0 Rectangle with rounded corners*\n0 $1 Rounding radius*\n"
      "0 $2 $3 $4 $5 $6 $7 $8 $9 X,Y pos of 4 corners*\n"
      "4,1,4,$2,$3,$4,$5,$6,$7,$8,$9,$2,$3,0*\n"
      "1,1,$1+$1,$2,$3*\n1,1,$1+$1,$4,$5*\n1,1,$1+$1,$6,$7*\n1,1,$1+$1,$8,$9*\n"
      "20,1,$1+$1,$2,$3,$4,$5,0*\n20,1,$1+$1,$4,$5,$6,$7,0*\n20,1,$1+$1,$6,$7,$8,$9,0*\n"
      "20,1,$1+$1,$8,$9,$2,$3,0*%\n"
      "%ADD10C,0.250000*%\n%ADD11C,0.500000*%\n%ADD12R,1.700000X1.700000*%\n%ADD13O,1.700000X1.700000*%\n"
      "%ADD14RoundRect,0.250000X-0.450000X0.350000X0.450000X0.350000X0.450000X-0.350000X-0.450000X-0.350000X0*%\n"
      "%ADD15C,0.800000*%\nG04 APERTURE END LIST*\n";
  while (s.size() < kTargetBytes) {
    const int what = r.Below(20);
    if (what < 12) {
      Put(s, "D%d*\n", what < 8 ? 10 : 11);
      const std::vector<TXY> t = Track(r, u, 160, 100);
      Put(s, "X%lldY%lldD02*\n", t[0].X, -t[0].Y);
      for (std::size_t i = 1; i < t.size(); ++i) Put(s, "X%lldY%lldD01*\n", t[i].X, -t[i].Y);
    } else if (what < 16) {
      Put(s, "D%d*\n", 12 + r.Below(4));
      for (int i = 0; i < 8; ++i) {
        const TXY p = RandomPoint(r, u, 160, 100);
        Put(s, "X%lldY%lldD03*\n", p.X, -p.Y);
      }
    } else if (what < 18) {
      const TXY p = RandomPoint(r, u, 160, 100);
      const long long rad = (1 + r.Below(4)) * u / 2;
      Put(s, "D10*\nX%lldY%lldD02*\nG75*\nG03X%lldY%lldI%lldJ%lldD01*\nG01*\n", p.X + rad, -p.Y, p.X, -p.Y - rad,
          -rad, 0LL);
    } else {
      const std::vector<TXY> o = Outline(r, u, 160, 100, 24 + r.Below(40));
      s += "G36*\n";
      Put(s, "X%lldY%lldD02*\nG01*\n", o[0].X, -o[0].Y);
      for (std::size_t i = 1; i < o.size(); ++i) Put(s, "X%lldY%lldD01*\n", o[i].X, -o[i].Y);
      Put(s, "X%lldY%lldD01*\nG37*\n", o[0].X, -o[0].Y);
    }
  }
  s += "M02*\n";
  return s;
}

std::string Eagle() {
  TRandom r(2);
  const long long u = 100000;  // 2.5 inch
  std::string s =
      "G75*\nG70*\n%OFA0B0*%\n%FSLAX25Y25*%\n%IPPOS*%\n%LPD*%\n"
      "%AMOC8*\n5,1,8,0,0,1.08239X$1,22.5*\n%\n"
      "%ADD10C,0.0100*%\n%ADD11C,0.0160*%\n%ADD12R,0.0600X0.0600*%\n%ADD13OC8,0.0600*%\n"
      "%ADD14OC8,0.0740*%\n%ADD15C,0.0320*%\n";
  int current = -1;
  while (s.size() < kTargetBytes) {
    const int what = r.Below(20);
    if (what < 13) {
      const int d = what < 9 ? 10 : 11;
      if (d != current) Put(s, "D%d*\n", current = d);
      const std::vector<TXY> t = Track(r, u, 6, 4);
      Put(s, "X%lldY%lldD02*\n", t[0].X, t[0].Y);
      for (std::size_t i = 1; i < t.size(); ++i) Put(s, "X%lldY%lldD01*\n", t[i].X, t[i].Y);
    } else if (what < 18) {
      Put(s, "D%d*\n", current = 12 + r.Below(4));
      for (int i = 0; i < 6; ++i) {
        const TXY p = RandomPoint(r, u, 6, 4);
        Put(s, "X%lldY%lldD03*\n", p.X, p.Y);
      }
    } else {
      const std::vector<TXY> o = Outline(r, u, 6, 4, 40 + r.Below(80));
      s += "G36*\n";
      Put(s, "X%lldY%lldD02*\n", o[0].X, o[0].Y);
      for (std::size_t i = 1; i < o.size(); ++i) Put(s, "X%lldY%lldD01*\n", o[i].X, o[i].Y);
      Put(s, "X%lldY%lldD01*\nG37*\n", o[0].X, o[0].Y);
    }
  }
  s += "M02*\n";
  return s;
}

std::string Altium() {
  TRandom r(3);
  const long long u = 100000;  // 2.5 inch
  std::string s =
      "G04 Layer_Physical_Order=1*\nG04 Layer_Color=255*\n%FSLAX25Y25*%\n%MOIN*%\nG70*\nG01*\nG75*\n"
      "G04 Gerber Fmt 2.5, Leading zero omitted, Abs format (unit inch)*\n"
      "%ADD10C,0.01000*%\n%ADD11C,0.02000*%\n%ADD12R,0.06000X0.06000*%\n%ADD13O,0.06000X0.09000*%\n"
      "%ADD14C,0.06000*%\n%ADD15R,0.02362X0.05118*%\n%LPD*%\n";
  while (s.size() < kTargetBytes) {
    const int what = r.Below(20);
    if (what < 10) {
      Put(s, "D%d*\n", what < 7 ? 10 : 11);
      const std::vector<TXY> t = Track(r, u, 6, 4);
      Put(s, "G01X%lldY%lldD02*\n", t[0].X, t[0].Y);
      for (std::size_t i = 1; i < t.size(); ++i) Put(s, "G01X%lldY%lldD01*\n", t[i].X, t[i].Y);
    } else if (what < 14) {
      Put(s, "D%d*\n", 12 + r.Below(4));
      for (int i = 0; i < 6; ++i) {
        const TXY p = RandomPoint(r, u, 6, 4);
        Put(s, "X%lldY%lldD03*\n", p.X, p.Y);
      }
    } else {
      // A poured region, then a clearance cut out of it in clear polarity.
      const std::vector<TXY> o = Outline(r, u, 6, 4, 16 + r.Below(24));
      s += "G36*\n";
      Put(s, "G01X%lldY%lldD02*\n", o[0].X, o[0].Y);
      for (std::size_t i = 1; i < o.size(); ++i) Put(s, "X%lldY%lldD01*\n", o[i].X, o[i].Y);
      Put(s, "X%lldY%lldD01*\nX%lldY%lldD02*\nG37*\n", o[0].X, o[0].Y, o[0].X, o[0].Y);
      const TXY c = o[0];
      const long long k = u / 20;
      Put(s, "%%LPC*%%\nG36*\nG01X%lldY%lldD02*\nX%lldY%lldD01*\nX%lldY%lldD01*\nX%lldY%lldD01*\n"
             "X%lldY%lldD01*\nX%lldY%lldD02*\nG37*\n%%LPD*%%\n",
          c.X - k, c.Y - k, c.X + k, c.Y - k, c.X + k, c.Y + k, c.X - k, c.Y + k, c.X - k, c.Y - k, c.X - k, c.Y - k);
    }
  }
  s += "M02*\n";
  return s;
}

std::string GEda() {
  TRandom r(4);
  const long long u = 100000;  // 2.5 inch
  std::string s =
      "G04 start of page 2 for group 0 idx 0 *\nG04 Title: board, component *\nG04 Creator: pcb 4.2.2 *\n"
      "%FSLAX25Y25*MOIN*%\n%LNTOP*%\n%ADD11C,0.0100*%\n%ADD12C,0.0150*%\n%ADD13R,0.0600X0.0600*%\n"
      "%ADD14C,0.0600*%\n%ADD15C,0.0350*%\n%IPPOS*%\n";
  while (s.size() < kTargetBytes) {
    const int what = r.Below(20);
    if (what < 12) {
      const std::vector<TXY> t = Track(r, u, 6, 4);
      Put(s, "G54D%d*X%lldY%lldD02*\n", what < 8 ? 11 : 12, t[0].X, t[0].Y);
      for (std::size_t i = 1; i < t.size(); ++i) Put(s, "G01X%lldY%lldD01*\n", t[i].X, t[i].Y);
    } else if (what < 18) {
      const int d = 13 + r.Below(3);
      for (int i = 0; i < 6; ++i) {
        const TXY p = RandomPoint(r, u, 6, 4);
        Put(s, "G54D%d*X%lldY%lldD03*\n", d, p.X, p.Y);
      }
    } else {
      const std::vector<TXY> o = Outline(r, u, 6, 4, 8 + r.Below(12));
      s += "G36*\n";
      Put(s, "X%lldY%lldD02*G01*\n", o[0].X, o[0].Y);
      for (std::size_t i = 1; i < o.size(); ++i) Put(s, "X%lldY%lldD01*\n", o[i].X, o[i].Y);
      Put(s, "X%lldY%lldD01*\nG37*\n", o[0].X, o[0].Y);
    }
  }
  s += "M02*\n";
  return s;
}

class TGerberFiles {
 public:
  static const TGerberFiles& Get() {
    static TGerberFiles files;
    return files;
  }
  std::string Path(const std::string& aStyle) const { return FDir + "/" + aStyle + ".gbr"; }
  ~TGerberFiles() {
    std::error_code ec;
    std::filesystem::remove_all(FDir, ec);
  }

 private:
  TGerberFiles() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "gerber-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    FDir = tmpl;
    const std::pair<const char*, std::string> files[] = {
        {"kicad", KiCad()}, {"eagle", Eagle()}, {"altium", Altium()}, {"geda", GEda()}};
    for (const auto& [name, text] : files) {
      std::FILE* f = std::fopen(Path(name).c_str(), "wb");
      if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) std::abort();
    }
  }
  std::string FDir;
};

void Ours(benchmark::State& state, const char* aStyle) {
  const std::string path = TGerberFiles::Get().Path(aStyle);
  lumitra::TServiceRef<TVectGerberManager> gerber;
  std::size_t objects = 0;
  for (auto _ : state) {
    TVectLayer layer;
    if (!gerber->LoadGerber274X_TVectLayer(path, layer, nullptr, ccASCII)) state.SkipWithError("read failed");
    objects = 0;
    for (const TLayerBlock& b : layer.LyrBlocks)
      for (const TBooleanLayer& bl : b.lbBooleanLayers) objects += bl.BLyrObjects.Count();
    benchmark::DoNotOptimize(objects);
  }
  state.counters["objects"] = static_cast<double>(objects);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
}

#ifdef LUMITRA_HAVE_GERBV
void Gerbv(benchmark::State& state, const char* aStyle) {
  const std::string path = TGerberFiles::Get().Path(aStyle);
  for (auto _ : state) {
    gerbv_project_head* project = gerbv_create_project();
    gerbv_open_layer_from_filename(project, path.c_str());
    if (project->last_loaded != 0 || !project->file || !project->file[0]) state.SkipWithError("gerbv read failed");
    benchmark::DoNotOptimize(project->file);
    gerbv_destroy_project(project);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
#endif

void Register() {
  for (const char* style : {"kicad", "eagle", "altium", "geda"}) {
    benchmark::RegisterBenchmark((std::string("gerber/") + style + "/ours").c_str(), Ours, style)
        ->Unit(benchmark::kMillisecond);
#ifdef LUMITRA_HAVE_GERBV
    benchmark::RegisterBenchmark((std::string("gerber/") + style + "/gerbv").c_str(), Gerbv, style)
        ->Unit(benchmark::kMillisecond);
#endif
  }
}

const bool kRegistered = (Register(), true);

}  // namespace
