#pragma once
// The in-memory CAM job and everything it holds.
//
// A job (TVectCam) holds steps, a step layers, a layer a symbol table and
// blocks, a block boolean layers, a boolean layer a linked list of placed
// objects, and every object names a symbol of its layer's table by index.
// Beside this tree stand the job's stroke fonts, aperture wheels and ODB++
// attributes, the traced outline tree of the raster tracer (TR2vSymbol), the
// line-curve items of profiles and mixed poly-lines (TLineCurve), the vector
// view record and the NC tool record.
//
// Ownership is plain C++ value semantics: every record owns what it holds
// (strings, arrays, linked lists, child symbols, a bitmap symbol's picture),
// copying a record copies all of it and destroying it frees all of it. A
// list that a head/tail pair of pointers would hold is one owning
// lumitra::TLinkList member, named without "Head"/"Tail" (plural where the
// node is a singular noun):
//   BLyrObjectsHead/Tail -> BLyrObjects    StepProfileHead/Tail -> StepProfile
//   PointHead/Tail       -> Points         BzPointHead/Tail     -> BzPoints
//   MixPolyHead/Tail     -> MixPoly        SymbolGrpHead/Tail   -> SymbolGrp
//   NurbCtrlPointsHead   -> NurbCtrlPoints R2VPointHead/Tail    -> R2VPoints
//   R2VPxlHead/Tail      -> R2VPxls        TreeChildHead/Tail   -> TreeChilds
// R2VPoints and R2VPxls are compact step chains (lumitra::TPointChain,
// lumitra::TPixelChain) rather than lists: a traced picture holds millions.
// Owned optional texts (nil = none, distinct from an empty text) are
// std::optional<std::string>.
//
// Variant records (TVectSymbol by srSymbTp, TVectObject by ObjType,
// TLineCurve by lLineType) keep their common part as fields and their
// per-type part in a payload. The type field is the authority: the accessor
// of a family (Text(), Rect(), Line(), ...) refuses a record whose type is
// not of that family (std::logic_error), and a payload that does not match
// the type (the type was just set) reads as all zeros and is replaced by a
// zeroed one on the first write, as a zeroed record reads.
// An operation that differs by type is one switch without a default: over
// the symbol's Family() (lumitra::VectSymbolFamilyOf is itself one switch
// over all 81 types) where the types of a family are treated alike, over
// srSymbTp where they are not; -Wswitch then names any value left out.
//
//   TVectSymbol s;
//   TVectManager::Create_TVectSymbol(s, "pad", stRect, 0);
//   s.Rect().rectRadX = 0.5;                  // centred shapes hold half sizes
//   TVectObject o;                            // otShape
//   o.Shape().oCXY = {1.0, 2.0};
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "Bitmap.h"
#include "EnumSet.h"
#include "M2dPixelChain.h"
#include "M2dTypeDefine.h"
#include "UtyCompactString.h"
#include "UtyCompactVector.h"
#include "UtyTypeDefine.h"
#include "VectEnumSet.h"
#include "VectOdbTypeDefine.h"

// ---------------------------------------------------------------- enumerations

enum TVectFileType : int32_t {
  vtUnknown, vtNewCreated, vtRaster, vtMVI, vtGerber274X, vtOdb, vtTGZOdb, vtExcellon, vtIPC356, vtSiebMeyer,
  vtSVG, vtDXF, vtDPF, vtAI, vtPostScript, vtEPS, vtRAR, vtZIP, vtOstrelCar, vtOstrelEzf, vtTestFile, vtErrorLog,
  vtQuillmarkCam
};
enum TVectObjectType : uint8_t { otShape, otLine, otArc };  // one byte: a layer object holds two
enum TLineCurveType : int32_t { ltPolyLine, ltArc, ltBzCurve };
enum TIslandHole : uint8_t { ihIsland, ihHole };  // one byte: a traced outline node keeps it in its fill's padding
enum TPolarity : int32_t { poPositive, poNegative };
enum TLayerState : int32_t { lsInVisible, lsSelected, lsRevised };
enum TFontSource : int32_t { fsOdbFont, fsOSFont, fsTrueTypeFont };
enum TFillMode : uint8_t { fmClear, fmSolid, fmFilter, fmTextured, fmEllipseGradient, fmCustomGradient };
enum TOutlineMode : int32_t { omInn, omOut };
enum TBarCodeOption : int32_t {
  boFullAscii, boHasChecksum, boInvertedBackground, boHasAdditionText, boAdditionTextOnTop
};

// The bar-code symbologies; the model stores and copies the value and never
// interprets it (the bar-code service does).
enum TBarCodeType : int32_t {
  bcCode_2_5_interleaved, bcCode_2_5_industrial, bcCode_2_5_matrix, bcCode39, bcCode39Extended, bcCode128A,
  bcCode128B, bcCode128C, bcCode93, bcCode93Extended, bcCodeMSI, bcCodePostNet, bcCodeCodabar, bcCodeEAN8,
  bcCodeEAN13, bcCodeUPC_A, bcCodeUPC_E0, bcCodeUPC_E1, bcCodeUPC_Supp2, bcCodeUPC_Supp5, bcCodeEAN128A,
  bcCodeEAN128B, bcCodeEAN128C
};

