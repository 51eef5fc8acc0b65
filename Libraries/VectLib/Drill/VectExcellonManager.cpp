/*
 * Sets up the Excellon service's defaults and input digits, and cuts drill lines into the tokens
 * that the format test and the reader both walk. TokeniseExcellonLine splits a line at commas,
 * then alternates runs of non-number characters with numbers inside each field, handing each run
 * to PushRun, which trims its blanks and splits X or Y runs into the letter, a "0" and the rest.
 * The integer, decimal and tool-number converters throw EConvertError for any token that is not
 * wholly a number, so callers must catch that for each line.
 */
#include "VectExcellonManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "Format.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "StringManager.h"
#include "VectTextLineFile.h"

// ---------------------------------------------------------------- the service

void TVectExcellonManager::InitialiseInstance() {
  TServiceFrame<TVectExcellonManager>::InitialiseInstance();
  InitialiseDrillSettings();
  // The default-input fields are assigned directly, not through their setters, so the per-axis
  // input digits and FDecimalDiv stay as InitialiseDrillSettings left them.
  FUseDefaultSettingIfNoUnitCommand = false;
  FUseDefaultXYDataType = false;
  FDefaultXYDataType = xyLeadZeroOmitted;
  FDefaultInputIntegralNum = 2;
  FDefaultInputDecimalNum = 4;
  FDefaultInputUnit = uInch;
  FOutputMachineCommand = false;
  FNcTools = TConstNcTools{};
}

// ---------------------------------------------------------------- settings

void TVectExcellonManager::SetOutputIntegralNum(uint8_t Value) { FOutputIntegralNum = std::max<uint8_t>(Value, 2); }

void TVectExcellonManager::SetDefaultInputIntegralNum(uint8_t Value) {
  FDefaultInputIntegralNum = Value;
  FXInputIntegerM = FYInputIntegerM = FZInputIntegerM = Value;
}

void TVectExcellonManager::SetDefaultInputDecimalNum(uint8_t Value) {
  FDefaultInputDecimalNum = Value;
  FXInputDecimalN = FYInputDecimalN = FZInputDecimalN = Value;
  // The divisor for a coordinate without a point: Value 4 gives 10000.0.
  FDecimalDiv = std::pow(10.0, static_cast<double>(Value));
}

// ---------------------------------------------------------------- tokens and lines

