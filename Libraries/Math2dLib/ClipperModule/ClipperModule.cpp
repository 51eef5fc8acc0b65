// The Clipper module (see ClipperModule.h): Clipper's clipping behind one
// plain entry point.
#include <polyclipping/clipper.hpp>

#include <exception>
#include <vector>

#include "ClipperModule.h"

namespace {

namespace CL = ClipperLib;

CL::Path ToPath(const std::int64_t* aXY, std::size_t aCount) {
  CL::Path path;
  path.reserve(aCount);
  for (std::size_t k = 0; k < aCount; ++k) path.emplace_back(aXY[2 * k], aXY[2 * k + 1]);
  return path;
}

CL::Paths ToPaths(const lumitra::TClipperPathIn* aPaths, std::size_t aCount) {
  CL::Paths paths;
  paths.reserve(aCount);
  for (std::size_t i = 0; i < aCount; ++i) paths.push_back(ToPath(aPaths[i].XY, aPaths[i].Count));
  return paths;
}

int Execute(int aClipType, const lumitra::TClipperPathIn* aSubject, std::size_t aSubjectCount,
            const lumitra::TClipperPathIn* aClip, std::size_t aClipCount, const lumitra::TClipperSink* aSink) {
  if (!aSink || !aSink->Path || !aSink->Fail) return -1;
  if (aClipType < CL::ctIntersection || aClipType > CL::ctXor) {
    aSink->Fail(aSink->Context, "no such clipping");
    return -1;
  }
  try {
    CL::Clipper clipper;
    clipper.PreserveCollinear(true);
    clipper.AddPaths(ToPaths(aSubject, aSubjectCount), CL::ptSubject, true);
    clipper.AddPaths(ToPaths(aClip, aClipCount), CL::ptClip, true);
    CL::Paths result;
    if (!clipper.Execute(static_cast<CL::ClipType>(aClipType), result, CL::pftEvenOdd, CL::pftEvenOdd)) return 0;
    std::vector<std::int64_t> xy;
    for (const CL::Path& path : result) {
      xy.clear();
      for (const CL::IntPoint& q : path) {
        xy.push_back(q.X);
        xy.push_back(q.Y);
      }
      aSink->Path(aSink->Context, xy.data(), path.size());
    }
    return 1;
  } catch (const std::exception& e) {
    aSink->Fail(aSink->Context, e.what());
  } catch (...) {
    aSink->Fail(aSink->Context, "Clipper failed");
  }
  return -1;
}

bool Orientation(const std::int64_t* aXY, std::size_t aCount) {
  try {
    return CL::Orientation(ToPath(aXY, aCount));
  } catch (...) {
    return true;  // no memory for the copy: taken as an outer ring
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const lumitra::TClipperFunctions* LumitraClipperFunctions() {
  static const lumitra::TClipperFunctions functions{&Execute, &Orientation};
  return &functions;
}
