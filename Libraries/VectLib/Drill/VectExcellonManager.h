#pragma once
// TVectExcellonManager: the Excellon NC drill and rout service. One shared
// instance keeps what detection, reading and writing share: the input digits
// per axis, the zero-suppression parser of numbers without a point, the
// character-code converter of input lines, the absolute/incremental hook of
// the reader, the output number format and a table of 100 NC tools.
//
// The service runs on one thread; a test or a read leaves its converter,
// parser, digits and hook on the instance, so two of its operations must not
// run at the same time.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "CrsFileManager.h"
#include "M2dStepRepeater.h"
#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "VectTextFormatService.h"
#include "VectTypeDefine.h"

// The two Excellon dialects, "FMAT,1" and "FMAT,2".
enum TExcellonFormat : int32_t { efFormat1, efFormat2 };

// Cutter-compensation words by the compensation state the reader stores in
// objDCode: 0 none, 1 left, 2 right.
inline constexpr std::array<const char*, 3> ExcellonCompensationWords = {"G40", "G41", "G42"};

// The service's abstract base (see ARCHITECTURE.md, "Services"); it adds nothing.
class TAbstractVectExcellonManager {
 public:
  virtual ~TAbstractVectExcellonManager() = default;
};

class TVectExcellonManager : public lumitra::TServiceFrame<TVectExcellonManager>,
                             public TAbstractVectExcellonManager,
                             public lumitra::TTextFormatServiceBase {
  friend class lumitra::TServiceFrame<TVectExcellonManager>;

 public:
  static constexpr const char* UnitName = "VectExcellonManage";

  // ------------------------------------------------------------ settings

  const TConstNcTools& NcTools() const { return FNcTools; }
  void SetNcTools(const TConstNcTools& aValue) { FNcTools = aValue; }
  // Integer digits declared by the writers; 0 and 1 store 2.
  void SetOutputIntegralNum(uint8_t Value);
  // Format test: unit and digits from the defaults when the file has no
  // INCH or METRIC line.
  bool UseDefaultSettingIfNoUnitCommand() const { return FUseDefaultSettingIfNoUnitCommand; }
  void SetUseDefaultSettingIfNoUnitCommand(bool aValue) { FUseDefaultSettingIfNoUnitCommand = aValue; }
  // Format test: the zero mode is DefaultXYDataType instead of a guess.
  bool UseDefaultXYDataType() const { return FUseDefaultXYDataType; }
  void SetUseDefaultXYDataType(bool aValue) { FUseDefaultXYDataType = aValue; }
  TXYDataType DefaultXYDataType() const { return FDefaultXYDataType; }
  void SetDefaultXYDataType(TXYDataType aValue) { FDefaultXYDataType = aValue; }
  TValueUnit DefaultInputUnit() const { return FDefaultInputUnit; }
  void SetDefaultInputUnit(TValueUnit aValue) { FDefaultInputUnit = aValue; }
  // Also the integer digits of all three input axes.
  uint8_t DefaultInputIntegralNum() const { return FDefaultInputIntegralNum; }
  void SetDefaultInputIntegralNum(uint8_t Value);
  // Also the decimal digits of all three input axes.
  uint8_t DefaultInputDecimalNum() const { return FDefaultInputDecimalNum; }
  void SetDefaultInputDecimalNum(uint8_t Value);
  bool OutputMachineCommand() const { return FOutputMachineCommand; }
  void SetOutputMachineCommand(bool aValue) { FOutputMachineCommand = aValue; }

  // ------------------------------------------------------------ detection and reading

  // Whether fn is an Excellon program (an "M48", "M25" or tool line among
  // the first 1001 lines) and the guessed number format, units, zero mode
  // and dialect. The outputs start at 2, 4, inch, inch, leading zeros
  // omitted, efFormat1; a missing file gives false with those. Digits come
  // from the header (a digit field or a ";FILE_FORMAT=M:N" comment, else
  // inch 2.4 and metric 3.3 after a unit line) unless the coordinates do
  // not fit them; a file without a unit line has them guessed from its
  // coordinates. A zero mode the header states ("TZ", "LZ") holds; only a
  // file that states none has it guessed from leading zeros of its
  // coordinates. Unreadable lines are logged, never shown.
  bool IsExcellonFile(const std::string& fn, int32_t& IntegralNumM, int32_t& DecimalNumN, TValueUnit& aHeaderUnit,
                      TValueUnit& aXYDataUnit, TXYDataType& aXYDataType, TExcellonFormat& aFileFormat,
                      TCharCode TextCode);
  // Replaces the layer's content by the Excellon program fn: tools become
  // round symbols "T<n>", hits flashes, routs and slots lines and arcs,
  // canned circles full-circle arcs, canned texts text symbols. Coordinates
  // without a point are read with IntegralNumM, DecimalNumN and aXYDataType;
  // tool sizes are in aHeaderUnit, coordinates in aXYDataUnit (the layer's
  // unit) until a unit line, M71 or M72 of the file names another unit for
  // the lines after it. With pAssignDataUnit the layer is converted at the
  // end. True when the layer holds an object; false for a missing or
  // unreadable file. A line that cannot be read is logged and skipped, and
  // so are hits of a tool that has no size (T0 drills only when declared).
  bool LoadExcellon_TVectLayer(const std::string& fn, TVectLayer& aVectLayer, int32_t IntegralNumM,
                               int32_t DecimalNumN, TValueUnit aHeaderUnit, TValueUnit aXYDataUnit,
                               TXYDataType aXYDataType, TExcellonFormat& aFileFormat,
                               const TValueUnit* pAssignDataUnit, TCharCode TextCode);

  // ------------------------------------------------------------ writing

  // Writes layer aLyr of step aStep (with blShowChilds also the same layer
  // of every child step at each of its placements) as an Excellon program:
  // round flashes become hits, lines, ovals and stroke-font texts "G85"
  // slots, poly-lines "G00"/"G01" routs, arcs "G02"/"G03" arcs or "G84"
  // circles (the size of the circle cut: the arc's diameter and the
  // tool's). The header gives the digits in a ";FILE_FORMAT=M:N" comment
  // after the unit line, and in the metric unit line's digit field too
  // (METRIC,TZ,000.0000); the inch unit line is INCH,TZ alone, as readers
  // such as gerbv accept no digit field after INCH. Hits repeated at one
  // place are all written. pOutputUnit null: the layer's unit (inch or
  // metric output).
  // aRemainM97ToolNo: symbols named T90 and above keep their number.
  // False, no file, for a step or layer out of range. The output digits are
  // changed for the write and given back before it returns. A file that
  // cannot be created or written throws lumitra::TFileWriteError after
  // the clean-up.
  bool SaveExcellon_TVectCam(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                             bool blShowChilds, bool aRemainM97ToolNo, const TValueUnit* pOutputUnit,
                             TExcellonFormat aFileFormat);
  // The same layer as a SynTech ANC router program (every object a path
  // with the tool's feed from NcTools); pOutputUnit null means millimetres;
  // aFileFormat is not used. OutputMachineCommand, OutputValueType and the
  // digits are given back after the write.
  bool SaveSynTechAnc_TVectCam(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                               bool blShowChilds, bool aRemainM97ToolNo, const TValueUnit* pOutputUnit,
                               TExcellonFormat aFileFormat);

 protected:
  TVectExcellonManager() = default;
  void InitialiseInstance() override;

 private:
  bool FUseDefaultSettingIfNoUnitCommand = false;
  bool FUseDefaultXYDataType = false;
  TXYDataType FDefaultXYDataType = xyLeadZeroOmitted;
  uint8_t FDefaultInputIntegralNum = 2;
  uint8_t FDefaultInputDecimalNum = 4;
  TValueUnit FDefaultInputUnit = uInch;
  bool FOutputMachineCommand = false;
  TConstNcTools FNcTools{};
};

