// TVectManager: outline caches of symbols, symbols replaced by their
// outlines, a layer converted into a new polygon layer, and the converters
// between the kernel's point containers and the model's symbols.
//
// All decoding goes through the shape decoder into the shared scratch of
// the kernel (SharedFPoints, SharedPolygonStartIDs) and ScratchIslandHoles;
// a result there is valid until the next decode.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "Format.h"
#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dShapeFitter.h"
#include "ScopeRestore.h"
#include "UserInteraction.h"
#include "VectGVariable.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"
#include "VectSymbolFields.h"

namespace {

using lumitra::InRange;

// Hidden and deleted symbols are skipped by the cache builder and by the in-place converter,
// before any unit change or cache release, so such a symbol keeps whatever outline cache it
// already had.
bool HiddenOrDeleted(const TVectSymbol& aSymbol) {
  return aSymbol.srStates.Contains(ssHide) || aSymbol.srStates.Contains(ssDel);
}

// The layer walkers' progress: every max(2, n div 100) symbols, and the end
// of the run (an empty caption) on every way out.
class TSymbolProgress {
 public:
  // Holds the callback by reference, so the callback must outlive this object. For 1000 symbols
  // FLast is 999 and the stride is max(2, 9) = 9; for 50 symbols FLast is 49 and the stride stays
  // at 2; for none, FLast is 0.
  TSymbolProgress(const TRunningProgressProc& aProc, std::size_t aCount)
      : FProc(aProc),
        FLast(aCount > 0 ? static_cast<int32_t>(aCount) - 1 : 0),
        FStride(std::max(2, FLast / 100)) {}
  // Runs on every exit from the walker's scope, early returns and exceptions included, so the
  // caller's progress display is always told that the run has ended.
  ~TSymbolProgress() {
    if (FProc) FProc(std::string(), 0, nullptr);
  }
  // Copying is deleted because each copy's destructor would send its own end-of-run call.
  TSymbolProgress(const TSymbolProgress&) = delete;
  TSymbolProgress& operator=(const TSymbolProgress&) = delete;

  // Reports only at multiples of the stride. The value is the rounded share of the symbols
  // reached, plus one: i = 500 of 1000 gives 50 + 1 = 51, and i = 0 gives 1. It is clamped to
  // 0..255 so the conversion to uint8_t cannot wrap.
  void Before(int32_t i) const {
    if (!FProc || i % FStride != 0) return;
    const double percent = lumitra::RoundHalfEven(static_cast<double>(i) / (FLast + 1) * 100.0) + 1.0;
    FProc("Symb2Plg..", static_cast<uint8_t>(std::clamp(percent, 0.0, 255.0)), nullptr);
  }

 private:
  const TRunningProgressProc& FProc;
  int32_t FLast;
  int32_t FStride;
};

// The ring k of a decode result: points |start k| .. |start k+1| - 1, the
// last ring up to aPointNum - 1. False for a ring outside the buffer.
bool DecodedRing(const TDynIntegers& aStarts, std::size_t k, int32_t aPointNum, int32_t& aFirst, int32_t& aEnd) {
  // The start entries are signed, so their absolute values are used. With starts {0, -5, 9} and
  // aPointNum 14, ring 1 is 5..8 (aEnd 9) and ring 2 is 9..13 (aEnd 14). An empty ring (aFirst ==
  // aEnd) still passes this check.
  aFirst = std::abs(aStarts[k]);
  aEnd = k + 1 < aStarts.size() ? std::abs(aStarts[k + 1]) : aPointNum;
  return aFirst >= 0 && aFirst <= aEnd && aEnd <= aPointNum && SharedFPoints().Fits(aFirst, aEnd - aFirst);
}

// The range is half-open: aEnd is not appended.
void AppendPoints(lumitra::TVecPointList& aList, const TConstFPoints& aBuffer, int32_t aFirst, int32_t aEnd) {
  for (int32_t i = aFirst; i < aEnd; ++i) TM2dManager::Add_VecPointList(aList, aBuffer[i].X, aBuffer[i].Y);
}

void AppendPoints(lumitra::TVecPointList& aList, const TDynFPoints& aPoints) {
  for (const TFPoint& p : aPoints) TM2dManager::Add_VecPointList(aList, p.X, p.Y);
}

TVectSymbol NewSymbol(TVectSymbolType aType, const std::string& aName) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, aName, aType, 0);
  return s;
}

// The point-list symbol a converter appends to: created as aType with the
// given or default name when it is a free symbol; null when the symbol has
// no point list of its own (another kind), which is then left alone.
lumitra::TVecPointList* PointListTarget(TVectSymbol& aSymbol, TVectSymbolType aType, const std::string& aName,
                                        const char* aDefaultName) {
  // A type of stNone marks a free symbol, which is created here with aType. An existing point-list
  // symbol keeps its own type and name, and the points are appended after its current ones.
  if (aSymbol.srSymbTp == stNone) TVectManager::Create_TVectSymbol(aSymbol, aName.empty() ? aDefaultName : aName, aType, 0);
  if (aSymbol.Family() != lumitra::TVectSymbolFamily::PointList) return nullptr;
  return &aSymbol.PointList().Points;
}

// ---------------------------------------------------------------- strokes of the new-layer conversion

