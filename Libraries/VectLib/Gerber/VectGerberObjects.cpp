// The object writer of the RS-274X writer: selects an object's aperture and
// writes its geometry as a flash, a straight draw, a circular arc, a path
// stroked with a circular aperture or filled regions ("G36*" ... "G37*")
// with their own polarity lines.
//
// Every region contour is closed (the reader may not close it for us), and a
// region's holes come after the outline around them, since a clear region
// only clears what was drawn before it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "Format.h"
#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dUnitSwitcher.h"
#include "ScopeRestore.h"
#include "VectGerberPlainFlash.h"
#include "VectGerberWriter.h"
#include "VectManager.h"
#include "VectShapeDecoder.h"

namespace {

using Q = TM2dQueryer;

// Adds component-wise; it moves a member point, already turned by Turn, onto the placed centre P.
TFPoint Plus(const TFPoint& a, const TFPoint& b) { return TFPoint{a.X + b.X, a.Y + b.Y}; }

// Keeps the service's OmitSameXY as it was around a forced setting.
class TOmitHold {
 public:
  // Remembers the service's OmitSameXY and switches it on when aForce is set. The destructor puts
  // the old value back even while a TFileWriteError from AxisParts unwinds, so a failed write
  // never leaves the setting forced.
  TOmitHold(TVectGerberManager& aGerber, bool aForce) : FGerber(aGerber), FOld(aGerber.OmitSameXY()) {
    if (aForce) aGerber.SetOmitSameXY(true);
  }
  ~TOmitHold() { FGerber.SetOmitSameXY(FOld); }
  TOmitHold(const TOmitHold&) = delete;
  TOmitHold& operator=(const TOmitHold&) = delete;

 private:
  TVectGerberManager& FGerber;
  bool FOld;
};

// A ring and its flag, for ordering.
struct TRegionRing {
  // Points into the ring held by the symbol's region cache and is not a copy. Top is the ring's
  // highest Y, which is the main sort key in WriteRegions.
  const TDynFPoints* Points = nullptr;
  bool Hole = false;
  double Top = 0.0;
};

}  // namespace

