/*
 * Defines the stroked-path type set, constant-initialised from its default, and the shared
 * island/hole scratch array.
 */
#include "VectGVariable.h"

constinit TVectSymbolTypes OpenPathSymbolTypes = DefaultOpenPathSymbolTypes;

constinit TDynIslandHoles ScratchIslandHoles;

namespace lumitra {

// Swapping with an empty temporary frees the array's memory, which clear() would keep.
void StartVectGVariable() { TDynIslandHoles().swap(ScratchIslandHoles); }

void StopVectGVariable() { TDynIslandHoles().swap(ScratchIslandHoles); }

}  // namespace lumitra
