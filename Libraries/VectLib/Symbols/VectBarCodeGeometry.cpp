#include "VectBarCodeGeometry.h"

#include <string>

#include "Format.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dUnitSwitcher.h"
#include "ServiceFrame.h"
#include "VectBarCodeManager.h"
#include "VectPolygonSink.h"
#include "VectQueryer.h"

namespace {

using lumitra::TPolygonSink;

// The narrow bar, also the unit of the quiet zone before the bars.
constexpr double NarrowInch = 0.008;
constexpr int32_t QuietZoneNarrows = 10;
// The stroke-width unit of stroke-font text.
constexpr double StrokeUnitInch = 0.012;
// The readable text's strokes are this fraction of the font's stroke width.
constexpr double TextStrokeFactor = 0.83333;

double InchToUnit(double aInch, TValueUnit aUnit) {
  double v = aInch;
  TM2dUnitSwitcher::UnitSwitchFromA2B(aInch, uInch, aUnit, v);
  return v;
}

bool Positive(double v) { return v > 0.0 && !TM2dQueryer::IsEqual_Double(v, 0.0); }

// In Code 39 every tenth element is the space between two characters,
// which may be wider than a narrow space; the other symbologies have no such
// space, and widening theirs would change what the code says.
bool HasWideCharacterGaps(TBarCodeType aType) { return aType == bcCode39 || aType == bcCode39Extended; }

const TVectSymbol* Glyph(const TOdbCamFont& aFont, unsigned char aCode) {
  return aCode < aFont.ofCharacters.size() ? &aFont.ofCharacters[aCode] : nullptr;
}

bool HasStrokes(const TVectSymbol* aGlyph) {
  return aGlyph && aGlyph->srSymbTp == stSymbolGroup && !aGlyph->Group().SymbolGrp.IsEmpty();
}

// The readable text as stroke outlines: glyph strokes scaled by (sx, sy),
// each stroke its own polygon of the glyph's stroke width times the text
// stroke factor, the pen advancing aAdvance plus the font's offset per
// character, everything placed at aOrigin. False when the buffer has no
// room.
bool AddStrokeText(TM2dShapeDecoder& aShape, TPolygonSink& aSink, const TOdbCamFont& aFont, const std::string& aText,
                   double aAdvance, double sx, double sy, const TFPoint& aOrigin, bool& blHasNegativePolygon) {
  if (aText.empty()) return true;
  const TVectSymbol* first = Glyph(aFont, static_cast<unsigned char>(aText[0]));
  if (!first) first = Glyph(aFont, '?');
  double s2 = 0.0;
  double L = 0.0;
  double B = 0.0;
  if (first) {
    L = first->srMinMax.Left;
    B = first->srMinMax.Bottom;
    if (HasStrokes(first)) s2 = first->Group().SymbolGrp.head()->srLineWidth / 2.0;
  }
  const double f = TextStrokeFactor;
  double penX = -(L + s2) * sx + s2 * f;
  const double penY = -(B + s2) * sy + s2 * f;
  for (char ch : aText) {
    const TVectSymbol* glyph = Glyph(aFont, static_cast<unsigned char>(ch));
    if (HasStrokes(glyph)) {
      for (const TVectSymbol& stroke : glyph->Group().SymbolGrp) {
        if (stroke.srSymbTp != stSqrLine && stroke.srSymbTp != stRndLine) continue;
        const double w = stroke.srLineWidth * f;
        if (!Positive(w)) continue;  // a stroke of no width has no outline
        const lumitra::TSymbLine& l = stroke.Line();
        const double ox = aOrigin.X + penX;
        const double oy = aOrigin.Y + penY;
        const double x1 = ox + l.lineSXY.X * sx;
        const double y1 = oy + l.lineSXY.Y * sy;
        const double x2 = ox + l.lineEXY.X * sx;
        const double y2 = oy + l.lineEXY.Y * sy;
        if (!aSink.Points.Fits(aSink.At(), 1)) return false;
        int32_t n = 0;
        if (stroke.srSymbTp == stSqrLine)
          aShape.SqrLineToPolygon_NoExtend(x1, y1, x2, y2, w, aSink.Points, n, aSink.At());
        else
          aShape.RndLineToPolygon(x1, y1, x2, y2, w, aSink.Points, n, nullptr, aSink.At());
        if (n <= 0) return false;
        const bool hole = stroke.srIslandHole == ihHole;
        if (hole) blHasNegativePolygon = true;
        aSink.Commit(n, hole ? ihHole : ihIsland);
      }
    }
    penX += aAdvance + sx * aFont.ofOffset;
  }
  return true;
}

}  // namespace