// The outline of a line object stroked with its aperture, into the shared
// buffer from index 0; the point count.
int32_t StrokeLine(TM2dShapeDecoder& aDecoder, const lumitra::TObjLine& aLine, TVectSymbol& aAperture,
                   TValueUnit aDataUnit) {
  // Width and height come from the aperture. A rect gives width 2·rectRadX, and a height only for
  // shape-ended lines. An ellipse is round when radY is 0 or equals radX, so radii 0.5/0.5 give a
  // round stroke 1.0 wide. Any other aperture is measured by its extents.
  double width = 0.0;
  double height = 0.0;
  bool round = false;
  if (aAperture.srSymbTp == stRect) {
    width = 2.0 * aAperture.Rect().rectRadX;
    height = aLine.oLineIsShapeEnd ? 2.0 * aAperture.Rect().rectRadY : 0.0;
  } else if (aAperture.srSymbTp == stEllipse) {
    const lumitra::TSymbEllipse& e = aAperture.Ellipse();
    width = 2.0 * e.ellipseRadX;
    round = TM2dQueryer::IsEqual_Double(e.ellipseRadY, 0.0) || TM2dQueryer::IsEqual_Double(e.ellipseRadY, e.ellipseRadX);
    height = round ? 0.0 : 2.0 * e.ellipseRadY;
  } else if (aAperture.srSymbTp == stPoint) {
    // A round aperture strokes a round-ended line.
    width = 2.0 * aAperture.Point().ptRad;
    round = true;
  } else {
    // Equal left and right extents are taken as "not measured yet". The extents are then computed
    // into the aperture itself, which is why it is passed by non-const reference and why the
    // source layer's apertures can change.
    if (TM2dQueryer::IsEqual_Double(aAperture.srMinMax.Left, aAperture.srMinMax.Right))
      TVectQueryer::GetMinMax_TVectSymbol01(aAperture, aDataUnit, nullptr, nullptr, nullptr);
    width = std::fabs(aAperture.srMinMax.Right - aAperture.srMinMax.Left);
    height = std::fabs(aAperture.srMinMax.Top - aAperture.srMinMax.Bottom);
  }
  TConstFPoints& buffer = SharedFPoints();
  int32_t n = 0;
  const TFPoint s = aLine.oLineSXY;
  const TFPoint e = aLine.oLineEXY;
  // Round strokes go to the round-line outline. A zero height gives a square line with no
  // extension past the end points. Anything else is stroked as a rectangle width × height. Each
  // call overwrites the shared buffer from index 0.
  if (round)
    aDecoder.RndLineToPolygon(s.X, s.Y, e.X, e.Y, width, buffer, n);
  else if (TM2dQueryer::IsEqual_Double(height, 0.0))
    aDecoder.SqrLineToPolygon_NoExtend(s.X, s.Y, e.X, e.Y, width, buffer, n);
  else
    aDecoder.RectLineToPolygon(s.X, s.Y, e.X, e.Y, width, height, buffer, n);
  return n;
}

int32_t StrokeArc(TM2dShapeDecoder& aDecoder, const lumitra::TObjArc& aArc, const TVectSymbol& aAperture) {
  // The width is twice the aperture's first size after its centre. Round end types stroke
  // round-ended arcs, and every other end type strokes square-ended arcs. Like StrokeLine, this
  // writes the shared buffer from index 0.
  const double width = 2.0 * lumitra::FirstSizeAfterCentre(aAperture);
  TConstFPoints& buffer = SharedFPoints();
  int32_t n = 0;
  if (aArc.oArcEndType != leRound)
    aDecoder.SqrArcToPolygon(aArc.oArcCXY, aArc.oArcStart, aArc.oArcEnd, aArc.oArcOrient, width, buffer, 0, n);
  else
    aDecoder.RndArcToPolygon(aArc.oArcCXY, aArc.oArcStart, aArc.oArcEnd, aArc.oArcOrient, width, buffer, 0, n);
  return n;
}

// At least three different points: anything less encloses no area and
// would reach a writer as a degenerate region.
template <class TAt>
bool HasThreeDistinctPoints(std::size_t aCount, TAt&& aAt) {
  // Finds the first point that differs from point 0, then looks for a later point that differs
  // from both. For (0,0),(0,0),(1,0),(1,0),(1,1), second becomes 2 and (1,1) returns true. Only
  // distinctness is tested, so three collinear points also pass.
  if (aCount < 3) return false;
  const TFPoint first = aAt(0);
  std::size_t second = aCount;
  for (std::size_t i = 1; i < aCount; ++i) {
    const TFPoint p = aAt(i);
    if (second == aCount) {
      if (!TM2dQueryer::IsEqual_TFPoint(p, first)) second = i;
    } else if (!TM2dQueryer::IsEqual_TFPoint(p, first) && !TM2dQueryer::IsEqual_TFPoint(p, aAt(second))) {
      return true;
    }
  }
  return false;
}
// The ring form reads the vector directly. The count form lets the stroke pass test the shared
// buffer without copying it.
bool HasThreeDistinctPoints(const TDynFPoints& aRing) {
  return HasThreeDistinctPoints(aRing.size(), [&aRing](std::size_t i) { return aRing[i]; });
}

bool IsCopiedUnconverted(TVectSymbolType aType) {
  // These open-path types go into the new layer unconverted, as copies of the source symbols.
  static constexpr TVectSymbolTypes OpenPaths = {stFreeHand, stPoints,  stPolyLine,       stBSpline,     stBSPolyline,
                                                 stBzCurve,  stBezierPolyLine, stMixPolyLine, stNurbPolyLine};
  return OpenPaths.Contains(aType);
}

}  // namespace

// ---------------------------------------------------------------- outline caches

