#pragma once
// TVectViewControler: the arithmetic of a vector view (TVectView). It fits a
// world box into a canvas rectangle of pixels, maps points, lengths and
// boxes between world coordinates (Y upward, the caller's data unit) and
// canvas coordinates (Y downward, pixels), zooms and pans, and keeps lists
// of views.
//
// Rotation and mirror act in canvas space about the canvas centre: a world
// point is mapped, then turned by ViewDegree (the rotation formula applied
// to canvas coordinates, so a positive angle turns clockwise on the screen),
// then mirrored about the centre column; the way back undoes the mirror
// first. Every conversion to an integer rounds half to even. S below is
// ScaleCanvasDivReal, canvas pixels per world unit.
//
// The service holds no view state: every view lives in the caller's record
// or list, so the conversions are static. The view-history files of the
// service are kept in their own source (they need the file services).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "M2dTypeDefine.h"
#include "ServiceFrame.h"
#include "UtyDataManager.h"
#include "UtyEvents.h"
#include "VectTypeDefine.h"

// The service's abstract base (see ARCHITECTURE.md, "Services"); it declares nothing of its own.
class TAbstractVectViewControler {
 public:
  virtual ~TAbstractVectViewControler() = default;
};

class TVectViewControler : public lumitra::TServiceFrame<TVectViewControler>, public TAbstractVectViewControler {
  friend class lumitra::TServiceFrame<TVectViewControler>;

 public:
  static constexpr const char* UnitName = "VectViewControl";

  // A list of views: each item a heap copy of a view, owned by the list.
  using TVectViewList = lumitra::TRecordList<TVectView>;

  // Used only by the view-history files.
  TRunningProgressProc OnRunningProgress;
  TOnOutputLogInfoProc OnOutputLogInfo;

  // ------------------------------------------------------------ world to canvas
  // Mapped, turned, mirrored, rounded.
  static TPoint RealToCanvasXY(const TVectView& aView, double rlX, double rlY);
  // The same without rounding.
  static TFPoint RealToCanvasXY_TFPoint(const TVectView& aView, double rlX, double rlY);
  // Neither turned nor mirrored.
  static TPoint RealToCanvasXY_NoRotateMirrorX(const TVectView& aView, double rlX, double rlY);
  // Mirrored (x := _2CX - x) when the view mirrors; not turned.
  static TPoint RealToCanvasXY_MirrorX(const TVectView& aView, double rlX, double rlY, double _2CX);
  // Turned with the given cosine and sine when the view is turned; not
  // mirrored.
  static TPoint RealToCanvasXY_Rotate(const TVectView& aView, double rlX, double rlY, double CosTheta,
                                      double SinTheta);
  // Turned as RealToCanvasXY_Rotate, then mirrored as RealToCanvasXY_MirrorX.
  static TPoint RealToCanvasXY_RotateMirrorX(const TVectView& aView, double rlX, double rlY, double _2CX,
                                             double CosTheta, double SinTheta);

  // ------------------------------------------------------------ canvas to world
  // The exact inverse of RealToCanvasXY_TFPoint. When S is 0 the result is
  // left unwritten, so the caller's variable keeps what it held (the
  // one-argument forms below return their `aUnchanged` then).
  static void CanvasToRealXY_TFPoint(const TVectView& aView, double cnvX, double cnvY, TFPoint& aResult);
  static TFPoint CanvasToRealXY_TFPoint(const TVectView& aView, double cnvX, double cnvY,
                                        const TFPoint& aUnchanged = ZeroFPoint);
  static void CanvasToRealXY(const TVectView& aView, int32_t cnvX, int32_t cnvY, TFPoint& aResult);
  static TFPoint CanvasToRealXY(const TVectView& aView, int32_t cnvX, int32_t cnvY,
                                const TFPoint& aUnchanged = ZeroFPoint);
  // The variants for loops that precompute the trigonometry; they do not
  // test S.
  static TFPoint CanvasToRealXY_NoRotateMirrorX(const TVectView& aView, int32_t cnvX, int32_t cnvY);
  static TFPoint CanvasToRealXY_MirrorX(const TVectView& aView, int32_t cnvX, int32_t cnvY, double _2CX);
  // Cosine and sine of -ViewDegree.
  static TFPoint CanvasToRealXY_Rotate(const TVectView& aView, int32_t cnvX, int32_t cnvY, double ReverseCosTheta,
                                       double ReverseSinTheta);
  // Mirrored first, then turned.
  static TFPoint CanvasToRealXY_RotateMirrorX(const TVectView& aView, int32_t cnvX, int32_t cnvY, double _2CX,
                                              double ReverseCosTheta, double ReverseSinTheta);

