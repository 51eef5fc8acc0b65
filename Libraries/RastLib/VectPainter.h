#pragma once
// TVectPainter: paints the vector model (symbols, placed objects, layers,
// steps and jobs) onto bitmaps through a TVectView.
//
// Painting goes through the platform canvas (polygons, polylines, ellipses,
// arcs) onto palette bitmaps of 8 bits per pixel by default; keyed copies go
// through the raster painter. There is no fill or anti-aliasing of its own:
// areas are canvas polygons, and holes and clear ("not") objects are painted
// over in a clear colour, in painting order.
//
// The painter lives in the raster library because it copies through the
// raster painter and reads palettes through the raster manager, and the
// raster library already builds on the vector library.
//
// Every painting operation changes state of the shared painter (active view,
// bitmap, colours, placement) and restores it on the way out, also when an
// exception leaves; painting is neither re-entrant nor thread-safe.
//
// Colours are TColor values ($00BBGGRR). The five scratch bitmaps carry the
// painter's palette (PainterPalette below): entry 0 black, so an 8-bit
// picture's background index is 0, and the transparent key colour as an
// entry of its own, so a keyed copy never mistakes a real colour for the key.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Canvas.h"
#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "VectTypeDefine.h"

class TM2dShapeDecoder;
class TVectManager;
class TRastPainter;
class TVectFontManager;

enum TVPRenderMode : int32_t { vmQuickSolid, vmQuickSkelton, vmOutlineSolid, vmOutlineClear, vmAlphaBlend };
enum TVPRenderColor : int32_t { vcByTVectSymbol, vcByTVectObject, vcByTVectLayer, vcByTVectStep };
enum TMarkType : int32_t { mtNone, mtRect, mtCircle, mtTriangle, mtCrossMark };

inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clRed = 0x0000FF;

// One colour per TShapeState (ssSel .. ssNewCreated).
using TStateColors = std::array<TColor, 8>;

// Display names of the render modes, in TVPRenderMode order.
inline constexpr std::array<const char*, 5> RenderModeNames = {"QuickSolid", "QuickSkelton", "SolidOutline",
                                                               "ClearOutline", "AlphaBlend"};

// The service's abstract base (see ARCHITECTURE.md, "Services"); it declares nothing of its own.
class TAbstractVectPainter {
 public:
  virtual ~TAbstractVectPainter() = default;
};

namespace lumitra {

// The memory budget in bytes from which the scratch bitmap limit is derived
// (1,048,576,000 at start-up); process-wide, one thread.
std::uint32_t& MemoryBudgetBytes();

// The palette of the painter's 8-bit scratch bitmaps: black at entry 0, the
// transparent key colour $FF00FE at entry 1, gray $808080 at entry 2, white
// at entry 3, the colours of the default tables and a 6 x 6 x 6 colour cube
// after them, gray levels in the rest.
const TMaxLogPalette& PainterPalette();

}  // namespace lumitra

class TVectPainter : public lumitra::TServiceFrame<TVectPainter>, public TAbstractVectPainter {
  friend class lumitra::TServiceFrame<TVectPainter>;

 public:
  static constexpr const char* UnitName = "VectPaint";

  // The text of the question DoPolygonBoolean asks.
  static constexpr const char* DoPolygonBooleanQuestion =
      "Boolygon Boolean takes Time, do you want to store result for speed-up next time?";

  // ------------------------------------------------------------ properties
  const std::string& UnitFileName() const { return FUnitFileName; }
  TBitmap* PActBitmap() const { return FPActBitmap; }
  // Null is ignored.
  void SetPActBitmap(TBitmap* aBmp);
  TBitmap& LayerBitmap() { return FLayerBitmap; }
  TBitmap& IslandHoleBitmap() { return FIslandHoleBitmap; }
  TBitmap& MultipleLayersBitmap() { return FMultipleLayersBitmap; }
  std::uint32_t SingleBmpBytes() const { return FSingleBmpBytes; }
  TCanvas& ActCanvas() { return *FActCanvas; }

