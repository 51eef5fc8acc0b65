/*
 * Keeps a tree of named keys and typed values per root key in a line-based text file, and
 * implements TRegistry and TRegistryStoreHold on top of it. Every access loads the whole file into
 * a TRegNode tree through LoadStore. Changes go through ModifyStore, which takes the store's lock
 * file, loads the tree, runs a change callback and rewrites the whole file with SaveStore only
 * when the callback reports a change. A TRegistryStoreHold on the current thread replaces both
 * paths: reads and changes use its tree in memory through the thread-local gHeld, and the file is
 * written once at Commit or destruction. TRegistry itself keeps only the root key and the current
 * key's path, which it resolves against a freshly read tree on each call.
 */
#include "Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "FileUtil.h"
#include "Format.h"
#include "ProgramPaths.h"

namespace lumitra {
namespace {

// First line of every store file. SaveStore writes it first, and LoadStore refuses a file whose
// first line differs.
constexpr const char* kHeader = "LumitraRegistry 1";

// Indexed by the low bits of a predefined root key, so 0x80000000 is index 0 and 0x80000006 is
// index 6; the order must match the HKEY_ constants.
const char* const kRootNames[7] = {"HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                   "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};

// One named value. Serialise writes rdUnknown data as bytes, so such a value reads back as
// rdBinary.
struct TRegValue {
  std::string Name;
  TRegDataType Type = TRegDataType::rdUnknown;
  std::string Data;  // the text of a string, the 4 little-endian bytes of a number, raw bytes
};

// A key. Subkeys are owned through unique_ptr, so a TRegNode* returned by Find stays valid when
// Keys grows.
struct TRegNode {
  std::string Name;
  std::vector<TRegValue> Values;
  std::vector<std::unique_ptr<TRegNode>> Keys;

