#include "M2dShapeFitter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "M2dManager.h"
#include "M2dQueryer.h"

namespace {

// The node after p within the run that ends at aEnd (null past the end).
inline const TVecPoint* NextInRun(const TVecPoint* p, const TVecPoint* aEnd) {
  return p == aEnd ? nullptr : p->next;
}

// The 2 x 2 determinant scaled down before multiplying, so that squared
// coordinates of large boards stay far from overflow.
double Det2Scaled(double m00, double m01, double m10, double m11) {
  return (m00 / 1000.0) * (m11 / 1000.0) * 1e6 - (m10 / 1000.0) * (m01 / 1000.0) * 1e6;
}

// The determinant of three columns (each holding rows 0..2), expanded along
// the first row.
double Det3(const std::array<double, 3>& c0, const std::array<double, 3>& c1, const std::array<double, 3>& c2) {
  return c0[0] * Det2Scaled(c1[1], c2[1], c1[2], c2[2]) - c1[0] * Det2Scaled(c0[1], c2[1], c0[2], c2[2]) +
         c2[0] * Det2Scaled(c0[1], c1[1], c0[2], c1[2]);
}

struct TChunkCircle {
  double CX = 0.0;
  double CY = 0.0;
  double Radius = 0.0;
};

}  // namespace

// ---------------------------------------------------------------- three points

bool TM2dShapeFitter::GetCircleCenter(double arcX1, double arcY1, double arcX2, double arcY2, double arcX3,
                                      double arcY3, double& aCX, double& aCY) {
  const double A = arcX2 - arcX1;
  const double B = arcY2 - arcY1;
  const double C = arcX3 - arcX1;
  const double D = arcY3 - arcY1;
  const double G = 2.0 * (A * (arcY3 - arcY2) - B * (arcX3 - arcX2));
  if (TM2dQueryer::IsEqual_Double(G, 0.0)) return false;
  const double E = A * (arcX1 + arcX2) + B * (arcY1 + arcY2);
  const double F = C * (arcX1 + arcX3) + D * (arcY1 + arcY3);
  aCX = (D * E - B * F) / G;
  aCY = (A * F - C * E) / G;
  return true;
}

bool TM2dShapeFitter::ArcToCircle(double arcX0, double arcY0, double arcX1, double arcY1, double arcX2,
                                  double arcY2, double& aCX, double& aCY, double& aRadius) {
  if (!GetCircleCenter(arcX0, arcY0, arcX1, arcY1, arcX2, arcY2, aCX, aCY)) return false;
  aRadius = TM2dQueryer::Distance(aCX, aCY, arcX0, arcY0);
  return true;
}

bool TM2dShapeFitter::ArcToCircle_Slow(double arcX0, double arcY0, double arcX1, double arcY1, double arcX2,
                                       double arcY2, double& aCX, double& aCY, double& aRadius) {
  aRadius = 0.0;
  const std::array<double, 3> x{arcX0, arcX1, arcX2};
  const std::array<double, 3> y{arcY0, arcY1, arcY2};
  const std::array<double, 3> one{1.0, 1.0, 1.0};
  const std::array<double, 3> s{arcX0 * arcX0 + arcY0 * arcY0, arcX1 * arcX1 + arcY1 * arcY1,
                                arcX2 * arcX2 + arcY2 * arcY2};
  const double a = Det3(x, y, one);
  if (a == 0.0) return false;
  const double bx = Det3(s, y, one);
  const double by = Det3(s, x, one);
  const double c = Det3(s, x, y);
  aCX = 0.5 * bx / a;
  aCY = -0.5 * by / a;
  aRadius = std::sqrt(aCX * aCX + aCY * aCY + c / a);
  return true;
}

void TM2dShapeFitter::ArcOrient(const TFPoint& arcXY0, const TFPoint& arcXY1, const TFPoint& arcXY2,
                                TRotateOrient& aArcOrient) {
  double a = 0.0;  // stays 0 (clockwise) when a vector has no length
  TM2dManager::VectorsAngle_Radian(arcXY1.X - arcXY0.X, arcXY1.Y - arcXY0.Y, arcXY2.X - arcXY0.X,
                                   arcXY2.Y - arcXY0.Y, a);
  aArcOrient = a > 0.0 ? oCCW : oCW;
}

// ---------------------------------------------------------------- runs of points

