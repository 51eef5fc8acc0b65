// Unit change of symbols and layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "VectManager.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"

namespace {

using VM = TVectManager;

// Millimetres per inch as the conversion is expected to apply it; every expected value in this
// file that crosses between inch-based and metric units multiplies or divides by this constant.
constexpr double MmPerInch = 25.3998;

// Builds the symbol through the manager's factory so that its variant content matches type t. The
// later accessors, such as Rect() or Group(), then reach content that already exists.
TVectSymbol Symbol(TVectSymbolType t) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, "s", t, 0);
  return s;
}

// Doubles of a symbol with their names: those that are lengths and those
// that must not change with the unit.
struct TField {
  std::string Name;
  // Points into the probed symbol, so it is only usable while that symbol and the containers
  // holding the field are alive and have not been reallocated.
  double* Value;
};
struct TFields {
  std::vector<TField> Lengths;
  std::vector<TField> UnitFree;
  // A point is registered as two fields with ".X" and ".Y" appended to the name, so a failing
  // expectation names the exact coordinate.
  void Len(const char* aName, double& v) { Lengths.push_back({aName, &v}); }
  void Len(const char* aName, TFPoint& p) {
    Lengths.push_back({std::string(aName) + ".X", &p.X});
    Lengths.push_back({std::string(aName) + ".Y", &p.Y});
  }
  // Unit-free fields must come back bit-for-bit equal after a conversion, while lengths are
  // compared with a relative tolerance.
  void Free(const char* aName, double& v) { UnitFree.push_back({aName, &v}); }
};

