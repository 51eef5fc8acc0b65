#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Format.h"
#include "Registry.h"
#include "TempEnvironment.h"
#include "Version.h"
#include "WinFileManager.h"

extern char** environ;

namespace fs = std::filesystem;
using lumitra::TDateTime;
using lumitra::testing::TTempEnvironment;

namespace {

class WinFileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { FService = TWinFileManager::Create(); }
  void TearDown() override {
    while (TWinFileManager::RefCount() > 0) TWinFileManager::Release();
  }

  std::string W(const std::string& rel) const { return (FEnv.Work / rel).string(); }
  static void Write(const std::string& fn, const std::string& text) { TTempEnvironment::WriteFile(fn, text); }
  static std::string Read(const std::string& fn) { return TTempEnvironment::ReadFile(fn); }

  TTempEnvironment FEnv;
  TWinFileManager* FService = nullptr;
};

// ---- version text and program record ------------------------------------------

TEST_F(WinFileManagerTest, VersionTextOfTheProgramAndOfOtherFiles) {
  std::string vers = "stale";
  EXPECT_TRUE(FService->GetTheFileVersion(FEnv.ProgramFile.string(), vers));
  EXPECT_EQ(vers, lumitra::FileVersionText);
  int a = -1, b = -1, c = -1, d = -1;
  EXPECT_TRUE(FService->GetTheFileVersion(FEnv.ProgramFile.string(), a, b, c, d));
  EXPECT_EQ(lumitra::Format("%d.%d.%d.%d", a, b, c, d), lumitra::FileVersionText);

  Write(W("other.bin"), "no version here");
  EXPECT_FALSE(FService->GetTheFileVersion(W("other.bin"), vers));
  EXPECT_EQ(vers, "");
  EXPECT_FALSE(FService->GetTheFileVersion(W("other.bin"), a, b, c, d));
  EXPECT_EQ(a + b + c + d, 0);
  EXPECT_FALSE(FService->GetTheFileVersion(W("missing.bin"), vers));
  EXPECT_EQ(vers, "");
}

TEST_F(WinFileManagerTest, VersionsCompareNumberByNumber) {
  struct Case {
    const char* a;
    const char* b;
    bool greater;
  };
  const Case cases[] = {
      {"1.10.0.0", "2.0.0.0", false},  // not 11000 > 2000
      {"2.0.0.0", "1.10.0.0", true},
      {"1.10.0.0", "1.9.0.0", true},
      {"1.0.0.1", "1.0.0.0", true},
      {"1.0.0.0", "1.0.0.0", false},
      {"1.2", "1.1.9", true},
      {"1.0.0.0", "1", false},  // missing numbers are 0
      {"0.1.0.0", "0.0.9.0", true},
      {"a.b", "1.0", false},  // not a number: false instead of an error
      {"2.0", "x", false},
      {"", "1", false},
      {"1..0", "0", false},
      {"99999999999.0", "1.0", false},
  };
  for (const Case& t : cases) EXPECT_EQ(FService->Version_A_GreaterThan_B(t.a, t.b), t.greater) << t.a << " vs " << t.b;
}

TEST_F(WinFileManagerTest, ProgramRecordIsWrittenUnderTheProgramsKey) {
  const std::string exe = FEnv.ProgramFile.string();
  TRegExeInfo info = FService->GetTRegExeInfo(exe);
  EXPECT_EQ(info.rFullFileName, exe);
  EXPECT_EQ(info.rVersion, lumitra::FileVersionText);
  ASSERT_TRUE(FService->WriteRegExeInfo(exe, info));

  const std::string key = "\\Software\\Lumitra\\";
  lumitra::TRegistry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKeyReadOnly(key));
  EXPECT_EQ(reg.GetValueNames(),
            (std::vector<std::string>{"rFullFileName", "rVersion", "rAuthor", "rAuthorEmail", "rAuthorWeb",
                                      "rLastRunTime", "rVerMajor", "rVerMinor", "rVerRelease", "rVerBuild"}));
  EXPECT_EQ(reg.GetDataType("rLastRunTime"), lumitra::TRegDataType::rdBinary);
  EXPECT_EQ(reg.GetDataSize("rLastRunTime"), 8);
  EXPECT_EQ(reg.GetDataType("rVerMinor"), lumitra::TRegDataType::rdInteger);
  EXPECT_EQ(reg.ReadInteger("rVerMinor"), lumitra::VersionMinor);

  TRegExeInfo back;
  ASSERT_TRUE(FService->ReadRegExeInfo(exe, back));
  EXPECT_EQ(back.rFullFileName, exe);
  EXPECT_EQ(back.rAuthor, info.rAuthor);
  EXPECT_EQ(back.rLastRunTime, info.rLastRunTime);
  EXPECT_EQ(back.rVerMajor, lumitra::VersionMajor);
  EXPECT_EQ(back.rVerRelease, lumitra::VersionRelease);
}

