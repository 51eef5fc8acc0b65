// Polygon splitting: polygon symbols rewritten in place as groups of convex
// pieces or of pieces with a vertex limit. The geometry is the kernel's;
// this decides which symbols are rewritten and how the pieces are stored.
#include <algorithm>

#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "UserInteraction.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"

namespace {

// Convex cuts into convex pieces; MaxPoints cuts into pieces of at most aMaxPointNum vertices.
enum class TSplitKind { Convex, MaxPoints };

// The run 0 .. aPtNum - 1 of the shared buffer cut into pieces; with more
// than one piece the symbol becomes a group of them under its old name,
// keeping its hole flag, rotation and line width (the pieces are islands
// of the group: a hole group turns them all into holes). The node keeps
// its list links.
void ReplaceByPieces(TVectSymbol& aSymbol, int32_t aPtNum, TSplitKind aKind, int32_t aMaxPointNum) {
  // Fewer than three points form no polygon, and the symbol stays as it is.
  if (aPtNum < 3) return;
  TDynDynFPoints pieces;
  // The points come from the shared buffer that the caller filled just before, so nothing may
  // refill that buffer between the fill and this read.
  TConstFPoints& buf = SharedFPoints();
  switch (aKind) {
    case TSplitKind::Convex:
      TM2dPolygonManager::PolygonToConvexPolygons(buf, 0, aPtNum - 1, pieces);
      break;
    case TSplitKind::MaxPoints:
      TM2dPolygonManager::PolygonSplit(buf, 0, aPtNum - 1, aMaxPointNum, pieces);
      break;
  }
  // With one piece or none, the symbol is left unchanged.
  if (pieces.size() <= 1) return;
  TVectSymbol group;
  // A symbol without a name gives the group an empty name.
  TVectManager::Create_TVectSymbol(group, aSymbol.srName.value_or(std::string()), stSymbolGroup, 0);
  group.srIslandHole = aSymbol.srIslandHole;
  group.srDeg = aSymbol.srDeg;
  group.srLineWidth = aSymbol.srLineWidth;
  for (const TDynFPoints& piece : pieces) {
    TVectSymbol member;
    // Pieces are unnamed polygons with default flags; the group's own hole flag decides their
    // polarity.
    TVectManager::Create_TVectSymbol(member, "", stPolygon, 0);
    for (const TFPoint& p : piece) TM2dManager::Add_VecPointList(member.PointList().Points, p.X, p.Y);
    group.Group().SymbolGrp.Add(member);
  }
  aSymbol = std::move(group);
}

// Recursive through groups; a hidden or deleted symbol returns before the refresh guard exists, so
// its extents are not touched.
void SplitSymbol(TVectSymbol& aSymbol, TSplitKind aKind, int32_t aMaxPointNum, TValueUnit aDataUnit) {
  if (aSymbol.srStates.Contains(ssHide) || aSymbol.srStates.Contains(ssDel)) return;
  // The extents are refreshed on every way out, as the caller expects them
  // to match whatever the symbol became.
  struct TRefresh {
    TVectSymbol& S;
    TValueUnit U;
    // Runs when the function leaves, after any splitting of members, so the extents match the
    // final symbol.
    ~TRefresh() { TVectQueryer::GetMinMax_TVectSymbol01(S, U, nullptr, nullptr, nullptr); }
  } refresh{aSymbol, aDataUnit};
  int32_t ptNum = 0;
  switch (aSymbol.srSymbTp) {
    case stPolygon:
      // If the conversion fails, the polygon is left as it is.
      if (TM2dManager::TVecPointListToTConstFPoints(aSymbol.PointList().Points, SharedFPoints(), ptNum))
        ReplaceByPieces(aSymbol, ptNum, aKind, aMaxPointNum);
      break;
    case stMixPolygon:
      // The mixed polygon is flattened into one point run in the shared buffer, then cut like a
      // plain polygon.
      TVectShapeDecoder::MixPolyXXXToOnePolyXXX(aSymbol.MixList().MixPoly, aDataUnit, SharedFPoints(), ptNum);
      ReplaceByPieces(aSymbol, ptNum, aKind, aMaxPointNum);
      break;
    case stIslandHoleSurface:
    case stSymbolGroup:
      // Members are rewritten in place, so each keeps its place in the list.
      for (TVectSymbol* m = aSymbol.Group().SymbolGrp.head(); m; m = m->next) {
        switch (aKind) {
          case TSplitKind::Convex:
            if (m->srSymbTp == stPolygon) SplitSymbol(*m, aKind, aMaxPointNum, aDataUnit);
            break;
          case TSplitKind::MaxPoints:
            SplitSymbol(*m, aKind, aMaxPointNum, aDataUnit);
            break;
        }
      }
      break;
    // Every other symbol type is left unchanged; naming each one keeps the switch exhaustive.
    case stNone:
    case stText:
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
    case stBSpline:
    case stBSPolyline:
    case stBSPolygon:
    case stBzCurve:
    case stBezierPolyLine:
    case stBezierPolygon:
    case stMixPolyLine:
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
}

// Sets a value for a scope and puts the old one back on every way out.
class TUnitScope {
 public:
  // The manager's data unit is switched for the scope and the saved unit is restored in the
  // destructor, also when an exception leaves.
  TUnitScope(TVectManager& aMgr, TValueUnit aUnit) : FMgr(aMgr), FOld(aMgr.DataUnit()) { FMgr.SetDataUnit(aUnit); }
  ~TUnitScope() { FMgr.SetDataUnit(FOld); }
  TUnitScope(const TUnitScope&) = delete;
  TUnitScope& operator=(const TUnitScope&) = delete;

 private:
  TVectManager& FMgr;
  TValueUnit FOld;
};

}  // namespace

void TVectManager::SplitLayerSymbols(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, bool aConvex,
                                     int32_t aMaxPointNum) {
  // Out-of-range or empty layers return before the cursor, unit or progress are touched.
  if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return;
  TVectLayer& lyr = aVectCam.CamSteps[aStep].StepLayers[aLyr];
  lumitra::TBusyCursor busy;
  // Code inside the split that reads DataUnit() sees the layer's unit.
  TUnitScope unit(*this, lyr.LyrDataUnit);
  // Ends the progress run on every way out.
  struct TEndRun {
    const TRunningProgressProc& P;
    ~TEndRun() {
      if (P) P(std::string(), 0, nullptr);
    }
  } endRun{FOnRunningProgress};
  // An empty table gives last = -1, and the loop does not run.
  const int32_t last = static_cast<int32_t>(lyr.LyrVectSymbols.size()) - 1;
  // The stride is at least 2; for 1000 symbols, last = 999 gives a stride of 9, with reports at i
  // = 0, 9, 18 and so on.
  const int32_t stride = std::max(2, last / 100);
  for (int32_t i = 0; i <= last; ++i) {
    if (FOnRunningProgress && i % stride == 0) {
      // For example, i = 500 of 1000 symbols gives 50, reported as 51.
      const double percent = lumitra::RoundHalfEven(static_cast<double>(i) / (last + 1) * 100.0) + 1.0;
      FOnRunningProgress("Splt.Plg..", static_cast<uint8_t>(std::clamp(percent, 0.0, 255.0)), nullptr);
    }
    SplitSymbol(lyr.LyrVectSymbols[i], aConvex ? TSplitKind::Convex : TSplitKind::MaxPoints, aMaxPointNum,
                lyr.LyrDataUnit);
  }
}

void TVectManager::ComplexPolygonToConvexPolygon_TVectSymbol(TVectSymbol& aSymbol, const int32_t* pMaxPointNum) {
  (void)pMaxPointNum;  // a convex split has no vertex limit
  // Uses the manager's current data unit, not any layer's.
  SplitSymbol(aSymbol, TSplitKind::Convex, 0, DataUnit());
}

void TVectManager::ComplexPolygonToConvexPolygon_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                           const int32_t* pMaxPointNum) {
  (void)pMaxPointNum;
  // The vertex limit plays no part in a convex split.
  SplitLayerSymbols(aVectCam, aStep, aLyr, true, 0);
}

