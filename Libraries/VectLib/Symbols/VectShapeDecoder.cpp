/*
 * Turns vector symbols into point buffers in three forms: filled outlines as packed rings with
 * signed start indices and island/hole flags, a single outline for simple shapes, and centre lines
 * that can be thickened into one round-line polygon per segment. TVectSymbolToPolygons_PolyLines
 * picks the route by symbol type. Simple shapes go through TVectSymbolToOnePolygon_PolyLine,
 * butterflies become two polygons, and groups and surfaces go through DecodeGroup, which decodes
 * each member with caching on and collects the rings from the members' caches. Text, bar codes,
 * thermals and moires go through helpers, and the result may then be united and stored in the
 * symbol's cache. The buffers are shared by caller and recursion, so each call resets its outputs
 * first.
 */
#include "VectShapeDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <utility>
#include <vector>

#include "M2dEditor.h"
#include "M2dPolygonBooleaner.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dUnitSwitcher.h"
#include "VectGVariable.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectBarCodeGeometry.h"
#include "VectBarCodeManager.h"
#include "VectShapeDecoderTexts.h"
#include "VectShapeDecoderThermals.h"

namespace {

using lumitra::TServiceRef;
using Q = TM2dQueryer;

// The shortest open-curve segment and the thinnest thickened stroke.
constexpr double ThinnestInch = 0.0001;

// Converts an inch length into aUnit; ThinnestInch, 0.0001 inch, is 0.00254 in millimetres.
double InchToUnit(double aInch, TValueUnit aUnit) {
  double v = aInch;
  TM2dUnitSwitcher::UnitSwitchFromA2B(aInch, uInch, aUnit, v);
  return v;
}

// Copies the list's points into the buffer from aStart; false (and nothing
// counted) when they do not fit.
bool CopyPointList(const lumitra::TVecPointList& aList, TConstFPoints& aBuffer, int32_t aStart, int32_t& aCount) {
  // aCount is zeroed first, so a list that does not fit reports no points.
  aCount = 0;
  if (!aBuffer.Fits(aStart, static_cast<int64_t>(aList.Count()))) return false;
  // aCount advances with each write, so it ends equal to the list's size.
  for (const TVecPoint& p : aList) aBuffer[aStart + aCount++] = p.XY;
  return true;
}

// The mixed list flattened into the buffer from aStart; aCount holds the
// points written from there. False when a piece did not fit (aCount 0).
bool FlattenMixList(const lumitra::TLineCurveList& aList, TValueUnit aDataUnit, TConstFPoints& aBuffer,
                    int32_t aStart, int32_t& aCount) {
  aCount = 0;
  // The decoders are held for the whole flatten, and the shape decoder samples arcs in aDataUnit.
  TServiceRef<TM2dShapeDecoder> shape;
  TServiceRef<TM2dEditor> editor;
  shape->SetDataUnit(aDataUnit);
  // at is 64-bit, so start plus running counts can be passed to Fits without wrapping.
  int64_t at = aStart;
  for (const TLineCurve& item : aList) {
    int32_t n = 0;
    switch (item.lLineType) {
      case ltPolyLine: {
        const lumitra::TLcPolyLine& pl = item.PolyLine();
        // lPtNum is clamped to the stored points: a count of 10 with 8 stored copies 8, and a
        // negative count copies none.
        const int32_t k = std::clamp<int32_t>(pl.lPtNum, 0, static_cast<int32_t>(pl.lPoints.size()));
        if (!aBuffer.Fits(at, k)) return (aCount = 0, false);
        for (int32_t i = 0; i < k; ++i) aBuffer[at + i] = pl.lPoints[static_cast<std::size_t>(i)];
        n = k;
        break;
      }
      case ltArc: {
        const lumitra::TLcArc& arc = item.Arc();
        // Fits with 0 checks only that the start lies in the buffer; ArcToPolyLine02 then reports
        // in n how many points it wrote.
        if (!aBuffer.Fits(at, 0)) return (aCount = 0, false);
        shape->ArcToPolyLine02(arc.lArcCXY, arc.lArcSXY, arc.lArcEXY, arc.lArcOrient, aBuffer,
                               static_cast<int32_t>(at), n);
        // An arc of radius 0 has no points; any other arc without points did
        // not fit.
        if (n == 0 && !Q::IsEqual_Double(Q::Distance(arc.lArcSXY, arc.lArcCXY), 0.0)) return (aCount = 0, false);
        break;
      }
      case ltBzCurve: {
        const lumitra::TLcBzCurve& bz = item.BzCurve();
        if (!aBuffer.Fits(at, 0)) return (aCount = 0, false);
        editor->Convert_BzCurveToTConstFPoints(bz.lXY1, bz.lCP1, bz.lCP2, bz.lXY2, aDataUnit, aBuffer,
                                               static_cast<int32_t>(at), n, nullptr, btCubic);
        // A Bezier piece that yields no points is taken as not fitting.
        if (n == 0) return (aCount = 0, false);
        break;
      }
    }
    // Pieces are appended end to end, with no point shared or merged between them.
    at += n;
  }
  aCount = static_cast<int32_t>(at - aStart);
  return true;
}

// The two half-turn quarters of an ODB++ butterfly, then the turn of both
// by srDeg about the centre. The second polygon starts at aSecondStart.
void DecodeButterfly(const TVectSymbol& aSymbol, TM2dShapeDecoder& aShape, TConstFPoints& aBuffer,
                     int32_t& aCount, int32_t& aSecondStart) {
  // Both outputs are zeroed first, so any early return reports nothing.
  aCount = 0;
  aSecondStart = 0;
  const lumitra::TSymbOdbButterfly& b = aSymbol.OdbButterfly();
  const double cx = b.odbBfrCXY.X;
  const double cy = b.odbBfrCXY.Y;
  int32_t n1 = 0;
  int32_t n2 = 0;
  // The round butterfly is the 90–180 and 270–360 degree pies of radius half the diameter. The
  // square one is two squares of side half the diameter, set corner to corner at the centre:
  // diameter 4 gives squares of side 2 centred at (cx−1, cy+1) and (cx+1, cy−1).
  if (aSymbol.srSymbTp == stOdbButterfly) {
    const double r = b.odbBfrDia / 2.0;
    aShape.PieToPolygon(cx, cy, r, 90.0, 180.0, aBuffer, n1, 0);
    if (n1 < 3) return;
    // The second polygon is written after the first, from index n1.
    aShape.PieToPolygon(cx, cy, r, 270.0, 360.0, aBuffer, n2, n1);
  } else {
    const double q = b.odbBfrDia / 4.0;
    aShape.SqrRectToPolygon(cx - q, cy + q, q, q, 0.0, aBuffer, n1, 0);
    if (n1 < 3) return;
    aShape.SqrRectToPolygon(cx + q, cy - q, q, q, 0.0, aBuffer, n2, n1);
  }
  if (n2 < 3) return;
  // Both polygons are turned together about the centre, indexes 0 through n1+n2−1 inclusive.
  TM2dPolygonManager::RotatePolygon(aBuffer, 0, n1 + n2 - 1, cx, cy, aSymbol.srDeg);
  aCount = n1 + n2;
  aSecondStart = n1;
}

// Packs rings with their hole flags into the outputs from index 0; false
// (outputs emptied) when they do not fit the buffer.
bool WriteRings(const TDynDynFPoints& aRings, const TDynBooleans& aIsHoles, TConstFPoints& aBuffer,
                TDynIslandHoles& aFlags, TDynIntegers& aStarts, int32_t& aCount) {
  // Outputs are cleared first, so a false return leaves them empty.
  aFlags.clear();
  aStarts.clear();
  aCount = 0;
  int64_t total = 0;
  // The total is summed in 64 bits and checked against the buffer before anything is written.
  for (const TDynFPoints& r : aRings) total += static_cast<int64_t>(r.size());
  if (!aBuffer.Fits(0, total)) return false;
  for (std::size_t i = 0; i < aRings.size(); ++i) {
    const bool hole = aIsHoles[i];
    // Rings of 5 and 4 points, the second a hole, give starts {0, −5}, flags {ihIsland, ihHole}
    // and count 9. A hole at index 0 keeps start 0, since −0 is 0, and is marked by its flag
    // alone.
    aStarts.push_back(hole ? -aCount : aCount);
    aFlags.push_back(hole ? ihHole : ihIsland);
    for (const TFPoint& p : aRings[i]) aBuffer[aCount++] = p;
  }
  return true;
}

// The outline cache rebuilt from the packed output.
void StoreInCache(TVectSymbol& aSymbol, const TConstFPoints& aBuffer, const TDynIslandHoles& aFlags,
                  const TDynIntegers& aStarts, int32_t aCount) {
  // Nothing is stored when there are no starts, or when the last start is not below the count,
  // which would leave the last ring empty or out of range.
  if (aStarts.empty() || std::abs(aStarts.back()) >= aCount) return;
  TDynDynFPoints rings;
  rings.reserve(aStarts.size());
  for (std::size_t i = 0; i < aStarts.size(); ++i) {
    const int32_t from = std::abs(aStarts[i]);
    // Ring i runs from the magnitude of start i to the magnitude of the next start, or to the
    // count for the last ring.
    const int32_t to = i + 1 < aStarts.size() ? std::abs(aStarts[i + 1]) : aCount;
    TDynFPoints ring;
    // An empty span still pushes an empty ring, so rings and flags keep matching index by index.
    if (to > from) ring.assign(aBuffer.data() + from, aBuffer.data() + to);
    rings.push_back(std::move(ring));
  }
  aSymbol.srVectSymbDummyPolygons = std::move(rings);
  aSymbol.srVectSymbDummyPolygonsIslandHoles = aFlags;
}

// Groups and surfaces: the members decoded one by one (their rings gathered
// from their caches), a surface's rings merged, a group's rings united when
// the union is asked for; at the top level the result is written out.
bool DecodeGroup(TVectSymbol& aSymbol, TValueUnit aDataUnit, TConstFPoints& aBuffer, TDynIslandHoles& aFlags,
                 TDynIntegers& aStarts, int32_t& aCount, bool& blHasNegativePolygon, bool blStoreInDummy,
                 bool blDoPolygonBoolean, const TVectCam* pHostCam, const int32_t* pActStep,
                 const int32_t* pActLayer, bool blDecodeDynamicString, int32_t aDepth) {
  TDynDynFPoints rings;
  TDynBooleans isHoles;
  int32_t leadingHoles = 0;
  bool countingLeadingHoles = true;
  for (TVectSymbol& child : aSymbol.Group().SymbolGrp) {
    bool childHasHoles = false;
    // Each member is decoded one level deeper with caching on, so its rings end up in its own
    // cache: a simple member's through StoreInCache, a nested group's through the aDepth > 0
    // branch. The next member overwrites the packed output in the shared buffers, so only the
    // caches are read.
    TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(child, aDataUnit, aBuffer, aFlags, aStarts, aCount,
                                                        childHasHoles, true, blDoPolygonBoolean, pHostCam, pActStep,
                                                        pActLayer, blDecodeDynamicString, aDepth + 1);
    if (childHasHoles) blHasNegativePolygon = true;
    const bool childIsHole = child.srIslandHole != ihIsland;
    // Counts the hole members before the first island, for MergePolygons: members hole, hole,
    // island, hole give 2.
    if (countingLeadingHoles && childIsHole) ++leadingHoles; else countingLeadingHoles = false;
    // A simple member's cached flags are its own polarity already. A group
    // member's cached flags are those of its members, so its own polarity
    // turns them over when it is a hole; giving all its rings one flag would
    // paint the holes inside it dark.
    const TDynIslandHoles& cachedFlags = child.srVectSymbDummyPolygonsIslandHoles;
    // Per-ring flags are used only when the cache has exactly one flag per ring; otherwise every
    // ring takes the member's own polarity.
    const bool flagsPerRing = cachedFlags.size() == child.srVectSymbDummyPolygons.size();
    for (std::size_t k = 0; k < child.srVectSymbDummyPolygons.size(); ++k) {
      bool hole = childIsHole;
      if (flagsPerRing) {
        hole = cachedFlags[k] != ihIsland;
        if (child.srSymbTp == stSymbolGroup && childIsHole) hole = !hole;
      }
      // Rings are moved out of the member's cache, which is then released.
      rings.push_back(std::move(child.srVectSymbDummyPolygons[k]));
      isHoles.push_back(hole);
    }
    TVectManager::ReleaseDummyPolygons_TVectSymbol(child);
  }
  // The shared outputs are reset after the members used them, since the result is now held in
  // rings and isHoles.
  aFlags.clear();
  aStarts.clear();
  aCount = 0;
  // No member gave a ring: the group's own cache is released and nothing is reported.
  if (rings.empty()) {
    TVectManager::ReleaseDummyPolygons_TVectSymbol(aSymbol);
    return false;
  }

  if (aSymbol.srSymbTp == stIslandHoleSurface) {
    TServiceRef<TM2dPolygonManager> polygonManager;
    TDynDynFPoints merged;
    // The surface's rings are merged using the count of leading hole members.
    polygonManager->MergePolygons(rings, merged, leadingHoles);
    rings = std::move(merged);
    // The merged rings all take the surface's own polarity.
    isHoles.assign(rings.size(), aSymbol.srIslandHole == ihHole);
  } else if (blDoPolygonBoolean) {
    TServiceRef<TM2dPolygonBooleaner> booleaner;
    TDynDynFPoints united;
    TDynBooleans unitedHoles;
    // The union rewrites the rings and their flags; false means nothing was left.
    if (booleaner->DoPolygonsBoolean_TDynDynFPoints(rings, isHoles, united, unitedHoles, false)) {
      // A single ring comes back without a flag: it keeps its own.
      if (unitedHoles.size() != united.size()) unitedHoles.assign(united.size(), isHoles.front());
      rings = std::move(united);
      isHoles = std::move(unitedHoles);
    } else {
      rings.clear();  // the holes took everything away
      isHoles.clear();
    }
  }

  if (aDepth > 0) {
    // A nested group's result is its cache, which its parent collects.
    TDynIslandHoles flags;
    flags.reserve(isHoles.size());
    for (bool h : isHoles) flags.push_back(h ? ihHole : ihIsland);
    aSymbol.srVectSymbDummyPolygons = std::move(rings);
    aSymbol.srVectSymbDummyPolygonsIslandHoles = std::move(flags);
    // True only when rings remain in the cache.
    return !aSymbol.srVectSymbDummyPolygons.empty();
  }

  // At the top level the rings are packed into the shared outputs; if they do not fit, the group's
  // cache is released and false is returned.
  if (!WriteRings(rings, isHoles, aBuffer, aFlags, aStarts, aCount)) {
    TVectManager::ReleaseDummyPolygons_TVectSymbol(aSymbol);
    return false;
  }
  // The rings are kept in the cache only when asked; otherwise the cache is released.
  if (blStoreInDummy) {
    aSymbol.srVectSymbDummyPolygons = std::move(rings);
    aSymbol.srVectSymbDummyPolygonsIslandHoles = aFlags;
  } else {
    TVectManager::ReleaseDummyPolygons_TVectSymbol(aSymbol);
  }
  return !aStarts.empty();
}

}  // namespace

