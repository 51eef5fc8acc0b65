// The region tracer.
#include "VectR2VManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "R2vTestSupport.h"
#include "RastManager.h"
#include "M2dManager.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

using namespace r2vtest;

constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kBlack = 0;

class R2VTracerTest : public ::testing::Test {
 protected:
  TR2vSymbol Trace(TBitmap& bmp, const int32_t* pTransparent = nullptr) {
    TR2vSymbol root;
    TVectManager::Create_TR2VSymbol(root, "pic", kWhite);
    FR2V->RasterToPolygons_TBitmap(&bmp, pTransparent, root);
    return root;
  }

  lumitra::TServiceRef<TVectR2VManager> FR2V;
};

TEST_F(R2VTracerTest, DefaultsAndTheColourTests) {
  EXPECT_EQ(FR2V->UnitFileName(), "VectR2VManage");
  EXPECT_EQ(FR2V->R2VOutlineMode(), omInn);
  EXPECT_EQ(FR2V->RTolerance(), 10);
  EXPECT_EQ(FR2V->GTolerance(), 10);
  EXPECT_EQ(FR2V->BTolerance(), 10);
  EXPECT_EQ(FR2V->GapPxlTolerance(), 2);

  // Tolerance 10: every channel within 9.
  EXPECT_TRUE(FR2V->SameColor24Tolerance({100, 100, 100}, {109, 91, 109}));
  EXPECT_FALSE(FR2V->SameColor24Tolerance({100, 100, 100}, {110, 100, 100}));
  EXPECT_FALSE(FR2V->SameColor24Exact({100, 100, 100}, {101, 100, 100}));
  // A channel of tolerance 0 must match exactly; the others keep theirs.
  FR2V->SetRasterToVectorRGBTolerance(10, 0, 10);
  EXPECT_EQ(FR2V->GTolerance(), 0);
  EXPECT_TRUE(FR2V->SameColor24Tolerance({105, 50, 95}, {100, 50, 100}));
  EXPECT_FALSE(FR2V->SameColor24Tolerance({100, 51, 100}, {100, 50, 100}));

  TColorTable table{};
  table[1] = tagRGBQUAD{0, 0, 0, 0};
  table[2] = tagRGBQUAD{5, 0, 5, 0};
  table[3] = tagRGBQUAD{255, 255, 255, 0};
  EXPECT_TRUE(FR2V->SameColor8Tolerance(table, 1, 2));
  EXPECT_FALSE(FR2V->SameColor8Tolerance(table, 1, 3));
  EXPECT_FALSE(FR2V->SameColor8Exact(table, 1, 2));
  EXPECT_TRUE(FR2V->SameColor8Exact(table, 3, 3));
}

TEST_F(R2VTracerTest, OneColourPictureRunsRoundTheBorderFromTheOrigin) {
  TBitmap bmp = Picture24(5, 4, [](int, int) { return false; });
  TR2vSymbol root = Trace(bmp);
  ASSERT_EQ(root.TreeChilds.Count(), 1u);
  const TR2vSymbol& c = *root.TreeChilds.head();
  EXPECT_EQ(c.R2vName, "Polygon0");
  EXPECT_EQ(c.R2vFill.InnColor, kWhite);
  EXPECT_EQ(c.R2vFill.OutColor, kWhite);
  EXPECT_TRUE(c.R2VPoints.IsEmpty());
  const std::vector<TPoint> pts = Points(c.R2VPxls);
  // Down the left side first, then the bottom, up the right and back along
  // the top to where it started.
  const std::vector<std::pair<int, int>> want = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3},
                                                 {4, 2}, {4, 1}, {4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}};
  ASSERT_EQ(pts.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(pts[i].X, want[i].first) << i;
    EXPECT_EQ(pts[i].Y, want[i].second) << i;
  }
  EXPECT_EQ(c.R2VMinMax.Left, 0);
  EXPECT_EQ(c.R2VMinMax.Right, 4);
  EXPECT_EQ(c.R2VMinMax.Bottom, 0);
  EXPECT_EQ(c.R2VMinMax.Top, 3);
  EXPECT_EQ(root.R2VMinMax.Right, 4);
  EXPECT_EQ(root.R2VMinMax.Top, 3);
}

