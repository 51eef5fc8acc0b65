#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "M2dGVariable.h"
#include "ServiceFrame.h"
#include "UserInteraction.h"
#include "VectBarCodeGeometry.h"
#include "VectBarCodeManager.h"
#include "VectManager.h"
#include "VectShapeDecoder.h"

namespace {

using SD = TVectShapeDecoder;

constexpr double q = 0.008;  // the narrow width in inch

// A stroke font whose every glyph from '!' on is one round stroke from
// (0, 0) to (0, 1), 0.012 wide, in a 1 x 1 box; "H" draws a hole stroke.
TOdbCamFont StickFont(const std::string& aName) {
  TOdbCamFont f;
  f.ofFontName = aName;
  f.ofXSize = 1.0;
  f.ofYSize = 1.0;
  f.ofCharacters.resize(256);
  for (int c = '!'; c < 128; ++c) {
    TVectSymbol& g = f.ofCharacters[static_cast<std::size_t>(c)];
    TVectManager::Create_TVectSymbol(g, "", stSymbolGroup, 0);
    TVectSymbol stroke;
    TVectManager::Create_TVectSymbol(stroke, "", stRndLine, 0);
    stroke.Line().lineSXY = TFPoint{0.0, 0.0};
    stroke.Line().lineEXY = TFPoint{0.0, 1.0};
    stroke.srLineWidth = 0.012;
    stroke.srIslandHole = c == 'H' ? ihHole : ihIsland;
    g.Group().SymbolGrp.Add(stroke);
    g.srMinMax = TFRect{0.0, 1.0, 0.0, 0.0};
  }
  return f;
}

TVectSymbol BarCode(const std::string& text, TBarCodeType type, const std::string& font = "Missing") {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, "", stBarCode, 0);
  lumitra::TSymbBarCode& b = s.BarCode();
  b.PBrAdditionText = text;
  b.PBrFontName = font;
  b.brCodeType = type;
  b.brHeight = 0.3;
  b.brAnchorXY = TFPoint{1.0, 2.0};
  return s;
}

class BarCodeGeometryTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectShapeDecoder> decoder;
  TConstFPoints& pts = SharedFPoints();
  TDynIslandHoles flags;
  TDynIntegers starts;
  int32_t count = -1;
  bool hasHoles = false;
  TVectCam cam;

  void SetUp() override {
    cam.CamName = "job1";
    cam.CamFonts.push_back(StickFont("Stick"));
    lumitra::SetUserInteractionLog([](const std::string&) {});
  }
  void TearDown() override { lumitra::SetUserInteractionLog(nullptr); }

  bool Decode(TVectSymbol& s, bool aDynamic = true, bool aUnite = false) {
    hasHoles = false;
    return SD::TVectSymbolToPolygons_PolyLines(s, uInch, pts, flags, starts, count, hasHoles, false, aUnite, &cam,
                                               nullptr, nullptr, aDynamic, 0);
  }
  std::vector<TFPoint> Ring(std::size_t i) const {
    const int32_t from = std::abs(starts[i]);
    const int32_t to = i + 1 < starts.size() ? std::abs(starts[i + 1]) : count;
    return std::vector<TFPoint>(pts.data() + from, pts.data() + to);
  }
  // The bars (four-point polygons standing on the anchor line) by their x.
  struct TBar {
    double Left, Right, Top;
  };
  std::vector<TBar> Bars(double y0) const {
    std::vector<TBar> bars;
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const std::vector<TFPoint> r = Ring(i);
      if (r.size() != 4 || std::fabs(r[0].Y - y0) > 1e-9) continue;
      bars.push_back({r[0].X, r[1].X, r[2].Y});
    }
    return bars;
  }
  // Which of n modules from x0 a bar covers.
  std::string Coverage(const std::vector<TBar>& bars, double x0, int n) const {
    std::string out;
    for (int m = 0; m < n; ++m) {
      const double x = x0 + (m + 0.5) * q;
      bool on = false;
      for (const TBar& b : bars) on = on || (x > b.Left && x < b.Right);
      out += on ? '1' : '0';
    }
    return out;
  }
};

TEST_F(BarCodeGeometryTest, Code39BarsAfterTheQuietZoneWithWiderCharacterGaps) {
  TVectSymbol s = BarCode("A", bcCode39);
  ASSERT_TRUE(Decode(s));
  const std::vector<TBar> bars = Bars(2.0);
  ASSERT_EQ(bars.size(), 15u);
  EXPECT_EQ(starts.size(), 15u) << "no font: bars only";
  EXPECT_TRUE(std::all_of(flags.begin(), flags.end(), [](TIslandHole f) { return f == ihIsland; }));
  EXPECT_NEAR(bars[0].Left, 1.0 + 10 * q, 1e-12);
  EXPECT_NEAR(bars[0].Top, 2.3, 1e-12);
  // The decoder draws wide elements three narrow widths wide: "*" is 15 q,
  // the gap after it one narrow space and one more q.
  EXPECT_NEAR(bars[5].Left, 1.0 + 10 * q + 15 * q + 2 * q, 1e-12);
  EXPECT_NEAR(bars[14].Right, 1.0 + 10 * q + 45 * q + 4 * q, 1e-12);
  // Only the inter-character gaps widen.
  EXPECT_NEAR(bars[1].Left - bars[0].Right, 3 * q, 1e-12);
}

