// The archive operations run the real tar, gzip, zip and unzip; stand-in
// programs (small shell scripts in the "Exes" folder beside a pretended
// executable) play the parts that need a program that hangs, fails or only
// reports what it was given.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ArchiveEntries.h"
#include "CrsFileManager.h"
#include "Process.h"
#include "ProgramPaths.h"
#include "UserInteraction.h"

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A ZIP archive without entries (its end record alone): every check lets it
// through to the program.
const std::string EmptyZip = std::string("PK\x05\x06", 4) + std::string(18, '\0');

const fs::path Hostile = fs::path(LUMITRA_TEST_DATA) / "hostile";

Strings Lines(const std::string& text) {
  Strings out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Every file below `root`, as paths relative to it, sorted.
Strings TreeOf(const fs::path& root) {
  Strings out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
  std::sort(out.begin(), out.end());
  return out;
}

// Answers questions from a script (Yes once the script runs out, so a
// faulty loop ends instead of hanging the test), presses Esc on request and
// counts the busy cursor.
class TScriptedUi final : public lumitra::IUserInteraction {
 public:
  std::deque<bool> Answers;
  Strings Questions;
  bool EscapeOnce = false;
  int BusyDepth = 0;
  int MaxBusyDepth = 0;
  // Called before each answer (a test waits here for its stand-in to start).
  std::function<void()> BeforeAnswer;

  void ShowMessage(const std::string&) override {}
  bool Confirm(const std::string& text) override {
    Questions.push_back(text);
    if (BeforeAnswer) BeforeAnswer();
    if (Answers.empty()) return true;
    const bool yes = Answers.front();
    Answers.pop_front();
    return yes;
  }
  bool InputBox(const std::string&, const std::string&, std::string&) override { return false; }
  bool SelectDirectory(std::string&) override { return false; }
  bool SelectOpenFile(const std::string&, const std::string&, const std::string&, std::string&) override {
    return false;
  }
  bool SelectSaveFile(const std::string&, const std::string&, const std::string&, std::string&) override {
    return false;
  }
  void SetBusyCursor(bool busy) override {
    BusyDepth += busy ? 1 : -1;
    MaxBusyDepth = std::max(MaxBusyDepth, BusyDepth);
  }
  bool EscapePressed() override { return std::exchange(EscapeOnce, false); }
};

struct TReport {
  std::string Caption;
  int Percent;
  bool operator==(const TReport&) const = default;
};

// Ended, or a zombie waiting for its new parent to collect it.
bool ProcessGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

class CrsFileManagerArchivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "lumitra-archives-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    FDir = tmpl;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "PATH", "TMPDIR"}) {
      const char* v = std::getenv(name);
      FSavedEnv[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    setenv("HOME", (FDir / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (FDir / "home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (FDir / "home/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (FDir / "home/.cache").c_str(), 1);
    fs::create_directories(FDir / "tmp");
    setenv("TMPDIR", (FDir / "tmp").c_str(), 1);
    // The stand-ins go into "Exes" beside this pretended executable; the
    // real programs come from PATH.
    fs::create_directories(FDir / "bin");
    lumitra::SetProgramFileNameOverride((FDir / "bin" / "Lumitra").string());
    lumitra::SetUserInteraction(&Ui);
    Fm->FOnOutputLogInfo = [this](const std::string& line) { Log.push_back(line); };
  }
  void TearDown() override {
    Fm->FOnOutputLogInfo = nullptr;
    Fm->FOnRunningProgress = nullptr;
    Fm->FArchiveWaitCycleMSec = TCrsFileManager::ArchiveWaitCycleMSec;
    lumitra::SetUserInteraction(nullptr);
    lumitra::SetProgramFileNameOverride("");
    for (const auto& [name, value] : FSavedEnv) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::error_code ec;
    fs::remove_all(FDir, ec);
  }

  // A stand-in program in "Exes" beside the pretended executable.
  void StandIn(const std::string& name, const std::string& body) {
    const fs::path p = FDir / "bin" / "Exes" / name;
    WriteAll(p, "#!/bin/sh\n" + body);
    fs::permissions(p, fs::perms::owner_all);
  }

  // A small job folder whose names hold blanks, quotes, ';', pattern
  // characters and a leading '-', with a hidden file in a sub-folder.
  fs::path MakeJob(const fs::path& parent, const std::string& name) {
    const fs::path job = parent / name;
    WriteAll(job / "a b.txt", "first");
    WriteAll(job / "q\"u;o[1]*.txt", "second");
    WriteAll(job / "sub" / ".hidden", "third");
    return job;
  }

  static Strings JobTree(const std::string& name) {
    return {name + "/a b.txt", name + "/q\"u;o[1]*.txt", name + "/sub/.hidden"};
  }

  void ExpectNoQuestionAndCursorBack() {
    EXPECT_TRUE(Ui.Questions.empty());
    EXPECT_EQ(Ui.BusyDepth, 0);
  }

  lumitra::TServiceRef<TCrsFileManager> Fm;
  TScriptedUi Ui;
  Strings Log;
  fs::path FDir;
  std::map<std::string, std::optional<std::string>> FSavedEnv;
};

// ---- Round trips with the real programs -----------------------------------------

TEST_F(CrsFileManagerArchivesTest, TgzRoundTripKeepsAwkwardNamesAndTheArchiveCopy) {
  MakeJob(FDir / "Jobs", "-job one");
  const fs::path archive = FDir / "out dir" / "-arch ive.tgz";  // its folder is missing yet

  ASSERT_TRUE(Fm->CrsCompressTgzFile_Folder("tar.exe", (FDir / "Jobs" / "-job one").string(), archive.string()));
  ASSERT_TRUE(fs::is_regular_file(archive));
  // Nothing but the archive is left beside it.
  EXPECT_EQ(TreeOf(FDir / "out dir"), Strings{"-arch ive.tgz"});
  EXPECT_EQ(Log, Strings{"   Compressing to [ " + archive.string() + " ]..."});

  Log.clear();
  const fs::path target = FDir / "un zip" / "-t";
  ASSERT_TRUE(Fm->CrsUnZipFile("tar.exe", archive.string(), target.string()));
  Strings expected = JobTree("-job one");
  expected.insert(expected.begin(), "-arch ive.tgz");  // the copy stays
  EXPECT_EQ(TreeOf(target), expected);
  EXPECT_EQ(ReadAll(target / "-job one" / "q\"u;o[1]*.txt"), "second");
  EXPECT_EQ(Log, (Strings{"   Duplicate [ " + archive.string() + " ] to [ " + (target / "-arch ive.tgz").string() +
                              " ]...",
                          "   Extracting [ " + archive.string() + " ] to [ " + target.string() + " ]..."}));
  EXPECT_EQ(Ui.MaxBusyDepth, 1);
  ExpectNoQuestionAndCursorBack();
}

TEST_F(CrsFileManagerArchivesTest, TarUnpacksAnArchiveThatAlreadyLiesInTheTargetFolder) {
  MakeJob(FDir, "job");
  const fs::path target = FDir / "target";
  const fs::path archive = target / "job.tgz";
  ASSERT_TRUE(Fm->CrsCompressTgzFile_Folder("tar", (FDir / "job").string(), archive.string()));
  const std::string bytes = ReadAll(archive);

  // The archive is its own copy: deleting the "old copy" would delete it.
  ASSERT_TRUE(Fm->CrsUnZipFile_Tar("tar", archive.string(), target.string()));
  EXPECT_EQ(ReadAll(archive), bytes);
  EXPECT_EQ(ReadAll(target / "job" / "a b.txt"), "first");
}

TEST_F(CrsFileManagerArchivesTest, ZipFolderRoundTripWithAContainerNameAndUpperCaseExtension) {
  MakeJob(FDir / "Jobs", "-job one");
  const std::string job = (FDir / "Jobs" / "-job one").string();

  // A container keeps its own extension: zip must not add ".zip".
  const fs::path container = FDir / "c" / "board.QMC";
  ASSERT_TRUE(Fm->CrsCompressZipFile_Folder("zip.exe", job, container.string()));
  EXPECT_EQ(TreeOf(FDir / "c"), Strings{"board.QMC"});
  EXPECT_FALSE(Fm->CrsUnZipFile("unzip.exe", container.string(), (FDir / "never").string()));
  EXPECT_FALSE(fs::exists(FDir / "never"));
  ASSERT_TRUE(Fm->CrsUnZipFile_Zip("unzip.exe", container.string(), (FDir / "from qmc").string()));
  EXPECT_EQ(TreeOf(FDir / "from qmc"), JobTree("-job one"));

  const fs::path archive = FDir / "z" / "-job.ZIP";
  ASSERT_TRUE(Fm->CrsCompressZipFile_Folder("zip", job, archive.string()));
  ASSERT_TRUE(Fm->CrsUnZipFile("unzip", archive.string(), (FDir / "un zip").string()));
  EXPECT_EQ(TreeOf(FDir / "un zip"), JobTree("-job one"));
  EXPECT_EQ(ReadAll(FDir / "un zip" / "-job one" / "sub" / ".hidden"), "third");
  ExpectNoQuestionAndCursorBack();
}

TEST_F(CrsFileManagerArchivesTest, ZipFilesStoresFullNamesUnderTheZipExtension) {
  const fs::path plain = FDir / "src" / "plain.txt";
  const fs::path blank = FDir / "src dir" / "-with blank.txt";
  WriteAll(plain, "p");
  WriteAll(blank, "b");
  const Strings files{plain.string(), blank.string()};

  ASSERT_TRUE(Fm->CrsCompressZipFile_Files("zip", &files, (FDir / "out" / "pack.tgz").string()));
  EXPECT_EQ(TreeOf(FDir / "out"), Strings{"pack.zip"});
  EXPECT_EQ(Log, Strings{"   Compressing to [ " + (FDir / "out" / "pack.zip").string() + " ]..."});

  ASSERT_TRUE(Fm->CrsUnZipFile("unzip", (FDir / "out" / "pack.zip").string(), (FDir / "t").string()));
  // zip keeps a full name without its leading '/'.
  const fs::path stored = FDir / "t" / FDir.relative_path();
  EXPECT_EQ(ReadAll(stored / "src" / "plain.txt"), "p");
  EXPECT_EQ(ReadAll(stored / "src dir" / "-with blank.txt"), "b");

  const Strings none;
  EXPECT_FALSE(Fm->CrsCompressZipFile_Files("zip", &none, (FDir / "e.zip").string()));
  EXPECT_FALSE(Fm->CrsCompressZipFile_Files("zip", nullptr, (FDir / "e.zip").string()));
  // Files that are all missing: zip has nothing to do and says so.
  const Strings missing{(FDir / "missing.txt").string()};
  EXPECT_FALSE(Fm->CrsCompressZipFile_Files("zip", &missing, (FDir / "e.zip").string()));
  EXPECT_FALSE(fs::exists(FDir / "e.zip"));
}

TEST_F(CrsFileManagerArchivesTest, PackingAgainReplacesTheArchiveInsteadOfAddingToIt) {
  WriteAll(FDir / "old" / "old.txt", "o");
  WriteAll(FDir / "new" / "new.txt", "n");
  const fs::path archive = FDir / "job.zip";
  ASSERT_TRUE(Fm->CrsCompressZipFile_Folder("zip", (FDir / "old").string(), archive.string()));
  ASSERT_TRUE(Fm->CrsCompressZipFile_Folder("zip", (FDir / "new").string(), archive.string()));

  // zip -r into an existing archive would keep "old/": a reader that takes
  // the first folder of the container would then find the wrong job.
  ASSERT_TRUE(Fm->CrsUnZipFile_Zip("unzip", archive.string(), (FDir / "t").string()));
  EXPECT_EQ(TreeOf(FDir / "t"), Strings{"new/new.txt"});
}

TEST_F(CrsFileManagerArchivesTest, UnzipTakesAnArchiveNameWithPatternCharactersLiterally) {
  WriteAll(FDir / "right" / "right.txt", "r");
  WriteAll(FDir / "decoy" / "decoy.txt", "d");
  ASSERT_TRUE(Fm->CrsCompressZipFile_Folder("zip", (FDir / "right").string(), (FDir / "a[1]*.zip").string()));
  // "a[1]*.zip" read as a pattern matches this one.
  ASSERT_TRUE(Fm->CrsCompressZipFile_Folder("zip", (FDir / "decoy").string(), (FDir / "a1.zip").string()));

  ASSERT_TRUE(Fm->CrsUnZipFile("unzip", (FDir / "a[1]*.zip").string(), (FDir / "t").string()));
  EXPECT_EQ(TreeOf(FDir / "t"), Strings{"right/right.txt"});
  EXPECT_TRUE(fs::is_empty(FDir / "tmp"));  // the stand-in name is gone again
}

// ---- Failures ---------------------------------------------------------------------

TEST_F(CrsFileManagerArchivesTest, FailedExtractionIsReportedAsFailure) {
  WriteAll(FDir / "bad.zip", "PK this is no zip archive");
  WriteAll(FDir / "bad.tgz", "this is no gzip stream");
  EXPECT_FALSE(Fm->CrsUnZipFile("unzip", (FDir / "bad.zip").string(), (FDir / "t1").string()));
  EXPECT_FALSE(Fm->CrsUnZipFile("tar", (FDir / "bad.tgz").string(), (FDir / "t2").string()));
  ExpectNoQuestionAndCursorBack();
}

TEST_F(CrsFileManagerArchivesTest, FailedPackingLeavesNoPartialArchiveAndKeepsTheEarlierOne) {
  WriteAll(FDir / "job" / "a.txt", "a");
  const fs::path archive = FDir / "out" / "job.tgz";
  WriteAll(archive, "earlier archive");
  // Writes half an archive to the name after -czvf, then fails.
  StandIn("tar", "printf partial > \"$2\"\nexit 2\n");

  EXPECT_FALSE(Fm->CrsCompressTgzFile_Folder("tar.exe", (FDir / "job").string(), archive.string()));
  EXPECT_EQ(ReadAll(archive), "earlier archive");
  EXPECT_EQ(TreeOf(FDir / "out"), Strings{"job.tgz"});
}

TEST_F(CrsFileManagerArchivesTest, MissingProgramArchiveOrFolderFailsBeforeAnythingStarts) {
  MakeJob(FDir, "job");
  const std::string job = (FDir / "job").string();
  WriteAll(FDir / "a.zip", "x");
  WriteAll(FDir / "a.7z", "x");

  fs::create_directories(FDir / "empty");
  setenv("PATH", (FDir / "empty").c_str(), 1);
  EXPECT_FALSE(Fm->CrsCompressTgzFile_Folder("tar.exe", job, (FDir / "o1" / "a.tgz").string()));
  EXPECT_FALSE(Fm->CrsCompressZipFile_Folder("zip", job, (FDir / "o2" / "a.zip").string()));
  EXPECT_FALSE(Fm->CrsUnZipFile("unzip", (FDir / "a.zip").string(), (FDir / "o3").string()));
  EXPECT_FALSE(Fm->CrsUnZipFile_Rar("unrar.exe", (FDir / "a.zip").string(), (FDir / "o4").string()));
  setenv("PATH", FSavedEnv["PATH"].value_or("/usr/bin:/bin").c_str(), 1);

  EXPECT_FALSE(Fm->CrsCompressTgzFile_Folder((FDir / "nowhere" / "tar.exe").string(), job,
                                             (FDir / "o5" / "a.tgz").string()));
  EXPECT_FALSE(Fm->CrsCompressTgzFile_Folder("tar", (FDir / "no job").string(), (FDir / "o6" / "a.tgz").string()));
  EXPECT_FALSE(Fm->CrsUnZipFile_Zip("unzip", (FDir / "missing.zip").string(), (FDir / "o7").string()));
  EXPECT_FALSE(Fm->CrsUnZipFile("unzip", (FDir / "a.7z").string(), (FDir / "o8").string()));
  for (const char* made : {"o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8"}) EXPECT_FALSE(fs::exists(FDir / made)) << made;
  EXPECT_TRUE(Log.empty());
  ExpectNoQuestionAndCursorBack();
}

// ---- Extraction stays in its target ------------------------------------------

TEST_F(CrsFileManagerArchivesTest, HostileMemberNamesCannotLeaveTheTargetFolder) {
  // Hostile archives made with the real programs: tar -P keeps "../" and a
  // leading '/', zip keeps "../".
  const fs::path maker = FDir / "maker" / "inner";
  WriteAll(FDir / "maker" / "outside.txt", "evil");
  WriteAll(FDir / "maker" / "abs.txt", "abs");
  lumitra::TProcessOptions options;
  options.Hidden = true;
  options.WorkingFolder = maker.string();
  fs::create_directories(maker);
  ASSERT_EQ(lumitra::RunProgramAndWait(lumitra::FindProgram("tar"),
                                       {"-czPf", (FDir / "evil.tgz").string(), "../outside.txt",
                                        (FDir / "maker" / "abs.txt").string()},
                                       options),
            0);
  ASSERT_EQ(lumitra::RunProgramAndWait(lumitra::FindProgram("zip"), {(FDir / "evil.zip").string(), "../outside.txt"},
                                       options),
            0);
  fs::remove(FDir / "maker" / "outside.txt");
  fs::remove(FDir / "maker" / "abs.txt");

  // Both are refused before their program runs: nothing is unpacked.
  const fs::path t1 = FDir / "maker" / "t1";
  EXPECT_FALSE(Fm->CrsUnZipFile("tar", (FDir / "evil.tgz").string(), t1.string()));
  const fs::path t2 = FDir / "maker" / "t2";
  EXPECT_FALSE(Fm->CrsUnZipFile("unzip", (FDir / "evil.zip").string(), t2.string()));
  EXPECT_FALSE(fs::exists(FDir / "maker" / "outside.txt"));
  EXPECT_FALSE(fs::exists(FDir / "maker" / "abs.txt"));
  EXPECT_TRUE(TreeOf(t1).empty());
  EXPECT_TRUE(TreeOf(t2).empty());
  EXPECT_EQ(Log.back(), "*** [ " + (FDir / "evil.zip").string() +
                            " ] refused: an entry lies outside its folder or is no plain file.");
}

// Every fixture of tests/data/hostile (made by make_hostile.py there) next
// to a harmless "ok.txt": refused by the unpacker, nothing unpacked, nothing
// written beside the target.
TEST_F(CrsFileManagerArchivesTest, HostileArchivesAreRefusedAndLeaveNothing) {
  const char* const fixtures[] = {
      "dotdot.tgz", "absolute.tgz", "symlink-out.tgz", "symlink-absolute.tgz", "hardlink-out.tgz", "device.tgz",
      "fifo.tgz", "setuid.tgz", "longname-dotdot.tgz", "pax-path-dotdot.tgz", "dotdot.zip", "absolute.zip",
      "symlink.zip", "device.zip", "fifo.zip", "setuid.zip", "zip64-end-record-link.zip",
  };
  for (const char* name : fixtures) {
    SCOPED_TRACE(name);
    const fs::path box = FDir / "box" / name;
    const fs::path target = box / "in" / "target";
    fs::create_directories(target);
    const fs::path archive = box / name;
    fs::copy_file(Hostile / name, archive);
    EXPECT_FALSE(Fm->CrsUnZipFile(fs::path(name).extension() == ".zip" ? "unzip" : "tar", archive.string(),
                                  target.string()));
    EXPECT_TRUE(fs::is_empty(target));
    // The box holds the archive and the target's folder, nothing else.
    std::vector<std::string> beside;
    for (const auto& e : fs::recursive_directory_iterator(box)) beside.push_back(fs::relative(e.path(), box).string());
    Strings expected = {"in", "in/target", name};
    std::sort(beside.begin(), beside.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(beside, expected);
  }
  EXPECT_FALSE(fs::exists("/tmp/lumitra-escape.txt"));
}

TEST_F(CrsFileManagerArchivesTest, ArchiveChecksReadTheArchivesThemselves) {
  // The checks alone, on the fixtures and on harmless archives.
  EXPECT_TRUE(lumitra::TarEntriesStayInside((Hostile / "inside.tgz").string()));
  EXPECT_FALSE(lumitra::TarEntriesStayInside((Hostile / "setuid.tgz").string()));
  WriteAll(FDir / "empty.zip", EmptyZip);
  EXPECT_TRUE(lumitra::ZipEntriesStayInside((FDir / "empty.zip").string()));
  EXPECT_FALSE(lumitra::ZipEntriesStayInside((Hostile / "zip64-end-record-link.zip").string()));
  // A cut archive cannot be judged.
  const std::string inside = ReadAll(Hostile / "inside.tgz");
  WriteAll(FDir / "cut.tgz", inside.substr(0, inside.size() / 2));
  EXPECT_FALSE(lumitra::TarEntriesStayInside((FDir / "cut.tgz").string()));
  EXPECT_FALSE(lumitra::TarEntriesStayInside((FDir / "missing.tgz").string()));

  // What tar makes of a harmless archive with inward links is unpacked.
  const fs::path target = FDir / "inside";
  ASSERT_TRUE(Fm->CrsUnZipFile("tar", (Hostile / "inside.tgz").string(), target.string()));
  EXPECT_EQ(ReadAll(target / "link"), "a");
  EXPECT_EQ(ReadAll(target / "same"), "a");
}

// A stand-in unrar plays a RAR archive that unpacks a link out, a FIFO or a
// set-user-ID file: what it unpacked is refused and removed, the target
// keeps what it held.
TEST_F(CrsFileManagerArchivesTest, RarResultsWithLinksOutFifosOrSetIdBitsAreRefused) {
  const fs::path archive = FDir / "a.rar";
  WriteAll(archive, "Rar!");
  const char* const plays[] = {
      "ln -s ../../outside \"$dst/up\"",
      "ln -s /etc \"$dst/etc\"",
      "mkfifo \"$dst/pipe\"",
      "printf x > \"$dst/tool\" && chmod 4755 \"$dst/tool\"",
  };
  for (const char* play : plays) {
    SCOPED_TRACE(play);
    StandIn("unrar", std::string("for a; do dst=$a; done\nprintf ok > \"$dst/ok.txt\"\n") + play + "\n");
    const fs::path target = FDir / "rar" / "target";
    WriteAll(target / "kept.txt", "kept");
    EXPECT_FALSE(Fm->CrsUnZipFile("unrar", archive.string(), target.string()));
    EXPECT_EQ(TreeOf(FDir / "rar"), Strings{"target/kept.txt"});
    fs::remove_all(FDir / "rar");
  }
  // A harmless result is moved into the target; what the target held stays.
  StandIn("unrar", "for a; do dst=$a; done\nmkdir -p \"$dst/sub\"\nprintf new > \"$dst/kept.txt\"\n"
                   "printf b > \"$dst/sub/b.txt\"\nln -s sub/b.txt \"$dst/link\"\n");
  const fs::path target = FDir / "rar2";
  WriteAll(target / "kept.txt", "kept");
  ASSERT_TRUE(Fm->CrsUnZipFile("unrar", archive.string(), target.string()));
  EXPECT_EQ(ReadAll(target / "kept.txt"), "kept");
  EXPECT_EQ(ReadAll(target / "sub" / "b.txt"), "b");
  EXPECT_TRUE(fs::is_symlink(target / "link"));
  EXPECT_EQ(ReadAll(target / "link"), "b");
  Strings top;
  for (const auto& e : fs::directory_iterator(target)) top.push_back(e.path().filename().string());
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (Strings{"kept.txt", "link", "sub"}));
}

// ---- Command lines ------------------------------------------------------------------

TEST_F(CrsFileManagerArchivesTest, RarGetsEveryNameAsOneArgumentAndTheTargetWithADelimiter) {
  const fs::path args = FDir / "args.txt";
  StandIn("unrar", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args.string() + "'\n");
  const fs::path archive = FDir / "my files;1" / "-a \"b\".RAR";
  WriteAll(archive, "x");
  const fs::path target = FDir / "un rar";

  ASSERT_TRUE(Fm->CrsUnZipFile("unrar.exe", archive.string(), target.string()));
  // The destination is a fresh folder inside the target, gone again after
  // its content was checked and moved.
  const Strings got = Lines(ReadAll(args));
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(Strings(got.begin(), got.end() - 1), (Strings{"x", "-r", "-o-", "-y", archive.string()}));
  EXPECT_EQ(got[5].rfind(target.string() + "/.unpack-", 0), 0u) << got[5];
  EXPECT_EQ(got[5].back(), '/');
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_TRUE(fs::is_empty(target));
  EXPECT_EQ(Log, Strings{"   Extracting [ " + archive.string() + " ] to [ " + target.string() + " ]..."});
}

TEST_F(CrsFileManagerArchivesTest, UnpackerExitCodesDecideTheResult) {
  WriteAll(FDir / "a.zip", EmptyZip);
  WriteAll(FDir / "a.rar", "x");
  struct Case {
    std::string program, archive;
    int exitCode;
    bool ok;
  };
  const Case cases[] = {
      {"unzip", "a.zip", 0, true}, {"unzip", "a.zip", 1, true},  {"unzip", "a.zip", 2, false},
      {"unrar", "a.rar", 1, true}, {"unrar", "a.rar", 3, false}, {"tar", "a.zip", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + std::to_string(c.exitCode));
    StandIn(c.program, "exit " + std::to_string(c.exitCode) + "\n");
    const std::string target = (FDir / "t").string();
    const std::string archive = (FDir / c.archive).string();
    const bool ok = c.program == "tar"     ? Fm->CrsUnZipFile_Tar("tar", archive, target)
                    : c.program == "unzip" ? Fm->CrsUnZipFile_Zip("unzip", archive, target)
                                           : Fm->CrsUnZipFile_Rar("unrar", archive, target);
    EXPECT_EQ(ok, c.ok);
  }
}

// ---- Waiting, Esc and the question --------------------------------------------------

TEST_F(CrsFileManagerArchivesTest, TimedOutCycleAsksAndYesEndsTheProgramWithItsHelpers) {
  WriteAll(FDir / "job" / "a.txt", "a");
  const fs::path pids = FDir / "pids";
  // A shell with a helper of its own, as tar runs gzip; both must end.
  StandIn("tar", "sleep 60 &\necho $$ $! > '" + pids.string() + ".tmp'\nmv '" + pids.string() + ".tmp' '" +
                     pids.string() + "'\nwait\n");
  Fm->FArchiveWaitCycleMSec = 20;
  Ui.Answers = {false, true};
  Ui.BeforeAnswer = [&] { ASSERT_TRUE(WaitUntil([&] { return fs::exists(pids); })); };

  EXPECT_FALSE(Fm->CrsCompressTgzFile_Folder("tar.exe", (FDir / "job").string(), (FDir / "job.tgz").string()));
  // No let it wait one more cycle; Yes ended it.
  EXPECT_EQ(Ui.Questions, (Strings{"Stop Current Task?", "Stop Current Task?"}));
  std::istringstream in(ReadAll(pids));
  pid_t shell = 0, helper = 0;
  ASSERT_TRUE(in >> shell >> helper);
  EXPECT_TRUE(ProcessGone(shell));
  EXPECT_TRUE(WaitUntil([&] { return ProcessGone(helper); }));
  EXPECT_FALSE(fs::exists(FDir / "job.tgz"));
}

TEST_F(CrsFileManagerArchivesTest, EscIsLookedAtOnlyWithAProgressEventAndAsksTheSameQuestion) {
  WriteAll(FDir / "a.zip", EmptyZip);
  StandIn("unzip", "exec sleep 60\n");
  Fm->FArchiveWaitCycleMSec = 20;
  std::vector<TReport> reports;
  Fm->FOnRunningProgress = [&](const std::string& caption, std::uint8_t percent, const std::uint32_t* elapsed) {
    EXPECT_EQ(elapsed, nullptr);
    reports.push_back({caption, percent});
  };

  // Esc answered No goes on with the first report; the time-out's Yes ends it.
  Ui.EscapeOnce = true;
  Ui.Answers = {false, true};
  EXPECT_FALSE(Fm->CrsUnZipFile_Zip("unzip", (FDir / "a.zip").string(), (FDir / "t").string()));
  EXPECT_EQ(Ui.Questions.size(), 2u);
  EXPECT_EQ(reports, (std::vector<TReport>{{"Extracting", 1}, {"", 0}}));

  // Esc answered Yes ends it before any report but the closing one.
  reports.clear();
  Ui.Questions.clear();
  Ui.EscapeOnce = true;
  Ui.Answers = {true};
  EXPECT_FALSE(Fm->CrsUnZipFile_Zip("unzip", (FDir / "a.zip").string(), (FDir / "t").string()));
  EXPECT_EQ(Ui.Questions, Strings{"Stop Current Task?"});
  EXPECT_EQ(reports, (std::vector<TReport>{{"", 0}}));

  // Without a progress event Esc is not looked at: only the time-out asks.
  Fm->FOnRunningProgress = nullptr;
  Ui.Questions.clear();
  Ui.EscapeOnce = true;
  Ui.Answers = {true};
  EXPECT_FALSE(Fm->CrsUnZipFile_Zip("unzip", (FDir / "a.zip").string(), (FDir / "t").string()));
  EXPECT_EQ(Ui.Questions.size(), 1u);
  EXPECT_TRUE(Ui.EscapeOnce);
  EXPECT_EQ(Ui.BusyDepth, 0);
}

TEST_F(CrsFileManagerArchivesTest, ProgressOfARunThatEndsByItselfStartsAtOneAndClosesWithZero) {
  WriteAll(FDir / "job" / "a.txt", "a");
  // Runs until the first report has gone out, then writes its archive (the
  // name after "-r -nw") and ends.
  const fs::path go = FDir / "go";
  StandIn("zip", "i=0\nwhile [ ! -e '" + go.string() + "' ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done\n" +
                     "printf z > \"$3\"\n");
  std::vector<TReport> reports;
  Fm->FOnRunningProgress = [&](const std::string& caption, std::uint8_t percent, const std::uint32_t*) {
    reports.push_back({caption, percent});
    WriteAll(go, "");
  };
  ASSERT_TRUE(Fm->CrsCompressZipFile_Folder("zip", (FDir / "job").string(), (FDir / "job.zip").string()));
  EXPECT_EQ(reports, (std::vector<TReport>{{"Compress", 1}, {"", 0}}));
  EXPECT_EQ(ReadAll(FDir / "job.zip"), "z");
  EXPECT_TRUE(Ui.Questions.empty());
}

}  // namespace
