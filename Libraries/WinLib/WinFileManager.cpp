/*
 * Implements a file manager on a POSIX system behind Windows-style calls. It covers program
 * version records in a registry-like store, folder listings, recursive name searches, copying,
 * deletion (inline or on background threads), moving to a trash folder, overwriting before
 * unlinking, attribute, time and size queries, and in-place text replacement. Every deletion first
 * has its root classified by CheckDeleteRoot, then DeleteFolder and ClearFolderAt walk the tree
 * through descriptors opened with O_NOFOLLOW. One stop flag, FStopMultiThread, is shared by those
 * walks and by the threads in FDeletions; the initialise call clears it, while finalising and
 * destruction set it and join those threads. The searches share mFindDirFileName and mFindList,
 * which FindDirFile sets before FindInFolder recurses.
 */
#include "WinFileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>

#include "FileUtil.h"
#include "Format.h"
#include "MakerInfo.h"
#include "ProgramPaths.h"
#include "UserInteraction.h"
#include "Version.h"

using lumitra::TDateTime;
using lumitra::TRegistry;
using lumitra::TRegistryStoreHold;
namespace fs = std::filesystem;

namespace {

// ---- small path helpers ----------------------------------------------------

using lumitra::DirectoryExists;
using lumitra::EnvOr;
using lumitra::ExcludeTrailingDelimiter;
using lumitra::ExtractFileExt;
using lumitra::ExtractFileName;
using lumitra::ExtractFilePath;
using lumitra::FileExists;
using lumitra::IncludeTrailingDelimiter;
using lumitra::ReadFully;
using lumitra::StatFollow;
using lumitra::TFd;
using lumitra::WriteFully;

// Only a dot in the last name component counts as an extension. For "/x/f.txt" and ".bak": the
// name is "f.txt" with its dot at 1, so the base is the first 8-5+1=4 chars, "/x/f", giving
// "/x/f.bak". For "/a.b/c" the whole path is kept and ext is appended. Passing "" strips the
// extension.
std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const std::string name = ExtractFileName(path);
  const auto dot = name.rfind('.');
  const std::string base = dot == std::string::npos ? path : path.substr(0, path.size() - name.size() + dot);
  return base + ext;
}

// Made absolute against the current folder and normalised only lexically, so ".." is folded
// without resolving links; when fs::absolute fails the input is returned unchanged.
std::string ExpandFileName(const std::string& fn) {
  std::error_code ec;
  fs::path p = fs::absolute(fn, ec);
  return ec ? fn : p.lexically_normal().string();
}

// ---- folders the deletions never touch ---------------------------------------

// Deleting, emptying or moving a whole tree is refused when the tree is, or
// holds, a protected folder (lumitra::TreeHoldsProtectedFolder).

void LogRefusal(const char* what, const std::string& path) {
  // The refusal goes only to stderr; callers then return with nothing deleted.
  std::fprintf(stderr, "%s refused for \"%s\": a protected folder\n", what, path.c_str());
}

// ---- deleting without following links -------------------------------------

// Deletes everything inside the open folder `dirFd`. Subfolders are opened
// relative to their parent with O_NOFOLLOW, so a symbolic link met on the
// way (or swapped in meanwhile) is removed as a link, never entered.
// False when the stop request came.
bool ClearFolderAt(int dirFd, const std::atomic<bool>& stop) {
  // All names are read before any entry is removed, so the removals never change the listing while
  // it is still being read.
  std::vector<std::string> names;
  {
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // listed; dirFd stays open for the fstatat and unlinkat calls below. If listing fails, the
    // folder counts as done and the walk goes on.
    const int listFd = ::dup(dirFd);
    if (listFd < 0) return true;
    DIR* d = ::fdopendir(listFd);
    if (!d) {
      ::close(listFd);
      return true;
    }
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  for (const auto& n : names) {
    struct stat st {};
    // An entry that vanished since the listing fails lstat-style fstatat and is skipped.
    if (::fstatat(dirFd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISDIR(st.st_mode)) {
        // If openat fails, for example because the entry became a link after fstatat, its contents
        // are not walked, but removing the entry is still tried.
        const int sub = ::openat(dirFd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
          // A read-only folder cannot lose its entries: clear that first.
          if ((st.st_mode & (S_IRUSR | S_IWUSR | S_IXUSR)) != (S_IRUSR | S_IWUSR | S_IXUSR))
            ::fchmod(sub, st.st_mode | S_IRUSR | S_IWUSR | S_IXUSR);
          const bool goOn = ClearFolderAt(sub, stop);
          ::close(sub);
          // A stop seen deeper in the tree ends every level at once, leaving the remaining entries
          // and their parent folders in place.
          if (!goOn) return false;
        }
        ::unlinkat(dirFd, n.c_str(), AT_REMOVEDIR);  // a failure is ignored
      } else {
        ::unlinkat(dirFd, n.c_str(), 0);
      }
    }
    // The stop flag is checked after each entry, so at most one more entry (with its whole
    // subtree) is removed once a stop is requested.
    if (stop.load()) return false;
  }
  return true;
}

// Missing means nothing to do (absent, not a folder, or a link not leading to a folder); Link
// means a link to a folder; Refused means a protected folder is involved; Folder means a real
// folder to walk.
enum class TDeleteCheck { Missing, Refused, Link, Folder };

// Decides what a deletion of `root` may do.
TDeleteCheck CheckDeleteRoot(const std::string& root, std::string& path) {
  // The trailing delimiter is removed so lstat looks at a link itself rather than at the folder it
  // points to.
  path = ExcludeTrailingDelimiter(root);
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return TDeleteCheck::Missing;
  if (S_ISLNK(st.st_mode)) {
    // The link named with a trailing delimiter means the folder it points
    // to; still, nothing outside is ever cleared through a link.
    return DirectoryExists(path) ? TDeleteCheck::Link : TDeleteCheck::Missing;
  }
  // Plain files and other non-folders are Missing: none of the folder deletions removes a single
  // file.
  if (!S_ISDIR(st.st_mode)) return TDeleteCheck::Missing;
  if (lumitra::TreeHoldsProtectedFolder(path)) return TDeleteCheck::Refused;
  return TDeleteCheck::Folder;
}

// Used both for deleting a tree and for only emptying it; deleteRoot chooses whether the root
// folder goes too.
void DeleteFolder(const std::string& path, bool deleteRoot, const std::atomic<bool>& stop) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  // Owner read, write and search bits are added to the root so its entries can be listed and
  // removed.
  if (::fstat(fd, &st) == 0 && (st.st_mode & (S_IRUSR | S_IWUSR | S_IXUSR)) != (S_IRUSR | S_IWUSR | S_IXUSR))
    ::fchmod(fd, st.st_mode | S_IRUSR | S_IWUSR | S_IXUSR);
  const bool finished = ClearFolderAt(fd, stop);
  ::close(fd);
  // The root is removed only when the walk ran to its end; after a stop, the root and whatever is
  // left stay.
  if (finished && deleteRoot) ::rmdir(path.c_str());
}

