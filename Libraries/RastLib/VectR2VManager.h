#pragma once
// TVectR2VManager: the raster-to-vector service. It turns a picture into a
// tree of outlines:
//  - the region tracer (VectR2VManager.cpp) finds every connected region of
//    one colour of an 8-bit or 24-bit picture and hangs the outer boundary
//    of each, a closed chain of pixel centres, under a root node;
//  - the tree operations (VectR2VManagerTree.cpp) fit those chains into
//    poly-lines, nest the outlines into islands and holes and map them into
//    world coordinates through a vector view.
//
// Pixels: column x from the left, row y from the top (downward); a pixel's
// centre is the integer point (x, y). Rows are reached through the service's
// row-pointer arrays only, never through per-pixel accessors.
//
// Tracing changes the picture: every boundary pixel followed is painted with
// a marker colour (24 bits: B 255, G 1, R 255, after pixels that already had
// it were repainted B 255, G 2, R 255; 8 bits: a palette index), so callers
// that need the picture afterwards trace a copy.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "M2dTypeDefine.h"
#include "RastTypeDefine.h"
#include "ServiceFrame.h"
#include "UtyEvents.h"
#include "VectTypeDefine.h"

// The service's abstract base (see ARCHITECTURE.md, "Services"); it adds nothing
// to the service frame.
class TAbstractVectR2VManager {
 public:
  virtual ~TAbstractVectR2VManager() = default;
};

class TVectR2VManager : public lumitra::TServiceFrame<TVectR2VManager>, public TAbstractVectR2VManager {
  friend class lumitra::TServiceFrame<TVectR2VManager>;

 public:
  static constexpr const char* UnitName = "VectR2VManage";

  // The colour tests a trace uses; chosen again at the start of each trace.
  using TSameColor24Func = bool (TVectR2VManager::*)(const TBGR24& clr1, const TBGR24& clr2) const;
  using TSameColor8Func = bool (TVectR2VManager::*)(const TColorTable& ColorTable, std::uint8_t clr1,
                                                    std::uint8_t clr2) const;

  // The neighbour offsets: entry 0 stays put, 1 to 8 turn counter-clockwise
  // on the screen from east: E, NE, N, NW, W, SW, S, SE (y downward).
  static constexpr std::array<TPoint, 9> NeighbourOffsets = {
      TPoint{0, 0}, TPoint{1, 0}, TPoint{1, -1}, TPoint{0, -1}, TPoint{-1, -1},
      TPoint{-1, 0}, TPoint{-1, 1}, TPoint{0, 1}, TPoint{1, 1}};
  // The direction back to where a step in direction d came from.
  static constexpr int32_t OppositeDirection(int32_t d) { return d - 4 >= 1 ? d - 4 : d + 4; }

  static constexpr TBGR24 MarkerColor{255, 1, 255};
  // What a pixel that already had the marker colour becomes before a trace.
  static constexpr TBGR24 PremarkedColor{255, 2, 255};

  // ------------------------------------------------------------ settings
  TOutlineMode R2VOutlineMode() const { return FOutlineMode; }
  void SetR2VOutlineMode(TOutlineMode aMode) { FOutlineMode = aMode; }
  std::uint8_t RTolerance() const { return FRTolerance; }
  std::uint8_t GTolerance() const { return FGTolerance; }
  std::uint8_t BTolerance() const { return FBTolerance; }
  void SetRTolerance(std::uint8_t aTol) { FRTolerance = aTol; }
  void SetGTolerance(std::uint8_t aTol) { FGTolerance = aTol; }
  void SetBTolerance(std::uint8_t aTol) { FBTolerance = aTol; }
  void SetRasterToVectorRGBTolerance(std::uint8_t tolR, std::uint8_t tolG, std::uint8_t tolB);
  // The paper colour: regions of this colour (within the colour test)
  // connect only through the sides of their pixels, regions of every other
  // colour also through their corners. Ink that touches at a corner is one
  // shape and closes the paper off there, as in print; were both colours
  // joined through corners, paper inside a frame with a diagonal step would
  // be one region with the paper outside it, and no nesting of outlines
  // could tell which side of the frame it lies on. Without a paper colour
  // (the default) every region connects through corners.
  const std::optional<TColor>& PaperColor() const { return FPaperColor; }
  void SetPaperColor(std::optional<TColor> aColor) { FPaperColor = aColor; }
  // With this set, a trace gives the memory of the rows it has passed back
  // to the system as it goes (a trace reads nothing above its seed row):
  // for a caller that drops the picture right after the trace. The
  // picture's pixels are then undefined (zero in part) once it ends.
  bool DiscardTracedRows() const { return FDiscardTracedRows; }
  void SetDiscardTracedRows(bool aOn) { FDiscardTracedRows = aOn; }
  int32_t GapPxlTolerance() const { return FGapPxlTolerance; }
  void SetGapPxlTolerance(int32_t aGap) { FGapPxlTolerance = aGap; }

  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(TRunningProgressProc aProc) { FOnRunningProgress = std::move(aProc); }
  const TOnOutputLogInfoProc& OnOutputLogInfo() const { return FOnOutputLogInfo; }
  void SetOnOutputLogInfo(TOnOutputLogInfoProc aProc) { FOnOutputLogInfo = std::move(aProc); }

