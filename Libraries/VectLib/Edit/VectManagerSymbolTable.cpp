// TVectManager: tidying a layer's symbol table and block structure: shapes of
// one size made to share a symbol, unused symbols dropped, blocks of one
// symbol and runs of boolean layers of one mode joined, use marks.
//
// The table algorithms mark symbols in their Dummy field and leave it at -1
// in every symbol when they end, also when they end through an exception.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Format.h"
#include "M2dQueryer.h"
#include "MscMessageDefine.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectSameSizeShapes.h"

namespace {

bool ValidSymbolId(int32_t aId, const TDynVectSymbols& aTable) {
  return aId >= 0 && static_cast<std::size_t>(aId) < aTable.size();
}

template <class TVisit>
void ForEachObject(TVectLayer& aVectLyr, TVisit&& aVisit) {
  for (TLayerBlock& blk : aVectLyr.LyrBlocks)
    for (TBooleanLayer& bl : blk.lbBooleanLayers)
      for (TVectObject& obj : bl.BLyrObjects) aVisit(obj);
}

// Sets every Dummy of the table to -1 now and again when it goes out of
// scope.
class TDummyMarks {
 public:
  explicit TDummyMarks(TDynVectSymbols& aTable) : FTable(aTable) { Reset(); }
  ~TDummyMarks() { Reset(); }
  TDummyMarks(const TDummyMarks&) = delete;
  TDummyMarks& operator=(const TDummyMarks&) = delete;

 private:
  void Reset() noexcept {
    for (TVectSymbol& s : FTable) s.Dummy = -1;
  }
  TDynVectSymbols& FTable;
};

// ---------------------------------------------------------------- same-size merge

// The sizes that decide whether two simple shapes are alike; false for the
// types that are never merged.
bool SimpleShapeSizes(const TVectSymbol& aSymbol, double& aSizeX, double& aSizeY) {
  if (aSymbol.srSymbTp == stPoint) {
    aSizeX = aSymbol.Point().ptRad;
    aSizeY = 0.0;
    return true;
  }
  if (aSymbol.srSymbTp == stRect) {
    aSizeX = aSymbol.Rect().rectRadX;
    aSizeY = aSymbol.Rect().rectRadY;
    return true;
  }
  if (aSymbol.srSymbTp == stEllipse) {
    aSizeX = aSymbol.Ellipse().ellipseRadX;
    aSizeY = aSymbol.Ellipse().ellipseRadY;
    return true;
  }
  return false;
}

}  // namespace

