/*
 * Checks that TVectSymbolCreator's line and arc creators overwrite whatever type, name and fields
 * a symbol held, and that TVectEditor::Shift_TVectSymbol moves every stored point of each kind.
 * The shift test builds one kind after another in a single variable through TVectManager. It hands
 * a copy of each to a lambda, which sets known extents and dummy polygons, shifts by (1.5, -2) and
 * checks them; the caller then checks the kind's own points. A last test shows that a symbol
 * counted as empty is left untouched, extents included.
 */
#include <gtest/gtest.h>

#include <string>

#include "VectEditor.h"
#include "VectManager.h"
#include "VectSymbolCreator.h"

namespace {

using VM = TVectManager;

TFPoint P(double x, double y) { return TFPoint{x, y}; }

// Both coordinates are compared with EXPECT_DOUBLE_EQ, which allows a difference of a few ULPs and
// no more.
void ExpectAt(const TFPoint& p, double x, double y) {
  EXPECT_DOUBLE_EQ(p.X, x);
  EXPECT_DOUBLE_EQ(p.Y, y);
}

// Each row gives the type asked for and the type made. The three line types are kept and any other
// type becomes stRndLine. Only stRectLine keeps a height: the absolute value of the -0.25 passed.
TEST(VectSymbolCreatorTest, CreateLineChoosesALineType) {
  const struct {
    TVectSymbolType asked;
    TVectSymbolType made;
    double height;
  } cases[] = {
      {stSqrLine, stSqrLine, 0.0},
      {stExtendSqrLine, stExtendSqrLine, 0.0},
      {stRectLine, stRectLine, 0.25},  // |-0.25|
      {stArc, stRndLine, 0.0},
      {stNone, stRndLine, 0.0},
      {stOdbMoire, stRndLine, 0.0},
  };
  for (const auto& c : cases) {
    TVectSymbol s;
    // The symbol starts as a named polygon with one point, so the test shows that CreateLine
    // replaces the type, the name and the fields.
    VM::Create_TVectSymbol(s, "old", stPolygon, 0);
    s.PointList().Points.Add(TVecPoint{});
    EXPECT_TRUE(TVectSymbolCreator::CreateLine(s, P(1, 2), P(3, 4), 0.01, "ln", -0.25, c.asked));
    EXPECT_EQ(s.srSymbTp, c.made) << VectSymbolTypeNames[c.asked];
    EXPECT_EQ(*s.srName, "ln");
    EXPECT_DOUBLE_EQ(s.srLineWidth, 0.01);
    ExpectAt(s.Line().lineSXY, 1, 2);
    ExpectAt(s.Line().lineEXY, 3, 4);
    EXPECT_DOUBLE_EQ(s.Line().lineHeight, c.height);
    EXPECT_DOUBLE_EQ(s.srDeg, 0.0);
  }
  // An empty name argument leaves the symbol with no name at all.
  TVectSymbol unnamed;
  TVectSymbolCreator::CreateLine(unnamed, P(0, 0), P(1, 0), 0.1, "", 0, stRndLine);
  EXPECT_FALSE(unnamed.srName.has_value());
}

TEST(VectSymbolCreatorTest, CreateArc) {
  TVectSymbol s;
  // s starts as a text turned 30 degrees. CreateArc must drop both the text and the turn.
  VM::Create_TVectSymbol(s, "old", stText, 0);
  s.Text().pText = "x";
  s.srDeg = 30;
  EXPECT_TRUE(TVectSymbolCreator::CreateArc(s, P(1, 0), P(0, 1), P(0, 0), 0.02, oCW, leSqrFlat, "arc"));
  EXPECT_EQ(s.srSymbTp, stArc);
  EXPECT_EQ(*s.srName, "arc");
  EXPECT_DOUBLE_EQ(s.srDeg, 0.0) << "everything else is zero";
  EXPECT_DOUBLE_EQ(s.srLineWidth, 0.02);
  ExpectAt(s.Arc().arcStart, 1, 0);
  ExpectAt(s.Arc().arcEnd, 0, 1);
  ExpectAt(s.Arc().arcCenter, 0, 0);
  EXPECT_EQ(s.Arc().arcOrient, oCW);
  EXPECT_EQ(s.Arc().arcEndType, leSqrFlat);
}

TEST(VectEditorTest, ShiftMovesEveryPointOfEachKind) {
  const double dx = 1.5, dy = -2.0;
  // The lambda takes the symbol by value, so s itself is never shifted and can be rebuilt for the
  // next kind. Extents {0, 1, 2, -1} are Left, Top, Right, Bottom, so a shift by (1.5, -2) gives
  // 1.5, -1, 3.5 and -3. The dummy point (1, 1) goes to (2.5, -1).
  auto shifted = [&](TVectSymbol s) {
    s.srMinMax = {0, 1, 2, -1};
    s.srVectSymbDummyPolygons = {{P(0, 0), P(1, 1)}};
    TVectEditor::Shift_TVectSymbol(s, dx, dy);
    EXPECT_DOUBLE_EQ(s.srMinMax.Left, 1.5) << VectSymbolTypeNames[s.srSymbTp];
    EXPECT_DOUBLE_EQ(s.srMinMax.Top, -1.0);
    EXPECT_DOUBLE_EQ(s.srMinMax.Right, 3.5);
    EXPECT_DOUBLE_EQ(s.srMinMax.Bottom, -3.0);
    ExpectAt(s.srVectSymbDummyPolygons[0][1], 2.5, -1.0);
    return s;
  };
  TVectSymbol s;

  // The text gets a string and a font so it is not empty; a text without a string is left where it
  // was, as the last test shows.
  VM::Create_TVectSymbol(s, "", stText, 0);
  s.Text().pText = "T";
  s.Text().pFontName = "f";
  s.Text().txAnchorXY = P(1, 1);
  ExpectAt(shifted(s).Text().txAnchorXY, 2.5, -1.0);

  // The arc start (1,0) goes to (2.5,-2), the end (0,1) to (1.5,-1) and the centre (0,0) to
  // (1.5,-2).
  TVectSymbolCreator::CreateArc(s, P(1, 0), P(0, 1), P(0, 0), 0.1, oCCW, leRound, "");
  TVectSymbol arc = shifted(s);
  ExpectAt(arc.Arc().arcStart, 2.5, -2.0);
  ExpectAt(arc.Arc().arcEnd, 1.5, -1.0);
  ExpectAt(arc.Arc().arcCenter, 1.5, -2.0);

  TVectSymbolCreator::CreateLine(s, P(0, 0), P(1, 0), 0.1, "", 0, stRndLine);
  ExpectAt(shifted(s).Line().lineEXY, 2.5, -2.0);

  VM::Create_TVectSymbol(s, "", stOdbRndThermalRnd, 0);
  s.OdbThermal().odbThmlCXY = P(3, 3);
  ExpectAt(shifted(s).OdbThermal().odbThmlCXY, 4.5, 1.0);

  VM::Create_TVectSymbol(s, "", stBzCurve, 0);
  s.BzCurve().bcCP2 = P(1, 1);
  ExpectAt(shifted(s).BzCurve().bcCP2, 2.5, -1.0);

  // The list holds one line part, one arc part and one Bezier part. The checks follow it from the
  // head: the line's first point, the arc centre, and the Bezier point passed last, (3,1), moved
  // to (4.5,-1).
  VM::Create_TVectSymbol(s, "", stMixPolygon, 0);
  VM::Add_TLineCuveList01(s.MixList().MixPoly, P(0, 0));
  VM::Add_TLineCuveList02(s.MixList().MixPoly, P(1, 0), P(0, 1), P(0, 0), oCCW);
  VM::Add_TLineCuveList03(s.MixList().MixPoly, P(0, 1), P(1, 2), P(2, 2), P(3, 1));
  TVectSymbol mix = shifted(s);
  ExpectAt(mix.MixList().MixPoly.head()->PolyLine().lPoints[0], 1.5, -2.0);
  ExpectAt(mix.MixList().MixPoly.head()->next->Arc().lArcCXY, 1.5, -2.0);
  ExpectAt(mix.MixList().MixPoly.tail()->BzCurve().lXY2, 4.5, -1.0);

  VM::Create_TVectSymbol(s, "", stBezierPolyLine, 0);
  VM::Add_TBzPointList(s.BezierList().BzPoints, P(0, 0), P(1, 1), P(2, 1), P(3, 0));
  ExpectAt(shifted(s).BezierList().BzPoints.head()->CP1, 2.5, -1.0);

  VM::Create_TVectSymbol(s, "", stNurbPolygon, 0);
  TNurbControlPoint cp;
  cp.nbCtrlXY = P(1, 1);
  s.Nurbs().NurbCtrlPoints.Add(cp);
  ExpectAt(shifted(s).Nurbs().NurbCtrlPoints.head()->nbCtrlXY, 2.5, -1.0);

  // A group shifts each member, and each member's own extents.
  VM::Create_TVectSymbol(s, "", stSymbolGroup, 0);
  TVectSymbol poly;
  VM::Create_TVectSymbol(poly, "", stPolygon, 0);
  TVecPoint v;
  v.XY = P(5, 5);
  poly.PointList().Points.Add(v);
  VM::Add_TVectSymbolList(s.Group().SymbolGrp, poly);
  const TVectSymbol group = shifted(s);
  const TVectSymbol& member = *group.Group().SymbolGrp.head();
  // The member's point (5,5) moves to (6.5,3), and the member's own extents move by dx too.
  ExpectAt(member.PointList().Points.head()->XY, 6.5, 3.0);
  EXPECT_DOUBLE_EQ(member.srMinMax.Left, 1.5);

  // A picture keeps its centre; its extents move.
  VM::Create_TVectSymbol(s, "", stBitmap, 0);
  s.Bitmap().bmpCenter = P(7, 7);
  ExpectAt(shifted(s).Bitmap().bmpCenter, 7, 7);
}

TEST(VectEditorTest, ShiftLeavesAnEmptySymbolAlone) {
  TVectSymbol s;
  // Start equal to centre makes the arc empty, so neither its extents nor its dummy polygons move
  // by (5,5). A text with no string is likewise left in place.
  VM::Create_TVectSymbol(s, "", stArc, 0);  // start equals centre: empty
  s.srMinMax = {0, 1, 1, 0};
  s.srVectSymbDummyPolygons = {{P(0, 0)}};
  TVectEditor::Shift_TVectSymbol(s, 5, 5);
  EXPECT_DOUBLE_EQ(s.srMinMax.Left, 0.0);
  ExpectAt(s.srVectSymbDummyPolygons[0][0], 0, 0);
  TVectSymbol text;
  VM::Create_TVectSymbol(text, "", stText, 0);
  text.Text().txAnchorXY = P(1, 1);
  TVectEditor::Shift_TVectSymbol(text, 5, 5);
  ExpectAt(text.Text().txAnchorXY, 1, 1);
}

}  // namespace
