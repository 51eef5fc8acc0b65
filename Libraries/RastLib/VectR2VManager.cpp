// The region tracer of TVectR2VManager.
//
// A trace runs in three phases over the row-pointer array:
//  1. marker: choose the colour (24 bits) or palette index (8 bits) that
//     marks traced boundary pixels;
//  2. seed scan: every pixel is visited once, rows from the top, columns
//     from the left; the leftmost pixel of a run with nothing of its colour
//     directly above it becomes a seed (a candidate region);
//  3. trace phase: from each seed in turn the outer boundary of its region
//     is followed (Moore neighbour tracing, directions counter-clockwise on
//     the screen). A seed whose pixel an earlier trace has painted lies on a
//     boundary already traced and is dropped; a trace that rises above its
//     seed row started inside a region reaching higher and is abandoned.
//     What remains is one outline per region.
// The seeds are kept as small records and only the kept ones become nodes,
// so a picture with many seeds costs no node allocations for the dropped
// ones; the trace in progress collects its points in buffers reused from
// trace to trace.
#include "VectR2VManager.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Format.h"
#include "ParallelFor.h"
#include "M2dManager.h"
#include "RastManager.h"
#include "VectManager.h"
#include "VectQueryer.h"

namespace {

// Calls the final progress report when a trace ends, also by an exception.
class TProgressEndGuard {
 public:
  explicit TProgressEndGuard(const std::function<void()>& aEnd) : FEnd(aEnd) {}
  ~TProgressEndGuard() {
    try {
      FEnd();
    } catch (...) {
      // A failing progress handler must not replace the trace's own outcome.
    }
  }
  TProgressEndGuard(const TProgressEndGuard&) = delete;
  TProgressEndGuard& operator=(const TProgressEndGuard&) = delete;

 private:
  const std::function<void()>& FEnd;
};

// Empties a row array when the trace ends, also by an exception.
template <class TRows>
class TRowsGuard {
 public:
  explicit TRowsGuard(TRows& aRows) : FRows(aRows) {}
  ~TRowsGuard() { FRows.clear(); }
  TRowsGuard(const TRowsGuard&) = delete;
  TRowsGuard& operator=(const TRowsGuard&) = delete;

 private:
  TRows& FRows;
};

// Gives a lent colour-table entry back when the trace ends.
class TTableEntryGuard {
 public:
  TTableEntryGuard(TColorTable& aTable, std::size_t aIndex) : FTable(aTable), FIndex(aIndex), FSaved(aTable[aIndex]) {}
  ~TTableEntryGuard() { FTable[FIndex] = FSaved; }
  TTableEntryGuard(const TTableEntryGuard&) = delete;
  TTableEntryGuard& operator=(const TTableEntryGuard&) = delete;

 private:
  TColorTable& FTable;
  std::size_t FIndex;
  tagRGBQUAD FSaved;
};

// ---------------------------------------------------------------- pixels and colour tests

struct TPixels24 {
  using Pixel = TBGR24;
  TBGR24* const* Rows;
};

struct TPixels8 {
  using Pixel = std::uint8_t;
  std::uint8_t* const* Rows;
};

// The first index in [x, aEnd) whose pixel is not v (aEnd when none). Rows
// of a black-and-white picture are long runs of one value (on a sparse
// drawing, of paper nearly everywhere), so 8-bit rows are read 32 pixels a
// step where the processor compares 16 bytes at once, else eight.
inline int32_t SkipEqual(const std::uint8_t* aRow, int32_t x, int32_t aEnd, std::uint8_t v) {
#if defined(__SSE2__)
  const __m128i v16 = _mm_set1_epi8(static_cast<char>(v));
  while (x + 32 <= aEnd) {
    const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aRow + x)), v16);
    const __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aRow + x + 16)), v16);
    const auto same = static_cast<std::uint32_t>(_mm_movemask_epi8(a)) |
                      (static_cast<std::uint32_t>(_mm_movemask_epi8(b)) << 16);
    if (same != 0xFFFFFFFFu) return x + std::countr_one(same);
    x += 32;
  }
#endif
  const std::uint64_t all = 0x0101010101010101ull * v;
  while (x + 8 <= aEnd) {
    std::uint64_t w;
    std::memcpy(&w, aRow + x, sizeof w);
    if (const std::uint64_t d = w ^ all) {
      if constexpr (std::endian::native == std::endian::little)
        return x + std::countr_zero(d) / 8;
      else
        return x + std::countl_zero(d) / 8;
    }
    x += 8;
  }
  while (x < aEnd && aRow[x] == v) ++x;
  return x;
}
template <class TPixel>
int32_t SkipEqual(const TPixel* aRow, int32_t x, int32_t aEnd, const TPixel& v) {
  while (x < aEnd && aRow[x] == v) ++x;
  return x;
}


