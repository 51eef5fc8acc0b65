// TVectManager: symbol tables and the model's linked lists.
#include <algorithm>
#include <utility>

#include "UtyDataManager.h"
#include "VectManager.h"

namespace {

// True when `p` is `aRoot` or a member, at any depth, of its group.
bool HoldsSymbol(const TVectSymbol& aRoot, const TVectSymbol* p) {
  if (&aRoot == p) return true;
  if (aRoot.Family() != lumitra::TVectSymbolFamily::Group) return false;
  for (const TVectSymbol& child : aRoot.Group().SymbolGrp)
    if (HoldsSymbol(child, p)) return true;
  return false;
}

// True when an object of the layer names symbol slot aSymbId.
bool SymbolInUse(const TVectLayer& aVectLyr, int32_t aSymbId) {
  for (const TLayerBlock& blk : aVectLyr.LyrBlocks)
    for (const TBooleanLayer& bl : blk.lbBooleanLayers)
      for (const TVectObject& obj : bl.BLyrObjects)
        if (obj.objVectSymbId == aSymbId) return true;
  return false;
}

TLineCurve NewLineCurve(TLineCurveType aType) {
  TLineCurve item;
  item.lLineType = aType;
  return item;
}

}  // namespace

// ---------------------------------------------------------------- symbol tables

bool TVectManager::Delete_TDynVectSymbols(TDynVectSymbols& aDynSymbols, int32_t aDeleteID) {
  // Negative or past-the-end ids return false without touching the table. A valid slot is released
  // in place and the vector is not shrunk, so the indices of later symbols that objects hold stay
  // the same.
  if (aDeleteID < 0 || static_cast<std::size_t>(aDeleteID) >= aDynSymbols.size()) return false;
  Release_TVectSymbol(aDynSymbols[static_cast<std::size_t>(aDeleteID)]);
  return true;
}

// ---------------------------------------------------------------- symbol lists

void TVectManager::Add_TVectSymbolList(lumitra::TVectSymbolList& aList, const TVectSymbol& aSymbol) {
  // The copy is built in a local through Assign_TVectSymbol and then moved into the list, so the
  // caller's symbol is left as it was.
  TVectSymbol copy;
  Assign_TVectSymbol(copy, aSymbol, std::string(), false);
  aList.Add(std::move(copy));
}

void TVectManager::Insert_TVectSymbolList(lumitra::TVectSymbolList& aList, TVectSymbol* pInsert,
                                          const TVectSymbol& aSymbol) {
  // As the list service inserts: into an empty list the node is appended.
  if (!pInsert || (!aList.IsEmpty() && !aList.Contains(pInsert))) return;
  TVectSymbol copy;
  Assign_TVectSymbol(copy, aSymbol, std::string(), false);
  aList.Insert(std::move(copy), pInsert);
}

// A null node returns false without calling the list service.
bool TVectManager::Delete_TVectSymbolList(lumitra::TVectSymbolList& aList, TVectSymbol* pDelete) {
  // Freeing the node frees the symbol with everything it owns.
  return pDelete && TUtyDataManager::DeleteData_LinkList(aList, pDelete);
}

void TVectManager::Reverse_TVectSymbolList(lumitra::TVectSymbolList& aList) { aList.Reverse(); }

void TVectManager::Swap_PVectSymbol(TVectSymbol* pA, TVectSymbol* pB) {
  // A null pointer, or the same node given twice, leaves both lists unchanged.
  if (!pA || !pB || pA == pB) return;
  // Exchanging a group with one of its own members would make the member
  // hold itself.
  if (HoldsSymbol(*pA, pB) || HoldsSymbol(*pB, pA)) return;
  TUtyDataManager::SwapData_LinkList(pA, pB);
}

// ---------------------------------------------------------------- object lists

void TVectManager::Add_TVectObjectList(lumitra::TVectObjectList& aList, const TVectObject& aObj) { aList.Add(aObj); }

void TVectManager::Insert_TVectObjectList(lumitra::TVectObjectList& aList, TVectObject* pInsert,
                                          const TVectObject& aObj) {
  // Only a null anchor is filtered here; no membership test is made before the call.
  if (!pInsert) return;
  TUtyDataManager::InsertData_LinkList(aList, &aObj, pInsert);
}

bool TVectManager::Delete_TVectObjectList(lumitra::TVectObjectList& aList, TVectObject* pDelete) {
  return pDelete && TUtyDataManager::DeleteData_LinkList(aList, pDelete);
}

bool TVectManager::Delete_TVectObject(TVectLayer& aVectLyr, TVectObject* pDelete) {
  if (!pDelete) return false;
  for (TLayerBlock& blk : aVectLyr.LyrBlocks)
    for (TBooleanLayer& bl : blk.lbBooleanLayers) {
      // Only the boolean layer that holds the node deletes it, so a pointer from another layer
      // matches nothing.
      if (!bl.BLyrObjects.Contains(pDelete)) continue;
      // The symbol id is read before Delete so that it is not taken from the removed object.
      const int32_t symbId = pDelete->objVectSymbId;
      bl.BLyrObjects.Delete(pDelete);
      // SymbolInUse scans every block after the removal, so a symbol shared with any other object
      // survives. Example: objects A and B both use slot 2; deleting A keeps slot 2, and deleting
      // B then releases it.
      if (!SymbolInUse(aVectLyr, symbId)) Delete_TDynVectSymbols(aVectLyr.LyrVectSymbols, symbId);
      return true;
    }
  // False when the object is in no boolean layer of aVectLyr.
  return false;
}