TEST_F(WinFileManagerTest, ProgramRecordIsKeptWhenTheStoredOneIsNewerAndLater) {
  const std::string exe = FEnv.ProgramFile.string();
  TRegExeInfo stored = FService->GetTRegExeInfo(exe);
  stored.rVersion = "9.0.0.0";
  ASSERT_TRUE(FService->WriteRegExeInfo(exe, stored));
  ASSERT_TRUE(FService->WriteIntegerValue(HKEY_CURRENT_USER, "\\Software\\Lumitra", "rVerMajor", 9));

  // A newer stored version but an earlier stored run: the run time decides.
  TRegExeInfo now = FService->GetTRegExeInfo(exe);
  now.rLastRunTime = stored.rLastRunTime + 1.0;
  EXPECT_TRUE(FService->WriteRegExeInfo(exe, now));
  EXPECT_EQ(FService->ReadStringValue(HKEY_CURRENT_USER, "\\Software\\Lumitra", "rVersion"), lumitra::FileVersionText);

  // A newer stored version and a later stored run: nothing is written.
  ASSERT_TRUE(FService->WriteIntegerValue(HKEY_CURRENT_USER, "\\Software\\Lumitra", "rVerMajor", 9));
  TRegExeInfo earlier = FService->GetTRegExeInfo(exe);
  earlier.rLastRunTime = now.rLastRunTime - 2.0;
  earlier.rAuthor = "someone else";
  EXPECT_FALSE(FService->WriteRegExeInfo(exe, earlier));
  EXPECT_NE(FService->ReadStringValue(HKEY_CURRENT_USER, "\\Software\\Lumitra", "rAuthor"), "someone else");

  EXPECT_FALSE(FService->WriteRegExeInfo(W("missing"), now));
}

TEST_F(WinFileManagerTest, ReadingAMissingRecordCreatesItsEmptyKey) {
  TRegExeInfo info;
  info.rVersion = "stale";
  EXPECT_FALSE(FService->ReadRegExeInfo(FEnv.ProgramFile.string(), info));
  EXPECT_EQ(info.rVersion, "");
  EXPECT_TRUE(FService->RegPathExists(HKEY_CURRENT_USER, "\\Software\\Lumitra"));
  EXPECT_FALSE(FService->NewerThanRegisteredVersion(FEnv.ProgramFile.string()));
}

TEST_F(WinFileManagerTest, NewerThanRegisteredVersionComparesWithTheStoredText) {
  const std::string exe = FEnv.ProgramFile.string();
  TRegExeInfo info = FService->GetTRegExeInfo(exe);
  ASSERT_TRUE(FService->WriteRegExeInfo(exe, info));
  EXPECT_FALSE(FService->NewerThanRegisteredVersion(exe));
  ASSERT_TRUE(FService->WriteStringValue(HKEY_CURRENT_USER, "\\Software\\Lumitra", "rVersion", "0.0.9.0"));
  EXPECT_TRUE(FService->NewerThanRegisteredVersion(exe));
  ASSERT_TRUE(FService->WriteStringValue(HKEY_CURRENT_USER, "\\Software\\Lumitra", "rVersion", "garbage"));
  EXPECT_FALSE(FService->NewerThanRegisteredVersion(exe));
  EXPECT_FALSE(FService->NewerThanRegisteredVersion(W("missing")));
}

