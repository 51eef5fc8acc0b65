// Control points of interactive drawing: symbols built click by click, the
// prompts for the next click, the drag handles and moving to an anchor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ServiceFrame.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectUIEditor.h"

namespace {

// Tolerance for the coordinate comparisons in Same.
constexpr double Eps = 1e-9;

TVectSymbol Symbol(TVectSymbolType tp) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, "S", tp, 0);
  return s;
}

bool Same(const TFPoint& a, const TFPoint& b) { return std::abs(a.X - b.X) < Eps && std::abs(a.Y - b.Y) < Eps; }
// Lists match only when they have the same length and each pair of points matches within Eps.
bool Same(const TDynFPoints& a, const TDynFPoints& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}

class VectUIEditorTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectUIEditor> editor;
};

TEST_F(VectUIEditorTest, NoPointsChangesNothing) {
  TVectSymbol s = Symbol(stRect);
  s.Rect().rectRadX = 7;
  s.srLineWidth = 3;
  // With no points the call returns false and leaves every field as it was.
  EXPECT_FALSE(editor->ControlPointsToTVectSymbol({}, 1, s, 1.0, false));
  EXPECT_EQ(s.Rect().rectRadX, 7);
  EXPECT_EQ(s.srLineWidth, 3);
}

// Whether an index completes the symbol, by type.
TEST_F(VectUIEditorTest, LastCreationPointByType) {
  struct TCase {
    TVectSymbolType Type;
    int32_t Index;
    bool Done;
  };
  // Rects finish from index 1 on, points at 0, arcs at 3, moires at 6 and rect thermals at 5;
  // polylines, freehand and Bezier or NURBS types never finish by index, nor do stNone or a
  // negative index.
  const TCase cases[] = {
      {stRect, 0, false},          {stRect, 1, true},           {stRect, 9, true},
      {stPoint, 0, true},          {stArc, 2, false},           {stArc, 3, true},
      {stOdbMoire, 5, false},      {stOdbMoire, 6, true},       {stOdbRectThermal, 5, true},
      {stPolyLine, 50, false},     {stNone, 0, false},          {stFreeHand, 3, false},
      {stBezierPolyLine, 3, false}, {stBezierPolyLine, 99, false}, {stNurbPolygon, 2, false},
      {stRect, -4, false},
  };
  // Seven points, so every index up to 6 has a point to read.
  const TDynFPoints pts = {{0, 0}, {1, 1}, {2, 0}, {3, 3}, {4, 1}, {5, 2}, {6, 0}};
  for (const TCase& c : cases) {
    TVectSymbol s = Symbol(c.Type);
    EXPECT_EQ(editor->ControlPointsToTVectSymbol(pts, c.Index, s, 0.1, true), c.Done)
        << VectSymbolTypeNames[c.Type] << " index " << c.Index;
  }
}

TEST_F(VectUIEditorTest, SmallDefaultSizesActAsOneThousandth) {
  // 0, 0.0005 and -3 all come out as 0.001, for the radius and for the width.
  for (double size : {0.0, 0.0005, -3.0}) {
    TVectSymbol s = Symbol(stPoint);
    editor->ControlPointsToTVectSymbol({{2, 3}}, 0, s, size, false);
    EXPECT_DOUBLE_EQ(s.Point().ptRad, 0.001) << size;
    EXPECT_DOUBLE_EQ(s.srLineWidth, 0.001) << size;
    EXPECT_TRUE(Same(s.Point().ptXY, {2, 3}));
  }
}

