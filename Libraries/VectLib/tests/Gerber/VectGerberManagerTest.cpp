/*
 * Checks the Gerber manager's settings and value helpers. It covers a new service's defaults,
 * digit counts and the rate they set, and the choice of output unit. It also covers coordinates
 * and sizes as integral or decimal text, with rounding and range limits, and the dropping of an
 * unchanged axis against the last position the manager keeps. Last come the reader's equation,
 * island-hole and arc-centre helpers. The fixture requires sole ownership of the service so every
 * test starts from defaults, and it gathers log lines so tests can check what was reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "M2dQueryer.h"
#include "ServiceFrame.h"
#include "VectGerberManager.h"
#include "VectManager.h"

namespace {

using GM = TVectGerberManager;

// A fresh service with its defaults for every test (no other test holds it).
class GerberManagerTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectGerberManager> gerber;
  std::vector<std::string> log;

  void SetUp() override {
    // A count of 1 means no other holder kept a service whose settings another test changed.
    ASSERT_EQ(GM::RefCount(), 1) << "the defaults below need a newly built service";
    gerber->SetOnOutputLogInfo([this](const std::string& s) { log.push_back(s); });
  }

  // The seed "untouched" makes a conversion that leaves the text alone visible.
  std::string Coordinate(double v, TValueUnit aData, TValueUnit aOut) {
    std::string t = "untouched";
    EXPECT_TRUE(gerber->GetCoordinateText(v, aData, aOut, t)) << v;
    return t;
  }
};

TEST_F(GerberManagerTest, Defaults) {
  EXPECT_EQ(gerber->UnitFileName(), "VectGerberManage");
  EXPECT_EQ(gerber->OutputValueType(), ntIntegral);
  EXPECT_EQ(gerber->OutputDecimalNum(), 6);
  EXPECT_EQ(gerber->OutputIntegralNum(), 2);
  // The rate is 10^6 for 6 decimals. The input divisor 1000 matches 3 input decimals.
  EXPECT_DOUBLE_EQ(gerber->MultipleRate(), 1000000.0);
  EXPECT_TRUE(gerber->OmitSameXY());
  EXPECT_TRUE(gerber->OutputMacro());
  EXPECT_FALSE(gerber->OutputTextInPolygon());
  EXPECT_TRUE(gerber->PolygonBooleanTransparentSymbols());
  EXPECT_FALSE(gerber->OutputGroupedSymbosAsMacro());
  EXPECT_EQ(gerber->FXInputIntegerM, 2);
  EXPECT_EQ(gerber->FXInputDecimalN, 3);
  EXPECT_DOUBLE_EQ(gerber->FDecimalDiv, 1000.0);
  EXPECT_DOUBLE_EQ(gerber->FInputXScale, 1.0);
  EXPECT_TRUE(gerber->FEquationList.empty());
  double v = 1.0;
  // The default absolute handler leaves the value as it is; it does not add 2.5.
  gerber->FValueAbsIncProc(2.5, v);
  EXPECT_DOUBLE_EQ(v, 1.0) << "absolute coordinates by default";
  EXPECT_EQ(gerber->FStringConvertProc, &TCrsFileManager::String_Ascii_To_Ascii);
}

// Digit counts below 3 are raised to 3, and the rate follows the decimal count: 3 gives 1000 and 8
// gives 10^8.
TEST_F(GerberManagerTest, DigitSettersKeepAtLeastThree) {
  gerber->SetOutputDecimalNum(2);
  EXPECT_EQ(gerber->OutputDecimalNum(), 3);
  EXPECT_DOUBLE_EQ(gerber->MultipleRate(), 1000.0);
  gerber->SetOutputDecimalNum(8);
  EXPECT_EQ(gerber->OutputDecimalNum(), 8);
  EXPECT_DOUBLE_EQ(gerber->MultipleRate(), 100000000.0);
  gerber->SetOutputIntegralNum(2);
  EXPECT_EQ(gerber->OutputIntegralNum(), 3);
  gerber->SetOutputIntegralNum(4);
  EXPECT_EQ(gerber->OutputIntegralNum(), 4);
}

TEST_F(GerberManagerTest, OutputUnitIsInchOrMillimetre) {
  EXPECT_EQ(GM::GerberOutputUnit(uInch), uInch);
  EXPECT_EQ(GM::GerberOutputUnit(uMil), uInch);
  EXPECT_EQ(GM::GerberOutputUnit(uCM), uMM);
  EXPECT_EQ(GM::GerberOutputUnit(uMM), uMM);
  EXPECT_EQ(GM::GerberOutputUnit(uUM), uMM);
}

// Worked values. 1.25 mm times 10^6 is 49212.98 inch units, rounded to 49213. 500 mil is 0.5 inch,
// giving 500000. 1 cm is 10 mm, giving 10^7. In decimal mode with 4 decimals, 2 um is 0.002 mm,
// written "0.0020". None of these log anything.
TEST_F(GerberManagerTest, CoordinateAndSizeTexts) {
  // 1.25 mm = 0.0492129859... inch (1 inch = 25.3998 mm).
  EXPECT_EQ(Coordinate(1.25, uMM, uInch), "49213");
  EXPECT_EQ(gerber->GetSizeText(1.25, uMM, uInch), "0.049213");
  EXPECT_EQ(Coordinate(-0.5, uInch, uInch), "-500000");
  EXPECT_EQ(Coordinate(0.0, uInch, uInch), "0");
  EXPECT_EQ(Coordinate(500.0, uMil, uInch), "500000");
  EXPECT_EQ(Coordinate(1.0, uCM, uMM), "10000000");
  EXPECT_EQ(gerber->GetSizeText(1.0, uInch, uInch), "1.000000");

  gerber->SetOutputValueType(ntDecimal);
  EXPECT_EQ(Coordinate(1.25, uMM, uInch), "0.049213");
  EXPECT_EQ(Coordinate(-0.5, uInch, uInch), "-0.500000");
  gerber->SetOutputDecimalNum(4);
  EXPECT_EQ(Coordinate(2.0, uUM, uMM), "0.0020");
  EXPECT_EQ(gerber->GetSizeText(0.5, uInch, uInch), "0.5000");
  EXPECT_TRUE(log.empty());
}

TEST_F(GerberManagerTest, IntegralRoundsHalvesToEven) {
  gerber->SetOutputDecimalNum(3);
  // At 3 decimals 0.0025 scales to 2.5 and ends on 2, and 0.0035 scales to 3.5 and ends on 4:
  // halves go to the even neighbour.
  EXPECT_EQ(gerber->DecimalToIntegral(0.0025), 2);
  EXPECT_EQ(gerber->DecimalToIntegral(0.0035), 4);
  EXPECT_EQ(gerber->DecimalToIntegral(-0.0025), -2);
  gerber->SetOutputDecimalNum(6);
  EXPECT_EQ(gerber->DecimalToIntegral(0.0000025), 2);
  EXPECT_EQ(gerber->DecimalToIntegral(0.0000035), 4);
}

TEST_F(GerberManagerTest, CoordinateBeyondTheIntegerRangeIsRefused) {
  // 2147.483647 inch is the last value that fits with 6 decimals.
  EXPECT_EQ(Coordinate(2147.483647, uInch, uInch), "2147483647");
  EXPECT_EQ(Coordinate(-2147.483648, uInch, uInch), "-2147483648");
  // Each refused value returns false, empties the text and logs one line, so four values give four
  // lines.
  for (double v : {2147.483648, -2147.483649, 1e12, std::nan("")}) {
    std::string t = "untouched";
    EXPECT_FALSE(gerber->GetCoordinateText(v, uInch, uInch, t)) << v;
    EXPECT_EQ(t, "");
  }
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "   Value Too Big: 2147.483648 Inch");
  // A decimal coordinate has no such limit.
  gerber->SetOutputValueType(ntDecimal);
  EXPECT_EQ(Coordinate(3000.0, uInch, uInch), "3000.000000");
}

TEST_F(GerberManagerTest, UnchangedAxisIsLeftOut) {
  std::string sx, sy;
  ASSERT_TRUE(gerber->GetXYText(1.0, 2.0, uInch, uInch, sx, sy));
  EXPECT_EQ(sx, "X1000000");
  EXPECT_EQ(sy, "Y2000000");
  // A difference of 1e-11 counts as the same X.
  ASSERT_TRUE(gerber->GetXYText(1.0 + 1e-11, 3.0, uInch, uInch, sx, sy));
  EXPECT_EQ(sx, "") << "equal within 1e-10";
  EXPECT_EQ(sy, "Y3000000");
  ASSERT_TRUE(gerber->GetXYText(1.0, 3.0, uInch, uInch, sx, sy));
  EXPECT_EQ(sx, "");
  EXPECT_EQ(sy, "") << "both empty: the caller writes both";
  // The last position follows every call, even when both axes are left out.
  EXPECT_DOUBLE_EQ(gerber->LastX(), 1.0);
  EXPECT_DOUBLE_EQ(gerber->LastY(), 3.0);

  gerber->SetOmitSameXY(false);
  ASSERT_TRUE(gerber->GetXYText(1.0, 3.0, uInch, uInch, sx, sy));
  EXPECT_EQ(sx, "X1000000");
  EXPECT_EQ(sy, "Y3000000");

  gerber->SetOmitSameXY(true);
  // After ResetLastXY, LastX holds NoLastPosition, so the next X is written.
  gerber->ResetLastXY();
  EXPECT_DOUBLE_EQ(gerber->LastX(), GM::NoLastPosition);
  ASSERT_TRUE(gerber->GetXYText(1.0, 3.0, uInch, uInch, sx, sy));
  EXPECT_EQ(sx, "X1000000");

  // An out-of-range value fails and empties both texts.
  EXPECT_FALSE(gerber->GetXYText(5000.0, 3.0, uInch, uInch, sx, sy));
  EXPECT_EQ(sx, "");
  EXPECT_EQ(sy, "");
}

TEST_F(GerberManagerTest, ValueIncreasing) {
  double v = 1.0;
  GM::ValueIncreasing_Increasing(2.5, v);
  EXPECT_DOUBLE_EQ(v, 3.5);
  GM::ValueIncreasing_Absolute(2.5, v);
  EXPECT_DOUBLE_EQ(v, 3.5);
}

// AddEquation ignores a null list, and ClearEquationList accepts null.
TEST_F(GerberManagerTest, ReaderHelpers) {
  TEquationList list;
  GM::AddEquation(&list, "$1", "$2x2");
  GM::AddEquation(nullptr, "$3", "1");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].eqLeft, "$1");
  EXPECT_EQ(list[0].eqRight, "$2x2");
  GM::ClearEquationList(&list);
  EXPECT_TRUE(list.empty());
  GM::ClearEquationList(nullptr);

  TVectSymbol surface;
  TVectManager::Create_TVectSymbol(surface, "s", stIslandHoleSurface, 0);
  TVectSymbol child;
  TVectManager::Create_TVectSymbol(child, "c", stRect, 0);
  child.Rect().rectRadX = 1;
  child.srVectSymbDummyPolygons.push_back({{0, 0}, {1, 0}, {1, 1}});
  // Each call appends its own copy, so two calls give two children.
  GM::AddIslnadHole(surface, child);
  GM::AddIslnadHole(surface, child);
  ASSERT_EQ(surface.Group().SymbolGrp.Count(), 2u);
  const TVectSymbol& copy = *surface.Group().SymbolGrp.head();
  EXPECT_EQ(*copy.srName, "c");
  EXPECT_TRUE(copy.srVectSymbDummyPolygons.empty()) << "no outline cache in the copy";
  EXPECT_EQ(child.srVectSymbDummyPolygons.size(), 1u) << "the caller's record is its own";

  TVectSymbol notAGroup = child;
  // A target that is not a group stays a rectangle.
  GM::AddIslnadHole(notAGroup, child);
  EXPECT_EQ(notAGroup.srSymbTp, stRect);
}

TEST_F(GerberManagerTest, SingleQuadrantArcCentre) {
  double cx = 0, cy = 0;
  // Quarter circle of radius 1 from (1, 0) to (0, 1): centre (0, 0) on the
  // left of the chord, (1, 1) on its right.
  GM::SingleQuadrantArcCentre(false, cx, cy, 1.0, TFPoint{0, 1}, TFPoint{1, 0});
  EXPECT_NEAR(cx, 0.0, 1e-12);
  EXPECT_NEAR(cy, 0.0, 1e-12);
  GM::SingleQuadrantArcCentre(true, cx, cy, 1.0, TFPoint{0, 1}, TFPoint{1, 0});
  EXPECT_NEAR(cx, 1.0, 1e-12);
  EXPECT_NEAR(cy, 1.0, 1e-12);
  // A radius shorter than half the chord: the chord's middle.
  GM::SingleQuadrantArcCentre(false, cx, cy, 0.1, TFPoint{2, 0}, TFPoint{0, 0});
  EXPECT_NEAR(cx, 1.0, 1e-12);
  EXPECT_NEAR(cy, 0.0, 1e-12);
}

}  // namespace
