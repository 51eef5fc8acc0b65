// Counts, lookups, widths, states and picking of the query service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "M2dManager.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectSymbolFields.h"

namespace {

using VQ = TVectQueryer;
using VM = TVectManager;

// The optional name lets lookup tests give the symbols names.
TVectSymbol Symbol(TVectSymbolType t, const std::string& name = {}) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, name, t, 0);
  return s;
}

// Leaves ObjType at its default and fills only the Shape() content with the symbol index and the
// centre.
TVectObject ShapeAt(int32_t id, double x, double y) {
  TVectObject o;
  o.objVectSymbId = id;
  o.Shape().oCXY = {x, y};
  return o;
}
TVectObject LineObj(int32_t id, TFPoint s, TFPoint e) {
  TVectObject o;
  o.ObjType = otLine;
  o.objVectSymbId = id;
  o.Line().oLineSXY = s;
  o.Line().oLineEXY = e;
  return o;
}
TVectObject ArcObj(int32_t id, TFPoint s, TFPoint e, TFPoint c, TRotateOrient orient) {
  TVectObject o;
  o.ObjType = otArc;
  o.objVectSymbId = id;
  o.Arc().oArcStart = s;
  o.Arc().oArcEnd = e;
  o.Arc().oArcCXY = c;
  o.Arc().oArcOrient = orient;
  // A square-flat end type is set, which a picked arc reports in its output symbol.
  o.Arc().oArcEndType = leSqrFlat;
  return o;
}

// Starts from IdentityStepRepeat and changes only the repeat counts.
TStepRepeat Grid(int nx, int ny) {
  TStepRepeat p = IdentityStepRepeat;
  p.srNX = nx;
  p.srNY = ny;
  return p;
}

// A job with one step and one layer; the caller fills the layer.
struct TJob {
  TVectCam Cam;
  TVectLayer& Layer() { return Cam.CamSteps[0].StepLayers[0]; }
  // Creates exactly one step holding one layer, which is the step/layer 0/0 that Layer() and the
  // queries address.
  TJob() { Cam.CamSteps.emplace_back().StepLayers.emplace_back(); }
};

// ---------------------------------------------------------------- counts

TEST(VectQueryerCountsTest, ListAndTreeCounts) {
  lumitra::TLineCurveList items;
  for (int i = 0; i < 5; ++i) VM::Add_TLineCuveList02(items, {0, 0}, {1, 1}, {1, 0}, oCCW);
  const std::vector<TLineCurve*> n = items.Nodes();
  int32_t count = -1;
  // Counts from n[1] to n[3] inclusive, which gives 3.
  VQ::GetTLineCurvesNum(n[1], n[3], count);
  EXPECT_EQ(count, 3);
  VQ::GetTLineCurvesNum(n[3], n[1], count);  // the end lies before the start
  // 2 equals the number of nodes from n[3] to the end of the five-node list (n[3] and n[4]).
  EXPECT_EQ(count, 2);
  VQ::GetTLineCurvesNum(nullptr, n[1], count);
  EXPECT_EQ(count, 0);

  lumitra::TVecPointList pts;
  for (int i = 0; i < 4; ++i) TM2dManager::Add_VecPointList(pts, i, 0);
  // From head to tail inclusive over four points.
  VQ::GetPointCount(pts.head(), pts.tail(), count);
  EXPECT_EQ(count, 4);

  // A group of a group of two and three shapes has five leaves.
  TVectSymbol inner = Symbol(stSymbolGroup);
  for (int i = 0; i < 2; ++i) VM::Add_TVectSymbolList(inner.Group().SymbolGrp, Symbol(stPoint));
  TVectSymbol outer = Symbol(stIslandHoleSurface);
  VM::Add_TVectSymbolList(outer.Group().SymbolGrp, inner);
  for (int i = 0; i < 3; ++i) VM::Add_TVectSymbolList(outer.Group().SymbolGrp, Symbol(stRect));
  VM::Add_TVectSymbolList(outer.Group().SymbolGrp, Symbol(stSymbolGroup));  // empty: no leaf
  VQ::GetTVectSymbolCount(outer, count);
  EXPECT_EQ(count, 5);
  // A lone empty group has no leaves.
  VQ::GetTVectSymbolCount(Symbol(stSymbolGroup), count);
  EXPECT_EQ(count, 0);
  // Starting at the first member with no end node walks to the end of the list and gives the same
  // 5 as counting the whole symbol.
  VQ::GetTVectSymbolCount1(outer.Group().SymbolGrp.head(), nullptr, count);
  EXPECT_EQ(count, 5);

  TR2vSymbol root;
  TR2vSymbol& a = *root.TreeChilds.Add(TR2vSymbol());
  a.TreeChilds.Add(TR2vSymbol());
  root.TreeChilds.Add(TR2vSymbol());
  // The root counts too: root, a, a's child and the second child make 4.
  VQ::GetTR2vSymbolCount(root, count);
  EXPECT_EQ(count, 4);
}

