// Sieb & Meyer: the content test, then the reader with what it found.
#include "FuzzSupport.h"
#include "ServiceFrame.h"
#include "VectSiebMeyerManager.h"

static void Run(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Environment();
  static lumitra::TServiceRef<TVectSiebMeyerManager> sieb;
  const std::string fn = lumitra::fuzz::WriteInput(aData, aSize, "in.drl");
  // Starting values for the format; whatever they hold after the content test goes unchanged to
  // the reader.
  int32_t m = 0;
  int32_t n = 0;
  TValueUnit header = uInch;
  TValueUnit xy = uInch;
  TXYDataType type = xyDecimal;
  TSiebMeyerFormat format = smFormat5000;
  // Its answer is ignored: the reader runs with these values whether or not the file was
  // recognised.
  sieb->IsSiebMeyerFile(fn, m, n, header, xy, type, format, ccASCII);
  TVectLayer layer;
  sieb->LoadSiebMeyer_TVectLayer(fn, layer, m, n, header, xy, type, format, nullptr, ccASCII);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
