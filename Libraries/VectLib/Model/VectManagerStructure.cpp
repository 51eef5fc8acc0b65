// TVectManager: building and reshaping the job tree: new steps and layers,
// making a job ready for a reader, copying, appending, moving, swapping and
// deleting layers, and dropping empty blocks.
//
// Layer index i is the same layer in every step, so an operation that moves
// or marks a layer in every step checks its indexes against every step: a
// job whose steps hold different numbers of layers is refused (or, for the
// type marks, changed only where the layer exists) rather than half changed
// or indexed past the end.
#include <algorithm>
#include <map>
#include <string>

#include "Format.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

using lumitra::InRange;

// Returns the layers of step aStep, or null when InRange rejects aStep, so callers test the
// pointer before indexing into the step.
TDynVectLayers* LayersOf(TVectCam& aVectCam, int32_t aStep) {
  return InRange(aStep, aVectCam.CamSteps.size()) ? &aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers
                                                  : nullptr;
}

// Both layer indexes exist in the step.
TDynVectLayers* LayersWith(TVectCam& aVectCam, int32_t aStep, int32_t aLyr1, int32_t aLyr2) {
  // Null when the step is missing or either layer index fails InRange. The same index given twice
  // passes here, so each caller rejects frLyr == toLyr itself.
  TDynVectLayers* layers = LayersOf(aVectCam, aStep);
  return layers && InRange(aLyr1, layers->size()) && InRange(aLyr2, layers->size()) ? layers : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- creating structure

void TVectManager::NewOneStep(TVectCam& aVectCam, const std::string& aStepName, int32_t& nStep) {
  // The new step's index is the step count before the append; with 3 steps nStep becomes 3.
  // emplace_back returns the new default step, whose name is then set.
  nStep = static_cast<int32_t>(aVectCam.CamSteps.size());
  aVectCam.CamSteps.emplace_back().StepName = aStepName;
}

// Appends a layer of the same name to the end of every step, each holding one empty block from
// NewOneTLayerBlock. A "Panel" step is made first when there is none, so the loop always adds at
// least one layer.
void TVectManager::NewOneLayer(TVectCam& aVectCam, const std::string& aLyrName, int32_t& newLayerIndex) {
  if (aVectCam.CamSteps.empty()) {
    int32_t step = 0;
    NewOneStep(aVectCam, "Panel", step);
  }
  for (std::size_t s = 0; s < aVectCam.CamSteps.size(); ++s) {
    TVectLayer lyr;
    lyr.LyrName = aLyrName;
    lyr.LyrDataSource = vtNewCreated;
    int32_t block = 0;
    NewOneTLayerBlock(lyr, block, std::string());
    TDynVectLayers& layers = aVectCam.CamSteps[s].StepLayers;
    layers.push_back(std::move(lyr));
    // Only step 0's position is reported; in a step holding a different number of layers the new
    // layer sits at another index.
    if (s == 0) newLayerIndex = static_cast<int32_t>(layers.size()) - 1;
  }
}

// ---------------------------------------------------------------- making a job usable

void TVectManager::CheckAndUpdate(TVectCam& aVectCam, int32_t& aStep, int32_t& aLyr, bool* pIsUpdated,
                                  bool aCheckChildStep) {
  // Guarantees a name, at least one step and an in-range aStep, which makes the indexing on the
  // next line valid.
  CheckAndUpdate01(aVectCam, aStep, pIsUpdated);
  const TDynVectLayers& layers = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers;
  // An occupied layer sends aLyr past the end, so a fresh layer is created. An existing empty
  // layer is reused as it is. With 4 layers and layer 2 occupied, aLyr becomes 4, the new layer is
  // named "L4", and aLyr then holds its index from step 0.
  if (!TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, aCheckChildStep))
    aLyr = static_cast<int32_t>(layers.size());
  if (InRange(aLyr, layers.size())) return;
  // Set only when a layer is added; CheckAndUpdate01 has already reset the flag and may have set
  // it for a new step.
  if (pIsUpdated) *pIsUpdated = true;
  NewOneLayer(aVectCam, lumitra::Format("L%d", aLyr), aLyr);
}

// Resets *pIsUpdated to false, so it reports only what this call adds. Filling an empty CamName
// does not count as an update. A bad aStep, negative or too large, is clamped to the last step: 5
// with 2 steps gives 1.
void TVectManager::CheckAndUpdate01(TVectCam& aVectCam, int32_t& aStep, bool* pIsUpdated) {
  if (pIsUpdated) *pIsUpdated = false;
  if (aVectCam.CamName.empty()) aVectCam.CamName = "QuillmarkCam";
  if (aVectCam.CamSteps.empty()) {
    int32_t step = 0;
    NewOneStep(aVectCam, "Panel", step);
    if (pIsUpdated) *pIsUpdated = true;
  }
  if (!InRange(aStep, aVectCam.CamSteps.size())) aStep = static_cast<int32_t>(aVectCam.CamSteps.size()) - 1;
}

