// Text geometry: stroke-font text decoded into centre lines and stroke
// outlines, and TrueType texts built from the installed Liberation fonts
// ("Arial" resolves to Liberation Sans through fontconfig).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "M2dGVariable.h"
#include "M2dPolygonManager.h"
#include "ServiceFrame.h"
#include "SharedLibrary.h"
#include "VectDefaultFont.h"
#include "VectFontManager.h"
#include "VectGVariable.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"

namespace {

using VM = TVectManager;
using SD = TVectShapeDecoder;

constexpr double Tol = 1e-9;

TFPoint P(double x, double y) { return TFPoint{x, y}; }

// Strokes of the built-in font for the characters of the text.
int StrokeCount(const std::string& aText) {
  int n = 0;
  for (char c : aText)
    for (const lumitra::TDefaultFontStroke& s : lumitra::DefaultFontStrokes()) n += s.Character == c ? 1 : 0;
  return n;
}

struct TBox {
  double MinX = 1e300, MinY = 1e300, MaxX = -1e300, MaxY = -1e300;
  void Add(const TFPoint& p) {
    MinX = std::min(MinX, p.X);
    MinY = std::min(MinY, p.Y);
    MaxX = std::max(MaxX, p.X);
    MaxY = std::max(MaxY, p.Y);
  }
};

// Puts OpenPathSymbolTypes back when a test changed it.
class TOpenPathsRestore {
 public:
  TOpenPathsRestore() : FSaved(OpenPathSymbolTypes) {}
  ~TOpenPathsRestore() { OpenPathSymbolTypes = FSaved; }
  TOpenPathsRestore(const TOpenPathsRestore&) = delete;
  TOpenPathsRestore& operator=(const TOpenPathsRestore&) = delete;

 private:
  TVectSymbolTypes FSaved;
};

// A job in inch with the built-in font and one layer "top" in step "pcb".
class StrokeTextTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectManager> manager;
  lumitra::TServiceRef<TVectShapeDecoder> decoder;
  TVectCam cam;
  const int32_t step = 0;
  const int32_t layer = 0;
  TConstFPoints& pts = SharedFPoints();
  TDynIslandHoles flags;
  TDynIntegers starts;
  int32_t count = 0;
  bool hasHoles = false;

  void SetUp() override {
    cam.CamName = "Panel-7";
    TVectStep& s = cam.CamSteps.emplace_back();
    s.StepName = "pcb";
    s.StepLayers.emplace_back().LyrName = "top";
    manager->AddDefaultFont(cam, uInch);
  }

  TOdbCamFont& Font() { return cam.CamFonts[0]; }

  TVectSymbol Text(const std::string& aText, TFPoint aAnchor = P(1, 2)) {
    TVectSymbol s;
    VM::Create_TVectSymbol(s, "t", stText, 0);
    s.Text().pText = aText;
    s.Text().pFontName = "Default";
    s.Text().txFontSource = fsOdbFont;
    s.Text().pOdbFont = &Font();
    s.Text().chrWidth = 0.1;
    s.Text().chrHeight = 0.12;
    s.Text().chrWFactor = 1.0;
    s.Text().txAnchorXY = aAnchor;
    return s;
  }

  bool Decode(TVectSymbol& s, bool aUnite = false, bool aDynamic = true, const TVectCam* pCam = nullptr) {
    hasHoles = false;
    return SD::TVectSymbolToPolygons_PolyLines(s, uInch, pts, flags, starts, count, hasHoles, false, aUnite,
                                               pCam ? pCam : &cam, &step, &layer, aDynamic, 0);
  }

  std::vector<TFPoint> Ring(std::size_t i) const {
    const int32_t from = std::abs(starts[i]);
    const int32_t to = i + 1 < starts.size() ? std::abs(starts[i + 1]) : count;
    return std::vector<TFPoint>(pts.data() + from, pts.data() + to);
  }

  TBox BoxOf(std::size_t aFirst, std::size_t aEnd) const {
    TBox b;
    for (std::size_t i = aFirst; i < aEnd; ++i)
      for (const TFPoint& p : Ring(i)) b.Add(p);
    return b;
  }
};

