// Line and arc chains closed into mixed polygons, polygon and poly-line
// conversions, group extraction and sorting, arcs fitted to point lists and
// the object order inside boolean layers.
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Format.h"
#include "M2dQueryer.h"
#include "M2dVectorFitter.h"
#include "UserInteraction.h"
#include "UtyDataManager.h"
#include "VectEditor.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectSymbolFields.h"

namespace {

using Q = TM2dQueryer;
using VM = TVectManager;

// Returns the layer aLyr of step aStep, or null when either index is negative or past the end;
// each editor entry below starts with it, so bad indices end the call without any change.
TVectLayer* StepLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  if (aStep < 0 || static_cast<std::size_t>(aStep) >= aVectCam.CamSteps.size()) return nullptr;
  TDynVectLayers& layers = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers;
  if (aLyr < 0 || static_cast<std::size_t>(aLyr) >= layers.size()) return nullptr;
  return &layers[static_cast<std::size_t>(aLyr)];
}

// Where a line or arc object starts and ends.
TFPoint StartOf(const TVectObject& aObj) { return lumitra::ObjectFirstPoint(aObj); }
// A shape's end is its placement point oCXY, the same point the chain conversion gives a converted
// shape; a type outside the three cases gives a default point.
TFPoint EndOf(const TVectObject& aObj) {
  switch (aObj.ObjType) {
    case otShape:
      return aObj.Shape().oCXY;
    case otLine:
      return aObj.Line().oLineEXY;
    case otArc:
      return aObj.Arc().oArcEnd;
  }
  return TFPoint{};
}

// True only when aSymb has a member list and that list holds at least one symbol.
bool HasMembers(TVectSymbol& aSymb) {
  const lumitra::TVectSymbolList* members = lumitra::GroupMembers(aSymb);
  return members && !members->IsEmpty();
}

// Plain polygons become poly-lines and mixed polygons become mixed poly-lines, at every depth of
// nested groups; other symbol types are left as they are.
void PolygonsToPolyLines(TVectSymbol& aSymb) {
  if (aSymb.srSymbTp == stPolygon) aSymb.srSymbTp = stPolyLine;
  else if (aSymb.srSymbTp == stMixPolygon) aSymb.srSymbTp = stMixPolyLine;
  else if (aSymb.srSymbTp == stSymbolGroup)
    for (TVectSymbol& m : aSymb.Group().SymbolGrp) PolygonsToPolyLines(m);
}

// A poly-line counts as closed when its first point equals its last and it has more than two
// points; a mixed poly-line only needs its first item's start to equal its last item's end, so a
// single item can qualify.
void ClosedPolyLinesToPolygons(TVectSymbol& aSymb) {
  if (aSymb.srSymbTp == stMixPolyLine) {
    const lumitra::TLineCurveList& items = aSymb.MixList().MixPoly;
    if (items.IsEmpty()) return;
    TFPoint s, e;
    TVectQueryer::GetTLineCurve_StartXY(*items.head(), s);
    TVectQueryer::GetTLineCurve_EndXY(*items.tail(), e);
    if (Q::IsEqual_TFPoint(s, e)) aSymb.srSymbTp = stMixPolygon;
  } else if (aSymb.srSymbTp == stPolyLine) {
    const lumitra::TVecPointList& pts = aSymb.PointList().Points;
    if (pts.Count() > 2 && Q::IsEqual_TFPoint(pts.head()->XY, pts.tail()->XY)) aSymb.srSymbTp = stPolygon;
  } else if (aSymb.srSymbTp == stSymbolGroup) {
    for (TVectSymbol& m : aSymb.Group().SymbolGrp) ClosedPolyLinesToPolygons(m);
  }
}

// Adds to aCount rather than resetting it; nested groups are descended into but are not counted
// themselves.
void CountLeaves(const TVectSymbol& aSymb, std::size_t& aCount) {
  for (const TVectSymbol& m : aSymb.Group().SymbolGrp) {
    if (m.srSymbTp == stSymbolGroup) CountLeaves(m, aCount);
    else ++aCount;
  }
}

// Visits leaves in the same depth-first order that CountLeaves counts them, so both agree on how
// many leaves there are.
template <class Fn>
void ForEachLeaf(const TVectSymbol& aSymb, Fn&& aFn) {
  for (const TVectSymbol& m : aSymb.Group().SymbolGrp) {
    if (m.srSymbTp == stSymbolGroup) ForEachLeaf(m, aFn);
    else aFn(m);
  }
}

