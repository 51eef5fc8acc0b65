/*
 * Shared helpers and the format test of the IPC-D-356 netlist service. They cover record-code and
 * fixed-column access on trimmed lines, progress and log output through the settings base, a line
 * reader with a header scan built on it, and the empty-file save. ScanNetlistHeader wraps
 * ReadNetlistLines and adds upper-casing, trimming, a line limit and an early stop. Both format
 * tests, IsIpc356UnitsAndNetFile and TVectIPC356Manager::IsIPC356File, pass it a per-line
 * examiner. Each test stores the text converter before it scans, and every scan writes the
 * caller's line counter.
 */
#include "VectIpc356Manager.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <system_error>

#include "Format.h"
#include "StringManager.h"
#include "TextFields.h"
#include "UserInteraction.h"
#include "VectTextLineFile.h"

namespace lumitra {

namespace {

// ReadNetlistLines reports progress when the line count is a multiple of this, so a file under
// 5000 lines sends only the closing call.
constexpr int32_t ProgressStride = 5000;
constexpr int32_t HeaderLineLimit = 1000;
// Columns 1-3 of a data record hold its code.
constexpr std::size_t RecordCodeDigits = 3;

using lumitra::IsAsciiDigit;

}  // namespace

// ---------------------------------------------------------------- record layout

bool Ipc356RecordCode(const std::string& aTrimmedLine, int32_t& aCode) {
  std::size_t i = 0;
  // An optional leading sign is skipped, and the digits are counted from after it.
  if (i < aTrimmedLine.size() && (aTrimmedLine[i] == '+' || aTrimmedLine[i] == '-')) ++i;
  const std::size_t digits = i;
  // The code takes at most three digits; a digit after them begins the net
  // name ("3273VSB_OK" is a 327 record of net "3VSB_OK").
  while (i < aTrimmedLine.size() && i - digits < RecordCodeDigits && IsAsciiDigit(aTrimmedLine[i])) ++i;
  // A line with no digit here, such as a text line, is no record.
  if (i == digits) return false;
  int32_t v = 0;
  // At most three digits are parsed, so from_chars cannot overflow int32_t; "317NET1" gives 317.
  std::from_chars(aTrimmedLine.data() + digits, aTrimmedLine.data() + i, v);
  // A minus sign negates the value, and because every listed code is positive, such a line then
  // matches none.
  if (aTrimmedLine[0] == '-') v = -v;
  // Only listed codes count: "123ABC" parses to 123 and is rejected.
  if (std::find(Ipc356RecordCodes.begin(), Ipc356RecordCodes.end(), v) == Ipc356RecordCodes.end()) return false;
  aCode = v;
  return true;
}

char Ipc356Column(const std::string& aLine, int32_t aCol) {
  // Column 0, negative columns and columns past the end all read as a blank, so short lines act as
  // if padded.
  if (aCol < 1 || static_cast<std::size_t>(aCol) > aLine.size()) return ' ';
  return aLine[static_cast<std::size_t>(aCol - 1)];
}

std::string Ipc356Columns(const std::string& aLine, int32_t aFirst, int32_t aLast) {
  // A reversed range or one starting past the end gives an empty string.
  if (aFirst < 1 || aLast < aFirst || static_cast<std::size_t>(aFirst) > aLine.size()) return std::string();
  // substr clamps the count at the line end: columns 2..10 of "ABC" give "BC".
  std::string s = aLine.substr(static_cast<std::size_t>(aFirst - 1), static_cast<std::size_t>(aLast - aFirst + 1));
  TStringManager::TrimLeadTailBlank(s);
  return s;
}

// ---------------------------------------------------------------- shared settings

void TNetlistServiceSettings::SetOutputIntegralNum(uint8_t Value) { FOutputIntegralNum = std::max<uint8_t>(Value, 3); }

void TNetlistServiceSettings::ReportOpenProgress(double aChars, double aFileBytes) const {
  ReportOpenProgressOf("IPC", aChars, aFileBytes);
}

void TNetlistServiceSettings::EndProgress() const {
  if (FOnRunningProgress) FOnRunningProgress("", 0, nullptr);
}

// ---------------------------------------------------------------- shared runs

std::string ElapsedTimeLogLine(int64_t aMilliSeconds) {
  // Minutes are not wrapped at 60, and the precision pads with zeros: 3725042 ms gives m 62, s 5,
  // ms 42 and the text "    T: 62:05" followed by a double quote and "042".
  const int m = static_cast<int>(aMilliSeconds / 60000);
  const int s = static_cast<int>(aMilliSeconds / 1000 % 60);
  const int ms = static_cast<int>(aMilliSeconds % 1000);
  return Format("    T: %.*d:%.*d", 2, m, 2, s) + "\"" + Format("%.*d", 3, ms);
}

bool ConfirmFileFitsMemory(const TNetlistServiceSettings& aSvc, const std::string& fn) {
  TServiceRef<TCrsFileManager> files;
  const double fileBytes = FileSizeBytes(fn);
  // Available memory is turned into bytes and rounded the same way as the file size, so the two
  // compare on one scale.
  const double memBytes = RoundHalfEven(files->AvailableSystemMemoryMegaBytes() * TCrsFileManager::MegaByte);
  aSvc.Log(Format("   SysMem:%.3f MB, FileSize:%.3f MB", memBytes / TCrsFileManager::MegaByte,
                  fileBytes / TCrsFileManager::MegaByte));
  // The question is asked only when the file is larger; equal sizes pass without asking.
  return memBytes >= fileBytes || UserInteraction().Confirm(Format("%s %s > %s %s %s, %s?", "File", "Size", "System",
                                                                   "Memory", "Size", "Continue"));
}

double FileSizeBytes(const std::string& fn) {
  TServiceRef<TCrsFileManager> files;
  // The size comes in megabytes and is turned back into whole bytes by round-half-even.
  return RoundHalfEven(files->FileSizeMegaByte(fn) * TCrsFileManager::MegaByte);
}

bool ReadNetlistLines(const TNetlistServiceSettings& aSvc, const std::string& fn, int32_t& aLineCounter,
                      const std::function<void(const std::string& aLine)>& aLine) {
  // The counter is reset before opening, so a failed open leaves it at 0.
  aLineCounter = 0;
  TTextLineFile file;
  if (!file.Open(fn)) return false;
  const double fileBytes = FileSizeBytes(fn);
  double chars = 0.0;
  std::string line;
  std::size_t length = 0;
  while (ReadFormatLine(file, line, length)) {
    // chars sums the lengths ReadFormatLine reports and is the numerator of the progress fraction
    // against the file's byte size.
    chars += static_cast<double>(length);
    ++aLineCounter;
    // Progress goes out before the 5000th line is handed on, so its fraction already counts that
    // line.
    if (aLineCounter % ProgressStride == 0) aSvc.ReportOpenProgress(chars, fileBytes);
    aLine(line);
  }
  // When aLine ends the loop by an exception, this check is never reached; otherwise a read
  // failure, not the end of the file, gives false.
  return !file.Failed();
}

bool ScanNetlistHeader(const TNetlistServiceSettings& aSvc, const std::string& fn, int32_t& aLineCounter,
                       const std::function<bool(const std::string& aUpperLine)>& aExamine) {
  // TEnd's destructor sends the closing progress call however the scan ends, including the stop
  // exception and any exception of aExamine other than EConvertError.
  TBusyCursor busy;
  struct TEnd {
    const TNetlistServiceSettings& svc;
    ~TEnd() { svc.EndProgress(); }
  } end{aSvc};
  // The scan stops early by an exception of its own, which never leaves here.
  struct TStopScan {};
  try {
    return ReadNetlistLines(aSvc, fn, aLineCounter, [&](const std::string& aLine) {
      // Examiners see the line upper-cased and trimmed at both ends, so prefixes such as "P  UNITS
      // CUST" match in any letter case while inner blanks stay.
      std::string upper = UpperCaseAscii(aLine);
      TStringManager::TrimLeadTailBlank(upper);
      bool stop = false;
      try {
        stop = aExamine(upper);
      } catch (const EConvertError&) {
        UserInteraction().ShowMessage(aLine);
        return;
      }
      // The throw unwinds out of ReadNetlistLines at once, so the rest of the file is never read.
      if (stop || aLineCounter > HeaderLineLimit) throw TStopScan{};
    });
  } catch (const TStopScan&) {
    // An early stop counts as a successful scan even though the file was not read to its end.
    return true;
  }
}

bool IsIpc356UnitsAndNetFile(TNetlistServiceSettings& aSvc, const std::string& fn, int32_t& aLineCounter,
                             int32_t& IntegralNumM, int32_t& DecimalNumN, TValueUnit& aDataUnit,
                             TXYDataType& aXYDataType, TCharCode TextCode) {
  // These out-values are fixed defaults, and the scan never changes them.
  IntegralNumM = 2;
  DecimalNumN = 4;
  aDataUnit = uInch;
  aXYDataType = xyLeadZeroOmitted;
  {
    TServiceRef<TCrsFileManager> files;
    // A missing file returns before the converter is stored or the counter is touched.
    if (!files->CrsFileExists(fn)) return false;
  }
  aSvc.StoreConverter(TextCode);
  bool unitsSeen = false;
  bool netSeen = false;
  ScanNetlistHeader(aSvc, fn, aLineCounter, [&](const std::string& s) {
    if (!s.empty() && s[0] == 'P') {
      // Only this exact prefix with two blanks after P counts, so "P UNITS CUST" with one blank
      // does not.
      if (s.rfind("P  UNITS CUST", 0) == 0) unitsSeen = true;
    } else if (!s.empty() && s[0] == '3') {
      // Six characters are needed so that the compare at offset 3 reads "NET" whole: "317NET..."
      // matches and "3NET" does not.
      if (s.size() >= 6 && s.compare(3, 3, "NET") == 0) netSeen = true;
    }
    // Returning true stops the scan as soon as both flags are set.
    return unitsSeen && netSeen;
  });
  // The result comes from the flags, since the scan's own return value only tells whether the file
  // could be read.
  return unitsSeen && netSeen;
}

void CreateEmptyNetlistFile(const TNetlistServiceSettings& aSvc, const std::string& fn, const std::string& aBeginLog) {
  TBusyCursor busy;
  struct TEnd {
    const TNetlistServiceSettings& svc;
    ~TEnd() { svc.EndProgress(); }
  } end{aSvc};
  const auto start = std::chrono::steady_clock::now();
  aSvc.Log(aBeginLog);
  {
    // trunc empties an existing file, and the stream closes at the end of this block, before the
    // elapsed time is taken.
    std::ofstream out(fn, std::ios::binary | std::ios::trunc);
    // A file that cannot be created throws here, and TEnd still sends the closing progress call.
    if (!out) throw std::system_error(std::make_error_code(std::errc::io_error), "cannot create " + fn);
  }
  // The closing log lines appear only with OnOutputLogInfo, while aBeginLog is passed to Log
  // regardless.
  if (aSvc.OnOutputLogInfo()) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    aSvc.Log(ElapsedTimeLogLine(ms));
    aSvc.Log(Format("*** %s %s %s", "Save", fn.c_str(), "Success"));
    aSvc.Log(" ");
  }
}

}  // namespace lumitra