TEST_F(StrokeTextTest, CentreLinesOneSegmentPerStrokePlacedByTheFontBox) {
  Font().ofOffset = 0.05;
  TVectSymbol s = Text("AA");
  ASSERT_TRUE(Decode(s));
  const int n = StrokeCount("A");
  ASSERT_EQ(starts.size(), static_cast<std::size_t>(2 * n));
  EXPECT_EQ(count, 4 * n);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    EXPECT_EQ(starts[i], static_cast<int32_t>(2 * i));
    EXPECT_EQ(flags[i], ihIsland);
  }
  EXPECT_FALSE(hasHoles);
  EXPECT_NEAR(s.srLineWidth, 0.012, Tol);  // the font's stroke times chrWFactor

  // The ink of the first character starts at the anchor (half a stroke in
  // from the centre lines); its strokes span the glyph's part of the box.
  const double sx = (0.1 - 0.012) / Font().ofXSize;
  const double sy = (0.12 - 0.012) / Font().ofYSize;
  const TBox first = BoxOf(0, n);
  EXPECT_NEAR(first.MinX - 0.006, 1.0, Tol);
  EXPECT_NEAR(first.MinY - 0.006, 2.0, Tol);
  EXPECT_NEAR(first.MaxY - first.MinY, 0.3 * sy, Tol);  // "A" spans the baseline to the cap height
  // The second one is the first moved by chrWidth plus the scaled offset.
  for (int i = 0; i < 2 * n; ++i) {
    EXPECT_NEAR(pts[2 * n + i].X, pts[i].X + 0.1 + sx * 0.05, Tol);
    EXPECT_NEAR(pts[2 * n + i].Y, pts[i].Y, Tol);
  }
}

TEST_F(StrokeTextTest, OutlinesWhenTextIsNoOpenPathAndUnitedOnRequest) {
  const TOpenPathsRestore restore;
  OpenPathSymbolTypes.Exclude(stText);
  TVectSymbol s = Text("H");
  ASSERT_TRUE(Decode(s));
  const int n = StrokeCount("H");
  ASSERT_EQ(starts.size(), static_cast<std::size_t>(n));
  // Round-ended strokes of 0.012: every outline is a stroke's width across.
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::vector<TFPoint> r = Ring(i);
    EXPECT_GT(r.size(), 4u);
    TBox b;
    for (const TFPoint& p : r) b.Add(p);
    EXPECT_NEAR(std::min(b.MaxX - b.MinX, b.MaxY - b.MinY), 0.012, 1e-6);
  }
  // The ink of the outline starts exactly at the anchor.
  const TBox all = BoxOf(0, starts.size());
  EXPECT_NEAR(all.MinX, 1.0, 1e-6);
  EXPECT_NEAR(all.MinY, 2.0, 1e-6);

  // United, the touching strokes of "H" become one outline.
  ASSERT_TRUE(Decode(s, true));
  EXPECT_EQ(starts.size(), 1u);
  EXPECT_EQ(flags[0], ihIsland);

  // Square-ended strokes are cut at their ends.
  manager->SetDefaultFontInRndLine(false);
  TOdbCamFont square;
  manager->GetDefaultFont(square, uInch);
  manager->SetDefaultFontInRndLine(true);
  s.Text().pOdbFont = &square;
  ASSERT_TRUE(Decode(s));
  ASSERT_EQ(starts.size(), static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(Ring(i).size(), 4u);
}

