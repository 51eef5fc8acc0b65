// An independent reader agrees with the writer: written files are drawn by
// gerbv at a known resolution and compared pixel by pixel with the picture
// the model itself describes (every object's decoded outline, placed as the
// job places it, painted dark or clear in object order). Pixels within one
// and a half pixels of an outline are left out of the comparison, so the
// two rasterisers' different edge rules do not count.
//
// gerbv reports trouble on its error stream but exits with 0 all the same,
// so the test reads what it printed and checks that the picture exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Format.h"
#include "WriterTestSupport.h"
#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dShapeDecoder.h"
#include "M2dStepRepeater.h"
#include "PictureFormats.h"
#include "Process.h"
#include "VectGerberManager.h"
#include "VectManager.h"
#include "VectGVariable.h"
#include "VectShapeDecoder.h"

namespace {

using namespace writer_test;

constexpr int Dpi = 100;

// One painted shape of the expectation: rings filled by the even-odd rule,
// dark or clear.
struct TPaint {
  std::vector<std::vector<TFPoint>> Rings;
  bool Clear = false;
};

// The world picture of a window [0, W] x [0, H] inch, one flag per pixel,
// rows from the top.
struct TPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Dark;
  std::vector<uint8_t> Edge;  // near an outline: not compared
};

bool InsideEvenOdd(const TPaint& paint, double x, double y) {
  bool inside = false;
  for (const auto& ring : paint.Rings) {
    const std::size_t n = ring.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
      const TFPoint& a = ring[i];
      const TFPoint& b = ring[j];
      if ((a.Y > y) != (b.Y > y) && x < (b.X - a.X) * (y - a.Y) / (b.Y - a.Y) + a.X) inside = !inside;
    }
  }
  return inside;
}

double SegmentDistance(const TFPoint& p, const TFPoint& a, const TFPoint& b) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
}

TPicture Paint(const std::vector<TPaint>& paints, double wInch, double hInch) {
  TPicture pic;
  pic.Width = static_cast<int>(std::lround(wInch * Dpi));
  pic.Height = static_cast<int>(std::lround(hInch * Dpi));
  pic.Dark.assign(static_cast<std::size_t>(pic.Width * pic.Height), 0);
  pic.Edge.assign(pic.Dark.size(), 0);
  const double edge = 1.5 / Dpi;
  // Each paint's box widened by the edge band: pixels outside it are
  // neither inside nor near the paint.
  std::vector<TFRect> boxes;
  for (const TPaint& paint : paints) {
    TFRect b{1e300, -1e300, -1e300, 1e300};
    for (const auto& ring : paint.Rings)
      for (const TFPoint& q : ring) {
        b.Left = std::min(b.Left, q.X - edge);
        b.Right = std::max(b.Right, q.X + edge);
        b.Bottom = std::min(b.Bottom, q.Y - edge);
        b.Top = std::max(b.Top, q.Y + edge);
      }
    boxes.push_back(b);
  }
  for (int row = 0; row < pic.Height; ++row)
    for (int col = 0; col < pic.Width; ++col) {
      const TFPoint p{(col + 0.5) / Dpi, hInch - (row + 0.5) / Dpi};
      const std::size_t at = static_cast<std::size_t>(row * pic.Width + col);
      for (std::size_t k = 0; k < paints.size(); ++k) {
        const TPaint& paint = paints[k];
        if (p.X < boxes[k].Left || p.X > boxes[k].Right || p.Y < boxes[k].Bottom || p.Y > boxes[k].Top) continue;
        if (InsideEvenOdd(paint, p.X, p.Y)) pic.Dark[at] = paint.Clear ? 0 : 1;
        for (const auto& ring : paint.Rings)
          for (std::size_t i = 0; i < ring.size() && !pic.Edge[at]; ++i)
            if (SegmentDistance(p, ring[i], ring[(i + 1) % ring.size()]) < edge) pic.Edge[at] = 1;
      }
    }
  return pic;
}

TFPoint Apply(const TStepRepeat* p, const TFPoint& xy) {
  return p ? TM2dStepRepeater::GetStepRepeatXY1(xy, *p) : xy;
}

// The model's picture of one layer: objects in order, each placed by its
// own placement (shapes turn about their centre), then by the block copy
// and the outer placement.
void AddLayerPaints(TVectLayer& layer, const std::vector<const TStepRepeat*>& outer, std::vector<TPaint>& paints) {
  lumitra::TServiceRef<TM2dShapeDecoder> shape;
  shape->SetDataUnit(layer.LyrDataUnit);
  for (TLayerBlock& block : layer.LyrBlocks) {
    std::vector<TStepRepeat> copies;
    if (block.lbStepRepeats.empty()) copies.push_back(IdentityStepRepeat);
    for (const TStepRepeat& r : block.lbStepRepeats)
      for (int i = 0; i < std::max(r.srNX, 1); ++i)
        for (int j = 0; j < std::max(r.srNY, 1); ++j) {
          TStepRepeat c = r;
          c.srShiftXY = {r.srShiftXY.X + i * r.srDX, r.srShiftXY.Y + j * r.srDY};
          copies.push_back(c);
        }
    for (const TStepRepeat& copy : copies)
      for (TBooleanLayer& bl : block.lbBooleanLayers)
        for (TVectObject& obj : bl.BLyrObjects) {
          if (obj.objStates.Contains(ssDel)) continue;
          TVectSymbol& symb = layer.LyrVectSymbols[static_cast<std::size_t>(obj.objVectSymbId)];
          TPaint paint;
          paint.Clear = bl.BLyrBool == baNot;
          TConstFPoints& buf = SharedFPoints();
          std::vector<std::vector<TFPoint>> rings;
          TStepRepeat own = obj.objStepRepeat;
          switch (obj.ObjType) {
            case otShape: {
              TDynIslandHoles flags;
              TDynIntegers starts;
              int32_t n = 0;
              bool neg = false;
              ASSERT_TRUE(TVectShapeDecoder::TVectSymbolToPolygons_PolyLines(symb, layer.LyrDataUnit, buf, flags,
                                                                             starts, n, neg, false, true, nullptr,
                                                                             nullptr, nullptr, false, 0));
              for (std::size_t k = 0; k < starts.size(); ++k) {
                const int32_t a = std::abs(starts[k]);
                const int32_t e = k + 1 < starts.size() ? std::abs(starts[k + 1]) : n;
                std::vector<TFPoint> ring;
                for (int32_t i = a; i < e; ++i)
                  ring.push_back({buf[i].X + obj.Shape().oCXY.X, buf[i].Y + obj.Shape().oCXY.Y});
                rings.push_back(ring);
              }
              own.srDatumnXY = obj.Shape().oCXY;
              own.srShiftXY = {};
              break;
            }
            case otLine: {
              int32_t n = 0;
              const double w = 2 * symb.Ellipse().ellipseRadX;
              shape->RndLineToPolygon(obj.Line().oLineSXY.X, obj.Line().oLineSXY.Y, obj.Line().oLineEXY.X,
                                      obj.Line().oLineEXY.Y, w, buf, n);
              rings.emplace_back(buf.data(), buf.data() + n);
              own = IdentityStepRepeat;
              break;
            }
            case otArc: {
              int32_t n = 0;
              const double w = 2 * symb.Ellipse().ellipseRadX;
              shape->RndArcToPolygon(obj.Arc().oArcCXY, obj.Arc().oArcStart, obj.Arc().oArcEnd, obj.Arc().oArcOrient,
                                     w, buf, 0, n);
              rings.emplace_back(buf.data(), buf.data() + n);
              own = IdentityStepRepeat;
              break;
            }
          }
          for (auto& ring : rings) {
            for (TFPoint& p : ring) {
              p = TM2dStepRepeater::GetStepRepeatXY1(p, own);
              p = TM2dStepRepeater::GetStepRepeatXY1(p, copy);
              for (const TStepRepeat* o : outer) p = Apply(o, p);
            }
            paint.Rings.push_back(ring);
          }
          paints.push_back(std::move(paint));
        }
  }
}

