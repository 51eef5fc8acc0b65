#include "M2dEvenOddTriangulator.h"

#include <algorithm>
#include <iterator>
#include <memory_resource>
#include <set>
#include <tuple>
#include <utility>

namespace lumitra {
namespace {

using clipper::IntPoint;
using TIndex = std::int32_t;
using TWide = __int128;
using TCrossings = std::vector<std::array<IntPoint, 4>>;

constexpr std::int64_t MaxCoordinate = std::int64_t{1} << 44;
constexpr std::size_t MaxCorners = std::size_t{1} << 30;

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
  TSweep(const std::vector<IntPoint>& aPoints, std::vector<TEdge>& aEdges, std::vector<TIndex>& aDownCount)
      : P(aPoints), E(aEdges), DownCount(aDownCount), FStatus(TLess{&aPoints, &aEdges}, &FPool) {
    FFirstUp.assign(P.size(), -1);
    FNextUp.assign(E.size(), -1);
    for (std::size_t e = E.size(); e-- > 0;) AddUp(static_cast<TIndex>(e));
  }

  // The diagonals that cut the region into y-monotone parts; false when two
  // edges cross (the order of the sweep line is then no order). With
  // aCrossings the sweep goes on after a crossing without its two edges,
  // as far as the order of the others holds, and gathers the crossings it
  // meets; it cuts nothing then.
  bool Run(std::vector<std::pair<TIndex, TIndex>>& aDiagonals, TCrossings* aCrossings) {
    FDiagonals = &aDiagonals;
    FCrossings = aCrossings;
    FWhere.assign(E.size(), FStatus.end());
    for (TIndex v = 0; v < static_cast<TIndex>(P.size()); ++v)
      if (!Event(v)) return false;
    return !FGathering && FStatus.empty();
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
        int s = GridTurn(p[ea.Lo], p[ea.Hi], p[eb.Lo]);
        if (s == 0) s = GridTurn(p[ea.Lo], p[ea.Hi], p[eb.Hi]);
        if (s != 0) return s < 0;
      } else {
        int s = GridTurn(p[eb.Lo], p[eb.Hi], p[ea.Lo]);
        if (s == 0) s = GridTurn(p[eb.Lo], p[eb.Hi], p[ea.Hi]);
        if (s != 0) return s > 0;
      }
      return a < b;
    }
    bool operator()(TIndex a, const TProbe& q) const {
      const TEdge& e = (*E)[static_cast<std::size_t>(a)];
      return GridTurn((*P)[e.Lo], (*P)[e.Hi], q.At) < 0;
    }
    bool operator()(const TProbe& q, TIndex a) const {
      const TEdge& e = (*E)[static_cast<std::size_t>(a)];
      return GridTurn((*P)[e.Lo], (*P)[e.Hi], q.At) > 0;
    }
  };
  using TStatus = std::pmr::set<TIndex, TLess>;

  TEdge& At(TIndex e) { return E[static_cast<std::size_t>(e)]; }

  // The two edges, side by side on the sweep line, cross.
  bool Cross(TIndex a, TIndex b) const {
    const TEdge& ea = E[static_cast<std::size_t>(a)];
    const TEdge& eb = E[static_cast<std::size_t>(b)];
    const int o1 = GridTurn(P[ea.Lo], P[ea.Hi], P[eb.Lo]), o2 = GridTurn(P[ea.Lo], P[ea.Hi], P[eb.Hi]);
    const int o3 = GridTurn(P[eb.Lo], P[eb.Hi], P[ea.Lo]), o4 = GridTurn(P[eb.Lo], P[eb.Hi], P[ea.Hi]);
    return o1 * o2 < 0 && o3 * o4 < 0;
  }

  // Two edges that have come side by side on the sweep line. False when
  // they cross and no crossings are gathered; else a crossing is kept and
  // both edges leave the sweep, and so on for the edges that come side by
  // side where they were.
  bool Meet(TIndex a, TIndex b) {
    FPending.clear();
    FPending.emplace_back(a, b);
    while (!FPending.empty()) {
      const auto [x, y] = FPending.back();
      FPending.pop_back();
      if (x < 0 || y < 0 || At(x).Dead || At(y).Dead || !Cross(x, y)) continue;
      if (!FCrossings) return false;
      FCrossings->push_back({P[At(x).Lo], P[At(x).Hi], P[At(y).Lo], P[At(y).Hi]});
      FGathering = true;
      Drop(x);
      Drop(y);
    }
    return true;
  }

  void Drop(TIndex e) {
    const auto it = FWhere[static_cast<std::size_t>(e)];
    if (it == FStatus.end()) return;
    const TIndex before = it != FStatus.begin() ? *std::prev(it) : -1;
    const TIndex after = std::next(it) != FStatus.end() ? *std::next(it) : -1;
    FStatus.erase(it);
    FWhere[static_cast<std::size_t>(e)] = FStatus.end();
    At(e).Dead = true;
    --DownCount[static_cast<std::size_t>(At(e).Hi)];
    FPending.emplace_back(before, after);
  }

  TIndex NewEdge(TIndex aLo, TIndex aHi) {
    E.push_back(TEdge{aLo, aHi});
    FWhere.push_back(FStatus.end());
    FNextUp.push_back(-1);
    return static_cast<TIndex>(E.size() - 1);
  }

  // Each corner's edges that begin there, linked through the edges: an
  // edge is in one list, its lower corner's.
  void AddUp(TIndex e) {
    const std::size_t lo = static_cast<std::size_t>(At(e).Lo);
    FNextUp[static_cast<std::size_t>(e)] = FFirstUp[lo];
    FFirstUp[lo] = e;
  }

  void Diagonal(TIndex a, TIndex b) {
    if (a >= 0 && b >= 0 && a != b) FDiagonals->emplace_back(a, b);
  }

  // The edges that begin at v, left to right; edges that run from v in one
  // direction overlap as far as the shorter reaches and cancel there.
  void Rising(TIndex v, std::vector<TIndex>& aOut) {
    aOut.clear();
    for (TIndex e = FFirstUp[static_cast<std::size_t>(v)]; e >= 0; e = FNextUp[static_cast<std::size_t>(e)])
      if (!At(e).Dead) aOut.push_back(e);
    const IntPoint& o = P[v];
    const auto leftOf = [&](TIndex a, TIndex b) { return GridTurn(o, P[At(a).Hi], P[At(b).Hi]) < 0; };
    for (bool again = true; again;) {
      again = false;
      std::sort(aOut.begin(), aOut.end(), [&](TIndex a, TIndex b) {
        if (leftOf(a, b)) return true;
        if (leftOf(b, a)) return false;
        return At(a).Hi != At(b).Hi ? At(a).Hi < At(b).Hi : a < b;
      });
      for (std::size_t i = 0; i + 1 < aOut.size(); ++i) {
        const TIndex s = aOut[i], l = aOut[i + 1];
        if (GridTurn(o, P[At(s).Hi], P[At(l).Hi]) != 0) continue;
        // One ray: s is the shorter. Both are cancelled up to s's end, and
        // what is left of l begins there.
        At(s).Dead = true;
        --DownCount[static_cast<std::size_t>(At(s).Hi)];
        if (At(l).Hi == At(s).Hi) {
          At(l).Dead = true;
          --DownCount[static_cast<std::size_t>(At(l).Hi)];
        } else {
          At(l).Lo = At(s).Hi;
          AddUp(l);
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
        AddUp(upper);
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
    if (FGathering) {
    } else if (FDown.empty()) {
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
    // Inside and outside alternate only while no edge has left the sweep.
    const bool rightInsideLeft = right >= 0 && !At(right).InsideRight;
    if (!FGathering && inside != rightInsideLeft) return false;
    if (FRise.empty()) {
      if (!Meet(left, right)) return false;
    } else {
      // The new edges must stand between the neighbours they were put
      // between, and must not cross them.
      const auto firstNew = FWhere[static_cast<std::size_t>(FRise.front())];
      const auto lastNew = FWhere[static_cast<std::size_t>(FRise.back())];
      if ((left >= 0) != (firstNew != FStatus.begin())) return false;
      if (left >= 0 && *std::prev(firstNew) != left) return false;
      if (std::next(lastNew) != last) return false;
      if (!Meet(left, FRise.front()) || !Meet(FRise.back(), right)) return false;
    }
    if (FGathering) return true;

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
  std::vector<TIndex>& DownCount;
  std::vector<TIndex> FFirstUp, FNextUp;
  std::pmr::unsynchronized_pool_resource FPool;
  TStatus FStatus;
  std::vector<TStatus::iterator> FWhere;
  std::vector<std::pair<TIndex, TIndex>>* FDiagonals = nullptr;
  std::vector<TIndex> FDown, FRise;
  TCrossings* FCrossings = nullptr;
  bool FGathering = false;
  std::vector<std::pair<TIndex, TIndex>> FPending;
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
    const int s = GridTurn(P[a], P[b], P[c]);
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
      const int turn = GridTurn(P[s.back().first], P[last.first], P[v]);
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

bool TriangulateEvenOdd(const clipper::Paths& aPaths, TEvenOddTriangulation& aOut, TCrossings* aCrossings) {
  aOut = TEvenOddTriangulation{};
  if (aCrossings) aCrossings->clear();
  // What fails leaves no triangle behind.
  const auto fail = [&aOut] {
    aOut = TEvenOddTriangulation{};
    return false;
  };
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

  std::vector<TIndex> downCount(P.size(), 0);
  for (const TEdge& e : edges) ++downCount[static_cast<std::size_t>(e.Hi)];
  std::vector<std::pair<TIndex, TIndex>> diagonals;
  if (!TSweep(P, edges, downCount).Run(diagonals, aCrossings)) return fail();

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
    twiceArea += e.InsideRight ? GridCross(origin, P[e.Hi], P[e.Lo]) : GridCross(origin, P[e.Lo], P[e.Hi]);
  }
  for (const auto& [a, b] : diagonals) segments.push_back({a, b, true, true});

  // Each corner's darts counter-clockwise from the +X axis: bucketed by
  // corner, then each corner's few sorted.
  const std::size_t darts = 2 * segments.size();
  const auto from = [&](std::size_t d) { return d % 2 == 0 ? segments[d / 2].A : segments[d / 2].B; };
  const auto to = [&](std::size_t d) { return d % 2 == 0 ? segments[d / 2].B : segments[d / 2].A; };
  std::vector<std::uint32_t> firstAt(P.size() + 1, 0);
  for (std::size_t d = 0; d < darts; ++d) ++firstAt[static_cast<std::size_t>(from(d)) + 1];
  for (std::size_t v = 0; v < P.size(); ++v) firstAt[v + 1] += firstAt[v];
  std::vector<std::uint32_t> around(darts), position(darts);
  {
    std::vector<std::uint32_t> fill(firstAt.begin(), firstAt.end() - 1);
    for (std::size_t d = 0; d < darts; ++d)
      around[fill[static_cast<std::size_t>(from(d))]++] = static_cast<std::uint32_t>(d);
  }
  const auto direction = [&](std::size_t d) {
    const IntPoint& a = P[from(d)];
    const IntPoint& b = P[to(d)];
    return IntPoint(b.X - a.X, b.Y - a.Y);
  };
  const auto sameWay = [](const IntPoint& da, const IntPoint& db) {
    return Half(da) == Half(db) && static_cast<TWide>(da.X) * db.Y == static_cast<TWide>(da.Y) * db.X;
  };
  for (std::size_t v = 0; v < P.size(); ++v) {
    const auto first = around.begin() + static_cast<std::ptrdiff_t>(firstAt[v]);
    const auto last = around.begin() + static_cast<std::ptrdiff_t>(firstAt[v + 1]);
    std::sort(first, last, [&](std::size_t a, std::size_t b) {
      const IntPoint da = direction(a), db = direction(b);
      if (Half(da) != Half(db)) return Half(da) < Half(db);
      return static_cast<TWide>(da.X) * db.Y - static_cast<TWide>(da.Y) * db.X > 0;
    });
    // Two darts of one corner in one direction: edges overlap.
    for (auto it = first; it != last; ++it) {
      position[*it] = static_cast<std::uint32_t>(it - around.begin());
      if (it + 1 != last && sameWay(direction(*it), direction(*(it + 1)))) return fail();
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
      if (seen[d] || !inner(d) || part.size() > darts) return fail();
      seen[d] = true;
      part.push_back(from(d));
      d = next(d);
    } while (d != start);
    if (!TriangulateMonotone(part, P, aOut.Triangles)) return fail();
  }

  // The triangles must cover the region once.
  TWide covered = 0;
  for (const auto& t : aOut.Triangles) covered += GridCross(P[t[0]], P[t[1]], P[t[2]]);
  if (covered != twiceArea) return fail();
  aOut.TwiceArea = twiceArea;

  // Neighbours across shared edges. Side 3t + k is edge k of triangle t;
  // the sides are bucketed by their lower corner, each bucket sorted by the
  // upper one: the two sides of an inner edge stand together.
  const std::vector<std::array<TIndex, 3>>& tris = aOut.Triangles;
  const auto end = [&](std::uint32_t side, bool upper) {
    const TIndex a = tris[side / 3][side % 3], b = tris[side / 3][(side % 3 + 1) % 3];
    return upper ? std::max(a, b) : std::min(a, b);
  };
  const std::uint32_t sideCount = static_cast<std::uint32_t>(3 * tris.size());
  std::vector<std::uint32_t> firstSide(P.size() + 1, 0), sides(sideCount);
  for (std::uint32_t i = 0; i < sideCount; ++i) ++firstSide[static_cast<std::size_t>(end(i, false)) + 1];
  for (std::size_t v = 0; v < P.size(); ++v) firstSide[v + 1] += firstSide[v];
  for (std::uint32_t i = 0; i < sideCount; ++i) sides[firstSide[static_cast<std::size_t>(end(i, false))]++] = i;
  aOut.Neighbours.assign(tris.size(), {-1, -1, -1});
  aOut.NeighbourEdges.assign(tris.size(), {-1, -1, -1});
  std::uint32_t begin = 0;
  for (std::size_t v = 0; v < P.size(); ++v) {
    const auto first = sides.begin() + begin, last = sides.begin() + firstSide[v];
    std::sort(first, last, [&](std::uint32_t a, std::uint32_t b) {
      return end(a, true) != end(b, true) ? end(a, true) < end(b, true) : a < b;
    });
    for (auto i = first; i != last;) {
      auto j = i;
      while (j != last && end(*j, true) == end(*i, true)) ++j;
      if (j - i == 2) {
        const std::uint32_t a = *i, b = *(i + 1);
        aOut.Neighbours[a / 3][a % 3] = static_cast<TIndex>(b / 3);
        aOut.NeighbourEdges[a / 3][a % 3] = static_cast<std::int8_t>(b % 3);
        aOut.Neighbours[b / 3][b % 3] = static_cast<TIndex>(a / 3);
        aOut.NeighbourEdges[b / 3][b % 3] = static_cast<std::int8_t>(a % 3);
      } else if (j - i > 2) {
        return fail();
      }
      i = j;
    }
    begin = firstSide[v];
  }
  return true;
}

}  // namespace lumitra
