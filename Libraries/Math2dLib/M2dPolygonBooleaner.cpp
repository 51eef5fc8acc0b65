#include "M2dPolygonBooleaner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "CrsFileManager.h"
#include "FileUtil.h"
#include "Format.h"
#include "M2dClipper.h"
#include "M2dPolygonManager.h"
#include "M2dRingMergeIndex.h"
#include "M2dQueryer.h"
#include "MscMessageDefine.h"
#include "MscUtility.h"

namespace {

namespace CL = lumitra::clipper;

// ---------------------------------------------------------------- scaling

// Doubles to Clipper's integers and back with one power-of-two scale for a
// whole call (see the header). Every input vertex is remembered by its
// integer image, so a vertex that survives the clipping returns as the
// caller's own double.
class TScaler {
 public:
  void Measure(const TDynFPoints& ring) {
    for (const TFPoint& p : ring) {
      if (!std::isfinite(p.X) || !std::isfinite(p.Y)) {
        FFinite = false;
        return;
      }
      FMaxAbs = std::max({FMaxAbs, std::fabs(p.X), std::fabs(p.Y)});
    }
  }
  void Measure(const TDynDynFPoints& rings) {
    for (const TDynFPoints& r : rings) Measure(r);
  }
  bool Finite() const { return FFinite; }

  void Fix() {
    if (FMaxAbs > 0.0) {
      int e = 0;
      std::frexp(FMaxAbs, &e);
      FScale = std::ldexp(1.0, std::min(52 - e, 1000));
    }
  }

  CL::IntPoint ToInt(const TFPoint& p) {
    const CL::IntPoint q(std::llround(p.X * FScale), std::llround(p.Y * FScale));
    FExact.try_emplace(q, p);
    return q;
  }
  TFPoint ToDouble(const CL::IntPoint& q) const {
    const auto it = FExact.find(q);
    if (it != FExact.end()) return it->second;
    return TFPoint{static_cast<double>(q.X) / FScale, static_cast<double>(q.Y) / FScale};
  }
  CL::Path ToPath(const TDynFPoints& ring) {
    CL::Path path;
    path.reserve(ring.size());
    for (const TFPoint& p : ring) path.push_back(ToInt(p));
    return path;
  }
  TDynFPoints ToRing(const CL::Path& path) const {
    TDynFPoints ring;
    ring.reserve(path.size());
    for (const CL::IntPoint& q : path) ring.push_back(ToDouble(q));
    return ring;
  }

 private:
  struct THash {
    std::size_t operator()(const CL::IntPoint& q) const noexcept {
      uint64_t h = static_cast<uint64_t>(q.X) * 0x9E3779B97F4A7C15ULL;
      h ^= static_cast<uint64_t>(q.Y) + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2);
      return static_cast<std::size_t>(h);
    }
  };

  double FMaxAbs = 0.0;
  bool FFinite = true;
  double FScale = 1.0;
  std::unordered_map<CL::IntPoint, TFPoint, THash> FExact;
};

// One clipping run, both operands by the even-odd rule. Collinear vertices
// are kept, so the caller's vertices on straight edges survive.
bool Clip(CL::ClipType aType, const CL::Paths& aSubject, const CL::Paths& aClip, CL::Paths& aResult) {
  return CL::Execute(aType, aSubject, aClip, aResult);
}

// Clean result rings with their hole flags (clockwise = hole).
void PathsToRings(const CL::Paths& aPaths, const TScaler& aScaler, TDynDynFPoints& aRings, TDynBooleans& aIsHoles) {
  for (const CL::Path& path : aPaths) {
    if (path.size() < 3) continue;
    aRings.push_back(aScaler.ToRing(path));
    aIsHoles.push_back(!CL::Orientation(path));
  }
}

CL::ClipType ClipTypeOf(TBooleanMode aMode) {
  switch (aMode) {
    case baOr:
      return CL::ctUnion;
    case baNot:
      return CL::ctDifference;
    case baXor:
      return CL::ctXor;
    case baAnd:
      return CL::ctIntersection;
  }
  return CL::ctUnion;
}

bool IsBooleanMode(TBooleanMode aMode) { return aMode >= baOr && aMode <= baAnd; }

// ---------------------------------------------------------------- box index

