// A whole ODB++ job folder: the input's pieces (cut at zero bytes) become
// the job's files in the order of OdbJobFiles; the job is read with every
// folder, then every layer of every step with the user symbols it uses.
#include "FuzzSupport.h"
#include "OdbJobFiles.h"
#include "ServiceFrame.h"
#include "VectOdbManager.h"

static void Run(const uint8_t* aData, size_t aSize) {
  using namespace lumitra::fuzz;
  Environment();
  static lumitra::TServiceRef<TVectOdbManager> odb;
  const std::vector<std::string_view> parts = SplitParts(aData, aSize, OdbJobFiles.size());
  const std::filesystem::path job = FreshFolder("job");
  for (std::size_t i = 0; i < parts.size(); ++i) WriteFile(job / OdbJobFiles[i], parts[i]);
  TOdbSubFolders all;
  for (int i = 0; i < 16; ++i) all.Include(static_cast<TOdbSubFolder>(i));
  TVectCam cam;
  odb->LoadOdbData(job.string(), cam, all, true, nullptr, nullptr);
  for (std::size_t s = 0; s < cam.CamSteps.size(); ++s)
    for (std::size_t l = 0; l < cam.CamSteps[s].StepLayers.size(); ++l)
      odb->LoadOdbLayer(cam, static_cast<int32_t>(s), static_cast<int32_t>(l));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