TEST_F(StrokeTextTest, CentreLineRoadThickensStrokeByStroke) {
  TVectSymbol s = Text("T");
  const int n = StrokeCount("T");
  ASSERT_TRUE(SD::TVectSymbolToPolyLines(s, uInch, pts, flags, starts, count, 0, nullptr, false, &cam, &step, &layer,
                                         true));
  ASSERT_EQ(starts.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(count, 2 * n);
  const std::vector<TFPoint> ends(pts.data(), pts.data() + count);

  // Thickened: one round stroke per stroke, none bridging two strokes.
  ASSERT_TRUE(SD::TVectSymbolToPolyLines(s, uInch, pts, flags, starts, count, 0, nullptr, true, &cam, &step, &layer,
                                         true));
  ASSERT_EQ(starts.size(), static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    TBox b;
    for (const TFPoint& p : Ring(static_cast<std::size_t>(i))) b.Add(p);
    const TFPoint a = ends[static_cast<std::size_t>(2 * i)];
    const TFPoint e = ends[static_cast<std::size_t>(2 * i + 1)];
    EXPECT_NEAR(b.MinX, std::min(a.X, e.X) - 0.006, 1e-6);
    EXPECT_NEAR(b.MaxX, std::max(a.X, e.X) + 0.006, 1e-6);
    EXPECT_NEAR(b.MinY, std::min(a.Y, e.Y) - 0.006, 1e-6);
    EXPECT_NEAR(b.MaxY, std::max(a.Y, e.Y) + 0.006, 1e-6);
  }

  // Other text kinds have no centre lines: one start index, no points.
  s.Text().txFontSource = fsTrueTypeFont;
  EXPECT_FALSE(SD::TVectSymbolToPolyLines(s, uInch, pts, flags, starts, count, 0, nullptr, false, &cam, &step,
                                          &layer, true));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(starts, TDynIntegers{0});
}

TEST_F(StrokeTextTest, DynamicFieldsExpandOnlyWhenAsked) {
  TVectSymbol s = Text("$$layer");
  ASSERT_TRUE(Decode(s, false, true));
  EXPECT_EQ(starts.size(), static_cast<std::size_t>(StrokeCount("TOP")));  // upper-cased, then expanded
  ASSERT_TRUE(Decode(s, false, false));
  EXPECT_EQ(starts.size(), static_cast<std::size_t>(StrokeCount("$$layer")));
  EXPECT_EQ(*s.Text().pText, "$$layer");  // the symbol keeps its text

  // A text without fields keeps its small letters.
  s.Text().pText = "ab";
  ASSERT_TRUE(Decode(s, false, true));
  EXPECT_EQ(starts.size(), static_cast<std::size_t>(StrokeCount("ab")));
  ASSERT_NE(StrokeCount("ab"), StrokeCount("AB"));
}

TEST_F(StrokeTextTest, MissingGlyphsKeepTheirPlace) {
  // A font table that ends before "~": the character is skipped but
  // advances the pen.
  Font().ofCharacters.resize(static_cast<std::size_t>('~'));
  TVectSymbol s = Text("A~A");
  ASSERT_TRUE(Decode(s));
  const int n = StrokeCount("A");
  ASSERT_EQ(starts.size(), static_cast<std::size_t>(2 * n));
  for (int i = 0; i < 2 * n; ++i) EXPECT_NEAR(pts[2 * n + i].X, pts[i].X + 2 * 0.1, Tol);

  // A blank has an empty glyph: nothing drawn, the pen moves on.
  s.Text().pText = "A A";
  ASSERT_TRUE(Decode(s));
  ASSERT_EQ(starts.size(), static_cast<std::size_t>(2 * n));
  EXPECT_NEAR(pts[2 * n].X, pts[0].X + 2 * 0.1, Tol);

  // A first character beyond the table is placed by the glyph of "?".
  s.Text().pText = "~A";
  ASSERT_TRUE(Decode(s));
  EXPECT_EQ(starts.size(), static_cast<std::size_t>(n));
}

TEST_F(StrokeTextTest, TurnedAboutTheAnchorAndHoleStrokesFlagged) {
  TVectSymbol s = Text("L");
  ASSERT_TRUE(Decode(s));
  const std::vector<TFPoint> flat(pts.data(), pts.data() + count);
  s.srDeg = 90;
  ASSERT_TRUE(Decode(s));
  ASSERT_EQ(static_cast<std::size_t>(count), flat.size());
  for (std::size_t i = 0; i < flat.size(); ++i) {
    EXPECT_NEAR(pts[static_cast<std::ptrdiff_t>(i)].X, 1 - (flat[i].Y - 2), Tol);
    EXPECT_NEAR(pts[static_cast<std::ptrdiff_t>(i)].Y, 2 + (flat[i].X - 1), Tol);
  }

  // A stroke marked as a hole: negated start index, ihHole, has-hole raised.
  Font().ofCharacters['L'].Group().SymbolGrp.tail()->srIslandHole = ihHole;
  s.srDeg = 0;
  ASSERT_TRUE(Decode(s));
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(flags[0], ihIsland);
  EXPECT_EQ(flags[1], ihHole);
  EXPECT_EQ(starts[1], -2);
  EXPECT_TRUE(hasHoles);
}

TEST_F(StrokeTextTest, FontLinkAndBadInput) {
  // A text whose link is not set yet finds its font in the job by name.
  TVectSymbol s = Text("A");
  s.Text().pOdbFont = nullptr;
  ASSERT_TRUE(Decode(s));
  EXPECT_EQ(s.Text().pOdbFont, &Font());
  // Without job and link nothing is drawn.
  s.Text().pOdbFont = nullptr;
  hasHoles = true;
  EXPECT_FALSE(SD::TVectSymbolToPolygons_PolyLines(s, uInch, pts, flags, starts, count, hasHoles, false, false,
                                                   nullptr, nullptr, nullptr, true, 0));
  EXPECT_TRUE(starts.empty());
  EXPECT_FALSE(hasHoles);  // the text routine clears it

  // An empty text, and a font whose glyph box has no size.
  s.Text().pOdbFont = &Font();
  s.Text().pText = "";
  EXPECT_FALSE(Decode(s));
  EXPECT_EQ(count, 0);
  s.Text().pText = "A";
  Font().ofXSize = 0;
  EXPECT_FALSE(Decode(s));
  EXPECT_TRUE(starts.empty());
}

TEST_F(StrokeTextTest, TooManyStrokesForTheBufferFailEmpty) {
  TVectSymbol s = Text("BBBB");
  TConstFPoints small(10);
  hasHoles = false;
  EXPECT_FALSE(SD::TVectSymbolToPolygons_PolyLines(s, uInch, small, flags, starts, count, hasHoles, false, false,
                                                   &cam, &step, &layer, true, 0));
  EXPECT_TRUE(starts.empty());
  EXPECT_EQ(count, 0);
}

// ---------------------------------------------------------------- TrueType

class TrueTypeTextTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectFontManager> fonts;
  lumitra::TServiceRef<TVectShapeDecoder> decoder;
  TConstFPoints& pts = SharedFPoints();
  TDynIslandHoles flags;
  TDynIntegers starts;
  int32_t count = 0;
  bool hasHoles = false;

  TVectSymbol Outline(const std::string& aFont, const std::string& aText, double aHeight = 1.0,
                      TFPoint aAnchor = P(0, 0)) {
    TVectSymbol s;
    EXPECT_TRUE(fonts->CreateTextOutline_TVectSymbol(aFont, aAnchor, aHeight, aText, uMM, s));
    return s;
  }

  static TBox BoxOf(TVectSymbol& aSymbol) {
    TBox b;
    EXPECT_TRUE(TVectQueryer::GetMinMax_TVectSymbol(aSymbol, b.MinX, b.MinY, b.MaxX, b.MaxY, uMM, nullptr, nullptr,
                                                    nullptr));
    return b;
  }
};

