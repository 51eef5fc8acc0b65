#pragma once
// Shared by the ODB++ tests of this folder: the sizes of a standard pad
// symbol as its name gives them, and their comparison.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "VectTypeDefine.h"

namespace odb_test {

// A pad symbol's lengths in the order of its standard name, its spoke
// angle and count, and its corners: rounded donuts and thermals (the
// open-corner thermals as their closed kinds) and ellipses (width and
// height).
struct TNamedSizes {
  std::vector<double> Lengths;
  double SpokeAngle = 0.0;
  int Spokes = 0;
  TCorners Corners;
};

inline TNamedSizes NamedSizesOf(const TVectSymbol& s) {
  TNamedSizes n;
  switch (s.srSymbTp) {
    case stOdbRndSqrDonut:
    case stOdbRndRectDonut: {
      const lumitra::TSymbOdbDonut& d = s.OdbDonut();
      n.Lengths = {d.odbDonutOutWDia, d.odbDonutInnHDia};
      if (s.srSymbTp == stOdbRndRectDonut) n.Lengths.push_back(d.odbDonutLineW);
      n.Lengths.push_back(d.odbDonutCornerRad);
      n.Corners = d.odbDonutCorners;
      break;
    }
    case stOdbRndSqrThermal:
    case stOdbRndSqrThermalOpen:
    case stOdbRndRectThermal:
    case stOdbRndRectThermalOpen: {
      const lumitra::TSymbOdbThermal& t = s.OdbThermal();
      n.Lengths = {t.odbThmlOutDiaW, t.odbThmlInnDiaH, t.odbThmlSpokeGap};
      if (s.srSymbTp == stOdbRndRectThermal || s.srSymbTp == stOdbRndRectThermalOpen)
        n.Lengths.push_back(t.odbThmlSpokeAirGapLnW);
      n.Lengths.push_back(t.odbThmlCornerRad);
      n.SpokeAngle = t.odbThmlSpokeAngle;
      n.Spokes = t.odbThmlSpokeNum;
      n.Corners = t.odbThmlCorners;
      break;
    }
    case stEllipse:
      n.Lengths = {2.0 * s.Ellipse().ellipseRadX, 2.0 * s.Ellipse().ellipseRadY};
      break;
    default:
      ADD_FAILURE() << "no sizes taken of symbol type " << static_cast<int>(s.srSymbTp);
      break;
  }
  return n;
}

// Lengths within aTol, angle, count and corners the same.
inline void ExpectSameSizes(const TNamedSizes& aActual, const TNamedSizes& aExpected, double aTol) {
  ASSERT_EQ(aActual.Lengths.size(), aExpected.Lengths.size());
  for (std::size_t i = 0; i < aActual.Lengths.size(); ++i)
    EXPECT_NEAR(aActual.Lengths[i], aExpected.Lengths[i], aTol) << "length " << i;
  EXPECT_FLOAT_EQ(static_cast<float>(aActual.SpokeAngle), static_cast<float>(aExpected.SpokeAngle));
  EXPECT_EQ(aActual.Spokes, aExpected.Spokes);
  EXPECT_EQ(aActual.Corners, aExpected.Corners);
}

}  // namespace odb_test
