#include "IniFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lumitra-ini-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FDir = pattern;
    FFile = FDir + "/Settings.ini";
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(FDir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(FDir, ec);
  }

  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(FDir)) names.push_back(e.path().filename().string());
    return names;
  }

  std::string FDir;
  std::string FFile;
};

TEST_F(IniFileTest, ValuesOfEveryKindComeBackFromTheFile) {
  lumitra::TDateTime when = 0, withMilliseconds = 0;
  ASSERT_TRUE(lumitra::TryEncodeDateTime(2024, 3, 5, 7, 8, 9, 0, when));
  ASSERT_TRUE(lumitra::TryEncodeDateTime(2024, 3, 5, 7, 8, 9, 999, withMilliseconds));
  const double third = 1.0 / 3.0;
  {
    TIniFile ini(FFile);
    EXPECT_TRUE(ini.WriteString("TMainForm", "FLastExportRoot", "/home/user/gerber/"));
    EXPECT_TRUE(ini.WriteInteger("Numbers", "Count", -42));
    EXPECT_TRUE(ini.WriteBool("Numbers", "Enabled", true));
    EXPECT_TRUE(ini.WriteFloat("Numbers", "Tenth", 0.1));
    EXPECT_TRUE(ini.WriteFloat("Numbers", "Third", third));
    EXPECT_TRUE(ini.WriteDateTime("Numbers", "When", withMilliseconds));  // stored to the second
    ASSERT_TRUE(ini.UpdateFile());
  }
  TIniFile ini(FFile);
  EXPECT_EQ(ini.ReadString("TMainForm", "FLastExportRoot", ""), "/home/user/gerber/");
  EXPECT_EQ(ini.ReadInteger("Numbers", "Count", 0), -42);
  EXPECT_TRUE(ini.ReadBool("Numbers", "Enabled", false));
  EXPECT_EQ(ini.ReadFloat("Numbers", "Tenth", 0), 0.1);
  EXPECT_EQ(ini.ReadFloat("Numbers", "Third", 0), third);  // bit for bit
  EXPECT_EQ(ini.ReadString("Numbers", "Tenth", ""), "0.1");
  EXPECT_EQ(ini.ReadString("Numbers", "When", ""), "2024-03-05 07:08:09");
  EXPECT_EQ(ini.ReadDateTime("Numbers", "When", -1), when);
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"TMainForm", "Numbers"}));
  EXPECT_EQ(ini.ReadSection("Numbers"),
            (std::vector<std::string>{"Count", "Enabled", "Tenth", "Third", "When"}));
  EXPECT_EQ(ini.ReadString("Numbers", "Missing", "dflt"), "dflt");
  EXPECT_TRUE(ini.ReadSection("Missing").empty());
}

TEST_F(IniFileTest, WritesCrLfLinesWithABlankLineBetweenSections) {
  {
    TIniFile ini(FFile);
    ini.WriteString("Application Info", "OS", "Linux");
    ini.WriteString("Application Info", "FCurrentUser", "anna");
    ini.WriteString("CopyRight", "Author", "Lumitra");
  }  // the destructor flushes
  EXPECT_EQ(ReadBytes(FFile),
            "[Application Info]\r\nOS=Linux\r\nFCurrentUser=anna\r\n\r\n[CopyRight]\r\nAuthor=Lumitra\r\n");
}

TEST_F(IniFileTest, ReadsEveryLineEndAndKeepsCommentsOnRewrite) {
  WriteBytes(FFile,
             "; written by hand\n[A]\r\nk1=v1\rk2 =  spaced value \n\n# note\n"
             "free text\r\n[B]\rx=1");
  TIniFile ini(FFile);
  EXPECT_EQ(ini.ReadString("A", "k1", ""), "v1");
  EXPECT_EQ(ini.ReadString("A", "k2", ""), "spaced value");
  EXPECT_EQ(ini.ReadInteger("B", "x", 0), 1);
  EXPECT_EQ(ini.ReadSection("A"), (std::vector<std::string>{"k1", "k2"}));

  ini.WriteString("B", "y", "2");
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadBytes(FFile),
            "; written by hand\r\n[A]\r\nk1=v1\r\nk2=spaced value\r\n# note\r\nfree text\r\n"
            "\r\n[B]\r\nx=1\r\ny=2\r\n");
}

