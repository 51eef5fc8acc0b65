#pragma once
// Rings of many corners that the tests and the benchmark of the ring split
// share.
#include <cmath>
#include <numbers>
#include <vector>

#include "M2dTypeDefine.h"

namespace ring_shapes {

// A comb of n teeth standing on a spine: (0,0)..(2n-1,1), tooth i over
// x = 2i .. 2i+1 up to y = 10; four corners a tooth. Turned by aDeg about
// the origin.
inline std::vector<TFPoint> Comb(int aTeeth, double aDeg = 0.0) {
  std::vector<TFPoint> ring{{0, 0}, {2.0 * aTeeth - 1, 0}};
  for (int i = aTeeth - 1; i >= 0; --i) {
    ring.push_back({2.0 * i + 1, 10});
    ring.push_back({2.0 * i, 10});
    if (i > 0) {
      ring.push_back({2.0 * i, 1});
      ring.push_back({2.0 * i - 1, 1});
    }
  }
  const double a = aDeg * std::numbers::pi / 180.0;
  for (TFPoint& p : ring) p = {p.X * std::cos(a) - p.Y * std::sin(a), p.X * std::sin(a) + p.Y * std::cos(a)};
  return ring;
}

// Corner k joined to corner k + aStep of n round the unit circle: with a
// step above 1 it crosses itself, and by the even-odd rule encloses its
// points and every second band inwards.
inline std::vector<TFPoint> Star(int aCorners, int aStep) {
  std::vector<TFPoint> ring;
  for (int k = 0; k < aCorners; ++k) {
    const double a =
        2.0 * std::numbers::pi * static_cast<double>((static_cast<long long>(k) * aStep) % aCorners) / aCorners;
    ring.push_back({std::cos(a), std::sin(a)});
  }
  return ring;
}

}  // namespace ring_shapes
