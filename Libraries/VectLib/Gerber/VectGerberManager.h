#pragma once
// TVectGerberManager: the Gerber RS-274X service. One shared instance keeps
// the number-format settings that the RS-274X writer and reader share and
// turns lengths into the texts the file is written with:
//   - the output unit: inch for inch and mil data, millimetre for
//     centimetre, millimetre and micrometre data;
//   - coordinate texts (X, Y, I, J): the value in the output unit either
//     times 10^OutputDecimalNum, rounded half to even, as "%d" (the default,
//     matching the leading-zero-omitted absolute format statement) or with
//     OutputDecimalNum decimals;
//   - size texts (aperture sizes, macro parameters, step-and-repeat
//     pitches): always with OutputDecimalNum decimals;
//   - the unchanged-axis rule: with OmitSameXY a coordinate equal to the
//     last one written on its axis is left out.
// A coordinate whose scaled integer would leave the signed 32-bit range is
// refused (false and a log line) rather than written wrapped or clamped.
//
// No setting is stored between runs. The service runs on one thread; the
// writer and the reader keep their working state in the instance, so two of
// its operations must not run at the same time.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "CrsFileManager.h"
#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "VectGerberDCodeTable.h"
#include "VectTypeDefine.h"

// One equation of an aperture macro being read: a dollar variable on the
// left, an expression on the right.
struct TEquation {
  std::string eqLeft;
  std::string eqRight;
};
using TEquationList = std::vector<TEquation>;

// The service's abstract base (see ARCHITECTURE.md, "Services"); it adds nothing.
class TAbstractVectGerberManager {
 public:
  virtual ~TAbstractVectGerberManager() = default;
};

class TVectGerberManager : public lumitra::TServiceFrame<TVectGerberManager>, public TAbstractVectGerberManager {
  friend class lumitra::TServiceFrame<TVectGerberManager>;

 public:
  static constexpr const char* UnitName = "VectGerberManage";

  // The "last position" value that means no position was written yet.
  static constexpr double NoLastPosition = -2147483648.0;

  // ------------------------------------------------------------ settings

  // Groups and surfaces are written as aperture macros.
  bool OutputGroupedSymbosAsMacro() const { return FOutputGroupedSymbosAsMacro; }
  void SetOutputGroupedSymbosAsMacro(bool aValue) { FOutputGroupedSymbosAsMacro = aValue; }
  // The job writer leaves the outline caches it builds for regions on their
  // symbols, where a later write or paint finds them. A caller that drops
  // the job right after writing can switch that off: each cache then goes
  // as soon as its region is written, so a large layer's outlines are not
  // held twice while the file is written. The file is the same either way.
  bool KeepRegionCaches() const { return FKeepRegionCaches; }
  void SetKeepRegionCaches(bool aValue) { FKeepRegionCaches = aValue; }
  // The writer's "transparent" mode: all symbol types in one pass.
  bool PolygonBooleanTransparentSymbols() const { return FPolygonBooleanTransparentSymbols; }
  void SetPolygonBooleanTransparentSymbols(bool aValue) { FPolygonBooleanTransparentSymbols = aValue; }
  // How coordinates are written: scaled integers or decimals.
  TNumberType OutputValueType() const { return FOutputValueType; }
  void SetOutputValueType(TNumberType aValue) { FOutputValueType = aValue; }
  // Decimals written. Values below 3 store 3; the scale of integral
  // coordinates becomes 10 to the stored value.
  uint8_t OutputDecimalNum() const { return FOutputDecimalNum; }
  void SetOutputDecimalNum(uint8_t Value);
  // Integer digits declared in the format statement. Values below 3 store 3
  // (the default 2 can only be had by leaving the property alone).
  uint8_t OutputIntegralNum() const { return FOutputIntegralNum; }
  void SetOutputIntegralNum(uint8_t Value);
  // 10 to the power OutputDecimalNum.
  double MultipleRate() const { return FMultipleRate; }
  // Leave out a coordinate that has not changed since the last point.
  bool OmitSameXY() const { return FOmitSameXY; }
  void SetOmitSameXY(bool aValue) { FOmitSameXY = aValue; }
  // Read by the single-layer writer only.
  bool OutputMacro() const { return FOutputMacro; }
  void SetOutputMacro(bool aValue) { FOutputMacro = aValue; }
  bool OutputTextInPolygon() const { return FOutputTextInPolygon; }
  void SetOutputTextInPolygon(bool aValue) { FOutputTextInPolygon = aValue; }

  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(TRunningProgressProc aProc) { FOnRunningProgress = std::move(aProc); }
  const TOnOutputLogInfoProc& OnOutputLogInfo() const { return FOnOutputLogInfo; }
  void SetOnOutputLogInfo(TOnOutputLogInfoProc aProc) { FOnOutputLogInfo = std::move(aProc); }

