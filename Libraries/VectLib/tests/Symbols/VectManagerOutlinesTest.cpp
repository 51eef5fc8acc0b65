// Outline caches, symbols replaced by outlines, the new polygon layer and the
// point-container converters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "M2dGVariable.h"
#include "M2dManager.h"
#include "VectGVariable.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectShapeDecoder.h"

namespace {

using VM = TVectManager;

// Makes a blank symbol of the given type with the given name; the empty default name is passed on
// as it is.
TVectSymbol Symbol(TVectSymbolType t, const std::string& name = {}) {
  TVectSymbol s;
  VM::Create_TVectSymbol(s, name, t, 0);
  return s;
}

// Copies a point-list symbol's coordinates in list order, keeping only XY, so tests can compare
// positions and counts.
std::vector<TFPoint> Points(const TVectSymbol& s) {
  std::vector<TFPoint> out;
  for (const TVecPoint& p : s.PointList().Points) out.push_back(p.XY);
  return out;
}

// A single triangle used as a marker cache. A symbol that still holds it after a call proves that
// the call did not rebuild that symbol's outline.
const TDynDynFPoints FakeCache = {{{0, 0}, {1, 0}, {0, 1}}};

// Compares with exact equality, since a cache that was kept rather than recomputed holds the very
// same doubles.
bool SameRing(const TDynFPoints& a, const TDynFPoints& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].X != b[i].X || a[i].Y != b[i].Y) return false;
  return true;
}
bool IsFakeCache(const TVectSymbol& s) {
  // True only when the cache is exactly the one marker ring and nothing else.
  return s.srVectSymbDummyPolygons.size() == 1 && SameRing(s.srVectSymbDummyPolygons[0], FakeCache[0]);
}

class VectManagerOutlinesTest : public ::testing::Test {
 protected:
  // The manager is a shared service, so a data unit or progress callback set by one test would
  // leak into later ones. Teardown puts back inches and removes the callback.
  ~VectManagerOutlinesTest() override {
    FManager->SetDataUnit(uInch);
    FManager->FOnRunningProgress = nullptr;
  }
  lumitra::TServiceRef<TVectManager> FManager;
  lumitra::TServiceRef<TVectQueryer> FQueryer;
  lumitra::TServiceRef<TVectShapeDecoder> FDecoder;
};

// ---------------------------------------------------------------- point containers

TEST_F(VectManagerOutlinesTest, PointArraysToPolygonsAndPolyLines) {
  TVectSymbol s;
  VM::TDynFPointsToTVectSymbol_StPolygon({{0, 0}, {1, 0}}, s, "");
  EXPECT_EQ(s.srSymbTp, stNone) << "two points are no polygon";
  // An empty name falls back to 'Polygon'.
  VM::TDynFPointsToTVectSymbol_StPolygon({{0, 0}, {1, 0}, {1, 1}}, s, "");
  EXPECT_EQ(s.srSymbTp, stPolygon);
  EXPECT_EQ(s.srName, std::optional<std::string>("Polygon"));
  // A second call appends to what the symbol holds.
  VM::TDynFPointsToTVectSymbol_StPolygon({{5, 5}, {6, 5}, {6, 6}}, s, "other");
  EXPECT_EQ(Points(s).size(), 6u);
  EXPECT_EQ(s.srName, std::optional<std::string>("Polygon"));

  TVectSymbol line;
  // One point is not enough for a poly-line, which needs two; its default name is 'Polyline'.
  VM::TDynFPointsToTVectSymbol_StPolyLine({{0, 0}}, line, "");
  EXPECT_EQ(line.srSymbTp, stNone);
  VM::TDynFPointsToTVectSymbol_StPolyLine({{0, 0}, {2, 0}}, line, "");
  EXPECT_EQ(line.srSymbTp, stPolyLine);
  EXPECT_EQ(line.srName, std::optional<std::string>("Polyline"));

  TConstFPoints buffer(10);
  for (int i = 0; i < 10; ++i) buffer[i] = TFPoint{static_cast<double>(i), 0};
  TVectSymbol fromBuffer;
  // Start 8 with 3 points needs indices 8 to 10 in a 10-point buffer, so nothing is built. Start 4
  // takes indices 4, 5 and 6, whose X values are 4 and 6 at the ends.
  VM::TConstFPointsToTVectSymbol(buffer, 8, 3, fromBuffer, "tail");  // runs past the end
  EXPECT_EQ(fromBuffer.srSymbTp, stNone);
  VM::TConstFPointsToTVectSymbol(buffer, 4, 3, fromBuffer, "mid");
  ASSERT_EQ(fromBuffer.srSymbTp, stPolygon);
  EXPECT_EQ(fromBuffer.srName, std::optional<std::string>("mid"));
  EXPECT_DOUBLE_EQ(Points(fromBuffer).front().X, 4);
  EXPECT_DOUBLE_EQ(Points(fromBuffer).back().X, 6);

  // A symbol of another kind is left alone.
  TVectSymbol rect = Symbol(stRect, "r");
  VM::TDynFPointsToTVectSymbol_StPolygon({{0, 0}, {1, 0}, {1, 1}}, rect, "");
  EXPECT_EQ(rect.srSymbTp, stRect);
}

