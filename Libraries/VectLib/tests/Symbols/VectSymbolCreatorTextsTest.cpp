// Ready-made symbols: texts, bar codes, lines, the arrow and the logo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bitmap.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectSymbolCreator.h"

namespace {

using SC = TVectSymbolCreator;

// Copies the XY of each node in list order, walking the point list from head through next until
// null, so a test can compare a symbol's outline with a plain vector.
std::vector<TFPoint> Nodes(const TVectSymbol& s) {
  std::vector<TFPoint> v;
  for (const TVecPoint* p = s.PointList().Points.head(); p; p = p->next) v.push_back(p->XY);
  return v;
}

// The size check is an ASSERT, so a length mismatch ends the helper before any indexing. Each
// coordinate must then match within 1e-9, and the streamed index names the node that differs.
void ExpectPoints(const std::vector<TFPoint>& got, const std::vector<TFPoint>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].X, want[i].X, 1e-9) << i;
    EXPECT_NEAR(got[i].Y, want[i].Y, 1e-9) << i;
  }
}

// Each test gets a manager from Create in the member initializer and releases it in the
// destructor, so every test runs its own Create and Release pair.
struct VectSymbolCreatorTextsTest : ::testing::Test {
  TVectManager* Mgr = TVectManager::Create();
  ~VectSymbolCreatorTextsTest() override { TVectManager::Release(); }
};

// The first ODB text adds one font to the cam and links it: pOdbFont must be the address of
// CamFonts[0] and the font name is "Default". With an empty name argument the symbol is named
// "OdbTxt". With width 0.05 and height 0.1 the expected width factor is 0.5.
TEST_F(VectSymbolCreatorTextsTest, OdbTextAddsAndLinksTheDefaultFont) {
  TVectCam cam;
  TVectSymbol s;
  ASSERT_TRUE(SC::CreateOdbText(cam, s, "AB", "", 0.05, 0.1));
  ASSERT_EQ(cam.CamFonts.size(), 1u);
  EXPECT_EQ(s.srSymbTp, stText);
  EXPECT_EQ(s.srName, std::optional<std::string>("OdbTxt"));
  const lumitra::TSymbText& tx = s.Text();
  EXPECT_EQ(tx.pOdbFont, &cam.CamFonts[0]);
  EXPECT_EQ(tx.pFontName, std::optional<std::string>("Default"));
  EXPECT_EQ(tx.pText, std::optional<std::string>("AB"));
  EXPECT_EQ(tx.txFontSource, fsOdbFont);
  EXPECT_DOUBLE_EQ(tx.chrWFactor, 0.5);
  EXPECT_EQ(tx.txVersion, 1);
  EXPECT_LT(s.srMinMax.Left, s.srMinMax.Right);  // extents computed

  // A second text reuses the font.
  TVectSymbol t;
  // A second call on the same cam leaves CamFonts at one entry, so the font is shared. A non-empty
  // name argument replaces the default name.
  ASSERT_TRUE(SC::CreateOdbText(cam, t, "C", "mine", 0.05, 0.1));
  EXPECT_EQ(cam.CamFonts.size(), 1u);
  EXPECT_EQ(t.srName, std::optional<std::string>("mine"));
  // An empty text fails and resets t to stNone, even though t held a valid text just before.
  EXPECT_FALSE(SC::CreateOdbText(cam, t, "", "x", 0.05, 0.1));
  EXPECT_EQ(t.srSymbTp, stNone);  // cleared
}

// The OS and TrueType creators differ only in default name and font source. Both take the font
// name as given, link no ODB font, use a width factor of 1.0 and refuse an empty text.
TEST_F(VectSymbolCreatorTextsTest, OsAndTrueTypeTextsAndBarCode) {
  struct Case {
    bool trueType;
    const char* defName;
    TFontSource src;
  };
  for (const Case& c : {Case{false, "OsTxt", fsOSFont}, Case{true, "TTF", fsTrueTypeFont}}) {
    TVectSymbol s;
    const bool ok = c.trueType ? SC::CreateTrueTypeText(s, "Hi", "", "Arial", 0.1, 0.2)
                               : SC::CreateOsText(s, "Hi", "", "Arial", 0.1, 0.2);
    ASSERT_TRUE(ok);
    EXPECT_EQ(s.srName, std::optional<std::string>(c.defName));
    EXPECT_EQ(s.Text().txFontSource, c.src);
    EXPECT_EQ(s.Text().pFontName, std::optional<std::string>("Arial"));
    EXPECT_EQ(s.Text().pOdbFont, nullptr);
    EXPECT_DOUBLE_EQ(s.Text().chrWFactor, 1.0);
    EXPECT_FALSE(c.trueType ? SC::CreateTrueTypeText(s, "", "", "Arial", 0.1, 0.2)
                            : SC::CreateOsText(s, "", "", "Arial", 0.1, 0.2));
  }

  TVectCam cam;
  TVectSymbol b;
  // The bar code creator links the cam's default font the way the ODB text does. For Code 39 it
  // turns on full ASCII, checksum and text on top, but not an inverted background.
  ASSERT_TRUE(SC::CreateBarCode(cam, b, "12345", "", 0.01, 0.3, bcCode39));
  EXPECT_EQ(b.srSymbTp, stBarCode);
  EXPECT_EQ(b.srName, std::optional<std::string>("QmBarCode"));
  const lumitra::TSymbBarCode& br = b.BarCode();
  EXPECT_EQ(br.PBrAdditionText, std::optional<std::string>("12345"));
  EXPECT_EQ(br.PBrFontName, std::optional<std::string>("Default"));
  ASSERT_EQ(cam.CamFonts.size(), 1u);
  EXPECT_EQ(br.pBrOdbFont, &cam.CamFonts[0]);
  EXPECT_EQ(br.brCodeType, bcCode39);
  EXPECT_TRUE(br.brOptions.Contains(boFullAscii));
  EXPECT_TRUE(br.brOptions.Contains(boHasChecksum));
  EXPECT_TRUE(br.brOptions.Contains(boAdditionTextOnTop));
  EXPECT_FALSE(br.brOptions.Contains(boInvertedBackground));
}

