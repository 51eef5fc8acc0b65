// Quad trees over a layer's objects, keyed by each object's key point or by
// its extents, and the list of a tree's occupied leaves.
#include <cstdint>
#include <string>
#include <vector>

#include "Format.h"
#include "M2dQuadTreeManager.h"
#include "M2dTypeDefine.h"
#include "MscMessageDefine.h"
#include "MscUtility.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

// Progress is reported once every 5000 placed objects, at added = 0, 5000, 10000 and so on.
constexpr int32_t QuadTreeProgressStride = 5000;

// Holds one reference of the kernel's quad-tree service for a call.
struct TQuadTreeService {
  // Each TQuadTreeService calls Create when it is built and Release when it is destroyed, so the
  // two always pair within one call; copying is deleted so one Create is never released twice.
  TM2dQuadTreeManager* m = TM2dQuadTreeManager::Create();
  ~TQuadTreeService() { TM2dQuadTreeManager::Release(); }
  TQuadTreeService() = default;
  TQuadTreeService(const TQuadTreeService&) = delete;
  TQuadTreeService& operator=(const TQuadTreeService&) = delete;
};

// The key point of an object: the first point stored in its variant.
TFPoint KeyPoint(const TVectObject& aObj) {
  // Object types other than shape, line and arc fall through to a default-constructed point.
  switch (aObj.ObjType) {
    case otShape: return aObj.Shape().oCXY;
    case otLine: return aObj.Line().oLineSXY;
    case otArc: return aObj.Arc().oArcStart;
  }
  return TFPoint{};
}

// Every node of the tree, depth first, children in their stored order;
// an explicit stack keeps deep trees off the call stack.
template <class Visit>
void WalkNodes(const TQuadTreeNode& aRoot, Visit&& aVisit) {
  // Children are pushed in reverse, so the first stored child is popped, and visited, first.
  std::vector<const TQuadTreeNode*> pending{&aRoot};
  while (!pending.empty()) {
    const TQuadTreeNode* node = pending.back();
    pending.pop_back();
    aVisit(*node);
    if (node->nodeChilds)
      for (auto it = node->nodeChilds->rbegin(); it != node->nodeChilds->rend(); ++it) pending.push_back(&*it);
  }
}

// Sets or clears ssSel on every object stored in any node, skipping null entries; an object held
// by several nodes is simply marked again.
void MarkTreeObjects(const TQuadTreeNode& aRoot, bool aSelect) {
  WalkNodes(aRoot, [aSelect](const TQuadTreeNode& n) {
    if (!n.nodeObjects) return;
    for (const TQtObject& e : *n.nodeObjects) {
      auto* obj = static_cast<TVectObject*>(e.qtObject);
      if (!obj) continue;
      if (aSelect)
        obj->objStates.Include(ssSel);
      else
        obj->objStates.Exclude(ssSel);
    }
  });
}

}  // namespace

