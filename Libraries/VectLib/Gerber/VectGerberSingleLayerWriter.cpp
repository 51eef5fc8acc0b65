// The single-layer RS-274X writer: one layer on its own, without job, step
// or child steps. Its apertures are numbered straight from the symbol table
// (a symbol's Dummy holds its D-code during the call), its aperture macros
// describe each symbol with the RS-274X primitives (the shared walk of
// VectGerberMacroPrimitives.h in the single-layer style), every block and boolean
// layer is named, and objects are flashed, drawn or filled as regions.
//
// The file is a product, so a write either completes or fails: a file that
// cannot be created or written, or a number that cannot be put into it,
// makes the call return false and an incomplete file is removed. Beyond
// that the writer keeps the file sound where a plain symbol-by-symbol
// translation would not:
//   - a line or arc is always drawn with a circle (or, for a line, a
//     rectangle) aperture defined in the file: a symbol whose own aperture
//     is a macro, has a hole or does not exist gets a circle of its stroke
//     width of its own;
//   - the last position follows the plotter: moves and regions update or
//     forget it, and each boolean layer starts without one, so an omitted
//     axis or an omitted flash never relies on a stale point;
//   - holes of regions and texts clear relative to their boolean layer and
//     the layer's polarity is restored after them;
//   - region contours are closed, outlines of fewer than three points are
//     not written, and outlines of many corners are split into pieces that
//     readers can hold;
//   - a turned rectangle or oval, which a standard aperture cannot turn, is
//     written as a region; primitives away from the macro origin are never
//     turned about it;
//   - a user symbol flashed turned or mirrored (by its object, its block or
//     both) is flashed with a variant of its macro for that turn and mirror,
//     defined after every other aperture, so that it is drawn as the symbol
//     itself rather than the box its outline cache holds;
//   - a flash of a stroke of no width, of a block holding one, or scaled,
//     which no aperture carries, is written as its members
//     (VectGerberPlainFlash.h).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Format.h"
#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dStepRepeater.h"
#include "M2dUnitSwitcher.h"
#include "MscMessageDefine.h"
#include "MscUtility.h"
#include "UserInteraction.h"
#include "VectGVariable.h"
#include "VectGerberMacroPrimitives.h"
#include "VectGerberManager.h"
#include "VectGerberPlainFlash.h"
#include "VectGerberWriter.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectSymbolLayerWalk.h"
#include "VectShapeDecoder.h"
#include "VectSymbolFields.h"

namespace {

using Q = TM2dQueryer;
using lumitra::Format;
using lumitra::GerberStrokedPathTypes;
using lumitra::TGerberPlacer;
using lumitra::TTextSink;
using lumitra::TFileWriteError;
using lumitra::TSymbolLayerCycleWatch;
using lumitra::TSymbolLayerEntry;

// Word-table entries of the log lines.
constexpr std::size_t VerbSave = 1;
constexpr std::size_t AdjectiveSuccess = 4;
constexpr std::size_t AdjectiveFail = 5;

constexpr int32_t NoAperture = -1;
constexpr int32_t RegionAperture = -9999;
constexpr int32_t FirstDCode = 10;
constexpr int64_t ProgressStride = 5000;
// The thinnest stroke the system draws.
constexpr double ThinnestStrokeInch = 0.0001;

TFPoint Plus(const TFPoint& a, const TFPoint& b) { return TFPoint{a.X + b.X, a.Y + b.Y}; }

bool IsZeroAngle(double aDeg) {
  TM2dManager::RegularDegree_Double(aDeg);
  return Q::IsEqual_Double(aDeg, 0.0) || Q::IsEqual_Double(aDeg, 360.0);
}

// A quarter turn (90 or 270 degrees) swaps the sides of a rectangle or an
// oval; a half turn changes nothing.
enum class TTurn { None, Quarter, Other };

TTurn TurnOf(double aDeg) {
  if (IsZeroAngle(aDeg) || IsZeroAngle(aDeg - 180.0)) return TTurn::None;
  if (IsZeroAngle(aDeg - 90.0) || IsZeroAngle(aDeg - 270.0)) return TTurn::Quarter;
  return TTurn::Other;
}

bool InSymbolLayer(const TVectSymbol& s) { return lumitra::ReferencedSymbolLayer(s.OutSymbolLayer()) != nullptr; }

// The modifiers of the standard aperture a holed symbol (an island with a
// hole in its middle) is written as, placed with the symbol's own turn: a
// circle with a round hole turns freely, a rectangle or obround by quarter
// turns (which swap its sides), a polygon by its rotation. False where no
// standard aperture describes the turned shape.
bool HoledStandardForm(const TVectSymbol& s, TGbrDcodeType& aKind, double (&v)[4]) {
  if (s.srSymbTp != stIslandHoleSurface || !lumitra::GerberStandardForm(s, false, aKind, v)) return false;
  switch (aKind) {
    case gtStdCircle:
      if (TurnOf(s.srDeg) == TTurn::None || Q::IsEqual_Double(v[2], 0.0)) return true;
      if (TurnOf(s.srDeg) != TTurn::Quarter) return false;
      std::swap(v[1], v[2]);
      return true;
    case gtStdRect:
    case gtStdOval:
      if (TurnOf(s.srDeg) == TTurn::Other) return false;
      if (TurnOf(s.srDeg) == TTurn::Quarter) {
        std::swap(v[0], v[1]);
        std::swap(v[2], v[3]);
      }
      return true;
    case gtStdNPolygon:
      v[2] += s.srDeg;
      TM2dManager::RegularDegree_Double(v[2]);
      return true;
    case gtNone:
    case gtMacro:
      break;
  }
  return false;
}

// Whether a symbol of the table is written as an aperture macro.
bool GetsMacro(const TVectSymbol& s) {
  switch (s.srSymbTp) {
    case stIslandHoleSurface: {
      TGbrDcodeType kind = gtNone;
      double v[4] = {};
      return !HoledStandardForm(s, kind, v);
    }
    case stText:
      return s.Text().txFontSource == fsOSFont;
    case stNSidePolygon:
      return s.NSide().npSideNum >= 13;
    case stDiamond:
      return !Q::IsEqual_Double(s.Rect().rectRadX, s.Rect().rectRadY);
    case stEllipse:
      return !Q::IsEqual_Double(s.Ellipse().ellipseRadY, 0.0) &&
             !Q::IsEqual_Double(s.Ellipse().ellipseRadY, s.Ellipse().ellipseRadX);
    case stOutSymbolLayer:
      return InSymbolLayer(s);
    case stNone:
    case stPoint:
    case stRect:
    case stRndDonut:
    case stOval:
    case stPolygon:
    case stMixPolyLine:
    case stMixPolygon:
    case stDummy1:
    case stBitmap:
      return false;
    default:
      return true;
  }
}

// A macro name: the symbol's name or its type's, "M" before a leading
// digit, the table index after it. Characters a macro name cannot hold
// become '_'.
std::string MacroName(const TVectSymbol& s, std::size_t aIndex) {
  std::string name = s.srName && !s.srName->empty() ? *s.srName : std::string("st") + VectSymbolTypeNames[s.srSymbTp];
  for (char& c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '_' && c != '.' && c != '$') c = '_';
  }
  const char* prefix = !name.empty() && std::isdigit(static_cast<unsigned char>(name[0])) ? "M" : "";
  return Format("%s%s_%d", prefix, name.c_str(), static_cast<int>(aIndex));
}

