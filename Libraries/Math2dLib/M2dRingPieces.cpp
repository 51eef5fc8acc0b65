#include "M2dRingPieces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <utility>

#include "M2dClipper.h"
#include "M2dEvenOddTriangulator.h"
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

// b lies on the straight run from a to c, or the ring turns back at b.
bool Straight(const TFPoint& a, const TFPoint& b, const TFPoint& c) {
  return std::abs(Cross(a, b, c)) <= 1e-12 * Q::Distance(a, b) * Q::Distance(b, c);
}

// The corners of a ring without its closing point, repeated points (aSame
// of the last corner kept) and corners where aStraight holds of a corner
// between its neighbours (in one pass, with a stack, then where the ring
// closes).
template <class TPoint, class TSame, class TStraight>
std::vector<TPoint> DropCorners(const std::vector<TPoint>& aRing, TSame aSame, TStraight aStraight) {
  std::vector<TPoint> pts;
  pts.reserve(aRing.size());
  for (const TPoint& p : aRing) {
    if (!pts.empty() && aSame(pts.back(), p)) continue;
    pts.push_back(p);
    while (pts.size() >= 3 && aStraight(pts[pts.size() - 3], pts[pts.size() - 2], pts.back())) pts.erase(pts.end() - 2);
  }
  while (pts.size() > 1 && aSame(pts.back(), pts.front())) pts.pop_back();
  // Where the ring closes: the last corner and the first ones.
  std::size_t first = 0;
  for (bool removed = true; removed && pts.size() - first >= 3;) {
    removed = false;
    if (aStraight(pts[pts.size() - 2], pts.back(), pts[first])) {
      pts.pop_back();
      removed = true;
    } else if (aStraight(pts.back(), pts[first], pts[first + 1])) {
      ++first;
      removed = true;
    }
  }
  pts.erase(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(first));
  return pts;
}

TRing CleanRing(const TRing& aRing) { return DropCorners(aRing, Q::IsEqual_TFPoint, Straight); }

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

// ---------------------------------------------------------------- the grid

// The integer grid the ring is triangulated on: corners are multiples of a
// power of two, Step, from an origin that is a multiple of it too, so that
// every grid point maps back to a double exactly. The step is at least the
// spacing of doubles at the ring's largest coordinate, and fine enough that
// the ring's box spans 2^aBits steps.
struct TGrid {
  double Step = 1.0, OX = 0.0, OY = 0.0;

  TGrid(const TRing& aRing, int aBits) {
    // The box of the corners at any size (the queryer's box starts from
    // +-2^31 and stops there).
    double minX = aRing.front().X, minY = aRing.front().Y, maxX = minX, maxY = minY;
    for (const TFPoint& p : aRing) {
      minX = std::min(minX, p.X);
      minY = std::min(minY, p.Y);
      maxX = std::max(maxX, p.X);
      maxY = std::max(maxY, p.Y);
    }
    const double largest = std::max({std::abs(minX), std::abs(maxX), std::abs(minY), std::abs(maxY)});
    const double span = std::max(maxX - minX, maxY - minY);
    int e = std::numeric_limits<double>::min_exponent - std::numeric_limits<double>::digits;
    if (span > 0) e = std::max(e, std::ilogb(span) + 1 - aBits);
    if (largest > 0) e = std::max(e, std::ilogb(largest) + 1 - std::numeric_limits<double>::digits);
    Step = std::ldexp(1.0, e);
    OX = std::floor(minX / Step) * Step;
    OY = std::floor(minY / Step) * Step;
  }

  clipper::Path ToGrid(const TRing& aRing) const {
    clipper::Path path;
    path.reserve(aRing.size());
    for (const TFPoint& p : aRing) path.emplace_back(std::llround((p.X - OX) / Step), std::llround((p.Y - OY) / Step));
    return path;
  }

  TFPoint FromGrid(const clipper::IntPoint& q) const {
    return {OX + static_cast<double>(q.X) * Step, OY + static_cast<double>(q.Y) * Step};
  }
};

// ---------------------------------------------------------------- pieces