// Pixels that differ outside the edge band, with a map of the first ones
// and, when aPartOf names the part of the scene a pixel belongs to, the
// count of differing pixels by part.
void ExpectSamePicture(const TBitmap& bmp, const TPicture& want, const std::string& what,
                       const std::function<std::string(int col, int row)>& aPartOf = nullptr) {
  ASSERT_EQ(bmp.Width(), want.Width) << what;
  ASSERT_EQ(bmp.Height(), want.Height) << what;
  int wrong = 0, darkPixels = 0;
  std::string where;
  std::map<std::string, int> wrongByPart;
  for (int row = 0; row < want.Height; ++row)
    for (int col = 0; col < want.Width; ++col) {
      const std::size_t at = static_cast<std::size_t>(row * want.Width + col);
      const TColor c = bmp.GetPixel(col, row);
      const bool dark = ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) > 3 * 128;
      darkPixels += dark ? 1 : 0;
      if (want.Edge[at] || dark == static_cast<bool>(want.Dark[at])) continue;
      if (++wrong <= 10) where += lumitra::Format(" (%d,%d)%s", col, row, dark ? "+" : "-");
      if (aPartOf) ++wrongByPart[aPartOf(col, row)];
    }
  std::string parts;
  for (const auto& [part, count] : wrongByPart) parts += lumitra::Format("\n  %s: %d", part.c_str(), count);
  EXPECT_EQ(wrong, 0) << what << ": pixels that differ (col,row; + drawn, - missing):" << where << parts;
  EXPECT_GT(darkPixels, 0) << what << ": nothing drawn";
}

class GerberRenderTest : public ::testing::Test {
 protected:
  lumitra::TServiceRef<TVectGerberManager> gerber;
  TTempFolder temp;

  void TearDown() override {
    gerber->SetOutputMacro(true);
    gerber->SetOnOutputLogInfo(nullptr);
    gerber->SetPolygonBooleanTransparentSymbols(true);
    gerber->SetOutputGroupedSymbosAsMacro(false);
  }

  void WriteAndCompare(TVectCam& cam, int step, bool childs, const std::vector<TPaint>& paints, double w, double h,
                       const std::string& what, const TValueUnit* unit = nullptr) {
    const std::string fn = temp.File("scene.gbx");
    ASSERT_TRUE(gerber->SaveGerber274X_TVectCam(fn, cam, step, 0, childs, unit)) << what;
    TBitmap bmp;
    if (!RenderWithGerbv(fn, temp, w, h, Dpi, bmp)) return;
    ExpectSamePicture(bmp, Paint(paints, w, h), what);
  }
};

TEST_F(GerberRenderTest, SquareWithHoleAndCircleInside) {
  TVectCam cam;
  BuildExampleLayer(cam);
  std::vector<TPaint> paints;
  AddLayerPaints(cam.CamSteps[0].StepLayers[0], {}, paints);
  // The expectation itself: dark ring of the square, clear hole, dark dot.
  const TPicture want = Paint(paints, 1.2, 1.2);
  auto darkAt = [&](double x, double y) {
    const int col = static_cast<int>(x * Dpi), row = static_cast<int>((1.2 - y) * Dpi);
    return want.Dark[static_cast<std::size_t>(row * want.Width + col)] != 0;
  };
  EXPECT_TRUE(darkAt(0.1, 0.1));
  EXPECT_FALSE(darkAt(0.3, 0.3));
  EXPECT_TRUE(darkAt(0.5, 0.5));
  EXPECT_FALSE(darkAt(1.1, 1.1));
  WriteAndCompare(cam, 0, false, paints, 1.2, 1.2, "example");
  const TValueUnit mm = uMM;
  WriteAndCompare(cam, 0, false, paints, 1.2, 1.2, "example in millimetres", &mm);
}

// A block repeated 3 x 2 by a step-and-repeat statement in its own step,
// and the same step placed turned in a panel, where the copies are expanded.
TEST_F(GerberRenderTest, StepAndRepeatBlockAndChildStep) {
  TVectCam cam;
  TVectLayer& board = NewLayer(cam, 0, "L0");
  TLayerBuilder b(board);
  const int32_t pad = b.AddSymbol(Square(0, 0, 0.2, 0.2));
  const int32_t dot = b.AddSymbol(Circle(0.05));
  b.Add(pad, ShapeAt(0, 0)).Add(dot, ShapeAt(0.1, 0.1), baNot);
  b.Block().lbStepRepeats.push_back(Placement(0.1, 0.1, 0, false, 3, 2, 0.4, 0.5));
  std::vector<TPaint> paints;
  AddLayerPaints(board, {}, paints);
  WriteAndCompare(cam, 0, false, paints, 1.5, 1.5, "step-and-repeat block");

  // The panel: an empty layer of its own and the board placed turned by 90
  // degrees about the origin and moved right.
  TVectLayer& panelLayer = NewLayer(cam, 1, "L0");
  (void)panelLayer;
  cam.CamSteps[0].StepName = "Board";
  const TStepRepeat turned = Placement(1.5, 0.05, 90);
  cam.CamSteps[1].StepChildSteps.push_back({"Board", "", {turned}});
  std::vector<TPaint> panel;
  AddLayerPaints(cam.CamSteps[0].StepLayers[0], {&turned}, panel);
  WriteAndCompare(cam, 1, true, panel, 1.6, 1.6, "child step placed turned");
}

// Standard apertures, macros and their variants, own apertures of lines and
// arcs, mixed and holed regions: all drawn where the model has them.
TEST_F(GerberRenderTest, AperturesMacrosAndRegions) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  const int32_t rect = b.AddSymbol(Rect(0.1, 0.05));
  const int32_t turnedRect = b.AddSymbol(Rect(0.1, 0.04, 20));
  TVectSymbol hex;
  TVectManager::Create_TVectSymbol(hex, "Hex", stNSidePolygon, 0);
  hex.NSide().npRad = 0.1;
  hex.NSide().npSideNum = 6;
  const int32_t hexId = b.AddSymbol(hex);
  TVectSymbol oval;
  TVectManager::Create_TVectSymbol(oval, "Oval", stOval, 0);
  oval.Ellipse().ellipseRadX = 0.12;
  oval.Ellipse().ellipseRadY = 0.05;
  const int32_t ovalId = b.AddSymbol(oval);
  TVectSymbol donut;
  TVectManager::Create_TVectSymbol(donut, "Donut", stRndDonut, 0);
  donut.Donut().donutOutRad = 0.1;
  donut.Donut().donutInnRad = 0.05;
  const int32_t donutId = b.AddSymbol(donut);
  TVectSymbol pen;
  TVectManager::Create_TVectSymbol(pen, "Pen", stEllipse, 0);
  pen.Ellipse().ellipseRadX = pen.Ellipse().ellipseRadY = 0.02;
  const int32_t penId = b.AddSymbol(pen);
  TVectSymbol surface;
  TVectManager::Create_TVectSymbol(surface, "Surface", stIslandHoleSurface, 0);
  surface.Group().SymbolGrp.Add(Square(-0.15, -0.15, 0.15, 0.15));
  surface.Group().SymbolGrp.Add(Square(-0.05, -0.1, 0.05, 0.1, ihHole));
  const int32_t surfaceId = b.AddSymbol(surface);
  TVectSymbol mix;
  TVectManager::Create_TVectSymbol(mix, "Mix", stMixPolygon, 0);
  TVectManager::Add_TLineCuveList01(mix.MixList().MixPoly, {0, 0});
  TVectManager::Add_TLineCuveList01(mix.MixList().MixPoly, {0.3, 0});
  TVectManager::Add_TLineCuveList03(mix.MixList().MixPoly, {0.3, 0}, {0.4, 0.2}, {0.1, 0.35}, {0, 0.2});
  const int32_t mixId = b.AddSymbol(mix);

  // Not convex and of more corners than a macro outline holds: written in
  // pieces that must cover it exactly.
  TVectSymbol star;
  TVectManager::Create_TVectSymbol(star, "Star", stNSideStar, 0);
  star.NSide().npRad = 0.15;
  star.NSide().npInnRad = 0.09;
  star.NSide().npSideNum = 30;
  const int32_t starId = b.AddSymbol(star);

  b.Add(rect, ShapeAt(0.2, 0.2));
  b.Add(starId, ShapeAt(1.55, 1.6, Placement(0, 0, 7)));
  b.Add(rect, ShapeAt(0.6, 0.2, Placement(0, 0, 30)));
  b.Add(turnedRect, ShapeAt(1.0, 0.2, Placement(0, 0, 15, true)));
  b.Add(turnedRect, ShapeAt(1.4, 0.2));
  b.Add(hexId, ShapeAt(0.2, 0.6));
  b.Add(hexId, ShapeAt(0.6, 0.6, Placement(0, 0, 10)));
  b.Add(ovalId, ShapeAt(1.0, 0.6, Placement(0, 0, 45)));
  b.Add(donutId, ShapeAt(1.4, 0.6));
  b.Add(penId, LineFromTo({0.1, 1.0}, {0.7, 1.1}));
  b.Add(penId, ArcObject({1.2, 1.0}, {1.4, 1.0}, {1.0, 1.0}, oCCW));
  b.Add(surfaceId, ShapeAt(0.3, 1.4));
  b.Add(mixId, ShapeAt(0.8, 1.3));
  b.Add(rect, ShapeAt(1.3, 1.4), baNot);

  std::vector<TPaint> paints;
  AddLayerPaints(l, {}, paints);
  WriteAndCompare(cam, 0, false, paints, 1.8, 1.8, "apertures, macros and regions");
  gerber->SetPolygonBooleanTransparentSymbols(false);
  WriteAndCompare(cam, 0, false, paints, 1.8, 1.8, "the same in two passes, holes as apertures");
}