// How many pixels of each index the rows hold. A run of one index is
// counted whole.
std::array<uint64_t, 256> CountIndexes(const std::uint8_t* const* aRows, int32_t aWidth, int32_t aHeight) {
  const int threads = lumitra::ThreadsForPixels(int64_t{aWidth} * aHeight);
  std::vector<std::array<uint64_t, 256>> perThread(static_cast<std::size_t>(threads), std::array<uint64_t, 256>{});
  lumitra::ForEachRowBand(
      aWidth, aHeight, 1,
      [&](int32_t aFirst, int32_t aEnd, int aSlot) {
        std::array<uint64_t, 256>& used = perThread[static_cast<std::size_t>(aSlot)];
        for (int32_t y = aFirst; y < aEnd; ++y) {
          const std::uint8_t* row = aRows[y];
          for (int32_t x = 0; x < aWidth;) {
            const std::uint8_t v = row[x];
            if (x + 1 < aWidth && row[x + 1] == v) {
              const int32_t e = SkipEqual(row, x + 2, aWidth, v);
              used[v] += static_cast<uint64_t>(e - x);
              x = e;
            } else {
              ++used[v];
              ++x;
            }
          }
        }
      },
      [](int64_t) {});
  std::array<uint64_t, 256> used{};
  for (const std::array<uint64_t, 256>& t : perThread)
    for (std::size_t i = 0; i < 256; ++i) used[i] += t[i];
  return used;
}

// A channel whose tolerance is 0 must match exactly: comparing the
// difference with at least 1 does that, and leaves every other tolerance as
// it is.
inline int EffectiveTolerance(std::uint8_t aTol) { return aTol == 0 ? 1 : aTol; }

struct TSame24Exact {
  bool operator()(const TBGR24& a, const TBGR24& b) const { return a == b; }
};

struct TSame24Tolerance {
  int TolB, TolG, TolR;
  bool operator()(const TBGR24& a, const TBGR24& b) const {
    return std::abs(a.B - b.B) < TolB && std::abs(a.G - b.G) < TolG && std::abs(a.R - b.R) < TolR;
  }
};

struct TSame8Exact {
  bool operator()(std::uint8_t a, std::uint8_t b) const { return a == b; }
};

// The tolerance test of two palette indexes, looked up in a 256 x 256 table
// built from the colour table as it stands during the trace.
struct TSame8Table {
  const std::uint8_t* Table;  // 256 x 256, row by the first index
  bool operator()(std::uint8_t a, std::uint8_t b) const { return Table[a * 256u + b] != 0; }
};

struct TSeed {
  int32_t X;
  int32_t Y;
  TColor Color;
};

// The seeds of a picture in row order, in bands of PixelBandRows rows: the
// trace gives each band back once it has traced it (a picture of lone dots
// has a seed or two for every dot). A seed's number is its place in that
// order.
using TSeedBands = std::vector<std::vector<TSeed>>;

enum class TTraceOutcome { Finished, Abandoned };

// The engine of one trace: seed scan and region trace over one pixel format
// with one colour test. Everything per pixel happens here, on the rows.
template <class TPixels, class TSame>
class TRegionTracer {
 public:
  using Pixel = typename TPixels::Pixel;

  TRegionTracer(TPixels aPixels, int32_t aWidth, int32_t aHeight, TSame aSame, Pixel aMarker,
                const Pixel* pSideOnly = nullptr)
      : FPx(aPixels), FW(aWidth), FH(aHeight), FSame(aSame), FMarker(aMarker),
        FSideOnly(pSideOnly ? *pSideOnly : Pixel{}), FHasSideOnly(pSideOnly != nullptr) {}

  Pixel At(int32_t x, int32_t y) const { return FPx.Rows[y][x]; }
  const Pixel& Marker() const { return FMarker; }

  // Seed scan over all rows. aColorOf gives a seed's TColor; aBeforeRow
  // may still change a row just before it is scanned (the rows above it
  // are done by then, the rows below not yet read).
  template <class TProgress, class TColorOf, class TBeforeRow>
  void ScanSeeds(TSeedBands& aSeeds, const TProgress& aProgress, const TColorOf& aColorOf,
                 const TBeforeRow& aBeforeRow) const {
    aSeeds.clear();
    for (int32_t y = 0; y < FH; ++y) {
      if (y % 500 == 0) aProgress(y);
      aBeforeRow(y);
      if (y % lumitra::PixelBandRows == 0) aSeeds.emplace_back();
      ScanRow(y, aSeeds.back(), aColorOf);
    }
  }

  // The same seed scan with its bands on several cores, for pixels that
  // stay as they are while it runs: a row's seeds depend on that row and
  // the one above only.
  template <class TProgress, class TColorOf>
  void ScanSeedsInBands(TSeedBands& aSeeds, const TProgress& aProgress, const TColorOf& aColorOf) const {
    aSeeds.assign(static_cast<std::size_t>((int64_t{FH} + lumitra::PixelBandRows - 1) / lumitra::PixelBandRows), {});
    lumitra::ForEachRowBand(
        FW, FH, std::max<int32_t>(1, 500 / lumitra::PixelBandRows),
        [&](int32_t aFirst, int32_t aEnd, int) {
          std::vector<TSeed>& seeds = aSeeds[static_cast<std::size_t>(aFirst / lumitra::PixelBandRows)];
          for (int32_t y = aFirst; y < aEnd; ++y) ScanRow(y, seeds, aColorOf);
        },
        aProgress);
  }