// A group (member groups included) holds a stroked path.
bool HoldsStrokes(const TVectSymbol& aGroup) {
  for (const TVectSymbol& m : aGroup.Group().SymbolGrp)
    if (GerberStrokedPathTypes.Contains(m.srSymbTp) || (m.srSymbTp == stSymbolGroup && HoldsStrokes(m))) return true;
  return false;
}

using TRing = lumitra::TGerberRing;

// A flash written as its members: besides those both writers write so, a
// flash of a stroke of no width, which no aperture of this writer draws.
bool WrittenAsMembers(const TVectObject& aObj, const TVectSymbol& aSymb) {
  return lumitra::GerberFlashExpanded(aObj, aSymb) || (aObj.ObjType == otShape && lumitra::GerberHairline(aSymb));
}

// The placement of a flash's points, given relative to its centre and moved
// there first: the object's own turn and mirror about its centre, then the
// block's placement.
TGerberPlacer FlashPlacer(const TVectObject& aObj, const TStepRepeat* pPlacement) {
  TStepRepeat own = aObj.objStepRepeat;
  own.srDatumnXY = aObj.Shape().oCXY;
  own.srShiftXY = TFPoint{};
  const TStepRepeat placed = pPlacement ? TM2dStepRepeater::MergeTwoStepRepeats(own, *pPlacement) : own;
  TGerberPlacer placer;
  placer.Set(&placed);
  return placer;
}

// The turn and mirror of a flash's placement (FlashPlacer's), about the
// origin: the placement a macro variant of its symbol is written with.
TStepRepeat FlashTurn(const TVectObject& aObj, const TStepRepeat* pPlacement) {
  const TGerberPlacer placer = FlashPlacer(aObj, pPlacement);
  const TStepRepeat& placed = placer.Placement();
  TStepRepeat turn = IdentityStepRepeat;
  turn.srCcwRotDeg = placed.srCcwRotDeg;
  TM2dManager::RegularDegree_Double(turn.srCcwRotDeg);
  turn.srMirrorX = placed.srMirrorX;
  return turn;
}

bool IsUnturned(const TStepRepeat& aTurn) {
  return lumitra::GerberSameAngle(aTurn.srCcwRotDeg, 0.0) && !aTurn.srMirrorX;
}

bool SameTurn(const TStepRepeat& a, const TStepRepeat& b) {
  return lumitra::GerberSameAngle(a.srCcwRotDeg, b.srCcwRotDeg) && a.srMirrorX == b.srMirrorX;
}

class TSingleLayerWriter {
 public:
  TSingleLayerWriter(TVectGerberManager& aGerber, TVectLayer& aLayer, TValueUnit aOutputUnit, TTextSink& aOut)
      : FGerber(aGerber), FLayer(aLayer), FDataUnit(aLayer.LyrDataUnit), FOutputUnit(aOutputUnit), FOut(aOut) {}
  ~TSingleLayerWriter() {
    for (TVectSymbol* s : FBuiltCaches) TVectManager::ReleaseDummyPolygons_TVectSymbol(*s);
  }
  TSingleLayerWriter(const TSingleLayerWriter&) = delete;
  TSingleLayerWriter& operator=(const TSingleLayerWriter&) = delete;

  void WriteApertures(bool aMacros);
  void WriteBody();

  TRunningProgressProc OnRunningProgress;

 private:
  // --- numbers
  std::string S(double v) const {
    if (!std::isfinite(v)) throw TFileWriteError("size");
    return FGerber.GetSizeText(v, FDataUnit, FOutputUnit);
  }
  std::string C(double v) const {
    std::string t;
    if (!FGerber.GetCoordinateText(v, FDataUnit, FOutputUnit, t)) throw TFileWriteError("coordinate");
    return t;
  }
  std::string FullXY(const TFPoint& p) const { return "X" + C(p.X) + "Y" + C(p.Y); }
  // The changed-axis parts of a point; the point becomes the last position.
  void Parts(const TFPoint& p, std::string& sx, std::string& sy) {
    if (!FGerber.GetXYText(p.X, p.Y, FDataUnit, FOutputUnit, sx, sy)) throw TFileWriteError("coordinate");
  }
  // A move or draw: with OmitSameXY the changed-axis parts (both when
  // neither changed), else both coordinates; the point becomes the last
  // position either way.
  std::string Point(const TFPoint& p) {
    if (!FGerber.OmitSameXY()) {
      FGerber.SetLastXY(p.X, p.Y);
      return FullXY(p);
    }
    std::string sx, sy;
    Parts(p, sx, sy);
    return sx.empty() && sy.empty() ? FullXY(p) : sx + sy;
  }

  // --- decoded rings (regions, and shapes filled where they are not flashed)
  std::vector<TRing> DecodeRings(TVectSymbol& s, bool aUnite) {
    return lumitra::GerberDecodeRings(s, FDataUnit, aUnite, true);
  }
  // The rings of a group's visible members, member groups walked through; a
  // hole member's rings are clear (relative to aHole, the group's own).
  void MemberRings(TVectSymbol& aGroup, bool aHole, std::vector<TRing>& aRings);

