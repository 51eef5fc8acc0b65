/*
 * Holds the out-of-line parts of the job model: the type-to-family mapping, the family checks the
 * accessors run before touching a payload, the deep copy of a picture symbol, and the copy and
 * move of a whole job. A job copy or move first transfers every member. It then runs a
 * TLinkRebinder over the new job, which redirects font and symbol-layer links still pointing into
 * the source.
 */
#include "VectTypeDefine.h"

#include <functional>
#include <string>
#include <utility>

#include "Format.h"

namespace lumitra {

namespace vect_detail {

// The message names the record, its type and the family asked for: Text() on a stRect symbol names
// TVectSymbol, Rect and text.
void ThrowWrongFamily(const char* aRecord, const char* aTypeName, const char* aFamily) {
  throw std::logic_error(Format("%s of type %s has no %s fields", aRecord, aTypeName, aFamily));
}

}  // namespace vect_detail

// Types that share a payload struct share a family: stDiamond, stRect and stRndRect all map to
// Rect and read TSymbRect.
TVectSymbolFamily VectSymbolFamilyOf(TVectSymbolType aType) {
  using F = TVectSymbolFamily;
  switch (aType) {
    case stNone:
    case stDummy1:
    case stReservedStart:
    case stReserved07:
    case stReserved08:
    case stReserved09:
    case stReserved10:
    case stReserved11:
    case stReserved12:
    case stReserved13:
    case stReserved14:
    case stReserved15:
    case stReserved16:
    case stReserved17:
    case stReserved18:
    case stReserved19:
    case stReservedFinal:
      return F::None;
    case stText:
      return F::Text;
    case stPoint:
      return F::Point;
    case stSqrLine:
    case stExtendSqrLine:
    case stRndLine:
    case stRectLine:
      return F::Line;
    case stArc:
      return F::Arc;
    case stNSidePolygon:
    case stNSideStar:
      return F::NSide;
    case stDiamond:
    case stRect:
    case stRndRect:
      return F::Rect;
    case stSqrDonut:
    case stRndDonut:
      return F::Donut;
    case stEllipse:
    case stOval:
      return F::Ellipse;
    case stFreeHand:
    case stPoints:
    case stPolyLine:
    case stPolygon:
    case stBSPolyline:
    case stBSPolygon:
      return F::PointList;
    case stBSpline:
      return F::BSpline;
    case stBzCurve:
      return F::BzCurve;
    case stBezierPolyLine:
    case stBezierPolygon:
      return F::BezierList;
    case stMixPolyLine:
    case stMixPolygon:
      return F::MixList;
    case stIslandHoleSurface:
    case stSymbolGroup:
      return F::Group;
    case stOutSymbolLayer:
      return F::OutSymbolLayer;
    case stBarCode:
      return F::BarCode;
    case stNurbPolyLine:
    case stNurbPolygon:
      return F::Nurbs;
    case stBitmap:
      return F::Bitmap;
    case stOdbRndRect:
    case stOdbChamfRect:
      return F::OdbRect;
    case stOdbOctagon:
    case stOdbHHexagon:
    case stOdbVHexagon:
      return F::OdbSide;
    case stOdbButterfly:
    case stOdbSqrButterfly:
      return F::OdbButterfly;
    case stOdbTriangle:
      return F::OdbTriangle;
    case stOdbHalfOval:
      return F::OdbHalfOval;
    case stOdbRndThermalRnd:
    case stOdbRndThermalSqr:
    case stOdbSqrThermal:
    case stOdbSqrThermalOpen:
    case stOdbSqrRndThermal:
    case stOdbRectThermal:
    case stOdbRectThermalOpen:
    case stOdbRndSqrThermal:
    case stOdbRndSqrThermalOpen:
    case stOdbRndRectThermal:
    case stOdbRndRectThermalOpen:
    case stOdbOvalThermal:
    case stOdbOvalThermalOpen:
      return F::OdbThermal;
    case stOdbMoire:
      return F::OdbMoire;
    case stOdbDrillHole:
      return F::OdbDrillHole;
    case stOdbSqrRndDonut:
    case stOdbRndSqrDonut:
    case stOdbRectDonut:
    case stOdbRndRectDonut:
    case stOdbOvalDonut:
      return F::OdbDonut;
  }
  return F::None;  // a value outside the enumeration is no shape
}

// The picture is copied into a new TBitmap owned by the copy; a null picture stays null.
TSymbBitmap::TSymbBitmap(const TSymbBitmap& o)
    : bmpBitmap(o.bmpBitmap ? std::make_unique<TBitmap>(*o.bmpBitmap) : nullptr),
      bmpAlpha(o.bmpAlpha),
      bmpPTransParentColor(o.bmpPTransParentColor),
      bmpMmPerPixel(o.bmpMmPerPixel),
      bmpCenter(o.bmpCenter) {}

// The full copy is built before anything is moved in, so a throw while copying the picture leaves
// *this as it was.
TSymbBitmap& TSymbBitmap::operator=(const TSymbBitmap& o) {
  if (this != &o) {
    TSymbBitmap copy(o);
    *this = std::move(copy);
  }
  return *this;
}

TSymbBitmap::~TSymbBitmap() = default;

}  // namespace lumitra