// The triangles in connected groups of at most aMax - 2, each walked round
// as one ring of at most aMax corners. The groups follow a spanning tree of
// the triangles' neighbourhood: a triangle takes in its subtrees, the
// smallest first, while they fit, and a subtree that does not fit becomes
// a group of its own. A group is a disc glued along its tree's edges, so
// its walk has two corners more than it has triangles; it may touch itself
// at a corner or along an edge the tree does not glue, and never crosses.
std::vector<TRing> GroupTriangles(const TEvenOddTriangulation& aTri, const TGrid& aGrid, std::size_t aMax) {
  using TIndex = std::int32_t;
  const std::size_t n = aTri.Triangles.size();
  const std::size_t cap = aMax - 2;
  std::vector<TIndex> parent(n, -1), order;
  std::vector<std::int8_t> toParent(n, -1);  // the edge that joins a triangle to its parent
  order.reserve(n);
  std::vector<bool> reached(n, false);
  std::vector<TIndex> stack;
  for (std::size_t root = 0; root < n; ++root) {
    if (reached[root]) continue;
    reached[root] = true;
    stack.push_back(static_cast<TIndex>(root));
    while (!stack.empty()) {
      const TIndex t = stack.back();
      stack.pop_back();
      order.push_back(t);
      for (std::size_t k = 0; k < 3; ++k) {
        const TIndex u = aTri.Neighbours[static_cast<std::size_t>(t)][k];
        if (u < 0 || reached[static_cast<std::size_t>(u)]) continue;
        reached[static_cast<std::size_t>(u)] = true;
        parent[static_cast<std::size_t>(u)] = t;
        toParent[static_cast<std::size_t>(u)] = aTri.NeighbourEdges[static_cast<std::size_t>(t)][k];
        stack.push_back(u);
      }
    }
  }
  // Bottom up: the open size of each subtree and where groups close.
  std::vector<std::size_t> open(n, 1);
  std::vector<bool> closed(n, false);
  std::vector<std::array<TIndex, 3>> children(n, {-1, -1, -1});
  for (std::size_t t = 0; t < n; ++t)
    if (parent[t] >= 0) {
      std::array<TIndex, 3>& c = children[static_cast<std::size_t>(parent[t])];
      *std::find(c.begin(), c.end(), -1) = static_cast<TIndex>(t);
    }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const std::size_t t = static_cast<std::size_t>(*it);
    std::array<TIndex, 3> c = children[t];
    std::sort(c.begin(), c.end(), [&](TIndex a, TIndex b) {
      const std::size_t sa = a < 0 ? 0 : open[static_cast<std::size_t>(a)];
      const std::size_t sb = b < 0 ? 0 : open[static_cast<std::size_t>(b)];
      return sa != sb ? sa < sb : a < b;
    });
    for (const TIndex child : c) {
      if (child < 0) continue;
      const std::size_t s = open[static_cast<std::size_t>(child)];
      if (open[t] + s <= cap)
        open[t] += s;
      else
        closed[static_cast<std::size_t>(child)] = true;
    }
    if (parent[t] < 0) closed[t] = true;
  }
  // Each triangle's group, named by its top triangle, and its members.
  std::vector<TIndex> group(n);
  for (const TIndex t : order)
    group[static_cast<std::size_t>(t)] =
        closed[static_cast<std::size_t>(t)] ? t : group[static_cast<std::size_t>(parent[static_cast<std::size_t>(t)])];
  const auto glued = [&](TIndex t, std::size_t k) {
    const TIndex u = aTri.Neighbours[static_cast<std::size_t>(t)][k];
    if (u < 0 || group[static_cast<std::size_t>(u)] != group[static_cast<std::size_t>(t)]) return false;
    return (parent[static_cast<std::size_t>(u)] == t &&
            toParent[static_cast<std::size_t>(u)] == aTri.NeighbourEdges[static_cast<std::size_t>(t)][k]) ||
           (parent[static_cast<std::size_t>(t)] == u &&
            static_cast<std::size_t>(toParent[static_cast<std::size_t>(t)]) == k);
  };
  // Each group's triangles, the groups in the order of their tops.
  std::vector<std::size_t> firstOf(n + 1, 0);
  for (std::size_t t = 0; t < n; ++t) ++firstOf[static_cast<std::size_t>(group[t]) + 1];
  for (std::size_t t = 0; t < n; ++t) firstOf[t + 1] += firstOf[t];
  std::vector<TIndex> members(n);
  {
    std::vector<std::size_t> fill(firstOf.begin(), firstOf.end() - 1);
    for (std::size_t t = 0; t < n; ++t) members[fill[static_cast<std::size_t>(group[t])]++] = static_cast<TIndex>(t);
  }
  const auto corner = [&](TIndex t, std::size_t k) {
    return aTri.Points[static_cast<std::size_t>(aTri.Triangles[static_cast<std::size_t>(t)][k])];
  };
  std::vector<TRing> pieces;
  clipper::Path walk;
  const auto emit = [&] {
    walk = DropCorners(walk, std::equal_to<>(),
                       [](const clipper::IntPoint& a, const clipper::IntPoint& b, const clipper::IntPoint& c) {
                         return GridTurn(a, b, c) == 0;
                       });
    if (walk.size() < 3) return;
    TRing piece;
    piece.reserve(walk.size());
    for (const clipper::IntPoint& q : walk) piece.push_back(aGrid.FromGrid(q));
    pieces.push_back(std::move(piece));
  };
  for (const TIndex root : order) {
    if (!closed[static_cast<std::size_t>(root)]) continue;
    const TIndex* first = members.data() + firstOf[static_cast<std::size_t>(root)];
    const TIndex* last = members.data() + firstOf[static_cast<std::size_t>(root) + 1];
    // Start on an edge of the group's border.
    TIndex t = -1;
    std::size_t k = 0;
    for (const TIndex* m = first; m != last && t < 0; ++m)
      for (k = 0; k < 3; ++k)
        if (!glued(*m, k)) {
          t = *m;
          break;
        }
    const TIndex t0 = t;
    const std::size_t k0 = k;
    const std::size_t size = static_cast<std::size_t>(last - first);
    std::size_t steps = 0;
    walk.clear();
    bool round = t0 >= 0;
    while (round) {
      walk.push_back(corner(t, k));
      // On to the next border edge, round the corner at the end of this one.
      std::size_t next = (k + 1) % 3;
      while (glued(t, next) && ++steps <= 3 * size) {
        const std::size_t j = static_cast<std::size_t>(aTri.NeighbourEdges[static_cast<std::size_t>(t)][next]);
        t = aTri.Neighbours[static_cast<std::size_t>(t)][next];
        next = (j + 1) % 3;
      }
      k = next;
      if (t == t0 && k == k0) break;
      round = ++steps <= 3 * size && walk.size() < aMax;
    }
    if (round) {
      emit();
      continue;
    }
    // Never met: a walk that does not close gives the group's triangles
    // one by one.
    for (const TIndex* m = first; m != last; ++m) {
      walk = {corner(*m, 0), corner(*m, 1), corner(*m, 2)};
      emit();
    }
  }
  return pieces;
}