  // --- user symbols flashed turned or mirrored
  // The macro variants of the user symbols: one "%AM" and "%ADD" per turn
  // and mirror a flash of the layer places a user symbol's macro with,
  // numbered after every other aperture.
  void WriteUserSymbolVariants();
  // The aperture that flashes a user symbol's object as its placement turns
  // and mirrors it: the symbol's macro when unturned, else its variant.
  // NoAperture for other symbols, a user symbol without a macro and a
  // placement without a variant.
  int32_t PlacedUserSymbolDCode(const TVectObject& aObj, std::size_t aId, const TStepRepeat* pPlacement) const;

  // --- body
  void WriteBlock(const TLayerBlock& aBlock, std::size_t aIndex, const TStepRepeat* pPlacement);
  void WriteObject(TVectObject& aObj, const TStepRepeat* pPlacement);
  // aPlacedDCode: an aperture that draws the symbol as the object and block
  // place it (PlacedUserSymbolDCode), flashed at the placed centre; else
  // the symbol's own aperture aDCode is flashed when the object is not
  // turned, and the shape is written as regions otherwise.
  void WriteShape(TVectObject& aObj, TVectSymbol& aSymb, int32_t aDCode, int32_t aPlacedDCode,
                  const TStepRepeat* pPlacement);
  // A flash written as its members (VectGerberPlainFlash.h).
  void WritePlainFlash(const TVectObject& aObj, TVectSymbol& aSymb, const TStepRepeat* pPlacement);
  // A move to the first point and draws through the others.
  void WriteRun(const std::vector<TFPoint>& aPoints);
  void WriteArc(const TFPoint& aCentre, const TFPoint& aStart, const TFPoint& aEnd, TRotateOrient aOrient,
                bool aMirrored);
  void WriteRings(const std::vector<TRing>& aRings, const TGerberPlacer& aPlacer, bool aAlwaysPolarity);
  void WriteStrokedText(TVectSymbol& aSymb, const TFPoint& aAt, const TGerberPlacer& aPlacer);
  void SetPolarity(bool aClear) {
    if (aClear == FPolarityClear) return;
    FOut.Line(aClear ? "%LPC*%" : "%LPD*%");
    FPolarityClear = aClear;
  }
  void Select(int32_t aDCode) {
    if (aDCode < FirstDCode || aDCode == FCurrentAperture) return;
    FGerber.ResetLastXY();
    FOut.Line(Format("G54D%d*", aDCode));
    FCurrentAperture = aDCode;
  }
  void Progress();

  TVectGerberManager& FGerber;
  TVectLayer& FLayer;
  TValueUnit FDataUnit;
  TValueUnit FOutputUnit;
  TTextSink& FOut;
  lumitra::TServiceRef<TM2dShapeDecoder> FShapeDecoder;
  lumitra::TServiceRef<TVectManager> FVectManager;

  int32_t FNextDCode = FirstDCode;
  // Per symbol: the aperture its line and its arc objects draw with.
  std::vector<int32_t> FLineDCode;
  std::vector<int32_t> FArcDCode;
  std::vector<TVectSymbol*> FBuiltCaches;
  // Per symbol: its macro would hold no primitive, so its flashes draw
  // nothing.
  std::vector<bool> FDrawsNothing;
  // The aperture of no size the strokes of no width of flashes written as
  // their members are drawn with; none while no such flash draws one.
  int32_t FHairlineDCode = NoAperture;
  // Per symbol: the turns and mirrors a user symbol is flashed with, each
  // with its variant's aperture.
  struct TVariant {
    TStepRepeat Turn;
    int32_t DCode = NoAperture;
  };
  std::vector<std::vector<TVariant>> FVariants;

  int32_t FCurrentAperture = NoAperture;
  bool FLayerClear = false;     // the boolean layer's polarity
  bool FPolarityClear = false;  // the polarity written last
  int64_t FObjectCounter = 0;
  int64_t FObjectTotal = 0;
};

// ---------------------------------------------------------------- decoded rings

void TSingleLayerWriter::MemberRings(TVectSymbol& aGroup, bool aHole, std::vector<TRing>& aRings) {
  for (TVectSymbol& m : aGroup.Group().SymbolGrp) {
    if (m.srStates.Contains(ssHide)) continue;
    const bool hole = aHole != (m.srIslandHole == ihHole);
    if (m.srSymbTp == stSymbolGroup) {
      MemberRings(m, hole, aRings);
      continue;
    }
    for (TRing& r : DecodeRings(m, true)) {
      r.Hole = r.Hole != hole;
      aRings.push_back(std::move(r));
    }
  }
}

// ---------------------------------------------------------------- aperture definitions

