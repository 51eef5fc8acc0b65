#pragma once
// TPixelAreaOutline: the outline around the pixels' area of a traced chain
// of pixel centres (TPixelChain), read corner by corner for the fits.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "M2dPixelChain.h"
#include "M2dTypeDefine.h"

namespace lumitra {

// The outline around the area of the pixels whose centres a traced chain
// walks. The tracer follows a region's boundary pixels from neighbour to
// neighbour (directions numbered 1 to 8 from east, turning from east to
// north first: E, NE, N, NW, W, SW, S, SE with rows downward), and at each
// pixel it looks at the neighbours after the one it came from, in that
// turning order, up to the first one of the region; every side of the pixel
// towards a neighbour it passed over borders the outside. So the chain
// alone gives the exact edge outline: at each visit, the pixel's sides
// towards the directions strictly between the way back and the way on, in
// that order. The outline runs along the pixel corners (centre +- 0.5) and
// encloses every pixel of the region whole: a lone pixel is a unit square,
// an N x M block an N x M rectangle, a line one pixel wide a polygon one
// pixel wide.
//
// The corners at the tip of a line or a spur (a visit that turns back the
// way it came) and the corners where the outline turns a right angle or
// more (not the steps of a staircase) are marked to be kept by a fit: a fit
// alone would fold a feature no wider than its tolerance into a line of no
// area and cut the corners of small blocks.
//
// A chain that is not a closed walk of unit steps (another outline mode, a
// chain built by hand) has no edge outline: Valid() is false and ForEach
// calls nothing.
class TPixelAreaOutline {
 public:
  explicit TPixelAreaOutline(const TPixelChain& aCentres) : FChain(aCentres) {
    const std::size_t n = aCentres.Count();
    if (n <= 1) {
      FValid = n == 1;
      return;
    }
    if (!SameBits(aCentres.First().X, aCentres.Last().X) || !SameBits(aCentres.First().Y, aCentres.Last().Y)) return;
    bool ok = true;
    bool started = false;
    TFPoint prev{};
    aCentres.ForEach([&](const TFPoint& p) {
      if (started && ok && Direction(p.X - prev.X, p.Y - prev.Y) == 0) ok = false;
      started = true;
      prev = p;
    });
    FValid = ok;
  }

  bool Valid() const { return FValid; }

  // Calls f(const TFPoint& aCorner, bool aKeep) for every corner of the
  // closed outline in the walk's order, the first corner again at the end.
  template <class F>
  void ForEach(F&& f) const {
    if (!FValid) return;
    if (FChain.Count() == 1) {
      const TFPoint c = FChain.First();
      f(Corner(c, 4), false);
      for (int d : {6, 8, 2}) f(Corner(c, d), true);
      f(Corner(c, 4), false);
      return;
    }
    // The steps first: whether a visit's corner is kept depends on the
    // turns of the visits before and after it.
    std::vector<std::uint8_t> steps;
    steps.reserve(FChain.Count() - 1);
    TFPoint prev{};
    bool started = false;
    FChain.ForEach([&](const TFPoint& p) {
      if (started) steps.push_back(static_cast<std::uint8_t>(Direction(p.X - prev.X, p.Y - prev.Y)));
      started = true;
      prev = p;
    });
    const std::size_t m = steps.size();
    const auto turn = [&](std::size_t i) { return Span(steps[(i + m - 1) % m], steps[i]); };
    // Visit i is of the chain's point i, entered by step i - 1 (visit 0 by
    // the last step) and left by step i; each visit adds its corners after
    // its first (the last corner of the visit before). The outline starts
    // at the seed's top-left corner (the chain starts at the leftmost pixel
    // of the region's top row, so that corner is a corner of its hull), or
    // where visit 0 starts when the corner is not among visit 0's.
    const auto keepAt = [&](std::size_t i, int before, int now) {
      const int after = turn((i + 1) % m);
      // The tip of a line or spur keeps its corners; so does a corner that
      // turns a right angle or more between two sides of the outline, a
      // corner of the shape rather than a step of a staircase (a staircase
      // turns back the other way right before or after it).
      return now == 8 || (now >= 6 && before > 2 && after > 2);
    };
    TVisitCorners first;
    const TFPoint seed = FChain.First();
    Corners(seed, steps[m - 1], steps[0], keepAt(0, turn(m - 1), turn(0)), first);
    std::size_t split = 0;  // visit 0's corners up to here come last
    const TFPoint topLeft = Corner(seed, 4);
    for (std::size_t k = 0; k < first.Count; ++k)
      if (first.Points[k].X == topLeft.X && first.Points[k].Y == topLeft.Y) split = k;
    f(first.Points[split], false);
    for (std::size_t k = split + 1; k < first.Count; ++k) f(first.Points[k], first.Keep[k]);
    std::size_t i = 0;
    int before = turn(0), now = turn(m > 1 ? 1 : 0);
    TVisitCorners v;
    FChain.ForEach([&](const TFPoint& p) {
      if (i == 0 || i >= m) {
        ++i;
        return;
      }
      Corners(p, steps[i - 1], steps[i], keepAt(i, before, now), v);
      for (std::size_t k = 1; k < v.Count; ++k) f(v.Points[k], v.Keep[k]);
      before = now;
      now = turn((i + 1) % m);
      ++i;
    });
    // The last visit ended on visit 0's first corner.
    for (std::size_t k = 1; k <= split; ++k) f(first.Points[k], first.Keep[k]);
  }

 private:
  static constexpr double DX[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1};
  static constexpr double DY[9] = {0, 0, -1, -1, -1, 0, 1, 1, 1};

  static bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
  static int Wrap(int d) { return (d - 1) % 8 + 1; }
  static bool Diagonal(int d) { return d % 2 == 0; }
  // 1 to 8 for a unit step, 0 for any other.
  static int Direction(double dx, double dy) {
    for (int d = 1; d <= 8; ++d)
      if (dx == DX[d] && dy == DY[d]) return d;
    return 0;
  }
  // The corner of the pixel centred on c in the diagonal direction d.
  static TFPoint Corner(const TFPoint& c, int d) { return TFPoint{c.X + 0.5 * DX[d], c.Y + 0.5 * DY[d]}; }

  // The corners of one visit of the pixel c, entered by a step in
  // direction aIn and left in direction aOut: the sides passed over run
  // from the corner after the way back to the corner before the way on.
  // The number of directions from the way back to the way on, turning as
  // the tracer looks round: 4 goes straight on, more turns towards the
  // region's outside (a convex corner), 8 turns back.
  static int Span(int aIn, int aOut) {
    const int back = Wrap(aIn + 4);
    return aOut == back ? 8 : (aOut - back + 8) % 8;
  }
  // The corners one visit passes, from the first to the last, with the
  // mark to keep each (the first and last never: they are shared with the
  // visits before and after).
  struct TVisitCorners {
    TFPoint Points[5];
    bool Keep[5];
    std::size_t Count = 0;
  };
  static void Corners(const TFPoint& c, int aIn, int aOut, bool aKeep, TVisitCorners& v) {
    const int back = Wrap(aIn + 4);
    const int span = Span(aIn, aOut);
    const int from = Diagonal(back) ? 0 : 1;         // the first corner, counted from back
    const int to = Diagonal(aOut) ? span : span - 1;  // the last corner
    v.Count = 0;
    for (int k = from; k <= to; k += 2) {
      v.Points[v.Count] = Corner(c, Wrap(back + k));
      v.Keep[v.Count] = aKeep && k > from && k < to;
      ++v.Count;
    }
  }

  const TPixelChain& FChain;
  bool FValid = false;
};

}  // namespace lumitra
