// The outline-tree operations of TVectR2VManager: fitting, nesting into
// islands and holes, world coordinates, mirroring.
//
// Nesting places each outline under the first outline after it (in the
// order of their lowest pixel rows) whose box holds its box and whose
// fitted ring holds its first traced pixel (the outline around the ring's
// traced pixels decides for a pixel that near the ring that the fit may
// have put it on the wrong side). Comparing every outline with
// every later one is quadratic; here the candidates come from a packed
// R-tree over the boxes (only boxes holding the outline's box), are tried
// in list order, and rings with many points answer the point test through
// a table of their edges by height. The parents are exactly those of the
// pairwise walk.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <vector>

#include "M2dManager.h"
#include "M2dPixelAreaOutline.h"
#include "M2dPolygonManager.h"
#include "M2dVectorFitter.h"
#include "ParallelFor.h"
#include "UtyDataManager.h"
#include "VectQueryer.h"
#include "VectR2VManager.h"
#include "VectViewControler.h"

namespace {

class TProgressEnd {
 public:
  explicit TProgressEnd(const TRunningProgressProc& aProc) : FProc(aProc) {}
  ~TProgressEnd() {
    try {
      if (FProc) FProc("", 0, nullptr);
    } catch (...) {
      // A failing progress handler must not replace the operation's outcome.
    }
  }
  TProgressEnd(const TProgressEnd&) = delete;
  TProgressEnd& operator=(const TProgressEnd&) = delete;

 private:
  const TRunningProgressProc& FProc;
};

int64_t ProgressStride(int64_t n) { return n / 100 >= 2 ? n / 100 : 2; }

// Every node of the tree in pre-order (a node, then each child subtree in
// list order), the root first.
std::vector<TR2vSymbol*> PreOrder(TR2vSymbol& aRoot) {
  std::vector<TR2vSymbol*> order;
  std::vector<TR2vSymbol*> stack{&aRoot};
  while (!stack.empty()) {
    TR2vSymbol* n = stack.back();
    stack.pop_back();
    order.push_back(n);
    for (TR2vSymbol* c = n->TreeChilds.tail(); c; c = c->prior) stack.push_back(c);
  }
  return order;
}

// ---------------------------------------------------------------- point in ring

// One edge of the even-odd test, with the arithmetic of
// TM2dPolygonManager::IsPtInPolygon_PVecPoint (pi the later point of the
// edge, pj the one before it), so that both give the same answer.
inline bool EdgeCrosses(const TFPoint& pt, const TFPoint& pi, const TFPoint& pj) {
  if ((pi.Y <= pt.Y && pt.Y < pj.Y) || (pj.Y <= pt.Y && pt.Y < pi.Y)) {
    const double x = pi.X + (pj.X - pi.X) / (pj.Y - pi.Y) * (pt.Y - pi.Y);
    return x > pt.X;
  }
  return false;
}

// The distance from pt to the segment from a to b.
inline double SegmentDistance(const TFPoint& pt, const TFPoint& a, const TFPoint& b) {
  double xc = 0.0, yc = 0.0, dist = 0.0, xp = 0.0, yp = 0.0;
  TM2dManager::DistanceL2P(a.X, a.Y, b.X, b.Y, pt.X, pt.Y, xc, yc, dist, xp, yp);
  return dist;
}

// A ring asked many times: its edges bucketed by height. An edge counts for
// a point only when the point's Y lies in [its lower Y, its upper Y), and
// the bucket function is monotone, so every such edge sits in the bucket of
// the point's Y; the others in that bucket fail the exact test. Level edges
// never count and are left out; each joins edges that are in the table.
class TRingIndex {
 public:
  explicit TRingIndex(const lumitra::TVecPointList& aRing) {
    for (const TVecPoint& p : aRing) FPts.push_back(p.XY);
    Build();
  }
  explicit TRingIndex(std::vector<TFPoint>&& aRing) : FPts(std::move(aRing)) { Build(); }

  bool Contains(const TFPoint& pt) const {
    if (FBuckets == 0 || !(pt.Y >= FY0) || !(pt.Y < FY1)) return false;
    const int32_t q = Bucket(pt.Y);
    const std::size_t m = FPts.size();
    bool inside = false;
    for (int32_t i = FStart[q]; i < FStart[q + 1]; ++i) {
      const auto k = static_cast<std::size_t>(FEdges[static_cast<std::size_t>(i)]);
      if (EdgeCrosses(pt, FPts[k], FPts[k == 0 ? m - 1 : k - 1])) inside = !inside;
    }
    return inside;
  }

