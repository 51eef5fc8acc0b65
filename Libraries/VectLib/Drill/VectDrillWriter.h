#pragma once
// The one writer behind the drill programs of the library: the Excellon
// drill and rout program, the ANC router program of a SynTech controller
// and the Sieb & Meyer drill program. They share the tool list, the walk
// over steps, blocks, placements and objects, the number texts and the
// clean-up; a dialect decides what qualifies as a tool, which objects are
// written and how each one is spelt.
//
// A write that cannot reach its file, or a block repeat of more than
// TExcellonPatterns::RepeatLimit copies, throws TFileWriteError (a
// std::runtime_error) after the clean-up; the lines written so far stay in
// the file.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "M2dTypeDefine.h"
#include "UtyEvents.h"
#include "VectTextSink.h"
#include "VectExcellonManager.h"
#include "VectTypeDefine.h"

namespace lumitra {


// s without leading and trailing blanks.
std::string Trimmed(std::string s);

enum class TDrillDialect { Excellon, Anc, SiebMeyer };

// What one write reads from its service, fixed for the call.
struct TDrillWriteSettings {
  TDrillDialect Dialect = TDrillDialect::Excellon;
  uint8_t IntegralNum = 2;
  uint8_t DecimalNum = 5;
  double MultipleRate = 100000.0;
  TNumberType ValueType = ntIntegral;
  bool OmitSameXY = true;
  bool MachineCommand = false;
  TExcellonFormat FileFormat = efFormat1;  // the "FMAT" line of the Excellon dialect
  TConstNcTools NcTools{};                 // the feeds of the ANC dialect
  TRunningProgressProc OnRunningProgress;
};

// Layer aLyr of step aStep exists.
bool DrillLayerExists(const TVectCam& aVectCam, int32_t aStep, int32_t aLyr);
// The tool number a symbol name keeps: the name is the letter T (either
// case) followed by a whole number. False for any other name, and for a
// number with a point or beyond the 32-bit range.
bool DrillKeptToolNumber(const std::optional<std::string>& aName, int32_t& aNo);

// Keeps the Excellon service's output settings that a write changes (the
// digits, the machine-command switch and the value type) and gives them
// back through the setters when it ends, also after a failure.
class TExcellonOutputScope {
 public:
  explicit TExcellonOutputScope(TVectExcellonManager& aSvc);
  ~TExcellonOutputScope();
  TExcellonOutputScope(const TExcellonOutputScope&) = delete;
  TExcellonOutputScope& operator=(const TExcellonOutputScope&) = delete;

 private:
  TVectExcellonManager& FSvc;
  uint8_t FIntegralNum;
  uint8_t FDecimalNum;
  bool FMachineCommand;
  TNumberType FValueType;
};

// Inch output gets 2 integer digits, metric output 3, the decimals the rest
// of the digits the service held (never fewer than none).
void SetExcellonOutputDigits(TVectExcellonManager& aSvc, TValueUnit aOutputUnit);
// The Excellon service's settings as a write reads them.
TDrillWriteSettings ExcellonWriteSettings(const TVectExcellonManager& aSvc, TDrillDialect aDialect,
                                          TExcellonFormat aFileFormat);

// One write of one layer of one step (with its child steps on request).
// The constructor marks every visited symbol's Dummy -1; the destructor
// sets them back to -1 whatever happened in between.
class TDrillWriter {
 public:
  TDrillWriter(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, bool blShowChilds, bool aRemainM97ToolNo,
               TValueUnit aOutputUnit, TDrillWriteSettings aSettings);
  ~TDrillWriter();
  TDrillWriter(const TDrillWriter&) = delete;
  TDrillWriter& operator=(const TDrillWriter&) = delete;

  // Creates fn and writes the program; true once its last line is written.
  // Throws TFileWriteError when the file cannot be created or written.
  bool Write(const std::string& fn);

  // The tool list as built by the last Write: number and radius (data unit).
  struct TTool {
    int32_t No = 0;
    double Radius = 0.0;
  };
  const std::vector<TTool>& Tools() const { return FTools; }

 private:
  // A placement's point function, taken once per placement.
  struct TPlacer {
    bool Active = false;
    bool Mirror = false;
    TExcellonStepRepeatXY Fn;
    void Set(const TStepRepeat* p);
    TFPoint Place(const TFPoint& aXY) const;
  };

  // --- tool list
  void BuildTools();
  void AddSymbolTool(TVectSymbol& aSymb, int32_t& aPrevNo);
  bool Qualifies(const TVectSymbol& aSymb, double& aRadius, bool& aKeepsNumber) const;
  bool NumberTaken(int32_t aNo) const;
  void WriteToolTableLine(int32_t aNo, double aRadius);

