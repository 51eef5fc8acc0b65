/*
 * Holds the DPF service's lookups for unit and aperture type words, its start-up and shut-down,
 * the line run that the format test and the reader share, and the format test itself. TDpfFileRun
 * installs the service's text converter, resets the service's line counter and opens the file.
 * Each NextLine call converts a line, advances that counter and reports progress on every 5000th
 * line. The run's destructor sends an empty progress call. IsDpfFile drives one run, sorting
 * trimmed lines until it has seen both a units line and a shape marker, or until the line limit is
 * passed.
 */
#include "VectDpfManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "Format.h"
#include "StringManager.h"
#include "TextFields.h"
#include "UserInteraction.h"
#include "VectDpfReader.h"
#include "VectTextLineFile.h"

namespace {

constexpr int32_t DpfTestLineLimit = 1000;
constexpr int32_t DpfProgressStride = 5000;
// At most this many comma fields are split from an aperture's parameters during the test; only the
// first, the type word, is looked at.
constexpr std::size_t DpfTestFieldLimit = 30;

// Each word is stored in upper case, so comparing it with an upper-cased input word ignores case.
struct TDpfTypeWord {
  std::string_view Word;
  lumitra::TDpfApertureType Type;
};

// The type words and their abbreviations.
constexpr std::array<TDpfTypeWord, 22> DpfTypeWords = {{
    {"CIRCLE", lumitra::TDpfApertureType::Circle},     {"C", lumitra::TDpfApertureType::Circle},
    {"RECTANGLE", lumitra::TDpfApertureType::Rectangle}, {"R", lumitra::TDpfApertureType::Rectangle},
    {"SQUARE", lumitra::TDpfApertureType::Square},     {"S", lumitra::TDpfApertureType::Square},
    {"DONUT", lumitra::TDpfApertureType::Donut},       {"D", lumitra::TDpfApertureType::Donut},
    {"BOX", lumitra::TDpfApertureType::Box},           {"BO", lumitra::TDpfApertureType::Box},
    {"OCTAGON", lumitra::TDpfApertureType::Octagon},   {"O", lumitra::TDpfApertureType::Octagon},
    {"THERMAL", lumitra::TDpfApertureType::Thermal},   {"THE", lumitra::TDpfApertureType::Thermal},
    {"TEXT", lumitra::TDpfApertureType::Text},         {"T", lumitra::TDpfApertureType::Text},
    {"CONTOUR", lumitra::TDpfApertureType::Contour},   {"CON", lumitra::TDpfApertureType::Contour},
    {"COMPLEX", lumitra::TDpfApertureType::Complex},   {"COM", lumitra::TDpfApertureType::Complex},
    {"BLOCK", lumitra::TDpfApertureType::Block},       {"B", lumitra::TDpfApertureType::Block},
}};

// True when s begins with head. An s shorter than head compares unequal, so it gives false.
bool StartsWith(const std::string& s, std::string_view head) { return s.compare(0, head.size(), head) == 0; }

// The file unit a units word names; inch for a word it does not know.
}  // namespace

namespace lumitra {

// "IN" is checked first because it is not among the unit names. After that, a match's index in
// ValueUnitNames is cast to the unit, which relies on the table following TValueUnit's order.
bool DpfUnitOf(const std::string& aWord, TValueUnit& aUnit) {
  const std::string w = UpperCaseAscii(aWord);
  if (w == "IN") {
    aUnit = uInch;
    return true;
  }
  for (std::size_t i = 0; i < ValueUnitNames.size(); ++i)
    if (w == UpperCaseAscii(ValueUnitNames[i])) {
      aUnit = static_cast<TValueUnit>(i);
      return true;
    }
  return false;
}

// Only a whole match counts, so "BOX" and "BO" both give Box, while "BOXES" gives None.
TDpfApertureType DpfApertureTypeOf(const std::string& aWord) {
  const std::string w = UpperCaseAscii(aWord);
  for (const TDpfTypeWord& t : DpfTypeWords)
    if (w == t.Word) return t.Type;
  return TDpfApertureType::None;
}

}  // namespace lumitra

// ---------------------------------------------------------------- the service

void TVectDpfManager::InitialiseInstance() {
  // The base is set up first, then the drill settings, with polygon union off and no blocks left
  // from an earlier read.
  TServiceFrame<TVectDpfManager>::InitialiseInstance();
  InitialiseDrillSettings();
  FDoPolygonBoolean = false;
  FDpfBlockList.clear();
}

void TVectDpfManager::FinaliseInstance() {
  // The block tree is released before the base is finalised.
  FDpfBlockList.clear();
  TServiceFrame<TVectDpfManager>::FinaliseInstance();
}

void TVectDpfManager::ReportOpenProgress(double aChars, double aFileBytes) const {
  ReportOpenProgressOf("DPF", aChars, aFileBytes);
}

