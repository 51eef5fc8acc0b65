#include "M2dVectorFitter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dPixelAreaOutline.h"
#include "M2dQueryer.h"
#include "M2dShapeFitter.h"

namespace {

// The node after p within the chain that ends at aTail (null past the end).
inline const TVecPoint* NextInChain(const TVecPoint* p, const TVecPoint* aTail) {
  return p == aTail ? nullptr : p->next;
}

inline double DistSq(const TFPoint& a, const TFPoint& b) {
  const double dx = a.X - b.X;
  const double dy = a.Y - b.Y;
  return dx * dx + dy * dy;
}

// Keep marks: the caller's buffer when it gives one, else the shared flag
// buffer when the chain fits into it, else a buffer of the call's own.
class TKeepMarks {
 public:
  TKeepMarks(std::size_t n, lumitra::TFitScratch* pScratch) {
    if (pScratch) {
      // A thread of its own: the shared buffer is not even asked for.
      if (pScratch->Capacity < n) {
        pScratch->Marks = std::make_unique<bool[]>(n);
        pScratch->Capacity = n;
      }
      FMarks = pScratch->Marks.get();
    } else if (lumitra::TConstBooleans& shared = SharedFlags(); shared.Fits(0, static_cast<int64_t>(n))) {
      FMarks = shared.data();
    } else {
      FOwn = std::make_unique<bool[]>(n);
      FMarks = FOwn.get();
    }
    std::fill(FMarks, FMarks + n, false);
  }
  bool& operator[](std::size_t i) { return FMarks[i]; }