void TVectManager::CreateDummyPolygons_TVectSymbol(TVectSymbol& aSymbol, bool blDoPolygonBoolean,
                                                   const TValueUnit* pDataUnit, const TVectCam* pHostCam,
                                                   const int32_t* pActStep, const int32_t* pActLayer,
                                                   bool blDecodeDynamicString, const TVectSymbolTypes& aSymbolFilter) {
  if (HiddenOrDeleted(aSymbol)) return;
  // Left at the unit used: callers that build many caches set it once.
  SetDataUnit(pDataUnit ? *pDataUnit : FDataUnit);
  // An empty filter admits every type. A symbol that is filtered out keeps its old cache, because
  // the release below is never reached.
  if (!aSymbolFilter.IsEmpty() && !aSymbolFilter.Contains(aSymbol.srSymbTp)) return;
  // The old cache is dropped before decoding. The decode is run with its cache flag set, and
  // srVectSymbDummyPolygons is what the rest of this file reads back afterwards.
  ReleaseDummyPolygons_TVectSymbol(aSymbol);
  int32_t pointNum = 0;
  bool hasHoles = false;
  TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(aSymbol, FDataUnit, SharedFPoints(), ScratchIslandHoles,
                                                     SharedPolygonStartIDs(), pointNum, hasHoles, true,
                                                     blDoPolygonBoolean, pHostCam, pActStep, pActLayer,
                                                     blDecodeDynamicString, 0);
}

// Every symbol is decoded in the layer's own unit. Because the symbol method does not restore the
// unit, FDataUnit ends at the layer's unit whenever the layer has at least one symbol.
void TVectManager::CreateDummyPolygons_TVectLayer(TVectLayer& aVectLyr, bool blDoPolygonBoolean,
                                                  const TVectCam* pHostCam, const int32_t* pActStep,
                                                  const int32_t* pActLayer, bool blDecodeDynamicString,
                                                  const TVectSymbolTypes& aSymbolFilter) {
  lumitra::TBusyCursor busy;
  TSymbolProgress progress(FOnRunningProgress, aVectLyr.LyrVectSymbols.size());
  const TValueUnit unit = aVectLyr.LyrDataUnit;
  for (std::size_t i = 0; i < aVectLyr.LyrVectSymbols.size(); ++i) {
    progress.Before(static_cast<int32_t>(i));
    CreateDummyPolygons_TVectSymbol(aVectLyr.LyrVectSymbols[i], blDoPolygonBoolean, &unit, pHostCam, pActStep,
                                    pActLayer, blDecodeDynamicString, aSymbolFilter);
  }
}

void TVectManager::CreateDummyPolygons_TVectStep(TVectStep& aStep, bool blDoPolygonBoolean, const TVectCam* pHostCam,
                                                 const int32_t* pActStep, bool blDecodeDynamicString,
                                                 const TVectSymbolTypes& aSymbolFilter) {
  for (std::size_t l = 0; l < aStep.StepLayers.size(); ++l) {
    // The layer index goes in through a pointer to this local copy, so it is only valid for the
    // call it is passed to.
    const auto layer = static_cast<int32_t>(l);
    CreateDummyPolygons_TVectLayer(aStep.StepLayers[l], blDoPolygonBoolean, pHostCam, pActStep, &layer,
                                   blDecodeDynamicString, aSymbolFilter);
  }
}

void TVectManager::CreateDummyPolygons_TVectCam(TVectCam& aCam, bool blDoPolygonBoolean, bool blDecodeDynamicString,
                                                const TVectSymbolTypes& aSymbolFilter) {
  // The job itself is passed as the host, together with each step's index, so every decode can
  // resolve content that depends on the job.
  for (std::size_t s = 0; s < aCam.CamSteps.size(); ++s) {
    const auto step = static_cast<int32_t>(s);
    CreateDummyPolygons_TVectStep(aCam.CamSteps[s], blDoPolygonBoolean, &aCam, &step, blDecodeDynamicString,
                                  aSymbolFilter);
  }
}

// ---------------------------------------------------------------- symbols replaced by their outlines

