#pragma once
// Shared by the ODB++ tests of this folder: the sizes of a standard pad
// symbol as its name gives them, a pad as read (its symbol, place, turn and
// mirror), and their comparison.
#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "VectOdbReaderSupport.h"
#include "VectTypeDefine.h"

namespace odb_test {

// The model's inch is 25.3998 mm.
inline double Mm(double aMm) { return aMm / 25.3998; }
inline TFPoint MmPoint(double x, double y) { return {Mm(x), Mm(y)}; }

// A pad symbol's lengths in the order of its standard name, its spoke
// angle and count, and its corners: rounded donuts and thermals (the
// open-corner thermals as their closed kinds), ellipses, ovals and
// rectangles (width and height), texts (character width and height); a
// user symbol has none.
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
    case stOval:
      n.Lengths = {2.0 * s.Ellipse().ellipseRadX, 2.0 * s.Ellipse().ellipseRadY};
      break;
    case stRect:
      n.Lengths = {2.0 * s.Rect().rectRadX, 2.0 * s.Rect().rectRadY};
      break;
    case stText:
      n.Lengths = {s.Text().chrWidth, s.Text().chrHeight};
      break;
    case stOutSymbolLayer:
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

// What a pad draws: its symbol's type and sizes (lengths in inch), the
// pad's place, turn (counter-clockwise, the symbol's own turn included) and
// mirror.
struct TPad {
  TVectSymbolType Type = stNone;
  TNamedSizes Sizes;
  TFPoint At;
  double CcwDeg = 0.0;
  bool Mirror = false;
};

inline TPad PadOf(const TVectLayer& aLayer, const TVectObject& aObj) {
  EXPECT_EQ(aObj.ObjType, otShape);
  const TVectSymbol& s = reader_test::SymbolOf(aLayer, aObj);
  return {s.srSymbTp, NamedSizesOf(s), aObj.Shape().oCXY,
          lumitra::odb::OdbRegularDegree(aObj.objStepRepeat.srCcwRotDeg + s.srDeg), aObj.objStepRepeat.srMirrorX != 0};
}

// Every object of the layer, each a pad.
inline std::vector<TPad> PadsOf(const TVectLayer& aLayer) {
  std::vector<TPad> pads;
  for (const TVectObject* o : reader_test::Objects(aLayer)) pads.push_back(PadOf(aLayer, *o));
  return pads;
}

// Lengths and places within aTol inch, angles, counts, corners and mirror
// exact.
inline void ExpectSamePad(const TPad& aActual, const TPad& aExpected, double aTol, const std::string& aWhat) {
  SCOPED_TRACE(aWhat);
  EXPECT_EQ(aActual.Type, aExpected.Type);
  ExpectSameSizes(aActual.Sizes, aExpected.Sizes, aTol);
  EXPECT_NEAR(aActual.At.X, aExpected.At.X, aTol);
  EXPECT_NEAR(aActual.At.Y, aExpected.At.Y, aTol);
  EXPECT_NEAR(aActual.CcwDeg, aExpected.CcwDeg, 1e-9);
  EXPECT_EQ(aActual.Mirror, aExpected.Mirror);
}

// A pad as a fixture names and places it, lengths and place in mm.
inline TPad MmPad(TVectSymbolType aType, std::initializer_list<double> aLengthsMm, TCorners aCorners, double x,
                  double y, double aCcwDeg = 0.0, double aSpokeAngle = 0.0, int aSpokes = 0) {
  TPad p;
  p.Type = aType;
  for (double d : aLengthsMm) p.Sizes.Lengths.push_back(Mm(d));
  p.Sizes.SpokeAngle = aSpokeAngle;
  p.Sizes.Spokes = aSpokes;
  p.Sizes.Corners = aCorners;
  p.At = MmPoint(x, y);
  p.CcwDeg = aCcwDeg;
  return p;
}

}  // namespace odb_test