TEST_F(WinFileManagerTest, FolderChainsAndTheUserApplicationFolder) {
  FService->CreateDirEx(W("a/b/c/"));
  EXPECT_TRUE(fs::is_directory(W("a/b/c")));
  FService->CreateDirEx("");  // ends without doing anything
  const std::string root = FService->GetUserAppRoot();
  EXPECT_EQ(root, (FEnv.Config / "Lumitra").string() + "/");
  EXPECT_TRUE(fs::is_directory(root));
}

// ---- listings and search ----------------------------------------------------------

TEST_F(WinFileManagerTest, ListingsSkipDotNamesAndFilterExtensions) {
  Write(W("dir/a.txt"), "");
  Write(W("dir/B.GBX"), "");
  Write(W("dir/.hidden"), "");
  fs::create_directories(W("dir/sub"));
  fs::create_directories(W("dir/.git"));
  std::vector<std::string> files = {"stale"}, folders;
  FService->GetFilesInDirectory(W("dir"), files);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{W("dir/B.GBX"), W("dir/a.txt")}));

  const std::vector<std::string> gbx = {".gbx"}, none;
  FService->GetFilesInDirectory(W("dir/"), files, &gbx);
  EXPECT_EQ(files, std::vector<std::string>{W("dir/B.GBX")});
  FService->GetFilesInDirectory(W("dir"), files, &none);
  EXPECT_TRUE(files.empty());

  FService->GetFoldersInDirectory(W("dir"), folders);
  EXPECT_EQ(folders, std::vector<std::string>{W("dir/sub")});
  FService->GetFilesInDirectory(W("missing"), files);
  EXPECT_TRUE(files.empty());
}

TEST_F(WinFileManagerTest, FindDirFileMatchesNamesIgnoringCaseAndStopsAtHits) {
  Write(W("data/REPORT"), "");
  Write(W("data/x/report/inner/report"), "");  // inside a hit: not searched
  Write(W("data/y/Report.txt"), "");
  fs::create_directories(W("data/y/z"));
  fs::create_symlink(W("data"), W("data/y/z/loop"));  // never entered
  const int n = FService->FindDirFile(W("data"), "Report");
  std::vector<std::string> found = FService->mFindList;
  std::sort(found.begin(), found.end());
  EXPECT_EQ(n, 2);
  EXPECT_EQ(found, (std::vector<std::string>{W("data/REPORT"), W("data/x/report/")}));
  EXPECT_EQ(FService->mFindDirFileName, "REPORT");
  EXPECT_EQ(FService->FindDirFile(W("data"), ""), 0);
  EXPECT_TRUE(FService->mFindList.empty());
}

// ---- copying ----------------------------------------------------------------

TEST_F(WinFileManagerTest, TheThreeCopiesCopyAndRefuseMissingOrIdenticalFiles) {
  std::string content(20000, 'x');
  content[8191] = 'A';
  content[8192] = 'B';
  Write(W("src.bin"), content);
  EXPECT_TRUE(FService->CopyFile(W("src.bin"), W("c1.bin")));
  EXPECT_TRUE(FService->CopyFile_Stream(W("src.bin"), W("c2.bin")));
  Write(W("c3.bin"), std::string(30000, 'y'));  // emptied first
  EXPECT_TRUE(FService->CopyFile_API(W("src.bin"), W("c3.bin")));
  for (const char* fn : {"c1.bin", "c2.bin", "c3.bin"}) EXPECT_EQ(Read(W(fn)), content) << fn;

  EXPECT_FALSE(FService->CopyFile(W("missing"), W("c4.bin")));
  EXPECT_FALSE(FService->CopyFile_Stream(W("missing"), W("c4.bin")));
  EXPECT_FALSE(FService->CopyFile_API(W("missing"), W("c4.bin")));
  EXPECT_FALSE(fs::exists(W("c4.bin")));

  // Copying a file onto itself must not lose it.
  EXPECT_FALSE(FService->CopyFile(W("src.bin"), W("./src.bin")));
  EXPECT_FALSE(FService->CopyFile_Stream(W("src.bin"), W("src.bin")));
  EXPECT_FALSE(FService->CopyFile_API(W("src.bin"), W("src.bin")));
  EXPECT_EQ(Read(W("src.bin")), content);

  // A target that cannot be created is a failure, not a success.
  EXPECT_FALSE(FService->CopyFile(W("src.bin"), W("no/such/folder/x.bin")));
  EXPECT_FALSE(FService->CopyFile_API(W("src.bin"), W("no/such/folder/x.bin")));
}

