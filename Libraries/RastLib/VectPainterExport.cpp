// Raster export of one painted layer: BMP tiles or MVI bands, each painted
// into the layer bitmap and written at once, so the picture is never held
// whole. When the bitmaps cannot be made the memory budget is lowered and
// the export runs again.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

#include "Format.h"
#include "M2dQueryer.h"
#include "M2dUnitSwitcher.h"
#include "RastBmpFileManager.h"
#include "UserInteraction.h"
#include "VectManager.h"
#include "VectPainter.h"
#include "VectSymbolLayerWalk.h"
#include "VectViewControler.h"

namespace {

// Turns the byte budget into megabytes for the progress text and for *pAllocatTotalMBytes.
constexpr double BytesPerMB = 1048576.0;
// The budget is lowered by this much on each out-of-memory retry. A retry happens only while the
// budget is at least 150 MiB, so a lowered budget never drops below LeastBudgetBytes.
constexpr std::uint32_t RetryStepBytes = 104857600u;  // 100 MiB
constexpr std::uint32_t LeastBudgetBytes = 52428800u;  // 50 MiB
// The number of 16-bit runs gathered before a write. The output buffer therefore fills at 16386
// bytes.
constexpr int32_t MviRunBufferCells = 8193;

// std::nearbyint follows the current rounding mode; under the default mode halves go to the even
// neighbour: 2.5 gives 2, 3.5 gives 4.
int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// Replaces any extension, or appends one when there is none: "out.tif" and "out" both become
// "out.bmp" for ".bmp".
std::string WithExtension(const std::string& fn, const char* aExt) {
  return std::filesystem::path(fn).replace_extension(aExt).string();
}

// The height of each of aCount rows of pieces that share a world height
// worldH at k pixels per unit: in pixels (at least 10 when there are
// several rows) and in world units, rounded to whole pixels.
struct TPieceHeight {
  int32_t Pixels;
  double World;
};
// With several rows, the world height is taken back from the rounded pixel count, so rows join
// exactly at whole pixels. Example: worldH 100, k 2, 3 rows gives 66.67, rounded to 67 pixels and
// 33.5 units. The three rows then cover 201 pixels, one more than the picture.
TPieceHeight PieceHeight(double worldH, double k, int32_t aCount) {
  if (aCount <= 1) return {RoundHalfEven(worldH * k), worldH};
  const int32_t pixels = std::max(10, RoundHalfEven(worldH / aCount * k));
  return {pixels, pixels / k};
}

// A view of aCnvW x aCnvH pixels at k pixels per unit whose pixel (5, 5)
// holds the world square with top-left corner (x0, yTop): the five-pixel
// margin round every piece is painted, not written.
TVectView PieceView(TValueUnit aUnit, double k, int32_t aCnvW, int32_t aCnvH, double x0, double yTop) {
  // The canvas is sized to a world extent of aCnvW/k by aCnvH/k before the view is moved to its
  // corner.
  TVectView v{};
  TVectViewControler::InitialView(v, aUnit, aUnit);
  TVectViewControler::RefreshView1(v, 0.0, 0.0, aCnvW / k, aCnvH / k, 0, 0, aCnvW - 1, aCnvH - 1);
  // Overwritten after RefreshView1 so the view uses exactly k pixels per unit, whatever scale
  // RefreshView1 derived from the pixel range.
  v.ScaleCanvasDivReal = k;
  TVectViewControler::ViewAt(v, TFPoint{x0 + (v.ZCnvCX - 4.5) / k, yTop - (v.ZCnvCY - 4.5) / k});
  return v;
}

// Little-endian, keeping only the low 16 bits; a run of -3 is stored as FD FF.
void PutInt16(std::vector<std::uint8_t>& aOut, std::int32_t v) {
  const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
  aOut.push_back(static_cast<std::uint8_t>(u & 0xFF));
  aOut.push_back(static_cast<std::uint8_t>(u >> 8));
}
// Little-endian, four bytes, lowest first.
void PutInt32(std::vector<std::uint8_t>& aOut, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) aOut.push_back(static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF));
}

