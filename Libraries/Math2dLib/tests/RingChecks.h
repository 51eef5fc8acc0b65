#pragma once
// What the tests and the fuzz target of the ring split ask of rings and
// pieces, in doubles: turns, crossings, the even-odd rule at a point, the
// distance from the nearest edge and the box.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "M2dManager.h"
#include "M2dTypeDefine.h"

namespace ring_checks {

inline double Cross(const TFPoint& a, const TFPoint& b, const TFPoint& c) {
  return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

// The edges a b and c d cross (touching is no crossing).
inline bool ProperlyCross(const TFPoint& a, const TFPoint& b, const TFPoint& c, const TFPoint& d) {
  const double d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a), d4 = Cross(c, d, b);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Two edges of the ring that are not neighbours cross.
inline bool CrossesItself(const std::vector<TFPoint>& r) {
  const std::size_t n = r.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 2; j < n; ++j)
      if (!(i == 0 && j == n - 1) && ProperlyCross(r[i], r[(i + 1) % n], r[j], r[(j + 1) % n])) return true;
  return false;
}

// The even-odd rule at a point, each edge taken from its lower end, so
// that two rings that share an edge decide a point beside it alike.
inline bool Inside(const std::vector<TFPoint>& r, const TFPoint& p) {
  bool in = false;
  for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
    const TFPoint& a = r[i].Y < r[j].Y ? r[i] : r[j];
    const TFPoint& b = r[i].Y < r[j].Y ? r[j] : r[i];
    if (a.Y <= p.Y && p.Y < b.Y && p.X < a.X + (p.Y - a.Y) * (b.X - a.X) / (b.Y - a.Y)) in = !in;
  }
  return in;
}

// The distance from the ring's nearest edge.
inline double DistanceToRing(const std::vector<TFPoint>& r, const TFPoint& p) {
  double near = INFINITY;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const TFPoint& a = r[i];
    const TFPoint& b = r[(i + 1) % r.size()];
    double xc = 0.0, yc = 0.0, dist = 0.0, xp = 0.0, yp = 0.0;
    TM2dManager::DistanceL2P(a.X, a.Y, b.X, b.Y, p.X, p.Y, xc, yc, dist, xp, yp);
    near = std::min(near, dist);
  }
  return near;
}

struct TBox {
  double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0;
  double Span() const { return std::max(MaxX - MinX, MaxY - MinY); }
};

// The box of a ring of at least one corner.
inline TBox BoxOf(const std::vector<TFPoint>& r) {
  TBox b{r[0].X, r[0].Y, r[0].X, r[0].Y};
  for (const TFPoint& p : r) {
    b.MinX = std::min(b.MinX, p.X);
    b.MinY = std::min(b.MinY, p.Y);
    b.MaxX = std::max(b.MaxX, p.X);
    b.MaxY = std::max(b.MaxY, p.Y);
  }
  return b;
}

}  // namespace ring_checks