namespace lumitra {

// ---------------------------------------------------------------- placements

void TGerberPlacer::Set(const TStepRepeat* pPlacement) {
  // A null placement makes the placer inactive, so Place and Turn return their input. FRot is
  // cleared before the update, so it holds 0 unless UpdateStepRepeatValue sets it.
  FActive = pPlacement != nullptr;
  FPlacement = pPlacement ? *pPlacement : TStepRepeat{};
  FRot = 0.0;
  TM2dStepRepeater::UpdateStepRepeatValue(pPlacement, FFunc, FCosA, FSinA, FDatum, FShift, FRot, FMirror);
}

TFPoint TGerberPlacer::Place(const TFPoint& aXY) const {
  // Applies the whole placement (datum, turn, mirror and shift), so it suits points given in the
  // step's own coordinates.
  return FActive ? FFunc(aXY, FDatum, FCosA, FSinA, FMirror, FShift) : aXY;
}

TFPoint TGerberPlacer::Turn(const TFPoint& aXY) const {
  // Applies only the turn and mirror, about the origin, with no datum and no shift. It is used for
  // member points that are relative to a centre placed on its own.
  return FActive ? FFunc(aXY, TFPoint{}, FCosA, FSinA, FMirror, TFPoint{}) : aXY;
}

// ---------------------------------------------------------------- numbers

std::string TGerberJobWriter::Coord(double aValue) const {
  // Turns the service's refusal of a non-finite or out-of-range coordinate into an exception, so
  // the write stops at the first coordinate that cannot be written. The last position is not
  // changed.
  std::string t;
  if (!FGerber.GetCoordinateText(aValue, FDataUnit, FOutputUnit, t)) throw TFileWriteError("coordinate");
  return t;
}

std::string TGerberJobWriter::Size(double aValue) const {
  // GetSizeText has no way to fail, so the finiteness check is made here.
  if (!std::isfinite(aValue)) throw TFileWriteError("size");
  return FGerber.GetSizeText(aValue, FDataUnit, FOutputUnit);
}

std::string TGerberJobWriter::FullXY(const TFPoint& aXY) const {
  std::string s;
  AppendFullXY(s, aXY);
  return s;
}

// Always writes both axes whatever OmitSameXY says. It does not touch the service's last position,
// so callers that track it must call SetLastXY or ResetLastXY themselves.
void TGerberJobWriter::AppendFullXY(std::string& aLine, const TFPoint& aXY) const {
  aLine += 'X';
  aLine += Coord(aXY.X);
  aLine += 'Y';
  aLine += Coord(aXY.Y);
}

// Unlike Coord, GetXYText makes aXY the last position, so later omissions compare with it.
void TGerberJobWriter::AxisParts(const TFPoint& aXY, std::string& sX, std::string& sY, bool aForceOmit) {
  TOmitHold hold(FGerber, aForceOmit);
  if (!FGerber.GetXYText(aXY.X, aXY.Y, FDataUnit, FOutputUnit, sX, sY)) throw TFileWriteError("coordinate");
}

// Converts an inch length into the data unit through the unit switcher. v starts as the input
// value.
double TGerberJobWriter::InchToData(double aInch) const {
  double v = aInch;
  TM2dUnitSwitcher::UnitSwitchFromA2B(aInch, uInch, FDataUnit, v);
  return v;
}

// ---------------------------------------------------------------- primitives of the body

void TGerberJobWriter::WritePolarity(bool aClear) { FOut.Line(aClear ? "%LPC*%" : "%LPD*%"); }

// Both parts come back empty only when the point repeats the last one on both axes. The flash is
// then written with full coordinates, so a D03 line always carries a position.
void TGerberJobWriter::WriteFlash(const TFPoint& aXY) {
  std::string sx, sy;
  AxisParts(aXY, sx, sy, false);
  if (sx.empty() && sy.empty())
    FOut.Line(FullXY(aXY) + "D03*");
  else
    FOut.Line(sx + sy + "D03*");
}

// A move to aStart and a draw to aEnd, each leaving out what did not change
// since the position before it.
void TGerberJobWriter::WriteLineDraw(const TFPoint& aStart, const TFPoint& aEnd) { WriteRun({aStart, aEnd}, false); }

// The first point is a G01 move (D02) and each later point a draw (D01), each with only the axes
// that changed. For example, (0,0),(5,0),(5,3) gives the move, then an X-only draw, then a Y-only
// draw. A point that repeats the last one is written with both axes.
void TGerberJobWriter::WriteRun(const std::vector<TFPoint>& aPoints, bool aForceOmit) {
  if (aPoints.empty()) return;
  std::string sx, sy;
  AxisParts(aPoints[0], sx, sy, aForceOmit);
  FOut.Line("G01" + (sx.empty() && sy.empty() ? FullXY(aPoints[0]) : sx + sy) + "D02*");
  for (std::size_t k = 1; k < aPoints.size(); ++k) {
    AxisParts(aPoints[k], sx, sy, aForceOmit);
    FOut.Line((sx.empty() && sy.empty() ? FullXY(aPoints[k]) : sx + sy) + "D01*");
  }
}

void TGerberJobWriter::WriteArcDraw(const TFPoint& aCentre, const TFPoint& aStart, const TFPoint& aEnd,
                                      TRotateOrient aOrient, bool aMirrored) {
  // A mirror reverses the turning sense. For example, oCW under a mirroring placement is written
  // as G03.
  const bool clockwise = (aOrient == oCW) != aMirrored;
  // The move to the start is skipped when the plotter already stands there. The comparison uses
  // data-unit values, the same as the ones stored by SetLastXY.
  if (!(Q::IsEqual_Double(aStart.X, FGerber.LastX()) && Q::IsEqual_Double(aStart.Y, FGerber.LastY())))
    FOut.Line(FullXY(aStart) + "D02*");
  FOut.Line(Format("G%s%sI%sJ%sD01*", clockwise ? "02" : "03", FullXY(aEnd).c_str(),
                   Coord(aCentre.X - aStart.X).c_str(), Coord(aCentre.Y - aStart.Y).c_str()));
  // FullXY does not record positions, so the arc's end becomes the last position here.
  FGerber.SetLastXY(aEnd.X, aEnd.Y);
}

// Draws a square-ended line as a filled polygon of the given width. Fewer than three outline
// points encloses no area and writes nothing. The contour is closed by repeating its first point.
void TGerberJobWriter::WriteSquareLineRegion(const TFPoint& aStart, const TFPoint& aEnd, double aWidth) {
  TConstFPoints& buffer = SharedFPoints();
  int32_t n = 0;
  FShapeDecoder->SqrLineToPolygon_Extend(aStart.X, aStart.Y, aEnd.X, aEnd.Y, aWidth, buffer, n);
  if (n <= 2) return;
  std::vector<TFPoint> pts(buffer.data(), buffer.data() + n);
  if (!Q::IsEqual_TFPoint(pts.back(), pts.front())) pts.push_back(pts.front());
  // The first point is written in full without being recorded, so the stale last position is
  // cleared. Otherwise the second point could be compared with an older position and dropped.
  FGerber.ResetLastXY();
  // A later object whose D code differs from RegionAperture then selects its aperture again with
  // G54.
  FCurrentAperture = RegionAperture;
  FOut.Line("G36*");
  FOut.Line("G01" + FullXY(pts[0]) + "D02*");
  for (std::size_t k = 1; k < pts.size(); ++k) {
    // With omission on, a vertex that repeats the previous one on both axes is left out entirely,
    // since it would add nothing to the contour.
    if (FGerber.OmitSameXY()) {
      std::string sx, sy;
      AxisParts(pts[k], sx, sy, false);
      if (!sx.empty() || !sy.empty()) FOut.Line(sx + sy + "D01*");
    } else {
      FOut.Line(FullXY(pts[k]) + "D01*");
    }
  }
  FOut.Line("G37*");
}

// ---------------------------------------------------------------- one object

void TGerberJobWriter::WriteObject(TVectObject& aObj, TVectSymbol& aSymb) {
  // Objects marked deleted are left out. Plain-expanded flashes are written member by member and
  // never select their own aperture.
  if (aObj.objStates.Contains(ssDel)) return;
  if (GerberFlashExpanded(aObj, aSymb)) {
    WritePlainFlash(aObj, aSymb);
    return;
  }
  if (aObj.ObjType == otShape && DrawsNothing(aSymb)) return;
  const int32_t dcode = ObjectDCode(aObj, aSymb);
  // D codes below 10 mean there is no aperture to select. Changing aperture also forgets the last
  // position, so the first point after the change carries both axes.
  if (dcode >= 10 && dcode != FCurrentAperture) {
    FGerber.ResetLastXY();
    FOut.Line(Format("G54D%d*", dcode));
    FCurrentAperture = dcode;
  }
  switch (aObj.ObjType) {
    case otShape:
      WriteShape(aObj, aSymb, dcode);
      break;
    case otLine: {
      const TObjLine& l = aObj.Line();
      const TFPoint s = FPlacer.Place(l.oLineSXY), e = FPlacer.Place(l.oLineEXY);
      // Lines of other symbol types, and shape-end lines, are drawn with the aperture itself. Only
      // a rectangle symbol's line needs the cases below.
      if (aSymb.srSymbTp != stRect || l.oLineIsShapeEnd) {
        WriteLineDraw(s, e);
        break;
      }
      // A zero sine means a turn of 0 or 180 degrees, which keeps the rectangle aligned with the
      // axes. Only then can a zero-length line be a flash. Any other case becomes a region as wide
      // as the rectangle's full X size, so rectRadX 0.5 gives width 1.0.
      const double sine = std::sin(TM2dManager::DegreeToRadian(FPlacer.Rotation()));
      if (Q::IsEqual_TFPoint(l.oLineSXY, l.oLineEXY) && Q::IsEqual_Double(sine, 0.0))
        WriteFlash(s);
      else
        WriteSquareLineRegion(s, e, 2.0 * aSymb.Rect().rectRadX);
      break;
    }
    case otArc: {
      const TObjArc& a = aObj.Arc();
      // The placement's mirror is passed on so that the arc's turning sense is flipped to match
      // the mirrored points.
      WriteArcDraw(FPlacer.Place(a.oArcCXY), FPlacer.Place(a.oArcStart), FPlacer.Place(a.oArcEnd), a.oArcOrient,
                   FPlacer.Mirrored());
      break;
    }
  }
}

void TGerberJobWriter::WriteShape(TVectObject& aObj, TVectSymbol& aSymb, int32_t aDCode) {
  // Region types are always filled. A path type is stroked only when its table entry (Dummy is the
  // index, -1 when it has none) is a standard circle. Otherwise it is flashed when it has an
  // aperture and filled when it has none.
  const TFPoint P = FPlacer.Place(aObj.Shape().oCXY);
  const TVectSymbolType t = aSymb.srSymbTp;
  if (GerberRegionTypes.Contains(t)) {
    WriteRegions(aSymb, P);
    return;
  }
  if (GerberPathTypes.Contains(t)) {
    const int32_t id = aSymb.Dummy;
    const bool stroked = id >= 0 && static_cast<std::size_t>(id) < FTable.size() &&
                         FTable[static_cast<std::size_t>(id)].kind == gtStdCircle;
    if (stroked)
      StrokePath(aSymb, P);
    else if (aDCode >= 10)
      WriteFlash(P);
    else
      WriteRegions(aSymb, P);
    return;
  }
  if (GerberGroupTypes.Contains(t)) {
    // A flash needs an aperture of its own: without one the group is filled.
    if (aDCode >= 10)
      WriteFlash(P);
    else
      WriteRegions(aSymb, P);
    return;
  }
  // Any other type is flashed when it has an aperture and gives no output without one.
  if (aDCode >= 10) WriteFlash(P);
}

// ---------------------------------------------------------------- flashes written as their members

// Members that cover an area as regions, strokes of no width drawn with the
// thinnest aperture, a hole member's with the other polarity; points turned
// and mirrored by the placement and moved to the placed centre.
void TGerberJobWriter::WritePlainFlash(const TVectObject& aObj, TVectSymbol& aSymb) {
  const TFPoint P = FPlacer.Place(aObj.Shape().oCXY);
  auto place = [&](const TFPoint& p) { return Plus(FPlacer.Turn(p), P); };
  // The hairline D code is -1 when FHairlineEntry has no table entry. The check below then refuses
  // such a member.
  const int32_t hairline =
      FHairlineEntry >= 0 && static_cast<std::size_t>(FHairlineEntry) < FTable.size()
          ? FTable[static_cast<std::size_t>(FHairlineEntry)].DCode
          : -1;
  for (const TGerberPlainMember& m : GerberPlainMembers(aObj, aSymb, FDataUnit)) {
    // Members without a hairline path are area rings with island or hole flags.
    // WritePolygonRegions gives the holes the other polarity.
    if (m.Hairline.empty()) {
      TDynDynFPoints rings;
      TDynIslandHoles flags;
      for (const TGerberRing& r : m.Rings) {
        rings.push_back(r.Points);
        flags.push_back(r.Hole ? ihHole : ihIsland);
      }
      WritePolygonRegions(rings, flags, P);
      continue;
    }
    // The table holds the aperture of every flash written so that draws a
    // stroke of no width.
    if (hairline < 10) throw TFileWriteError("aperture");
    if (hairline != FCurrentAperture) {
      FGerber.ResetLastXY();
      FOut.Line(Format("G54D%d*", hairline));
      FCurrentAperture = hairline;
    }
    // A clear member switches to the polarity opposite the layer's for its strokes and switches
    // back afterwards.
    if (m.Clear) WritePolarity(!FPolarityClear);
    for (const TGerberCentrePiece& piece : GerberPlacedPieces(m.Hairline, place)) {
      if (piece.Arc)
        WriteArcDraw(piece.Centre, piece.Start, piece.End, piece.Orient, FPlacer.Mirrored());
      else
        WriteRun(piece.Run, false);
    }
    if (m.Clear) WritePolarity(FPolarityClear);
  }
}

// ---------------------------------------------------------------- stroked paths

void TGerberJobWriter::StrokePath(TVectSymbol& aSymb, const TFPoint& P) {
  auto place = [&](const TFPoint& p) { return Plus(FPlacer.Turn(p), P); };
  // A run of points: a move to the first, draws through the others.
  auto run = [&](const std::vector<TFPoint>& pts) { WriteRun(pts, true); };
  switch (aSymb.srSymbTp) {
    case stText:
      switch (aSymb.Text().txFontSource) {
        case fsOdbFont: {
          TConstFPoints& buffer = SharedFPoints();
          TDynIntegers& starts = SharedPolygonStartIDs();
          TDynIslandHoles flags;
          int32_t n = 0;
          if (!TVectShapeDecoder::TVectSymbolToPolyLines(aSymb, FDataUnit, buffer, flags, starts, n, 0, nullptr, false,
                                                         &FCam, &FCurStep, &FCurLayer, true))
            return;
          const TDynIntegers strokeStarts = starts;
          std::vector<TFPoint> pts;
          for (int32_t i = 0; i < n; ++i) pts.push_back(place(buffer[i]));
          bool lastClear = FPolarityClear;
          bool any = false;
          for (std::size_t i = 0; i < strokeStarts.size(); ++i) {
            // A negative start marks a stroke of the other polarity, and its absolute value is the
            // first index. For example, starts {0,-5,9} with n 12 give dark [0,5), clear [5,9) and
            // dark [9,12). A stroke of fewer than two points is skipped.
            const int32_t first = std::abs(strokeStarts[i]);
            const int32_t end = i + 1 < strokeStarts.size() ? std::abs(strokeStarts[i + 1]) : n;
            if (first < 0 || end > n || end - first < 2) continue;
            lastClear = (strokeStarts[i] < 0) != FPolarityClear;
            WritePolarity(lastClear);
            any = true;
            run(std::vector<TFPoint>(pts.begin() + first, pts.begin() + end));
          }
          // The layer's polarity is restored only when the last stroke left the other one in
          // force.
          if (any && lastClear != FPolarityClear) WritePolarity(FPolarityClear);
          return;
        }
        case fsTrueTypeFont:
          WriteRegions(aSymb, P);
          return;
        case fsOSFont:
          return;
      }
      return;
    case stArc: {
      const TSymbArc& a = aSymb.Arc();
      WriteArcDraw(place(a.arcCenter), place(a.arcStart), place(a.arcEnd), a.arcOrient, FPlacer.Mirrored());
      return;
    }
    case stMixPolyLine:
      WriteMixPath(aSymb.MixList().MixPoly, false, P);
      return;
    case stFreeHand:
    case stPoints:
    case stPolyLine:
    case stBSpline:
    case stBSPolyline:
    case stBzCurve:
    case stBezierPolyLine:
    case stNurbPolyLine: {
      TConstFPoints& buffer = SharedFPoints();
      TDynIntegers& starts = SharedPolygonStartIDs();
      TDynIslandHoles flags;
      int32_t n = 0;
      TVectShapeDecoder::TVectSymbolToPolyLines(aSymb, FDataUnit, buffer, flags, starts, n, 0, nullptr, false, &FCam,
                                                &FCurStep, &FCurLayer, true);
      if (n < 2) return;
      std::vector<TFPoint> pts;
      for (int32_t i = 0; i < n; ++i) pts.push_back(place(buffer[i]));
      // Each pair of neighbours becomes its own two-point run. Every segment therefore starts with
      // a move, which is written with both axes because it repeats the previous end.
      FGerber.ResetLastXY();
      for (std::size_t k = 0; k + 1 < pts.size(); ++k) run({pts[k], pts[k + 1]});
      return;
    }
    default:
      return;
  }
}

// ---------------------------------------------------------------- regions

void TGerberJobWriter::WriteRegions(TVectSymbol& aSymb, const TFPoint& P) {
  // TrueType text, and island-hole surfaces in transparent mode, are filled as the union of their
  // rings. Other fonts are skipped. Mixed polygons are written as one region path.
  bool unite = false;
  switch (aSymb.srSymbTp) {
    case stText:
      if (aSymb.Text().txFontSource != fsTrueTypeFont) return;
      unite = true;
      break;
    case stMixPolygon:
      WriteMixPath(aSymb.MixList().MixPoly, true, P);
      return;
    case stIslandHoleSurface:
      unite = FGerber.PolygonBooleanTransparentSymbols();
      break;
    default:
      break;
  }
  // The cache is built only when the symbol has none. The manager's data unit is put back
  // afterwards because the build is given FDataUnit.
  const bool built = aSymb.srVectSymbDummyPolygons.empty();
  if (built) {
    const TValueUnit oldUnit = FVectManager->DataUnit();
    FVectManager->CreateDummyPolygons_TVectSymbol(aSymb, unite, &FDataUnit, &FCam, &FCurStep, &FCurLayer, true,
                                                  TVectSymbolTypes());
    FVectManager->SetDataUnit(oldUnit);
  }
  // Drops the cache built here when the caller does not want it kept.
  const bool drop = built && !FGerber.KeepRegionCaches();
  // Runs on return and on a thrown write error alike, so a cache built here is always dropped when
  // the setting says so.
  const lumitra::TScopeExit dropCache([&] {
    if (drop) TVectManager::ReleaseDummyPolygons_TVectSymbol(aSymb);
  });
  const TDynDynFPoints& rings = aSymb.srVectSymbDummyPolygons;
  const TDynIslandHoles& flags = aSymb.srVectSymbDummyPolygonsIslandHoles;
  if (!unite) {
    WritePolygonRegions(rings, flags, P);
    return;
  }
  // The rings of a union come in no order: outlines before the holes in them.
  std::vector<TRegionRing> order;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    TRegionRing r{&rings[i], i < flags.size() && flags[i] == ihHole, 0.0};
    if (rings[i].empty()) continue;
    r.Top = rings[i].front().Y;
    for (const TFPoint& p : rings[i]) r.Top = std::max(r.Top, p.Y);
    order.push_back(r);
  }
  // Sorts by highest Y, top first. On equal tops an outline comes before a hole, and stable_sort
  // keeps the old order for full ties. For example, an outline whose top is 10 precedes a hole
  // whose top is 8 inside it.
  std::stable_sort(order.begin(), order.end(), [](const TRegionRing& a, const TRegionRing& b) {
    if (!Q::IsEqual_Double(a.Top, b.Top)) return a.Top > b.Top;
    return !a.Hole && b.Hole;
  });
  TDynDynFPoints sorted;
  TDynIslandHoles sortedFlags;
  for (const TRegionRing& r : order) {
    sorted.push_back(*r.Points);
    sortedFlags.push_back(r.Hole ? ihHole : ihIsland);
  }
  WritePolygonRegions(sorted, sortedFlags, P);
}

