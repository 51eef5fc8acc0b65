// The painter object: settings, colour tables and rules, scratch bitmaps,
// view callbacks and placement. Symbol painting is in VectPainterSymbols.cpp,
// canvas primitives in VectPainterCanvas.cpp.
#include "VectPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dStepRepeater.h"
#include "RastManager.h"
#include "RastPainter.h"
#include "RastQueryer.h"
#include "UserInteraction.h"
#include "VectFontManager.h"
#include "VectManager.h"
#include "VectViewControler.h"

namespace lumitra {

std::uint32_t& MemoryBudgetBytes() {
  static std::uint32_t budget = 1048576000u;
  return budget;
}

namespace {

TColor Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// The 26 colours of the grid: red outermost, then green, then blue, each
// running $55, $AA, $FF, white left out.
std::array<TColor, 26> GridColors() {
  static const int f[3] = {0x55, 0xAA, 0xFF};
  std::array<TColor, 26> g{};
  int k = 0;
  for (int r = 0; r < 3; ++r)
    for (int gr = 0; gr < 3; ++gr)
      for (int b = 0; b < 3; ++b) {
        if (r == 2 && gr == 2 && b == 2) continue;
        g[static_cast<std::size_t>(k++)] = Rgb(f[r], f[gr], f[b]);
      }
  return g;
}

constexpr TColor TenColors[10] = {0xFF0000, 0x008000, 0x0000FF, 0xFFFF00, 0x00FF00,
                                  0x00FFFF, 0xFF7D00, 0x7DFF00, 0x7D00FF, 0x7DFF7D};

constexpr TColor LayerTypeDefaults[12] = {0x808080, 0x0070FF, 0x0070FF, 0x0070FF, 0x005000, 0x00F0FF,
                                          0xE0E0E0, 0x201010, 0x202020, 0xC0C0C0, 0x909090, 0x203030};

TColor DefaultSymbolColor(TVectSymbolType t) {
  switch (t) {
    case stNone: return 0xFFFFFF;
    case stText: return 0xA0A0A0;
    case stPoint: return 0x1048A8;
    case stSqrLine: return 0x7DEE7D;
    case stExtendSqrLine: return 0x20FF20;
    case stRndLine: return 0x00FF00;
    case stRectLine: return 0x20EE20;
    case stArc: return 0x00FFFF;
    case stNSidePolygon: return 0x38F8F8;
    case stNSideStar: return 0x30E8E8;
    case stDiamond: return 0x1888E8;
    case stRect: return 0x808000;
    case stRndRect: return 0xB87038;
    case stSqrDonut:
    case stRndDonut: return 0xF060E8;
    case stEllipse: return 0xFF2D2D;
    case stOval: return 0xFF7D7D;
    case stFreeHand:
    case stPoints:
    case stPolyLine:
    case stPolygon:
    case stBSpline:
    case stBSPolyline:
    case stBSPolygon: return 0x00D8F8;
    case stBzCurve:
    case stBezierPolyLine:
    case stBezierPolygon: return 0xA028F8;
    case stMixPolyLine: return 0x008000;
    case stMixPolygon: return 0x307D00;
    case stIslandHoleSurface: return 0x00FF7D;
    case stSymbolGroup: return 0x800080;
    case stDummy1: return 0x000000;
    case stOutSymbolLayer: return 0x0000FF;
    case stBarCode: return 0xFF0000;
    case stNurbPolyLine:
    case stNurbPolygon: return 0x00FFFF;
    case stBitmap: return 0x00FF00;
    case stReservedStart:
    case stReserved07:
    case stReserved08:
    case stReserved09:
    case stReserved10:
    case stReserved11:
    case stReserved12:
    case stReserved13:
    case stReserved14:
    case stReserved15:
    case stReserved16:
    case stReserved17:
    case stReserved18:
    case stReserved19:
    case stReservedFinal: return 0xB880F8;
    case stOdbRndRect:
    case stOdbChamfRect: return 0x808000;
    case stOdbOctagon:
    case stOdbHHexagon:
    case stOdbVHexagon: return 0xF8B0A8;
    case stOdbButterfly:
    case stOdbSqrButterfly: return 0xF868E0;
    case stOdbTriangle: return 0x0070E8;
    case stOdbHalfOval: return 0x08E8F8;
    case stOdbRndThermalRnd:
    case stOdbRndThermalSqr:
    case stOdbSqrThermal:
    case stOdbSqrThermalOpen:
    case stOdbSqrRndThermal:
    case stOdbRectThermal:
    case stOdbRectThermalOpen: return 0xF8C020;
    case stOdbMoire: return 0x1888E8;
    case stOdbDrillHole: return 0x800000;
    case stOdbSqrRndDonut:
    case stOdbRndSqrDonut:
    case stOdbRectDonut:
    case stOdbRndRectDonut:
    case stOdbOvalDonut: return 0xF060E8;
    case stOdbRndSqrThermal:
    case stOdbRndSqrThermalOpen:
    case stOdbRndRectThermal:
    case stOdbRndRectThermalOpen:
    case stOdbOvalThermal:
    case stOdbOvalThermalOpen: return 0xF8C020;
  }
  return 0xFFFFFF;
}

bool ValidSymbolType(TVectSymbolType t) { return t >= stNone && t <= stOdbOvalThermalOpen; }
bool ValidObjectType(TVectObjectType t) { return t >= otShape && t <= otArc; }
bool ValidLayerType(TOdbLayerType t) { return t >= ltNone && t <= ltMASK; }

}  // namespace

const TMaxLogPalette& PainterPalette() {
  static const TMaxLogPalette palette = [] {
    std::vector<TColor> colors = {0x000000, 0xFF00FE, 0x808080, 0xFFFFFF, 0x303030, 0x141414};
    // The colours taken so far, for the look-up of each candidate: an
    // open-addressed table of twice the palette's size on the stack (a
    // search of the list, or a hash set's node per colour, was most of the
    // painter's start).
    std::array<TColor, 512> slots{};
    std::array<bool, 512> used{};
    const auto taken = [&slots, &used](TColor c) {
      std::size_t at = (static_cast<std::uint32_t>(c) * 2654435761u) >> 23;  // 9 bits
      for (; used[at]; at = (at + 1) & 511)
        if (slots[at] == c) return true;
      used[at] = true;
      slots[at] = c;
      return false;
    };
    for (TColor c : colors) taken(c);
    auto add = [&colors, &taken](TColor c) {
      if (colors.size() < 256 && !taken(c)) colors.push_back(c);
    };
    for (TColor c : TenColors) add(c);
    for (TColor c : GridColors()) add(c);
    for (TColor c : LayerTypeDefaults) add(c);
    for (int t = stNone; t <= stOdbOvalThermalOpen; ++t) add(DefaultSymbolColor(static_cast<TVectSymbolType>(t)));
    static const int level[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) add(Rgb(level[r], level[g], level[b]));
    for (int v = 8; colors.size() < 256 && v < 256; v += 8) add(Rgb(v, v, v));
    for (int v = 1; colors.size() < 256 && v < 256; ++v) add(Rgb(v, v, v));
    TMaxLogPalette p;
    for (std::size_t i = 0; i < 256; ++i) {
      const TColor c = i < colors.size() ? colors[i] : 0;
      p.palPalEntry[i] = tagRGBQUAD{static_cast<std::uint8_t>((c >> 16) & 0xFF),
                                    static_cast<std::uint8_t>((c >> 8) & 0xFF), static_cast<std::uint8_t>(c & 0xFF), 0};
    }
    return p;
  }();
  return palette;
}

}  // namespace lumitra

