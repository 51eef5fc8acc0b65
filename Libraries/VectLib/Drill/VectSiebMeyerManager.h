#pragma once
// TVectSiebMeyerManager: the Sieb & Meyer dialect of Excellon drill
// programs, a service of its own with its own shared instance and settings.
// It recognises such a file, reads it into one layer and writes a layer as
// a Sieb & Meyer program: the Excellon layout without the "FMAT" line,
// without routs and without hits of point symbols. The test, the reader and
// the writer are the Excellon ones under the dialect's rules.
#include <cstdint>
#include <string>

#include "CrsFileManager.h"
#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "VectTextFormatService.h"
#include "VectTypeDefine.h"

// The Sieb & Meyer formats; the test and the reader always report
// smFormat5000.
enum TSiebMeyerFormat : int32_t { smFormat1000, smFormat3000, smFormat5000 };

// The service's abstract base (see ARCHITECTURE.md, "Services"); it adds nothing.
class TAbstractVectSiebMeyerManager {
 public:
  virtual ~TAbstractVectSiebMeyerManager() = default;
};

class TVectSiebMeyerManager : public lumitra::TServiceFrame<TVectSiebMeyerManager>,
                              public TAbstractVectSiebMeyerManager,
                              public lumitra::TTextFormatServiceBase {
  friend class lumitra::TServiceFrame<TVectSiebMeyerManager>;

 public:
  static constexpr const char* UnitName = "VectSiebMeyerManage";

  // Integer digits of the written unit line; 0, 1 and 2 store 3.
  void SetOutputIntegralNum(uint8_t Value);

  // Whether fn is a Sieb & Meyer drill program (an "M48", "M25" or tool
  // line among the first 1001 lines) and the guessed number format: a
  // coordinate's length decides the digits, a tool above 1.0 makes both
  // units millimetres. The outputs start at 2, 4, inch, inch, leading zeros
  // omitted; aFileFormat is always smFormat5000. A missing file gives false.
  bool IsSiebMeyerFile(const std::string& fn, int32_t& IntegralNumM, int32_t& DecimalNumN, TValueUnit& aHeaderUnit,
                       TValueUnit& aXYDataUnit, TXYDataType& aXYDataType, TSiebMeyerFormat& aFileFormat,
                       TCharCode TextCode);
  // Replaces the layer's content by the program fn as the Excellon reader
  // does, without routs, compensation or dialect words; the layer's source
  // is vtSiebMeyer and aFileFormat smFormat5000. True when the layer holds
  // an object; false for a missing or unreadable file.
  bool LoadSiebMeyer_TVectLayer(const std::string& fn, TVectLayer& aVectLayer, int32_t IntegralNumM,
                                int32_t DecimalNumN, TValueUnit aHeaderUnit, TValueUnit aXYDataUnit,
                                TXYDataType aXYDataType, TSiebMeyerFormat& aFileFormat,
                                const TValueUnit* pAssignDataUnit, TCharCode TextCode);
  // Writes layer aLyr of step aStep, always with the same layer of every
  // child step at each of its placements: round flashes as hits, ovals,
  // lines and stroke-font texts as "G85" slots, arcs as arcs or circles.
  // The digits are written as they stand. pOutputUnit null: the layer's
  // unit. False, no file, for a step or layer out of range. A file that
  // cannot be created or written throws lumitra::TFileWriteError after
  // the clean-up. aFileFormat is not used.
  bool SaveSiebMeyer_TVectCam(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                              bool aRemainM97ToolNo, const TValueUnit* pOutputUnit, TSiebMeyerFormat aFileFormat);

 protected:
  TVectSiebMeyerManager() = default;
  void InitialiseInstance() override;
};
