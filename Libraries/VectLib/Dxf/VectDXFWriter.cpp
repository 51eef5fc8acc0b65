// The DXF writer: one layer of one step of a job (with the same layer of
// every child placement on request) as an "AC1009" text file of comment
// lines, HEADER, CLASSES, TABLES, BLOCKS, ENTITIES and OBJECTS sections.
//
// Every symbol that visible objects use becomes one BLOCK per distinct turn
// and mirror under which it is drawn; flashes become INSERTs of those
// blocks, round strokes LINEs with their width, other strokes closed
// POLYLINE outlines, arcs ARCs. Everything lies on layer "0".
//
// A flash's scale acts on the symbol in its own axes, before its turn and
// mirror, and the way the model scales a symbol (sizes, widths, its own
// turn kept) is no linear map for every kind. An INSERT scales the turned
// block instead, so only an equal scale goes into the INSERT; an unequal
// one is written into a block variant of its own that holds the symbol
// scaled as the model scales it, inserted unscaled.
//
// A block holds its symbol entity by entity: a group's members each as the
// entity of its kind (lines, arcs, circles, paths as POLYLINEs of bulged
// vertices with their width and open or closed, stroke-font texts as TEXT,
// convex polygons of three or four corners as SOLIDs, other shapes as
// outlines), so that nothing without area is lost to a union of outlines.
// A group inside a group is a block of its own, so a drawing of blocks that
// insert blocks keeps its nesting. A member that is a moved copy of a group
// of the symbol table under the same name (as the reader makes of an
// INSERT inside a block) inserts that group's block, moved; any other is
// written as a block of its own inserted where it lies (at the origin,
// unturned and unscaled: its members hold their place in the outer group).
// A copy has as many members, at every depth, as the group it copies and
// fewer than the group that holds it, so every block inserts only smaller
// blocks and none leads back to itself. The nested blocks are written one after
// another from a queue, not by recursion, so that a deep nesting costs no
// stack.
//
// The placement variants of a symbol are collected by the same walk that
// writes the INSERTs, so every INSERT names a block the file holds, block
// placements (lbStepRepeats) that turn or mirror included.
//
// A file that cannot be created or written makes the call return false and
// the incomplete file is removed: a truncated DXF file is not the layer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DateTime.h"
#include "Format.h"
#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dStepRepeater.h"
#include "M2dUnitSwitcher.h"
#include "MscMessageDefine.h"
#include "MscUtility.h"
#include "ProgramPaths.h"
#include "UserInteraction.h"
#include "VectDXFManager.h"
#include "VectEditor.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectSymbolFields.h"
#include "VectSymbolLayerWalk.h"
#include "VectTextSink.h"
#include "VectShapeDecoder.h"
#include "Version.h"
#include "WinFileManager.h"

namespace lumitra {

namespace {

using Q = TM2dQueryer;

constexpr int32_t BlockProgressStride = 1000;
constexpr int32_t EntityProgressStride = 500;

// A write that cannot go on (the file refused text).
class TDxfWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TFileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

const char* UnitName(TValueUnit aUnit) {
  const auto i = static_cast<std::size_t>(aUnit);
  return i < ValueUnitNames.size() ? ValueUnitNames[i] : "";
}

bool Turns(const TStepRepeat& s) { return !Q::IsEqual_Double(s.srCcwRotDeg, 0.0) || s.srMirrorX; }

// The symbols of a symbol's tree, itself and every member at every depth.
std::size_t NodeCount(const TVectSymbol& s) {
  std::size_t n = 0;
  std::vector<const TVectSymbol*> open{&s};
  while (!open.empty()) {
    const TVectSymbol* x = open.back();
    open.pop_back();
    ++n;
    if (x->srSymbTp == stSymbolGroup)
      for (const TVectSymbol& m : x->Group().SymbolGrp) open.push_back(&m);
  }
  return n;
}

bool SymbolVisible(const TVectSymbol& s) { return s.srStates.Contains(ssUsed) && !s.srStates.Contains(ssHide); }

bool LayerExists(const TVectCam& aCam, int32_t aStep, int32_t aLyr) {
  return aStep >= 0 && aStep < static_cast<int32_t>(aCam.CamSteps.size()) && aLyr >= 0 &&
         aLyr < static_cast<int32_t>(aCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers.size());
}

}  // namespace

// "$INSUNITS" code of an output unit: 1 inches, 4 millimetres.
int32_t DxfInsUnitsCode(TValueUnit aOutputUnit) { return aOutputUnit == uMM ? 4 : 1; }

// The block name of a symbol drawn under a placement (none: null).
std::string DxfBlockName(const TVectSymbol& aSymbol, int32_t aStep, int32_t aLyr, const TStepRepeat* aPlacement,
                         int32_t aSymbolIndex) {
  std::string base = aSymbol.srName && !aSymbol.srName->empty() ? *aSymbol.srName : std::string("Symb");
  if (base.size() > 10) base.resize(10);
  std::string suffix;
  if (aPlacement && Turns(*aPlacement)) {
    // nearbyint rounds halves to even in the default rounding mode.
    const long rot = std::lrint(std::nearbyint(aPlacement->srCcwRotDeg * 10.0));
    suffix = Format("_R%ldMx%d", rot, aPlacement->srMirrorX ? -1 : 0);
  }
  std::string name = Format("%s_%d_%d_%d%s", base.c_str(), aStep, aLyr, aSymbolIndex, suffix.c_str());
  for (char& c : name)
    if (c == '.' || c == '+' || c == '-') c = '_';
  return name;
}

class TDxfWriter {
 public:
  TDxfWriter(TVectDXFManager& aMgr, TVectCam& aCam, int32_t aStep, int32_t aLyr, TValueUnit aDataUnit,
             TValueUnit aOutputUnit, std::FILE* aFile)
      : FMgr(aMgr), FCam(aCam), FStep(aStep), FLyr(aLyr), FDataUnit(aDataUnit), FOutUnit(aOutputUnit),
        FFile(aFile) {}

  TDynExpandStepRepeats Childs;

  void CollectDxfPlacementVariants();
  void WriteDxfCommentBlock(const std::string& fn);
  void WriteDxfHeaderSection();
  void WriteDxfClassesSection();
  void WriteDxfTablesSection();
  void WriteDxfBlocksSection();
  void WriteDxfEntitiesSection();
  void WriteDxfObjectsSection();
  void WriteEof() { Group(0, "EOF"); }
  // Sets every extension block of the written tables to none.
  void ClearExtensions();

 private:
  // ---- text
  void Line(const std::string& s) {
    if (FCapture) {
      *FCapture += s;
      *FCapture += '\n';
      return;
    }
    if (std::fputs(s.c_str(), FFile) < 0 || std::fputs("\r\n", FFile) < 0) throw TDxfWriteError("write");
  }
  void Group(int32_t aCode, const std::string& aValue) {
    Line(Format("%3d", aCode));
    Line(aValue);
  }
  void Int(int32_t aCode, int32_t aValue) { Group(aCode, Format("%d", aValue)); }
  void Real(int32_t aCode, double aValue) { Group(aCode, Format("%.*f", FMgr.FOutputDecimalNum, aValue)); }
  void Len(int32_t aCode, double aValue) {
    double v = aValue;
    TM2dUnitSwitcher::UnitSwitchFromA2B(aValue, FDataUnit, FOutUnit, v);
    Real(aCode, v);
  }
  void XY(const TFPoint& p, int32_t aCodeX = 10) {
    Len(aCodeX, p.X);
    Len(aCodeX + 10, p.Y);
  }