TEST(VectQueryerCountsTest, ObjectCountsFollowTheBlockRepeatRules) {
  TJob job;
  TVectLayer& l = job.Layer();
  l.LyrVectSymbols = {Symbol(stPoint), Symbol(stRect), Symbol(stNone)};
  TLayerBlock& b = l.LyrBlocks.emplace_back();
  TBooleanLayer& bl = b.lbBooleanLayers.emplace_back();
  for (int i = 0; i < 8; ++i) bl.BLyrObjects.Add(ShapeAt(0, i, 0));
  bl.BLyrObjects.Add(LineObj(1, {0, 0}, {1, 0}));
  bl.BLyrObjects.Add(ArcObj(7, {1, 0}, {0, 1}, {0, 0}, oCCW));
  // Grid(3, 2) gives 6 copies and Grid(1, 1) one more, so each object of this block counts 7
  // times.
  b.lbStepRepeats = {Grid(3, 2), Grid(1, 1)};
  b.lbPathLength = 2.5;
  // A second block, placed once per entry of (0 x 4).
  TLayerBlock& b2 = l.LyrBlocks.emplace_back();
  b2.lbBooleanLayers.emplace_back().BLyrObjects.Add(ShapeAt(1, 0, 0));
  b2.lbStepRepeats = {Grid(0, 4)};
  b2.lbPathLength = 100.0;

  int32_t count = 0;
  VQ::GetTVectObjectCount2(l, count);
  // 10 objects × 7 copies, plus the one shape of the (0 × 4) block, counted once: 71.
  EXPECT_EQ(count, 10 * 7 + 1);
  TDynIntegers byType;
  VQ::GetTVectObjectCount3(l, byType);
  // Per object type, in the order shape, line, arc: 8 × 7 + 1 = 57 shapes, 7 lines and 7 arcs.
  EXPECT_EQ(byType, (TDynIntegers{8 * 7 + 1, 7, 7}));
  count = -5;
  VQ::GetTVectObjectCount4(job.Cam, 0, 3, count);
  EXPECT_EQ(count, -5) << "untouched for an index out of range";
  VQ::GetTVectObjectCount4(job.Cam, 0, 0, count);
  EXPECT_EQ(count, 71);

  TDynIntegers used;
  VQ::GetSymbolUsedCount(job.Cam, 0, 0, used);
  // Symbol 1: the line times 7, and once for the (0 x 4) block; the arc's
  // index 7 is outside the table.
  EXPECT_EQ(used, (TDynIntegers{8 * 7, 7 + 1, 0}));
  // The path rule counts (0 x 4) as no copy at all.
  EXPECT_DOUBLE_EQ(VQ::GetPathLength_TVectLayer(job.Cam, 0, 0), 2.5 * 7);
  // Step index 1 does not exist, so the path length is 0.
  EXPECT_DOUBLE_EQ(VQ::GetPathLength_TVectLayer(job.Cam, 1, 0), 0.0);

  TDynIntegers byTable;
  VQ::GetTVectSymbolCount3(l, byTable);
  // The counts are indexed by symbol type: the table holds one stPoint, one stRect and one stNone.
  ASSERT_EQ(byTable.size(), 81u);
  EXPECT_EQ(byTable[stPoint], 1);
  EXPECT_EQ(byTable[stNone], 1);
  EXPECT_EQ(byTable[stPolygon], 0);

  // With layer index 5 out of range, the result is cleared to empty.
  VQ::GetSymbolUsedCount(job.Cam, 0, 5, used);
  EXPECT_TRUE(used.empty());
  EXPECT_TRUE(VQ::HasBlockStepRepeatData_TVectLayer(job.Cam, 0, 0));
  // The same out-of-range rule applies: step 1 does not exist.
  EXPECT_FALSE(VQ::HasBlockStepRepeatData_TVectLayer(job.Cam, 0, 1));
}

