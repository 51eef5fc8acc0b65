#include "VectOdbWriterSupport.h"

#include <filesystem>
#include <ios>

#include "FileUtil.h"
#include "VectOdbManager.h"

namespace lumitra::odb {

TOdbTextWriter::TOdbTextWriter(const std::string& fn) : FFileName(fn) {
  FOut.open(fn, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!FOut.is_open()) throw std::ios_base::failure("cannot create the file " + fn);
}

void TOdbTextWriter::Line(const std::string& aLine) {
  FOut << aLine << "\r\n";
  if (!FOut) throw std::ios_base::failure("cannot write the file " + FFileName);
}

void TOdbTextWriter::Close() {
  FOut.flush();
  const bool good = static_cast<bool>(FOut);
  FOut.close();
  if (!good || FOut.fail()) throw std::ios_base::failure("cannot write the file " + FFileName);
}

bool CreateOdbFolder(const std::string& aDir) {
  const std::string dir = ExcludeTrailingDelimiter(aDir);
  if (dir.empty()) return false;
  std::error_code ec;
  if (!DirectoryExists(dir)) std::filesystem::create_directory(dir, ec);
  return DirectoryExists(dir);
}

bool OdbFileFolderExists(const std::string& fn) {
  const std::string dir = ExtractFilePath(fn);
  return dir.empty() || DirectoryExists(dir);
}

std::string OdbWrittenPath(const std::string& aDir, const std::string& aName) {
  return IncludeTrailingDelimiter(aDir) + TVectOdbManager::OdbFolderName(aName);
}

}  // namespace lumitra::odb
