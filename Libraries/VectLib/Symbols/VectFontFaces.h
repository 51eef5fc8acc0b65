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
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

namespace lumitra {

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
