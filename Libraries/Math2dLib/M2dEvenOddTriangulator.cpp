#include "M2dEvenOddTriangulator.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <tuple>
#include <utility>

namespace lumitra {
namespace {

using clipper::IntPoint;
using TIndex = std::int32_t;
using TWide = __int128;

constexpr std::int64_t MaxCoordinate = std::int64_t{1} << 44;
constexpr std::size_t MaxCorners = std::size_t{1} << 30;

// The sign of the turn a -> b -> c: +1 left (counter-clockwise), -1 right.
int Orient(const IntPoint& a, const IntPoint& b, const IntPoint& c) {
  const TWide v = static_cast<TWide>(b.X - a.X) * (c.Y - a.Y) - static_cast<TWide>(b.Y - a.Y) * (c.X - a.X);
  return (v > 0) - (v < 0);
}

// Twice the signed area of the triangle o, a, b.
TWide TwiceArea(const IntPoint& o, const IntPoint& a, const IntPoint& b) {
  return static_cast<TWide>(a.X - o.X) * (b.Y - o.Y) - static_cast<TWide>(a.Y - o.Y) * (b.X - o.X);
}

// The sweep's order: by Y, then X. Lower points come first.
bool Below(const IntPoint& a, const IntPoint& b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; }

// An edge of the border, from its lower corner to its upper one in the
// sweep's order (corner indices are that order, so Lo < Hi).
struct TEdge {
  TIndex Lo = 0;
  TIndex Hi = 0;
  bool Dead = false;         // cancelled by an edge walked over it again
  bool InsideRight = false;  // the region lies right of it (seen from Lo to Hi)
  // The lowest corner above which the region right of the edge is open to
  // the sweep; a merge corner leaves a diagonal owed to the next corner.
  TIndex Helper = -1;
  bool HelperMerge = false;
};

class TSweep {
 public:
  TSweep(const std::vector<IntPoint>& aPoints, std::vector<TEdge>& aEdges, std::vector<std::vector<TIndex>>& aUp,
         std::vector<TIndex>& aDownCount)
      : P(aPoints), E(aEdges), Up(aUp), DownCount(aDownCount), FStatus(TLess{&aPoints, &aEdges}) {}

  // The diagonals that cut the region into y-monotone parts; false when two
  // edges cross (the order of the sweep line is then no order).
  bool Run(std::vector<std::pair<TIndex, TIndex>>& aDiagonals) {
    FDiagonals = &aDiagonals;
    FWhere.assign(E.size(), FStatus.end());
    for (TIndex v = 0; v < static_cast<TIndex>(P.size()); ++v)
      if (!Event(v)) return false;
    return FStatus.empty();
  }

 private:
  // A point probing the sweep line.
  struct TProbe {
    IntPoint At;
  };

  // Left to right along the sweep line. Two edges on the line at once do
  // not cross, so their order is where the later one begins.
  struct TLess {
    const std::vector<IntPoint>* P;
    const std::vector<TEdge>* E;
    using is_transparent = void;
    bool operator()(TIndex a, TIndex b) const {
      if (a == b) return false;
      const TEdge& ea = (*E)[static_cast<std::size_t>(a)];
      const TEdge& eb = (*E)[static_cast<std::size_t>(b)];
      const std::vector<IntPoint>& p = *P;
      if (eb.Lo >= ea.Lo) {
        int s = Orient(p[ea.Lo], p[ea.Hi], p[eb.Lo]);
        if (s == 0) s = Orient(p[ea.Lo], p[ea.Hi], p[eb.Hi]);
        if (s != 0) return s < 0;
      } else {
        int s = Orient(p[eb.Lo], p[eb.Hi], p[ea.Lo]);
        if (s == 0) s = Orient(p[eb.Lo], p[eb.Hi], p[ea.Hi]);
        if (s != 0) return s > 0;
      }
      return a < b;
    }
    bool operator()(TIndex a, const TProbe& q) const {
      const TEdge& e = (*E)[static_cast<std::size_t>(a)];
      return Orient((*P)[e.Lo], (*P)[e.Hi], q.At) < 0;
    }
    bool operator()(const TProbe& q, TIndex a) const {
      const TEdge& e = (*E)[static_cast<std::size_t>(a)];
      return Orient((*P)[e.Lo], (*P)[e.Hi], q.At) > 0;
    }
  };
  using TStatus = std::set<TIndex, TLess>;

