// ODB++ "features" files of layers and user symbols, and the system's own
// per-object extension file "objextinfos".
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "FileUtil.h"
#include "Format.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dStepRepeater.h"
#include "VectManager.h"
#include "VectOdbManager.h"
#include "VectOdbWriterSupport.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"

namespace odb = lumitra::odb;

namespace {

// Every coordinate and size of the features records goes through this in inch;
// WriteOdbFeaturesFile converts a layer of another unit before any record is written, so only inch
// layers reach it.
std::string OdbLen(double aValue) { return TVectOdbManager::FormatOdbNumber(uInch, true, aValue); }

// Visits every object of every boolean layer of every block in list order, deleted objects
// included; WriteObjExtInfos numbers objects in exactly this order.
template <class F>
void ForEachObject(TVectLayer& aLayer, F&& aDo) {
  for (TLayerBlock& b : aLayer.LyrBlocks)
    for (TBooleanLayer& bl : b.lbBooleanLayers)
      for (TVectObject* o = bl.BLyrObjects.head(); o; o = o->next) aDo(*o);
}

// The text of a record's quoted field. The readers close the field at the
// record's last quote, so quotes inside stay as they are; a line break would
// end the record and becomes a blank.
std::string OdbQuotedText(const std::optional<std::string>& aText) {
  // An empty optional gives an empty field.
  std::string s = aText ? *aText : std::string();
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

// Uses IsEqual_TFPoint, so a point within its tolerance of the origin also counts as zero.
bool IsZeroPoint(const TFPoint& p) { return TM2dQueryer::IsEqual_TFPoint(p, TFPoint{0.0, 0.0}); }

// A layer needs the extension file when any object has a net above zero or is a shape with a scale
// that is not zero; otherwise WriteObjExtInfos writes nothing.
bool NeedsObjExtInfos(TVectLayer& aLayer) {
  bool needs = false;
  ForEachObject(aLayer, [&](const TVectObject& o) {
    if (o.objExtInfo.oeNet > 0 || (o.ObjType == otShape && !IsZeroPoint(o.Shape().oScaleXY))) needs = true;
  });
  return needs;
}

// The orientation field of a pad, text or bar code.
std::string OdbOrientText(const TStepRepeat& aSr) {
  // The record's angle turns the other way from srCcwRotDeg, so it is negated and then brought
  // into range by RegularDegree_Double.
  double a = -aSr.srCcwRotDeg;
  TM2dManager::RegularDegree_Double(a);
  // An angle a hair below 360 is the unturned orientation.
  if (TM2dQueryer::IsEqual_Double(a, 360.0)) a = 0.0;
  // A right angle gives code 0 to 3 by its index, or 4 to 7 when mirrored; for example 270
  // mirrored gives "7".
  static constexpr double Right[4] = {0.0, 90.0, 180.0, 270.0};
  for (int i = 0; i < 4; ++i)
    if (TM2dQueryer::IsEqual_Double(a, Right[i])) return lumitra::Format("%d", (aSr.srMirrorX ? 4 : 0) + i);
  // Any other angle is written as "8" or, mirrored, "9" followed by the angle with one decimal,
  // for example "8 45.0" for 45 unmirrored.
  return lumitra::Format("%s %.1f", aSr.srMirrorX ? "9" : "8", a);
}

}  // namespace

namespace lumitra::odb {

// The state of one features file being written.
class TOdbFeaturesWriter {
 public:
  // aAttrNumbers: the number each of the layer's attribute numbers is
  // written under (a number not in it is written as it is).
  TOdbFeaturesWriter(TOdbTextWriter& aOut, TVectLayer& aLayer, const TVectCam* aCam, int32_t aStep, int32_t aLyr,
                     int32_t aObjExtInfoAttr, std::map<int32_t, int32_t> aAttrNumbers)
      : W(aOut), FLayer(aLayer), FCam(aCam), FStep(aStep), FLyr(aLyr), FObjExtInfoAttr(aObjExtInfoAttr),
        FAttrNumbers(std::move(aAttrNumbers)) {}

  // Writes the layer's feature records; the symbol table numbers (TVectSymbol::Dummy) must already
  // be set.
  void WriteOdbLayerFeatures();

