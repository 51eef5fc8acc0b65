// Features files whose records stand without the conventional comments
// before them ("#Feature symbol names", "#Layer features", ...), as Horizon
// EDA writes its jobs: every record is known by its own first field. The
// fixture job (tests/data/odb/records_without_section_comments, in mm,
// CR LF line ends but on "silk") holds three layers: "top" with "#Symbols"
// as its only comment (round, rectangle and oval symbols named with the unit
// letter " M", the user symbol "pill_pad", two attribute names; pads turned
// by orientation 8 with an angle and mirrored by 9, a line, a clockwise arc
// and a surface with a hole), "drills" (three round pads with an attribute)
// and "silk" without any comment (two lines and a full circle). The user
// symbol "pill_pad" (two round pads and a rectangle between them) has
// "#Symbols" only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "Bitmap.h"
#include "Format.h"
#include "OdbJobTestSupport.h"
#include "OdbSymbolTestSupport.h"
#include "ReaderTestSupport.h"
#include "VectGerberManager.h"
#include "VectOdbManager.h"
#include "WriterTestSupport.h"

namespace {

using odb_test::Mm;
using odb_test::MmPad;
using odb_test::MmPoint;
using odb_test::TPad;

const std::string FixtureJob = std::string(LUMITRA_TEST_DATA) + "/odb/records_without_section_comments";

// A surface contour: whether it is a hole and its points in order.
struct TContour {
  bool Hole = false;
  std::vector<TFPoint> Points;
};

// The points of an outline's items in order: a poly-line item's points, an
// arc item's end.
std::vector<TFPoint> PointsOf(const lumitra::TLineCurveList& aItems) {
  std::vector<TFPoint> points;
  for (const TLineCurve& item : aItems) {
    if (item.lLineType == ltArc) {
      points.push_back(item.Arc().lArcEXY);
      continue;
    }
    for (int32_t i = 0; i < item.PolyLine().lPtNum; ++i)
      points.push_back(item.PolyLine().lPoints[static_cast<std::size_t>(i)]);
  }
  return points;
}

std::vector<TContour> ContoursOf(const TVectSymbol& aSurface) {
  std::vector<TContour> contours;
  for (const TVectSymbol& c : aSurface.Group().SymbolGrp)
    contours.push_back({c.srIslandHole == ihHole, PointsOf(c.MixList().MixPoly)});
  return contours;
}

// One feature as read: its kind, the mode of its boolean layer, what draws
// it and where (a pad as TPad; a line or arc: its symbol's type and sizes in
// Pad, its start in Pad.At, its end, centre and sense), the name of a pad's
// user symbol or a text's text, a surface's contours, and the attributes by
// name and value.
struct TFeature {
  TVectObjectType Kind = otShape;
  TBooleanMode Mode = baOr;
  bool Surface = false;
  TPad Pad;
  TFPoint End, Centre;
  TRotateOrient Orient = oCCW;
  std::string Name;
  std::vector<TContour> Contours;
  std::vector<std::pair<std::string, int32_t>> Attributes;
};

// The name of attribute number aNo of the layer's table ("?" when the
// table has none of that number).
std::string AttributeName(const TVectLayer& aLayer, int32_t aNo) {
  for (const TAttributeName& a : aLayer.LyrAttributeNames)
    if (a.anSequence == aNo) return a.anName;
  return "?";
}

std::vector<TFeature> FeaturesOf(const TVectLayer& aLayer) {
  std::vector<TFeature> features;
  for (const TLayerBlock& b : aLayer.LyrBlocks)
    for (const TBooleanLayer& bl : b.lbBooleanLayers)
      for (const TVectObject& o : bl.BLyrObjects) {
        TFeature& f = features.emplace_back();
        f.Kind = o.ObjType;
        f.Mode = bl.BLyrBool;
        for (const TFeatureAttribute& a : o.objFeatureAttributes)
          f.Attributes.emplace_back(AttributeName(aLayer, a.faLyrAttrNamesIndex), a.faValueIndex);
        const TVectSymbol& s = reader_test::SymbolOf(aLayer, o);
        if (o.ObjType == otShape && s.srSymbTp == stIslandHoleSurface) {
          f.Surface = true;
          f.Contours = ContoursOf(s);
          continue;
        }
        if (o.ObjType == otShape) {
          f.Pad = odb_test::PadOf(aLayer, o);
          if (s.srSymbTp == stOutSymbolLayer || s.srSymbTp == stText) f.Name = s.srName.value_or("");
          continue;
        }
        f.Pad.Type = s.srSymbTp;
        f.Pad.Sizes = odb_test::NamedSizesOf(s);
        if (o.ObjType == otLine) {
          f.Pad.At = o.Line().oLineSXY;
          f.End = o.Line().oLineEXY;
        } else if (o.ObjType == otArc) {
          f.Pad.At = o.Arc().oArcStart;
          f.End = o.Arc().oArcEnd;
          f.Centre = o.Arc().oArcCXY;
          f.Orient = o.Arc().oArcOrient;
        }
      }
  return features;
}

void ExpectNearPoint(const TFPoint& aActual, const TFPoint& aExpected, double aTol, const char* aWhat) {
  EXPECT_NEAR(aActual.X, aExpected.X, aTol) << aWhat;
  EXPECT_NEAR(aActual.Y, aExpected.Y, aTol) << aWhat;
}

// The same contours, island or hole, point by point within aTol.
void ExpectSameContours(const std::vector<TContour>& aActual, const std::vector<TContour>& aExpected, double aTol) {
  ASSERT_EQ(aActual.size(), aExpected.size());
  for (std::size_t k = 0; k < aActual.size(); ++k) {
    SCOPED_TRACE(lumitra::Format("contour %zu", k));
    EXPECT_EQ(aActual[k].Hole, aExpected[k].Hole);
    ASSERT_EQ(aActual[k].Points.size(), aExpected[k].Points.size());
    for (std::size_t p = 0; p < aActual[k].Points.size(); ++p)
      ExpectNearPoint(aActual[k].Points[p], aExpected[k].Points[p], aTol, "contour point");
  }
}

// The area the contours cover: each island's less each hole's.
double CoveredArea(const std::vector<TContour>& aContours) {
  double area = 0.0;
  for (const TContour& c : aContours) {
    double twice = 0.0;
    for (std::size_t i = 0, j = c.Points.size() - 1; i < c.Points.size(); j = i++)
      twice += c.Points[j].X * c.Points[i].Y - c.Points[i].X * c.Points[j].Y;
    area += (c.Hole ? -0.5 : 0.5) * std::fabs(twice);
  }
  return area;
}

// Whether the contours cover the point: inside an odd number of them.
bool Covers(const std::vector<TContour>& aContours, const TFPoint& p) {
  int inside = 0;
  for (const TContour& c : aContours) inside += writer_test::InsideRing(p, c.Points) ? 1 : 0;
  return inside % 2 == 1;
}

// Two surfaces cover the same: the same area (edges moved by aTol move it
// by their length times that), and the same points of a grid over them but
// those within reach of an edge of either. A surface may be given by other
// contours (a hole joined to its island by a cut).
void ExpectSameCover(const std::vector<TContour>& aActual, const std::vector<TContour>& aExpected, double aTol) {
  double perimeter = 0.0;
  for (const TContour& c : aExpected)
    for (std::size_t i = 0; i + 1 < c.Points.size(); ++i)
      perimeter += std::hypot(c.Points[i + 1].X - c.Points[i].X, c.Points[i + 1].Y - c.Points[i].Y);
  EXPECT_NEAR(CoveredArea(aActual), CoveredArea(aExpected), perimeter * aTol + 1e-12);
  TFPoint lo{1e9, 1e9}, hi{-1e9, -1e9};
  std::vector<std::vector<TFPoint>> edges;
  for (const std::vector<TContour>* set : {&aActual, &aExpected})
    for (const TContour& c : *set) {
      edges.push_back(c.Points);
      for (const TFPoint& p : c.Points) {
        lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y)};
        hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y)};
      }
    }
  ASSERT_LT(lo.X, hi.X);
  constexpr int Steps = 60;
  const double reach = 2.0 * aTol + (hi.X - lo.X) / Steps / 10.0;
  int covered = 0;
  for (int i = 0; i < Steps; ++i)
    for (int k = 0; k < Steps; ++k) {
      const TFPoint p{lo.X + (i + 0.5) * (hi.X - lo.X) / Steps, lo.Y + (k + 0.5) * (hi.Y - lo.Y) / Steps};
      if (std::any_of(edges.begin(), edges.end(),
                      [&](const std::vector<TFPoint>& e) { return writer_test::PathDistance(p, e) <= reach; }))
        continue;
      const bool expected = Covers(aExpected, p);
      covered += expected ? 1 : 0;
      EXPECT_EQ(Covers(aActual, p), expected) << lumitra::Format("at (%.5f %.5f)", p.X, p.Y);
    }
  EXPECT_GT(covered, 0) << "a surface that covers nothing";
}

