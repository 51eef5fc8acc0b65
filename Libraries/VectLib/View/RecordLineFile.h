#pragma once
// Text files of one record per line (the view histories): writing with the
// busy cursor and the save log lines, reading with the readers' progress rule
// (every 5000 lines) and a line that does not convert shown and skipped.
#include <functional>
#include <string>
#include <vector>

#include "UtyEvents.h"

namespace lumitra {

// Writes the lines, each ended by CR LF. std::system_error when the file
// cannot be created or written. Logs "*** Save [ View Data ] -> fn", the
// elapsed time and "*** Save fn Success" when a log event is given.
void SaveRecordLines(const std::string& fn, const std::vector<std::string>& lines, const TOnOutputLogInfoProc& log);

// Calls parse for every line of fn (ended by CR LF, LF or CR). A parse that
// throws lumitra::EConvertError has its line shown to the user and skipped.
// Progress "Open <tag>..." every 5000 lines and once more, empty, at the end.
// False when the file does not exist.
bool LoadRecordLines(const std::string& fn, const char* tag, const TRunningProgressProc& progress,
                     const std::function<void(const std::string&)>& parse);

// Asks the user for a view-history file of extension aExt ("vhf", "vhi"):
// to save (the name gets the extension) or to open. False, with aFn empty,
// when the user cancels.
bool ChooseViewHistoryFile(bool aSave, const std::string& aExt, std::string& aFn);

}  // namespace lumitra
