// PNG pictures through libpng. Reading uses the library's row interface: the
// simplified interface of the libpng versions Debian ships decodes 16-bit
// interlaced pictures wrongly, and only the row interface takes limits on
// what a chunk may make libpng allocate. Errors jump back (longjmp) to the
// two functions that call setjmp; their frames hold only plain data, so the
// jump skips no C++ destructor. Samples are read as stored (16-bit samples
// rounded to 8 bits); gamma chunks do not change them. Writing goes through
// the simplified interface, which decodes straight from the bitmap's memory
// (a negative row stride means bottom row first, the DIB layout) and
// reports errors through the image record instead of a long jump.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "PictureCodecUtil.h"
#include "PictureFormats.h"
#include "SharedLibrary.h"

namespace lumitra {
namespace {

// libpng, loaded on the first PNG picture read or written.
#define LUMITRA_PNG_FUNCTIONS(F) \
  F(png_create_read_struct) F(png_create_info_struct) F(png_destroy_read_struct) \
  F(png_set_longjmp_fn) F(png_longjmp) F(png_get_error_ptr) \
  F(png_set_user_limits) F(png_set_chunk_cache_max) F(png_set_chunk_malloc_max) \
  F(png_set_keep_unknown_chunks) F(png_init_io) F(png_read_info) \
  F(png_get_image_width) F(png_get_image_height) F(png_get_color_type) \
  F(png_get_bit_depth) F(png_get_channels) F(png_get_valid) \
  F(png_set_scale_16) F(png_get_PLTE) F(png_get_tRNS) \
  F(png_set_packing) F(png_set_expand_gray_1_2_4_to_8) F(png_set_expand) \
  F(png_set_gray_to_rgb) F(png_set_bgr) F(png_set_interlace_handling) \
  F(png_read_update_info) F(png_get_rowbytes) F(png_read_row) \
  F(png_image_free) F(png_image_write_to_file)
LUMITRA_LIBRARY_TABLE(TPngFunctions, LUMITRA_PNG_FUNCTIONS);
constinit TLibraryTable<TPngFunctions> gPngLibrary(LUMITRA_PNG_LIBRARY, "PNG pictures");

// The table inside the codec, which runs only after UsePng succeeded.
const TPngFunctions& PngLib() { return gPngLibrary.Functions(); }

// False with the reason in aError when libpng cannot be loaded.
bool UsePng(std::string& aError) { return gPngLibrary.Get(aError) != nullptr; }

// Deflate's largest ratio: decoded bytes one byte of compressed data makes.
constexpr double kDeflateBytesPerByte = 1032.0;
// Every ancillary chunk is ignored (only IHDR, PLTE, tRNS, IDAT and IEND are
// read), so these only bound what libpng takes for a chunk it still buffers.
constexpr png_alloc_size_t kChunkMallocMax = 1u << 20;
constexpr png_uint_32 kChunkCacheMax = 128;
// libpng's own limits of width and height, made explicit.
constexpr png_uint_32 kMaxWidth = 1000000, kMaxHeight = 1000000;

// Everything the decoder touches after setjmp lives here, outside its frame.
struct TPngReadState {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::FILE* File = nullptr;
  char Message[256] = "";
  png_uint_32 Width = 0, Height = 0;
  int ColorType = 0;
  int FileBitsPerPixel = 0;  // bits a pixel in the file, before any transform
  int OutChannels = 0;       // bytes a pixel after the transforms
  std::size_t OutRowBytes = 0;
  int Passes = 1;
  bool Alpha = false;  // an alpha channel or a transparent colour
  png_color Palette[256] = {};
  std::uint8_t PaletteAlpha[256] = {};  // tRNS of a palette picture: 255 opaque
  int PaletteCount = 0;
  png_bytep* Rows = nullptr;
  const TPictureProgress* Progress = nullptr;
  int LastPercent = -100;