// A full EAN-13 with its check digit makes a bar code; a wrong check
// digit answers False instead of throwing.
TEST_F(VectSymbolCreatorTextsTest, Ean13WithItsCheckDigit) {
  TVectCam cam;
  TVectSymbol b;
  bool ok = false;
  // The EAN-13 check digit here is 7. Weighting the first twelve digits 1,3,1,3,... gives 83, and
  // (10 - 83 mod 10) mod 10 is 7. The second call swaps that digit for 8 on the same symbol.
  EXPECT_NO_THROW(ok = SC::CreateBarCode(cam, b, "5901234123457", "", 0.01, 0.3, bcCodeEAN13));
  EXPECT_TRUE(ok);
  EXPECT_EQ(b.srSymbTp, stBarCode);
  EXPECT_NO_THROW(ok = SC::CreateBarCode(cam, b, "5901234123458", "", 0.01, 0.3, bcCodeEAN13));
  EXPECT_FALSE(ok);
}

TEST_F(VectSymbolCreatorTextsTest, LineTypeAndHeight) {
  TVectSymbol s;
  // A non-line type such as stArc yields a round line with zero height, and an empty name leaves
  // srName unset. A rectangle line stores the height's absolute value: 0.02 from -0.02.
  SC::CreateLine(s, {0, 0}, {1, 0}, 0.1, "", 0.5, stArc);
  EXPECT_EQ(s.srSymbTp, stRndLine);
  EXPECT_EQ(s.Line().lineHeight, 0.0);
  EXPECT_FALSE(s.srName.has_value());
  SC::CreateLine(s, {0, 0}, {1, 0}, 0.1, "r", -0.02, stRectLine);
  EXPECT_EQ(s.srSymbTp, stRectLine);
  EXPECT_DOUBLE_EQ(s.Line().lineHeight, 0.02);
}

TEST_F(VectSymbolCreatorTextsTest, Arrows) {
  TVectSymbol a;
  // For an arrow 10 long and 2 wide along +X, the outline starts at the tail and runs along a
  // shaft from y -0.25 to 0.25. At x 8 it widens to ±1 and meets the tip at (10,0). The polygon
  // has zero line width.
  ASSERT_TRUE(SC::Create_Arrow(a, {0, 0}, {10, 0}, 2, true));
  EXPECT_EQ(a.srSymbTp, stPolygon);
  EXPECT_EQ(a.srName, std::optional<std::string>("arrow"));
  const std::vector<TFPoint> flat{{0, -0.25}, {8, -0.25}, {8, -1}, {10, 0}, {8, 1}, {8, 0.25}, {0, 0.25}};
  ExpectPoints(Nodes(a), flat);
  EXPECT_EQ(a.srLineWidth, 0.0);

  TVectSymbol up;
  // Pointing along +Y turns each flat node by 90 degrees, (x, y) to (-y, x), and sets srDeg to 90,
  // so the nodes are stored already rotated.
  ASSERT_TRUE(SC::Create_Arrow(up, {0, 0}, {0, 10}, 2, true));
  std::vector<TFPoint> turned;
  for (const TFPoint& p : flat) turned.push_back({-p.Y, p.X});
  ExpectPoints(Nodes(up), turned);
  EXPECT_NEAR(up.srDeg, 90.0, 1e-9);

  TVectSymbol moved;
  // With the last argument false the arrow has a head at each end. That gives ten nodes, each head
  // 2 long and 2 wide, shifted to start at (5,5).
  ASSERT_TRUE(SC::Create_Arrow(moved, {5, 5}, {15, 5}, 2, false));
  const std::vector<TFPoint> two{{5, 5},  {7, 4},  {7, 4.75}, {13, 4.75}, {13, 4},
                                 {15, 5}, {13, 6}, {13, 5.25}, {7, 5.25},  {7, 6}};
  ExpectPoints(Nodes(moved), two);

  // A zero or negative width fails, and the failing call clears the symbol to stNone.
  EXPECT_FALSE(SC::Create_Arrow(a, {0, 0}, {1, 0}, 0, true));
  EXPECT_EQ(a.srSymbTp, stNone);
  EXPECT_FALSE(SC::Create_Arrow(a, {0, 0}, {1, 0}, -1, true));
}

