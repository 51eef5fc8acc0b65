#include "VectShapeDecoderThermals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "ServiceFrame.h"
#include "VectPolygonSink.h"
#include "VectQueryer.h"

namespace {

using Q = TM2dQueryer;
using PM = TM2dPolygonManager;
using lumitra::TPolygonSink;

// True for a length that is positive beyond the equality tolerance.
bool Positive(double v) { return v > 0.0 && !Q::IsEqual_Double(v, 0.0); }

enum class TRingKind { Rect, Circle, RndRect, Oval };

// One outline of a thermal, centred, half sizes.
struct TRing {
  TRingKind Kind = TRingKind::Rect;
  double RadX = 0.0;
  double RadY = 0.0;
  double Corner = 0.0;
};

// Writes the ring at the sink's end; false when the shape gave no points.
bool AddRing(TM2dShapeDecoder& aShape, TPolygonSink& aSink, const TFPoint& c, const TRing& r, TCorners aCorners,
             TIslandHole aFlag) {
  int32_t n = 0;
  if (!aSink.Points.Fits(aSink.At(), 1)) return false;
  switch (r.Kind) {
    case TRingKind::Rect:
      aShape.SqrRectToPolygon(c.X, c.Y, r.RadX, r.RadY, 0.0, aSink.Points, n, aSink.At());
      break;
    case TRingKind::Circle:
      aShape.EllipseToPolygon(c.X, c.Y, r.RadX, 0.0, 0.0, aSink.Points, n, aSink.At());
      break;
    case TRingKind::RndRect:
      aShape.RndRectToPolygon(c.X, c.Y, r.RadX, r.RadY, r.Corner, 0.0, aSink.Points, n, nullptr, aCorners,
                              aSink.At());
      break;
    case TRingKind::Oval:
      aShape.OvalToPolygon(c.X, c.Y, r.RadX, r.RadY, 0.0, aSink.Points, n, aSink.At());
      break;
  }
  if (n <= 0) return false;
  aSink.Commit(n, aFlag);
  return true;
}

// The types whose w and h are the outer and inner size of one square or
// circle, as opposed to the width and height of a ring of width lw.
bool IsSquareSized(TVectSymbolType aType) {
  return aType == stOdbSqrThermal || aType == stOdbSqrThermalOpen || aType == stOdbSqrRndThermal ||
         aType == stOdbRndSqrThermal || aType == stOdbRndSqrThermalOpen;
}

// The sizes every thermal but the two round ones must have. A thermal of a
// square and its inner size needs w != h; one of width, height and ring
// width needs a ring that leaves room inside (a square outline, w = h, is a
// good rectangle, rounded rectangle or oval thermal).
bool ValidThermal(const TVectSymbol& aSymbol) {
  const lumitra::TSymbOdbThermal& t = aSymbol.OdbThermal();
  const double w = t.odbThmlOutDiaW;
  const double h = t.odbThmlInnDiaH;
  if (!(w >= 0.0 && h >= 0.0 && t.odbThmlSpokeGap >= 0.0) || t.odbThmlSpokeNum == 0 ||
      TVectQueryer::IsEmpty_TVectSymbol(aSymbol))
    return false;
  if (IsSquareSized(aSymbol.srSymbTp)) return !Q::IsEqual_Double(w, h);
  const double lw = t.odbThmlSpokeAirGapLnW;
  return Positive(lw) && Positive(w - 2.0 * lw) && Positive(h - 2.0 * lw);
}

// The spoke angle rounded to whole degrees in [0, 360).
int32_t WholeDegrees(float aAngle) {
  const double d = std::fmod(lumitra::RoundHalfEven(static_cast<double>(aAngle)), 360.0);
  return static_cast<int32_t>(d < 0.0 ? d + 360.0 : d);
}

bool IsDiagonal(int32_t aDeg) { return aDeg == 45 || aDeg == 135 || aDeg == 225 || aDeg == 315; }

// Ring and inner hole of the thermals that have them, then their gaps as
// bars through the centre.
bool BarThermal(const TVectSymbol& aSymbol, TM2dShapeDecoder& aShape, TPolygonSink& aSink) {
  const lumitra::TSymbOdbThermal& t = aSymbol.OdbThermal();
  const TFPoint c = t.odbThmlCXY;
  const double w = t.odbThmlOutDiaW;
  const double h = t.odbThmlInnDiaH;
  const double lw = t.odbThmlSpokeAirGapLnW;
  const double r = t.odbThmlCornerRad;
  TRing outer, inner;
  switch (aSymbol.srSymbTp) {
    case stOdbSqrThermal:
      outer = {TRingKind::Rect, w / 2.0, w / 2.0, 0.0};
      inner = {TRingKind::Rect, h / 2.0, h / 2.0, 0.0};
      break;
    case stOdbSqrRndThermal:
      outer = {TRingKind::Rect, w / 2.0, w / 2.0, 0.0};
      inner = {TRingKind::Circle, h / 2.0, h / 2.0, 0.0};
      break;
    case stOdbRndSqrThermal:
    case stOdbRndSqrThermalOpen:
      outer = {TRingKind::RndRect, w / 2.0, w / 2.0, r};
      inner = {TRingKind::RndRect, h / 2.0, h / 2.0, std::max(0.0, r - (w - h) / 2.0)};
      break;
    case stOdbRndRectThermal:
    case stOdbRndRectThermalOpen:
      outer = {TRingKind::RndRect, w / 2.0, h / 2.0, r};
      inner = {TRingKind::RndRect, w / 2.0 - lw, h / 2.0 - lw, std::max(0.0, r - lw)};
      break;
    default:  // stOdbOvalThermal, stOdbOvalThermalOpen
      outer = {TRingKind::Oval, w / 2.0, h / 2.0, 0.0};
      inner = {TRingKind::Oval, w / 2.0 - lw, h / 2.0 - lw, 0.0};
      break;
  }
  if (!AddRing(aShape, aSink, c, outer, t.odbThmlCorners, ihIsland)) return false;
  // A square thermal of inner size 0 has no hole.
  if (Positive(inner.RadX) && Positive(inner.RadY) &&
      !AddRing(aShape, aSink, c, inner, t.odbThmlCorners, ihHole))
    return false;

  const double gap = t.odbThmlSpokeGap;
  if (!Positive(gap)) return true;  // gaps of no width cut nothing
  const int32_t N = t.odbThmlSpokeNum;
  const double L = std::numbers::sqrt2 * std::max(w / 2.0, h / 2.0);
  const double step = 360.0 / N;
  if (N % 2 == 0) {
    // Each bar through the centre cuts two opposite gaps.
    for (int32_t i = 0; i < N / 2; ++i) {
      int32_t n = 0;
      if (!aSink.Points.Fits(aSink.At(), 1)) return false;
      aShape.SqrRectToPolygon(c.X, c.Y, L, gap / 2.0, t.odbThmlSpokeAngle + i * step, aSink.Points, n, aSink.At());
      if (n <= 0) return false;
      aSink.Commit(n, ihHole);
    }
  } else {
    // An odd count has no opposite gaps: one cut from the centre outwards
    // per gap.
    for (int32_t i = 0; i < N; ++i) {
      const double a = (t.odbThmlSpokeAngle + i * step) * std::numbers::pi / 180.0;
      int32_t n = 0;
      if (!aSink.Points.Fits(aSink.At(), 1)) return false;
      aShape.SqrLineToPolygon_NoExtend(c.X, c.Y, c.X + L * std::cos(a), c.Y + L * std::sin(a), gap, aSink.Points, n,
                                       aSink.At());
      if (n <= 0) return false;
      aSink.Commit(n, ihHole);
    }
  }
  return true;
}

// The rectangle thermal: ring, hole, and straight cuts through the ring
// (diagonal into the corners at 45-degree angles, else along the axes).
bool RectThermal(const TVectSymbol& aSymbol, TM2dShapeDecoder& aShape, TPolygonSink& aSink) {
  const lumitra::TSymbOdbThermal& t = aSymbol.OdbThermal();
  const TFPoint c = t.odbThmlCXY;
  const double w = t.odbThmlOutDiaW;
  const double h = t.odbThmlInnDiaH;
  const double lw = t.odbThmlSpokeAirGapLnW;
  if (!AddRing(aShape, aSink, c, {TRingKind::Rect, w / 2.0, h / 2.0, 0.0}, TCorners::All(), ihIsland) ||
      !AddRing(aShape, aSink, c, {TRingKind::Rect, w / 2.0 - lw, h / 2.0 - lw, 0.0}, TCorners::All(), ihHole))
    return false;

  const double x = c.X;
  const double y = c.Y;
  const double g = w / 2.0;
  const double f = h / 2.0;
  const double gap = t.odbThmlSpokeGap;
  auto cut = [&](double sx, double sy, double ex, double ey) {
    int32_t n = 0;
    if (!aSink.Points.Fits(aSink.At(), 1)) return false;
    aShape.SqrLineToPolygon_NoExtend(sx, sy, ex, ey, gap, aSink.Points, n, aSink.At());
    if (n <= 0) return false;
    aSink.Commit(n, ihHole);
    return true;
  };
  if (IsDiagonal(WholeDegrees(t.odbThmlSpokeAngle))) {
    if (f < g)
      return cut(x + g - f, y, x + g, y + f) && cut(x + g - f, y, x + g, y - f) && cut(x - g + f, y, x - g, y + f) &&
             cut(x - g + f, y, x - g, y - f);
    return cut(x, y + f - g, x + g, y + f) && cut(x, y + f - g, x - g, y + f) && cut(x, y - f + g, x + g, y - f) &&
           cut(x, y - f + g, x - g, y - f);
  }
  return cut(x, y - f, x, y + f) && cut(x - g, y, x + g, y);
}

// The open square and rectangle thermals: four island pieces, no hole.
bool OpenThermal(const TVectSymbol& aSymbol, TM2dShapeDecoder& aShape, TPolygonSink& aSink) {
  const lumitra::TSymbOdbThermal& t = aSymbol.OdbThermal();
  const TFPoint c = t.odbThmlCXY;
  const double w = t.odbThmlOutDiaW;
  const double h = t.odbThmlInnDiaH;
  const double lw = t.odbThmlSpokeAirGapLnW;
  const double gap = t.odbThmlSpokeGap;
  const bool square = aSymbol.srSymbTp == stOdbSqrThermalOpen;

  // A rectangle piece centred at (c + (dx, dy)) with half sizes (rx, ry),
  // turned by aDeg about the thermal's centre; pieces of no size are left
  // out.
  auto piece = [&](double dx, double dy, double rx, double ry, double aDeg) {
    if (!Positive(rx) || !Positive(ry)) return true;
    int32_t n = 0;
    if (!aSink.Points.Fits(aSink.At(), 1)) return false;
    aShape.SqrRectToPolygon(c.X + dx, c.Y + dy, rx, ry, 0.0, aSink.Points, n, aSink.At());
    if (n <= 0) return false;
    PM::RotatePolygon(aSink.Points, aSink.At(), aSink.At() + n - 1, c.X, c.Y, aDeg);
    aSink.Commit(n, ihIsland);
    return true;
  };

  if (IsDiagonal(WholeDegrees(t.odbThmlSpokeAngle))) {
    // The gaps sit at the corners: one piece in the middle of each side.
    const double s2gap = std::numbers::sqrt2 * gap;
    if (square) {
      const double b = std::fabs(w - h) / 4.0;
      const double a = (h - s2gap) / 2.0;
      for (int k = 0; k < 4; ++k)  // right, top, left, bottom
        if (!piece(h / 2.0 + b, 0.0, b, a, 90.0 * k)) return false;
      return true;
    }
    const double G = w / 2.0;
    const double Gy = h / 2.0;
    const double side = (h - 2.0 * lw - s2gap) / 2.0;
    const double top = (w - 2.0 * lw - s2gap) / 2.0;
    return piece(G - lw / 2.0, 0.0, lw / 2.0, side, 0.0) && piece(-(G - lw / 2.0), 0.0, lw / 2.0, side, 0.0) &&
           piece(0.0, Gy - lw / 2.0, top, lw / 2.0, 0.0) && piece(0.0, -(Gy - lw / 2.0), top, lw / 2.0, 0.0);
  }

  // The gaps sit on the axes: one L-shaped piece per quadrant.
  const double G = w / 2.0;
  const double Gy = square ? w / 2.0 : h / 2.0;
  const double w0 = square ? h / 2.0 : G - lw;
  const double h0 = square ? h / 2.0 : Gy - lw;
  const double e = gap / 2.0;
  const TFPoint ur[6] = {{w0, e}, {G, e}, {G, Gy}, {e, Gy}, {e, h0}, {w0, h0}};
  const double signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  for (const auto& s : signs) {
    TFPoint ring[6];
    for (int i = 0; i < 6; ++i) ring[i] = TFPoint{c.X + s[0] * ur[i].X, c.Y + s[1] * ur[i].Y};
    if (!aSink.AddRing(ring, 6, ihIsland)) return false;
  }
  return true;
}

}  // namespace