namespace lumitra {

namespace {

using lumitra::IsAsciiDigit;

// A number starts at i: a digit, a point, or a sign followed by a digit.
bool NumberStartsAt(const std::string& s, std::size_t i) {
  const char c = s[i];
  // A lone point starts a number, so ".5" is read as a number and not as part of a run.
  if (IsAsciiDigit(c) || c == '.') return true;
  // A sign not followed by a digit stays in the run: in "X-.5" the "-" belongs to the run "X-" and
  // ".5" is the number.
  return (c == '+' || c == '-') && i + 1 < s.size() && IsAsciiDigit(s[i + 1]);
}

// An optional sign, then digits and points.
std::size_t NumberEnd(const std::string& s, std::size_t i) {
  std::size_t j = i;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
  while (j < s.size() && (IsAsciiDigit(s[j]) || s[j] == '.')) ++j;
  return j;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Blanks before a word belong to no word: "X2.0 Y2.0" gives its Y. A
// single letter also sheds the blanks after it ("X 2.0"); longer words keep
// them, as the header words that end in a blank are spelt.
void DropBlanksAroundLetter(std::string& run) {
  std::size_t first = 0;
  while (first < run.size() && IsBlank(run[first])) ++first;
  if (first == run.size()) return;  // a run of blanks only keeps the pairs in step
  run.erase(0, first);
  std::size_t last = run.size();
  while (last > 1 && IsBlank(run[last - 1])) --last;
  // Only a run that shrinks to its first letter loses its trailing blanks: "  X  " becomes "X",
  // while "INCH " keeps its blank.
  if (last == 1) run.resize(1);
}

void PushRun(std::string run, bool aUpperCase, std::vector<std::string>& aTokens) {
  DropBlanksAroundLetter(run);
  const char c = run[0];
  // Only upper-case X and Y split; with aUpperCase false, a lower-case "xg" stays whole.
  const bool split = run.size() >= 2 && (c == 'X' || c == 'Y');
  if (!split) {
    aTokens.push_back(std::move(run));
    return;
  }
  // "XG" gives "X", "0", "G", so the tokens stay in letter and value pairs for the code that steps
  // through them by two.
  aTokens.emplace_back(1, c);
  aTokens.emplace_back("0");
  std::string rest = run.substr(1);
  if (!aUpperCase) rest = UpperCaseAscii(std::move(rest));
  aTokens.push_back(std::move(rest));
}

}  // namespace

void TokeniseExcellonLine(std::string aLine, bool aUpperCase, std::vector<std::string>& aTokens) {
  aTokens.clear();
  if (aUpperCase) aLine = UpperCaseAscii(std::move(aLine));
  TStringManager::TrimLeadTailBlank(aLine);
  std::size_t p = 0;
  while (p < aLine.size()) {
    const std::size_t comma = aLine.find(',', p);
    const std::size_t fieldEnd = comma == std::string::npos ? aLine.size() : comma;
    const std::string field = aLine.substr(p, fieldEnd - p);
    // Skips the comma; ",," gives an empty field that adds no token, and a trailing comma ends the
    // loop.
    p = fieldEnd + 1;
    std::size_t i = 0;
    while (i < field.size()) {
      std::size_t runEnd = i;
      while (runEnd < field.size() && !NumberStartsAt(field, runEnd)) ++runEnd;
      if (runEnd == i) {
        // No run left: a number standing here is the field's last token.
        const std::size_t e = NumberEnd(field, i);
        // A field that starts with a number gives only that number: "2X3" gives "2" and drops the
        // rest.
        if (e > i) aTokens.push_back(field.substr(i, e - i));
        break;
      }
      // ";FILE_FORMAT=2:4" gives the run ";FILE_FORMAT=", "2", the run ":" and "4", the four
      // tokens the FILE_FORMAT check expects.
      PushRun(field.substr(i, runEnd - i), aUpperCase, aTokens);
      i = runEnd;
      if (i < field.size()) {
        const std::size_t e = NumberEnd(field, i);
        if (e > i) aTokens.push_back(field.substr(i, e - i));
        i = e;
      }
    }
  }
}

int32_t ExcellonTokenToInt(const std::string& aToken) {
  const char* b = aToken.data();
  const char* e = b + aToken.size();
  // from_chars takes no "+", so one leading "+" is skipped, but not before a "-": "+-5" and a lone
  // "+" still fail.
  if (b != e && *b == '+' && e - b > 1 && b[1] != '-') ++b;
  int32_t v = 0;
  const auto [ptr, ec] = std::from_chars(b, e, v);
  // Trailing characters ("12.5") and values outside int32_t both throw.
  if (aToken.empty() || ec != std::errc() || ptr != e)
    throw EConvertError(Format("'%s' is not a valid integer value", aToken.c_str()));
  return v;
}

int32_t ExcellonToolNumber(const std::string& aToken) {
  const std::size_t digits = static_cast<std::size_t>(
      std::count_if(aToken.begin(), aToken.end(), [](char c) { return c >= '0' && c <= '9'; }));
  // A token with a sign or other non-digit is read whole; "0102" gives 1 and "12345" gives 12.
  if (digits <= 3 || digits != aToken.size()) return ExcellonTokenToInt(aToken);
  return ExcellonTokenToInt(aToken.substr(0, 2));
}

double ExcellonTokenToDecimal(const std::string& aToken) {
  double v = 0.0;
  const char* end = nullptr;
  // The whole token must parse, and infinities and NaN are refused.
  if (aToken.empty() || !ParseDouble(aToken.c_str(), v, &end) || !end || *end != '\0' || !std::isfinite(v))
    throw EConvertError(Format("'%s' is not a valid floating point value", aToken.c_str()));
  return v;
}


}  // namespace lumitra