  TValueUnit DataUnit() const { return FDataUnit; }
  // Also the data unit of the shape decoder and of the model service.
  void SetDataUnit(TValueUnit aValue);
  const TVectView& ActView() const { return FActView; }
  void SetActView(const TVectView& aView);
  TColor BackgroundColor() const { return FBackgroundColor; }
  // Also sets the clear colour.
  void SetBackgroundColor(TColor aColor);
  TColor BooleanNotColor() const { return FBooleanNotColor; }
  TColor TransparentColor() const { return FTransparentColor; }
  TColor ActColor() const { return FActColor; }
  void SetActColor(TColor aColor) { FActColor = aColor; }
  TPixelFormat CanvasPixelFormat() const { return FCanvasPixelFormat; }
  // pf8bit, pf24bit and pf32bit are kept, anything else becomes pf8bit.
  void SetCanvasPixelFormat(TPixelFormat aFormat);
  TVPRenderMode RenderMode() const { return FRenderMode; }
  void SetRenderMode(TVPRenderMode aMode) { FRenderMode = aMode; }
  TVPRenderColor RenderColor() const { return FRenderColor; }
  void SetRenderColor(TVPRenderColor aValue);
  bool RenderSelectedOnly() const { return FRenderSelectedOnly; }
  void SetRenderSelectedOnly(bool aValue) { FRenderSelectedOnly = aValue; }
  TPenMode PenMode() const { return FPenMode; }
  void SetPenMode(TPenMode aMode) { FPenMode = aMode; }
  bool ShowProfile() const { return FShowProfile; }
  void SetShowProfile(bool aValue) { FShowProfile = aValue; }
  bool EnableEnlargeNegativeRndLineWidth() const { return FEnableEnlargeNegativeRndLineWidth; }
  void SetEnableEnlargeNegativeRndLineWidth(bool aValue) { FEnableEnlargeNegativeRndLineWidth = aValue; }
  bool DecodeOdbDynamicString() const { return FDecodeOdbDynamicString; }
  void SetDecodeOdbDynamicString(bool aValue) { FDecodeOdbDynamicString = aValue; }
  bool StorePolygonInDummy() const { return FStorePolygonInDummy; }
  void SetStorePolygonInDummy(bool aValue) { FStorePolygonInDummy = aValue; }
  bool AutoChangeShapeDecoderPrecision() const { return FAutoChangeShapeDecoderPrecision; }
  void SetAutoChangeShapeDecoderPrecision(bool aValue) { FAutoChangeShapeDecoderPrecision = aValue; }
  bool SymbolGroupTransparent() const { return FSymbolGroupTransparent; }
  void SetSymbolGroupTransparent(bool aValue) { FSymbolGroupTransparent = aValue; }
  int32_t ActNet() const { return FActNet; }
  void SetActNet(int32_t aNet) { FActNet = aNet; }
  bool ShowDarkAllNets() const { return FShowDarkAllNets; }
  void SetShowDarkAllNets(bool aValue) { FShowDarkAllNets = aValue; }
  bool DoPolygonBoolean() const { return FDoPolygonBoolean; }
  // True asks whether the united outlines should be kept; yes sets
  // StorePolygonInDummy.
  void SetDoPolygonBoolean(bool aValue);
  bool EnableRasterStepRepeat() const { return FEnableRasterStepRepeat; }
  // Also derives SingleBmpBytes from the memory budget (a fifth with raster
  // step-repeat, a third without).
  void SetEnableRasterStepRepeat(bool aValue);
  TBooleanMode ActLayerBoolean() const { return FActLayerBoolean; }
  void SetActLayerBoolean(TBooleanMode aMode) { FActLayerBoolean = aMode; }
  uint8_t SolderMaskAlpha() const { return FSolderMaskAlpha; }

  TRunningProgressProc OnRunningProgress;
  TOnOutputLogInfoProc OnOutputLogInfo;

  // Indexed colour tables. Layer and step indexes wrap (mod 50, mod 20);
  // writing a negative index does nothing, reading one gives the background
  // colour.
  TColor LayerColor(int32_t aLayer) const;
  void SetLayerColor(int32_t aLayer, TColor aColor);
  TColor StepColor(int32_t aStep) const;
  void SetStepColor(int32_t aStep, TColor aColor);
  TColor StateColor(TShapeState aState) const { return FStateColor[aState]; }
  void SetStateColor(TShapeState aState, TColor aColor) { FStateColor[aState] = aColor; }
  TColor VectSymbolColor(TVectSymbolType aType) const;
  void SetVectSymbolColor(TVectSymbolType aType, TColor aColor);
  bool VectSymbolVisible(TVectSymbolType aType) const;
  void SetVectSymbolVisible(TVectSymbolType aType, bool aVisible);
  TColor VectObjectColor(TVectObjectType aType) const;
  void SetVectObjectColor(TVectObjectType aType, TColor aColor);
  bool VectObjectVisible(TVectObjectType aType) const;
  void SetVectObjectVisible(TVectObjectType aType, bool aVisible);
  TColor LayerTypeColor(TOdbLayerType aType) const;
  void SetLayerTypeColor(TOdbLayerType aType, TColor aColor);
  bool LayerTypeVisible(TOdbLayerType aType) const;
  void SetLayerTypeVisible(TOdbLayerType aType, bool aVisible);

  // ------------------------------------------------------------ settings operations
  // RenderColor := aRenderColor, ActView := aView, the layer bitmap becomes
  // the active bitmap and aBmp is drawn into it at (0, 0).
  void AssignPainterProperties(const TVectView& aView, const TBitmap& aBmp, TVPRenderColor aRenderColor);
  void StorePainterProperties(TVectView& oActView, TBitmap*& oActBmp, TVPRenderColor& oRenderColor) const;
  void ReStorePainterProperties(const TVectView& aActView, TBitmap* aActBmp, TVPRenderColor aRenderColor);
  void StoreLayerBitmap(int32_t& aBmpW, int32_t& aBmpH, TPixelFormat& aPxlFormat) const;
  void ReStoreLayerBitmap(int32_t aBmpW, int32_t aBmpH, TPixelFormat aPxlFormat);

  // The placement state: the point function and its cached values.
  struct TStepRepeatState {
    bool HasPlacement = false;
    TStepRepeat StepRepeat;
    TFPoint DatumnXY;
    TFPoint ShiftXY;
    double CosA = 1.0;
    double SinA = 0.0;
    bool MirrorX = false;
  };
  void StoreStepRepeatProperties(TStepRepeatState& oState) const;
  void ReStoreStepRepeatProperties(const TStepRepeatState& aState);

  // Gives the 256-entry palette of srcBmp to the five scratch bitmaps.
  void AssignPalette(const TBitmap& srcBmp);
  void SetActCamStepLayer(const TVectCam* aVectCam, int32_t aStep, int32_t aLyr);
  const TVectCam* ActVectCam() const { return FPActVectCam; }
  int32_t ActStep() const { return FActStep; }
  int32_t ActLayer() const { return FActLayer; }
  int32_t ActChildStep() const { return FActChildStep; }
  void SetActChildStep(int32_t aStep) { FActChildStep = aStep; }
  // Frees every item and empties the list; a null list is left alone.
  template <class TList>
  static void FreeRectList(TList* aList) {
    if (aList) aList->clear();
  }

