/*
 * Checks, reads and writes SVG files by handing the work to the shared netlist helpers of the
 * IPC-D-356 service, with this service's line counter, settings and logging. The reader prepares
 * the layer, reads and discards every line, and reports through one closing routine. The writer
 * only creates an empty file, and only for an existing step and layer.
 */
#include "VectSvgFileManager.h"

#include <chrono>

#include "Format.h"
#include "UserInteraction.h"
#include "VectLayerRead.h"
#include "VectManager.h"
#include "VectQueryer.h"

void TVectSvgFileFileManager::InitialiseInstance() {
  TServiceFrame<TVectSvgFileFileManager>::InitialiseInstance();
  // Resets the shared netlist settings each time the instance is set up.
  ResetNetlistSettings();
}

bool TVectSvgFileFileManager::IsSVGFile(const std::string& fn, int32_t& IntegralNumM, int32_t& DecimalNumN,
                                        TValueUnit& aDataUnit, TXYDataType& aXYDataType, TCharCode TextCode) {
  return lumitra::IsIpc356UnitsAndNetFile(*this, fn, FLineCounter, IntegralNumM, DecimalNumN, aDataUnit, aXYDataType,
                                          TextCode);
}

bool TVectSvgFileFileManager::LoadSVGFile_TVectLayer(const std::string& fn, TVectLayer& aVectLayer,
                                                     const TValueUnit* pAssignDataUnit, TCharCode TextCode) {
  using lumitra::Format;
  lumitra::TServiceRef<TCrsFileManager> files;
  // The layer is prepared before the existence check, so even a missing file leaves it emptied and
  // named for fn.
  lumitra::StartLayerRead(aVectLayer, vtSVG, fn, uInch);
  if (!files->CrsFileExists(fn)) return false;
  StoreConverter(TextCode);
  lumitra::TBusyCursor busy;
  const auto start = std::chrono::steady_clock::now();

  // The closing lines, progress call and result, on every way out.
  const auto finish = [&](bool aResult) {
    if (FOnOutputLogInfo) {
      // An out-of-range unit logs an empty name instead of indexing past ValueUnitNames.
      const auto i = static_cast<std::size_t>(aVectLayer.LyrDataUnit);
      Log(Format("   DataUnit: %s", i < ValueUnitNames.size() ? ValueUnitNames[i] : ""));
      // Elapsed time comes from the steady clock in whole milliseconds, measured from just before
      // the memory check.
      Log(lumitra::ElapsedTimeLogLine(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
      Log(Format("*** %s %s %s", "Open", fn.c_str(), "End"));
      Log(" ");
    }
    EndProgress();
    return aResult;
  };

  // A declined read still goes through finish, so the end lines and closing progress are written
  // without a begin line.
  if (!lumitra::ConfirmFileFitsMemory(*this, fn)) return finish(false);
  Log(Format("*** %s %s %s", "Open", fn.c_str(), "Begin"));

  // The lines are counted and reported, but carry nothing this service
  // takes over.
  lumitra::ReadNetlistLines(*this, fn, FLineCounter, [](const std::string&) {});

  // The unit is set to inch before any conversion, whatever the read left.
  aVectLayer.LyrDataUnit = uInch;
  if (pAssignDataUnit) TVectManager::ChangeDataUnit_TVectLayer(aVectLayer, *pAssignDataUnit);
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  // The bounds are computed but not kept.
  TVectQueryer::GetMinMax_TVectLayer(aVectLayer, minX, minY, maxX, maxY, aVectLayer.LyrDataUnit, nullptr, nullptr,
                                     nullptr, nullptr);
  if (aVectLayer.LyrName.empty()) aVectLayer.LyrName = files->CrsExtractFileName(fn);
  // True only when the layer holds an object.
  return finish(!TVectQueryer::IsEmpty_TVectLayer(aVectLayer));
}

bool TVectSvgFileFileManager::SaveSVGFile_TVectCam(const std::string& fn, TVectCam& aVectCam, int32_t aStep,
                                                   int32_t aLyr, bool, const TValueUnit*) {
  // An out-of-range step or layer index returns false before any file is created.
  if (aStep < 0 || static_cast<std::size_t>(aStep) >= aVectCam.CamSteps.size()) return false;
  TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aStep)];
  if (aLyr < 0 || static_cast<std::size_t>(aLyr) >= step.StepLayers.size()) return false;
  TVectLayer& layer = step.StepLayers[static_cast<std::size_t>(aLyr)];
  lumitra::CreateEmptyNetlistFile(*this, fn,
                                  lumitra::Format("*** %s [ %s ] / [ %s ] -> %s", "Save", step.StepName.c_str(),
                                                  layer.LyrName.c_str(), fn.c_str()));
  // Only a layer made in the program takes the new file name; a layer read from a file keeps its
  // own.
  if (layer.LyrDataSource == vtNewCreated) layer.LyrFileName = fn;
  return true;
}