bool TVectManager::ConvertToPolygonPolyLine_TVectSymbol(TVectSymbol& aSymbol, bool blDoPolygonBoolean,
                                                        const TValueUnit* pDataUnit, const TVectCam* pHostCam,
                                                        const int32_t* pActStep, const int32_t* pActLayer,
                                                        bool blDecodeDynamicString,
                                                        const TVectSymbolTypes& aSymbolFilter) {
  // Kept as they are: the writers handle these types directly.
  static constexpr TVectSymbolTypes Kept = {stText, stRect, stEllipse, stPolyLine, stPolygon, stBarCode};
  // Types in the kept set are left untouched and count as not converted.
  if (HiddenOrDeleted(aSymbol) || Kept.Contains(aSymbol.srSymbTp)) return false;
  const TValueUnit oldUnit = FDataUnit;
  // Unlike the cache builder, this restores the caller's unit on every return, including the
  // filter and validation returns below.
  struct TUnitBack {
    TVectManager* Self;
    TValueUnit Unit;
    ~TUnitBack() { Self->SetDataUnit(Unit); }
  } unitBack{this, oldUnit};
  SetDataUnit(pDataUnit ? *pDataUnit : FDataUnit);

  TConstFPoints& buffer = SharedFPoints();
  TDynIntegers& starts = SharedPolygonStartIDs();
  int32_t pointNum = 0;
  // The start and island/hole scratch is cleared before the decode, so the validation below only
  // ever sees this decode's rings.
  starts.clear();
  ScratchIslandHoles.clear();
  if (!aSymbolFilter.IsEmpty() && !aSymbolFilter.Contains(aSymbol.srSymbTp)) return false;
  ReleaseDummyPolygons_TVectSymbol(aSymbol);
  bool hasHoles = false;
  const bool decoded = TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(
      aSymbol, FDataUnit, buffer, ScratchIslandHoles, starts, pointNum, hasHoles, true, blDoPolygonBoolean, pHostCam,
      pActStep, pActLayer, blDecodeDynamicString, 0);
  // A failed or empty decode leaves the symbol's geometry unchanged, although its cache was
  // already released above.
  if (!decoded || starts.empty() || pointNum <= 0) return false;
  // The decode result must describe rings inside the buffer before the
  // symbol is given up.
  int32_t first = 0, end = 0;
  // Every ring is validated before the symbol is moved out, so a bad decode result returns false
  // with the symbol still whole.
  for (std::size_t k = 0; k < starts.size(); ++k)
    if (!DecodedRing(starts, k, pointNum, first, end)) return false;
  // This also rejects an empty last ring. With starts {0, 10} and pointNum 10, the last ring would
  // run 10..10, so nothing is converted.
  if (std::abs(starts.back()) >= pointNum) return false;

  TVectSymbol old = std::move(aSymbol);
  TVectSymbol rebuilt;
  // A single ring takes the whole buffer from index 0 up to pointNum. It becomes a polyline when
  // the old type is an open path, and a polygon otherwise.
  if (starts.size() == 1) {
    rebuilt = NewSymbol(OpenPathSymbolTypes.Contains(old.srSymbTp) ? stPolyLine : stPolygon, std::string());
    AppendPoints(rebuilt.PointList().Points, buffer, 0, pointNum);
  } else {
    // With several rings, each ring becomes a polygon member in ring order. Its island/hole flag
    // is taken by the same index, and an island is used when the list is shorter.
    rebuilt = NewSymbol(stSymbolGroup, std::string());
    lumitra::TVectSymbolList& members = rebuilt.Group().SymbolGrp;
    for (std::size_t k = 0; k < starts.size(); ++k) {
      DecodedRing(starts, k, pointNum, first, end);
      TVectSymbol member = NewSymbol(stPolygon, std::string());
      member.srIslandHole = k < ScratchIslandHoles.size() ? ScratchIslandHoles[k] : ihIsland;
      AppendPoints(member.PointList().Points, buffer, first, end);
      members.Add(std::move(member));
    }
  }
  // The name and the shared properties come from the moved-out original. The extents are then
  // measured with the same job context that the decode used.
  rebuilt.srName = old.srName;
  Assign_TVectSymbol_CommonProperties(rebuilt, old);
  aSymbol = std::move(rebuilt);
  TVectQueryer::GetMinMax_TVectSymbol01(aSymbol, FDataUnit, pHostCam, pActStep, pActLayer);
  return true;
}

bool TVectManager::ConvertToPolygonPolyLine_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                       bool blDoPolygonBoolean, bool blDecodeDynamicString,
                                                       const TVectSymbolTypes& aSymbolFilter) {
  // An empty layer reports false, and nothing is created or changed.
  if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return false;
  TVectLayer& layer =
      aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers[static_cast<std::size_t>(aLyr)];
  lumitra::TBusyCursor busy;
  TSymbolProgress progress(FOnRunningProgress, layer.LyrVectSymbols.size());
  const TValueUnit unit = layer.LyrDataUnit;
  bool any = false;
  for (std::size_t i = 0; i < layer.LyrVectSymbols.size(); ++i) {
    progress.Before(static_cast<int32_t>(i));
    // The call is written before "|| any" so that every symbol is converted. With the operands the
    // other way round, the first true result would short-circuit every later conversion.
    any = ConvertToPolygonPolyLine_TVectSymbol(layer.LyrVectSymbols[i], blDoPolygonBoolean, &unit, &aVectCam, &aStep,
                                               &aLyr, blDecodeDynamicString, aSymbolFilter) ||
          any;
  }
  return any;
}

bool TVectManager::ConvertToPolygonPolyLine_TVectStep(TVectCam& aVectCam, int32_t aStep, bool blDoPolygonBoolean,
                                                      bool blDecodeDynamicString,
                                                      const TVectSymbolTypes& aSymbolFilter) {
  // Only the step index is checked here; each layer checks its own indices.
  if (!InRange(aStep, aVectCam.CamSteps.size())) return false;
  bool any = false;
  const std::size_t count = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers.size();
  for (std::size_t l = 0; l < count; ++l)
    any = ConvertToPolygonPolyLine_TVectLayer(aVectCam, aStep, static_cast<int32_t>(l), blDoPolygonBoolean,
                                              blDecodeDynamicString, aSymbolFilter) ||
          any;
  return any;
}

bool TVectManager::ConvertToPolygonPolyLine_TVectCam(TVectCam& aVectCam, bool blDoPolygonBoolean,
                                                     bool blDecodeDynamicString,
                                                     const TVectSymbolTypes& aSymbolFilter) {
  bool any = false;
  for (std::size_t s = 0; s < aVectCam.CamSteps.size(); ++s)
    any = ConvertToPolygonPolyLine_TVectStep(aVectCam, static_cast<int32_t>(s), blDoPolygonBoolean,
                                             blDecodeDynamicString, aSymbolFilter) ||
          any;
  return any;
}