  // The active box test (the view's shown box, or its turned bounding box).
  bool RectInsideActView(const TFRect& rlRect, double aRad) const;
  bool XYInsideActView(const TFPoint& rlXY, double aRad) const;
  // The segment test of the shown box.
  bool SegmentInsideView(const TFPoint& a, const TFPoint& b, double aRad) const;
  // World point (after the active placement) to canvas pixel.
  TPoint RealToCanvas(const TFPoint& rlXY) const;
  // World point (no placement) to canvas pixel.
  TPoint ViewToCanvas(const TFPoint& rlXY) const;
  // The active placement applied to a world point.
  TFPoint GetRealXY(const TFPoint& aXY) const;
  // Sets the placement function for a placement (null = none).
  void SelectStepRepeatFunc(const TStepRepeat* pStpRpt);

  // ------------------------------------------------------------ colours
  // Pen width FPenWidth, then ApplyCanvasColors.
  void ApplyPenAndBrush();
  // Pen and brush colour from the colour procedure, then the render mode's
  // pen mode, brush style, clear colour and pen width.
  void ApplyCanvasColors();
  // The colour the colour procedure gives for the active state.
  TColor GetActiveColor() const;
  // Rule 4's colour of the procedure RenderColor selects.
  TColor GetRenderBaseColor() const;
  // Each channel divided by 3, at least 20, rounded half to even.
  static TColor DimColor(TColor aColor);
  // The value a colour is stored as in the active bitmap.
  std::uint32_t ColorToPixelValue(TColor aColor) const;
  void SetFinalStates(TShapeStates aStates) { FActFinalStates = aStates; }
  void SetActTypes(TVectSymbolType aSymbolType, TVectObjectType aObjectType) {
    FActTVectSymbolType = aSymbolType;
    FActTVectObjectType = aObjectType;
  }
  void SetActObjectStates(TShapeStates aStates) { FActTVectObjectStates = aStates; }

  // ------------------------------------------------------------ canvas primitives
  static void FillCanvas(TBitmap& aBmp, TColor aColor);
  static void FillCanvas0(TCanvas& aCanvas, TColor aColor, const TRect& aMinMax);
  static void FillCanvas1(TBitmap& aBmp, TColor aColor, const TRect& cnvMinMax);
  static void DrawFrame(TBitmap& aBmp, TColor aColor);
  static void DrawFrame_Rect(TBitmap& aBmp, TColor aColor, int32_t aLeft, int32_t aTop, int32_t aRight,
                             int32_t aBottom, int32_t aPenWidth);
  static void PaintCanvasLine(TCanvas& aCanvas, int32_t cnvSX, int32_t cnvSY, int32_t cnvEX, int32_t cnvEY,
                              int32_t cnvLineWidth, TColor aColor, TPenMode aPenMode, TPenStyle aPenStyle);
  static void PaintCanvasRect00(TCanvas& aCanvas, int32_t cnvCX, int32_t cnvCY, int32_t cnvRectW, int32_t cnvRectH,
                                TColor aColor, TPenMode aPenMode, TBrushStyle aBrushStyle);
  static void PaintCanvasRect01(TCanvas& aCanvas, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom,
                                TColor aColor, TPenMode aPenMode, TBrushStyle aBrushStyle);
  static void PaintCanvasEllipse(TCanvas& aCanvas, int32_t cnvCX, int32_t cnvCY, int32_t cnvEllipseW,
                                 int32_t cnvEllipseH, TColor aColor, TPenMode aPenMode, TBrushStyle aBrushStyle);
  static void PaintCanvasPolygon_TPaintPolygon(TCanvas& aCanvas, const TConstPoints& cnvPolygon, int32_t aPtNum,
                                               TColor aColor, TPenMode aPenMode, TBrushStyle aBrushStyle);
  static void PaintCanvasPolygon01_TPaintPolygon(TCanvas& aCanvas, const TConstPoints& cnvPolygon, int32_t ptNum);
  static void PaintCanvasPolyLine_TPaintPolygon(TCanvas& aCanvas, const TConstPoints& cnvPolyLine, int32_t ptNum);
  static void PaintCanvasMark(TCanvas& aCanvas, TPoint aCnvXY, int32_t aMarkCnvRad, TMarkType aMarkType,
                              TColor aColor, TPenMode aPenMode, TBrushStyle aBrushStyle, const double* pRotDegree);

  static void PaintCanvasLine_EndMark(TCanvas& aCanvas, TPoint cnvSXY, TPoint cnvEXY, bool aDrawLine,
                                      int32_t aMarkCnvRad, TMarkType aMarkType1, TMarkType aMarkType2, TColor aColor,
                                      TPenMode aPenMode, TBrushStyle aBrushStyle, TPenStyle aPenStyle,
                                      int32_t aLineWidth);
  static void PaintCanvasTargetMark(TCanvas& aCanvas, int32_t cnvX, int32_t cnvY, int32_t offsetScrX,
                                    int32_t offsetScrY, int32_t markPxlSize, TColor acolor, TPenMode aPenMode,
                                    TBrushStyle BrushStyle, TCorners aCorners);
  // Marks at list points that already are canvas coordinates, inside
  // aCanvasRect (edges included).
  static void PaintCanvasPoints_TVecPoints(TCanvas& aCanvas, const TRect& aCanvasRect,
                                           const lumitra::TVecPointList& cnvPoints, int32_t cnvRad,
                                           TMarkType aMarkType, TColor aColor, TPenMode aPenMode,
                                           TBrushStyle aBrushStyle);
  static void PaintCanvasPolyLine_TVecPoints(TCanvas& aCanvas, const lumitra::TVecPointList& cnvPoints,
                                             int32_t cnvLineWidth, TColor aColor, TPenMode aPenMode);

