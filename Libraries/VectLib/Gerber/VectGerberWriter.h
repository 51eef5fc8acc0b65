#pragma once
// The working state of one RS-274X write and the operations that turn a
// layer of a job into file text: the aperture table with its numbering and
// "%ADD" definitions (VectGerberApertures.cpp), the "%AM" aperture macros
// (VectGerberMacros.cpp, over the shared walk of VectGerberMacroPrimitives.h), the object writer that selects apertures and
// writes flashes, draws, arcs, stroked paths and regions
// (VectGerberObjects.cpp), and the walk over a layer's blocks, boolean
// layers and placements (VectGerberJob.cpp).
//
// TVectGerberManager::SaveGerber274X_TVectCam builds one writer per call.
// Nothing of it outlives the call except the outline caches built for
// regions, which stay on their symbols.
//
// Every number goes through the Gerber service's coordinate and size texts.
// A coordinate that cannot be written, or text the file does not take,
// throws TFileWriteError: a file missing an object is not the job, so the
// whole write fails instead.
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "M2dStepRepeater.h"
#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "VectGerberDCodeTable.h"
#include "VectGerberManager.h"
#include "VectTextSink.h"
#include "VectTypeDefine.h"

class TVectManager;
class TM2dShapeDecoder;

namespace lumitra {

// Symbol type classes of the writer.
inline constexpr TVectSymbolTypes GerberRegionTypes{stPolygon, stBSPolygon, stBezierPolygon, stMixPolygon,
                                                    stNurbPolygon};
inline constexpr TVectSymbolTypes GerberPathTypes{stText,     stArc,          stFreeHand,       stPoints,
                                                  stPolyLine, stBSpline,      stBSPolyline,     stBzCurve,
                                                  stBezierPolyLine, stMixPolyLine, stNurbPolyLine};
inline constexpr TVectSymbolTypes GerberFlashTypes{stPoint,    stNSidePolygon, stRect,  stSqrDonut,
                                                   stRndDonut, stEllipse,      stOval,  stOdbDrillHole};
inline constexpr TVectSymbolTypes GerberGroupTypes{stIslandHoleSurface, stSymbolGroup};
inline constexpr TVectSymbolTypes GerberHoledTypes{
    stSqrDonut,          stRndDonut,           stIslandHoleSurface,     stOdbRndThermalRnd,  stOdbRndThermalSqr,
    stOdbSqrThermal,     stOdbSqrThermalOpen,  stOdbSqrRndThermal,      stOdbRectThermal,    stOdbRectThermalOpen,
    stOdbSqrRndDonut,    stOdbRndSqrDonut,     stOdbRectDonut,          stOdbRndRectDonut,   stOdbOvalDonut,
    stOdbRndSqrThermal,  stOdbRndSqrThermalOpen, stOdbRndRectThermal,   stOdbRndRectThermalOpen,
    stOdbOvalThermal,    stOdbOvalThermalOpen};
// Shapes whose look does not change when turned or mirrored about their
// centre; their macros never get variants.
inline constexpr TVectSymbolTypes GerberRoundTypes{stPoint, stRndDonut, stOdbDrillHole};

// A shape centred on its symbol's origin (the types a standard aperture
// can describe); a standard aperture and a macro without variants are
// centred on the flash point, so only such shapes may use them.
bool GerberCentredAtOrigin(const TVectSymbol& aSymb);
// Two angles in degrees name the same turn (1e-10 rule on the circle).
bool GerberSameAngle(double a, double b);
// The standard aperture (circle, rectangle, obround, regular polygon, each
// with or without a hole) of a centred symbol placed without turn or
// mirror: its kind and up to four modifiers in the order of the "%ADD"
// statement (a polygon: diameter, sides, rotation, hole). False for a
// symbol no standard aperture describes.
bool GerberStandardForm(const TVectSymbol& aSymb, bool aTransparent, TGbrDcodeType& aKind, double (&aValues)[4]);
// An angle in degrees as a statement's number: up to 6 decimals, no
// trailing zeros.
std::string GerberAngleText(double aDeg);
// The name of the variant of macro aMacro turned and mirrored by aVariant:
// the macro's name, the mirror flag (1 or 0) and the rotation in hundredths
// of a degree.
std::string GerberVariantName(const std::string& aMacro, const TStepRepeat& aVariant);

// Text inside a comment or a name parameter ends at '*' and '%', and a line
// break would split the statement: such characters become '_' so that a
// name can never break the file.
std::string GerberSafeText(const std::string& s);

class TTextSink;

// The header comment lines a written file begins with, up to the output
// unit line; the job and step lines only when given (a file written from a
// job).
void WriteGerberHeaderLines(TTextSink& out, const std::string& fn, const TVectLayer& layer,
                            TValueUnit outputUnit, const std::string* pCamName, const std::string* pStepName);
// The format statement, the unit statements and the offset, scale and
// absolute-coordinate lines.
void WriteGerberFormatBlock(TTextSink& out, const TVectGerberManager& aGerber, TValueUnit outputUnit);

// The clear rectangles that cut the gaps of a round thermal with square
// gaps (spokes turned by aAngle about its centre, in its own frame): one
// line through the centre per two opposite gaps, a strip from the centre
// outwards for a gap without an opposite one.
struct TGerberThermalCut {
  TFPoint Centre;
  double Length = 0.0;  // along Angle; the width is the spoke gap
  double Angle = 0.0;
};
std::vector<TGerberThermalCut> GerberThermalCuts(const lumitra::TSymbOdbThermal& aThermal, double aAngle);

// A macro outline ring as pieces small enough for the readers' parameter
// tables, together covering the ring; rings of fewer than 3 corners give
// none.
std::vector<std::vector<TFPoint>> GerberOutlinePieces(const std::vector<TFPoint>& aRing);

// A placement's point transform, taken once per placement.
class TGerberPlacer {
 public:
  // None (null) is the identity.
  void Set(const TStepRepeat* pPlacement);
  bool Active() const { return FActive; }
  const TStepRepeat& Placement() const { return FPlacement; }
  double Rotation() const { return FActive ? FPlacement.srCcwRotDeg : 0.0; }
  bool Mirrored() const { return FActive && FMirror; }
  // The whole placement.
  TFPoint Place(const TFPoint& aXY) const;
  // Rotation and mirror only, about the origin.
  TFPoint Turn(const TFPoint& aXY) const;

