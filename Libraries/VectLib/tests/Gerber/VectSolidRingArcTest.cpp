// A full-circle arc as wide as its diameter is a solid disc in the
// single-layer Gerber writer's aperture macro, not a macro without a shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WriterTestSupport.h"
#include "VectGerberManager.h"
#include "VectManager.h"

namespace {

using namespace writer_test;

TVectSymbol FullCircleArc(double aRad, double aWidth) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, "Ring", stArc, 0);
  s.Arc().arcCenter = {0, 0};
  s.Arc().arcStart = {aRad, 0};
  s.Arc().arcEnd = {aRad, 0};
  s.Arc().arcOrient = oCCW;
  s.Arc().arcEndType = leRound;
  s.srLineWidth = aWidth;
  return s;
}

// The outline primitives ("4,1,...") of the first macro.
std::vector<std::string> MacroOutlines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& l : lines) {
    if (l.rfind("%AM", 0) == 0) {
      if (in) break;
      in = true;
      continue;
    }
    if (in && l.rfind("4,1,", 0) == 0) out.push_back(l);
    if (in && !l.empty() && l.back() == '%') break;
  }
  return out;
}

TEST(SolidRingArc, FullCircleAsWideAsItsDiameterIsADisc) {
  lumitra::TServiceRef<TVectGerberManager> gerber;
  gerber->SetOutputMacro(true);
  TTempFolder temp;
  struct TCase {
    double Width;
    int MinVertices;  // of the macro's outline
  };
  // A ring (a keyhole outline), a disc, and a disc past the centre.
  for (const TCase& c : {TCase{0.05, 20}, TCase{0.1, 10}, TCase{0.14, 10}}) {
    TVectCam cam;
    TVectLayer& l = NewLayer(cam, 0, "L0");
    TLayerBuilder b(l);
    b.Add(b.AddSymbol(FullCircleArc(0.05, c.Width)), ShapeAt(1, 1));
    const std::string fn = temp.File("ring.gbx");
    ASSERT_TRUE(gerber->SaveGerber274X_TVectLayer(fn, l)) << c.Width;
    const std::vector<std::string> outlines = MacroOutlines(ReadLines(fn));
    // Long outlines are written in pieces.
    ASSERT_FALSE(outlines.empty()) << c.Width;
    int vertices = 0;
    for (const std::string& o : outlines) vertices += std::stoi(o.substr(4));
    EXPECT_GE(vertices, c.MinVertices) << c.Width;
  }
}

}  // namespace