  // ---- walking
  // Calls aFn(object, symbol, symbol index, placement or null) for every
  // object of layer FLyr of aStep that is written, at every block placement;
  // aChild is the child placement of that step (null for the written step).
  template <class Fn>
  void ForEachWrittenObject(int32_t aStep, const TStepRepeat* aChild, Fn&& aFn);
  // The placement an INSERT of the object at aQ under aP names its block by,
  // and the insertion point.
  static void InsertPlacement(const TVectObject& aObj, const TFPoint& aQ, const TStepRepeat* aP,
                              std::optional<TStepRepeat>& aNamePlacement, TFPoint& aInsertXY);
  // One block of a symbol: the turn and mirror it is written under, and the
  // scale written into it ({1, 1}: none; the INSERT carries an equal one).
  struct TVariant {
    TStepRepeat Turn;
    TFPoint Scale{1.0, 1.0};
  };
  // The block variant a flash of aSymbol under aPlacement draws.
  static TVariant VariantOf(const TVectObject& aObj, const TVectSymbol& aSymbol,
                            const std::optional<TStepRepeat>& aPlacement);
  // The block name of a variant of symbol aSymbolIndex of aStep.
  std::string VariantBlockName(const TVectSymbol& aSymbol, int32_t aStep, int32_t aSymbolIndex,
                               const TVariant& aVariant) const;
  // The position of aVariant in its symbol's list; -1 when it is not there.
  int32_t VariantIndex(int32_t aStep, int32_t aSymbolIndex, const TVariant& aVariant) const;
  static TFPoint Place(const TFPoint& p, const TStepRepeat* aP) {
    return aP ? TM2dStepRepeater::GetStepRepeatXY1(p, *aP) : p;
  }
  // False when the variant was there already.
  bool AddVariant(int32_t aStep, int32_t aSymbolIndex, const TVariant& aVariant);
  // Adds the variants of the table groups that nested members of the
  // collected variants are copies of, until none is new.
  void CollectSharedVariants();
  // One BLOCK of aSymbol under aP named aName, and after it the blocks of
  // the groups it holds; aShare: members that are copies of table groups
  // insert those groups' blocks (aSymbol is a table symbol, unscaled).
  void WriteBlockTree(TVectSymbol& aSymbol, int32_t aStep, const TStepRepeat* aP, const std::string& aName,
                      bool aShare);
  // The group of aStep's table that aMember is a moved copy of (same name,
  // same members), and the move; Index -1 when there is none.
  struct TShared {
    int32_t Index = -1;
    TFPoint Offset;
  };
  const TShared& SharedTarget(int32_t aStep, TVectSymbol& aMember);
  // The entities aSymbol is written as, unplaced, groups inside it
  // included (the text that would go to the file).
  std::string EntitiesText(TVectSymbol& aSymbol, int32_t aStep);

  // ---- geometry
  void WriteDxfSymbolGeometry(TVectSymbol& aSymbol, int32_t aStep, int32_t aLyr, const TStepRepeat* aP);
  void WriteOutlines(TVectSymbol& aSymbol, int32_t aStep, int32_t aLyr, const TStepRepeat* aP, bool aClosed,
                     bool aForceUnion);
  void WriteObject(const TVectObject& aObj, TVectSymbol& aSymbol, int32_t aSymbolIndex, int32_t aStep,
                   const TStepRepeat* aP);
  void WriteLine(const TFPoint& s, const TFPoint& e, const double* aWidth);
  void WriteArc(const TFPoint& c, const TFPoint& s, const TFPoint& e, TRotateOrient aOrient, bool aMirrored,
                const double* aWidth);
  void WriteCircle(const TFPoint& c, double r);
  // "POLYLINE" and its groups up to the first VERTEX.
  void WritePolylineHead(bool aClosed, double aWidth);
  void WritePolyline(const TFPoint* pts, int32_t n, bool aClosed);
  // A path symbol (points, or lines and arcs) as one POLYLINE of bulged
  // vertices with its width, closed when it ends where it starts; false
  // when the path holds a piece no vertex describes.
  bool WritePath(const TVectSymbol& aSymbol, const TStepRepeat* aP);
  // A filled polygon of three or four corners that is convex: a SOLID.
  bool WriteSolid(const TVectSymbol& aSymbol, const TStepRepeat* aP);
  // A stroke-font text as a TEXT entity at its anchor.
  void WriteText(const TVectSymbol& aSymbol, int32_t aStep, int32_t aLyr, const TStepRepeat* aP);
  void WriteBlocksOfLayer(int32_t aStep);

