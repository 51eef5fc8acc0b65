// Every picture reader against the plain decode of the same file: our BMP,
// MVI and PSD code against reading the file's bytes into fresh memory (the
// speed of memory), and our PNG, TIFF and JPEG readers against libpng,
// libtiff and libjpeg-turbo called directly into a fresh buffer of the same
// pixel layout, without our code around them. Both sides write into fresh
// memory with huge pages, as a large bitmap is. The pictures are generated
// once (4000 x 4000 pixels of discs, stripes and grey ramps) into a
// temporary folder. Pairs run side by side as "read/KIND/ours" and
// "read/KIND/bare"; their time ratio is what the readers are held to.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// clang-format off
#include <png.h>
#include <tiffio.h>
#include <jpeglib.h>
// clang-format on

#include "../Libraries/Platform/tests/PackBitsWriter.h"
#include "Bitmap.h"
#include "PictureFormats.h"
#include "RastFileManager.h"
#include "ServiceFrame.h"

namespace {

constexpr int kSize = 4000;

// Grey level of the artwork: black discs and stripes on white, with grey
// ramps in between (so PNG and JPEG have something to code).
std::uint8_t Grey(int x, int y) {
  // The picture is cut into 100-pixel cells with a centre at (50, 50) inside each; for x = 130, y
  // = 40 the centre is (150, 50), so dx = -20, dy = -10.
  const int cx = (x / 100) * 100 + 50, cy = (y / 100) * 100 + 50;
  const int dx = x - cx, dy = y - cy;
  // A disc of radius 30 round each cell centre is black; tested first, so it wins over the stripes
  // and the ramps below.
  if (dx * dx + dy * dy < 30 * 30) return 0;
  // Stripes 6 pixels wide every 20 pixels, only in cells whose column plus row is a multiple of 3.
  if ((x / 100 + y / 100) % 3 == 0 && (x % 20) < 6) return 0;
  // Grey ramps fill a 400-pixel checkerboard, running 128 to 255 along x + y; at x + y = 300 the
  // level is 128 + 44 = 172.
  if ((x / 400 + y / 400) % 2 == 0) return static_cast<std::uint8_t>(128 + (x + y) % 128);
  return 255;
}

// Builds a kSize x kSize bitmap of the format asked for, filling each pixel from Grey; formats
// other than these four get no pixel data.
TBitmap MakePicture(TPixelFormat pf) {
  TBitmap bmp(kSize, kSize, pf);
  // The palette is a plain grey ramp: two entries (black, white) for 1 bit, 256 identity entries
  // for 8 bits.
  if (pf == pf1bit || pf == pf8bit) {
    std::array<tagRGBQUAD, 256> table{};
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<std::uint8_t>(pf == pf1bit ? (i ? 255 : 0) : i);
      table[static_cast<std::size_t>(i)] = {v, v, v, 0};
    }
    bmp.SetColorTable(table.data(), pf == pf1bit ? 2 : 256);
  }
  for (int y = 0; y < kSize; ++y) {
    std::uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < kSize; ++x) {
      const std::uint8_t g = Grey(x, y);
      switch (pf) {
        case pf1bit:
          // Only white pixels (grey 128 and up) set their bit, most significant bit first; x = 10
          // is bit 0x20 of byte 1.
          if (g >= 128) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
          break;
        case pf8bit:
          row[x] = g;
          break;
        case pf24bit:
        case pf32bit: {
          // Pixels take 3 or 4 bytes; writing grey into byte 0 and the tinted values after it
          // makes the three channels differ, so colour coders see three distinct planes.
          std::uint8_t* p = row + static_cast<std::size_t>(x) * (pf == pf24bit ? 3 : 4);
          p[0] = g;
          // The XOR changes only the low five bits, so a channel stays within 31 levels of the
          // grey.
          p[1] = static_cast<std::uint8_t>(g ^ (x & 31));
          p[2] = static_cast<std::uint8_t>(g ^ (y & 31));
          if (pf == pf32bit) p[3] = 255;
          break;
        }
        default:
          break;
      }
    }
  }
  return bmp;
}

