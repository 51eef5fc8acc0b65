#pragma once
// The device-independent bitmap every raster unit works on.
//
// Pixels live in one buffer owned by the bitmap, laid out like a Windows DIB:
// rows padded to a multiple of 4 bytes and stored bottom-up, so the lowest
// address (Scan0) holds the bottom row and ScanLine(0), the top row, is the
// last row in memory. Raster code addresses pixels through these row
// addresses; the per-pixel accessors below are for single pixels only.
//
// Pixel formats: 1 bit (most significant bit = leftmost pixel), 4 bits (high
// nibble = leftmost pixel) and 8 bits index a colour table of 2, 16 or 256
// entries; 15 bits (x555) and 16 bits (565) are little-endian words; 24 bits
// are B, G, R; 32 bits are B, G, R and a fourth byte that serves as alpha.
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "HugePages.h"
#include "VclTypes.h"  // TColor: red in the low byte ($00BBGGRR)

namespace lumitra {

// Pixel memory. It comes zeroed from the system (AllocateZeroedBytes; a
// buffer of 2 MiB or more gets fresh pages of its own, whole huge pages
// aligned on their size, with the advice to use huge pages), so
// value-initialising the bytes writes nothing: a fresh picture is not
// written twice, and a large one costs one page fault per 2 MiB instead of
// one per 4 KiB, which on a virtual machine is slower than reading the file.
void* AllocatePixelBytes(std::size_t aBytes);
void FreePixelBytes(void* aMemory, std::size_t aBytes) noexcept;
template <class T>
using TZeroedAllocator = TZeroedBytesAllocator<T, &AllocatePixelBytes, &FreePixelBytes, true>;

}  // namespace lumitra

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// One colour-table entry, in memory order.
struct tagRGBQUAD {
  std::uint8_t rgbBlue = 0;
  std::uint8_t rgbGreen = 0;
  std::uint8_t rgbRed = 0;
  std::uint8_t rgbReserved = 0;

  friend bool operator==(const tagRGBQUAD&, const tagRGBQUAD&) = default;
};
using TRGBQuad = tagRGBQUAD;
static_assert(sizeof(tagRGBQUAD) == 4);

// A logical palette of 256 entries. The raster units keep its entries in
// colour-table order (blue, green, red, reserved), so an entry is a
// tagRGBQUAD here.
struct TMaxLogPalette {
  std::uint16_t palVersion = 0x300;
  std::uint16_t palNumEntries = 256;
  std::array<tagRGBQUAD, 256> palPalEntry{};
};