// The points of a pixel: the closed square of side 1 round a grid point.
// Whether the edge p q meets the pixel of h (exact, in doubled units).
bool ThroughPixel(const clipper::IntPoint& p, const clipper::IntPoint& q, const clipper::IntPoint& h) {
  const clipper::IntPoint a(2 * (p.X - h.X), 2 * (p.Y - h.Y)), b(2 * (q.X - h.X), 2 * (q.Y - h.Y));
  if (std::max(a.X, b.X) < -1 || std::min(a.X, b.X) > 1 || std::max(a.Y, b.Y) < -1 || std::min(a.Y, b.Y) > 1)
    return false;
  int sides = 0;
  for (const clipper::IntPoint& c :
       {clipper::IntPoint(-1, -1), clipper::IntPoint(1, -1), clipper::IntPoint(1, 1), clipper::IntPoint(-1, 1)}) {
    const int turn = GridTurn(a, b, c);
    sides |= turn > 0 ? 1 : turn < 0 ? 2 : 3;
  }
  return sides != 1 && sides != 2;
}

// The grid point whose pixel holds the crossing of the edges A B and C D.
clipper::IntPoint CrossingPoint(const std::array<clipper::IntPoint, 4>& e) {
  const auto cross = [](const clipper::IntPoint& u, const clipper::IntPoint& v, const clipper::IntPoint& w,
                        const clipper::IntPoint& z) {
    return static_cast<long double>(static_cast<__int128>(v.X - u.X) * (z.Y - w.Y) -
                                    static_cast<__int128>(v.Y - u.Y) * (z.X - w.X));
  };
  const long double den = cross(e[0], e[1], e[2], e[3]);
  const long double t = den != 0 ? cross(e[0], e[2], e[2], e[3]) / den : 0.5L;
  const clipper::IntPoint near(std::llround(e[0].X + t * (e[1].X - e[0].X)),
                               std::llround(e[0].Y + t * (e[1].Y - e[0].Y)));
  // The rounding of the division may have chosen a neighbour.
  for (int dx = 0; dx <= 2; ++dx)
    for (int dy = 0; dy <= 2; ++dy) {
      const clipper::IntPoint h(near.X + (dx + 1) % 3 - 1, near.Y + (dy + 1) % 3 - 1);
      if (ThroughPixel(e[0], e[1], h) && ThroughPixel(e[2], e[3], h)) return h;
    }
  return near;
}