void TSingleLayerWriter::WriteApertures(bool aMacros) {
  TDynVectSymbols& symbols = FLayer.LyrVectSymbols;
  std::vector<std::string> macroNames(symbols.size());
  FDrawsNothing.assign(symbols.size(), false);
  if (aMacros)
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      TVectSymbol& s = symbols[i];
      // A symbol that draws a stroke of no width has all its flashes
      // written as their members.
      if (!GetsMacro(s) || lumitra::GerberDrawsHairline(s)) continue;
      s.Dummy = FNextDCode++;
      macroNames[i] = MacroName(s, i);
      std::string body;
      TTextSink bodyOut(&body);
      lumitra::TGerberMacroPrimitives walk(FGerber, *FShapeDecoder, FDataUnit, FOutputUnit, bodyOut,
                                           lumitra::TGerberMacroStyle::SingleLayer());
      // The flash takes the boolean layer's polarity; the symbol's own
      // hole flag does not turn it over.
      walk.Write(s, 1);
      if (body.empty()) {
        // A macro without primitives makes readers lose what follows it
        // (gerbv drops the next region): a symbol that draws nothing gets
        // no aperture, and its flashes are left out.
        if (FGerber.OnOutputLogInfo())
          FGerber.OnOutputLogInfo()(Format("   %s: draws nothing, no aperture written", macroNames[i].c_str()));
        macroNames[i].clear();
        s.Dummy = NoAperture;
        FDrawsNothing[i] = true;
        continue;
      }
      // The closing "%" ends the last primitive's line.
      FOut.Line(Format("%%AM%s*", macroNames[i].c_str()));
      body.resize(body.size() - 2);
      FOut.Line(body + "%");
    }

  enum class TKind { None, Macro, Circle, Rect, Other };
  std::vector<TKind> kinds(symbols.size(), TKind::None);
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    TVectSymbol& s = symbols[i];
    if (!macroNames[i].empty()) {
      FOut.Line(Format("%%ADD%d%s*%%", s.Dummy, macroNames[i].c_str()));
      kinds[i] = TKind::Macro;
      continue;
    }
    std::string line;
    TKind kind = TKind::Other;
    switch (s.srSymbTp) {
      case stText:
        if (s.Text().txFontSource == fsOdbFont && !FGerber.OutputTextInPolygon()) {
          double width = 0.0;
          TVectQueryer::GetTextLineWidth(nullptr, s, s.Text().pOdbFont, width, FDataUnit);
          line = "C," + S(width);
          kind = TKind::Circle;
        }
        break;
      case stPoint:
        line = "C," + S(2.0 * s.Point().ptRad);
        kind = TKind::Circle;
        break;
      case stNSidePolygon:
        if (s.NSide().npSideNum >= 3 && s.NSide().npSideNum <= 12)
          line = Format("P,%sX%dX%s", S(2.0 * s.NSide().npRad).c_str(), static_cast<int>(s.NSide().npSideNum),
                        lumitra::GerberAngleText(s.srDeg).c_str());
        break;
      case stDiamond:
        if (Q::IsEqual_Double(s.Rect().rectRadX, s.Rect().rectRadY))
          line = Format("P,%sX%dX%s", S(2.0 * s.Rect().rectRadX).c_str(), 4, lumitra::GerberAngleText(s.srDeg).c_str());
        break;
      case stRect:
      case stOval: {
        // A standard rectangle or oval cannot turn: a quarter turn swaps its
        // sides, any other turn leaves the symbol to regions.
        const bool rect = s.srSymbTp == stRect;
        double x = rect ? s.Rect().rectRadX : s.Ellipse().ellipseRadX;
        double y = rect ? s.Rect().rectRadY : s.Ellipse().ellipseRadY;
        const TTurn turn = TurnOf(s.srDeg);
        if (turn == TTurn::Other) break;
        if (turn == TTurn::Quarter) std::swap(x, y);
        line = Format("%s,%sX%s", rect ? "R" : "O", S(2.0 * x).c_str(), S(2.0 * y).c_str());
        if (rect) kind = TKind::Rect;
        break;
      }
      case stRndDonut:
        line = "C," + S(2.0 * s.Donut().donutOutRad) + "X" + S(2.0 * s.Donut().donutInnRad);
        break;
      case stIslandHoleSurface: {
        // Holed standard apertures stay standard apertures: other readers
        // draw them far faster than a macro with a clear primitive.
        TGbrDcodeType form = gtNone;
        double v[4] = {};
        if (!HoledStandardForm(s, form, v)) break;
        // Modifiers from aFirst on, up to the first that is 0.
        const auto more = [&](int aFirst) {
          std::string t;
          for (int k = aFirst; k < 4 && !Q::IsEqual_Double(v[k], 0.0); ++k) t += "X" + S(v[k]);
          return t;
        };
        if (form == gtStdCircle)
          line = "C," + S(v[0]) + more(1);
        else if (form == gtStdRect || form == gtStdOval)
          line = std::string(form == gtStdRect ? "R," : "O,") + S(v[0]) + "X" + S(v[1]) + more(2);
        else
          line = Format("P,%sX%dX%s%s", S(v[0]).c_str(), static_cast<int>(v[1]),
                        lumitra::GerberAngleText(v[2]).c_str(), more(3).c_str());
        break;
      }
      case stEllipse:
        if (Q::IsEqual_Double(s.Ellipse().ellipseRadY, 0.0) ||
            Q::IsEqual_Double(s.Ellipse().ellipseRadY, s.Ellipse().ellipseRadX)) {
          line = "C," + S(2.0 * s.Ellipse().ellipseRadX);
          kind = TKind::Circle;
        }
        break;
      default:
        break;
    }
    if (line.empty()) continue;
    s.Dummy = FNextDCode++;
    kinds[i] = kind;
    FOut.Line(Format("%%ADD%d%s*%%", s.Dummy, line.c_str()));
  }

  // Draws need an aperture of their own where the symbol's cannot draw:
  // only circles draw arcs, circles and rectangles lines.
  std::vector<bool> usedByLine(symbols.size(), false), usedByArc(symbols.size(), false);
  bool hairlines = false;
  for (const TLayerBlock& block : FLayer.LyrBlocks)
    for (const TBooleanLayer& bl : block.lbBooleanLayers)
      for (const TVectObject& obj : bl.BLyrObjects) {
        if (obj.objVectSymbId < 0 || static_cast<std::size_t>(obj.objVectSymbId) >= symbols.size()) continue;
        const auto i = static_cast<std::size_t>(obj.objVectSymbId);
        if (obj.ObjType == otLine) usedByLine[i] = true;
        if (obj.ObjType == otArc) usedByArc[i] = true;
        hairlines = hairlines || (WrittenAsMembers(obj, symbols[i]) && lumitra::GerberDrawsHairline(symbols[i]));
      }
  FLineDCode.assign(symbols.size(), NoAperture);
  FArcDCode.assign(symbols.size(), NoAperture);
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    if (!usedByLine[i] && !usedByArc[i]) continue;
    const bool circle = kinds[i] == TKind::Circle;
    int32_t own = NoAperture;
    auto stroke = [&] {
      if (own == NoAperture) {
        own = FNextDCode++;
        FOut.Line(Format("%%ADD%dC,%s*%%", own, S(lumitra::StrokeDiameter(symbols[i])).c_str()));
      }
      return own;
    };
    if (usedByLine[i]) FLineDCode[i] = circle || kinds[i] == TKind::Rect ? symbols[i].Dummy : stroke();
    if (usedByArc[i]) FArcDCode[i] = circle ? symbols[i].Dummy : stroke();
  }
  // Flashes written as their members draw their strokes of no width with
  // an aperture of no size, as lines and arcs of no width are drawn.
  if (hairlines) {
    FHairlineDCode = FNextDCode++;
    FOut.Line(Format("%%ADD%dC,%s*%%", FHairlineDCode, S(0.0).c_str()));
  }
  // A file without an aperture definition (regions only) is taken for
  // RS-274D by other readers: it gets one, of the thinnest stroke.
  if (FNextDCode == FirstDCode) {
    double thinnest = 0.0;
    TM2dUnitSwitcher::UnitSwitchFromA2B(ThinnestStrokeInch, uInch, FDataUnit, thinnest);
    FOut.Line(Format("%%ADD%dC,%s*%%", FNextDCode++, S(thinnest).c_str()));
  }
  WriteUserSymbolVariants();
}

