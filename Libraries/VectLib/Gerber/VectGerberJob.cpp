// The RS-274X job writer: one layer of one step of a job, with the same
// layer of every step placed in it on request, written as one Gerber file:
// header comments, format block, aperture macros and definitions, image
// polarity, then per block its step-and-repeat statements and per boolean
// layer its polarity and objects, and "M02*".
//
// The file is the system's product, so a write either completes or fails:
// a file that cannot be created or written, or a number that cannot be put
// into it, makes the call return false (an incomplete file is removed), and
// the elapsed time is patched into a file only once it was written whole.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CrsFileManager.h"
#include "DateTime.h"
#include "Format.h"
#include "M2dGVariable.h"
#include "M2dShapeDecoder.h"
#include "M2dStepRepeater.h"
#include "MakerInfo.h"
#include "MscMessageDefine.h"
#include "MscUtility.h"
#include "ProgramPaths.h"
#include "UserInteraction.h"
#include "VectGerberManager.h"
#include "VectGerberWriter.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectSymbolLayerWalk.h"
#include "Version.h"
#include "WinFileManager.h"

namespace {

// Word-table entries of the log lines.
constexpr std::size_t VerbSave = 1;
constexpr std::size_t VerbStepRepeat = 18;
constexpr std::size_t VerbExist = 34;
constexpr std::size_t NounLayer = 18;
constexpr std::size_t AdjectiveSuccess = 4;
constexpr std::size_t AdjectiveFail = 5;
constexpr std::size_t AdjectiveNot = 13;
constexpr std::size_t AdjectiveInvalid = 25;

// Where the elapsed time goes once the file is complete: "HH:MM:SS", a
// double quote and "MSE", as long as the time text that replaces it.
const std::string TimePlaceholder = "HH:MM:SS\"MSE";

// Progress is reported only on every 5000th writable object, so a large layer does not call the
// callback once per object.
constexpr int32_t ProgressStride = 5000;

// Child steps nest no deeper than this.
constexpr int MaxStepDepth = 50;

// Header names of TVectFileType values, indexed by the enum's numeric value, so the order here has
// to follow the enum's order.
constexpr std::array<const char*, 23> VectFileTypeNames = {
    "vtUnknown",  "vtNewCreated", "vtRaster",     "vtMVI",          "vtGerber274X", "vtOdb",
    "vtTGZOdb",   "vtExcellon",   "vtIPC356",     "vtSiebMeyer",    "vtSVG",        "vtDXF",
    "vtDPF",      "vtAI",         "vtPostScript", "vtEPS",          "vtRAR",        "vtZIP",
    "vtOstrelCar", "vtOstrelEzf", "vtTestFile",   "vtErrorLog",     "vtQuillmarkCam"};

// Gives the empty string for a value past the end of the table instead of reading outside it.
const char* NameOf(TVectFileType aType) {
  const auto i = static_cast<std::size_t>(aType);
  return i < VectFileTypeNames.size() ? VectFileTypeNames[i] : "";
}

using lumitra::GerberSafeText;

// True only when aStep indexes an existing step of aCam and aLyr indexes an existing layer of that
// step; negative indices count as missing.
bool LayerExists(const TVectCam& aCam, int32_t aStep, int32_t aLyr) {
  return aStep >= 0 && static_cast<std::size_t>(aStep) < aCam.CamSteps.size() && aLyr >= 0 &&
         static_cast<std::size_t>(aLyr) < aCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers.size();
}

// Deleter for the output file's unique_ptr: closes the stream when the pointer is dropped on an
// early exit or an exception, and does nothing for a null pointer.
struct TFileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

}  // namespace

// ---------------------------------------------------------------- header lines shared by the writers

namespace lumitra {

// '*' ends a Gerber data block and '%' opens and closes extended commands, so user text copied
// into a G04 comment or an %LN/%IN name has those and every control byte (below 0x20, and DEL)
// replaced by '_'. For example "A*B%" becomes "A_B_".
std::string GerberSafeText(const std::string& s) {
  std::string r = s;
  for (char& c : r) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '*' || c == '%' || u < 0x20 || u == 0x7F) c = '_';
  }
  return r;
}

