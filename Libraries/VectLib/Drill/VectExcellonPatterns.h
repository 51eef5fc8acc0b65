#pragma once
// Patterns and repeats of an Excellon program: the reader keeps drilled
// objects once, in blocks, and expresses "M25".."M01" patterns repeated by
// "M02" lines and "R" repeats as placements of whole blocks; only the repeat
// of a single hole adds hit objects.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "M2dTypeDefine.h"
#include "VectTypeDefine.h"

namespace lumitra {

// What the pattern commands need from the reader that owns them.
class TExcellonPatternHost {
 public:
  virtual TVectLayer& PatternLayer() = 0;
  // A new block unless the layer's last block is still empty.
  virtual void PatternStartBlock() = 0;
  // Token i read by the number parser with the service's digits, without
  // the absolute/incremental hook; 0 when the token is missing.
  virtual double PatternValue(const std::vector<std::string>& t, std::size_t i, bool isX) const = 0;
  // A hit of the current tool at p.
  virtual void PatternAddHit(const TFPoint& p) = 0;
  virtual TFPoint& PatternCurrent() = 0;

 protected:
  ~TExcellonPatternHost() = default;
};

// The pattern state of one read. An M02 repeat copies every block of the
// pattern, each with the placements it had before the first repeat since
// the pattern ended; an M02 without offset or code starts a block. The
// Sieb & Meyer dialect applies the mirror and swap codes of a repeat record
// once each in a fixed order.
class TExcellonPatterns {
 public:
  explicit TExcellonPatterns(bool aSiebMeyer = false) : FSiebMeyer(aSiebMeyer) {}

  static constexpr std::size_t StackSize = 21;
  // Placements of one block, and hits of one hole repeat, stop here: a
  // hostile repeat count fails its line instead of exhausting memory.
  static constexpr int64_t RepeatLimit = 2000000;

  // M25.
  void PatternBegin(TExcellonPatternHost& aHost);
  // M01, M24.
  void PatternEnd();
  // M02, M26.
  void PatternRepeat(TExcellonPatternHost& aHost, const std::vector<std::string>& t);
  // An R line; false (nothing changed) when its count is below 1. A count
  // past RepeatLimit throws std::length_error before anything changes.
  bool RepeatLine(TExcellonPatternHost& aHost, const std::vector<std::string>& t);

  // The repeat record of a line (its X and Y as the shift, its mirror and
  // swap codes in line order); true when it is not empty.
  bool ReadRepeatRecord(const TExcellonPatternHost& aHost, const std::vector<std::string>& t,
                        TStepRepeat& aRecord) const;
  static TStepRepeat IdentityPlacement();

  int32_t Depth() const { return FDepth; }
  const TFPoint& OffsetSum() const { return FOffsetSum; }

 private:
  std::size_t PatternFirstBlock() const;
  void ApplyRecord(TVectLayer& aLayer, std::size_t aFirst, const TStepRepeat& aRecord);
  static void RepeatBlocks(TVectLayer& aLayer, std::size_t aFirst, const TStepRepeat& aRecord, int32_t n);

  std::array<std::size_t, StackSize> FStack{};
  int32_t FDepth = 0;
  TFPoint FOffsetSum{0.0, 0.0};
  // Block index -> the number of placements the block had before the first
  // repeat since the pattern ended; every repeat copies those.
  std::map<std::size_t, std::size_t> FBaseCounts;
  bool FSiebMeyer = false;
};

}  // namespace lumitra