namespace {

// The unsigned cast also sends a negative value past the table's size, so -1 gives "?" instead of
// reading before the table.
const char* SymbolTypeName(TVectSymbolType aType) {
  const auto i = static_cast<std::size_t>(aType);
  return i < VectSymbolTypeNames.size() ? VectSymbolTypeNames[i] : "?";
}

const char* FamilyName(lumitra::TVectSymbolFamily aFamily) {
  static constexpr std::array<const char*, 28> names = {
      "no",        "text",         "point",      "line",           "Bezier curve", "B-spline",   "arc",
      "rectangle", "regular shape", "donut",     "ellipse",        "point list",   "Bezier list", "mixed list",
      "group",     "symbol layer", "bar code",   "NURBS",          "picture",      "ODB++ rectangle",
      "ODB++ octagon/hexagon",     "ODB++ butterfly", "ODB++ triangle", "ODB++ half oval", "ODB++ thermal",
      "ODB++ moire", "ODB++ drill hole", "ODB++ donut"};
  const auto i = static_cast<std::size_t>(aFamily);
  return i < names.size() ? names[i] : "?";
}

// Where the links of a job's symbols pointed before the job was copied or
// moved, and where they must point now.
struct TLinkRebinder {
  const TOdbCamFont* OldFonts = nullptr;
  std::size_t FontCount = 0;
  TOdbCamFont* NewFonts = nullptr;
  const TDynVectLayers* OldSymbolLayers = nullptr;
  TDynVectLayers* NewSymbolLayers = nullptr;

  // Only a link inside the source's font array is remapped, keeping its index: OldFonts + 2
  // becomes NewFonts + 2. std::less orders pointers into unrelated arrays, where plain < is
  // unspecified, so a link into another job's fonts is left alone.
  void Font(TOdbCamFont*& pFont) const {
    if (!pFont || OldFonts == NewFonts) return;
    const std::less<const TOdbCamFont*> before;
    if (before(pFont, OldFonts) || !before(pFont, OldFonts + FontCount)) return;  // not the source's font
    pFont = NewFonts + (pFont - OldFonts);
  }

  // std::get_if, rather than the family accessors, skips a payload that does not match its type
  // instead of installing a zeroed one. Group members are rebound recursively at any depth.
  void Symbol(TVectSymbol& aSymbol) const {
    using F = lumitra::TVectSymbolFamily;
    switch (aSymbol.Family()) {
      case F::Text:
        if (auto* t = std::get_if<lumitra::TSymbText>(&aSymbol.Payload)) Font(t->pOdbFont);
        break;
      case F::BarCode:
        if (auto* b = std::get_if<lumitra::TSymbBarCode>(&aSymbol.Payload)) Font(b->pBrOdbFont);
        break;
      case F::OutSymbolLayer:
        if (auto* o = std::get_if<lumitra::TSymbOutSymbolLayer>(&aSymbol.Payload))
          if (o->pOutSymbolLayers == OldSymbolLayers) o->pOutSymbolLayers = NewSymbolLayers;
        break;
      case F::Group:
        if (auto* g = std::get_if<lumitra::TSymbGroup>(&aSymbol.Payload))
          for (TVectSymbol& child : g->SymbolGrp) Symbol(child);
        break;
      case F::None:
      case F::Point:
      case F::Line:
      case F::BzCurve:
      case F::BSpline:
      case F::Arc:
      case F::Rect:
      case F::NSide:
      case F::Donut:
      case F::Ellipse:
      case F::PointList:
      case F::BezierList:
      case F::MixList:
      case F::Nurbs:
      case F::Bitmap:
      case F::OdbRect:
      case F::OdbSide:
      case F::OdbButterfly:
      case F::OdbTriangle:
      case F::OdbHalfOval:
      case F::OdbThermal:
      case F::OdbMoire:
      case F::OdbDrillHole:
      case F::OdbDonut:
        break;
    }
  }

  void Symbols(TDynVectSymbols& aSymbols) const {
    for (TVectSymbol& s : aSymbols) Symbol(s);
  }
  void Layers(TDynVectLayers& aLayers) const {
    for (TVectLayer& l : aLayers) Symbols(l.LyrVectSymbols);
  }