TEST_F(R2VTracerTest, SinglePixelGivesAOnePointOutline) {
  TBitmap bmp = Art24({".....", ".....", "..#..", ".....", "....."});
  TR2vSymbol root = Trace(bmp);
  const TR2vSymbol* dot = FindChild(root, kBlack);
  ASSERT_NE(dot, nullptr);
  const std::vector<TPoint> pts = Points(dot->R2VPxls);
  ASSERT_EQ(pts.size(), 1u);
  EXPECT_EQ(pts[0].X, 2);
  EXPECT_EQ(pts[0].Y, 2);
  EXPECT_EQ(dot->R2VMinMax.Left, 2);
  EXPECT_EQ(dot->R2VMinMax.Top, 2);
  // The background and the dot, nothing else.
  EXPECT_EQ(root.TreeChilds.Count(), 2u);
}

// The seeds are numbered in row order over the whole picture, dropped ones
// included, however the scan shares the rows out in bands (the 8-bit scan
// runs its bands on several cores, the 24-bit scan row by row): each U
// below has two seeds, the second dropped, one U crosses a band's edge.
TEST_F(R2VTracerTest, SeedNumbersRunOnOverBandsOfRows) {
  const std::vector<int> tops{5, 60, 130, 200, 290};
  const auto inU = [&](int x, int y) {
    for (int t : tops)
      if (y >= t && y <= t + 6 && (x == 10 || x == 16 || (y == t + 6 && x >= 10 && x <= 16))) return true;
    return false;
  };
  const std::vector<std::string> expected{"Polygon0", "Polygon1", "Polygon3", "Polygon5", "Polygon7", "Polygon9"};
  TBitmap bmp24 = Picture24(30, 300, inU);
  TBitmap bmp8 = Picture24(30, 300, inU);
  bmp8.SetPixelFormat(pf8bit);
  ASSERT_EQ(bmp8.PixelFormat(), pf8bit);
  for (TBitmap* bmp : {&bmp24, &bmp8}) {
    TR2vSymbol root = Trace(*bmp);
    EXPECT_EQ(ChildNames(root), expected) << (bmp == &bmp8 ? "8-bit" : "24-bit");
  }
}

TEST_F(R2VTracerTest, UShapeIsOneRegionAndItsSecondSeedNumberIsNotReused) {
  TBitmap bmp = Art24({".......",
                       ".#...#.",
                       ".#...#.",
                       ".#####.",
                       "......."});
  TR2vSymbol root = Trace(bmp);
  // Seeds: 0 the background, 1 and 2 the two arms, 3 to 5 white pixels of
  // the last column; only the background and the first arm's trace stay.
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"Polygon0", "Polygon1"}));
  const TR2vSymbol* u = FindChild(root, kBlack);
  ASSERT_NE(u, nullptr);
  const std::vector<TPoint> pts = Points(u->R2VPxls);
  std::set<std::pair<int, int>> seen;
  for (const TPoint& p : pts) seen.insert({p.X, p.Y});
  EXPECT_EQ(seen.size(), 9u);  // every pixel of the one-pixel-wide U
  EXPECT_EQ(pts.front().X, 1);
  EXPECT_EQ(pts.back().X, 1);
  EXPECT_EQ(pts.back().Y, 1);
}

TEST_F(R2VTracerTest, CornerTouchingPixelsAreOneRegion) {
  TBitmap bmp = Art24({"....", ".#..", "..#.", "...."});
  TR2vSymbol root = Trace(bmp);
  ASSERT_EQ(root.TreeChilds.Count(), 2u);
  const TR2vSymbol* d = FindChild(root, kBlack);
  ASSERT_NE(d, nullptr);
  const std::vector<TPoint> pts = Points(d->R2VPxls);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[1].X, 2);
  EXPECT_EQ(pts[1].Y, 2);
}

TEST_F(R2VTracerTest, ThinApexJoinsBothLegsOfTheOutline) {
  // The seed is the apex; the outline comes back to it after the left leg
  // and must go on round the right leg.
  TBitmap bmp = Art24({"..#..", ".#.#.", "#...#", "....."});
  TR2vSymbol root = Trace(bmp);
  const TR2vSymbol* a = FindChild(root, kBlack);
  ASSERT_NE(a, nullptr);
  std::set<std::pair<int, int>> seen;
  for (const TPoint& p : Points(a->R2VPxls)) seen.insert({p.X, p.Y});
  EXPECT_EQ(seen, (std::set<std::pair<int, int>>{{2, 0}, {1, 1}, {0, 2}, {3, 1}, {4, 2}}));
  EXPECT_EQ(a->R2VMinMax.Right, 4);
  // The right leg was painted, so its seed gave no second region.
  EXPECT_EQ(root.TreeChilds.Count(), 2u);
}