// ---------------------------------------------------------------- life cycle

void TVectPainter::InitialiseInstance() {
  lumitra::TServiceFrame<TVectPainter>::InitialiseInstance();
  FShapeDecoder = TM2dShapeDecoder::Create();
  FVectManager = TVectManager::Create();
  FRastPainter = TRastPainter::Create();
  FFontManager = TVectFontManager::Create();

  FCanvasPixelFormat = pf8bit;
  FDebugStrings.clear();
  for (TBitmap* b : {&FLayerBitmap, &FIslandHoleBitmap, &FMultipleLayersBitmap, &FStpRptSourceBitmap,
                     &FStpRptRotateBitmap}) {
    ApplyFormat(*b);
    FScratchCanvases.push_back(std::make_unique<TCanvas>(*b));
  }
  FStepColors.assign(20, 0);
  FLayerColors.assign(50, 0);
  SetPActBitmap(&FLayerBitmap);

  FActColor = clBlue;
  FBackgroundColor = clBlack;
  FTransparentColor = 0xFF00FE;
  FBooleanNotColor = clBlack;
  FSolderMaskAlpha = 200;
  FPenWidth = 1;
  FPenMode = pmCopy;
  FRenderMode = vmQuickSolid;
  FShowProfile = true;
  FDecodeOdbDynamicString = true;
  FDoPolygonBoolean = false;
  FStorePolygonInDummy = false;
  FAutoChangeShapeDecoderPrecision = true;
  FSymbolGroupTransparent = false;
  FRenderSelectedOnly = false;
  FShowDarkAllNets = true;
  FSingleBmpBytes = static_cast<std::uint32_t>(std::lround(lumitra::MemoryBudgetBytes() / 3.0));
  SetEnableRasterStepRepeat(true);
  FActNet = -1;
  FRealToCanvasXY = &TVectPainter::RealToCanvasPlain;
  FXYInsideActView = &TVectPainter::XYInsideView;
  FRectInSideActView = &TVectPainter::RectInsideView;
  SetRenderColor(vcByTVectLayer);
  FStepRepeat = TStepRepeatState{};

  const auto grid = lumitra::GridColors();
  for (int i = 0; i < 20; ++i) FStepColors[static_cast<std::size_t>(i)] = grid[static_cast<std::size_t>(i)];
  for (int i = 0; i < 50; ++i) FLayerColors[static_cast<std::size_t>(i)] = grid[static_cast<std::size_t>(i % 26)];
  for (int i = 0; i < 10; ++i) {
    FStepColors[static_cast<std::size_t>(i)] = lumitra::TenColors[i];
    FLayerColors[static_cast<std::size_t>(i)] = lumitra::TenColors[i];
  }
  for (int i = 0; i < 12; ++i) FLayerTypeColors[static_cast<std::size_t>(i)] = lumitra::LayerTypeDefaults[i];
  for (int t = stNone; t <= stOdbOvalThermalOpen; ++t)
    FVectSymbolColors[static_cast<std::size_t>(t)] = lumitra::DefaultSymbolColor(static_cast<TVectSymbolType>(t));
  FStateColor.fill(clGray);
  FStateColor[ssSel] = clWhite;
  FVectObjectColors = {clBlue, clGreen, clLime};
  FVectSymbolVisibles.fill(true);
  FVectObjectVisibles.fill(true);
  FLayerTypeVisibles.fill(true);
}

