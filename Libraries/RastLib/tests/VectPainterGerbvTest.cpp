// The vector painter against an independent drawing: a layer of turned
// shapes is written as RS-274X, drawn by gerbv, and painted by the painter
// on the same pixel grid. A pixel counts as wrong only when nothing of its
// own kind lies within two pixels of it in the other picture, so the two
// rasterisers' edge rules (and the painter's whole-pixel radii of upright
// ellipses) do not count; a shape drawn at a wrong turn leaves thousands.
#include <gtest/gtest.h>

#include <string>

#include "../../VectLib/tests/Support/WriterTestSupport.h"
#include "VectGerberManager.h"
#include "VectPainter.h"
#include "VectPainterTestSupport.h"
#include "VectViewControler.h"

namespace {

using namespace writer_test;

constexpr int Dpi = 200;
constexpr double Side = 1.2;  // inch
constexpr TColor kLayer = 0xFF0000;

struct TTurnedShape {
  const char* Name;
  TVectSymbolType Type;
  double Deg;       // the symbol's own turn
  double PlaceDeg;  // the object's placement
  bool Mirror;
};

bool Ink(const TBitmap& bmp, int col, int row) {
  const TColor c = bmp.GetPixel(col, row);
  return ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) > 128;
}

// Pixels of one picture with nothing alike within two pixels in the other.
int Unexplained(const TBitmap& a, const TBitmap& b, std::string& where) {
  int wrong = 0;
  for (int row = 0; row < a.Height(); ++row)
    for (int col = 0; col < a.Width(); ++col) {
      const bool ink = Ink(a, col, row);
      bool alike = false;
      for (int dy = -2; dy <= 2 && !alike; ++dy)
        for (int dx = -2; dx <= 2 && !alike; ++dx) {
          const int x = col + dx, y = row + dy;
          alike = x >= 0 && y >= 0 && x < b.Width() && y < b.Height() && Ink(b, x, y) == ink;
        }
      if (alike) continue;
      if (++wrong <= 5) where += " (" + std::to_string(col) + "," + std::to_string(row) + ")";
    }
  return wrong;
}

TEST(VectPainterGerbv, TurnedShapesAsGerbvDrawsThem) {
  const TTurnedShape cases[] = {
      {"ellipse upright", stEllipse, 0, 0, false},
      {"ellipse turned 30", stEllipse, 30, 0, false},
      {"ellipse turned 45", stEllipse, 45, 0, false},
      {"ellipse turned 90", stEllipse, 90, 0, false},
      {"ellipse turned 135", stEllipse, 135, 0, false},
      {"ellipse turned 30, mirrored", stEllipse, 30, 0, true},
      {"ellipse turned 20, placed at 25", stEllipse, 20, 25, false},
      {"ellipse turned 60, placed at 15 mirrored", stEllipse, 60, 15, true},
      {"oval turned 30", stOval, 30, 0, false},
  };
  lumitra::TServiceRef<TVectGerberManager> gerber;
  TTempFolder temp;
  const int pixels = static_cast<int>(Side * Dpi);
  for (const TTurnedShape& c : cases) {
    SCOPED_TRACE(c.Name);
    TVectCam cam;
    TVectLayer& layer = NewLayer(cam, 0, "L0");
    TVectSymbol shape;
    TVectManager::Create_TVectSymbol(shape, "e", c.Type, 0);
    shape.Ellipse().ellipseRadX = 0.35;
    shape.Ellipse().ellipseRadY = 0.15;
    shape.srDeg = c.Deg;
    TLayerBuilder b(layer);
    const int32_t id = b.AddSymbol(shape);
    TVectObject obj;
    obj.Shape().oCXY = TFPoint{0.6, 0.6};
    obj.objStepRepeat = Placement(0, 0, c.PlaceDeg, c.Mirror);
    obj.objStepRepeat.srDatumnXY = obj.Shape().oCXY;
    b.Add(id, obj);

    const std::string fn = temp.File("turned.gbx");
    ASSERT_TRUE(gerber->SaveGerber274X_TVectCam(fn, cam, 0, 0, false, nullptr));
    TBitmap drawn;
    if (!RenderWithGerbv(fn, temp, Side, Side, Dpi, drawn)) return;
    ASSERT_EQ(drawn.Width(), pixels);

    // Pixel k of the canvas covers [k, k + 1] / Dpi inch, like gerbv's.
    TVectView view;
    TVectViewControler::InitialView(view, uInch, uInch);
    const double half = 0.5 / Dpi;
    TVectViewControler::RefreshView1(view, half, half, Side - half, Side - half, 0, 0, pixels - 1, pixels - 1);
    double minX, minY, maxX, maxY;
    ASSERT_TRUE(TVectQueryer::GetMinMax_TVectLayer01(cam, 0, 0, minX, minY, maxX, maxY, nullptr));
    TBitmap painted(pixels, pixels, pf24bit);
    {
      lumitra::TServiceRef<TVectPainter> painter;
      painter->SetCanvasPixelFormat(pf24bit);
      painter->SetActView(view);
      painter->SetActCamStepLayer(nullptr, 0, 0);
      ASSERT_TRUE(painter->PaintTVectLayer_TBitmap(view, &painted, layer, nullptr, &kLayer));
    }

    std::string extra, missing;
    EXPECT_EQ(Unexplained(painted, drawn, extra), 0) << "painted where gerbv draws nothing:" << extra;
    EXPECT_EQ(Unexplained(drawn, painted, missing), 0) << "gerbv draws where nothing is painted:" << missing;
  }
}

}  // namespace