// ---- deleting and moving ----------------------------------------------------------

TEST_F(WinFileManagerTest, ClearDirEmptiesReadOnlyContentAndDelDirRemovesTheFolder) {
  Write(W("tree/a.txt"), "a");
  Write(W("tree/sub/b.txt"), "b");
  Write(W("tree/sub/deeper/c.txt"), "c");
  fs::permissions(W("tree/a.txt"), fs::perms::owner_read);
  fs::permissions(W("tree/sub/deeper"), fs::perms::owner_read | fs::perms::owner_exec);
  FService->ClearDir(W("tree"));
  EXPECT_TRUE(fs::is_directory(W("tree")));
  EXPECT_TRUE(fs::is_empty(W("tree")));
  Write(W("tree/again/x"), "x");
  FService->DelDir(W("tree/"));
  EXPECT_FALSE(fs::exists(W("tree")));
  FService->DelDir(W("tree"));  // gone already: nothing happens
  EXPECT_FALSE(FService->DelTree(W("tree")));
  Write(W("tree2/x/y"), "");
  EXPECT_TRUE(FService->DelTree(W("tree2")));
  EXPECT_FALSE(fs::exists(W("tree2")));
}

TEST_F(WinFileManagerTest, RecursiveDeletionRemovesLinksNotTheirTargets) {
  Write(W("outside/precious.txt"), "keep me");
  Write(W("outside/inner/also.txt"), "keep me too");
  Write(W("victim/own.txt"), "own");
  fs::create_directories(W("victim/sub"));
  fs::create_directory_symlink(W("outside"), W("victim/sub/link-to-outside"));
  fs::create_symlink(W("outside/precious.txt"), W("victim/file-link"));
  FService->DelDir(W("victim"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(W("victim"))));
  EXPECT_EQ(Read(W("outside/precious.txt")), "keep me");
  EXPECT_EQ(Read(W("outside/inner/also.txt")), "keep me too");

  // A link named as the folder to delete is removed as a link; clearing
  // through it does nothing.
  fs::create_directory_symlink(W("outside"), W("alias"));
  FService->ClearDir(W("alias"));
  EXPECT_TRUE(fs::exists(W("outside/precious.txt")));
  FService->DelDir(W("alias/"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(W("alias"))));
  EXPECT_TRUE(fs::exists(W("outside/precious.txt")));
}

TEST_F(WinFileManagerTest, DeletionRefusesHomeXdgFoldersAndWhatHoldsThem) {
  Write((FEnv.Home / "sentinel").string(), "home");
  Write((FEnv.Config / "sentinel").string(), "config");
  Write((FEnv.Data / "sentinel").string(), "data");
  FService->DelDir(FEnv.Home.string());
  FService->ClearDir(FEnv.Config.string() + "/");
  EXPECT_FALSE(FService->DelTree(FEnv.Data.string()));
  FService->DelDir_MultiThread(FEnv.Home.string());
  FService->WaitForBackgroundDeletions();
  // The folder holding the home folder holds it too.
  FService->DelDir(FEnv.Root.string());
  FService->DelDir((FEnv.Work / ".." / "home").string());
  EXPECT_FALSE(FService->TrashFile(FEnv.Home.string()));
  EXPECT_FALSE(FService->TrashFile(FEnv.Config.string(), W("bin")));
  EXPECT_EQ(Read((FEnv.Home / "sentinel").string()), "home");
  EXPECT_EQ(Read((FEnv.Config / "sentinel").string()), "config");
  EXPECT_EQ(Read((FEnv.Data / "sentinel").string()), "data");
}

TEST_F(WinFileManagerTest, BackgroundDeletionsEachKeepTheirOwnPath) {
  Write(W("one/a/b/c.txt"), "1");
  Write(W("two/d.txt"), "2");
  FService->DelDir_MultiThread(W("one"));
  FService->DelDir_MultiThread(W("two"));
  FService->WaitForBackgroundDeletions();
  EXPECT_FALSE(fs::exists(W("one")));
  EXPECT_FALSE(fs::exists(W("two")));
  // The last release waits for a deletion still running.
  Write(W("three/x.txt"), "3");
  FService->DelDir_MultiThread(W("three"));
  TWinFileManager::Release();
  EXPECT_EQ(TWinFileManager::Instance(), nullptr);
}