TEST_F(R2VTracerTest, MarkerColoursAfterTracing) {
  const TBGR24 pre{255, 1, 255};
  TBitmap bmp = Art24({"......", ".MMM..", ".MMM..", ".MMM..", "......", "......"}, {{'M', pre}});
  TR2vSymbol root = Trace(bmp);
  ASSERT_EQ(root.TreeChilds.Count(), 2u);
  // The block that had the marker colour was repainted first and is a
  // region of its own; its centre, not on a boundary, keeps G 2.
  const TBGR24 g2 = TVectR2VManager::PremarkedColor;
  EXPECT_EQ(Pixel24(bmp, 2, 2), g2);
  const TBGR24 m = TVectR2VManager::MarkerColor;
  EXPECT_EQ(m, (TBGR24{255, 1, 255}));
  for (int x = 1; x <= 3; ++x) {
    EXPECT_EQ(Pixel24(bmp, x, 1), m);
    EXPECT_EQ(Pixel24(bmp, x, 3), m);
  }
  // The background's boundary is the picture border.
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(Pixel24(bmp, x, 0), m);
    EXPECT_EQ(Pixel24(bmp, x, 5), m);
  }
  EXPECT_EQ(Pixel24(bmp, 4, 2), White);  // inside, on no boundary
  const TR2vSymbol* block = FindChild(root, TRastManager::TBGR24ToTColor(g2));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->R2VPxls.Count(), 9u);  // the ring of 8 and the closing seed
}

TEST_F(R2VTracerTest, ZeroToleranceChannelMustMatchExactly) {
  FR2V->SetRasterToVectorRGBTolerance(10, 0, 10);
  // Red and blue drift within 9; one pixel differs by 1 in green only.
  const TBGR24 a{100, 50, 100}, b{105, 50, 95}, g{100, 51, 100};
  TBitmap bmp = Art24({"abab", "baba", "abGb"}, {{'a', a}, {'b', b}, {'G', g}});
  TR2vSymbol root = Trace(bmp);
  ASSERT_EQ(root.TreeChilds.Count(), 2u);
  const TR2vSymbol* odd = FindChild(root, TRastManager::TBGR24ToTColor(g));
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->R2VPxls.Count(), 1u);
}

TEST_F(R2VTracerTest, FirstPixelOfARowIsAlwaysASeedCandidate) {
  // A wide blue tolerance: a region whose top row starts at column 0 must
  // still get its seed there.
  FR2V->SetRasterToVectorRGBTolerance(10, 10, 200);
  const TBGR24 a{100, 0, 0}, g{0, 100, 0};
  TBitmap bmp = Art24({"aaaa", "gggg", "gggg"}, {{'a', a}, {'g', g}});
  TR2vSymbol root = Trace(bmp);
  EXPECT_EQ(root.TreeChilds.Count(), 2u);
  EXPECT_NE(FindChild(root, TRastManager::TBGR24ToTColor(a)), nullptr);
}

TEST_F(R2VTracerTest, OutsideOutlineMode) {
  FR2V->SetR2VOutlineMode(omOut);
  TBitmap bmp = Art24({".....", ".....", "..#..", ".....", "....."});
  TR2vSymbol root = Trace(bmp);
  const TR2vSymbol* dot = FindChild(root, kBlack);
  ASSERT_NE(dot, nullptr);
  const std::vector<TPoint> pts = Points(dot->R2VPxls);
  // The point above right of the seed, then every neighbour examined.
  const std::vector<std::pair<int, int>> want = {{3, 1}, {2, 1}, {1, 1}, {1, 2}, {1, 3},
                                                 {2, 3}, {3, 3}, {3, 2}, {3, 1}};
  ASSERT_EQ(pts.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(pts[i].X, want[i].first) << i;
    EXPECT_EQ(pts[i].Y, want[i].second) << i;
  }
  // Only the region's own pixel is painted.
  EXPECT_EQ(Pixel24(bmp, 2, 2), TVectR2VManager::MarkerColor);
  EXPECT_EQ(Pixel24(bmp, 1, 1), White);
}

