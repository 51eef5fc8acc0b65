// Fitting, nesting and world coordinates of the traced outline tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "M2dManager.h"
#include "M2dPixelAreaOutline.h"
#include "M2dPolygonManager.h"
#include "M2dVectorFitter.h"
#include "R2vTestSupport.h"
#include "UtyDataManager.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectR2VManager.h"
#include "VectViewControler.h"

namespace {

using namespace r2vtest;

constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kBlack = 0;

class R2VTreeTest : public ::testing::Test {
 protected:
  // The road's steps up to the nesting.
  TR2vSymbol TraceFitNest(TBitmap& bmp, bool aStartWithIsland) {
    TR2vSymbol root;
    TVectManager::Create_TR2VSymbol(root, "pic", kWhite);
    FR2V->RasterToPolygons_TBitmap(&bmp, nullptr, root);
    FR2V->FittingR2vTreeObject(root, 1.5);
    FR2V->LayerR2vTreeObject(root, aStartWithIsland);
    FR2V->FittingR2vTreeObject(root, 1.0);
    return root;
  }

  lumitra::TServiceRef<TVectR2VManager> FR2V;
};

TR2vSymbol Node(const std::string& name, TColor color, const std::vector<std::pair<double, double>>& ring) {
  TR2vSymbol n;
  TVectManager::Create_TR2VSymbol(n, name, color);
  for (auto [x, y] : ring) {
    n.R2VPxls.Add(x, y);
    n.R2VPoints.Add(x, y);
  }
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (auto [x, y] : ring) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  n.R2VMinMax = TFRect{x0, y1, x1, y0};
  return n;
}

std::vector<std::pair<double, double>> Square(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}

TEST_F(R2VTreeTest, BlackDiscOnWhite) {
  TBitmap bmp = Picture24(40, 40, [](int x, int y) { return InDisc(x, y, 20, 20, 8); });
  TBitmap copy = bmp;
  TR2vSymbol root = TraceFitNest(bmp, false);
  ASSERT_EQ(root.TreeChilds.Count(), 1u);
  const TR2vSymbol& bg = *root.TreeChilds.head();
  EXPECT_EQ(bg.R2vFill.InnColor, kWhite);
  EXPECT_EQ(bg.R2vIslandHole, ihHole);
  ASSERT_EQ(bg.TreeChilds.Count(), 1u);
  const TR2vSymbol& disc = *bg.TreeChilds.head();
  EXPECT_EQ(disc.R2vFill.InnColor, kBlack);
  EXPECT_EQ(disc.R2vIslandHole, ihIsland);
  EXPECT_TRUE(disc.TreeChilds.IsEmpty());
  // Fitted at 1.0 pixel from the pixel outline, which stays.
  EXPECT_LT(disc.R2VPoints.Count(), disc.R2VPxls.Count());
  EXPECT_GE(disc.R2VPoints.Count(), 8u);

  TR2vSymbol inverse = TraceFitNest(copy, true);
  ASSERT_EQ(inverse.TreeChilds.Count(), 1u);
  EXPECT_EQ(inverse.TreeChilds.head()->R2vIslandHole, ihIsland);
  EXPECT_EQ(inverse.TreeChilds.head()->TreeChilds.head()->R2vIslandHole, ihHole);
}

TEST_F(R2VTreeTest, BlackRingOnWhiteGivesThreeLevels) {
  TBitmap bmp = Picture24(50, 50, [](int x, int y) { return InDisc(x, y, 25, 25, 15) && !InDisc(x, y, 25, 25, 8); });
  TR2vSymbol root = TraceFitNest(bmp, false);
  ASSERT_EQ(root.TreeChilds.Count(), 1u);
  const TR2vSymbol& bg = *root.TreeChilds.head();
  ASSERT_EQ(bg.TreeChilds.Count(), 1u);
  const TR2vSymbol& ring = *bg.TreeChilds.head();
  ASSERT_EQ(ring.TreeChilds.Count(), 1u);
  const TR2vSymbol& inner = *ring.TreeChilds.head();
  EXPECT_EQ(bg.R2vIslandHole, ihHole);
  EXPECT_EQ(ring.R2vIslandHole, ihIsland);
  EXPECT_EQ(ring.R2vFill.InnColor, kBlack);
  EXPECT_EQ(inner.R2vIslandHole, ihHole);
  EXPECT_EQ(inner.R2vFill.InnColor, kWhite);
}

TEST_F(R2VTreeTest, ArtworkTouchingTheBorderStaysAnIsland) {
  // A black frame standing on the top border: the background wraps round
  // it, so it stays at the top level. It is artwork, not background: an
  // island, with its enclosed white inside as a hole.
  TBitmap bmp = Picture24(40, 30, [](int x, int y) {
    const bool inFrame = x >= 10 && x <= 29 && y <= 19;
    const bool inHole = x >= 14 && x <= 25 && y >= 4 && y <= 15;
    return inFrame && !inHole;
  });
  TR2vSymbol root = TraceFitNest(bmp, false);
  ASSERT_EQ(root.TreeChilds.Count(), 2u);
  const TR2vSymbol* bg = FindChild(root, kWhite);
  const TR2vSymbol* frame = FindChild(root, kBlack);
  ASSERT_NE(bg, nullptr);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(bg->R2vIslandHole, ihHole);
  EXPECT_TRUE(bg->TreeChilds.IsEmpty());
  EXPECT_EQ(frame->R2vIslandHole, ihIsland);
  ASSERT_EQ(frame->TreeChilds.Count(), 1u);
  EXPECT_EQ(frame->TreeChilds.head()->R2vFill.InnColor, kWhite);
  EXPECT_EQ(frame->TreeChilds.head()->R2vIslandHole, ihHole);

  // A round ring cut by the left border: an island holding its hole,
  // whether it ends up beside the background or under it.
  TBitmap round = Picture24(50, 50, [](int x, int y) { return InDisc(x, y, 10, 25, 14) && !InDisc(x, y, 10, 25, 6); });
  TR2vSymbol rr = TraceFitNest(round, false);
  const TR2vSymbol* ring = FindChild(rr, kBlack);
  if (!ring) ring = FindChild(*FindChild(rr, kWhite), kBlack);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->R2vIslandHole, ihIsland);
  ASSERT_EQ(ring->TreeChilds.Count(), 1u);
  EXPECT_EQ(ring->TreeChilds.head()->R2vIslandHole, ihHole);
  EXPECT_EQ(ring->TreeChilds.head()->R2vFill.InnColor, kWhite);

