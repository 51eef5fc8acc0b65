// Mason tester programs and their error logs (the same bytes through both).
#include "FuzzCam.h"
#include "FuzzSupport.h"
#include "ServiceFrame.h"
#include "VectTestFileManager.h"

static void Run(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Environment();
  static lumitra::TServiceRef<TVectTestFileManager> tester;
  // One file, named .mxg, goes through both the program reader and the error-log reader below.
  const std::string fn = lumitra::fuzz::WriteInput(aData, aSize, "in.mxg");
  TVectCam cam = lumitra::fuzz::OneLayerCam();
  tester->LoadTestFile_MasonMxg(fn, cam, 0, uInch, ccASCII);
  TTesterErrorList errors;
  // The same bytes are read as an error log into a fresh list; as with the program reader, the
  // result is not checked.
  tester->LoadErrLog_MasonErp(fn, &errors, uInch, ccASCII);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
