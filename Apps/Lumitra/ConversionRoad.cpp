#include "ConversionRoad.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Canvas.h"
#include "CrsFileManager.h"
#include "M2dManager.h"
#include "M2dPixelAreaOutline.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "M2dUnitSwitcher.h"
#include "ParallelFor.h"
#include "RastProcessor.h"
#include "ScopeRestore.h"
#include "ServiceFrame.h"
#include "UserInteraction.h"
#include "VectGerberManager.h"
#include "VectManager.h"
#include "VectQueryer.h"
#include "VectR2VManager.h"
#include "VectShapeEncoder.h"
#include "VectViewControler.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lumitra {

namespace {

// The colour of the background the root of the tree stands for: outlines of
// this colour at the top level are holes, all others islands.
constexpr TColor TreeRootColor = clWhite;

void Report(const TRoadStageProc& aOnStage, const char* aStage) {
  if (aOnStage) aOnStage(aStage);
}

// Calls aVisit on every outline below aRoot, each before the outlines
// nested in it, which aVisit may still change (their list is read after
// it returns). Walked with a stack: nesting can be as deep as a picture of
// concentric rings is wide.
template <class TVisit>
void ForEachOutline(TR2vSymbol& aRoot, TVisit&& aVisit) {
  std::vector<TR2vSymbol*> todo;
  for (TR2vSymbol* c = aRoot.TreeChilds.head(); c; c = c->next) todo.push_back(c);
  while (!todo.empty()) {
    TR2vSymbol* node = todo.back();
    todo.pop_back();
    aVisit(*node);
    for (TR2vSymbol* c = node->TreeChilds.head(); c; c = c->next) todo.push_back(c);
  }
}

// A 32-bit picture whose fourth byte is in use as alpha is laid on white
// before its alpha is dropped: a logo on a transparent background is dark
// artwork on white paper, whatever colour the transparent pixels happen to
// store (often black). A fourth byte that is 0 everywhere is no alpha, just
// the padding of a 32-bit picture that has none.
void FlattenAlphaOnWhite(TBitmap& aBmp) {
  if (aBmp.PixelFormat() != pf32bit || aBmp.Empty()) return;
  bool translucent = false;
  bool allZero = true;
  for (int y = 0; y < aBmp.Height(); ++y) {
    const std::uint8_t* row = aBmp.ScanLine(y);
    for (int x = 0; x < aBmp.Width(); ++x) {
      const std::uint8_t a = row[4 * x + 3];
      if (a != 0) allZero = false;
      if (a != 255) translucent = true;
    }
  }
  if (!translucent || allZero) return;
  for (int y = 0; y < aBmp.Height(); ++y) {
    std::uint8_t* row = aBmp.ScanLine(y);
    for (int x = 0; x < aBmp.Width(); ++x) {
      std::uint8_t* px = row + 4 * x;
      const unsigned a = px[3];
      for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>((px[c] * a + 255u * (255u - a) + 127u) / 255u);
      px[3] = 255;
    }
  }
}

// Takes the background out of the traced tree: the top-level holes are the
// paper the artwork lies on, not part of it. As clear regions they would be
// drawn after the artwork that touches the picture's border (the tree lists
// its top level by lowest row, and the background reaches the bottom row),
// and the clear flash that stands for a background recognised as a
// rectangle would wipe such artwork out. What lies on a background moves up
// in its place; a picture of paper alone leaves an empty tree. Top-level
// islands (the artwork at the border, or everything of a negative picture)
// stay where they are.
void DropBackground(TR2vSymbol& aTree) {
  TR2vSymbolList kept;
  for (std::unique_ptr<TR2vSymbol>& node : aTree.TreeChilds.TakeNodes()) {
    if (node->R2vIslandHole == ihHole)
      kept.Splice(node->TreeChilds);
    else
      kept.Adopt(std::move(node));
  }
  aTree.TreeChilds = std::move(kept);
}

// Takes out the outlines of region pieces below aNode. A trace paints the
// boundary it follows, and a wide part of a region beyond a painted part
// one pixel wide is traced again as an outline of its own; it nests right
// inside its region, in the same colour, where a sound tree alternates.
// Such a piece adds nothing to its region's area, and drawn as an outline
// of its own after the region's holes it would cover holes that lie within
// it; its children (those holes, and pieces of it) go to the region, in its
// place among the region's children. Pieces inside pieces are opened the
// same way, in one pass over the children with a stack of the lists still
// open (aOpen, empty between calls): a region of a million one-pixel holes
// is walked once, however deep its pieces nest. The nodes are relinked,
// not copied.
void DropRegionPieces(TR2vSymbol& aNode, std::vector<TR2vSymbolList>& aOpen) {
  const TColor colour = aNode.R2vFill.InnColor & 0xFFFFFF;
  // Mostly there are no pieces, and the children stay linked as they are.
  const auto piece = [colour](const TR2vSymbol& c) { return (c.R2vFill.InnColor & 0xFFFFFF) == colour; };
  if (std::none_of(aNode.TreeChilds.begin(), aNode.TreeChilds.end(), piece)) return;
  TR2vSymbolList kept;
  aOpen.push_back(std::move(aNode.TreeChilds));
  while (!aOpen.empty()) {
    if (aOpen.back().IsEmpty()) {
      aOpen.pop_back();
      continue;
    }
    std::unique_ptr<TR2vSymbol> c(aOpen.back().Unlink(aOpen.back().head()));
    if (!piece(*c)) {
      kept.Adopt(std::move(c));
    } else if (!c->TreeChilds.IsEmpty()) {
      TR2vSymbolList inner = std::move(c->TreeChilds);
      aOpen.push_back(std::move(inner));
    }
  }
  aNode.TreeChilds = std::move(kept);
}

// Marks an outline by its colour: paper (the root's colour) a hole, ink
// an island. In a sound tree that is what the alternation of the levels
// gives; where the trace left a piece of a region as an outline of its own
// (a trace paints the boundary it follows, and a wide part of a region
// beyond a painted frame one pixel wide is traced again on its own), the
// piece lies inside its own region's colour, and alternating would turn
// ink into a clear hole or paper into dark artwork.
void MarkByColour(TR2vSymbol& aNode, TColor aPaper) {
  aNode.R2vIslandHole = (aNode.R2vFill.InnColor & 0xFFFFFF) == aPaper ? ihHole : ihIsland;
}

// Both steps above over the whole tree in one walk: each outline the walk
// reaches is one that stays (pieces are opened before their parent's
// children are read).
void DropRegionPiecesAndMarkByColour(TR2vSymbol& aTree) {
  const TColor paper = aTree.R2vFill.InnColor & 0xFFFFFF;
  std::vector<TR2vSymbolList> open;
  ForEachOutline(aTree, [&](TR2vSymbol& node) {
    MarkByColour(node, paper);
    DropRegionPieces(node, open);
  });
}

// The colour table of a two-colour 8-bit picture: index 0 black, every
// other entry white.
void SetBlackWhiteTable(TBitmap& aBmp) {
  std::array<tagRGBQUAD, 256> table;
  table.fill(tagRGBQUAD{255, 255, 255, 0});
  table[0] = tagRGBQUAD{0, 0, 0, 0};
  aBmp.SetColorTable(table.data(), static_cast<int>(table.size()));
}

// A thresholded true-colour picture holds black and white only; as an
// 8-bit picture of those two colours it traces to the very same outlines
// (the tracer compares the colours, not how they are stored) at a third of
// the memory, which on a large picture is much of the road's peak. Any
// other colour keeps the picture as it is. Row by row, so the two pictures
// together cost 4 bytes a pixel only until the old one is dropped, before
// the trace allocates anything.
bool BlackWhite24To8(TBitmap& aBmp) {
  if (aBmp.Empty() || aBmp.PixelFormat() != pf24bit) return false;
  const int w = aBmp.Width();
  const int h = aBmp.Height();
  TBitmap bw(w, h, pf8bit);
  SetBlackWhiteTable(bw);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* src = aBmp.ScanLine(y);
    std::uint8_t* dst = bw.ScanLine(y);
    // The row is converted whole and judged at its end: a loop without an
    // early way out runs several pixels a step.
    unsigned other = 0;
    for (int x = 0; x < w; ++x, src += 3) {
      const unsigned b = src[0];
      other |= (src[1] ^ b) | (src[2] ^ b) | ((b + 1) & 0xFE);  // 0 only for 0 and 255
      dst[x] = static_cast<std::uint8_t>(b & 1);
    }
    if (other != 0) return false;
  }
  aBmp = std::move(bw);
  return true;
}

