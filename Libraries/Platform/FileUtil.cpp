#include "FileUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "Format.h"
#include "ProgramPaths.h"

namespace fs = std::filesystem;

namespace lumitra {

// ---- names -------------------------------------------------------------------

std::string ExtractFileName(const std::string& aPath) {
  const auto slash = aPath.rfind('/');
  return slash == std::string::npos ? aPath : aPath.substr(slash + 1);
}

std::string ExtractFilePath(const std::string& aPath) {
  const auto slash = aPath.rfind('/');
  return slash == std::string::npos ? std::string() : aPath.substr(0, slash + 1);
}

std::string ExtractFileExt(const std::string& aPath) {
  const std::string name = ExtractFileName(aPath);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string IncludeTrailingDelimiter(const std::string& aPath) {
  if (aPath.empty() || aPath.back() == '/') return aPath;
  return aPath + "/";
}

std::string ExcludeTrailingDelimiter(std::string aPath) {
  while (aPath.size() > 1 && aPath.back() == '/') aPath.pop_back();
  return aPath;
}

// ---- existence ---------------------------------------------------------------

bool StatFollow(const std::string& aPath, struct stat& aStat) {
  return !aPath.empty() && ::stat(aPath.c_str(), &aStat) == 0;
}

bool FileExists(const std::string& aPath) {
  struct stat st {};
  return StatFollow(aPath, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& aPath) {
  struct stat st {};
  return StatFollow(aPath, st) && S_ISDIR(st.st_mode);
}

// ---- descriptors ---------------------------------------------------------------

TFd::~TFd() {
  if (FFd >= 0) ::close(FFd);
}

bool TFd::Close() {
  const int fd = std::exchange(FFd, -1);
  return fd < 0 || ::close(fd) == 0;
}

bool ReadFully(int aFd, char* aBuf, std::size_t aCount, int64_t aOffset, std::size_t& aGot) {
  aGot = 0;
  while (aGot < aCount) {
    const ssize_t r =
        ::pread(aFd, aBuf + aGot, aCount - aGot, static_cast<off_t>(aOffset + static_cast<int64_t>(aGot)));
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) break;
    aGot += static_cast<std::size_t>(r);
  }
  return true;
}

bool ReadToEnd(int aFd, std::string& aData) {
  aData.clear();
  struct stat st {};
  // The size is only a hint (a pipe or a growing file reads past it).
  const std::size_t hint = ::fstat(aFd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0
                               ? static_cast<std::size_t>(st.st_size)
                               : 0;
  std::size_t got = 0;
  aData.resize(std::max<std::size_t>(hint + 1, 4096));
  for (;;) {
    if (got == aData.size()) aData.resize(aData.size() * 2);
    const ssize_t r = ::read(aFd, aData.data() + got, aData.size() - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      aData.clear();
      return false;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  aData.resize(got);
  return true;
}

bool ReadWholeFile(const std::string& aPath, std::string& aData) {
  aData.clear();
  TFd fd(::open(aPath.c_str(), O_RDONLY | O_CLOEXEC));
  return fd.Ok() && ReadToEnd(fd.Get(), aData);
}

bool WriteFully(int aFd, const char* aBuf, std::size_t aCount) {
  std::size_t done = 0;
  while (done < aCount) {
    const ssize_t w = ::write(aFd, aBuf + done, aCount - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// ---- whole files replaced ------------------------------------------------------

bool ReplaceFileAtomically(const std::string& aPath, const std::string& aData, const TReplaceFileOptions& aOptions) {
  std::error_code ec;
  std::string target = aPath;
  if (aOptions.FollowLink && fs::is_symlink(aPath, ec)) {
    const fs::path resolved = fs::weakly_canonical(aPath, ec);
    if (!ec) target = resolved.string();
  }

  // A name no other writer uses: the process and a counter, created
  // exclusively (a name left by an earlier process is stepped over).
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = Format("%s.~%d.%u", target.c_str(), static_cast<int>(::getpid()), counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, aOptions.NewFileMode);
    if (fd < 0 && errno != EEXIST) return false;
  }
  TFd file(fd);
  if (!file.Ok()) return false;

  struct stat st {};
  if (aOptions.KeepMode && ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    ::fchmod(file.Get(), st.st_mode & 07777);

  bool ok = WriteFully(file.Get(), aData.data(), aData.size()) && ::fsync(file.Get()) == 0;
  ok = file.Close() && ok;
  if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  if (aOptions.SyncFolder) {
    const std::string folder = fs::path(target).parent_path().string();
    TFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Ok()) ::fsync(dir.Get());
  }
  return true;
}

// ---- folders that deletions never take ---------------------------------------

namespace {

// The resolved name of a path that may not exist yet; the name itself when
// it cannot be resolved.
std::string Canonical(const std::string& aPath) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(fs::absolute(aPath, ec), ec);
  return ec ? ExcludeTrailingDelimiter(aPath) : ExcludeTrailingDelimiter(p.string());
}

// The absolute path with its parent resolved but its last name kept, so a
// symbolic link is judged as itself; false when the place cannot be told.
bool ResolveParent(const std::string& aPath, std::string& aResolved) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(aPath, ec);
  if (ec) return false;
  const std::string p = ExcludeTrailingDelimiter(absolute.lexically_normal().string());
  if (p == "/") {
    aResolved = p;
    return true;
  }
  const std::string parent = ExtractFilePath(p);
  const std::string name = ExtractFileName(p);
  const fs::path cp = fs::weakly_canonical(parent.empty() ? fs::path(".") : fs::path(parent), ec);
  if (ec) return false;
  const std::string resolved = ExcludeTrailingDelimiter(cp.string());
  aResolved = resolved == "/" ? "/" + name : resolved + "/" + name;
  return true;
}

std::vector<std::string> ProtectedFolders() {
  const std::string home = HomeFolder();
  std::vector<std::string> list = {"/",
                                   home,
                                   UserConfigRoot(),
                                   UserDataRoot(),
                                   EnvOr("XDG_CACHE_HOME", home + "/.cache"),
                                   EnvOr("XDG_STATE_HOME", home + "/.local/state")};
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) list.push_back(run);
  static const std::pair<const char*, const char*> kSystemDirs[] = {{"XDG_DATA_DIRS", "/usr/local/share:/usr/share"},
                                                                    {"XDG_CONFIG_DIRS", "/etc/xdg"}};
  for (const auto& [var, fallback] : kSystemDirs) {
    const std::string dirs = EnvOr(var, fallback);
    std::size_t start = 0;
    while (start <= dirs.size()) {
      const std::size_t colon = dirs.find(':', start);
      const std::string d = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      if (!d.empty()) list.push_back(d);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  return list;
}

bool IsProtected(const std::string& aPath, bool aWithWhatItHolds) {
  std::string target;
  if (!ResolveParent(aPath, target)) return true;
  struct stat self {};
  if (::lstat(target.c_str(), &self) != 0) return true;
  if (aWithWhatItHolds && target == "/") return true;
  for (const std::string& p : ProtectedFolders()) {
    const std::string cp = Canonical(p);
    if (cp == target) return true;
    if (aWithWhatItHolds && cp.compare(0, target.size() + 1, target + "/") == 0) return true;
    struct stat st {};
    if (StatFollow(p, st) && st.st_dev == self.st_dev && st.st_ino == self.st_ino) return true;
  }
  return false;
}

}  // namespace

bool IsProtectedFolder(const std::string& aPath) { return IsProtected(aPath, false); }

bool TreeHoldsProtectedFolder(const std::string& aPath) { return IsProtected(aPath, true); }

}  // namespace lumitra