  // ------------------------------------------------------------ text
  // The font texts are written in: a TrueType face, its height in pixels
  // and its colour.
  struct TPainterFont {
    std::string Name = "Arial";
    int32_t Size = 10;
    TColor Color = clBlack;
  };
  TPainterFont& Font() { return FFont; }
  // Writes the text with the top of its highest letter at (x, y), turned
  // counter-clockwise by aDegree about that point, in the painter's font;
  // the background stays (transparent).
  void TextOut(TCanvas& aCanvas, int32_t x, int32_t y, const std::string& aText, double aDegree = 0.0);
  // The text in aColor at cnvXY, turned by aDegree; the font (its colour
  // included) is restored afterwards.
  void PaintCanvasText(TCanvas& aCanvas, TPoint cnvXY, double aDegree, const std::string& sText, TColor aColor);

  // ------------------------------------------------------------ world helpers
  // Each sets the view (ActView) and the placement (null: none) and maps
  // every point through both.
  void PaintPolygon_TDynFPoints(const TVectView& aView, TCanvas& aCanvas, const TDynFPoints& aPolygon, TColor aColor,
                                TPenMode aPenMode, TBrushStyle aBrushStyle, const TStepRepeat* PStpRpt);
  void PaintPolyLine_TVecPoints(const TVectView& aView, TCanvas& aCanvas, const lumitra::TVecPointList& aPoints,
                                int32_t cnvLineWidth, TColor aColor, TPenMode aPenMode, bool aShowSequence,
                                int32_t aSequenceMod, const TStepRepeat* PStpRpt);
  void PaintPoints_TDynFPoints0(const TVectView& aView, TCanvas& aCanvas, const TDynFPoints& aPoints, int32_t stID,
                                int32_t endID, int32_t cnvRad, TMarkType aMarkType, TColor aColor, TPenMode aPenMode,
                                TBrushStyle aBrushStyle, bool aShowSequence, const TStepRepeat* PStpRpt);
  void PaintPoints_TDynFPoints(const TVectView& aView, TCanvas& aCanvas, const TDynFPoints& aPoints, int32_t cnvRad,
                               TMarkType aMarkType, TColor aColor, TPenMode aPenMode, TBrushStyle aBrushStyle,
                               bool aShowSequence, const TStepRepeat* PStpRpt);
  void PaintPoints_TVecPoints(const TVectView& aView, TCanvas& aCanvas, const lumitra::TVecPointList& aPoints,
                              int32_t cnvRad, TMarkType aMarkType, TColor aColor, TPenMode aPenMode,
                              TBrushStyle aBrushStyle, bool aShowSequence, const TStepRepeat* PStpRpt);

  // ------------------------------------------------------------ object path
  // The order of a layer's placed objects as a line through their reference
  // points, with a start and an end mark and, with blShowSequence, every
  // twentieth count written.
  void PaintTVectObjectPath_TBitmap(const TVectView& aView, TBitmap& aBmp, TColor aClr, TVectCam& aVectCam,
                                    int32_t aStep, int32_t aLyr, bool blShowSequence, bool aShowChildSteps,
                                    const int32_t* pPaintOnlySymbId);
  void PaintTVectObjectPath_TCanvas(const TVectView& aView, TCanvas& aCanvas, TColor aClr, TVectCam& aVectCam,
                                    int32_t aStep, int32_t aLyr, bool blShowSequence, bool aShowChildSteps,
                                    const int32_t* pPaintOnlySymbId);

  // ------------------------------------------------------------ rulers
  // Tick spacing, first tick and label decimals for a view in aDisplayUnit.
  static void GetRulerInfomation(const TVectView& aView, TValueUnit aDisplayUnit, int32_t cnvPxlWidth,
                                 int32_t cnvPxlHeight, double& stDispMinX, double& stDispMinY, double& aMinSpace,
                                 int32_t* pDecimalNum);
  // A horizontal ruler along the bottom and a vertical one along the left
  // edge of aCanvasBmp, copied, or blended when *pAlphaValue is not 0.
  void PaintAlphaRuler(const TVectView& aVecView, TValueUnit aDisplayUnit, TBitmap& aCanvasBmp, TColor aRulerColor,
                       const std::uint8_t* pAlphaValue, std::uint32_t aRulerPxlH);

  // ------------------------------------------------------------ painting a symbol
  // Paints one symbol at one placement (null = none) with the active view,
  // bitmap and colours. pVectCam, pStep and pLayer replace the active job,
  // step and layer for the call (null keeps them).
  void PaintTVectSymbol(TVectSymbol& aSymbol, const TStepRepeat* pStpRpt, const TVectCam* aPVectCam,
                        const int32_t* pStep, const int32_t* pLayer);

  // Rings of a decoded symbol (in SharedFPoints) as canvas polygons; with
  // aHighlightHoles the holes are drawn in $303030.
  void PaintDecodedPolygons(const TConstFPoints& aPoints, const TDynIntegers& aStarts,
                            const TDynIslandHoles& aIslandHoles, int32_t aPointNum, bool aHighlightHoles);
  // Rings with holes drawn through the transparent key of the island/hole
  // bitmap, so holes let the earlier drawing through. aBox is the placed
  // symbol box.
  void PaintDecodedRingsKeyed(const TConstFPoints& aPoints, const TDynIntegers& aStarts,
                              const TDynIslandHoles& aIslandHoles, int32_t aPointNum, const TFRect& aBox);
  // Centre-line pieces with the canvas size of the line width as pen width.
  void PaintDecodedPolyLines(const TConstFPoints& aPoints, const TDynIntegers& aStarts, int32_t aPointNum,
                             double aLineWidth);
  // An outline cache: rings with island/hole flags; aKeyed chooses the ring
  // colours for drawing through the transparent key.
  void PaintPolygonsIslandHole(const TDynDynFPoints& aPolygons, const TDynIslandHoles& aIslandHoles, bool aKeyed);
  // Open paths of an outline cache.
  void PaintPolyLines(const TDynDynFPoints& aPolyLines, double aLineWidth);