TEST(VectQueryerCountsTest, PathLengthOfObjectsUsesTheirFirstPoints) {
  lumitra::TVectObjectList objs;
  objs.Add(ShapeAt(0, 0, 0));
  objs.Add(LineObj(0, {3, 4}, {100, 100}));
  objs.Add(ArcObj(0, {3, 8}, {0, 0}, {50, 50}, oCW));
  // Only first points count. The path runs from (0,0) to (3,4), a distance of 5, then from (3,4)
  // to the arc start (3,8), a distance of 4; end points and centres are ignored.
  EXPECT_DOUBLE_EQ(VQ::GetPathLength_TVectObjects(objs.head(), objs.tail()), 5.0 + 4.0);
  EXPECT_DOUBLE_EQ(VQ::GetPathLength_TVectObjects(objs.head(), objs.head()->next), 5.0);
  // Null bounds give 0.
  EXPECT_DOUBLE_EQ(VQ::GetPathLength_TVectObjects(nullptr, nullptr), 0.0);
}

// ---------------------------------------------------------------- lookups, widths, states

TEST(VectQueryerCountsTest, SymbolAndFontLookups) {
  TJob job;
  TVectLayer& l = job.Layer();
  l.LyrVectSymbols = {Symbol(stPoint), Symbol(stRect, "R20"), Symbol(stRect, "r20")};
  l.LyrBlocks.emplace_back().lbBooleanLayers.emplace_back().BLyrObjects.Add(ShapeAt(0, 0, 0));
  TVectSymbol* found = nullptr;
  // Lookup ignores case and returns the first match, so "r20" finds "R20" at index 1 rather than
  // the exact "r20" at index 2.
  EXPECT_TRUE(VQ::GetPointer_TVectSymbol01(job.Cam, 0, 0, "r20", found));
  EXPECT_EQ(found, &l.LyrVectSymbols[1]);
  EXPECT_FALSE(VQ::GetPointer_TVectSymbol01(job.Cam, 0, 0, "", found));
  // An empty name fails and also clears the output pointer.
  EXPECT_EQ(found, nullptr);
  EXPECT_FALSE(VQ::GetPointer_TVectSymbol01(job.Cam, 0, 0, "r30", found));
  // Layer index 2 does not exist.
  EXPECT_FALSE(VQ::GetPointer_TVectSymbol01(job.Cam, 0, 2, "r20", found));

  job.Cam.CamFonts.emplace_back().ofFontName = "Standard";
  job.Cam.CamFonts.emplace_back().ofFontName = "standard";
  const std::string name = "STANDARD";
  TOdbCamFont* font = nullptr;
  VQ::GetTOdbCamFont(&job.Cam, &name, font);
  // Font lookup also ignores case and takes the first match; a null name gives a null font.
  EXPECT_EQ(font, &job.Cam.CamFonts[0]);
  VQ::GetTOdbCamFont(&job.Cam, nullptr, font);
  EXPECT_EQ(font, nullptr);

  TLineCurve poly;
  poly.PolyLine().lPtNum = 2;
  poly.PolyLine().lPoints = {TFPoint{1, 2}, TFPoint{3, 4}, TFPoint{5, 6}};
  TFPoint xy;
  // lPoints has three slots but lPtNum is 2. The start is slot 0 (X 1) and the end is slot lPtNum
  // - 1 (X 3), so the unused third slot is ignored.
  VQ::GetTLineCurve_StartXY(poly, xy);
  EXPECT_DOUBLE_EQ(xy.X, 1);
  VQ::GetTLineCurve_EndXY(poly, xy);
  EXPECT_DOUBLE_EQ(xy.X, 3);
  poly.PolyLine().lPtNum = 0;
  VQ::GetTLineCurve_EndXY(poly, xy);
  // With no points counted, the end comes out as 0.
  EXPECT_DOUBLE_EQ(xy.X, 0);
  TLineCurve bz;
  bz.lLineType = ltBzCurve;
  bz.BzCurve().lXY2 = {9, 9};
  // A Bezier curve's end is lXY2.
  VQ::GetTLineCurve_EndXY(bz, xy);
  EXPECT_DOUBLE_EQ(xy.Y, 9);
}

