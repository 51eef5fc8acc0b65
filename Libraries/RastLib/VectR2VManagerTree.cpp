// The outline-tree operations of TVectR2VManager: fitting, nesting into
// islands and holes, world coordinates, mirroring.
//
// Nesting places each outline under the first outline after it (in the
// order of their lowest pixel rows) whose box holds its box and whose
// fitted ring holds its first traced pixel (the outline around the ring's
// traced pixels decides for a pixel that near the ring that the fit may
// have put it on the wrong side). Comparing every outline with
// every later one is quadratic; here the candidates come from grids of the
// boxes by size class, read in list order from the outline on and only up
// to the parent (an outline inside hundreds of nested rings does not list
// them all). Rings asked many times answer through tables: whether a point
// is near through a grid of their edges, the fitted ring's point test
// through its edges by height (asked only when the traced edge does not
// decide), the traced edge's test through the sorted sides of each pixel
// row. The parents are exactly those of the pairwise walk.
#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <type_traits>
#include <vector>

#include "HugePages.h"
#include "M2dManager.h"
#include "M2dPixelAreaOutline.h"
#include "M2dPolygonManager.h"
#include "M2dVectorFitter.h"
#include "ParallelFor.h"
#include "UtyDataManager.h"
#include "VectQueryer.h"
#include "VectR2vTreeWalk.h"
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

// aBody(k) for every k below n, each on its own, on one thread for each
// aPerThread of them (at least), without progress reports. The passes over
// the outline nodes that fill one slot of an array per node use it with
// many a thread: reaching the nodes (spread over the heap) is most of
// their cost.
constexpr int64_t NodesPerThread = 65536;
template <class TBody>
void ForEachIndex(std::size_t n, int64_t aPerThread, const TBody& aBody) {
  const auto count = static_cast<int64_t>(n);
  lumitra::ParallelFor(
      count, lumitra::ParallelThreads(count, aPerThread), count,
      [&](int64_t k, int) { aBody(static_cast<std::size_t>(k)); }, [](int64_t) {});
}

// The large arrays of one pass over millions of outlines: what the pass
// frees goes back to the system before the next stage grows.
template <class T>
using TScratch = std::vector<T, lumitra::TScratchAllocator<T>>;
using TPlaces = TScratch<uint32_t>;

// Every node of the tree in pre-order (a node, then each child subtree in
// list order), the root first.
TScratch<TR2vSymbol*> PreOrder(TR2vSymbol& aRoot) {
  std::size_t count = 0;
  lumitra::ForEachR2vNodeInPreOrder(aRoot, [&](TR2vSymbol&) { ++count; });
  TScratch<TR2vSymbol*> order;
  order.reserve(count);
  lumitra::ForEachR2vNodeInPreOrder(aRoot, [&](TR2vSymbol& n) { order.push_back(&n); });
  return order;
}

