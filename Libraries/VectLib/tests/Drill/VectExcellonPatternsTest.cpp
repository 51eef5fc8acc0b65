/*
 * Tests how the Excellon reader turns pattern records (M25 opens a pattern, M01 closes it, M02
 * lines and R counts repeat it) into layer blocks that keep their objects once and list one
 * placement per copy, each with a shift, rotation and mirror. Each test loads a text with fixed
 * 2.4 decimal-inch settings through Load. Filled keeps only the blocks that hold objects, and
 * ExpectPlacements compares each block's step-repeat list with the expected single-copy
 * placements. Later tests cover R repeating the last hole, counts of zero or below, counts too
 * large for their line, and nesting that is deep or unbalanced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "DrillReadTestSupport.h"
#include "ReaderTestSupport.h"
#include "ServiceFrame.h"
#include "UserInteraction.h"
#include "VectExcellonManager.h"

namespace {

using namespace reader_test;

class ExcellonPatternTest : public drill_read_test::ExcellonServiceTest {
 protected:
  // Writes the text to p.drl and reads it with 2 integer and 4 decimal digits, inch header and
  // data, and decimal coordinates. The reader writes the format back into fmt, which is then
  // dropped.
  bool Load(const std::string& text, TVectLayer& lyr) {
    TExcellonFormat fmt = efFormat1;
    return exc->LoadExcellon_TVectLayer(dir.Write("p.drl", text), lyr, 2, 4, uInch, uInch, xyDecimal, fmt, nullptr,
                                        ccASCII);
  }
};

// Pointers into lyr.LyrBlocks, valid only while that list is unchanged. Blocks whose first boolean
// layer is empty, such as the one an empty M02 starts, are skipped, so an index into the result
// counts only blocks that drilled something.
std::vector<const TLayerBlock*> Filled(const TVectLayer& lyr) {
  std::vector<const TLayerBlock*> r;
  for (const TLayerBlock& b : lyr.LyrBlocks)
    if (!b.lbBooleanLayers.front().BLyrObjects.IsEmpty()) r.push_back(&b);
  return r;
}

// One expected placement: shift, counterclockwise rotation in degrees, and mirror in X.
struct TPlace {
  double X, Y, Rot;
  bool Mirror;
};

// The count is asserted first, so the loop never indexes past either list. Every placement must be
// a single copy (NX and NY of 1, no step distance): repeats are unrolled into separate placements,
// not stored as an array.
void ExpectPlacements(const TLayerBlock& b, const std::vector<TPlace>& want) {
  ASSERT_EQ(b.lbStepRepeats.size(), want.size()) << b.lbName;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const TStepRepeat& p = b.lbStepRepeats[i];
    SCOPED_TRACE(b.lbName + " placement " + std::to_string(i));
    EXPECT_NEAR(p.srShiftXY.X, want[i].X, 1e-9);
    EXPECT_NEAR(p.srShiftXY.Y, want[i].Y, 1e-9);
    EXPECT_NEAR(p.srCcwRotDeg, want[i].Rot, 1e-9);
    EXPECT_EQ(p.srMirrorX, want[i].Mirror);
    EXPECT_EQ(p.srNX, 1);
    EXPECT_EQ(p.srNY, 1);
    EXPECT_EQ(p.srDX, 0.0);
    EXPECT_EQ(p.srDY, 0.0);
  }
}

// The untransformed placement that the first copy of every pattern gets.
const TPlace Id{0, 0, 0, false};

TEST_F(ExcellonPatternTest, PatternRepeatedAtM02OffsetsCountsFromThePreviousRepeat) {
  TVectLayer lyr;
  // Offsets add up from the previous repeat: two M02X1.0 lines place copies at 1 and 2. The hole
  // at 5,5 after M08 falls in a second block with no placements.
  ASSERT_TRUE(Load("T1C0.01\nT1\nM25\nX0Y0\nX0.5Y0\nM01\nM02X1.0Y0\nM02X1.0Y0\nM08\nX5Y5\n", lyr));
  const auto blocks = Filled(lyr);
  ASSERT_EQ(blocks.size(), 2u);
  ExpectPlacements(*blocks[0], {Id, {1, 0, 0, false}, {2, 0, 0, false}});
  EXPECT_EQ(blocks[0]->lbBooleanLayers.front().BLyrObjects.Count(), 2u);  // kept once, placed three times
  ExpectPlacements(*blocks[1], {});
}

TEST_F(ExcellonPatternTest, PatternOfTwoToolsRepeatedOnceByM02) {
  TVectLayer lyr;
  ASSERT_TRUE(Load("T1C0.01\nT2C0.02\nM25\nT1\nX0Y0\nT2\nX1Y1\nM01\nM02X1.0Y0\n", lyr));
  const auto blocks = Filled(lyr);
  ASSERT_EQ(blocks.size(), 2u);
  // Both tool runs inside the pattern become blocks, and each gets the same two placements.
  ExpectPlacements(*blocks[0], {Id, {1, 0, 0, false}});
  ExpectPlacements(*blocks[1], {Id, {1, 0, 0, false}});
}

TEST_F(ExcellonPatternTest, MirrorAndSwapCodesOfARepeatRecord) {
  struct TCase {
    const char* Line;
    TPlace Want;
  };
  // Codes after M02 compose in the order written: M80 alone gives a mirrored 180, M70 twice gives
  // -180, and M90 then M80 cancels the mirror and leaves 180.
  const TCase cases[] = {
      {"M02M80", {0, 0, 180, true}},     {"M02M20", {0, 0, 180, true}},      {"M02M90", {0, 0, 0, true}},
      {"M02M70", {0, 0, -90, false}},    {"M02M80M70", {0, 0, 90, true}},     {"M02X0.5M22", {0.5, 0, 0, true}},
      {"M02M70M70", {0, 0, -180, false}}, {"M02M90M80", {0, 0, 180, false}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    TVectLayer lyr;
    ASSERT_TRUE(Load(std::string("T1C0.01\nT1\nM25\nX0Y0\nM01\n") + c.Line + "\n", lyr));
    const auto blocks = Filled(lyr);
    ASSERT_EQ(blocks.size(), 1u);
    ExpectPlacements(*blocks[0], {Id, c.Want});
  }
}

TEST_F(ExcellonPatternTest, EmptyM02StartsABlockAndTheRepeatsGoOn) {
  TVectLayer lyr;
  // Every repeat copies the pattern as it was drilled, for both tools.
  ASSERT_TRUE(Load("T1C0.01\nT2C0.02\nM25\nT1\nX0Y0\nT2\nX1Y1\nM01\nM02X1.0Y0\nM02\nM02X1.0Y0\n", lyr));
  const auto blocks = Filled(lyr);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(lyr.LyrBlocks.size(), 3u);  // the block the empty M02 started stays empty
  ExpectPlacements(*blocks[0], {Id, {1, 0, 0, false}, {2, 0, 0, false}});
  ExpectPlacements(*blocks[1], {Id, {1, 0, 0, false}, {2, 0, 0, false}});
}

TEST_F(ExcellonPatternTest, RepeatsOfANestedPatternCopyItsPlacements) {
  TVectLayer lyr;
  // The inner pattern is repeated once; the outer repeats copy both copies.
  ASSERT_TRUE(Load("T1C0.01\nT1\nM25\nM25\nX0Y0\nM01\nM02X1.0Y0\nM01\nM02Y1.0\nM02Y1.0\n", lyr));
  const auto blocks = Filled(lyr);
  ASSERT_EQ(blocks.size(), 1u);
  // Two inner copies (0 and 1 in X), each copied again at Y offsets 1 and 2: six placements.
  ExpectPlacements(*blocks[0],
                   {Id, {1, 0, 0, false}, {0, 1, 0, false}, {1, 1, 0, false}, {0, 2, 0, false}, {1, 2, 0, false}});
}

TEST_F(ExcellonPatternTest, RRepeatsAPatternUnrolledIntoPlacements) {
  {
    TVectLayer lyr;
    // R3 with M02 yields the first copy plus two more at 1 and 2, the same as two separate M02X1.0
    // lines.
    ASSERT_TRUE(Load("T1C0.01\nT1\nM25\nX0Y0\nM01\nR3M02X1.0Y0\n", lyr));
    const auto blocks = Filled(lyr);
    ASSERT_EQ(blocks.size(), 1u);
    ExpectPlacements(*blocks[0], {Id, {1, 0, 0, false}, {2, 0, 0, false}});
  }
  {
    TVectLayer lyr;
    ASSERT_TRUE(Load("T1C0.01\nT2C0.02\nM25\nT1\nX0Y0\nT2\nX1Y1\nM01\nR2M02X1.0Y0\n", lyr));
    const auto blocks = Filled(lyr);
    ASSERT_EQ(blocks.size(), 2u);
    ExpectPlacements(*blocks[0], {Id, {1, 0, 0, false}});
    ExpectPlacements(*blocks[1], {Id, {1, 0, 0, false}});
  }
  {
    // Placements already there are each composed with every step: 2 x 3.
    TVectLayer lyr;
    ASSERT_TRUE(Load("T1C0.01\nT1\nM25\nX0Y0\nM01\nM02X1.0Y0\nR3M02Y1.0\n", lyr));
    const auto blocks = Filled(lyr);
    ASSERT_EQ(blocks.size(), 1u);
    ExpectPlacements(*blocks[0], {Id,
                                  {1, 0, 0, false},
                                  {0, 1, 0, false},
                                  {0, 2, 0, false},
                                  {1, 1, 0, false},
                                  {1, 2, 0, false}});
  }
}

TEST_F(ExcellonPatternTest, RRepeatsTheLastHole) {
  TVectLayer lyr;
  // R3 drills three more holes after the one it repeats.
  ASSERT_TRUE(Load("T1C0.01\nT1\nX0Y0\nR3X0.1\nY1\n", lyr));
  const auto objs = Objects(lyr);
  ASSERT_EQ(objs.size(), 5u);
  const double want[][2] = {{0, 0}, {0.1, 0}, {0.2, 0}, {0.3, 0}, {0.3, 1}};
  for (std::size_t i = 0; i < objs.size(); ++i) {
    EXPECT_NEAR(objs[i]->Shape().oCXY.X, want[i][0], 1e-9) << i;
    EXPECT_NEAR(objs[i]->Shape().oCXY.Y, want[i][1], 1e-9) << i;
  }
  // R after a plain hole adds objects, never placements.
  for (const TLayerBlock& b : lyr.LyrBlocks) EXPECT_TRUE(b.lbStepRepeats.empty());
}

TEST_F(ExcellonPatternTest, ZeroAndNegativeCountsChangeNothing) {
  // Counts of zero or below add neither holes nor placements, so only the first hole remains.
  for (const char* r : {"R0X0.1", "R-2X0.1", "R0M02X1.0", "R-1M02X1.0"}) {
    SCOPED_TRACE(r);
    TVectLayer lyr;
    ASSERT_TRUE(Load(std::string("T1C0.01\nT1\nM25\nX0Y0\nM01\n") + r + "\n", lyr));
    EXPECT_EQ(Objects(lyr).size(), 1u);
    for (const TLayerBlock& b : lyr.LyrBlocks) EXPECT_TRUE(b.lbStepRepeats.empty());
  }
}

TEST_F(ExcellonPatternTest, HostileRepeatCountsFailTheirLineOnly) {
  TVectLayer lyr;
  ASSERT_TRUE(Load("T1C0.01\nT1\nM25\nX0Y0\nM01\nM02X1.0Y0\n"
                   "R2000000000X0.1\n"    // line 7: two thousand million hits
                   "R3000000M02X1.0\n"    // line 8: over the placement limit
                   "R1500M02Y1.0\n"       // 2 x 1500 placements: fits
                   "R1500M02Y1.0\n"       // line 10: 3000 x 1500 does not
                   "X9Y9\n",
                   lyr));
  // Each count that is too large is logged with its line number and only that line is dropped;
  // reading goes on.
  EXPECT_TRUE(Logged("   ln:7, R2000000000X0.1"));
  EXPECT_TRUE(Logged("   ln:8, R3000000M02X1.0"));
  EXPECT_TRUE(Logged("   ln:10, R1500M02Y1.0"));
  // Only the holes at 0,0 and 9,9 remain, because the huge R line drilled nothing.
  EXPECT_EQ(Objects(lyr).size(), 2u);
  const auto blocks = Filled(lyr);
  ASSERT_FALSE(blocks.empty());
  // The M02 line gives 2 placements and the first R1500 multiplies them to 3000; the second R1500
  // would make 4.5 million and is refused.
  EXPECT_EQ(blocks[0]->lbStepRepeats.size(), 3000u);
}

TEST_F(ExcellonPatternTest, DeepNestingAndStrayPatternEndsStaySafe) {
  // An M01 and an M02 before any pattern, then 30 unclosed M25 openings, 40 stray M01 and a final
  // M02: the load must still succeed with 30 holes and only single-copy placements.
  std::string text = "T1C0.01\nT1\nM01\nM24\nM02X1.0\n";
  for (int i = 0; i < 30; ++i) text += "M25\nX" + std::to_string(i) + "Y0\n";
  text += "M02X1.0Y0\nR2M02Y1.0\n";
  for (int i = 0; i < 40; ++i) text += "M01\n";
  text += "M02X1.0Y0\n";
  TVectLayer lyr;
  ASSERT_TRUE(Load(text, lyr));
  EXPECT_EQ(Objects(lyr).size(), 30u);
  for (const TLayerBlock& b : lyr.LyrBlocks)
    for (const TStepRepeat& p : b.lbStepRepeats) EXPECT_EQ(p.srNX, 1);
}

}  // namespace
