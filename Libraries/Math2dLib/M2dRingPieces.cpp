#include "M2dRingPieces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

#include "M2dClipper.h"
#include "M2dPolygonBooleaner.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"

namespace lumitra {
namespace {

using Q = TM2dQueryer;
using TRing = std::vector<TFPoint>;

double Cross(const TFPoint& a, const TFPoint& b, const TFPoint& c) {
  return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

// Twice the signed area, positive counter-clockwise; taken about the first
// corner so that rings far from the origin keep their digits.
double TwiceArea(const TRing& r) {
  if (r.size() < 3) return 0.0;
  const TFPoint& o = r.front();
  double s = 0.0;
  for (std::size_t i = 1; i + 1 < r.size(); ++i) s += Cross(o, r[i], r[i + 1]);
  return s;
}

struct TBox {
  double MinX = std::numeric_limits<double>::infinity(), MinY = MinX;
  double MaxX = -std::numeric_limits<double>::infinity(), MaxY = MaxX;
  void Add(const TFPoint& p) {
    MinX = std::min(MinX, p.X);
    MinY = std::min(MinY, p.Y);
    MaxX = std::max(MaxX, p.X);
    MaxY = std::max(MaxY, p.Y);
  }
  bool Within(const TBox& b) const { return MinX >= b.MinX && MaxX <= b.MaxX && MinY >= b.MinY && MaxY <= b.MaxY; }
};

TBox BoxOf(const TRing& r) {
  TBox b;
  for (const TFPoint& p : r) b.Add(p);
  return b;
}

// b lies on the straight run from a to c, or the ring turns back at b.
bool Straight(const TFPoint& a, const TFPoint& b, const TFPoint& c) {
  return std::abs(Cross(a, b, c)) <= 1e-12 * Q::Distance(a, b) * Q::Distance(b, c);
}

// The corners of a ring without its closing point, repeated points and
// corners on a straight run (in one pass, with a stack).
TRing CleanRing(const TRing& aRing) {
  TRing pts;
  pts.reserve(aRing.size());
  for (const TFPoint& p : aRing) {
    if (!pts.empty() && Q::IsEqual_TFPoint(pts.back(), p)) continue;
    pts.push_back(p);
    while (pts.size() >= 3 && Straight(pts[pts.size() - 3], pts[pts.size() - 2], pts.back())) pts.erase(pts.end() - 2);
  }
  while (pts.size() > 1 && Q::IsEqual_TFPoint(pts.back(), pts.front())) pts.pop_back();
  // Where the ring closes: the last corner and the first ones.
  std::size_t first = 0;
  for (bool removed = true; removed && pts.size() - first >= 3;) {
    removed = false;
    if (Straight(pts[pts.size() - 2], pts.back(), pts[first])) {
      pts.pop_back();
      removed = true;
    } else if (Straight(pts.back(), pts[first], pts[first + 1])) {
      ++first;
      removed = true;
    }
  }
  pts.erase(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(first));
  return pts;
}

// Every corner turns the same way and the turns add up to one turn: a ring
// that winds round more than once (a star of chords) is not convex.
bool IsConvex(const TRing& pts, double aOrient) {
  const std::size_t n = pts.size();
  double turning = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const TFPoint& a = pts[i];
    const TFPoint& b = pts[(i + 1) % n];
    const TFPoint& c = pts[(i + 2) % n];
    const double cross = Cross(a, b, c);
    if (cross * aOrient <= 0) return false;
    const double dot = (b.X - a.X) * (c.X - b.X) + (b.Y - a.Y) * (c.Y - b.Y);
    turning += std::abs(std::atan2(cross, dot));
  }
  return turning < 3.0 * std::numbers::pi;
}

// Fans from the first corner.
std::vector<TRing> Fans(const TRing& pts, std::size_t aMax) {
  const std::size_t n = pts.size();
  std::vector<TRing> pieces;
  for (std::size_t k = 1; k + 1 < n; k += aMax - 2) {
    TRing piece{pts[0]};
    for (std::size_t j = k; j < n && j <= k + aMax - 2; ++j) piece.push_back(pts[j]);
    if (piece.size() >= 3) pieces.push_back(std::move(piece));
  }
  return pieces;
}

// Ears cut off one by one (triangles with no other corner inside), each
// tested against every corner left, merged into fans where they share a
// corner. Slow on long rings: only for what the cuts cannot make smaller.
std::vector<TRing> EarPieces(const TRing& pts, std::size_t aMax) {
  const std::size_t n = pts.size();
  if (n < 3) return {};
  if (n <= aMax) return {pts};
  const double orient = TwiceArea(pts) >= 0.0 ? 1.0 : -1.0;
  std::vector<TRing> pieces;
  std::vector<std::size_t> idx(n);
  for (std::size_t i = 0; i < n; ++i) idx[i] = i;
  std::size_t k = 0;
  while (idx.size() > 3) {
    const std::size_t m = idx.size();
    bool cut = false;
    for (std::size_t tries = 0; tries < m && !cut; ++tries) {
      const std::size_t at = (k + tries) % m;
      const TFPoint& a = pts[idx[(at + m - 1) % m]];
      const TFPoint& b = pts[idx[at]];
      const TFPoint& c = pts[idx[(at + 1) % m]];
      if (Cross(a, b, c) * orient <= 0) continue;
      bool blocked = false;
      for (std::size_t j = 0; j < m && !blocked; ++j) {
        const TFPoint& p = pts[idx[j]];
        if (Q::IsEqual_TFPoint(p, a) || Q::IsEqual_TFPoint(p, b) || Q::IsEqual_TFPoint(p, c)) continue;
        blocked = Cross(a, b, p) * orient >= 0 && Cross(b, c, p) * orient >= 0 && Cross(c, a, p) * orient >= 0;
      }
      if (blocked) continue;
      pieces.push_back({a, b, c});
      idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(at));
      k = at % idx.size();
      cut = true;
    }
    if (!cut) {
      const std::size_t at = k % m;
      pieces.push_back({pts[idx[(at + m - 1) % m]], pts[idx[at]], pts[idx[(at + 1) % m]]});
      idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(at));
      k = at % idx.size();
    }
  }
  pieces.push_back({pts[idx[0]], pts[idx[1]], pts[idx[2]]});
  std::vector<TRing> fans;
  for (TRing& t : pieces) {
    if (!fans.empty()) {
      TRing& f = fans.back();
      if (f.size() < aMax && Q::IsEqual_TFPoint(f.front(), t[0]) && Q::IsEqual_TFPoint(f.back(), t[1])) {
        f.push_back(t[2]);
        continue;
      }
    }
    fans.push_back(std::move(t));
  }
  return fans;
}

