#pragma once
// Pieces shared by the tests of the file-type and container services.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace vect_file_test {

// Hides every program on PATH for a scope ("Exes" beside the program is
// left as it is), so an archive program is found nowhere.
class THiddenPrograms {
 public:
  explicit THiddenPrograms(const std::filesystem::path& aEmptyFolder) {
    const char* old = std::getenv("PATH");
    if (old) FSaved = old;
    std::filesystem::create_directories(aEmptyFolder);
    ::setenv("PATH", aEmptyFolder.c_str(), 1);
  }
  ~THiddenPrograms() {
    if (FSaved)
      ::setenv("PATH", FSaved->c_str(), 1);
    else
      ::unsetenv("PATH");
  }
  THiddenPrograms(const THiddenPrograms&) = delete;
  THiddenPrograms& operator=(const THiddenPrograms&) = delete;

 private:
  std::optional<std::string> FSaved;
};

// Writes the bytes (folders made) and returns the full name.
inline std::string WriteBytes(const std::filesystem::path& aPath, const std::string& aBytes) {
  std::filesystem::create_directories(aPath.parent_path());
  std::ofstream(aPath, std::ios::binary) << aBytes;
  return aPath.string();
}

}  // namespace vect_file_test
