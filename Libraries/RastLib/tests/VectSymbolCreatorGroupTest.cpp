#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Canvas.h"
#include "R2vTestSupport.h"
#include "UserInteraction.h"
#include "VectPainterTestSupport.h"
#include "VectManager.h"
#include "VectR2VManager.h"
#include "VectSymbolCreator.h"

namespace {

using r2vtest::InDisc;
using r2vtest::Picture24;

// Installs a scripted user for the life of the object.
struct TUserScope {
  lumitra::test::TScriptedUser User;
  TUserScope() { lumitra::SetUserInteraction(&User); }
  ~TUserScope() { lumitra::SetUserInteraction(nullptr); }
};

class SymbolGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TVectManager::Create();
    TVectR2VManager::Create();
  }
  void TearDown() override {
    TVectR2VManager::Release();
    TVectManager::Release();
  }
};

// A disc and a bar on white, 100 pixels = 1 inch wide: the group holds the
// paper's outline as a hole (the outermost outlines are holes) and then the
// two islands, centred on the origin; recognised, the disc becomes a circle
// of the disc's size and the bar a rectangle. The caller's picture is left
// as it was.
TEST_F(SymbolGroupTest, TracesCentredAndRecognisesShapes) {
  TBitmap bmp = Picture24(100, 60, [](int x, int y) {
    return InDisc(x, y, 25, 30, 15) || (x >= 60 && x < 90 && y >= 20 && y < 40);
  });
  const TBitmap before = bmp;
  TVectSymbol plain;
  ASSERT_TRUE(TVectSymbolCreator::CreateSymbolGroup(plain, uInch, &bmp, 1.0, false, 0, 1.0));
  EXPECT_EQ(plain.srSymbTp, stSymbolGroup);
  EXPECT_EQ(plain.srName.value_or(""), "BmpSymb");
  std::vector<TIslandHole> kinds;
  for (const TVectSymbol& m : plain.Group().SymbolGrp) {
    EXPECT_EQ(m.srSymbTp, stPolygon);
    kinds.push_back(m.srIslandHole);
  }
  EXPECT_EQ(kinds, (std::vector<TIslandHole>{ihHole, ihIsland, ihIsland}));
  // 1 inch over 100 pixels, the picture's centre at the origin: the paper's
  // outline runs through the border pixels (within a pixel or two: the
  // corners are fitted).
  const TFRect& box = plain.srMinMax;
  EXPECT_NEAR(box.Right - box.Left, 0.99, 0.02);
  EXPECT_NEAR(box.Top - box.Bottom, 0.59, 0.02);
  EXPECT_NEAR((box.Left + box.Right) / 2, 0.0, 0.015);
  EXPECT_NEAR((box.Top + box.Bottom) / 2, 0.0, 0.015);
  for (int y = 0; y < bmp.Height(); ++y)
    ASSERT_EQ(std::vector<std::uint8_t>(bmp.ScanLine(y), bmp.ScanLine(y) + 300),
              std::vector<std::uint8_t>(before.ScanLine(y), before.ScanLine(y) + 300));

  TVectSymbol shapes;
  ASSERT_TRUE(TVectSymbolCreator::CreateSymbolGroup(shapes, uMM, &bmp, 1.0, true, 0, 1.0));
  std::vector<TVectSymbolType> types;
  for (const TVectSymbol& m : shapes.Group().SymbolGrp) types.push_back(m.srSymbTp);
  EXPECT_NE(std::find(types.begin(), types.end(), stEllipse), types.end());
  EXPECT_NE(std::find(types.begin(), types.end(), stRect), types.end());
  for (const TVectSymbol& m : shapes.Group().SymbolGrp) {
    if (m.srSymbTp == stEllipse) {
      EXPECT_NEAR(m.Ellipse().ellipseRadX, 15.5 * 0.254, 0.3);  // millimetres
    }
  }
}

TEST_F(SymbolGroupTest, RefusesMissingEmptyOtherAndBlankPictures) {
  TUserScope scope;
  const std::vector<std::string>& shown = scope.User.Messages;
  TVectSymbol s;
  EXPECT_FALSE(TVectSymbolCreator::CreateSymbolGroup(s, uInch, nullptr, 1.0, false, 0, 1.0));
  TBitmap empty;
  EXPECT_FALSE(TVectSymbolCreator::CreateSymbolGroup(s, uInch, &empty, 1.0, false, 0, 1.0));
  EXPECT_TRUE(shown.empty());
  TBitmap mono(10, 10, pf1bit);
  EXPECT_FALSE(TVectSymbolCreator::CreateSymbolGroup(s, uInch, &mono, 1.0, false, 0, 1.0));
  EXPECT_EQ(shown, std::vector<std::string>{"Bmp File must be  8/24 bit"});
  // A picture of paper alone traces to its background's outline alone.
  TBitmap blank = Picture24(20, 20, [](int, int) { return false; });
  ASSERT_TRUE(TVectSymbolCreator::CreateSymbolGroup(s, uInch, &blank, 1.0, false, 0, 1.0));
  ASSERT_EQ(s.Group().SymbolGrp.Count(), 1u);
  EXPECT_EQ(s.Group().SymbolGrp.head()->srIslandHole, ihHole);
}

}  // namespace
