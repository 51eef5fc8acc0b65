// The Excellon drill and rout program writer of the Excellon service: the
// service's settings handed to the drill writer, and the digits changed for
// the write and given back afterwards.
#include <algorithm>

#include "UserInteraction.h"
#include "VectDrillWriter.h"
#include "VectExcellonManager.h"

namespace lumitra {

// Snapshots the four output settings a write may change: integer digits, decimal digits, machine
// command and value type.
TExcellonOutputScope::TExcellonOutputScope(TVectExcellonManager& aSvc)
    : FSvc(aSvc),
      FIntegralNum(aSvc.OutputIntegralNum()),
      FDecimalNum(aSvc.OutputDecimalNum()),
      FMachineCommand(aSvc.OutputMachineCommand()),
      FValueType(aSvc.OutputValueType()) {}

// Writes the snapshot back when the scope ends, so the digits chosen for one write do not stay in
// the service; this also happens when an exception unwinds through the scope.
TExcellonOutputScope::~TExcellonOutputScope() {
  FSvc.SetOutputIntegralNum(FIntegralNum);
  FSvc.SetOutputDecimalNum(FDecimalNum);
  FSvc.SetOutputMachineCommand(FMachineCommand);
  FSvc.SetOutputValueType(FValueType);
}

// Keeps the total digit count and moves the split. For example, 2+4 in inches stays 2+4, 2+4 in
// any other unit becomes 3+3, and a total of 2 in millimetres becomes 3+0.
void SetExcellonOutputDigits(TVectExcellonManager& aSvc, TValueUnit aOutputUnit) {
  const int total = aSvc.OutputIntegralNum() + aSvc.OutputDecimalNum();
  const int integral = aOutputUnit == uInch ? 2 : 3;
  // Fewer digits than the integer part needs leave no decimals rather than
  // a negative count.
  const int decimals = std::max(total - integral, 0);
  aSvc.SetOutputIntegralNum(static_cast<uint8_t>(integral));
  // The two stored counts can add up to 510, so 255+255 in inches gives 508 decimals, which are
  // clamped to 255 to fit the uint8_t setter.
  aSvc.SetOutputDecimalNum(static_cast<uint8_t>(std::min(decimals, 255)));
}

// Reads the service at the moment it is called, so the digits are the ones in force then.
TDrillWriteSettings ExcellonWriteSettings(const TVectExcellonManager& aSvc, TDrillDialect aDialect,
                                          TExcellonFormat aFileFormat) {
  TDrillWriteSettings set;
  set.Dialect = aDialect;
  set.IntegralNum = aSvc.OutputIntegralNum();
  set.DecimalNum = aSvc.OutputDecimalNum();
  set.MultipleRate = aSvc.MultipleRate();
  set.ValueType = aSvc.OutputValueType();
  set.OmitSameXY = aSvc.OmitSameXY();
  set.MachineCommand = aSvc.OutputMachineCommand();
  set.FileFormat = aFileFormat;
  set.NcTools = aSvc.NcTools();
  set.OnRunningProgress = aSvc.OnRunningProgress();
  return set;
}

}  // namespace lumitra

bool TVectExcellonManager::SaveExcellon_TVectCam(const std::string& fn, TVectCam& aVectCam, int32_t aStep,
                                                 int32_t aLyr, bool blShowChilds, bool aRemainM97ToolNo,
                                                 const TValueUnit* pOutputUnit, TExcellonFormat aFileFormat) {
  // A missing step or layer returns before the scope exists, so nothing is changed or restored.
  if (!lumitra::DrillLayerExists(aVectCam, aStep, aLyr)) return false;
  // Must be built before the digits are reshaped, so that it captures the caller's values.
  lumitra::TExcellonOutputScope scope(*this);
  lumitra::TBusyCursor busy;
  const TVectLayer& lyr = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers[static_cast<std::size_t>(aLyr)];
  const TValueUnit out = lumitra::OutputUnitOf(pOutputUnit ? *pOutputUnit : lyr.LyrDataUnit);
  // Must come before the settings are built below, because they copy the digits as they stand at
  // that point.
  lumitra::SetExcellonOutputDigits(*this, out);
  lumitra::TDrillWriter writer(aVectCam, aStep, aLyr, blShowChilds, aRemainM97ToolNo, out,
                               lumitra::ExcellonWriteSettings(*this, lumitra::TDrillDialect::Excellon, aFileFormat));
  return writer.Write(fn);
}
