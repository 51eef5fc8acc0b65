// The picture-to-layer part of TMainForm: load a picture, let the user set
// its threshold, trace it into nested outlines, turn them into a layer of the
// job in inch at 0.011 mm per pixel, flash the circles and rectangles among
// them and merge the shapes of the same size.
#include <QDialog>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "Canvas.h"
#include "ConversionRoad.h"
#include "CrsFileManager.h"
#include "Format.h"
#include "M2dUnitSwitcher.h"
#include "MainForm.h"
#include "MscMessageDefine.h"
#include "RastFileManager.h"
#include "UserInteraction.h"
#include "VectImageProcessDlg.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectR2VManager.h"
#include "VectShapeEncoder.h"

namespace {

// The fixed parameters of a conversion, offered where the user is asked.
using lumitra::RoadCircleErrorRatio;
using lumitra::RoadMergeTolPxls;
using lumitra::RoadMinSplitSegLength;
using lumitra::RoadRectErrorRatio;

// The message words of the conversion's questions.
const char* const wSet = MessageVerbs[7];
const char* const wRecognize = MessageVerbs[24];
const char* const wMerge = MessageVerbs[26];
const char* const wBackground = MessageNouns[16];
const char* const wTol = MessageNouns[11];
const char* const wSize = MessageNouns[28];
const char* const wSame = MessageAdjectives[6];
const char* const wNegative = MessageAdjectives[18];
const char* const wAuto = MessageParticles[4];

// A value typed into an input box, as a decimal number. Anything else ends
// the conversion, as a failed conversion of text to a number does.
double InputValue(const std::string& aCaption, const std::string& aPrompt, const std::string& aDefault) {
  std::string text = aDefault;
  lumitra::UserInteraction().InputBox(aCaption, aPrompt, text);  // Cancel keeps the default
  const std::size_t first = text.find_first_not_of(" \t");
  const std::size_t last = text.find_last_not_of(" \t");
  const std::string trimmed = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  double value = 0.0;
  const char* end = nullptr;
  if (trimmed.empty() || !lumitra::ParseDouble(trimmed.c_str(), value, &end) || *end != '\0')
    throw std::invalid_argument(lumitra::Format("'%s' is not a valid floating point value", text.c_str()));
  return value;
}

// Lifts the busy cursor of the conversion for a scope and puts it back.
class TNormalCursor {
 public:
  TNormalCursor() { lumitra::UserInteraction().SetBusyCursor(false); }
  ~TNormalCursor() { lumitra::UserInteraction().SetBusyCursor(true); }
  TNormalCursor(const TNormalCursor&) = delete;
  TNormalCursor& operator=(const TNormalCursor&) = delete;
};

}  // namespace

// The parameters that the user may be asked for (blAskUser).
struct TMainForm::TConversionParams {
  double CircleErrorRatio = RoadCircleErrorRatio;
  double RectErrorRatio = RoadRectErrorRatio;
  double MinSplitSegLength = RoadMinSplitSegLength;
  double MergeTolerance = 0.0;  // in FDataUnit
};

bool TMainForm::ImportRaster(const std::string& fn, bool blAskUser, TVectLayer* pVectLayer) {
  // The tree, the picture and the busy cursor live for this call only and
  // are given back on every way out, exceptions included.
  TR2vSymbol tree;
  lumitra::TBusyCursor busy;
  TBitmap bmp;
  if (!FRastFileManager->LoadRasterFile(fn, &bmp, true)) return false;
  ConvertRasterToLayer(bmp, tree, fn, blAskUser, pVectLayer);
  return true;
}

void TMainForm::ConvertRasterToLayer(TBitmap& aBmp, TR2vSymbol& aTree, const std::string& fn, bool blAskUser,
                                     TVectLayer* pVectLayer) {
  // Threshold: the user picks it on the picture; Cancel ends the road.
  if (!BringTo8Or24Bits(aBmp)) return;
  if (!RunThresholdDialog(&aBmp)) return;

  // Trace the black-and-white picture, then islands and holes.
  const std::string pictureName = FCrsFileManager->CrsExtractFileName(fn);
  lumitra::TracePictureToTree(aBmp, aTree, pictureName, AskStartWithIsland(blAskUser));
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  TVectQueryer::GetMinMax_TR2vSymbol(aTree, minX, minY, maxX, maxY);

  // Layer: the outlines as regions in inch, 0.011 mm per pixel.
  int32_t newLayer = -1;
  TVectLayer* layer = pVectLayer;
  if (layer) {
    TVectManager::Release_TVectLayer(*layer);
  } else {
    TVectManager::NewOneLayer(FVectCam, pictureName, newLayer);
    layer = &FVectCam.CamSteps[static_cast<std::size_t>(FActStep)].StepLayers[static_cast<std::size_t>(newLayer)];
  }
  FVectManager->R2VTreeObjectToTVectLayer(aTree, *layer, FDataUnit, FInputBmpMmPerPxl);
  layer->LyrDataSource = vtRaster;
  if (!pVectLayer) layer->LyrFileName = fn;

  // Flashes: circles and rectangles become round and rectangular pads.
  TConversionParams params;
  if (AskShapeRecognition(blAskUser, params)) {
    double flashDeviation = 0.0;
    TM2dUnitSwitcher::UnitSwitchFromA2B(lumitra::RoadFlashMaxDeviationPxls * FInputBmpMmPerPxl, uMM, FDataUnit,
                                        flashDeviation);
    FVectShapeEncoder->PolygonToSimpleSymbol_TVectLayer(*layer, params.CircleErrorRatio, params.RectErrorRatio,
                                                        params.MinSplitSegLength, flashDeviation);
  }

  // Merge pads of the same size, then drop the symbols left unused.
  if (AskMergeTolerance(blAskUser, params)) {
    FVectManager->Merge_SameSizeSimpleShape(*layer, params.MergeTolerance);
    if (pVectLayer)
      TVectManager::ClearUnUsedSymbols0(*layer);
    else
      TVectManager::ClearUnUsedSymbols(FVectCam, FActStep, newLayer);
  }

  if (!pVectLayer) {
    TVectQueryer::GetMinMax_TVectStep(FVectCam, FActStep, newLayer, minX, minY, maxX, maxY, nullptr);
    FActHomeMinMax = TFRect{minX, maxY, maxX, minY};
  }
}

