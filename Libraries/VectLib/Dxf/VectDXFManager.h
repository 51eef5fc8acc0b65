#pragma once
// TVectDXFManager: the DXF format service. One shared instance holds the
// settings of the DXF writer and reader, the fixed name tables of the
// format, the value type of every group code, the pairing of group-code and
// value lines, and the format test through which the file-type detector
// accepts a ".DXF" file.
//
// A DXF file is a text file of line pairs: a group code (an integer) and its
// value. Only the first TAB-separated field of a trimmed line counts.
//
// The writer (VectDXFWriter.cpp) writes one layer of one step, optionally
// with the same layer of every child step, as an "AC1009" text file; the
// reader (VectDXFReader.cpp) reads a text DXF file of any drawing version
// into one layer. Both run on the caller's thread and use the service's
// settings, so two of its operations must not run at the same time.
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "CrsFileManager.h"
#include "Format.h"
#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "VectTypeDefine.h"

// One entry of a file's LAYER table: its name and colour (a negative colour
// means the layer is off).
struct TDxfTableData {
  std::string tblName;
  int32_t g62 = 0;
};

// The value type a group code carries.
enum TDxfGroupValueType : int32_t { gvNone, gvText, gvInteger, gvReal, gvHandle, gvBoolean };

// What the last line read was.
enum TDxfLineKind : int32_t { lkNone, lkCode, lkInteger, lkText, lkReal };

// The pairing state shared by the format test and the reader: the pending
// group code, the kind of the last line and its value.
struct TDxfGroupState {
  int32_t PendingCode = 0;
  TDxfLineKind Kind = lkNone;
  int32_t IntValue = 0;
  std::string TextValue;
  double RealValue = 0.0;
};

// ---------------------------------------------------------------- name tables

inline constexpr std::array<const char*, 10> DxfDrawingVersions = {"AC1006", "AC1009", "AC1012", "AC1014", "AC1015",
                                                                   "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"};
inline constexpr std::array<const char*, 10> DxfReleaseNames = {
    "R10",          "R11_R12",      "R13",          "R14",          "AutoCAD 2000",
    "AutoCAD 2004", "AutoCAD 2007", "AutoCAD 2010", "AutoCAD 2013", "AutoCAD 2018"};
// Index 1 is the section start marker itself; 2..8 the sections.
inline constexpr std::array<const char*, 9> DxfSectionNames = {
    "", "SECTION", "HEADER", "TABLES", "BLOCKS", "ENTITIES", "CLASSES", "OBJECTS", "THUMBNAILIMAGE"};
enum TDxfSection : int32_t {
  dsNone, dsSection, dsHeader, dsTables, dsBlocks, dsEntities, dsClasses, dsObjects, dsThumbnailImage
};
inline constexpr std::array<const char*, 3> DxfEndMarkers = {"ENDSEC", "ENDTAB", "ENDBLK"};
inline constexpr std::array<const char*, 9> DxfTableNames = {"APPID", "DIMSTYLE", "LTYPE", "LAYER",       "STYLE",
                                                             "UCS",   "VIEW",     "VPORT", "BLOCK_RECORD"};
enum TDxfTable : int32_t { dtAppId, dtDimStyle, dtLType, dtLayer, dtStyle, dtUcs, dtView, dtVPort, dtBlockRecord };
inline constexpr std::array<const char*, 2> DxfBlockMarkers = {"BLOCK", "ENDBLK"};
inline constexpr std::array<const char*, 5> DxfClassNames = {"ACDBDICTIONARYWDFLT", "ACDBPLACEHOLDER",
                                                             "ARCALIGNEDTEXT", "DICTIONARYVAR", "HATCH"};
inline constexpr std::array<const char*, 1> DxfThumbnailNames = {"none"};
// The header variables of the AutoCAD 2010 reference, alphabetical.
extern const std::array<const char*, 228> DxfHeaderVariables;
// Index 0 is the empty name.
inline constexpr std::array<const char*, 46> DxfEntityNames = {
    "",         "3DFACE",   "3DSOLID", "ACAD_PROXY_ENTITY", "ARC",      "ATTDEF",   "ATTRIB",  "BODY",
    "CIRCLE",   "DIMENSION", "ELLIPSE", "HATCH",            "HELIX",    "IMAGE",    "INSERT",  "LEADER",
    "LIGHT",    "LINE",     "LWPOLYLINE", "MESH",           "MLINE",    "MLEADERSTYLE", "MLEADER", "MTEXT",
    "OLEFRAME", "OLE2FRAME", "POINT",   "POLYLINE",         "RAY",      "REGION",   "SECTION", "SEQEND",
    "SHAPE",    "SOLID",    "SPLINE",  "SUN",               "SURFACE",  "TABLE",    "TEXT",    "TOLERANCE",
    "TRACE",    "UNDERLAY", "VERTEX",  "VIEWPORT",          "WIPEOUT",  "XLINE"};