// ---------------------------------------------------------------- user symbols flashed turned or mirrored

void TSingleLayerWriter::WriteUserSymbolVariants() {
  TDynVectSymbols& symbols = FLayer.LyrVectSymbols;
  FVariants.assign(symbols.size(), {});
  // The turns the body flashes with: a block's placements differ from each
  // other in turn and mirror, their copies only in shift.
  auto collect = [&](const TLayerBlock& aBlock, const TStepRepeat* pPlacement) {
    for (const TBooleanLayer& bl : aBlock.lbBooleanLayers)
      for (const TVectObject& obj : bl.BLyrObjects) {
        if (obj.ObjType != otShape || obj.objStates.Contains(ssDel)) continue;
        if (obj.objVectSymbId < 0 || static_cast<std::size_t>(obj.objVectSymbId) >= symbols.size()) continue;
        const auto id = static_cast<std::size_t>(obj.objVectSymbId);
        const TVectSymbol& s = symbols[id];
        if (s.srSymbTp != stOutSymbolLayer || s.Dummy < FirstDCode || WrittenAsMembers(obj, s)) continue;
        const TStepRepeat turn = FlashTurn(obj, pPlacement);
        if (IsUnturned(turn)) continue;
        std::vector<TVariant>& variants = FVariants[id];
        if (std::none_of(variants.begin(), variants.end(), [&](const TVariant& v) { return SameTurn(v.Turn, turn); }))
          variants.push_back(TVariant{turn, NoAperture});
      }
  };
  for (const TLayerBlock& block : FLayer.LyrBlocks) {
    if (block.lbStepRepeats.empty()) collect(block, nullptr);
    for (const TStepRepeat& r : block.lbStepRepeats) collect(block, &r);
  }

  for (std::size_t i = 0; i < symbols.size(); ++i) {
    std::vector<std::string> names;
    for (TVariant& v : FVariants[i]) {
      // The symbol as its macro draws it, then turned about the macro's
      // origin and mirrored in X.
      std::string body;
      TTextSink bodyOut(&body);
      lumitra::TGerberMacroPrimitives walk(FGerber, *FShapeDecoder, FDataUnit, FOutputUnit, bodyOut,
                                           lumitra::TGerberMacroStyle::SingleLayer());
      walk.SetPlacement(&v.Turn);
      walk.Write(symbols[i], 1);
      // Its flashes keep the outline when the variant draws nothing.
      if (body.empty()) continue;
      // Turns closer than the name's hundredth of a degree get a number.
      std::string name = lumitra::GerberVariantName(MacroName(symbols[i], i), v.Turn);
      if (std::find(names.begin(), names.end(), name) != names.end())
        name += Format("_%d", static_cast<int>(names.size()));
      names.push_back(name);
      v.DCode = FNextDCode++;
      FOut.Line(Format("%%AM%s*", name.c_str()));
      body.resize(body.size() - 2);
      FOut.Line(body + "%");
      FOut.Line(Format("%%ADD%d%s*%%", v.DCode, name.c_str()));
    }
  }
}

int32_t TSingleLayerWriter::PlacedUserSymbolDCode(const TVectObject& aObj, std::size_t aId,
                                                  const TStepRepeat* pPlacement) const {
  if (aId >= FVariants.size()) return NoAperture;
  const TVectSymbol& s = FLayer.LyrVectSymbols[aId];
  if (s.srSymbTp != stOutSymbolLayer || s.Dummy < FirstDCode) return NoAperture;
  const TStepRepeat turn = FlashTurn(aObj, pPlacement);
  if (IsUnturned(turn)) return s.Dummy;
  for (const TVariant& v : FVariants[aId])
    if (SameTurn(v.Turn, turn)) return v.DCode;
  return NoAperture;
}

// ---------------------------------------------------------------- the body

void TSingleLayerWriter::Progress() {
  ++FObjectCounter;
  if (!OnRunningProgress || FObjectCounter % ProgressStride != 0 || FObjectTotal <= 0) return;
  const double percent =
      lumitra::RoundHalfEven(static_cast<double>(FObjectCounter) / static_cast<double>(FObjectTotal) * 100.0);
  OnRunningProgress(Format("%s %s...", MessageVerbs[VerbSave], "GBX"),
                    static_cast<uint8_t>(std::min(percent, 100.0) + 1), nullptr);
}

