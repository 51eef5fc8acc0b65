// ODB++ "features" files of layers and user symbols.
#include "FuzzSupport.h"
#include "ServiceFrame.h"
#include "VectOdbManager.h"

static void Run(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Environment();
  // Static: built on the first input and shared by all later ones.
  static lumitra::TServiceRef<TVectOdbManager> odb;
  const std::string fn = lumitra::fuzz::WriteInput(aData, aSize, "features");
  TVectLayer layer;
  // Nothing checks the result: a crash inside the reader is what counts.
  odb->ReadOdbFeaturesFile(fn, "top", nullptr, layer);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