enum TDxfEntity : int32_t {
  deNone, de3DFace, de3DSolid, deAcadProxyEntity, deArc, deAttDef, deAttrib, deBody, deCircle, deDimension,
  deEllipse, deHatch, deHelix, deImage, deInsert, deLeader, deLight, deLine, deLwPolyline, deMesh, deMLine,
  deMLeaderStyle, deMLeader, deMText, deOleFrame, deOle2Frame, dePoint, dePolyline, deRay, deRegion, deSection,
  deSeqEnd, deShape, deSolid, deSpline, deSun, deSurface, deTable, deText, deTolerance, deTrace, deUnderlay,
  deVertex, deViewport, deWipeout, deXLine
};
inline constexpr std::array<const char*, 33> DxfObjectNames = {
    "ACAD_PROXY_OBJECT", "ACDBDICTIONARYWDFLT", "ACDBPLACEHOLDER", "DATATABLE",        "DICTIONARY",
    "DICTIONARYVAR",     "DIMASSOC",            "FIELD",           "GEODATA",          "GROUP",
    "IDBUFFER",          "IMAGEDEF",            "IMAGEDEF_REACTOR", "LAYER_INDEX",     "LAYER_FILTER",
    "LAYOUT",            "LIGHTLIST",           "MATERIAL",        "MLINESTYLE",       "OBJECT_PTR",
    "PLOTSETTINGS",      "RASTERVARIABLES",     "RENDER",          "SECTION",          "SPATIAL_INDEX",
    "SPATIAL_FILTER",    "SORTENTSTABLE",       "TABLESTYLE",      "UNDERLAYDEFINITION", "VISUALSTYLE",
    "VBA_PROJECT",       "WIPEOUTVARIABLES",    "XRECORD"};

// The service's abstract base (see ARCHITECTURE.md, "Services"); it adds nothing.
class TAbstractVectDXFManager {
 public:
  virtual ~TAbstractVectDXFManager() = default;
};

namespace lumitra {
class TDxfReader;
class TDxfWriter;
}  // namespace lumitra

class TVectDXFManager : public lumitra::TServiceFrame<TVectDXFManager>, public TAbstractVectDXFManager {
  friend class lumitra::TServiceFrame<TVectDXFManager>;
  friend class lumitra::TDxfReader;
  friend class lumitra::TDxfWriter;

 public:
  static constexpr const char* UnitName = "VectDXFManage";

  // ------------------------------------------------------------ settings

  // Decimals of every real the writer prints.
  int32_t OutputDecimalNum() const { return FOutputDecimalNum; }
  void SetOutputDecimalNum(int32_t aValue) { FOutputDecimalNum = aValue; }
  // The writer unites the pieces of a symbol's outline before writing it.
  bool DoPolygonBoolean() const { return FDoPolygonBoolean; }
  void SetDoPolygonBoolean(bool aValue) { FDoPolygonBoolean = aValue; }
  // The reader turns closed poly-lines into polygons and chains line and arc
  // objects into closed mixed polygons.
  bool ConvertXXXPolyLineToXXXPolygon() const { return FConvertXXXPolyLineToXXXPolygon; }
  void SetConvertXXXPolyLineToXXXPolygon(bool aValue) { FConvertXXXPolyLineToXXXPolygon = aValue; }
  // The reader turns poly-lines into line and arc objects and chains
  // touching ones into closed mixed polygons.
  bool ConvertToSolidPolygon() const { return FConvertToSolidPolygon; }
  void SetConvertToSolidPolygon(bool aValue) { FConvertToSolidPolygon = aValue; }

  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(TRunningProgressProc aProc) { FOnRunningProgress = std::move(aProc); }
  const TOnOutputLogInfoProc& OnOutputLogInfo() const { return FOnOutputLogInfo; }
  void SetOnOutputLogInfo(TOnOutputLogInfoProc aProc) { FOnOutputLogInfo = std::move(aProc); }

