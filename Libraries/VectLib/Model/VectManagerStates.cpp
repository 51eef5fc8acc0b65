// Selection and edit states: flags added, removed or toggled on the objects
// of a layer (by rectangle, symbol index, feature attribute, or all), on the
// symbols of a layer, step or job, and the undo of a recorded edit. Nothing
// is removed from a layer here.
#include <set>

#include "M2dManager.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

template <class F>
void ForEachObject(TVectLayer& aVectLyr, F&& f) {
  // Blocks, their boolean layers and each layer's linked objects are visited in stored order,
  // following the next pointers from head.
  for (TLayerBlock& blk : aVectLyr.LyrBlocks)
    for (TBooleanLayer& bl : blk.lbBooleanLayers)
      for (TVectObject* p = bl.BLyrObjects.head(); p; p = p->next) f(*p);
}

bool IsEditableType(const TVectObject& aObj, const TVectObjectTypes& aTypes) {
  // An empty type set makes every object type editable.
  return aTypes.IsEmpty() || aTypes.Contains(aObj.ObjType);
}

bool HoldsAll(const TVectObject& aObj, const TShapeStates& aRequired) {
  // True when the object carries every state in aRequired. An empty aRequired is held by every
  // object.
  return (aObj.objStates * aRequired) == aRequired;
}

// The edit record names the action that last added these states, unless an
// older action already added one of them: undoing that older action must
// still find it.
void RecordEdit(TVectObject& aObj, const TShapeStates& aStates, const uint8_t* pEditIndex) {
  if (!pEditIndex) return;
  // Example: the record holds edit 3 with states {A}. Adding {A, B} under edit 5 keeps edit 3, so
  // undoing edit 3 still removes A. Adding {B} alone under edit 5 replaces the record with edit 5
  // and {B}.
  if (!(aObj.objEditRecord.erEditAction * aStates).IsEmpty()) return;
  aObj.objEditRecord.erEditIndex = *pEditIndex;
  aObj.objEditRecord.erEditAction = aStates;
}

bool ValidSymbolIndex(const TVectLayer& aVectLyr, int32_t aId) {
  return aId >= 0 && static_cast<std::size_t>(aId) < aVectLyr.LyrVectSymbols.size();
}

bool PointInRect(const TFPoint& p, const TFRect& r) {
  // Both the X and Y bounds are inclusive, and Y runs from Bottom up to Top. A point on an edge or
  // a corner counts as inside.
  return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Bottom && p.Y <= r.Top;
}

// A shape by its placed extents, a line or arc by either end (edges count
// as inside).
bool InRectangle(const TVectLayer& aVectLyr, const TVectObject& aObj, const TFRect& aRect) {
  switch (aObj.ObjType) {
    case otShape:
      // A shape whose symbol index is out of range is never inside. Object types not listed here
      // fall through to false.
      return ValidSymbolIndex(aVectLyr, aObj.objVectSymbId) &&
             TVectQueryer::InSide_MinMax01(aObj, aVectLyr.LyrVectSymbols[aObj.objVectSymbId], aRect);
    case otLine:
      return PointInRect(aObj.Line().oLineSXY, aRect) || PointInRect(aObj.Line().oLineEXY, aRect);
    case otArc:
      return PointInRect(aObj.Arc().oArcStart, aRect) || PointInRect(aObj.Arc().oArcEnd, aRect);
  }
  return false;
}

TFRect OrderedRect(double aMinX, double aMinY, double aMaxX, double aMaxY) {
  // The corners go through TM2dManager::RegularMinMax before filling the rectangle, because
  // PointInRect expects Left and Bottom to be the smaller values.
  TM2dManager::RegularMinMax(aMinX, aMinY, aMaxX, aMaxY);
  TFRect r;
  r.Left = aMinX;
  r.Bottom = aMinY;
  r.Right = aMaxX;
  r.Top = aMaxY;
  return r;
}

