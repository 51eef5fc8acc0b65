#pragma once
// The working state of one RS-274X read and the operations that turn the
// file's text into a layer: lines cut into blocks, extended parameters
// (VectGerberReader.cpp), aperture definitions and macros
// (VectGerberReaderApertures.cpp, on the Gerber service), and data blocks
// into objects (VectGerberReaderData.cpp).
//
// TVectGerberManager::LoadGerber274X_TVectLayer builds one TGerberReader per
// read. What the reader and the detector share beyond one read is
// process-wide, as the service runs one operation at a time: the D-code
// table (GerberDCodeMap) and the line counter the log lines quote.
//
// A block that cannot be read (a number that does not convert, a missing
// field, a macro that does not evaluate) is logged with its line number and
// skipped; the read goes on with the next block.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "StringManager.h"
#include "VectGerberManager.h"
#include "VectTextLineFile.h"
#include "VectTypeDefine.h"

namespace lumitra {

// D-code numbers 0 .. 99,999 have an entry in GerberDCodeMap.
inline constexpr int32_t GerberDCodeCount = 100000;

// Per D-code number the index of its aperture in the symbol table of the
// layer being read, -1 for none (built on first use).
std::vector<int32_t>& GerberDCodeMap();
// The number of the line read last by the detector or the reader.
int32_t& GerberLineNumber();
// Stores the line converter of aTextCode in aGerber.FStringConvertProc; a
// value outside the four codes keeps the converter stored last.
void StoreGerberConverter(TVectGerberManager& aGerber, TCharCode aTextCode);

// ---------------------------------------------------------------- macro parameter lists
// A macro primitive whose text holds variables keeps its texts in its
// extension block until an aperture definition instantiates it: first the
// equations read since the previous such primitive ("$n=expression", in
// order), then its fields (the code first). Copies of a symbol never take
// the extension block over.

bool HasMacroParamList(const TVectSymbol& aSymbol);
TStringArray GetMacroParamList(const TVectSymbol& aSymbol);
void SetMacroParamList(TVectSymbol& aSymbol, const TStringArray& aParams);
// Drops every stored list of the table, members of groups and surfaces
// included.
void ReleaseMacroParamLists(TDynVectSymbols& aSymbols);

// Builds a primitive child with a stored list: its equations evaluated in
// order into aVariables (the definition's parameters as $1 .. $n, then what
// earlier primitives' equations assigned), then every field evaluated as a
// number. Nothing for a child without a list. Throws EConvertError for a
// text that does not evaluate.
void InstantiateMacroPrimitive(TVectGerberManager& aGerber, TVectSymbol& aChild, std::vector<double>& aVariables);

// ---------------------------------------------------------------- placements
// A plane transform p' = (A x + B y + TX, C x + D y + TY) of the image
// parameters. Its linear part keeps or swaps the axes and scales each by a
// signed factor (turns by multiples of 90 degrees, mirrors, axis swaps and
// scales are all it is made of).
struct TGerberPlacement {
  double A = 1.0, B = 0.0, C = 0.0, D = 1.0, TX = 0.0, TY = 0.0;
  TFPoint Apply(const TFPoint& p) const;
  TFPoint ApplyLinear(const TFPoint& p) const;
  bool IsIdentity() const;
  bool LinearIsIdentity() const;
  bool Mirrors() const;
  bool SwapsAxes() const;
  // The two axes are scaled by different amounts: a circle becomes an
  // ellipse, so a round pen's sweep is no stroke of any pen.
  bool Stretches() const;
};
// A symbol centred on its object takes the linear part.
void PlaceSymbol(TVectSymbol& aSymbol, const TGerberPlacement& aPlace);
// An object's points take the whole placement; an arc turns the other way
// when the placement mirrors.
void PlaceObject(TVectObject& aObj, const TGerberPlacement& aPlace);
// The copies of a block step-and-repeat, moved by the linear part: the grid
// swaps its axes with them, pitches stay positive.
void PlaceStepRepeat(TStepRepeat& aRepeat, const TGerberPlacement& aPlace);

// ---------------------------------------------------------------- the read

class TGerberReader {
 public:
  // Resets what a read starts with: the reading state, the D-code table
  // (all -1 and entry 0 the default symbol, appended to the layer's table),
  // the X, Y and Z digits (2 and 3) and the equation list.
  TGerberReader(TVectGerberManager& aGerber, TVectLayer& aLayer);