 private:
  std::unique_ptr<bool[]> FOwn;
  bool* FMarks = nullptr;
};

// Marks the points of P[i .. j] that Douglas-Peucker keeps at the squared
// tolerance tol2. The ranges wait on an explicit stack, so a chain of
// millions of points cannot run out of call depth; every range is split
// independently of the others, so the order of visits does not change the
// marks.
void DouglasPeuckerSimplify(const std::vector<TFPoint>& P, std::size_t i0, std::size_t j0, double tol2,
                            TKeepMarks& marks) {
  std::vector<std::pair<std::size_t, std::size_t>> stack;
  stack.emplace_back(i0, j0);
  while (!stack.empty()) {
    const auto [i, j] = stack.back();
    stack.pop_back();
    if (j - i <= 1) continue;
    const TFPoint& Pi = P[i];
    const TFPoint& Pj = P[j];
    const double dX = Pj.X - Pi.X;
    const double dY = Pj.Y - Pi.Y;
    const double dd = dX * dX + dY * dY;
    double best = 0.0;
    std::size_t bestK = i;
    for (std::size_t k = i + 1; k < j; ++k) {
      const TFPoint& Pk = P[k];
      const double wX = Pk.X - Pi.X;
      const double wY = Pk.Y - Pi.Y;
      const double s = dX * wX + dY * wY;
      double d2;
      if (s <= 0.0) {
        d2 = wX * wX + wY * wY;
      } else if (s >= dd) {
        d2 = DistSq(Pk, Pj);
      } else {
        const double t = s / dd;
        d2 = DistSq(Pk, TFPoint{Pi.X + t * dX, Pi.Y + t * dY});
      }
      if (d2 > best) {
        best = d2;
        bestK = k;
      }
    }
    if (best > tol2) {
      marks[bestK] = true;
      stack.emplace_back(bestK, j);
      stack.emplace_back(i, bestK);
    }
  }
}

// Walks the chain from aHead to aTail, calling f(const TFPoint&) per node.
struct TListWalk {
  const TVecPoint* Head;
  const TVecPoint* Tail;
  template <class F>
  void ForEach(F&& f) const {
    for (const TVecPoint* p = Head; p; p = NextInChain(p, Tail)) f(p->XY);
  }
};

// Calls f(const TFPoint&, bool aKeep) for every point of a walk; only the
// pixel-area outline marks points that a fit must keep.
template <class TWalk, class F>
void ForEachMarked(const TWalk& aWalk, F&& f) {
  if constexpr (std::is_same_v<TWalk, lumitra::TPixelAreaOutline>)
    aWalk.ForEach(f);
  else
    aWalk.ForEach([&f](const TFPoint& p) { f(p, false); });
}

// Radial pre-filter: the first point, then every point farther than the
// tolerance from the point kept last (squared distances when squared is
// set) and every point marked to be kept, then the chain's last point when
// the last kept point is not already it. aPixelNum counts the points
// walked; the chain must not be empty. pMarked, when given, receives the
// indexes of the kept points that were marked.
// pArea, when given, receives twice the signed area the walk encloses
// (a closed walk; the shoelace sum over every point walked).
template <class TWalk>
std::vector<TFPoint> RadialFilter(const TWalk& aWalk, double tol, bool squared, int32_t& aPixelNum,
                                  std::vector<std::size_t>* pMarked = nullptr, double* pArea = nullptr) {
  std::vector<TFPoint> kept;
  TFPoint ref{}, last{};
  aPixelNum = 0;
  double area = 0.0;
  ForEachMarked(aWalk, [&](const TFPoint& p, bool aKeep) {
    if (pArea && aPixelNum > 0) area += last.X * p.Y - p.X * last.Y;
    last = p;
    if (aPixelNum++ == 0) {
      kept.push_back(p);
      ref = p;
      return;
    }
    const double d = squared ? DistSq(p, ref) : TM2dQueryer::Distance(p, ref);
    if (d > tol || aKeep) {
      if (aKeep && pMarked) pMarked->push_back(kept.size());
      kept.push_back(p);
      ref = p;
    }
  });
  if (!TM2dQueryer::IsEqual_TFPoint(kept.back(), last)) kept.push_back(last);
  if (pArea) *pArea = area;
  return kept;
}

// Appends a point to a fit's output.
inline void AddPoint(lumitra::TVecPointList& aOut, const TFPoint& p) { TM2dManager::Add_VecPointList(aOut, p.X, p.Y); }
inline void AddPoint(lumitra::TPointChain& aOut, const TFPoint& p) { aOut.Add(p); }

// The Douglas-Peucker fit of a chain that is not empty, into aOut; the
// number of points written. pAreas, when given, receives twice the signed
// area of the closed walk and of the fit.
template <class TWalk, class TOut>
int32_t FitLeastSquare(const TWalk& aWalk, double aPxlTol, TOut& aOut, int32_t& aPixelNum,
                       lumitra::TFitScratch* pScratch = nullptr, std::pair<double, double>* pAreas = nullptr) {
  const double t = aPxlTol < 0.0 ? 0.0 : aPxlTol;
  const double tol2 = t * t;
  std::vector<std::size_t> marked;
  const std::vector<TFPoint> kept =
      RadialFilter(aWalk, tol2, true, aPixelNum, &marked, pAreas ? &pAreas->first : nullptr);

  // Marked points split the chain; each piece is simplified on its own.
  const std::size_t n = kept.size();
  TKeepMarks marks(n, pScratch);
  marks[0] = true;
  marks[n - 1] = true;
  std::size_t from = 0;
  for (const std::size_t m : marked) {
    marks[m] = true;
    DouglasPeuckerSimplify(kept, from, m, tol2, marks);
    from = m;
  }
  DouglasPeuckerSimplify(kept, from, n - 1, tol2, marks);

  int32_t num = 0;
  double area = 0.0;
  const TFPoint* prev = nullptr;
  for (std::size_t k = 0; k < n; ++k) {
    if (!marks[k]) continue;
    AddPoint(aOut, kept[k]);
    if (prev) area += prev->X * kept[k].Y - kept[k].X * prev->Y;
    prev = &kept[k];
    ++num;
  }
  if (pAreas) pAreas->second = area;
  return num;
}

}  // namespace

void TM2dVectorFitter::FitPolyLines_LeastSquare(const TVecPoint* aPixelHead, const TVecPoint* aPixelTail,
                                                double aPxlTol, lumitra::TVecPointList& nPolyLine,
                                                int32_t& aPixelNum, int32_t& pointNum) {
  int32_t count = 0;
  TM2dQueryer::GetTVecPointsNum(aPixelHead, aPixelTail, count);
  aPixelNum = count;
  pointNum = count;
  lumitra::TVecPointList out;
  if (!aPixelHead) {
    nPolyLine.Release();
    return;
  }

  if (TM2dQueryer::IsEqual_Double(aPxlTol, 0.0)) {
    for (const TVecPoint* p = aPixelHead; p; p = NextInChain(p, aPixelTail)) out.Add(*p);
    nPolyLine = std::move(out);
    return;
  }

  pointNum = FitLeastSquare(TListWalk{aPixelHead, aPixelTail}, aPxlTol, out, aPixelNum);
  nPolyLine = std::move(out);
}

void TM2dVectorFitter::FitPolyLines_LeastSquare(const lumitra::TPixelChain& aPixels, double aPxlTol,
                                                lumitra::TPointChain& nPolyLine, int32_t& aPixelNum,
                                                int32_t& pointNum, lumitra::TFitScratch* pScratch) {
  const auto count = static_cast<int32_t>(aPixels.Count());
  aPixelNum = count;
  pointNum = count;
  lumitra::TPointChain out;
  if (count > 0) {
    if (TM2dQueryer::IsEqual_Double(aPxlTol, 0.0))
      out = aPixels;
    else
      pointNum = FitLeastSquare(aPixels, aPxlTol, out, aPixelNum, pScratch);
  }
  out.ShrinkToFit();
  nPolyLine = std::move(out);
}