// Gives the symbol content of its type (list nodes, a group member) and
// names every double it holds.
TFields Probe(TVectSymbol& s) {
  // The fields shared by every type come first: line width and bounding box are lengths, and the
  // rotation srDeg must not change with the unit.
  TFields f;
  f.Len("srLineWidth", s.srLineWidth);
  f.Len("srMinMax.Left", s.srMinMax.Left);
  f.Len("srMinMax.Top", s.srMinMax.Top);
  f.Len("srMinMax.Right", s.srMinMax.Right);
  f.Len("srMinMax.Bottom", s.srMinMax.Bottom);
  f.Free("srDeg", s.srDeg);
  // Two three-point rings stand in for the outline cache so that its points are checked as lengths
  // too. The vector is assigned before any pointer into it is taken and is not resized afterwards,
  // which keeps those pointers valid.
  s.srVectSymbDummyPolygons = {{{0, 0}, {1, 0}, {1, 1}}, {{2, 2}, {3, 2}, {3, 3}}};
  for (TDynFPoints& ring : s.srVectSymbDummyPolygons)
    for (TFPoint& p : ring) f.Len("cache", p);

  using F = lumitra::TVectSymbolFamily;
  // Each family adds its own positions and sizes. F::None adds nothing beyond the shared fields,
  // so a type of that family checks only the common part.
  switch (s.Family()) {
    case F::None:
      break;
    case F::Text: {
      auto& t = s.Text();
      f.Len("chrWidth", t.chrWidth);
      f.Len("chrHeight", t.chrHeight);
      f.Len("txAnchorXY", t.txAnchorXY);
      f.Free("chrWFactor", t.chrWFactor);
      break;
    }
    case F::Point:
      f.Len("ptXY", s.Point().ptXY);
      f.Len("ptRad", s.Point().ptRad);
      break;
    case F::Line:
      f.Len("lineSXY", s.Line().lineSXY);
      f.Len("lineEXY", s.Line().lineEXY);
      f.Len("lineHeight", s.Line().lineHeight);
      break;
    case F::BzCurve:
      f.Len("bcXY1", s.BzCurve().bcXY1);
      f.Len("bcXY2", s.BzCurve().bcXY2);
      f.Len("bcCP1", s.BzCurve().bcCP1);
      f.Len("bcCP2", s.BzCurve().bcCP2);
      break;
    case F::BSpline:
      f.Len("bsXY1", s.BSpline().bsXY1);
      f.Len("bsXY2", s.BSpline().bsXY2);
      f.Len("bsCP", s.BSpline().bsCP);
      break;
    case F::Arc:
      f.Len("arcStart", s.Arc().arcStart);
      f.Len("arcEnd", s.Arc().arcEnd);
      f.Len("arcCenter", s.Arc().arcCenter);
      break;
    case F::Rect:
      f.Len("rectCXY", s.Rect().rectCXY);
      f.Len("rectRadX", s.Rect().rectRadX);
      f.Len("rectRadY", s.Rect().rectRadY);
      f.Len("rectCornerRad", s.Rect().rectCornerRad);
      break;
    case F::NSide:
      f.Len("npCXY", s.NSide().npCXY);
      f.Len("npRad", s.NSide().npRad);
      f.Len("npInnRad", s.NSide().npInnRad);
      break;
    case F::Donut:
      f.Len("donutCXY", s.Donut().donutCXY);
      f.Len("donutOutRad", s.Donut().donutOutRad);
      f.Len("donutInnRad", s.Donut().donutInnRad);
      break;
    case F::Ellipse:
      f.Len("ellipseCXY", s.Ellipse().ellipseCXY);
      f.Len("ellipseRadX", s.Ellipse().ellipseRadX);
      f.Len("ellipseRadY", s.Ellipse().ellipseRadY);
      break;
    case F::PointList: {
      auto& l = s.PointList();
      // Three nodes make the list conversion cover more than one node; Add returns the new node,
      // and that node's XY is what gets registered.
      for (int i = 0; i < 3; ++i) f.Len("node", l.Points.Add(TVecPoint{})->XY);
      // polyLineHeight is registered as unit-free, so the test requires the conversion to leave it
      // unchanged.
      f.Free("polyLineHeight", l.polyLineHeight);
      break;
    }
    case F::BezierList:
      for (int i = 0; i < 2; ++i) {
        TBzPoint* b = s.BezierList().BzPoints.Add(TBzPoint{});
        f.Len("XY1", b->XY1);
        f.Len("CP1", b->CP1);
        f.Len("CP2", b->CP2);
        f.Len("XY2", b->XY2);
      }
      break;
    case F::MixList: {
      auto& m = s.MixList();
      TLineCurve poly;
      poly.lLineType = ltPolyLine;
      poly.PolyLine().lPtNum = 1;  // the two unused slots convert as well
      TLineCurve* p = m.MixPoly.Add(poly);
      // Every slot of lPoints is registered, not just the first lPtNum, so the test requires all
      // slots to scale.
      for (TFPoint& pt : p->PolyLine().lPoints) f.Len("lPoints", pt);
      TLineCurve arc;
      arc.lLineType = ltArc;
      TLineCurve* a = m.MixPoly.Add(arc);
      f.Len("lArcSXY", a->Arc().lArcSXY);
      f.Len("lArcEXY", a->Arc().lArcEXY);
      f.Len("lArcCXY", a->Arc().lArcCXY);
      TLineCurve bz;
      bz.lLineType = ltBzCurve;
      TLineCurve* b = m.MixPoly.Add(bz);
      f.Len("lXY1", b->BzCurve().lXY1);
      f.Len("lCP1", b->BzCurve().lCP1);
      f.Len("lCP2", b->BzCurve().lCP2);
      f.Len("lXY2", b->BzCurve().lXY2);
      f.Free("mixPolyLineHeight", m.mixPolyLineHeight);
      break;
    }
    case F::Group: {
      // The group gets one point member, whose lengths must scale through the group while its own
      // srDeg stays unchanged.
      TVectSymbol* member = s.Group().SymbolGrp.Add(Symbol(stPoint));
      f.Len("member.srLineWidth", member->srLineWidth);
      f.Len("member.ptXY", member->Point().ptXY);
      f.Len("member.ptRad", member->Point().ptRad);
      f.Free("member.srDeg", member->srDeg);
      break;
    }
    case F::OutSymbolLayer:
      f.Len("tmpAnchorXY", s.OutSymbolLayer().tmpAnchorXY);
      break;
    case F::BarCode:
      f.Len("brWidth", s.BarCode().brWidth);
      f.Len("brHeight", s.BarCode().brHeight);
      f.Len("brAnchorXY", s.BarCode().brAnchorXY);
      break;
    case F::Nurbs:
      for (int i = 0; i < 3; ++i) {
        TNurbControlPoint* c = s.Nurbs().NurbCtrlPoints.Add(TNurbControlPoint{});
        f.Len("nbCtrlXY", c->nbCtrlXY);
        // Control-point weights are unit-free; only their positions scale.
        f.Free("nbCtrlWeight", c->nbCtrlWeight);
      }
      break;
    case F::Bitmap:
      f.Len("bmpCenter", s.Bitmap().bmpCenter);
      // The pixel size is kept as given, even though its name carries a unit: only the bitmap
      // centre moves with the data unit.
      f.Free("bmpMmPerPixel", s.Bitmap().bmpMmPerPixel);
      break;
    case F::OdbRect:
      f.Len("odbRectCXY", s.OdbRect().odbRectCXY);
      f.Len("odbRectRadX", s.OdbRect().odbRectRadX);
      f.Len("odbRectRadY", s.OdbRect().odbRectRadY);
      f.Len("odbRectCornerRad", s.OdbRect().odbRectCornerRad);
      break;
    case F::OdbSide:
      f.Len("odbSideCXY", s.OdbSide().odbSideCXY);
      f.Len("odbSideWidth", s.OdbSide().odbSideWidth);
      f.Len("odbSideHeight", s.OdbSide().odbSideHeight);
      f.Len("odbSideRad", s.OdbSide().odbSideRad);
      break;
    case F::OdbButterfly:
      f.Len("odbBfrCXY", s.OdbButterfly().odbBfrCXY);
      f.Len("odbBfrDia", s.OdbButterfly().odbBfrDia);
      break;
    case F::OdbTriangle:
      f.Len("odbTriCXY", s.OdbTriangle().odbTriCXY);
      f.Len("odbTriBaseW", s.OdbTriangle().odbTriBaseW);
      f.Len("odbTriHeight", s.OdbTriangle().odbTriHeight);
      break;
    case F::OdbHalfOval:
      f.Len("odbHlfOvalCXY", s.OdbHalfOval().odbHlfOvalCXY);
      f.Len("odbHlfOvalWidth", s.OdbHalfOval().odbHlfOvalWidth);
      f.Len("odbHlfOvalHeight", s.OdbHalfOval().odbHlfOvalHeight);
      break;
    case F::OdbThermal:
      f.Len("odbThmlCXY", s.OdbThermal().odbThmlCXY);
      f.Len("odbThmlOutDiaW", s.OdbThermal().odbThmlOutDiaW);
      f.Len("odbThmlInnDiaH", s.OdbThermal().odbThmlInnDiaH);
      f.Len("odbThmlSpokeGap", s.OdbThermal().odbThmlSpokeGap);
      f.Len("odbThmlSpokeAirGapLnW", s.OdbThermal().odbThmlSpokeAirGapLnW);
      f.Len("odbThmlCornerRad", s.OdbThermal().odbThmlCornerRad);
      break;
    case F::OdbMoire:
      f.Len("odbMorCXY", s.OdbMoire().odbMorCXY);
      f.Len("odbMorOutDiaW", s.OdbMoire().odbMorOutDiaW);
      f.Len("odbMorRingThickness", s.OdbMoire().odbMorRingThickness);
      f.Len("odbMorRingGap", s.OdbMoire().odbMorRingGap);
      f.Len("odbMorCrossHairThickness", s.OdbMoire().odbMorCrossHairThickness);
      f.Len("odbMorCrossHairLength", s.OdbMoire().odbMorCrossHairLength);
      break;
    case F::OdbDrillHole:
      f.Len("odbHoleCXY", s.OdbDrillHole().odbHoleCXY);
      f.Len("odbHoleDia", s.OdbDrillHole().odbHoleDia);
      f.Len("odbHolePosTol", s.OdbDrillHole().odbHolePosTol);
      f.Len("odbHoleNegTol", s.OdbDrillHole().odbHoleNegTol);
      break;
    case F::OdbDonut:
      f.Len("odbDonutCXY", s.OdbDonut().odbDonutCXY);
      f.Len("odbDonutOutWDia", s.OdbDonut().odbDonutOutWDia);
      f.Len("odbDonutInnHDia", s.OdbDonut().odbDonutInnHDia);
      f.Len("odbDonutLineW", s.OdbDonut().odbDonutLineW);
      f.Len("odbDonutCornerRad", s.OdbDonut().odbDonutCornerRad);
      break;
  }
  return f;
}