using lumitra::ringmerge::PointBox;
using lumitra::ringmerge::RingBox;
using lumitra::ringmerge::TBox;
using lumitra::ringmerge::TBoxTree;
using lumitra::ringmerge::Touch;
using lumitra::ringmerge::KeyOf;
using lumitra::ringmerge::MergeIslandInOnePass;
using lumitra::ringmerge::NormaliseLikeMergeAttempt;
using lumitra::ringmerge::TRingKey;

// ---------------------------------------------------------------- the region of a set

// Integer box of a path set; Empty when it has no vertex.
struct TIntBox {
  bool Empty = true;
  CL::cInt L = 0, B = 0, R = 0, T = 0;

  void Add(const CL::IntPoint& q) {
    if (Empty) {
      L = R = q.X;
      B = T = q.Y;
      Empty = false;
    } else {
      L = std::min(L, q.X);
      R = std::max(R, q.X);
      B = std::min(B, q.Y);
      T = std::max(T, q.Y);
    }
  }
  void Add(const TIntBox& o) {
    if (o.Empty) return;
    Add(CL::IntPoint(o.L, o.B));
    Add(CL::IntPoint(o.R, o.T));
  }
  bool Touches(const TIntBox& o) const {
    return !Empty && !o.Empty && R >= o.L && L <= o.R && T >= o.B && B <= o.T;
  }
};

// A region as a set of paths: Clean when it is a clipping result (or a
// juxtaposition of such), so that orientation tells islands from holes; a
// ring as the caller gave it is not clean.
struct TArea {
  CL::Paths Paths;
  TIntBox Box;
  bool Clean = true;

  bool IsEmpty() const { return Paths.empty(); }
};

TIntBox BoxOf(const CL::Paths& aPaths) {
  TIntBox box;
  for (const CL::Path& path : aPaths)
    for (const CL::IntPoint& q : path) box.Add(q);
  return box;
}

bool ClipArea(CL::ClipType aType, const TArea& a, const TArea& b, TArea& aResult) {
  TArea r;
  if (!Clip(aType, a.Paths, b.Paths, r.Paths)) return false;
  r.Box = BoxOf(r.Paths);
  r.Clean = true;
  aResult = std::move(r);
  return true;
}

// a united with b. Areas whose boxes are apart are only put side by side.
bool UniteAreas(TArea a, TArea b, TArea& aResult) {
  if (a.IsEmpty()) {
    aResult = std::move(b);
    return true;
  }
  if (b.IsEmpty()) {
    aResult = std::move(a);
    return true;
  }
  if (!a.Box.Touches(b.Box)) {
    a.Paths.reserve(a.Paths.size() + b.Paths.size());
    std::move(b.Paths.begin(), b.Paths.end(), std::back_inserter(a.Paths));
    a.Box.Add(b.Box);
    a.Clean = a.Clean && b.Clean;
    aResult = std::move(a);
    return true;
  }
  return ClipArea(CL::ctUnion, a, b, aResult);
}

// a minus b; nothing to cut when the boxes are apart.
bool SubtractArea(TArea a, const TArea& b, TArea& aResult) {
  if (a.IsEmpty() || b.IsEmpty() || !a.Box.Touches(b.Box)) {
    aResult = std::move(a);
    return true;
  }
  return ClipArea(CL::ctDifference, a, b, aResult);
}

// One ring of the sequence: its path and whether it adds to the region (its
// flag equals ring 0's) or cuts from it.
struct TStep {
  int32_t Index = 0;
  bool Adds = true;
  CL::Path Path;
};

// The region after applying the steps in order: a point belongs to it when
// the last step whose ring holds it adds. Solved by halves: with F the
// region and C the cover (union of all rings) of each half,
//   F = (F_first - C_second) united with F_second,  C = C_first united with C_second,
// which needs about log2(n) rounds of clipping over the whole geometry
// instead of one run per ring. A half whose steps all add has F = C.
class TRegionSolver {
 public:
  TRegionSolver(std::vector<TStep>& aSteps, std::function<void(int32_t)> aOnStep)
      : FSteps(aSteps), FOnStep(std::move(aOnStep)) {}

  bool Solve(TArea& aRegion) {
    if (FSteps.empty()) {
      aRegion = TArea{};
      return true;
    }
    TPart part;
    if (!SolveRange(0, FSteps.size(), false, part)) return false;
    aRegion = part.AllAdd ? std::move(part.Cover) : std::move(part.Final);
    return true;
  }

