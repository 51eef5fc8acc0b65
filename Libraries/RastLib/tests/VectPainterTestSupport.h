#pragma once
// Support of the painter's tests: a scripted user and a fixture that paints
// onto a small 24-bit picture.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "UserInteraction.h"
#include "VectManager.h"
#include "VectPainter.h"
#include "VectQueryer.h"
#include "VectViewControler.h"

namespace lumitra::test {

// A scripted stand-in for the user: it answers every question with one
// given answer and records what it was shown and asked.
class TScriptedUser : public IUserInteraction {
 public:
  explicit TScriptedUser(bool aYes = false) : FYes(aYes) {}
  std::vector<std::string> Messages;
  std::vector<std::string> Asked;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool Confirm(const std::string& text) override {
    Asked.push_back(text);
    return FYes;
  }
  bool InputBox(const std::string&, const std::string&, std::string&) override { return false; }
  bool SelectDirectory(std::string&) override { return false; }
  bool SelectOpenFile(const std::string&, const std::string&, const std::string&, std::string&) override {
    return false;
  }
  bool SelectSaveFile(const std::string&, const std::string&, const std::string&, std::string&) override {
    return false;
  }
  void SetBusyCursor(bool) override {}
  bool EscapePressed() override { return false; }

 private:
  bool FYes;
};

// A rectangle pad of half sizes rx and ry about (cx, cy).
inline TVectSymbol RectSymbol(double cx, double cy, double rx, double ry, TIslandHole aFlag = ihIsland) {
  TVectSymbol s;
  TVectManager::Create_TVectSymbol(s, "r", stRect, 0);
  s.Rect().rectCXY = TFPoint{cx, cy};
  s.Rect().rectRadX = rx;
  s.Rect().rectRadY = ry;
  s.srIslandHole = aFlag;
  return s;
}

// A job of one step with one layer in aUnit: the symbol placed at each
// point, the layer's extents computed.
inline TVectCam OneLayerJob(TValueUnit aUnit, const TVectSymbol& aSymbol, std::initializer_list<TFPoint> aAt) {
  TVectCam cam;
  cam.CamSteps.resize(1);
  TVectLayer& l = cam.CamSteps[0].StepLayers.emplace_back();
  l.LyrDataUnit = aUnit;
  l.LyrVectSymbols.push_back(aSymbol);
  l.LyrBlocks.resize(1);
  l.LyrBlocks[0].lbBooleanLayers.push_back(TBooleanLayer{baOr, {}});
  for (const TFPoint& p : aAt) {
    TVectObject o;
    o.Shape().oCXY = p;
    l.LyrBlocks[0].lbBooleanLayers[0].BLyrObjects.Add(o);
  }
  double a, b, c, d;
  TVectQueryer::GetMinMax_TVectLayer(l, a, b, c, d, aUnit, nullptr, nullptr, nullptr, nullptr);
  return cam;
}

// The world box (0, 0)-(100, 100) in millimetres on a 101 x 101 canvas, a
// 24-bit picture of that size as the active bitmap, scratch bitmaps of 24
// bits, layer 0 active.
class TPainterViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FPainter = TVectPainter::Create();
    TVectViewControler::InitialView(FView, uMM, uMM);
    TVectViewControler::RefreshView1(FView, 0, 0, 100, 100, 0, 0, 100, 100);
    P().SetCanvasPixelFormat(pf24bit);
    P().SetActView(FView);
    P().SetActCamStepLayer(nullptr, 0, 0);
    FBmp = TBitmap(101, 101, pf24bit);
    P().SetPActBitmap(&FBmp);
  }
  void TearDown() override { TVectPainter::Release(); }
  TVectPainter& P() { return *FPainter; }

  // The colour of the pixel that world point (x, y) maps to.
  TColor At(const TBitmap& bmp, double x, double y) const {
    const TPoint p = TVectViewControler::RealToCanvasXY(FView, x, y);
    return bmp.GetPixel(p.X, p.Y);
  }
  TColor At(double x, double y) const { return At(FBmp, x, y); }
  void Paint(TVectSymbol& s, const TStepRepeat* sr = nullptr) { P().PaintTVectSymbol(s, sr, nullptr, nullptr, nullptr); }

  TVectView FView{};
  TBitmap FBmp;

 private:
  TVectPainter* FPainter = nullptr;
};

}  // namespace lumitra::test