// The symbols used by the objects marked, in ascending order.
class TUsedSymbols {
 public:
  // Clearing the list and sizing the flags happen in the constructor. The ids are written out in
  // the destructor, so they appear only when the object goes out of scope after the walk, in
  // ascending order and without duplicates. Example: marks on 4, 1 and 4 give {1, 4}. With a null
  // list every member does nothing.
  TUsedSymbols(const TVectLayer& aVectLyr, TDynIntegers* pIds) : FLyr(aVectLyr), FIds(pIds) {
    if (FIds) {
      FIds->clear();
      FUsed.assign(aVectLyr.LyrVectSymbols.size(), false);
    }
  }
  void Mark(const TVectObject& aObj) {
    // Invalid ids such as -1 are skipped, which keeps the write inside FUsed.
    if (FIds && ValidSymbolIndex(FLyr, aObj.objVectSymbId)) FUsed[aObj.objVectSymbId] = true;
  }
  ~TUsedSymbols() {
    if (!FIds) return;
    for (std::size_t i = 0; i < FUsed.size(); ++i)
      if (FUsed[i]) FIds->push_back(static_cast<int32_t>(i));
  }
  // Copying is deleted because each copy's destructor would append the same ids to the caller's
  // list again.
  TUsedSymbols(const TUsedSymbols&) = delete;
  TUsedSymbols& operator=(const TUsedSymbols&) = delete;

 private:
  const TVectLayer& FLyr;
  TDynIntegers* FIds;
  std::vector<bool> FUsed;
};

bool Listed(const TDynIntegers& aList, int32_t aValue) {
  for (int32_t v : aList)
    if (v == aValue) return true;
  return false;
}

bool HasListedAttribute(const TVectObject& aObj, const TDynIntegers& aSeqs) {
  // True as soon as any attribute of the object has its name index in aSeqs. An object without
  // attributes is never matched.
  for (const TFeatureAttribute& fa : aObj.objFeatureAttributes)
    if (Listed(aSeqs, fa.faLyrAttrNamesIndex)) return true;
  return false;
}

// The layer when it holds something (child steps not counted), else null.
TVectLayer* NonEmptyLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  // An empty layer gives null, so callers return early without walking it.
  if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return nullptr;
  return FindLayer(aVectCam, aStep, aLyr);
}

// Adds aStates to the objects that qualify by aSelects (editable types,
// not frozen, holding the required states), then removes the required
// states; the edit is recorded before the change.
template <class Sel>
bool AddStatesWhere(TVectLayer& aVectLyr, const TVectObjectTypes& aTypes, const TShapeStates& aStates,
                    const TShapeStates& aRequired, const uint8_t* pEditIndex, TUsedSymbols* pUsed, Sel&& aSelects) {
  bool any = false;
  // The order is type and selector first, then frozen and required states, then the mark, the
  // record and the change. Because the required states are removed after aStates is added, an
  // overlap ends up removed. Example: required {R} and states {S} turn {R, X} into {S, X}; with
  // states {R} as well, R is still cleared.
  ForEachObject(aVectLyr, [&](TVectObject& o) {
    if (!IsEditableType(o, aTypes) || !aSelects(o)) return;
    if (o.objStates.Contains(ssFreezed) || !HoldsAll(o, aRequired)) return;
    any = true;
    if (pUsed) pUsed->Mark(o);
    RecordEdit(o, aStates, pEditIndex);
    o.objStates += aStates;
    o.objStates -= aRequired;
  });
  return any;
}

}  // namespace

bool TVectManager::AddObjectStates_TVectLayer(TVectLayer& aVectLyr, double aMinX, double aMinY, double aMaxX,
                                              double aMaxY, const TVectObjectTypes& aEditableObjectTypes,
                                              const TShapeStates& aStates, const TShapeStates& aEditableStates,
                                              const uint8_t* pEditIndex, TDynIntegers* pSelectedSymbolIDs) {
  const TFRect rect = OrderedRect(aMinX, aMinY, aMaxX, aMaxY);
  // Declared before the walk and destroyed at the end of this function, after the result has been
  // computed, so pSelectedSymbolIDs is filled on return.
  TUsedSymbols used(aVectLyr, pSelectedSymbolIDs);
  return AddStatesWhere(aVectLyr, aEditableObjectTypes, aStates, aEditableStates, pEditIndex, &used,
                        [&](const TVectObject& o) { return InRectangle(aVectLyr, o, rect); });
}

