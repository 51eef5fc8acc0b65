// TVectManager: nested child-step placements flattened into single
// placements, and block-level step-and-repeat turned into real objects.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>
#include <vector>

#include "Format.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dStepRepeater.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

// Most single placements one expansion may produce: a panel of a million
// boards is within it, a placement count read from a damaged file that
// would exhaust memory is not.
constexpr std::size_t MaxExpandedPlacements = static_cast<std::size_t>(lumitra::ConstArrayCells);

// Why an expansion stopped; Fail sets it, and it stays None when nothing failed or when the walk
// was cut short by an allocation failure.
enum class TExpandFault { None, Cycle, TooDeep, TooMany };

// Walks the child steps depth-first from one step and appends one entry per single placement to
// the list it is given, composing each placement with those of the steps it sits in.
class TChildStepExpander {
 public:
  TChildStepExpander(const TVectCam& aVectCam, TDynExpandStepRepeats& aItems)
      : FCam(aVectCam), FItems(aItems), FOnPath(aVectCam.CamSteps.size(), false) {}

  TExpandFault Fault() const { return FFault; }
  int32_t MaxDepth() const { return FMaxDepth; }

  // Lists the placements of every step placed in aStep at aDepth (and,
  // before each, those nested in it), composed with pOuter. False as soon as
  // a fault is met.
  bool Expand(int32_t aStep, int32_t aDepth, const TStepRepeat* pOuter) {
    const auto s = static_cast<std::size_t>(aStep);
    // A step already on the current path means a step places itself through its children, which
    // would otherwise recurse without end.
    if (FOnPath[s]) return Fail(TExpandFault::Cycle);
    FOnPath[s] = true;
    for (const TChildStepRepeat& child : FCam.CamSteps[s].StepChildSteps) {
      int32_t placed = -1;
      // Child names with no matching step are skipped without a fault.
      if (!TVectQueryer::Exists_Step(FCam, child.srChildStepName, placed)) continue;
      // Checked only once a real child is found, so a deep chain fails only when it actually nests
      // past the limit.
      if (aDepth > lumitra::ConstStepRepeatCells) return Fail(TExpandFault::TooDeep);
      const TFPoint datum = FCam.CamSteps[static_cast<std::size_t>(placed)].StepDatumnXY;
      for (const TStepRepeat& p : child.srStepRepeats)
        for (int32_t i = 0; i < p.srNX; ++i)
          for (int32_t j = 0; j < p.srNY; ++j) {
            TStepRepeat single = p;
            single.srNX = 1;
            single.srNY = 1;
            single.srDX = 0.0;
            single.srDY = 0.0;
            // Each repeat becomes its own shift, taken relative to the child's datum; for example,
            // i = 2, srDX = 10, shift X = 5 and datum X = 3 give 2 * 10 + 5 - 3 = 22.
            single.srShiftXY = TFPoint{i * p.srDX + p.srShiftXY.X - datum.X, j * p.srDY + p.srShiftXY.Y - datum.Y};
            // With no outer placement, the single placement is used as it stands; otherwise it is
            // merged with the parent's composed placement.
            const TStepRepeat composed = pOuter ? TM2dStepRepeater::MergeTwoStepRepeats(single, *pOuter) : single;
            // Nested placements are appended before this one, so after the recursion the
            // grandchildren come before their parent in the list.
            if (!Expand(placed, aDepth + 1, &composed)) return false;
            // The check comes before each push_back, so the list never grows past
            // MaxExpandedPlacements.
            if (FItems.size() >= MaxExpandedPlacements) return Fail(TExpandFault::TooMany);
            FItems.push_back(TExpandStepRepeat{aDepth, placed, composed});
            FMaxDepth = std::max(FMaxDepth, aDepth);
          }
    }
    // Cleared on a successful return only, so sibling branches may place the same step again;
    // after a failure the walk is abandoned.
    FOnPath[s] = false;
    return true;
  }

 private:
  bool Fail(TExpandFault aFault) {
    FFault = aFault;
    return false;
  }

  const TVectCam& FCam;
  TDynExpandStepRepeats& FItems;
  // One flag per step in the CAM, marking the steps on the current recursion path.
  std::vector<bool> FOnPath;
  TExpandFault FFault = TExpandFault::None;
  // Deepest aDepth that produced a placement.
  int32_t FMaxDepth = 0;
};

