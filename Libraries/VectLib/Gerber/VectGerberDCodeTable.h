#pragma once
// The aperture table of the RS-274X job writer: one entry per aperture a
// written layer needs. Symbols of equal standard shape share one entry; a
// symbol that no standard aperture can describe gets a macro entry, which
// keeps one variant per rotation and mirror it is placed with. The table is
// numbered from D10 before anything is written and lives for one call of the
// writer.
#include <cstdint>
#include <vector>

#include "M2dTypeDefine.h"
#include "VectTypeDefine.h"

enum TGbrDcodeType : int32_t { gtNone, gtStdCircle, gtStdRect, gtStdOval, gtStdNPolygon, gtMacro };

// Sizes of the standard kinds are full sizes (not radii) in the written
// layer's data unit:
//   gtStdCircle    value1 diameter, value2 hole size in x (round hole: its
//                  diameter), value3 hole size in y (0 for a round hole)
//   gtStdRect,     value1 x size, value2 y size, value3 hole size in x,
//   gtStdOval      value4 hole size in y
//   gtStdNPolygon  value1 outer diameter, value2 vertex count (a whole
//                  number), value3 rotation in degrees
struct TDCodeTableEntry {
  int32_t DCode = 0;  // 0 until numbered
  TGbrDcodeType kind = gtNone;
  int32_t step = 0;   // gtMacro: where the symbol's table is
  int32_t layer = 0;
  double value1 = 0.0;
  double value2 = 0.0;
  double value3 = 0.0;
  double value4 = 0.0;
  // gtMacro: the symbol in its layer's LyrVectSymbols (not owned) and the
  // rotations and mirrors it is placed with. A variant's datum and shift
  // are (0, 0); once numbered, its srNX holds the variant's D-code.
  TVectSymbol* symbol = nullptr;
  TDynStepRepeats variants;
};

using TDCodeTable = std::vector<TDCodeTableEntry>;