  // Set by the reader from its TextCode; no DXF operation applies the
  // converters or the number hook.
  TCharCodeConvertProc FStringConvertProc = &TCrsFileManager::String_Ascii_To_Ascii;
  TCharBufferCodeConvertProc FCharBufferConvertProc = &TCrsFileManager::CharBuffer_Ascii_To_Ascii;
  TStringToDeciamlProc FStringToDecimalProc;

  // ------------------------------------------------------------ operations

  // True when fn holds a group-0 "SECTION" and a group-2 "HEADER" pair
  // within its first 1001 lines; aDataUnit is left as it is.
  bool IsDxfFile(const std::string& fn, TValueUnit& aDataUnit);

  // Replaces layer aLyr of step aStep by the DXF file fn read in
  // aFileDataUnit (converted to *pAssignDataUnit at the end when given).
  // False for indexes out of range (nothing changed) and a missing file (the
  // layer emptied and named); otherwise true when the layer holds an object.
  // A line that cannot be read is logged and skipped.
  bool LoadDXF_TVectLayer(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                          TValueUnit aFileDataUnit, const TValueUnit* pAssignDataUnit, TCharCode TextCode);

  // Writes layer aLyr of step aStep (with blShowChilds also that layer in
  // every child placement) to fn in inches or millimetres (*pOutputUnit, or
  // the layer's unit, reduced to those two). False without a file when the
  // layer is empty there and in its child steps, and false when the file
  // cannot be created or written. The vector service's DataUnit stays at
  // the output unit afterwards.
  bool SaveDXF_TVectCam(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr, bool blShowChilds,
                        const TValueUnit* pOutputUnit);

  // The incremental-coordinate hooks of the service; no DXF operation uses
  // them.
  static void ValueIncreasing_Absolute(double priValue, double& newValue);
  static void ValueIncreasing_Increasing(double priValue, double& newValue);

 protected:
  TVectDXFManager() = default;
  void InitialiseInstance() override;

 private:
  void Log(const std::string& sLog) const {
    if (FOnOutputLogInfo) FOnOutputLogInfo(sLog);
  }

  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;
  int32_t FOutputDecimalNum = 6;
  bool FDoPolygonBoolean = false;
  bool FConvertToSolidPolygon = false;
  bool FConvertXXXPolyLineToXXXPolygon = false;
};

namespace lumitra {

// The value type of a group code.
TDxfGroupValueType DxfGroupCodeValueType(int32_t aCode);

// The first field of a line: the line trimmed of leading and trailing
// blanks, cut at its first TAB, and that field trimmed again (so "10 \t x"
// gives "10").
std::string DxfFirstField(const std::string& aLine);

// Reads one line's first field F given the state, and updates the state.
// Throws EConvertError when a number that must be read does not convert
// (the state is then left as it was).
void DxfReadGroupValue(TDxfGroupState& aState, const std::string& F);

// The "$INSUNITS" code of the writer's output unit: 1 inches, 4 millimetres.
int32_t DxfInsUnitsCode(TValueUnit aOutputUnit);

// The writer's block name of a symbol (srName or "Symb", cut to 10
// characters) with step, layer and symbol index, and for a placement that
// turns or mirrors "_R<tenths of a degree>Mx<0 or -1>"; every ".", "+" and
// "-" becomes "_". The writer adds "_S<n>" for the n-th block variant of
// a symbol that holds an unequal flash scale. A group inside a block's
// group that is a moved copy of a table group of its name inserts that
// group's block; any other is named "<block name>_N<n>_<member name, cut
// to 10 characters>".
std::string DxfBlockName(const TVectSymbol& aSymbol, int32_t aStep, int32_t aLyr, const TStepRepeat* aPlacement,
                         int32_t aSymbolIndex);

// The index of aName in a table compared without regard to case; -1 when
// it is not there.
template <std::size_t N>
int32_t DxfIndexOf(const std::array<const char*, N>& aTable, const std::string& aName) {
  for (std::size_t i = 0; i < N; ++i)
    if (SameTextAscii(aTable[i], aName)) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace lumitra
