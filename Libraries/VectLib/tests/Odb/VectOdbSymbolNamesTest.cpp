// ODB++ standard symbol names: parsing names into pad symbols, composing
// names from symbols, and the round trip between the two.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../WinLib/tests/TempEnvironment.h"
#include "Format.h"
#include "OdbSymbolTestSupport.h"
#include "StringManager.h"
#include "VectManager.h"
#include "VectOdbManager.h"
#include "VectQueryer.h"

namespace {

// Tolerance in inch for every size decoded from a name; names hold mils or microns, so 1e-9 inch
// is far below one unit of the smallest digit.
constexpr double Eps = 1e-9;
// Corner order matches the digits 1 to 4 of a name's corner field, as the cases show: "13" gives
// upper right and lower left, "24" upper left and lower right, "34" lower left and lower right.
const TCorners AllCorners{cnUpperRight, cnUpperLeft, cnLowerLeft, cnLowerRight};

// Each test in this fixture talks to one shared service and checks its log, so the fixture routes
// every log message into Log and undoes the routing afterwards.
class OdbSymbolNames : public ::testing::Test {
 protected:
  void SetUp() override {
    // The callback captures this, so TearDown clears it again, and the service holds no callback
    // into a fixture that no longer exists.
    odb->FOnOutputLogInfo = [this](const std::string& s) { Log.push_back(s); };
  }
  void TearDown() override {
    odb->FOnOutputLogInfo = nullptr;
    // One test sets the counter to 7, which then prefixes log lines as "ln:7"; resetting it keeps
    // later tests' messages unprefixed by a stale count.
    odb->SetLineCounter(0);
  }
  // The service makes its extraction folder below the user's data folder.
  lumitra::testing::TTempEnvironment Env;
  // Declared after Env, so the temporary environment is built before the service is reached and is
  // torn down after it.
  lumitra::TServiceRef<TVectOdbManager> odb;
  // Messages in the order the service emitted them; parsing a valid name must leave this empty.
  std::vector<std::string> Log;
};

// Unit is the unit used when the name carries no unit letter: "R10 I" read with uUM still yields
// 0.005 inch, and "r254 M" read with uMil yields 127 microns. A null Check skips the kind-specific
// checks.
struct TParseCase {
  const char* Text;
  TValueUnit Unit;
  TVectSymbolType Type;
  double Deg;
  std::function<void(const TVectSymbol&)> Check;
};

// Sizes land as radii in inch: "r10" is 10 mil across, so each radius is 0.005; "rect20x10" gives
// radii 0.01 and 0.005.
TEST_F(OdbSymbolNames, StandardNamesDecodeIntoTheirShapesInInch) {
  const double mil = 0.001;
  const double um = 1.0 / 25399.8;  // the model's inch is 25.3998 mm
  // A name's turn maps to srDeg as 360 minus it, wrapped: "_90" gives 270, "_-45" gives 405 mod
  // 360 = 45. A rectangle with a third value and no marker ("rect20x10x2") still reads as rounded.
  // Hole letters p, v and n give plated, via and non-plated.
  const std::vector<TParseCase> cases = {
      {"r10", uMil, stEllipse, 0.0,
       [&](const TVectSymbol& s) {
         EXPECT_NEAR(s.Ellipse().ellipseRadX, 0.005, Eps);
         EXPECT_NEAR(s.Ellipse().ellipseRadY, 0.005, Eps);
       }},
      {"R10 I", uUM, stEllipse, 0.0, [&](const TVectSymbol& s) { EXPECT_NEAR(s.Ellipse().ellipseRadX, 0.005, Eps); }},
      {"r254 M", uMil, stEllipse, 0.0,
       [&](const TVectSymbol& s) { EXPECT_NEAR(s.Ellipse().ellipseRadX, 127 * um, Eps); }},
      {"  s20\t", uMil, stRect, 0.0,
       [&](const TVectSymbol& s) {
         EXPECT_NEAR(s.Rect().rectRadX, 10 * mil, Eps);
         EXPECT_NEAR(s.Rect().rectRadY, 10 * mil, Eps);
       }},
      {"rect20x10", uMil, stRect, 0.0,
       [&](const TVectSymbol& s) {
         EXPECT_NEAR(s.Rect().rectRadX, 0.01, Eps);
         EXPECT_NEAR(s.Rect().rectRadY, 0.005, Eps);
       }},
      {"rect20x10xr2", uMil, stOdbRndRect, 0.0,
       [&](const TVectSymbol& s) {
         EXPECT_NEAR(s.OdbRect().odbRectCornerRad, 2 * mil, Eps);
         EXPECT_EQ(s.OdbRect().odbRectCorners, AllCorners);
       }},
      {"rect20x10xc2x13", uMil, stOdbChamfRect, 0.0,
       [&](const TVectSymbol& s) {
         EXPECT_EQ(s.OdbRect().odbRectCorners, (TCorners{cnUpperRight, cnLowerLeft}));
       }},
      {"rect20x10x2", uMil, stOdbRndRect, 0.0,
       [&](const TVectSymbol& s) { EXPECT_NEAR(s.OdbRect().odbRectRadX, 0.01, Eps); }},
      {"rect20x10_90", uMil, stRect, 270.0, nullptr},
      {"rect20x10xr2_90", uMil, stOdbRndRect, 270.0, nullptr},
      {"r10_-45", uMil, stEllipse, 45.0, nullptr},
      {"oval30x10", uMil, stOval, 0.0, [&](const TVectSymbol& s) { EXPECT_NEAR(s.Ellipse().ellipseRadX, 0.015, Eps); }},
      {"di30x20", uMil, stDiamond, 0.0, [&](const TVectSymbol& s) { EXPECT_NEAR(s.Rect().rectRadY, 0.01, Eps); }},
      {"el30x20", uMil, stEllipse, 0.0, [&](const TVectSymbol& s) { EXPECT_NEAR(s.Ellipse().ellipseRadY, 0.01, Eps); }},
      {"oct30x30x5", uMil, stOdbOctagon, 0.0,
       [&](const TVectSymbol& s) { EXPECT_NEAR(s.OdbSide().odbSideRad, 5 * mil, Eps); }},
      {"hex_l30x20x5", uMil, stOdbHHexagon, 0.0, nullptr},
      {"hex_s30x20x5", uMil, stOdbVHexagon, 0.0, nullptr},
      {"donut_r30x10", uMil, stRndDonut, 0.0,
       [&](const TVectSymbol& s) {
         EXPECT_NEAR(s.Donut().donutOutRad, 0.015, Eps);
         EXPECT_NEAR(s.Donut().donutInnRad, 0.005, Eps);
       }},
      {"donut_s30x10", uMil, stSqrDonut, 0.0, nullptr},
      {"donut_s30x10x2x24", uMil, stOdbRndSqrDonut, 0.0,
       [&](const TVectSymbol& s) {
         EXPECT_NEAR(s.OdbDonut().odbDonutOutWDia, 0.03, Eps);
         EXPECT_EQ(s.OdbDonut().odbDonutCorners, (TCorners{cnUpperLeft, cnLowerRight}));
       }},
      {"donut_sr30x10", uMil, stOdbSqrRndDonut, 0.0, nullptr},
      {"donut_rc40x30x5", uMil, stOdbRectDonut, 0.0,
       [&](const TVectSymbol& s) { EXPECT_NEAR(s.OdbDonut().odbDonutLineW, 5 * mil, Eps); }},
      {"donut_rc40x30x5x3", uMil, stOdbRndRectDonut, 0.0,
       [&](const TVectSymbol& s) {
         EXPECT_NEAR(s.OdbDonut().odbDonutCornerRad, 3 * mil, Eps);
         EXPECT_EQ(s.OdbDonut().odbDonutCorners, AllCorners);
       }},
      {"donut_o40x30x5", uMil, stOdbOvalDonut, 0.0, nullptr},
      {"bfr20", uMil, stOdbButterfly, 0.0, [&](const TVectSymbol& s) { EXPECT_NEAR(s.OdbButterfly().odbBfrDia, 0.02, Eps); }},
      {"bfs20", uMil, stOdbSqrButterfly, 0.0, nullptr},
      {"tri20x10", uMil, stOdbTriangle, 0.0, [&](const TVectSymbol& s) { EXPECT_NEAR(s.OdbTriangle().odbTriHeight, 0.01, Eps); }},
      {"oval_h20x10", uMil, stOdbHalfOval, 0.0, nullptr},
      {"thr70x50x45x4x10", uMil, stOdbRndThermalRnd, 0.0,
       [&](const TVectSymbol& s) {
         EXPECT_NEAR(s.OdbThermal().odbThmlOutDiaW, 0.07, Eps);
         EXPECT_FLOAT_EQ(s.OdbThermal().odbThmlSpokeAngle, 45.0f);
         EXPECT_EQ(s.OdbThermal().odbThmlSpokeNum, 4);
         EXPECT_NEAR(s.OdbThermal().odbThmlSpokeGap, 0.01, Eps);
       }},
      {"ths70x50x45x4x10", uMil, stOdbRndThermalSqr, 0.0, nullptr},
      {"s_ths70x50x45x4x10", uMil, stOdbSqrThermal, 0.0, nullptr},
      {"s_ths70x50x45x4x10x5x1", uMil, stOdbRndSqrThermal, 0.0,
       [&](const TVectSymbol& s) { EXPECT_EQ(s.OdbThermal().odbThmlCorners, TCorners{cnUpperRight}); }},
      {"s_tho70x50x45x4x10", uMil, stOdbSqrThermalOpen, 0.0, nullptr},
      {"sr_ths70x50x45x4x10", uMil, stOdbSqrRndThermal, 0.0, nullptr},
      {"rc_ths70x50x45x4x10x8", uMil, stOdbRectThermal, 0.0,
       [&](const TVectSymbol& s) { EXPECT_NEAR(s.OdbThermal().odbThmlSpokeAirGapLnW, 8 * mil, Eps); }},
      {"rc_ths70x50x45x4x10x8x3", uMil, stOdbRndRectThermal, 0.0,
       [&](const TVectSymbol& s) { EXPECT_EQ(s.OdbThermal().odbThmlCorners, AllCorners); }},
      {"rc_tho70x50x45x4x10x8", uMil, stOdbRectThermalOpen, 0.0, nullptr},
      {"o_ths70x50x6x45x4x10", uMil, stOdbOvalThermal, 0.0,
       [&](const TVectSymbol& s) {
         EXPECT_NEAR(s.OdbThermal().odbThmlSpokeAirGapLnW, 6 * mil, Eps);
         EXPECT_EQ(s.OdbThermal().odbThmlSpokeNum, 4);
       }},
      {"moire2x4x3x1x20x0", uMil, stOdbMoire, 0.0,
       [&](const TVectSymbol& s) {
         EXPECT_NEAR(s.OdbMoire().odbMorRingGap, 3 * mil, Eps);
         EXPECT_NEAR(s.OdbMoire().odbMorOutDiaW, 34 * mil, Eps);
         EXPECT_EQ(s.OdbMoire().odbMorRingNum, 3);
       }},
      {"hole30xpx2x1", uMil, stOdbDrillHole, 0.0,
       [&](const TVectSymbol& s) {
         EXPECT_EQ(s.OdbDrillHole().odbHolePlating, plPlated);
         EXPECT_NEAR(s.OdbDrillHole().odbHolePosTol, 2 * mil, Eps);
       }},
      {"hole30xvx0x0", uMil, stOdbDrillHole, 0.0,
       [&](const TVectSymbol& s) { EXPECT_EQ(s.OdbDrillHole().odbHolePlating, plVia); }},
      {"hole30xnx0x0", uMil, stOdbDrillHole, 0.0,
       [&](const TVectSymbol& s) { EXPECT_EQ(s.OdbDrillHole().odbHolePlating, plNonePlated); }},
  };
  // ASSERT returns from the whole test, so one name that fails to parse leaves the later cases
  // unchecked.
  for (const TParseCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TVectSymbol s;
    ASSERT_TRUE(odb->OdbSymbolNameToSymbol(c.Text, s, c.Unit));
    EXPECT_EQ(s.srSymbTp, c.Type);
    EXPECT_NEAR(s.srDeg, c.Deg, Eps);
    if (c.Check) c.Check(s);
  }
  // Checked once after all cases: no valid name may log anything.
  EXPECT_TRUE(Log.empty());
}

// Every rounded kind reads its corner radius after the marker "xr" (as
// current CAD tools write it) and without it, with and without corners, a
// unit letter and a trailing turn; "x_" is an empty corner value before the
// turn.
TEST_F(OdbSymbolNames, RoundedKindsReadTheirCornerRadiusWithOrWithoutTheMarker) {
  // Converts mil values to inch, 40 mil to 0.04.
  const auto mils = [](std::initializer_list<double> v) {
    std::vector<double> out;
    for (double d : v) out.push_back(d / 1000.0);
    return out;
  };
  // 6000 microns become 6000 / 25399.8, about 0.23622 inch.
  const auto ums = [](std::initializer_list<double> v) {
    std::vector<double> out;
    for (double d : v) out.push_back(d / 25399.8);  // the model's inch is 25.3998 mm
    return out;
  };
  // The empty corner set, which "x_" before a turn produces: "donut_rc40x30x5xr4x_90" has no
  // rounded corners and a turn of 270.
  const TCorners none;
  // Lengths are the name's length values in order, with a thermal's angle and spoke count taken
  // out into Angle and Spokes: "rc_ths40x30x45x4x5x3xr4" gives lengths {40, 30, 5, 3, 4} mil,
  // angle 45 and 4 spokes.
  struct TCase {
    const char* Text;
    TValueUnit Unit;
    TVectSymbolType Type;
    double Deg;
    std::vector<double> Lengths;  // inch
    double Angle;
    int Spokes;
    TCorners Corners;
  };
  // Each rounded kind appears with and without "xr" and with and without a corner field, which
  // must decode alike; a missing corner field means all four corners. Upper case and a unit letter
  // read the same, and " M" turns every value into microns whatever the default unit.
  const std::vector<TCase> cases = {
      {"donut_s40x20xr3x12", uMil, stOdbRndSqrDonut, 0.0, mils({40, 20, 3}), 0, 0, {cnUpperRight, cnUpperLeft}},
      {"donut_s40x20xr3", uMil, stOdbRndSqrDonut, 0.0, mils({40, 20, 3}), 0, 0, AllCorners},
      {"donut_s40x20x3x12", uMil, stOdbRndSqrDonut, 0.0, mils({40, 20, 3}), 0, 0, {cnUpperRight, cnUpperLeft}},
      {"donut_s40x20x3", uMil, stOdbRndSqrDonut, 0.0, mils({40, 20, 3}), 0, 0, AllCorners},
      {"donut_s40x20xr3x13_90", uMil, stOdbRndSqrDonut, 270.0, mils({40, 20, 3}), 0, 0, {cnUpperRight, cnLowerLeft}},
      {"DONUT_S40X20XR3 I", uUM, stOdbRndSqrDonut, 0.0, mils({40, 20, 3}), 0, 0, AllCorners},
      {"donut_s6000x4000xr500x13 M", uMil, stOdbRndSqrDonut, 0.0, ums({6000, 4000, 500}), 0, 0,
       {cnUpperRight, cnLowerLeft}},
      {"donut_rc40x30x5xr4x34", uMil, stOdbRndRectDonut, 0.0, mils({40, 30, 5, 4}), 0, 0, {cnLowerLeft, cnLowerRight}},
      {"donut_rc40x30x5xr4", uMil, stOdbRndRectDonut, 0.0, mils({40, 30, 5, 4}), 0, 0, AllCorners},
      {"donut_rc40x30x5x4x34", uMil, stOdbRndRectDonut, 0.0, mils({40, 30, 5, 4}), 0, 0, {cnLowerLeft, cnLowerRight}},
      {"donut_rc40x30x5x4", uMil, stOdbRndRectDonut, 0.0, mils({40, 30, 5, 4}), 0, 0, AllCorners},
      {"donut_rc40x30x5xr4_45", uMil, stOdbRndRectDonut, 315.0, mils({40, 30, 5, 4}), 0, 0, AllCorners},
      {"donut_rc40x30x5xr4x_90", uMil, stOdbRndRectDonut, 270.0, mils({40, 30, 5, 4}), 0, 0, none},
      {"donut_rc40050.0x20050.0x50.0xr25.0", uUM, stOdbRndRectDonut, 0.0, ums({40050, 20050, 50, 25}), 0, 0,
       AllCorners},
      {"donut_rc5100.0x1100.0x100.0xr50.0 M", uMil, stOdbRndRectDonut, 0.0, ums({5100, 1100, 100, 50}), 0, 0,
       AllCorners},
      {"s_ths40x30x45x4x5xr4x1234", uMil, stOdbRndSqrThermal, 0.0, mils({40, 30, 5, 4}), 45, 4, AllCorners},
      {"s_ths40x30x45x4x5xr4", uMil, stOdbRndSqrThermal, 0.0, mils({40, 30, 5, 4}), 45, 4, AllCorners},
      {"s_ths40x30x45x4x5x4x24", uMil, stOdbRndSqrThermal, 0.0, mils({40, 30, 5, 4}), 45, 4,
       {cnUpperLeft, cnLowerRight}},
      {"s_ths40x30x45x4x5x4", uMil, stOdbRndSqrThermal, 0.0, mils({40, 30, 5, 4}), 45, 4, AllCorners},
      {"s_ths40x30x22.5x2x5xr4x1_30 I", uUM, stOdbRndSqrThermal, 330.0, mils({40, 30, 5, 4}), 22.5, 2,
       {cnUpperRight}},
      {"s_ths6000.0x4000.0x45.0x4x600.0xr500.0x1234 M", uMil, stOdbRndSqrThermal, 0.0, ums({6000, 4000, 600, 500}),
       45, 4, AllCorners},
      {"rc_ths40x30x45x4x5x3xr4x1234", uMil, stOdbRndRectThermal, 0.0, mils({40, 30, 5, 3, 4}), 45, 4, AllCorners},
      {"rc_ths40x30x45x4x5x3xr4", uMil, stOdbRndRectThermal, 0.0, mils({40, 30, 5, 3, 4}), 45, 4, AllCorners},
      {"rc_ths40x30x45x4x5x3x4x23", uMil, stOdbRndRectThermal, 0.0, mils({40, 30, 5, 3, 4}), 45, 4,
       {cnUpperLeft, cnLowerLeft}},
      {"rc_ths40x30x45x4x5x3x4", uMil, stOdbRndRectThermal, 0.0, mils({40, 30, 5, 3, 4}), 45, 4, AllCorners},
      {"rc_ths40x30x45x4x5x3xr4x_180", uMil, stOdbRndRectThermal, 180.0, mils({40, 30, 5, 3, 4}), 45, 4, none},
      {"rc_ths8000.0x5000.0x0.0x4x600.0x800.0xr400.0 M", uMil, stOdbRndRectThermal, 0.0,
       ums({8000, 5000, 600, 800, 400}), 0, 4, AllCorners},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TVectSymbol s;
    ASSERT_TRUE(odb->OdbSymbolNameToSymbol(c.Text, s, c.Unit));
    // ASSERT here because NamedSizesOf reads the fields of the expected kind; comparing sizes of a
    // wrongly typed symbol would be meaningless.
    ASSERT_EQ(s.srSymbTp, c.Type);
    EXPECT_NEAR(s.srDeg, c.Deg, Eps);
    // One comparison covers lengths, angle, spoke count and corners, so a value read into the
    // wrong field fails even when the kind is right.
    odb_test::ExpectSameSizes(odb_test::NamedSizesOf(s), {c.Lengths, c.Angle, c.Spokes, c.Corners}, Eps);
  }
  EXPECT_TRUE(Log.empty());
}

// Every rounded kind is named with "xr" before its radius, the open-corner
// thermals as their closed kinds, and the name reads back to the same
// symbol.
TEST_F(OdbSymbolNames, RoundedKindsAreNamedWithTheMarkerAndReadBackTheSame) {
  // Square donuts get inner 0.02 and radius 0.003, rectangular ones inner 0.03 and radius 0.004,
  // giving "40x20xr3" and "40x30x5xr4"; the line width shows only in the rectangular name.
  const auto donut = [](TVectSymbolType aType, double aLineW, TCorners aCorners, double aDeg) {
    TVectSymbol s;
    TVectManager::Create_TVectSymbol(s, "", aType, 0);
    lumitra::TSymbOdbDonut& d = s.OdbDonut();
    d.odbDonutOutWDia = 0.04;
    d.odbDonutInnHDia = aType == stOdbRndSqrDonut ? 0.02 : 0.03;
    d.odbDonutLineW = aLineW;
    d.odbDonutCornerRad = aType == stOdbRndSqrDonut ? 0.003 : 0.004;
    d.odbDonutCorners = aCorners;
    s.srDeg = aDeg;
    return s;
  };
  // Gives 40 x 30 mil, 45 degrees, 4 spokes and a 5 mil gap; the air gap appears only in the
  // rectangular name, as "x3" before "xr4".
  const auto thermal = [](TVectSymbolType aType, double aAirGap, TCorners aCorners, double aDeg) {
    TVectSymbol s;
    TVectManager::Create_TVectSymbol(s, "", aType, 0);
    lumitra::TSymbOdbThermal& t = s.OdbThermal();
    t.odbThmlOutDiaW = 0.04;
    t.odbThmlInnDiaH = 0.03;
    t.odbThmlSpokeAngle = 45.0f;
    t.odbThmlSpokeNum = 4;
    t.odbThmlSpokeGap = 0.005;
    t.odbThmlSpokeAirGapLnW = aAirGap;
    t.odbThmlCornerRad = 0.004;
    t.odbThmlCorners = aCorners;
    s.srDeg = aDeg;
    return s;
  };
  struct TCase {
    TVectSymbol Symbol;
    const char* Name;
    TVectSymbolType ReadAs;
  };
  // Open-corner thermals are named like their closed kinds and read back as those, hence ReadAs. A
  // turn of 90 is named "_270", 30 as "_330", and no corners as "x_".
  const std::vector<TCase> cases = {
      {donut(stOdbRndSqrDonut, 0.0, {cnUpperRight, cnUpperLeft}, 0.0), "donut_s40x20xr3x12", stOdbRndSqrDonut},
      {donut(stOdbRndSqrDonut, 0.0, AllCorners, 90.0), "donut_s40x20xr3x1234_270", stOdbRndSqrDonut},
      {donut(stOdbRndRectDonut, 0.005, {cnLowerLeft, cnLowerRight}, 0.0), "donut_rc40x30x5xr4x34", stOdbRndRectDonut},
      {donut(stOdbRndRectDonut, 0.005, TCorners{}, 90.0), "donut_rc40x30x5xr4x_270", stOdbRndRectDonut},
      {thermal(stOdbRndSqrThermal, 0.0, AllCorners, 0.0), "s_ths40x30x45x4x5xr4x1234", stOdbRndSqrThermal},
      {thermal(stOdbRndSqrThermalOpen, 0.0, {cnUpperRight}, 0.0), "s_ths40x30x45x4x5xr4x1", stOdbRndSqrThermal},
      {thermal(stOdbRndRectThermal, 0.003, AllCorners, 0.0), "rc_ths40x30x45x4x5x3xr4x1234", stOdbRndRectThermal},
      {thermal(stOdbRndRectThermalOpen, 0.003, {cnLowerLeft}, 30.0), "rc_ths40x30x45x4x5x3xr4x3_330",
       stOdbRndRectThermal},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string name;
    // Sizes in these symbols are inch; the name comes out in mils.
    ASSERT_TRUE(TVectOdbManager::SymbolToOdbSymbolName(c.Symbol, name, uInch, uInch));
    EXPECT_EQ(name, c.Name);
    TVectSymbol back;
    // The name has no unit letter and holds mils, so mils are the default unit for reading it.
    ASSERT_TRUE(odb->OdbSymbolNameToSymbol(name, back, uMil));
    ASSERT_EQ(back.srSymbTp, c.ReadAs);
    EXPECT_NEAR(back.srDeg, c.Symbol.srDeg, 1e-9);
    // The model's own equality of symbols, of the kind read and the turn
    // made exact.
    TVectSymbol expected = c.Symbol;
    // The open-corner cases come back as the closed kind, so the expected symbol takes that kind
    // before comparing.
    expected.srSymbTp = c.ReadAs;
    // The turn went through 360 minus the angle twice and was already checked within 1e-9 above.
    back.srDeg = expected.srDeg;
    int32_t id = -1;
    // Looks up back in a one-symbol list; id receives the matching index and is not checked
    // further.
    EXPECT_TRUE(TVectQueryer::Exists_TVectSymbol(TDynVectSymbols{expected}, back, id));
  }
}

// The name word keeps neither the unit letter nor upper case: "R10 I" is named "r10".
TEST_F(OdbSymbolNames, TheSymbolIsNamedByTheLowerCasedNameWord) {
  TVectSymbol s;
  ASSERT_TRUE(odb->OdbSymbolNameToSymbol("R10 I", s, uUM));
  EXPECT_EQ(s.srName.value_or(""), "r10");
}

// An unknown prefix, an unknown marker "xq", a drill hole with a turn and free text all parse
// successfully, as references to a user symbol by the lower-cased text, left unresolved.
TEST_F(OdbSymbolNames, NonStandardNamesBecomeUserSymbolReferences) {
  for (const char* text : {"abc12", "rect20x10xq3", "hole30xpx2x1_45", "Pad_A"}) {
    SCOPED_TRACE(text);
    TVectSymbol s;
    ASSERT_TRUE(odb->OdbSymbolNameToSymbol(text, s, uMil));
    ASSERT_EQ(s.srSymbTp, stOutSymbolLayer);
    EXPECT_EQ(s.srName.value_or(""), lumitra::LowerCaseAscii(text));
    // Unresolved: no layer list and index -1, to be bound to the symbol's layer elsewhere.
    EXPECT_EQ(s.OutSymbolLayer().pOutSymbolLayers, nullptr);
    EXPECT_EQ(s.OutSymbolLayer().OutSymbolLayerIndex, -1);
  }
}

// A symbol that was set before the call is reset to stNone on refusal, so nothing of the old
// rectangle survives.
TEST_F(OdbSymbolNames, NullEmptyAndWrongCountsGiveNoSymbol) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, "old", stRect, 0);
  // "null5" and the empty name give no symbol and write no log line, unlike a wrong value count.
  EXPECT_FALSE(odb->OdbSymbolNameToSymbol("null5", s, uMil));
  EXPECT_EQ(s.srSymbTp, stNone);
  EXPECT_FALSE(odb->OdbSymbolNameToSymbol("", s, uMil));
  EXPECT_TRUE(Log.empty());

  // The counter set here appears in the log line as "ln:7"; LastMessage holds the same text
  // without that prefix and the final period.
  odb->SetLineCounter(7);
  EXPECT_FALSE(odb->OdbSymbolNameToSymbol("rect20", s, uMil));
  EXPECT_EQ(s.srSymbTp, stNone);
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0], "   ln:7, \"rect20\" has wrong value count ( 1 ).");
  EXPECT_EQ(odb->LastMessage(), "\"rect20\" has wrong value count ( 1 )");
}

