// The DPF writer: one layer of one step (and on request the same layer of
// every child step, each placement a block) as a DPF file. Symbols that DPF
// describes directly are written as apertures; every other symbol as
// contours or stroked paths; connected round lines of one width share one
// aperture line and continue on the lines after it.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

#include "CrsFileManager.h"
#include "DateTime.h"
#include "Format.h"
#include "M2dGVariable.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dStepRepeater.h"
#include "M2dUnitSwitcher.h"
#include "MakerInfo.h"
#include "MscUtility.h"
#include "ProgramPaths.h"
#include "ScopeRestore.h"
#include "UserInteraction.h"
#include "VectDpfManager.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"
#include "VectSymbolLayerWalk.h"
#include "VectTextSink.h"
#include "WinFileManager.h"

namespace lumitra {

namespace {

// Every aperture made from a symbol is written with this number.
constexpr int32_t SymbolApertureNumber = 99;
// Progress is reported on each 500th object of a boolean layer rather than on every object, so
// large layers do not flood the progress event.
constexpr int32_t ObjectProgressStride = 500;
// Connected round segments that share one aperture break onto a new text line after every fifth
// counted segment.
constexpr int32_t SegmentsPerLine = 5;
// Contour and stroked ring points are written five to a text line, as WriteDpfRing counts them.
constexpr int32_t PointsPerLine = 5;

// The fixed digest of the header. Readers do not check it.
constexpr const char* DpfDigest = "5f3a9c0e71b24d8a96e0c4b7d2f18a3c6e9b05d47a2c8f1e3b6d90a4c7e2";

// A null placement counts as not mirrored, so callers can pass the optional outer placement
// straight in.
bool Mirrors(const TStepRepeat* p) { return p && p->srMirrorX; }

// Coordinates and angles are compared through the queryer's double comparison rather than ==, so
// values that differ only by rounding count as equal and are left out or merged.
bool Same(double a, double b) { return TM2dQueryer::IsEqual_Double(a, b); }

// Appended straight after an aperture's size fields; the empty text leaves the aperture word
// unchanged.
const char* ReverseText(bool aReverse) { return aReverse ? ",REVERSE" : ""; }

std::string RotationText(double aDeg) {
  // A zero turn writes nothing. Any other turn is written with one decimal: 45 gives ",R=45.0" and
  // 12.34 gives ",R=12.3".
  return Same(aDeg, 0.0) ? std::string() : Format(",R=%.*f", 1, aDeg);
}

// A rotation the reader can take: it reads no sign, so the turn is given
// within [0, 360).
double NonNegativeDegrees(double aDeg) {
  // fmod keeps the sign of its input, so -90 gives -90 here and 270 after the next line; 720 gives
  // 0.
  double d = std::fmod(aDeg, 360.0);
  if (d < 0.0) d += 360.0;
  // A tiny negative input such as -1e-12 lands within rounding of 360 after the addition, and is
  // written as 0 rather than 360.
  return Same(d, 360.0) ? 0.0 : d;
}

// Flashed symbols written as an aperture of their own; every other flashed
// symbol is wrapped in a block.
bool IsWrittenInPlace(TVectSymbolType t) {
  // Flashes of these types go through WriteDpfSymbol with their placement. WriteDpfObject wraps a
  // flash of any other type in a numbered block that its closing line places.
  return t == stText || t == stPoint || t == stRndLine || t == stRect || t == stRndRect || t == stSqrDonut ||
         t == stRndDonut || t == stEllipse || t == stOval || t == stOdbRndRect || t == stOdbOctagon ||
         t == stOdbSqrThermal || t == stOdbSqrThermalOpen;
}

// The types written as stroked paths of their line width; the other
// point-list, curve and mixed types are closed outlines.
bool IsStrokedPath(TVectSymbolType t) {
  // For these types the symbol's line width is passed to WriteDpfSymbolPolygons, so each ring
  // becomes a CIRCLE aperture of that width rather than a filled CONTOUR.
  return t == stFreeHand || t == stPolyLine || t == stBSpline || t == stBSPolyline || t == stBzCurve ||
         t == stBezierPolyLine || t == stMixPolyLine || t == stNurbPolyLine;
}

const char* OrientationWord(TRotateOrient aOrient, bool aMirrored) {
  // A mirror flips the sense of turn. CCW under a mirror is written CW, and CW under a mirror is
  // written CCW.
  const bool ccw = (aOrient == oCCW) != aMirrored;
  return ccw ? "CCW" : "CW";
}

// Deleter for the unique_ptr that holds the output file. It closes the stream when the pointer is
// reset or leaves scope, so the file is closed on success, on failure and on an exception.
struct TFileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

}  // namespace

// Holds the state of one save: the step and layer, both units, the text sink, and the open-line
// and round-line chain state that the object and ring writers share. The public calls are made in
// this order: header, attribute tables, child steps. The last of these also writes the layer
// itself.
class TDpfWriter {
 public:
  // The data unit is the unit the layer's numbers are stored in; the output unit is the one
  // written. FormatDpfNumber converts from the first to the second.
  TDpfWriter(TVectDpfManager& aSvc, TVectCam& aCam, int32_t aStep, int32_t aLyr, TValueUnit aDataUnit,
             TValueUnit aOutputUnit, TTextSink& aOut)
      : FSvc(aSvc), FCam(aCam), FStep(aStep), FLyr(aLyr), FDataUnit(aDataUnit), FOutputUnit(aOutputUnit), FOut(aOut) {}

  void WriteDpfHeader();
  void WriteDpfAttributeTables();
  void WriteDpfChildSteps(const TDynExpandStepRepeats& aChilds, bool aShowChilds);

 private:
  std::string FormatDpfNumber(double aValue) const;
  // A whole line ends with its line break, so no text is left open after it.
  void WholeLine(const std::string& s) {
    FOut.Line(s);
    FOpenLine = false;
  }
  // Writes text without a line break. Later segments or points append to the same text line until
  // EndOpenLine or a whole line ends it.
  void OnLine(const std::string& s) {
    FOut.Text(s);
    FOpenLine = true;
  }
  // Writes the pending line break only when text is open, so a second call, or a call before a
  // whole line, never writes an empty line.
  void EndOpenLine() {
    if (FOpenLine) FOut.Text("\r\n");
    FOpenLine = false;
  }
  // Block lines neither look at nor change the open-line mark.
  void BlockLine(const std::string& s) { FOut.Line(s); }
  // Clearing both the width and the remembered end makes the next round line start its own
  // aperture line with a full move, instead of continuing an earlier chain.
  void ForgetRoundLine() {
    FOpenWidth.reset();
    FRememberedEnd.reset();
  }
  // Without a placement the point is written as stored. Otherwise it is mapped through the
  // placement by the step repeater.
  TFPoint Place(const TFPoint& p, const TStepRepeat* pPlacement) const {
    return pPlacement ? TM2dStepRepeater::GetStepRepeatXY1(p, *pPlacement) : p;
  }
  // The coordinate text, empty when it equals the value the reader falls
  // back on.
  std::string CoordText(double v, const std::optional<double>& aPrevious) const {
    // With a previous value of 2.5, the value 2.5 gives "" and 3.0 gives the formatted number.
    // With no previous value the number is always written.
    return aPrevious && Same(v, *aPrevious) ? std::string() : FormatDpfNumber(v);
  }