class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int aWidth, int aHeight, TPixelFormat aPixelFormat);
  TBitmap(const TBitmap&) = default;
  TBitmap& operator=(const TBitmap&) = default;
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(TBitmap&& other) noexcept;
  ~TBitmap() = default;

  // Takes size, pixel format, colour table and pixels of `src`.
  void Assign(const TBitmap& src) { *this = src; }

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // True when the bitmap holds no pixel.
  bool Empty() const { return FWidth <= 0 || FHeight <= 0; }

  // Resizing keeps the overlapping top-left part of the picture; new pixels
  // are 0 (palette index 0, or black). Negative sizes count as 0. Throws
  // std::bad_alloc when the image would not fit in the available memory
  // (checked before anything is allocated) and leaves the bitmap unchanged.
  void SetSize(int aWidth, int aHeight);
  void SetWidth(int aWidth) { SetSize(aWidth, FHeight); }
  void SetHeight(int aHeight) { SetSize(FWidth, aHeight); }

  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Converts the pixels to the new format:
  // - to 8 bits, 1- and 4-bit pictures keep their indexes and colour table;
  //   15-, 16-, 24- and 32-bit pictures get the gray-level table with index
  //   (R + G + B) div 3 (alpha ignored), so thresholding the indexed picture
  //   gives what thresholding its colours gives;
  // - to 1 or 4 bits each pixel takes the nearest entry of the default table
  //   of that format (black and white; the 16 VGA colours);
  // - to 15, 16, 24 or 32 bits each pixel takes its colour; a 32-bit result
  //   is opaque (fourth byte 255) unless the source already had 32 bits.
  // pfDevice and pfCustom are not pixel layouts of their own: the call is
  // ignored. Throws std::bad_alloc like SetSize.
  void SetPixelFormat(TPixelFormat aPixelFormat);
  // 1, 4, 8, 15 (stored in 16), 16, 24 or 32.
  int BitsPerPixel() const { return BitsOf(FPixelFormat); }
  // Storage bits of a format (15 for pf15bit), 0 for pfDevice and pfCustom.
  static int BitsOf(TPixelFormat aPixelFormat);
  // Row length in bytes, padded to a multiple of 4.
  static std::size_t RowBytesOf(int aWidth, TPixelFormat aPixelFormat);
  std::size_t RowBytes() const { return FRowBytes; }

  // Address of the bottom row (the lowest address); null when empty.
  std::uint8_t* Scan0() { return FPixels.empty() ? nullptr : FPixels.data(); }
  const std::uint8_t* Scan0() const { return FPixels.empty() ? nullptr : FPixels.data(); }
  // Address of image row `aRow`, 0 = top. Throws std::out_of_range outside
  // the bitmap.
  std::uint8_t* ScanLine(int aRow);
  const std::uint8_t* ScanLine(int aRow) const;
  std::size_t ImageBytes() const { return FPixels.size(); }

  // Releases the pixel memory; the bitmap becomes 0 x 0 and keeps its format.
  void FreeImage();

  // Colour table: 2, 16 or 256 entries for the indexed formats, none for the
  // others. Entries beyond ColorTableCount() read as zero.
  int ColorTableCount() const;
  const tagRGBQUAD* ColorTable() const { return FColorTable.data(); }
  tagRGBQUAD ColorTableEntry(int aIndex) const;
  // Writes entries from `aFirst` on; indexes outside the table are ignored.
  void SetColorTable(const tagRGBQUAD* aEntries, int aCount, int aFirst = 0);
  void SetColorTableEntry(int aIndex, const tagRGBQUAD& aEntry) { SetColorTable(&aEntry, 1, aIndex); }
  // The palette index the platform would pick for a colour: the entry with
  // the smallest squared RGB distance, the first one on a tie. 0 for a
  // format without a colour table.
  int NearestColorIndex(TColor aColor) const;
  // Set whenever the colour table is replaced from outside.
  bool PaletteModified() const { return FPaletteModified; }
  void SetPaletteModified(bool aModified) { FPaletteModified = aModified; }

  // Colour of one pixel (indexed formats look up their table); 0 outside.
  TColor GetPixel(int x, int y) const;
  // Sets one pixel; indexed formats take the nearest table entry, a 32-bit
  // pixel gets the fourth byte 0 (as a canvas write does). Ignored outside.
  void SetPixel(int x, int y, TColor aColor);
  // Blue, green, red and alpha of one pixel (alpha 255 below 32 bits).
  void GetPixelBGRA(int x, int y, std::uint8_t bgra[4]) const;

  // Draws `src` with its top-left corner at (x, y), clipped to this bitmap,
  // each pixel converted to this bitmap's format as SetPixelFormat does (an
  // indexed target takes the nearest table entry).
  void Draw(int x, int y, const TBitmap& src);

  // The default colour table of an indexed format.
  static std::array<tagRGBQUAD, 256> DefaultColorTable(TPixelFormat aPixelFormat);

 private:
  void ResetColorTable();

  int FWidth = 0;
  int FHeight = 0;
  TPixelFormat FPixelFormat = pf24bit;
  std::size_t FRowBytes = 0;
  using TPixels = std::vector<std::uint8_t, lumitra::TZeroedAllocator<std::uint8_t>>;
  TPixels FPixels;
  std::array<tagRGBQUAD, 256> FColorTable{};
  bool FPaletteModified = false;
};

namespace lumitra {

// Gives the memory pages that lie wholly in [aFrom, aFrom + aBytes) back to
// the system while keeping them mapped: their bytes read as zero
// afterwards. For pixels a caller no longer needs while it still holds the
// picture; bytes in partly covered pages stay as they are.
void DiscardPages(void* aFrom, std::size_t aBytes) noexcept;

// Physical memory the system can still give without swapping, in bytes
// (MemAvailable); a very large number when it cannot be read.
std::uint64_t AvailableMemoryBytes();

// True when a picture of that size and format can be allocated: width and
// height above 0 and its pixel memory within the available memory, so a
// reader can refuse a hostile header before it allocates anything.
// `aExtraBytesPerPixel` counts a decoder's own working memory.
bool BitmapFitsInMemory(std::int64_t aWidth, std::int64_t aHeight, TPixelFormat aPixelFormat,
                        double aExtraBytesPerPixel = 0.0);

// Reads one image row (0 = top) as B, G, R, A quadruples (A 255 below 32
// bits); `out` holds 4 x width bytes.
void ReadRowBGRA(const TBitmap& aBmp, int aRow, std::uint8_t* out);
// Writes one image row of a 15-, 16-, 24- or 32-bit bitmap from B, G, R, A
// quadruples.
void WriteRowBGRA(TBitmap& aBmp, int aRow, const std::uint8_t* in);

}  // namespace lumitra