TEST_F(BarCodeGeometryTest, EanBarsAreThePublishedPatternInWholeModules) {
  TVectSymbol s = BarCode("5901234123457", bcCodeEAN13);
  ASSERT_TRUE(Decode(s));
  const std::vector<TBar> bars = Bars(2.0);
  EXPECT_EQ(bars.size(), 30u);
  const std::string expected =
      "101" "0001011" "0100111" "0110011" "0010011" "0111101" "0011101" "01010"
      "1100110" "1101100" "1000010" "1011100" "1001110" "1000100" "101";
  EXPECT_EQ(Coverage(bars, 1.0 + 10 * q, 95), expected);
  EXPECT_NEAR(bars.back().Right, 1.0 + 105 * q, 1e-12);
}

// The published UPC-A character codes in modules (1 = bar): L-codes on the
// left of the centre guard, R-codes on the right.
const char* const UpcL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                              "0110001", "0101111", "0111011", "0110111", "0001011"};
const char* const UpcR[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                              "1001110", "1010000", "1000100", "1001000", "1110100"};

// The 95 modules of a UPC-A symbol of twelve digits.
std::string UpcAModules(const std::string& aDigits) {
  std::string out = "101";
  for (std::size_t i = 0; i < 6; ++i) out += UpcL[aDigits[i] - '0'];
  out += "01010";
  for (std::size_t i = 6; i < 12; ++i) out += UpcR[aDigits[i] - '0'];
  return out + "101";
}

// With the check option a short text gets its check digit appended and a
// full-length one must carry the right one; a wrong one or a text too long
// draws no bars.
TEST_F(BarCodeGeometryTest, UpcABarsCarryTheirCheckDigit) {
  struct TCase {
    const char* Text;
    bool Check;
    const char* Drawn;  // the twelve digits the bars must say; nullptr: no bars
  };
  const TCase cases[] = {
      {"03600029145", true, "036000291452"},
      {"036000291452", true, "036000291452"},
      {"036000291457", true, nullptr},
      {"3600029145", true, "036000291452"},
      {"01234567890", true, "012345678905"},
      {"012345678905", false, "012345678905"},
      {"036000291457", false, "036000291457"},
      {"12345", false, "000000012345"},
      {"0360002914521", false, nullptr},
      {"0360002914521", true, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TVectSymbol s = BarCode(c.Text, bcCodeUPC_A);
    if (c.Check) s.BarCode().brOptions.Include(boHasChecksum);
    const bool drawn = Decode(s);
    if (!c.Drawn) {
      EXPECT_FALSE(drawn);
      EXPECT_TRUE(Bars(2.0).empty());
      continue;
    }
    ASSERT_TRUE(drawn);
    const std::vector<TBar> bars = Bars(2.0);
    EXPECT_EQ(bars.size(), 30u);
    EXPECT_EQ(Coverage(bars, 1.0 + 10 * q, 95), UpcAModules(c.Drawn));
    EXPECT_NEAR(bars.back().Right, 1.0 + 105 * q, 1e-12);
  }
}

TEST_F(BarCodeGeometryTest, PostnetShortBarsAreShort) {
  TVectSymbol s = BarCode("1", bcCodePostNet);
  ASSERT_TRUE(Decode(s));
  const std::vector<TBar> bars = Bars(2.0);
  ASSERT_EQ(bars.size(), 7u);
  // Frame bar, three short, two full, frame bar.
  const double full = 2.3;
  const double shortTop = 2.0 + lumitra::ShortBarHeightRatio * 0.3;
  const double tops[7] = {full, shortTop, shortTop, shortTop, full, full, full};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(bars[static_cast<std::size_t>(i)].Top, tops[i], 1e-12) << i;
}

TEST_F(BarCodeGeometryTest, ReadableTextBelowOrAboveTheBars) {
  TVectSymbol s = BarCode("AB", bcCode39, "Stick");
  s.BarCode().pBrOdbFont = &cam.CamFonts[0];
  ASSERT_TRUE(Decode(s));
  const std::size_t nBars = Bars(2.0).size();
  ASSERT_EQ(starts.size(), nBars + 2) << "one stroke per character";
  const double H = 0.3;
  double textMinY = 1e300, textMaxY = -1e300, textMinX = 1e300, textMaxX = -1e300;
  for (std::size_t i = nBars; i < starts.size(); ++i)
    for (const TFPoint& p : Ring(i)) {
      textMinY = std::min(textMinY, p.Y);
      textMaxY = std::max(textMaxY, p.Y);
      textMinX = std::min(textMinX, p.X);
      textMaxX = std::max(textMaxX, p.X);
    }
  EXPECT_LT(textMaxY, 2.0);
  // The glyph stroke fills the character height less one stroke unit.
  EXPECT_NEAR(textMaxY - textMinY, H / 3 - 0.012 + 0.012 * 0.83333, 1e-3);
  // Two characters, advance H / 3, centred on the bars (with the offset
  // brHeight / 20 + q).
  const double barsWidth = (4 * 15 + 3 * 2) * q;
  const double blockLeft = 1.0 + 10 * q + barsWidth / 2 - H / 3 + (H / 20 + q);
  EXPECT_NEAR(textMinX, blockLeft, 0.01);
  EXPECT_NEAR(textMaxX - textMinX, H / 3 + 0.012 * 0.83333, 1e-3);

  // On top: a gap of brHeight / 6 above the bars.
  s.BarCode().brOptions.Include(boAdditionTextOnTop);
  ASSERT_TRUE(Decode(s));
  textMinY = 1e300;
  for (std::size_t i = nBars; i < starts.size(); ++i)
    for (const TFPoint& p : Ring(i)) textMinY = std::min(textMinY, p.Y);
  EXPECT_NEAR(textMinY, 2.0 + H + H / 6, 2e-3);
}

TEST_F(BarCodeGeometryTest, AHoleStrokeRaisesTheHasHoleFlag) {
  TVectSymbol s = BarCode("HI", bcCode39, "Stick");
  s.BarCode().pBrOdbFont = &cam.CamFonts[0];
  ASSERT_TRUE(Decode(s));
  EXPECT_TRUE(hasHoles);
  const std::size_t nBars = Bars(2.0).size();
  EXPECT_EQ(flags[nBars], ihHole);
  EXPECT_LT(starts[nBars], 0);
  EXPECT_EQ(flags[nBars + 1], ihIsland);
}

TEST_F(BarCodeGeometryTest, NotNumericGivesTheTextWithoutBars) {
  TVectSymbol s = BarCode("12A", bcCodeEAN13, "Stick");
  s.BarCode().pBrOdbFont = &cam.CamFonts[0];
  std::vector<std::string> log;
  lumitra::SetUserInteractionLog([&](const std::string& line) { log.push_back(line); });
  ASSERT_TRUE(Decode(s));
  EXPECT_EQ(starts.size(), 3u) << "three characters, no bars";
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("bcCodeEAN13 muse be numeric!"), std::string::npos);
  // Without a font there is nothing at all.
  TVectSymbol bare = BarCode("12A", bcCodeEAN13);
  EXPECT_FALSE(Decode(bare));
  EXPECT_TRUE(starts.empty());
  EXPECT_EQ(count, 0);
}