bool TVectManager::ConvertToPolygonPolyLine_TVectLayer_NewLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                                int32_t& newLyr, bool blDoPolygonBoolean,
                                                                bool blDecodeDynamicString,
                                                                const TVectSymbolTypes&) {
  // The output is set to the source layer first, so an early return leaves it pointing at a valid
  // layer.
  newLyr = aLyr;
  if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return false;
  // While the set is empty no type is a stroked path: stroke-font texts
  // decode as the filled outlines of their strokes, and several outlines of
  // one symbol may be united.
  lumitra::TRestore<TVectSymbolTypes> openPaths(OpenPathSymbolTypes, TVectSymbolTypes());
  lumitra::TBusyCursor busy;
  // The layer is indexed afresh on each call, because adding a layer reallocates the layer arrays
  // and breaks any reference taken earlier.
  auto layerAt = [&aVectCam, aStep](int32_t aIndex) -> TVectLayer& {
    return aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers[static_cast<std::size_t>(aIndex)];
  };
  // The suffix is the step's layer count before the layer is added, which is also the new layer's
  // index. A step with 7 layers and a source named "top" gives "top_7".
  const std::string name = lumitra::Format(
      "%s_%d", layerAt(aLyr).LyrName.c_str(),
      static_cast<int32_t>(aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers.size()));
  int32_t added = -1;
  NewOneLayer(aVectCam, name, added);
  // The new layer is the last of every step; counted in this step, so a
  // job whose steps hold different numbers of layers is filled in the right
  // place.
  newLyr = static_cast<int32_t>(aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers.size()) - 1;
  // Adding the layer grew every step's layer array: references taken
  // before it are gone.
  TVectLayer& source = layerAt(aLyr);
  TVectLayer& target = layerAt(newLyr);
  // The outlines are made in the source layer's unit, and the new layer
  // holds them in that unit.
  const TValueUnit unit = source.LyrDataUnit;
  target.LyrDataUnit = unit;
  struct TUnitBack {
    TVectManager* Self;
    TValueUnit Unit;
    ~TUnitBack() { Self->SetDataUnit(Unit); }
  } unitBack{this, FDataUnit};
  SetDataUnit(unit);

  bool result = false;
  {
    // Scoped so that the progress run ends when the decode pass ends, before the table and the
    // blocks are built.
    TSymbolProgress progress(FOnRunningProgress, source.LyrVectSymbols.size());
    for (std::size_t i = 0; i < source.LyrVectSymbols.size(); ++i) {
      progress.Before(static_cast<int32_t>(i));
      TVectSymbol& s = source.LyrVectSymbols[i];
      // Each symbol's cache is rebuilt in the source unit. The result is true when at least one
      // decode succeeded, and the call again comes before "||" so that every symbol is decoded.
      ReleaseDummyPolygons_TVectSymbol(s);
      int32_t pointNum = 0;
      bool hasHoles = false;
      result = TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(
                   s, unit, SharedFPoints(), ScratchIslandHoles, SharedPolygonStartIDs(), pointNum, hasHoles, true,
                   blDoPolygonBoolean, &aVectCam, &aStep, &aLyr, blDecodeDynamicString, 0) ||
               result;
    }
  }

  // The table starts with as many slots as the source, so each object's objVectSymbId still names
  // the matching symbol. Stroke outlines are appended after those slots.
  TDynVectSymbols table(source.LyrVectSymbols.size());
  for (std::size_t i = 0; i < source.LyrVectSymbols.size(); ++i) {
    const TVectSymbol& s = source.LyrVectSymbols[i];
    const TDynDynFPoints& rings = s.srVectSymbDummyPolygons;
    // Open paths, and symbols whose decode left no rings, are copied as they are, so their slots
    // still match.
    if (IsCopiedUnconverted(s.srSymbTp) || rings.empty()) {
      Assign_TVectSymbol(table[i], s, std::string(), false);
      continue;
    }
    // A symbol without a name gets one from its index; the symbol in slot 12 becomes "Plg12".
    const std::string symbName = s.srName ? *s.srName : lumitra::Format("Plg%d", static_cast<int32_t>(i));
    if (rings.size() == 1) {
      // A degenerate single ring leaves the slot as a default symbol, so the indices after it do
      // not shift.
      if (!HasThreeDistinctPoints(rings[0])) continue;  // the slot stays free
      table[i] = NewSymbol(stPolygon, symbName);
      table[i].srName = symbName;
      table[i].srIslandHole = s.srIslandHole;
      AppendPoints(table[i].PointList().Points, rings[0]);
      continue;
    }
    // Several rings become a group whose members carry the ring index in their names. The group
    // keeps the source symbol's island/hole flag.
    table[i] = NewSymbol(stSymbolGroup, symbName);
    table[i].srName = symbName;
    table[i].srIslandHole = s.srIslandHole;
    lumitra::TVectSymbolList& members = table[i].Group().SymbolGrp;
    for (std::size_t k = 0; k < rings.size(); ++k) {
      if (!HasThreeDistinctPoints(rings[k])) {
        // A degenerate ring still takes a member position, so member k stays ring k.
        members.Add(TVectSymbol());
        continue;
      }
      TVectSymbol member = NewSymbol(stPolygon, lumitra::Format("%s_%d", symbName.c_str(), static_cast<int32_t>(k)));
      member.srIslandHole =
          k < s.srVectSymbDummyPolygonsIslandHoles.size() ? s.srVectSymbDummyPolygonsIslandHoles[k] : ihIsland;
      AppendPoints(member.PointList().Points, rings[k]);
      members.Add(std::move(member));
    }
  }

  // Blocks of the same shape; their placements stay, or the copies they
  // make would be lost.
  TDynLayerBlocks blocks(source.LyrBlocks.size());
  for (std::size_t b = 0; b < source.LyrBlocks.size(); ++b) {
    const TLayerBlock& from = source.LyrBlocks[b];
    TLayerBlock& to = blocks[b];
    to.lbStepRepeats = from.lbStepRepeats;
    to.lbBooleanLayers.resize(from.lbBooleanLayers.size());
    for (std::size_t k = 0; k < from.lbBooleanLayers.size(); ++k) {
      to.lbBooleanLayers[k].BLyrBool = from.lbBooleanLayers[k].BLyrBool;
      lumitra::TVectObjectList& objs = to.lbBooleanLayers[k].BLyrObjects;
      for (const TVectObject& obj : from.lbBooleanLayers[k].BLyrObjects) {
        if (obj.ObjType == otShape) {
          objs.Add(obj);
          continue;
        }
        // A stroke needs its aperture; an object without one is dropped.
        if (!InRange(obj.objVectSymbId, source.LyrVectSymbols.size())) continue;
        TVectSymbol& aperture = source.LyrVectSymbols[static_cast<std::size_t>(obj.objVectSymbId)];
        // The aperture is a reference into the source layer, so measuring it inside StrokeLine
        // updates the source symbol's extents.
        const int32_t n = obj.ObjType == otLine ? StrokeLine(*FShapeDecoder, obj.Line(), aperture, unit)
                                                : StrokeArc(*FShapeDecoder, obj.Arc(), aperture);
        // The stroke result lives in the shared buffer, which the next stroke overwrites, so it is
        // tested and copied here before the loop moves on.
        const TConstFPoints& outlinePts = SharedFPoints();
        if (n <= 0 || !HasThreeDistinctPoints(static_cast<std::size_t>(n), [&outlinePts](std::size_t i) {
              return outlinePts[static_cast<std::ptrdiff_t>(i)];
            }))
          continue;
        TVectSymbol outline = NewSymbol(stPolygon, "Polygon");
        AppendPoints(outline.PointList().Points, SharedFPoints(), 0, n);
        table.push_back(std::move(outline));
        TVectObject shape;
        shape.ObjType = otShape;
        // The new shape points at the outline that was just appended to the end of the table.
        shape.objVectSymbId = static_cast<int32_t>(table.size()) - 1;
        objs.Add(std::move(shape));
      }
    }
  }
  // The target reference is still valid here, because no layer has been added since it was taken.
  target.LyrVectSymbols = std::move(table);
  target.LyrBlocks = std::move(blocks);

  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  // The extents are measured on the finished layer through the job, and then stored as the new
  // layer's rectangle.
  TVectQueryer::GetMinMax_TVectLayer01(aVectCam, aStep, newLyr, minX, minY, maxX, maxY, nullptr);
  layerAt(newLyr).LyrMinMax = TFRect{minX, maxY, maxX, minY};
  // This reports whether any decode succeeded, not whether any symbol or outline was written.
  return result;
}