// The point list is packed into items of at most three points, each item starting right after the
// previous one's last point.
TEST_F(VectManagerOutlinesTest, PointsPackedIntoLineCurveItems) {
  lumitra::TVecPointList pts;
  for (int i = 0; i < 7; ++i) TM2dManager::Add_VecPointList(pts, i, -i);
  lumitra::TLineCurveList items;
  // A leftover item. Passing true as the last argument clears it, so the counts below cover only
  // the new points.
  VM::Add_TLineCuveList01(items, {99, 99});
  VM::TVecPointsToTLineCurves(pts.head(), items, true);
  std::vector<int32_t> counts;
  for (const TLineCurve& c : items) counts.push_back(c.PolyLine().lPtNum);
  // The seven points (0,0) to (6,-6) pack as 0–2, 3–5 and 6.
  EXPECT_EQ(counts, (std::vector<int32_t>{3, 3, 1}));
  EXPECT_DOUBLE_EQ(items.head()->next->PolyLine().lPoints[0].X, 3) << "items do not repeat the joint point";
  EXPECT_DOUBLE_EQ(items.tail()->PolyLine().lPoints[0].Y, -6);

  // Without clearing, new items follow the old ones.
  TConstFPoints buffer(4);
  for (int i = 0; i < 4; ++i) buffer[i] = TFPoint{10.0 + i, 0};
  // Start 2 with two points: buffer X values 12 and 13 become one item appended after the three,
  // making four.
  VM::TConstFPointsToTLineCurves(buffer, 2, 2, items, false);
  EXPECT_EQ(items.Count(), 4u);
  EXPECT_EQ(items.tail()->PolyLine().lPtNum, 2);
  EXPECT_DOUBLE_EQ(items.tail()->PolyLine().lPoints[0].X, 12);
  // A zero count or a null list head returns before clearing, so the existing items survive even
  // though true is passed.
  VM::TConstFPointsToTLineCurves(buffer, 0, 0, items, true);
  EXPECT_EQ(items.Count(), 4u) << "nothing happens for no points";
  VM::TVecPointsToTLineCurves(nullptr, items, true);
  EXPECT_EQ(items.Count(), 4u);
}

