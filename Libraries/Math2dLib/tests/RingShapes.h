#pragma once
// Rings of many corners that the tests and the benchmark of the ring split
// share.
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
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

// A star-shaped ring: corner k at the angle 2 pi k / n and at a radius drawn
// evenly from [aMin, aMax] (mt19937 seeded with aSeed, whose raw numbers
// the standard fixes: the same ring on any machine). It never crosses
// itself, and with radii that go up and down at random a line across it
// crosses a great many of its edges.
inline std::vector<TFPoint> StarShaped(int aCorners, double aMin = 0.4, double aMax = 1.0, unsigned aSeed = 60) {
  std::mt19937 rng(aSeed);
  std::vector<TFPoint> ring;
  for (int k = 0; k < aCorners; ++k) {
    const double r = aMin + (aMax - aMin) * static_cast<double>(rng()) / 4294967295.0;
    const double a = 2.0 * std::numbers::pi * k / aCorners;
    ring.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return ring;
}

// A gear of n teeth round the origin, eight corners a tooth: root circle
// radius 1, tips at 1.1, flanks broken at 1.05.
inline std::vector<TFPoint> Gear(int aTeeth) {
  static constexpr double At[8] = {0.0, 0.2, 0.28, 0.36, 0.64, 0.72, 0.8, 0.9};
  static constexpr double Radius[8] = {1.0, 1.0, 1.05, 1.1, 1.1, 1.05, 1.0, 1.0};
  std::vector<TFPoint> ring;
  for (int t = 0; t < aTeeth; ++t)
    for (int k = 0; k < 8; ++k) {
      const double a = 2.0 * std::numbers::pi * (t + At[k]) / aTeeth;
      ring.push_back({Radius[k] * std::cos(a), Radius[k] * std::sin(a)});
    }
  return ring;
}

// A ring written as "x y" a line (it closes on its own); empty when the
// file cannot be read.
inline std::vector<TFPoint> ReadRing(const std::string& aFile) {
  std::ifstream in(aFile);
  std::vector<TFPoint> ring;
  double x = 0.0, y = 0.0;
  while (in >> x >> y) ring.push_back({x, y});
  return ring;
}

}  // namespace ring_shapes
