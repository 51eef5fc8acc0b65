// TM2dShapeDecoder, the flashed pad shapes: rectangles with cut corners,
// hexagons, diamond, triangle, oval, ellipse, regular polygon, star, pie,
// the donut family, round and square thermals and the moire target.
//
// Every producer asks the buffer whether its points fit before it writes
// them; a shape that does not fit writes nothing and reports no points (a
// composite shape fails as a whole).
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

using Q = TM2dQueryer;
using PM = TM2dPolygonManager;

// Writes the points from aStart; nothing (and 0) when they do not fit.
bool PutPoints(TConstFPoints& aPolygon, int64_t aStart, const TDynFPoints& pts, int32_t& aPointNum) {
  aPointNum = 0;
  if (!aPolygon.Fits(aStart, static_cast<int64_t>(pts.size()))) return false;
  std::copy(pts.begin(), pts.end(), aPolygon.begin() + aStart);
  aPointNum = static_cast<int32_t>(pts.size());
  return true;
}

TDynFPoints TakePoints(const TConstFPoints& aPolygon, int64_t aStart, int32_t aPointNum) {
  if (aPointNum <= 0 || !aPolygon.Fits(aStart, aPointNum)) return {};
  return TDynFPoints(aPolygon.begin() + aStart, aPolygon.begin() + aStart + aPointNum);
}

void Turn(TConstFPoints& aPolygon, int32_t startID, int32_t aPointNum, double aCX, double aCY, double aRotDeg) {
  if (aPointNum > 0) PM::RotatePolygon(aPolygon, startID, startID + aPointNum - 1, aCX, aCY, aRotDeg);
}

// What became of a donut: written, no hole to cut (nothing written), or no
// room left in the buffer.
enum class TDonutResult { Written, NoDonut, NoRoom };

// The keyhole ring of an outer ring and the ring inside it, written from
// aStart. Without an inner ring (a hole of no size: the line reaches the
// middle) the pad is the solid outer ring. The outer ring must stay the
// outer one: an "inner" ring that holds the outer ring makes no donut of
// this pad.
TDonutResult WriteDonut(TDynFPoints outer, TDynFPoints inner, TConstFPoints& aPolygon, int64_t aStart,
                        int32_t& aPointNum) {
  aPointNum = 0;
  if (outer.empty()) return TDonutResult::NoDonut;
  if (inner.empty())
    return PutPoints(aPolygon, aStart, outer, aPointNum) ? TDonutResult::Written : TDonutResult::NoRoom;
  TDynFPoints merged;
  if (!PM::MergeOutInnPolygon(outer, inner, merged)) return TDonutResult::NoDonut;
  const TFPoint& o = outer.front();
  const TFPoint& i = inner.front();
  const TFPoint& m = merged.front();
  const bool outerIsOuter = m.X == o.X && m.Y == o.Y && !(o.X == i.X && o.Y == i.Y);
  if (!outerIsOuter) return TDonutResult::NoDonut;
  return PutPoints(aPolygon, aStart, merged, aPointNum) ? TDonutResult::Written : TDonutResult::NoRoom;
}

// A hole's half size that leaves a hole at all: more than nothing.
bool HasHole(double aInnerHalf) { return aInnerHalf > 0.0 && !Q::IsEqual_Double(aInnerHalf, 0.0); }

// Cells left from aStart (0 for a start outside the buffer).
int64_t RoomFrom(const TConstFPoints& aPolygon, int64_t aStart) {
  if (!aPolygon.Fits(aStart, 0)) return 0;
  return static_cast<int64_t>(aPolygon.Capacity()) - aStart;
}

TFPoint Turned(double aCX, double aCY, double aX, double aY, double aRadian) {
  TFPoint p;
  TM2dManager::RotateXY_Radian(aCX, aCY, aX, aY, aRadian, p.X, p.Y);
  return p;
}

}  // namespace

// ---------------------------------------------------------------- corner shapes

