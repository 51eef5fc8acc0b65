// ODB++ stroke font files.
#include "FuzzSupport.h"
#include "ServiceFrame.h"
#include "VectOdbManager.h"

static void Run(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Environment();
  // Static, shared by every input.
  static lumitra::TServiceRef<TVectOdbManager> odb;
  const std::string fn = lumitra::fuzz::WriteInput(aData, aSize, "standard");
  TOdbCamFont font;
  // The font name passed here, "standard", is the same name the file was written under above.
  odb->ReadOdbFontFile(fn, "standard", font);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
