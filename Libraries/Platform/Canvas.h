#pragma once
// A drawing surface over a TBitmap: pens, brushes, lines, polylines and
// rectangles, with the sixteen binary raster operations as pen modes, so
// that rubber-band figures drawn twice in XOR mode disappear again.
//
// Lines follow the platform's rules: a line includes its start pixel and
// leaves out its end pixel, and a polyline draws each shared vertex once, so
// a closed path in XOR mode touches every pixel of its outline exactly once.
// A pen of `Width` 1 (or less) is cosmetic: one pixel wide, styled. A wider
// solid pen draws lines, polylines, polygon and ellipse outlines and arcs as
// strokes of that width with round ends and joins (every pixel whose centre
// lies within Width / 2 of the path, each touched once per call); a
// rectangle's frame runs along its outermost pixels. Brushes fill with one
// colour.
//
// Filled figures (Polygon, Ellipse) take the pixels whose centres lie inside
// the outline by the even-odd rule, the right and bottom boundary left out,
// and then draw the outline with the pen over them.
//
// Colours become pixel values the way a device-independent bitmap takes
// them: an indexed bitmap takes the nearest entry of its colour table (the
// raster operation then works on the index), 15- and 16-bit bitmaps the
// packed word, 24- and 32-bit bitmaps the bytes B, G, R (and 0 as a 32-bit
// pixel's fourth byte).
#include <cstdint>
#include <span>

#include "Bitmap.h"
#include "VclTypes.h"

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

// How the pen's pixel value P combines with the pixel D already there.
enum TPenMode {
  pmBlack,        // 0
  pmWhite,        // all bits set
  pmNop,          // D
  pmNot,          // not D
  pmCopy,         // P
  pmNotCopy,      // not P
  pmMergePenNot,  // P or not D
  pmMaskPenNot,   // P and not D
  pmMergeNotPen,  // not P or D
  pmMaskNotPen,   // not P and D
  pmMerge,        // P or D
  pmNotMerge,     // not (P or D)
  pmMask,         // P and D
  pmNotMask,      // not (P and D)
  pmXor,          // P xor D
  pmNotXor        // not (P xor D)
};

enum TBrushStyle { bsSolid, bsClear };

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

class TCanvas {
 public:
  // Draws into `aBitmap`, which must outlive the canvas. Everything is
  // clipped to the bitmap as it is at the time of each call.
  explicit TCanvas(TBitmap& aBitmap) : FBitmap(aBitmap) {}

  TPen Pen;
  TBrush Brush;

  TBitmap& Bitmap() const { return FBitmap; }
  TPoint PenPos() const { return FPenPos; }

  // Starts a new line at (x, y); the pen style's dash pattern restarts.
  void MoveTo(int x, int y);
  // A line from the pen position to (x, y), end pixel left out; the pen
  // position becomes (x, y).
  void LineTo(int x, int y);
  // Lines through the points in order; the pen position is not used or
  // changed. One point draws nothing.
  void Polyline(std::span<const TPoint> aPoints);
  // The box (x1, y1)-(x2, y2), right column and bottom row left out: the
  // outline in the pen, the inside in the brush, both combined by the pen
  // mode. Corners in any order.
  void Rectangle(int x1, int y1, int x2, int y2);
  // Fills the box (right column and bottom row left out) with the brush,
  // copying, whatever the pen mode.
  void FillRect(const TRect& aRect);
  // A closed polygon through the points: the inside (even-odd rule) in the
  // brush, then the outline, closed back to the first point, in the pen;
  // both combined by the pen mode. Fewer than two points draw nothing.
  void Polygon(std::span<const TPoint> aPoints);
  // The ellipse inscribed in the box (x1, y1)-(x2, y2), right column and
  // bottom row left out: inside in the brush, outline in the pen.
  void Ellipse(int x1, int y1, int x2, int y2);
  // The outline of the ellipse inscribed in the box (x1, y1)-(x2, y2),
  // counter-clockwise on the screen from where the ray from its centre
  // through (x3, y3) meets it to where the ray through (x4, y4) does; the
  // whole ellipse when the two rays coincide.
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  // Draws `aSource` with its top-left corner at (x, y). Bitmaps of the same
  // format (and, for indexed formats, the same colour table) are copied row
  // by row; others are converted pixel by pixel.
  void Draw(int x, int y, const TBitmap& aSource);

  // The pixel value a colour has in the bitmap (see the top of this file).
  std::uint32_t ColorToPixelValue(TColor aColor) const;
  // The stored value of one pixel; 0 outside.
  std::uint32_t PixelValue(int x, int y) const;

 private:
  // Plots the pen along the segment, end left out, continuing the dash
  // pattern from FStylePos.
  void PenSegment(int x1, int y1, int x2, int y2);
  void Plot(int x, int y, std::uint32_t aValue, TPenMode aMode);
  bool PenDrawsAt(std::int64_t aStep) const;
  // The path in a pen wider than one pixel (round ends and joins).
  void WideStroke(std::span<const TPoint> aPoints, bool aClosed);
  // The pen's path: wide or cosmetic.
  void StrokePath(std::span<const TPoint> aPoints, bool aClosed);
  // Fills the even-odd inside of the ring with the brush.
  void FillRing(std::span<const TPoint> aPoints);
  bool WidePen() const { return Pen.Width > 1 && Pen.Style != psClear; }

  TBitmap& FBitmap;
  TPoint FPenPos;
  std::int64_t FStylePos = 0;
};
