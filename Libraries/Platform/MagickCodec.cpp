// The rarer picture formats through the GraphicsMagick module, which is
// loaded on the first such picture (see MagickModule.h): a program that
// never opens one never maps GraphicsMagick and its codec libraries.
#include <array>
#include <mutex>
#include <optional>

#include "Format.h"
#include "MagickModule.h"
#include "PictureCodecUtil.h"
#include "PictureFormats.h"
#include "SharedLibrary.h"

namespace lumitra {
namespace {

struct TMagickModule {
  TMagickReadFunction Read = nullptr;
  std::string Error;
};

// Loaded on the first rare-format picture; it stays loaded for the rest of
// the run.
const TMagickModule& MagickModule() {
  static TMagickModule module;
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    module.Read = reinterpret_cast<TMagickReadFunction>(
        LoadProgramModule(LUMITRA_MAGICK_MODULE_NAME, LUMITRA_MAGICK_MODULE, MagickReadSymbol, error));
    if (!module.Read) module.Error = "cannot load the GraphicsMagick module: " + error;
  });
  return module;
}

// GraphicsMagick keeps 8 bytes a pixel (16-bit channels) while reading.
// Its formats code a pixel in far less than a bit only where they skip or
// repeat regions; beyond that ratio the pixel limit holds.
constexpr double kMagickPixelsPerByte = 4096.0;

// The sink that makes the module's picture a TBitmap.
struct TBitmapSink {
  TBitmap Bmp;
  const TPictureProgress& Progress;
  std::string& Error;
  double DataPixels = 0;
  std::optional<TRowProgress> Rows;

  static TBitmapSink& Of(void* aContext) { return *static_cast<TBitmapSink*>(aContext); }
  static TPixelFormat FormatOf(int aBits) { return aBits == 8 ? pf8bit : aBits == 24 ? pf24bit : pf32bit; }

  static bool Check(void* aContext, std::int64_t aWidth, std::int64_t aHeight, int aBits, double aExtra) {
    TBitmapSink& s = Of(aContext);
    return CheckClaimedPixels(aWidth, aHeight, s.DataPixels, s.Error) &&
           CheckPictureSize(aWidth, aHeight, FormatOf(aBits), aExtra, s.Error);
  }
  static bool Start(void* aContext, int aWidth, int aHeight, int aBits, const std::uint8_t* aTable, int aCount) {
    TBitmapSink& s = Of(aContext);
    s.Bmp = TBitmap(0, 0, FormatOf(aBits));
    if (aBits == 8) {
      std::array<tagRGBQUAD, 256> table{};
      for (int i = 0; i < aCount && i < 256; ++i)
        table[static_cast<std::size_t>(i)] = {aTable[4 * i], aTable[4 * i + 1], aTable[4 * i + 2], 0};
      s.Bmp.SetColorTable(table.data(), 256);
      s.Bmp.SetPaletteModified(false);
    }
    s.Bmp.SetSize(aWidth, aHeight);
    return true;
  }
  static std::uint8_t* Row(void* aContext, int aRow) { return Of(aContext).Bmp.ScanLine(aRow); }
  static void Step(void* aContext, const char* aFormat, int aDone) {
    TBitmapSink& s = Of(aContext);
    if (!s.Rows) s.Rows.emplace(s.Progress, aFormat, s.Bmp.Height());
    s.Rows->Step(aDone);
  }
  static void Fail(void* aContext, const char* aMessage) { Of(aContext).Error = aMessage; }
};

// The name GraphicsMagick is given: formats it knows by their contents or
// by the extension come as they are; those whose extension it does not know
// (.win, a Truevision picture) are named with their format in front.
std::string MagickName(const std::string& aFileName) {
  static const char* const named[][2] = {{".win", "TGA:"}};
  const std::string ext = LowerCaseAscii(PictureFileExtension(aFileName));
  for (const auto& n : named)
    if (ext == n[0]) return n[1] + aFileName;
  return aFileName;
}

}  // namespace

bool ReadMagickFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress,
                    std::string& aError) {
  const TMagickModule& module = MagickModule();
  if (!module.Read) {
    aError = module.Error;
    return false;
  }
  TBitmapSink sink{TBitmap(), aProgress, aError,
                   kMagickPixelsPerByte * static_cast<double>(PictureFileBytes(aFileName)), std::nullopt};
  const TMagickSink calls{&sink, TBitmapSink::Check, TBitmapSink::Start, TBitmapSink::Row, TBitmapSink::Step,
                          TBitmapSink::Fail};
  if (!module.Read(MagickName(aFileName).c_str(), &calls)) {
    if (aError.empty()) aError = "cannot read the picture";
    return false;
  }
  aBmp = std::move(sink.Bmp);
  return true;
}

}  // namespace lumitra
