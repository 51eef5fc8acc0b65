#include "ArchiveEntries.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace lumitra {

namespace {

// ---------------------------------------------------------------- ZIP

constexpr uint32_t ZipEndOfDirSig = 0x06054b50;
constexpr uint32_t Zip64LocatorSig = 0x07064b50;
constexpr uint32_t Zip64EndOfDirSig = 0x06064b50;
constexpr uint32_t ZipDirEntrySig = 0x02014b50;
constexpr std::size_t ZipEndOfDirSize = 22;
constexpr std::size_t Zip64LocatorSize = 20;
constexpr std::size_t Zip64EndOfDirSize = 56;
constexpr std::size_t ZipDirEntrySize = 46;
constexpr std::size_t ZipMaxComment = 65535;

uint32_t Le16(const std::string& b, std::size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}
uint32_t Le32(const std::string& b, std::size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }
uint64_t Le64(const std::string& b, std::size_t at) {
  return static_cast<uint64_t>(Le32(b, at)) | static_cast<uint64_t>(Le32(b, at + 4)) << 32;
}

bool ReadAt(std::ifstream& in, uint64_t aOffset, std::size_t aCount, std::string& aBytes) {
  aBytes.assign(aCount, '\0');
  in.clear();
  in.seekg(static_cast<std::streamoff>(aOffset));
  in.read(aBytes.data(), static_cast<std::streamsize>(aCount));
  return in.gcount() == static_cast<std::streamsize>(aCount);
}

// A Unix file mode (the upper half of an entry's external attributes, 0
// when the packer had none) that unpacks as a plain file or folder.
bool PlainMode(uint32_t aMode) {
  const uint32_t type = aMode & S_IFMT;
  if (type != 0 && type != S_IFREG && type != S_IFDIR) return false;  // links, devices, FIFOs, sockets
  return (aMode & (S_ISUID | S_ISGID)) == 0;
}

// The directory entries from aStart on. With aEnd, the entries must fill
// [aStart, aEnd) exactly (the directory a record names); without, entries are
// read for as long as they carry the directory signature (what an unpacker
// reading a stated start and an entry count may take). False for a bad
// entry, or for a cut-short one.
bool DirectoryStaysInside(std::ifstream& in, uint64_t aFileSize, uint64_t aStart, std::optional<uint64_t> aEnd) {
  uint64_t pos = aStart;
  std::string head;
  std::string name;
  while (aEnd ? pos < *aEnd : pos + 4 <= aFileSize) {
    if (!ReadAt(in, pos, 4, head) || Le32(head, 0) != ZipDirEntrySig) return !aEnd;
    if (!ReadAt(in, pos, ZipDirEntrySize, head)) return false;
    const std::size_t nameLen = Le16(head, 28);
    const std::size_t extraLen = Le16(head, 30);
    const std::size_t commentLen = Le16(head, 32);
    if (!ReadAt(in, pos + ZipDirEntrySize, nameLen, name)) return false;
    if (!EntryNameStaysInside(name)) return false;
    if (!PlainMode(Le32(head, 38) >> 16)) return false;
    pos += ZipDirEntrySize + nameLen + extraLen + commentLen;
  }
  return !aEnd || pos == *aEnd;
}

// ---------------------------------------------------------------- tar

constexpr std::size_t TarBlock = 512;

struct TGzFile {
  gzFile F = nullptr;
  explicit TGzFile(const std::string& aFn) : F(gzopen(aFn.c_str(), "rb")) {}
  ~TGzFile() {
    if (F) gzclose(F);
  }
  TGzFile(const TGzFile&) = delete;
  TGzFile& operator=(const TGzFile&) = delete;
  // 1: a whole block, 0: the end at a block boundary, -1: an error or a cut.
  int Block(char* aBuf) {
    const int got = gzread(F, aBuf, static_cast<unsigned>(TarBlock));
    if (got == static_cast<int>(TarBlock)) return 1;
    return got == 0 && gzeof(F) ? 0 : -1;
  }
};

std::string Field(const char* aBlock, std::size_t aAt, std::size_t aLen) {
  const char* p = aBlock + aAt;
  return std::string(p, std::find(p, p + aLen, '\0'));
}

// An octal number field (blanks and zero bytes end it), or GNU's base-256
// form; nullopt when it holds anything else or does not fit.
std::optional<uint64_t> Number(const char* aBlock, std::size_t aAt, std::size_t aLen) {
  const auto* p = reinterpret_cast<const unsigned char*>(aBlock + aAt);
  uint64_t v = 0;
  if (p[0] & 0x80) {
    if (p[0] != 0x80) return std::nullopt;  // negative or too large
    for (std::size_t i = 1; i < aLen; ++i) {
      if (v >> 55) return std::nullopt;
      v = v << 8 | p[i];
    }
    return v;
  }
  std::size_t i = 0;
  while (i < aLen && p[i] == ' ') ++i;
  bool digits = false;
  for (; i < aLen && p[i] >= '0' && p[i] <= '7'; ++i) {
    if (v >> 60) return std::nullopt;
    v = v << 3 | (p[i] - '0');
    digits = true;
  }
  for (; i < aLen; ++i)
    if (p[i] != ' ' && p[i] != '\0') return std::nullopt;
  if (!digits) return std::nullopt;
  return v;
}

bool ChecksumMatches(const char* aBlock) {
  const std::optional<uint64_t> stored = Number(aBlock, 148, 8);
  if (!stored) return false;
  uint64_t sum = 0;
  for (std::size_t i = 0; i < TarBlock; ++i)
    sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(aBlock[i]);
  return sum == *stored;
}

bool AllZero(const char* aBlock) { return std::all_of(aBlock, aBlock + TarBlock, [](char c) { return c == 0; }); }

// A symbolic link's target as the link's folder would resolve it: relative,
// and never a ".." step (a ".." through another link could climb out of the
// folder however the names look).
bool LinkTargetStaysInside(const std::string& aTarget) {
  if (aTarget.empty() || aTarget.find('\0') != std::string::npos) return false;
  if (aTarget[0] == '/' || aTarget[0] == '\\') return false;
  return EntryNameStaysInside(aTarget);
}

// The data of a member read whole (long names, pax records), at most aMax
// bytes.
bool ReadData(TGzFile& aIn, uint64_t aSize, uint64_t aMax, std::string& aData) {
  if (aSize > aMax) return false;
  aData.clear();
  char block[TarBlock];
  for (uint64_t left = aSize; left > 0;) {
    if (aIn.Block(block) != 1) return false;
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(left, TarBlock));
    aData.append(block, n);
    left -= n;
  }
  return true;
}