// Members directly under the group are at depth 1 and each nested group adds one; only non-group
// members whose depth equals atDepth are collected, while groups are always descended into.
void CollectAtDepth(TVectSymbol& aGroup, int32_t aDepth, int32_t atDepth, lumitra::TVectSymbolList& aOut) {
  for (TVectSymbol& m : *lumitra::GroupMembers(aGroup)) {
    if (lumitra::GroupMembers(m)) CollectAtDepth(m, aDepth + 1, atDepth, aOut);
    else if (aDepth == atDepth) aOut.Add(m);
  }
}

// Collects the non-group members of the wanted polarity at any depth, and marks each added entry
// as an island.
void CollectByPolarity(TVectSymbol& aGroup, TIslandHole atIslandHole, lumitra::TVectSymbolList& aOut) {
  for (TVectSymbol& m : *lumitra::GroupMembers(aGroup)) {
    if (lumitra::GroupMembers(m)) {
      CollectByPolarity(m, atIslandHole, aOut);
    } else if (m.srIslandHole == atIslandHole) {
      aOut.Add(m)->srIslandHole = ihIsland;
    }
  }
}

// Replaces the symbol (keeping its place in any list) by a group of aMembers.
void ReplaceByGroup(TVectSymbol& aSymb, lumitra::TVectSymbolList& aMembers, const std::string& aName) {
  // The members are swapped into a fresh group before aSymb is released, then the group is
  // assigned into aSymb, so the symbol keeps its slot in whatever list holds it.
  TVectSymbol group;
  VM::Create_TVectSymbol(group, aName, stSymbolGroup, 0);
  group.Group().SymbolGrp.Swap(aMembers);
  VM::Release_TVectSymbol(aSymb);
  VM::Assign_TVectSymbol(aSymb, group, std::string(), false);
}

// Exchanges every selected object of the list with the current head (or,
// backwards, with the current tail); the nodes keep their places.
bool BringSelected(lumitra::TVectObjectList& aList, bool aToFront, bool aFirstOnly) {
  // Each selected object's contents are exchanged with whatever the end node holds at that moment,
  // so a later selected object displaces an earlier one that was moved there.
  bool exchanged = false;
  TVectObject* p = aToFront ? aList.head() : aList.tail();
  while (p) {
    // The next node is taken before any swap; links stay with their nodes, so the walk still
    // visits each node once.
    TVectObject* const following = aToFront ? p->next : p->prior;
    if (p->objStates.Contains(ssSel)) {
      TVectObject* const end = aToFront ? aList.head() : aList.tail();
      // A selected object already at the end is left in place but still counts as exchanged.
      if (p != end) std::swap(*p, *end);  // contents only: a node's links are not copied
      exchanged = true;
      if (aFirstOnly) return true;
    }
    p = following;
  }
  return exchanged;
}

bool BringSelectedInBlock(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, int32_t aBlock, bool aToFront,
                          bool aFirstOnly) {
  // Returns false for a bad step, layer or block index, or for an empty layer.
  TVectLayer* layer = StepLayer(aVectCam, aStep, aLyr);
  if (!layer || TVectQueryer::IsEmpty_TVectLayer(*layer)) return false;
  if (aBlock < 0 || static_cast<std::size_t>(aBlock) >= layer->LyrBlocks.size()) return false;
  bool exchanged = false;
  // With aFirstOnly, the walk stops at the first boolean layer in which something was exchanged.
  for (TBooleanLayer& bl : layer->LyrBlocks[static_cast<std::size_t>(aBlock)].lbBooleanLayers) {
    if (BringSelected(bl.BLyrObjects, aToFront, aFirstOnly)) {
      exchanged = true;
      if (aFirstOnly) return true;
    }
  }
  return exchanged;
}

bool BringSelectedInLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, bool aToFront, bool aFirstOnly) {
  TVectLayer* layer = StepLayer(aVectCam, aStep, aLyr);
  // Every block is handled on its own, so aFirstOnly stops the search within each block, not
  // across the whole layer.
  if (!layer || TVectQueryer::IsEmpty_TVectLayer(*layer) || layer->LyrBlocks.empty()) return false;
  bool exchanged = false;
  for (std::size_t b = 0; b < layer->LyrBlocks.size(); ++b)
    if (BringSelectedInBlock(aVectCam, aStep, aLyr, static_cast<int32_t>(b), aToFront, aFirstOnly))
      exchanged = true;
  return exchanged;
}

}  // namespace

