// The state and number helpers the Excellon and Sieb & Meyer services share.
#include "VectTextFormatService.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Format.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "StringManager.h"

namespace lumitra {

// Repeats the member defaults, and is where FStringToDecimalProc, which has no initialiser of its
// own, gets the lead-zero-omitted parser.
void TTextFormatServiceBase::InitialiseDrillSettings() {
  FOnRunningProgress = nullptr;
  FOnOutputLogInfo = nullptr;
  FXInputIntegerM = FYInputIntegerM = FZInputIntegerM = 2;
  FXInputDecimalN = FYInputDecimalN = FZInputDecimalN = 4;
  FDecimalDiv = 10000.0;
  // Goes through the setter so that FMultipleRate follows the decimals and becomes 100000.
  SetOutputDecimalNum(5);
  FOutputIntegralNum = 2;
  FOutputValueType = ntIntegral;
  FOmitSameXY = true;
  FStringConvertProc = &TCrsFileManager::String_Ascii_To_Ascii;
  FCharBufferConvertProc = &TCrsFileManager::CharBuffer_Ascii_To_Ascii;
  FStringToDecimalProc = &TStringManager::StringToDecimal_LeadZeroOmitted;
  FValueAbsIncProc = &TTextFormatServiceBase::ValueIncreasing_Absolute;
  FLineCounter = 0;
}

void TTextFormatServiceBase::Log(const std::string& sLog) const {
  if (FOnOutputLogInfo) FOnOutputLogInfo(sLog);
}

// Only these four codes replace the two converters; any other value falls out of the switch and
// leaves both as they were.
void TTextFormatServiceBase::StoreConverter(TCharCode aTextCode) {
  switch (aTextCode) {
    case ccASCII:
    case ccEBCDIC_CP037:
    case ccEBCDIC_CP500:
    case ccEIA:
      FStringConvertProc = TCrsFileManager::GetCharCodeConvertProc(aTextCode);
      FCharBufferConvertProc = TCrsFileManager::GetCharBufferCodeConvertProc(aTextCode);
      break;
  }
}

// An unknown mode is parsed like xyLeadZeroOmitted.
void TTextFormatServiceBase::StoreNumberParser(TXYDataType aXYDataType) {
  switch (aXYDataType) {
    case xyDecimal:
      FStringToDecimalProc = &TStringManager::StringToDecimal_Decimal;
      break;
    case xyTailZeroOmitted:
      FStringToDecimalProc = &TStringManager::StringToDecimal_TailZeroOmitted;
      break;
    case xyLeadZeroOmitted:
    default:
      FStringToDecimalProc = &TStringManager::StringToDecimal_LeadZeroOmitted;
      break;
  }
}

void TTextFormatServiceBase::ReportOpenProgressOf(const char* aFormatName, double aChars, double aFileBytes) const {
  if (!FOnRunningProgress) return;
  // With 512 of 1024 bytes read this gives 50, reported as 51; a whole file gives 100, clamped to
  // 99 and reported as 100; zero file bytes give 0 and report 1.
  double percent = aFileBytes > 0.0 ? RoundHalfEven(aChars / aFileBytes * 100.0) : 0.0;
  // Clamping before adding 1 keeps the value within 1 to 100, so the uint8_t cast below never
  // wraps.
  percent = std::clamp(percent, 0.0, 99.0) + 1.0;
  FOnRunningProgress(Format("%s %s...", "Open", aFormatName), static_cast<uint8_t>(percent), nullptr);
}

void TTextFormatServiceBase::SetOutputDecimalNum(uint8_t Value) {
  FOutputDecimalNum = Value;
  // pow is exact for these powers of ten, so a scaled half stays a half.
  FMultipleRate = std::pow(10.0, static_cast<double>(Value));
}

// The absolute hook ignores the previous value.
void TTextFormatServiceBase::ValueIncreasing_Absolute(double, double&) {}

void TTextFormatServiceBase::ValueIncreasing_Increasing(double priValue, double& newValue) { newValue += priValue; }

int64_t TTextFormatServiceBase::ScaledInteger(double aValue) const { return ScaledIntegerOf(aValue, FMultipleRate); }

TExcellonStepRepeatXY TTextFormatServiceBase::SelectStepRepeatXYFunc(const TStepRepeat* pStpRpt) {
  TExcellonStepRepeatXY r;
  // No placement keeps the defaults: the non-repeating function with CosA 1 and SinA 0.
  if (!pStpRpt) return r;
  r.DatumnXY = pStpRpt->srDatumnXY;
  r.ShiftXY = pStpRpt->srShiftXY;
  r.MirrorX = pStpRpt->srMirrorX;
  if (TM2dQueryer::IsEqual_Double(pStpRpt->srCcwRotDeg, 0.0)) {
    // The shift-only function is chosen here, and CosA and SinA keep their defaults.
    r.Func = &TM2dStepRepeater::GetOnlyShiftXY;
    return r;
  }
  // Cosine and sine are computed once per placement, so the quick function gets them ready-made.
  const double rad = TM2dManager::DegreeToRadian(pStpRpt->srCcwRotDeg);
  r.CosA = std::cos(rad);
  r.SinA = std::sin(rad);
  r.Func = &TM2dStepRepeater::GetStepRepeatXY_Quick;
  return r;
}

int64_t ScaledIntegerOf(double aValue, double aRate) {
  // With aRate 10, 0.25 gives 2.5 and so 2, and 0.35 gives about 3.5 and so 4.
  const double r = RoundHalfEven(aValue * aRate);
  // Checked before the comparisons, which NaN fails both of, leaving the cast below undefined.
  if (std::isnan(r)) return 0;
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  constexpr double limit = 9223372036854775808.0;
  if (r >= limit) return std::numeric_limits<int64_t>::max();
  // Exactly -2^63 passes this test and converts exactly to the int64_t minimum.
  if (r < -limit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

}  // namespace lumitra