// Shapes whose primitives turn or mirror: thermals of four and of three
// spokes, turned and mirrored; an ellipse that is no obround; an outline
// polygon whose points hold its turn. Both writers, each writer's ways of
// writing them, and the model agree.
TEST_F(GerberRenderTest, TurnedThermalsEllipsesAndOutlinesInEveryWriter) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  auto thermal = [&](int spokes, double spokeAngle) {
    TVectSymbol t;
    TVectManager::Create_TVectSymbol(t, "Thermal" + std::to_string(spokes), stOdbRndThermalSqr, 0);
    t.OdbThermal().odbThmlOutDiaW = 0.3;
    t.OdbThermal().odbThmlInnDiaH = 0.2;
    t.OdbThermal().odbThmlSpokeGap = 0.04;
    t.OdbThermal().odbThmlSpokeNum = static_cast<uint8_t>(spokes);
    t.OdbThermal().odbThmlSpokeAngle = static_cast<float>(spokeAngle);
    return b.AddSymbol(t);
  };
  const int32_t four = thermal(4, 20);
  const int32_t three = thermal(3, 10);
  TVectSymbol ellipse;
  TVectManager::Create_TVectSymbol(ellipse, "Ellipse", stEllipse, 0);
  ellipse.Ellipse().ellipseRadX = 0.15;
  ellipse.Ellipse().ellipseRadY = 0.06;
  const int32_t ellipseId = b.AddSymbol(ellipse);
  // A triangle turned by 90 degrees as the reader keeps it: turned points,
  // the turn recorded.
  TVectSymbol turned = Polygon({{0.0, 0.1}, {-0.2, 0.1}, {-0.1, 0.25}, {0.0, 0.1}});
  turned.srDeg = 90.0;
  const int32_t turnedId = b.AddSymbol(turned);

  b.Add(four, ShapeAt(0.3, 0.3));
  b.Add(three, ShapeAt(0.8, 0.3));
  b.Add(ellipseId, ShapeAt(1.3, 0.3));
  b.Add(turnedId, ShapeAt(1.6, 0.2));
  b.Add(four, ShapeAt(0.3, 0.8, Placement(0, 0, 30, true)));
  b.Add(three, ShapeAt(0.8, 0.8, Placement(0, 0, 45)));
  b.Add(three, ShapeAt(1.3, 0.8, Placement(0, 0, 0, true)));
  std::vector<TPaint> paints;
  AddLayerPaints(l, {}, paints);
  WriteAndCompare(cam, 0, false, paints, 1.8, 1.2, "job writer");
  gerber->SetPolygonBooleanTransparentSymbols(false);
  WriteAndCompare(cam, 0, false, paints, 1.8, 1.2, "job writer, holes as apertures");

  // The single-layer writer places no object: the same shapes unplaced.
  TVectCam flat;
  TVectLayer& f = NewLayer(flat, 0, "L0");
  TLayerBuilder fb(f);
  for (const TVectSymbol& s : l.LyrVectSymbols) fb.AddSymbol(s);
  fb.Add(four, ShapeAt(0.3, 0.3)).Add(three, ShapeAt(0.8, 0.3)).Add(ellipseId, ShapeAt(1.3, 0.3));
  fb.Add(turnedId, ShapeAt(1.6, 0.2));
  std::vector<TPaint> flatPaints;
  AddLayerPaints(f, {}, flatPaints);
  const std::string fn = temp.File("layer.gbx");
  ASSERT_TRUE(gerber->SaveGerber274X_TVectLayer(fn, f));
  TBitmap bmp;
  if (RenderWithGerbv(fn, temp, 1.8, 1.2, Dpi, bmp)) ExpectSamePicture(bmp, Paint(flatPaints, 1.8, 1.2), "layer writer");
}

// Blocks (symbol groups) flashed by the single-layer writer: a block of a
// stroke is drawn as the stroke's area, a block of a stroke of no width as
// gerbv's one-pixel line along it (no macro holds such a stroke), and a
// block that draws nothing (an empty one) gets no aperture macro, which
// would make gerbv drop the region that follows it; the log says so once.
// Macros on and off.
TEST_F(GerberRenderTest, BlocksOfStrokesAndABlockThatDrawsNothing) {
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  auto group = [&](const TVectSymbol& member, const std::string& name) {
    TVectSymbol g;
    TVectManager::Create_TVectSymbol(g, name, stSymbolGroup, 0);
    TVectManager::Add_TVectSymbolList(g.Group().SymbolGrp, member);
    return b.AddSymbol(g);
  };
  TVectSymbol stroke;
  TVectManager::Create_TVectSymbol(stroke, "stroke", stMixPolyLine, 0);
  stroke.srLineWidth = 0.06;
  TVectManager::Add_TLineCuveList01(stroke.MixList().MixPoly, {0.2, 0.3});
  TVectManager::Add_TLineCuveList01(stroke.MixList().MixPoly, {1.0, 0.3});
  // A 0.2 mm stroke: thinner than the comparison's edge band, but it must
  // give primitives all the same.
  TVectSymbol thin = stroke;
  thin.srLineWidth = 0.2 / 25.4;
  TVectSymbol bare;
  TVectManager::Create_TVectSymbol(bare, "bare", stRndLine, 0);
  bare.Line().lineSXY = {0.0, 0.0};
  bare.Line().lineEXY = {0.5, 0.0};
  b.Add(group(stroke, "StrokeBlock"), ShapeAt(0, 0));
  b.Add(group(thin, "ThinBlock"), ShapeAt(0, 0.5));
  b.Add(group(bare, "BareBlock"), ShapeAt(0.2, 1.1));
  TVectSymbol empty;
  TVectManager::Create_TVectSymbol(empty, "EmptyBlock", stSymbolGroup, 0);
  b.Add(b.AddSymbol(empty), ShapeAt(0.5, 0.5));
  b.Add(b.AddSymbol(Square(0.2, 0.6, 0.6, 1.0)), ShapeAt(0, 0));

  // The bare stroke is one pixel wide: a ring of no area, whose band of
  // edge pixels is not compared; UndrawnAlong checks it.
  std::vector<TPaint> paints(4);
  lumitra::TServiceRef<TM2dShapeDecoder> shape;
  shape->SetDataUnit(uInch);
  int32_t n = 0;
  shape->RndLineToPolygon(0.2, 0.3, 1.0, 0.3, 0.06, SharedFPoints(), n);
  paints[0].Rings.emplace_back(SharedFPoints().data(), SharedFPoints().data() + n);
  shape->RndLineToPolygon(0.2, 0.8, 1.0, 0.8, thin.srLineWidth, SharedFPoints(), n);
  paints[1].Rings.emplace_back(SharedFPoints().data(), SharedFPoints().data() + n);
  paints[2].Rings.push_back({{0.2, 0.6}, {0.6, 0.6}, {0.6, 1.0}, {0.2, 1.0}});
  const std::vector<TFPoint> bareLine = {{0.2, 1.1}, {0.7, 1.1}};
  paints[3].Rings.push_back(bareLine);

  for (const bool macros : {true, false}) {
    const std::string what = macros ? "macros" : "no macros";
    std::vector<std::string> log;
    gerber->SetOnOutputLogInfo([&](const std::string& s) { log.push_back(s); });
    gerber->SetOutputMacro(macros);
    const std::string fn = temp.File("blocks.gbx");
    ASSERT_TRUE(gerber->SaveGerber274X_TVectLayer(fn, l)) << what;
    const std::vector<std::string> lines = ReadLines(fn);
    int macroCount = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind("%AM", 0) != 0) continue;
      ++macroCount;
      // The first statement of every macro is a primitive, not its end or a
      // comment.
      ASSERT_LT(i + 1, lines.size());
      EXPECT_TRUE(!lines[i + 1].empty() && lines[i + 1][0] >= '1' && lines[i + 1][0] <= '9')
          << what << ": " << lines[i] << " " << lines[i + 1];
      EXPECT_EQ(lines[i].find("BareBlock"), std::string::npos) << what;
      EXPECT_EQ(lines[i].find("EmptyBlock"), std::string::npos) << what;
    }
    EXPECT_EQ(macroCount, macros ? 2 : 0) << what;
    const auto nothing = std::count_if(log.begin(), log.end(),
                                       [](const std::string& l) { return l.find("draws nothing") != std::string::npos; });
    EXPECT_EQ(nothing, macros ? 1 : 0) << ::testing::PrintToString(log);
    if (macros) {
      EXPECT_NE(std::find(log.begin(), log.end(), "   EmptyBlock_3: draws nothing, no aperture written"), log.end())
          << ::testing::PrintToString(log);
    }
    TBitmap bmp;
    if (!RenderWithGerbv(fn, temp, 1.2, 1.2, Dpi, bmp)) return;
    ExpectSamePicture(bmp, Paint(paints, 1.2, 1.2), what);
    TGerbvWindow window;
    window.W = window.H = 1.2;
    window.Dpi = Dpi;
    EXPECT_TRUE(UndrawnAlong(bmp, window, bareLine).empty()) << what << ": the stroke of no width";
  }
}

