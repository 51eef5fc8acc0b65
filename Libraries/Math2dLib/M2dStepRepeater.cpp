#include "M2dStepRepeater.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "M2dManager.h"
#include "M2dQueryer.h"

namespace {

// The points whose images define a placement; far enough apart that the
// recovered angle is not dominated by rounding.
constexpr TFPoint RefPoint1{0.0, 0.0};
constexpr TFPoint RefPoint2{1000.0, 0.0};
constexpr TFPoint RefPoint3{0.0, 1000.0};

double FPointCross(const TFPoint& a, const TFPoint& b) { return a.X * b.Y - a.Y * b.X; }

TFPoint Sub(const TFPoint& a, const TFPoint& b) { return TFPoint{a.X - b.X, a.Y - b.Y}; }

bool IsMirrored(const TStepRepeat& s) { return static_cast<bool>(s.srMirrorX); }

// A chain count limited to the cells a chain has.
int32_t ChainCount(int32_t aStpRptNum) { return std::min(aStpRptNum, lumitra::ConstStepRepeatCells); }

}  // namespace

// ---------------------------------------------------------------- point transforms

TFPoint TM2dStepRepeater::GetStepRepeatXY_Quick(const TFPoint& aXY, const TFPoint& datumnXY, double CosA,
                                                double SinA, bool mirrorX, const TFPoint& shiftXY) {
  const double dx = aXY.X - datumnXY.X;
  const double dy = aXY.Y - datumnXY.Y;
  double rx = dx;
  double ry = dy;
  if (!TM2dQueryer::IsEqual_Double(CosA, 1.0)) {
    rx = CosA * dx - SinA * dy;
    ry = SinA * dx + CosA * dy;
  }
  if (mirrorX) rx = -rx;
  return TFPoint{datumnXY.X + rx + shiftXY.X, datumnXY.Y + ry + shiftXY.Y};
}

TFPoint TM2dStepRepeater::GetStepRepeatXY(const TFPoint& aXY, const TFPoint& datumnXY, double CosA, double SinA,
                                          bool mirrorX, const TFPoint& shiftXY) {
  return GetStepRepeatXY_Quick(aXY, datumnXY, CosA, SinA, mirrorX, shiftXY);
}

TFPoint TM2dStepRepeater::GetOnlyShiftXY(const TFPoint& aXY, const TFPoint& datumnXY, double /*CosA*/,
                                         double /*SinA*/, bool mirrorX, const TFPoint& shiftXY) {
  return GetShiftXY(aXY, datumnXY, mirrorX, shiftXY);
}

TFPoint TM2dStepRepeater::GetNonStepRepeatXY(const TFPoint& aXY, const TFPoint& /*datumnXY*/, double /*CosA*/,
                                             double /*SinA*/, bool /*mirrorX*/, const TFPoint& /*shiftXY*/) {
  return aXY;
}

TFPoint TM2dStepRepeater::GetShiftXY(const TFPoint& aXY, const TFPoint& datumnXY, bool mirrorX,
                                     const TFPoint& shiftXY) {
  TFPoint r;
  r.X = mirrorX ? shiftXY.X + (2.0 * datumnXY.X - aXY.X) : shiftXY.X + aXY.X;
  r.Y = shiftXY.Y + aXY.Y;
  return r;
}

TFPoint TM2dStepRepeater::GetStepRepeatXY0(const TFPoint& aXY, const TFPoint& datumnXY, double ccwRotDeg,
                                           bool mirrorX, const TFPoint& shiftXY) {
  // No turn (the common case, once for every flash of a traced picture):
  // the cosine and sine of +0 are exactly 1 and +0.
  if (ccwRotDeg == 0.0 && !std::signbit(ccwRotDeg))
    return GetStepRepeatXY_Quick(aXY, datumnXY, 1.0, 0.0, mirrorX, shiftXY);
  const double a = TM2dManager::DegreeToRadian(ccwRotDeg);
  return GetStepRepeatXY_Quick(aXY, datumnXY, std::cos(a), std::sin(a), mirrorX, shiftXY);
}

TFPoint TM2dStepRepeater::GetStepRepeatXY1(const TFPoint& aXY, const TStepRepeat& aStpRpt) {
  return GetStepRepeatXY0(aXY, aStpRpt.srDatumnXY, aStpRpt.srCcwRotDeg, IsMirrored(aStpRpt), aStpRpt.srShiftXY);
}

TFPoint TM2dStepRepeater::GetStepRepeatXY2(const TFPoint& aXY, const TConstStepRepeats& aStpRpts,
                                           int32_t aStpRptNum) {
  if (aStpRptNum <= 0) return aXY;
  TStepRepeat simple;
  GetSimpleStepRepeat(aStpRpts, aStpRptNum, simple);
  return GetStepRepeatXY1(aXY, simple);
}

