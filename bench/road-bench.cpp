// road-bench PICTURE GERBER: the whole conversion road without the dialog
// (load, threshold 125, trace, fits, nesting, world coordinates, layer,
// flashes, merge, Gerber write), printing the time of each stage and the
// peak resident memory (with ROAD_BENCH_STAGE_PEAK set, each stage's own
// peak; see StagePeaks; with ROAD_BENCH_PHASES set, the clock at the
// process's phases; see TPhases). A developer's tool for bench/road_bench.py
// and bench/startup_bench.py; it is not installed.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <malloc.h>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "ApplicationUnits.h"
#include "Bitmap.h"
#include "ConversionRoad.h"
#include "RastFileManager.h"
#include "ServiceFrame.h"

namespace {

using TClock = std::chrono::steady_clock;

// The peak resident set so far ("VmHWM:") and the resident set now
// ("VmRSS:") from one read of /proc/self/status, in KiB. Read with plain
// system calls: a stream per stage (and the locale it builds) was a good
// part of what the bench itself added to a small picture's run.
struct TResident {
  long PeakKiB = 0;
  long NowKiB = 0;
};

TResident Resident() {
  TResident r;
  char text[4096];
  // Opened once and read from its start at each stage: the file is made
  // anew at every read.
  static const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return r;
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return r;
  text[n] = '\0';
  const auto field = [&text](const char* aKey) {
    const char* at = std::strstr(text, aKey);
    return at ? std::strtol(at + std::strlen(aKey), nullptr, 10) : 0L;
  };
  r.PeakKiB = field("\nVmHWM:");
  r.NowKiB = field("\nVmRSS:");
  return r;
}

long PeakRssKiB() { return Resident().PeakKiB; }

// Bytes the allocator has handed out and not yet taken back: what the road
// holds at a stage, whatever the allocator keeps cached for reuse. Asking
// walks the allocator's bins, which costs time, so only when the
// environment sets ROAD_BENCH_HEAP.
double HeapMiB() {
  static const bool wanted = std::getenv("ROAD_BENCH_HEAP") != nullptr;
  if (!wanted) return 0.0;
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<double>(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0);
}

// With ROAD_BENCH_STAGE_PEAK set in the environment, the peak printed for
// a stage is that stage's own: after each stage the kernel's peak is set
// back to the resident set now (writing "5" to /proc/self/clear_refs), and
// the road's peak is the largest of the stages' peaks.
bool StagePeaks() {
  static const bool wanted = std::getenv("ROAD_BENCH_STAGE_PEAK") != nullptr;
  return wanted;
}

void ResetPeak() {
  const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  if (::write(fd, "5", 1) != 1) std::fprintf(stderr, "road-bench: the peak could not be reset\n");
  ::close(fd);
}

// With ROAD_BENCH_PHASES set in the environment, the process prints the
// system's monotonic clock (CLOCK_MONOTONIC, in ns) as it enters main, once
// every unit has started, when the road is done and once every unit has
// stopped. The clock is the one a parent reads (Python's time.monotonic_ns),
// so startup_bench.py can split the whole process into what comes before
// main (exec, dynamic loader, static set-up), the units' start, the road,
// the units' stop and the exit that follows main.
struct TPhases {
  std::int64_t Main = 0;
  std::int64_t Started = 0;
  std::int64_t RoadDone = 0;
  std::int64_t Stopped = 0;
};

std::int64_t MonotonicNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool PhasesWanted() { return std::getenv("ROAD_BENCH_PHASES") != nullptr; }

// Takes the clock when it goes out of scope.
struct TPhaseMark {
  std::int64_t& At;
  ~TPhaseMark() { At = MonotonicNs(); }
};

double Seconds(TClock::time_point a, TClock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

int Run(const std::string& aPicture, const std::string& aGerber, TPhases& aPhases) {
  lumitra::TApplicationUnits units;
  aPhases.Started = MonotonicNs();
  // Gone before the units, on every way out.
  const TPhaseMark roadDone{aPhases.RoadDone};
  lumitra::TServiceRef<TRastFileManager> files;

  const long startKiB = PeakRssKiB();
  TClock::time_point mark = TClock::now();
  TBitmap bmp;
  if (!files->LoadRasterFile(aPicture, &bmp, true)) {
    std::fprintf(stderr, "road-bench: cannot load %s\n", aPicture.c_str());
    return 1;
  }
  const double pixels = static_cast<double>(bmp.Width()) * bmp.Height();
  std::printf("picture %s %dx%d %d bpp\n", aPicture.c_str(), bmp.Width(), bmp.Height(), bmp.BitsPerPixel());
  TClock::time_point now = TClock::now();
  long roadPeakKiB = PeakRssKiB();
  std::printf("stage %-10s %9.3f s  peak %8.1f MiB\n", "load", Seconds(mark, now), roadPeakKiB / 1024.0);
  if (StagePeaks()) ResetPeak();
  const TClock::time_point roadStart = now;
  mark = now;

  const bool ok = lumitra::ConvertPictureToGerber(bmp, lumitra::RoadThreshold, aPicture, aGerber,
                                                  [&mark, &roadPeakKiB](const char* aStage) {
                                                    const TClock::time_point t = TClock::now();
                                                    const TResident mem = Resident();
                                                    roadPeakKiB = std::max(roadPeakKiB, mem.PeakKiB);
                                                    if (StagePeaks()) ResetPeak();
                                                    std::printf("stage %-10s %9.3f s  peak %8.1f MiB  now %8.1f MiB  heap %8.1f MiB\n",
                                                                aStage, Seconds(mark, t), mem.PeakKiB / 1024.0,
                                                                mem.NowKiB / 1024.0, HeapMiB());
                                                    std::fflush(stdout);
                                                    mark = t;
                                                  });
  const long peakKiB = std::max(roadPeakKiB, PeakRssKiB());
  std::printf("road %.3f s (picture decoded)\n", Seconds(roadStart, TClock::now()));
  std::printf("peak %.1f MiB (%.1f MiB at start), %.3f bytes per pixel\n", peakKiB / 1024.0, startKiB / 1024.0,
              peakKiB * 1024.0 / pixels);
  if (!ok) {
    std::fprintf(stderr, "road-bench: no Gerber file written\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TPhases phases;
  phases.Main = MonotonicNs();
  if (argc != 3) {
    std::fprintf(stderr, "usage: road-bench PICTURE GERBER\n");
    return 2;
  }
  int rc = 1;
  try {
    rc = Run(argv[1], argv[2], phases);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "road-bench: %s\n", e.what());
  }
  phases.Stopped = MonotonicNs();
  if (PhasesWanted())
    std::fprintf(stderr, "phases main %lld started %lld road-done %lld stopped %lld\n",
                 static_cast<long long>(phases.Main), static_cast<long long>(phases.Started),
                 static_cast<long long>(phases.RoadDone), static_cast<long long>(phases.Stopped));
  return rc;
}
