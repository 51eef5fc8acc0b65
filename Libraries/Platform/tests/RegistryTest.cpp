#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DateTime.h"
#include "Registry.h"

namespace fs = std::filesystem;
using lumitra::TRegistry;

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "lumitra-registry-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    FDir = tmpl;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    FOld = old ? old : "";
    FHadOld = old != nullptr;
    ::setenv("XDG_CONFIG_HOME", FDir.c_str(), 1);
  }
  void TearDown() override {
    if (FHadOld)
      ::setenv("XDG_CONFIG_HOME", FOld.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    fs::remove_all(FDir, ec);
  }

  static std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path FDir;
  std::string FOld;
  bool FHadOld = false;
};

TEST_F(RegistryTest, StoreLivesInTheUsersConfigFolderPerRoot) {
  EXPECT_EQ(lumitra::RegistryStoreFileName(HKEY_CURRENT_USER),
            (FDir / "Lumitra/Registry/HKEY_CURRENT_USER.reg").string());
  EXPECT_EQ(lumitra::RegistryStoreFileName(HKEY_PERFORMANCE_DATA), "");
  EXPECT_EQ(lumitra::RegistryStoreFileName(7), "");
  EXPECT_EQ(lumitra::RegRootKeyName(HKEY_DYN_DATA), "HKEY_DYN_DATA");
  EXPECT_EQ(lumitra::RegRootKeyName(0x80000007u), "");
  TRegistry perf(HKEY_PERFORMANCE_DATA);
  EXPECT_FALSE(perf.OpenKey("\\Anything", true));
}

TEST_F(RegistryTest, OddNamesAndValuesRoundTripThroughTheFile) {
  const std::string name = "with blank=and%percent\\no";  // '\' splits key paths only
  const std::string text = std::string("line one\r\nline\ttwo \xe9\xff ") + "100%";
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Odd Key\\", true));
    reg.WriteString(name, text);
    reg.WriteString("", "default value");
    reg.WriteString("Empty", "");
    const char bytes[] = {0, 1, 2, '\n', ' ', '%'};
    reg.WriteBinaryData("Bytes", bytes, sizeof bytes);
    reg.WriteInteger("Min", INT32_MIN);
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("software\\ODD KEY"));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Odd Key");
  EXPECT_EQ(reg.ReadString(name), text);
  EXPECT_EQ(reg.ReadString(""), "default value");
  EXPECT_TRUE(reg.ValueExists("EMPTY"));
  EXPECT_EQ(reg.GetDataSize("Empty"), 1);
  EXPECT_EQ(reg.GetDataSize("Missing"), -1);
  char back[6] = {};
  EXPECT_EQ(reg.ReadBinaryData("Bytes", back, sizeof back), 6);
  EXPECT_EQ(std::string(back, 6), std::string("\0\1\2\n %", 6));
  EXPECT_EQ(reg.ReadInteger("Min"), INT32_MIN);
  EXPECT_THROW(reg.WriteString("x", "read-only key"), lumitra::ERegistryException);
}

TEST_F(RegistryTest, RelativePathsAndKeyDeletion) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\A", true));
  ASSERT_TRUE(reg.OpenKey("B\\C", true));  // relative to A
  EXPECT_EQ(reg.CurrentPath(), "A\\B\\C");
  reg.WriteInteger("n", 1);
  EXPECT_TRUE(reg.KeyExists("\\a\\b"));
  EXPECT_TRUE(reg.CreateKey("\\A\\D"));
  ASSERT_TRUE(reg.OpenKey("\\A", false));
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"B", "D"}));
  EXPECT_TRUE(reg.DeleteKey("b"));  // with everything below it
  EXPECT_FALSE(reg.KeyExists("\\A\\B\\C"));
  EXPECT_FALSE(reg.DeleteKey("b"));
  EXPECT_FALSE(reg.DeleteKey("\\"));  // the root stays
  EXPECT_FALSE(reg.OpenKey("\\Missing", false));
  EXPECT_TRUE(reg.HasCurrentKey());  // a failed open keeps the current key
}

TEST_F(RegistryTest, AKeyDeletedMeanwhileRefusesWrites) {
  TRegistry a, b;
  ASSERT_TRUE(a.OpenKey("\\Shared\\Key", true));
  a.WriteString("v", "1");
  ASSERT_TRUE(b.OpenKey("\\Shared", false));
  ASSERT_TRUE(b.DeleteKey("Key"));
  EXPECT_THROW(a.WriteString("v", "2"), lumitra::ERegistryException);
  EXPECT_FALSE(a.KeyExists("\\Shared\\Key"));  // not silently re-created
}

