// TVectManager: the traced outline tree of the raster tracer becomes model
// data, a layer of polygons (holes as clearing boolean layers) or one symbol
// group.
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "M2dManager.h"
#include "M2dUnitSwitcher.h"
#include "UtyNodePoolRelease.h"
#include "VectManager.h"
#include "VectR2vTreeWalk.h"
#include "VectSameSizeShapes.h"
#include "VectShapeEncoder.h"

namespace {

// Model units per pixel.
double PixelScale(TValueUnit aDataUnit, double aMm_Per_Pxl) {
  double factor = aMm_Per_Pxl;  // a unit outside the enumeration keeps millimetres
  TM2dUnitSwitcher::UnitSwitchFromA2B(aMm_Per_Pxl, uMM, aDataUnit, factor);
  return factor;
}

std::string TreeName(const TR2vSymbol& aRoot) { return aRoot.R2vName.empty() ? std::string("r2v") : aRoot.R2vName.Str(); }

// Visits the root and every node below it depth first, each node before
// the nodes nested in it and each subtree before its next sibling. So an
// island comes before the holes inside it and a hole before the islands
// inside it, which is what lets a writer draw holes as clear polarity: a
// hole only ever clears what its own island drew.
template <class TVisit>
void WalkOutlineTree(const TR2vSymbol& aRoot, TVisit&& aVisit) {
  lumitra::ForEachR2vNodeInPreOrder(aRoot, aVisit);
}

// The same walk taking the tree apart: each node is unlinked and handed to
// aVisit, then freed, its children waiting in their own list. The tree is
// left empty; the order is the one above.
template <class TVisit>
void ConsumeOutlineTree(TR2vSymbol& aRoot, TVisit&& aVisit) {
  aVisit(aRoot);
  std::vector<lumitra::TR2vSymbolList> pending;
  pending.push_back(std::move(aRoot.TreeChilds));
  while (!pending.empty()) {
    lumitra::TR2vSymbolList& siblings = pending.back();
    if (siblings.IsEmpty()) {
      pending.pop_back();
      continue;
    }
    const std::unique_ptr<TR2vSymbol> node(siblings.Unlink(siblings.head()));
    aVisit(*node);
    lumitra::TR2vSymbolList children = std::move(node->TreeChilds);
    if (!children.IsEmpty()) pending.push_back(std::move(children));
  }
}

// An empty polygon named "Plg" with the node's island/hole flag; its point
// list to fill.
lumitra::TVecPointList& StartPolygon(const TR2vSymbol& aNode, TVectSymbol& aWork) {
  TVectManager::Create_TVectSymbol(aWork, "Plg", stPolygon, 0);
  aWork.srIslandHole = aNode.R2vIslandHole;
  return aWork.PointList().Points;
}

// The node's outline as a polygon named "Plg" with the node's island/hole
// flag, points scaled and otherwise as traced (no point added or dropped).
// False for a node without outline points. A node given away (not const)
// gives up its points and pixels once the polygon holds its own.
bool OutlineToPolygon(const TR2vSymbol& aNode, double aFactor, TVectSymbol& aWork) {
  if (aNode.R2VPoints.IsEmpty()) return false;
  lumitra::TVecPointList& points = StartPolygon(aNode, aWork);
  aNode.R2VPoints.ForEach(
      [&points, aFactor](const TFPoint& p) { TM2dManager::Add_VecPointList(points, p.X * aFactor, p.Y * aFactor); });
  return true;
}
bool OutlineToPolygon(TR2vSymbol& aNode, double aFactor, TVectSymbol& aWork) {
  if (!OutlineToPolygon(std::as_const(aNode), aFactor, aWork)) return false;
  aNode.R2VPoints.Release();
  aNode.R2VPxls.Release();
  return true;
}

// The layer from a tree: read through a const tree, taken apart through a
// tree given away (see the two public forms).
// True when every symbol of the table stands for an object of the layer.
template <class TTree>
bool FillLayerFromTree(TVectManager& aManager, TTree& r2vSymb, TVectLayer& aVectLyr, TValueUnit aDataUnit,
                       double aMm_Per_Pxl, bool aBuildCache, const TVectManager::TR2VFlashRule* aFlashes) {
  TVectManager::Release_TVectLayer(aVectLyr);
  aVectLyr.LyrDataSource = vtNewCreated;
  aVectLyr.LyrName = TreeName(r2vSymb);
  aVectLyr.LyrDataUnit = aDataUnit;
  const double factor = PixelScale(aDataUnit, aMm_Per_Pxl);
  aVectLyr.LyrBlocks.assign(1, TLayerBlock{});

  // Appending through Add_TDynVectSymbols copies every outline once more;
  // a traced picture holds millions of points, so the work symbol is moved
  // into the table unless the table's rule asks for an outline cache.
  TDynVectSymbols& table = aVectLyr.LyrVectSymbols;
  // One symbol per outline with points: the table is sized once, where
  // growing it by doubling would hold the old and the new table at once.
  std::size_t outlines = 0;
  WalkOutlineTree(std::as_const(r2vSymb), [&outlines](const TR2vSymbol& node) {
    if (!node.R2VPoints.IsEmpty()) ++outlines;
  });
  table.reserve(outlines);
  std::optional<lumitra::TSameSizeShapes> groups;
  if (aFlashes) groups.emplace(aFlashes->MergeTolerance);
  // The symbols added, each with the object that stands on it.
  std::size_t symbolsUsed = 0;
  const auto addOutline = [&](TTree& node) {
    TVectSymbol work;
    if (!OutlineToPolygon(node, factor, work)) return;
    const TBooleanMode mode = node.R2vIslandHole == ihHole ? baNot : baOr;
    work.srIslandHole = ihIsland;
    TVectObject obj;
    obj.ObjType = otShape;
    int32_t index = -1;
    // A flash: its centre goes into its object, and the first symbol of
    // its size stands for it.
    if (aFlashes && TVectShapeEncoder::PolygonToSimpleSymbol(work, aFlashes->CircleErrorRatio,
                                                             aFlashes->RectErrorRatio, aFlashes->MaxDeviation)) {
      TVectShapeEncoder::MoveCentreToObject(work, obj);
      index = groups->Find(table, work);
    }
    const std::size_t symbolsBefore = table.size();
    if (index < 0) {
      if (aBuildCache) {
        aManager.Add_TDynVectSymbols(table, work, &index);
      } else {
        table.push_back(std::move(work));
        index = static_cast<int32_t>(table.size()) - 1;
      }
      if (groups) groups->AddRepresentative(table, index);
    }
    TVectObject* added = nullptr;
    if (TVectManager::Add_TVectObject02(aVectLyr, index, obj, added, &mode, true, nullptr) &&
        table.size() == symbolsBefore + 1 && static_cast<std::size_t>(index) == symbolsBefore)
      ++symbolsUsed;
  };
  if constexpr (std::is_const_v<TTree>) {
    WalkOutlineTree(r2vSymb, addOutline);
  } else {
    // The points of a flash are freed once it is recognised; the slabs of
    // points they empty go back to the system, so that the objects growing
    // in their place do not come on top of them. Finding the empty slabs
    // walks every free point, so that happens once half the outlines are
    // in (at least 64K) and at the end (unless that was just done), not
    // every few thousand outlines.
    const std::size_t releaseEvery = std::max<std::size_t>(65536, outlines / 2);
    std::size_t sinceRelease = 0;
    ConsumeOutlineTree(r2vSymb, [&](TTree& node) {
      addOutline(node);
      if (++sinceRelease < releaseEvery) return;
      sinceRelease = 0;
      lumitra::ReleaseEmptySlabs(lumitra::NodePoolOf<TVecPoint>());
    });
    if (sinceRelease > 0) lumitra::ReleaseEmptySlabs(lumitra::NodePoolOf<TVecPoint>());
  }
  return symbolsUsed == table.size();
}

}  // namespace

