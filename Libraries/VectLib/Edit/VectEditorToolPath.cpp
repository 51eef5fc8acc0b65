// The tool-path order of the objects inside boolean layers, the blocks'
// path lengths, and grouping of objects by outline polygons. The orderings
// themselves are the list service's; here is what is ordered and how the
// lengths add up.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "ServiceFrame.h"
#include "UserInteraction.h"
#include "UtyDataManager.h"
#include "VectEditor.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectSymbolFields.h"

namespace {

using Q = TM2dQueryer;

// The key point of an object, read by the list orderings.
double KeyX(const TVectObject& aObj) { return lumitra::ObjectFirstPoint(aObj).X; }
// Only the first point of an object matters to the orderings, not its extents.
double KeyY(const TVectObject& aObj) { return lumitra::ObjectFirstPoint(aObj).Y; }
// These wrap the keys as the callables that the list service's ordering methods take.
constexpr auto kKeyX = [](const TVectObject& o) { return KeyX(o); };
constexpr auto kKeyY = [](const TVectObject& o) { return KeyY(o); };

TVectLayer* StepLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  if (aStep < 0 || static_cast<std::size_t>(aStep) >= aVectCam.CamSteps.size()) return nullptr;
  TDynVectLayers& layers = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers;
  if (aLyr < 0 || static_cast<std::size_t>(aLyr) >= layers.size()) return nullptr;
  return &layers[static_cast<std::size_t>(aLyr)];
}

// The layer aLyr of the step and of every existing child step it lists, a
// child as often as it is listed; grandchildren are not visited. A child
// without that layer index is skipped rather than indexed out of range.
std::vector<TVectLayer*> LayersInScope(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  std::vector<TVectLayer*> out;
  TVectLayer* own = StepLayer(aVectCam, aStep, aLyr);
  if (!own) return out;
  out.push_back(own);
  // Names are copied first: the step record is not touched, but keep the
  // loop independent of it all the same.
  const TChildStepRepeats children = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepChildSteps;
  for (const TChildStepRepeat& child : children) {
    int32_t childID = -1;
    // A child whose name matches no step is skipped.
    if (!TVectQueryer::Exists_Step(aVectCam, child.srChildStepName, childID)) continue;
    if (TVectLayer* lyr = StepLayer(aVectCam, childID, aLyr)) out.push_back(lyr);
  }
  return out;
}

// Sums the distances between the key points of consecutive objects across all boolean layers of
// the block, carrying over from one layer to the next; key points (0,0), (3,4), (3,0) give 5 + 4 =
// 9.
void AssignPathLength(TLayerBlock& aBlock) {
  aBlock.lbPathLength = 0.0;
  const TVectObject* previous = nullptr;
  for (const TBooleanLayer& bl : aBlock.lbBooleanLayers)
    for (const TVectObject& obj : bl.BLyrObjects) {
      if (previous)
        aBlock.lbPathLength += Q::Distance(lumitra::ObjectFirstPoint(*previous), lumitra::ObjectFirstPoint(obj));
      previous = &obj;
    }
}

// One boolean layer's share while grouping: centre first (the orderings
// read X and Y from it), then the box of its objects and the objects.
struct TGroupItem {
  // CX and CY are set to the centre of MinMax only once every object has been placed.
  double CX = 0.0;
  double CY = 0.0;
  TFRect MinMax;
  TBooleanMode BLyrBool = baOr;
  lumitra::TVectObjectList Objects;
};

// Centre of the object's extents; its key point when it has none (no valid
// symbol), so that it still lands in a group.
TFPoint ObjectCentre(const TVectObject& aObj, TVectLayer& aLyr, const TVectCam& aVectCam, int32_t aStep,
                     int32_t aLyrID, double& aMinX, double& aMinY, double& aMaxX, double& aMaxY) {
  // A box with min above max is treated like a failed query and falls back to the key point.
  if (TVectQueryer::GetMinMax_TVectObject(aObj, aLyr.LyrVectSymbols, aMinX, aMinY, aMaxX, aMaxY, aLyr.LyrDataUnit,
                                          &aVectCam, &aStep, &aLyrID) &&
      aMinX <= aMaxX && aMinY <= aMaxY)
    return TFPoint{(aMinX + aMaxX) / 2.0, (aMinY + aMaxY) / 2.0};
  const TFPoint p = lumitra::ObjectFirstPoint(aObj);
  aMinX = aMaxX = p.X;
  aMinY = aMaxY = p.Y;
  return p;
}

}  // namespace

