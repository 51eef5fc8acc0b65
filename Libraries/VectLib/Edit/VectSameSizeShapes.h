#pragma once
// TSameSizeShapes: the groups of Merge_SameSizeSimpleShape, built one symbol
// at a time. Symbols are placed in table order; a simple shape (stPoint,
// stRect, stEllipse) whose type and sizes match a representative placed
// before it joins the first (lowest-index) such representative, any other
// symbol becomes a representative itself. Placing a whole table in order
// gives the merge's groups; placing symbols as they are made (the layer of a
// traced picture) lets a shape that joins a group never enter the table.
//
// The representatives are kept in a grid of cells as wide as the largest
// size difference that can still match, so a shape's matches lie in its own
// cell or a neighbouring one: nine cells are looked at per symbol.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "VectTypeDefine.h"

namespace lumitra {

class TSameSizeShapes {
 public:
  // Sizes match when equal by the equality rule or closer than
  // aSizeTolerance; a tolerance that is no number merges equal sizes only.
  explicit TSameSizeShapes(double aSizeTolerance);

  // The representative aSymbol joins: the first representative of aTable
  // whose type and sizes match aSymbol's, or -1 (no match, or aSymbol is
  // no simple shape of finite size).
  int32_t Find(const TDynVectSymbols& aTable, const TVectSymbol& aSymbol) const;
  // aTable[aIndex] (placed after every representative so far) becomes a
  // representative.
  void AddRepresentative(const TDynVectSymbols& aTable, int32_t aIndex);

 private:
  struct TCellKey {
    int32_t Type;
    int64_t X;
    int64_t Y;
    bool operator==(const TCellKey&) const = default;
  };
  struct TCellKeyHash {
    std::size_t operator()(const TCellKey& k) const noexcept;
  };
  bool KeyOf(const TVectSymbol& aSymbol, TCellKey& aKey) const;
  bool Matches(const TVectSymbol& a, const TVectSymbol& b) const;

  double FTolerance;
  double FWidth;
  // Per cell, its representatives in table order.
  std::unordered_map<TCellKey, std::vector<int32_t>, TCellKeyHash> FCells;
};

}  // namespace lumitra