 private:
  struct TPart {
    bool AllAdd = true;
    TArea Cover;  // also the region when AllAdd
    TArea Final;  // the region otherwise
  };

  bool SolveRange(std::size_t aBegin, std::size_t aEnd, bool aNeedCover, TPart& aPart) {
    if (aEnd - aBegin == 1) {
      TStep& step = FSteps[aBegin];
      if (FOnStep) FOnStep(step.Index);
      TPart part;
      part.AllAdd = step.Adds;
      part.Cover.Paths.push_back(std::move(step.Path));
      part.Cover.Box = BoxOf(part.Cover.Paths);
      part.Cover.Clean = false;
      aPart = std::move(part);
      return true;
    }
    const std::size_t mid = aBegin + (aEnd - aBegin) / 2;
    TPart first, second;
    if (!SolveRange(aBegin, mid, aNeedCover, first)) return false;
    if (!SolveRange(mid, aEnd, true, second)) return false;

    TPart part;
    part.AllAdd = first.AllAdd && second.AllAdd;
    if (part.AllAdd) {
      if (!UniteAreas(std::move(first.Cover), std::move(second.Cover), part.Cover)) return false;
      aPart = std::move(part);
      return true;
    }
    // A half whose steps all add holds its region in its cover; copy it
    // only where the cover is still wanted.
    TArea firstFinal;
    if (!first.AllAdd)
      firstFinal = std::move(first.Final);
    else if (aNeedCover)
      firstFinal = first.Cover;
    else
      firstFinal = std::move(first.Cover);
    TArea kept;
    if (!SubtractArea(std::move(firstFinal), second.Cover, kept)) return false;
    TArea secondFinal;
    if (!second.AllAdd)
      secondFinal = std::move(second.Final);
    else if (aNeedCover)
      secondFinal = second.Cover;
    else
      secondFinal = std::move(second.Cover);
    if (!UniteAreas(std::move(kept), std::move(secondFinal), part.Final)) return false;
    if (aNeedCover && !UniteAreas(std::move(first.Cover), std::move(second.Cover), part.Cover)) return false;
    aPart = std::move(part);
    return true;
  }

  std::vector<TStep>& FSteps;
  std::function<void(int32_t)> FOnStep;
};

// One boolean of two ring sets, read by parity: the rings of fewer than 3
// points take no part. The result rings with their hole flags; false when
// nothing comes out or the input cannot be scaled, and on any failure (the
// results then left empty).
bool ClipRingSets(TBooleanMode aBooleanMode, std::span<const TDynFPoints> aSubject, std::span<const TDynFPoints> aClip,
                  TDynDynFPoints& nPolygons, TDynBooleans& nIsHoles) {
  try {
    TScaler scaler;
    for (const TDynFPoints& ring : aSubject) scaler.Measure(ring);
    for (const TDynFPoints& ring : aClip) scaler.Measure(ring);
    if (!scaler.Finite()) return false;
    scaler.Fix();
    CL::Paths subject, clip;
    for (const TDynFPoints& ring : aSubject)
      if (ring.size() >= 3) subject.push_back(scaler.ToPath(ring));
    for (const TDynFPoints& ring : aClip)
      if (ring.size() >= 3) clip.push_back(scaler.ToPath(ring));
    CL::Paths result;
    if (!Clip(ClipTypeOf(aBooleanMode), subject, clip, result)) return false;
    PathsToRings(result, scaler, nPolygons, nIsHoles);
  } catch (const std::exception&) {
    nPolygons.clear();
    nIsHoles.clear();
    return false;
  }
  return !nPolygons.empty();
}

}  // namespace

namespace lumitra {

std::string PolygonBooleanLogLine(int32_t aInputRings, int32_t aOutputRings, uint32_t aElapsedMSec) {
  return Format("   PlgBool: %d -> %d : %.3f sec", aInputRings, aOutputRings, aElapsedMSec / 1000.0);
}

}  // namespace lumitra

// ---------------------------------------------------------------- service

void TM2dPolygonBooleaner::InitialiseInstance() {
  TServiceFrame::InitialiseInstance();
  FAnalyseBeforeDoPolygonBoolean = true;
}