  // With aStartWithIsland every top-level outline is an island.
  TBitmap again = Picture24(40, 30, [](int x, int y) { return x >= 10 && x <= 29 && y <= 19; });
  TR2vSymbol islands = TraceFitNest(again, true);
  for (const TR2vSymbol& c : islands.TreeChilds) EXPECT_EQ(c.R2vIslandHole, ihIsland) << c.R2vName;
}

TEST_F(R2VTreeTest, ParentIsTheFirstLaterOutlineHoldingBoxAndPoint) {
  TR2vSymbol root;
  TVectManager::Create_TR2VSymbol(root, "root", kWhite);
  // Sorted by lowest row (Top): small 30, ell 60, big 100. The ell's box
  // holds the small square's box but its L-shaped ring does not hold the
  // square's first point, so the big square takes it.
  root.TreeChilds.Add(Node("big", kWhite, Square(0, 0, 100, 100)));
  root.TreeChilds.Add(Node("ell", kBlack, {{10, 10}, {10, 60}, {20, 60}, {20, 20}, {60, 20}, {60, 10}, {10, 10}}));
  root.TreeChilds.Add(Node("small", kBlack, Square(40, 25, 50, 30)));
  TR2vSymbol empty;
  TVectManager::Create_TR2VSymbol(empty, "empty", kBlack);
  empty.R2VMinMax = TFRect{41, 29, 42, 28};
  root.TreeChilds.Add(empty);
  TR2vSymbol unfitted = Node("unfitted", kBlack, Square(42, 26, 43, 27));
  unfitted.R2VPoints.Release();
  root.TreeChilds.Add(unfitted);

  FR2V->LayerR2vTreeObject(root, false);
  // Empty and unfitted outlines stay where they are, in the sorted order.
  EXPECT_EQ(Shape(root), "root(unfitted,empty,big(small,ell))");
  EXPECT_EQ(MarkedShape(root), "root+(unfitted+,empty+,big-(small+,ell+))");
}

// Outlines that hold children before the nesting keep them, ahead of the
// children the nesting gives them, and the marks run on through those
// subtrees from their outline's new depth.
TEST_F(R2VTreeTest, ChildrenHeldBeforeTheNestingStayAndAreMarked) {
  for (const bool startWithIsland : {false, true}) {
    TR2vSymbol root;
    TVectManager::Create_TR2VSymbol(root, "root", kWhite);
    root.TreeChilds.Add(Node("big", kWhite, Square(0, 0, 100, 100)));
    TR2vSymbol held = Node("held", kBlack, Square(10, 10, 50, 50));
    TR2vSymbol inner = Node("inner", kWhite, Square(20, 20, 30, 30));
    inner.TreeChilds.Add(Node("dot", kBlack, Square(22, 22, 24, 24)));
    held.TreeChilds.Add(std::move(inner));
    root.TreeChilds.Add(std::move(held));
    root.TreeChilds.Add(Node("small", kBlack, Square(40, 40, 45, 45)));
    FR2V->LayerR2vTreeObject(root, startWithIsland);
    EXPECT_EQ(Shape(root), "root(big(held(inner(dot),small)))") << startWithIsland;
    EXPECT_EQ(MarkedShape(root), startWithIsland ? "root+(big+(held-(inner+(dot-),small+)))"
                                                 : "root+(big-(held+(inner-(dot+),small-)))")
        << startWithIsland;
  }
}

// Whether p's outline holds pt, one outline at a time: its fitted ring
// decides, unless pt lies within aNear of that ring; then the outline
// around p's traced pixels does.
bool OutlineHolds(const TR2vSymbol& p, const TFPoint& pt, double aNear) {
  const lumitra::TVecPointList ring = ListOf(p.R2VPoints);
  const bool fitted = TM2dPolygonManager::IsPtInPolygon_PVecPoint(pt, ring.head(), ring.tail());
  bool near = false;
  const TVecPoint* prior = ring.tail();
  for (const TVecPoint& q : ring) {
    double xc = 0, yc = 0, dist = 0, xp = 0, yp = 0;
    TM2dManager::DistanceL2P(prior->XY.X, prior->XY.Y, q.XY.X, q.XY.Y, pt.X, pt.Y, xc, yc, dist, xp, yp);
    prior = &q;
    if (dist <= aNear) near = true;
  }
  const lumitra::TPixelAreaOutline edge(p.R2VPxls);
  if (!near || p.R2VPxls.IsEmpty() || !edge.Valid()) return fitted;
  // Even-odd over the corners: pt, a pixel centre, never lies on an edge.
  bool inside = false;
  std::optional<TFPoint> last;
  edge.ForEach([&](const TFPoint& q, bool) {
    if (last && (q.Y > pt.Y) != (last->Y > pt.Y) && pt.X < q.X + (last->X - q.X) * (pt.Y - q.Y) / (last->Y - q.Y))
      inside = !inside;
    last = q;
  });
  return inside;
}

// The nesting as a walk over every later sibling, the way the outlines are
// compared one by one; the service must give the same parents.
void PairwiseNesting(TR2vSymbol& root, double aFitPxlTol) {
  TUtyDataManager::IncSortDataByDoubleMember_LinkList(root.TreeChilds,
                                                      [](const TR2vSymbol& s) { return s.R2VMinMax.Top; });
  TR2vSymbol* c = root.TreeChilds.head();
  while (c) {
    TR2vSymbol* next = c->next;
    if (!TVectQueryer::IsEmpty_TR2vSymbol(*c) && !c->R2VPoints.IsEmpty()) {
      const TFPoint first = c->R2VPxls.IsEmpty() ? c->R2VPoints.First() : c->R2VPxls.First();
      for (TR2vSymbol* p = c->next; p; p = p->next) {
        const TFRect& a = c->R2VMinMax;
        const TFRect& b = p->R2VMinMax;
        if (a.Left >= b.Left && a.Right <= b.Right && a.Bottom >= b.Bottom && a.Top <= b.Top &&
            !p->R2VPoints.IsEmpty() && OutlineHolds(*p, first, aFitPxlTol + 1.0)) {
          p->TreeChilds.Add(std::move(*c));
          root.TreeChilds.Delete(c);
          break;
        }
      }
    }
    c = next;
  }
}