// Sorts [aFirst, aLast) by aKey and then, within every run of neighbours
// whose keys are alike, by the next level.
using TItemIter = TDynExpandStepRepeats::iterator;
using TLevelSort = std::function<void(TItemIter, TItemIter)>;

// Levels are chained from the last key to the first, so each returned sorter finishes its own key
// and then hands every run to the next.
template <class TKey, class TAlike>
TLevelSort SortLevel(TKey aKey, TAlike aAlike, TLevelSort aNext) {
  return [aKey, aAlike, aNext](TItemIter aFirst, TItemIter aLast) {
    std::stable_sort(aFirst, aLast,
                     [&](const TExpandStepRepeat& a, const TExpandStepRepeat& b) { return aKey(a) < aKey(b); });
    // The last level has no next sorter and stops after its own sort.
    if (!aNext) return;
    TItemIter run = aFirst;
    while (run != aLast) {
      // Runs are formed by comparing neighbours, so with the tolerant equality a run can drift
      // across values that differ by more than the tolerance end to end.
      TItemIter end = run + 1;
      while (end != aLast && aAlike(aKey(*(end - 1)), aKey(*end))) ++end;
      aNext(run, end);
      run = end;
    }
  };
}

// The final order is by step ID, then rotation, mirror, shift Y and shift X.
void SortExpandedPlacements(TDynExpandStepRepeats& aItems) {
  auto exact = [](auto a, auto b) { return a == b; };
  // Angles and shifts are grouped with the tolerant comparison, so values that differ only by
  // rounding count as one key.
  auto equal = [](double a, double b) { return TM2dQueryer::IsEqual_Double(a, b); };
  TLevelSort byShiftX = SortLevel([](const TExpandStepRepeat& e) { return e.exStepRepeat.srShiftXY.X; }, equal,
                                  TLevelSort());
  TLevelSort byShiftY =
      SortLevel([](const TExpandStepRepeat& e) { return e.exStepRepeat.srShiftXY.Y; }, equal, byShiftX);
  // The stored mirror flag is a LongBool with all bits set, -1 as an
  // integer, so mirrored placements sort first.
  TLevelSort byMirror =
      SortLevel([](const TExpandStepRepeat& e) { return e.exStepRepeat.srMirrorX ? -1 : 0; }, exact, byShiftY);
  TLevelSort byRotation =
      SortLevel([](const TExpandStepRepeat& e) { return e.exStepRepeat.srCcwRotDeg; }, equal, byMirror);
  TLevelSort byStep = SortLevel([](const TExpandStepRepeat& e) { return e.exStepID; }, exact, byRotation);
  byStep(aItems.begin(), aItems.end());
}

// The point turned counter-clockwise about the placement's datum, mirrored
// about the vertical through the datum when the placement mirrors, then
// moved by the offset.
TFPoint PlacePoint(const TFPoint& aXY, const TStepRepeat& aPlacement, const TFPoint& aOffset) {
  TFPoint r = aXY;
  TM2dManager::RotateXY_Degree(aPlacement.srDatumnXY.X, aPlacement.srDatumnXY.Y, aXY.X, aXY.Y,
                               aPlacement.srCcwRotDeg, r.X, r.Y);
  // A mirror in X reflects about the datum's vertical, so with datum X = 4 a point at X = 7 goes
  // to 1.
  if (aPlacement.srMirrorX) r.X = 2.0 * aPlacement.srDatumnXY.X - r.X;
  return TFPoint{r.X + aOffset.X, r.Y + aOffset.Y};
}

void PlaceObject(TVectObject& aObj, const TStepRepeat& aPlacement, const TFPoint& aOffset) {
  switch (aObj.ObjType) {
    case otShape: {
      lumitra::TObjShape& s = aObj.Shape();
      s.oCXY = PlacePoint(s.oCXY, aPlacement, aOffset);
      break;
    }
    case otLine: {
      lumitra::TObjLine& l = aObj.Line();
      l.oLineSXY = PlacePoint(l.oLineSXY, aPlacement, aOffset);
      l.oLineEXY = PlacePoint(l.oLineEXY, aPlacement, aOffset);
      break;
    }
    case otArc: {
      lumitra::TObjArc& a = aObj.Arc();
      a.oArcStart = PlacePoint(a.oArcStart, aPlacement, aOffset);
      a.oArcEnd = PlacePoint(a.oArcEnd, aPlacement, aOffset);
      a.oArcCXY = PlacePoint(a.oArcCXY, aPlacement, aOffset);
      // Mirroring reverses the sweep direction, so the arc's orientation is swapped to keep the
      // same curve.
      if (aPlacement.srMirrorX) a.oArcOrient = a.oArcOrient == oCCW ? oCW : oCCW;
      break;
    }
  }
}

}  // namespace

