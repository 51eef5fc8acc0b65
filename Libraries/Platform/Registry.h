#pragma once
// The registry: a store of keys and typed values per root key, kept as one
// text file per root under the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config, folder "Lumitra/Registry"). Keys form a
// tree addressed by paths of names joined with '\'; names of keys and values
// are compared without regard to the case of ASCII letters. A value is a
// string, a 32-bit number or a run of bytes.
//
// Every change is written at once: the whole store goes to a temporary file
// in the same folder which then replaces the old one (rename), so a crash
// never leaves a half-written store; writers of one store take turns through
// a lock file, so two programs never lose each other's changes. A store file
// that exists but cannot be understood reads as empty and refuses every
// change, so it is never overwritten.
//
// The object mirrors the platform's registry object the design was written
// for: OpenKey makes a key current, the value operations work on the current
// key, reads of a missing or mistyped value throw ERegistryException (except
// ReadString and ReadBinaryData, which give "" and 0 for a missing value).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "DateTime.h"

// The predefined root keys, with the values the design passes around.
inline constexpr uint32_t HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr uint32_t HKEY_CURRENT_USER = 0x80000001u;
inline constexpr uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr uint32_t HKEY_USERS = 0x80000003u;
inline constexpr uint32_t HKEY_PERFORMANCE_DATA = 0x80000004u;
inline constexpr uint32_t HKEY_CURRENT_CONFIG = 0x80000005u;
inline constexpr uint32_t HKEY_DYN_DATA = 0x80000006u;

namespace lumitra {

class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

// "HKEY_CURRENT_USER" and so on for the seven predefined keys; empty for any
// other value.
std::string RegRootKeyName(uint32_t root);

// The file that holds a root's store, or empty for a root without a store.
// Five roots have one (classes, current user, local machine, users, current
// configuration); the performance and dynamic-data roots are not stores.
std::string RegistryStoreFileName(uint32_t root);

struct THeldRegistryStore;

// Holds the store of one root for a group of reads and writes made on this
// thread (the program's record written at exit reads and writes ten
// values): the store is locked and read once, every TRegistry of that root
// reads and changes the copy in memory, and Commit (or the end of the hold)
// writes it back once when a write changed it. Other processes wait for the
// lock meanwhile. A store that cannot be locked or read is not held: each
// call then goes to the file as it does without a hold; so does a hold made
// inside another.
class TRegistryStoreHold {
 public:
  explicit TRegistryStoreHold(uint32_t rootKey);
  ~TRegistryStoreHold();
  TRegistryStoreHold(const TRegistryStoreHold&) = delete;
  TRegistryStoreHold& operator=(const TRegistryStoreHold&) = delete;
  // Writes the held store back when it changed; false when that fails.
  bool Commit();

 private:
  THeldRegistryStore* FHeld = nullptr;  // the held store, when this hold keeps one
};

class TRegistry {
 public:
  explicit TRegistry(uint32_t rootKey = HKEY_CURRENT_USER);
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  uint32_t RootKey() const { return FRootKey; }
  // Closes the current key.
  void SetRootKey(uint32_t root);

  // A key starting with '\' is taken from the root, any other from the
  // current key (from the root when none is open). Trailing and doubled
  // delimiters do not matter; "" is the current key (or the root).
  // OpenKey creates missing keys only with canCreate; false when the key
  // does not exist (or cannot be created) or the root has no store.
  bool OpenKey(const std::string& key, bool canCreate);
  // The same without creating; value writes then throw.
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  bool HasCurrentKey() const { return FOpen; }
  // The current key's path from the root, names joined with '\'.
  std::string CurrentPath() const;

  bool KeyExists(const std::string& key) const;
  bool CreateKey(const std::string& key);
  // Deletes the key with everything below it; false when it does not exist.
  bool DeleteKey(const std::string& key);

  // Names of the current key's subkeys and values, in the order they were
  // created; empty when no key is open.
  std::vector<std::string> GetKeyNames() const;
  std::vector<std::string> GetValueNames() const;
  bool HasSubKeys() const;

  bool ValueExists(const std::string& name) const;
  bool DeleteValue(const std::string& name);
  // rdUnknown for a missing value.
  TRegDataType GetDataType(const std::string& name) const;
  // Bytes of the value (a string counts its terminating zero); -1 when it is
  // missing.
  int GetDataSize(const std::string& name) const;

  std::string ReadString(const std::string& name) const;
  void WriteString(const std::string& name, const std::string& value);
  void WriteExpandString(const std::string& name, const std::string& value);
  int32_t ReadInteger(const std::string& name) const;
  void WriteInteger(const std::string& name, int32_t value);
  bool ReadBool(const std::string& name) const;
  void WriteBool(const std::string& name, bool value);
  // Floating-point, date-time and currency values are 8 raw bytes.
  double ReadFloat(const std::string& name) const;
  void WriteFloat(const std::string& name, double value);
  TDateTime ReadDateTime(const std::string& name) const;
  void WriteDateTime(const std::string& name, TDateTime value);
  TDateTime ReadDate(const std::string& name) const;
  void WriteDate(const std::string& name, TDateTime value);
  TDateTime ReadTime(const std::string& name) const;
  void WriteTime(const std::string& name, TDateTime value);
  // Currency: a 64-bit fixed-point number with four decimals, given as its
  // value times 10000.
  int64_t ReadCurrency(const std::string& name) const;
  void WriteCurrency(const std::string& name, int64_t value);
  // Copies the value into buffer and returns its size; 0 for a missing
  // value; throws when the value is not bytes or does not fit.
  int ReadBinaryData(const std::string& name, void* buffer, int bufSize) const;
  void WriteBinaryData(const std::string& name, const void* buffer, int bufSize);

 private:
  std::vector<std::string> Resolve(const std::string& key) const;
  std::string RawData(const std::string& name, TRegDataType& type) const;
  void WriteRaw(const std::string& name, TRegDataType type, const std::string& data);
  void Read8Bytes(const std::string& name, void* out) const;
  void Write8Bytes(const std::string& name, const void* value);

  uint32_t FRootKey;
  bool FOpen = false;
  bool FReadOnly = false;
  std::vector<std::string> FCurrent;
};

}  // namespace lumitra
