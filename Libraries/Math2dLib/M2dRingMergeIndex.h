#pragma once
// Shared pieces of the keyhole merges of TM2dPolygonManager::MergePolygons
// and TM2dPolygonBooleaner::DoMergePolygons: a static box index over rings,
// the key a merge try reads of a ring (its top-left point and box once
// turned counter-clockwise and restarted) and the merge of all holes of one
// island in one pass.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "M2dTypeDefine.h"

namespace lumitra::ringmerge {

struct TBox {
  double L = 0.0;
  double B = 0.0;
  double R = 0.0;
  double T = 0.0;
};

// Touch, overlap or containment, ends included and compared exactly (the
// rule of TM2dQueryer::IntersectedOrInSide_TFRect).
inline bool Touch(const TBox& a, const TBox& b) { return a.R >= b.L && a.L <= b.R && a.T >= b.B && a.B <= b.T; }

inline TBox PointBox(const TFPoint& p) { return TBox{p.X, p.Y, p.X, p.Y}; }

// A static bounding-box hierarchy over boxes with integer ids. Queries walk
// only the subtrees whose box touches the query box and whose id range can
// hold a wanted id.
class TBoxTree {
 public:
  explicit TBoxTree(std::vector<std::pair<TBox, int32_t>> aItems) : FItems(std::move(aItems)) {
    if (FItems.empty()) return;
    FNodes.reserve(2 * FItems.size() / LeafSize + 2);
    Build(0, static_cast<int32_t>(FItems.size()));
  }

  // Whether a box of id below aBound touches aQuery.
  bool AnyBelow(const TBox& aQuery, int32_t aBound) const {
    if (FNodes.empty()) return false;
    std::vector<int32_t> stack{0};
    while (!stack.empty()) {
      const TNode& node = FNodes[static_cast<std::size_t>(stack.back())];
      stack.pop_back();
      if (node.MinId >= aBound || !Touch(node.Box, aQuery)) continue;
      if (node.Left < 0) {
        for (int32_t k = node.Begin; k < node.End; ++k) {
          const auto& item = FItems[static_cast<std::size_t>(k)];
          if (item.second < aBound && Touch(item.first, aQuery)) return true;
        }
      } else {
        stack.push_back(node.Left);
        stack.push_back(node.Right);
      }
    }
    return false;
  }

  // Appends every id above aBound whose box touches aQuery (in no order).
  void CollectAbove(const TBox& aQuery, int32_t aBound, std::vector<int32_t>& aIds) const {
    if (FNodes.empty()) return;
    std::vector<int32_t> stack{0};
    while (!stack.empty()) {
      const TNode& node = FNodes[static_cast<std::size_t>(stack.back())];
      stack.pop_back();
      if (node.MaxId <= aBound || !Touch(node.Box, aQuery)) continue;
      if (node.Left < 0) {
        for (int32_t k = node.Begin; k < node.End; ++k) {
          const auto& item = FItems[static_cast<std::size_t>(k)];
          if (item.second > aBound && Touch(item.first, aQuery)) aIds.push_back(item.second);
        }
      } else {
        stack.push_back(node.Left);
        stack.push_back(node.Right);
      }
    }
  }

 private:
  static constexpr int32_t LeafSize = 8;

  struct TNode {
    TBox Box;
    int32_t MinId = 0;
    int32_t MaxId = 0;
    int32_t Begin = 0;
    int32_t End = 0;
    int32_t Left = -1;
    int32_t Right = -1;
  };

