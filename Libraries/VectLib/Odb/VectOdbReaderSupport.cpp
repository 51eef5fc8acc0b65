/*
 * Holds the shared pieces of the ODB++ readers: a byte-wise line reader, the progress reporter,
 * and field, unit and path helpers. ReadLine advances two counters, the line number and the
 * characters handed out; TOdbProgress reads them together with the file size measured at opening
 * to compute its percentage. The header's ForEachOdbLine ties these together: it calls BeforeLine
 * with the next line number before each ReadLine. The remaining functions keep no state. They turn
 * record text into numbers, units, tails and paths, and throw lumitra::EConvertError where a
 * number does not convert.
 */
#include "VectOdbReaderSupport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

#include "CrsFileManager.h"
#include "FileUtil.h"
#include "Format.h"
#include "M2dManager.h"
#include "M2dUnitSwitcher.h"
#include "StringManager.h"
#include "TextFields.h"

namespace lumitra::odb {

// ---------------------------------------------------------------- lines of a file

TOdbTextFile::TOdbTextFile(const std::string& fn) : FIn(fn, std::ios::binary) {
  // Measures the size by seeking to the end and back. A failed open or seek throws before any line
  // is read.
  if (!FIn) throw std::ios_base::failure("cannot open " + fn);
  FIn.seekg(0, std::ios::end);
  const std::streamoff size = FIn.tellg();
  FIn.seekg(0, std::ios::beg);
  if (!FIn) throw std::ios_base::failure("cannot read " + fn);
  // An empty file gives FileBytes 0, and BeforeLine then reports 1%.
  FFileBytes = size > 0 ? static_cast<double>(size) : 0.0;
}

bool TOdbTextFile::ReadLine(std::string& aLine) {
  aLine.clear();
  std::streambuf* buf = FIn.rdbuf();
  using Traits = std::char_traits<char>;
  // End of file at the start of a line means no further line. A last line without a line end is
  // still returned, because the loop below also stops at end of file.
  int c = buf->sbumpc();
  if (c == Traits::eof()) {
    if (FIn.bad()) throw std::ios_base::failure("read error");
    return false;
  }
  while (c != Traits::eof() && c != '\n' && c != '\r') {
    aLine += static_cast<char>(c);
    c = buf->sbumpc();
  }
  // CR LF counts as one line end, and a lone CR or LF ends a line too. For example, "a\r\nb" gives
  // "a" and "b", while "a\r\rb" gives "a", "" and "b".
  if (c == '\r' && buf->sgetc() == '\n') buf->sbumpc();
  ++FLineNo;
  // Line-end bytes are not counted, so CharsRead stays below FileBytes in a file that has line
  // ends.
  FCharsRead += static_cast<double>(aLine.size());
  return true;
}

// ---------------------------------------------------------------- progress

TOdbProgress::TOdbProgress(const TRunningProgressProc& aProc, std::string aCaption, bool aFromFirstLine)
    : FProc(aProc), FCaption(std::move(aCaption)), FFromFirstLine(aFromFirstLine) {}

// Runs also while an exception unwinds the reader, which is why its own exceptions are swallowed.
TOdbProgress::~TOdbProgress() {
  if (!FProc) return;
  try {
    FProc("", 0, nullptr);
  } catch (...) {
    // A failing progress display must not replace the reader's own error.
  }
}

void TOdbProgress::BeforeLine(int32_t aLineNo, const TOdbTextFile& aFile) const {
  if (!FProc) return;
  const bool due = FFromFirstLine ? (aLineNo % 5000 == 1) : (aLineNo % 5000 == 0);
  if (!due) return;
  double percent = 0.0;
  // For example, 250 characters read of 1000 bytes gives 25, reported as 26. The clamp keeps a
  // fully read file at 100.
  if (aFile.FileBytes() > 0.0) percent = RoundHalfEven(aFile.CharsRead() / aFile.FileBytes() * 100.0);
  percent = std::clamp(percent + 1.0, 0.0, 100.0);
  FProc(FCaption, static_cast<uint8_t>(percent), nullptr);
}

// ---------------------------------------------------------------- fields and numbers

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

// Only blanks and tabs are removed; CR or other whitespace stays.
std::string TrimBlanks(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// Fields are never empty; a string of blanks only gives an empty vector.
std::vector<std::string> SplitBlankFields(std::string_view s) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    const std::size_t b = i;
    while (i < s.size() && !IsBlank(s[i])) ++i;
    if (i > b) fields.emplace_back(s.substr(b, i - b));
  }
  return fields;
}

double OdbToFloat(std::string_view s) { return StrictFieldToFloat(TrimBlanks(s)); }

int32_t OdbToInt(std::string_view s) { return StrictFieldToInt(TrimBlanks(s)); }

