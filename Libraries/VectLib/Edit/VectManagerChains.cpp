// Chains of touching line and arc objects: collected by a walk over the
// layer, put in order and orientation, turned into one point run or one
// mix polygon, converted layer-wide into mix polygons or offset mix
// poly-lines; and the other way round, poly-lines split into line and arc
// objects.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Format.h"
#include "M2dEditor.h"
#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "M2dShapeDecoder.h"
#include "M2dUnitSwitcher.h"
#include "UserInteraction.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

using TLineArcList = TVectManager::TLineArcList;

constexpr double ChainClosureDistance = 0.001;  // in the data's own unit
constexpr double MixPolygonSearchTolInch = 0.00001;
constexpr double BufferedSearchTolInch = 0.0005;
constexpr double BufferedMinSegLengthInch = 0.01;
constexpr int32_t ProgressStride = 10000;

bool SamePoint(const TFPoint& a, const TFPoint& b) {
  return TM2dQueryer::IsEqual_Double(a.X, b.X) && TM2dQueryer::IsEqual_Double(a.Y, b.Y);
}

double Dist(const TFPoint& a, const TFPoint& b) { return TM2dQueryer::Distance(a, b); }

bool IsLineOrArc(const TVectObject& o) { return o.ObjType == otLine || o.ObjType == otArc; }

TFPoint StartOf(const TVectObject& o) {
  switch (o.ObjType) {
    case otShape: return o.Shape().oCXY;
    case otLine: return o.Line().oLineSXY;
    case otArc: return o.Arc().oArcStart;
  }
  return TFPoint{};
}

TFPoint EndOf(const TVectObject& o) {
  switch (o.ObjType) {
    case otShape: return o.Shape().oCXY;
    case otLine: return o.Line().oLineEXY;
    case otArc: return o.Arc().oArcEnd;
  }
  return TFPoint{};
}

TRotateOrient Flipped(TRotateOrient a) { return a == oCCW ? oCW : oCCW; }

void ReverseObject(TVectObject& o) {
  switch (o.ObjType) {
    case otShape: break;
    case otLine: std::swap(o.Line().oLineSXY, o.Line().oLineEXY); break;
    case otArc:
      std::swap(o.Arc().oArcStart, o.Arc().oArcEnd);
      o.Arc().oArcOrient = Flipped(o.Arc().oArcOrient);
      break;
  }
}

// Same type and the same two ends in either order.
bool SameSegment(const TVectObject& a, const TVectObject& b) {
  if (a.ObjType != b.ObjType) return false;
  const TFPoint as = StartOf(a), ae = EndOf(a), bs = StartOf(b), be = EndOf(b);
  return (SamePoint(as, bs) && SamePoint(ae, be)) || (SamePoint(as, be) && SamePoint(ae, bs));
}

template <class F>
void ForEachObject(TVectLayer& aVectLyr, F&& f) {
  for (TLayerBlock& blk : aVectLyr.LyrBlocks)
    for (TBooleanLayer& bl : blk.lbBooleanLayers)
      for (TVectObject* p = bl.BLyrObjects.head(); p; p = p->next) f(*p);
}

double InchToLayer(double aInch, TValueUnit aUnit) {
  double v = aInch;
  TM2dUnitSwitcher::UnitSwitchFromA2B(aInch, uInch, aUnit, v);
  return v;
}

// objDummy is -1 on every object of the layer on entry and on every way out.
class TDummyMarks {
 public:
  explicit TDummyMarks(TVectLayer& aVectLyr) : FLyr(aVectLyr) { Reset(); }
  ~TDummyMarks() { Reset(); }
  TDummyMarks(const TDummyMarks&) = delete;
  TDummyMarks& operator=(const TDummyMarks&) = delete;

 private:
  void Reset() {
    ForEachObject(FLyr, [](TVectObject& o) { o.objDummy = -1; });
  }
  TVectLayer& FLyr;
};

// ssUsed is a scratch mark of the layer conversions: cleared on every
// object (frozen ones too, or they would stay marked) on entry and exit.
class TUsedMarks {
 public:
  explicit TUsedMarks(TVectLayer& aVectLyr) : FLyr(aVectLyr) { Clear(); }
  ~TUsedMarks() { Clear(); }
  TUsedMarks(const TUsedMarks&) = delete;
  TUsedMarks& operator=(const TUsedMarks&) = delete;

 private:
  void Clear() {
    ForEachObject(FLyr, [](TVectObject& o) { o.objStates.Exclude(ssUsed); });
  }
  TVectLayer& FLyr;
};