// Writes the G04 comment lines that open each Gerber file: program and version, local date and
// time, file name, data source, optional cam and step names, layer name, data unit and output
// unit. The file version comes from the running program and falls back to FileVersionText when
// that lookup yields nothing.
void WriteGerberHeaderLines(TTextSink& out, const std::string& fn, const TVectLayer& layer,
                            TValueUnit outputUnit, const std::string* pCamName, const std::string* pStepName) {
  std::string version;
  if (TWinFileManager* files = TWinFileManager::Instance())
    files->GetTheFileVersion(ProgramFileName(), version);
  if (version.empty()) version = FileVersionText;
  TDateTimeParts now;
  DecodeDateTime(Now(), now);
  out.Line(Format("G04 Quillmark Technology %s(%s) Gerber Output*", GerberSafeText(ProgramName()).c_str(),
                  GerberSafeText(version).c_str()));
  out.Line(Format("G04 Date: %.4d-%.2d-%.2d %.2d:%.2d:%.2d*", now.Year, now.Month, now.Day, now.Hour, now.Minute,
                  now.Second));
  out.Line(Format("G04 FileName: %s*", GerberSafeText(fn).c_str()));
  out.Line(Format("G04 DataSource: %s*", NameOf(layer.LyrDataSource)));
  if (pCamName) out.Line(Format("G04 Cam: %s*", GerberSafeText(*pCamName).c_str()));
  if (pStepName) out.Line(Format("G04 Step: %s*", GerberSafeText(*pStepName).c_str()));
  out.Line(Format("G04 Layer: %s*", GerberSafeText(layer.LyrName).c_str()));
  out.Line(Format("G04 DataUnit: %s*", UnitDisplayName(layer.LyrDataUnit)));
  out.Line(Format("G04 OuputUnit: %s*", UnitDisplayName(outputUnit)));
}

// The coordinate format comes first: decimal output writes "%FSD*%", and otherwise
// leading-zero-omitted absolute coordinates use the manager's integer and decimal digit counts, so
// 3 and 5 give "%FSLAX35Y35*%". The unit follows in both its extended (%MO) and its G70/G71 form.
void WriteGerberFormatBlock(TTextSink& out, const TVectGerberManager& aGerber, TValueUnit outputUnit) {
  if (aGerber.OutputValueType() == ntDecimal)
    out.Line("%FSD*%");
  else
    out.Line(Format("%%FSLAX%d%dY%d%d*%%", aGerber.OutputIntegralNum(), aGerber.OutputDecimalNum(),
                    aGerber.OutputIntegralNum(), aGerber.OutputDecimalNum()));
  if (outputUnit == uInch) {
    out.Line("%MOIN*%");
    out.Line("G70*");
  } else {
    out.Line("%MOMM*%");
    out.Line("G71*");
  }
  out.Line(Format("G04 Unit:%s*", UnitDisplayName(outputUnit)));
  // Zero offset and unit scale factors, then absolute coordinate mode.
  out.Line("%OFA0B0*%");
  out.Line("%SFA1.0B1.0*%");
  out.Line("G90*");
}

}  // namespace lumitra

// ---------------------------------------------------------------- the layer walk

