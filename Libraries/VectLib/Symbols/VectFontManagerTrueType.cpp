// TVectFontManager: the outlines of a text in a TrueType face, read with
// FreeType.
//
// The glyphs are read unhinted at 600 points (at FontDPI dots per inch), in
// the 26.6 pixel units of that size, and mapped straight into the data unit:
// scaled by height / 600, the baseline on the anchor and each character's
// cell following the one before it. FreeType gives every contour as lines,
// quadratic and cubic Beziers; a quadratic piece becomes the cubic that
// draws exactly the same curve.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "CodePage.h"
#include "VectFontFaces.h"
#include "VectFontManager.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"

namespace {

// Glyphs are read at this size; the requested height is this many units.
constexpr double ReadSize = 600.0;

struct TGlyphPoint {
  double X = 0.0;
  double Y = 0.0;
};

TGlyphPoint operator+(TGlyphPoint a, TGlyphPoint b) { return {a.X + b.X, a.Y + b.Y}; }
TGlyphPoint operator-(TGlyphPoint a, TGlyphPoint b) { return {a.X - b.X, a.Y - b.Y}; }
TGlyphPoint operator*(double k, TGlyphPoint a) { return {k * a.X, k * a.Y}; }
double Cross(TGlyphPoint a, TGlyphPoint b) { return a.X * b.Y - a.Y * b.X; }

// One contour while it is read: its pieces in glyph units (pixels at the
// reading size, y up, relative to the character's cell) and twice its signed
// area, summed piece by piece (positive for a counter-clockwise contour).
struct TContour {
  struct TPiece {
    bool Curve = false;
    TGlyphPoint CP1;
    TGlyphPoint CP2;
    TGlyphPoint End;
  };
  TGlyphPoint Start;
  std::vector<TPiece> Pieces;
  double TwiceArea = 0.0;
};

// The reader behind FT_Outline_Decompose.
struct TOutlineReader {
  std::vector<TContour> Contours;
  TGlyphPoint Last;

  static TGlyphPoint At(const FT_Vector* v) {
    return {static_cast<double>(v->x) / 64.0, static_cast<double>(v->y) / 64.0};
  }

  void Line(TGlyphPoint e) {
    TContour& c = Contours.back();
    c.TwiceArea += Cross(Last, e);
    c.Pieces.push_back({false, {}, {}, e});
    Last = e;
  }
  void Cubic(TGlyphPoint c1, TGlyphPoint c2, TGlyphPoint e) {
    TContour& c = Contours.back();
    // The area a cubic span adds (Green's theorem over the curve itself).
    const TGlyphPoint p0 = Last;
    c.TwiceArea += (6.0 * Cross(p0, c1) + 3.0 * Cross(p0, c2) + Cross(p0, e) + 3.0 * Cross(c1, c2) +
                    3.0 * Cross(c1, e) + 6.0 * Cross(c2, e)) /
                   10.0;
    c.Pieces.push_back({true, c1, c2, e});
    Last = e;
  }

  static int MoveTo(const FT_Vector* to, void* user) {
    auto* r = static_cast<TOutlineReader*>(user);
    r->Contours.emplace_back();
    r->Contours.back().Start = At(to);
    r->Last = At(to);
    return 0;
  }
  static int LineTo(const FT_Vector* to, void* user) {
    auto* r = static_cast<TOutlineReader*>(user);
    if (r->Contours.empty()) return 1;
    r->Line(At(to));
    return 0;
  }
  // The quadratic span P0 -> E with control point C is the cubic with
  // control points P0 + 2/3 (C - P0) and E + 2/3 (C - E).
  static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* r = static_cast<TOutlineReader*>(user);
    if (r->Contours.empty()) return 1;
    const TGlyphPoint c = At(control);
    const TGlyphPoint e = At(to);
    r->Cubic(r->Last + (2.0 / 3.0) * (c - r->Last), e + (2.0 / 3.0) * (c - e), e);
    return 0;
  }
  static int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
    auto* r = static_cast<TOutlineReader*>(user);
    if (r->Contours.empty()) return 1;
    r->Cubic(At(control1), At(control2), At(to));
    return 0;
  }
};