bool lumitra::OdbThermalToPolygons(const TVectSymbol& aSymbol, TValueUnit aDataUnit, TConstFPoints& aConstFPoints,
                                   TDynIslandHoles& aDynIslandHoles, TDynIntegers& allPolyStartIndexes,
                                   int32_t& allPointsNum, bool& blHasNegativePolygon) {
  TPolygonSink sink(aConstFPoints, aDynIslandHoles, allPolyStartIndexes, allPointsNum);
  TServiceRef<TM2dShapeDecoder> shapeRef;
  TM2dShapeDecoder& shape = *shapeRef;
  shape.SetDataUnit(aDataUnit);

  bool ok = false;
  switch (aSymbol.srSymbTp) {
    case stOdbRndThermalRnd:
    case stOdbRndThermalSqr: {
      if (TVectQueryer::IsEmpty_TVectSymbol(aSymbol)) return false;
      const TSymbOdbThermal& t = aSymbol.OdbThermal();
      const TFPoint c = t.odbThmlCXY;
      TDynIntegers starts;
      int32_t n = 0;
      if (aSymbol.srSymbTp == stOdbRndThermalRnd)
        shape.CircleThermalRndToPolygon(c.X, c.Y, t.odbThmlInnDiaH, t.odbThmlOutDiaW, t.odbThmlSpokeGap,
                                        t.odbThmlSpokeNum, aSymbol.srDeg, aConstFPoints, n, starts, 0);
      else
        shape.CircleThermalSqrToPolygon(c.X, c.Y, t.odbThmlInnDiaH, t.odbThmlOutDiaW, t.odbThmlSpokeGap,
                                        t.odbThmlSpokeNum, aSymbol.srDeg, aConstFPoints, n, starts, 0);
      if (n <= 0 || starts.empty()) return false;
      allPointsNum = n;
      allPolyStartIndexes = std::move(starts);
      aDynIslandHoles.assign(allPolyStartIndexes.size(), ihIsland);
      sink.Rotate(c.X, c.Y, t.odbThmlSpokeAngle);
      return sink.Done();
    }
    case stOdbSqrThermal:
    case stOdbSqrRndThermal:
    case stOdbRndSqrThermal:
    case stOdbRndSqrThermalOpen:
    case stOdbRndRectThermal:
    case stOdbRndRectThermalOpen:
    case stOdbOvalThermal:
    case stOdbOvalThermalOpen:
      blHasNegativePolygon = true;
      ok = ValidThermal(aSymbol) && BarThermal(aSymbol, shape, sink);
      break;
    case stOdbRectThermal:
      blHasNegativePolygon = true;
      ok = ValidThermal(aSymbol) && RectThermal(aSymbol, shape, sink);
      break;
    case stOdbSqrThermalOpen:
    case stOdbRectThermalOpen:
      ok = ValidThermal(aSymbol) && OpenThermal(aSymbol, shape, sink);
      break;
    default:
      return false;
  }
  if (!ok) {
    sink.Clear();
    return false;
  }
  sink.Rotate(aSymbol.OdbThermal().odbThmlCXY.X, aSymbol.OdbThermal().odbThmlCXY.Y, aSymbol.srDeg);
  return sink.Done();
}

