#include "RastProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "RastManager.h"

namespace {

using TByteTable = std::array<std::uint8_t, 256>;

constexpr tagRGBQUAD kBlackEntry{0, 0, 0, 0};
constexpr tagRGBQUAD kWhiteEntry{255, 255, 255, 0};

inline std::uint8_t Clamp(std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255)); }
inline std::int64_t RoundHalfEven(double v) { return static_cast<std::int64_t>(std::nearbyint(v)); }
inline std::int32_t Limit255(std::int32_t v) { return std::clamp(v, -255, 255); }

enum class TKind { None, Bits8, Bits24 };

TKind KindOf(const TBitmap* aBmp) {
  if (!aBmp || aBmp->Empty()) return TKind::None;
  if (aBmp->PixelFormat() == pf8bit) return TKind::Bits8;
  if (aBmp->PixelFormat() == pf24bit) return TKind::Bits24;
  return TKind::None;
}

bool RowsUsable(const TPConstBGR24sArray& rows, std::int32_t w, std::int32_t h) {
  if (rows.empty() || w > MaxScanlinePixels) return false;
  return h <= 0 || rows.size() >= static_cast<std::size_t>(h);
}

// Runs a per-pixel function over every pixel of the rows.
template <class F>
bool ForEachPixel(const TPConstBGR24sArray& rows, std::int32_t w, std::int32_t h, F f) {
  if (!RowsUsable(rows, w, h)) return false;
  for (std::int32_t y = 0; y < h; ++y) {
    TBGR24* p = rows[static_cast<std::size_t>(y)];
    for (std::int32_t x = 0; x < w; ++x, ++p) f(*p);
  }
  return true;
}

// The 24-bit form: a row-pointer array around the Scanline24 form.
template <class F>
bool With24(TBitmap* aBmp, F scanline) {
  if (KindOf(aBmp) != TKind::Bits24) return false;
  TPConstBGR24sArray rows;
  TRastManager::CreateBGR24Scanlines_TBitmap(aBmp, rows);
  return scanline(rows, aBmp->Width(), aBmp->Height());
}

// The 8-bit form: the colour table is processed and given back.
template <class F>
bool With8(TBitmap* aBmp, F table) {
  if (KindOf(aBmp) != TKind::Bits8) return false;
  TColorTable colours{};
  std::int32_t count = 0;
  TRastManager::GetTColorTable(aBmp, colours, count);
  const bool result = table(colours);
  TRastManager::AssignPalette_TColorTable(aBmp, colours);
  return result;
}

// Grey posterisation and colour posterisation share one table: band
// f = v div e + 1; band 1 gives lo, band L or above hi, any other the
// rounded middle of the band (bands counted from 0, not from lo).
TByteTable PosterTable(std::int32_t L, std::int32_t lo, std::int32_t hi, std::int32_t e) {
  TByteTable t{};
  e = std::max(e, 1);
  for (std::int32_t v = 0; v < 256; ++v) {
    const std::int32_t f = v / e + 1;
    if (f == 1)
      t[static_cast<std::size_t>(v)] = Clamp(lo);
    else if (f >= L)
      t[static_cast<std::size_t>(v)] = Clamp(hi);
    else
      t[static_cast<std::size_t>(v)] = Clamp(RoundHalfEven((f - 0.5) * e));
  }
  return t;
}

// Contrast mapping of one channel around its threshold t.
TByteTable ContrastTable(std::int32_t incDecValue, std::int32_t t) {
  const std::int32_t a = std::abs(incDecValue);
  TByteTable table{};
  for (std::int32_t v = 0; v < 256; ++v) {
    std::int32_t n;
    if (incDecValue > 0)
      n = v > t ? v + a : v - a;
    else
      n = v > t ? std::max(v - a, t) : std::min(v + a, t);
    table[static_cast<std::size_t>(v)] = Clamp(n);
  }
  return table;
}

struct TWindow {
  std::int32_t lo, hi;
  bool Inside(std::uint8_t c) const { return lo < c && c < hi; }
};

inline TWindow Window(std::uint8_t a, std::uint8_t tol) {
  return {Clamp(std::int32_t{a} - tol), Clamp(std::int32_t{a} + tol)};
}

}  // namespace

void TRastProcessor::InitialiseInstance() {
  TServiceFrame::InitialiseInstance();
  FEnable8To24BitProcess = true;
}

#define LUMITRA_DISPATCH(X, ...)               \
  switch (KindOf(aBmp)) {                      \
    case TKind::Bits8:                         \
      return X##_TBitmap8(aBmp, __VA_ARGS__);  \
    case TKind::Bits24:                        \
      return X##_TBitmap24(aBmp, __VA_ARGS__); \
    case TKind::None:                          \
      return false;                            \
  }                                            \
  return false

