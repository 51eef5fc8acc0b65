#pragma once
// The picture-format registry: which reader and writer serve a file
// extension. Extensions are compared without regard to case and given with
// their dot (".tif"). The standard formats register themselves the first time
// the registry is used:
//   .bmp .dib                   our own reader and writer
//   .png                        libpng (palette pictures stay 8-bit)
//   .jpg .jpeg .jpe .jfif       libjpeg-turbo
//   .tif .tiff                  libtiff, row by row
//   .gif                        giflib
//   .psd .pdd .psb              our own reader (Photoshop composite image;
//                               .psb the large document of 8-byte lengths)
//   .pcx .tga .sgi .pnm .wmf .. GraphicsMagick (about 8 bytes a pixel, so it
//                               is kept off the common formats)
//
// Every reader decodes into a fresh bitmap and hands it over only when the
// whole picture was read: a failed read leaves the caller's bitmap as it was.
// A picture whose pixels would not fit in the available memory is refused
// before anything is allocated, and so is a picture that claims more than its
// file can hold (see PicturePixelLimit). Readers never throw; they return
// false with a reason in `aError`.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Bitmap.h"

namespace lumitra {

// Progress of a reader or writer: a message and 0..100 percent done.
using TPictureProgress = std::function<void(const std::string& aMsg, int aPercentDone)>;

using TPictureReader = std::function<bool(const std::string& aFileName, TBitmap& aBmp,
                                          const TPictureProgress& aProgress, std::string& aError)>;
using TPictureWriter = std::function<bool(const std::string& aFileName, const TBitmap& aBmp,
                                          const TPictureProgress& aProgress, std::string& aError)>;

struct TPictureFormat {
  std::string Extension;    // with the dot, lower case
  std::string Description;  // "Portable Network Graphics"
  TPictureReader Reader;    // empty when the format cannot be read
  TPictureWriter Writer;    // empty when the format cannot be written
};

// Adds a format or replaces the one registered for the same extension.
void RegisterPictureFormat(const TPictureFormat& aFormat);
void UnregisterPictureFormat(const std::string& aExtension);
// The format of an extension ("PNG", ".Png" and "png" alike), or null.
const TPictureFormat* FindPictureFormat(const std::string& aExtension);
// The registered extensions, each with its dot, in registration order.
std::vector<std::string> PictureFormatExtensions();

// The extension of a file name with its dot ("" when none), as written.
std::string PictureFileExtension(const std::string& aFileName);

// Reads a picture by its file's extension. False when no reader serves the
// extension or the read fails; `aBmp` is replaced only on success.
bool LoadPictureFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress = {},
                     std::string* aError = nullptr);
// Writes a picture by its file's extension; false when no writer serves it or
// writing fails (a partly written file is removed).
bool SavePictureFile(const std::string& aFileName, const TBitmap& aBmp, const TPictureProgress& aProgress = {},
                     std::string* aError = nullptr);

// ----- What a reader accepts ----------------------------------------------
// A picture stored pixel for pixel needs its bytes in the file. A compressed
// picture may claim only as many pixels as its coding can make of the file's
// bytes; beyond that it is refused unless it stays within this pixel limit.
// The limit matters only for codings that can leave whole regions unstored
// (the end-of-line, delta and end codes of run-length BMPs, a GIF screen
// larger than its image, some TIFF and JPEG codings): raise it to read such a
// picture when it is larger. Every reader does work in proportion to the
// pixels it accepts, so a small hostile file is refused quickly.
constexpr std::int64_t kDefaultPicturePixelLimit = std::int64_t{1} << 26;  // 8192 x 8192
std::int64_t PicturePixelLimit();
// Sets the limit; 0 or less restores kDefaultPicturePixelLimit.
void SetPicturePixelLimit(std::int64_t aPixels);

// ----- The codecs behind the standard formats -----------------------------
// Each returns false with a reason in aError; a reader writes `aBmp` only on
// success.

bool ReadBmpFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError);
// 1, 4, 8 bits with their colour table; 15, 16 (as bit fields), 24 and 32 bits.
bool WriteBmpFile(const std::string& aFileName, const TBitmap& aBmp, const TPictureProgress& aProgress,
                  std::string& aError);

// Palette PNGs become 8-bit pictures with their palette, gray PNGs 8-bit
// pictures with a gray table, colour PNGs 24 bits, PNGs with alpha 32 bits.
bool ReadPngFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError);
// 32 bits: an RGBA PNG whose alpha is each pixel's fourth byte. 1, 4 and
// 8 bits: a palette PNG. 15, 16 and 24 bits: an RGB PNG.
bool WritePngFile(const std::string& aFileName, const TBitmap& aBmp, const TPictureProgress& aProgress,
                  std::string& aError);

// Gray JPEGs become 8-bit pictures with a gray table, all others 24 bits.
bool ReadJpegFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError);
// Colour JPEG of the given quality (1..100).
bool WriteJpegFile(const std::string& aFileName, const TBitmap& aBmp, const TPictureProgress& aProgress,
                   std::string& aError, int aQuality = 90);

// Bilevel TIFFs become 1-bit pictures, gray and palette TIFFs 8 bits, colour
// TIFFs 24 bits (32 with alpha). Only the first image of the file is read.
bool ReadTiffFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError);

// The first image of the file as an 8-bit picture with the GIF's colours.
bool ReadGifFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError);
// Indexed pictures keep their table; direct-colour pictures keep their
// colours when they hold at most 256, else take the nearest of the 216
// colours of the 6 x 6 x 6 colour cube.
bool WriteGifFile(const std::string& aFileName, const TBitmap& aBmp, const TPictureProgress& aProgress,
                  std::string& aError);

// The merged (composite) image of a Photoshop file: bitmap, gray, indexed,
// RGB and CMYK modes of 1, 8 or 16 bits per channel, raw or run-length coded.
// Gray, RGB and CMYK pictures whose layer count is negative have the merged
// image's transparency in the channel after the colours: they become 32-bit
// pictures with that cover as alpha. Large documents (.psb) alike.
bool ReadPsdFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError);

// Any format GraphicsMagick reads. Pictures of at most 256 colours that GM
// keeps as a colour map become 8-bit pictures, pictures with alpha 32 bits,
// all others 24 bits.
bool ReadMagickFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress,
                    std::string& aError);

}  // namespace lumitra