// ---- 8-bit text ------------------------------------------------------------

// Upper case of one Windows-1252 byte.
unsigned char Upper1252(unsigned char c) {
  // Bytes outside the cases below come back unchanged, so the result always has the same length as
  // the input.
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // Bytes 0xE0 to 0xFE, except 0xF7, lie 32 above their upper forms, as ASCII letters do; for
  // example 0xE9 becomes 0xC9.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  // Four further bytes map to fixed upper forms; all other bytes are returned as they are.
  switch (c) {
    case 0x9A:
      return 0x8A;
    case 0x9C:
      return 0x8C;
    case 0x9E:
      return 0x8E;
    case 0xFF:
      return 0x9F;
    default:
      return c;
  }
}

// Converted in place byte by byte, so offsets found in the upper-cased text are offsets in the
// original as well.
std::string UpperCase1252(std::string s) {
  for (auto& c : s) c = static_cast<char>(Upper1252(static_cast<unsigned char>(c)));
  return s;
}

// errno must still hold the failing call's code here; the message carries `what` for the catcher.
[[noreturn]] void ThrowErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

// Offset of the first occurrence, -1 when none; throws when the file cannot
// be read.
int64_t ScanFileOffset(const std::string& fn, const std::string& forString, bool caseSensitive) {
  // An empty pattern or name gives -1 without touching the disk; an unopenable or unreadable file
  // throws std::system_error instead.
  if (forString.empty() || fn.empty()) return -1;
  TFd fd(::open(fn.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Ok()) ThrowErrno("Cannot open file \"" + fn + "\"");
  // In case-insensitive mode the pattern and every block go through the same byte map, so the
  // search becomes a plain byte comparison.
  const std::string pattern = caseSensitive ? forString : UpperCase1252(forString);
  const size_t len = pattern.size();
  // A block always holds at least two patterns, so stepping back by the
  // pattern's length still moves forward.
  const size_t block = std::max<size_t>(32768, 2 * len);
  // ReadFully fills the buffer from `offset`; a count below a full block is taken as end of file.
  std::vector<char> buf(block);
  off_t offset = 0;
  for (;;) {
    size_t got = 0;
    if (!ReadFully(fd.Get(), buf.data(), block, offset, got)) ThrowErrno("Cannot read file \"" + fn + "\"");
    const auto n = static_cast<ssize_t>(got);
    if (n == 0) return -1;
    if (!caseSensitive)
      for (ssize_t i = 0; i < n; ++i) buf[i] = static_cast<char>(Upper1252(static_cast<unsigned char>(buf[i])));
    // The block is a run of zero-terminated texts; a hit never spans a zero.
    size_t start = 0;
    const size_t count = static_cast<size_t>(n);
    // Each zero-terminated piece is searched on its own; for example, in "ab\0cd", "bc" is never
    // found because it would cross the zero.
    while (start < count) {
      const void* zero = std::memchr(buf.data() + start, 0, count - start);
      const size_t end = zero ? static_cast<size_t>(static_cast<const char*>(zero) - buf.data()) : count;
      const std::string_view text(buf.data() + start, end - start);
      const size_t hit = text.find(pattern);
      if (hit != std::string_view::npos) return static_cast<int64_t>(offset) + static_cast<int64_t>(start + hit);
      // Skips the zero byte itself; when no zero was found, end equals count and the loop ends.
      start = end + 1;
    }
    // A short block means end of file, so there is nothing further to scan.
    if (count < block) return -1;
    // The next block starts len-1 bytes before this one ended, so a hit cut at the block edge is
    // seen whole next time. For example, with a 32768-byte block and a 5-byte pattern, the next
    // read starts at 32764.
    offset += static_cast<off_t>(count - (len - 1));
  }
}

// ---- file times through the DOS date-time form --------------------------------

// Local time of `t` at two-second resolution; false outside 1980 to 2107.
bool DosLocalTime(std::time_t t, TDateTime& out) {
  // The result is local time, not UTC; a failed conversion counts as out of range.
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return false;
  const int year = tm.tm_year + 1900;
  // 1980 to 2107 is the span of the 7-bit year field (1980 + 127) of the DOS date format.
  if (year < 1980 || year > 2107) return false;
  // Seconds are capped at 59 for a leap second and then made even; for example, 37 becomes 36 and
  // 60 becomes 58.
  return lumitra::TryEncodeDateTime(year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                    std::min(tm.tm_sec, 59) & ~1, 0, out);
}

// The file-system time of a local date-time at two-second resolution; false
// outside 1980 to 2107.
bool DosFileTime(TDateTime d, timespec& ts) {
  lumitra::TDateTimeParts p;
  if (!lumitra::DecodeDateTime(d, p) || p.Year < 1980 || p.Year > 2107) return false;
  // Rounded down to an even second, matching what DosLocalTime produces when reading.
  p.Second &= ~1;
  const std::time_t t = lumitra::LocalPartsToTime(p);
  // A result of -1 is taken as failure; a real time of -1 cannot occur here, since the year is at
  // least 1980.
  if (t == static_cast<std::time_t>(-1)) return false;
  ts.tv_sec = t;
  ts.tv_nsec = 0;
  return true;
}

// Sets only the modification time, to the date with a zero time of day as converted by
// DateTimeToTimePoint; returns false when TryEncodeDate rejects the date.
bool SetMidnight(const std::string& fn, int year, int month, int day) {
  TDateTime d;
  if (!lumitra::TryEncodeDate(year, month, day, d)) return false;
  timespec times[2];
  // UTIME_OMIT leaves the access time as it is; tv_sec is ignored in that case.
  times[0].tv_nsec = UTIME_OMIT;
  times[0].tv_sec = 0;
  const auto tp = lumitra::DateTimeToTimePoint(d);
  times[1].tv_sec = std::chrono::system_clock::to_time_t(tp);
  times[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, fn.c_str(), times, 0) == 0;
}

// ---- trash -----------------------------------------------------------------

std::string UrlEncodePath(const std::string& path) {
  // Letters, digits and "/-_.~" are kept as they are; every other byte becomes %XX in upper-case
  // hex, for example "a b" becomes "a%20b". The result is used in the Path line of a trash
  // information file.
  std::string r;
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
      r += static_cast<char>(c);
    else
      r += lumitra::Format("%%%02X", c);
  }
  return r;
}

