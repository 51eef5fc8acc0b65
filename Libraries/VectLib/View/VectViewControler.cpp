#include "VectViewControler.h"

#include <algorithm>
#include <cmath>

#include "M2dManager.h"
#include "M2dQueryer.h"

namespace {

bool IsZero(double v) { return TM2dQueryer::IsEqual_Double(v, 0.0); }

TPoint RoundPoint(double x, double y) { return TPoint{lumitra::RoundToInt32(x), lumitra::RoundToInt32(y)}; }

// Step 1 of every world-to-canvas mapping: scale about the two centres and
// flip Y.
void MapToCanvas(const TVectView& v, double rlX, double rlY, double& x, double& y) {
  x = (rlX - v.ZCX) * v.ScaleCanvasDivReal + v.ZCnvCX;
  y = v.ZCnvCY - (rlY - v.ZCY) * v.ScaleCanvasDivReal;
}

// The last step of every canvas-to-world mapping.
TFPoint MapToReal(const TVectView& v, double x, double y) {
  return TFPoint{(x - v.ZCnvCX) / v.ScaleCanvasDivReal + v.ZCX, v.ZCY - (y - v.ZCnvCY) / v.ScaleCanvasDivReal};
}

}  // namespace

// ---------------------------------------------------------------- world to canvas

TFPoint TVectViewControler::RealToCanvasXY_TFPoint(const TVectView& aView, double rlX, double rlY) {
  double x, y;
  MapToCanvas(aView, rlX, rlY, x, y);
  if (!IsZero(aView.ViewDegree)) TM2dManager::RotateXY_Degree(aView.ZCnvCX, aView.ZCnvCY, x, y, aView.ViewDegree, x, y);
  if (aView.ViewMirrorX) x = 2.0 * aView.ZCnvCX - x;
  return TFPoint{x, y};
}

TPoint TVectViewControler::RealToCanvasXY(const TVectView& aView, double rlX, double rlY) {
  const TFPoint p = RealToCanvasXY_TFPoint(aView, rlX, rlY);
  return RoundPoint(p.X, p.Y);
}

TPoint TVectViewControler::RealToCanvasXY_NoRotateMirrorX(const TVectView& aView, double rlX, double rlY) {
  double x, y;
  MapToCanvas(aView, rlX, rlY, x, y);
  return RoundPoint(x, y);
}

TPoint TVectViewControler::RealToCanvasXY_MirrorX(const TVectView& aView, double rlX, double rlY, double _2CX) {
  double x, y;
  MapToCanvas(aView, rlX, rlY, x, y);
  if (aView.ViewMirrorX) x = _2CX - x;
  return RoundPoint(x, y);
}

TPoint TVectViewControler::RealToCanvasXY_Rotate(const TVectView& aView, double rlX, double rlY, double CosTheta,
                                                 double SinTheta) {
  double x, y;
  MapToCanvas(aView, rlX, rlY, x, y);
  if (!IsZero(aView.ViewDegree)) TM2dManager::RotateXY(aView.ZCnvCX, aView.ZCnvCY, x, y, CosTheta, SinTheta, x, y);
  return RoundPoint(x, y);
}

TPoint TVectViewControler::RealToCanvasXY_RotateMirrorX(const TVectView& aView, double rlX, double rlY, double _2CX,
                                                        double CosTheta, double SinTheta) {
  double x, y;
  MapToCanvas(aView, rlX, rlY, x, y);
  if (!IsZero(aView.ViewDegree)) TM2dManager::RotateXY(aView.ZCnvCX, aView.ZCnvCY, x, y, CosTheta, SinTheta, x, y);
  if (aView.ViewMirrorX) x = _2CX - x;
  return RoundPoint(x, y);
}

// ---------------------------------------------------------------- canvas to world