// The 81 symbol types. stNone marks a free table slot; stDummy1 and the
// reserved values 37..51 are no shapes; 52..80 are the ODB++ standard shapes.
enum TVectSymbolType : int32_t {
  stNone, stText, stPoint, stSqrLine, stExtendSqrLine, stRndLine, stRectLine, stArc, stNSidePolygon,
  stNSideStar, stDiamond, stRect, stRndRect, stSqrDonut, stRndDonut, stEllipse, stOval, stFreeHand, stPoints,
  stPolyLine, stPolygon, stBSpline, stBSPolyline, stBSPolygon, stBzCurve, stBezierPolyLine, stBezierPolygon,
  stMixPolyLine, stMixPolygon, stIslandHoleSurface, stSymbolGroup, stDummy1, stOutSymbolLayer, stBarCode,
  stNurbPolyLine, stNurbPolygon, stBitmap, stReservedStart, stReserved07, stReserved08, stReserved09,
  stReserved10, stReserved11, stReserved12, stReserved13, stReserved14, stReserved15, stReserved16,
  stReserved17, stReserved18, stReserved19, stReservedFinal, stOdbRndRect, stOdbChamfRect, stOdbOctagon,
  stOdbHHexagon, stOdbVHexagon, stOdbButterfly, stOdbSqrButterfly, stOdbTriangle, stOdbHalfOval,
  stOdbRndThermalRnd, stOdbRndThermalSqr, stOdbSqrThermal, stOdbSqrThermalOpen, stOdbSqrRndThermal,
  stOdbRectThermal, stOdbRectThermalOpen, stOdbMoire, stOdbDrillHole, stOdbSqrRndDonut, stOdbRndSqrDonut,
  stOdbRectDonut, stOdbRndRectDonut, stOdbOvalDonut, stOdbRndSqrThermal, stOdbRndSqrThermalOpen,
  stOdbRndRectThermal, stOdbRndRectThermalOpen, stOdbOvalThermal, stOdbOvalThermalOpen
};

using TVectObjectTypes = lumitra::TEnumSet<TVectObjectType, 3>;
using TLayerStates = lumitra::TEnumSet<TLayerState, 3>;
using TBarCodeOptions = lumitra::TEnumSet<TBarCodeOption, 5>;
using TVectSymbolTypes = lumitra::TWideEnumSet<TVectSymbolType, 81>;

// ---------------------------------------------------------------- forward declarations

struct TVectSymbol;
struct TVectObject;
struct TLineCurve;
struct TR2vSymbol;
struct TVectLayer;
struct TVectStep;
struct TVectCam;
struct TOdbCamFont;

using TDynVectSymbols = std::vector<TVectSymbol>;
using TDynVectLayers = std::vector<TVectLayer>;
using TDynVectSteps = std::vector<TVectStep>;
using TDynIslandHoles = std::vector<TIslandHole>;

using PVectCam = TVectCam*;
using PDynVectLayers = TDynVectLayers*;
using PLineCurve = TLineCurve*;
using POdbCamFont = TOdbCamFont*;
using PVectObject = TVectObject*;
using pR2vSymbol = TR2vSymbol*;
using pVectSymbol = TVectSymbol*;

namespace lumitra {

using TLineCurveList = TLinkList<TLineCurve>;
using TVectObjectList = TLinkList<TVectObject>;
using TVectSymbolList = TLinkList<TVectSymbol>;
using TR2vSymbolList = TLinkList<TR2vSymbol>;

namespace vect_detail {

// The payload alternative I of a variant record: the stored one, or (when
// the record's type was changed to another family) a shared zero instance
// for reading, a freshly zeroed one for writing.
template <std::size_t I, class V>
std::variant_alternative_t<I, V>& WritablePayload(V& v) {
  if (v.index() != I) v.template emplace<I>();
  return *std::get_if<I>(&v);
}
template <std::size_t I, class V>
const std::variant_alternative_t<I, V>& ReadablePayload(const V& v) {
  if (const auto* p = std::get_if<I>(&v)) return *p;
  static const std::variant_alternative_t<I, V> zero{};
  return zero;
}

// A variant record was asked for the fields of a family its type does not
// belong to.
[[noreturn]] void ThrowWrongFamily(const char* aRecord, const char* aTypeName, const char* aFamily);

}  // namespace vect_detail
}  // namespace lumitra

// ---------------------------------------------------------------- small records

// Kept by the edit-state operations.
struct TEditRecord {
  uint8_t erEditIndex = 0;
  TShapeStates erEditAction;
};

// The net number given by net analysis.
struct TVectObjExtInfo {
  int32_t oeNet = 0;
};

// Fill of a traced outline. The colours come first: the two one-byte
// fields end the record and leave its last two bytes free for the node's
// island/hole mark (TR2vSymbol).
struct TFillRec {
  TColor InnColor = 0;
  TColor OutColor = 0;
  TFillMode FillMode = fmClear;
  uint8_t Alpha = 0;
};

// ---------------------------------------------------------------- line curves

namespace lumitra {

// At most three points; an item does not repeat the last point of the one
// before it.
struct TLcPolyLine {
  int32_t lPtNum = 0;
  std::array<TFPoint, 3> lPoints{};
};
struct TLcArc {
  TFPoint lArcSXY;
  TFPoint lArcEXY;
  TFPoint lArcCXY;
  TRotateOrient lArcOrient = oCCW;
};
// A cubic Bezier span: start, control points, end.
struct TLcBzCurve {
  TFPoint lXY1;
  TFPoint lCP1;
  TFPoint lCP2;
  TFPoint lXY2;
};

}  // namespace lumitra

// Item of a line-curve list (step profiles, mixed poly-lines and polygons).
// The payload alternatives are in TLineCurveType order.
struct TLineCurve : lumitra::TLinkNode<TLineCurve> {
  TLineCurveType lLineType = ltPolyLine;
  std::variant<lumitra::TLcPolyLine, lumitra::TLcArc, lumitra::TLcBzCurve> Payload;