  // The first direction after aBack (turning counter-clockwise on the
  // screen) whose neighbour lies in the picture and has the region colour;
  // 0 when none has.
  // With aSidesOnly the diagonal neighbours are passed over: the region
  // connects only through the sides of its pixels.
  int32_t NextDirection(int32_t cx, int32_t cy, int32_t aBack, const Pixel& aRegion, bool aSidesOnly = false) const {
    for (int32_t k = 1; k <= 8; ++k) {
      int32_t d = aBack + k;
      if (d > 8) d -= 8;
      if (aSidesOnly && d % 2 == 0) continue;
      const int32_t nx = cx + TVectR2VManager::NeighbourOffsets[d].X;
      const int32_t ny = cy + TVectR2VManager::NeighbourOffsets[d].Y;
      if (nx < 0 || ny < 0 || nx >= FW || ny >= FH) continue;
      // A painted pixel belongs to a boundary traced before, never to this
      // region, even when the region's colour is within tolerance of the
      // marker.
      const Pixel p = At(nx, ny);
      if (!(p == FMarker) && FSame(p, aRegion)) return d;
    }
    return 0;
  }

  // The outside pixels a step examined before it found aFound (all of them
  // when it found nothing): the outline of omOut.
  void AppendExamined(int32_t cx, int32_t cy, int32_t aBack, int32_t aFound, std::vector<TPoint>& aOutline) const {
    for (int32_t k = 1; k <= 8; ++k) {
      int32_t d = aBack + k;
      if (d > 8) d -= 8;
      if (d == aFound) return;
      const int32_t nx = cx + TVectR2VManager::NeighbourOffsets[d].X;
      const int32_t ny = cy + TVectR2VManager::NeighbourOffsets[d].Y;
      if (nx < 0 || ny < 0 || nx >= FW || ny >= FH) continue;
      aOutline.push_back(TPoint{nx, ny});
    }
  }

  // Follows the boundary from the seed S. The walk ends when it is back at
  // S about to repeat its first move (a seed that joins two parts of the
  // outline, like the apex of a thin "A", is passed through, so the second
  // part is traced too), when S has no neighbour of its colour, or is
  // abandoned when it rises above the seed row.
  TTraceOutcome TraceRegion(TPoint S, TOutlineMode aMode, std::vector<TPoint>& aOutline,
                            std::vector<TPoint>& aPaint) const {
    aOutline.clear();
    aPaint.clear();
    const Pixel region = At(S.X, S.Y);
    const bool inner = aMode == omInn;
    const bool sidesOnly = FHasSideOnly && FSame(region, FSideOnly);
    aPaint.push_back(S);
    aOutline.push_back(inner ? S : TPoint{S.X + 1, S.Y - 1});

    int32_t back = 2;
    int32_t d = NextDirection(S.X, S.Y, back, region, sidesOnly);
    if (!inner) AppendExamined(S.X, S.Y, back, d, aOutline);
    if (d == 0) return TTraceOutcome::Finished;
    const int32_t firstMove = d;
    TPoint c = S;
    // Every (pixel, back direction) state occurs at most once before the
    // walk closes; the bound only guards against a walk that never does.
    int64_t steps = 8 * static_cast<int64_t>(FW) * FH + 16;
    for (;;) {
      if (--steps < 0) return TTraceOutcome::Finished;
      c.X += TVectR2VManager::NeighbourOffsets[d].X;
      c.Y += TVectR2VManager::NeighbourOffsets[d].Y;
      back = TVectR2VManager::OppositeDirection(d);
      if (inner) aOutline.push_back(c);
      if (c.X == S.X && c.Y == S.Y) {
        d = NextDirection(c.X, c.Y, back, region, sidesOnly);
        if (d == firstMove || d == 0) return TTraceOutcome::Finished;
        if (!inner) AppendExamined(c.X, c.Y, back, d, aOutline);
        continue;
      }
      if (c.Y < S.Y) return TTraceOutcome::Abandoned;
      aPaint.push_back(c);
      d = NextDirection(c.X, c.Y, back, region, sidesOnly);
      if (!inner) AppendExamined(c.X, c.Y, back, d, aOutline);
      if (d == 0) return TTraceOutcome::Finished;
    }
  }

  void Paint(const std::vector<TPoint>& aPaint) const {
    for (const TPoint& p : aPaint) FPx.Rows[p.Y][p.X] = FMarker;
  }