bool TVectManager::AddObjectStates_TVectLayer01(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, double aMinX,
                                                double aMinY, double aMaxX, double aMaxY,
                                                const TVectObjectTypes& aEditableObjectTypes,
                                                const TShapeStates& aStates, const TShapeStates& aEditableStates,
                                                const uint8_t* pEditIndex, TDynIntegers* pSelectedSymbolIDs) {
  // The list is cleared here as well because an empty or missing layer returns before a
  // TUsedSymbols exists, and stale ids would otherwise remain.
  if (pSelectedSymbolIDs) pSelectedSymbolIDs->clear();
  TVectLayer* lyr = NonEmptyLayer(aVectCam, aStep, aLyr);
  if (!lyr) return false;
  return AddObjectStates_TVectLayer(*lyr, aMinX, aMinY, aMaxX, aMaxY, aEditableObjectTypes, aStates,
                                    aEditableStates, pEditIndex, pSelectedSymbolIDs);
}

bool TVectManager::AddObjectStates_ByObjVectSymbID0(TVectLayer& aVectLyr, const TDynIntegers& aSelSymbolIDs,
                                                    const TShapeStates& aStates, const TShapeStates& aEditableStates,
                                                    const TVectObjectTypes& aEditableObjectTypes,
                                                    const uint8_t* pEditIndex) {
  // An empty id list returns false without walking the layer.
  if (aSelSymbolIDs.empty()) return false;
  return AddStatesWhere(aVectLyr, aEditableObjectTypes, aStates, aEditableStates, pEditIndex, nullptr,
                        [&](const TVectObject& o) {
                          // The range check means a listed -1 never matches the objects that hold
                          // -1.
                          return ValidSymbolIndex(aVectLyr, o.objVectSymbId) && Listed(aSelSymbolIDs, o.objVectSymbId);
                        });
}

bool TVectManager::AddObjectStates_ByObjVectSymbID1(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                    const TDynIntegers& aSelSymbolIDs, const TShapeStates& aStates,
                                                    const TShapeStates& aEditableStates,
                                                    const TVectObjectTypes& aEditableObjectTypes,
                                                    const uint8_t* pEditIndex) {
  TVectLayer* lyr = FindLayer(aVectCam, aStep, aLyr);
  // A missing layer or an empty id list returns false.
  if (!lyr || aSelSymbolIDs.empty()) return false;
  return AddObjectStates_ByObjVectSymbID0(*lyr, aSelSymbolIDs, aStates, aEditableStates, aEditableObjectTypes,
                                          pEditIndex);
}

bool TVectManager::AddObjectStates_ByobjFeatureAttributes_Sequence0(
    TVectLayer& aVectLyr, const TDynIntegers& aSelAttrNameSeqs, const TShapeStates& aStates,
    const TShapeStates& aEditableStates, const TVectObjectTypes& aEditableObjectTypes, const uint8_t* pEditIndex) {
  // An empty sequence list returns false without walking the layer.
  if (aSelAttrNameSeqs.empty()) return false;
  return AddStatesWhere(aVectLyr, aEditableObjectTypes, aStates, aEditableStates, pEditIndex, nullptr,
                        [&](const TVectObject& o) { return HasListedAttribute(o, aSelAttrNameSeqs); });
}

bool TVectManager::AddObjectStates_ByobjFeatureAttributes_Sequence1(
    TVectCam& aVectCam, int32_t aStep, int32_t aLyr, const TDynIntegers& aSelAttrNameSeqs,
    const TShapeStates& aStates, const TShapeStates& aEditableStates, const TVectObjectTypes& aEditableObjectTypes,
    const uint8_t* pEditIndex) {
  TVectLayer* lyr = FindLayer(aVectCam, aStep, aLyr);
  // A missing layer or an empty sequence list returns false.
  if (!lyr || aSelAttrNameSeqs.empty()) return false;
  return AddObjectStates_ByobjFeatureAttributes_Sequence0(*lyr, aSelAttrNameSeqs, aStates, aEditableStates,
                                                          aEditableObjectTypes, pEditIndex);
}