bool TM2dPolygonBooleaner::PolygonBoolean(TBooleanMode aBooleanMode, const TDynFPoints& polygonA,
                                          const TDynFPoints& polygonB, TDynDynFPoints& nPolygons,
                                          TDynBooleans& nIsHoles) {
  if (!IsBooleanMode(aBooleanMode)) return false;
  nPolygons.clear();
  nIsHoles.clear();
  if (polygonA.size() < 3 || polygonB.size() < 3) return false;
  return ClipRingSets(aBooleanMode, {&polygonA, 1}, {&polygonB, 1}, nPolygons, nIsHoles);
}

bool TM2dPolygonBooleaner::PolygonsBoolean(TBooleanMode aBooleanMode, const TDynDynFPoints& polygonsA,
                                           const TDynDynFPoints& polygonsB, TDynDynFPoints& nPolygons,
                                           TDynBooleans& nIsHoles, const TDynBooleans* /*pIsHolesA*/,
                                           const TDynBooleans* /*pIsHolesB*/) {
  if (!IsBooleanMode(aBooleanMode)) return false;
  nPolygons.clear();
  nIsHoles.clear();
  if (polygonsA.empty() || polygonsB.empty()) return false;
  return ClipRingSets(aBooleanMode, polygonsA, polygonsB, nPolygons, nIsHoles);
}

bool TM2dPolygonBooleaner::DoPolygonsBoolean_TDynDynFPoints(const TDynDynFPoints& allPolygons,
                                                            const TDynBooleans& allIsHoles,
                                                            TDynDynFPoints& nPolygons, TDynBooleans& nIsHoles,
                                                            bool aMergePolygon) {
  nPolygons.clear();
  nIsHoles.clear();
  const std::size_t n = allPolygons.size();
  if (n == 0 || allIsHoles.size() != n) return false;
  if (n == 1) {
    nPolygons = allPolygons;
    return true;
  }
  const uint32_t startTick = lumitra::GetTickCount();

  try {
    TScaler scaler;
    scaler.Measure(allPolygons);
    if (!scaler.Finite()) return false;
    scaler.Fix();

    // Which rings meet an earlier ring's box. Rings of fewer than 3 points
    // add nothing and cut nothing, so they take no part at all.
    std::vector<TBox> boxes(n);
    std::vector<bool> usable(n, false);
    std::vector<std::pair<TBox, int32_t>> items;
    for (std::size_t i = 0; i < n; ++i) {
      if (allPolygons[i].size() < 3 || !RingBox(allPolygons[i], boxes[i])) continue;
      usable[i] = true;
      items.emplace_back(boxes[i], static_cast<int32_t>(i));
    }
    const TBoxTree boxTree(std::move(items));
    const bool polarity = allIsHoles[0];

    // A ring apart from every earlier box is taken over as it is instead
    // of being clipped. It lies outside the region built so far, so it
    // changes the region exactly as clipping it would: an island of ring
    // 0's polarity adds its area and any other ring cuts nothing. Up to the
    // last clipped ring every usable ring is therefore one step of the
    // region; the rings after it come back as given, with their flags
    // relative to ring 0.
    std::vector<bool> clipped(n, false);
    std::size_t lastClipped = 0;
    for (std::size_t i = 1; i < n; ++i) {
      if (!usable[i]) continue;
      if (!FAnalyseBeforeDoPolygonBoolean || boxTree.AnyBelow(boxes[i], static_cast<int32_t>(i))) {
        clipped[i] = true;
        lastClipped = i;
      }
    }

    std::vector<TStep> steps;
    if (lastClipped > 0) {
      for (std::size_t i = 0; i <= lastClipped; ++i) {
        if (!usable[i]) continue;
        steps.push_back(TStep{static_cast<int32_t>(i), allIsHoles[i] == polarity, scaler.ToPath(allPolygons[i])});
      }
    }

    const std::size_t lastIndex = n - 1;
    std::size_t reported = 0;
    auto reportUpTo = [&](std::size_t i) {
      while (reported < i && reported < lastIndex) {
        ++reported;
        if (FOnRunningProgress) {
          const double percent = static_cast<double>(reported) / static_cast<double>(lastIndex) * 100.0;
          FOnRunningProgress(MessageVerbs[12], static_cast<uint8_t>(lumitra::RoundToInt32(percent)), nullptr);
        }
      }
    };

    TArea region;
    TRegionSolver solver(steps, [&](int32_t i) { reportUpTo(static_cast<std::size_t>(i)); });
    if (!solver.Solve(region)) return false;
    if (!region.Clean && !ClipArea(CL::ctUnion, region, TArea{}, region)) return false;
    TDynDynFPoints rings;
    TDynBooleans flags;
    PathsToRings(region.Paths, scaler, rings, flags);
    // Ring 0 is the reference: taken over unclipped, its own contour counts
    // as an island of the region (relative flag False), so that the final
    // inversion gives a hole ring 0 back as a hole.
    for (std::size_t i = (lastClipped > 0 ? lastClipped + 1 : 0); i < n; ++i) {
      if (!usable[i]) continue;
      rings.push_back(allPolygons[i]);
      flags.push_back(allIsHoles[i] != polarity);
    }
    reportUpTo(lastIndex);

    if (aMergePolygon) {
      DoMergePolygons(rings, flags, nPolygons, nIsHoles);
    } else {
      nPolygons = std::move(rings);
      nIsHoles = std::move(flags);
      TM2dPolygonManager::ReOrderPolygons_DecTopY(nPolygons, &nIsHoles);
    }
    if (polarity) nIsHoles.flip();
  } catch (const std::exception&) {
    nPolygons.clear();
    nIsHoles.clear();
    return false;
  }

  if (FOnOutputLogInfo) {
    FOnOutputLogInfo(lumitra::PolygonBooleanLogLine(static_cast<int32_t>(n), static_cast<int32_t>(nPolygons.size()),
                                                    lumitra::GetTickCount() - startTick));
  }
  return !nPolygons.empty();
}

