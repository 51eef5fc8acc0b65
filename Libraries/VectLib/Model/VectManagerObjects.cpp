// TVectManager: new blocks and boolean layers, and adding objects to a
// layer by symbol index so that its invariants hold: a new boolean layer
// starts when an object's mode differs from the last one's. Adding an object
// with a symbol of its own (Add_TVectObject01) may build the symbol's outline
// cache and is in VectManagerOutlines.cpp.
#include "Format.h"
#include "VectManager.h"

TLayerBlock& TVectManager::TargetBlock(TVectLayer& aVectLyr, const int32_t* pAddToBlockID) {
  if (pAddToBlockID && *pAddToBlockID >= 0 && static_cast<std::size_t>(*pAddToBlockID) < aVectLyr.LyrBlocks.size())
    return aVectLyr.LyrBlocks[static_cast<std::size_t>(*pAddToBlockID)];
  return aVectLyr.LyrBlocks.back();
}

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