// The place of each outline of aList (in list order) after the list's sort
// by the lowest row. The quicksort runs over keys that carry the row and
// the outline's place: the same sort on the same keys gives the same order,
// equal keys included (what rides along with a key is never compared). The
// rows go into a TTop: a float where every row is a float exactly (pixel
// rows and half rows are), which orders them as their doubles do and makes
// a key of 8 bytes instead of 12; a picture of millions of dots has as many
// keys. Empty when a row is not a TTop exactly (a NaN is none).
template <class TTop>
TPlaces SortedPlaces(const lumitra::TR2vSymbolList& aList) {
#pragma pack(push, 4)
  struct TKey {
    TTop Top;
    uint32_t At;
  };
#pragma pack(pop)
  static_assert(sizeof(TKey) == sizeof(TTop) + sizeof(uint32_t));
  TScratch<TKey> keys;
  keys.reserve(aList.Count());
  for (const TR2vSymbol& s : aList) {
    const auto top = static_cast<TTop>(s.R2VMinMax.Top);
    if constexpr (!std::is_same_v<TTop, double>)
      if (!(static_cast<double>(top) == s.R2VMinMax.Top)) return {};
    keys.push_back(TKey{top, static_cast<uint32_t>(keys.size())});
  }
  if (keys.size() > 1)
    lumitra::uty_detail::QuickSort(keys, 0, static_cast<std::ptrdiff_t>(keys.size()) - 1,
                                   [](const TKey& k) { return k.Top; }, lumitra::uty_detail::Ascending{});
  TPlaces sortedPlace(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) sortedPlace[keys[k].At] = static_cast<uint32_t>(k);
  return sortedPlace;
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

  // Whether an edge passes within aRadius of pt: the edges listed in the
  // cells of a grid over the ring that the square around pt (a hair wider)
  // touches, every edge in each cell its box touches; an edge within
  // aRadius touches that square, so these are all the edges that can
  // answer, and each answers by the same distance as a walk of the ring.
  bool Near(const TFPoint& pt, double aRadius) const {
    const std::size_t m = FPts.size();
    const auto near = [&](std::size_t k) { return SegmentDistance(pt, FPts[k], FPts[k == 0 ? m - 1 : k - 1]) <= aRadius; };
    for (int32_t k : FLongEdges)
      if (near(static_cast<std::size_t>(k))) return true;
    if (FCellsX == 0) {
      for (std::size_t k = 0; k < m; ++k)
        if (near(k)) return true;
      return false;
    }
    const double reach = aRadius + (std::fabs(aRadius) + std::fabs(pt.X) + std::fabs(pt.Y) + 1.0) * 1e-9;
    if (!(pt.X + reach >= FX0) || !(pt.X - reach <= FX1) || !(pt.Y + reach >= FY0) || !(pt.Y - reach <= FY1))
      return false;
    const int32_t xa = GridX(pt.X - reach), xb = GridX(pt.X + reach);
    const int32_t ya = GridY(pt.Y - reach), yb = GridY(pt.Y + reach);
    for (int32_t y = ya; y <= yb; ++y)
      for (int32_t x = xa; x <= xb; ++x) {
        const std::size_t cell = static_cast<std::size_t>(y) * static_cast<std::size_t>(FCellsX) + x;
        for (int32_t i = FCellStart[cell]; i < FCellStart[cell + 1]; ++i)
          if (near(static_cast<std::size_t>(FCellEdges[static_cast<std::size_t>(i)]))) return true;
      }
    return false;
  }

 private:
  void Build() {
    const std::size_t m = FPts.size();
    if (m == 0) return;
    BuildGrid();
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

  // The grid of the edges for Near: cells about as many as the edges;
  // an edge whose box spans more than a few cells is asked every time.
  void BuildGrid() {
    const std::size_t m = FPts.size();
    FX0 = FX1 = FPts[0].X;
    FY0 = FY1 = FPts[0].Y;
    for (const TFPoint& p : FPts) {
      FX0 = std::min(FX0, p.X);
      FX1 = std::max(FX1, p.X);
      FY0 = std::min(FY0, p.Y);
      FY1 = std::max(FY1, p.Y);
    }
    const double w = FX1 - FX0, h = FY1 - FY0;
    if (!std::isfinite(w) || !std::isfinite(h)) return;  // Near walks the ring
    double cell = std::sqrt(w * h / static_cast<double>(m));
    if (!(cell > 0.0)) cell = std::max(w, h) / static_cast<double>(m);
    if (!(cell > 0.0) || !std::isfinite(cell)) return;
    FCell = cell;
    FCellsX = static_cast<int32_t>(std::min(std::floor(w / cell) + 1.0, 4096.0));
    FCellsY = static_cast<int32_t>(std::min(std::floor(h / cell) + 1.0, 4096.0));
    std::vector<int32_t> count(static_cast<std::size_t>(FCellsX) * FCellsY + 1, 0);
    const auto forCells = [&](std::size_t k, const auto& f) {
      const TFPoint& a = FPts[k];
      const TFPoint& b = FPts[k == 0 ? m - 1 : k - 1];
      const int32_t xa = GridX(std::min(a.X, b.X)), xb = GridX(std::max(a.X, b.X));
      const int32_t ya = GridY(std::min(a.Y, b.Y)), yb = GridY(std::max(a.Y, b.Y));
      if (static_cast<int64_t>(xb - xa + 1) * (yb - ya + 1) > 16) return false;
      for (int32_t y = ya; y <= yb; ++y)
        for (int32_t x = xa; x <= xb; ++x) f(static_cast<std::size_t>(y) * static_cast<std::size_t>(FCellsX) + x);
      return true;
    };
    for (std::size_t k = 0; k < m; ++k)
      if (!forCells(k, [&](std::size_t c) { ++count[c + 1]; })) FLongEdges.push_back(static_cast<int32_t>(k));
    std::partial_sum(count.begin(), count.end(), count.begin());
    FCellStart = count;
    FCellEdges.resize(static_cast<std::size_t>(count.back()));
    for (std::size_t k = 0; k < m; ++k)
      forCells(k, [&](std::size_t c) { FCellEdges[static_cast<std::size_t>(count[c]++)] = static_cast<int32_t>(k); });
  }
  int32_t GridX(double x) const { return GridClamp(std::floor((x - FX0) / FCell), FCellsX); }
  int32_t GridY(double y) const { return GridClamp(std::floor((y - FY0) / FCell), FCellsY); }
  static int32_t GridClamp(double v, int32_t n) {
    if (!(v >= 0.0)) return 0;
    if (v >= n - 1) return n - 1;
    return static_cast<int32_t>(v);
  }

  std::vector<TFPoint> FPts;
  double FX0 = 0.0, FX1 = 0.0, FCell = 1.0;
  int32_t FCellsX = 0, FCellsY = 0;
  std::vector<int32_t> FCellStart, FCellEdges, FLongEdges;
  double FY0 = 0.0, FY1 = 0.0, FScale = 0.0;
  int32_t FBuckets = 0;
  std::vector<int32_t> FStart;
  std::vector<int32_t> FEdges;
};

// The point test of a ring asked more than once: a compact copy of its
// points, or the edge table for a long ring.
class TRingTester {
 public:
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

// The point test of an outline around pixels' area, asked many times: its
// corners lie on half pixels and its edges run along the pixel sides, so
// for a point on a pixel row (a whole Y) the vertical edges crossing that
// row decide, and edge k of the even-odd test above counts exactly when its
// X lies right of the point. Each row keeps the X of its crossing edges,
// sorted, and the test is one binary search; the rows together hold as many
// entries as the outline has vertical pixel sides. A ring of any other
// shape, or a point between rows, takes the general tester.
class TPixelRingTester {
 public:
  explicit TPixelRingTester(std::vector<TFPoint>&& aRing) {
    if (!Build(aRing)) FGeneral.emplace(std::move(aRing));
  }

  bool Contains(const TFPoint& pt) const {
    if (FGeneral.has_value()) return FGeneral->Contains(pt);
    if (!(pt.Y == std::floor(pt.Y))) return FallbackContains(pt);
    if (!(pt.Y >= FRow0) || !(pt.Y < FRow0 + static_cast<double>(FStart.size() - 1))) return false;
    const auto r = static_cast<std::size_t>(pt.Y - FRow0);
    const auto b = FXs.begin() + FStart[r], e = FXs.begin() + FStart[r + 1];
    return (e - std::upper_bound(b, e, pt.X)) % 2 == 1;
  }

 private:
  static bool Half(double v) { return std::isfinite(v) && v - std::floor(v) == 0.5; }

  bool Build(const std::vector<TFPoint>& aRing) {
    const std::size_t m = aRing.size();
    if (m < 4) return false;
    double y0 = aRing[0].Y, y1 = aRing[0].Y;
    for (std::size_t k = 0; k < m; ++k) {
      const TFPoint& a = aRing[k];
      const TFPoint& b = aRing[k == 0 ? m - 1 : k - 1];
      if (!Half(a.X) || !Half(a.Y) || (a.X != b.X && a.Y != b.Y)) return false;
      y0 = std::min(y0, a.Y);
      y1 = std::max(y1, a.Y);
    }
    if (y1 - y0 > 1.0e7) return false;
    FRow0 = y0 + 0.5;  // the first whole row inside the ring's height
    const auto rows = static_cast<std::size_t>(y1 - y0);
    std::vector<int32_t> count(rows + 1, 0);
    const auto forRows = [&](const TFPoint& a, const TFPoint& b, const auto& f) {
      if (a.X != b.X) return;  // a level edge never counts
      const double lo = std::min(a.Y, b.Y), hi = std::max(a.Y, b.Y);
      for (auto r = static_cast<std::size_t>(lo + 0.5 - FRow0), e = static_cast<std::size_t>(hi + 0.5 - FRow0); r < e;
           ++r)
        f(r, a.X);
    };
    for (std::size_t k = 0; k < m; ++k)
      forRows(aRing[k], aRing[k == 0 ? m - 1 : k - 1], [&](std::size_t r, double) { ++count[r + 1]; });
    std::partial_sum(count.begin(), count.end(), count.begin());
    FStart = count;
    FXs.resize(static_cast<std::size_t>(count.back()));
    for (std::size_t k = 0; k < m; ++k)
      forRows(aRing[k], aRing[k == 0 ? m - 1 : k - 1],
              [&](std::size_t r, double x) { FXs[static_cast<std::size_t>(count[r]++)] = x; });
    for (std::size_t r = 0; r < rows; ++r) std::sort(FXs.begin() + FStart[r], FXs.begin() + FStart[r + 1]);
    FPts = aRing;
    return true;
  }

  // A point between rows: the plain even-odd walk.
  bool FallbackContains(const TFPoint& pt) const {
    const std::size_t m = FPts.size();
    bool inside = false;
    for (std::size_t k = 0; k < m; ++k)
      if (EdgeCrosses(pt, FPts[k], FPts[k == 0 ? m - 1 : k - 1])) inside = !inside;
    return inside;
  }

  double FRow0 = 0.0;
  std::vector<int32_t> FStart;
  std::vector<double> FXs;
  std::vector<TFPoint> FPts;
  std::optional<TRingTester> FGeneral;
};

// ---------------------------------------------------------------- box index

// The candidate boxes in grids of cells, one grid per size class: a box goes
// to the finest grid whose cells are at least as large as the box and into
// every cell it overlaps there (at most two by two). A box that holds
// another box holds that box's lower-left corner, so it sits in the cell of
// that corner in its own grid, and it is at least as large, so the grids of
// smaller classes need not be looked at. The ids are places 0 .. n - 1,
// the boxes are kept by id, and a cell lists the ids of its boxes in
// increasing order (four bytes an entry: a picture of one-pixel shapes puts
// millions of boxes into the grids).
class TBoxGrid {
 public:
  // The boxes are those of aNodes[id] (R2VMinMax) for the ids whose
  // aCandidate is not 0; both arrays are read, not copied, and must outlive
  // the grid. The boxes are read from the nodes, not kept: a picture of
  // one-pixel shapes has millions of them.
  TBoxGrid(const TScratch<TR2vSymbol*>& aNodes, const TScratch<uint8_t>& aCandidate)
      : FNodes(aNodes), FCandidate(aCandidate) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    std::size_t count = 0;
    for (std::size_t id = 0; id < aNodes.size(); ++id) {
      if (!aCandidate[id]) continue;
      ++count;
      const TFRect& b = BoxOf(id);
      if (!Finite(b)) {
        FLoose.push_back(static_cast<int32_t>(id));  // a broken box: looked at by every query
        continue;
      }
      if (!any) {
        x0 = b.Left, y0 = b.Bottom, x1 = b.Right, y1 = b.Top;
        any = true;
      }
      x0 = std::min(x0, b.Left);
      y0 = std::min(y0, b.Bottom);
      x1 = std::max(x1, b.Right);
      y1 = std::max(y1, b.Top);
    }
    if (!any) return;
    FX0 = x0;
    FY0 = y0;
    const double w = std::max(x1 - x0, 0.0), h = std::max(y1 - y0, 0.0);
    const double span = std::max(w, h);
    // The finest cells: about one for every four boxes over the whole
    // extent (a cell's list is read from the first id above the asking
    // outline's, and a cell of its own for every box of a picture of
    // millions of dots would cost more memory than the few more boxes a
    // query reads).
    const double n = static_cast<double>(count);
    double g = 2.0 * std::sqrt(std::max(w, span / n) * std::max(h, span / n) / n);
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
    // Count, then fill (cell lists in id order).
    const auto forPlaced = [&](const auto& f) {
      for (std::size_t id = 0; id < FNodes.size(); ++id) {
        if (!aCandidate[id]) continue;
        const TFRect& b = BoxOf(id);
        if (Finite(b)) f(static_cast<int32_t>(id), b);
      }
    };
    // A level gets its cells with its first box: boxes of one size (a
    // picture of dots) fill one level, and the others are never asked.
    forPlaced([&](int32_t, const TFRect& b) {
      TLevel& L = FLevels[static_cast<std::size_t>(LevelOf(b))];
      if (L.Items++ == 0) L.Start.assign(static_cast<std::size_t>(L.NX) * L.NY + 1, 0);
      ForCells(L, b, [&](std::size_t cell) { ++L.Start[cell + 1]; });
    });
    for (TLevel& L : FLevels) {
      if (L.Items == 0) continue;
      std::partial_sum(L.Start.begin(), L.Start.end(), L.Start.begin());
      L.Entries.resize(static_cast<std::size_t>(L.Start.back()));
    }
    // Each level's fill positions are its starts, moved on as entries go in
    // and moved back one cell afterwards.
    forPlaced([&](int32_t id, const TFRect& b) {
      TLevel& L = FLevels[static_cast<std::size_t>(LevelOf(b))];
      ForCells(L, b, [&](std::size_t cell) { L.Entries[static_cast<std::size_t>(L.Start[cell]++)] = id; });
    });
    for (TLevel& L : FLevels) {
      if (L.Items == 0) continue;
      for (std::size_t c = L.Start.size() - 1; c > 0; --c) L.Start[c] = L.Start[c - 1];
      L.Start[0] = 0;
    }
  }

  // Calls aVisit(id) for the boxes that hold aBox with an id above aAfter,
  // in increasing id order, until aVisit returns true. The cell lists are
  // in id order already, so the lists of the cells asked (one a level) are
  // merged as they are read, from their first id above aAfter: an outline
  // inside hundreds of nested boxes reads them only up to its parent.
  template <class TVisit>
  void HoldingInOrder(const TFRect& aBox, int32_t aAfter, const TVisit& aVisit) const {
    if (AllFinite(aBox) && !Finite(aBox)) {
      // A box turned inside out can lie "inside" boxes far from its
      // corner: every box is looked at, in id order.
      for (std::size_t id = static_cast<std::size_t>(aAfter + 1); id < FNodes.size(); ++id)
        if (FCandidate[id] && HoldsBox(id, aBox) && aVisit(static_cast<int32_t>(id))) return;
      return;
    }
    // The runs to merge: the boxes that are not finite (a box that is not
    // finite can only lie inside one of those), then one cell a level.
    struct TRun {
      const int32_t* At;
      const int32_t* End;
    };
    TRun runs[64];
    int32_t nRuns = 0;
    const auto addRun = [&](const int32_t* b, const int32_t* e) {
      b = std::upper_bound(b, e, aAfter);
      if (b != e) runs[nRuns++] = TRun{b, e};
    };
    addRun(FLoose.data(), FLoose.data() + FLoose.size());
    if (!FLevels.empty() && Finite(aBox)) {
      for (std::size_t k = static_cast<std::size_t>(LevelOf(aBox)); k < FLevels.size(); ++k) {
        const TLevel& L = FLevels[k];
        if (L.Items == 0) continue;
        const int32_t cx = CellX(L, aBox.Left), cy = CellY(L, aBox.Bottom);
        const std::size_t cell = static_cast<std::size_t>(cy) * static_cast<std::size_t>(L.NX) + cx;
        const int32_t* base = L.Entries.data();
        addRun(base + L.Start[cell], base + L.Start[cell + 1]);
      }
    }
    while (nRuns > 0) {
      int32_t best = 0;
      for (int32_t r = 1; r < nRuns; ++r)
        if (*runs[r].At < *runs[best].At) best = r;
      const int32_t id = *runs[best].At;
      if (++runs[best].At == runs[best].End) runs[best] = runs[--nRuns];
      if (HoldsBox(static_cast<std::size_t>(id), aBox) && aVisit(id)) return;
    }
  }

 private:
  struct TLevel {
    double Cell = 1.0;
    int32_t NX = 1, NY = 1;
    int32_t Items = 0;
    TScratch<int32_t> Start;
    TScratch<int32_t> Entries;  // ids
  };

  static bool AllFinite(const TFRect& b) {
    return std::isfinite(b.Left) && std::isfinite(b.Right) && std::isfinite(b.Bottom) && std::isfinite(b.Top);
  }
  // Finite and the right way round: such boxes live in the grids.
  static bool Finite(const TFRect& b) { return AllFinite(b) && b.Left <= b.Right && b.Bottom <= b.Top; }
  static bool Holds(const TFRect& p, const TFRect& c) {
    return c.Left >= p.Left && c.Right <= p.Right && c.Bottom >= p.Bottom && c.Top <= p.Top;
  }
  const TFRect& BoxOf(std::size_t aId) const { return FNodes[aId]->R2VMinMax; }
  // Whether candidate aId's box holds aBox.
  bool HoldsBox(std::size_t aId, const TFRect& aBox) const { return Holds(BoxOf(aId), aBox); }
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

  const TScratch<TR2vSymbol*>& FNodes;
  const TScratch<uint8_t>& FCandidate;
  double FX0 = 0.0, FY0 = 0.0;
  std::vector<TLevel> FLevels;
  std::vector<int32_t> FLoose;  // ids in order
};

// Testers of rings, built for a ring on its second ask, shared by the
// threads that ask: Get(k, make) gives ring k's tester, or null for "walk
// the ring yourself" (its first ask, or while another thread builds its
// tester). Per ring one 32-bit state; the testers lie in chunks listed in a
// table that never moves, each chunk and each tester written before the
// state that names it is published, so that a reader needs no lock.
template <class TTester>
class TSharedTesters {
 public:
  explicit TSharedTesters(std::size_t aRings)
      : FState(static_cast<int32_t>(aRings)), FChunks((aRings + ChunkSize - 1) / ChunkSize) {}

  // Ring k's tester when it is built, else null.
  const TTester* Built(std::size_t aRing) const {
    const int32_t v = State(aRing).load(std::memory_order_acquire);
    return v >= FirstIndex ? At(v - FirstIndex) : nullptr;
  }

  template <class TMake>
  const TTester* Get(std::size_t aRing, const TMake& aMake) {
    const std::atomic_ref<int32_t> state = State(aRing);
    int32_t v = state.load(std::memory_order_acquire);
    if (v >= FirstIndex) return At(v - FirstIndex);
    if (v == NeverAsked) {
      state.compare_exchange_strong(v, AskedOnce, std::memory_order_relaxed);
      return nullptr;
    }
    if (v != AskedOnce || !state.compare_exchange_strong(v, Building, std::memory_order_relaxed)) return nullptr;
    std::unique_ptr<const TTester> made = aMake();
    const std::lock_guard<std::mutex> guard(FLock);
    const std::size_t k = FCount++;
    std::unique_ptr<TChunk>& chunk = FChunks[k / ChunkSize];
    if (!chunk) chunk = std::make_unique<TChunk>();
    const TTester* tester = ((*chunk)[k % ChunkSize] = std::move(made)).get();
    state.store(static_cast<int32_t>(k) + FirstIndex, std::memory_order_release);
    return tester;
  }

  // Frees every tester and the states.
  void Clear() {
    FState = lumitra::TConstArray<int32_t>(0);
    std::vector<std::unique_ptr<TChunk>>().swap(FChunks);
  }

 private:
  static constexpr std::size_t ChunkSize = 4096;
  using TChunk = std::array<std::unique_ptr<const TTester>, ChunkSize>;
  // A state: never asked, asked once, a tester being built, or FirstIndex
  // plus the tester's number.
  static constexpr int32_t NeverAsked = 0, AskedOnce = 1, Building = 2, FirstIndex = 3;

  std::atomic_ref<int32_t> State(std::size_t aRing) const {
    return std::atomic_ref<int32_t>(FState[static_cast<std::ptrdiff_t>(aRing)]);
  }

  const TTester* At(int32_t k) const {
    const auto uk = static_cast<std::size_t>(k);
    return (*FChunks[uk / ChunkSize])[uk % ChunkSize].get();
  }

  // Zero (NeverAsked) from the start without being written: only the pages
  // of the rings asked cost memory, and a picture of lone dots asks none.
  mutable lumitra::TConstArray<int32_t> FState;
  std::vector<std::unique_ptr<TChunk>> FChunks;
  std::mutex FLock;
  std::size_t FCount = 0;  // testers built
};

}  // namespace

