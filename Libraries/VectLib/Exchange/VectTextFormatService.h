#pragma once
// What the services of the line-oriented text formats hold alike (Excellon,
// Sieb & Meyer, DPF, IPC-D-356, tester files, SVG): the input state a format
// test or a read leaves behind (line converter, number parser,
// absolute/incremental hook, digits per axis, line counter), the progress
// and log events, and the output number format of the writers. The two drill
// services share one reader core and one writer core through it.
#include <cstdint>
#include <string>
#include <utility>

#include "CrsFileManager.h"
#include "M2dStepRepeater.h"
#include "M2dTypeDefine.h"
#include "UtyEvents.h"
#include "VectTypeDefine.h"

namespace lumitra {

// The point function of a placement and the values to hand to it.
struct TExcellonStepRepeatXY {
  TGetStepRepeatXYFunc Func = &TM2dStepRepeater::GetNonStepRepeatXY;
  TFPoint DatumnXY;
  TFPoint ShiftXY;
  double CosA = 1.0;
  double SinA = 0.0;
  bool MirrorX = false;
};

class TTextFormatServiceBase {
 public:
  virtual ~TTextFormatServiceBase() = default;

  // ------------------------------------------------------------ output settings
  TNumberType OutputValueType() const { return FOutputValueType; }
  void SetOutputValueType(TNumberType aValue) { FOutputValueType = aValue; }
  // Decimals written; the scale of integral coordinates becomes 10 to it.
  uint8_t OutputDecimalNum() const { return FOutputDecimalNum; }
  void SetOutputDecimalNum(uint8_t Value);
  uint8_t OutputIntegralNum() const { return FOutputIntegralNum; }
  double MultipleRate() const { return FMultipleRate; }
  bool OmitSameXY() const { return FOmitSameXY; }
  void SetOmitSameXY(bool aValue) { FOmitSameXY = aValue; }

  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(TRunningProgressProc aProc) { FOnRunningProgress = std::move(aProc); }
  const TOnOutputLogInfoProc& OnOutputLogInfo() const { return FOnOutputLogInfo; }
  void SetOnOutputLogInfo(TOnOutputLogInfoProc aProc) { FOnOutputLogInfo = std::move(aProc); }

  // ------------------------------------------------------------ numbers
  // Absolute coordinates: newValue stays as it is.
  static void ValueIncreasing_Absolute(double priValue, double& newValue);
  // Incremental coordinates: newValue := newValue + priValue.
  static void ValueIncreasing_Increasing(double priValue, double& newValue);
  // aValue x MultipleRate rounded to the nearest integer, a half to the even
  // neighbour. Beyond the 64-bit range the result stops at the range's end;
  // NaN gives 0.
  int64_t ScaledInteger(double aValue) const;
  // The cheapest point function for a placement (null: none) with the values
  // it needs; a rotation within 1e-10 of 0 counts as none.
  static TExcellonStepRepeatXY SelectStepRepeatXYFunc(const TStepRepeat* pStpRpt);

  // ------------------------------------------------------------ input state
  // Left behind by the last test or read; the readers use them directly.
  TCharCodeConvertProc FStringConvertProc = &TCrsFileManager::String_Ascii_To_Ascii;
  TCharBufferCodeConvertProc FCharBufferConvertProc = &TCrsFileManager::CharBuffer_Ascii_To_Ascii;
  TStringToDeciamlProc FStringToDecimalProc;
  TValueIncreasingProc FValueAbsIncProc = &TTextFormatServiceBase::ValueIncreasing_Absolute;
  int32_t FXInputIntegerM = 2;
  int32_t FXInputDecimalN = 4;
  int32_t FYInputIntegerM = 2;
  int32_t FYInputDecimalN = 4;
  int32_t FZInputIntegerM = 2;
  int32_t FZInputDecimalN = 4;
  double FDecimalDiv = 10000.0;  // kept for the settings' sake; nothing reads it
  // Numbers the lines of the current or last test or read.
  int32_t FLineCounter = 0;

  // The number of the line read last by the test or the reader.
  int32_t LineCounter() const { return FLineCounter; }
  void Log(const std::string& sLog) const;
  // The line converter of a text code; a value outside TCharCode keeps the
  // converter chosen before.
  void StoreConverter(TCharCode aTextCode);
  // The parser of numbers without a point for a zero mode.
  void StoreNumberParser(TXYDataType aXYDataType);
  // "Open ENC..." with the percentage of the file read so far.
  void ReportProgress(double aChars, double aFileBytes) const { ReportOpenProgressOf("ENC", aChars, aFileBytes); }
  // "Open <aFormatName>..." with round(aChars / aFileBytes x 100) + 1, at
  // most 100 (1 for an empty file), when OnRunningProgress is assigned.
  void ReportOpenProgressOf(const char* aFormatName, double aChars, double aFileBytes) const;

 protected:
  // The values of a first creation.
  void InitialiseDrillSettings();

  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;
  double FMultipleRate = 100000.0;
  uint8_t FOutputDecimalNum = 5;
  uint8_t FOutputIntegralNum = 2;
  TNumberType FOutputValueType = ntIntegral;
  bool FOmitSameXY = true;
};

// aValue x aRate rounded to the nearest integer, a half to the even
// neighbour; beyond the 64-bit range it stops at the range's end, NaN is 0.
int64_t ScaledIntegerOf(double aValue, double aRate);

}  // namespace lumitra