TEST_F(TrueTypeTextTest, FontTestAndInstalledFonts) {
  EXPECT_TRUE(fonts->IsTrueTypeFont("Liberation Sans"));
  EXPECT_TRUE(fonts->IsTrueTypeFont("arial"));  // Liberation Sans stands in for it
  EXPECT_FALSE(fonts->IsTrueTypeFont("No Such Face h24"));
  EXPECT_FALSE(fonts->IsTrueTypeFont(""));
  EXPECT_TRUE(fonts->Exists("LIBERATION SANS"));
  EXPECT_FALSE(fonts->Exists("No Such Face h24"));
  const std::vector<std::string>& list = fonts->SupportedFonts();
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
  EXPECT_EQ(std::adjacent_find(list.begin(), list.end()), list.end());

  // Windows-1252 has no double-byte characters.
  EXPECT_FALSE(TVectFontManager::IsUniCodeLeadChar(0x81));
  EXPECT_EQ(TVectFontManager::GetLetterNum("O\xE9!"), 3);
  EXPECT_EQ(TVectFontManager::UniCodeToString(0x4142), "B");
}

TEST_F(TrueTypeTextTest, LetterOIsAnIslandWithAHole) {
  TVectSymbol s = Outline("Arial", "O");
  EXPECT_EQ(s.srSymbTp, stSymbolGroup);
  ASSERT_TRUE(s.srName.has_value());
  EXPECT_EQ(*s.srName, "ttf_O");
  ASSERT_EQ(s.Group().SymbolGrp.Count(), 1u);
  const TVectSymbol& surface = *s.Group().SymbolGrp.head();
  EXPECT_EQ(surface.srSymbTp, stIslandHoleSurface);
  ASSERT_EQ(surface.Group().SymbolGrp.Count(), 2u);
  const TVectSymbol& outer = *surface.Group().SymbolGrp.head();
  const TVectSymbol& inner = *surface.Group().SymbolGrp.tail();
  EXPECT_EQ(outer.srSymbTp, stMixPolygon);
  EXPECT_EQ(outer.srIslandHole, ihIsland);
  EXPECT_EQ(inner.srIslandHole, ihHole);

  // The quadratic pieces of the font came in as the cubics that draw the
  // same curve: both control points lead back to one quadratic control
  // point.
  int curves = 0;
  for (const TVectSymbol* c : {&outer, &inner})
    for (const TLineCurve& item : c->MixList().MixPoly) {
      if (item.lLineType != ltBzCurve) continue;
      ++curves;
      const lumitra::TLcBzCurve& b = item.BzCurve();
      EXPECT_NEAR(b.lXY1.X + 1.5 * (b.lCP1.X - b.lXY1.X), b.lXY2.X + 1.5 * (b.lCP2.X - b.lXY2.X), 1e-9);
      EXPECT_NEAR(b.lXY1.Y + 1.5 * (b.lCP1.Y - b.lXY1.Y), b.lXY2.Y + 1.5 * (b.lCP2.Y - b.lXY2.Y), 1e-9);
    }
  EXPECT_GT(curves, 4);

  // Decoded: one keyholed island.
  hasHoles = false;
  ASSERT_TRUE(SD::TVectSymbolToPolygons_PolyLines(s, uMM, pts, flags, starts, count, hasHoles, false, false, nullptr,
                                                  nullptr, nullptr, true, 0));
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(flags[0], ihIsland);
}