// ---------------------------------------------------------------- cutting

// A line x = At (Axis 0) or y = At (Axis 1).
struct TCut {
  int Axis = 0;
  double At = 0.0;
  std::size_t Largest = 0;  // corners of the larger side after the cut
};

double Along(const TFPoint& p, int aAxis) { return aAxis == 0 ? p.X : p.Y; }
double Across(const TFPoint& p, int aAxis) { return aAxis == 0 ? p.Y : p.X; }

std::size_t Corners(const std::vector<TRing>& aCycles) {
  std::size_t m = 0;
  for (const TRing& r : aCycles) m += r.size();
  return m;
}

std::size_t CrossingEdges(const std::vector<TRing>& aCycles, int aAxis, double aAt) {
  std::size_t k = 0;
  for (const TRing& r : aCycles)
    for (std::size_t i = 0; i < r.size(); ++i)
      k += (Along(r[i], aAxis) > aAt) != (Along(r[(i + 1) % r.size()], aAxis) > aAt) ? 1 : 0;
  return k;
}

// The cut nearest the middle of the corners' coordinates on either axis,
// between two of them (no corner lies on the line), on the axis whose
// larger side keeps fewer corners. None when every corner has the same
// coordinates.
std::optional<TCut> ChooseCut(const std::vector<TRing>& aCycles, std::size_t m) {
  std::optional<TCut> best;
  std::vector<double> v, sample;
  v.reserve(m);
  for (int axis = 0; axis < 2; ++axis) {
    v.clear();
    for (const TRing& r : aCycles)
      for (const TFPoint& p : r) v.push_back(Along(p, axis));
    // The median of an even sample, near enough the middle for a halving,
    // and the nearest coordinates below and above it.
    sample.clear();
    const std::size_t stride = std::max<std::size_t>(1, m / 255);
    for (std::size_t i = stride / 2; i < m; i += stride) sample.push_back(v[i]);
    std::nth_element(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2), sample.end());
    const double median = sample[sample.size() / 2];
    double below = -std::numeric_limits<double>::infinity(), above = std::numeric_limits<double>::infinity();
    std::size_t under = 0, over = 0;
    for (const double x : v) {
      if (x < median) {
        ++under;
        below = std::max(below, x);
      } else if (x > median) {
        ++over;
        above = std::min(above, x);
      }
    }
    // A line between the median and the nearest coordinate below or above
    // it, on the side that leaves the halves nearer even (on the other when
    // the two coordinates lie too close for a number between them).
    std::optional<TCut> cut;
    for (const bool low : {std::max(under, m - under) <= std::max(m - over, over), true, false}) {
      const double a = low ? below : median, b = low ? median : above;
      const double mid = (a + b) / 2;
      if (std::isfinite(a) && std::isfinite(b) && mid > a && mid < b) {
        const std::size_t lowSide = low ? under : m - over;
        cut = TCut{axis, mid, std::max(lowSide, m - lowSide)};
        break;
      }
    }
    if (!cut) continue;
    cut->Largest += CrossingEdges(aCycles, axis, cut->At);
    if (!best || cut->Largest < best->Largest) best = cut;
  }
  return best;
}