// Distinct values: lengths of either sign and a few magnitudes, unit-free
// values that a conversion would visibly change.
void Fill(TFields& f) {
  // Gives each length a distinct non-zero value with an alternating sign. For example i = 0 gives
  // 0.0123, i = 1 gives -1.3823 and i = 2 gives 2.7523, so both a missed field and a sign error
  // show up.
  for (std::size_t i = 0; i < f.Lengths.size(); ++i)
    *f.Lengths[i].Value = (i % 2 ? -1.0 : 1.0) * (0.0123 + 1.37 * static_cast<double>(i));
  // Unit-free values are 3.5, 4.5, and so on; none of them is 0 or 1, so even a scaling by the
  // factor would change them visibly.
  for (std::size_t i = 0; i < f.UnitFree.size(); ++i) *f.UnitFree[i].Value = 3.5 + static_cast<double>(i);
}

// Takes a snapshot of the current values, in registration order, for comparison after a
// conversion.
std::vector<double> Values(const std::vector<TField>& aFields) {
  std::vector<double> v;
  for (const TField& f : aFields) v.push_back(*f.Value);
  return v;
}

// The 1e-10 equality rule of the model.
bool Same(double a, double b) { return std::fabs(a - b) <= 1e-10; }

// ---------------------------------------------------------------- symbols, all types