// ---------------------------------------------------------------- a symbol as one point array

bool TVectManager::TVectSymbolToTDynFPoints(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                            TVectSymbol& aSymbol, TDynFPoints& aPolygon) {
  // The output is cleared first, so a false return from the index check leaves it empty.
  aPolygon.clear();
  if (!InRange(aStep, aVectCam.CamSteps.size()) ||
      !InRange(aLyr, aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers.size()))
    return false;
  // An open path is decoded without booleans, in FDataUnit, and every ring is concatenated as one
  // array taken from buffer index 0 up to pointNum.
  if (OpenPathSymbolTypes.Contains(aSymbol.srSymbTp)) {
    int32_t pointNum = 0;
    bool hasHoles = false;
    TConstFPoints& buffer = SharedFPoints();
    TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(aSymbol, FDataUnit, buffer, ScratchIslandHoles,
                                                       SharedPolygonStartIDs(), pointNum, hasHoles, true, false,
                                                       &aVectCam, &aStep, &aLyr, true, 0);
    if (pointNum > 0 && buffer.Fits(0, pointNum)) aPolygon.assign(buffer.begin(), buffer.begin() + pointNum);
  } else {
    const TValueUnit unit =
        aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers[static_cast<std::size_t>(aLyr)].LyrDataUnit;
    // Any other type is cached with booleans in the layer's unit, and only its first ring is
    // returned. This call also leaves FDataUnit at the layer's unit.
    CreateDummyPolygons_TVectSymbol(aSymbol, true, &unit, &aVectCam, &aStep, &aLyr, true, TVectSymbolTypes());
    if (!aSymbol.srVectSymbDummyPolygons.empty()) aPolygon = aSymbol.srVectSymbDummyPolygons.front();
  }
  // True only when the array has at least three points.
  return aPolygon.size() >= 3;
}

// ---------------------------------------------------------------- point containers to symbols

void TVectManager::TDynFPointsToTVectSymbol_StPolygon(const TDynFPoints& aPolygon, TVectSymbol& aSymbol,
                                                      const std::string& aSymbName) {
  // Fewer than three points make no polygon, and the symbol is left as it was.
  if (aPolygon.size() < 3) return;
  const TDynFPoints points = aPolygon;  // the array may belong to the symbol's own cache
  if (lumitra::TVecPointList* list = PointListTarget(aSymbol, stPolygon, aSymbName, "Polygon"))
    AppendPoints(*list, points);
}

void TVectManager::TDynFPointsToTVectSymbol_StPolyLine(const TDynFPoints& aPolyLine, TVectSymbol& aSymbol,
                                                       const std::string& aSymbName) {
  // A polyline needs only two points.
  if (aPolyLine.size() < 2) return;
  const TDynFPoints points = aPolyLine;
  if (lumitra::TVecPointList* list = PointListTarget(aSymbol, stPolyLine, aSymbName, "Polyline"))
    AppendPoints(*list, points);
}

void TVectManager::TConstFPointsToTVectSymbol(const TConstFPoints& aPolygon, int32_t startID, int32_t ptNum,
                                              TVectSymbol& aSymbol, const std::string& aSymbName) {
  // The range startID..startID+ptNum-1 must lie inside the buffer; otherwise nothing is created or
  // appended.
  if (ptNum < 3 || !aPolygon.Fits(startID, ptNum)) return;
  if (lumitra::TVecPointList* list = PointListTarget(aSymbol, stPolygon, aSymbName, "Polygon"))
    AppendPoints(*list, aPolygon, startID, startID + ptNum);
}

