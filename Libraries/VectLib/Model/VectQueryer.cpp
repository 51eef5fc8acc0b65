/*
 * Answers read-only questions about the CAM model: whether a step, layer, block or symbol holds
 * anything, which layer or step matches a name or ODB++ type, how deep child steps nest, which net
 * numbers a layer uses, and how a step outline splits into contours. StepAt and the emptiness
 * checks turn a bad step index into "missing" before anything is indexed. Emptiness cascades from
 * step to layer to block to boolean layer objects. The three layer lookups share FindLayerInStep,
 * which applies the step-and-children emptiness check first. GetStepChildDepth builds a fresh
 * TStepDepthWalker per call, and GetMaxDepthTopStep calls it once per step.
 */
#include "VectQueryer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Format.h"
#include "M2dQueryer.h"
#include "VectSymbolFields.h"

namespace {

using lumitra::InRange;

// Null when InRange rejects the index, so callers treat a bad step index as a missing step instead
// of reading past the vector.
const TVectStep* StepAt(const TVectCam& aVectCam, int32_t aStep) {
  return InRange(aStep, aVectCam.CamSteps.size()) ? &aVectCam.CamSteps[static_cast<std::size_t>(aStep)] : nullptr;
}

// Predicate for IsEmpty_TLayerBlock: a block is empty when none of its boolean layers has objects.
bool BooleanLayerHoldsObject(const TBooleanLayer& aBoolLyr) { return !aBoolLyr.BLyrObjects.IsEmpty(); }

// The index of the first layer of a step that matches, searched from the
// first layer or from the last; false (and aLyr -1) for an empty step or
// when none matches.
template <class TMatch>
bool FindLayerInStep(const TVectCam& aVectCam, int32_t aStep, bool aFromLast, int32_t& aLyr, TMatch&& aMatch) {
  // Set before the emptiness gate so that every false return leaves -1.
  aLyr = -1;
  // Besides gating on content, this bounds-checks aStep, which makes the indexing on the next line
  // valid.
  if (TVectQueryer::IsEmpty_TVectStep01(aVectCam, aStep, true)) return false;
  const TDynVectLayers& layers = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers;
  const std::size_t n = layers.size();
  for (std::size_t k = 0; k < n; ++k) {
    // Maps the loop counter to an index; with n = 3 searched from the last, k = 0, 1, 2 gives i =
    // 2, 1, 0.
    const std::size_t i = aFromLast ? n - 1 - k : k;
    if (aMatch(layers[i])) {
      aLyr = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

// Subtree height of a step in the child-step graph, memoised per step, or
// -1 when the walk meets a step that is already on its way down (a cycle)
// or would go deeper than the system's nesting limit.
class TStepDepthWalker {
 public:
  // Both vectors hold one entry per step; state 0 means not visited yet.
  explicit TStepDepthWalker(const TVectCam& aVectCam)
      : FCam(aVectCam), FState(aVectCam.CamSteps.size(), 0), FHeight(aVectCam.CamSteps.size(), 0) {}

  // aDepth is the nesting level aStep sits at, 1 for the step the walk starts from.
  int32_t Height(int32_t aStep, int32_t aDepth) {
    const auto s = static_cast<std::size_t>(aStep);
    if (aDepth > lumitra::ConstStepRepeatCells) return -1;
    // A finished step of height h met at level d reaches level d + h - 1. With a limit of 50, d =
    // 48 and h = 4 give 51, so the walk fails, though the same step met higher up passes.
    if (FState[s] == Done) return aDepth + FHeight[s] - 1 > lumitra::ConstStepRepeatCells ? -1 : FHeight[s];
    // Meeting a step that is still on the current path means the child names loop back to it.
    if (FState[s] == OnPath) return -1;
    FState[s] = OnPath;
    int32_t height = 1;
    for (const TChildStepRepeat& child : FCam.CamSteps[s].StepChildSteps) {
      int32_t childID = -1;
      // A child entry naming no step is skipped and adds no height.
      if (!TVectQueryer::Exists_Step(FCam, child.srChildStepName, childID)) continue;
      const int32_t h = Height(childID, aDepth + 1);
      // One failing child fails the whole walk. Steps on the path stay OnPath, which is harmless
      // because each walker serves one Height call.
      if (h < 0) return -1;
      // A step is one taller than its tallest child: a leaf is 1, its parent 2.
      height = std::max(height, h + 1);
    }
    // Marked Done only after all children are measured, so two parents sharing a child reuse its
    // height instead of reporting a cycle.
    FState[s] = Done;
    FHeight[s] = height;
    return height;
  }

 private:
  static constexpr uint8_t OnPath = 1;
  static constexpr uint8_t Done = 2;
  const TVectCam& FCam;
  // Per step: 0, OnPath or Done.
  std::vector<uint8_t> FState;
  // Meaningful only for steps whose state is Done.
  std::vector<int32_t> FHeight;
};

}  // namespace

// ---------------------------------------------------------------- the service

void TAbstractVectQueryer::VectQueryerProc(int32_t) { throw std::logic_error("Abstract Error"); }

// Like VectQueryerProc, throws std::logic_error whatever the argument.
bool TAbstractVectQueryer::VectQueryerFunc(int32_t) { throw std::logic_error("Abstract Error"); }

// ---------------------------------------------------------------- emptiness

bool TVectQueryer::IsEmpty_TVectCam(const TVectCam& aVectCam) { return aVectCam.CamSteps.empty(); }

// A step without layers counts as empty, because all_of is true on an empty range.
bool TVectQueryer::IsEmpty_TVectStep(const TVectStep& aVectStep) {
  return std::all_of(aVectStep.StepLayers.begin(), aVectStep.StepLayers.end(),
                     [](const TVectLayer& l) { return IsEmpty_TVectLayer(l); });
}

bool TVectQueryer::IsEmpty_TVectStep01(const TVectCam& aVectCam, int32_t aStep, bool aIncludeChildStep) {
  const TVectStep* step = StepAt(aVectCam, aStep);
  if (!step) return true;
  if (!IsEmpty_TVectStep(*step)) return false;
  if (!aIncludeChildStep) return true;
  // Only direct children are looked at, each by IsEmpty_TVectStep, so a grandchild's objects are
  // not seen here. A name matching no step is skipped.
  for (const TChildStepRepeat& child : step->StepChildSteps) {
    int32_t childID = -1;
    if (Exists_Step(aVectCam, child.srChildStepName, childID) &&
        !IsEmpty_TVectStep(aVectCam.CamSteps[static_cast<std::size_t>(childID)]))
      return false;
  }
  return true;
}

// A layer without blocks is empty.
bool TVectQueryer::IsEmpty_TVectLayer(const TVectLayer& aVectLyr) {
  return std::all_of(aVectLyr.LyrBlocks.begin(), aVectLyr.LyrBlocks.end(),
                     [](const TLayerBlock& b) { return IsEmpty_TLayerBlock(b); });
}

bool TVectQueryer::IsEmpty_TVectLayer01(const TDynVectLayers& aVectLyrs, int32_t aLyr) {
  return !InRange(aLyr, aVectLyrs.size()) || IsEmpty_TVectLayer(aVectLyrs[static_cast<std::size_t>(aLyr)]);
}

bool TVectQueryer::IsEmpty_TVectLayer02(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                        bool aIncludeChildStep) {
  // True here regardless of aLyr, even when the step has that many layers.
  if (IsEmpty_TVectStep01(aVectCam, aStep, true)) return true;
  const TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aStep)];
  if (aIncludeChildStep) {
    for (const TChildStepRepeat& child : step.StepChildSteps) {
      int32_t childID = -1;
      // Unlike IsEmpty_TVectStep01, the child is checked with its own children, and a filled child
      // makes the answer false even for an aLyr out of range.
      if (Exists_Step(aVectCam, child.srChildStepName, childID) && !IsEmpty_TVectStep01(aVectCam, childID, true))
        return false;
    }
  }
  return IsEmpty_TVectLayer01(step.StepLayers, aLyr);
}

bool TVectQueryer::IsEmpty_TLayerBlock(const TLayerBlock& aLyrBlk) {
  // An empty list of boolean layers also counts as empty.
  return std::none_of(aLyrBlk.lbBooleanLayers.begin(), aLyrBlk.lbBooleanLayers.end(), BooleanLayerHoldsObject);
}

bool TVectQueryer::IsEmpty_TR2vSymbol(const TR2vSymbol& aR2vSymbol) {
  return aR2vSymbol.R2VPoints.IsEmpty() && aR2vSymbol.R2VPxls.IsEmpty() && aR2vSymbol.TreeChilds.IsEmpty();
}

bool TVectQueryer::IsEmpty_TVectSymbol(const TVectSymbol& aSymbol) {
  using F = lumitra::TVectSymbolFamily;
  switch (aSymbol.Family()) {
    case F::Text:
      // Each family is judged by the field that carries its content.
      return !aSymbol.Text().pText || !aSymbol.Text().pFontName;
    case F::BarCode:
      return !aSymbol.BarCode().PBrFontName || !aSymbol.BarCode().PBrAdditionText;
    case F::Arc:
      return TM2dQueryer::IsEqual_TFPoint(aSymbol.Arc().arcStart, aSymbol.Arc().arcCenter);
    case F::NSide:
      return TM2dQueryer::IsEqual_Double(aSymbol.NSide().npRad, 0.0);
    case F::Rect:
      return TM2dQueryer::IsEqual_Double(aSymbol.Rect().rectRadX, 0.0);
    case F::Donut:
      return TM2dQueryer::IsEqual_Double(aSymbol.Donut().donutOutRad, 0.0);
    case F::PointList:
      return aSymbol.PointList().Points.IsEmpty();
    case F::BezierList:
      return aSymbol.BezierList().BzPoints.IsEmpty();
    case F::MixList:
      return aSymbol.MixList().MixPoly.IsEmpty();
    case F::Nurbs:
      return aSymbol.Nurbs().NurbCtrlPoints.IsEmpty();
    case F::Group:
      return aSymbol.Group().SymbolGrp.IsEmpty();
    case F::Bitmap:
      return !aSymbol.Bitmap().bmpBitmap;
    case F::Point:
    case F::Line:
    case F::Ellipse:
    case F::BSpline:
    case F::BzCurve:
    case F::OutSymbolLayer:
    case F::OdbRect:
    case F::OdbSide:
    case F::OdbButterfly:
    case F::OdbTriangle:
    case F::OdbHalfOval:
    case F::OdbThermal:
    case F::OdbMoire:
    case F::OdbDrillHole:
    case F::OdbDonut:
      return false;
    case F::None:
      return true;
  }
  // Reached only for a value outside the enumeration, which counts as empty.
  return true;
}

// ---------------------------------------------------------------- lookups

bool TVectQueryer::GetLayerSequence_ByLayerName(const TVectCam& aVectCam, int32_t aStep, const std::string& aLyrName,
                                                int32_t& aLyr) {
  // Searched from the last layer so that of several layers with the same name the highest index
  // wins.
  return FindLayerInStep(aVectCam, aStep, true, aLyr,
                         [&](const TVectLayer& l) { return lumitra::SameTextAscii(l.LyrName, aLyrName); });
}

bool TVectQueryer::GetLayerSequence_First_ByTOdbLayerType(const TVectCam& aVectCam, int32_t aStep,
                                                          TOdbLayerType atLayerType, int32_t& aLyr) {
  return FindLayerInStep(aVectCam, aStep, false, aLyr,
                         [&](const TVectLayer& l) { return l.LyrOdbLayerInfo.ifType == atLayerType; });
}

bool TVectQueryer::GetLayerSequence_Last_ByTOdbLayerType(const TVectCam& aVectCam, int32_t aStep,
                                                         TOdbLayerType atLayerType, int32_t& aLyr) {
  return FindLayerInStep(aVectCam, aStep, true, aLyr,
                         [&](const TVectLayer& l) { return l.LyrOdbLayerInfo.ifType == atLayerType; });
}

bool TVectQueryer::HasTOdbLayers(const TVectCam& aVectCam, int32_t aStep, const TOdbLayerTypes& atLayerTypes) {
  if (IsEmpty_TVectStep01(aVectCam, aStep, true)) return false;
  TOdbLayerTypes found;
  for (const TVectLayer& l : aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers)
    if (l.LyrOdbLayerInfo.ifType != ltNone) found.Include(l.LyrOdbLayerInfo.ifType);
  // Requested types minus those present; nothing left means all were found. An empty request is
  // true for any non-empty step. A request containing ltNone is always false, since ltNone is
  // never added.
  return (atLayerTypes - found).IsEmpty();
}

bool TVectQueryer::Exists_Step(const TVectCam& aVectCam, const std::string& aStepName, int32_t& aStepID) {
  aStepID = -1;
  for (std::size_t i = 0; i < aVectCam.CamSteps.size(); ++i)
    if (lumitra::SameTextAscii(aVectCam.CamSteps[i].StepName, aStepName)) {
      aStepID = static_cast<int32_t>(i);
      return true;
    }
  return false;
}

// Counts entries only; entries naming no step still make this true.
bool TVectQueryer::HasChildStep(const TVectCam& aVectCam, int32_t aParentStep) {
  const TVectStep* step = StepAt(aVectCam, aParentStep);
  return step && !step->StepChildSteps.empty();
}

// ---------------------------------------------------------------- depths and nets

void TVectQueryer::GetStepChildDepth(const TVectCam& aVectCam, int32_t aParentStep, int32_t& aChildDepth) {
  aChildDepth = 0;
  if (!StepAt(aVectCam, aParentStep)) return;
  // A new walker per call, started at level 1. A cycle or too-deep nesting (-1) is reported as 0.
  const int32_t height = TStepDepthWalker(aVectCam).Height(aParentStep, 1);
  aChildDepth = height < 0 ? 0 : height;
}

void TVectQueryer::GetMaxDepthTopStep(const TVectCam& aVectCam, int32_t& aTopStep) {
  aTopStep = 0;
  // Starting below 0 makes step 0 win even when every depth is 0. The strict comparison keeps the
  // earliest of equally deep steps.
  int32_t best = -1;
  for (std::size_t i = 0; i < aVectCam.CamSteps.size(); ++i) {
    int32_t depth = 0;
    GetStepChildDepth(aVectCam, static_cast<int32_t>(i), depth);
    if (depth > best) {
      best = depth;
      aTopStep = static_cast<int32_t>(i);
    }
  }
}

// The default 0 cannot be told apart from a real answer of step 0.
void TVectQueryer::GetMinDepthChildStep(const TVectCam& aVectCam, int32_t& aMostChildStep) {
  aMostChildStep = 0;
  for (std::size_t i = 0; i < aVectCam.CamSteps.size(); ++i)
    if (aVectCam.CamSteps[i].StepChildSteps.empty()) {
      aMostChildStep = static_cast<int32_t>(i);
      return;
    }
}

void TVectQueryer::GetLayerDepth(TVectSymbol& aSymbol, int32_t& aLayerDepth) {
  aLayerDepth = 0;
  // Walked with a work list: a file may nest groups deeper than the stack
  // would like.
  std::vector<std::pair<TVectSymbol*, int32_t>> work{{&aSymbol, 0}};
  while (!work.empty()) {
    auto [symbol, depth] = work.back();
    work.pop_back();
    // Depth is stored as uint16_t. The pop order does not matter, because a member's depth depends
    // only on its parent's.
    symbol->srLayerDepth = static_cast<uint16_t>(depth);
    aLayerDepth = std::max(aLayerDepth, depth);
    // Only symbols for which GroupMembers gives a list add deeper entries.
    if (lumitra::TVectSymbolList* members = lumitra::GroupMembers(*symbol))
      for (TVectSymbol& member : *members) work.emplace_back(&member, depth + 1);
  }
}

void TVectQueryer::GetLayerDepth_TR2vSymbol(TR2vSymbol& aSymbol, int32_t& aLayerDepth) {
  aLayerDepth = 0;
  // Traced pictures can nest rings deeply; walked with a work list.
  std::vector<std::pair<TR2vSymbol*, int32_t>> work{{&aSymbol, 0}};
  while (!work.empty()) {
    auto [node, depth] = work.back();
    work.pop_back();
    node->R2vLayerDepth = depth;
    aLayerDepth = std::max(aLayerDepth, depth);
    for (TR2vSymbol& child : node->TreeChilds) work.emplace_back(&child, depth + 1);
  }
}

void TVectQueryer::GetMinMaxNet_TVectLayer(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr, int32_t& aMinNet,
                                           int32_t& aMaxNet) {
  // Starting both at 0 keeps aMinNet <= 0 <= aMaxNet: nets 3 and 7 give 0 and 7.
  aMinNet = 0;
  aMaxNet = 0;
  const TVectStep* step = StepAt(aVectCam, aStep);
  if (!step || !InRange(aLyr, step->StepLayers.size())) return;
  for (const TLayerBlock& blk : step->StepLayers[static_cast<std::size_t>(aLyr)].LyrBlocks)
    for (const TBooleanLayer& bl : blk.lbBooleanLayers)
      for (const TVectObject& obj : bl.BLyrObjects) {
        aMinNet = std::min(aMinNet, obj.objExtInfo.oeNet);
        aMaxNet = std::max(aMaxNet, obj.objExtInfo.oeNet);
      }
}

void TVectQueryer::GetMinMaxNet_TVectStep(const TVectCam& aVectCam, int32_t aStep, int32_t& aMinNet,
                                          int32_t& aMaxNet) {
  aMinNet = 0;
  aMaxNet = 0;
  // The gate counts child steps, but the loop reads only this step's own layers, so a step filled
  // only through children gives 0 and 0.
  if (IsEmpty_TVectStep01(aVectCam, aStep, true)) return;
  const std::size_t layerCount = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers.size();
  for (std::size_t l = 0; l < layerCount; ++l) {
    int32_t mn = 0;
    int32_t mx = 0;
    GetMinMaxNet_TVectLayer(aVectCam, aStep, static_cast<int32_t>(l), mn, mx);
    aMinNet = std::min(aMinNet, mn);
    aMaxNet = std::max(aMaxNet, mx);
  }
  // Every layer minimum is at most 0, so this clamp leaves aMinNet at 0 whatever the nets are.
  if (aMinNet < 0) aMinNet = 0;
}

std::vector<TProfileContourItems> TVectQueryer::ProfileContours(const lumitra::TLineCurveList& aProfile,
                                                                const TDynProfileContours& aContours) {
  std::vector<TProfileContourItems> out;
  const TLineCurve* item = aProfile.head();
  if (!item) return out;
  // Position of item in the list, compared with each contour's pcFirstItem.
  int32_t index = 0;
  for (const TProfileContour& c : aContours) {
    // Moves forward only. A contour whose first item is not beyond the current position leaves
    // item where it is.
    while (item && index < c.pcFirstItem) {
      item = item->next;
      ++index;
    }
    // A contour starting past the list's end stops the walk, and later contours are dropped.
    if (!item) break;
    // Items before the first contour become an island of their own.
    if (out.empty() && item != aProfile.head()) out.push_back(TProfileContourItems{aProfile.head(), nullptr, false});
    // Two contours starting at one item: the later hole flag replaces the earlier one, e.g.
    // contours at 0 and 0 give one entry.
    if (!out.empty() && out.back().First == item) {
      out.back().Hole = c.pcHole;
      continue;
    }
    // The previous entry ends where this one starts. The last entry keeps a null End, running to
    // the list's end.
    if (!out.empty()) out.back().End = item;
    out.push_back(TProfileContourItems{item, nullptr, c.pcHole});
  }
  // No contour was applied, so the whole list is one island.
  if (out.empty()) out.push_back(TProfileContourItems{aProfile.head(), nullptr, false});
  return out;
}