// A Photoshop RGB file, 8 bits a channel, planes stored raw or run-length.
void WritePsd(const std::string& aFileName, const TBitmap& aBmp, bool aRunLength) {
  std::vector<std::uint8_t> b;
  // Appends the low n bytes of v, most significant first, as the Photoshop header is big-endian.
  auto be = [&](std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  b.insert(b.end(), {'8', 'B', 'P', 'S'});
  be(1, 2);
  // These four and the two bytes after them are the six reserved zero bytes of the header; then 3
  // channels.
  be(0, 4);
  be(0, 2);
  be(3, 2);
  be(static_cast<std::uint32_t>(aBmp.Height()), 4);
  be(static_cast<std::uint32_t>(aBmp.Width()), 4);
  be(8, 2);
  // Depth 8 bits, colour mode 3 (RGB).
  be(3, 2);
  be(0, 4);  // colour mode data
  be(0, 4);  // image resources
  be(0, 4);  // layers
  be(aRunLength ? 1 : 0, 2);
  std::vector<std::uint8_t> plane(static_cast<std::size_t>(aBmp.Width())), packed;
  // c runs 2, 1, 0 over the bitmap's bytes, so the planes come out in the order red, green, blue
  // from a blue-green-red pixel.
  for (int c = 2; c >= 0; --c)
    for (int y = 0; y < aBmp.Height(); ++y) {
      const std::uint8_t* row = aBmp.ScanLine(y);
      // Reads three bytes a pixel, so only a 24-bit bitmap is laid out as this loop expects.
      for (int x = 0; x < aBmp.Width(); ++x) plane[static_cast<std::size_t>(x)] = row[3 * x + c];
      if (!aRunLength) {
        b.insert(b.end(), plane.begin(), plane.end());
        continue;
      }
      // With run-length coding the two-byte length of every row of every plane goes into the
      // header part of b as it is made, while the packed rows pile up in `packed`; the data
      // follows only after all counts, as the format keeps the count table ahead of the data.
      const std::size_t before = packed.size();
      picture_test::PackBits(plane.data(), plane.size(), packed);
      be(static_cast<std::uint32_t>(packed.size() - before), 2);
    }
  b.insert(b.end(), packed.begin(), packed.end());
  std::FILE* f = std::fopen(aFileName.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

void WriteTiff(const std::string& aFileName, const TBitmap& aBmp, std::uint16_t aCompression) {
  TIFF* tif = TIFFOpen(aFileName.c_str(), "w");
  // Only a 24-bit bitmap is written as RGB; every other format is written as one grey sample a
  // pixel, straight from its rows.
  const bool rgb = aBmp.PixelFormat() == pf24bit;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(aBmp.Width()));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(aBmp.Height()));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, rgb ? 3 : 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, aCompression);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
  std::vector<std::uint8_t> line(static_cast<std::size_t>(aBmp.Width()) * (rgb ? 3 : 1));
  for (int y = 0; y < aBmp.Height(); ++y) {
    const std::uint8_t* row = aBmp.ScanLine(y);
    if (rgb)
      for (int x = 0; x < aBmp.Width(); ++x) {
        // The bitmap's blue-green-red bytes are turned round into the red-green-blue order TIFF's
        // RGB photometric expects.
        line[3 * static_cast<std::size_t>(x)] = row[3 * x + 2];
        line[3 * static_cast<std::size_t>(x) + 1] = row[3 * x + 1];
        line[3 * static_cast<std::size_t>(x) + 2] = row[3 * x];
      }
    else
      std::memcpy(line.data(), row, line.size());
    TIFFWriteScanline(tif, line.data(), static_cast<std::uint32_t>(y), 0);
  }
  TIFFClose(tif);
}

// The folder of generated pictures, made on first use and removed at exit.
class TPictures {
 public:
  // Made on the first call (from inside the first benchmark to run, not at registration) and
  // destroyed at program exit, which removes the folder.
  static const TPictures& Get() {
    static TPictures pictures;
    return pictures;
  }
  std::string Path(const std::string& aName) const { return FDir + "/" + aName; }
  ~TPictures() {
    std::error_code ec;
    std::filesystem::remove_all(FDir, ec);
  }

