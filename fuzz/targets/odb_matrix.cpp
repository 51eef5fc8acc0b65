// The ODB++ "matrix" file: alone, then as the matrix of a job folder.
#include "FuzzSupport.h"
#include "ServiceFrame.h"
#include "VectOdbManager.h"

static void Run(const uint8_t* aData, size_t aSize) {
  using namespace lumitra::fuzz;
  Environment();
  static lumitra::TServiceRef<TVectOdbManager> odb;
  const std::filesystem::path job = FreshFolder("job");
  const std::string fn =
      WriteFile(job / "matrix" / "matrix", std::string_view(reinterpret_cast<const char*>(aData), aSize));
  // Empty steps and symbols folders, so the job folder has them although the input supplies only
  // the matrix.
  std::filesystem::create_directories(job / "steps");
  std::filesystem::create_directories(job / "symbols");
  TDynStepInfos steps;
  TDynLayerInfos layers;
  // The file alone first, into fresh step and layer lists, before the whole folder is read.
  odb->ReadOdbMatrixFile(fn, steps, layers);
  TVectCam cam;
  odb->ReadOdbMatrixFolder(job.string(), cam, nullptr, nullptr);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