void TSingleLayerWriter::WriteBody() {
  FOut.Line(Format("%%IN%s*%%", lumitra::GerberSafeText(FLayer.LyrName).c_str()));
  FObjectCounter = 0;
  FObjectTotal = 0;
  if (OnRunningProgress)
    for (const TLayerBlock& block : FLayer.LyrBlocks)
      for (const TBooleanLayer& bl : block.lbBooleanLayers) FObjectTotal += bl.BLyrObjects.Count();
  // A count below one would make an invalid statement; it stands for one copy.
  auto copies = [](int32_t n) { return std::max<int32_t>(n, 1); };
  for (std::size_t b = 0; b < FLayer.LyrBlocks.size(); ++b) {
    const TLayerBlock& block = FLayer.LyrBlocks[b];
    bool any = false;
    for (const TBooleanLayer& bl : block.lbBooleanLayers) any = any || bl.BLyrObjects.head() != nullptr;
    if (!any) continue;
    FOut.Line(Format("%%LN%s*%%", lumitra::GerberSafeText(block.lbName).c_str()));
    if (block.lbStepRepeats.empty()) {
      WriteBlock(block, b, nullptr);
      continue;
    }
    for (const TStepRepeat& r : block.lbStepRepeats) {
      TStepRepeat one = r;
      one.srNX = 1;
      one.srNY = 1;
      one.srDX = 0.0;
      one.srDY = 0.0;
      const bool repeated = r.srNX > 1 || r.srNY > 1;
      // The statement steps up and to the right only: other pitches are
      // written as copies.
      if (repeated && IsZeroAngle(r.srCcwRotDeg) && !r.srMirrorX && r.srDX >= 0.0 && r.srDY >= 0.0) {
        FOut.Line(Format("%%SRX%dY%dI%sJ%s*%%", copies(r.srNX), copies(r.srNY), S(r.srDX).c_str(), S(r.srDY).c_str()));
        // The first copy where the repeat puts it; the plotter repeats it.
        WriteBlock(block, b, &one);
        FOut.Line("%SR*%");
      } else if (repeated) {
        for (int32_t i = 0; i < copies(r.srNX); ++i)
          for (int32_t j = 0; j < copies(r.srNY); ++j) {
            TStepRepeat copy = one;
            copy.srShiftXY = TFPoint{r.srShiftXY.X + i * r.srDX, r.srShiftXY.Y + j * r.srDY};
            WriteBlock(block, b, &copy);
          }
      } else {
        WriteBlock(block, b, &one);
      }
    }
  }
}

void TSingleLayerWriter::WriteBlock(const TLayerBlock& aBlock, std::size_t aIndex, const TStepRepeat* pPlacement) {
  FCurrentAperture = NoAperture;
  FGerber.ResetLastXY();
  for (std::size_t j = 0; j < aBlock.lbBooleanLayers.size(); ++j) {
    const TBooleanLayer& bl = aBlock.lbBooleanLayers[j];
    if (aBlock.lbName.empty())
      FOut.Line(Format("%%LNbLyr%d_%d*%%", static_cast<int>(aIndex), static_cast<int>(j)));
    else
      FOut.Line(Format("%%LNbLyr%s_%d*%%", lumitra::GerberSafeText(aBlock.lbName).c_str(), static_cast<int>(j)));
    FLayerClear = bl.BLyrBool == baNot;
    FPolarityClear = FLayerClear;
    FOut.Line(FLayerClear ? "%LPC*%" : "%LPD*%");
    // What the previous layer left at the plotter's position must not stand
    // in for a flash or a coordinate of this one.
    FGerber.ResetLastXY();
    for (const TVectObject& cobj : bl.BLyrObjects) {
      if (OnRunningProgress) Progress();
      WriteObject(const_cast<TVectObject&>(cobj), pPlacement);
    }
  }
}

void TSingleLayerWriter::WriteObject(TVectObject& aObj, const TStepRepeat* pPlacement) {
  if (aObj.objStates.Contains(ssDel)) return;
  if (aObj.objVectSymbId < 0 || static_cast<std::size_t>(aObj.objVectSymbId) >= FLayer.LyrVectSymbols.size()) return;
  const auto id = static_cast<std::size_t>(aObj.objVectSymbId);
  TVectSymbol& symb = FLayer.LyrVectSymbols[id];
  TGerberPlacer placer;
  placer.Set(pPlacement);
  switch (aObj.ObjType) {
    case otLine:
      Select(FLineDCode[id]);
      WriteRun({placer.Place(aObj.Line().oLineSXY), placer.Place(aObj.Line().oLineEXY)});
      return;
    case otArc: {
      Select(FArcDCode[id]);
      const lumitra::TObjArc& a = aObj.Arc();
      WriteArc(placer.Place(a.oArcCXY), placer.Place(a.oArcStart), placer.Place(a.oArcEnd), a.oArcOrient,
               placer.Mirrored());
      return;
    }
    case otShape: {
      if (WrittenAsMembers(aObj, symb)) {
        WritePlainFlash(aObj, symb, pPlacement);
        return;
      }
      if (id < FDrawsNothing.size() && FDrawsNothing[id]) return;
      const int32_t placed = PlacedUserSymbolDCode(aObj, id, pPlacement);
      Select(placed >= FirstDCode ? placed : symb.Dummy);
      WriteShape(aObj, symb, symb.Dummy, placed, pPlacement);
      return;
    }
  }
}

void TSingleLayerWriter::WriteRun(const std::vector<TFPoint>& aPoints) {
  if (aPoints.empty()) return;
  FOut.Line("G01" + Point(aPoints[0]) + "D02*");
  for (std::size_t k = 1; k < aPoints.size(); ++k) FOut.Line(Point(aPoints[k]) + "D01*");
}

void TSingleLayerWriter::WriteArc(const TFPoint& aCentre, const TFPoint& aStart, const TFPoint& aEnd,
                                  TRotateOrient aOrient, bool aMirrored) {
  const bool clockwise = (aOrient == oCW) != aMirrored;
  if (!(Q::IsEqual_Double(aStart.X, FGerber.LastX()) && Q::IsEqual_Double(aStart.Y, FGerber.LastY())))
    FOut.Line(FullXY(aStart) + "D02*");
  FOut.Line(Format("G%s%sI%sJ%sD01*", clockwise ? "02" : "03", FullXY(aEnd).c_str(),
                   C(aCentre.X - aStart.X).c_str(), C(aCentre.Y - aStart.Y).c_str()));
  FGerber.SetLastXY(aEnd.X, aEnd.Y);
}