void TGerberJobWriter::WritePolygonRegions(const TDynDynFPoints& aRings, const TDynIslandHoles& aFlags,
                                             const TFPoint& P) {
  bool lastClear = FPolarityClear;
  bool any = false;
  for (std::size_t i = 0; i < aRings.size(); ++i) {
    const TDynFPoints& ring = aRings[i];
    // Rings of two points or fewer enclose nothing and are skipped. A polarity line is written
    // before every ring, even when it does not change.
    if (ring.size() <= 2) continue;
    const bool hole = i < aFlags.size() && aFlags[i] == ihHole;
    lastClear = hole ? !FPolarityClear : FPolarityClear;
    WritePolarity(lastClear);
    any = true;
    FCurrentAperture = RegionAperture;
    // One text per ring, handed to the file at once.
    std::string& text = FLineText;
    // The ring is built in FLineText, a buffer that is reused from ring to ring. Every vertex
    // carries both axes, and the contour is closed when its last point differs from its first.
    text.assign("G36*\r\nG01");
    const TFPoint first = Plus(FPlacer.Turn(ring[0]), P);
    AppendFullXY(text, first);
    text += "D02*\r\n";
    TFPoint last = first;
    for (std::size_t k = 1; k < ring.size(); ++k) {
      last = Plus(FPlacer.Turn(ring[k]), P);
      AppendFullXY(text, last);
      text += "D01*\r\n";
    }
    if (!Q::IsEqual_TFPoint(last, first)) {
      AppendFullXY(text, first);
      text += "D01*\r\n";
    }
    text += "G37*\r\n";
    FOut.Text(text);
  }
  if (any && lastClear != FPolarityClear) WritePolarity(FPolarityClear);
  // The plotter now stands where the last contour ended.
  if (any) FGerber.ResetLastXY();
}

