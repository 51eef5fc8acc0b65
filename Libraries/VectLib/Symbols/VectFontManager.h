#pragma once
// TVectFontManager: the font service. It tells TrueType faces from other
// names, lists the installed fonts, answers the double-byte character
// questions of the system code page and builds the outlines of texts in a
// TrueType face.
//
// Fonts are found through fontconfig and read with FreeType. A name counts as
// a TrueType face when fontconfig resolves it to a scalable outline face
// (TrueType or OpenType) whose family is that name or one that fontconfig
// binds to it strongly: "Arial" thereby resolves to its metric twin
// "Liberation Sans", while a name fontconfig only answers with its general
// fallback is no TrueType face. Texts are Windows-1252 bytes; a byte is
// looked up in the font by its Unicode meaning.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "VectTypeDefine.h"

namespace lumitra {
class TFontSystem;
}

class TVectFontManager : public lumitra::TServiceFrame<TVectFontManager> {
  friend class lumitra::TServiceFrame<TVectFontManager>;

 public:
  static constexpr const char* UnitName = "VectFontManage";

  TRunningProgressProc FOnRunningProgress;

  ~TVectFontManager() override;

  // ------------------------------------------------------------ settings
  // Extra advance between the characters of a TrueType text, as a fraction
  // of the 600-unit reading size (0.005 unless set).
  double FontSpaceRatio() const { return FFontSpaceRatio; }
  void SetFontSpaceRatio(double aValue) { FFontSpaceRatio = aValue; }
  // Dots per inch at which the glyphs are read at 600 points (96 unless
  // set); only a positive value is stored.
  int32_t FontDPI() const { return FFontDPI; }
  void SetFontDPI(int32_t aValue) {
    if (aValue > 0) FFontDPI = aValue;
  }

  // ------------------------------------------------------------ fonts
  // True when the name resolves to an installed TrueType (or OpenType)
  // outline face of that family, directly or through a strong alias.
  bool IsTrueTypeFont(const std::string& aFontName);
  // True when the installed font list holds the name, whatever its case.
  bool Exists(const std::string& aFontName);
  // The family names of the installed fonts (those Windows-1252 can show),
  // sorted, each once; read once per service life.
  const std::vector<std::string>& SupportedFonts();

  // ------------------------------------------------------------ double-byte characters
  // The lead-byte test of the system code page. Windows-1252 has no
  // double-byte characters, so no byte is a lead byte.
  static bool IsUniCodeLeadChar(uint8_t aChr);
  // Characters of the text, a lead byte and the byte after it counting as
  // one character.
  static int32_t GetLetterNum(const std::string& aText);
  // A double-byte code (high byte a lead byte) as its two bytes, high byte
  // first; any other code as the one byte of its low byte.
  static std::string UniCodeToString(uint32_t uCode);

  // ------------------------------------------------------------ outlines
  // Rebuilds aSymbol as an stSymbolGroup named "ttf_<text>" holding one
  // stIslandHoleSurface per character that has an outline, each made of one
  // stMixPolygon per glyph contour (straight points and cubic Bezier items,
  // the largest contour first, holes flagged ihHole), in the face aFontName
  // ("Arial" when that is no TrueType face). The glyphs are read at 600
  // points and scaled by aRealFontHeight / 600, their baseline on
  // aRealAnchorXY, the first character's cell starting there; coordinates
  // in aDataUnit. A character the face cannot outline ends the text there.
  // False for an empty text or a height or anchor that is not finite
  // (aSymbol then untouched), and when no face at all can be opened (aSymbol
  // is then the empty group).
  bool CreateTextOutline_TVectSymbol(std::string aFontName, const TFPoint& aRealAnchorXY, double aRealFontHeight,
                                     const std::string& aText, TValueUnit aDataUnit, TVectSymbol& aSymbol);
  // The same text decoded into packed polygons (as the shape decoder writes
  // them: keyholed glyphs from index 0). Empties the start indexes and the
  // count first; false, with nothing built, for an empty text or a name that
  // IsTrueTypeFont rejects; otherwise the decoder's result.
  bool CreateTextOutline_TConstFPoints(const std::string& aFontName, const TFPoint& aRealAnchorXY,
                                       double aRealFontHeight, const std::string& aText, TValueUnit aDataUnit,
                                       TConstFPoints& aConstPoints, TDynIslandHoles& aDynIslandHoles,
                                       TDynIntegers& allPolygonsStartIndex, int32_t& allPolygonsPointNum,
                                       bool& blHasNegativePolygon);

  // The island rule of glyph contours is turned over for some Chinese faces
  // (double-byte characters only) and some Korean faces (every character).
  // Tells for the face name (any case) whether it is turned over for
  // double-byte and for single-byte characters.
  static void GetContourRuleSwitches(const std::string& aFontName, bool& blDoubleByteReversed,
                                     bool& blSingleByteReversed);

 protected:
  TVectFontManager();
  void FinaliseInstance() override;

 private:
  double FFontSpaceRatio = 0.005;
  int32_t FFontDPI = 96;
  bool FFontListRead = false;
  std::vector<std::string> FSupportedFonts;
  // fontconfig, FreeType and the last face opened, kept for the service's
  // life so that a run of texts in one face opens it once.
  std::unique_ptr<lumitra::TFontSystem> FFonts;
  lumitra::TFontSystem& Fonts();
};