bool TM2dPolygonBooleaner::DoPolygosBoolean_TConstFPoints(TConstFPoints& aPolygons, TDynIntegers& aPolygonsStartIndex,
                                                          int32_t& allPolygonsPointNum, TDynBooleans* pIsHoles) {
  const std::size_t ringCount = aPolygonsStartIndex.size();
  if (ringCount < 2) return false;
  const int64_t total = allPolygonsPointNum;
  if (!aPolygons.Fits(0, total)) return false;
  // Rings must follow each other inside the count.
  int64_t previous = -1;
  for (const int32_t start : aPolygonsStartIndex) {
    const int64_t s = start < 0 ? -static_cast<int64_t>(start) : start;
    if (s < previous || s >= total) return false;
    previous = s;
  }

  const bool flagsGiven = pIsHoles && pIsHoles->size() == ringCount;
  TDynDynFPoints rings(ringCount);
  TDynBooleans flags(ringCount);
  for (std::size_t i = 0; i < ringCount; ++i) {
    const int32_t s = std::abs(aPolygonsStartIndex[i]);
    const int32_t e = i + 1 < ringCount ? std::abs(aPolygonsStartIndex[i + 1]) : allPolygonsPointNum;
    rings[i].assign(aPolygons.begin() + s, aPolygons.begin() + e);
    flags[i] = flagsGiven ? static_cast<bool>((*pIsHoles)[i]) : aPolygonsStartIndex[i] < 0;
  }

  TDynDynFPoints result;
  TDynBooleans resultHoles;
  if (!DoPolygonsBoolean_TDynDynFPoints(rings, flags, result, resultHoles, true)) return false;
  if (resultHoles.size() != result.size()) return false;

  // An island first, so that the signs of the start indices mark every hole.
  if (!result.empty() && resultHoles[0]) {
    for (std::size_t k = 1; k < result.size(); ++k) {
      if (resultHoles[k]) continue;
      std::rotate(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(k),
                  result.begin() + static_cast<std::ptrdiff_t>(k) + 1);
      const bool moved = resultHoles[k];
      for (std::size_t j = k; j > 0; --j) resultHoles[j] = resultHoles[j - 1];
      resultHoles[0] = moved;
      break;
    }
  }

  int64_t newTotal = 0;
  for (const TDynFPoints& ring : result) newTotal += static_cast<int64_t>(ring.size());
  if (result.empty() || newTotal < 3 || !aPolygons.Fits(0, newTotal)) return false;

  TDynIntegers starts;
  starts.reserve(result.size());
  int32_t at = 0;
  for (std::size_t k = 0; k < result.size(); ++k) {
    starts.push_back(resultHoles[k] ? -at : at);
    std::copy(result[k].begin(), result[k].end(), aPolygons.begin() + at);
    at += static_cast<int32_t>(result[k].size());
  }
  aPolygonsStartIndex = std::move(starts);
  allPolygonsPointNum = at;
  if (pIsHoles) *pIsHoles = resultHoles;
  return true;
}