// Sets a floor of 3: a Value of 1 stores 3, and a Value of 5 stores 5.
void TVectDpfManager::SetOutputIntegralNum(uint8_t Value) { FOutputIntegralNum = std::max<uint8_t>(Value, 3); }

// ---------------------------------------------------------------- one pass over a file

namespace lumitra {

TDpfFileRun::TDpfFileRun(TVectDpfManager& aSvc, const std::string& fn, TCharCode aTextCode) : FSvc(aSvc) {
  // The converter must be in place before the first NextLine, which calls FStringConvertProc on
  // every line.
  FSvc.StoreConverter(aTextCode);
  TServiceRef<TCrsFileManager> files;
  // Turns the size from megabytes back into bytes, rounded half to even; it is the denominator of
  // the progress percentage.
  FFileBytes = RoundHalfEven(files->FileSizeMegaByte(fn) * TCrsFileManager::MegaByte);
  // Each run numbers its lines from 1, which the log messages and the progress stride depend on.
  FSvc.FLineCounter = 0;
  FOpened = FFile.Open(fn);
}

TDpfFileRun::~TDpfFileRun() {
  // Every run ends with an empty progress call, whether it finished or was left through an
  // exception.
  if (FSvc.FOnRunningProgress) FSvc.FOnRunningProgress("", 0, nullptr);
}

bool TDpfFileRun::NextLine(std::string& aLine) {
  std::size_t length = 0;
  if (!ReadFormatLine(FFile, aLine, length)) return false;
  FSvc.FStringConvertProc(aLine);
  // Characters are counted as ReadFormatLine reports them, before conversion, and are compared
  // with the file's bytes.
  FChars += static_cast<double>(length);
  ++FSvc.FLineCounter;
  if (FSvc.FLineCounter % DpfProgressStride == 0) FSvc.ReportOpenProgress(FChars, FFileBytes);
  return true;
}

}  // namespace lumitra

// ---------------------------------------------------------------- the format test

bool TVectDpfManager::IsDpfFile(const std::string& fn, TValueUnit& aDataUnit, TCharCode TextCode) {
  // Inch is the answer unless a units line names another unit.
  aDataUnit = uInch;
  lumitra::TServiceRef<TCrsFileManager> files;
  if (!files->CrsFileExists(fn)) return false;

  lumitra::TDpfFileRun run(*this, fn, TextCode);
  if (!run.Opened()) return false;
  bool unitsSeen = false;
  bool shapeSeen = false;
  std::string line;
  while (run.NextLine(line)) {
    try {
      std::string trimmed = line;
      TStringManager::TrimLeadTailBlank(trimmed);
      const std::string upper = lumitra::UpperCaseAscii(trimmed);
      // The ";;" test must come before the ";" test, because header lines also start with ";".
      if (StartsWith(upper, ";;")) {
        // header line
      } else if (StartsWith(upper, "U=")) {
        // The unit stands right after "=": a blank there leaves it empty.
        const std::string unit = trimmed.substr(2, trimmed.find(' ', 2) - 2);
        // A "U=" line with nothing right after the "=" does not count as a units line.
        if (!unit.empty()) {
          unitsSeen = true;
          // Reset to inch first, so an unknown word gives inch and not the unit of an earlier
          // units line.
          aDataUnit = uInch;
          lumitra::DpfUnitOf(unit, aDataUnit);
        }
      } else if (StartsWith(upper, ";")) {
        // Only the exact fill-group opening, after trimming and upper-casing, counts as a shape.
        if (upper == ";@{F") shapeSeen = true;
      } else if (StartsWith(upper, "A")) {
        // Positions are 1-based: 2 is just after the leading "A", and the first field runs up to
        // the "=".
        int32_t p = 2;
        std::string skipped;
        std::string parameters;
        TStringManager::GetNextField(trimmed, "=", p, skipped, true);
        // Steps over the "=" when the field read stopped on it, so the parameters start with the
        // type word.
        if (p <= static_cast<int32_t>(trimmed.size()) && trimmed[static_cast<std::size_t>(p - 1)] == '=') ++p;
        TStringManager::GetNextField(trimmed, " ", p, parameters, false);
        const std::vector<std::string> fields = lumitra::SplitCommaFields(parameters, DpfTestFieldLimit);
        if (!fields.empty() && lumitra::DpfApertureTypeOf(fields[0]) != lumitra::TDpfApertureType::None)
          shapeSeen = true;
      }
    } catch (const std::exception&) {
      // A line that throws is logged with its number and skipped; the continue also bypasses the
      // two stop checks for that line.
      Log(lumitra::Format("   Exception! Line:%d \"%s\"", FLineCounter, line.c_str()));
      continue;
    }
    if (FLineCounter > DpfTestLineLimit) break;
    if (unitsSeen && shapeSeen) break;
  }
  return unitsSeen && shapeSeen;
}