// pax extended header records "<length> <key>=<value>\n"; false when one is
// malformed.
bool PaxRecords(const std::string& aData, std::vector<std::pair<std::string, std::string>>& aOut) {
  std::size_t pos = 0;
  while (pos < aData.size()) {
    std::size_t len = 0;
    std::size_t i = pos;
    while (i < aData.size() && aData[i] >= '0' && aData[i] <= '9' && len < aData.size()) len = len * 10 + (aData[i++] - '0');
    if (i >= aData.size() || aData[i] != ' ' || len == 0 || pos + len > aData.size() || aData[pos + len - 1] != '\n')
      return false;
    const std::string rec = aData.substr(i + 1, pos + len - 1 - (i + 1));
    const std::size_t eq = rec.find('=');
    if (eq == std::string::npos) return false;
    aOut.emplace_back(rec.substr(0, eq), rec.substr(eq + 1));
    pos += len;
  }
  return true;
}

constexpr uint64_t MaxMetaData = 1u << 20;

}  // namespace

bool EntryNameStaysInside(const std::string& aName) {
  if (aName.empty() || aName.find('\0') != std::string::npos) return false;
  if (aName[0] == '/' || aName[0] == '\\') return false;
  if (aName.size() >= 2 && aName[1] == ':') return false;
  std::size_t start = 0;
  while (start <= aName.size()) {
    std::size_t end = aName.find_first_of("/\\", start);
    if (end == std::string::npos) end = aName.size();
    if (aName.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

bool ZipEntriesStayInside(const std::string& aZipFn) {
  try {
    std::ifstream in(aZipFn, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff endPos = in.tellg();
    if (endPos < static_cast<std::streamoff>(ZipEndOfDirSize)) return false;
    const uint64_t size = static_cast<uint64_t>(endPos);

    // The end-of-directory record is the last one whose comment reaches the
    // end of the file exactly.
    const uint64_t tailSize = std::min<uint64_t>(size, ZipEndOfDirSize + ZipMaxComment);
    std::string tail;
    if (!ReadAt(in, size - tailSize, static_cast<std::size_t>(tailSize), tail)) return false;
    std::size_t eocd = std::string::npos;
    for (std::size_t i = tail.size() - ZipEndOfDirSize + 1; i-- > 0;) {
      if (Le32(tail, i) == ZipEndOfDirSig && i + ZipEndOfDirSize + Le16(tail, i + 20) == tail.size()) {
        eocd = i;
        break;
      }
    }
    if (eocd == std::string::npos) return false;
    const uint64_t endRecordPos = size - tailSize + eocd;
    const uint64_t dirSize32 = Le32(tail, eocd + 12);
    const uint64_t dirStart32 = Le32(tail, eocd + 16);
    const bool saturated = dirSize32 == 0xFFFFFFFFu || dirStart32 == 0xFFFFFFFFu;

    // A ZIP64 archive keeps its own end record, found through the locator
    // right before the end record.
    std::optional<uint64_t> z64Pos;
    std::string z64;
    if (endRecordPos >= Zip64LocatorSize) {
      std::string locator;
      if (ReadAt(in, endRecordPos - Zip64LocatorSize, Zip64LocatorSize, locator) &&
          Le32(locator, 0) == Zip64LocatorSig) {
        const uint64_t at = Le64(locator, 8);
        if (at > size - Zip64EndOfDirSize || !ReadAt(in, at, Zip64EndOfDirSize, z64) ||
            Le32(z64, 0) != Zip64EndOfDirSig)
          return false;
        z64Pos = at;
      }
    }

    // The directory measured back from its record, as unzip takes it first
    // (data in front of the archive, a self-extractor, does not shift it),
    // must be whole and clean; the stated start is where unzip looks when
    // nothing lies there, and must be clean as far as entries go.
    const auto check = [&](uint64_t aRecordPos, uint64_t aDirSize, uint64_t aDirStart, bool aStrict) {
      if (aDirSize <= aRecordPos) {
        if (!DirectoryStaysInside(in, size, aRecordPos - aDirSize, aStrict ? std::optional<uint64_t>(aRecordPos)
                                                                             : std::nullopt))
          return false;
      } else if (aStrict) {
        return false;
      }
      return aDirStart >= size || DirectoryStaysInside(in, size, aDirStart, std::nullopt);
    };
    if (z64Pos) {
      if (!check(*z64Pos, Le64(z64, 40), Le64(z64, 48), true)) return false;
      // unzip may also go by the end record's own numbers when they are not
      // the ZIP64 placeholders: that directory is checked too.
      if (!saturated && !check(endRecordPos, dirSize32, dirStart32, false)) return false;
      return true;
    }
    return !saturated && check(endRecordPos, dirSize32, dirStart32, true);
  } catch (...) {
    return false;
  }
}

bool TarEntriesStayInside(const std::string& aTarFn) {
  try {
    TGzFile in(aTarFn);
    if (!in.F) return false;
    char block[TarBlock];
    std::optional<std::string> longName, longLink, paxPath, paxLink;
    // The size a pax record gives the next member (none: its header's).
    bool hasPaxSize = false;
    uint64_t paxSize = 0;
    bool any = false;
    for (;;) {
      const int got = in.Block(block);
      if (got < 0) return false;
      if (got == 0) return any;  // no end blocks: tar takes the archive as ended
      if (AllZero(block)) return any;
      if (!ChecksumMatches(block)) return false;
      const char type = block[156];
      const std::optional<uint64_t> headerSize = Number(block, 124, 12);
      const std::optional<uint64_t> mode = Number(block, 100, 8);
      if (!headerSize || !mode) return false;
      const uint64_t dataSize = hasPaxSize ? paxSize : *headerSize;

      // Records that describe the next member.
      if (type == 'L' || type == 'K' || type == 'x' || type == 'g') {
        std::string data;
        if (!ReadData(in, *headerSize, MaxMetaData, data)) return false;
        if (type == 'L' || type == 'K') {
          (type == 'L' ? longName : longLink) = std::string(data.c_str());
          continue;
        }
        std::vector<std::pair<std::string, std::string>> records;
        if (!PaxRecords(data, records)) return false;
        for (const auto& [key, value] : records) {
          // Global records would rename every later member: not for us.
          if (type == 'g' && (key == "path" || key == "linkpath" || key == "size")) return false;
          if (key == "path") paxPath = value;
          if (key == "linkpath") paxLink = value;
          if (key == "size") {
            if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string::npos)
              return false;
            paxSize = std::stoull(value);
            hasPaxSize = true;
          }
        }
        continue;
      }

      std::string name = Field(block, 0, 100);
      std::string link = Field(block, 157, 100);
      if (Field(block, 257, 5) == "ustar") {
        const std::string prefix = Field(block, 345, 155);
        if (!prefix.empty()) name = prefix + "/" + name;
      }
      if (longName) name = *longName;
      if (paxPath) name = *paxPath;
      if (longLink) link = *longLink;
      if (paxLink) link = *paxLink;
      longName.reset();
      longLink.reset();
      paxPath.reset();
      paxLink.reset();
      hasPaxSize = false;

      if (!EntryNameStaysInside(name)) return false;
      if ((*mode & (S_ISUID | S_ISGID)) != 0) return false;
      bool hasData = false;
      switch (type) {
        case '0':
        case '\0':
        case '7':
          hasData = true;
          break;
        case '5':
          break;
        case '1':
          if (!EntryNameStaysInside(link)) return false;
          break;
        case '2':
          if (!LinkTargetStaysInside(link)) return false;
          break;
        default:
          // Devices ('3', '4'), FIFOs ('6') and the rarer GNU kinds.
          return false;
      }
      // A member without data that claims some would be read differently by
      // tar and by us.
      if (!hasData && dataSize != 0) return false;
      for (uint64_t blocks = (dataSize + TarBlock - 1) / TarBlock; blocks > 0; --blocks)
        if (in.Block(block) != 1) return false;
      any = true;
    }
  } catch (...) {
    return false;
  }
}

bool UnpackedTreeStaysInside(const std::string& aFolder) {
  try {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(aFolder)) {
      struct stat st {};
      if (::lstat(e.path().c_str(), &st) != 0) return false;
      if (S_ISLNK(st.st_mode)) {
        if (!LinkTargetStaysInside(fs::read_symlink(e.path()).string())) return false;
        continue;
      }
      if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
      if ((st.st_mode & (S_ISUID | S_ISGID)) != 0) return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace lumitra