TEST_F(BarCodeGeometryTest, DynamicFieldsAreEncodedAndPrintedExpanded) {
  TVectSymbol s = BarCode("$$job", bcCode39, "Stick");
  ASSERT_EQ(s.BarCode().pBrOdbFont, nullptr);
  ASSERT_TRUE(Decode(s, true));
  EXPECT_EQ(s.BarCode().pBrOdbFont, &cam.CamFonts[0]) << "a $$ text links its font by name";
  // "JOB1": six characters with start and stop, five bars each, and four
  // strokes.
  EXPECT_EQ(Bars(2.0).size(), 30u);
  EXPECT_EQ(starts.size(), 34u);

  // With the switch off the characters "$$job" themselves are encoded ("$"
  // is a Code 39 character, the lower-case letters are not) and printed.
  TVectSymbol raw = BarCode("$$job", bcCode39, "Stick");
  ASSERT_TRUE(Decode(raw, false));
  EXPECT_EQ(Bars(2.0).size(), 20u);
  EXPECT_EQ(starts.size(), 25u);
}

TEST_F(BarCodeGeometryTest, TurnedAboutTheAnchor) {
  TVectSymbol s = BarCode("A", bcCode39);
  s.srDeg = 90.0;
  ASSERT_TRUE(Decode(s));
  const std::vector<TFPoint> first = Ring(0);
  // (1 + 10 q, 2) turns to (1, 2 + 10 q); the bar then lies along -x.
  EXPECT_NEAR(first[0].X, 1.0, 1e-12);
  EXPECT_NEAR(first[0].Y, 2.0 + 10 * q, 1e-12);
  EXPECT_NEAR(first[2].X, 1.0 - 0.3, 1e-12);
}

TEST_F(BarCodeGeometryTest, EncoderFailuresReachTheCaller) {
  TVectSymbol s = BarCode("abc", bcCode93);
  EXPECT_THROW(Decode(s), lumitra::EBarCodeError);
  TVectSymbol noText = BarCode("", bcCode39);
  EXPECT_FALSE(Decode(noText));
  // Bars never overlap: a union keeps every one.
  TVectSymbol c = BarCode("A", bcCode39);
  ASSERT_TRUE(Decode(c, true, true));
  EXPECT_EQ(starts.size(), 15u);
}

}  // namespace