TEST(VectManagerUnitsTest, EveryTypeScalesItsLengthsOnlyAndComesBack) {
  // Walks every enumerator value from stNone to stOdbOvalThermalOpen inclusive and builds a fresh
  // symbol of each type.
  for (int t = stNone; t <= stOdbOvalThermalOpen; ++t) {
    const auto type = static_cast<TVectSymbolType>(t);
    // The trace carries the type's name and number, so a failure inside the loop says which type
    // it came from.
    SCOPED_TRACE(std::string("type ") + VectSymbolTypeNames[static_cast<std::size_t>(t)] + " (" +
                 std::to_string(t) + ")");
    TVectSymbol s = Symbol(type);
    TFields f = Probe(s);
    Fill(f);
    float spokeAngle = 0.0f;
    // The spoke angle is a float that Probe does not register, so it is set here only for the
    // thermal family and then checked for equality on its own.
    if (s.Family() == lumitra::TVectSymbolFamily::OdbThermal) s.OdbThermal().odbThmlSpokeAngle = spokeAngle = 45.0f;
    const std::vector<double> lengths = Values(f.Lengths);
    const std::vector<double> unitFree = Values(f.UnitFree);

    // The first call goes inch to mm. The tolerance is relative, 1e-12 of the expected value; for
    // the first length, 0.0123 becomes 0.0123 × 25.3998 ≈ 0.31242.
    VM::ChangeDataUnit_TVectSymbol(s, uInch, uMM);
    // The conversion must not change the symbol's type.
    ASSERT_EQ(s.srSymbTp, type);
    for (std::size_t i = 0; i < lengths.size(); ++i)
      EXPECT_NEAR(*f.Lengths[i].Value, lengths[i] * MmPerInch, 1e-12 * std::fabs(lengths[i] * MmPerInch))
          << f.Lengths[i].Name;
    // Unit-free values are compared exactly: the conversion must not touch them at all.
    EXPECT_EQ(Values(f.UnitFree), unitFree);
    if (s.Family() == lumitra::TVectSymbolFamily::OdbThermal) {
      EXPECT_EQ(s.OdbThermal().odbThmlSpokeAngle, spokeAngle);
    }

    // The way back divides by the factor again. The result may differ from the start in the last
    // bits, so it is checked with the model's 1e-10 rule rather than for exact equality.
    VM::ChangeDataUnit_TVectSymbol(s, uMM, uInch);
    for (std::size_t i = 0; i < lengths.size(); ++i)
      EXPECT_TRUE(Same(*f.Lengths[i].Value, lengths[i])) << f.Lengths[i].Name << ": " << *f.Lengths[i].Value
                                                         << " != " << lengths[i];
    EXPECT_EQ(Values(f.UnitFree), unitFree);
  }
}

// Checks that every metric unit goes through the same millimetres-per-inch factor.
TEST(VectManagerUnitsTest, OtherUnitPairsUseTheSystemsInch) {
  // Through mil, cm and micrometres the same 25.3998 holds.
  struct TCase {
    TValueUnit From, To;
    double Factor;
  };
  // The factors follow from the inch constant. For example, mil to µm: 1 mil = 0.001 in = 0.001 ×
  // 25.3998 mm = 25.3998 µm, so a radius of 2 mil becomes 50.7996 µm.
  const TCase cases[] = {{uInch, uMil, 1000.0},          {uMil, uUM, MmPerInch},
                         {uInch, uCM, MmPerInch / 10.0}, {uUM, uInch, 1.0 / (MmPerInch * 1000.0)},
                         {uCM, uMM, 10.0},               {uMM, uMil, 1000.0 / MmPerInch}};
  for (const TCase& c : cases) {
    TVectSymbol s = Symbol(stRndDonut);
    s.Donut().donutOutRad = 2.0;
    s.Donut().donutCXY = {-3.0, 5.0};
    VM::ChangeDataUnit_TVectSymbol(s, c.From, c.To);
    // The tolerances are relative to the expected value, because results range from about 1e-4 to
    // several thousand.
    EXPECT_NEAR(s.Donut().donutOutRad, 2.0 * c.Factor, 1e-12 * 2.0 * c.Factor);
    EXPECT_NEAR(s.Donut().donutCXY.Y, 5.0 * c.Factor, 1e-12 * 5.0 * c.Factor);
    VM::ChangeDataUnit_TVectSymbol(s, c.To, c.From);
    EXPECT_TRUE(Same(s.Donut().donutOutRad, 2.0));
    // The negative X coordinate must also survive the round trip, within the 1e-10 rule.
    EXPECT_TRUE(Same(s.Donut().donutCXY.X, -3.0));
  }
}