void TVectPainter::FinaliseInstance() {
  FForeignCanvas.reset();
  FScratchCanvases.clear();
  FActCanvas = nullptr;
  FPActBitmap = nullptr;
  FDebugStrings.clear();
  for (TBitmap* b : {&FLayerBitmap, &FIslandHoleBitmap, &FMultipleLayersBitmap, &FStpRptSourceBitmap,
                     &FStpRptRotateBitmap})
    b->FreeImage();
  FLayerColors.clear();
  FStepColors.clear();
  if (FFontManager) TVectFontManager::Release();
  FFontManager = nullptr;
  if (FRastPainter) TRastPainter::Release();
  if (FVectManager) TVectManager::Release();
  if (FShapeDecoder) TM2dShapeDecoder::Release();
  FRastPainter = nullptr;
  FVectManager = nullptr;
  FShapeDecoder = nullptr;
}

// ---------------------------------------------------------------- properties

TCanvas& TVectPainter::CanvasOf(TBitmap* aBmp) {
  const TBitmap* scratch[5] = {&FLayerBitmap, &FIslandHoleBitmap, &FMultipleLayersBitmap, &FStpRptSourceBitmap,
                               &FStpRptRotateBitmap};
  for (std::size_t i = 0; i < 5 && i < FScratchCanvases.size(); ++i)
    if (scratch[i] == aBmp) return *FScratchCanvases[i];
  if (!FForeignCanvas || &FForeignCanvas->Bitmap() != aBmp) FForeignCanvas = std::make_unique<TCanvas>(*aBmp);
  return *FForeignCanvas;
}

void TVectPainter::SetPActBitmap(TBitmap* aBmp) {
  if (!aBmp) return;
  FPActBitmap = aBmp;
  FActCanvas = &CanvasOf(aBmp);
}

void TVectPainter::SetDataUnit(TValueUnit aValue) {
  FDataUnit = aValue;
  if (FShapeDecoder) FShapeDecoder->SetDataUnit(aValue);
  if (FVectManager) FVectManager->SetDataUnit(aValue);
}

void TVectPainter::SetActView(const TVectView& aView) {
  FActView = aView;
  FActViewZMinMax = TFRect{aView.ZMinX, aView.ZMaxY, aView.ZMaxX, aView.ZMinY};
  SelectViewCallbacks();
  SetDataUnit(aView.DataUnit);
  SizeScratchBitmaps(aView.ZCnvW, aView.ZCnvH);
}

