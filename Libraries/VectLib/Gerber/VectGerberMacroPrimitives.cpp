/*
 * Turns one vector symbol into the primitive lines of a Gerber aperture macro body. Write saves
 * the walk state and calls Walk, which picks a writer for each symbol type: circle (1), vector
 * line (2), centre line (21), outline (4), polygon (5), moiré (6) and thermal (7) primitives, or
 * outlines of rings decoded by the shape decoder. Every coordinate passes through the placer held
 * in FState. WalkSymbolLayer swaps that placer for each member of a user symbol and puts the outer
 * state back afterwards. TGerberMacroStyle flags choose between the job output and the
 * single-layer output wherever the two differ.
 */
#include "VectGerberMacroPrimitives.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "Format.h"
#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dRingPieces.h"
#include "M2dShapeDecoder.h"
#include "M2dStepRepeater.h"
#include "VectGVariable.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"
#include "VectSymbolFields.h"
#include "VectSymbolLayerWalk.h"

namespace {

using Q = TM2dQueryer;
using lumitra::TGerberRing;

// Zero under the queryer's floating-point tolerance.
bool IsZero(double v) { return Q::IsEqual_Double(v, 0.0); }
bool AtOrigin(const TFPoint& p) { return IsZero(p.X) && IsZero(p.Y); }
bool Unturned(double aDeg) { return lumitra::GerberSameAngle(aDeg, 0.0); }

// Returns a copy of aDeg after TM2dManager::RegularDegree_Double has normalised it; the argument
// is left unchanged.
double Normalised(double aDeg) {
  TM2dManager::RegularDegree_Double(aDeg);
  return aDeg;
}

// While it lives the shape decoder draws outlines of stroked paths and
// stroke-font text instead of their centre lines: an outline needs the area
// a path covers.
class TOutlineDecoding {
 public:
  // OpenPathSymbolTypes is shared state that other decoding reads. It is emptied here and given
  // back in the destructor, and copying is deleted so that the restore happens exactly once.
  TOutlineDecoding() : FOld(OpenPathSymbolTypes) { OpenPathSymbolTypes = TVectSymbolTypes(); }
  ~TOutlineDecoding() { OpenPathSymbolTypes = FOld; }
  TOutlineDecoding(const TOutlineDecoding&) = delete;
  TOutlineDecoding& operator=(const TOutlineDecoding&) = delete;

 private:
  TVectSymbolTypes FOld;
};

// The rings of a decode, copied out of the shared buffer.
std::vector<TGerberRing> CopyRings(const TConstFPoints& aBuffer, const TDynIntegers& aStarts,
                                   const TDynIslandHoles& aFlags, int32_t aPointNum) {
  std::vector<TGerberRing> rings;
  for (std::size_t i = 0; i < aStarts.size(); ++i) {
    // A start index is signed; its magnitude is the first point of the ring. With no island/hole
    // flag for the ring, a negative start marks a hole. Starts {0, -5} with 9 points give points 0
    // to 4 as an island and points 5 to 8 as a hole.
    const int32_t first = std::abs(aStarts[i]);
    const int32_t end = i + 1 < aStarts.size() ? std::abs(aStarts[i + 1]) : aPointNum;
    // Rings that are empty, inverted, or reach past the point count or the buffer are skipped
    // rather than copied.
    if (end > aPointNum || end <= first || !aBuffer.Fits(first, end - first)) continue;
    TGerberRing r;
    r.Hole = i < aFlags.size() ? aFlags[i] == ihHole : aStarts[i] < 0;
    r.Points.assign(aBuffer.data() + first, aBuffer.data() + end);
    rings.push_back(std::move(r));
  }
  return rings;
}

// Readers keep the parameters of one primitive in a fixed table (gerbv: 102
// numbers, which the first RS-274X description's limit of 50 points also
// respects): an outline of more corners is written as several pieces that
// together cover it.
constexpr std::size_t MaxOutlineCorners = 48;

}  // namespace

