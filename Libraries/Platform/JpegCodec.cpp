// JPEG pictures through libjpeg-turbo. A picture is turned as its EXIF
// orientation says (a phone photo stores its rows as the sensor read them).
//
// The library's default error handler ends the process; ours jumps back to
// the decoding function instead. The functions that call setjmp hold only
// plain data in their frames (everything with a destructor lives in the
// caller), so the jump never skips a C++ destructor.
// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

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

// libjpeg, loaded on the first JPEG picture read or written.
#define LUMITRA_JPEG_FUNCTIONS(F) \
  F(jpeg_std_error) F(jpeg_CreateDecompress) F(jpeg_CreateCompress) \
  F(jpeg_destroy_decompress) F(jpeg_destroy_compress) F(jpeg_stdio_src) \
  F(jpeg_stdio_dest) F(jpeg_save_markers) F(jpeg_read_header) \
  F(jpeg_start_decompress) F(jpeg_read_scanlines) F(jpeg_finish_decompress) \
  F(jpeg_set_defaults) F(jpeg_set_quality) F(jpeg_start_compress) \
  F(jpeg_write_scanlines) F(jpeg_finish_compress)
LUMITRA_LIBRARY_TABLE(TJpegFunctions, LUMITRA_JPEG_FUNCTIONS);
constinit TLibraryTable<TJpegFunctions> gJpegLibrary(LUMITRA_JPEG_LIBRARY, "JPEG pictures");

// The table inside the codec, which runs only after UseJpeg succeeded.
const TJpegFunctions& JpegLib() { return gJpegLibrary.Functions(); }

// False with the reason in aError when the library cannot be loaded.
bool UseJpeg(std::string& aError) { return gJpegLibrary.Get(aError) != nullptr; }

struct TJpegError {
  jpeg_error_mgr Mgr;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->Message);
  std::longjmp(err->Jump, 1);
}

// Warnings (a damaged but readable stream) are not reported to stderr.
void JpegOutputMessage(j_common_ptr) {}

// A stream that ends before the picture does is a failed read, not a
// picture padded with gray: it is turned into an error.
void JpegEmitMessage(j_common_ptr cinfo, int msg_level) {
  if (msg_level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) (*cinfo->err->error_exit)(cinfo);
  if (msg_level < 0) cinfo->err->num_warnings++;
}

// Progress without an object of its own: the coding functions below may be
// left by a long jump, so their frames hold nothing with a destructor.
void ReportRow(const TPictureProgress* aProgress, int& aLast, std::int64_t aDone, std::int64_t aTotal) {
  if (!aProgress || !*aProgress || aTotal <= 0) return;
  const int pct = static_cast<int>(aDone * 100 / aTotal);
  if (pct >= aLast + 2 || (pct == 100 && aLast != 100)) {
    aLast = pct;
    (*aProgress)("JPEG", pct);
  }
}

// The orientation (1..8) of an EXIF block ("Exif\0\0" and a TIFF header
// and directory); 1 when the block holds none or is damaged.
int ExifOrientation(const std::uint8_t* aData, std::size_t aBytes) {
  if (aBytes < 14 || std::memcmp(aData, "Exif\0\0", 6) != 0) return 1;
  const std::uint8_t* t = aData + 6;
  const std::size_t n = aBytes - 6;
  const bool little = t[0] == 'I' && t[1] == 'I';
  if (!little && !(t[0] == 'M' && t[1] == 'M')) return 1;
  const auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(little ? t[at] | (t[at + 1] << 8) : (t[at] << 8) | t[at + 1]);
  };
  const auto u32 = [&](std::size_t at) {
    return little ? u16(at) | (static_cast<std::uint32_t>(u16(at + 2)) << 16)
                  : (static_cast<std::uint32_t>(u16(at)) << 16) | u16(at + 2);
  };
  if (u16(2) != 42) return 1;
  const std::uint32_t ifd = u32(4);
  if (ifd > n - 2) return 1;
  // A directory that runs past the block is damaged: none of it is used.
  const unsigned entries = u16(ifd);
  if (ifd + 2 + 12 * static_cast<std::size_t>(entries) > n) return 1;
  for (unsigned i = 0; i < entries; ++i) {
    const std::size_t e = ifd + 2 + 12 * static_cast<std::size_t>(i);
    if (u16(e) != 0x0112) continue;
    // A SHORT, alone in its value field.
    const unsigned v = u16(e + 2) == 3 && u32(e + 4) >= 1 ? u16(e + 8) : 1;
    return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
  }
  return 1;
}

// Pixels a JPEG's data can make of one byte, generously: Huffman coding
// spends at least a bit on each 8 x 8 block of a scan.
constexpr double kJpegPixelsPerByte = 4096.0;