// Boxes that floats cannot tell apart: far from the origin (floats 2
// apart there) a box that misses its parent's by a quarter unit still goes
// to the next outline that holds it, one a quarter unit inside stays.
TEST_F(R2VTreeTest, BoxesThatDifferBelowFloatPrecisionNestExactly) {
  const double x0 = 3.0e7;
  TR2vSymbol root;
  TVectManager::Create_TR2VSymbol(root, "root", kWhite);
  root.TreeChilds.Add(Node("big", kWhite, Square(x0 - 1000, x0 - 1000, x0 + 1000, x0 + 1000)));
  root.TreeChilds.Add(Node("parent", kBlack, Square(x0 + 0.5, x0 + 0.5, x0 + 100.5, x0 + 100.5)));
  // Both first points lie well inside the parent's ring; only the boxes
  // differ, by a quarter unit on the left.
  root.TreeChilds.Add(Node("in", kWhite,
                           {{x0 + 20, x0 + 20}, {x0 + 20, x0 + 30}, {x0 + 0.75, x0 + 30}, {x0 + 0.75, x0 + 20},
                            {x0 + 20, x0 + 20}}));
  root.TreeChilds.Add(Node("out", kWhite,
                           {{x0 + 40, x0 + 40}, {x0 + 40, x0 + 50}, {x0 + 0.25, x0 + 50}, {x0 + 0.25, x0 + 40},
                            {x0 + 40, x0 + 40}}));
  TR2vSymbol pairwise = root;
  FR2V->LayerR2vTreeObject(root, false);
  EXPECT_EQ(Shape(root), "root(big(out,parent(in)))");
  PairwiseNesting(pairwise, 1.5);
  EXPECT_EQ(Shape(pairwise), Shape(root));
}

// Lowest rows that floats cannot tell apart sort as their doubles do: side
// by side far from the origin, in a list order that is not the rows'.
TEST_F(R2VTreeTest, RowsThatDifferBelowFloatPrecisionSortExactly) {
  const double y0 = 3.0e7;
  TR2vSymbol root;
  TVectManager::Create_TR2VSymbol(root, "root", kWhite);
  const std::vector<std::pair<std::string, double>> tops = {{"a", 0.75}, {"b", 0.25}, {"c", 0.5}, {"d", 0.0}};
  double x = 0.0;
  for (const auto& [name, top] : tops) {
    root.TreeChilds.Add(Node(name, kBlack, Square(x, y0 - 10, x + 5, y0 + top)));
    x += 10.0;
  }
  TR2vSymbol pairwise = root;
  FR2V->LayerR2vTreeObject(root, false);
  EXPECT_EQ(Shape(root), "root(d,b,c,a)");
  PairwiseNesting(pairwise, 1.5);
  EXPECT_EQ(Shape(pairwise), Shape(root));
}

// The marks as a walk of the finished tree gives them: top-level outlines
// of the root's colour holes (islands with aStartWithIsland), each level
// below the other kind.
void MarkAtDepth(TR2vSymbol& node, int32_t aDepth) {
  node.R2vIslandHole = aDepth % 2 == 1 ? ihHole : ihIsland;
  for (TR2vSymbol& c : node.TreeChilds) MarkAtDepth(c, aDepth + 1);
}
void MarkByAlternation(TR2vSymbol& root, bool aStartWithIsland) {
  for (TR2vSymbol& c : root.TreeChilds) {
    const bool paper = (c.R2vFill.InnColor & 0xFFFFFF) == (root.R2vFill.InnColor & 0xFFFFFF);
    MarkAtDepth(c, !aStartWithIsland && paper ? 1 : 0);
  }
}

TEST_F(R2VTreeTest, NestingMatchesThePairwiseWalkOnGeneratedPictures) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int W = 180, H = 160;
    // Layers painted in turn: a large ring holding many dots, rings, bars
    // and blobs, some cut by the border.
    struct TShape {
      double cx, cy, r0, r1;
      bool black;
      bool bar;
    };
    std::vector<TShape> shapes;
    shapes.push_back({90, 80, 40, 70, true, false});
    for (int i = 0; i < 60; ++i) {
      const double r1 = 2 + u(rng) * 9;
      shapes.push_back({u(rng) * W, u(rng) * H, u(rng) < 0.4 ? r1 * 0.5 : 0.0, r1, u(rng) < 0.5, u(rng) < 0.2});
    }
    TBitmap bmp = Picture24(W, H, [&](int x, int y) {
      bool black = false;
      for (const TShape& s : shapes) {
        const double dx = x - s.cx, dy = y - s.cy;
        const bool in = s.bar ? (std::abs(dx) <= s.r1 * 2 && std::abs(dy) <= 1.5)
                              : (dx * dx + dy * dy <= s.r1 * s.r1 && dx * dx + dy * dy > s.r0 * s.r0);
        if (in) black = s.black;
      }
      return black;
    });
    TR2vSymbol root;
    TVectManager::Create_TR2VSymbol(root, "pic", kWhite);
    FR2V->RasterToPolygons_TBitmap(&bmp, nullptr, root);
    FR2V->FittingR2vTreeObject(root, 1.5);
    ASSERT_GT(root.TreeChilds.Count(), 10u) << seed;
    TR2vSymbol reference = root;
    FR2V->LayerR2vTreeObject(root, false);
    PairwiseNesting(reference, 1.5);
    EXPECT_EQ(Shape(root), Shape(reference)) << seed;
    MarkByAlternation(reference, false);
    EXPECT_EQ(MarkedShape(root), MarkedShape(reference)) << seed;
    // Something was nested, and deeper than one level.
    int32_t depth = 0;
    TVectQueryer::GetLayerDepth_TR2vSymbol(root, depth);
    EXPECT_GE(depth, 3) << seed;
  }
}