// Members that cover an area as regions, strokes of no width drawn with
// the aperture of no size, a hole member's with the other polarity.
void TSingleLayerWriter::WritePlainFlash(const TVectObject& aObj, TVectSymbol& aSymb, const TStepRepeat* pPlacement) {
  const TGerberPlacer placer = FlashPlacer(aObj, pPlacement);
  const TFPoint at = aObj.Shape().oCXY;
  auto place = [&](const TFPoint& p) { return placer.Place(Plus(p, at)); };
  for (lumitra::TGerberPlainMember& m : lumitra::GerberPlainMembers(aObj, aSymb, FDataUnit)) {
    if (m.Hairline.empty()) {
      for (TRing& r : m.Rings)
        for (TFPoint& p : r.Points) p = Plus(p, at);
      WriteRings(m.Rings, placer, false);
      continue;
    }
    // The table holds the aperture whenever such a flash draws a stroke of
    // no width.
    if (FHairlineDCode < FirstDCode) throw TFileWriteError("aperture");
    Select(FHairlineDCode);
    SetPolarity(m.Clear != FLayerClear);
    for (const lumitra::TGerberCentrePiece& piece : lumitra::GerberPlacedPieces(m.Hairline, place)) {
      if (piece.Arc)
        WriteArc(piece.Centre, piece.Start, piece.End, piece.Orient, placer.Mirrored());
      else
        WriteRun(piece.Run);
    }
    SetPolarity(FLayerClear);
  }
}

void TSingleLayerWriter::WriteShape(TVectObject& aObj, TVectSymbol& aSymb, int32_t aDCode, int32_t aPlacedDCode,
                                    const TStepRepeat* pPlacement) {
  // Symbol points are relative to the centre.
  const TGerberPlacer shapePlacer = FlashPlacer(aObj, pPlacement);
  const TFPoint at = aObj.Shape().oCXY;
  auto ringsOf = [&](std::vector<TRing> rings) {
    for (TRing& r : rings)
      for (TFPoint& p : r.Points) p = Plus(p, at);
    return rings;
  };
  switch (aSymb.srSymbTp) {
    case stText:
      if (aSymb.Text().txFontSource != fsOdbFont) return;
      if (FGerber.OutputTextInPolygon() || aDCode < FirstDCode)
        WriteRings(ringsOf(DecodeRings(aSymb, false)), shapePlacer, true);
      else
        WriteStrokedText(aSymb, at, shapePlacer);
      return;
    case stPolygon: {
      TRing ring;
      ring.Hole = aSymb.srIslandHole == ihHole;
      for (const TVecPoint& p : aSymb.PointList().Points) ring.Points.push_back(Plus(p.XY, at));
      if (ring.Points.size() >= 3) WriteRings({ring}, shapePlacer, false);
      return;
    }
    case stMixPolygon: {
      TConstFPoints& buffer = SharedFPoints();
      int32_t n = 0;
      TRing ring;
      ring.Hole = aSymb.srIslandHole == ihHole;
      if (TVectShapeDecoder::MixPolyXXXToOnePolyXXX(aSymb.MixList().MixPoly, FDataUnit, buffer, n) && n >= 3 &&
          buffer.Fits(0, n))
        for (int32_t i = 0; i < n; ++i) ring.Points.push_back(Plus(buffer[i], at));
      if (ring.Points.size() >= 3) WriteRings({ring}, shapePlacer, false);
      return;
    }
    default:
      break;
  }
  if (aPlacedDCode >= FirstDCode ||
      (aDCode >= FirstDCode && Q::IsEqual_TStepRepeat(aObj.objStepRepeat, IdentityStepRepeat))) {
    TGerberPlacer placer;
    placer.Set(pPlacement);
    const TFPoint p = placer.Place(at);
    if (!FGerber.OmitSameXY()) {
      FGerber.SetLastXY(p.X, p.Y);
      FOut.Line(FullXY(p) + "D03*");
      return;
    }
    std::string sx, sy;
    Parts(p, sx, sy);
    if (!sx.empty() || !sy.empty()) FOut.Line(sx + sy + "D03*");
    return;
  }
  // The outline cache, built for the call when missing. A stroked path's
  // cache may hold its centre line, which encloses no area: its outline is
  // decoded afresh.
  std::vector<TRing> rings;
  // A group that holds stroked paths: its members one by one, so that the
  // strokes give the area they cover (a united decode of the group takes a
  // path's points for an outline).
  const bool strokedGroup = aSymb.srSymbTp == stSymbolGroup && HoldsStrokes(aSymb);
  const bool path = strokedGroup || GerberStrokedPathTypes.Contains(aSymb.srSymbTp) ||
                    OpenPathSymbolTypes.Contains(aSymb.srSymbTp);
  if (strokedGroup) {
    MemberRings(aSymb, false, rings);
  } else if (path) {
    rings = DecodeRings(aSymb, true);
  } else if (aSymb.srVectSymbDummyPolygons.empty()) {
    const TValueUnit oldUnit = FVectManager->DataUnit();
    FVectManager->CreateDummyPolygons_TVectSymbol(aSymb, true, &FDataUnit, nullptr, nullptr, nullptr, true,
                                                  TVectSymbolTypes());
    FVectManager->SetDataUnit(oldUnit);
    FBuiltCaches.push_back(&aSymb);
  }
  if (!path) {
    const TDynDynFPoints& cache = aSymb.srVectSymbDummyPolygons;
    const TDynIslandHoles& flags = aSymb.srVectSymbDummyPolygonsIslandHoles;
    for (std::size_t i = 0; i < cache.size(); ++i) {
      TRing r;
      r.Points = cache[i];
      r.Hole = i < flags.size() && flags[i] == ihHole;
      rings.push_back(std::move(r));
    }
  }
  std::erase_if(rings, [](const TRing& r) { return r.Points.size() <= 2; });
  // A clear ring only clears what was drawn before it: outlines first, the
  // holes inside them (which lie lower) after them.
  lumitra::GerberOrderOuterFirst(rings);
  WriteRings(ringsOf(std::move(rings)), shapePlacer, false);
}