// ---------------------------------------------------------------- chains of lines and arcs

void TVectEditor::Convert_LinesArcsObjectToMixPolygon(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  // Each boolean layer's list is walked once: a line or arc opens a chain, which grows while the
  // next non-shape object starts where the chain's last object ends. A chain of two or more that
  // returns to its first start becomes one mixed-polygon symbol. For example, line (0,0)-(4,0),
  // line (4,0)-(4,3) and arc (4,3)-(0,0) give a three-item polygon.
  TVectLayer* layer = StepLayer(aVectCam, aStep, aLyr);
  if (!layer) return;
  lumitra::TBusyCursor busy;
  int32_t total = 0;
  // The total is only used to turn the visit count into a percentage.
  TVectQueryer::GetTVectObjectCount4(aVectCam, aStep, aLyr, total);
  if (FOnOutputLogInfo)
    FOnOutputLogInfo(lumitra::Format(" [ %d / %d ] ( %d ) %s %s %s.", aStep, aLyr, total, "Lines/Arcs", "Convert To",
                                     "Polygon"));
  int32_t visited = 0;
  // Called for each object the walk visits; every 10000th visit reports the rounded percentage
  // plus one, capped at 100, so 10000 of 40000 reports 26.
  const auto count = [&] {
    ++visited;
    if (FOnRunningProgress && visited % 10000 == 0 && total > 0) {
      const double pct = std::nearbyint(static_cast<double>(visited) / total * 100.0) + 1.0;
      FOnRunningProgress(lumitra::Format("%s %s %s...", "Lines/Arcs", "Convert To", "Polygon"),
                         static_cast<std::uint8_t>(pct > 100.0 ? 100.0 : pct), nullptr);
    }
  };
  for (TLayerBlock& block : layer->LyrBlocks)
    for (TBooleanLayer& bl : block.lbBooleanLayers) {
      lumitra::TVectObjectList& list = bl.BLyrObjects;
      TVectObject* p = list.head();
      while (p) {
        count();
        if (p->ObjType == otShape) {
          p = p->next;
          continue;
        }
        TVectObject* const first = p;
        TVectObject* last = p;
        std::size_t n = 1;
        TVectObject* q = p->next;
        // A shape or a gap between points ends the chain; q is then the first object outside it.
        while (q && q->ObjType != otShape && Q::IsEqual_TFPoint(StartOf(*q), EndOf(*last))) {
          count();
          last = q;
          ++n;
          q = q->next;
        }
        // A chain also ends at the end of the list; it is closed there too.
        if (n >= 2 && Q::IsEqual_TFPoint(EndOf(*last), StartOf(*first))) {
          // The chain's first start point becomes the shape's placement, and the polygon's points
          // are stored relative to it, so the outline stays where the objects were.
          const TFPoint origin = StartOf(*first);
          TVectSymbol symb;
          VM::Create_TVectSymbol(symb, lumitra::Format("LA2MixPolygon%zu", layer->LyrVectSymbols.size()),
                                 stMixPolygon, 0);
          const auto rel = [&](const TFPoint& a) { return TFPoint{a.X - origin.X, a.Y - origin.Y}; };
          // A line adds only its start point, because the next item starts at its end; an arc
          // keeps start, end, centre and orientation.
          for (TVectObject* o = first;; o = o->next) {
            switch (o->ObjType) {
              case otLine:
                VM::Add_TLineCuveList01(symb.MixList().MixPoly, rel(o->Line().oLineSXY));
                break;
              case otArc:
                VM::Add_TLineCuveList02(symb.MixList().MixPoly, rel(o->Arc().oArcStart), rel(o->Arc().oArcEnd),
                                        rel(o->Arc().oArcCXY), o->Arc().oArcOrient);
                break;
              case otShape:
                break;
            }
            if (o == last) break;
          }
          int32_t index = -1;
          FVectManager->Add_TDynVectSymbols(layer->LyrVectSymbols, symb, &index);
          // If the symbol table gives no valid index, the chain's objects are left untouched.
          if (index >= 0) {
            first->objVectSymbId = index;
            // The first node is reused in place, keeping its position in the list; its scale, pin
            // and second point are reset, and every later chain node up to q is then deleted.
            first->ObjType = otShape;
            lumitra::TObjShape& shape = first->Shape();
            shape.oCXY = origin;
            shape.oScaleXY = TFPoint{};
            shape.oPinNo = 0;
            shape.oGXY = TFPoint{};
            while (first->next != q) list.Delete(first->next);
          }
        }
        // Resuming at q skips the chain's members whether or not they were converted, so objects
        // of an open chain never start a new chain.
        p = q;
      }
    }
  // An empty message with 0 clears the progress display.
  if (FOnRunningProgress) FOnRunningProgress(std::string(), 0, nullptr);
}

