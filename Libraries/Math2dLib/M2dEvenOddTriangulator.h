#pragma once
// Triangles of the region that closed paths on the integer grid enclose by
// the even-odd rule, found by a plane sweep without adding a corner: the
// region is cut into y-monotone parts at its split and merge corners, and
// each part is triangulated from the bottom up.
//
// The paths may touch themselves and one another at corners, pass through
// corners, walk an edge more than once and overlap along edges (an edge
// walked twice encloses nothing); they may not cross. Holes need no flag
// and no orientation: what lies inside an odd number of paths is the
// region. Every test is exact (128-bit products of 64-bit coordinates).
#include <array>
#include <cstdint>
#include <vector>

#include "M2dClipper.h"

namespace lumitra {

// Twice the signed area of the triangle a, b, c on the grid, positive
// counter-clockwise.
inline __int128 GridCross(const clipper::IntPoint& a, const clipper::IntPoint& b, const clipper::IntPoint& c) {
  return static_cast<__int128>(b.X - a.X) * (c.Y - a.Y) - static_cast<__int128>(b.Y - a.Y) * (c.X - a.X);
}

// The sign of the turn a -> b -> c on the grid: +1 left (counter-
// clockwise), -1 right, 0 straight on or straight back.
inline int GridTurn(const clipper::IntPoint& a, const clipper::IntPoint& b, const clipper::IntPoint& c) {
  const __int128 v = GridCross(a, b, c);
  return (v > 0) - (v < 0);
}

struct TEvenOddTriangulation {
  // The distinct corners, ordered by Y, then X (the sweep's order).
  std::vector<clipper::IntPoint> Points;
  // Corner indices, each triangle counter-clockwise and of positive area.
  std::vector<std::array<std::int32_t, 3>> Triangles;
  // Across edge k of triangle t (from its corner k to corner k + 1): the
  // triangle on the other side and the index of the same edge in it, or -1
  // where the edge lies on the region's border.
  std::vector<std::array<std::int32_t, 3>> Neighbours;
  std::vector<std::array<std::int8_t, 3>> NeighbourEdges;
  // Twice the area of the region.
  __int128 TwiceArea = 0;
};

// False (and no triangle) when two edges cross, when a coordinate lies
// beyond 2^44 in magnitude or the paths hold 2^30 corners or more; the
// region must then first be resolved into paths that do not cross (the
// polygon booleans' union). Where edges cross, aCrossings (when given)
// receives the ends A B and C D of crossing edges: the sweep goes on
// without the two edges of each crossing it meets and finds the others
// whose edges it still holds. An empty region is true with no triangle.
bool TriangulateEvenOdd(const clipper::Paths& aPaths, TEvenOddTriangulation& aOut,
                        std::vector<std::array<clipper::IntPoint, 4>>* aCrossings = nullptr);

}  // namespace lumitra
