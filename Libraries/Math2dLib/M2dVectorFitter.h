#pragma once
// TM2dVectorFitter: turns chains of traced pixel centres into poly-lines
// with far fewer points, and fits straight lines and arcs to runs of points.
//
// A chain is given by its first and last node of a TVecPoint list and takes
// the nodes from the first along next up to and including the last (to the
// end of the list when the last is not met); it is never changed. Every
// tolerance is a length in the unit of the points (pixels for traced
// chains). Output lists are started empty and built from copies of input
// nodes; the caller owns them. An output list may be the very list the input
// nodes belong to: the input is read completely before the output is
// replaced.
//
// The Douglas-Peucker fit marks kept points in SharedFlags and FitLine
// leaves the centred points in SharedFPoints from index 0; each call
// overwrites them. Chains longer than those buffers are fitted all the same,
// with marks (or centred points) held by the call itself.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "M2dPixelChain.h"
#include "M2dTypeDefine.h"
#include "ServiceFrame.h"

namespace lumitra {

// Scratch of one thread's fits.
struct TFitScratch {
  std::unique_ptr<bool[]> Marks;
  std::size_t Capacity = 0;
};

}  // namespace lumitra

class TM2dVectorFitter : public lumitra::TServiceFrame<TM2dVectorFitter> {
  friend class lumitra::TServiceFrame<TM2dVectorFitter>;

 public:
  static constexpr const char* UnitName = "M2dVectorFit";

  // Douglas-Peucker simplification after a radial pre-filter: every point
  // left out lies within aPxlTol of the chord that replaces it (measured to
  // the chord's nearer end where the point lies beyond it), up to the points
  // the pre-filter dropped next to a kept point. The first and last points
  // are kept. aPixelNum receives the input count, pointNum the output count
  // (both 0 for a null head); a tolerance of 0 copies the chain.
  static void FitPolyLines_LeastSquare(const TVecPoint* aPixelHead, const TVecPoint* aPixelTail, double aPxlTol,
                                       lumitra::TVecPointList& nPolyLine, int32_t& aPixelNum, int32_t& pointNum);
  // The same fit of a whole compact chain, into a compact chain (a traced
  // picture keeps millions of fitted outlines). With pScratch the marks go
  // there instead of SharedFlags, so that fits can run on several threads
  // at once, each with its own scratch.
  static void FitPolyLines_LeastSquare(const lumitra::TPixelChain& aPixels, double aPxlTol,
                                       lumitra::TPointChain& nPolyLine, int32_t& aPixelNum, int32_t& pointNum,
                                       lumitra::TFitScratch* pScratch = nullptr);
  // The same fit of the outline around the pixels' area that a traced
  // chain of pixel centres walks (TPixelAreaOutline): the corners at the
  // tips of lines and spurs and at right-angle corners are kept, so that no
  // feature folds into a line of no area and small blocks keep their
  // corners; a fit that keeps less than half the pixels' area (a thin
  // slanted line whose sides both lean in) is done again at half a pixel,
  // and the outline is kept unfitted when that folds too. aPixelNum
  // receives the number of outline corners. A chain that is not a closed walk of unit steps is fitted as it is.
  static void FitPixelAreaOutline_LeastSquare(const lumitra::TPixelChain& aPixels, double aPxlTol,
                                              lumitra::TPointChain& nPolyLine, int32_t& aPixelNum,
                                              int32_t& pointNum, lumitra::TFitScratch* pScratch = nullptr);
  // The ring fitted as an open chain from its first to its last point;
  // replaced only when the fit has fewer points. oPtNum and nPtNum receive
  // the fit's input and output counts (both the ring's length first).
  static void FitPolygon_LeastSquare(TDynFPoints& aPolygon, double aPointTol, int32_t& oPtNum, int32_t& nPtNum);
  // Keeps a point of the distance-filtered chain (tolerance at least 1.0)
  // where the direction changes by more than aDegreeTol (at least 0.5)
  // from the last kept direction; directions are compared as plain numbers
  // of degrees, so 359 and 1 differ by 358.
  static void FitPolyLines_Degree(const TVecPoint* aPixelHead, const TVecPoint* aPixelTail, double aPxlTol,
                                  double aDegreeTol, lumitra::TVecPointList& nPolyLine, int32_t& aPixelNum,
                                  int32_t& pointNum);
  // Total least-squares line A x + B y + C = 0 through the points (B is 1
  // unless the line is vertical), with its extent along the line. C and
  // aPixelNum are 0 first; a null head stops there. *PAverageError, when
  // given, is the mean of |A x + B y + C| (not normalised: the offset along
  // Y for a sloped line).
  static void FitLine(const TVecPoint* aPixelHead, const TVecPoint* aPixelTail, double& A, double& B, double& C,
                      TFPoint& lineSXY, TFPoint& lineEXY, int32_t& aPixelNum, double* PAverageError = nullptr);
  // One arc fitted to the run (TM2dShapeFitter::FitArc): start, end,
  // centre, orientation and the fit's average error through pAverageSqrErr,
  // all written whenever the arc could be fitted. True when it could and its
  // average error does not exceed aErrorTol (any error when aErrorTol is not
  // above 0).
  static bool FitArc(const TVecPoint* pFr, const TVecPoint* pTo, double aErrorTol, TFPoint& arcSXY,
                     TFPoint& arcEXY, TFPoint& arcCXY, TRotateOrient& arcOrnt, double* pAverageSqrErr = nullptr);

  // (M2dVectorFitterBezier.cpp) A chain of cubic Bezier spans through the
  // chain from aPixelHead to the end of its list (aPixelTail is not used):
  // least-squares control points along fixed end tangents, Newton-Raphson
  // reparameterisation and splitting at the point of largest error. Every
  // chain point lies within aErrorTol, a SQUARED distance, of its span at
  // the point's parameter. aBzCurve is emptied first; true when at least one
  // span was produced (never for a chain of at most 2 points). Repeated
  // consecutive points take no part. Runs wait on a work stack, so chain
  // length does not deepen the call stack.
  static bool FitBezierCurves(const TVecPoint* aPixelHead, const TVecPoint* aPixelTail, double aErrorTol,
                              lumitra::TBzPointList& aBzCurve);

 protected:
  TM2dVectorFitter() = default;
};
