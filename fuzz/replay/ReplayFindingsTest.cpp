// Every input a fuzz target once stopped on is kept as a fixture under
// Libraries/<library>/tests/data/fuzz/<target>/ and fed here to the same
// target code the fuzzer runs, so the test command (with its ASan and UBSan
// build) keeps each reproducer answered without crash, hang or leak, and
// without running the fuzzer. A replay fails the way the fuzzer did: by a
// sanitizer report, a crash or the test's time-out; what each fixed reader
// answers is asserted by that reader's own tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define LUMITRA_FUZZ_TARGET(name) extern "C" int FuzzOne_##name(const uint8_t* aData, size_t aSize);
#include "FuzzTargets.inc"
#undef LUMITRA_FUZZ_TARGET

namespace {

namespace fs = std::filesystem;

struct TTarget {
  const char* Name;
  int (*Run)(const uint8_t*, size_t);
};

const std::vector<TTarget>& Targets() {
#define LUMITRA_FUZZ_TARGET(name) {#name, &FuzzOne_##name},
  static const std::vector<TTarget> targets = {
#include "FuzzTargets.inc"
  };
#undef LUMITRA_FUZZ_TARGET
  return targets;
}

// The kept findings of a target, in name order.
std::vector<fs::path> Findings(const std::string& aTarget) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& lib : fs::directory_iterator(fs::path(LUMITRA_SOURCE_DIR) / "Libraries")) {
    const fs::path dir = lib.path() / "tests" / "data" / "fuzz" / aTarget;
    if (!fs::is_directory(dir)) continue;
    for (const fs::directory_entry& f : fs::directory_iterator(dir))
      if (f.is_regular_file()) files.push_back(f.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class ReplayFindingsTest : public ::testing::TestWithParam<TTarget> {};

TEST_P(ReplayFindingsTest, EveryKeptFindingIsAnswered) {
  for (const fs::path& f : Findings(GetParam().Name)) {
    SCOPED_TRACE(f.string());
    std::ifstream in(f, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GetParam().Run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, ReplayFindingsTest, ::testing::ValuesIn(Targets()),
                         [](const ::testing::TestParamInfo<TTarget>& i) { return std::string(i.param.Name); });

// Every fixture folder names a target that exists.
TEST(ReplayFindingsFolders, NameExistingTargets) {
  for (const fs::directory_entry& lib : fs::directory_iterator(fs::path(LUMITRA_SOURCE_DIR) / "Libraries")) {
    const fs::path dir = lib.path() / "tests" / "data" / "fuzz";
    if (!fs::is_directory(dir)) continue;
    for (const fs::directory_entry& t : fs::directory_iterator(dir)) {
      const std::string name = t.path().filename().string();
      const bool known = std::any_of(Targets().begin(), Targets().end(),
                                     [&](const TTarget& x) { return name == x.Name; });
      EXPECT_TRUE(known) << t.path();
    }
  }
}

}  // namespace