void TVectPainter::SetBackgroundColor(TColor aColor) {
  FBackgroundColor = aColor;
  FBooleanNotColor = aColor;
}

void TVectPainter::ApplyFormat(TBitmap& aBmp) {
  aBmp.SetPixelFormat(FCanvasPixelFormat);
  if (FCanvasPixelFormat == pf8bit)
    aBmp.SetColorTable(lumitra::PainterPalette().palPalEntry.data(), 256);
}

void TVectPainter::SetCanvasPixelFormat(TPixelFormat aFormat) {
  FCanvasPixelFormat = (aFormat == pf8bit || aFormat == pf24bit || aFormat == pf32bit) ? aFormat : pf8bit;
  for (TBitmap* b : {&FLayerBitmap, &FIslandHoleBitmap, &FMultipleLayersBitmap, &FStpRptSourceBitmap,
                     &FStpRptRotateBitmap})
    ApplyFormat(*b);
}

void TVectPainter::SetRenderColor(TVPRenderColor aValue) {
  FRenderColor = aValue;
  switch (aValue) {
    case vcByTVectSymbol: FGetColorProc = &TVectPainter::GetColorBySymbol; break;
    case vcByTVectObject: FGetColorProc = &TVectPainter::GetColorByObject; break;
    case vcByTVectLayer: FGetColorProc = &TVectPainter::GetColorByLayer; break;
    case vcByTVectStep: FGetColorProc = &TVectPainter::GetColorByStep; break;
  }
}

void TVectPainter::SetDoPolygonBoolean(bool aValue) {
  FDoPolygonBoolean = aValue;
  if (aValue && lumitra::UserInteraction().Confirm(DoPolygonBooleanQuestion)) FStorePolygonInDummy = true;
}

void TVectPainter::SetEnableRasterStepRepeat(bool aValue) {
  FEnableRasterStepRepeat = aValue;
  FSingleBmpBytes = static_cast<std::uint32_t>(std::lround(lumitra::MemoryBudgetBytes() / (aValue ? 5.0 : 3.0)));
}

TColor TVectPainter::LayerColor(int32_t aLayer) const {
  if (aLayer < 0 || FLayerColors.empty()) return FBackgroundColor;
  return FLayerColors[static_cast<std::size_t>(aLayer % 50)];
}
void TVectPainter::SetLayerColor(int32_t aLayer, TColor aColor) {
  if (aLayer < 0 || FLayerColors.empty()) return;
  FLayerColors[static_cast<std::size_t>(aLayer % 50)] = aColor;
}
TColor TVectPainter::StepColor(int32_t aStep) const {
  if (aStep < 0 || FStepColors.empty()) return FBackgroundColor;
  return FStepColors[static_cast<std::size_t>(aStep % 20)];
}
void TVectPainter::SetStepColor(int32_t aStep, TColor aColor) {
  if (aStep < 0 || FStepColors.empty()) return;
  FStepColors[static_cast<std::size_t>(aStep % 20)] = aColor;
}
TColor TVectPainter::VectSymbolColor(TVectSymbolType aType) const {
  return lumitra::ValidSymbolType(aType) ? FVectSymbolColors[static_cast<std::size_t>(aType)] : FBackgroundColor;
}
void TVectPainter::SetVectSymbolColor(TVectSymbolType aType, TColor aColor) {
  if (lumitra::ValidSymbolType(aType)) FVectSymbolColors[static_cast<std::size_t>(aType)] = aColor;
}
bool TVectPainter::VectSymbolVisible(TVectSymbolType aType) const {
  return lumitra::ValidSymbolType(aType) && FVectSymbolVisibles[static_cast<std::size_t>(aType)];
}
void TVectPainter::SetVectSymbolVisible(TVectSymbolType aType, bool aVisible) {
  if (lumitra::ValidSymbolType(aType)) FVectSymbolVisibles[static_cast<std::size_t>(aType)] = aVisible;
}
TColor TVectPainter::VectObjectColor(TVectObjectType aType) const {
  return lumitra::ValidObjectType(aType) ? FVectObjectColors[static_cast<std::size_t>(aType)] : FBackgroundColor;
}
void TVectPainter::SetVectObjectColor(TVectObjectType aType, TColor aColor) {
  if (lumitra::ValidObjectType(aType)) FVectObjectColors[static_cast<std::size_t>(aType)] = aColor;
}
bool TVectPainter::VectObjectVisible(TVectObjectType aType) const {
  return lumitra::ValidObjectType(aType) && FVectObjectVisibles[static_cast<std::size_t>(aType)];
}
void TVectPainter::SetVectObjectVisible(TVectObjectType aType, bool aVisible) {
  if (lumitra::ValidObjectType(aType)) FVectObjectVisibles[static_cast<std::size_t>(aType)] = aVisible;
}
TColor TVectPainter::LayerTypeColor(TOdbLayerType aType) const {
  return lumitra::ValidLayerType(aType) ? FLayerTypeColors[static_cast<std::size_t>(aType)] : FBackgroundColor;
}
void TVectPainter::SetLayerTypeColor(TOdbLayerType aType, TColor aColor) {
  if (lumitra::ValidLayerType(aType)) FLayerTypeColors[static_cast<std::size_t>(aType)] = aColor;
}
bool TVectPainter::LayerTypeVisible(TOdbLayerType aType) const {
  return lumitra::ValidLayerType(aType) && FLayerTypeVisibles[static_cast<std::size_t>(aType)];
}
void TVectPainter::SetLayerTypeVisible(TOdbLayerType aType, bool aVisible) {
  if (lumitra::ValidLayerType(aType)) FLayerTypeVisibles[static_cast<std::size_t>(aType)] = aVisible;
}