 private:
  // Appends the seeds of row y: the first pixel of each run of a colour
  // that no pixel above the run has.
  template <class TColorOf>
  void ScanRow(int32_t y, std::vector<TSeed>& aSeeds, const TColorOf& aColorOf) const {
    const Pixel* row = FPx.Rows[y];
    const Pixel* up = y > 0 ? FPx.Rows[y - 1] : nullptr;
    // The first pixel of a row is never taken for the colour before it.
    bool hasPrev = false;
    Pixel prev{};
    int32_t x = 0;
    while (x < FW) {
      // Equal pixels pass either colour test; most neighbours are equal.
      if (hasPrev && row[x] == prev) {
        x = SkipEqual(row, x + 1, FW, prev);
        continue;
      }
      const Pixel p = row[x];
      if (p == FMarker || (hasPrev && FSame(p, prev))) {
        prev = p;
        hasPrev = true;
        ++x;
        continue;
      }
      // A new colour starts a run [x, e) of pixels of its colour (the
      // last pixel of the row never extends a run); it is a new region
      // unless a pixel above the run has its colour. The run is followed
      // only as far as that question needs.
      int32_t e = x + 1;
      bool isNew = true;
      if (x == FW - 1) {
        e = FW;  // the row ends with this pixel
      } else {
        if (up && FSame(up[x], p)) isNew = false;
        while (isNew && e < FW - 1 && FSame(row[e], p)) {
          if (up && FSame(up[e], p)) isNew = false;
          ++e;
        }
      }
      prev = p;
      hasPrev = true;
      if (!isNew) {
        ++x;
        continue;
      }
      aSeeds.push_back(TSeed{x, y, aColorOf(p)});
      x = e;
    }
  }

  TPixels FPx;
  int32_t FW;
  int32_t FH;
  TSame FSame;
  Pixel FMarker;
  Pixel FSideOnly;  // the colour whose regions connect through sides only
  bool FHasSideOnly;
};

// The outline gathered so far becomes the node's pixel list: built in
// aScratch, whose block grows once for the largest outline, and copied into
// one block of the size it needs (a picture of many small shapes has
// millions of outlines, each of a few bytes). Where the scratch cannot grow,
// the list is built in place and keeps the points stored before memory ran
// out.
void StoreOutline(const std::vector<TPoint>& aOutline, lumitra::TPixelChain& aList, lumitra::TPixelChain& aScratch) {
  aList.Release();
  try {
    aScratch.Clear();
    for (const TPoint& p : aOutline) aScratch.Add(p.X, p.Y);
    aList = aScratch;
    return;
  } catch (const std::bad_alloc&) {
    aScratch.Release();
  }
  for (const TPoint& p : aOutline) aList.Add(p.X, p.Y);
  aList.ShrinkToFit();
}

bool RawFormValid(const std::uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight,
                  int32_t aBytesPerPixel) {
  if (!ImgScan0 || ImgWidth <= 0 || ImgHeight <= 0) return false;
  if (ImgWidth > MaxScanlinePixels) return false;
  return static_cast<int64_t>(ImgRowBytes) >= static_cast<int64_t>(ImgWidth) * aBytesPerPixel;
}

}  // namespace

// ---------------------------------------------------------------- the service

void TVectR2VManager::InitialiseInstance() {
  TServiceFrame::InitialiseInstance();
  F24ScanLines.reserve(768);
  F8ScanLines.reserve(768);
}

void TVectR2VManager::FinaliseInstance() {
  F24ScanLines.clear();
  F8ScanLines.clear();
  F24ScanLines.shrink_to_fit();
  F8ScanLines.shrink_to_fit();
}

void TVectR2VManager::SetRasterToVectorRGBTolerance(std::uint8_t tolR, std::uint8_t tolG, std::uint8_t tolB) {
  FRTolerance = tolR;
  FGTolerance = tolG;
  FBTolerance = tolB;
}

void TVectR2VManager::Progress(const char* aCaption, int64_t aDone, int64_t aTotal) const {
  if (!FOnRunningProgress) return;
  const double pct = lumitra::RoundHalfEven(static_cast<double>(aDone) / static_cast<double>(aTotal) * 100.0) + 1.0;
  FOnRunningProgress(aCaption, static_cast<std::uint8_t>(pct < 0 ? 0 : (pct > 255 ? 255 : pct)), nullptr);
}

void TVectR2VManager::ProgressEnd() const {
  if (FOnRunningProgress) FOnRunningProgress("", 0, nullptr);
}

void TVectR2VManager::ChooseColorTests() {
  if (FRTolerance >= 1 || FGTolerance >= 1 || FBTolerance >= 1) {
    FSameColor24 = &TVectR2VManager::SameColor24Tolerance;
    FSameColor8 = &TVectR2VManager::SameColor8Tolerance;
  } else {
    FSameColor24 = &TVectR2VManager::SameColor24Exact;
    FSameColor8 = &TVectR2VManager::SameColor8Exact;
  }
}