// Lengths and places within aTol inch, everything else the same; surfaces
// by what they cover.
void ExpectSameFeatures(const std::vector<TFeature>& aActual, const std::vector<TFeature>& aExpected, double aTol) {
  ASSERT_EQ(aActual.size(), aExpected.size());
  for (std::size_t i = 0; i < aActual.size(); ++i) {
    const TFeature& a = aActual[i];
    const TFeature& e = aExpected[i];
    SCOPED_TRACE(lumitra::Format("feature %zu", i));
    EXPECT_EQ(a.Kind, e.Kind);
    EXPECT_EQ(a.Mode, e.Mode);
    EXPECT_EQ(a.Attributes, e.Attributes);
    ASSERT_EQ(a.Surface, e.Surface);
    if (a.Surface) {
      ExpectSameCover(a.Contours, e.Contours, aTol);
      continue;
    }
    odb_test::ExpectSamePad(a.Pad, e.Pad, aTol, "");
    EXPECT_EQ(a.Name, e.Name);
    if (a.Kind == otShape) continue;
    ExpectNearPoint(a.End, e.End, aTol, "end");
    if (a.Kind != otArc) continue;
    ExpectNearPoint(a.Centre, e.Centre, aTol, "centre");
    EXPECT_EQ(a.Orient, e.Orient);
  }
}