TFPoint TM2dStepRepeater::GetReverseStepRepeatXY0(const TFPoint& aStpRptXY, const TFPoint& datumnXY,
                                                  double ccwRotDeg, bool mirrorX, const TFPoint& shiftXY) {
  TFPoint p{aStpRptXY.X - shiftXY.X, aStpRptXY.Y - shiftXY.Y};
  if (mirrorX) p.X = 2.0 * datumnXY.X - p.X;
  if (!TM2dQueryer::IsEqual_Double(ccwRotDeg, 0.0)) {
    const double a = TM2dManager::DegreeToRadian(ccwRotDeg);
    // The forward transform skips a rotation whose cosine is within the
    // tolerance of 1; undoing it here would move the point.
    if (!TM2dQueryer::IsEqual_Double(std::cos(a), 1.0)) {
      TM2dManager::RotateXY(datumnXY.X, datumnXY.Y, p.X, p.Y, std::cos(-a), std::sin(-a), p.X, p.Y);
    }
  }
  return p;
}

TFPoint TM2dStepRepeater::GetReverseStepRepeatXY1(const TFPoint& aStpRptXY, const TStepRepeat& aStpRpt) {
  return GetReverseStepRepeatXY0(aStpRptXY, aStpRpt.srDatumnXY, aStpRpt.srCcwRotDeg, IsMirrored(aStpRpt),
                                 aStpRpt.srShiftXY);
}

TFPoint TM2dStepRepeater::GetReverseStepRepeatXY2(const TFPoint& aStpRptXY, const TConstStepRepeats& aStpRpts,
                                                  int32_t aStpRptNum) {
  if (aStpRptNum <= 0) return aStpRptXY;
  TStepRepeat simple;
  GetSimpleStepRepeat(aStpRpts, aStpRptNum, simple);
  return GetReverseStepRepeatXY1(aStpRptXY, simple);
}

// ---------------------------------------------------------------- placements and boxes

void TM2dStepRepeater::SetMirrorFlag(TStepRepeat& aStpRpt, bool aMirrorX) {
  // A set flag is stored with all bits set (-1) where the field is an
  // integer LongBool: writers print it and sorts key on it.
  using TFlag = decltype(aStpRpt.srMirrorX);
  if constexpr (std::is_same_v<TFlag, bool>)
    aStpRpt.srMirrorX = aMirrorX;
  else
    aStpRpt.srMirrorX = aMirrorX ? static_cast<TFlag>(-1) : static_cast<TFlag>(0);
}

TStepRepeat TM2dStepRepeater::MergeTwoStepRepeats(const TStepRepeat& frStpRpt, const TStepRepeat& toStpRpt) {
  TStepRepeat r = IdentityStepRepeat;
  r.srDatumnXY = frStpRpt.srDatumnXY;
  const TFPoint n1 = GetStepRepeatXY1(GetStepRepeatXY1(RefPoint1, frStpRpt), toStpRpt);
  const TFPoint n2 = GetStepRepeatXY1(GetStepRepeatXY1(RefPoint2, frStpRpt), toStpRpt);
  const TFPoint n3 = GetStepRepeatXY1(GetStepRepeatXY1(RefPoint3, frStpRpt), toStpRpt);
  bool mirror = false;
  GetStepRepeatInfo0(frStpRpt.srDatumnXY, RefPoint1, RefPoint2, RefPoint3, n1, n2, n3, r.srCcwRotDeg, mirror,
                     r.srShiftXY);
  SetMirrorFlag(r, mirror);
  return r;
}

void TM2dStepRepeater::GetSimpleStepRepeat(const TConstStepRepeats& aStpRpts, int32_t aStpRptNum,
                                           TStepRepeat& aSimpleStepRepeat) {
  aSimpleStepRepeat = TStepRepeat{};
  const int32_t num = ChainCount(aStpRptNum);
  if (num <= 0) return;
  aSimpleStepRepeat.srDatumnXY = aStpRpts[0].srDatumnXY;
  TFPoint n1 = RefPoint1;
  TFPoint n2 = RefPoint2;
  TFPoint n3 = RefPoint3;
  for (int32_t i = 0; i < num; ++i) {
    const TStepRepeat& s = aStpRpts[static_cast<std::size_t>(i)];
    n1 = GetStepRepeatXY1(n1, s);
    n2 = GetStepRepeatXY1(n2, s);
    n3 = GetStepRepeatXY1(n3, s);
  }
  bool mirror = false;
  GetStepRepeatInfo0(aStpRpts[0].srDatumnXY, RefPoint1, RefPoint2, RefPoint3, n1, n2, n3,
                     aSimpleStepRepeat.srCcwRotDeg, mirror, aSimpleStepRepeat.srShiftXY);
  SetMirrorFlag(aSimpleStepRepeat, mirror);
}