 private:
  bool FActive = false;
  TStepRepeat FPlacement{};
  TGetStepRepeatXYFunc FFunc = nullptr;
  double FCosA = 1.0;
  double FSinA = 0.0;
  TFPoint FDatum{};
  TFPoint FShift{};
  double FRot = 0.0;
  bool FMirror = false;
};

class TGerberJobWriter {
 public:
  // The value of the current aperture after a region.
  static constexpr int32_t RegionAperture = -9999;

  TGerberJobWriter(TVectGerberManager& aGerber, TVectCam& aCam, TValueUnit aDataUnit, TValueUnit aOutputUnit,
                     TTextSink& aOut);
  ~TGerberJobWriter();
  TGerberJobWriter(const TGerberJobWriter&) = delete;
  TGerberJobWriter& operator=(const TGerberJobWriter&) = delete;

  TValueUnit DataUnit() const { return FDataUnit; }
  TValueUnit OutputUnit() const { return FOutputUnit; }
  const TDCodeTable& Table() const { return FTable; }

  // ------------------------------------------------------------ aperture table and definitions

  // Gathers the apertures of layer aLyr of aStep and, when given, of the
  // same layer of each child placement's step. The symbols' Dummy values
  // must be -1 on entry; they end as each symbol's entry (-1 = none).
  void BuildDCodeTable(int32_t aStep, int32_t aLyr, const TDynExpandStepRepeats* pChilds);
  // Numbers the table from D10; the count of numbers given.
  int32_t NumberDCodeTable();
  // One "%ADD" line per entry and variant, in table order.
  void WriteApertureDefinitions();
  // The names of a macro entry and of one of its variants.
  static std::string MacroName(std::size_t aEntry);
  static std::string VariantName(std::size_t aEntry, const TStepRepeat& aVariant);

  // ------------------------------------------------------------ aperture macros

  // One "%AM" block per macro entry and variant, in table order.
  void WriteApertureMacros();

  // ------------------------------------------------------------ the layer walk and the object writer

  // Writes layer aLyr of aStep, placed by pPlacement (a child placement) or
  // not; only objects whose symbol type is in aTypeFilter. Nothing for a
  // step or layer index out of range or an empty layer.
  void WriteLayerPass(int32_t aStep, int32_t aLyr, const TStepRepeat* pPlacement, const TVectSymbolTypes& aTypeFilter);

  // Progress of the body: called every 5000 objects when assigned.
  TRunningProgressProc OnRunningProgress;

