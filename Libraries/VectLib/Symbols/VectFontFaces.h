#pragma once
// The font service's hold on the system's fonts: its own fontconfig
// configuration (loaded on first use, freed with the service) and the
// FreeType library with the last face opened.
//
// A name counts as a TrueType face when fontconfig's answer for that family
// is a scalable outline face (TrueType or OpenType) of that family or of one
// that fontconfig binds to the name strongly, as "Liberation Sans" is bound
// to "Arial". The weakly bound families after them are the general fallback
// every name gets, which does not count.
//
// fontconfig and FreeType are loaded when the first font is looked up or
// opened (SharedLibrary.h); without them no name counts as a TrueType face.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <string>
#include <vector>

#include "SharedLibrary.h"

namespace lumitra {

// The functions of the two libraries the font service uses.
#define LUMITRA_FONTCONFIG_FUNCTIONS(F)                                                              \
  F(FcInitLoadConfigAndFonts) F(FcConfigDestroy) F(FcConfigSubstitute) F(FcDefaultSubstitute)     \
  F(FcFontMatch) F(FcFontList) F(FcFontSetDestroy) F(FcObjectSetBuild) F(FcObjectSetDestroy)      \
  F(FcPatternCreate) F(FcPatternDestroy) F(FcPatternAddString) F(FcPatternGetBool)                \
  F(FcPatternGetInteger) F(FcPatternGetString) F(FcPatternGetWithBinding) F(FcStrCmpIgnoreCase)
LUMITRA_LIBRARY_TABLE(TFontconfigFunctions, LUMITRA_FONTCONFIG_FUNCTIONS);

#define LUMITRA_FREETYPE_FUNCTIONS(F)                                                        \
  F(FT_Init_FreeType) F(FT_Done_FreeType) F(FT_New_Face) F(FT_Done_Face) F(FT_Set_Char_Size) \
  F(FT_Get_Char_Index) F(FT_Load_Glyph) F(FT_Outline_Decompose)
LUMITRA_LIBRARY_TABLE(TFreeTypeFunctions, LUMITRA_FREETYPE_FUNCTIONS);

// The tables as the last successful load left them: for calls on a
// configuration or face that the font system made (so after the load).
const TFontconfigFunctions& Fontconfig();
const TFreeTypeFunctions& FreeType();

struct TFontFace {
  std::string File;
  int32_t Index = 0;
};

class TFontSystem {
 public:
  TFontSystem() = default;
  TFontSystem(const TFontSystem&) = delete;
  TFontSystem& operator=(const TFontSystem&) = delete;
  ~TFontSystem();

  // aFontName is Windows-1252 bytes. False (aFace untouched) for an empty
  // name, a name fontconfig answers only with its general fallback, and a
  // face that is not a TrueType or OpenType outline face.
  bool ResolveTrueTypeFace(const std::string& aFontName, TFontFace& aFace);
  // The family names of all installed fonts, as fontconfig spells them.
  std::vector<std::string> FamilyNames();
  // The face, opened unless it is the one already open; null when FreeType
  // cannot read it.
  FT_Face Open(const TFontFace& aFace);

 private:
  FcConfig* Config();

  FcConfig* FConfig = nullptr;
  bool FConfigTried = false;
  FT_Library FLibrary = nullptr;
  FT_Face FFace = nullptr;
  TFontFace FOpened;
};

}  // namespace lumitra