// A line through the hole, across its longer side, between two corners'
// coordinates: every corner of the cell stays off it.
std::optional<TCut> CutThrough(const TRing& aHole, const std::vector<TRing>& aCycles) {
  const TBox b = BoxOf(aHole);
  const int axis = b.MaxX - b.MinX >= b.MaxY - b.MinY ? 0 : 1;
  const double lo = axis == 0 ? b.MinX : b.MinY;
  const double hi = axis == 0 ? b.MaxX : b.MaxY;
  std::vector<double> v{lo, hi};
  for (const TRing& r : aCycles)
    for (const TFPoint& p : r)
      if (Along(p, axis) > lo && Along(p, axis) < hi) v.push_back(Along(p, axis));
  std::sort(v.begin(), v.end());
  std::optional<TCut> cut;
  double widest = 0.0;
  for (std::size_t i = 1; i < v.size(); ++i) {
    const double mid = (v[i - 1] + v[i]) / 2;
    if (v[i] - v[i - 1] > widest && mid > v[i - 1] && mid < v[i]) {
      widest = v[i] - v[i - 1];
      cut = TCut{axis, mid, 0};
    }
  }
  return cut;
}

// Where a cycle crosses the cut line. Each crossing ends the run of the
// cycle on one side of the line and begins its run on the other.
struct TCrossing {
  TFPoint Point;
  int Dir = 0;                // +1: from the low side to the high side
  std::size_t Chain[2] = {};  // its run on the low [0] and high [1] side
  bool ChainStart[2] = {};    // the run begins here (else ends here)
};

// A run of a cycle on one side: from a crossing through the cycle's corners
// on that side to the next crossing.
struct TChain {
  TRing Points;
  std::size_t From = 0;
  std::size_t To = 0;
};