// ---------------------------------------------------------------- copying and moving layers

bool TVectManager::Copy_TVectLayer01(const TVectLayer& frVectLyr, TVectLayer& toVectLyr, bool aSelectedObjectOnly) {
  // Must come before Release_TVectLayer, which would otherwise wipe the source it is about to
  // read.
  if (&frVectLyr == &toVectLyr) return false;
  // The target is emptied first, so an empty source leaves an empty target and a false result.
  Release_TVectLayer(toVectLyr);
  if (TVectQueryer::IsEmpty_TVectLayer(frVectLyr)) return false;
  // The copy is marked as newly created and has no file name, so it does not point at the source's
  // file.
  toVectLyr.LyrDataSource = vtNewCreated;
  toVectLyr.LyrFileName.clear();
  toVectLyr.LyrName = frVectLyr.LyrName;
  toVectLyr.LyrDataUnit = frVectLyr.LyrDataUnit;
  toVectLyr.LyrMinMax = frVectLyr.LyrMinMax;
  toVectLyr.LyrPolarity = frVectLyr.LyrPolarity;
  toVectLyr.LyrStates = frVectLyr.LyrStates;
  toVectLyr.LyrColor = frVectLyr.LyrColor;
  Copy_TDynVectSymbols(frVectLyr.LyrVectSymbols, toVectLyr.LyrVectSymbols);
  Copy_TDynLayerBlocks(frVectLyr.LyrBlocks, toVectLyr.LyrBlocks, aSelectedObjectOnly);
  toVectLyr.LyrOdbLayerInfo = frVectLyr.LyrOdbLayerInfo;
  Copy_TDynAttributeNames(frVectLyr.LyrAttributeNames, toVectLyr.LyrAttributeNames);
  Copy_TDynAttributeTexts(frVectLyr.LyrAttributeTexts, toVectLyr.LyrAttributeTexts);
  Copy_TDynOdbCamAttributes(frVectLyr.LyrAttrList, toVectLyr.LyrAttrList);
  // True only when the copied symbols and blocks leave the target non-empty.
  return !TVectQueryer::IsEmpty_TVectLayer(toVectLyr);
}

// Copies within one step. The target keeps its own name when it had one; otherwise it takes the
// source's name.
bool TVectManager::Copy_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t frLyr, int32_t toLyr,
                                   bool aSelectedObjectOnly) {
  TDynVectLayers* layers = LayersWith(aVectCam, aStep, frLyr, toLyr);
  if (!layers || frLyr == toLyr) return false;
  TVectLayer& to = (*layers)[static_cast<std::size_t>(toLyr)];
  const std::string ownName = to.LyrName;
  const bool copied = Copy_TVectLayer01((*layers)[static_cast<std::size_t>(frLyr)], to, aSelectedObjectOnly);
  if (!ownName.empty()) to.LyrName = ownName;
  return copied;
}

// Copies in every step. Steps lacking either index are skipped, because Copy_TVectLayer returns
// false for them. The result is true when any step copied.
bool TVectManager::Copy_TVectLayer02(TVectCam& aVectCam, int32_t frLyr, int32_t toLyr, bool aSelectedObjectOnly) {
  if (aVectCam.CamSteps.empty() || frLyr == toLyr) return false;
  bool any = false;
  for (std::size_t s = 0; s < aVectCam.CamSteps.size(); ++s)
    any = Copy_TVectLayer(aVectCam, static_cast<int32_t>(s), frLyr, toLyr, aSelectedObjectOnly) || any;
  return any;
}

// Adds the source's symbols after the target's symbols and the source's blocks after the target's
// blocks, within one step. Nothing in the target is released, and its name is kept.
bool TVectManager::Append_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t frLyr, int32_t toLyr,
                                     bool aSelectedObjectOnly) {
  TDynVectLayers* layers = LayersWith(aVectCam, aStep, frLyr, toLyr);
  if (!layers || frLyr == toLyr) return false;
  const TVectLayer& from = (*layers)[static_cast<std::size_t>(frLyr)];
  TVectLayer& to = (*layers)[static_cast<std::size_t>(toLyr)];
  if (TVectQueryer::IsEmpty_TVectLayer(from)) return false;
  // The target's symbol count before the append. It shifts every appended object's symbol id: with
  // 5 target symbols, an object using source symbol 2 now uses 7.
  const auto n = static_cast<int32_t>(to.LyrVectSymbols.size());
  to.LyrVectSymbols.reserve(to.LyrVectSymbols.size() + from.LyrVectSymbols.size());
  for (const TVectSymbol& s : from.LyrVectSymbols) {
    TVectSymbol copy;
    Assign_TVectSymbol(copy, s, std::string(), false);
    to.LyrVectSymbols.push_back(std::move(copy));
  }
  for (const TLayerBlock& blk : from.LyrBlocks) {
    TLayerBlock copy;
    Copy_TLayerBlock(blk, copy, aSelectedObjectOnly);
    for (TBooleanLayer& bl : copy.lbBooleanLayers)
      for (TVectObject& obj : bl.BLyrObjects)
        if (obj.objVectSymbId >= 0) obj.objVectSymbId += n;  // -1 (no symbol) stays none
    to.LyrBlocks.push_back(std::move(copy));
  }
  return !TVectQueryer::IsEmpty_TVectLayer(to);
}