TEST_F(VectManagerOutlinesTest, ShortSegmentsThatFollowACircleBecomeAnArc) {
  // A long segment, a finely flattened half circle of radius 5 about
  // (10, 0) (segments 0.1 long), and a long segment again.
  TDynFPoints line = {{0, 0}, {5, 0}};
  // The angle runs from pi down to 0, so the points go from near (5,0) over the top to (15,0).
  // Each segment is about 5·pi/157 ≈ 0.1 long, against 5 and 15 for the straight ends.
  for (int k = 1; k <= 157; ++k) {
    const double a = M_PI - k * (M_PI / 157);
    line.push_back({10 + 5 * std::cos(a), 5 * std::sin(a)});
  }
  line.push_back({30, 0});
  TVectSymbol mix;
  ASSERT_TRUE(VM::TDynFPointsToTVectSymbol_StMixPolyLine(line, 0.5, mix, ""));
  EXPECT_EQ(mix.srName, std::optional<std::string>("MixPolyline"));
  std::vector<TLineCurveType> kinds;
  // Collects the item kinds in list order to check the straight, arc, straight pattern.
  for (const TLineCurve& c : mix.MixList().MixPoly) kinds.push_back(c.lLineType);
  // (0, 0) and (5, 0) share the first item; the run is one arc; (30, 0)
  // ends the line twice.
  ASSERT_EQ(kinds, (std::vector<TLineCurveType>{ltPolyLine, ltArc, ltPolyLine}));
  const lumitra::TLcArc& arc = mix.MixList().MixPoly.head()->next->Arc();
  EXPECT_NEAR(arc.lArcCXY.X, 10, 1e-6);
  EXPECT_NEAR(arc.lArcCXY.Y, 0, 1e-6);
  EXPECT_NEAR(arc.lArcEXY.X, 15, 1e-6);
  // Travelling from (5,0) over the top to (15,0) is clockwise about the centre (10,0).
  EXPECT_EQ(arc.lArcOrient, oCW);
  const lumitra::TLcPolyLine& last = mix.MixList().MixPoly.tail()->PolyLine();
  EXPECT_EQ(last.lPtNum, 2);
  EXPECT_DOUBLE_EQ(last.lPoints[0].X, 30);
  EXPECT_DOUBLE_EQ(last.lPoints[1].X, 30);

  // Short segments that zig-zag fit no circle and stay points.
  TVectSymbol zig;
  // Three of these points lie on y = 0, so no single circle passes through all five.
  ASSERT_TRUE(VM::TDynFPointsToTVectSymbol_StMixPolyLine({{0, 0}, {0.1, 0.1}, {0.2, 0}, {0.3, 0.1}, {0.4, 0}}, 1.0,
                                                         zig, "z"));
  int32_t points = 0;
  for (const TLineCurve& c : zig.MixList().MixPoly) {
    ASSERT_EQ(c.lLineType, ltPolyLine);
    points += c.PolyLine().lPtNum;
  }
  EXPECT_EQ(points, 6);  // five, and the last once more

  TVectSymbol one;
  // A single point builds nothing: the call returns false and the symbol stays stNone.
  EXPECT_FALSE(VM::TDynFPointsToTVectSymbol_StMixPolyLine({{0, 0}}, 1.0, one, ""));
  EXPECT_EQ(one.srSymbTp, stNone);
}

TEST_F(VectManagerOutlinesTest, RingsToAnIslandHoleSurface) {
  TVectSymbol s = Symbol(stRect, "old");
  // The old rectangle is released before the rings are checked, so even a failed call loses the
  // previous contents.
  EXPECT_FALSE(VM::TDynDynFPointsToTVectSymbol_stIslandHoleSurface({}, s, "x"));
  EXPECT_EQ(s.srSymbTp, stNone) << "released even without rings";
  const TDynDynFPoints rings = {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {2, 1}, {2, 2}}};
  // An outer square and an inner triangle become two member polygons. The surface gets the default
  // name 'Polygons' while its members stay unnamed.
  EXPECT_TRUE(VM::TDynDynFPointsToTVectSymbol_stIslandHoleSurface(rings, s, ""));
  EXPECT_EQ(s.srSymbTp, stIslandHoleSurface);
  EXPECT_EQ(s.srName, std::optional<std::string>("Polygons"));
  ASSERT_EQ(s.Group().SymbolGrp.Count(), 2u);
  EXPECT_EQ(s.Group().SymbolGrp.tail()->srSymbTp, stPolygon);
  EXPECT_FALSE(s.Group().SymbolGrp.tail()->srName.has_value());
  EXPECT_EQ(Points(*s.Group().SymbolGrp.tail()).size(), 3u);
  // From the symbol's own cache.
  s.srVectSymbDummyPolygons = rings;
  // Passing the symbol's own cache as the source still yields both rings, so a symbol can be
  // converted from its cache in place.
  EXPECT_TRUE(VM::TDynDynFPointsToTVectSymbol_stIslandHoleSurface(s.srVectSymbDummyPolygons, s, "self"));
  EXPECT_EQ(s.Group().SymbolGrp.Count(), 2u);
}

// ---------------------------------------------------------------- objects to symbols

