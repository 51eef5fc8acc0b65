// The file-type detector over every content test; archives are unpacked
// into the service's extraction root. The input's first byte picks the
// extension the detector sees (names steer some of its tests).
#include "FuzzSupport.h"
#include "ServiceFrame.h"
#include "VectFileManager.h"

static void Run(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Environment();
  static lumitra::TServiceRef<TVectFileManager> files;
  static const char* const names[] = {"in.gbr", "in.drl", "in.dxf", "in.dpf", "in.zip",
                                      "in.rar", "in.ipc", "in.mxg", "in.erp", "in.txt"};
  if (aSize == 0) return;
  const char* name = names[aData[0] % (sizeof names / sizeof *names)];
  const std::string fn = lumitra::fuzz::WriteInput(aData + 1, aSize - 1, name);
  files->VectFileType(fn);
  TVectFileType type = vtUnknown;
  std::vector<std::string> extracted;
  files->IsValidVectFileType(fn, type, &extracted, nullptr, nullptr, nullptr, nullptr, nullptr);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