TEST_F(WinFileManagerTest, TrashMovesIntoTheDesktopTrashWithItsRecord) {
  Write(W("old file.txt"), "first");
  ASSERT_TRUE(FService->TrashFile(W("old file.txt")));
  EXPECT_FALSE(fs::exists(W("old file.txt")));
  const fs::path trash = FEnv.Data / "Trash";
  EXPECT_EQ(Read((trash / "files/old file.txt").string()), "first");
  const std::string info = Read((trash / "info/old file.txt.trashinfo").string());
  EXPECT_NE(info.find("[Trash Info]\nPath=" + fs::path(W("old%20file.txt")).string()), std::string::npos) << info;
  EXPECT_NE(info.find("DeletionDate="), std::string::npos);

  Write(W("old file.txt"), "second");
  ASSERT_TRUE(FService->TrashFile(W("old file.txt")));
  EXPECT_EQ(Read((trash / "files/old file.txt.2").string()), "second");
  EXPECT_FALSE(FService->TrashFile(W("missing")));
}

TEST_F(WinFileManagerTest, TrashToAFolderRefusesTheSameName) {
  Write(W("f.txt"), "x");
  EXPECT_FALSE(FService->TrashFile(W("f.txt"), W("F.TXT/")));
  EXPECT_TRUE(fs::exists(W("f.txt")));
  EXPECT_TRUE(FService->TrashFile(W("f.txt"), W("bin")));
  EXPECT_EQ(Read(W("bin/f.txt")), "x");
  EXPECT_FALSE(fs::exists(W("f.txt")));
}

TEST_F(WinFileManagerTest, WipeOverwritesAndDeletes) {
  Write(W("secret.txt"), std::string(10000, 's'));
  FService->WipeFile(W("secret.txt"));
  EXPECT_FALSE(fs::exists(W("secret.txt")));
  EXPECT_THROW(FService->WipeFile(W("secret.txt")), std::system_error);
  EXPECT_FALSE(FService->WipeFileEx(W("secret.txt")));
  Write(W("ro.txt"), "r");
  fs::permissions(W("ro.txt"), fs::perms::owner_read);
  EXPECT_TRUE(FService->WipeFileEx(W("ro.txt")));
  EXPECT_FALSE(fs::exists(W("ro.txt")));
  EXPECT_FALSE(FService->RunOnce(W("x")));
  Write(W("f"), "");
  EXPECT_TRUE(FService->DelFile(W("f")));
  EXPECT_FALSE(FService->DelFile(W("f")));
  EXPECT_FALSE(FService->DelFile(W("bin")));
}

// ---- attributes, times and sizes ---------------------------------------------------