class TUnitScope {
 public:
  TUnitScope(TVectManager& aMgr, TValueUnit aUnit) : FMgr(aMgr), FOld(aMgr.DataUnit()) { FMgr.SetDataUnit(aUnit); }
  ~TUnitScope() { FMgr.SetDataUnit(FOld); }
  TUnitScope(const TUnitScope&) = delete;
  TUnitScope& operator=(const TUnitScope&) = delete;

 private:
  TVectManager& FMgr;
  TValueUnit FOld;
};

class TEndRun {
 public:
  explicit TEndRun(const TRunningProgressProc& aProc) : FProc(aProc) {}
  ~TEndRun() {
    if (FProc) FProc(std::string(), 0, nullptr);
  }
  TEndRun(const TEndRun&) = delete;
  TEndRun& operator=(const TEndRun&) = delete;

 private:
  const TRunningProgressProc& FProc;
};

void ReportProgress(const TRunningProgressProc& aProc, const char* aWhat, const char* aInto, int32_t n,
                    int32_t aCount) {
  if (!aProc || n % ProgressStride != 0) return;
  const double percent =
      aCount > 0 ? lumitra::RoundHalfEven(static_cast<double>(n) / aCount * 100.0) + 1.0 : 1.0;
  aProc(lumitra::Format("%s %s %s...", aWhat, "Convert To", aInto),
        static_cast<uint8_t>(std::clamp(percent, 0.0, 255.0)), nullptr);
}