// ----- Dichotomy ----------------------------------------------------------

bool TRastProcessor::Dichotomy_TBitmap(TBitmap* aBmp, std::uint8_t v) { LUMITRA_DISPATCH(Dichotomy, v); }

bool TRastProcessor::Dichotomy_TBitmap24(TBitmap* aBmp, std::uint8_t v) {
  return With24(aBmp, [&](auto& rows, int w, int h) { return Dichotomy_Scanline24(rows, w, h, v); });
}

bool TRastProcessor::Dichotomy_TBitmap8(TBitmap* aBmp, std::uint8_t v) {
  return With8(aBmp, [&](TColorTable& t) { return Dichotomy_TColorTable(t, v); });
}

bool TRastProcessor::Dichotomy_Scanline24(const TPConstBGR24sArray& aScanLines, std::int32_t ImageWidth,
                                          std::int32_t ImageHeight, std::uint8_t v) {
  // (R + G + B) div 3 < v exactly when R + G + B < 3 v: no division per pixel.
  const unsigned limit = 3u * v;
  return ForEachPixel(aScanLines, ImageWidth, ImageHeight, [limit](TBGR24& p) {
    const std::uint8_t c = static_cast<unsigned>(p.R) + p.G + p.B < limit ? 0 : 255;
    p.B = p.G = p.R = c;
  });
}

bool TRastProcessor::Dichotomy_TColorTable(TColorTable& aColorTable, std::uint8_t v) {
  for (tagRGBQUAD& q : aColorTable) q = (q.rgbRed + q.rgbGreen + q.rgbBlue) / 3 < v ? kBlackEntry : kWhiteEntry;
  return true;
}

// ----- AddRGB and Brightness ------------------------------------------------

bool TRastProcessor::AddRGB_TBitmap(TBitmap* aBmp, std::int16_t dR, std::int16_t dG, std::int16_t dB) {
  LUMITRA_DISPATCH(AddRGB, dR, dG, dB);
}

bool TRastProcessor::AddRGB_TBitmap24(TBitmap* aBmp, std::int16_t dR, std::int16_t dG, std::int16_t dB) {
  return With24(aBmp, [&](auto& rows, int w, int h) { return AddRGB_Scanline24(rows, w, h, dR, dG, dB); });
}

bool TRastProcessor::AddRGB_TBitmap8(TBitmap* aBmp, std::int16_t dR, std::int16_t dG, std::int16_t dB) {
  return With8(aBmp, [&](TColorTable& t) { return AddRGB_TColorTable(t, dR, dG, dB); });
}

bool TRastProcessor::AddRGB_Scanline24(const TPConstBGR24sArray& aScanLines, std::int32_t ImageWidth,
                                       std::int32_t ImageHeight, std::int16_t dR, std::int16_t dG, std::int16_t dB) {
  TByteTable r, g, b;
  for (int v = 0; v < 256; ++v) {
    r[static_cast<std::size_t>(v)] = Clamp(v + dR);
    g[static_cast<std::size_t>(v)] = Clamp(v + dG);
    b[static_cast<std::size_t>(v)] = Clamp(v + dB);
  }
  return ForEachPixel(aScanLines, ImageWidth, ImageHeight, [&](TBGR24& p) {
    p.R = r[p.R];
    p.G = g[p.G];
    p.B = b[p.B];
  });
}

bool TRastProcessor::AddRGB_TColorTable(TColorTable& aColorTable, std::int16_t dR, std::int16_t dG, std::int16_t dB) {
  for (tagRGBQUAD& q : aColorTable) {
    q.rgbRed = Clamp(q.rgbRed + dR);
    q.rgbGreen = Clamp(q.rgbGreen + dG);
    q.rgbBlue = Clamp(q.rgbBlue + dB);
  }
  return true;
}

bool TRastProcessor::Brightness_TBitmap(TBitmap* aBmp, std::int16_t incDecValue) {
  LUMITRA_DISPATCH(Brightness, incDecValue);
}

bool TRastProcessor::Brightness_TBitmap24(TBitmap* aBmp, std::int16_t incDecValue) {
  return With24(aBmp, [&](auto& rows, int w, int h) { return Brightness_Scanline24(rows, w, h, incDecValue); });
}

bool TRastProcessor::Brightness_TBitmap8(TBitmap* aBmp, std::int16_t incDecValue) {
  return With8(aBmp, [&](TColorTable& t) { return Brightness_TColorTable(t, incDecValue); });
}

