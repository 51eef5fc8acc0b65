#pragma once
// The opening of every single-layer reader: the layer it reads into is
// emptied and named after the file before the file is even looked for, so
// a missing file still leaves a layer that says where it was meant to come
// from.
#include <string>

#include "VectTypeDefine.h"

namespace lumitra {

// Releases aLayer and gives it colour 255, the data source aSource, fn's
// name without its folder as its name, fn as its file and aDataUnit as its
// unit. Returns the name given.
std::string StartLayerRead(TVectLayer& aLayer, TVectFileType aSource, const std::string& fn, TValueUnit aDataUnit);

}  // namespace lumitra