void TM2dPolygonBooleaner::DoMergePolygons(TDynDynFPoints& aPolygons, TDynBooleans& aIsHoles,
                                           TDynDynFPoints& nPolygons, TDynBooleans& nIsHoles) {
  nPolygons.clear();
  nIsHoles.clear();
  const std::size_t n = aPolygons.size();
  if (aIsHoles.size() != n) return;
  TM2dPolygonManager::ReOrderPolygons_DecTopY(aPolygons, &aIsHoles);

  // MergeOutInnPolygon decides containment by the first point of one ring
  // (after it turned it counter-clockwise and restarted it at its top-left
  // point) lying inside the other, which needs that point inside the other
  // ring's box. The two indices find exactly the holes that pass that test:
  // holes whose top-left point lies in the island's box, and holes whose
  // box holds the island's top-left point.
  std::vector<TRingKey> keys(n);
  std::vector<std::pair<TBox, int32_t>> holePoints, holeBoxes;
  // Holes that can still be merged (an empty ring never can, and a try
  // with it changes nothing).
  std::set<int32_t> untakenHoles;
  int32_t lowestIsland = -1;  // the first non-empty island
  for (std::size_t i = 0; i < n; ++i) {
    if (!aIsHoles[i]) {
      if (lowestIsland < 0 && !aPolygons[i].empty()) lowestIsland = static_cast<int32_t>(i);
      continue;
    }
    keys[i] = KeyOf(aPolygons[i]);
    if (!keys[i].Valid) continue;
    untakenHoles.insert(static_cast<int32_t>(i));
    holePoints.emplace_back(PointBox(keys[i].TopLeft), static_cast<int32_t>(i));
    holeBoxes.emplace_back(keys[i].Box, static_cast<int32_t>(i));
  }
  const TBoxTree pointTree(std::move(holePoints));
  const TBoxTree boxTree(std::move(holeBoxes));
  std::vector<bool> taken(n, false);
  std::vector<int32_t> owner(n, -1);

  std::vector<int32_t> candidates, merged;
  for (std::size_t ii = n; ii-- > 0;) {
    if (aIsHoles[ii]) continue;
    const int32_t i = static_cast<int32_t>(ii);
    nPolygons.push_back(aPolygons[ii]);
    nIsHoles.push_back(false);
    TDynFPoints& island = nPolygons.back();

    // The last hole this island would try: its outcome decides whether the
    // island ends as a merged ring or as the copy a failed try turned and
    // restarted.
    const auto lastTry = untakenHoles.empty() ? untakenHoles.end() : std::prev(untakenHoles.end());
    const int32_t lastTried = (lastTry != untakenHoles.end() && *lastTry > i) ? *lastTry : -1;
    bool lastTriedMerged = false;

    TRingKey islandKey = KeyOf(island);
    int32_t after = i;
    bool again = islandKey.Valid;
    // All holes at once where they lie plainly inside the island; else one
    // by one, the ring growing with every hole.
    if (again) {
      candidates.clear();
      pointTree.CollectAbove(islandKey.Box, after, candidates);
      boxTree.CollectAbove(PointBox(islandKey.TopLeft), after, candidates);
      std::sort(candidates.begin(), candidates.end());
      candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
      if (MergeIslandInOnePass(island, islandKey, candidates, aPolygons, keys, boxTree, taken, owner, i, merged)) {
        for (const int32_t p : merged) {
          taken[static_cast<std::size_t>(p)] = true;
          untakenHoles.erase(p);
          if (p == lastTried) lastTriedMerged = true;
        }
        again = false;
      }
    }
    while (again) {
      again = false;
      candidates.clear();
      pointTree.CollectAbove(islandKey.Box, after, candidates);
      boxTree.CollectAbove(PointBox(islandKey.TopLeft), after, candidates);
      std::sort(candidates.begin(), candidates.end());
      candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
      for (const int32_t p : candidates) {
        if (taken[static_cast<std::size_t>(p)]) continue;
        // The try turns and restarts the island in place, which is what a
        // failed try leaves of it; a successful one gives the keyhole ring.
        TDynFPoints keyhole;
        if (!TM2dPolygonManager::MergeOutInnPolygon(island, aPolygons[static_cast<std::size_t>(p)], keyhole))
          continue;
        island = std::move(keyhole);
        taken[static_cast<std::size_t>(p)] = true;
        untakenHoles.erase(p);
        if (p == lastTried) lastTriedMerged = true;
        after = p;
        // A hole inside the island's box and below its top leaves box and
        // top-left point as they were. Otherwise (a hole reaching the top,
        // or crossing its island) look again from here with the new ring.
        const TBox& hb = keys[static_cast<std::size_t>(p)].Box;
        const TBox& ib = islandKey.Box;
        if (hb.L >= ib.L && hb.R <= ib.R && hb.B >= ib.B && hb.T < ib.T - 1e-9) continue;
        const TRingKey merged = KeyOf(island);
        if (merged.Box.L != ib.L || merged.Box.B != ib.B || merged.Box.R != ib.R || merged.Box.T != ib.T ||
            merged.TopLeft.X != islandKey.TopLeft.X || merged.TopLeft.Y != islandKey.TopLeft.Y) {
          islandKey = merged;
          again = true;
          break;
        }
      }
    }
    if (lastTried >= 0 && !lastTriedMerged) NormaliseLikeMergeAttempt(island);
  }

  // Every hole left over was tried by each non-empty island before it.
  for (std::size_t p = 0; p < n; ++p) {
    if (!aIsHoles[p] || taken[p]) continue;
    if (lowestIsland >= 0 && lowestIsland < static_cast<int32_t>(p)) NormaliseLikeMergeAttempt(aPolygons[p]);
    nPolygons.push_back(aPolygons[p]);
    nIsHoles.push_back(true);
  }
}