  // ------------------------------------------------------------ colour tests
  // Equal blue, green and red.
  bool SameColor24Exact(const TBGR24& clr1, const TBGR24& clr2) const;
  // Every channel within its tolerance: the difference below the tolerance,
  // and a channel whose tolerance is 0 must match exactly.
  bool SameColor24Tolerance(const TBGR24& clr1, const TBGR24& clr2) const;
  // Equal palette indexes.
  bool SameColor8Exact(const TColorTable& ColorTable, std::uint8_t clr1, std::uint8_t clr2) const;
  // The two table entries pass SameColor24Tolerance.
  bool SameColor8Tolerance(const TColorTable& ColorTable, std::uint8_t clr1, std::uint8_t clr2) const;
  // The tests the last trace chose (the exact ones when every tolerance is
  // 0, else the tolerance ones).
  TSameColor24Func SameColor24() const { return FSameColor24; }
  TSameColor8Func SameColor8() const { return FSameColor8; }

  // ------------------------------------------------------------ the region tracer
  // Traces every region of an 8-bit or 24-bit bitmap and appends one child
  // per region to aSymbol (named "Polygon%d" by seed number, both fill
  // colours the region's colour, R2VPxls the outer boundary from the seed
  // round to the seed, R2VMinMax its box). pTransparentColor names the
  // marker instead: a colour laid out as TBGR24 for 24 bits, a palette
  // index (low byte) for 8 bits; its pixels become no region. Nothing
  // happens for null, empty or other bitmaps.
  void RasterToPolygons_TBitmap(TBitmap* aBmp, const int32_t* pTransparentColor, TR2vSymbol& aSymbol);
  void Raster24BitToPolygons_TBitmap(TBitmap* aBmp, const int32_t* pTransparentColor, TR2vSymbol& aSymbol);
  void Raster8BitToPolygons_TBitmap(TBitmap* aBmp, const int32_t* pTransparentColor, TR2vSymbol& aSymbol);
  // Raw pixel memory: the bottom row's address when ImgDIBUpWard (rows
  // stored bottom-up), else the top row's; rows ImgRowBytes apart. Nothing
  // for null memory, a size of 0 or less, a width above 10,000,000 or rows
  // shorter than the width needs. The 8-bit form lends one colour-table
  // entry to the marker for its duration.
  void Raster24BitToPolygons(std::uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight,
                             bool ImgDIBUpWard, const int32_t* pTransparentColor, TR2vSymbol& aSymbol);
  void Raster8BitToPolygons(std::uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight,
                            TColorTable& ColorTable, bool ImgDIBUpWard, const int32_t* pTransparentColor,
                            TR2vSymbol& aSymbol);