// ---------------------------------------------------------------- what the fixture holds (mm)

TFeature PadFeature(TPad aPad, std::vector<std::pair<std::string, int32_t>> aAttributes = {}, bool aMirror = false) {
  TFeature f;
  f.Pad = std::move(aPad);
  f.Pad.Mirror = aMirror;
  f.Attributes = std::move(aAttributes);
  return f;
}

TFeature Stroke(TVectObjectType aKind, double aWidthMm, TFPoint aStartMm, TFPoint aEndMm, TFPoint aCentreMm = {},
                TRotateOrient aOrient = oCCW) {
  TFeature f;
  f.Kind = aKind;
  f.Pad = MmPad(stEllipse, {aWidthMm, aWidthMm}, TCorners{}, aStartMm.X, aStartMm.Y);
  f.End = MmPoint(aEndMm.X, aEndMm.Y);
  f.Centre = MmPoint(aCentreMm.X, aCentreMm.Y);
  f.Orient = aOrient;
  return f;
}

// A contour through the corners (mm), closed on its first.
TContour MmRing(bool aHole, std::initializer_list<TFPoint> aCornersMm) {
  TContour c;
  c.Hole = aHole;
  for (const TFPoint& p : aCornersMm) c.Points.push_back(MmPoint(p.X, p.Y));
  c.Points.push_back(c.Points.front());
  return c;
}

const std::vector<TFeature>& ExpectedTop() {
  static const std::vector<TFeature> features = [] {
    const std::vector<std::pair<std::string, int32_t>> smdPad = {{".smd", 0}, {".pad_usage", -1}};
    std::vector<TFeature> f = {
        // P 5 5 2 P 0 8 0.0 ;0=0,1 (rect1000x600 M)
        PadFeature(MmPad(stRect, {1.0, 0.6}, TCorners{}, 5, 5), smdPad),
        // P 8 5 2 P 0 8 30.0 ;0=0,1: 30 degrees clockwise
        PadFeature(MmPad(stRect, {1.0, 0.6}, TCorners{}, 8, 5, 330.0), smdPad),
        // P 11 5 4 P 0 9 90.0 ;0 (oval1200x500 M): mirrored, 90 degrees clockwise
        PadFeature(MmPad(stOval, {1.2, 0.5}, TCorners{}, 11, 5, 270.0), {{".smd", -1}}, true),
        // P 14 5 3 P 0 8 45.0 (pill_pad)
        PadFeature(MmPad(stOutSymbolLayer, {}, TCorners{}, 14, 5, 315.0)),
        // L 5 5 8 5 1 P 0 (r150 M)
        Stroke(otLine, 0.15, {5, 5}, {8, 5}),
        // A 11 8 14 8 12.5 8 0 P 0 Y (r300 M)
        Stroke(otArc, 0.3, {11, 8}, {14, 8}, {12.5, 8}, oCW),
    };
    f[3].Name = "pill_pad";
    TFeature surface;
    surface.Surface = true;
    surface.Contours = {MmRing(false, {{18, 2}, {26, 2}, {26, 9}, {18, 9}}),
                        MmRing(true, {{21, 4}, {21, 6}, {23, 6}, {23, 4}})};
    f.push_back(surface);
    return f;
  }();
  return features;
}

const std::vector<TFeature>& ExpectedDrills() {
  static const std::vector<TFeature> features = {
      PadFeature(MmPad(stEllipse, {0.3, 0.3}, TCorners{}, 5, 12), {{".drill", 2}}),
      PadFeature(MmPad(stEllipse, {0.3, 0.3}, TCorners{}, 7, 12), {{".drill", 2}}),
      PadFeature(MmPad(stEllipse, {0.8, 0.8}, TCorners{}, 10, 12), {{".drill", 0}}),
  };
  return features;
}

