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

constexpr double Tolerance = 1e-10;

bool IsKey(const std::string& aToken, char aKey) {
  return aToken.size() == 1 && (aToken[0] == aKey || aToken[0] == static_cast<char>(aKey - 'A' + 'a'));
}

// The M code of the pair at i, or -1 when the pair is no M code.
int32_t MCodeAt(const std::vector<std::string>& t, std::size_t i) {
  if (!IsKey(t[i], 'M') || i + 1 >= t.size()) return -1;
  return ExcellonTokenToInt(t[i + 1]);
}

void OneCopy(TStepRepeat& r) {
  r.srNX = 1;
  r.srNY = 1;
  r.srDX = 0.0;
  r.srDY = 0.0;
}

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
  aRecord = TStepRepeat{};
  OneCopy(aRecord);
  bool coded = false;
  bool mirror = false, swapMirror = false, swap = false;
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
      switch (MCodeAt(t, i)) {
        case 20:
        case 80:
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
    aRecord.srCcwRotDeg = std::fmod(std::nearbyint(aRecord.srCcwRotDeg + 90.0), 360.0);
    aRecord.srMirrorX = !aRecord.srMirrorX;
  }
  return coded || std::fabs(aRecord.srShiftXY.X) > Tolerance || std::fabs(aRecord.srShiftXY.Y) > Tolerance;
}

std::size_t TExcellonPatterns::PatternFirstBlock() const {
  // A 22nd nested "M25" has no stack entry of its own; the innermost entry
  // the stack holds stands for it instead of a read past the stack's end.
  return FStack[std::min<std::size_t>(static_cast<std::size_t>(FDepth), StackSize - 1)];
}

void TExcellonPatterns::PatternBegin(TExcellonPatternHost& aHost) {
  aHost.PatternStartBlock();
  const int64_t last = LastBlock(aHost.PatternLayer());
  if (FDepth < static_cast<int32_t>(StackSize)) {
    FStack[static_cast<std::size_t>(FDepth)] = static_cast<std::size_t>(std::max<int64_t>(last, 0));
    ++FDepth;
  }
}

void TExcellonPatterns::PatternEnd() {
  FDepth = std::max(FDepth - 1, 0);
  FOffsetSum = {0.0, 0.0};
}

void TExcellonPatterns::PatternRepeat(TExcellonPatternHost& aHost, const std::vector<std::string>& t) {
  TStepRepeat record;
  TVectLayer& layer = aHost.PatternLayer();
  if (ReadRepeatRecord(aHost, t, record)) {
    record.srShiftXY.X += FOffsetSum.X;
    record.srShiftXY.Y += FOffsetSum.Y;
    if (FSiebMeyer)
      ComposeRecord(layer, PatternFirstBlock(), record);
    else
      ApplyRecord(layer, PatternFirstBlock(), record);
    FOffsetSum = record.srShiftXY;
    return;
  }
  const int64_t last = LastBlock(layer);
  if (!FSiebMeyer && last >= 0 && last < static_cast<int64_t>(SavedCountBlocks))
    FSavedCounts[static_cast<std::size_t>(last)] = layer.LyrBlocks[static_cast<std::size_t>(last)].lbStepRepeats.size();
  aHost.PatternStartBlock();
}

void TExcellonPatterns::ApplyRecord(TVectLayer& aLayer, std::size_t aFirst, const TStepRepeat& aRecord) {
  const int64_t last = LastBlock(aLayer);
  if (last < static_cast<int64_t>(aFirst)) return;
  for (auto b = static_cast<int64_t>(aFirst); b <= last; ++b) {
    const TDynStepRepeats& placements = aLayer.LyrBlocks[static_cast<std::size_t>(b)].lbStepRepeats;
    const std::size_t saved = b < static_cast<int64_t>(SavedCountBlocks) ? FSavedCounts[static_cast<std::size_t>(b)] : 0;
    CheckPlacements(static_cast<int64_t>(placements.size() + std::max<std::size_t>(saved, 2)));
  }
  for (auto b = static_cast<int64_t>(aFirst); b <= last; ++b) {
    TLayerBlock& block = aLayer.LyrBlocks[static_cast<std::size_t>(b)];
    if (!HoldsObjects(block)) continue;
    TDynStepRepeats& placements = block.lbStepRepeats;
    if (placements.empty()) {
      placements = {IdentityPlacement(), aRecord};
    } else if (b == last) {
      placements.push_back(aRecord);
    } else if (b < static_cast<int64_t>(SavedCountBlocks)) {
      // Only an M02 without offset saved a count; the compositions extend
      // the block by the repeats it received up to then.
      const std::size_t saved = std::min(FSavedCounts[static_cast<std::size_t>(b)], placements.size());
      for (std::size_t k = 0; k < saved; ++k)
        placements.push_back(TM2dStepRepeater::MergeTwoStepRepeats(placements[k], aRecord));
    }
    for (auto& p : placements) OneCopy(p);
  }
}

void TExcellonPatterns::ComposeRecord(TVectLayer& aLayer, std::size_t aFirst, const TStepRepeat& aRecord) {
  const int64_t last = LastBlock(aLayer);
  if (last < static_cast<int64_t>(aFirst)) return;
  for (auto b = static_cast<int64_t>(aFirst); b <= last; ++b)
    CheckPlacements(static_cast<int64_t>(aLayer.LyrBlocks[static_cast<std::size_t>(b)].lbStepRepeats.size()) + 2);
  for (auto b = static_cast<int64_t>(aFirst); b <= last; ++b) {
    TDynStepRepeats& placements = aLayer.LyrBlocks[static_cast<std::size_t>(b)].lbStepRepeats;
    if (placements.empty())
      placements = {IdentityPlacement(), aRecord};
    else if (b == last)
      placements.push_back(aRecord);
    else
      for (TStepRepeat& p : placements) p = TM2dStepRepeater::MergeTwoStepRepeats(p, aRecord);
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
    total += std::max<int64_t>(m, 1) * n;
    CheckPlacements(total);
  }
  for (auto b = static_cast<int64_t>(aFirst); b <= last; ++b) {
    TDynStepRepeats& placements = aLayer.LyrBlocks[static_cast<std::size_t>(b)].lbStepRepeats;
    if (placements.empty()) {
      placements.reserve(static_cast<std::size_t>(n));
      placements.push_back(IdentityPlacement());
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
  const int32_t n = ExcellonTokenToInt(t[1]);
  if (n < 1) return false;
  CheckPlacements(n);
  bool patternRepeat = false;
  for (std::size_t i = 0; i < t.size() && !patternRepeat; i += 2) patternRepeat = MCodeAt(t, i) == 2;
  if (patternRepeat) {
    TStepRepeat record;
    if (ReadRepeatRecord(aHost, t, record)) {
      OneCopy(record);
      RepeatBlocks(aHost.PatternLayer(), PatternFirstBlock(), record, n);
    }
    return true;
  }
  TFPoint step{0.0, 0.0};
  for (std::size_t i = 2; i < t.size(); i += 2) {
    if (IsKey(t[i], 'X'))
      step.X = aHost.PatternValue(t, i + 1, true);
    else if (IsKey(t[i], 'Y'))
      step.Y = aHost.PatternValue(t, i + 1, false);
  }
  TFPoint& cur = aHost.PatternCurrent();
  const TFPoint start = cur;
  TFPoint p = start;
  for (int32_t i = 0; i < n; ++i) {
    p = {start.X + i * step.X, start.Y + i * step.Y};
    aHost.PatternAddHit(p);
  }
  cur = p;
  return true;
}

}  // namespace lumitra