// The ends of a layer's line and arc objects on a grid of cells twice as
// wide as the search tolerance: an end within the tolerance of a point lies
// in the point's own cell or one of the eight around it, so a step of a walk
// looks at a few objects instead of the whole layer. The cells are numbered
// exactly over the whole range of doubles (see CellNumber), so drawings far
// from the origin or in fine units get as many cells as near ones. The index
// numbers the line and arc objects in layer order and keeps that number in
// objDummy (the caller resets objDummy afterwards); the objects must not be
// added or removed while it lives, and an object the caller deletes is told
// to the index (Delete). The cells are one sorted array of object numbers,
// found through an open-addressing table, and the ends are kept beside them,
// so that a step touches the objects it takes and no other.
class TEndPointIndex {
 public:
  TEndPointIndex(TVectLayer& aVectLyr, double aTol) : FTol(aTol), FCell(aTol > 0.0 ? 2.0 * aTol : 1e-12) {
    std::vector<std::pair<TCell, int32_t>> entries;
    ForEachObject(aVectLyr, [&](TVectObject& o) {
      if (!IsLineOrArc(o)) return;
      const int32_t i = static_cast<int32_t>(FObjects.size());
      o.objDummy = i;
      FObjects.push_back(&o);
      FEnds.push_back({StartOf(o), EndOf(o)});
      FDeleted.push_back(o.objStates.Contains(ssDel) ? 1 : 0);
      TCell c1, c2;
      const bool has1 = CellOf(StartOf(o), c1), has2 = CellOf(EndOf(o), c2);
      if (has1) entries.emplace_back(c1, i);
      if (has2 && (!has1 || !(c2 == c1))) entries.emplace_back(c2, i);
    });
    FWalk.assign(FObjects.size(), 0);
    // Each cell lists its objects in layer order.
    std::sort(entries.begin(), entries.end());
    FCellObjects.reserve(entries.size());
    for (const auto& e : entries) FCellObjects.push_back(e.second);
    std::size_t cells = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) cells += k == 0 || !(entries[k].first == entries[k - 1].first);
    std::size_t capacity = 16;
    while (capacity < 2 * cells) capacity *= 2;
    FMask = capacity - 1;
    FSlots.assign(capacity, TSlot{});
    for (std::size_t k = 0; k < entries.size();) {
      std::size_t e = k;
      while (e < entries.size() && entries[e].first == entries[k].first) ++e;
      std::size_t at = Hash(entries[k].first) & FMask;
      while (FSlots[at].Begin != FSlots[at].End) at = (at + 1) & FMask;
      FSlots[at] = {entries[k].first, static_cast<uint32_t>(k), static_cast<uint32_t>(e)};
      k = e;
    }
  }

  // Starts a new walk: no object is taken by it yet.
  void NewWalk() { ++FWalkNo; }
  void Take(const TVectObject& o) { FWalk[static_cast<std::size_t>(o.objDummy)] = FWalkNo; }
  void Delete(const TVectObject& o) { FDeleted[static_cast<std::size_t>(o.objDummy)] = 1; }

  // The first object in layer order, neither deleted nor taken by this
  // walk, with an end within the tolerance of aCur (its start tried first);
  // aNext becomes its other end.
  TVectObject* Next(const TFPoint& aCur, TFPoint& aNext) const {
    TCell c;
    if (!CellOf(aCur, c)) return nullptr;
    int32_t best = -1;
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        const TSlot* cell = Find(TCell{c.X + dx, c.Y + dy});
        if (!cell) continue;
        for (uint32_t k = cell->Begin; k < cell->End; ++k) {
          const int32_t i = FCellObjects[k];
          if (best >= 0 && i >= best) break;
          const auto u = static_cast<std::size_t>(i);
          if (FWalk[u] == FWalkNo || FDeleted[u]) continue;
          // The ends as they were when the index was made: a chain may
          // have turned an object since, which swaps them but keeps both.
          if (Dist(FEnds[u].first, aCur) <= FTol || Dist(FEnds[u].second, aCur) <= FTol) best = i;
        }
      }
    if (best < 0) return nullptr;
    TVectObject* p = FObjects[static_cast<std::size_t>(best)];
    aNext = Dist(StartOf(*p), aCur) <= FTol ? EndOf(*p) : StartOf(*p);
    return p;
  }

 private:
  struct TCell {
    int64_t X = 0, Y = 0;
    bool operator==(const TCell& o) const { return X == o.X && Y == o.Y; }
    bool operator<(const TCell& o) const { return X < o.X || (X == o.X && Y < o.Y); }
  };
  struct TSlot {
    TCell Cell;
    uint32_t Begin = 0, End = 0;  // the cell's range of FCellObjects; empty: a free slot
  };

  static std::size_t Hash(const TCell& c) {
    uint64_t k = static_cast<uint64_t>(c.X) * 0x9e3779b97f4a7c15ULL ^ static_cast<uint64_t>(c.Y);
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return static_cast<std::size_t>(k);
  }
  const TSlot* Find(const TCell& aCell) const {
    for (std::size_t at = Hash(aCell) & FMask;; at = (at + 1) & FMask) {
      const TSlot& s = FSlots[at];
      if (s.Begin == s.End) return nullptr;
      if (s.Cell == aCell) return &s;
    }
  }
  // The cell number of q = v / FCell along one axis: floor(q) while whole
  // numbers are exact doubles; beyond 2^53, where every double is a whole
  // number, the count of doubles past 2^53, so that next doubles are next
  // cells. Two values within the tolerance (half a cell) get numbers at
  // most one apart over the whole range, infinities included.
  static int64_t CellNumber(double q) {
    constexpr double Exact = 9007199254740992.0;  // 2^53
    if (std::fabs(q) < Exact) return static_cast<int64_t>(std::floor(q));
    const int64_t far = static_cast<int64_t>(std::bit_cast<uint64_t>(std::fabs(q)) - std::bit_cast<uint64_t>(Exact)) +
                        (int64_t{1} << 53);
    return q < 0 ? -far : far;
  }
  bool CellOf(const TFPoint& p, TCell& aCell) const {
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
    aCell = {CellNumber(p.X / FCell), CellNumber(p.Y / FCell)};
    return true;
  }

  double FTol;
  double FCell;
  std::vector<TVectObject*> FObjects;
  std::vector<std::pair<TFPoint, TFPoint>> FEnds;
  std::vector<uint8_t> FDeleted;
  std::vector<int32_t> FCellObjects;
  std::vector<TSlot> FSlots;
  std::size_t FMask = 0;
  std::vector<uint32_t> FWalk;
  uint32_t FWalkNo = 1;
};

