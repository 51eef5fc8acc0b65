#pragma once
// TRastShapePainter: draws pixels, lines, polylines, polygons, rectangles
// and ellipses straight into raw pixel memory, without a canvas: a
// Bresenham line, thick lines as filled stroke outlines, a scan-line
// polygon filler with its own edge table, and scan-line rectangles and
// ellipses with a pen border of any width. It also offsets an integer
// polygon sideways by a distance.
//
// The canvas is given by six values: the address of the row stored first,
// the bytes from one stored row to the next, the width and height, the
// bytes per pixel (1, 3 or 4) and whether the bottom row is stored first.
// Pixel (x, y) counts x from the left and y from the top. A colour is a
// pixel value: its low bytes, lowest first, are copied into the pixel (a
// palette index, or blue, green, red). Nothing is ever written outside the
// canvas; a canvas whose values do not describe one draws nothing.
//
// Point arrays are runs startID .. startID + pointNum - 1 of a
// TConstPoints; a run that does not lie in the array draws nothing.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "M2dTypeDefine.h"
#include "ServiceFrame.h"

class TM2dShapeDecoder;

// The painter's abstract base (see ARCHITECTURE.md, "Services"): two operations
// no painter implements; calling one is a programming error.
class TAbstractRastShapePainter {
 public:
  virtual ~TAbstractRastShapePainter() = default;
  virtual void RastShapPainterProc(std::int32_t) { throw std::logic_error("Abstract Error"); }
  virtual bool RastShapPainterFunc(std::int32_t) { throw std::logic_error("Abstract Error"); }
};

class TRastShapePainter : public lumitra::TServiceFrame<TRastShapePainter>, public TAbstractRastShapePainter {
  friend class lumitra::TServiceFrame<TRastShapePainter>;

 public:
  static constexpr const char* UnitName = "RastShapePaint";

  // Polygon filling also adds both ends of flat edges and edges one row
  // high on their upper row, closing gaps along near-horizontal borders.
  // True from the first creation on.
  bool FixPolygonGap() const { return FFixPolygonGap; }
  void SetFixPolygonGap(bool aValue) { FFixPolygonGap = aValue; }

  void SetPixel(std::int32_t aX, std::int32_t aY, std::int32_t aColor, void* CnvScan0, std::int32_t cnvRowBytes,
                std::int32_t CnvWidth, std::int32_t CnvHeight, std::int32_t cBytesPerPixel, bool cnvDIBUpWard);
  // Pen widths below 2: the thin line, start pixel written, end pixel left
  // out (a line whose end the canvas cut off is drawn to the canvas edge).
  // Wider pens fill the stroke outline of the end type (leShape draws
  // nothing).
  void Line(std::int32_t lineSX, std::int32_t lineSY, std::int32_t lineEX, std::int32_t lineEY, std::int32_t aPenWidth,
            std::int32_t aPenColor, void* CnvScan0, std::int32_t cnvRowBytes, std::int32_t CnvWidth,
            std::int32_t CnvHeight, std::int32_t cBytesPerPixel, bool cnvDIBUpWard, TLineEndType aLineEndType);
  // Thin: each segment as an outline edge, at least its start pixel. Wide:
  // each segment a thick line with square (aLineHeight not 0) or round ends.
  void PolyLine(const TConstPoints& aPolyLine, std::int32_t startID, std::int32_t pointNum, std::int32_t aPenWidth,
                std::int32_t aPenColor, void* CnvScan0, std::int32_t cnvRowBytes, std::int32_t CnvWidth,
                std::int32_t CnvHeight, std::int32_t cBytesPerPixel, bool cnvDIBUpWard, std::int32_t aLineHeight);
  // Solid: scan-line fill in the brush colour (the pen is not drawn);
  // otherwise the outline in the pen colour. A polygon of one row or column
  // becomes a thin line in the pen colour.
  void Polygon(const TConstPoints& aPolygon, std::int32_t startID, std::int32_t pointNum, std::int32_t aPenWidth,
               std::int32_t aPenColor, std::int32_t aBrushColor, bool isSolid, void* CnvScan0, std::int32_t cnvRowBytes,
               std::int32_t CnvWidth, std::int32_t CnvHeight, std::int32_t cBytesPerPixel, bool cnvDIBUpWard);
  // Every edge, the closing one included, as a thin line: each vertex once.
  void Polygon_Outline(const TConstPoints& aPolygon, std::int32_t startID, std::int32_t pointNum,
                       std::int32_t aPenColor, void* CnvScan0, std::int32_t cnvRowBytes, std::int32_t CnvWidth,
                       std::int32_t CnvHeight, std::int32_t cBytesPerPixel, bool cnvDIBUpWard);
  // Filled in the brush colour inside a pen border max(aPenWidth, 1) wide
  // centred on the edges.
  void Rectangle(std::int32_t aLeft, std::int32_t aTop, std::int32_t aRight, std::int32_t aBottom,
                 std::int32_t aPenWidth, std::int32_t aPenColor, std::int32_t aBrushColor, void* CnvScan0,
                 std::int32_t cnvRowBytes, std::int32_t CnvWidth, std::int32_t CnvHeight, std::int32_t cBytesPerPixel,
                 bool cnvDIBUpWard);
  // A pen ring max(aPenWidth, 1) wide centred on the ellipse in the box,
  // filled in the brush colour when isSolid. A box of zero width or height
  // gives the pixel (aLeft, aTop).
  void Ellipse(std::int32_t aLeft, std::int32_t aTop, std::int32_t aRight, std::int32_t aBottom, std::int32_t aPenWidth,
               std::int32_t aPenColor, std::int32_t aBrushColor, bool isSolid, void* CnvScan0, std::int32_t cnvRowBytes,
               std::int32_t CnvWidth, std::int32_t CnvHeight, std::int32_t cBytesPerPixel, bool cnvDIBUpWard);
  // The closed polygon aPolygon[0 .. pointNum - 1] with every edge moved
  // aOffset along (-(ey - sy), ex - sx) / length, meeting edges joined at
  // their crossing and others bevelled; into nPolygon from index 0. Fewer
  // than 3 points (or an output that would not fit) change nothing; a
  // polygon without two distinct points gives npointNum 0.
  void PolygonBuffer(const TConstPoints& aPolygon, std::int32_t pointNum, std::int32_t aOffset, TConstPoints& nPolygon,
                     std::int32_t& npointNum);

 protected:
  TRastShapePainter() = default;
  void InitialiseInstance() override;
  void FinaliseInstance() override;

 private:
  struct TCanvasRef;
  void ThinLine(const TCanvasRef& cnv, std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey,
                std::uint32_t aColor, bool aAtLeastOnePixel);
  void FillPolygon(const TCanvasRef& cnv, const TPoint* pts, std::int32_t n, std::uint32_t aPenColor,
                   std::uint32_t aBrushColor);

  std::int32_t mRastShapPainter = 0;
  bool FFixPolygonGap = true;
  TM2dShapeDecoder* FShapeDecoder = nullptr;
  // Per-polygon edge table and per-row crossings, kept between calls so a
  // fill allocates nothing once they have grown.
  std::vector<double> FSlopes;
  std::vector<std::int32_t> FEdgeLo, FEdgeHi, FEdgeDy;
  std::vector<std::int32_t> FEdgeOrder, FActiveEdges;
  std::vector<std::int64_t> FCrossings;
  std::vector<TPoint> FStroke;
};