bool lumitra::OdbMoireToPolygons(const TVectSymbol& aSymbol, TValueUnit aDataUnit, TConstFPoints& aConstFPoints,
                                 TDynIslandHoles& aDynIslandHoles, TDynIntegers& allPolyStartIndexes,
                                 int32_t& allPointsNum) {
  TPolygonSink sink(aConstFPoints, aDynIslandHoles, allPolyStartIndexes, allPointsNum);
  if (aSymbol.srSymbTp != stOdbMoire || TVectQueryer::IsEmpty_TVectSymbol(aSymbol)) return false;
  TServiceRef<TM2dShapeDecoder> shape;
  shape->SetDataUnit(aDataUnit);
  const TSymbOdbMoire& m = aSymbol.OdbMoire();
  TDynIntegers starts;
  int32_t n = 0;
  shape->MoireToPolygon(m.odbMorCXY, m.odbMorOutDiaW, m.odbMorRingThickness, m.odbMorRingGap, m.odbMorRingNum,
                        m.odbMorCrossHairThickness, m.odbMorCrossHairLength, m.odbMorCrossHairEndType, aSymbol.srDeg,
                        aConstFPoints, n, starts);
  if (n <= 0 || starts.empty()) return false;
  allPointsNum = n;
  allPolyStartIndexes = std::move(starts);
  aDynIslandHoles.assign(allPolyStartIndexes.size(), ihIsland);
  return sink.Done();
}