// Everything the decoder touches after setjmp lives here, outside its frame.
struct TJpegReadState {
  jpeg_decompress_struct Info;
  TJpegError Error;
  std::FILE* File = nullptr;
  std::uint64_t FileBytes = 0;
  TBitmap* Bmp = nullptr;
  std::uint8_t* CmykRow = nullptr;  // one row of 4-byte samples, CMYK pictures only
  const TPictureProgress* Progress = nullptr;
  int LastPercent = -100;
  bool Created = false;
  bool TooBig = false;
  bool Cmyk = false;
  int Orientation = 1;  // EXIF's
  std::string* SizeError = nullptr;
  std::vector<std::uint8_t>* CmykBuffer = nullptr;
};

bool DecodeJpeg(TJpegReadState& st) {
  if (setjmp(st.Error.Jump)) {
    if (st.Created) JpegLib().jpeg_destroy_decompress(&st.Info);
    st.Created = false;
    return false;
  }
  JpegLib().jpeg_CreateDecompress(&st.Info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  st.Created = true;
  JpegLib().jpeg_stdio_src(&st.Info, st.File);
  JpegLib().jpeg_save_markers(&st.Info, JPEG_APP0 + 1, 0xFFFF);
  JpegLib().jpeg_read_header(&st.Info, TRUE);
  for (jpeg_saved_marker_ptr m = st.Info.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data) {
      st.Orientation = ExifOrientation(m->data, m->data_length);
      if (st.Orientation != 1) break;
    }
  // The size is checked before the decoder takes its memory: a progressive
  // picture keeps every coefficient (2 bytes a sample) until its last scan.
  const double coefficientBytes = st.Info.progressive_mode ? 2.0 * st.Info.num_components : 0.0;
  if (!CheckClaimedPixels(st.Info.image_width, st.Info.image_height,
                          kJpegPixelsPerByte * static_cast<double>(st.FileBytes), *st.SizeError) ||
      !CheckPictureSize(st.Info.image_width, st.Info.image_height, st.Info.num_components == 1 ? pf8bit : pf24bit,
                        coefficientBytes, *st.SizeError)) {
    st.TooBig = true;
    JpegLib().jpeg_destroy_decompress(&st.Info);
    st.Created = false;
    return false;
  }
  TPixelFormat pf = pf24bit;
  switch (st.Info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      st.Info.out_color_space = JCS_GRAYSCALE;
      pf = pf8bit;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      st.Info.out_color_space = JCS_CMYK;
      st.Cmyk = true;
      break;
    default:
      st.Info.out_color_space = JCS_EXT_BGR;
      break;
  }
  JpegLib().jpeg_start_decompress(&st.Info);
  const JDIMENSION w = st.Info.output_width, h = st.Info.output_height;
  // The size is checked before any pixel memory is taken.
  if (!CheckPictureSize(w, h, pf, 0.0, *st.SizeError)) {
    st.TooBig = true;
    JpegLib().jpeg_destroy_decompress(&st.Info);
    st.Created = false;
    return false;
  }
  *st.Bmp = TBitmap(static_cast<int>(w), static_cast<int>(h), pf);
  if (st.Cmyk) {
    st.CmykBuffer->resize(static_cast<std::size_t>(w) * 4);
    st.CmykRow = st.CmykBuffer->data();
  }
  while (st.Info.output_scanline < h) {
    const JDIMENSION y = st.Info.output_scanline;
    std::uint8_t* row = st.Bmp->ScanLine(static_cast<int>(y));
    JSAMPROW target = st.Cmyk ? st.CmykRow : row;
    if (JpegLib().jpeg_read_scanlines(&st.Info, &target, 1) != 1) break;
    if (st.Cmyk) {
      // Adobe writes CMYK JPEGs inverted: each sample is 255 - ink.
      const std::uint8_t* s = st.CmykRow;
      for (JDIMENSION x = 0; x < w; ++x, s += 4, row += 3) {
        const unsigned k = s[3];
        row[0] = static_cast<std::uint8_t>(s[2] * k / 255);
        row[1] = static_cast<std::uint8_t>(s[1] * k / 255);
        row[2] = static_cast<std::uint8_t>(s[0] * k / 255);
      }
    }
    ReportRow(st.Progress, st.LastPercent, static_cast<std::int64_t>(y) + 1, h);
  }
  JpegLib().jpeg_finish_decompress(&st.Info);
  JpegLib().jpeg_destroy_decompress(&st.Info);
  st.Created = false;
  return true;
}

struct TJpegWriteState {
  jpeg_compress_struct Info;
  TJpegError Error;
  std::FILE* File = nullptr;
  const TBitmap* Bmp = nullptr;
  int Quality = 90;
  bool Created = false;
  int LastPercent = -100;
  const TPictureProgress* Progress = nullptr;
};

bool EncodeJpeg(TJpegWriteState& st) {
  if (setjmp(st.Error.Jump)) {
    if (st.Created) JpegLib().jpeg_destroy_compress(&st.Info);
    st.Created = false;
    return false;
  }
  JpegLib().jpeg_CreateCompress(&st.Info, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
  st.Created = true;
  JpegLib().jpeg_stdio_dest(&st.Info, st.File);
  st.Info.image_width = static_cast<JDIMENSION>(st.Bmp->Width());
  st.Info.image_height = static_cast<JDIMENSION>(st.Bmp->Height());
  const bool bgrx = st.Bmp->PixelFormat() == pf32bit;
  st.Info.input_components = bgrx ? 4 : 3;
  st.Info.in_color_space = bgrx ? JCS_EXT_BGRX : JCS_EXT_BGR;
  JpegLib().jpeg_set_defaults(&st.Info);
  JpegLib().jpeg_set_quality(&st.Info, st.Quality, TRUE);
  JpegLib().jpeg_start_compress(&st.Info, TRUE);
  while (st.Info.next_scanline < st.Info.image_height) {
    JSAMPROW row = const_cast<std::uint8_t*>(st.Bmp->ScanLine(static_cast<int>(st.Info.next_scanline)));
    JpegLib().jpeg_write_scanlines(&st.Info, &row, 1);
    ReportRow(st.Progress, st.LastPercent, st.Info.next_scanline, st.Info.image_height);
  }
  JpegLib().jpeg_finish_compress(&st.Info);
  JpegLib().jpeg_destroy_compress(&st.Info);
  st.Created = false;
  return true;
}

bool ReadJpeg(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError) {
  TCFile file(aFileName, "rb");
  if (!file) {
    aError = "cannot open the file";
    return false;
  }
  TBitmap bmp;
  std::vector<std::uint8_t> cmyk;
  auto st = std::make_unique<TJpegReadState>();
  st->Info.err = JpegLib().jpeg_std_error(&st->Error.Mgr);
  st->Error.Mgr.error_exit = JpegErrorExit;
  st->Error.Mgr.output_message = JpegOutputMessage;
  st->Error.Mgr.emit_message = JpegEmitMessage;
  st->Error.Message[0] = '\0';
  st->File = file.get();
  st->FileBytes = PictureFileBytes(aFileName);
  st->Bmp = &bmp;
  st->Progress = &aProgress;
  st->SizeError = &aError;
  st->CmykBuffer = &cmyk;
  bool decoded = false;
  try {
    decoded = DecodeJpeg(*st);
  } catch (...) {
    if (st->Created) JpegLib().jpeg_destroy_decompress(&st->Info);
    throw;
  }
  if (!decoded) {
    if (!st->TooBig) aError = st->Error.Message[0] ? st->Error.Message : "cannot read the JPEG data";
    return false;
  }
  OrientPicture(bmp, st->Orientation);
  aBmp = std::move(bmp);
  return true;
}

}  // namespace

bool ReadJpegFile(const std::string& aFileName, TBitmap& aBmp, const TPictureProgress& aProgress, std::string& aError) {
  if (!UseJpeg(aError)) return false;
  return GuardedPictureRead(aError, [&] { return ReadJpeg(aFileName, aBmp, aProgress, aError); });
}

bool WriteJpegFile(const std::string& aFileName, const TBitmap& aBmp, const TPictureProgress& aProgress,
                   std::string& aError, int aQuality) {
  if (aBmp.Empty()) {
    aError = "the picture is empty";
    return false;
  }
  if (!UseJpeg(aError)) return false;
  const TBitmap* src = &aBmp;
  TBitmap copy;
  if (aBmp.PixelFormat() != pf24bit && aBmp.PixelFormat() != pf32bit) {
    copy = aBmp;
    copy.SetPixelFormat(pf24bit);
    src = &copy;
  }
  TCFile file(aFileName, "wb");
  if (!file) {
    aError = "cannot create the file";
    return false;
  }
  TRemoveUnlessKept guard(aFileName);
  auto st = std::make_unique<TJpegWriteState>();
  st->Info.err = JpegLib().jpeg_std_error(&st->Error.Mgr);
  st->Error.Mgr.error_exit = JpegErrorExit;
  st->Error.Mgr.output_message = JpegOutputMessage;
  st->Error.Message[0] = '\0';
  st->File = file.get();
  st->Bmp = src;
  st->Quality = std::clamp(aQuality, 1, 100);
  st->Progress = &aProgress;
  bool encoded = false;
  try {
    encoded = EncodeJpeg(*st);
  } catch (...) {
    if (st->Created) JpegLib().jpeg_destroy_compress(&st->Info);
    throw;
  }
  const bool closed = file.Close();
  if (!encoded || !closed) {
    aError = !encoded && st->Error.Message[0] ? st->Error.Message : "cannot write the JPEG file";
    return false;
  }
  guard.Keep();
  return true;
}

}  // namespace lumitra