// Program identity: is `fn` the running program (or the file it pretends to
// be)?
bool IsProgramFile(const std::string& fn) {
  // Only the running program counts as a program file, since its version is the only one compiled
  // in.
  const std::string program = lumitra::ProgramFileName();
  // The program's own name, as callers mostly pass it: one look at the disk.
  if (fn == program) return FileExists(fn);
  std::error_code ec;
  // fs::equivalent matches another spelling of the same file, such as a hard link or a relative
  // path; any error makes the answer false.
  return FileExists(fn) && fs::equivalent(fn, program, ec) && !ec;
}

// One number of a version text: digits only, within 32 bits.
bool ParseVersionPart(const std::string& s, uint64_t& v) {
  // With at most 10 digits the value stays below 10^10, so the 64-bit sum cannot overflow before
  // the 32-bit check. An empty part rejects texts like "1..2" and "1.".
  if (s.empty() || s.size() > 10) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  // For example, "4294967295" is accepted and "4294967296" is refused.
  return v <= 0xFFFFFFFFull;
}

// Splits on every dot; one bad part fails the whole text, leaving parts partly filled.
bool ParseVersion(const std::string& text, std::vector<uint64_t>& parts) {
  parts.clear();
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    uint64_t v = 0;
    if (!ParseVersionPart(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start), v))
      return false;
    parts.push_back(v);
    if (dot == std::string::npos) return true;
    start = dot + 1;
  }
}

// The record is keyed only by the file name without its extension, so "/opt/a/tool.bin" gives
// "\Software\tool\". Two programs with the same base name share one record.
std::string RecordKey(const std::string& fullExefn) {
  return lumitra::Format("\\Software\\%s\\", ChangeFileExt(ExtractFileName(fullExefn), "").c_str());
}

}  // namespace

// ---- life cycle ------------------------------------------------------------

TWinFileManager::TWinFileManager() : FStopMultiThread(std::make_shared<std::atomic<bool>>(false)) {}

// Setting the flag makes running walks return at their next entry; each thread also holds its own
// reference to the flag.
TWinFileManager::~TWinFileManager() {
  // Normally done by the last release; a thread must never outlive us.
  FStopMultiThread->store(true);
  for (auto& d : FDeletions)
    if (d.Thread.joinable()) d.Thread.join();
}

// Fills the Windows-style version record from uname and resets the lists, the search mode and the
// stop flag so a new session starts clean.
void TWinFileManager::InitialiseDerivedInstance() {
  utsname u{};
  mOSVerInfo = TOSVersionInfo();
  mOSVerInfo.dwPlatformId = VER_PLATFORM_WIN32_NT;
  if (::uname(&u) == 0) {
    unsigned major = 0, minor = 0, build = 0;
    // A kernel release such as "6.5.0-generic" gives major 6, minor 5 and build 0; fields sscanf
    // cannot read stay 0.
    std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
    mOSVerInfo.dwMajorVersion = major;
    mOSVerInfo.dwMinorVersion = minor;
    mOSVerInfo.dwBuildNumber = build;
    // The version text is cut to at most 127 characters.
    mOSVerInfo.szCSDVersion = std::string(u.version).substr(0, 127);
  }
  mExeList.clear();
  mFindList.clear();
  mSystemDir = "/usr/bin";
  mWindowsDir = "/";
  char cwd[PATH_MAX];
  mCurDir = ::getcwd(cwd, sizeof cwd) ? cwd : "";
  // The drives are read from the mount table by the search that walks
  // them (FindDirFile), not at every start.
  mDrvList.clear();
  mSearchAllDrives = false;
  // Cleared so deletions started after a finalise are not stopped at once.
  FStopMultiThread->store(false);
}

// Once the flag is set, joined threads may leave their trees half deleted; the list is emptied
// only after every thread has been joined.
void TWinFileManager::FinaliseDerivedInstance() {
  mExeList.clear();
  mDrvList.clear();
  mFindList.clear();
  FStopMultiThread->store(true);
  for (auto& d : FDeletions)
    if (d.Thread.joinable()) d.Thread.join();
  FDeletions.clear();
}

// ---- version text and program record ------------------------------------------

bool TWinFileManager::GetTheFileVersion(const std::string& fn, int& Major, int& Minor, int& Release, int& Build) {
  // All four numbers come from compiled-in constants and stay 0, with false returned, for any file
  // that is not the running program.
  Major = Minor = Release = Build = 0;
  if (!IsProgramFile(fn)) return false;
  Major = lumitra::VersionMajor;
  Minor = lumitra::VersionMinor;
  Release = lumitra::VersionRelease;
  Build = lumitra::VersionBuild;
  return true;
}

bool TWinFileManager::GetTheFileVersion(const std::string& fn, std::string& Vers) {
  Vers.clear();
  if (!FileExists(fn)) return false;
  if (IsProgramFile(fn)) {
    Vers = lumitra::FileVersionText;
    if (!Vers.empty()) return true;
    int a, b, c, d;
    const bool ok = GetTheFileVersion(fn, a, b, c, d);
    Vers = lumitra::Format("%d.%d.%d.%d", a, b, c, d);
    return ok;
  }
  return false;
}

// Parts are compared as numbers, so "1.10" is greater than "1.9"; the shorter list is padded with
// zeros, so "1.2" equals "1.2.0". Unparsable text on either side gives false.
bool TWinFileManager::Version_A_GreaterThan_B(const std::string& verA, const std::string& verB) {
  std::vector<uint64_t> a, b;
  if (!ParseVersion(verA, a) || !ParseVersion(verB, b)) return false;
  const size_t n = std::max(a.size(), b.size());
  a.resize(n, 0);
  b.resize(n, 0);
  // std::vector compares lexicographically, which gives part-by-part version order once both lists
  // are the same length.
  return a > b;
}

