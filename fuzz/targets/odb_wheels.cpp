// ODB++ wheels: a wheel folder with "dcodes" and (after a zero byte)
// "attrlist".
#include "FuzzSupport.h"
#include "ServiceFrame.h"
#include "VectOdbManager.h"

static void Run(const uint8_t* aData, size_t aSize) {
  using namespace lumitra::fuzz;
  Environment();
  static lumitra::TServiceRef<TVectOdbManager> odb;
  const std::vector<std::string_view> parts = SplitParts(aData, aSize, 2);
  // The wheel sits in subfolder w1, and that name goes to ReadOdbWheel together with the folder
  // path.
  const std::filesystem::path dir = FreshFolder("wheel") / "w1";
  const std::string dcodes = WriteFile(dir / "dcodes", parts[0]);
  // With no second piece no attrlist is written, so the wheel folder holds dcodes alone.
  if (parts.size() > 1) WriteFile(dir / "attrlist", parts[1]);
  TDynOdbCamDCodes codes;
  // The dcodes file is read on its own first, then the whole folder.
  odb->ReadOdbWheelDcodes(dcodes, codes);
  TOdbCamWheel wheel;
  odb->ReadOdbWheel(dir.string(), "w1", wheel);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