bool TVectR2VManager::SameColor24Exact(const TBGR24& clr1, const TBGR24& clr2) const { return clr1 == clr2; }

bool TVectR2VManager::SameColor24Tolerance(const TBGR24& clr1, const TBGR24& clr2) const {
  return TSame24Tolerance{EffectiveTolerance(FBTolerance), EffectiveTolerance(FGTolerance),
                          EffectiveTolerance(FRTolerance)}(clr1, clr2);
}

bool TVectR2VManager::SameColor8Exact(const TColorTable&, std::uint8_t clr1, std::uint8_t clr2) const {
  return clr1 == clr2;
}

bool TVectR2VManager::SameColor8Tolerance(const TColorTable& ColorTable, std::uint8_t clr1, std::uint8_t clr2) const {
  const tagRGBQUAD& a = ColorTable[clr1];
  const tagRGBQUAD& b = ColorTable[clr2];
  return SameColor24Tolerance(TBGR24{a.rgbBlue, a.rgbGreen, a.rgbRed}, TBGR24{b.rgbBlue, b.rgbGreen, b.rgbRed});
}

// ---------------------------------------------------------------- bitmap forms

void TVectR2VManager::RasterToPolygons_TBitmap(TBitmap* aBmp, const int32_t* pTransparentColor, TR2vSymbol& aSymbol) {
  if (!aBmp || aBmp->Empty()) return;
  switch (aBmp->PixelFormat()) {
    case pf8bit:
      Raster8BitToPolygons_TBitmap(aBmp, pTransparentColor, aSymbol);
      break;
    case pf24bit:
      Raster24BitToPolygons_TBitmap(aBmp, pTransparentColor, aSymbol);
      break;
    default:
      break;
  }
}

void TVectR2VManager::Raster24BitToPolygons_TBitmap(TBitmap* aBmp, const int32_t* pTransparentColor,
                                                    TR2vSymbol& aSymbol) {
  if (!aBmp || aBmp->Empty() || aBmp->PixelFormat() != pf24bit) return;
  std::uint8_t* scan0 = nullptr;
  int32_t rowBytes = 0, bits = 0;
  bool upward = true;
  if (!TRastManager::GetTBitmapScan0Data(aBmp, scan0, rowBytes, bits, upward)) return;
  Raster24BitToPolygons(scan0, rowBytes, aBmp->Width(), aBmp->Height(), upward, pTransparentColor, aSymbol);
}

void TVectR2VManager::Raster8BitToPolygons_TBitmap(TBitmap* aBmp, const int32_t* pTransparentColor,
                                                   TR2vSymbol& aSymbol) {
  if (!aBmp || aBmp->Empty() || aBmp->PixelFormat() != pf8bit) return;
  std::uint8_t* scan0 = nullptr;
  int32_t rowBytes = 0, bits = 0;
  bool upward = true;
  if (!TRastManager::GetTBitmapScan0Data(aBmp, scan0, rowBytes, bits, upward)) return;
  // The trace lends one entry of this copy to its marker.
  TColorTable table{};
  int32_t count = 0;
  TRastManager::GetTColorTable(aBmp, table, count);
  Raster8BitToPolygons(scan0, rowBytes, aBmp->Width(), aBmp->Height(), table, upward, pTransparentColor, aSymbol);
}

// ---------------------------------------------------------------- the trace phase

namespace {

// Gives back the memory of the rows that the traces from the remaining
// seeds can no longer read. Seeds come in row order, and a trace ends as
// soon as it rises above its seed row; the pixels it visits lie on that
// row or below, and it reads their neighbours, so a row two rows above the
// seed row is read no more. Each page goes back once; a large picture's
// rows go back in whole pieces of 2 MiB: its memory lies in huge pages,
// which the system gives back whole at little cost but must first split
// into small pages where a range covers part of one.
class TPassedRows {
 public:
  // Rows of aRowBytes each, one after the other in memory, upward or
  // downward.
  template <class TPixel>
  TPassedRows(TPixel* const* aRows, int32_t aHeight, int32_t aRowBytes, bool aOn)
      : FHeight(aHeight), FRowBytes(aRowBytes), FOn(aOn && aHeight > 0 && aRowBytes > 0),
        FStep(std::max<int32_t>(64, aHeight / 32)) {
    if (!FOn) return;
    const auto all = static_cast<std::uintptr_t>(aHeight) * static_cast<std::uintptr_t>(aRowBytes);
    FPiece = all >= kHugePiecesFrom ? kHugePage : static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (FPiece == 0) FPiece = 4096;
    FFirst = reinterpret_cast<std::uintptr_t>(aRows[0]);
    FDownward = aHeight > 1 && reinterpret_cast<std::uintptr_t>(aRows[1]) < FFirst;
    // Nothing given back yet: an empty range at the end the passed rows
    // grow from.
    FFreedLo = FFreedHi = FDownward ? AlignDown(FFirst + static_cast<std::uintptr_t>(FRowBytes))
                                    : AlignUp(FFirst);
  }