bool TVectManager::AddObjectStates_TVectLayer_All(TVectLayer& aVectLyr, const TShapeStates& aStates,
                                                  const TShapeStates& aEditableStates, const uint8_t* pEditIndex) {
  bool any = false;
  // Unlike the selector variants, this one applies no type filter and does not remove
  // aEditableStates. Recording after the change gives the same result, since RecordEdit reads only
  // the record.
  ForEachObject(aVectLyr, [&](TVectObject& o) {
    if (o.objStates.Contains(ssFreezed) || !HoldsAll(o, aEditableStates)) return;
    any = true;
    o.objStates += aStates;
    RecordEdit(o, aStates, pEditIndex);
  });
  return any;
}

bool TVectManager::AddObjectStates_TVectLayer_All01(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                    const TShapeStates& aStates, const TShapeStates& aEditableStates,
                                                    const uint8_t* pEditIndex) {
  TVectLayer* lyr = NonEmptyLayer(aVectCam, aStep, aLyr);
  // An empty layer returns false.
  if (!lyr) return false;
  return AddObjectStates_TVectLayer_All(*lyr, aStates, aEditableStates, pEditIndex);
}

void TVectManager::DelObjectStates_TVectLayer(TVectLayer& aVectLyr, double aMinX, double aMinY, double aMaxX,
                                              double aMaxY, const TVectObjectTypes& aEditableObjectTypes,
                                              const TShapeStates& aStates, TDynIntegers* pSelectedSymbolIDs) {
  const TFRect rect = OrderedRect(aMinX, aMinY, aMaxX, aMaxY);
  TUsedSymbols used(aVectLyr, pSelectedSymbolIDs);
  // Frozen objects included: the rectangle removal is how a freeze is undone.
  ForEachObject(aVectLyr, [&](TVectObject& o) {
    if (!IsEditableType(o, aEditableObjectTypes) || !InRectangle(aVectLyr, o, rect)) return;
    used.Mark(o);
    o.objStates -= aStates;
  });
}

void TVectManager::DelObjectStates_TVectLayer01(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, double aMinX,
                                                double aMinY, double aMaxX, double aMaxY,
                                                const TVectObjectTypes& aEditableObjectTypes,
                                                const TShapeStates& aStates, TDynIntegers* pSelectedSymbolIDs) {
  // Cleared up front for the same reason as the add by rectangle: an empty layer skips
  // TUsedSymbols.
  if (pSelectedSymbolIDs) pSelectedSymbolIDs->clear();
  TVectLayer* lyr = NonEmptyLayer(aVectCam, aStep, aLyr);
  if (!lyr) return;
  DelObjectStates_TVectLayer(*lyr, aMinX, aMinY, aMaxX, aMaxY, aEditableObjectTypes, aStates, pSelectedSymbolIDs);
}

void TVectManager::DelObjectStates_ByObjVectSymbID0(TVectLayer& aVectLyr, const TDynIntegers& aSelSymbolIDs,
                                                    const TShapeStates& aStates,
                                                    const TVectObjectTypes& aEditableObjectTypes) {
  if (aSelSymbolIDs.empty()) return;
  ForEachObject(aVectLyr, [&](TVectObject& o) {
    // Frozen objects are skipped here, unlike the rectangle removal. The edit record is left
    // unchanged.
    if (!IsEditableType(o, aEditableObjectTypes) || o.objStates.Contains(ssFreezed)) return;
    if (ValidSymbolIndex(aVectLyr, o.objVectSymbId) && Listed(aSelSymbolIDs, o.objVectSymbId)) o.objStates -= aStates;
  });
}

void TVectManager::DelObjectStates_ByObjVectSymbID1(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                    const TDynIntegers& aSelSymbolIDs, const TShapeStates& aStates,
                                                    const TVectObjectTypes& aEditableObjectTypes) {
  TVectLayer* lyr = FindLayer(aVectCam, aStep, aLyr);
  if (!lyr || aSelSymbolIDs.empty()) return;
  DelObjectStates_ByObjVectSymbID0(*lyr, aSelSymbolIDs, aStates, aEditableObjectTypes);
}

