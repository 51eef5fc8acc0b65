#pragma once
// The one format test and reader behind the Excellon and the Sieb & Meyer
// services. A dialect is a small table of rules: which header words count,
// whether routs, compensation and dialect words exist, how coordinates
// decide the number format, and how pattern repeats are applied.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Format.h"

#include "VectTextFormatService.h"
#include "VectExcellonManager.h"
#include "VectTypeDefine.h"

namespace lumitra {

// True when a word of a drill file is b, letters compared without case.
inline bool SameDrillWord(const std::string& a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpCaseAscii(x) == UpCaseAscii(y); });
}

// Header words the format test and the reader pass over. Four of them end in
// a blank: they match a first token cut off by a number after the blank.
inline constexpr std::array<std::string_view, 27> IgnoredDrillWords = {
    "AFS",  "ATC",  "BLKD",  "CCW", "CP",   "DETECT", "UP",     "DN",     "DTMDIST ",
    "EXDA", "FSB ", "HPCK ", "ICI", "NCSL", "OM48",   "OSTOP ", "OTCLMP", "PCKPARAM",
    "PF",   "PPR",  "PVS",   "SBK", "SG",   "SIXM",   "TCST",   "VER",    "Z"};

inline bool IsIgnoredDrillWord(const std::string& aWord) {
  return std::any_of(IgnoredDrillWords.begin(), IgnoredDrillWords.end(),
                     [&](std::string_view w) { return SameDrillWord(aWord, w); });
}

struct TDrillReadRules {
  TVectFileType DataSource = vtExcellon;
  // "FMAT" lines and the dialect effects of G05, G81, M01, M24, M02, M26,
  // M08 and M27.
  bool FormatWords = true;
  // Lines that begin with "LZ" or "TZ" set the zero mode.
  bool ZeroWordLines = true;
  // "INCH" and "METRIC" count as unit lines in the test and write a log
  // line in the reader.
  bool UnitLines = true;
  // M15 and M16 switch rout mode.
  bool RoutMode = true;
  // G40, G41 and G42 set the compensation state carried in objDCode.
  bool Compensation = true;
  // M48 is passed over (else logged as unknown).
  bool M48Known = true;
  // Mirror and swap codes of a repeat record are applied once each in a
  // fixed order (else in line order).
  bool SiebMeyerRepeats = false;
  // Format test: the longest digit count to start from, the tool diameter
  // above which the units are taken for millimetres, and whether a
  // coordinate's length alone (second token) decides the digits.
  int32_t SniffLongestStart = 2;
  double SniffMetricDiameter = 2.0;
  bool SniffByLength = false;
};

inline constexpr TDrillReadRules ExcellonReadRules{};
inline constexpr TDrillReadRules SiebMeyerReadRules{vtSiebMeyer, false, false, false, false, false, false, true,
                                                    4,           1.0,   true};

// The Excellon service's format-test defaults; the Sieb & Meyer test has
// none of them (all off).
struct TDrillSniffDefaults {
  bool UseDefaultSettingIfNoUnitCommand = false;
  bool UseDefaultXYDataType = false;
  TXYDataType DefaultXYDataType = xyLeadZeroOmitted;
  TValueUnit DefaultInputUnit = uInch;
  int32_t DefaultInputIntegralNum = 2;
  int32_t DefaultInputDecimalNum = 4;
};

// The format test: outputs start at 2, 4, inch, inch, leading zeros
// omitted, efFormat1; true when an "M48", "M25" or tool line was seen
// within the first 1001 lines.
bool SniffDrillFile(TTextFormatServiceBase& aSvc, const TDrillReadRules& aRules, const TDrillSniffDefaults& aDefaults,
                    const std::string& fn, int32_t& IntegralNumM, int32_t& DecimalNumN, TValueUnit& aHeaderUnit,
                    TValueUnit& aXYDataUnit, TXYDataType& aXYDataType, TExcellonFormat& aFileFormat,
                    TCharCode TextCode);

// The read of a drill program into one layer.
bool ReadDrillFile(TTextFormatServiceBase& aSvc, const TDrillReadRules& aRules, const std::string& fn,
                   TVectLayer& aVectLayer, int32_t IntegralNumM, int32_t DecimalNumN, TValueUnit aHeaderUnit,
                   TValueUnit aXYDataUnit, TXYDataType aXYDataType, TExcellonFormat& aFileFormat,
                   const TValueUnit* pAssignDataUnit, TCharCode TextCode);

}  // namespace lumitra