void TM2dStepRepeater::GetStepRepeatInfo0(const TFPoint& DatumnXY, const TFPoint& org1, const TFPoint& org2,
                                          const TFPoint& org3, const TFPoint& new1, const TFPoint& new2,
                                          const TFPoint& new3, double& ccwRotDeg, bool& MirrorX, TFPoint& shiftXY) {
  const double c1 = FPointCross(Sub(org2, org1), Sub(org3, org1));
  const double c2 = FPointCross(Sub(new2, new1), Sub(new3, new1));
  MirrorX = c1 * c2 < 0.0;

  double A = 0.0;
  double B = 0.0;
  TM2dManager::VectorAngle_Degree(org2.X - org1.X, org2.Y - org1.Y, A);
  TM2dManager::VectorAngle_Degree(new2.X - new1.X, new2.Y - new1.Y, B);
  // A mirrored image direction is reflected back before the turn is read.
  if (MirrorX) B = B < 180.0 ? 180.0 - B : 540.0 - B;

  double R = 0.0;
  if (TM2dQueryer::IsEqual_Double(A, 0.0))
    R = B;
  else if (B > A)
    R = B - A;
  else
    R = 360.0 - (A - B);
  TM2dManager::RegularDegree_Double(R);
  ccwRotDeg = R;

  double x = 0.0;
  double y = 0.0;
  TM2dManager::RotateXY_Degree(DatumnXY.X, DatumnXY.Y, org1.X, org1.Y, R, x, y);
  if (MirrorX) x = 2.0 * DatumnXY.X - x;
  shiftXY = TFPoint{new1.X - x, new1.Y - y};
}

TStepRepeat TM2dStepRepeater::GetStepRepeatInfo1(const TFPoint& DatumnXY, const TFPoint& org1, const TFPoint& org2,
                                                 const TFPoint& org3, const TFPoint& new1, const TFPoint& new2,
                                                 const TFPoint& new3) {
  TStepRepeat r = IdentityStepRepeat;
  r.srDatumnXY = DatumnXY;
  bool mirror = false;
  GetStepRepeatInfo0(DatumnXY, org1, org2, org3, new1, new2, new3, r.srCcwRotDeg, mirror, r.srShiftXY);
  SetMirrorFlag(r, mirror);
  return r;
}

TStepRepeat TM2dStepRepeater::GetStepRepeatInfo2(const TFPoint& DatumnXY, double ccwRotDeg, bool MirrorX,
                                                 const TFPoint& shiftXY) {
  TStepRepeat r = IdentityStepRepeat;
  r.srDatumnXY = DatumnXY;
  r.srCcwRotDeg = ccwRotDeg;
  SetMirrorFlag(r, MirrorX);
  r.srShiftXY = shiftXY;
  return r;
}

TFRect TM2dStepRepeater::GetStepRepeatMinMax(const TFRect& aMinMax, const TStepRepeat& aStpRpt, double& aRotCosA,
                                             double& aRotSinA) {
  const TFPoint corners[4] = {{aMinMax.Left, aMinMax.Bottom},
                              {aMinMax.Right, aMinMax.Bottom},
                              {aMinMax.Right, aMinMax.Top},
                              {aMinMax.Left, aMinMax.Top}};
  const bool mirror = IsMirrored(aStpRpt);
  TFPoint placed[4];
  if (TM2dQueryer::IsEqual_Double(aStpRpt.srCcwRotDeg, 0.0)) {
    aRotCosA = 1.0;
    aRotSinA = 0.0;
    for (int i = 0; i < 4; ++i) placed[i] = GetShiftXY(corners[i], aStpRpt.srDatumnXY, mirror, aStpRpt.srShiftXY);
  } else {
    const double a = TM2dManager::DegreeToRadian(aStpRpt.srCcwRotDeg);
    aRotCosA = std::cos(a);
    aRotSinA = std::sin(a);
    for (int i = 0; i < 4; ++i)
      placed[i] =
          GetStepRepeatXY_Quick(corners[i], aStpRpt.srDatumnXY, aRotCosA, aRotSinA, mirror, aStpRpt.srShiftXY);
  }
  TFRect r{placed[0].X, placed[0].Y, placed[0].X, placed[0].Y};
  for (int i = 1; i < 4; ++i) {
    r.Left = std::min(r.Left, placed[i].X);
    r.Right = std::max(r.Right, placed[i].X);
    r.Bottom = std::min(r.Bottom, placed[i].Y);
    r.Top = std::max(r.Top, placed[i].Y);
  }
  return r;
}

void TM2dStepRepeater::UpdateStepRepeatValue(const TStepRepeat* pStpRpt, TGetStepRepeatXYFunc& aFuncGetXY,
                                             double& aCosA, double& aSinA, TFPoint& aDatumnXY, TFPoint& aShiftXY,
                                             double& aCcwRotDeg, bool& aMirrorX) {
  aFuncGetXY = &GetNonStepRepeatXY;
  aDatumnXY = ZeroFPoint;
  aShiftXY = ZeroFPoint;
  aMirrorX = false;
  aCosA = 1.0;
  aSinA = 0.0;
  if (!pStpRpt) return;
  if (TM2dQueryer::IsEqual_Double(pStpRpt->srCcwRotDeg, 0.0)) {
    aFuncGetXY = &GetOnlyShiftXY;
  } else {
    aCcwRotDeg = pStpRpt->srCcwRotDeg;
    const double a = TM2dManager::DegreeToRadian(aCcwRotDeg);
    aCosA = std::cos(a);
    aSinA = std::sin(a);
    aFuncGetXY = &GetStepRepeatXY;
  }
  aDatumnXY = pStpRpt->srDatumnXY;
  aMirrorX = IsMirrored(*pStpRpt);
  aShiftXY = pStpRpt->srShiftXY;
}