void TM2dShapeDecoder::ChamfRectToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRad,
                                          double aRotDeg, TConstFPoints& aPolygon, int32_t& aPointNum,
                                          const double* /*pDTheta*/, TCorners aCorners, int32_t startID) {
  CutCornerBoxToPolygon(TCornerCut::Chamfer, aCX, aCY, aRadX, aRadY, aCornerRad, aRotDeg, aPolygon, aPointNum,
                        aCorners, startID);
}

void TM2dShapeDecoder::HoriHexagonToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRadX,
                                            double aRotDeg, TConstFPoints& aPolygon, int32_t& aPointNum,
                                            const double* /*pDTheta*/, TCorners aCorners, int32_t startID) {
  CutCornerBoxToPolygon(TCornerCut::HorizontalTips, aCX, aCY, aRadX, aRadY, aCornerRadX, aRotDeg, aPolygon,
                        aPointNum, aCorners, startID);
}

void TM2dShapeDecoder::VertHexagonToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRadY,
                                            double aRotDeg, TConstFPoints& aPolygon, int32_t& aPointNum,
                                            const double* /*pDTheta*/, TCorners aCorners, int32_t startID) {
  CutCornerBoxToPolygon(TCornerCut::VerticalTips, aCX, aCY, aRadX, aRadY, aCornerRadY, aRotDeg, aPolygon, aPointNum,
                        aCorners, startID);
}

// Counter-clockwise from the upper right corner: a corner in aCorners gives
// its two cut points, the others the corner itself. A chamfer keeps every
// point. A hexagon writes the upper right corner's points and every uncut
// corner as they are, the points of its other cut corners only where they
// differ from the point before, so cuts meeting at a tip leave one point
// there.
void TM2dShapeDecoder::CutCornerBoxToPolygon(TCornerCut aCut, double aCX, double aCY, double aRadX, double aRadY,
                                             double aCornerCut, double aRotDeg, TConstFPoints& aPolygon,
                                             int32_t& aPointNum, TCorners aCorners, int32_t startID) {
  aPointNum = 0;
  if (Q::IsEqual_Double(aCornerCut, 0.0)) {
    SqrRectToPolygon(aCX, aCY, aRadX, aRadY, aRotDeg, aPolygon, aPointNum, startID);
    return;
  }
  if (!(aRadX > 0.0 && aRadY > 0.0 && aCornerCut >= 0.0 && aCornerCut <= aRadX && aCornerCut <= aRadY)) return;
  const double c = aCornerCut;
  const double L = aCX - aRadX, R = aCX + aRadX, T = aCY + aRadY, B = aCY - aRadY;
  // Where the cuts end inside the box: tips left and right cut from the
  // middle of the sides, tips up and down from the middle of top and bottom.
  const double xr = aCut == TCornerCut::VerticalTips ? aCX : R - c;
  const double xl = aCut == TCornerCut::VerticalTips ? aCX : L + c;
  const double yt = aCut == TCornerCut::HorizontalTips ? aCY : T - c;
  const double yb = aCut == TCornerCut::HorizontalTips ? aCY : B + c;
  struct TCornerPoints {
    TCorner Corner;
    TFPoint Uncut;
    TFPoint First;
    TFPoint Second;
  };
  const TCornerPoints corners[4] = {{cnUpperRight, {R, T}, {R, yt}, {xr, T}},
                                    {cnUpperLeft, {L, T}, {xl, T}, {L, yt}},
                                    {cnLowerLeft, {L, B}, {L, yb}, {xl, B}},
                                    {cnLowerRight, {R, B}, {xr, B}, {R, yb}}};
  const bool mergeTips = aCut != TCornerCut::Chamfer;
  TDynFPoints pts;
  pts.reserve(8);
  for (const TCornerPoints& k : corners) {
    if (!aCorners.Contains(k.Corner)) {
      pts.push_back(k.Uncut);
      continue;
    }
    for (const TFPoint& p : {k.First, k.Second})
      if (!mergeTips || k.Corner == cnUpperRight || pts.empty() || !Q::IsEqual_TFPoint(p, pts.back()))
        pts.push_back(p);
  }
  if (PutPoints(aPolygon, startID, pts, aPointNum)) Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
}