// ---------------------------------------------------------------- settings operations

void TVectPainter::AssignPainterProperties(const TVectView& aView, const TBitmap& aBmp, TVPRenderColor aRenderColor) {
  SetRenderColor(aRenderColor);
  SetActView(aView);
  SetPActBitmap(&FLayerBitmap);
  FActCanvas->Draw(0, 0, aBmp);
}

void TVectPainter::StorePainterProperties(TVectView& oActView, TBitmap*& oActBmp, TVPRenderColor& oRenderColor) const {
  oActView = FActView;
  oActBmp = FPActBitmap;
  oRenderColor = FRenderColor;
}

void TVectPainter::ReStorePainterProperties(const TVectView& aActView, TBitmap* aActBmp, TVPRenderColor aRenderColor) {
  SetActView(aActView);
  SetPActBitmap(aActBmp);
  SetRenderColor(aRenderColor);
}

void TVectPainter::StoreLayerBitmap(int32_t& aBmpW, int32_t& aBmpH, TPixelFormat& aPxlFormat) const {
  aBmpW = FLayerBitmap.Width();
  aBmpH = FLayerBitmap.Height();
  aPxlFormat = FLayerBitmap.PixelFormat();
}

void TVectPainter::ReStoreLayerBitmap(int32_t aBmpW, int32_t aBmpH, TPixelFormat aPxlFormat) {
  for (TBitmap* b : {&FLayerBitmap, &FIslandHoleBitmap, &FMultipleLayersBitmap}) b->SetSize(aBmpW, aBmpH);
  SetCanvasPixelFormat(aPxlFormat);
}

void TVectPainter::StoreStepRepeatProperties(TStepRepeatState& oState) const { oState = FStepRepeat; }

void TVectPainter::ReStoreStepRepeatProperties(const TStepRepeatState& aState) { FStepRepeat = aState; }

void TVectPainter::AssignPalette(const TBitmap& srcBmp) {
  TMaxLogPalette pal;
  if (!TRastManager::GetPalette_TBitmap(&srcBmp, pal)) return;
  for (auto& e : pal.palPalEntry) e.rgbReserved = 0;
  // Also a scratch bitmap without pixels yet keeps the palette for when it
  // grows.
  for (TBitmap* b : {&FLayerBitmap, &FIslandHoleBitmap, &FMultipleLayersBitmap, &FStpRptSourceBitmap,
                     &FStpRptRotateBitmap})
    if (b->PixelFormat() == pf8bit) b->SetColorTable(pal.palPalEntry.data(), 256);
}

void TVectPainter::SetActCamStepLayer(const TVectCam* aVectCam, int32_t aStep, int32_t aLyr) {
  FPActVectCam = aVectCam;
  FActStep = aStep;
  FActLayer = aLyr;
}

// ---------------------------------------------------------------- colour rules

TColor TVectPainter::StateOrBase(TColor aBase) const {
  if (FActFinalStates.Contains(ssFreezed)) return FStateColor[ssFreezed];
  if (FActFinalStates.Contains(ssSel)) return FStateColor[ssSel];
  return aBase;
}

TColor TVectPainter::GetColorBySymbol(TVectSymbolType aSymbolType, TVectObjectType) const {
  if (FActLayerBoolean == baNot) return SkeletonMode() ? DimColor(VectSymbolColor(aSymbolType)) : FBooleanNotColor;
  return StateOrBase(VectSymbolColor(aSymbolType));
}