  // ------------------------------------------------------------ the outline tree
  // Replaces every node's fitted outline (R2VPoints), the root's included,
  // by the fit of its pixel outline at aPxlTol pixels; the pixel outlines
  // stay, so fitting can be repeated with another tolerance. With
  // blPixelArea the fit is of the outline around the pixels' area (through
  // the pixel corners, see TPixelAreaOutline) instead of the chain of pixel
  // centres, so that the outline encloses the region's pixels whole.
  void FittingR2vTreeObject(TR2vSymbol& aSymbol, double aPxlTol, bool blPixelArea = false);
  // The same, calling aAfterFit(node) on every node right after its fit, on
  // the thread that fitted it: a step of each outline on its own (it may
  // read and change that node's points and pixels, never another node's)
  // rides on the fit's pass instead of walking the tree once more.
  void FittingR2vTreeObject(TR2vSymbol& aSymbol, double aPxlTol, bool blPixelArea,
                            const std::function<void(TR2vSymbol&)>& aAfterFit);
  // Nests the root's children: each goes under the first later outline (in
  // the order of their lowest pixel rows) whose box holds its box and whose
  // fitted outline holds its first traced pixel (its first fitted point
  // when it has no pixels). Where that point lies within the last fit's
  // tolerance (plus a pixel) of a fitted outline, the outline around that
  // outline's traced pixels answers instead, when it has them: a fit may
  // cut off a hole one pixel wide at a stroke's edge. Then marks them: with
  // aStartWithIsland every top-level outline is an island; without it a
  // top-level outline of the root's colour is a hole and one of another
  // colour an island; each level below alternates.
  void LayerR2vTreeObject(TR2vSymbol& aPolygons, bool aStartWithIsland);
  // Maps every fitted point of the tree from canvas pixels into world
  // coordinates through the view, plus the shift when given. Pixel outlines
  // and boxes stay. A view without a scale maps nothing.
  void CanvasToRealXY(const TVectView& aVecView, TR2vSymbol& aSymbol, const TFPoint* pRealShiftXY);
  // The same for one node's fitted points alone (not the nodes below it):
  // safe to call on several nodes at once.
  static void CanvasToRealXY_Node(const TVectView& aVecView, TR2vSymbol& aNode, const TFPoint* pRealShiftXY);
  // Mirrors every fitted point about the line y = *pFlipCY (y = 0 without).
  void FlipY(TR2vSymbol& aSymbol, const double* pFlipCY);
  // Kept in the interface; writes nothing but ptNum = 0.
  void FlatenR2vTreeObject(TR2vSymbol& aTreePolygons, TConstFPoints& onePolygon, int32_t& ptNum);

  // ------------------------------------------------------------ one region from a point
  // (VectR2VManagerExtras.cpp) The bitmap forms take 8-bit and 24-bit
  // bitmaps; the raw forms take pixel memory as the region tracer does.
  // None of them changes the picture, except the region-pixel fill.

