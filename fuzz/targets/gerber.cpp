// RS-274X: the content test, then the reader.
#include "FuzzSupport.h"
#include "ServiceFrame.h"
#include "VectGerberManager.h"

static void Run(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Environment();
  // Made once, on the first input, and kept for the rest of the run.
  static lumitra::TServiceRef<TVectGerberManager> gerber;
  const std::string fn = lumitra::fuzz::WriteInput(aData, aSize, "in.gbr");
  // The result is dropped, so the reader below runs whatever the content test said.
  gerber->IsGerber274XFile(fn, ccASCII);
  TVectLayer layer;
  gerber->LoadGerber274X_TVectLayer(fn, layer, nullptr, ccASCII);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