// A thresholded 8-bit picture keeps its many palette indexes, each now
// black or white. The tracer's colour test (with its default tolerances)
// compares table entries, never indexes, so the same picture with index 0
// for black and 1 for white traces to the very same outlines; as long runs
// of one value its rows are read eight pixels at a time. Nothing changes
// when the tracer compares indexes (all tolerances 0) or when any entry is
// another colour.
void BlackWhite8ToTwoIndexes(TBitmap& aBmp, const TVectR2VManager& aR2V) {
  if (aBmp.Empty() || aBmp.PixelFormat() != pf8bit) return;
  if (aR2V.RTolerance() == 0 && aR2V.GTolerance() == 0 && aR2V.BTolerance() == 0) return;
  std::array<std::uint8_t, 256> toIndex{};
  for (int i = 0; i < 256; ++i) {
    const tagRGBQUAD e = aBmp.ColorTableEntry(i);  // black past the table's end, as the tracer reads it
    const bool black = e.rgbRed == 0 && e.rgbGreen == 0 && e.rgbBlue == 0;
    const bool white = e.rgbRed == 255 && e.rgbGreen == 255 && e.rgbBlue == 255;
    if (!black && !white) return;
    toIndex[static_cast<std::size_t>(i)] = black ? 0 : 1;
  }
  // A grey picture's table thresholds into black below some index and white
  // from it on: then each row is one comparison, 16 pixels a step.
  int whiteFrom = 0;
  while (whiteFrom < 256 && toIndex[static_cast<std::size_t>(whiteFrom)] == 0) ++whiteFrom;
  bool split = true;
  for (int i = whiteFrom; i < 256; ++i) split = split && toIndex[static_cast<std::size_t>(i)] == 1;
  // Rows in bands of 64 on several cores: on a large picture this is the
  // first pass over fresh pages.
  const int w = aBmp.Width();
  const int h = aBmp.Height();
  const auto convertRow = [&](std::uint8_t* row) {
    int x = 0;
#if defined(__SSE2__)
    if (split && whiteFrom > 0 && whiteFrom < 256) {
      // v >= whiteFrom exactly when max(v, whiteFrom) == v.
      const __m128i from = _mm_set1_epi8(static_cast<char>(whiteFrom));
      const __m128i one = _mm_set1_epi8(1);
      for (; x + 16 <= w; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i white = _mm_cmpeq_epi8(_mm_max_epu8(v, from), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_and_si128(white, one));
      }
    }
#endif
    for (; x < w; ++x) row[x] = toIndex[row[x]];
  };
  ForEachRowBand(
      w, h, 1,
      [&](int32_t aFirst, int32_t aEnd, int) {
        for (int32_t y = aFirst; y < aEnd; ++y) convertRow(aBmp.ScanLine(y));
      },
      [](int32_t) {});
  SetBlackWhiteTable(aBmp);
}

