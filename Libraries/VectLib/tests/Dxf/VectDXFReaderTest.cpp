// The DXF reader, and files of the DXF writer read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "WriterTestSupport.h"
#include "M2dManager.h"
#include "M2dStepRepeater.h"
#include "VectDXFManager.h"
#include "VectManager.h"
#include "VectShapeDecoder.h"

namespace {

using namespace writer_test;

const std::string DxfData = std::string(LUMITRA_TEST_DATA) + "/dxf/";

std::vector<TVectObject*> Objects(TVectLayer& l) {
  std::vector<TVectObject*> v;
  for (TLayerBlock& b : l.LyrBlocks)
    for (TBooleanLayer& bl : b.lbBooleanLayers)
      for (TVectObject& o : bl.BLyrObjects) v.push_back(&o);
  return v;
}

void ExpectPoint(const TFPoint& p, double x, double y, double tol = 1e-9) {
  EXPECT_NEAR(p.X, x, tol);
  EXPECT_NEAR(p.Y, y, tol);
}

// "code" "value" pairs to DXF text.
std::string Dxf(const std::vector<std::pair<int, std::string>>& groups) {
  std::string t;
  for (const auto& [c, v] : groups) t += std::to_string(c) + "\n" + v + "\n";
  return t;
}

class DxfReaderTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectManager> vm;
  lumitra::TServiceRef<TVectShapeDecoder> decoder;
  lumitra::TServiceRef<TVectDXFManager> dxf;
  TTempFolder dir;
  TVectCam cam;
  std::vector<std::string> log;