namespace lumitra {

TGerberJobWriter::TGerberJobWriter(TVectGerberManager& aGerber, TVectCam& aCam, TValueUnit aDataUnit,
                                       TValueUnit aOutputUnit, TTextSink& aOut)
    : FGerber(aGerber), FCam(aCam), FDataUnit(aDataUnit), FOutputUnit(aOutputUnit), FOut(aOut) {}

TGerberJobWriter::~TGerberJobWriter() = default;

// An object whose symbol index falls outside the layer's symbol table is never written.
bool TGerberJobWriter::IsWritable(const TVectObject& aObj, const TVectLayer& aLayer) const {
  if (aObj.objVectSymbId < 0 || static_cast<std::size_t>(aObj.objVectSymbId) >= aLayer.LyrVectSymbols.size())
    return false;
  return IsWritableSymbol(aLayer.LyrVectSymbols[static_cast<std::size_t>(aObj.objVectSymbId)]);
}

// A symbol is written only if its type is in the current pass's filter, it carries ssUsed and it
// is not hidden.
bool TGerberJobWriter::IsWritableSymbol(const TVectSymbol& aSymb) const {
  return FTypeFilter.Contains(aSymb.srSymbTp) && aSymb.srStates.Contains(ssUsed) && !aSymb.srStates.Contains(ssHide);
}

// Counts every object written and reports on each ProgressStride-th one. With 20000 objects, the
// 5000th reports 25 + 1 = 26 percent. The extra one, capped at 101, keeps a report above zero.
void TGerberJobWriter::Progress() {
  ++FObjectCounter;
  if (!OnRunningProgress || FObjectCounter % ProgressStride != 0 || FObjectTotal <= 0) return;
  const double percent = RoundHalfEven(static_cast<double>(FObjectCounter) / static_cast<double>(FObjectTotal) * 100.0);
  OnRunningProgress(Format("%s %s...", MessageVerbs[VerbSave], "GBX"), static_cast<uint8_t>(std::min(percent, 100.0) + 1),
                    nullptr);
}

// Writes one layer of one step for one set of symbol types, as %LN blocks. A null pPlacement means
// the job's own step: the block's step-and-repeats are written as %SR statements. A non-null
// pPlacement means a child step: every copy is placed by merging its repeat with the child's
// placement. Sets FCurStep, FCurLayer and FTypeFilter, which the object writers read.
void TGerberJobWriter::WriteLayerPass(int32_t aStep, int32_t aLyr, const TStepRepeat* pPlacement,
                                        const TVectSymbolTypes& aTypeFilter) {
  if (!LayerExists(FCam, aStep, aLyr)) return;
  TVectLayer& layer = LayerAt(FCam, aStep, aLyr);
  if (layer.LyrVectSymbols.empty()) return;
  FCurStep = aStep;
  FCurLayer = aLyr;
  FTypeFilter = aTypeFilter;
  // The symbols are few beside the objects: when none of them can be
  // written in this pass, no object can, and the objects are not walked.
  if (std::none_of(layer.LyrVectSymbols.begin(), layer.LyrVectSymbols.end(),
                   [&](const TVectSymbol& s) { return IsWritableSymbol(s); }))
    return;
  // True when at least one object of the boolean layer passes IsWritable under the filter just
  // set.
  auto writableIn = [&](const TBooleanLayer& bl) {
    for (const TVectObject& obj : bl.BLyrObjects)
      if (IsWritable(obj, layer)) return true;
    return false;
  };
  // The total is counted with the same filter the walk uses, so the percentages in Progress refer
  // to this pass only.
  if (OnRunningProgress) {
    FObjectTotal = 0;
    FObjectCounter = 0;
    for (const TLayerBlock& block : layer.LyrBlocks)
      for (const TBooleanLayer& bl : block.lbBooleanLayers)
        for (const TVectObject& obj : bl.BLyrObjects)
          if (IsWritable(obj, layer)) ++FObjectTotal;
  }
  // A block with no writable object in any of its boolean layers gets no %LN line and no output at
  // all.
  for (std::size_t b = 0; b < layer.LyrBlocks.size(); ++b) {
    const TLayerBlock& block = layer.LyrBlocks[b];
    bool any = false;
    for (const TBooleanLayer& bl : block.lbBooleanLayers) any = any || writableIn(bl);
    if (!any) continue;
    // An unnamed block is named by its index, so block 3 gets "%LNblk3*%".
    if (block.lbName.empty())
      FOut.Line(Format("%%LNblk%d*%%", static_cast<int>(b)));
    else
      FOut.Line(Format("%%LN%s*%%", GerberSafeText(block.lbName).c_str()));
    // A count below one would make an invalid statement; it stands for one copy.
    auto copies = [](int32_t n) { return std::max<int32_t>(n, 1); };
    // The job's own step: with no step-and-repeat the block is written once, unplaced.
    if (!pPlacement) {
      if (block.lbStepRepeats.empty()) {
        WriteBlock(block, nullptr, layer);
        continue;
      }
      for (const TStepRepeat& r : block.lbStepRepeats) {
        // Only a grid of more than one copy becomes an %SR statement around the block, closed by
        // "%SR*%". A single-copy repeat is applied as the block's placement instead.
        if (r.srNX > 1 || r.srNY > 1) {
          FOut.Line(Format("%%SRX%dY%dI%sJ%s*%%", copies(r.srNX), copies(r.srNY), Size(r.srDX).c_str(),
                           Size(r.srDY).c_str()));
          WriteBlock(block, &r, layer);
          FOut.Line("%SR*%");
        } else {
          WriteBlock(block, &r, layer);
        }
      }
      continue;
    }
    if (block.lbStepRepeats.empty()) {
      WriteBlock(block, pPlacement, layer);
      continue;
    }
    // A single-copy repeat of a child block is merged with the child's placement and written once.
    for (const TStepRepeat& r : block.lbStepRepeats) {
      if (r.srNX <= 1 && r.srNY <= 1) {
        const TStepRepeat q = TM2dStepRepeater::MergeTwoStepRepeats(r, *pPlacement);
        WriteBlock(block, &q, layer);
        continue;
      }
      // A grid inside a child step is expanded copy by copy. Each copy keeps the repeat's other
      // fields but has its step shift added to its own shift, and is then merged with the child
      // placement. NX = 3, NY = 2, DX = 10 gives six writes, with X shifts of +0, +10 and +20 on
      // each of the two rows.
      for (int32_t i = 0; i < copies(r.srNX); ++i)
        for (int32_t j = 0; j < copies(r.srNY); ++j) {
          TStepRepeat copy = r;
          copy.srNX = 1;
          copy.srNY = 1;
          copy.srDX = 0.0;
          copy.srDY = 0.0;
          copy.srShiftXY = TFPoint{r.srShiftXY.X + i * r.srDX, r.srShiftXY.Y + j * r.srDY};
          const TStepRepeat q = TM2dStepRepeater::MergeTwoStepRepeats(copy, *pPlacement);
          WriteBlock(block, &q, layer);
        }
    }
  }
}

// Writes the boolean layers of one block under one placement, each writable one after its own
// polarity statement. Objects are written in the order they are stored.
void TGerberJobWriter::WriteBlock(const TLayerBlock& aBlock, const TStepRepeat* pPlacement,
                                    const TVectLayer& aLayer) {
  // The current aperture is reset at every block start.
  FCurrentAperture = -1;
  FPlacer.Set(pPlacement);
  // The walk holds the layer as const, but the symbol and object writers take them mutable.
  TVectLayer& layer = const_cast<TVectLayer&>(aLayer);
  for (const TBooleanLayer& bl : aBlock.lbBooleanLayers) {
    bool any = false;
    for (const TVectObject& obj : bl.BLyrObjects) any = any || IsWritable(obj, layer);
    if (!any) continue;
    // Objects of a baNot boolean layer are written with clear polarity, and all other layers with
    // dark polarity.
    FPolarityClear = bl.BLyrBool == baNot;
    WritePolarity(FPolarityClear);
    for (const TVectObject& cobj : bl.BLyrObjects) {
      if (!IsWritable(cobj, layer)) continue;
      if (OnRunningProgress) Progress();
      TVectObject& obj = const_cast<TVectObject&>(cobj);
      TVectSymbol& symb = layer.LyrVectSymbols[static_cast<std::size_t>(obj.objVectSymbId)];
      if (obj.ObjType != otShape) {
        WriteObject(obj, symb);
        continue;
      }
      // A shape turns and mirrors about its own centre, then the block's
      // placement moves it.
      TStepRepeat own = obj.objStepRepeat;
      // The shape's datum moves to its own centre and its shift is dropped. The block placement is
      // then merged on top, when there is one.
      own.srDatumnXY = obj.Shape().oCXY;
      own.srShiftXY = TFPoint{};
      const TStepRepeat placed = pPlacement ? TM2dStepRepeater::MergeTwoStepRepeats(own, *pPlacement) : own;
      FPlacer.Set(&placed);
      WriteObject(obj, symb);
      // Restores the block's placement, so the next object is not placed by this shape's own turn.
      FPlacer.Set(pPlacement);
    }
  }
}

}  // namespace lumitra