TEST_F(WinFileManagerTest, ReadOnlyAndHiddenAttributes) {
  Write(W("f.txt"), "x");
  FService->SetFileAttrs(W("f.txt"), faReadOnly);
  EXPECT_EQ(fs::status(W("f.txt")).permissions() &
                (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);
  FService->SetFileAttrs(W("f.txt"), faNotReadOnly);
  EXPECT_NE(fs::status(W("f.txt")).permissions() & fs::perms::owner_write, fs::perms::none);

  Write(W(".dot"), "");
  EXPECT_TRUE(FService->FileHidden(W(".dot")));
  EXPECT_FALSE(FService->FileHidden(W("f.txt")));
  EXPECT_FALSE(FService->FileHidden(W(".missing")));

  fs::create_directories(W(".cache/inner/deep"));
  EXPECT_TRUE(FService->DirectoryHidden(W(".cache/")));
  EXPECT_FALSE(FService->DirectoryHidden(W(".cache/inner")));
  EXPECT_TRUE(FService->DirectoryHidden(W(".cache/inner/deep"), true));
  EXPECT_FALSE(FService->DirectoryHidden(W(".cache/inner/deep"), false));
  EXPECT_FALSE(FService->DirectoryHidden(W(".missing"), true));
}

TEST_F(WinFileManagerTest, FileTimesGoThroughTheTwoSecondForm) {
  Write(W("t.txt"), "x");
  TDateTime write = 0, access = 0;
  ASSERT_TRUE(lumitra::TryEncodeDateTime(2021, 6, 15, 10, 20, 31, 0, write));
  ASSERT_TRUE(lumitra::TryEncodeDateTime(2022, 1, 2, 3, 4, 6, 0, access));
  ASSERT_TRUE(FService->SetFileVariedTime(W("t.txt"), 0, access, write));
  TDateTime c = -1, a = -1, w = -1;
  ASSERT_TRUE(FService->GetFileVariedTime(W("t.txt"), c, a, w));
  TDateTime evenWrite = 0;
  ASSERT_TRUE(lumitra::TryEncodeDateTime(2021, 6, 15, 10, 20, 30, 0, evenWrite));
  EXPECT_NEAR(w, evenWrite, 1e-9);
  EXPECT_NEAR(a, access, 1e-9);

  // Only the positive times change.
  ASSERT_TRUE(FService->SetFileVariedTime(W("t.txt"), 0, 0, evenWrite + 1));
  ASSERT_TRUE(FService->GetFileVariedTime(W("t.txt"), c, a, w));
  EXPECT_NEAR(a, access, 1e-9);
  EXPECT_NEAR(w, evenWrite + 1, 1e-9);

  // A time before 1980 has no two-second form: the output keeps its value.
  const timespec old[2] = {{86400, 0}, {86400, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, W("t.txt").c_str(), old, 0), 0);
  w = 42;
  ASSERT_TRUE(FService->GetFileVariedTime(W("t.txt"), c, a, w));
  EXPECT_EQ(w, 42);
  TDateTime y1970 = 0;
  ASSERT_TRUE(lumitra::TryEncodeDate(1970, 1, 5, y1970));
  EXPECT_FALSE(FService->SetFileVariedTime(W("t.txt"), 0, 0, y1970));

  FService->ChangeFileWriteTime(W("t.txt"), 2020, 2, 29);
  ASSERT_TRUE(FService->GetFileVariedTime(W("t.txt"), c, a, w));
  TDateTime midnight = 0;
  ASSERT_TRUE(lumitra::TryEncodeDate(2020, 2, 29, midnight));
  EXPECT_NEAR(w, midnight, 1e-9);
  EXPECT_FALSE(FService->GetFileVariedTime(W("missing"), c, a, w));
  EXPECT_FALSE(FService->SetFileVariedTime(W("missing"), 0, 0, midnight));
}

TEST_F(WinFileManagerTest, FileSizes) {
  Write(W("s.bin"), std::string(12345, 'z'));
  EXPECT_EQ(FService->GetTheFileSize(W("s.bin")), 12345u);
  EXPECT_EQ(FService->FileSizeByte(W("s.bin")), 12345u);
  EXPECT_EQ(FService->GetTheFileSize(W("missing")), 0u);
  EXPECT_EQ(FService->FileSizeByte(W("missing")), 0u);
}

// ---- text in files ---------------------------------------------------------------

TEST_F(WinFileManagerTest, ScanFileFindsTextAcrossTheBlockBoundary) {
  std::string content(80000, '.');
  content.replace(32768 - 3, 8, "Needle!!");  // straddles offset 32768
  content.replace(100, 4, "ca\xe9s");         // e-acute in the 1252 page
  Write(W("big.txt"), content);
  EXPECT_EQ(FService->ScanFile(W("big.txt"), "Needle!!", true), 32765);
  EXPECT_EQ(FService->ScanFile(W("big.txt"), "NEEDLE", false), 32765);
  EXPECT_EQ(FService->ScanFile(W("big.txt"), "NEEDLE", true), -1);
  EXPECT_EQ(FService->ScanFile(W("big.txt"), "CA\xc9S", false), 100);
  EXPECT_EQ(FService->ScanFile(W("big.txt"), "", true), -1);
  // Texts longer than a block: found where they are, and no endless loop
  // where they are not.
  EXPECT_EQ(FService->ScanFile(W("big.txt"), std::string(35000, '.'), true), 32765 + 8);
  EXPECT_EQ(FService->ScanFile(W("big.txt"), std::string(50000, '.'), true), -1);
  EXPECT_THROW(FService->ScanFile(W("missing"), "x", true), std::system_error);

  // A zero byte ends a text: nothing matches across it.
  Write(W("zero.bin"), std::string("ab\0cd ab", 8));
  EXPECT_EQ(FService->ScanFile(W("zero.bin"), "bc", true), -1);
  EXPECT_EQ(FService->ScanFile(W("zero.bin"), std::string("b\0c", 3), true), -1);
  EXPECT_EQ(FService->ScanFile(W("zero.bin"), "cd", true), 3);
}

TEST_F(WinFileManagerTest, ReplaceStringInFileNeverWritesPastThePlaceholder) {
  Write(W("r.txt"), "head [VER] tail");
  EXPECT_TRUE(FService->ReplaceStringInFile(W("r.txt"), "[ver]", "1.2.3.4.5", false));
  EXPECT_EQ(Read(W("r.txt")), "head 1.2.3 tail");
  Write(W("r.txt"), "head [VER] tail");
  EXPECT_TRUE(FService->ReplaceStringInFile(W("r.txt"), "[VER]", "xy", true));
  EXPECT_EQ(Read(W("r.txt")), "head xyER] tail");
  EXPECT_FALSE(FService->ReplaceStringInFile(W("r.txt"), "absent", "x", true));
  EXPECT_FALSE(FService->ReplaceStringInFile(W("missing"), "a", "b", true));
  EXPECT_EQ(Read(W("r.txt")), "head xyER] tail");
}

// ---- paths and helpers --------------------------------------------------------------

TEST_F(WinFileManagerTest, PathHelpers) {
  const std::string tmp = FService->GetTempDirectory();
  EXPECT_EQ(tmp.back(), '/');
  EXPECT_TRUE(fs::is_directory(tmp));
  EXPECT_EQ(FService->GetTheShortPathName(W("")), W(""));
  EXPECT_EQ(FService->GetTheShortPathName(W("missing")), "");
  EXPECT_EQ(FService->GetOriginalNameOfShortCut(W("x.LnK")), "");
  EXPECT_EQ(FService->GetOriginalNameOfShortCut(W("x.txt")), "Not a valid shortcut file!");

  const int32_t src[3] = {1, -2, 3};
  std::vector<uint8_t> stream = FService->TransformSetToStream(src, sizeof src);
  ASSERT_EQ(stream.size(), sizeof src);
  int32_t dst[3] = {};
  FService->TransformStreamToSet(dst, stream, sizeof dst);
  EXPECT_EQ(dst[1], -2);
  int32_t partial[3] = {7, 7, 7};
  FService->TransformStreamToSet(partial, std::vector<uint8_t>(4, 0), sizeof partial);  // a short stream
  EXPECT_EQ(partial[0], 0);
  EXPECT_EQ(partial[1], 7);

  EXPECT_TRUE(FService->IsEmpty(nullptr));
  const std::vector<std::string> one = {"x"};
  EXPECT_FALSE(FService->IsEmpty(&one));
}

// ---- drives, processes and system information ---------------------------------------

TEST_F(WinFileManagerTest, DrivesAreMountPoints) {
  std::vector<std::string> fixed = {"stale"}, all;
  FService->EnumerateFixedDrives(fixed);
  EXPECT_NE(std::find(fixed.begin(), fixed.end(), "/"), fixed.end());
  EXPECT_TRUE(FService->mDrvList.empty());  // the start reads no mount table
  FService->EnumerateAllDrives(all);
  for (const auto& d : fixed) EXPECT_NE(std::find(all.begin(), all.end(), d), all.end()) << d;
  std::vector<std::string> remote = {"stale"};
  const int remoteCount = FService->EnumerateRemoteDrives(remote);
  EXPECT_EQ(remoteCount, static_cast<int>(remote.size()));

  std::string volume = "x", fsName;
  uint32_t serial = 1, maxLen = 0, flags = 0;
  EXPECT_TRUE(FService->GetDriveInfo("/", volume, fsName, serial, maxLen, flags));
  EXPECT_FALSE(fsName.empty());
  EXPECT_GT(maxLen, 0u);
  EXPECT_EQ(FService->GetDriveID("/"), serial);
  EXPECT_GE(FService->GetDiskFreeGigaByte("/"), 0.0);
  EXPECT_FALSE(FService->GetDriveInfo(W("missing"), volume, fsName, serial, maxLen, flags));
  EXPECT_EQ(fsName, "");
  EXPECT_EQ(FService->GetDriveID(W("missing")), 0u);
  EXPECT_EQ(FService->GetDiskFreeGigaByte(W("missing")), 0.0);
}

TEST_F(WinFileManagerTest, TheRunningTestIsInTheProcessList) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string name = fs::path(self).filename().string();
  FService->GetProcessList();
  EXPECT_NE(std::find(FService->mExeList.begin(), FService->mExeList.end(), self), FService->mExeList.end());
  EXPECT_TRUE(FService->ExeFileIsRunning(name, false));
  EXPECT_FALSE(FService->ExeFileIsRunning(self, false));  // entries are reduced to their names
  EXPECT_TRUE(FService->ExeFileIsRunning(self, true));
  EXPECT_TRUE(FService->ExeFileIsRunning(self));  // the lock test of a running program

  // Neither family: the process queries do nothing.
  FService->mOSVerInfo.dwPlatformId = 0;
  EXPECT_FALSE(FService->ExeFileIsRunning(name, false));
  FService->mOSVerInfo.dwPlatformId = VER_PLATFORM_WIN32_NT;
}