// Acts on the layer of the step and of its child steps; each block's length is rebuilt from the
// lengths the linking reports.
void TVectEditor::PathLink_TVectObject(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, bool aRemainTail,
                                       bool aAutoKeepShortPath, const double* pMinLinkDistance) {
  if (!StepLayer(aVectCam, aStep, aLyr)) return;
  lumitra::TBusyCursor busy;
  lumitra::TServiceRef<TUtyDataManager> uty;
  for (TVectLayer* lyr : LayersInScope(aVectCam, aStep, aLyr))
    for (TLayerBlock& block : lyr->LyrBlocks) {
      block.lbPathLength = 0.0;
      bool hasPrevious = false;
      TFPoint previous;
      for (TBooleanLayer& bl : block.lbBooleanLayers) {
        lumitra::TVectObjectList& objs = bl.BLyrObjects;
        // Empty boolean layers are skipped and do not break the carry of the last end point.
        if (objs.IsEmpty()) continue;
        // The object nearest to where the previous boolean layer ended is exchanged with the head,
        // so linking starts close to that point.
        if (hasPrevious) {
          TVectObject* nearest = nullptr;
          double best = 0.0;
          for (TVectObject& obj : objs) {
            const double d = Q::Distance(previous, lumitra::ObjectFirstPoint(obj));
            if (!nearest || d < best) {
              nearest = &obj;
              best = d;
            }
          }
          TUtyDataManager::SwapData_LinkList(objs.head(), nearest);
        }
        lumitra::TVectObjectList before;
        double oldLength = 0.0;
        // A copy and the current length are kept so the old order can be restored if linking makes
        // the path longer.
        if (aAutoKeepShortPath) {
          oldLength = TVectQueryer::GetPathLength_TVectObjects(objs.head(), objs.tail());
          TVectManager::Copy_TVectObjects(objs, before, false);
        }
        double linked = 0.0;
        uty->LinkPathByDoubleXY_LinkList(objs, kKeyX, kKeyY, aRemainTail, &linked, pMinLinkDistance);
        // Restores the previous order when the linked path came out longer than before.
        if (aAutoKeepShortPath && linked > oldLength) objs = std::move(before);
        // The tail's key point seeds the nearest-start search in the next boolean layer.
        previous = lumitra::ObjectFirstPoint(*objs.tail());
        hasPrevious = true;
        block.lbPathLength += linked;
      }
    }
}

void TVectEditor::PathUnCross_TVectObject(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                          bool& blHasCrossedLine) {
  blHasCrossedLine = false;
  if (!StepLayer(aVectCam, aStep, aLyr)) return;
  lumitra::TBusyCursor busy;
  lumitra::TServiceRef<TUtyDataManager> uty;
  for (TVectLayer* lyr : LayersInScope(aVectCam, aStep, aLyr))
    for (TLayerBlock& block : lyr->LyrBlocks) {
      block.lbPathLength = 0.0;
      for (TBooleanLayer& bl : block.lbBooleanLayers) {
        // The service clears its flag per list; the caller's flag collects.
        bool crossed = false;
        double length = 0.0;
        // Each boolean layer is uncrossed on its own; paths are not joined across layers.
        uty->UncrossPathByDoubleXY_LinkList(bl.BLyrObjects, kKeyX, kKeyY, crossed, &length);
        block.lbPathLength += length;
        if (crossed) blHasCrossedLine = true;
      }
    }
}

// Unlike linking and uncrossing, only the step's own layer is reordered; child steps are not
// visited.
void TVectEditor::PathZigZag_TVectObject(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, TCorner aStartCorner,
                                         bool aHorizontalFirst, double aSplitTol) {
  TVectLayer* lyr = StepLayer(aVectCam, aStep, aLyr);
  if (!lyr) return;
  lumitra::TServiceRef<TUtyDataManager> uty;
  for (TLayerBlock& block : lyr->LyrBlocks) {
    block.lbPathLength = 0.0;
    for (TBooleanLayer& bl : block.lbBooleanLayers) {
      if (bl.BLyrObjects.IsEmpty()) continue;
      double length = 0.0;
      uty->ZigZagByDoubleXY_LinkList(bl.BLyrObjects, kKeyX, kKeyY, aStartCorner, aHorizontalFirst, aSplitTol,
                                     &length);
      block.lbPathLength += length;
    }
  }
}

// Path lengths are zeroed and not recomputed; PathLengthAssign_TVectObject refills them.
void TVectEditor::PathReverse_TVectObject(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  TVectLayer* lyr = StepLayer(aVectCam, aStep, aLyr);
  if (!lyr) return;
  for (TLayerBlock& block : lyr->LyrBlocks) {
    block.lbPathLength = 0.0;
    for (TBooleanLayer& bl : block.lbBooleanLayers)
      if (!bl.BLyrObjects.IsEmpty()) TUtyDataManager::ReverseData_LinkList(bl.BLyrObjects);
  }
}

void TVectEditor::PathLengthAssign_TVectObject(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  if (!StepLayer(aVectCam, aStep, aLyr)) return;
  lumitra::TBusyCursor busy;
  for (TVectLayer* lyr : LayersInScope(aVectCam, aStep, aLyr))
    for (TLayerBlock& block : lyr->LyrBlocks) AssignPathLength(block);
}

