#pragma once
// Small file-system pieces that the file services share: path names taken
// apart into folder, name and extension ('/' is the path
// delimiter), existence tests, a descriptor that closes itself, whole reads
// and writes that survive interruptions, whole files replaced atomically,
// and the folders that deletions must never take.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumitra {

// ---- names -------------------------------------------------------------------

// The part after the last '/' (all of it when there is none).
std::string ExtractFileName(const std::string& aPath);
// The part up to and including the last '/'; "" when there is none.
std::string ExtractFilePath(const std::string& aPath);
// The extension of the name with its dot, from the name's last '.'; "" when
// the name has none.
std::string ExtractFileExt(const std::string& aPath);
// The path with one trailing '/' added when it has none; "" stays "".
std::string IncludeTrailingDelimiter(const std::string& aPath);
// The path without its trailing '/'s; "/" (and "///") give "/".
std::string ExcludeTrailingDelimiter(std::string aPath);

// ---- existence ---------------------------------------------------------------

// stat() following links; false for an empty path.
bool StatFollow(const std::string& aPath, struct stat& aStat);
// Something that is not a folder exists under the name (links followed).
bool FileExists(const std::string& aPath);
// A folder exists under the name (links followed).
bool DirectoryExists(const std::string& aPath);

// ---- descriptors ---------------------------------------------------------------

// Owns an open descriptor and closes it on every way out.
class TFd {
 public:
  explicit TFd(int aFd) : FFd(aFd) {}
  ~TFd();
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;

  int Get() const { return FFd; }
  bool Ok() const { return FFd >= 0; }
  // Closes now and tells whether the close (and so the last buffered write)
  // succeeded; true when nothing was open.
  bool Close();

 private:
  int FFd;
};

// Reads up to aCount bytes at aOffset into aBuf, retrying interrupted and
// short reads; aGot is what was read (less at the end of the file). False on
// a read error.
bool ReadFully(int aFd, char* aBuf, std::size_t aCount, int64_t aOffset, std::size_t& aGot);
// Writes all aCount bytes at the current position, retrying interrupted and
// short writes; false on a write error.
bool WriteFully(int aFd, const char* aBuf, std::size_t aCount);
// Reads from the current position to the end into aData (replacing what it
// held); false on a read error, aData then empty.
bool ReadToEnd(int aFd, std::string& aData);
// The whole file at aPath into aData; false (aData empty) when it cannot be
// opened or read to its end.
bool ReadWholeFile(const std::string& aPath, std::string& aData);

// ---- whole files replaced ------------------------------------------------------

// How ReplaceFileAtomically writes a file.
struct TReplaceFileOptions {
  mode_t NewFileMode = 0666;  // a new file's permissions (the umask applies)
  bool KeepMode = true;       // a file replaced keeps its permissions instead
  bool FollowLink = true;     // a symbolic link: what it leads to is replaced, not the link
  bool SyncFolder = true;     // the rename itself is made durable too
};

// Replaces aPath by a file holding aData without ever showing a partial
// file: the data goes to a new file beside it (the same file system, so
// the rename is atomic), reaches the disk, and is then renamed over the old
// one. False when any step fails; the old file is then left as it was and
// the new one removed.
bool ReplaceFileAtomically(const std::string& aPath, const std::string& aData,
                           const TReplaceFileOptions& aOptions = {});

// ---- folders that deletions never take ---------------------------------------

// The protected folders are "/", the home folder, the user's XDG folders
// (config, data, cache, state, runtime) and the system's XDG data and config
// folders. A path is judged with its parent resolved and its last name kept,
// so a symbolic link is judged as itself, never as the folder it leads to;
// a folder is the same as a protected one when their resolved names or their
// device and inode agree. A path whose place cannot be told (it cannot be
// resolved or does not exist) counts as protected.

// True when the path is a protected folder. Enough for a walk that checks
// every folder it enters before it empties it.
bool IsProtectedFolder(const std::string& aPath);
// True when the path is a protected folder or holds one at any depth (or is
// "/"): deleting or moving its whole tree would take a protected folder
// with it.
bool TreeHoldsProtectedFolder(const std::string& aPath);

}  // namespace lumitra