TEST_F(TrueTypeTextTest, HeightScalesTheGlyphsOnTheBaseline) {
  TVectSymbol h1 = Outline("Arial", "H", 1.0, P(10, 20));
  TVectSymbol h3 = Outline("Arial", "H", 3.0, P(10, 20));
  const TBox b1 = BoxOf(h1);
  const TBox b3 = BoxOf(h3);
  // "H" stands on the baseline; a capital is close to the requested height.
  EXPECT_NEAR(b1.MinY, 20.0, 1e-9);
  EXPECT_NEAR(b3.MinY, 20.0, 1e-9);
  EXPECT_GT(b1.MaxY - b1.MinY, 0.85);
  EXPECT_LT(b1.MaxY - b1.MinY, 1.0);
  EXPECT_NEAR((b3.MaxY - b3.MinY) / (b1.MaxY - b1.MinY), 3.0, 1e-9);
  EXPECT_NEAR((b3.MaxX - b3.MinX) / (b1.MaxX - b1.MinX), 3.0, 1e-9);
  EXPECT_GE(b1.MinX, 10.0);
  EXPECT_LT(b1.MinX, 10.2);
}

TEST_F(TrueTypeTextTest, CharacterCellsAndSpacing) {
  TVectSymbol hh = Outline("Arial", "HH", 6.0);
  ASSERT_EQ(hh.Group().SymbolGrp.Count(), 2u);
  TBox first = BoxOf(*hh.Group().SymbolGrp.head());
  TBox second = BoxOf(*hh.Group().SymbolGrp.tail());
  const double step = second.MinX - first.MinX;
  EXPECT_GT(step, first.MaxX - first.MinX);
  EXPECT_NEAR(second.MaxX - second.MinX, first.MaxX - first.MinX, 1e-9);

  // The extra spacing is a fraction of the 600-unit size, rounded to whole
  // units: from 3 to 63 units moves the second "H" by 60 units of 6 / 600.
  fonts->SetFontSpaceRatio(0.105);
  TVectSymbol wide = Outline("Arial", "HH", 6.0);
  fonts->SetFontSpaceRatio(0.005);
  const TBox wideSecond = BoxOf(*wide.Group().SymbolGrp.tail());
  EXPECT_NEAR(wideSecond.MinX - second.MinX, 60 * 6.0 / 600, 1e-9);

  // A blank has no outline but its cell: "H H" has two surfaces, the second
  // further on than in "HH".
  TVectSymbol spaced = Outline("Arial", "H H", 6.0);
  ASSERT_EQ(spaced.Group().SymbolGrp.Count(), 2u);
  EXPECT_GT(BoxOf(*spaced.Group().SymbolGrp.tail()).MinX, second.MinX + 0.5);
}