void TM2dVectorFitter::FitPixelAreaOutline_LeastSquare(const lumitra::TPixelChain& aPixels, double aPxlTol,
                                                      lumitra::TPointChain& nPolyLine, int32_t& aPixelNum,
                                                      int32_t& pointNum, lumitra::TFitScratch* pScratch) {
  const lumitra::TPixelAreaOutline outline(aPixels);
  if (!outline.Valid()) {
    FitPolyLines_LeastSquare(aPixels, aPxlTol, nPolyLine, aPixelNum, pointNum, pScratch);
    return;
  }
  lumitra::TPointChain out;
  aPixelNum = 0;
  pointNum = 0;
  if (TM2dQueryer::IsEqual_Double(aPxlTol, 0.0)) {
    outline.ForEach([&](const TFPoint& p, bool) {
      out.Add(p);
      ++aPixelNum;
    });
    pointNum = aPixelNum;
  } else if (aPixels.Count() > 0) {
    // A feature about as narrow as the tolerance (a thin slanted line) can
    // have both its sides pulled in so far that the fit keeps a sliver
    // covering none of its pixels. A fit that loses more than half the
    // pixels' area is done again with a tolerance of half a pixel, and
    // when even that folds, the outline is kept as it is.
    std::pair<double, double> areas;
    const auto folds = [&areas] { return std::fabs(areas.second) < 0.5 * std::fabs(areas.first); };
    pointNum = FitLeastSquare(outline, aPxlTol, out, aPixelNum, pScratch, &areas);
    for (const double tol : {std::min(aPxlTol, 0.5), 0.0}) {
      if (!folds()) break;
      out.Clear();
      pointNum = FitLeastSquare(outline, tol, out, aPixelNum, pScratch, &areas);
    }
  }
  out.ShrinkToFit();
  nPolyLine = std::move(out);
}

void TM2dVectorFitter::FitPolygon_LeastSquare(TDynFPoints& aPolygon, double aPointTol, int32_t& oPtNum,
                                              int32_t& nPtNum) {
  oPtNum = static_cast<int32_t>(aPolygon.size());
  nPtNum = oPtNum;
  lumitra::TVecPointList chain;
  for (const TFPoint& p : aPolygon) TM2dManager::Add_VecPointList(chain, p.X, p.Y);
  lumitra::TVecPointList fitted;
  FitPolyLines_LeastSquare(chain.head(), chain.tail(), aPointTol, fitted, oPtNum, nPtNum);
  if (nPtNum < oPtNum) {
    aPolygon.resize(static_cast<std::size_t>(nPtNum));
    std::size_t k = 0;
    for (const TVecPoint& p : fitted) aPolygon[k++] = p.XY;
  }
}

void TM2dVectorFitter::FitPolyLines_Degree(const TVecPoint* aPixelHead, const TVecPoint* aPixelTail,
                                           double aPxlTol, double aDegreeTol, lumitra::TVecPointList& nPolyLine,
                                           int32_t& aPixelNum, int32_t& pointNum) {
  aPixelNum = 0;
  pointNum = 0;
  lumitra::TVecPointList out;
  if (!aPixelHead) {
    nPolyLine.Release();
    return;
  }
  const double distTol = aPxlTol < 1.0 ? 1.0 : aPxlTol;
  const double angleTol = aDegreeTol < 0.5 ? 0.5 : aDegreeTol;
  const std::vector<TFPoint> kept = RadialFilter(TListWalk{aPixelHead, aPixelTail}, distTol, false, aPixelNum);

  int32_t num = 0;
  TM2dManager::Add_VecPointList(out, kept[0].X, kept[0].Y);
  ++num;
  TFPoint lastOut = kept[0];
  double prevDir = -2147483647.0;
  for (std::size_t k = 1; k < kept.size(); ++k) {
    double dir = 0.0;
    TM2dManager::VectorAngle_Degree(kept[k].X - kept[k - 1].X, kept[k].Y - kept[k - 1].Y, dir);
    if (std::fabs(dir - prevDir) > angleTol) {
      TM2dManager::Add_VecPointList(out, kept[k].X, kept[k].Y);
      ++num;
      lastOut = kept[k];
      prevDir = dir;
    }
  }
  if (!TM2dQueryer::IsEqual_TFPoint(kept.back(), lastOut)) {
    TM2dManager::Add_VecPointList(out, kept.back().X, kept.back().Y);
    ++num;
  }
  pointNum = num;
  nPolyLine = std::move(out);
}