  // --- the walk
  void WriteTool(std::size_t aToolIndex);
  void WriteLayer(int32_t aStepIndex, const TStepRepeat* pOuter);
  void WriteBlock(const TVectLayer& aLayer, const TLayerBlock& aBlock, const TStepRepeat* pPlacement);
  bool IsWritable(const TVectLayer& aLayer, const TVectObject& aObj) const;
  bool IsWrittenKind(TVectSymbolType aType) const;
  void WriteObject(const TVectLayer& aLayer, const TVectObject& aObj, TVectSymbol& aSymb,
                   const TStepRepeat* pPlacement);

  // --- the objects of the Excellon and Sieb & Meyer dialects
  // The "M97" line of a canned text the object names; true when written.
  bool WriteCannedText(const TVectLayer& aLayer, const TVectObject& aObj);
  void WriteHit(const TVectLayer& aLayer, const TVectObject& aObj, const TFPoint& aXY);
  void WriteSlot(const TFPoint& S, const TFPoint& E);
  void WriteRout(const std::vector<TFPoint>& aPoints, int32_t aDCode);
  void WriteMixRout(const TLineCurveList& aList, const TPlacer& aPlacer, int32_t aDCode);
  void WriteArc(const TFPoint& S, const TFPoint& E, const TFPoint& C, TRotateOrient aOrient, bool aMirrored);
  // A canned circle whose tool centre runs on a circle of aDiameter.
  void WriteCircle(const TFPoint& C, double aDiameter);
  // A further point of a path: passed over when it is the last
  // coordinate; else the changed words after aPrefix (stripped of blanks
  // with aTrim), or the full move when neither changed.
  void PathPoint(const TFPoint& P, const char* aPrefix, bool aTrim);
  // The items of a mixed poly-line: poly-line points and arc starts as path
  // points, each arc's end (when it moves) handed to aArc with its placed
  // start, end, centre and whether it turns clockwise.
  void WalkMixItems(const TLineCurveList& aList, const TPlacer& aPlacer, const char* aPrefix,
                    const std::function<void(const TFPoint&, const TFPoint&, const TFPoint&, bool)>& aArc);
  static TFPoint MixStart(const TLineCurveList& aList, const TPlacer& aPlacer);
  // The words of an end point against the last coordinate, or the full
  // aFull text when OmitSameXY is off or neither changed; E becomes last.
  std::string EndWords(const TFPoint& E, const char* aFull);
  void MachineStart(int32_t aDCode);
  void MachineEnd(int32_t aDCode);

  // --- the objects of the ANC dialect (VectAncWriter.cpp)
  void AncHeader();
  void AncToolStart(const TTool& aTool);
  void AncFooter();
  void AncPathStart();
  void AncStraightPath(const TFPoint& S, const TFPoint& E);
  void AncStrokes(const std::vector<std::vector<TFPoint>>& aStrokes);
  void AncPolyPath(const std::vector<TFPoint>& aPoints);
  void AncMixPath(const TLineCurveList& aList, const TPlacer& aPlacer);
  void AncArc(const TFPoint& S, const TFPoint& E, const TFPoint& C, TRotateOrient aOrient, bool aMirrored);

  // --- shared geometry
  std::vector<std::vector<TFPoint>> TextStrokes(TVectSymbol& aSymb, const TFPoint& aOrigin, const TPlacer& aPlacer);
  void OvalSlot(const TVectSymbol& aSymb, const TFPoint& aCXY, const TPlacer& aPlacer, TFPoint& S, TFPoint& E) const;

  // --- numbers
  // Coordinate text of a length in the layer's unit.
  std::string Num(double aValue) const;
  // Diameter text: always with the decimals.
  std::string DiaText(double aValue) const;
  // The axis words of a point against the last coordinate ("X..", "Y..",
  // with a leading blank in the ANC dialect; empty when unchanged under
  // OmitSameXY); the point becomes the last coordinate.
  void AxisWords(const TFPoint& P, std::string& sX, std::string& sY);
  std::string FullXY(const TFPoint& P, const char* aFormat) const;
  void SetLast(const TFPoint& P) { FLast = P; }
  void UnsetLast();
  bool SameAsLast(const TFPoint& P) const;
  void Line(const std::string& s);
  void Progress(std::size_t i, std::size_t n, const char* aWord) const;

  TVectCam& FCam;
  int32_t FStep;
  int32_t FLyr;
  bool FShowChilds;
  bool FRemainM97ToolNo;
  TValueUnit FDataUnit;
  TValueUnit FOutUnit;
  TDrillWriteSettings FSet;
  bool FShareTools = false;

  TDynExpandStepRepeats FChilds;
  std::vector<int32_t> FVisitedSteps;  // the main step first, then each child step once
  std::vector<TTool> FTools;
  int32_t FCurTool = -1;
  double FCurToolRadius = 0.0;
  int32_t FCurStep = 0;
  TFPoint FLast;
  TTextSink* FOut = nullptr;
};

}  // namespace lumitra