  void WriteDpfLayerBlocks(TDynLayerBlocks& aBlocks, TDynVectSymbols& aSymbols, const TStepRepeat* pOuter);
  void WriteDpfBooleanLayer(TLayerBlock& aBlock, TDynVectSymbols& aSymbols, const TStepRepeat* pPlacement);
  void WriteDpfObject(const TVectObject& aObj, bool aReverse, TDynVectSymbols& aSymbols,
                      const TStepRepeat* pPlacement);
  void WriteLineObject(const TVectObject& aObj, TVectSymbol& aSymbol, bool aReverse, const TStepRepeat* pPlacement);
  void WriteArc(int32_t aNumber, double aWidth, bool aReverse, const TFPoint& aStart, const TFPoint& aEnd,
                const TFPoint& aCentre, TRotateOrient aOrient, bool aMirrored);
  void WriteDpfSymbol(TVectSymbol& aSymbol, const TStepRepeat* pPlacement, bool aReverse);
  void WriteDpfSymbolPolygons(TVectSymbol& aSymbol, const TStepRepeat* pPlacement, const double* pWidth,
                              bool aReverse, bool aSurface);
  void WriteOutline(int32_t aPointNum, bool aReverse, const TStepRepeat* pPlacement);
  // A false aNewAperture lets a hole ring follow its outline without a new aperture word.
  void WriteDpfRing(int32_t aStart, int32_t aCount, bool aReverse, const TStepRepeat* pPlacement,
                    const double* pWidth, bool aNewAperture);
  void SwitchUnionOn(TVectSymbol& aSymbol, const TStepRepeat* pPlacement, bool aReverse, bool aSurface);

  TVectDpfManager& FSvc;
  TVectCam& FCam;
  int32_t FStep;
  int32_t FLyr;
  int32_t FSymbolStep = 0;  // the step whose layer is being written
  TValueUnit FDataUnit;
  TValueUnit FOutputUnit;
  TTextSink& FOut;
  TServiceRef<TM2dShapeDecoder> FShapeDecoder;

