/*
 * Reads six fixed-offset 15-byte fields from a car file and discards them; both manager operations
 * report false.
 */
#include "VectCarManager.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "CrsFileManager.h"
#include "UserInteraction.h"

namespace lumitra {

std::array<std::string, 6> ReadCarFields(const std::string& fn) {
  std::ifstream in(fn, std::ios::binary);
  if (!in) throw std::system_error(std::make_error_code(std::errc::io_error), "cannot open " + fn);
  std::array<std::string, 6> fields;
  for (std::size_t i = 0; i < CarFieldOffsets.size(); ++i) {
    // A short read sets eof and fail, and without this the next seekg would fail.
    in.clear();
    in.seekg(CarFieldOffsets[i]);
    std::string& f = fields[i];
    f.resize(CarFieldSize);
    in.read(f.data(), static_cast<std::streamsize>(CarFieldSize));
    // Example: a 40-byte file gives 15 bytes at offsets 0 and 15, 10 bytes at 30, and none from 60
    // on.
    f.resize(in ? CarFieldSize : static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  }
  return fields;
}

}  // namespace lumitra

void TVectCarManager::InitialiseInstance() {
  TServiceFrame<TVectCarManager>::InitialiseInstance();
  FOnRunningProgress = nullptr;
  FOnOutputLogInfo = nullptr;
}

bool TVectCarManager::LoadCarFile(const std::string& fn, TVectCam&, int32_t, TValueUnit) {
  lumitra::TServiceRef<TCrsFileManager> files;
  // A missing file returns false before anything can throw.
  if (!files->CrsFileExists(fn)) return false;
  lumitra::TBusyCursor busy;
  // The fields name nothing the job model holds.
  lumitra::ReadCarFields(fn);
  return false;
}

bool TVectCarManager::SaveCarFile(const std::string&, TVectCam&, int32_t, const TValueUnit*) { return false; }
