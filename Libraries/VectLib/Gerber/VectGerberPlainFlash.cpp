/*
 * Turns a flashed symbol into plain members for the Gerber writers. GerberPlainMembers picks
 * either the symbol itself or a copy scaled by the flash. AddMembers then walks group members
 * recursively, flipping the clear flag at each hole member. Each leaf gets either outline rings
 * or, for a stroke of no width, centre-line pieces from CentreLine. GerberHairline,
 * GerberDrawsHairline and GerberFlashExpanded decide which flashes are written this way, and
 * GerberPlacedPieces maps centre-line points through a writer's placement.
 */
#include "VectGerberPlainFlash.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "M2dGVariable.h"
#include "M2dQueryer.h"
#include "VectEditor.h"
#include "VectGerberWriter.h"
#include "VectManager.h"
#include "VectShapeDecoder.h"
#include "VectSymbolFields.h"

namespace {

using Q = TM2dQueryer;
using lumitra::TGerberCentrePiece;
using lumitra::TGerberPlainMember;

// The centre line of a stroke of no width, in the symbol's frame.
std::vector<TGerberCentrePiece> CentreLine(TVectSymbol& aSymb, TValueUnit aDataUnit) {
  std::vector<TGerberCentrePiece> pieces;
  auto run = [&](std::vector<TFPoint> aPoints) {
    // A run of fewer than two points draws nothing and is dropped, so the path case can flush an
    // empty or one-point path without checking first.
    if (aPoints.size() < 2) return;
    TGerberCentrePiece piece;
    piece.Run = std::move(aPoints);
    pieces.push_back(std::move(piece));
  };
  auto arc = [&](const TFPoint& aCentre, const TFPoint& aStart, const TFPoint& aEnd, TRotateOrient aOrient) {
    TGerberCentrePiece piece;
    piece.Arc = true;
    piece.Centre = aCentre;
    piece.Start = aStart;
    piece.End = aEnd;
    piece.Orient = aOrient;
    pieces.push_back(std::move(piece));
  };
  switch (aSymb.srSymbTp) {
    case stSqrLine:
    case stExtendSqrLine:
    case stRndLine:
    case stRectLine:
      run({aSymb.Line().lineSXY, aSymb.Line().lineEXY});
      break;
    case stArc:
      arc(aSymb.Arc().arcCenter, aSymb.Arc().arcStart, aSymb.Arc().arcEnd, aSymb.Arc().arcOrient);
      break;
    case stMixPolyLine: {
      // One path: each item goes on from where the one before it ended.
      std::vector<TFPoint> points;
      auto extend = [&](const TFPoint& p) {
        // A point equal to the path's current end is skipped so joins are not doubled: a polyline
        // ending at (1,0) followed by an arc starting at (1,0) adds (1,0) once.
        if (points.empty() || !Q::IsEqual_TFPoint(points.back(), p)) points.push_back(p);
      };
      for (const TLineCurve& item : aSymb.MixList().MixPoly) {
        switch (item.lLineType) {
          case ltPolyLine: {
            const lumitra::TLcPolyLine& pl = item.PolyLine();
            // lPtNum is clamped to the stored points: a count of 5 with 3 points reads 3, and a
            // negative count reads none.
            const int32_t k = std::clamp<int32_t>(pl.lPtNum, 0, static_cast<int32_t>(pl.lPoints.size()));
            for (int32_t i = 0; i < k; ++i) extend(pl.lPoints[static_cast<std::size_t>(i)]);
            break;
          }
          case ltArc: {
            const lumitra::TLcArc& a = item.Arc();
            // A draw to the arc's start from where the path stands.
            extend(a.lArcSXY);
            // The straight run up to the arc is flushed before the arc piece so pieces keep
            // drawing order; the path then restarts at the arc's end point.
            run(std::move(points));
            arc(a.lArcCXY, a.lArcSXY, a.lArcEXY, a.lArcOrient);
            points.assign(1, a.lArcEXY);
            break;
          }
          case ltBzCurve: {
            lumitra::TLineCurveList one;
            one.Add(item);
            TConstFPoints& buffer = SharedFPoints();
            int32_t n = 0;
            // The Bézier item is flattened on its own; if that fails or yields no points, nothing
            // is added and the path goes on from its last point.
            if (!TVectShapeDecoder::MixPolyXXXToOnePolyXXX(one, aDataUnit, buffer, n) || n <= 0 || !buffer.Fits(0, n))
              break;
            for (int32_t i = 0; i < n; ++i) extend(buffer[i]);
            break;
          }
        }
      }
      run(std::move(points));
      break;
    }
    default: {
      // The other stroked paths: their centre-line points as one run.
      TConstFPoints& buffer = SharedFPoints();
      TDynIntegers& starts = SharedPolygonStartIDs();
      TDynIslandHoles flags;
      int32_t n = 0;
      // Only the first n buffered points are used; the start IDs and island-hole flags are not
      // read here, so a path decoded into several polygons becomes one run.
      if (TVectShapeDecoder::TVectSymbolToPolyLines(aSymb, aDataUnit, buffer, flags, starts, n, 0, nullptr, false,
                                                    nullptr, nullptr, nullptr, true) &&
          n >= 2 && buffer.Fits(0, n))
        run(std::vector<TFPoint>(buffer.data(), buffer.data() + n));
      break;
    }
  }
  return pieces;
}

// The members of aSymb into aOut, aClear the exposure the group around it
// gives.
void AddMembers(TVectSymbol& aSymb, bool aClear, TValueUnit aDataUnit, std::vector<TGerberPlainMember>& aOut) {
  if (lumitra::GerberGroupTypes.Contains(aSymb.srSymbTp)) {
    for (TVectSymbol& m : aSymb.Group().SymbolGrp) {
      if (m.srStates.Contains(ssHide)) continue;
      // Comparing with the member's hole flag flips clearing at each hole level, so a hole inside
      // a hole draws again: false, then true, then false.
      AddMembers(m, aClear != (m.srIslandHole == ihHole), aDataUnit, aOut);
    }
    return;
  }
  TGerberPlainMember member;
  member.Clear = aClear;
  if (lumitra::GerberHairline(aSymb)) {
    member.Hairline = CentreLine(aSymb, aDataUnit);
    if (member.Hairline.empty()) return;
  } else {
    member.Rings = lumitra::GerberDecodeRings(aSymb, aDataUnit, true, true);
    // Rings of fewer than three points enclose no area; a member left with no rings is not
    // emitted.
    std::erase_if(member.Rings, [](const lumitra::TGerberRing& r) { return r.Points.size() < 3; });
    if (member.Rings.empty()) return;
    lumitra::GerberOrderOuterFirst(member.Rings);
    // When the member clears, every ring's hole flag flips, so its outer ring clears and its holes
    // draw.
    for (lumitra::TGerberRing& r : member.Rings) r.Hole = r.Hole != aClear;
  }
  aOut.push_back(std::move(member));
}

}  // namespace