  // ------------------------------------------------------------ lengths
  // Round(S x rlSize + 0.5): 2.2 gives 3, 2 gives 2 and 3 gives 4.
  static int32_t RealToCanvasSize(const TVectView& aView, double rlSize);
  static double RealToCanvasSize_Double(const TVectView& aView, double rlSize);
  static double CanvasToRealSize(const TVectView& aView, int32_t cnvSize);
  static double CanvasToRealSize_Double(const TVectView& aView, double cnvSize);
  // Each delta's size in world units with the delta's own sign; the Y sign
  // is not flipped, rotation and mirror are ignored.
  static TFPoint CanvasToRealDXY(const TVectView& aView, int32_t cnvDX, int32_t cnvDY);

  // ------------------------------------------------------------ boxes
  // The smallest and largest canvas coordinates of the four mapped corners.
  static void RealToCanvasMinMax(const TVectView& aView, double rlMinX, double rlMinY, double rlMaxX, double rlMaxY,
                                 int32_t& cnvMinX, int32_t& cnvMinY, int32_t& cnvMaxX, int32_t& cnvMaxY);
  static void CanvasToRealMinMax(const TVectView& aView, int32_t cnvMinX, int32_t cnvMinY, int32_t cnvMaxX,
                                 int32_t cnvMaxY, double& rlMinX, double& rlMinY, double& rlMaxX, double& rlMaxY);

  // ------------------------------------------------------------ fitting
  // Fits the world box into the canvas box (both ordered first). A world
  // box without width or height is fitted as if it had 0.0001; the stored
  // box keeps the given values. Rotation, mirror and units stay.
  static void RefreshView1(TVectView& aView, double aVMinX, double aVMinY, double aVMaxX, double aVMaxY,
                           int32_t aCnvMinX, int32_t aCnvMinY, int32_t aCnvMaxX, int32_t aCnvMaxY);
  // A new world box in the view's own canvas.
  static void RefreshView2(TVectView& aView, double aVMinX, double aVMinY, double aVMaxX, double aVMaxY);
  // The view's requested box in a new canvas.
  static void RefreshView3(TVectView& aView, int32_t aCnvMinX, int32_t aCnvMinY, int32_t aCnvMaxX,
                           int32_t aCnvMaxY);
  // The box of the canvas at the given scale about the shown centre.
  static void RefreshView4(TVectView& aView, double aCnvDivRealScale);
  // A zeroed view with the two units, fitted from (0, 0)-(800, 600) into a
  // canvas of (0, 0)-(800, 600).
  static void InitialView(TVectView& aView, TValueUnit aDisplayUnit, TValueUnit aDataUnit);

  // ------------------------------------------------------------ zoom and pan
  // S x 1.5 (in) or S x 0.5 (out) about the shown centre; nothing for a
  // shown box narrower or lower than 0.0001.
  static void ViewZoomIn(TVectView& aView);
  static void ViewZoomOut(TVectView& aView);
  // Centres the shown box on the point and copies it into the requested
  // box; S and the canvas stay.
  static void ViewAt(TVectView& aView, const TFPoint& rlXY);
  static void ViewLeft(TVectView& aView, double aStepRatio);
  static void ViewRight(TVectView& aView, double aStepRatio);
  static void ViewUp(TVectView& aView, double aStepRatio);
  static void ViewDown(TVectView& aView, double aStepRatio);
  // Clamps the shown centre into the limits (the maximum first, then the
  // minimum, limits not reordered) and centres there.
  static void ViewLimit(TVectView& aView, double aMinX, double aMinY, double aMaxX, double aMaxY);

  // ------------------------------------------------------------ view lists
  // A null list does nothing.
  static void Add_TVectView(TVectViewList* aViewList, const TVectView& aView);
  // Nothing for an index outside 0 .. Count - 1.
  static void Del_TVectView(TVectViewList* aViewList, int32_t aDelID);
  static void Clear_TVectViewList(TVectViewList* aViewList);

  // ------------------------------------------------------------ view history (".vhf")
  // One line per view: 25 comma-terminated fields, CR LF. Numbers always
  // use a point as decimal separator. Input/output errors throw
  // std::system_error.
  // False for a null or empty list.
  bool SaveViewHistry0(const TVectViewList* aViewList, const std::string& aFn);
  // Asks for the name (extension forced to ".vhf"); aFn empty when cancelled.
  bool SaveViewHistry1(const TVectViewList* aViewList, std::string& aFn);
  // Empties the list first; a line that does not convert is shown to the
  // user and skipped. True when the list then holds a view.
  bool LoadViewHistry0(TVectViewList* aViewList, const std::string& aFn);
  bool LoadViewHistry1(TVectViewList* aViewList, std::string& aFn);
  static std::string WriteViewHistoryLine(const TVectView& aView);
  // False for an empty line; throws on a field that does not convert.
  static bool ParseViewHistoryLine(const std::string& aLine, TVectView& aView);

 protected:
  TVectViewControler() = default;

};
