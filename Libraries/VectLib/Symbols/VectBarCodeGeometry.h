#pragma once
// The bar-code symbol (stBarCode) as polygons: the routine the shape decoder
// dispatches bar codes to. The text is encoded by TVectBarCodeManager and
// every bar becomes a rectangle after a quiet zone of ten narrow widths
// (0.008 inch each); when the symbol's stroke font is linked the readable
// text is written below the bars (or above them with boAdditionTextOnTop).
// The output is the decoder's packed output (see VectShapeDecoder.h) from
// index 0, everything turned by srDeg about brAnchorXY.
#include <cstdint>

#include "M2dTypeDefine.h"
#include "VectTypeDefine.h"

namespace lumitra {

// Bars are islands; a stroke of the readable text keeps its own polarity and
// a hole stroke raises blHasNegativePolygon (which is never cleared here).
// With blDecodeDynamicString the "$$" fields of the text are expanded (and
// the text upper-cased) from the host job, step and layer before it is
// encoded and printed; a "$$" text links the symbol's font by name when it
// is not linked yet. An empty symbol, another type or no text give nothing;
// a text the symbology cannot take gives no bars, only the readable text.
// Exceptions of the encoder pass. True when more than two points were
// written.
bool BarCodeToPolygons(TVectSymbol& aSymbol, TValueUnit aDataUnit, TConstFPoints& aConstFPoints,
                       TDynIslandHoles& aDynIslandHoles, TDynIntegers& allPolyStartIndexes, int32_t& allPointsNum,
                       bool& blHasNegativePolygon, const TVectCam* pHostCam, const int32_t* pActStep,
                       const int32_t* pActLayer, bool blDecodeDynamicString);

// The fraction of the bar height a short bar (POSTNET) is drawn with.
inline constexpr double ShortBarHeightRatio = 0.4;

}  // namespace lumitra