// ---------------------------------------------------------------- the service

void TVectShapeDecoder::InitialiseInstance() {
  // The frame is initialised before the helpers are created.
  TServiceFrame<TVectShapeDecoder>::InitialiseInstance();
  FShapeDecoder = TM2dShapeDecoder::Create();
  FEditor = TM2dEditor::Create();
  FBooleaner = TM2dPolygonBooleaner::Create();
  FPolygonManager = TM2dPolygonManager::Create();
  // Bar codes are drawn with a wide-to-narrow ratio of 3 where the
  // symbology takes one.
  FBarCodeManager = TVectBarCodeManager::Create();
  FBarCodeManager->SetBarLineWRatio(bt_UserDefine, 3.0);
}

void TVectShapeDecoder::FinaliseInstance() {
  // Each helper is released only if it was created, in the reverse order of creation, and every
  // pointer is then cleared.
  if (FBarCodeManager) TVectBarCodeManager::Release();
  FBarCodeManager = nullptr;
  if (FPolygonManager) TM2dPolygonManager::Release();
  if (FBooleaner) TM2dPolygonBooleaner::Release();
  if (FEditor) TM2dEditor::Release();
  if (FShapeDecoder) TM2dShapeDecoder::Release();
  FPolygonManager = nullptr;
  FBooleaner = nullptr;
  FEditor = nullptr;
  FShapeDecoder = nullptr;
}