  TEdge& At(TIndex e) { return E[static_cast<std::size_t>(e)]; }

  // The two edges, side by side on the sweep line, cross.
  bool Cross(TIndex a, TIndex b) const {
    const TEdge& ea = E[static_cast<std::size_t>(a)];
    const TEdge& eb = E[static_cast<std::size_t>(b)];
    const int o1 = Orient(P[ea.Lo], P[ea.Hi], P[eb.Lo]), o2 = Orient(P[ea.Lo], P[ea.Hi], P[eb.Hi]);
    const int o3 = Orient(P[eb.Lo], P[eb.Hi], P[ea.Lo]), o4 = Orient(P[eb.Lo], P[eb.Hi], P[ea.Hi]);
    return o1 * o2 < 0 && o3 * o4 < 0;
  }

  TIndex NewEdge(TIndex aLo, TIndex aHi) {
    E.push_back(TEdge{aLo, aHi});
    FWhere.push_back(FStatus.end());
    return static_cast<TIndex>(E.size() - 1);
  }

  void Diagonal(TIndex a, TIndex b) {
    if (a >= 0 && b >= 0 && a != b) FDiagonals->emplace_back(a, b);
  }

  // The edges that begin at v, left to right; edges that run from v in one
  // direction overlap as far as the shorter reaches and cancel there.
  void Rising(TIndex v, std::vector<TIndex>& aOut) {
    aOut.clear();
    for (const TIndex e : Up[static_cast<std::size_t>(v)])
      if (!At(e).Dead) aOut.push_back(e);
    const IntPoint& o = P[v];
    const auto leftOf = [&](TIndex a, TIndex b) { return Orient(o, P[At(a).Hi], P[At(b).Hi]) < 0; };
    for (bool again = true; again;) {
      again = false;
      std::sort(aOut.begin(), aOut.end(), [&](TIndex a, TIndex b) {
        if (leftOf(a, b)) return true;
        if (leftOf(b, a)) return false;
        return At(a).Hi != At(b).Hi ? At(a).Hi < At(b).Hi : a < b;
      });
      for (std::size_t i = 0; i + 1 < aOut.size(); ++i) {
        const TIndex s = aOut[i], l = aOut[i + 1];
        if (Orient(o, P[At(s).Hi], P[At(l).Hi]) != 0) continue;
        // One ray: s is the shorter. Both are cancelled up to s's end, and
        // what is left of l begins there.
        At(s).Dead = true;
        --DownCount[static_cast<std::size_t>(At(s).Hi)];
        if (At(l).Hi == At(s).Hi) {
          At(l).Dead = true;
          --DownCount[static_cast<std::size_t>(At(l).Hi)];
        } else {
          At(l).Lo = At(s).Hi;
          Up[static_cast<std::size_t>(At(l).Lo)].push_back(l);
        }
        aOut.erase(aOut.begin() + static_cast<std::ptrdiff_t>(i), aOut.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        again = true;
        break;
      }
    }
  }

  bool Event(TIndex v) {
    const auto [first, last] = FStatus.equal_range(TProbe{P[v]});
    // Edges that end here, and edges that pass through this corner, split
    // in two at it.
    FDown.clear();
    for (auto it = first; it != last; ++it) {
      const TIndex e = *it;
      if (At(e).Hi != v) {
        const TIndex upper = NewEdge(v, At(e).Hi);
        At(e).Hi = v;
        ++DownCount[static_cast<std::size_t>(v)];
        Up[static_cast<std::size_t>(v)].push_back(upper);
      }
      FDown.push_back(e);
    }
    // An edge that ends here and was not met here lies elsewhere on the
    // line: edges crossed.
    if (static_cast<TIndex>(FDown.size()) != DownCount[static_cast<std::size_t>(v)]) return false;
    Rising(v, FRise);
    if (FDown.empty() && FRise.empty()) return true;  // a corner inside the region or outside it

    const TIndex left = first != FStatus.begin() ? *std::prev(first) : -1;
    const TIndex right = last != FStatus.end() ? *last : -1;
    const bool leftInside = left >= 0 && At(left).InsideRight;

    // Below the corner: a split corner joins the helper of the part it
    // lies in; a merge helper whose part reaches this corner is joined.
    if (FDown.empty()) {
      if (leftInside) Diagonal(v, At(left).Helper);
    } else {
      if (leftInside && At(left).HelperMerge) Diagonal(v, At(left).Helper);
      for (const TIndex d : FDown)
        if (At(d).InsideRight && At(d).HelperMerge) Diagonal(v, At(d).Helper);
    }
    for (const TIndex d : FDown) {
      FStatus.erase(FWhere[static_cast<std::size_t>(d)]);
      FWhere[static_cast<std::size_t>(d)] = FStatus.end();
    }

    // Above it: the edges that begin here, inside and outside alternating.
    bool inside = leftInside;
    for (const TIndex u : FRise) {
      inside = !inside;
      At(u).InsideRight = inside;
      FWhere[static_cast<std::size_t>(u)] = FStatus.insert(last, u);
    }
    const bool rightInsideLeft = right >= 0 && !At(right).InsideRight;
    if (inside != rightInsideLeft) return false;
    if (FRise.empty()) {
      if (left >= 0 && right >= 0 && Cross(left, right)) return false;
    } else {
      // The new edges must stand between the neighbours they were put
      // between, and must not cross them.
      const auto firstNew = FWhere[static_cast<std::size_t>(FRise.front())];
      const auto lastNew = FWhere[static_cast<std::size_t>(FRise.back())];
      if ((left >= 0) != (firstNew != FStatus.begin())) return false;
      if (left >= 0 && *std::prev(firstNew) != left) return false;
      if (std::next(lastNew) != last) return false;
      if (left >= 0 && Cross(left, FRise.front())) return false;
      if (right >= 0 && Cross(FRise.back(), right)) return false;
    }

    // The helpers of the parts that lie above the corner.
    if (FRise.empty()) {
      if (leftInside && !FDown.empty()) {
        At(left).Helper = v;
        At(left).HelperMerge = true;
      }
    } else {
      if (leftInside) {
        At(left).Helper = v;
        At(left).HelperMerge = false;
      }
      for (const TIndex u : FRise)
        if (At(u).InsideRight) {
          At(u).Helper = v;
          At(u).HelperMerge = false;
        }
    }
    return true;
  }

  const std::vector<IntPoint>& P;
  std::vector<TEdge>& E;
  std::vector<std::vector<TIndex>>& Up;
  std::vector<TIndex>& DownCount;
  TStatus FStatus;
  std::vector<TStatus::iterator> FWhere;
  std::vector<std::pair<TIndex, TIndex>>* FDiagonals = nullptr;
  std::vector<TIndex> FDown, FRise;
};

// Which half of the turn a direction lies in: 0 from the +X axis up to but
// not including the -X axis, 1 the rest.
int Half(const IntPoint& d) { return d.Y < 0 || (d.Y == 0 && d.X < 0) ? 1 : 0; }

// A y-monotone part, its corners counter-clockwise, in triangles.
bool TriangulateMonotone(const std::vector<TIndex>& f, const std::vector<IntPoint>& P,
                         std::vector<std::array<TIndex, 3>>& aTriangles) {
  const std::size_t n = f.size();
  if (n < 3) return false;
  std::size_t lowest = 0, highest = 0, minima = 0, maxima = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const TIndex a = f[(i + n - 1) % n], b = f[i], c = f[(i + 1) % n];
    if (b < a && b < c) {
      ++minima;
      lowest = i;
    }
    if (b > a && b > c) {
      ++maxima;
      highest = i;
    }
  }
  if (minima != 1 || maxima != 1) return false;
  const auto emit = [&](TIndex a, TIndex b, TIndex c) {
    const int s = Orient(P[a], P[b], P[c]);
    if (s > 0) aTriangles.push_back({a, b, c});
    if (s < 0) aTriangles.push_back({a, c, b});
  };
  // The corners from the lowest up, each with its chain: forwards from the
  // lowest (counter-clockwise) is the right chain, backwards the left.
  enum : std::uint8_t { Right, Left, Ends };
  std::vector<std::pair<TIndex, std::uint8_t>> u;
  u.reserve(n);
  u.emplace_back(f[lowest], Ends);
  std::size_t r = (lowest + 1) % n, l = (lowest + n - 1) % n;
  while (r != highest || l != highest) {
    if (l == highest || (r != highest && f[r] < f[l])) {
      u.emplace_back(f[r], Right);
      r = (r + 1) % n;
    } else {
      u.emplace_back(f[l], Left);
      l = (l + n - 1) % n;
    }
  }
  u.emplace_back(f[highest], Ends);
  // The corners on the stack form a chain that is reflex seen from inside.
  std::vector<std::pair<TIndex, std::uint8_t>> s{u[0], u[1]};
  for (std::size_t j = 2; j + 1 < n; ++j) {
    const auto [v, chain] = u[j];
    if (chain != s.back().second) {
      for (std::size_t i = 0; i + 1 < s.size(); ++i) emit(v, s[i].first, s[i + 1].first);
      s = {u[j - 1], u[j]};
      continue;
    }
    auto last = s.back();
    s.pop_back();
    while (!s.empty()) {
      const int turn = Orient(P[s.back().first], P[last.first], P[v]);
      if (chain == Right ? turn <= 0 : turn >= 0) break;
      emit(s.back().first, last.first, v);
      last = s.back();
      s.pop_back();
    }
    s.push_back(last);
    s.push_back(u[j]);
  }
  const TIndex top = u[n - 1].first;
  for (std::size_t i = 0; i + 1 < s.size(); ++i) emit(top, s[i].first, s[i + 1].first);
  return true;
}

}  // namespace

bool TriangulateEvenOdd(const clipper::Paths& aPaths, TEvenOddTriangulation& aOut) {
  aOut = TEvenOddTriangulation{};
  // The distinct corners in the sweep's order, and each path's corners as
  // their indices.
  std::size_t total = 0;
  for (const clipper::Path& path : aPaths) {
    total += path.size();
    for (const IntPoint& q : path)
      if (q.X < -MaxCoordinate || q.X > MaxCoordinate || q.Y < -MaxCoordinate || q.Y > MaxCoordinate) return false;
  }
  if (total >= MaxCorners) return false;
  std::vector<IntPoint>& P = aOut.Points;
  P.reserve(total);
  for (const clipper::Path& path : aPaths) P.insert(P.end(), path.begin(), path.end());
  std::sort(P.begin(), P.end(), Below);
  P.erase(std::unique(P.begin(), P.end()), P.end());
  const auto index = [&](const IntPoint& q) {
    return static_cast<TIndex>(std::lower_bound(P.begin(), P.end(), q, Below) - P.begin());
  };

  // The edges, each once: an edge walked an even number of times encloses
  // nothing and goes.
  std::vector<TEdge> edges;
  edges.reserve(total);
  for (const clipper::Path& path : aPaths) {
    if (path.size() < 2) continue;
    TIndex previous = index(path.back());
    for (const IntPoint& q : path) {
      const TIndex at = index(q);
      if (at != previous) edges.push_back(TEdge{std::min(at, previous), std::max(at, previous)});
      previous = at;
    }
  }
  std::sort(edges.begin(), edges.end(),
            [](const TEdge& a, const TEdge& b) { return std::tie(a.Lo, a.Hi) < std::tie(b.Lo, b.Hi); });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < edges.size();) {
    std::size_t j = i;
    while (j < edges.size() && edges[j].Lo == edges[i].Lo && edges[j].Hi == edges[i].Hi) ++j;
    if ((j - i) % 2 == 1) edges[kept++] = edges[i];
    i = j;
  }
  edges.resize(kept);
  if (edges.empty()) return true;