// The walk of the chain through aFirst, through the index of the layer's
// ends. aVisited receives every object the walk reached, aFirst included.
void WalkChain(TEndPointIndex& aIndex, TVectObject& aFirst, const TFPoint& stXY, TLineArcList& aLineArcList,
               bool aAddVariant, TLineArcList& aVisited) {
  aIndex.NewWalk();
  aIndex.Take(aFirst);
  if (aAddVariant && Dist(StartOf(aFirst), stXY) > Dist(EndOf(aFirst), stXY)) ReverseObject(aFirst);
  aVisited.assign(1, &aFirst);

  // A loop, not a recursion: a long rout path must not exhaust the stack.
  std::vector<TVectObject*> front;  // the end-side run, nearest first
  std::vector<TVectObject*> back;   // the start-side run, nearest first
  for (int side = 0; side < 2; ++side) {
    TFPoint cur = side == 0 ? StartOf(aFirst) : EndOf(aFirst);
    std::vector<TVectObject*>& run = side == 0 ? back : front;
    const TVectObject* lastPut = nullptr;
    TFPoint next;
    while (TVectObject* p = aIndex.Next(cur, next)) {
      aIndex.Take(*p);
      aVisited.push_back(p);
      if (!(aAddVariant && lastPut && SameSegment(*p, *lastPut))) {
        run.push_back(p);
        lastPut = p;
      }
      cur = next;
    }
  }
  aLineArcList.clear();
  aLineArcList.insert(aLineArcList.end(), front.rbegin(), front.rend());
  aLineArcList.push_back(&aFirst);
  aLineArcList.insert(aLineArcList.end(), back.begin(), back.end());
}

bool ContinuedLines(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, const TFPoint& stXY,
                    const TShapeStates& aStates, TLineArcList& aLineArcList, double aTolerance_Inch,
                    bool aAddVariant) {
  TVectLayer* lyr = FindLayer(aVectCam, aStep, aLyr);
  if (!lyr) return false;
  aLineArcList.clear();
  lumitra::TBusyCursor busy;
  TDummyMarks marks(*lyr);
  const double tol = InchToLayer(aTolerance_Inch, lyr->LyrDataUnit);

  TVectObject* first = nullptr;
  TVectObjectTypes types;
  types.Include(otLine);
  types.Include(otArc);
  if (!TVectQueryer::GetPointer_TVectObject(*lyr, stXY, first, tol, nullptr, nullptr, types, nullptr) || !first ||
      !IsLineOrArc(*first))
    return false;

  TLineArcList visited;
  TEndPointIndex index(*lyr, tol);
  WalkChain(index, *first, stXY, aLineArcList, aAddVariant, visited);
  for (TVectObject* p : visited) {
    if (aAddVariant)
      p->objStates += aStates;
    else
      p->objStates -= aStates;
  }
  if (aAddVariant) TVectManager::LineArcObjectListStartEndReOrder(aLineArcList);
  return visited.size() > 1;
}

// The placed shape object of a converted chain: all fields zero, in block
// aBlock with the boolean mode of the boolean layer being visited.
// aFreeSlotFrom carries the search for a free symbol slot from one chain
// to the next (a conversion frees no slot).
void AddChainObject(TVectManager& aMgr, TVectLayer& aVectLyr, TVectSymbol& aSymb, int32_t aBlock,
                    TBooleanMode aMode, std::size_t& aFreeSlotFrom) {
  TVectQueryer::GetMinMax_TVectSymbol01(aSymb, aVectLyr.LyrDataUnit, nullptr, nullptr, nullptr);
  TVectObject obj;
  aMgr.Add_TVectObject01(aVectLyr, aSymb, obj, aMode, &aBlock, &aFreeSlotFrom);
}

// Walks every line or arc that starts a new chain, block by block and
// boolean layer by boolean layer. New objects that the visitor appends
// (shapes) are passed over; the boolean layers are taken by index because
// adding may open a new one.
template <class F>
void ForEachChainStart(TVectLayer& aVectLyr, F&& f) {
  int32_t n = 0;
  for (std::size_t bi = 0; bi < aVectLyr.LyrBlocks.size(); ++bi)
    for (std::size_t li = 0; li < aVectLyr.LyrBlocks[bi].lbBooleanLayers.size(); ++li) {
      const TBooleanMode mode = aVectLyr.LyrBlocks[bi].lbBooleanLayers[li].BLyrBool;
      for (TVectObject* p = aVectLyr.LyrBlocks[bi].lbBooleanLayers[li].BLyrObjects.head(); p; p = p->next, ++n)
        f(*p, static_cast<int32_t>(bi), mode, n);
    }
}

}  // namespace

// ------------------------------------------------------------ chain lists