bool TRastProcessor::Brightness_Scanline24(const TPConstBGR24sArray& aScanLines, std::int32_t ImageWidth,
                                           std::int32_t ImageHeight, std::int16_t incDecValue) {
  const auto v = static_cast<std::int16_t>(Limit255(incDecValue));
  return AddRGB_Scanline24(aScanLines, ImageWidth, ImageHeight, v, v, v);
}

bool TRastProcessor::Brightness_TColorTable(TColorTable& aColorTable, std::int16_t incDecValue) {
  const auto v = static_cast<std::int16_t>(Limit255(incDecValue));
  return AddRGB_TColorTable(aColorTable, v, v, v);
}

// ----- Contrast -------------------------------------------------------------

bool TRastProcessor::Contrast_TBitmap(TBitmap* aBmp, std::int16_t incDecValue) {
  LUMITRA_DISPATCH(Contrast, incDecValue);
}

bool TRastProcessor::Contrast_TBitmap24(TBitmap* aBmp, std::int16_t incDecValue) {
  return With24(aBmp, [&](auto& rows, int w, int h) { return Contrast_Scanline24(rows, w, h, incDecValue); });
}

bool TRastProcessor::Contrast_TBitmap8(TBitmap* aBmp, std::int16_t incDecValue) {
  return With8(aBmp, [&](TColorTable& t) { return Contrast_TColorTable(t, incDecValue); });
}

bool TRastProcessor::Contrast_Scanline24(const TPConstBGR24sArray& aScanLines, std::int32_t ImageWidth,
                                         std::int32_t ImageHeight, std::int16_t incDecValue) {
  if (!RowsUsable(aScanLines, ImageWidth, ImageHeight)) return false;
  const std::int32_t v = Limit255(incDecValue);
  THistogramTable hr, hg, hb, hrgb;
  if (!TRastManager::GetHistogramTable_Scanline24(aScanLines, ImageWidth, ImageHeight, hr, hg, hb, hrgb)) return false;
  std::int32_t tr = 0, tg = 0, tb = 0;
  TRastManager::GetAverageThreashold(hr, tr);
  TRastManager::GetAverageThreashold(hg, tg);
  TRastManager::GetAverageThreashold(hb, tb);
  const TByteTable r = ContrastTable(v, tr), g = ContrastTable(v, tg), b = ContrastTable(v, tb);
  return ForEachPixel(aScanLines, ImageWidth, ImageHeight, [&](TBGR24& p) {
    p.R = r[p.R];
    p.G = g[p.G];
    p.B = b[p.B];
  });
}

bool TRastProcessor::Contrast_TColorTable(TColorTable& aColorTable, std::int16_t incDecValue) {
  const std::int32_t v = Limit255(incDecValue);
  THistogramTable hr, hg, hb, hrgb;
  TRastManager::GetHistogramTable_TColorTable(aColorTable, hr, hg, hb, hrgb);
  std::int32_t tr = 0, tg = 0, tb = 0;
  TRastManager::GetAverageThreashold(hr, tr);
  TRastManager::GetAverageThreashold(hg, tg);
  TRastManager::GetAverageThreashold(hb, tb);
  const TByteTable r = ContrastTable(v, tr), g = ContrastTable(v, tg), b = ContrastTable(v, tb);
  for (tagRGBQUAD& q : aColorTable) {
    q.rgbRed = r[q.rgbRed];
    q.rgbGreen = g[q.rgbGreen];
    q.rgbBlue = b[q.rgbBlue];
  }
  return true;
}

// ----- Saturation -----------------------------------------------------------

namespace {

void Saturate(std::uint8_t& r, std::uint8_t& g, std::uint8_t& b, double k) {
  const std::int32_t mid = (std::max({r, g, b}) + std::min({r, g, b})) / 2;
  auto one = [&](std::uint8_t c) { return Clamp(RoundHalfEven((c - mid) * k + c)); };
  r = one(r);
  g = one(g);
  b = one(b);
}

}  // namespace

bool TRastProcessor::Saturation_TBitmap(TBitmap* aBmp, std::int16_t incDecValue) {
  LUMITRA_DISPATCH(Saturation, incDecValue);
}

bool TRastProcessor::Saturation_TBitmap24(TBitmap* aBmp, std::int16_t incDecValue) {
  return With24(aBmp, [&](auto& rows, int w, int h) { return Saturation_Scanline24(rows, w, h, incDecValue); });
}