  TVectDXFManager& FMgr;
  TVectCam& FCam;
  int32_t FStep;
  int32_t FLyr;
  TValueUnit FDataUnit;
  TValueUnit FOutUnit;
  std::FILE* FFile;
  // The variant lists, by step and symbol index, in order of first
  // appearance; identity placements stand for "no placement".
  std::map<std::pair<int32_t, int32_t>, std::vector<TVariant>> FVariants;
  // While a block's body is written: the groups inside it that become blocks
  // of their own (the member and its block name), written after it.
  struct TNestedBlock {
    TVectSymbol* Member;
    std::string Name;
  };
  std::vector<TNestedBlock>* FNestedBlocks = nullptr;
  std::string FNestedPrefix;
  int32_t FNestedCount = 0;
  // The step whose table nested members are looked up in while a block is
  // written (-1: none), and the answers by member.
  int32_t FShareStep = -1;
  std::map<const TVectSymbol*, TShared> FShared;
  // The visible groups of a step's table by name.
  std::map<int32_t, std::multimap<std::string, int32_t>> FGroupsByName;
  // Where the text goes instead of the file while EntitiesText runs.
  std::string* FCapture = nullptr;
};

template <class Fn>
void TDxfWriter::ForEachWrittenObject(int32_t aStep, const TStepRepeat* aChild, Fn&& aFn) {
  if (!LayerExists(FCam, aStep, FLyr)) return;
  TVectLayer& layer = LayerAt(FCam, aStep, FLyr);
  const auto symbolCount = static_cast<int32_t>(layer.LyrVectSymbols.size());
  auto objects = [&](TLayerBlock& block, const TStepRepeat* P) {
    for (TBooleanLayer& bl : block.lbBooleanLayers)
      for (TVectObject& obj : bl.BLyrObjects) {
        const bool written = !obj.objStates.Contains(ssDel) && obj.objVectSymbId >= 0 &&
                             obj.objVectSymbId < symbolCount &&
                             SymbolVisible(layer.LyrVectSymbols[static_cast<std::size_t>(obj.objVectSymbId)]);
        aFn(obj, written ? &layer.LyrVectSymbols[static_cast<std::size_t>(obj.objVectSymbId)] : nullptr, P);
      }
  };
  for (TLayerBlock& block : layer.LyrBlocks) {
    if (block.lbStepRepeats.empty()) {
      objects(block, aChild);
      continue;
    }
    for (const TStepRepeat& S : block.lbStepRepeats) {
      TStepRepeat L = S;
      L.srNX = L.srNY = 0;
      L.srDX = L.srDY = 0.0;
      auto under = [&](const TStepRepeat& aL) {
        if (aChild) {
          const TStepRepeat P = TM2dStepRepeater::MergeTwoStepRepeats(aL, *aChild);
          objects(block, &P);
        } else {
          objects(block, &aL);
        }
      };
      if (S.srNX <= 1 && S.srNY <= 1) {
        under(L);
        continue;
      }
      for (int32_t i = 0; i < S.srNX; ++i)
        for (int32_t j = 0; j < S.srNY; ++j) {
          TStepRepeat cell = L;
          cell.srShiftXY = {S.srShiftXY.X + i * S.srDX, S.srShiftXY.Y + j * S.srDY};
          under(cell);
        }
    }
  }
}

void TDxfWriter::InsertPlacement(const TVectObject& aObj, const TFPoint& aQ, const TStepRepeat* aP,
                                 std::optional<TStepRepeat>& aNamePlacement, TFPoint& aInsertXY) {
  if (Turns(aObj.objStepRepeat)) {
    TStepRepeat objPl = aObj.objStepRepeat;
    objPl.srShiftXY = aQ;
    if (aP) objPl = TM2dStepRepeater::MergeTwoStepRepeats(objPl, *aP);
    aNamePlacement = objPl;
    aInsertXY = TM2dStepRepeater::GetStepRepeatXY1(ZeroFPoint, objPl);
  } else {
    if (aP)
      aNamePlacement = *aP;
    else
      aNamePlacement.reset();
    aInsertXY = Place(aQ, aP);
  }
}

TDxfWriter::TVariant TDxfWriter::VariantOf(const TVectObject& aObj, const TVectSymbol& aSymbol,
                                           const std::optional<TStepRepeat>& aPlacement) {
  TVariant v;
  if (aPlacement) v.Turn = *aPlacement;
  v.Turn.srDatumnXY = ZeroFPoint;
  v.Turn.srShiftXY = ZeroFPoint;
  const TFPoint scale = DrawnFlashScale(aObj);
  if (!Q::IsEqual_Double(scale.X, scale.Y) && !ReachesSymbolLayer(aSymbol)) v.Scale = scale;
  return v;
}

int32_t TDxfWriter::VariantIndex(int32_t aStep, int32_t aSymbolIndex, const TVariant& aVariant) const {
  const auto it = FVariants.find({aStep, aSymbolIndex});
  if (it == FVariants.end()) return -1;
  for (std::size_t k = 0; k < it->second.size(); ++k) {
    const TVariant& have = it->second[k];
    if (Q::IsEqual_TStepRepeat(have.Turn, aVariant.Turn) && Q::IsEqual_TFPoint(have.Scale, aVariant.Scale))
      return static_cast<int32_t>(k);
  }
  return -1;
}

bool TDxfWriter::AddVariant(int32_t aStep, int32_t aSymbolIndex, const TVariant& aVariant) {
  if (VariantIndex(aStep, aSymbolIndex, aVariant) >= 0) return false;
  FVariants[{aStep, aSymbolIndex}].push_back(aVariant);
  return true;
}

std::string TDxfWriter::EntitiesText(TVectSymbol& aSymbol, int32_t aStep) {
  std::string text;
  struct TRestore {
    TDxfWriter& W;
    std::vector<TNestedBlock>* Nested;
    int32_t Step;
    std::string* Capture;
    ~TRestore() {
      W.FNestedBlocks = Nested;
      W.FShareStep = Step;
      W.FCapture = Capture;
    }
  } restore{*this, FNestedBlocks, FShareStep, FCapture};
  FNestedBlocks = nullptr;
  FShareStep = -1;
  FCapture = &text;
  WriteDxfSymbolGeometry(aSymbol, aStep, FLyr, nullptr);
  return text;
}

const TDxfWriter::TShared& TDxfWriter::SharedTarget(int32_t aStep, TVectSymbol& aMember) {
  const auto [it, added] = FShared.try_emplace(&aMember);
  if (!added) return it->second;
  if (!aMember.srName || aMember.srName->empty() || !LayerExists(FCam, aStep, FLyr)) return it->second;
  const TDynVectSymbols& symbols = LayerAt(FCam, aStep, FLyr).LyrVectSymbols;
  const auto [named, fresh] = FGroupsByName.try_emplace(aStep);
  if (fresh)
    for (std::size_t j = 0; j < symbols.size(); ++j) {
      const TVectSymbol& t = symbols[j];
      if (t.srSymbTp == stSymbolGroup && !t.srStates.Contains(ssHide) && t.srName)
        named->second.emplace(*t.srName, static_cast<int32_t>(j));
    }
  std::string own;
  const std::size_t nodes = NodeCount(aMember);
  const auto [first, last] = named->second.equal_range(*aMember.srName);
  for (auto k = first; k != last; ++k) {
    const int32_t j = k->second;
    const TVectSymbol& t = symbols[static_cast<std::size_t>(j)];
    // Only a tree of the member's own size: a group that holds the member
    // (one that holds nothing else draws the same) is larger, so a block
    // never inserts a block that leads back to it.
    if (NodeCount(t) != nodes) continue;
    // Moving a copy of a symbol-layer reference would move the job's layer.
    if (ReachesSymbolLayer(t)) continue;
    TFPoint at, from;
    if (!TVectQueryer::GetAnchorXY_TVectSymbol(aMember, at, nullptr) ||
        !TVectQueryer::GetAnchorXY_TVectSymbol(t, from, nullptr))
      continue;
    const TFPoint d{at.X - from.X, at.Y - from.Y};
    // A copy is what it draws: the same entities, moved.
    TVectSymbol moved;
    TVectManager::Assign_TVectSymbol(moved, t, std::string(), false);
    TVectEditor::Shift_TVectSymbol(moved, d.X, d.Y);
    if (own.empty()) own = EntitiesText(aMember, aStep);
    if (!own.empty() && EntitiesText(moved, aStep) == own) {
      it->second = {j, d};
      break;
    }
  }
  return it->second;
}

void TDxfWriter::CollectSharedVariants() {
  struct TWork {
    int32_t Step, Index;
    TVariant Variant;
  };
  std::vector<TWork> work;
  for (const auto& [key, list] : FVariants)
    for (const TVariant& v : list)
      if (Q::IsEqual_TFPoint(v.Scale, {1.0, 1.0})) work.push_back({key.first, key.second, v});
  while (!work.empty()) {
    const TWork w = work.back();
    work.pop_back();
    std::vector<TVectSymbol*> groups{&LayerAt(FCam, w.Step, FLyr).LyrVectSymbols[static_cast<std::size_t>(w.Index)]};
    while (!groups.empty()) {
      TVectSymbol* g = groups.back();
      groups.pop_back();
      if (g->srSymbTp != stSymbolGroup) continue;
      for (TVectSymbol& m : g->Group().SymbolGrp) {
        if (m.srSymbTp != stSymbolGroup || m.srStates.Contains(ssHide)) continue;
        const TShared& shared = SharedTarget(w.Step, m);
        if (shared.Index < 0) {
          groups.push_back(&m);
          continue;
        }
        if (AddVariant(w.Step, shared.Index, w.Variant)) work.push_back({w.Step, shared.Index, w.Variant});
      }
    }
  }
}

std::string TDxfWriter::VariantBlockName(const TVectSymbol& aSymbol, int32_t aStep, int32_t aSymbolIndex,
                                         const TVariant& aVariant) const {
  // The name comes from the variant as collected, so that turns that are
  // equal within the tolerance name one block.
  const int32_t k = VariantIndex(aStep, aSymbolIndex, aVariant);
  const TVariant& v = k >= 0 ? FVariants.at({aStep, aSymbolIndex})[static_cast<std::size_t>(k)] : aVariant;
  std::string name = DxfBlockName(aSymbol, aStep, FLyr, &v.Turn, aSymbolIndex);
  if (!Q::IsEqual_TFPoint(v.Scale, {1.0, 1.0})) name += Format("_S%d", k + 1);
  return name;
}

void TDxfWriter::ClearExtensions() {
  auto clear = [&](int32_t s) {
    if (!LayerExists(FCam, s, FLyr)) return;
    for (TVectSymbol& sym : LayerAt(FCam, s, FLyr).LyrVectSymbols) sym.pExtension.clear();
  };
  for (const TExpandStepRepeat& c : Childs) clear(c.exStepID);
  clear(FStep);
}

void TDxfWriter::CollectDxfPlacementVariants() {
  ClearExtensions();
  FVariants.clear();
  FShared.clear();
  FGroupsByName.clear();
  auto collect = [&](int32_t aStep, const TStepRepeat* aChild) {
    ForEachWrittenObject(aStep, aChild, [&](const TVectObject& obj, TVectSymbol* sym, const TStepRepeat* P) {
      if (!sym) return;
      std::optional<TStepRepeat> named;
      TFPoint insertXY;
      InsertPlacement(obj, ZeroFPoint, P, named, insertXY);
      AddVariant(aStep, obj.objVectSymbId, VariantOf(obj, *sym, named));
    });
  };
  for (const TExpandStepRepeat& c : Childs) collect(c.exStepID, &c.exStepRepeat);
  collect(FStep, nullptr);
  CollectSharedVariants();
}

// ---------------------------------------------------------------- fixed sections

void TDxfWriter::WriteDxfCommentBlock(const std::string& fn) {
  std::string version;
  if (TWinFileManager* files = TWinFileManager::Instance()) files->GetTheFileVersion(ProgramFileName(), version);
  if (version.empty()) version = FileVersionText;
  TDateTimeParts now;
  DecodeDateTime(Now(), now);
  const TVectStep& step = FCam.CamSteps[static_cast<std::size_t>(FStep)];
  const TVectLayer& layer = step.StepLayers[static_cast<std::size_t>(FLyr)];
  const auto source = static_cast<std::size_t>(layer.LyrDataSource);
  Group(999, Format("Quillmark Technology %s(%s) DXF Output", ProgramName().c_str(), version.c_str()));
  Group(999, Format("Date: %s %s", Format("%.4d-%.2d-%.2d", now.Year, now.Month, now.Day).c_str(),
                    Format("%.2d:%.2d:%.2d", now.Hour, now.Minute, now.Second).c_str()));
  Group(999, Format("FileName: %s", fn.c_str()));
  Group(999, Format("DataSource: %s", source < VectFileTypeIdentNames.size() ? VectFileTypeIdentNames[source] : ""));
  Group(999, Format("Cam: %s", FCam.CamName.c_str()));
  Group(999, Format("Step: %s", step.StepName.c_str()));
  Group(999, Format("Layer: %s", layer.LyrName.c_str()));
  Group(999, Format("DataUnit: %s", UnitName(FDataUnit)));
  Group(999, Format("OuputUnit: %s", UnitName(FOutUnit)));
}

void TDxfWriter::WriteDxfHeaderSection() {
  TVectLayer& layer = LayerAt(FCam, FStep, FLyr);
  if (Q::IsEqual_Double(layer.LyrMinMax.Left, layer.LyrMinMax.Right)) {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    TVectQueryer::GetMinMax_TVectStep(FCam, FStep, FLyr, minX, minY, maxX, maxY, nullptr);
    layer.LyrMinMax = {minX, maxY, maxX, minY};
  }
  std::string version;
  if (TWinFileManager* files = TWinFileManager::Instance()) files->GetTheFileVersion(ProgramFileName(), version);
  if (version.empty()) version = FileVersionText;
  auto var = [&](const char* aName) { Group(9, aName); };
  Group(0, "SECTION");
  Group(2, "HEADER");
  var("$ACADVER");
  Group(1, "AC1009");
  var("$INSBASE");
  Len(10, 0.0);
  Len(20, 0.0);
  Len(30, 0.0);
  var("$LASTSAVEDBY");
  Group(1, Format("Quillmark Technology %s(%s)", ProgramName().c_str(), version.c_str()));
  var("$EXTMIN");
  Len(10, layer.LyrMinMax.Left);
  Len(20, layer.LyrMinMax.Bottom);
  Len(30, 0.0);
  var("$EXTMAX");
  Len(10, layer.LyrMinMax.Right);
  Len(20, layer.LyrMinMax.Top);
  Len(30, 0.0);
  var("$LIMMIN");
  Real(10, 0.0);
  Real(20, 0.0);
  var("$LIMMAX");
  Real(10, 420.0);
  Real(20, 297.0);
  var("$ORTHOMODE");
  Int(70, 0);
  var("$REGENMODE");
  Int(70, 1);
  var("$FILLMODE");
  Int(70, 1);
  var("$ATTMODE");
  Int(70, 1);
  var("$TEXTSIZE");
  Len(40, 2.5);
  var("$TRACEWID");
  Len(40, 1.0);
  var("$TEXTSTYLE");
  Group(7, "STANDARD");
  var("$DIMSCALE");
  Real(40, 1.0);
  var("$INSUNITS");
  Int(70, DxfInsUnitsCode(FOutUnit));
  var("$LUNITS");
  Int(70, 2);
  Group(0, "ENDSEC");
}

void TDxfWriter::WriteDxfClassesSection() {
  struct TClassRow {
    const char* g1;
    const char* g2;
    const char* g3;
    int32_t g90, g280, g281;
  };
  static constexpr TClassRow Rows[] = {
      {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "ObjectDBX Classes", 32768, 0, 0},
      {"XRECORD", "AcDbXrecord", "AutoCAD 2000", 32768, 0, 0},
      {"LWPOLYLINE", "AcDbPolyline", "AutoCAD 2000", 32768, 0, 1},
      {"HATCH", "AcDbHatch", "AutoCAD 2000", 32768, 0, 1},
      {"ACDBPLACEHOLDER", "AcDbPlaceHolder", "ObjectDBX Classes", 0, 0, 0},
      {"LAYOUT", "AcDbLayout", "ObjectDBX Classes", 0, 0, 0}};
  Group(0, "SECTION");
  Group(2, "CLASSES");
  for (const TClassRow& r : Rows) {
    Group(0, "CLASS");
    Group(1, r.g1);
    Group(2, r.g2);
    Group(3, r.g3);
    Int(90, r.g90);
    Int(280, r.g280);
    Int(281, r.g281);
  }
  Group(0, "ENDSEC");
}

void TDxfWriter::WriteDxfTablesSection() {
  Group(0, "SECTION");
  Group(2, "TABLES");
  for (std::size_t t = 0; t < DxfTableNames.size(); ++t) {
    Group(0, "TABLE");
    Group(2, DxfTableNames[t]);
    switch (static_cast<TDxfTable>(t)) {
      case dtAppId:
      case dtDimStyle:
      case dtBlockRecord:
        break;
      case dtLType:
        Int(70, 2);
        Group(2, "CONTINUOUS");
        break;
      case dtLayer:
        Int(70, 1);
        Int(70, 0);
        break;
      case dtStyle:
        Int(70, 2);
        Group(2, "STANDARD");
        break;
      case dtUcs:
      case dtView:
        Int(70, 0);
        break;
      case dtVPort:
        Int(70, 1);
        Group(2, "*ACTIVE");
        Int(70, 0);
        break;
    }
    Group(0, "ENDTAB");
  }
  Group(0, "ENDSEC");
}

void TDxfWriter::WriteDxfObjectsSection() {
  Group(0, "SECTION");
  Group(2, "OBJECTS");
  Group(0, "ENDSEC");
}

// ---------------------------------------------------------------- entity layouts

void TDxfWriter::WriteLine(const TFPoint& s, const TFPoint& e, const double* aWidth) {
  Group(0, "LINE");
  Group(8, "0");
  if (aWidth && *aWidth > 0.0) Len(39, *aWidth);
  XY(s, 10);
  XY(e, 11);
}

void TDxfWriter::WriteArc(const TFPoint& c, const TFPoint& s, const TFPoint& e, TRotateOrient aOrient,
                          bool aMirrored, const double* aWidth) {
  double a1 = 0.0, a2 = 0.0;
  TM2dManager::VectorAngle_Degree(s.X - c.X, s.Y - c.Y, a1);
  TM2dManager::VectorAngle_Degree(e.X - c.X, e.Y - c.Y, a2);
  if ((aOrient == oCW) != aMirrored) std::swap(a1, a2);
  Group(0, "ARC");
  Group(8, "0");
  if (aWidth && *aWidth > 0.0) Len(39, *aWidth);
  XY(c, 10);
  Len(40, std::hypot(s.X - c.X, s.Y - c.Y));
  Real(50, a1);
  Real(51, a2);
}

void TDxfWriter::WriteCircle(const TFPoint& c, double r) {
  Group(0, "CIRCLE");
  Group(8, "0");
  XY(c, 10);
  Len(40, r);
}

void TDxfWriter::WritePolylineHead(bool aClosed, double aWidth) {
  Group(0, "POLYLINE");
  Group(8, "0");
  Group(6, "CONTINUOUS");
  Int(66, 1);
  XY(ZeroFPoint, 10);
  if (aClosed) Int(70, 1);
  if (aWidth > 0.0) {
    // Start and end width of every segment.
    Len(40, aWidth);
    Len(41, aWidth);
  }
}

void TDxfWriter::WritePolyline(const TFPoint* pts, int32_t n, bool aClosed) {
  if (n < (aClosed ? 3 : 2)) return;
  WritePolylineHead(aClosed, 0.0);
  auto vertex = [&](const TFPoint& p) {
    Group(0, "VERTEX");
    Group(8, "0");
    XY(p, 10);
  };
  for (int32_t i = 0; i < n; ++i) vertex(pts[i]);
  if (aClosed && !Q::IsEqual_TFPoint(pts[n - 1], pts[0])) vertex(pts[0]);
  Group(0, "SEQEND");
}

bool TDxfWriter::WritePath(const TVectSymbol& aSymbol, const TStepRepeat* aP) {
  struct TVertex {
    TFPoint XY;
    double Bulge = 0.0;
  };
  std::vector<TVertex> v;
  auto add = [&](const TFPoint& p) {
    if (v.empty() || !Q::IsEqual_TFPoint(v.back().XY, p)) v.push_back({p, 0.0});
  };
  // An arc from the last vertex: the bulge is the tangent of a quarter of
  // its sweep, negative clockwise. A whole circle goes as two halves.
  auto arc = [&](const TFPoint& c, const TFPoint& s, const TFPoint& e, TRotateOrient aOrient) {
    const double a1 = std::atan2(s.Y - c.Y, s.X - c.X), a2 = std::atan2(e.Y - c.Y, e.X - c.X);
    constexpr double Turn = 2.0 * std::numbers::pi;
    double sweep = aOrient == oCW ? a1 - a2 : a2 - a1;
    sweep = std::fmod(sweep + 2.0 * Turn, Turn);
    if (sweep <= 1e-12) sweep = Turn;
    const double sign = aOrient == oCW ? -1.0 : 1.0;
    add(s);
    if (sweep >= Turn - 1e-9) {
      const TFPoint half{2.0 * c.X - s.X, 2.0 * c.Y - s.Y};
      v.back().Bulge = sign;
      v.push_back({half, sign});
      v.push_back({e, 0.0});
      return;
    }
    v.back().Bulge = sign * std::tan(sweep / 4.0);
    v.push_back({e, 0.0});
  };
  switch (aSymbol.srSymbTp) {
    case stPolyLine:
      for (const TVecPoint& p : aSymbol.PointList().Points) add(p.XY);
      break;
    case stMixPolyLine:
      for (const TLineCurve& item : aSymbol.MixList().MixPoly) {
        switch (item.lLineType) {
          case ltPolyLine: {
            const TLcPolyLine& pl = item.PolyLine();
            const int32_t k = std::clamp<int32_t>(pl.lPtNum, 0, static_cast<int32_t>(pl.lPoints.size()));
            for (int32_t i = 0; i < k; ++i) add(pl.lPoints[static_cast<std::size_t>(i)]);
            break;
          }
          case ltArc: {
            const TLcArc& a = item.Arc();
            arc(a.lArcCXY, a.lArcSXY, a.lArcEXY, a.lArcOrient);
            break;
          }
          case ltBzCurve:
            return false;
        }
      }
      break;
    default:
      return false;
  }
  if (v.size() < 2) return v.empty();
  const bool closed = v.size() >= 3 && Q::IsEqual_TFPoint(v.front().XY, v.back().XY);
  if (closed) v.pop_back();
  const bool mirrored = aP && aP->srMirrorX;
  WritePolylineHead(closed, aSymbol.srLineWidth);
  for (const TVertex& x : v) {
    Group(0, "VERTEX");
    Group(8, "0");
    XY(Place(x.XY, aP), 10);
    if (!Q::IsEqual_Double(x.Bulge, 0.0)) Real(42, mirrored ? -x.Bulge : x.Bulge);
  }
  Group(0, "SEQEND");
  return true;
}

bool TDxfWriter::WriteSolid(const TVectSymbol& aSymbol, const TStepRepeat* aP) {
  std::vector<TFPoint> c;
  for (const TVecPoint& p : aSymbol.PointList().Points)
    if (c.empty() || !Q::IsEqual_TFPoint(c.back(), p.XY)) c.push_back(p.XY);
  if (c.size() > 1 && Q::IsEqual_TFPoint(c.front(), c.back())) c.pop_back();
  if (c.size() != 3 && c.size() != 4) return false;
  // Convex: every turn to the same side, none straight.
  int side = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const TFPoint& a = c[i];
    const TFPoint& b = c[(i + 1) % c.size()];
    const TFPoint& d = c[(i + 2) % c.size()];
    const double cross = (b.X - a.X) * (d.Y - b.Y) - (b.Y - a.Y) * (d.X - b.X);
    if (std::abs(cross) <= 1e-12) return false;
    const int s = cross > 0.0 ? 1 : -1;
    if (side != 0 && s != side) return false;
    side = s;
  }
  // The corners run 1, 2, 4, 3 round a SOLID; three corners repeat the last.
  if (c.size() == 3) c.push_back(c[2]);
  Group(0, "SOLID");
  Group(8, "0");
  XY(Place(c[0], aP), 10);
  XY(Place(c[1], aP), 11);
  XY(Place(c[3], aP), 12);
  XY(Place(c[2], aP), 13);
  return true;
}

