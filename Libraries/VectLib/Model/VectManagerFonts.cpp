// TVectManager: the built-in stroke font "Default" and the links of text,
// bar-code and symbol-layer reference symbols, refreshed by name.
//
// Text and bar-code symbols point straight at a font record of the job's
// CamFonts, so every link dangles once that array has grown; the refresh
// re-points them by font name. It walks into the members of groups and
// surfaces as well (a text member keeps a link of its own) and, for a whole
// job, into the steps' symbol layers and the wheels' apertures, so no text
// symbol anywhere in the job is left pointing at a freed font.
#include <string>

#include "Format.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

using lumitra::InRange;

void RelinkOutSymbolLayers(TVectCam& aVectCam, TVectLayer& aLayer) {
  for (TVectSymbol& s : aLayer.LyrVectSymbols) {
    if (s.srSymbTp != stOutSymbolLayer) continue;
    lumitra::TSymbOutSymbolLayer& ref = s.OutSymbolLayer();
    ref.pOutSymbolLayers = nullptr;
    ref.OutSymbolLayerIndex = -1;
    if (!s.srName) continue;
    for (std::size_t i = 0; i < aVectCam.CamSymbolLayers.size(); ++i)
      if (lumitra::SameTextAscii(aVectCam.CamSymbolLayers[i].LyrName, *s.srName)) {
        ref.pOutSymbolLayers = &aVectCam.CamSymbolLayers;
        ref.OutSymbolLayerIndex = static_cast<int32_t>(i);
        break;
      }
  }
}

void RelinkFonts(TVectCam& aVectCam, TDynVectLayers& aLayers) {
  for (TVectLayer& lyr : aLayers)
    for (TVectSymbol& s : lyr.LyrVectSymbols) TVectManager::Update_FontPointer_TVectSymbol(aVectCam, s);
}

}  // namespace

bool TVectManager::AssignPOdbFont(TVectCam& aVectCam, const std::string& sFntName, TOdbCamFont*& pOdbFnt) {
  pOdbFnt = nullptr;
  for (TOdbCamFont& f : aVectCam.CamFonts)
    if (lumitra::SameTextAscii(f.ofFontName, sFntName)) {
      pOdbFnt = &f;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- font links

void TVectManager::Update_FontPointer_TVectSymbol(TVectCam& aVectCam, TVectSymbol& aSymb) {
  if (aSymb.srSymbTp == stText) {
    lumitra::TSymbText& t = aSymb.Text();
    if (t.txFontSource == fsOdbFont && t.pFontName) AssignPOdbFont(aVectCam, *t.pFontName, t.pOdbFont);
  } else if (aSymb.srSymbTp == stBarCode) {
    lumitra::TSymbBarCode& b = aSymb.BarCode();
    if (b.PBrFontName) AssignPOdbFont(aVectCam, *b.PBrFontName, b.pBrOdbFont);
  } else if (aSymb.Family() == lumitra::TVectSymbolFamily::Group) {
    for (TVectSymbol& member : aSymb.Group().SymbolGrp) Update_FontPointer_TVectSymbol(aVectCam, member);
  }
}

void TVectManager::Update_FontPointer_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  if (TVectLayer* lyr = FindLayer(aVectCam, aStep, aLyr))
    for (TVectSymbol& s : lyr->LyrVectSymbols) Update_FontPointer_TVectSymbol(aVectCam, s);
}

void TVectManager::Update_FontPointer_TVectStep(TVectCam& aVectCam, int32_t aStep) {
  if (!InRange(aStep, aVectCam.CamSteps.size())) return;
  const std::size_t layers = aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers.size();
  for (std::size_t l = 0; l < layers; ++l) Update_FontPointer_TVectLayer(aVectCam, aStep, static_cast<int32_t>(l));
}

void TVectManager::Update_FontPointer_CamSymbols(TVectCam& aVectCam) {
  RelinkFonts(aVectCam, aVectCam.CamSymbolLayers);
}

void TVectManager::Update_FontPointer_TVectCam(TVectCam& aVectCam) {
  Update_FontPointer_CamSymbols(aVectCam);
  for (std::size_t s = 0; s < aVectCam.CamSteps.size(); ++s) {
    Update_FontPointer_TVectStep(aVectCam, static_cast<int32_t>(s));
    RelinkFonts(aVectCam, aVectCam.CamSteps[s].StepSymbolLayers);
  }
  for (TOdbCamWheel& wheel : aVectCam.CamWheels)
    for (TOdbCamDcode& dcode : wheel.cwDCodes) Update_FontPointer_TVectSymbol(aVectCam, dcode.cdSymbol);
}

// ---------------------------------------------------------------- symbol-layer links

void TVectManager::Update_OutSymbolLayer_TVectLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr) {
  if (TVectLayer* lyr = FindLayer(aVectCam, aStep, aLyr)) RelinkOutSymbolLayers(aVectCam, *lyr);
}

void TVectManager::Update_OutSymbolLayer_TVectStep(TVectCam& aVectCam, int32_t aStep) {
  if (!InRange(aStep, aVectCam.CamSteps.size())) return;
  for (TVectLayer& lyr : aVectCam.CamSteps[static_cast<std::size_t>(aStep)].StepLayers)
    RelinkOutSymbolLayers(aVectCam, lyr);
}

void TVectManager::Update_OutSymbolLayer_CamSymbols(TVectCam& aVectCam) {
  for (TVectLayer& lyr : aVectCam.CamSymbolLayers) RelinkOutSymbolLayers(aVectCam, lyr);
}

void TVectManager::Update_OutSymbolLayer_TVectCam(TVectCam& aVectCam) {
  if (aVectCam.CamSymbolLayers.empty()) return;
  Update_OutSymbolLayer_CamSymbols(aVectCam);
  for (std::size_t s = 0; s < aVectCam.CamSteps.size(); ++s)
    Update_OutSymbolLayer_TVectStep(aVectCam, static_cast<int32_t>(s));
}