bool TVectManager::TDynFPointsToTVectSymbol_StMixPolyLine(const TDynFPoints& aPolyLine, double aMinSegLength,
                                                          TVectSymbol& aSymbol, const std::string& aSymbName) {
  // A free symbol becomes a mixed polyline. A symbol of another family gets nothing, and the
  // return value still reports its type.
  if (aPolyLine.size() >= 2) {
    if (aSymbol.srSymbTp == stNone)
      Create_TVectSymbol(aSymbol, aSymbName.empty() ? std::string("MixPolyline") : aSymbName, stMixPolyLine, 0);
    if (aSymbol.Family() == lumitra::TVectSymbolFamily::MixList) {
      const TDynFPoints points = aPolyLine;
      lumitra::TLineCurveList& items = aSymbol.MixList().MixPoly;
      std::vector<TFPoint> run;  // points reached by short segments
      // A run of short segments is a flattened arc when a circle fits it
      // closely (error in the points' own unit); else it stays points.
      auto flush = [&]() {
        if (run.empty()) return;
        lumitra::TVecPointList runList;
        for (const TFPoint& p : run) TM2dManager::Add_VecPointList(runList, p.X, p.Y);
        TFPoint s, e, c;
        TRotateOrient orient = oCCW;
        double error = 0.0;
        if (TM2dShapeFitter::FitArc(runList.head(), runList.tail(), s, e, c, orient, &error) && error < 0.0001)
          Add_TLineCuveList02(items, s, e, c, orient);
        else
          for (const TFPoint& p : run) Add_TLineCuveList01(items, p);
        run.clear();
      };
      // For A, B, C, D where only C→D reaches aMinSegLength, A is added, B and C form a run, the
      // run is flushed when D is reached, and then D is added.
      Add_TLineCuveList01(items, points[0]);
      for (std::size_t k = 1; k < points.size(); ++k) {
        if (TM2dQueryer::Distance(points[k], points[k - 1]) >= aMinSegLength) {
          flush();
          Add_TLineCuveList01(items, points[k]);
        } else {
          run.push_back(points[k]);
        }
      }
      flush();
      // After the final flush the last point is added once more, whether or not it was already
      // appended.
      Add_TLineCuveList01(items, points.back());
    }
  }
  // True whenever the symbol is a mixed polyline, including when nothing was added because fewer
  // than two points were given.
  return aSymbol.srSymbTp == stMixPolyLine;
}

bool TVectManager::TDynDynFPointsToTVectSymbol_stIslandHoleSurface(const TDynDynFPoints& aPolygons,
                                                                  TVectSymbol& aSymbol, const std::string& aSymbName) {
  // The rings are copied before the release, which would otherwise clear them if they are this
  // symbol's own cache.
  const TDynDynFPoints rings = aPolygons;  // the rings may be the symbol's own cache
  Release_TVectSymbol(aSymbol);
  // Empty input leaves the symbol released and returns false.
  if (rings.empty()) return false;
  Create_TVectSymbol(aSymbol, aSymbName.empty() ? std::string("Polygons") : aSymbName, stIslandHoleSurface, 0);
  lumitra::TVectSymbolList& members = aSymbol.Group().SymbolGrp;
  for (const TDynFPoints& ring : rings) {
    // Members are created with their default island/hole flag; no polarity is taken from the
    // rings.
    TVectSymbol member = NewSymbol(stPolygon, std::string());
    AppendPoints(member.PointList().Points, ring);
    members.Add(std::move(member));
  }
  return true;
}

void TVectManager::TConstFPointsToTLineCurves(const TConstFPoints& aPolygon, int32_t startID, int32_t ptNum,
                                              lumitra::TLineCurveList& aLineCurves, bool aClearExistData) {
  // Fewer than one point, or a range outside the buffer, leaves the list untouched, without even
  // clearing it.
  if (ptNum < 1 || !aPolygon.Fits(startID, ptNum)) return;
  lumitra::TVecPointList points;
  AppendPoints(points, aPolygon, startID, startID + ptNum);
  TVecPointsToTLineCurves(points.head(), aLineCurves, aClearExistData);
}

void TVectManager::TVecPointsToTLineCurves(const TVecPoint* aPtsHead, lumitra::TLineCurveList& aLineCurves,
                                           bool aClearExistData) {
  // A null head returns before clearing, so aClearExistData has no effect then.
  if (!aPtsHead) return;
  std::vector<TFPoint> xy;
  for (const TVecPoint* p = aPtsHead; p; p = p->next) xy.push_back(p->XY);
  if (aClearExistData) Release_TLineCurveList(aLineCurves);
  // Points are grouped three at a time, without sharing an end point between items. Seven points
  // give items of 3, 3 and 1 points.
  for (std::size_t i = 0; i < xy.size(); i += 3) {
    TLineCurve item;
    item.lLineType = ltPolyLine;
    lumitra::TLcPolyLine& poly = item.PolyLine();
    poly.lPtNum = static_cast<int32_t>(std::min<std::size_t>(3, xy.size() - i));
    for (int32_t k = 0; k < poly.lPtNum; ++k) poly.lPoints[static_cast<std::size_t>(k)] = xy[i + static_cast<std::size_t>(k)];
    aLineCurves.Add(std::move(item));
  }
}

// ---------------------------------------------------------------- an object as a stand-alone symbol