namespace lumitra {

std::size_t TSameSizeShapes::TCellKeyHash::operator()(const TCellKey& k) const noexcept {
  uint64_t h = static_cast<uint64_t>(k.Type) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<uint64_t>(k.X) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h ^= static_cast<uint64_t>(k.Y) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return static_cast<std::size_t>(h);
}

namespace {

int64_t CellIndex(double aValue, double aWidth) {
  const double c = std::floor(aValue / aWidth);
  constexpr double Limit = 4.0e18;  // far cells share the edge cell; they are still compared exactly
  if (c >= Limit) return static_cast<int64_t>(Limit);
  if (c <= -Limit) return -static_cast<int64_t>(Limit);
  return static_cast<int64_t>(c);
}

}  // namespace

TSameSizeShapes::TSameSizeShapes(double aSizeTolerance)
    // Tolerances below the equality rule's still merge equal sizes.
    : FTolerance(aSizeTolerance),
      FWidth(aSizeTolerance > lumitra::EqualTolerance ? aSizeTolerance : lumitra::EqualTolerance) {}

int32_t TSameSizeShapes::Find(const TDynVectSymbols& aTable, const TVectSymbol& aSymbol) const {
  TCellKey key{};
  if (!KeyOf(aSymbol, key)) return -1;
  int32_t found = -1;
  for (int64_t dx = -1; dx <= 1; ++dx)
    for (int64_t dy = -1; dy <= 1; ++dy) {
      const auto cell = FCells.find(TCellKey{key.Type, key.X + dx, key.Y + dy});
      if (cell == FCells.end()) continue;
      for (const int32_t rep : cell->second) {
        if (found >= 0 && rep > found) break;
        if (Matches(aTable[static_cast<std::size_t>(rep)], aSymbol)) {
          found = rep;
          break;
        }
      }
    }
  return found;
}

void TSameSizeShapes::AddRepresentative(const TDynVectSymbols& aTable, int32_t aIndex) {
  TCellKey key{};
  if (KeyOf(aTable[static_cast<std::size_t>(aIndex)], key)) FCells[key].push_back(aIndex);
}

bool TSameSizeShapes::KeyOf(const TVectSymbol& aSymbol, TCellKey& aKey) const {
  double sx = 0.0, sy = 0.0;
  if (!SimpleShapeSizes(aSymbol, sx, sy) || !std::isfinite(sx) || !std::isfinite(sy)) return false;
  aKey = TCellKey{static_cast<int32_t>(aSymbol.srSymbTp), CellIndex(sx, FWidth), CellIndex(sy, FWidth)};
  return true;
}

bool TSameSizeShapes::Matches(const TVectSymbol& a, const TVectSymbol& b) const {
  if (a.srSymbTp != b.srSymbTp) return false;
  double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
  SimpleShapeSizes(a, ax, ay);
  SimpleShapeSizes(b, bx, by);
  const auto sizeMatches = [this](double u, double v) {
    return TM2dQueryer::IsEqual_Double(u, v) || std::fabs(u - v) < FTolerance;
  };
  return sizeMatches(ax, bx) && sizeMatches(ay, by);
}

}  // namespace lumitra

namespace {

// The end of a progress run, also when an exception leaves the operation.
class TProgressRun {
 public:
  explicit TProgressRun(const TRunningProgressProc& aProc) : FProc(aProc) {}
  ~TProgressRun() {
    if (FProc) FProc(std::string(), 0, nullptr);
  }
  TProgressRun(const TProgressRun&) = delete;
  TProgressRun& operator=(const TProgressRun&) = delete;

