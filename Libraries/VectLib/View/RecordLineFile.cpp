#include "RecordLineFile.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <system_error>

#include "CrsFileManager.h"
#include "Format.h"
#include "M2dTypeDefine.h"
#include "MscUtility.h"
#include "StringManager.h"
#include "TextFields.h"
#include "UserInteraction.h"

namespace lumitra {

void SaveRecordLines(const std::string& fn, const std::vector<std::string>& lines, const TOnOutputLogInfoProc& log) {
  TBusyCursor busy;
  if (log) log(Format("*** %s [ %s %s ] -> %s", "Save", "View", "Data", fn.c_str()));
  const uint32_t startTick = GetTickCount();
  {
    std::ofstream out(fn, std::ios::binary | std::ios::trunc);
    if (!out) throw std::system_error(std::make_error_code(std::errc::io_error), "cannot create " + fn);
    for (const std::string& line : lines) out << line << "\r\n";
    out.flush();
    if (!out) throw std::system_error(std::make_error_code(std::errc::io_error), "cannot write " + fn);
  }
  if (log) {
    uint16_t h = 0, m = 0, s = 0, ms = 0;
    SplitMilliseconds(static_cast<int32_t>(GetTickCount() - startTick), h, m, s, ms);
    log(Format("    T: %.*d:%.*d", 2, m, 2, s) + "\"" + Format("%.*d", 3, ms));
    log(Format("*** %s %s %s", "Save", fn.c_str(), "Success"));
    log(" ");
  }
}

bool LoadRecordLines(const std::string& fn, const char* tag, const TRunningProgressProc& progress,
                     const std::function<void(const std::string&)>& parse) {
  TServiceRef<TCrsFileManager> files;
  if (!files->CrsFileExists(fn)) return false;
  TBusyCursor busy;
  struct TEndProgress {
    const TRunningProgressProc& p;
    ~TEndProgress() {
      if (p) p("", 0, nullptr);
    }
  } endProgress{progress};
  const std::vector<std::string> lines = ReadTextFileLines(fn);
  const double totalBytes = static_cast<double>(RoundHalfEven(files->FileSizeMegaByte(fn) * 1048576.0));
  int64_t counter = 0;
  double chars = 0.0;
  for (const std::string& line : lines) {
    ++counter;
    chars += static_cast<double>(line.size());
    if (progress && counter % 5000 == 0) {
      const double pct = totalBytes > 0.0 ? chars / totalBytes * 100.0 : 100.0;
      progress(Format("%s %s...", "Open", tag), static_cast<uint8_t>(std::min(255.0, RoundHalfEven(pct) + 1.0)),
               nullptr);
    }
    try {
      parse(line);
    } catch (const EConvertError&) {
      UserInteraction().ShowMessage(line);
    }
  }
  return true;
}

bool ChooseViewHistoryFile(bool aSave, const std::string& aExt, std::string& aFn) {
  aFn.clear();
  const std::string filter = Format("View File(*.%s)|*.%s", UpperCaseAscii(aExt).c_str(), aExt.c_str());
  const std::string title = Format("%s %s %s", aSave ? "Save" : "Open", "View", "File");
  std::string chosen;
  const bool picked = aSave ? UserInteraction().SelectSaveFile(title, filter, "", chosen)
                            : UserInteraction().SelectOpenFile(title, filter, "", chosen);
  if (!picked) return false;
  aFn = aSave ? ChangeFileExt(chosen, ("." + aExt).c_str()) : chosen;
  return true;
}

}  // namespace lumitra