TEST(VectManagerUnitsTest, NestedGroupsConvertAtEveryLevel) {
  TVectSymbol outer = Symbol(stSymbolGroup);
  // The rectangle is given as {Left, Top, Right, Bottom}, so Top = 2 here becomes 2 × 25.3998
  // after conversion.
  outer.srMinMax = {0, 2, 2, 0};
  // An island-hole surface is used through Group(), which gives a second group level inside the
  // outer one.
  TVectSymbol inner = Symbol(stIslandHoleSurface);
  inner.srMinMax = {0, 1, 1, 0};
  TVectSymbol pad = Symbol(stRect);
  pad.Rect().rectCXY = {0.5, 0.5};
  pad.Rect().rectRadX = 0.25;
  // The rotation of the innermost member must come through both group levels unchanged.
  pad.srDeg = 30.0;
  inner.Group().SymbolGrp.Add(pad);
  outer.Group().SymbolGrp.Add(inner);
  TVectSymbol line = Symbol(stRndLine);
  line.srLineWidth = 0.01;
  line.Line().lineEXY = {1, 1};
  outer.Group().SymbolGrp.Add(line);

  VM::ChangeDataUnit_TVectSymbol(outer, uInch, uMM);
  EXPECT_DOUBLE_EQ(outer.srMinMax.Top, 2 * MmPerInch);
  // head() is the inner group because it was added first; tail() further down is the line, which
  // was added last.
  const TVectSymbol& in = *outer.Group().SymbolGrp.head();
  EXPECT_DOUBLE_EQ(in.srMinMax.Right, MmPerInch);
  const TVectSymbol& p = *in.Group().SymbolGrp.head();
  EXPECT_DOUBLE_EQ(p.Rect().rectCXY.X, 0.5 * MmPerInch);
  EXPECT_DOUBLE_EQ(p.Rect().rectRadX, 0.25 * MmPerInch);
  EXPECT_EQ(p.srDeg, 30.0);
  const TVectSymbol& l = *outer.Group().SymbolGrp.tail();
  EXPECT_DOUBLE_EQ(l.srLineWidth, 0.01 * MmPerInch);
  EXPECT_DOUBLE_EQ(l.Line().lineEXY.Y, MmPerInch);
}

TEST(VectManagerUnitsTest, EqualOrUnknownUnitsLeaveTheSymbolAlone) {
  // The three cases are a pair of equal units and two pairs that each use a value outside the
  // named units. In all three the symbol, including its outline cache, must stay exactly as it
  // was.
  for (auto [from, to] : {std::pair{uMM, uMM}, std::pair{uInch, static_cast<TValueUnit>(9)},
                          std::pair{static_cast<TValueUnit>(-1), uMM}}) {
    TVectSymbol s = Symbol(stOval);
    s.srLineWidth = 0.3;
    s.Ellipse().ellipseRadX = 0.7;
    s.srVectSymbDummyPolygons = {{{0.1, 0.2}}};
    VM::ChangeDataUnit_TVectSymbol(s, from, to);
    EXPECT_EQ(s.srLineWidth, 0.3);
    EXPECT_EQ(s.Ellipse().ellipseRadX, 0.7);
    EXPECT_EQ(s.srVectSymbDummyPolygons[0][0].Y, 0.2);
  }
}

// ---------------------------------------------------------------- layers

// An inch layer: a pad, a round line and an arc symbol; one block placed
// twice by step-and-repeat with one object of each kind.
TVectLayer InchLayer() {
  // Everything in the layer is given in inch and uses values that are easy to trace after scaling.
  TVectLayer l;
  l.LyrDataUnit = uInch;
  l.LyrMinMax = {-1, 4, 5, -2};
  TVectSymbol pad = Symbol(stPoint);
  pad.Point().ptRad = 0.05;
  pad.srMinMax = {-0.05, 0.05, 0.05, -0.05};
  l.LyrVectSymbols.push_back(pad);
  TVectSymbol line = Symbol(stRndLine);
  line.srLineWidth = 0.008;
  l.LyrVectSymbols.push_back(line);
  TVectSymbol arc = Symbol(stArc);
  arc.srLineWidth = 0.012;
  // The arc's rotation is a non-zero value that must survive the layer conversion unchanged.
  arc.srDeg = 15.0;
  l.LyrVectSymbols.push_back(arc);

  TLayerBlock& b = l.LyrBlocks.emplace_back();
  b.lbMinMax = {0, 3, 4, -1};
  b.lbPathLength = 12.5;
  TStepRepeat sr;
  sr.srDatumnXY = {1, 2};
  // Rotation, mirroring and the repeat counts are not lengths, and ExpectScaled requires them to
  // be equal. Datum, shift and the DX/DY steps must scale.
  sr.srCcwRotDeg = 90;
  sr.srMirrorX = true;
  sr.srShiftXY = {3, -4};
  sr.srNX = 2;
  sr.srNY = 3;
  sr.srDX = 0.5;
  sr.srDY = 0.25;
  b.lbStepRepeats.push_back(sr);
  TBooleanLayer& bl = b.lbBooleanLayers.emplace_back();

  TVectObject shape;
  // objVectSymbId indexes LyrVectSymbols: this shape uses the pad, the line uses entry 1 and the
  // arc uses entry 2.
  shape.objVectSymbId = 0;
  shape.Shape().oCXY = {1.5, -2.5};
  // oScaleXY, oPinNo and oGXY get non-trivial values so that ExpectLayerScaled can show they are
  // left as they were.
  shape.Shape().oScaleXY = {2, 3};
  shape.Shape().oPinNo = 7;
  shape.Shape().oGXY = {8, 9};
  shape.objStepRepeat.srDatumnXY = {0.1, 0.2};
  shape.objStepRepeat.srShiftXY = {0.3, 0.4};
  shape.objStepRepeat.srCcwRotDeg = 45;
  shape.objStepRepeat.srDX = 0.05;
  bl.BLyrObjects.Add(shape);
  TVectObject line1;
  line1.ObjType = otLine;
  line1.objVectSymbId = 1;
  line1.Line().oLineSXY = {0, 1};
  line1.Line().oLineEXY = {2, 3};
  bl.BLyrObjects.Add(line1);
  TVectObject arc1;
  arc1.ObjType = otArc;
  arc1.objVectSymbId = 2;
  arc1.Arc().oArcStart = {1, 0};
  arc1.Arc().oArcEnd = {0, 1};
  arc1.Arc().oArcCXY = {0, 0};
  arc1.Arc().oArcOrient = oCW;
  bl.BLyrObjects.Add(arc1);
  return l;
}