void TDxfWriter::WriteText(const TVectSymbol& aSymbol, int32_t aStep, int32_t aLyr, const TStepRepeat* aP) {
  const TSymbText& t = aSymbol.Text();
  std::string text = t.pText.value_or(std::string());
  std::string expanded;
  if (TVectQueryer::ConvertDynamicString(&FCam, &aStep, &aLyr, t.txAnchorXY, FDataUnit, text, expanded))
    text = expanded;
  if (text.empty()) return;
  // The text's own axes taken through the placement: a mirrored text is
  // written backwards, turned so that its upright axis lands where the
  // placement puts it.
  const bool mirrored = aP && aP->srMirrorX;
  const double own = aSymbol.srDeg * std::numbers::pi / 180.0;
  const TFPoint a = Place(t.txAnchorXY, aP);
  const TFPoint along = mirrored ? TFPoint{-std::sin(own), std::cos(own)} : TFPoint{std::cos(own), std::sin(own)};
  const TFPoint b = Place({t.txAnchorXY.X + along.X, t.txAnchorXY.Y + along.Y}, aP);
  double deg = std::atan2(b.Y - a.Y, b.X - a.X) * 180.0 / std::numbers::pi - (mirrored ? 90.0 : 0.0);
  TM2dManager::RegularDegree_Double(deg);
  if (Q::IsEqual_Double(deg, 360.0)) deg = 0.0;
  Group(0, "TEXT");
  Group(8, "0");
  XY(a, 10);
  Len(40, t.chrHeight);
  Group(1, text);
  if (!Q::IsEqual_Double(deg, 0.0)) Real(50, deg);
  // The relative width of the characters (chrWFactor is the stroke width
  // of the font here, not a width factor).
  const double relative = t.chrHeight > 0.0 && t.chrWidth > 0.0 ? t.chrWidth / t.chrHeight : 1.0;
  if (!Q::IsEqual_Double(relative, 1.0)) Real(41, relative);
  if (mirrored) Int(71, 2);
}

