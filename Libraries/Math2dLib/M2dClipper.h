#pragma once
// Clipper's clipping, in its own vocabulary (integer points, paths, clip
// types), through the Clipper module that is loaded on the first call (see
// ClipperModule.h): the polygon booleans are its only caller.
#include <cstdint>
#include <string>
#include <vector>

namespace lumitra::clipper {

using cInt = std::int64_t;

struct IntPoint {
  cInt X = 0;
  cInt Y = 0;
  IntPoint() = default;
  IntPoint(cInt aX, cInt aY) : X(aX), Y(aY) {}
  friend bool operator==(const IntPoint& a, const IntPoint& b) { return a.X == b.X && a.Y == b.Y; }
};

using Path = std::vector<IntPoint>;
using Paths = std::vector<Path>;

// Clipper's order.
enum ClipType { ctIntersection, ctUnion, ctDifference, ctXor };

// aSubject aType aClip, both closed, even-odd, collinear vertices kept, into
// aResult (emptied first). False when Clipper answers false, refuses the
// paths, or the module cannot be loaded (one line to stderr says why, the
// first time).
bool Execute(ClipType aType, const Paths& aSubject, const Paths& aClip, Paths& aResult);

// Clipper's orientation of a path: true when its area is not negative
// (counter-clockwise with Y up). A path of fewer than 3 points is true.
bool Orientation(const Path& aPath);

// Whether this process has loaded the Clipper module.
bool ModuleLoaded();

}  // namespace lumitra::clipper