TEST_F(IniFileTest, NamesMatchWithoutCaseAndKeepTheirFirstSpelling) {
  WriteBytes(FFile, "[TMainForm]\r\nFLastExportRoot=/a/\r\n");
  TIniFile ini(FFile);
  EXPECT_EQ(ini.ReadString("TMAINFORM", "flastexportroot", ""), "/a/");
  EXPECT_TRUE(ini.SectionExists("tmainform"));
  EXPECT_TRUE(ini.ValueExists("tMainForm", "FLASTEXPORTROOT"));
  EXPECT_FALSE(ini.ValueExists("TMainForm", "FLastExport"));

  ini.WriteString("tmainform", "FLASTEXPORTROOT", "/b/");
  ini.WriteString("TMAINFORM", "NewKey", "1");
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadBytes(FFile), "[TMainForm]\r\nFLastExportRoot=/b/\r\nNewKey=1\r\n");
}

TEST_F(IniFileTest, SectionsOfTheSameNameMergeIntoTheFirst) {
  WriteBytes(FFile, "[A]\r\nx=1\r\n[B]\r\nz=3\r\n[a]\r\ny=2\r\n");
  TIniFile ini(FFile);
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ini.ReadSection("A"), (std::vector<std::string>{"x", "y"}));
  ini.EraseSection("a");
  EXPECT_FALSE(ini.SectionExists("A"));
}

TEST_F(IniFileTest, EraseSectionAndDeleteKeyRemoveOnlyWhatTheyName) {
  WriteBytes(FFile,
             "[Application Info]\r\nFProjectName=old\r\nOS=Windows\r\n[Project Info]\r\na=1\r\n"
             "[Tovald Units]\r\nb=2\r\n");
  TIniFile ini(FFile);
  ini.DeleteKey("application info", "fprojectname");
  ini.EraseSection("PROJECT INFO");
  ini.EraseSection("Tovald Units");
  ini.EraseSection("Not There");
  ini.DeleteKey("Not There", "OS");
  EXPECT_FALSE(ini.ValueExists("Application Info", "FProjectName"));
  EXPECT_TRUE(ini.ValueExists("Application Info", "OS"));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Application Info"}));
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadBytes(FFile), "[Application Info]\r\nOS=Windows\r\n");
}

