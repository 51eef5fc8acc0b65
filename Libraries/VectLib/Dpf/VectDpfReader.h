#pragma once
// The state of one DPF read and the steps that work on it. The line and
// command handling is in VectDpfReader.cpp, the aperture definitions and
// the block tree in VectDpfApertures.cpp. Positions in a line are 1-based,
// as the string scanners count them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "UserInteraction.h"
#include "VectDpfManager.h"
#include "VectTextLineFile.h"
#include "VectManager.h"
#include "VectTypeDefine.h"

namespace lumitra {

// One pass of the test or the reader over a DPF file: the line converter
// of the text code chosen, the busy cursor shown, the line counter reset;
// every line read is converted and counted, with the progress report every
// 5000 lines; at the end, also after a failure, the progress event is
// called once more, empty.
class TDpfFileRun {
 public:
  TDpfFileRun(TVectDpfManager& aSvc, const std::string& fn, TCharCode aTextCode);
  ~TDpfFileRun();
  TDpfFileRun(const TDpfFileRun&) = delete;
  TDpfFileRun& operator=(const TDpfFileRun&) = delete;

  bool Opened() const { return FOpened; }
  double FileBytes() const { return FFileBytes; }
  bool NextLine(std::string& aLine);
  bool Failed() const { return FFile.Failed(); }

 private:
  TVectDpfManager& FSvc;
  TBusyCursor FBusy;
  TTextLineFile FFile;
  bool FOpened = false;
  double FFileBytes = 0.0;
  double FChars = 0.0;
};

class TDpfReader {
 public:
  // The value of both coordinates of a point that was never set.
  static constexpr double MissingCoordinate = 2147483647.0;
  // Parenthesis depths that can hold an open block.
  static constexpr int32_t OpenBlockCount = 50;

  TDpfReader(TVectDpfManager& aSvc, TVectCam& aVectCam, TVectLayer& aLayer);

  // One line of the file, pending text already put in front.
  void ParseDpfCommentLine(const std::string& aLine);
  // The end of the file: the last aperture finished, the block tree turned
  // into layer blocks, empty blocks deleted.
  void Finish();

  int32_t Depth() const { return FDepth; }
  std::string& PendingText() { return FPendingText; }
  TDynAttributeNames& AttributeNames() { return FAttrNames; }
  TDynAttributeTexts& AttributeTexts() { return FAttrTexts; }

 private:
  // ------------------------------------------------------------ commands (VectDpfReader.cpp)
  void ParseDpfCommandLine(const std::string& aLine);
  char Ch(int32_t aPos) const;
  bool IsDigitAt(int32_t aPos) const;
  void SkipDpfSeparators();
  void CountParentheses(int32_t aFrom, int32_t aTo);
  // The two number texts of a pair, unconverted.
  void ReadDpfXYTexts(std::string& aX, std::string& aY);
  TFPoint ReadDpfXYPair(const TFPoint& aDefault);
  std::string ReadNumberText();
  double ToLength(const std::string& aText) const;
  // A command that ends the line (a joined ATTR) gives true.
  bool CommandA(const std::string& aWord);
  void CommandClose(const std::string& aWord);
  void CommandRotate();
  void CommandScale();
  void CommandFlash(const std::string& aWord);
  void CommandMove(const std::string& aWord);
  void CommandDraw(const std::string& aWord);
  void CommandArc(const std::string& aWord);
  void CommandOrientation(TRotateOrient aOrient);
  void CommandNet();
  void CommandAttribute();
  void CommandP();
  void ReadDpfVectorGroup();
  void LogDpfUnrecognisedWord(const std::string& aWord, int32_t aWordStart);
  void ResetDpfApertureState();
  void StartDpfSubPolygon();
  void AppendToSubPolygon(const TFPoint& aXY);
  TVectSymbol* Aperture();
  TVectSymbol* SubPolygon();
  void AddDpfObject(TVectObject& aObj);
  void AddDpfFlashObject(const TFPoint& aXY);
  void AddDpfLineObject(const TFPoint& aStart, const TFPoint& aEnd);
  void AddDpfArcObject(const TFPoint& aStart, const TFPoint& aEnd, const TFPoint& aCentre);

  // ------------------------------------------------------------ apertures and blocks (VectDpfApertures.cpp)
  void TokeniseDpfApertureDefinition(const std::string& aLine, int32_t& aPos, std::string& aName,
                                     std::vector<std::string>& aFields);
  void ParseDpfApertureDefinition(const std::vector<std::string>& aFields, const std::string& aName);
  void ClassifyDpfSurfaceMembers();
  void MakeBoxSymbol(TVectSymbol& aSymbol, const std::vector<std::string>& aFields, const std::string& aName);
  void MakeTextSymbol(TVectSymbol& aSymbol, const std::vector<std::string>& aFields, const std::string& aName);
  void MakeDpfBlock(const std::vector<std::string>& aFields, const std::string& aName);
  pDpfBlock LookupDpfBlock(const std::string& aName) const;
  void AddLayerBlockToBlock(pDpfBlock aBlock, int32_t aIndex) const;
  void ReverseDpfBlock(pDpfBlock aBlock);
  void DpfBlocksToLayerBlocks();
  void HideDpfBlock(const TDpfBlock& aBlock);
  void DpfBlockToStepRepeats(const TStepRepeat* pOuter, const TDpfBlock& aBlock);
  double FieldLength(const std::vector<std::string>& aFields, std::size_t i) const;
  pDpfBlock OpenBlockAt(int32_t aDepth) const;
  void SetOpenBlock(int32_t aDepth, pDpfBlock aBlock);

  TVectDpfManager& FSvc;
  TVectCam& FCam;
  TVectLayer& FLayer;
  TServiceRef<TVectManager> FVectManager;

  TValueUnit FLayerUnit = uInch;
  TValueUnit FFileUnit = uInch;
  int32_t FBlockIndex = 0;
  int32_t FApertureIndex = -1;
  bool FHasSubPolygon = false;  // the last member of the aperture's group
  TVectObject* FLastObject = nullptr;
  double FRotation = 0.0;
  int32_t FNet = 0;
  int32_t FReverse = 0;
  bool FStrokeMode = false;
  double FStrokeWidth = 0.0;
  double FScale = 0.0;
  bool FNetSeen = false;
  bool FFillGroup = false;
  int32_t FDepth = 0;
  int32_t FLastDepth = 0;
  int32_t FBlockDepth = 0;
  std::array<pDpfBlock, OpenBlockCount> FOpenBlocks{};
  TFPoint FCurrentPoint{MissingCoordinate, MissingCoordinate};
  TFPoint FLastFlash{MissingCoordinate, MissingCoordinate};
  std::string FPendingText;
  TDynAttributeNames FAttrNames;
  TDynAttributeTexts FAttrTexts;
  std::vector<pDpfBlock> FAllBlocks;

  // The command line being parsed.
  std::string FLine;
  int32_t FPos = 1;
  int32_t FWordStart = 1;
};

}  // namespace lumitra