  TPngReadState() = default;
  TPngReadState(const TPngReadState&) = delete;
  TPngReadState& operator=(const TPngReadState&) = delete;
  ~TPngReadState() {
    if (Png) PngLib().png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
  }
};

void PngReadError(png_structp aPng, png_const_charp aMessage) {
  auto* st = static_cast<TPngReadState*>(PngLib().png_get_error_ptr(aPng));
  if (st && !st->Message[0]) std::snprintf(st->Message, sizeof st->Message, "%s", aMessage ? aMessage : "");
  PngLib().png_longjmp(aPng, 1);
}

void PngReadWarning(png_structp, png_const_charp) {}

// Reads the header and sets the transforms that give one byte a sample:
// palette indexes, gray, B G R, or B G R A.
bool ReadPngHeader(TPngReadState& st) {
  st.Png = PngLib().png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, PngReadError, PngReadWarning);
  if (!st.Png) return false;
  st.Info = PngLib().png_create_info_struct(st.Png);
  if (!st.Info) return false;
  if (setjmp(*PngLib().png_set_longjmp_fn(st.Png, longjmp, sizeof(jmp_buf)))) return false;
  PngLib().png_set_user_limits(st.Png, kMaxWidth, kMaxHeight);
  PngLib().png_set_chunk_cache_max(st.Png, kChunkCacheMax);
  PngLib().png_set_chunk_malloc_max(st.Png, kChunkMallocMax);
  PngLib().png_set_keep_unknown_chunks(st.Png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  PngLib().png_init_io(st.Png, st.File);
  PngLib().png_read_info(st.Png, st.Info);
  st.Width = PngLib().png_get_image_width(st.Png, st.Info);
  st.Height = PngLib().png_get_image_height(st.Png, st.Info);
  st.ColorType = PngLib().png_get_color_type(st.Png, st.Info);
  const int bitDepth = PngLib().png_get_bit_depth(st.Png, st.Info);
  st.FileBitsPerPixel = bitDepth * PngLib().png_get_channels(st.Png, st.Info);
  const bool trns = PngLib().png_get_valid(st.Png, st.Info, PNG_INFO_tRNS) != 0;
  st.Alpha = (st.ColorType & PNG_COLOR_MASK_ALPHA) != 0 || trns;

  if (bitDepth == 16) PngLib().png_set_scale_16(st.Png);
  if (st.ColorType == PNG_COLOR_TYPE_PALETTE) {
    // Indexes stay indexes; the table has no alpha, so the entries tRNS
    // makes transparent are laid on white there.
    png_colorp palette = nullptr;
    int count = 0;
    if (PngLib().png_get_PLTE(st.Png, st.Info, &palette, &count) && palette) {
      st.PaletteCount = std::min(count, 256);
      std::memcpy(st.Palette, palette, sizeof(png_color) * static_cast<std::size_t>(st.PaletteCount));
    }
    std::memset(st.PaletteAlpha, 255, sizeof st.PaletteAlpha);
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    if (trns && PngLib().png_get_tRNS(st.Png, st.Info, &alpha, &alphaCount, nullptr) && alpha)
      std::memcpy(st.PaletteAlpha, alpha, static_cast<std::size_t>(std::clamp(alphaCount, 0, 256)));
    PngLib().png_set_packing(st.Png);
  } else if (st.ColorType == PNG_COLOR_TYPE_GRAY && !trns) {
    PngLib().png_set_expand_gray_1_2_4_to_8(st.Png);
  } else {
    PngLib().png_set_expand(st.Png);  // low gray depths to 8 bits, tRNS to alpha
    if (!(st.ColorType & PNG_COLOR_MASK_COLOR)) PngLib().png_set_gray_to_rgb(st.Png);
    PngLib().png_set_bgr(st.Png);
  }
  st.Passes = PngLib().png_set_interlace_handling(st.Png);
  PngLib().png_read_update_info(st.Png, st.Info);
  st.OutChannels = PngLib().png_get_channels(st.Png, st.Info);
  st.OutRowBytes = PngLib().png_get_rowbytes(st.Png, st.Info);
  return PngLib().png_get_bit_depth(st.Png, st.Info) == 8;
}

// Reads every pass of every row into st.Rows.
bool ReadPngRows(TPngReadState& st) {
  if (setjmp(*PngLib().png_set_longjmp_fn(st.Png, longjmp, sizeof(jmp_buf)))) return false;
  const std::int64_t total = static_cast<std::int64_t>(st.Passes) * st.Height;
  for (int pass = 0; pass < st.Passes; ++pass) {
    for (png_uint_32 y = 0; y < st.Height; ++y) {
      PngLib().png_read_row(st.Png, st.Rows[y], nullptr);
      if (st.Progress && *st.Progress) {
        const int pct = static_cast<int>((static_cast<std::int64_t>(pass) * st.Height + y + 1) * 100 / total);
        if (pct >= st.LastPercent + 2 || (pct == 100 && st.LastPercent != 100)) {
          st.LastPercent = pct;
          (*st.Progress)("PNG", pct);
        }
      }
    }
  }
  return true;
}

bool ReadPng(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError) {
  TCFile file(aFileName, "rb");
  if (!file) {
    aError = "cannot open the file";
    return false;
  }
  auto st = std::make_unique<TPngReadState>();
  st->File = file.get();
  auto failed = [&] {
    aError = st->Message[0] ? std::string(st->Message) : std::string("cannot read the PNG data");
    return false;
  };
  if (!ReadPngHeader(*st)) return failed();
  TPixelFormat pf;
  int bytesPerPixel;
  if (st->ColorType == PNG_COLOR_TYPE_PALETTE || (st->ColorType == PNG_COLOR_TYPE_GRAY && !st->Alpha)) {
    pf = pf8bit;
    bytesPerPixel = 1;
  } else if (st->Alpha) {
    pf = pf32bit;
    bytesPerPixel = 4;
  } else {
    pf = pf24bit;
    bytesPerPixel = 3;
  }
  if (st->OutChannels != bytesPerPixel ||
      st->OutRowBytes != static_cast<std::size_t>(st->Width) * static_cast<std::size_t>(bytesPerPixel))
    return failed();
  const double dataPixels =
      kDeflateBytesPerByte * 8.0 * static_cast<double>(PictureFileBytes(aFileName)) / std::max(1, st->FileBitsPerPixel);
  if (!CheckClaimedPixels(st->Width, st->Height, dataPixels, aError) ||
      !CheckPictureSize(st->Width, st->Height, pf, 0.0, aError))
    return false;
  if (aProgress) aProgress("PNG", 0);

  TBitmap bmp(0, 0, pf);
  if (st->ColorType == PNG_COLOR_TYPE_PALETTE) {
    std::array<tagRGBQUAD, 256> table{};
    for (int i = 0; i < st->PaletteCount; ++i)
      table[static_cast<std::size_t>(i)] =
          OnWhite({st->Palette[i].blue, st->Palette[i].green, st->Palette[i].red, 0}, st->PaletteAlpha[i]);
    bmp.SetColorTable(table.data(), 256);
    bmp.SetPaletteModified(false);
  }
  bmp.SetSize(static_cast<int>(st->Width), static_cast<int>(st->Height));
  std::vector<png_bytep> rows(st->Height);
  for (png_uint_32 y = 0; y < st->Height; ++y) rows[y] = bmp.ScanLine(static_cast<int>(y));
  st->Rows = rows.data();
  st->Progress = &aProgress;
  if (!ReadPngRows(*st)) return failed();
  if (aProgress) aProgress("PNG", 100);
  aBmp = std::move(bmp);
  return true;
}

class TPngImage {
 public:
  TPngImage() {
    std::memset(&FImage, 0, sizeof FImage);
    FImage.version = PNG_IMAGE_VERSION;
  }
  ~TPngImage() { PngLib().png_image_free(&FImage); }
  TPngImage(const TPngImage&) = delete;
  TPngImage& operator=(const TPngImage&) = delete;
  png_image* operator->() { return &FImage; }
  png_image* get() { return &FImage; }