  // Linear search that ignores the case of ASCII letters; the first match wins.
  TRegNode* Find(const std::string& name) const {
    for (const auto& k : Keys)
      if (SameTextAscii(k->Name, name)) return k.get();
    return nullptr;
  }
  // Reuses an existing subkey whatever its case, so the spelling used when it was first created is
  // kept. A new key is appended, which keeps creation order.
  TRegNode* FindOrAdd(const std::string& name) {
    if (TRegNode* k = Find(name)) return k;
    Keys.push_back(std::make_unique<TRegNode>());
    Keys.back()->Name = name;
    return Keys.back().get();
  }
  // Values match by name in the same way. ParseLine and WriteRaw replace a match in place, so a
  // name never gets a second value through them.
  TRegValue* FindValue(const std::string& name) {
    for (auto& v : Values)
      if (SameTextAscii(v.Name, name)) return &v;
    return nullptr;
  }
};

// Follows path from node one name at a time. An empty path gives node itself; a missing name gives
// null and creates nothing.
TRegNode* Walk(TRegNode* node, const std::vector<std::string>& path) {
  for (const auto& n : path) {
    node = node->Find(n);
    if (!node) return nullptr;
  }
  return node;
}

// ---- the text form of a store ----------------------------------------------
// One line per key ("key" and its path) followed by one line per value
// ("sz", "expand", "dword" or "bin", its name and its data). Names and texts
// are written as ':' followed by the bytes, where control characters, blanks,
// '%' and bytes from 127 up are "%XX", so every token is one word.

std::string Escape(const std::string& s) {
  // The ':' prefix turns an empty text into the nonempty word ":", so the line still splits into
  // the expected words. Example: "a b%" becomes ":a%20b%25".
  std::string r = ":";
  for (unsigned char c : s) {
    if (c <= 0x20 || c >= 0x7F || c == '%')
      r += Format("%%%02X", c);
    else
      r += static_cast<char>(c);
  }
  return r;
}

// The value of one hex digit in either case, or -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses Escape. Gives false when the leading ':' is missing or a '%' is not followed by two hex
// digits; all other bytes are copied unchanged.
bool Unescape(const std::string& tok, std::string& out) {
  if (tok.empty() || tok[0] != ':') return false;
  out.clear();
  for (size_t i = 1; i < tok.size(); ++i) {
    if (tok[i] != '%') {
      out += tok[i];
      continue;
    }
    // The second digit's index must lie inside tok. For ":%4", i is 1 and i + 2 is 3, which equals
    // the size, so the token is refused.
    if (i + 2 >= tok.size()) return false;
    const int hi = HexDigit(tok[i + 1]), lo = HexDigit(tok[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    // Skips both digits; the loop's own increment then moves past the last one.
    i += 2;
  }
  return true;
}

// An empty path gives "", which is how the root's key line is written.
std::string JoinPath(const std::vector<std::string>& path) {
  std::string r;
  for (size_t i = 0; i < path.size(); ++i) {
    if (i) r += '\\';
    r += path[i];
  }
  return r;
}

// Empty parts are dropped, so leading, trailing and doubled backslashes vanish: "\a\\b\" gives a
// and b.
std::vector<std::string> SplitPath(const std::string& s) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : s) {
    if (c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Depth first: a key's line and its values come before its subkeys. Each key line carries the full
// path, and path is pushed and popped around the recursion so that it always names node.
void Serialise(const TRegNode& node, std::vector<std::string>& path, std::string& out) {
  out += "key " + Escape(JoinPath(path)) + "\n";
  for (const auto& v : node.Values) {
    switch (v.Type) {
      case TRegDataType::rdString:
        out += "sz " + Escape(v.Name) + " " + Escape(v.Data) + "\n";
        break;
      case TRegDataType::rdExpandString:
        out += "expand " + Escape(v.Name) + " " + Escape(v.Data) + "\n";
        break;
      case TRegDataType::rdInteger: {
        uint32_t n = 0;
        // Rebuilds the number from Data's four little-endian bytes, shifting in the highest byte
        // first; the bytes 01 00 00 00 give 1.
        for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(v.Data[i]);
        out += "dword " + Escape(v.Name) + " " + Format("%u", n) + "\n";
        break;
      }
      case TRegDataType::rdBinary:
      // Both types are written as lowercase hex after ':', and an empty run is just ":". ParseLine
      // reads either back as rdBinary.
      case TRegDataType::rdUnknown: {
        std::string hex = ":";
        for (unsigned char c : v.Data) hex += Format("%02x", c);
        out += "bin " + Escape(v.Name) + " " + hex + "\n";
        break;
      }
    }
  }
  for (const auto& k : node.Keys) {
    path.push_back(k->Name);
    Serialise(*k, path, out);
    path.pop_back();
  }
}

// The words of a line, split at blanks (space, tab, and the other white
// space of the C locale). A stream per line did the same at the cost of a
// locale each, the better part of reading the store.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  const char* const blanks = " \t\n\v\f\r";
  std::size_t at = line.find_first_not_of(blanks);
  while (at != std::string::npos) {
    const std::size_t end = line.find_first_of(blanks, at);
    words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    // When the last word runs to the end of the line, end is npos and the loop stops.
    at = end == std::string::npos ? end : line.find_first_not_of(blanks, end);
  }
  return words;
}

// Applies one line to the tree. A key line moves current to that key, creating the key and its
// ancestors. A value line adds or replaces a value in current, so values belong to the most recent
// key line, or to the root before any key line.
bool ParseLine(const std::string& line, TRegNode& root, TRegNode*& current) {
  const std::vector<std::string> words = Words(line);
  const std::string kind = words.size() > 0 ? words[0] : std::string();
  const std::string a = words.size() > 1 ? words[1] : std::string();
  if (kind == "key") {
    // A key line has at most two words. An empty path ":" (or a missing one, which Unescape
    // refuses) decides between the root and failure.
    if (words.size() > 2) return false;
    std::string path;
    if (!Unescape(a, path)) return false;
    current = &root;
    for (const auto& n : SplitPath(path)) current = current->FindOrAdd(n);
    return true;
  }
  // Every value line has exactly kind, name and data, so a line with another word count is refused
  // before the kind is checked.
  if (words.size() != 3) return false;
  const std::string& b = words[2];
  TRegValue v;
  if (!Unescape(a, v.Name)) return false;
  if (kind == "sz" || kind == "expand") {
    v.Type = kind == "sz" ? TRegDataType::rdString : TRegDataType::rdExpandString;
    if (!Unescape(b, v.Data)) return false;
  } else if (kind == "dword") {
    // At most ten decimal digits, summed in 64 bits so the range check cannot overflow: 4294967295
    // passes and 4294967296 is refused.
    if (b.empty() || b.size() > 10) return false;
    uint64_t n = 0;
    for (char c : b) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    if (n > 0xFFFFFFFFull) return false;
    v.Type = TRegDataType::rdInteger;
    // Stored as four little-endian bytes, the layout that Int32Bytes and Serialise also use.
    for (int i = 0; i < 4; ++i) v.Data += static_cast<char>((n >> (8 * i)) & 0xFF);
  } else if (kind == "bin") {
    // Expects ':' followed by an even number of hex digits; ":" alone is an empty run.
    if (b.empty() || b[0] != ':' || (b.size() - 1) % 2 != 0) return false;
    v.Type = TRegDataType::rdBinary;
    for (size_t i = 1; i < b.size(); i += 2) {
      const int hi = HexDigit(b[i]), lo = HexDigit(b[i + 1]);
      if (hi < 0 || lo < 0) return false;
      v.Data += static_cast<char>(hi * 16 + lo);
    }
  } else {
    return false;
  }
  // A later line for the same name replaces the earlier value, so duplicate lines collapse to the
  // last one.
  if (TRegValue* old = current->FindValue(v.Name))
    *old = std::move(v);
  else
    current->Values.push_back(std::move(v));
  return true;
}

// Loads a store. A missing file is an empty store (true); a file that cannot
// be read or understood gives false and an empty tree.
bool LoadStore(const std::string& fileName, TRegNode& root) {
  // Cleared first, so every outcome that does not read the file, including a missing file, leaves
  // an empty tree.
  root = TRegNode();
  std::string text;
  if (!ReadWholeFile(fileName, text)) {
    std::error_code ec;
    // A file that could not be read but does not exist, when the check itself succeeded, counts as
    // an empty store. A file that exists but cannot be read is a failure.
    return !std::filesystem::exists(fileName, ec) && !ec;
  }
  // Lines end at '\n'; the last may lack it.
  std::size_t pos = 0;
  const auto nextLine = [&](std::string& aLine) {
    if (pos >= text.size()) return false;
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    aLine.assign(text, pos, end - pos);
    // Moves past the '\n'. After a last line without one, pos becomes text.size() + 1, so the next
    // call returns false.
    pos = end + 1;
    return true;
  };
  std::string line;
  // An empty file or a different first line is refused. ModifyStore then refuses every change,
  // which leaves the file untouched.
  if (!nextLine(line) || line != kHeader) return false;
  TRegNode* current = &root;
  while (nextLine(line)) {
    if (line.empty()) continue;
    if (!ParseLine(line, root, current)) {
      // One bad line throws away everything read so far.
      root = TRegNode();
      return false;
    }
  }
  return true;
}

bool SaveStore(const std::string& fileName, const TRegNode& root) {
  // The whole store is rebuilt as text in memory, and every save rewrites the complete file.
  std::string text = std::string(kHeader) + "\n";
  std::vector<std::string> path;
  Serialise(root, path, text);
  // The store is the user's alone whatever the file held before; it is
  // written at every change, and the folder's own sync is left to the
  // system.
  TReplaceFileOptions how;
  how.NewFileMode = 0600;
  how.KeepMode = false;
  how.FollowLink = false;
  how.SyncFolder = false;
  return ReplaceFileAtomically(fileName, text, how);
}

// Holds the store's lock file for one change.
class TStoreLock {
 public:
  // Creates the store's folder first, so the lock file can be made before the first save; if that
  // fails, open fails and Ok() reports it. The lock is on a separate ".lock" file because the
  // store file itself is replaced at each save.
  explicit TStoreLock(const std::string& fileName) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(fileName).parent_path(), ec);
    FFd = ::open((fileName + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FFd >= 0) {
      // Blocks until no other process holds the lock, and waits again only when a signal
      // interrupts the wait.
      while (::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~TStoreLock() {
    if (FFd >= 0) ::close(FFd);  // closing releases the lock
  }
  TStoreLock(const TStoreLock&) = delete;
  TStoreLock& operator=(const TStoreLock&) = delete;
  bool Ok() const { return FFd >= 0; }

 private:
  int FFd = -1;
};

}  // namespace

// The store a TRegistryStoreHold keeps for its thread: locked, read once,
// changed in memory, written back once.
struct THeldRegistryStore {
  // Only calls for this root use the hold; calls for any other root go to their own file.
  uint32_t RootKey = 0;
  std::string FileName;
  std::unique_ptr<TStoreLock> Lock;
  TRegNode Root;
  // Set by ModifyStore when any change reports one. Commit clears it before saving.
  bool Changed = false;
};

namespace {

// Per thread, so a hold never serves another thread, and each thread holds at most one store at a
// time.
thread_local THeldRegistryStore* gHeld = nullptr;

THeldRegistryStore* Held(uint32_t rootKey) { return gHeld && gHeld->RootKey == rootKey ? gHeld : nullptr; }

// Runs `change` on the loaded store and writes it back when it reports a
// change (on the held store: in memory, written when the hold commits).
// False when the root has no store, the store cannot be read or locked, or
// writing fails. A change that answers false has changed nothing.
template <class F>
bool ModifyStore(uint32_t rootKey, F change) {
  if (THeldRegistryStore* held = Held(rootKey)) {
    bool changed = false;
    if (!change(held->Root, changed)) return false;
    // Only ever switches on here, so a single change among many calls still leads to a save at
    // commit.
    held->Changed = held->Changed || changed;
    return true;
  }
  const std::string fileName = RegistryStoreFileName(rootKey);
  if (fileName.empty()) return false;
  // The lock is kept across load, change and save, so another process cannot save in between and
  // lose this change. It is released when lock goes out of scope.
  TStoreLock lock(fileName);
  if (!lock.Ok()) return false;
  TRegNode root;
  // A store that cannot be read refuses the change, so an unreadable file is never overwritten.
  if (!LoadStore(fileName, root)) return false;
  bool changed = false;
  if (!change(root, changed)) return false;
  // Nothing is written when the callback changed nothing.
  return !changed || SaveStore(fileName, root);
}

// The store of a root: the held one, or the file's read into `aStorage`
// (an unreadable store reads as empty); null when the root has no store.
TRegNode* ReadStore(uint32_t rootKey, TRegNode& aStorage) {
  // Without a hold, each read loads and parses the whole file and takes no lock.
  if (THeldRegistryStore* held = Held(rootKey)) return &held->Root;
  const std::string fileName = RegistryStoreFileName(rootKey);
  if (fileName.empty()) return nullptr;
  // The result is ignored: on failure LoadStore leaves aStorage empty, so an unreadable store
  // reads as empty.
  LoadStore(fileName, aStorage);
  return &aStorage;
}

// Little-endian bytes of the two's-complement value, so -1 gives FF FF FF FF.
std::string Int32Bytes(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  std::string d;
  for (int i = 0; i < 4; ++i) d += static_cast<char>((u >> (8 * i)) & 0xFF);
  return d;
}

}  // namespace

std::string RegRootKeyName(uint32_t root) {
  // Predefined roots have the top bit set. 0x80000002 gives index 2, HKEY_LOCAL_MACHINE, and any
  // index from 7 up gives an empty name.
  if ((root & 0x80000000u) == 0) return std::string();
  const uint32_t i = root & 0x7FFFFFFFu;
  return i < 7 ? kRootNames[i] : std::string();
}

std::string RegistryStoreFileName(uint32_t root) {
  // These two roots have names but no file.
  if (root == HKEY_PERFORMANCE_DATA || root == HKEY_DYN_DATA) return std::string();
  const std::string name = RegRootKeyName(root);
  if (name.empty()) return std::string();
  // The root's name becomes the file name, for example HKEY_CURRENT_USER.reg under the folder from
  // UserConfigRoot.
  return UserConfigRoot() + "/Lumitra/Registry/" + name + ".reg";
}

TRegistryStoreHold::TRegistryStoreHold(uint32_t rootKey) {
  // A nested hold, even for another root, leaves FHeld null and does nothing. Its calls then use
  // the outer hold when the root matches, or the file otherwise.
  if (gHeld) return;  // an outer hold keeps the store already
  auto held = std::make_unique<THeldRegistryStore>();
  held->RootKey = rootKey;
  held->FileName = RegistryStoreFileName(rootKey);
  if (held->FileName.empty()) return;
  held->Lock = std::make_unique<TStoreLock>(held->FileName);
  // On any failure, held is freed along with its lock, which releases the lock, and later calls go
  // to the file.
  if (!held->Lock->Ok() || !LoadStore(held->FileName, held->Root)) return;
  // FHeld now owns the store until the destructor runs, and the lock stays taken until then.
  FHeld = held.release();
  gHeld = FHeld;
}

bool TRegistryStoreHold::Commit() {
  // There is nothing to write when no store is held or nothing changed since the last commit.
  if (!FHeld || !FHeld->Changed) return true;
  // Cleared before saving, so a failed save is not tried again by the destructor's Commit.
  FHeld->Changed = false;
  return SaveStore(FHeld->FileName, FHeld->Root);
}

TRegistryStoreHold::~TRegistryStoreHold() {
  if (!FHeld) return;
  // The destructor drops the result of this save, so a caller that needs to know it must call
  // Commit first. gHeld is cleared before the store and its lock are freed.
  Commit();
  gHeld = nullptr;
  delete FHeld;
}

TRegistry::TRegistry(uint32_t rootKey) : FRootKey(rootKey) {}

void TRegistry::SetRootKey(uint32_t root) {
  // The current key's path belongs to the old root, so it is dropped.
  CloseKey();
  FRootKey = root;
}

// A relative key extends the current path. With no key open, or with a leading backslash, the path
// starts at the root. Example: with Software\X open, the key "Y\" gives Software, X, Y.
std::vector<std::string> TRegistry::Resolve(const std::string& key) const {
  std::vector<std::string> path;
  const bool absolute = !key.empty() && key[0] == '\\';
  if (!absolute && FOpen) path = FCurrent;
  for (auto& n : SplitPath(key)) path.push_back(std::move(n));
  return path;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  std::vector<std::string> path = Resolve(key);
  // The key's names as stored, whatever case the caller used.
  auto storedNames = [&](TRegNode& root) {
    TRegNode* n = &root;
    for (auto& p : path) {
      n = n->Find(p);
      p = n->Name;
    }
  };
  bool found = false;
  if (canCreate) {
    // Creation goes through ModifyStore, so the store is written only when some name on the path
    // was missing.
    found = ModifyStore(FRootKey, [&](TRegNode& root, bool& changed) {
      if (!Walk(&root, path)) {
        TRegNode* n = &root;
        for (const auto& p : path) n = n->FindOrAdd(p);
        changed = true;
      }
      storedNames(root);
      return true;
    });
  } else {
    // Without canCreate nothing is written and no lock is taken.
    TRegNode storage;
    TRegNode* root = ReadStore(FRootKey, storage);
    found = root && Walk(root, path) != nullptr;
    if (found) storedNames(*root);
  }
  // A failed open leaves any previously open key current.
  if (!found) return false;
  FCurrent = path;
  FOpen = true;
  // Every successful OpenKey makes the key writable again; OpenKeyReadOnly sets FReadOnly
  // afterwards.
  FReadOnly = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  if (!OpenKey(key, false)) return false;
  FReadOnly = true;
  return true;
}

void TRegistry::CloseKey() {
  FOpen = false;
  FReadOnly = false;
  FCurrent.clear();
}

std::string TRegistry::CurrentPath() const { return FOpen ? JoinPath(FCurrent) : std::string(); }

// Resolves the key against the current key as OpenKey does, but leaves the current key unchanged.
bool TRegistry::KeyExists(const std::string& key) const {
  TRegNode storage;
  TRegNode* root = ReadStore(FRootKey, storage);
  return root && Walk(root, Resolve(key)) != nullptr;
}

// Also gives true when the key already exists; the store is saved only when a name was added.
bool TRegistry::CreateKey(const std::string& key) {
  const std::vector<std::string> path = Resolve(key);
  return ModifyStore(FRootKey, [&](TRegNode& root, bool& changed) {
    TRegNode* n = &root;
    for (const auto& p : path) {
      if (TRegNode* k = n->Find(p)) {
        n = k;
      } else {
        n = n->FindOrAdd(p);
        changed = true;
      }
    }
    return true;
  });
}

bool TRegistry::DeleteKey(const std::string& key) {
  const std::vector<std::string> path = Resolve(key);
  // A path that resolves to the root itself, such as "\", is refused.
  if (path.empty()) return false;  // the root itself cannot go
  std::vector<std::string> parentPath(path.begin(), path.end() - 1);
  return ModifyStore(FRootKey, [&](TRegNode& root, bool& changed) {
    // A missing parent or a missing key answers false, which ModifyStore passes on without saving.
    TRegNode* parent = Walk(&root, parentPath);
    if (!parent) return false;
    for (auto it = parent->Keys.begin(); it != parent->Keys.end(); ++it) {
      if (SameTextAscii((*it)->Name, path.back())) {
        // Erasing the unique_ptr frees the whole subtree. A TRegistry whose current key was inside
        // it keeps its path, and its later calls find no key.
        parent->Keys.erase(it);
        changed = true;
        return true;
      }
    }
    return false;
  });
}

std::vector<std::string> TRegistry::GetKeyNames() const {
  std::vector<std::string> names;
  TRegNode storage;
  // Read fresh on each call, so a current key deleted since it was opened gives an empty list.
  TRegNode* root = FOpen ? ReadStore(FRootKey, storage) : nullptr;
  if (!root) return names;
  if (const TRegNode* n = Walk(root, FCurrent))
    for (const auto& k : n->Keys) names.push_back(k->Name);
  return names;
}

std::vector<std::string> TRegistry::GetValueNames() const {
  std::vector<std::string> names;
  TRegNode storage;
  TRegNode* root = FOpen ? ReadStore(FRootKey, storage) : nullptr;
  if (!root) return names;
  if (const TRegNode* n = Walk(root, FCurrent))
    for (const auto& v : n->Values) names.push_back(v.Name);
  return names;
}

bool TRegistry::HasSubKeys() const { return !GetKeyNames().empty(); }

// The read path shared by every value getter. type stays rdUnknown when no key is open, the key is
// gone or the value is missing, and callers treat that as absent.
std::string TRegistry::RawData(const std::string& name, TRegDataType& type) const {
  type = TRegDataType::rdUnknown;
  TRegNode storage;
  TRegNode* root = FOpen ? ReadStore(FRootKey, storage) : nullptr;
  if (!root) return std::string();
  TRegNode* n = Walk(root, FCurrent);
  if (!n) return std::string();
  TRegValue* v = n->FindValue(name);
  if (!v) return std::string();
  type = v->Type;
  return v->Data;
}

bool TRegistry::ValueExists(const std::string& name) const {
  TRegDataType t;
  RawData(name, t);
  return t != TRegDataType::rdUnknown;
}

bool TRegistry::DeleteValue(const std::string& name) {
  // A closed or read-only key is refused without touching the store.
  if (!FOpen || FReadOnly) return false;
  return ModifyStore(FRootKey, [&](TRegNode& root, bool& changed) {
    TRegNode* n = Walk(&root, FCurrent);
    if (!n) return false;
    for (auto it = n->Values.begin(); it != n->Values.end(); ++it) {
      if (SameTextAscii(it->Name, name)) {
        n->Values.erase(it);
        changed = true;
        return true;
      }
    }
    return false;
  });
}

TRegDataType TRegistry::GetDataType(const std::string& name) const {
  TRegDataType t;
  RawData(name, t);
  return t;
}

// Strings count one extra byte for a terminating zero that Data does not hold: "abc" gives 4, and
// a dword also gives 4.
int TRegistry::GetDataSize(const std::string& name) const {
  TRegDataType t;
  const std::string d = RawData(name, t);
  if (t == TRegDataType::rdUnknown) return -1;
  const bool text = t == TRegDataType::rdString || t == TRegDataType::rdExpandString;
  return static_cast<int>(d.size()) + (text ? 1 : 0);
}

void TRegistry::WriteRaw(const std::string& name, TRegDataType type, const std::string& data) {
  // Every failure becomes the same exception: no key open, a read-only key, a deleted key, a store
  // that cannot be locked or read, or a failed save.
  const bool ok = FOpen && !FReadOnly && ModifyStore(FRootKey, [&](TRegNode& root, bool& changed) {
                    TRegNode* n = Walk(&root, FCurrent);
                    if (!n) return false;  // deleted since it was opened
                    // A value written as it stands leaves the store file alone.
                    if (TRegValue* v = n->FindValue(name)) {
                      if (v->Type == type && v->Data == data) return true;
                      v->Type = type;
                      v->Data = data;
                    } else {
                      n->Values.push_back({name, type, data});
                    }
                    changed = true;
                    return true;
                  });
  if (!ok) throw ERegistryException("Failed to set data for '" + name + "'");
}

std::string TRegistry::ReadString(const std::string& name) const {
  TRegDataType t;
  std::string d = RawData(name, t);
  // A missing value gives an empty string rather than an error, and expand strings read the same
  // as plain ones.
  if (t == TRegDataType::rdUnknown) return std::string();
  if (t != TRegDataType::rdString && t != TRegDataType::rdExpandString)
    throw ERegistryException("Invalid data type for '" + name + "'");
  return d;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  // Only the text before the first zero byte is stored, so a string holding a, b, a zero byte, c
  // and d is written as "ab".
  WriteRaw(name, TRegDataType::rdString, value.substr(0, value.find('\0')));
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
  WriteRaw(name, TRegDataType::rdExpandString, value.substr(0, value.find('\0')));
}

int32_t TRegistry::ReadInteger(const std::string& name) const {
  TRegDataType t;
  const std::string d = RawData(name, t);
  if (t == TRegDataType::rdUnknown) throw ERegistryException("Failed to get data for '" + name + "'");
  // Only an rdInteger of exactly four bytes is accepted.
  if (t != TRegDataType::rdInteger || d.size() != 4) throw ERegistryException("Invalid data type for '" + name + "'");
  uint32_t u = 0;
  // Little-endian decode. The unsigned result is reinterpreted as signed, so FF FF FF FF reads as
  // -1.
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(d[i]);
  return static_cast<int32_t>(u);
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
  WriteRaw(name, TRegDataType::rdInteger, Int32Bytes(value));
}

bool TRegistry::ReadBool(const std::string& name) const { return ReadInteger(name) != 0; }

// true is stored as 1, and ReadBool takes any nonzero number as true.
void TRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistry::Read8Bytes(const std::string& name, void* out) const {
  TRegDataType t;
  const std::string d = RawData(name, t);
  if (t == TRegDataType::rdUnknown) throw ERegistryException("Failed to get data for '" + name + "'");
  // Only rdBinary of exactly eight bytes is accepted; any other size throws rather than giving a
  // partial value.
  if (t != TRegDataType::rdBinary || d.size() != 8) throw ERegistryException("Invalid data type for '" + name + "'");
  std::memcpy(out, d.data(), 8);
}

void TRegistry::Write8Bytes(const std::string& name, const void* value) {
  // value must point at eight readable bytes. The float, date, time and currency writers pass
  // their own 8-byte variables.
  WriteRaw(name, TRegDataType::rdBinary, std::string(static_cast<const char*>(value), 8));
}

double TRegistry::ReadFloat(const std::string& name) const {
  double v;
  Read8Bytes(name, &v);
  return v;
}
void TRegistry::WriteFloat(const std::string& name, double value) { Write8Bytes(name, &value); }
// Dates and times are read as the same 8-byte float and converted from the double.
TDateTime TRegistry::ReadDateTime(const std::string& name) const { return ReadFloat(name); }
void TRegistry::WriteDateTime(const std::string& name, TDateTime value) { Write8Bytes(name, &value); }
TDateTime TRegistry::ReadDate(const std::string& name) const { return ReadFloat(name); }
void TRegistry::WriteDate(const std::string& name, TDateTime value) { Write8Bytes(name, &value); }
TDateTime TRegistry::ReadTime(const std::string& name) const { return ReadFloat(name); }
void TRegistry::WriteTime(const std::string& name, TDateTime value) { Write8Bytes(name, &value); }

int64_t TRegistry::ReadCurrency(const std::string& name) const {
  int64_t v;
  Read8Bytes(name, &v);
  return v;
}

void TRegistry::WriteCurrency(const std::string& name, int64_t value) { Write8Bytes(name, &value); }

int TRegistry::ReadBinaryData(const std::string& name, void* buffer, int bufSize) const {
  TRegDataType t;
  const std::string d = RawData(name, t);
  if (t == TRegDataType::rdUnknown) return 0;
  // A negative bufSize or a value larger than the buffer throws before anything is copied. A
  // missing value returns 0 without touching buffer.
  if (t != TRegDataType::rdBinary || bufSize < 0 || d.size() > static_cast<size_t>(bufSize))
    throw ERegistryException("Invalid data type for '" + name + "'");
  // Skipped for an empty value, so buffer is not touched then.
  if (!d.empty()) std::memcpy(buffer, d.data(), d.size());
  return static_cast<int>(d.size());
}

void TRegistry::WriteBinaryData(const std::string& name, const void* buffer, int bufSize) {
  if (bufSize < 0) throw ERegistryException("Failed to set data for '" + name + "'");
  // A zero size stores an empty run without reading buffer.
  WriteRaw(name, TRegDataType::rdBinary,
           bufSize ? std::string(static_cast<const char*>(buffer), static_cast<size_t>(bufSize)) : std::string());
}

}  // namespace lumitra