bool TM2dShapeFitter::FitCircle(const TVecPoint* aPointStart, const TVecPoint* aPointEnd, double& aCX, double& aCY,
                                double& aRadius, double* pAverageError) {
  aCX = 0.0;
  aCY = 0.0;
  aRadius = 0.0;
  if (!aPointStart) return false;

  double Sx = 0.0, Sy = 0.0, Sxx = 0.0, Syy = 0.0, Sxy = 0.0;
  double Sxxx = 0.0, Syyy = 0.0, Sxyy = 0.0, Sxxy = 0.0;
  for (const TVecPoint* p = aPointStart; p; p = NextInRun(p, aPointEnd)) {
    const double x = p->XY.X;
    const double y = p->XY.Y;
    Sx += x;
    Sy += y;
    Sxx += x * x;
    Syy += y * y;
    Sxy += x * y;
    Sxxx += x * x * x;
    Syyy += y * y * y;
    Sxyy += x * y * y;
    Sxxy += x * x * y;
  }
  int32_t count = 0;
  TM2dQueryer::GetTVecPointsNum(aPointStart, aPointEnd, count);
  const double n = count;

  // Where the arithmetic gives a result that is not a number (a degenerate
  // set of points), the fit gives up with what it has written so far.
  const double A = 2.0 * (n * Sxx - Sx * Sx);
  if (!std::isfinite(A) || TM2dQueryer::IsEqual_Double(A, 0.0)) return false;
  const double B = 2.0 * (n * Sxy - Sx * Sy);
  const double C = 2.0 * (n * Syy - Sy * Sy);
  const double Q = B * (B / A) - C;
  if (!std::isfinite(Q) || TM2dQueryer::IsEqual_Double(Q, 0.0)) return false;

  const double T = Sxx + Syy;
  const double u = (Sxxx + Sxyy) * n - Sx * T;
  const double v = (Sxxy + Syyy) * n - Sy * T;
  const double cy = ((B / A) * u - v) / Q;
  if (!std::isfinite(cy)) return false;
  aCY = cy;
  const double cx = (u - B * cy) / A;
  if (!std::isfinite(cx)) return false;
  aCX = cx;

  const double meanSq = (Syy + Sxx - 2.0 * cx * Sx + n * cx * cx - 2.0 * cy * Sy + n * cy * cy) / n;
  if (!std::isfinite(meanSq) || meanSq < 0.0) return false;
  aRadius = std::sqrt(meanSq);

  if (pAverageError) {
    const double r2 = aRadius * aRadius;
    double sum = 0.0;
    for (const TVecPoint* p = aPointStart; p; p = NextInRun(p, aPointEnd)) {
      const double dx = p->XY.X - cx;
      const double dy = p->XY.Y - cy;
      sum += std::fabs(dx * dx + dy * dy - r2);
    }
    const double err = std::sqrt(sum / n);
    if (!std::isfinite(err)) return false;
    *pAverageError = err;
  }
  return aRadius > 0.0;
}

bool TM2dShapeFitter::FitArc(const TVecPoint* aPointStart, const TVecPoint* aPointEnd, TFPoint& sXY, TFPoint& eXY,
                             TFPoint& cXY, TRotateOrient& aOrient, double* pAverageError) {
  if (!aPointStart) return false;
  int32_t count = 0;
  TM2dQueryer::GetTVecPointsNum(aPointStart, aPointEnd, count);
  if (count <= 2) return false;
  double cx = 0.0, cy = 0.0, r = 0.0;
  if (!FitCircle(aPointStart, aPointEnd, cx, cy, r, pAverageError)) return false;

  // The run's last node: aPointEnd when the walk meets it, else the list's end.
  const TVecPoint* last = aPointStart;
  while (last != aPointEnd && last->next) last = last->next;

  cXY = TFPoint{cx, cy};
  sXY = aPointStart->XY;
  // Back from the last node, never beyond the run's first one.
  const TVecPoint* p = last;
  while (p != aPointStart && TM2dQueryer::IsEqual_TFPoint(p->XY, sXY)) p = p->prior;
  eXY = p->XY;
  if (p == aPointStart) return false;
  aOrient = TM2dQueryer::Orientation2(cXY.X, cXY.Y, sXY.X, sXY.Y, eXY.X, eXY.Y);
  return true;
}