// ---------------------------------------------------------------- symbol geometry

void TDxfWriter::WriteOutlines(TVectSymbol& aSymbol, int32_t aStep, int32_t aLyr, const TStepRepeat* aP,
                               bool aClosed, bool aForceUnion) {
  TVectManager::ReleaseDummyPolygons_TVectSymbol(aSymbol);
  TConstFPoints& buffer = SharedFPoints();
  TDynIntegers& starts = SharedPolygonStartIDs();
  TDynIslandHoles flags;
  int32_t n = 0;
  bool hasHoles = false;
  if (!TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(aSymbol, FDataUnit, buffer, flags, starts, n, hasHoles,
                                                          true, aForceUnion || FMgr.FDoPolygonBoolean, &FCam, &aStep,
                                                          &aLyr, true, 0))
    return;
  // The rings leave the shared buffer before anything is written.
  std::vector<TFPoint> pts(buffer.data(), buffer.data() + n);
  const std::vector<int32_t> ringStarts(starts.begin(), starts.end());
  for (std::size_t r = 0; r < ringStarts.size(); ++r) {
    const int32_t from = std::abs(ringStarts[r]);
    const int32_t to = r + 1 < ringStarts.size() ? std::abs(ringStarts[r + 1]) : n;
    if (from < 0 || to > n || to - from < 1) continue;
    std::vector<TFPoint> ring;
    ring.reserve(static_cast<std::size_t>(to - from));
    for (int32_t i = from; i < to; ++i) ring.push_back(Place(pts[static_cast<std::size_t>(i)], aP));
    WritePolyline(ring.data(), static_cast<int32_t>(ring.size()), aClosed);
  }
}

