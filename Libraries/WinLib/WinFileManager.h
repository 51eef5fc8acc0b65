#pragma once
// The Windows file service: the program's version text and registry record,
// the user's application folder, folder chains, listings and name searches,
// copies, deletions (also on a background thread), the trash, file
// attributes, times and sizes, finding and overwriting text in a file, and
// the machine-facing queries (drives, processes, memory, processor, users).
// It is created first and released last of all library services, and keeps
// its own shared instance and counter beside those of its base, the
// registry service.
//
// Platform notes:
// - A drive is a mount point here, named by its path ("/", "/home"); a
//   drive's root is that path. The fixed drives are the root file system and
//   the mounted, non-removable block devices.
// - The read-only attribute is the absence of every write permission bit;
//   the hidden attribute is a name beginning with '.', so it cannot be set or
//   cleared without renaming and SetFileAttrs leaves it alone.
// - A file's creation time is its birth time where the file system records
//   one; it cannot be set.
// - The trash is the desktop's trash folder ($XDG_DATA_HOME/Trash).
// - Deleting folders never follows a symbolic link (a link is removed, its
//   target is left alone) and refuses "/", the home folder, the XDG base
//   folders and every folder above them.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DateTime.h"
#include "WinRegistryManager.h"

// The program record kept in the user's registry under
// "\Software\<program name>\" of HKEY_CURRENT_USER.
struct TRegExeInfo {
  std::string rFullFileName;
  std::string rVersion;
  std::string rAuthor;
  std::string rAuthorEmail;
  std::string rAuthorWeb;
  lumitra::TDateTime rLastRunTime = 0;
  int32_t rVerMajor = 0;
  int32_t rVerMinor = 0;
  int32_t rVerRelease = 0;
  int32_t rVerBuild = 0;
};

enum TFileAttr { faReadOnly, faNotReadOnly, faHiden, faNotHiden };

// EAX, EBX, ECX, EDX of processor identification leaf 1.
using TCPUID = std::array<int32_t, 4>;

class TWinFileManager : public lumitra::TDerivedServiceFrame<TWinFileManager, TWinRegistryManager> {
  friend class lumitra::TServiceFrame<TWinRegistryManager>;
  friend class lumitra::TDerivedServiceFrame<TWinFileManager, TWinRegistryManager>;

 public:
  ~TWinFileManager() override;

  // ---- version text and program record -----------------------------------
  // The four numbers of the file's fixed version information (all 0 and
  // false when it has none). Only the program itself carries version data
  // here; its numbers are those of Version.h.
  bool GetTheFileVersion(const std::string& fn, int& Major, int& Minor, int& Release, int& Build);
  // The file's version text: for the program its version entry
  // "StringFileInfo\040704E4\FileVersion"; "" and false for a missing file
  // or one without version data.
  bool GetTheFileVersion(const std::string& fn, std::string& Vers);
  // Compares the texts number by number ("1.10.0.0" < "2.0.0.0"); a missing
  // component counts as 0; false when a component is not a number.
  bool Version_A_GreaterThan_B(const std::string& verA, const std::string& verB);
  TRegExeInfo GetTRegExeInfo(const std::string& fullExefn);
  bool ReadRegExeInfo(const std::string& fullExefn, TRegExeInfo& aExeInfo);
  bool WriteRegExeInfo(const std::string& fullExefn, TRegExeInfo aExeInfo);
  bool NewerThanRegisteredVersion(const std::string& fullExefn);
  // The user's application folder: "<config root>/<program name>/", created
  // when missing.
  std::string GetUserAppRoot();
  // Creates sDir and every missing folder above it.
  void CreateDirEx(const std::string& sDir);

  // ---- listings and search -------------------------------------------------
  // Entries whose names begin with '.' are never listed.
  void GetFilesInDirectory(const std::string& aDir, std::vector<std::string>& FilesList);
  // Keeps files whose extension (with its point) is one of ValidExtensions,
  // ignoring case; null keeps every file, an empty list none.
  void GetFilesInDirectory(const std::string& aDir, std::vector<std::string>& FilesList,
                           const std::vector<std::string>* ValidExtensions);
  void GetFoldersInDirectory(const std::string& aDir, std::vector<std::string>& FoldersList);
  // Entries named findName (ignoring case) in root and below, into
  // mFindList (folders with a trailing '/', not searched inside); the count.
  // Symbolic links to folders are compared but never entered.
  int FindDirFile(const std::string& root, const std::string& findName);
  // The same over every fixed drive (every drive with mSearchAllDrives),
  // each searched without crossing into other mounts.
  int FindDirFile(const std::string& findName);

  // ---- copying ---------------------------------------------------------------
  // All three refuse a missing source and copying a file onto itself; none
  // copies file times.
  bool CopyFile(const std::string& frFn, const std::string& toFn);
  bool CopyFile_Stream(const std::string& frFn, const std::string& toFn);
  bool CopyFile_API(const std::string& frFn, const std::string& toFn);

  // ---- deleting and moving ---------------------------------------------------
  bool DelFile(const std::string& fn);
  void DelDir(const std::string& delRoot);
  void ClearDir(const std::string& aRoot);
  bool DelTree(const std::string& delRoot);
  // DelDir on a background thread that gets its own copy of the path; the
  // service's last release stops it between two entries and waits for it.
  void DelDir_MultiThread(const std::string& delRoot);
  // Waits until every background deletion has finished, so that a caller
  // that needs the folder gone (or a test) knows the work is done.
  void WaitForBackgroundDeletions();
  bool TrashFile(const std::string& aFullFn);
  bool TrashFile(const std::string& aFullFn, const std::string& dirTrashTo);
  // Overwrites the file three times with random bytes, then deletes it;
  // errors throw std::system_error.
  void WipeFile(const std::string& fn);
  bool WipeFileEx(const std::string& fn);
  // Delete-at-next-log-on entries have no meaning here: false.
  bool RunOnce(const std::string& fn);