bool TVectManager::LineArcObjectListToTDynFPoints(const TLineArcList& aLineArcLst, TDynFPoints& aDynFPts) {
  aDynFPts.clear();
  if (aLineArcLst.empty()) return false;
  TConstFPoints& buf = SharedFPoints();
  std::vector<TFPoint> pts;
  for (TVectObject* o : aLineArcLst) {
    if (!o || !IsLineOrArc(*o)) continue;
    if (o->ObjType == otLine) {
      const TFPoint s = o->Line().oLineSXY, e = o->Line().oLineEXY;
      if (pts.empty()) {
        pts.push_back(s);
        pts.push_back(e);
        continue;
      }
      if (pts.size() == 2 && Dist(pts[0], s) + Dist(pts[0], e) < Dist(pts[1], s) + Dist(pts[1], e))
        std::swap(pts[0], pts[1]);
      const TFPoint P = pts.back();
      if (SamePoint(s, P)) {
        pts.push_back(e);
      } else if (SamePoint(e, P)) {
        pts.push_back(s);
      } else if (Dist(P, s) < Dist(P, e)) {
        pts.push_back(s);
        pts.push_back(e);
      } else {
        pts.push_back(e);
        pts.push_back(s);
      }
      continue;
    }
    const lumitra::TObjArc& a = o->Arc();
    // A list that begins with an arc has no point to orient it against:
    // the arc is taken in its own sense.
    const bool forward = pts.empty() || Dist(pts.back(), a.oArcStart) < Dist(pts.back(), a.oArcEnd);
    int32_t num = 0;
    if (forward)
      FShapeDecoder->ArcToPolyLine02(a.oArcCXY, a.oArcStart, a.oArcEnd, a.oArcOrient, buf, 0, num);
    else
      FShapeDecoder->ArcToPolyLine02(a.oArcCXY, a.oArcEnd, a.oArcStart, Flipped(a.oArcOrient), buf, 0, num);
    for (int32_t k = 0; k < num; ++k) {
      // The joint with the piece before is written once.
      if (k == 0 && !pts.empty() && SamePoint(pts.back(), buf[0])) continue;
      pts.push_back(buf[k]);
    }
  }
  aDynFPts = std::move(pts);
  return aDynFPts.size() >= 2;
}

void TVectManager::LineArcObjectListStartEndReOrder(const TLineArcList& aLineArcLst) {
  if (aLineArcLst.size() < 2) return;
  TVectObject* prev = nullptr;
  for (std::size_t i = 0; i < aLineArcLst.size(); ++i) {
    TVectObject* cur = aLineArcLst[i];
    if (!cur || !IsLineOrArc(*cur)) continue;
    if (!prev) {
      prev = cur;
      continue;
    }
    if (i == 1) {
      const double A = Dist(EndOf(*prev), StartOf(*cur)) + Dist(EndOf(*prev), EndOf(*cur));
      const double B = Dist(StartOf(*prev), StartOf(*cur)) + Dist(StartOf(*prev), EndOf(*cur));
      if (B < A) ReverseObject(*prev);
    }
    const TFPoint pe = EndOf(*prev);
    if (cur->ObjType == otLine) {
      if (SamePoint(StartOf(*cur), pe)) {
      } else if (SamePoint(EndOf(*cur), pe)) {
        ReverseObject(*cur);
      } else if (Dist(pe, StartOf(*cur)) >= Dist(pe, EndOf(*cur))) {
        ReverseObject(*cur);
      }
    } else if (Dist(pe, StartOf(*cur)) >= Dist(pe, EndOf(*cur))) {
      ReverseObject(*cur);
    }
    prev = cur;
  }
}

bool TVectManager::LineArcObjectListToMixPolygon(TLineArcList& aLineArcLst, TVectSymbol& aSymb,
                                                 bool aReOderLineArcStartEnd, bool aContinueIfNotHeadTailConnected,
                                                 const std::string& sName) {
  Release_TVectSymbol(aSymb);
  std::erase_if(aLineArcLst, [](const TVectObject* o) {
    return !o || (o->ObjType == otLine && SamePoint(o->Line().oLineSXY, o->Line().oLineEXY));
  });
  if (aLineArcLst.size() <= 1) return false;
  Create_TVectSymbol(aSymb, sName.empty() ? std::string("mxPlg") : sName, stMixPolygon, 0);
  if (aReOderLineArcStartEnd) LineArcObjectListStartEndReOrder(aLineArcLst);
  const TFPoint first = StartOf(*aLineArcLst.front());
  if (!aContinueIfNotHeadTailConnected && Dist(first, EndOf(*aLineArcLst.back())) >= ChainClosureDistance)
    return false;
  lumitra::TLineCurveList& items = aSymb.MixList().MixPoly;
  for (const TVectObject* o : aLineArcLst) {
    switch (o->ObjType) {
      case otShape: break;
      case otLine:
        Add_TLineCuveList01(items, o->Line().oLineSXY);
        Add_TLineCuveList01(items, o->Line().oLineEXY);
        break;
      case otArc:
        Add_TLineCuveList02(items, o->Arc().oArcStart, o->Arc().oArcEnd, o->Arc().oArcCXY, o->Arc().oArcOrient);
        break;
    }
    if (SamePoint(EndOf(*o), first)) break;
  }
  return aSymb.srSymbTp != stNone;
}

