#pragma once
// The interface between the picture registry and the GraphicsMagick module.
//
// GraphicsMagick and the forty-odd codec libraries it pulls in (HEIF, AV1,
// JPEG XL, X11...) would cost every start of the program about half of its
// start-up time, although only the rare picture formats need them. They live
// in a module of their own (`lumitra-magick.so`) that the reader loads with
// dlopen the first time such a picture is opened. Only plain data crosses
// the border: the module decodes into rows that the caller's sink hands out.
#include <cstdint>

namespace lumitra {

struct TMagickSink {
  void* Context = nullptr;
  // The picture's size is known: false (with the reason given to Fail) when
  // a picture of `aBitsPerPixel` (8, 24 or 32) and that size, plus the
  // decoder's own bytes a pixel, cannot be held.
  bool (*Check)(void* aContext, std::int64_t aWidth, std::int64_t aHeight, int aBitsPerPixel,
                double aExtraBytesPerPixel) = nullptr;
  // Makes the picture: 8 bits with `aTableCount` colour-table entries (B, G,
  // R, 0 quadruples), else 24 or 32 bits (B, G, R and alpha) without a table.
  bool (*Start)(void* aContext, int aWidth, int aHeight, int aBitsPerPixel, const std::uint8_t* aTable,
                int aTableCount) = nullptr;
  // Address of image row `aRow` (0 = top) of the picture Start made.
  std::uint8_t* (*Row)(void* aContext, int aRow) = nullptr;
  // `aRowsDone` rows are decoded; `aFormat` is GraphicsMagick's format name.
  void (*Step)(void* aContext, const char* aFormat, int aRowsDone) = nullptr;
  // Why the read failed.
  void (*Fail)(void* aContext, const char* aMessage) = nullptr;
};

// The module's one entry point: reads the first picture of the file into
// the sink; false after Fail. It never throws.
using TMagickReadFunction = bool (*)(const char* aFileName, const TMagickSink* aSink);
inline constexpr const char* MagickReadSymbol = "LumitraMagickRead";

}  // namespace lumitra
