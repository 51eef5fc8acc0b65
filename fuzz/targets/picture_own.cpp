// The picture readers of our own code: BMP, the merged image of PSD and MVI.
// Each reader sees every input and refuses what is not its format.
#include "Bitmap.h"
#include "FuzzSupport.h"
#include "PictureFormats.h"
#include "RastFileManager.h"
#include "ServiceFrame.h"

static void Run(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Environment();
  static lumitra::TServiceRef<TRastFileManager> rast;
  const std::string fn = lumitra::fuzz::WriteInput(aData, aSize, "in.pic");
  std::string error;
  TBitmap bmp;
  lumitra::ReadBmpFile(fn, bmp, {}, error);
  lumitra::ReadPsdFile(fn, bmp, {}, error);
  rast->LoadMviFile(fn, &bmp, false, true);
  rast->LoadMviFile(fn, &bmp, true, true);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
