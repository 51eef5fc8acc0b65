#include "M2dClipper.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "ClipperModule.h"
#include "SharedLibrary.h"

namespace lumitra::clipper {
namespace {

const TClipperFunctions* gFunctions = nullptr;
std::atomic<bool> gLoaded{false};
std::once_flag gOnce;

const TClipperFunctions* Functions() {
  std::call_once(gOnce, [] {
    std::string error;
    const auto entry = reinterpret_cast<TClipperFunctionsEntry>(
        LoadProgramModule(LUMITRA_CLIPPER_MODULE_NAME, LUMITRA_CLIPPER_MODULE, ClipperFunctionsSymbol, error));
    const TClipperFunctions* functions = entry ? entry() : nullptr;
    if (functions && functions->Execute && functions->Orientation) {
      gFunctions = functions;
      gLoaded = true;
    } else {
      const char* why = error.empty() ? "the module has no functions" : error.c_str();
      std::fprintf(stderr, "lumitra: no polygon clipping: %s\n", why);
    }
  });
  return gFunctions;
}

// A path as the module takes it: X and Y interleaved.
std::vector<cInt> Interleaved(const Path& aPath) {
  std::vector<cInt> xy;
  xy.reserve(2 * aPath.size());
  for (const IntPoint& q : aPath) {
    xy.push_back(q.X);
    xy.push_back(q.Y);
  }
  return xy;
}

std::vector<TClipperPathIn> PathsIn(const Paths& aPaths, std::vector<std::vector<cInt>>& aXY) {
  std::vector<TClipperPathIn> in;
  in.reserve(aPaths.size());
  aXY.resize(aPaths.size());
  for (std::size_t i = 0; i < aPaths.size(); ++i) {
    aXY[i] = Interleaved(aPaths[i]);
    in.push_back(TClipperPathIn{aXY[i].data(), aPaths[i].size()});
  }
  return in;
}

struct TResult {
  Paths& Out;
  std::string Error;

  static void AddPath(void* aContext, const std::int64_t* aXY, std::size_t aCount) {
    Path path;
    path.reserve(aCount);
    for (std::size_t k = 0; k < aCount; ++k) path.emplace_back(aXY[2 * k], aXY[2 * k + 1]);
    static_cast<TResult*>(aContext)->Out.push_back(std::move(path));
  }
  static void Fail(void* aContext, const char* aMessage) { static_cast<TResult*>(aContext)->Error = aMessage; }
};

}  // namespace

bool Execute(ClipType aType, const Paths& aSubject, const Paths& aClip, Paths& aResult) {
  aResult.clear();
  const TClipperFunctions* f = Functions();
  if (!f) return false;
  std::vector<std::vector<cInt>> subjectXY, clipXY;
  const std::vector<TClipperPathIn> subject = PathsIn(aSubject, subjectXY);
  const std::vector<TClipperPathIn> clip = PathsIn(aClip, clipXY);
  TResult result{aResult, {}};
  const TClipperSink sink{&result, &TResult::AddPath, &TResult::Fail};
  const int done = f->Execute(static_cast<int>(aType), subject.data(), subject.size(), clip.data(), clip.size(), &sink);
  if (done < 0) std::fprintf(stderr, "lumitra: polygon clipping failed: %s\n", result.Error.c_str());
  if (done != 1) aResult.clear();
  return done == 1;
}

bool Orientation(const Path& aPath) {
  const TClipperFunctions* f = Functions();
  if (!f) return true;
  const std::vector<cInt> xy = Interleaved(aPath);
  return f->Orientation(xy.data(), aPath.size());
}

bool ModuleLoaded() { return gLoaded; }

}  // namespace lumitra::clipper