  std::vector<std::vector<TIndex>> up(P.size());
  std::vector<TIndex> downCount(P.size(), 0);
  for (std::size_t e = 0; e < edges.size(); ++e) {
    up[static_cast<std::size_t>(edges[e].Lo)].push_back(static_cast<TIndex>(e));
    ++downCount[static_cast<std::size_t>(edges[e].Hi)];
  }
  std::vector<std::pair<TIndex, TIndex>> diagonals;
  if (!TSweep(P, edges, up, downCount).Run(diagonals)) {
    aOut = TEvenOddTriangulation{};
    return false;
  }

  // Segments: the border's edges, then the diagonals. Dart 2s runs from A
  // to B, dart 2s + 1 back; a dart is inner when the region lies on its
  // left.
  struct TSegment {
    TIndex A, B;
    bool InnerAB, InnerBA;
  };
  std::vector<TSegment> segments;
  segments.reserve(edges.size() + diagonals.size());
  const IntPoint& origin = P.front();
  TWide twiceArea = 0;
  for (const TEdge& e : edges) {
    if (e.Dead) continue;
    // Seen from Lo to Hi the region lies right: the inner dart runs down.
    segments.push_back({e.Lo, e.Hi, !e.InsideRight, e.InsideRight});
    twiceArea += e.InsideRight ? TwiceArea(origin, P[e.Hi], P[e.Lo]) : TwiceArea(origin, P[e.Lo], P[e.Hi]);
  }
  for (const auto& [a, b] : diagonals) segments.push_back({a, b, true, true});