namespace lumitra {

bool GerberHairline(const TVectSymbol& aSymb) {
  switch (aSymb.srSymbTp) {
    case stSqrLine:
    case stExtendSqrLine:
    case stRndLine:
    case stRectLine:
    case stArc:
      // Written as not-above-zero, so a NaN width also counts as no width.
      return !(aSymb.srLineWidth > 0.0);
    default:
      return GerberStrokedPathTypes.Contains(aSymb.srSymbTp) && !(aSymb.srLineWidth > 0.0);
  }
}

bool GerberDrawsHairline(const TVectSymbol& aSymb) {
  if (!GerberGroupTypes.Contains(aSymb.srSymbTp)) return GerberHairline(aSymb);
  for (const TVectSymbol& m : aSymb.Group().SymbolGrp)
    if (!m.srStates.Contains(ssHide) && GerberDrawsHairline(m)) return true;
  return false;
}

bool GerberFlashExpanded(const TVectObject& aObj, const TVectSymbol& aSymb) {
  if (aObj.ObjType != otShape) return false;
  switch (aSymb.srSymbTp) {
    case stOutSymbolLayer:
    case stBitmap:
    case stNone:
    case stDummy1:
      return false;
    case stSymbolGroup:
    case stIslandHoleSurface:
      // Groups and island-hole surfaces also expand unscaled when any visible member is a
      // hairline.
      return FlashIsScaled(aObj) || GerberDrawsHairline(aSymb);
    default:
      return FlashIsScaled(aObj);
  }
}

std::vector<TGerberPlainMember> GerberPlainMembers(const TVectObject& aObj, TVectSymbol& aSymb, TValueUnit aDataUnit) {
  std::vector<TGerberPlainMember> members;
  // AddMembers starts with clearing off, so the flashed symbol's own hole flag never turns the
  // flash over.
  if (!FlashIsScaled(aObj)) {
    AddMembers(aSymb, false, aDataUnit, members);
    return members;
  }
  // A scaled copy, as the model draws the flash: about the symbol's origin,
  // stroke widths with it.
  TVectSymbol scaled;
  AssignScaledFlashSymbol(scaled, aSymb, DrawnFlashScale(aObj), aDataUnit);
  AddMembers(scaled, false, aDataUnit, members);
  return members;
}

std::vector<TGerberCentrePiece> GerberPlacedPieces(const std::vector<TGerberCentrePiece>& aPieces,
                                                   const std::function<TFPoint(const TFPoint&)>& aPlace) {
  // Works on a copy: each run point and the arc's Centre, Start and End go through aPlace, while
  // Arc and Orient carry over unchanged.
  std::vector<TGerberCentrePiece> placed = aPieces;
  for (TGerberCentrePiece& piece : placed) {
    for (TFPoint& p : piece.Run) p = aPlace(p);
    piece.Centre = aPlace(piece.Centre);
    piece.Start = aPlace(piece.Start);
    piece.End = aPlace(piece.End);
  }
  return placed;
}

}  // namespace lumitra