// ------------------------------------------------------------ chain collection

bool TVectManager::AddObjectStates_ContinuedLines(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                  const TFPoint& stXY, const TShapeStates& aStates,
                                                  TLineArcList& aLineArcList, double aTolerance_Inch) {
  return ContinuedLines(aVectCam, aStep, aLyr, stXY, aStates, aLineArcList, aTolerance_Inch, true);
}

bool TVectManager::DelObjectStates_ContinuedLines(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                  const TFPoint& stXY, const TShapeStates& aStates,
                                                  TLineArcList& aLineArcList, double aTolerance_Inch) {
  return ContinuedLines(aVectCam, aStep, aLyr, stXY, aStates, aLineArcList, aTolerance_Inch, false);
}

// ------------------------------------------------------------ layer conversions

bool TVectManager::Convert_ContinueLineArcsToMixPolygon(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                        bool aDeleteOld) {
  TVectLayer* lyr = FindLayer(aVectCam, aStep, aLyr);
  if (!lyr) return false;
  TVectLayer& L = *lyr;
  TUsedMarks used(L);
  int32_t count = 0;
  TVectQueryer::GetTVectObjectCount4(aVectCam, aStep, aLyr, count);
  if (FOnOutputLogInfo)
    FOnOutputLogInfo(lumitra::Format(" [ %d / %d ] ( %d ) %s %s %s.", aStep, aLyr, count, "Lines/Arcs",
                                     "Convert To", "MixPolygon"));
  TEndRun endRun(FOnRunningProgress);
  TUnitScope unit(*this, L.LyrDataUnit);
  const double tol = InchToLayer(MixPolygonSearchTolInch, L.LyrDataUnit);
  TShapeStates usedState;
  usedState.Include(ssUsed);
  TDummyMarks marks(L);
  TEndPointIndex index(L, tol);
  std::size_t freeSlotFrom = 0;
  bool result = false;
  ForEachChainStart(L, [&](TVectObject& o, int32_t aBlock, TBooleanMode aMode, int32_t n) {
    ReportProgress(FOnRunningProgress, "Lines/Arcs", "MixPolygon", n, count);
    if (!IsLineOrArc(o) || o.objStates.Contains(ssDel) || o.objStates.Contains(ssUsed)) return;
    o.objStates.Include(ssUsed);
    // The chain starts at this very object rather than at whatever a pick
    // at its start would find (which could be a deleted object).
    TLineArcList chain, visited;
    WalkChain(index, o, StartOf(o), chain, true, visited);
    for (TVectObject* p : visited) p->objStates += usedState;
    LineArcObjectListStartEndReOrder(chain);
    TVectSymbol symb;
    if (!LineArcObjectListToMixPolygon(chain, symb, true, false, std::string())) return;
    result = true;
    AddChainObject(*this, L, symb, aBlock, aMode, freeSlotFrom);
    // Only a chain that became a polygon loses its source objects; an open
    // chain stays as it was.
    if (aDeleteOld)
      for (TVectObject* p : visited) {
        p->objStates.Include(ssDel);
        index.Delete(*p);
      }
  });
  return result;
}