// ---------------------------------------------------------------- the service

void TVectIPC356Manager::InitialiseInstance() {
  TServiceFrame<TVectIPC356Manager>::InitialiseInstance();
  // The netlist defaults are applied after the frame's own initialisation.
  ResetNetlistSettings();
}

void TVectIPC356Manager::ClearTAdjacencyNetsList(TAdjacencyNetsList* adjNetsLst) {
  if (adjNetsLst) adjNetsLst->clear();
}

bool TVectIPC356Manager::IsIPC356File(const std::string& fn, int32_t& IntegralNumM, int32_t& DecimalNumN,
                                      TValueUnit& aDataUnit, int32_t& aSoldLyrSeq, TXYDataType& aXYDataType,
                                      TCharCode TextCode) {
  using lumitra::Ipc356Column;
  using lumitra::Ipc356Columns;
  // The defaults are written before the existence check, so a missing file still leaves them set,
  // with aSoldLyrSeq 0.
  IntegralNumM = 2;
  DecimalNumN = 4;
  aDataUnit = uInch;
  aXYDataType = xyLeadZeroOmitted;
  aSoldLyrSeq = 0;
  lumitra::TServiceRef<TCrsFileManager> files;
  if (!files->CrsFileExists(fn)) return false;
  // The converter is stored before scanning and stays in the service after the test.
  StoreConverter(TextCode);

  bool unitsSeen = false;
  bool codeSeen = false;
  int32_t layers = 0;
  // One line's findings; an access or layer number that is no integer
  // throws before anything of the line is taken.
  const auto examine = [&](const std::string& s) {
    // Blank lines and comment lines are skipped before the code test.
    if (s.empty() || s[0] == 'C') return;
    if (s[0] == 'P') {
      if (s.rfind("P  UNITS CUST", 0) == 0) unitsSeen = true;
      return;
    }
    int32_t code = 0;
    if (!lumitra::Ipc356RecordCode(s, code)) return;
    // Any listed record code marks the file as a netlist, whatever kind of record it is.
    codeSeen = true;
    // Column 39 is the access letter, and only with it do columns 40-41 hold a layer number.
    const bool access = Ipc356Column(s, 39) == 'A' || Ipc356Column(s, 39) == 'T';
    switch (code) {
      case 17:
      case 27:
      case 307:
      case 317:
      case 327:
      case 367:
        // Each feature record with access overwrites layers, so access "A04" gives 4; once units
        // and a record were seen, the first value above 1 stops the scan.
        if (access) layers = lumitra::StrictFieldToInt(Ipc356Columns(s, 40, 41));
        break;
      case 99:
        // A 099 record gives at least 2, and gives 2 without an access letter, even after an
        // earlier record gave more.
        layers = access ? std::max(lumitra::StrictFieldToInt(Ipc356Columns(s, 40, 41)), 2) : 2;
        break;
      case 378:
        // A 378 conductor with L in column 19 and "03" in columns 20-21 gives 3.
        if (Ipc356Column(s, 19) == 'L') layers = lumitra::StrictFieldToInt(Ipc356Columns(s, 20, 21));
        break;
      default:
        break;
    }
  };
  lumitra::ScanNetlistHeader(*this, fn, FLineCounter, [&](const std::string& s) {
    examine(s);
    // The scan runs until a units line, a record and a layer count above 1 were all seen;
    // otherwise it runs to the line limit or the end of the file.
    return unitsSeen && codeSeen && layers > 1;
  });
  // A count of 0 or 1, or no layer field at all, still reports 2 layers.
  aSoldLyrSeq = std::max(layers, 2);
  // layers does not decide the result; it only feeds aSoldLyrSeq.
  return unitsSeen && codeSeen;
}

bool TVectIPC356Manager::SaveIPC356_TVectCam(const std::string& fn, TVectCam& aVectCam, int32_t aStep, bool,
                                             const TValueUnit*) {
  // A negative or too large step index returns false before any file is made.
  if (aStep < 0 || static_cast<std::size_t>(aStep) >= aVectCam.CamSteps.size()) return false;
  const TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aStep)];
  if (step.StepLayers.empty()) return false;
  // The begin log line names the step and the target file, and the created file stays empty.
  lumitra::CreateEmptyNetlistFile(*this, fn,
                                  lumitra::Format("*** %s [ %s ] -> %s", "Save", step.StepName.c_str(), fn.c_str()));
  return true;
}