TEST_F(WinFileManagerTest, LockTestLeavesAnIdleFileUnchanged) {
  Write(W("idle.bin"), "content");
  EXPECT_FALSE(FService->ExeFileIsRunning(W("idle.bin")));
  EXPECT_EQ(Read(W("idle.bin")), "content");
  EXPECT_FALSE(FService->ExeFileIsRunning(W("missing.bin")));
  EXPECT_FALSE(fs::exists(W("missing.bin")));
}

TEST_F(WinFileManagerTest, CloseApplicationByFileNameEndsThatProgram) {
  std::string sleepPath;
  for (const char* p : {"/bin/sleep", "/usr/bin/sleep"})
    if (::access(p, X_OK) == 0) sleepPath = p;
  if (sleepPath.empty()) GTEST_SKIP() << "no sleep program";
  const std::string name = "lumitra-sleeper-" + std::to_string(::getpid());
  const std::string copy = W(name);
  fs::copy_file(sleepPath, copy);
  fs::permissions(copy, fs::perms::owner_all);
  pid_t pid = 0;
  std::vector<char*> argv = {const_cast<char*>(copy.c_str()), const_cast<char*>("600"), nullptr};
  ASSERT_EQ(::posix_spawn(&pid, copy.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  // The child shows its program once exec has happened.
  bool seen = false;
  for (int i = 0; i < 2000 && !seen; ++i) {
    seen = FService->ExeFileIsRunning(name, false);
    if (!seen) ::usleep(1000);
  }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(FService->ExeFileIsRunning(copy));
  FService->CloseApplicationByFileName("/elsewhere/" + name);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 5000 && ended == 0; ++i) {
    ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == 0) ::usleep(1000);
  }
  if (ended == 0) {  // not ended: clean up, then fail
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "the program was not ended";
  }
  ASSERT_EQ(ended, pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(FService->ExeFileIsRunning(name, false));
}

TEST_F(WinFileManagerTest, SystemInformation) {
  EXPECT_GT(FService->GetApplicationMemorySize(), 0u);
  EXPECT_GT(FService->GetValidMemoryByte(), 0u);
  TCPUID ids{};
  std::string vendor = "stale";
  FService->GetCPUInfo(ids, vendor);
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_EQ(vendor.size(), 12u);
  EXPECT_NE(ids[0], -1);
#else
  EXPECT_EQ(vendor, "");
#endif
  EXPECT_FALSE(FService->GetCurrentUserName().empty());
  EXPECT_TRUE(FService->IsAdministratorUser("ROOT"));
  EXPECT_FALSE(FService->IsAdministratorUser("no-such-user-lumitra"));
  std::vector<std::string> classes;
  FService->EnumerateRegisteredClasses(classes);
  EXPECT_EQ(classes, (std::vector<std::string>{"TWinFileManager", "TWinRegistryManager"}));
  EXPECT_EQ(FService->mOSVerInfo.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_FALSE(FService->mCurDir.empty());
}

}  // namespace
