#pragma once
// The ODB++ thermal pads and the moire target as polygons: the routines the
// shape decoder dispatches these types to. They write the decoder's packed
// output (see VectShapeDecoder.h) from index 0: the points, their count, one
// start index per polygon (negated for a hole) and one island/hole flag per
// polygon. A thermal's outer shape is an island; its inner shape and its
// gaps are holes, so a caller that does not unite the pieces paints the
// holes over the island.
#include <cstdint>

#include "M2dTypeDefine.h"
#include "VectTypeDefine.h"

namespace lumitra {

// Any of the thermal types (stOdbRndThermalRnd, stOdbRndThermalSqr,
// stOdbSqrThermal, stOdbSqrThermalOpen, stOdbSqrRndThermal,
// stOdbRectThermal, stOdbRectThermalOpen, stOdbRndSqrThermal and
// stOdbRndRectThermal with their open forms, stOdbOvalThermal and
// stOdbOvalThermalOpen). The thermals whose ring and gaps are cut out as
// holes raise blHasNegativePolygon on entry, also when their sizes are
// invalid; the others leave it alone. Sizes a thermal cannot be drawn with,
// a symbol of another type and a buffer without room give empty outputs.
// Sets the kernel shape decoder's unit to aDataUnit. True when more than two
// points were written.
bool OdbThermalToPolygons(const TVectSymbol& aSymbol, TValueUnit aDataUnit, TConstFPoints& aConstFPoints,
                          TDynIslandHoles& aDynIslandHoles, TDynIntegers& allPolyStartIndexes,
                          int32_t& allPointsNum, bool& blHasNegativePolygon);

// stOdbMoire: its rings and cross hair, all islands, turned by srDeg.
bool OdbMoireToPolygons(const TVectSymbol& aSymbol, TValueUnit aDataUnit, TConstFPoints& aConstFPoints,
                        TDynIslandHoles& aDynIslandHoles, TDynIntegers& allPolyStartIndexes,
                        int32_t& allPointsNum);

}  // namespace lumitra