TEST_F(TrueTypeTextTest, BytesAreLookedUpAsWindows1252) {
  // 0x80 is the euro sign; 0x81 is unassigned and the font has no glyph for
  // it, so it draws the font's missing-glyph box.
  TVectSymbol euro = Outline("Arial", "\x80");
  TVectSymbol missing = Outline("Arial", "\x81");
  TVectSymbol missing2 = Outline("Arial", "\x8D");
  ASSERT_EQ(euro.Group().SymbolGrp.Count(), 1u);
  ASSERT_EQ(missing.Group().SymbolGrp.Count(), 1u);
  const TBox e = BoxOf(euro);
  const TBox m = BoxOf(missing);
  const TBox m2 = BoxOf(missing2);
  EXPECT_NEAR(m.MaxX, m2.MaxX, 1e-12);
  EXPECT_NEAR(m.MaxY, m2.MaxY, 1e-12);
  EXPECT_GT(std::abs(e.MaxX - m.MaxX) + std::abs(e.MaxY - m.MaxY) + std::abs(e.MinY - m.MinY), 0.01);
}

TEST_F(TrueTypeTextTest, UnknownFaceFallsBackToArialButNotWhenPacked) {
  TVectSymbol arial = Outline("Arial", "R");
  TVectSymbol unknown = Outline("No Such Face h24", "R");
  EXPECT_EQ(*unknown.srName, "ttf_R");
  const TBox a = BoxOf(arial);
  const TBox u = BoxOf(unknown);
  EXPECT_DOUBLE_EQ(a.MinX, u.MinX);
  EXPECT_DOUBLE_EQ(a.MaxY, u.MaxY);
  // A listed Korean face that is not installed is Arial too, with Arial's
  // island rule.
  if (!fonts->IsTrueTypeFont("Gulim")) {
    TVectSymbol korean = Outline("Gulim", "R");
    EXPECT_EQ(korean.Group().SymbolGrp.head()->Group().SymbolGrp.tail()->srIslandHole, ihHole);
  }

  EXPECT_FALSE(fonts->CreateTextOutline_TConstFPoints("No Such Face h24", P(0, 0), 1.0, "R", uMM, pts, flags, starts,
                                                      count, hasHoles));
  EXPECT_TRUE(starts.empty());
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(fonts->CreateTextOutline_TConstFPoints("Liberation Sans", P(0, 0), 1.0, "R", uMM, pts, flags, starts,
                                                     count, hasHoles));
  EXPECT_EQ(starts.size(), 1u);

  // An empty text or a height that is no number builds nothing and leaves
  // the symbol alone.
  TVectSymbol keep;
  VM::Create_TVectSymbol(keep, "keep", stRect, 0);
  EXPECT_FALSE(fonts->CreateTextOutline_TVectSymbol("Arial", P(0, 0), 1.0, "", uMM, keep));
  EXPECT_FALSE(fonts->CreateTextOutline_TVectSymbol("Arial", P(0, 0), std::nan(""), "R", uMM, keep));
  EXPECT_EQ(keep.srSymbTp, stRect);
}

TEST_F(TrueTypeTextTest, ContourRuleSwitchesByFaceName) {
  struct TCase {
    const char* Name;
    bool DoubleByte;
    bool SingleByte;
  };
  for (const TCase& c : {TCase{"Arial", false, false}, TCase{"SimSun", true, false}, TCase{"@nsimsun", true, false},
                         TCase{"gulimche", true, true}, TCase{"@Dotum", true, true}, TCase{"Batang2", false, false}}) {
    bool dbcs = !c.DoubleByte;
    bool sbcs = !c.SingleByte;
    TVectFontManager::GetContourRuleSwitches(c.Name, dbcs, sbcs);
    EXPECT_EQ(dbcs, c.DoubleByte) << c.Name;
    EXPECT_EQ(sbcs, c.SingleByte) << c.Name;
  }
}