TEST_F(VectUIEditorTest, RectangleFromCornersOrFromCentre) {
  TVectSymbol s = Symbol(stRect);
  // With false the two points are corners: centre (2, 1), half sizes 2 and 1.
  editor->ControlPointsToTVectSymbol({{0, 0}, {4, 2}}, 1, s, 0.1, false);
  EXPECT_TRUE(Same(s.Rect().rectCXY, {2, 1}));
  EXPECT_DOUBLE_EQ(s.Rect().rectRadX, 2);
  EXPECT_DOUBLE_EQ(s.Rect().rectRadY, 1);
  // The extents follow the new geometry, grown by half the default width.
  EXPECT_DOUBLE_EQ(s.srMinMax.Left, -0.05);
  EXPECT_DOUBLE_EQ(s.srMinMax.Top, 2.05);

  // With true the first point is the centre and the second a corner: half sizes 4 and 2.
  editor->ControlPointsToTVectSymbol({{0, 0}, {4, 2}}, 1, s, 0.1, true);
  EXPECT_TRUE(Same(s.Rect().rectCXY, {0, 0}));
  EXPECT_DOUBLE_EQ(s.Rect().rectRadX, 4);
  EXPECT_DOUBLE_EQ(s.Rect().rectRadY, 2);

  // One point gives half sizes equal to the default size 0.1.
  editor->ControlPointsToTVectSymbol({{5, 5}}, 0, s, 0.1, true);
  EXPECT_DOUBLE_EQ(s.Rect().rectRadX, 0.1);
  EXPECT_DOUBLE_EQ(s.Rect().rectRadY, 0.1);
}

TEST_F(VectUIEditorTest, PolygonSidesFromThirdPoint) {
  struct TCase {
    double Distance;  // of P2 from the centre, in radii
    int Sides;
  };
  // P2 sits Distance radii from the centre; 0 gives the minimum of 3 sides, 5 radii is capped at
  // 32, and 0.25 and 0.5 give 4 and 8.
  for (const TCase& c : {TCase{0.25, 4}, TCase{0.0, 3}, TCase{0.5, 8}, TCase{5.0, 32}}) {
    TVectSymbol s = Symbol(stNSidePolygon);
    // Centre (1, 1) and P1 (3, 1) give a radius of 2.
    editor->ControlPointsToTVectSymbol({{1, 1}, {3, 1}, {1, 1 + 2 * c.Distance}}, 2, s, 0.1, false);
    EXPECT_DOUBLE_EQ(s.NSide().npRad, 2);
    EXPECT_EQ(s.NSide().npSideNum, c.Sides) << c.Distance;
    EXPECT_DOUBLE_EQ(s.NSide().npInnRad, 1);  // half the radius without P3
  }
  // P1 on the centre: a radius of 0 gives the fewest sides, not a division by 0.
  TVectSymbol s = Symbol(stNSideStar);
  editor->ControlPointsToTVectSymbol({{1, 1}, {1, 1}, {4, 1}, {9, 9}}, 3, s, 0.1, false);
  EXPECT_EQ(s.NSide().npSideNum, 3);
  EXPECT_DOUBLE_EQ(s.NSide().npInnRad, 0);
}

TEST_F(VectUIEditorTest, RoundThermalFromOnePoint) {
  const double d = 0.01;
  TVectSymbol s = Symbol(stOdbRndThermalRnd);
  // A single click builds the thermal from d alone: outer 8d, inner 6d, 4 spokes at 45 degrees,
  // gap 1.5d and corner d.
  editor->ControlPointsToTVectSymbol({{1, 2}}, 0, s, d, false);
  const lumitra::TSymbOdbThermal& t = s.OdbThermal();
  EXPECT_TRUE(Same(t.odbThmlCXY, {1, 2}));
  EXPECT_DOUBLE_EQ(t.odbThmlOutDiaW, 8 * d);
  EXPECT_DOUBLE_EQ(t.odbThmlInnDiaH, 6 * d);
  EXPECT_EQ(t.odbThmlSpokeNum, 4);
  EXPECT_FLOAT_EQ(t.odbThmlSpokeAngle, 45.0f);
  EXPECT_NEAR(t.odbThmlSpokeGap, 1.5 * d, Eps);
  EXPECT_DOUBLE_EQ(t.odbThmlCornerRad, d);
}