  void SeedRow(int32_t aRow) {
    if (!FOn) return;
    const int32_t passed = std::min(aRow - 2, FHeight);
    if (passed - FDone < FStep) return;
    FDone = passed;
    // Rows 0 .. passed - 1.
    const auto bytes = static_cast<std::uintptr_t>(passed) * static_cast<std::uintptr_t>(FRowBytes);
    if (FDownward) {
      const std::uintptr_t lo = AlignUp(FFirst + static_cast<std::uintptr_t>(FRowBytes) - bytes);
      if (lo >= FFreedLo) return;
      lumitra::DiscardPages(reinterpret_cast<void*>(lo), FFreedLo - lo);
      FFreedLo = lo;
    } else {
      const std::uintptr_t hi = AlignDown(FFirst + bytes);
      if (hi <= FFreedHi) return;
      lumitra::DiscardPages(reinterpret_cast<void*>(FFreedHi), hi - FFreedHi);
      FFreedHi = hi;
    }
  }

 private:
  static constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  static constexpr std::uintptr_t kHugePiecesFrom = std::uintptr_t{8} << 20;
  std::uintptr_t AlignDown(std::uintptr_t a) const { return a / FPiece * FPiece; }
  std::uintptr_t AlignUp(std::uintptr_t a) const { return AlignDown(a + FPiece - 1); }

  std::uintptr_t FPiece = 4096;
  std::uintptr_t FFirst = 0;
  bool FDownward = false;
  std::uintptr_t FFreedLo = 0;  // [FFreedLo, FFreedHi): given back so far
  std::uintptr_t FFreedHi = 0;
  int32_t FHeight;
  int32_t FRowBytes;
  bool FOn;
  int32_t FStep;
  int32_t FDone = 0;
};

// Traces the root's existing children (their seed in R2VMinMax.Left and
// .Top) and then the new seeds, keeps the children whose trace gave an
// outline that does not start more than a row below its top, and finally
// takes the boxes.
template <class TTracer>
void TraceChildren(const TTracer& aTracer, int32_t aWidth, int32_t aHeight, TOutlineMode aMode,
                   TSeedBands& aSeeds, TR2vSymbol& aRoot, std::vector<TPoint>& aOutline,
                   std::vector<TPoint>& aPaint, TPassedRows& aPassed) {
  // The boxes are taken while the outlines are at hand in the buffer; the
  // tree is walked again (GetMinMax_TR2vSymbol) only where that cannot give
  // its result: a root with pixels of its own, a child with children, an
  // outline that could not be stored whole.
  bool boxesKnown = aRoot.R2VPxls.IsEmpty();
  TFRect box;
  lumitra::TPixelChain scratch;

  // Traces from (sx, sy) into aList; false when the child is to be dropped.
  auto traceOne = [&](int32_t sx, int32_t sy, lumitra::TPixelChain& aList) -> bool {
    if (sx < 0 || sy < 0 || sx >= aWidth || sy >= aHeight) return false;
    if (aTracer.At(sx, sy) == aTracer.Marker()) return false;
    aList.Release();
    try {
      if (aTracer.TraceRegion(TPoint{sx, sy}, aMode, aOutline, aPaint) == TTraceOutcome::Abandoned)
        aOutline.clear();
      else
        aTracer.Paint(aPaint);
    } catch (const std::exception&) {
      // The region keeps what was gathered and nothing is painted.
    }
    aPaint.clear();
    if (aOutline.empty()) return false;
    TPoint lo = aOutline.front(), hi = aOutline.front();
    for (const TPoint& p : aOutline) {
      lo.X = std::min(lo.X, p.X);
      lo.Y = std::min(lo.Y, p.Y);
      hi.X = std::max(hi.X, p.X);
      hi.Y = std::max(hi.Y, p.Y);
    }
    if (static_cast<int64_t>(sy) - lo.Y > 1) return false;
    box = TFRect{static_cast<double>(lo.X), static_cast<double>(hi.Y), static_cast<double>(hi.X),
                 static_cast<double>(lo.Y)};
    try {
      StoreOutline(aOutline, aList, scratch);
    } catch (const std::bad_alloc&) {
      // Keeps the points stored before memory ran out.
      boxesKnown = false;
    }
    return !aList.IsEmpty();
  };

  // The box of the kept children, gathered as they are traced (the root's
  // box is their union; zeros for none).
  bool anyChild = false;
  TFRect all = ZeroFRect;
  const auto addToAll = [&](const TFRect& b) {
    if (!anyChild) {
      all = b;
      anyChild = true;
      return;
    }
    all.Left = std::min(all.Left, b.Left);
    all.Right = std::max(all.Right, b.Right);
    all.Bottom = std::min(all.Bottom, b.Bottom);
    all.Top = std::max(all.Top, b.Top);
  };

  // The children the caller's root already had.
  TR2vSymbol* node = aRoot.TreeChilds.head();
  while (node) {
    TR2vSymbol* next = node->next;
    const double fx = lumitra::RoundHalfEven(node->R2VMinMax.Left);
    const double fy = lumitra::RoundHalfEven(node->R2VMinMax.Top);
    const bool inRange = fx >= 0 && fy >= 0 && fx < aWidth && fy < aHeight;
    if (!inRange || !traceOne(static_cast<int32_t>(fx), static_cast<int32_t>(fy), node->R2VPxls)) {
      TVectManager::Delete_TR2vSymbolList(aRoot.TreeChilds, node);
    } else {
      node->R2VMinMax = box;
      addToAll(box);
      if (!node->TreeChilds.IsEmpty()) boxesKnown = false;
    }
    node = next;
  }

  // The new seeds; only the kept ones become nodes, made in place.
  lumitra::TPixelChain outline;
  int64_t number = 0;
  for (std::vector<TSeed>& band : aSeeds) {
    for (const TSeed& s : band) {
      const int64_t seedNumber = number++;
      aPassed.SeedRow(s.Y);
      if (!traceOne(s.X, s.Y, outline)) continue;
      auto child = std::make_unique<TR2vSymbol>();
      TVectManager::Create_TR2VSymbol(*child, "Polygon" + std::to_string(seedNumber), s.Color);
      child->R2VMinMax = box;
      child->R2VPxls = std::move(outline);
      aRoot.TreeChilds.Adopt(std::move(child));
      addToAll(box);
      outline = lumitra::TPixelChain();
    }
    std::vector<TSeed>().swap(band);
  }

  if (!boxesKnown) {
    double minX, minY, maxX, maxY;
    TVectQueryer::GetMinMax_TR2vSymbol(aRoot, minX, minY, maxX, maxY);
    return;
  }
  aRoot.R2VMinMax = all;
}

}  // namespace