bool TVectManager::BuildQuadTree_TVectObject(TQuadTreeNode& aQuadTreeRoot, int32_t aMaxObjNumInNode,
                                             double aMinNodeWidth, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                             const TShapeStates& aExcludeObjStates, int32_t* pAllLayerObjNum,
                                             int32_t* pAddedLayerObjNum, bool aByMinMax) {
  // The counts are zeroed first so that an early return on an empty layer still leaves them at 0.
  if (pAllLayerObjNum) *pAllLayerObjNum = 0;
  if (pAddedLayerObjNum) *pAddedLayerObjNum = 0;
  if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return false;
  TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aStep)];
  TVectLayer& layer = step.StepLayers[static_cast<std::size_t>(aLyr)];

  if (FOnOutputLogInfo)
    FOnOutputLogInfo(lumitra::Format("*** %s [ %s ] / [ %s ] %s", MessageVerbs[7], step.StepName.c_str(),
                                     layer.LyrName.c_str(), "QuadTree"));
  const uint32_t startTick = lumitra::GetTickCount();

  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  // The root covers the extents of the step and layer; TFRect takes left, top, right, bottom here,
  // hence minX, maxY, maxX, minY.
  TVectQueryer::GetMinMax_TVectStep(aVectCam, aStep, aLyr, minX, minY, maxX, maxY, nullptr);
  TQuadTreeService qt;
  // Whatever tree the root held before is released, so the same root can be rebuilt by repeated
  // calls.
  TM2dQuadTreeManager::ReleaseQuadTreeRoot(aQuadTreeRoot);
  qt.m->InitialQuadTreeRoot(aQuadTreeRoot, TFRect{minX, maxY, maxX, minY}, aMaxObjNumInNode, aMinNodeWidth);

  int32_t objCount = 0;
  // objCount only feeds the progress percentage and the log line; it is not the number of objects
  // placed.
  TVectQueryer::GetTVectObjectCount2(layer, objCount);

  int32_t added = 0;
  // Copies of the indices, because GetMinMax_TVectObject takes pointers to them.
  const int32_t step0 = aStep, lyr0 = aLyr;
  for (TLayerBlock& block : layer.LyrBlocks)
    for (TBooleanLayer& boolLyr : block.lbBooleanLayers)
      for (TVectObject& obj : boolLyr.BLyrObjects) {
        // An object carrying any one of the excluded states is skipped and not counted.
        if (!(obj.objStates * aExcludeObjStates).IsEmpty()) continue;
        // Every placed object starts unselected, so the marking pass below counts only objects the
        // tree reaches.
        obj.objStates.Exclude(ssSel);
        if (added % QuadTreeProgressStride == 0 && FOnRunningProgress) {
          // For example, 5000 placed of 20000 gives 25%, reported as 26; with objCount 0 the
          // report is 1.
          const double pct = objCount > 0 ? static_cast<double>(added) / objCount * 100.0 : 0.0;
          FOnRunningProgress(lumitra::Format("%s %s...", MessageVerbs[4], "QuadTree"),
                             static_cast<uint8_t>(lumitra::RoundToInt32(pct) + 1), nullptr);
        }
        if (aByMinMax) {
          double l = 0.0, b = 0.0, r = 0.0, t = 0.0;
          if (!TVectQueryer::GetMinMax_TVectObject(obj, layer.LyrVectSymbols, l, b, r, t, layer.LyrDataUnit,
                                                   &aVectCam, &step0, &lyr0))
            continue;  // nothing to place it by
          qt.m->AddObject_ByObjMinMax(aQuadTreeRoot, TFRect{l, t, r, b}, &obj);
        } else {
          qt.m->AddObject_ByObjCXY(aQuadTreeRoot, KeyPoint(obj), &obj);
        }
        ++added;
      }

  // This count is the number of objects handed to the tree, not the layer's total.
  if (pAllLayerObjNum) *pAllLayerObjNum = added;
  // Selecting everything reachable through the tree and then counting selected objects in the
  // layer gives how many the tree really holds; the marks are cleared again afterwards.
  if (pAddedLayerObjNum) {
    MarkTreeObjects(aQuadTreeRoot, true);
    int32_t found = 0;
    for (const TLayerBlock& block : layer.LyrBlocks)
      for (const TBooleanLayer& boolLyr : block.lbBooleanLayers)
        for (const TVectObject& obj : boolLyr.BLyrObjects)
          if (obj.objStates.Contains(ssSel)) ++found;
    *pAddedLayerObjNum = found;
    MarkTreeObjects(aQuadTreeRoot, false);
  }

  if (FOnOutputLogInfo) {
    int32_t depth = 0, nodeNum = 0, nodeObjNum = 0;
    TM2dQuadTreeManager::GetNodeDepthAndNum(aQuadTreeRoot, depth, nodeNum, nodeObjNum);
    FOnOutputLogInfo(lumitra::Format("    LayerObjects=%d", objCount));
    FOnOutputLogInfo(lumitra::Format("    NodeDepth=%d, NodeNum=%d, NodeObjects=%d", depth, nodeNum, nodeObjNum));
    FOnOutputLogInfo(lumitra::Format(
        "    %s", lumitra::ElapsedTimeText(static_cast<int32_t>(lumitra::GetTickCount() - startTick)).c_str()));
  }
  // An empty caption with 0 ends the progress run.
  if (FOnRunningProgress) FOnRunningProgress(std::string(), 0, nullptr);
  if (FOnOutputLogInfo) {
    // The warning needs both counts to have been asked for.
    if (pAllLayerObjNum && pAddedLayerObjNum && *pAllLayerObjNum != *pAddedLayerObjNum)
      FOnOutputLogInfo("    Warning! Not all object added to QuadTree.");
    FOnOutputLogInfo("  ");
  }
  // False when no object was placed, even though the root was initialised.
  return added > 0;
}

// Places each object by its key point.
bool TVectManager::BuildQuadTree_TVectObject_ByObjCXY(TQuadTreeNode& aQuadTreeRoot, int32_t aMaxObjNumInNode,
                                                      double aMinNodeWidth, TVectCam& aVectCam, int32_t aStep,
                                                      int32_t aLyr, const TShapeStates& aExcludeObjStates,
                                                      int32_t* pAllLayerObjNum, int32_t* pAddedLayerObjNum) {
  return BuildQuadTree_TVectObject(aQuadTreeRoot, aMaxObjNumInNode, aMinNodeWidth, aVectCam, aStep, aLyr,
                                   aExcludeObjStates, pAllLayerObjNum, pAddedLayerObjNum, false);
}

// Places each object by its extents; objects without extents are left out.
bool TVectManager::BuildQuadTree_TVectObject_ByObjMinMax(TQuadTreeNode& aQuadTreeRoot, int32_t aMaxObjNumInNode,
                                                         double aMinNodeWidth, TVectCam& aVectCam, int32_t aStep,
                                                         int32_t aLyr, const TShapeStates& aExcludeObjStates,
                                                         int32_t* pAllLayerObjNum, int32_t* pAddedLayerObjNum) {
  return BuildQuadTree_TVectObject(aQuadTreeRoot, aMaxObjNumInNode, aMinNodeWidth, aVectCam, aStep, aLyr,
                                   aExcludeObjStates, pAllLayerObjNum, pAddedLayerObjNum, true);
}

// Collects leaves, meaning nodes with no child list, that hold at least one object, in depth-first
// order; the pointers point into aQuadTreeRoot and stay valid only while the tree is left
// unchanged.
bool TVectManager::GetBottomeNodesList(const TQuadTreeNode& aQuadTreeRoot,
                                       std::vector<const TQuadTreeNode*>* aNodesLst) {
  // A null list returns false before anything is logged.
  if (!aNodesLst) return false;
  aNodesLst->clear();
  if (FOnOutputLogInfo) FOnOutputLogInfo(lumitra::Format("*** %s [ %s ]", MessageVerbs[7], "QuadTree Node List"));
  WalkNodes(aQuadTreeRoot, [aNodesLst](const TQuadTreeNode& n) {
    if (!n.nodeChilds && n.nodeObjects && !n.nodeObjects->empty()) aNodesLst->push_back(&n);
  });
  if (FOnOutputLogInfo) {
    FOnOutputLogInfo(lumitra::Format("    NodeNum = %d", static_cast<int32_t>(aNodesLst->size())));
    FOnOutputLogInfo("  ");
  }
  return !aNodesLst->empty();
}