void TVectManager::R2VTreeObjectToTVectLayer(const TR2vSymbol& r2vSymb, TVectLayer& aVectLyr,
                                             TValueUnit aDataUnit, double aMm_Per_Pxl) {
  FillLayerFromTree(*this, r2vSymb, aVectLyr, aDataUnit, aMm_Per_Pxl,
                    FAutoCreateDummyPolygonsSymbolTypes.Contains(stPolygon), nullptr);
}

void TVectManager::R2VTreeObjectToTVectLayer(TR2vSymbol&& r2vSymb, TVectLayer& aVectLyr, TValueUnit aDataUnit,
                                             double aMm_Per_Pxl) {
  FillLayerFromTree(*this, r2vSymb, aVectLyr, aDataUnit, aMm_Per_Pxl,
                    FAutoCreateDummyPolygonsSymbolTypes.Contains(stPolygon), nullptr);
}

void TVectManager::R2VTreeObjectToTVectLayer(TR2vSymbol&& r2vSymb, TVectLayer& aVectLyr, TValueUnit aDataUnit,
                                             double aMm_Per_Pxl, const TR2VFlashRule& aFlashes) {
  if (!FillLayerFromTree(*this, r2vSymb, aVectLyr, aDataUnit, aMm_Per_Pxl,
                         FAutoCreateDummyPolygonsSymbolTypes.Contains(stPolygon), &aFlashes)) {
    ClearUnUsedSymbols0(aVectLyr);
    return;
  }
  // Every symbol is used: what clearing the unused ones would leave is the
  // table as it stands without outline caches, and two walks of a layer of
  // millions of flashes are spared.
  for (TVectSymbol& s : aVectLyr.LyrVectSymbols) {
    s.Dummy = -1;
    ReleaseDummyPolygons_TVectSymbol(s);
  }
}

void TVectManager::R2VTreeObjectToSymbolGroup(const TR2vSymbol& r2vSymb, TVectSymbol& aSymbGrp, TValueUnit aDataUnit,
                                              double aMm_Per_Pxl) {
  TVectSymbol group;
  Create_TVectSymbol(group, TreeName(r2vSymb), stSymbolGroup, 0);
  const double factor = PixelScale(aDataUnit, aMm_Per_Pxl);
  lumitra::TVectSymbolList& members = group.Group().SymbolGrp;
  WalkOutlineTree(r2vSymb, [&](const TR2vSymbol& node) {
    TVectSymbol work;
    if (OutlineToPolygon(node, factor, work)) members.Add(std::move(work));
  });
  aSymbGrp = std::move(group);
}

void TVectManager::TVecPointsToStPolygon(const TVecPoint* aPtsHead, TVectSymbol& aSymbol, const std::string& aSymbName) {
  if (!aPtsHead || !aPtsHead->next || !aPtsHead->next->next) return;
  // Only a point-list symbol has a point list to append to; a symbol of
  // another kind is left as it is.
  if (aSymbol.srSymbTp == stNone)
    Create_TVectSymbol(aSymbol, aSymbName.empty() ? std::string("Polygon") : aSymbName, stPolygon, 0);
  if (aSymbol.Family() != lumitra::TVectSymbolFamily::PointList) return;
  // Taken aside first: the list may be the symbol's own.
  std::vector<TFPoint> xy;
  for (const TVecPoint* p = aPtsHead; p; p = p->next) xy.push_back(p->XY);
  lumitra::TVecPointList& points = aSymbol.PointList().Points;
  for (const TFPoint& p : xy) TM2dManager::Add_VecPointList(points, p.X, p.Y);
}