  // Whether an edge passes within aRadius of pt.
  bool Near(const TFPoint& pt, double aRadius) const {
    const std::size_t m = FPts.size();
    const auto near = [&](std::size_t k) { return SegmentDistance(pt, FPts[k], FPts[k == 0 ? m - 1 : k - 1]) <= aRadius; };
    if (FBuckets == 0) {
      for (std::size_t k = 0; k < m; ++k)
        if (near(k)) return true;
      return false;
    }
    if (!(pt.Y + aRadius >= FY0) || !(pt.Y - aRadius <= FY1)) return false;
    // Edge k runs from point k - 1 to point k; a level edge near pt sits
    // in a run of level edges that starts or ends at an edge in one of the
    // buckets of its height.
    const auto level = [&](std::size_t k) { return FPts[k].Y == FPts[k == 0 ? m - 1 : k - 1].Y; };
    for (int32_t q = Bucket(pt.Y - aRadius), e = Bucket(pt.Y + aRadius); q <= e; ++q)
      for (int32_t i = FStart[q]; i < FStart[q + 1]; ++i) {
        const auto k = static_cast<std::size_t>(FEdges[static_cast<std::size_t>(i)]);
        if (near(k)) return true;
        for (std::size_t j = (k + 1) % m, n = 0; n < m && level(j); j = (j + 1) % m, ++n)
          if (near(j)) return true;
        for (std::size_t j = (k + m - 1) % m, n = 0; n < m && level(j); j = (j + m - 1) % m, ++n)
          if (near(j)) return true;
      }
    return false;
  }

 private:
  void Build() {
    const std::size_t m = FPts.size();
    if (m == 0) return;
    FY0 = FY1 = FPts[0].Y;
    double sumDy = 0.0;
    for (std::size_t k = 0; k < m; ++k) {
      FY0 = std::min(FY0, FPts[k].Y);
      FY1 = std::max(FY1, FPts[k].Y);
      sumDy += std::fabs(FPts[k].Y - FPts[k == 0 ? m - 1 : k - 1].Y);
    }
    const double height = FY1 - FY0;
    if (!(height > 0.0) || !std::isfinite(height) || !std::isfinite(sumDy)) return;  // no edge ever counts
    // About as many buckets as edges, fewer when the ring winds up and down
    // often, so that the table stays near twice the edge count.
    double nb = static_cast<double>(m) * height / std::max(sumDy, height);
    nb = std::clamp(std::floor(nb), 1.0, std::min(static_cast<double>(m), 4194304.0));
    FBuckets = static_cast<int32_t>(nb);
    FScale = FBuckets / height;
    std::vector<int32_t> count(static_cast<std::size_t>(FBuckets) + 1, 0);
    for (std::size_t k = 0; k < m; ++k) {
      const TFPoint& a = FPts[k];
      const TFPoint& b = FPts[k == 0 ? m - 1 : k - 1];
      if (a.Y == b.Y) continue;
      for (int32_t q = Bucket(std::min(a.Y, b.Y)), e = Bucket(std::max(a.Y, b.Y)); q <= e; ++q) ++count[q + 1];
    }
    std::partial_sum(count.begin(), count.end(), count.begin());
    FStart = count;
    FEdges.resize(static_cast<std::size_t>(count.back()));
    for (std::size_t k = 0; k < m; ++k) {
      const TFPoint& a = FPts[k];
      const TFPoint& b = FPts[k == 0 ? m - 1 : k - 1];
      if (a.Y == b.Y) continue;
      for (int32_t q = Bucket(std::min(a.Y, b.Y)), e = Bucket(std::max(a.Y, b.Y)); q <= e; ++q)
        FEdges[static_cast<std::size_t>(count[q]++)] = static_cast<int32_t>(k);
    }
  }

  int32_t Bucket(double y) const {
    const double b = std::floor((y - FY0) * FScale);
    if (!(b >= 0.0)) return 0;
    if (b >= FBuckets - 1) return FBuckets - 1;
    return static_cast<int32_t>(b);
  }

