// The "%AM" aperture macros of the RS-274X writer: one block per macro entry
// of the aperture table and one per rotation and mirror variant, each
// describing its symbol with the RS-274X primitives circle (1), vector line
// (2), centre line (21), outline (4), regular polygon (5), moire (6) and
// thermal (7).
//
// A primitive's rotation turns it about the macro's origin, while some
// readers turn a centre line or a polygon about its own centre; the two agree
// when the shape sits on the origin or is not turned, so a turned shape away
// from the origin is written as an outline of its corners instead.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>
#include <vector>

#include "Format.h"
#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "M2dStepRepeater.h"
#include "VectGerberWriter.h"
#include "VectQueryer.h"
#include "VectSymbolFields.h"
#include "VectShapeDecoder.h"
#include "VectSymbolLayerWalk.h"

namespace {

using Q = TM2dQueryer;
using lumitra::StrokeDiameter;

bool IsZero(double v) { return Q::IsEqual_Double(v, 0.0); }

double Normalised(double aDeg) {
  TM2dManager::RegularDegree_Double(aDeg);
  return aDeg;
}

// The rings of a decode, copied out of the shared buffer.
struct TRing {
  std::vector<TFPoint> Points;
  bool Hole = false;
  double Top = 0.0;
};

std::vector<TRing> CopyRings(const TConstFPoints& aBuffer, const TDynIntegers& aStarts,
                             const TDynIslandHoles& aFlags, int32_t aPointNum) {
  std::vector<TRing> rings;
  for (std::size_t i = 0; i < aStarts.size(); ++i) {
    const int32_t first = std::abs(aStarts[i]);
    const int32_t end = i + 1 < aStarts.size() ? std::abs(aStarts[i + 1]) : aPointNum;
    if (first < 0 || end > aPointNum || end <= first || !aBuffer.Fits(first, end - first)) continue;
    TRing r;
    r.Hole = i < aFlags.size() ? aFlags[i] == ihHole : aStarts[i] < 0;
    r.Points.assign(aBuffer.data() + first, aBuffer.data() + end);
    r.Top = r.Points.front().Y;
    for (const TFPoint& p : r.Points) r.Top = std::max(r.Top, p.Y);
    rings.push_back(std::move(r));
  }
  return rings;
}

// The rings of a union come in no particular order, but a clear primitive
// only clears what was exposed before it: a ring inside another always lies
// lower, so writing by falling top puts every ring after the ones around it.
void OrderOuterFirst(std::vector<TRing>& aRings) {
  std::stable_sort(aRings.begin(), aRings.end(), [](const TRing& a, const TRing& b) {
    if (!Q::IsEqual_Double(a.Top, b.Top)) return a.Top > b.Top;
    return !a.Hole && b.Hole;
  });
}

// Readers keep the parameters of one primitive in a fixed table (gerbv: 102
// numbers, which the first RS-274X description's limit of 50 points also
// respects): an outline of more corners is written as several pieces that
// together cover it.
constexpr std::size_t MaxOutlineCorners = 48;

double Cross(const TFPoint& a, const TFPoint& b, const TFPoint& c) {
  return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

// The corners of a ring without its closing point, repeated points and
// corners on a straight run.
std::vector<TFPoint> CleanRing(const std::vector<TFPoint>& aRing) {
  std::vector<TFPoint> pts;
  for (const TFPoint& p : aRing)
    if (pts.empty() || !Q::IsEqual_TFPoint(pts.back(), p)) pts.push_back(p);
  while (pts.size() > 1 && Q::IsEqual_TFPoint(pts.back(), pts.front())) pts.pop_back();
  bool removed = true;
  while (removed && pts.size() >= 3) {
    removed = false;
    for (std::size_t i = 0; i < pts.size() && pts.size() >= 3; ++i) {
      const TFPoint& a = pts[(i + pts.size() - 1) % pts.size()];
      const TFPoint& c = pts[(i + 1) % pts.size()];
      const double scale = Q::Distance(a, pts[i]) * Q::Distance(pts[i], c);
      if (std::abs(Cross(a, pts[i], c)) <= 1e-12 * scale) {
        pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
      }
    }
  }
  return pts;
}

// Pieces of at most aMax corners whose union is the ring: a convex ring as
// fans from its first corner, any other by cutting off ears (triangles with
// no other corner inside), scanning on from the last ear cut.
std::vector<std::vector<TFPoint>> SplitRing(const std::vector<TFPoint>& aRing, std::size_t aMax) {
  const std::vector<TFPoint> pts = CleanRing(aRing);
  const std::size_t n = pts.size();
  if (n < 3) return {};
  if (n <= aMax) return {pts};
  double area = 0.0;
  for (std::size_t i = 0; i < n; ++i) area += pts[i].X * pts[(i + 1) % n].Y - pts[(i + 1) % n].X * pts[i].Y;
  const double orient = area >= 0.0 ? 1.0 : -1.0;
  bool convex = true;
  for (std::size_t i = 0; i < n && convex; ++i) convex = Cross(pts[i], pts[(i + 1) % n], pts[(i + 2) % n]) * orient > 0;
  std::vector<std::vector<TFPoint>> pieces;
  if (convex) {
    for (std::size_t k = 1; k + 1 < n; k += aMax - 2) {
      std::vector<TFPoint> piece{pts[0]};
      for (std::size_t j = k; j < n && j <= k + aMax - 2; ++j) piece.push_back(pts[j]);
      if (piece.size() >= 3) pieces.push_back(std::move(piece));
    }
    return pieces;
  }
  std::vector<std::size_t> idx(n);
  for (std::size_t i = 0; i < n; ++i) idx[i] = i;
  std::size_t k = 0;
  while (idx.size() > 3) {
    const std::size_t m = idx.size();
    bool cut = false;
    for (std::size_t tries = 0; tries < m && !cut; ++tries) {
      const std::size_t at = (k + tries) % m;
      const TFPoint& a = pts[idx[(at + m - 1) % m]];
      const TFPoint& b = pts[idx[at]];
      const TFPoint& c = pts[idx[(at + 1) % m]];
      if (Cross(a, b, c) * orient <= 0) continue;
      bool blocked = false;
      for (std::size_t j = 0; j < m && !blocked; ++j) {
        const TFPoint& p = pts[idx[j]];
        if (Q::IsEqual_TFPoint(p, a) || Q::IsEqual_TFPoint(p, b) || Q::IsEqual_TFPoint(p, c)) continue;
        blocked = Cross(a, b, p) * orient >= 0 && Cross(b, c, p) * orient >= 0 && Cross(c, a, p) * orient >= 0;
      }
      if (blocked) continue;
      pieces.push_back({a, b, c});
      idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(at));
      k = at % idx.size();
      cut = true;
    }
    if (!cut) {
      // A ring that crosses itself has no ear left: cut where we stand.
      const std::size_t at = k % m;
      pieces.push_back({pts[idx[(at + m - 1) % m]], pts[idx[at]], pts[idx[(at + 1) % m]]});
      idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(at));
      k = at % idx.size();
    }
  }
  pieces.push_back({pts[idx[0]], pts[idx[1]], pts[idx[2]]});
  // Ears cut one after another from the same corner form a fan: one outline
  // covers them all.
  std::vector<std::vector<TFPoint>> fans;
  for (std::vector<TFPoint>& t : pieces) {
    if (!fans.empty()) {
      std::vector<TFPoint>& f = fans.back();
      if (f.size() < aMax && Q::IsEqual_TFPoint(f.front(), t[0]) && Q::IsEqual_TFPoint(f.back(), t[1])) {
        f.push_back(t[2]);
        continue;
      }
    }
    fans.push_back(std::move(t));
  }
  return fans;
}