// A copy of the layer without the first object of its first boolean layer
// that flashes the symbol.
TVectLayer WithoutObject(TVectLayer layer, int32_t symbol) {
  auto& objects = layer.LyrBlocks.front().lbBooleanLayers.front().BLyrObjects;
  for (TVectObject& o : objects)
    if (o.objVectSymbId == symbol) {
      objects.Delete(&o);
      break;
    }
  return layer;
}

// Every kind of shape the aperture-macro walk knows, drawn by gerbv from
// both writers' files and compared with the model. Each kind is flashed on
// its own, as the member of a block (a symbol group) on the block's origin,
// and moved off the origin and turned there (where primitives that would
// turn about the wrong centre give way to outlines); a block holds a block
// with a clear member, a block holds a clear block, a block flagged as a
// hole is flashed on its own, and one block draws nothing. Both writers then
// describe the blocks with macro primitives. The job writer also flashes
// every block turned and mirrored (macro variants), with and without
// transparent holed shapes. Symbol layers: SymbolLayersFlashedAsMacros.
TEST_F(GerberRenderTest, EveryMacroPrimitiveKindInBothWriters) {
  using TMake = std::function<TVectSymbol(const TFPoint& c, double deg)>;
  auto make = [](TVectSymbolType type, const std::string& name) {
    TVectSymbol s;
    TVectManager::Create_TVectSymbol(s, name, type, 0);
    return s;
  };
  auto at = [](const TFPoint& c, double x, double y) { return TFPoint{c.X + x, c.Y + y}; };
  auto thermal = [&](TVectSymbolType type, int spokes) {
    return [=, &make](const TFPoint& c, double deg) {
      TVectSymbol t = make(type, "Thermal");
      t.OdbThermal().odbThmlCXY = c;
      t.OdbThermal().odbThmlOutDiaW = 0.22;
      t.OdbThermal().odbThmlInnDiaH = 0.14;
      t.OdbThermal().odbThmlSpokeGap = 0.03;
      t.OdbThermal().odbThmlSpokeNum = static_cast<uint8_t>(spokes);
      t.OdbThermal().odbThmlSpokeAngle = 45.0f;
      t.srDeg = deg;
      return t;
    };
  };
  const std::vector<std::pair<std::string, TMake>> kinds = {
      {"circle",
       [&](const TFPoint& c, double) {
         TVectSymbol s = make(stPoint, "Dot");
         s.Point().ptXY = c;
         s.Point().ptRad = 0.07;
         return s;
       }},
      {"rectangle",
       [&](const TFPoint& c, double deg) {
         TVectSymbol s = Rect(0.1, 0.05, deg);
         s.Rect().rectCXY = c;
         return s;
       }},
      {"rounded rectangle",
       [&](const TFPoint& c, double deg) {
         TVectSymbol s = make(stRndRect, "RoundRect");
         s.Rect() = {c, 0.11, 0.06, 0.03};
         s.srDeg = deg;
         return s;
       }},
      {"diamond",
       [&](const TFPoint& c, double deg) {
         TVectSymbol s = make(stDiamond, "Diamond");
         s.Rect() = {c, 0.1, 0.07, 0.0};
         s.srDeg = deg;
         return s;
       }},
      {"oval",
       [&](const TFPoint& c, double deg) {
         TVectSymbol s = make(stOval, "Oval");
         s.Ellipse() = {c, 0.12, 0.06};
         s.srDeg = deg;
         return s;
       }},
      {"ellipse",
       [&](const TFPoint& c, double deg) {
         TVectSymbol s = make(stEllipse, "Ellipse");
         s.Ellipse() = {c, 0.12, 0.07};
         s.srDeg = deg;
         return s;
       }},
      {"regular polygon",
       [&](const TFPoint& c, double deg) {
         TVectSymbol s = make(stNSidePolygon, "Hexagon");
         s.NSide() = {c, 0.1, 0.0, 6};
         s.srDeg = deg;
         return s;
       }},
      {"star",
       [&](const TFPoint& c, double deg) {
         TVectSymbol s = make(stNSideStar, "Star");
         s.NSide() = {c, 0.11, 0.06, 7};
         s.srDeg = deg;
         return s;
       }},
      {"square donut",
       [&](const TFPoint& c, double deg) {
         TVectSymbol s = make(stSqrDonut, "SquareDonut");
         s.Donut() = {c, 0.1, 0.05};
         s.srDeg = deg;
         return s;
       }},
      {"round donut",
       [&](const TFPoint& c, double) {
         TVectSymbol s = make(stRndDonut, "Donut");
         s.Donut() = {c, 0.1, 0.05};
         return s;
       }},
      {"outline of many corners",
       [&](const TFPoint& c, double deg) {
         // A cog of 60 corners, not convex: written in pieces.
         std::vector<TFPoint> pts;
         for (int k = 0; k <= 60; ++k) {
           const double a = TM2dManager::DegreeToRadian(deg + 6.0 * (k % 60));
           const double r = k % 2 ? 0.08 : 0.11;
           pts.push_back(at(c, r * std::cos(a), r * std::sin(a)));
         }
         TVectSymbol s = Polygon(pts);
         s.srDeg = deg;
         return s;
       }},
      // A mixed polygon's points hold its turn already; srDeg only records
      // it.
      {"mixed polygon",
       [&](const TFPoint& c, double deg) {
         TVectSymbol s = make(stMixPolygon, "MixPolygon");
         lumitra::TLineCurveList& mix = s.MixList().MixPoly;
         TVectManager::Add_TLineCuveList01(mix, at(c, -0.1, 0.08));
         TVectManager::Add_TLineCuveList01(mix, at(c, -0.1, -0.08));
         TVectManager::Add_TLineCuveList01(mix, at(c, 0.02, -0.08));
         TVectManager::Add_TLineCuveList02(mix, at(c, 0.02, -0.08), at(c, 0.02, 0.08), at(c, 0.02, 0.0), oCCW);
         TVectManager::Add_TLineCuveList01(mix, at(c, -0.1, 0.08));
         s.srDeg = deg;
         return s;
       }},
      {"round line",
       [&](const TFPoint& c, double) {
         TVectSymbol s = make(stRndLine, "RoundLine");
         s.Line() = {at(c, -0.1, -0.05), at(c, 0.1, 0.05), 0.0};
         s.srLineWidth = 0.04;
         return s;
       }},
      {"square line",
       [&](const TFPoint& c, double) {
         TVectSymbol s = make(stSqrLine, "SquareLine");
         s.Line() = {at(c, -0.1, -0.05), at(c, 0.1, 0.05), 0.0};
         s.srLineWidth = 0.04;
         return s;
       }},
      {"extended square line",
       [&](const TFPoint& c, double) {
         TVectSymbol s = make(stExtendSqrLine, "ExtendedLine");
         s.Line() = {at(c, -0.1, -0.05), at(c, 0.1, 0.05), 0.0};
         s.srLineWidth = 0.04;
         return s;
       }},
      // An arc's points hold its turn already; srDeg only records it.
      {"open arc",
       [&](const TFPoint& c, double deg) {
         TVectSymbol s = make(stArc, "Arc");
         s.Arc().arcCenter = c;
         s.Arc().arcStart = at(c, 0.09, 0.0);
         s.Arc().arcEnd = at(c, 0.0, 0.09);
         s.Arc().arcOrient = oCCW;
         s.srLineWidth = 0.045;
         s.srDeg = deg;
         return s;
       }},
      {"closed arc",
       [&](const TFPoint& c, double deg) {
         TVectSymbol s = make(stArc, "Ring");
         s.Arc().arcCenter = c;
         s.Arc().arcStart = s.Arc().arcEnd = at(c, 0.09, 0.0);
         s.srLineWidth = 0.045;
         s.srDeg = deg;
         return s;
       }},
      {"stroke path",
       [&](const TFPoint& c, double) {
         TVectSymbol s = make(stPolyLine, "Path");
         for (const TFPoint& p : {at(c, -0.1, -0.08), at(c, 0.0, 0.08), at(c, 0.1, -0.08)}) {
           TVecPoint v;
           v.XY = p;
           s.PointList().Points.Add(v);
         }
         s.srLineWidth = 0.045;
         return s;
       }},
      {"thermal of four spokes", thermal(stOdbRndThermalSqr, 4)},
      {"thermal of three spokes", thermal(stOdbRndThermalSqr, 3)},
      {"round thermal", thermal(stOdbRndThermalRnd, 4)},
      {"moire",
       [&](const TFPoint& c, double deg) {
         TVectSymbol s = make(stOdbMoire, "Moire");
         lumitra::TSymbOdbMoire& m = s.OdbMoire();
         m.odbMorCXY = c;
         m.odbMorOutDiaW = 0.22;
         m.odbMorRingThickness = 0.02;
         m.odbMorRingGap = 0.02;
         m.odbMorRingNum = 3;
         m.odbMorCrossHairThickness = 0.01;
         m.odbMorCrossHairLength = 0.26;
         s.srDeg = deg;
         return s;
       }},
      {"octagon",
       [&](const TFPoint& c, double deg) {
         TVectSymbol s = make(stOdbOctagon, "Octagon");
         s.OdbSide() = {c, 0.2, 0.16, 0.04};
         s.srDeg = deg;
         return s;
       }},
      {"triangle",
       [&](const TFPoint& c, double deg) {
         TVectSymbol s = make(stOdbTriangle, "Triangle");
         s.OdbTriangle() = {c, 0.2, 0.16};
         s.srDeg = deg;
         return s;
       }},
      {"drill hole",
       [&](const TFPoint& c, double) {
         TVectSymbol s = make(stOdbDrillHole, "Drill");
         s.OdbDrillHole().odbHoleCXY = c;
         s.OdbDrillHole().odbHoleDia = 0.12;
         return s;
       }},
  };

  // The job writer also flashes every block turned, and turned and
  // mirrored: each a macro variant of its own. The layer writer places no
  // flash, so it writes the unplaced scene only.
  for (const TStepRepeat& own : {IdentityStepRepeat, Placement(0, 0, 90), Placement(0, 0, 30, true)}) {
    const bool placed = own.srCcwRotDeg != 0.0 || own.srMirrorX;
    TVectCam cam;
    TVectLayer& l = NewLayer(cam, 0, "L0");
    TLayerBuilder b(l);
    auto group = [&](const std::vector<TVectSymbol>& members, const std::string& name) {
      TVectSymbol g = make(stSymbolGroup, name);
      for (const TVectSymbol& m : members) TVectManager::Add_TVectSymbolList(g.Group().SymbolGrp, m);
      return g;
    };
    // Three cells a kind, 0.4 inch apart, nine cells a row.
    std::vector<int32_t> flashed;
    for (const auto& [name, kind] : kinds) {
      flashed.push_back(b.AddSymbol(kind({0, 0}, 0.0)));
      flashed.push_back(b.AddSymbol(group({kind({0, 0}, 0.0)}, name + " block")));
      flashed.push_back(b.AddSymbol(group({kind({0.05, 0.03}, 25.0)}, name + " block off the origin")));
    }
    // A block of a square holding a block of a disc with a round hole and a
    // clear bar; and a block of a square holding a clear block, whose clear
    // member (a round hole) exposes again inside the cleared disc.
    TVectSymbol bar = Square(-0.15, -0.02, 0.15, 0.02, ihHole);
    TVectSymbol ring = group({Circle(0.08), Circle(0.04)}, "ring");
    ring.Group().SymbolGrp.tail()->srIslandHole = ihHole;
    flashed.push_back(b.AddSymbol(group({Square(-0.16, -0.16, 0.16, 0.16), ring, bar}, "nested")));
    TVectSymbol clear = group({Circle(0.08), Circle(0.04)}, "clear");
    clear.Group().SymbolGrp.tail()->srIslandHole = ihHole;
    clear.srIslandHole = ihHole;
    flashed.push_back(b.AddSymbol(group({Square(-0.16, -0.16, 0.16, 0.16), clear}, "nested clear")));
    // The clear block flashed on its own: a symbol's own hole flag does not
    // turn its flash over.
    flashed.push_back(b.AddSymbol(clear));
    // A block of a path of no width: no macro holds it, so it is drawn as
    // gerbv's one-pixel line along the path (checked apart from the
    // picture, where a line of no width has no area).
    const TVectSymbol bare = PointListSymbol(stPolyLine, "bare", {{0, 0}, {0.1, 0}});
    const std::size_t hairline = flashed.size();
    flashed.push_back(b.AddSymbol(group({bare}, "hairline")));
    // A block that draws nothing (an empty one): no aperture, no flash,
    // nothing lost after it.
    const std::size_t nothing = flashed.size();
    flashed.push_back(b.AddSymbol(make(stSymbolGroup, "nothing")));
    flashed.push_back(b.AddSymbol(Square(-0.1, -0.1, 0.1, 0.1)));
    auto cell = [](std::size_t i) {
      return TFPoint{0.25 + 0.4 * static_cast<double>(i % 9), 0.25 + 0.4 * static_cast<double>(i / 9)};
    };
    for (std::size_t i = 0; i < flashed.size(); ++i) b.Add(flashed[i], ShapeAt(cell(i).X, cell(i).Y, own));
    const std::size_t rows = (flashed.size() + 8) / 9;
    const double w = 3.7, h = 0.4 * static_cast<double>(rows) + 0.1;
    // The kind a pixel's cell shows.
    std::vector<std::string> names;
    for (const auto& [name, kind] : kinds)
      for (const char* how : {"", " block", " block off the origin"}) names.push_back(name + how);
    names.insert(names.end(),
                 {"nested blocks", "clear block in a block", "block flagged as a hole",
                  "block of a stroke of no width", "block that draws nothing", "square after it"});
    const auto partOf = [&](int col, int row) {
      const auto c = static_cast<std::size_t>(std::clamp(col / (0.4 * Dpi), 0.0, 8.0));
      const auto r = static_cast<std::size_t>(std::max(0.0, (h * Dpi - row) / (0.4 * Dpi)));
      return r * 9 + c < names.size() ? names[r * 9 + c] : std::string("outside");
    };

    // The model's picture: a path as a block of round lines along it, the
    // area of its stroke; the block that draws nothing has no picture, the
    // path of no width only the band along it that is not compared.
    const std::function<void(TVectSymbol&)> strokesAsLines = [&](TVectSymbol& s) {
      if (s.srSymbTp == stSymbolGroup || s.srSymbTp == stIslandHoleSurface) {
        for (TVectSymbol& m : s.Group().SymbolGrp) strokesAsLines(m);
        return;
      }
      if (s.srSymbTp != stPolyLine) return;
      TVectSymbol lines = make(stSymbolGroup, "path");
      for (const TVecPoint* v = s.PointList().Points.head(); v && v->next; v = v->next) {
        TVectSymbol segment = make(stRndLine, "segment");
        segment.Line() = {v->XY, v->next->XY, 0.0};
        segment.srLineWidth = s.srLineWidth;
        TVectManager::Add_TVectSymbolList(lines.Group().SymbolGrp, segment);
      }
      lines.srIslandHole = s.srIslandHole;
      s = std::move(lines);  // a record's assignment keeps its place in its list
    };
    TVectLayer model = WithoutObject(WithoutObject(l, flashed[nothing]), flashed[hairline]);
    for (TVectSymbol& s : model.LyrVectSymbols) strokesAsLines(s);
    std::vector<TPaint> paints;
    AddLayerPaints(model, {}, paints);
    ASSERT_EQ(paints.size(), flashed.size() - 2);
    TStepRepeat hairlineAt = own;
    hairlineAt.srDatumnXY = cell(hairline);
    hairlineAt.srShiftXY = {};
    std::vector<TFPoint> hairlinePath;
    for (const TFPoint& p : {TFPoint{0, 0}, TFPoint{0.1, 0}})
      hairlinePath.push_back(
          TM2dStepRepeater::GetStepRepeatXY1({p.X + cell(hairline).X, p.Y + cell(hairline).Y}, hairlineAt));
    paints.emplace_back().Rings.push_back(hairlinePath);
    TGerbvWindow window;
    window.W = w;
    window.H = h;
    window.Dpi = Dpi;

    gerber->SetOutputGroupedSymbosAsMacro(true);
    const std::string fn = temp.File("kinds.gbx");
    TBitmap bmp;
    const TPicture want = Paint(paints, w, h);
    if (!placed) {
      ASSERT_TRUE(gerber->SaveGerber274X_TVectLayer(fn, l));
      const std::vector<std::string> lines = ReadLines(fn);
      EXPECT_EQ(Count(lines, "%AMnothing_" + std::to_string(flashed[nothing]) + "*"), 0);
      EXPECT_EQ(Count(lines, "%AMhairline_" + std::to_string(flashed[hairline]) + "*"), 0);
      if (RenderWithGerbv(fn, temp, w, h, Dpi, bmp)) {
        ExpectSamePicture(bmp, want, "layer writer", partOf);
        EXPECT_TRUE(UndrawnAlong(bmp, window, hairlinePath).empty()) << "layer writer: the path of no width";
      }
    }
    for (const bool transparent : {true, false}) {
      gerber->SetPolygonBooleanTransparentSymbols(transparent);
      std::string what = transparent ? "job writer" : "job writer, holes as apertures";
      if (placed)
        what += lumitra::Format(", flashes turned by %g%s", own.srCcwRotDeg, own.srMirrorX ? " and mirrored" : "");
      ASSERT_TRUE(gerber->SaveGerber274X_TVectCam(fn, cam, 0, 0, false, nullptr)) << what;
      if (RenderWithGerbv(fn, temp, w, h, Dpi, bmp)) {
        ExpectSamePicture(bmp, want, what, partOf);
        EXPECT_TRUE(UndrawnAlong(bmp, window, hairlinePath).empty()) << what << ": the path of no width";
      }
    }
  }
}