// Deleter that lets std::unique_ptr close a FILE; a null pointer is skipped.
struct TFileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

}  // namespace

// Codes one row as runs: a run of zero bytes is a positive count, and a run of non-zero bytes is a
// negative count. A change between two non-zero values also starts a new run. Example:
// {0,0,255,255,255,0} gives 2, -3, 1. A width of 0 leaves aRuns empty.
void TVectPainter::CodeMviRow(const std::uint8_t* aRow, int32_t aWidth, std::vector<std::int16_t>& aRuns) {
  aRuns.clear();
  int32_t x = 0;
  while (x < aWidth) {
    const std::uint8_t v = aRow[x];
    int32_t n = 1;
    while (x + n < aWidth && aRow[x + n] == v && n < 32767) ++n;
    aRuns.push_back(static_cast<std::int16_t>(v == 0 ? n : -n));
    x += n;
  }
}

bool TVectPainter::SaveToBmp(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                             double aMM_Per_Pixel, const TFRect* pAssignedOutputMinMax, TRect* pOutputRasterMinMax,
                             const TColor* pForeColor, const TColor* pBackColor, TPixelFormat aPxlFormat,
                             std::vector<TFRect>* aSplitRectList, double* pAllocatTotalMBytes) {
  // Reports the current budget before delegating; RunExport reports it again once the bitmaps are
  // allocated.
  if (pAllocatTotalMBytes) *pAllocatTotalMBytes = lumitra::MemoryBudgetBytes() / BytesPerMB;
  return SaveToBmp_Area(fn, aVectCam, aStep, aLyr, aMM_Per_Pixel, pAssignedOutputMinMax, pOutputRasterMinMax,
                        pForeColor, pBackColor, aPxlFormat, aSplitRectList, pAllocatTotalMBytes);
}

bool TVectPainter::SaveToBmp_Area(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                                  double aMM_Per_Pixel, const TFRect* pAssignedOutputMinMax,
                                  TRect* pOutputRasterMinMax, const TColor* pForeColor, const TColor* pBackColor,
                                  TPixelFormat aPxlFormat, std::vector<TFRect>* aSplitRectList,
                                  double* pAllocatTotalMBytes) {
  return RunExport(TExportKind::Bmp, fn, aVectCam, aStep, aLyr, aMM_Per_Pixel, pAssignedOutputMinMax,
                   pOutputRasterMinMax, pForeColor, pBackColor, aPxlFormat, aSplitRectList, pAllocatTotalMBytes);
}

// MVI output takes no caller colours and always paints at 8 bits per pixel.
bool TVectPainter::SaveToMvi(const std::string& fn, TVectCam& aVectCam, int32_t aStep, int32_t aLyr,
                             double aMM_Per_Pixel, const TFRect* pAssignedOutputMinMax, TRect* pOutputRasterMinMax,
                             std::vector<TFRect>* aSplitRectList, double* pAllocatTotalMBytes) {
  return RunExport(TExportKind::Mvi, fn, aVectCam, aStep, aLyr, aMM_Per_Pixel, pAssignedOutputMinMax,
                   pOutputRasterMinMax, nullptr, nullptr, pf8bit, aSplitRectList, pAllocatTotalMBytes);
}