 private:
  // The placement of the running pass (none: points are taken as held).
  TFPoint Place(const TFPoint& p) const {
    // GetStepRepeatXY1 applies the pass's shift, turn and mirror to one point.
    return FPass ? TM2dStepRepeater::GetStepRepeatXY1(p, *FPass) : p;
  }
  // With no pass nothing is mirrored.
  bool PassMirrors() const { return FPass && FPass->srMirrorX; }
  // A point of the shape's symbol geometry where the file draws it: placed
  // by the object, then by the pass.
  TFPoint ShapeOut(const TFPoint& q) const { return Place(TM2dStepRepeater::GetStepRepeatXY1(q, FShape)); }
  // The symbol geometry of the shape is drawn mirrored (the object and the
  // pass each mirror once): arcs change direction.
  bool ShapeMirrors() const { return FShapeMirrors != PassMirrors(); }
  // The orientation of a pad, text or bar code placed by the object and
  // then by the pass: a pass turning by p after an object mirror turns the
  // other way.
  TStepRepeat PlacedOrientation(const TStepRepeat& aObject) const;
  void WriteOdbBooleanLayers(TLayerBlock& aBlock);
  void WriteOdbObjectRecord(TVectObject& aObj, TVectSymbol* aSymb, const char* aPol);
  void WriteOdbShapeObject(TVectObject& aObj, TVectSymbol& aSymb, const char* aPol);
  std::string OdbFeatureAttributesText(const TVectObject& aObj) const;
  void WriteOdbLineRecord(const TFPoint& s, const TFPoint& e, const TVectObject& aObj, const TVectSymbol& aSymb,
                          const char* aPol);
  void WriteOdbArcRecord(const TFPoint& s, const TFPoint& e, const TFPoint& c, bool aCW, const TVectObject& aObj,
                         const TVectSymbol& aSymb, const char* aPol);
  void WriteOdbSymbolSurfaces(TVectObject& aObj, TVectSymbol& aSymb, const char* aPol, bool aOneSurface);
  void WriteOdbContour(int32_t aFrom, int32_t aTo, bool aHole);
  void WriteOdbPathLines(TVectObject& aObj, TVectSymbol& aSymb, const char* aPol);
  void WriteOdbMixPolyLine(TVectObject& aObj, TVectSymbol& aSymb, const char* aPol);
  void WriteOdbMixPolygon(TVectObject& aObj, TVectSymbol& aSymb, const char* aPol);
  // One point buffer, made on first use, is shared by the surface and path writers;
  // WriteOdbContour reads the points that WriteOdbSymbolSurfaces has just decoded into it.
  TConstFPoints& Points() {
    if (!FPoints) FPoints = std::make_unique<TConstFPoints>();
    return *FPoints;
  }