  lumitra::TLcPolyLine& PolyLine() { return Writable<ltPolyLine>(); }
  const lumitra::TLcPolyLine& PolyLine() const { return Readable<ltPolyLine>(); }
  lumitra::TLcArc& Arc() { return Writable<ltArc>(); }
  const lumitra::TLcArc& Arc() const { return Readable<ltArc>(); }
  lumitra::TLcBzCurve& BzCurve() { return Writable<ltBzCurve>(); }
  const lumitra::TLcBzCurve& BzCurve() const { return Readable<ltBzCurve>(); }

 private:
  template <TLineCurveType K>
  using Part = std::variant_alternative_t<K, decltype(Payload)>;
  template <TLineCurveType K>
  Part<K>& Writable() {
    Check(K);
    return lumitra::vect_detail::WritablePayload<K>(Payload);
  }
  template <TLineCurveType K>
  const Part<K>& Readable() const {
    Check(K);
    return lumitra::vect_detail::ReadablePayload<K>(Payload);
  }
  void Check(TLineCurveType aKind) const;
};

// ---------------------------------------------------------------- symbols

namespace lumitra {

// The per-type parts of a symbol, one struct per family of types that share
// fields. Lengths are in the data unit; centred shapes hold half sizes or
// radii, the ODB++ shapes full widths and diameters.

// stText
struct TSymbText {
  TOdbCamFont* pOdbFont = nullptr;  // link into the job's CamFonts, not owned
  std::optional<std::string> pFontName;
  std::optional<std::string> pText;  // may hold "$$" fields
  TFontSource txFontSource = fsOdbFont;
  double chrWidth = 0.0;
  double chrHeight = 0.0;
  double chrWFactor = 0.0;
  TFPoint txAnchorXY;
  int32_t txVersion = 0;
};
// stPoint
struct TSymbPoint {
  TFPoint ptXY;
  double ptRad = 0.0;
};
// stSqrLine, stExtendSqrLine, stRndLine, stRectLine
struct TSymbLine {
  TFPoint lineSXY;
  TFPoint lineEXY;
  double lineHeight = 0.0;  // height of an stRectLine stroke, 0 for the others
};
// stBzCurve
struct TSymbBzCurve {
  TBezierCurveType bcCurveType = btCubic;
  TFPoint bcXY1;
  TFPoint bcXY2;
  TFPoint bcCP1;
  TFPoint bcCP2;
};
// stBSpline
struct TSymbBSpline {
  TFPoint bsXY1;
  TFPoint bsXY2;
  TFPoint bsCP;
};
// stArc
struct TSymbArc {
  TFPoint arcStart;
  TFPoint arcEnd;
  TFPoint arcCenter;
  TRotateOrient arcOrient = oCCW;
  TLineEndType arcEndType = leRound;
};
// stDiamond, stRect, stRndRect
struct TSymbRect {
  TFPoint rectCXY;
  double rectRadX = 0.0;
  double rectRadY = 0.0;
  double rectCornerRad = 0.0;
};
// stNSidePolygon, stNSideStar
struct TSymbNSide {
  TFPoint npCXY;
  double npRad = 0.0;
  double npInnRad = 0.0;
  uint8_t npSideNum = 0;
};
// stSqrDonut, stRndDonut
struct TSymbDonut {
  TFPoint donutCXY;
  double donutOutRad = 0.0;
  double donutInnRad = 0.0;
};
// stEllipse, stOval
struct TSymbEllipse {
  TFPoint ellipseCXY;
  double ellipseRadX = 0.0;
  double ellipseRadY = 0.0;
};
// stFreeHand, stPoints, stPolyLine, stPolygon, stBSPolyline, stBSPolygon
struct TSymbPointList {
  double polyLineHeight = 0.0;
  TVecPointList Points;
};
// stBezierPolyLine, stBezierPolygon
struct TSymbBezierList {
  TBezierCurveType BzCurvesType = btCubic;
  TBzPointList BzPoints;
};
// stMixPolyLine, stMixPolygon
struct TSymbMixList {
  double mixPolyLineHeight = 0.0;
  TLineCurveList MixPoly;
};
// stIslandHoleSurface, stSymbolGroup: the member symbols, each complete.
struct TSymbGroup {
  TVectSymbolList SymbolGrp;
};
// stOutSymbolLayer
struct TSymbOutSymbolLayer {
  TDynVectLayers* pOutSymbolLayers = nullptr;  // the job's CamSymbolLayers, not owned
  int32_t OutSymbolLayerIndex = 0;             // -1 = none
  TFPoint tmpAnchorXY;
};
// stBarCode
struct TSymbBarCode {
  TOdbCamFont* pBrOdbFont = nullptr;  // link into the job's CamFonts, not owned
  std::optional<std::string> PBrFontName;
  std::optional<std::string> PBrAdditionText;  // the encoded text
  TBarCodeType brCodeType = bcCode_2_5_interleaved;
  double brWidth = 0.0;
  double brHeight = 0.0;
  TFPoint brAnchorXY;
  TBarCodeOptions brOptions;
  int32_t brReserved = 0;
};
// stNurbPolyLine, stNurbPolygon
struct TSymbNurbs {
  bool NurbSmoothPolygon = false;
  int32_t NurbKDegree = 0;
  TNurbControlPointList NurbCtrlPoints;
};
// stBitmap. The symbol owns its picture outright: a copy of the symbol gets
// a copy of the picture, so an editor or raster step that changes one
// symbol's picture never changes another's (a shared picture would have to
// be copied before every such change instead).
struct TSymbBitmap {
  std::unique_ptr<TBitmap> bmpBitmap;  // null = no picture
  uint8_t bmpAlpha = 0;                // 255 = opaque
  std::optional<TColor> bmpPTransParentColor;
  double bmpMmPerPixel = 0.0;  // independent of the data unit
  TFPoint bmpCenter;