bool TVectManager::Convert_ContinueLineArcsToBufferedMixPolyLine(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                                 double aBufferSpace, bool aDeleteOld) {
  TVectLayer* lyr = FindLayer(aVectCam, aStep, aLyr);
  if (!lyr) return false;
  TVectLayer& L = *lyr;
  TUsedMarks used(L);
  TUnitScope unit(*this, L.LyrDataUnit);
  const double space = std::fabs(aBufferSpace);
  const double minSeg = InchToLayer(BufferedMinSegLengthInch, DataUnit());
  const double tol = InchToLayer(BufferedSearchTolInch, L.LyrDataUnit);
  TShapeStates usedState;
  usedState.Include(ssUsed);
  TDummyMarks marks(L);
  TEndPointIndex index(L, tol);
  std::size_t freeSlotFrom = 0;
  bool result = false;
  ForEachChainStart(L, [&](TVectObject& o, int32_t aBlock, TBooleanMode aMode, int32_t) {
    if (!IsLineOrArc(o) || o.objStates.Contains(ssDel) || o.objStates.Contains(ssUsed)) return;
    o.objStates.Include(ssUsed);
    TLineArcList chain, visited;
    WalkChain(index, o, StartOf(o), chain, true, visited);
    for (TVectObject* p : visited) p->objStates += usedState;
    LineArcObjectListStartEndReOrder(chain);
    TDynFPoints pts;
    LineArcObjectListToTDynFPoints(chain, pts);
    double width = 0.0;
    if (o.objVectSymbId >= 0 && static_cast<std::size_t>(o.objVectSymbId) < L.LyrVectSymbols.size())
      TVectQueryer::GetWidth_TVectSymbol(L.LyrVectSymbols[o.objVectSymbId], width);
    const double amount = std::fabs(width) / 2.0 + space;
    const double offset = o.objDCode == 1 ? -amount : (o.objDCode == 2 ? amount : 0.0);
    TDynFPoints shifted;
    TM2dPolygonManager::PolyLineBuffer01(pts, offset, shifted);
    TVectSymbol symb;
    if (!TDynFPointsToTVectSymbol_StMixPolyLine(shifted, minSeg, symb, std::string())) return;
    result = true;
    symb.srLineWidth = std::fabs(width);
    AddChainObject(*this, L, symb, aBlock, aMode, freeSlotFrom);
    if (aDeleteOld)
      for (TVectObject* p : visited) {
        p->objStates.Include(ssDel);
        index.Delete(*p);
      }
  });
  return result;
}

namespace {

// The split objects of one source shape, in drawing order.
class TSplitSink {
 public:
  TSplitSink(const TVectObject& aSrc, int32_t aPenId, lumitra::TVectObjectList& aOut)
      : FSrc(aSrc), FPenId(aPenId), FOut(aOut), FAt(aSrc.Shape().oCXY) {}

  void Line(const TFPoint& a, const TFPoint& b) {
    TVectObject o = Copy();
    o.ObjType = otLine;
    o.Line().oLineSXY = Moved(a);
    o.Line().oLineEXY = Moved(b);
    FOut.Add(std::move(o));
  }
  void Arc(const lumitra::TLcArc& aArc) {
    TVectObject o = Copy();
    o.ObjType = otArc;
    lumitra::TObjArc& a = o.Arc();
    a.oArcStart = Moved(aArc.lArcSXY);
    a.oArcEnd = Moved(aArc.lArcEXY);
    a.oArcCXY = Moved(aArc.lArcCXY);
    a.oArcOrient = aArc.lArcOrient;
    a.oArcEndType = leRound;
    FOut.Add(std::move(o));
  }

 private:
  TVectObject Copy() const {
    TVectObject o;
    TVectManager::Assign_TVectObject(o, FSrc, std::string());
    o.objVectSymbId = FPenId;
    return o;
  }
  TFPoint Moved(const TFPoint& p) const { return TFPoint{p.X + FAt.X, p.Y + FAt.Y}; }
  const TVectObject& FSrc;
  int32_t FPenId;
  lumitra::TVectObjectList& FOut;
  TFPoint FAt;
};

class TEditorRef {
 public:
  TEditorRef() : FEditor(TM2dEditor::Create()) {}
  ~TEditorRef() { TM2dEditor::Release(); }
  TEditorRef(const TEditorRef&) = delete;
  TEditorRef& operator=(const TEditorRef&) = delete;
  TM2dEditor& operator*() const { return *FEditor; }

 private:
  TM2dEditor* FEditor;
};

}  // namespace