TEST_F(R2VTracerTest, TransparentColourIsNoRegionAndMarksTheTrace) {
  const TBGR24 red{0, 0, 255};
  TBitmap bmp = Art24({"rrrr", "r##r", "r##r", "rrrr"}, {{'r', red}});
  const int32_t transparent = TRastManager::TBGR24ToInteger(red);
  TR2vSymbol root = Trace(bmp, &transparent);
  ASSERT_EQ(root.TreeChilds.Count(), 1u);
  EXPECT_EQ(root.TreeChilds.head()->R2vFill.InnColor, kBlack);
  EXPECT_EQ(root.TreeChilds.head()->R2VPxls.Count(), 5u);
  EXPECT_EQ(Pixel24(bmp, 1, 1), red);  // painted with the transparent colour
}

TEST_F(R2VTracerTest, ExistingChildrenAreTracedFromTheirSeeds) {
  TBitmap bmp = Art24({"....", ".##.", ".##.", "...."});
  TR2vSymbol root;
  TVectManager::Create_TR2VSymbol(root, "pic", kWhite);
  TR2vSymbol seeded, outside, beyond;
  TVectManager::Create_TR2VSymbol(seeded, "mine", kBlack);
  seeded.R2VMinMax.Left = 1;
  seeded.R2VMinMax.Top = 1;
  TVectManager::Create_TR2VSymbol(outside, "negative", kBlack);
  outside.R2VMinMax.Left = -1;
  TVectManager::Create_TR2VSymbol(beyond, "beyond", kBlack);
  beyond.R2VMinMax.Left = 50;
  root.TreeChilds.Add(seeded);
  root.TreeChilds.Add(outside);
  root.TreeChilds.Add(beyond);
  FR2V->RasterToPolygons_TBitmap(&bmp, nullptr, root);
  // "mine" traced the square first, so the scan's own seed of it was
  // dropped; the seeds outside the picture went.
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"mine", "Polygon0"}));
  EXPECT_EQ(root.TreeChilds.head()->R2VPxls.Count(), 5u);
}

TEST_F(R2VTracerTest, BoxesAreThoseOfTheTreeExtents) {
  // Every child's box and the root's, as the model's extent query gives
  // them, also when a child the caller gave already holds children.
  TBitmap bmp = Picture24(60, 50, [](int x, int y) {
    return InDisc(x, y, 20, 20, 9) || (x > 35 && y > 30 && (x + y) % 5 != 0) || (x == 5 && y > 44);
  });
  TR2vSymbol root;
  TVectManager::Create_TR2VSymbol(root, "pic", kWhite);
  TR2vSymbol given;
  TVectManager::Create_TR2VSymbol(given, "given", kBlack);
  given.R2VMinMax.Left = 20;
  given.R2VMinMax.Top = 11;
  TR2vSymbol nested;
  TVectManager::Create_TR2VSymbol(nested, "nested", kBlack);
  nested.R2VPxls.Add(59, 49);
  given.TreeChilds.Add(nested);
  for (bool withGiven : {false, true}) {
    TBitmap work = bmp;
    TR2vSymbol r = root;
    if (withGiven) r.TreeChilds.Add(given);
    FR2V->RasterToPolygons_TBitmap(&work, nullptr, r);
    ASSERT_GT(r.TreeChilds.Count(), 3u);
    TR2vSymbol measured = r;
    double x0, y0, x1, y1;
    TVectQueryer::GetMinMax_TR2vSymbol(measured, x0, y0, x1, y1);
    auto same = [](const TFRect& a, const TFRect& b) {
      return a.Left == b.Left && a.Right == b.Right && a.Top == b.Top && a.Bottom == b.Bottom;
    };
    EXPECT_TRUE(same(r.R2VMinMax, measured.R2VMinMax)) << withGiven;
    auto m = measured.TreeChilds.begin();
    for (const TR2vSymbol& c : r.TreeChilds) {
      EXPECT_TRUE(same(c.R2VMinMax, m->R2VMinMax)) << c.R2vName;
      ++m;
    }
    if (withGiven) {
      EXPECT_EQ(r.TreeChilds.head()->R2vName, "given");
      EXPECT_EQ(r.TreeChilds.head()->R2VMinMax.Right, 59);  // its child's pixel counts
    }
  }
}