// ---------------------------------------------------------------- the job

namespace {

// Walks aStep and, depth first, the steps placed in it (children before the
// step itself), each step at most once per way down: a step met again on
// its own way down closes a cycle and is skipped with a log line.
class TStepWalker {
 public:
  TStepWalker(const TVectCam& aCam, TOnOutputLogInfoProc aLog) : FCam(aCam), FLog(std::move(aLog)) {}

  template <class F>
  void Walk(int32_t aStep, F&& aVisit) {
    // One flag per step marks the steps on the current path down from aStep. Its size is the step
    // count, so every id reached by Visit must be a valid step index.
    std::vector<bool> onPath(FCam.CamSteps.size(), false);
    Visit(aStep, 0, onPath, aVisit);
  }

 private:
  template <class F>
  void Visit(int32_t aStep, int aDepth, std::vector<bool>& aOnPath, F& aVisit) {
    const auto s = static_cast<std::size_t>(aStep);
    const TVectStep& step = FCam.CamSteps[s];
    // A step already on its own path, or one below MaxStepDepth levels, is neither descended into
    // nor visited. FReported keeps its log line to one per walker, however often it is met.
    if (aOnPath[s] || aDepth > MaxStepDepth) {
      if (FLog && FReported.insert(aStep).second)
        FLog(lumitra::Format("   [ %s ] %s %s.", step.StepName.c_str(), MessageVerbs[VerbStepRepeat],
                             MessageAdjectives[AdjectiveInvalid]));
      return;
    }
    aOnPath[s] = true;
    for (const TChildStepRepeat& child : step.StepChildSteps) {
      int32_t id = -1;
      // Child steps are named rather than indexed. A name that does not resolve to a step is
      // skipped silently.
      if (TVectQueryer::Exists_Step(FCam, child.srChildStepName, id) && id >= 0) Visit(id, aDepth + 1, aOnPath, aVisit);
    }
    // The flag is cleared before the visit, so a step reached by two different paths is visited
    // once per path.
    aOnPath[s] = false;
    aVisit(aStep);
  }

