#pragma once
// Appends polygons to the shape decoder's packed output (points, count,
// start indexes negated for holes, island/hole flags) for the decoding
// routines that build a symbol from several pieces.
#include <cstdint>

#include "M2dPolygonManager.h"
#include "M2dTypeDefine.h"
#include "VectTypeDefine.h"

namespace lumitra {

class TPolygonSink {
 public:
  // Empties the outputs.
  TPolygonSink(TConstFPoints& aPoints, TDynIslandHoles& aFlags, TDynIntegers& aStarts, int32_t& aCount)
      : Points(aPoints), FFlags(aFlags), FStarts(aStarts), FCount(aCount) {
    Clear();
  }

  TConstFPoints& Points;

  // Where the next polygon starts.
  int32_t At() const { return FCount; }
  // The n points a producer wrote at At() become one polygon.
  void Commit(int32_t n, TIslandHole aFlag) {
    FStarts.push_back(aFlag == ihHole ? -FCount : FCount);
    FFlags.push_back(aFlag);
    FCount += n;
  }
  // Writes a ring point by point; false when it does not fit.
  bool AddRing(const TFPoint* aRing, int32_t n, TIslandHole aFlag) {
    if (!Points.Fits(FCount, n)) return false;
    for (int32_t i = 0; i < n; ++i) Points[FCount + i] = aRing[i];
    Commit(n, aFlag);
    return true;
  }
  void Clear() {
    FFlags.clear();
    FStarts.clear();
    FCount = 0;
  }
  // Everything written turned by aDeg about (aCX, aCY).
  void Rotate(double aCX, double aCY, double aDeg) {
    if (FCount > 0) TM2dPolygonManager::RotatePolygon(Points, 0, FCount - 1, aCX, aCY, aDeg);
  }
  // The decoders' result: more than two points written.
  bool Done() const { return FCount > 2; }

 private:
  TDynIslandHoles& FFlags;
  TDynIntegers& FStarts;
  int32_t& FCount;
};

}  // namespace lumitra