const std::vector<TFeature>& ExpectedSilk() {
  static const std::vector<TFeature> features = {
      Stroke(otLine, 0.12, {2, 15}, {12, 15}),
      Stroke(otLine, 0.12, {12, 15}, {12, 18}),
      // Start and end meet: the full circle about (17, 16.5).
      Stroke(otArc, 0.12, {16, 16.5}, {16, 16.5}, {17, 16.5}, oCCW),
  };
  return features;
}

// The user symbol's pads in its own coordinates.
const std::vector<TPad>& ExpectedPillPad() {
  static const std::vector<TPad> pads = {
      MmPad(stEllipse, {0.4, 0.4}, TCorners{}, 0, -0.4),
      MmPad(stEllipse, {0.4, 0.4}, TCorners{}, 0, 0.4),
      MmPad(stRect, {0.4, 0.8}, TCorners{}, 0, 0),
  };
  return pads;
}

struct TLayerCase {
  const char* Name;
  const std::vector<TFeature>& (*Expected)();
};
const TLayerCase Layers[] = {{"top", ExpectedTop}, {"drills", ExpectedDrills}, {"silk", ExpectedSilk}};

class OdbRecordsWithoutCommentsTest : public odb_test::TOdbJobTest {
 protected:
  // The layer of that name in step 0 (the first when there is none, and
  // LayerIndex has failed the test).
  static const TVectLayer& Layer(const TVectCam& aCam, const std::string& aName) {
    const int32_t l = LayerIndex(aCam, aName);
    return aCam.CamSteps.at(0).StepLayers.at(static_cast<std::size_t>(std::max(l, 0)));
  }
  // The user-symbol layer of that name; fails the test when there is none.
  static const TVectLayer* SymbolLayer(const TVectCam& aCam, const std::string& aName) {
    for (const TVectLayer& l : aCam.CamSymbolLayers)
      if (l.LyrName == aName) return &l;
    ADD_FAILURE() << "no user symbol " << aName;
    return nullptr;
  }
};

// ---------------------------------------------------------------- the fixture read

TEST_F(OdbRecordsWithoutCommentsTest, EveryLayerOfTheFixtureReadsItsRecords) {
  TVectCam cam = LoadWholeJob(FixtureJob);
  EXPECT_FALSE(Refused()) << ::testing::PrintToString(Log);
  EXPECT_FALSE(LogHolds("no feature was read")) << ::testing::PrintToString(Log);

  // The matrix, step header and profile (CR LF, "UNITS=MM", "#Symbols").
  const TVectStep& step = cam.CamSteps[0];
  EXPECT_EQ(step.StepName, "pcb");
  struct TLayerHeader {
    const char* Name;
    TOdbLayerType Type;
  };
  const TLayerHeader headers[] = {{"top", ltSIGNAL}, {"drills", ltDRILL}, {"silk", ltSILK_SCREEN}};
  ASSERT_EQ(step.StepLayers.size(), std::size(headers));
  for (std::size_t l = 0; l < std::size(headers); ++l) {
    SCOPED_TRACE(headers[l].Name);
    EXPECT_EQ(step.StepLayers[l].LyrName, headers[l].Name);
    EXPECT_EQ(step.StepLayers[l].LyrOdbLayerInfo.ifType, headers[l].Type);
    EXPECT_EQ(step.StepLayers[l].LyrOdbLayerInfo.ifContext, lcBoard);
    EXPECT_EQ(step.StepLayers[l].LyrPolarity, poPositive);
  }
  ExpectNearPoint(step.StepDatumnXY, {0, 0}, 1e-9, "datum");
  ASSERT_EQ(step.StepProfileContours.size(), 1u);
  EXPECT_FALSE(step.StepProfileContours[0].pcHole);
  const std::vector<TFPoint> outline = PointsOf(step.StepProfile);
  const std::vector<TFPoint> board = MmRing(false, {{0, 0}, {30, 0}, {30, 20}, {0, 20}}).Points;
  ASSERT_EQ(outline.size(), board.size());
  for (std::size_t i = 0; i < board.size(); ++i) ExpectNearPoint(outline[i], board[i], 1e-9, "profile point");

  for (const TLayerCase& c : Layers) {
    SCOPED_TRACE(c.Name);
    ExpectSameFeatures(FeaturesOf(Layer(cam, c.Name)), c.Expected(), 1e-9);
  }
  // The surface as its records give it: the island, then the hole.
  const std::vector<TFeature> topFeatures = FeaturesOf(Layer(cam, "top"));
  ASSERT_EQ(topFeatures.size(), ExpectedTop().size());
  ExpectSameContours(topFeatures.back().Contours, ExpectedTop().back().Contours, 1e-9);

  // The attribute numbers as the files give them.
  const auto names = [](const TVectLayer& aLayer) {
    std::vector<std::pair<int32_t, std::string>> out;
    for (const TAttributeName& a : aLayer.LyrAttributeNames) out.emplace_back(a.anSequence, a.anName);
    return out;
  };
  using TNames = std::vector<std::pair<int32_t, std::string>>;
  EXPECT_EQ(names(Layer(cam, "top")), (TNames{{0, ".smd"}, {1, ".pad_usage"}}));
  EXPECT_EQ(names(Layer(cam, "drills")), (TNames{{0, ".drill"}}));
  EXPECT_TRUE(names(Layer(cam, "silk")).empty());

  // The user-symbol pad is linked to the symbol's layer, which holds its
  // three pads.
  const TVectLayer& top = Layer(cam, "top");
  const TVectObject* pill = reader_test::Objects(top).at(3);
  const TVectSymbol& s = reader_test::SymbolOf(top, *pill);
  ASSERT_EQ(s.srSymbTp, stOutSymbolLayer);
  const int32_t linked = s.OutSymbolLayer().OutSymbolLayerIndex;
  ASSERT_GE(linked, 0) << "the user symbol is not linked";
  ASSERT_LT(static_cast<std::size_t>(linked), cam.CamSymbolLayers.size());
  const TVectLayer& symbol = cam.CamSymbolLayers[static_cast<std::size_t>(linked)];
  EXPECT_EQ(symbol.LyrName, "pill_pad");
  const std::vector<TPad> pads = odb_test::PadsOf(symbol);
  ASSERT_EQ(pads.size(), ExpectedPillPad().size());
  for (std::size_t i = 0; i < pads.size(); ++i)
    odb_test::ExpectSamePad(pads[i], ExpectedPillPad()[i], 1e-9, lumitra::Format("pill_pad pad %zu", i));
}