// A list far longer than any kind takes is refused like any other wrong count, and the message
// reports all 60 values.
TEST_F(OdbSymbolNames, AnOverlongValueListIsRefusedAsAWrongCount) {
  std::string text = "rect";
  // Builds "rect1x2x3...x60": an "x" before every value but the first.
  for (int i = 0; i < 60; ++i) text += (i ? "x" : "") + std::to_string(i + 1);
  TVectSymbol s;
  EXPECT_FALSE(odb->OdbSymbolNameToSymbol(text, s, uMil));
  EXPECT_EQ(s.srSymbTp, stNone);
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_NE(Log[0].find("has wrong value count ( 60 )"), std::string::npos);
}

// The marker "xr" stands before a rounded kind's corner radius only;
// before any other value its "r" stays in the value, which is then no
// number, as with any other letter there.
TEST_F(OdbSymbolNames, AValueThatIsNoNumberRaisesTheConversionError) {
  // These throw rather than returning false: the "r" of a misplaced "xr" stays in its value.
  // "r10x5" and the empty turn of "r10_" throw too, unlike an empty corner value "x_".
  for (const char* text : {"donut_s20xr10x2x12", "donut_rc40x30xr5x4", "donut_rc40x30xr5", "s_ths40x30x45xr4x5x4",
                           "s_ths40x30x45x4xr5x4", "rc_ths40x30x45x4x5xr3x4", "rc_ths40x30xr45x4x5x3xr4", "r10x5",
                           "r10_"}) {
    SCOPED_TRACE(text);
    TVectSymbol s;
    // The conversion error leaves OdbSymbolNameToSymbol, so a caller must catch it as well as test
    // the result.
    EXPECT_THROW(odb->OdbSymbolNameToSymbol(text, s, uMil), lumitra::EConvertError);
  }
}

