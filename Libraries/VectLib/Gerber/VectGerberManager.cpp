/*
 * Sets up and runs the Gerber service: it resets the reader and writer settings, turns data values
 * into coordinate and size texts in the output unit and decimal count, tracks the last written XY
 * so repeated coordinates can be left out, and gives the reader small helpers for island-hole
 * groups, equation lists and single-quadrant arc centres.
 */
#include "VectGerberManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Format.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dUnitSwitcher.h"
#include "MscMessageDefine.h"
#include "StringManager.h"
#include "VectManager.h"
#include "VectTextSink.h"

namespace {

// Word-table entries of the refusal log line.
constexpr std::size_t NounValue = 7;
constexpr std::size_t ParticleToo = 16;
constexpr std::size_t AdjectiveInvalid = 25;
constexpr std::size_t AdjectiveBig = 27;

// The result starts as aValue, so it keeps that value if the unit switch leaves its output
// untouched.
double ToOutputUnit(double aValue, TValueUnit aDataUnit, TValueUnit aOutputUnit) {
  double v = aValue;
  TM2dUnitSwitcher::UnitSwitchFromA2B(aValue, aDataUnit, aOutputUnit, v);
  return v;
}

}  // namespace

// ---------------------------------------------------------------- the service

void TVectGerberManager::InitialiseInstance() {
  TServiceFrame<TVectGerberManager>::InitialiseInstance();
  FEquationLeft.clear();
  FEquationRight.clear();
  FEquationList.clear();
  FInputXMirror = false;
  FInputYMirror = false;
  FInputXOffset = 0.0;
  FInputYOffset = 0.0;
  FDoScale = false;
  FInputXScale = 1.0;
  FInputYScale = 1.0;
  FStringConvertProc = &TCrsFileManager::String_Ascii_To_Ascii;
  FCharBufferConvertProc = &TCrsFileManager::CharBuffer_Ascii_To_Ascii;
  FStringToDecimalProc = &TStringManager::StringToDecimal_LeadZeroOmitted;
  FXInputIntegerM = 2;
  FXInputDecimalN = 3;
  FYInputIntegerM = 2;
  FYInputDecimalN = 3;
  FZInputIntegerM = 2;
  FZInputDecimalN = 3;
  // The input divisor follows the X decimal count: three decimals give 1000.
  FDecimalDiv = std::pow(10.0, FXInputDecimalN);
  FValueAbsIncProc = &TVectGerberManager::ValueIncreasing_Absolute;
  FOutputValueType = ntIntegral;
  // The setter also sets the scale used by the integral coordinate texts, here 10^6.
  SetOutputDecimalNum(6);
  FOutputIntegralNum = 2;  // below the setter's minimum on purpose: "%FSLAX26Y26*%"
  FOmitSameXY = true;
  FOutputMacro = true;
  FOutputTextInPolygon = false;
  FPolygonBooleanTransparentSymbols = true;
  FOutputGroupedSymbosAsMacro = false;
  ResetLastXY();
}

void TVectGerberManager::FinaliseInstance() { ClearEquationList(&FEquationList); }

void TVectGerberManager::Log(const std::string& sLog) const {
  if (FOnOutputLogInfo) FOnOutputLogInfo(sLog);
}

// ---------------------------------------------------------------- settings

void TVectGerberManager::SetOutputDecimalNum(uint8_t Value) {
  // Fewer than three decimals is raised to three, so a value of 2 gives a rate of 1000 and 6 gives
  // 1000000.
  FOutputDecimalNum = std::max<uint8_t>(Value, 3);
  FMultipleRate = std::pow(10.0, FOutputDecimalNum);
}

void TVectGerberManager::SetOutputIntegralNum(uint8_t Value) { FOutputIntegralNum = std::max<uint8_t>(Value, 3); }

// ---------------------------------------------------------------- numbers

int32_t TVectGerberManager::DecimalToIntegral(double decimal) const {
  // Scales by the current rate, e.g. 1.2345 with six decimals gives 1234500.
  return lumitra::RoundToInt32(decimal * FMultipleRate);
}

// In absolute mode the new value stays as read; the incremental form adds the previous value to
// it.
void TVectGerberManager::ValueIncreasing_Absolute(double, double&) {}

void TVectGerberManager::ValueIncreasing_Increasing(double priValue, double& newValue) { newValue += priValue; }

TValueUnit TVectGerberManager::GerberOutputUnit(TValueUnit aUnit) { return lumitra::OutputUnitOf(aUnit); }