// ---------------------------------------------------------------- their RS-274X

// A point (mm) aDx, aDy from the centre (aCx, aCy), the offset turned
// clockwise by aCwDeg, as a pad turned so carries its own points.
TFPoint Turned(double aCx, double aCy, double aCwDeg, double aDx, double aDy) {
  const double a = aCwDeg * std::numbers::pi / 180.0;
  return {aCx + aDx * std::cos(a) + aDy * std::sin(a), aCy - aDx * std::sin(a) + aDy * std::cos(a)};
}

struct TDrawnLayer {
  const char* Name;
  writer_test::TGerbvWindow Window;
  std::vector<writer_test::TInkProbe> Probes;  // places in mm
};

// Each layer's window and probes. 2000 dots per inch: a pixel is 0.0127 mm,
// every probe stands at least four pixels from the edges it tells apart.
std::vector<TDrawnLayer> DrawnLayers() {
  constexpr int Dpi = 2000;
  // The arc: radius 1.5 mm about (12.5, 8), clockwise from (11, 8) over
  // the top to (14, 8).
  const double r45 = 1.5 * std::sqrt(0.5);
  return {
      {"top",
       {Mm(3), Mm(1), Mm(25), Mm(10), Dpi},
       {
           // rect1000x600 at (5, 5), unturned.
           {"rect: near its corner", Turned(5, 5, 0, 0.45, 0.25), true},
           {"rect: above it", {5, 5.36}, false},
           {"rect: left of it", {4.44, 5.2}, false},
           // rect1000x600 at (8, 5), 30 degrees clockwise.
           {"turned rect: near its upper right corner", Turned(8, 5, 30, 0.45, 0.25), true},
           {"turned rect: near its lower left corner", Turned(8, 5, 30, -0.45, -0.25), true},
           {"turned rect: where its corner stood unturned", {8.45, 5.25}, false},
           {"turned rect: where its other corner stood unturned", {7.55, 4.75}, false},
           // oval1200x500 at (11, 5), mirrored and 90 degrees clockwise:
           // standing upright.
           {"oval: its upper end", Turned(11, 5, 90, -0.5, 0), true},
           {"oval: its lower end", Turned(11, 5, 90, 0.5, 0), true},
           {"oval: where its end stood unturned", {11.5, 5}, false},
           // pill_pad at (14, 5), 45 degrees clockwise: two round ends of
           // 0.4 mm at 0.4 mm from its middle and the 0.4 x 0.8 mm rect.
           {"pill_pad: its middle", {14, 5}, true},
           {"pill_pad: its upper round end", Turned(14, 5, 45, 0, 0.4), true},
           {"pill_pad: the tip of its upper end", Turned(14, 5, 45, 0, 0.55), true},
           {"pill_pad: its lower round end", Turned(14, 5, 45, 0, -0.4), true},
           {"pill_pad: beside its middle", Turned(14, 5, 45, 0.33, 0), false},
           {"pill_pad: beyond its upper end", Turned(14, 5, 45, 0, 0.7), false},
           {"pill_pad: where its end stood unturned", {14, 5.45}, false},
           // The line of 0.15 mm from (5, 5) to (8, 5).
           {"line: its middle", {6.5, 5}, true},
           {"line: beside it", {6.5, 5.15}, false},
           // The arc of 0.3 mm.
           {"arc: its top", {12.5, 9.5}, true},
           {"arc: at 135 degrees", {12.5 - r45, 8 + r45}, true},
           {"arc: at 45 degrees", {12.5 + r45, 8 + r45}, true},
           {"arc: its centre", {12.5, 8}, false},
           {"arc: below, where it would run counter-clockwise", {12.5, 6.5}, false},
           // The surface 18..26 x 2..9 with the hole 21..23 x 4..6.
           {"surface: near its lower left corner", {18.3, 2.3}, true},
           {"surface: near its upper right corner", {25.7, 8.7}, true},
           {"surface: left of its hole", {20, 5}, true},
           {"surface: above its hole", {22, 7}, true},
           {"surface: its hole", {22, 5}, false},
           {"surface: its hole near a corner", {21.3, 5.7}, false},
           // Clear of every feature.
           {"clear: between the pads and the surface", {16, 3}, false},
           {"clear: above the pads", {5, 9}, false},
           {"clear: right of the surface", {27, 5}, false},
       }},
      {"drills",
       {Mm(3), Mm(10), Mm(9), Mm(4), Dpi},
       {
           {"r300 at (5, 12)", {5, 12}, true},
           {"r300 at (7, 12)", {7, 12}, true},
           {"r800 at (10, 12)", {10, 12}, true},
           {"r800: near its right edge", {10.35, 12}, true},
           {"r800: near its bottom edge", {10, 11.65}, true},
           {"r300 at (7, 12): beside it", {7.25, 12}, false},
           {"r300 at (5, 12): above it", {5, 12.25}, false},
           {"r800: beside it", {10.5, 12}, false},
           {"clear: between the pads", {6, 12}, false},
           {"clear: left of the r800", {8.5, 12}, false},
       }},
      {"silk",
       {Mm(1), Mm(13), Mm(18), Mm(6), Dpi},
       {
           {"first line: its middle", {7, 15}, true},
           {"first line: near its start", {2.2, 15}, true},
           {"second line: its middle", {12, 16.5}, true},
           {"second line: near its end", {12, 17.8}, true},
           {"circle: its top", {17, 17.5}, true},
           {"circle: its right", {18, 16.5}, true},
           {"circle: its bottom", {17, 15.5}, true},
           {"circle: where it starts and ends", {16, 16.5}, true},
           {"circle: its centre", {17, 16.5}, false},
           {"circle: inside it", {17, 16.9}, false},
           {"first line: beside it", {7, 15.2}, false},
           {"second line: beside it", {12.2, 16.5}, false},
           {"clear: between the lines and the circle", {14, 16.5}, false},
           {"clear: above the first line", {5, 17}, false},
       }},
  };
}

