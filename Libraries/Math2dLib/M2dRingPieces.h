#pragma once
// A ring of many corners as pieces of few corners that together cover what
// the ring encloses, for file formats that hold only so many corners in one
// polygon (the outline primitive of an RS-274X aperture macro).
#include <cstddef>
#include <vector>

#include "M2dTypeDefine.h"

namespace lumitra {

// Pieces of at most aMaxCorners corners (3 at the least), each a ring
// without its closing point that never crosses itself (it may touch itself
// at a corner or along an edge), whose union is the area the ring encloses
// by the even-odd rule, as RS-274X readers fill an outline; a ring that
// crosses itself encloses what lies inside an odd number of its loops, and
// an edge walked twice encloses nothing. Corners that are no finite numbers
// or lie beyond 1e100, repeated corners and corners on a straight run are
// dropped first; a ring left with at most aMaxCorners corners is the one
// piece; a convex ring is cut into fans from its first corner. Any other
// ring is triangulated on an integer grid 2^40 steps across its box (where
// its edges cross, after the polygon booleans have resolved it into rings
// that do not), without adding a corner, and its triangles are grouped into
// connected pieces of at most aMaxCorners - 2 triangles, each walked round
// as one ring: the pieces hold little more than the corners of what the
// ring encloses, and the time grows with n log n of its n corners and
// crossings. The corners of these pieces lie on the grid. Fewer than 3
// corners give no piece, and so does a ring that crosses itself where the
// polygon booleans cannot be had (no clipping module).
std::vector<std::vector<TFPoint>> SplitRingIntoPieces(const std::vector<TFPoint>& aRing, std::size_t aMaxCorners);

}  // namespace lumitra