TEST_F(VectManagerOutlinesTest, ObjectsToStandAloneSymbols) {
  TVectSymbol rect = Symbol(stRect, "r");
  rect.Rect().rectRadX = 0.5;
  rect.Rect().rectRadY = 0.25;
  TVectSymbol round = Symbol(stPoint, "c");
  round.Point().ptRad = 0.1;
  // Index 0 is a 1 × 0.5 rectangle aperture (half sizes 0.5 and 0.25); index 1 is a round aperture
  // of radius 0.1.
  const TDynVectSymbols table = {rect, round};

  TVectObject shape;
  shape.objVectSymbId = 0;
  shape.Shape().oCXY = {10, 20};
  shape.objStepRepeat = IdentityStepRepeat;
  shape.objStepRepeat.srShiftXY = {1, 2};
  shape.objStepRepeat.srCcwRotDeg = 30;
  TVectSymbol out = Symbol(stText, "stale");
  TStepRepeat sr{};
  VM::TVectobjectToTVectSymbol(shape, table, out, sr);
  EXPECT_EQ(out.srSymbTp, stRect);
  EXPECT_EQ(out.srName, std::optional<std::string>("r"));
  // The centre moves the placement on top of its own shift.
  EXPECT_DOUBLE_EQ(sr.srShiftXY.X, 11);
  // Shift (1,2) plus centre (10,20) gives (11,22); the 30-degree turn passes through unchanged.
  EXPECT_DOUBLE_EQ(sr.srShiftXY.Y, 22);
  EXPECT_DOUBLE_EQ(sr.srCcwRotDeg, 30);

  TVectObject line;
  line.ObjType = otLine;
  line.objVectSymbId = 0;
  line.Line().oLineSXY = {0, 0};
  line.Line().oLineEXY = {10, 0};
  line.Line().oLineIsShapeEnd = true;
  VM::TVectobjectToTVectSymbol(line, table, out, sr);
  // A shape-end line with a rectangle aperture takes the full X size as its width (2 × 0.5 = 1)
  // and the full Y size as its height (2 × 0.25 = 0.5).
  EXPECT_EQ(out.srSymbTp, stRectLine);
  EXPECT_DOUBLE_EQ(out.srLineWidth, 1.0);
  EXPECT_DOUBLE_EQ(out.Line().lineHeight, 0.5);
  EXPECT_DOUBLE_EQ(sr.srNX, 0) << "a stroke has no placement";
  line.Line().oLineIsShapeEnd = false;
  VM::TVectobjectToTVectSymbol(line, table, out, sr);
  // Without the shape-end flag, the same rectangle aperture gives an extended square line instead.
  EXPECT_EQ(out.srSymbTp, stExtendSqrLine);
  line.objVectSymbId = 1;
  VM::TVectobjectToTVectSymbol(line, table, out, sr);
  // The round aperture of radius 0.1 gives a round line of width 0.2 and no height.
  EXPECT_EQ(out.srSymbTp, stRndLine);
  EXPECT_DOUBLE_EQ(out.srLineWidth, 0.2);
  EXPECT_DOUBLE_EQ(out.Line().lineHeight, 0.0);
  // Extents of the stroke: the ends grown by half the width.
  EXPECT_DOUBLE_EQ(out.srMinMax.Left, -0.1);
  // The ends at 0 and 10 grow by half of 0.2: -0.1 and 10.1.
  EXPECT_DOUBLE_EQ(out.srMinMax.Right, 10.1);

  TVectObject arc;
  arc.ObjType = otArc;
  arc.objVectSymbId = 0;
  arc.Arc().oArcStart = {1, 0};
  arc.Arc().oArcEnd = {0, 1};
  arc.Arc().oArcOrient = oCW;
  arc.Arc().oArcEndType = leSqrFlat;
  VM::TVectobjectToTVectSymbol(arc, table, out, sr);
  // The arc keeps its sense and end style and, like the line, takes width 1 from the rectangle
  // aperture.
  EXPECT_EQ(out.srSymbTp, stArc);
  EXPECT_DOUBLE_EQ(out.srLineWidth, 1.0);
  EXPECT_EQ(out.Arc().arcOrient, oCW);
  EXPECT_EQ(out.Arc().arcEndType, leSqrFlat);
  EXPECT_DOUBLE_EQ(out.Arc().arcEnd.Y, 1);
}

// ---------------------------------------------------------------- outline caches