void TM2dVectorFitter::FitLine(const TVecPoint* aPixelHead, const TVecPoint* aPixelTail, double& A, double& B,
                               double& C, TFPoint& lineSXY, TFPoint& lineEXY, int32_t& aPixelNum,
                               double* PAverageError) {
  C = 0.0;
  aPixelNum = 0;
  if (!aPixelHead) return;

  double sumX = 0.0, sumY = 0.0;
  double minX = lumitra::ExtentStartMin, minY = lumitra::ExtentStartMin;
  double maxX = lumitra::ExtentStartMax, maxY = lumitra::ExtentStartMax;
  int32_t n = 0;
  for (const TVecPoint* p = aPixelHead; p; p = NextInChain(p, aPixelTail)) {
    sumX += p->XY.X;
    sumY += p->XY.Y;
    minX = std::min(minX, p->XY.X);
    minY = std::min(minY, p->XY.Y);
    maxX = std::max(maxX, p->XY.X);
    maxY = std::max(maxY, p->XY.Y);
    ++n;
  }
  aPixelNum = n;
  const double mx = sumX / n;
  const double my = sumY / n;

  // The centred points are left in the shared buffer for callers that read
  // them; the sums below take them from the chain, which gives the same
  // numbers also for a chain longer than the buffer.
  TConstFPoints& centred = SharedFPoints();
  if (centred.Fits(0, n)) {
    int32_t k = 0;
    for (const TVecPoint* p = aPixelHead; p; p = NextInChain(p, aPixelTail))
      centred[k++] = TFPoint{p->XY.X - mx, p->XY.Y - my};
  }

  double Sxy = 0.0, D = 0.0;
  for (const TVecPoint* p = aPixelHead; p; p = NextInChain(p, aPixelTail)) {
    const double x = p->XY.X - mx;
    const double y = p->XY.Y - my;
    if (TM2dQueryer::IsEqual_Double(x * y, 0.0)) continue;
    Sxy += x * y;
    D += x * x - y * y;
  }

  if (TM2dQueryer::IsEqual_Double(Sxy, 0.0)) {
    if ((maxX - minX + 1.0) >= (maxY - minY + 1.0)) {
      A = 0.0;
      B = 1.0;
      C = -my;
      lineSXY = TFPoint{minX, my};
      lineEXY = TFPoint{maxX, my};
    } else {
      A = 1.0;
      B = 0.0;
      C = -mx;
      lineSXY = TFPoint{mx, minY};
      lineEXY = TFPoint{mx, maxY};
    }
  } else {
    const double E = D / Sxy;
    const double H = std::sqrt(E * E / 4.0 + 1.0) - E / 2.0;
    const double m = Sxy >= 0.0 ? H : -1.0 / H;
    A = -m;
    B = 1.0;
    C = -A * mx - B * my;
    double ux = 0.0, uy = 0.0;
    TM2dManager::VectorNormalize(1.0, m, ux, uy);
    double lo = lumitra::ExtentStartMin, hi = lumitra::ExtentStartMax;
    for (const TVecPoint* p = aPixelHead; p; p = NextInChain(p, aPixelTail)) {
      const double dot = (p->XY.X - mx) * ux + (p->XY.Y - my) * uy;
      lo = std::min(lo, dot);
      hi = std::max(hi, dot);
    }
    lineSXY = TFPoint{mx + ux * lo, my + uy * lo};
    lineEXY = TFPoint{mx + ux * hi, my + uy * hi};
  }

  if (PAverageError) {
    double sum = 0.0;
    for (const TVecPoint* p = aPixelHead; p; p = NextInChain(p, aPixelTail))
      sum += std::fabs(A * p->XY.X + B * p->XY.Y + C);
    *PAverageError = sum / n;
  }
}

bool TM2dVectorFitter::FitArc(const TVecPoint* pFr, const TVecPoint* pTo, double aErrorTol, TFPoint& arcSXY,
                              TFPoint& arcEXY, TFPoint& arcCXY, TRotateOrient& arcOrnt, double* pAverageSqrErr) {
  if (!pFr) return false;
  TFPoint s, e, c;
  TRotateOrient orient = oCCW;
  double err = 0.0;
  if (!TM2dShapeFitter::FitArc(pFr, pTo, s, e, c, orient, &err)) return false;
  arcSXY = s;
  arcEXY = e;
  arcCXY = c;
  arcOrnt = orient;
  if (pAverageSqrErr) *pAverageSqrErr = err;
  return aErrorTol <= 0.0 || err <= aErrorTol;
}