  std::vector<TFPoint> FPts;
  double FY0 = 0.0, FY1 = 0.0, FScale = 0.0;
  int32_t FBuckets = 0;
  std::vector<int32_t> FStart;
  std::vector<int32_t> FEdges;
};

// The point test of a ring asked more than once: a compact copy of its
// points, or the edge table for a long ring.
class TRingTester {
 public:
  explicit TRingTester(const lumitra::TVecPointList& aRing) {
    if (aRing.Count() > 32) {
      FIndex.emplace(aRing);
    } else {
      FPoints.reserve(aRing.Count());
      for (const TVecPoint& p : aRing) FPoints.push_back(p.XY);
    }
  }
  explicit TRingTester(std::vector<TFPoint>&& aRing) {
    if (aRing.size() > 32)
      FIndex.emplace(std::move(aRing));
    else
      FPoints = std::move(aRing);
  }

  bool Contains(const TFPoint& pt) const {
    if (FIndex.has_value()) return FIndex->Contains(pt);
    const std::size_t m = FPoints.size();
    bool inside = false;
    for (std::size_t k = 0; k < m; ++k)
      if (EdgeCrosses(pt, FPoints[k], FPoints[k == 0 ? m - 1 : k - 1])) inside = !inside;
    return inside;
  }

  // Whether an edge passes within aRadius of pt.
  bool Near(const TFPoint& pt, double aRadius) const {
    if (FIndex.has_value()) return FIndex->Near(pt, aRadius);
    const std::size_t m = FPoints.size();
    for (std::size_t k = 0; k < m; ++k)
      if (SegmentDistance(pt, FPoints[k], FPoints[k == 0 ? m - 1 : k - 1]) <= aRadius) return true;
    return false;
  }

 private:
  std::vector<TFPoint> FPoints;
  std::optional<TRingIndex> FIndex;
};

// ---------------------------------------------------------------- box index

// The candidate boxes in grids of cells, one grid per size class: a box goes
// to the finest grid whose cells are at least as large as the box and into
// every cell it overlaps there (at most two by two). A box that holds
// another box holds that box's lower-left corner, so it sits in the cell of
// that corner in its own grid, and it is at least as large, so the grids of
// smaller classes need not be looked at.
class TBoxGrid {
 public:
  struct TItem {
    TFRect Box;
    int32_t Id;
  };

  explicit TBoxGrid(const std::vector<TItem>& aItems) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    FAll = aItems;
    for (const TItem& it : aItems) {
      if (!Finite(it.Box)) {
        FLoose.push_back(it);  // a broken box: looked at by every query
        continue;
      }
      if (!any) {
        x0 = it.Box.Left, y0 = it.Box.Bottom, x1 = it.Box.Right, y1 = it.Box.Top;
        any = true;
      }
      x0 = std::min(x0, it.Box.Left);
      y0 = std::min(y0, it.Box.Bottom);
      x1 = std::max(x1, it.Box.Right);
      y1 = std::max(y1, it.Box.Top);
    }
    if (!any) return;
    FX0 = x0;
    FY0 = y0;
    const double w = std::max(x1 - x0, 0.0), h = std::max(y1 - y0, 0.0);
    const double span = std::max(w, h);
    // The finest cells: about one per box over the whole extent.
    const double n = static_cast<double>(aItems.size());
    double g = std::sqrt(std::max(w, span / n) * std::max(h, span / n) / n);
    if (!(g > 0.0) || !std::isfinite(g)) g = span > 0.0 && std::isfinite(span) ? span : 1.0;
    int32_t levels = 1;
    while (levels < 48 && g * std::ldexp(1.0, levels - 1) < span) ++levels;
    FLevels.resize(static_cast<std::size_t>(levels));
    for (int32_t k = 0; k < levels; ++k) {
      TLevel& L = FLevels[static_cast<std::size_t>(k)];
      L.Cell = g * std::ldexp(1.0, k);
      L.NX = static_cast<int32_t>(std::min(std::floor(w / L.Cell) + 1.0, 1.0e7));
      L.NY = static_cast<int32_t>(std::min(std::floor(h / L.Cell) + 1.0, 1.0e7));
    }
    // Count, then fill (cell lists in item order).
    std::vector<std::pair<int32_t, const TItem*>> placed;
    placed.reserve(aItems.size());
    for (const TItem& it : aItems)
      if (Finite(it.Box)) placed.emplace_back(LevelOf(it.Box), &it);
    for (TLevel& L : FLevels) L.Start.assign(static_cast<std::size_t>(L.NX) * L.NY + 1, 0);
    for (auto& [k, it] : placed) {
      TLevel& L = FLevels[static_cast<std::size_t>(k)];
      ++L.Items;
      ForCells(L, it->Box, [&](std::size_t cell) { ++L.Start[cell + 1]; });
    }
    for (TLevel& L : FLevels) {
      std::partial_sum(L.Start.begin(), L.Start.end(), L.Start.begin());
      L.Entries.resize(static_cast<std::size_t>(L.Start.back()));
    }
    std::vector<std::vector<int32_t>> fill(FLevels.size());
    for (std::size_t k = 0; k < FLevels.size(); ++k)
      fill[k].assign(FLevels[k].Start.begin(), FLevels[k].Start.end() - 1);
    for (auto& [k, it] : placed) {
      TLevel& L = FLevels[static_cast<std::size_t>(k)];
      std::vector<int32_t>& at = fill[static_cast<std::size_t>(k)];
      const auto entry = it;  // clang 14 cannot capture a structured binding in a lambda
      ForCells(L, entry->Box, [&](std::size_t cell) { L.Entries[static_cast<std::size_t>(at[cell]++)] = *entry; });
    }
  }