TEST_F(R2VTracerTest, NothingForUnsupportedInput) {
  TR2vSymbol root;
  FR2V->RasterToPolygons_TBitmap(nullptr, nullptr, root);
  TBitmap empty;
  FR2V->RasterToPolygons_TBitmap(&empty, nullptr, root);
  TBitmap b32(4, 4, pf32bit), b1(4, 4, pf1bit);
  FR2V->RasterToPolygons_TBitmap(&b32, nullptr, root);
  FR2V->RasterToPolygons_TBitmap(&b1, nullptr, root);
  TBitmap b24(4, 4, pf24bit);
  FR2V->Raster8BitToPolygons_TBitmap(&b24, nullptr, root);
  FR2V->Raster24BitToPolygons(nullptr, 12, 4, 4, true, nullptr, root);
  FR2V->Raster24BitToPolygons(b24.Scan0(), 12, 0, 4, true, nullptr, root);
  FR2V->Raster24BitToPolygons(b24.Scan0(), 8, 4, 4, true, nullptr, root);  // rows too short
  EXPECT_TRUE(root.TreeChilds.IsEmpty());
  // The raw form takes top-down rows as well.
  FR2V->Raster24BitToPolygons(b24.Scan0(), 12, 4, 4, false, nullptr, root);
  EXPECT_EQ(root.TreeChilds.Count(), 1u);
}

TEST_F(R2VTracerTest, ProgressCaptionsAndTheFinalCall) {
  std::vector<std::pair<std::string, int>> calls;
  FR2V->SetOnRunningProgress([&](const std::string& c, std::uint8_t p, const std::uint32_t* t) {
    EXPECT_EQ(t, nullptr);
    calls.emplace_back(c, p);
  });
  TBitmap bmp = Picture24(3, 1200, [](int x, int y) { return (x + y) % 7 == 0; });
  Trace(bmp);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], (std::pair<std::string, int>{"R2V_24b...", 1}));
  EXPECT_EQ(calls[1], (std::pair<std::string, int>{"R2V_24b...", 43}));  // round(500 / 1201 x 100) + 1
  EXPECT_EQ(calls[2], (std::pair<std::string, int>{"R2V_24b...", 84}));
  EXPECT_EQ(calls[3], (std::pair<std::string, int>{"", 0}));
}

// ---------------------------------------------------------------- 8 bits

// An 8-bit picture whose indexes run 0..255 over a 16 x 16 square; the
// table makes indexes below 128 black and the others white, as a threshold
// leaves a gray picture.
TBitmap AllIndexes(bool distinctColours) {
  TBitmap bmp(16, 16, pf8bit);
  std::array<tagRGBQUAD, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(distinctColours ? i : (i < 128 ? 0 : 255));
    table[static_cast<std::size_t>(i)] = tagRGBQUAD{v, v, v, 0};
  }
  bmp.SetColorTable(table.data(), 256);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) bmp.ScanLine(y)[x] = static_cast<std::uint8_t>(y * 16 + x);
  return bmp;
}

TEST_F(R2VTracerTest, EightBitToleranceComparesTableEntries) {
  TBitmap bmp = AllIndexes(false);
  TR2vSymbol root = Trace(bmp);
  // Black top half, white bottom half, whatever the indexes. Every index
  // is in use; the marker's index (0) has another black index to move to,
  // so the pixel (0, 0) still belongs to the black half.
  ASSERT_EQ(root.TreeChilds.Count(), 2u);
  const TR2vSymbol* black = FindChild(root, kBlack);
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(black->R2VPxls.First().X, 0);
  EXPECT_EQ(black->R2VPxls.First().Y, 0);
  EXPECT_EQ(black->R2VMinMax.Top, 7);
  // The bitmap's own colour table is as it was.
  EXPECT_EQ(bmp.ColorTableEntry(0), (tagRGBQUAD{0, 0, 0, 0}));
}

TEST_F(R2VTracerTest, EightBitLeastUsedIndexWithoutTwinIsNoRegion) {
  TBitmap bmp = AllIndexes(true);
  TR2vSymbol root = Trace(bmp);
  // Colours 0..255 differ by 1 from neighbour to neighbour in a row, so the
  // rows chain into regions; index 0 (the least used, the first of equal
  // counts) lends its entry to the marker and its pixel is no region.
  for (const TR2vSymbol& c : root.TreeChilds)
    for (const TFPoint& p : c.R2VPxls.Points()) EXPECT_FALSE(p.X == 0 && p.Y == 0) << c.R2vName;
  EXPECT_FALSE(root.TreeChilds.IsEmpty());
}