bool TRastProcessor::Saturation_TBitmap8(TBitmap* aBmp, std::int16_t incDecValue) {
  return With8(aBmp, [&](TColorTable& t) { return Saturation_TColorTable(t, incDecValue); });
}

bool TRastProcessor::Saturation_Scanline24(const TPConstBGR24sArray& aScanLines, std::int32_t ImageWidth,
                                           std::int32_t ImageHeight, std::int16_t incDecValue) {
  const double k = Limit255(incDecValue) / 255.0;
  return ForEachPixel(aScanLines, ImageWidth, ImageHeight, [k](TBGR24& p) { Saturate(p.R, p.G, p.B, k); });
}

bool TRastProcessor::Saturation_TColorTable(TColorTable& aColorTable, std::int16_t incDecValue) {
  const double k = Limit255(incDecValue) / 255.0;
  for (tagRGBQUAD& q : aColorTable) Saturate(q.rgbRed, q.rgbGreen, q.rgbBlue, k);
  return true;
}

// ----- RGBChannel -----------------------------------------------------------

bool TRastProcessor::RGBChannel_TBitmap(TBitmap* aBmp, TRGBChannels aRGBChannels) {
  LUMITRA_DISPATCH(RGBChannel, aRGBChannels);
}

bool TRastProcessor::RGBChannel_TBitmap24(TBitmap* aBmp, TRGBChannels aRGBChannels) {
  return With24(aBmp, [&](auto& rows, int w, int h) { return RGBChannel_Scanline24(rows, w, h, aRGBChannels); });
}

bool TRastProcessor::RGBChannel_TBitmap8(TBitmap* aBmp, TRGBChannels aRGBChannels) {
  return With8(aBmp, [&](TColorTable& t) { return RGBChannel_TColorTable(t, aRGBChannels); });
}

bool TRastProcessor::RGBChannel_Scanline24(const TPConstBGR24sArray& aScanLines, std::int32_t ImageWidth,
                                           std::int32_t ImageHeight, TRGBChannels aRGBChannels) {
  const bool r = aRGBChannels.Contains(chRed), g = aRGBChannels.Contains(chGreen), b = aRGBChannels.Contains(chBlue);
  return ForEachPixel(aScanLines, ImageWidth, ImageHeight, [=](TBGR24& p) {
    if (!r) p.R = 0;
    if (!g) p.G = 0;
    if (!b) p.B = 0;
  });
}

bool TRastProcessor::RGBChannel_TColorTable(TColorTable& aColorTable, TRGBChannels aRGBChannels) {
  for (tagRGBQUAD& q : aColorTable) {
    if (!aRGBChannels.Contains(chRed)) q.rgbRed = 0;
    if (!aRGBChannels.Contains(chGreen)) q.rgbGreen = 0;
    if (!aRGBChannels.Contains(chBlue)) q.rgbBlue = 0;
  }
  return true;
}

// ----- ColorLevelize and GrayLevelize -----------------------------------------

namespace {

// A channel whose range is narrower than the level count would give a band
// width of 0; the band is then 1 wide, so the table is always defined.
TByteTable ChannelLevels(std::int32_t level, std::int32_t lo, std::int32_t hi) {
  const std::int32_t L = std::max(level, 2);
  return PosterTable(L, lo, hi, std::max((hi - lo) / L, 1));
}

TByteTable GrayLevels(std::int32_t level) {
  const std::int32_t L = std::max(level, 2);
  return PosterTable(L, 0, 255, std::max(255 / L, 1));
}

}  // namespace

bool TRastProcessor::ColorLevelize_TBitmap(TBitmap* aBmp, std::uint8_t aColorLevel) {
  LUMITRA_DISPATCH(ColorLevelize, aColorLevel);
}

bool TRastProcessor::ColorLevelize_TBitmap24(TBitmap* aBmp, std::uint8_t aColorLevel) {
  return With24(aBmp, [&](auto& rows, int w, int h) { return ColorLevelize_Scanline24(rows, w, h, aColorLevel); });
}

bool TRastProcessor::ColorLevelize_TBitmap8(TBitmap* aBmp, std::uint8_t aColorLevel) {
  return With8(aBmp, [&](TColorTable& t) { return ColorLevelize_TColorTable(t, aColorLevel); });
}