// The tolerance is 1e-12 × (1 + |expected|). This acts as an absolute bound near zero, for example
// 1e-12 for a coordinate of 0, and as a relative bound for large values.
void ExpectScaled(const TFPoint& got, const TFPoint& was, double k) {
  EXPECT_NEAR(got.X, was.X * k, 1e-12 * (1 + std::fabs(was.X * k)));
  EXPECT_NEAR(got.Y, was.Y * k, 1e-12 * (1 + std::fabs(was.Y * k)));
}
// A rectangle is checked as its two corners, (Left, Top) and (Right, Bottom).
void ExpectScaled(const TFRect& got, const TFRect& was, double k) {
  ExpectScaled(TFPoint{got.Left, got.Top}, TFPoint{was.Left, was.Top}, k);
  ExpectScaled(TFPoint{got.Right, got.Bottom}, TFPoint{was.Right, was.Bottom}, k);
}
// The positions and the steps of a placement scale. The angle, the mirror flag and both counts
// must be identical.
void ExpectScaled(const TStepRepeat& got, const TStepRepeat& was, double k) {
  ExpectScaled(got.srDatumnXY, was.srDatumnXY, k);
  ExpectScaled(got.srShiftXY, was.srShiftXY, k);
  ExpectScaled(TFPoint{got.srDX, got.srDY}, TFPoint{was.srDX, was.srDY}, k);
  EXPECT_EQ(got.srCcwRotDeg, was.srCcwRotDeg);
  EXPECT_EQ(got.srMirrorX, was.srMirrorX);
  EXPECT_EQ(got.srNX, was.srNX);
  EXPECT_EQ(got.srNY, was.srNY);
}

// Every position and length of the layer scaled by k against the original.
void ExpectLayerScaled(const TVectLayer& got, const TVectLayer& was, double k) {
  // The layer box, every symbol size and every object coordinate must scale by k. With k = 1 the
  // same call checks that the layer was left alone or came back.
  ExpectScaled(got.LyrMinMax, was.LyrMinMax, k);
  ASSERT_EQ(got.LyrVectSymbols.size(), was.LyrVectSymbols.size());
  // An absolute tolerance is enough here, because these sizes are small; 0.05 in becomes about
  // 1.27 mm.
  EXPECT_NEAR(got.LyrVectSymbols[0].Point().ptRad, was.LyrVectSymbols[0].Point().ptRad * k, 1e-12);
  ExpectScaled(got.LyrVectSymbols[0].srMinMax, was.LyrVectSymbols[0].srMinMax, k);
  EXPECT_NEAR(got.LyrVectSymbols[1].srLineWidth, was.LyrVectSymbols[1].srLineWidth * k, 1e-12);
  EXPECT_NEAR(got.LyrVectSymbols[2].srLineWidth, was.LyrVectSymbols[2].srLineWidth * k, 1e-12);
  EXPECT_EQ(got.LyrVectSymbols[2].srDeg, was.LyrVectSymbols[2].srDeg);

  const TLayerBlock& gb = got.LyrBlocks[0];
  const TLayerBlock& wb = was.LyrBlocks[0];
  ExpectScaled(gb.lbMinMax, wb.lbMinMax, k);
  EXPECT_NEAR(gb.lbPathLength, wb.lbPathLength * k, 1e-12 * (1 + wb.lbPathLength * k));
  ExpectScaled(gb.lbStepRepeats[0], wb.lbStepRepeats[0], k);

  // The objects are walked through next in insertion order: shape, line, arc, matching InchLayer.
  const TVectObject* g = gb.lbBooleanLayers[0].BLyrObjects.head();
  const TVectObject* w = wb.lbBooleanLayers[0].BLyrObjects.head();
  ExpectScaled(g->objStepRepeat, w->objStepRepeat, k);
  ExpectScaled(g->Shape().oCXY, w->Shape().oCXY, k);
  // Object scale factors, the pin number and oGXY are not converted.
  EXPECT_EQ(g->Shape().oScaleXY.X, w->Shape().oScaleXY.X);
  EXPECT_EQ(g->Shape().oScaleXY.Y, w->Shape().oScaleXY.Y);
  EXPECT_EQ(g->Shape().oPinNo, w->Shape().oPinNo);
  EXPECT_EQ(g->Shape().oGXY.X, w->Shape().oGXY.X);
  g = g->next;
  w = w->next;
  ExpectScaled(g->Line().oLineSXY, w->Line().oLineSXY, k);
  ExpectScaled(g->Line().oLineEXY, w->Line().oLineEXY, k);
  g = g->next;
  w = w->next;
  ExpectScaled(g->Arc().oArcStart, w->Arc().oArcStart, k);
  ExpectScaled(g->Arc().oArcEnd, w->Arc().oArcEnd, k);
  ExpectScaled(g->Arc().oArcCXY, w->Arc().oArcCXY, k);
  EXPECT_EQ(g->Arc().oArcOrient, w->Arc().oArcOrient);
}