bool TVectGerberManager::GetCoordinateText(double aValue, TValueUnit aDataUnit, TValueUnit aOutputUnit,
                                           std::string& sText) const {
  sText.clear();
  const double v = ToOutputUnit(aValue, aDataUnit, aOutputUnit);
  const int decimals = FOutputDecimalNum;
  // Decimal mode writes the value with the set number of decimals and refuses only non-finite
  // values.
  if (FOutputValueType == ntDecimal) {
    if (!std::isfinite(v)) {
      Log(lumitra::Format("   %s %s: %f", MessageNouns[NounValue], MessageAdjectives[AdjectiveInvalid], v));
      return false;
    }
    sText = lumitra::Format("%.*f", decimals, v);
    return true;
  }
  // The scaled value must be an Integer of the file: wrapping or clamping it
  // would move the point somewhere else on the plot.
  const double scaled = lumitra::RoundHalfEven(v * FMultipleRate);
  // Written as a negated range test so a NaN, which fails both comparisons, is refused too.
  if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0)) {
    Log(lumitra::Format("   %s %s %s: %.*f %s", MessageNouns[NounValue], MessageParticles[ParticleToo],
                        MessageAdjectives[AdjectiveBig], decimals, v,
                        UnitDisplayName(aOutputUnit)));
    return false;
  }
  // "%d" of the Integer; to_chars writes the same digits without going
  // through the C library's formatter, which matters at a million
  // coordinates a file.
  char digits[16];
  // Sixteen characters hold the longest Integer text, "-2147483648", with room to spare.
  const auto r = std::to_chars(digits, digits + sizeof digits, static_cast<int32_t>(scaled));
  sText.assign(digits, r.ptr);
  return true;
}

// Sizes are always decimal text with the output decimal count, whatever the coordinate mode, and
// are never refused.
std::string TVectGerberManager::GetSizeText(double aValue, TValueUnit aDataUnit, TValueUnit aOutputUnit) const {
  return lumitra::Format("%.*f", static_cast<int>(FOutputDecimalNum), ToOutputUnit(aValue, aDataUnit, aOutputUnit));
}

bool TVectGerberManager::GetXYText(double aX, double aY, TValueUnit aDataUnit, TValueUnit aOutputUnit,
                                   std::string& sX, std::string& sY) {
  sX.clear();
  sY.clear();
  // With omission on, a coordinate equal to the last one given is left out; the last position is
  // stored before either text is made.
  const bool writeX = !FOmitSameXY || !TM2dQueryer::IsEqual_Double(aX, FLastX);
  const bool writeY = !FOmitSameXY || !TM2dQueryer::IsEqual_Double(aY, FLastY);
  FLastX = aX;
  FLastY = aY;
  std::string t;
  if (writeX) {
    if (!GetCoordinateText(aX, aDataUnit, aOutputUnit, t)) return false;
    sX = "X" + t;
  }
  if (writeY) {
    if (!GetCoordinateText(aY, aDataUnit, aOutputUnit, t)) {
      // When Y fails, X is cleared too, so the caller gets neither text.
      sX.clear();
      return false;
    }
    sY = "Y" + t;
  }
  return true;
}

void TVectGerberManager::ResetLastXY() {
  FLastX = NoLastPosition;
  FLastY = NoLastPosition;
}

// ---------------------------------------------------------------- reader helpers

void TVectGerberManager::AddIslnadHole(TVectSymbol& aHostSymbol, const TVectSymbol& childSymb) {
  // Only a group can hold the island or hole; any other host is left as it is.
  if (aHostSymbol.Family() != lumitra::TVectSymbolFamily::Group) return;
  TVectManager::Add_TVectSymbolList(aHostSymbol.Group().SymbolGrp, childSymb);
}

void TVectGerberManager::AddEquation(TEquationList* aList, const std::string& aLeft, const std::string& aRight) {
  if (aList) aList->push_back(TEquation{aLeft, aRight});
}

void TVectGerberManager::ClearEquationList(TEquationList* aList) {
  // Swapping with an empty list drops the entries and releases their storage.
  if (aList) TEquationList().swap(*aList);
}

void TVectGerberManager::SingleQuadrantArcCentre(bool aOrientFlag, double& aCX, double& aCY, double aRadius,
                                                 const TFPoint& aEndXY, const TFPoint& aStartXY) {
  // c is half the chord. The radius is raised to at least c so the root stays real, and d is the
  // centre's distance from the chord's midpoint; e.g. start (0,0), end (2,0), radius 1 gives c =
  // 1, d = 0, a centre on the chord.
  const double c = TM2dQueryer::Distance(aStartXY, aEndXY) / 2.0;
  const double r = std::max(aRadius, c);
  const double d = std::sqrt(std::max(r * r - c * c, 0.0));
  double midX = 0.0;
  double midY = 0.0;
  // The orientation flag picks which side of the chord the centre lies on by the sign of d.
  TM2dManager::LineSidePoint(aStartXY.X, aStartXY.Y, aEndXY.X, aEndXY.Y, aOrientFlag ? -d : d, midX, midY, aCX, aCY);
}