bool TRastProcessor::ColorLevelize_Scanline24(const TPConstBGR24sArray& aScanLines, std::int32_t ImageWidth,
                                              std::int32_t ImageHeight, std::uint8_t aColorLevel) {
  std::int32_t loR = 255, loG = 255, loB = 255, hiR = 0, hiG = 0, hiB = 0;
  if (!ForEachPixel(aScanLines, ImageWidth, ImageHeight, [&](TBGR24& p) {
        loR = std::min<std::int32_t>(loR, p.R);
        hiR = std::max<std::int32_t>(hiR, p.R);
        loG = std::min<std::int32_t>(loG, p.G);
        hiG = std::max<std::int32_t>(hiG, p.G);
        loB = std::min<std::int32_t>(loB, p.B);
        hiB = std::max<std::int32_t>(hiB, p.B);
      }))
    return false;
  const TByteTable r = ChannelLevels(aColorLevel, loR, hiR), g = ChannelLevels(aColorLevel, loG, hiG),
                   b = ChannelLevels(aColorLevel, loB, hiB);
  return ForEachPixel(aScanLines, ImageWidth, ImageHeight, [&](TBGR24& p) {
    p.R = r[p.R];
    p.G = g[p.G];
    p.B = b[p.B];
  });
}

bool TRastProcessor::ColorLevelize_TColorTable(TColorTable& aColorTable, std::uint8_t aColorLevel) {
  std::int32_t loR = 255, loG = 255, loB = 255, hiR = 0, hiG = 0, hiB = 0;
  for (const tagRGBQUAD& q : aColorTable) {
    loR = std::min<std::int32_t>(loR, q.rgbRed);
    hiR = std::max<std::int32_t>(hiR, q.rgbRed);
    loG = std::min<std::int32_t>(loG, q.rgbGreen);
    hiG = std::max<std::int32_t>(hiG, q.rgbGreen);
    loB = std::min<std::int32_t>(loB, q.rgbBlue);
    hiB = std::max<std::int32_t>(hiB, q.rgbBlue);
  }
  const TByteTable r = ChannelLevels(aColorLevel, loR, hiR), g = ChannelLevels(aColorLevel, loG, hiG),
                   b = ChannelLevels(aColorLevel, loB, hiB);
  for (tagRGBQUAD& q : aColorTable) {
    q.rgbRed = r[q.rgbRed];
    q.rgbGreen = g[q.rgbGreen];
    q.rgbBlue = b[q.rgbBlue];
  }
  return true;
}

bool TRastProcessor::GrayLevelize_TBitmap(TBitmap* aBmp, std::uint8_t aGrayLevel, TGrayScaleMethod aMethod) {
  LUMITRA_DISPATCH(GrayLevelize, aGrayLevel, aMethod);
}

bool TRastProcessor::GrayLevelize_TBitmap24(TBitmap* aBmp, std::uint8_t aGrayLevel, TGrayScaleMethod aMethod) {
  return With24(aBmp,
                [&](auto& rows, int w, int h) { return GrayLevelize_Scanline24(rows, w, h, aGrayLevel, aMethod); });
}

bool TRastProcessor::GrayLevelize_TBitmap8(TBitmap* aBmp, std::uint8_t aGrayLevel, TGrayScaleMethod) {
  return With8(aBmp, [&](TColorTable& t) { return GrayLevelize_TColorTable(t, aGrayLevel); });
}

bool TRastProcessor::GrayLevelize_Scanline24(const TPConstBGR24sArray& aScanLines, std::int32_t ImageWidth,
                                             std::int32_t ImageHeight, std::uint8_t aGrayLevel,
                                             TGrayScaleMethod aMethod) {
  const TByteTable t = GrayLevels(aGrayLevel);
  return ForEachPixel(aScanLines, ImageWidth, ImageHeight, [&](TBGR24& p) {
    // The V of HSV is the largest channel.
    const std::uint8_t gray =
        aMethod == gsHSV ? std::max({p.R, p.G, p.B}) : static_cast<std::uint8_t>((p.R + p.G + p.B) / 3);
    p.R = p.G = p.B = t[gray];
  });
}

bool TRastProcessor::GrayLevelize_TColorTable(TColorTable& aColorTable, std::uint8_t aGrayLevel) {
  const TByteTable t = GrayLevels(aGrayLevel);
  for (tagRGBQUAD& q : aColorTable) q.rgbRed = q.rgbGreen = q.rgbBlue = t[q.rgbBlue];
  return true;
}

// ----- GrayScale and GrayInterval -------------------------------------------

bool TRastProcessor::GrayScale_TBitmap(TBitmap* aBmp, TGrayScaleMethod aMethod) {
  LUMITRA_DISPATCH(GrayScale, aMethod);
}

bool TRastProcessor::GrayScale_TBitmap24(TBitmap* aBmp, TGrayScaleMethod aMethod) {
  return With24(aBmp, [&](auto& rows, int w, int h) { return GrayScale_Scanline24(rows, w, h, aMethod); });
}