  // Each corner's darts counter-clockwise from the +X axis.
  const std::size_t darts = 2 * segments.size();
  const auto from = [&](std::size_t d) { return d % 2 == 0 ? segments[d / 2].A : segments[d / 2].B; };
  const auto to = [&](std::size_t d) { return d % 2 == 0 ? segments[d / 2].B : segments[d / 2].A; };
  std::vector<std::size_t> around(darts);
  for (std::size_t d = 0; d < darts; ++d) around[d] = d;
  std::vector<IntPoint> direction(darts);
  for (std::size_t d = 0; d < darts; ++d) {
    const IntPoint& a = P[from(d)];
    const IntPoint& b = P[to(d)];
    direction[d] = IntPoint(b.X - a.X, b.Y - a.Y);
  }
  std::sort(around.begin(), around.end(), [&](std::size_t a, std::size_t b) {
    if (from(a) != from(b)) return from(a) < from(b);
    const IntPoint &da = direction[a], &db = direction[b];
    if (Half(da) != Half(db)) return Half(da) < Half(db);
    const TWide c = static_cast<TWide>(da.X) * db.Y - static_cast<TWide>(da.Y) * db.X;
    return c > 0;
  });
  std::vector<std::size_t> position(darts), firstAt(P.size() + 1, 0);
  for (std::size_t i = 0; i < darts; ++i) {
    position[around[i]] = i;
    ++firstAt[static_cast<std::size_t>(from(around[i])) + 1];
  }
  for (std::size_t v = 0; v < P.size(); ++v) firstAt[v + 1] += firstAt[v];
  // Two darts of one corner in one direction: edges overlap.
  for (std::size_t i = 0; i + 1 < darts; ++i) {
    const std::size_t a = around[i], b = around[i + 1];
    if (from(a) == from(b) && Half(direction[a]) == Half(direction[b]) &&
        static_cast<TWide>(direction[a].X) * direction[b].Y == static_cast<TWide>(direction[a].Y) * direction[b].X) {
      aOut = TEvenOddTriangulation{};
      return false;
    }
  }
  const auto inner = [&](std::size_t d) { return d % 2 == 0 ? segments[d / 2].InnerAB : segments[d / 2].InnerBA; };
  // The next dart of the part on the left: at the end corner, the dart
  // next clockwise from the way back.
  const auto next = [&](std::size_t d) {
    const std::size_t back = d ^ 1;
    const std::size_t v = static_cast<std::size_t>(from(back));
    const std::size_t first = firstAt[v], count = firstAt[v + 1] - first;
    const std::size_t p = position[back] - first;
    return around[first + (p + count - 1) % count];
  };