TEST_F(R2VTreeTest, NestingMatchesThePairwiseWalkOnPicturesOfManySmallShapes) {
  // Pictures of many small shapes: a one-pixel checkerboard traces to
  // rings of ink pieces nested a few pixels apart, each holding a band of
  // one-pixel holes near its staircase edges; dithered noise and lone dots
  // give many small outlines inside few large ones.
  struct TCase {
    const char* name;
    int w, h;
    int32_t minDepth;  // how deep the outlines nest at least
    std::function<bool(int, int)> black;
  };
  std::mt19937 rng(11);
  std::vector<uint8_t> noise(64 * 56);
  for (uint8_t& v : noise) v = static_cast<uint8_t>(rng() % 2);
  const TCase cases[] = {
      {"checker 1px", 47, 41, 11, [](int x, int y) { return (x + y) % 2 == 0; }},
      {"checker 1px, paper corner", 40, 44, 11, [](int x, int y) { return (x + y) % 2 == 1; }},
      {"checker 2px", 44, 38, 2, [](int x, int y) { return (x / 2 + y / 2) % 2 == 0; }},
      {"checker in a frame", 48, 48, 11,
       [](int x, int y) { return x < 3 || y < 3 || x > 44 || y > 44 || (x > 6 && y > 6 && x < 41 && y < 41 && (x + y) % 2 == 0); }},
      {"dithered noise", 64, 56, 3, [&noise](int x, int y) { return noise[static_cast<std::size_t>(y * 64 + x)] == 1; }},
      {"lone dots with gaps", 60, 60, 2, [](int x, int y) { return x % 3 == 1 && y % 3 == 1 && x % 15 != 13 && y % 15 != 13; }},
      {"dots inside an ink block", 50, 50, 3,
       [](int x, int y) { return x > 2 && y > 2 && x < 47 && y < 47 && !(x % 3 == 1 && y % 3 == 1); }},
      // Enough outlines (about 40,000) for the parents to be looked for on
      // several threads: every bar is asked for by its 498 holes at once,
      // and each hole lies near the bar's fitted edge, so the rings' and
      // the traced edges' testers are built while other threads ask.
      {"bars of one-pixel holes", 1000, 560, 2,
       [](int x, int y) {
         const int row = y % 7;
         return row >= 1 && row <= 5 && x >= 1 && x <= 998 && !(row == 3 && x % 2 == 0 && x >= 2 && x <= 996);
       }},
  };
  for (const TCase& c : cases) {
    TBitmap bmp = Picture24(c.w, c.h, c.black);
    TR2vSymbol root;
    TVectManager::Create_TR2VSymbol(root, "pic", kWhite);
    // As the road traces: the paper joins through pixel sides only.
    FR2V->SetPaperColor(kWhite);
    FR2V->RasterToPolygons_TBitmap(&bmp, nullptr, root);
    FR2V->SetPaperColor(std::nullopt);
    FR2V->FittingR2vTreeObject(root, 1.5, true);
    ASSERT_GT(root.TreeChilds.Count(), 100u) << c.name;
    TR2vSymbol reference = root;
    FR2V->LayerR2vTreeObject(root, false);
    PairwiseNesting(reference, 1.5);
    EXPECT_EQ(Shape(root), Shape(reference)) << c.name;
    MarkByAlternation(reference, false);
    EXPECT_EQ(MarkedShape(root), MarkedShape(reference)) << c.name;
    int32_t depth = 0;
    TVectQueryer::GetLayerDepth_TR2vSymbol(root, depth);
    EXPECT_GE(depth, c.minDepth) << c.name;
  }
}

TEST_F(R2VTreeTest, LongRingsAnswerThePointTestAsTheDirectWalk) {
  // Jagged rings of many points asked many times (the case the edge table
  // is built for), with points on vertex heights and on edges.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(0, 400);
  TR2vSymbol root;
  TVectManager::Create_TR2VSymbol(root, "root", kWhite);
  for (int ring = 0; ring < 3; ++ring) {
    std::vector<std::pair<double, double>> pts;
    const int n = 300 + ring * 100;
    for (int k = 0; k < n; ++k) {
      const double a = 2 * 3.141592653589793 * k / n;
      const double r = (k % 2 ? 120.0 : 190.0) - ring * 30 + (k % 7);
      pts.emplace_back(std::round(200 + r * std::cos(a)), std::round(200 + r * std::sin(a)));
    }
    pts.push_back(pts.front());
    TR2vSymbol big = Node("ring" + std::to_string(ring), kBlack, pts);
    big.R2VMinMax.Top = 1000 + ring;  // after every small one, in this order
    root.TreeChilds.Add(big);
  }
  for (int i = 0; i < 400; ++i) {
    const double x = coord(rng), y = coord(rng);
    root.TreeChilds.Add(Node("s" + std::to_string(i), kWhite, Square(x, y, x + 1, y + 1)));
  }
  TR2vSymbol reference = root;
  FR2V->LayerR2vTreeObject(root, false);
  PairwiseNesting(reference, 1.5);
  EXPECT_EQ(Shape(root), Shape(reference));
  EXPECT_LT(root.TreeChilds.Count(), 300u);  // many were placed
}

TEST_F(R2VTreeTest, FittingReplacesThePreviousFit) {
  TBitmap bmp = Picture24(40, 40, [](int x, int y) { return InDisc(x, y, 20, 20, 12); });
  TR2vSymbol root;
  TVectManager::Create_TR2VSymbol(root, "pic", kWhite);
  FR2V->RasterToPolygons_TBitmap(&bmp, nullptr, root);
  FR2V->FittingR2vTreeObject(root, 0.0);
  const TR2vSymbol* disc = FindChild(root, kBlack);
  ASSERT_NE(disc, nullptr);
  EXPECT_EQ(disc->R2VPoints.Count(), disc->R2VPxls.Count());  // tolerance 0 copies

  TR2vSymbol once = root;
  FR2V->FittingR2vTreeObject(root, 1.5);
  FR2V->FittingR2vTreeObject(once, 2.5);
  FR2V->FittingR2vTreeObject(once, 1.5);
  const TR2vSymbol* a = FindChild(root, kBlack);
  const TR2vSymbol* b = FindChild(once, kBlack);
  EXPECT_EQ(XYOf(a->R2VPoints), XYOf(b->R2VPoints));
  EXPECT_LT(a->R2VPoints.Count(), a->R2VPxls.Count());
}