bool TRastProcessor::GrayScale_TBitmap8(TBitmap* aBmp, TGrayScaleMethod aMethod) {
  return With8(aBmp, [&](TColorTable& t) { return GrayScale_TColorTable(t, aMethod); });
}

bool TRastProcessor::GrayScale_Scanline24(const TPConstBGR24sArray& aScanLines, std::int32_t ImageWidth,
                                          std::int32_t ImageHeight, TGrayScaleMethod aMethod) {
  return ForEachPixel(aScanLines, ImageWidth, ImageHeight, [aMethod](TBGR24& p) {
    p.R = p.G = p.B = aMethod == gsHSV ? std::max({p.R, p.G, p.B}) : static_cast<std::uint8_t>((p.R + p.G + p.B) / 3);
  });
}

bool TRastProcessor::GrayScale_TColorTable(TColorTable& aColorTable, TGrayScaleMethod aMethod) {
  for (tagRGBQUAD& q : aColorTable)
    q.rgbRed = q.rgbGreen = q.rgbBlue = aMethod == gsHSV
                                            ? std::max({q.rgbRed, q.rgbGreen, q.rgbBlue})
                                            : static_cast<std::uint8_t>((q.rgbRed + q.rgbGreen + q.rgbBlue) / 3);
  return true;
}

bool TRastProcessor::GrayInterval_TBitmap(TBitmap* aBmp, std::uint8_t aMinGrayValue, std::uint8_t aMaxGrayValue) {
  LUMITRA_DISPATCH(GrayInterval, aMinGrayValue, aMaxGrayValue);
}

bool TRastProcessor::GrayInterval_TBitmap24(TBitmap* aBmp, std::uint8_t aMinGrayValue, std::uint8_t aMaxGrayValue) {
  return With24(aBmp, [&](auto& rows, int w, int h) {
    return GrayInterval_Scanline24(rows, w, h, aMinGrayValue, aMaxGrayValue);
  });
}

bool TRastProcessor::GrayInterval_TBitmap8(TBitmap* aBmp, std::uint8_t aMinGrayValue, std::uint8_t aMaxGrayValue) {
  return With8(aBmp, [&](TColorTable& t) { return GrayInterval_TColorTable(t, aMinGrayValue, aMaxGrayValue); });
}

bool TRastProcessor::GrayInterval_Scanline24(const TPConstBGR24sArray& aScanLines, std::int32_t ImageWidth,
                                             std::int32_t ImageHeight, std::uint8_t aMinGrayValue,
                                             std::uint8_t aMaxGrayValue) {
  if (aMinGrayValue > aMaxGrayValue) std::swap(aMinGrayValue, aMaxGrayValue);
  return ForEachPixel(aScanLines, ImageWidth, ImageHeight, [=](TBGR24& p) {
    p.R = p.G = p.B = std::clamp(static_cast<std::uint8_t>((p.R + p.G + p.B) / 3), aMinGrayValue, aMaxGrayValue);
  });
}

bool TRastProcessor::GrayInterval_TColorTable(TColorTable& aColorTable, std::uint8_t aMinGrayValue,
                                              std::uint8_t aMaxGrayValue) {
  if (aMinGrayValue > aMaxGrayValue) std::swap(aMinGrayValue, aMaxGrayValue);
  for (tagRGBQUAD& q : aColorTable) {
    const std::uint8_t g =
        std::clamp(static_cast<std::uint8_t>((q.rgbRed + q.rgbGreen + q.rgbBlue) / 3), aMinGrayValue, aMaxGrayValue);
    q = {g, g, g, 0};
  }
  return true;
}

// ----- Invert ---------------------------------------------------------------

bool TRastProcessor::Invert_TBitmap(TBitmap* aBmp) {
  switch (KindOf(aBmp)) {
    case TKind::Bits8:
      return Invert_TBitmap8(aBmp);
    case TKind::Bits24:
      return Invert_TBitmap24(aBmp);
    case TKind::None:
      return false;
  }
  return false;
}

bool TRastProcessor::Invert_TBitmap24(TBitmap* aBmp) {
  return With24(aBmp, [&](auto& rows, int w, int h) { return Invert_Scanline24(rows, w, h); });
}

bool TRastProcessor::Invert_TBitmap8(TBitmap* aBmp) {
  return With8(aBmp, [](TColorTable& t) {
    for (tagRGBQUAD& q : t) {
      q.rgbRed = static_cast<std::uint8_t>(255 - q.rgbRed);
      q.rgbGreen = static_cast<std::uint8_t>(255 - q.rgbGreen);
      q.rgbBlue = static_cast<std::uint8_t>(255 - q.rgbBlue);
    }
    return true;
  });
}

