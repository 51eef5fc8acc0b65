/*
 * Checks the built-in stroke font. The raw stroke table must stay inside a fixed glyph frame, and
 * the manager must turn it into a 256-slot font in the requested unit. Adding that font to a job
 * must relink every text and bar code to its font by name, ignoring case, and symbol-layer
 * references must resolve by name the same way. Each test builds a default-constructed job in
 * place and gets the manager from a service reference held by the fixture. The round-or-square
 * stroke choice is shared manager state, so the millimetre test sets it back to round lines before
 * it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "VectDefaultFont.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

using VM = TVectManager;
using VQ = TVectQueryer;

// Every inch value in the assertions is scaled by this factor. The millimetre checks compare with
// DOUBLE_EQ, so it has to equal the manager's own conversion exactly.
constexpr double MmPerInch = 25.3998;

// Builds a one-character text that names an ODB font. The name is passed exactly as given,
// capitals included, so the relinking test can see which font each text ends up pointing at.
TVectSymbol OdbText(const std::string& aFont) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, "t", stText, 0);
  s.Text().pText = "A";
  s.Text().pFontName = aFont;
  s.Text().txFontSource = fsOdbFont;
  return s;
}

// Holds only the manager. Nothing here resets its settings, so a test that changes one has to
// restore it itself.
class VectFontsTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectManager> FManager;
};

TEST_F(VectFontsTest, TheStrokeTableKeepsToTheGlyphFrame) {
  const auto strokes = lumitra::DefaultFontStrokes();
  ASSERT_GT(strokes.size(), 250u);
  // Starting at 32 (space) lets the first stroke belong to any printable character. The final
  // check that last equals 126 proves that '~' has strokes.
  int last = 32;
  for (const lumitra::TDefaultFontStroke& st : strokes) {
    const int code = static_cast<unsigned char>(st.Character);
    EXPECT_GE(code, last) << "grouped in character order";
    EXPECT_GE(code, 33);
    EXPECT_LE(code, 126);
    last = code;
    for (double x : {st.SX, st.EX}) {
      // The 1e-12 slack lets a frame-edge value that is stored as a slightly inexact double still
      // pass.
      EXPECT_GE(x, -0.1 - 1e-12);
      EXPECT_LE(x, 0.1 + 1e-12);
    }
    for (double y : {st.SY, st.EY}) {
      EXPECT_GE(y, -0.15 - 1e-12);
      EXPECT_LE(y, 0.2 + 1e-12);
    }
    // Each coordinate divided by 0.025 must come out whole. For example, 0.175 / 0.025 = 7 passes,
    // while 0.18 would give 7.2 and fail.
    for (double v : {st.SX, st.SY, st.EX, st.EY}) EXPECT_NEAR(v / 0.025, std::round(v / 0.025), 1e-9) << st.Character;
    EXPECT_EQ(st.Width, 0.012);
    EXPECT_EQ(st.Polarity, 'P');
  }
  EXPECT_EQ(last, 126);
}

TEST_F(VectFontsTest, DefaultFontInMillimetres) {
  TOdbCamFont font;
  font.ofFontName = "old";
  font.ofCharacters.resize(3);
  // The font starts with a stale name and 3 slots; the call overwrites both rather than appending,
  // leaving exactly 256 slots.
  FManager->GetDefaultFont(font, uMM);
  EXPECT_EQ(font.ofFontName, "Default");
  EXPECT_DOUBLE_EQ(font.ofXSize, 0.302 * MmPerInch);
  EXPECT_DOUBLE_EQ(font.ofYSize, 0.302 * MmPerInch);
  EXPECT_EQ(font.ofOffset, 0.0);
  ASSERT_EQ(font.ofCharacters.size(), 256u);
  // Space, DEL and codes above 126 stay empty; only 33 to 126 carry glyphs.
  EXPECT_EQ(font.ofCharacters[32].srSymbTp, stNone);
  EXPECT_EQ(font.ofCharacters[200].srSymbTp, stNone);
  EXPECT_EQ(font.ofCharacters[127].srSymbTp, stNone);

  std::size_t strokes = 0;
  for (int c = 33; c <= 126; ++c) {
    const TVectSymbol& glyph = font.ofCharacters[static_cast<std::size_t>(c)];
    ASSERT_EQ(glyph.srSymbTp, stSymbolGroup) << c;
    EXPECT_EQ(glyph.srName, std::string(1, static_cast<char>(c)));
    // Summing the members of every glyph and comparing the total with the table size proves that
    // each table stroke becomes exactly one line, with none dropped or doubled.
    strokes += glyph.Group().SymbolGrp.Count();
    for (const TVectSymbol& s : glyph.Group().SymbolGrp) {
      EXPECT_EQ(s.srSymbTp, stRndLine);
      EXPECT_DOUBLE_EQ(s.srLineWidth, 0.012 * MmPerInch);
      EXPECT_EQ(s.srIslandHole, ihIsland);
    }
  }
  EXPECT_EQ(strokes, lumitra::DefaultFontStrokes().size());

  // "!" is a bar from the reference line to the top and a dot on the baseline.
  const TVectSymbol& bang = font.ofCharacters['!'];
  ASSERT_EQ(bang.Group().SymbolGrp.Count(), 2u);
  // Group members form a linked list: head() is the first stroke in table order and next walks on
  // to the following one.
  const TVectSymbol& bar = *bang.Group().SymbolGrp.head();
  EXPECT_NEAR(bar.Line().lineSXY.Y, 0.0, 1e-12);
  EXPECT_NEAR(bar.Line().lineEXY.Y, 0.2 * MmPerInch, 1e-12);
  const TVectSymbol& dot = *bar.next;
  EXPECT_NEAR(dot.Line().lineSXY.Y, -0.1 * MmPerInch, 1e-12);
  EXPECT_NEAR(dot.Line().lineEXY.Y, -0.1 * MmPerInch, 1e-12);

  // The font box: the strokes' span grown by half the stroke width.
  const double h = 0.006 * MmPerInch;
  EXPECT_NEAR(font.ofMinMax.Left, -0.1 * MmPerInch - h, 1e-9);
  EXPECT_NEAR(font.ofMinMax.Right, 0.1 * MmPerInch + h, 1e-9);
  EXPECT_NEAR(font.ofMinMax.Bottom, -0.15 * MmPerInch - h, 1e-9);
  EXPECT_NEAR(font.ofMinMax.Top, 0.2 * MmPerInch + h, 1e-9);

  // With round lines switched off, the next build uses square lines. Asking for inches also brings
  // the sizes back to the raw 0.302.
  FManager->SetDefaultFontInRndLine(false);
  FManager->GetDefaultFont(font, uInch);
  EXPECT_EQ(font.ofCharacters['A'].Group().SymbolGrp.head()->srSymbTp, stSqrLine);
  EXPECT_DOUBLE_EQ(font.ofXSize, 0.302);
  // Restores the shared setting; otherwise later tests in the same process would get square-line
  // fonts.
  FManager->SetDefaultFontInRndLine(true);
}

TEST_F(VectFontsTest, AddingTheFontRelinksEveryText) {
  TVectCam cam;
  cam.CamFonts.emplace_back().ofFontName = "standard";
  TVectStep& step = cam.CamSteps.emplace_back();
  TVectLayer& lyr = step.StepLayers.emplace_back();
  lyr.LyrVectSymbols.push_back(OdbText("default"));
  lyr.LyrVectSymbols.push_back(OdbText("STANDARD"));
  TVectSymbol ttf = OdbText("Default");
  ttf.Text().txFontSource = fsTrueTypeFont;
  lyr.LyrVectSymbols.push_back(ttf);
  TVectSymbol group;
  VM::Create_TVectSymbol(group, "g", stSymbolGroup, 0);
  VM::Add_TVectSymbolList(group.Group().SymbolGrp, OdbText("Default"));
  lyr.LyrVectSymbols.push_back(group);
  TVectSymbol bar;
  VM::Create_TVectSymbol(bar, "b", stBarCode, 0);
  bar.BarCode().PBrFontName = "Standard";
  step.StepSymbolLayers.emplace_back().LyrVectSymbols.push_back(bar);
  // Links are set before the add, so the later checks show that pointers into the old array were
  // rewritten rather than being set for the first time.
  VM::Update_FontPointer_TVectCam(cam);
  EXPECT_EQ(lyr.LyrVectSymbols[1].Text().pOdbFont, &cam.CamFonts[0]);

  // Growing CamFonts can reallocate it and move the existing 'standard' font. Every text and bar
  // code pointer must therefore be relinked, including those inside groups and symbol layers.
  FManager->AddDefaultFont(cam, uInch);
  ASSERT_EQ(cam.CamFonts.size(), 2u);
  EXPECT_EQ(cam.CamFonts[1].ofFontName, "Default");
  EXPECT_EQ(lyr.LyrVectSymbols[0].Text().pOdbFont, &cam.CamFonts[1]);
  EXPECT_EQ(lyr.LyrVectSymbols[1].Text().pOdbFont, &cam.CamFonts[0]);  // moved with the array
  EXPECT_EQ(lyr.LyrVectSymbols[2].Text().pOdbFont, nullptr);           // TrueType: no font link
  EXPECT_EQ(lyr.LyrVectSymbols[3].Group().SymbolGrp.head()->Text().pOdbFont, &cam.CamFonts[1]);
  EXPECT_EQ(step.StepSymbolLayers[0].LyrVectSymbols[0].BarCode().pBrOdbFont, &cam.CamFonts[0]);

  // A job that has the font, whatever its capitals, gets no second one.
  FManager->AddDefaultFont(cam, uMM);
  EXPECT_EQ(cam.CamFonts.size(), 2u);
  cam.CamFonts[1].ofFontName = "DEFAULT";
  FManager->AddDefaultFont(cam, uInch);
  EXPECT_EQ(cam.CamFonts.size(), 2u);

  TOdbCamFont* found = nullptr;
  // Matching ignores case ('default' finds 'DEFAULT'). A miss resets the out pointer to null, so
  // callers need not clear it first.
  EXPECT_TRUE(VM::AssignPOdbFont(cam, "default", found));
  EXPECT_EQ(found, &cam.CamFonts[1]);
  EXPECT_FALSE(VM::AssignPOdbFont(cam, "none", found));
  EXPECT_EQ(found, nullptr);

  TVectCam fresh;
  fresh.CamName = "x";
  // Replaces the name the caller set and seeds the job with exactly one font, the default one.
  FManager->Initial_TVectCam(fresh, uInch);
  EXPECT_EQ(fresh.CamName, "QuillmarkCam");
  ASSERT_EQ(fresh.CamFonts.size(), 1u);
  EXPECT_EQ(fresh.CamFonts[0].ofFontName, "Default");
}

// Matching ignores case. The index is the position in CamSymbolLayers, and the stale 7 is replaced
// whether or not a name matches.
TEST_F(VectFontsTest, SymbolLayerReferencesLinkByName) {
  TVectCam cam;
  cam.CamSymbolLayers.emplace_back().LyrName = "Logo";
  cam.CamSymbolLayers.emplace_back().LyrName = "pad";
  TVectLayer& lyr = cam.CamSteps.emplace_back().StepLayers.emplace_back();
  for (const char* name : {"LOGO", "Pad", "nothing"}) {
    TVectSymbol s;
    VM::Create_TVectSymbol(s, name, stOutSymbolLayer, 0);
    s.OutSymbolLayer().OutSymbolLayerIndex = 7;
    lyr.LyrVectSymbols.push_back(s);
  }
  // An empty name never matches, even when the layer-list pointer was already set; the update
  // clears both fields.
  TVectSymbol unnamed;
  VM::Create_TVectSymbol(unnamed, "", stOutSymbolLayer, 0);
  unnamed.OutSymbolLayer().pOutSymbolLayers = &cam.CamSymbolLayers;
  lyr.LyrVectSymbols.push_back(unnamed);

  VM::Update_OutSymbolLayer_TVectCam(cam);
  const auto& t = lyr.LyrVectSymbols;
  // 'LOGO' resolves to 'Logo' at 0, 'Pad' to 'pad' at 1, and 'nothing' to -1 with a null list
  // pointer.
  EXPECT_EQ(t[0].OutSymbolLayer().OutSymbolLayerIndex, 0);
  EXPECT_EQ(t[0].OutSymbolLayer().pOutSymbolLayers, &cam.CamSymbolLayers);
  EXPECT_EQ(t[1].OutSymbolLayer().OutSymbolLayerIndex, 1);
  EXPECT_EQ(t[2].OutSymbolLayer().OutSymbolLayerIndex, -1);
  EXPECT_EQ(t[2].OutSymbolLayer().pOutSymbolLayers, nullptr);
  EXPECT_EQ(t[3].OutSymbolLayer().OutSymbolLayerIndex, -1);
  EXPECT_EQ(t[3].OutSymbolLayer().pOutSymbolLayers, nullptr);
}

}  // namespace