TEST_F(RegistryTest, WritesLeaveNoTemporaryFilesAndAnUnreadableStoreIsNeverOverwritten) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    for (int i = 0; i < 5; ++i) reg.WriteInteger("v" + std::to_string(i), i);
  }
  const fs::path folder = FDir / "Lumitra/Registry";
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string n = e.path().filename().string();
    EXPECT_TRUE(n == "HKEY_CURRENT_USER.reg" || n == "HKEY_CURRENT_USER.reg.lock") << n;
  }

  const fs::path store = folder / "HKEY_CURRENT_USER.reg";
  std::ofstream(store, std::ios::binary | std::ios::trunc) << "not a store\n";
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey("\\K", false));  // reads as empty
  EXPECT_FALSE(reg.OpenKey("\\New", true));
  EXPECT_FALSE(reg.CreateKey("\\New"));
  EXPECT_EQ(ReadAll(store), "not a store\n");
}

// The store holds the user's settings: every write leaves it readable by
// the user alone, even where its permissions were opened meanwhile, and a
// store reached through a symbolic link is replaced by a file of its own.
TEST_F(RegistryTest, EveryWriteLeavesTheStoreTheUsersAlone) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteInteger("a", 1);
  }
  const fs::path store = FDir / "Lumitra/Registry/HKEY_CURRENT_USER.reg";
  const auto mode = [&] {
    struct stat st {};
    EXPECT_EQ(::lstat(store.c_str(), &st), 0);
    return st.st_mode & 07777;
  };
  EXPECT_EQ(mode(), 0600u);
  fs::permissions(store, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
  const fs::path elsewhere = FDir / "elsewhere.reg";
  fs::rename(store, elsewhere);
  fs::create_symlink(elsewhere, store);
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\K", false));
    EXPECT_EQ(reg.ReadInteger("a"), 1);
    reg.WriteInteger("b", 2);
  }
  EXPECT_FALSE(fs::is_symlink(store));
  EXPECT_EQ(mode(), 0600u);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\K", false));
  EXPECT_EQ(reg.ReadInteger("b"), 2);
}

// A store line is words split at blanks, any run of spaces, tabs or a
// carriage return; a line of the wrong number of words or of an unknown
// kind makes the whole store unreadable (read as empty, never rewritten).
TEST_F(RegistryTest, StoreLinesAreWordsSplitAtBlanksAndAWrongLineRefusesTheStore) {
  struct TCase {
    const char* Lines;
    bool Readable;
  };
  const TCase cases[] = {
      {"key :K\nsz :a :hello\ndword :n 42\n", true},
      {"key\t:K\r\n  sz   :a\t:hello  \r\n\ndword :n\v42\f\n", true},
      {"key :K\nsz :a :hello\ndword :n 42", true},  // no line end at the end
      {"key :K extra\n", false},
      {"key :K\nsz :a\n", false},
      {"key :K\nsz :a :b :c\n", false},
      {"key :K\ndword :n 4294967296\n", false},
      {"key :K\nfrob :a :b\n", false},
  };
  const fs::path folder = FDir / "Lumitra/Registry";
  fs::create_directories(folder);
  for (const TCase& c : cases) {
    std::ofstream(folder / "HKEY_CURRENT_USER.reg", std::ios::binary | std::ios::trunc)
        << "LumitraRegistry 1\n" << c.Lines;
    TRegistry reg;
    EXPECT_EQ(reg.OpenKey("\\K", false), c.Readable) << c.Lines;
    if (!c.Readable) continue;
    EXPECT_EQ(reg.ReadString("a"), "hello") << c.Lines;
    EXPECT_EQ(reg.ReadInteger("n"), 42) << c.Lines;
  }
}