TColor TVectPainter::GetColorByObject(TVectSymbolType, TVectObjectType aObjectType) const {
  if (FActLayerBoolean == baNot) return SkeletonMode() ? DimColor(VectObjectColor(aObjectType)) : FBooleanNotColor;
  return StateOrBase(VectObjectColor(aObjectType));
}

TColor TVectPainter::GetColorByLayer(TVectSymbolType, TVectObjectType) const {
  if (FActLayerBoolean == baNot) return FBooleanNotColor;
  return StateOrBase(LayerColor(FActLayer));
}

TColor TVectPainter::GetColorByStep(TVectSymbolType, TVectObjectType) const {
  if (FActLayerBoolean == baNot) return SkeletonMode() ? DimColor(StepColor(FActChildStep)) : FBooleanNotColor;
  return StateOrBase(StepColor(FActChildStep));
}

TColor TVectPainter::GetColorByActColor(TVectSymbolType, TVectObjectType) const {
  if (FActLayerBoolean == baNot) return SkeletonMode() ? FActColor : FBooleanNotColor;
  return StateOrBase(FActColor);
}

TColor TVectPainter::GetActiveColor() const {
  return (this->*FGetColorProc)(FActTVectSymbolType, FActTVectObjectType);
}

TColor TVectPainter::GetRenderBaseColor() const {
  switch (FRenderColor) {
    case vcByTVectSymbol: return VectSymbolColor(FActTVectSymbolType);
    case vcByTVectObject: return VectObjectColor(FActTVectObjectType);
    case vcByTVectLayer: return LayerColor(FActLayer);
    case vcByTVectStep: return StepColor(FActChildStep);
  }
  return FActColor;
}

TColor TVectPainter::DimColor(TColor aColor) {
  auto dim = [](int c) {
    const double q = c / 3.0;
    return q < 20.0 ? 20 : static_cast<int>(std::nearbyint(q));
  };
  return lumitra::Rgb(dim(aColor & 0xFF), dim((aColor >> 8) & 0xFF), dim((aColor >> 16) & 0xFF));
}

std::uint32_t TVectPainter::ColorToPixelValue(TColor aColor) const {
  if (FPActBitmap && FPActBitmap->PixelFormat() == pf8bit) return TRastManager::Get8bitColorIndex(FPActBitmap, aColor);
  return static_cast<std::uint32_t>(TRastManager::TColorToIntTBGR24(aColor));
}

void TVectPainter::SetPenAndBrushColor(TColor aColor) {
  FActCanvas->Pen.Color = aColor;
  FActCanvas->Brush.Color = aColor;
}

void TVectPainter::ApplyCanvasColors() {
  SetPenAndBrushColor(GetActiveColor());
  switch (FRenderMode) {
    case vmQuickSolid:
    case vmOutlineSolid:
      FActCanvas->Pen.Mode = FPenMode;
      FActCanvas->Brush.Style = bsSolid;
      FBooleanNotColor = FBackgroundColor;
      return;
    case vmQuickSkelton:
    case vmOutlineClear:
      FActCanvas->Pen.Mode = FPenMode;
      FActCanvas->Brush.Style = bsClear;
      FBooleanNotColor = clGray;
      FActCanvas->Pen.Width = 1;
      return;
    case vmAlphaBlend: return;
  }
  FActCanvas->Brush.Style = bsSolid;
}

void TVectPainter::ApplyPenAndBrush() {
  FActCanvas->Pen.Width = FPenWidth;
  ApplyCanvasColors();
}

TVectPainter::TColorState TVectPainter::StoreColorState() const {
  return TColorState{FGetColorProc, FActLayerBoolean, FBackgroundColor, FBooleanNotColor, FActColor};
}

void TVectPainter::RestoreColorState(const TColorState& aState) {
  FGetColorProc = aState.GetColorProc;
  FActLayerBoolean = aState.LayerBoolean;
  FBackgroundColor = aState.BackgroundColor;
  FBooleanNotColor = aState.BooleanNotColor;
  FActColor = aState.ActColor;
}