TEST_F(R2VTreeTest, CanvasToRealThroughThePictureView) {
  // The picture's pixel rectangle mapped onto itself in millimetres.
  TVectView view;
  TVectViewControler::InitialView(view, uMM, uMM);
  TVectViewControler::RefreshView1(view, 0, 0, 99, 49, 0, 0, 99, 49);
  TR2vSymbol root;
  TVectManager::Create_TR2VSymbol(root, "pic", kWhite);
  TR2vSymbol child = Node("c", kBlack, {{50, 25}, {99, 49}});
  TR2vSymbol grandchild = Node("g", kBlack, {{0, 0}});
  child.TreeChilds.Add(grandchild);
  root.TreeChilds.Add(child);

  FR2V->CanvasToRealXY(view, root, nullptr);
  const TR2vSymbol& c = *root.TreeChilds.head();
  EXPECT_NEAR(c.R2VPoints.First().X, 50.49, 1e-12);
  EXPECT_NEAR(c.R2VPoints.First().Y, 23.51, 1e-12);
  EXPECT_NEAR(c.R2VPoints.Last().X, 99.0, 1e-12);
  EXPECT_NEAR(c.R2VPoints.Last().Y, -0.25, 1e-12);
  // Pixel lists and boxes stay in pixels; grandchildren are converted too.
  EXPECT_EQ(c.R2VPxls.First().X, 50);
  EXPECT_EQ(c.R2VMinMax.Right, 99);
  const TFPoint g = c.TreeChilds.head()->R2VPoints.First();
  EXPECT_NEAR(g.X, 0.99, 1e-12);   // (0 - 49) x 0.99 + 49.5
  EXPECT_NEAR(g.Y, 48.26, 1e-12);  // 24.5 - (0 - 24) x 0.99

  // A shift is added to every converted point.
  TR2vSymbol shifted;
  TVectManager::Create_TR2VSymbol(shifted, "pic", kWhite);
  shifted.TreeChilds.Add(Node("c", kBlack, {{50, 25}}));
  const TFPoint shift{10, -5};
  FR2V->CanvasToRealXY(view, shifted, &shift);
  EXPECT_NEAR(shifted.TreeChilds.head()->R2VPoints.First().X, 60.49, 1e-12);
  EXPECT_NEAR(shifted.TreeChilds.head()->R2VPoints.First().Y, 18.51, 1e-12);

  // A view that was never fitted has no scale and converts nothing.
  TVectView none;
  FR2V->CanvasToRealXY(none, shifted, &shift);
  EXPECT_NEAR(shifted.TreeChilds.head()->R2VPoints.First().X, 60.49, 1e-12);
}

TEST_F(R2VTreeTest, FlipYAndTheEmptyFlatten) {
  TR2vSymbol root;
  TVectManager::Create_TR2VSymbol(root, "pic", kWhite);
  root.R2VPoints.Add(1, 3);
  root.TreeChilds.Add(Node("c", kBlack, {{2, 3}}));
  const double c = 10;
  FR2V->FlipY(root, &c);
  EXPECT_EQ(root.R2VPoints.First().Y, 17);
  EXPECT_EQ(root.TreeChilds.head()->R2VPoints.First().Y, 17);
  EXPECT_EQ(root.TreeChilds.head()->R2VPxls.First().Y, 3);
  FR2V->FlipY(root, nullptr);
  EXPECT_EQ(root.R2VPoints.First().Y, -17);

  TConstFPoints buf(8);
  int32_t n = 5;
  FR2V->FlatenR2vTreeObject(root, buf, n);
  EXPECT_EQ(n, 0);
}

TEST_F(R2VTreeTest, ProgressOfFittingAndNesting) {
  std::vector<std::pair<std::string, int>> calls;
  FR2V->SetOnRunningProgress(
      [&](const std::string& cap, std::uint8_t p, const std::uint32_t*) { calls.emplace_back(cap, p); });
  TR2vSymbol root;
  TVectManager::Create_TR2VSymbol(root, "root", kWhite);
  root.TreeChilds.Add(Node("a", kBlack, Square(0, 0, 10, 10)));
  root.TreeChilds.Add(Node("b", kBlack, Square(20, 0, 30, 10)));
  root.TreeChilds.Add(Node("c", kBlack, Square(40, 0, 50, 10)));
  // Four nodes with the root, stride 2: nodes 0 and 2, then the end.
  FR2V->FittingR2vTreeObject(root, 1.0);
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{"FitTrees..", 1}, {"FitTrees..", 41}, {"", 0}}));
  calls.clear();
  // Three children, stride 2: children 0 and 2 (round(2 / 4 x 100) + 1).
  FR2V->LayerR2vTreeObject(root, true);
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{"LyrTrees..", 1}, {"LyrTrees..", 51}, {"", 0}}));
}

}  // namespace