TEST_F(RegistryTest, AValueWrittenAsItStandsLeavesTheStoreFileAlone) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\K", true));
  reg.WriteString("s", "text");
  reg.WriteInteger("n", 5);
  const fs::path store = FDir / "Lumitra/Registry/HKEY_CURRENT_USER.reg";
  const auto storeText = [&] { return ReadAll(store); };
  struct stat before {};
  ASSERT_EQ(::stat(store.c_str(), &before), 0);
  ASSERT_TRUE(reg.OpenKey("\\K", true));
  reg.WriteString("s", "text");
  reg.WriteInteger("n", 5);
  struct stat after {};
  ASSERT_EQ(::stat(store.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // every change replaces the file; none happened
  // The same bytes as another type, or another value, is a change.
  reg.WriteBinaryData("n", "\x05\0\0\0", 4);
  EXPECT_EQ(reg.GetDataType("n"), lumitra::TRegDataType::rdBinary);
  reg.WriteString("s", "other");
  EXPECT_EQ(reg.ReadString("s"), "other");
  EXPECT_NE(storeText().find("other"), std::string::npos);
}

// A hold reads the store once and writes it once: the writes inside it are
// read back from memory and reach the file at Commit (or the hold's end),
// in one replacement of the file; a hold whose writes change nothing leaves
// the file alone, another root is not held, and a store that cannot be read
// is not held either (writes are refused and the file kept, as without one).
TEST_F(RegistryTest, AHeldStoreIsReadOnceAndWrittenBackOnce) {
  const fs::path store = FDir / "Lumitra/Registry/HKEY_CURRENT_USER.reg";
  const auto inode = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(store.c_str(), &st), 0);
    return st.st_ino;
  };
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\K", true));
    reg.WriteInteger("n", 1);
  }
  const auto first = inode();
  {
    lumitra::TRegistryStoreHold hold(HKEY_CURRENT_USER);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\K\\Sub", true));
    reg.WriteInteger("n", 2);
    reg.WriteString("s", "held");
    TRegistry other;  // a second object of the same root sees the held store
    ASSERT_TRUE(other.OpenKeyReadOnly("\\Software\\K\\Sub"));
    EXPECT_EQ(other.ReadInteger("n"), 2);
    EXPECT_EQ(other.ReadString("s"), "held");
    EXPECT_EQ(ReadAll(store).find("held"), std::string::npos);  // not written yet
    EXPECT_EQ(inode(), first);

    TRegistry machine(HKEY_LOCAL_MACHINE);  // not held: written at once
    ASSERT_TRUE(machine.OpenKey("\\M", true));
    machine.WriteInteger("m", 7);
    EXPECT_NE(ReadAll(FDir / "Lumitra/Registry/HKEY_LOCAL_MACHINE.reg").find("dword :m 7"), std::string::npos);

    EXPECT_TRUE(hold.Commit());
    EXPECT_NE(ReadAll(store).find("held"), std::string::npos);
    reg.WriteString("s", "after the commit");
  }
  EXPECT_NE(ReadAll(store).find("after%20the%20commit"), std::string::npos) << ReadAll(store);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\K"));
  EXPECT_EQ(reg.ReadInteger("n"), 1);

  const auto written = inode();
  {
    lumitra::TRegistryStoreHold hold(HKEY_CURRENT_USER);
    TRegistry same;
    ASSERT_TRUE(same.OpenKey("\\Software\\K", true));
    same.WriteInteger("n", 1);
    EXPECT_TRUE(hold.Commit());
  }
  EXPECT_EQ(inode(), written);

  std::ofstream(store, std::ios::binary | std::ios::trunc) << "not a store\n";
  {
    lumitra::TRegistryStoreHold hold(HKEY_CURRENT_USER);
    TRegistry broken;
    EXPECT_FALSE(broken.OpenKey("\\New", true));
    EXPECT_TRUE(hold.Commit());
  }
  EXPECT_EQ(ReadAll(store), "not a store\n");
}

TEST_F(RegistryTest, TypedReadsCheckTheKindOfValue) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\T", true));
  reg.WriteFloat("f", 2.5);
  reg.WriteInteger("i", 7);
  reg.WriteBool("b", false);
  reg.WriteCurrency("c", -5000);
  EXPECT_EQ(reg.ReadFloat("f"), 2.5);
  EXPECT_EQ(reg.ReadCurrency("c"), -5000);
  EXPECT_FALSE(reg.ReadBool("b"));
  EXPECT_EQ(reg.GetDataType("i"), lumitra::TRegDataType::rdInteger);
  EXPECT_EQ(reg.GetDataType("missing"), lumitra::TRegDataType::rdUnknown);
  EXPECT_THROW(reg.ReadFloat("i"), lumitra::ERegistryException);
  EXPECT_THROW(reg.ReadInteger("f"), lumitra::ERegistryException);
  EXPECT_THROW(reg.ReadString("i"), lumitra::ERegistryException);
  EXPECT_THROW(reg.ReadBool("missing"), lumitra::ERegistryException);
  EXPECT_TRUE(reg.DeleteValue("i"));
  EXPECT_FALSE(reg.DeleteValue("i"));
  TRegistry closed;
  EXPECT_THROW(closed.WriteInteger("i", 1), lumitra::ERegistryException);
}

TEST(DateTime, DaysCountFromTheEndOf1899) {
  lumitra::TDateTime d = -1;
  ASSERT_TRUE(lumitra::TryEncodeDate(1899, 12, 30, d));
  EXPECT_EQ(d, 0);
  ASSERT_TRUE(lumitra::TryEncodeDate(1900, 1, 1, d));
  EXPECT_EQ(d, 2);
  ASSERT_TRUE(lumitra::TryEncodeDateTime(2024, 2, 29, 12, 0, 0, 0, d));
  EXPECT_EQ(d, 45351.5);
  EXPECT_FALSE(lumitra::TryEncodeDate(2023, 2, 29, d));
  EXPECT_FALSE(lumitra::TryEncodeDate(2024, 13, 1, d));
  EXPECT_FALSE(lumitra::TryEncodeDateTime(2024, 1, 1, 24, 0, 0, 0, d));

  lumitra::TDateTimeParts p;
  ASSERT_TRUE(lumitra::DecodeDateTime(45351.75, p));
  EXPECT_EQ(p.Year, 2024);
  EXPECT_EQ(p.Month, 2);
  EXPECT_EQ(p.Day, 29);
  EXPECT_EQ(p.Hour, 18);
  EXPECT_FALSE(lumitra::DecodeDateTime(1e300, p));

  const auto now = std::chrono::system_clock::now();
  const auto back = lumitra::DateTimeToTimePoint(lumitra::TimePointToDateTime(now));
  EXPECT_LE(std::chrono::abs(std::chrono::duration_cast<std::chrono::milliseconds>(back - now)).count(), 1);
}

}  // namespace