void TVectViewControler::CanvasToRealXY_TFPoint(const TVectView& aView, double cnvX, double cnvY, TFPoint& aResult) {
  if (IsZero(aView.ScaleCanvasDivReal)) return;
  double x = cnvX;
  double y = cnvY;
  if (aView.ViewMirrorX) x = 2.0 * aView.ZCnvCX - x;
  if (!IsZero(aView.ViewDegree))
    TM2dManager::RotateXY_Degree(aView.ZCnvCX, aView.ZCnvCY, x, y, -aView.ViewDegree, x, y);
  aResult = MapToReal(aView, x, y);
}

TFPoint TVectViewControler::CanvasToRealXY_TFPoint(const TVectView& aView, double cnvX, double cnvY,
                                                   const TFPoint& aUnchanged) {
  TFPoint r = aUnchanged;
  CanvasToRealXY_TFPoint(aView, cnvX, cnvY, r);
  return r;
}

void TVectViewControler::CanvasToRealXY(const TVectView& aView, int32_t cnvX, int32_t cnvY, TFPoint& aResult) {
  CanvasToRealXY_TFPoint(aView, static_cast<double>(cnvX), static_cast<double>(cnvY), aResult);
}

TFPoint TVectViewControler::CanvasToRealXY(const TVectView& aView, int32_t cnvX, int32_t cnvY,
                                           const TFPoint& aUnchanged) {
  TFPoint r = aUnchanged;
  CanvasToRealXY(aView, cnvX, cnvY, r);
  return r;
}

TFPoint TVectViewControler::CanvasToRealXY_NoRotateMirrorX(const TVectView& aView, int32_t cnvX, int32_t cnvY) {
  return MapToReal(aView, cnvX, cnvY);
}

TFPoint TVectViewControler::CanvasToRealXY_MirrorX(const TVectView& aView, int32_t cnvX, int32_t cnvY, double _2CX) {
  double x = cnvX;
  if (aView.ViewMirrorX) x = _2CX - x;
  return MapToReal(aView, x, cnvY);
}

TFPoint TVectViewControler::CanvasToRealXY_Rotate(const TVectView& aView, int32_t cnvX, int32_t cnvY,
                                                  double ReverseCosTheta, double ReverseSinTheta) {
  double x = cnvX;
  double y = cnvY;
  if (!IsZero(aView.ViewDegree))
    TM2dManager::RotateXY(aView.ZCnvCX, aView.ZCnvCY, x, y, ReverseCosTheta, ReverseSinTheta, x, y);
  return MapToReal(aView, x, y);
}

TFPoint TVectViewControler::CanvasToRealXY_RotateMirrorX(const TVectView& aView, int32_t cnvX, int32_t cnvY,
                                                         double _2CX, double ReverseCosTheta,
                                                         double ReverseSinTheta) {
  double x = cnvX;
  double y = cnvY;
  if (aView.ViewMirrorX) x = _2CX - x;
  if (!IsZero(aView.ViewDegree))
    TM2dManager::RotateXY(aView.ZCnvCX, aView.ZCnvCY, x, y, ReverseCosTheta, ReverseSinTheta, x, y);
  return MapToReal(aView, x, y);
}

// ---------------------------------------------------------------- lengths

int32_t TVectViewControler::RealToCanvasSize(const TVectView& aView, double rlSize) {
  return lumitra::RoundToInt32(aView.ScaleCanvasDivReal * rlSize + 0.5);
}

double TVectViewControler::RealToCanvasSize_Double(const TVectView& aView, double rlSize) {
  return aView.ScaleCanvasDivReal * rlSize;
}

double TVectViewControler::CanvasToRealSize(const TVectView& aView, int32_t cnvSize) {
  return cnvSize / aView.ScaleCanvasDivReal;
}

double TVectViewControler::CanvasToRealSize_Double(const TVectView& aView, double cnvSize) {
  return cnvSize / aView.ScaleCanvasDivReal;
}

TFPoint TVectViewControler::CanvasToRealDXY(const TVectView& aView, int32_t cnvDX, int32_t cnvDY) {
  // The magnitude of INT32_MIN does not fit an int32; take it as a double.
  auto size = [&](int32_t d) {
    const double mag = std::fabs(static_cast<double>(d));
    return CanvasToRealSize_Double(aView, mag) * (d < 0 ? -1.0 : 1.0);
  };
  return TFPoint{size(cnvDX), size(cnvDY)};
}