namespace {

// With thousands of outlines the fit is shared out among threads; every
// outline gets exactly the fit it gets on its own.
TEST_F(R2VTreeTest, ManyOutlinesFitAsEachOnItsOwn) {
  TBitmap bmp = Picture24(400, 400, [](int x, int y) {
    const int cx = x % 10, cy = y % 10;
    return (cx - 4) * (cx - 4) + (cy - 4) * (cy - 4) <= 4 + (x / 10 + y / 10) % 5;
  });
  TR2vSymbol root;
  TVectManager::Create_TR2VSymbol(root, "dots", kWhite);
  FR2V->RasterToPolygons_TBitmap(&bmp, nullptr, root);
  ASSERT_GT(root.TreeChilds.Count(), 1500u);
  FR2V->FittingR2vTreeObject(root, 1.0);
  for (const TR2vSymbol& n : root.TreeChilds) {
    lumitra::TPointChain alone;
    int32_t pixels = 0, points = 0;
    TM2dVectorFitter::FitPolyLines_LeastSquare(n.R2VPxls, 1.0, alone, pixels, points);
    ASSERT_EQ(XYOf(n.R2VPoints), XYOf(alone)) << n.R2vName;
  }
}

// A step given to the fit runs once on every node, the root included, right
// after that node's fit (on the fitting threads with thousands of nodes),
// and the tree ends as the fit followed by the same step over the tree.
TEST_F(R2VTreeTest, AStepAfterTheFitRunsOnceOnEveryNode) {
  TBitmap bmp = Picture24(300, 300, [](int x, int y) {
    const int cx = x % 6, cy = y % 6;
    return (cx > 0 && cx < 4 && cy > 0 && cy < 4) || (x > 100 && x < 200 && y > 100 && y < 200 && (x + y) % 7 == 0);
  });
  TR2vSymbol traced;
  TVectManager::Create_TR2VSymbol(traced, "pic", kWhite);
  FR2V->RasterToPolygons_TBitmap(&bmp, nullptr, traced);
  ASSERT_GT(traced.TreeChilds.Count(), 2000u);
  TR2vSymbol fused = traced;
  // The step: a marker point at the end and the pixels dropped; it sees
  // the node freshly fitted.
  const auto step = [](TR2vSymbol& n) {
    n.R2VPoints.Add(-1.0, static_cast<double>(n.R2VPoints.Count()));
    n.R2VPxls.Release();
  };
  std::atomic<int64_t> calls{0};
  std::atomic<int64_t> unfitted{0};
  FR2V->FittingR2vTreeObject(fused, 1.0, true, [&](TR2vSymbol& n) {
    ++calls;
    if (n.R2VPoints.IsEmpty() && !n.R2VPxls.IsEmpty()) ++unfitted;
    step(n);
  });
  FR2V->FittingR2vTreeObject(traced, 1.0, true);
  std::vector<TR2vSymbol*> all{&traced};
  for (TR2vSymbol& c : traced.TreeChilds) all.push_back(&c);
  for (TR2vSymbol* n : all) step(*n);
  EXPECT_EQ(calls.load(), static_cast<int64_t>(all.size()));
  EXPECT_EQ(unfitted.load(), 0);
  ASSERT_EQ(fused.TreeChilds.Count(), traced.TreeChilds.Count());
  EXPECT_EQ(XYOf(fused.R2VPoints), XYOf(traced.R2VPoints));
  const TR2vSymbol* a = fused.TreeChilds.head();
  for (const TR2vSymbol& b : traced.TreeChilds) {
    ASSERT_EQ(XYOf(a->R2VPoints), XYOf(b.R2VPoints)) << b.R2vName;
    EXPECT_TRUE(a->R2VPxls.IsEmpty()) << b.R2vName;
    a = a->next;
  }
}

// The passes over every node of a tree (fitting, world coordinates) reach
// each node below the one asked once, at any depth, and no sibling of it.
TEST_F(R2VTreeTest, PassesOverATreeReachEveryNodeBelowOnceAndNothingBeside) {
  TR2vSymbol root;
  TVectManager::Create_TR2VSymbol(root, "root", kWhite);
  TR2vSymbol a = Node("a", kBlack, Square(0, 0, 90, 90));
  TR2vSymbol b = Node("b", kWhite, Square(10, 10, 40, 40));
  TR2vSymbol c = Node("c", kBlack, Square(20, 20, 30, 30));
  c.TreeChilds.Add(Node("d", kWhite, Square(22, 22, 24, 24)));
  b.TreeChilds.Add(std::move(c));
  b.TreeChilds.Add(Node("e", kBlack, Square(32, 32, 34, 34)));
  a.TreeChilds.Add(std::move(b));
  a.TreeChilds.Add(Node("f", kWhite, Square(50, 50, 60, 60)));
  root.TreeChilds.Add(std::move(a));
  root.TreeChilds.Add(Node("g", kBlack, Square(95, 95, 99, 99)));

  const auto reached = [&](TR2vSymbol& aFrom) {
    std::mutex lock;
    std::vector<std::string> names;
    FR2V->FittingR2vTreeObject(aFrom, 1.0, true, [&](TR2vSymbol& n) {
      const std::lock_guard<std::mutex> guard(lock);
      names.emplace_back(n.R2vName.View());
    });
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(reached(root), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "root"}));
  TR2vSymbol& sub = *root.TreeChilds.head();  // "a", followed by "g"
  EXPECT_EQ(reached(sub), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  TR2vSymbol& leaf = *root.TreeChilds.tail();
  EXPECT_EQ(reached(leaf), (std::vector<std::string>{"g"}));

  // World coordinates: every point of the subtree moves once.
  TVectView view;
  TVectViewControler::InitialView(view, uMM, uMM);
  TVectViewControler::RefreshView1(view, 0, 0, 100, 100, 0, 0, 99, 99);
  const TFPoint shift{1000.0, 0.0};
  FR2V->CanvasToRealXY(view, sub, &shift);
  const auto allRight = [](const TR2vSymbol& n) {  // shifted once, not twice
    bool all = !n.R2VPoints.IsEmpty();
    n.R2VPoints.ForEach([&](const TFPoint& p) { all = all && p.X >= 900.0 && p.X <= 1500.0; });
    return all;
  };
  std::vector<const TR2vSymbol*> stack{&sub};
  while (!stack.empty()) {
    const TR2vSymbol* n = stack.back();
    stack.pop_back();
    EXPECT_TRUE(allRight(*n)) << n->R2vName.View();
    for (const TR2vSymbol& ch : n->TreeChilds) stack.push_back(&ch);
  }
  EXPECT_FALSE(allRight(leaf));
}

}  // namespace

namespace {

using TMask = std::vector<std::vector<char>>;  // [y][x]

// The pixels an outline's ring covers, judged at the pixel centres by the
// even-odd rule.
TMask Covered(const lumitra::TPointChain& aRing, int W, int H) {
  const lumitra::TVecPointList ring = ListOf(aRing);
  TMask m(static_cast<std::size_t>(H), std::vector<char>(static_cast<std::size_t>(W), 0));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      m[y][x] = TM2dPolygonManager::IsPtInPolygon_PVecPoint(TFPoint{double(x), double(y)}, ring.head(), ring.tail());
  return m;
}

// The region of the seed pixel (8 neighbours, one colour) with everything
// it encloses: the pixels that the outside of the picture cannot reach
// through the other pixels by side-to-side steps.
TMask RegionWithHoles(const TBitmap& bmp, TPoint seed, TMask* pRegion = nullptr) {
  const int W = bmp.Width(), H = bmp.Height();
  const TBGR24 colour = Pixel24(bmp, seed.X, seed.Y);
  TMask region(static_cast<std::size_t>(H), std::vector<char>(static_cast<std::size_t>(W), 0));
  std::vector<TPoint> todo{seed};
  region[seed.Y][seed.X] = 1;
  while (!todo.empty()) {
    const TPoint p = todo.back();
    todo.pop_back();
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = p.X + dx, y = p.Y + dy;
        if (x < 0 || y < 0 || x >= W || y >= H || region[y][x] || !(Pixel24(bmp, x, y) == colour)) continue;
        region[y][x] = 1;
        todo.push_back(TPoint{x, y});
      }
  }
  // The outside, on a frame one pixel wider than the picture.
  std::vector<std::vector<char>> out(static_cast<std::size_t>(H + 2), std::vector<char>(static_cast<std::size_t>(W + 2), 0));
  todo = {TPoint{0, 0}};
  out[0][0] = 1;
  while (!todo.empty()) {
    const TPoint p = todo.back();
    todo.pop_back();
    const TPoint steps[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const TPoint& s : steps) {
      const int x = p.X + s.X, y = p.Y + s.Y;
      if (x < 0 || y < 0 || x >= W + 2 || y >= H + 2 || out[y][x]) continue;
      if (x >= 1 && y >= 1 && x <= W && y <= H && region[y - 1][x - 1]) continue;
      out[y][x] = 1;
      todo.push_back(TPoint{x, y});
    }
  }
  TMask all(static_cast<std::size_t>(H), std::vector<char>(static_cast<std::size_t>(W), 0));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) all[y][x] = !out[y + 1][x + 1];
  if (pRegion) *pRegion = region;
  return all;
}