  TSymbBitmap() = default;
  TSymbBitmap(const TSymbBitmap& o);
  TSymbBitmap& operator=(const TSymbBitmap& o);
  TSymbBitmap(TSymbBitmap&&) noexcept = default;
  TSymbBitmap& operator=(TSymbBitmap&&) noexcept = default;
  ~TSymbBitmap();
};
// stOdbRndRect, stOdbChamfRect
struct TSymbOdbRect {
  TFPoint odbRectCXY;
  double odbRectRadX = 0.0;
  double odbRectRadY = 0.0;
  double odbRectCornerRad = 0.0;  // corner radius or chamfer size
  TCorners odbRectCorners;
};
// stOdbOctagon, stOdbHHexagon, stOdbVHexagon
struct TSymbOdbSide {
  TFPoint odbSideCXY;
  double odbSideWidth = 0.0;
  double odbSideHeight = 0.0;
  double odbSideRad = 0.0;
};
// stOdbButterfly, stOdbSqrButterfly
struct TSymbOdbButterfly {
  TFPoint odbBfrCXY;
  double odbBfrDia = 0.0;
};
// stOdbTriangle
struct TSymbOdbTriangle {
  TFPoint odbTriCXY;
  double odbTriBaseW = 0.0;
  double odbTriHeight = 0.0;
};
// stOdbHalfOval
struct TSymbOdbHalfOval {
  TFPoint odbHlfOvalCXY;
  double odbHlfOvalWidth = 0.0;
  double odbHlfOvalHeight = 0.0;
};
// stOdbRndThermalRnd .. stOdbRectThermalOpen, stOdbRndSqrThermal ..
// stOdbOvalThermalOpen
struct TSymbOdbThermal {
  TFPoint odbThmlCXY;
  double odbThmlOutDiaW = 0.0;
  double odbThmlInnDiaH = 0.0;
  uint8_t odbThmlSpokeNum = 0;
  double odbThmlSpokeGap = 0.0;
  double odbThmlSpokeAirGapLnW = 0.0;
  float odbThmlSpokeAngle = 0.0f;  // degrees
  double odbThmlCornerRad = 0.0;
  TCorners odbThmlCorners;
};
// stOdbMoire
struct TSymbOdbMoire {
  TFPoint odbMorCXY;
  double odbMorOutDiaW = 0.0;
  double odbMorRingThickness = 0.0;
  double odbMorRingGap = 0.0;
  uint8_t odbMorRingNum = 0;
  double odbMorCrossHairThickness = 0.0;
  double odbMorCrossHairLength = 0.0;
  TLineEndType odbMorCrossHairEndType = leRound;
};
// stOdbDrillHole
struct TSymbOdbDrillHole {
  TFPoint odbHoleCXY;
  double odbHoleDia = 0.0;
  TOdbPlating odbHolePlating = plPlated;
  double odbHolePosTol = 0.0;
  double odbHoleNegTol = 0.0;
};
// stOdbSqrRndDonut .. stOdbOvalDonut
struct TSymbOdbDonut {
  TFPoint odbDonutCXY;
  double odbDonutOutWDia = 0.0;
  double odbDonutInnHDia = 0.0;
  double odbDonutLineW = 0.0;
  double odbDonutCornerRad = 0.0;
  TCorners odbDonutCorners;
};

// The families, in the order of TVectSymbol's payload alternatives.
enum class TVectSymbolFamily : int32_t {
  None, Text, Point, Line, BzCurve, BSpline, Arc, Rect, NSide, Donut, Ellipse, PointList, BezierList, MixList,
  Group, OutSymbolLayer, BarCode, Nurbs, Bitmap, OdbRect, OdbSide, OdbButterfly, OdbTriangle, OdbHalfOval,
  OdbThermal, OdbMoire, OdbDrillHole, OdbDonut
};

using TVectSymbolPayload =
    std::variant<std::monostate, TSymbText, TSymbPoint, TSymbLine, TSymbBzCurve, TSymbBSpline, TSymbArc, TSymbRect,
                 TSymbNSide, TSymbDonut, TSymbEllipse, TSymbPointList, TSymbBezierList, TSymbMixList, TSymbGroup,
                 TSymbOutSymbolLayer, TSymbBarCode, TSymbNurbs, TSymbBitmap, TSymbOdbRect, TSymbOdbSide,
                 TSymbOdbButterfly, TSymbOdbTriangle, TSymbOdbHalfOval, TSymbOdbThermal, TSymbOdbMoire,
                 TSymbOdbDrillHole, TSymbOdbDonut>;

// The family whose fields a type uses (None for stNone, stDummy1, the
// reserved values and anything outside the enumeration).
TVectSymbolFamily VectSymbolFamilyOf(TVectSymbolType aType);

}  // namespace lumitra