bool TMainForm::BringTo8Or24Bits(TBitmap& aBmp) { return lumitra::BringTo8Or24Bits(aBmp); }

bool TMainForm::RunThresholdDialog(TBitmap* aBmp) {
  if (!aBmp || aBmp->Empty()) return false;
  // The dialog is where the user works: no hourglass over it.
  TNormalCursor normal;
  TVectImageProcessDlg dlg(nullptr, aBmp, lumitra::RoadThreshold);
  const int result = FImageProcessDialogExec ? FImageProcessDialogExec(dlg) : dlg.exec();
  return result == QDialog::Accepted;
}

void TMainForm::MapTraceToReal(const TBitmap& aBmp, TR2vSymbol& aSymbol, bool blCenterAtOrigin) {
  lumitra::MapTraceToReal(aBmp, aSymbol, blCenterAtOrigin);
}

// ---------------------------------------------------------------- questions of blAskUser

bool TMainForm::AskStartWithIsland(bool blAskUser) const {
  if (!blAskUser) return false;
  // Yes: the background (top level) is a hole, as the fixed conversion has it.
  return !lumitra::UserInteraction().Confirm(lumitra::Format("%s %s?", wNegative, wBackground));
}

bool TMainForm::AskShapeRecognition(bool blAskUser, TConversionParams& aParams) const {
  if (!blAskUser) return true;
  if (!lumitra::UserInteraction().Confirm(lumitra::Format("%s %s Circle/Rectangle?", wAuto, wRecognize))) {
    return false;
  }
  const std::string ratioText = lumitra::Format("%.*f", 3, RoadCircleErrorRatio);
  aParams.CircleErrorRatio =
      InputValue(lumitra::Format("%s Circle %s.", wSet, "Error Ratio"),
                 lumitra::Format("Circle Error Ratio ( Precise < Recommend:%.*f < Rough )", 3, RoadCircleErrorRatio),
                 ratioText);
  aParams.RectErrorRatio =
      InputValue(lumitra::Format("%s Rect %s.", wSet, "Error Ratio"),
                 lumitra::Format("Rect Error Ratio ( Precise < Recommend:%.*f < Rough )", 3, RoadRectErrorRatio),
                 lumitra::Format("%.*f", 3, RoadRectErrorRatio));
  aParams.MinSplitSegLength =
      InputValue(lumitra::Format("%s Split Line Circle %s.", wSet, "Min. Segment Length"),
                 lumitra::Format("Split Min. Seg. Length ( Recommend:%.*f )", 4, RoadMinSplitSegLength),
                 lumitra::Format("%.*f", 4, RoadMinSplitSegLength));
  return true;
}

bool TMainForm::AskMergeTolerance(bool blAskUser, TConversionParams& aParams) const {
  // Two pixels, in the layer's unit.
  TM2dUnitSwitcher::UnitSwitchFromA2B(RoadMergeTolPxls * FInputBmpMmPerPxl, uMM, FDataUnit, aParams.MergeTolerance);
  if (!blAskUser) return true;
  if (!lumitra::UserInteraction().Confirm(lumitra::Format("%s %s %s?", wMerge, wSame, wSize))) {
    return false;
  }
  double shown = 0.0;
  TM2dUnitSwitcher::UnitSwitchFromA2B(aParams.MergeTolerance, FDataUnit, FDisplayUnit, shown);
  const double typed =
      InputValue(lumitra::Format("%s %s %s %s.", wSet, wMerge, wSize, wTol),
                 lumitra::Format("%s %s %s ( Recommend:%.*f %s )", wMerge, wSize, wTol, 4, shown,
                                 ValueUnitNames[static_cast<std::size_t>(FDisplayUnit)]),
                 lumitra::Format("%.*f", 4, shown));
  TM2dUnitSwitcher::UnitSwitchFromA2B(typed, FDisplayUnit, FDataUnit, aParams.MergeTolerance);
  return true;
}
