#pragma once
// The geometry kernel's vocabulary: the plain records, enumerations, arrays
// and name tables that the kernel, the vector model, the decoders, painters,
// readers and writers all compute with.
//
// Coordinates are doubles in the data unit of whoever owns them; angles are
// degrees unless a name says Radian, and positive angles turn
// counter-clockwise. Y grows upwards, so a box's `Top` is its larger Y.
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "EnumSet.h"
#include "HugePages.h"
#include "UtyDataManager.h"
#include "UtyEvents.h"
#include "UtyNodePool.h"
#include "UtyTypeDefine.h"
#include "VclTypes.h"

// ---------------------------------------------------------------- records

// A point or a vector.
struct TFPoint {
  double X = 0.0;
  double Y = 0.0;
};

// A segment from start to end. Its four doubles are read as x1/y1/x2/y2,
// sx/sy/ex/ey or sXY/eXY; the accessors give the one storage under the first
// two sets of names.
struct TLine {
  TFPoint sXY;
  TFPoint eXY;

  double& x1() { return sXY.X; }
  double& y1() { return sXY.Y; }
  double& x2() { return eXY.X; }
  double& y2() { return eXY.Y; }
  double& sx() { return sXY.X; }
  double& sy() { return sXY.Y; }
  double& ex() { return eXY.X; }
  double& ey() { return eXY.Y; }
  double x1() const { return sXY.X; }
  double y1() const { return sXY.Y; }
  double x2() const { return eXY.X; }
  double y2() const { return eXY.Y; }
  double sx() const { return sXY.X; }
  double sy() const { return sXY.Y; }
  double ex() const { return eXY.X; }
  double ey() const { return eXY.Y; }
};

// A box; a well-formed one has Left <= Right and Bottom <= Top.
struct TFRect {
  double Left = 0.0;
  double Top = 0.0;
  double Right = 0.0;
  double Bottom = 0.0;
};

// Node of a linked point list.
struct TVecPoint : lumitra::TLinkNode<TVecPoint> {
  TFPoint XY;

  // Outlines hold points by the million: they come from a pool.
  static void* operator new(std::size_t aSize) { return lumitra::PooledNew<TVecPoint>(aSize); }
  static void operator delete(void* aPtr, std::size_t aSize) noexcept {
    lumitra::PooledDelete<TVecPoint>(aPtr, aSize);
  }
};

// Node of a list of cubic Bezier spans: start, two control points, end.
struct TBzPoint : lumitra::TLinkNode<TBzPoint> {
  TFPoint XY1;
  TFPoint CP1;
  TFPoint CP2;
  TFPoint XY2;
};

namespace lumitra {

// Moves points by one offset: what every point of a symbol goes through when
// the symbol moves.
struct TPointShift {
  TFPoint D;
  void operator()(TFPoint& aXY) const {
    aXY.X += D.X;
    aXY.Y += D.Y;
  }
  // The four points of a Bezier span.
  void operator()(TBzPoint& aSpan) const {
    (*this)(aSpan.XY1);
    (*this)(aSpan.CP1);
    (*this)(aSpan.CP2);
    (*this)(aSpan.XY2);
  }
};

}  // namespace lumitra

// Node of a list of weighted NURBS control points.
struct TNurbControlPoint : lumitra::TLinkNode<TNurbControlPoint> {
  TFPoint nbCtrlXY;
  double nbCtrlWeight = 0.0;
};

// One step-and-repeat placement: rotation and mirroring about the datum, the
// shift added last, and the repeat counts and pitches. All zeros (the state
// Release_TStepRepeat leaves) is the identity transform with no copies.
// The flag comes last: a record holding a placement can keep its own small
// fields in the seven bytes after it.
struct TStepRepeat {
  TFPoint srDatumnXY;
  double srCcwRotDeg = 0.0;
  TFPoint srShiftXY;
  int32_t srNX = 0;
  int32_t srNY = 0;
  double srDX = 0.0;
  double srDY = 0.0;
  bool srMirrorX = false;
};

namespace lumitra {

// What a grid cell holds for one ring: the ring's box and the ring's index in
// the ring set the grid was built from.
struct TGridItem {
  TFRect Box;
  int32_t PolygonIndex = -1;
};

using TGridObjList = TRecordList<TGridItem>;

}  // namespace lumitra

// One square cell of a grid; the cell owns its item list (null = no list).
struct TGrid {
  double grdWidth = 0.0;
  std::unique_ptr<lumitra::TGridObjList> grdObjList;
};

// ---------------------------------------------------------------- linked lists

namespace lumitra {
using TVecPointList = TLinkList<TVecPoint>;
using TBzPointList = TLinkList<TBzPoint>;
using TNurbControlPointList = TLinkList<TNurbControlPoint>;
}  // namespace lumitra

// ---------------------------------------------------------------- enumerations