// A shape definition: an entry of a layer's symbol table, a glyph of a
// stroke font, a member of a group, the aperture of a wheel's D-code.
struct TVectSymbol : lumitra::TLinkNode<TVectSymbol> {
  std::optional<std::string> srName;  // none = no name
  TVectSymbolType srSymbTp = stNone;  // stNone = a free table slot
  TIslandHole srIslandHole = ihIsland;
  double srLineWidth = 0.0;  // stroke width of path-like types
  TFRect srMinMax;           // cached extents
  double srDeg = 0.0;        // counter-clockwise turn of a centred shape
  uint32_t srShareCount = 0;
  uint16_t srLayerDepth = 0;  // nesting depth inside groups
  TShapeStates srStates;
  TDynDynFPoints srVectSymbDummyPolygons;  // the outline cache
  TDynIslandHoles srVectSymbDummyPolygonsIslandHoles;
  int32_t ExtensionSize = 0;
  std::vector<uint8_t> pExtension;  // raw extension block; empty = none
  int32_t Dummy = 0;                // scratch mark of the symbol-table algorithms
  lumitra::TVectSymbolPayload Payload;

  lumitra::TVectSymbolFamily Family() const { return lumitra::VectSymbolFamilyOf(srSymbTp); }

#define LUMITRA_SYMBOL_FAMILY(Name, Struct)                                                              \
  lumitra::Struct& Name() { return Writable<lumitra::TVectSymbolFamily::Name>(); } \
  const lumitra::Struct& Name() const { return Readable<lumitra::TVectSymbolFamily::Name>(); }
  LUMITRA_SYMBOL_FAMILY(Text, TSymbText)
  LUMITRA_SYMBOL_FAMILY(Point, TSymbPoint)
  LUMITRA_SYMBOL_FAMILY(Line, TSymbLine)
  LUMITRA_SYMBOL_FAMILY(BzCurve, TSymbBzCurve)
  LUMITRA_SYMBOL_FAMILY(BSpline, TSymbBSpline)
  LUMITRA_SYMBOL_FAMILY(Arc, TSymbArc)
  LUMITRA_SYMBOL_FAMILY(Rect, TSymbRect)
  LUMITRA_SYMBOL_FAMILY(NSide, TSymbNSide)
  LUMITRA_SYMBOL_FAMILY(Donut, TSymbDonut)
  LUMITRA_SYMBOL_FAMILY(Ellipse, TSymbEllipse)
  LUMITRA_SYMBOL_FAMILY(PointList, TSymbPointList)
  LUMITRA_SYMBOL_FAMILY(BezierList, TSymbBezierList)
  LUMITRA_SYMBOL_FAMILY(MixList, TSymbMixList)
  LUMITRA_SYMBOL_FAMILY(Group, TSymbGroup)
  LUMITRA_SYMBOL_FAMILY(OutSymbolLayer, TSymbOutSymbolLayer)
  LUMITRA_SYMBOL_FAMILY(BarCode, TSymbBarCode)
  LUMITRA_SYMBOL_FAMILY(Nurbs, TSymbNurbs)
  LUMITRA_SYMBOL_FAMILY(Bitmap, TSymbBitmap)
  LUMITRA_SYMBOL_FAMILY(OdbRect, TSymbOdbRect)
  LUMITRA_SYMBOL_FAMILY(OdbSide, TSymbOdbSide)
  LUMITRA_SYMBOL_FAMILY(OdbButterfly, TSymbOdbButterfly)
  LUMITRA_SYMBOL_FAMILY(OdbTriangle, TSymbOdbTriangle)
  LUMITRA_SYMBOL_FAMILY(OdbHalfOval, TSymbOdbHalfOval)
  LUMITRA_SYMBOL_FAMILY(OdbThermal, TSymbOdbThermal)
  LUMITRA_SYMBOL_FAMILY(OdbMoire, TSymbOdbMoire)
  LUMITRA_SYMBOL_FAMILY(OdbDrillHole, TSymbOdbDrillHole)
  LUMITRA_SYMBOL_FAMILY(OdbDonut, TSymbOdbDonut)
#undef LUMITRA_SYMBOL_FAMILY

 private:
  template <lumitra::TVectSymbolFamily F>
  using Part = std::variant_alternative_t<static_cast<std::size_t>(F), lumitra::TVectSymbolPayload>;
  template <lumitra::TVectSymbolFamily F>
  Part<F>& Writable() {
    Check(F);
    return lumitra::vect_detail::WritablePayload<static_cast<std::size_t>(F)>(Payload);
  }
  template <lumitra::TVectSymbolFamily F>
  const Part<F>& Readable() const {
    Check(F);
    return lumitra::vect_detail::ReadablePayload<static_cast<std::size_t>(F)>(Payload);
  }
  void Check(lumitra::TVectSymbolFamily aFamily) const;
};

// ---------------------------------------------------------------- objects

namespace lumitra {

struct TObjShape {
  TFPoint oCXY;     // where the symbol is placed
  TFPoint oScaleXY; // scale factors in x and y
  int32_t oPinNo = 0;
  TFPoint oGXY;  // copied and cleared, never interpreted by the model
};
struct TObjLine {
  TFPoint oLineSXY;
  TFPoint oLineEXY;
  bool oLineIsShapeEnd = false;  // copied and cleared, never interpreted by the model
};
struct TObjArc {
  TFPoint oArcStart;
  TFPoint oArcEnd;
  TFPoint oArcCXY;
  TRotateOrient oArcOrient = oCCW;
  TLineEndType oArcEndType = leRound;
};

// The part of an object for its kind, in one place for all three kinds.
// Which part it holds the object keeps beside its other small fields: a
// tagged variant would spend eight bytes of every object on its tag.
union TObjPayload {
  TObjShape Shape;
  TObjLine Line;
  TObjArc Arc;
  TObjPayload() : Shape() {}
};
static_assert(std::is_trivially_copyable_v<TObjPayload>);

// ---------------------------------------------------------------- indexes into the job

// An index that names an element of a list of aCount.
inline bool InRange(int32_t aIndex, std::size_t aCount) {
  return aIndex >= 0 && static_cast<std::size_t>(aIndex) < aCount;
}

}  // namespace lumitra