TVectSymbol Donut(double out, double inn) {
  // A round donut named 'd' with the given outer and inner radii.
  TVectSymbol d = Symbol(stRndDonut, "d");
  d.Donut().donutOutRad = out;
  d.Donut().donutInnRad = inn;
  return d;
}
// A square named 'sq' centred on the origin. Rectangles take half sizes, so its side is 2 × half.
TVectSymbol Square(double half) {
  TVectSymbol s = Symbol(stRect, "sq");
  s.Rect().rectRadX = half;
  s.Rect().rectRadY = half;
  return s;
}

// Within a layer, outlines are rebuilt only for visible symbols whose type passes the filter. An
// empty filter passes every type.
TEST_F(VectManagerOutlinesTest, CachesFollowTheFilterAndSkipHiddenSymbols) {
  TVectLayer l;
  l.LyrDataUnit = uMM;
  // Half sizes 1, 2 and 3; the middle square is hidden.
  l.LyrVectSymbols = {Square(1), Square(2), Square(3)};
  l.LyrVectSymbols[1].srStates.Include(ssHide);
  for (TVectSymbol& s : l.LyrVectSymbols) s.srVectSymbDummyPolygons = FakeCache;
  // The manager starts in inches, so the check after the call shows that it switched to the
  // layer's millimetres.
  FManager->SetDataUnit(uInch);

  // A filter of polygons only: the rectangles keep their caches as they are.
  FManager->CreateDummyPolygons_TVectLayer(l, false, nullptr, nullptr, nullptr, false, TVectSymbolTypes{stPolygon});
  for (const TVectSymbol& s : l.LyrVectSymbols) EXPECT_TRUE(IsFakeCache(s));
  EXPECT_EQ(FManager->DataUnit(), uMM) << "left at the layer's unit";

  // No filter: every visible symbol gets its outline, the hidden one keeps
  // its old cache.
  std::vector<std::string> captions;
  // The callback receives a caption, a byte and a pointer; only the caption is recorded.
  FManager->FOnRunningProgress = [&](const std::string& c, uint8_t, const uint32_t*) { captions.push_back(c); };
  FManager->CreateDummyPolygons_TVectLayer(l, false, nullptr, nullptr, nullptr, false, TVectSymbolTypes());
  EXPECT_TRUE(IsFakeCache(l.LyrVectSymbols[1]));
  ASSERT_EQ(l.LyrVectSymbols[2].srVectSymbDummyPolygons.size(), 1u);
  // A square's outline is one ring of its four corners, flagged as an island.
  EXPECT_EQ(l.LyrVectSymbols[2].srVectSymbDummyPolygons[0].size(), 4u);
  EXPECT_EQ(l.LyrVectSymbols[2].srVectSymbDummyPolygonsIslandHoles, TDynIslandHoles{ihIsland});
  // Symbols 0 and 2 (every second one) report, then the run ends.
  EXPECT_EQ(captions, (std::vector<std::string>{"Symb2Plg..", "Symb2Plg..", ""}));

  // The job walker hands every symbol its job, step and layer.
  TVectCam cam;
  cam.CamSteps.emplace_back().StepLayers.push_back(l);
  // Emptying one cache in the copied layer makes the walk observable, since only a rebuild can
  // fill it again.
  cam.CamSteps[0].StepLayers[0].LyrVectSymbols[0].srVectSymbDummyPolygons.clear();
  FManager->CreateDummyPolygons_TVectCam(cam, true, false, TVectSymbolTypes());
  EXPECT_EQ(cam.CamSteps[0].StepLayers[0].LyrVectSymbols[0].srVectSymbDummyPolygons.size(), 1u);
}