// The cycles cut by the line into the cycles of either side. Seen along
// the line, a point lies inside where an odd number of crossings lie before
// it (the even-odd rule): the crossings are paired in order, first with
// second, third with fourth, and each pair joined by a chord on the line.
// On either side, the runs and the chords close into cycles that enclose,
// by the even-odd rule, just what the cycles enclosed on that side. For a
// counter-clockwise ring that does not cross itself (holes clockwise), a
// chord runs from where the ring leaves the side to where it comes back, so
// every run is walked forwards and each cycle keeps its sense; where two
// crossings meet at one point, the one that ends an inside stretch comes
// first, so that the stretches touch and do not overlap.
void CutCycles(std::vector<TRing>&& aCycles, const TCut& aCut, std::vector<TRing> (&aSides)[2]) {
  const int axis = aCut.Axis;
  const double at = aCut.At;
  std::vector<TCrossing> nodes;
  std::vector<TChain> chains[2];
  for (TRing& cycle : aCycles) {
    const std::size_t n = cycle.size();
    const auto side = [&](std::size_t i) { return Along(cycle[i], axis) > at ? 1 : 0; };
    std::size_t first = n;
    for (std::size_t i = 0; i < n && first == n; ++i)
      if (side(i) != side((i + 1) % n)) first = i;
    if (first == n) {
      const int s = side(0);
      aSides[s].push_back(std::move(cycle));
      continue;
    }
    const auto addNode = [&](std::size_t i) {
      const TFPoint& p = cycle[i];
      const TFPoint& q = cycle[(i + 1) % n];
      const double t = (at - Along(p, axis)) / (Along(q, axis) - Along(p, axis));
      const double across = Across(p, axis) + t * (Across(q, axis) - Across(p, axis));
      TCrossing c;
      c.Point = axis == 0 ? TFPoint{at, across} : TFPoint{across, at};
      c.Dir = side(i) == 0 ? 1 : -1;
      nodes.push_back(c);
      return nodes.size() - 1;
    };
    const std::size_t node0 = addNode(first);
    int s = side((first + 1) % n);
    TChain chain{{nodes[node0].Point}, node0, 0};
    for (std::size_t k = 1; k <= n; ++k) {
      const std::size_t v = (first + k) % n;
      chain.Points.push_back(cycle[v]);
      const std::size_t w = (v + 1) % n;
      if (side(v) == side(w)) continue;
      const std::size_t node = v == first ? node0 : addNode(v);
      chain.Points.push_back(nodes[node].Point);
      chain.To = node;
      const std::size_t id = chains[s].size();
      nodes[chain.From].Chain[s] = id;
      nodes[chain.From].ChainStart[s] = true;
      nodes[node].Chain[s] = id;
      nodes[node].ChainStart[s] = false;
      chains[s].push_back(std::move(chain));
      if (v == first) break;
      s = 1 - s;
      chain = TChain{{nodes[node].Point}, node, 0};
    }
  }
  if (nodes.empty()) return;

  // Along a line x = At the inside of a counter-clockwise ring lies above
  // a crossing to the high side; along y = At, below it.
  const int endsInside = axis == 0 ? -1 : 1;
  std::vector<std::size_t> order(nodes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const double pa = Across(nodes[a].Point, axis), pb = Across(nodes[b].Point, axis);
    if (pa != pb) return pa < pb;
    const int ra = nodes[a].Dir == endsInside ? 0 : 1, rb = nodes[b].Dir == endsInside ? 0 : 1;
    if (ra != rb) return ra < rb;
    return a < b;
  });
  std::vector<std::size_t> partner(nodes.size());
  for (std::size_t i = 0; i + 1 < order.size(); i += 2) {
    partner[order[i]] = order[i + 1];
    partner[order[i + 1]] = order[i];
  }

  for (int s = 0; s < 2; ++s) {
    std::vector<bool> visited(chains[s].size(), false);
    for (std::size_t start = 0; start < chains[s].size(); ++start) {
      if (visited[start]) continue;
      TRing ring;
      std::size_t id = start;
      bool forwards = true;
      while (!visited[id]) {
        visited[id] = true;
        const TChain& chain = chains[s][id];
        const auto add = [&](const TFPoint& p) {
          if (ring.empty() || !Q::IsEqual_TFPoint(ring.back(), p)) ring.push_back(p);
        };
        if (forwards)
          for (const TFPoint& p : chain.Points) add(p);
        else
          for (auto it = chain.Points.rbegin(); it != chain.Points.rend(); ++it) add(*it);
        const std::size_t other = partner[forwards ? chain.To : chain.From];
        id = nodes[other].Chain[s];
        forwards = nodes[other].ChainStart[s];
      }
      while (ring.size() > 1 && Q::IsEqual_TFPoint(ring.back(), ring.front())) ring.pop_back();
      if (ring.size() >= 3) aSides[s].push_back(std::move(ring));
    }
  }
}

// ---------------------------------------------------------------- small cells

// The cycles neither cross nor touch one another or themselves, and none
// lies inside another: each is a piece of its own.
bool Apart(const std::vector<TRing>& aCycles) {
  struct TEdge {
    std::size_t Cycle, Index;
  };
  std::vector<TEdge> edges;
  for (std::size_t c = 0; c < aCycles.size(); ++c)
    for (std::size_t i = 0; i < aCycles[c].size(); ++i) edges.push_back({c, i});
  const auto ends = [&](const TEdge& e) {
    const TRing& r = aCycles[e.Cycle];
    return std::pair<const TFPoint&, const TFPoint&>(r[e.Index], r[(e.Index + 1) % r.size()]);
  };
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const auto [a, b] = ends(edges[i]);
    for (std::size_t j = i + 1; j < edges.size(); ++j) {
      const auto [c, d] = ends(edges[j]);
      if (edges[i].Cycle == edges[j].Cycle) {
        const std::size_t n = aCycles[edges[i].Cycle].size();
        const std::size_t ei = edges[i].Index, ej = edges[j].Index;
        // Neighbours share a corner: they only may not fold back on each
        // other.
        if (ej == ei + 1) {
          if (Cross(a, b, d) == 0 && (b.X - a.X) * (d.X - b.X) + (b.Y - a.Y) * (d.Y - b.Y) < 0) return false;
          continue;
        }
        if (ei == 0 && ej == n - 1) {
          if (Cross(c, d, b) == 0 && (d.X - c.X) * (b.X - d.X) + (d.Y - c.Y) * (b.Y - d.Y) < 0) return false;
          continue;
        }
      }
      // Edges whose boxes lie apart cannot meet.
      if (std::max(a.X, b.X) < std::min(c.X, d.X) || std::max(c.X, d.X) < std::min(a.X, b.X) ||
          std::max(a.Y, b.Y) < std::min(c.Y, d.Y) || std::max(c.Y, d.Y) < std::min(a.Y, b.Y))
        continue;
      double x = 0.0, y = 0.0;
      if (Q::Intersected_Line(a.X, a.Y, b.X, b.Y, c.X, c.Y, d.X, d.Y, x, y)) return false;
    }
  }
  std::vector<TBox> boxes;
  for (const TRing& r : aCycles) boxes.push_back(BoxOf(r));
  for (std::size_t a = 0; a < aCycles.size(); ++a)
    for (std::size_t b = 0; b < aCycles.size(); ++b)
      if (a != b && boxes[a].Within(boxes[b]) && TM2dPolygonManager::IsPtInPolygon(aCycles[a].front(), aCycles[b]))
        return false;
  return true;
}

