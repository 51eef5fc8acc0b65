// ODB++ attribute files: "attrlist", then (after zero bytes) "userattr" and
// "objextinfos".
#include "FuzzSupport.h"
#include "ServiceFrame.h"
#include "VectOdbManager.h"

static void Run(const uint8_t* aData, size_t aSize) {
  using namespace lumitra::fuzz;
  Environment();
  static lumitra::TServiceRef<TVectOdbManager> odb;
  // The input is cut at zero bytes into up to three pieces, one per file; parts[0] is used
  // unconditionally, so there is always at least one.
  const std::vector<std::string_view> parts = SplitParts(aData, aSize, 3);
  const std::filesystem::path dir = FreshFolder("attrs");
  TDynOdbCamAttributes attrs;
  odb->ReadOdbAttrList(WriteFile(dir / "attrlist", parts[0]), attrs);
  TDynUserAttributes user;
  // A missing piece falls back to the first, so every reader runs on every input, here for
  // userattr and below for objextinfos.
  odb->ReadOdbUserAttributes(WriteFile(dir / "userattr", parts.size() > 1 ? parts[1] : parts[0]), user);
  TDynObjExtInfoEntries infos;
  odb->ReadObjExtInfos(WriteFile(dir / "objextinfos", parts.size() > 2 ? parts[2] : parts[0]), &infos);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