 private:
  // --- aperture table (VectGerberApertures.cpp)
  void WalkLayerForTable(int32_t aStep, int32_t aLyr, const TStepRepeat* pChild);
  void AddObjectToTable(TVectObject& aObj, TVectSymbol& aSymb, int32_t aStep, int32_t aLyr,
                        const TStepRepeat* pBlock);
  void ClassifyShape(TVectSymbol& aSymb, int32_t aStep, int32_t aLyr, const TStepRepeat& aVariant);
  int32_t StrokeEntry(std::map<const TVectSymbol*, int32_t>& aEntries, const TVectSymbol& aSymb,
                      TGbrDcodeType aKind, double aValue1, double aValue2);
  // The D-code an object selects; -1 for none.
  int32_t ObjectDCode(const TVectObject& aObj, const TVectSymbol& aSymb) const;
  bool MacroEntryWritten(const TDCodeTableEntry& aEntry) const;

  // --- aperture macros (VectGerberMacros.cpp)
  // False, with nothing written, when the symbol gives no primitive.
  bool WriteMacroBlock(const std::string& aName, TVectSymbol& aSymb, const TStepRepeat& aPlacement);
  // The symbol's macro entry holds no primitive: it gets no aperture and
  // its flashes are left out.
  bool DrawsNothing(const TVectSymbol& aSymb) const;

  // --- object writer (VectGerberObjects.cpp)
  void WriteBlock(const TLayerBlock& aBlock, const TStepRepeat* pPlacement, const TVectLayer& aLayer);
  bool IsWritable(const TVectObject& aObj, const TVectLayer& aLayer) const;
  // Whether this pass writes objects of the symbol.
  bool IsWritableSymbol(const TVectSymbol& aSymb) const;
  void WriteObject(TVectObject& aObj, TVectSymbol& aSymb);
  void WriteShape(TVectObject& aObj, TVectSymbol& aSymb, int32_t aDCode);
  void WriteFlash(const TFPoint& aXY);
  void WriteLineDraw(const TFPoint& aStart, const TFPoint& aEnd);
  // A move to the first point and draws through the others, leaving out
  // unchanged axes as the service's setting says or (aForceOmit) always.
  void WriteRun(const std::vector<TFPoint>& aPoints, bool aForceOmit);
  void WriteArcDraw(const TFPoint& aCentre, const TFPoint& aStart, const TFPoint& aEnd, TRotateOrient aOrient,
                    bool aMirrored);
  void WriteSquareLineRegion(const TFPoint& aStart, const TFPoint& aEnd, double aWidth);
  void StrokePath(TVectSymbol& aSymb, const TFPoint& P);
  void WriteRegions(TVectSymbol& aSymb, const TFPoint& P);
  void WritePolygonRegions(const TDynDynFPoints& aRings, const TDynIslandHoles& aFlags, const TFPoint& P);
  void WriteMixPath(const lumitra::TLineCurveList& aList, bool aRegion, const TFPoint& P);
  void WritePolarity(bool aClear);
  // A flash written as its members (VectGerberPlainFlash.h).
  void WritePlainFlash(const TVectObject& aObj, TVectSymbol& aSymb);

  // --- numbers
  std::string Coord(double aValue) const;
  std::string Size(double aValue) const;
  // Both coordinate texts of a point: "X..." and "Y...".
  std::string FullXY(const TFPoint& aXY) const;
  // The same appended to aLine: regions build a line per corner, a million
  // of them in a traced picture, in one reused text.
  void AppendFullXY(std::string& aLine, const TFPoint& aXY) const;
  // The unchanged-axis parts (the last position becomes the point).
  void AxisParts(const TFPoint& aXY, std::string& sX, std::string& sY, bool aForceOmit);
  double InchToData(double aInch) const;
  void Progress();

  TVectGerberManager& FGerber;
  TVectCam& FCam;
  TValueUnit FDataUnit;
  TValueUnit FOutputUnit;
  TTextSink& FOut;
  TServiceRef<TVectManager> FVectManager;
  TServiceRef<TM2dShapeDecoder> FShapeDecoder;

  TDCodeTable FTable;
  // Apertures of line and arc objects, by symbol: their own entries, so a
  // draw never uses a flash aperture or the one selected before it.
  std::map<const TVectSymbol*, int32_t> FLineEntries;
  std::map<const TVectSymbol*, int32_t> FArcEntries;
  // The thinnest circle the strokes of no width of flashes written as
  // their members are drawn with; -1 while none is needed.
  int32_t FHairlineEntry = -1;
  // Per table entry: a macro without primitives (see DrawsNothing).
  std::vector<bool> FEmptyMacro;

  int32_t FCurrentAperture = -1;
  bool FPolarityClear = false;
  TVectSymbolTypes FTypeFilter;
  int32_t FCurStep = 0;
  int32_t FCurLayer = 0;
  TGerberPlacer FPlacer;  // the current placement
  std::string FLineText;    // scratch of the region lines
  int64_t FObjectCounter = 0;
  int64_t FObjectTotal = 0;
};

}  // namespace lumitra
