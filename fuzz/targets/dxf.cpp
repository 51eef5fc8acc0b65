// DXF: the content test, then the reader.
#include "FuzzCam.h"
#include "FuzzSupport.h"
#include "ServiceFrame.h"
#include "VectDXFManager.h"

static void Run(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Environment();
  // Static: one service serves every input of the run.
  static lumitra::TServiceRef<TVectDXFManager> dxf;
  const std::string fn = lumitra::fuzz::WriteInput(aData, aSize, "in.dxf");
  TValueUnit unit = uInch;
  // The answer is ignored, and the reader below gets this same unit variable with whatever the
  // test leaves in it.
  dxf->IsDxfFile(fn, unit);
  TVectCam cam = lumitra::fuzz::OneLayerCam();
  dxf->LoadDXF_TVectLayer(fn, cam, 0, 0, unit, nullptr, ccASCII);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