// ---------------------------------------------------------------- filled polygons

bool TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(TVectSymbol& aSymbol, TValueUnit aDataUnit,
                                                        TConstFPoints& aConstFPoints, TDynIslandHoles& aDynIslandHoles,
                                                        TDynIntegers& allPolyStartIndexes, int32_t& allPointsNum,
                                                        bool& blHasNegativePolygon, bool blStoreInDummy,
                                                        bool blDoPolygonBoolean, const TVectCam* pHostCam,
                                                        const int32_t* pActStep, const int32_t* pActLayer,
                                                        bool blDecodeDynamicString, int32_t aDepth) {
  // Outputs are reset first, so a symbol that fails leaves no rings.
  allPolyStartIndexes.clear();
  aDynIslandHoles.clear();
  allPointsNum = 0;
  if (TVectQueryer::IsEmpty_TVectSymbol(aSymbol)) return false;

  TServiceRef<TM2dShapeDecoder> shape;
  // The shape decoder samples in the caller's data unit.
  shape->SetDataUnit(aDataUnit);

  // One polygon from index 0 with the symbol's own flag.
  auto onePolygon = [&](int32_t aCount) {
    allPointsNum = aCount;
    allPolyStartIndexes.push_back(0);
    aDynIslandHoles.push_back(aSymbol.srIslandHole);
  };

  // Text takes the union request itself, and the shared union step below uses it too.
  bool unite = blDoPolygonBoolean;
  switch (aSymbol.srSymbTp) {
    case stPoint:
    case stSqrLine:
    case stExtendSqrLine:
    case stRndLine:
    case stRectLine:
    case stArc:
    case stNSidePolygon:
    case stNSideStar:
    case stDiamond:
    case stRect:
    case stRndRect:
    case stSqrDonut:
    case stRndDonut:
    case stEllipse:
    case stOval:
    case stFreeHand:
    case stPoints:
    case stPolyLine:
    case stPolygon:
    case stBSpline:
    case stBSPolyline:
    case stBSPolygon:
    case stBzCurve:
    case stBezierPolyLine:
    case stBezierPolygon:
    case stMixPolyLine:
    case stMixPolygon:
    case stNurbPolyLine:
    case stNurbPolygon:
    case stBitmap:
    case stOdbRndRect:
    case stOdbChamfRect:
    case stOdbOctagon:
    case stOdbHHexagon:
    case stOdbVHexagon:
    case stOdbTriangle:
    case stOdbHalfOval:
    case stOdbDrillHole:
    case stOdbSqrRndDonut:
    case stOdbRndSqrDonut:
    case stOdbRectDonut:
    case stOdbRndRectDonut:
    case stOdbOvalDonut: {
      int32_t n = 0;
      // One ring from index 0. A failed outline pushes no start, which the check below turns into
      // false.
      if (TVectSymbolToOnePolygon_PolyLine(aSymbol, aDataUnit, aConstFPoints, n)) onePolygon(n);
      break;
    }
    case stOdbButterfly:
    case stOdbSqrButterfly: {
      int32_t n = 0;
      int32_t second = 0;
      DecodeButterfly(aSymbol, *shape, aConstFPoints, n, second);
      if (n > 0) {
        allPointsNum = n;
        // The second ring starts at a positive index, and both rings take the symbol's polarity.
        allPolyStartIndexes = {0, second};
        aDynIslandHoles = {aSymbol.srIslandHole, aSymbol.srIslandHole};
      }
      break;
    }
    case stOutSymbolLayer: {
      const lumitra::TSymbOutSymbolLayer& ref = aSymbol.OutSymbolLayer();
      // A reference to an outer symbol layer is drawn as its stored box moved by tmpAnchorXY, four
      // corners from bottom-left round to top-left. Without a layer list, or without room for four
      // points, nothing is written.
      if (!ref.pOutSymbolLayers || !aConstFPoints.Fits(0, 4)) break;
      const TFRect& b = aSymbol.srMinMax;
      const TFPoint a = ref.tmpAnchorXY;
      aConstFPoints[0] = TFPoint{b.Left + a.X, b.Bottom + a.Y};
      aConstFPoints[1] = TFPoint{b.Right + a.X, b.Bottom + a.Y};
      aConstFPoints[2] = TFPoint{b.Right + a.X, b.Top + a.Y};
      aConstFPoints[3] = TFPoint{b.Left + a.X, b.Top + a.Y};
      onePolygon(4);
      break;
    }
    case stIslandHoleSurface:
    case stSymbolGroup:
      // The group unites (or merges) its members itself.
      return DecodeGroup(aSymbol, aDataUnit, aConstFPoints, aDynIslandHoles, allPolyStartIndexes, allPointsNum,
                         blHasNegativePolygon, blStoreInDummy, blDoPolygonBoolean, pHostCam, pActStep, pActLayer,
                         blDecodeDynamicString, aDepth);
    case stText:
      // Text gets the union flag and can report negative polygons.
      lumitra::TextToPolygons(aSymbol, aDataUnit, aConstFPoints, aDynIslandHoles, allPolyStartIndexes, allPointsNum,
                              blHasNegativePolygon, unite, pHostCam, pActStep, pActLayer, blDecodeDynamicString);
      break;
    case stBarCode:
      lumitra::BarCodeToPolygons(aSymbol, aDataUnit, aConstFPoints, aDynIslandHoles, allPolyStartIndexes,
                                 allPointsNum, blHasNegativePolygon, pHostCam, pActStep, pActLayer,
                                 blDecodeDynamicString);
      break;
    case stOdbRndThermalRnd:
    case stOdbRndThermalSqr:
    case stOdbSqrThermal:
    case stOdbSqrThermalOpen:
    case stOdbSqrRndThermal:
    case stOdbRectThermal:
    case stOdbRectThermalOpen:
    case stOdbRndSqrThermal:
    case stOdbRndSqrThermalOpen:
    case stOdbRndRectThermal:
    case stOdbRndRectThermalOpen:
    case stOdbOvalThermal:
    case stOdbOvalThermalOpen:
      lumitra::OdbThermalToPolygons(aSymbol, aDataUnit, aConstFPoints, aDynIslandHoles, allPolyStartIndexes,
                                    allPointsNum, blHasNegativePolygon);
      break;
    case stOdbMoire:
      lumitra::OdbMoireToPolygons(aSymbol, aDataUnit, aConstFPoints, aDynIslandHoles, allPolyStartIndexes,
                                  allPointsNum);
      break;
    case stNone:
    case stDummy1:
    case stReservedStart:
    case stReserved07:
    case stReserved08:
    case stReserved09:
    case stReserved10:
    case stReserved11:
    case stReserved12:
    case stReserved13:
    case stReserved14:
    case stReserved15:
    case stReserved16:
    case stReserved17:
    case stReserved18:
    case stReserved19:
    case stReservedFinal:
      // These types yield nothing and return false below.
      break;
  }

  // Every route that wrote no start ends here with empty outputs.
  if (allPolyStartIndexes.empty()) {
    allPointsNum = 0;
    aDynIslandHoles.clear();
    return false;
  }

  // The union runs only when asked, only with more than one ring, and never for open path types.
  if (unite && allPolyStartIndexes.size() > 1 && !OpenPathSymbolTypes.Contains(aSymbol.srSymbTp)) {
    TServiceRef<TM2dPolygonBooleaner> booleaner;
    TDynBooleans isHoles;
    isHoles.reserve(aDynIslandHoles.size());
    // Any flag other than ihIsland is passed as a hole.
    for (TIslandHole f : aDynIslandHoles) isHoles.push_back(f != ihIsland);
    // The booleaner rewrites buffer, starts, count and isHoles in place, as the loop below reads
    // them back.
    if (booleaner->DoPolygosBoolean_TConstFPoints(aConstFPoints, allPolyStartIndexes, allPointsNum, &isHoles)) {
      // Every flag follows its ring: the holes that survived the union stay
      // holes (all-island flags would paint them dark).
      aDynIslandHoles.clear();
      for (std::size_t i = 0; i < allPolyStartIndexes.size(); ++i) {
        // When isHoles comes back shorter than the starts, a ring's hole status falls back to the
        // sign of its start.
        const bool hole = i < isHoles.size() ? isHoles[i] : allPolyStartIndexes[i] < 0;
        aDynIslandHoles.push_back(hole ? ihHole : ihIsland);
      }
    }
  }

  // The cache is filled after the union, so it holds the final rings.
  if (blStoreInDummy) StoreInCache(aSymbol, aConstFPoints, aDynIslandHoles, allPolyStartIndexes, allPointsNum);
  return true;
}