  // ------------------------------------------------------------ one symbol onto a caller's picture
  // One symbol onto aBmp (through the layer bitmap unless the caller has
  // set the painter up already); pSymbColor replaces its type's colour for
  // the call. An empty symbol paints nothing.
  void PaintTVectSymbol_TBitmap(TBitmap& aBmp, const TVectView& aView, TVectSymbol& aSymbol, const TColor* pSymbColor,
                                const TStepRepeat* pStpRpt, const TVectCam* aPVectCam, const int32_t* pStep,
                                const int32_t* pLayer, bool aAlreadyDoStoreAndReStorePainterProperties);
  // The decoded outline (holes in $303030) or centre lines of one symbol,
  // drawn straight onto aCanvas; aWidthOn chooses filled outlines.
  void PaintTVectSymbolPolygon_TCanvas(TCanvas& aCanvas, const TVectView& aView, TVectSymbol& aSymbol,
                                       const TColor* pSymbColor, const TStepRepeat* pStpRpt,
                                       const TVectCam* aPVectCam, const int32_t* pStep, const int32_t* pLayer,
                                       bool aAlreadyDoStoreAndReStorePainterProperties, bool aWidthOn,
                                       TPenMode aPenMode, bool aDoPolygonBoolean);
  // One symbol on aCanvas without a box test: a clear brush paints it in
  // outline, a solid one filled.
  void PaintOneTVectSymbol(const TVectView& aView, TCanvas& aCanvas, TVectSymbol& aSymbol, TPenMode aPenMode,
                           TBrushStyle aBrushStyle, const TColor* pAColor, const TStepRepeat* PStpRpt);
  // The same through the symbol's outline cache, built first.
  void PaintOneTVectSymbol_DummyPolygons(const TVectView& aView, TCanvas& aCanvas, TVectSymbol& aSymbol,
                                         bool blReCreateDummyPolygons, TPenMode aPenMode, TBrushStyle aBrushStyle,
                                         const TColor* pAColor, const TStepRepeat* PStpRpt);
  // A list of symbols, through the layer bitmap, onto aCanvas.
  void PainTVectSymbols(const TVectView& aView, TCanvas& aCanvas, lumitra::TVectSymbolList& aSymbols,
                        const TStepRepeat* PStpRpt);
  // A traced outline tree: every contour one polygon, holes in the clear
  // colour.
  void PaintTR2vSymbol(TR2vSymbol& aSymbol, const TStepRepeat* pStpRpt);
  void PaintOneTR2vSymbol(const TVectView& aView, TCanvas& aCanvas, TR2vSymbol& aSymbol, TPenMode aPenMode,
                          TBrushStyle aBrushStyle, const TColor* pAColor, const TStepRepeat* PStpRpt);

  // ------------------------------------------------------------ layers, steps and jobs
  // The results tell whether something was painted. Symbols are taken
  // mutable: decoding may store their outline caches.
  // A layer without blocks gives false; aBmp (when given) becomes the
  // active bitmap and stays so.
  bool PaintTVectLayer_TBitmap(const TVectView& aView, TBitmap* aBmp, TVectLayer& aVectLyr, const TStepRepeat* PStpRpt,
                               const TColor* pLayerColor);
  bool PaintTVectLayer_TBitmap01(const TVectView& aView, TBitmap* aBmp, TVectCam& aVectCam, int32_t aStep,
                                 int32_t aLyr, const TStepRepeat* PStpRpt, const TColor* pLayerColor);
  // Paints into the layer bitmap (not cleared) and copies the view's canvas
  // box onto aCanvas.
  void PaintTVectLayer_TCanvas(const TVectView& aView, TCanvas& aCanvas, TVectLayer& aVectLyr,
                               const TStepRepeat* PStpRpt, const TColor* pLayerColor);
  bool PaintTVectStep_TBitmap(const TVectView& aView, TBitmap& aBmp, TVectCam& aVectCam, int32_t aStep,
                              int32_t aTopLayer, bool aOnlyTopLayer, bool aShowChildSteps, const TStepRepeat* PStpRpt,
                              bool doClearABmp, const TColor* pAssignTopColor);
  void PaintTVectStep_TCanvas(const TVectView& aView, TCanvas& aCanvas, TVectCam& aVectCam, int32_t aStep,
                              int32_t aTopLayer, bool aOnlyTopLayer, bool aShowChildSteps, const TStepRepeat* PStpRpt);
  bool PaintTVectCam_TBitmap(const TVectView& aView, TBitmap& aBmp, TVectCam& aVectCam, int32_t aStep,
                             int32_t aTopLayer, bool aOnlyTopLayer, bool aShowChildSteps, const TStepRepeat* PStpRpt);
  void PaintTVectCam_TCanvas(const TVectView& aView, TCanvas& aCanvas, TVectCam& aVectCam, int32_t aStep,
                             int32_t aTopLayer, bool aOnlyTopLayer, bool aShowChildSteps, const TStepRepeat* PStpRpt);

  // The board as seen from one side, in physical layer order: signal, drill,
  // solder mask (blended), paste, silk screen, rout, on the board area in
  // the darkened solder-mask colour. pValidRealBoardMinMax (null: the
  // board-context layers' extents) is the board area.
  bool PaintTVectCam_Reality_TBitmap(const TVectView& aView, TBitmap& aBmp, TVectCam& aVectCam, int32_t aStep,
                                     bool aIsComponentSide, bool aShowChildSteps, const TStepRepeat* PStpRpt,
                                     const TFRect* pValidRealBoardMinMax);

