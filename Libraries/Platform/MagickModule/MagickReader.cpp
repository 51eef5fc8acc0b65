// The GraphicsMagick module: the rarer picture formats (PCX, TGA, SGI, the
// portable any-maps, WMF, Photo-CD...) decoded by Magick++ into the rows of
// the caller's sink. GraphicsMagick holds about 8 bytes a pixel while it
// reads, so the size is pinged first and checked with that cost counted.
#include <Magick++.h>

#include <array>
#include <exception>

#include "MagickModule.h"

namespace {

// Started on first use, never at program start; limited to the calling
// thread, since the library runs on one thread.
void EnsureMagick() {
  static bool started = false;
  if (started) return;
  Magick::InitializeMagick(nullptr);
  MagickLib::SetMagickResourceLimit(MagickLib::ThreadsResource, 1);
  started = true;
}

inline std::uint8_t ToByte(Magick::Quantum q) {
  return static_cast<std::uint8_t>((static_cast<std::uint64_t>(q) * 255u + MaxRGB / 2) / MaxRGB);
}

bool Read(const char* aFileName, const lumitra::TMagickSink& aSink) {
  void* ctx = aSink.Context;
  auto fail = [&](const char* aWhy) {
    aSink.Fail(ctx, aWhy);
    return false;
  };
  EnsureMagick();
  Magick::Image probe;
  probe.quiet(true);
  probe.subRange(1);
  probe.ping(aFileName);
  // GraphicsMagick keeps 8 bytes a pixel (16-bit channels) while reading.
  if (!aSink.Check(ctx, probe.columns(), probe.rows(), 32, 8.0)) return false;

  Magick::Image img;
  img.quiet(true);
  img.subRange(1);
  img.read(aFileName);
  const int w = static_cast<int>(img.columns()), h = static_cast<int>(img.rows());
  if (w <= 0 || h <= 0) return fail("the picture is empty");
  const bool paletted = img.classType() == Magick::PseudoClass && img.colorMapSize() > 0 && img.colorMapSize() <= 256;
  const bool alpha = img.matte();
  const int bits = paletted ? 8 : (alpha ? 32 : 24);
  if (!aSink.Check(ctx, w, h, bits, 8.0)) return false;

  std::array<std::uint8_t, 4 * 256> table{};
  const int entries = paletted ? static_cast<int>(img.colorMapSize()) : 0;
  for (int i = 0; i < entries; ++i) {
    const Magick::Color c = img.colorMap(static_cast<unsigned>(i));
    table[static_cast<std::size_t>(4 * i)] = ToByte(c.blueQuantum());
    table[static_cast<std::size_t>(4 * i + 1)] = ToByte(c.greenQuantum());
    table[static_cast<std::size_t>(4 * i + 2)] = ToByte(c.redQuantum());
  }
  if (!aSink.Start(ctx, w, h, bits, table.data(), entries)) return false;
  const std::string format = img.magick();
  for (int y = 0; y < h; ++y) {
    const Magick::PixelPacket* px = img.getConstPixels(0, y, static_cast<unsigned>(w), 1);
    if (!px) return fail("cannot read the pixels");
    std::uint8_t* row = aSink.Row(ctx, y);
    if (paletted) {
      const Magick::IndexPacket* idx = img.getConstIndexes();
      if (!idx) return fail("cannot read the pixels");
      for (int x = 0; x < w; ++x) row[x] = static_cast<std::uint8_t>(idx[x]);
    } else {
      const int bpp = alpha ? 4 : 3;
      for (int x = 0; x < w; ++x, row += bpp) {
        row[0] = ToByte(px[x].blue);
        row[1] = ToByte(px[x].green);
        row[2] = ToByte(px[x].red);
        if (alpha) row[3] = static_cast<std::uint8_t>(255 - ToByte(px[x].opacity));
      }
    }
    aSink.Step(ctx, format.c_str(), y + 1);
  }
  return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool LumitraMagickRead(const char* aFileName,
                                                                        const lumitra::TMagickSink* aSink) {
  try {
    return Read(aFileName, *aSink);
  } catch (const std::bad_alloc&) {
    aSink->Fail(aSink->Context, "out of memory");
  } catch (const std::exception& e) {
    aSink->Fail(aSink->Context, e.what());
  } catch (...) {
    aSink->Fail(aSink->Context, "cannot read the picture");
  }
  return false;
}

// The loader looks the entry point up by this name.
static_assert(sizeof(&LumitraMagickRead) == sizeof(lumitra::TMagickReadFunction));
