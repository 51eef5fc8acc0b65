#pragma once
// The text routines of TVectShapeDecoder: stroke-font text as centre lines or
// stroke outlines, and TrueType text as glyph outlines.
//
// Stroke-font layout: the font's glyph box (ofXSize by ofYSize) is scaled so
// that a character's ink fills chrWidth by chrHeight less one stroke width
// (chrWFactor units of 0.012 inch), the first character's ink starting at
// the anchor; each character advances chrWidth plus the font's ofOffset
// (scaled). The text is then turned by srDeg about the anchor. A stroke
// whose srIslandHole is ihHole gives a negated start index and the flag
// ihHole, and raises the has-hole flag.
#include <cstdint>
#include <string>

#include "M2dTypeDefine.h"
#include "VectTypeDefine.h"

namespace lumitra {

// Sizes and placement of a stroke-font text (in the data unit; Deg in
// degrees counter-clockwise about the anchor).
struct TStrokeTextLayout {
  double chrWidth = 0.0;
  double chrHeight = 0.0;
  double chrWFactor = 0.0;
  TFPoint AnchorXY;
  double Deg = 0.0;
};

// The layout above for a text in a stroke font (whose glyphs are in the data
// unit): from aStartID, the two end points of every stroke (centre lines) or
// its outline polygon (aOutlines: cut square for stSqrLine strokes, round
// for stRndLine strokes, stroke srLineWidth times chrWFactor wide). Start
// indexes are absolute. Strokes of other types, empty glyphs and characters
// beyond the font's table draw nothing but take their place.
// *pDrawnStrokeWidth gets the font's stroke width times chrWFactor (it is
// left alone when the text or the glyph box stops the layout). False,
// outputs empty, for an empty text, a glyph box of no size, or strokes that
// do not fit the buffer; otherwise true when more than two points were
// written.
bool DrawStrokeFontText(const TOdbCamFont& aFont, const std::string& aText, const TStrokeTextLayout& aLayout,
                        TValueUnit aDataUnit, bool aOutlines, TConstFPoints& aBuffer, int32_t aStartID,
                        TDynIslandHoles& aFlags, TDynIntegers& aStarts, int32_t& aCount, bool& blHasNegativePolygon,
                        double* pDrawnStrokeWidth = nullptr);

// The polygons of a text for the filled-polygon road, by txFontSource:
// fsOdbFont gives stroke centre lines (two points per stroke) while stText is
// in OpenPathSymbolTypes (aUnite is then switched off), else stroke outlines;
// fsTrueTypeFont gives the glyph outlines (the "$$" fields are not expanded);
// fsOSFont gives nothing. Writes from index 0 and clears the has-hole flag
// first. True when more than two points were written.
bool TextToPolygons(TVectSymbol& aSymbol, TValueUnit aDataUnit, TConstFPoints& aBuffer, TDynIslandHoles& aFlags,
                    TDynIntegers& aStarts, int32_t& aCount, bool& blHasNegativePolygon, bool& aUnite,
                    const TVectCam* pHostCam, const int32_t* pActStep, const int32_t* pActLayer,
                    bool blDecodeDynamicString);

// The centre lines of a stroke-font text from aStartID (start indexes are
// absolute), for the centre-line road; sets the text's srLineWidth to the
// drawn stroke width. With blThick and a positive srLineWidth every stroke
// becomes one round-ended polygon of that width (at least aThinnest), each
// keeping its stroke's flag. Without any stroke the outputs are one start
// index aStartID, one ihIsland flag and no points. True when more than one
// point was written.
bool StrokeTextToPolyLines(TVectSymbol& aSymbol, TValueUnit aDataUnit, TConstFPoints& aBuffer,
                           TDynIslandHoles& aFlags, TDynIntegers& aStarts, int32_t& aCount, int32_t aStartID,
                           bool blThick, double aThinnest, const TVectCam* pHostCam, const int32_t* pActStep,
                           const int32_t* pActLayer, bool blDecodeDynamicString);

}  // namespace lumitra