  // One layer of the active step; false when empty or outside the view.
  bool PaintLayerBlocks(TVectLayer& aVectLyr, const TColor* pLayerColor, const TBooleanMode* pInvert,
                        const TStepRepeat* toStpRpt);
  // The objects of one block, boolean layer by boolean layer.
  void PaintBooleanLayers(TDynVectSymbols& aSymbols, TDynBooleanLayers& aBooleanLayers, const TBooleanMode* pInvert,
                          const TStepRepeat* toStpRpt);
  // One layer of a step with its child steps and profiles.
  bool PaintStepAndChildren(TVectCam& aVectCam, int32_t aParentStep, const TColor* pColor, const TStepRepeat* toStpRpt,
                            bool aShowChildSteps, int32_t aLayer);
  bool PaintChildStepsVector(TVectCam& aVectCam, int32_t aParentStep, const TStepRepeat* toStpRpt,
                             const TDynExpandStepRepeats& aExpandList, int32_t aLayer);
  // Each child step drawn once and copied as a picture at its placements.
  bool PaintChildStepsRaster(TVectCam& aVectCam, int32_t aParentStep, const TStepRepeat* toStpRpt,
                             const TDynExpandStepRepeats& aExpandList, int32_t aLayer);
  // A step profile: one path through all its items.
  // aContours: the outline's contours (TVectStep::StepProfileContours),
  // each drawn as a path of its own; none: one path.
  void PaintStepProfile(const lumitra::TLineCurveList& aProfile, const TColor* pColor, const TStepRepeat* aStpRpt,
                        const TDynProfileContours& aContours = {});

  // ------------------------------------------------------------ raster export
  // Layer aLyr of step aStep, with the step's child steps, painted tile by
  // tile into fn with the extension ".bmp" at aMM_Per_Pixel millimetres per
  // pixel. pAssignedOutputMinMax: the area (null: the layer's extents plus
  // half an inch); pOutputRasterMinMax receives (0, 0, W - 1, H - 1);
  // pForeColor and pBackColor (null: the painter's layer and background
  // colours); aPxlFormat pf8bit or pf24bit (others mean pf8bit);
  // aSplitRectList (emptied first) receives the world box of every piece;
  // pAllocatTotalMBytes the memory budget in megabytes. False for bad
  // indexes, a scale not above 0, an empty area, a file that cannot be
  // started, or when no budget down to 100 MiB gives the bitmaps ("Not
  // Enough Memory."). Errors while painting or writing a piece pass to the
  // caller after the painter is restored.
  bool SaveToBmp_Area(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr, double aMM_Per_Pixel,
                      const TFRect* pAssignedOutputMinMax, TRect* pOutputRasterMinMax, const TColor* pForeColor,
                      const TColor* pBackColor, TPixelFormat aPxlFormat, std::vector<TFRect>* aSplitRectList,
                      double* pAllocatTotalMBytes);
  bool SaveToBmp(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr, double aMM_Per_Pixel,
                 const TFRect* pAssignedOutputMinMax, TRect* pOutputRasterMinMax, const TColor* pForeColor,
                 const TColor* pBackColor, TPixelFormat aPxlFormat, std::vector<TFRect>* aSplitRectList,
                 double* pAllocatTotalMBytes);
  // The same as a black-and-white MVI run-length file (".mvi"), painted in
  // full-width bands: features white, background black. The header's
  // height is the bands' total, which may pass H.
  bool SaveToMvi(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr, double aMM_Per_Pixel,
                 const TFRect* pAssignedOutputMinMax, TRect* pOutputRasterMinMax,
                 std::vector<TFRect>* aSplitRectList, double* pAllocatTotalMBytes);

  // The runs of one MVI row: equal pixel bytes, at most 32,767 long; index
  // 0 as a positive length, any other index as a negative one.
  static void CodeMviRow(const std::uint8_t* aRow, int32_t aWidth, std::vector<std::int16_t>& aRuns);

  // Copies a box of aSrc onto aDst, leaving out pixels of the key colour
  // (null: none); bitmaps of different formats or palettes are converted
  // colour by colour.
  void KeyedCopy(TBitmap& aDst, int32_t x, int32_t y, int32_t w, int32_t h, TBitmap& aSrc, int32_t sx, int32_t sy,
                 const TColor* pKey);

 protected:
  TVectPainter() = default;
  void InitialiseInstance() override;
  void FinaliseInstance() override;

 private:
  using TGetColorProc = TColor (TVectPainter::*)(TVectSymbolType, TVectObjectType) const;
  using TRealToCanvasXYEvent = TPoint (TVectPainter::*)(const TFPoint&) const;
  using TRectInSideViewEvent = bool (TVectPainter::*)(const TFRect&, double) const;
  using TXYInsideViewEvent = bool (TVectPainter::*)(const TFPoint&, double) const;

  // The colour state saved around ring-by-ring painting.
  struct TColorState {
    TGetColorProc GetColorProc = nullptr;
    TBooleanMode LayerBoolean = baOr;
    TColor BackgroundColor = 0;
    TColor BooleanNotColor = 0;
    TColor ActColor = 0;
  };

  // Colour procedures.
  TColor GetColorBySymbol(TVectSymbolType aSymbolType, TVectObjectType aObjectType) const;
  TColor GetColorByObject(TVectSymbolType aSymbolType, TVectObjectType aObjectType) const;
  TColor GetColorByLayer(TVectSymbolType aSymbolType, TVectObjectType aObjectType) const;
  TColor GetColorByStep(TVectSymbolType aSymbolType, TVectObjectType aObjectType) const;
  TColor GetColorByActColor(TVectSymbolType aSymbolType, TVectObjectType aObjectType) const;
  // Rules 2 and 3 (frozen, selected) or the base colour.
  TColor StateOrBase(TColor aBase) const;
  bool SkeletonMode() const { return FRenderMode == vmQuickSkelton || FRenderMode == vmOutlineClear; }

  TColorState StoreColorState() const;
  void RestoreColorState(const TColorState& aState);
  // Sets FActColor, the clear colour and the polarity for one ring, and the
  // pen and brush to the ring colour.
  void SelectRingColor(const TColorState& aSaved, TIslandHole aRing, bool aKeyed);
  void SetPenAndBrushColor(TColor aColor);

