// ODB++ step files: the step header and (after a zero byte) the profile.
#include "FuzzSupport.h"
#include "ServiceFrame.h"
#include "VectOdbManager.h"

static void Run(const uint8_t* aData, size_t aSize) {
  using namespace lumitra::fuzz;
  Environment();
  static lumitra::TServiceRef<TVectOdbManager> odb;
  // The input is cut at a zero byte into at most two pieces: the step header, then the profile.
  const std::vector<std::string_view> parts = SplitParts(aData, aSize, 2);
  const std::filesystem::path dir = FreshFolder("step");
  TVectStep step;
  odb->ReadOdbStepHeader(WriteFile(dir / "stephdr", parts[0]), step);
  // Without a zero byte there is no profile and only the header is read; both readers fill the
  // same step.
  if (parts.size() > 1) odb->ReadOdbProfile(WriteFile(dir / "profile", parts[1]), step);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