// Validates the request, saves and changes the painter state, then paints and writes the picture
// piece by piece. It restores the state and budget on every exit and retries with a smaller budget
// when allocation fails.
bool TVectPainter::RunExport(TExportKind aKind, const std::string& fn, TVectCam& aVectCam, int32_t aStep,
                             int32_t aLyr, double aMM_Per_Pixel, const TFRect* pAssignedOutputMinMax,
                             TRect* pOutputRasterMinMax, const TColor* pForeColor, const TColor* pBackColor,
                             TPixelFormat aPxlFormat, std::vector<TFRect>* aSplitRectList,
                             double* pAllocatTotalMBytes) {
  // A reference to the shared budget: the retry below lowers it, and every exit restores
  // budgetAtEntry.
  std::uint32_t& budget = lumitra::MemoryBudgetBytes();
  if (pAllocatTotalMBytes) *pAllocatTotalMBytes = budget / BytesPerMB;
  // Called before validation, so a rejected request still hands back the list in its freed state.
  FreeRectList(aSplitRectList);
  if (aStep < 0 || aStep >= static_cast<int32_t>(aVectCam.CamSteps.size())) return false;
  TVectStep& step = aVectCam.CamSteps[static_cast<std::size_t>(aStep)];
  if (aLyr < 0 || aLyr >= static_cast<int32_t>(step.StepLayers.size())) return false;
  // The negated comparison also rejects NaN.
  if (!(aMM_Per_Pixel > 0.0) || TM2dQueryer::IsEqual_Double(aMM_Per_Pixel, 0.0)) return false;
  TVectLayer& layer = step.StepLayers[static_cast<std::size_t>(aLyr)];

  const std::uint32_t budgetAtEntry = budget;
  const bool savedStore = FStorePolygonInDummy;
  // Held true for the whole export; cleanUp puts back the caller's value.
  FStorePolygonInDummy = true;
  bool outOfMemory = false;
  bool result = false;

  // Everything below is undone by the clean-up, whatever happens.
  std::unique_ptr<lumitra::TBusyCursor> cursor;
  // Filled with the expanded child step repeats and used by every paintPiece call.
  TDynExpandStepRepeats placements;
  const TColor savedLayerColor = LayerColor(aLyr);
  const TColor savedBackground = FBackgroundColor;
  const TVPRenderColor savedRenderColor = FRenderColor;
  const TVPRenderMode savedRenderMode = FRenderMode;
  const bool savedRasterStepRepeat = FEnableRasterStepRepeat;
  int32_t savedW = 0, savedH = 0;
  TPixelFormat savedFormat = pf8bit;
  // Set only once the painter settings start to change, so cleanUp restores the bitmap, colours
  // and modes only when they were altered.
  bool stateChanged = false;
  TRastBmpFileManager* bmpFiles = nullptr;
  bool bmpOpen = false;
  std::unique_ptr<std::FILE, TFileCloser> mvi;

  // Returns the first close failure instead of throwing, so all restoring still runs. A BMP close
  // error takes precedence over an MVI one.
  auto cleanUp = [&]() {
    std::exception_ptr closeError;
    FStorePolygonInDummy = savedStore;
    if (OnRunningProgress) OnRunningProgress("", 0, nullptr);
    cursor.reset();
    if (bmpFiles) {
      if (bmpOpen) {
        try {
          bmpFiles->CloseFile();
        } catch (...) {
          closeError = std::current_exception();
        }
      }
      TRastBmpFileManager::Release();
      bmpFiles = nullptr;
    }
    if (mvi) {
      // Released before fclose so the deleter cannot close the file a second time.
      if (std::fclose(mvi.release()) != 0 && !closeError)
        closeError = std::make_exception_ptr(std::runtime_error("The MVI file could not be closed."));
    }
    if (stateChanged) {
      SetEnableRasterStepRepeat(savedRasterStepRepeat);
      placements.clear();
      ReStoreLayerBitmap(savedW, savedH, savedFormat);
      SetBackgroundColor(savedBackground);
      SetLayerColor(aLyr, savedLayerColor);
      SetRenderColor(savedRenderColor);
      FRenderMode = savedRenderMode;
    }
    return closeError;
  };

  // Constructed before any painting; Met() is checked only after clean-up.
  const lumitra::TSymbolLayerCycleWatch cycles;
  try {
    if (FVectManager) TVectManager::ReleaseDummyPolygons_TVectLayer(layer);
    cursor = std::make_unique<lumitra::TBusyCursor>();
    if (FVectManager) FVectManager->GetExpanedChildStepRepeats(aVectCam, aStep, placements);
    stateChanged = true;
    SetEnableRasterStepRepeat(false);
    SetActCamStepLayer(&aVectCam, aStep, aLyr);
    StoreLayerBitmap(savedW, savedH, savedFormat);
    SetRenderColor(vcByTVectLayer);
    FRenderMode = vmQuickSolid;
    if (aKind == TExportKind::Bmp) {
      if (pForeColor) SetLayerColor(aLyr, *pForeColor);
      if (pBackColor) SetBackgroundColor(*pBackColor);
    } else {
      // MVI always paints a white layer on a black background, whatever colours the layer had.
      SetLayerColor(aLyr, clWhite);
      SetBackgroundColor(clBlack);
    }
    const TValueUnit unit = layer.LyrDataUnit;
    TVectView view{};
    TVectViewControler::InitialView(view, unit, unit);

    double s = 0.0, m = 0.0;
    // s is the size of one pixel in layer units and k its inverse. Example: 0.01 mm per pixel in a
    // millimetre layer gives s 0.01 and k 100.
    TM2dUnitSwitcher::UnitSwitchFromA2B(aMM_Per_Pixel, uMM, unit, s);
    const double k = 1.0 / s;
    const TFRect box = pAssignedOutputMinMax ? *pAssignedOutputMinMax : layer.LyrMinMax;
    // A half-inch margin is added round the layer extent only; an assigned box is used as given,
    // with m left at 0.
    if (!pAssignedOutputMinMax) TM2dUnitSwitcher::UnitSwitchFromA2B(0.5, uInch, unit, m);
    const double minX = box.Left - m, minY = box.Bottom - m, maxX = box.Right + m, maxY = box.Top + m;
    const double worldW = std::fabs(maxX - minX), worldH = std::fabs(maxY - minY);
    // Example: 25.4 mm at k 100 gives 2540 pixels.
    const double Wd = std::nearbyint(worldW * k), Hd = std::nearbyint(worldH * k);
    // The 2e9 cap keeps both sizes within int32. When the box is not usable, no file is written,
    // result stays false and clean-up still runs.
    const bool usable = box.Right > box.Left && !TM2dQueryer::IsEqual_Double(box.Right, box.Left) && Wd >= 1.0 &&
                        Hd >= 1.0 && Wd < 2.0e9 && Hd < 2.0e9;
    if (usable) {
      const int32_t W = static_cast<int32_t>(Wd), H = static_cast<int32_t>(Hd);
      const std::string caption = std::filesystem::path(fn).stem().string();
      const auto started = std::chrono::steady_clock::now();
      auto progress = [&](double aDone, double aTotal) {
        if (!OnRunningProgress) return;
        const std::string text = lumitra::Format("%s %s ( %.*f %s ) ( %.1f MB)...", "Save", caption.c_str(), 2,
                                                 aMM_Per_Pixel * 1000.0, "Um/Pxl", budget / BytesPerMB);
        // The percent is clamped to 1..100, so an overshooting row count still shows 100.
        const int pct = std::clamp(static_cast<int>(std::lround(aDone / aTotal * 100.0)), 1, 100);
        const auto ms = static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
        OnRunningProgress(text, static_cast<std::uint8_t>(pct), &ms);
      };
      // Sizes the bitmaps; false when memory does not allow them.
      auto allocate = [&](const TVectView& aView) {
        try {
          if (OnRunningProgress)
            OnRunningProgress(lumitra::Format("Allocating %.1f MB...", budget / BytesPerMB), 50, nullptr);
          SetActView(aView);
        } catch (const std::bad_alloc&) {
          outOfMemory = true;
          return false;
        } catch (const std::length_error&) {
          outOfMemory = true;
          return false;
        }
        if (pAllocatTotalMBytes) *pAllocatTotalMBytes = budget / BytesPerMB;
        return true;
      };
      auto paintPiece = [&](const TVectView& aView) {
        // Records the world extent of each piece's view, margin included, in painting order.
        if (aSplitRectList) aSplitRectList->push_back(TFRect{aView.ZMinX, aView.ZMaxY, aView.ZMaxX, aView.ZMinY});
        SetActView(aView);
        FillCanvas(*FPActBitmap, FBackgroundColor);
        PaintChildStepsVector(aVectCam, aStep, nullptr, placements, aLyr);
        // Set back to aStep after the child steps are painted and before the layer's own blocks.
        FActChildStep = aStep;
        PaintLayerBlocks(layer, nullptr, nullptr, nullptr);
      };

      if (aKind == TExportKind::Bmp) {
        // The reported raster is W by H, while the file may be larger (fileW by fileH).
        if (pOutputRasterMinMax) *pOutputRasterMinMax = TRect{0, 0, W - 1, H - 1};
        // Any format but pf24bit is written at 8 bits.
        const TPixelFormat format = aPxlFormat == pf24bit ? pf24bit : pf8bit;
        SetCanvasPixelFormat(format);
        const int32_t b = format == pf24bit ? 3 : 1;
        // Two columns unless W exceeds 10,000,000; for example, 25,000,000 gives 3.
        const int32_t nX = W > 10000000 ? W / 10000000 + 1 : 2;
        // Example: W 5001 with 2 columns gives 2500.5, rounded to 2500, plus 1, which is 2501; the
        // file is then 5002 wide, at least W.
        const int32_t tileW = RoundHalfEven(static_cast<double>(W) / nX) + 1;
        const double tileWorldW = tileW / k;
        // firstH is the tile height that fits FSingleBmpBytes. nY always adds one row, so it is at
        // least 1.
        const int32_t firstH = RoundHalfEven(static_cast<double>(FSingleBmpBytes) / b / tileW) + 1;
        const int32_t nY = H / firstH + 1;
        const auto [tileH, tileWorldH] = PieceHeight(worldH, k, nY);
        SetDataUnit(unit);
        // Sizes the bitmaps with the first tile's view, a tile plus a 10-pixel margin. Nothing is
        // created when this fails.
        if (allocate(PieceView(unit, k, tileW + 10, tileH + 10, minX, minY + tileWorldH))) {
          SetPActBitmap(&FLayerBitmap);
          FillCanvas(FLayerBitmap, FBackgroundColor);
          bmpFiles = TRastBmpFileManager::Create();
          const int32_t fileW = nX * tileW, fileH = nY * tileH;
          bmpOpen = bmpFiles->CreateFile(WithExtension(fn, ".bmp"), &FLayerBitmap, &fileW, &fileH);
          // A file that cannot be started is a failed export, not a
          // written one.
          if (bmpOpen) {
            // Only the inside of each canvas is written: rows and columns 5 through size+4,
            // skipping the 5-pixel margin.
            const int32_t loY = 5, hiY = tileH + 4, loX = 5, hiX = tileW + 4;
            for (int32_t r = 0; r < nY; ++r)
              for (int32_t c = 0; c < nX; ++c) {
                progress(static_cast<double>(r * nX + c), static_cast<double>(nX) * nY);
                // Row r 0 is the lowest world strip. Its file offset is fileH - tileH.
                const double x0 = minX + c * tileWorldW, yTop = minY + (r + 1) * tileWorldH;
                paintPiece(PieceView(unit, k, tileW + 10, tileH + 10, x0, yTop));
                bmpFiles->WriteImageData_UpWard03(&FLayerBitmap, c * tileW, fileH - (r + 1) * tileH, fileW, fileH,
                                                  &hiY, &loY, &loX, &hiX);
              }
            result = true;
          }
        }
      } else {
        SetCanvasPixelFormat(pf8bit);
        // Bands span the full width at one byte per pixel.
        const int32_t firstH = RoundHalfEven(static_cast<double>(FSingleBmpBytes) / W) + 1;
        const int32_t nB = H / firstH + 1;
        const auto [bandH, bandWorldH] = PieceHeight(worldH, k, nB);
        // When the file cannot be opened, result stays false without an exception.
        mvi.reset(std::fopen(WithExtension(fn, ".mvi").c_str(), "wb"));
        if (mvi) {
          const int32_t fileH = nB * bandH;
          std::vector<std::uint8_t> header;
          // A 32-byte header: five 32-bit fields, two 16-bit resolutions and two zero 32-bit
          // fields. The height written is fileH, which may exceed H.
          PutInt32(header, 16522758);
          PutInt32(header, 1);
          PutInt32(header, 0);
          PutInt32(header, W);
          PutInt32(header, fileH);
          // In micrometres per pixel: 0.01 mm gives 10.
          PutInt16(header, RoundHalfEven(aMM_Per_Pixel * 1000.0));
          PutInt16(header, RoundHalfEven(aMM_Per_Pixel * 1000.0));
          PutInt32(header, 0);
          PutInt32(header, 0);
          if (std::fwrite(header.data(), 1, header.size(), mvi.get()) != header.size())
            throw std::runtime_error("The MVI file could not be written.");
          if (pOutputRasterMinMax) *pOutputRasterMinMax = TRect{0, 0, W - 1, fileH - 1};
          SetDataUnit(unit);
          // The file and header already exist here. A retry after an allocation failure reopens
          // the file with "wb", which starts it afresh.
          if (allocate(PieceView(unit, k, W + 10, bandH + 10, minX, minY + bandWorldH))) {
            FDebugStrings.clear();
            SetPActBitmap(&FLayerBitmap);
            FillCanvas(FLayerBitmap, FBackgroundColor);
            // Progress is reported every stride rows, at least every 5.
            const int32_t stride = std::max(RoundHalfEven(static_cast<double>(FSingleBmpBytes) / W / 10.0), 5);
            std::vector<std::int16_t> runs;
            std::vector<std::uint8_t> out;
            out.reserve(static_cast<std::size_t>(MviRunBufferCells) * 2);
            int64_t rowCounter = 0;
            auto flush = [&]() {
              if (!out.empty() && std::fwrite(out.data(), 1, out.size(), mvi.get()) != out.size())
                throw std::runtime_error("The MVI file could not be written.");
              out.clear();
            };
            // j = nB-1 is the highest world band, so the file holds rows from the top of the
            // picture down.
            for (int32_t j = nB - 1; j >= 0; --j) {
              paintPiece(PieceView(unit, k, W + 10, bandH + 10, minX, minY + (j + 1) * bandWorldH));
              for (int32_t row = 5; row <= bandH + 4; ++row) {
                ++rowCounter;
                // rowCounter can reach nB*bandH, which may exceed H; the clamp in progress keeps
                // the percent at 100.
                if (rowCounter % stride == 0) progress(static_cast<double>(rowCounter), static_cast<double>(H));
                // The +5 skips the left margin; exactly W bytes are coded.
                CodeMviRow(FLayerBitmap.ScanLine(row) + 5, W, runs);
                for (std::int16_t run : runs) {
                  PutInt16(out, run);
                  // Flushed when the buffer is full, so a wide row may take several writes.
                  if (out.size() >= static_cast<std::size_t>(MviRunBufferCells) * 2) flush();
                }
                // Flushed after every row, so the buffer never carries runs across rows.
                flush();
              }
            }
            result = true;
          }
        }
      }
    }
  } catch (...) {
    // When an exception is already on its way, a close failure returned by cleanUp is dropped.
    cleanUp();
    budget = budgetAtEntry;
    throw;
  }
  // A close failure on an otherwise normal exit is rethrown after the state and budget are
  // restored.
  if (std::exception_ptr closeError = cleanUp()) {
    budget = budgetAtEntry;
    std::rethrow_exception(closeError);
  }
  if (result && cycles.Met()) {
    // A user symbol that contains itself could not be painted whole: no
    // picture rather than one with the symbol missing.
    std::remove(WithExtension(fn, aKind == TExportKind::Bmp ? ".bmp" : ".mvi").c_str());
    result = false;
  }
  if (outOfMemory) {
    result = false;
    // Example: 400 MiB retries at 300, then 200, then 100. At 100, which is below 150, it stops
    // with the message. Each nested call restores its own entry budget, and this level restores
    // the original one.
    if (budget >= RetryStepBytes + LeastBudgetBytes) {
      budget -= RetryStepBytes;
      result = RunExport(aKind, fn, aVectCam, aStep, aLyr, aMM_Per_Pixel, pAssignedOutputMinMax, pOutputRasterMinMax,
                         pForeColor, pBackColor, aPxlFormat, aSplitRectList, pAllocatTotalMBytes);
    } else {
      lumitra::UserInteraction().ShowMessage(lumitra::Format("%s %s %s.", "Not", "Enough", "Memory"));
    }
  }
  // Restored on the normal path too, so a retry's lowered budget never outlives the call.
  budget = budgetAtEntry;
  return result;
}