// Splits each boolean layer by the polygon that holds each object's centre, then orders the pieces
// and makes each one its own boolean layer with the original mode.
void TVectEditor::Grouping_TBooleanLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                         const TDynDynFPoints& aGroupPolygons) {
  if (aGroupPolygons.empty() || TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return;
  TVectLayer* lyr = StepLayer(aVectCam, aStep, aLyr);
  if (!lyr) return;
  const std::size_t N = aGroupPolygons.size();
  bool anyPoint = false;
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  for (const TDynFPoints& poly : aGroupPolygons)
    for (const TFPoint& p : poly) {
      if (!anyPoint) {
        minX = maxX = p.X;
        minY = maxY = p.Y;
        anyPoint = true;
      }
      minX = std::min(minX, p.X);
      minY = std::min(minY, p.Y);
      maxX = std::max(maxX, p.X);
      maxY = std::max(maxY, p.Y);
    }
  // A polygon set wider than it is tall orders the groups by X, otherwise by Y.
  const bool wider = (maxX - minX) > (maxY - minY);

  // Boolean layers are merged by mode first, so each group collects objects from a merged layer.
  TVectManager::MergeBooleanLayers_ByTBooleanMode(aVectCam, aStep, aLyr);
  lumitra::TServiceRef<TUtyDataManager> uty;
  const auto itemX = [](const TGroupItem& g) { return g.CX; };
  const auto itemY = [](const TGroupItem& g) { return g.CY; };

  for (TLayerBlock& block : lyr->LyrBlocks) {
    TDynBooleanLayers regrouped;
    for (TBooleanLayer& bl : block.lbBooleanLayers) {
      // Slot k holds the objects in polygon k; slot N holds those in no polygon. With two
      // polygons, an object outside both goes to slot 2.
      std::vector<TGroupItem> slots(N + 1);
      std::vector<bool> boxed(N + 1, false);
      for (const TVectObject& obj : bl.BLyrObjects) {
        double oMinX = 0.0, oMinY = 0.0, oMaxX = 0.0, oMaxY = 0.0;
        const TFPoint c = ObjectCentre(obj, *lyr, aVectCam, aStep, aLyr, oMinX, oMinY, oMaxX, oMaxY);
        std::size_t k = 0;
        while (k < N && !TM2dPolygonManager::IsPtInPolygon(c, aGroupPolygons[k])) ++k;
        TGroupItem& slot = slots[k];
        slot.Objects.Add(obj);
        // A slot's first object sets its box; later objects widen it.
        if (!boxed[k]) {
          slot.MinMax.Left = oMinX;
          slot.MinMax.Bottom = oMinY;
          slot.MinMax.Right = oMaxX;
          slot.MinMax.Top = oMaxY;
          boxed[k] = true;
        } else {
          slot.MinMax.Left = std::min(slot.MinMax.Left, oMinX);
          slot.MinMax.Bottom = std::min(slot.MinMax.Bottom, oMinY);
          slot.MinMax.Right = std::max(slot.MinMax.Right, oMaxX);
          slot.MinMax.Top = std::max(slot.MinMax.Top, oMaxY);
        }
      }
      // The objects have already been added to their slots, so the original list is emptied.
      bl.BLyrObjects.Release();

      std::vector<TGroupItem*> items;
      for (TGroupItem& slot : slots) {
        if (slot.Objects.IsEmpty()) continue;
        slot.BLyrBool = bl.BLyrBool;
        slot.CX = (slot.MinMax.Left + slot.MinMax.Right) / 2.0;
        slot.CY = (slot.MinMax.Bottom + slot.MinMax.Top) / 2.0;
        items.push_back(&slot);
      }
      // A single group needs no ordering; for more, groups are linked by centre, sorted along the
      // wider axis, then uncrossed.
      if (items.size() > 1) {
        const int last = static_cast<int>(items.size()) - 1;
        uty->LinkPathByDoubleXY(items, 0, last, itemX, itemY);
        if (wider) TUtyDataManager::IncSortDataByDoubleMember(items, itemX);
        else TUtyDataManager::IncSortDataByDoubleMember(items, itemY);
        bool crossed = false;
        uty->UncrossPathByDoubleXY(items, 0, last, itemX, itemY, crossed);
      }
      // Each non-empty group becomes a new boolean layer in the order reached above.
      for (TGroupItem* item : items) {
        TBooleanLayer& out = regrouped.emplace_back();
        out.BLyrBool = item->BLyrBool;
        out.BLyrObjects = std::move(item->Objects);
      }
    }
    block.lbBooleanLayers = std::move(regrouped);
  }
  // Lengths are recomputed for the layer and its child steps, since regrouping changed the object
  // order.
  PathLengthAssign_TVectObject(aVectCam, aStep, aLyr);
}
