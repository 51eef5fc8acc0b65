// The split of long outlines into pieces (SplitRingIntoPieces), checked
// against its own promise on rings made from the input:
//   byte 0   the most corners a piece may have, 3 to 48;
//   byte 1   how corners are read and placed: bits 0-1 the scale (1, 1e-6,
//            1e6, 1/1024), bit 2 moved by 1e6, bits 3-4 the corners (two
//            bytes 0-255, the same taken modulo 16 so that corners coincide
//            and edges overlap, or two 16-bit numbers), bit 5 turned by 17
//            degrees;
//   the rest the corners.
// Every piece has 3 to the most corners and, unless the ring was short
// enough to stay whole, crosses itself nowhere; at points across the
// ring's box, away from its edges, exactly one piece holds a point the
// ring encloses by the even-odd rule and none any other. A broken promise
// traps.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../../Libraries/Math2dLib/tests/RingChecks.h"
#include "M2dRingPieces.h"

namespace {

using TRing = std::vector<TFPoint>;
using ring_checks::CrossesItself;
using ring_checks::Inside;

// The pieces are the ring itself, corners dropped: the ring stayed whole.
bool Whole(const TRing& aRing, const std::vector<TRing>& aPieces) {
  if (aPieces.size() != 1) return false;
  const TRing& p = aPieces[0];
  for (std::size_t start = 0; start < aRing.size(); ++start) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < aRing.size() && k < p.size(); ++i) {
      const TFPoint& q = aRing[(start + i) % aRing.size()];
      if (q.X == p[k].X && q.Y == p[k].Y) ++k;
    }
    if (k == p.size()) return true;
  }
  return false;
}

void Check(bool aPromise) {
  if (!aPromise) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize < 2) return 0;
  const std::size_t most = 3 + aData[0] % 46;
  const int mode = aData[1];
  static constexpr double Scales[4] = {1.0, 1e-6, 1e6, 1.0 / 1024};
  const double scale = Scales[mode & 3];
  const double shift = (mode & 4) ? 1e6 : 0.0;
  const int kind = (mode >> 3) & 3;
  const double turn = (mode & 32) ? 17.0 * 3.14159265358979323846 / 180.0 : 0.0;
  TRing ring;
  const std::size_t step = kind == 2 ? 4 : 2;
  for (std::size_t i = 2; i + step <= aSize && ring.size() < 2048; i += step) {
    double x = 0.0, y = 0.0;
    if (kind == 2) {
      x = static_cast<std::int16_t>(aData[i] | aData[i + 1] << 8);
      y = static_cast<std::int16_t>(aData[i + 2] | aData[i + 3] << 8);
    } else {
      x = kind == 1 ? aData[i] % 16 : aData[i];
      y = kind == 1 ? aData[i + 1] % 16 : aData[i + 1];
    }
    const double tx = x * std::cos(turn) - y * std::sin(turn), ty = x * std::sin(turn) + y * std::cos(turn);
    ring.push_back({shift + tx * scale, shift + ty * scale});
  }
  if (ring.size() < 3) return 0;

  const std::vector<TRing> pieces = lumitra::SplitRingIntoPieces(ring, most);
  const bool whole = Whole(ring, pieces);
  for (const TRing& p : pieces) {
    Check(p.size() >= 3 && p.size() <= std::max<std::size_t>(most, 3));
    if (!whole) Check(!CrossesItself(p));
  }

  // The union at points of a lattice across the box, in coordinates taken
  // from the box's corner (where the ring's own digits are).
  const ring_checks::TBox box = ring_checks::BoxOf(ring);
  const double minX = box.MinX, minY = box.MinY, maxX = box.MaxX, maxY = box.MaxY;
  const double span = box.Span();
  if (!(span > 0)) return 0;
  // The split rounds crossings to a grid 2^40 steps across, or as fine as
  // doubles are at the ring's largest coordinate: points within a few steps
  // of an edge are left out.
  const double largest = std::max({std::abs(minX), std::abs(maxX), std::abs(minY), std::abs(maxY)});
  const double grid = std::max(std::ldexp(span, -40), std::ldexp(largest, -52));
  const double margin = 4 * grid / span;
  const auto local = [&](const TRing& r) {
    TRing m;
    for (const TFPoint& p : r) m.push_back({(p.X - minX) / span, (p.Y - minY) / span});
    return m;
  };
  const TRing r = local(ring);
  std::vector<TRing> local_pieces;
  for (const TRing& p : pieces) local_pieces.push_back(local(p));
  constexpr int Side = 19;
  for (int i = 0; i < Side; ++i)
    for (int j = 0; j < Side; ++j) {
      const TFPoint p{(i + 0.31830988) / Side * (maxX - minX) / span, (j + 0.57721566) / Side * (maxY - minY) / span};
      if (ring_checks::DistanceToRing(r, p) < margin) continue;
      int holding = 0;
      for (const TRing& piece : local_pieces) holding += Inside(piece, p) ? 1 : 0;
      Check(holding == (Inside(r, p) ? 1 : 0));
    }
  return 0;
}