  // Ids of the boxes that hold aBox, in no particular order.
  void Holding(const TFRect& aBox, std::vector<int32_t>& aIds) const {
    aIds.clear();
    if (AllFinite(aBox) && !Finite(aBox)) {
      // A box turned inside out can lie "inside" boxes far from its
      // corner: every box is looked at.
      for (const TItem& it : FAll)
        if (Holds(it.Box, aBox)) aIds.push_back(it.Id);
      return;
    }
    // A box that is not finite can only lie inside a box that is not
    // finite either.
    for (const TItem& it : FLoose)
      if (Holds(it.Box, aBox)) aIds.push_back(it.Id);
    if (FLevels.empty() || !Finite(aBox)) return;
    for (std::size_t k = static_cast<std::size_t>(LevelOf(aBox)); k < FLevels.size(); ++k) {
      const TLevel& L = FLevels[k];
      if (L.Items == 0) continue;
      const int32_t cx = CellX(L, aBox.Left), cy = CellY(L, aBox.Bottom);
      const std::size_t cell = static_cast<std::size_t>(cy) * static_cast<std::size_t>(L.NX) + cx;
      for (int32_t e = L.Start[cell]; e < L.Start[cell + 1]; ++e) {
        const TItem& it = L.Entries[static_cast<std::size_t>(e)];
        if (Holds(it.Box, aBox)) aIds.push_back(it.Id);
      }
    }
  }

 private:
  struct TLevel {
    double Cell = 1.0;
    int32_t NX = 1, NY = 1;
    int32_t Items = 0;
    std::vector<int32_t> Start;
    std::vector<TItem> Entries;
  };

  static bool AllFinite(const TFRect& b) {
    return std::isfinite(b.Left) && std::isfinite(b.Right) && std::isfinite(b.Bottom) && std::isfinite(b.Top);
  }
  // Finite and the right way round: such boxes live in the grids.
  static bool Finite(const TFRect& b) { return AllFinite(b) && b.Left <= b.Right && b.Bottom <= b.Top; }
  static bool Holds(const TFRect& p, const TFRect& c) {
    return c.Left >= p.Left && c.Right <= p.Right && c.Bottom >= p.Bottom && c.Top <= p.Top;
  }
  // The finest level whose cells are not smaller than the box.
  int32_t LevelOf(const TFRect& b) const {
    const double size = std::max(b.Right - b.Left, b.Top - b.Bottom);
    int32_t k = 0;
    while (k + 1 < static_cast<int32_t>(FLevels.size()) && FLevels[static_cast<std::size_t>(k)].Cell < size) ++k;
    return k;
  }
  int32_t CellX(const TLevel& L, double x) const { return Clamp(std::floor((x - FX0) / L.Cell), L.NX); }
  int32_t CellY(const TLevel& L, double y) const { return Clamp(std::floor((y - FY0) / L.Cell), L.NY); }
  static int32_t Clamp(double v, int32_t n) {
    if (!(v >= 0.0)) return 0;
    if (v >= n - 1) return n - 1;
    return static_cast<int32_t>(v);
  }
  template <class F>
  void ForCells(const TLevel& L, const TFRect& b, const F& f) const {
    const int32_t xa = CellX(L, b.Left), xb = CellX(L, b.Right);
    const int32_t ya = CellY(L, b.Bottom), yb = CellY(L, b.Top);
    for (int32_t y = ya; y <= yb; ++y)
      for (int32_t x = xa; x <= xb; ++x) f(static_cast<std::size_t>(y) * static_cast<std::size_t>(L.NX) + x);
  }