bool TM2dPolygonBooleaner::LoadTGpcPolygon(const std::string& fn, TDynDynFPoints& aPolygons, TDynBooleans& IsHoles) {
  aPolygons.clear();
  IsHoles.clear();
  {
    lumitra::TServiceRef<TCrsFileManager> files;
    if (!files->CrsFileExists(fn)) return false;
  }
  std::string text;
  if (!lumitra::ReadWholeFile(fn, text)) return false;

  // Whitespace-separated numbers, read as the clipping component reads
  // them: integers for counts and flags, decimals for coordinates.
  const char* cur = text.c_str();
  const char* const end = cur + text.size();
  auto skipSpace = [&] {
    while (cur < end && (*cur == ' ' || *cur == '\t' || *cur == '\r' || *cur == '\n' || *cur == '\f' || *cur == '\v'))
      ++cur;
  };
  auto readInt = [&](int64_t& v) {
    skipSpace();
    if (cur < end && *cur == '+') ++cur;
    const auto [ptr, ec] = std::from_chars(cur, end, v);
    if (ec != std::errc() || ptr == cur) return false;
    cur = ptr;
    return true;
  };
  auto readDouble = [&](double& v) {
    skipSpace();
    if (cur >= end) return false;
    const char* stop = nullptr;
    if (!lumitra::ParseDouble(cur, v, &stop) || stop == cur) return false;
    cur = stop;
    return std::isfinite(v);
  };

  TDynDynFPoints rings;
  TDynBooleans holes;
  int64_t contours = 0;
  if (!readInt(contours) || contours < 0) return false;
  for (int64_t c = 0; c < contours; ++c) {
    int64_t vertices = 0, hole = 0;
    if (!readInt(vertices) || vertices < 0 || !readInt(hole)) return false;
    TDynFPoints ring;
    for (int64_t v = 0; v < vertices; ++v) {
      TFPoint p;
      if (!readDouble(p.X) || !readDouble(p.Y)) return false;
      ring.push_back(p);
    }
    rings.push_back(std::move(ring));
    holes.push_back(hole == 1);
  }
  if (rings.empty()) return false;
  TM2dPolygonManager::ReOrderPolygons_DecTopY(rings, &holes);
  aPolygons = std::move(rings);
  IsHoles = std::move(holes);
  return true;
}