// A mask as rows of text, '#' for set pixels: failures read as pictures.
std::vector<std::string> Rows(const TMask& m) {
  std::vector<std::string> rows;
  for (const auto& r : m) {
    rows.emplace_back();
    for (char c : r) rows.back() += c ? '#' : '.';
  }
  return rows;
}

// The outline around the pixels' area, taken exactly (no fit), covers
// every region's pixels and what they enclose, and nothing else: on noise,
// where regions touch at corners, wind round holes and run along the
// border, as on blobs and lines.
TEST_F(R2VTreeTest, PixelAreaOutlinesCoverTheirRegionsExactly) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int W = 36, H = 28;
    const double density = 0.2 + 0.1 * seed;
    const double cx = u(rng) * W, cy = u(rng) * H;
    TBitmap bmp = Picture24(W, H, [&](int x, int y) {
      if (InDisc(x, y, cx, cy, 6) && !InDisc(x, y, cx, cy, 3)) return true;
      if (y == 3 && x > 2 && x < 30) return true;
      return u(rng) < density;
    });
    const TBitmap picture = bmp;
    TR2vSymbol root;
    TVectManager::Create_TR2VSymbol(root, "pic", kWhite);
    FR2V->RasterToPolygons_TBitmap(&bmp, nullptr, root);
    FR2V->FittingR2vTreeObject(root, 0.0, true);
    ASSERT_GT(root.TreeChilds.Count(), 20u);
    // A trace paints the boundary it follows, and a part of a region that
    // the painted boundary cuts off is traced again as an outline of its
    // own; such a piece lies within its region and is not compared here.
    TMask traced(static_cast<std::size_t>(H), std::vector<char>(static_cast<std::size_t>(W), 0));
    int compared = 0;
    for (const TR2vSymbol& n : root.TreeChilds) {
      const TFPoint s = n.R2VPxls.First();
      const TPoint seedPixel{static_cast<int32_t>(s.X), static_cast<int32_t>(s.Y)};
      if (traced[seedPixel.Y][seedPixel.X]) continue;
      TMask region;
      (void)RegionWithHoles(picture, seedPixel, &region);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) traced[y][x] = traced[y][x] || region[y][x];
      ++compared;
      ASSERT_EQ(Rows(Covered(n.R2VPoints, W, H)), Rows(RegionWithHoles(picture, seedPixel)))
          << seed << " " << n.R2vName;
      // The ring is closed and runs along pixel corners.
      EXPECT_EQ(n.R2VPoints.First().X, n.R2VPoints.Last().X);
      EXPECT_EQ(n.R2VPoints.First().Y, n.R2VPoints.Last().Y);
      EXPECT_EQ(n.R2VPoints.First().X - std::floor(n.R2VPoints.First().X), 0.5);
    }
    EXPECT_GT(compared, 10);
  }
}

// Fitted at the road's tolerances, small features keep their pixels' area:
// lone pixels, lines one pixel wide in every direction, small blocks.
TEST_F(R2VTreeTest, FittedPixelAreaOutlinesKeepThinFeatures) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Art;
    std::vector<std::pair<double, double>> Corners;  // exact ring, when given
    // Up to this tolerance every pixel stays covered; beyond it the fit
    // may move a line sideways by that much, but keeps its area.
    double CoveredUpTo = 1.5;
  };
  const std::vector<TCase> cases = {
      {"lone pixel", {".....", "..#..", "....."}, {{1.5, 0.5}, {1.5, 1.5}, {2.5, 1.5}, {2.5, 0.5}, {1.5, 0.5}}},
      {"row", {".......", ".#####.", "......."}, {}},
      {"column", {"...", ".#.", ".#.", ".#.", ".#.", "..."}, {}},
      {"diagonal", {"#.....", ".#....", "..#...", "...#..", "....#.", ".....#"}, {}},
      {"two by one", {"....", ".##.", "...."}, {}},
      {"two by two", {"....", ".##.", ".##.", "...."}, {}},
      {"block with a whisker", {"..........", ".####.....", ".#########", ".####.....", ".........."}, {}},
      // Steeper than a diagonal, with steps of two: both sides' fits lean
      // into the line.
      {"slanted line",
       {"............", "..........#.", ".........##.", "........##..", ".......##...", "......##....",
        "......#.....", ".....#......", "....#.......", "...#........", "..#.........", ".#..........",
        ".#..........", "............"},
       {},
       1.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap bmp = Art24(c.Art);
    const TBitmap picture = bmp;
    const int W = bmp.Width(), H = bmp.Height();
    TR2vSymbol root;
    TVectManager::Create_TR2VSymbol(root, "pic", kWhite);
    FR2V->RasterToPolygons_TBitmap(&bmp, nullptr, root);
    for (double tol : {1.5, 1.0}) {
      FR2V->FittingR2vTreeObject(root, tol, true);
      const TR2vSymbol* art = FindChild(root, kBlack);
      ASSERT_NE(art, nullptr);
      double area = 0.0;
      const lumitra::TVecPointList ring = ListOf(art->R2VPoints);
      TM2dPolygonManager::GetPolygonArea_TVecPoints(ring.head(), ring.tail(), area);
      int dark = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) dark += Pixel24(picture, x, y) == Black;
      // Every dark pixel is covered, and the area is that of the pixels
      // within the fit's reach.
      const TMask covered = Covered(art->R2VPoints, W, H);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          if (tol <= c.CoveredUpTo && Pixel24(picture, x, y) == Black) {
            EXPECT_TRUE(covered[y][x]) << x << "," << y << " at " << tol;
          }
      // Diagonal lines come out as bands through their outer corners.
      EXPECT_GE(std::fabs(area), 0.7 * dark - 1.0) << tol;
      EXPECT_LE(std::fabs(area), 2.0 * dark + 1.0) << tol;
      if (!c.Corners.empty()) {
        EXPECT_EQ(XYOf(art->R2VPoints), c.Corners);
      }
    }
  }
}