TEST(VectManagerUnitsTest, InchLayerToMillimetresAndBack) {
  const TVectLayer original = InchLayer();
  TVectLayer l = original;

  // The layer call takes only the target unit; the source unit is the layer's LyrDataUnit, which
  // must then take the new unit.
  VM::ChangeDataUnit_TVectLayer(l, uMM);
  EXPECT_EQ(l.LyrDataUnit, uMM);
  {
    SCOPED_TRACE("to millimetres");
    ExpectLayerScaled(l, original, MmPerInch);
  }

  VM::ChangeDataUnit_TVectLayer(l, uInch);
  EXPECT_EQ(l.LyrDataUnit, uInch);
  {
    // Back within the model's equality rule (the tolerance of 1e-12 used
    // above is far inside it).
    SCOPED_TRACE("back to inches");
    // k = 1 compares against the inch original, so every field must return within 1e-12, far
    // inside the 1e-10 rule.
    ExpectLayerScaled(l, original, 1.0);
  }
}

TEST(VectManagerUnitsTest, LayerInTargetUnitEmptyOrUnknownUnitIsLeftAlone) {
  const TVectLayer original = InchLayer();

  TVectLayer same = original;
  // Converting to the unit the layer already has changes nothing.
  VM::ChangeDataUnit_TVectLayer(same, uInch);
  EXPECT_EQ(same.LyrDataUnit, uInch);
  ExpectLayerScaled(same, original, 1.0);

  // A symbol table but no objects: an empty layer.
  TVectLayer empty = original;
  // Releasing the only object list leaves the symbol table, block and step-repeat in place, but
  // the queryer then reports the layer as empty.
  empty.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.Release();
  ASSERT_TRUE(TVectQueryer::IsEmpty_TVectLayer(empty));
  VM::ChangeDataUnit_TVectLayer(empty, uMM);
  // An empty layer is skipped as a whole: it keeps uInch as its unit and leaves its symbol sizes,
  // step values and box unscaled.
  EXPECT_EQ(empty.LyrDataUnit, uInch);
  EXPECT_EQ(empty.LyrVectSymbols[0].Point().ptRad, 0.05);
  EXPECT_EQ(empty.LyrBlocks[0].lbStepRepeats[0].srDX, 0.5);
  EXPECT_EQ(empty.LyrMinMax.Right, 5.0);

  TVectLayer noLayer;
  // A default-constructed layer reports inch after being asked for mm.
  VM::ChangeDataUnit_TVectLayer(noLayer, uMM);
  EXPECT_EQ(noLayer.LyrDataUnit, uInch);

  // A unit outside the enumeration must not become the layer's unit.
  TVectLayer unknown = original;
  // The cast gives a value outside the unit enumeration; the layer keeps both its unit and its
  // values.
  VM::ChangeDataUnit_TVectLayer(unknown, static_cast<TValueUnit>(5));
  EXPECT_EQ(unknown.LyrDataUnit, uInch);
  ExpectLayerScaled(unknown, original, 1.0);
}

TEST(VectManagerUnitsTest, LayerSymbolsOfEveryKindFollowTheLayer) {
  // A bitmap keeps its millimetres per pixel while its centre moves; a
  // group inside the table converts its members.
  TVectLayer l = InchLayer();
  TVectSymbol bmp = Symbol(stBitmap);
  bmp.Bitmap().bmpMmPerPixel = 0.0254;
  bmp.Bitmap().bmpCenter = {2, -1};
  // The bitmap becomes entry 3 of the table and the group entry 4, after the three symbols from
  // InchLayer.
  l.LyrVectSymbols.push_back(bmp);
  TVectSymbol grp = Symbol(stSymbolGroup);
  TVectSymbol pad = Symbol(stRect);
  pad.Rect().rectRadY = 0.1;
  grp.Group().SymbolGrp.Add(pad);
  l.LyrVectSymbols.push_back(grp);

  // Inch to mil scales by 1000: the centre X of 2 becomes 2000 and the rectangle radius 0.1
  // becomes 100.
  VM::ChangeDataUnit_TVectLayer(l, uMil);
  EXPECT_EQ(l.LyrDataUnit, uMil);
  // Compared exactly, because the pixel size must not change at all.
  EXPECT_EQ(l.LyrVectSymbols[3].Bitmap().bmpMmPerPixel, 0.0254);
  EXPECT_DOUBLE_EQ(l.LyrVectSymbols[3].Bitmap().bmpCenter.X, 2000.0);
  EXPECT_DOUBLE_EQ(l.LyrVectSymbols[4].Group().SymbolGrp.head()->Rect().rectRadY, 100.0);
}