bool TRastProcessor::Invert_Scanline24(const TPConstBGR24sArray& aScanLines, std::int32_t ImageWidth,
                                       std::int32_t ImageHeight) {
  return ForEachPixel(aScanLines, ImageWidth, ImageHeight, [](TBGR24& p) {
    p.R = static_cast<std::uint8_t>(255 - p.R);
    p.G = static_cast<std::uint8_t>(255 - p.G);
    p.B = static_cast<std::uint8_t>(255 - p.B);
  });
}

// ----- DeleteRGB and ExtractRGB -----------------------------------------------

bool TRastProcessor::DeleteRGB_TBitmap(TBitmap* aBmp, std::uint8_t aR, std::uint8_t aG, std::uint8_t aB,
                                       std::uint8_t tolR, std::uint8_t tolG, std::uint8_t tolB) {
  LUMITRA_DISPATCH(DeleteRGB, aR, aG, aB, tolR, tolG, tolB);
}

bool TRastProcessor::DeleteRGB_TBitmap24(TBitmap* aBmp, std::uint8_t aR, std::uint8_t aG, std::uint8_t aB,
                                         std::uint8_t tolR, std::uint8_t tolG, std::uint8_t tolB) {
  return With24(
      aBmp, [&](auto& rows, int w, int h) { return DeleteRGB_Scanline24(rows, w, h, aR, aG, aB, tolR, tolG, tolB); });
}

bool TRastProcessor::DeleteRGB_TBitmap8(TBitmap* aBmp, std::uint8_t aR, std::uint8_t aG, std::uint8_t aB,
                                        std::uint8_t tolR, std::uint8_t tolG, std::uint8_t tolB) {
  return With8(aBmp, [&](TColorTable& t) { return DeleteRGB_TColorTable(t, aR, aG, aB, tolR, tolG, tolB); });
}

bool TRastProcessor::DeleteRGB_Scanline24(const TPConstBGR24sArray& aScanLines, std::int32_t ImageWidth,
                                          std::int32_t ImageHeight, std::uint8_t aR, std::uint8_t aG, std::uint8_t aB,
                                          std::uint8_t tolR, std::uint8_t tolG, std::uint8_t tolB) {
  const TWindow r = Window(aR, tolR), g = Window(aG, tolG), b = Window(aB, tolB);
  return ForEachPixel(aScanLines, ImageWidth, ImageHeight, [&](TBGR24& p) {
    if (r.Inside(p.R) && g.Inside(p.G) && b.Inside(p.B)) p = TBGR24{};
  });
}

bool TRastProcessor::DeleteRGB_TColorTable(TColorTable& aColorTable, std::uint8_t aR, std::uint8_t aG, std::uint8_t aB,
                                           std::uint8_t tolR, std::uint8_t tolG, std::uint8_t tolB) {
  const TWindow r = Window(aR, tolR), g = Window(aG, tolG), b = Window(aB, tolB);
  for (tagRGBQUAD& q : aColorTable)
    if (r.Inside(q.rgbRed) && g.Inside(q.rgbGreen) && b.Inside(q.rgbBlue)) q = kBlackEntry;
  return true;
}

bool TRastProcessor::ExtractRGB_TBitmap(TBitmap* aBmp, std::uint8_t aR, std::uint8_t aG, std::uint8_t aB,
                                        std::uint8_t tolR, std::uint8_t tolG, std::uint8_t tolB) {
  LUMITRA_DISPATCH(ExtractRGB, aR, aG, aB, tolR, tolG, tolB);
}

bool TRastProcessor::ExtractRGB_TBitmap24(TBitmap* aBmp, std::uint8_t aR, std::uint8_t aG, std::uint8_t aB,
                                          std::uint8_t tolR, std::uint8_t tolG, std::uint8_t tolB) {
  return With24(
      aBmp, [&](auto& rows, int w, int h) { return ExtractRGB_Scanline24(rows, w, h, aR, aG, aB, tolR, tolG, tolB); });
}

bool TRastProcessor::ExtractRGB_TBitmap8(TBitmap* aBmp, std::uint8_t aR, std::uint8_t aG, std::uint8_t aB,
                                         std::uint8_t tolR, std::uint8_t tolG, std::uint8_t tolB) {
  return With8(aBmp, [&](TColorTable& t) { return ExtractRGB_TColorTable(t, aR, aG, aB, tolR, tolG, tolB); });
}

