#pragma once
// TM2dPolygonBooleaner: boolean operations on rings that carry hole flags,
// the union of a whole set of island and hole rings into one region (with
// the holes optionally bridged into their islands), the same on rings packed
// into a point buffer, and the reading of the polygon text file.
//
// The clipping itself is Clipper's (ClipperLib, integer coordinates, in a
// module loaded on the first clipping: M2dClipper.h):
//  - Fill rule: even-odd for every operand. An operand's region is the
//    parity of all its rings, whatever their orientation and whatever hole
//    flags the caller gives them, so a ring inside another is a hole of it;
//    the flags of input rings steer only the set union below, never the
//    clipping. Results come back as clean rings: islands counter-clockwise,
//    holes clockwise, the hole flag taken from that orientation.
//  - Scale: one per call. With M the largest absolute coordinate of all the
//    call's input rings, doubles are multiplied by the power of two 2^k for
//    which M * 2^k lies in [2^51, 2^52) (k at most 1000; 1 for M = 0) and
//    rounded to 64-bit integers: every coordinate keeps about as many bits
//    as a double has. A vertex that comes back unchanged is mapped back to
//    the caller's exact double, so equal inputs stay equal under the 1e-10
//    rule; only new vertices (crossings) are rounded, by at most
//    M * 2^-52. A coordinate that is not a finite number fails the call.
//  - Rings of fewer than 3 points take no part (an empty contour). Rings of
//    any length are accepted.
//  - Results hold no repeated closing point; their order and start points
//    are Clipper's, except where an operation says it sorts or merges.
#include <cstdint>
#include <string>
#include <utility>

#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "UtyEvents.h"

class TM2dPolygonBooleaner : public lumitra::TServiceFrame<TM2dPolygonBooleaner> {
  friend class lumitra::TServiceFrame<TM2dPolygonBooleaner>;

 public:
  static constexpr const char* UnitName = "M2dPolygonBoolean";

  // ------------------------------------------------------------ settings
  // With it (the default), a ring of a set whose box touches no earlier
  // ring's box is taken over as it is instead of being clipped.
  bool AnalyseBeforeDoPolygonBoolean() const { return FAnalyseBeforeDoPolygonBoolean; }
  void SetAnalyseBeforeDoPolygonBoolean(bool aValue) { FAnalyseBeforeDoPolygonBoolean = aValue; }
  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(TRunningProgressProc aProc) { FOnRunningProgress = std::move(aProc); }
  const TOnOutputLogInfoProc& OnOutputLogInfo() const { return FOnOutputLogInfo; }
  void SetOnOutputLogInfo(TOnOutputLogInfoProc aProc) { FOnOutputLogInfo = std::move(aProc); }

  // ------------------------------------------------------------ two operands
  // polygonA (subject) combined with polygonB (clip): baOr union, baNot A
  // minus B, baXor exclusive or, baAnd intersection. A mode outside the
  // enumeration gives false and leaves the outputs alone; otherwise both
  // outputs are emptied and filled with the resulting rings and hole flags
  // (True = hole). True when at least one ring results; false also when
  // either ring has fewer than 3 points.
  static bool PolygonBoolean(TBooleanMode aBooleanMode, const TDynFPoints& polygonA, const TDynFPoints& polygonB,
                             TDynDynFPoints& nPolygons, TDynBooleans& nIsHoles);
  // The same on two ring sets, each read by the even-odd rule; both sets
  // must hold a ring. The flags pIsHolesA and pIsHolesB (null allowed) are
  // not needed for the regions and are accepted for the callers' sake.
  static bool PolygonsBoolean(TBooleanMode aBooleanMode, const TDynDynFPoints& polygonsA,
                              const TDynDynFPoints& polygonsB, TDynDynFPoints& nPolygons, TDynBooleans& nIsHoles,
                              const TDynBooleans* pIsHolesA = nullptr, const TDynBooleans* pIsHolesB = nullptr);