  // The file being read: "IF" parameters name files relative to it.
  void SetFileName(const std::string& aFileName);
  // Every line of the file, converted and cut into blocks. aProgress (when
  // set) hears std::string::npos at each line's start and the length of
  // every piece read.
  void ReadLines(TTextLineFile& aFile, const std::function<void(std::size_t)>& aProgress);

  // One line, converted: cut into blocks at "*", "%" switching extended
  // mode. A block that has not ended at the line end is continued by the
  // next line (line breaks add nothing to a block).
  void SplitGerberLine(std::string_view aLine);
  // The same for a line that comes in pieces: the pieces, then the end.
  void SplitGerberLinePiece(std::string_view aPiece, bool aLineStart);
  void EndGerberLine();

  // One block: macro primitive, extended parameter or data block. Throws
  // the conversion errors of its numbers (SplitGerberLine logs and skips
  // the block).
  void ProcessGerberParameter(const std::string& aBlock);
  // One data block: codes read, state updated, objects added.
  void ProcessGerberDataBlock(const std::string& aBlock);
  // One letter with its number; false after G04 (the rest of the block is a
  // comment).
  bool ApplyGerberCode(char aLetter, std::string_view aNumber);
  // What a G code sets beyond the interpolation: region mode, units,
  // quadrant mode, absolute or incremental coordinates, aperture selection.
  void ApplyModeCode(int32_t aGCode);
  // Places the whole layer by the image offset and rotation (end of read).
  void PlaceImage();
  // Begins a new region contour at the pen, with its object.
  void StartRegionContour();
  // Ends the contour being drawn, closed to its start point.
  void EndRegionContour();

  static constexpr const char* DefaultSymbolName = "defaultEllipse";
  // How many files deep "IF" parameters may include one another.
  static constexpr std::size_t MaxIncludeDepth = 8;

 private:
  // ProcessGerberParameter with the block's errors logged and the block
  // dropped.
  void DispatchBlock(const std::string& aBlock);
  void Log(const std::string& sLog) const;

  // Extended parameters.
  void ParamFormat(const std::string& aBlock, const std::string& aUpper);
  void ParamOffsetOrScale(const std::string& aBlock, const std::string& aUpper, double& aX, double& aY);
  void ParamMacroStart(const std::string& aBlock);
  // "ADD": the aperture defined, its sizes brought into the layer's unit.
  void DefineAperture(const std::string& aBlock);
  // A unit given by "MO", G70 or G71.
  void SetReadUnit(TValueUnit aUnit);
  // What a length read now is multiplied by to be in the layer's unit.
  double ReadUnitFactor();
  void ParamPolarity(const std::string& aUpper);
  void ParamLayerName(const std::string& aBlock);
  void ParamStepRepeat(const std::string& aBlock, const std::string& aUpper);
  // Image and layer parameters that move copper (VectGerberReaderImage.cpp).
  void ParamMirror(const std::string& aUpper);
  void ParamOffset(const std::string& aBlock, const std::string& aUpper);
  void ParamScale(const std::string& aBlock, const std::string& aUpper);
  void ParamAxisSelect(const std::string& aUpper);
  void ParamImageOffset(const std::string& aBlock, const std::string& aUpper);
  void ParamImageRotation(const std::string& aBlock);
  // One log line per read for each parameter that is read without effect.
  void LogUnusedParameter(const std::string& aBlock);
  // FNet from the mirror, offset, scale and axis select in force.
  void UpdateNetPlacement();
  // The symbol an aperture is drawn with under FNet: the aperture itself,
  // or a copy placed by FNet's linear part (made once per parameter set).
  int32_t PlacedAperture(int32_t aSymbolIndex);
  // Appends a block named with the block name holding one boolean layer of
  // the current mode.
  void NewBlock();

