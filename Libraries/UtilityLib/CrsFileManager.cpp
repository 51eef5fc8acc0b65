#include "CrsFileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "FileUtil.h"
#include "Format.h"
#include "MscMessageDefine.h"
#include "Process.h"
#include "ProgramPaths.h"
#include "UserInteraction.h"

namespace {

using lumitra::ExcludeTrailingDelimiter;
using lumitra::IncludeTrailingDelimiter;
using lumitra::ReadFully;
using lumitra::StatFollow;
using lumitra::TFd;
using lumitra::WriteFully;

// The Windows-1252 upper case of a byte: ASCII letters and the accented
// letters a-grave .. thorn (but the division sign) move down by 0x20.
char UpCaseAnsi(char c) {
  auto u = static_cast<unsigned char>(c);
  if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) return static_cast<char>(u - 0x20);
  return c;
}

void UpperCaseAnsiInPlace(char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = UpCaseAnsi(p[i]);
}

std::string LastName(const std::string& path) { return lumitra::ExtractFileName(ExcludeTrailingDelimiter(path)); }

// The names in a folder but "." and "..", sorted bytewise; errors end the
// listing with what was read so far.
std::vector<std::string> FolderNames(const std::string& aDir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(aDir.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

void TCrsFileManager::InitialiseInstance() {
  TServiceFrame::InitialiseInstance();
  FOnRunningProgress = nullptr;
  FOnOutputLogInfo = nullptr;
}

// ---- Existence tests and names ----------------------------------------------

bool TCrsFileManager::CrsFileExists(const std::string& aFileName) const { return lumitra::FileExists(aFileName); }

bool TCrsFileManager::CrsDirectoryExists(const std::string& aDir) const { return lumitra::DirectoryExists(aDir); }

std::string TCrsFileManager::CrsExtractFileName(const std::string& aFullFileName) const {
  return lumitra::ExtractFileName(aFullFileName);
}

std::string TCrsFileManager::CrsExtractFilePath(const std::string& aFullFileName) const {
  return lumitra::ExtractFilePath(aFullFileName);
}

// ---- Sizes and memory ----------------------------------------------------------

double TCrsFileManager::FileSizeMegaByte(const std::string& fn) const {
  struct stat st {};
  if (!StatFollow(fn, st) || S_ISDIR(st.st_mode)) return 0.0;
  return static_cast<double>(st.st_size) / MegaByte;
}

double TCrsFileManager::TotalsystemMemoryMegaBytes() const {
  struct sysinfo si {};
  if (::sysinfo(&si) != 0) return 0.0;
  return static_cast<double>(static_cast<uint64_t>(si.totalram) * si.mem_unit) / MegaByte;
}

double TCrsFileManager::AvailableSystemMemoryMegaBytes() const {
  // MemAvailable counts the page cache the kernel would give up; free RAM
  // alone is near zero on any machine that has been running for a while.
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kb = 0;
  std::string unit;
  while (meminfo >> key >> kb) {
    std::getline(meminfo, unit);
    if (key == "MemAvailable:") return static_cast<double>(kb) * 1024.0 / MegaByte;
  }
  struct sysinfo si {};
  if (::sysinfo(&si) != 0) return 0.0;
  return static_cast<double>((static_cast<uint64_t>(si.freeram) + si.bufferram) * si.mem_unit) / MegaByte;
}

// ---- Folder listings --------------------------------------------------------------

void TCrsFileManager::GetFilesInDirectory(const std::string& aDir, std::vector<std::string>* FilesList,
                                          bool aClearFilesList) const {
  if (!FilesList || !CrsDirectoryExists(aDir)) return;
  if (aClearFilesList) FilesList->clear();
  const std::string base = IncludeTrailingDelimiter(aDir);
  for (const std::string& name : FolderNames(aDir)) {
    std::string full = base + name;
    if (!CrsDirectoryExists(full)) FilesList->push_back(std::move(full));
  }
}

void TCrsFileManager::GetFilesInDirectory(const std::string& aDir, std::vector<std::string>* FilesList,
                                          const std::vector<std::string>* ValidExtensions) const {
  if (!FilesList || !CrsDirectoryExists(aDir)) return;
  FilesList->clear();
  const std::string base = IncludeTrailingDelimiter(aDir);
  for (const std::string& name : FolderNames(aDir)) {
    std::string full = base + name;
    if (CrsDirectoryExists(full)) continue;
    if (ValidExtensions) {
      const std::string ext = lumitra::ExtractFileExt(name);
      if (std::none_of(ValidExtensions->begin(), ValidExtensions->end(),
                       [&](const std::string& v) { return lumitra::SameTextAscii(v, ext); }))
        continue;
    }
    FilesList->push_back(std::move(full));
  }
}

void TCrsFileManager::GetFoldersInDirectory(const std::string& aDir, std::vector<std::string>* FoldersList) const {
  if (!FoldersList || !CrsDirectoryExists(aDir)) return;
  FoldersList->clear();
  const std::string base = IncludeTrailingDelimiter(aDir);
  for (const std::string& name : FolderNames(aDir)) {
    if (name[0] == '.') continue;
    std::string full = base + name;
    if (CrsDirectoryExists(full)) FoldersList->push_back(std::move(full));
  }
}

// ---- Search and replace in a file ------------------------------------------------

int64_t TCrsFileManager::ScanFile(const std::string& fn, const std::string& forString, bool caseSensitive) const {
  if (fn.empty() || forString.empty()) return -1;
  // The blocks overlap by the search text's length; a text as long as a
  // block would never let the scan move on.
  if (forString.size() >= static_cast<size_t>(ScanBlockSize)) return -1;
  // A zero byte ends a searchable piece, so such a text can never match.
  if (forString.find('\0') != std::string::npos) return -1;

  // Non-blocking so that a FIFO or device under a file's name cannot hang
  // the open; only regular files are searched.
  TFd fd(::open(fn.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Ok()) return -1;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;

  std::string pattern = forString;
  if (!caseSensitive) UpperCaseAnsiInPlace(pattern.data(), pattern.size());
  const std::string_view needle(pattern);
  const auto overlap = static_cast<int64_t>(pattern.size());

  std::vector<char> block(static_cast<size_t>(ScanBlockSize) + 1);
  int64_t remaining = st.st_size;
  int64_t offset = 0;  // file position of the block's first byte
  while (remaining > 0) {
    size_t n = static_cast<size_t>(std::min<int64_t>(remaining, ScanBlockSize));
    size_t got = 0;
    if (!ReadFully(fd.Get(), block.data(), n, offset, got)) return -1;
    if (got < n) remaining = static_cast<int64_t>(got);  // the file shrank: this block is the last
    n = got;
    block[n] = '\0';
    if (!caseSensitive) UpperCaseAnsiInPlace(block.data(), n);

    // Each zero-separated piece is searched on its own.
    const std::string_view all(block.data(), n);
    size_t start = 0;
    while (start < n) {
      size_t end = all.find('\0', start);
      if (end == std::string_view::npos) end = n;
      size_t hit = all.substr(start, end - start).find(needle);
      if (hit != std::string_view::npos) return offset + static_cast<int64_t>(start + hit);
      start = end + 1;
    }

    remaining -= static_cast<int64_t>(n);
    offset += static_cast<int64_t>(n);
    if (remaining > 0) {
      // Repeat the tail of this block so an occurrence across the seam is found.
      offset -= overlap;
      remaining += overlap;
    }
  }
  return -1;
}

bool TCrsFileManager::ReplaceStringInFile(const std::string& fn, const std::string& aFrString,
                                          const std::string& aToString, bool caseSensitive) {
  if (!CrsFileExists(fn)) return false;
  const int64_t pos = ScanFile(fn, aFrString, caseSensitive);
  if (pos < 0) return false;
  TFd fd(::open(fn.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Ok()) return false;
  const size_t n = std::min(aFrString.size(), aToString.size());
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::pwrite(fd.Get(), aToString.data() + done, n - done, static_cast<off_t>(pos + static_cast<int64_t>(done)));
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return fd.Close();
}

// ---- Copy and delete ----------------------------------------------------------------

bool TCrsFileManager::CrsCopyFile(const std::string& source, const std::string& dest, bool /*blDelete*/) {
  if (source.empty() || dest.empty() || source == dest) return false;
  TFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!in.Ok()) return false;
  struct stat st {};
  if (::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Another spelling of the same file ("a" and "./a", a hard link): opening
  // the copy for writing would truncate the source.
  struct stat dst {};
  if (::stat(dest.c_str(), &dst) == 0 && dst.st_dev == st.st_dev && dst.st_ino == st.st_ino) return false;

  TFd out(::open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!out.Ok()) return false;

  bool ok = true;
  char buf[CopyBlockSize];
  int64_t remaining = st.st_size;
  while (ok && remaining > 0) {
    ssize_t r = ::read(in.Get(), buf, static_cast<size_t>(std::min<int64_t>(remaining, CopyBlockSize)));
    if (r < 0 && errno == EINTR) continue;
    // A source that ends early (it shrank while copied) or fails to read
    // leaves an incomplete copy, which must not pass for a good one.
    if (r <= 0) {
      ok = false;
      break;
    }
    ok = WriteFully(out.Get(), buf, static_cast<size_t>(r));
    remaining -= r;
  }
  if (ok) {
    const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ::futimens(out.Get(), times);
    ::fchmod(out.Get(), st.st_mode & 07777);
  }
  ok = out.Close() && ok;
  if (!ok) ::unlink(dest.c_str());
  return ok;
}

void TCrsFileManager::CrsDeletefile(const std::string& aFn) {
  if (!aFn.empty()) ::unlink(aFn.c_str());
}

bool TCrsFileManager::IsProtectedFolder(const std::string& aFolder) const {
  if (lumitra::SameTextAscii(LastName(aFolder), "Roaming")) return true;
  std::error_code ec;
  const std::string canonical = std::filesystem::canonical(aFolder, ec).string();
  if (ec) return true;  // cannot tell where it leads: leave it alone
  if (lumitra::SameTextAscii(LastName(canonical), "Roaming")) return true;
  // The walk checks every folder before it empties it, so a protected
  // folder inside the tree is kept by the walk itself.
  return lumitra::IsProtectedFolder(canonical);
}

void TCrsFileManager::CrsDeleteFilesInFolder(const std::string& aFolder) {
  if (aFolder.empty()) return;
  // Without the trailing '/': with it, lstat would look through a link.
  const std::string folder = ExcludeTrailingDelimiter(aFolder);
  struct stat lst {};
  if (::lstat(folder.c_str(), &lst) != 0 || !S_ISDIR(lst.st_mode)) return;
  // An empty folder has nothing to take: the protected-folder test, which
  // resolves the folder and every protected place, is left for a folder
  // with something in it (the unzip folders emptied at every exit are
  // empty as a rule).
  const std::vector<std::string> names = FolderNames(folder);
  if (names.empty()) return;
  if (IsProtectedFolder(folder)) return;

  const std::string base = IncludeTrailingDelimiter(folder);
  std::vector<std::string> subFolders;
  for (const std::string& name : names) {
    const std::string full = base + name;
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (name[0] != '.') subFolders.push_back(full);
    } else {
      CrsDeletefile(full);  // files, and links of any kind as links
    }
  }
  for (const std::string& sub : subFolders) {
    CrsDeleteFilesInFolder(sub);
    CrsRemoveDir(sub);  // fails, silently, when something had to stay
  }
}

// ---- Data folders ------------------------------------------------------------------------

std::string TCrsFileManager::UserDir() const { return IncludeTrailingDelimiter(lumitra::UserDataRoot()); }

std::string TCrsFileManager::DefaultRoot() const { return IncludeTrailingDelimiter(UserDir()); }

std::string TCrsFileManager::DefaultUnZipRoot() const {
  std::string folder = DefaultRoot() + lumitra::ProgramName();
  ::mkdir(folder.c_str(), 0777);
  return folder + "/unzip/";
}

// ---- Dialogs and desktop -------------------------------------------------------------------

bool TCrsFileManager::CrsSelectDirectory(std::string& aSelDir) {
  std::string chosen = aSelDir;
  bool ok = lumitra::UserInteraction().SelectDirectory(chosen);
  if (ok && !chosen.empty()) {
    aSelDir = chosen;
    if (!CrsDirectoryExists(aSelDir)) {
      std::error_code ec;
      std::filesystem::create_directories(aSelDir, ec);
    }
  }
  aSelDir = IncludeTrailingDelimiter(aSelDir);
  return ok;
}

bool TCrsFileManager::CrsSelectFile(std::string& aFile, const std::string& sTitle, const std::string& sFilter) {
  const std::string title = !sTitle.empty() ? sTitle
                                            : lumitra::Format("%s %s %s %s", MessageVerbs[8], MessageParticles[9],
                                                              MessageVerbs[7], MessageNouns[0]);
  const std::string filter = !sFilter.empty() ? sFilter : std::string("All File(*.*)|*.*");
  std::string folder = CrsExtractFilePath(aFile);
  if (!CrsDirectoryExists(folder)) folder.clear();
  std::string chosen = aFile;
  if (!lumitra::UserInteraction().SelectOpenFile(title, filter, folder, chosen) || chosen.empty()) return false;
  aFile = chosen;
  return true;
}

bool TCrsFileManager::OpenWithDesktop(const std::string& aTarget) const {
  // xdg-open takes a leading '-' for an option of its own.
  if (aTarget.empty() || aTarget[0] == '-') return false;
  const std::string opener = lumitra::FindProgram("xdg-open");
  if (opener.empty()) return false;
  lumitra::TProcessOptions options;
  options.Hidden = true;
  options.Detached = true;
  lumitra::TProcess process;
  if (!process.Start(opener, {aTarget}, options)) return false;
  // The opener may stay until the viewer is closed: never wait for it.
  process.Detach();
  return true;
}

bool TCrsFileManager::CrsOpenFile(const std::string& aFileName, bool aIsTextFile) {
  if (!CrsFileExists(aFileName)) return false;
  // Absolute, so a name can never start with '-' and be read as an option.
  std::error_code ec;
  const std::string target = std::filesystem::absolute(aFileName, ec).string();
  if (ec) return false;
  // Text files, ".dxf" and ".log" belong in the text editor, and a file the
  // default action cannot open falls back to it; the desktop's opener is the
  // text editor here too, so both roads end in the same start.
  const std::string ext = lumitra::ExtractFileExt(aFileName);
  const bool inTextEditor =
      aIsTextFile || lumitra::SameTextAscii(ext, ".dxf") || lumitra::SameTextAscii(ext, ".log");
  return inTextEditor ? OpenInTextEditor(target) : OpenWithDesktop(target) || OpenInTextEditor(target);
}

bool TCrsFileManager::OpenInTextEditor(const std::string& aFileName) const { return OpenWithDesktop(aFileName); }

void TCrsFileManager::CrsOpenUrL(const std::string& sWeb) { OpenWithDesktop(sWeb); }

std::string TCrsFileManager::ReadLogonUserName() const { return lumitra::LogonUserName(); }

// ---- Primitives ------------------------------------------------------------------------------

bool TCrsFileManager::CrsCreateDir(const std::string& aDir) { return !aDir.empty() && ::mkdir(aDir.c_str(), 0777) == 0; }

bool TCrsFileManager::CrsRemoveDir(const std::string& aDir) { return !aDir.empty() && ::rmdir(aDir.c_str()) == 0; }

std::string TCrsFileManager::CrsGetCurrentDir() const {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? std::string() : p.string();
}

bool TCrsFileManager::CrsSetCurrentDir(const std::string& aDir) { return !aDir.empty() && ::chdir(aDir.c_str()) == 0; }
