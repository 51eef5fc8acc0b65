#pragma once
// The interface between the polygon booleans and the Clipper module.
//
// Clipper (libpolyclipping) is a C++ library and brings the shared C++
// run-time with it; it lives in a module of its own (`lumitra-clipper.so`)
// that the booleans load with dlopen on their first clipping, so that a
// program that never clips (the conversion road) neither maps nor relocates
// it at every start. Only plain data crosses the border: paths as arrays of
// X, Y pairs in, result paths handed to the caller's sink, no exception.
#include <cstddef>
#include <cstdint>

namespace lumitra {

// One closed path: aCount points, X and Y interleaved.
struct TClipperPathIn {
  const std::int64_t* XY = nullptr;
  std::size_t Count = 0;
};

struct TClipperSink {
  void* Context = nullptr;
  // One result path of aCount points, X and Y interleaved.
  void (*Path)(void* aContext, const std::int64_t* aXY, std::size_t aCount) = nullptr;
  // Why the clipping failed.
  void (*Fail)(void* aContext, const char* aMessage) = nullptr;
};

struct TClipperFunctions {
  // Clipper's Execute of aClipType (Clipper's order: 0 intersection, 1
  // union, 2 difference, 3 xor) on the subject and clip paths, both closed,
  // even-odd, collinear vertices kept. 1 when the clipping succeeded (every
  // result path went to the sink), 0 when Clipper answered false, -1 after
  // Fail. It never throws.
  int (*Execute)(int aClipType, const TClipperPathIn* aSubject, std::size_t aSubjectCount,
                 const TClipperPathIn* aClip, std::size_t aClipCount, const TClipperSink* aSink) = nullptr;
  // Clipper's orientation of a path (true: its area is not negative).
  bool (*Orientation)(const std::int64_t* aXY, std::size_t aCount) = nullptr;
};

// The module's one entry point: its table of functions.
using TClipperFunctionsEntry = const TClipperFunctions* (*)();
inline constexpr const char* ClipperFunctionsSymbol = "LumitraClipperFunctions";

}  // namespace lumitra