 private:
  const TRunningProgressProc& FProc;
};

// ---------------------------------------------------------------- used marks

// Adds aStep and, with aIncludeChild, every step placed in it (by name, at
// any depth) to aOrder, each child before its parent and each step once.
// False when the placements form a cycle or nest deeper than the system's
// limit of step-and-repeat levels.
bool CollectStepsChildrenFirst(const TVectCam& aVectCam, int32_t aStep, bool aIncludeChild, int32_t aDepth,
                               std::vector<uint8_t>& aState, std::vector<int32_t>& aOrder) {
  constexpr uint8_t OnPath = 1;
  constexpr uint8_t Done = 2;
  const auto s = static_cast<std::size_t>(aStep);
  if (aState[s] == Done) return true;
  if (aState[s] == OnPath || aDepth > lumitra::ConstStepRepeatCells) return false;
  aState[s] = OnPath;
  if (aIncludeChild)
    for (const TChildStepRepeat& child : aVectCam.CamSteps[s].StepChildSteps) {
      int32_t childID = -1;
      if (!TVectQueryer::Exists_Step(aVectCam, child.srChildStepName, childID)) continue;
      if (!CollectStepsChildrenFirst(aVectCam, childID, true, aDepth + 1, aState, aOrder)) return false;
    }
  aState[s] = Done;
  aOrder.push_back(aStep);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- merges and compaction

void TVectManager::Merge_SameSizeSimpleShape(TVectLayer& aVectLyr, double aSizeTolerance) {
  if (TVectQueryer::IsEmpty_TVectLayer(aVectLyr)) return;
  TDynVectSymbols& table = aVectLyr.LyrVectSymbols;
  TProgressRun progressEnd(FOnRunningProgress);
  TDummyMarks marks(table);
  if (table.empty()) return;
  lumitra::TSameSizeShapes groups(aSizeTolerance);
  const int32_t last = static_cast<int32_t>(table.size()) - 1;
  const int32_t stride = std::max(2, last / 100);
  const std::string caption = lumitra::Format("%s %s %s...", MessageVerbs[26], MessageAdjectives[6], MessageNouns[28]);
  for (int32_t i = 0; i <= last; ++i) {
    const int32_t rep = groups.Find(table, table[static_cast<std::size_t>(i)]);
    if (rep >= 0) {
      table[static_cast<std::size_t>(i)].Dummy = rep;
      continue;
    }
    // Progress is reported at the representatives.
    if (i % stride == 0 && FOnRunningProgress) {
      const double percent = lumitra::RoundHalfEven(static_cast<double>(i) / (last + 1) * 100.0) + 1.0;
      FOnRunningProgress(caption, static_cast<uint8_t>(std::clamp(percent, 0.0, 255.0)), nullptr);
    }
    table[static_cast<std::size_t>(i)].Dummy = i;
    groups.AddRepresentative(table, i);
  }
  ForEachObject(aVectLyr, [&table](TVectObject& obj) {
    if (!ValidSymbolId(obj.objVectSymbId, table)) return;
    const int32_t to = table[static_cast<std::size_t>(obj.objVectSymbId)].Dummy;
    if (to != -1) obj.objVectSymbId = to;
  });
}

void TVectManager::ClearUnUsedSymbols0(TVectLayer& aVectLayer) {
  if (TVectQueryer::IsEmpty_TVectLayer(aVectLayer)) return;
  TDynVectSymbols& table = aVectLayer.LyrVectSymbols;
  TDummyMarks marks(table);
  ForEachObject(aVectLayer, [&table](TVectObject& obj) {
    if (ValidSymbolId(obj.objVectSymbId, table)) ++table[static_cast<std::size_t>(obj.objVectSymbId)].Dummy;
  });
  int32_t next = 0;
  for (TVectSymbol& s : table) s.Dummy = s.Dummy >= 0 ? next++ : -1;
  ForEachObject(aVectLayer, [&table](TVectObject& obj) {
    if (ValidSymbolId(obj.objVectSymbId, table))
      obj.objVectSymbId = table[static_cast<std::size_t>(obj.objVectSymbId)].Dummy;
  });
  // The kept symbols move down to their new places in their order (no
  // second table: a traced layer's table is tens of megabytes); their
  // outline caches go, as with any copy of a table.
  std::size_t w = 0;
  for (std::size_t r = 0; r < table.size(); ++r) {
    if (table[r].Dummy < 0) continue;
    if (w != r) table[w] = std::move(table[r]);
    ReleaseDummyPolygons_TVectSymbol(table[w]);
    ++w;
  }
  table.erase(table.begin() + static_cast<std::ptrdiff_t>(w), table.end());
}

void TVectManager::ClearUnUsedSymbols(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return;
  ClearUnUsedSymbols0(*FindLayer(aVectCam, aStep, aLyr));
}

void TVectManager::MergeBlocks_BySymbolID(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return;
  if (TVectQueryer::HasBlockStepRepeatData_TVectLayer(aVectCam, aStep, aLyr)) return;
  TDynLayerBlocks& blocks = FindLayer(aVectCam, aStep, aLyr)->LyrBlocks;
  // Per block: its one symbol, -1 for a block without objects, -2 for a
  // block whose objects use several symbols.
  constexpr int32_t NoObjects = -1;
  constexpr int32_t Mixed = -2;
  std::vector<int32_t> symbolOf(blocks.size(), NoObjects);
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    bool first = true;
    for (const TBooleanLayer& bl : blocks[b].lbBooleanLayers)
      for (const TVectObject& obj : bl.BLyrObjects) {
        if (first) {
          symbolOf[b] = obj.objVectSymbId;
          first = false;
        } else if (symbolOf[b] != obj.objVectSymbId) {
          symbolOf[b] = Mixed;
        }
      }
    // Objects that name no symbol (-1) make a block of no symbol.
    if (symbolOf[b] < 0 && symbolOf[b] != Mixed) symbolOf[b] = NoObjects;
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const int32_t s = symbolOf[i];
    if (s < 0) continue;
    for (std::size_t j = i + 1; j < blocks.size(); ++j) {
      if (symbolOf[j] < 0) continue;  // mixed, or no objects
      if (symbolOf[j] != s) break;
      TDynBooleanLayers& from = blocks[j].lbBooleanLayers;
      TDynBooleanLayers& to = blocks[i].lbBooleanLayers;
      for (TBooleanLayer& bl : from) to.push_back(std::move(bl));
      from.clear();
      symbolOf[j] = NoObjects;
    }
  }
  ClearEmptyBlock(aVectCam, aStep, aLyr);
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  TVectQueryer::GetMinMax_TVectLayer01(aVectCam, aStep, aLyr, minX, minY, maxX, maxY, nullptr);
  FindLayer(aVectCam, aStep, aLyr)->LyrMinMax = TFRect{minX, maxY, maxX, minY};
}

void TVectManager::MergeBooleanLayers_ByTBooleanMode(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return;
  for (TLayerBlock& blk : FindLayer(aVectCam, aStep, aLyr)->LyrBlocks) {
    TDynBooleanLayers& bls = blk.lbBooleanLayers;
    for (std::size_t j = 0; j < bls.size(); ++j) {
      if (bls[j].BLyrObjects.IsEmpty()) continue;
      // Relinking the nodes keeps the objects as they are, in their order.
      for (std::size_t k = j + 1; k < bls.size() && bls[k].BLyrBool == bls[j].BLyrBool; ++k)
        bls[j].BLyrObjects.Splice(bls[k].BLyrObjects);
    }
    while (!bls.empty() && bls.back().BLyrObjects.IsEmpty()) bls.pop_back();
  }
}

bool TVectManager::Merge_TVectLayers(TVectCam& aVectCam, int32_t aStep, const TDynIntegers& frLyrsID, int32_t toLyr) {
  if (aStep < 0 || static_cast<std::size_t>(aStep) >= aVectCam.CamSteps.size() || frLyrsID.empty()) return false;
  TVectLayer* target = FindLayer(aVectCam, aStep, toLyr);
  if (!target) return false;
  Release_TVectLayer(*target);
  const std::size_t layerCount = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers.size();
  bool appended = false;
  for (int32_t from : frLyrsID) {
    if (from == toLyr || from < 0 || static_cast<std::size_t>(from) >= layerCount) continue;
    if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, from, false)) continue;
    Append_TVectLayer(aVectCam, aStep, from, toLyr, false);
    appended = true;
  }
  return appended;
}