  // Splits at the median of the box centres along the longer side; the
  // depth is about log2 of the item count.
  int32_t Build(int32_t aBegin, int32_t aEnd) {
    const int32_t index = static_cast<int32_t>(FNodes.size());
    FNodes.push_back(TNode{});
    TNode node;
    node.Begin = aBegin;
    node.End = aEnd;
    node.Box = FItems[static_cast<std::size_t>(aBegin)].first;
    node.MinId = node.MaxId = FItems[static_cast<std::size_t>(aBegin)].second;
    for (int32_t k = aBegin; k < aEnd; ++k) {
      const auto& [box, id] = FItems[static_cast<std::size_t>(k)];
      node.Box.L = std::min(node.Box.L, box.L);
      node.Box.B = std::min(node.Box.B, box.B);
      node.Box.R = std::max(node.Box.R, box.R);
      node.Box.T = std::max(node.Box.T, box.T);
      node.MinId = std::min(node.MinId, id);
      node.MaxId = std::max(node.MaxId, id);
    }
    if (aEnd - aBegin > LeafSize) {
      const bool alongX = (node.Box.R - node.Box.L) >= (node.Box.T - node.Box.B);
      const int32_t mid = aBegin + (aEnd - aBegin) / 2;
      auto centre = [alongX](const std::pair<TBox, int32_t>& it) {
        return alongX ? it.first.L + it.first.R : it.first.B + it.first.T;
      };
      std::nth_element(FItems.begin() + aBegin, FItems.begin() + mid, FItems.begin() + aEnd,
                       [&centre](const auto& a, const auto& b) { return centre(a) < centre(b); });
      node.Left = Build(aBegin, mid);
      node.Right = Build(mid, aEnd);
    }
    FNodes[static_cast<std::size_t>(index)] = node;
    return index;
  }

  std::vector<std::pair<TBox, int32_t>> FItems;
  std::vector<TNode> FNodes;
};

// The box of a ring; false for an empty ring.
inline bool RingBox(const TDynFPoints& aRing, TBox& aBox) {
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  if (!TM2dQueryer::GetTDynPointsMinMax(aRing, minX, minY, maxX, maxY)) return false;
  aBox = TBox{minX, minY, maxX, maxY};
  return true;
}

// The top-left point and box of a ring as TM2dPolygonManager::
// MergeOutInnPolygon sees it: turned counter-clockwise and restarted.
struct TRingKey {
  bool Valid = false;
  TFPoint TopLeft;
  TBox Box;
};

inline TRingKey KeyOf(const TDynFPoints& aRing) {
  TRingKey key;
  if (aRing.empty()) return key;
  TDynFPoints probe = aRing;
  TM2dPolygonManager::OrientatePolygon(probe, oCCW);
  TFRect minMax{};
  TM2dPolygonManager::ReSequencePolygonFromTopLeft(probe, minMax);
  key.Valid = true;
  key.TopLeft = probe.front();
  key.Box = TBox{minMax.Left, minMax.Bottom, minMax.Right, minMax.Top};
  return key;
}

// What a failed merge attempt leaves of a ring.
inline void NormaliseLikeMergeAttempt(TDynFPoints& aRing) {
  if (aRing.empty()) return;
  TM2dPolygonManager::OrientatePolygon(aRing, oCCW);
  TFRect minMax{};
  TM2dPolygonManager::ReSequencePolygonFromTopLeft(aRing, minMax);
}

// The holes of one island merged in one pass (see MergeHolesInOnePass):
// the same holes as trying them one by one against the growing keyhole ring
// would take, decided by the same parity rule (inside the island, and
// inside none or an even number of the holes taken before it), and one
// keyhole ring built at the end. aCandidates are the island's candidate
// holes in index order; every one tried is turned and restarted in place,
// as a try does. False, with nothing taken, when a hole would widen the
// island's box or reach its top, when the island would go into a hole, or
// when the one-pass ring cannot be built: the caller then takes the holes
// one by one. aOwner marks the holes taken by island aIslandIndex.
bool MergeIslandInOnePass(TDynFPoints& aRing, const TRingKey& aKey, const std::vector<int32_t>& aCandidates,
                          TDynDynFPoints& aPolygons, const std::vector<TRingKey>& aKeys, const TBoxTree& aBoxTree,
                          const std::vector<bool>& aTaken, std::vector<int32_t>& aOwner, int32_t aIslandIndex,
                          std::vector<int32_t>& aMerged);

}  // namespace lumitra::ringmerge