  // View callbacks.
  void SelectViewCallbacks();
  bool XYInsideView(const TFPoint& rlXY, double aRad) const;
  bool RectInsideView(const TFRect& rlRect, double aRad) const;
  bool XYInsideRotatedView(const TFPoint& rlXY, double aRad) const;
  bool RectInsideRotatedView(const TFRect& rlRect, double aRad) const;
  bool RectAlwaysInside(const TFRect& rlRect, double aRad) const;
  TPoint RealToCanvasPlain(const TFPoint& rlXY) const;
  TPoint RealToCanvasMirror(const TFPoint& rlXY) const;
  TPoint RealToCanvasRotate(const TFPoint& rlXY) const;
  TPoint RealToCanvasRotateMirror(const TFPoint& rlXY) const;

  // Scratch bitmaps.
  void SizeScratchBitmaps(int32_t W, int32_t H);
  void EnsureBitmapSize(TBitmap& aBmp, int32_t W, int32_t H);
  void ApplyFormat(TBitmap& aBmp);
  TCanvas& CanvasOf(TBitmap* aBmp);

  // Symbol painting (one file of its own).
  bool PlacedBox(TVectSymbol& aSymbol, TFRect& aBox);
  int32_t CanvasSize(double rlSize) const;
  bool CommonSteps(TVectSymbol& aSymbol, TFRect& aBox, bool aBoxTest = true);
  // Paints the symbol's cached rings, as stroked lines of its width with
  // aAsPolyLines, else as islands and holes; false when it has none.
  bool PaintCache(TVectSymbol& aSymbol, bool aAsPolyLines = false);
  void PaintOneRing(TVectSymbol& aSymbol);
  void PaintRings(TVectSymbol& aSymbol, const TFRect& aBox, bool aAllowKeyed);
  void PaintCurve(TVectSymbol& aSymbol);
  void PaintQuickArc(const TFPoint& S, const TFPoint& E, const TFPoint& C, TRotateOrient aOrient, int32_t aDotRad);
  // Places and maps points into the shared canvas buffer; the count.
  int32_t MapRun(const TFPoint* aPoints, int32_t aCount, bool aDropRepeats);
  int32_t MapPointList(const lumitra::TVecPointList& aPoints);
  int32_t MapPointList(const lumitra::TPointChain& aPoints);
  void DrawBufferPolygon(int32_t aCount);
  void DrawBufferPolyLine(int32_t aCount);
  void PaintBySymbolType(TVectSymbol& aSymbol);
  void PaintPointSymbol(TVectSymbol& aSymbol);
  void PaintPointsSymbol(TVectSymbol& aSymbol);
  void PaintStraightLine(TVectSymbol& aSymbol);
  void PaintRndLine(TVectSymbol& aSymbol);
  void PaintArcSymbol(TVectSymbol& aSymbol);
  void PaintRectSymbol(TVectSymbol& aSymbol);
  void PaintEllipseSymbol(TVectSymbol& aSymbol);
  void PaintPolyLineSymbol(TVectSymbol& aSymbol);
  void PaintPolygonSymbol(TVectSymbol& aSymbol);
  void PaintThermalArcs(TVectSymbol& aSymbol);
  void PaintThermalSqrGaps(TVectSymbol& aSymbol);
  void PaintMixPolygon(TVectSymbol& aSymbol);
  void BuildCache(TVectSymbol& aSymbol);
  // What a surface or group changes while its members are painted: put back
  // when it goes out of scope, the key square's bitmap included.
  class TMemberLoop {
   public:
    explicit TMemberLoop(TVectPainter& aPainter);
    ~TMemberLoop();
    TMemberLoop(const TMemberLoop&) = delete;
    TMemberLoop& operator=(const TMemberLoop&) = delete;
    // The members' placement: the composite's own (null: none).
    const TStepRepeat* Placement() const { return FPlacement.HasPlacement ? &FPlacement.StepRepeat : nullptr; }
    // Takes the key square about the box; ends by copying it back.
    void TakeKeySquare(const TFRect& aBox);
    void ReturnKeySquare();

    TColorState Saved;
    TShapeStates States;

