/*
 * Checks that the vector editor's rotate, mirror, scale and shift keep every symbol type and every
 * layer consistent. Fingerprint flattens a symbol's transformable numbers into a vector, so a
 * transform followed by its inverse can be compared with the untouched symbol. TJob builds a small
 * camera job with two layers, and Placed and Drawn break a layer's block repeats out into plain
 * objects. With them the layer tests check that transforming a repeated layer draws the same thing
 * as breaking it out first and then transforming. Further tests cover grid step-and-repeat copying
 * and ScaleSymbolAsDrawn, which stretches curves under unequal factors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dShapeDecoder.h"
#include "M2dStepRepeater.h"
#include "VectEditor.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"

namespace {

using VM = TVectManager;
using E = TVectEditor;
using F = lumitra::TVectSymbolFamily;

// Short builder for points so the symbol setups below stay on one line.
TFPoint P(double x, double y) { return TFPoint{x, y}; }

// Every number the transforms may touch, in a fixed order, plus the
// orientations, so two states of a symbol compare as two vectors.
void Fingerprint(const TVectSymbol& s, std::vector<double>& v) {
  // Appends X then Y, so every point takes two consecutive slots in the fingerprint.
  auto pt = [&](const TFPoint& p) {
    v.push_back(p.X);
    v.push_back(p.Y);
  };
  // The common fields come first, in the same order for every family, so two fingerprints of one
  // symbol line up slot by slot.
  v.push_back(s.srDeg);
  v.push_back(s.srLineWidth);
  v.insert(v.end(), {s.srMinMax.Left, s.srMinMax.Top, s.srMinMax.Right, s.srMinMax.Bottom});
  // Dummy polygons are appended ring after ring, with no separator, so only the total point count
  // shows in the vector size.
  for (const TDynFPoints& ring : s.srVectSymbDummyPolygons)
    for (const TFPoint& p : ring) pt(p);
  // Only doubles and points go in. Counts such as spoke or ring numbers, and strings such as text
  // and font names, are left out, so a transform that changed them would not show here.
  switch (s.Family()) {
    case F::Text:
      pt(s.Text().txAnchorXY);
      v.insert(v.end(), {s.Text().chrWidth, s.Text().chrHeight});
      break;
    case F::BarCode:
      pt(s.BarCode().brAnchorXY);
      v.insert(v.end(), {s.BarCode().brWidth, s.BarCode().brHeight});
      break;
    case F::Point:
      pt(s.Point().ptXY);
      v.push_back(s.Point().ptRad);
      break;
    case F::Line:
      pt(s.Line().lineSXY);
      pt(s.Line().lineEXY);
      v.push_back(s.Line().lineHeight);
      break;
    case F::Arc:
      pt(s.Arc().arcStart);
      pt(s.Arc().arcEnd);
      pt(s.Arc().arcCenter);
      v.push_back(s.Arc().arcOrient);
      break;
    case F::BSpline:
      pt(s.BSpline().bsXY1);
      pt(s.BSpline().bsXY2);
      pt(s.BSpline().bsCP);
      break;
    case F::BzCurve:
      pt(s.BzCurve().bcXY1);
      pt(s.BzCurve().bcXY2);
      pt(s.BzCurve().bcCP1);
      pt(s.BzCurve().bcCP2);
      break;
    case F::Rect:
      pt(s.Rect().rectCXY);
      v.insert(v.end(), {s.Rect().rectRadX, s.Rect().rectRadY, s.Rect().rectCornerRad});
      break;
    case F::NSide:
      pt(s.NSide().npCXY);
      v.insert(v.end(), {s.NSide().npRad, s.NSide().npInnRad});
      break;
    case F::Donut:
      pt(s.Donut().donutCXY);
      v.insert(v.end(), {s.Donut().donutOutRad, s.Donut().donutInnRad});
      break;
    case F::Ellipse:
      pt(s.Ellipse().ellipseCXY);
      v.insert(v.end(), {s.Ellipse().ellipseRadX, s.Ellipse().ellipseRadY});
      break;
    case F::PointList:
      for (const TVecPoint& n : s.PointList().Points) pt(n.XY);
      break;
    case F::BezierList:
      for (const TBzPoint& n : s.BezierList().BzPoints) {
        pt(n.XY1);
        pt(n.CP1);
        pt(n.CP2);
        pt(n.XY2);
      }
      break;
    case F::MixList:
      for (const TLineCurve& it : s.MixList().MixPoly) {
        switch (it.lLineType) {
          case ltPolyLine:
            for (const TFPoint& p : it.PolyLine().lPoints) pt(p);
            break;
          case ltArc:
            pt(it.Arc().lArcSXY);
            pt(it.Arc().lArcEXY);
            pt(it.Arc().lArcCXY);
            v.push_back(it.Arc().lArcOrient);
            break;
          case ltBzCurve:
            pt(it.BzCurve().lXY1);
            pt(it.BzCurve().lCP1);
            pt(it.BzCurve().lCP2);
            pt(it.BzCurve().lXY2);
            break;
        }
      }
      break;
    case F::Nurbs:
      for (const TNurbControlPoint& n : s.Nurbs().NurbCtrlPoints) pt(n.nbCtrlXY);
      break;
    case F::Group:
      // Members are appended recursively in list order after the group's own common fields, so
      // member angles and extents are compared too.
      for (const TVectSymbol& m : s.Group().SymbolGrp) Fingerprint(m, v);
      break;
    case F::OdbRect:
      pt(s.OdbRect().odbRectCXY);
      v.insert(v.end(), {s.OdbRect().odbRectRadX, s.OdbRect().odbRectRadY, s.OdbRect().odbRectCornerRad});
      break;
    case F::OdbSide:
      pt(s.OdbSide().odbSideCXY);
      v.insert(v.end(), {s.OdbSide().odbSideWidth, s.OdbSide().odbSideHeight, s.OdbSide().odbSideRad});
      break;
    case F::OdbButterfly:
      pt(s.OdbButterfly().odbBfrCXY);
      v.push_back(s.OdbButterfly().odbBfrDia);
      break;
    case F::OdbTriangle:
      pt(s.OdbTriangle().odbTriCXY);
      v.insert(v.end(), {s.OdbTriangle().odbTriBaseW, s.OdbTriangle().odbTriHeight});
      break;
    case F::OdbHalfOval:
      pt(s.OdbHalfOval().odbHlfOvalCXY);
      v.insert(v.end(), {s.OdbHalfOval().odbHlfOvalWidth, s.OdbHalfOval().odbHlfOvalHeight});
      break;
    case F::OdbThermal: {
      const auto& t = s.OdbThermal();
      pt(t.odbThmlCXY);
      v.insert(v.end(), {t.odbThmlOutDiaW, t.odbThmlInnDiaH, t.odbThmlSpokeGap, t.odbThmlSpokeAirGapLnW,
                         t.odbThmlCornerRad});
      break;
    }
    case F::OdbMoire: {
      const auto& m = s.OdbMoire();
      pt(m.odbMorCXY);
      v.insert(v.end(), {m.odbMorOutDiaW, m.odbMorRingThickness, m.odbMorRingGap, m.odbMorCrossHairThickness,
                         m.odbMorCrossHairLength});
      break;
    }
    case F::OdbDrillHole:
      pt(s.OdbDrillHole().odbHoleCXY);
      v.push_back(s.OdbDrillHole().odbHoleDia);
      break;
    case F::OdbDonut: {
      const auto& d = s.OdbDonut();
      pt(d.odbDonutCXY);
      v.insert(v.end(), {d.odbDonutOutWDia, d.odbDonutInnHDia, d.odbDonutLineW, d.odbDonutCornerRad});
      break;
    }
    case F::Bitmap:
      pt(s.Bitmap().bmpCenter);
      break;
    // These families add nothing beyond the common fields.
    case F::OutSymbolLayer:
    case F::None:
      break;
  }
}

// Convenience form that starts from an empty vector, so results can be compared with == or
// ExpectSame.
std::vector<double> Fingerprint(const TVectSymbol& s) {
  std::vector<double> v;
  Fingerprint(s, v);
  return v;
}

// Compares two fingerprints slot by slot within 1e-10, labelling each failure with the caller's
// text and the slot index.
void ExpectSame(const std::vector<double>& a, const std::vector<double>& b, const std::string& what) {
  // ASSERT stops here on a size mismatch, so the indexed loop below never reads past the shorter
  // vector.
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-10) << what << " value " << i;
}

// A non-empty symbol of each type with distinct, off-centre values.
TVectSymbol Make(TVectSymbolType t) {
  // The symbol is created first and then given a 30 degree turn, a line width and a dummy ring.
  // These are non-zero so that rotate, mirror and scale each visibly change the common fields.
  TVectSymbol s;
  VM::Create_TVectSymbol(s, "s", t, 0);
  s.srDeg = 30;
  s.srLineWidth = 0.1;
  // A triangle off the origin, so a mirror about 2.5 or a turn about (0.7, -1.3) moves every
  // vertex.
  s.srVectSymbDummyPolygons = {{P(1, 2), P(3, 2), P(3, 5)}};
  // Each family gets values that differ from one another, so a transform that swapped two fields,
  // such as width and height, would change the fingerprint.
  switch (s.Family()) {
    case F::Text:
      s.Text().pText = "AB";
      s.Text().pFontName = "standard";
      s.Text().txAnchorXY = P(1, 2);
      s.Text().chrWidth = 0.3;
      s.Text().chrHeight = 0.4;
      break;
    case F::BarCode:
      s.BarCode().PBrAdditionText = "123";
      s.BarCode().PBrFontName = "standard";
      s.BarCode().brAnchorXY = P(2, 1);
      s.BarCode().brWidth = 3;
      s.BarCode().brHeight = 1;
      break;
    case F::Point:
      s.Point().ptXY = P(1, 2);
      s.Point().ptRad = 0.5;
      break;
    case F::Line:
      s.Line() = {P(1, 2), P(4, 3), 0.2};
      break;
    case F::Arc:
      s.Arc().arcStart = P(3, 2);
      s.Arc().arcEnd = P(1, 4);
      s.Arc().arcCenter = P(1, 2);
      s.Arc().arcOrient = oCCW;
      break;
    case F::BSpline:
      s.BSpline() = {P(1, 2), P(5, 2), P(3, 4)};
      break;
    case F::BzCurve:
      s.BzCurve().bcXY1 = P(1, 2);
      s.BzCurve().bcXY2 = P(5, 2);
      s.BzCurve().bcCP1 = P(2, 4);
      s.BzCurve().bcCP2 = P(4, 4);
      break;
    case F::Rect:
      s.Rect() = {P(1, 2), 0.5, 0.25, 0.1};
      break;
    case F::NSide:
      s.NSide() = {P(1, 2), 0.5, 0.25, 5};
      break;
    case F::Donut:
      s.Donut() = {P(1, 2), 0.5, 0.25};
      break;
    case F::Ellipse:
      s.Ellipse() = {P(1, 2), 0.5, 0.25};
      break;
    case F::PointList:
      // The first point is repeated at the end to close the ring.
      for (TFPoint p : {P(1, 2), P(3, 2), P(3, 5), P(1, 2)}) s.PointList().Points.Add(TVecPoint{{}, p});
      break;
    case F::BezierList: {
      TBzPoint b;
      b.XY1 = P(1, 2);
      b.CP1 = P(2, 3);
      b.CP2 = P(3, 3);
      b.XY2 = P(4, 2);
      s.BezierList().BzPoints.Add(b);
      break;
    }
    case F::MixList:
      VM::Add_TLineCuveList01(s.MixList().MixPoly, P(1, 2));
      VM::Add_TLineCuveList02(s.MixList().MixPoly, P(3, 2), P(1, 4), P(1, 2), oCW);
      VM::Add_TLineCuveList03(s.MixList().MixPoly, P(1, 4), P(0, 4), P(0, 3), P(1, 2));
      break;
    case F::Nurbs:
      // Each control point has weight 1.0.
      for (TFPoint p : {P(1, 2), P(3, 2), P(3, 5)}) s.Nurbs().NurbCtrlPoints.Add(TNurbControlPoint{{}, p, 1.0});
      break;
    case F::Group:
      // Members are built by the same function, so each member also carries srDeg 30.
      // RotationDetails relies on this when it expects 75 after a 45 degree turn.
      s.Group().SymbolGrp.Add(Make(stRect));
      s.Group().SymbolGrp.Add(Make(stArc));
      break;
    case F::OdbRect:
      s.OdbRect().odbRectCXY = P(1, 2);
      s.OdbRect().odbRectRadX = 0.5;
      s.OdbRect().odbRectRadY = 0.25;
      s.OdbRect().odbRectCornerRad = 0.1;
      break;
    case F::OdbSide:
      s.OdbSide() = {P(1, 2), 1.0, 0.5, 0.1};
      break;
    case F::OdbButterfly:
      s.OdbButterfly() = {P(1, 2), 1.0};
      break;
    case F::OdbTriangle:
      s.OdbTriangle() = {P(1, 2), 1.0, 0.5};
      break;
    case F::OdbHalfOval:
      s.OdbHalfOval() = {P(1, 2), 1.0, 0.5};
      break;
    case F::OdbThermal: {
      auto& t = s.OdbThermal();
      t.odbThmlCXY = P(1, 2);
      t.odbThmlOutDiaW = 1.0;
      t.odbThmlInnDiaH = 0.6;
      t.odbThmlSpokeNum = 4;
      t.odbThmlSpokeGap = 0.1;
      t.odbThmlSpokeAirGapLnW = 0.05;
      t.odbThmlCornerRad = 0.02;
      break;
    }
    case F::OdbMoire: {
      auto& m = s.OdbMoire();
      m.odbMorCXY = P(1, 2);
      m.odbMorOutDiaW = 1.0;
      m.odbMorRingThickness = 0.05;
      m.odbMorRingGap = 0.1;
      m.odbMorRingNum = 2;
      m.odbMorCrossHairThickness = 0.02;
      m.odbMorCrossHairLength = 1.2;
      break;
    }
    case F::OdbDrillHole:
      s.OdbDrillHole().odbHoleCXY = P(1, 2);
      s.OdbDrillHole().odbHoleDia = 0.3;
      break;
    case F::OdbDonut: {
      auto& d = s.OdbDonut();
      d.odbDonutCXY = P(1, 2);
      d.odbDonutOutWDia = 1.0;
      d.odbDonutInnHDia = 0.6;
      d.odbDonutLineW = 0.2;
      d.odbDonutCornerRad = 0.05;
      break;
    }
    case F::OutSymbolLayer:
    case F::Bitmap:
    case F::None:
      break;
  }
  // The bounds written to these locals are discarded; the call is made for its effect on s.
  double x0, y0, x1, y1;
  TVectQueryer::GetMinMax_TVectSymbol(s, x0, y0, x1, y1, uInch, nullptr, nullptr, nullptr);
  return s;
}

// The symbol types the round-trip test walks through, covering the families handled by Make.
const TVectSymbolType kTypes[] = {
    stText,        stPoint,         stSqrLine,          stRectLine,          stArc,          stNSideStar,
    stDiamond,     stRndRect,       stRndDonut,         stOval,              stPolygon,      stBSpline,
    stBzCurve,     stBezierPolygon, stMixPolygon,       stSymbolGroup,       stBarCode,      stNurbPolygon,
    stOdbRndRect,  stOdbOctagon,    stOdbButterfly,     stOdbTriangle,       stOdbHalfOval,  stOdbRndThermalRnd,
    stOdbMoire,    stOdbDrillHole,  stOdbOvalDonut,     stIslandHoleSurface, stOdbOvalThermal};

// For each type: four quarter turns, two mirrors, and a scale with its reciprocal must each bring
// every fingerprint value back within 1e-10, while a single step must change something.
TEST(VectEditorTransformsTest, TransformsAndTheirInversesRestoreEveryType) {
  for (TVectSymbolType t : kTypes) {
    const std::string name = VectSymbolTypeNames[t];
    const TVectSymbol original = Make(t);
    ASSERT_FALSE(TVectQueryer::IsEmpty_TVectSymbol(original)) << name;
    const std::vector<double> before = Fingerprint(original);

    TVectSymbol s = original;
    // Four turns of 90 add up to 360, so both the geometry and srDeg (30 + 360, normalised) return
    // to the start.
    for (int i = 0; i < 4; ++i) E::Rotate_TVectSymbol(s, 0.7, -1.3, 90);
    ExpectSame(Fingerprint(s), before, name + " rotated 4 x 90");

    s = original;
    // A single quarter turn takes srDeg from 30 to 120 and must change the fingerprint, so a
    // rotate that did nothing cannot pass the loop above.
    E::Rotate_TVectSymbol(s, 0.7, -1.3, 90);
    EXPECT_NEAR(s.srDeg, 120, 1e-10) << name;
    EXPECT_NE(Fingerprint(s), before) << name << " a quarter turn moves it";

    // Both mirrors are static functions with the same signature, so one loop runs each of them.
    for (auto mirror : {&E::MirrorX_TVectSymbol, &E::MirrorY_TVectSymbol}) {
      s = original;
      mirror(s, 2.5);
      EXPECT_NE(Fingerprint(s), before) << name;
      // After mirroring, the extents must stay ordered with Left ≤ Right and Bottom ≤ Top, so Top
      // holds the larger Y.
      EXPECT_LE(s.srMinMax.Left, s.srMinMax.Right) << name;
      EXPECT_LE(s.srMinMax.Bottom, s.srMinMax.Top) << name;
      mirror(s, 2.5);
      ExpectSame(Fingerprint(s), before, name + " mirrored twice");
    }

    const TFPoint datum = P(-1, 3);
    s = original;
    // Scale by (2, 3) about (-1, 3) with line width included. The second call uses the reciprocals
    // 0.5 and 1/3, so the result must match within 1e-10 despite 1/3 not being exact in binary.
    E::Scale_TVectSymbol(s, 2, 3, &datum, true);
    EXPECT_NE(Fingerprint(s), before) << name;
    E::Scale_TVectSymbol(s, 0.5, 1.0 / 3.0, &datum, true);
    ExpectSame(Fingerprint(s), before, name + " scaled and back");

    s = original;
    // A shift and its negation must restore the extents and every point.
    E::Shift_TVectSymbol(s, 4, -7);
    E::Shift_TVectSymbol(s, -4, 7);
    ExpectSame(Fingerprint(s), before, name + " shifted and back");
  }
}

TEST(VectEditorTransformsTest, RotationDetails) {
  // srDeg is set to 0 so that after one quarter turn the symbol's angle is exactly 90 and the
  // extents can be worked out by hand.
  TVectSymbol r = Make(stRect);
  r.srDeg = 0;
  const std::vector<double> before = Fingerprint(r);
  // A zero turn is compared with EXPECT_EQ, not within a tolerance: nothing may be recomputed, not
  // even the extents.
  E::Rotate_TVectSymbol(r, 0, 0, 0);
  EXPECT_EQ(Fingerprint(r), before) << "a zero turn changes nothing, srDeg and extents included";

  // Centre (1, 2) turned 90 degrees about the origin goes to (-2, 1). The half sizes stay as they
  // are and srDeg becomes 90.
  E::Rotate_TVectSymbol(r, 0, 0, 90);
  EXPECT_NEAR(r.Rect().rectCXY.X, -2, 1e-12);
  EXPECT_NEAR(r.Rect().rectCXY.Y, 1, 1e-12);
  EXPECT_DOUBLE_EQ(r.Rect().rectRadX, 0.5) << "half sizes stay; srDeg turns the shape";
  // At 90 degrees the X extent comes from rectRadY, so Left = -2 - 0.25 - 0.05, where 0.05 is half
  // of the 0.1 line width.
  EXPECT_NEAR(r.srMinMax.Left, -2 - 0.25 - 0.05, 1e-9) << "extents recomputed from the turned shape";

  TVectSymbol poly = Make(stPolygon);
  // 30 + 30 gives 60.
  E::Rotate_TVectSymbol(poly, 0, 0, 30);
  EXPECT_NEAR(poly.srDeg, 60, 1e-10);
  // 60 - 90 = -30, which the test expects stored as 330.
  E::Rotate_TVectSymbol(poly, 0, 0, -90);
  EXPECT_NEAR(poly.srDeg, 330, 1e-10) << "normalised into [0, 360)";

  TVectSymbol grp = Make(stSymbolGroup);
  // The group goes from 30 to 75, and its first member (also made at 30) must reach 75 as well.
  E::Rotate_TVectSymbol(grp, 0, 0, 45);
  EXPECT_NEAR(grp.srDeg, 75, 1e-10);
  EXPECT_NEAR(grp.Group().SymbolGrp.head()->srDeg, 75, 1e-10) << "members accumulate the angle too";
}

TEST(VectEditorTransformsTest, MirrorDetails) {
  TVectSymbol r = Make(stRect);
  // Mirroring in X about 0: srDeg 30 becomes 180 - 30 = 150 and centre X 1 becomes -1.
  E::MirrorX_TVectSymbol(r, 0);
  EXPECT_NEAR(r.srDeg, 150, 1e-10);
  EXPECT_DOUBLE_EQ(r.Rect().rectCXY.X, -1);
  // Mirroring in Y about 0: srDeg 30 becomes 360 - 30 = 330 and centre Y 2 becomes -2.
  TVectSymbol y = Make(stRect);
  E::MirrorY_TVectSymbol(y, 0);
  EXPECT_NEAR(y.srDeg, 330, 1e-10);
  EXPECT_DOUBLE_EQ(y.Rect().rectCXY.Y, -2);

  TVectSymbol arc = Make(stArc);
  // A mirror reverses the arc's direction: Make sets oCCW, and oCW is expected afterwards.
  E::MirrorX_TVectSymbol(arc, 1);
  EXPECT_EQ(arc.Arc().arcOrient, oCW);
  TVectSymbol mix = Make(stMixPolygon);
  // head()->next is the second path item, the arc that Make adds with oCW; the mirror must flip it
  // to oCCW.
  E::MirrorY_TVectSymbol(mix, 1);
  EXPECT_EQ(mix.MixList().MixPoly.head()->next->Arc().lArcOrient, oCCW);
}

TEST(VectEditorTransformsTest, ScaleGuardsAndDatum) {
  TVectSymbol r = Make(stRect);
  const std::vector<double> before = Fingerprint(r);
  // Zero or negative factors on either axis, with no datum, must each leave the rect untouched;
  // the fingerprint check below covers all four calls.
  for (double bad : {-1.0, 0.0}) {
    E::Scale_TVectSymbol(r, bad, 2, nullptr, true);
    E::Scale_TVectSymbol(r, 2, bad, nullptr, true);
  }
  // Factors (1, 1) must also change nothing, so the exact comparison still holds.
  E::Scale_TVectSymbol(r, 1, 1, nullptr, true);
  EXPECT_EQ(Fingerprint(r), before);

  // No datum means scaling about the origin: centre (1, 2) becomes (2, 8), rectRadX 0.5 × 2 = 1,
  // rectRadY 0.25 × 4 = 1, and the corner radius 0.1 becomes 0.2.
  E::Scale_TVectSymbol(r, 2, 4, nullptr, false);
  EXPECT_DOUBLE_EQ(r.Rect().rectCXY.X, 2) << "about the origin, not the symbol's centre";
  EXPECT_DOUBLE_EQ(r.Rect().rectCXY.Y, 8);
  EXPECT_DOUBLE_EQ(r.Rect().rectRadX, 1.0);
  EXPECT_DOUBLE_EQ(r.Rect().rectRadY, 1.0);
  EXPECT_DOUBLE_EQ(r.Rect().rectCornerRad, 0.2);
  // The last argument is false, so the line width stays at 0.1; srDeg stays at 30 as well.
  EXPECT_DOUBLE_EQ(r.srLineWidth, 0.1) << "line width kept when not asked";
  EXPECT_DOUBLE_EQ(r.srDeg, 30);
}

// ---------------------------------------------------------------- layers

struct TJob {
  // One step with two layers, each holding one rect symbol centred at the origin and one block
  // with one boolean layer. All objects added below go into that boolean layer.
  TVectCam Cam;
  lumitra::TServiceRef<TVectEditor> Editor;
  // The index is taken as an int and cast for the vector; only step 0 exists.
  TVectLayer& Layer(int i = 0) { return Cam.CamSteps[0].StepLayers[static_cast<std::size_t>(i)]; }
  // The rect symbol's centre is moved to the origin so that shifting a layer can be told apart
  // from moving its symbols.
  TJob() {
    TVectStep& step = Cam.CamSteps.emplace_back();
    for (int i = 0; i < 2; ++i) {
      TVectLayer& lyr = step.StepLayers.emplace_back();
      lyr.LyrVectSymbols.push_back(Make(stRect));
      lyr.LyrVectSymbols[0].Rect().rectCXY = P(0, 0);
      // Creates the block and its first boolean layer in one expression, as the Add helpers below
      // expect both to exist.
      lyr.LyrBlocks.emplace_back().lbBooleanLayers.emplace_back();
    }
  }
  // Adds a shape that uses symbol 0 at the given centre. It returns a reference to the stored
  // object, so the tests can change its states or read it after a transform.
  TVectObject& AddShape(TFPoint at, int lyr = 0) {
    TVectObject o;
    o.objVectSymbId = 0;
    o.Shape().oCXY = at;
    return *Layer(lyr).LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.Add(o);
  }
  TVectObject& AddLine(TFPoint s, TFPoint e) {
    TVectObject o;
    o.ObjType = otLine;
    o.Line().oLineSXY = s;
    o.Line().oLineEXY = e;
    return *Layer().LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.Add(o);
  }
  TVectObject& AddArc(TFPoint s, TFPoint e, TFPoint c) {
    TVectObject o;
    o.ObjType = otArc;
    o.Arc().oArcStart = s;
    o.Arc().oArcEnd = e;
    o.Arc().oArcCXY = c;
    return *Layer().LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.Add(o);
  }
  // Collects pointers to every object of a layer, in block then boolean-layer then list order.
  // StepRepeatObjectsFillsTheGrid relies on this order for the copies.
  std::vector<TVectObject*> Objects(int lyr = 0) {
    std::vector<TVectObject*> out;
    for (TLayerBlock& b : Layer(lyr).LyrBlocks)
      for (TBooleanLayer& bl : b.lbBooleanLayers)
        for (TVectObject& o : bl.BLyrObjects) out.push_back(&o);
    return out;
  }
};

void ExpectAt(const TFPoint& p, double x, double y) {
  EXPECT_NEAR(p.X, x, 1e-10);
  EXPECT_NEAR(p.Y, y, 1e-10);
}

// Rotating a layer turns object positions about the layer centre and adds the angle to its
// symbols.
TEST(VectEditorLayerTest, RotateMovesObjectsAndTurnsSymbols) {
  TJob job;
  job.AddShape(P(2, 1));
  TVectObject& line = job.AddLine(P(1, 1), P(3, 1));
  TVectObject& arc = job.AddArc(P(2, 1), P(1, 2), P(1, 1));
  // 90 degrees about (1, 1): the shape at (2, 1) goes to (1, 2), the line end (3, 1) to (1, 3),
  // the arc end (1, 2) to (0, 1), and the arc centre (1, 1) stays put. The symbol's srDeg goes
  // from 30 to 120.
  E::Rotate_TVectLayer(job.Layer(), 1, 1, 90);
  ExpectAt(job.Objects()[0]->Shape().oCXY, 1, 2);
  ExpectAt(line.Line().oLineEXY, 1, 3);
  ExpectAt(arc.Arc().oArcEnd, 0, 1);
  ExpectAt(arc.Arc().oArcCXY, 1, 1);
  EXPECT_NEAR(job.Layer().LyrVectSymbols[0].srDeg, 120, 1e-10);
}

// A layer whose block has step repeats is turned only by multiples of 90 degrees. Other angles
// leave it alone.
TEST(VectEditorLayerTest, RotateWithBlockRepeatsTakesQuarterTurnsOnly) {
  TJob job;
  job.AddShape(P(2, 1));
  TStepRepeat sr;
  sr.srDatumnXY = P(6, 5);
  sr.srNX = 3;
  sr.srNY = 2;
  sr.srDX = 2;
  sr.srDY = 0;
  job.Layer().LyrBlocks[0].lbStepRepeats.push_back(sr);
  const TVectLayer original = job.Layer();

  // A 45 degree turn leaves both the object and the repeat unchanged, as the checks below show.
  E::Rotate_TVectLayer(job.Layer(), 5, 5, 45);
  ExpectAt(job.Objects()[0]->Shape().oCXY, 2, 1);
  EXPECT_EQ(job.Layer().LyrBlocks[0].lbStepRepeats[0].srNX, 3);

  // 90 degrees about (5, 5). Datum (6, 5) goes to (5, 6), the 3 × 2 counts swap to 2 × 3, and the
  // pitch (2, 0) turns as a vector to (0, 2). The object at (2, 1), offset (-3, -4) from the
  // centre, goes to offset (4, -3), which is (9, 2).
  E::Rotate_TVectLayer(job.Layer(), 5, 5, 90);
  const TStepRepeat& r = job.Layer().LyrBlocks[0].lbStepRepeats[0];
  EXPECT_EQ(r.srNX, 2);
  EXPECT_EQ(r.srNY, 3);
  ExpectAt(r.srDatumnXY, 5, 6);
  EXPECT_NEAR(r.srDX, 0, 1e-10) << "a pitch turns as a distance, whatever the centre";
  EXPECT_NEAR(r.srDY, 2, 1e-10);
  ExpectAt(job.Objects()[0]->Shape().oCXY, 9, 2);
  EXPECT_DOUBLE_EQ(job.Layer().LyrVectSymbols[0].srDeg, 120) << "the pads turn with the layer";

  // Restores the layer, so the -90 case starts from the same state and not from the already turned
  // one.
  job.Layer() = original;
  // -90 degrees also swaps the counts, but the pitch (2, 0) becomes (0, -2).
  E::Rotate_TVectLayer(job.Layer(), 5, 5, -90);
  const TStepRepeat& back = job.Layer().LyrBlocks[0].lbStepRepeats[0];
  EXPECT_EQ(back.srNX, 2) << "a quarter turn either way takes columns into rows";
  EXPECT_EQ(back.srNY, 3);
  EXPECT_NEAR(back.srDX, 0, 1e-10);
  EXPECT_NEAR(back.srDY, -2, 1e-10);
}

// The places of a layer's repeated objects (its block repeats broken out)
// with the turn of their symbol.
std::vector<std::pair<TFPoint, double>> Placed(const TVectLayer& aLayer) {
  // BreakBlockStepRepeat works on a cam with step and layer indices, so the layer is copied into a
  // fresh one-step cam and the caller's layer is not touched.
  TVectCam cam;
  cam.CamSteps.emplace_back().StepLayers.push_back(aLayer);
  // After breaking out, each object is one placed copy, and its symbol's srDeg gives the pad's
  // turn.
  VM::BreakBlockStepRepeat_TVectLayer(cam, 0, 0);
  std::vector<std::pair<TFPoint, double>> out;
  const TVectLayer& lyr = cam.CamSteps[0].StepLayers[0];
  for (const TLayerBlock& b : lyr.LyrBlocks)
    for (const TBooleanLayer& bl : b.lbBooleanLayers)
      for (const TVectObject& o : bl.BLyrObjects)
        out.emplace_back(o.Shape().oCXY, lyr.LyrVectSymbols[static_cast<std::size_t>(o.objVectSymbId)].srDeg);
  // Sorts by X, with X rounded to 1e-6 so that copies differing only by float noise are ordered by
  // Y. The result does not depend on the order the copies were created in.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return std::lround(a.first.X * 1e6) != std::lround(b.first.X * 1e6) ? a.first.X < b.first.X
                                                                      : a.first.Y < b.first.Y;
  });
  return out;
}

// A layer with block repeats turned or scaled shows what its broken-out
// objects turned or scaled show: no row collapses, the pads turn and the
// pitches scale.
TEST(VectEditorLayerTest, BlockRepeatsTransformWithTheLayer) {
  // Each case is a named layer transform, so the same comparison runs for every turn and for the
  // scale.
  struct TCase {
    const char* Name;
    std::function<void(TVectLayer&)> Transform;
  };
  const TFPoint datum = P(1, 2);
  const std::vector<TCase> cases{
      {"rotate 90", [](TVectLayer& l) { E::Rotate_TVectLayer(l, 5, 5, 90); }},
      {"rotate -90", [](TVectLayer& l) { E::Rotate_TVectLayer(l, 5, 5, -90); }},
      {"rotate 180", [](TVectLayer& l) { E::Rotate_TVectLayer(l, 5, 5, 180); }},
      {"rotate 270", [](TVectLayer& l) { E::Rotate_TVectLayer(l, 5, 5, 270); }},
      {"rotate -270", [](TVectLayer& l) { E::Rotate_TVectLayer(l, 5, 5, -270); }},
      {"scale 2 x 3", [&](TVectLayer& l) { E::Scale_TVectLayer(l, 2, 3, &datum); }},
  };
  // row = true gives a single 4 × 1 row with DY 0, where a wrong swap of counts would collapse
  // copies onto one another. row = false gives a 4 × 3 grid.
  for (const bool row : {true, false}) {
    for (const TCase& c : cases) {
      TJob job;
      job.AddShape(P(2, 1));
      job.AddShape(P(3, 4));
      TStepRepeat sr;
      sr.srDatumnXY = P(6, 5);
      sr.srShiftXY = P(0.5, -1);
      sr.srNX = 4;
      sr.srNY = row ? 1 : 3;
      sr.srDX = 10;
      sr.srDY = row ? 0 : 7;
      job.Layer().LyrBlocks[0].lbStepRepeats.push_back(sr);

      // One path transforms the layer with its repeats intact. The other breaks the repeats out
      // first and then applies the same transform.
      TVectLayer turned = job.Layer();
      c.Transform(turned);
      TVectCam broken;
      // The untransformed layer is copied into its own cam so that breaking it out leaves job
      // untouched.
      broken.CamSteps.emplace_back().StepLayers.push_back(job.Layer());
      ASSERT_TRUE(VM::BreakBlockStepRepeat_TVectLayer(broken, 0, 0));
      TVectLayer& flat = broken.CamSteps[0].StepLayers[0];
      // flat has no block repeats left, so this exercises the plain object path, which serves as
      // the reference.
      c.Transform(flat);

      const auto got = Placed(turned);
      const auto want = Placed(flat);
      ASSERT_EQ(got.size(), want.size()) << c.Name;
      // Two shapes per repeat, so for example 2 × 4 × 3 = 24 placed copies in the grid case.
      ASSERT_EQ(got.size(), static_cast<std::size_t>(2 * sr.srNX * sr.srNY)) << c.Name;
      for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(got[k].first.X, want[k].first.X, 1e-9) << c.Name << " #" << k;
        EXPECT_NEAR(got[k].first.Y, want[k].first.Y, 1e-9) << c.Name << " #" << k;
        EXPECT_NEAR(got[k].second, want[k].second, 1e-9) << c.Name << " #" << k;
      }
      // No two repeats land on one spot.
      for (std::size_t k = 1; k < got.size(); ++k)
        EXPECT_FALSE(std::fabs(got[k].first.X - got[k - 1].first.X) < 1e-9 &&
                     std::fabs(got[k].first.Y - got[k - 1].first.Y) < 1e-9)
            << c.Name << " #" << k;
    }
  }
}

// What a layer draws once its block repeats are broken out: per object the
// placed outline of a pad (its symbol decoded, turned and mirrored by the
// object and moved to its centre), the ends of a line, or the ends, centre
// and direction of an arc; sorted, so that the order of the copies plays no
// part.
std::vector<std::vector<double>> Drawn(const TVectLayer& aLayer) {
  // The same breaking out as in Placed, but each object records its full drawn geometry, not just
  // its centre.
  TVectCam cam;
  cam.CamSteps.emplace_back().StepLayers.push_back(aLayer);
  VM::BreakBlockStepRepeat_TVectLayer(cam, 0, 0);
  TVectLayer& lyr = cam.CamSteps[0].StepLayers[0];
  std::vector<std::vector<double>> out;
  const auto add = [](std::vector<double>& v, const TFPoint& p) {
    v.push_back(p.X);
    v.push_back(p.Y);
  };
  for (TLayerBlock& b : lyr.LyrBlocks)
    for (TBooleanLayer& bl : b.lbBooleanLayers)
      for (TVectObject& o : bl.BLyrObjects) {
        // Each record starts with the object type, so after sorting, shapes, lines and arcs never
        // compare against one another.
        std::vector<double> v{static_cast<double>(o.ObjType)};
        switch (o.ObjType) {
          case otShape: {
            TVectSymbol& symb = lyr.LyrVectSymbols.at(static_cast<std::size_t>(o.objVectSymbId));
            TConstFPoints& pts = SharedFPoints();
            TDynIslandHoles flags;
            TDynIntegers starts;
            int32_t n = 0;
            bool holes = false;
            // Decodes the symbol into polygon points in pts and reports the point count in n. The
            // test fails if decoding reports failure.
            EXPECT_TRUE(TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(
                symb, uInch, pts, flags, starts, n, holes, false, false, nullptr, nullptr, nullptr, false, 0));
            // Only the object's turn, mirror and centre are copied into a fresh placement, so each
            // decoded point is placed as the object places its pad.
            TStepRepeat place;
            place.srCcwRotDeg = o.objStepRepeat.srCcwRotDeg;
            place.srMirrorX = o.objStepRepeat.srMirrorX;
            place.srShiftXY = o.Shape().oCXY;
            for (int32_t i = 0; i < n; ++i) add(v, TM2dStepRepeater::GetStepRepeatXY1(pts[i], place));
            break;
          }
          case otLine:
            add(v, o.Line().oLineSXY);
            add(v, o.Line().oLineEXY);
            break;
          case otArc:
            add(v, o.Arc().oArcStart);
            add(v, o.Arc().oArcEnd);
            add(v, o.Arc().oArcCXY);
            v.push_back(o.Arc().oArcOrient == oCW ? 1.0 : 0.0);
            break;
        }
        out.push_back(std::move(v));
      }
  // Rounds every value to 1e-6 for the sort key, so two layers whose values differ by float noise
  // sort their records the same way.
  const auto key = [](const std::vector<double>& v) {
    std::vector<long> k;
    for (double d : v) k.push_back(std::lround(d * 1e6));
    return k;
  };
  // The key is rebuilt for every comparison; this is kept simple because the lists are small.
  std::sort(out.begin(), out.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
  return out;
}

// Turning, mirroring or scaling a layer whose blocks repeat draws what
// breaking the repeats out first and then transforming draws: every pad in
// its place with its shape, for single and grid repeats, with shifts,
// turned and mirrored placements and a datum away from the origin.
TEST(VectEditorLayerTest, TransformingRepeatsDrawsWhatTransformingTheirCopiesDraws) {
  struct TRepeat {
    const char* Name;
    std::vector<TStepRepeat> Placements;
  };
  // Builds a placement from datum, counter-clockwise turn, mirror flag, shift, counts and pitches
  // in one call.
  const auto sr = [](TFPoint aDatum, double aCcw, bool aMirror, TFPoint aShift, int nx, int ny, double dx, double dy) {
    TStepRepeat r;
    r.srDatumnXY = aDatum;
    r.srCcwRotDeg = aCcw;
    r.srMirrorX = aMirror;
    r.srShiftXY = aShift;
    r.srNX = nx;
    r.srNY = ny;
    r.srDX = dx;
    r.srDY = dy;
    return r;
  };
  // Covers single placements, rows, columns and grids, turned and mirrored placements, datums away
  // from the origin, and a block with two placements.
  const std::vector<TRepeat> repeats{
      {"1x1", {sr(P(0, 0), 0, false, P(0, 0), 1, 1, 0, 0)}},
      {"1x1 datum shift turn", {sr(P(6, 5), 30, false, P(0.5, -1), 1, 1, 0, 0)}},
      {"1x1 mirrored", {sr(P(-2, 3), 0, true, P(1, 1), 1, 1, 0, 0)}},
      {"4x1", {sr(P(6, 5), 0, false, P(0.5, -1), 4, 1, 10, 0)}},
      {"1x3 turned", {sr(P(6, 5), 90, false, P(0, 2), 1, 3, 0, 7)}},
      {"3x2 turned", {sr(P(6, 5), 60, false, P(1, 2), 3, 2, 10, 7)}},
      {"2x3 mirrored turned", {sr(P(-3, 2), 45, true, P(0.25, 0.5), 2, 3, -4, 5)}},
      {"two placements", {sr(P(0, 0), 0, false, P(10, 0), 1, 1, 0, 0), sr(P(1, 1), 90, true, P(0, 10), 2, 2, 3, 4)}},
  };
  const TFPoint datum = P(1, 2);
  const std::vector<std::pair<const char*, std::function<void(TVectLayer&)>>> transforms{
      {"mirror x", [](TVectLayer& l) { E::MirrorX_TVectLayer(l, 1.5); }},
      {"mirror y", [](TVectLayer& l) { E::MirrorY_TVectLayer(l, -2); }},
      {"rotate 90", [](TVectLayer& l) { E::Rotate_TVectLayer(l, 5, 5, 90); }},
      {"rotate -90", [](TVectLayer& l) { E::Rotate_TVectLayer(l, 5, 5, -90); }},
      {"rotate 180", [](TVectLayer& l) { E::Rotate_TVectLayer(l, 1, -1, 180); }},
      {"rotate 270", [](TVectLayer& l) { E::Rotate_TVectLayer(l, 1, -1, 270); }},
      {"scale 2", [&](TVectLayer& l) { E::Scale_TVectLayer(l, 2, 2, &datum); }},
      {"scale 2 x 3", [&](TVectLayer& l) { E::Scale_TVectLayer(l, 2, 3, &datum); }},
  };
  // Every placement set is run against every transform. SCOPED_TRACE names the pair in any
  // failure.
  for (const TRepeat& r : repeats) {
    for (const auto& [name, transform] : transforms) {
      SCOPED_TRACE(std::string(r.Name) + ", " + name);
      TVectLayer layer;
      TVectSymbol pad;
      VM::Create_TVectSymbol(pad, "rect", stRect, 0);
      pad.Rect().rectRadX = 0.4;
      pad.Rect().rectRadY = 0.1;
      // Symbol 1 is the same rect pre-turned by 30 degrees, so pad angle and object angle both
      // take part.
      TVectSymbol turnedPad = pad;
      turnedPad.srDeg = 30;
      layer.LyrVectSymbols = {pad, turnedPad};
      TLayerBlock& block = layer.LyrBlocks.emplace_back();
      block.lbStepRepeats = r.Placements;
      lumitra::TVectObjectList& objs = block.lbBooleanLayers.emplace_back().BLyrObjects;
      TVectObject o;
      o.objVectSymbId = 0;
      o.Shape().oCXY = P(2, 1);
      objs.Add(o);
      o.objVectSymbId = 1;
      o.Shape().oCXY = P(3, 4);
      // The second object also carries its own 15 degree turn and a mirror, so the drawn outline
      // depends on both the placement and the object.
      o.objStepRepeat.srCcwRotDeg = 15;
      o.objStepRepeat.srMirrorX = true;
      objs.Add(o);
      TVectObject arc;
      arc.ObjType = otArc;
      arc.Arc().oArcStart = P(2, 1);
      arc.Arc().oArcEnd = P(1, 2);
      arc.Arc().oArcCXY = P(1, 1);
      objs.Add(arc);

      // The same comparison as in BlockRepeatsTransformWithTheLayer, but on drawn outlines, so a
      // wrong pad shape shows even when its centre is right.
      TVectLayer transformed = layer;
      transform(transformed);
      TVectCam broken;
      broken.CamSteps.emplace_back().StepLayers.push_back(layer);
      ASSERT_TRUE(VM::BreakBlockStepRepeat_TVectLayer(broken, 0, 0));
      TVectLayer& flat = broken.CamSteps[0].StepLayers[0];
      transform(flat);

      // Drawn breaks out both layers again; flat has nothing left to break, so only transformed is
      // expanded here.
      const auto got = Drawn(transformed);
      const auto want = Drawn(flat);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t k = 0; k < got.size(); ++k) {
        ASSERT_EQ(got[k].size(), want[k].size()) << "#" << k;
        for (std::size_t i = 0; i < got[k].size(); ++i) EXPECT_NEAR(got[k][i], want[k][i], 1e-9) << "#" << k << "." << i;
      }
    }
  }
}

TEST(VectEditorLayerTest, MirrorScaleAndShift) {
  // job gets a shape, an arc and a placement turned 30 degrees with datum (3, 4).
  TJob job;
  job.AddShape(P(2, 2));
  TVectObject& arc = job.AddArc(P(2, 1), P(1, 2), P(1, 1));
  TStepRepeat sr;
  sr.srDatumnXY = P(3, 4);
  sr.srCcwRotDeg = 30;
  job.Layer().LyrBlocks[0].lbStepRepeats.push_back(sr);

  // A separate job with the same placement, used to check that two Y mirrors cancel.
  TJob twice;
  twice.AddShape(P(2, 2));
  twice.Layer().LyrBlocks[0].lbStepRepeats.push_back(sr);
  // X mirror about 1: the shape at (2, 2) goes to (0, 2), the arc turns oCW, the datum (3, 4) goes
  // to (-1, 4), and the symbol's srDeg 30 becomes 150.
  E::MirrorX_TVectLayer(job.Layer(), 1);
  ExpectAt(job.Objects()[0]->Shape().oCXY, 0, 2);
  EXPECT_EQ(arc.Arc().oArcOrient, oCW);
  const TStepRepeat& m = job.Layer().LyrBlocks[0].lbStepRepeats[0];
  ExpectAt(m.srDatumnXY, -1, 4);
  // The placement turn 30 becomes 360 - 30 = 330. The mirror is applied to the objects, so
  // srMirrorX stays false.
  EXPECT_NEAR(m.srCcwRotDeg, 330, 1e-10) << "the placement turns the other way";
  EXPECT_FALSE(m.srMirrorX) << "the objects are mirrored, the placement is not";
  EXPECT_NEAR(job.Layer().LyrVectSymbols[0].srDeg, 150, 1e-10);
  // Mirroring twice about the same line must put both the object and the datum back where they
  // were.
  E::MirrorY_TVectLayer(twice.Layer(), 1);
  E::MirrorY_TVectLayer(twice.Layer(), 1);
  ExpectAt(twice.Objects()[0]->Shape().oCXY, 2, 2);
  ExpectAt(twice.Layer().LyrBlocks[0].lbStepRepeats[0].srDatumnXY, 3, 4);

  TJob scaled;
  scaled.AddShape(P(2, 2));
  const TFPoint datum = P(1, 1);
  // Scale by 2 about (1, 1), with line widths included for layers.
  E::Scale_TVectLayer(scaled.Layer(), 2, 2, &datum);
  ExpectAt(scaled.Objects()[0]->Shape().oCXY, 2, 2);
  // rectRadX 0.5 × 2 = 1.0, and the line width 0.1 becomes 0.2.
  EXPECT_DOUBLE_EQ(scaled.Layer().LyrVectSymbols[0].Rect().rectRadX, 1.0);
  EXPECT_DOUBLE_EQ(scaled.Layer().LyrVectSymbols[0].srLineWidth, 0.2) << "line widths scale with the layer";

  TJob shifted;
  shifted.AddShape(P(2, 2));
  double x0, y0, x1, y1;
  TVectQueryer::GetMinMax_TVectLayer(shifted.Layer(), x0, y0, x1, y1, uInch, nullptr, nullptr, nullptr, nullptr);
  // Extents are first computed from the layer, then cleared. The values checked after the shift
  // can then only come from a new computation and not from a shifted old rect.
  shifted.Layer().LyrMinMax = TFRect{};
  // The object moves from (2, 2) to (12, 1). The symbol stays centred at the origin, because the
  // object centre carries the position.
  E::Shift_TVectLayer(shifted.Layer(), 10, -1);
  ExpectAt(shifted.Objects()[0]->Shape().oCXY, 12, 1);
  ExpectAt(shifted.Layer().LyrVectSymbols[0].Rect().rectCXY, 0, 0);
  EXPECT_NEAR(shifted.Layer().LyrMinMax.Left, x0 + 10, 1e-9) << "layer extents recomputed";
  EXPECT_NEAR(shifted.Layer().LyrMinMax.Top, y1 - 1, 1e-9);
}

TEST(VectEditorLayerTest, SymbolLayerReferenceTransformsItsLayer) {
  TJob job;
  job.AddShape(P(2, 2));
  // The layer is copied into a list of symbol layers that the reference symbol points at by index.
  TDynVectLayers symbolLayers{job.Layer()};
  TVectSymbol ref;
  VM::Create_TVectSymbol(ref, "ref", stOutSymbolLayer, 0);
  ref.OutSymbolLayer().pOutSymbolLayers = &symbolLayers;
  ref.OutSymbolLayer().OutSymbolLayerIndex = 0;
  if (TVectQueryer::IsEmpty_TVectSymbol(ref)) GTEST_SKIP() << "references count as empty";
  // An X mirror about 0 must reach into the referenced layer and move its object from (2, 2) to
  // (-2, 2).
  E::MirrorX_TVectSymbol(ref, 0);
  ExpectAt(symbolLayers[0].LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.head()->Shape().oCXY, -2, 2);
  // Index 5 is past the one-entry list, so the mirror must leave the already mirrored object at
  // (-2, 2).
  ref.OutSymbolLayer().OutSymbolLayerIndex = 5;
  E::MirrorX_TVectSymbol(ref, 0);  // out of range: skipped
  ExpectAt(symbolLayers[0].LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.head()->Shape().oCXY, -2, 2);
}

TEST(VectEditorLayerTest, StepRepeatObjectsFillsTheGrid) {
  TJob job;
  TVectObject& a = job.AddShape(P(1, 1));
  a.objStates.Include(ssSel);
  job.AddShape(P(5, 5)).objStates.Include(ssHide);
  // Arguments: step 0, layer 0, pitches (10, 20), counts 3 × 2, not only the selected objects. The
  // visible object at (1, 1) gains 5 copies. The object marked ssHide is not copied.
  EXPECT_TRUE(E::StepRepeat_Objects(job.Cam, 0, 0, 10, 20, 3, 2, false));
  const auto objs = job.Objects();
  ASSERT_EQ(objs.size(), 2u + 5u) << "the hidden object is not copied; the copies are not copied again";
  // The copies run along X first: (11, 1), (21, 1), then the second row at Y 1 + 20 = 21. Copies
  // do not keep ssSel.
  const double expected[5][2] = {{11, 1}, {21, 1}, {1, 21}, {11, 21}, {21, 21}};
  for (int i = 0; i < 5; ++i) {
    ExpectAt(objs[2 + static_cast<std::size_t>(i)]->Shape().oCXY, expected[i][0], expected[i][1]);
    EXPECT_FALSE(objs[2 + static_cast<std::size_t>(i)]->objStates.Contains(ssSel));
  }

  TJob none;
  none.AddShape(P(1, 1));
  // Called through the service instance here to show it gives the same result. A 1 × 1 grid adds
  // no copy and returns false.
  EXPECT_FALSE(none.Editor->StepRepeat_Objects(none.Cam, 0, 0, 10, 0, 1, 1, false));
  // Both pitches zero, counts 0 on one axis, selected-only with nothing selected, and step index 3
  // on a one-step cam: each must return false.
  EXPECT_FALSE(E::StepRepeat_Objects(none.Cam, 0, 0, 0, 0, 3, 3, false));
  EXPECT_FALSE(E::StepRepeat_Objects(none.Cam, 0, 0, 1, 1, 0, 3, false));
  EXPECT_FALSE(E::StepRepeat_Objects(none.Cam, 0, 0, 1, 1, 3, 3, true)) << "nothing selected";
  EXPECT_FALSE(E::StepRepeat_Objects(none.Cam, 3, 0, 1, 1, 3, 3, false));
  // A zero X pitch turns the 3 × 1 request into 1 × 1. The call returns true, yet the layer still
  // holds one object.
  EXPECT_TRUE(E::StepRepeat_Objects(none.Cam, 0, 0, 0, 5, 3, 1, false));
  EXPECT_EQ(none.Objects().size(), 1u) << "a zero pitch forces its count to 1";
}

TEST(VectEditorLayerTest, StepRepeatObjectsIntoALayer) {
  TJob job;
  TVectObject& a = job.AddShape(P(1, 1));
  a.objStates.Include(ssSel);
  TStepRepeat place;
  place.srShiftXY = P(10, 0);
  place.srDatumnXY = P(3, 3);
  place.srNX = 2;
  place.srNY = 1;
  place.srDX = 4;
  // Copies the selected objects from layer 0 of step 0 into layer 1 using the placement. Only the
  // placement's shift is applied to the position: (1, 1) + (10, 0) = (11, 1).
  ASSERT_TRUE(job.Editor->StepRepeat_Objects01(job.Cam, 0, 0, 1, place, true));
  const auto to = job.Objects(1);
  ASSERT_EQ(to.size(), 1u);
  // The copy's own shift and datum are zeroed. Its counts and pitch are those of the placement
  // merged with an empty repeat, and the copy is not selected.
  ExpectAt(to[0]->Shape().oCXY, 11, 1);
  ExpectAt(to[0]->objStepRepeat.srShiftXY, 0, 0);
  ExpectAt(to[0]->objStepRepeat.srDatumnXY, 0, 0);
  EXPECT_FALSE(to[0]->objStates.Contains(ssSel));
  // The expected count and pitch come from the same merge the editor is expected to use, not from
  // numbers written in the test.
  TStepRepeat merged = TM2dStepRepeater::MergeTwoStepRepeats(place, TStepRepeat{});
  EXPECT_EQ(to[0]->objStepRepeat.srNX, merged.srNX);
  EXPECT_DOUBLE_EQ(to[0]->objStepRepeat.srDX, merged.srDX);
  EXPECT_EQ(job.Layer(1).LyrVectSymbols[static_cast<std::size_t>(to[0]->objVectSymbId)].srSymbTp, stRect);
  // A target layer index of 7 is out of range, so the call returns false.
  EXPECT_FALSE(job.Editor->StepRepeat_Objects01(job.Cam, 0, 0, 7, place, false));

  // Into its own layer: every original is copied once, the copies not again.
  ASSERT_TRUE(job.Editor->StepRepeat_Objects01(job.Cam, 0, 0, 0, place, false));
  // With selected-only false and layer 0 as both source and target, the one original gains one
  // copy, and that copy is not copied again.
  EXPECT_EQ(job.Objects(0).size(), 2u);
}

// A drawing's scale of unequal factors stretches curves: a circle into the
// ellipse it becomes, a turned ellipse into the ellipse of its stretched
// points, an arc (alone or in a path) into a run of points on its piece of
// the ellipse, ends kept exactly. Equal factors scale as Scale_TVectSymbol
// does; factors that are not positive, or both 1, change nothing.
TEST(VectEditorTransformsTest, ScalingAsDrawnStretchesCurves) {
  // Unequal factors (×2 in X, ×0.5 in Y). back undoes them, so stretched points can be checked
  // against the unstretched curve.
  const double sx = 2.0, sy = 0.5;
  const auto back = [&](const TFPoint& p) { return P(p.X / sx, p.Y / sy); };
  lumitra::TServiceRef<TM2dShapeDecoder> shape;
  // Flattens a symbol into one polyline in the shared point buffer and copies out the first n
  // points.
  const auto decoded = [](const TVectSymbol& s) {
    TConstFPoints& buf = SharedFPoints();
    int32_t n = 0;
    TVectShapeDecoder::TVectSymbolToOnePolygon_PolyLine(s, uInch, buf, n);
    std::vector<TFPoint> out;
    for (int32_t i = 0; i < n; ++i) out.push_back(buf[i]);
    return out;
  };

  TVectSymbol circle;
  VM::Create_TVectSymbol(circle, "c", stEllipse, 0);
  circle.Ellipse().ellipseCXY = P(1, 2);
  circle.Ellipse().ellipseRadX = 1.0;
  TVectSymbol ellipse;
  VM::Create_TVectSymbol(ellipse, "e", stEllipse, 0);
  ellipse.Ellipse().ellipseCXY = P(-1, 1);
  ellipse.Ellipse().ellipseRadX = 2.0;
  ellipse.Ellipse().ellipseRadY = 1.0;
  ellipse.srDeg = 30.0;
  TVectSymbol arc;
  VM::Create_TVectSymbol(arc, "a", stArc, 0);
  arc.Arc().arcCenter = P(3, 0);
  // The arc has radius 2 about (3, 0). Its start is (5, 0) turned 20 degrees about the centre and
  // its end is (5, 0) turned 250 degrees, running counter-clockwise.
  TM2dManager::RotateXY_Degree(3, 0, 5, 0, 20, arc.Arc().arcStart.X, arc.Arc().arcStart.Y);
  TM2dManager::RotateXY_Degree(3, 0, 5, 0, 250, arc.Arc().arcEnd.X, arc.Arc().arcEnd.Y);
  arc.Arc().arcOrient = oCCW;
  arc.srLineWidth = 0.1;
  TVectSymbol path;
  VM::Create_TVectSymbol(path, "p", stMixPolygon, 0);
  VM::Add_TLineCuveList01(path.MixList().MixPoly, P(0, 0));
  VM::Add_TLineCuveList01(path.MixList().MixPoly, P(2, 0));
  // The path runs along the chord (0, 0) to (2, 0), then returns by a clockwise arc about (1, 0),
  // which is the lower half circle.
  VM::Add_TLineCuveList02(path.MixList().MixPoly, P(2, 0), P(0, 0), P(1, 0), oCW);

  TVectSymbol group;
  VM::Create_TVectSymbol(group, "g", stSymbolGroup, 0);
  for (const TVectSymbol* m : {&circle, &ellipse, &arc, &path}) VM::Add_TVectSymbolList(group.Group().SymbolGrp, *m);
  // Scales the whole group, so each member is stretched in its own way and the members can be
  // checked in the order they were added.
  lumitra::ScaleSymbolAsDrawn(group, sx, sy, uInch);
  std::vector<const TVectSymbol*> m;
  for (const TVectSymbol& s : group.Group().SymbolGrp) m.push_back(&s);
  ASSERT_EQ(m.size(), 4u);

  // The circle: an ellipse along the axes.
  EXPECT_EQ(m[0]->srSymbTp, stEllipse);
  // The circle's centre (1, 2) becomes (2, 1). Radius 1 becomes half axes 2 and 0.5, with no turn,
  // since the stretch lies along the axes.
  EXPECT_NEAR(m[0]->Ellipse().ellipseCXY.X, 2, 1e-12);
  EXPECT_NEAR(m[0]->Ellipse().ellipseCXY.Y, 1, 1e-12);
  EXPECT_NEAR(m[0]->Ellipse().ellipseRadX, 2, 1e-12);
  EXPECT_NEAR(m[0]->Ellipse().ellipseRadY, 0.5, 1e-12);
  EXPECT_NEAR(m[0]->srDeg, 0, 1e-12);
  // The turned ellipse: its outline taken back by the factors lies on the
  // ellipse it was.
  EXPECT_EQ(m[1]->srSymbTp, stEllipse);
  // Each outline point is undone by the factors and turned back by 30 degrees about (-1, 1). It
  // must then satisfy ((x+1)/2)² + (y-1)² = 1, the original ellipse with half axes 2 and 1.
  for (const TFPoint& p : decoded(*m[1])) {
    TFPoint q = back(p);
    TM2dManager::RotateXY_Degree(-1, 1, q.X, q.Y, -30, q.X, q.Y);
    EXPECT_NEAR(std::pow((q.X + 1) / 2.0, 2) + std::pow(q.Y - 1, 2), 1.0, 1e-9) << p.X << ", " << p.Y;
  }
  // The arc: a path of its pen, whose points lie on the circle it was, from
  // its start to its end the way it turned.
  ASSERT_EQ(m[2]->srSymbTp, stMixPolyLine);
  // The arc becomes a mixed polyline; its pen width 0.1 is expected to become 0.2.
  EXPECT_NEAR(m[2]->srLineWidth, 0.2, 1e-12);
  const std::vector<TFPoint> run = decoded(*m[2]);
  ASSERT_GT(run.size(), 20u);
  // The first and last points are the original ends times the factors, checked to 1e-12 because
  // the ends are kept exactly.
  EXPECT_NEAR(run.front().X, arc.Arc().arcStart.X * sx, 1e-12);
  EXPECT_NEAR(run.back().Y, arc.Arc().arcEnd.Y * sy, 1e-12);
  double last = 20.0;
  for (const TFPoint& p : run) {
    const TFPoint q = back(p);
    EXPECT_NEAR(std::hypot(q.X - 3, q.Y), 2.0, 1e-9);
    // atan2 returns angles in (-180, 180], so points between 190 and 250 degrees come back as -170
    // to -110.
    double deg = std::atan2(q.Y, q.X - 3) * 180.0 / 3.141592653589793;
    // Adding 360 to anything under 10 maps those back to 190 to 250. The angles must then rise
    // steadily from 20 and never pass 250.
    if (deg < 10.0) deg += 360.0;
    EXPECT_GE(deg, last - 1e-9);
    EXPECT_LE(deg, 250.0 + 1e-9);
    last = deg;
  }
  // The path: its half circle becomes points on the stretched circle; no
  // arc is left.
  ASSERT_EQ(m[3]->srSymbTp, stMixPolygon);
  // Every item of the path must now be a polyline, so no arc remains for a later step to stretch
  // wrongly.
  for (const TLineCurve& item : m[3]->MixList().MixPoly) EXPECT_EQ(item.lLineType, ltPolyLine);
  const std::vector<TFPoint> outline = decoded(*m[3]);
  ASSERT_GT(outline.size(), 10u);
  for (const TFPoint& p : outline) {
    const TFPoint q = back(p);
    // Points on the chord (y = 0) are skipped. Every other point must lie on the unit circle about
    // (1, 0), on or below the chord.
    if (std::fabs(q.Y) > 1e-12) {
      EXPECT_NEAR(std::hypot(q.X - 1, q.Y), 1.0, 1e-9);
    }
    EXPECT_LE(q.Y, 1e-12) << "the clockwise half below the chord";
  }

  // Equal factors: as Scale_TVectSymbol.
  for (const TVectSymbol* original : {&circle, &arc, &path}) {
    // With equal factors the stretch keeps the circle a circle, so the result must keep its type
    // and fingerprint the same as Scale_TVectSymbol with line width and the origin as datum.
    TVectSymbol a = *original, b = *original;
    lumitra::ScaleSymbolAsDrawn(a, 1.5, 1.5, uInch);
    E::Scale_TVectSymbol(b, 1.5, 1.5, &ZeroFPoint, true);
    EXPECT_EQ(a.srSymbTp, original->srSymbTp);
    ExpectSame(Fingerprint(a), Fingerprint(b), "equal factors");
  }
  // A budget of points shared by the calls: the arcs it cannot hold keep
  // their circles, and the answer says so.
  int64_t budget = 1000;
  TVectSymbol first = arc, second = arc;
  EXPECT_TRUE(lumitra::ScaleSymbolAsDrawn(first, sx, sy, uInch, &budget));
  EXPECT_EQ(first.srSymbTp, stMixPolyLine);
  EXPECT_EQ(budget, 1000 - static_cast<int64_t>(run.size()));
  budget = 10;
  // 10 points cannot hold the arc, so the call returns false and the symbol stays an arc. Its end
  // is still scaled (Y × 0.5), and the budget is left at 10.
  EXPECT_FALSE(lumitra::ScaleSymbolAsDrawn(second, sx, sy, uInch, &budget));
  EXPECT_EQ(second.srSymbTp, stArc);
  EXPECT_NEAR(second.Arc().arcEnd.Y, arc.Arc().arcEnd.Y * sy, 1e-12);
  EXPECT_EQ(budget, 10);

  // Factors that draw nothing new.
  for (const TFPoint& bad : {P(0, 2), P(-1, 2), P(2, -0.5), P(1, 1)}) {
    // A zero or negative factor on either axis, or factors (1, 1), must leave the arc's type and
    // every fingerprint value unchanged.
    TVectSymbol a = arc;
    lumitra::ScaleSymbolAsDrawn(a, bad.X, bad.Y, uInch);
    EXPECT_EQ(a.srSymbTp, stArc);
    ExpectSame(Fingerprint(a), Fingerprint(arc), "refused factors");
  }
}

}  // namespace