// Gives the pages the allocator holds free back to the system. The trace
// and the nesting free scratch between many small nodes that stay; without
// this the freed pages would stay resident while the layer grows, and a few
// live nodes placed differently change the road's peak by a tenth. A small
// picture with fewer outlines frees too little for that, and the trim
// itself (a walk of the allocator's free lists and a call to the system)
// costs its road a few tenths of a millisecond.
constexpr std::size_t ReturnMemoryFromOutlines = std::size_t{1} << 16;

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// A round outline whose fitted vertices all lie on a circle may still have
// a flat side: a chord between two of them far apart runs along the artwork,
// and the flashed circle would bulge over the pixels there. From the fitted
// points alone such a side cannot be told from the chord of a ragged arc,
// whose pixels bulge out towards the circle; the traced pixels tell. Where
// the pixels' area strays from the circle the flash test would make of the
// outline farther than the outline's own vertices may, the outline keeps the
// corner of that area which strays farthest (on the edge nearest to it), and
// the flash test sees the side. Only outlines that test takes are read pixel
// by pixel, and a kept corner is a point of the traced edge: the outline
// stays within its fit's tolerance of the pixels.
constexpr int MaxKeptCorners = 3;

// The step for one outline (its own points and pixels alone).
void KeepCornersOffItsCircle(TR2vSymbol& node) {
  if (node.R2VPoints.Count() < 3) return;
  // Most outlines are no circle by their box and area alone (a one-pixel
  // dot's square fills its box): those are spared the list the test reads.
  // The margin covers the rounding of the area summed apart from the test.
  thread_local TDynFPoints outline;
  outline.clear();
  node.R2VPoints.AppendTo(outline);
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0, area = 0.0;
  if (TM2dQueryer::GetTDynPointsMinMax(outline, minX, minY, maxX, maxY)) {
    TM2dPolygonManager::GetPolygonArea_TDynFPoints(outline, area);
    if (!TVectShapeEncoder::MayBeCircle(maxX - minX, maxY - minY, area, 1e-6)) return;
  }
  // The tests read a point list; the node keeps its compact chain, which is
  // written again only when a corner was kept.
  TVecPointList pts;
  for (const TFPoint& p : outline) TM2dManager::Add_VecPointList(pts, p.X, p.Y);
  bool keptAny = false;
  TFPoint centre{};
  double r = 0.0;
  // A kept corner moves the circle a little; a few rounds settle it.
  for (int round = 0; round < MaxKeptCorners; ++round) {
    if (pts.Count() < 3 ||
        !TVectShapeEncoder::CircleOfOutline(pts, RoadCircleErrorRatio, RoadFlashMaxDeviationPxls, centre, r))
      break;
    // A boundary pixel's centre lies half a pixel inside the pixels' edge:
    // the circle may pass that much farther beyond it, and that much less
    // far inside it, than the vertices may stray.
    const double allowed = TVectShapeEncoder::RoundCornerDeviation * RoadFlashMaxDeviationPxls;
    bool bulges = false, misses = false;
    node.R2VPxls.ForEach([&](const TFPoint& c) {
      const double off = TM2dQueryer::Distance(c, centre) - r;
      bulges = bulges || -off > allowed + 0.5;
      misses = misses || off > allowed - 0.5;
    });
    if (!bulges && !misses) break;
    // The corner of the pixels' area that strays farthest that way.
    const TPixelAreaOutline area(node.R2VPxls);
    double worst = -std::numeric_limits<double>::infinity();
    std::optional<TFPoint> corner;
    area.ForEach([&](const TFPoint& c, bool) {
      const double off = TM2dQueryer::Distance(c, centre) - r;
      const double away = bulges ? -off : off;
      if (away > worst) {
        worst = away;
        corner = c;
      }
    });
    if (!corner) break;
    TVecPoint* before = nullptr;
    double nearest = std::numeric_limits<double>::infinity();
    for (TVecPoint* a = pts.head(); a; a = a->next) {
      const TVecPoint* b = a->next ? a->next : pts.head();
      double xc = 0.0, yc = 0.0, d = 0.0, xp = 0.0, yp = 0.0;
      TM2dManager::DistanceL2P(a->XY.X, a->XY.Y, b->XY.X, b->XY.Y, corner->X, corner->Y, xc, yc, d, xp, yp);
      if (d < nearest) {
        nearest = d;
        before = a->next;
      }
    }
    TVecPoint kept;
    kept.XY = *corner;
    pts.Insert(kept, before);
    keptAny = true;
  }
  if (!keptAny) return;
  TPointChain chain;
  for (const TVecPoint& p : pts) chain.Add(p.XY);
  chain.ShrinkToFit();
  node.R2VPoints = std::move(chain);
}