TEST_F(IniFileTest, ReplacesTheFileThroughATemporaryOneAndKeepsItsMode) {
  WriteBytes(FFile, "[A]\r\nx=old\r\n");
  ASSERT_EQ(chmod(FFile.c_str(), 0640), 0);
  {
    TIniFile ini(FFile);
    ini.WriteString("A", "x", "new");
    ASSERT_TRUE(ini.UpdateFile());
  }
  EXPECT_EQ(ReadBytes(FFile), "[A]\r\nx=new\r\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Settings.ini"});  // no temporary left behind
  struct stat st {};
  ASSERT_EQ(stat(FFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IniFileTest, FollowsASymbolicLinkInsteadOfReplacingIt) {
  const std::string real = FDir + "/real.ini";
  WriteBytes(real, "[A]\r\nx=1\r\n");
  fs::create_symlink(real, FFile);
  {
    TIniFile ini(FFile);
    EXPECT_EQ(ini.ReadInteger("A", "x", 0), 1);
    ini.WriteInteger("A", "x", 2);
    ASSERT_TRUE(ini.UpdateFile());
  }
  EXPECT_TRUE(fs::is_symlink(FFile));
  EXPECT_EQ(ReadBytes(real), "[A]\r\nx=2\r\n");
}

TEST_F(IniFileTest, AFailedWriteReportsFalseAndLeavesNothingBehind) {
  // The settings name is taken by a folder: the final rename must fail.
  fs::create_directory(FFile);
  {
    TIniFile ini(FFile);  // unreadable: counts as empty
    EXPECT_TRUE(ini.ReadSections().empty());
    ini.WriteString("A", "x", "1");
    EXPECT_FALSE(ini.UpdateFile());
  }  // the destructor tries again and must not throw
  EXPECT_TRUE(fs::is_directory(FFile));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Settings.ini"});

  TIniFile missingFolder(FDir + "/no/such/folder/x.ini");
  missingFolder.WriteString("A", "x", "1");
  EXPECT_FALSE(missingFolder.UpdateFile());
}

TEST_F(IniFileTest, OnlyChangedSettingsAreWrittenByTheDestructor) {
  {
    TIniFile ini(FFile);
    EXPECT_EQ(ini.ReadString("A", "x", "d"), "d");
  }
  EXPECT_FALSE(fs::exists(FFile));
  {
    TIniFile ini(FFile);
    ini.WriteString("A", "x", "1");
  }
  EXPECT_EQ(ReadBytes(FFile), "[A]\r\nx=1\r\n");
}

TEST_F(IniFileTest, UpdateFileLeavesAFileThatAlreadyHoldsTheTextAlone) {
  WriteBytes(FFile, "[A]\r\nx=1\r\n");
  auto inode = [&] {
    struct stat st {};
    EXPECT_EQ(stat(FFile.c_str(), &st), 0);
    return st.st_ino;
  };
  const auto before = inode();
  {
    TIniFile ini(FFile);
    ini.WriteString("A", "x", "1");
    EXPECT_TRUE(ini.UpdateFile());
  }
  EXPECT_EQ(inode(), before);  // not replaced
  // A file that differs, or is gone, is written.
  WriteBytes(FFile, "[A]\r\nx=2\r\n");
  {
    TIniFile ini(FFile);
    ini.WriteString("A", "x", "1");
    fs::remove(FFile);
    EXPECT_TRUE(ini.UpdateFile());
  }
  EXPECT_EQ(ReadBytes(FFile), "[A]\r\nx=1\r\n");
  {
    TIniFile ini(FFile);
    WriteBytes(FFile, "[A]\r\nx=3\r\n");
    EXPECT_TRUE(ini.UpdateFile());
  }
  EXPECT_EQ(ReadBytes(FFile), "[A]\r\nx=1\r\n");
}

TEST_F(IniFileTest, RefusesTextThatWouldBreakTheFileLayout) {
  TIniFile ini(FFile);
  EXPECT_FALSE(ini.WriteString("A", "k", "two\r\nlines"));
  EXPECT_FALSE(ini.WriteString("A", "k", "injected\n[Other]"));
  EXPECT_FALSE(ini.WriteString("A]", "k", "v"));
  EXPECT_FALSE(ini.WriteString("A\n", "k", "v"));
  EXPECT_FALSE(ini.WriteString("A", "k=x", "v"));
  EXPECT_FALSE(ini.WriteString("A", "", "v"));
  EXPECT_FALSE(ini.WriteString("A", ";k", "v"));
  EXPECT_FALSE(ini.WriteString("A", "[k", "v"));
  EXPECT_FALSE(ini.WriteString("A", " k", "v"));
  EXPECT_FALSE(ini.SectionExists("A"));
  EXPECT_TRUE(ini.WriteString("A", "k", "a = b ; c [d]"));
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(TIniFile(FFile).ReadString("A", "k", ""), "a = b ; c [d]");
}

TEST_F(IniFileTest, KeepsBytesAsTheyAre) {
  const std::string latin1 = "Caf\xE9 \x80 \xFF";
  WriteBytes(FFile, "\xEF\xBB\xBF[A]\r\nx=" + latin1 + "\r\n");
  {
    TIniFile ini(FFile);
    EXPECT_EQ(ini.ReadString("A", "x", ""), latin1);
    ini.WriteString("A", "y", "\xC4");
  }
  EXPECT_EQ(ReadBytes(FFile), "\xEF\xBB\xBF[A]\r\nx=" + latin1 + "\r\ny=\xC4\r\n");
}

TEST_F(IniFileTest, NumbersThatDoNotParseGiveTheDefault) {
  struct Row {
    const char* text;
    int32_t expected;
  };
  const Row rows[] = {
      {"42", 42},          {" -7 ", -7},       {"+5", 5},
      {"$1F", 31},         {"0x1f", 31},       {"$FFFFFFFF", -1},
      {"2147483647", 2147483647}, {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"2147483648", -99}, {"$100000000", -99}, {"12abc", -99},
      {"", -99},           {"-", -99},         {"0x", -99},
      {"1.5", -99},
  };
  TIniFile ini(FFile);
  for (const Row& r : rows) {
    ini.WriteString("N", "v", r.text);
    EXPECT_EQ(ini.ReadInteger("N", "v", -99), r.expected) << "text: '" << r.text << "'";
  }

  ini.WriteString("N", "b", "0");
  EXPECT_FALSE(ini.ReadBool("N", "b", true));
  ini.WriteString("N", "b", "5");
  EXPECT_TRUE(ini.ReadBool("N", "b", false));
  ini.WriteString("N", "b", "yes");
  EXPECT_FALSE(ini.ReadBool("N", "b", false));
  EXPECT_TRUE(ini.ReadBool("N", "b", true));

  ini.WriteString("N", "f", "1e3");
  EXPECT_EQ(ini.ReadFloat("N", "f", 0), 1000.0);
  ini.WriteString("N", "f", "1,5");  // a decimal comma is not a number here
  EXPECT_EQ(ini.ReadFloat("N", "f", -1), -1.0);
  ini.WriteString("N", "f", "2.5mm");
  EXPECT_EQ(ini.ReadFloat("N", "f", -1), -1.0);

  for (const char* text : {"2024-13-01 00:00:00", "2023-02-29 12:00:00", "2024-01-01 0:00:00",
                           "2024-01-01T00:00:00", "01/01/2024 00:00:00"}) {
    ini.WriteString("N", "d", text);
    EXPECT_EQ(ini.ReadDateTime("N", "d", -1), -1.0) << text;
  }
}

}  // namespace
