// TVectManager: new blocks and boolean layers, and adding objects to a
// layer so that its invariants hold: a new boolean layer starts when an
// object's mode differs from the last one's, and a free symbol slot is
// reused before the table grows.
#include "Format.h"
#include "VectManager.h"

namespace {

// The block an object is added to: *pAddToBlockID when that block exists,
// else the last one. The layer has at least one block.
TLayerBlock& TargetBlock(TVectLayer& aVectLyr, const int32_t* pAddToBlockID) {
  if (pAddToBlockID && *pAddToBlockID >= 0 && static_cast<std::size_t>(*pAddToBlockID) < aVectLyr.LyrBlocks.size())
    return aVectLyr.LyrBlocks[static_cast<std::size_t>(*pAddToBlockID)];
  return aVectLyr.LyrBlocks.back();
}

}  // namespace

void TVectManager::NewOneTLayerBlock(TVectLayer& aVectLyr, int32_t& newLyrBlockIndex, const std::string& blockName) {
  TLayerBlock block;
  newLyrBlockIndex = static_cast<int32_t>(aVectLyr.LyrBlocks.size());
  block.lbName = blockName.empty() ? lumitra::Format("Blk%d", newLyrBlockIndex + 1) : blockName;
  block.lbBooleanLayers.emplace_back();  // baOr
  aVectLyr.LyrBlocks.push_back(std::move(block));
}

void TVectManager::NewOneTBooleanLayer(TLayerBlock& aLyrBlock, int32_t& newBlLyrIndex, TBooleanMode aBlyrBool) {
  newBlLyrIndex = static_cast<int32_t>(aLyrBlock.lbBooleanLayers.size());
  TBooleanLayer& bl = aLyrBlock.lbBooleanLayers.emplace_back();
  bl.BLyrBool = aBlyrBool;
}

void TVectManager::Add_TVectObject01(TVectLayer& aVectLyr, const TVectSymbol& aSymbol, TVectObject& aObj,
                                     TBooleanMode objBoolean, const int32_t* pAddToBlockID,
                                     std::size_t* pFreeSlotFrom) {
  if (aVectLyr.LyrBlocks.empty()) aVectLyr.LyrBlocks.emplace_back();
  int32_t slot = -1;
  for (std::size_t i = pFreeSlotFrom ? *pFreeSlotFrom : 0; i < aVectLyr.LyrVectSymbols.size(); ++i)
    if (aVectLyr.LyrVectSymbols[i].srSymbTp == stNone) {
      slot = static_cast<int32_t>(i);
      break;
    }
  if (slot >= 0)
    Assign_TVectSymbol(aVectLyr.LyrVectSymbols[static_cast<std::size_t>(slot)], aSymbol, std::string(), false);
  else
    Add_TDynVectSymbols(aVectLyr.LyrVectSymbols, aSymbol, &slot);
  if (pFreeSlotFrom) *pFreeSlotFrom = static_cast<std::size_t>(slot) + 1;
  aObj.objVectSymbId = slot;
  TLayerBlock& block = TargetBlock(aVectLyr, pAddToBlockID);
  if (block.lbBooleanLayers.empty() || block.lbBooleanLayers.back().BLyrBool != objBoolean) {
    int32_t unused = 0;
    NewOneTBooleanLayer(block, unused, objBoolean);
  }
  Add_TVectObjectList(block.lbBooleanLayers.back().BLyrObjects, aObj);
}

bool TVectManager::Add_TVectObject02(TVectLayer& aVectLyr, int32_t aDynSymbID, TVectObject& aObj,
                                     TVectObject*& PLastObj, const TBooleanMode* pObjBoolean, bool aCheckDynSymbID,
                                     const int32_t* pAddToBlockID) {
  PLastObj = nullptr;
  if (aVectLyr.LyrBlocks.empty()) {
    int32_t unused = 0;
    NewOneTLayerBlock(aVectLyr, unused, std::string());
  }
  if (aCheckDynSymbID &&
      (aDynSymbID < 0 || static_cast<std::size_t>(aDynSymbID) >= aVectLyr.LyrVectSymbols.size())) {
    aObj.objVectSymbId = -1;
    return false;
  }
  aObj.objVectSymbId = aDynSymbID;
  TLayerBlock& block = TargetBlock(aVectLyr, pAddToBlockID);
  int32_t unused = 0;
  if (block.lbBooleanLayers.empty()) NewOneTBooleanLayer(block, unused, pObjBoolean ? *pObjBoolean : baOr);
  if (pObjBoolean && block.lbBooleanLayers.back().BLyrBool != *pObjBoolean)
    NewOneTBooleanLayer(block, unused, *pObjBoolean);
  PLastObj = block.lbBooleanLayers.back().BLyrObjects.Add(aObj);
  return true;
}