void TDxfWriter::WriteDxfSymbolGeometry(TVectSymbol& aSymbol, int32_t aStep, int32_t aLyr, const TStepRepeat* aP) {
  const bool mirrored = aP && aP->srMirrorX;
  switch (aSymbol.srSymbTp) {
    case stText:
      switch (aSymbol.Text().txFontSource) {
        case fsOdbFont:
          WriteText(aSymbol, aStep, aLyr, aP);
          return;
        case fsOSFont:
          WriteOutlines(aSymbol, aStep, aLyr, aP, true, false);
          return;
        case fsTrueTypeFont:
          WriteOutlines(aSymbol, aStep, aLyr, aP, true, true);
          return;
      }
      return;
    case stPoint: {
      const TSymbPoint& p = aSymbol.Point();
      WriteCircle(Place(p.ptXY, aP), p.ptRad);
      return;
    }
    case stRndLine: {
      const TSymbLine& l = aSymbol.Line();
      const double w = aSymbol.srLineWidth;
      WriteLine(Place(l.lineSXY, aP), Place(l.lineEXY, aP), &w);
      return;
    }
    case stArc: {
      const TSymbArc& a = aSymbol.Arc();
      if (a.arcEndType != leRound) {
        WriteOutlines(aSymbol, aStep, aLyr, aP, true, false);
        return;
      }
      const double w = aSymbol.srLineWidth;
      WriteArc(Place(a.arcCenter, aP), Place(a.arcStart, aP), Place(a.arcEnd, aP), a.arcOrient, mirrored, &w);
      return;
    }
    case stEllipse: {
      const TSymbEllipse& e = aSymbol.Ellipse();
      const TFPoint c = Place(e.ellipseCXY, aP);
      if (Q::IsEqual_Double(e.ellipseRadY, 0.0) || Q::IsEqual_Double(e.ellipseRadY, e.ellipseRadX)) {
        WriteCircle(c, e.ellipseRadX);
        return;
      }
      const bool alongX = e.ellipseRadX > e.ellipseRadY;
      TFPoint axisEnd = alongX ? TFPoint{e.ellipseCXY.X + e.ellipseRadX, e.ellipseCXY.Y}
                               : TFPoint{e.ellipseCXY.X, e.ellipseCXY.Y + e.ellipseRadY};
      // The major axis turns with the symbol.
      if (!Q::IsEqual_Double(aSymbol.srDeg, 0.0))
        TM2dManager::RotateXY_Degree(e.ellipseCXY.X, e.ellipseCXY.Y, axisEnd.X, axisEnd.Y, aSymbol.srDeg, axisEnd.X,
                                     axisEnd.Y);
      const TFPoint placedEnd = Place(axisEnd, aP);
      const double ratio = alongX ? e.ellipseRadY / e.ellipseRadX : e.ellipseRadX / e.ellipseRadY;
      Group(0, "ELLIPSE");
      Group(8, "0");
      XY(c, 10);
      XY({placedEnd.X - c.X, placedEnd.Y - c.Y}, 11);
      Real(40, ratio);
      Real(41, 0.0);
      Real(42, 6.283185307179586);
      return;
    }
    case stOval:
      WriteOutlines(aSymbol, aStep, aLyr, aP, false, false);
      return;
    case stPolyLine:
    case stMixPolyLine:
      if (WritePath(aSymbol, aP)) return;
      WriteOutlines(aSymbol, aStep, aLyr, aP, false, false);
      return;
    case stFreeHand:
    case stBSpline:
    case stBSPolyline:
    case stBzCurve:
    case stBezierPolyLine:
    case stNurbPolyLine:
      WriteOutlines(aSymbol, aStep, aLyr, aP, false, false);
      return;
    case stPolygon:
      if (WriteSolid(aSymbol, aP)) return;
      WriteOutlines(aSymbol, aStep, aLyr, aP, true, false);
      return;
    case stSqrLine:
    case stExtendSqrLine:
    case stRectLine:
    case stNSidePolygon:
    case stNSideStar:
    case stDiamond:
    case stRect:
    case stRndRect:
    case stSqrDonut:
    case stRndDonut:
    case stBSPolygon:
    case stBezierPolygon:
    case stMixPolygon:
    case stBarCode:
    case stNurbPolygon:
    case stOdbRndRect:
    case stOdbChamfRect:
    case stOdbOctagon:
    case stOdbHHexagon:
    case stOdbVHexagon:
    case stOdbButterfly:
    case stOdbSqrButterfly:
    case stOdbTriangle:
    case stOdbHalfOval:
    case stOdbRndThermalRnd:
    case stOdbRndThermalSqr:
    case stOdbSqrThermal:
    case stOdbSqrThermalOpen:
    case stOdbSqrRndThermal:
    case stOdbRectThermal:
    case stOdbRectThermalOpen:
    case stOdbMoire:
    case stOdbDrillHole:
    case stOdbSqrRndDonut:
    case stOdbRndSqrDonut:
    case stOdbRectDonut:
    case stOdbRndRectDonut:
    case stOdbOvalDonut:
    case stOdbRndSqrThermal:
    case stOdbRndSqrThermalOpen:
    case stOdbRndRectThermal:
    case stOdbRndRectThermalOpen:
    case stOdbOvalThermal:
    case stOdbOvalThermalOpen:
      WriteOutlines(aSymbol, aStep, aLyr, aP, true, false);
      return;
    case stIslandHoleSurface:
      WriteOutlines(aSymbol, aStep, aLyr, aP, true, true);
      return;
    case stSymbolGroup:
      // A group is its members, each the entity of its kind: united into
      // outlines, whatever has no area (lines, arcs, open paths, texts)
      // would vanish. A group member is a block of its own where blocks
      // are being written.
      for (TVectSymbol& member : aSymbol.Group().SymbolGrp) {
        if (member.srStates.Contains(ssHide)) continue;
        if (member.srSymbTp == stSymbolGroup && FNestedBlocks && FShareStep >= 0) {
          const TShared& shared = SharedTarget(FShareStep, member);
          if (shared.Index >= 0) {
            const TVectSymbol& target = LayerAt(FCam, FShareStep, FLyr).LyrVectSymbols[static_cast<std::size_t>(
                shared.Index)];
            TVariant v;
            if (aP) v.Turn = *aP;
            Group(0, "INSERT");
            Group(8, "0");
            Group(2, VariantBlockName(target, FShareStep, shared.Index, v));
            XY(Place(shared.Offset, aP), 10);
            continue;
          }
        }
        if (member.srSymbTp == stSymbolGroup && FNestedBlocks) {
          std::string base = member.srName && !member.srName->empty() ? *member.srName : std::string("Symb");
          if (base.size() > 10) base.resize(10);
          std::string name = Format("%s_N%d_%s", FNestedPrefix.c_str(), ++FNestedCount, base.c_str());
          for (char& c : name)
            if (c == '.' || c == '+' || c == '-' || c == ' ') c = '_';
          FNestedBlocks->push_back({&member, name});
          Group(0, "INSERT");
          Group(8, "0");
          Group(2, name);
          XY(ZeroFPoint, 10);
          continue;
        }
        WriteDxfSymbolGeometry(member, aStep, aLyr, aP);
      }
      return;
    case stOutSymbolLayer: {
      const TSymbolLayerEntry entry(aSymbol.OutSymbolLayer());
      if (!entry.Layer()) return;
      TVectLayer& symLayer = *entry.Layer();
      // The objects of a symbol layer are drawn into this block as the
      // entities of their symbols (copies made here, gone after the block).
      std::vector<TNestedBlock>* const nested = FNestedBlocks;
      FNestedBlocks = nullptr;
      struct TRestore {
        std::vector<TNestedBlock>*& Target;
        std::vector<TNestedBlock>* Value;
        ~TRestore() { Target = Value; }
      } restore{FNestedBlocks, nested};
      for (TLayerBlock& block : symLayer.LyrBlocks)
        for (TBooleanLayer& bl : block.lbBooleanLayers)
          for (const TVectObject& obj : bl.BLyrObjects) {
            TVectSymbol tmp;
            TStepRepeat objPl;
            TVectManager::TVectobjectToTVectSymbol(obj, symLayer.LyrVectSymbols, tmp, objPl);
            const TStepRepeat composed =
                aP ? TM2dStepRepeater::MergeTwoStepRepeats(objPl, *aP) : objPl;
            WriteDxfSymbolGeometry(tmp, aStep, aLyr, &composed);
          }
      return;
    }
    case stNone:
    case stPoints:
    case stDummy1:
    case stBitmap:
    case stReservedStart:
    case stReserved07:
    case stReserved08:
    case stReserved09:
    case stReserved10:
    case stReserved11:
    case stReserved12:
    case stReserved13:
    case stReserved14:
    case stReserved15:
    case stReserved16:
    case stReserved17:
    case stReserved18:
    case stReserved19:
    case stReservedFinal:
      return;
  }
}

