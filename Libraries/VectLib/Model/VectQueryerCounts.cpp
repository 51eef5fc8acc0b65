// TVectQueryer: counts, symbol and font lookups, widths and end points,
// object states, and whether a shape's cached box lies in a selection box.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "Format.h"
#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "M2dStepRepeater.h"
#include "VectGVariable.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectSymbolFields.h"

namespace {

using lumitra::InRange;

double Distance(const TFPoint& a, const TFPoint& b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

// Saturates a 64-bit total to the int32 range, so that 3000000000 becomes 2147483647 and the count
// cannot wrap negative; the count functions below add up in int64 and clamp only when they store
// the result.
int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Repeat counts below 0 come only from damaged data; they place nothing.
int64_t Copies(const TStepRepeat& p) {
  // Both factors are widened to 64 bits before they are multiplied, so a 100000 by 100000 entry
  // gives 10000000000 and does not overflow int32.
  return static_cast<int64_t>(std::max(p.srNX, 0)) * static_cast<int64_t>(std::max(p.srNY, 0));
}

// The three ways of counting what a block's step-and-repeat entries place.
// Count rule: one copy without entries; per entry nx * ny when both are set
// and one exceeds 1, else one.
int64_t CountRuleFactor(const TLayerBlock& aBlock) {
  // With no entries the factor is 1, never 0. For example, the entries (1,1), (3,2) and (0,5) give
  // 1 + 6 + 1 = 8. An entry with one negative count and the other above 1, such as (-2,3), passes
  // the test and adds Copies, which is 0.
  if (aBlock.lbStepRepeats.empty()) return 1;
  int64_t f = 0;
  for (const TStepRepeat& p : aBlock.lbStepRepeats)
    f += (p.srNX != 0 && p.srNY != 0 && (p.srNX > 1 || p.srNY > 1)) ? Copies(p) : 1;
  return f;
}
// Used-count rule: per entry nx * ny when both are set, else one.
int64_t UsedCountRuleFactor(const TLayerBlock& aBlock) {
  // Differs from the count rule only on entries whose counts are both nonzero and neither above 1.
  // For example, (1,1) adds 1 under both rules, but (-1,-1) adds 0 here and 1 under the count
  // rule.
  if (aBlock.lbStepRepeats.empty()) return 1;
  int64_t f = 0;
  for (const TStepRepeat& p : aBlock.lbStepRepeats) f += (p.srNX != 0 && p.srNY != 0) ? Copies(p) : 1;
  return f;
}
// Path rule: the sum of nx * ny.
int64_t PathRuleFactor(const TLayerBlock& aBlock) {
  // Entries with a zero count add nothing here, unlike the other rules, so (3,2) and (0,5) give 6
  // + 0 = 6. A block whose entries are all zero gets factor 0, while a block with no entries still
  // gets 1.
  if (aBlock.lbStepRepeats.empty()) return 1;
  int64_t f = 0;
  for (const TStepRepeat& p : aBlock.lbStepRepeats) f += Copies(p);
  return f;
}

// Sums the objects of every boolean layer in the block. Step-and-repeat is ignored here; callers
// multiply by one of the factors above.
int64_t BlockObjectCount(const TLayerBlock& aBlock) {
  int64_t n = 0;
  for (const TBooleanLayer& bl : aBlock.lbBooleanLayers) n += static_cast<int64_t>(bl.BLyrObjects.Count());
  return n;
}

}  // namespace

// ---------------------------------------------------------------- counts

void TVectQueryer::GetPointCount(const TVecPoint* aPointHead, const TVecPoint*, int32_t& aCount) {
  // Walks next links from the head until null. The unnamed tail parameter is ignored, so the count
  // always runs to the real end of the list.
  aCount = 0;
  for (const TVecPoint* p = aPointHead; p; p = p->next) ++aCount;
}

void TVectQueryer::GetTLineCurvesNum(const TLineCurve* aLineCurveStart, const TLineCurve* aLineCurveEnd,
                                     int32_t& aLineCurveNum) {
  // The end node is counted before the loop stops, so the range is inclusive. If aLineCurveEnd is
  // null or never reached, the walk runs to the end of the list, and a null start gives 0.
  aLineCurveNum = 0;
  for (const TLineCurve* p = aLineCurveStart; p; p = p->next) {
    ++aLineCurveNum;
    if (p == aLineCurveEnd) break;
  }
}

// The tail argument is ignored, as in GetPointCount, and a null head gives 0.
void TVectQueryer::GetTVectSymbolCount1(const TVectSymbol* aSymbolHead, const TVectSymbol*, int32_t& aCount) {
  aCount = 0;
  for (const TVectSymbol* p = aSymbolHead; p; p = p->next) ++aCount;
}

// The tail argument is ignored as well; the loop stops only at a null next link.
void TVectQueryer::GetTVectObjectCount1(const TVectObject* aObjsHead, const TVectObject*, int32_t& aCount) {
  aCount = 0;
  for (const TVectObject* p = aObjsHead; p; p = p->next) ++aCount;
}

void TVectQueryer::GetTR2vSymbolCount(const TR2vSymbol& aSymbol, int32_t& aCount) {
  aCount = 0;
  // A depth-first walk with an explicit stack, so deep trees cannot overflow the call stack. Every
  // node is counted, the root included. For example, a root with two children that each have one
  // child gives 5.
  std::vector<const TR2vSymbol*> pending{&aSymbol};
  while (!pending.empty()) {
    const TR2vSymbol* node = pending.back();
    pending.pop_back();
    ++aCount;
    for (const TR2vSymbol& child : node->TreeChilds) pending.push_back(&child);
  }
}

// Groups are expanded but not counted themselves; only non-group symbols are counted. A lone
// non-group symbol gives 1, and an empty group gives 0.
void TVectQueryer::GetTVectSymbolCount(const TVectSymbol& aSymbol, int32_t& aCount) {
  aCount = 0;
  std::vector<const TVectSymbol*> pending{&aSymbol};
  while (!pending.empty()) {
    const TVectSymbol* s = pending.back();
    pending.pop_back();
    if (s->Family() == lumitra::TVectSymbolFamily::Group)
      for (const TVectSymbol& member : s->Group().SymbolGrp) pending.push_back(&member);
    else
      ++aCount;
  }
}

void TVectQueryer::GetTVectSymbolCount3(const TVectLayer& aVectLayer, TDynIntegers& aSymbCounts) {
  // One zeroed slot per entry of VectSymbolTypeNames, indexed by srSymbTp. Symbol types outside
  // that range are dropped rather than written past the end.
  aSymbCounts.assign(VectSymbolTypeNames.size(), 0);
  for (const TVectSymbol& s : aVectLayer.LyrVectSymbols)
    if (InRange(static_cast<int32_t>(s.srSymbTp), aSymbCounts.size())) ++aSymbCounts[static_cast<std::size_t>(s.srSymbTp)];
}

void TVectQueryer::GetTVectObjectCount2(const TVectLayer& aVectLayer, int32_t& aCount) {
  int64_t n = 0;
  // Each block contributes its object count times its count-rule factor; for example, 4 objects
  // with factor 8 add 32. The sum stays in int64 until the final clamp.
  for (const TLayerBlock& blk : aVectLayer.LyrBlocks) n += BlockObjectCount(blk) * CountRuleFactor(blk);
  aCount = ClampToInt32(n);
}

void TVectQueryer::GetTVectObjectCount3(const TVectLayer& aVectLayer, TDynIntegers& aObjCounts) {
  // Three slots indexed by ObjType. An object whose type falls outside them is skipped, and each
  // object adds its block's factor rather than 1.
  std::vector<int64_t> n(3, 0);
  for (const TLayerBlock& blk : aVectLayer.LyrBlocks) {
    const int64_t f = CountRuleFactor(blk);
    for (const TBooleanLayer& bl : blk.lbBooleanLayers)
      for (const TVectObject& obj : bl.BLyrObjects)
        if (InRange(static_cast<int32_t>(obj.ObjType), n.size())) n[static_cast<std::size_t>(obj.ObjType)] += f;
  }
  aObjCounts.assign(3, 0);
  for (std::size_t i = 0; i < 3; ++i) aObjCounts[i] = ClampToInt32(n[i]);
}

void TVectQueryer::GetTVectObjectCount4(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr, int32_t& aCount) {
  // On an out-of-range step or layer the function returns without writing aCount, so the caller's
  // previous value stays.
  if (!InRange(aStep, aVectCam.CamSteps.size()) ||
      !InRange(aLyr, aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers.size()))
    return;
  GetTVectObjectCount2(LayerAt(aVectCam, aStep, aLyr), aCount);
}

void TVectQueryer::GetSymbolUsedCount(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                      TDynIntegers& aSymbolsUsedCount) {
  aSymbolsUsedCount.clear();
  // The output is cleared first, so an empty or invalid layer yields an empty vector rather than
  // stale counts.
  if (IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return;
  const TVectLayer& layer = LayerAt(aVectCam, aStep, aLyr);
  // One slot per symbol of the layer, indexed by objVectSymbId. Objects whose id falls outside the
  // symbol table are not counted.
  std::vector<int64_t> used(layer.LyrVectSymbols.size(), 0);
  for (const TLayerBlock& blk : layer.LyrBlocks) {
    const int64_t f = UsedCountRuleFactor(blk);
    for (const TBooleanLayer& bl : blk.lbBooleanLayers)
      for (const TVectObject& obj : bl.BLyrObjects)
        if (InRange(obj.objVectSymbId, used.size())) used[static_cast<std::size_t>(obj.objVectSymbId)] += f;
  }
  aSymbolsUsedCount.resize(used.size());
  for (std::size_t i = 0; i < used.size(); ++i) aSymbolsUsedCount[i] = ClampToInt32(used[i]);
}

// ---------------------------------------------------------------- path lengths

double TVectQueryer::GetPathLength_TVectLayer(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  if (IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return 0.0;
  double length = 0.0;
  // Each block's stored path length is scaled by the path-rule factor. For example, 12.5 with
  // entries (3,2) and (0,5) adds 12.5 * 6 = 75.
  for (const TLayerBlock& blk : LayerAt(aVectCam, aStep, aLyr).LyrBlocks)
    length += blk.lbPathLength * static_cast<double>(PathRuleFactor(blk));
  return length;
}

double TVectQueryer::GetPathLength_TVectObjects(const TVectObject* objsHead, const TVectObject* objsTail) {
  double length = 0.0;
  if (!objsHead) return length;
  // Sums the distances between the first points of consecutive objects. The loop stops on reaching
  // objsTail, so no leg leaving the tail is added. For example, first points (0,0), (3,4) and
  // (3,10) with the third as tail give 5 + 6 = 11. A null tail walks to the list end, and a tail
  // equal to the head gives 0.
  for (const TVectObject* p = objsHead; p != objsTail && p->next; p = p->next)
    length += Distance(lumitra::ObjectFirstPoint(*p->next), lumitra::ObjectFirstPoint(*p));
  return length;
}

// ---------------------------------------------------------------- lookups and end points

bool TVectQueryer::GetPointer_TVectSymbol01(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                            const std::string& sSymbolName, TVectSymbol*& pSymbol) {
  const TVectSymbol* found = nullptr;
  // The non-const overload delegates to the const search, so both share one lookup.
  const bool ok = GetPointer_TVectSymbol01(static_cast<const TVectCam&>(aVectCam), aStep, aLyr, sSymbolName, found);
  pSymbol = const_cast<TVectSymbol*>(found);  // the job is the caller's to change
  return ok;
}

bool TVectQueryer::GetPointer_TVectSymbol01(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                            const std::string& sSymbolName, const TVectSymbol*& pSymbol) {
  pSymbol = nullptr;
  // Fails for an empty layer or an empty name. Symbols whose srName is null are skipped, and the
  // first match in table order is returned.
  if (IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false) || sSymbolName.empty()) return false;
  for (const TVectSymbol& s : LayerAt(aVectCam, aStep, aLyr).LyrVectSymbols)
    if (s.srName && lumitra::SameTextAscii(*s.srName, sSymbolName)) {
      pSymbol = &s;
      return true;
    }
  return false;
}

void TVectQueryer::GetTOdbCamFont(TVectCam* pHostCam, const std::string* pFontName, TOdbCamFont*& pOdbFont) {
  const TOdbCamFont* found = nullptr;
  GetTOdbCamFont(static_cast<const TVectCam*>(pHostCam), pFontName, found);
  pOdbFont = const_cast<TOdbCamFont*>(found);  // the job is the caller's to change
}

void TVectQueryer::GetTOdbCamFont(const TVectCam* pHostCam, const std::string* pFontName,
                                  const TOdbCamFont*& pOdbFont) {
  // The output is reset first, so a null cam, a null name or no match leaves it null; the first
  // matching font wins.
  pOdbFont = nullptr;
  if (!pHostCam || !pFontName) return;
  for (const TOdbCamFont& f : pHostCam->CamFonts)
    if (lumitra::SameTextAscii(f.ofFontName, *pFontName)) {
      pOdbFont = &f;
      return;
    }
}

void TVectQueryer::GetTLineCurve_StartXY(const TLineCurve& aLineCurve, TFPoint& aXY) {
  // Unmatched line types and polylines with no points leave the result at ZeroFPoint.
  aXY = ZeroFPoint;
  switch (aLineCurve.lLineType) {
    case ltPolyLine:
      if (aLineCurve.PolyLine().lPtNum >= 1) aXY = aLineCurve.PolyLine().lPoints[0];
      break;
    case ltArc:
      aXY = aLineCurve.Arc().lArcSXY;
      break;
    case ltBzCurve:
      aXY = aLineCurve.BzCurve().lXY1;
      break;
  }
}

void TVectQueryer::GetTLineCurve_EndXY(const TLineCurve& aLineCurve, TFPoint& aXY) {
  aXY = ZeroFPoint;
  switch (aLineCurve.lLineType) {
    case ltPolyLine: {
      const lumitra::TLcPolyLine& p = aLineCurve.PolyLine();
      // An item holds at most three points, whatever its count claims.
      if (p.lPtNum >= 1) aXY = p.lPoints[static_cast<std::size_t>(std::min(p.lPtNum, 3) - 1)];
      break;
    }
    case ltArc:
      aXY = aLineCurve.Arc().lArcEXY;
      break;
    case ltBzCurve:
      aXY = aLineCurve.BzCurve().lXY2;
      break;
  }
}

// ---------------------------------------------------------------- widths

void TVectQueryer::GetTextLineWidth(const TVectCam*, const TVectSymbol& txtSymbol, const TOdbCamFont* pOdbFont,
                                    double& aCharLineW, TValueUnit) {
  // The stroke font's glyphs are in the job's unit like the text, so the
  // width is used as it is stored.
  aCharLineW = 0.002;
  if (!pOdbFont) return;
  const TVectSymbol* stroked = nullptr;
  // The loop keeps overwriting the pointer, so the last non-empty group glyph is used, not the
  // first.
  for (const TVectSymbol& glyph : pOdbFont->ofCharacters)
    if (glyph.Family() == lumitra::TVectSymbolFamily::Group && !glyph.Group().SymbolGrp.IsEmpty()) stroked = &glyph;
  if (!stroked) return;
  const double factor = txtSymbol.Family() == lumitra::TVectSymbolFamily::Text ? txtSymbol.Text().chrWFactor : 1.0;
  // Uses the line width of that glyph's first member, scaled by the text width factor. For
  // example, 0.01 with chrWFactor 1.5 gives 0.015; a non-text symbol uses factor 1.
  aCharLineW = stroked->Group().SymbolGrp.head()->srLineWidth * factor;
}

bool TVectQueryer::GetWidth_TVectSymbol(const TVectSymbol& aSymbol, double& aWidth) {
  // Line-like types report their line width, and radius-based types report twice a radius.
  // Point-list types fail when their list is empty. The types that return false leave aWidth
  // unwritten, so callers must check the result.
  switch (aSymbol.srSymbTp) {
    case stSqrLine:
    case stExtendSqrLine:
    case stRndLine:
    case stRectLine:
    case stArc:
      aWidth = aSymbol.srLineWidth;
      return true;
    case stPoint:
      aWidth = 2.0 * aSymbol.Point().ptRad;
      return true;
    case stNSidePolygon:
    case stNSideStar:
      aWidth = 2.0 * aSymbol.NSide().npRad;
      return true;
    case stSqrDonut:
    case stRndDonut:
      aWidth = 2.0 * aSymbol.Donut().donutOutRad;
      return true;
    case stEllipse:
    case stOval:
      aWidth = 2.0 * aSymbol.Ellipse().ellipseRadX;
      return true;
    case stDiamond:
    case stRect:
    case stRndRect:
      aWidth = 2.0 * aSymbol.Rect().rectRadY;
      return true;
    case stOdbRndRect:
    case stOdbChamfRect:
      aWidth = 2.0 * aSymbol.OdbRect().odbRectRadY;
      return true;
    case stFreeHand:
    case stPoints:
    case stPolyLine:
    case stPolygon:
    case stBSPolyline:
    case stBSPolygon:
      if (aSymbol.PointList().Points.IsEmpty()) return false;
      aWidth = aSymbol.srLineWidth;
      return true;
    case stMixPolyLine:
    case stMixPolygon:
      if (aSymbol.MixList().MixPoly.IsEmpty()) return false;
      aWidth = aSymbol.srLineWidth;
      return true;
    case stBezierPolyLine:
    case stBezierPolygon:
      if (aSymbol.BezierList().BzPoints.IsEmpty()) return false;
      aWidth = aSymbol.srLineWidth;
      return true;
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
      aWidth = lumitra::FirstSizeAfterCentre(aSymbol);
      return true;
    case stNone:
    case stText:
    case stBSpline:
    case stBzCurve:
    case stIslandHoleSurface:
    case stSymbolGroup:
    case stDummy1:
    case stOutSymbolLayer:
    case stBarCode:
    case stNurbPolyLine:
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
      return false;
  }
  // Reached only for a srSymbTp value that matches no listed enumerator.
  return false;
}

// ---------------------------------------------------------------- states

bool TVectQueryer::HasStates_TVectObject(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                         TShapeState aState, const TVectObjectTypes& aCheckObjTypes) {
  if (IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return false;
  // An empty type set means that every object type is checked.
  const bool anyType = aCheckObjTypes.IsEmpty();
  for (const TLayerBlock& blk : LayerAt(aVectCam, aStep, aLyr).LyrBlocks)
    for (const TBooleanLayer& bl : blk.lbBooleanLayers)
      for (const TVectObject& obj : bl.BLyrObjects)
        if ((anyType || aCheckObjTypes.Contains(obj.ObjType)) && obj.objStates.Contains(aState)) return true;
  return false;
}

bool TVectQueryer::HasSelectedObjects(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                      const TVectObjectTypes& aCheckObjTypes) {
  // A selection test is the state test with ssSel.
  return HasStates_TVectObject(aVectCam, aStep, aLyr, ssSel, aCheckObjTypes);
}

bool TVectQueryer::HasBlockStepRepeatData_TVectLayer0(const TVectLayer& aVectLyr) {
  // True when at least one block carries step-and-repeat entries, whatever their counts.
  return std::any_of(aVectLyr.LyrBlocks.begin(), aVectLyr.LyrBlocks.end(),
                     [](const TLayerBlock& b) { return !b.lbStepRepeats.empty(); });
}

bool TVectQueryer::HasBlockStepRepeatData_TVectLayer(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  if (IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return false;
  return HasBlockStepRepeatData_TVectLayer0(LayerAt(aVectCam, aStep, aLyr));
}

TBooleanMode TVectQueryer::LastBooleanMode(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  // baOr is returned both for an empty layer and, below, when there is no block or boolean layer
  // to read.
  if (IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return baOr;
  const TVectLayer& layer = LayerAt(aVectCam, aStep, aLyr);
  if (layer.LyrBlocks.empty() || layer.LyrBlocks.back().lbBooleanLayers.empty()) return baOr;
  // Only the last boolean layer of the last block decides the result.
  return layer.LyrBlocks.back().lbBooleanLayers.back().BLyrBool;
}

// ---------------------------------------------------------------- selection boxes

bool TVectQueryer::InSide_MinMax01(const TVectObject& aObj, const TVectSymbol& objSymb, const TFRect& aMinMax) {
  // Only shape objects can match; every other object type returns false.
  if (aObj.ObjType != otShape) return false;
  const TFPoint& c = aObj.Shape().oCXY;
  const TVectSymbolType tp = objSymb.srSymbTp;
  // Relies on enumerator order: every type from stFreeHand through stOutSymbolLayer, plus the two
  // NURB types, is tested by its cached box rather than by its centre.
  if ((tp >= stFreeHand && tp <= stOutSymbolLayer) || tp == stNurbPolyLine || tp == stNurbPolygon) {
    const TFRect& m = objSymb.srMinMax;
    // The cached box is stored relative to the shape centre, so it is shifted by oCXY. For
    // example, (-1,-1,1,1) at centre (5,5) becomes (4,4,6,6).
    const TFRect moved{m.Left + c.X, m.Top + c.Y, m.Right + c.X, m.Bottom + c.Y};
    return TM2dQueryer::InSideTFRect01(moved, aMinMax);
  }
  // For every other symbol type, only the centre point is tested against the box.
  return TM2dQueryer::InSideTFRect(c, aMinMax);
}