// On success, aStepRepeats holds every nested placement under aParentStep, deepest first; on any
// failure it is left empty.
bool TVectManager::GetExpanedChildStepRepeats(const TVectCam& aVectCam, int32_t aParentStep,
                                              TDynExpandStepRepeats& aStepRepeats) {
  aStepRepeats.clear();
  // An out-of-range parent gives false without logging.
  if (aParentStep < 0 || static_cast<std::size_t>(aParentStep) >= aVectCam.CamSteps.size()) return false;
  // Work is done on a local list, so a failed expansion never leaves partial output in
  // aStepRepeats.
  TDynExpandStepRepeats items;
  TChildStepExpander expander(aVectCam, items);
  bool ok = false;
  try {
    // Direct children of the parent are given depth 1.
    ok = expander.Expand(aParentStep, 1, nullptr);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) {
    if (FOnOutputLogInfo) {
      const std::string& name = aVectCam.CamSteps[static_cast<std::size_t>(aParentStep)].StepName;
      switch (expander.Fault()) {
        case TExpandFault::Cycle:
          FOnOutputLogInfo(lumitra::Format("*** [ %s ] child steps place each other in a cycle.", name.c_str()));
          break;
        case TExpandFault::TooDeep:
          FOnOutputLogInfo(lumitra::Format("*** [ %s ] child steps nest deeper than %d levels.", name.c_str(),
                                           lumitra::ConstStepRepeatCells));
          break;
        case TExpandFault::TooMany:
        // None here means the walk ended through bad_alloc, which is reported with the
        // placement-count message.
        case TExpandFault::None:
          FOnOutputLogInfo(lumitra::Format("*** [ %s ] child steps give more than %d placements.", name.c_str(),
                                           lumitra::ConstArrayCells));
          break;
      }
    }
    return false;
  }
  // No placements is still a success, with an empty result.
  if (items.empty()) return true;
  SortExpandedPlacements(items);
  // Deepest first; within one depth the sorted order stays.
  std::stable_sort(items.begin(), items.end(),
                   [](const TExpandStepRepeat& a, const TExpandStepRepeat& b) { return a.exDepth > b.exDepth; });
  aStepRepeats = std::move(items);
  return true;
}

// Replaces every object of each boolean layer with one placed copy per repeat of every placement,
// then drops the placements.
bool TVectManager::BreakBlockStepRepeat_TLayerBlock(TLayerBlock& aBlock) {
  if (aBlock.lbStepRepeats.empty()) return false;
  for (TBooleanLayer& boolLyr : aBlock.lbBooleanLayers) {
    lumitra::TVectObjectList placedObjs;
    // Copies are appended placement by placement, then by column i and row j, then in object
    // order.
    for (const TStepRepeat& p : aBlock.lbStepRepeats)
      for (int32_t i = 0; i < p.srNX; ++i)
        for (int32_t j = 0; j < p.srNY; ++j) {
          const TFPoint offset{i * p.srDX + p.srShiftXY.X, j * p.srDY + p.srShiftXY.Y};
          for (const TVectObject& obj : boolLyr.BLyrObjects) {
            TVectObject* copy = placedObjs.Add(obj);
            PlaceObject(*copy, p, offset);
          }
        }
    // Placements that give no copy (repeat counts of 0) leave the objects
    // where they were.
    if (!placedObjs.IsEmpty()) boolLyr.BLyrObjects = std::move(placedObjs);
  }
  aBlock.lbStepRepeats.clear();
  // True only when placements existed and there was at least one boolean layer to apply them to.
  return !aBlock.lbBooleanLayers.empty();
}

bool TVectManager::BreakBlockStepRepeat_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  // An empty layer is reported as not processed and its blocks are left untouched.
  if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return false;
  TVectLayer& layer =
      aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers[static_cast<std::size_t>(aLyr)];
  bool processed = false;
  // The call comes before the ||, so every block is broken even after an earlier one already
  // returned true.
  for (TLayerBlock& block : layer.LyrBlocks) processed = BreakBlockStepRepeat_TLayerBlock(block) || processed;
  return processed;
}