// ---------------------------------------------------------------- boxes

void TVectViewControler::RealToCanvasMinMax(const TVectView& aView, double rlMinX, double rlMinY, double rlMaxX,
                                            double rlMaxY, int32_t& cnvMinX, int32_t& cnvMinY, int32_t& cnvMaxX,
                                            int32_t& cnvMaxY) {
  const double rad = TM2dManager::DegreeToRadian(aView.ViewDegree);
  const double c = std::cos(rad);
  const double s = std::sin(rad);
  const double twoCX = 2.0 * aView.ZCnvCX;
  const TPoint p[4] = {RealToCanvasXY_RotateMirrorX(aView, rlMinX, rlMinY, twoCX, c, s),
                       RealToCanvasXY_RotateMirrorX(aView, rlMaxX, rlMinY, twoCX, c, s),
                       RealToCanvasXY_RotateMirrorX(aView, rlMaxX, rlMaxY, twoCX, c, s),
                       RealToCanvasXY_RotateMirrorX(aView, rlMinX, rlMaxY, twoCX, c, s)};
  cnvMinX = cnvMaxX = p[0].X;
  cnvMinY = cnvMaxY = p[0].Y;
  for (const TPoint& q : p) {
    cnvMinX = std::min(cnvMinX, q.X);
    cnvMaxX = std::max(cnvMaxX, q.X);
    cnvMinY = std::min(cnvMinY, q.Y);
    cnvMaxY = std::max(cnvMaxY, q.Y);
  }
}

void TVectViewControler::CanvasToRealMinMax(const TVectView& aView, int32_t cnvMinX, int32_t cnvMinY,
                                            int32_t cnvMaxX, int32_t cnvMaxY, double& rlMinX, double& rlMinY,
                                            double& rlMaxX, double& rlMaxY) {
  const double rad = TM2dManager::DegreeToRadian(-aView.ViewDegree);
  const double c = std::cos(rad);
  const double s = std::sin(rad);
  const double twoCX = 2.0 * aView.ZCnvCX;
  const TFPoint p[4] = {CanvasToRealXY_RotateMirrorX(aView, cnvMinX, cnvMinY, twoCX, c, s),
                        CanvasToRealXY_RotateMirrorX(aView, cnvMaxX, cnvMinY, twoCX, c, s),
                        CanvasToRealXY_RotateMirrorX(aView, cnvMaxX, cnvMaxY, twoCX, c, s),
                        CanvasToRealXY_RotateMirrorX(aView, cnvMinX, cnvMaxY, twoCX, c, s)};
  rlMinX = rlMaxX = p[0].X;
  rlMinY = rlMaxY = p[0].Y;
  for (const TFPoint& q : p) {
    rlMinX = std::min(rlMinX, q.X);
    rlMaxX = std::max(rlMaxX, q.X);
    rlMinY = std::min(rlMinY, q.Y);
    rlMaxY = std::max(rlMaxY, q.Y);
  }
}

// ---------------------------------------------------------------- fitting