void TVectManager::ComplexPolygonToConvexPolygon_TVectStep(TVectCam& aVectCam, int32_t aStep,
                                                          const int32_t* pMaxPointNum) {
  // A step index out of range returns silently.
  if (aStep < 0 || static_cast<std::size_t>(aStep) >= aVectCam.CamSteps.size()) return;
  // Each layer goes through the layer function, which skips empty layers.
  for (std::size_t l = 0; l < aVectCam.CamSteps[aStep].StepLayers.size(); ++l)
    ComplexPolygonToConvexPolygon_TVectLayer(aVectCam, aStep, static_cast<int32_t>(l), pMaxPointNum);
}

void TVectManager::ComplexPolygonToConvexPolygon_TVectCam(TVectCam& aVectCam, const int32_t* pMaxPointNum) {
  // Every step is visited in index order.
  for (std::size_t s = 0; s < aVectCam.CamSteps.size(); ++s)
    ComplexPolygonToConvexPolygon_TVectStep(aVectCam, static_cast<int32_t>(s), pMaxPointNum);
}

void TVectManager::SplitPolygon_TVectSymbol(TVectSymbol& aSymbol, int32_t aMaxPointNum) {
  // Uses the manager's current data unit for extents and flattening.
  SplitSymbol(aSymbol, TSplitKind::MaxPoints, aMaxPointNum, DataUnit());
}

void TVectManager::SplitPolygon_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, int32_t aMaxPointNum) {
  // false selects the vertex-limit split.
  SplitLayerSymbols(aVectCam, aStep, aLyr, false, aMaxPointNum);
}

void TVectManager::SplitPolygon_TVectStep(TVectCam& aVectCam, int32_t aStep, int32_t aMaxPointNum) {
  // A step index out of range returns silently.
  if (aStep < 0 || static_cast<std::size_t>(aStep) >= aVectCam.CamSteps.size()) return;
  for (std::size_t l = 0; l < aVectCam.CamSteps[aStep].StepLayers.size(); ++l)
    SplitPolygon_TVectLayer(aVectCam, aStep, static_cast<int32_t>(l), aMaxPointNum);
}

void TVectManager::SplitPolygon_TVectCam(TVectCam& aVectCam, int32_t aMaxPointNum) {
  for (std::size_t s = 0; s < aVectCam.CamSteps.size(); ++s)
    SplitPolygon_TVectStep(aVectCam, static_cast<int32_t>(s), aMaxPointNum);
}