  // ------------------------------------------------------------ the region of a set
  // Combines the rings in order into one region: starting from ring 0, a
  // ring whose flag equals ring 0's is united with the region so far, any
  // other ring is cut out of it; cutting everything away leaves nothing. A
  // ring whose box touches no earlier ring's box (with
  // AnalyseBeforeDoPolygonBoolean) is not clipped: it changes the region as
  // clipping would, and when no clipped ring follows it comes back as given.
  // The region is built in ring 0's polarity: when ring 0 is a hole, every
  // flag of the result is inverted at the end. With aMergePolygon the holes
  // are bridged into their islands (DoMergePolygons); without it the rings
  // are sorted by decreasing top with their flags.
  //
  // The outputs are emptied first. False unless the set holds a ring and
  // allIsHoles has one flag per ring. A set of one ring is copied and
  // nIsHoles stays empty (the caller knows the flag). OnRunningProgress is
  // called once per ring from ring 1 on ("Execute", i / last index as a
  // percentage); OnOutputLogInfo receives "   PlgBool: %d -> %d : %.3f sec".
  // The result is True when a ring results. The rings are combined by
  // halves (about log2 n rounds of clipping over the whole geometry), not by
  // one clipping run of the growing region per ring.
  bool DoPolygonsBoolean_TDynDynFPoints(const TDynDynFPoints& allPolygons, const TDynBooleans& allIsHoles,
                                        TDynDynFPoints& nPolygons, TDynBooleans& nIsHoles, bool aMergePolygon);
  // The rings packed in aPolygons (ring i from |start i| to
  // |start i+1| - 1, the last to allPolygonsPointNum - 1; negative start =
  // hole) through DoPolygonsBoolean_TDynDynFPoints with merging, packed back
  // from index 0. A packed ring at index 0 cannot carry the hole sign, so:
  //  - pIsHoles, when given with one flag per ring, is the authority for
  //    the input flags; on success it receives the flag of every result
  //    ring;
  //  - the result is packed with an island first whenever it has one.
  // Nothing changes and the result is false unless there are at least two
  // rings, the start indices rise within the count, the count fits the
  // buffer, and the result (at least 3 points, at least one ring) fits the
  // buffer as well.
  bool DoPolygosBoolean_TConstFPoints(TConstFPoints& aPolygons, TDynIntegers& aPolygonsStartIndex,
                                      int32_t& allPolygonsPointNum, TDynBooleans* pIsHoles = nullptr);
  // Holes into their outer rings: the rings are sorted by decreasing top
  // together with aIsHoles (both rearranged in place); from the lowest ring
  // upwards every island is appended to nPolygons (flag False) and every
  // later hole not yet taken is bridged into it where
  // TM2dPolygonManager::MergeOutInnPolygon can; the holes left over follow
  // with flag True. A hole that took part in a merge attempt comes back
  // counter-clockwise, closed and restarted at its top-left point, as that
  // operation leaves it. Candidates are found through box indices, so rings
  // that cannot contain each other are never compared. Nothing (empty
  // outputs) when the flag count differs from the ring count.
  static void DoMergePolygons(TDynDynFPoints& aPolygons, TDynBooleans& aIsHoles, TDynDynFPoints& nPolygons,
                              TDynBooleans& nIsHoles);

  // ------------------------------------------------------------ polygon text file
  // Reads the polygon text file: the contour count, then per contour its
  // vertex count, its hole flag (1 = hole) and one "X Y" pair per vertex
  // (whitespace separates the numbers). The rings are sorted by decreasing
  // top with their flags. False with empty outputs for a missing file, a
  // file that does not hold that format, or a file of no contours.
  static bool LoadTGpcPolygon(const std::string& fn, TDynDynFPoints& aPolygons, TDynBooleans& IsHoles);

 protected:
  TM2dPolygonBooleaner() = default;
  void InitialiseInstance() override;

 private:
  TRunningProgressProc FOnRunningProgress;
  bool FAnalyseBeforeDoPolygonBoolean = true;
  TOnOutputLogInfoProc FOnOutputLogInfo;
};

namespace lumitra {

// The log line of a set's union: input rings, output rings, elapsed time.
std::string PolygonBooleanLogLine(int32_t aInputRings, int32_t aOutputRings, uint32_t aElapsedMSec);

}  // namespace lumitra