std::string OdbValueAfterEqual(const std::string& aLine) {
  const std::size_t eq = aLine.find('=');
  // The value is not trimmed; blanks after "=" stay in it.
  return eq == std::string::npos ? std::string() : aLine.substr(eq + 1);
}

double OdbConvertLength(double aValue, TValueUnit aFrom, TValueUnit aTo) {
  double result = aValue;
  TM2dUnitSwitcher::UnitSwitchFromA2B(aValue, aFrom, aTo, result);
  return result;
}

double OdbRegularDegree(double aDegree) {
  TM2dManager::RegularDegree_Double(aDegree);
  return aDegree;
}

bool IsOdbNumberChar(std::string_view s, std::size_t i) {
  const char c = s[i];
  // For example, in "-5" position 0 counts, while in "-x" or a trailing "-" it does not.
  if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return true;
  return (c == '+' || c == '-') && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]));
}

bool IsOdbEntryName(std::string_view aName) {
  if (aName.empty() || aName == "." || aName == "..") return false;
  // The view is built with length 3 so that it includes the NUL; a plain literal would end at that
  // NUL.
  return aName.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool ReadOdbUnitsLine(std::string_view aUpperLine, TValueUnit& aCoordUnit, TValueUnit& aSymbolUnit) {
  std::string_view s = aUpperLine;
  while (!s.empty() && (s.front() == '#' || IsBlank(s.front()))) s.remove_prefix(1);
  std::string word;
  if (s.substr(0, 6) == "UNITS=") {
    word = TrimBlanks(s.substr(6));
  } else if (s.size() > 2 && s[0] == 'U' && IsBlank(s[1])) {
    word = TrimBlanks(s.substr(2));
  } else {
    return false;
  }
  static constexpr struct {
    const char* Word;
    TValueUnit Coord;
    TValueUnit Symbol;
  } Units[] = {{"INCH", uInch, uMil}, {"MM", uMM, uUM}, {"MIL", uMil, uMil}, {"CM", uCM, uUM}, {"UM", uUM, uUM}};
  for (const auto& u : Units)
    if (word == u.Word) {
      aCoordUnit = u.Coord;
      aSymbolUnit = u.Symbol;
      return true;
    }
  return false;
}

TOdbFeatureLine CutOdbFeatureLine(std::string_view aLine, bool aTextRecord) {
  std::size_t from = 0;
  // In a text record the search starts at the last single quote. For example, a quoted 'a;b'
  // followed by ";ID=5" is cut after the closing quote.
  if (aTextRecord) {
    const std::size_t quote = aLine.rfind('\'');
    if (quote != std::string_view::npos) from = quote;
  }
  const std::size_t semi = aLine.find(';', from);
  if (semi == std::string_view::npos) return {aLine, {}};
  return {aLine.substr(0, semi), aLine.substr(semi + 1)};
}

TOdbRecordTail ReadOdbRecordTail(std::string_view aTail) {
  TOdbRecordTail tail;
  bool haveAttributes = false;
  std::size_t b = 0;
  while (b < aTail.size()) {
    // When no further ';' is found, find gives npos and min turns it into the end. b then moves
    // past the end, which ends the loop.
    const std::size_t e = std::min(aTail.find(';', b), aTail.size());
    const std::string_view part = aTail.substr(b, e - b);
    b = e + 1;
    // Empty parts from ";;" or a trailing ';' are skipped.
    if (part.empty()) continue;
    const std::string item = TrimBlanks(part);
    if (item.size() >= 3 && SameTextAscii(item.substr(0, 3), "ID=")) {
      // Once an ID is read, later ID parts are ignored unchecked.
      if (tail.FeatureId) continue;
      const std::string digits = TrimBlanks(std::string_view(item).substr(3));
      uint64_t id = 0;
      const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), id);
      // The whole text must convert. An empty text, "12a", "-1" and a value beyond uint64_t all
      // throw.
      if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size())
        throw EConvertError("'" + digits + "' is not a valid feature ID");
      tail.FeatureId = id;
    } else if (!haveAttributes) {
      // The attribute part is stored untrimmed, as it stood between the semicolons.
      tail.Attributes = std::string(part);
      haveAttributes = true;
    }
  }
  return tail;
}

std::string OdbChildPath(const std::string& aDir, const std::string& aName) {
  const std::string dir = IncludeTrailingDelimiter(aDir);
  const std::string exact = dir + aName;
  std::error_code ec;
  // An empty name returns the folder path itself with its delimiter; an exact existing entry is
  // returned at once.
  if (aName.empty() || std::filesystem::exists(exact, ec)) return exact;
  // A listing error ends the scan and falls back to the exact spelling. Among case-insensitive
  // matches, the first one the iterator yields is taken.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (SameTextAscii(name, aName)) return dir + name;
  }
  return exact;
}

}  // namespace lumitra::odb