void TVectR2VManager::Raster24BitToPolygons(std::uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth,
                                            int32_t ImgHeight, bool ImgDIBUpWard, const int32_t* pTransparentColor,
                                            TR2vSymbol& aSymbol) {
  if (!RawFormValid(ImgScan0, ImgRowBytes, ImgWidth, ImgHeight, 3)) return;
  const std::function<void()> end = [this] { ProgressEnd(); };
  TProgressEndGuard endGuard(end);
  TRowsGuard rowsGuard(F24ScanLines);
  TRastManager::CreateBGR24Scanlines(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, F24ScanLines);
  ChooseColorTests();

  const TPixels24 px{F24ScanLines.data()};
  TBGR24 marker = MarkerColor;
  if (pTransparentColor) marker = TRastManager::IntegerToTBGR24(*pTransparentColor);
  // Without a transparent colour, pixels that already have the marker
  // colour are repainted, so that afterwards only traced pixels carry it.
  // Done row by row as the seed scan reaches each row: the scan reads only
  // that row and the one above, and tracing starts after the scan.
  const bool repaint = !pTransparentColor;
  auto replaceRow = [&](int32_t y) {
    if (!repaint) return;
    TBGR24* row = px.Rows[y];
    for (int32_t x = 0; x < ImgWidth; ++x)
      if (row[x] == MarkerColor) row[x] = PremarkedColor;
  };

  auto run = [&](auto same) {
    const TBGR24 paper = FPaperColor ? TRastManager::TColorToTBGR24(*FPaperColor) : TBGR24{};
    TRegionTracer<TPixels24, decltype(same)> tracer(px, ImgWidth, ImgHeight, same, marker,
                                                    FPaperColor ? &paper : nullptr);
    TSeedBands seeds;
    tracer.ScanSeeds(
        seeds, [&](int32_t y) { Progress("R2V_24b...", y, static_cast<int64_t>(ImgHeight) + 1); },
        [](const TBGR24& p) { return TRastManager::TBGR24ToTColor(p); }, replaceRow);
    TPassedRows passed(px.Rows, ImgHeight, ImgRowBytes, FDiscardTracedRows);
    TraceChildren(tracer, ImgWidth, ImgHeight, FOutlineMode, seeds, aSymbol, FTraceBuffer, FPaintBuffer, passed);
  };
  if (FSameColor24 == &TVectR2VManager::SameColor24Exact)
    run(TSame24Exact{});
  else
    run(TSame24Tolerance{EffectiveTolerance(FBTolerance), EffectiveTolerance(FGTolerance),
                         EffectiveTolerance(FRTolerance)});
}

