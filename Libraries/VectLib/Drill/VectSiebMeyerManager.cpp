#include "VectSiebMeyerManager.h"

#include <algorithm>

void TVectSiebMeyerManager::InitialiseInstance() {
  TServiceFrame<TVectSiebMeyerManager>::InitialiseInstance();
  // The integer digits start at 2, below the floor of the setter, and stay
  // so until a caller writes them.
  InitialiseDrillSettings();
}

void TVectSiebMeyerManager::SetOutputIntegralNum(uint8_t Value) { FOutputIntegralNum = std::max<uint8_t>(Value, 3); }