  std::vector<bool> seen(darts, false);
  std::vector<TIndex> part;
  for (std::size_t start = 0; start < darts; ++start) {
    if (seen[start] || !inner(start)) continue;
    part.clear();
    std::size_t d = start;
    do {
      if (seen[d] || !inner(d) || part.size() > darts) {
        aOut = TEvenOddTriangulation{};
        return false;
      }
      seen[d] = true;
      part.push_back(from(d));
      d = next(d);
    } while (d != start);
    if (!TriangulateMonotone(part, P, aOut.Triangles)) {
      aOut = TEvenOddTriangulation{};
      return false;
    }
  }

  // The triangles must cover the region once.
  TWide covered = 0;
  for (const auto& t : aOut.Triangles) covered += TwiceArea(P[t[0]], P[t[1]], P[t[2]]);
  if (covered != twiceArea) {
    aOut = TEvenOddTriangulation{};
    return false;
  }
  aOut.TwiceArea = twiceArea;

  // Neighbours across shared edges.
  struct TSide {
    TIndex Lo, Hi, Triangle;
    std::int8_t Edge;
  };
  std::vector<TSide> sides;
  sides.reserve(3 * aOut.Triangles.size());
  for (std::size_t t = 0; t < aOut.Triangles.size(); ++t)
    for (std::int8_t k = 0; k < 3; ++k) {
      const TIndex a = aOut.Triangles[t][static_cast<std::size_t>(k)];
      const TIndex b = aOut.Triangles[t][static_cast<std::size_t>((k + 1) % 3)];
      sides.push_back({std::min(a, b), std::max(a, b), static_cast<TIndex>(t), k});
    }
  std::sort(sides.begin(), sides.end(), [](const TSide& a, const TSide& b) {
    return std::tie(a.Lo, a.Hi, a.Triangle) < std::tie(b.Lo, b.Hi, b.Triangle);
  });
  aOut.Neighbours.assign(aOut.Triangles.size(), {-1, -1, -1});
  aOut.NeighbourEdges.assign(aOut.Triangles.size(), {-1, -1, -1});
  for (std::size_t i = 0; i < sides.size();) {
    std::size_t j = i;
    while (j < sides.size() && sides[j].Lo == sides[i].Lo && sides[j].Hi == sides[i].Hi) ++j;
    if (j - i == 2) {
      const TSide &a = sides[i], &b = sides[i + 1];
      aOut.Neighbours[static_cast<std::size_t>(a.Triangle)][static_cast<std::size_t>(a.Edge)] = b.Triangle;
      aOut.NeighbourEdges[static_cast<std::size_t>(a.Triangle)][static_cast<std::size_t>(a.Edge)] = b.Edge;
      aOut.Neighbours[static_cast<std::size_t>(b.Triangle)][static_cast<std::size_t>(b.Edge)] = a.Triangle;
      aOut.NeighbourEdges[static_cast<std::size_t>(b.Triangle)][static_cast<std::size_t>(b.Edge)] = a.Edge;
    } else if (j - i > 2) {
      aOut = TEvenOddTriangulation{};
      return false;
    }
    i = j;
  }
  return true;
}

}  // namespace lumitra