TEST(VectQueryerCountsTest, TextStrokeWidth) {
  TVectSymbol text = Symbol(stText);
  text.Text().chrWFactor = 1.5;
  double w = 0;
  VQ::GetTextLineWidth(nullptr, text, nullptr, w, uInch);
  // Without a font, the width is a fixed default, which the test expects to be 0.002 for inch
  // data.
  EXPECT_DOUBLE_EQ(w, 0.002);
  TOdbCamFont font;
  font.ofCharacters.resize(256);
  for (int ch : {'A', 'B'}) {
    font.ofCharacters[ch] = Symbol(stSymbolGroup);
    TVectSymbol stroke = Symbol(stRndLine);
    stroke.srLineWidth = ch == 'A' ? 0.5 : 0.012;
    VM::Add_TVectSymbolList(font.ofCharacters[ch].Group().SymbolGrp, stroke);
  }
  font.ofCharacters['C'] = Symbol(stSymbolGroup);  // no strokes
  VQ::GetTextLineWidth(nullptr, text, &font, w, uInch);
  // 0.018 is chrWFactor 1.5 times 0.012, the stroke width of 'B'. The 0.5 stroke of 'A' and the
  // empty 'C' do not set the result.
  EXPECT_DOUBLE_EQ(w, 0.018);
}

TEST(VectQueryerCountsTest, WidthOfEachKindOfSymbol) {
  struct TCase {
    TVectSymbol S;
    bool Has;
    double Width;
  };
  TVectSymbol rect = Symbol(stRect);
  rect.Rect().rectRadX = 2;
  rect.Rect().rectRadY = 0.5;
  TVectSymbol line = Symbol(stRndLine);
  line.srLineWidth = 0.3;
  TVectSymbol point = Symbol(stPoint);
  point.Point().ptRad = 0.25;
  TVectSymbol oval = Symbol(stOval);
  oval.Ellipse().ellipseRadX = 4;
  TVectSymbol poly = Symbol(stPolygon);
  poly.srLineWidth = 0.1;
  TVectSymbol polyWithPoints = poly;
  TM2dManager::Add_VecPointList(polyWithPoints.PointList().Points, 0, 0);
  TVectSymbol thermal = Symbol(stOdbRndThermalRnd);
  thermal.OdbThermal().odbThmlOutDiaW = 0.07;
  TVectSymbol chamf = Symbol(stOdbChamfRect);
  chamf.OdbRect().odbRectRadY = 0.2;
  // The widths as the test expects them: rectangle 2 × rectRadY = 1.0, point 2 × 0.25, oval 2 × 4,
  // thermal its outer diameter 0.07, chamfered rectangle 2 × 0.2. A polygon reports its line width
  // only once it has a point. Text, barcode and none report no width.
  const std::vector<TCase> cases = {{rect, true, 1.0},          {line, true, 0.3},   {point, true, 0.5},
                                    {oval, true, 8.0},          {poly, false, 0.0},  {polyWithPoints, true, 0.1},
                                    {thermal, true, 0.07},      {chamf, true, 0.4},  {Symbol(stText), false, 0},
                                    {Symbol(stBarCode), false, 0}, {Symbol(stNone), false, 0}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // w starts at -1, so a false return must leave it untouched.
    double w = -1;
    EXPECT_EQ(VQ::GetWidth_TVectSymbol(cases[i].S, w), cases[i].Has) << i;
    EXPECT_DOUBLE_EQ(w, cases[i].Has ? cases[i].Width : -1) << i;
  }
}