// ---------------------------------------------------------------- one outline

bool TVectShapeDecoder::TVectSymbolToOnePolygon_PolyLine(const TVectSymbol& aSymbol, TValueUnit aDataUnit,
                                                         TConstFPoints& aConstFPoints, int32_t& allPointsNum) {
  allPointsNum = 0;
  if (TVectQueryer::IsEmpty_TVectSymbol(aSymbol)) return false;

  TServiceRef<TM2dShapeDecoder> shapeRef;
  TM2dShapeDecoder& shape = *shapeRef;
  shape.SetDataUnit(aDataUnit);
  TServiceRef<TM2dEditor> editorRef;
  TM2dEditor& editor = *editorRef;
  // The smallest segment for open curves: 0.0001 inch in the data unit.
  const double minSeg = InchToUnit(ThinnestInch, aDataUnit);
  const double deg = aSymbol.srDeg;
  // n aliases allPointsNum, so every kernel call writes its count straight into the output.
  int32_t& n = allPointsNum;

  // A straight line of width 0 is its two end points, no outline.
  auto zeroWidthLine = [&]() {
    if (!Q::IsEqual_Double(aSymbol.srLineWidth, 0.0)) return false;
    // When two points do not fit, n stays 0.
    if (aConstFPoints.Fits(0, 2)) {
      aConstFPoints[0] = aSymbol.Line().lineSXY;
      aConstFPoints[1] = aSymbol.Line().lineEXY;
      n = 2;
    }
    return true;
  };

  switch (aSymbol.srSymbTp) {
    case stPoint: {
      const lumitra::TSymbPoint& p = aSymbol.Point();
      shape.EllipseToPolygon(p.ptXY.X, p.ptXY.Y, p.ptRad, 0.0, 0.0, aConstFPoints, n);
      break;
    }
    case stSqrLine:
    case stExtendSqrLine:
    case stRndLine: {
      // A width-0 line returns false even when its two end points were written, so callers see no
      // outline.
      if (zeroWidthLine()) return false;
      const lumitra::TSymbLine& l = aSymbol.Line();
      const double w = aSymbol.srLineWidth;
      if (aSymbol.srSymbTp == stSqrLine)
        shape.SqrLineToPolygon_NoExtend(l.lineSXY.X, l.lineSXY.Y, l.lineEXY.X, l.lineEXY.Y, w, aConstFPoints, n);
      else if (aSymbol.srSymbTp == stExtendSqrLine)
        shape.SqrLineToPolygon_Extend(l.lineSXY.X, l.lineSXY.Y, l.lineEXY.X, l.lineEXY.Y, w, aConstFPoints, n);
      else
        shape.RndLineToPolygon(l.lineSXY.X, l.lineSXY.Y, l.lineEXY.X, l.lineEXY.Y, w, aConstFPoints, n);
      break;
    }
    case stRectLine: {
      const lumitra::TSymbLine& l = aSymbol.Line();
      // The rectangular line takes both the width and lineHeight, and has no width-0 shortcut.
      shape.RectLineToPolygon(l.lineSXY.X, l.lineSXY.Y, l.lineEXY.X, l.lineEXY.Y, aSymbol.srLineWidth, l.lineHeight,
                              aConstFPoints, n);
      break;
    }
    case stArc: {
      const lumitra::TSymbArc& a = aSymbol.Arc();
      // Square-ended arcs, extended or flat, and round-ended arcs use different outliners.
      if (a.arcEndType == leSqrExtend || a.arcEndType == leSqrFlat)
        shape.SqrArcToPolygon(a.arcCenter, a.arcStart, a.arcEnd, a.arcOrient, aSymbol.srLineWidth, aConstFPoints, 0, n);
      else
        shape.RndArcToPolygon(a.arcCenter, a.arcStart, a.arcEnd, a.arcOrient, aSymbol.srLineWidth, aConstFPoints, 0, n);
      break;
    }
    case stNSidePolygon: {
      const lumitra::TSymbNSide& s = aSymbol.NSide();
      shape.NSideShapeToPolygon(s.npCXY.X, s.npCXY.Y, s.npRad, s.npSideNum, deg, false, aConstFPoints, n);
      break;
    }
    case stNSideStar: {
      const lumitra::TSymbNSide& s = aSymbol.NSide();
      shape.NSideStarToPolygon(s.npCXY.X, s.npCXY.Y, s.npInnRad, s.npRad, s.npSideNum, deg, false, aConstFPoints, n);
      break;
    }
    case stDiamond: {
      const lumitra::TSymbRect& r = aSymbol.Rect();
      shape.DiamondToPolygon(r.rectCXY.X, r.rectCXY.Y, r.rectRadX, r.rectRadY, deg, aConstFPoints, n);
      break;
    }
    case stRect: {
      const lumitra::TSymbRect& r = aSymbol.Rect();
      shape.SqrRectToPolygon(r.rectCXY.X, r.rectCXY.Y, r.rectRadX, r.rectRadY, deg, aConstFPoints, n);
      break;
    }
    case stRndRect: {
      const lumitra::TSymbRect& r = aSymbol.Rect();
      shape.RndRectToPolygon(r.rectCXY.X, r.rectCXY.Y, r.rectRadX, r.rectRadY, r.rectCornerRad, deg, aConstFPoints,
                             n);
      break;
    }
    case stSqrDonut: {
      const lumitra::TSymbDonut& d = aSymbol.Donut();
      shape.SqrDonutToPolygon(d.donutCXY.X, d.donutCXY.Y, d.donutInnRad, d.donutOutRad, deg, aConstFPoints, n);
      break;
    }
    case stRndDonut: {
      const lumitra::TSymbDonut& d = aSymbol.Donut();
      shape.CircleDonutToPolygon(d.donutCXY.X, d.donutCXY.Y, d.donutInnRad, d.donutOutRad, aConstFPoints, n);
      break;
    }
    case stEllipse: {
      const lumitra::TSymbEllipse& e = aSymbol.Ellipse();
      shape.EllipseToPolygon(e.ellipseCXY.X, e.ellipseCXY.Y, e.ellipseRadX, e.ellipseRadY, deg, aConstFPoints, n);
      break;
    }
    case stOval: {
      const lumitra::TSymbEllipse& e = aSymbol.Ellipse();
      shape.OvalToPolygon(e.ellipseCXY.X, e.ellipseCXY.Y, e.ellipseRadX, e.ellipseRadY, deg, aConstFPoints, n);
      break;
    }
    case stFreeHand:
    case stPoints:
    case stPolyLine:
    case stPolygon:
      // Point lists are copied as they are; a list that does not fit yields no points.
      CopyPointList(aSymbol.PointList().Points, aConstFPoints, 0, n);
      break;
    case stBSpline: {
      const lumitra::TSymbBSpline& b = aSymbol.BSpline();
      editor.Convert_BSplineToTConstFPoints(b.bsXY1, b.bsCP, b.bsXY2, aDataUnit, aConstFPoints, 0, n, &minSeg);
      break;
    }
    case stBSPolyline:
    case stBSPolygon: {
      const lumitra::TVecPointList& pts = aSymbol.PointList().Points;
      const bool closed = aSymbol.srSymbTp == stBSPolygon;
      // Closed B-spline polygons get no minimum segment length, while open ones get minSeg.
      editor.Convert_BSplinesToTConstFPoints(pts.head(), pts.tail(), aDataUnit, aConstFPoints, 0, n, closed,
                                             closed ? nullptr : &minSeg);
      break;
    }
    case stBzCurve: {
      const lumitra::TSymbBzCurve& b = aSymbol.BzCurve();
      editor.Convert_BzCurveToTConstFPoints(b.bcXY1, b.bcCP1, b.bcCP2, b.bcXY2, aDataUnit, aConstFPoints, 0, n,
                                            &minSeg, b.bcCurveType);
      break;
    }
    case stBezierPolyLine:
    case stBezierPolygon: {
      const lumitra::TSymbBezierList& b = aSymbol.BezierList();
      const bool closed = aSymbol.srSymbTp == stBezierPolygon;
      // As with B-splines, only the open Bezier list gets the minimum segment length.
      editor.Convert_BzCurvesToTConstFPoints(b.BzPoints.head(), b.BzPoints.tail(), aDataUnit, aConstFPoints, 0, n,
                                             closed, closed ? nullptr : &minSeg, b.BzCurvesType);
      break;
    }
    case stMixPolyLine:
    case stMixPolygon:
      FlattenMixList(aSymbol.MixList().MixPoly, aDataUnit, aConstFPoints, 0, n);
      break;
    case stNurbPolyLine:
    case stNurbPolygon: {
      const lumitra::TSymbNurbs& b = aSymbol.Nurbs();
      // NURBS outlines take no minimum segment length.
      editor.Convert_NurbCurvesToTConstFPoints(b.NurbCtrlPoints.head(), b.NurbCtrlPoints.tail(), aDataUnit,
                                               aConstFPoints, 0, n, aSymbol.srSymbTp == stNurbPolygon,
                                               b.NurbSmoothPolygon, nullptr, b.NurbKDegree);
      break;
    }
    case stBitmap: {
      const lumitra::TSymbBitmap& b = aSymbol.Bitmap();
      // No bitmap leaves n at 0, so the result is false.
      if (!b.bmpBitmap) break;
      // Each half size in millimetres is the pixel count times millimetres per pixel, halved: 200
      // pixels at 0.05 mm per pixel give 5 mm. It is then switched into the data unit.
      double radX = b.bmpBitmap->Width() / 2.0 * b.bmpMmPerPixel;
      double radY = b.bmpBitmap->Height() / 2.0 * b.bmpMmPerPixel;
      TM2dUnitSwitcher::UnitSwitchFromA2B(radX, uMM, aDataUnit, radX);
      TM2dUnitSwitcher::UnitSwitchFromA2B(radY, uMM, aDataUnit, radY);
      shape.SqrRectToPolygon(b.bmpCenter.X, b.bmpCenter.Y, radX, radY, deg, aConstFPoints, n);
      break;
    }
    case stOdbRndRect: {
      const lumitra::TSymbOdbRect& r = aSymbol.OdbRect();
      shape.RndRectToPolygon(r.odbRectCXY.X, r.odbRectCXY.Y, r.odbRectRadX, r.odbRectRadY, r.odbRectCornerRad, deg,
                             aConstFPoints, n, nullptr, r.odbRectCorners);
      break;
    }
    case stOdbChamfRect: {
      const lumitra::TSymbOdbRect& r = aSymbol.OdbRect();
      shape.ChamfRectToPolygon(r.odbRectCXY.X, r.odbRectCXY.Y, r.odbRectRadX, r.odbRectRadY, r.odbRectCornerRad, deg,
                               aConstFPoints, n, nullptr, r.odbRectCorners);
      break;
    }
    case stOdbOctagon:
    case stOdbHHexagon:
    case stOdbVHexagon: {
      const lumitra::TSymbOdbSide& s = aSymbol.OdbSide();
      const double cx = s.odbSideCXY.X;
      const double cy = s.odbSideCXY.Y;
      // Width and height are halved into radii, and odbSideRad is passed as the corner size.
      const double rx = s.odbSideWidth / 2.0;
      const double ry = s.odbSideHeight / 2.0;
      if (aSymbol.srSymbTp == stOdbOctagon)
        shape.ChamfRectToPolygon(cx, cy, rx, ry, s.odbSideRad, deg, aConstFPoints, n);
      else if (aSymbol.srSymbTp == stOdbHHexagon)
        shape.HoriHexagonToPolygon(cx, cy, rx, ry, s.odbSideRad, deg, aConstFPoints, n);
      else
        shape.VertHexagonToPolygon(cx, cy, rx, ry, s.odbSideRad, deg, aConstFPoints, n);
      break;
    }
    case stOdbTriangle: {
      const lumitra::TSymbOdbTriangle& t = aSymbol.OdbTriangle();
      shape.TriangleToPolygon(t.odbTriCXY.X, t.odbTriCXY.Y, t.odbTriBaseW, t.odbTriHeight, aConstFPoints, n);
      // The kernel builds it apex up; the symbol's own turn is applied here.
      if (n > 0 && deg != 0.0)
        TM2dPolygonManager::RotatePolygon(aConstFPoints, 0, n - 1, t.odbTriCXY.X, t.odbTriCXY.Y, deg);
      break;
    }
    case stOdbHalfOval: {
      const lumitra::TSymbOdbHalfOval& h = aSymbol.OdbHalfOval();
      // A rounded rectangle with corner radius half the height on its two right corners only:
      // width 4 and height 2 give half sizes 2 and 1 and corner radius 1, a half circle at the
      // right end.
      shape.RndRectToPolygon(h.odbHlfOvalCXY.X, h.odbHlfOvalCXY.Y, h.odbHlfOvalWidth / 2.0, h.odbHlfOvalHeight / 2.0,
                             h.odbHlfOvalHeight / 2.0, deg, aConstFPoints, n, nullptr,
                             TCorners{cnUpperRight, cnLowerRight});
      break;
    }
    case stOdbDrillHole: {
      const lumitra::TSymbOdbDrillHole& h = aSymbol.OdbDrillHole();
      shape.EllipseToPolygon(h.odbHoleCXY.X, h.odbHoleCXY.Y, h.odbHoleDia / 2.0, 0.0, 0.0, aConstFPoints, n);
      break;
    }
    case stOdbSqrRndDonut:
    case stOdbRndSqrDonut:
    case stOdbRectDonut:
    case stOdbRndRectDonut:
    case stOdbOvalDonut: {
      const lumitra::TSymbOdbDonut& d = aSymbol.OdbDonut();
      const double cx = d.odbDonutCXY.X;
      const double cy = d.odbDonutCXY.Y;
      const double outHalf = d.odbDonutOutWDia / 2.0;
      // For every donut kind the outer half size comes from odbDonutOutWDia and the inner one from
      // odbDonutInnHDia.
      const double innHalf = d.odbDonutInnHDia / 2.0;
      if (aSymbol.srSymbTp == stOdbSqrRndDonut)
        shape.SqrRndDonutToPolygon(cx, cy, outHalf, innHalf, deg, aConstFPoints, n);
      else if (aSymbol.srSymbTp == stOdbRndSqrDonut)
        shape.RndSqrDonutToPolygon(cx, cy, outHalf, innHalf, d.odbDonutCornerRad, deg, aConstFPoints, n,
                                   d.odbDonutCorners);
      else if (aSymbol.srSymbTp == stOdbRectDonut)
        shape.RectDonutToPolygon(cx, cy, outHalf, innHalf, d.odbDonutLineW, deg, aConstFPoints, n);
      else if (aSymbol.srSymbTp == stOdbRndRectDonut)
        shape.RndRectDonutToPolygon(cx, cy, outHalf, innHalf, d.odbDonutCornerRad, d.odbDonutLineW, deg,
                                    aConstFPoints, n, d.odbDonutCorners);
      else {
        shape.OvalDonutToPolygon(cx, cy, outHalf, innHalf, d.odbDonutLineW, aConstFPoints, n);
        // Built along the axes, like the triangle.
        if (n > 0 && deg != 0.0) TM2dPolygonManager::RotatePolygon(aConstFPoints, 0, n - 1, cx, cy, deg);
      }
      break;
    }
    case stNone:
    case stText:
    case stIslandHoleSurface:
    case stSymbolGroup:
    case stDummy1:
    case stOutSymbolLayer:
    case stBarCode:
    case stReservedStart:
    case stReserved07:
    case stReserved08:
    case stReserved09:
    case stReserved10:
    case stReserved11:
    case stReserved12:
    case stReserved13:
    case stReserved14:
    case stReserved15:
    case stReserved16:
    case stReserved17:
    case stReserved18:
    case stReserved19:
    case stReservedFinal:
    case stOdbButterfly:
    case stOdbSqrButterfly:
    case stOdbRndThermalRnd:
    case stOdbRndThermalSqr:
    case stOdbSqrThermal:
    case stOdbSqrThermalOpen:
    case stOdbSqrRndThermal:
    case stOdbRectThermal:
    case stOdbRectThermalOpen:
    case stOdbMoire:
    case stOdbRndSqrThermal:
    case stOdbRndSqrThermalOpen:
    case stOdbRndRectThermal:
    case stOdbRndRectThermalOpen:
    case stOdbOvalThermal:
    case stOdbOvalThermalOpen:
      // These types are built from several polygons or from none, and are decoded by the routes in
      // TVectSymbolToPolygons_PolyLines.
      n = 0;
      return false;
  }
  // Fewer than three points do not make an outline.
  return n > 2;
}