  // The nearest edge of the region holding InXY: rays in all eight
  // directions (or only *pSearchDirection when it is 1 to 8) step over gaps
  // of up to GapPxlTolerance pixels; the shortest wins. aEdgeXY is its last
  // region pixel, aOutXY the first pixel beyond it (or the first position
  // off the picture), aOutDir its direction. True when the edge is less
  // than 800 steps away.
  bool GetEdgePoint_TBitmap(TBitmap* aBmp, const TPoint& InXY, TPoint& aEdgeXY, TPoint& aOutXY, int32_t& aOutDir,
                            const int32_t* pSearchDirection);
  bool GetEdgePoint_24Bit(std::uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight,
                          bool ImgDIBUpWard, const TPoint& InXY, TPoint& aEdgeXY, TPoint& aOutXY, int32_t& aOutDir,
                          const int32_t* pSearchDirection);
  bool GetEdgePoint_8Bit(std::uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight,
                         const TColorTable& ColorTable, bool ImgDIBUpWard, const TPoint& InXY, TPoint& aEdgeXY,
                         TPoint& aOutXY, int32_t& aOutDir, const int32_t* pSearchDirection);
  // The outline of the region holding InXY as a pixel list, traced from its
  // nearest edge. InColor receives the colour at InXY laid out as TBGR24
  // (or *PAverageColor while a tolerance is active). With blStopOnBorder
  // the outermost ring of pixels is off limits and an outline that meets it
  // ends there (with blCwBackSearch traced both ways, border to border);
  // aMeetBorder tells that the outline met the limits.
  void RasterToOnePolygon_TBitmap(TBitmap* aBmp, const TPoint& InXY, const int32_t* PAverageColor,
                                  int32_t& InColor, lumitra::TVecPointList& aPxlList, bool& aMeetBorder,
                                  bool blStopOnBorder, bool blCwBackSearch);
  void Raster24BitToOnePolygon(std::uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight,
                               bool ImgDIBUpWard, const TPoint& InXY, const int32_t* PAverageColor, int32_t& InColor,
                               lumitra::TVecPointList& aPxlList, bool& aMeetBorder, bool blStopOnBorder,
                               bool blCwBackSearch);
  void Raster8BitToOnePolygon(std::uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight,
                              const TColorTable& ColorTable, bool ImgDIBUpWard, const TPoint& InXY,
                              const int32_t* PAverageColor, int32_t& InColor, lumitra::TVecPointList& aPxlList,
                              bool& aMeetBorder, bool blStopOnBorder, bool blCwBackSearch);
  // Up to RegionPixelLimit pixels of the region holding InXY, gathered
  // depth first from its nearest edge and painted with the colour at InXY.
  // With pRGBTolerance the tolerance test with those tolerances (for this
  // call only), else the exact test. The bitmap form takes 8 and 24 bits;
  // Raster8BitToPixelsList_TBitmap does nothing.
  static constexpr int32_t RegionPixelLimit = 1001;
  void Raster24BitToPixelsList_TBitmap(TBitmap* aBmp, const TPoint& InXY, const TBGR24* pRGBTolerance,
                                       lumitra::TVecPointList& aPxlList);
  void Raster8BitToPixelsList_TBitmap(TBitmap* aBmp, const TPoint& InXY, const TBGR24* pRGBTolerance,
                                      lumitra::TVecPointList& aPxlList);
  void Raster24BitScanLinesToPixelsList(std::uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth,
                                        int32_t ImgHeight, bool ImgDIBUpWard, const TPoint& InXY,
                                        const TBGR24* pRGBTolerance, lumitra::TVecPointList& aPxlList);
  void Raster8BitScanLinesToPixelsList(std::uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth,
                                       int32_t ImgHeight, const TColorTable& ColorTable, bool ImgDIBUpWard,
                                       const TPoint& InXY, const TBGR24* pRGBTolerance,
                                       lumitra::TVecPointList& aPxlList);
  // Moves every point by the grey-difference weighted mean offset of its
  // eight neighbours (8 and 24-bit bitmaps).
  void GetSubPixel_TBitmap(TBitmap* oBmp, lumitra::TVecPointList& aPxlList);
  // 0 for equal pixels, else the NeighbourOffsets direction (1 to 8) that
  // comes nearest to the vector from sXY to eXY.
  static int32_t GetPixelDirection9(const TPoint& sXY, const TPoint& eXY);

 protected:
  TVectR2VManager() = default;
  void InitialiseInstance() override;
  void FinaliseInstance() override;

  // Reports progress when the event is assigned.
  void Progress(const char* aCaption, int64_t aDone, int64_t aTotal) const;
  void ProgressEnd() const;

  // Chooses the colour tests from the tolerances.
  void ChooseColorTests();

  // Per-trace scratch, kept between traces so that tracing allocates
  // nothing per pixel: the boundary points of the trace in progress and the
  // pixels to be painted.
  std::vector<TPoint> FTraceBuffer;
  std::vector<TPoint> FPaintBuffer;

  TPConstBGR24sArray F24ScanLines;
  TPConstRGB8sArray F8ScanLines;
  TOutlineMode FOutlineMode = omInn;
  // Stored in the order red, blue, green.
  std::uint8_t FRTolerance = 10;
  std::uint8_t FBTolerance = 10;
  std::uint8_t FGTolerance = 10;
  TSameColor8Func FSameColor8 = &TVectR2VManager::SameColor8Exact;
  TSameColor24Func FSameColor24 = &TVectR2VManager::SameColor24Exact;
  int32_t FGapPxlTolerance = 2;
  std::optional<TColor> FPaperColor;
  bool FDiscardTracedRows = false;
  // The tolerance of the last fit of a tree: how far its fitted rings may
  // stray from their regions' edges, which the nesting allows for.
  double FFittedPxlTol = 1.5;
  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;
};