// The area the cycles enclose by the even-odd rule as rings that neither
// cross nor overlap, islands counter-clockwise and holes clockwise: what
// the polygon booleans leave of the cycles within their box. False when
// the clipping cannot be done (no clipping module).
bool ResolveEvenOdd(const std::vector<TRing>& aCycles, std::vector<TRing>& aOut) {
  aOut.clear();
  TBox box;
  for (const TRing& r : aCycles)
    for (const TFPoint& p : r) box.Add(p);
  if (!(box.MaxX > box.MinX) || !(box.MaxY > box.MinY)) return true;
  const TDynDynFPoints frame{{{box.MinX, box.MinY}, {box.MaxX, box.MinY}, {box.MaxX, box.MaxY}, {box.MinX, box.MaxY}}};
  TDynBooleans holes;
  if (!TM2dPolygonBooleaner::PolygonsBoolean(baAnd, aCycles, frame, aOut, holes)) return clipper::ModuleLoaded();
  for (std::size_t i = 0; i < aOut.size(); ++i)
    if ((TwiceArea(aOut[i]) < 0) != (i < holes.size() && holes[i])) std::reverse(aOut[i].begin(), aOut[i].end());
  return true;
}

// ---------------------------------------------------------------- the split

// A cell is a set of cycles that stand for what the ring encloses in one
// part of the plane. Cells are halved by lines until they are small. A
// cell of the ring as given may cross itself: its cycles count together by
// the even-odd rule. A small cell whose cycles are apart gives them as
// pieces; any other is resolved by the polygon clipping into rings that do
// not cross (Simple), which are then cut through their holes and halved
// on their own.
class TRingSplitter {
 public:
  explicit TRingSplitter(std::size_t aMax) : FMax(aMax) {}

  std::vector<TRing> Run(TRing&& aRing) {
    FCells.push_back(TCell{{std::move(aRing)}, false, 0});
    while (!FCells.empty()) {
      TCell cell = std::move(FCells.back());
      FCells.pop_back();
      if (cell.Simple)
        SimpleCell(std::move(cell));
      else
        CrossingCell(std::move(cell));
    }
    return std::move(FPieces);
  }

 private:
  struct TCell {
    std::vector<TRing> Cycles;
    bool Simple = false;
    int Depth = 0;  // halvings so far
  };

  // Beyond this many halvings a cell is cut into ears.
  static constexpr int MaxDepth = 64;

  void Emit(TRing&& aRing) {
    if (aRing.size() >= 3) FPieces.push_back(std::move(aRing));
  }

  void Halve(TCell&& aCell, const TCut& aCut) {
    std::vector<TRing> sides[2];
    CutCycles(std::move(aCell.Cycles), aCut, sides);
    for (std::vector<TRing>& s : sides)
      if (!s.empty()) FCells.push_back(TCell{std::move(s), aCell.Simple, aCell.Depth + 1});
  }

  void Resolve(TCell&& aCell) {
    std::vector<TRing> rings;
    if (ResolveEvenOdd(aCell.Cycles, rings)) {
      if (!rings.empty()) FCells.push_back(TCell{std::move(rings), true, aCell.Depth});
      return;
    }
    for (TRing& r : aCell.Cycles)
      for (TRing& p : EarPieces(r, FMax)) Emit(std::move(p));
  }