// ---------------------------------------------------------------- polygons and poly-lines

void TVectEditor::Convert_PolygonToPolyLine(TVectSymbol& aSymb) {
  // Only plain polygons change here; mixed polygons are left as they are, unlike in the layer-wide
  // conversion.
  if (TVectQueryer::IsEmpty_TVectSymbol(aSymb)) return;
  if (aSymb.srSymbTp == stPolygon) {
    aSymb.srSymbTp = stPolyLine;
  } else if (lumitra::TVectSymbolList* members = lumitra::GroupMembers(aSymb)) {
    for (TVectSymbol& m : *members) Convert_PolygonToPolyLine(m);
  }
}

void TVectEditor::Convert_XXXPolygonToXXXPolyLine(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  TVectLayer* layer = StepLayer(aVectCam, aStep, aLyr);
  if (!layer || TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return;
  // Only the layer's symbol table changes; the objects keep their symbol indices.
  for (TVectSymbol& s : layer->LyrVectSymbols) PolygonsToPolyLines(s);
}

void TVectEditor::Convert_XXXPolylineToXXXPolygon(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  TVectLayer* layer = StepLayer(aVectCam, aStep, aLyr);
  if (!layer || TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return;
  // Types change only for symbols that close, as ClosedPolyLinesToPolygons decides; open ones stay
  // poly-lines.
  for (TVectSymbol& s : layer->LyrVectSymbols) ClosedPolyLinesToPolygons(s);
}

// ---------------------------------------------------------------- groups

void TVectEditor::Convert_SymbolGroupToVectLayer(const TVectSymbol& aSymb, TVectLayer& aVectLyr) {
  if (aSymb.srSymbTp != stSymbolGroup || TVectQueryer::IsEmpty_TVectSymbol(aSymb)) return;
  // The members are appended to the layer's table (free slots are reused):
  // the symbols already there stay, with the objects that point at them.
  std::size_t leaves = 0;
  // The leaf count only sizes the reservation, so the table is not regrown while leaves are added.
  CountLeaves(aSymb, leaves);
  aVectLyr.LyrVectSymbols.reserve(aVectLyr.LyrVectSymbols.size() + leaves);
  ForEachLeaf(aSymb, [&](const TVectSymbol& m) {
    TVectObject obj;
    obj.Shape().oCXY = TFPoint{};
    // Each leaf becomes its own object placed at the origin: islands are added with baOr and every
    // other polarity with baNot.
    FVectManager->Add_TVectObject01(aVectLyr, m, obj, m.srIslandHole == ihIsland ? baOr : baNot, nullptr);
  });
}

void TVectEditor::ExtractData_StSymbolGroup(TVectSymbol& aSymb, int32_t atDepth) {
  // A negative depth is ignored; depth 0 matches nothing, because the top members are at depth 1.
  if (!HasMembers(aSymb) || atDepth < 0) return;
  lumitra::TVectSymbolList found;
  // For example, atDepth 2 collects the leaves of groups that sit directly under aSymb.
  CollectAtDepth(aSymb, 1, atDepth, found);
  // When no leaf sits at that depth, aSymb keeps its members unchanged.
  if (!found.IsEmpty()) ReplaceByGroup(aSymb, found, std::string());
}

void TVectEditor::ExtractData_StSymbolGroup01(TVectSymbol& aSymb, TIslandHole atIslandHole) {
  if (!HasMembers(aSymb)) return;
  lumitra::TVectSymbolList found;
  // Every matching leaf is collected flat, whatever group it sat in, and is marked an island.
  CollectByPolarity(aSymb, atIslandHole, found);
  if (!found.IsEmpty()) ReplaceByGroup(aSymb, found, "symbGrp_island");
  // Called with no output pointers, whether or not aSymb was replaced.
  TVectQueryer::GetMinMax_TVectSymbol01(aSymb, uInch, nullptr, nullptr, nullptr);
}

void TVectEditor::SortIncY_TVectSymbol(TVectSymbol& aSymb) {
  if (aSymb.srSymbTp != stSymbolGroup || TVectQueryer::IsEmpty_TVectSymbol(aSymb)) return;
  lumitra::TVectSymbolList& members = aSymb.Group().SymbolGrp;
  // Nested groups are ordered before their parent; members are then ordered by the top of their
  // stored srMinMax, smallest first, and that box is not recomputed here.
  for (TVectSymbol& m : members)
    if (m.srSymbTp == stSymbolGroup) SortIncY_TVectSymbol(m);
  TUtyDataManager::IncSortDataByDoubleMember_LinkList(members,
                                                      [](const TVectSymbol& s) { return s.srMinMax.Top; });
}

// ---------------------------------------------------------------- arcs fitted to points

bool TVectEditor::FitLinesAndArcs(const TVecPoint* aPointHead, const TVecPoint* aPointTail, double aArcSegmentL,
                                  lumitra::TLineCurveList& nLineArcs, int32_t* pPointNum) {
  // An empty point list leaves nLineArcs and the point count untouched.
  if (!aPointHead) return false;
  if (pPointNum) Q::GetTVecPointsNum(aPointHead, aPointTail, *pPointNum);
  // Earlier contents are always dropped, so the result holds only arcs fitted on this call.
  VM::Release_TLineCurveList(nLineArcs);
  // A run is fitted with FitArc and kept only when its error is below aArcSegmentL; runs that do
  // not fit add nothing.
  const auto fit = [&](const TVecPoint* from, const TVecPoint* to) {
    TFPoint s, e, c;
    TRotateOrient orient = oCCW;
    double err = 0.0;
    if (TM2dVectorFitter::FitArc(from, to, 1.0, s, e, c, orient, &err) && err < aArcSegmentL)
      VM::Add_TLineCuveList02(nLineArcs, s, e, c, orient);
  };
  const TVecPoint* runStart = aPointHead;
  const TVecPoint* prev = aPointHead;
  // A run breaks wherever two neighbours differ by more than aArcSegmentL in X or in Y. With 0.5,
  // X values 0, 0.2, 0.4, 2.0, 2.2 give runs 0–0.4 and 2.0–2.2; the walk stops after aPointTail.
  for (const TVecPoint* p = aPointHead->next; p && prev != aPointTail; p = p->next) {
    if (std::fabs(p->XY.X - prev->XY.X) > aArcSegmentL || std::fabs(p->XY.Y - prev->XY.Y) > aArcSegmentL) {
      fit(runStart, prev);
      runStart = p;
    }
    prev = p;
  }
  // The last run has no break after it and is fitted here.
  fit(runStart, prev);
  // True only when at least one run produced an arc.
  return !nLineArcs.IsEmpty();
}

// ---------------------------------------------------------------- object order

bool TVectEditor::SelectedTVectObject_BringToFront0(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, int32_t aBlock,
                                                    bool aFirstSelectedOnly) {
  // The 0 variants act on one block; the 1 variants below act on every block of the layer.
  return BringSelectedInBlock(aVectCam, aStep, aLyr, aBlock, true, aFirstSelectedOnly);
}

bool TVectEditor::SelectedTVectObject_BringToBack0(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, int32_t aBlock,
                                                   bool aLastSelectedOnly) {
  return BringSelectedInBlock(aVectCam, aStep, aLyr, aBlock, false, aLastSelectedOnly);
}

bool TVectEditor::SelectedTVectObject_BringToFront1(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                    bool aFirstSelectedOnly) {
  return BringSelectedInLayer(aVectCam, aStep, aLyr, true, aFirstSelectedOnly);
}

bool TVectEditor::SelectedTVectObject_BringToBack1(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                   bool aLastSelectedOnly) {
  return BringSelectedInLayer(aVectCam, aStep, aLyr, false, aLastSelectedOnly);
}