void TVectPainter::SelectRingColor(const TColorState& aSaved, TIslandHole aRing, bool aKeyed) {
  // FActColor holds the ring base colour here (set by the ring painters).
  const TColor base = FActColor;
  const bool skeleton = SkeletonMode();
  TColor color = base;
  if (!aKeyed) {
    FActLayerBoolean = baOr;
    const bool dark = aSaved.LayerBoolean == baOr;
    const bool island = aRing == ihIsland;
    color = (dark == island) ? base : (skeleton ? clGray : aSaved.BackgroundColor);
  } else if (aRing == ihHole) {
    FActLayerBoolean = baOr;
    color = skeleton ? clGray : FTransparentColor;
    FBooleanNotColor = base;
  } else if (aSaved.LayerBoolean == baNot) {
    FActLayerBoolean = baNot;
    color = skeleton ? clGray : aSaved.BooleanNotColor;
    FBooleanNotColor = aSaved.BooleanNotColor;
  } else {
    FActLayerBoolean = aSaved.LayerBoolean;
    FBooleanNotColor = aSaved.BooleanNotColor;
  }
  FActColor = color;
  SetPenAndBrushColor(color);
}

// ---------------------------------------------------------------- view callbacks

void TVectPainter::SelectViewCallbacks() {
  if (TM2dQueryer::IsEqual_Double(FActView.ViewDegree, 0.0)) {
    FXYInsideActView = &TVectPainter::XYInsideView;
    FRectInSideActView = &TVectPainter::RectInsideView;
    FQuickCos = 1.0;
    FQuickSin = 0.0;
    if (FActView.ViewMirrorX) {
      FMirror_2CX = 2.0 * FActView.ZCnvCX;
      FRealToCanvasXY = &TVectPainter::RealToCanvasMirror;
    } else {
      FRealToCanvasXY = &TVectPainter::RealToCanvasPlain;
    }
    return;
  }
  const double a = FActView.ViewDegree * std::numbers::pi / 180.0;
  FQuickCos = std::cos(a);
  FQuickSin = std::sin(a);
  // The shown box turned by minus the view angle about the shown centre.
  const double c = std::cos(-a), s = std::sin(-a);
  const TFPoint corners[4] = {{FActView.ZMinX, FActView.ZMinY},
                              {FActView.ZMaxX, FActView.ZMinY},
                              {FActView.ZMaxX, FActView.ZMaxY},
                              {FActView.ZMinX, FActView.ZMaxY}};
  TFRect r{1e300, -1e300, -1e300, 1e300};
  for (const TFPoint& p : corners) {
    const double dx = p.X - FActView.ZCX, dy = p.Y - FActView.ZCY;
    const double x = FActView.ZCX + dx * c - dy * s, y = FActView.ZCY + dx * s + dy * c;
    r.Left = std::min(r.Left, x);
    r.Right = std::max(r.Right, x);
    r.Bottom = std::min(r.Bottom, y);
    r.Top = std::max(r.Top, y);
  }
  FRotateActView = r;
  FXYInsideActView = &TVectPainter::XYInsideRotatedView;
  FRectInSideActView = &TVectPainter::RectInsideRotatedView;
  if (FActView.ViewMirrorX) {
    FMirror_2CX = 2.0 * FActView.ZCnvCX;
    FRealToCanvasXY = &TVectPainter::RealToCanvasRotateMirror;
  } else {
    FRealToCanvasXY = &TVectPainter::RealToCanvasRotate;
  }
}

namespace {
bool PointInBox(const TFPoint& p, double aRad, double minX, double minY, double maxX, double maxY) {
  return minX - aRad <= p.X && p.X <= maxX + aRad && minY - aRad <= p.Y && p.Y <= maxY + aRad;
}
bool BoxMeets(const TFRect& r, double minX, double minY, double maxX, double maxY) {
  return !(r.Right < minX || r.Left > maxX || r.Top < minY || r.Bottom > maxY);
}
}  // namespace

bool TVectPainter::XYInsideView(const TFPoint& rlXY, double aRad) const {
  return PointInBox(rlXY, aRad, FActView.ZMinX, FActView.ZMinY, FActView.ZMaxX, FActView.ZMaxY);
}
bool TVectPainter::RectInsideView(const TFRect& rlRect, double) const {
  return BoxMeets(rlRect, FActView.ZMinX, FActView.ZMinY, FActView.ZMaxX, FActView.ZMaxY);
}
bool TVectPainter::XYInsideRotatedView(const TFPoint& rlXY, double aRad) const {
  return PointInBox(rlXY, aRad, FRotateActView.Left, FRotateActView.Bottom, FRotateActView.Right, FRotateActView.Top);
}
bool TVectPainter::RectInsideRotatedView(const TFRect& rlRect, double) const {
  return BoxMeets(rlRect, FRotateActView.Left, FRotateActView.Bottom, FRotateActView.Right, FRotateActView.Top);
}
bool TVectPainter::RectAlwaysInside(const TFRect&, double) const { return true; }