void TM2dShapeDecoder::DiamondToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg,
                                        TConstFPoints& aPolygon, int32_t& aPointNum, int32_t startID) {
  aPointNum = 0;
  if (!(aRadX > 0.0 && aRadY > 0.0)) return;
  const TDynFPoints pts{{aCX, aCY - aRadY}, {aCX + aRadX, aCY}, {aCX, aCY + aRadY}, {aCX - aRadX, aCY}};
  if (PutPoints(aPolygon, startID, pts, aPointNum)) Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
}

void TM2dShapeDecoder::TriangleToPolygon(double aCX, double aCY, double triW, double triH, TConstFPoints& aPolygon,
                                         int32_t& aPointNum) {
  aPointNum = 0;
  if (!(triW > 0.0 && triH > 0.0)) return;
  const TDynFPoints pts{
      {aCX, aCY + triH / 2.0}, {aCX - triW / 2.0, aCY - triH / 2.0}, {aCX + triW / 2.0, aCY - triH / 2.0}};
  PutPoints(aPolygon, 0, pts, aPointNum);
}

// ---------------------------------------------------------------- round shapes

void TM2dShapeDecoder::OvalToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg,
                                     TConstFPoints& aPolygon, int32_t& aPointNum, int32_t startID) {
  aPointNum = 0;
  if (!(aRadX > 0.0 && aRadY > 0.0)) return;
  double deg = aRotDeg;
  double M = aRadX;
  double m = aRadY;
  if (aRadX < aRadY) {
    // A tall oval is the wide one turned by a quarter.
    deg += 90.0;
    while (deg > 360.0) deg -= 360.0;
    M = aRadY;
    m = aRadX;
  }
  const double capX = aCX + M - m;
  const double step = CircleStepRadian(m);
  const int64_t maxQuarter = RoomFrom(aPolygon, startID) / 4;
  if (maxQuarter < 1) return;

  // The quarter of the right end from angle 0 up to the top, at most.
  int64_t n = 0;
  double a = 0.0;
  TFPoint pt{capX + m, aCY};
  // A step too small to move the angle would never leave the quarter.
  const int64_t maxTurns = 4 * maxQuarter + 16;
  for (int64_t turn = 0; pt.X >= capX && pt.Y >= aCY; ++turn) {
    if (turn > maxTurns) return;
    if (n == 0 || !Q::IsEqual_TFPoint(pt, aPolygon[startID + n - 1])) {
      if (n >= maxQuarter) return;
      aPolygon[startID + n] = pt;
      ++n;
    }
    a += step;
    pt = TFPoint{capX + m * std::cos(a), aCY + m * std::sin(a)};
  }
  MirrorQuarter(aPolygon, startID, n, aCX, aCY);
  aPointNum = static_cast<int32_t>(4 * n);
  Turn(aPolygon, startID, aPointNum, aCX, aCY, deg);
}

void TM2dShapeDecoder::EllipseToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg,
                                        TConstFPoints& aPolygon, int32_t& aPointNum, int32_t startID) {
  aPointNum = 0;
  if (Q::IsEqual_Double(aRadY, aRadX) || Q::IsEqual_Double(aRadY, 0.0)) {
    CircleToPolygon(aCX, aCY, aRadX, aPolygon, aPointNum, startID);
    return;
  }
  if (Q::IsEqual_Double(aRadX, 0.0)) return;
  // A negative radius has no rows: the quarter would never reach its top.
  if (!(aRadX > 0.0 && aRadY > 0.0)) return;
  const double a = std::max(aRadX, aRadY);
  const double b = std::min(aRadX, aRadY);
  const double extraDeg = aRadY > aRadX ? -90.0 : 0.0;
  const double dy = MinCircleSegmentHeight() / (5.0 * a / b);
  // The quarter's points and its top point, four times over.
  const int64_t maxQuarter = RoomFrom(aPolygon, startID) / 4 - 1;
  if (maxQuarter < 0) return;

  // Rows from the long axis up, their spacing growing by dy with every
  // point written.
  int64_t n = 0;
  double y = aCY + dy;
  while (y - aCY <= b) {
    const double t = (y - aCY) / b;
    const TFPoint pt{aCX + a * std::sqrt(std::max(0.0, 1.0 - t * t)), y};
    if (n == 0 || !Q::IsEqual_TFPoint(pt, aPolygon[startID + n - 1])) {
      if (n >= maxQuarter) return;
      aPolygon[startID + n] = pt;
      ++n;
    }
    const double next = y + static_cast<double>(n) * dy;
    // Far from the origin a row step below the coordinates' resolution
    // would leave y where it is: the quarter ends at the last row it has.
    if (!(next > y)) break;
    y = next;
  }
  aPolygon[startID + n] = TFPoint{aCX, aCY + b};
  ++n;
  MirrorQuarter(aPolygon, startID, n, aCX, aCY);
  aPointNum = static_cast<int32_t>(4 * n);
  Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg + extraDeg);
}

