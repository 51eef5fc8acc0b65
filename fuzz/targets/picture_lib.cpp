// The library-backed picture readers: PNG (libpng), JPEG (libjpeg-turbo),
// TIFF (libtiff) and GIF (giflib). Each reader sees every input and refuses
// what is not its format.
#include "Bitmap.h"
#include "FuzzSupport.h"
#include "PictureFormats.h"

static void Run(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Environment();
  const std::string fn = lumitra::fuzz::WriteInput(aData, aSize, "in.pic");
  std::string error;
  TBitmap bmp;
  lumitra::ReadPngFile(fn, bmp, {}, error);
  lumitra::ReadJpegFile(fn, bmp, {}, error);
  lumitra::ReadTiffFile(fn, bmp, {}, error);
  lumitra::ReadGifFile(fn, bmp, {}, error);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