  void CrossingCell(TCell&& aCell) {
    const std::size_t m = Corners(aCell.Cycles);
    if (m <= FMax) {
      if (Apart(aCell.Cycles)) {
        for (TRing& r : aCell.Cycles) Emit(std::move(r));
      } else {
        Resolve(std::move(aCell));
      }
      return;
    }
    const std::optional<TCut> cut = ChooseCut(aCell.Cycles, m);
    // Where no line makes the cell much smaller (long edges crossing one
    // another everywhere), the clipping resolves it at once.
    if (!cut || cut->Largest * 8 > m * 7 || aCell.Depth >= MaxDepth) {
      Resolve(std::move(aCell));
      return;
    }
    Halve(std::move(aCell), *cut);
  }

  void SimpleCell(TCell&& aCell) {
    TBox box;
    for (const TRing& r : aCell.Cycles)
      for (const TFPoint& p : r) box.Add(p);
    // Cycles of no area (what is left of a zero-width bridge) draw nothing.
    const double tiny =
        1e-18 * ((box.MaxX - box.MinX) * (box.MaxX - box.MinX) + (box.MaxY - box.MinY) * (box.MaxY - box.MinY));
    std::vector<TRing> cycles;
    std::vector<double> areas;
    for (TRing& r : aCell.Cycles) {
      const double area = TwiceArea(r);
      if (std::abs(area) <= tiny) continue;
      cycles.push_back(std::move(r));
      areas.push_back(area);
    }
    // A piece holds no hole: cut through one, which joins it to the ring
    // around it. A hole that no ring holds encloses nothing and goes.
    std::vector<TBox> boxes;
    for (const TRing& r : cycles) boxes.push_back(BoxOf(r));
    std::optional<TCut> holeCut;
    std::vector<TRing> kept;
    for (std::size_t i = 0; i < cycles.size(); ++i) {
      if (areas[i] < 0 && !holeCut) {
        bool held = false;
        for (std::size_t j = 0; j < cycles.size() && !held; ++j) held = areas[j] > 0 && boxes[i].Within(boxes[j]);
        if (!held) continue;
        holeCut = CutThrough(cycles[i], cycles);
        if (!holeCut) continue;
      }
      kept.push_back(std::move(cycles[i]));
    }
    cycles = std::move(kept);
    if (holeCut) {
      std::vector<TRing> sides[2];
      CutCycles(std::move(cycles), *holeCut, sides);
      for (std::vector<TRing>& s : sides)
        if (!s.empty()) FCells.push_back(TCell{std::move(s), true, aCell.Depth});
      return;
    }
    if (cycles.size() > 1) {
      for (TRing& r : cycles) FCells.push_back(TCell{{std::move(r)}, true, aCell.Depth});
      return;
    }
    if (cycles.empty()) return;
    if (cycles.front().size() <= FMax) {
      Emit(std::move(cycles.front()));
      return;
    }
    const std::optional<TCut> cut = aCell.Depth < MaxDepth ? ChooseCut(cycles, cycles.front().size()) : std::nullopt;
    if (!cut) {
      for (TRing& p : EarPieces(cycles.front(), FMax)) Emit(std::move(p));
      return;
    }
    aCell.Cycles = std::move(cycles);
    Halve(std::move(aCell), *cut);
  }

  std::size_t FMax;
  std::vector<TCell> FCells;
  std::vector<TRing> FPieces;
};

}  // namespace

std::vector<std::vector<TFPoint>> SplitRingIntoPieces(const std::vector<TFPoint>& aRing, std::size_t aMaxCorners) {
  // A cut adds corners; below four a piece could not take them.
  const std::size_t max = std::max<std::size_t>(aMaxCorners, 4);
  // A corner with no place to be drawn takes no part; beyond this size the
  // products of the cuts would overflow.
  constexpr double Far = 1e100;
  TRing finite;
  finite.reserve(aRing.size());
  for (const TFPoint& p : aRing)
    if (std::abs(p.X) <= Far && std::abs(p.Y) <= Far) finite.push_back(p);
  TRing pts = CleanRing(finite);
  if (pts.size() < 3) return {};
  if (pts.size() <= max) return {pts};
  const double area = TwiceArea(pts);
  if (IsConvex(pts, area >= 0.0 ? 1.0 : -1.0)) return Fans(pts, max);
  // Counter-clockwise, as the cuts pair their crossings.
  if (area < 0.0) std::reverse(pts.begin(), pts.end());
  return TRingSplitter(max).Run(std::move(pts));
}

}  // namespace lumitra