  // Visits every place a job stores symbols by value: font glyphs, D-code apertures, the job's
  // symbol layers, and each step's symbol and ordinary layers. Block objects only name symbols by
  // index.
  void Cam(TVectCam& aCam) const {
    for (TOdbCamFont& f : aCam.CamFonts) Symbols(f.ofCharacters);
    for (TOdbCamWheel& w : aCam.CamWheels)
      for (TOdbCamDcode& d : w.cwDCodes) Symbol(d.cdSymbol);
    Layers(aCam.CamSymbolLayers);
    for (TVectStep& s : aCam.CamSteps) {
      Layers(s.StepSymbolLayers);
      Layers(s.StepLayers);
    }
  }
};

}  // namespace

void TLineCurve::Check(TLineCurveType aKind) const {
  static constexpr std::array<const char*, 3> names = {"poly-line", "arc", "Bezier"};
  if (lLineType != aKind) {
    const auto t = static_cast<std::size_t>(lLineType);
    lumitra::vect_detail::ThrowWrongFamily("TLineCurve", t < names.size() ? names[t] : "?",
                                           names[static_cast<std::size_t>(aKind)]);
  }
}

// Families are compared, not types, so Rect() passes for stDiamond, stRect and stRndRect alike.
void TVectSymbol::Check(lumitra::TVectSymbolFamily aFamily) const {
  if (Family() != aFamily)
    lumitra::vect_detail::ThrowWrongFamily("TVectSymbol", SymbolTypeName(srSymbTp), FamilyName(aFamily));
}

void TVectObject::Check(TVectObjectType aKind) const {
  static constexpr std::array<const char*, 3> names = {"shape", "line", "arc"};
  if (ObjType != aKind) {
    const auto t = static_cast<std::size_t>(ObjType);
    lumitra::vect_detail::ThrowWrongFamily("TVectObject", t < names.size() ? names[t] : "?",
                                           names[static_cast<std::size_t>(aKind)]);
  }
}

TVectCam::TVectCam(const TVectCam& o)
    : CamFullJobPath(o.CamFullJobPath),
      CamName(o.CamName),
      CamMinMax(o.CamMinMax),
      CamFonts(o.CamFonts),
      CamWheels(o.CamWheels),
      CamSymbolLayers(o.CamSymbolLayers),
      CamMisc(o.CamMisc),
      CamSteps(o.CamSteps) {
  // Runs only after every member is copied, because it walks and edits the copy's own vectors.
  TLinkRebinder{o.CamFonts.data(), o.CamFonts.size(), CamFonts.data(), &o.CamSymbolLayers, &CamSymbolLayers}.Cam(*this);
}

// Passing CamFonts.data() as both old and new makes Font() return at once; only links naming the
// source's CamSymbolLayers object are redirected.
TVectCam::TVectCam(TVectCam&& o) noexcept
    : CamFullJobPath(std::move(o.CamFullJobPath)),
      CamName(std::move(o.CamName)),
      CamMinMax(o.CamMinMax),
      CamFonts(std::move(o.CamFonts)),
      CamWheels(std::move(o.CamWheels)),
      CamSymbolLayers(std::move(o.CamSymbolLayers)),
      CamMisc(std::move(o.CamMisc)),
      CamSteps(std::move(o.CamSteps)) {
  // The fonts moved with their storage, so font links stay valid; the
  // symbol-layer array is now another object.
  TLinkRebinder{CamFonts.data(), CamFonts.size(), CamFonts.data(), &o.CamSymbolLayers, &CamSymbolLayers}.Cam(*this);
}

// The copy constructor rebinds the copy's links; moving the copy in rebinds them again to this
// job. If copying throws, this job is unchanged.
TVectCam& TVectCam::operator=(const TVectCam& o) {
  if (this != &o) {
    TVectCam copy(o);
    *this = std::move(copy);
  }
  return *this;
}

TVectCam& TVectCam::operator=(TVectCam&& o) noexcept {
  // A self-move could leave the members in an unspecified state, so it returns before touching
  // them.
  if (this == &o) return *this;
  CamFullJobPath = std::move(o.CamFullJobPath);
  CamName = std::move(o.CamName);
  CamMinMax = o.CamMinMax;
  CamFonts = std::move(o.CamFonts);
  CamWheels = std::move(o.CamWheels);
  CamSymbolLayers = std::move(o.CamSymbolLayers);
  CamMisc = std::move(o.CamMisc);
  CamSteps = std::move(o.CamSteps);
  // Runs after every member has moved, so the symbols it walks are this job's own. Links that
  // named the source's symbol-layer array are pointed at this job's.
  TLinkRebinder{CamFonts.data(), CamFonts.size(), CamFonts.data(), &o.CamSymbolLayers, &CamSymbolLayers}.Cam(*this);
  return *this;
}