namespace lumitra {

// Returns the clear bars that cut a thermal's gaps. With an even spoke count, each bar runs the
// full outer diameter through the centre and cuts two opposite gaps: 4 spokes at 45 degrees with
// diameter 2 give two bars of length 2 at 45 and 135 degrees. With an odd count, each gap gets its
// own bar of half the diameter, centred a quarter diameter out from the centre: 3 spokes give bars
// of length 1 at aAngle, +120 and +240.
std::vector<TGerberThermalCut> GerberThermalCuts(const TSymbOdbThermal& aThermal, double aAngle) {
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

// Splits a ring into pieces of at most MaxOutlineCorners corners.
std::vector<std::vector<TFPoint>> GerberOutlinePieces(const std::vector<TFPoint>& aRing) {
  return SplitRingIntoPieces(aRing, MaxOutlineCorners);
}

// A ring inside another always lies lower, so writing by falling top puts
// every ring after the ones around it.
void GerberOrderOuterFirst(std::vector<TGerberRing>& aRings) {
  struct TTopped {
    double Top;
    TGerberRing Ring;
  };
  std::vector<TTopped> topped;
  topped.reserve(aRings.size());
  for (TGerberRing& r : aRings) {
    double top = r.Points.front().Y;
    for (const TFPoint& p : r.Points) top = std::max(top, p.Y);
    topped.push_back({top, std::move(r)});
  }
  std::stable_sort(topped.begin(), topped.end(), [](const TTopped& a, const TTopped& b) {
    if (!Q::IsEqual_Double(a.Top, b.Top)) return a.Top > b.Top;
    return !a.Ring.Hole && b.Ring.Hole;
  });
  for (std::size_t i = 0; i < topped.size(); ++i) aRings[i] = std::move(topped[i].Ring);
}

// Decodes the symbol into rings through the decoder's shared point buffer and returns copies, so
// the next decode cannot overwrite them. With aAreaOfPaths, a stroked path becomes the area of its
// strokes, and other types are decoded while TOutlineDecoding is active. A failed decode returns
// no rings.
std::vector<TGerberRing> GerberDecodeRings(TVectSymbol& aSymb, TValueUnit aDataUnit, bool aUnite, bool aAreaOfPaths) {
  TConstFPoints& buffer = SharedFPoints();
  TDynIslandHoles flags;
  TDynIntegers starts;
  int32_t n = 0;
  if (aAreaOfPaths && GerberStrokedPathTypes.Contains(aSymb.srSymbTp)) {
    // A path covers the round-ended strokes of its segments; of no width,
    // it covers nothing.
    if (!(aSymb.srLineWidth > 0.0) ||
        !TVectShapeDecoder::TVectSymbolToPolyLines(aSymb, aDataUnit, buffer, flags, starts, n, 0, nullptr, true,
                                                   nullptr, nullptr, nullptr, true))
      return {};
    return CopyRings(buffer, starts, flags, n);
  }
  bool negative = false;
  std::optional<TOutlineDecoding> outlines;
  if (aAreaOfPaths) outlines.emplace();
  if (!TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(aSymb, aDataUnit, buffer, flags, starts, n, negative, false,
                                                          aUnite, nullptr, nullptr, nullptr, true, 0))
    return {};
  return CopyRings(buffer, starts, flags, n);
}

// ---------------------------------------------------------------- styles

TGerberMacroStyle TGerberMacroStyle::Job() { return TGerberMacroStyle{}; }

// Starts from the job style's defaults and changes only the fields set below.
TGerberMacroStyle TGerberMacroStyle::SingleLayer() {
  TGerberMacroStyle s;
  s.NormalisedAngles = false;
  s.UnturnedRectRotation = nullptr;
  s.ShapeDecoderOutlines = true;
  s.AreaOutlines = true;
  s.GroupsBySetting = false;
  s.TransparentUnions = false;
  s.LineEndsAfterPlacing = true;
  s.SkipZeroWidthLines = true;
  s.OutlineRuns = false;
  return s;
}

// ---------------------------------------------------------------- the walk

TGerberMacroPrimitives::TGerberMacroPrimitives(TVectGerberManager& aGerber, TM2dShapeDecoder& aShapeDecoder,
                                               TValueUnit aDataUnit, TValueUnit aOutputUnit, TTextSink& aOut,
                                               const TGerberMacroStyle& aStyle)
    : FGerber(aGerber),
      FShape(aShapeDecoder),
      FDataUnit(aDataUnit),
      FOutputUnit(aOutputUnit),
      FOut(aOut),
      FStyle(aStyle) {}

// Text symbols are decoded against this cam, step and layer; the pointers are stored, not copied,
// so the values they point at are read when text is written.
void TGerberMacroPrimitives::SetTextSource(TVectCam* pCam, const int32_t* pStep, const int32_t* pLayer) {
  FCam = pCam;
  FStep = pStep;
  FLayer = pLayer;
}

void TGerberMacroPrimitives::SetPlacement(const TStepRepeat* pPlacement) { FState.Placer.Set(pPlacement); }

// The caller's walk state is restored when the write ends, by return or by exception.
// InSymbolLayer starts false, so a symbol written from here counts as outside any symbol layer.
void TGerberMacroPrimitives::Write(TVectSymbol& aSymb, int aExposure) {
  const TState outer = FState;
  FState.InSymbolLayer = false;
  try {
    Walk(aSymb, aExposure);
  } catch (...) {
    FState = outer;
    throw;
  }
  FState = outer;
}

// A NaN or infinite size throws TFileWriteError. The job writer's save catches it, so the whole
// file fails rather than holding an unreadable number.
std::string TGerberMacroPrimitives::Size(double aValue) const {
  if (!std::isfinite(aValue)) throw TFileWriteError("size");
  return FGerber.GetSizeText(aValue, FDataUnit, FOutputUnit);
}

TFPoint TGerberMacroPrimitives::Place(const TFPoint& aXY) const { return FState.Placer.Place(aXY); }

// The angle a centred shape of own rotation aDeg ends at.
double TGerberMacroPrimitives::TurnedAngle(double aDeg) const {
  // Mirroring reflects the placed angle about the Y axis. An own turn of 10 degrees under a
  // placement turned by 20 degrees gives 30, or 150 when mirrored.
  const double a = aDeg + FState.Placer.Rotation();
  const double placed = FState.Placer.Mirrored() ? 180.0 - a : a;
  return FStyle.NormalisedAngles ? Normalised(placed) : placed;
}

void TGerberMacroPrimitives::EndRun() {
  // In the OutlineRuns style, an empty line separates one run of primitives from the next.
  if (FStyle.OutlineRuns) FOut.Line("");
}

// ---------------------------------------------------------------- primitives

// Primitives of no size draw nothing and are left out.
void TGerberMacroPrimitives::Circle(int aExposure, double aDia, const TFPoint& c) {
  // The negated test also drops a NaN diameter.
  if (!(aDia > 0.0)) return;
  FOut.Line(Format("1,%d,%s,%s,%s*", aExposure, Size(aDia).c_str(), Size(c.X).c_str(), Size(c.Y).c_str()));
}

void TGerberMacroPrimitives::VectorLine(int aExposure, double aWidth, const TFPoint& s, const TFPoint& e) {
  if (FStyle.SkipZeroWidthLines && !(aWidth > 0.0)) return;
  // The points arrive already placed. The last field is the rotation, written as "0".
  FOut.Line(Format("2,%d,%s,%s,%s,%s,%s,%.f*", aExposure, Size(aWidth).c_str(), Size(s.X).c_str(), Size(s.Y).c_str(),
                   Size(e.X).c_str(), Size(e.Y).c_str(), 0.0));
}

// A aWidth x aHeight rectangle centred at aCentre, turned by aRotation
// before the placement (which turns it further). aUnturnedRotation is the
// text of an unturned rectangle's rotation field (null: the angle).
void TGerberMacroPrimitives::CentreLine(int aExposure, double aWidth, double aHeight, const TFPoint& aCentre,
                                        double aRotation, const char* aUnturnedRotation) {
  const TFPoint c = Place(aCentre);
  const double angle = TurnedAngle(aRotation);
  const bool turned = !Unturned(angle);
  // A primitive's rotation turns it about the macro origin, not its own centre. A turned rectangle
  // away from the origin is therefore written as an outline of its four placed corners, for
  // example 2 by 1 at (5, 0) turned 90 degrees has the corner (4.5, 1). Corners come from the
  // decoder's rotation in the single-layer style, and from an own cosine and sine otherwise.
  if (turned && !AtOrigin(c)) {
    const double hx = aWidth / 2.0, hy = aHeight / 2.0;
    std::vector<TFPoint> corners;
    if (FStyle.ShapeDecoderOutlines) {
      for (const TFPoint& k : {TFPoint{1, 1}, TFPoint{-1, 1}, TFPoint{-1, -1}, TFPoint{1, -1}}) {
        TFPoint p;
        TM2dManager::RotateXY_Degree(c.X, c.Y, c.X + k.X * hx, c.Y + k.Y * hy, angle, p.X, p.Y);
        corners.push_back(p);
      }
    } else {
      const double a = TM2dManager::DegreeToRadian(angle);
      const double ca = std::cos(a), sa = std::sin(a);
      for (const auto& [x, y] : {std::pair{hx, hy}, std::pair{-hx, hy}, std::pair{-hx, -hy}, std::pair{hx, -hy}})
        corners.push_back(TFPoint{c.X + x * ca - y * sa, c.Y + x * sa + y * ca});
    }
    // The corners are placed already.
    Outline(corners, aExposure, false);
    EndRun();
    return;
  }
  // A turned rectangle, which can only be at the origin here, or one with no unturned text, gets
  // the angle printed with %f. An unturned one uses the style's text, such as "0".
  const std::string rot = turned || !aUnturnedRotation ? Format("%f", angle) : std::string(aUnturnedRotation);
  FOut.Line(Format("21,%d,%s,%s,%s,%s,%s*", aExposure, Size(aWidth).c_str(), Size(aHeight).c_str(),
                   Size(c.X).c_str(), Size(c.Y).c_str(), rot.c_str()));
}

// An outline of the ring's corners (placed by aPlace, else placed already);
// a ring of more corners than readers hold goes in pieces. The corners hold
// every turn, so the rotation field is always zero.
void TGerberMacroPrimitives::Outline(const std::vector<TFPoint>& aRing, int aExposure, bool aPlace) {
  if (aRing.size() < 3) return;
  std::vector<TFPoint> placed;
  placed.reserve(aRing.size() + 1);
  for (const TFPoint& p : aRing) placed.push_back(aPlace ? Place(p) : p);
  std::vector<std::vector<TFPoint>> pieces;
  // The corner count leaves out a closing point equal to the first, so a closed square of five
  // points counts as four corners and is not split.
  const std::size_t corners = placed.size() - (Q::IsEqual_TFPoint(placed.back(), placed.front()) ? 1 : 0);
  if (corners <= MaxOutlineCorners) {
    pieces.push_back(std::move(placed));
  } else {
    pieces = SplitRingIntoPieces(placed, MaxOutlineCorners);
  }
  std::string text;
  for (std::vector<TFPoint>& pts : pieces) {
    // Each piece is closed before it is written, and the count field is one less than its point
    // count. A square becomes "4,E,4," followed by five coordinate pairs and a zero rotation.
    if (!Q::IsEqual_TFPoint(pts.back(), pts.front())) pts.push_back(pts.front());
    // An outline needs three corners besides its closing point.
    if (FStyle.OutlineRuns && pts.size() < 4) continue;
    std::string piece = Format("4,%d,%d,", aExposure, static_cast<int>(pts.size() - 1));
    for (const TFPoint& p : pts) {
      piece += Size(p.X);
      piece += ',';
      piece += Size(p.Y);
      piece += ',';
    }
    piece += "0.000000*";
    if (!FStyle.OutlineRuns) {
      FOut.Line(piece);
      continue;
    }
    // In the OutlineRuns style, all pieces of the ring go out as one CRLF-joined text.
    if (!text.empty()) text += "\r\n";
    text += piece;
  }
  if (FStyle.OutlineRuns) FOut.Text(text);
}

// The outline of the shape decoder's shared buffer.
void TGerberMacroPrimitives::BufferOutline(int32_t aPointNum, int aExposure) {
  // Decoder outlines are written placed, with the same placement as every other primitive.
  const TConstFPoints& buffer = SharedFPoints();
  if (aPointNum < 3 || !buffer.Fits(0, aPointNum)) return;
  Outline(std::vector<TFPoint>(buffer.data(), buffer.data() + aPointNum), aExposure, true);
}

// The rings the symbol decodes to, islands with the symbol's exposure and
// holes with the other.
void TGerberMacroPrimitives::DecodedOutlines(TVectSymbol& aSymb, int aExposure, bool aUnite) {
  std::vector<TGerberRing> rings = GerberDecodeRings(aSymb, FDataUnit, aUnite, FStyle.AreaOutlines);
  // Only united decodes are reordered so that holes follow their islands; other decodes keep the
  // decoder's order.
  if (aUnite) GerberOrderOuterFirst(rings);
  for (const TGerberRing& r : rings) Outline(r.Points, r.Hole ? Hole(aExposure) : Island(aExposure), true);
}

// A path of round-ended strokes: a circle at every corner, a vector line
// along every segment.
void TGerberMacroPrimitives::RoundPolyline(const std::vector<TFPoint>& aPoints, double aWidth, int aExposure) {
  // Three points give a circle at each corner and two lines between them: five primitives, all of
  // one width. Fewer than two points or a width of no size writes nothing.
  if (aPoints.size() < 2 || !(aWidth > 0.0)) return;
  std::vector<TFPoint> pts;
  pts.reserve(aPoints.size());
  for (const TFPoint& p : aPoints) pts.push_back(Place(p));
  const std::string w = Size(aWidth);
  std::string text = Format("1,%d,%s,%s,%s*", aExposure, w.c_str(), Size(pts[0].X).c_str(), Size(pts[0].Y).c_str());
  for (std::size_t k = 1; k < pts.size(); ++k) {
    text += Format("\r\n2,%d,%s,%s,%s,%s,%s,%.f*", aExposure, w.c_str(), Size(pts[k - 1].X).c_str(),
                   Size(pts[k - 1].Y).c_str(), Size(pts[k].X).c_str(), Size(pts[k].Y).c_str(), 0.0);
    text += Format("\r\n1,%d,%s,%s,%s*", aExposure, w.c_str(), Size(pts[k].X).c_str(), Size(pts[k].Y).c_str());
  }
  if (FStyle.OutlineRuns)
    FOut.Text(text);
  else
    FOut.Line(text);
}

// Square-ended (stSqrLine: flat, stExtendSqrLine: extended by half the
// width) and round-ended lines.
void TGerberMacroPrimitives::Line(TVectSymbol& aSymb, int E) {
  const TFPoint s = aSymb.Line().lineSXY, e = aSymb.Line().lineEXY;
  const double w = aSymb.srLineWidth;
  // stSqrLine ends flat at its end points, so it is a plain vector line between the placed ends.
  switch (aSymb.srSymbTp) {
    case stSqrLine:
      VectorLine(E, w, Place(s), Place(e));
      return;
    case stExtendSqrLine:
      // A line of no length is a square of the width, turned with the
      // placement.
      if (const double len = Q::Distance(s, e); Q::IsEqual_TFPoint(s, e) || IsZero(len)) {
        CentreLine(E, w, w, s, 0.0, "0");
      } else if (FStyle.LineEndsAfterPlacing) {
        TFPoint a = Place(s), b = Place(e);
        const TFPoint a0 = a;
        TM2dManager::VectorMoveAlong(b.X, b.Y, a0.X, a0.Y, a0.X, a0.Y, w / 2.0, a.X, a.Y);
        TM2dManager::VectorMoveAlong(a0.X, a0.Y, b.X, b.Y, b.X, b.Y, w / 2.0, b.X, b.Y);
        VectorLine(E, w, a, b);
      } else {
        const double dx = (e.X - s.X) / len * w / 2.0, dy = (e.Y - s.Y) / len * w / 2.0;
        VectorLine(E, w, Place(TFPoint{s.X - dx, s.Y - dy}), Place(TFPoint{e.X + dx, e.Y + dy}));
      }
      return;
    default: {  // stRndLine
      const TFPoint a = Place(s), b = Place(e);
      Circle(E, w, a);
      // With ends fixed before placing, a line of no length needs only its one circle; otherwise
      // both ends get a circle and a joining line.
      if (FStyle.LineEndsAfterPlacing || !Q::IsEqual_TFPoint(s, e)) {
        Circle(E, w, b);
        VectorLine(E, w, a, b);
      }
      return;
    }
  }
}

// A line of rectangle ends: a centre line at each end and a vector line
// between them.
void TGerberMacroPrimitives::RectLine(TVectSymbol& aSymb, int E) {
  const TFPoint s = aSymb.Line().lineSXY, e = aSymb.Line().lineEXY;
  const double w = aSymb.srLineWidth, h = aSymb.Line().lineHeight;
  // The end rectangles are aWidth by lineHeight and unturned in the symbol's frame, so only the
  // placement turns them.
  CentreLine(E, w, h, s, 0.0, "0");
  if (FStyle.LineEndsAfterPlacing || !Q::IsEqual_TFPoint(s, e)) {
    CentreLine(E, w, h, e, 0.0, "0");
    VectorLine(E, w, Place(s), Place(e));
  }
}

// A stroke-font text: each stroke of its glyphs round-ended, a stroke the
// decoder flags as clear with the other exposure.
void TGerberMacroPrimitives::StrokeText(TVectSymbol& aSymb, int E) {
  double width = aSymb.srLineWidth;
  // The drawn stroke width may be replaced by the font's line width for this text.
  TVectQueryer::GetTextLineWidth(FCam, aSymb, aSymb.Text().pOdbFont, width, FDataUnit);
  TConstFPoints& buffer = SharedFPoints();
  TDynIntegers& starts = SharedPolygonStartIDs();
  TDynIslandHoles flags;
  int32_t n = 0;
  if (!TVectShapeDecoder::TVectSymbolToPolyLines(aSymb, FDataUnit, buffer, flags, starts, n, 0, nullptr, false, FCam,
                                                 FStep, FLayer, true))
    return;
  // The stroke starts and points are copied out of the shared buffers before the strokes are
  // written.
  const TDynIntegers strokeStarts = starts;
  const std::vector<TFPoint> pts(buffer.data(), buffer.data() + n);
  for (std::size_t i = 0; i < strokeStarts.size(); ++i) {
    const int32_t first = std::abs(strokeStarts[i]);
    const int32_t end = i + 1 < strokeStarts.size() ? std::abs(strokeStarts[i + 1]) : n;
    // A stroke needs two points to draw a line; shorter or out-of-range strokes are skipped.
    if (first < 0 || end > n || end - first < 2) continue;
    const std::vector<TFPoint> stroke(pts.begin() + first, pts.begin() + end);
    RoundPolyline(stroke, width, strokeStarts[i] < 0 ? 1 - E : E);
    EndRun();
  }
}

void TGerberMacroPrimitives::WalkSymbolLayer(const TVectSymbol& aSymb, int aExposure) {
  // Members as the layer's objects place them, deleted ones left out; a
  // clear boolean layer turns its members' exposure over.
  const TSymbolLayerEntry entry(aSymb.OutSymbolLayer());
  // A symbol that names no layer writes nothing.
  if (!entry.Layer()) return;
  TVectLayer& layer = *entry.Layer();
  const TState outer = FState;
  // Restores the outer state when the walk leaves, also when a nested write throws.
  struct TBack {
    TState& State;
    const TState& Outer;
    ~TBack() { State = Outer; }
  } back{FState, outer};
  FState.InSymbolLayer = true;

  for (TLayerBlock& block : layer.LyrBlocks)
    for (TBooleanLayer& bl : block.lbBooleanLayers)
      for (TVectObject& obj : bl.BLyrObjects) {
        if (obj.objStates.Contains(ssDel)) continue;
        if (obj.objVectSymbId < 0 || static_cast<std::size_t>(obj.objVectSymbId) >= layer.LyrVectSymbols.size())
          continue;
        TVectSymbol& symb = layer.LyrVectSymbols[static_cast<std::size_t>(obj.objVectSymbId)];
        const int exposure = bl.BLyrBool == baNot ? 1 - aExposure : aExposure;
        TStepRepeat p = obj.objStepRepeat;
        p.srDatumnXY = TFPoint{};
        // A member turns about the layer origin and moves by its shape centre. That placement is
        // then merged with the outer one, or with the identity when there is none.
        p.srShiftXY = obj.ObjType == otShape ? obj.Shape().oCXY : TFPoint{};
        const TStepRepeat placed = TM2dStepRepeater::MergeTwoStepRepeats(
            p, outer.Placer.Active() ? outer.Placer.Placement() : IdentityStepRepeat);
        FState.Placer.Set(&placed);
        switch (obj.ObjType) {
          case otShape:
            Walk(symb, exposure);
            break;
          case otLine: {
            TVectSymbol line;
            // Drawn objects are rebuilt as symbols: a line drawn with an ellipse aperture gets
            // round ends and any other gets square extended ends, with the aperture's stroke
            // diameter as width.
            line.srSymbTp = symb.srSymbTp == stEllipse ? stRndLine : stExtendSqrLine;
            line.srLineWidth = StrokeDiameter(symb);
            line.Line().lineSXY = obj.Line().oLineSXY;
            line.Line().lineEXY = obj.Line().oLineEXY;
            Walk(line, exposure);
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
            Walk(arc, exposure);
            break;
          }
        }
      }
}

void TGerberMacroPrimitives::Walk(TVectSymbol& aSymb, int aExposure) {
  const int E = aExposure;
  // Transparent unions need both this style's permission and the manager's setting.
  const bool transparent = FStyle.TransparentUnions && FGerber.PolygonBooleanTransparentSymbols();
  TConstFPoints& buffer = SharedFPoints();
  int32_t n = 0;
  // The decoder is told the data unit before any of the decoder-based cases below use it.
  if (FStyle.ShapeDecoderOutlines) FShape.SetDataUnit(FDataUnit);
  // A centred shape of two sizes that the shape decoder outlines already
  // turned by srDeg.
  const auto decoderOutline = [&](auto aToPolygon, const TFPoint& c, double aSize1, double aSize2) {
    (FShape.*aToPolygon)(c.X, c.Y, aSize1, aSize2, aSymb.srDeg, buffer, n, 0);
    BufferOutline(n, E);
  };
  switch (aSymb.srSymbTp) {
    case stText:
      if (FStyle.AreaOutlines) {
        DecodedOutlines(aSymb, E, false);
        break;
      }
      // With no area outlines, system-font text is outlined, stroke-font text is drawn stroke by
      // stroke, and TrueType text writes nothing.
      switch (aSymb.Text().txFontSource) {
        case fsOSFont:
          DecodedOutlines(aSymb, E, false);
          break;
        case fsOdbFont:
          StrokeText(aSymb, E);
          break;
        case fsTrueTypeFont:
          break;
      }
      break;
    case stPoint:
      // A point is written as a dot of twice its radius.
      Circle(E, 2.0 * aSymb.Point().ptRad, Place(aSymb.Point().ptXY));
      break;
    case stOdbDrillHole:
      Circle(E, aSymb.OdbDrillHole().odbHoleDia, Place(aSymb.OdbDrillHole().odbHoleCXY));
      break;
    case stSqrLine:
    case stExtendSqrLine:
    case stRndLine:
      Line(aSymb, E);
      break;
    case stRectLine:
      RectLine(aSymb, E);
      break;
    case stArc: {
      const TSymbArc& a = aSymb.Arc();
      const bool closed = Q::IsEqual_TFPoint(a.arcStart, a.arcEnd);
      const double w = aSymb.srLineWidth;
      if (FStyle.ShapeDecoderOutlines) {
        // A closed arc is a ring from r - w/2 to r + w/2. Without the decoder, it is a dark circle
        // with a clear one over it: radius 5 and width 2 give 12 dark and 8 clear.
        if (closed) {
          const double r = Q::Distance(a.arcCenter, a.arcStart);
          FShape.CircleDonutToPolygon(a.arcCenter.X, a.arcCenter.Y, r - w / 2.0, r + w / 2.0, buffer, n);
        } else if (a.arcEndType == leSqrExtend || a.arcEndType == leSqrFlat) {
          FShape.SqrArcToPolygon(a.arcCenter, a.arcStart, a.arcEnd, a.arcOrient, w, buffer, 0, n);
        } else {
          FShape.RndArcToPolygon(a.arcCenter, a.arcStart, a.arcEnd, a.arcOrient, w, buffer, 0, n);
        }
        // The points hold the arc's turn already; srDeg only records it.
        BufferOutline(n, E);
      } else if (!transparent && closed) {
        const double r = Q::Distance(a.arcCenter, a.arcStart);
        Circle(E, 2.0 * (r + w / 2.0), Place(a.arcCenter));
        Circle(1 - E, 2.0 * (r - w / 2.0), Place(a.arcCenter));
      } else {
        DecodedOutlines(aSymb, E, false);
      }
      break;
    }
    case stNSidePolygon: {
      const TSymbNSide& p = aSymb.NSide();
      const TFPoint c = Place(p.npCXY);
      const double angle = TurnedAngle(aSymb.srDeg);
      // The polygon primitive holds 3 to 12 vertices. Its diameter field is twice npRad, and it is
      // used only where its rotation about the macro origin matches a turn about the centre.
      const bool primitive = p.npSideNum >= 3 && p.npSideNum <= 12;
      if (primitive && (Unturned(angle) || AtOrigin(c))) {
        FOut.Line(Format("5,%d,%d,%s,%s,%s,%f*", E, static_cast<int>(p.npSideNum), Size(c.X).c_str(),
                         Size(c.Y).c_str(), Size(2.0 * p.npRad).c_str(), angle));
      } else if (FStyle.ShapeDecoderOutlines) {
        // The corners, the first on the turned X axis.
        if (p.npSideNum < 3) break;
        std::vector<TFPoint> pts;
        for (int k = 0; k < p.npSideNum; ++k) {
          TFPoint q;
          // Corners are built unplaced around npCXY and then placed by Outline.
          TM2dManager::RotateXY_Degree(p.npCXY.X, p.npCXY.Y, p.npCXY.X + p.npRad, p.npCXY.Y,
                                       aSymb.srDeg + 360.0 * k / p.npSideNum, q.X, q.Y);
          pts.push_back(q);
        }
        Outline(pts, E, true);
      } else {
        DecodedOutlines(aSymb, E, false);
        // In the job style, a closing run separator is written only when the type could have used
        // the polygon primitive.
        if (primitive) EndRun();
      }
      break;
    }
    case stNSideStar:
      if (FStyle.ShapeDecoderOutlines) {
        const TSymbNSide& p = aSymb.NSide();
        FShape.NSideStarToPolygon(p.npCXY.X, p.npCXY.Y, p.npInnRad, p.npRad, p.npSideNum, aSymb.srDeg, false, buffer,
                                  n);
        BufferOutline(n, E);
      } else {
        DecodedOutlines(aSymb, E, false);
      }
      break;
    case stDiamond:
      if (FStyle.ShapeDecoderOutlines)
        decoderOutline(&TM2dShapeDecoder::DiamondToPolygon, aSymb.Rect().rectCXY, aSymb.Rect().rectRadX,
                       aSymb.Rect().rectRadY);
      else
        DecodedOutlines(aSymb, E, false);
      break;
    case stRndRect:
      if (FStyle.ShapeDecoderOutlines) {
        const TSymbRect& r = aSymb.Rect();
        FShape.RndRectToPolygon(r.rectCXY.X, r.rectCXY.Y, r.rectRadX, r.rectRadY, r.rectCornerRad, aSymb.srDeg,
                                buffer, n);
        BufferOutline(n, E);
      } else {
        DecodedOutlines(aSymb, E, false);
      }
      break;
    case stSqrDonut:
      if (FStyle.ShapeDecoderOutlines)
        decoderOutline(&TM2dShapeDecoder::SqrDonutToPolygon, aSymb.Donut().donutCXY, aSymb.Donut().donutInnRad,
                       aSymb.Donut().donutOutRad);
      else
        DecodedOutlines(aSymb, E, transparent);
      break;
    case stOval:
      if (FStyle.ShapeDecoderOutlines)
        decoderOutline(&TM2dShapeDecoder::OvalToPolygon, aSymb.Ellipse().ellipseCXY, aSymb.Ellipse().ellipseRadX,
                       aSymb.Ellipse().ellipseRadY);
      else
        DecodedOutlines(aSymb, E, false);
      break;
    case stEllipse: {
      // An ellipse of one radius is a circle; any other one is the ellipse
      // the decoder outlines.
      const TSymbEllipse& el = aSymb.Ellipse();
      // A radius Y of zero or equal to radius X is written as a circle of diameter 2 times radius
      // X.
      if (IsZero(el.ellipseRadY) || Q::IsEqual_Double(el.ellipseRadY, el.ellipseRadX))
        Circle(E, 2.0 * el.ellipseRadX, Place(el.ellipseCXY));
      else if (FStyle.ShapeDecoderOutlines)
        for (const TGerberRing& r : GerberDecodeRings(aSymb, FDataUnit, false, FStyle.AreaOutlines))
          Outline(r.Points, E, true);
      else
        DecodedOutlines(aSymb, E, false);
      break;
    }
    case stRect: {
      const TSymbRect& r = aSymb.Rect();
      // The rectangle's full size is twice its half-sizes.
      CentreLine(E, 2.0 * r.rectRadX, 2.0 * r.rectRadY, r.rectCXY, aSymb.srDeg, FStyle.UnturnedRectRotation);
      break;
    }
    case stRndDonut:
      if (transparent) {
        DecodedOutlines(aSymb, E, true);
      } else {
        // Without transparency, a round donut is an island circle of the outer diameter with a
        // hole circle of the inner diameter on top of it.
        Circle(Island(E), 2.0 * aSymb.Donut().donutOutRad, Place(aSymb.Donut().donutCXY));
        Circle(Hole(E), 2.0 * aSymb.Donut().donutInnRad, Place(aSymb.Donut().donutCXY));
      }
      break;
    case stPolygon: {
      // The points hold the polygon's turn already; srDeg only records it.
      std::vector<TFPoint> pts;
      for (const TVecPoint& p : aSymb.PointList().Points) pts.push_back(p.XY);
      Outline(pts, E, true);
      break;
    }
    case stMixPolygon: {
      if (!FStyle.ShapeDecoderOutlines) {
        DecodedOutlines(aSymb, E, false);
        break;
      }
      std::vector<TFPoint> pts;
      for (const TLineCurve& item : aSymb.MixList().MixPoly) {
        switch (item.lLineType) {
          case ltPolyLine: {
            const TLcPolyLine& pl = item.PolyLine();
            // The point count is clamped to the stored points, so a count that is too large or
            // negative cannot read outside the list. Bezier items add no points here.
            const int32_t k = std::clamp<int32_t>(pl.lPtNum, 0, static_cast<int32_t>(pl.lPoints.size()));
            for (int32_t i = 0; i < k; ++i) pts.push_back(pl.lPoints[static_cast<std::size_t>(i)]);
            break;
          }
          case ltArc: {
            const TLcArc& a = item.Arc();
            FShape.ArcToPolyLine02(a.lArcCXY, a.lArcSXY, a.lArcEXY, a.lArcOrient, buffer, 0, n);
            if (n > 0 && buffer.Fits(0, n)) pts.insert(pts.end(), buffer.data(), buffer.data() + n);
            break;
          }
          case ltBzCurve:
            break;
        }
      }
      // The points hold the polygon's turn already; srDeg only records it.
      Outline(pts, E, true);
      break;
    }
    case stPolyLine:
      if (FStyle.AreaOutlines) {
        DecodedOutlines(aSymb, E, false);
      } else {
        std::vector<TFPoint> pts;
        for (const TVecPoint& p : aSymb.PointList().Points) pts.push_back(p.XY);
        // Without area outlines, a polyline is drawn as round-ended strokes through its stored
        // points.
        RoundPolyline(pts, aSymb.srLineWidth, E);
      }
      break;
    case stBSpline:
    case stBSPolyline:
    case stBzCurve:
    case stBezierPolyLine:
    case stMixPolyLine: {
      if (FStyle.AreaOutlines) {
        DecodedOutlines(aSymb, E, false);
        break;
      }
      TDynIntegers& starts = SharedPolygonStartIDs();
      TDynIslandHoles flags;
      if (!TVectShapeDecoder::TVectSymbolToPolyLines(aSymb, FDataUnit, buffer, flags, starts, n, 0, nullptr, false,
                                                     nullptr, nullptr, nullptr, false))
        break;
      RoundPolyline(std::vector<TFPoint>(buffer.data(), buffer.data() + n), aSymb.srLineWidth, E);
      break;
    }
    case stBarCode:
    case stBSPolygon:
    case stBezierPolygon:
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
      DecodedOutlines(aSymb, E, false);
      break;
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
      DecodedOutlines(aSymb, E, transparent);
      break;
    case stIslandHoleSurface:
    case stSymbolGroup: {
      const TVectSymbolList& kids = aSymb.Group().SymbolGrp;
      // When set by the style, an empty group writes nothing, and so does a group outside a symbol
      // layer while the manager is not set to output grouped symbols as macros.
      if (FStyle.GroupsBySetting &&
          (kids.IsEmpty() || (!FGerber.OutputGroupedSymbosAsMacro() && !FState.InSymbolLayer)))
        break;
      if (aSymb.srSymbTp == stIslandHoleSurface && transparent) {
        DecodedOutlines(aSymb, E, true);
        break;
      }
      for (TVectSymbol* child = kids.head(); child; child = child->next) {
        // Each child is written with its own island or hole exposure, then followed by a run
        // separator.
        Walk(*child, child->srIslandHole == ihIsland ? Island(E) : Hole(E));
        EndRun();
      }
      break;
    }
    case stOutSymbolLayer:
      WalkSymbolLayer(aSymb, E);
      break;
    case stOdbRndThermalSqr: {
      const TSymbOdbThermal& t = aSymb.OdbThermal();
      const TFPoint c = Place(t.odbThmlCXY);
      // The gaps sit at k 360 / spokes, turned by the spoke angle and the
      // symbol's own turn about the centre, then placed. A primitive turns
      // about the macro origin, so a turned one is written only there.
      const double own = static_cast<double>(t.odbThmlSpokeAngle) + aSymb.srDeg;
      const double angle = TurnedAngle(own);
      // The thermal primitive is used only for four spokes, and only where turning it about the
      // macro origin equals turning it about its centre. Otherwise the thermal is built from a
      // dark outer circle, a clear inner circle and the clear gap bars of GerberThermalCuts.
      if (t.odbThmlSpokeNum == 4 && (Unturned(angle) || AtOrigin(c))) {
        FOut.Line(Format("7,%s,%s,%s,%s,%s,%f*", Size(c.X).c_str(), Size(c.Y).c_str(), Size(t.odbThmlOutDiaW).c_str(),
                         Size(t.odbThmlInnDiaH).c_str(), Size(t.odbThmlSpokeGap).c_str(), angle));
        break;
      }
      if (transparent) {
        DecodedOutlines(aSymb, E, true);
        break;
      }
      Circle(Island(E), t.odbThmlOutDiaW, c);
      Circle(Hole(E), t.odbThmlInnDiaH, c);
      for (const TGerberThermalCut& cut : GerberThermalCuts(t, own))
        CentreLine(Hole(E), cut.Length, t.odbThmlSpokeGap, cut.Centre, cut.Angle, FStyle.UnturnedRectRotation);
      break;
    }
    case stOdbMoire: {
      const TSymbOdbMoire& m = aSymb.OdbMoire();
      const TFPoint c = Place(m.odbMorCXY);
      const double angle = TurnedAngle(aSymb.srDeg);
      // A turned moiré away from the origin is outlined instead; otherwise one moiré primitive
      // with the placed angle is written.
      if (!Unturned(angle) && !AtOrigin(c)) {
        DecodedOutlines(aSymb, E, false);
        break;
      }
      FOut.Line(Format("6,%s,%s,%s,%s,%s,%d,%s,%s,%f*", Size(c.X).c_str(), Size(c.Y).c_str(),
                       Size(m.odbMorOutDiaW).c_str(), Size(m.odbMorRingThickness).c_str(),
                       Size(m.odbMorRingGap).c_str(), static_cast<int>(m.odbMorRingNum),
                       Size(m.odbMorCrossHairThickness).c_str(), Size(m.odbMorCrossHairLength).c_str(), angle));
      break;
    }
    case stFreeHand:
    case stPoints:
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
      // Points without a stroke of their own, and kinds without geometry.
      if (FStyle.AreaOutlines) DecodedOutlines(aSymb, E, false);
      break;
    case stBitmap:
    case stNone:
    case stDummy1:
      break;
  }
}

}  // namespace lumitra