// ---------------------------------------------------------------- blocks and entities

void TDxfWriter::WriteBlocksOfLayer(int32_t aStep) {
  if (!LayerExists(FCam, aStep, FLyr)) return;
  TDynVectSymbols& symbols = LayerAt(FCam, aStep, FLyr).LyrVectSymbols;
  const auto count = static_cast<int32_t>(symbols.size());
  for (int32_t i = 0; i < count; ++i) {
    TVectSymbol& sym = symbols[static_cast<std::size_t>(i)];
    // A symbol no object uses may be a group that other groups hold copies
    // of: it has variants then.
    if (sym.srStates.Contains(ssHide)) continue;
    if (FMgr.FOnRunningProgress && i % BlockProgressStride == 0)
      FMgr.FOnRunningProgress(Format("%s Block(%d/%d)...", MessageVerbs[1], i + 1, count),
                              static_cast<uint8_t>(std::lrint(std::nearbyint(100.0 * i / count)) + 1), nullptr);
    const auto it = FVariants.find({aStep, i});
    if (it == FVariants.end()) continue;
    for (const TVariant& v : it->second) {
      const std::string name = VariantBlockName(sym, aStep, i, v);
      if (Q::IsEqual_TFPoint(v.Scale, {1.0, 1.0})) {
        WriteBlockTree(sym, aStep, &v.Turn, name, true);
        continue;
      }
      // The symbol scaled as the model scales a flash.
      TVectSymbol scaled;
      AssignScaledFlashSymbol(scaled, sym, v.Scale, LayerAt(FCam, aStep, FLyr).LyrDataUnit);
      WriteBlockTree(scaled, aStep, &v.Turn, name, false);
    }
  }
}

void TDxfWriter::WriteBlockTree(TVectSymbol& aSymbol, int32_t aStep, const TStepRepeat* aP,
                                const std::string& aName, bool aShare) {
  std::vector<TNestedBlock> queue;
  FNestedBlocks = &queue;
  FNestedPrefix = aName;
  FNestedCount = 0;
  FShareStep = aShare ? aStep : -1;
  struct TReset {
    std::vector<TNestedBlock>*& Target;
    int32_t& Step;
    ~TReset() {
      Target = nullptr;
      Step = -1;
    }
  } reset{FNestedBlocks, FShareStep};
  auto block = [&](TVectSymbol& aBody, const std::string& aBlockName) {
    Group(0, "BLOCK");
    Group(2, aBlockName);
    Int(70, 0);
    Len(10, 0.0);
    Len(20, 0.0);
    WriteDxfSymbolGeometry(aBody, aStep, FLyr, aP);
    Group(0, "ENDBLK");
  };
  block(aSymbol, aName);
  // Each nested group is written once, after the block that inserts it; its
  // own nested groups join the queue.
  for (std::size_t k = 0; k < queue.size(); ++k) {
    TVectSymbol* const member = queue[k].Member;
    const std::string name = queue[k].Name;
    block(*member, name);
  }
}

void TDxfWriter::WriteDxfBlocksSection() {
  Group(0, "SECTION");
  Group(2, "BLOCKS");
  std::set<int32_t> handled;
  for (const TExpandStepRepeat& c : Childs)
    if (handled.insert(c.exStepID).second) WriteBlocksOfLayer(c.exStepID);
  WriteBlocksOfLayer(FStep);
  Group(0, "ENDSEC");
}