TEST_F(TrueTypeTextTest, DecoderTurnsTheTextAboutItsAnchor) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, "t", stText, 0);
  s.Text().pText = "$$L";  // TrueType texts keep their "$$" fields
  s.Text().pFontName = "";  // no face named: Arial
  s.Text().txFontSource = fsTrueTypeFont;
  s.Text().chrHeight = 2.0;
  s.Text().txAnchorXY = P(5, -1);
  hasHoles = true;
  ASSERT_TRUE(SD::TVectSymbolToPolygons_PolyLines(s, uMM, pts, flags, starts, count, hasHoles, false, false, nullptr,
                                                  nullptr, nullptr, true, 0));
  EXPECT_FALSE(hasHoles);
  const TDynIntegers flatStarts = starts;
  const std::vector<TFPoint> flat(pts.data(), pts.data() + count);
  EXPECT_GE(flatStarts.size(), 3u);  // "$" (one or more rings), "$", "L"

  s.srDeg = 90;
  ASSERT_TRUE(SD::TVectSymbolToPolygons_PolyLines(s, uMM, pts, flags, starts, count, hasHoles, false, false, nullptr,
                                                  nullptr, nullptr, true, 0));
  EXPECT_EQ(starts, flatStarts);
  ASSERT_EQ(static_cast<std::size_t>(count), flat.size());
  for (std::size_t i = 0; i < flat.size(); ++i) {
    EXPECT_NEAR(pts[static_cast<std::ptrdiff_t>(i)].X, 5 - (flat[i].Y + 1), 1e-9);
    EXPECT_NEAR(pts[static_cast<std::ptrdiff_t>(i)].Y, -1 + (flat[i].X - 5), 1e-9);
  }

  // The box query measures the outline: the box of the decoded glyphs, no
  // margin around them.
  TBox b;
  s.srDeg = 0;
  ASSERT_TRUE(TVectQueryer::GetMinMax_TVectSymbol(s, b.MinX, b.MinY, b.MaxX, b.MaxY, uMM, nullptr, nullptr, nullptr));
  TBox want;
  for (const TFPoint& p : flat) want.Add(p);
  EXPECT_NEAR(b.MinX, want.MinX, 1e-9);
  EXPECT_NEAR(b.MinY, want.MinY, 1e-9);
  EXPECT_NEAR(b.MaxX, want.MaxX, 1e-9);
  EXPECT_NEAR(b.MaxY, want.MaxY, 1e-9);
  EXPECT_GT(b.MaxX - b.MinX, 3.0);  // three glyphs of about 1.5, less their side bearings
}

}  // namespace

// fontconfig and FreeType are loaded by the first font looked up or opened.
// Without fontconfig no name is a TrueType face and no font is listed;
// without FreeType a face is found but no text outline made. Either way the
// answer is a refusal, not a crash, and the library pointed back works.
TEST(TrueTypeLibraryTest, AMissingFontLibraryRefusesTextsUntilItIsBack) {
  struct TCase {
    const char* Library;
    bool FacesFound;  // fontconfig still answers
  };
  for (const TCase& c : {TCase{LUMITRA_FONTCONFIG_LIBRARY, false}, TCase{LUMITRA_FREETYPE_LIBRARY, true}}) {
    SCOPED_TRACE(c.Library);
    // Each service instance has a font system of its own, made on first use.
    ASSERT_EQ(TVectFontManager::Instance(), nullptr);
    lumitra::SetSharedLibraryFile(c.Library, "liblumitra-no-such-library.so.0");
    {
      lumitra::TServiceRef<TVectFontManager> fonts;
      EXPECT_EQ(fonts->IsTrueTypeFont("Arial"), c.FacesFound);
      EXPECT_EQ(fonts->SupportedFonts().empty(), !c.FacesFound);
      TVectSymbol s;
      EXPECT_FALSE(fonts->CreateTextOutline_TVectSymbol("Arial", P(0, 0), 1.0, "O", uMM, s));
      EXPECT_FALSE(lumitra::SharedLibraryLoaded(c.Library));
    }
    lumitra::SetSharedLibraryFile(c.Library, "");
    {
      lumitra::TServiceRef<TVectFontManager> fonts;
      EXPECT_TRUE(fonts->IsTrueTypeFont("Arial"));
      TVectSymbol s;
      ASSERT_TRUE(fonts->CreateTextOutline_TVectSymbol("Arial", P(0, 0), 1.0, "O", uMM, s));
      EXPECT_EQ(s.Group().SymbolGrp.Count(), 1u);
      EXPECT_TRUE(lumitra::SharedLibraryLoaded(LUMITRA_FREETYPE_LIBRARY));
    }
  }
}