// Blocks of strokes of no width (a line, an arc, a path of lines and an
// arc, a closed path, a line in a member block) beside a filled square,
// flashed as they stand, turned and mirrored at one and a half times their
// size, and turned at half size; a block of lines and a closed path
// flashed turned and stretched to twice its width (a scale factor of 0
// stands for 1); a block of a filled bar flashed turned and stretched. No
// macro holds such a stroke or a scale: both writers write each flash as
// its members, placed, and gerbv draws every stroke along its whole length
// as a line one pixel wide, the square and the bar filled at their placed
// size, and nothing else.
TEST_F(GerberRenderTest, BlocksOfStrokesWithoutWidthTurnedMirroredAndScaled) {
  auto make = [](TVectSymbolType type, const std::string& name) {
    TVectSymbol s;
    TVectManager::Create_TVectSymbol(s, name, type, 0);
    return s;
  };
  auto line = [&](TVectSymbolType type, const TFPoint& a, const TFPoint& b) {
    TVectSymbol s = make(type, "line");
    s.Line().lineSXY = a;
    s.Line().lineEXY = b;
    return s;
  };
  auto polyline = [](const std::vector<TFPoint>& pts) { return PointListSymbol(stPolyLine, "path", pts); };
  auto group = [&](const std::vector<TVectSymbol>& members, const std::string& name) {
    TVectSymbol g = make(stSymbolGroup, name);
    for (const TVectSymbol& m : members) TVectManager::Add_TVectSymbolList(g.Group().SymbolGrp, m);
    return g;
  };
  // Points along a counter-clockwise (or clockwise) arc.
  auto arcPoints = [](const TFPoint& c, double r, double fromDeg, double toDeg) {
    std::vector<TFPoint> pts;
    for (int k = 0; k <= 32; ++k) {
      const double a = TM2dManager::DegreeToRadian(fromDeg + (toDeg - fromDeg) * k / 32.0);
      pts.push_back({c.X + r * std::cos(a), c.Y + r * std::sin(a)});
    }
    return pts;
  };

  TVectSymbol arc = make(stArc, "arc");
  arc.Arc().arcCenter = {0.0, 0.0};
  arc.Arc().arcStart = {0.2, 0.0};
  arc.Arc().arcEnd = {0.0, 0.2};
  arc.Arc().arcOrient = oCCW;
  TVectSymbol mix = make(stMixPolyLine, "mix");
  TVectManager::Add_TLineCuveList01(mix.MixList().MixPoly, {0.0, -0.1});
  TVectManager::Add_TLineCuveList01(mix.MixList().MixPoly, {0.2, -0.1});
  TVectManager::Add_TLineCuveList02(mix.MixList().MixPoly, {0.2, -0.1}, {0.2, -0.3}, {0.2, -0.2}, oCW);
  TVectManager::Add_TLineCuveList01(mix.MixList().MixPoly, {0.0, -0.3});
  const TVectSymbol strokes =
      group({line(stRndLine, {0.0, 0.0}, {0.3, 0.0}), arc, mix,
             polyline({{-0.3, 0.0}, {-0.1, 0.0}, {-0.2, 0.15}, {-0.3, 0.0}}),
             group({line(stSqrLine, {-0.3, -0.2}, {-0.1, -0.2})}, "member"), Square(0.25, 0.1, 0.35, 0.2)},
            "strokes");
  const std::vector<std::vector<TFPoint>> strokePaths = {
      {{0.0, 0.0}, {0.3, 0.0}},
      arcPoints({0, 0}, 0.2, 0.0, 90.0),
      [&] {
        std::vector<TFPoint> p = {{0.0, -0.1}};
        for (const TFPoint& q : arcPoints({0.2, -0.2}, 0.1, 90.0, -90.0)) p.push_back(q);
        p.push_back({0.0, -0.3});
        return p;
      }(),
      {{-0.3, 0.0}, {-0.1, 0.0}, {-0.2, 0.15}, {-0.3, 0.0}},
      {{-0.3, -0.2}, {-0.1, -0.2}}};
  const std::vector<TFPoint> square = {{0.25, 0.1}, {0.35, 0.1}, {0.35, 0.2}, {0.25, 0.2}};
  const TVectSymbol lines =
      group({line(stExtendSqrLine, {-0.1, 0.0}, {0.1, 0.0}), polyline({{-0.1, 0.05}, {0.1, 0.05}, {0.0, 0.15}, {-0.1, 0.05}})},
            "lines");
  const std::vector<std::vector<TFPoint>> linePaths = {{{-0.1, 0.0}, {0.1, 0.0}},
                                                       {{-0.1, 0.05}, {0.1, 0.05}, {0.0, 0.15}, {-0.1, 0.05}}};

  struct TFlash {
    bool strokes;  // else the block of lines
    TFPoint at;
    TStepRepeat own;
    TFPoint scale;
  };
  const std::vector<TFlash> flashes = {{true, {0.5, 0.5}, TStepRepeat{}, {}},
                                       {true, {1.6, 0.6}, Placement(0, 0, 30, true), {1.5, 1.5}},
                                       {true, {2.6, 0.5}, Placement(0, 0, 90), {0.5, 0.5}},
                                       {false, {3.4, 0.5}, Placement(0, 0, -45), {2.0, 0.0}}};
  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  const int32_t strokesId = b.AddSymbol(strokes);
  const int32_t linesId = b.AddSymbol(lines);
  // Where the model draws a point of a flash's block: scaled about the
  // block's origin, then turned and mirrored about the flash point.
  std::vector<std::vector<TFPoint>> paths;
  std::vector<TFPoint> squareCentres;
  std::vector<TFRect> squareBoxes;
  for (const TFlash& f : flashes) {
    TVectObject flash = ShapeAt(f.at.X, f.at.Y, f.own);
    flash.Shape().oScaleXY = f.scale;
    b.Add(f.strokes ? strokesId : linesId, flash);
    TStepRepeat own = f.own;
    own.srDatumnXY = f.at;
    own.srShiftXY = {};
    const double sx = f.scale.X == 0.0 ? 1.0 : f.scale.X, sy = f.scale.Y == 0.0 ? 1.0 : f.scale.Y;
    auto place = [&](const TFPoint& p) {
      return TM2dStepRepeater::GetStepRepeatXY1({f.at.X + sx * p.X, f.at.Y + sy * p.Y}, own);
    };
    for (const std::vector<TFPoint>& path : f.strokes ? strokePaths : linePaths) {
      std::vector<TFPoint>& placed = paths.emplace_back();
      for (const TFPoint& p : path) placed.push_back(place(p));
    }
    if (!f.strokes) continue;
    TFRect box{1e300, -1e300, -1e300, 1e300};
    for (const TFPoint& corner : square) {
      const TFPoint p = place(corner);
      box = {std::min(box.Left, p.X), std::max(box.Top, p.Y), std::max(box.Right, p.X), std::min(box.Bottom, p.Y)};
    }
    squareBoxes.push_back(box);
    squareCentres.push_back(place({0.3, 0.15}));
  }
  // The bar, 0.2 x 0.1 inch, stretched to 0.4 x 0.1 and turned upright:
  // filled up to 0.2 inch above and below the flash point.
  const int32_t barId = b.AddSymbol(group({Square(-0.1, -0.05, 0.1, 0.05)}, "bar"));
  TVectObject barFlash = ShapeAt(4.2, 0.6, Placement(0, 0, 90));
  barFlash.Shape().oScaleXY = {2.0, 0.0};
  b.Add(barId, barFlash);
  squareBoxes.push_back({4.15, 0.8, 4.25, 0.4});
  for (const double y : {0.43, 0.6, 0.77}) squareCentres.push_back({4.2, y});

  TGerbvWindow window;
  window.W = 4.6;
  window.H = 1.2;
  window.Dpi = Dpi;
  const std::string fn = temp.File("strokes.gbx");
  std::vector<std::string> log;
  gerber->SetOnOutputLogInfo([&](const std::string& s) { log.push_back(s); });
  for (int way = 0; way < 3; ++way) {
    const std::string what = way == 0 ? "layer writer" : way == 1 ? "job writer" : "job writer, blocks as macros";
    log.clear();
    if (way == 0) {
      ASSERT_TRUE(gerber->SaveGerber274X_TVectLayer(fn, l));
    } else {
      gerber->SetOutputGroupedSymbosAsMacro(way == 2);
      ASSERT_TRUE(gerber->SaveGerber274X_TVectCam(fn, cam, 0, 0, false, nullptr)) << what;
    }
    // No macro for a block of strokes of no width; the job writer writes
    // none at all, as every flash is written as its members (the layer
    // writer gives every block of its table a macro).
    for (const std::string& line : ReadLines(fn)) {
      const bool macro = line.rfind("%AM", 0) == 0;
      EXPECT_FALSE(macro && (way > 0 || line.rfind("%AMbar_", 0) != 0)) << what << ": " << line;
    }
    for (const std::string& line : log) EXPECT_EQ(line.find("draws nothing"), std::string::npos) << what << ": " << line;
    TBitmap bmp;
    if (!RenderWithGerbv(fn, temp, window.W, window.H, Dpi, bmp)) return;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const std::vector<TFPoint> undrawn = UndrawnAlong(bmp, window, paths[i]);
      EXPECT_TRUE(undrawn.empty()) << what << ": path " << i << " not drawn at (" << undrawn.front().X << ", "
                                   << undrawn.front().Y << ") and " << undrawn.size() - 1 << " more points";
    }
    for (const TFPoint& c : squareCentres)
      EXPECT_TRUE(InkNear(bmp, window, c, 0)) << what << ": not filled at (" << c.X << ", " << c.Y << ")";
    const std::vector<TFPoint> stray = StrayInk(bmp, window, paths, squareBoxes, 2.0);
    EXPECT_TRUE(stray.empty()) << what << ": ink where nothing is drawn at (" << stray.front().X << ", "
                               << stray.front().Y << ") and " << stray.size() - 1 << " more pixels";
  }
}