// ---------------------------------------------------------------- line-curve lists

void TVectManager::Add_TLineCurveList(lumitra::TLineCurveList& aList, const TLineCurve& aLineCurve) {
  aList.Add(aLineCurve);
}

void TVectManager::Add_TLineCuveList01(lumitra::TLineCurveList& aList, const TFPoint& aXY) {
  // Consecutive points are packed into polylines of at most three points. Example: P1 starts a
  // polyline, P2 and P3 fill it to lPtNum 3, and P4 starts a new one that P5 then joins. An arc or
  // Bezier at the tail also makes the next point start a new polyline.
  TLineCurve* last = aList.tail();
  if (last && last->lLineType == ltPolyLine) {
    lumitra::TLcPolyLine& item = last->PolyLine();
    if (item.lPtNum >= 0 && item.lPtNum < 3) {
      item.lPoints[static_cast<std::size_t>(item.lPtNum)] = aXY;
      ++item.lPtNum;
      return;
    }
  }
  TLineCurve item = NewLineCurve(ltPolyLine);
  item.PolyLine().lPtNum = 1;
  item.PolyLine().lPoints[0] = aXY;
  aList.Add(std::move(item));
}

void TVectManager::Add_TLineCuveList02(lumitra::TLineCurveList& aList, const TFPoint& arcSXY, const TFPoint& arcEXY,
                                       const TFPoint& arcCXY, TRotateOrient arcOrient) {
  TLineCurve item = NewLineCurve(ltArc);
  lumitra::TLcArc& arc = item.Arc();
  arc.lArcSXY = arcSXY;
  arc.lArcEXY = arcEXY;
  arc.lArcCXY = arcCXY;
  arc.lArcOrient = arcOrient;
  aList.Add(std::move(item));
}

void TVectManager::Add_TLineCuveList03(lumitra::TLineCurveList& aList, const TFPoint& aXY1, const TFPoint& aCP1,
                                       const TFPoint& aCP2, const TFPoint& aXY2) {
  TLineCurve item = NewLineCurve(ltBzCurve);
  lumitra::TLcBzCurve& bz = item.BzCurve();
  bz.lXY1 = aXY1;
  bz.lCP1 = aCP1;
  bz.lCP2 = aCP2;
  bz.lXY2 = aXY2;
  aList.Add(std::move(item));
}

void TVectManager::Delete_TLinCurveList(lumitra::TLineCurveList& aList, TLineCurve* pDelete) {
  if (pDelete) TUtyDataManager::DeleteData_LinkList(aList, pDelete);
}

void TVectManager::Reverse_TLineCurveList(lumitra::TLineCurveList& aList) {
  // The order of the items is reversed, and so is each item's own direction, so the whole path is
  // traced from its far end.
  aList.Reverse();
  for (TLineCurve& item : aList) {
    switch (item.lLineType) {
      case ltPolyLine: {
        lumitra::TLcPolyLine& p = item.PolyLine();
        // The clamp keeps the reverse inside the three-point array even if lPtNum is out of range.
        // Example: lPtNum 2 with points {A, B, C} gives {B, A, C}, and the unused third point
        // stays put.
        const int32_t n = std::clamp(p.lPtNum, 0, 3);
        std::reverse(p.lPoints.begin(), p.lPoints.begin() + n);
        break;
      }
      case ltArc: {
        lumitra::TLcArc& a = item.Arc();
        std::swap(a.lArcSXY, a.lArcEXY);
        // Only oCCW becomes oCW; every other orientation becomes oCCW.
        a.lArcOrient = a.lArcOrient == oCCW ? oCW : oCCW;
        break;
      }
      case ltBzCurve: {
        lumitra::TLcBzCurve& b = item.BzCurve();
        std::swap(b.lXY1, b.lXY2);
        // The control points are swapped together with the ends because CP1 belongs to XY1.
        // Swapping only the ends would bend the curve differently.
        std::swap(b.lCP1, b.lCP2);
        break;
      }
    }
  }
}

// ---------------------------------------------------------------- other lists

void TVectManager::Add_TBzPointList(lumitra::TBzPointList& aList, const TFPoint& aXy1, const TFPoint& aCp1,
                                    const TFPoint& aCp2, const TFPoint& aXY2) {
  TBzPoint node;
  node.XY1 = aXy1;
  node.CP1 = aCp1;
  node.CP2 = aCp2;
  node.XY2 = aXY2;
  aList.Add(std::move(node));
}

void TVectManager::Delete_TBzPointList(lumitra::TBzPointList& aList, TBzPoint* pDelete) {
  // A null node is ignored.
  if (pDelete) TUtyDataManager::DeleteData_LinkList(aList, pDelete);
}

bool TVectManager::Delete_TR2vSymbolList(lumitra::TR2vSymbolList& aList, TR2vSymbol* pDelete) {
  // A null node returns false without calling the list service.
  return pDelete && TUtyDataManager::DeleteData_LinkList(aList, pDelete);
}
