/*
 * Implements TCanvas by reading and writing raw pixel values in the bitmap's rows. Pen and brush
 * drawing go through Plot, which clips one pixel and combines the new value with the stored one by
 * the pen mode; FillRect and the fast path of Draw write bytes directly instead. Cosmetic lines go
 * through PenSegment, whose dash position FStylePos is reset by MoveTo and StrokePath and advanced
 * by each segment; wide pens go through WideStroke. Ellipses and arcs become point lists from
 * EllipsePoints, which FillRing fills by scanlines and StrokePath outlines.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// floor(a / b) for b > 0. The numerators of a line's steps can pass 64 bits
// for end points near the ends of the integer range.
std::int64_t FloorDiv(__int128 a, __int128 b) {
  // C++ division truncates toward zero, so a negative quotient with a remainder is one too high;
  // e.g. -3 / 2 gives -1, and the decrement makes it -2, the floor of -1.5.
  __int128 q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return static_cast<std::int64_t>(q);
}

// Dash patterns of a cosmetic pen, in pixels: on, off, on, off...
struct TDashPattern {
  // Only the first count entries of lengths are used; period is their sum, e.g. 9 + 6 + 3 + 6 = 24
  // for dash-dot.
  int count;
  int lengths[6];
  int period;
};

// A null result means the style is drawn solid; PenDrawsAt then draws every step.
const TDashPattern* PatternOf(TPenStyle aStyle) {
  static const TDashPattern dash{2, {18, 6}, 24};
  static const TDashPattern dot{2, {3, 3}, 6};
  static const TDashPattern dashDot{4, {9, 6, 3, 6}, 24};
  static const TDashPattern dashDotDot{6, {9, 3, 3, 3, 3, 3}, 24};
  switch (aStyle) {
    case psDash: return &dash;
    case psDot: return &dot;
    case psDashDot: return &dashDot;
    case psDashDotDot: return &dashDotDot;
    case psSolid:
    case psClear:
    case psInsideFrame: return nullptr;
  }
  return nullptr;
}

// Results can carry bits above the pixel's depth (pmWhite gives all 32); Plot masks them off with
// MaskOf. An unknown mode leaves the pixel as it is.
std::uint32_t Combine(TPenMode aMode, std::uint32_t p, std::uint32_t d) {
  switch (aMode) {
    case pmBlack: return 0;
    case pmWhite: return ~0u;
    case pmNop: return d;
    case pmNot: return ~d;
    case pmCopy: return p;
    case pmNotCopy: return ~p;
    case pmMergePenNot: return p | ~d;
    case pmMaskPenNot: return p & ~d;
    case pmMergeNotPen: return ~p | d;
    case pmMaskNotPen: return ~p & d;
    case pmMerge: return p | d;
    case pmNotMerge: return ~(p | d);
    case pmMask: return p & d;
    case pmNotMask: return ~(p & d);
    case pmXor: return p ^ d;
    case pmNotXor: return ~(p ^ d);
  }
  return d;
}

// The 32 case is separate because shifting a 32-bit value by 32 is undefined; e.g. 4 bits give
// 0xF, 15 bits 0x7FFF.
std::uint32_t MaskOf(int bits) { return bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u); }

std::uint8_t* RowOf(TBitmap& bmp, int y) {
  // Rows are stored in reverse: y = 0 lies Height - 1 rows past Scan0, and the last y is at Scan0.
  return bmp.Scan0() + static_cast<std::size_t>(bmp.Height() - 1 - y) * bmp.RowBytes();
}

std::uint32_t ReadValue(const std::uint8_t* row, int x, int bits) {
  switch (bits) {
    // 1-bit pixels run from the most significant bit; e.g. x = 10 is byte 1, shifted right by 5.
    // For 4 bits, even x is the high nibble.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
    case 8: return row[x];
    case 15:
    // 15- and 16-bit words, 24- and 32-bit pixels are little-endian; other depths read as 0.
    case 16: return row[2 * x] | (static_cast<std::uint32_t>(row[2 * x + 1]) << 8);
    case 24: {
      const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
      return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
    }
    case 32: {
      const std::uint8_t* p = row + 4 * static_cast<std::size_t>(x);
      return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
             (static_cast<std::uint32_t>(p[3]) << 24);
    }
    default: return 0;
  }
}

void WriteValue(std::uint8_t* row, int x, int bits, std::uint32_t v) {
  switch (bits) {
    case 1: {
      // Only this pixel's bit or nibble changes; the other pixels sharing the byte keep theirs.
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (x & 7));
      if (v & 1u)
        row[x >> 3] |= bit;
      else
        row[x >> 3] &= static_cast<std::uint8_t>(~bit);
      break;
    }
    case 4: {
      std::uint8_t& b = row[x >> 1];
      if (x & 1)
        b = static_cast<std::uint8_t>((b & 0xF0u) | (v & 0x0Fu));
      else
        b = static_cast<std::uint8_t>((b & 0x0Fu) | ((v & 0x0Fu) << 4));
      break;
    }
    case 8: row[x] = static_cast<std::uint8_t>(v); break;
    case 15:
    case 16:
      row[2 * x] = static_cast<std::uint8_t>(v);
      row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      break;
    case 24: {
      std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
      p[0] = static_cast<std::uint8_t>(v);
      p[1] = static_cast<std::uint8_t>(v >> 8);
      p[2] = static_cast<std::uint8_t>(v >> 16);
      break;
    }
    case 32: {
      std::uint8_t* p = row + 4 * static_cast<std::size_t>(x);
      p[0] = static_cast<std::uint8_t>(v);
      p[1] = static_cast<std::uint8_t>(v >> 8);
      p[2] = static_cast<std::uint8_t>(v >> 16);
      p[3] = static_cast<std::uint8_t>(v >> 24);
      break;
    }
    default: break;
  }
}

bool SameColorTables(const TBitmap& a, const TBitmap& b) {
  const int n = a.ColorTableCount();
  if (n != b.ColorTableCount()) return false;
  // Equal counts of zero match without comparing any bytes; Draw uses this to decide whether raw
  // rows can be copied.
  return n == 0 || std::memcmp(a.ColorTable(), b.ColorTable(), static_cast<std::size_t>(n) * sizeof(tagRGBQUAD)) == 0;
}

// Points along the ellipse inscribed in the box (right column and bottom row
// left out), from angle a0 over the sweep (radians, counter-clockwise on the
// screen), rounded to pixels with consecutive repeats dropped.
std::vector<TPoint> EllipsePoints(int x1, int y1, int x2, int y2, double a0, double aSweep) {
  // Subtracting 1 leaves the right column and bottom row out; e.g. box (0,0)-(10,6) gives centre
  // (4.5, 2.5) and radii 4.5 and 2.5.
  const double left = std::min(x1, x2), right = std::max(x1, x2) - 1.0;
  const double top = std::min(y1, y2), bottom = std::max(y1, y2) - 1.0;
  const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  const double rx = std::max(0.0, (right - left) / 2.0), ry = std::max(0.0, (bottom - top) / 2.0);
  // About one point per pixel of the outline, at least a few per quarter.
  const double perimeter = 2.0 * std::numbers::pi * std::max(rx, ry);
  // E.g. radius 4.5 over a full turn: 2π · 4.5 ≈ 28.3, so n = 29; n is kept within 8 and 2^20, and
  // i runs to n so both ends of the sweep are sampled.
  const int n = std::clamp(static_cast<int>(std::ceil(perimeter * std::fabs(aSweep) / (2.0 * std::numbers::pi))), 8,
                           1 << 20);
  std::vector<TPoint> pts;
  pts.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const double a = a0 + aSweep * i / n;
    // Y subtracts the sine so that growing angles turn counter-clockwise on a screen whose Y grows
    // downward.
    const TPoint p{static_cast<int32_t>(std::lround(cx + rx * std::cos(a))),
                   static_cast<int32_t>(std::lround(cy - ry * std::sin(a)))};
    // Only consecutive repeats are dropped, so a tiny ellipse can shrink to one point, a case Arc
    // checks for.
    if (pts.empty() || pts.back().X != p.X || pts.back().Y != p.Y) pts.push_back(p);
  }
  return pts;
}

}  // namespace

void TCanvas::FillRing(std::span<const TPoint> aPoints) {
  // Fewer than three points enclose nothing; Polygon passes two-point paths here, which fill
  // nothing.
  if (Brush.Style != bsSolid || aPoints.size() < 3 || FBitmap.Empty()) return;
  std::int64_t minY = aPoints[0].Y, maxY = aPoints[0].Y;
  for (const TPoint& p : aPoints) {
    minY = std::min<std::int64_t>(minY, p.Y);
    maxY = std::max<std::int64_t>(maxY, p.Y);
  }
  const int y0 = static_cast<int>(std::max<std::int64_t>(minY, 0));
  // Rows are clipped to the bitmap; a ring entirely above or below it gives y1 < y0 and no rows.
  const int y1 = static_cast<int>(std::min<std::int64_t>(maxY, FBitmap.Height() - 1));
  const std::uint32_t value = ColorToPixelValue(Brush.Color);
  std::vector<double> xs;
  const std::size_t n = aPoints.size();
  for (int y = y0; y <= y1; ++y) {
    xs.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const TPoint& a = aPoints[i];
      const TPoint& b = aPoints[(i + 1) % n];
      // Horizontal edges add no crossings; the edges meeting them at their ends do.
      if (a.Y == b.Y) continue;
      const TPoint& lo = a.Y < b.Y ? a : b;
      const TPoint& hi = a.Y < b.Y ? b : a;
      // Half-open in Y, so a vertex shared by two edges counts once.
      if (y < lo.Y || y >= hi.Y) continue;
      // The edge's X at the pixel row, by linear interpolation between its end points.
      xs.push_back(lo.X + (static_cast<double>(y) - lo.Y) * (static_cast<double>(hi.X) - lo.X) /
                              (static_cast<double>(hi.Y) - lo.Y));
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      // A pixel x is filled when xs[k] <= x < xs[k + 1]; e.g. the square (0,0),(4,0),(4,4),(0,4)
      // fills x 0..3 on rows 0..3, the right column and bottom row left out.
      const double from = std::max(std::ceil(xs[k]), 0.0);
      const double to = std::min(std::ceil(xs[k + 1]) - 1.0, FBitmap.Width() - 1.0);
      // The brush goes through Plot, so it is combined by the pen mode, not copied.
      for (int x = static_cast<int>(from); x <= static_cast<int>(to); ++x) Plot(x, y, value, Pen.Mode);
    }
  }
}

void TCanvas::WideStroke(std::span<const TPoint> aPoints, bool aClosed) {
  if (aPoints.empty() || FBitmap.Empty()) return;
  const double half = Pen.Width / 2.0;
  // reach bounds the pixels a stroke can touch beyond its points; e.g. Width 3 gives half 1.5 and
  // reach 2.
  const int reach = Pen.Width / 2 + 1;
  std::int64_t minX = aPoints[0].X, maxX = minX, minY = aPoints[0].Y, maxY = minY;
  for (const TPoint& p : aPoints) {
    minX = std::min<std::int64_t>(minX, p.X);
    maxX = std::max<std::int64_t>(maxX, p.X);
    minY = std::min<std::int64_t>(minY, p.Y);
    maxY = std::max<std::int64_t>(maxY, p.Y);
  }
  const int bx0 = static_cast<int>(std::max<std::int64_t>(minX - reach, 0));
  const int bx1 = static_cast<int>(std::min<std::int64_t>(maxX + reach, FBitmap.Width() - 1));
  const int by0 = static_cast<int>(std::max<std::int64_t>(minY - reach, 0));
  const int by1 = static_cast<int>(std::min<std::int64_t>(maxY + reach, FBitmap.Height() - 1));
  // Nothing is drawn when the padded box lies entirely off the bitmap.
  if (bx1 < bx0 || by1 < by0) return;
  // A mask over the touched box, so overlapping segments plot each pixel once
  // (XOR strokes stay reversible).
  const std::size_t w = static_cast<std::size_t>(bx1 - bx0 + 1);
  std::vector<std::uint8_t> mask(w * static_cast<std::size_t>(by1 - by0 + 1), 0);
  // Each pixel in the segment's padded box is projected onto the segment; clamping t to [0, 1]
  // measures from the nearest end beyond the ends, which gives round caps and joins. E.g. Width 3
  // along (0,0)-(4,0): (5,1) is 2 squared from the end, within 2.25, so set; (6,0) at 4 is not.
  auto segment = [&](const TPoint& a, const TPoint& b) {
    const double ax = a.X, ay = a.Y, dx = static_cast<double>(b.X) - a.X, dy = static_cast<double>(b.Y) - a.Y;
    const double len2 = dx * dx + dy * dy;
    const int sx0 = std::max(bx0, static_cast<int>(std::min<std::int64_t>(a.X, b.X) - reach));
    const int sx1 = std::min(bx1, static_cast<int>(std::max<std::int64_t>(a.X, b.X) + reach));
    const int sy0 = std::max(by0, static_cast<int>(std::min<std::int64_t>(a.Y, b.Y) - reach));
    const int sy1 = std::min(by1, static_cast<int>(std::max<std::int64_t>(a.Y, b.Y) + reach));
    for (int y = sy0; y <= sy1; ++y)
      for (int x = sx0; x <= sx1; ++x) {
        // A zero-length segment measures from its one point, which gives a disc.
        double t = len2 > 0.0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double ex = ax + t * dx - x, ey = ay + t * dy - y;
        if (ex * ex + ey * ey <= half * half)
          mask[static_cast<std::size_t>(y - by0) * w + static_cast<std::size_t>(x - bx0)] = 1;
      }
  };
  // A lone point still draws a disc of the pen's width.
  if (aPoints.size() == 1) segment(aPoints[0], aPoints[0]);
  for (std::size_t i = 1; i < aPoints.size(); ++i) segment(aPoints[i - 1], aPoints[i]);
  if (aClosed && aPoints.size() > 2) segment(aPoints.back(), aPoints.front());
  const std::uint32_t value = ColorToPixelValue(Pen.Color);
  // Plotting only after all segments are marked combines each pixel once, however many segments
  // cover it.
  for (int y = by0; y <= by1; ++y)
    for (int x = bx0; x <= bx1; ++x)
      if (mask[static_cast<std::size_t>(y - by0) * w + static_cast<std::size_t>(x - bx0)]) Plot(x, y, value, Pen.Mode);
}

void TCanvas::StrokePath(std::span<const TPoint> aPoints, bool aClosed) {
  if (WidePen()) {
    WideStroke(aPoints, aClosed);
    return;
  }
  // The dash pattern restarts for each path and runs on across its segments, since PenSegment
  // advances FStylePos; the pen position is not touched.
  FStylePos = 0;
  for (std::size_t i = 1; i < aPoints.size(); ++i)
    PenSegment(aPoints[i - 1].X, aPoints[i - 1].Y, aPoints[i].X, aPoints[i].Y);
  // As each segment leaves out its end pixel, every vertex is drawn once, by the segment starting
  // there.
  if (aClosed && aPoints.size() > 2) PenSegment(aPoints.back().X, aPoints.back().Y, aPoints[0].X, aPoints[0].Y);
}

void TCanvas::Polygon(std::span<const TPoint> aPoints) {
  // Two points fill nothing and stroke a segment there and back.
  if (aPoints.size() < 2) return;
  FillRing(aPoints);
  StrokePath(aPoints, true);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  // A box of zero width or height draws nothing.
  if (x1 == x2 || y1 == y2) return;
  const std::vector<TPoint> pts = EllipsePoints(x1, y1, x2, y2, 0.0, 2.0 * std::numbers::pi);
  FillRing(pts);
  StrokePath(pts, true);
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (x1 == x2 || y1 == y2) return;
  // The same centre EllipsePoints uses, so the rays' angles are measured from it.
  const double cx = (std::min(x1, x2) + std::max(x1, x2) - 1.0) / 2.0;
  const double cy = (std::min(y1, y2) + std::max(y1, y2) - 1.0) / 2.0;
  // Screen Y grows downward, so counter-clockwise angles use -Y.
  const double a0 = std::atan2(-(y3 - cy), x3 - cx);
  const double a1 = std::atan2(-(y4 - cy), x4 - cx);
  double sweep = a1 - a0;
  while (sweep <= 1e-12) sweep += 2.0 * std::numbers::pi;
  const std::vector<TPoint> pts = EllipsePoints(x1, y1, x2, y2, a0, sweep);
  // A cosmetic path of one point draws no segment in StrokePath, so the pixel is plotted here; a
  // wide pen draws it as a disc.
  if (pts.size() == 1 && !WidePen()) {
    // An ellipse of one pixel.
    if (Pen.Style != psClear) Plot(pts[0].X, pts[0].Y, ColorToPixelValue(Pen.Color), Pen.Mode);
    return;
  }
  StrokePath(pts, false);
}

std::uint32_t TCanvas::ColorToPixelValue(TColor aColor) const {
  // Red is taken from the low byte, green from the next, blue from the third.
  const std::uint32_t r = static_cast<std::uint32_t>(aColor) & 0xFFu;
  const std::uint32_t g = (static_cast<std::uint32_t>(aColor) >> 8) & 0xFFu;
  const std::uint32_t b = (static_cast<std::uint32_t>(aColor) >> 16) & 0xFFu;
  switch (FBitmap.PixelFormat()) {
    case pf1bit:
    case pf4bit:
    case pf8bit: return static_cast<std::uint32_t>(FBitmap.NearestColorIndex(aColor & 0xFFFFFF));
    // E.g. 0x0080FF (r 0xFF, g 0x80, b 0): 16-bit gives (31 << 11) | (32 << 5) = 0xFC00, 24-bit
    // gives 0xFF8000.
    case pf15bit: return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case pf16bit: return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case pf24bit:
    case pf32bit: return b | (g << 8) | (r << 16);
    case pfDevice:
    case pfCustom: return 0;
  }
  return 0;
}

std::uint32_t TCanvas::PixelValue(int x, int y) const {
  // An outside point reads as 0, just like a stored 0.
  if (x < 0 || y < 0 || x >= FBitmap.Width() || y >= FBitmap.Height()) return 0;
  return ReadValue(RowOf(FBitmap, y), x, FBitmap.BitsPerPixel());
}

// Every pen and brush pixel except those of FillRect and Draw passes here; applying pmXor twice
// with the same value restores the pixel.
void TCanvas::Plot(int x, int y, std::uint32_t aValue, TPenMode aMode) {
  if (x < 0 || y < 0 || x >= FBitmap.Width() || y >= FBitmap.Height()) return;
  const int bits = FBitmap.BitsPerPixel();
  std::uint8_t* row = RowOf(FBitmap, y);
  const std::uint32_t d = ReadValue(row, x, bits);
  WriteValue(row, x, bits, Combine(aMode, aValue, d) & MaskOf(bits));
}

bool TCanvas::PenDrawsAt(std::int64_t aStep) const {
  const TDashPattern* pattern = PatternOf(Pen.Style);
  if (!pattern) return true;
  // E.g. dash-dot at step 40: 40 mod 24 = 16, past 9 and 6 leaves 1, below 3 in entry 2, an even
  // entry, so the pen draws.
  std::int64_t pos = aStep % pattern->period;
  for (int i = 0; i < pattern->count; ++i) {
    if (pos < pattern->lengths[i]) return (i % 2) == 0;
    pos -= pattern->lengths[i];
  }
  return false;
}

void TCanvas::PenSegment(int x1, int y1, int x2, int y2) {
  if (Pen.Style == psClear || FBitmap.Empty()) return;
  const std::int64_t dx = static_cast<std::int64_t>(x2) - x1;
  const std::int64_t dy = static_cast<std::int64_t>(y2) - y1;
  // Ties (|dx| == |dy|) walk along X.
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const std::int64_t a1 = xMajor ? x1 : y1;
  const std::int64_t b1 = xMajor ? y1 : x1;
  const std::int64_t da = xMajor ? dx : dy;
  const std::int64_t db = xMajor ? dy : dx;
  const std::int64_t n = da < 0 ? -da : da;
  // A zero-length segment draws nothing and leaves the dash pattern where it was.
  if (n == 0) return;
  const std::int64_t s = da < 0 ? -1 : 1;
  const std::int64_t aLimit = xMajor ? FBitmap.Width() : FBitmap.Height();
  const std::int64_t bLimit = xMajor ? FBitmap.Height() : FBitmap.Width();
  // Only the steps whose major coordinate lies on the bitmap are walked, so
  // far-away end points cost nothing.
  std::int64_t iFirst, iLast;
  // E.g. a1 = -10, width 100, n = 200: i runs 10..109, major coordinate 0..99; going backwards
  // from a1 = 150 it starts at i = 51, coordinate 99.
  if (s > 0) {
    iFirst = std::max<std::int64_t>(0, -a1);
    iLast = std::min<std::int64_t>(n - 1, aLimit - 1 - a1);
  } else {
    iFirst = std::max<std::int64_t>(0, a1 - (aLimit - 1));
    iLast = std::min<std::int64_t>(n - 1, a1);
  }
  const std::uint32_t value = ColorToPixelValue(Pen.Color);
  for (std::int64_t i = iFirst; i <= iLast; ++i) {
    // The minor coordinate is the exact line rounded to the nearest pixel.
    const std::int64_t b = b1 + FloorDiv(__int128{2} * i * db + n, __int128{2} * n);
    if (b < 0 || b >= bLimit) continue;
    // The pattern is indexed by i, so clipped-away steps still count and dashes stay in place.
    if (!PenDrawsAt(FStylePos + i)) continue;
    const std::int64_t a = a1 + s * i;
    if (xMajor)
      Plot(static_cast<int>(a), static_cast<int>(b), value, Pen.Mode);
    else
      Plot(static_cast<int>(b), static_cast<int>(a), value, Pen.Mode);
  }
  // The pattern advances by the whole segment, clipped or not.
  FStylePos += n;
}

void TCanvas::MoveTo(int x, int y) {
  FPenPos = TPoint{x, y};
  // LineTo leaves FStylePos as it is, so successive LineTo calls continue one dash pattern.
  FStylePos = 0;
}

void TCanvas::LineTo(int x, int y) {
  // Each wide LineTo is its own stroke with round ends; the pen position moves even when nothing
  // is drawn.
  if (WidePen()) {
    const TPoint pts[2] = {FPenPos, TPoint{x, y}};
    WideStroke(pts, false);
  } else {
    PenSegment(FPenPos.X, FPenPos.Y, x, y);
  }
  FPenPos = TPoint{x, y};
}

void TCanvas::Polyline(std::span<const TPoint> aPoints) {
  if (aPoints.size() < 2) return;
  StrokePath(aPoints, false);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  const int left = std::min(x1, x2), right = std::max(x1, x2);
  const int top = std::min(y1, y2), bottom = std::max(y1, y2);
  // Boxes of zero width or height draw nothing.
  if (right <= left || bottom <= top || FBitmap.Empty()) return;
  const bool framed = Pen.Style != psClear;
  if (Brush.Style == bsSolid) {
    // With a frame, the fill starts one pixel inside, so the one-pixel frame's pixels are not
    // filled first; e.g. framed (0,0)-(5,4) fills x 1..3, y 1..2.
    const int inset = framed ? 1 : 0;
    const int fx0 = std::max(left + inset, 0), fx1 = std::min(right - 1 - inset, FBitmap.Width() - 1);
    const int fy0 = std::max(top + inset, 0), fy1 = std::min(bottom - 1 - inset, FBitmap.Height() - 1);
    const std::uint32_t value = ColorToPixelValue(Brush.Color);
    for (int y = fy0; y <= fy1; ++y)
      for (int x = fx0; x <= fx1; ++x) Plot(x, y, value, Pen.Mode);
  }
  if (!framed) return;
  if (WidePen()) {
    // The wide pen is centred on the outermost pixels, so part of its width falls outside the box.
    const TPoint corners[4] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
    WideStroke(corners, true);
    return;
  }
  // The frame's pixels, each once, walked round clockwise so that the dash
  // pattern runs on; only the part of each edge on the bitmap is visited.
  const std::uint32_t value = ColorToPixelValue(Pen.Color);
  const int r = right - 1, b = bottom - 1;
  const int w = FBitmap.Width(), h = FBitmap.Height();
  // The dash position across the four edges; it starts at 0, apart from FStylePos.
  std::int64_t step = 0;
  // A horizontal run from x = from towards x = to (inclusive) on row y.
  auto row = [&](int from, int to, int y) {
    const std::int64_t len = std::llabs(std::int64_t{to} - from) + 1;
    if (y >= 0 && y < h) {
      const int dir = to >= from ? 1 : -1;
      for (int x = std::max(std::min(from, to), 0); x <= std::min(std::max(from, to), w - 1); ++x) {
        // k is the distance from the run's start in its direction, so the dash position stays
        // right when the run is clipped; step advances by the whole run.
        const std::int64_t k = dir > 0 ? std::int64_t{x} - from : std::int64_t{from} - x;
        if (PenDrawsAt(step + k)) Plot(x, y, value, Pen.Mode);
      }
    }
    step += len;
  };
  auto column = [&](int from, int to, int x) {
    const std::int64_t len = std::llabs(std::int64_t{to} - from) + 1;
    if (x >= 0 && x < w) {
      const int dir = to >= from ? 1 : -1;
      for (int y = std::max(std::min(from, to), 0); y <= std::min(std::max(from, to), h - 1); ++y) {
        const std::int64_t k = dir > 0 ? std::int64_t{y} - from : std::int64_t{from} - y;
        if (PenDrawsAt(step + k)) Plot(x, y, value, Pen.Mode);
      }
    }
    step += len;
  };
  // Top row left to right with both corners, right column down, bottom row leftwards, left column
  // up, each pixel once; e.g. (0,0)-(5,4) gives 5 + 3 + 4 + 2 = 14 pixels. A one-row box stops
  // after the top row.
  row(left, r, top);
  if (b > top) {
    column(top + 1, b, r);
    if (r > left) {
      row(r - 1, left, b);
      if (b - 1 > top) column(b - 1, top + 1, left);
    }
  }
}

void TCanvas::FillRect(const TRect& aRect) {
  // Writes values directly, ignoring the pen mode, unlike the figures above.
  if (Brush.Style == bsClear || FBitmap.Empty()) return;
  const int x0 = std::max(std::min(aRect.Left, aRect.Right), 0);
  // The upper bound is exclusive; e.g. Left 2, Right 6 fills x 2..5.
  const int x1 = std::min(std::max(aRect.Left, aRect.Right), FBitmap.Width()) - 1;
  const int y0 = std::max(std::min(aRect.Top, aRect.Bottom), 0);
  const int y1 = std::min(std::max(aRect.Top, aRect.Bottom), FBitmap.Height()) - 1;
  if (x1 < x0 || y1 < y0) return;
  const int bits = FBitmap.BitsPerPixel();
  const std::uint32_t value = ColorToPixelValue(Brush.Color) & MaskOf(bits);
  // From 8 bits on, pixels fill whole bytes (15 bits take 2), so rows can be copied byte-wise.
  if (bits >= 8) {
    // One row is built pixel by pixel, the others copied from it.
    const std::size_t bytesPerPixel = static_cast<std::size_t>((bits + 7) / 8);
    std::uint8_t* first = RowOf(FBitmap, y0);
    for (int x = x0; x <= x1; ++x) WriteValue(first, x, bits, value);
    const std::size_t offset = bytesPerPixel * static_cast<std::size_t>(x0);
    const std::size_t count = bytesPerPixel * static_cast<std::size_t>(x1 - x0 + 1);
    // Only the filled span of each row is copied, leaving the rest of the row as it is.
    for (int y = y0 + 1; y <= y1; ++y) std::memcpy(RowOf(FBitmap, y) + offset, first + offset, count);
    return;
  }
  // Below 8 bits pixels share bytes, so each is written singly to keep its neighbours.
  for (int y = y0; y <= y1; ++y) {
    std::uint8_t* row = RowOf(FBitmap, y);
    for (int x = x0; x <= x1; ++x) WriteValue(row, x, bits, value);
  }
}

void TCanvas::Draw(int x, int y, const TBitmap& aSource) {
  if (FBitmap.Empty() || aSource.Empty()) return;
  const int bits = FBitmap.BitsPerPixel();
  // Other formats, sub-byte depths or differing colour tables go to the bitmap's own Draw.
  if (aSource.PixelFormat() != FBitmap.PixelFormat() || bits < 8 || !SameColorTables(aSource, FBitmap)) {
    FBitmap.Draw(x, y, aSource);
    return;
  }
  // Source columns sx0 up to sx1 (exclusive) land on the bitmap; e.g. x = -3, source width 10,
  // bitmap width 5 copies source columns 3..7 to 0..4.
  const int sx0 = std::max(0, -x), sy0 = std::max(0, -y);
  const int sx1 = std::min(aSource.Width(), FBitmap.Width() - x);
  const int sy1 = std::min(aSource.Height(), FBitmap.Height() - y);
  if (sx0 >= sx1 || sy0 >= sy1) return;
  const std::size_t bytesPerPixel = static_cast<std::size_t>((bits + 7) / 8);
  const std::size_t count = bytesPerPixel * static_cast<std::size_t>(sx1 - sx0);
  for (int sy = sy0; sy < sy1; ++sy) {
    const std::uint8_t* src = aSource.ScanLine(sy) + bytesPerPixel * static_cast<std::size_t>(sx0);
    std::uint8_t* dst = RowOf(FBitmap, sy + y) + bytesPerPixel * static_cast<std::size_t>(sx0 + x);
    std::memcpy(dst, src, count);
  }
}
