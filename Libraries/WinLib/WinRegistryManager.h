#pragma once
// The registry service: typed reads and writes of registry values under a
// chosen root key, key and value tests and searches, and the small system
// questions asked at start-up (can the program's folder be written, is the
// user the administrator). It is the base of the Windows file service
// (TWinFileManager), which is the object the program actually creates; the
// registry operations are reached through that one shared object.
//
// The registry is the store of Registry.h. Shell integration (file
// associations, start-up entries, desktop shortcuts, program groups, the
// properties sheet, removable-storage write protection, "win.ini") is a
// Windows desktop's and has nothing to act on under Linux: those operations
// stay for their callers and give their failure value.
//
// Neither this service nor the file service registers its unit name: both
// start before the unit registry exists.
#include <dirent.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DateTime.h"
#include "Registry.h"
#include "ServiceFrame.h"

// The platform's OS version record, filled by the file service's set-up.
struct TOSVersionInfo {
  uint32_t dwOSVersionInfoSize = 276;
  uint32_t dwMajorVersion = 0;
  uint32_t dwMinorVersion = 0;
  uint32_t dwBuildNumber = 0;
  uint32_t dwPlatformId = 0;
  std::string szCSDVersion;  // at most 127 characters
};

// Platform families of dwPlatformId: operations that differ by family do
// nothing and answer false for any other value. This program runs as the
// NT family.
inline constexpr uint32_t VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr uint32_t VER_PLATFORM_WIN32_NT = 2;

// Names of the predefined root keys, indexed by the key with its top bit
// cleared.
extern const char* const RegRootKeyNames[7];

// Attribute bits of a folder entry (the platform's file-search attributes).
namespace lumitra {
inline constexpr int kAttrReadOnly = 0x01;
inline constexpr int kAttrHidden = 0x02;
inline constexpr int kAttrSysFile = 0x04;
inline constexpr int kAttrVolumeID = 0x08;
inline constexpr int kAttrDirectory = 0x10;
inline constexpr int kAttrArchive = 0x20;
inline constexpr int kAttrSymLink = 0x40;
inline constexpr int kAttrAnyFile = 511;
}  // namespace lumitra

// One entry of a folder search. A search holds its folder open until
// FindCloseInDir or the record's end.
struct TSearchRec {
  std::string Name;
  int Attr = 0;
  int64_t Size = 0;
  lumitra::TDateTime Time = 0;  // last write, local time

  TSearchRec() = default;
  ~TSearchRec();
  TSearchRec(const TSearchRec&) = delete;
  TSearchRec& operator=(const TSearchRec&) = delete;

 private:
  friend class TWinRegistryManager;
  DIR* FDir = nullptr;
  std::string FFolder;
  int FMask = 0;
};

class TWinRegistryManager : public lumitra::TServiceFrame<TWinRegistryManager> {
  friend class lumitra::TServiceFrame<TWinRegistryManager>;

 public:
  static constexpr const char* UnitName = "WinFileManage";

  // ---- typed values --------------------------------------------------------
  // Each opens rPath under root without creating it. When the key does not
  // open they give the default of their kind (empty, 0, false, or now for
  // the date-time reads; false for the writes); a missing or mistyped value
  // inside an open key throws lumitra::ERegistryException, except that a
  // missing string reads as empty and missing bytes read as 0.
  std::string ReadStringValue(uint32_t root, const std::string& rPath, const std::string& rValue);
  int ReadBinaryDataValue(uint32_t root, const std::string& rPath, const std::string& rValue, void* Buffer,
                          int Buffersize);
  bool ReadBoolValue(uint32_t root, const std::string& rPath, const std::string& rValue);
  // Currency: the value times 10000.
  int64_t ReadCurrencyValue(uint32_t root, const std::string& rPath, const std::string& rValue);
  lumitra::TDateTime ReadDateTimeValue(uint32_t root, const std::string& rPath, const std::string& rValue);
  lumitra::TDateTime ReadDateValue(uint32_t root, const std::string& rPath, const std::string& rValue);
  double ReadFloatValue(uint32_t root, const std::string& rPath, const std::string& rValue);
  int32_t ReadIntegerValue(uint32_t root, const std::string& rPath, const std::string& rValue);
  lumitra::TDateTime ReadTimeValue(uint32_t root, const std::string& rPath, const std::string& rValue);

