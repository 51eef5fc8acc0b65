#include "M2dClipper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "M2dPolygonBooleaner.h"

namespace {

namespace CL = lumitra::clipper;

// Whether a mapped file of this process has aName in its path.
bool Mapped(const std::string& aName) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(aName) != std::string::npos) return true;
  return false;
}

CL::Path Square(CL::cInt l, CL::cInt b, CL::cInt size) {
  return {{l, b}, {l + size, b}, {l + size, b + size}, {l, b + size}};
}

// Neither Clipper nor its module is mapped before the first clipping; the
// first boolean loads the module, and Clipper with it.
TEST(M2dClipperTest, ModuleIsLoadedOnlyByTheFirstClipping) {
  if (CL::ModuleLoaded()) GTEST_SKIP() << "a clipping ran earlier in this process";
  EXPECT_FALSE(Mapped("lumitra-clipper"));
  EXPECT_FALSE(Mapped("libpolyclipping"));
  TDynDynFPoints rings;
  TDynBooleans holes;
  ASSERT_TRUE(TM2dPolygonBooleaner::PolygonBoolean(baOr, {{0, 0}, {2, 0}, {2, 2}, {0, 2}},
                                                   {{1, 1}, {3, 1}, {3, 3}, {1, 3}}, rings, holes));
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0].size(), 8u);
  EXPECT_EQ(holes, TDynBooleans{false});
  EXPECT_TRUE(CL::ModuleLoaded());
  EXPECT_TRUE(Mapped("lumitra-clipper"));
  EXPECT_TRUE(Mapped("libpolyclipping"));
}

// The four clippings through the module, with results as Clipper gives
// them: outer rings counter-clockwise, holes clockwise.
TEST(M2dClipperTest, ClippingsAndOrientationsComeBackThroughTheModule) {
  const CL::Paths a{Square(0, 0, 4)};
  const CL::Paths b{Square(2, 2, 4)};
  const auto area = [](const CL::Paths& paths) {
    double sum = 0;
    for (const CL::Path& p : paths)
      for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        sum += (static_cast<double>(p[j].X) + p[i].X) * (static_cast<double>(p[j].Y) - p[i].Y);
    return -sum / 2;
  };
  struct TCase {
    CL::ClipType Type;
    double Area;
    std::size_t Paths;
  };
  for (const TCase& c : {TCase{CL::ctIntersection, 4, 1}, TCase{CL::ctUnion, 28, 1},
                         TCase{CL::ctDifference, 12, 1}, TCase{CL::ctXor, 24, 2}}) {
    CL::Paths result{Square(9, 9, 1)};  // emptied first
    ASSERT_TRUE(CL::Execute(c.Type, a, b, result)) << c.Type;
    EXPECT_EQ(result.size(), c.Paths) << c.Type;
    EXPECT_DOUBLE_EQ(area(result), c.Area) << c.Type;
    for (const CL::Path& p : result) EXPECT_TRUE(CL::Orientation(p)) << c.Type;
  }
  // A square with a square hole: the hole comes back clockwise.
  CL::Paths framed;
  ASSERT_TRUE(CL::Execute(CL::ctDifference, {Square(0, 0, 6)}, {Square(2, 2, 2)}, framed));
  ASSERT_EQ(framed.size(), 2u);
  EXPECT_NE(CL::Orientation(framed[0]), CL::Orientation(framed[1]));
  CL::Path reversed = Square(0, 0, 1);
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_FALSE(CL::Orientation(reversed));
  EXPECT_TRUE(CL::Orientation({{0, 0}, {5, 5}}));  // no area
}

// Clipper refuses coordinates beyond its range by throwing inside the
// module; the caller gets false and an empty result, never the exception.
TEST(M2dClipperTest, PathsClipperRefusesGiveFalseAndNoResult) {
  const CL::cInt far = CL::cInt{1} << 62;
  CL::Paths result{Square(0, 0, 1)};
  EXPECT_FALSE(CL::Execute(CL::ctUnion, {Square(far, 0, 1)}, {Square(0, 0, 1)}, result));
  EXPECT_TRUE(result.empty());
  // Nothing is left behind: the next clipping works.
  EXPECT_TRUE(CL::Execute(CL::ctUnion, {Square(0, 0, 1)}, {}, result));
  EXPECT_EQ(result.size(), 1u);
}

}  // namespace