void TM2dShapeDecoder::NSideShapeToPolygon(double aCX, double aCY, double aRad, int32_t aSideNum, double aRotDeg,
                                           bool aMirrorX, TConstFPoints& aPolygon, int32_t& aPointNum,
                                           int32_t startID) {
  aPointNum = 0;
  if (aSideNum < 1 || !aPolygon.Fits(startID, aSideNum)) return;
  const double da = TwoPi / static_cast<double>(aSideNum);
  for (int32_t k = 0; k < aSideNum; ++k)
    aPolygon[startID + k] = Turned(aCX, aCY, aCX + aRad, aCY, static_cast<double>(k) * da);
  aPointNum = aSideNum;
  if (aMirrorX) PM::MirrorXPolygon(aPolygon, startID, startID + aPointNum - 1, aCX);
  Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
}

void TM2dShapeDecoder::NSideStarToPolygon(double aCX, double aCY, double InnRad, double OutRad, int32_t aSideNum,
                                          double aRotDeg, bool aMirrorX, TConstFPoints& aPolygon,
                                          int32_t& aPointNum, int32_t startID) {
  aPointNum = 0;
  const int64_t count = 2 * static_cast<int64_t>(aSideNum);
  if (aSideNum < 1 || !aPolygon.Fits(startID, count)) return;
  const double da = std::numbers::pi / static_cast<double>(aSideNum);
  for (int64_t k = 0; k < count; ++k) {
    const double r = k % 2 == 0 ? OutRad : InnRad;
    aPolygon[startID + k] = Turned(aCX, aCY, aCX + r, aCY, static_cast<double>(k) * da);
  }
  aPointNum = static_cast<int32_t>(count);
  if (aMirrorX) PM::MirrorXPolygon(aPolygon, startID, startID + aPointNum - 1, aCX);
  Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
}

void TM2dShapeDecoder::PieToPolygon(double aCX, double aCY, double aRad, double startAngleDeg, double endAngleDeg,
                                    TConstFPoints& aPolygon, int32_t& aPointNum, int32_t startID) {
  aPointNum = 0;
  if (!(aRad > 0.0) || !std::isfinite(startAngleDeg) || !std::isfinite(endAngleDeg)) return;
  const double step = CircleStepRadian(aRad);
  const double s = TM2dManager::DegreeToRadian(startAngleDeg);
  const double e = TM2dManager::DegreeToRadian(endAngleDeg);
  const int64_t room = RoomFrom(aPolygon, startID);
  if (room < 2) return;
  int64_t n = 0;
  aPolygon[startID + n++] = TFPoint{aCX, aCY};
  const int64_t maxTurns = room + 16;
  int64_t turn = 0;
  for (double a = s; std::fabs(a) < std::fabs(e); a += step) {
    if (++turn > maxTurns) return;
    const TFPoint pt = Turned(aCX, aCY, aCX + aRad, aCY, a);
    if (Q::IsEqual_TFPoint(pt, aPolygon[startID + n - 1])) continue;
    if (n + 1 >= room) return;  // keep a cell for the end point
    aPolygon[startID + n++] = pt;
  }
  aPolygon[startID + n++] = Turned(aCX, aCY, aCX + aRad, aCY, e);
  aPointNum = static_cast<int32_t>(n);
}