bool lumitra::BarCodeToPolygons(TVectSymbol& aSymbol, TValueUnit aDataUnit, TConstFPoints& aConstFPoints,
                                TDynIslandHoles& aDynIslandHoles, TDynIntegers& allPolyStartIndexes,
                                int32_t& allPointsNum, bool& blHasNegativePolygon, const TVectCam* pHostCam,
                                const int32_t* pActStep, const int32_t* pActLayer, bool blDecodeDynamicString) {
  TPolygonSink sink(aConstFPoints, aDynIslandHoles, allPolyStartIndexes, allPointsNum);
  if (aSymbol.srSymbTp != stBarCode || TVectQueryer::IsEmpty_TVectSymbol(aSymbol)) return false;
  TSymbBarCode& bc = aSymbol.BarCode();
  if (!bc.PBrAdditionText || bc.PBrAdditionText->empty()) return false;
  TServiceRef<TM2dShapeDecoder> shapeRef;
  TM2dShapeDecoder& shape = *shapeRef;
  shape.SetDataUnit(aDataUnit);
  const double q = InchToUnit(NarrowInch, aDataUnit);

  // The bars say what the readable text says: both come from the expanded
  // text.
  const std::string& raw = *bc.PBrAdditionText;
  const bool dynamic = raw.find("$$") != std::string::npos;
  std::string text = raw;
  if (dynamic && blDecodeDynamicString) {
    const std::string upper = UpperCaseAscii(raw);
    text = upper;
    TVectQueryer::ConvertDynamicString(pHostCam, pActStep, pActLayer, bc.brAnchorXY, aDataUnit, upper, text);
  }

  TServiceRef<TVectBarCodeManager> barCodes;
  std::string modules;
  barCodes->GetBarCode_Modules(text, bc.brCodeType, bc.brOptions.Contains(boHasChecksum),
                               bc.brOptions.Contains(boInvertedBackground), modules);

  const TFPoint a = bc.brAnchorXY;
  const double H = bc.brHeight;
  const bool wideGaps = HasWideCharacterGaps(bc.brCodeType);
  double x = a.X + QuietZoneNarrows * q;
  double fullWidth = 0.0;
  for (std::size_t i = 0; i < modules.size(); ++i) {
    const char m = modules[i];
    const double w = barCodes->ModuleWidth(m, q);
    if (TVectBarCodeManager::IsBarModule(m)) {
      const double top = a.Y + (TVectBarCodeManager::IsShortBarModule(m) ? ShortBarHeightRatio * H : H);
      const TFPoint bar[4] = {{x, a.Y}, {x + w, a.Y}, {x + w, top}, {x, top}};
      if (!sink.AddRing(bar, 4, ihIsland)) {
        sink.Clear();
        return false;
      }
    }
    if (wideGaps && i % 10 == 9) {
      x += q;
      fullWidth += q;
    }
    x += w;
    fullWidth += w;
  }

  // The readable text, centred on the bars.
  if (dynamic && !bc.pBrOdbFont) {
    const TOdbCamFont* font = nullptr;
    TVectQueryer::GetTOdbCamFont(pHostCam, bc.PBrFontName ? &*bc.PBrFontName : nullptr, font);
    bc.pBrOdbFont = const_cast<TOdbCamFont*>(font);  // a link into the caller's job, as the model keeps it
  }
  if (bc.PBrFontName && bc.pBrOdbFont) {
    const TOdbCamFont& font = *bc.pBrOdbFont;
    const double h3 = H / 3.0;
    const double u = InchToUnit(StrokeUnitInch, aDataUnit);
    if (Positive(font.ofXSize) && Positive(font.ofYSize)) {
      const double sx = (h3 - u) / font.ofXSize;
      const double sy = (h3 - u) / font.ofYSize;
      const double halfText = static_cast<double>(text.size()) * h3 / 2.0;
      TFPoint origin;
      origin.X = a.X + QuietZoneNarrows * q + fullWidth / 2.0 - halfText + (H / 20.0 + q);
      origin.Y = bc.brOptions.Contains(boAdditionTextOnTop) ? a.Y + 1.5 * H - H / 3.0 : a.Y - 0.5 * H;
      if (!AddStrokeText(shape, sink, font, text, h3, sx, sy, origin, blHasNegativePolygon)) {
        sink.Clear();
        return false;
      }
    }
  }

  sink.Rotate(a.X, a.Y, aSymbol.srDeg);
  return sink.Done();
}
