#include "M2dManager.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "M2dGVariable.h"
#include "M2dQueryer.h"

namespace {

// Angles are formed in extended precision, so that pi / 180 and a full turn
// carry more digits than the double they are rounded to.
constexpr long double PiL = 3.141592653589793238462643383279502884L;
constexpr long double TwoPiL = 2.0L * PiL;
constexpr double Pi = std::numbers::pi;

bool IsZero(double v) { return TM2dQueryer::IsEqual_Double(v, 0.0); }

template <class T>
T ClampTo(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// The signed angle from u to v; false (nothing written) for a zero vector.
// The size of the angle is taken from the cross and dot products together:
// the arc cosine of the normalised dot product loses half the digits near 0
// and pi, and would put two equal vectors such as (1, 1) and (1, 1) 2e-8
// apart: a counter-clockwise sweep of almost a full turn.
bool SignedAngle(double ux, double uy, double vx, double vy, double& aRadian) {
  const double lu = std::hypot(ux, uy);
  const double lv = std::hypot(vx, vy);
  if (IsZero(lu) || IsZero(lv)) return false;
  const double cross = ux * vy - uy * vx;
  const double a = std::atan2(std::fabs(cross), ux * vx + uy * vy);  // in [0, pi]
  // Not above 0 counts as clockwise: equal directions give -0.0, opposite
  // ones -pi.
  aRadian = cross > 0.0 ? a : -a;
  return true;
}

// The angle from u to v swept in the given sense; false for a zero vector.
bool SweptAngle(double ux, double uy, double vx, double vy, TRotateOrient aOrient, double& aRadian) {
  double a = 0.0;
  if (!SignedAngle(ux, uy, vx, vy, a)) return false;
  // -0.0 counts as not negative: equal directions sweep nothing
  // counter-clockwise and a full turn clockwise.
  if (aOrient == oCCW) {
    if (a < 0.0) a = static_cast<double>(a + TwoPiL);
  } else {
    if (!(a < 0.0)) a = static_cast<double>(a - TwoPiL);
  }
  aRadian = a;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- builders

TStepRepeat TM2dManager::StepRepeat(const TFPoint& datumnXY, double ccwDeg, bool mirrorX, const TFPoint& shiftXY) {
  TStepRepeat r = IdentityStepRepeat;
  r.srDatumnXY = datumnXY;
  r.srCcwRotDeg = ccwDeg;
  r.srMirrorX = mirrorX;
  r.srShiftXY = shiftXY;
  return r;
}

TFRect TM2dManager::FRect_And(const TFRect& aRect, const TFRect& bRect) {
  TFRect r;
  r.Left = std::max(std::min(aRect.Left, aRect.Right), std::min(bRect.Left, bRect.Right));
  r.Right = std::min(std::max(aRect.Left, aRect.Right), std::max(bRect.Left, bRect.Right));
  r.Bottom = std::max(std::min(aRect.Bottom, aRect.Top), std::min(bRect.Bottom, bRect.Top));
  r.Top = std::min(std::max(aRect.Bottom, aRect.Top), std::max(bRect.Bottom, bRect.Top));
  return r;
}

TFRect TM2dManager::FRect_Or(const TFRect& aRect, const TFRect& bRect) {
  TFRect r;
  r.Left = std::min(std::min(aRect.Left, aRect.Right), std::min(bRect.Left, bRect.Right));
  r.Right = std::max(std::max(aRect.Left, aRect.Right), std::max(bRect.Left, bRect.Right));
  r.Bottom = std::min(std::min(aRect.Bottom, aRect.Top), std::min(bRect.Bottom, bRect.Top));
  r.Top = std::max(std::max(aRect.Bottom, aRect.Top), std::max(bRect.Bottom, bRect.Top));
  return r;
}

void TM2dManager::MirrorX_TFRect(double cX, const TFRect& aRect, TFRect& nRect) {
  nRect = aRect;
  nRect.Left = 2.0 * cX - aRect.Left;
  nRect.Right = 2.0 * cX - aRect.Right;
}

// ---------------------------------------------------------------- angles

double TM2dManager::DegreeToRadian(double aDegree) {
  return static_cast<double>(static_cast<long double>(aDegree) * PiL / 180.0L);
}

double TM2dManager::RadianToDegree(double aRadian) {
  return static_cast<double>(static_cast<long double>(aRadian) * 180.0L / PiL);
}

// Repeated subtraction of 360 is exact up to 2^56 and so equals fmod there;
// fmod also ends for angles so large that subtracting 360 no longer changes
// them. The last addition that brings a negative angle up is the one step
// that rounds, as it did in the loop.
void TM2dManager::RegularDegree_Double(double& aDegree) {
  if (!std::isfinite(aDegree)) return;
  if (aDegree >= 0.0) {
    if (aDegree >= 360.0) aDegree = std::fmod(aDegree, 360.0);
    return;
  }
  const double r = std::fmod(aDegree, 360.0);  // in (-360, 0], exact
  aDegree = r < 0.0 ? r + 360.0 : 0.0;
}

void TM2dManager::RegularDegree_Int(int32_t& aDegree) {
  aDegree %= 360;
  if (aDegree < 0) aDegree += 360;
}

bool TM2dManager::QuarterTurnOf(double aDegree, int32_t& aQuarter) {
  const double q = std::nearbyint(aDegree / 90.0);
  if (!(std::fabs(aDegree - 90.0 * q) <= 1e-10 && std::fabs(q) < 1e9)) return false;
  aQuarter = static_cast<int32_t>(((static_cast<int64_t>(q) % 4) + 4) % 4);
  return true;
}

// Repeated subtraction or addition of a full turn held in extended
// precision, the value stored as a double after every step. Angles beyond
// half a million turns are first brought down with one extended-precision
// remainder, so the loop stays short and ends also where a step would no
// longer change the value.
void TM2dManager::RegularRadian(double& aRadian) {
  if (!std::isfinite(aRadian)) return;
  double d = aRadian;
  if (std::fabs(d) > 1.0e6 * Pi) d = static_cast<double>(std::fmod(static_cast<long double>(d), TwoPiL));
  while (static_cast<long double>(d) >= TwoPiL) d = static_cast<double>(d - TwoPiL);
  while (d < 0.0) d = static_cast<double>(d + TwoPiL);
  aRadian = d;
}

void TM2dManager::RegularMinMax(double& aMinX, double& aMinY, double& aMaxX, double& aMaxY) {
  if (aMinX > aMaxX) std::swap(aMinX, aMaxX);
  if (aMinY > aMaxY) std::swap(aMinY, aMaxY);
}

double TM2dManager::QuickSin(uint16_t aDegree) { return QuickSinTable()[aDegree % 360]; }
double TM2dManager::QuickCos(uint16_t aDegree) { return QuickCosTable()[aDegree % 360]; }
double TM2dManager::QuickTan(uint16_t aDegree) { return QuickTanTable()[aDegree % 360]; }

// ---------------------------------------------------------------- vectors

void TM2dManager::VectorAdd(double ux, double uy, double vx, double vy, double& nx, double& nY) {
  nx = ux + vx;
  nY = uy + vy;
}

void TM2dManager::VectorSub(double ux, double uy, double vx, double vy, double& nx, double& nY) {
  nx = ux - vx;
  nY = uy - vy;
}

void TM2dManager::VectorScale(double ux, double uy, double aScale, double& vX, double& vY) {
  vX = ux * aScale;
  vY = uy * aScale;
}

void TM2dManager::VectorCrossProduct(double ux, double uy, double vx, double vy, double& aCrossProduct) {
  aCrossProduct = ux * vy - uy * vx;
}

void TM2dManager::VectorDotProduct(double ux, double uy, double vx, double vy, double& aDotProduct) {
  aDotProduct = ux * vx + uy * vy;
}

void TM2dManager::VectorNormalize(double uX, double uY, double& vX, double& vY) {
  const double len = std::hypot(uX, uY);
  if (IsZero(len)) {
    // A direction is still needed downstream; the diagonal is the agreed one.
    vX = 0.7071067811865476;
    vY = 0.7071067811865476;
    return;
  }
  vX = uX / len;
  vY = uY / len;
}

void TM2dManager::VectorAngle_Radian(double vX, double vY, double& aRadian) {
  double a;
  if (vX == 0.0 && vY == 0.0)
    a = 0.0;
  else if (vY == 0.0)
    a = vX > 0.0 ? 0.0 : Pi;
  else if (vX == 0.0)
    a = vY > 0.0 ? Pi / 2.0 : -Pi / 2.0;
  else
    a = std::atan2(vY, vX);
  RegularRadian(a);
  aRadian = a;
}

void TM2dManager::VectorAngle_Degree(double vX, double vY, double& aDegree) {
  double a = 0.0;
  VectorAngle_Radian(vX, vY, a);
  aDegree = RadianToDegree(a);
}

void TM2dManager::VectorsAngle_Radian(double ux, double uy, double vx, double vy, double& aRadian) {
  SignedAngle(ux, uy, vx, vy, aRadian);
}

void TM2dManager::VectorsAngle_Degree(double ux, double uy, double vx, double vy, double& aDegree) {
  double a = 0.0;
  if (SignedAngle(ux, uy, vx, vy, a)) aDegree = RadianToDegree(a);
}

void TM2dManager::VectorsAngle_Radian_ByOrient(double ux, double uy, double vx, double vy,
                                               TRotateOrient aRotateOrient, double& aRadian) {
  SweptAngle(ux, uy, vx, vy, aRotateOrient, aRadian);
}

void TM2dManager::VectorsAngle_Degree_ByOrient(double ux, double uy, double vx, double vy,
                                               TRotateOrient aRotateOrient, double& aDegree) {
  double a = 0.0;
  if (SweptAngle(ux, uy, vx, vy, aRotateOrient, a)) aDegree = RadianToDegree(a);
}

void TM2dManager::VectorMoveAlong(double sx, double sy, double ex, double ey, double oX, double oY, double moveL,
                                  double& nX, double& nY) {
  // Axis-parallel directions move by exactly moveL along the axis.
  if (sx != ex && sy != ey) {
    const double dx = ex - sx;
    const double dy = ey - sy;
    const double len = std::sqrt(dx * dx + dy * dy);
    nX = oX + dx * moveL / len;
    nY = oY + dy * moveL / len;
  } else if (sy == ey && ex > sx) {
    nX = oX + moveL;
    nY = oY;
  } else if (sy == ey && ex < sx) {
    nX = oX - moveL;
    nY = oY;
  } else if (sx == ex && ey > sy) {
    nX = oX;
    nY = oY + moveL;
  } else if (sx == ex && ey < sy) {
    nX = oX;
    nY = oY - moveL;
  } else {
    nX = oX;
    nY = oY;
  }
}

void TM2dManager::VectorMoveAlong01(double aX, double aY, double uX, double uY, double moveL, double& nAX,
                                    double& nAY) {
  double vx = 0.0, vy = 0.0;
  VectorNormalize(uX, uY, vx, vy);
  nAX = aX + vx * moveL;
  nAY = aY + vy * moveL;
}

// ---------------------------------------------------------------- rotation

void TM2dManager::RotateXY(double cX, double cY, double aX, double aY, double aCos, double aSin, double& nX,
                           double& nY) {
  const double dx = aX - cX;
  const double dy = aY - cY;
  nX = cX + (dx * aCos - dy * aSin);
  nY = cY + (dy * aCos + dx * aSin);
}

void TM2dManager::RotateXY_Radian(double cX, double cY, double aX, double aY, double aRadian, double& nX,
                                  double& nY) {
  RotateXY(cX, cY, aX, aY, std::cos(aRadian), std::sin(aRadian), nX, nY);
}

void TM2dManager::RotateXY_Degree(double cX, double cY, double aX, double aY, double aDegree, double& nX,
                                  double& nY) {
  RotateXY_Radian(cX, cY, aX, aY, DegreeToRadian(aDegree), nX, nY);
}

void TM2dManager::RotateXY_DegreeQuick(double cX, double cY, double aX, double aY, int32_t aDegree, double& nX,
                                       double& nY) {
  RegularDegree_Int(aDegree);
  const double dx = aX - cX;
  const double dy = aY - cY;
  double ox, oy;
  switch (aDegree) {
    case 90:
      ox = -dy;
      oy = dx;
      break;
    case 180:
      ox = -dx;
      oy = -dy;
      break;
    case 270:
      ox = dy;
      oy = -dx;
      break;
    default: {
      const double c = QuickCosTable()[aDegree];
      const double s = QuickSinTable()[aDegree];
      ox = dx * c - dy * s;
      oy = dy * c + dx * s;
      break;
    }
  }
  nX = cX + ox;
  nY = cY + oy;
}

void TM2dManager::RotateRect_Radian(double cx, double cy, const TFRect& aRect, double aRadian, TFRect& nRect) {
  const double c = std::cos(aRadian);
  const double s = std::sin(aRadian);
  const TFPoint corners[4] = {
      {aRect.Left, aRect.Bottom}, {aRect.Right, aRect.Bottom}, {aRect.Right, aRect.Top}, {aRect.Left, aRect.Top}};
  TFPoint r[4];
  for (int i = 0; i < 4; ++i) RotateXY(cx, cy, corners[i].X, corners[i].Y, c, s, r[i].X, r[i].Y);
  nRect.Left = nRect.Right = r[0].X;
  nRect.Bottom = nRect.Top = r[0].Y;
  for (int i = 1; i < 4; ++i) {
    nRect.Left = std::min(nRect.Left, r[i].X);
    nRect.Right = std::max(nRect.Right, r[i].X);
    nRect.Bottom = std::min(nRect.Bottom, r[i].Y);
    nRect.Top = std::max(nRect.Top, r[i].Y);
  }
}

void TM2dManager::RotateRect_Degree(double cx, double cy, const TFRect& aRect, double aDegree, TFRect& nRect) {
  RotateRect_Radian(cx, cy, aRect, DegreeToRadian(aDegree), nRect);
}

void TM2dManager::RotateTRect_Degree(double cx, double cy, const TRect& aRect, double aDegree, TRect& nRect) {
  const TFRect f{static_cast<double>(aRect.Left), static_cast<double>(aRect.Top), static_cast<double>(aRect.Right),
                 static_cast<double>(aRect.Bottom)};
  TFRect r;
  RotateRect_Degree(cx, cy, f, aDegree, r);
  nRect.Left = lumitra::RoundToInt32(r.Left);
  nRect.Top = lumitra::RoundToInt32(r.Top);
  nRect.Right = lumitra::RoundToInt32(r.Right);
  nRect.Bottom = lumitra::RoundToInt32(r.Bottom);
}

// ---------------------------------------------------------------- distances

void TM2dManager::DistanceL2P(double xs, double ys, double xe, double ye, double x, double y, double& xc,
                              double& yc, double& dist, double& Xperpend, double& Yperpend) {
  xc = x;
  yc = y;
  const double minX = std::min(xs, xe), maxX = std::max(xs, xe);
  const double minY = std::min(ys, ye), maxY = std::max(ys, ye);

  // Axis-parallel segments (and single points) are split exactly.
  if (xs == xe) {
    if (y >= minY && y <= maxY) {
      dist = std::fabs(x - xs);
      xc = xs;
      yc = y;
    } else if (y > maxY) {
      dist = std::hypot(y - maxY, x - xs);
      xc = xs;
      yc = maxY;
    } else if (y < minY) {
      dist = std::hypot(y - minY, x - xs);
      xc = xs;
      yc = minY;
    }
    Xperpend = xc;
    Yperpend = yc;
    return;
  }
  if (ys == ye) {
    if (x >= minX && x <= maxX) {
      dist = std::fabs(y - ys);
      xc = x;
      yc = ys;
    } else if (x > maxX) {
      dist = std::hypot(x - maxX, y - ys);
      xc = maxX;
      yc = ys;
    } else if (x < minX) {
      dist = std::hypot(x - minX, y - ys);
      xc = minX;
      yc = ys;
    }
    Xperpend = xc;
    Yperpend = yc;
    return;
  }

  // The line as A X + B Y = C.
  const double A = ye - ys;
  const double B = -(xe - xs);
  const double C = A * xs + B * ys;
  const bool leftToRight = xs < xe;

  if (A * x + B * y == C) {
    if (leftToRight ? x < xs : x > xs) {
      xc = xs;
      yc = ys;
    } else if (leftToRight ? x > xe : x < xe) {
      xc = xe;
      yc = ye;
    }
    dist = TM2dQueryer::Distance(x, y, xc, yc);
    Xperpend = xc;
    Yperpend = yc;
    return;
  }

  const double xp = (B * (x * B - y * A) + A * C) / (A * A + B * B);
  const double yp = (C - A * xp) / B;
  Xperpend = xp;
  Yperpend = yp;
  if (xp >= minX && xp <= maxX) {
    xc = xp;
    yc = yp;
    dist = std::hypot(y - yp, x - xp);
    return;
  }
  const bool atStart = leftToRight ? xp <= xs : xp >= xs;
  const bool atEnd = leftToRight ? xp > xe : xp < xe;
  if (atStart) {
    xc = xs;
    yc = ys;
    dist = TM2dQueryer::Distance(x, y, xs, ys);
  } else if (atEnd) {
    xc = xe;
    yc = ye;
    dist = TM2dQueryer::Distance(x, y, xe, ye);
  }
}

void TM2dManager::DistanceL2L(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                              double& xa, double& ya, double& xb, double& yb, double& dist) {
  double xc = 0.0, yc = 0.0;
  if (TM2dQueryer::Intersected_Line(x1, y1, x2, y2, x3, y3, x4, y4, xc, yc)) {
    dist = 0.0;
    xa = xb = xc;
    ya = yb = yc;
    return;
  }
  struct TCandidate {
    double px, py, sx, sy, ex, ey;
  };
  const TCandidate candidates[4] = {{x1, y1, x3, y3, x4, y4},
                                    {x2, y2, x3, y3, x4, y4},
                                    {x3, y3, x1, y1, x2, y2},
                                    {x4, y4, x1, y1, x2, y2}};
  double best = 2147483647.0;
  for (const TCandidate& c : candidates) {
    double cx = 0.0, cy = 0.0, d = best, xp = 0.0, yp = 0.0;
    DistanceL2P(c.sx, c.sy, c.ex, c.ey, c.px, c.py, cx, cy, d, xp, yp);
    if (d < best) {  // the first of equal candidates wins
      best = d;
      xa = c.px;
      ya = c.py;
      xb = cx;
      yb = cy;
    }
  }
  dist = best;
}

// ---------------------------------------------------------------- clipping

bool TM2dManager::ClipRect_Integer(int32_t aMinX, int32_t aMinY, int32_t aMaxX, int32_t aMaxY, int32_t& sX,
                                   int32_t& sY, int32_t& eX, int32_t& eY) {
  if (sX == eX && sY == eY) return sX >= aMinX && sX <= aMaxX && sY >= aMinY && sY <= aMaxY;

  // Differences in 64 bits: two int32 ends may lie further apart than int32.
  const int64_t dx = static_cast<int64_t>(eX) - sX;
  const int64_t dy = static_cast<int64_t>(eY) - sY;
  const double xPerY = dy != 0 ? static_cast<double>(dx) / static_cast<double>(dy) : 0.0;
  const double yPerX = dx != 0 ? static_cast<double>(dy) / static_cast<double>(dx) : 0.0;
  auto outY = [&](int32_t v) { return v < aMinY || v > aMaxY; };
  auto outX = [&](int32_t v) { return v < aMinX || v > aMaxX; };

  // A horizontal segment above or below the box lies wholly outside it;
  // clamping its ends onto the box edge would report a clip that is not there.
  if (dy == 0 && outY(sY)) return false;

  if (outY(sY)) {
    const int32_t newY = ClampTo(sY, aMinY, aMaxY);
    if (dy != 0)
      sX = lumitra::RoundToInt32(static_cast<double>(static_cast<int64_t>(newY) - sY) * xPerY + sX);
    else
      sX = ClampTo(sX, aMinX, aMaxX);
    sY = newY;
  }
  if (outY(eY)) {
    const int32_t newY = ClampTo(eY, aMinY, aMaxY);
    if (dy != 0)
      eX = lumitra::RoundToInt32(static_cast<double>(static_cast<int64_t>(newY) - sY) * xPerY + sX);
    else
      eX = ClampTo(eX, aMinX, aMaxX);
    eY = newY;
  }
  if ((sX < aMinX && eX < aMinX) || (sX > aMaxX && eX > aMaxX)) return false;

  if (outX(sX)) {
    const int32_t newX = ClampTo(sX, aMinX, aMaxX);
    if (dx != 0)
      sY = lumitra::RoundToInt32(static_cast<double>(static_cast<int64_t>(newX) - sX) * yPerX + sY);
    else
      sY = ClampTo(sY, aMinY, aMaxY);
    sX = newX;
  }
  if (outX(eX)) {
    const int32_t newX = ClampTo(eX, aMinX, aMaxX);
    if (dx != 0)
      eY = lumitra::RoundToInt32(static_cast<double>(static_cast<int64_t>(newX) - sX) * yPerX + sY);
    else
      eY = ClampTo(eY, aMinY, aMaxY);
    eX = newX;
  }
  if ((sY < aMinY && eY < aMinY) || (sY > aMaxY && eY > aMaxY)) return false;

  return !(sX == eX && sY == eY);
}

bool TM2dManager::ClipRect_Double(double aMinX, double aMinY, double aMaxX, double aMaxY, double& sX, double& sY,
                                  double& eX, double& eY) {
  const double dx = eX - sX;
  const double dy = eY - sY;
  const bool dxZero = IsZero(dx);
  const bool dyZero = IsZero(dy);
  const double xPerY = dyZero ? 0.0 : dx / dy;
  const double yPerX = dxZero ? 0.0 : dy / dx;
  auto outY = [&](double v) { return v < aMinY || v > aMaxY; };
  auto outX = [&](double v) { return v < aMinX || v > aMaxX; };

  // As in ClipRect_Integer: a horizontal segment wholly above or below.
  if (dyZero && ((sY < aMinY && eY < aMinY) || (sY > aMaxY && eY > aMaxY))) return false;

  if (outY(sY)) {
    const double newY = ClampTo(sY, aMinY, aMaxY);
    if (!dyZero)
      sX = (newY - sY) * xPerY + sX;
    else
      sX = ClampTo(sX, aMinX, aMaxX);
    sY = newY;
  }
  if (outY(eY)) {
    const double newY = ClampTo(eY, aMinY, aMaxY);
    if (!dyZero)
      eX = (newY - sY) * xPerY + sX;
    else
      eX = ClampTo(eX, aMinX, aMaxX);
    eY = newY;
  }
  if ((sX < aMinX && eX < aMinX) || (sX > aMaxX && eX > aMaxX)) return false;

  if (outX(sX)) {
    const double newX = ClampTo(sX, aMinX, aMaxX);
    if (!dxZero)
      sY = (newX - sX) * yPerX + sY;
    else
      sY = ClampTo(sY, aMinY, aMaxY);
    sX = newX;
  }
  if (outX(eX)) {
    const double newX = ClampTo(eX, aMinX, aMaxX);
    if (!dxZero)
      eY = (newX - sX) * yPerX + sY;
    else
      eY = ClampTo(eY, aMinY, aMaxY);
    eX = newX;
  }
  if ((sY < aMinY && eY < aMinY) || (sY > aMaxY && eY > aMaxY)) return false;

  return !(TM2dQueryer::IsEqual_Double(sX, eX) && TM2dQueryer::IsEqual_Double(sY, eY));
}

// ---------------------------------------------------------------- offsets and arcs

void TM2dManager::LineShift(double sx, double sy, double ex, double ey, double offsetL, double& nsx, double& nsy,
                            double& nex, double& ney) {
  const double dx = ex - sx;
  const double dy = ey - sy;
  const double ux = offsetL >= 0.0 ? dy : -dy;
  const double uy = offsetL >= 0.0 ? -dx : dx;
  const double len = std::fabs(offsetL);
  VectorMoveAlong01(sx, sy, ux, uy, len, nsx, nsy);
  VectorMoveAlong01(ex, ey, ux, uy, len, nex, ney);
}

void TM2dManager::LineSidePoint(double sx, double sy, double ex, double ey, double offsetL, double& midX,
                                double& midY, double& sideX, double& sideY) {
  const double mx = (sx + ex) / 2.0;
  const double my = (sy + ey) / 2.0;
  midX = sideX = mx;
  midY = sideY = my;
  if (IsZero(TM2dQueryer::Distance(sx, sy, ex, ey))) return;
  // The side point is the point at the hypotenuse's length along s->e,
  // turned about s by the angle whose legs are half the chord and offsetL.
  const double h = TM2dQueryer::Distance(mx, my, sx, sy);
  const double d = std::sqrt(h * h + offsetL * offsetL);
  double px = 0.0, py = 0.0;
  VectorMoveAlong(sx, sy, ex, ey, sx, sy, d, px, py);
  RotateXY_Radian(sx, sy, px, py, std::atan2(offsetL, h), sideX, sideY);
}

void TM2dManager::ArcCenterPoint(double arcSX, double arcSY, double arcEX, double arcEY, double aRadius,
                                 TRotateOrient arcOrient, double& arcCX, double& arcCY, std::string* pErrMsg) {
  if (pErrMsg) pErrMsg->clear();
  const double h = TM2dQueryer::Distance(arcSX, arcSY, arcEX, arcEY) / 2.0;
  const double r = aRadius > h ? aRadius : h;
  const double d = std::sqrt(r * r - h * h);
  double mx = 0.0, my = 0.0;
  LineSidePoint(arcSX, arcSY, arcEX, arcEY, arcOrient == oCCW ? d : -d, mx, my, arcCX, arcCY);
}

void TM2dManager::ArcMiddlePoint(double arcCX, double arcCY, double arcSX, double arcSY, double arcEX, double arcEY,
                                 TRotateOrient arcOrient, double& arcMX, double& arcMY) {
  double a = 0.0;
  if (!SweptAngle(arcSX - arcCX, arcSY - arcCY, arcEX - arcCX, arcEY - arcCY, arcOrient, a)) return;
  RotateXY_Radian(arcCX, arcCY, arcSX, arcSY, a / 2.0, arcMX, arcMY);
}

// ---------------------------------------------------------------- linked lists

TVecPoint* TM2dManager::Add_VecPointList(lumitra::TVecPointList& aList, double aX, double aY) {
  TVecPoint n;
  n.XY = TFPoint{aX, aY};
  return aList.Add(std::move(n));
}

TVecPoint* TM2dManager::Insert_VecPointList(lumitra::TVecPointList& aList, TVecPoint* pInsert, double aX,
                                            double aY) {
  if (!pInsert) return nullptr;
  TVecPoint n;
  n.XY = TFPoint{aX, aY};
  return aList.Insert(std::move(n), pInsert);
}

void TM2dManager::Delete_VecPointList(lumitra::TVecPointList& aList, TVecPoint* pDelete) {
  if (pDelete) aList.Delete(pDelete);
}

void TM2dManager::Release_VecPointList(lumitra::TVecPointList& aList) { aList.Release(); }

TNurbControlPoint* TM2dManager::Add_TNurbControlPointList(lumitra::TNurbControlPointList& aList, double aX,
                                                          double aY, double aWeight) {
  TNurbControlPoint n;
  n.nbCtrlXY = TFPoint{aX, aY};
  n.nbCtrlWeight = aWeight;
  return aList.Add(std::move(n));
}

void TM2dManager::Release_TNurbControlPointList(lumitra::TNurbControlPointList& aList) { aList.Release(); }

void TM2dManager::Copy_TVecPoints(const lumitra::TVecPointList& frList, lumitra::TVecPointList& toList) {
  if (&frList == &toList) return;
  toList = frList;
}

void TM2dManager::Copy_TVecPoints(const TVecPoint* frHead, lumitra::TVecPointList& toList) {
  // Built aside first: releasing the target must not free the source.
  lumitra::TVecPointList copy;
  for (const TVecPoint* p = frHead; p; p = p->next) copy.Add(*p);
  toList = std::move(copy);
}

void TM2dManager::SwapTVecPoint(TVecPoint& vPt1, TVecPoint& vPt2) { std::swap(vPt1.XY, vPt2.XY); }

// ---------------------------------------------------------------- conversions

bool TM2dManager::TConstFPointsToTDynFPoints(const TConstFPoints& cnstPolygon, int32_t startID, int32_t aPointNum,
                                             TDynFPoints& dynPolygon) {
  if (!cnstPolygon.Fits(startID, aPointNum)) {
    dynPolygon.clear();
    return false;
  }
  dynPolygon.assign(cnstPolygon.data() + startID, cnstPolygon.data() + startID + aPointNum);
  return true;
}

bool TM2dManager::TDynFPointsToTConstFPoints(const TDynFPoints& dynPolygon, TConstFPoints& cnstPolygon,
                                             int32_t& aPointNum, int32_t cnstStartID) {
  aPointNum = 0;
  if (dynPolygon.empty()) return true;
  if (!cnstPolygon.Fits(cnstStartID, static_cast<int64_t>(dynPolygon.size()))) return false;
  std::copy(dynPolygon.begin(), dynPolygon.end(), cnstPolygon.data() + cnstStartID);
  aPointNum = static_cast<int32_t>(dynPolygon.size());
  return true;
}

void TM2dManager::TVecPointListToTDynFPoints(const lumitra::TVecPointList& aList, TDynFPoints& dynPolygon) {
  dynPolygon.resize(aList.Count());
  std::size_t i = 0;
  for (const TVecPoint& p : aList) dynPolygon[i++] = p.XY;
}

// Counting and copying share one walk, so a tail that is not on the way from
// the head cannot make the copy run past what was sized.
void TM2dManager::TVecPointListToTDynFPoints(const TVecPoint* aHead, const TVecPoint* aTail,
                                             TDynFPoints& dynPolygon) {
  dynPolygon.clear();
  for (const TVecPoint* p = aHead; p; p = p->next) {
    dynPolygon.push_back(p->XY);
    if (p == aTail) break;
  }
}

bool TM2dManager::TVecPointListToTConstFPoints(const lumitra::TVecPointList& aList, TConstFPoints& aPolygon,
                                               int32_t& aPtNum) {
  aPtNum = 0;
  if (!aPolygon.Fits(0, static_cast<int64_t>(aList.Count()))) return false;
  int32_t n = 0;
  for (const TVecPoint& p : aList) aPolygon[n++] = p.XY;
  aPtNum = n;
  return true;
}

bool TM2dManager::TVecPointListToTConstFPoints(const TVecPoint* aHead, const TVecPoint* aTail,
                                               TConstFPoints& aPolygon, int32_t& aPtNum) {
  aPtNum = 0;
  int32_t n = 0;
  TM2dQueryer::GetTVecPointsNum(aHead, aTail, n);
  if (!aPolygon.Fits(0, n)) return false;
  const TVecPoint* p = aHead;
  for (int32_t i = 0; i < n; ++i, p = p->next) aPolygon[i] = p->XY;
  aPtNum = n;
  return true;
}

void TM2dManager::Copy_TDynFPoints(const TDynFPoints& frPoints, TDynFPoints& toPoints) { toPoints = frPoints; }

void TM2dManager::Copy_TDynDynFPoints(const TDynDynFPoints& frDynDynFPoints, TDynDynFPoints& toDynDynFPoints,
                                      bool aReversePolygonSequence) {
  if (&frDynDynFPoints == &toDynDynFPoints) {
    if (aReversePolygonSequence) std::reverse(toDynDynFPoints.begin(), toDynDynFPoints.end());
    return;
  }
  Clear_TDynDynFPoints(toDynDynFPoints);
  if (aReversePolygonSequence)
    toDynDynFPoints.assign(frDynDynFPoints.rbegin(), frDynDynFPoints.rend());
  else
    toDynDynFPoints = frDynDynFPoints;
}

void TM2dManager::Clear_TDynFPoints(TDynFPoints& toPoints) { toPoints.clear(); }

void TM2dManager::Clear_TDynDynFPoints(TDynDynFPoints& toDynDynFPoints) { toDynDynFPoints.clear(); }

void TM2dManager::Copy_PointListToTDynFPoints(const lumitra::TRecordList<TFPoint>* frPointList,
                                              TDynFPoints& toPoints) {
  toPoints.clear();
  if (!frPointList || frPointList->empty()) return;
  toPoints.resize(frPointList->size());
  for (std::size_t i = 0; i < frPointList->size(); ++i)
    toPoints[i] = (*frPointList)[i] ? *(*frPointList)[i] : ZeroFPoint;
}

void TM2dManager::Copy_TDynFPointsToPointList(const TDynFPoints& frPoints,
                                              lumitra::TRecordList<TFPoint>* toPointList) {
  if (frPoints.empty() || !toPointList) return;
  toPointList->reserve(toPointList->size() + frPoints.size());
  for (const TFPoint& p : frPoints) toPointList->push_back(std::make_unique<TFPoint>(p));
}

// ---------------------------------------------------------------- grids and placements

void TM2dManager::Create_TDynDynGrids(TDynDynGrids& aGrdGrds, double grdW, int32_t grdXnum, int32_t grdYnum) {
  if (grdXnum <= 0 || grdYnum <= 0) return;
  aGrdGrds.resize(static_cast<std::size_t>(grdYnum));
  for (TDynGrids& row : aGrdGrds) {
    row.resize(static_cast<std::size_t>(grdXnum));
    for (TGrid& cell : row) {
      cell.grdWidth = grdW;
      cell.grdObjList = std::make_unique<lumitra::TGridObjList>();
    }
  }
}

void TM2dManager::Release_TGrid(TGrid& aGrid) { aGrid.grdObjList.reset(); }

void TM2dManager::Release_TDynGrids(TDynGrids& aGrids) {
  for (TGrid& g : aGrids) Release_TGrid(g);
  aGrids.clear();
}

void TM2dManager::Release_TDynDynGrids(TDynDynGrids& aGrdGrds) {
  for (TDynGrids& row : aGrdGrds) Release_TDynGrids(row);
  aGrdGrds.clear();
}

void TM2dManager::Release_TStepRepeat(TStepRepeat& aStpRpt) { aStpRpt = TStepRepeat{}; }

void TM2dManager::Release_TDynStepRepeats(TDynStepRepeats& aStpRpts) {
  for (TStepRepeat& s : aStpRpts) Release_TStepRepeat(s);
  aStpRpts.clear();
}

// ---------------------------------------------------------------- walking a poly-line

namespace {

// Moves p from vertex k towards the next step position: whole edges while
// they fit into the step, else a partial move along the edge that does not.
void NextStepPoint(const TDynFPoints& pts, double aStepDist, TFPoint& p, std::size_t& k) {
  const std::size_t n = pts.size() - 1;
  double b = 0.0;
  for (std::size_t i = k + 1; i <= n; ++i) {
    const double L = TM2dQueryer::Distance(p, pts[i]);
    if (b + L <= aStepDist) {
      p = pts[i];
      b += L;
      continue;
    }
    if (L > aStepDist) {
      TM2dManager::VectorMoveAlong(pts[i - 1].X, pts[i - 1].Y, pts[i].X, pts[i].Y, p.X, p.Y, aStepDist - b, p.X,
                                   p.Y);
      k = i - 1;
    } else {
      p = pts[i];
      k = i;
    }
    return;
  }
  p = pts[n];
  k = n;
}

}  // namespace

void TM2dManager::GetStepMovePointList(const TDynFPoints& aPolyLines, double aStepDist,
                                       lumitra::TVecPointList& aList) {
  aList.Release();
  // A step that does not advance would never reach the end.
  if (aPolyLines.size() < 2 || !(aStepDist > 0.0)) return;
  const std::size_t n = aPolyLines.size() - 1;
  TFPoint p = aPolyLines[0];
  std::size_t k = 0;
  Add_VecPointList(aList, p.X, p.Y);
  while (k < n) {
    const TFPoint before = p;
    const std::size_t kBefore = k;
    NextStepPoint(aPolyLines, aStepDist, p, k);
    // Far from the origin a step can be below the coordinates' resolution,
    // so the move changes nothing; go on from the next vertex instead.
    if (k == kBefore && p.X == before.X && p.Y == before.Y) {
      ++k;
      p = aPolyLines[k];
    }
    Add_VecPointList(aList, p.X, p.Y);
  }
}
