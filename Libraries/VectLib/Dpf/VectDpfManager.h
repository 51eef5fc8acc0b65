#pragma once
// TVectDpfManager: the DPF plot format, a line-oriented text file of one
// layer: a units and extent line, ";;" header lines, attribute tables in
// ";$" and ";#" lines, fill-group markers, aperture definitions ("A<n>=" a
// type word and its parameters; blocks enclose their content in
// parentheses and are placed by flashes) and flash, move, draw, arc,
// rotation, scale, net and attribute commands gathered several to a line.
//
// The service offers the format test (IsDpfFile), the reader
// (LoadDpf_TVectLayer, VectDpfReader.cpp with the apertures and blocks in
// VectDpfApertures.cpp) and the writer (SaveDpf_TVectCam, VectDpfWriter.cpp).
// The test and the reader share the service's line converter and its line
// counter, so they run one at a time on the caller's thread.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CrsFileManager.h"
#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "VectTextFormatService.h"
#include "VectTypeDefine.h"

struct TDpfBlock;
using pDpfBlock = TDpfBlock*;

// One block of a DPF file as the reader collects it. A top-level block
// belongs to the service's block list, a nested one to its parent.
struct TDpfBlock {
  std::string dbBlkName;               // the block's aperture name, such as A12
  int32_t dbBlockDepth = 0;            // parenthesis depth of its definition
  TDynIntegers dbLayerBlockIDs;        // layer blocks that hold its content
  pDpfBlock dbPReferenceBlk = nullptr; // the block whose content it places again
  bool dbReverse = false;
  double dbRotateDegree = 0.0;         // counter-clockwise
  bool dbMirrorX = false;              // never set by the reader
  std::vector<TFPoint> dbFlashXYs;     // where the block is flashed
  std::vector<std::unique_ptr<TDpfBlock>> dbChildBlocks;  // blocks defined inside it
};
using TDpfBlockList = std::vector<std::unique_ptr<TDpfBlock>>;

namespace lumitra {
class TDpfFileRun;
class TDpfReader;
class TDpfWriter;
}  // namespace lumitra

// The service's abstract base (see ARCHITECTURE.md, "Services"); it adds nothing.
class TAbstractVectDpfManager {
 public:
  virtual ~TAbstractVectDpfManager() = default;
};

class TVectDpfManager : public lumitra::TServiceFrame<TVectDpfManager>,
                        public TAbstractVectDpfManager,
                        public lumitra::TTextFormatServiceBase {
  friend class lumitra::TServiceFrame<TVectDpfManager>;
  friend class lumitra::TDpfFileRun;
  friend class lumitra::TDpfReader;
  friend class lumitra::TDpfWriter;

 public:
  static constexpr const char* UnitName = "VectDPFManage";

  // ------------------------------------------------------------ settings
  // The number settings, events and input state are the drill services'
  // (TTextFormatServiceBase). Only OutputDecimalNum and DoPolygonBoolean change
  // what the writer writes; DPF numbers always carry a point, so the other
  // number settings are kept for the settings' sake.

  // Integer digits of output numbers; 0, 1 and 2 store 3.
  void SetOutputIntegralNum(uint8_t Value);
  // The writer unites the pieces of a symbol's outline.
  bool DoPolygonBoolean() const { return FDoPolygonBoolean; }
  void SetDoPolygonBoolean(bool aValue) { FDoPolygonBoolean = aValue; }

  // ------------------------------------------------------------ operations

  // Whether fn is a DPF file: a units line with a unit and an aperture of
  // a known type or a fill-group marker among its first 1001 lines.
  // aDataUnit receives the unit of the last units line seen (inch for
  // "IN", "INCH" and any unknown word, mil, millimetre). A missing file
  // gives false with aDataUnit inch.
  bool IsDpfFile(const std::string& fn, TValueUnit& aDataUnit, TCharCode TextCode);

  // Replaces layer aLyr of step aStep by the content of the DPF file fn, in
  // inch, or converted to *pAssignDataUnit when given. True when the layer
  // holds anything afterwards; false for indexes out of range (nothing
  // changed), a missing file (the layer released and named after it) or an
  // empty result. A word that is no command is logged and skipped; a
  // number that does not convert ends the read with lumitra::EConvertError
  // (a std::runtime_error), and a read error of the file system with
  // std::ios_base::failure, after the clean-up; the layer keeps what was
  // read up to that line.
  bool LoadDpf_TVectLayer(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                          const TValueUnit* pAssignDataUnit, TCharCode TextCode);

  // Writes layer aLyr of step aStep (and, with blShowChilds, the same layer
  // of every child step placed in it, as blocks) to fn in *pOutputUnit, or
  // in the layer's unit without it. False, and no file, for indexes out of
  // range. The vector service's data unit is left at the output unit. A
  // file that cannot be created raises std::system_error, a write that
  // fails lumitra::TFileWriteError (both std::runtime_error), after the
  // clean-up; the file then holds what was written.
  bool SaveDpf_TVectCam(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr, bool blShowChilds,
                        const TValueUnit* pOutputUnit);

  // The block tree of the last read (top-level blocks).
  const TDpfBlockList& DpfBlockList() const { return FDpfBlockList; }

 protected:
  TVectDpfManager() = default;
  void InitialiseInstance() override;
  void FinaliseInstance() override;

 private:
  // "Open DPF..." with the percentage of the file read so far.
  void ReportOpenProgress(double aChars, double aFileBytes) const;

  bool FDoPolygonBoolean = false;
  TDpfBlockList FDpfBlockList;
};

namespace lumitra {

// The type words of DPF apertures, with their abbreviations.
enum class TDpfApertureType : int32_t {
  None, Circle, Rectangle, Square, Donut, Box, Octagon, Thermal, Text, Contour, Complex, Block
};
// The type of a type word, compared without regard to case; None for a
// word that is neither a type word nor its abbreviation.
TDpfApertureType DpfApertureTypeOf(const std::string& aWord);
// The unit a "U=" word names, without regard to case: "IN" or any unit
// name the writer uses ("Inch", "Mil", "CM", "MM", "UM"). False for
// another word (aUnit unchanged).
bool DpfUnitOf(const std::string& aWord, TValueUnit& aUnit);

}  // namespace lumitra