void TVectManager::DelObjectStates_ByobjFeatureAttributes_Sequence0(TVectLayer& aVectLyr,
                                                                    const TDynIntegers& aSelAttrNameSeqs,
                                                                    const TShapeStates& aStates,
                                                                    const TVectObjectTypes& aEditableObjectTypes) {
  if (aSelAttrNameSeqs.empty()) return;
  ForEachObject(aVectLyr, [&](TVectObject& o) {
    // Frozen objects are skipped, and only objects with a listed attribute name index lose
    // aStates.
    if (!IsEditableType(o, aEditableObjectTypes) || o.objStates.Contains(ssFreezed)) return;
    if (HasListedAttribute(o, aSelAttrNameSeqs)) o.objStates -= aStates;
  });
}

void TVectManager::DelObjectStates_ByobjFeatureAttributes_Sequence1(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                                    const TDynIntegers& aSelAttrNameSeqs,
                                                                    const TShapeStates& aStates,
                                                                    const TVectObjectTypes& aEditableObjectTypes) {
  TVectLayer* lyr = FindLayer(aVectCam, aStep, aLyr);
  if (!lyr || aSelAttrNameSeqs.empty()) return;
  DelObjectStates_ByobjFeatureAttributes_Sequence0(*lyr, aSelAttrNameSeqs, aStates, aEditableObjectTypes);
}

void TVectManager::DelObjectStates_TVectLayer_All(TVectLayer& aVectLyr, const TShapeStates& aStates,
                                                  const TShapeStates& aEditableStates) {
  ForEachObject(aVectLyr, [&](TVectObject& o) {
    // No type filter applies here. Frozen objects and those lacking any of aEditableStates keep
    // their states.
    if (o.objStates.Contains(ssFreezed) || !HoldsAll(o, aEditableStates)) return;
    o.objStates -= aStates;
  });
}

void TVectManager::DelObjectStates_TVectLayer_All01(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                    const TShapeStates& aStates, const TShapeStates& aEditableStates) {
  if (TVectLayer* lyr = NonEmptyLayer(aVectCam, aStep, aLyr)) DelObjectStates_TVectLayer_All(*lyr, aStates, aEditableStates);
}

void TVectManager::InvertObjectState_TVectLayer_All(TVectLayer& aVectLyr, TShapeState aState) {
  // Every object flips, frozen ones included, with no type or state filter.
  ForEachObject(aVectLyr, [&](TVectObject& o) {
    if (o.objStates.Contains(aState))
      o.objStates.Exclude(aState);
    else
      o.objStates.Include(aState);
  });
}

void TVectManager::InvertObjectState_TVectLayer_All01(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                      TShapeState aState) {
  if (TVectLayer* lyr = NonEmptyLayer(aVectCam, aStep, aLyr)) InvertObjectState_TVectLayer_All(*lyr, aState);
}

void TVectManager::AddTVectSymbolStates_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                   const TShapeStates& aStates) {
  TVectLayer* lyr = NonEmptyLayer(aVectCam, aStep, aLyr);
  if (!lyr) return;
  // Every symbol of the layer gains the states, whether or not an object uses it.
  for (TVectSymbol& s : lyr->LyrVectSymbols) s.srStates += aStates;
}

void TVectManager::AddTVectSymbolStates_TVectStep(TVectCam& aVectCam, int32_t aStep, const TShapeStates& aStates) {
  // An out-of-range step is ignored. Each layer then goes through NonEmptyLayer, so empty layers
  // are skipped.
  if (aStep < 0 || static_cast<std::size_t>(aStep) >= aVectCam.CamSteps.size()) return;
  for (std::size_t l = 0; l < aVectCam.CamSteps[aStep].StepLayers.size(); ++l)
    AddTVectSymbolStates_TVectLayer(aVectCam, aStep, static_cast<int32_t>(l), aStates);
}