// Converts single symbols in place. The work is done in the inch unit passed in, and the manager's
// own unit (mils here) is put back afterwards.
TEST_F(VectManagerOutlinesTest, ReplacingSymbolsByTheirOutlines) {
  FManager->SetDataUnit(uMil);
  const TValueUnit inch = uInch;
  // Kept types give false and change nothing.
  for (TVectSymbolType t : {stRect, stPolygon, stText, stEllipse, stPolyLine, stBarCode}) {
    TVectSymbol s = t == stRect ? Square(1) : Symbol(t, "keep");
    const TVectSymbolType before = s.srSymbTp;
    EXPECT_FALSE(FManager->ConvertToPolygonPolyLine_TVectSymbol(s, false, &inch, nullptr, nullptr, nullptr, false,
                                                                TVectSymbolTypes()));
    EXPECT_EQ(s.srSymbTp, before);
  }
  EXPECT_EQ(FManager->DataUnit(), uMil);

  // A hexagon becomes one polygon under its old name.
  TVectSymbol hex = Symbol(stNSidePolygon, "hex");
  // Radius 1, six sides and line width 0.01. The polygon keeps the width, and its extents grow by
  // half of it: 1 + 0.005 = 1.005 on the right.
  hex.NSide().npRad = 1;
  hex.NSide().npSideNum = 6;
  hex.srLineWidth = 0.01;
  ASSERT_TRUE(FManager->ConvertToPolygonPolyLine_TVectSymbol(hex, false, &inch, nullptr, nullptr, nullptr, false,
                                                             TVectSymbolTypes()));
  EXPECT_EQ(hex.srSymbTp, stPolygon);
  EXPECT_EQ(hex.srName, std::optional<std::string>("hex"));
  EXPECT_GE(Points(hex).size(), 6u);
  EXPECT_DOUBLE_EQ(hex.srLineWidth, 0.01);
  EXPECT_NEAR(hex.srMinMax.Right, 1.005, 1e-9) << "extents refreshed";
  EXPECT_EQ(FManager->DataUnit(), uMil) << "the unit is restored";

  // A filter the type is not in leaves it alone.
  TVectSymbol donut = Donut(2, 1);
  EXPECT_FALSE(FManager->ConvertToPolygonPolyLine_TVectSymbol(donut, false, &inch, nullptr, nullptr, nullptr, false,
                                                              TVectSymbolTypes{stNSidePolygon}));
  EXPECT_EQ(donut.srSymbTp, stRndDonut);

  // A group of three squares, not united, becomes a group of three unnamed
  // polygons.
  TVectSymbol group = Symbol(stSymbolGroup, "g");
  // Half sizes 1, 2 and 3. The last square is marked as a hole, and since members are not united,
  // that flag must survive the conversion.
  for (double h : {1.0, 2.0, 3.0}) VM::Add_TVectSymbolList(group.Group().SymbolGrp, Square(h));
  group.Group().SymbolGrp.tail()->srIslandHole = ihHole;
  ASSERT_TRUE(FManager->ConvertToPolygonPolyLine_TVectSymbol(group, false, &inch, nullptr, nullptr, nullptr, false,
                                                             TVectSymbolTypes()));
  EXPECT_EQ(group.srSymbTp, stSymbolGroup);
  EXPECT_EQ(group.srName, std::optional<std::string>("g"));
  ASSERT_EQ(group.Group().SymbolGrp.Count(), 3u);
  for (const TVectSymbol& m : group.Group().SymbolGrp) {
    EXPECT_EQ(m.srSymbTp, stPolygon);
    EXPECT_FALSE(m.srName.has_value());
  }
  EXPECT_EQ(group.Group().SymbolGrp.tail()->srIslandHole, ihHole);

  // A B-spline is a stroked path: it becomes a poly-line.
  TVectSymbol spline = Symbol(stBSpline, "bs");
  spline.BSpline().bsXY1 = {0, 0};
  // A quadratic B-spline from (0,0) to (2,0) with its control point at (1,1).
  spline.BSpline().bsCP = {1, 1};
  spline.BSpline().bsXY2 = {2, 0};
  ASSERT_TRUE(FManager->ConvertToPolygonPolyLine_TVectSymbol(spline, false, &inch, nullptr, nullptr, nullptr, false,
                                                             TVectSymbolTypes()));
  EXPECT_EQ(spline.srSymbTp, stPolyLine);
}

