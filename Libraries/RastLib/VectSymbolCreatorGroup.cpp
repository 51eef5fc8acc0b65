// TVectSymbolCreator::CreateSymbolGroup lives with the tracer it drives:
// the vector library cannot reach the raster library, which builds on it.
#include <cstdint>

#include "Canvas.h"
#include "M2dUnitSwitcher.h"
#include "ServiceFrame.h"
#include "UserInteraction.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectR2VManager.h"
#include "VectShapeEncoder.h"
#include "VectSymbolCreator.h"
#include "VectViewControler.h"

namespace {

// Frees the temporary tree on every way out.
struct TTreeRelease {
  TR2vSymbol& Tree;
  ~TTreeRelease() { TVectManager::Release_TR2VSymbol(Tree); }
};

}  // namespace

bool TVectSymbolCreator::CreateSymbolGroup(TVectSymbol& aQmSymb, TValueUnit aDataUnit, const TBitmap* aBmp,
                                           double aWidth_Inch, bool doConvertToSimpleShape, std::uint8_t aThreashold,
                                           double aFittingPxlError) {
  (void)aThreashold;  // the picture must already be black and white
  TVectManager::Release_TVectSymbol(aQmSymb);
  if (!aBmp || aBmp->Empty()) return false;
  if (aBmp->PixelFormat() != pf8bit && aBmp->PixelFormat() != pf24bit) {
    lumitra::UserInteraction().ShowMessage("Bmp File must be  8/24 bit");
    return false;
  }
  const int32_t w = aBmp->Width();
  const int32_t h = aBmp->Height();
  const double inchPerPixel = aWidth_Inch / w;

  // The tracer paints its marker into the picture it traces; the caller's
  // picture stays as it was.
  TBitmap work = *aBmp;
  lumitra::TServiceRef<TVectR2VManager> r2v;
  TR2vSymbol tree;
  const TTreeRelease release{tree};
  TVectManager::Create_TR2VSymbol(tree, "BmpSymb", clWhite);
  r2v->RasterToPolygons_TBitmap(&work, nullptr, tree);
  r2v->FittingR2vTreeObject(tree, 1.5);
  r2v->LayerR2vTreeObject(tree, false);
  r2v->FittingR2vTreeObject(tree, aFittingPxlError);

  TVectView view;
  TVectViewControler::InitialView(view, aDataUnit, aDataUnit);
  TVectViewControler::RefreshView1(view, 0, 0, w - 1, h - 1, 0, 0, w - 1, h - 1);
  const TFPoint shift{-w / 2.0, -h / 2.0};
  r2v->CanvasToRealXY(view, tree, &shift);

  double mmPerPixel = 0.0;
  TM2dUnitSwitcher::UnitSwitchFromA2B(inchPerPixel, uInch, uMM, mmPerPixel);
  TVectManager::R2VTreeObjectToSymbolGroup(tree, aQmSymb, aDataUnit, mmPerPixel);
  if (doConvertToSimpleShape) TVectShapeEncoder::PolygonToSimpleSymbol_TVectSymbol(aQmSymb, 0.07, 0.07, 0.001);
  TVectQueryer::GetMinMax_TVectSymbol01(aQmSymb, uInch, nullptr, nullptr, nullptr);
  return !aQmSymb.Group().SymbolGrp.IsEmpty();
}