// Each layer written by each RS-274X writer and drawn by gerbv is the
// layer's features: ink inside each pad (turned as placed; the user symbol
// as its three pads), on the line and the arc and inside the surface; none
// in the surface's hole and clear of every feature.
TEST_F(OdbRecordsWithoutCommentsTest, BothGerberWritersDrawEveryLayerAsItsFeatures) {
  TVectCam cam = LoadWholeJob(FixtureJob);

  for (const TGerberWriter& w : GerberWriters(cam)) {
    for (const TDrawnLayer& d : DrawnLayers()) {
      SCOPED_TRACE(std::string(w.Name) + ", " + d.Name);
      const int32_t l = LayerIndex(cam, d.Name);
      ASSERT_GE(l, 0);
      writer_test::TTempFolder out;
      const std::string gbx = out.File(std::string(d.Name) + ".gbx");
      ASSERT_TRUE(w.Write(gbx, l));
      TBitmap bmp;
      const writer_test::TGerbvWindow& win = d.Window;
      ASSERT_TRUE(writer_test::RenderWithGerbv(gbx, out, win.W, win.H, win.Dpi, bmp, win.X, win.Y));
      for (const writer_test::TInkProbe& p : d.Probes)
        EXPECT_EQ(writer_test::InkNear(bmp, win, MmPoint(p.At.X, p.At.Y), 0), p.Ink) << p.What;
    }
  }
}

// ---------------------------------------------------------------- written back as ODB++

