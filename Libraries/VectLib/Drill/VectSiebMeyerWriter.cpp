// The Sieb & Meyer drill program writer: the drill writer under the
// Sieb & Meyer dialect, with the service's digits as they stand.
#include "UserInteraction.h"
#include "VectDrillWriter.h"
#include "VectSiebMeyerManager.h"

// Unlike the Excellon save, no output scope is opened and the digits are not reshaped for the
// unit, so the service's values are written as they stand and left unchanged.
bool TVectSiebMeyerManager::SaveSiebMeyer_TVectCam(const std::string& fn, TVectCam& aVectCam, int32_t aStep,
                                                   int32_t aLyr, bool aRemainM97ToolNo,
                                                   const TValueUnit* pOutputUnit, TSiebMeyerFormat /*aFileFormat*/) {
  if (!lumitra::DrillLayerExists(aVectCam, aStep, aLyr)) return false;
  lumitra::TBusyCursor busy;
  const TVectLayer& lyr = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers[static_cast<std::size_t>(aLyr)];
  const TValueUnit out = lumitra::OutputUnitOf(pOutputUnit ? *pOutputUnit : lyr.LyrDataUnit);
  // MachineCommand, FileFormat and NcTools are not set here and keep the TDrillWriteSettings
  // defaults.
  lumitra::TDrillWriteSettings set;
  set.Dialect = lumitra::TDrillDialect::SiebMeyer;
  set.IntegralNum = OutputIntegralNum();
  set.DecimalNum = OutputDecimalNum();
  set.MultipleRate = MultipleRate();
  set.ValueType = OutputValueType();
  set.OmitSameXY = OmitSameXY();
  set.OnRunningProgress = OnRunningProgress();
  // The literal true always includes child steps. set is moved in and not used after this.
  lumitra::TDrillWriter writer(aVectCam, aStep, aLyr, true, aRemainM97ToolNo, out, std::move(set));
  return writer.Write(fn);
}