bool TRastProcessor::ExtractRGB_Scanline24(const TPConstBGR24sArray& aScanLines, std::int32_t ImageWidth,
                                           std::int32_t ImageHeight, std::uint8_t aR, std::uint8_t aG, std::uint8_t aB,
                                           std::uint8_t tolR, std::uint8_t tolG, std::uint8_t tolB) {
  const TWindow r = Window(aR, tolR), g = Window(aG, tolG), b = Window(aB, tolB);
  return ForEachPixel(aScanLines, ImageWidth, ImageHeight, [&](TBGR24& p) {
    if (!(r.Inside(p.R) && g.Inside(p.G) && b.Inside(p.B))) p = TBGR24{};
  });
}

bool TRastProcessor::ExtractRGB_TColorTable(TColorTable& aColorTable, std::uint8_t aR, std::uint8_t aG, std::uint8_t aB,
                                            std::uint8_t tolR, std::uint8_t tolG, std::uint8_t tolB) {
  const TWindow r = Window(aR, tolR), g = Window(aG, tolG), b = Window(aB, tolB);
  for (tagRGBQUAD& q : aColorTable)
    if (!(r.Inside(q.rgbRed) && g.Inside(q.rgbGreen) && b.Inside(q.rgbBlue))) q = kBlackEntry;
  return true;
}

// ----- LogicMerge -------------------------------------------------------------

bool TRastProcessor::LogicMerge_Scanline24(const TPConstBGR24sArray& srcScanLines,
                                           const TPConstBGR24sArray& dstScanLines, std::int32_t ImageWidth,
                                           std::int32_t ImageHeight, TLogicMode aMethod, const TRect* pValidRect) {
  if (!RowsUsable(srcScanLines, ImageWidth, ImageHeight) || !RowsUsable(dstScanLines, ImageWidth, ImageHeight))
    return false;
  std::int32_t left = 0, top = 0, right = ImageWidth - 1, bottom = ImageHeight - 1;
  if (pValidRect) {
    left = std::max(pValidRect->Left, 0);
    top = std::max(pValidRect->Top, 0);
    right = std::min(pValidRect->Right, ImageWidth - 1);
    bottom = std::min(pValidRect->Bottom, ImageHeight - 1);
    if (right <= left || bottom <= top) return false;
  }
  for (std::int32_t y = top; y <= bottom; ++y) {
    auto* s = reinterpret_cast<const std::uint8_t*>(srcScanLines[static_cast<std::size_t>(y)] + left);
    auto* d = reinterpret_cast<std::uint8_t*>(dstScanLines[static_cast<std::size_t>(y)] + left);
    const std::int64_t n = 3 * (static_cast<std::int64_t>(right) - left + 1);
    switch (aMethod) {
      case lmOr:
        for (std::int64_t i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>(s[i] | d[i]);
        break;
      case lmAnd:
        for (std::int64_t i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>(s[i] & d[i]);
        break;
      case lmXor:
        for (std::int64_t i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>(s[i] ^ d[i]);
        break;
      case lmNot:
        for (std::int64_t i = 0; i < n; ++i) d[i] = static_cast<std::uint8_t>(s[i] & ~d[i]);
        break;
    }
  }
  return true;
}

bool TRastProcessor::LogicMerge_TBitmap24(TBitmap* srcBmp, TBitmap* dstBmp, TLogicMode method,
                                          const TRect* pValidRect) {
  if (KindOf(srcBmp) != TKind::Bits24 || KindOf(dstBmp) != TKind::Bits24 || srcBmp->Width() != dstBmp->Width() ||
      srcBmp->Height() != dstBmp->Height())
    return false;
  TPConstBGR24sArray src, dst;
  TRastManager::CreateBGR24Scanlines_TBitmap(srcBmp, src);
  TRastManager::CreateBGR24Scanlines_TBitmap(dstBmp, dst);
  return LogicMerge_Scanline24(src, dst, srcBmp->Width(), srcBmp->Height(), method, pValidRect);
}

bool TRastProcessor::LogicMerge_TBitmap24_01(TBitmap* srcBmp, const TBitmap* dstBmp, TBitmap* nBmp, TLogicMode method,
                                             const TRect* pValidRect) {
  if (!nBmp || KindOf(srcBmp) != TKind::Bits24 || KindOf(dstBmp) != TKind::Bits24 ||
      srcBmp->Width() != dstBmp->Width() || srcBmp->Height() != dstBmp->Height())
    return false;
  TRastManager::CopyTBitmap(dstBmp, nBmp);
  return LogicMerge_TBitmap24(srcBmp, nBmp, method, pValidRect);
}