// Restores a symbol's rotation when a macro block is done, also when the
// write fails half-way.
class TRotationHold {
 public:
  TRotationHold(TVectSymbol& aSymb, bool aZero) : FSymb(aSymb), FDeg(aSymb.srDeg) {
    if (aZero) aSymb.srDeg = 0.0;
  }
  ~TRotationHold() { FSymb.srDeg = FDeg; }
  TRotationHold(const TRotationHold&) = delete;
  TRotationHold& operator=(const TRotationHold&) = delete;

 private:
  TVectSymbol& FSymb;
  double FDeg;
};

}  // namespace

namespace lumitra {

struct TGerberJobWriter::TMacroContext {
  TGerberPlacer Placer;        // the placement every point goes through
  bool InSymbolLayer = false;  // groups write their members whatever the setting says
  // The angle a centred shape of own rotation aDeg ends at.
  double TurnedAngle(double aDeg) const {
    const double a = aDeg + Placer.Rotation();
    return Normalised(Placer.Mirrored() ? 180.0 - a : a);
  }
};

void TGerberJobWriter::WriteApertureMacros() {
  FEmptyMacro.assign(FTable.size(), false);
  for (std::size_t i = 0; i < FTable.size(); ++i) {
    TDCodeTableEntry& e = FTable[i];
    if (!MacroEntryWritten(e)) continue;
    FCurStep = e.step;
    FCurLayer = e.layer;
    TVectSymbol& s = *e.symbol;
    const bool round = GerberRoundTypes.Contains(s.srSymbTp) && GerberCentredAtOrigin(s);
    bool drawn = false;
    if (IsZero(s.srDeg) || round) {
      drawn = WriteMacroBlock(MacroName(i), s, IdentityStepRepeat);
    } else {
      // A turned symbol's base is the symbol as it stands unplaced: its own
      // rotation becomes the macro's placement.
      TStepRepeat base = IdentityStepRepeat;
      base.srCcwRotDeg = Normalised(s.srDeg);
      TRotationHold hold(s, true);
      drawn = WriteMacroBlock(MacroName(i), s, base);
    }
    if (!drawn) {
      // A macro without primitives makes readers lose what follows it
      // (gerbv drops the next region): the symbol gets no aperture.
      FEmptyMacro[i] = true;
      if (FGerber.OnOutputLogInfo())
        FGerber.OnOutputLogInfo()(Format("   %s (%s): draws nothing, no aperture written", MacroName(i).c_str(),
                                         s.srName.value_or(std::string()).c_str()));
      continue;
    }
    for (const TStepRepeat& v : e.variants) {
      TRotationHold hold(s, true);
      WriteMacroBlock(VariantName(i, v), s, v);
    }
  }
}

bool TGerberJobWriter::WriteMacroBlock(const std::string& aName, TVectSymbol& aSymb, const TStepRepeat& aPlacement) {
  TMacroContext ctx;
  const bool identity = GerberSameAngle(aPlacement.srCcwRotDeg, 0.0) && !aPlacement.srMirrorX &&
                        IsZero(aPlacement.srShiftXY.X) && IsZero(aPlacement.srShiftXY.Y);
  ctx.Placer.Set(identity ? nullptr : &aPlacement);
  // The body is built aside: a shape without primitives (a picture, a
  // stroke of no width, a decode that gave nothing) gets no macro at all.
  std::string body;
  FOut.Divert(&body);
  try {
    WritePrimitives(ctx, aSymb, 1);
  } catch (...) {
    FOut.Divert(nullptr);
    throw;
  }
  FOut.Divert(nullptr);
  if (body.find_first_not_of(" \r\n") == std::string::npos) return false;
  FOut.Line(Format("%%AM%s*", aName.c_str()));
  FOut.Text(body);
  FOut.Line("%");
  return true;
}

bool TGerberJobWriter::DrawsNothing(const TVectSymbol& aSymb) const {
  const int32_t id = aSymb.Dummy;
  return id >= 0 && static_cast<std::size_t>(id) < FEmptyMacro.size() && FEmptyMacro[static_cast<std::size_t>(id)] &&
         FTable[static_cast<std::size_t>(id)].symbol == &aSymb;
}

// ---------------------------------------------------------------- primitives

void TGerberJobWriter::WriteCircle(TMacroContext& aCtx, int aExposure, double aDia, const TFPoint& aCentre) {
  if (!(aDia > 0.0)) return;
  const TFPoint c = aCtx.Placer.Place(aCentre);
  FOut.Line(Format("1,%d,%s,%s,%s*", aExposure, Size(aDia).c_str(), Size(c.X).c_str(), Size(c.Y).c_str()));
}

void TGerberJobWriter::WriteVectorLine(TMacroContext& aCtx, int aExposure, double aWidth, const TFPoint& aStart,
                                         const TFPoint& aEnd) {
  const TFPoint s = aCtx.Placer.Place(aStart);
  const TFPoint e = aCtx.Placer.Place(aEnd);
  FOut.Line(Format("2,%d,%s,%s,%s,%s,%s,%.f*", aExposure, Size(aWidth).c_str(), Size(s.X).c_str(),
                   Size(s.Y).c_str(), Size(e.X).c_str(), Size(e.Y).c_str(), 0.0));
}

// A aWidth x aHeight rectangle centred at aCentre, turned by aRotation
// before the placement (which turns it further). aRotationFormat is the
// text of an unturned rectangle's rotation field.
void TGerberJobWriter::WriteCentreLine(TMacroContext& aCtx, int aExposure, double aWidth, double aHeight,
                                         const TFPoint& aCentre, double aRotation, const char* aRotationFormat) {
  const TFPoint c = aCtx.Placer.Place(aCentre);
  const double angle = aCtx.TurnedAngle(aRotation);
  const bool turned = !GerberSameAngle(angle, 0.0);
  if (turned && !(IsZero(c.X) && IsZero(c.Y))) {
    const double a = TM2dManager::DegreeToRadian(angle);
    const double ca = std::cos(a), sa = std::sin(a);
    const double hx = aWidth / 2.0, hy = aHeight / 2.0;
    std::vector<TFPoint> corners;
    for (const auto& [x, y] : {std::pair{hx, hy}, std::pair{-hx, hy}, std::pair{-hx, -hy}, std::pair{hx, -hy}})
      corners.push_back(TFPoint{c.X + x * ca - y * sa, c.Y + x * sa + y * ca});
    // The corners are placed already.
    TMacroContext placed = aCtx;
    placed.Placer.Set(nullptr);
    WriteOutlineRing(placed, corners, aExposure, 0.0);
    FOut.Line("");
    return;
  }
  const std::string rot = turned ? Format("%f", angle) : Format("%s", aRotationFormat);
  FOut.Line(Format("21,%d,%s,%s,%s,%s,%s*", aExposure, Size(aWidth).c_str(), Size(aHeight).c_str(),
                   Size(c.X).c_str(), Size(c.Y).c_str(), rot.c_str()));
}

void TGerberJobWriter::WriteOutlineRing(TMacroContext& aCtx, const std::vector<TFPoint>& aRing, int aExposure,
                                          double aRotation) {
  if (aRing.size() < 3) return;
  std::vector<TFPoint> placed;
  placed.reserve(aRing.size() + 1);
  for (const TFPoint& p : aRing) placed.push_back(aCtx.Placer.Place(p));
  std::vector<std::vector<TFPoint>> pieces;
  const std::size_t corners = placed.size() - (Q::IsEqual_TFPoint(placed.back(), placed.front()) ? 1 : 0);
  if (corners <= MaxOutlineCorners)
    pieces.push_back(placed);
  else
    pieces = SplitRing(placed, MaxOutlineCorners);
  std::string text;
  for (std::vector<TFPoint>& pts : pieces) {
    if (!Q::IsEqual_TFPoint(pts.back(), pts.front())) pts.push_back(pts.front());
    // An outline needs three corners besides its closing point.
    if (pts.size() < 4) continue;
    if (!text.empty()) text += "\r\n";
    text += Format("4,%d,%d,", aExposure, static_cast<int>(pts.size() - 1));
    for (const TFPoint& p : pts) {
      text += Size(p.X);
      text += ',';
      text += Size(p.Y);
      text += ',';
    }
    text += Format("%f*", aRotation);
  }
  FOut.Text(text);
}

void TGerberJobWriter::WriteRoundPolyline(TMacroContext& aCtx, const std::vector<TFPoint>& aPoints, double aWidth,
                                            int aExposure) {
  if (aPoints.size() < 2 || !(aWidth > 0.0)) return;
  std::vector<TFPoint> pts;
  pts.reserve(aPoints.size());
  for (const TFPoint& p : aPoints) pts.push_back(aCtx.Placer.Place(p));
  const std::string w = Size(aWidth);
  std::string text = Format("1,%d,%s,%s,%s*", aExposure, w.c_str(), Size(pts[0].X).c_str(), Size(pts[0].Y).c_str());
  for (std::size_t k = 1; k < pts.size(); ++k) {
    text += Format("\r\n2,%d,%s,%s,%s,%s,%s,%.f*", aExposure, w.c_str(), Size(pts[k - 1].X).c_str(),
                   Size(pts[k - 1].Y).c_str(), Size(pts[k].X).c_str(), Size(pts[k].Y).c_str(), 0.0);
    text += Format("\r\n1,%d,%s,%s,%s*", aExposure, w.c_str(), Size(pts[k].X).c_str(), Size(pts[k].Y).c_str());
  }
  FOut.Text(text);
}

void TGerberJobWriter::WriteOutlinePrimitives(TMacroContext& aCtx, TVectSymbol& aSymb, int aExposure, bool aUnion) {
  TConstFPoints& buffer = SharedFPoints();
  TDynIntegers& starts = SharedPolygonStartIDs();
  TDynIslandHoles flags;
  int32_t n = 0;
  bool hasHoles = false;
  if (!TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(aSymb, FDataUnit, buffer, flags, starts, n, hasHoles, false,
                                                          aUnion, nullptr, nullptr, nullptr, true, 0))
    return;
  std::vector<TRing> rings = CopyRings(buffer, starts, flags, n);
  if (aUnion) OrderOuterFirst(rings);
  for (const TRing& r : rings) {
    int exposure = r.Hole ? 0 : 1;
    if (aExposure == 0) exposure = 1 - exposure;
    WriteOutlineRing(aCtx, r.Points, exposure, 0.0);
  }
}

void TGerberJobWriter::WriteSymbolLayerPrimitives(TMacroContext& aCtx, const TVectSymbol& aSymb, int aExposure) {
  const TSymbolLayerEntry entry(aSymb.OutSymbolLayer());
  if (!entry.Layer()) return;
  TVectLayer& layer = *entry.Layer();
  const TGerberPlacer outer = aCtx.Placer;
  const bool outerInLayer = aCtx.InSymbolLayer;
  aCtx.InSymbolLayer = true;
  struct TBack {
    TMacroContext& Ctx;
    const TGerberPlacer& Placer;
    bool InLayer;
    ~TBack() {
      Ctx.Placer = Placer;
      Ctx.InSymbolLayer = InLayer;
    }
  } back{aCtx, outer, outerInLayer};

  for (const TLayerBlock& block : layer.LyrBlocks)
    for (const TBooleanLayer& bl : block.lbBooleanLayers) {
      const int exposure = bl.BLyrBool == baNot ? 1 - aExposure : aExposure;
      for (const TVectObject& obj : bl.BLyrObjects) {
        if (obj.objStates.Contains(ssDel)) continue;
        if (obj.objVectSymbId < 0 || static_cast<std::size_t>(obj.objVectSymbId) >= layer.LyrVectSymbols.size())
          continue;
        TVectSymbol& symb = layer.LyrVectSymbols[static_cast<std::size_t>(obj.objVectSymbId)];
        TStepRepeat p = obj.objStepRepeat;
        p.srDatumnXY = TFPoint{};
        p.srShiftXY = obj.ObjType == otShape ? obj.Shape().oCXY : TFPoint{};
        const TStepRepeat placed = TM2dStepRepeater::MergeTwoStepRepeats(
            p, outer.Active() ? outer.Placement() : IdentityStepRepeat);
        aCtx.Placer.Set(&placed);
        switch (obj.ObjType) {
          case otShape:
            WritePrimitives(aCtx, symb, exposure);
            break;
          case otLine: {
            TVectSymbol line;
            line.srSymbTp = symb.srSymbTp == stEllipse ? stRndLine : stExtendSqrLine;
            line.srLineWidth = StrokeDiameter(symb);
            line.Line().lineSXY = obj.Line().oLineSXY;
            line.Line().lineEXY = obj.Line().oLineEXY;
            WritePrimitives(aCtx, line, exposure);
            break;
          }
          case otArc: {
            TVectSymbol arc;
            arc.srSymbTp = stArc;
            arc.srLineWidth = StrokeDiameter(symb);
            arc.Arc().arcStart = obj.Arc().oArcStart;
            arc.Arc().arcEnd = obj.Arc().oArcEnd;
            arc.Arc().arcCenter = obj.Arc().oArcCXY;
            arc.Arc().arcOrient = obj.Arc().oArcOrient;
            arc.Arc().arcEndType = obj.Arc().oArcEndType;
            WritePrimitives(aCtx, arc, exposure);
            break;
          }
        }
      }
    }
}

void TGerberJobWriter::WritePrimitives(TMacroContext& aCtx, TVectSymbol& aSymb, int aExposure) {
  const int E = aExposure;
  const int opposite = 1 - E;
  const bool transparent = FGerber.PolygonBooleanTransparentSymbols();
  switch (aSymb.srSymbTp) {
    case stText:
      switch (aSymb.Text().txFontSource) {
        case fsOSFont:
          WriteOutlinePrimitives(aCtx, aSymb, E, false);
          break;
        case fsOdbFont: {
          double width = aSymb.srLineWidth;
          TVectQueryer::GetTextLineWidth(&FCam, aSymb, aSymb.Text().pOdbFont, width, FDataUnit);
          TConstFPoints& buffer = SharedFPoints();
          TDynIntegers& starts = SharedPolygonStartIDs();
          TDynIslandHoles flags;
          int32_t n = 0;
          if (!TVectShapeDecoder::TVectSymbolToPolyLines(aSymb, FDataUnit, buffer, flags, starts, n, 0, nullptr, false,
                                                         &FCam, &FCurStep, &FCurLayer, true))
            break;
          const TDynIntegers strokeStarts = starts;
          const std::vector<TFPoint> pts(buffer.data(), buffer.data() + n);
          for (std::size_t i = 0; i < strokeStarts.size(); ++i) {
            const int32_t first = std::abs(strokeStarts[i]);
            const int32_t end = i + 1 < strokeStarts.size() ? std::abs(strokeStarts[i + 1]) : n;
            if (first < 0 || end > n || end - first < 2) continue;
            const std::vector<TFPoint> stroke(pts.begin() + first, pts.begin() + end);
            WriteRoundPolyline(aCtx, stroke, width, strokeStarts[i] < 0 ? opposite : E);
            FOut.Line("");
          }
          break;
        }
        case fsTrueTypeFont:
          break;
      }
      break;
    case stPoint:
      WriteCircle(aCtx, E, 2.0 * aSymb.Point().ptRad, aSymb.Point().ptXY);
      break;
    case stSqrLine:
      WriteVectorLine(aCtx, E, aSymb.srLineWidth, aSymb.Line().lineSXY, aSymb.Line().lineEXY);
      break;
    case stExtendSqrLine: {
      const TFPoint s = aSymb.Line().lineSXY, e = aSymb.Line().lineEXY;
      const double w = aSymb.srLineWidth;
      const double len = Q::Distance(s, e);
      if (Q::IsEqual_TFPoint(s, e) || IsZero(len)) {
        WriteCentreLine(aCtx, E, w, w, s, 0.0, "0");
      } else {
        const double dx = (e.X - s.X) / len * w / 2.0, dy = (e.Y - s.Y) / len * w / 2.0;
        WriteVectorLine(aCtx, E, w, TFPoint{s.X - dx, s.Y - dy}, TFPoint{e.X + dx, e.Y + dy});
      }
      break;
    }
    case stRndLine: {
      const TFPoint s = aSymb.Line().lineSXY, e = aSymb.Line().lineEXY;
      const double w = aSymb.srLineWidth;
      WriteCircle(aCtx, E, w, s);
      if (!Q::IsEqual_TFPoint(s, e)) {
        WriteCircle(aCtx, E, w, e);
        WriteVectorLine(aCtx, E, w, s, e);
      }
      break;
    }
    case stRectLine: {
      const TFPoint s = aSymb.Line().lineSXY, e = aSymb.Line().lineEXY;
      const double w = aSymb.srLineWidth, h = aSymb.Line().lineHeight;
      WriteCentreLine(aCtx, E, w, h, s, 0.0, "0");
      if (!Q::IsEqual_TFPoint(s, e)) {
        WriteCentreLine(aCtx, E, w, h, e, 0.0, "0");
        WriteVectorLine(aCtx, E, w, s, e);
      }
      break;
    }
    case stArc: {
      const TSymbArc& a = aSymb.Arc();
      if (!transparent && Q::IsEqual_TFPoint(a.arcStart, a.arcEnd)) {
        const double r = Q::Distance(a.arcCenter, a.arcStart);
        const double h = aSymb.srLineWidth / 2.0;
        WriteCircle(aCtx, E, 2.0 * (r + h), a.arcCenter);
        WriteCircle(aCtx, opposite, 2.0 * (r - h), a.arcCenter);
      } else {
        WriteOutlinePrimitives(aCtx, aSymb, E, false);
      }
      break;
    }
    case stNSidePolygon: {
      const TSymbNSide& p = aSymb.NSide();
      if (p.npSideNum < 3 || p.npSideNum > 12) {
        WriteOutlinePrimitives(aCtx, aSymb, E, false);
        break;
      }
      const TFPoint c = aCtx.Placer.Place(p.npCXY);
      const double angle = aCtx.TurnedAngle(aSymb.srDeg);
      if (!GerberSameAngle(angle, 0.0) && !(IsZero(c.X) && IsZero(c.Y))) {
        WriteOutlinePrimitives(aCtx, aSymb, E, false);
        FOut.Line("");
        break;
      }
      FOut.Line(Format("5,%d,%d,%s,%s,%s,%f*", E, static_cast<int>(p.npSideNum), Size(c.X).c_str(),
                       Size(c.Y).c_str(), Size(2.0 * p.npRad).c_str(), angle));
      break;
    }
    case stNSideStar:
    case stDiamond:
    case stRndRect:
    case stOval:
    case stBarCode:
    case stBSPolygon:
    case stBezierPolygon:
    case stMixPolygon:
    case stNurbPolyLine:
    case stNurbPolygon:
    case stOdbRndRect:
    case stOdbChamfRect:
    case stOdbOctagon:
    case stOdbHHexagon:
    case stOdbVHexagon:
    case stOdbButterfly:
    case stOdbSqrButterfly:
    case stOdbTriangle:
    case stOdbHalfOval:
      WriteOutlinePrimitives(aCtx, aSymb, E, false);
      break;
    case stRect: {
      const TSymbRect& r = aSymb.Rect();
      WriteCentreLine(aCtx, E, 2.0 * r.rectRadX, 2.0 * r.rectRadY, r.rectCXY, aSymb.srDeg, "0.000000");
      break;
    }
    case stSqrDonut:
    case stOdbRndThermalRnd:
    case stOdbSqrThermal:
    case stOdbSqrThermalOpen:
    case stOdbSqrRndThermal:
    case stOdbRectThermal:
    case stOdbRectThermalOpen:
    case stOdbSqrRndDonut:
    case stOdbRndSqrDonut:
    case stOdbRectDonut:
    case stOdbRndRectDonut:
    case stOdbOvalDonut:
    case stOdbRndSqrThermal:
    case stOdbRndSqrThermalOpen:
    case stOdbRndRectThermal:
    case stOdbRndRectThermalOpen:
    case stOdbOvalThermal:
    case stOdbOvalThermalOpen:
      WriteOutlinePrimitives(aCtx, aSymb, E, transparent);
      break;
    case stRndDonut:
      if (transparent) {
        WriteOutlinePrimitives(aCtx, aSymb, E, true);
      } else {
        WriteCircle(aCtx, E, 2.0 * aSymb.Donut().donutOutRad, aSymb.Donut().donutCXY);
        WriteCircle(aCtx, opposite, 2.0 * aSymb.Donut().donutInnRad, aSymb.Donut().donutCXY);
      }
      break;
    case stEllipse: {
      const TSymbEllipse& el = aSymb.Ellipse();
      if (IsZero(el.ellipseRadY) || Q::IsEqual_Double(el.ellipseRadY, el.ellipseRadX))
        WriteCircle(aCtx, E, 2.0 * el.ellipseRadX, el.ellipseCXY);
      else
        WriteOutlinePrimitives(aCtx, aSymb, E, false);
      break;
    }
    case stPolyLine: {
      std::vector<TFPoint> pts;
      for (const TVecPoint& p : aSymb.PointList().Points) pts.push_back(p.XY);
      WriteRoundPolyline(aCtx, pts, aSymb.srLineWidth, E);
      break;
    }
    case stPolygon: {
      // The points hold the polygon's turn already; srDeg only records it.
      std::vector<TFPoint> pts;
      for (const TVecPoint& p : aSymb.PointList().Points) pts.push_back(p.XY);
      WriteOutlineRing(aCtx, pts, E, 0.0);
      break;
    }
    case stBSpline:
    case stBSPolyline:
    case stBzCurve:
    case stBezierPolyLine:
    case stMixPolyLine: {
      TConstFPoints& buffer = SharedFPoints();
      TDynIntegers& starts = SharedPolygonStartIDs();
      TDynIslandHoles flags;
      int32_t n = 0;
      if (!TVectShapeDecoder::TVectSymbolToPolyLines(aSymb, FDataUnit, buffer, flags, starts, n, 0, nullptr, false,
                                                     nullptr, nullptr, nullptr, false))
        break;
      WriteRoundPolyline(aCtx, std::vector<TFPoint>(buffer.data(), buffer.data() + n), aSymb.srLineWidth, E);
      break;
    }
    case stIslandHoleSurface:
    case stSymbolGroup: {
      const TVectSymbolList& kids = aSymb.Group().SymbolGrp;
      if (kids.IsEmpty() || (!FGerber.OutputGroupedSymbosAsMacro() && !aCtx.InSymbolLayer)) break;
      if (aSymb.srSymbTp == stIslandHoleSurface && transparent) {
        WriteOutlinePrimitives(aCtx, aSymb, E, true);
        break;
      }
      for (TVectSymbol* child = kids.head(); child; child = child->next) {
        WritePrimitives(aCtx, *child, child->srIslandHole == ihIsland ? E : opposite);
        FOut.Line("");
      }
      break;
    }
    case stOutSymbolLayer:
      WriteSymbolLayerPrimitives(aCtx, aSymb, E);
      break;
    case stOdbRndThermalSqr: {
      const TSymbOdbThermal& t = aSymb.OdbThermal();
      const TFPoint c = aCtx.Placer.Place(t.odbThmlCXY);
      // The gaps sit at k 360 / spokes, turned by the spoke angle and the
      // symbol's own turn about the centre, then placed. A primitive turns
      // about the macro origin, so a turned one is written only there.
      const double own = static_cast<double>(t.odbThmlSpokeAngle) + aSymb.srDeg;
      const double angle = aCtx.TurnedAngle(own);
      const bool turnable = GerberSameAngle(angle, 0.0) || (IsZero(c.X) && IsZero(c.Y));
      if (t.odbThmlSpokeNum == 4 && turnable) {
        FOut.Line(Format("7,%s,%s,%s,%s,%s,%f*", Size(c.X).c_str(), Size(c.Y).c_str(), Size(t.odbThmlOutDiaW).c_str(),
                         Size(t.odbThmlInnDiaH).c_str(), Size(t.odbThmlSpokeGap).c_str(), angle));
      } else if (transparent) {
        WriteOutlinePrimitives(aCtx, aSymb, E, true);
      } else {
        WriteCircle(aCtx, E, t.odbThmlOutDiaW, t.odbThmlCXY);
        WriteCircle(aCtx, opposite, t.odbThmlInnDiaH, t.odbThmlCXY);
        for (const TGerberThermalCut& cut : GerberThermalCuts(t, own))
          WriteCentreLine(aCtx, opposite, cut.Length, t.odbThmlSpokeGap, cut.Centre, cut.Angle, "0.000000");
      }
      break;
    }
    case stOdbMoire: {
      const TSymbOdbMoire& m = aSymb.OdbMoire();
      const TFPoint c = aCtx.Placer.Place(m.odbMorCXY);
      const double angle = aCtx.TurnedAngle(aSymb.srDeg);
      if (!GerberSameAngle(angle, 0.0) && !(IsZero(c.X) && IsZero(c.Y))) {
        WriteOutlinePrimitives(aCtx, aSymb, E, false);
        break;
      }
      FOut.Line(Format("6,%s,%s,%s,%s,%s,%d,%s,%s,%f*", Size(c.X).c_str(), Size(c.Y).c_str(),
                       Size(m.odbMorOutDiaW).c_str(), Size(m.odbMorRingThickness).c_str(),
                       Size(m.odbMorRingGap).c_str(), static_cast<int>(m.odbMorRingNum),
                       Size(m.odbMorCrossHairThickness).c_str(), Size(m.odbMorCrossHairLength).c_str(), angle));
      break;
    }
    case stOdbDrillHole:
      WriteCircle(aCtx, E, aSymb.OdbDrillHole().odbHoleDia, aSymb.OdbDrillHole().odbHoleCXY);
      break;
    case stFreeHand:
    case stPoints:
    case stBitmap:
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
      break;
  }
}

}  // namespace lumitra

std::vector<lumitra::TGerberThermalCut> lumitra::GerberThermalCuts(const TSymbOdbThermal& aThermal, double aAngle) {
  const int spokes = aThermal.odbThmlSpokeNum;
  const bool even = spokes % 2 == 0;
  const double length = even ? aThermal.odbThmlOutDiaW : aThermal.odbThmlOutDiaW / 2.0;
  const double off = even ? 0.0 : length / 2.0;
  std::vector<TGerberThermalCut> cuts;
  for (int k = 0; k < (even ? spokes / 2 : spokes); ++k) {
    const double a = aAngle + k * 360.0 / spokes;
    const double rad = TM2dManager::DegreeToRadian(a);
    cuts.push_back({TFPoint{aThermal.odbThmlCXY.X + off * std::cos(rad), aThermal.odbThmlCXY.Y + off * std::sin(rad)},
                    length, a});
  }
  return cuts;
}

std::vector<std::vector<TFPoint>> lumitra::GerberOutlinePieces(const std::vector<TFPoint>& aRing) {
  return SplitRing(aRing, MaxOutlineCorners);
}