// The job written as ODB++ (with the conventional comments) and read again
// gives the features read from the fixture, to the tenth of a mil of the
// symbol names and the four decimals of the records.
TEST_F(OdbRecordsWithoutCommentsTest, TheJobWrittenBackAsOdbReadsAsTheFixture) {
  TVectCam cam = LoadWholeJob(FixtureJob);
  const std::string job = Tmp.File("written");
  ASSERT_TRUE(odb->SaveOdbData(job, cam, true, nullptr, nullptr));
  Log.clear();
  TVectCam back = LoadWholeJob(job);
  EXPECT_FALSE(Refused()) << ::testing::PrintToString(Log);
  ASSERT_EQ(back.CamSteps[0].StepLayers.size(), 3u);

  constexpr double Tol = 0.00005 + 1e-9;
  for (const TLayerCase& c : Layers) {
    SCOPED_TRACE(c.Name);
    const std::vector<TFeature> read = FeaturesOf(Layer(cam, c.Name));
    ASSERT_EQ(read.size(), c.Expected().size());
    ExpectSameFeatures(FeaturesOf(Layer(back, c.Name)), read, Tol);
  }
  const TVectLayer* symbol = SymbolLayer(cam, "pill_pad");
  const TVectLayer* again = SymbolLayer(back, "pill_pad");
  ASSERT_TRUE(symbol && again);
  const std::vector<TPad> pads = odb_test::PadsOf(*symbol);
  const std::vector<TPad> padsAgain = odb_test::PadsOf(*again);
  ASSERT_EQ(pads.size(), ExpectedPillPad().size());
  ASSERT_EQ(padsAgain.size(), pads.size());
  for (std::size_t i = 0; i < pads.size(); ++i)
    odb_test::ExpectSamePad(padsAgain[i], pads[i], Tol, lumitra::Format("pill_pad pad %zu", i));
}

// ---------------------------------------------------------------- records known by their marks

// The same records under the conventional comments, under none, under
// "#Symbols" only and under comments that would put them in the wrong
// place, in the units forms the files use: the same objects, symbols and
// attributes, and no word of a file that read nothing.
TEST_F(OdbRecordsWithoutCommentsTest, RecordsReadTheSameWhateverCommentsStandAroundThem) {
  const std::string symbols = "$0 r1000\n$2 rect2000x1000 M\n";
  const std::string names = "@0 .smd\n@1 .string\n";
  const std::string texts = "&0 hello\n";
  const std::string features =
      "P 1 1 0 P 0 0;0\nP 2 1 2 N 0 8 30;1=0\nL 0 0 1 1 0 P 0\n"
      "T 0.5 0.5 standard P 0 0.1 0.1 1.0 'A;B' 1;1=0\n"
      "S P 0;0\nOB 0 0 I\nOS 3 0\nOS 3 3\nOS 0 0\nOE\nSE\n";
  const auto crlf = [](std::string s) {
    for (std::size_t at = s.find('\n'); at != std::string::npos; at = s.find('\n', at + 2)) s.insert(at, "\r");
    return s;
  };
  struct TCase {
    const char* What;
    std::string Text;
  };
  const TCase cases[] = {
      {"the conventional comments",
       "#\n#Units\n#\n#U MM\n\n#\n#Num Features\n#\nF 5\n\n#\n#Feature symbol names\n#\n" + symbols +
           "\n#\n#Feature attribute names\n#\n" + names + "\n#\n#Feature attribute text strings\n#\n" + texts +
           "\n#\n#Layer features\n#\n" + features},
      {"no comment", "UNITS=MM\n" + symbols + names + texts + features},
      {"no comment, CR LF line ends", crlf("U MM\n" + symbols + names + texts + features)},
      {"\"#Symbols\" only", "UNITS=MM\n#Symbols\n" + symbols + names + texts + features},
      {"an ID and counts between the records", "UNITS=MM\nID=7\nF 5\n" + symbols + "F 2\n" + names + texts +
                                                   "ID=8\n" + features},
      {"misleading comments",
       "UNITS=MM\n#Layer features\n" + symbols + "# symbols and units\n" + names + "#Units\n" + texts +
           "#Feature symbol names\n" + features},
      {"the tables in another order, under the wrong comments",
       "UNITS=MM\n#Feature attribute text strings\n" + symbols + "#Feature attribute names\n" + texts +
           "#Feature symbol names\n" + names + "#Units\n" + features},
  };

  struct TRead {
    std::vector<TFeature> Features;
    std::vector<std::pair<std::string, int32_t>> Symbols;  // name and number
    std::vector<std::pair<int32_t, std::string>> Names, Texts;
  };
  const auto read = [&](const std::string& aText) {
    TVectLayer layer;
    EXPECT_TRUE(odb->ReadOdbFeaturesFile(Tmp.Write("features", aText), "lyr", nullptr, layer));
    TRead r;
    r.Features = FeaturesOf(layer);
    for (const TVectSymbol& s : layer.LyrVectSymbols) r.Symbols.emplace_back(s.srName.value_or(""), s.Dummy);
    for (const TAttributeName& a : layer.LyrAttributeNames) r.Names.emplace_back(a.anSequence, a.anName);
    for (const TAttributeText& t : layer.LyrAttributeTexts) r.Texts.emplace_back(t.atSequence, t.atText);
    return r;
  };

  const TRead conventional = read(cases[0].Text);
  // What the records say (mm), so that the cases below are held to it.
  ASSERT_EQ(conventional.Features.size(), 5u);
  const std::vector<TVectObjectType> kinds = {otShape, otShape, otLine, otShape, otShape};
  for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(conventional.Features[i].Kind, kinds[i]) << i;
  odb_test::ExpectSamePad(conventional.Features[0].Pad, MmPad(stEllipse, {1.0, 1.0}, TCorners{}, 1, 1), 1e-9, "r1000");
  odb_test::ExpectSamePad(conventional.Features[1].Pad, MmPad(stRect, {2.0, 1.0}, TCorners{}, 2, 1, 330.0), 1e-9,
                          "rect2000x1000 M");
  EXPECT_EQ(conventional.Features[1].Mode, baNot);
  EXPECT_EQ(conventional.Features[0].Attributes, (std::vector<std::pair<std::string, int32_t>>{{".smd", -1}}));
  EXPECT_EQ(conventional.Features[1].Attributes, (std::vector<std::pair<std::string, int32_t>>{{".string", 0}}));
  EXPECT_TRUE(conventional.Features[4].Surface);
  EXPECT_EQ(conventional.Symbols, (std::vector<std::pair<std::string, int32_t>>{
                                      {"r1000", 0}, {"rect2000x1000", 2}, {"A;B", 3}, {"Surface", 4}}));
  EXPECT_EQ(conventional.Names, (std::vector<std::pair<int32_t, std::string>>{{0, ".smd"}, {1, ".string"}}));
  EXPECT_EQ(conventional.Texts, (std::vector<std::pair<int32_t, std::string>>{{0, "hello"}}));

  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Log.clear();
    const TRead r = read(c.Text);
    ExpectSameFeatures(r.Features, conventional.Features, 0.0);
    if (r.Features.size() == conventional.Features.size())
      ExpectSameContours(r.Features[4].Contours, conventional.Features[4].Contours, 0.0);
    EXPECT_EQ(r.Symbols, conventional.Symbols);
    EXPECT_EQ(r.Names, conventional.Names);
    EXPECT_EQ(r.Texts, conventional.Texts);
    EXPECT_FALSE(Refused()) << ::testing::PrintToString(Log);
    EXPECT_FALSE(LogHolds("no feature was read")) << ::testing::PrintToString(Log);
  }
}

