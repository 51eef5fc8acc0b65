#include "ApplicationUnits.h"

#include <exception>

#include "CrsFileManager.h"
#include "M2dEditor.h"
#include "M2dGVariable.h"
#include "M2dManager.h"
#include "M2dPolygonBooleaner.h"
#include "M2dPolygonManager.h"
#include "M2dQuadTreeManager.h"
#include "StringManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dShapeEncoder.h"
#include "RastBmpFileManager.h"
#include "RastFilter.h"
#include "RastSFXer.h"
#include "RastShapePainter.h"
#include "RastTransformer.h"
#include "M2dShapeFitter.h"
#include "M2dStepRepeater.h"
#include "M2dUnitSwitcher.h"
#include "M2dVectorFitter.h"
#include "MscLanguageTranslater.h"
#include "MscTutorial.h"
#include "MscUtility.h"
#include "PictureFormats.h"
#include "ProjectManager.h"
#include "RastFileManager.h"
#include "RastManager.h"
#include "RastPainter.h"
#include "RastProcessor.h"
#include "RastQueryer.h"
#include "RastViewControler.h"
#include "UtyDataManager.h"
#include "VectBarCodeManager.h"
#include "VectEditor.h"
#include "VectFontManager.h"
#include "VectGVariable.h"
#include "VectGerberManager.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectR2VManager.h"
#include "VectShapeDecoder.h"
#include "VectAiFileManager.h"
#include "VectCarManager.h"
#include "VectDXFManager.h"
#include "VectDpfManager.h"
#include "VectExcellonManager.h"
#include "VectFileManager.h"
#include "VectIpc356Manager.h"
#include "VectOdbManager.h"
#include "VectPainter.h"
#include "VectQmcFileManager.h"
#include "VectSiebMeyerManager.h"
#include "VectSvgFileManager.h"
#include "VectTestFileManager.h"
#include "VectUIEditor.h"
#include "VectNetAnalyzer.h"
#include "VectShapeEncoder.h"
#include "VectSymbolCreator.h"
#include "VectViewControler.h"
#include "WinFileManager.h"

namespace lumitra {
namespace {

// A service unit: its start creates the shared instance (the first creation
// registers the unit and sets the defaults), its stop gives that reference
// back, and the last release runs the service's save and clean-up.
template <class T>
TUnitStep Service(const char* aClassName) {
  return TUnitStep{aClassName, [] { T::Create(); }, [] { T::Release(); }};
}

}  // namespace

TApplicationUnits::TApplicationUnits() {
  // Every unit in its place: each after the units it uses, the language
  // service last.
  FSteps = {
      {"M2dGVariable", StartM2dGVariable, StopM2dGVariable},
      Service<TWinFileManager>("TWinFileManager"),
      {"MscUtility", StartMscUtility, StopMscUtility},
      Service<TProjectManager>("TProjectManager"),
      Service<TCrsFileManager>("TCrsFileManager"),
      Service<TM2dManager>("TM2dManager"),
      Service<TM2dVectorFitter>("TM2dVectorFitter"),
      Service<TM2dUnitSwitcher>("TM2dUnitSwitcher"),
      Service<TM2dEditor>("TM2dEditor"),
      Service<TM2dShapeDecoder>("TM2dShapeDecoder"),
      Service<TM2dPolygonManager>("TM2dPolygonManager"),
      Service<TM2dQueryer>("TM2dQueryer"),
      Service<TUtyDataManager>("TUtyDataManager"),
      Service<TM2dStepRepeater>("TM2dStepRepeater"),
      Service<TM2dShapeFitter>("TM2dShapeFitter"),
      Service<TM2dShapeEncoder>("TM2dShapeEncoder"),
      Service<TM2dPolygonBooleaner>("TM2dPolygonBooleaner"),
      Service<TM2dQuadTreeManager>("TM2dQuadTreeManager"),
      {"VectGVariable", StartVectGVariable, StopVectGVariable},
      Service<TStringManager>("TStringManager"),
      Service<TVectBarCodeManager>("TVectBarCodeManager"),
      Service<TVectEditor>("TVectEditor"),
      Service<TVectViewControler>("TVectViewControler"),
      // The raster units' alpha-blend table and gray palette are built when
      // the program is compiled and their two scratch bitmaps are plain
      // objects: they have no start-up step of their own.
      Service<TRastQueryer>("TRastQueryer"),
      Service<TRastManager>("TRastManager"),
      Service<TVectR2VManager>("TVectR2VManager"),
      Service<TVectShapeEncoder>("TVectShapeEncoder"),
      Service<TVectSymbolCreator>("TVectSymbolCreator"),
      Service<TVectShapeDecoder>("TVectShapeDecoder"),
      Service<TVectFontManager>("TVectFontManager"),
      Service<TVectQueryer>("TVectQueryer"),
      Service<TVectManager>("TVectManager"),
      Service<TVectUIEditor>("TVectUIEditor"),
      Service<TRastViewControler>("TRastViewControler"),
      Service<TRastPainter>("TRastPainter"),
      Service<TRastBmpFileManager>("TRastBmpFileManager"),
      Service<TRastTransformer>("TRastTransformer"),
      Service<TRastProcessor>("TRastProcessor"),
      Service<TVectPainter>("TVectPainter"),
      Service<TVectGerberManager>("TVectGerberManager"),
      Service<TVectExcellonManager>("TVectExcellonManager"),
      Service<TVectSiebMeyerManager>("TVectSiebMeyerManager"),
      Service<TVectDXFManager>("TVectDXFManager"),
      Service<TVectIPC356Manager>("TVectIPC356Manager"),
      Service<TVectCarManager>("TVectCarManager"),
      Service<TVectTestFileManager>("TVectTestFileManager"),
      Service<TVectOdbManager>("TVectOdbManager"),
      Service<TVectQmcFileManager>("TVectQmcFileManager"),
      Service<TVectAiFileManager>("TVectAiFileManager"),
      Service<TVectDpfManager>("TVectDpfManager"),
      Service<TVectSvgFileFileManager>("TVectSvgFileFileManager"),
      Service<TVectFileManager>("TVectFileManager"),
      Service<TVectNetAnalyzer>("TVectNetAnalyzer"),
      Service<TRastShapePainter>("TRastShapePainter"),
      // The registry fills itself with the standard formats on first use;
      // asking it once here makes that happen at this place of the start.
      {"PictureFormats", [] { PictureFormatExtensions(); }, [] {}},
      Service<TRastFileManager>("TRastFileManager"),
      Service<TRastFilter>("TRastFilter"),
      Service<TRastSFXer>("TRastSFXer"),
      {"MscTutorial", [this] { FTutorial = std::make_unique<TMscTutorialState>(); }, [this] { FTutorial.reset(); }},
      Service<TMscLanguageTranslater>("TMscLanguageTranslater"),
  };

  try {
    for (; FStarted < FSteps.size(); ++FStarted) FSteps[FStarted].Start();
  } catch (...) {
    StopAll();
    throw;
  }
}

TApplicationUnits::~TApplicationUnits() { StopAll(); }

void TApplicationUnits::StopAll() noexcept {
  while (FStarted > 0) {
    --FStarted;
    try {
      FSteps[FStarted].Stop();
    } catch (...) {
      // One unit that fails to stop must not keep the others alive.
    }
  }
}

std::vector<std::string> TApplicationUnits::StartedUnits() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < FStarted; ++i) names.push_back(FSteps[i].Name);
  return names;
}

}  // namespace lumitra