  double FX0 = 0.0, FY0 = 0.0;
  std::vector<TLevel> FLevels;
  std::vector<TItem> FLoose;
  std::vector<TItem> FAll;
};

}  // namespace

// ---------------------------------------------------------------- fitting

void TVectR2VManager::FittingR2vTreeObject(TR2vSymbol& aSymbol, double aPxlTol, bool blPixelArea) {
  TProgressEnd end(FOnRunningProgress);
  FFittedPxlTol = aPxlTol;
  const std::vector<TR2vSymbol*> nodes = PreOrder(aSymbol);
  const auto n = static_cast<int64_t>(nodes.size());
  // Every outline is fitted on its own, so the outlines are shared out
  // among the cores; each thread keeps its marks in scratch of its own.
  const int threads = lumitra::ParallelThreads(n);
  std::vector<lumitra::TFitScratch> scratch(static_cast<std::size_t>(threads));
  lumitra::ParallelFor(
      n, threads, ProgressStride(n),
      [&](int64_t k, int slot) {
        TR2vSymbol& node = *nodes[static_cast<std::size_t>(k)];
        TM2dManager::Release_VecPointList(node.R2VPoints);
        int32_t pixelNum = 0, pointNum = 0;
        lumitra::TFitScratch* own = threads > 1 ? &scratch[static_cast<std::size_t>(slot)] : nullptr;
        if (blPixelArea)
          TM2dVectorFitter::FitPixelAreaOutline_LeastSquare(node.R2VPxls, aPxlTol, node.R2VPoints, pixelNum,
                                                            pointNum, own);
        else
          TM2dVectorFitter::FitPolyLines_LeastSquare(node.R2VPxls, aPxlTol, node.R2VPoints, pixelNum, pointNum, own);
      },
      [&](int64_t k) { Progress("FitTrees..", k, n + 1); });
}

// ---------------------------------------------------------------- nesting

