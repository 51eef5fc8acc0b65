#pragma once
// A ring of many corners as pieces of few corners that together cover what
// the ring encloses, for file formats that hold only so many corners in one
// polygon (the outline primitive of an RS-274X aperture macro).
#include <cstddef>
#include <vector>

#include "M2dTypeDefine.h"

namespace lumitra {

// Pieces of at most aMaxCorners corners (4 at the least), each a ring
// without its closing point and crossing itself nowhere, whose union is the
// area the ring encloses by the even-odd rule, as RS-274X readers fill an
// outline; a ring that crosses itself encloses what lies inside an odd
// number of its loops. Corners that are no finite numbers or lie beyond
// 1e100, repeated corners and corners on a straight run are dropped first;
// a ring left with at most aMaxCorners corners is the one piece; a convex
// ring is cut into fans from its first corner. Any other ring is cut by
// lines across it, halving its corners each time, until the pieces are
// small enough, so the time grows with n log n of its n corners (a ring of
// long edges that cross one another everywhere is resolved by the polygon
// clipping at once). Fewer than 3 corners give no piece.
std::vector<std::vector<TFPoint>> SplitRingIntoPieces(const std::vector<TFPoint>& aRing, std::size_t aMaxCorners);

}  // namespace lumitra
