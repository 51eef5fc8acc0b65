#include "FileUtil.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(FileUtil, NamesAreTakenApartAtTheLastDelimiterAndDot) {
  struct Row {
    const char* path;
    const char* name;
    const char* folder;
    const char* ext;
  };
  const Row rows[] = {
      {"/a/b.c/d.txt", "d.txt", "/a/b.c/", ".txt"},
      {"/a/b.c/d", "d", "/a/b.c/", ""},  // a dot in a folder name is no extension
      {"d.tar.gz", "d.tar.gz", "", ".gz"},
      {"/a/", "", "/a/", ""},
      {".hidden", ".hidden", "", ".hidden"},
      {"", "", "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(lumitra::ExtractFileName(r.path), r.name);
    EXPECT_EQ(lumitra::ExtractFilePath(r.path), r.folder);
    EXPECT_EQ(lumitra::ExtractFileExt(r.path), r.ext);
  }
  EXPECT_EQ(lumitra::IncludeTrailingDelimiter("/a"), "/a/");
  EXPECT_EQ(lumitra::IncludeTrailingDelimiter("/a/"), "/a/");
  EXPECT_EQ(lumitra::IncludeTrailingDelimiter(""), "");
  EXPECT_EQ(lumitra::ExcludeTrailingDelimiter("/a/b///"), "/a/b");
  EXPECT_EQ(lumitra::ExcludeTrailingDelimiter("///"), "/");
  EXPECT_EQ(lumitra::ExcludeTrailingDelimiter(""), "");
}

// Whole reads: files of every size around the buffer's growth steps come
// back byte for byte, and what cannot be read whole says so.
TEST(FileUtil, WholeFilesAreReadByteForByteAndFailuresLeaveNothing) {
  std::string tmpl = (fs::temp_directory_path() / "lumitra-read-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096},
                                 std::size_t{4097}, std::size_t{200001}}) {
    SCOPED_TRACE(size);
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7919u) >> 3);
    const fs::path p = dir / "f.bin";
    std::ofstream(p, std::ios::binary | std::ios::trunc) << data;
    std::string got = "left over";
    ASSERT_TRUE(lumitra::ReadWholeFile(p.string(), got));
    EXPECT_EQ(got, data);
  }
  std::string got = "left over";
  EXPECT_FALSE(lumitra::ReadWholeFile((dir / "missing").string(), got));
  EXPECT_TRUE(got.empty());
  got = "left over";
  EXPECT_FALSE(lumitra::ReadWholeFile(dir.string(), got));  // a folder cannot be read
  EXPECT_TRUE(got.empty());

  // A pipe has no size to go by: it is read until its writer closes it.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string sent(70000, 'x');
  std::thread writer([&] {
    lumitra::WriteFully(ends[1], sent.data(), sent.size());
    ::close(ends[1]);
  });
  std::string piped;
  EXPECT_TRUE(lumitra::ReadToEnd(ends[0], piped));
  writer.join();
  ::close(ends[0]);
  EXPECT_EQ(piped, sent);
  fs::remove_all(dir);
}

// The user's and the system's folders all point into a temporary tree.
class ProtectedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "lumitra-fileutil-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    FRoot = fs::canonical(tmpl);
    FHome = FRoot / "home";
    FSystemData = FRoot / "usr" / "share";
    const std::pair<const char*, fs::path> vars[] = {
        {"HOME", FHome},
        {"XDG_CONFIG_HOME", FHome / ".config"},
        {"XDG_DATA_HOME", FHome / ".local" / "share"},
        {"XDG_CACHE_HOME", FHome / ".cache"},
        {"XDG_STATE_HOME", FHome / ".local" / "state"},
        {"XDG_RUNTIME_DIR", FRoot / "run"},
        {"XDG_DATA_DIRS", FSystemData},
        {"XDG_CONFIG_DIRS", FRoot / "etc" / "xdg"},
    };
    for (const auto& [name, path] : vars) {
      const char* old = std::getenv(name);
      FSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(name, path.c_str(), 1);
      fs::create_directories(path);
    }
    fs::create_directories(FRoot / "work" / "job");
  }
  void TearDown() override {
    for (const auto& [name, old] : FSaved) {
      if (old)
        ::setenv(name.c_str(), old->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    std::error_code ec;
    fs::remove_all(FRoot, ec);
  }

  fs::path FRoot;
  fs::path FHome;
  fs::path FSystemData;
  std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

TEST_F(ProtectedFolderTest, TheFoldersThemselvesHoweverTheyAreNamed) {
  fs::create_directory_symlink(FRoot, FRoot / "work" / "up");
  const fs::path same[] = {"/",
                           FHome,
                           FHome / ".config",
                           FHome / ".local" / "share",
                           FHome / ".cache",
                           FHome / ".local" / "state",
                           FRoot / "run",
                           FSystemData,
                           FRoot / "etc" / "xdg",
                           FRoot / "work" / ".." / "home",  // another spelling
                           FRoot / "work" / "up" / "home",  // through a linked parent
                           fs::path(FHome.string() + "/")};
  for (const fs::path& p : same) {
    SCOPED_TRACE(p.string());
    EXPECT_TRUE(lumitra::IsProtectedFolder(p.string()));
    EXPECT_TRUE(lumitra::TreeHoldsProtectedFolder(p.string()));
  }
}

TEST_F(ProtectedFolderTest, AFolderHoldingOneIsProtectedOnlyAsAWholeTree) {
  for (const fs::path& holder : {FRoot, FRoot / "usr", FHome / ".local"}) {
    SCOPED_TRACE(holder.string());
    EXPECT_FALSE(lumitra::IsProtectedFolder(holder.string()));
    EXPECT_TRUE(lumitra::TreeHoldsProtectedFolder(holder.string()));
  }
  // An ordinary folder, also inside a protected one, is neither.
  for (const fs::path& free : {FRoot / "work", FRoot / "work" / "job", FHome / "Documents"}) {
    fs::create_directories(free);
    SCOPED_TRACE(free.string());
    EXPECT_FALSE(lumitra::IsProtectedFolder(free.string()));
    EXPECT_FALSE(lumitra::TreeHoldsProtectedFolder(free.string()));
  }
}

TEST_F(ProtectedFolderTest, ALinkIsJudgedAsItselfAndAnUnknownPlaceIsProtected) {
  const fs::path link = FRoot / "work" / "home-link";
  fs::create_directory_symlink(FHome, link);
  EXPECT_FALSE(lumitra::IsProtectedFolder(link.string()));
  EXPECT_FALSE(lumitra::TreeHoldsProtectedFolder(link.string()));

  const fs::path missing = FRoot / "work" / "missing";
  EXPECT_TRUE(lumitra::IsProtectedFolder(missing.string()));
  EXPECT_TRUE(lumitra::TreeHoldsProtectedFolder(missing.string()));
}

}  // namespace