void TVectManager::TVectobjectToTVectSymbol(const TVectObject& aObj, const TDynVectSymbols& aLyrSymbols,
                                            TVectSymbol& aSymb, TStepRepeat& aSymbStpRpt) {
  // An index outside the table uses this default symbol as the aperture.
  static const TVectSymbol NoAperture;
  const TVectSymbol& aperture =
      InRange(aObj.objVectSymbId, aLyrSymbols.size()) ? aLyrSymbols[static_cast<std::size_t>(aObj.objVectSymbId)]
                                                      : NoAperture;
  TVectSymbol out;
  TStepRepeat placement{};
  switch (aObj.ObjType) {
    case otShape:
      // The centre moves the placed symbol as the extents and the picking
      // take it: on top of the placement's own shift.
      placement = aObj.objStepRepeat;
      placement.srShiftXY.X += aObj.Shape().oCXY.X;
      placement.srShiftXY.Y += aObj.Shape().oCXY.Y;
      Assign_TVectSymbol(out, aperture, std::string(), false);
      break;
    case otLine: {
      const lumitra::TObjLine& l = aObj.Line();
      // A rect aperture gives a rect line for shape-ended lines and an extended square line
      // otherwise, with width 2·radX and height 2·radY. Any other aperture gives a round line.
      if (aperture.srSymbTp == stRect) {
        out = NewSymbol(l.oLineIsShapeEnd ? stRectLine : stExtendSqrLine, std::string());
        out.srLineWidth = 2.0 * aperture.Rect().rectRadX;
        out.Line().lineHeight = 2.0 * aperture.Rect().rectRadY;
      } else {
        out = NewSymbol(stRndLine, std::string());
        out.srLineWidth = 2.0 * lumitra::FirstSizeAfterCentre(aperture);
      }
      out.Line().lineSXY = l.oLineSXY;
      out.Line().lineEXY = l.oLineEXY;
      break;
    }
    case otArc: {
      const lumitra::TObjArc& a = aObj.Arc();
      // The arc copies its centre, end points, turn and end type, and its width is twice the
      // aperture's first size after its centre.
      out = NewSymbol(stArc, std::string());
      out.srLineWidth = 2.0 * lumitra::FirstSizeAfterCentre(aperture);
      lumitra::TSymbArc& arc = out.Arc();
      arc.arcStart = a.oArcStart;
      arc.arcEnd = a.oArcEnd;
      arc.arcCenter = a.oArcCXY;
      arc.arcOrient = a.oArcOrient;
      arc.arcEndType = a.oArcEndType;
      break;
    }
  }
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  // The extents are measured in inches, whatever unit the layer uses.
  TVectQueryer::GetMinMax_TVectSymbol(out, minX, minY, maxX, maxY, uInch, nullptr, nullptr, nullptr);
  // The outputs are written only at the end, so aSymb may be a slot of aLyrSymbols that is also
  // the aperture being read.
  aSymb = std::move(out);
  aSymbStpRpt = placement;
}

// ---------------------------------------------------------------- appending symbols
// Appending a symbol to a table builds its outline cache when its type asks
// for one, so these two live with the caches.

void TVectManager::Add_TDynVectSymbols(TDynVectSymbols& aDynSymbols, const TVectSymbol& aSymbol, int32_t* pSymbIndex) {
  // Copied before the table grows: aSymbol may be one of its slots.
  TVectSymbol copy;
  Assign_TVectSymbol(copy, aSymbol, std::string(), false);
  // Types listed for automatic caching get their cache at once, in the current FDataUnit and
  // without any job context.
  if (FAutoCreateDummyPolygonsSymbolTypes.Contains(copy.srSymbTp)) {
    const TValueUnit unit = FDataUnit;
    CreateDummyPolygons_TVectSymbol(copy, false, &unit, nullptr, nullptr, nullptr, true,
                                    FAutoCreateDummyPolygonsSymbolTypes);
  }
  aDynSymbols.push_back(std::move(copy));
  // The index reported is the appended slot, the table's last one.
  if (pSymbIndex) *pSymbIndex = static_cast<int32_t>(aDynSymbols.size()) - 1;
}

void TVectManager::Add_TVectObject01(TVectLayer& aVectLyr, const TVectSymbol& aSymbol, TVectObject& aObj,
                                     TBooleanMode objBoolean, const int32_t* pAddToBlockID,
                                     std::size_t* pFreeSlotFrom) {
  // A layer without blocks gets one, so every object has a block to go into.
  if (aVectLyr.LyrBlocks.empty()) aVectLyr.LyrBlocks.emplace_back();
  int32_t slot = -1;
  // The search for a free (stNone) slot starts at *pFreeSlotFrom. A reused slot is assigned
  // directly and does not get the automatic cache that appending adds.
  for (std::size_t i = pFreeSlotFrom ? *pFreeSlotFrom : 0; i < aVectLyr.LyrVectSymbols.size(); ++i)
    if (aVectLyr.LyrVectSymbols[i].srSymbTp == stNone) {
      slot = static_cast<int32_t>(i);
      break;
    }
  if (slot >= 0)
    Assign_TVectSymbol(aVectLyr.LyrVectSymbols[static_cast<std::size_t>(slot)], aSymbol, std::string(), false);
  else
    Add_TDynVectSymbols(aVectLyr.LyrVectSymbols, aSymbol, &slot);
  // The search start moves just past the slot used, so repeated calls do not rescan slots already
  // filled. Filling slot 4 makes the next search begin at 5.
  if (pFreeSlotFrom) *pFreeSlotFrom = static_cast<std::size_t>(slot) + 1;
  aObj.objVectSymbId = slot;
  TLayerBlock& block = TargetBlock(aVectLyr, pAddToBlockID);
  // A new boolean layer opens only when the mode changes. Adding positive, positive, then negative
  // objects gives two boolean layers, and each object goes into the last one.
  if (block.lbBooleanLayers.empty() || block.lbBooleanLayers.back().BLyrBool != objBoolean) {
    int32_t unused = 0;
    NewOneTBooleanLayer(block, unused, objBoolean);
  }
  Add_TVectObjectList(block.lbBooleanLayers.back().BLyrObjects, aObj);
}