// The contours of the loaded glyph; false when FreeType cannot walk it.
bool ReadContours(FT_Outline& aOutline, std::vector<TContour>& aContours) {
  FT_Outline_Funcs funcs{};
  funcs.move_to = &TOutlineReader::MoveTo;
  funcs.line_to = &TOutlineReader::LineTo;
  funcs.conic_to = &TOutlineReader::ConicTo;
  funcs.cubic_to = &TOutlineReader::CubicTo;
  TOutlineReader reader;
  if (lumitra::FreeType().FT_Outline_Decompose(&aOutline, &funcs, &reader) != 0) return false;
  aContours.clear();
  for (TContour& c : reader.Contours) {
    // The line FreeType draws back to the start closes the ring, which a
    // polygon does anyway.
    if (!c.Pieces.empty() && !c.Pieces.back().Curve && c.Pieces.back().End.X == c.Start.X &&
        c.Pieces.back().End.Y == c.Start.Y)
      c.Pieces.pop_back();
    // Contours that enclose nothing (points and lines used by hinting) are
    // no outline.
    if (c.Pieces.empty() || c.TwiceArea == 0.0) continue;
    aContours.push_back(std::move(c));
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- outlines

bool TVectFontManager::CreateTextOutline_TVectSymbol(std::string aFontName, const TFPoint& aRealAnchorXY,
                                                     double aRealFontHeight, const std::string& aText,
                                                     TValueUnit aDataUnit, TVectSymbol& aSymbol) {
  if (aText.empty()) return false;
  // A height or anchor that is no number would make every point none.
  if (!std::isfinite(aRealFontHeight) || !std::isfinite(aRealAnchorXY.X) || !std::isfinite(aRealAnchorXY.Y))
    return false;
  lumitra::TFontFace face;
  if (!Fonts().ResolveTrueTypeFace(aFontName, face)) {
    aFontName = "Arial";
    if (!Fonts().ResolveTrueTypeFace(aFontName, face)) face = lumitra::TFontFace{};
  }

  TVectManager::Release_TVectSymbol(aSymbol);
  TVectManager::Create_TVectSymbol(aSymbol, "ttf_" + aText, stSymbolGroup, 0);

  bool doubleByteReversed = false;
  bool singleByteReversed = false;
  GetContourRuleSwitches(aFontName, doubleByteReversed, singleByteReversed);

  FT_Face ft = face.File.empty() ? nullptr : Fonts().Open(face);
  if (!ft || lumitra::FreeType().FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(ReadSize * 64.0), static_cast<FT_UInt>(FFontDPI),
                              static_cast<FT_UInt>(FFontDPI)) != 0)
    return false;

  const double spacing = lumitra::RoundHalfEven(FFontSpaceRatio * ReadSize);
  const double k = aRealFontHeight / ReadSize;
  double penX = 0.0;
  std::vector<TContour> contours;
  for (std::size_t i = 0; i < aText.size();) {
    uint32_t code = static_cast<uint8_t>(aText[i]);
    const bool doubleByte = IsUniCodeLeadChar(static_cast<uint8_t>(code)) && i + 1 < aText.size();
    if (doubleByte) code = code << 8 | static_cast<uint8_t>(aText[i + 1]);
    i += doubleByte ? 2 : 1;

    // A single byte is looked up by its Windows-1252 meaning.
    const FT_ULong unicode = code <= 0xFF ? lumitra::Cp1252ToUnicode(static_cast<unsigned char>(code)) : code;
    const FT_UInt glyphIndex = lumitra::FreeType().FT_Get_Char_Index(ft, unicode);
    if (lumitra::FreeType().FT_Load_Glyph(ft, glyphIndex, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE || !ReadContours(ft->glyph->outline, contours))
      break;  // what was drawn so far stays

    const double cellLeft = penX;
    penX = cellLeft + static_cast<double>(ft->glyph->linearHoriAdvance) / 65536.0 + spacing;
    if (contours.empty()) continue;

    // Largest first; the island rule by the turn of each contour. Faces of
    // the PostScript kind turn their outer contours the other way.
    std::stable_sort(contours.begin(), contours.end(), [](const TContour& a, const TContour& b) {
      return std::abs(a.TwiceArea) > std::abs(b.TwiceArea);
    });
    bool reversed = (ft->glyph->outline.flags & FT_OUTLINE_REVERSE_FILL) != 0;
    if (doubleByte ? doubleByteReversed : singleByteReversed) reversed = !reversed;

    const auto place = [&](TGlyphPoint p) {
      return TFPoint{aRealAnchorXY.X + (cellLeft + p.X) * k, aRealAnchorXY.Y + p.Y * k};
    };
    TVectSymbol surface;
    TVectManager::Create_TVectSymbol(surface, UniCodeToString(code), stIslandHoleSurface, 0);
    for (const TContour& c : contours) {
      TVectSymbol ring;
      TVectManager::Create_TVectSymbol(ring, std::string(), stMixPolygon, 0);
      lumitra::TLineCurveList& items = ring.MixList().MixPoly;
      TFPoint last = place(c.Start);
      TVectManager::Add_TLineCuveList01(items, last);
      for (const TContour::TPiece& p : c.Pieces) {
        const TFPoint end = place(p.End);
        if (p.Curve)
          TVectManager::Add_TLineCuveList03(items, last, place(p.CP1), place(p.CP2), end);
        else
          TVectManager::Add_TLineCuveList01(items, end);
        last = end;
      }
      if (contours.size() > 1) {
        const bool counterClockwise = c.TwiceArea > 0.0;
        ring.srIslandHole = counterClockwise != reversed ? ihHole : ihIsland;
      }
      surface.Group().SymbolGrp.Add(std::move(ring));
    }
    aSymbol.Group().SymbolGrp.Add(std::move(surface));
  }

  TVectQueryer::GetMinMax_TVectSymbol01(aSymbol, aDataUnit, nullptr, nullptr, nullptr);
  return true;
}

bool TVectFontManager::CreateTextOutline_TConstFPoints(const std::string& aFontName, const TFPoint& aRealAnchorXY,
                                                       double aRealFontHeight, const std::string& aText,
                                                       TValueUnit aDataUnit, TConstFPoints& aConstPoints,
                                                       TDynIslandHoles& aDynIslandHoles,
                                                       TDynIntegers& allPolygonsStartIndex,
                                                       int32_t& allPolygonsPointNum, bool& blHasNegativePolygon) {
  allPolygonsStartIndex.clear();
  allPolygonsPointNum = 0;
  if (aText.empty() || !IsTrueTypeFont(aFontName)) return false;
  TVectSymbol text;
  if (!CreateTextOutline_TVectSymbol(aFontName, aRealAnchorXY, aRealFontHeight, aText, aDataUnit, text)) return false;
  return TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(text, aDataUnit, aConstPoints, aDynIslandHoles,
                                                            allPolygonsStartIndex, allPolygonsPointNum,
                                                            blHasNegativePolygon, false, false, nullptr, nullptr,
                                                            nullptr, true, 0);
}