// The tolerance test compares table entries: a picture that uses two
// indexes of a table whose other entries hold the same two colours. The
// paper's index is the first white entry, which no pixel uses; the paper
// pixels touching at a corner are still two regions (paper joins through
// the sides of its pixels only).
TEST_F(R2VTracerTest, EightBitToleranceWithFewIndexesKeepsThePaperJoinedBySidesOnly) {
  FR2V->SetRasterToVectorRGBTolerance(10, 10, 10);
  TBitmap bmp(5, 4, pf8bit);
  std::array<tagRGBQUAD, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i < 128 ? 0 : 255);
    table[static_cast<std::size_t>(i)] = tagRGBQUAD{v, v, v, 0};
  }
  bmp.SetColorTable(table.data(), 256);
  const char* art[4] = {"#####", "#.###", "##.##", "#####"};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) bmp.ScanLine(y)[x] = art[y][x] == '#' ? 5 : 200;
  FR2V->SetPaperColor(kWhite);
  TR2vSymbol root = Trace(bmp);
  FR2V->SetPaperColor(std::nullopt);
  EXPECT_EQ(FR2V->SameColor8(), &TVectR2VManager::SameColor8Tolerance);
  std::size_t white = 0, black = 0;
  for (const TR2vSymbol& c : root.TreeChilds) ((c.R2vFill.InnColor & 0xFFFFFF) == kWhite ? white : black) += 1;
  EXPECT_EQ(black, 1u);
  EXPECT_EQ(white, 2u) << "paper pixels touching at a corner are two regions";
}

TEST_F(R2VTracerTest, EightBitExactTestComparesIndexes) {
  FR2V->SetRasterToVectorRGBTolerance(0, 0, 0);
  TBitmap bmp(4, 2, pf8bit);
  std::array<tagRGBQUAD, 256> table{};
  for (auto& e : table) e = tagRGBQUAD{0, 0, 0, 0};
  bmp.SetColorTable(table.data(), 256);
  // Two indexes, both black: two regions under the exact test.
  const std::uint8_t rows[2][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) bmp.ScanLine(y)[x] = rows[y][x];
  TR2vSymbol root = Trace(bmp);
  EXPECT_EQ(root.TreeChilds.Count(), 2u);
  EXPECT_EQ(FR2V->SameColor8(), &TVectR2VManager::SameColor8Exact);
  // The traced pixels hold the marker index (0, the least used).
  EXPECT_EQ(bmp.ScanLine(0)[0], 0);
}

}  // namespace

