// The archive operations of TCrsFileManager: packing folders and file lists
// with tar and zip, unpacking with tar, unzip and unrar.
//
// What keeps extraction inside its target folder: a tar or ZIP archive is
// read before its program runs and refused when an entry could leave the
// folder or is no plain file or folder (ArchiveEntries.h); a RAR archive,
// which we cannot read, is unpacked into a fresh folder inside the target
// whose result is checked by the same rules before it is moved into place.
// Behind that, the programs' own defaults are never switched off: GNU tar
// strips a leading '/' and skips members whose names hold "..", and does
// not write through a symbolic link it has just extracted; unzip strips a
// leading '/' and "../" components (no "-:" or "-/" options) and creates
// symbolic links only after every file. tar also gets --no-same-owner, so an
// archive cannot hand its files to other users when we run as root.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveEntries.h"
#include "CrsFileManager.h"
#include "FileUtil.h"
#include "Format.h"
#include "MscMessageDefine.h"
#include "Process.h"
#include "UserInteraction.h"

namespace {

const char* WordStop() { return MessageVerbs[14]; }
const char* WordExtracting() { return MessageVerbs[16]; }
const char* WordDuplicate() { return MessageVerbs[25]; }
const char* WordCompress() { return MessageVerbs[35]; }
const char* WordCompressing() { return MessageVerbs[41]; }
const char* WordCurrent() { return MessageAdjectives[12]; }
const char* WordTask() { return MessageNouns[20]; }

// unzip and unrar call an exit code of 1 "warnings only": every file was
// unpacked (unzip says so when it left out a "../" of a hostile name).
constexpr int LastGoodExitCodeStrict = 0;
constexpr int LastGoodExitCodeWarnings = 1;

// Absolute and without "." and ".." steps or a trailing '/'. The packers run
// the program in another folder, so a relative name would point elsewhere
// there; and an absolute name never starts with '-', so no program can take
// it for an option. "" when the name is empty or cannot be resolved.
std::string FullPath(const std::string& aPath) {
  if (aPath.empty()) return {};
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(aPath, ec);
  if (ec) return {};
  return lumitra::ExcludeTrailingDelimiter(p.lexically_normal().string());
}

bool EnsureFolder(const std::string& aFolder) {
  if (aFolder.empty()) return false;
  if (lumitra::DirectoryExists(aFolder)) return true;
  std::error_code ec;
  std::filesystem::create_directories(aFolder, ec);
  return lumitra::DirectoryExists(aFolder);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return lumitra::StatFollow(a, sa) && lumitra::StatFollow(b, sb) && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::string ChangeFileExt(const std::string& aName, const std::string& aExt) {
  const std::string old = lumitra::ExtractFileExt(aName);
  return aName.substr(0, aName.size() - old.size()) + aExt;
}

// Deletes a file when it goes out of scope, unless kept.
class TRemoveOnExit {
 public:
  explicit TRemoveOnExit(std::string aPath) : FPath(std::move(aPath)) {}
  ~TRemoveOnExit() {
    if (!FPath.empty()) ::unlink(FPath.c_str());
  }
  TRemoveOnExit(const TRemoveOnExit&) = delete;
  TRemoveOnExit& operator=(const TRemoveOnExit&) = delete;
  void Keep() { FPath.clear(); }

 private:
  std::string FPath;
};

// unzip and unrar read an archive name holding '*', '?' or '[' as a pattern
// and unpack whatever matches it ("a[1].zip" unpacks "a1.zip"), and neither
// has a way to quote it. Such an archive is handed over through a symbolic
// link of a plain name in a private temporary folder.
class TPatternFreeName {
 public:
  explicit TPatternFreeName(const std::string& aArchive) {
    if (aArchive.find_first_of("*?[") == std::string::npos) {
      FName = aArchive;
      return;
    }
    std::error_code ec;
    std::string tmpl = (std::filesystem::temp_directory_path(ec) / "lumitra-archive-XXXXXX").string();
    if (ec || !::mkdtemp(tmpl.data())) return;
    FFolder = tmpl;
    const std::string link = FFolder + "/archive" + lumitra::ExtractFileExt(lumitra::ExtractFileName(aArchive));
    if (::symlink(aArchive.c_str(), link.c_str()) == 0) FName = link;
  }
  ~TPatternFreeName() {
    if (FFolder.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(FFolder, ec);
  }
  TPatternFreeName(const TPatternFreeName&) = delete;
  TPatternFreeName& operator=(const TPatternFreeName&) = delete;
  // "" when no link could be made.
  const std::string& Name() const { return FName; }

 private:
  std::string FFolder;
  std::string FName;
};

// Logs that the archive is refused (see ArchiveEntries.h); always false.
bool RefuseArchive(const TOnOutputLogInfoProc& aLog, const std::string& aArchive) {
  if (aLog) aLog(lumitra::Format("*** [ %s ] refused: an entry lies outside its folder or is no plain file.",
                                 aArchive.c_str()));
  return false;
}

// A fresh hidden folder inside aParent, removed with all it holds at the
// end of the scope ("" when none could be made).
class TStagingFolder {
 public:
  explicit TStagingFolder(const std::string& aParent) {
    std::string tmpl = lumitra::IncludeTrailingDelimiter(aParent) + ".unpack-XXXXXX";
    if (::mkdtemp(tmpl.data())) FPath = tmpl;
  }
  ~TStagingFolder() {
    if (FPath.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TStagingFolder(const TStagingFolder&) = delete;
  TStagingFolder& operator=(const TStagingFolder&) = delete;
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

// Moves what aFrom holds into aTo: names aTo lacks are renamed over, folders
// both hold are merged, anything else aTo already holds is kept.
void MoveInto(const std::filesystem::path& aFrom, const std::filesystem::path& aTo) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(aFrom, ec)) {
    const fs::path dst = aTo / e.path().filename();
    const fs::file_status have = fs::symlink_status(dst, ec);
    if (!fs::exists(have)) {
      fs::rename(e.path(), dst, ec);
    } else if (fs::is_directory(have) && e.is_directory(ec) && !e.is_symlink(ec)) {
      MoveInto(e.path(), dst);
    }
  }
}

bool AskStopCurrentTask() {
  return lumitra::UserInteraction().Confirm(lumitra::Format("%s %s %s?", WordStop(), WordCurrent(), WordTask()));
}

}  // namespace

void TCrsFileManager::LogArchiveLine(const std::string& aLine) const {
  if (FOnOutputLogInfo) FOnOutputLogInfo(aLine);
}

bool TCrsFileManager::RunArchiveProgram(const std::string& aProgram, const std::vector<std::string>& aArgs,
                                        const std::string& aWorkingFolder, const char* aCaption,
                                        int aLastGoodExitCode) {
  lumitra::TProcessOptions options;
  options.Hidden = true;
  options.WorkingFolder = aWorkingFolder;
  lumitra::TProcess process;
  // A program that cannot be started has not run: that is a failure, not an
  // end "by itself".
  if (!process.Start(aProgram, aArgs, options)) return false;

  // The closing report goes out whichever way the wait ends.
  struct TEndReport {
    const TRunningProgressProc& Event;
    ~TEndReport() {
      if (!Event) return;
      try {
        Event("", 0, nullptr);
      } catch (...) {
      }
    }
  } endReport{FOnRunningProgress};

  const int64_t cycle = FArchiveWaitCycleMSec > 0 ? FArchiveWaitCycleMSec : 1;
  try {
    std::uint8_t percent = 0;
    int64_t k = 0;
    while (process.IsRunning()) {
      if (FOnRunningProgress) {
        if (k % 100 == 0) {
          if (lumitra::UserInteraction().EscapePressed() && AskStopCurrentTask()) {
            process.Terminate();
            return false;
          }
          percent = static_cast<std::uint8_t>((percent + 1) % 100);
          FOnRunningProgress(aCaption, percent, nullptr);
        }
        ++k;
      }
      if (process.Wait(cycle) == lumitra::TProcess::wrTimedOut && AskStopCurrentTask()) {
        process.Terminate();
        return false;
      }
    }
  } catch (...) {
    // Nobody is left to wait for it: a program that goes on unpacking or
    // packing behind a failed operation would change files unasked.
    process.Terminate();
    throw;
  }
  if (process.EndedBySignal()) return false;
  // -1: the host collected the child itself and the code is lost; the run
  // ended by itself, which is all that can be told.
  const int code = process.ExitCode();
  return code == -1 || (code >= 0 && code <= aLastGoodExitCode);
}

bool TCrsFileManager::PackArchive(const std::string& aProgram, std::vector<std::string> aArgsBeforeArchive,
                                  const std::string& aArchive, const std::string& aTempExt,
                                  const std::vector<std::string>& aArgsAfterArchive,
                                  const std::string& aWorkingFolder) {
  // A hidden sibling of the archive: the rename onto the archive cannot cross
  // file systems, and the ending tells zip not to add ".zip" of its own.
  const std::string temp = lumitra::ExtractFilePath(aArchive) + ".~" + lumitra::ExtractFileName(aArchive) + "." +
                           std::to_string(::getpid()) + aTempExt;
  ::unlink(temp.c_str());
  TRemoveOnExit removeTemp(temp);
  std::vector<std::string> args = std::move(aArgsBeforeArchive);
  args.push_back(temp);
  args.insert(args.end(), aArgsAfterArchive.begin(), aArgsAfterArchive.end());
  if (!RunArchiveProgram(aProgram, args, aWorkingFolder, WordCompress(), LastGoodExitCodeStrict)) return false;
  if (!lumitra::FileExists(temp) || ::rename(temp.c_str(), aArchive.c_str()) != 0) return false;
  removeTemp.Keep();
  return lumitra::FileExists(aArchive);
}

bool TCrsFileManager::CrsCompressTgzFile_Folder(const std::string& fullTarExe, const std::string& aFullFolder,
                                                const std::string& aCompressFullFn) {
  try {
    const std::string folder = FullPath(aFullFolder);
    const std::string program = lumitra::FindProgram(fullTarExe);
    if (folder.empty() || folder == "/" || !CrsDirectoryExists(folder) || program.empty()) return false;
    const std::string archive = FullPath(aCompressFullFn);
    if (archive.empty() || !EnsureFolder(lumitra::ExtractFilePath(archive))) return false;
    LogArchiveLine(lumitra::Format("   %s to [ %s ]...", WordCompressing(), archive.c_str()));
    // Run in the parent, so the archive holds the folder under its own name.
    return PackArchive(program, {"-czvf"}, archive, ".part", {"--", lumitra::ExtractFileName(folder)},
                       lumitra::ExtractFilePath(folder));
  } catch (...) {
    return false;
  }
}

bool TCrsFileManager::CrsCompressZipFile_Folder(const std::string& fullZipExe, const std::string& aFullFolder,
                                                const std::string& aCompressFullFn) {
  try {
    const std::string folder = FullPath(aFullFolder);
    const std::string program = lumitra::FindProgram(fullZipExe);
    if (folder.empty() || folder == "/" || !CrsDirectoryExists(folder) || program.empty()) return false;
    const std::string archive = FullPath(aCompressFullFn);
    if (archive.empty() || !EnsureFolder(lumitra::ExtractFilePath(archive))) return false;
    LogArchiveLine(lumitra::Format("   %s to [ %s ]...", WordCompressing(), archive.c_str()));
    // -r with the folder's name adds the folder and everything below it;
    // -nw keeps zip from reading '*', '?' or '[' in a name as a pattern.
    return PackArchive(program, {"-r", "-nw"}, archive, ".zip", {"--", lumitra::ExtractFileName(folder)},
                       lumitra::ExtractFilePath(folder));
  } catch (...) {
    return false;
  }
}

bool TCrsFileManager::CrsCompressZipFile_Files(const std::string& fullZipExe,
                                               const std::vector<std::string>* aFullFiles,
                                               const std::string& aCompressFullFn) {
  try {
    if (!aFullFiles || aFullFiles->empty()) return false;
    const std::string program = lumitra::FindProgram(fullZipExe);
    if (program.empty()) return false;
    const std::string archive = FullPath(ChangeFileExt(aCompressFullFn, ".zip"));
    if (archive.empty() || !EnsureFolder(lumitra::ExtractFilePath(archive))) return false;
    LogArchiveLine(lumitra::Format("   %s to [ %s ]...", WordCompressing(), archive.c_str()));
    std::vector<std::string> files{"--"};
    for (const std::string& f : *aFullFiles)
      if (!f.empty()) files.push_back(f);
    return PackArchive(program, {"-r", "-nw"}, archive, ".zip", files, "");
  } catch (...) {
    return false;
  }
}

bool TCrsFileManager::CrsUnZipFile(const std::string& fullUnCompressExe, const std::string& aFullCompressedFn,
                                   const std::string& aUnCompressedFolder) {
  try {
    if (lumitra::FindProgram(fullUnCompressExe).empty() || !CrsFileExists(aFullCompressedFn)) return false;
    const std::string ext = lumitra::ExtractFileExt(lumitra::ExtractFileName(aFullCompressedFn));
    const bool tgz = lumitra::SameTextAscii(ext, ".tgz");
    const bool zip = lumitra::SameTextAscii(ext, ".zip");
    const bool rar = lumitra::SameTextAscii(ext, ".rar");
    // An archive kind we cannot unpack leaves no empty target folder behind.
    if (!tgz && !zip && !rar) return false;
    if (!EnsureFolder(FullPath(aUnCompressedFolder))) return false;
    if (tgz) return CrsUnZipFile_Tar(fullUnCompressExe, aFullCompressedFn, aUnCompressedFolder);
    if (zip) return CrsUnZipFile_Zip(fullUnCompressExe, aFullCompressedFn, aUnCompressedFolder);
    return CrsUnZipFile_Rar(fullUnCompressExe, aFullCompressedFn, aUnCompressedFolder);
  } catch (...) {
    return false;
  }
}

bool TCrsFileManager::CrsUnZipFile_Tar(const std::string& fullTarExe, const std::string& aFullTgzFn,
                                       const std::string& aUnZippedFolder) {
  try {
    const std::string program = lumitra::FindProgram(fullTarExe);
    const std::string archive = FullPath(aFullTgzFn);
    const std::string target = FullPath(aUnZippedFolder);
    if (program.empty() || !CrsFileExists(archive) || !EnsureFolder(target)) return false;
    if (!lumitra::TarEntriesStayInside(archive)) return RefuseArchive(FOnOutputLogInfo, archive);
    const std::string copy = lumitra::IncludeTrailingDelimiter(target) + lumitra::ExtractFileName(archive);
    lumitra::TBusyCursor busy;
    // An archive that already lies in the target folder is its own copy:
    // deleting "the old copy" first would delete the archive itself.
    if (!SameFile(archive, copy)) {
      CrsDeletefile(copy);
      LogArchiveLine(
          lumitra::Format("   %s [ %s ] to [ %s ]...", WordDuplicate(), archive.c_str(), copy.c_str()));
      CrsCopyFile(archive, copy, false);
    }
    if (!CrsFileExists(copy)) return false;
    LogArchiveLine(
        lumitra::Format("   %s [ %s ] to [ %s ]...", WordExtracting(), archive.c_str(), target.c_str()));
    return RunArchiveProgram(program, {"--no-same-owner", "-xvf", copy}, target, WordExtracting(),
                             LastGoodExitCodeStrict);
  } catch (...) {
    return false;
  }
}

bool TCrsFileManager::CrsUnZipFile_Zip(const std::string& fullZipExe, const std::string& aFullZipFn,
                                       const std::string& aUnZippedFolder) {
  try {
    const std::string program = lumitra::FindProgram(fullZipExe);
    const std::string archive = FullPath(aFullZipFn);
    const std::string target = FullPath(aUnZippedFolder);
    if (program.empty() || !CrsFileExists(archive) || !EnsureFolder(target)) return false;
    if (!lumitra::ZipEntriesStayInside(archive)) return RefuseArchive(FOnOutputLogInfo, archive);
    lumitra::TBusyCursor busy;
    LogArchiveLine(
        lumitra::Format("   %s [ %s ] to [ %s ]...", WordExtracting(), archive.c_str(), target.c_str()));
    const TPatternFreeName source(archive);
    if (source.Name().empty()) return false;
    return RunArchiveProgram(program, {"-o", source.Name(), "-d", target}, "", WordExtracting(),
                             LastGoodExitCodeWarnings);
  } catch (...) {
    return false;
  }
}

bool TCrsFileManager::CrsUnZipFile_Rar(const std::string& fullRarExe, const std::string& aFullRarFn,
                                       const std::string& aUnZippedFolder) {
  try {
    const std::string program = lumitra::FindProgram(fullRarExe);
    const std::string archive = FullPath(aFullRarFn);
    const std::string target = FullPath(aUnZippedFolder);
    if (program.empty() || !CrsFileExists(archive) || !EnsureFolder(target)) return false;
    lumitra::TBusyCursor busy;
    LogArchiveLine(
        lumitra::Format("   %s [ %s ] to [ %s ]...", WordExtracting(), archive.c_str(), target.c_str()));
    const TPatternFreeName source(archive);
    if (source.Name().empty()) return false;
    const TStagingFolder staging(target);
    if (staging.Path().empty()) return false;
    // unrar takes its last name for the destination only when it ends in '/'.
    if (!RunArchiveProgram(program,
                           {"x", "-r", "-o-", "-y", source.Name(), lumitra::IncludeTrailingDelimiter(staging.Path())},
                           "", WordExtracting(), LastGoodExitCodeWarnings))
      return false;
    if (!lumitra::UnpackedTreeStaysInside(staging.Path())) return RefuseArchive(FOnOutputLogInfo, archive);
    // Like "-o-": what the target already holds is kept.
    MoveInto(staging.Path(), target);
    return true;
  } catch (...) {
    return false;
  }
}