namespace lumitra {

// The block of the pool that layer objects and traced outline nodes share:
// a layer made from a traced picture takes the blocks of the outlines it
// replaces. As large as the larger of the two records (checked below them).
struct alignas(8) TObjectNodeBlock {
  unsigned char Bytes[168];
};

}  // namespace lumitra

// A placed instance: node of a boolean layer's object list. It names its
// symbol by index into the owning layer's LyrVectSymbols (-1 = none); the
// payload alternatives are in TVectObjectType order.
struct TVectObject : lumitra::TLinkNode<TVectObject> {
  int32_t objVectSymbId = 0;
  int32_t objDCode = 0;
  [[no_unique_address]] TStepRepeat objStepRepeat;  // its tail padding holds the three fields after it
  TShapeStates objStates;  // ssSel marks a selected object
  TEditRecord objEditRecord;
  TVectObjExtInfo objExtInfo;
  int32_t objDummy = 0;  // scratch mark of algorithms
  TVectObjectType ObjType = otShape;  // beside the small fields: a layer holds objects by the million
  TVectObjectType PayloadKind = otShape;  // the part Payload holds; both are read and written through Shape(), Line(), Arc()
  lumitra::TCompactVector<TFeatureAttribute> objFeatureAttributes;  // one pointer: nearly every object has none
  lumitra::TObjPayload Payload;

  lumitra::TObjShape& Shape() { return Writable<otShape>(); }
  const lumitra::TObjShape& Shape() const { return Readable<otShape>(); }
  lumitra::TObjLine& Line() { return Writable<otLine>(); }
  const lumitra::TObjLine& Line() const { return Readable<otLine>(); }
  lumitra::TObjArc& Arc() { return Writable<otArc>(); }
  const lumitra::TObjArc& Arc() const { return Readable<otArc>(); }

  // Layers hold objects by the million: they come from a pool.
  static void* operator new(std::size_t aSize) { return lumitra::PooledNewIn<lumitra::TObjectNodeBlock>(aSize); }
  static void operator delete(void* aPtr, std::size_t aSize) noexcept {
    lumitra::PooledDeleteIn<lumitra::TObjectNodeBlock>(aPtr, aSize);
  }

 private:
  // The part of kind K in aPayload (a TObjPayload, const or not).
  template <TVectObjectType K, class P>
  static decltype(auto) PartIn(P& aPayload) {
    if constexpr (K == otShape)
      return (aPayload.Shape);
    else if constexpr (K == otLine)
      return (aPayload.Line);
    else
      return (aPayload.Arc);
  }
  template <TVectObjectType K>
  using Part = std::conditional_t<K == otShape, lumitra::TObjShape,
                                  std::conditional_t<K == otLine, lumitra::TObjLine, lumitra::TObjArc>>;
  // The part of the object's kind: the one held, or a fresh zeroed one for
  // writing and zeros for reading when the object holds another.
  template <TVectObjectType K>
  Part<K>& Writable() {
    Check(K);
    if (PayloadKind != K) {
      std::construct_at(&PartIn<K>(Payload));
      PayloadKind = K;
    }
    return PartIn<K>(Payload);
  }
  template <TVectObjectType K>
  const Part<K>& Readable() const {
    Check(K);
    if (PayloadKind == K) return PartIn<K>(Payload);
    static const Part<K> zero{};
    return zero;
  }
  void Check(TVectObjectType aKind) const;
};

// ---------------------------------------------------------------- the job tree

// A run of objects combined with one mode with what was drawn before.
struct TBooleanLayer {
  TBooleanMode BLyrBool = baOr;
  lumitra::TVectObjectList BLyrObjects;
};
using TDynBooleanLayers = std::vector<TBooleanLayer>;

struct TLayerBlock {
  std::string lbName;
  TFRect lbMinMax;
  TShapeStates lbStates;
  double lbPathLength = 0.0;
  TDynBooleanLayers lbBooleanLayers;
  TDynStepRepeats lbStepRepeats;  // every object of the block stands at each placement
};
using TDynLayerBlocks = std::vector<TLayerBlock>;

// A layer of a step. Layer index i is the same layer in every step.
struct TVectLayer {
  TVectFileType LyrDataSource = vtUnknown;
  std::string LyrFileName;
  std::string LyrName;
  TValueUnit LyrDataUnit = uInch;  // unit of every coordinate and length of the layer
  TFRect LyrMinMax;
  TPolarity LyrPolarity = poPositive;
  TLayerStates LyrStates;
  TColor LyrColor = 0;
  TDynVectSymbols LyrVectSymbols;  // the symbol table; stNone slots are free
  TDynLayerBlocks LyrBlocks;
  TOdbLayerInfo LyrOdbLayerInfo;
  TDynAttributeNames LyrAttributeNames;
  TDynAttributeTexts LyrAttributeTexts;
  TDynOdbCamAttributes LyrAttrList;
};

// Placements of one step inside another, by name.
struct TChildStepRepeat {
  std::string srChildStepName;
  std::string srParentStepName;
  TDynStepRepeats srStepRepeats;
};
using TChildStepRepeats = std::vector<TChildStepRepeat>;

// One flattened placement of a nested child step.
struct TExpandStepRepeat {
  int32_t exDepth = 0;   // 1 for a direct child
  int32_t exStepID = 0;  // index into CamSteps
  TStepRepeat exStepRepeat;
};
using TDynExpandStepRepeats = std::vector<TExpandStepRepeat>;