void TVectManager::AddTVectSymbolStates_TVectCam(TVectCam& aVectCam, const TShapeStates& aStates) {
  for (std::size_t s = 0; s < aVectCam.CamSteps.size(); ++s)
    AddTVectSymbolStates_TVectStep(aVectCam, static_cast<int32_t>(s), aStates);
}

namespace {

// Child steps first, each once per path: a job whose steps place each other
// in a cycle would otherwise recurse without end.
void DelSymbolStatesTree(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, const TShapeStates& aStates,
                         bool blIncludeChild, std::set<int32_t>& aOnPath) {
  if (aStep < 0 || static_cast<std::size_t>(aStep) >= aVectCam.CamSteps.size()) return;
  // insert().second is false when the step is already on the current path. The step's own layer is
  // still cleared, but its children are not walked again. Example: A places B and B places A; the
  // walk runs A, then B, then A again, and stops descending there. Erasing on the way out lets a
  // step reached by two separate branches be walked once per branch.
  if (blIncludeChild && aOnPath.insert(aStep).second) {
    // Copy the names first: the walk below does not change the step list,
    // but the names must not be read through a reference into it while
    // recursing.
    std::vector<std::string> children;
    for (const TChildStepRepeat& c : aVectCam.CamSteps[aStep].StepChildSteps) children.push_back(c.srChildStepName);
    for (const std::string& name : children) {
      int32_t id = -1;
      // Child names that name no step are skipped.
      if (TVectQueryer::Exists_Step(aVectCam, name, id)) DelSymbolStatesTree(aVectCam, id, aLyr, aStates, true, aOnPath);
    }
    aOnPath.erase(aStep);
  }
  // The same layer index aLyr is used in every step of the tree, and each step's own layer is
  // cleared after its children.
  if (TVectLayer* lyr = FindLayer(aVectCam, aStep, aLyr))
    for (TVectSymbol& s : lyr->LyrVectSymbols) s.srStates -= aStates;
}

}  // namespace

void TVectManager::DelTVectSymbolStates_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                   const TShapeStates& aStates, bool blIncludeChild) {
  // A fresh path set is made for each call, so no earlier walk hides a step.
  std::set<int32_t> onPath;
  DelSymbolStatesTree(aVectCam, aStep, aLyr, aStates, blIncludeChild, onPath);
}

void TVectManager::DelTVectSymbolStates_TVectStep(TVectCam& aVectCam, int32_t aStep, const TShapeStates& aStates) {
  if (aStep < 0 || static_cast<std::size_t>(aStep) >= aVectCam.CamSteps.size()) return;
  for (std::size_t l = 0; l < aVectCam.CamSteps[aStep].StepLayers.size(); ++l)
    DelTVectSymbolStates_TVectLayer(aVectCam, aStep, static_cast<int32_t>(l), aStates, false);
}

void TVectManager::DelTVectSymbolStates_TVectCam(TVectCam& aVectCam, const TShapeStates& aStates) {
  for (std::size_t s = 0; s < aVectCam.CamSteps.size(); ++s)
    DelTVectSymbolStates_TVectStep(aVectCam, static_cast<int32_t>(s), aStates);
}

void TVectManager::UnDoTVectObjectEdit_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                  uint8_t aActEditIndex, const TShapeStates& aAddStates) {
  TVectLayer* lyr = NonEmptyLayer(aVectCam, aStep, aLyr);
  if (!lyr) return;
  // Frozen objects are undone too. Example: the record holds edit 5 with {A} on an object carrying
  // {A, B}. Undoing 5 with aAddStates {C} gives {B, C} and resets the record, so a second undo of
  // 5 changes nothing.
  ForEachObject(*lyr, [&](TVectObject& o) {
    // An object whose record lists no action is skipped even when its index matches.
    if (o.objEditRecord.erEditIndex != aActEditIndex || o.objEditRecord.erEditAction.IsEmpty()) return;
    o.objStates -= o.objEditRecord.erEditAction;
    o.objStates += aAddStates;
    o.objEditRecord = TEditRecord{};
  });
}
