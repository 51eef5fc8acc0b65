// Polygon text files (contour count, then each contour's points).
#include "FuzzSupport.h"
#include "M2dPolygonBooleaner.h"

static void Run(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Environment();
  const std::string fn = lumitra::fuzz::WriteInput(aData, aSize, "in.txt");
  TDynDynFPoints polygons;
  TDynBooleans holes;
  // Called on the class as a static member, so no service object is set up; both lists start empty
  // and are passed by reference.
  TM2dPolygonBooleaner::LoadTGpcPolygon(fn, polygons, holes);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  lumitra::fuzz::Answered([&] { Run(aData, aSize); });
  return 0;
}