// The view that maps a picture of W x H pixels to millimetres (see
// MapTraceToReal), and the shift that puts its centre pixel on the origin
// when asked; false for an empty picture.
bool PictureView(int32_t W, int32_t H, bool blCenterAtOrigin, TVectView& aView, TFPoint& aShift) {
  if (W <= 0 || H <= 0) return false;
  TVectViewControler::InitialView(aView, uMM, uMM);
  // The canvas is the picture's W x H pixels; the world box is W x H
  // millimetres placed so that the canvas centre pixel ((W - 1) div 2,
  // (H - 1) div 2) is the world point ((W - 1) div 2, H - 1 - (H - 1) div 2).
  // The scale is then exactly one pixel per millimetre and pixel (x, y)
  // lands on (x, H - 1 - y), for a picture of one pixel as for any other.
  // (Fitting the box of the pixel centres, W - 1 wide, into the W canvas
  // pixels would scale by W / (W - 1) and shift by half a pixel.)
  const double cnvCX = (W - 1) / 2;
  const double cnvCY = (H - 1) / 2;
  const double worldCX = cnvCX;
  const double worldCY = (H - 1) - cnvCY;
  TVectViewControler::RefreshView1(aView, worldCX - W / 2.0, worldCY - H / 2.0, worldCX + W / 2.0, worldCY + H / 2.0,
                                   0, 0, W - 1, H - 1);
  aShift = ZeroFPoint;
  if (blCenterAtOrigin) {
    const TFPoint centre = TVectViewControler::CanvasToRealXY(aView, W / 2, H / 2);
    aShift = TFPoint{-centre.X, -centre.Y};
  }
  return true;
}

}  // namespace