// ---------------------------------------------------------------- donuts

void TM2dShapeDecoder::CircleDonutToPolygon(double aCX, double aCY, double InnR, double OutR, TConstFPoints& aPolygon,
                                            int32_t& aPointNum) {
  aPointNum = 0;
  if (!(OutR > 0.0 && InnR < OutR)) return;
  int32_t n = 0;
  CircleToPolygon(aCX, aCY, OutR, aPolygon, n, 0);
  TDynFPoints outer = TakePoints(aPolygon, 0, n);
  // An inner radius of nothing (or less) leaves the solid disc.
  TDynFPoints inner;
  if (HasHole(InnR)) {
    CircleToPolygon(aCX, aCY, InnR, aPolygon, n, 0);
    inner = TakePoints(aPolygon, 0, n);
  }
  WriteDonut(std::move(outer), std::move(inner), aPolygon, 0, aPointNum);
}

void TM2dShapeDecoder::RectDonutToPolygon(double aCX, double aCY, double OutHalfW, double OutHalfH, double aLineW,
                                          double aRotDeg, TConstFPoints& aPolygon, int32_t& aPointNum,
                                          int32_t startID) {
  aPointNum = 0;
  if (!(OutHalfW > 0.0 && OutHalfH > 0.0 && aLineW > 0.0)) return;
  int32_t n = 0;
  SqrRectToPolygon(aCX, aCY, OutHalfW, OutHalfH, 0.0, aPolygon, n, startID);
  TDynFPoints outer = TakePoints(aPolygon, startID, n);
  // A line that reaches the middle leaves the solid rectangle.
  TDynFPoints inner;
  if (HasHole(std::min(OutHalfW, OutHalfH) - aLineW)) {
    SqrRectToPolygon(aCX, aCY, OutHalfW - aLineW, OutHalfH - aLineW, 0.0, aPolygon, n, startID);
    inner = TakePoints(aPolygon, startID, n);
  }
  if (WriteDonut(std::move(outer), std::move(inner), aPolygon, startID, aPointNum) == TDonutResult::Written)
    Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
}

void TM2dShapeDecoder::SqrDonutToPolygon(double aCX, double aCY, double InnR, double OutR, double aRotDeg,
                                         TConstFPoints& aPolygon, int32_t& aPointNum, int32_t startID) {
  RectDonutToPolygon(aCX, aCY, OutR, OutR, OutR - InnR, aRotDeg, aPolygon, aPointNum, startID);
}

void TM2dShapeDecoder::RndRectDonutToPolygon(double aCX, double aCY, double OutHalfW, double OutHalfH,
                                             double CornerRad, double aLineW, double aRotDeg, TConstFPoints& aPolygon,
                                             int32_t& aPointNum, TCorners aCorners, int32_t startID) {
  aPointNum = 0;
  if (!(OutHalfW > 0.0 && OutHalfH > 0.0 && aLineW > 0.0)) return;
  if (Q::IsEqual_Double(CornerRad, 0.0)) {
    RectDonutToPolygon(aCX, aCY, OutHalfW, OutHalfH, aLineW, aRotDeg, aPolygon, aPointNum, startID);
    return;
  }
  int32_t n = 0;
  RndRectToPolygon(aCX, aCY, OutHalfW, OutHalfH, CornerRad, 0.0, aPolygon, n, nullptr, aCorners, startID);
  TDynFPoints outer = TakePoints(aPolygon, startID, n);
  // A line that reaches the middle leaves the solid rounded rectangle.
  TDynFPoints inner;
  if (HasHole(std::min(OutHalfW, OutHalfH) - aLineW)) {
    if (CornerRad - aLineW > 0.0)
      RndRectToPolygon(aCX, aCY, OutHalfW - aLineW, OutHalfH - aLineW, CornerRad - aLineW, 0.0, aPolygon, n, nullptr,
                       aCorners, startID);
    else
      SqrRectToPolygon(aCX, aCY, OutHalfW - aLineW, OutHalfH - aLineW, 0.0, aPolygon, n, startID);
    inner = TakePoints(aPolygon, startID, n);
  }
  if (WriteDonut(std::move(outer), std::move(inner), aPolygon, startID, aPointNum) == TDonutResult::Written)
    Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
}