  TOdbTextWriter& W;
  TVectLayer& FLayer;
  // May be null; the step and layer numbers reach the shape decoder only when it is set.
  const TVectCam* FCam;
  int32_t FStep;
  int32_t FLyr;
  // The attribute number under which each object's objextinfos number (objDummy) is written.
  int32_t FObjExtInfoAttr;
  std::map<int32_t, int32_t> FAttrNumbers;
  // Set by WriteOdbLayerFeatures for each repetition of a block and reset when the blocks are
  // done.
  std::optional<TStepRepeat> FPass;
  // The symbol geometry's placement of the shape being written: moved to
  // the placed centre and turned and mirrored as the object is.
  TStepRepeat FShape;
  bool FShapeMirrors = false;
  // Kept between calls so the buffer is made only once per file.
  std::unique_ptr<TConstFPoints> FPoints;
};

// Example: an object turned 30 and mirrored under a pass turned 90 and not mirrored gives 30 - 90
// = -60, still mirrored; an unmirrored object under a mirroring pass gives 30 + 90 = 120,
// mirrored.
TStepRepeat TOdbFeaturesWriter::PlacedOrientation(const TStepRepeat& aObject) const {
  TStepRepeat r = aObject;
  if (!FPass) return r;
  r.srCcwRotDeg = aObject.srCcwRotDeg + (aObject.srMirrorX ? -FPass->srCcwRotDeg : FPass->srCcwRotDeg);
  r.srMirrorX = aObject.srMirrorX != FPass->srMirrorX;
  return r;
}

void TOdbFeaturesWriter::WriteOdbLayerFeatures() {
  // A block is written once for each placement its step-repeats describe, and once with no
  // placement when it has none.
  for (TLayerBlock& block : FLayer.LyrBlocks) {
    if (block.lbStepRepeats.empty()) {
      FPass.reset();
      WriteOdbBooleanLayers(block);
      continue;
    }
    for (const TStepRepeat& sr : block.lbStepRepeats) {
      // The pass holds one placement only: counts and pitches are cleared, and for an array the
      // cell's offset is folded into srShiftXY.
      TStepRepeat copy = sr;
      copy.srNX = 0;
      copy.srNY = 0;
      copy.srDX = 0.0;
      copy.srDY = 0.0;
      // Counts of one or less on both axes, zero and negatives included, write the block once at
      // the step-repeat's own shift. A grid with one count zero or negative and the other above
      // one writes nothing, since one of the loops runs zero times.
      if (sr.srNX <= 1 && sr.srNY <= 1) {
        FPass = copy;
        WriteOdbBooleanLayers(block);
        continue;
      }
      for (int32_t ix = 0; ix < sr.srNX; ++ix) {
        for (int32_t iy = 0; iy < sr.srNY; ++iy) {
          // Example: srDX 0.5, shift X 1.0 and ix 2 give X 2.0; a 3 by 2 array writes the block's
          // objects six times.
          copy.srShiftXY = {ix * sr.srDX + sr.srShiftXY.X, iy * sr.srDY + sr.srShiftXY.Y};
          FPass = copy;
          WriteOdbBooleanLayers(block);
        }
      }
    }
  }
  // Cleared so that no later placement uses a pass left over from the last block.
  FPass.reset();
}

void TOdbFeaturesWriter::WriteOdbBooleanLayers(TLayerBlock& aBlock) {
  for (TBooleanLayer& bl : aBlock.lbBooleanLayers) {
    // Only baOr gives positive polarity; every other boolean kind writes its objects as negative.
    const char* pol = bl.BLyrBool == baOr ? "P" : "N";
    for (TVectObject* o = bl.BLyrObjects.head(); o; o = o->next) {
      if (o->objStates.Contains(ssDel)) continue;
      // An object without a symbol of the table has nothing that decides
      // its records; it is left out.
      if (o->objVectSymbId < 0 || o->objVectSymbId >= static_cast<int32_t>(FLayer.LyrVectSymbols.size())) continue;
      TVectSymbol& symb = FLayer.LyrVectSymbols[static_cast<std::size_t>(o->objVectSymbId)];
      // Matches the table built in WriteOdbFeaturesFile, which numbers only used symbols that are
      // not hidden.
      if (symb.srStates.Contains(ssHide) || !symb.srStates.Contains(ssUsed)) continue;
      WriteOdbObjectRecord(*o, &symb, pol);
    }
  }
}

// The text begins with ";" and joins its items with ","; empty when there are none. Example: a
// name mapped to 5 with no value, name 3 with value 7, objDummy 4 and FObjExtInfoAttr 9 give
// ";5,3=7,9=4".
std::string TOdbFeaturesWriter::OdbFeatureAttributesText(const TVectObject& aObj) const {
  std::string s;
  const auto append = [&s](const std::string& aItem) {
    s += s.empty() ? ";" : ",";
    s += aItem;
  };
  for (const TFeatureAttribute& a : aObj.objFeatureAttributes) {
    // A negative name index writes nothing for that attribute.
    if (a.faLyrAttrNamesIndex < 0) continue;
    const auto written = FAttrNumbers.find(a.faLyrAttrNamesIndex);
    const int32_t no = written == FAttrNumbers.end() ? a.faLyrAttrNamesIndex : written->second;
    append(a.faValueIndex < 0 ? lumitra::Format("%d", no) : lumitra::Format("%d=%d", no, a.faValueIndex));
  }
  // Links the object to its line in objextinfos; a negative objDummy writes no link.
  if (aObj.objDummy >= 0) append(lumitra::Format("%d=%d", FObjExtInfoAttr, aObj.objDummy));
  return s;
}

void TOdbFeaturesWriter::WriteOdbLineRecord(const TFPoint& s, const TFPoint& e, const TVectObject& aObj,
                                            const TVectSymbol& aSymb, const char* aPol) {
  // Fields: start, end, the symbol's table number, polarity, D-code, then the attributes.
  W.Line(lumitra::Format("L %s %s %s %s %d %s %d%s", OdbLen(s.X).c_str(), OdbLen(s.Y).c_str(), OdbLen(e.X).c_str(),
                         OdbLen(e.Y).c_str(), aSymb.Dummy, aPol, aObj.objDCode,
                         OdbFeatureAttributesText(aObj).c_str()));
}

void TOdbFeaturesWriter::WriteOdbArcRecord(const TFPoint& s, const TFPoint& e, const TFPoint& c, bool aCW,
                                           const TVectObject& aObj, const TVectSymbol& aSymb, const char* aPol) {
  // Ends a hair apart keep apart (equal ends would read as a full circle).
  const TOdbArcForm form = OdbArcForm(s, e, c, aCW);
  // The arc form decides whether the arc is written as an L record with the same ends.
  if (form.AsLine) {
    WriteOdbLineRecord(s, e, aObj, aSymb, aPol);
    return;
  }
  // Otherwise all six coordinates are written with the decimals the form chose for this arc.
  const auto L = [&form](double v) { return OdbLengthText(v, form.Decimals); };
  // "Y" marks a clockwise arc.
  W.Line(lumitra::Format("A %s %s %s %s %s %s %d %s %d %s%s", L(s.X).c_str(), L(s.Y).c_str(), L(e.X).c_str(),
                         L(e.Y).c_str(), L(c.X).c_str(), L(c.Y).c_str(), aSymb.Dummy, aPol, aObj.objDCode,
                         aCW ? "Y" : "N", OdbFeatureAttributesText(aObj).c_str()));
}

// Callers pass a symbol from the layer's table, so aSymb is dereferenced without a check; an
// object type not listed writes no record.
void TOdbFeaturesWriter::WriteOdbObjectRecord(TVectObject& aObj, TVectSymbol* aSymb, const char* aPol) {
  switch (aObj.ObjType) {
    case otLine:
      // Both ends are placed by the pass only; the object's own placement is not applied to a
      // line.
      WriteOdbLineRecord(Place(aObj.Line().oLineSXY), Place(aObj.Line().oLineEXY), aObj, *aSymb, aPol);
      break;
    case otArc:
      // A mirroring pass turns the arc the other way.
      WriteOdbArcRecord(Place(aObj.Arc().oArcStart), Place(aObj.Arc().oArcEnd), Place(aObj.Arc().oArcCXY),
                        (aObj.Arc().oArcOrient == oCW) != PassMirrors(), aObj, *aSymb, aPol);
      break;
    case otShape:
      WriteOdbShapeObject(aObj, *aSymb, aPol);
      break;
  }
}

// The shape's centre is placed by the pass; pads, texts and bar codes are written at this point.
void TOdbFeaturesWriter::WriteOdbShapeObject(TVectObject& aObj, TVectSymbol& aSymb, const char* aPol) {
  const TFPoint p = Place(aObj.Shape().oCXY);
  // Geometry written point by point (strokes, arcs, surfaces) is turned and
  // mirrored as the object is, moved to its centre and placed by the pass,
  // so that it lands where the object draws it; pads, texts and bar codes
  // carry the turn in their orientation field instead.
  FShape = TStepRepeat{};
  // Rebuilt for each shape so that no placement from the previous shape carries over.
  FShape.srCcwRotDeg = aObj.objStepRepeat.srCcwRotDeg;
  FShape.srMirrorX = aObj.objStepRepeat.srMirrorX;
  FShape.srShiftXY = aObj.Shape().oCXY;
  FShapeMirrors = FShape.srMirrorX;
  // Attributes and orientation are computed once and used by whichever branch writes a record.
  const std::string attrs = OdbFeatureAttributesText(aObj);
  const std::string orient = OdbOrientText(PlacedOrientation(aObj.objStepRepeat));
  switch (aSymb.srSymbTp) {
    case stText: {
      const TSymbText& t = aSymb.Text();
      switch (t.txFontSource) {
        case fsOdbFont:
          // A text in the ODB font without a font name writes nothing.
          if (!t.pFontName) break;
          // Fields: position, font, polarity, orientation, character width and height, width
          // factor with four decimals, quoted text, version, attributes.
          W.Line(lumitra::Format("T %s %s %s %s %s %s %s %.*f '%s' %d%s", OdbLen(p.X).c_str(), OdbLen(p.Y).c_str(),
                                 t.pFontName->c_str(), aPol, orient.c_str(), OdbLen(t.chrWidth).c_str(),
                                 OdbLen(t.chrHeight).c_str(), 4, t.chrWFactor, OdbQuotedText(t.pText).c_str(),
                                 t.txVersion, attrs.c_str()));
          break;
        case fsTrueTypeFont:
          // A TrueType text is written as one surface of its decoded outline; a text in an OS font
          // writes nothing.
          WriteOdbSymbolSurfaces(aObj, aSymb, aPol, true);
          break;
        case fsOSFont:
          break;
      }
      break;
    }
    case stPoint: case stDiamond: case stRect: case stRndRect: case stSqrDonut: case stRndDonut:
    case stEllipse: case stOval: case stOutSymbolLayer:
    case stOdbRndRect: case stOdbChamfRect: case stOdbOctagon: case stOdbHHexagon: case stOdbVHexagon:
    case stOdbButterfly: case stOdbSqrButterfly: case stOdbTriangle: case stOdbHalfOval:
    case stOdbRndThermalRnd: case stOdbRndThermalSqr: case stOdbSqrThermal: case stOdbSqrThermalOpen:
    case stOdbSqrRndThermal: case stOdbRectThermal: case stOdbRectThermalOpen: case stOdbMoire:
    case stOdbDrillHole: case stOdbSqrRndDonut: case stOdbRndSqrDonut: case stOdbRectDonut:
    case stOdbRndRectDonut: case stOdbOvalDonut: case stOdbRndSqrThermal: case stOdbRndSqrThermalOpen:
    case stOdbRndRectThermal: case stOdbRndRectThermalOpen: case stOdbOvalThermal: case stOdbOvalThermalOpen:
      // Pads write only a reference to the table symbol; its outline is described by the symbol
      // name in the table.
      W.Line(lumitra::Format("P %s %s %d %s %d %s%s", OdbLen(p.X).c_str(), OdbLen(p.Y).c_str(), aSymb.Dummy, aPol,
                             aObj.objDCode, orient.c_str(), attrs.c_str()));
      break;
    case stSqrLine: case stExtendSqrLine: case stRndLine: case stRectLine:
      // Line symbols become one L record between the symbol's ends, turned, mirrored and moved
      // like the object, then placed by the pass.
      WriteOdbLineRecord(ShapeOut(aSymb.Line().lineSXY), ShapeOut(aSymb.Line().lineEXY), aObj, aSymb, aPol);
      break;
    case stArc: {
      const TSymbArc& a = aSymb.Arc();
      // Example: a clockwise symbol arc under a mirroring object and a pass that does not mirror
      // is written counter-clockwise; when both mirror, it stays clockwise.
      WriteOdbArcRecord(ShapeOut(a.arcStart), ShapeOut(a.arcEnd), ShapeOut(a.arcCenter),
                        (a.arcOrient == oCW) != ShapeMirrors(), aObj, aSymb, aPol);
      break;
    }
    case stNSidePolygon: case stNSideStar: case stPolygon: case stBSPolygon: case stBezierPolygon:
    case stNurbPolygon: case stIslandHoleSurface:
      // Closed shapes become one surface holding all their contours, holes included.
      WriteOdbSymbolSurfaces(aObj, aSymb, aPol, true);
      break;
    case stSymbolGroup:
      // A group writes each member as a surface of its own.
      WriteOdbSymbolSurfaces(aObj, aSymb, aPol, false);
      break;
    case stPolyLine: case stBSpline: case stBSPolyline: case stBzCurve: case stBezierPolyLine:
    case stNurbPolyLine:
      // Open paths are decoded into points and written as line segments between neighbouring
      // points.
      WriteOdbPathLines(aObj, aSymb, aPol);
      break;
    case stMixPolyLine:
      WriteOdbMixPolyLine(aObj, aSymb, aPol);
      break;
    case stMixPolygon:
      WriteOdbMixPolygon(aObj, aSymb, aPol);
      break;
    case stBarCode: {
      const TSymbBarCode& b = aSymb.BarCode();
      if (!b.PBrFontName) break;
      // Each option is written as "Y" when set and "N" when not.
      const auto yn = [&b](TBarCodeOption o) { return b.brOptions.Contains(o) ? "Y" : "N"; };
      // The bar code type and the field after the orientation are fixed text; the addition text is
      // written at the top ("T") or bottom ("B").
      W.Line(lumitra::Format("B %s %s %s %s %s %s %s %s %s %s %s %s %s %s '%s'%s", OdbLen(p.X).c_str(),
                             OdbLen(p.Y).c_str(), "UPC39", b.PBrFontName->c_str(), aPol, orient.c_str(), "E",
                             OdbLen(b.brWidth).c_str(), OdbLen(b.brHeight).c_str(), yn(boFullAscii), yn(boHasChecksum),
                             yn(boInvertedBackground), yn(boHasAdditionText),
                             b.brOptions.Contains(boAdditionTextOnTop) ? "T" : "B",
                             OdbQuotedText(b.PBrAdditionText).c_str(), attrs.c_str()));
      break;
    }
    // These kinds write no record.
    case stNone: case stFreeHand: case stPoints: case stDummy1: case stBitmap: case stReservedStart:
    case stReserved07: case stReserved08: case stReserved09: case stReserved10: case stReserved11:
    case stReserved12: case stReserved13: case stReserved14: case stReserved15: case stReserved16:
    case stReserved17: case stReserved18: case stReserved19: case stReservedFinal:
      break;
  }
}

void TOdbFeaturesWriter::WriteOdbSymbolSurfaces(TVectObject& aObj, TVectSymbol& aSymb, const char* aPol,
                                                bool aOneSurface) {
  TConstFPoints& pts = Points();
  TDynIslandHoles flags;
  TDynIntegers starts;
  int32_t total = 0;
  bool negative = false;
  // If decoding fails, nothing is written, not even the surface start.
  if (!TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(aSymb, uInch, pts, flags, starts, total, negative, true,
                                                          false, FCam, FCam ? &FStep : nullptr,
                                                          FCam ? &FLyr : nullptr, true, 0))
    return;
  const std::size_t n = starts.size();
  const auto span = [&](std::size_t k, int32_t& aFrom, int32_t& aTo) {
    // Each start's sign is ignored; a contour runs to one before the next start, the last to total
    // - 1. Example: starts {0, 5} and total 9 give points 0..4 and 5..8.
    aFrom = std::abs(starts[k]);
    aTo = k + 1 < n ? std::abs(starts[k + 1]) - 1 : total - 1;
  };
  // A contour with no flag of its own counts as an island.
  const auto isHole = [&](std::size_t k) { return k < flags.size() && flags[k] == ihHole; };
  if (aOneSurface) {
    // One surface for all contours; holes are marked by their contour, not by polarity.
    W.Line(lumitra::Format("S %s %d%s", aPol, aObj.objDCode, OdbFeatureAttributesText(aObj).c_str()));
    for (std::size_t k = 0; k < n; ++k) {
      int32_t from = 0, to = 0;
      span(k, from, to);
      WriteOdbContour(from, to, isHole(k));
    }
    W.Line("SE");
    return;
  }
  for (std::size_t k = 0; k < n; ++k) {
    int32_t from = 0, to = 0;
    span(k, from, to);
    // Each member is a surface of its own; a hole member clears.
    W.Line(lumitra::Format("S %s %d", isHole(k) ? "N" : "P", aObj.objDCode));
    WriteOdbContour(from, to, false);
    W.Line("SE");
  }
}

void TOdbFeaturesWriter::WriteOdbContour(int32_t aFrom, int32_t aTo, bool aHole) {
  TConstFPoints& pts = Points();
  // A range outside the buffer or with fewer than three points writes no contour.
  if (aFrom < 0 || aTo >= pts.Capacity() || aTo - aFrom + 1 < 3) return;
  const auto out = [&](const TFPoint& q) { return ShapeOut(q); };
  const TFPoint first = out(pts[aFrom]);
  W.Line(lumitra::Format("OB %s %s %s", OdbLen(first.X).c_str(), OdbLen(first.Y).c_str(), aHole ? "H" : "I"));
  for (int32_t i = aFrom + 1; i <= aTo; ++i) {
    const TFPoint q = out(pts[i]);
    W.Line(lumitra::Format("OS %s %s", OdbLen(q.X).c_str(), OdbLen(q.Y).c_str()));
  }
  // The ends are compared before placement; if they differ, the first point is written again so
  // the contour is closed.
  if (!TM2dQueryer::IsEqual_TFPoint(pts[aFrom], pts[aTo]))
    W.Line(lumitra::Format("OS %s %s", OdbLen(first.X).c_str(), OdbLen(first.Y).c_str()));
  W.Line("OE");
}

void TOdbFeaturesWriter::WriteOdbPathLines(TVectObject& aObj, TVectSymbol& aSymb, const char* aPol) {
  TConstFPoints& pts = Points();
  TDynIslandHoles flags;
  TDynIntegers starts;
  int32_t total = 0;
  if (!TVectShapeDecoder::TVectSymbolToPolyLines(aSymb, uInch, pts, flags, starts, total, 0, nullptr, false, FCam,
                                                 FCam ? &FStep : nullptr, FCam ? &FLyr : nullptr, true))
    return;
  // With no starts, all points form one path from 0 to total - 1.
  const std::size_t n = starts.empty() ? 1 : starts.size();
  for (std::size_t k = 0; k < n; ++k) {
    const int32_t from = starts.empty() ? 0 : std::abs(starts[k]);
    // Example: starts {0, 4} and total 7 give segments 0-1, 1-2, 2-3 and 4-5, 5-6; no segment
    // joins 3 and 4.
    const int32_t to = k + 1 < starts.size() ? std::abs(starts[k + 1]) - 1 : total - 1;
    for (int32_t i = from; i < to && i + 1 < pts.Capacity(); ++i)
      WriteOdbLineRecord(ShapeOut(pts[i]), ShapeOut(pts[i + 1]), aObj, aSymb, aPol);
  }
}

// The elements are chained: each point of a polyline element is joined by a line to the previous
// point, which may be the last point or arc end of the element before.
void TOdbFeaturesWriter::WriteOdbMixPolyLine(TVectObject& aObj, TVectSymbol& aSymb, const char* aPol) {
  TFPoint last;
  bool haveLast = false;
  for (const TLineCurve* lc = aSymb.MixList().MixPoly.head(); lc; lc = lc->next) {
    switch (lc->lLineType) {
      case ltPolyLine: {
        const TLcPolyLine& pl = lc->PolyLine();
        // lPtNum is clamped to the points stored, so a count above the list's size reads no
        // further than the list.
        const int32_t cnt = std::clamp<int32_t>(pl.lPtNum, 0, static_cast<int32_t>(pl.lPoints.size()));
        for (int32_t i = 0; i < cnt; ++i) {
          const TFPoint q = ShapeOut(pl.lPoints[static_cast<std::size_t>(i)]);
          if (haveLast) WriteOdbLineRecord(last, q, aObj, aSymb, aPol);
          last = q;
          haveLast = true;
        }
        break;
      }
      case ltArc: {
        const TLcArc& a = lc->Arc();
        const TFPoint e = ShapeOut(a.lArcEXY);
        // An arc is written on its own ends and not joined to the previous point; its end becomes
        // the point the next polyline joins from.
        WriteOdbArcRecord(ShapeOut(a.lArcSXY), e, ShapeOut(a.lArcCXY), (a.lArcOrient == oCW) != ShapeMirrors(), aObj,
                          aSymb, aPol);
        last = e;
        haveLast = true;
        break;
      }
      // Bezier elements write nothing and leave the last point unchanged, so the next polyline
      // joins across them.
      case ltBzCurve:
        break;
    }
  }
}

void TOdbFeaturesWriter::WriteOdbMixPolygon(TVectObject& aObj, TVectSymbol& aSymb, const char* aPol) {
  // One surface whose single contour is written by WriteOdbLineCurveContour through the same
  // placement and mirror as the other symbol geometry.
  W.Line(lumitra::Format("S %s %d%s", aPol, aObj.objDCode, OdbFeatureAttributesText(aObj).c_str()));
  WriteOdbLineCurveContour(
      W, aSymb.MixList().MixPoly, aSymb.srIslandHole == ihIsland ? "I" : "H",
      [this](const TFPoint& q) { return ShapeOut(q); }, ShapeMirrors(), false);
  // The contour and the surface are closed here.
  W.Lines({"OE", "SE"});
}

}  // namespace lumitra::odb

// ---------------------------------------------------------------- the two files

bool TVectOdbManager::WriteObjExtInfos(const std::string& fn, TVectLayer& aLayer) {
  // Returns false and creates no file when no object needs an entry.
  if (!NeedsObjExtInfos(aLayer)) return false;
  odb::CreateOdbFolder(lumitra::ExtractFilePath(fn));
  Log(lumitra::Format("   %s %s ...", "Save", fn.c_str()));
  odb::TOdbTextWriter w(fn);
  w.Lines({"#", "#Units", "#U", "#U INCH", "", "#", "#Feature Extend Info", "#", ""});
  int32_t n = 0;
  ForEachObject(aLayer, [&](TVectObject& o) {
    // Each object, deleted ones and ones of types written no line included, takes its visiting
    // index; the features file's .objextinfo attribute writes this number, so the links follow the
    // numbering done here.
    o.objDummy = n;
    switch (o.ObjType) {
      case otShape: {
        const lumitra::TObjShape& s = o.Shape();
        std::string line = lumitra::Format("%s %d %d;", ObjExtInfoKindLetters[otShape], n, o.objExtInfo.oeNet);
        // Each optional entry ends with a blank; the scale is written only when it is not zero,
        // with four decimals.
        if (!IsZeroPoint(s.oScaleXY)) line += lumitra::Format("Scl,%.*f,%.*f ", 4, s.oScaleXY.X, 4, s.oScaleXY.Y);
        if (s.oPinNo > 0)
          line += lumitra::Format("Pn,%d Grd,%.*f,%.*f ", s.oPinNo, 4, OdbLengthToInch(aLayer.LyrDataUnit, s.oGXY.X), 4,
                                  OdbLengthToInch(aLayer.LyrDataUnit, s.oGXY.Y));
        w.Line(line);
        break;
      }
      case otLine:
      case otArc:
        w.Line(lumitra::Format("%s %d %d", ObjExtInfoKindLetters[o.ObjType], n, o.objExtInfo.oeNet));
        break;
    }
    ++n;
  });
  w.Close();
  return true;
}

void TVectOdbManager::WriteOdbFeaturesFile(const std::string& fn, TVectLayer& aLayer, int32_t aStep, int32_t aLyr) {
  // The copy has inch as its unit, so the recursive call goes past this branch and writes the
  // file.
  if (aLayer.LyrDataUnit != uInch) {
    // The file is in inch: a layer of another unit is written through a
    // copy converted to inch (coordinates, symbols, texts and placements);
    // the copy keeps the objects' numbers and the symbols' states.
    TVectLayer inch = aLayer;
    TVectManager::ChangeDataUnit_TVectLayer(inch, uInch);
    inch.LyrDataUnit = uInch;
    WriteOdbFeaturesFile(fn, inch, aStep, aLyr);
    return;
  }
  // The table numbers live for this file only, also when a write fails.
  const auto resetNumbers = [&aLayer]() {
    for (TVectSymbol& s : aLayer.LyrVectSymbols) s.Dummy = -1;
  };
  // The destructor clears the numbers on every exit from this point on, returns and exceptions
  // alike.
  struct TReset {
    const decltype(resetNumbers)& F;
    ~TReset() { F(); }
  } reset{resetNumbers};
  // Cleared first too, so a symbol skipped below keeps -1 and no number from an earlier file
  // survives.
  resetNumbers();
  odb::CreateOdbFolder(lumitra::ExtractFilePath(fn));
  Log(lumitra::Format("   %s %s ...", "Save", fn.c_str()));
  odb::TOdbTextWriter w(fn);
  w.Lines({"#", "#Units", "#U", "#U INCH", "", "#", "#Feature symbol names", "#"});

  TDynVectSymbols table;
  lumitra::TServiceRef<TVectManager> vect;
  // Each used symbol that is not hidden gets a table number; a symbol that is an ODB symbol itself
  // enters as it is, otherwise the pen IsOdbSymbol fills in is entered when it has a kind.
  for (TVectSymbol& s : aLayer.LyrVectSymbols) {
    if (!s.srStates.Contains(ssUsed) || s.srStates.Contains(ssHide)) continue;
    TVectSymbol pen;
    const TVectSymbol* candidate = nullptr;
    if (IsOdbSymbol(s, pen)) candidate = &s;
    else if (pen.srSymbTp != stNone) candidate = &pen;
    if (!candidate) continue;
    int32_t id = -1;
    // An equal entry already in the table is reused, so several layer symbols can share one
    // number.
    if (!TVectQueryer::Exists_TVectSymbol(table, *candidate, id)) vect->Add_TDynVectSymbols(table, *candidate, &id);
    s.Dummy = id;
  }
  for (std::size_t i = 0; i < table.size(); ++i) {
    std::string name;
    // A symbol whose name cannot be made is logged and gets no "$" line, while its number stays on
    // its objects.
    if (SymbolToOdbSymbolName(table[i], name, uInch, uInch)) {
      w.Line(lumitra::Format("$%d %s", static_cast<int32_t>(i), name.c_str()));
    } else if (table[i].srName) {
      Log(lumitra::Format("   SymbToStr(%d-%s) %s", static_cast<int32_t>(i), table[i].srName->c_str(), "Fail"));
    }
  }

  w.Lines({"", "#", "#Feature attribute names", "#"});
  // Every name is written once, under the number it was read with; a name
  // that comes again (".objextinfo" of a job read back included) is taken
  // as its first entry, and a number given to two names moves the second
  // to a free number. The objects' attributes follow the numbers written.
  int32_t next = 0;
  // Numbers handed to renumbered names start one above the highest sequence.
  for (const TAttributeName& a : aLayer.LyrAttributeNames) next = std::max(next, a.anSequence + 1);
  std::map<int32_t, int32_t> numbers;
  std::map<std::string, int32_t> byName;
  std::set<int32_t> used;
  // Example: "A" with sequence 0, "B" with sequence 0 and "a" with sequence 2, so next starts at
  // 3: "A" is written as @0, "B" moves to @3, and "a" writes nothing and maps 2 to 0.
  for (const TAttributeName& a : aLayer.LyrAttributeNames) {
    const std::string key = lumitra::LowerCaseAscii(a.anName);
    if (const auto have = byName.find(key); have != byName.end()) {
      // emplace keeps the first mapping, so of two names with one sequence the first decides where
      // that number goes.
      numbers.emplace(a.anSequence, have->second);
      continue;
    }
    // A negative sequence also takes the next free number.
    const int32_t no = a.anSequence >= 0 && used.insert(a.anSequence).second ? a.anSequence : next++;
    used.insert(no);
    byName.emplace(key, no);
    numbers.emplace(a.anSequence, no);
    w.Line(lumitra::Format("@%d %s", no, a.anName.c_str()));
  }
  // When no ".objextinfo" name exists, it takes next, a number above all numbers written;
  // otherwise the existing name's number is used and nothing is written.
  int32_t objExtInfo = next;
  if (const auto have = byName.find(".objextinfo"); have != byName.end())
    objExtInfo = have->second;
  else
    w.Line(lumitra::Format("@%d %s", objExtInfo, ".objextinfo"));
  w.Lines({"", "#", "#Feature attribute text strings", "#"});
  // Text strings keep their own sequence numbers without renumbering.
  for (const TAttributeText& t : aLayer.LyrAttributeTexts)
    w.Line(lumitra::Format("&%d %s", t.atSequence, t.atText.c_str()));
  w.Lines({"", "#", "#Layer features", "#"});

  // The camera is used only with a step number of zero or more.
  const TVectCam* cam = aStep >= 0 ? FSaveCam : nullptr;
  // The attribute map is moved into the writer, which uses it for the objects' attribute numbers.
  odb::TOdbFeaturesWriter features(w, aLayer, cam, aStep, aLyr, objExtInfo, std::move(numbers));
  features.WriteOdbLayerFeatures();
  w.Close();
}