  // True while a text line has been started with OnLine and not yet ended.
  bool FOpenLine = false;
  // The width of the round aperture whose segments may continue on the current chain; empty when
  // no chain is open.
  std::optional<double> FOpenWidth;
  // The end of the last round segment. The next segment's start coordinates are left out where
  // they equal it.
  std::optional<TFPoint> FRememberedEnd;
  // Counts round segments since the boolean layer began or since the last arc, and breaks chains
  // every SegmentsPerLine segments.
  int32_t FSegmentCount = 0;
  // Block numbers count up from 1 across the whole file. Child-step blocks, layer step-repeat
  // blocks and wrapped flashes all share this counter, so each BLOCK definition gets a number not
  // used before.
  int32_t FBlockCounter = 0;
};

std::string TDpfWriter::FormatDpfNumber(double aValue) const {
  double v = 0.0;
  // Converts the value from the layer's data unit to the output unit, into v, before formatting.
  TM2dUnitSwitcher::UnitSwitchFromA2B(aValue, FDataUnit, FOutputUnit, v);
  // The number of decimals is fixed by the manager's setting. With 3 decimals, 1.5 becomes "1.500"
  // and -0.25 becomes "-0.250".
  return Format("%.*f", static_cast<int>(FSvc.FOutputDecimalNum), v);
}

// ---------------------------------------------------------------- header and tables

void TDpfWriter::WriteDpfHeader() {
  // The header describes the saved layer of the saved step, even when child steps are added later.
  const TVectLayer& layer = FCam.CamSteps[static_cast<std::size_t>(FStep)].StepLayers[static_cast<std::size_t>(FLyr)];
  // Lengths go through FormatDpfNumber: converted to the output unit, with
  // the output decimals.
  WholeLine(Format("U=%s X%s,%sY%s,%s", ValueUnitNames[static_cast<std::size_t>(FOutputUnit)],
                   FormatDpfNumber(layer.LyrMinMax.Left).c_str(), FormatDpfNumber(layer.LyrMinMax.Right).c_str(),
                   FormatDpfNumber(layer.LyrMinMax.Bottom).c_str(), FormatDpfNumber(layer.LyrMinMax.Top).c_str()));
  // Stays empty when no file manager instance exists, which leaves the version text blank.
  std::string version;
  if (TWinFileManager* files = TWinFileManager::Instance()) files->GetTheFileVersion(ProgramFileName(), version);
  WholeLine(Format(";;GeneratedBy: %s %s", ProgramName().c_str(), version.c_str()));
  WholeLine(Format(";;Company: %s", MakerName));
  // The layer's name is written under the Hostname key.
  WholeLine(Format(";;Hostname: %s", layer.LyrName.c_str()));
  WholeLine(Format(";;User: %s", LogonUserName().c_str()));
  TDateTimeParts now;
  DecodeDateTime(Now(), now);
  WholeLine(Format(";;Date: %.4d-%.2d-%.2d %.2d:%.2d:%.2d", now.Year, now.Month, now.Day, now.Hour, now.Minute,
                   now.Second));
  // The same fixed text is written in every file.
  WholeLine(Format(";;Digest: %s", DpfDigest));
}

void TDpfWriter::WriteDpfAttributeTables() {
  const TVectLayer& layer = FCam.CamSteps[static_cast<std::size_t>(FStep)].StepLayers[static_cast<std::size_t>(FLyr)];
  // Starts at -1, so a layer without attribute names gives the extra entry sequence 0.
  int32_t largest = -1;
  for (const TAttributeName& n : layer.LyrAttributeNames) {
    WholeLine(Format(";$%d %s", n.anSequence, n.anName.c_str()));
    largest = std::max(largest, n.anSequence);
  }
  // An extra name is numbered one past the largest sequence seen. Names numbered 0, 3 and 1 give 4
  // here.
  WholeLine(Format(";$%d %s", largest + 1, ".objextinfo"));
  // Attribute texts keep their own sequence numbers and are quoted as stored.
  for (const TAttributeText& t : layer.LyrAttributeTexts)
    WholeLine(Format(";#%d \"%s\"", t.atSequence, t.atText.c_str()));
}

// ---------------------------------------------------------------- child steps and blocks

void TDpfWriter::WriteDpfChildSteps(const TDynExpandStepRepeats& aChilds, bool aShowChilds) {
  // Without aShowChilds, only the main layer is written, at the end of this method.
  if (aShowChilds) {
    const auto n = static_cast<int32_t>(aChilds.size());
    // previousStep and previousMirrored describe the last entry actually written; skipped entries
    // leave them unchanged.
    int32_t previousStep = -1;
    bool previousMirrored = false;
    // Blocks of the current run of entries of one step: the one written
    // without mirror and the latest mirrored one.
    int32_t plainBlock = 0;
    int32_t mirrorBlock = 0;
    // Trace for five entries of step 3 (plain, plain, mirrored, mirrored, plain). They give a new
    // block 1, a reference to A1, a new block 2 because mirroring begins, a reference to A2, and a
    // reference to A1 again, since plainBlock is still 1.
    for (int32_t i = 0; i < n; ++i) {
      const TExpandStepRepeat& e = aChilds[static_cast<std::size_t>(i)];
      // An entry is skipped, with no block and no progress report, when it names a step outside
      // the cam or a step with nothing to write.
      if (e.exStepID < 0 || static_cast<std::size_t>(e.exStepID) >= FCam.CamSteps.size()) continue;
      if (TVectQueryer::IsEmpty_TVectStep01(FCam, e.exStepID, false)) continue;
      TVectStep& child = FCam.CamSteps[static_cast<std::size_t>(e.exStepID)];
      if (FSvc.FOnRunningProgress) {
        // With n = 4, i = 0 gives 1 and i = 3 gives 76. The percentage starts from 1 and is
        // reported with text such as "Save Child Step (4/4)...".
        const double pct = RoundHalfEven(static_cast<double>(i) / n * 100.0) + 1.0;
        FSvc.FOnRunningProgress(Format("%s Child Step (%d/%d)...", "Save", i + 1, n), static_cast<uint8_t>(pct),
                                nullptr);
      }
      const TStepRepeat& sr = e.exStepRepeat;
      const bool mirrored = sr.srMirrorX;
      // The block is placed where the placement sends the child's origin. That point is the shift
      // plus the image of the origin under the placement with the shift set to zero.
      TFPoint at = sr.srShiftXY;
      // The image is worked out only when there is a datum or a mirror; otherwise the position is
      // the shift alone.
      if (sr.srDatumnXY.X != 0.0 || sr.srDatumnXY.Y != 0.0 || mirrored) {
        TStepRepeat turn = sr;
        turn.srShiftXY = TFPoint{0.0, 0.0};
        const TFPoint image = TM2dStepRepeater::GetStepRepeatXY1(TFPoint{0.0, 0.0}, turn);
        at.X += image.X;
        at.Y += image.Y;
      }
      // Content written mirrored is turned the other way to give the
      // placement's turn after its mirror.
      const std::string rotation =
          RotationText(mirrored ? NonNegativeDegrees(-sr.srCcwRotDeg) : NonNegativeDegrees(sr.srCcwRotDeg));
      // A mirrored child is still written, with its content mirrored inside the block; this log
      // line only notes it.
      if (mirrored) FSvc.Log(Format("  Child Step[ %s ] has mirrorX !", child.StepName.c_str()));

      // Block numbers are remembered only within a run of entries of one step. A new step starts
      // with no block made.
      if (e.exStepID != previousStep) plainBlock = mirrorBlock = 0;
      int32_t number = mirrored ? mirrorBlock : plainBlock;
      // A block is defined when the step changes, when mirroring starts after a plain entry, or
      // when no block of this kind exists yet. Any other entry reuses an existing block through a
      // reference line.
      const bool newBlock = e.exStepID != previousStep || (mirrored && !previousMirrored) || number == 0;
      previousStep = e.exStepID;
      previousMirrored = mirrored;
      const std::string xs = FormatDpfNumber(at.X);
      const std::string ys = FormatDpfNumber(at.Y);
      // The reference line places an existing block again, with this entry's own turn and
      // position.
      if (!newBlock) {
        BlockLine(Format("A%d=BLOCK,A%d%s F%s,%s", number, number, rotation.c_str(), xs.c_str(), ys.c_str()));
        continue;
      }
      // The counter is shared with every other block in the file, so this block gets a fresh
      // number.
      number = ++FBlockCounter;
      (mirrored ? mirrorBlock : plainBlock) = number;
      BlockLine(Format("A%d=BLOCK, (", number));
      // A child without a layer at this index gives an empty block.
      if (static_cast<std::size_t>(FLyr) < child.StepLayers.size()) {
        TVectLayer& lyr = child.StepLayers[static_cast<std::size_t>(FLyr)];
        // The mirror-only placement makes the child's layer content be written mirrored inside the
        // block. WriteDpfLayerBlocks and WriteDpfObject flatten that content rather than nesting
        // it.
        TStepRepeat mirrorOnly{};
        mirrorOnly.srMirrorX = true;
        // Set so that dynamic text and symbol polygons of the child are resolved against the child
        // step rather than the saved one.
        FSymbolStep = e.exStepID;
        WriteDpfLayerBlocks(lyr.LyrBlocks, lyr.LyrVectSymbols, mirrored ? &mirrorOnly : nullptr);
      }
      // The closing line carries the turn and position, so the reader places the content after
      // reading it.
      BlockLine(Format(")%s F%s,%s", rotation.c_str(), xs.c_str(), ys.c_str()));
    }
  }
  // The saved layer itself is written after all child blocks, with no placement and with
  // FSymbolStep set back to the saved step.
  TVectLayer& layer = FCam.CamSteps[static_cast<std::size_t>(FStep)].StepLayers[static_cast<std::size_t>(FLyr)];
  FSymbolStep = FStep;
  WriteDpfLayerBlocks(layer.LyrBlocks, layer.LyrVectSymbols, nullptr);
}

void TDpfWriter::WriteDpfLayerBlocks(TDynLayerBlocks& aBlocks, TDynVectSymbols& aSymbols, const TStepRepeat* pOuter) {
  for (std::size_t b = 0; b < aBlocks.size(); ++b) {
    TLayerBlock& block = aBlocks[b];
    // A hidden block is left out whole, together with all its placements.
    if (block.lbStates.Contains(ssHide)) continue;
    // A block with no step repeats is written once in place, under the outer placement if there is
    // one.
    if (block.lbStepRepeats.empty()) {
      WriteDpfBooleanLayer(block, aSymbols, pOuter);
      continue;
    }
    // Holds the last placement's shift. A coordinate equal to it is left empty, and the reader
    // falls back on the previous value.
    std::optional<double> rememberedX;
    std::optional<double> rememberedY;
    int32_t number = 0;
    for (std::size_t i = 0; i < block.lbStepRepeats.size(); ++i) {
      const TStepRepeat sr = block.lbStepRepeats[i];
      if (sr.srMirrorX)
        FSvc.Log(Format("  Block%d [ %s ] has mirrorX !", static_cast<int32_t>(b), block.lbName.c_str()));
      // Without a mirroring outer placement, the block is defined on its first placement and
      // referenced on every later one.
      if (!Mirrors(pOuter)) {
        const std::string xs = CoordText(sr.srShiftXY.X, rememberedX);
        const std::string ys = CoordText(sr.srShiftXY.Y, rememberedY);
        const std::string rotation = RotationText(NonNegativeDegrees(sr.srCcwRotDeg));
        // Example with three decimals and placements at (0,0), (5,0) and (5,2): the definition
        // ends "F0.000,0.000", and the two references get "F5.000," and "F,2.000".
        if (i == 0) {
          number = ++FBlockCounter;
          BlockLine(Format("A%d=BLOCK, (", number));
          WriteDpfBooleanLayer(block, aSymbols, nullptr);
          BlockLine(Format(")%s F%s,%s ", rotation.c_str(), xs.c_str(), ys.c_str()));
        } else {
          BlockLine(Format("A%d=BLOCK,A%d%s F%s,%s", number, number, rotation.c_str(), xs.c_str(), ys.c_str()));
        }
      } else {
        // Under a mirroring outer placement no block is made. Each placement is merged with the
        // outer one and the whole content is written again, flattened.
        const TStepRepeat merged = TM2dStepRepeater::MergeTwoStepRepeats(*pOuter, sr);
        WriteDpfBooleanLayer(block, aSymbols, &merged);
      }
      // The shift is remembered in both branches, though only the block branch reads it.
      rememberedX = sr.srShiftXY.X;
      rememberedY = sr.srShiftXY.Y;
    }
  }
}

void TDpfWriter::WriteDpfBooleanLayer(TLayerBlock& aBlock, TDynVectSymbols& aSymbols, const TStepRepeat* pPlacement) {
  // Each boolean layer starts with a fresh line state: no open line, no round chain and a segment
  // count of zero. Chains therefore never run from one boolean layer into the next.
  for (TBooleanLayer& bl : aBlock.lbBooleanLayers) {
    FOpenLine = false;
    ForgetRoundLine();
    FSegmentCount = 0;
    int32_t count = 0;
    TVectQueryer::GetTVectObjectCount1(bl.BLyrObjects.head(), bl.BLyrObjects.tail(), count);
    // A NOT boolean layer writes its objects as reversed apertures.
    const bool reverse = bl.BLyrBool == baNot;
    int32_t index = 0;
    for (const TVectObject& obj : bl.BLyrObjects) {
      // With a count of 2000, the 500th object (index 499) gives round(24.95) + 1 = 26.
      if (FSvc.FOnRunningProgress && (index + 1) % ObjectProgressStride == 0) {
        const double pct = RoundHalfEven(static_cast<double>(index) / count * 100.0) + 1.0;
        FSvc.FOnRunningProgress(Format("%s Objects (%d/%d)...", "Save", index + 1, count),
                                static_cast<uint8_t>(pct), nullptr);
      }
      ++index;
      // An object is written when it is frozen, or when it is neither hidden nor deleted. A frozen
      // object is written even if it is hidden or deleted.
      if (obj.objStates.Contains(ssFreezed) || !(obj.objStates.Contains(ssHide) || obj.objStates.Contains(ssDel)))
        WriteDpfObject(obj, reverse, aSymbols, pPlacement);
    }
  }
}

// ---------------------------------------------------------------- objects

void TDpfWriter::WriteDpfObject(const TVectObject& aObj, bool aReverse, TDynVectSymbols& aSymbols,
                                const TStepRepeat* pPlacement) {
  // An object is left out when its symbol index falls outside the symbol list or when its symbol
  // is hidden.
  if (aObj.objVectSymbId < 0 || static_cast<std::size_t>(aObj.objVectSymbId) >= aSymbols.size()) return;
  TVectSymbol& symbol = aSymbols[static_cast<std::size_t>(aObj.objVectSymbId)];
  if (symbol.srStates.Contains(ssHide)) return;
  switch (aObj.ObjType) {
    case otShape: {
      // A flash breaks any round-line chain, so the next line starts with its own aperture.
      ForgetRoundLine();
      // The flash's placement is the object's own step repeat moved to the shape's centre, then
      // combined with the outer placement.
      TStepRepeat flash = aObj.objStepRepeat;
      flash.srShiftXY = aObj.Shape().oCXY;
      if (pPlacement) flash = TM2dStepRepeater::MergeTwoStepRepeats(flash, *pPlacement);
      EndOpenLine();
      // Under a mirror the flash is always written in place, flattened, whatever its type.
      if (Mirrors(pPlacement)) {
        WriteDpfSymbol(symbol, &flash, aReverse);
        return;
      }
      if (IsWrittenInPlace(symbol.srSymbTp)) {
        WriteDpfSymbol(symbol, &flash, aReverse);
        return;
      }
      // Any other type becomes a block whose content is written unplaced and not reversed. The
      // closing line adds the turn, the reverse mark and the centre.
      const int32_t number = ++FBlockCounter;
      WholeLine(Format("A%d=BLOCK, (", number));
      WriteDpfSymbol(symbol, nullptr, false);
      WholeLine(Format(")%s%s F%s,%s ", RotationText(NonNegativeDegrees(flash.srCcwRotDeg)).c_str(),
                       ReverseText(aReverse), FormatDpfNumber(flash.srShiftXY.X).c_str(),
                       FormatDpfNumber(flash.srShiftXY.Y).c_str()));
      return;
    }
    case otLine:
      WriteLineObject(aObj, symbol, aReverse, pPlacement);
      return;
    case otArc: {
      const lumitra::TObjArc& a = aObj.Arc();
      // Only an ellipse symbol gives the arc a width, namely its X diameter; any other symbol
      // gives width 0.
      const double width = 2.0 * (symbol.srSymbTp == stEllipse ? symbol.Ellipse().ellipseRadX : 0.0);
      // The aperture number is the object's symbol index, and the arc's points go through the
      // placement first.
      WriteArc(aObj.objVectSymbId, width, aReverse, Place(a.oArcStart, pPlacement), Place(a.oArcEnd, pPlacement),
               Place(a.oArcCXY, pPlacement), a.oArcOrient, Mirrors(pPlacement));
      return;
    }
  }
}

void TDpfWriter::WriteArc(int32_t aNumber, double aWidth, bool aReverse, const TFPoint& aStart, const TFPoint& aEnd,
                          const TFPoint& aCentre, TRotateOrient aOrient, bool aMirrored) {
  // An end coordinate equal to the start's is left empty.
  std::string ex = CoordText(aEnd.X, aStart.X);
  std::string ey = CoordText(aEnd.Y, aStart.Y);
  // A full circle ends on its start; its end is written so that the arc
  // word is followed by a number the reader can take.
  if (ex.empty() && ey.empty()) {
    ex = FormatDpfNumber(aEnd.X);
    ey = FormatDpfNumber(aEnd.Y);
  }
  // The centre is written relative to the end: a centre coordinate equal to the end's is left
  // empty.
  const std::string cx = CoordText(aCentre.X, aEnd.X);
  const std::string cy = CoordText(aCentre.Y, aEnd.Y);
  // A following round line of the same width continues under this aperture without a new aperture
  // word.
  FOpenWidth = aWidth;
  EndOpenLine();
  WholeLine(Format("A%d=CIRCLE,%s%s M%s,%sC%s,%s,%s,%s,%s ", aNumber, FormatDpfNumber(aWidth).c_str(),
                   ReverseText(aReverse), FormatDpfNumber(aStart.X).c_str(), FormatDpfNumber(aStart.Y).c_str(),
                   ex.c_str(), ey.c_str(), cx.c_str(), cy.c_str(), OrientationWord(aOrient, aMirrored)));
  // The arc resets the segment count and clears the remembered end. A following segment therefore
  // begins with a full move and counts from one.
  FSegmentCount = 0;
  FRememberedEnd.reset();
}

void TDpfWriter::WriteLineObject(const TVectObject& aObj, TVectSymbol& aSymbol, bool aReverse,
                                 const TStepRepeat* pPlacement) {
  const lumitra::TObjLine& line = aObj.Line();
  // A zero-length line is written as a flash of its symbol at the start point, and it breaks the
  // chain.
  if (TM2dQueryer::IsEqual_TFPoint(line.oLineSXY, line.oLineEXY)) {
    EndOpenLine();
    TStepRepeat at{};
    at.srShiftXY = line.oLineSXY;
    if (pPlacement) at = TM2dStepRepeater::MergeTwoStepRepeats(at, *pPlacement);
    WriteDpfSymbol(aSymbol, &at, aReverse);
    ForgetRoundLine();
    return;
  }
  const TFPoint s = Place(line.oLineSXY, pPlacement);
  const TFPoint e = Place(line.oLineEXY, pPlacement);
  // The aperture's size.
  if (aSymbol.srMinMax.Left == aSymbol.srMinMax.Right)
    TVectQueryer::GetMinMax_TVectSymbol01(aSymbol, FDataUnit, nullptr, nullptr, nullptr);
  // The size comes from the symbol's extent, which is computed first when it is still empty (Left
  // equal to Right). Width is measured across, height up.
  double width = aSymbol.srMinMax.Right - aSymbol.srMinMax.Left;
  double height = aSymbol.srMinMax.Top - aSymbol.srMinMax.Bottom;
  bool round = false;
  // A rectangle gives its full sides. An ellipse gives its X diameter with height 0, and counts as
  // round when its Y radius is 0 or equal to its X radius.
  if (aSymbol.srSymbTp == stRect) {
    width = 2.0 * aSymbol.Rect().rectRadX;
    height = 2.0 * aSymbol.Rect().rectRadY;
  } else if (aSymbol.srSymbTp == stEllipse) {
    const lumitra::TSymbEllipse& el = aSymbol.Ellipse();
    width = 2.0 * el.ellipseRadX;
    height = 0.0;
    round = el.ellipseRadY == 0.0 || Same(el.ellipseRadY, el.ellipseRadX);
  }
  // Every other case is drawn as an outline: with no height the outline has no end extension, with
  // a height it is extended. The result is written as a single contour.
  if (!round) {
    int32_t n = 0;
    if (height == 0.0)
      FShapeDecoder->SqrLineToPolygon_NoExtend(s.X, s.Y, e.X, e.Y, width, SharedFPoints(), n);
    else
      FShapeDecoder->SqrLineToPolygon_Extend(s.X, s.Y, e.X, e.Y, width, SharedFPoints(), n);
    WriteDpfRing(0, n, aReverse, nullptr, nullptr, true);
    ForgetRoundLine();
    return;
  }
  // Trace for symbol 5, width 0.01 and three decimals. The segment (0,0)-(1,0) writes
  // "A5=CIRCLE,0.010 M0.000,0.000D1.000,". The segment (1,0)-(1,1) then adds only "D,1.000" on the
  // next text line, since its start equals the remembered end and X is unchanged.
  ++FSegmentCount;
  std::optional<double> endX, endY;
  if (FRememberedEnd) endX = FRememberedEnd->X, endY = FRememberedEnd->Y;
  const std::string sx = CoordText(s.X, endX);
  const std::string sy = CoordText(s.Y, endY);
  const std::string ex = CoordText(e.X, s.X);
  const std::string ey = CoordText(e.Y, s.Y);
  const std::string m = sx.empty() && sy.empty() ? std::string() : "M" + sx + "," + sy;
  const std::string d = ex.empty() && ey.empty() ? std::string() : "D" + ex + "," + ey;
  // The chain continues on the width alone; the aperture number and reverse mark of the open line
  // stay in force.
  if (FOpenWidth && Same(width, *FOpenWidth)) {
    OnLine(m + d);
    // After the 5th, 10th and later multiples of five counted segments, the text line is ended.
    if (FSegmentCount % SegmentsPerLine == 0) EndOpenLine();
  } else {
    FOpenWidth = width;
    EndOpenLine();
    WholeLine(Format("A%d=CIRCLE,%s%s %s%s", aObj.objVectSymbId, FormatDpfNumber(width).c_str(),
                     ReverseText(aReverse), m.c_str(), d.c_str()));
  }
  // The end is remembered so the next connected segment can leave out its start.
  FRememberedEnd = e;
}

// ---------------------------------------------------------------- symbols

void TDpfWriter::SwitchUnionOn(TVectSymbol& aSymbol, const TStepRepeat* pPlacement, bool aReverse, bool aSurface) {
  // FDoPolygonBoolean is held at true through the restore object while the polygons are made. Used
  // for TrueType text and island-hole surfaces.
  const lumitra::TRestore<bool> unite(FSvc.FDoPolygonBoolean, true);
  WriteDpfSymbolPolygons(aSymbol, pPlacement, nullptr, aReverse, aSurface);
}

void TDpfWriter::WriteOutline(int32_t aPointNum, bool aReverse, const TStepRepeat* pPlacement) {
  // Writes the outline held in the shared points, from index 0, as one new contour.
  WriteDpfRing(0, aPointNum, aReverse, pPlacement, nullptr, true);
}

void TDpfWriter::WriteDpfSymbol(TVectSymbol& aSymbol, const TStepRepeat* pPlacement, bool aReverse) {
  // The reverse mark, the width and the turn are worked out once for the aperture lines below. The
  // turn is the symbol's own angle plus the placement's turn.
  const std::string rev = ReverseText(aReverse);
  const std::string widthText = FormatDpfNumber(aSymbol.srLineWidth);
  const std::string rotation =
      RotationText(NonNegativeDegrees(aSymbol.srDeg + (pPlacement ? pPlacement->srCcwRotDeg : 0.0)));
  // Formats a point as "x,y" after placing it.
  const auto at = [&](const TFPoint& p) {
    const TFPoint q = Place(p, pPlacement);
    return FormatDpfNumber(q.X) + "," + FormatDpfNumber(q.Y);
  };
  // Every symbol aperture is written with number 99.
  const int32_t ap = SymbolApertureNumber;
  int32_t n = 0;
  const TVectSymbolType type = aSymbol.srSymbTp;
  switch (aSymbol.Family()) {
    // None and bitmap symbols write nothing.
    case TVectSymbolFamily::None:
    case TVectSymbolFamily::Bitmap:
      return;
    case TVectSymbolFamily::Text: {
      const lumitra::TSymbText& t = aSymbol.Text();
      // A text symbol with no string writes nothing.
      if (!t.pText) return;
      // TrueType text is written as united outlines rather than as a text aperture.
      if (t.txFontSource == fsTrueTypeFont) {
        SwitchUnionOn(aSymbol, pPlacement, aReverse, false);
        return;
      }
      std::string text = *t.pText;
      // Text holding "$$" is upper-cased and expanded against the current step and layer at the
      // anchor. When expansion fails, the text is written as it stands.
      if (text.find("$$") != std::string::npos) {
        std::string expanded;
        const int32_t step = FSymbolStep;
        const int32_t lyr = FLyr;
        if (TVectQueryer::ConvertDynamicString(&FCam, &step, &lyr, t.txAnchorXY, FDataUnit, UpperCaseAscii(text),
                                               expanded))
          text = expanded;
      }
      // The text aperture carries the quoted text, character height:width, the turn and the
      // reverse mark, and is flashed at the placed anchor.
      WholeLine(Format("A%d=T,(\"%s\"),%s:%s%s%s F%s", ap, text.c_str(), FormatDpfNumber(t.chrHeight).c_str(),
                       FormatDpfNumber(t.chrWidth).c_str(), rotation.c_str(), rev.c_str(),
                       at(t.txAnchorXY).c_str()));
      return;
    }
    case TVectSymbolFamily::Point:
      // A point becomes a round aperture of its diameter, flashed at its position; it takes no
      // turn.
      WholeLine(Format("A%d=CIRCLE,%s%s F%s", ap, FormatDpfNumber(2.0 * aSymbol.Point().ptRad).c_str(), rev.c_str(),
                       at(aSymbol.Point().ptXY).c_str()));
      return;
    case TVectSymbolFamily::Line: {
      const lumitra::TSymbLine& l = aSymbol.Line();
      // A round line is written as a move and a draw under a round aperture of the line width.
      if (type == stRndLine) {
        const TFPoint s = Place(l.lineSXY, pPlacement);
        const TFPoint e = Place(l.lineEXY, pPlacement);
        WholeLine(Format("A%d=CIRCLE,%s%s M%s,%sD%s,%s", ap, widthText.c_str(), rev.c_str(),
                         FormatDpfNumber(s.X).c_str(), FormatDpfNumber(s.Y).c_str(), CoordText(e.X, s.X).c_str(),
                         CoordText(e.Y, s.Y).c_str()));
        return;
      }
      // The stroke's outline, computed unplaced and placed point by point.
      if (type == stSqrLine)
        FShapeDecoder->SqrLineToPolygon_NoExtend(l.lineSXY.X, l.lineSXY.Y, l.lineEXY.X, l.lineEXY.Y,
                                                 aSymbol.srLineWidth, SharedFPoints(), n);
      else if (type == stExtendSqrLine)
        FShapeDecoder->SqrLineToPolygon_Extend(l.lineSXY.X, l.lineSXY.Y, l.lineEXY.X, l.lineEXY.Y,
                                               aSymbol.srLineWidth, SharedFPoints(), n);
      else
        FShapeDecoder->RectLineToPolygon(l.lineSXY.X, l.lineSXY.Y, l.lineEXY.X, l.lineEXY.Y, aSymbol.srLineWidth,
                                         l.lineHeight, SharedFPoints(), n);
      // Square, extended square and other lines were outlined unplaced; WriteOutline places each
      // point.
      WriteOutline(n, aReverse, pPlacement);
      return;
    }
    case TVectSymbolFamily::Arc: {
      const lumitra::TSymbArc& a = aSymbol.Arc();
      // Arc symbols use the line width and the shared arc writer, and a mirror flips their
      // orientation word.
      WriteArc(ap, aSymbol.srLineWidth, aReverse, Place(a.arcStart, pPlacement), Place(a.arcEnd, pPlacement),
               Place(a.arcCenter, pPlacement), a.arcOrient, Mirrors(pPlacement));
      return;
    }
    case TVectSymbolFamily::Rect: {
      const lumitra::TSymbRect& r = aSymbol.Rect();
      // Rounded rectangles are written as BO with both sides and the corner radius, and diamonds
      // as polygons. Equal half-sides give a square S, checked by exact equality. Any other
      // rectangle is written as R with both sides.
      if (type == stRndRect)
        WholeLine(Format("A%d=BO,%s,%s,R=%s%s%s F%s", ap, FormatDpfNumber(2.0 * r.rectRadX).c_str(),
                         FormatDpfNumber(2.0 * r.rectRadY).c_str(), FormatDpfNumber(r.rectCornerRad).c_str(),
                         rotation.c_str(), rev.c_str(), at(r.rectCXY).c_str()));
      else if (type == stDiamond)
        WriteDpfSymbolPolygons(aSymbol, pPlacement, nullptr, aReverse, false);
      else if (r.rectRadX == r.rectRadY)
        WholeLine(Format("A%d=S,%s%s%s F%s", ap, FormatDpfNumber(2.0 * r.rectRadX).c_str(), rotation.c_str(),
                         rev.c_str(), at(r.rectCXY).c_str()));
      else
        WholeLine(Format("A%d=R,%s,%s%s%s F%s", ap, FormatDpfNumber(2.0 * r.rectRadX).c_str(),
                         FormatDpfNumber(2.0 * r.rectRadY).c_str(), rotation.c_str(), rev.c_str(),
                         at(r.rectCXY).c_str()));
      return;
    }
    case TVectSymbolFamily::Donut: {
      const lumitra::TSymbDonut& d = aSymbol.Donut();
      const bool square = type == stSqrDonut;
      // Writes the outer and inner diameters. A square donut is marked SS and carries the turn;
      // any other donut is marked RR with no turn.
      WholeLine(Format("A%d=D,%s,%s,%s%s%s F%s", ap, FormatDpfNumber(2.0 * d.donutOutRad).c_str(),
                       FormatDpfNumber(2.0 * d.donutInnRad).c_str(), square ? "SS" : "RR",
                       square ? rotation.c_str() : "", rev.c_str(), at(d.donutCXY).c_str()));
      return;
    }
    case TVectSymbolFamily::Ellipse: {
      const lumitra::TSymbEllipse& el = aSymbol.Ellipse();
      // Ovals are written as polygons. An ellipse with two different nonzero radii becomes an
      // outline turned by the symbol's angle; otherwise a circle of the X diameter is written.
      if (type == stOval) {
        WriteDpfSymbolPolygons(aSymbol, pPlacement, nullptr, aReverse, false);
      } else if (el.ellipseRadX != el.ellipseRadY && el.ellipseRadY != 0.0) {
        FShapeDecoder->OvalToPolygon(el.ellipseCXY.X, el.ellipseCXY.Y, el.ellipseRadX, el.ellipseRadY,
                                     aSymbol.srDeg, SharedFPoints(), n);
        WriteOutline(n, aReverse, pPlacement);
      } else {
        WholeLine(Format("A%d=CIRCLE,%s%s F%s", ap, FormatDpfNumber(2.0 * el.ellipseRadX).c_str(), rev.c_str(),
                         at(el.ellipseCXY).c_str()));
      }
      return;
    }
    case TVectSymbolFamily::PointList:
    case TVectSymbolFamily::BzCurve:
    case TVectSymbolFamily::BSpline:
    case TVectSymbolFamily::BezierList:
    case TVectSymbolFamily::MixList:
    case TVectSymbolFamily::Nurbs: {
      // Point sets write nothing.
      if (type == stPoints) return;
      // Stroked types pass the line width, so their rings become round stroked paths; the other
      // types become filled contours.
      if (IsStrokedPath(type)) {
        const double width = aSymbol.srLineWidth;
        WriteDpfSymbolPolygons(aSymbol, pPlacement, &width, aReverse, false);
      } else {
        WriteDpfSymbolPolygons(aSymbol, pPlacement, nullptr, aReverse, false);
      }
      return;
    }
    case TVectSymbolFamily::Group:
      // An island-hole surface is written united and in surface mode, so its holes follow their
      // outline.
      if (type == stIslandHoleSurface)
        SwitchUnionOn(aSymbol, pPlacement, aReverse, true);
      else
        WriteDpfSymbolPolygons(aSymbol, pPlacement, nullptr, aReverse, false);
      return;
    case TVectSymbolFamily::NSide:
    case TVectSymbolFamily::BarCode:
    case TVectSymbolFamily::OdbRect:
    case TVectSymbolFamily::OdbSide:
    case TVectSymbolFamily::OdbButterfly:
    case TVectSymbolFamily::OdbTriangle:
    case TVectSymbolFamily::OdbHalfOval:
    case TVectSymbolFamily::OdbThermal:
    case TVectSymbolFamily::OdbMoire:
    case TVectSymbolFamily::OdbDrillHole:
    case TVectSymbolFamily::OdbDonut:
      // These families have no direct DPF aperture and are written as polygons.
      WriteDpfSymbolPolygons(aSymbol, pPlacement, nullptr, aReverse, false);
      return;
    case TVectSymbolFamily::OutSymbolLayer: {
      // The referenced layer, if any, is walked object by object. Each object becomes one symbol
      // with its own placement, merged with the outer placement, and is written recursively.
      const lumitra::TSymbolLayerEntry entry(aSymbol.OutSymbolLayer());
      if (!entry.Layer()) return;
      const TVectLayer& ref = *entry.Layer();
      for (const TLayerBlock& block : ref.LyrBlocks)
        for (const TBooleanLayer& bl : block.lbBooleanLayers)
          for (const TVectObject& obj : bl.BLyrObjects) {
            TVectSymbol single;
            TStepRepeat placement{};
            TVectManager::TVectobjectToTVectSymbol(obj, ref.LyrVectSymbols, single, placement);
            if (pPlacement) placement = TM2dStepRepeater::MergeTwoStepRepeats(placement, *pPlacement);
            // Under a reversed caller the sense flips: OR objects become reversed and NOT objects
            // plain. Otherwise only NOT objects are reversed. With aReverse true and a NOT layer,
            // the result is false.
            const bool reverse = aReverse ? bl.BLyrBool == baOr : bl.BLyrBool == baNot;
            WriteDpfSymbol(single, &placement, reverse);
          }
      return;
    }
  }
}

void TDpfWriter::WriteDpfSymbolPolygons(TVectSymbol& aSymbol, const TStepRepeat* pPlacement, const double* pWidth,
                                        bool aReverse, bool aSurface) {
  TVectManager::ReleaseDummyPolygons_TVectSymbol(aSymbol);
  TDynIslandHoles flags;
  TDynIntegers starts;
  int32_t total = 0;
  bool negative = false;
  const int32_t step = FSymbolStep;
  const int32_t lyr = FLyr;
  // Decodes the symbol into the shared point list, with ring kinds in flags and ring starts in
  // starts. A failed decode writes nothing.
  if (!TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(aSymbol, FDataUnit, SharedFPoints(), flags, starts, total,
                                                          negative, true, FSvc.FDoPolygonBoolean, &FCam, &step, &lyr,
                                                          true, 0))
    return;
  // Only rings present in both lists are written.
  const std::size_t rings = std::min(flags.size(), starts.size());
  for (std::size_t i = 0; i < rings; ++i) {
    // Starts can be stored negative, so the absolute value is used. Starts {0, 8, -14} with total
    // 20 give rings 0..7, 8..13 and 14..19.
    const int32_t first = std::abs(starts[i]);
    const int32_t last = i + 1 < starts.size() ? std::abs(starts[i + 1]) - 1 : total - 1;
    const bool hole = flags[i] == ihHole;
    // In surface mode, a hole in first place is left out.
    if (aSurface && i == 0 && hole) continue;
    // A hole is written reversed, but under a reversed caller this flips, so a hole of a reversed
    // symbol is written plain.
    const bool reverse = hole != aReverse;
    // In surface mode, later holes continue on the aperture of the ring before them instead of
    // starting a new one.
    const bool newAperture = !(aSurface && i > 0 && hole);
    WriteDpfRing(first, last - first + 1, reverse, pPlacement, pWidth, newAperture);
  }
}

void TDpfWriter::WriteDpfRing(int32_t aStart, int32_t aCount, bool aReverse, const TStepRepeat* pPlacement,
                              const double* pWidth, bool aNewAperture) {
  // Fewer than three points write nothing.
  if (aCount < 3) return;
  // With a width, the aperture is a round stroke on a whole line. Without one, a CONTOUR word is
  // left open so the first points follow on the same line.
  if (pWidth && aNewAperture)
    WholeLine(Format("A%d=CIRCLE,%s%s ", SymbolApertureNumber, FormatDpfNumber(*pWidth).c_str(),
                     ReverseText(aReverse)));
  else if (aNewAperture)
    OnLine(Format("A%d=CONTOUR%s ", SymbolApertureNumber, ReverseText(aReverse)));
  const TConstFPoints& points = SharedFPoints();
  std::optional<double> prevX, prevY;
  for (int32_t k = 0; k < aCount; ++k) {
    const TFPoint p = Place(points[static_cast<std::size_t>(aStart + k)], pPlacement);
    // Points (0,0), (1,0), (1,1) with three decimals write "M0.000,0.000D1.000,D,1.000". The first
    // point is written in full; after it, any coordinate equal to the previous point's is left
    // empty.
    OnLine((k == 0 ? "M" : "D") + CoordText(p.X, prevX) + "," + CoordText(p.Y, prevY));
    prevX = p.X;
    prevY = p.Y;
    if ((k + 1) % PointsPerLine == 0) EndOpenLine();
  }
  // Ends the last partial line; after a multiple of five points this does nothing.
  EndOpenLine();
}

}  // namespace lumitra