void TM2dShapeDecoder::RndSqrDonutToPolygon(double aCX, double aCY, double OutHalfW, double InnHalfW,
                                            double CornerRad, double aRotDeg, TConstFPoints& aPolygon,
                                            int32_t& aPointNum, TCorners aCorners) {
  RndRectDonutToPolygon(aCX, aCY, OutHalfW, OutHalfW, CornerRad, OutHalfW - InnHalfW, aRotDeg, aPolygon, aPointNum,
                        aCorners, 0);
}

void TM2dShapeDecoder::SqrRndDonutToPolygon(double aCX, double aCY, double OutHalfW, double InnRad, double aRotDeg,
                                            TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  if (!(OutHalfW > 0.0)) return;
  int32_t n = 0;
  SqrRectToPolygon(aCX, aCY, OutHalfW, OutHalfW, 0.0, aPolygon, n, 0);
  TDynFPoints outer = TakePoints(aPolygon, 0, n);
  // A round hole of no size leaves the solid square.
  TDynFPoints inner;
  if (HasHole(InnRad)) {
    CircleToPolygon(aCX, aCY, InnRad, aPolygon, n, 0);
    inner = TakePoints(aPolygon, 0, n);
  }
  if (WriteDonut(std::move(outer), std::move(inner), aPolygon, 0, aPointNum) == TDonutResult::Written)
    Turn(aPolygon, 0, aPointNum, aCX, aCY, aRotDeg);
}

void TM2dShapeDecoder::OvalDonutToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aLineW,
                                          TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  if (!(aRadX > 0.0 && aRadY > 0.0 && aLineW > 0.0)) return;
  int32_t n = 0;
  OvalToPolygon(aCX, aCY, aRadX, aRadY, 0.0, aPolygon, n, 0);
  TDynFPoints outer = TakePoints(aPolygon, 0, n);
  // A line that reaches the middle leaves the solid oval.
  TDynFPoints inner;
  if (HasHole(std::min(aRadX, aRadY) - aLineW)) {
    OvalToPolygon(aCX, aCY, aRadX - aLineW, aRadY - aLineW, 0.0, aPolygon, n, 0);
    inner = TakePoints(aPolygon, 0, n);
  }
  WriteDonut(std::move(outer), std::move(inner), aPolygon, 0, aPointNum);
}

void TM2dShapeDecoder::EllipseDonutToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aLineW,
                                             TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  if (!(aRadX > 0.0 && aRadY > 0.0 && aLineW > 0.0)) return;
  int32_t n = 0;
  EllipseToPolygon(aCX, aCY, aRadX, aRadY, 0.0, aPolygon, n, 0);
  TDynFPoints outer = TakePoints(aPolygon, 0, n);
  // A line as wide as the smaller half size leaves no hole but the solid
  // ellipse (the ellipse decoder would turn a flat inner ellipse into a
  // circle).
  TDynFPoints inner;
  if (HasHole(std::min(aRadX, aRadY) - aLineW)) {
    EllipseToPolygon(aCX, aCY, aRadX - aLineW, aRadY - aLineW, 0.0, aPolygon, n, 0);
    inner = TakePoints(aPolygon, 0, n);
  }
  WriteDonut(std::move(outer), std::move(inner), aPolygon, 0, aPointNum);
}

// ---------------------------------------------------------------- thermals

namespace {

bool ThermalSizesValid(double InnDia, double OutDia, double GapW, int32_t SpokeNum) {
  return InnDia >= 0.0 && OutDia >= 0.0 && GapW >= 0.0 && !Q::IsEqual_Double(OutDia, InnDia) && InnDia <= OutDia &&
         !Q::IsEqual_Double(GapW, 0.0) && SpokeNum >= 1;
}

}  // namespace

