// The Sieb & Meyer format test and reader: the drill program scan and read
// under the Sieb & Meyer rules.
#include "VectDrillReader.h"
#include "VectSiebMeyerManager.h"

// aFileFormat is set before the test runs, so the caller gets smFormat5000 even when the file is
// rejected.
bool TVectSiebMeyerManager::IsSiebMeyerFile(const std::string& fn, int32_t& IntegralNumM, int32_t& DecimalNumN,
                                            TValueUnit& aHeaderUnit, TValueUnit& aXYDataUnit,
                                            TXYDataType& aXYDataType, TSiebMeyerFormat& aFileFormat,
                                            TCharCode TextCode) {
  aFileFormat = smFormat5000;
  // This local is handed to SniffDrillFile and dropped afterwards. Only the digits, units and data
  // type reach the caller.
  TExcellonFormat dialect = efFormat1;
  return lumitra::SniffDrillFile(*this, lumitra::SiebMeyerReadRules, lumitra::TDrillSniffDefaults{}, fn,
                                 IntegralNumM, DecimalNumN, aHeaderUnit, aXYDataUnit, aXYDataType, dialect, TextCode);
}

bool TVectSiebMeyerManager::LoadSiebMeyer_TVectLayer(const std::string& fn, TVectLayer& aVectLayer,
                                                     int32_t IntegralNumM, int32_t DecimalNumN,
                                                     TValueUnit aHeaderUnit, TValueUnit aXYDataUnit,
                                                     TXYDataType aXYDataType, TSiebMeyerFormat& aFileFormat,
                                                     const TValueUnit* pAssignDataUnit, TCharCode TextCode) {
  // As in the test, the format is set before reading, so a failed read still reports smFormat5000.
  aFileFormat = smFormat5000;
  // The reader gets efFormat2 where the test uses efFormat1. In both cases the value stays local.
  TExcellonFormat dialect = efFormat2;
  return lumitra::ReadDrillFile(*this, lumitra::SiebMeyerReadRules, fn, aVectLayer, IntegralNumM, DecimalNumN,
                                aHeaderUnit, aXYDataUnit, aXYDataType, dialect, pAssignDataUnit, TextCode);
}