TEST_F(VectUIEditorTest, ThermalClampsAndCorners) {
  // Spokes from P4 and angle from P5: 12 at most, steps of 45 degrees.
  TVectSymbol s = Symbol(stOdbRndSqrThermal);
  editor->ControlPointsToTVectSymbol({{0, 0}, {1, 0}, {0, 0.5}, {0.9, 0}, {10, 0}, {-1, -1.1}, {0, 0}}, 6, s, 0.01,
                                     false);
  const lumitra::TSymbOdbThermal& t = s.OdbThermal();
  // P1 at distance 1 gives an outer diameter of 2, and P2 at 0.5 an inner one of 1.
  EXPECT_DOUBLE_EQ(t.odbThmlOutDiaW, 2);
  EXPECT_DOUBLE_EQ(t.odbThmlInnDiaH, 1);
  // edge(P3) = 1 - 0.9, within (1 + 2) / 4 - 1 / 2.
  EXPECT_NEAR(t.odbThmlSpokeGap, 0.1, Eps);
  // P4 at distance 10 asks for more spokes than the cap of 12.
  EXPECT_EQ(t.odbThmlSpokeNum, 12);
  // P5 = (-1, -1.1) points into the lower left, which snaps to 225 degrees.
  EXPECT_FLOAT_EQ(t.odbThmlSpokeAngle, 225.0f);
  EXPECT_DOUBLE_EQ(t.odbThmlCornerRad, 0.5);  // edge(P6) = 1, at most inner / 2
  EXPECT_TRUE(t.odbThmlCorners.Contains(cnUpperRight));
  EXPECT_TRUE(t.odbThmlCorners.Contains(cnLowerLeft));
  EXPECT_FALSE(t.odbThmlCorners.Contains(cnUpperLeft));

  TVectSymbol oval = Symbol(stOdbOvalThermalOpen);
  editor->ControlPointsToTVectSymbol({{0, 0}, {2, 1}, {1.5, 0}, {1.9, 0}, {0.5, 0}, {0, 1}}, 5, oval, 0.01, false);
  const lumitra::TSymbOdbThermal& o = oval.OdbThermal();
  // P1 = (2, 1) gives a width of 4 and a height of 2.
  EXPECT_DOUBLE_EQ(o.odbThmlOutDiaW, 4);
  EXPECT_DOUBLE_EQ(o.odbThmlInnDiaH, 2);
  EXPECT_NEAR(o.odbThmlSpokeAirGapLnW, 0.5, Eps);
  EXPECT_NEAR(o.odbThmlSpokeGap, 0.1, Eps);
  EXPECT_EQ(o.odbThmlSpokeNum, 4);  // round(0.5 / 2 * 4) = 1, raised to 4
  EXPECT_FLOAT_EQ(o.odbThmlSpokeAngle, 45.0f);
}

TEST_F(VectUIEditorTest, MoireRingsAndCrossHair) {
  TVectSymbol s = Symbol(stOdbMoire);
  editor->ControlPointsToTVectSymbol({{0, 0}, {1, 0}, {0.9, 0}, {0.95, 0}}, 3, s, 0.01, false);
  const lumitra::TSymbOdbMoire& m = s.OdbMoire();
  // P1 at radius 1 gives an outer diameter of 2; P2 at 0.9 leaves a ring 0.1 thick, and P3 at 0.95
  // leaves a gap of 0.05.
  EXPECT_DOUBLE_EQ(m.odbMorOutDiaW, 2);
  EXPECT_NEAR(m.odbMorRingThickness, 0.1, Eps);
  EXPECT_NEAR(m.odbMorRingGap, 0.05, Eps);
  EXPECT_EQ(m.odbMorRingNum, 7);  // round(1 / 0.15)
  // The cross hair takes the default size as its thickness and the outer diameter as its length.
  EXPECT_DOUBLE_EQ(m.odbMorCrossHairThickness, 0.01);
  EXPECT_DOUBLE_EQ(m.odbMorCrossHairLength, 2);
}

TEST_F(VectUIEditorTest, LineWidthFromThirdPoint) {
  TVectSymbol s = Symbol(stRectLine);
  // P2 = (2, 0.25) lies 0.25 off the line, so the width is twice that, 0.5, and the height follows
  // it.
  EXPECT_TRUE(editor->ControlPointsToTVectSymbol({{0, 0}, {4, 0}, {2, 0.25}}, 2, s, 0.1, false));
  EXPECT_TRUE(Same(s.Line().lineEXY, {4, 0}));
  EXPECT_DOUBLE_EQ(s.srLineWidth, 0.5);
  EXPECT_DOUBLE_EQ(s.Line().lineHeight, 0.5);
  TVectSymbol r = Symbol(stRndLine);
  // One click puts the end on the start, with the default width and no height.
  editor->ControlPointsToTVectSymbol({{1, 1}}, 0, r, 0.1, false);
  EXPECT_TRUE(Same(r.Line().lineEXY, {1, 1}));
  EXPECT_DOUBLE_EQ(r.srLineWidth, 0.1);
  EXPECT_DOUBLE_EQ(r.Line().lineHeight, 0);
}