// Mixed paths: poly-line pieces, arcs and Bezier spans in one contour. The
// spans are flattened; a region's contour is closed back to its start.
void TGerberJobWriter::WriteMixPath(const TLineCurveList& aList, bool aRegion, const TFPoint& P) {
  auto place = [&](const TFPoint& p) { return Plus(FPlacer.Turn(p), P); };
  // Only an arc, a Bezier span or a poly-line with points draws anything. An empty list writes no
  // G36 and leaves the last position as it was.
  bool drawsSomething = false;
  for (const TLineCurve& item : aList)
    drawsSomething = drawsSomething || item.lLineType != ltPolyLine || item.PolyLine().lPtNum > 0;
  if (!drawsSomething) return;
  FGerber.ResetLastXY();
  if (aRegion) {
    FCurrentAperture = RegionAperture;
    FOut.Line("G36*");
  }
  bool firstItem = true;
  bool haveStart = false;
  TFPoint contourStart{};
  auto atLast = [&](const TFPoint& p) {
    return Q::IsEqual_Double(p.X, FGerber.LastX()) && Q::IsEqual_Double(p.Y, FGerber.LastY());
  };
  auto begin = [&](const TFPoint& p) {
    if (!haveStart) {
      contourStart = p;
      haveStart = true;
    }
  };
  for (const TLineCurve& item : aList) {
    // Only the first piece opens with a move (D02). The openings of later pieces are draws (D01),
    // which joins the pieces into one contour.
    const char* mode = firstItem ? "02" : "01";
    switch (item.lLineType) {
      case ltPolyLine: {
        const TLcPolyLine& pl = item.PolyLine();
        // The count is clamped to the points actually held. For example, lPtNum 5 with 3 points
        // gives 3, and a negative count gives 0.
        const int32_t k = std::clamp<int32_t>(pl.lPtNum, 0, static_cast<int32_t>(pl.lPoints.size()));
        if (k <= 0) continue;
        TFPoint p = place(pl.lPoints[0]);
        begin(p);
        FOut.Line(Format("G01%sD%s*", FullXY(p).c_str(), mode));
        for (int32_t i = 1; i < k; ++i) {
          p = place(pl.lPoints[static_cast<std::size_t>(i)]);
          FOut.Line(FullXY(p) + "D01*");
        }
        FGerber.SetLastXY(p.X, p.Y);
        break;
      }
      case ltArc: {
        const TLcArc& a = item.Arc();
        const TFPoint s = place(a.lArcSXY), e = place(a.lArcEXY), c = place(a.lArcCXY);
        begin(s);
        // The arc's start is reached only when the contour does not already stand there.
        if (!atLast(s)) FOut.Line(Format("G01%sD%s*", FullXY(s).c_str(), mode));
        const bool clockwise = (a.lArcOrient == oCW) != FPlacer.Mirrored();
        FOut.Line(Format("G%s%sI%sJ%sD01*", clockwise ? "02" : "03", FullXY(e).c_str(), Coord(c.X - s.X).c_str(),
                         Coord(c.Y - s.Y).c_str()));
        FGerber.SetLastXY(e.X, e.Y);
        break;
      }
      case ltBzCurve: {
        TLineCurveList one;
        one.Add(item);
        TConstFPoints& buffer = SharedFPoints();
        int32_t n = 0;
        // The single span is flattened into a point run. The G01 prefix goes only on its first
        // draw line.
        TVectShapeDecoder::MixPolyXXXToOnePolyXXX(one, FDataUnit, buffer, n);
        if (n <= 0) continue;
        std::vector<TFPoint> pts;
        for (int32_t i = 0; i < n; ++i) pts.push_back(place(buffer[i]));
        begin(pts[0]);
        if (!atLast(pts[0])) FOut.Line(Format("G01%sD%s*", FullXY(pts[0]).c_str(), mode));
        bool g01 = false;
        for (std::size_t i = 1; i < pts.size(); ++i) {
          FOut.Line((g01 ? "" : "G01") + FullXY(pts[i]) + "D01*");
          g01 = true;
        }
        FGerber.SetLastXY(pts.back().X, pts.back().Y);
        break;
      }
    }
    firstItem = false;
  }
  if (aRegion) {
    // A region's contour is closed back to its first point unless it already ends there.
    if (haveStart && !atLast(contourStart)) FOut.Line("G01" + FullXY(contourStart) + "D01*");
    FOut.Line("G37*");
  }
}

}  // namespace lumitra