void TDxfWriter::WriteObject(const TVectObject& aObj, TVectSymbol& aSymbol, int32_t aSymbolIndex, int32_t aStep,
                             const TStepRepeat* aP) {
  const bool mirrored = aP && aP->srMirrorX;
  auto insert = [&](const TFPoint& aQ) {
    std::optional<TStepRepeat> named;
    TFPoint at;
    InsertPlacement(aObj, aQ, aP, named, at);
    const TVariant variant = VariantOf(aObj, aSymbol, named);
    Group(0, "INSERT");
    Group(8, "0");
    Group(2, VariantBlockName(aSymbol, aStep, aSymbolIndex, variant));
    XY(at, 10);
    // The turn and mirror are in the block, and so is an unequal scale; an
    // equal one commutes with them and is the INSERT's.
    if (!Q::IsEqual_TFPoint(variant.Scale, {1.0, 1.0})) return;
    const TFPoint scale = DrawnFlashScale(aObj);
    if (Q::IsEqual_Double(scale.X, 1.0) && Q::IsEqual_Double(scale.Y, 1.0)) return;
    Real(41, scale.X);
    Real(42, scale.Y);
  };
  switch (aObj.ObjType) {
    case otShape:
      insert(aObj.Shape().oCXY);
      return;
    case otLine: {
      const TObjLine& l = aObj.Line();
      if (Q::IsEqual_TFPoint(l.oLineSXY, l.oLineEXY)) {
        insert(l.oLineSXY);
        return;
      }
      const bool round = aSymbol.srSymbTp == stEllipse &&
                         (Q::IsEqual_Double(aSymbol.Ellipse().ellipseRadY, 0.0) ||
                          Q::IsEqual_Double(aSymbol.Ellipse().ellipseRadY, aSymbol.Ellipse().ellipseRadX));
      if (round) {
        const double w = 2.0 * aSymbol.Ellipse().ellipseRadX;
        WriteLine(Place(l.oLineSXY, aP), Place(l.oLineEXY, aP), &w);
        return;
      }
      double w = 0.0, h = 0.0;
      if (aSymbol.srSymbTp == stRect) {
        w = 2.0 * aSymbol.Rect().rectRadX;
        h = l.oLineIsShapeEnd ? 2.0 * aSymbol.Rect().rectRadY : 0.0;
      } else if (aSymbol.srSymbTp == stEllipse) {
        w = 2.0 * aSymbol.Ellipse().ellipseRadX;
      } else {
        if (Q::IsEqual_Double(aSymbol.srMinMax.Left, aSymbol.srMinMax.Right)) {
          double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
          TVectQueryer::GetMinMax_TVectSymbol(aSymbol, a, b, c, d, FDataUnit, &FCam, &aStep, &FLyr);
        }
        w = aSymbol.srMinMax.Right - aSymbol.srMinMax.Left;
        h = std::abs(aSymbol.srMinMax.Top - aSymbol.srMinMax.Bottom);
      }
      TServiceRef<TM2dShapeDecoder> shape;
      TConstFPoints& buffer = SharedFPoints();
      int32_t n = 0;
      if (Q::IsEqual_Double(h, 0.0))
        shape->SqrLineToPolygon_NoExtend(l.oLineSXY.X, l.oLineSXY.Y, l.oLineEXY.X, l.oLineEXY.Y, w, buffer, n);
      else
        shape->RectLineToPolygon(l.oLineSXY.X, l.oLineSXY.Y, l.oLineEXY.X, l.oLineEXY.Y, w, h, buffer, n);
      std::vector<TFPoint> pts;
      for (int32_t i = 0; i < n; ++i) pts.push_back(Place(buffer[static_cast<std::size_t>(i)], aP));
      WritePolyline(pts.data(), n, true);
      return;
    }
    case otArc: {
      const TObjArc& a = aObj.Arc();
      const double w = lumitra::StrokeDiameter(aSymbol);
      WriteArc(Place(a.oArcCXY, aP), Place(a.oArcStart, aP), Place(a.oArcEnd, aP), a.oArcOrient, mirrored, &w);
      return;
    }
  }
}

void TDxfWriter::WriteDxfEntitiesSection() {
  Group(0, "SECTION");
  Group(2, "ENTITIES");
  auto layerPass = [&](int32_t aStep, const TStepRepeat* aChild) {
    if (!LayerExists(FCam, aStep, FLyr)) return;
    int32_t total = 0;
    for (const TLayerBlock& b : LayerAt(FCam, aStep, FLyr).LyrBlocks)
      for (const TBooleanLayer& bl : b.lbBooleanLayers) total += static_cast<int32_t>(bl.BLyrObjects.Count());
    int32_t counter = 0;
    ForEachWrittenObject(aStep, aChild, [&](const TVectObject& obj, TVectSymbol* sym, const TStepRepeat* P) {
      if (FMgr.FOnRunningProgress && counter % EntityProgressStride == 0 && total > 0)
        FMgr.FOnRunningProgress(
            Format("%s Entities(%d/%d)...", MessageVerbs[1], counter + 1, total),
            static_cast<uint8_t>(std::min<long>(std::lrint(std::nearbyint(100.0 * counter / total)), 99) + 1),
            nullptr);
      if (sym) WriteObject(obj, *sym, obj.objVectSymbId, aStep, P);
      ++counter;
    });
  };
  for (const TExpandStepRepeat& c : Childs) layerPass(c.exStepID, &c.exStepRepeat);
  layerPass(FStep, nullptr);
  Group(0, "ENDSEC");
}

}  // namespace lumitra

// ---------------------------------------------------------------- the run

bool TVectDXFManager::SaveDXF_TVectCam(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                       bool blShowChilds, const TValueUnit* pOutputUnit) {
  using lumitra::Format;
  if (TVectQueryer::IsEmpty_TVectLayer02(aVectCam, aStep, aLyr, true)) return false;
  if (!lumitra::LayerExists(aVectCam, aStep, aLyr)) return false;
  TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aStep)];
  TVectLayer& layer = step.StepLayers[static_cast<std::size_t>(aLyr)];
  Log(Format("*** %s [ %s ] / [ %s ] -> %s", MessageVerbs[1], step.StepName.c_str(), layer.LyrName.c_str(),
             fn.c_str()));

  lumitra::TServiceRef<TVectManager> vectManager;
  lumitra::TServiceRef<TVectShapeDecoder> shapeDecoder;
  TVectManager::ReleaseDummyPolygons_TVectLayer01(aVectCam, aStep, aLyr);
  vectManager->UpdateUsedState_TVectSymbol(aVectCam, aStep, aLyr, true);

  const TValueUnit dataUnit = layer.LyrDataUnit;
  const TValueUnit outputUnit = lumitra::OutputUnitOf(pOutputUnit ? *pOutputUnit : dataUnit);
  vectManager->SetDataUnit(outputUnit);

  bool complete = false;
  bool ours = false;
  const uint32_t startTick = lumitra::GetTickCount();
  {
    lumitra::TBusyCursor busy;
    std::unique_ptr<std::FILE, lumitra::TFileCloser> file(std::fopen(fn.c_str(), "wb"));
    if (file) {
      std::error_code ec;
      ours = std::filesystem::is_regular_file(std::filesystem::symlink_status(fn, ec));
      lumitra::TDxfWriter writer(*this, aVectCam, aStep, aLyr, dataUnit, outputUnit, file.get());
      try {
        if (blShowChilds) {
          vectManager->GetExpanedChildStepRepeats(aVectCam, aStep, writer.Childs);
          std::erase_if(writer.Childs,
                        [&](const TExpandStepRepeat& c) { return !lumitra::LayerExists(aVectCam, c.exStepID, aLyr); });
        }
        const lumitra::TSymbolLayerCycleWatch cycles;
        writer.CollectDxfPlacementVariants();
        writer.WriteDxfCommentBlock(fn);
        writer.WriteDxfHeaderSection();
        writer.WriteDxfClassesSection();
        writer.WriteDxfTablesSection();
        writer.WriteDxfBlocksSection();
        writer.WriteDxfEntitiesSection();
        writer.WriteDxfObjectsSection();
        writer.WriteEof();
        std::FILE* f = file.release();
        complete = std::fflush(f) == 0 && !std::ferror(f);
        complete = std::fclose(f) == 0 && complete;
        // A user symbol that contains itself cannot be written whole.
        complete = complete && !cycles.Met();
      } catch (const std::exception&) {
        complete = false;
      }
      writer.ClearExtensions();
    }
  }
  SharedPolygonStartIDs().clear();
  // Decoding set the kernel decoder's unit to the data unit; the run leaves
  // both at the output unit.
  vectManager->SetDataUnit(outputUnit);
  if (FOnRunningProgress) FOnRunningProgress("", 0, nullptr);

  if (!complete) {
    if (ours) std::remove(fn.c_str());
    Log(Format("*** %s %s %s", MessageVerbs[1], fn.c_str(), MessageAdjectives[5]));
    return false;
  }
  Log("    " + lumitra::ElapsedTimeText(static_cast<int32_t>(lumitra::GetTickCount() - startTick)));
  Log(Format("*** %s %s %s", MessageVerbs[1], fn.c_str(), MessageAdjectives[4]));
  if (layer.LyrDataSource == vtNewCreated) layer.LyrFileName = fn;
  return true;
}