  void SetUp() override {
    NewLayer(cam, 0, "old");
    dxf->SetOnOutputLogInfo([this](const std::string& s) { log.push_back(s); });
  }
  void TearDown() override {
    dxf->SetOnOutputLogInfo(nullptr);
    dxf->SetConvertXXXPolyLineToXXXPolygon(false);
    dxf->SetConvertToSolidPolygon(false);
  }
  TVectLayer& Layer() { return cam.CamSteps[0].StepLayers[0]; }
  bool Load(const std::string& fn, TValueUnit unit = uInch, const TValueUnit* assign = nullptr) {
    return dxf->LoadDXF_TVectLayer(fn, cam, 0, 0, unit, assign, ccASCII);
  }
  bool LoadText(const std::string& text) {
    const std::string fn = dir.File("in.dxf");
    std::ofstream(fn, std::ios::binary) << text;
    return Load(fn);
  }
  // An ENTITIES section of the groups, after the given header groups.
  bool LoadEntities(const std::vector<std::pair<int, std::string>>& entities,
                    const std::vector<std::pair<int, std::string>>& header = {}) {
    std::vector<std::pair<int, std::string>> g = {{0, "SECTION"}, {2, "HEADER"}};
    g.insert(g.end(), header.begin(), header.end());
    g.insert(g.end(), {{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
    g.insert(g.end(), entities.begin(), entities.end());
    g.insert(g.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    return LoadText(Dxf(g));
  }
  const TVectSymbol& SymbolOf(const TVectObject* o) {
    return Layer().LyrVectSymbols.at(static_cast<std::size_t>(o->objVectSymbId));
  }
  bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
};

TEST_F(DxfReaderTest, ReadsTheEntitiesOfASmallDrawing) {
  ASSERT_TRUE(Load(DxfData + "reader.dxf"));
  TVectLayer& l = Layer();
  EXPECT_EQ(l.LyrName, "reader.dxf");
  EXPECT_EQ(l.LyrDataSource, vtDXF);
  EXPECT_EQ(l.LyrColor, 255);
  EXPECT_EQ(l.LyrDataUnit, uInch);
  ASSERT_EQ(l.LyrBlocks.size(), 1u);
  EXPECT_EQ(l.LyrBlocks[0].lbName, "Blk0_0");
  const std::vector<TVectObject*> o = Objects(l);
  ASSERT_EQ(o.size(), 14u);

  // Lines of equal width share one round symbol; no width gives radius 0.
  EXPECT_EQ(o[0]->ObjType, otLine);
  ExpectPoint(o[0]->Line().oLineSXY, 0, 0);
  ExpectPoint(o[0]->Line().oLineEXY, 1, 0);
  EXPECT_EQ(SymbolOf(o[0]).srSymbTp, stEllipse);
  EXPECT_NEAR(SymbolOf(o[0]).Ellipse().ellipseRadX, 0.05, 1e-12);
  EXPECT_NEAR(SymbolOf(o[1]).Ellipse().ellipseRadX, 0.0, 1e-12);
  EXPECT_NE(o[1]->objVectSymbId, o[0]->objVectSymbId);
  EXPECT_EQ(o[2]->objVectSymbId, o[0]->objVectSymbId);

  // A layer of negative colour hides its entities; TOPLAYER is an entry of
  // its own (a table is switched by its whole name only).
  EXPECT_FALSE(o[0]->objStates.Contains(ssHide));
  EXPECT_TRUE(o[3]->objStates.Contains(ssHide));
  EXPECT_TRUE(o[4]->objStates.Contains(ssHide));

  EXPECT_EQ(o[5]->ObjType, otArc);
  ExpectPoint(o[5]->Arc().oArcCXY, 2, 2);
  ExpectPoint(o[5]->Arc().oArcStart, 3, 2);
  ExpectPoint(o[5]->Arc().oArcEnd, 2, 3);
  EXPECT_EQ(o[5]->Arc().oArcOrient, oCCW);

  // SOLID: the DXF corners 1, 2, 4, 3.
  const TVectSymbol& solid = SymbolOf(o[6]);
  ASSERT_EQ(solid.srSymbTp, stPolygon);
  std::vector<TFPoint> corners;
  for (const TVecPoint& p : solid.PointList().Points) corners.push_back(p.XY);
  ASSERT_EQ(corners.size(), 4u);
  ExpectPoint(corners[0], 0, 0);
  ExpectPoint(corners[1], 1, 0);
  ExpectPoint(corners[2], 1, 1);
  ExpectPoint(corners[3], 0, 1);

  // The circle after the solid sits at its own centre; colour -1 hides.
  ExpectPoint(o[7]->Shape().oCXY, 5, 5);
  EXPECT_NEAR(SymbolOf(o[7]).Ellipse().ellipseRadX, 0.5, 1e-12);
  EXPECT_TRUE(o[8]->objStates.Contains(ssHide));

  // The closed poly-line whose last vertex has bulge 1 ends with a half
  // circle back to its first point.
  const TVectSymbol& poly = SymbolOf(o[9]);
  ASSERT_EQ(poly.srSymbTp, stMixPolyLine);
  ASSERT_EQ(poly.MixList().MixPoly.Count(), 2u);
  const TLineCurve* first = poly.MixList().MixPoly.head();
  ASSERT_EQ(first->lLineType, ltPolyLine);
  EXPECT_EQ(first->PolyLine().lPtNum, 2);
  const TLineCurve* closing = poly.MixList().MixPoly.tail();
  ASSERT_EQ(closing->lLineType, ltArc);
  ExpectPoint(closing->Arc().lArcSXY, 2, 0);
  ExpectPoint(closing->Arc().lArcEXY, 0, 0);
  ExpectPoint(closing->Arc().lArcCXY, 1, 0);
  EXPECT_EQ(closing->Arc().lArcOrient, oCCW);

  // TEXT justified 72 = 1, 73 = 2: centred on its alignment point.
  const TVectSymbol& text = SymbolOf(o[10]);
  ASSERT_EQ(text.srSymbTp, stText);
  EXPECT_EQ(text.Text().pText.value_or(""), "AB");
  EXPECT_NEAR(text.Text().chrHeight, 0.2, 1e-12);
  ExpectPoint(text.Text().txAnchorXY, 5.0 - 0.2, 5.0 - 0.1);

  // The LWPOLYLINE: an open poly-line from (9, 9) to (8, 8).
  const TVectSymbol& lw = SymbolOf(o[11]);
  ASSERT_EQ(lw.srSymbTp, stMixPolyLine);
  ASSERT_EQ(lw.MixList().MixPoly.Count(), 1u);
  EXPECT_EQ(lw.MixList().MixPoly.head()->PolyLine().lPtNum, 2);
  ExpectPoint(lw.MixList().MixPoly.head()->PolyLine().lPoints[0], 9, 9);
  ExpectPoint(lw.MixList().MixPoly.head()->PolyLine().lPoints[1], 8, 8);

  // INSERT of the block PAD; INSERT of an unknown block adds nothing.
  const TVectSymbol& pad = SymbolOf(o[12]);
  ASSERT_EQ(pad.srSymbTp, stSymbolGroup);
  EXPECT_EQ(pad.srName.value_or(""), "PAD");
  ExpectPoint(o[12]->Shape().oCXY, 3, 3);
  ASSERT_EQ(pad.Group().SymbolGrp.Count(), 2u);
  EXPECT_EQ(pad.Group().SymbolGrp.head()->srSymbTp, stEllipse);
  EXPECT_NEAR(pad.Group().SymbolGrp.head()->Ellipse().ellipseRadX, 0.05, 1e-12);
  const TVectSymbol* member = pad.Group().SymbolGrp.tail();
  ASSERT_EQ(member->srSymbTp, stRndLine);
  EXPECT_NEAR(member->srLineWidth, 0.02, 1e-12);
  ExpectPoint(member->Line().lineSXY, -0.1, 0);
  ExpectPoint(member->Line().lineEXY, 0.1, 0);

  // The POINT whose Y does not convert: the line is logged and skipped.
  ExpectPoint(o[13]->Shape().oCXY, 7, 0);
  EXPECT_TRUE(Logged("   ln:332, 1.5.0"));
  EXPECT_TRUE(Logged("   DataUnit: Inch -> Inch"));
}

TEST_F(DxfReaderTest, MissingFileBadIndexesAndConversionAtTheEnd) {
  Layer().LyrName = "kept";
  EXPECT_FALSE(dxf->LoadDXF_TVectLayer(dir.File("x.dxf"), cam, 1, 0, uInch, nullptr, ccASCII));
  EXPECT_FALSE(dxf->LoadDXF_TVectLayer(dir.File("x.dxf"), cam, 0, 1, uInch, nullptr, ccASCII));
  EXPECT_EQ(Layer().LyrName, "kept");
  EXPECT_FALSE(Load(dir.File("x.dxf")));
  EXPECT_EQ(Layer().LyrName, "x.dxf");
  EXPECT_EQ(Layer().LyrDataSource, vtDXF);

  const TValueUnit mm = uMM;
  ASSERT_TRUE(Load(DxfData + "reader.dxf", uInch, &mm));
  EXPECT_EQ(Layer().LyrDataUnit, uMM);
  EXPECT_TRUE(Logged("   DataUnit: Inch -> MM"));
  ExpectPoint(Objects(Layer())[0]->Line().oLineEXY, 25.3998, 0, 1e-9);
}

TEST_F(DxfReaderTest, HeaderVariablesVersionAngleDirectionAndBase) {
  // A later drawing version is named in the log and read; angles stay
  // counter-clockwise whatever $ANGDIR says; the base point shows where an
  // entity gives no coordinate.
  ASSERT_TRUE(LoadEntities(
      {{0, "ARC"}, {10, "0.0"}, {20, "0.0"}, {40, "1.0"}, {50, "0.0"}, {51, "90.0"}, {0, "POINT"}, {8, "0"}},
      {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$ANGDIR"}, {70, "1"}, {9, "$INSBASE"}, {10, "2.5"}, {20, "-1.5"}}));
  EXPECT_TRUE(Logged(" [ AutoCAD 2000 ] AutoCad Version."));
  const std::vector<TVectObject*> o = Objects(Layer());
  ASSERT_EQ(o.size(), 2u);
  ExpectPoint(o[0]->Arc().oArcStart, 1, 0);
  ExpectPoint(o[0]->Arc().oArcEnd, 0, 1);
  ExpectPoint(o[1]->Shape().oCXY, 2.5, -1.5);
}

TEST_F(DxfReaderTest, EllipsesBulgesAndMirroredPlanes) {
  ASSERT_TRUE(LoadEntities({
      {0, "ELLIPSE"}, {10, "1.0"}, {20, "1.0"}, {11, "0.0"}, {21, "2.0"}, {40, "0.25"},
      // An arc of more than a half circle: bulge 2 from (0,0) to (2,0).
      {0, "POLYLINE"}, {70, "0"}, {0, "VERTEX"}, {10, "0.0"}, {20, "0.0"}, {42, "2.0"},
      {0, "VERTEX"}, {10, "2.0"}, {20, "0.0"}, {0, "SEQEND"},
      // A circle and a clockwise-drawn arc in a plane seen from below.
      {0, "CIRCLE"}, {10, "5.0"}, {20, "0.0"}, {40, "1.0"}, {230, "-1.0"},
      {0, "ARC"}, {10, "3.0"}, {20, "0.0"}, {40, "1.0"}, {50, "0.0"}, {51, "90.0"}, {230, "-1.0"},
      // A poly-line without SEQEND is finished by the next entity.
      {0, "POLYLINE"}, {70, "1"}, {0, "VERTEX"}, {10, "0.0"}, {20, "0.0"}, {0, "VERTEX"}, {10, "1.0"},
      {20, "0.0"}, {0, "VERTEX"}, {10, "1.0"}, {20, "1.0"},
      {0, "POINT"}, {10, "9.0"}, {20, "9.0"}}));
  const std::vector<TVectObject*> o = Objects(Layer());
  ASSERT_EQ(o.size(), 6u);
  const TVectSymbol& e = SymbolOf(o[0]);
  EXPECT_NEAR(e.Ellipse().ellipseRadX, 2.0, 1e-12);
  EXPECT_NEAR(e.Ellipse().ellipseRadY, 0.5, 1e-12);
  EXPECT_NEAR(o[0]->objStepRepeat.srCcwRotDeg, 90.0, 1e-9);  // along its major axis
  ExpectPoint(o[0]->Shape().oCXY, 1, 1);

  const TLineCurve* arc = SymbolOf(o[1]).MixList().MixPoly.tail();
  ASSERT_EQ(arc->lLineType, ltArc);
  ExpectPoint(arc->Arc().lArcCXY, 1, -0.75);
  EXPECT_EQ(arc->Arc().lArcOrient, oCCW);

  ExpectPoint(o[2]->Shape().oCXY, -5, 0);
  ExpectPoint(o[3]->Arc().oArcCXY, -3, 0);
  ExpectPoint(o[3]->Arc().oArcStart, -4, 0);
  ExpectPoint(o[3]->Arc().oArcEnd, -3, 1);
  EXPECT_EQ(o[3]->Arc().oArcOrient, oCW);

  // Closed at the next entity: three points and the line back to the first.
  const TVectSymbol& open = SymbolOf(o[4]);
  TFPoint last{};
  int points = 0;
  for (const TLineCurve& c : open.MixList().MixPoly)
    for (int32_t i = 0; i < c.PolyLine().lPtNum; ++i, ++points)
      last = c.PolyLine().lPoints[static_cast<std::size_t>(i)];
  EXPECT_EQ(points, 4);
  ExpectPoint(last, 0, 0);
  ExpectPoint(o[5]->Shape().oCXY, 9, 9);
}

TEST_F(DxfReaderTest, LayerTableEntriesAndTableSwitches) {
  // Table names are matched whole: "MYVIEW" is a layer of its own, not a
  // switch to the VIEW table, and its negative colour hides.
  ASSERT_TRUE(LoadText(Dxf({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"},
                            {0, "LAYER"}, {2, "off"}, {62, "-1"},
                            {0, "LAYER"}, {2, "MYVIEW"}, {62, "-3"},
                            {0, "LAYER"}, {2, "on"}, {62, "5"},
                            {0, "ENDTAB"}, {0, "ENDSEC"},
                            {0, "SECTION"}, {2, "ENTITIES"},
                            {0, "POINT"}, {8, "OFF"}, {10, "1.0"}, {20, "0.0"},
                            {0, "POINT"}, {8, "myview"}, {10, "2.0"}, {20, "0.0"},
                            {0, "POINT"}, {8, "on"}, {10, "3.0"}, {20, "0.0"},
                            {0, "POINT"}, {8, "on"}, {62, "-2"}, {10, "4.0"}, {20, "0.0"},
                            {0, "ENDSEC"}, {0, "EOF"}})));
  const std::vector<TVectObject*> o = Objects(Layer());
  ASSERT_EQ(o.size(), 4u);
  EXPECT_TRUE(o[0]->objStates.Contains(ssHide));
  EXPECT_TRUE(o[1]->objStates.Contains(ssHide));
  EXPECT_FALSE(o[2]->objStates.Contains(ssHide));
  EXPECT_TRUE(o[3]->objStates.Contains(ssHide));
}

TEST_F(DxfReaderTest, BackwardTextIsMirroredInItsOwnPlace) {
  ASSERT_TRUE(LoadEntities({{0, "TEXT"}, {10, "3.0"}, {20, "1.0"}, {40, "0.1"}, {1, "AB"}, {71, "2"},
                            {0, "TEXT"}, {10, "3.0"}, {20, "1.0"}, {40, "0.1"}, {1, "AB"}}));
  const std::vector<TVectObject*> o = Objects(Layer());
  ASSERT_EQ(o.size(), 2u);
  ExpectPoint(SymbolOf(o[0]).Text().txAnchorXY, 3, 1);
  EXPECT_NEAR(SymbolOf(o[0]).srDeg, 180.0, 1e-9);
  ExpectPoint(SymbolOf(o[1]).Text().txAnchorXY, 3, 1);
  EXPECT_NEAR(SymbolOf(o[1]).srDeg, 0.0, 1e-9);
  EXPECT_NEAR(SymbolOf(o[1]).Text().chrWFactor, 1.0, 1e-12);
}

TEST_F(DxfReaderTest, MalformedGroupsAndEmptyValues) {
  // A code line that is no integer and a bad real are logged and skipped;
  // an empty line after code 1 is the empty text; the pairing keeps going.
  ASSERT_TRUE(LoadText("0\nSECTION\n2\nENTITIES\n0\nTEXT\n1\n\n10\n1.0\n1-0\n20\n2..0\n2.0\n0\nCIRCLE\n10\n"
                       "1.0\n20\n2.0\n40\n0.5\n0\nENDSEC\n0\nEOF\n"));
  const std::vector<TVectObject*> o = Objects(Layer());
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(SymbolOf(o[0]).Text().pText.value_or("none"), "");
  ExpectPoint(SymbolOf(o[0]).Text().txAnchorXY, 1.0, 2.0);
  EXPECT_TRUE(Logged("   ln:11, 1-0"));
  EXPECT_TRUE(Logged("   ln:13, 2..0"));
  ExpectPoint(o[1]->Shape().oCXY, 1, 2);
  EXPECT_NEAR(SymbolOf(o[1]).Ellipse().ellipseRadX, 0.5, 1e-12);
}

// Points along an arc from s to e about c.
std::vector<TFPoint> ArcRun(const TFPoint& s, const TFPoint& e, const TFPoint& c, TRotateOrient aOrient) {
  const double r = std::hypot(s.X - c.X, s.Y - c.Y);
  const double a0 = std::atan2(s.Y - c.Y, s.X - c.X);
  double a1 = std::atan2(e.Y - c.Y, e.X - c.X);
  if (aOrient == oCCW && a1 <= a0) a1 += 2 * M_PI;
  if (aOrient == oCW && a1 >= a0) a1 -= 2 * M_PI;
  std::vector<TFPoint> run;
  for (int k = 0; k <= 200; ++k) {
    const double t = a0 + (a1 - a0) * k / 200.0;
    run.push_back({c.X + r * std::cos(t), c.Y + r * std::sin(t)});
  }
  return run;
}

// The points of a symbol's outline or centre line.
std::vector<TFPoint> SymbolRun(const TVectSymbol& s) {
  if (s.srSymbTp == stRndLine) return {s.Line().lineSXY, s.Line().lineEXY};
  if (s.srSymbTp == stArc) return ArcRun(s.Arc().arcStart, s.Arc().arcEnd, s.Arc().arcCenter, s.Arc().arcOrient);
  TConstFPoints buf;
  int32_t n = 0;
  TVectShapeDecoder::TVectSymbolToOnePolygon_PolyLine(s, uInch, buf, n);
  std::vector<TFPoint> run;
  for (int32_t i = 0; i < n; ++i) run.push_back(buf[i]);
  return run;
}

// Every run of points the layer draws, in world coordinates: line and arc
// objects, and the symbols of shapes (group members one by one) turned,
// mirrored and moved as their object places them.
std::vector<std::vector<TFPoint>> LayerRuns(TVectLayer& l) {
  std::vector<std::vector<TFPoint>> runs;
  for (TVectObject* o : Objects(l)) {
    switch (o->ObjType) {
      case otLine:
        runs.push_back({o->Line().oLineSXY, o->Line().oLineEXY});
        break;
      case otArc:
        runs.push_back(ArcRun(o->Arc().oArcStart, o->Arc().oArcEnd, o->Arc().oArcCXY, o->Arc().oArcOrient));
        break;
      case otShape: {
        const TVectSymbol& s = l.LyrVectSymbols.at(static_cast<std::size_t>(o->objVectSymbId));
        TStepRepeat place = o->objStepRepeat;
        place.srShiftXY = o->Shape().oCXY;
        std::vector<const TVectSymbol*> parts;
        if (s.srSymbTp == stSymbolGroup)
          for (const TVectSymbol& m : s.Group().SymbolGrp) parts.push_back(&m);
        else
          parts.push_back(&s);
        for (const TVectSymbol* part : parts) {
          std::vector<TFPoint> run = SymbolRun(*part);
          for (TFPoint& p : run) p = TM2dStepRepeater::GetStepRepeatXY1(p, place);
          if (!run.empty()) runs.push_back(run);
        }
        break;
      }
    }
  }
  return runs;
}

double DistanceToRuns(const TFPoint& p, const std::vector<std::vector<TFPoint>>& runs) {
  double best = 1e300;
  for (const std::vector<TFPoint>& run : runs)
    for (std::size_t i = 0; i < run.size(); ++i) {
      const TFPoint& a = run[i];
      const TFPoint& b = run[i + 1 < run.size() ? i + 1 : i];
      const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
      double t = len2 > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2 : 0.0;
      t = std::clamp(t, 0.0, 1.0);
      best = std::min(best, std::hypot(p.X - a.X - t * dx, p.Y - a.Y - t * dy));
    }
  return best;
}

TEST_F(DxfReaderTest, LwPolylinesReadLikePolylinesWithBulgesAndWidths) {
  ASSERT_TRUE(LoadEntities({
      // Closed, constant width, a half circle (bulge -1) from the second to
      // the third vertex.
      {0, "LWPOLYLINE"}, {90, "3"}, {70, "1"}, {43, "0.2"},
      {10, "0.0"}, {20, "0.0"}, {10, "2.0"}, {20, "0.0"}, {42, "-1.0"}, {10, "2.0"}, {20, "2.0"},
      // Open, the widest vertex width draws it, a bulge on its last vertex
      // bends nothing.
      {0, "LWPOLYLINE"}, {70, "0"}, {10, "5.0"}, {20, "5.0"}, {40, "0.1"}, {41, "0.3"},
      {10, "6.0"}, {20, "5.0"}, {42, "0.5"},
      // In a plane seen from below: mirrored like a POLYLINE.
      {0, "LWPOLYLINE"}, {10, "1.0"}, {20, "0.0"}, {10, "2.0"}, {20, "0.0"}, {230, "-1.0"},
      {0, "POINT"}, {10, "9.0"}, {20, "9.0"}}));
  const std::vector<TVectObject*> o = Objects(Layer());
  ASSERT_EQ(o.size(), 4u);

  const TVectSymbol& closed = SymbolOf(o[0]);
  ASSERT_EQ(closed.srSymbTp, stMixPolyLine);
  EXPECT_NEAR(closed.srLineWidth, 0.2, 1e-12);
  std::vector<const TLineCurve*> items;
  for (const TLineCurve& c : closed.MixList().MixPoly) items.push_back(&c);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->lLineType, ltPolyLine);
  ASSERT_EQ(items[1]->lLineType, ltArc);
  ExpectPoint(items[1]->Arc().lArcSXY, 2, 0);
  ExpectPoint(items[1]->Arc().lArcEXY, 2, 2);
  ExpectPoint(items[1]->Arc().lArcCXY, 2, 1);
  EXPECT_EQ(items[1]->Arc().lArcOrient, oCW);
  // Closed back to the first vertex with a line.
  ASSERT_EQ(items[2]->lLineType, ltPolyLine);
  const lumitra::TLcPolyLine& back = items[2]->PolyLine();
  ExpectPoint(back.lPoints[static_cast<std::size_t>(back.lPtNum - 1)], 0, 0);

  const TVectSymbol& open = SymbolOf(o[1]);
  EXPECT_NEAR(open.srLineWidth, 0.3, 1e-12);
  ASSERT_EQ(open.MixList().MixPoly.Count(), 1u);
  EXPECT_EQ(open.MixList().MixPoly.head()->PolyLine().lPtNum, 2);
  ExpectPoint(open.MixList().MixPoly.head()->PolyLine().lPoints[1], 6, 5);

  const lumitra::TLcPolyLine& mirrored = SymbolOf(o[2]).MixList().MixPoly.head()->PolyLine();
  ExpectPoint(mirrored.lPoints[0], -1, 0);
  ExpectPoint(mirrored.lPoints[1], -2, 0);
  ExpectPoint(o[3]->Shape().oCXY, 9, 9);
}

TEST_F(DxfReaderTest, EllipsePartsFollowTheirParametersAxisAndPlane) {
  // A quarter from parameter 0 to pi/2 of an ellipse whose major axis points
  // up: from the top (0, 2) counter-clockwise to the left (-1, 0); the same
  // quarter in a plane seen from below runs clockwise to the right.
  ASSERT_TRUE(LoadEntities({
      {0, "ELLIPSE"}, {10, "0.0"}, {20, "0.0"}, {11, "0.0"}, {21, "2.0"}, {40, "0.5"}, {41, "0.0"},
      {42, "1.5707963267948966"},
      {0, "ELLIPSE"}, {10, "0.0"}, {20, "0.0"}, {11, "0.0"}, {21, "2.0"}, {40, "0.5"}, {41, "0.0"},
      {42, "1.5707963267948966"}, {230, "-1.0"},
      // Start and end given the other way round: the run goes on through 0.
      {0, "ELLIPSE"}, {10, "5.0"}, {20, "0.0"}, {11, "1.0"}, {21, "0.0"}, {40, "1.0"}, {41, "4.71238898038469"},
      {42, "1.5707963267948966"}}));
  const std::vector<TVectObject*> o = Objects(Layer());
  ASSERT_EQ(o.size(), 3u);
  struct TCase {
    TFPoint start, end, middle;
  };
  const double h = std::sqrt(0.5);
  const TCase cases[] = {{{0, 2}, {-1, 0}, {-h, 2 * h}}, {{0, 2}, {1, 0}, {h, 2 * h}}, {{5, -1}, {5, 1}, {6, 0}}};
  for (std::size_t i = 0; i < 3; ++i) {
    const TVectSymbol& s = SymbolOf(o[i]);
    ASSERT_EQ(s.srSymbTp, stPolyLine) << i;
    std::vector<TFPoint> pts;
    for (const TVecPoint& p : s.PointList().Points)
      pts.push_back({p.XY.X + o[i]->Shape().oCXY.X, p.XY.Y + o[i]->Shape().oCXY.Y});
    ASSERT_GE(pts.size(), 3u) << i;
    ExpectPoint(pts.front(), cases[i].start.X, cases[i].start.Y);
    ExpectPoint(pts.back(), cases[i].end.X, cases[i].end.Y);
    EXPECT_LT(DistanceToRuns(cases[i].middle, {pts}), 0.01) << i;
  }
}

TEST_F(DxfReaderTest, InsertsAreTurnedAndMirroredAsTheirScalesAndRotationSay) {
  struct TCase {
    const char* name;
    std::vector<std::pair<int, std::string>> groups;  // after 2, 10 and 20
    double deg;
    bool mirror;
    double x;
  };
  const std::vector<TCase> cases = {
      {"turned", {{50, "30.0"}}, 30.0, false, 4.0},
      {"mirrored in x", {{41, "-1.0"}, {42, "1.0"}}, 0.0, true, 4.0},
      {"mirrored in x and turned", {{41, "-1.0"}, {50, "30.0"}}, 330.0, true, 4.0},
      {"mirrored in y and turned", {{42, "-2.0"}, {50, "30.0"}}, 150.0, true, 4.0},
      {"both mirrored: a half turn", {{41, "-1.0"}, {42, "-1.0"}, {50, "10.0"}}, 190.0, false, 4.0},
      {"in a plane seen from below", {{50, "30.0"}, {230, "-1.0"}}, 30.0, true, -4.0},
  };
  for (const TCase& c : cases) {
    std::vector<std::pair<int, std::string>> g = {
        {0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "B"}, {0, "LINE"}, {10, "0.0"}, {20, "0.0"},
        {11, "1.0"}, {21, "0.0"}, {0, "ENDBLK"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"},
        {0, "INSERT"}, {2, "b"}, {10, "4.0"}, {20, "1.0"}};
    g.insert(g.end(), c.groups.begin(), c.groups.end());
    g.insert(g.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    ASSERT_TRUE(LoadText(Dxf(g))) << c.name;
    const std::vector<TVectObject*> o = Objects(Layer());
    ASSERT_EQ(o.size(), 1u) << c.name;
    EXPECT_NEAR(o[0]->objStepRepeat.srCcwRotDeg, c.deg, 1e-9) << c.name;
    EXPECT_EQ(o[0]->objStepRepeat.srMirrorX, c.mirror) << c.name;
    ExpectPoint(o[0]->Shape().oCXY, c.x, 1.0);
    EXPECT_GE(o[0]->Shape().oScaleXY.X, 0.0) << c.name;
    EXPECT_GE(o[0]->Shape().oScaleXY.Y, 0.0) << c.name;
  }
}

TEST_F(DxfReaderTest, EntitiesNotTakenAreCountedInTheLogByKind) {
  ASSERT_TRUE(LoadEntities({{0, "HATCH"}, {10, "1.0"}, {0, "MTEXT"}, {1, "x"}, {0, "HATCH"},
                            {0, "POINT"}, {10, "1.0"}, {20, "1.0"}, {0, "ACME_CUSTOM"}},
                           {{9, "$ACADVER"}, {1, "AC1032"}}));
  EXPECT_TRUE(Logged("   Skipped HATCH: 2")) << ::testing::PrintToString(log);
  EXPECT_TRUE(Logged("   Skipped MTEXT: 1"));
  EXPECT_TRUE(Logged("   Skipped ACME_CUSTOM: 1"));
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.find("Skipped") != std::string::npos; }),
            3);
  // A newer version that is read is named, not called unsupported.
  EXPECT_TRUE(Logged(" [ AutoCAD 2018 ] AutoCad Version."));
  EXPECT_FALSE(std::any_of(log.begin(), log.end(),
                           [](const std::string& l) { return l.find("Not Supported") != std::string::npos; }));
}

// ezdxf_shapes.dxf was written by ezdxf (make_ezdxf_shapes.py beside it),
// and ezdxf_shapes.txt holds the geometry ezdxf reports for it: every drawn
// entity, block references exploded, as runs of world points. Every point
// ezdxf reports lies on what the reader drew, and every point drawn lies on
// what ezdxf reports.
TEST_F(DxfReaderTest, AnEzdxfDrawingReadsToTheGeometryEzdxfReports) {
  std::ifstream in(DxfData + "ezdxf_shapes.txt");
  ASSERT_TRUE(in);
  std::vector<std::vector<TFPoint>> expected;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("run", 0) == 0) {
      expected.emplace_back();
      continue;
    }
    ASSERT_FALSE(expected.empty());
    TFPoint p;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf", &p.X, &p.Y), 2) << line;
    expected.back().push_back(p);
  }
  ASSERT_EQ(expected.size(), 14u);

  ASSERT_TRUE(Load(DxfData + "ezdxf_shapes.dxf"));
  const std::vector<std::vector<TFPoint>> drawn = LayerRuns(Layer());
  // Two LWPOLYLINEs of model space, nine members of three block
  // references, three ellipses.
  ASSERT_EQ(drawn.size(), 14u);
  constexpr double Tol = 0.01;
  for (const std::vector<TFPoint>& run : expected)
    for (const TFPoint& p : run) EXPECT_LT(DistanceToRuns(p, drawn), Tol) << p.X << " " << p.Y;
  for (const std::vector<TFPoint>& run : drawn)
    for (const TFPoint& p : run) EXPECT_LT(DistanceToRuns(p, expected), Tol) << p.X << " " << p.Y;
  EXPECT_TRUE(Logged("   Skipped HATCH: 1"));
  EXPECT_TRUE(Logged("   Skipped MTEXT: 1"));
  EXPECT_TRUE(Logged("   Skipped SPLINE: 1"));
}

TEST_F(DxfReaderTest, ClosedPolylinesBecomePolygonsOnRequest) {
  dxf->SetConvertXXXPolyLineToXXXPolygon(true);
  ASSERT_TRUE(LoadEntities({{0, "POLYLINE"}, {70, "1"}, {0, "VERTEX"}, {10, "0.0"}, {20, "0.0"}, {0, "VERTEX"},
                            {10, "1.0"}, {20, "0.0"}, {0, "VERTEX"}, {10, "1.0"}, {20, "1.0"}, {0, "SEQEND"},
                            {0, "POLYLINE"}, {70, "0"}, {0, "VERTEX"}, {10, "5.0"}, {20, "0.0"}, {0, "VERTEX"},
                            {10, "6.0"}, {20, "0.0"}, {0, "SEQEND"}}));
  std::vector<TVectSymbolType> types;
  for (const TVectObject* obj : Objects(Layer())) types.push_back(SymbolOf(obj).srSymbTp);
  ASSERT_EQ(types.size(), 2u);
  EXPECT_EQ(types[0], stMixPolygon);
  EXPECT_EQ(SymbolOf(Objects(Layer())[0]).srName.value_or(""), "MixPolyLine2MixPolygon");
  EXPECT_EQ(types[1], stMixPolyLine);
  EXPECT_TRUE(Logged("   xxxPolyLine Convert To xxxPolygon..."));
}

TEST_F(DxfReaderTest, PolylinesBecomeSolidPolygonsOnRequest) {
  dxf->SetConvertToSolidPolygon(true);
  ASSERT_TRUE(LoadEntities({{0, "POLYLINE"}, {70, "1"}, {0, "VERTEX"}, {10, "0.0"}, {20, "0.0"}, {0, "VERTEX"},
                            {10, "1.0"}, {20, "0.0"}, {0, "VERTEX"}, {10, "1.0"}, {20, "1.0"}, {0, "SEQEND"}}));
  const std::vector<TVectObject*> o = Objects(Layer());
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(SymbolOf(o[0]).srSymbTp, stMixPolygon);
}

// ---------------------------------------------------------------- write, then read

class DxfRoundTripTest : public DxfReaderTest {
 protected:
  // Writes layer 0 of step 0 of `src` and reads it into this test's job.
  void RoundTrip(TVectCam& src) {
    const std::string fn = dir.File("rt.dxf");
    ASSERT_TRUE(dxf->SaveDXF_TVectCam(fn, src, 0, 0, false, nullptr));
    ASSERT_TRUE(Load(fn));
  }
};

TEST_F(DxfRoundTripTest, LinesAndArcsKeepTheirGeometryAndWidth) {
  TVectCam src;
  TVectLayer& l = NewLayer(src, 0, "L");
  TLayerBuilder b(l);
  TVectSymbol round;
  TVectManager::Create_TVectSymbol(round, "r", stEllipse, 0);
  round.Ellipse().ellipseRadX = 0.004;
  const int32_t r = b.AddSymbol(round);
  b.Add(r, LineFromTo({0.5, 0.25}, {1.75, -0.5}));
  b.Add(r, ArcObject({1, 1}, {2, 1}, {1, 2}, oCCW));
  b.Add(r, ArcObject({3, 3}, {3, 4}, {4, 3}, oCW));
  RoundTrip(src);
  const std::vector<TVectObject*> o = Objects(Layer());
  ASSERT_EQ(o.size(), 3u);
  ASSERT_EQ(o[0]->ObjType, otLine);
  ExpectPoint(o[0]->Line().oLineSXY, 0.5, 0.25, 1e-6);
  ExpectPoint(o[0]->Line().oLineEXY, 1.75, -0.5, 1e-6);
  EXPECT_NEAR(SymbolOf(o[0]).Ellipse().ellipseRadX, 0.004, 1e-6);
  ASSERT_EQ(o[1]->ObjType, otArc);
  ExpectPoint(o[1]->Arc().oArcCXY, 1, 1, 1e-6);
  ExpectPoint(o[1]->Arc().oArcStart, 2, 1, 1e-6);
  ExpectPoint(o[1]->Arc().oArcEnd, 1, 2, 1e-6);
  EXPECT_EQ(o[1]->Arc().oArcOrient, oCCW);
  EXPECT_EQ(o[1]->objVectSymbId, o[0]->objVectSymbId);
  // The clockwise arc comes back counter-clockwise from its end to its start.
  ExpectPoint(o[2]->Arc().oArcStart, 4, 3, 1e-6);
  ExpectPoint(o[2]->Arc().oArcEnd, 3, 4, 1e-6);
}

TEST_F(DxfRoundTripTest, FlashesComeBackAsBlocksOfTheirOutlines) {
  TVectCam src;
  TVectLayer& l = NewLayer(src, 0, "L");
  TLayerBuilder b(l);
  const int32_t circle = b.AddSymbol(Circle(0.05));
  const int32_t square = b.AddSymbol(Square(-0.1, -0.1, 0.1, 0.1));
  TVectSymbol donut;
  TVectManager::Create_TVectSymbol(donut, "donut", stRndDonut, 0);
  donut.Donut().donutOutRad = 0.2;
  donut.Donut().donutInnRad = 0.1;
  const int32_t d = b.AddSymbol(donut);
  TVectSymbol ellipse;
  TVectManager::Create_TVectSymbol(ellipse, "ell", stEllipse, 0);
  ellipse.Ellipse().ellipseRadX = 0.2;
  ellipse.Ellipse().ellipseRadY = 0.1;
  const int32_t e = b.AddSymbol(ellipse);
  TVectSymbol path;
  TVectManager::Create_TVectSymbol(path, "path", stPolyLine, 0);
  for (TFPoint pt : {TFPoint{0, 0}, TFPoint{1, 0}, TFPoint{1, 1}})
    TM2dManager::Add_VecPointList(path.PointList().Points, pt.X, pt.Y);
  const int32_t pl = b.AddSymbol(path);
  b.Add(circle, ShapeAt(1, 1));
  b.Add(square, ShapeAt(2, 2));
  b.Add(d, ShapeAt(3, 3));
  b.Add(e, ShapeAt(4, 4));
  b.Add(pl, ShapeAt(5, 5));
  RoundTrip(src);
  const std::vector<TVectObject*> o = Objects(Layer());
  ASSERT_EQ(o.size(), 5u);

  // The ellipse: one ELLIPSE member with both radii.
  ExpectPoint(o[3]->Shape().oCXY, 4, 4, 1e-6);
  const TVectSymbol& el = SymbolOf(o[3]);
  ASSERT_EQ(el.Group().SymbolGrp.Count(), 1u);
  EXPECT_NEAR(el.Group().SymbolGrp.head()->Ellipse().ellipseRadX, 0.2, 1e-6);
  EXPECT_NEAR(el.Group().SymbolGrp.head()->Ellipse().ellipseRadY, 0.1, 1e-6);

  // The open path: an open poly-line through its three points.
  ExpectPoint(o[4]->Shape().oCXY, 5, 5, 1e-6);
  const TVectSymbol& pth = SymbolOf(o[4]);
  ASSERT_EQ(pth.Group().SymbolGrp.Count(), 1u);
  std::vector<TFPoint> pts;
  for (const TLineCurve& lc : pth.Group().SymbolGrp.head()->MixList().MixPoly)
    for (int32_t i = 0; i < lc.PolyLine().lPtNum; ++i)
      pts.push_back(lc.PolyLine().lPoints[static_cast<std::size_t>(i)]);
  ASSERT_EQ(pts.size(), 3u);
  ExpectPoint(pts[0], 0, 0, 1e-6);
  ExpectPoint(pts[1], 1, 0, 1e-6);
  ExpectPoint(pts[2], 1, 1, 1e-6);

  // The circle: a block holding one CIRCLE, inserted at the flash.
  ExpectPoint(o[0]->Shape().oCXY, 1, 1, 1e-6);
  const TVectSymbol& c = SymbolOf(o[0]);
  ASSERT_EQ(c.srSymbTp, stSymbolGroup);
  ASSERT_EQ(c.Group().SymbolGrp.Count(), 1u);
  EXPECT_NEAR(c.Group().SymbolGrp.head()->Ellipse().ellipseRadX, 0.05, 1e-6);

  // The square: one filled polygon (a SOLID) through its corners.
  ExpectPoint(o[1]->Shape().oCXY, 2, 2, 1e-6);
  const TVectSymbol& sq = SymbolOf(o[1]);
  ASSERT_EQ(sq.Group().SymbolGrp.Count(), 1u);
  ASSERT_EQ(sq.Group().SymbolGrp.head()->srSymbTp, stPolygon);
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (const TVecPoint& v : sq.Group().SymbolGrp.head()->PointList().Points) {
    const TFPoint& p = v.XY;
    minX = std::min(minX, p.X), maxX = std::max(maxX, p.X), minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
  }
  EXPECT_NEAR(minX, -0.1, 1e-6);
  EXPECT_NEAR(maxX, 0.1, 1e-6);
  EXPECT_NEAR(minY, -0.1, 1e-6);
  EXPECT_NEAR(maxY, 0.1, 1e-6);

  // The pad with a hole: its outline (the decoder gives the ring and its
  // hole as one keyhole outline) comes back with both circles drawn and no
  // point outside the ring between them.
  ExpectPoint(o[2]->Shape().oCXY, 3, 3, 1e-6);
  const TVectSymbol& dn = SymbolOf(o[2]);
  ASSERT_GE(dn.Group().SymbolGrp.Count(), 1u);
  int outer = 0, inner = 0, outside = 0;
  for (const TVectSymbol& ring : dn.Group().SymbolGrp)
    for (const TLineCurve& lc : ring.MixList().MixPoly)
      for (int32_t i = 0; i < lc.PolyLine().lPtNum; ++i) {
        const TFPoint& p = lc.PolyLine().lPoints[static_cast<std::size_t>(i)];
        const double rr = std::hypot(p.X, p.Y);
        outer += std::abs(rr - 0.2) < 1e-6 ? 1 : 0;
        inner += std::abs(rr - 0.1) < 1e-6 ? 1 : 0;
        outside += rr < 0.1 - 1e-6 || rr > 0.2 + 1e-6 ? 1 : 0;
      }
  EXPECT_GT(outer, 8);
  EXPECT_GT(inner, 8);
  EXPECT_EQ(outside, 0);
}

}  // namespace