bool BringTo8Or24Bits(TBitmap& aBmp) {
  const auto is8Or24 = [&aBmp] { return aBmp.PixelFormat() == pf8bit || aBmp.PixelFormat() == pf24bit; };
  if (!is8Or24()) {
    FlattenAlphaOnWhite(aBmp);
    aBmp.SetPixelFormat(pf8bit);
  }
  if (is8Or24()) return true;
  UserInteraction().ShowMessage("Only 8/24 Bit R2V supported.");
  return false;
}

namespace {

// From this size of the picture on the trace gives back the rows it has
// passed when the picture goes after the trace.
constexpr std::uint64_t DiscardTracedRowsFrom = std::uint64_t{8} << 20;

std::uint64_t PictureBytes(const TBitmap& aBmp) {
  if (aBmp.Empty()) return 0;
  return static_cast<std::uint64_t>(aBmp.Height()) * static_cast<std::uint64_t>(aBmp.RowBytes());
}

}  // namespace

void TracePictureToTree(TBitmap& aBmp, TR2vSymbol& aTree, const std::string& aPictureName, bool aStartWithIsland,
                        bool aReleasePicture, const TRoadStageProc& aOnStage) {
  TServiceRef<TVectR2VManager> r2v;
  const int32_t W = aBmp.Empty() ? 0 : aBmp.Width();
  const int32_t H = aBmp.Empty() ? 0 : aBmp.Height();
  // A converted true-colour picture has its two indexes already.
  if (!BlackWhite24To8(aBmp)) BlackWhite8ToTwoIndexes(aBmp, *r2v);
  const std::uint64_t pictureBytes = PictureBytes(aBmp);
  TVectManager::Create_TR2VSymbol(aTree, aPictureName, TreeRootColor);
  {
    // The paper is the background the root stands for.
    const std::optional<TColor> paper = r2v->PaperColor();
    const bool discard = r2v->DiscardTracedRows();
    const TScopeExit restore([&] {
      r2v->SetPaperColor(paper);
      r2v->SetDiscardTracedRows(discard);
    });
    r2v->SetPaperColor(TreeRootColor);
    // The pixels are dropped after the trace anyway. Giving back the rows
    // the trace has passed keeps a large picture's peak down; a picture
    // below 8 MiB is given back in pieces of 4 KiB, which costs more than it
    // saves (its peak lies in the load).
    r2v->SetDiscardTracedRows(aReleasePicture && pictureBytes >= DiscardTracedRowsFrom);
    r2v->RasterToPolygons_TBitmap(&aBmp, nullptr, aTree);
  }
  if (aReleasePicture) aBmp = TBitmap();
  Report(aOnStage, "trace");
  // Every outline lies at the top until the nesting.
  const bool returnFreed =
      pictureBytes >= DiscardTracedRowsFrom || aTree.TreeChilds.Count() >= ReturnMemoryFromOutlines;
  r2v->FittingR2vTreeObject(aTree, RoadFirstFitPxlTol, true);
  if (returnFreed) ReturnFreedMemory();
  Report(aOnStage, "fit 1.5");
  r2v->LayerR2vTreeObject(aTree, aStartWithIsland);
  if (!aStartWithIsland) DropRegionPiecesAndMarkByColour(aTree);
  DropBackground(aTree);
  if (returnFreed) ReturnFreedMemory();
  Report(aOnStage, "nesting");
  // The steps of each outline after its last fit ride on the fit's pass:
  // the corners kept off its circle (in pixels), world coordinates, and,
  // when the picture goes, its traced pixels, read by nothing later.
  TVectView view;
  TFPoint shift = ZeroFPoint;
  const bool toWorld = PictureView(W, H, false, view, shift);
  r2v->FittingR2vTreeObject(aTree, RoadSecondFitPxlTol, true, [&](TR2vSymbol& node) {
    if (&node != &aTree) KeepCornersOffItsCircle(node);
    if (toWorld) TVectR2VManager::CanvasToRealXY_Node(view, node, nullptr);
    if (aReleasePicture) node.R2VPxls.Release();
  });
  if (returnFreed) ReturnFreedMemory();
  Report(aOnStage, "fit 1.0");
  Report(aOnStage, "world");
}