// An N x M block is an N x M rectangle through the pixel corners.
TEST_F(R2VTreeTest, BlocksBecomeRectanglesOfTheirPixelSize) {
  for (auto [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {1, 7}, {2, 2}, {2, 9}, {3, 3}, {5, 2}, {17, 11}, {100, 40}}) {
    TBitmap bmp = Picture24(w + 8, h + 8, [&](int x, int y) { return x >= 3 && y >= 4 && x < 3 + w && y < 4 + h; });
    TR2vSymbol root;
    TVectManager::Create_TR2VSymbol(root, "pic", kWhite);
    FR2V->RasterToPolygons_TBitmap(&bmp, nullptr, root);
    FR2V->FittingR2vTreeObject(root, 1.0, true);
    const TR2vSymbol* art = FindChild(root, kBlack);
    ASSERT_NE(art, nullptr);
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9, area = 0.0;
    art->R2VPoints.ForEach([&](const TFPoint& p) {
      x0 = std::min(x0, p.X), y0 = std::min(y0, p.Y), x1 = std::max(x1, p.X), y1 = std::max(y1, p.Y);
    });
    const lumitra::TVecPointList ring = ListOf(art->R2VPoints);
    TM2dPolygonManager::GetPolygonArea_TVecPoints(ring.head(), ring.tail(), area);
    EXPECT_EQ(x0, 2.5) << w << "x" << h;
    EXPECT_EQ(y0, 3.5) << w << "x" << h;
    EXPECT_EQ(x1 - x0, w) << w << "x" << h;
    EXPECT_EQ(y1 - y0, h) << w << "x" << h;
    EXPECT_DOUBLE_EQ(std::fabs(area), double(w) * h) << w << "x" << h;
  }
}

}  // namespace

namespace {

// A window frame one pixel wide with cut corners (a diagonal step), paper
// outside the corners and inside: the paper inside touches the paper
// outside only at pixel corners. Joined through corners, both would be one
// region, lying on both sides of the frame; with the paper joined through
// sides only, the inside is a hole of the frame and the ink inside it an
// island of that hole.
TEST_F(R2VTreeTest, PaperJoinsThroughSidesOnly) {
  const std::vector<std::string> art = {
      "...########...",
      "..#........#..",
      ".#..........#.",
      "#............#",
      "#....####....#",
      "#....####....#",
      "#............#",
      ".#..........#.",
      "..#........#..",
      "...########...",
  };
  for (const bool paperBySides : {true, false}) {
    TBitmap bmp = Art24(art);
    TR2vSymbol root;
    TVectManager::Create_TR2VSymbol(root, "pic", kWhite);
    FR2V->SetPaperColor(paperBySides ? std::optional<TColor>(kWhite) : std::nullopt);
    FR2V->RasterToPolygons_TBitmap(&bmp, nullptr, root);
    FR2V->SetPaperColor(std::nullopt);
    FR2V->FittingR2vTreeObject(root, 1.5, true);
    FR2V->LayerR2vTreeObject(root, false);
    const TR2vSymbol* frame = FindChild(root, kBlack);
    if (!paperBySides) {
      // The fault the paper colour mends: the paper outside and inside is
      // one region, so the paper inside is no hole of the frame.
      if (frame) {
        EXPECT_EQ(FindChild(*frame, kWhite), nullptr) << MarkedShape(root);
      }
      continue;
    }
    // The frame, at the top level, holds the inside paper, which holds the
    // block of ink.
    ASSERT_NE(frame, nullptr) << MarkedShape(root);
    const TR2vSymbol* inside = FindChild(*frame, kWhite);
    ASSERT_NE(inside, nullptr) << MarkedShape(root);
    EXPECT_EQ(inside->R2vIslandHole, ihHole);
    const TR2vSymbol* block = FindChild(*inside, kBlack);
    ASSERT_NE(block, nullptr) << MarkedShape(root);
    EXPECT_EQ(block->R2vIslandHole, ihIsland);
  }
}

// Holes of one paper pixel in a diagonal stroke. The hole at (3, 3) lies
// inside the stroke's edge by a third of a pixel only (the edge passes its
// upper-right corner), and the stroke's ring fitted at 1.5 pixels leaves
// its centre outside; the stroke's traced pixels still hold it. Both holes
// belong to the stroke, whatever ring the fit gives.
TEST_F(R2VTreeTest, HoleOfOnePixelAtTheEdgeOfADiagonalStroke) {
  const std::vector<std::string> art = {
      "##.....",
      "###....",
      "####...",
      "###.#..",
      "##.###.",
      "..#####",
      "..#####",
  };
  TBitmap bmp = Art24(art);
  TR2vSymbol root;
  TVectManager::Create_TR2VSymbol(root, "pic", kWhite);
  FR2V->SetPaperColor(kWhite);
  FR2V->RasterToPolygons_TBitmap(&bmp, nullptr, root);
  FR2V->SetPaperColor(std::nullopt);
  FR2V->FittingR2vTreeObject(root, 1.5, true);
  const TR2vSymbol* stroke = FindChild(root, kBlack);
  ASSERT_NE(stroke, nullptr);
  // The case at hand: the fitted ring alone would place the hole wrong.
  const lumitra::TVecPointList strokeRing = ListOf(stroke->R2VPoints);
  EXPECT_FALSE(TM2dPolygonManager::IsPtInPolygon_PVecPoint(TFPoint{3, 3}, strokeRing.head(), strokeRing.tail()));
  FR2V->LayerR2vTreeObject(root, false);
  stroke = FindChild(root, kBlack);
  ASSERT_NE(stroke, nullptr) << MarkedShape(root);
  std::vector<std::pair<double, double>> holes;
  for (const TR2vSymbol& c : stroke->TreeChilds) {
    EXPECT_EQ(c.R2vFill.InnColor & 0xFFFFFF, kWhite);
    EXPECT_EQ(c.R2vIslandHole, ihHole);
    ASSERT_EQ(c.R2VPxls.Count(), 1u);
    holes.emplace_back(c.R2VPxls.First().X, c.R2VPxls.First().Y);
  }
  std::sort(holes.begin(), holes.end());
  EXPECT_EQ(holes, (std::vector<std::pair<double, double>>{{2, 4}, {3, 3}})) << MarkedShape(root);
}

}  // namespace