void TVectViewControler::RefreshView1(TVectView& aView, double aVMinX, double aVMinY, double aVMaxX, double aVMaxY,
                                      int32_t aCnvMinX, int32_t aCnvMinY, int32_t aCnvMaxX, int32_t aCnvMaxY) {
  if (aVMinX > aVMaxX) std::swap(aVMinX, aVMaxX);
  if (aVMinY > aVMaxY) std::swap(aVMinY, aVMaxY);
  if (aCnvMinX > aCnvMaxX) std::swap(aCnvMinX, aCnvMaxX);
  if (aCnvMinY > aCnvMaxY) std::swap(aCnvMinY, aCnvMaxY);

  double dx = std::fabs(aVMaxX - aVMinX);
  double dy = std::fabs(aVMaxY - aVMinY);
  if (!(dy > 0.0)) dy = 0.0001;
  if (!(dx > 0.0)) dx = 0.0001;

  aView.VMinX = aVMinX;
  aView.VMinY = aVMinY;
  aView.VMaxX = aVMaxX;
  aView.VMaxY = aVMaxY;
  aView.ZCnvMinX = aCnvMinX;
  aView.ZCnvMinY = aCnvMinY;
  aView.ZCnvMaxX = aCnvMaxX;
  aView.ZCnvMaxY = aCnvMaxY;

  // In 64 bits: the sum and the difference of two canvas corners can leave
  // the 32-bit range.
  const int64_t minX = aCnvMinX, minY = aCnvMinY, maxX = aCnvMaxX, maxY = aCnvMaxY;
  aView.ZCnvCX = static_cast<int32_t>((minX + maxX) / 2);
  aView.ZCnvCY = static_cast<int32_t>((minY + maxY) / 2);
  aView.ZCX = (aView.VMinX + aView.VMaxX) / 2.0;
  aView.ZCY = (aView.VMinY + aView.VMaxY) / 2.0;
  const int64_t w = maxX - minX + 1;
  const int64_t h = maxY - minY + 1;
  aView.ZCnvW = w > 0 && w <= INT32_MAX ? static_cast<int32_t>(w) : (w > 0 ? INT32_MAX : 1);
  aView.ZCnvH = h > 0 && h <= INT32_MAX ? static_cast<int32_t>(h) : (h > 0 ? INT32_MAX : 1);

  const double cnvW = aView.ZCnvW;
  const double cnvH = aView.ZCnvH;
  double S = cnvW / cnvH > dx / dy ? cnvH / dy : cnvW / dx;
  if (IsZero(S)) S = 1.0;
  aView.ScaleCanvasDivReal = S;

  aView.ZMinX = aView.ZCX - (static_cast<double>(aView.ZCnvCX) - aView.ZCnvMinX) / S;
  aView.ZMaxX = aView.ZCX + (static_cast<double>(aView.ZCnvMaxX) - aView.ZCnvCX) / S;
  aView.ZMinY = aView.ZCY - (static_cast<double>(aView.ZCnvCY) - aView.ZCnvMinY) / S;
  aView.ZMaxY = aView.ZCY + (static_cast<double>(aView.ZCnvMaxY) - aView.ZCnvCY) / S;
  aView.ZW = std::fabs(aView.ZMaxX - aView.ZMinX);
  aView.ZH = std::fabs(aView.ZMaxY - aView.ZMinY);
}

void TVectViewControler::RefreshView2(TVectView& aView, double aVMinX, double aVMinY, double aVMaxX, double aVMaxY) {
  RefreshView1(aView, aVMinX, aVMinY, aVMaxX, aVMaxY, aView.ZCnvMinX, aView.ZCnvMinY, aView.ZCnvMaxX, aView.ZCnvMaxY);
}

void TVectViewControler::RefreshView3(TVectView& aView, int32_t aCnvMinX, int32_t aCnvMinY, int32_t aCnvMaxX,
                                      int32_t aCnvMaxY) {
  RefreshView1(aView, aView.VMinX, aView.VMinY, aView.VMaxX, aView.VMaxY, aCnvMinX, aCnvMinY, aCnvMaxX, aCnvMaxY);
}

void TVectViewControler::RefreshView4(TVectView& aView, double aCnvDivRealScale) {
  // A scale that is not a positive number has no box: the view would be
  // filled with infinities and NaNs, so it stays as it is.
  if (!(aCnvDivRealScale > 0.0) || !std::isfinite(aCnvDivRealScale)) return;
  const double hw = (static_cast<double>(aView.ZCnvMaxX) - aView.ZCnvMinX + 1.0) / aCnvDivRealScale / 2.0;
  const double hh = (static_cast<double>(aView.ZCnvMaxY) - aView.ZCnvMinY + 1.0) / aCnvDivRealScale / 2.0;
  RefreshView2(aView, aView.ZCX - hw, aView.ZCY - hh, aView.ZCX + hw, aView.ZCY + hh);
}