// ---------------------------------------------------------------- fitting

void TVectR2VManager::FittingR2vTreeObject(TR2vSymbol& aSymbol, double aPxlTol, bool blPixelArea) {
  FittingR2vTreeObject(aSymbol, aPxlTol, blPixelArea, {});
}

void TVectR2VManager::FittingR2vTreeObject(TR2vSymbol& aSymbol, double aPxlTol, bool blPixelArea,
                                           const std::function<void(TR2vSymbol&)>& aAfterFit) {
  TProgressEnd end(FOnRunningProgress);
  FFittedPxlTol = aPxlTol;
  const TScratch<TR2vSymbol*> nodes = PreOrder(aSymbol);
  const auto n = static_cast<int64_t>(nodes.size());
  // Every outline is fitted on its own, so the outlines are shared out
  // among the cores; each thread keeps its marks in scratch of its own.
  const int threads = lumitra::ParallelThreads(n);
  std::vector<lumitra::TFitScratch> scratch(static_cast<std::size_t>(threads));
  lumitra::ParallelFor(
      n, threads, ProgressStride(n),
      [&](int64_t k, int slot) {
        TR2vSymbol& node = *nodes[static_cast<std::size_t>(k)];
        node.R2VPoints.Release();
        int32_t pixelNum = 0, pointNum = 0;
        lumitra::TFitScratch* own = threads > 1 ? &scratch[static_cast<std::size_t>(slot)] : nullptr;
        if (blPixelArea)
          TM2dVectorFitter::FitPixelAreaOutline_LeastSquare(node.R2VPxls, aPxlTol, node.R2VPoints, pixelNum,
                                                            pointNum, own);
        else
          TM2dVectorFitter::FitPolyLines_LeastSquare(node.R2VPxls, aPxlTol, node.R2VPoints, pixelNum, pointNum, own);
        if (aAfterFit) aAfterFit(node);
      },
      [&](int64_t k) { Progress("FitTrees..", k, n + 1); });
}