// Radii are doubled into mils and written with at most one decimal, trailing zeros dropped:
// 0.00525 inch gives 10.5, and a point radius of 0.00502 gives 10.04, written 10. Equal rectangle
// radii give "s", and an ODB rounded rectangle without corners ends in an empty "x".
TEST_F(OdbSymbolNames, ComposedNamesUseMilsWithOneDecimal) {
  struct TCase {
    std::function<void(TVectSymbol&)> Make;
    const char* Name;
  };
  // The returned callable copies fill, since the function object passed in is a temporary that is
  // gone by the time a case runs.
  const auto make = [](TVectSymbolType t, const std::function<void(TVectSymbol&)>& fill) {
    return [t, fill](TVectSymbol& s) {
      TVectManager::Create_TVectSymbol(s, "", t, 0);
      fill(s);
    };
  };
  const std::vector<TCase> cases = {
      {make(stRect, [](TVectSymbol& s) { s.Rect().rectRadX = s.Rect().rectRadY = 0.005; }), "s10"},
      {make(stRect,
            [](TVectSymbol& s) {
              s.Rect().rectRadX = 0.00525;
              s.Rect().rectRadY = 0.005;
            }),
       "rect10.5x10"},
      {make(stPoint, [](TVectSymbol& s) { s.Point().ptRad = 0.00502; }), "r10"},
      {make(stEllipse, [](TVectSymbol& s) { s.Ellipse().ellipseRadX = 0.01; }), "r20"},
      {make(stEllipse,
            [](TVectSymbol& s) {
              s.Ellipse().ellipseRadX = 0.01;
              s.Ellipse().ellipseRadY = 0.005;
            }),
       "el20x10"},
      {make(stRndRect,
            [](TVectSymbol& s) {
              s.Rect().rectRadX = 0.01;
              s.Rect().rectRadY = 0.005;
              s.Rect().rectCornerRad = 0.002;
            }),
       "rect20x10xr2"},
      {make(stOdbRndRect,
            [](TVectSymbol& s) {
              s.OdbRect().odbRectRadX = 0.01;
              s.OdbRect().odbRectRadY = 0.005;
              s.OdbRect().odbRectCornerRad = 0.002;
            }),
       "rect20x10xr2x"},
      {make(stOdbChamfRect,
            [](TVectSymbol& s) {
              s.OdbRect().odbRectRadX = 0.01;
              s.OdbRect().odbRectRadY = 0.005;
              s.OdbRect().odbRectCornerRad = 0.002;
              s.OdbRect().odbRectCorners = TCorners{cnUpperRight, cnLowerLeft};
            }),
       "rect20x10xc2x13"},
      {make(stOdbMoire,
            [](TVectSymbol& s) {
              s.OdbMoire().odbMorRingThickness = 0.002;
              s.OdbMoire().odbMorRingGap = 0.003;
              s.OdbMoire().odbMorRingNum = 3;
              s.OdbMoire().odbMorCrossHairThickness = 0.001;
              s.OdbMoire().odbMorCrossHairLength = 0.02;
            }),
       "moire2x4x3x1x20x0"},
      {make(stOdbMoire,
            [](TVectSymbol& s) {
              s.OdbMoire().odbMorRingThickness = 0.005;
              s.OdbMoire().odbMorRingGap = 0.0075;
              s.OdbMoire().odbMorRingNum = 2;
              s.OdbMoire().odbMorCrossHairThickness = 0.001;
              s.OdbMoire().odbMorCrossHairLength = 0.04;
              s.srDeg = 30.0;
            }),
       "moire5x10x2x1x40x30"},
      {make(stRect,
            [](TVectSymbol& s) {
              s.Rect().rectRadX = 0.01;
              s.Rect().rectRadY = 0.005;
              s.srDeg = 30.0;
            }),
       "rect20x10_330"},
      {make(stRect,
            [](TVectSymbol& s) {
              s.Rect().rectRadX = s.Rect().rectRadY = 0.005;
              // Rounds to a full turn, which counts as none: no "_" suffix.
              s.srDeg = 359.99999999999997;
            }),
       "s10"},
      {make(stEllipse,
            [](TVectSymbol& s) {
              s.Ellipse().ellipseRadX = 0.01;
              s.srDeg = 270.0;
            }),
       "r20_90"},
      {make(stOdbRndRect,
            [](TVectSymbol& s) {
              s.OdbRect().odbRectRadX = 0.01;
              s.OdbRect().odbRectRadY = 0.005;
              s.OdbRect().odbRectCornerRad = 0.002;
              s.srDeg = 22.5;
            }),
       "rect20x10xr2x_337.5"},
      {make(stOdbDrillHole,
            [](TVectSymbol& s) {
              s.OdbDrillHole().odbHoleDia = 0.03;
              s.OdbDrillHole().odbHolePlating = plPlated;
              // A drill hole is named without its turn; a turned hole name is not standard and
              // would read back as a user symbol.
              s.srDeg = 45.0;
            }),
       "hole30xpx0x0"},
      {make(stOdbDrillHole,
            [](TVectSymbol& s) {
              s.OdbDrillHole().odbHoleDia = 0.03;
              s.OdbDrillHole().odbHolePlating = plVia;
            }),
       "hole30xvx0x0"},
      {make(stOdbOvalThermal,
            [](TVectSymbol& s) {
              lumitra::TSymbOdbThermal& t = s.OdbThermal();
              t.odbThmlOutDiaW = 0.07;
              t.odbThmlInnDiaH = 0.05;
              t.odbThmlSpokeAirGapLnW = 0.006;
              t.odbThmlSpokeAngle = 22.5f;
              t.odbThmlSpokeNum = 4;
              t.odbThmlSpokeGap = 0.01;
            }),
       "o_ths70x50x6x22.5x4x10"},
      {make(stOdbRndRectThermalOpen,
            [](TVectSymbol& s) {
              lumitra::TSymbOdbThermal& t = s.OdbThermal();
              t.odbThmlOutDiaW = 0.07;
              t.odbThmlInnDiaH = 0.05;
              t.odbThmlSpokeAngle = 45.0f;
              t.odbThmlSpokeNum = 4;
              t.odbThmlSpokeGap = 0.01;
              t.odbThmlSpokeAirGapLnW = 0.008;
              t.odbThmlCornerRad = 0.003;
              t.odbThmlCorners = TCorners{cnUpperLeft, cnLowerRight};
            }),
       "rc_ths70x50x45x4x10x8xr3x24"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVectSymbol s;
    c.Make(s);
    // Preset so that an appending composer would fail the exact comparison below.
    std::string name = "stale";
    ASSERT_TRUE(TVectOdbManager::SymbolToOdbSymbolName(s, name, uInch, uInch));
    EXPECT_EQ(name, c.Name);
  }
}

// A polygon has no standard name: the call fails and clears the output.
TEST_F(OdbSymbolNames, TypesWithoutANameAndDanglingReferencesComposeNothing) {
  TVectSymbol s;
  std::string name = "stale";
  TVectManager::Create_TVectSymbol(s, "", stPolygon, 0);
  EXPECT_FALSE(TVectOdbManager::SymbolToOdbSymbolName(s, name, uInch, uInch));
  EXPECT_EQ(name, "");

  // A one-layer list for the reference to point into; its layer name becomes the symbol name.
  TDynVectLayers layers(1);
  layers[0].LyrName = "abc";
  TVectManager::Create_TVectSymbol(s, "abc", stOutSymbolLayer, 0);
  s.OutSymbolLayer().pOutSymbolLayers = &layers;
  // Index 1 is past the only layer, so the reference dangles and no name is composed.
  s.OutSymbolLayer().OutSymbolLayerIndex = 1;
  EXPECT_FALSE(TVectOdbManager::SymbolToOdbSymbolName(s, name, uInch, uInch));
  s.OutSymbolLayer().OutSymbolLayerIndex = 0;
  ASSERT_TRUE(TVectOdbManager::SymbolToOdbSymbolName(s, name, uInch, uInch));
  EXPECT_EQ(name, "abc");
}

// Text to symbol to text must reproduce the exact text, including decimal values ("x0.5",
// "_10.5"), empty corners before a turn ("xc2x_180") and every kind parsed above.
TEST_F(OdbSymbolNames, ComposedNamesReadBackToTheSameShape) {
  for (const char* text : {"r10", "s20", "rect20x10", "rect20x10xr2x13", "rect20x10xc2x4", "oval30x10", "di30x20",
                           "el30x20", "oct30x30x5", "hex_l30x20x5", "hex_s30x20x5", "donut_r30x10", "donut_s30x10",
                           "donut_s30x10xr2x24", "donut_sr30x10", "donut_rc40x30x5", "donut_rc40x30x5xr3x1",
                           "donut_o40x30x5", "bfr20", "bfs20", "tri20x10", "oval_h20x10", "thr70x50x45x4x10",
                           "ths70x50x45x4x10", "s_ths70x50x45x4x10", "s_ths70x50x45x4x10xr5x1", "s_tho70x50x45x4x10",
                           "sr_ths70x50x45x4x10", "rc_ths70x50x45x4x10x8", "rc_ths70x50x45x4x10x8xr3x1234",
                           "rc_tho70x50x45x4x10x8", "o_ths70x50x6x45x4x10", "hole30xpx2x1", "hole30xnx0.5x0",
                           "moire5x10x2x1x40x0", "moire2x4x3x1x20x30", "rect20x10_330", "s20_45", "r10_90",
                           "oval30x10_300", "rect20x10xr2x13_90", "rect20x10xc2x_180", "donut_s30x10xr2x_270",
                           "thr70x50x45x4x10_315", "rc_ths70x50x45x4x10x8xr3x1234_10.5"}) {
    SCOPED_TRACE(text);
    TVectSymbol s;
    ASSERT_TRUE(odb->OdbSymbolNameToSymbol(text, s, uMil));
    std::string name;
    ASSERT_TRUE(TVectOdbManager::SymbolToOdbSymbolName(s, name, uInch, uInch));
    EXPECT_EQ(name, text);
  }
}

// A symbol named and read back is the same symbol, turn included, and so
// it stays through any number of cycles: a moire keeps its ring gap.
TEST_F(OdbSymbolNames, SymbolsKeepTheirSizesAndTurnsThroughTheirNames) {
  // The turn is set before fill so a filler may still change it.
  const auto make = [](TVectSymbolType t, double aDeg, const std::function<void(TVectSymbol&)>& fill) {
    TVectSymbol s;
    TVectManager::Create_TVectSymbol(s, "", t, 0);
    s.srDeg = aDeg;
    fill(s);
    return s;
  };
  // The outer diameter is two gaps plus three ring thicknesses, doubled: 2 * (0.015 + 0.015) =
  // 0.06 inch. Neither it nor the end type appears in the name, so the symbol read back has to
  // arrive at them for the equality check to pass.
  const auto moire = [](TVectSymbol& s) {
    lumitra::TSymbOdbMoire& m = s.OdbMoire();
    m.odbMorRingThickness = 0.005;
    m.odbMorRingGap = 0.0075;
    m.odbMorRingNum = 2;
    m.odbMorCrossHairThickness = 0.001;
    m.odbMorCrossHairLength = 0.04;
    m.odbMorOutDiaW = 2.0 * (2 * 0.0075 + 3 * 0.005);
    m.odbMorCrossHairEndType = leRound;
  };
  const auto rect = [](TVectSymbol& s) {
    s.Rect().rectRadX = 0.01;
    s.Rect().rectRadY = 0.005;
  };
  const auto oval = [](TVectSymbol& s) {
    s.Ellipse().ellipseRadX = 0.015;
    s.Ellipse().ellipseRadY = 0.005;
  };
  const auto odbRect = [](TVectSymbol& s) {
    s.OdbRect().odbRectRadX = 0.02;
    s.OdbRect().odbRectRadY = 0.01;
    s.OdbRect().odbRectCornerRad = 0.003;
    s.OdbRect().odbRectCorners = TCorners{cnUpperLeft, cnLowerRight};
  };
  const auto thermal = [](TVectSymbol& s) {
    lumitra::TSymbOdbThermal& t = s.OdbThermal();
    t.odbThmlOutDiaW = 0.07;
    t.odbThmlInnDiaH = 0.05;
    t.odbThmlSpokeAngle = 45.0f;
    t.odbThmlSpokeNum = 4;
    t.odbThmlSpokeGap = 0.01;
  };
  // Moires at three turns, and turns of 90, 150, 200 and 12.5, cover the turn mapping both ways;
  // the diamond reuses the rectangle's fields.
  const std::vector<TVectSymbol> symbols = {
      make(stOdbMoire, 0.0, moire),       make(stOdbMoire, 30.0, moire),    make(stOdbMoire, 270.0, moire),
      make(stRect, 30.0, rect),           make(stRect, 90.0, rect),         make(stRect, 0.0, rect),
      make(stOval, 150.0, oval),          make(stDiamond, 12.5, rect),      make(stOdbRndRect, 30.0, odbRect),
      make(stOdbChamfRect, 200.0, odbRect), make(stOdbRndThermalRnd, 45.0, thermal),
  };
  for (const TVectSymbol& original : symbols) {
    std::string first;
    // The first name is the reference every later cycle must reproduce, so any drift in a value
    // across cycles shows as a changed name.
    ASSERT_TRUE(TVectOdbManager::SymbolToOdbSymbolName(original, first, uInch, uInch));
    SCOPED_TRACE(first);
    TVectSymbol back;
    for (int cycle = 0; cycle < 3; ++cycle) {
      std::string name;
      // Cycle 0 names the original; later cycles name what the previous cycle read back, so errors
      // would pile up over the three cycles.
      ASSERT_TRUE(TVectOdbManager::SymbolToOdbSymbolName(cycle == 0 ? original : back, name, uInch, uInch));
      EXPECT_EQ(name, first) << "cycle " << cycle;
      ASSERT_TRUE(odb->OdbSymbolNameToSymbol(name, back, uMil));
      ASSERT_EQ(back.srSymbTp, original.srSymbTp);
      EXPECT_NEAR(back.srDeg, original.srDeg, 1e-9);
      // The model's own equality of symbols, with the turn made exact.
      back.srDeg = original.srDeg;
      int32_t id = -1;
      // Checked every cycle, so a value lost on the second pass, such as the moire's ring gap,
      // fails even when the first pass was right.
      EXPECT_TRUE(TVectQueryer::Exists_TVectSymbol(TDynVectSymbols{original}, back, id)) << "cycle " << cycle;
    }
  }
}

}  // namespace