// Regions: each ring closed, holes clear relative to the boolean layer. A
// text writes its polarity before its first ring; the layer's polarity is
// restored after the last.
void TSingleLayerWriter::WriteRings(const std::vector<TRing>& aRings, const TGerberPlacer& aPlacer,
                                    bool aAlwaysPolarity) {
  bool first = true;
  for (const TRing& r : aRings) {
    if (r.Points.size() < 3) continue;
    const bool clear = r.Hole != FLayerClear;
    if (first && aAlwaysPolarity) {
      FOut.Line(clear ? "%LPC*%" : "%LPD*%");
      FPolarityClear = clear;
    }
    SetPolarity(clear);
    first = false;
    FCurrentAperture = RegionAperture;
    FOut.Line("G36*");
    const TFPoint start = aPlacer.Place(r.Points.front());
    FGerber.SetLastXY(start.X, start.Y);
    FOut.Line("G01" + FullXY(start) + "D02*");
    TFPoint last = start;
    for (std::size_t k = 1; k < r.Points.size(); ++k) {
      last = aPlacer.Place(r.Points[k]);
      if (FGerber.OmitSameXY() && aAlwaysPolarity) {
        std::string sx, sy;
        Parts(last, sx, sy);
        if (!sx.empty() || !sy.empty()) FOut.Line(sx + sy + "D01*");
      } else {
        FOut.Line(FullXY(last) + "D01*");
      }
    }
    if (!Q::IsEqual_TFPoint(last, start)) FOut.Line(FullXY(start) + "D01*");
    FOut.Line("G37*");
    FGerber.ResetLastXY();
  }
  SetPolarity(FLayerClear);
}

void TSingleLayerWriter::WriteStrokedText(TVectSymbol& aSymb, const TFPoint& aAt, const TGerberPlacer& aPlacer) {
  TConstFPoints& buffer = SharedFPoints();
  TDynIntegers& starts = SharedPolygonStartIDs();
  TDynIslandHoles flags;
  int32_t n = 0;
  if (!TVectShapeDecoder::TVectSymbolToPolyLines(aSymb, FDataUnit, buffer, flags, starts, n, 0, nullptr, false,
                                                 nullptr, nullptr, nullptr, true))
    return;
  const TDynIntegers strokeStarts = starts;
  std::vector<TFPoint> pts;
  for (int32_t i = 0; i < n && buffer.Fits(i, 1); ++i) pts.push_back(aPlacer.Place(Plus(buffer[i], aAt)));
  bool first = true;
  for (std::size_t i = 0; i < strokeStarts.size(); ++i) {
    const int32_t from = std::abs(strokeStarts[i]);
    const int32_t end = i + 1 < strokeStarts.size() ? std::abs(strokeStarts[i + 1]) : n;
    if (end > static_cast<int32_t>(pts.size()) || end - from < 2) continue;
    const bool clear = (strokeStarts[i] < 0) != FLayerClear;
    if (first) {
      FOut.Line(clear ? "%LPC*%" : "%LPD*%");
      FPolarityClear = clear;
      first = false;
    }
    SetPolarity(clear);
    const TFPoint& p0 = pts[static_cast<std::size_t>(from)];
    FOut.Line("G01" + FullXY(p0) + "D02*");
    FGerber.SetLastXY(p0.X, p0.Y);
    for (int32_t k = from + 1; k < end; ++k) FOut.Line(Point(pts[static_cast<std::size_t>(k)]) + "D01*");
  }
  SetPolarity(FLayerClear);
}

}  // namespace

bool TVectGerberManager::SaveGerber274X_TVectLayer(const std::string& fn, TVectLayer& aVectLayer) {
  if (TVectQueryer::IsEmpty_TVectLayer(aVectLayer)) return false;
  Log(lumitra::Format("*** %s [ %s ] -> %s", MessageVerbs[VerbSave], aVectLayer.LyrName.c_str(), fn.c_str()));
  const uint32_t startTick = lumitra::GetTickCount();
  lumitra::TBusyCursor busy;
  TDynVectSymbols& symbols = aVectLayer.LyrVectSymbols;
  auto resetDummies = [&] {
    for (TVectSymbol& s : symbols) s.Dummy = -1;
  };

  bool complete = false;
  bool ours = false;  // a plain file we created or emptied: removed again when the write fails
  {
    struct TCloser {
      void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
      }
    };
    std::unique_ptr<std::FILE, TCloser> file(std::fopen(fn.c_str(), "wb"));
    if (file) {
      std::error_code ec;
      ours = std::filesystem::is_regular_file(std::filesystem::symlink_status(fn, ec));
      try {
        resetDummies();
        ResetLastXY();
        const TSymbolLayerCycleWatch cycles;
        TTextSink out(file.get());
        const TValueUnit outputUnit = GerberOutputUnit(aVectLayer.LyrDataUnit);
        lumitra::WriteGerberHeaderLines(out, fn, aVectLayer, outputUnit, nullptr, nullptr);
        out.Line(lumitra::Format("G04 Layer: %s*", lumitra::GerberSafeText(aVectLayer.LyrName).c_str()));
        lumitra::WriteGerberFormatBlock(out, *this, outputUnit);
        out.Line(lumitra::Format("G04 Defined DCodes : %d*", static_cast<int>(symbols.size())));
        TSingleLayerWriter writer(*this, aVectLayer, outputUnit, out);
        writer.OnRunningProgress = FOnRunningProgress;
        writer.WriteApertures(FOutputMacro);
        out.Line(aVectLayer.LyrPolarity == poNegative ? "%IPNEG*%" : "%IPPOS*%");
        out.Line("G75*");
        writer.WriteBody();
        out.Line("M02*");
        std::FILE* f = file.release();
        complete = std::fflush(f) == 0 && !std::ferror(f);
        complete = std::fclose(f) == 0 && complete;
        // A user symbol that contains itself cannot be written whole.
        complete = complete && !cycles.Met();
      } catch (const std::exception&) {
        complete = false;
      }
    }
  }

  // Clean-up.
  SharedPolygonStartIDs().clear();
  resetDummies();
  ResetLastXY();
  if (!complete) {
    if (ours) std::remove(fn.c_str());
    Log(lumitra::Format("*** %s %s %s", MessageVerbs[VerbSave], fn.c_str(), MessageAdjectives[AdjectiveFail]));
    return false;
  }
  if (aVectLayer.LyrDataSource == vtNewCreated) aVectLayer.LyrFileName = fn;
  uint16_t h = 0, m = 0, s = 0, ms = 0;
  SplitMilliseconds(static_cast<int32_t>(lumitra::GetTickCount() - startTick), h, m, s, ms);
  Log(lumitra::Format("    T: %.*d:%.*d\"%.*d", 2, m, 2, s, 3, ms));
  Log(lumitra::Format("*** %s %s %s", MessageVerbs[VerbSave], fn.c_str(), MessageAdjectives[AdjectiveSuccess]));
  Log(" ");
  return true;
}