// The step and layer indices pick the layer in the job whose unit is used, and a single ring is
// returned.
TEST_F(VectManagerOutlinesTest, SymbolToOnePointArray) {
  TVectCam cam;
  TVectLayer& l = cam.CamSteps.emplace_back().StepLayers.emplace_back();
  l.LyrDataUnit = uMM;
  TVectSymbol donut = Donut(2, 1);
  TDynFPoints pts;
  // The step has only layer 0, so layer index 1 is out of range; the call returns false and leaves
  // the array empty.
  EXPECT_FALSE(FManager->TVectSymbolToTDynFPoints(cam, 0, 1, donut, pts));
  EXPECT_TRUE(pts.empty());
  // A filled shape of two rings gives the first cached ring only.
  TVectSymbol pair = Symbol(stSymbolGroup, "pair");
  TVectSymbol a = Square(1);
  TVectSymbol b = Square(1);
  b.Rect().rectCXY = {10, 0};
  VM::Add_TVectSymbolList(pair.Group().SymbolGrp, a);
  VM::Add_TVectSymbolList(pair.Group().SymbolGrp, b);
  // Two disjoint squares centred 10 apart give two cached rings; only the first is returned, and
  // the manager is left in the layer's millimetres.
  ASSERT_TRUE(FManager->TVectSymbolToTDynFPoints(cam, 0, 0, pair, pts));
  ASSERT_EQ(pair.srVectSymbDummyPolygons.size(), 2u);
  EXPECT_TRUE(SameRing(pts, pair.srVectSymbDummyPolygons[0]));
  EXPECT_EQ(FManager->DataUnit(), uMM);
}

// ---------------------------------------------------------------- the new polygon layer