// Moves layer frLyr to position toLyr in every step and shifts the layers between them by one. It
// is refused unless both indexes exist in every step. With A B C D, moving 1 to 3 gives A C D B,
// and moving 3 to 1 gives A D B C.
bool TVectManager::Insert_TVectLayer(TVectCam& aVectCam, int32_t toLyr, int32_t frLyr) {
  if (TVectQueryer::IsEmpty_TVectCam(aVectCam) || toLyr == frLyr) return false;
  for (const TVectStep& step : aVectCam.CamSteps)
    if (!InRange(toLyr, step.StepLayers.size()) || !InRange(frLyr, step.StepLayers.size())) return false;
  for (TVectStep& step : aVectCam.CamSteps) {
    const auto first = step.StepLayers.begin();
    if (frLyr < toLyr)
      std::rotate(first + frLyr, first + frLyr + 1, first + toLyr + 1);
    else
      std::rotate(first + toLyr, first + frLyr, first + frLyr + 1);
  }
  return true;
}

// Swaps two layers in step aStep only; other steps keep their order.
void TVectManager::Swap_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, int32_t bLyr) {
  TDynVectLayers* layers = LayersWith(aVectCam, aStep, aLyr, bLyr);
  if (!layers || aLyr == bLyr) return;
  std::swap((*layers)[static_cast<std::size_t>(aLyr)], (*layers)[static_cast<std::size_t>(bLyr)]);
}

// Erasing shifts every later layer down by one index.
bool TVectManager::Delete_TVectLayer(TDynVectLayers& aVectLyrs, int32_t aDelLyr) {
  if (!InRange(aDelLyr, aVectLyrs.size())) return false;
  aVectLyrs.erase(aVectLyrs.begin() + aDelLyr);
  return true;
}

// Refused when IsEmpty_TVectStep01 finds step aStep empty. Otherwise the index is deleted in every
// step that has it, and steps without it are left unchanged.
bool TVectManager::Delete_TVectLayer01(TVectCam& aVectCam, int32_t aStep, int32_t aDelLyr) {
  if (TVectQueryer::IsEmpty_TVectStep01(aVectCam, aStep, true)) return false;
  bool any = false;
  for (TVectStep& step : aVectCam.CamSteps) any = Delete_TVectLayer(step.StepLayers, aDelLyr) || any;
  return any;
}

// Empties the layer through Release_TVectLayer01. The layer keeps its place, so no indexes shift.
void TVectManager::Clear_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  Release_TVectLayer01(aVectCam, aStep, aLyr);
}

// Sets the type in every step that has layer aLyr. For types from ltSIGNAL through ltROUT, in enum
// order, the context is also forced to lcBoard; other types keep their context.
void TVectManager::SetTOdbLayerType(TVectCam& aVectCam, int32_t aLyr, TOdbLayerType aLayerType) {
  for (TVectStep& step : aVectCam.CamSteps) {
    if (!InRange(aLyr, step.StepLayers.size())) continue;
    TOdbLayerInfo& info = step.StepLayers[static_cast<std::size_t>(aLyr)].LyrOdbLayerInfo;
    info.ifType = aLayerType;
    if (aLayerType >= ltSIGNAL && aLayerType <= ltROUT) info.ifContext = lcBoard;
  }
}

// ---------------------------------------------------------------- empty blocks

void TVectManager::ClearEmptyBlock(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  // Only a layer that IsEmpty_TVectLayer02 finds non-empty is compacted. The removed blocks are
  // destroyed by erase.
  if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return;
  TDynLayerBlocks& blocks =
      aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers[static_cast<std::size_t>(aLyr)].LyrBlocks;
  // The blocks that hold objects move forward in their order; the rest go.
  blocks.erase(std::stable_partition(blocks.begin(), blocks.end(),
                                     [](const TLayerBlock& b) { return !TVectQueryer::IsEmpty_TLayerBlock(b); }),
               blocks.end());
}

// Moves the non-empty blocks, in order, into a new vector. It then releases what the old vector
// still holds, the empty blocks and the moved-from shells, before replacing it.
void TVectManager::Delete_EmptyBlock(TVectLayer& aVectLyr) {
  TDynLayerBlocks kept;
  kept.reserve(aVectLyr.LyrBlocks.size());
  for (TLayerBlock& b : aVectLyr.LyrBlocks)
    if (!TVectQueryer::IsEmpty_TLayerBlock(b)) kept.push_back(std::move(b));
  Release_TDynLayerBlocks(aVectLyr.LyrBlocks);
  aVectLyr.LyrBlocks = std::move(kept);
}