  const TVectCam& FCam;
  TOnOutputLogInfoProc FLog;
  // Steps already logged as invalid by this walker.
  std::set<int32_t> FReported;
};

}  // namespace

// Writes one layer of aStep, plus that layer in every child step placement when blShowChilds is
// set, to the Gerber file fn. Order of work: the ssUsed marks, child expansion, the header, the
// aperture table, the passes, then closing and checking the file. Returns false when the step or
// layer is missing or when any part of writing fails.
bool TVectGerberManager::SaveGerber274X_TVectCam(const std::string& fn, TVectCam& aVectCam, int32_t aStep,
                                                 int32_t aLyr, bool blShowChilds, const TValueUnit* pOutputUnit) {
  if (!LayerExists(aVectCam, aStep, aLyr)) return false;
  TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aStep)];
  TVectLayer& layer = step.StepLayers[static_cast<std::size_t>(aLyr)];
  Log(lumitra::Format("*** %s [ %s ] / [ %s ] -> %s", MessageVerbs[VerbSave], step.StepName.c_str(),
                      layer.LyrName.c_str(), fn.c_str()));

  lumitra::TServiceRef<TVectManager> vectManager;
  // Dummy polygons of the layer are released before the symbols are examined.
  TVectManager::ReleaseDummyPolygons_TVectLayer01(aVectCam, aStep, aLyr);

  // A child step without the layer is skipped, reported once.
  std::set<int32_t> reportedMissing;
  auto hasLayer = [&](int32_t s) {
    if (LayerExists(aVectCam, s, aLyr)) return true;
    if (reportedMissing.insert(s).second)
      Log(lumitra::Format("   [ %s ] %s %s %s.", aVectCam.CamSteps[static_cast<std::size_t>(s)].StepName.c_str(),
                          MessageNouns[NounLayer], MessageAdjectives[AdjectiveNot], MessageVerbs[VerbExist]));
    return false;
  };

  // ssUsed: cleared on every symbol of the layer in the step and its child
  // steps, then set on those that objects name.
  {
    // Two walks are needed because the clearing walk logs cycles and the setting walk, given no
    // log procedure, does not log the same cycles a second time.
    TStepWalker walker(aVectCam, FOnOutputLogInfo);
    walker.Walk(aStep, [&](int32_t s) {
      if (!hasLayer(s)) return;
      for (TVectSymbol& sym : LayerAt(aVectCam, s, aLyr).LyrVectSymbols) sym.srStates.Exclude(ssUsed);
    });
    TStepWalker setter(aVectCam, TOnOutputLogInfoProc());
    setter.Walk(aStep, [&](int32_t s) {
      if (!LayerExists(aVectCam, s, aLyr)) return;
      TDynIntegers used;
      TVectQueryer::GetSymbolUsedCount(aVectCam, s, aLyr, used);
      TDynVectSymbols& symbols = LayerAt(aVectCam, s, aLyr).LyrVectSymbols;
      // used is indexed like the layer's symbol table. Only indices present in both are marked, so
      // a shorter count list leaves the rest cleared.
      for (std::size_t i = 0; i < used.size() && i < symbols.size(); ++i)
        if (used[i] > 0) symbols[i].srStates.Include(ssUsed);
    });
  }

  // The busy cursor lasts until the function returns, on every path.
  lumitra::TBusyCursor busy;
  const uint32_t startTick = lumitra::GetTickCount();

  TDynExpandStepRepeats childs;
  // Steps whose symbols get Dummy reset. It starts with aStep, and each child step is added once,
  // even when several placements share it.
  std::vector<int32_t> markedSteps{aStep};
  auto resetDummies = [&] {
    for (int32_t s : markedSteps)
      if (LayerExists(aVectCam, s, aLyr))
        for (TVectSymbol& sym : LayerAt(aVectCam, s, aLyr).LyrVectSymbols) sym.Dummy = -1;
  };

  bool complete = false;
  bool ours = false;  // a plain file we created or emptied: removed again when the write fails
  try {
    // "wb" creates the file or truncates an existing one. If it cannot be opened, complete stays
    // false and the call fails.
    std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(fn.c_str(), "wb"));
    if (file) {
      std::error_code ec;
      // symlink_status does not follow links, so a path that is a symbolic link is not counted as
      // ours and is never removed on failure.
      ours = std::filesystem::is_regular_file(std::filesystem::symlink_status(fn, ec));
      lumitra::TTextSink out(file.get());
      const TValueUnit dataUnit = layer.LyrDataUnit;
      // The output unit is the requested one, or else the layer's data unit, passed through
      // GerberOutputUnit.
      const TValueUnit outputUnit = GerberOutputUnit(pOutputUnit ? *pOutputUnit : dataUnit);

      if (blShowChilds) {
        // A failed expansion is logged, but the write goes on with whatever placements childs
        // holds.
        if (!vectManager->GetExpanedChildStepRepeats(aVectCam, aStep, childs))
          Log(lumitra::Format("   [ %s ] %s %s.", step.StepName.c_str(), MessageVerbs[VerbStepRepeat],
                              MessageAdjectives[AdjectiveInvalid]));
        // Placements of child steps that lack the layer are dropped here, each such step logged
        // once through hasLayer.
        std::erase_if(childs, [&](const TExpandStepRepeat& c) { return !hasLayer(c.exStepID); });
        for (const TExpandStepRepeat& c : childs)
          if (std::find(markedSteps.begin(), markedSteps.end(), c.exStepID) == markedSteps.end())
            markedSteps.push_back(c.exStepID);
      }

      // Header.
      lumitra::WriteGerberHeaderLines(out, fn, layer, outputUnit, &aVectCam.CamName, &step.StepName);
      // Placeholder of the same width as the final time text, so the later in-place replacement
      // does not shift the rest of the file.
      out.Line(lumitra::Format("G04 OuputTime: %s*", TimePlaceholder.c_str()));
      lumitra::WriteGerberFormatBlock(out, *this, outputUnit);

      // Apertures.
      resetDummies();
      // Previous coordinates are cleared so that nothing remembered from an earlier write affects
      // this one.
      ResetLastXY();
      // Constructed before any symbol is written, so it notes a self-containing user symbol met
      // anywhere in the aperture or body output.
      const lumitra::TSymbolLayerCycleWatch cycles;
      lumitra::TGerberJobWriter writer(*this, aVectCam, dataUnit, outputUnit, out);
      writer.OnRunningProgress = FOnRunningProgress;
      // The aperture table covers the child placements too, so every child object finds its D code
      // when it is written.
      writer.BuildDCodeTable(aStep, aLyr, blShowChilds ? &childs : nullptr);
      out.Line(lumitra::Format("G04 Defined DCodes : %d*", writer.NumberDCodeTable()));
      writer.WriteApertureMacros();
      writer.WriteApertureDefinitions();
      // Image polarity follows the layer's polarity.
      out.Line(layer.LyrPolarity == poNegative ? "%IPNEG*%" : "%IPPOS*%");
      out.Line("G75*");

      // Body.
      out.Line(lumitra::Format("%%IN%s*%%", GerberSafeText(layer.LyrName).c_str()));
      // The same layers are written in every pass; the filter decides which objects each pass
      // writes.
      const TVectSymbolTypes all = TVectSymbolTypes::All();
      // With transparent boolean symbols, one pass per step writes all types, children first.
      // Otherwise every GerberHoledTypes object is written in its own passes (parent, then
      // children) before any other type, and the other types follow with children first.
      if (FPolygonBooleanTransparentSymbols) {
        for (const TExpandStepRepeat& c : childs) writer.WriteLayerPass(c.exStepID, aLyr, &c.exStepRepeat, all);
        writer.WriteLayerPass(aStep, aLyr, nullptr, all);
      } else {
        const TVectSymbolTypes holed = lumitra::GerberHoledTypes;
        const TVectSymbolTypes others = all - holed;
        writer.WriteLayerPass(aStep, aLyr, nullptr, holed);
        for (const TExpandStepRepeat& c : childs) writer.WriteLayerPass(c.exStepID, aLyr, &c.exStepRepeat, holed);
        for (const TExpandStepRepeat& c : childs) writer.WriteLayerPass(c.exStepID, aLyr, &c.exStepRepeat, others);
        writer.WriteLayerPass(aStep, aLyr, nullptr, others);
      }
      out.Line("M02*");
      // The stream is closed by hand so that flush and close errors are seen, which the unique_ptr
      // deleter would ignore. On an exception thrown before this point, the deleter closes it
      // instead.
      std::FILE* f = file.release();
      complete = std::fflush(f) == 0 && !std::ferror(f);
      // A failed close fails the write even when the flush succeeded.
      complete = std::fclose(f) == 0 && complete;
      // A user symbol that contains itself cannot be written whole.
      complete = complete && !cycles.Met();
    }
  } catch (const lumitra::TFileWriteError&) {
    complete = false;
  } catch (const std::exception&) {
    complete = false;
  }

  // Clean-up.
  const int32_t elapsed = static_cast<int32_t>(lumitra::GetTickCount() - startTick);
  resetDummies();
  // These clean-up steps run on success and failure alike, so no Dummy values, polygon starts or
  // last coordinates from this write remain in shared state.
  SharedPolygonStartIDs().clear();
  ResetLastXY();
  // An empty message at zero clears the progress display.
  if (FOnRunningProgress) FOnRunningProgress("", 0, nullptr);

  if (!complete) {
    // Only a regular file opened by this call is removed, so a failed write leaves no truncated
    // Gerber file behind.
    if (ours) std::remove(fn.c_str());
    Log(lumitra::Format("*** %s %s %s", MessageVerbs[VerbSave], fn.c_str(), MessageAdjectives[AdjectiveFail]));
    return false;
  }
  uint16_t h = 0, m = 0, s = 0, ms = 0;
  SplitMilliseconds(elapsed, h, m, s, ms);
  // Fixed widths of 2, 2, 2 and 3 digits. For example, 3 723 456 ms becomes 01:02:03"456, twelve
  // characters like the placeholder.
  const std::string timeText = lumitra::Format("%.*d:%.*d:%.*d\"%.*d", 2, h, 2, m, 2, s, 3, ms);
  {
    lumitra::TServiceRef<TCrsFileManager> files;
    // The time is written into the finished file only after a complete write.
    files->ReplaceStringInFile(fn, TimePlaceholder, timeText, true);
  }
  // The log shows minutes, seconds and milliseconds only.
  Log(lumitra::Format("    T: %.*d:%.*d\"%.*d", 2, m, 2, s, 3, ms));
  Log(lumitra::Format("*** %s %s %s", MessageVerbs[VerbSave], fn.c_str(), MessageAdjectives[AdjectiveSuccess]));
  Log(" ");
  // A layer created in the program takes the written file as its file name; layers from other
  // sources keep theirs.
  if (layer.LyrDataSource == vtNewCreated) layer.LyrFileName = fn;
  return true;
}