  bool WriteStringValue(uint32_t root, const std::string& rPath, const std::string& rValue, const std::string& data);
  bool WriteBinaryDataValue(uint32_t root, const std::string& rPath, const std::string& rValue, const void* Buffer,
                            int Buffersize);
  bool WriteBoolValue(uint32_t root, const std::string& rPath, const std::string& rValue, bool data);
  bool WriteCurrencyValue(uint32_t root, const std::string& rPath, const std::string& rValue, int64_t data);
  bool WriteDateTimeValue(uint32_t root, const std::string& rPath, const std::string& rValue, lumitra::TDateTime data);
  bool WriteDateValue(uint32_t root, const std::string& rPath, const std::string& rValue, lumitra::TDateTime data);
  bool WriteFloatValue(uint32_t root, const std::string& rPath, const std::string& rValue, double data);
  bool WriteIntegerValue(uint32_t root, const std::string& rPath, const std::string& rValue, int32_t data);
  // Stores the whole date-time, like WriteDateTimeValue.
  bool WriteTimeValue(uint32_t root, const std::string& rPath, const std::string& rValue, lumitra::TDateTime data);

  // ---- keys and values (every error answers false or empty) ----------------
  bool RegPathExists(uint32_t root, const std::string& rPath);
  // A direct subkey of rPath named rKey, ignoring case.
  bool RegKeyExists(uint32_t root, const std::string& rPath, const std::string& rKey);
  // Searches the whole hive (twenty levels deep) for a key named rKey and
  // gives its full path, starting with the root's name; empty when none.
  std::string RegKeyExists(uint32_t root, const std::string& rKey);
  bool RegValueExists(uint32_t root, const std::string& rPath, const std::string& rValue);
  bool DeleteRegKey(uint32_t root, const std::string& rPath, const std::string& rKey);
  bool DeleteRegValue(uint32_t root, const std::string& rPath, const std::string& rValue);
  void CreateRegPathKey(uint32_t root, const std::string& rFullKey);

  // ---- shell integration: no meaning on this platform ----------------------
  // File associations, context-menu entries, start-up entries, desktop
  // shortcuts and program groups give false (or empty, or nothing).
  bool WinRegistryManagertToFile(const std::string& ext, const std::string& FullExeFn);
  bool WinRegistryManagertToExeWinXP(const std::string& ext, const std::string& FullExeFn);
  bool ExtAssociatedByExe(const std::string& ext, const std::string& FullExeFn);
  bool UnWinRegistryManagertFromExeWinXP(const std::string& ext, const std::string& FullExeFn);
  std::string GetAssociatedFileByExt(const std::string& ext);
  bool AddExeToPopMenu(const std::string& ext, const std::string& FullExeFn);
  bool RegisterWinBootExe(const std::string& exefn);
  void AddDesktopIcon(const std::string& AFilePath, const std::string& AArguments);
  bool AddProgramGroup(const std::string& aFolderName);
  void ShowFileProperties(const std::string& FullFn);

  // ---- lists (cleared first) -----------------------------------------------
  // "DisplayName : UninstallString" of every subkey of HKEY_LOCAL_MACHINE
  // "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall" that has a
  // "DisplayName".
  void EnumerateInstalledApplications(std::vector<std::string>& appLst);
  // "name : comment" of every local user account.
  void EnumerateUsers(std::vector<std::string>& usrLst);

  // ---- writability and system settings -------------------------------------
  // True when a settings file "test.ini" can be written in aDir; the probe
  // file is removed again when this call created it.
  bool DirectoryWritable(const std::string& aDir);
  // True for the superuser (effective user id 0).
  bool IsAdministrator() const;
  // Removable-storage write protection: always off here; setting it does
  // nothing.
  bool LockUSB() const;
  void SetLockUSB(bool value);
  bool ApplicationRootWritable() const { return FApplicationRootWritable; }

  // ---- folder search helpers -----------------------------------------------
  // Start, continue and end a listing of `folder` (the pattern "*.*": every
  // entry, "." and ".." included). Entries whose hidden, system or folder
  // attribute is not in `attr` are skipped. 0 when an entry was found (it is
  // in F), non-zero otherwise.
  int FindFirstInDir(const std::string& folder, int attr, TSearchRec& F);
  int FindNextInDir(TSearchRec& F);
  void FindCloseInDir(TSearchRec& F);

  // The OS version record (platform id decides the family).
  TOSVersionInfo mOSVerInfo;

 protected:
  TWinRegistryManager() = default;
  // Reads no unit registry (this service starts before it) and probes
  // whether the program's folder can be written.
  void InitialiseInstance() override;

  bool IsWin9xFamily() const { return mOSVerInfo.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS; }
  bool IsNtFamily() const { return mOSVerInfo.dwPlatformId == VER_PLATFORM_WIN32_NT; }

  bool FApplicationRootWritable = false;

 private:
  bool SearchBelow(lumitra::TRegistry& reg, const std::string& path, int depth, const std::string& rKey,
                   std::string& foundParent);
};