// ---------------------------------------------------------------- marks

void TVectManager::HideUnUsedSymbols(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, false)) return;
  TVectLayer& layer = *FindLayer(aVectCam, aStep, aLyr);
  TDynVectSymbols& table = layer.LyrVectSymbols;
  TDummyMarks marks(table);
  for (TVectSymbol& s : table) s.Dummy = 0;
  ForEachObject(layer, [&table](TVectObject& obj) {
    if (ValidSymbolId(obj.objVectSymbId, table)) ++table[static_cast<std::size_t>(obj.objVectSymbId)].Dummy;
  });
  for (TVectSymbol& s : table)
    if (s.Dummy == 0) s.srStates.Include(ssHide);
}

bool TVectManager::UpdateUsedState_TVectSymbol(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, bool blIncludeChild) {
  if (aStep < 0 || static_cast<std::size_t>(aStep) >= aVectCam.CamSteps.size()) return false;
  std::vector<uint8_t> state(aVectCam.CamSteps.size(), 0);
  std::vector<int32_t> steps;
  if (!CollectStepsChildrenFirst(aVectCam, aStep, blIncludeChild, 1, state, steps)) {
    if (FOnOutputLogInfo)
      FOnOutputLogInfo(lumitra::Format("*** [ %s ] child steps place each other in a cycle or nest deeper than %d "
                                       "levels.",
                                       aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepName.c_str(),
                                       lumitra::ConstStepRepeatCells));
    return false;
  }
  for (int32_t st : steps)
    if (TVectLayer* layer = FindLayer(aVectCam, st, aLyr))
      for (TVectSymbol& s : layer->LyrVectSymbols) s.srStates.Exclude(ssUsed);
  for (int32_t st : steps) {
    TDynIntegers used;
    TVectQueryer::GetSymbolUsedCount(aVectCam, st, aLyr, used);
    TVectLayer* layer = FindLayer(aVectCam, st, aLyr);
    if (!layer) continue;
    for (std::size_t i = 0; i < used.size() && i < layer->LyrVectSymbols.size(); ++i)
      if (used[i] > 0) layer->LyrVectSymbols[i].srStates.Include(ssUsed);
  }
  return true;
}