enum TShapeState : int32_t { ssSel, ssHide, ssDel, ssFreezed, ssShowCtrlPt, ssMarked, ssUsed, ssNewCreated };
enum TValueUnit : int32_t { uInch, uMil, uCM, uMM, uUM };
enum TNumberType : int32_t { ntIntegral, ntDecimal };
enum TM2dAlign : int32_t {
  maCentral, maLeft, maTop, maRight, maBottom, maLeftTop, maRightTop, maLeftBottom, maRightBottom
};
enum TCorner : int32_t { cnUpperRight, cnUpperLeft, cnLowerLeft, cnLowerRight };
enum TBezierCurveType : int32_t { btCubic, btQuadratic, btLinear };
enum TLineEndType : int32_t { leRound, leSqrExtend, leSqrFlat, leShape };
enum TLineIntersectionMode : int32_t { lNoIntersection, lTouch, lIntersection, lOverlap };
enum TLinesResult : int32_t { lrCoLine, lrParallel, lrCross };
enum TRotateOrient : int32_t { oCCW, oCW };
enum TBooleanMode : int32_t { baOr, baNot, baXor, baAnd };
enum TXYDataType : int32_t { xyDecimal, xyLeadZeroOmitted, xyTailZeroOmitted };

using TShapeStates = lumitra::TEnumSet<TShapeState, 8>;
using TCorners = lumitra::TEnumSet<TCorner, 4>;
using TLineIntersectionModes = lumitra::TEnumSet<TLineIntersectionMode, 4>;
using TRotateOrients = lumitra::TEnumSet<TRotateOrient, 2>;

// ---------------------------------------------------------------- pointer types

using PFPoint = TFPoint*;
using PFRect = TFRect*;
using PVecPoint = TVecPoint*;
using PBzPoint = TBzPoint*;
using PNurbControlPoint = TNurbControlPoint*;
using PStepRepeat = TStepRepeat*;
using PValueUnit = TValueUnit*;
using PLineIntersectionMode = TLineIntersectionMode*;
using PLinesResult = TLinesResult*;
using PBooleanMode = TBooleanMode*;
using PXYDataType = TXYDataType*;

// ---------------------------------------------------------------- dynamic arrays

using TDynPoints = std::vector<TPoint>;
using TDynDynPoints = std::vector<TDynPoints>;
using TDynIntegers = std::vector<int32_t>;
using TDynDoubles = std::vector<double>;
using TDynBooleans = std::vector<bool>;
using TDynColors = std::vector<TColor>;
using TDynFPoints = std::vector<TFPoint>;
using TDynDynFPoints = std::vector<TDynFPoints>;
using TDynFLines = std::vector<TLine>;
using TDynStepRepeats = std::vector<TStepRepeat>;
using TDynGrids = std::vector<TGrid>;
using TDynDynGrids = std::vector<TDynGrids>;

using PDynIntegers = TDynIntegers*;
using PDynBooleans = TDynBooleans*;

// ---------------------------------------------------------------- fixed arrays

namespace lumitra {

// Cells of every scratch point array; no producer may write past them.
inline constexpr int32_t ConstArrayCells = 2000000;

// Deepest nesting of step-and-repeat placements the system supports.
inline constexpr int32_t ConstStepRepeatCells = 50;

// A fixed-size array on the heap, zero at creation. Producers write a run of
// cells from a start index and return how many they wrote; before writing
// they ask Fits(start, count) and fail instead of running past the end.
// Move-only: a copy of 2,000,000 points is never what a caller means.
//
// A large array's cells lie on zeroed pages of its own: a cell costs memory
// only once a producer has written it, so the kernel's 2,000,000-cell
// buffers weigh what the largest outline drawn through them needs, not
// 30 MiB, and every page goes back to the system with the array.
template <class T>
class TConstArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "cells are zeroed bytes, never constructed");
  struct TFree {
    std::size_t Bytes = 0;
    void operator()(T* p) const noexcept { FreeZeroedBytes(p, Bytes); }
  };
  using TCells = std::unique_ptr<T[], TFree>;

  static TCells ZeroedCells(int32_t aCount) {
    if (aCount <= 0) return TCells(nullptr, TFree{});
    const std::size_t bytes = static_cast<std::size_t>(aCount) * sizeof(T);
    return TCells(static_cast<T*>(AllocateZeroedBytes(bytes)), TFree{bytes});
  }

 public:
  TConstArray() : TConstArray(ConstArrayCells) {}
  // A smaller array for local scratch; producers honour its Capacity().
  explicit TConstArray(int32_t aCells) : FCount(aCells > 0 ? aCells : 0), FCells(ZeroedCells(FCount)) {}

  TConstArray(TConstArray&& o) noexcept : FCount(std::exchange(o.FCount, 0)), FCells(std::move(o.FCells)) {}
  TConstArray& operator=(TConstArray&& o) noexcept {
    FCount = std::exchange(o.FCount, 0);
    FCells = std::move(o.FCells);
    return *this;
  }
  TConstArray(const TConstArray&) = delete;
  TConstArray& operator=(const TConstArray&) = delete;

  int32_t Capacity() const { return FCount; }

  // True when cells aStart .. aStart + aCount - 1 all exist (a count of 0
  // fits at any start from 0 to Capacity()).
  bool Fits(int64_t aStart, int64_t aCount) const {
    return aStart >= 0 && aCount >= 0 && aStart <= FCount && aCount <= FCount - aStart;
  }

  T& operator[](std::ptrdiff_t i) {
    assert(i >= 0 && i < FCount);
    return FCells[static_cast<std::size_t>(i)];
  }
  const T& operator[](std::ptrdiff_t i) const {
    assert(i >= 0 && i < FCount);
    return FCells[static_cast<std::size_t>(i)];
  }

  T* data() { return FCells.get(); }
  const T* data() const { return FCells.get(); }
  T* begin() { return FCells.get(); }
  T* end() { return FCells.get() + FCount; }
  const T* begin() const { return FCells.get(); }
  const T* end() const { return FCells.get() + FCount; }

 private:
  int32_t FCount;
  TCells FCells;
};

