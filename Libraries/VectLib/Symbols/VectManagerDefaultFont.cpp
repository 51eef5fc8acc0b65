// TVectManager: the built-in stroke font of a job. The font's glyphs are
// built from the stroke table (VectDefaultFont.cpp) and measured through the
// symbol extents, so this sits with symbol geometry, above the model.
#include "Format.h"
#include "M2dUnitSwitcher.h"
#include "VectDefaultFont.h"
#include "VectManager.h"
#include "VectQueryer.h"

void TVectManager::GetDefaultFont(TOdbCamFont& aFont, TValueUnit aDataUnit) {
  auto inUnit = [aDataUnit](double inches) {
    double v = inches;
    TM2dUnitSwitcher::UnitSwitchFromA2B(inches, uInch, aDataUnit, v);
    return v;
  };
  Release_TOdbCamFont(aFont);
  aFont.ofFontName = "Default";
  aFont.ofXSize = inUnit(0.302);
  aFont.ofYSize = inUnit(0.302);
  aFont.ofOffset = 0.0;
  aFont.ofCharacters.assign(256, TVectSymbol{});
  const TVectSymbolType strokeType = FDefaultFontInRndLine ? stRndLine : stSqrLine;
  int last = -1;
  for (const lumitra::TDefaultFontStroke& st : lumitra::DefaultFontStrokes()) {
    const int code = static_cast<unsigned char>(st.Character);
    TVectSymbol& glyph = aFont.ofCharacters[static_cast<std::size_t>(code)];
    if (code != last) {
      Release_TVectSymbol(glyph);
      Create_TVectSymbol(glyph, std::string(1, st.Character), stSymbolGroup, 0);
      last = code;
    }
    TVectSymbol stroke;
    Create_TVectSymbol(stroke, std::string(), strokeType, 0);
    stroke.srLineWidth = inUnit(st.Width);
    stroke.srIslandHole = st.Polarity == 'P' ? ihIsland : ihHole;
    stroke.Line().lineSXY = TFPoint{inUnit(st.SX), inUnit(st.SY)};
    stroke.Line().lineEXY = TFPoint{inUnit(st.EX), inUnit(st.EY)};
    Add_TVectSymbolList(glyph.Group().SymbolGrp, stroke);
  }
  TVectQueryer::GetMinMax_TOdbCamFont(aFont);
}

void TVectManager::AddDefaultFont(TVectCam& aVectCam, TValueUnit aDataUnit) {
  for (const TOdbCamFont& f : aVectCam.CamFonts)
    if (lumitra::SameTextAscii(f.ofFontName, "Default")) return;
  // Built aside, then appended: growing CamFonts may move every font.
  TOdbCamFont font;
  GetDefaultFont(font, aDataUnit);
  aVectCam.CamFonts.push_back(std::move(font));
  Update_FontPointer_TVectCam(aVectCam);
}

void TVectManager::Initial_TVectCam(TVectCam& aVectCam, TValueUnit aDataUnit) {
  aVectCam.CamName = "QuillmarkCam";
  AddDefaultFont(aVectCam, aDataUnit);
}