// Symbol layers flashed as macros by both writers: a layer of pads (a
// rectangle, a block of a ring, a thermal whose outline cache is built, a
// deleted square, a dot in an exclusive-or boolean layer and a clear dot in
// a clear one), each member at its object's point; and a layer of tracks (a
// line and an arc drawn with a round pen, a rectangle turned by its object
// and one turned and mirrored, a square-ended line of no length turned)
// that holds the pad layer again, flashed as it stands and, by the job
// writer, turned.
TEST_F(GerberRenderTest, SymbolLayersFlashedAsMacros) {
  TDynVectLayers symbolLayers(2);
  TLayerBuilder pads(symbolLayers[0]);
  TVectSymbol ring;
  TVectManager::Create_TVectSymbol(ring, "ring", stSymbolGroup, 0);
  TVectManager::Add_TVectSymbolList(ring.Group().SymbolGrp, Circle(0.06));
  TVectManager::Add_TVectSymbolList(ring.Group().SymbolGrp, Circle(0.03));
  ring.Group().SymbolGrp.tail()->srIslandHole = ihHole;
  TVectSymbol thermal;
  TVectManager::Create_TVectSymbol(thermal, "thermal", stOdbRndThermalSqr, 0);
  thermal.OdbThermal().odbThmlOutDiaW = 0.12;
  thermal.OdbThermal().odbThmlInnDiaH = 0.07;
  thermal.OdbThermal().odbThmlSpokeGap = 0.02;
  thermal.OdbThermal().odbThmlSpokeNum = 3;
  thermal.OdbThermal().odbThmlSpokeAngle = 45.0f;
  const TValueUnit unit = uInch;
  lumitra::TServiceRef<TVectManager>()->CreateDummyPolygons_TVectSymbol(thermal, true, &unit, nullptr, nullptr,
                                                                        nullptr, true, TVectSymbolTypes());
  ASSERT_FALSE(thermal.srVectSymbDummyPolygons.empty());
  TVectObject deleted = ShapeAt(0.0, 0.0);
  deleted.objStates.Include(ssDel);
  pads.Add(pads.AddSymbol(Square(-0.2, -0.2, 0.2, 0.2)), deleted);
  pads.Add(pads.AddSymbol(Rect(0.08, 0.05)), ShapeAt(-0.08, 0.0));
  pads.Add(pads.AddSymbol(ring), ShapeAt(0.08, 0.0));
  pads.Add(pads.AddSymbol(thermal), ShapeAt(0.0, -0.2));
  pads.Add(pads.AddSymbol(Circle(0.025)), ShapeAt(0.0, 0.12), baXor);
  pads.Add(pads.AddSymbol(Circle(0.035)), ShapeAt(-0.08, 0.0), baNot);
  auto reference = [&](int32_t index) {
    TVectSymbol ref;
    TVectManager::Create_TVectSymbol(ref, "", stOutSymbolLayer, 0);
    ref.OutSymbolLayer().pOutSymbolLayers = &symbolLayers;
    ref.OutSymbolLayer().OutSymbolLayerIndex = index;
    return ref;
  };
  TLayerBuilder tracks(symbolLayers[1]);
  const int32_t pen = tracks.AddSymbol(Circle(0.03));
  tracks.Add(pen, LineFromTo({-0.15, -0.15}, {0.15, -0.1}));
  tracks.Add(pen, ArcObject({0.0, 0.0}, {0.15, 0.0}, {0.0, 0.15}, oCCW));
  const int32_t bar = tracks.AddSymbol(Rect(0.06, 0.02));
  tracks.Add(bar, ShapeAt(-0.1, 0.1, Placement(0, 0, 30)));
  tracks.Add(bar, ShapeAt(-0.1, -0.02, Placement(0, 0, 30, true)));
  // A square-ended line of no length is a square of its width, turned with
  // its object.
  TVectSymbol dot;
  TVectManager::Create_TVectSymbol(dot, "square dot", stExtendSqrLine, 0);
  dot.srLineWidth = 0.2;
  tracks.Add(tracks.AddSymbol(dot), ShapeAt(-0.35, 0.1, Placement(0, 0, 45)));
  const int32_t nested = tracks.AddSymbol(reference(0));
  tracks.Add(nested, ShapeAt(0.0, 0.25));

  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  const int32_t padRef = b.AddSymbol(reference(0));
  const int32_t trackRef = b.AddSymbol(reference(1));
  b.Add(padRef, ShapeAt(0.2, 0.4));
  std::vector<TPaint> paints;
  const TStepRepeat padAt = Placement(0.2, 0.4);
  AddLayerPaints(symbolLayers[0], {&padAt}, paints);
  gerber->SetOutputGroupedSymbosAsMacro(false);
  const std::string fn = temp.File("symbol-layers.gbx");
  TBitmap bmp;

  const TVectLayer tracksAlone = WithoutObject(symbolLayers[1], nested);
  const TStepRepeat nestedAt = Placement(0.0, 0.25);
  for (const TStepRepeat& at : {Placement(0.8, 0.4), Placement(1.3, 0.5, 90)}) {
    const bool turned = at.srCcwRotDeg != 0.0;
    b.Add(trackRef, ShapeAt(at.srShiftXY.X, at.srShiftXY.Y, Placement(0, 0, at.srCcwRotDeg)));
    TVectLayer copy = tracksAlone;
    AddLayerPaints(copy, {&at}, paints);
    AddLayerPaints(symbolLayers[0], {&nestedAt, &at}, paints);
    // The layer writer places no flash: it writes the unturned scene only.
    if (turned) continue;
    ASSERT_TRUE(gerber->SaveGerber274X_TVectLayer(fn, l));
    if (RenderWithGerbv(fn, temp, 1.6, 1.0, Dpi, bmp))
      ExpectSamePicture(bmp, Paint(paints, 1.6, 1.0), "layer writer");
  }
  ASSERT_TRUE(gerber->SaveGerber274X_TVectCam(fn, cam, 0, 0, false, nullptr));
  if (RenderWithGerbv(fn, temp, 1.6, 1.0, Dpi, bmp)) ExpectSamePicture(bmp, Paint(paints, 1.6, 1.0), "job writer");
}

}  // namespace