 private:
  png_image FImage;
};

}  // namespace

bool ReadPngFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError) {
  if (!UsePng(aError)) return false;
  return GuardedPictureRead(aError, [&] { return ReadPng(aFileName, aBmp, aProgress, aError); });
}

bool WritePngFile(const std::string& aFileName, const TBitmap& aBmp, const TPictureProgress& aProgress,
                  std::string& aError) {
  if (aBmp.Empty()) {
    aError = "the picture is empty";
    return false;
  }
  if (!UsePng(aError)) return false;
  // Formats libpng does not take as they stand are written from a copy.
  const TBitmap* src = &aBmp;
  TBitmap copy;
  const TPixelFormat pf = aBmp.PixelFormat();
  if (pf == pf1bit || pf == pf4bit || pf == pf15bit || pf == pf16bit) {
    copy = aBmp;
    copy.SetPixelFormat((pf == pf1bit || pf == pf4bit) ? pf8bit : pf24bit);
    src = &copy;
  }
  TPngImage image;
  image->width = static_cast<png_uint_32>(src->Width());
  image->height = static_cast<png_uint_32>(src->Height());
  std::vector<std::uint8_t> colormap;
  switch (src->PixelFormat()) {
    case pf32bit:
      image->format = PNG_FORMAT_BGRA;
      break;
    case pf24bit:
      image->format = PNG_FORMAT_BGR;
      break;
    default: {
      image->format = PNG_FORMAT_BGR_COLORMAP;
      const int entries = aBmp.ColorTableCount();
      image->colormap_entries = static_cast<png_uint_32>(entries);
      colormap.resize(static_cast<std::size_t>(entries) * 3);
      for (int i = 0; i < entries; ++i) {
        const tagRGBQUAD q = src->ColorTableEntry(i);
        colormap[static_cast<std::size_t>(3 * i)] = q.rgbBlue;
        colormap[static_cast<std::size_t>(3 * i + 1)] = q.rgbGreen;
        colormap[static_cast<std::size_t>(3 * i + 2)] = q.rgbRed;
      }
      break;
    }
  }
  if (aProgress) aProgress("PNG", 0);
  TRemoveUnlessKept guard(aFileName);
  const auto stride = -static_cast<png_int_32>(src->RowBytes());
  if (!PngLib().png_image_write_to_file(image.get(), aFileName.c_str(), 0, src->Scan0(), stride,
                               colormap.empty() ? nullptr : colormap.data())) {
    aError = image->message[0] ? std::string(image->message) : std::string("cannot write the PNG file");
    return false;
  }
  guard.Keep();
  if (aProgress) aProgress("PNG", 100);
  return true;
}

}  // namespace lumitra