  // ------------------------------------------------------------ reader state
  // The reader's scratch, input transform, text converters and input
  // digits, with their defaults; the reader operations use them.
  std::string FEquationLeft;
  std::string FEquationRight;
  TEquationList FEquationList;  // equations of the macro being read, not yet stored with a primitive
  bool FInputXMirror = false;
  bool FInputYMirror = false;
  double FInputXOffset = 0.0;
  double FInputYOffset = 0.0;
  bool FDoScale = false;
  double FInputXScale = 1.0;
  double FInputYScale = 1.0;
  TCharCodeConvertProc FStringConvertProc = &TCrsFileManager::String_Ascii_To_Ascii;
  TCharBufferCodeConvertProc FCharBufferConvertProc = &TCrsFileManager::CharBuffer_Ascii_To_Ascii;
  // The coordinate-string parser; unassigned until the string scanners of
  // the foundation services provide the leading-zero-omitted parser.
  TStringToDeciamlProc FStringToDecimalProc;
  int32_t FXInputIntegerM = 2;
  int32_t FXInputDecimalN = 3;
  int32_t FYInputIntegerM = 2;
  int32_t FYInputDecimalN = 3;
  int32_t FZInputIntegerM = 2;
  int32_t FZInputDecimalN = 3;
  double FDecimalDiv = 1000.0;  // 10 to the power FXInputDecimalN
  TValueIncreasingProc FValueAbsIncProc = &TVectGerberManager::ValueIncreasing_Absolute;

  // ------------------------------------------------------------ numbers

  // decimal x MultipleRate rounded to the nearest integer, an exact half to
  // the even neighbour. Beyond the 32-bit range the result stops at the
  // range's end (NaN gives 0); the coordinate text refuses such values.
  int32_t DecimalToIntegral(double decimal) const;
  // Absolute coordinates: newValue stays as it is.
  static void ValueIncreasing_Absolute(double priValue, double& newValue);
  // Incremental coordinates: newValue := newValue + priValue.
  static void ValueIncreasing_Increasing(double priValue, double& newValue);

  // The unit a file is written in for data or a requested unit aUnit.
  static TValueUnit GerberOutputUnit(TValueUnit aUnit);
  // The text of one coordinate given in aDataUnit, written in aOutputUnit.
  // False, with sText empty and a log line, when the value is no finite
  // number or (integral output) its scaled integer leaves the 32-bit range.
  bool GetCoordinateText(double aValue, TValueUnit aDataUnit, TValueUnit aOutputUnit, std::string& sText) const;
  // The text of one size given in aDataUnit, written in aOutputUnit with
  // OutputDecimalNum decimals whatever OutputValueType says.
  std::string GetSizeText(double aValue, TValueUnit aDataUnit, TValueUnit aOutputUnit) const;
  // The X and Y parts of a point: "X" and "Y" followed by the coordinate
  // text; with OmitSameXY a part whose value equals the last one on its
  // axis (1e-10 rule, in aDataUnit) is empty. The point then becomes the
  // last one in any case. A caller that gets two empty parts writes the
  // point with both. False (parts empty) when a coordinate cannot be
  // written.
  bool GetXYText(double aX, double aY, TValueUnit aDataUnit, TValueUnit aOutputUnit, std::string& sX,
                 std::string& sY);
  // Forgets the last position (both become NoLastPosition).
  void ResetLastXY();
  double LastX() const { return FLastX; }
  double LastY() const { return FLastY; }

  // ------------------------------------------------------------ reader helpers

