// TVectFontManager: the font test, the installed font list, the double-byte
// helpers and the contour-rule switches. The outline builder is in
// VectFontManagerTrueType.cpp.
#include "VectFontManager.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include "CodePage.h"
#include "Format.h"
#include "VectFontFaces.h"

namespace lumitra {

namespace {

// Both tables are loaded on demand: Config calls gFontconfigLibrary.Get before its first
// fontconfig call, and Open calls gFreeTypeLibrary.Get before FT_Init_FreeType. Fontconfig() and
// FreeType() below read these tables.
constinit TLibraryTable<TFontconfigFunctions> gFontconfigLibrary(LUMITRA_FONTCONFIG_LIBRARY, "TrueType fonts");
constinit TLibraryTable<TFreeTypeFunctions> gFreeTypeLibrary(LUMITRA_FREETYPE_LIBRARY, "TrueType fonts");

// Owners of fontconfig's records.
struct TPatternFree {
  // These deleters call through Fontconfig(), so they only work on records made after the library
  // loaded. That holds here because every record comes from a call made after Config returned a
  // configuration.
  void operator()(FcPattern* p) const { Fontconfig().FcPatternDestroy(p); }
};
struct TFontSetFree {
  void operator()(FcFontSet* s) const { Fontconfig().FcFontSetDestroy(s); }
};
struct TObjectSetFree {
  void operator()(FcObjectSet* s) const { Fontconfig().FcObjectSetDestroy(s); }
};
using TPattern = std::unique_ptr<FcPattern, TPatternFree>;

const char* Utf8(const FcChar8* s) { return reinterpret_cast<const char*>(s); }

// Outline formats FreeType reads as scalable glyph contours.
bool IsOutlineFormat(const FcPattern* aFont) {
  // A face passes only when FC_OUTLINE is true and FC_FONTFORMAT is "TrueType" or "CFF", the
  // second covering OpenType with PostScript outlines. A property the pattern lacks counts as a
  // failure.
  FcBool outline = FcFalse;
  if (Fontconfig().FcPatternGetBool(aFont, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) return false;
  FcChar8* format = nullptr;
  if (Fontconfig().FcPatternGetString(aFont, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
  return std::strcmp(Utf8(format), "TrueType") == 0 || std::strcmp(Utf8(format), "CFF") == 0;
}

}  // namespace

const TFontconfigFunctions& Fontconfig() { return gFontconfigLibrary.Functions(); }
const TFreeTypeFunctions& FreeType() { return gFreeTypeLibrary.Functions(); }

TFontSystem::~TFontSystem() {
  // The face is released before the FreeType library that it was created from.
  if (FFace) FreeType().FT_Done_Face(FFace);
  if (FLibrary) FreeType().FT_Done_FreeType(FLibrary);
  if (FConfig) Fontconfig().FcConfigDestroy(FConfig);
}

// A configuration of our own, so that everything fontconfig loads for it is
// freed with the service.
FcConfig* TFontSystem::Config() {
  // FConfigTried makes this a single attempt. If the load fails, FConfig stays null for the
  // service's life, so later lookups return false or an empty list without retrying.
  if (!FConfigTried) {
    FConfigTried = true;
    std::string error;  // logged by the loader
    if (gFontconfigLibrary.Get(error)) FConfig = Fontconfig().FcInitLoadConfigAndFonts();
  }
  return FConfig;
}

bool TFontSystem::ResolveTrueTypeFace(const std::string& aFontName, TFontFace& aFace) {
  FcConfig* config = Config();
  if (aFontName.empty() || !config) return false;
  // fontconfig takes family names as UTF-8.
  const std::string name = Cp1252ToUtf8(aFontName);
  TPattern pattern(Fontconfig().FcPatternCreate());
  if (!pattern) return false;
  Fontconfig().FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  // Applying the configuration's alias rules appends families to FC_FAMILY, each with a binding.
  // The name added above is strong, so it is always accepted; for "Arial" a strong "Liberation
  // Sans" may follow, while general fallbacks come weak and are skipped below.
  if (!Fontconfig().FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return false;
  std::vector<std::string> accepted;
  for (int i = 0;; ++i) {
    FcValue value;
    FcValueBinding binding = FcValueBindingWeak;
    if (Fontconfig().FcPatternGetWithBinding(pattern.get(), FC_FAMILY, i, &value, &binding) != FcResultMatch) break;
    if (value.type == FcTypeString && binding != FcValueBindingWeak) accepted.emplace_back(Utf8(value.u.s));
  }
  // The accepted families are collected before the defaults are filled in.
  Fontconfig().FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  TPattern match(Fontconfig().FcFontMatch(config, pattern.get(), &result));
  if (!match || result != FcResultMatch || !IsOutlineFormat(match.get())) return false;
  bool same = false;
  // A match may carry several family names; any one of them equal to an accepted family, ignoring
  // case, is enough. Example: "Arial" matched to Liberation Sans finds "Liberation Sans" accepted,
  // so it is true; a name reaching a face only through a weak fallback finds no accepted family,
  // so it is false.
  for (int i = 0; !same; ++i) {
    FcChar8* family = nullptr;
    if (Fontconfig().FcPatternGetString(match.get(), FC_FAMILY, i, &family) != FcResultMatch) break;
    for (const std::string& a : accepted)
      if (Fontconfig().FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(a.c_str())) == 0) same = true;
  }
  if (!same) return false;
  FcChar8* file = nullptr;
  if (Fontconfig().FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return false;
  int index = 0;
  // The index selects the face within a collection file, and a missing index means the first face.
  if (Fontconfig().FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  aFace.File = Utf8(file);
  aFace.Index = index;
  return true;
}

std::vector<std::string> TFontSystem::FamilyNames() {
  std::vector<std::string> names;
  FcConfig* config = Config();
  if (!config) return names;
  TPattern all(Fontconfig().FcPatternCreate());
  // An empty pattern lists every font, and the object set keeps only family names. A family shared
  // by several fonts is appended once per font.
  std::unique_ptr<FcObjectSet, TObjectSetFree> objects(Fontconfig().FcObjectSetBuild(FC_FAMILY, nullptr));
  if (!all || !objects) return names;
  std::unique_ptr<FcFontSet, TFontSetFree> set(Fontconfig().FcFontList(config, all.get(), objects.get()));
  if (!set) return names;
  for (int f = 0; f < set->nfont; ++f)
    for (int i = 0;; ++i) {
      FcChar8* family = nullptr;
      if (Fontconfig().FcPatternGetString(set->fonts[f], FC_FAMILY, i, &family) != FcResultMatch) break;
      names.emplace_back(Utf8(family));
    }
  return names;
}

FT_Face TFontSystem::Open(const TFontFace& aFace) {
  std::string error;  // logged by the loader
  // FreeType is initialised on first use. On failure FLibrary is left null, so the next Open goes
  // through this check again.
  if (!FLibrary && (!gFreeTypeLibrary.Get(error) || FreeType().FT_Init_FreeType(&FLibrary) != 0)) {
    FLibrary = nullptr;
    return nullptr;
  }
  // The open face is reused when both file and index match.
  if (FFace && FOpened.File == aFace.File && FOpened.Index == aFace.Index) return FFace;
  // The previous face is closed first. If FT_New_Face then fails, no face is open; FOpened keeps
  // the old value, but the null FFace keeps the reuse check above from matching.
  if (FFace) FreeType().FT_Done_Face(FFace);
  FFace = nullptr;
  if (FreeType().FT_New_Face(FLibrary, aFace.File.c_str(), aFace.Index, &FFace) != 0) {
    FFace = nullptr;
    return nullptr;
  }
  FOpened = aFace;
  return FFace;
}

}  // namespace lumitra

// ---------------------------------------------------------------- the service

TVectFontManager::TVectFontManager() = default;
TVectFontManager::~TVectFontManager() = default;

// Dropping the font system closes its face, library and configuration; Fonts() builds a fresh one
// on the next call. FSupportedFonts and FFontListRead are kept.
void TVectFontManager::FinaliseInstance() { FFonts.reset(); }

lumitra::TFontSystem& TVectFontManager::Fonts() {
  if (!FFonts) FFonts = std::make_unique<lumitra::TFontSystem>();
  return *FFonts;
}

// ---------------------------------------------------------------- fonts

bool TVectFontManager::IsTrueTypeFont(const std::string& aFontName) {
  lumitra::TFontFace face;
  return Fonts().ResolveTrueTypeFace(aFontName, face);
}

bool TVectFontManager::Exists(const std::string& aFontName) {
  const std::vector<std::string>& fonts = SupportedFonts();
  return std::any_of(fonts.begin(), fonts.end(),
                     [&](const std::string& f) { return lumitra::SameTextAscii(f, aFontName); });
}

const std::vector<std::string>& TVectFontManager::SupportedFonts() {
  // The list is built once; an empty result, as when fontconfig is missing, is kept as well.
  if (FFontListRead) return FSupportedFonts;
  FFontListRead = true;
  for (const std::string& family : Fonts().FamilyNames()) {
    std::string name;
    // A name Windows-1252 cannot show cannot be asked for either.
    if (lumitra::Utf8ToCp1252(family, name) && !name.empty()) FSupportedFonts.push_back(std::move(name));
  }
  // Duplicates are removed by exact comparison, so spellings that differ only in case both remain.
  std::sort(FSupportedFonts.begin(), FSupportedFonts.end());
  FSupportedFonts.erase(std::unique(FSupportedFonts.begin(), FSupportedFonts.end()), FSupportedFonts.end());
  return FSupportedFonts;
}

// ---------------------------------------------------------------- double-byte characters

bool TVectFontManager::IsUniCodeLeadChar(uint8_t) { return false; }

// A lead byte in the last position counts as one character. Since IsUniCodeLeadChar is always
// false, the count equals the byte count; for example "abc" gives 3.
int32_t TVectFontManager::GetLetterNum(const std::string& aText) {
  int32_t n = 0;
  for (std::size_t i = 0; i < aText.size(); ++n)
    i += IsUniCodeLeadChar(static_cast<uint8_t>(aText[i])) && i + 1 < aText.size() ? 2 : 1;
  return n;
}

// Only the low 16 bits are used. Example: 0x0141 has high byte 0x01, which is not a lead byte, so
// the result is the single byte 0x41.
std::string TVectFontManager::UniCodeToString(uint32_t uCode) {
  const auto high = static_cast<char>((uCode >> 8) & 0xFF);
  const auto low = static_cast<char>(uCode & 0xFF);
  if (IsUniCodeLeadChar(static_cast<uint8_t>(high))) return std::string{high, low};
  return std::string(1, low);
}

// ---------------------------------------------------------------- contour rule

void TVectFontManager::GetContourRuleSwitches(const std::string& aFontName, bool& blDoubleByteReversed,
                                              bool& blSingleByteReversed) {
  // Each face is also listed with the "@" prefix of its vertical variant.
  static constexpr std::array<std::string_view, 6> Chinese = {"SimHei", "@SimHei", "SimSun",
                                                               "@SimSun", "NSimSun", "@NSimSun"};
  static constexpr std::array<std::string_view, 16> Korean = {
      "Gulim",    "@Gulim",    "GulimChe",  "@GulimChe",  "Gungsuh", "@Gungsuh", "GungSuhChe", "@GungSuhChe",
      "Batang",   "@Batang",   "BatangChe", "@BatangChe", "Dotum",   "@Dotum",   "DotumChe",   "@DotumChe"};
  const auto named = [&](const auto& aList) {
    return std::any_of(aList.begin(), aList.end(),
                       [&](std::string_view n) { return lumitra::SameTextAscii(std::string(n), aFontName); });
  };
  blSingleByteReversed = named(Korean);
  // Korean faces reverse both kinds of character, Chinese faces only double-byte ones. Example:
  // "batang" sets both to true; "SimSun" sets double-byte true and single-byte false.
  blDoubleByteReversed = blSingleByteReversed || named(Chinese);
}
