#pragma once
// The one guard of every walk that follows symbol-layer references
// (stOutSymbolLayer) into the layer they name: writers, the painter,
// extents, editing and conversions.
//
// A reference names a layer of the job's CamSymbolLayers by index, so a job
// can hold a user symbol that contains itself, directly or through others
// (an ODB++ job reads such a symbol without complaint). A walk enters a
// referenced layer only through TSymbolLayerEntry: the entry refuses a layer
// that is already being walked on this thread (a cycle) and a layer beyond
// the model's nesting limit (lumitra::ConstStepRepeatCells, 50 levels), and
// counts each such refusal. A refusal is an error: a walk contributes
// nothing for the refused reference, and an operation that must give the
// whole symbol (a writer, a measurement) asks a TSymbolLayerCycleWatch
// made at its start whether one happened, and fails.
//
//   TSymbolLayerCycleWatch watch;
//   ...
//   const lumitra::TSymbolLayerEntry entry(aSymbol.OutSymbolLayer());
//   if (!entry.Layer()) return;          // no layer, a cycle or too deep
//   WalkLayer(*entry.Layer());
//   ...
//   if (watch.Met()) return false;       // the symbol could not be given whole
#include <cstdint>

#include "VectTypeDefine.h"

namespace lumitra {

class TSymbolLayerEntry {
 public:
  // Enters the layer the reference names. Layer() is null when the reference
  // names no layer (nothing to walk; not an error) or when entering would
  // close a cycle or pass the nesting limit (an error, counted).
  explicit TSymbolLayerEntry(const TSymbOutSymbolLayer& aRef);
  ~TSymbolLayerEntry();
  TSymbolLayerEntry(const TSymbolLayerEntry&) = delete;
  TSymbolLayerEntry& operator=(const TSymbolLayerEntry&) = delete;

  TVectLayer* Layer() const { return FLayer; }
  // True when the entry was refused for a cycle or the nesting limit.
  bool Refused() const { return FRefused; }

 private:
  TVectLayer* FLayer = nullptr;
  bool FRefused = false;
};

// Whether a TSymbolLayerEntry on this thread was refused since the watch was
// made.
class TSymbolLayerCycleWatch {
 public:
  TSymbolLayerCycleWatch();
  bool Met() const;

 private:
  uint64_t FStart;
};

// The layer the reference names, or null (an unassigned reference or an
// index outside the array); it enters nothing.
TVectLayer* ReferencedSymbolLayer(const TSymbOutSymbolLayer& aRef);

// Whether the symbol is a symbol-layer reference or a group holding one at
// any depth. Such a symbol reaches into the job's shared layer: moving or
// scaling a copy of it would move or scale that layer.
bool ReachesSymbolLayer(const TVectSymbol& aSymbol);

}  // namespace lumitra