// For a file that is not the running program, the version text stays empty and the numbers stay 0.
TRegExeInfo TWinFileManager::GetTRegExeInfo(const std::string& fullExefn) {
  TRegExeInfo info;
  info.rFullFileName = ExpandFileName(fullExefn);
  GetTheFileVersion(fullExefn, info.rVersion);
  info.rAuthor = lumitra::MakerName;
  info.rAuthorEmail = lumitra::MakerEmail;
  info.rAuthorWeb = lumitra::MakerWeb;
  info.rLastRunTime = lumitra::Now();
  int a, b, c, d;
  GetTheFileVersion(fullExefn, a, b, c, d);
  info.rVerMajor = a;
  info.rVerMinor = b;
  info.rVerRelease = c;
  info.rVerBuild = d;
  return info;
}

// The record is reset first, so fields absent from the store keep their defaults.
bool TWinFileManager::ReadRegExeInfo(const std::string& fullExefn, TRegExeInfo& aExeInfo) {
  aExeInfo = TRegExeInfo();
  TRegistry reg(HKEY_CURRENT_USER);
  if (!reg.OpenKey(RecordKey(fullExefn), true)) return false;
  aExeInfo.rFullFileName = reg.ReadString("rFullFileName");
  aExeInfo.rVersion = reg.ReadString("rVersion");
  aExeInfo.rAuthor = reg.ReadString("rAuthor");
  aExeInfo.rAuthorEmail = reg.ReadString("rAuthorEmail");
  aExeInfo.rAuthorWeb = reg.ReadString("rAuthorWeb");
  if (reg.ValueExists("rLastRunTime")) aExeInfo.rLastRunTime = reg.ReadDateTime("rLastRunTime");
  // The four version numbers are read only when rVerMajor exists.
  if (reg.ValueExists("rVerMajor")) {
    aExeInfo.rVerMajor = reg.ReadInteger("rVerMajor");
    aExeInfo.rVerMinor = reg.ReadInteger("rVerMinor");
    aExeInfo.rVerRelease = reg.ReadInteger("rVerRelease");
    aExeInfo.rVerBuild = reg.ReadInteger("rVerBuild");
  }
  // A record counts as present only when it has a non-empty full file name.
  return !aExeInfo.rFullFileName.empty();
}

bool TWinFileManager::WriteRegExeInfo(const std::string& fullExefn, TRegExeInfo aExeInfo) {
  // Any version numbers the caller passed are replaced by those of the file itself.
  if (!FileExists(fullExefn)) return false;
  int a, b, c, d;
  GetTheFileVersion(fullExefn, a, b, c, d);
  aExeInfo.rVerMajor = a;
  aExeInfo.rVerMinor = b;
  aExeInfo.rVerRelease = c;
  aExeInfo.rVerBuild = d;
  // One read and at most one write of the store for the whole record.
  TRegistryStoreHold hold(HKEY_CURRENT_USER);
  TRegistry reg(HKEY_CURRENT_USER);
  if (!reg.OpenKey(RecordKey(fullExefn), true)) return false;
  TRegExeInfo stored;
  // The existing record is read under the same store hold, before anything is written.
  const bool haveStored = ReadRegExeInfo(fullExefn, stored);
  const bool notOlder = aExeInfo.rVerMajor >= stored.rVerMajor && aExeInfo.rVerMinor >= stored.rVerMinor &&
                        aExeInfo.rVerRelease >= stored.rVerRelease && aExeInfo.rVerBuild >= stored.rVerBuild;
  const bool notEarlier = !(aExeInfo.rLastRunTime < stored.rLastRunTime);
  if (haveStored && !notOlder && !notEarlier) return false;
  reg.WriteString("rFullFileName", aExeInfo.rFullFileName);
  reg.WriteString("rVersion", aExeInfo.rVersion);
  reg.WriteString("rAuthor", aExeInfo.rAuthor);
  reg.WriteString("rAuthorEmail", aExeInfo.rAuthorEmail);
  reg.WriteString("rAuthorWeb", aExeInfo.rAuthorWeb);
  reg.WriteDateTime("rLastRunTime", aExeInfo.rLastRunTime);
  reg.WriteInteger("rVerMajor", aExeInfo.rVerMajor);
  reg.WriteInteger("rVerMinor", aExeInfo.rVerMinor);
  reg.WriteInteger("rVerRelease", aExeInfo.rVerRelease);
  reg.WriteInteger("rVerBuild", aExeInfo.rVerBuild);
  // The result is whether the held store was committed.
  return hold.Commit();
}

// False when the file or its record is missing, or when the file has no version text (only the
// running program has one).
bool TWinFileManager::NewerThanRegisteredVersion(const std::string& fullExefn) {
  if (!FileExists(fullExefn)) return false;
  TRegExeInfo stored;
  if (!ReadRegExeInfo(fullExefn, stored)) return false;
  std::string vers;
  GetTheFileVersion(fullExefn, vers);
  if (vers.empty()) return false;
  return Version_A_GreaterThan_B(vers, stored.rVersion);
}

// The folder is created when missing; the path is returned even if creating it failed.
std::string TWinFileManager::GetUserAppRoot() {
  const std::string root = IncludeTrailingDelimiter(lumitra::UserConfigRoot()) + lumitra::ProgramName() + "/";
  if (!DirectoryExists(root)) CreateDirEx(root);
  return root;
}

// Parents are created first, recursively; mkdir failures are ignored, and mode 0777 is narrowed by
// the umask.
void TWinFileManager::CreateDirEx(const std::string& sDir) {
  const std::string dir = ExcludeTrailingDelimiter(sDir);
  if (dir.empty() || DirectoryExists(dir)) return;
  // For "/a/b/c/" the parent is "/a/b"; when the parent equals the folder or is empty, the
  // recursion stops.
  const std::string parent = ExcludeTrailingDelimiter(ExtractFilePath(dir));
  // A name without a folder part (or the root) ends the recursion.
  if (!parent.empty() && parent != dir && !DirectoryExists(parent)) CreateDirEx(parent);
  ::mkdir(dir.c_str(), 0777);
}

// ---- listings and search ------------------------------------------------------

void TWinFileManager::GetFilesInDirectory(const std::string& aDir, std::vector<std::string>& FilesList) {
  GetFilesInDirectory(aDir, FilesList, nullptr);
}