// Outlines of more corners than a macro primitive holds, each flashed as a
// block so that both writers describe it with outline primitives: a comb
// (not convex), a band wound round a centre, a star of chords that crosses
// itself (gerbv fills by the even-odd rule, so its middle stays clear), a
// ring that runs twice round (clear inside the inner loop), and a disc
// holed along a zero-width bridge. Each is written in pieces of at most 48
// corners, and gerbv draws their union as the ring itself.
TEST_F(GerberRenderTest, LongOutlinesDrawAsTheirRingsInBothWriters) {
  const auto circle = [](int n, double r, double cx, double cy, bool cw = false) {
    std::vector<TFPoint> ring;
    for (int k = 0; k < n; ++k) {
      const double a = (cw ? -2.0 : 2.0) * M_PI * k / n;
      ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return ring;
  };
  std::vector<std::vector<TFPoint>> rings;
  {
    // 40 teeth 0.05 inch wide, 0.1 inch apart, on a spine 0.1 high.
    std::vector<TFPoint> comb{{0.1, 0.1}, {4.05, 0.1}};
    for (int i = 39; i >= 0; --i) {
      const double x = 0.1 + 0.1 * i;
      comb.push_back({x + 0.05, 0.8});
      comb.push_back({x, 0.8});
      if (i > 0) {
        comb.push_back({x, 0.2});
        comb.push_back({x - 0.05, 0.2});
      }
    }
    rings.push_back(comb);
  }
  {
    std::vector<TFPoint> out, back;
    for (int k = 0; k <= 200; ++k) {
      const double a = 6.0 * M_PI * k / 200;
      const double r = 0.05 + 0.025 * a;
      out.push_back({0.7 + r * std::cos(a), 1.7 + r * std::sin(a)});
      back.push_back({0.7 + (r + 0.09) * std::cos(a), 1.7 + (r + 0.09) * std::sin(a)});
    }
    out.insert(out.end(), back.rbegin(), back.rend());
    rings.push_back(out);
  }
  {
    std::vector<TFPoint> star;
    for (int k = 0; k < 61; ++k) {
      const double a = 2.0 * M_PI * ((k * 13) % 61) / 61;
      star.push_back({1.9 + 0.55 * std::cos(a), 1.7 + 0.55 * std::sin(a)});
    }
    rings.push_back(star);
  }
  {
    std::vector<TFPoint> twice = circle(60, 0.5, 3.0, 1.7);
    const std::vector<TFPoint> inner = circle(60, 0.25, 3.0, 1.7);
    twice.insert(twice.end(), inner.begin(), inner.end());
    rings.push_back(twice);
  }
  {
    std::vector<TFPoint> keyhole = circle(100, 0.4, 4.0, 1.7);
    keyhole.push_back({4.4, 1.7});
    const std::vector<TFPoint> hole = circle(60, 0.15, 4.1, 1.7, true);
    keyhole.insert(keyhole.end(), hole.begin(), hole.end());
    keyhole.push_back({4.25, 1.7});
    rings.push_back(keyhole);
  }

  TVectCam cam;
  TVectLayer& l = NewLayer(cam, 0, "L0");
  TLayerBuilder b(l);
  for (const std::vector<TFPoint>& ring : rings) {
    TVectSymbol block;
    TVectManager::Create_TVectSymbol(block, "long outline", stSymbolGroup, 0);
    TVectManager::Add_TVectSymbolList(block.Group().SymbolGrp, Polygon(ring));
    b.Add(b.AddSymbol(block), ShapeAt(0.0, 0.0));
  }
  std::vector<TPaint> paints;
  AddLayerPaints(l, {}, paints);
  const TPicture want = Paint(paints, 4.6, 2.4);
  gerber->SetOutputGroupedSymbosAsMacro(true);
  const std::string fn = temp.File("long.gbx");
  for (const bool layerWriter : {true, false}) {
    const std::string what = layerWriter ? "layer writer" : "job writer";
    ASSERT_TRUE(layerWriter ? gerber->SaveGerber274X_TVectLayer(fn, l)
                            : gerber->SaveGerber274X_TVectCam(fn, cam, 0, 0, false, nullptr))
        << what;
    int pieces = 0;
    for (const std::string& line : ReadLines(fn)) {
      const std::size_t at = line.find("4,1,");
      if (at == std::string::npos) continue;
      ++pieces;
      EXPECT_LE(std::stoi(line.substr(at + 4)), 48) << what << ": " << line.substr(0, 40);
    }
    EXPECT_GT(pieces, static_cast<int>(rings.size())) << what << ": the outlines are written in pieces";
    TBitmap bmp;
    if (RenderWithGerbv(fn, temp, 4.6, 2.4, Dpi, bmp)) ExpectSamePicture(bmp, want, what);
  }
}
