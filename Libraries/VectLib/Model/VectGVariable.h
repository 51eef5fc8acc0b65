#pragma once
// The vector model's process-wide variables. The library runs on one
// thread; these are shared by the model services, the shape decoder, the
// painters and the file writers without locks.
#include "VectTypeDefine.h"

// The symbol types that are stroked paths, not filled areas. The shape
// decoder never unites their pieces and draws stroke-font text as centre
// lines while stText is a member; the conversion of a layer into a new
// polygon layer empties the set for its duration and restores it.
extern TVectSymbolTypes OpenPathSymbolTypes;

// What OpenPathSymbolTypes holds at start-up.
inline constexpr TVectSymbolTypes DefaultOpenPathSymbolTypes = {
    stText, stFreeHand, stPoints, stPolyLine, stBSpline, stBSPolyline,
    stBzCurve, stBezierPolyLine, stMixPolyLine, stNurbPolyLine};

// The types whose outline cache the model service builds when a symbol is
// appended to a table (the service's AutoCreateDummyPolygonsSymbolTypes
// starts as this set): the curve types, whose outlines are costly to make.
inline constexpr TVectSymbolTypes DefaultAutoCreateDummyPolygonsSymbolTypes = {
    stBSpline, stBSPolyline, stBSPolygon, stBzCurve, stBezierPolyLine, stBezierPolygon, stNurbPolyLine,
    stNurbPolygon};

// The island/hole out-array of symbol decoding for the writers, the decoder
// and the conversions; a result in it is valid until the next decode.
extern TDynIslandHoles ScratchIslandHoles;

namespace lumitra {

// Unit start and stop: ScratchIslandHoles is emptied (its memory given back)
// at both.
void StartVectGVariable();
void StopVectGVariable();

}  // namespace lumitra
