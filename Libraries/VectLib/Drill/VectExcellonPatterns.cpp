// Patterns and repeats of the Excellon reader. Repeat counts are unrolled
// into separate placements (every placement has one copy and no pitch), so a
// count is checked against RepeatLimit before anything grows.
#include "VectExcellonPatterns.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "M2dStepRepeater.h"
#include "VectExcellonManager.h"

namespace lumitra {

namespace {

// Below this, shifts and rotations count as zero in IsIdentity and in ReadRepeatRecord's result.
constexpr double Tolerance = 1e-10;

bool IsKey(const std::string& aToken, char aKey) {
  // aKey must be upper-case, because its lower-case twin is derived from it; a token longer than
  // one character never matches.
  return aToken.size() == 1 && (aToken[0] == aKey || aToken[0] == static_cast<char>(aKey - 'A' + 'a'));
}

// The M code of the pair at i, or -1 when the pair is no M code.
int32_t MCodeAt(const std::vector<std::string>& t, std::size_t i) {
  if (!IsKey(t[i], 'M') || i + 1 >= t.size()) return -1;
  // A value that is not an integer throws EConvertError to the caller; a key in the last token
  // gives -1.
  return ExcellonTokenToInt(t[i + 1]);
}

// Each stored record is one placement, so repeat counts are expressed only as extra records.
void OneCopy(TStepRepeat& r) {
  r.srNX = 1;
  r.srNY = 1;
  r.srDX = 0.0;
  r.srDY = 0.0;
}

// The shift is multiplied by f and the rotation and mirror are kept: shift (0.1, 0) with f 3 gives
// (0.3, 0).
TStepRepeat ScaledShift(const TStepRepeat& aRecord, int32_t f) {
  TStepRepeat r = aRecord;
  r.srShiftXY = {aRecord.srShiftXY.X * f, aRecord.srShiftXY.Y * f};
  OneCopy(r);
  return r;
}

// The layer's last block index, or -1 for a layer without blocks.
int64_t LastBlock(const TVectLayer& aLayer) { return static_cast<int64_t>(aLayer.LyrBlocks.size()) - 1; }

bool HoldsObjects(const TLayerBlock& aBlock) {
  return std::any_of(aBlock.lbBooleanLayers.begin(), aBlock.lbBooleanLayers.end(),
                     [](const auto& b) { return !b.BLyrObjects.IsEmpty(); });
}

bool IsIdentity(const TStepRepeat& r) {
  return std::fabs(r.srShiftXY.X) <= Tolerance && std::fabs(r.srShiftXY.Y) <= Tolerance &&
         std::fabs(r.srCcwRotDeg) <= Tolerance && !r.srMirrorX;
}

void CheckPlacements(int64_t aCount) {
  if (aCount > TExcellonPatterns::RepeatLimit) throw std::length_error("repeat count too large");
}

}  // namespace

TStepRepeat TExcellonPatterns::IdentityPlacement() {
  TStepRepeat r;
  OneCopy(r);
  return r;
}

bool TExcellonPatterns::ReadRepeatRecord(const TExcellonPatternHost& aHost, const std::vector<std::string>& t,
                                         TStepRepeat& aRecord) const {
  // Starts from a one-copy record with everything zero, so words absent from the line leave no
  // shift or rotation.
  aRecord = TStepRepeat{};
  OneCopy(aRecord);
  bool coded = false;
  bool mirror = false, swapMirror = false, swap = false;
  // Tokens are walked in key and value pairs, as the tokeniser gives them.
  for (std::size_t i = 0; i < t.size(); i += 2) {
    if (IsKey(t[i], 'X')) {
      aRecord.srShiftXY.X = aHost.PatternValue(t, i + 1, true);
    } else if (IsKey(t[i], 'Y')) {
      aRecord.srShiftXY.Y = aHost.PatternValue(t, i + 1, false);
    } else if (FSiebMeyer) {
      switch (MCodeAt(t, i)) {
        case 20:
        case 80:
          mirror = coded = true;
          break;
        case 22:
        case 90:
          swapMirror = coded = true;
          break;
        case 23:
        case 70:
          swap = coded = true;
          break;
        default:
          break;
      }
    } else {
      // Excellon codes are applied in line order, each acting on the rotation the earlier codes
      // left.
      switch (MCodeAt(t, i)) {
        case 20:
        case 80:
          // From rotation 0, M80 gives 180 degrees and a mirrored record.
          aRecord.srCcwRotDeg = 180.0 - aRecord.srCcwRotDeg;
          aRecord.srMirrorX = !aRecord.srMirrorX;
          coded = true;
          break;
        case 22:
        case 90:
          aRecord.srCcwRotDeg = -aRecord.srCcwRotDeg;
          aRecord.srMirrorX = !aRecord.srMirrorX;
          coded = true;
          break;
        case 23:
        case 70:
          // Rounded to a whole degree; fmod keeps the sign, so 0 becomes -90 and a second M70
          // gives -180.
          aRecord.srCcwRotDeg = std::fmod(std::nearbyint(aRecord.srCcwRotDeg - 90.0), 360.0);
          coded = true;
          break;
        default:
          break;
      }
    }
  }
  if (mirror) {
    aRecord.srCcwRotDeg = 0.0;
    aRecord.srMirrorX = true;
  }
  if (swapMirror) {
    aRecord.srCcwRotDeg = 180.0;
    aRecord.srMirrorX = !aRecord.srMirrorX;
  }
  if (swap) {
    // Adds to what mirror or swap-mirror set: M80 and M70 on one line give 90 degrees and, after
    // two flips, no mirror.
    aRecord.srCcwRotDeg = std::fmod(std::nearbyint(aRecord.srCcwRotDeg + 90.0), 360.0);
    aRecord.srMirrorX = !aRecord.srMirrorX;
  }
  // A line with no code and only a zero shift gives false.
  return coded || std::fabs(aRecord.srShiftXY.X) > Tolerance || std::fabs(aRecord.srShiftXY.Y) > Tolerance;
}

std::size_t TExcellonPatterns::PatternFirstBlock() const {
  // A 22nd nested "M25" has no stack entry of its own; the innermost entry
  // the stack holds stands for it instead of a read past the stack's end.
  return FStack[std::min<std::size_t>(static_cast<std::size_t>(FDepth), StackSize - 1)];
}

void TExcellonPatterns::PatternBegin(TExcellonPatternHost& aHost) {
  // The new block is started first, so the stack records the index of the block the pattern's
  // objects begin in; an empty layer stores 0.
  aHost.PatternStartBlock();
  const int64_t last = LastBlock(aHost.PatternLayer());
  // At full depth neither the stack nor the depth changes.
  if (FDepth < static_cast<int32_t>(StackSize)) {
    FStack[static_cast<std::size_t>(FDepth)] = static_cast<std::size_t>(std::max<int64_t>(last, 0));
    ++FDepth;
  }
  FBaseCounts.clear();
}

void TExcellonPatterns::PatternEnd() {
  // An unmatched end leaves the depth at zero.
  FDepth = std::max(FDepth - 1, 0);
  FOffsetSum = {0.0, 0.0};
  FBaseCounts.clear();
}

void TExcellonPatterns::PatternRepeat(TExcellonPatternHost& aHost, const std::vector<std::string>& t) {
  TStepRepeat record;
  TVectLayer& layer = aHost.PatternLayer();
  if (ReadRepeatRecord(aHost, t, record)) {
    // Shifts on repeat lines are cumulative: two "X1" lines place copies at 1 and then 2.
    record.srShiftXY.X += FOffsetSum.X;
    record.srShiftXY.Y += FOffsetSum.Y;
    ApplyRecord(layer, PatternFirstBlock(), record);
    FOffsetSum = record.srShiftXY;
    return;
  }
  // A line with no shift and no code opens a new block instead of repeating.
  aHost.PatternStartBlock();
}

void TExcellonPatterns::ApplyRecord(TVectLayer& aLayer, std::size_t aFirst, const TStepRepeat& aRecord) {
  const int64_t last = LastBlock(aLayer);
  // Nothing happens when the pattern's first block lies past the layer's end.
  if (last < static_cast<int64_t>(aFirst)) return;
  // What the pattern was before its first repeat is what every repeat
  // copies: each block of the range, whichever tool, gets each repeat.
  for (auto b = static_cast<int64_t>(aFirst); b <= last; ++b) {
    const TLayerBlock& block = aLayer.LyrBlocks[static_cast<std::size_t>(b)];
    // A block's base count is taken only the first time it holds objects; an empty list counts as
    // one, as it stands for the identity placement.
    if (HoldsObjects(block) && FBaseCounts.find(static_cast<std::size_t>(b)) == FBaseCounts.end())
      FBaseCounts[static_cast<std::size_t>(b)] = std::max<std::size_t>(block.lbStepRepeats.size(), 1);
  }
  // All blocks are checked before any grows; size plus base plus one bounds the identity and the
  // copies one block can gain.
  for (auto b = static_cast<int64_t>(aFirst); b <= last; ++b) {
    const auto base = FBaseCounts.find(static_cast<std::size_t>(b));
    if (base != FBaseCounts.end())
      CheckPlacements(static_cast<int64_t>(aLayer.LyrBlocks[static_cast<std::size_t>(b)].lbStepRepeats.size() +
                                           base->second + 1));
  }
  for (auto b = static_cast<int64_t>(aFirst); b <= last; ++b) {
    TLayerBlock& block = aLayer.LyrBlocks[static_cast<std::size_t>(b)];
    const auto base = FBaseCounts.find(static_cast<std::size_t>(b));
    if (base == FBaseCounts.end()) continue;
    TDynStepRepeats& placements = block.lbStepRepeats;
    // The identity is added first so the unshifted pattern stays among the placements.
    if (placements.empty()) placements.push_back(IdentityPlacement());
    // Only the first base placements are copied, so earlier repeats are not repeated again: base 1
    // gives 2, then 3 placements, not 4.
    const std::size_t n = std::min(base->second, placements.size());
    for (std::size_t k = 0; k < n; ++k)
      placements.push_back(IsIdentity(placements[k]) ? aRecord
                                                      : TM2dStepRepeater::MergeTwoStepRepeats(placements[k], aRecord));
    for (auto& p : placements) OneCopy(p);
  }
}

void TExcellonPatterns::RepeatBlocks(TVectLayer& aLayer, std::size_t aFirst, const TStepRepeat& aRecord, int32_t n) {
  const int64_t last = LastBlock(aLayer);
  if (last < static_cast<int64_t>(aFirst)) return;
  // The placements the line leaves in its range are counted before any
  // block grows, so a line that fails leaves the layer as it was.
  int64_t total = 0;
  for (auto b = static_cast<int64_t>(aFirst); b <= last; ++b) {
    const auto m = static_cast<int64_t>(aLayer.LyrBlocks[static_cast<std::size_t>(b)].lbStepRepeats.size());
    // An empty list counts as one placement, so each block ends with max(m, 1) times n.
    total += std::max<int64_t>(m, 1) * n;
    CheckPlacements(total);
  }
  for (auto b = static_cast<int64_t>(aFirst); b <= last; ++b) {
    TDynStepRepeats& placements = aLayer.LyrBlocks[static_cast<std::size_t>(b)].lbStepRepeats;
    if (placements.empty()) {
      placements.reserve(static_cast<std::size_t>(n));
      placements.push_back(IdentityPlacement());
      // n 3 with shift (0.5, 0) gives placements at 0, 0.5 and 1.0.
      for (int32_t f = 1; f < n; ++f) placements.push_back(ScaledShift(aRecord, f));
    } else {
      const std::size_t m = placements.size();
      placements.reserve(m * static_cast<std::size_t>(n));
      for (std::size_t k = 0; k < m; ++k)
        for (int32_t f = 1; f < n; ++f)
          placements.push_back(TM2dStepRepeater::MergeTwoStepRepeats(placements[k], ScaledShift(aRecord, f)));
    }
    for (auto& p : placements) OneCopy(p);
  }
}

bool TExcellonPatterns::RepeatLine(TExcellonPatternHost& aHost, const std::vector<std::string>& t) {
  if (t.size() < 2) return false;
  // t[1] is the count; a non-integer throws, and a count below 1 gives false.
  const int32_t n = ExcellonTokenToInt(t[1]);
  if (n < 1) return false;
  CheckPlacements(n);
  bool patternRepeat = false;
  // Any M02 pair on the line makes it a pattern repeat instead of a hole repeat.
  for (std::size_t i = 0; i < t.size() && !patternRepeat; i += 2) patternRepeat = MCodeAt(t, i) == 2;
  if (patternRepeat) {
    TStepRepeat record;
    if (ReadRepeatRecord(aHost, t, record)) {
      OneCopy(record);
      RepeatBlocks(aHost.PatternLayer(), PatternFirstBlock(), record, n);
    }
    // A pattern repeat counts as handled even when its record is empty.
    return true;
  }
  TFPoint step{0.0, 0.0};
  // Starts after the count pair, so the step comes only from X and Y words.
  for (std::size_t i = 2; i < t.size(); i += 2) {
    if (IsKey(t[i], 'X'))
      step.X = aHost.PatternValue(t, i + 1, true);
    else if (IsKey(t[i], 'Y'))
      step.Y = aHost.PatternValue(t, i + 1, false);
  }
  // The hole the line repeats is drilled already: the line adds n more.
  TFPoint& cur = aHost.PatternCurrent();
  const TFPoint start = cur;
  TFPoint p = start;
  // From (1, 1) with step X0.5 and n 2, the hits are (1.5, 1) and (2, 1).
  for (int32_t i = 1; i <= n; ++i) {
    p = {start.X + i * step.X, start.Y + i * step.Y};
    aHost.PatternAddHit(p);
  }
  // The current point moves to the last hit, so the next line continues from it.
  cur = p;
  return true;
}

}  // namespace lumitra