void TWinFileManager::GetFilesInDirectory(const std::string& aDir, std::vector<std::string>& FilesList,
                                          const std::vector<std::string>* ValidExtensions) {
  FilesList.clear();
  if (!DirectoryExists(aDir)) return;
  const std::string dir = IncludeTrailingDelimiter(aDir);
  TSearchRec sr;
  for (int r = FindFirstInDir(dir, lumitra::kAttrAnyFile, sr); r == 0; r = FindNextInDir(sr)) {
    // Names starting with '.' are skipped, so hidden files go as well as "." and "..", and folders
    // are never listed.
    if (sr.Name.empty() || sr.Name[0] == '.' || (sr.Attr & lumitra::kAttrDirectory)) continue;
    if (ValidExtensions) {
      const std::string ext = ExtractFileExt(sr.Name);
      // The extension is compared as ExtractFileExt returns it, ignoring ASCII case, so the list
      // entries must be written in that same form.
      if (std::none_of(ValidExtensions->begin(), ValidExtensions->end(),
                       [&](const std::string& e) { return lumitra::SameTextAscii(e, ext); }))
        continue;
    }
    // Entries are full paths, built from the folder with a trailing delimiter.
    FilesList.push_back(dir + sr.Name);
  }
  FindCloseInDir(sr);
}

// Lists only folders, skipping those whose names start with '.'; each entry is a full path without
// a trailing delimiter.
void TWinFileManager::GetFoldersInDirectory(const std::string& aDir, std::vector<std::string>& FoldersList) {
  FoldersList.clear();
  if (!DirectoryExists(aDir)) return;
  const std::string dir = IncludeTrailingDelimiter(aDir);
  TSearchRec sr;
  for (int r = FindFirstInDir(dir, lumitra::kAttrAnyFile, sr); r == 0; r = FindNextInDir(sr)) {
    if (sr.Name.empty() || sr.Name[0] == '.' || !(sr.Attr & lumitra::kAttrDirectory)) continue;
    FoldersList.push_back(dir + sr.Name);
  }
  FindCloseInDir(sr);
}

// Fills mFindList with every entry whose name equals mFindDirFileName, ignoring ASCII case; device
// is read only when sameDeviceOnly is true.
void TWinFileManager::FindInFolder(const std::string& folder, bool sameDeviceOnly, uint64_t device) {
  const std::string dir = IncludeTrailingDelimiter(folder);
  std::vector<std::string> subFolders;
  TSearchRec sr;
  for (int r = FindFirstInDir(dir, lumitra::kAttrAnyFile, sr); r == 0; r = FindNextInDir(sr)) {
    if (sr.Name.empty() || sr.Name[0] == '.') continue;
    const bool isDir = (sr.Attr & lumitra::kAttrDirectory) != 0;
    if (lumitra::SameTextAscii(sr.Name, mFindDirFileName)) {
      // A matching folder is reported with a trailing '/' and is not searched inside.
      mFindList.push_back(dir + sr.Name + (isDir ? "/" : ""));
      continue;
    }
    // Links are never entered: a link back up the tree would never end.
    if (isDir && !(sr.Attr & lumitra::kAttrSymLink)) subFolders.push_back(dir + sr.Name);
  }
  FindCloseInDir(sr);
  // Subfolders are walked only after this listing is closed, so just one search handle is open at
  // any time.
  for (const auto& sub : subFolders) {
    // Subfolders on another device are skipped, so the walk stays on one file system.
    if (sameDeviceOnly) {
      struct stat st {};
      if (::lstat(sub.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_dev) != device) continue;
    }
    FindInFolder(sub, sameDeviceOnly, device);
  }
}

// The name and the list are reset before the empty check, so an empty name leaves an empty list
// and returns 0.
int TWinFileManager::FindDirFile(const std::string& root, const std::string& findName) {
  mFindDirFileName = lumitra::UpperCaseAscii(findName);
  mFindList.clear();
  // The result is the number of matches, which are kept in mFindList.
  if (findName.empty()) return 0;
  lumitra::TBusyCursor busy;
  if (DirectoryExists(root)) FindInFolder(root, false, 0);
  return static_cast<int>(mFindList.size());
}