bool TM2dShapeFitter::FitCircleWise(const TVecPoint* aPointHead, const TVecPoint* aPointTail, double& aCX,
                                    double& aCY, double& aRadius) {
  double cx = 0.0, cy = 0.0, r = 0.0;
  FitCircle(aPointHead, aPointTail, cx, cy, r);
  // The whole run's circle through its box: centre and half the smaller side.
  const double m = std::min((cx + r) - (cx - r), (cy + r) - (cy - r));
  aCX = cx;
  aCY = cy;
  aRadius = m / 2.0;
  if (!aPointHead) return false;

  int32_t n = 0;
  TM2dQueryer::GetTVecPointsNum(aPointHead, aPointTail, n);
  const int32_t k = n / 10 > 4 ? n / 10 : 5;
  const double w = lumitra::RoundHalfEven(2.0 * m / 5.0) + 1.0;

  constexpr int BinCount = 5;
  std::array<std::vector<TChunkCircle>, BinCount> bins;
  const TVecPoint* chunkStart = aPointHead;
  while (chunkStart) {
    const TVecPoint* chunkEnd = chunkStart;
    for (int32_t i = 1; i < k; ++i) {
      const TVecPoint* nx = NextInRun(chunkEnd, aPointTail);
      if (!nx) break;
      chunkEnd = nx;
    }
    TChunkCircle c;
    if (FitCircle(chunkStart, chunkEnd, c.CX, c.CY, c.Radius) && c.Radius > m / 4.0 && c.Radius < 0.75 * m) {
      const double bin = std::min(lumitra::RoundHalfEven(c.Radius / w), static_cast<double>(BinCount - 1));
      bins[static_cast<std::size_t>(bin)].push_back(c);
    }
    chunkStart = NextInRun(chunkEnd, aPointTail);
  }

  const std::vector<TChunkCircle>* fullest = nullptr;
  for (const auto& bin : bins)
    if (!bin.empty() && (!fullest || bin.size() > fullest->size())) fullest = &bin;
  if (!fullest) return false;

  double mx = 0.0, my = 0.0;
  for (const TChunkCircle& c : *fullest) {
    mx += c.CX;
    my += c.CY;
  }
  mx /= static_cast<double>(fullest->size());
  my /= static_cast<double>(fullest->size());

  double sx = 0.0, sy = 0.0, sr = 0.0;
  int32_t near = 0;
  for (const TChunkCircle& c : *fullest) {
    if (TM2dQueryer::Distance(c.CX, c.CY, mx, my) < m / 2.0) {
      sx += c.CX;
      sy += c.CY;
      sr += c.Radius;
      ++near;
    }
  }
  if (near == 0) return false;
  aCX = sx / near;
  aCY = sy / near;
  aRadius = sr / near;
  return true;
}

bool TM2dShapeFitter::FitEllipse(const TVecPoint* aPointHead, const TVecPoint* aPointTail, double& majorAxisLength,
                                 double& minorAxisLength, double& aCX, double& aCY, double& RotTheta) {
  RotTheta = 0.0;
  if (!aPointHead) return false;
  int32_t count = 0;
  TM2dQueryer::GetTVecPointsNum(aPointHead, aPointTail, count);
  if (count <= 2) return false;
  const double n = count;

  double sx = 0.0, sy = 0.0;
  for (const TVecPoint* p = aPointHead; p; p = NextInRun(p, aPointTail)) {
    sx += p->XY.X;
    sy += p->XY.Y;
  }
  const double mx = sx / n;
  const double my = sy / n;
  aCX = mx;
  aCY = my;

  double Sxx = 0.0, Syy = 0.0, Sxy = 0.0;
  for (const TVecPoint* p = aPointHead; p; p = NextInRun(p, aPointTail)) {
    const double dx = p->XY.X - mx;
    const double dy = p->XY.Y - my;
    Sxx += dx * dx;
    Syy += dy * dy;
    Sxy += dx * dy;
  }
  // Any theta with tan 2 theta = 2 Sxy / (Syy - Sxx) decorrelates the turned
  // coordinates; equal spreads give the limit of the arc tangent (a quarter
  // turn halved), and a negative angle is the same turn one full turn on.
  double theta = 0.0;
  const double den = Syy - Sxx;
  if (den != 0.0)
    theta = 0.5 * std::atan(2.0 * Sxy / den);
  else if (Sxy != 0.0)
    theta = Sxy > 0.0 ? std::numbers::pi / 4.0 : -std::numbers::pi / 4.0;
  if (theta < 0.0) theta += 2.0 * std::numbers::pi;
  if (theta >= 2.0 * std::numbers::pi) theta = 0.0;  // a turn of -1e-17 rounds up to a full one

  const double c = std::cos(theta);
  const double s = std::sin(theta);
  double sd = 0.0, se = 0.0;
  for (const TVecPoint* p = aPointHead; p; p = NextInRun(p, aPointTail)) {
    const double dx = p->XY.X - mx;
    const double dy = p->XY.Y - my;
    const double d = c * dx - s * dy;
    const double e = s * dx + c * dy;
    sd += d * d;
    se += e * e;
  }
  const double spread = std::sqrt(2.3);
  majorAxisLength = std::sqrt(sd / n) * spread;
  minorAxisLength = std::sqrt(se / n) * spread;
  RotTheta = theta;
  return true;
}

bool TM2dShapeFitter::FitPolygon_Convex(const TVecPoint* /*aPointHead*/, lumitra::TVecPointList& nPoint) {
  nPoint.Release();
  return false;
}
