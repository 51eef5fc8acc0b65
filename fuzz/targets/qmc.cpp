// The CAM container (.QMC: a ZIP of an ODB++ job), unpacked and read.
#include "FuzzSupport.h"
#include "ServiceFrame.h"
#include "VectQmcFileManager.h"

static void Run(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Environment();
  static lumitra::TServiceRef<TVectQmcFileManager> qmc;
  const std::string fn = lumitra::fuzz::WriteInput(aData, aSize, "in.qmc");
  TVectCam cam;
  qmc->LoadQmcFile(fn, cam, uInch);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