// The integer and flag scratch arrays of 2,000,000 cells.
using TConstIntegers = TConstArray<int32_t>;
using TConstBooleans = TConstArray<bool>;

}  // namespace lumitra

using TConstFPoints = lumitra::TConstArray<TFPoint>;
using TConstPoints = lumitra::TConstArray<TPoint>;
using TConstDoubles = lumitra::TConstArray<double>;
using TConstStepRepeats = std::array<TStepRepeat, lumitra::ConstStepRepeatCells>;

// ---------------------------------------------------------------- constants

inline constexpr TFPoint ZeroFPoint{0.0, 0.0};
inline constexpr TFRect ZeroFRect{0.0, 0.0, 0.0, 0.0};
inline const TBzPoint ZeroBzPoint{};
inline constexpr TStepRepeat IdentityStepRepeat{{0.0, 0.0}, 0.0, {0.0, 0.0}, 1, 1, 0.0, 0.0, false};

namespace lumitra {

// The equality tolerance of the whole system: absolute, ends included.
inline constexpr double EqualTolerance = 1e-10;

// Marks an intersection point that does not exist (both coordinates).
inline constexpr double NoPointValue = 2147483647.0;

// Where extent accumulation starts.
inline constexpr double ExtentStartMin = 2147483647.0;
inline constexpr double ExtentStartMax = -2147483648.0;

// Rounds to the nearest integer, halves to even, without depending on the
// floating-point environment's rounding mode.
inline double RoundHalfEven(double v) {
  if (!std::isfinite(v)) return v;
  double f = std::floor(v);
  double d = v - f;  // exact for doubles
  if (d > 0.5) return f + 1.0;
  if (d < 0.5) return f;
  return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

// RoundHalfEven into a 32-bit integer, saturating at the type's ends; NaN
// gives 0 (the conversion would otherwise be undefined).
inline int32_t RoundToInt32(double v) {
  if (std::isnan(v)) return 0;
  double r = RoundHalfEven(v);
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

}  // namespace lumitra

// ---------------------------------------------------------------- name tables
// Used verbatim in logs and file headers.

// Axis 0..5.
inline constexpr std::array<const char*, 6> AxisNames = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};
// Indexed by TValueUnit.
inline constexpr std::array<const char*, 5> ValueUnitNames = {"Inch", "Mil", "CM", "MM", "UM"};
// The name of a unit in log lines; empty for a value outside the enum.
inline const char* UnitDisplayName(TValueUnit aUnit) {
  const auto i = static_cast<std::size_t>(aUnit);
  return i < ValueUnitNames.size() ? ValueUnitNames[i] : "";
}
// 0 degree, 1 radian.
inline constexpr std::array<const char*, 2> AngleUnitNames = {"Degree", "Radian"};
// Resolution unit 0..3.
inline constexpr std::array<const char*, 4> ResolutionUnitNames = {"Um/Pxl", "Mm/Pxl", "Mil/Pxl", "DPI"};
// Indexed by TLineIntersectionMode.
inline constexpr std::array<const char*, 4> LineIntersectionModeNames = {"No Intersection", "Touch End",
                                                                          "Intersection", "Overlap"};
// Indexed by TRotateOrient.
inline constexpr std::array<const char*, 2> RotateOrientNames = {"CCW", "CW"};
// 0 outer, 1 inner.
inline constexpr std::array<const char*, 2> BufferSideNames = {"Outter Buffer", "Inner Buffer"};
// Indexed by TXYDataType.
inline constexpr std::array<const char*, 3> XYDataTypeNames = {"Decimal", "Lead Zero Omit", "Tail Zero Omit"};