   private:
    TVectPainter& FPainter;
    TShapeStates FObjectStates;
    TStepRepeatState FPlacement;
    TBitmap* FPrevious = nullptr;
    TRect FSquare{};
    bool FTaken = false;
  };
  void PaintTextSymbol(TVectSymbol& aSymbol);
  void PaintSurface(TVectSymbol& aSymbol);
  void PaintGroup(TVectSymbol& aSymbol);
  void PaintSymbolLayer(TVectSymbol& aSymbol);
  void PaintPicture(TVectSymbol& aSymbol);
  void PaintControlPoints(TVectSymbol& aSymbol);
  // The items of a line-curve list as one path (polyline items in the
  // stMixPolygon colour, arcs and curves in red), closed when asked.
  void DrawLineCurvePath(const lumitra::TLineCurveList& aList, bool aClosed) {
    DrawLineCurvePath(aList.head(), nullptr, aClosed);
  }
  // The items from aFirst up to aEnd (not included; null: the list's end).
  void DrawLineCurvePath(const TLineCurve* aFirst, const TLineCurve* aEnd, bool aClosed);
  // Makes the island/hole bitmap active with a cleared square about the
  // placed box; false when it already was active.
  bool TakeKeySquare(const TFRect& aBox, TBitmap*& aPrevious, TRect& aSquare);
  // The canvas box of a world box's four mapped corners.
  TRect CanvasBoxOf(const TFRect& aBox) const;
  // Makes the island/hole bitmap active in aPrevious's layout and size.
  void ActivateKeyBitmap(TBitmap* aPrevious);
  void ReturnKeySquare(TBitmap* aPrevious, const TRect& aSquare);
  // Every copy a block step-and-repeat entry makes (ix outer, iy inner, or
  // the entry itself when it repeats at most once), each composed inside
  // the outer placement when there is one.
  static void ForEachBlockCopy(const TStepRepeat& aEntry, const TStepRepeat* pOuter,
                               const std::function<void(const TStepRepeat&)>& aVisit);
  void PutLayerBitmap(TBitmap& aBmp, int32_t aVisibleCount);
  void CompositeLayers(TBitmap& aBmp, TVectCam& aVectCam, int32_t aStep, int32_t aTopLayer, bool aOnlyTopLayer,
                       bool aShowChildSteps, const TStepRepeat* PStpRpt, const TColor* pAssignTopColor,
                       int32_t aVisibleCount);
  bool DrawChildStepOnce(TVectCam& aVectCam, int32_t aChildStep, int32_t aLayer);
  void CopyChildStepPicture(const TFRect& aPlacedBox, const TStepRepeat& aPlacement);
  enum class TExportKind { Bmp, Mvi };
  void PaintObjectPathLayer(TVectCam& aVectCam, int32_t aStep, int32_t aLyr, const TStepRepeat* P, bool aShowSequence,
                            const int32_t* pOnlySymbId);
  void PaintObjectPathBlock(TDynVectSymbols& aSymbols, TDynBooleanLayers& aBooleanLayers, bool aShowSequence,
                            const int32_t* pOnlySymbId);
  void ObjectPath(const TVectView& aView, TColor aClr, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                  bool blShowSequence, bool aShowChildSteps, const int32_t* pPaintOnlySymbId);
  bool RunExport(TExportKind aKind, const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                 double aMM_Per_Pixel, const TFRect* pAssignedOutputMinMax, TRect* pOutputRasterMinMax,
                 const TColor* pForeColor, const TColor* pBackColor, TPixelFormat aPxlFormat,
                 std::vector<TFRect>* aSplitRectList, double* pAllocatTotalMBytes);

  // Services held for the painter's life.
  TM2dShapeDecoder* FShapeDecoder = nullptr;
  TVectManager* FVectManager = nullptr;
  TRastPainter* FRastPainter = nullptr;
  TVectFontManager* FFontManager = nullptr;
  TPainterFont FFont;

  std::vector<std::string> FDebugStrings;
  const TVectCam* FPActVectCam = nullptr;
  int32_t FActStep = 0;
  int32_t FActLayer = 0;
  int32_t FActChildStep = 0;
  TValueUnit FDataUnit = uInch;
  TVectSymbolType FActTVectSymbolType = stNone;
  TVectObjectType FActTVectObjectType = otShape;
  TColor FActColor = clBlue;
  TColor FBackgroundColor = clBlack;
  TColor FTransparentColor = 0xFF00FE;
  TColor FBooleanNotColor = clBlack;
  TStateColors FStateColor{};
  std::vector<TColor> FLayerColors;
  std::vector<TColor> FStepColors;
  std::array<TColor, 81> FVectSymbolColors{};
  std::array<TColor, 3> FVectObjectColors{};
  std::array<TColor, 12> FLayerTypeColors{};
  std::array<bool, 12> FLayerTypeVisibles{};
  uint8_t FSolderMaskAlpha = 200;
  int32_t FPenWidth = 1;
  TPenMode FPenMode = pmCopy;
  TBrushStyle FBrushStyle = bsSolid;  // carried, not read by painting
  TVectView FActView{};
  TFRect FActViewZMinMax;
  TFRect FRotateActView;
  double FQuickCos = 1.0;
  double FQuickSin = 0.0;
  double FMirror_2CX = 0.0;
  TBooleanMode FActLayerBoolean = baOr;
  TBitmap* FPActBitmap = nullptr;
  TCanvas* FActCanvas = nullptr;
  TBitmap FLayerBitmap;
  TBitmap FIslandHoleBitmap;
  TBitmap FMultipleLayersBitmap;
  TBitmap FStpRptSourceBitmap;
  TBitmap FStpRptRotateBitmap;
  // Canvases of the scratch bitmaps, and of the last caller's bitmap.
  std::vector<std::unique_ptr<TCanvas>> FScratchCanvases;
  std::unique_ptr<TCanvas> FForeignCanvas;
  TPixelFormat FCanvasPixelFormat = pf8bit;
  std::array<bool, 81> FVectSymbolVisibles{};
  std::array<bool, 3> FVectObjectVisibles{};
  TVPRenderMode FRenderMode = vmQuickSolid;
  TVPRenderColor FRenderColor = vcByTVectLayer;
  TShapeStates FActTVectObjectStates;
  TShapeStates FActFinalStates;
  bool FEnableRasterStepRepeat = true;
  std::uint32_t FSingleBmpBytes = 0;
  TRect FStpRptSourceBitmapMinMax;
  TRect FStpRptSourceCnvMinMax;
  bool FStpRptSourceDrawed = false;
  TXYInsideViewEvent FXYInsideActView = nullptr;
  TRectInSideViewEvent FRectInSideActView = nullptr;
  TRealToCanvasXYEvent FRealToCanvasXY = nullptr;
  TGetColorProc FGetColorProc = nullptr;
  TStepRepeatState FStepRepeat;
  bool FShowProfile = true;
  bool FDecodeOdbDynamicString = true;
  bool FDoPolygonBoolean = false;
  bool FStorePolygonInDummy = false;
  bool FAutoChangeShapeDecoderPrecision = true;
  bool FSymbolGroupTransparent = false;
  bool FRenderSelectedOnly = false;
  int32_t FActNet = -1;
  bool FEnableEnlargeNegativeRndLineWidth = false;
  bool FShowDarkAllNets = true;
  // The object loop's scratch symbol (scaled shapes, lines and arcs).
  TVectSymbol FScratchSymbol;
};