void TVectR2VManager::LayerR2vTreeObject(TR2vSymbol& aPolygons, bool aStartWithIsland) {
  TProgressEnd end(FOnRunningProgress);
  lumitra::TR2vSymbolList& list = aPolygons.TreeChilds;

  // What the nesting reads of each outline, gathered in one pass over the
  // nodes (which lie scattered in memory).
  struct TOutline {
    double Top;  // the sort key
    TR2vSymbol* Node;
    TFRect Box;
    TFPoint First;  // the point that must lie inside the parent
    bool Fitted;    // has fitted points: can hold a point
    bool Seeks;     // not empty and fitted: looks for a parent
  };
  std::vector<TOutline> outlines;
  outlines.reserve(list.Count());
  for (TR2vSymbol& s : list) {
    const bool fitted = !s.R2VPoints.IsEmpty();
    // The first traced pixel's centre: the first fitted point of a fit of
    // the pixel centres, and a point inside the region for a fit of the
    // outline around the pixels, whose points lie on the region's edge,
    // where the edge of a frame one pixel wide around it may pass too.
    const TFPoint first = !s.R2VPxls.IsEmpty() ? s.R2VPxls.First() : (fitted ? s.R2VPoints.head()->XY : ZeroFPoint);
    outlines.push_back(TOutline{s.R2VMinMax.Top, &s, s.R2VMinMax, first, fitted,
                                fitted && !TVectQueryer::IsEmpty_TR2vSymbol(s)});
  }
  // The list's own sort by the lowest row (the quicksort of
  // IncSortDataByDoubleMember_LinkList), run over these records: the same
  // sort on the same keys gives the same order, equal keys included.
  lumitra::TPointerList<TOutline> sorted;
  sorted.reserve(outlines.size());
  for (TOutline& o : outlines) sorted.push_back(&o);
  TUtyDataManager::IncSortDataByDoubleMember(sorted, &TOutline::Top);
  std::vector<TR2vSymbol*> nodes;
  nodes.reserve(sorted.size());
  for (const TOutline* o : sorted) nodes.push_back(o->Node);
  list.Relink(nodes);
  const auto n = static_cast<int32_t>(nodes.size());

  // Only outlines with fitted points can hold a point, so only those are
  // candidates.
  std::vector<TBoxGrid::TItem> items;
  for (int32_t i = 0; i < n; ++i)
    if (sorted[static_cast<std::size_t>(i)]->Fitted) items.push_back(TBoxGrid::TItem{sorted[static_cast<std::size_t>(i)]->Box, i});
  const TBoxGrid grid(items);
  items = {};

  // A ring is walked as a list the first time it is asked, through a
  // tester from the second time on.
  std::vector<uint8_t> asked(static_cast<std::size_t>(n), 0);
  std::vector<int32_t> testerOf(static_cast<std::size_t>(n), -1);
  std::vector<TRingTester> testers;
  //
  // A fitted ring strays from its region's edge by up to the fit's
  // tolerance, so a point that close to it (the pixel of a hole one pixel
  // wide in a thin diagonal stroke, whose corner the stroke's edge passes)
  // may fall on the wrong side of it, and the outline would go to another
  // parent. Where a point lies that near a ring, the outline around the
  // parent's traced pixels (the region's very edge) decides; the same
  // walk-then-tester scheme keeps a parent asked often cheap.
  const double nearRadius = FFittedPxlTol + 1.0;
  auto fittedContains = [&](int32_t j, const TFPoint& pt, bool& aNear) {
    const auto uj = static_cast<std::size_t>(j);
    if (testerOf[uj] >= 0) {
      const TRingTester& t = testers[static_cast<std::size_t>(testerOf[uj])];
      aNear = t.Near(pt, nearRadius);
      return t.Contains(pt);
    }
    const lumitra::TVecPointList& ring = nodes[uj]->R2VPoints;
    if (asked[uj] == 0) {
      asked[uj] = 1;
      bool inside = false;
      aNear = false;
      const TFPoint* prior = ring.tail() ? &ring.tail()->XY : nullptr;
      for (const TVecPoint& p : ring) {
        if (EdgeCrosses(pt, p.XY, *prior)) inside = !inside;
        if (!aNear && SegmentDistance(pt, p.XY, *prior) <= nearRadius) aNear = true;
        prior = &p.XY;
      }
      return inside;
    }
    testerOf[uj] = static_cast<int32_t>(testers.size());
    testers.emplace_back(ring);
    aNear = testers.back().Near(pt, nearRadius);
    return testers.back().Contains(pt);
  };
  // Few rings are asked this way: their state (walked once, or the index
  // of their tester) is kept by ring number.
  std::unordered_map<int32_t, int32_t> edgeState;
  std::vector<TRingTester> edgeTesters;
  // The answer of the outline around ring j's pixels; aFitted where the
  // pixels give no such outline (none kept, or not a closed walk).
  auto edgeContains = [&](int32_t j, const TFPoint& pt, bool aFitted) {
    const auto state = edgeState.find(j);
    if (state != edgeState.end() && state->second >= 0)
      return edgeTesters[static_cast<std::size_t>(state->second)].Contains(pt);
    const lumitra::TPixelChain& pixels = nodes[static_cast<std::size_t>(j)]->R2VPxls;
    if (pixels.IsEmpty()) return aFitted;
    const lumitra::TPixelAreaOutline outline(pixels);
    if (!outline.Valid()) return aFitted;
    if (state == edgeState.end()) {
      edgeState.emplace(j, -1);
      bool inside = false;
      bool started = false;
      TFPoint prior{};
      outline.ForEach([&](const TFPoint& corner, bool) {
        if (started && EdgeCrosses(pt, corner, prior)) inside = !inside;
        started = true;
        prior = corner;
      });
      return inside;
    }
    std::vector<TFPoint> corners;
    outline.ForEach([&](const TFPoint& corner, bool) { corners.push_back(corner); });
    corners.pop_back();  // the first corner again: the ring closes by itself
    state->second = static_cast<int32_t>(edgeTesters.size());
    edgeTesters.emplace_back(std::move(corners));
    return edgeTesters.back().Contains(pt);
  };
  auto contains = [&](int32_t j, const TFPoint& pt) {
    bool near = false;
    const bool fitted = fittedContains(j, pt, near);
    return near ? edgeContains(j, pt, fitted) : fitted;
  };

  std::vector<int32_t> parent(static_cast<std::size_t>(n), -1);
  std::vector<int32_t> candidates;
  for (int32_t i = 0; i < n; ++i) {
    const TOutline& c = *sorted[static_cast<std::size_t>(i)];
    if (!c.Seeks) continue;
    grid.Holding(c.Box, candidates);
    std::sort(candidates.begin(), candidates.end());
    for (int32_t j : candidates) {
      if (j <= i) continue;
      if (contains(j, c.First)) {
        parent[static_cast<std::size_t>(i)] = j;
        break;
      }
    }
  }
  testers.clear();
  edgeTesters.clear();

  // Walk the sorted list: a placed outline goes to the end of its parent's
  // children; the parent, later in the list, is still unplaced then and
  // carries it along when it is placed itself. The nodes themselves move
  // (no copies: a traced picture has hundreds of thousands of them).
  const int64_t stride = ProgressStride(n);
  std::vector<std::unique_ptr<TR2vSymbol>> owned = list.TakeNodes();
  for (int32_t i = 0; i < n; ++i) {
    if (i % stride == 0) Progress("LyrTrees..", i, static_cast<int64_t>(n) + 1);
    std::unique_ptr<TR2vSymbol>& c = owned[static_cast<std::size_t>(i)];
    const int32_t p = parent[static_cast<std::size_t>(i)];
    if (p >= 0)
      nodes[static_cast<std::size_t>(p)]->TreeChilds.Adopt(std::move(c));
    else
      list.Adopt(std::move(c));
  }

  // Marking. Top-level outlines of the root's colour (the background) are
  // holes without aStartWithIsland; a top-level outline of another colour
  // is artwork that the background wraps (it touches the border) and stays
  // an island.
  const TColor rootColor = aPolygons.R2vFill.InnColor & 0xFFFFFF;
  std::vector<std::pair<TR2vSymbol*, int32_t>> work;
  for (TR2vSymbol& c : list) {
    int32_t depth = 0;
    if (!aStartWithIsland) depth = (c.R2vFill.InnColor & 0xFFFFFF) == rootColor ? 1 : 0;
    work.emplace_back(&c, depth);
  }
  while (!work.empty()) {
    auto [node, depth] = work.back();
    work.pop_back();
    node->R2vIslandHole = depth % 2 == 1 ? ihHole : ihIsland;
    for (TR2vSymbol& c : node->TreeChilds) work.emplace_back(&c, depth + 1);
  }
}