// Edges that cross where the polygon booleans rounded their crossing to
// the grid (two edges that meet within a unit of each other can come out
// crossing): every edge through the pixel of such a crossing is made to
// pass through its grid point, so that none crosses another there. False
// when no edge changed.
bool PassThroughCrossings(clipper::Paths& aPaths, const std::vector<std::array<clipper::IntPoint, 4>>& aCrossings) {
  std::vector<clipper::IntPoint> hot;
  hot.reserve(aCrossings.size());
  for (const std::array<clipper::IntPoint, 4>& c : aCrossings) hot.push_back(CrossingPoint(c));
  const auto byX = [](const clipper::IntPoint& a, const clipper::IntPoint& b) {
    return a.X != b.X ? a.X < b.X : a.Y < b.Y;
  };
  std::sort(hot.begin(), hot.end(), byX);
  hot.erase(std::unique(hot.begin(), hot.end()), hot.end());
  bool changed = false;
  std::vector<clipper::IntPoint> through;
  for (clipper::Path& path : aPaths) {
    clipper::Path routed;
    routed.reserve(path.size() + 2);
    for (std::size_t i = 0; i < path.size(); ++i) {
      const clipper::IntPoint& p = path[i];
      const clipper::IntPoint& q = path[(i + 1) % path.size()];
      routed.push_back(p);
      // The hot points whose pixels the edge meets, in its direction.
      through.clear();
      const auto first =
          std::lower_bound(hot.begin(), hot.end(), clipper::IntPoint(std::min(p.X, q.X) - 1, INT64_MIN), byX);
      for (auto h = first; h != hot.end() && h->X <= std::max(p.X, q.X) + 1; ++h)
        if (!(*h == p) && !(*h == q) && ThroughPixel(p, q, *h)) through.push_back(*h);
      const auto along = [&](const clipper::IntPoint& h) {
        return static_cast<__int128>(h.X - p.X) * (q.X - p.X) + static_cast<__int128>(h.Y - p.Y) * (q.Y - p.Y);
      };
      std::sort(through.begin(), through.end(),
                [&](const clipper::IntPoint& a, const clipper::IntPoint& b) { return along(a) < along(b); });
      routed.insert(routed.end(), through.begin(), through.end());
      changed = changed || !through.empty();
    }
    path = std::move(routed);
  }
  return changed;
}

// The ring triangulated on the grid; where its edges cross, after the
// polygon booleans have resolved it into rings that do not cross (their
// rounding mended where it left edges crossing). False when that fails.
bool Triangulate(const TRing& aRing, const TGrid& aGrid, TEvenOddTriangulation& aTri) {
  clipper::Paths paths{aGrid.ToGrid(aRing)};
  if (TriangulateEvenOdd(paths, aTri)) return true;
  clipper::Paths resolved;
  if (!clipper::Execute(clipper::ctUnion, paths, {}, resolved)) return false;
  std::vector<std::array<clipper::IntPoint, 4>> crossings;
  for (int round = 0; round < 16; ++round) {
    if (TriangulateEvenOdd(resolved, aTri, &crossings)) return true;
    if (crossings.empty() || !PassThroughCrossings(resolved, crossings)) return false;
  }
  return false;
}

}  // namespace

std::vector<std::vector<TFPoint>> SplitRingIntoPieces(const std::vector<TFPoint>& aRing, std::size_t aMaxCorners) {
  // A piece holds one triangle at the least.
  const std::size_t max = std::max<std::size_t>(aMaxCorners, 3);
  // A corner with no place to be drawn takes no part; beyond this size the
  // products of the corners' coordinates would overflow.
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
  // The grid is made coarser only where rounding the ring's crossings to
  // it keeps making new ones.
  for (const int bits : {40, 30, 20}) {
    const TGrid grid(pts, bits);
    TEvenOddTriangulation tri;
    if (Triangulate(pts, grid, tri)) return GroupTriangles(tri, grid, max);
  }
  return {};
}

}  // namespace lumitra
