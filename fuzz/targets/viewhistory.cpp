// View histories of the vector and the raster view.
#include "FuzzSupport.h"
#include "RastViewControler.h"
#include "ServiceFrame.h"
#include "VectViewControler.h"

static void Run(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Environment();
  static lumitra::TServiceRef<TVectViewControler> vect;
  // Both static: each service is made on the first input and kept for the run.
  static lumitra::TServiceRef<TRastViewControler> rast;
  // One file feeds both history readers below, vector first, then raster.
  const std::string fn = lumitra::fuzz::WriteInput(aData, aSize, "views.txt");
  TVectViewControler::TVectViewList vectViews;
  vect->LoadViewHistry0(&vectViews, fn);
  TRastViewList rastViews;
  // Each reader fills its own fresh list, and neither result is checked.
  rast->LoadViewHistry0(&rastViews, fn);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