// ---------------------------------------------------------------- world coordinates

void TVectR2VManager::CanvasToRealXY(const TVectView& aVecView, TR2vSymbol& aSymbol, const TFPoint* pRealShiftXY) {
  // Without a scale the view maps nothing (the conversion would leave its
  // result undefined).
  if (TM2dQueryer::IsEqual_Double(aVecView.ScaleCanvasDivReal, 0.0)) return;
  const TFPoint shift = pRealShiftXY ? *pRealShiftXY : ZeroFPoint;
  // Every point on its own: the outlines are shared out among the cores.
  const std::vector<TR2vSymbol*> nodes = PreOrder(aSymbol);
  const auto n = static_cast<int64_t>(nodes.size());
  lumitra::ParallelFor(
      n, lumitra::ParallelThreads(n), n,
      [&](int64_t k, int) {
        for (TVecPoint& p : nodes[static_cast<std::size_t>(k)]->R2VPoints) {
          TFPoint r = p.XY;
          TVectViewControler::CanvasToRealXY_TFPoint(aVecView, p.XY.X, p.XY.Y, r);
          p.XY = TM2dManager::FPoint(r.X + shift.X, r.Y + shift.Y);
        }
      },
      [](int64_t) {});
}

void TVectR2VManager::FlipY(TR2vSymbol& aSymbol, const double* pFlipCY) {
  for (TR2vSymbol* node : PreOrder(aSymbol))
    for (TVecPoint& p : node->R2VPoints) p.XY.Y = pFlipCY ? 2.0 * *pFlipCY - p.XY.Y : -p.XY.Y;
}

void TVectR2VManager::FlatenR2vTreeObject(TR2vSymbol&, TConstFPoints&, int32_t& ptNum) { ptNum = 0; }