void TVectR2VManager::Raster8BitToPolygons(std::uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth,
                                           int32_t ImgHeight, TColorTable& ColorTable, bool ImgDIBUpWard,
                                           const int32_t* pTransparentColor, TR2vSymbol& aSymbol) {
  if (!RawFormValid(ImgScan0, ImgRowBytes, ImgWidth, ImgHeight, 1)) return;
  const std::function<void()> end = [this] { ProgressEnd(); };
  TProgressEndGuard endGuard(end);
  TRowsGuard rowsGuard(F8ScanLines);
  TRastManager::CreateRGB8Scanlines(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, F8ScanLines);
  ChooseColorTests();
  const TPixels8 px{F8ScanLines.data()};

  // The least-used index (the first of equal counts) lends its table entry
  // to the marker colour.
  const std::array<uint64_t, 256> used = CountIndexes(px.Rows, ImgWidth, ImgHeight);
  std::size_t least = 0;
  for (std::size_t i = 1; i < 256; ++i)
    if (used[i] < used[least]) least = i;
  const bool tolerant = FSameColor8 == &TVectR2VManager::SameColor8Tolerance;
  if (!pTransparentColor && used[least] > 0 && tolerant) {
    // Every index is in use. The tolerance test compares table entries, not
    // indexes, so the marker's pixels can move to another index with the
    // very same entry (a thresholded picture has only two entry colours)
    // without changing any comparison; otherwise they would become no
    // region and be lost.
    const tagRGBQUAD& e = ColorTable[least];
    for (std::size_t k = 0; k < 256; ++k) {
      const tagRGBQUAD& o = ColorTable[k];
      if (k == least || o.rgbBlue != e.rgbBlue || o.rgbGreen != e.rgbGreen || o.rgbRed != e.rgbRed) continue;
      const auto from = static_cast<std::uint8_t>(least);
      const auto to = static_cast<std::uint8_t>(k);
      for (int32_t y = 0; y < ImgHeight; ++y) {
        std::uint8_t* row = px.Rows[y];
        for (int32_t x = 0; x < ImgWidth; ++x)
          if (row[x] == from) row[x] = to;
      }
      break;
    }
  }
  TTableEntryGuard entryGuard(ColorTable, least);
  ColorTable[least].rgbBlue = MarkerColor.B;
  ColorTable[least].rgbGreen = MarkerColor.G;
  ColorTable[least].rgbRed = MarkerColor.R;
  const auto marker = pTransparentColor ? static_cast<std::uint8_t>(*pTransparentColor & 0xFF)
                                        : static_cast<std::uint8_t>(least);

  // The paper's index: the first entry of the paper's colour (any index of
  // that colour, with the tolerance test; with the exact test the colour
  // is matched by index and only that index is paper).
  std::optional<std::uint8_t> paperIndex;
  if (FPaperColor)
    for (std::size_t i = 0; i < 256 && !paperIndex; ++i) {
      TColor c = 0;
      TRastManager::TRGBQuadToTColor(ColorTable[i], c);
      if (i != marker && (c & 0xFFFFFF) == (*FPaperColor & 0xFFFFFF)) paperIndex = static_cast<std::uint8_t>(i);
    }
  auto colorOf = [&ColorTable](std::uint8_t i) {
    TColor c = 0;
    TRastManager::TRGBQuadToTColor(ColorTable[i], c);
    return c;
  };
  auto run = [&](auto same) {
    TRegionTracer<TPixels8, decltype(same)> tracer(px, ImgWidth, ImgHeight, same, marker,
                                                   paperIndex ? &*paperIndex : nullptr);
    TSeedBands seeds;
    tracer.ScanSeedsInBands(
        seeds, [&](int32_t y) { Progress("R2V_8b...", y, static_cast<int64_t>(ImgHeight) + 1); }, colorOf);
    TPassedRows passed(px.Rows, ImgHeight, ImgRowBytes, FDiscardTracedRows);
    TraceChildren(tracer, ImgWidth, ImgHeight, FOutlineMode, seeds, aSymbol, FTraceBuffer, FPaintBuffer, passed);
  };
  if (tolerant) {
    // The tolerance test of every pair of indexes a comparison can meet:
    // those of the picture's pixels, the marker (painted pixels), the
    // paper's and index 0 (rows given back read as zero). A thresholded
    // picture uses two or three of 256, and the pairs of the others are
    // never asked; their entries stay 0 in fresh zeroed memory, which the
    // allocator hands out mostly untouched.
    std::array<bool, 256> asked{};
    for (std::size_t i = 0; i < 256; ++i) asked[i] = used[i] > 0;
    asked[least] = asked[marker] = asked[0] = true;
    if (paperIndex) asked[*paperIndex] = true;
    std::vector<std::uint8_t> indexes;
    for (std::size_t i = 0; i < 256; ++i)
      if (asked[i]) indexes.push_back(static_cast<std::uint8_t>(i));
    const std::unique_ptr<std::uint8_t, decltype(&std::free)> table(
        static_cast<std::uint8_t*>(std::calloc(256 * 256, 1)), &std::free);
    if (!table) throw std::bad_alloc();
    for (const std::uint8_t a : indexes)
      for (const std::uint8_t b : indexes) table.get()[a * 256u + b] = SameColor8Tolerance(ColorTable, a, b) ? 1 : 0;
    run(TSame8Table{table.get()});
  } else {
    run(TSame8Exact{});
  }
}