// One contour of a step's outline: the index in StepProfile of its first
// item (it runs up to the next contour's first item or the list's end) and
// whether it is a hole (a cut-out of the board) or an island.
struct TProfileContour {
  int32_t pcFirstItem = 0;
  bool pcHole = false;
};
using TDynProfileContours = std::vector<TProfileContour>;

// One contour of a step's outline as its run of items: from First up to
// End (not included; null: the list's end).
struct TProfileContourItems {
  const TLineCurve* First = nullptr;
  const TLineCurve* End = nullptr;
  bool Hole = false;
};

struct TVectStep {
  std::string StepName;
  int32_t StepDepth = 0;  // as the readers record it; not interpreted
  TFPoint StepDatumnXY;
  TFRect StepMinMax;
  TDynVectLayers StepSymbolLayers;
  lumitra::TLineCurveList StepProfile;
  // The contours StepProfile is made of, by first item ascending; items
  // before the first entry, or the whole list when there is none, are one
  // island.
  TDynProfileContours StepProfileContours;
  TDynVectLayers StepLayers;
  TChildStepRepeats StepChildSteps;
  TDynOdbCamAttributes StepAttrList;
};

// A stroke font of the job: 256 glyph slots by character code, each a
// symbol group of strokes.
struct TOdbCamFont {
  TFRect ofMinMax;
  std::string ofFontName;
  double ofXSize = 0.0;
  double ofYSize = 0.0;
  double ofOffset = 0.0;
  TDynVectSymbols ofCharacters;
};
using TDynOdbCamFonts = std::vector<TOdbCamFont>;

// An aperture of a wheel.
struct TOdbCamDcode {
  int32_t cdDCode = 0;
  TVectSymbol cdSymbol;
  TStepRepeat cdStepRepeat;
};
using TDynOdbCamDCodes = std::vector<TOdbCamDcode>;

struct TOdbCamWheel {
  std::string cwWheelName;
  TDynOdbCamAttributes cwAttrList;
  TDynOdbCamDCodes cwDCodes;
};
using TDynOdbCamWheels = std::vector<TOdbCamWheel>;

// The job, root of the model; whoever declares it owns it, and a
// default-constructed job is an empty one. Copying or moving a job carries
// its internal links along: the font links of texts and bar codes and the
// array link of stOutSymbolLayer symbols in the copy point into the copy's
// own CamFonts and CamSymbolLayers, never into the source job.
struct TVectCam {
  std::string CamFullJobPath;
  std::string CamName;
  TFRect CamMinMax;
  TDynOdbCamFonts CamFonts;
  TDynOdbCamWheels CamWheels;
  TDynVectLayers CamSymbolLayers;  // one layer per user symbol
  TOdbMisc CamMisc;
  TDynVectSteps CamSteps;

  TVectCam() = default;
  TVectCam(const TVectCam& o);
  TVectCam(TVectCam&& o) noexcept;
  TVectCam& operator=(const TVectCam& o);
  TVectCam& operator=(TVectCam&& o) noexcept;
  ~TVectCam() = default;
};

// ---------------------------------------------------------------- traced outlines

// Node of the traced outline tree the raster tracer delivers.
struct TR2vSymbol : lumitra::TLinkNode<TR2vSymbol> {
  lumitra::TCompactString R2vName;  // every traced outline has one ("Polygon123456"): kept inside
  TFRect R2VMinMax;
  [[no_unique_address]] TFillRec R2vFill;  // its tail padding holds R2vIslandHole
  TIslandHole R2vIslandHole = ihIsland;
  int32_t R2vLayerDepth = 0;
  lumitra::TPointChain R2VPoints;       // the fitted outline points, compact
  lumitra::TPixelChain R2VPxls;         // the traced pixels, compact
  lumitra::TR2vSymbolList TreeChilds;   // the contours nested inside

  // A traced picture holds millions of outlines: they come from the pool
  // the layer's objects come from.
  static void* operator new(std::size_t aSize) { return lumitra::PooledNewIn<lumitra::TObjectNodeBlock>(aSize); }
  static void operator delete(void* aPtr, std::size_t aSize) noexcept {
    lumitra::PooledDeleteIn<lumitra::TObjectNodeBlock>(aPtr, aSize);
  }
};
static_assert(sizeof(TR2vSymbol) <= sizeof(lumitra::TObjectNodeBlock) &&
              sizeof(TVectObject) <= sizeof(lumitra::TObjectNodeBlock));
static_assert(sizeof(lumitra::TObjectNodeBlock) <=
                  ((sizeof(TR2vSymbol) > sizeof(TVectObject) ? sizeof(TR2vSymbol) : sizeof(TVectObject)) + 7) / 8 * 8,
              "every block of the pool is as small as the larger record allows");

// ---------------------------------------------------------------- other records

// An NC tool of the drill and rout formats.
struct TNcTool {
  int32_t ncNo = 0;
  double ncDiaInch = 0.0;
  double ncFeed = 0.0;
  double ncSpeed = 0.0;
  double ncRetract = 0.0;
};
using TConstNcTools = std::array<TNcTool, 100>;