TEST(VectQueryerCountsTest, ObjectStatesAndTheLastBooleanMode) {
  TJob job;
  TVectLayer& l = job.Layer();
  l.LyrVectSymbols = {Symbol(stPoint)};
  // With no blocks at all, the mode defaults to baOr.
  EXPECT_EQ(VQ::LastBooleanMode(job.Cam, 0, 0), baOr);
  TLayerBlock& b = l.LyrBlocks.emplace_back();
  b.lbBooleanLayers.emplace_back().BLyrObjects.Add(ShapeAt(0, 0, 0));
  TVectObject line = LineObj(0, {0, 0}, {1, 1});
  line.objStates.Include(ssSel);
  b.lbBooleanLayers.emplace_back().BLyrObjects.Add(line);
  b.lbBooleanLayers.back().BLyrBool = baNot;
  // The mode comes from the last boolean layer of the block list, here the one set to baNot.
  EXPECT_EQ(VQ::LastBooleanMode(job.Cam, 0, 0), baNot);
  EXPECT_EQ(VQ::LastBooleanMode(job.Cam, 0, 4), baOr);
  // An empty type set matches any object type; the selected line is found only when lines are
  // allowed.
  EXPECT_TRUE(VQ::HasSelectedObjects(job.Cam, 0, 0, TVectObjectTypes()));
  EXPECT_TRUE(VQ::HasSelectedObjects(job.Cam, 0, 0, TVectObjectTypes{otLine}));
  EXPECT_FALSE(VQ::HasSelectedObjects(job.Cam, 0, 0, TVectObjectTypes{otShape, otArc}));
  EXPECT_FALSE(VQ::HasStates_TVectObject(job.Cam, 0, 0, ssHide, TVectObjectTypes()));
  // Step 1 does not exist, so nothing is found.
  EXPECT_FALSE(VQ::HasSelectedObjects(job.Cam, 1, 0, TVectObjectTypes()));
}

TEST(VectQueryerCountsTest, FieldsReadByKind) {
  TVectSymbol pt = Symbol(stPoint);
  pt.Point().ptXY = {1, 2};
  pt.Point().ptRad = 3;
  TVectSymbol moire = Symbol(stOdbMoire);
  moire.OdbMoire().odbMorCXY = {4, 5};
  moire.OdbMoire().odbMorOutDiaW = 6;
  TVectSymbol text = Symbol(stText);
  text.Text().txAnchorXY = {7, 8};
  text.Text().chrWidth = 9;
  // The size read depends on the kind: ptRad for a point, the outer diameter for a moiré pattern,
  // and 0 for text.
  EXPECT_DOUBLE_EQ(lumitra::FirstSizeAfterCentre(pt), 3);
  EXPECT_DOUBLE_EQ(lumitra::FirstSizeAfterCentre(moire), 6);
  EXPECT_DOUBLE_EQ(lumitra::FirstSizeAfterCentre(text), 0) << "a text has no centre and size";
  TFPoint c{-1, -1};
  EXPECT_TRUE(lumitra::SymbolCentre(moire, c));
  EXPECT_DOUBLE_EQ(c.Y, 5);
  // A text has no centre; the call fails and leaves c as the moiré centre set before.
  EXPECT_FALSE(lumitra::SymbolCentre(text, c));
  EXPECT_DOUBLE_EQ(c.Y, 5);
  // An arc's first point is its start, (6, 7).
  EXPECT_DOUBLE_EQ(lumitra::ObjectFirstPoint(ArcObj(0, {6, 7}, {0, 0}, {0, 0}, oCW)).Y, 7);
}

// ---------------------------------------------------------------- picking

class VectQueryerPickTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectManager> FManager;
  lumitra::TServiceRef<TVectQueryer> FQueryer;
};