TEST_F(VectUIEditorTest, ArcThroughThreePoints) {
  TVectSymbol s = Symbol(stArc);
  // The first three points lie on the unit circle, so they fix centre, sense and end; P3 at radius
  // 1.2 is 0.2 off it, giving a width of 0.4.
  editor->ControlPointsToTVectSymbol({{1, 0}, {0, 1}, {-1, 0}, {0, 1.2}}, 3, s, 0.1, false);
  EXPECT_TRUE(Same(s.Arc().arcCenter, {0, 0}));
  EXPECT_EQ(s.Arc().arcOrient, oCCW);
  EXPECT_NEAR(s.srLineWidth, 0.4, Eps);
  // One click: a counter-clockwise half circle to the right, of the default size.
  TVectSymbol one = Symbol(stArc);
  // The arc starts at the click and runs to twice the default size along x, with half the default
  // size as its width.
  editor->ControlPointsToTVectSymbol({{0, 0}}, 0, one, 0.5, false);
  EXPECT_TRUE(Same(one.Arc().arcCenter, {0.5, 0}));
  EXPECT_TRUE(Same(one.Arc().arcEnd, {1, 0}));
  EXPECT_DOUBLE_EQ(one.srLineWidth, 0.25);
  // A default size of 0 still makes an arc, of the smallest default.
  TVectSymbol tiny = Symbol(stArc);
  editor->ControlPointsToTVectSymbol({{0, 0}}, 0, tiny, 0.0, false);
  // 0.002 is twice the smallest default size of 0.001.
  EXPECT_TRUE(Same(tiny.Arc().arcEnd, {0.002, 0}));
}

TEST_F(VectUIEditorTest, BezierPolyLineGrowsInPairs) {
  TVectSymbol s = Symbol(stBezierPolyLine);
  // Three points do not yet make a Bezier segment.
  editor->ControlPointsToTVectSymbol({{0, 0}, {1, 1}, {2, 1}}, 2, s, 0.1, false);
  EXPECT_EQ(s.BezierList().BzPoints.head(), nullptr);
  // Six points make two segments, joined at the middle of the second control point and the next
  // anchor.
  editor->ControlPointsToTVectSymbol({{0, 0}, {1, 1}, {2, 1}, {4, 0}, {6, 2}, {7, 3}}, 5, s, 0.1, false);
  const TBzPoint* first = s.BezierList().BzPoints.head();
  ASSERT_NE(first, nullptr);
  const TBzPoint* second = first->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->next, nullptr);
  EXPECT_TRUE(Same(first->XY2, {3, 0.5}));  // middle of CP2 (2, 1) and the former end (4, 0)
  EXPECT_TRUE(Same(second->XY1, {3, 0.5}));
  EXPECT_TRUE(Same(second->CP1, {4, 0}));
  EXPECT_TRUE(Same(second->CP2, {6, 2}));
  EXPECT_TRUE(Same(second->XY2, {7, 3}));
}

TEST_F(VectUIEditorTest, PointListsAndNurbsTakeEveryPoint) {
  const TDynFPoints pts = {{0, 0}, {1, 0}, {1, 1}};
  TVectSymbol poly = Symbol(stPolygon);
  // A default size of 0 leaves a polygon's width at 0, as checked below.
  editor->ControlPointsToTVectSymbol(pts, 2, poly, 0.0, false);
  TDynFPoints handles;
  EXPECT_TRUE(editor->TVectSymbolToControlPoints(poly, handles));
  EXPECT_TRUE(Same(handles, pts));
  EXPECT_EQ(poly.srLineWidth, 0);
  TVectSymbol nurb = Symbol(stNurbPolyLine);
  editor->ControlPointsToTVectSymbol(pts, 2, nurb, 0.1, false);
  EXPECT_TRUE(editor->TVectSymbolToControlPoints(nurb, handles));
  EXPECT_TRUE(Same(handles, pts));
  // NURBS control points get weight 1.
  EXPECT_DOUBLE_EQ(nurb.Nurbs().NurbCtrlPoints.head()->nbCtrlWeight, 1);
}