TEST_F(VectSymbolCreatorTextsTest, LogoStructureAndScale) {
  TVectSymbol logo;
  // At 1.775 inches the logo keeps its base sizes. The first three members are circles of radius
  // 0.3, 0.25 and 0.21, alternating hole, island, hole. Next come a 0.025 by 0.135 rectangle,
  // polygons, a 0.0325 circle and more polygons. The group is 1.775 wide within 1e-9.
  SC::CreateQuillmarkLogo(logo, uInch, 1.775);
  EXPECT_EQ(logo.srSymbTp, stSymbolGroup);
  EXPECT_EQ(logo.srName, std::optional<std::string>("QmLogo"));
  std::vector<const TVectSymbol*> m;
  for (const TVectSymbol* p = logo.Group().SymbolGrp.head(); p; p = p->next) m.push_back(p);
  ASSERT_GE(m.size(), 9u);
  const double radii[] = {0.3, 0.25, 0.21};
  const TIslandHole ih[] = {ihHole, ihIsland, ihHole};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m[i]->srSymbTp, stEllipse);
    EXPECT_EQ(m[i]->srName, std::optional<std::string>("cir"));
    EXPECT_DOUBLE_EQ(m[i]->Ellipse().ellipseRadX, radii[i]);
    EXPECT_EQ(m[i]->Ellipse().ellipseRadY, 0.0);
    EXPECT_EQ(m[i]->srIslandHole, ih[i]);
  }
  EXPECT_EQ(m[3]->srSymbTp, stRect);
  EXPECT_DOUBLE_EQ(m[3]->Rect().rectRadX, 0.025);
  EXPECT_DOUBLE_EQ(m[3]->Rect().rectRadY, 0.135);
  for (int i = 4; i < 7; ++i) EXPECT_EQ(m[i]->srSymbTp, stPolygon);
  EXPECT_EQ(m[7]->srSymbTp, stEllipse);
  EXPECT_DOUBLE_EQ(m[7]->Ellipse().ellipseRadX, 0.0325);
  for (std::size_t i = 8; i < m.size(); ++i) EXPECT_EQ(m[i]->srSymbTp, stPolygon);
  const double w1 = logo.srMinMax.Right - logo.srMinMax.Left;
  EXPECT_NEAR(w1, 1.775, 1e-9);

  TVectSymbol big;
  // Doubling the size to 3.55 doubles the width. In millimetres the first radius becomes 0.3 times
  // 25.3998, the inch factor this code uses.
  SC::CreateQuillmarkLogo(big, uInch, 3.55);
  EXPECT_NEAR(big.srMinMax.Right - big.srMinMax.Left, 2.0 * w1, 1e-9);
  TVectSymbol mm;
  SC::CreateQuillmarkLogo(mm, uMM, 1.775);
  EXPECT_NEAR(mm.Group().SymbolGrp.head()->Ellipse().ellipseRadX, 0.3 * 25.3998, 1e-9);
}

TEST_F(VectSymbolCreatorTextsTest, LogoAsPicture) {
  TVectSymbol s;
  // The picture form scales by inches per pixel, 3.55 / w. With w = 200 that is 0.01775 inch, so
  // bmpMmPerPixel is 0.01775 * 25.3998. The centre X is 100 * 0.01775 * 1000 = 1775 mils, half the
  // picture in each axis.
  SC::CreateQuillmarkLogo_StBitmap(s, uMil, 3.55);
  EXPECT_EQ(s.srSymbTp, stBitmap);
  EXPECT_EQ(s.srName, std::optional<std::string>("QmLogoBmp"));
  const lumitra::TSymbBitmap& b = s.Bitmap();
  ASSERT_TRUE(b.bmpBitmap);
  EXPECT_EQ(b.bmpBitmap->PixelFormat(), pf24bit);
  const int w = b.bmpBitmap->Width(), h = b.bmpBitmap->Height();
  ASSERT_GT(w, 100);
  ASSERT_GT(h, 30);
  EXPECT_EQ(b.bmpAlpha, 100);
  EXPECT_EQ(b.bmpPTransParentColor, std::optional<TColor>(0xFFFFFF));
  EXPECT_NEAR(b.bmpMmPerPixel, 3.55 / w * 25.3998, 1e-9);
  EXPECT_NEAR(b.bmpCenter.X, w / 2.0 * (3.55 / w) * 1000.0, 1e-6);
  EXPECT_NEAR(b.bmpCenter.Y, h / 2.0 * (3.55 / w) * 1000.0, 1e-6);
  // Pixels equal to 0 count as black. More than a twentieth of the picture, but not all of it,
  // must be black.
  int black = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) black += b.bmpBitmap->GetPixel(x, y) == 0 ? 1 : 0;
  EXPECT_GT(black, w * h / 20);  // the logo is drawn
  EXPECT_LT(black, w * h);       // on a white ground
}

}  // namespace