TEST_F(VectManagerOutlinesTest, LayerConvertedIntoANewPolygonLayer) {
  TVectCam cam;
  TVectStep& step = cam.CamSteps.emplace_back();
  step.StepName = "Panel";
  for (const char* n : {"Bot", "Mid", "Top"}) step.StepLayers.emplace_back().LyrName = n;
  TVectLayer& top = step.StepLayers[2];
  top.LyrDataUnit = uMM;
  // 0: a named square; 1: a free slot; 2: a poly-line (copied as it is);
  // 3: a round aperture; 4: a rectangle aperture; 5: an unnamed donut.
  TVectSymbol poly = Symbol(stPolyLine, "pl");
  TM2dManager::Add_VecPointList(poly.PointList().Points, 0, 0);
  TM2dManager::Add_VecPointList(poly.PointList().Points, 1, 0);
  TVectSymbol round = Symbol(stPoint, "c");
  round.Point().ptRad = 0.5;
  TVectSymbol rectAp = Square(0.25);
  TVectSymbol donut = Donut(2, 1);
  donut.srName.reset();
  // Slot 1 is a default symbol (stNone) and stays empty in the copy.
  top.LyrVectSymbols = {Square(1), TVectSymbol(), poly, round, rectAp, donut};
  TLayerBlock& blk = top.LyrBlocks.emplace_back();
  blk.lbName = "source";
  // One placement of two copies 10 apart in X; the step-repeat list carries over unchanged.
  TStepRepeat grid = IdentityStepRepeat;
  grid.srNX = 2;
  grid.srDX = 10;
  blk.lbStepRepeats = {grid};
  // Two boolean layers, OR then NOT; their order and modes carry over.
  for (TBooleanMode m : {baOr, baNot}) blk.lbBooleanLayers.emplace_back().BLyrBool = m;
  TVectObject shape;
  shape.objVectSymbId = 0;
  shape.Shape().oCXY = {5, 5};
  blk.lbBooleanLayers[0].BLyrObjects.Add(shape);
  TVectObject line;
  line.ObjType = otLine;
  // A stroke with the round aperture of radius 0.5 from (0,0) to (10,0). Its outline spans X from
  // -0.5 to 10.5 and is appended as slot 6.
  line.objVectSymbId = 3;
  line.Line().oLineSXY = {0, 0};
  line.Line().oLineEXY = {10, 0};
  blk.lbBooleanLayers[0].BLyrObjects.Add(line);
  TVectObject tiny = line;  // a zero-length stroke of no width has no outline
  tiny.objVectSymbId = 1;
  tiny.Line().oLineEXY = {0, 0};
  // It uses the empty slot 1, so it has no width and is dropped from the copy.
  blk.lbBooleanLayers[1].BLyrObjects.Add(tiny);
  TVectObject arc;
  arc.ObjType = otArc;
  // The arc with the square aperture becomes outline slot 7 in the NOT layer.
  arc.objVectSymbId = 4;
  arc.Arc().oArcStart = {3, 0};
  arc.Arc().oArcEnd = {0, 3};
  arc.Arc().oArcEndType = leSqrFlat;
  blk.lbBooleanLayers[1].BLyrObjects.Add(arc);

  // A snapshot of the global open-path type set, which the conversion must leave as it found it.
  const TVectSymbolTypes openPaths = OpenPathSymbolTypes;
  FManager->SetDataUnit(uInch);
  int32_t newLyr = -1;
  ASSERT_TRUE(FManager->ConvertToPolygonPolyLine_TVectLayer_NewLayer(cam, 0, 2, newLyr, true, false,
                                                                     TVectSymbolTypes()));
  EXPECT_EQ(OpenPathSymbolTypes, openPaths) << "restored";
  EXPECT_EQ(FManager->DataUnit(), uInch);
  ASSERT_EQ(newLyr, 3);
  const TVectLayer& out = cam.CamSteps[0].StepLayers[3];
  // The source name 'Top' plus the new index 3.
  EXPECT_EQ(out.LyrName, "Top_3");
  EXPECT_EQ(out.LyrDataUnit, uMM);
  const TDynVectSymbols& t = out.LyrVectSymbols;
  ASSERT_EQ(t.size(), 8u);  // six slots, then the line and the arc outlines
  EXPECT_EQ(t[0].srSymbTp, stPolygon);
  EXPECT_EQ(t[0].srName, std::optional<std::string>("sq"));
  EXPECT_EQ(t[1].srSymbTp, stNone);
  EXPECT_EQ(t[2].srSymbTp, stPolyLine);
  EXPECT_EQ(t[2].srName, std::optional<std::string>("pl"));
  // The unnamed donut gets 'Plg' plus its slot index, 5; the appended outlines get the default
  // name 'Polygon'.
  EXPECT_EQ(t[5].srName, std::optional<std::string>("Plg5"));
  EXPECT_EQ(t[6].srName, std::optional<std::string>("Polygon"));
  EXPECT_EQ(t[7].srName, std::optional<std::string>("Polygon"));

  ASSERT_EQ(out.LyrBlocks.size(), 1u);
  const TLayerBlock& ob = out.LyrBlocks[0];
  // The block's name is not copied.
  EXPECT_TRUE(ob.lbName.empty());
  ASSERT_EQ(ob.lbStepRepeats.size(), 1u) << "the copies a placement makes stay";
  ASSERT_EQ(ob.lbBooleanLayers.size(), 2u);
  EXPECT_EQ(ob.lbBooleanLayers[1].BLyrBool, baNot);
  ASSERT_EQ(ob.lbBooleanLayers[0].BLyrObjects.Count(), 2u);
  EXPECT_EQ(ob.lbBooleanLayers[0].BLyrObjects.head()->objVectSymbId, 0);
  const TVectObject& stroke = *ob.lbBooleanLayers[0].BLyrObjects.tail();
  EXPECT_EQ(stroke.ObjType, otShape);
  // The line became a shape object that points at its outline in slot 6.
  EXPECT_EQ(stroke.objVectSymbId, 6);
  // The round line: its outline reaches half the width beyond both ends.
  double minX = 1e9, maxX = -1e9;
  for (const TFPoint& p : Points(t[6])) {
    minX = std::min(minX, p.X);
    maxX = std::max(maxX, p.X);
  }
  EXPECT_NEAR(minX, -0.5, 1e-9);
  EXPECT_NEAR(maxX, 10.5, 1e-9);
  ASSERT_EQ(ob.lbBooleanLayers[1].BLyrObjects.Count(), 1u) << "the stroke without outline is dropped";
  EXPECT_EQ(ob.lbBooleanLayers[1].BLyrObjects.head()->objVectSymbId, 7);
  EXPECT_GT(out.LyrMinMax.Right, out.LyrMinMax.Left);

  // The source keeps its symbols, with fresh caches.
  EXPECT_EQ(cam.CamSteps[0].StepLayers[2].LyrVectSymbols[0].srSymbTp, stRect);
  EXPECT_FALSE(cam.CamSteps[0].StepLayers[2].LyrVectSymbols[0].srVectSymbDummyPolygons.empty());

  // An empty layer is not converted.
  EXPECT_FALSE(FManager->ConvertToPolygonPolyLine_TVectLayer_NewLayer(cam, 0, 1, newLyr, true, false,
                                                                      TVectSymbolTypes()));
  EXPECT_EQ(newLyr, 1);
  EXPECT_EQ(cam.CamSteps[0].StepLayers.size(), 4u);
}

}  // namespace