TEST_F(VectQueryerPickTest, RepeatedPicksStepThroughOverlappingObjects) {
  TVectLayer l;
  TVectSymbol round = Symbol(stPoint);
  round.Point().ptRad = 0.1;
  l.LyrVectSymbols = {round};
  TBooleanLayer& bl = l.LyrBlocks.emplace_back().lbBooleanLayers.emplace_back();
  bl.BLyrObjects.Add(LineObj(0, {-1, 0}, {1, 0}));     // A
  bl.BLyrObjects.Add(LineObj(0, {0, -1}, {0, 1}));     // B
  bl.BLyrObjects.Add(LineObj(0, {-1, -1}, {1, 1}));    // C
  bl.BLyrObjects.Add(LineObj(0, {5, 5}, {6, 6}));      // far away
  const std::vector<TVectObject*> objs = bl.BLyrObjects.Nodes();
  const TVectObject* A = objs[0];
  const TVectObject* B = objs[1];
  const TVectObject* C = objs[2];
  // Lines only: one pass per pick.
  const std::vector<const TVectObject*> expect = {A, B, A, C, A, B, A, C, A};
  for (std::size_t k = 0; k < expect.size(); ++k) {
    TVectObject* got = nullptr;
    TVectSymbol sym;
    TStepRepeat sr{};
    int32_t block = -1;
    // Each pick uses the same point and the same tolerance of 0.05; only the marks left on the
    // objects differ from call to call.
    ASSERT_TRUE(VQ::GetPointer_TVectObject(l, {0.01, 0.0}, got, 0.05, &sym, &sr, TVectObjectTypes{otLine}, &block))
        << k;
    EXPECT_EQ(got, expect[k]) << k;
    // The eighth pick (k == 7) returns C but leaves the symbol, step-repeat and block outputs
    // unfilled.
    if (k == 7) {
      // All were passed over: C comes back without outputs.
      EXPECT_EQ(sym.srSymbTp, stNone);
      EXPECT_EQ(block, -1);
    } else {
      EXPECT_EQ(sym.srSymbTp, stRndLine) << k;
      // The stroke width is the round aperture's diameter, 2 × 0.1.
      EXPECT_DOUBLE_EQ(sym.srLineWidth, 0.2);
      // The output line symbol takes the picked object's end point.
      EXPECT_DOUBLE_EQ(sym.Line().lineEXY.X, got->Line().oLineEXY.X);
      EXPECT_EQ(block, 0);
      EXPECT_EQ(sr.srNX, 1);
    }
  }
  // Every type: when the line pass has passed over all, the second pass
  // picks again from the marks just cleared.
  for (TVectObject* o : objs) o->objDummy = 0;
  const std::vector<const TVectObject*> both = {A, B, A, C, A, B, A, A};
  for (std::size_t k = 0; k < both.size(); ++k) {
    TVectObject* got = nullptr;
    ASSERT_TRUE(VQ::GetPointer_TVectObject(l, {0.01, 0.0}, got, 0.05, nullptr, nullptr, TVectObjectTypes(), nullptr));
    EXPECT_EQ(got, both[k]) << k;
  }
  TVectObject* got = nullptr;
  // Nothing lies near (3, 0), so the pick fails and got is set to null.
  EXPECT_FALSE(VQ::GetPointer_TVectObject(l, {3, 0}, got, 0.05, nullptr, nullptr, TVectObjectTypes(), nullptr));
  EXPECT_EQ(got, nullptr);
}

