/*
 * Resets a layer for reading: its old content is released first, so that colour 255, the source,
 * short name, full path and unit set afterwards survive it.
 */
#include "VectLayerRead.h"

#include "CrsFileManager.h"
#include "ServiceFrame.h"
#include "VectManager.h"

namespace lumitra {

std::string StartLayerRead(TVectLayer& aLayer, TVectFileType aSource, const std::string& fn, TValueUnit aDataUnit) {
  TServiceRef<TCrsFileManager> files;
  std::string shortName = files->CrsExtractFileName(fn);
  TVectManager::Release_TVectLayer(aLayer);
  aLayer.LyrColor = 255;
  aLayer.LyrDataSource = aSource;
  aLayer.LyrName = shortName;
  aLayer.LyrFileName = fn;
  aLayer.LyrDataUnit = aDataUnit;
  return shortName;
}

}  // namespace lumitra