void TM2dShapeDecoder::CircleThermalRndToPolygon(double aCX, double aCY, double InnDia, double OutDia, double GapW,
                                                 int32_t SpokeNum, double aRotDeg, TConstFPoints& aPolygon,
                                                 int32_t& aPointNum, TDynIntegers& PolygonStartIDs,
                                                 int32_t startID) {
  aPointNum = 0;
  PolygonStartIDs.clear();
  if (!ThermalSizesValid(InnDia, OutDia, GapW, SpokeNum)) return;
  const double rm = (InnDia + OutDia) / 4.0;
  const double w = std::fabs(OutDia - InnDia) / 2.0;
  const double N = static_cast<double>(SpokeNum);
  const double g = std::max(0.0, std::min(GapW, rm - w));
  double G = std::asin(std::min(1.0, w / rm)) + g / rm;
  double A = (TwoPi - N * G) / N;
  if (A < 0.0) {
    A = std::fabs(A);
    G = (TwoPi - N * A) / N;
  }
  const TFPoint c{aCX, aCY};
  int64_t total = 0;
  TDynIntegers starts;
  for (int32_t k = 0; k < SpokeNum; ++k) {
    const double a0 = G / 2.0 + static_cast<double>(k) * (A + G);
    const TFPoint s = Turned(aCX, aCY, aCX + rm, aCY, a0);
    const TFPoint e = Turned(aCX, aCY, aCX + rm, aCY, a0 + A);
    const int64_t at = startID + total;
    if (!aPolygon.Fits(at, 1)) return;
    int32_t n = 0;
    RndArcToPolygon(c, s, e, oCCW, w, aPolygon, static_cast<int32_t>(at), n);
    if (n <= 0) return;  // no room left for this segment
    starts.push_back(static_cast<int32_t>(at));
    total += n;
  }
  aPointNum = static_cast<int32_t>(total);
  PolygonStartIDs = std::move(starts);
  Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
}

void TM2dShapeDecoder::CircleThermalSqrToPolygon(double aCX, double aCY, double InnDia, double OutDia, double GapW,
                                                 int32_t SpokeNum, double aRotDeg, TConstFPoints& aPolygon,
                                                 int32_t& aPointNum, TDynIntegers& PolygonStartIDs,
                                                 int32_t startID) {
  aPointNum = 0;
  PolygonStartIDs.clear();
  if (!ThermalSizesValid(InnDia, OutDia, GapW, SpokeNum)) return;
  const double rm = (InnDia + OutDia) / 4.0;
  const double w = std::fabs(OutDia - InnDia) / 2.0;
  const double N = static_cast<double>(SpokeNum);
  // A gap wider than the ring's middle circle spans half a turn at most.
  const double G = 2.0 * std::asin(std::min(1.0, (GapW / 2.0) / rm));
  const double A = (TwoPi - N * G) / N;
  // Gaps that take the whole turn leave no ring to draw.
  if (!(A > 0.0) || Q::IsEqual_Double(A, 0.0)) return;
  const TFPoint c{aCX, aCY};
  int64_t total = 0;
  TDynIntegers starts;
  for (int32_t k = 0; k < SpokeNum; ++k) {
    const double a0 = G / 2.0 + static_cast<double>(k) * (A + G);
    const double a1 = a0 + A;
    const TFPoint s = Turned(aCX, aCY, aCX + rm, aCY, a0);
    const TFPoint e = Turned(aCX, aCY, aCX + rm, aCY, a1);
    // Each cut runs parallel to the centre line of its gap.
    const TFPoint vs{std::cos(a0 - G / 2.0), std::sin(a0 - G / 2.0)};
    const TFPoint ve{std::cos(a1 + G / 2.0), std::sin(a1 + G / 2.0)};
    const int64_t at = startID + total;
    if (!aPolygon.Fits(at, 1)) return;
    int32_t n = 0;
    SqrArcToPolygon(c, s, e, oCCW, w, aPolygon, static_cast<int32_t>(at), n, &vs, &ve);
    if (n <= 0) return;  // no room left for this segment
    starts.push_back(static_cast<int32_t>(at));
    total += n;
  }
  aPointNum = static_cast<int32_t>(total);
  PolygonStartIDs = std::move(starts);
  Turn(aPolygon, startID, aPointNum, aCX, aCY, aRotDeg);
}