TEST_F(VectQueryerPickTest, ArcsAreHitAlongTheirWholeCourse) {
  TVectLayer l;
  TVectSymbol rect = Symbol(stRect);
  rect.Rect().rectRadX = 0.05;
  rect.Rect().rectRadY = 0.02;
  l.LyrVectSymbols = {rect};
  TBooleanLayer& bl = l.LyrBlocks.emplace_back().lbBooleanLayers.emplace_back();
  // A quarter circle of radius 10 from (10, 0) to (0, 10).
  bl.BLyrObjects.Add(ArcObj(0, {10, 0}, {0, 10}, {0, 0}, oCCW));
  // h is the coordinate of the arc's 45° point, (h, h) = (10/√2, 10/√2), which lies on the
  // radius-10 circle.
  const double h = 10 / std::sqrt(2.0);
  struct TCase {
    TFPoint XY;
    bool Hit;
  };
  // The cases test the arc's middle, a point just off it, a point clearly off it at about 0.14 out
  // along the radius, the opposite quarter, the centre, a point beyond the start along the
  // circle's tangent, and points near each end.
  const std::vector<TCase> cases = {{{h, h}, true},          {{h + 0.03, h}, true}, {{h + 0.1, h + 0.1}, false},
                                    {{-h, -h}, false},        {{10, 0.04}, true},    {{0, 0}, false},
                                    {{10, -0.5}, false},      {{0.02, 10}, true}};
  for (const TCase& c : cases) {
    TVectObject* got = nullptr;
    TVectSymbol sym;
    TStepRepeat sr{};
    EXPECT_EQ(VQ::GetPointer_TVectObject(l, c.XY, got, 0.05, &sym, &sr, TVectObjectTypes{otArc}, nullptr), c.Hit)
        << c.XY.X << "," << c.XY.Y;
    if (got) {
      // The pick marks are cleared so that one case cannot affect the next.
      got->objDummy = 0;
      EXPECT_EQ(sym.srSymbTp, stArc);
      // A rectangular aperture with radii 0.05 × 0.02 gives an arc stroke of width 0.1, twice
      // rectRadX.
      EXPECT_DOUBLE_EQ(sym.srLineWidth, 0.1);
      EXPECT_EQ(sym.Arc().arcEndType, leSqrFlat);
    }
  }
  // A clockwise arc over the same points covers the other three quarters.
  bl.BLyrObjects.head()->Arc().oArcOrient = oCW;
  TVectObject* got = nullptr;
  EXPECT_TRUE(VQ::GetPointer_TVectObject(l, {-h, -h}, got, 0.05, nullptr, nullptr, TVectObjectTypes(), nullptr));
  got->objDummy = 0;
  // After the direction is reversed, the quarter between the points is no longer part of the arc.
  EXPECT_FALSE(VQ::GetPointer_TVectObject(l, {h, h}, got, 0.05, nullptr, nullptr, TVectObjectTypes(), nullptr));
  // Shapes only: arcs are not looked at.
  EXPECT_FALSE(VQ::GetPointer_TVectObject(l, {10, 0}, got, 0.05, nullptr, nullptr, TVectObjectTypes{otShape},
                                          nullptr));
}

TEST_F(VectQueryerPickTest, PadsAreHitAnywhereInsideTheirShape) {
  TVectLayer l;
  TVectSymbol pad = Symbol(stRect, "big");
  pad.Rect().rectRadX = 5;
  pad.Rect().rectRadY = 2;
  pad.srMinMax = TFRect{-5, 2, 5, -2};
  l.LyrVectSymbols = {pad};
  TBooleanLayer& bl = l.LyrBlocks.emplace_back().lbBooleanLayers.emplace_back();
  TVectObject placed = ShapeAt(0, 100, 50);
  placed.objStepRepeat = IdentityStepRepeat;
  // Turned by 90°, a pad with half-sizes 5 × 2 covers 2 each side in X and 5 each side in Y around
  // (100, 50). So (100, 54) lies inside it, and (104, 50) lies outside.
  placed.objStepRepeat.srCcwRotDeg = 90;  // turned: 4 wide, 10 high
  bl.BLyrObjects.Add(placed);
  TVectObject plain = ShapeAt(0, 0, 0);
  TVectObject hidden = ShapeAt(0, 0, 0);
  // The hidden pad sits at (0, 0) ahead of the plain one in the list, and the expected hits are
  // always the plain pad (objs[2]), never the hidden one.
  hidden.objStates.Include(ssHide);
  bl.BLyrObjects.Add(hidden);
  bl.BLyrObjects.Add(plain);

  struct TCase {
    TFPoint XY;
    const TVectObject* Want;
  };
  const std::vector<TVectObject*> objs = bl.BLyrObjects.Nodes();
  const std::vector<TCase> cases = {
      {{0, 0}, objs[2]},          // the middle, far from every edge
      {{4.9, 1.9}, objs[2]},      // near a corner, inside
      {{5.03, 0}, objs[2]},       // just outside, within the tolerance
      {{5.5, 0}, nullptr},        // beyond
      {{100, 54}, objs[0]},       // inside the turned pad
      {{104, 50}, nullptr},       // where it would lie unturned
  };
  for (const TCase& c : cases) {
    TVectObject* got = nullptr;
    TVectSymbol sym;
    TStepRepeat sr{};
    VQ::GetPointer_TVectObject(l, c.XY, got, 0.05, &sym, &sr, TVectObjectTypes{otShape}, nullptr);
    EXPECT_EQ(got, c.Want) << c.XY.X << "," << c.XY.Y;
    if (got) {
      got->objDummy = 0;
      // The picked symbol carries the table entry's name.
      EXPECT_EQ(sym.srName, std::optional<std::string>("big"));
      if (got == objs[0]) {
        // The output step-repeat carries the object's placement: the shift to 100 and the 90°
        // turn.
        EXPECT_DOUBLE_EQ(sr.srShiftXY.X, 100);
        EXPECT_DOUBLE_EQ(sr.srCcwRotDeg, 90);
      }
    }
  }
}