// ---------------------------------------------------------------- outline caches

class VectManagerUnitsCacheTest : public ::testing::Test {
 protected:
  // Resets this manager service's data unit to inch when each test ends, so the next test starts
  // from that unit.
  ~VectManagerUnitsCacheTest() override { FManager->SetDataUnit(uInch); }
  void BuildCache(TVectSymbol& s, TValueUnit aUnit) {
    // Builds the outline cache in the unit given by pointer. The remaining arguments are left
    // false, null or empty in every call in this fixture.
    FManager->CreateDummyPolygons_TVectSymbol(s, false, &aUnit, nullptr, nullptr, nullptr, false, TVectSymbolTypes{});
  }
  lumitra::TServiceRef<TVectManager> FManager;
  lumitra::TServiceRef<TVectQueryer> FQueryer;
  lumitra::TServiceRef<TVectShapeDecoder> FDecoder;
};

// The converted cache is the cache a rebuild in the new unit gives, so a
// converted symbol draws and measures as it did; curved outlines too, since
// the flattening tolerance is itself converted to the data unit.
TEST_F(VectManagerUnitsCacheTest, ConvertedCacheMatchesARebuildInTheNewUnit) {
  // Straight outlines (rectangle, triangle) and curved ones (point, donut, rounded and rotated
  // rectangle, arc) are all covered, since curve flattening depends on the unit.
  std::vector<TVectSymbol> symbols;
  TVectSymbol r = Symbol(stRect);
  r.Rect().rectCXY = {1, 2};
  r.Rect().rectRadX = 0.2;
  r.Rect().rectRadY = 0.1;
  symbols.push_back(r);
  TVectSymbol c = Symbol(stPoint);
  c.Point().ptXY = {-1, 0.5};
  c.Point().ptRad = 0.04;
  symbols.push_back(c);
  TVectSymbol tri = Symbol(stOdbTriangle);
  tri.OdbTriangle().odbTriBaseW = 0.3;
  tri.OdbTriangle().odbTriHeight = 0.2;
  symbols.push_back(tri);
  TVectSymbol donut = Symbol(stRndDonut);
  donut.Donut().donutCXY = {0.4, -0.3};
  donut.Donut().donutOutRad = 0.06;
  donut.Donut().donutInnRad = 0.03;
  symbols.push_back(donut);
  TVectSymbol rr = Symbol(stOdbRndRect);
  rr.OdbRect().odbRectRadX = 0.1;
  rr.OdbRect().odbRectRadY = 0.05;
  rr.OdbRect().odbRectCornerRad = 0.02;
  rr.srDeg = 30.0;
  symbols.push_back(rr);
  TVectSymbol arc = Symbol(stArc);
  arc.srLineWidth = 0.01;
  arc.Arc().arcStart = {1, 0};
  arc.Arc().arcEnd = {0, 1};
  arc.Arc().arcCenter = {0, 0};
  symbols.push_back(arc);

  for (TVectSymbol& s : symbols) {
    SCOPED_TRACE(VectSymbolTypeNames[static_cast<std::size_t>(s.srSymbTp)]);
    BuildCache(s, uInch);
    // A non-empty cache is required first; otherwise the comparison below would pass without
    // checking anything.
    ASSERT_FALSE(s.srVectSymbDummyPolygons.empty());
    TVectSymbol converted = s;
    VM::ChangeDataUnit_TVectSymbol(converted, uInch, uMM);
    // The rebuild starts from the converted copy, so both share the same converted geometry and
    // differ only in how their cache was made.
    TVectSymbol rebuilt = converted;
    BuildCache(rebuilt, uMM);

    const TDynDynFPoints& a = converted.srVectSymbDummyPolygons;
    const TDynDynFPoints& b = rebuilt.srVectSymbDummyPolygons;
    ASSERT_EQ(a.size(), b.size());
    // Conversion leaves the island/hole markers of the cache rings unchanged.
    EXPECT_EQ(converted.srVectSymbDummyPolygonsIslandHoles, s.srVectSymbDummyPolygonsIslandHoles);
    for (std::size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(a[i].size(), b[i].size()) << "ring " << i;
      for (std::size_t j = 0; j < a[i].size(); ++j) {
        // An absolute tolerance of 1e-9 mm is applied to every ring point, and the rings must also
        // match in number and length.
        EXPECT_NEAR(a[i][j].X, b[i][j].X, 1e-9) << "ring " << i << " point " << j;
        EXPECT_NEAR(a[i][j].Y, b[i][j].Y, 1e-9) << "ring " << i << " point " << j;
      }
    }
  }
}

}  // namespace