TEST_F(VectUIEditorTest, PropertyNames) {
  struct TCase {
    TVectSymbolType Type;
    int32_t Index;
    const char* Name;
  };
  // The Bezier names repeat from index 3 on; negative indices and types without properties give an
  // empty string.
  const TCase cases[] = {
      {stText, 2, "Width Factor"},     {stText, 3, ""},          {stArc, 1, "MXY"},
      {stPolyLine, 6, "P7"},          {stNurbPolygon, 0, "CP1"}, {stFreeHand, 0, ""},
      {stBezierPolygon, 3, "XY2"},     {stBezierPolygon, 4, "CP1"}, {stBezierPolygon, 5, "CP1"},
      {stBezierPolygon, 6, "XY2"},     {stBezierPolygon, 7, "CP1"}, {stSymbolGroup, 1, "Scale"},
      {stOdbMoire, 6, "CrsHair Lenght"}, {stOdbRectThermal, 2, "line Width"}, {stOdbOvalDonut, 2, "Line Width"},
      {stRect, -1, ""},                {stNone, 0, ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(editor->ControlPointToTVectSymbolProperty(c.Index, Symbol(c.Type)), c.Name)
        << VectSymbolTypeNames[c.Type] << " " << c.Index;
}

TEST_F(VectUIEditorTest, HandlesOfCentredShapesTurnWithTheSymbol) {
  TVectSymbol e = Symbol(stEllipse);
  e.Ellipse().ellipseCXY = {1, 1};
  e.Ellipse().ellipseRadX = 2;
  e.Ellipse().ellipseRadY = 0;
  TDynFPoints h;
  ASSERT_TRUE(editor->TVectSymbolToControlPoints(e, h));
  ASSERT_EQ(h.size(), 3u);
  // The handles are the centre, then one at radius X to the right of it.
  EXPECT_TRUE(Same(h[1], {3, 1}));
  EXPECT_TRUE(Same(h[2], {1, 3}));  // ellipseRadX above the centre

  TVectSymbol r = Symbol(stRndRect);
  r.Rect().rectCXY = {0, 0};
  r.Rect().rectRadX = 2;
  r.Rect().rectRadY = 1;
  r.Rect().rectCornerRad = 0.5;
  r.srDeg = 90;
  ASSERT_TRUE(editor->TVectSymbolToControlPoints(r, h));
  ASSERT_EQ(h.size(), 4u);
  // Unrotated, the handles are (2, 0), (0, 1) and the corner (radX - cornerRad, radY) = (1.5, 1);
  // turning by 90 degrees gives (0, 2), (-1, 0) and (-1, 1.5).
  EXPECT_TRUE(Same(h[1], {0, 2}));
  EXPECT_TRUE(Same(h[2], {-1, 0}));
  EXPECT_TRUE(Same(h[3], {-1, 1.5}));

  TVectSymbol line = Symbol(stRndLine);
  line.Line().lineSXY = {0, 0};
  line.Line().lineEXY = {2, 0};
  line.srLineWidth = 0.4;
  ASSERT_TRUE(editor->TVectSymbolToControlPoints(line, h));
  ASSERT_EQ(h.size(), 3u);
  // The width handle sits at the line's middle, raised by half the width, 0.2.
  EXPECT_TRUE(Same(h[2], {1, 0.2}));

  TVectSymbol arc = Symbol(stArc);
  arc.Arc().arcCenter = {0, 0};
  arc.Arc().arcStart = {1, 0};
  arc.Arc().arcEnd = {-1, 0};
  arc.Arc().arcOrient = oCCW;
  arc.srLineWidth = 0.2;
  ASSERT_TRUE(editor->TVectSymbolToControlPoints(arc, h));
  ASSERT_EQ(h.size(), 4u);
  // The second handle is the arc's midpoint (0, 1), and the fourth lies half the width, 0.1,
  // beyond it.
  EXPECT_TRUE(Same(h[1], {0, 1}));
  EXPECT_TRUE(Same(h[3], {0, 1.1}));
}

TEST_F(VectUIEditorTest, HandlesOfNoneAndOfTypesWithoutHandles) {
  TDynFPoints h = {{9, 9}};
  // stNone fails, while a moire returns true and leaves the list as it was, here one point.
  EXPECT_FALSE(editor->TVectSymbolToControlPoints(Symbol(stNone), h));
  EXPECT_TRUE(editor->TVectSymbolToControlPoints(Symbol(stOdbMoire), h));
  ASSERT_EQ(h.size(), 1u);
  EXPECT_TRUE(Same(h[0], {9, 9}));
}

TEST_F(VectUIEditorTest, MoveToAnchor) {
  TVectSymbol line = Symbol(stSqrLine);
  line.Line().lineSXY = {1, 1};
  line.Line().lineEXY = {3, 2};
  line.srLineWidth = 0.1;
  // The start moves to the anchor and the end moves with it by the same (9, 9), to (12, 11).
  editor->UpdatePosition_TVectSymbol(line, {10, 10});
  EXPECT_TRUE(Same(line.Line().lineSXY, {10, 10}));
  EXPECT_TRUE(Same(line.Line().lineEXY, {12, 11}));
  // The stroke's ends are cut square at its end points: its right edge is
  // the end moved across the line by half the width.
  EXPECT_NEAR(line.srMinMax.Right, 12 + 0.05 / std::sqrt(5.0), Eps);

  TVectSymbol donut = Symbol(stOdbRectDonut);
  donut.OdbDonut().odbDonutCXY = {1, 1};
  donut.OdbDonut().odbDonutOutWDia = 2;
  donut.OdbDonut().odbDonutInnHDia = 1;
  // The donut's centre is its anchor.
  editor->UpdatePosition_TVectSymbol(donut, {-1, 0});
  EXPECT_TRUE(Same(donut.OdbDonut().odbDonutCXY, {-1, 0}));

  TVectSymbol text = Symbol(stText);
  text.Text().pText = "A";
  text.Text().pFontName = "Default";
  text.Text().txAnchorXY = {1, 2};
  text.Text().chrHeight = 0.5;
  text.srDeg = 90;
  TDynFPoints h;
  ASSERT_TRUE(editor->TVectSymbolToControlPoints(text, h));
  EXPECT_TRUE(Same(h, {{1, 2}, {0.5, 2}}));  // the height handle turned with the text
  editor->UpdatePosition_TVectSymbol(text, {0, 0});
  EXPECT_TRUE(Same(text.Text().txAnchorXY, {0, 0}));

  // A symbol-layer reference only records where it was put.
  TDynVectLayers layers(1);
  TVectSymbol ref = Symbol(stOutSymbolLayer);
  ref.OutSymbolLayer().pOutSymbolLayers = &layers;
  editor->UpdatePosition_TVectSymbol(ref, {3, 4});
  EXPECT_TRUE(Same(ref.OutSymbolLayer().tmpAnchorXY, {3, 4}));

  // A picture's centre is its anchor: it arrives at the point.
  TVectSymbol pic = Symbol(stBitmap);
  pic.Bitmap().bmpCenter = {1, 1};
  editor->UpdatePosition_TVectSymbol(pic, {4, 5});
  EXPECT_TRUE(Same(pic.Bitmap().bmpCenter, {4, 5}));
}

TEST_F(VectUIEditorTest, MoveGroupByItsLowerLeftCorner) {
  TVectSymbol group = Symbol(stSymbolGroup);
  TVectSymbol a = Symbol(stPoint);
  a.Point().ptXY = {2, 3};
  a.Point().ptRad = 1;
  group.Group().SymbolGrp.Add(a);
  double x0, y0, x1, y1;
  // Filling srMinMax first gives the group the box whose lower-left corner (1, 2) the move uses.
  TVectQueryer::GetMinMax_TVectSymbol(group, x0, y0, x1, y1, uInch, nullptr, nullptr, nullptr);
  ASSERT_DOUBLE_EQ(group.srMinMax.Left, 1);
  ASSERT_DOUBLE_EQ(group.srMinMax.Bottom, 2);
  editor->UpdatePosition_TVectSymbol(group, {0, 0});
  // Bringing (1, 2) to (0, 0) shifts every member by (-1, -2), so the point moves from (2, 3) to
  // (1, 1) and the box follows.
  EXPECT_TRUE(Same(group.Group().SymbolGrp.head()->Point().ptXY, {1, 1}));
  EXPECT_DOUBLE_EQ(group.srMinMax.Left, 0);
  EXPECT_DOUBLE_EQ(group.srMinMax.Bottom, 0);
}

}  // namespace
