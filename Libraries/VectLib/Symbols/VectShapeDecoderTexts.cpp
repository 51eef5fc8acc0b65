/*
 * Turns text symbols into point runs in the shared polygon layout. Stroke-font texts go through
 * DrawStrokeText, which links the font from the job, expands "$$" fields and hands over to
 * DrawStrokeFontText; that routine lays every straight stroke out either as its two end points or
 * as an outline polygon. TrueType texts come as glyph outlines from the font manager.
 * TextToPolygons serves the filled road and StrokeTextToPolyLines the centre-line road, which can
 * thicken each two-point stroke afterwards. Each routine empties its flags, starts and count
 * first, and a run that does not fit the buffer ends false with them empty.
 */
#include "VectShapeDecoderTexts.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "Format.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dUnitSwitcher.h"
#include "VectFontManager.h"
#include "VectGVariable.h"
#include "VectQueryer.h"

namespace lumitra {

namespace {

// One unit of chrWFactor: the stroke width of the built-in font.
constexpr double StrokeUnitInch = 0.012;

// The strokes of a glyph; null for a glyph without any.
const TVectSymbolList* StrokesOf(const TVectSymbol* aGlyph) {
  // Only a group with members counts as a glyph with strokes; a glyph of any other family yields
  // null and draws nothing.
  if (!aGlyph || aGlyph->Family() != TVectSymbolFamily::Group || aGlyph->Group().SymbolGrp.IsEmpty()) return nullptr;
  return &aGlyph->Group().SymbolGrp;
}

// The outputs as they are when nothing could be drawn.
void Clear(TDynIslandHoles& aFlags, TDynIntegers& aStarts, int32_t& aCount) {
  aFlags.clear();
  aStarts.clear();
  aCount = 0;
}

// Draws a stroke-font text symbol from aStartID: the font link, the "$$"
// fields, then the layout of DrawStrokeFontText with the symbol's sizes.
bool DrawStrokeText(TVectSymbol& aSymbol, TValueUnit aDataUnit, TConstFPoints& aBuffer, int32_t aStartID,
                    TDynIslandHoles& aFlags, TDynIntegers& aStarts, int32_t& aCount, bool& blHasNegativePolygon,
                    bool aOutlines, const TVectCam* pHostCam, const int32_t* pActStep, const int32_t* pActLayer,
                    bool blDecodeDynamicString) {
  // Outputs are reset first so that every early return leaves no polygons behind.
  blHasNegativePolygon = false;
  Clear(aFlags, aStarts, aCount);
  if (aSymbol.srSymbTp != stText || TVectQueryer::IsEmpty_TVectSymbol(aSymbol)) return false;
  TSymbText& t = aSymbol.Text();
  // TrueType texts never reach this routine; a stroke text without a string gives nothing.
  if (t.txFontSource != fsOdbFont || !t.pText) return false;

  // A text whose font link is not set yet takes it from the job by name,
  // whether or not it has "$$" fields: without it nothing could be drawn.
  if (!t.pOdbFont && pHostCam) {
    const TOdbCamFont* found = nullptr;
    TVectQueryer::GetTOdbCamFont(pHostCam, t.pFontName ? &*t.pFontName : nullptr, found);
    t.pOdbFont = const_cast<TOdbCamFont*>(found);  // a link into the job, only read here
  }
  if (!t.pOdbFont) return false;

  // The expansion works on a copy, so the symbol's stored string keeps its "$$" fields for later
  // decodes.
  std::string text = *t.pText;
  if (blDecodeDynamicString) {
    // A text with "$$" fields comes back upper-cased; any other stays.
    std::string expanded = text;
    TVectQueryer::ConvertDynamicString(pHostCam, pActStep, pActLayer, t.txAnchorXY, aDataUnit,
                                       UpperCaseAscii(text), expanded);
    text = std::move(expanded);
  }
  const TStrokeTextLayout layout{t.chrWidth, t.chrHeight, t.chrWFactor, t.txAnchorXY, aSymbol.srDeg};
  double drawnWidth = -1.0;
  const bool drawn = DrawStrokeFontText(*t.pOdbFont, text, layout, aDataUnit, aOutlines, aBuffer, aStartID, aFlags,
                                        aStarts, aCount, blHasNegativePolygon, &drawnWidth);
  // Centre lines carry no width of their own, so the drawn stroke width is stored on the symbol
  // for StrokeTextToPolyLines to thicken with; it stays -1, leaving srLineWidth alone, when the
  // layout stopped before the width was known.
  if (!aOutlines && drawnWidth >= 0.0) aSymbol.srLineWidth = drawnWidth;
  return drawn;
}

bool TrueTypeTextToPolygons(TVectSymbol& aSymbol, TValueUnit aDataUnit, TConstFPoints& aBuffer,
                            TDynIslandHoles& aFlags, TDynIntegers& aStarts, int32_t& aCount,
                            bool& blHasNegativePolygon) {
  blHasNegativePolygon = false;
  Clear(aFlags, aStarts, aCount);
  const TSymbText& t = aSymbol.Text();
  if (!t.pText || t.pText->empty()) return false;
  // A text without a font name is drawn in Arial.
  const std::string fontName = t.pFontName && !t.pFontName->empty() ? *t.pFontName : std::string("Arial");
  TServiceRef<TVectFontManager> fonts;
  // On failure the outputs are emptied, even if the manager had already written some of them.
  if (!fonts->CreateTextOutline_TConstFPoints(fontName, t.txAnchorXY, t.chrHeight, *t.pText, aDataUnit, aBuffer,
                                              aFlags, aStarts, aCount, blHasNegativePolygon)) {
    Clear(aFlags, aStarts, aCount);
    return false;
  }
  // The glyph outlines come unrotated, so the points written from 0 are turned about the anchor by
  // srDeg.
  if (aCount > 0)
    TM2dPolygonManager::RotatePolygon(aBuffer, 0, aCount - 1, t.txAnchorXY.X, t.txAnchorXY.Y, aSymbol.srDeg);
  return aCount > 2;
}

}  // namespace

bool DrawStrokeFontText(const TOdbCamFont& aFont, const std::string& aText, const TStrokeTextLayout& aLayout,
                        TValueUnit aDataUnit, bool aOutlines, TConstFPoints& aBuffer, int32_t aStartID,
                        TDynIslandHoles& aFlags, TDynIntegers& aStarts, int32_t& aCount, bool& blHasNegativePolygon,
                        double* pDrawnStrokeWidth) {
  blHasNegativePolygon = false;
  Clear(aFlags, aStarts, aCount);
  // A glyph box of no size cannot be scaled to the character size.
  if (aText.empty() || !(aFont.ofXSize > 0.0) || !(aFont.ofYSize > 0.0)) return false;
  TServiceRef<TM2dShapeDecoder> shape;
  // Stroke polygons are built in the caller's data unit, the unit the glyph coordinates are in.
  shape->SetDataUnit(aDataUnit);

  const std::size_t tableSize = aFont.ofCharacters.size();
  // A code beyond the table gives no glyph; the character then only advances the pen.
  const auto glyphOf = [&](unsigned char aCode) -> const TVectSymbol* {
    return aCode < tableSize ? &aFont.ofCharacters[aCode] : nullptr;
  };

  // The stroke width of the font and the box of the first glyph place the
  // first character's ink at the anchor.
  const unsigned char firstCode = static_cast<unsigned char>(aText[0]);
  // A first character beyond the table takes its placement from the '?' glyph.
  const TVectSymbol* first = firstCode < tableSize ? glyphOf(firstCode) : glyphOf('?');
  const TVectSymbolList* firstStrokes = StrokesOf(first);
  // The first stroke of the first glyph stands for the whole font's stroke width.
  const double strokeW = firstStrokes ? firstStrokes->head()->srLineWidth : 0.0;
  const double s2 = strokeW / 2.0;
  const double L = first ? first->srMinMax.Left : 0.0;
  const double B = first ? first->srMinMax.Bottom : 0.0;

  const double factor = aLayout.chrWFactor;
  double u = StrokeUnitInch;
  TM2dUnitSwitcher::UnitSwitchFromA2B(StrokeUnitInch, uInch, aDataUnit, u);
  // Example: chrWidth 0.06, chrWFactor 1, u 0.012 and ofXSize 0.024 give sx = (0.06 - 0.012) /
  // 0.024 = 2.
  const double sx = (aLayout.chrWidth - factor * u) / aFont.ofXSize;
  const double sy = (aLayout.chrHeight - factor * u) / aFont.ofYSize;
  // A stroke centre at glyph x L + s2 lands s2 * factor right of the anchor, so the drawn stroke's
  // left edge just touches it; with L 0, s2 0.006, sx 2 and factor 1, penX is -0.006.
  double penX = -(L + s2) * sx + s2 * factor;
  const double penY = -(B + s2) * sy + s2 * factor;
  if (pDrawnStrokeWidth) *pDrawnStrokeWidth = strokeW * factor;

  const TFPoint anchor = aLayout.AnchorXY;
  int64_t at = aStartID;
  for (const char c : aText) {
    if (const TVectSymbolList* strokes = StrokesOf(glyphOf(static_cast<unsigned char>(c)))) {
      for (const TVectSymbol& s : *strokes) {
        // Arcs and other stroke types are skipped, yet the character still advances below.
        if (s.srSymbTp != stSqrLine && s.srSymbTp != stRndLine) continue;
        const TSymbLine& line = s.Line();
        const TFPoint a{anchor.X + penX + line.lineSXY.X * sx, anchor.Y + penY + line.lineSXY.Y * sy};
        const TFPoint e{anchor.X + penX + line.lineEXY.X * sx, anchor.Y + penY + line.lineEXY.Y * sy};
        int32_t n = 0;
        if (!aOutlines) {
          if (!aBuffer.Fits(at, 2)) return (Clear(aFlags, aStarts, aCount), false);
          aBuffer[at] = a;
          aBuffer[at + 1] = e;
          n = 2;
        } else {
          const double w = s.srLineWidth * factor;
          // A stroke of no width outlines nothing.
          if (TM2dQueryer::IsEqual_Double(w, 0.0) || w < 0.0) continue;
          // Only the start index is checked here; the shape decoder stops at the capacity itself,
          // and a result of fewer than three points is caught below.
          if (!aBuffer.Fits(at, 0)) return (Clear(aFlags, aStarts, aCount), false);
          if (s.srSymbTp == stSqrLine)
            shape->SqrLineToPolygon_NoExtend(a.X, a.Y, e.X, e.Y, w, aBuffer, n, static_cast<int32_t>(at));
          else
            shape->RndLineToPolygon(a.X, a.Y, e.X, e.Y, w, aBuffer, n, nullptr, static_cast<int32_t>(at));
          if (n < 3) return (Clear(aFlags, aStarts, aCount), false);  // did not fit
        }
        const bool hole = s.srIslandHole == ihHole;
        // A hole at index 0 cannot show the minus sign, so the flag pushed next is what identifies
        // it.
        aStarts.push_back(hole ? -static_cast<int32_t>(at) : static_cast<int32_t>(at));
        aFlags.push_back(hole ? ihHole : ihIsland);
        if (hole) blHasNegativePolygon = true;
        at += n;
      }
    }
    // Every character advances, drawn or not; with chrWidth 0.06, sx 2 and ofOffset 0.005 the step
    // is 0.07.
    penX += aLayout.chrWidth + sx * aFont.ofOffset;
  }
  // The count is relative to aStartID while the start indexes stay absolute.
  aCount = static_cast<int32_t>(at - aStartID);
  if (aCount > 0)
    TM2dPolygonManager::RotatePolygon(aBuffer, aStartID, static_cast<int32_t>(at) - 1, anchor.X, anchor.Y,
                                      aLayout.Deg);
  // A text that made a single centre-line stroke wrote two points yet returns false.
  return aCount > 2;
}

bool TextToPolygons(TVectSymbol& aSymbol, TValueUnit aDataUnit, TConstFPoints& aBuffer, TDynIslandHoles& aFlags,
                    TDynIntegers& aStarts, int32_t& aCount, bool& blHasNegativePolygon, bool& aUnite,
                    const TVectCam* pHostCam, const int32_t* pActStep, const int32_t* pActLayer,
                    bool blDecodeDynamicString) {
  Clear(aFlags, aStarts, aCount);
  if (aSymbol.srSymbTp != stText) return false;
  switch (aSymbol.Text().txFontSource) {
    case fsOdbFont: {
      // When texts are an open path type, the filled road receives two-point centre lines, and
      // aUnite is turned off so that the caller does not unite them.
      const bool centreLines = OpenPathSymbolTypes.Contains(stText);
      if (centreLines) aUnite = false;
      return DrawStrokeText(aSymbol, aDataUnit, aBuffer, 0, aFlags, aStarts, aCount, blHasNegativePolygon,
                            !centreLines, pHostCam, pActStep, pActLayer, blDecodeDynamicString);
    }
    case fsTrueTypeFont:
      return TrueTypeTextToPolygons(aSymbol, aDataUnit, aBuffer, aFlags, aStarts, aCount, blHasNegativePolygon);
    case fsOSFont:
      return false;
  }
  // A txFontSource value outside the three cases also gives nothing.
  return false;
}

bool StrokeTextToPolyLines(TVectSymbol& aSymbol, TValueUnit aDataUnit, TConstFPoints& aBuffer,
                           TDynIslandHoles& aFlags, TDynIntegers& aStarts, int32_t& aCount, int32_t aStartID,
                           bool blThick, double aThinnest, const TVectCam* pHostCam, const int32_t* pActStep,
                           const int32_t* pActLayer, bool blDecodeDynamicString) {
  // The has-hole result is dropped, since this road reports no such flag.
  bool hasHoles = false;
  DrawStrokeText(aSymbol, aDataUnit, aBuffer, aStartID, aFlags, aStarts, aCount, hasHoles, false, pHostCam,
                 pActStep, pActLayer, blDecodeDynamicString);
  // Without any stroke the caller still gets one empty entry at aStartID.
  if (aCount == 0) {
    aStarts.assign(1, aStartID);
    aFlags.assign(1, ihIsland);
    return false;
  }
  // srLineWidth is now the drawn stroke width set by DrawStrokeText, or the earlier value when the
  // layout stopped before setting it.
  if (blThick && aSymbol.srLineWidth > 0.0) {
    // Example: a width of 0.00005 with aThinnest 0.0001 is drawn 0.0001 wide, while 0.0005 stays
    // 0.0005.
    const double w = std::max(aSymbol.srLineWidth, aThinnest);
    // The strokes are read from a copy: their polygons are written over them.
    const std::vector<TFPoint> ends(aBuffer.data() + aStartID, aBuffer.data() + aStartID + aCount);
    // The old starts and flags are copied because aStarts and aFlags are rebuilt for the polygons.
    const TDynIntegers strokeStarts = aStarts;
    const TDynIslandHoles strokeFlags = aFlags;
    TServiceRef<TM2dShapeDecoder> shape;
    shape->SetDataUnit(aDataUnit);
    aStarts.clear();
    aFlags.clear();
    int64_t at = aStartID;
    for (std::size_t i = 0; i < strokeStarts.size(); ++i) {
      // abs undoes the hole sign, and each centre-line stroke holds two points; with aStartID 100,
      // a start of -104 gives k 4, so ends[4] and ends[5].
      const std::size_t k = static_cast<std::size_t>(std::abs(strokeStarts[i]) - aStartID);
      const TFPoint a = ends[k];
      const TFPoint e = ends[k + 1];
      int32_t n = 0;
      // With no room n stays 0, and the whole thickening fails below.
      if (aBuffer.Fits(at, 0))
        shape->RndLineToPolygon(a.X, a.Y, e.X, e.Y, w, aBuffer, n, nullptr, static_cast<int32_t>(at));
      if (n == 0) {
        // The polygons do not fit the buffer: nothing usable was made.
        aCount = 0;
        aStarts.assign(1, aStartID);
        aFlags.assign(1, ihIsland);
        return false;
      }
      const bool hole = strokeFlags[i] == ihHole;
      aStarts.push_back(hole ? -static_cast<int32_t>(at) : static_cast<int32_t>(at));
      aFlags.push_back(strokeFlags[i]);
      at += n;
    }
    aCount = static_cast<int32_t>(at - aStartID);
  }
  // Unlike DrawStrokeFontText, a single unthickened stroke of two points counts as success here.
  return aCount > 1;
}

}  // namespace lumitra