bool TVectPainter::SegmentInsideView(const TFPoint& a, const TFPoint& b, double aRad) const {
  if (a.X < FActView.ZMinX - aRad && b.X < FActView.ZMinX - aRad) return false;
  if (a.X > FActView.ZMaxX + aRad && b.X > FActView.ZMaxX + aRad) return false;
  if (a.Y < FActView.ZMinY - aRad && b.Y < FActView.ZMinY - aRad) return false;
  if (a.Y > FActView.ZMaxY + aRad && b.Y > FActView.ZMaxY + aRad) return false;
  return true;
}

bool TVectPainter::RectInsideActView(const TFRect& rlRect, double aRad) const {
  return (this->*FRectInSideActView)(rlRect, aRad);
}
bool TVectPainter::XYInsideActView(const TFPoint& rlXY, double aRad) const {
  return (this->*FXYInsideActView)(rlXY, aRad);
}

TPoint TVectPainter::RealToCanvasPlain(const TFPoint& p) const {
  return TVectViewControler::RealToCanvasXY_NoRotateMirrorX(FActView, p.X, p.Y);
}
TPoint TVectPainter::RealToCanvasMirror(const TFPoint& p) const {
  return TVectViewControler::RealToCanvasXY_MirrorX(FActView, p.X, p.Y, FMirror_2CX);
}
TPoint TVectPainter::RealToCanvasRotate(const TFPoint& p) const {
  return TVectViewControler::RealToCanvasXY_Rotate(FActView, p.X, p.Y, FQuickCos, FQuickSin);
}
TPoint TVectPainter::RealToCanvasRotateMirror(const TFPoint& p) const {
  return TVectViewControler::RealToCanvasXY_RotateMirrorX(FActView, p.X, p.Y, FMirror_2CX, FQuickCos, FQuickSin);
}

// Canvas points are held to +-2^30 and canvas sizes to 2^29, so a point plus
// or minus a size never leaves the 32-bit range: far beyond any canvas, and
// what lies further away cannot be drawn anyway.
TPoint TVectPainter::ViewToCanvas(const TFPoint& rlXY) const {
  constexpr int32_t kLimit = 1 << 30;
  const TPoint p = (this->*FRealToCanvasXY)(rlXY);
  return TPoint{std::clamp(p.X, -kLimit, kLimit), std::clamp(p.Y, -kLimit, kLimit)};
}

TPoint TVectPainter::RealToCanvas(const TFPoint& rlXY) const { return ViewToCanvas(GetRealXY(rlXY)); }

// ---------------------------------------------------------------- placement

void TVectPainter::SelectStepRepeatFunc(const TStepRepeat* pStpRpt) {
  FStepRepeat = TStepRepeatState{};
  if (!pStpRpt) return;
  FStepRepeat.HasPlacement = true;
  FStepRepeat.StepRepeat = *pStpRpt;
  FStepRepeat.DatumnXY = pStpRpt->srDatumnXY;
  FStepRepeat.ShiftXY = pStpRpt->srShiftXY;
  FStepRepeat.CosA = std::cos(pStpRpt->srCcwRotDeg * std::numbers::pi / 180.0);
  FStepRepeat.SinA = std::sin(pStpRpt->srCcwRotDeg * std::numbers::pi / 180.0);
  FStepRepeat.MirrorX = pStpRpt->srMirrorX;
}

TFPoint TVectPainter::GetRealXY(const TFPoint& aXY) const {
  if (!FStepRepeat.HasPlacement) return aXY;
  return TM2dStepRepeater::GetStepRepeatXY1(aXY, FStepRepeat.StepRepeat);
}

// ---------------------------------------------------------------- scratch bitmaps

void TVectPainter::EnsureBitmapSize(TBitmap& aBmp, int32_t W, int32_t H) {
  if (TRastQueryer::BitmapSize_Byte(W, aBmp.Height(), aBmp.PixelFormat()) > FSingleBmpBytes) aBmp.SetHeight(H);
  if (W > aBmp.Width()) aBmp.SetWidth(W);
  if (H > aBmp.Height()) aBmp.SetHeight(H);
}

void TVectPainter::SizeScratchBitmaps(int32_t W, int32_t H) {
  EnsureBitmapSize(FLayerBitmap, W, H);
  EnsureBitmapSize(FIslandHoleBitmap, W, H);
  FillCanvas(FIslandHoleBitmap, FTransparentColor);
}
