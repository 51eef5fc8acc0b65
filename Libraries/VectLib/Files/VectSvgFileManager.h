#pragma once
// TVectSvgFileFileManager: the SVG service. Its format test, reader and
// writer have the shape of the IPC-D-356 service and share its settings and
// runs: the test looks for an IPC-D-356 units line and a test record whose
// net name starts with "NET", the reader prepares an empty layer and the
// writer creates an empty file.
#include <cstdint>
#include <string>

#include "ServiceFrame.h"
#include "VectIpc356Manager.h"
#include "VectTypeDefine.h"

class TVectSvgFileFileManager : public lumitra::TServiceFrame<TVectSvgFileFileManager>,
                                public lumitra::TNetlistServiceSettings {
  friend class lumitra::TServiceFrame<TVectSvgFileFileManager>;

 public:
  static constexpr const char* UnitName = "VectSvgFileManage";

  // True when, among the first 1001 lines of fn, a line begins with
  // "P  UNITS CUST" and a line beginning with "3" holds "NET" from its
  // fourth character on. The out-values are set to 2, 4, inch and leading
  // zeros omitted on entry, even for a missing file (false).
  bool IsSVGFile(const std::string& fn, int32_t& IntegralNumM, int32_t& DecimalNumN, TValueUnit& aDataUnit,
                 TXYDataType& aXYDataType, TCharCode TextCode);

  // Empties the layer and prepares it for fn (red, vtSVG, named after the
  // file, unit inch), reads every line and makes nothing of it, so the
  // result, true only for a layer holding an object, is false. With
  // pAssignDataUnit the (empty) layer is converted into that unit. When the
  // file is larger than the available memory the user is asked whether to
  // go on; No ends the read.
  bool LoadSVGFile_TVectLayer(const std::string& fn, TVectLayer& aVectLayer, const TValueUnit* pAssignDataUnit,
                              TCharCode TextCode);

  // Creates fn empty when aStep and aLyr name a layer of the job (false and
  // no file otherwise); a layer made in the program takes fn as its file
  // name. aIncludeChildSteps and pOutputUnit are not used. A file that
  // cannot be created throws std::system_error.
  bool SaveSVGFile_TVectCam(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                            bool aIncludeChildSteps, const TValueUnit* pOutputUnit);

 protected:
  TVectSvgFileFileManager() = default;
  void InitialiseInstance() override;
};