// ---------------------------------------------------------------- nesting

void TVectR2VManager::LayerR2vTreeObject(TR2vSymbol& aPolygons, bool aStartWithIsland) {
  TProgressEnd end(FOnRunningProgress);
  lumitra::TR2vSymbolList& list = aPolygons.TreeChilds;

  // The list's own sort by the lowest row (the quicksort of
  // IncSortDataByDoubleMember_LinkList), run over compact keys; the nodes
  // are put in their sorted places by a second walk of the list.
  TScratch<TR2vSymbol*> nodes;
  {
    TPlaces sortedPlace = SortedPlaces<float>(list);
    if (sortedPlace.size() != list.Count()) sortedPlace = SortedPlaces<double>(list);
    nodes.resize(sortedPlace.size());
    std::size_t i = 0;
    for (TR2vSymbol& s : list) nodes[sortedPlace[i++]] = &s;
  }
  list.Relink(nodes);
  const auto n = static_cast<int32_t>(nodes.size());

  // What the nesting reads of each outline, in compact arrays by list
  // place (a traced picture has millions of outlines): whether it has
  // fitted points (only those can hold a point, so only those are
  // candidates) and looks for a parent (fitted and not empty); the grid
  // indexes the candidates' boxes.
  constexpr uint8_t Fitted = 1, Seeks = 2;
  TScratch<uint8_t> kind(nodes.size(), 0);
  ForEachIndex(nodes.size(), NodesPerThread, [&](std::size_t k) {
    const TR2vSymbol& s = *nodes[k];
    if (!s.R2VPoints.IsEmpty()) kind[k] = TVectQueryer::IsEmpty_TR2vSymbol(s) ? Fitted : Fitted | Seeks;
  });
  // The point that must lie inside the parent: the first traced pixel's
  // centre, which is the first fitted point of a fit of the pixel centres
  // and a point inside the region for a fit of the outline around the
  // pixels, whose points lie on the region's edge, where the edge of a
  // frame one pixel wide around it may pass too.
  const auto firstPoint = [](const TR2vSymbol& s) {
    return !s.R2VPxls.IsEmpty() ? s.R2VPxls.First() : (!s.R2VPoints.IsEmpty() ? s.R2VPoints.First() : ZeroFPoint);
  };
  std::optional<TBoxGrid> grid(std::in_place, nodes, kind);  // every kind but 0 is fitted

  // A ring is walked as a list the first time it is asked, through a
  // tester from the second time on. The outlines look for their parents on
  // several threads at once; a ring asked while another thread builds its
  // tester is walked again, which answers the same.
  TSharedTesters<TRingTester> testers(nodes.size());
  //
  // A fitted ring strays from its region's edge by up to the fit's
  // tolerance, so a point that close to it (the pixel of a hole one pixel
  // wide in a thin diagonal stroke, whose corner the stroke's edge passes)
  // may fall on the wrong side of it, and the outline would go to another
  // parent. Where a point lies that near a ring, the outline around the
  // parent's traced pixels (the region's very edge) decides; the same
  // walk-then-tester scheme keeps a parent asked often cheap.
  const double nearRadius = FFittedPxlTol + 1.0;
  // Whether pt lies near ring j. A walk of the ring gives its point test
  // for free (aInside); a tester answers the point test only when asked
  // (fittedInside), which is then aTester's.
  auto fittedNear = [&](int32_t j, const TFPoint& pt, std::optional<bool>& aInside, const TRingTester*& aTester) {
    const lumitra::TPointChain& ring = nodes[static_cast<std::size_t>(j)]->R2VPoints;
    aTester = testers.Get(static_cast<std::size_t>(j), [&] { return std::make_unique<TRingTester>(ring.Points()); });
    if (aTester) return aTester->Near(pt, nearRadius);
    bool inside = false;
    bool near = false;
    TFPoint prior = ring.Last();
    ring.ForEach([&](const TFPoint& p) {
      if (EdgeCrosses(pt, p, prior)) inside = !inside;
      if (!near && SegmentDistance(pt, p, prior) <= nearRadius) near = true;
      prior = p;
    });
    aInside = inside;
    return near;
  };
  auto fittedInside = [&](const TFPoint& pt, std::optional<bool>& aInside, const TRingTester* aTester) {
    if (!aInside.has_value()) aInside = aTester->Contains(pt);
    return *aInside;
  };
  TSharedTesters<TPixelRingTester> edgeTesters(nodes.size());
  // The answer of the outline around ring j's pixels; aFitted() where the
  // pixels give no such outline (none kept, or not a closed walk).
  auto edgeContains = [&](int32_t j, const TFPoint& pt, const auto& aFitted) {
    const lumitra::TPixelChain& pixels = nodes[static_cast<std::size_t>(j)]->R2VPxls;
    if (pixels.IsEmpty()) return aFitted();
    if (const TPixelRingTester* built = edgeTesters.Built(static_cast<std::size_t>(j))) return built->Contains(pt);
    const lumitra::TPixelAreaOutline outline(pixels);
    if (!outline.Valid()) return aFitted();
    const TPixelRingTester* tester = edgeTesters.Get(static_cast<std::size_t>(j), [&] {
      std::vector<TFPoint> corners;
      outline.ForEach([&](const TFPoint& corner, bool) { corners.push_back(corner); });
      corners.pop_back();  // the first corner again: the ring closes by itself
      return std::make_unique<TPixelRingTester>(std::move(corners));
    });
    if (tester) return tester->Contains(pt);
    bool inside = false;
    bool started = false;
    TFPoint prior{};
    outline.ForEach([&](const TFPoint& corner, bool) {
      if (started && EdgeCrosses(pt, corner, prior)) inside = !inside;
      started = true;
      prior = corner;
    });
    return inside;
  };
  auto contains = [&](int32_t j, const TFPoint& pt) {
    std::optional<bool> inside;
    const TRingTester* tester = nullptr;
    const auto fitted = [&] { return fittedInside(pt, inside, tester); };
    return fittedNear(j, pt, inside, tester) ? edgeContains(j, pt, fitted) : fitted();
  };

  // Each outline's parent on its own: the grid and the rings are only read.
  // The parents are kept one up (0: none) in cells that cost memory only
  // once written: most outlines of a picture of lone shapes have none.
  lumitra::TConstIntegers parentPlusOne(n);
  ForEachIndex(nodes.size(), 16384, [&](std::size_t ui) {
    if (!(kind[ui] & Seeks)) return;
    const TFPoint first = firstPoint(*nodes[ui]);
    grid->HoldingInOrder(nodes[ui]->R2VMinMax, static_cast<int32_t>(ui), [&](int32_t j) {
      if (!contains(j, first)) return false;
      parentPlusOne[static_cast<std::ptrdiff_t>(ui)] = j + 1;
      return true;
    });
  });
  grid.reset();
  testers.Clear();
  edgeTesters.Clear();
  TScratch<uint8_t>().swap(kind);
  const auto parentOf = [&](int32_t i) { return parentPlusOne[i] - 1; };

  // Marking, before the outlines move. Top-level outlines of the root's
  // colour (the background) are holes without aStartWithIsland; a
  // top-level outline of another colour is artwork that the background
  // wraps (it touches the border) and stays an island; an outline inside
  // another is of the other kind. A parent lies later in the sorted list
  // than its children, so a walk from the end has marked each parent
  // before its children. The outlines an outline holds already (its own
  // children, all of them before the move) keep their subtree below it.
  const TColor rootColor = aPolygons.R2vFill.InnColor & 0xFFFFFF;
  std::vector<std::pair<TR2vSymbol*, bool>> work;  // an outline and whether it is a hole
  for (int32_t i = n - 1; i >= 0; --i) {
    const int32_t p = parentOf(i);
    TR2vSymbol& node = *nodes[static_cast<std::size_t>(i)];
    bool hole = false;
    if (p >= 0)
      hole = nodes[static_cast<std::size_t>(p)]->R2vIslandHole == ihIsland;
    else if (!aStartWithIsland)
      hole = (node.R2vFill.InnColor & 0xFFFFFF) == rootColor;
    node.R2vIslandHole = hole ? ihHole : ihIsland;
    for (TR2vSymbol& c : node.TreeChilds) work.emplace_back(&c, !hole);
    while (!work.empty()) {
      auto [below, belowHole] = work.back();
      work.pop_back();
      below->R2vIslandHole = belowHole ? ihHole : ihIsland;
      for (TR2vSymbol& c : below->TreeChilds) work.emplace_back(&c, !belowHole);
    }
  }

  // Walk the sorted list: a placed outline goes to the end of its parent's
  // children; the parent, later in the list, is still unplaced then and
  // carries it along when it is placed itself. The nodes themselves move
  // (no copies: a traced picture has hundreds of thousands of them); the
  // outline placed next is always the list's first.
  const int64_t stride = ProgressStride(n);
  for (int32_t i = 0; i < n; ++i) {
    if (i % stride == 0) Progress("LyrTrees..", i, static_cast<int64_t>(n) + 1);
    assert(list.head() == nodes[static_cast<std::size_t>(i)]);
    std::unique_ptr<TR2vSymbol> c(list.Unlink(list.head()));
    const int32_t p = parentOf(i);
    if (p >= 0)
      nodes[static_cast<std::size_t>(p)]->TreeChilds.Adopt(std::move(c));
    else
      list.Adopt(std::move(c));
  }
}