 private:
  TPictures() {
    // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer must be writable
    // and end in those six characters.
    std::string tmpl = (std::filesystem::temp_directory_path() / "reader-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    FDir = tmpl;
    std::string error;
    const TBitmap bw = MakePicture(pf1bit), grey = MakePicture(pf8bit), colour = MakePicture(pf24bit),
                  quad = MakePicture(pf32bit);
    // The chain stops at the first writer that fails, leaving that writer's message in `error`;
    // the MVI writer takes no error text.
    bool ok = lumitra::WriteBmpFile(Path("a1.bmp"), bw, {}, error) &&
              lumitra::WriteBmpFile(Path("a8.bmp"), grey, {}, error) &&
              lumitra::WriteBmpFile(Path("a24.bmp"), colour, {}, error) &&
              lumitra::WriteBmpFile(Path("a32.bmp"), quad, {}, error) &&
              lumitra::SaveMviBitmap(Path("a.mvi"), bw, 0.01) &&
              lumitra::WritePngFile(Path("a8.png"), grey, {}, error) &&
              lumitra::WritePngFile(Path("a24.png"), colour, {}, error) &&
              lumitra::WriteJpegFile(Path("a8.jpg"), grey, {}, error) &&
              lumitra::WriteJpegFile(Path("a24.jpg"), colour, {}, error);
    if (!ok) {
      std::fprintf(stderr, "reader_bench: cannot write the pictures: %s\n", error.c_str());
      std::abort();
    }
    // PSD and TIFF files come from this file's own writers, raw and run-length PSD, uncompressed
    // grey and LZW colour TIFF.
    WritePsd(Path("a24.psd"), colour, false);
    WritePsd(Path("a24rle.psd"), colour, true);
    WriteTiff(Path("a8.tif"), grey, COMPRESSION_NONE);
    WriteTiff(Path("a24.tif"), colour, COMPRESSION_LZW);
  }
  std::string FDir;
};

// ----- our readers ------------------------------------------------------------

using TReader = std::function<bool(const std::string&, TBitmap&)>;

void Ours(benchmark::State& state, const std::string& aName, const TReader& aRead) {
  const std::string path = TPictures::Get().Path(aName);
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A fresh bitmap each time, so every read pays for its own pixel memory, as the bare side pays
    // through Fresh.
    TBitmap bmp;
    if (!aRead(path, bmp)) state.SkipWithError("read failed");
    bytes = bmp.ImageBytes();
    benchmark::DoNotOptimize(bmp.Scan0());
  }
  // Throughput is the decoded image size of the last read times the iteration count, so it is
  // comparable with the bare run's.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

bool ReadRegistered(const std::string& aPath, TBitmap& aBmp) { return lumitra::LoadPictureFile(aPath, aBmp); }

bool ReadMvi(const std::string& aPath, TBitmap& aBmp) {
  // One service reference, kept for all runs of the MVI case.
  static lumitra::TServiceRef<TRastFileManager> files;
  return files->LoadRasterFile(aPath, &aBmp, true);
}

// ----- the plain decodes ------------------------------------------------------

// Fresh memory of `n` bytes that the decode fills, as a reader's picture is,
// with the huge-page advice a large bitmap gets (without it every 4 KiB page
// costs a fault, which on a virtual machine is slower than the decode).
struct TFresh {
  // Below 2 MiB the bytes come from malloc; at or above it from an anonymous mapping advised to
  // use huge pages, e.g. a 24-bit 4000 x 4000 picture of 48,000,000 bytes.
  explicit TFresh(std::size_t n) : Bytes(n) {
    if (n < kOwnPagesFrom) {
      Data = static_cast<std::uint8_t*>(std::malloc(n));
      return;
    }
    Data = static_cast<std::uint8_t*>(::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (Data == MAP_FAILED) std::abort();
    ::madvise(Data, n, MADV_HUGEPAGE);
  }
  // Releases by the same size test the constructor used, so malloc and mmap memory are never mixed
  // up.
  ~TFresh() {
    if (Bytes < kOwnPagesFrom)
      std::free(Data);
    else
      ::munmap(Data, Bytes);
  }
  static constexpr std::size_t kOwnPagesFrom = std::size_t{2} << 20;  // as a bitmap's pixels
  // Copies are deleted so one block is never freed or unmapped twice.
  TFresh(const TFresh&) = delete;
  TFresh& operator=(const TFresh&) = delete;
  std::uint8_t* get() const { return Data; }
  std::uint8_t* Data;
  std::size_t Bytes;
};
// Owned by a unique pointer, so the memory goes back when the decode returns, inside the timed
// loop.
std::unique_ptr<TFresh> Fresh(std::size_t n) { return std::make_unique<TFresh>(n); }

// The file's bytes into fresh memory: the speed our own codecs aim at.
std::size_t BareBytes(const std::string& aPath) {
  std::FILE* f = std::fopen(aPath.c_str(), "rb");
  if (!f) return 0;
  // The file size comes from seeking to the end; a short read returns 0, which Bare reports as a
  // failed decode.
  std::fseek(f, 0, SEEK_END);
  const auto n = static_cast<std::size_t>(std::ftell(f));
  std::fseek(f, 0, SEEK_SET);
  auto buffer = Fresh(n);
  const std::size_t got = std::fread(buffer->get(), 1, n, f);
  std::fclose(f);
  benchmark::DoNotOptimize(buffer->get());
  return got == n ? n : 0;
}

std::size_t BarePng(const std::string& aPath) {
  std::FILE* f = std::fopen(aPath.c_str(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::size_t bytes = 0;
  // On any libpng error control jumps back here with a non-zero value, skipping the decode and
  // leaving bytes at 0; the struct and file are still released below.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    // Colour PNGs are turned to blue-green-red, the order the bitmap side holds.
    if (png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR) png_set_bgr(png);
    png_read_update_info(png, info);
    // Rows are padded to a multiple of 4 bytes; 4000 x 3 = 12000 stays, a 4001-pixel grey row
    // would become 4004.
    const std::size_t rowBytes = (png_get_rowbytes(png, info) + 3) & ~std::size_t{3};
    auto buffer = Fresh(rowBytes * h);
    std::vector<png_bytep> rows(h);
    // The first decoded row goes to the last row of the buffer, so the picture is stored
    // bottom-up.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = buffer->get() + (h - 1 - y) * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    bytes = rowBytes * h;
    benchmark::DoNotOptimize(buffer->get());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return bytes;
}

std::size_t BareTiff(const std::string& aPath) {
  TIFF* tif = TIFFOpen(aPath.c_str(), "r");
  if (!tif) return 0;
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  const auto line = static_cast<std::size_t>(TIFFScanlineSize(tif));
  const std::size_t rowBytes = (line + 3) & ~std::size_t{3};
  auto buffer = Fresh(rowBytes * h);
  // Rows are read in rising order, which libtiff needs for compressed strips such as the LZW
  // colour file.
  for (std::uint32_t y = 0; y < h; ++y) TIFFReadScanline(tif, buffer->get() + (h - 1 - y) * rowBytes, y, 0);
  TIFFClose(tif);
  benchmark::DoNotOptimize(buffer->get());
  return rowBytes * h;
}

std::size_t BareJpeg(const std::string& aPath) {
  std::FILE* f = std::fopen(aPath.c_str(), "rb");
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  // libjpeg's standard error manager ends the process on a decode error, so this function has no
  // failure return.
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  jpeg_read_header(&info, TRUE);
  // Colour output is asked for as blue-green-red (a libjpeg-turbo extension); grey stays one
  // component a pixel.
  if (info.jpeg_color_space != JCS_GRAYSCALE) info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  const std::size_t rowBytes = (static_cast<std::size_t>(info.output_width) * info.output_components + 3) & ~std::size_t{3};
  const JDIMENSION h = info.output_height;
  auto buffer = Fresh(rowBytes * h);
  while (info.output_scanline < h) {
    // Each scanline is placed from the bottom of the buffer up, the same layout the PNG and TIFF
    // decodes use.
    JSAMPROW row = buffer->get() + (h - 1 - info.output_scanline) * rowBytes;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(f);
  benchmark::DoNotOptimize(buffer->get());
  return rowBytes * h;
}

void Bare(benchmark::State& state, const std::string& aName, std::size_t (*aDecode)(const std::string&)) {
  const std::string path = TPictures::Get().Path(aName);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = aDecode(path);
    if (!bytes) state.SkipWithError("decode failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// One reader pair: the benchmark name part, the picture file, our reader and the plain decode that
// it is held to.
struct TCase {
  const char* Kind;
  const char* File;
  TReader Read;
  std::size_t (*Plain)(const std::string&);
};

// Runs during static initialisation, before the benchmark library's main, so both benchmarks of
// each case are registered; the value itself is never read.
const int kRegistered = [] {
  const TCase cases[] = {
      {"bmp1", "a1.bmp", ReadRegistered, BareBytes},  {"bmp8", "a8.bmp", ReadRegistered, BareBytes},
      {"bmp24", "a24.bmp", ReadRegistered, BareBytes}, {"bmp32", "a32.bmp", ReadRegistered, BareBytes},
      {"mvi", "a.mvi", ReadMvi, BareBytes},            {"psd24", "a24.psd", ReadRegistered, BareBytes},
      {"psd24rle", "a24rle.psd", ReadRegistered, BareBytes},
      {"png8", "a8.png", ReadRegistered, BarePng},     {"png24", "a24.png", ReadRegistered, BarePng},
      {"tiff8", "a8.tif", ReadRegistered, BareTiff},   {"tiff24lzw", "a24.tif", ReadRegistered, BareTiff},
      {"jpeg8", "a8.jpg", ReadRegistered, BareJpeg},   {"jpeg24", "a24.jpg", ReadRegistered, BareJpeg},
  };
  for (const TCase& c : cases) {
    const std::string kind = c.Kind, file = c.File;
    // The lambdas capture the file name and function by value, as the cases array is gone once
    // this initialiser returns.
    benchmark::RegisterBenchmark(("read/" + kind + "/ours").c_str(), [file, read = c.Read](benchmark::State& s) {
      Ours(s, file, read);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("read/" + kind + "/bare").c_str(), [file, plain = c.Plain](benchmark::State& s) {
      Bare(s, file, plain);
    })->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

}  // namespace
