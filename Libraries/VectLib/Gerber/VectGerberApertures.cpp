// The aperture table of the RS-274X writer: building it from a layer's
// objects, numbering it, looking up an object's D-code and writing the
// "%ADD" definitions.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "Format.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dStepRepeater.h"
#include "M2dUnitSwitcher.h"
#include "VectGerberManager.h"
#include "VectGerberPlainFlash.h"
#include "VectGerberWriter.h"
#include "VectQueryer.h"
#include "VectSymbolFields.h"

namespace {

using Q = TM2dQueryer;
using lumitra::StrokeDiameter;

// The thinnest stroke the system draws.
constexpr double ThinnestStrokeInch = 0.0001;

// Compares within the queryer's tolerance, so tiny rounding residues count as zero.
bool IsZero(double v) { return Q::IsEqual_Double(v, 0.0); }

// Round when the Y radius is zero or equal to X. For example, RadX 0.5 with RadY 0 is round, with
// diameter 1.0.
bool IsRoundEllipse(const TVectSymbol& s) {
  const lumitra::TSymbEllipse& e = s.Ellipse();
  return IsZero(e.ellipseRadY) || Q::IsEqual_Double(e.ellipseRadY, e.ellipseRadX);
}

// The centre of the centred shapes that standard apertures describe; false
// for the other types.
bool ApertureCentre(const TVectSymbol& s, TFPoint& c) {
  // Only these types store an explicit centre. Every other type is treated as having none and
  // never gets a standard aperture through CentredAtOrigin.
  switch (s.srSymbTp) {
    case stPoint:
      c = s.Point().ptXY;
      return true;
    case stNSidePolygon:
      c = s.NSide().npCXY;
      return true;
    case stRect:
      c = s.Rect().rectCXY;
      return true;
    case stSqrDonut:
    case stRndDonut:
      c = s.Donut().donutCXY;
      return true;
    case stEllipse:
    case stOval:
      c = s.Ellipse().ellipseCXY;
      return true;
    case stOdbDrillHole:
      c = s.OdbDrillHole().odbHoleCXY;
      return true;
    default:
      return false;
  }
}

// A standard aperture is centred on the flash point, so only a shape centred
// on its symbol's origin has one.
bool CentredAtOrigin(const TVectSymbol& s) {
  // Both coordinates must be zero within tolerance, so a shape offset by any amount from its
  // symbol origin is refused.
  TFPoint c;
  return ApertureCentre(s, c) && IsZero(c.X) && IsZero(c.Y);
}

// The aperture kind and up to four modifiers in the order the "%ADD" line writes them. Unused
// values stay 0, and trailing zeros are dropped when written.
struct TStandardForm {
  TGbrDcodeType Kind = gtNone;
  double V1 = 0.0, V2 = 0.0, V3 = 0.0, V4 = 0.0;
};

// The hole a surface's second child cuts: a rectangle (its sizes) or a round
// ellipse (its diameter, 0).
bool SurfaceHole(const TVectSymbol& h, double& hx, double& hy) {
  // A rectangle hole must be unrotated. A round hole reports hy as 0, which callers use to tell
  // round holes from rectangular ones.
  if (!CentredAtOrigin(h)) return false;
  if (h.srSymbTp == stRect && IsZero(h.srDeg)) {
    hx = 2.0 * h.Rect().rectRadX;
    hy = 2.0 * h.Rect().rectRadY;
    return true;
  }
  if (h.srSymbTp == stEllipse && IsRoundEllipse(h)) {
    hx = 2.0 * h.Ellipse().ellipseRadX;
    hy = 0.0;
    return true;
  }
  return false;
}

// The standard aperture of a symbol placed without rotation or mirror.
bool StandardForm(const TVectSymbol& s, bool aTransparent, TStandardForm& f) {
  // Reset first so a false result leaves Kind at gtNone and all values 0.
  f = TStandardForm();
  switch (s.srSymbTp) {
    case stNSidePolygon:
      // Only 3 to 12 sides are accepted. The side count travels as a double in V2.
      if (s.NSide().npSideNum < 3 || s.NSide().npSideNum > 12 || !CentredAtOrigin(s)) return false;
      f = {gtStdNPolygon, 2.0 * s.NSide().npRad, static_cast<double>(s.NSide().npSideNum), 0.0, 0.0};
      return true;
    case stRect:
      if (!CentredAtOrigin(s)) return false;
      f = {gtStdRect, 2.0 * s.Rect().rectRadX, 2.0 * s.Rect().rectRadY, 0.0, 0.0};
      return true;
    case stSqrDonut: {
      // With transparent symbols, donuts get no standard form. A square donut becomes a rectangle
      // with a square hole: outer radius 1 and inner radius 0.4 give 2 x 2 with a 0.8 x 0.8 hole.
      if (aTransparent || !CentredAtOrigin(s)) return false;
      const double o = 2.0 * s.Donut().donutOutRad, i = 2.0 * s.Donut().donutInnRad;
      f = {gtStdRect, o, o, i, i};
      return true;
    }
    case stRndDonut:
      if (aTransparent || !CentredAtOrigin(s)) return false;
      // A round donut becomes a circle of the outer diameter with a round hole of the inner
      // diameter.
      f = {gtStdCircle, 2.0 * s.Donut().donutOutRad, 2.0 * s.Donut().donutInnRad, 0.0, 0.0};
      return true;
    case stEllipse:
      // An ellipse that is not round is no obround: it has no standard form.
      if (!CentredAtOrigin(s) || !IsRoundEllipse(s)) return false;
      f = {gtStdCircle, 2.0 * s.Ellipse().ellipseRadX, 0.0, 0.0, 0.0};
      return true;
    case stPoint:
      if (!CentredAtOrigin(s)) return false;
      f = {gtStdCircle, 2.0 * s.Point().ptRad, 0.0, 0.0, 0.0};
      return true;
    case stOval:
      if (!CentredAtOrigin(s)) return false;
      f = {gtStdOval, 2.0 * s.Ellipse().ellipseRadX, 2.0 * s.Ellipse().ellipseRadY, 0.0, 0.0};
      return true;
    case stOdbDrillHole:
      if (!CentredAtOrigin(s)) return false;
      // The drill hole already stores a diameter, so it is not doubled.
      f = {gtStdCircle, s.OdbDrillHole().odbHoleDia, 0.0, 0.0, 0.0};
      return true;
    case stIslandHoleSurface: {
      // An island and the hole inside it, both centred on the origin: the
      // first child must be the island, else the aperture would turn the
      // shape inside out.
      const lumitra::TVectSymbolList& kids = s.Group().SymbolGrp;
      // Exactly two children are required: an island and one hole.
      if (kids.Count() != 2) return false;
      const TVectSymbol& outer = *kids.head();
      // The hole is taken as the island's successor in the list.
      const TVectSymbol& hole = *outer.next;
      if (outer.srIslandHole != ihIsland || hole.srIslandHole != ihHole) return false;
      double hx = 0.0, hy = 0.0;
      if (!SurfaceHole(hole, hx, hy) || !CentredAtOrigin(outer)) return false;
      if (outer.srSymbTp == stRect && IsZero(outer.srDeg)) {
        f = {gtStdRect, 2.0 * outer.Rect().rectRadX, 2.0 * outer.Rect().rectRadY, hx, hy};
        return true;
      }
      if (outer.srSymbTp == stEllipse && IsRoundEllipse(outer)) {
        // A circle's hole sizes follow its diameter in V2 and V3. A round hole leaves V3 at 0.
        f = {gtStdCircle, 2.0 * outer.Ellipse().ellipseRadX, hx, hy, 0.0};
        return true;
      }
      if (outer.srSymbTp == stOval && IsZero(outer.srDeg)) {
        f = {gtStdOval, 2.0 * outer.Ellipse().ellipseRadX, 2.0 * outer.Ellipse().ellipseRadY, hx, hy};
        return true;
      }
      // A regular polygon takes a round hole only; its own turn is the
      // aperture's rotation.
      if (outer.srSymbTp == stNSidePolygon && outer.NSide().npSideNum >= 3 && outer.NSide().npSideNum <= 12 &&
          IsZero(hy)) {
        double rot = outer.srDeg;
        TM2dManager::RegularDegree_Double(rot);
        f = {gtStdNPolygon, 2.0 * outer.NSide().npRad, static_cast<double>(outer.NSide().npSideNum), rot, hx};
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// Round shapes get a circle whatever they are placed with.
bool IsRoundShape(const TVectSymbol& s, bool aTransparent) {
  // Round shapes look the same under any turn or mirror, so they can use a standard circle
  // whatever variant they are placed with.
  switch (s.srSymbTp) {
    case stPoint:
    case stOdbDrillHole:
      return CentredAtOrigin(s);
    case stRndDonut:
      return !aTransparent && CentredAtOrigin(s);
    case stEllipse:
      return IsRoundEllipse(s) && CentredAtOrigin(s);
    default:
      return false;
  }
}

// Angles compared on the circle: 359.99999999999 and 0 are the same turn.
bool SameAngle(double a, double b) {
  // Example: a = 359.99999999999 and b = 0 give d = 359.99999999999, which exceeds 180 and becomes
  // about -1e-11, so the angles are equal. Whereas a = -190 and b = 0 give d = -190, which becomes
  // 170, so they are not equal.
  double d = std::fmod(a - b, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return IsZero(d);
}

}  // namespace

namespace lumitra {

bool GerberCentredAtOrigin(const TVectSymbol& aSymb) { return CentredAtOrigin(aSymb); }

bool GerberSameAngle(double a, double b) { return SameAngle(a, b); }

// The mirror flag is written 1 or 0: an aperture name may hold letters,
// digits, '_', '.' and '$' only, so the flag's stored -1 cannot be used.
std::string GerberVariantName(const std::string& aMacro, const TStepRepeat& aVariant) {
  // Rotation is stored in hundredths of a degree. Macro "M_3_", mirrored and turned 90.5, gives
  // "M_3__M1A9050".
  return Format("%s_M%dA%d", aMacro.c_str(), aVariant.srMirrorX ? 1 : 0, RoundToInt32(aVariant.srCcwRotDeg * 100.0));
}

std::string GerberAngleText(double aDeg) {
  // Trailing zeros and a bare point are stripped: 45.5 gives "45.5", and 90 gives "90." then "90".
  // A tiny negative such as -0.0000001 prints as "-0.000000", shrinks to "-0" and is written "0".
  std::string t = Format("%.6f", aDeg);
  while (!t.empty() && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == '.') t.pop_back();
  return t == "-0" ? "0" : t;
}

// Exposes StandardForm's result as a kind plus a fixed four-value array for code outside this
// file.
bool GerberStandardForm(const TVectSymbol& aSymb, bool aTransparent, TGbrDcodeType& aKind, double (&aValues)[4]) {
  TStandardForm f;
  if (!StandardForm(aSymb, aTransparent, f)) return false;
  aKind = f.Kind;
  aValues[0] = f.V1;
  aValues[1] = f.V2;
  aValues[2] = f.V3;
  aValues[3] = f.V4;
  return true;
}

}  // namespace lumitra

// ---------------------------------------------------------------- public table operations

void TVectGerberManager::AddToDCodeTable_Standard(TDCodeTable* aDCodeTable, int32_t& aTableID,
                                                  TGbrDcodeType aDCodeTp, double aValue1, double aValue2,
                                                  double aValue3, double aValue4) {
  // A caller must pass aTableID below 0 to add. An id already set returns at once, so an entry
  // once assigned is kept. Only the four standard kinds go on.
  if (aTableID >= 0 || !aDCodeTable) return;
  switch (aDCodeTp) {
    case gtStdCircle:
    case gtStdRect:
    case gtStdOval:
    case gtStdNPolygon:
      break;
    case gtNone:
    case gtMacro:
      return;
  }
  // Side counts are rounded half to even so that, for example, 5.9999 becomes 6 and the exact
  // comparison below can match.
  if (aDCodeTp == gtStdNPolygon) aValue2 = lumitra::RoundHalfEven(aValue2);
  // Linear search for an entry of the same kind and values. Circles compare three values, and the
  // other kinds compare all four.
  for (std::size_t i = 0; i < aDCodeTable->size(); ++i) {
    const TDCodeTableEntry& e = (*aDCodeTable)[i];
    if (e.kind != aDCodeTp) continue;
    bool same = false;
    switch (aDCodeTp) {
      case gtStdCircle:
        same = Q::IsEqual_Double(e.value1, aValue1) && Q::IsEqual_Double(e.value2, aValue2) &&
               Q::IsEqual_Double(e.value3, aValue3);
        break;
      case gtStdRect:
      case gtStdOval:
        same = Q::IsEqual_Double(e.value1, aValue1) && Q::IsEqual_Double(e.value2, aValue2) &&
               Q::IsEqual_Double(e.value3, aValue3) && Q::IsEqual_Double(e.value4, aValue4);
        break;
      case gtStdNPolygon:
        same = Q::IsEqual_Double(e.value1, aValue1) && e.value2 == aValue2 && Q::IsEqual_Double(e.value3, aValue3) &&
               Q::IsEqual_Double(e.value4, aValue4);
        break;
      case gtNone:
      case gtMacro:
        break;
    }
    if (same) {
      aTableID = static_cast<int32_t>(i);
      return;
    }
  }
  // No equal entry was found, so a new one is appended and its index returned.
  TDCodeTableEntry e;
  e.kind = aDCodeTp;
  e.value1 = aValue1;
  e.value2 = aValue2;
  e.value3 = aValue3;
  e.value4 = aValue4;
  aDCodeTable->push_back(std::move(e));
  aTableID = static_cast<int32_t>(aDCodeTable->size() - 1);
}

void TVectGerberManager::AddToDCodeTable_Macro(TDCodeTable* aDCodeTable, int32_t& aTableID, TVectSymbol* pSymb,
                                               int32_t aStep, int32_t aLyr, const TStepRepeat* pSymbStpRpt) {
  // Macros are matched by symbol address, not by shape, so two equal symbols still get separate
  // entries.
  aTableID = -1;
  if (!aDCodeTable || !pSymb) return;
  for (std::size_t i = 0; i < aDCodeTable->size(); ++i) {
    const TDCodeTableEntry& e = (*aDCodeTable)[i];
    if (e.kind == gtMacro && e.symbol == pSymb) {
      aTableID = static_cast<int32_t>(i);
      break;
    }
  }
  if (aTableID < 0) {
    TDCodeTableEntry e;
    e.kind = gtMacro;
    e.symbol = pSymb;
    e.step = aStep;
    e.layer = aLyr;
    aDCodeTable->push_back(std::move(e));
    aTableID = static_cast<int32_t>(aDCodeTable->size() - 1);
  }
  // Each distinct placement is recorded once per macro entry. Equal variants are dropped.
  if (!pSymbStpRpt) return;
  TDynStepRepeats& variants = (*aDCodeTable)[static_cast<std::size_t>(aTableID)].variants;
  for (const TStepRepeat& v : variants)
    if (Q::IsEqual_TStepRepeat(v, *pSymbStpRpt)) return;
  variants.push_back(*pSymbStpRpt);
}

// Numbers run consecutively, and a macro's variants take the numbers right after its base, stored
// in srNX. Starting at 10, a table of circle, macro with two variants, and rect gives 10, 11, 12,
// 13, 14, with allDCodeNum set to 5.
void TVectGerberManager::AssignDCodeNo(TDCodeTable* aDCodeTable, int32_t& allDCodeNum, int32_t aStartDCode) {
  allDCodeNum = 0;
  if (!aDCodeTable) return;
  int32_t next = aStartDCode;
  for (TDCodeTableEntry& e : *aDCodeTable) {
    e.DCode = next++;
    if (e.kind == gtMacro)
      for (TStepRepeat& v : e.variants) v.srNX = next++;
  }
  allDCodeNum = next - aStartDCode;
}

void TVectGerberManager::ClearDCodeTable(TDCodeTable* aDCodeTable) {
  // Swapping with an empty table frees the storage as well as the entries.
  if (aDCodeTable) TDCodeTable().swap(*aDCodeTable);
}

// ---------------------------------------------------------------- building the table

namespace lumitra {

// The layer is walked in its own step, then in each child step with the child's placement passed
// down.
void TGerberJobWriter::BuildDCodeTable(int32_t aStep, int32_t aLyr, const TDynExpandStepRepeats* pChilds) {
  WalkLayerForTable(aStep, aLyr, nullptr);
  if (!pChilds) return;
  for (const TExpandStepRepeat& child : *pChilds) WalkLayerForTable(child.exStepID, aLyr, &child.exStepRepeat);
}

void TGerberJobWriter::WalkLayerForTable(int32_t aStep, int32_t aLyr, const TStepRepeat* pChild) {
  // Out-of-range step or layer indices add nothing.
  if (aStep < 0 || static_cast<std::size_t>(aStep) >= FCam.CamSteps.size()) return;
  TVectStep& step = FCam.CamSteps[static_cast<std::size_t>(aStep)];
  if (aLyr < 0 || static_cast<std::size_t>(aLyr) >= step.StepLayers.size()) return;
  TVectLayer& layer = step.StepLayers[static_cast<std::size_t>(aLyr)];
  // Objects whose symbol id is out of range, and symbols that are hidden or not marked used, get
  // no table entry.
  auto walk = [&](const TLayerBlock& block, const TStepRepeat* pBlock) {
    for (const TBooleanLayer& bl : block.lbBooleanLayers)
      for (const TVectObject& obj : bl.BLyrObjects) {
        if (obj.objVectSymbId < 0 || static_cast<std::size_t>(obj.objVectSymbId) >= layer.LyrVectSymbols.size())
          continue;
        TVectSymbol& symb = layer.LyrVectSymbols[static_cast<std::size_t>(obj.objVectSymbId)];
        if (symb.srStates.Contains(ssHide) || !symb.srStates.Contains(ssUsed)) continue;
        AddObjectToTable(const_cast<TVectObject&>(obj), symb, aStep, aLyr, pBlock);
      }
  };
  for (const TLayerBlock& block : layer.LyrBlocks) {
    // A block without step-and-repeats is walked once with the child's placement, or with none for
    // the top step.
    if (block.lbStepRepeats.empty()) {
      walk(block, pChild);
      continue;
    }
    for (const TStepRepeat& r : block.lbStepRepeats) {
      if (pChild) {
        // Each repeat is combined with the child's placement so the variant reflects both.
        const TStepRepeat placed = TM2dStepRepeater::MergeTwoStepRepeats(r, *pChild);
        walk(block, &placed);
      } else {
        walk(block, &r);
      }
    }
  }
}

// Caches one table id per symbol and stroke kind. Equal sizes from different symbols still share
// an entry through the value search of AddToDCodeTable_Standard.
int32_t TGerberJobWriter::StrokeEntry(std::map<const TVectSymbol*, int32_t>& aEntries, const TVectSymbol& aSymb,
                                        TGbrDcodeType aKind, double aValue1, double aValue2) {
  const auto found = aEntries.find(&aSymb);
  if (found != aEntries.end()) return found->second;
  int32_t id = -1;
  TVectGerberManager::AddToDCodeTable_Standard(&FTable, id, aKind, aValue1, aValue2, 0.0, 0.0);
  aEntries.emplace(&aSymb, id);
  return id;
}

void TGerberJobWriter::AddObjectToTable(TVectObject& aObj, TVectSymbol& aSymb, int32_t aStep, int32_t aLyr,
                                          const TStepRepeat* pBlock) {
  // The hairline width converted into the job's data unit. Strokes thinner than this are widened
  // to it.
  const double thinnest = InchToData(ThinnestStrokeInch);
  switch (aObj.ObjType) {
    case otLine:
      // A rectangle stroke gets a rectangle of its full sizes. Any other stroke gets a circle at
      // least as wide as the hairline.
      if (aSymb.srSymbTp == stRect)
        StrokeEntry(FLineEntries, aSymb, gtStdRect, 2.0 * aSymb.Rect().rectRadX, 2.0 * aSymb.Rect().rectRadY);
      else
        StrokeEntry(FLineEntries, aSymb, gtStdCircle, std::max(StrokeDiameter(aSymb), thinnest), 0.0);
      return;
    case otArc:
      StrokeEntry(FArcEntries, aSymb, gtStdCircle, std::max(StrokeDiameter(aSymb), thinnest), 0.0);
      return;
    case otShape: {
      // A flash written as its members needs no aperture of its own; its
      // strokes of no width are drawn with the thinnest circle.
      if (GerberFlashExpanded(aObj, aSymb)) {
        // One hairline entry serves the whole table. It is created only once, on the first
        // expanded flash that draws hairlines.
        if (GerberDrawsHairline(aSymb) && FHairlineEntry < 0)
          TVectGerberManager::AddToDCodeTable_Standard(&FTable, FHairlineEntry, gtStdCircle, thinnest, 0.0, 0.0, 0.0);
        return;
      }
      // The turn and mirror the symbol is drawn with: its own rotation
      // first, then the object's placement, then the block's.
      TStepRepeat v = aObj.objStepRepeat;
      if (!IsZero(aSymb.srDeg)) {
        TStepRepeat own = IdentityStepRepeat;
        own.srCcwRotDeg = aSymb.srDeg;
        v = TM2dStepRepeater::MergeTwoStepRepeats(own, v);
      }
      v = TM2dStepRepeater::MergeTwoStepRepeats(v, pBlock ? *pBlock : IdentityStepRepeat);
      // Datum and shift are cleared so that only turn and mirror distinguish variants when they
      // are compared.
      v.srDatumnXY = TFPoint{};
      v.srShiftXY = TFPoint{};
      ClassifyShape(aSymb, aStep, aLyr, v);
      return;
    }
  }
}

void TGerberJobWriter::ClassifyShape(TVectSymbol& aSymb, int32_t aStep, int32_t aLyr, const TStepRepeat& aVariant) {
  const bool transparent = FGerber.PolygonBooleanTransparentSymbols();
  // Identity means no turn, modulo 360, and no mirror.
  const bool identity = SameAngle(aVariant.srCcwRotDeg, 0.0) && !aVariant.srMirrorX;
  auto addMacro = [&] {
    // A round shape centred on its origin looks the same in every variant, so no variant is
    // recorded.
    const bool noVariant = identity || (GerberRoundTypes.Contains(aSymb.srSymbTp) && CentredAtOrigin(aSymb));
    // aSymb.Dummy holds the symbol's table index. AddToDCodeTable_Macro overwrites it.
    TVectGerberManager::AddToDCodeTable_Macro(&FTable, aSymb.Dummy, &aSymb, aStep, aLyr,
                                              noVariant ? nullptr : &aVariant);
  };
  auto addStandard = [&](const TStandardForm& f) {
    // AddToDCodeTable_Standard returns at once when Dummy is already 0 or more, so a symbol that
    // already has an entry keeps it.
    TVectGerberManager::AddToDCodeTable_Standard(&FTable, aSymb.Dummy, f.Kind, f.V1, f.V2, f.V3, f.V4);
  };
  TStandardForm form;
  const TVectSymbolType t = aSymb.srSymbTp;
  // Region types are drawn as regions and need no aperture.
  if (GerberRegionTypes.Contains(t)) return;
  // A path type gets a circle of its line width, widened to the hairline. A negative width makes
  // it a macro instead. Text takes its width from its font.
  if (GerberPathTypes.Contains(t)) {
    double width = aSymb.srLineWidth;
    if (t == stText)
      TVectQueryer::GetTextLineWidth(&FCam, aSymb, aSymb.Text().pOdbFont, width, FDataUnit);
    if (width < 0.0) {
      addMacro();
    } else {
      form.Kind = gtStdCircle;
      form.V1 = std::max(width, InchToData(ThinnestStrokeInch));
      addStandard(form);
    }
    return;
  }
  // A regular polygon, holed or not, turned by its own rotation only: the
  // standard polygon's rotation takes the turn.
  if ((t == stNSidePolygon || t == stIslandHoleSurface) && !identity && !aVariant.srMirrorX &&
      SameAngle(aVariant.srCcwRotDeg, aSymb.srDeg) && StandardForm(aSymb, transparent, form) &&
      form.Kind == gtStdNPolygon) {
    form.V3 += aSymb.srDeg;
    TM2dManager::RegularDegree_Double(form.V3);
    addStandard(form);
    return;
  }
  if (GerberFlashTypes.Contains(t)) {
    // A flash type uses its standard form when it is round or placed without turn or mirror.
    // Otherwise, or when it has no standard form, it becomes a macro.
    if ((IsRoundShape(aSymb, transparent) || identity) && StandardForm(aSymb, transparent, form))
      addStandard(form);
    else
      addMacro();
    return;
  }
  if (GerberGroupTypes.Contains(t)) {
    // A group type placed with turn or mirror becomes a macro only when the writer's
    // grouped-symbols option is on. Otherwise it gets no entry.
    if (identity && StandardForm(aSymb, transparent, form))
      addStandard(form);
    else if (FGerber.OutputGroupedSymbosAsMacro())
      addMacro();
    return;
  }
  addMacro();
}

int32_t TGerberJobWriter::NumberDCodeTable() {
  int32_t count = 0;
  // D-codes start at 10, and the returned count includes variant numbers.
  TVectGerberManager::AssignDCodeNo(&FTable, count, 10);
  return count;
}

// ---------------------------------------------------------------- D-code of an object

int32_t TGerberJobWriter::ObjectDCode(const TVectObject& aObj, const TVectSymbol& aSymb) const {
  // An id outside the table gives -1.
  auto entryCode = [&](int32_t id) {
    return id >= 0 && static_cast<std::size_t>(id) < FTable.size() ? FTable[static_cast<std::size_t>(id)].DCode : -1;
  };
  switch (aObj.ObjType) {
    case otLine: {
      const auto it = FLineEntries.find(&aSymb);
      // Lines and arcs are found through their per-symbol maps. A symbol that was never added
      // gives -1.
      return it == FLineEntries.end() ? -1 : entryCode(it->second);
    }
    case otArc: {
      const auto it = FArcEntries.find(&aSymb);
      return it == FArcEntries.end() ? -1 : entryCode(it->second);
    }
    case otShape:
      break;
  }
  // Shapes use the index stored in Dummy during table building.
  const int32_t id = aSymb.Dummy;
  if (id < 0 || static_cast<std::size_t>(id) >= FTable.size()) return -1;
  const TDCodeTableEntry& e = FTable[static_cast<std::size_t>(id)];
  // Without an active placer, or for a standard entry, the base D-code is used.
  if (!FPlacer.Active() || e.kind != gtMacro) return e.DCode;
  // The placer's rotation plus the symbol's own turn is matched against the variants. For example,
  // a placer at 90 and srDeg 30 look for a variant at 120 with the same mirror.
  double angle = FPlacer.Rotation() + aSymb.srDeg;
  TM2dManager::RegularDegree_Double(angle);
  const bool mirrored = FPlacer.Mirrored();
  for (const TStepRepeat& v : e.variants)
    if (SameAngle(v.srCcwRotDeg, angle) && v.srMirrorX == mirrored) return v.srNX;
  // No matching variant falls back to the base, which WriteApertureDefinitions always defines for
  // written macros.
  return e.DCode;
}

// ---------------------------------------------------------------- names and definitions

std::string TGerberJobWriter::MacroName(std::size_t aEntry) {
  // Entry 3 gives "M_3_".
  return Format("%s%s_%d_", "", "M", static_cast<int>(aEntry));
}

std::string TGerberJobWriter::VariantName(std::size_t aEntry, const TStepRepeat& aVariant) {
  return GerberVariantName(MacroName(aEntry), aVariant);
}

// A macro is defined only when its symbol is present, shown, used and still has a table index.
bool TGerberJobWriter::MacroEntryWritten(const TDCodeTableEntry& aEntry) const {
  const TVectSymbol* s = aEntry.symbol;
  return aEntry.kind == gtMacro && s && !s->srStates.Contains(ssHide) && s->srStates.Contains(ssUsed) &&
         s->Dummy >= 0;
}

void TGerberJobWriter::WriteApertureDefinitions() {
  // A file without an aperture definition (regions only) is taken for
  // RS-274D by other readers: it gets one, of the thinnest stroke, numbered
  // after the table (whose macros that draw nothing are not defined).
  bool anyDefined = false;
  // Starts at the first D-code and becomes one past the highest base or variant number in the
  // table.
  int32_t after = 10;
  for (std::size_t i = 0; i < FTable.size(); ++i) {
    const TDCodeTableEntry& e = FTable[i];
    const bool macro = e.kind == gtMacro;
    // A standard entry, or a written macro not flagged empty in FEmptyMacro, counts as a
    // definition. Entries beyond FEmptyMacro's size count as not empty.
    anyDefined = anyDefined || (e.kind != gtNone && !macro) ||
                 (macro && MacroEntryWritten(e) && !(i < FEmptyMacro.size() && FEmptyMacro[i]));
    after = std::max(after, e.DCode + 1);
    if (macro)
      for (const TStepRepeat& v : e.variants) after = std::max(after, v.srNX + 1);
  }
  // The fallback hairline aperture takes the number after the table so it cannot clash with a
  // table D-code.
  if (!anyDefined) FOut.Line(Format("%%ADD%dC,%s*%%", after, Size(InchToData(ThinnestStrokeInch)).c_str()));
  for (std::size_t i = 0; i < FTable.size(); ++i) {
    const TDCodeTableEntry& e = FTable[i];
    switch (e.kind) {
      case gtStdCircle: {
        // The diameter comes first. Hole X is added only when V2 is non-zero, and hole Y only when
        // V3 is non-zero as well.
        std::string mods = Size(e.value1);
        if (!IsZero(e.value2)) {
          mods += "X" + Size(e.value2);
          if (!IsZero(e.value3)) mods += "X" + Size(e.value3);
        }
        FOut.Line(Format("%%ADD%dC,%s*%%", e.DCode, mods.c_str()));
        break;
      }
      case gtStdRect:
      case gtStdOval: {
        std::string mods = Format("%sX%s", Size(e.value1).c_str(), Size(e.value2).c_str());
        // Width and height are always written. The hole sizes follow under the same rule as the
        // circle's.
        if (!IsZero(e.value3)) {
          mods += "X" + Size(e.value3);
          if (!IsZero(e.value4)) mods += "X" + Size(e.value4);
        }
        FOut.Line(Format(e.kind == gtStdRect ? "%%ADD%dR,%s*%%" : "%%ADD%dO,%s*%%", e.DCode, mods.c_str()));
        break;
      }
      case gtStdNPolygon: {
        // Diameter, integer side count and rotation are always written, the rotation as "0" when
        // unturned. The hole diameter is added only when non-zero.
        std::string mods = Format("%sX%dX%s", Size(e.value1).c_str(), static_cast<int>(e.value2),
                                  GerberAngleText(e.value3).c_str());
        if (!IsZero(e.value4)) mods += "X" + Size(e.value4);
        FOut.Line(Format("%%ADD%dP,%s*%%", e.DCode, mods.c_str()));
        break;
      }
      case gtMacro:
        // The base is defined for every written macro, turned symbols too,
        // so that an object whose placement matches no variant still selects
        // a defined aperture.
        if (!MacroEntryWritten(e) || (i < FEmptyMacro.size() && FEmptyMacro[i])) break;
        FOut.Line(Format("%%ADD%d%s*%%", e.DCode, MacroName(i).c_str()));
        // Each variant gets its own name and the number given to it in srNX.
        for (const TStepRepeat& v : e.variants) FOut.Line(Format("%%ADD%d%s*%%", v.srNX, VariantName(i, v).c_str()));
        break;
      case gtNone:
        break;
    }
  }
}

}  // namespace lumitra