bool TVectManager::Convert_XXXPolyLineToLineArcObject(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                      bool aDeleteOld) {
  TVectLayer* lyr = FindLayer(aVectCam, aStep, aLyr);
  if (!lyr) return false;
  TVectLayer& L = *lyr;
  int32_t count = 0;
  TVectQueryer::GetTVectObjectCount4(aVectCam, aStep, aLyr, count);
  if (FOnOutputLogInfo)
    FOnOutputLogInfo(lumitra::Format(" [ %d / %d ] ( %d ) %s %s %s.", aStep, aLyr, count, "XXXPolyLine",
                                     "Convert To", "Lines/Arcs"));
  TEndRun endRun(FOnRunningProgress);
  TEditorRef editor;
  bool result = false;
  int32_t n = 0;
  for (TLayerBlock& blk : L.LyrBlocks)
    for (TBooleanLayer& bl : blk.lbBooleanLayers) {
      lumitra::TVectObjectList created;
      for (TVectObject* p = bl.BLyrObjects.head(); p; p = p->next, ++n) {
        ReportProgress(FOnRunningProgress, "XXXPolyLine", "Lines/Arcs", n, count);
        if (p->ObjType != otShape) continue;
        if (p->objVectSymbId < 0 || static_cast<std::size_t>(p->objVectSymbId) >= L.LyrVectSymbols.size()) continue;
        const TVectSymbol& src = L.LyrVectSymbols[p->objVectSymbId];
        const bool isPoly = src.srSymbTp == stPolyLine && src.PointList().Points.Count() >= 2;
        const bool isMix = src.srSymbTp == stMixPolyLine && src.MixList().MixPoly.Count() >= 1;
        if (!isPoly && !isMix) continue;
        result = true;
        // Copies first: appending the pen may move the table.
        std::vector<TFPoint> points;
        std::vector<TLineCurve> items;
        if (isPoly)
          for (const TVecPoint* v = src.PointList().Points.head(); v; v = v->next) points.push_back(v->XY);
        else
          for (const TLineCurve* c = src.MixList().MixPoly.head(); c; c = c->next) items.push_back(*c);

        TVectSymbol pen;
        Create_TVectSymbol(pen, "el", stEllipse, 0);
        pen.Ellipse().ellipseRadX = src.srLineWidth / 2.0;
        pen.Ellipse().ellipseRadY = 0.0;
        int32_t penId = -1;
        if (!TVectQueryer::Exists_TVectSymbol(L.LyrVectSymbols, pen, penId))
          Add_TDynVectSymbols(L.LyrVectSymbols, pen, &penId);

        TSplitSink sink(*p, penId, created);
        for (std::size_t k = 1; k < points.size(); ++k) sink.Line(points[k - 1], points[k]);

        // A list that begins with an arc or a curve has no point to connect
        // from: its first piece starts the run without a connecting line.
        bool haveCur = false;
        TFPoint cur{};
        for (std::size_t k = 0; k < items.size(); ++k) {
          const TLineCurve& it = items[k];
          switch (it.lLineType) {
            case ltPolyLine: {
              const lumitra::TLcPolyLine& pl = it.PolyLine();
              const int32_t num = std::clamp(pl.lPtNum, 0, 3);
              int32_t j = 0;
              if (k == 0 && num > 0) {
                cur = pl.lPoints[0];
                haveCur = true;
                j = 1;
              }
              for (; j < num; ++j) {
                if (haveCur) sink.Line(cur, pl.lPoints[j]);
                cur = pl.lPoints[j];
                haveCur = true;
              }
              break;
            }
            case ltArc: {
              const lumitra::TLcArc& a = it.Arc();
              if (haveCur) sink.Line(cur, a.lArcSXY);
              sink.Arc(a);
              cur = a.lArcEXY;
              haveCur = true;
              break;
            }
            case ltBzCurve: {
              const lumitra::TLcBzCurve& b = it.BzCurve();
              if (haveCur) sink.Line(cur, b.lXY1);
              cur = b.lXY1;
              haveCur = true;
              int32_t num = 0;
              TConstFPoints& buf = SharedFPoints();
              (*editor).Convert_BzCurveToTConstFPoints(b.lXY1, b.lCP1, b.lCP2, b.lXY2, DataUnit(), buf, 0, num);
              for (int32_t q = 0; q < num; ++q) {
                // The flattened run opens on the curve's own start.
                if (q == 0 && SamePoint(buf[0], cur)) continue;
                sink.Line(cur, buf[q]);
                cur = buf[q];
              }
              break;
            }
          }
        }
        if (aDeleteOld) p->objStates.Include(ssDel);
      }
      bl.BLyrObjects.Splice(created);
    }
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  TVectQueryer::GetMinMax_TVectLayer(L, x0, y0, x1, y1, L.LyrDataUnit, &aVectCam, &aStep, &aLyr, nullptr);
  return result;
}

bool TVectManager::Convert_BezierPolyLineToLineObject(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                      bool aDeleteOld) {
  (void)aVectCam;
  (void)aStep;
  (void)aLyr;
  (void)aDeleteOld;
  return false;
}

void TVectManager::ArcPolygonBuffer(const lumitra::TLineCurveList& aArcPolygon,
                                    lumitra::TLineCurveList& nArcPolygon) {
  (void)aArcPolygon;
  nArcPolygon.Release();
}