// ---------------------------------------------------------------- moire

void TM2dShapeDecoder::MoireToPolygon(const TFPoint& aMorCXY, double aMorOutDiaW, double aMorRingThickness,
                                      double aMorRingGap, uint8_t aMorRingNum, double aMorCrossHairThickness,
                                      double aMorCrossHairLength, TLineEndType aMorCrossHairEndType, double aRotDeg,
                                      TConstFPoints& aPolygon, int32_t& aPointNum, TDynIntegers& PolygonStartIDs) {
  aPointNum = 0;
  PolygonStartIDs.clear();
  const double cx = aMorCXY.X;
  const double cy = aMorCXY.Y;
  int64_t total = 0;
  TDynIntegers starts;

  // Rings from the outermost inwards.
  double r = aMorOutDiaW / 2.0;
  for (int32_t i = 0; i < aMorRingNum; ++i) {
    const double inner = r - aMorRingThickness;
    const int64_t at = total;
    int32_t n = 0;
    TDynFPoints outerRing, innerRing;
    if (r > 0.0) {
      CircleToPolygon(cx, cy, r, aPolygon, n, static_cast<int32_t>(at));
      if (n == 0) return;  // a positive radius gives points unless the buffer is full
      outerRing = TakePoints(aPolygon, at, n);
    }
    // A ring that reaches the centre is the solid disc.
    if (HasHole(inner)) {
      CircleToPolygon(cx, cy, inner, aPolygon, n, static_cast<int32_t>(at));
      if (n == 0) return;
      innerRing = TakePoints(aPolygon, at, n);
    }
    const TDonutResult done = WriteDonut(std::move(outerRing), std::move(innerRing), aPolygon, at, n);
    if (done == TDonutResult::NoRoom) return;
    if (done == TDonutResult::Written) {
      starts.push_back(static_cast<int32_t>(at));
      total += n;
    }
    r = inner - aMorRingGap;
  }

  // The cross hair: the horizontal bar, then the vertical one.
  const double L = aMorCrossHairLength / 2.0;
  const double w = aMorCrossHairThickness;
  auto bar = [&](double sx, double sy, double ex, double ey) -> bool {
    TFPoint s, e;
    TM2dManager::RotateXY_Degree(cx, cy, sx, sy, aRotDeg, s.X, s.Y);
    TM2dManager::RotateXY_Degree(cx, cy, ex, ey, aRotDeg, e.X, e.Y);
    const int64_t at = total;
    if (!aPolygon.Fits(at, 1)) return false;
    int32_t n = 0;
    bool drawable = true;
    switch (aMorCrossHairEndType) {
      case leSqrExtend:
        SqrLineToPolygon_Extend(s.X, s.Y, e.X, e.Y, w, aPolygon, n, static_cast<int32_t>(at));
        break;
      case leSqrFlat:
        SqrLineToPolygon_NoExtend(s.X, s.Y, e.X, e.Y, w, aPolygon, n, static_cast<int32_t>(at));
        break;
      case leRound:
      case leShape:
        RndLineToPolygon(s.X, s.Y, e.X, e.Y, w, aPolygon, n, nullptr, static_cast<int32_t>(at));
        // A round bar of no width has no outline.
        drawable = w > 0.0 && !Q::IsEqual_Double(w, 0.0);
        break;
    }
    if (n == 0) return !drawable;
    starts.push_back(static_cast<int32_t>(at));
    total += n;
    return true;
  };
  if (!bar(cx - L, cy, cx + L, cy)) return;
  if (!bar(cx, cy - L, cx, cy + L)) return;

  aPointNum = static_cast<int32_t>(total);
  PolygonStartIDs = std::move(starts);
}
