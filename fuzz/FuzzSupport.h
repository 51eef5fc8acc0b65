#pragma once
// What every fuzz target shares: a private world made once per process (home,
// XDG folders, program folder; removed at exit), quiet user interaction, and
// the input written to files of the target's own below that world.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <string>
#include <string_view>
#include <vector>

#include "../Libraries/WinLib/tests/TempEnvironment.h"
#include "StringManager.h"
#include "UserInteraction.h"

namespace lumitra::fuzz {

inline lumitra::testing::TTempEnvironment& Environment() {
  static lumitra::testing::TTempEnvironment env;
  static const bool quiet = [] {
    lumitra::SetUserInteractionLog([](const std::string&) {});
    return true;
  }();
  (void)quiet;
  return env;
}

// A folder below the private world, emptied (and made) for every input.
inline std::filesystem::path FreshFolder(const std::string& aName) {
  const std::filesystem::path dir = Environment().Work / aName;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string WriteFile(const std::filesystem::path& aPath, std::string_view aBytes) {
  std::filesystem::create_directories(aPath.parent_path());
  std::ofstream(aPath, std::ios::binary | std::ios::trunc).write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
  return aPath.string();
}

// The input as one file named aName in a fresh folder of that name.
inline std::string WriteInput(const uint8_t* aData, std::size_t aSize, const std::string& aName) {
  const std::filesystem::path dir = FreshFolder("in-" + aName);
  return WriteFile(dir / aName, std::string_view(reinterpret_cast<const char*>(aData), aSize));
}

// The input cut at every zero byte into at most aMaxParts pieces (the last
// piece keeps any further zero bytes); targets that read several files take
// one piece per file.
inline std::vector<std::string_view> SplitParts(const uint8_t* aData, std::size_t aSize, std::size_t aMaxParts) {
  std::vector<std::string_view> parts;
  const std::string_view all(reinterpret_cast<const char*>(aData), aSize);
  std::size_t start = 0;
  while (parts.size() + 1 < aMaxParts) {
    const std::size_t z = all.find('\0', start);
    if (z == std::string_view::npos) break;
    parts.push_back(all.substr(start, z - start));
    start = z + 1;
  }
  parts.push_back(all.substr(start));
  return parts;
}

// Runs one input. The readers' documented answers to a bad number
// (lumitra::EConvertError) and to a file that cannot be read or written
// (std::ios_base::failure) pass to their caller by design and end the run;
// anything else escaping is a finding.
template <class F>
void Answered(F&& aRun) {
  try {
    aRun();
  } catch (const lumitra::EConvertError&) {
  } catch (const std::ios_base::failure&) {
  }
}

}  // namespace lumitra::fuzz