  // Data blocks.
  void SelectAperture(int32_t aDCode);
  TVectSymbol* RegionContour();
  // Contour points and arcs in the file's numbers, placed by FNet.
  void AddRegionPoint(const TFPoint& aFileXY);
  // The block gives an arc centre offset other than (0, 0).
  bool HasArcCentre() const;
  void AddRegionArc(const TFPoint& aCentre, TRotateOrient aOrient);
  void AddObject(TVectObject& aObj, int32_t aSymbolIndex);
  // A draw or flash made from the file's numbers, placed by FNet, with the
  // current aperture.
  void AddPlacedObject(TVectObject& aObj);
  // Under a stretching FNet: the outline the object draws, taken through
  // FNet point by point, flashed at the origin as a symbol of its own. False
  // when the object draws no area (a pen of no width), which is placed as
  // it is.
  bool AddStretchedObject(const TVectObject& aObj);
  // A flash whose aperture FNet's stretch keeps in its kind (PlaceSymbol).
  bool StretchesAsItIs(const TVectObject& aObj) const;
  // "IF": reads the named file at this point of the read.
  void IncludeFile(const std::string& aBlock);
  TFPoint ArcCentre(TRotateOrient aOrient) const;

  TVectGerberManager& FGerber;
  TVectLayer& FLayer;

  // Blocks and parameters.
  bool FExtendedMode = false;
  std::string FPending;    // an extended block whose "*" has not come yet
  std::string FRun;        // the block being collected on this line
  char FPriorChar = '\0';  // the character before the current one on this line
  bool FInMacroDefinition = false;
  int32_t FMacroSymbol = -1;  // index of the macro's stSymbolGroup
  std::vector<int32_t> FMacroDefinitions;  // indexes of every macro's stSymbolGroup
  // The layer's unit is the first one given (or the layer's own when a
  // length comes first); numbers are read in the unit given last.
  bool FLayerUnitFixed = false;
  TValueUnit FReadUnit = uInch;
  std::string FMacroName;
  std::string FBlockName;
  TBooleanMode FBooleanMode = baOr;
  TVectObject* FLastObject = nullptr;
  // The file read, then the files it includes, innermost last.
  std::vector<std::filesystem::path> FIncludes;
  bool FStepRepeatAsked = false;
  bool FStepRepeatAnswer = false;

  // Image and layer parameters: what is drawn is placed by FNet, the whole
  // image at the end by the image offset and rotation.
  bool FMirrorA = false;
  bool FMirrorB = false;
  bool FSwapAB = false;
  TFPoint FOffset;
  double FScaleA = 1.0;
  double FScaleB = 1.0;
  TGerberPlacement FNet;
  std::map<int32_t, int32_t> FPlacedApertures;  // aperture -> its copy placed by FNet
  TFPoint FImageOffset;
  int32_t FImageRotation = 0;  // degrees, a multiple of 90
  std::vector<std::string> FUnusedParameters;

  // Data blocks.
  int32_t FGCode = 0;
  int32_t FInterpolation = 1;  // 1 linear, 2 clockwise, 3 counter-clockwise
  int32_t FDCode = 0;
  int32_t FSymbolIndex = 0;
  TFPoint FLastXY;
  TFPoint FNewXY;
  double FI = 0.0;
  double FJ = 0.0;
  bool FMultiQuadrant = false;
  // Per block.
  bool FHasX = false;
  bool FHasY = false;
  bool FHasI = false;
  bool FHasJ = false;
  bool FHasD = false;
  // Regions.
  bool FRegionMode = false;
  int32_t FRegionSymbol = -1;  // the contour being drawn, -1 for none
  TFPoint FRegionStart;        // where it began
  int32_t FPointsInItem = 0;
};

}  // namespace lumitra