// A file whose records give no object says so with its name and the count
// of its record lines; a file of no record says nothing.
TEST_F(OdbRecordsWithoutCommentsTest, AFileWhoseRecordsGiveNoObjectIsLogged) {
  struct TCase {
    const char* What;
    const char* Text;
    int RecordLines;  // 0: nothing to be logged
  };
  const TCase cases[] = {
      {"a pad on an undeclared symbol", "$0 r10\nP 0 0 3 P 0 0\n", 2},
      {"lower-case pads only", "#Feature symbol names\n$0 r10\n#Layer features\np 0 0 0 P 0 0\np 1 1 0 P 0 0\n", 3},
      {"tables without features", "UNITS=MM\n$0 r10\n@0 .smd\n&0 text\n", 3},
      {"a surface without its end", "S P 0\nOB 0 0 I\nOS 1 0\nOS 1 1\nOE\n", 5},
      {"comments, counts and units only", "#\n#Feature symbol names\n#\n#Layer features\n#\nF 0\nID=3\nUNITS=MM\n", 0},
      {"an empty file", "", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Log.clear();
    TVectLayer layer;
    const std::string fn = Tmp.Write("features", c.Text);
    EXPECT_FALSE(odb->ReadOdbFeaturesFile(fn, "lyr", nullptr, layer));
    EXPECT_TRUE(reader_test::Objects(layer).empty());
    const std::string line =
        lumitra::Format("   Feature File [ %s ] holds %d record lines but no feature was read.", fn.c_str(),
                        c.RecordLines);
    if (c.RecordLines > 0) {
      EXPECT_EQ(std::count(Log.begin(), Log.end(), line), 1) << ::testing::PrintToString(Log);
    } else {
      EXPECT_FALSE(LogHolds("no feature was read")) << ::testing::PrintToString(Log);
    }
  }
}

}  // namespace