// An 8-bit picture's passes over the pixels (index count, seed scan) run
// in bands of 64 rows on several cores; the true-colour trace scans row by
// row. On the same black-and-white pictures both give the same outlines:
// the same seeds in the same order (the names number them), pixel for
// pixel, with regions, holes and one-pixel details across band borders,
// runs across the 16- and 32-pixel steps of the run skips, odd widths,
// padded rows and rows either way up in memory.
TEST_F(R2VTracerTest, EightBitBandedScanMatchesTheRowByRowScan) {
  struct TCase {
    const char* Name;
    int W, H;
    std::function<bool(int, int)> Black;
  };
  const TCase cases[] = {
      {"stripes across band borders", 37, 200,
       [](int x, int y) { return (y >= 60 && y <= 68) || (y % 64 == 63 && x % 3 == 0) || (y % 64 == 0 && x == 36); }},
      {"rings and dots on band borders", 131, 257,
       [](int x, int y) {
         const double r = std::hypot(x - 65, y - 128);
         return (r >= 20 && r <= 24) || (r >= 60 && r <= 63) || ((x + 3 * y) % 29 == 0 && y % 64 < 2);
       }},
      {"runs across word steps", 97, 130,
       [](int x, int y) {
         const int k = y % 8;
         return (x >= 15 - k && x <= 16 + k) || (x >= 31 && x <= 32 + k) || x == 96 || (y == 64 && x > 40);
       }},
      {"squares with one-pixel holes", 65, 129,
       [](int x, int y) { return x % 9 < 7 && y % 11 < 8 && !(x % 9 == 3 && y % 11 == 4); }},
      // 8.4 million pixels: the passes run on two threads.
      {"large sparse artwork", 2901, 2900,
       [](int x, int y) {
         const int cx = x % 50 - 25, cy = y % 70 - 35;
         return (cx * cx + cy * cy <= 64) || (y % 70 == 3 && x % 200 < 120) || (x % 311 == 7 && y % 64 < 40);
       }},
  };
  for (const TCase& c : cases) {
    std::vector<bool> mask(static_cast<std::size_t>(c.W) * c.H);
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x) mask[static_cast<std::size_t>(y) * c.W + x] = c.Black(x, y);
    for (const bool downward : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.Name << ", " << (downward ? "rows downward" : "rows upward"));
      auto image = [&](int aBytes) {
        const int rowBytes = (c.W * aBytes + 3) / 4 * 4;
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(rowBytes) * c.H, 0xA5);  // padding not zero
        for (int y = 0; y < c.H; ++y) {
          std::uint8_t* row = buf.data() + static_cast<std::size_t>(downward ? c.H - 1 - y : y) * rowBytes;
          for (int x = 0; x < c.W; ++x) {
            const bool black = mask[static_cast<std::size_t>(y) * c.W + x];
            if (aBytes == 3)
              row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = black ? 0 : 255;
            else
              row[x] = black ? 0 : 1;
          }
        }
        return std::make_pair(buf, rowBytes);
      };
      auto [eight, eightRowBytes] = image(1);
      auto [full, fullRowBytes] = image(3);
      TR2vSymbol a, b;
      TVectManager::Create_TR2VSymbol(a, "pic", kWhite);
      TVectManager::Create_TR2VSymbol(b, "pic", kWhite);
      TColorTable table{};
      table[0] = tagRGBQUAD{0, 0, 0, 0};
      table[1] = tagRGBQUAD{255, 255, 255, 0};
      FR2V->Raster8BitToPolygons(eight.data(), eightRowBytes, c.W, c.H, table, downward, nullptr, a);
      FR2V->Raster24BitToPolygons(full.data(), fullRowBytes, c.W, c.H, downward, nullptr, b);
      ASSERT_GT(a.TreeChilds.Count(), 2u);
      ASSERT_EQ(Shape(a), Shape(b));
      for (const TR2vSymbol *p = a.TreeChilds.head(), *q = b.TreeChilds.head(); p && q; p = p->next, q = q->next) {
        std::vector<std::pair<int32_t, int32_t>> pp, qq;
        for (const TPoint& t : Points(p->R2VPxls)) pp.emplace_back(t.X, t.Y);
        for (const TPoint& t : Points(q->R2VPxls)) qq.emplace_back(t.X, t.Y);
        ASSERT_EQ(pp, qq) << p->R2vName;
        ASSERT_EQ(p->R2vFill.InnColor, q->R2vFill.InnColor) << p->R2vName;
      }
    }
  }
}