  // Appends a copy of childSymb (no outline cache, no links) to the members
  // of a group or surface; the caller keeps its own record. Nothing for a
  // host of another type.
  static void AddIslnadHole(TVectSymbol& aHostSymbol, const TVectSymbol& childSymb);
  // Appends the equation; nothing for a null list.
  static void AddEquation(TEquationList* aList, const std::string& aLeft, const std::string& aRight);
  // Empties the list; nothing for a null list.
  static void ClearEquationList(TEquationList* aList);
  // The centre of the arc of radius aRadius from aStartXY to aEndXY: on the
  // chord's normal through its middle, at the distance that gives the
  // radius, to the left of the chord (seen from start to end) when
  // aOrientFlag is clear and to the right when it is set. A radius below
  // half the chord counts as half the chord (the centre is the middle).
  static void SingleQuadrantArcCentre(bool aOrientFlag, double& aCX, double& aCY, double aRadius,
                                      const TFPoint& aEndXY, const TFPoint& aStartXY);

  // ------------------------------------------------------------ RS-274X job writer
  // (VectGerberJob.cpp, VectGerberApertures.cpp, VectGerberMacros.cpp,
  // VectGerberObjects.cpp)

  // Writes layer aLyr of step aStep as an RS-274X file fn and, with
  // blShowChilds, the same layer of every step placed in it, expanded to the
  // step's coordinates. pOutputUnit (null: the layer's unit) is written as
  // inch or millimetre. False, with no file touched, for a step or layer out
  // of range; false also when the file cannot be created or written whole
  // (an incomplete file is removed). Recomputes ssUsed of the written
  // layers' symbols, leaves their Dummy at -1, keeps the outline caches
  // built for regions, and gives a vtNewCreated layer fn as its file name.
  bool SaveGerber274X_TVectCam(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                               bool blShowChilds, const TValueUnit* pOutputUnit);

  // ------------------------------------------------------------ single-layer RS-274X writer
  // (VectGerberSingleLayerWriter.cpp)

  // Writes aVectLayer on its own as an RS-274X file fn: apertures numbered
  // straight from the symbol table from D10, aperture macros of its own
  // (after all of them, one variant of a user symbol's macro per turn and
  // mirror it is flashed with), every block and boolean layer named. Lines
  // and arcs are drawn with a circle aperture of their symbol's stroke
  // width (a "%ADD" of its own where the symbol's aperture cannot draw).
  // False, with no file created, for a layer without objects; false also
  // when the file cannot be created or written whole (an incomplete file is
  // removed). The symbols' Dummy values end as -1, outline caches built for
  // regions are dropped again, and a vtNewCreated layer gets fn as its file
  // name.
  bool SaveGerber274X_TVectLayer(const std::string& fn, TVectLayer& aVectLayer);

  // The aperture table. A null table makes each of them do nothing.
  // Adds (or finds) a standard aperture unless aTableID already names an
  // entry; aTableID becomes its index.
  static void AddToDCodeTable_Standard(TDCodeTable* aDCodeTable, int32_t& aTableID, TGbrDcodeType aDCodeTp,
                                       double aValue1, double aValue2, double aValue3, double aValue4);
  // The macro entry of this very symbol record (made when missing) with
  // *pSymbStpRpt among its variants when given; aTableID becomes its index,
  // -1 for a null symbol.
  static void AddToDCodeTable_Macro(TDCodeTable* aDCodeTable, int32_t& aTableID, TVectSymbol* pSymb, int32_t aStep,
                                    int32_t aLyr, const TStepRepeat* pSymbStpRpt);
  // Numbers the entries from aStartDCode, a macro entry's variants right
  // after it; allDCodeNum becomes the count of numbers given.
  static void AssignDCodeNo(TDCodeTable* aDCodeTable, int32_t& allDCodeNum, int32_t aStartDCode);
  // Frees the variants and the entries; the table ends empty.
  static void ClearDCodeTable(TDCodeTable* aDCodeTable);

  // Sets the last position written (the unchanged-axis rule compares with it).
  void SetLastXY(double aX, double aY) {
    FLastX = aX;
    FLastY = aY;
  }