TEST_F(VectQueryerPickTest, RoundPadsAreHitInsideTheCircleNotInTheCornersOfTheirBox) {
  TVectLayer l;
  TVectSymbol pad = Symbol(stPoint, "c");
  pad.Point().ptRad = 1;
  pad.srMinMax = TFRect{-1, 1, 1, -1};
  l.LyrVectSymbols = {pad};
  l.LyrBlocks.emplace_back().lbBooleanLayers.emplace_back().BLyrObjects.Add(ShapeAt(0, 10, 0));
  TVectObject* got = nullptr;
  // (10.5, 0.5) is about 0.71 from the centre, inside the radius-1 circle.
  EXPECT_TRUE(VQ::GetPointer_TVectObject(l, {10.5, 0.5}, got, 0.01, nullptr, nullptr, TVectObjectTypes(), nullptr));
  got->objDummy = 0;
  EXPECT_TRUE(VQ::GetPointer_TVectObject(l, {10, 0}, got, 0.01, nullptr, nullptr, TVectObjectTypes(), nullptr));
  got->objDummy = 0;
  // (10.9, 0.9) lies inside the bounding box but about 1.27 from the centre, beyond radius 1 plus
  // the 0.01 tolerance.
  EXPECT_FALSE(VQ::GetPointer_TVectObject(l, {10.9, 0.9}, got, 0.01, nullptr, nullptr, TVectObjectTypes(), nullptr));
  EXPECT_EQ(got, nullptr);
}

TEST_F(VectQueryerPickTest, PickedLinesComeOutAsStrokesOfTheirAperture) {
  TVectLayer l;
  TVectSymbol rect = Symbol(stRect);
  rect.Rect().rectRadX = 0.5;
  rect.Rect().rectRadY = 0.25;
  l.LyrVectSymbols = {rect};
  TVectObject shapeEnd = LineObj(0, {0, 0}, {10, 0});
  shapeEnd.Line().oLineIsShapeEnd = true;
  l.LyrBlocks.emplace_back().lbBooleanLayers.emplace_back().BLyrObjects.Add(shapeEnd);
  l.LyrBlocks.emplace_back().lbBooleanLayers.emplace_back().BLyrObjects.Add(LineObj(0, {0, 5}, {10, 5}));
  TVectObject* got = nullptr;
  TVectSymbol sym;
  TStepRepeat sr{};
  int32_t block = -1;
  // A line drawn with a rectangular aperture of radii 0.5 × 0.25 comes out as a stroke 1.0 wide
  // with a lineHeight of 0.5.
  ASSERT_TRUE(VQ::GetPointer_TVectObject(l, {5, 0}, got, 0.1, &sym, &sr, TVectObjectTypes(), &block));
  // A shape-end line gives stRectLine; the plain line in the second block gives stExtendSqrLine.
  EXPECT_EQ(sym.srSymbTp, stRectLine);
  EXPECT_DOUBLE_EQ(sym.srLineWidth, 1.0);
  EXPECT_DOUBLE_EQ(sym.Line().lineHeight, 0.5);
  // block reports the index of the block that holds the picked object: 0 here, and 1 for the
  // second pick.
  EXPECT_EQ(block, 0);
  ASSERT_TRUE(VQ::GetPointer_TVectObject(l, {5, 5}, got, 0.1, &sym, &sr, TVectObjectTypes(), &block));
  EXPECT_EQ(sym.srSymbTp, stExtendSqrLine);
  EXPECT_EQ(block, 1);
  EXPECT_DOUBLE_EQ(sym.Line().lineSXY.Y, 5);
}

}  // namespace