// A trace that gives back the rows it has passed finds the very same
// outlines, whichever way up the rows lie in memory, and the rows it has
// passed really are given back (they read as zero): page by page on a
// small picture, in whole pieces of 2 MiB on a large one (from 8 MiB of
// rows), where everything of the top half but the pieces the picture's
// ends only partly cover reads as zero.
TEST_F(R2VTracerTest, DiscardingPassedRowsKeepsEveryOutline) {
  // Tall enough that the rows span many pages; regions of every kind
  // down its whole height: discs, rings with dots inside, diagonal strokes.
  constexpr int H = 3000;
  auto black = [](int x, int y) {
    const int band = y / 150;
    const double cy = band * 150 + 75;
    for (int k = 0; k < 4; ++k) {
      const double cx = 40 + 70 * k + (band % 3) * 3;
      const double r = std::hypot(x - cx, y - cy);
      if (k == 0 && r <= 25) return true;
      if (k == 1 && r >= 18 && r <= 28) return true;
      if (k == 1 && r <= 4) return true;
      if (k == 2 && std::abs((x - cx) - (y - cy)) <= 1 && r <= 30) return true;
      if (k == 3 && (x + y) % 7 == 0 && r <= 20) return true;
    }
    return false;
  };
  const TBitmap picture = Picture24(300, H, black);
  constexpr std::size_t kPiece = std::size_t{2} << 20;
  struct TCase {
    int W;
    int Bytes;
  };
  // 300 wide: 2.7 MB and 0.9 MB of rows; 3001 wide, one byte: 9 MB.
  for (const TCase& c : {TCase{300, 3}, TCase{300, 1}, TCase{3001, 1}}) {
    const int W = c.W, bytes = c.Bytes;
    const bool large = static_cast<std::size_t>(W) * H >= (std::size_t{8} << 20);
    for (const bool downward : {false, true}) {
      SCOPED_TRACE(::testing::Message() << W << " wide, " << (downward ? "rows downward" : "rows upward") << ", "
                                        << bytes << " byte(s)");
      const int rowBytes = (W * bytes + 3) / 4 * 4;
      auto image = [&] {
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(rowBytes) * H, 0);
        for (int y = 0; y < H; ++y) {
          std::uint8_t* row = buf.data() + static_cast<std::size_t>(downward ? H - 1 - y : y) * rowBytes;
          for (int x = 0; x < W; ++x) {
            const std::uint8_t v = x < picture.Width() && Pixel24(picture, x, y) == Black ? 0 : 255;
            if (bytes == 3)
              row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
            else
              row[x] = v == 0 ? 0 : 1;
          }
        }
        return buf;
      };
      auto trace = [&](std::vector<std::uint8_t>& buf, bool discard) {
        FR2V->SetDiscardTracedRows(discard);
        TR2vSymbol root;
        TVectManager::Create_TR2VSymbol(root, "pic", kWhite);
        if (bytes == 3) {
          FR2V->Raster24BitToPolygons(buf.data(), rowBytes, W, H, downward, nullptr, root);
        } else {
          TColorTable table{};
          table[0] = tagRGBQUAD{0, 0, 0, 0};
          table[1] = tagRGBQUAD{255, 255, 255, 0};
          FR2V->Raster8BitToPolygons(buf.data(), rowBytes, W, H, table, downward, nullptr, root);
        }
        FR2V->SetDiscardTracedRows(false);
        return root;
      };
      std::vector<std::uint8_t> kept = image();
      std::vector<std::uint8_t> discarded = image();
      const TR2vSymbol a = trace(kept, false);
      const TR2vSymbol b = trace(discarded, true);
      ASSERT_GT(a.TreeChilds.Count(), 100u);
      ASSERT_EQ(Shape(a), Shape(b));
      for (const TR2vSymbol *p = a.TreeChilds.head(), *q = b.TreeChilds.head(); p && q; p = p->next, q = q->next) {
        std::vector<std::pair<int32_t, int32_t>> pp, qq;
        for (const TPoint& t : Points(p->R2VPxls)) pp.emplace_back(t.X, t.Y);
        for (const TPoint& t : Points(q->R2VPxls)) qq.emplace_back(t.X, t.Y);
        ASSERT_EQ(pp, qq) << p->R2vName;
        ASSERT_EQ(p->R2vFill.InnColor, q->R2vFill.InnColor) << p->R2vName;
      }
      // The top half of the picture (white around the art) was given back;
      // on the large picture all of it but the pieces the buffer's ends cut.
      auto nonZero = [&](const std::vector<std::uint8_t>& buf, bool aWholePiecesOnly) {
        const auto lo = reinterpret_cast<std::uintptr_t>(buf.data());
        const std::uintptr_t first = (lo + kPiece - 1) / kPiece * kPiece;
        const std::uintptr_t last = (lo + buf.size()) / kPiece * kPiece;
        std::size_t n = 0;
        for (int y = 0; y < H / 2; ++y) {
          const std::uint8_t* row = buf.data() + static_cast<std::size_t>(downward ? H - 1 - y : y) * rowBytes;
          for (int x = 0; x < W * bytes; ++x) {
            const auto at = reinterpret_cast<std::uintptr_t>(row + x);
            if (aWholePiecesOnly && (at < first || at >= last)) continue;
            n += row[x] == 0 ? 0 : 1;
          }
        }
        return n;
      };
      if (large) {
        EXPECT_GT(nonZero(kept, true), kPiece);
        EXPECT_EQ(nonZero(discarded, true), 0u);
      } else {
        EXPECT_LT(nonZero(discarded, false), nonZero(kept, false) / 10);
      }
    }
  }
}