  // ---- attributes, times and sizes ------------------------------------------
  void SetFileAttrs(const std::string& fn, TFileAttr fa);
  bool FileHidden(const std::string& fn);
  bool DirectoryHidden(const std::string& cDirectory);
  bool DirectoryHidden(const std::string& cDirectory, bool aIncludeParent);
  // Times in local time at the two-second resolution of the file system's
  // DOS date-time form (years 1980 to 2107); an output whose time cannot be
  // read or converted keeps its value.
  bool GetFileVariedTime(const std::string& fn, lumitra::TDateTime& aCreate, lumitra::TDateTime& LastAccess,
                         lumitra::TDateTime& LastWrite);
  // Sets the times that are greater than 0 (the creation time cannot be set
  // here and is left alone).
  bool SetFileVariedTime(const std::string& fn, lumitra::TDateTime aCreate, lumitra::TDateTime LastAccess,
                         lumitra::TDateTime LastWrite);
  void ChangeFileWriteTime(const std::string& fn, int year, int month, int day);
  void ChangeFileBuiltTime(const std::string& fn, int year, int month, int day);
  uint32_t GetTheFileSize(const std::string& fn);
  uint32_t FileSizeByte(const std::string& fn);

  // ---- text in files ---------------------------------------------------------
  // Byte offset of the first occurrence, -1 when none; a text never matches
  // across a zero byte. Case folding is that of the Windows-1252 code page.
  // A file that cannot be opened throws std::system_error.
  int ScanFile(const std::string& fn, const std::string& forString, bool caseSensitive);
  // Overwrites the found text in place with aToString, never writing more
  // bytes than forString has (a longer replacement is cut).
  bool ReplaceStringInFile(const std::string& fn, const std::string& forString, const std::string& aToString,
                           bool caseSensitive);

  // ---- paths and helpers -----------------------------------------------------
  std::string GetTempDirectory();
  // No short names here: the path itself when it exists, else "".
  std::string GetTheShortPathName(const std::string& fullPath);
  // Shortcut files have no meaning here: "" for a ".lnk" name, else
  // "Not a valid shortcut file!".
  std::string GetOriginalNameOfShortCut(const std::string& aFullShourtCutFileName);
  std::vector<uint8_t> TransformSetToStream(const void* tar, int size);
  void TransformStreamToSet(void* tar, const std::vector<uint8_t>& AStream, int size);
  bool IsEmpty(const std::vector<std::string>* list);

  // ---- drives ----------------------------------------------------------------
  void EnumerateFixedDrives(std::vector<std::string>& DrvsLst);
  void EnumerateAllDrives(std::vector<std::string>& DrvsLst);
  // "mount point: remote source" for each network mount; their number.
  int EnumerateRemoteDrives(std::vector<std::string>& DrvsLst);
  uint32_t GetDriveID(const std::string& drive);
  bool GetDriveInfo(const std::string& drive, std::string& VolumeName, std::string& FileSystemName,
                    uint32_t& VolumeSerialNo, uint32_t& MaxComponentLength, uint32_t& FileSystemFlags);
  double GetDiskFreeGigaByte(const std::string& drive);
  std::string GetHDDSerialNumber();

  // ---- processes ---------------------------------------------------------------
  // Full file names of the running programs.
  void GetProcessList(std::vector<std::string>& List);
  void GetProcessList();
  // Programs have no ".exe" here: exeFn is taken as given.
  bool ExeFileIsRunning(const std::string& exeFn, bool bFullPath);
  // The lock test: the file exists and cannot be opened for reading and
  // writing, is locked by another holder, or is a running program.
  bool ExeFileIsRunning(const std::string& FullExeFn);
  // Ends (kills) every other process running a program of that file name.
  void CloseApplicationByFileName(const std::string& exeFn);

  // ---- system ----------------------------------------------------------------
  // Byte counts saturate at 4294967295.
  uint32_t GetApplicationMemorySize();
  uint32_t GetValidMemoryByte();
  void GetCPUInfo(TCPUID& cpuIds, std::string& Vender);
  std::string GetCurrentUserName();
  // The account exists (name compared ignoring case) and is the superuser
  // or a member of "sudo", "wheel" or "admin".
  bool IsAdministratorUser(const std::string& userName);
  void EnumerateRegisteredClasses(std::vector<std::string>& classLst);

  bool mSearchAllDrives = false;
  std::vector<std::string> mExeList;
  std::vector<std::string> mDrvList;
  std::string mFindDirFileName;
  std::vector<std::string> mFindList;
  std::string mSystemDir;
  std::string mWindowsDir;
  std::string mCurDir;

 protected:
  TWinFileManager();
  void InitialiseDerivedInstance() override;
  void FinaliseDerivedInstance() override;

 private:
  void FindInFolder(const std::string& folder, bool sameDeviceOnly, uint64_t device);

  struct TBackgroundDeletion {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Done;
  };
  // Stop request shared with the background deletions, which never touch
  // the service object itself.
  std::shared_ptr<std::atomic<bool>> FStopMultiThread;
  std::vector<TBackgroundDeletion> FDeletions;
};
