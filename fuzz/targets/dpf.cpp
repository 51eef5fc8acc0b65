// DPF: the content test, then the reader.
#include "FuzzCam.h"
#include "FuzzSupport.h"
#include "ServiceFrame.h"
#include "VectDpfManager.h"

static void Run(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Environment();
  // Static, so the service is made on the first input and reused by every later one.
  static lumitra::TServiceRef<TVectDpfManager> dpf;
  const std::string fn = lumitra::fuzz::WriteInput(aData, aSize, "in.dpf");
  TValueUnit unit = uInch;
  // The content test's answer is ignored: the reader below runs on every input, accepted or not.
  dpf->IsDpfFile(fn, unit, ccASCII);
  TVectCam cam = lumitra::fuzz::OneLayerCam();
  dpf->LoadDpf_TVectLayer(fn, cam, 0, 0, nullptr, ccASCII);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