// ---------------------------------------------------------------- the run

bool TVectDpfManager::SaveDpf_TVectCam(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                       bool blShowChilds, const TValueUnit* pOutputUnit) {
  using lumitra::Format;
  // An out-of-range step or layer returns false before anything is written or changed.
  if (aStep < 0 || static_cast<std::size_t>(aStep) >= aVectCam.CamSteps.size()) return false;
  TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aStep)];
  if (aLyr < 0 || static_cast<std::size_t>(aLyr) >= step.StepLayers.size()) return false;
  TVectLayer& layer = step.StepLayers[static_cast<std::size_t>(aLyr)];
  Log(Format("*** %s [ %s ] / [ %s ] -> %s", "Save", step.StepName.c_str(), layer.LyrName.c_str(), fn.c_str()));

  lumitra::TServiceRef<TVectManager> vectManager;
  TVectManager::ReleaseDummyPolygons_TVectLayer01(aVectCam, aStep, aLyr);
  vectManager->UpdateUsedState_TVectSymbol(aVectCam, aStep, aLyr, true);
  const TValueUnit dataUnit = layer.LyrDataUnit;
  const TValueUnit outputUnit = pOutputUnit ? *pOutputUnit : dataUnit;
  // The data unit is set to the output unit here and again in the clean-up.
  vectManager->SetDataUnit(outputUnit);

  TDynExpandStepRepeats childs;
  // Resets the Dummy mark of every symbol of the saved layer, and of the same layer in each child
  // step, before writing.
  const auto markSymbols = [&] {
    for (TVectSymbol& s : layer.LyrVectSymbols) s.Dummy = -1;
    for (const TExpandStepRepeat& e : childs) {
      if (e.exStepID < 0 || static_cast<std::size_t>(e.exStepID) >= aVectCam.CamSteps.size()) continue;
      TVectStep& child = aVectCam.CamSteps[static_cast<std::size_t>(e.exStepID)];
      if (static_cast<std::size_t>(aLyr) >= child.StepLayers.size()) continue;
      for (TVectSymbol& s : child.StepLayers[static_cast<std::size_t>(aLyr)].LyrVectSymbols) s.Dummy = -1;
    }
  };
  // Clears the Dummy mark and the extension data of each symbol.
  const auto dropScratch = [&](TDynVectSymbols& symbols) {
    for (TVectSymbol& s : symbols) {
      s.Dummy = -1;
      s.pExtension.clear();
      s.ExtensionSize = 0;
    }
  };
  // Runs the clean-up from its destructor, on every return and on an exception alike. Everything
  // the lambda uses is declared before it, so it still exists when the destructor runs.
  struct TCleanUp {
    std::function<void()> run;
    ~TCleanUp() { run(); }
  } cleanUp{[&] {
    dropScratch(layer.LyrVectSymbols);
    for (const TExpandStepRepeat& e : childs) {
      if (e.exStepID < 0 || static_cast<std::size_t>(e.exStepID) >= aVectCam.CamSteps.size()) continue;
      TVectStep& child = aVectCam.CamSteps[static_cast<std::size_t>(e.exStepID)];
      if (static_cast<std::size_t>(aLyr) < child.StepLayers.size())
        dropScratch(child.StepLayers[static_cast<std::size_t>(aLyr)].LyrVectSymbols);
    }
    childs.clear();
    vectManager->SetDataUnit(outputUnit);
    // A final empty progress event is sent on every way out.
    if (FOnRunningProgress) FOnRunningProgress("", 0, nullptr);
  }};

  lumitra::TBusyCursor busy;
  const uint32_t startTick = lumitra::GetTickCount();
  // If the child steps cannot be expanded, the save goes on without them.
  if (blShowChilds && !vectManager->GetExpanedChildStepRepeats(aVectCam, aStep, childs)) childs.clear();
  // Must follow the expansion, since it walks childs.
  markSymbols();
  // Binary mode keeps the line ends as written, without translation.
  std::unique_ptr<std::FILE, lumitra::TFileCloser> file(std::fopen(fn.c_str(), "wb"));
  // A file that cannot be created throws with errno; the clean-up still runs.
  if (!file) throw std::system_error(errno, std::generic_category(), "cannot create " + fn);
  lumitra::TTextSink out(file.get());
  lumitra::TDpfWriter writer(*this, aVectCam, aStep, aLyr, dataUnit, outputUnit, out);
  // Made before any symbol is written, and read through Met once the file is flushed.
  const lumitra::TSymbolLayerCycleWatch cycles;
  writer.WriteDpfHeader();
  writer.WriteDpfAttributeTables();
  writer.WriteDpfChildSteps(childs, blShowChilds);
  // Write errors are checked once, after everything has been written: a failed flush or a stream
  // error throws.
  if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
    throw std::system_error(errno, std::generic_category(), "cannot write " + fn);
  // The file is closed before it is removed; the failure is logged and false is returned.
  if (cycles.Met()) {
    // A user symbol that contains itself (or nests past the limit) cannot
    // be written whole: no file rather than a part of one.
    file.reset();
    std::remove(fn.c_str());
    Log(Format("*** %s %s %s", "Save", fn.c_str(), "Failed: a user symbol contains itself"));
    return false;
  }
  // Only a newly created layer takes the saved path as its file name.
  if (layer.LyrDataSource == vtNewCreated) layer.LyrFileName = fn;
  // The elapsed time and the success lines are logged only when an output log handler is set; the
  // opening line is logged in any case.
  if (FOnOutputLogInfo) {
    // Elapsed time is measured from the tick count taken before the file was opened.
    Log("    " + lumitra::ElapsedTimeText(static_cast<int32_t>(lumitra::GetTickCount() - startTick)));
    Log(Format("*** %s %s %s", "Save", fn.c_str(), "Success"));
    Log(" ");
  }
  return true;
}
