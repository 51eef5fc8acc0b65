/*
 * These tests check TVectQueryer's anchor, centre, shape-equality and attribute-text queries, and
 * its anchor setter, on hand-built symbols. Small builders make each symbol type through
 * Create_TVectSymbol and fill only the fields the queries read. The anchor tests trace the
 * expected points by hand for each type. The Exists tests run entry/probe pairs behind a first
 * entry that never matches, so a match must report index 1. The attribute test adds one object to
 * a layer and reads its feature attributes back as text and as a list.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VectManager.h"
#include "VectQueryer.h"

namespace {

using VQ = TVectQueryer;
using VM = TVectManager;

TFPoint P(double x, double y) { return TFPoint{x, y}; }

// EXPECT_DOUBLE_EQ allows only a few ULPs, so the expected points must be exactly what the code
// computes.
void ExpectPoint(const TFPoint& p, double x, double y) {
  EXPECT_DOUBLE_EQ(p.X, x);
  EXPECT_DOUBLE_EQ(p.Y, y);
}

// The name defaults to empty, and only the cases that test names pass one.
TVectSymbol Make(TVectSymbolType aType, const std::string& aName = {}) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, aName, aType, 0);
  return s;
}

TVectSymbol Line(TFPoint a, TFPoint b) {
  TVectSymbol s = Make(stRndLine);
  // The width is fixed at 0.1, so two lines built here differ only in their ends unless a test
  // changes srLineWidth.
  s.srLineWidth = 0.1;
  s.Line().lineSXY = a;
  s.Line().lineEXY = b;
  return s;
}

// The arguments run start, end, centre, and no orientation is set.
TVectSymbol Arc(TFPoint s0, TFPoint e, TFPoint c) {
  TVectSymbol s = Make(stArc);
  s.Arc().arcStart = s0;
  s.Arc().arcEnd = e;
  s.Arc().arcCenter = c;
  return s;
}

TVectSymbol Text(const std::string& aText, TFPoint anchor = {}) {
  TVectSymbol s = Make(stText);
  s.Text().pText = aText;
  s.Text().pFontName = "standard";
  // Width, height and factor are fixed, so the text cases differ only in the one field each case
  // changes.
  s.Text().chrWidth = 0.1;
  s.Text().chrHeight = 0.12;
  s.Text().chrWFactor = 1.0;
  s.Text().txAnchorXY = anchor;
  return s;
}

TVectSymbol Round(double rad, TFPoint at = {}) {
  TVectSymbol s = Make(stPoint);
  s.Point().ptRad = rad;
  s.Point().ptXY = at;
  return s;
}

// A mixed polygon: a poly-line item (0,0)-(1,0), an arc to (1,2) about (1,1),
// a Bezier span back to the start, all shifted by d.
TVectSymbol Mixed(const std::string& aName, double d = 0.0) {
  TVectSymbol s = Make(stMixPolygon, aName);
  // d is added to X only, so Mixed(name, 3) is the same outline moved 3 to the right.
  VM::Add_TLineCuveList01(s.MixList().MixPoly, P(0 + d, 0));
  VM::Add_TLineCuveList01(s.MixList().MixPoly, P(1 + d, 0));
  // The arc starts where the poly-line ends, at (1,0), and runs counter-clockwise about (1,1) to
  // (1,2): a half circle.
  VM::Add_TLineCuveList02(s.MixList().MixPoly, P(1 + d, 0), P(1 + d, 2), P(1 + d, 1), oCCW);
  VM::Add_TLineCuveList03(s.MixList().MixPoly, P(1 + d, 2), P(0.5 + d, 2), P(0 + d, 1), P(0 + d, 0));
  return s;
}

// Members keep their order, so the first one given is the member a group answers for in the anchor
// queries.
TVectSymbol Group(const std::string& aName, std::vector<TVectSymbol> members) {
  TVectSymbol g = Make(stSymbolGroup, aName);
  for (const TVectSymbol& m : members) VM::Add_TVectSymbolList(g.Group().SymbolGrp, m);
  return g;
}

TEST(VectAnchorsTest, AnchorAndCentreByType) {
  // Both points start at a sentinel so that a value the query leaves unwritten would show.
  TFPoint centre = P(-9, -9);
  TFPoint anchor = P(-9, -9);
  // For an arc, the centre is arcCenter and the anchor is arcStart.
  ASSERT_TRUE(VQ::GetAnchorXY_TVectSymbol(Arc(P(2, 0), P(0, 2), P(0, 0)), centre, &anchor));
  ExpectPoint(centre, 0, 0);
  ExpectPoint(anchor, 2, 0);
  // For the line (0,0)-(4,2), the centre is the midpoint (2,1) and the anchor is the start.
  ASSERT_TRUE(VQ::GetAnchorXY_TVectSymbol(Line(P(0, 0), P(4, 2)), centre, &anchor));
  ExpectPoint(centre, 2, 1);
  ExpectPoint(anchor, 0, 0);

  // Without an anchor pointer only the centre is written.
  ASSERT_TRUE(VQ::GetAnchorXY_TVectSymbol(Round(1, P(3, 4)), centre, nullptr));
  ExpectPoint(centre, 3, 4);

  // A B-spline has no anchor: the centre stays, the anchor is (0, 0).
  centre = P(7, 7);
  anchor = P(5, 5);
  EXPECT_FALSE(VQ::GetAnchorXY_TVectSymbol(Make(stBSpline), centre, &anchor));
  ExpectPoint(centre, 7, 7);
  ExpectPoint(anchor, 0, 0);

  // A mixed polygon whose first item is an arc: its start.
  TVectSymbol mix = Make(stMixPolygon);
  // This arc item runs from (3,1) to (1,3) about (1,1), yet both the centre and the anchor come
  // back as its start (3,1), not the arc centre.
  VM::Add_TLineCuveList02(mix.MixList().MixPoly, P(3, 1), P(1, 3), P(1, 1), oCCW);
  ASSERT_TRUE(VQ::GetAnchorXY_TVectSymbol(mix, centre, &anchor));
  ExpectPoint(centre, 3, 1);
  ExpectPoint(anchor, 3, 1);

  // A polygon: the middle of its box and its first node.
  TVectSymbol poly = Make(stPolygon);
  // The nodes span the box 1..5 by 1..3, whose middle is (3,2).
  for (TFPoint p : {P(1, 1), P(5, 1), P(5, 3)}) {
    TVecPoint n;
    n.XY = p;
    poly.PointList().Points.Add(n);
  }
  ASSERT_TRUE(VQ::GetAnchorXY_TVectSymbol(poly, centre, &anchor));
  ExpectPoint(centre, 3, 2);
  ExpectPoint(anchor, 1, 1);
  // A polygon with no nodes has no anchor.
  EXPECT_FALSE(VQ::GetAnchorXY_TVectSymbol(Make(stPolygon), centre, &anchor));

  // A group answers for its first member; an empty one has no anchor.
  ASSERT_TRUE(VQ::GetAnchorXY_TVectSymbol(Group("g", {Line(P(1, 1), P(3, 1)), Round(1)}), centre, &anchor));
  // The first line's midpoint and start are given, so the second member plays no part.
  ExpectPoint(centre, 2, 1);
  ExpectPoint(anchor, 1, 1);
  EXPECT_FALSE(VQ::GetAnchorXY_TVectSymbol(Make(stSymbolGroup), centre, &anchor));

  // A symbol-layer reference needs a valid link.
  TDynVectLayers symbolLayers(1);
  TVectSymbol ref = Make(stOutSymbolLayer);
  ref.OutSymbolLayer().OutSymbolLayerIndex = 0;
  // The index is set but pOutSymbolLayers is not, so the query refuses.
  EXPECT_FALSE(VQ::GetAnchorXY_TVectSymbol(ref, centre, &anchor));
  ref.OutSymbolLayer().pOutSymbolLayers = &symbolLayers;
  ref.OutSymbolLayer().tmpAnchorXY = P(8, 9);
  // The centre comes from the middle of srMinMax, here (1,2), and the anchor from tmpAnchorXY, not
  // from the linked layer.
  ref.srMinMax = TFRect{0, 4, 2, 0};
  ASSERT_TRUE(VQ::GetAnchorXY_TVectSymbol(ref, centre, &anchor));
  ExpectPoint(centre, 1, 2);
  ExpectPoint(anchor, 8, 9);
}

TEST(VectAnchorsTest, SetAnchorMovesTheWholeShape) {
  TVectSymbol arc = Arc(P(0, 0), P(2, 0), P(1, 0));
  // The start (0,0) moves to (5,5), so the offset (5,5) is added to the end and the centre as
  // well.
  VQ::SetAnchorXY_TVectSymbol(arc, P(5, 5));
  ExpectPoint(arc.Arc().arcStart, 5, 5);
  ExpectPoint(arc.Arc().arcEnd, 7, 5);
  ExpectPoint(arc.Arc().arcCenter, 6, 5);

  // A mixed list whose first item is a Bezier span: every point of every
  // item moves by the same offset.
  TVectSymbol mix = Make(stMixPolyLine);
  VM::Add_TLineCuveList03(mix.MixList().MixPoly, P(1, 1), P(2, 3), P(3, 3), P(4, 1));
  VM::Add_TLineCuveList01(mix.MixList().MixPoly, P(5, 1));
  VM::Add_TLineCuveList02(mix.MixList().MixPoly, P(5, 1), P(7, 1), P(6, 1), oCW);
  // The Bezier's first point (1,1) goes to (11,21), an offset of (10,20); for example, the
  // poly-line point (5,1) becomes (15,21).
  VQ::SetAnchorXY_TVectSymbol(mix, P(11, 21));
  const TLineCurve* it = mix.MixList().MixPoly.head();
  ExpectPoint(it->BzCurve().lXY1, 11, 21);
  ExpectPoint(it->BzCurve().lCP1, 12, 23);
  ExpectPoint(it->BzCurve().lCP2, 13, 23);
  ExpectPoint(it->BzCurve().lXY2, 14, 21);
  it = it->next;
  ExpectPoint(it->PolyLine().lPoints[0], 15, 21);
  it = it->next;
  ExpectPoint(it->Arc().lArcSXY, 15, 21);
  ExpectPoint(it->Arc().lArcEXY, 17, 21);
  ExpectPoint(it->Arc().lArcCXY, 16, 21);

  // A group with its anchor at (1, 1) set to (3, 1): every member moves by (2, 0).
  TVectSymbol g = Group("g", {Line(P(1, 1), P(2, 2)), Round(0.5, P(4, 4))});
  VQ::SetAnchorXY_TVectSymbol(g, P(3, 1));
  const TVectSymbol* m = g.Group().SymbolGrp.head();
  ExpectPoint(m->Line().lineSXY, 3, 1);
  ExpectPoint(m->Line().lineEXY, 4, 2);
  ExpectPoint(m->next->Point().ptXY, 6, 4);

  // A type without an anchor stays as it was.
  TVectSymbol spline = Make(stBSpline);
  spline.BSpline().bsXY1 = P(1, 1);
  // The target (9,9) is ignored and bsXY1 keeps (1,1).
  VQ::SetAnchorXY_TVectSymbol(spline, P(9, 9));
  ExpectPoint(spline.BSpline().bsXY1, 1, 1);
}

TEST(VectAnchorsTest, ExistsComparesShapesNotNames) {
  // Each case builds fresh symbols through lambdas, so an entry and its probe never share state.
  struct TCase {
    const char* what;
    std::function<TVectSymbol()> entry;
    std::function<TVectSymbol()> probe;
    bool same;
  };
  const std::vector<TCase> cases = {
      {"points of other radii", [] { return Round(1); }, [] { return Round(2); }, false},
      {"points alike", [] { return Round(1); }, [] { return Round(1); }, true},
      {"line ends within 1e-10", [] { return Line(P(0, 0), P(1, 1)); }, [] { return Line(P(0, 0), P(1 + 1e-12, 1)); },
       true},
      {"line widths differ by 1e-12 (exact)", [] { return Line(P(0, 0), P(1, 1)); },
       [] {
         // Ends are compared within a tolerance but widths exactly: a 1e-12 shift of an end still
         // matches, while the same change of width does not.
         TVectSymbol s = Line(P(0, 0), P(1, 1));
         s.srLineWidth += 1e-12;
         return s;
       },
       false},
      {"text widths differ by 1e-12 (exact)", [] { return Text("ABC"); },
       [] {
         TVectSymbol s = Text("ABC");
         s.Text().chrWidth += 1e-12;
         return s;
       },
       false},
      {"texts alike", [] { return Text("ABC", P(1, 1)); }, [] { return Text("ABC", P(1, 1)); }, true},
      // A stroke font draws lower and upper case differently.
      {"texts in other case", [] { return Text("ABC"); }, [] { return Text("abc"); }, false},
      {"texts at other anchors", [] { return Text("ABC", P(0, 0)); }, [] { return Text("ABC", P(5, 0)); }, false},
      {"texts in other fonts", [] { return Text("ABC"); },
       [] {
         TVectSymbol s = Text("ABC");
         s.Text().pFontName = "Default";
         return s;
       },
       false},
      {"mixed polygons of one name, other shapes", [] { return Mixed("mxPlg"); }, [] { return Mixed("mxPlg", 3.0); },
       false},
      {"mixed polygons of other names, one shape", [] { return Mixed("a"); }, [] { return Mixed("b"); }, true},
      {"groups of one name, other members", [] { return Group("grp", {Round(1)}); },
       [] { return Group("grp", {Round(2)}); }, false},
      {"groups with a member more", [] { return Group("grp", {Round(1)}); },
       [] {
         // One member more is enough to differ, even though the first members are alike.
         return Group("grp", {Round(1), Round(1, P(2, 0))});
       },
       false},
      {"groups alike",
       [] {
         // Names are not compared: groups x and y with equal members match, while groups of one
         // name but other members do not.
         return Group("x", {Round(1), Line(P(0, 0), P(1, 0))});
       },
       [] {
         return Group("y", {Round(1), Line(P(0, 0), P(1, 0))});
       },
       true},
      {"NURBS of one name, other control points",
       [] {
         // Each NURBS has one control point, and the two differ only in its Y.
         TVectSymbol s = Make(stNurbPolyLine, "nb");
         TNurbControlPoint c;
         c.nbCtrlXY = P(0, 0);
         c.nbCtrlWeight = 1;
         s.Nurbs().NurbCtrlPoints.Add(c);
         return s;
       },
       [] {
         TVectSymbol s = Make(stNurbPolyLine, "nb");
         TNurbControlPoint c;
         c.nbCtrlXY = P(0, 1);
         c.nbCtrlWeight = 1;
         s.Nurbs().NurbCtrlPoints.Add(c);
         return s;
       },
       false},
      {"rectangles rotated differently", [] { return Make(stRect); },
       [] {
         TVectSymbol s = Make(stRect);
         // Rotation alone separates two rectangles that are otherwise alike.
         s.srDeg = 90;
         return s;
       },
       false},
  };
  for (const TCase& c : cases) {
    TDynVectSymbols table;
    table.push_back(Round(7));  // never matches
    table.push_back(c.entry());
    // Entry and probe both get a nonzero half width, so srDeg is the only difference in the
    // rotation case.
    if (table.back().srSymbTp == stRect) table.back().Rect().rectRadX = 1;
    TVectSymbol probe = c.probe();
    if (probe.srSymbTp == stRect) probe.Rect().rectRadX = 1;
    // id starts at 99 so the test shows it is overwritten: 1 on a match, -1 otherwise.
    int32_t id = 99;
    EXPECT_EQ(VQ::Exists_TVectSymbol(table, probe, id), c.same) << c.what;
    EXPECT_EQ(id, c.same ? 1 : -1) << c.what;
  }
}

TEST(VectAnchorsTest, ExistsFindsTheFirstEqualEntryAndRefusesEmptyInput) {
  // Two equal entries sit at 1 and 2, and the first one, index 1, is reported.
  TDynVectSymbols table = {Round(2), Round(1), Round(1)};
  int32_t id = -5;
  ASSERT_TRUE(VQ::Exists_TVectSymbol(table, Round(1), id));
  EXPECT_EQ(id, 1);
  // An empty table and an stNone probe are both refused, and each sets id to -1.
  EXPECT_FALSE(VQ::Exists_TVectSymbol({}, Round(1), id));
  EXPECT_EQ(id, -1);
  EXPECT_FALSE(VQ::Exists_TVectSymbol(table, Make(stNone), id));
  EXPECT_EQ(id, -1);

  // Point lists match only their own node list.
  TVectSymbol poly = Make(stPolyLine);
  TVecPoint n;
  poly.PointList().Points.Add(n);
  table.push_back(poly);
  // The copy pushed into the table is not found from the original symbol, yet the table's own
  // element is found, at index 3.
  EXPECT_FALSE(VQ::Exists_TVectSymbol(table, poly, id));
  ASSERT_TRUE(VQ::Exists_TVectSymbol(table, table.back(), id));
  EXPECT_EQ(id, 3);
}

TEST(VectAnchorsTest, ObjectAttributesAsText) {
  TVectCam cam;
  TVectLayer& lyr = cam.CamSteps.emplace_back().StepLayers.emplace_back();
  lyr.LyrVectSymbols.push_back(Round(1));
  TVectObject obj;
  TVectObject* last = nullptr;
  // This adds the single object that the (0, 0) indices below refer to; with no feature attributes
  // yet, the first query fails.
  VM::Add_TVectObject02(lyr, 0, obj, last, nullptr, true, nullptr);
  lyr.LyrAttributeNames = {{0, ".smd"}, {1, ".drill"}, {2, ".string"}};
  lyr.LyrAttributeTexts = {{0, "abc"}};

  // Both outputs start stale so the test sees that a failing query clears the text and the list.
  std::string attrs = "stale";
  std::vector<std::string> list = {"stale"};
  EXPECT_FALSE(VQ::GetAttributes_TVectObject(cam, 0, 0, obj, attrs, &list));
  EXPECT_EQ(attrs, "");
  EXPECT_TRUE(list.empty());

  // These are pairs of name index and value. -1 gives the bare name. The value 1 of .drill is
  // looked up as an option text. The value 0 of .string picks text 0, while 7, with no such text,
  // is written as the number. Names 9 and -1 are left out.
  obj.objFeatureAttributes = {{0, -1}, {1, 1}, {2, 0}, {2, 7}, {9, 0}, {-1, 0}};
  ASSERT_TRUE(VQ::GetAttributes_TVectObject(cam, 0, 0, obj, attrs, &list));
  std::string option;
  TUserAttributeType type = utNone;
  ASSERT_TRUE(GetOdbAttributeOptionText(".drill", 1, option, type));
  // Every attribute in the text ends in a comma, the last one too, while the list holds the same
  // items without commas.
  EXPECT_EQ(attrs, ".smd,.drill=" + option + ",.string=abc,.string=7,");
  EXPECT_EQ(list, (std::vector<std::string>{".smd", ".drill=" + option, ".string=abc", ".string=7"}));

  // Index 1 is past the cam's single step and layer, so the query fails and clears attrs.
  EXPECT_FALSE(VQ::GetAttributes_TVectObject(cam, 1, 0, obj, attrs, nullptr));
  EXPECT_EQ(attrs, "");
}

}  // namespace
