#pragma once
// Small pieces the picture codecs share: an owned FILE*, an output file that
// removes itself unless the writer finished, the size checks every reader
// makes before it allocates pixels, and the guard that keeps exceptions out of
// the readers' callers.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <utility>

#include "Bitmap.h"
#include "Format.h"
#include "PictureFormats.h"

namespace lumitra {

class TCFile {
 public:
  TCFile() = default;
  TCFile(const std::string& aFileName, const char* aMode) : FFile(std::fopen(aFileName.c_str(), aMode)) {}
  ~TCFile() { Close(); }
  TCFile(const TCFile&) = delete;
  TCFile& operator=(const TCFile&) = delete;

  std::FILE* get() const { return FFile; }
  explicit operator bool() const { return FFile != nullptr; }
  // Closes the file; false when buffered data could not be written.
  bool Close() {
    if (!FFile) return true;
    const bool ok = std::fclose(FFile) == 0;
    FFile = nullptr;
    return ok;
  }

 private:
  std::FILE* FFile = nullptr;
};

// Deletes the named file when destroyed, unless Keep() was called: a writer
// that fails halfway leaves no broken picture behind.
class TRemoveUnlessKept {
 public:
  explicit TRemoveUnlessKept(std::string aFileName) : FFileName(std::move(aFileName)) {}
  ~TRemoveUnlessKept() {
    if (!FKept) std::remove(FFileName.c_str());
  }
  TRemoveUnlessKept(const TRemoveUnlessKept&) = delete;
  TRemoveUnlessKept& operator=(const TRemoveUnlessKept&) = delete;
  void Keep() { FKept = true; }

 private:
  std::string FFileName;
  bool FKept = false;
};

// False with a reason when a picture of that size cannot be held.
inline bool CheckPictureSize(std::int64_t aWidth, std::int64_t aHeight, TPixelFormat aFormat,
                             double aExtraBytesPerPixel, std::string& aError) {
  if (aWidth <= 0 || aHeight <= 0) {
    aError =
        Format("invalid picture size %lld x %lld", static_cast<long long>(aWidth), static_cast<long long>(aHeight));
    return false;
  }
  if (!BitmapFitsInMemory(aWidth, aHeight, aFormat, aExtraBytesPerPixel)) {
    aError = Format("picture of %lld x %lld pixels does not fit in memory", static_cast<long long>(aWidth),
                    static_cast<long long>(aHeight));
    return false;
  }
  return true;
}

// A colour of the given cover (0 transparent .. 255 opaque) laid on white
// paper, as a viewer shows it: transparent pixels are paper.
inline tagRGBQUAD OnWhite(tagRGBQUAD aColour, std::uint8_t aAlpha) {
  const auto mix = [aAlpha](std::uint8_t c) {
    return static_cast<std::uint8_t>((c * aAlpha + 255 * (255 - aAlpha) + 127) / 255);
  };
  return tagRGBQUAD{mix(aColour.rgbBlue), mix(aColour.rgbGreen), mix(aColour.rgbRed), 0};
}

// The picture turned as a TIFF Orientation tag or an EXIF orientation
// (1..8) says, so that it shows as viewers show it: 1 leaves it as stored,
// 2 to 4 mirror or turn it half round, 5 to 8 swap its width and height.
// Other values leave it as stored. Throws std::bad_alloc like SetSize.
void OrientPicture(TBitmap& aBmp, int aOrientation);
// True for the orientations that swap width and height.
bool OrientationSwapsSides(int aOrientation);

// Bytes of a file; 0 when its size cannot be read.
inline std::uint64_t PictureFileBytes(const std::string& aFileName) {
  std::error_code ec;
  const std::uintmax_t n = std::filesystem::file_size(aFileName, ec);
  return ec ? 0 : static_cast<std::uint64_t>(n);
}

// False with a reason when a compressed picture claims more pixels than its
// data can hold: `aDataPixels` is the most its coding can make of the data
// (the format's largest ratio times the data's bytes). A picture within
// PicturePixelLimit() passes either way.
inline bool CheckClaimedPixels(std::int64_t aWidth, std::int64_t aHeight, double aDataPixels, std::string& aError) {
  const double pixels = static_cast<double>(aWidth) * static_cast<double>(aHeight);
  if (pixels <= aDataPixels || pixels <= static_cast<double>(PicturePixelLimit())) return true;
  aError = Format("picture of %lld x %lld pixels is larger than its data can hold (pixel limit %lld)",
                  static_cast<long long>(aWidth), static_cast<long long>(aHeight),
                  static_cast<long long>(PicturePixelLimit()));
  return false;
}

// Runs a reader's body and turns anything it throws into a failed read with
// a reason: readers never throw.
template <class TBody>
bool GuardedPictureRead(std::string& aError, TBody&& aBody) noexcept {
  try {
    try {
      return aBody();
    } catch (const std::bad_alloc&) {
      aError = "out of memory";
    } catch (const std::exception& e) {
      aError = e.what();
    } catch (...) {
      aError = "cannot read the picture";
    }
  } catch (...) {  // the reason itself could not be stored
    aError.clear();
  }
  return false;
}

// Calls the progress event at most every 2 percent.
class TRowProgress {
 public:
  TRowProgress(const TPictureProgress& aProgress, std::string aMsg, std::int64_t aTotal)
      : FProgress(aProgress), FMsg(std::move(aMsg)), FTotal(aTotal > 0 ? aTotal : 1) {}
  void Step(std::int64_t aDone) {
    if (!FProgress) return;
    const int pct = static_cast<int>(aDone * 100 / FTotal);
    if (pct >= FLast + 2 || (pct == 100 && FLast != 100)) {
      FLast = pct;
      FProgress(FMsg, pct);
    }
  }

 private:
  const TPictureProgress& FProgress;
  std::string FMsg;
  std::int64_t FTotal;
  int FLast = -100;
};

}  // namespace lumitra
