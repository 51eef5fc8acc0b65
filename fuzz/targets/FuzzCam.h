#pragma once
// A job with one step "pcb" holding one layer "top", the shape most readers
// fill.
#include "VectManager.h"

namespace lumitra::fuzz {

inline TVectCam OneLayerCam() {
  TVectCam cam;
  int32_t s = 0;
  int32_t l = 0;
  TVectManager::NewOneStep(cam, "pcb", s);
  TVectManager::NewOneLayer(cam, "top", l);
  return cam;
}

}  // namespace lumitra::fuzz
