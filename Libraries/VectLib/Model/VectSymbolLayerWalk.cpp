/*
 * Keeps, per thread, a stack of the symbol layers entered and a count of refused entries. Each
 * entry pushes its layer when built and pops it when destroyed, so entries must end in reverse
 * order of creation, as scoped locals do. A watch compares the count with the value it saw when it
 * was made.
 */
#include "VectSymbolLayerWalk.h"

#include <algorithm>
#include <vector>

#include "M2dTypeDefine.h"

namespace lumitra {

namespace {

// The symbol layers being walked on this thread, outermost first, and the
// refusals so far.
struct TWalkState {
  std::vector<const TVectLayer*> Path;
  uint64_t Refusals = 0;
};

// thread_local: walks on different threads keep separate paths and counts and never refuse each
// other's layers.
TWalkState& State() {
  thread_local TWalkState state;
  return state;
}

}  // namespace

TVectLayer* ReferencedSymbolLayer(const TSymbOutSymbolLayer& aRef) {
  if (!aRef.pOutSymbolLayers || aRef.OutSymbolLayerIndex < 0 ||
      static_cast<std::size_t>(aRef.OutSymbolLayerIndex) >= aRef.pOutSymbolLayers->size())
    return nullptr;
  return &(*aRef.pOutSymbolLayers)[static_cast<std::size_t>(aRef.OutSymbolLayerIndex)];
}

bool ReachesSymbolLayer(const TVectSymbol& aSymbol) {
  // A list instead of recursion: groups of blocks can nest deeply.
  std::vector<const TVectSymbol*> open{&aSymbol};
  while (!open.empty()) {
    const TVectSymbol* s = open.back();
    open.pop_back();
    if (s->srSymbTp == stOutSymbolLayer) return true;
    if (s->srSymbTp == stSymbolGroup)
      for (const TVectSymbol& m : s->Group().SymbolGrp) open.push_back(&m);
  }
  return false;
}

TSymbolLayerEntry::TSymbolLayerEntry(const TSymbOutSymbolLayer& aRef) {
  TVectLayer* layer = ReferencedSymbolLayer(aRef);
  if (!layer) return;
  TWalkState& s = State();
  // With a limit of 50, the 51st nested entry is refused. A cycle is detected by pointer identity
  // of the layer.
  if (s.Path.size() >= static_cast<std::size_t>(ConstStepRepeatCells) ||
      std::find(s.Path.begin(), s.Path.end(), layer) != s.Path.end()) {
    FRefused = true;
    ++s.Refusals;
    return;
  }
  s.Path.push_back(layer);
  FLayer = layer;
}

// Only an entry that pushed a layer pops one; refused or empty entries left the path untouched.
TSymbolLayerEntry::~TSymbolLayerEntry() {
  if (FLayer) State().Path.pop_back();
}

TSymbolLayerCycleWatch::TSymbolLayerCycleWatch() : FStart(State().Refusals) {}

bool TSymbolLayerCycleWatch::Met() const { return State().Refusals != FStart; }

}  // namespace lumitra