int TWinFileManager::FindDirFile(const std::string& findName) {
  mFindDirFileName = lumitra::UpperCaseAscii(findName);
  mFindList.clear();
  if (findName.empty()) return 0;
  lumitra::TBusyCursor busy;
  // The drive list is read again on every call; mSearchAllDrives chooses all drives or only fixed
  // ones.
  if (mSearchAllDrives)
    EnumerateAllDrives(mDrvList);
  else
    EnumerateFixedDrives(mDrvList);
  // Each drive is walked only on its own device, so a mount below it is searched only if it is a
  // listed drive itself.
  for (const auto& drive : mDrvList) {
    struct stat st {};
    if (::stat(drive.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    FindInFolder(drive, true, static_cast<uint64_t>(st.st_dev));
  }
  return static_cast<int>(mFindList.size());
}

// ---- copying ------------------------------------------------------------------

namespace {

// Follows links on both sides; the same device and inode means the same file.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return StatFollow(a, sa) && StatFollow(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Copies in blocks of `blockSize` until a read returns less than a block.
bool CopyContent(const std::string& frFn, const std::string& toFn, size_t blockSize) {
  // Mode bits of the new file come from the source's permission bits, narrowed by the umask; an
  // existing target is truncated.
  TFd in(::open(frFn.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.Ok()) return false;
  struct stat st {};
  // Folders cannot be copied as content.
  if (::fstat(in.Get(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  TFd out(::open(toFn.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777));
  if (!out.Ok()) return false;
  std::vector<char> buf(blockSize);
  for (;;) {
    const ssize_t n = ::read(in.Get(), buf.data(), blockSize);
    // A read interrupted by a signal is retried; any other error fails the copy.
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n > 0 && !WriteFully(out.Get(), buf.data(), static_cast<size_t>(n))) return false;
    // The loop ends only at end of file (a read of 0), not at the first short read.
    if (n == 0) break;
  }
  // An error reported on close fails the copy as well.
  return out.Close();
}

}  // namespace

bool TWinFileManager::CopyFile(const std::string& frFn, const std::string& toFn) {
  // Deleting the target first would delete the source when both are one.
  if (!FileExists(frFn) || toFn.empty() || SameFile(frFn, toFn)) return false;
  ::unlink(toFn.c_str());
  // Because the target was unlinked first, the copy is a new file, so a link or a hard-linked file
  // at the target name is replaced rather than written through.
  return CopyContent(frFn, toFn, 65536);
}

bool TWinFileManager::CopyFile_Stream(const std::string& frFn, const std::string& toFn) {
  if (!FileExists(frFn) || toFn.empty() || SameFile(frFn, toFn)) return false;
  CopyContent(frFn, toFn, 65536);
  // The result is whether the target exists afterwards, not whether the content copy succeeded.
  return FileExists(toFn);
}

bool TWinFileManager::CopyFile_API(const std::string& frFn, const std::string& toFn) {
  if (!FileExists(frFn) || toFn.empty() || SameFile(frFn, toFn)) return false;
  // The target path is made absolute and copied in 8 KiB blocks; it is not unlinked first, so an
  // existing target is truncated and overwritten in place.
  return CopyContent(frFn, ExpandFileName(toFn), 8192);
}

// ---- deleting and moving --------------------------------------------------------

bool TWinFileManager::DelFile(const std::string& fn) {
  // lstat makes a link count as itself, so a link is removed and never its target; folders and
  // empty names give false.
  struct stat st {};
  if (fn.empty() || ::lstat(fn.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(fn.c_str()) == 0;
}

// A link to a folder is removed as a link; a real folder is deleted with its root and stops early
// if FStopMultiThread is set meanwhile.
void TWinFileManager::DelDir(const std::string& delRoot) {
  std::string path;
  switch (CheckDeleteRoot(delRoot, path)) {
    case TDeleteCheck::Missing:
      return;
    case TDeleteCheck::Refused:
      LogRefusal("DelDir", delRoot);
      return;
    case TDeleteCheck::Link:
      ::unlink(path.c_str());
      return;
    case TDeleteCheck::Folder:
      DeleteFolder(path, true, *FStopMultiThread);
      return;
  }
}

// Empties the folder but keeps it; a link is left alone.
void TWinFileManager::ClearDir(const std::string& aRoot) {
  std::string path;
  switch (CheckDeleteRoot(aRoot, path)) {
    case TDeleteCheck::Missing:
    case TDeleteCheck::Link:  // clearing through a link would reach outside
      return;
    case TDeleteCheck::Refused:
      LogRefusal("ClearDir", aRoot);
      return;
    case TDeleteCheck::Folder:
      DeleteFolder(path, false, *FStopMultiThread);
      return;
  }
}

// The result says whether the root is gone afterwards, not whether every entry was removed.
bool TWinFileManager::DelTree(const std::string& delRoot) {
  std::string path;
  switch (CheckDeleteRoot(delRoot, path)) {
    case TDeleteCheck::Missing:
      return false;
    case TDeleteCheck::Refused:
      LogRefusal("DelTree", delRoot);
      return false;
    case TDeleteCheck::Link:
      return ::unlink(path.c_str()) == 0;
    case TDeleteCheck::Folder: {
      // A flag that is never set, so this deletion cannot be cut short by a stop request.
      static const std::atomic<bool> never{false};
      DeleteFolder(path, true, never);
      struct stat st {};
      return ::lstat(path.c_str(), &st) != 0;
    }
  }
  // Reached only if the check holds a value outside the enum.
  return false;
}

void TWinFileManager::DelDir_MultiThread(const std::string& delRoot) {
  // Finished deletions are collected here, so the list stays short.
  for (auto it = FDeletions.begin(); it != FDeletions.end();) {
    // Done is set as a thread's last step, so joining it here returns at once.
    if (it->Done->load()) {
      it->Thread.join();
      it = FDeletions.erase(it);
    } else {
      ++it;
    }
  }
  // The checks (and their environment reads) run here, on the caller's
  // thread; the thread itself only deletes.
  std::string path;
  // A missing root gives no thread, and a refused root is only logged.
  const TDeleteCheck check = CheckDeleteRoot(delRoot, path);
  if (check == TDeleteCheck::Missing) return;
  if (check == TDeleteCheck::Refused) {
    LogRefusal("DelDir_MultiThread", delRoot);
    return;
  }
  // The flag is shared by every thread, so clearing it here also clears it for deletions still
  // running.
  FStopMultiThread->store(false);
  TBackgroundDeletion job;
  job.Done = std::make_shared<std::atomic<bool>>(false);
  // The thread holds its own copies of the path and of both shared flags, so it does not depend on
  // this list entry or on the caller's strings.
  job.Thread = std::thread([path, isLink = check == TDeleteCheck::Link, stop = FStopMultiThread, done = job.Done]() {
    if (isLink)
      ::unlink(path.c_str());
    else
      DeleteFolder(path, true, *stop);
    done->store(true);
  });
  // The entry keeps the thread joinable until it is reaped, waited for or joined on shutdown.
  FDeletions.push_back(std::move(job));
}

// The stop flag is not set, so every running deletion is waited for until it finishes.
void TWinFileManager::WaitForBackgroundDeletions() {
  for (auto& d : FDeletions)
    if (d.Thread.joinable()) d.Thread.join();
  FDeletions.clear();
}

// Moves the entry into the trash layout of a "files" and an "info" folder under the user data
// root, writing the information file that records where it came from.
bool TWinFileManager::TrashFile(const std::string& aFullFn) {
  const std::string src = ExcludeTrailingDelimiter(ExpandFileName(aFullFn));
  struct stat st {};
  if (src.empty() || ::lstat(src.c_str(), &st) != 0) return false;
  // Only folders are checked against the protected list; a single file is always moved.
  if (S_ISDIR(st.st_mode) && lumitra::TreeHoldsProtectedFolder(src)) {
    LogRefusal("TrashFile", aFullFn);
    return false;
  }
  // Both subfolders are created on demand; failures show up later, when opening the information
  // file or renaming.
  const std::string trash = IncludeTrailingDelimiter(lumitra::UserDataRoot()) + "Trash/";
  CreateDirEx(trash + "files");
  CreateDirEx(trash + "info");
  const std::string base = ExtractFileName(src);
  // Reserve a name by creating its information file exclusively.
  for (int i = 1; i < 10000; ++i) {
    // Candidate names are "x", then "x.2" up to "x.9999"; if all are taken, the call fails.
    const std::string name = i == 1 ? base : lumitra::Format("%s.%d", base.c_str(), i);
    const std::string infoFn = trash + "info/" + name + ".trashinfo";
    // O_EXCL makes creating the information file reserve the name, so two callers never get the
    // same name.
    TFd info(::open(infoFn.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!info.Ok()) {
      if (errno == EEXIST) continue;
      return false;
    }
    struct stat existing {};
    // An entry in files/ that has no information file still occupies the name, so the reservation
    // is undone and the next name is tried.
    if (::lstat((trash + "files/" + name).c_str(), &existing) == 0) {
      ::unlink(infoFn.c_str());
      continue;
    }
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // The deletion date is local time, written as YYYY-MM-DDThh:mm:ss.
    const std::string text = lumitra::Format("[Trash Info]\nPath=%s\nDeletionDate=%04d-%02d-%02dT%02d:%02d:%02d\n",
                                             UrlEncodePath(src).c_str(), tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                             tm.tm_hour, tm.tm_min, tm.tm_sec);
    // rename cannot move across file systems; on any failure the reserved information file is
    // removed again.
    if (!WriteFully(info.Get(), text.data(), text.size()) ||
        ::rename(src.c_str(), (trash + "files/" + name).c_str()) != 0) {
      // Another file system (a move would have to copy) or no permission.
      ::unlink(infoFn.c_str());
      return false;
    }
    return true;
  }
  return false;
}

// Moves the entry into dirTrashTo under its own name; no information file is written.
bool TWinFileManager::TrashFile(const std::string& aFullFn, const std::string& dirTrashTo) {
  const std::string src = ExcludeTrailingDelimiter(ExpandFileName(aFullFn));
  const std::string dst = ExcludeTrailingDelimiter(ExpandFileName(dirTrashTo));
  // Paths are compared ignoring ASCII case after expansion, so trashing a folder into itself is
  // refused.
  if (src.empty() || dst.empty() || lumitra::SameTextAscii(src, dst)) return false;
  struct stat st {};
  if (::lstat(src.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode) && lumitra::TreeHoldsProtectedFolder(src)) {
    LogRefusal("TrashFile", aFullFn);
    return false;
  }
  CreateDirEx(dst);
  return ::rename(src.c_str(), (dst + "/" + ExtractFileName(src)).c_str()) == 0;
}

void TWinFileManager::WipeFile(const std::string& fn) {
  // O_NOFOLLOW makes opening a link fail; every failure throws std::system_error.
  TFd fd(::open(fn.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.Ok()) ThrowErrno("Cannot open file \"" + fn + "\"");
  // The non-blocking lock fails at once if another process holds a flock on the file.
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) ThrowErrno("Cannot lock file \"" + fn + "\"");
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) ThrowErrno("Cannot read file \"" + fn + "\"");
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  std::random_device seed;
  // Each pass fills one 4 KiB buffer with new random bytes and repeats it across the whole file.
  std::mt19937 rng(seed());
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<char> buf(4096);
  for (int pass = 0; pass < 3; ++pass) {
    for (auto& c : buf) c = static_cast<char>(byte(rng));
    if (::lseek(fd.Get(), 0, SEEK_SET) != 0) ThrowErrno("Cannot seek in file \"" + fn + "\"");
    // Exactly the original size is written, so the file never grows.
    for (uint64_t done = 0; done < size;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), size - done));
      if (!WriteFully(fd.Get(), buf.data(), n)) ThrowErrno("Cannot write file \"" + fn + "\"");
      done += n;
    }
    // Each pass is flushed with fsync before the next one starts.
    if (::fsync(fd.Get()) != 0) ThrowErrno("Cannot flush file \"" + fn + "\"");
  }
  // The descriptor is closed before the name is removed.
  fd.Close();
  if (::unlink(fn.c_str()) != 0) ThrowErrno("Cannot delete file \"" + fn + "\"");
}

bool TWinFileManager::WipeFileEx(const std::string& fn) {
  if (!FileExists(fn)) return false;
  // The owner write bit is added, and a running program with this name is closed, before wiping;
  // WipeFile may still throw.
  SetFileAttrs(fn, faNotReadOnly);
  if (ExeFileIsRunning(fn, true)) CloseApplicationByFileName(fn);
  WipeFile(fn);
  return true;
}

// Always false: nothing is ever registered to run once.
bool TWinFileManager::RunOnce(const std::string&) { return false; }

// ---- attributes, times and sizes -----------------------------------------------

void TWinFileManager::SetFileAttrs(const std::string& fn, TFileAttr fa) {
  // Follows links; the mode is masked with 07777, which keeps permission and special bits and
  // drops the file type.
  struct stat st {};
  if (!StatFollow(fn, st)) return;
  switch (fa) {
    case faReadOnly:
      ::chmod(fn.c_str(), st.st_mode & 07777 & ~(S_IWUSR | S_IWGRP | S_IWOTH));
      break;
    // Read-only clears every write bit, but making a file writable adds back only the owner's
    // write bit.
    case faNotReadOnly:
      ::chmod(fn.c_str(), (st.st_mode & 07777) | S_IWUSR);
      break;
    // Hidden here means a name starting with '.', so these attributes do nothing.
    case faHiden:
    case faNotHiden:
      // Hidden is a matter of the name here; renaming is not an attribute
      // change.
      break;
  }
}

// Hidden means the final name starts with '.', and the file must exist.
bool TWinFileManager::FileHidden(const std::string& fn) {
  const std::string name = ExtractFileName(fn);
  return FileExists(fn) && !name.empty() && name[0] == '.';
}

bool TWinFileManager::DirectoryHidden(const std::string& cDirectory) {
  // The trailing delimiter is stripped first, so "/a/.b/" is judged by ".b"; "." and ".." never
  // count as hidden.
  const std::string dir = ExcludeTrailingDelimiter(cDirectory);
  if (!DirectoryExists(dir)) return false;
  const std::string name = ExtractFileName(dir);
  return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

// With aIncludeParent true, each ancestor of the absolute path is checked up to but not including
// "/". For example, "/home/u/.cfg/x" is hidden because of ".cfg".
bool TWinFileManager::DirectoryHidden(const std::string& cDirectory, bool aIncludeParent) {
  if (!DirectoryExists(cDirectory)) return false;
  if (DirectoryHidden(cDirectory)) return true;
  if (!aIncludeParent) return false;
  std::string dir = ExcludeTrailingDelimiter(ExpandFileName(cDirectory));
  // A root path "/" gives a size of 1 and skips the walk.
  while (dir.size() > 1) {
    dir = ExcludeTrailingDelimiter(ExtractFilePath(dir));
    if (dir.empty() || dir == "/") break;
    if (DirectoryHidden(dir)) return true;
  }
  return false;
}

bool TWinFileManager::GetFileVariedTime(const std::string& fn, TDateTime& aCreate, TDateTime& LastAccess,
                                        TDateTime& LastWrite) {
  // Reading times needs neither write access nor a copy of a file in use.
  if (!FileExists(fn)) return false;
  // The birth time is requested, but file systems that lack it leave STATX_BTIME out of the mask.
  struct statx sx {};
  if (::statx(AT_FDCWD, fn.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  TDateTime d;
  // Each output is changed only when its time lies in the DOS range; the call still returns true
  // if none was set.
  if ((sx.stx_mask & STATX_BTIME) && DosLocalTime(static_cast<std::time_t>(sx.stx_btime.tv_sec), d)) aCreate = d;
  if (DosLocalTime(static_cast<std::time_t>(sx.stx_atime.tv_sec), d)) LastAccess = d;
  if (DosLocalTime(static_cast<std::time_t>(sx.stx_mtime.tv_sec), d)) LastWrite = d;
  return true;
}

// The creation time is ignored; a time of 0 or less leaves that time as it is.
bool TWinFileManager::SetFileVariedTime(const std::string& fn, TDateTime, TDateTime LastAccess, TDateTime LastWrite) {
  if (!FileExists(fn)) return false;
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = 0;
  times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
  // An out-of-range time fails the whole call before anything on disk changes.
  if (LastAccess > 0 && !DosFileTime(LastAccess, times[0])) return false;
  if (LastWrite > 0 && !DosFileTime(LastWrite, times[1])) return false;
  return ::utimensat(AT_FDCWD, fn.c_str(), times, 0) == 0;
}

// The result of setting the time is not reported.
void TWinFileManager::ChangeFileWriteTime(const std::string& fn, int year, int month, int day) {
  if (FileExists(fn)) SetMidnight(fn, year, month, day);
}

// Does nothing; the parameters are left unnamed.
void TWinFileManager::ChangeFileBuiltTime(const std::string&, int, int, int) {
  // The birth time of a file cannot be set on this platform.
}

// Only the low 32 bits are kept: a 5 GiB file (5368709120 bytes) gives 1073741824. Folders and
// missing files give 0.
uint32_t TWinFileManager::GetTheFileSize(const std::string& fn) {
  struct stat st {};
  if (!StatFollow(fn, st) || S_ISDIR(st.st_mode)) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) & 0xFFFFFFFFu);
}

// Same truncated size, but opening the file requires read permission, so an unreadable file gives
// 0.
uint32_t TWinFileManager::FileSizeByte(const std::string& fn) {
  if (!FileExists(fn)) return 0;
  TFd fd(::open(fn.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!fd.Ok() || ::fstat(fd.Get(), &st) != 0) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) & 0xFFFFFFFFu);
}

// ---- text in files -------------------------------------------------------------

int TWinFileManager::ScanFile(const std::string& fn, const std::string& forString, bool caseSensitive) {
  // Offsets beyond INT_MAX give -1, like no hit at all; read errors propagate as
  // std::system_error.
  const int64_t p = ScanFileOffset(fn, forString, caseSensitive);
  return p > INT_MAX ? -1 : static_cast<int>(p);
}

// Replaces only the first occurrence, in place; every read or open error gives false.
bool TWinFileManager::ReplaceStringInFile(const std::string& fn, const std::string& forString,
                                          const std::string& aToString, bool caseSensitive) {
  if (!FileExists(fn)) return false;
  int64_t p;
  try {
    p = ScanFileOffset(fn, forString, caseSensitive);
  } catch (const std::system_error&) {
    return false;
  }
  if (p < 0) return false;
  // Never past the found text: a longer replacement would overwrite what
  // follows it.
  const size_t n = std::min(aToString.size(), forString.size());
  // No O_TRUNC, so the rest of the file stays as it is; a shorter replacement leaves the tail of
  // the old text, for example "abcdef" with "ab" replaced by "xy" becomes "xycdef".
  TFd fd(::open(fn.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd.Ok()) return false;
  size_t done = 0;
  // pwrite at an explicit offset is repeated until every byte is written, retrying after signal
  // interruptions.
  while (done < n) {
    const ssize_t w =
        ::pwrite(fd.Get(), aToString.data() + done, n - done, static_cast<off_t>(p) + static_cast<off_t>(done));
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return fd.Close();
}

// ---- paths and helpers ----------------------------------------------------------

std::string TWinFileManager::GetTempDirectory() { return IncludeTrailingDelimiter(EnvOr("TMPDIR", "/tmp")); }

// There are no short names here: an existing path comes back unchanged and a missing one comes
// back as an empty string.
std::string TWinFileManager::GetTheShortPathName(const std::string& fullPath) {
  struct stat st {};
  return StatFollow(fullPath, st) ? fullPath : std::string();
}

std::string TWinFileManager::GetOriginalNameOfShortCut(const std::string& aFullShourtCutFileName) {
  // The extension is compared ignoring ASCII case; a ".lnk" name gives an empty string and any
  // other name gives the message text.
  if (lumitra::SameTextAscii(ExtractFileExt(aFullShourtCutFileName), ".LNK")) return std::string();
  return "Not a valid shortcut file!";
}

// A byte copy of the given memory; a null pointer or a size of 0 or less gives an empty vector.
std::vector<uint8_t> TWinFileManager::TransformSetToStream(const void* tar, int size) {
  if (!tar || size <= 0) return {};
  const auto* p = static_cast<const uint8_t*>(tar);
  return std::vector<uint8_t>(p, p + size);
}

void TWinFileManager::TransformStreamToSet(void* tar, const std::vector<uint8_t>& AStream, int size) {
  if (!tar || size <= 0) return;
  // At most `size` bytes and at most the stream's length are copied; the rest of the target stays
  // untouched.
  const size_t n = std::min(AStream.size(), static_cast<size_t>(size));
  if (n) std::memcpy(tar, AStream.data(), n);
}

// A null list counts as empty.
bool TWinFileManager::IsEmpty(const std::vector<std::string>* list) { return !list || list->empty(); }