// ---------------------------------------------------------------- centre lines

bool TVectShapeDecoder::TVectSymbolToPolyLines(TVectSymbol& aSymbol, TValueUnit aDataUnit, TConstFPoints& aPolyLine,
                                               TDynIslandHoles& aDynIslandHoles, TDynIntegers& allPolyStartIndexes,
                                               int32_t& allPointsNum, int32_t aStartID, const double* pMinSegLength,
                                               bool blConvertToThickLinePolygon, const TVectCam* pHostCam,
                                               const int32_t* pActStep, const int32_t* pActLayer,
                                               bool blDecodeDynamicString) {
  // Defaults are one start at aStartID and one island flag, so even a failure leaves one entry in
  // each.
  allPointsNum = 0;
  allPolyStartIndexes.assign(1, aStartID);
  aDynIslandHoles.assign(1, ihIsland);
  if (TVectQueryer::IsEmpty_TVectSymbol(aSymbol)) return false;
  // aStartID must lie inside the buffer.
  if (!aPolyLine.Fits(aStartID, 0)) return false;

  TServiceRef<TM2dShapeDecoder> shapeRef;
  TM2dShapeDecoder& shape = *shapeRef;
  TServiceRef<TM2dEditor> editorRef;
  TM2dEditor& editor = *editorRef;
  shape.SetDataUnit(aDataUnit);
  editor.SetDataUnit(aDataUnit);
  // thinnest is 0.0001 inch in the data unit, the narrowest thickened stroke.
  const double thinnest = InchToUnit(ThinnestInch, aDataUnit);

  int32_t n = 0;
  bool straightLine = false;
  switch (aSymbol.srSymbTp) {
    case stSqrLine:
    case stExtendSqrLine:
    case stRndLine:
    case stRectLine:
      // Straight lines give only their two ends and are never thickened below.
      straightLine = true;
      if (aPolyLine.Fits(aStartID, 2)) {
        aPolyLine[aStartID] = aSymbol.Line().lineSXY;
        aPolyLine[aStartID + 1] = aSymbol.Line().lineEXY;
        n = 2;
      }
      break;
    case stArc: {
      const lumitra::TSymbArc& a = aSymbol.Arc();
      shape.ArcToPolyLine02(a.arcCenter, a.arcStart, a.arcEnd, a.arcOrient, aPolyLine, aStartID, n);
      break;
    }
    case stFreeHand:
    case stPoints:
    case stPolyLine:
      CopyPointList(aSymbol.PointList().Points, aPolyLine, aStartID, n);
      break;
    case stBSpline: {
      const lumitra::TSymbBSpline& b = aSymbol.BSpline();
      editor.Convert_BSplineToTConstFPoints(b.bsXY1, b.bsCP, b.bsXY2, aDataUnit, aPolyLine, aStartID, n,
                                            pMinSegLength);
      break;
    }
    case stBSPolyline: {
      const lumitra::TVecPointList& pts = aSymbol.PointList().Points;
      editor.Convert_BSplinesToTConstFPoints(pts.head(), pts.tail(), aDataUnit, aPolyLine, aStartID, n, false,
                                             pMinSegLength);
      break;
    }
    case stBzCurve: {
      const lumitra::TSymbBzCurve& b = aSymbol.BzCurve();
      editor.Convert_BzCurveToTConstFPoints(b.bcXY1, b.bcCP1, b.bcCP2, b.bcXY2, aDataUnit, aPolyLine, aStartID, n,
                                            pMinSegLength, b.bcCurveType);
      break;
    }
    case stBezierPolyLine: {
      const lumitra::TSymbBezierList& b = aSymbol.BezierList();
      editor.Convert_BzCurvesToTConstFPoints(b.BzPoints.head(), b.BzPoints.tail(), aDataUnit, aPolyLine, aStartID,
                                             n, false, pMinSegLength, b.BzCurvesType);
      break;
    }
    case stNurbPolyLine: {
      const lumitra::TSymbNurbs& b = aSymbol.Nurbs();
      editor.Convert_NurbCurvesToTConstFPoints(b.NurbCtrlPoints.head(), b.NurbCtrlPoints.tail(), aDataUnit,
                                               aPolyLine, aStartID, n, false, false, pMinSegLength, b.NurbKDegree);
      break;
    }
    case stMixPolyLine:
      FlattenMixList(aSymbol.MixList().MixPoly, aDataUnit, aPolyLine, aStartID, n);
      break;
    case stText:
      // Stroke by stroke: a text is thickened one stroke at a time.
      if (aSymbol.Text().txFontSource != fsOdbFont) break;
      return lumitra::StrokeTextToPolyLines(aSymbol, aDataUnit, aPolyLine, aDynIslandHoles, allPolyStartIndexes,
                                            allPointsNum, aStartID, blConvertToThickLinePolygon, thinnest, pHostCam,
                                            pActStep, pActLayer, blDecodeDynamicString);
    case stNone:
    case stPoint:
    case stNSidePolygon:
    case stNSideStar:
    case stDiamond:
    case stRect:
    case stRndRect:
    case stSqrDonut:
    case stRndDonut:
    case stEllipse:
    case stOval:
    case stPolygon:
    case stBSPolygon:
    case stBezierPolygon:
    case stMixPolygon:
    case stIslandHoleSurface:
    case stSymbolGroup:
    case stDummy1:
    case stOutSymbolLayer:
    case stBarCode:
    case stNurbPolygon:
    case stBitmap:
    case stReservedStart:
    case stReserved07:
    case stReserved08:
    case stReserved09:
    case stReserved10:
    case stReserved11:
    case stReserved12:
    case stReserved13:
    case stReserved14:
    case stReserved15:
    case stReserved16:
    case stReserved17:
    case stReserved18:
    case stReserved19:
    case stReservedFinal:
    case stOdbRndRect:
    case stOdbChamfRect:
    case stOdbOctagon:
    case stOdbHHexagon:
    case stOdbVHexagon:
    case stOdbButterfly:
    case stOdbSqrButterfly:
    case stOdbTriangle:
    case stOdbHalfOval:
    case stOdbRndThermalRnd:
    case stOdbRndThermalSqr:
    case stOdbSqrThermal:
    case stOdbSqrThermalOpen:
    case stOdbSqrRndThermal:
    case stOdbRectThermal:
    case stOdbRectThermalOpen:
    case stOdbMoire:
    case stOdbDrillHole:
    case stOdbSqrRndDonut:
    case stOdbRndSqrDonut:
    case stOdbRectDonut:
    case stOdbRndRectDonut:
    case stOdbOvalDonut:
    case stOdbRndSqrThermal:
    case stOdbRndSqrThermalOpen:
    case stOdbRndRectThermal:
    case stOdbRndRectThermalOpen:
    case stOdbOvalThermal:
    case stOdbOvalThermalOpen:
      break;
  }
  allPointsNum = n;

  // Thickening needs a positive width, the request, a curve that is not a straight line, and at
  // least two points.
  if (aSymbol.srLineWidth > 0.0 && blConvertToThickLinePolygon && !straightLine && n > 1) {
    // Widths below the thinnest stroke are raised to it.
    const double w = std::max(aSymbol.srLineWidth, thinnest);
    // The run is read from a copy: its polygons are written over it.
    const std::vector<TFPoint> run(aPolyLine.data() + aStartID, aPolyLine.data() + aStartID + n);
    allPolyStartIndexes.clear();
    aDynIslandHoles.clear();
    int64_t at = aStartID;
    // One round-line polygon per segment, each starting where the last ended, all islands: 4
    // points give 3 polygons.
    for (std::size_t i = 0; i + 1 < run.size(); ++i) {
      int32_t k = 0;
      // A start past the capacity skips the kernel call, leaving k at 0.
      if (at <= aPolyLine.Capacity())
        shape.RndLineToPolygon(run[i].X, run[i].Y, run[i + 1].X, run[i + 1].Y, w, aPolyLine, k, nullptr,
                               static_cast<int32_t>(at));
      if (k == 0) {
        // The polygons do not fit the buffer: nothing usable was made.
        allPointsNum = 0;
        allPolyStartIndexes.assign(1, aStartID);
        aDynIslandHoles.assign(1, ihIsland);
        return false;
      }
      allPolyStartIndexes.push_back(static_cast<int32_t>(at));
      aDynIslandHoles.push_back(ihIsland);
      at += k;
    }
    // The count covers all segment polygons from aStartID, no longer the centre-line points.
    allPointsNum = static_cast<int32_t>(at - aStartID);
  }
  // True when more than one point was produced.
  return allPointsNum > 1;
}

// ---------------------------------------------------------------- line-curve lists

bool TVectShapeDecoder::MixPolyXXXToOnePolyXXX(const lumitra::TLineCurveList& aList, TValueUnit aDataUnit,
                                               TConstFPoints& aConstFPoints, int32_t& allPointsNum) {
  allPointsNum = 0;
  // An empty list gives no points.
  if (aList.IsEmpty()) return false;
  FlattenMixList(aList, aDataUnit, aConstFPoints, 0, allPointsNum);
  // True only when at least three points were flattened.
  return allPointsNum > 2;
}