void TVectManager::ChangeBarCodeType_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                                TBarCodeType aBarCodeType) {
  TVectLayer* layer = FindLayer(aVectCam, aStep, aLyr);
  if (!layer) return;
  for (TVectSymbol& s : layer->LyrVectSymbols)
    if (s.srSymbTp == stBarCode) s.BarCode().brCodeType = aBarCodeType;
}

void TVectManager::ChangeBarCodeType_TVectStep(TVectCam& aVectCam, int32_t aStep, TBarCodeType aBarCodeType) {
  if (aStep < 0 || static_cast<std::size_t>(aStep) >= aVectCam.CamSteps.size()) return;
  const std::size_t count = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers.size();
  for (std::size_t l = 0; l < count; ++l)
    ChangeBarCodeType_TVectLayer(aVectCam, aStep, static_cast<int32_t>(l), aBarCodeType);
}

// ---------------------------------------------------------------- appending one layer to another
// Objects of one layer added to another, each symbol matched against the
// target's table, so this sits with the table upkeep.

bool TVectManager::Add_TVectLayer0(TVectCam& aVectCam, int32_t aStep, int32_t frLyr, int32_t toLyr,
                                   bool aSelectedObjectOnly) {
  const TVectLayer* fromLayer = FindLayer(aVectCam, aStep, frLyr);
  TVectLayer* toLayer = FindLayer(aVectCam, aStep, toLyr);
  if (!fromLayer || !toLayer || frLyr == toLyr) return false;
  const TVectLayer& from = *fromLayer;
  TVectLayer& to = *toLayer;
  // Where each source symbol went in this call, so that the objects of one
  // symbol share one target entry even when the symbol has no equal there.
  std::map<int32_t, int32_t> placed;
  bool added = false;
  for (const TLayerBlock& blk : from.LyrBlocks)
    for (const TBooleanLayer& bl : blk.lbBooleanLayers)
      for (const TVectObject& obj : bl.BLyrObjects) {
        if (aSelectedObjectOnly && !obj.objStates.Contains(ssSel)) continue;
        if (!lumitra::InRange(obj.objVectSymbId, from.LyrVectSymbols.size())) continue;  // names no symbol
        const TVectSymbol& symbol = from.LyrVectSymbols[static_cast<std::size_t>(obj.objVectSymbId)];
        TVectObject copy;
        Assign_TVectObject(copy, obj, std::string());
        copy.objStates.Exclude(ssSel);
        int32_t id = -1;
        if (const auto it = placed.find(obj.objVectSymbId); it != placed.end()) id = it->second;
        if (id >= 0 || TVectQueryer::Exists_TVectSymbol(to.LyrVectSymbols, symbol, id)) {
          TVectObject* last = nullptr;
          const TBooleanMode mode = bl.BLyrBool;
          if (!Add_TVectObject02(to, id, copy, last, &mode, true, nullptr)) continue;
        } else {
          Add_TVectObject01(to, symbol, copy, bl.BLyrBool, nullptr);
          id = copy.objVectSymbId;
        }
        placed[obj.objVectSymbId] = id;
        added = true;
      }
  return added;
}