// ---------------------------------------------------------------- world coordinates

void TVectR2VManager::CanvasToRealXY(const TVectView& aVecView, TR2vSymbol& aSymbol, const TFPoint* pRealShiftXY) {
  // Without a scale the view maps nothing (the conversion would leave its
  // result undefined).
  if (TM2dQueryer::IsEqual_Double(aVecView.ScaleCanvasDivReal, 0.0)) return;
  // Every point on its own: the outlines are shared out among the cores.
  const TScratch<TR2vSymbol*> nodes = PreOrder(aSymbol);
  ForEachIndex(nodes.size(), 256, [&](std::size_t k) { CanvasToRealXY_Node(aVecView, *nodes[k], pRealShiftXY); });
}

void TVectR2VManager::CanvasToRealXY_Node(const TVectView& aVecView, TR2vSymbol& aNode, const TFPoint* pRealShiftXY) {
  if (TM2dQueryer::IsEqual_Double(aVecView.ScaleCanvasDivReal, 0.0)) return;
  const TFPoint shift = pRealShiftXY ? *pRealShiftXY : ZeroFPoint;
  aNode.R2VPoints.Transform([&](const TFPoint& p) {
    TFPoint r = p;
    TVectViewControler::CanvasToRealXY_TFPoint(aVecView, p.X, p.Y, r);
    return TM2dManager::FPoint(r.X + shift.X, r.Y + shift.Y);
  });
}

void TVectR2VManager::FlipY(TR2vSymbol& aSymbol, const double* pFlipCY) {
  lumitra::ForEachR2vNodeInPreOrder(aSymbol, [&](TR2vSymbol& node) {
    node.R2VPoints.Transform([&](const TFPoint& p) { return TFPoint{p.X, pFlipCY ? 2.0 * *pFlipCY - p.Y : -p.Y}; });
  });
}

void TVectR2VManager::FlatenR2vTreeObject(TR2vSymbol&, TConstFPoints&, int32_t& ptNum) { ptNum = 0; }