namespace lumitra {

// ---------------------------------------------------------------- shared by the test and the reader

// A line cut into tokens. With aUpperCase the line is upper-cased first
// (the format test); otherwise only a run that begins with an upper-case X
// or Y is split, and its pieces upper-cased (the reader). Fields are cut at
// commas; within a field runs and numbers alternate; a run of two or more
// characters beginning with X or Y gives that letter, "0" and the rest.
// Blanks before a run are dropped, and after a run of one letter, so a word
// written after a blank ("X2.0 Y2.0", "X 2.0") is still read as its letter.
void TokeniseExcellonLine(std::string aLine, bool aUpperCase, std::vector<std::string>& aTokens);
// The integer of a token ("+" or "-" allowed first); anything else throws
// EConvertError.
int32_t ExcellonTokenToInt(const std::string& aToken);
// The decimal number of a token with a point; anything else throws
// EConvertError.
double ExcellonTokenToDecimal(const std::string& aToken);
// The tool a tool word selects, from the number after its "T": up to three
// digits are the tool itself (T1, T01, T100 as Fritzing numbers them);
// four or more are a two-digit tool followed by its compensation index
// (T0102 is tool 1). Anything but a whole number throws EConvertError.
int32_t ExcellonToolNumber(const std::string& aToken);

}  // namespace lumitra