  // ------------------------------------------------------------ RS-274X reader
  // (VectGerberDetect.cpp, VectGerberReader.cpp, VectGerberReaderApertures.cpp,
  // VectGerberReaderData.cpp; the state of a read is in VectGerberReader.h)

  // True when one of the first 1000 lines of fn, converted from TextCode,
  // holds "%ADD", "%AM", "LPD*", "LPC*", "IPPOS*", "IPNEG*", "MOMM*" or
  // "MOIN*". The chosen converter stays in FStringConvertProc.
  bool IsGerber274XFile(const std::string& fn, TCharCode TextCode);
  // Replaces the layer's content by the RS-274X file fn: apertures and
  // macros become symbols, polarity changes boolean layers, step-and-repeat
  // and layer names blocks, flashes, draws, arcs and regions objects. With
  // pAssignDataUnit the layer is converted to that unit at the end. True
  // when the layer holds an object afterwards; false for a missing file
  // (the layer already emptied) or an input error.
  bool LoadGerber274X_TVectLayer(const std::string& fn, TVectLayer& aVectLayer, const TValueUnit* pAssignDataUnit,
                                 TCharCode TextCode);
  // One "ADD" block without "%" and "*": a standard aperture or a macro
  // instance appended to aVectSymbols and entered in GerberDCodeMap.
  void ProcessAD_DCode(const std::string& sAperture, TDynVectSymbols& aVectSymbols);
  // One block of a macro definition: an equation or a primitive appended to
  // the macro's group. Errors are logged and drop the block.
  void ProcessAM_ApertureMacro(const std::string& sApMacro, TVectSymbol& HostMacroSymbol);
  // Instantiates a macro definition in place with $1, $2, ... =
  // MacroParms[0], [1], ... (numbers; variables not given are 0), the
  // macro's equations evaluated once each, in order.
  void ReplaceParameterMacroSymbol(TVectSymbol& aIslandHoleMacroSymb, const std::vector<std::string>& MacroParms);
  // Primitive builders: MacroParamters holds the code and the fields after
  // it; a field that does not convert throws lumitra::EConvertError, a
  // missing one std::out_of_range.
  void GetMacroCircle_1(TVectSymbol& Symb0, const std::vector<std::string>& MacroParamters);
  void GetMacroLineVec_2_20(TVectSymbol& Symb0, const std::vector<std::string>& MacroParamters);
  void GetMacroLineCen_21(TVectSymbol& Symb0, const std::vector<std::string>& MacroParamters);
  void GetMacroLineMinXY_22(TVectSymbol& Symb0, const std::vector<std::string>& MacroParamters);
  // At definition, from fields that are numbers: as GetMacroPolyLine_4.
  void GetMacroOutline_4(TVectSymbol& Symb0, std::vector<std::string>& MacroParamters);
  // The outline's corners from the fields, turned about the origin by the
  // rotation field (the points hold the turn; srDeg records it).
  void GetMacroPolyLine_4(TVectSymbol& Symb0, const std::vector<std::string>& MacroParamters);
  void GetMacroNPolygon_5(TVectSymbol& Symb0, const std::vector<std::string>& MacroParamters);
  // Logs its own errors and keeps the fields set so far.
  void GetMacroMoire_6(TVectSymbol& Symb0, const std::vector<std::string>& MacroParamters);
  void GetMacroThermal_7(TVectSymbol& Symb0, const std::vector<std::string>& MacroParamters);

 protected:
  TVectGerberManager() = default;
  void InitialiseInstance() override;
  void FinaliseInstance() override;

 private:
  void Log(const std::string& sLog) const;

  TNumberType FOutputValueType = ntIntegral;
  uint8_t FOutputDecimalNum = 6;
  uint8_t FOutputIntegralNum = 2;
  double FMultipleRate = 1000000.0;
  bool FOmitSameXY = true;
  bool FOutputMacro = true;
  TRunningProgressProc FOnRunningProgress;
  bool FOutputTextInPolygon = false;
  bool FPolygonBooleanTransparentSymbols = true;
  bool FKeepRegionCaches = true;
  bool FOutputGroupedSymbosAsMacro = false;
  TOnOutputLogInfoProc FOnOutputLogInfo;

  double FLastX = NoLastPosition;
  double FLastY = NoLastPosition;
};