// The view state of a vector view.
struct TVectView {
  double VMinX = 0.0, VMinY = 0.0, VMaxX = 0.0, VMaxY = 0.0;  // requested world window
  double ZMinX = 0.0, ZMinY = 0.0, ZMaxX = 0.0, ZMaxY = 0.0;  // shown world window
  double ZW = 0.0, ZH = 0.0, ZCX = 0.0, ZCY = 0.0;
  int32_t ZCnvMinX = 0, ZCnvMinY = 0, ZCnvMaxX = 0, ZCnvMaxY = 0;  // canvas rectangle in pixels
  int32_t ZCnvW = 0, ZCnvH = 0, ZCnvCX = 0, ZCnvCY = 0;
  double ScaleCanvasDivReal = 0.0;  // canvas pixels per world unit
  TValueUnit DisplayUnit = uInch;
  TValueUnit DataUnit = uInch;
  double ViewDegree = 0.0;
  bool ViewMirrorX = false;
};

using TVectObjectColors = std::array<TColor, 3>;
using TVectObjectBooleans = std::array<bool, 3>;
using TVectSymbolColors = std::array<TColor, 81>;
using TVectSymbolBooleans = std::array<bool, 81>;
using TLayerTypeColors = std::array<TColor, 12>;
using TLayerTypeBooleans = std::array<bool, 12>;

// Hooks of the format services: a coordinate string with M integer and N
// decimal digits to a number; an incremental value to an absolute one.
using TStringToDeciamlProc = std::function<void(const std::string& sVal, int32_t M, int32_t N, double& fVal)>;
using TValueIncreasingProc = std::function<void(double priValue, double& newValue)>;

// ---------------------------------------------------------------- name tables

// Display names by TVectSymbolType.
inline constexpr std::array<const char*, 81> VectSymbolTypeNames = {
    "", "Text", "Point", "SqrLine", "ExtendSqrLine", "RndLine", "RectLine", "Arc", "NSidePolygon", "NSideStar",
    "Diamond", "Rect", "RndRect", "SqrDonut", "RndDonut", "Ellipse", "Oval", "FreeHand", "Points", "PolyLine",
    "Polygon", "BSpline", "BSPolyline", "BSPolygon", "BzCurve", "BezierPolyLine", "BezierPolygon",
    "MixPolyLine", "MixPolygon", "IslandHoleSurface", "SymbolGroup", "R2VTreeObject", "OutSymbolLayer",
    "BarCode", "NurbPolyLine", "NurbPolygon", "Reserved05", "Reserved06", "Reserved07", "Reserved08",
    "Reserved09", "Reserved10", "Reserved11", "Reserved12", "Reserved13", "Reserved14", "Reserved15",
    "Reserved16", "Reserved17", "Reserved18", "Reserved19", "Reserved20", "OdbRndRect", "OdbChamfRect",
    "OdbOctagon", "OdbHHexagon", "OdbVHexagon", "OdbButterfly", "OdbSqrButterfly", "OdbTriangle", "OdbHalfOval",
    "OdbRndThermalRnd", "OdbRndThermalSqr", "OdbSqrThermal", "OdbSqrThermalOpen", "OdbSqrRndThermal",
    "OdbRectThermal", "OdbRectThermalOpen", "OdbMoire", "OdbDrillHole", "stOdbSqrRndDonut", "stOdbRndSqrDonut",
    "stOdbRectDonut", "stOdbRndRectDonut", "stOdbOvalDonut", "stOdbRndSqrThermal", "stOdbRndSqrThermalOpen",
    "stOdbRndRectThermal", "stOdbRndRectThermalOpen", "stOdbOvalThermal", "stOdbOvalThermalOpen"};

// The identifiers of TVectFileType, as file headers name a layer's source.
inline constexpr std::array<const char*, 23> VectFileTypeIdentNames = {
    "vtUnknown",  "vtNewCreated", "vtRaster",   "vtMVI",       "vtGerber274X", "vtOdb",       "vtTGZOdb",
    "vtExcellon", "vtIPC356",     "vtSiebMeyer", "vtSVG",      "vtDXF",        "vtDPF",       "vtAI",
    "vtPostScript", "vtEPS",      "vtRAR",      "vtZIP",       "vtOstrelCar",  "vtOstrelEzf", "vtTestFile",
    "vtErrorLog", "vtQuillmarkCam"};

// By TPolarity.
inline constexpr std::array<const char*, 2> PolarityNames = {"Positive", "Negative"};
// Kind letters of the object extension records, by TVectObjectType.
inline constexpr std::array<const char*, 3> ObjExtInfoKindLetters = {"S", "L", "A"};
// Index 0 = Monday.
inline constexpr std::array<const char*, 7> WeekDayNames = {"MONDAY", "TUESDAY",  "WEDNESDAY", "THURSDAY",
                                                            "FRIDAY", "SATURDAY", "SUNDAY"};

// ---------------------------------------------------------------- layers of a job

// The layer aLyr of step aStep; both indexes must exist.
inline TVectLayer& LayerAt(TVectCam& aCam, int32_t aStep, int32_t aLyr) {
  return aCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers[static_cast<std::size_t>(aLyr)];
}
inline const TVectLayer& LayerAt(const TVectCam& aCam, int32_t aStep, int32_t aLyr) {
  return aCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers[static_cast<std::size_t>(aLyr)];
}
// The layer aLyr of step aStep, or null when either index does not exist.
inline TVectLayer* FindLayer(TVectCam& aCam, int32_t aStep, int32_t aLyr) {
  if (!lumitra::InRange(aStep, aCam.CamSteps.size())) return nullptr;
  TDynVectLayers& layers = aCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers;
  return lumitra::InRange(aLyr, layers.size()) ? &layers[static_cast<std::size_t>(aLyr)] : nullptr;
}
inline const TVectLayer* FindLayer(const TVectCam& aCam, int32_t aStep, int32_t aLyr) {
  return FindLayer(const_cast<TVectCam&>(aCam), aStep, aLyr);
}