void MapTraceToReal(const TBitmap& aBmp, TR2vSymbol& aSymbol, bool blCenterAtOrigin) {
  if (aBmp.Empty()) return;
  MapTraceToReal(aBmp.Width(), aBmp.Height(), aSymbol, blCenterAtOrigin);
}

void MapTraceToReal(int32_t W, int32_t H, TR2vSymbol& aSymbol, bool blCenterAtOrigin) {
  TVectView view;
  TFPoint shift = ZeroFPoint;
  if (!PictureView(W, H, blCenterAtOrigin, view, shift)) return;
  TServiceRef<TVectR2VManager> r2v;
  r2v->CanvasToRealXY(view, aSymbol, blCenterAtOrigin ? &shift : nullptr);
}

bool ConvertPictureToGerber(TBitmap& aBmp, std::uint8_t aThreshold, const std::string& aPictureFn,
                            const std::string& aGerberFn, const TRoadStageProc& aOnStage) {
  TServiceRef<TCrsFileManager> files;
  TServiceRef<TRastProcessor> processor;
  TServiceRef<TVectManager> vectManager;
  TServiceRef<TVectGerberManager> gerber;

  if (!BringTo8Or24Bits(aBmp)) return false;
  processor->Dichotomy_TBitmap(&aBmp, aThreshold);
  Report(aOnStage, "threshold");

  TR2vSymbol tree;
  const std::string pictureName = files->CrsExtractFileName(aPictureFn);
  TracePictureToTree(aBmp, tree, pictureName, false, true, aOnStage);

  TVectCam cam;
  cam.CamName = "QuillmarkCam";
  int32_t layerIndex = -1;
  TVectManager::NewOneLayer(cam, pictureName, layerIndex);
  const int32_t step = 0;
  TVectLayer& layer = cam.CamSteps[static_cast<std::size_t>(step)].StepLayers[static_cast<std::size_t>(layerIndex)];
  // The tree is given away: it is taken apart as the layer grows, so the
  // two are never both whole in memory. The flashes are recognised and
  // merged as the outlines come (the layer the flash and merge passes would
  // leave): a flash holds neither its points nor a symbol of its own.
  TVectManager::TR2VFlashRule flashes;
  flashes.CircleErrorRatio = RoadCircleErrorRatio;
  flashes.RectErrorRatio = RoadRectErrorRatio;
  TM2dUnitSwitcher::UnitSwitchFromA2B(RoadFlashMaxDeviationPxls * RoadBmpMmPerPxl, uMM, uInch, flashes.MaxDeviation);
  TM2dUnitSwitcher::UnitSwitchFromA2B(RoadMergeTolPxls * RoadBmpMmPerPxl, uMM, uInch, flashes.MergeTolerance);
  vectManager->R2VTreeObjectToTVectLayer(std::move(tree), layer, uInch, RoadBmpMmPerPxl, flashes);
  layer.LyrDataSource = vtRaster;
  layer.LyrFileName = aPictureFn;
  TVectManager::Release_TR2VSymbol(tree);
  Report(aOnStage, "layer");

  if (TVectQueryer::IsEmpty_TVectLayer02(cam, step, layerIndex, false)) return false;
  // The job is dropped right after the write: its region caches need not
  // outlive their regions.
  const bool keepCaches = gerber->KeepRegionCaches();
  gerber->SetKeepRegionCaches(false);
  bool written = false;
  {
    const TScopeExit restore([&] { gerber->SetKeepRegionCaches(keepCaches); });
    written = gerber->SaveGerber274X_TVectCam(aGerberFn, cam, step, layerIndex, false, nullptr);
  }
  Report(aOnStage, "write");
  return written;
}

}  // namespace lumitra
