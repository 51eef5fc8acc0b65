/*
 * Keeps the picture formats in one list, keyed by extension in lower case with a leading dot, and
 * lets files be loaded and saved through it. Every public registry function first calls
 * EnsureStandardFormats, so the built-in formats are in the list before anything is looked up or
 * changed. Put replaces a format of the same extension in place or appends a new one.
 * LoadPictureFile and SavePictureFile find the format from the file name's extension, call its
 * reader or writer, and turn std::bad_alloc and std::exception into an error text. The pixel limit
 * the readers check is held in an atomic.
 */
#include "PictureFormats.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>

#include "Format.h"

namespace lumitra {
namespace {

// Only the value itself matters and no other data is ordered by it, so relaxed loads and stores
// are enough.
std::atomic<std::int64_t> gPixelLimit{kDefaultPicturePixelLimit};

std::vector<TPictureFormat>& Formats() {
  // A function-local static is built on its first call, so it exists even when another static
  // initialiser uses the registry.
  static std::vector<TPictureFormat> formats;
  return formats;
}

std::string NormaliseExtension(const std::string& aExtension) {
  // "PNG" becomes ".png" and ".Png" becomes ".png"; an empty extension stays empty, so the lookups
  // never match it.
  std::string ext = LowerCaseAscii(aExtension);
  if (!ext.empty() && ext[0] != '.') ext.insert(ext.begin(), '.');
  return ext;
}

void Put(const TPictureFormat& aFormat) {
  auto& formats = Formats();
  TPictureFormat f = aFormat;
  f.Extension = NormaliseExtension(f.Extension);
  // A linear search is used because the list holds only a few dozen formats; replacing in place
  // keeps the extension's position in registration order.
  auto it =
      std::find_if(formats.begin(), formats.end(), [&](const TPictureFormat& g) { return g.Extension == f.Extension; });
  if (it != formats.end())
    *it = std::move(f);
  else
    formats.push_back(std::move(f));
}

void AddStandard(const char* aExtension, const char* aDescription, TPictureReader aReader,
                 TPictureWriter aWriter = {}) {
  Put(TPictureFormat{aExtension, aDescription, std::move(aReader), std::move(aWriter)});
}

// The standard formats register on first use of the registry, not during
// static initialisation: start-up order stays the application's.
void EnsureStandardFormats() {
  static bool done = false;
  if (done) return;
  // The flag is set before the adds; Put does not call back into this function.
  done = true;
  AddStandard(".bmp", "Bitmaps", ReadBmpFile, WriteBmpFile);
  AddStandard(".dib", "Device Independent Bitmaps", ReadBmpFile, WriteBmpFile);
  AddStandard(".png", "Portable Network Graphics", ReadPngFile, WritePngFile);
  // WriteJpegFile takes an extra quality argument, so it does not fit TPictureWriter as it stands;
  // the lambda calls it with the default quality of 90.
  const TPictureWriter jpegWriter = [](const std::string& fn, const TBitmap& bmp, const TPictureProgress& progress,
                                       std::string& error) { return WriteJpegFile(fn, bmp, progress, error); };
  for (const char* ext : {".jpg", ".jpeg", ".jpe", ".jfif"})
    AddStandard(ext, "JPEG Image File", ReadJpegFile, jpegWriter);
  // No writer is given, so the Writer stays empty and SavePictureFile reports "no writer" for
  // TIFF.
  AddStandard(".tif", "Tagged Image File Format", ReadTiffFile);
  AddStandard(".tiff", "Tagged Image File Format", ReadTiffFile);
  AddStandard(".gif", "CompuServe Graphics Interchange Format", ReadGifFile, WriteGifFile);
  AddStandard(".psd", "Photoshop Images", ReadPsdFile);
  AddStandard(".pdd", "Photoshop Images", ReadPsdFile);
  AddStandard(".psb", "Photoshop Large Documents", ReadPsdFile);
  // The rarer formats of the picture packs, through GraphicsMagick.
  static const char* const magick[][2] = {
      {".pcx", "ZSoft Paintbrush Images"},
      {".pcc", "ZSoft Paintbrush Images"},
      {".dcx", "ZSoft Multi-page Paintbrush"},
      {".tga", "Truevision Images"},
      {".vst", "Truevision Images"},
      {".icb", "Truevision Images"},
      {".vda", "Truevision Images"},
      {".win", "Truevision Images"},
      {".sgi", "SGI Images"},
      {".rgb", "SGI Images"},
      {".rgba", "SGI Images"},
      {".bw", "SGI Images"},
      {".pnm", "Portable Any Map"},
      {".pbm", "Portable Bitmap"},
      {".pgm", "Portable Graymap"},
      {".ppm", "Portable Pixmap"},
      {".pam", "Portable Arbitrary Map"},
      {".wmf", "Windows Metafile"},
      {".pcd", "Kodak Photo-CD Images"},
      {".rla", "Alias/Wavefront Images"},
      {".ras", "Sun Raster Images"},
      {".sun", "Sun Raster Images"},
      {".xpm", "X Pixmap"},
      {".xbm", "X Bitmap"},
      {".ico", "Windows Icons"},
      {".webp", "WebP Images"},
  };
  // Each of these extensions is read through GraphicsMagick and has no writer.
  for (const auto& m : magick) AddStandard(m[0], m[1], ReadMagickFile);
}

}  // namespace

std::int64_t PicturePixelLimit() { return gPixelLimit.load(std::memory_order_relaxed); }

void SetPicturePixelLimit(std::int64_t aPixels) {
  // A limit of 0 or less is replaced by the default rather than stored.
  gPixelLimit.store(aPixels > 0 ? aPixels : kDefaultPicturePixelLimit, std::memory_order_relaxed);
}

void RegisterPictureFormat(const TPictureFormat& aFormat) {
  EnsureStandardFormats();
  Put(aFormat);
}

void UnregisterPictureFormat(const std::string& aExtension) {
  EnsureStandardFormats();
  const std::string ext = NormaliseExtension(aExtension);
  auto& formats = Formats();
  formats.erase(
      std::remove_if(formats.begin(), formats.end(), [&](const TPictureFormat& f) { return f.Extension == ext; }),
      formats.end());
}

const TPictureFormat* FindPictureFormat(const std::string& aExtension) {
  EnsureStandardFormats();
  const std::string ext = NormaliseExtension(aExtension);
  // This rejects both "" and "." on its own, which is what a name without an extension, or one
  // ending in a dot, gives.
  if (ext.size() < 2) return nullptr;
  for (const TPictureFormat& f : Formats())
    if (f.Extension == ext) return &f;
  return nullptr;
}

std::vector<std::string> PictureFormatExtensions() {
  EnsureStandardFormats();
  std::vector<std::string> result;
  for (const TPictureFormat& f : Formats()) result.push_back(f.Extension);
  return result;
}

std::string PictureFileExtension(const std::string& aFileName) {
  const std::size_t slash = aFileName.find_last_of('/');
  const std::size_t dot = aFileName.find_last_of('.');
  // Only '/' counts as a separator, and a dot before the last slash belongs to a directory.
  // "pics/photo.JPG" gives ".JPG", while "my.dir/file" gives "".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return aFileName.substr(dot);
}

bool LoadPictureFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress,
                     std::string* aError) {
  std::string error;
  bool ok = false;
  const TPictureFormat* fmt = FindPictureFormat(PictureFileExtension(aFileName));
  if (!fmt || !fmt->Reader) {
    error = Format("no reader for \"%s\"", PictureFileExtension(aFileName).c_str());
  } else {
    try {
      // The reader decodes into a fresh bitmap that is moved into aBmp only on success, so a
      // failed read leaves the caller's picture untouched.
      TBitmap bmp;
      ok = fmt->Reader(aFileName, bmp, aProgress, error);
      if (ok) aBmp = std::move(bmp);
    } catch (const std::bad_alloc&) {
      error = "out of memory";
      ok = false;
    } catch (const std::exception& e) {
      error = e.what();
      ok = false;
    }
  }
  // On success the caller's error text is cleared; any exception that is not a std::exception
  // passes straight through to the caller.
  if (aError) *aError = ok ? std::string() : error;
  return ok;
}

bool SavePictureFile(const std::string& aFileName, const TBitmap& aBmp, const TPictureProgress& aProgress,
                     std::string* aError) {
  std::string error;
  bool ok = false;
  const TPictureFormat* fmt = FindPictureFormat(PictureFileExtension(aFileName));
  if (!fmt || !fmt->Writer) {
    error = Format("no writer for \"%s\"", PictureFileExtension(aFileName).c_str());
  } else {
    try {
      // The writer receives the caller's bitmap itself and must not change it.
      ok = fmt->Writer(aFileName, aBmp, aProgress, error);
    } catch (const std::bad_alloc&) {
      error = "out of memory";
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  if (aError) *aError = ok ? std::string() : error;
  return ok;
}

}  // namespace lumitra