void TVectViewControler::InitialView(TVectView& aView, TValueUnit aDisplayUnit, TValueUnit aDataUnit) {
  aView = TVectView{};
  aView.DisplayUnit = aDisplayUnit;
  aView.DataUnit = aDataUnit;
  RefreshView1(aView, 0.0, 0.0, 800.0, 600.0, 0, 0, 800, 600);
}

// ---------------------------------------------------------------- zoom and pan

void TVectViewControler::ViewZoomIn(TVectView& aView) {
  if (aView.ZW < 0.0001 || aView.ZH < 0.0001) return;
  aView.ScaleCanvasDivReal *= 1.5;
  RefreshView4(aView, aView.ScaleCanvasDivReal);
}

void TVectViewControler::ViewZoomOut(TVectView& aView) {
  if (aView.ZW < 0.0001 || aView.ZH < 0.0001) return;
  aView.ScaleCanvasDivReal *= 0.5;
  RefreshView4(aView, aView.ScaleCanvasDivReal);
}

void TVectViewControler::ViewAt(TVectView& aView, const TFPoint& rlXY) {
  aView.ZCX = rlXY.X;
  aView.ZCY = rlXY.Y;
  aView.ZMinX = aView.ZCX - aView.ZW / 2.0;
  aView.ZMaxX = aView.ZCX + aView.ZW / 2.0;
  aView.ZMinY = aView.ZCY - aView.ZH / 2.0;
  aView.ZMaxY = aView.ZCY + aView.ZH / 2.0;
  aView.VMinX = aView.ZMinX;
  aView.VMinY = aView.ZMinY;
  aView.VMaxX = aView.ZMaxX;
  aView.VMaxY = aView.ZMaxY;
}

void TVectViewControler::ViewLeft(TVectView& aView, double aStepRatio) {
  ViewAt(aView, TFPoint{aView.ZCX - aView.ZW * aStepRatio, aView.ZCY});
}

void TVectViewControler::ViewRight(TVectView& aView, double aStepRatio) {
  ViewAt(aView, TFPoint{aView.ZCX + aView.ZW * aStepRatio, aView.ZCY});
}

void TVectViewControler::ViewUp(TVectView& aView, double aStepRatio) {
  ViewAt(aView, TFPoint{aView.ZCX, aView.ZCY + aView.ZH * aStepRatio});
}

void TVectViewControler::ViewDown(TVectView& aView, double aStepRatio) {
  ViewAt(aView, TFPoint{aView.ZCX, aView.ZCY - aView.ZH * aStepRatio});
}

void TVectViewControler::ViewLimit(TVectView& aView, double aMinX, double aMinY, double aMaxX, double aMaxY) {
  double cx = aView.ZCX >= aMaxX ? aMaxX : aView.ZCX;
  if (aMinX > cx) cx = aMinX;
  double cy = aView.ZCY >= aMaxY ? aMaxY : aView.ZCY;
  if (aMinY > cy) cy = aMinY;
  aView.ZCX = cx;
  aView.ZCY = cy;
  ViewAt(aView, TFPoint{cx, cy});
}

// ---------------------------------------------------------------- view lists

void TVectViewControler::Add_TVectView(TVectViewList* aViewList, const TVectView& aView) {
  if (!aViewList) return;
  aViewList->push_back(std::make_unique<TVectView>(aView));
}

void TVectViewControler::Del_TVectView(TVectViewList* aViewList, int32_t aDelID) {
  if (!aViewList) return;
  if (aDelID < 0 || static_cast<std::size_t>(aDelID) >= aViewList->size()) return;
  aViewList->erase(aViewList->begin() + aDelID);
}

void TVectViewControler::Clear_TVectViewList(TVectViewList* aViewList) {
  if (!aViewList) return;
  aViewList->clear();
}
