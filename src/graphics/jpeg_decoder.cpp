// JPEG files through libjpeg-turbo, decoded straight to bottom-up BGR rows.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs stdio.h and stddef.h before it; jerror.h names the warnings.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "graphics/image_codecs.h"

namespace kv {

namespace {

// A JPEG can describe a large picture in few bytes, but not in arbitrarily few: every 8x8
// block costs at least a couple of bits. A header claiming far more pixels than its data can
// carry is a lie, refused before the decoder allocates the picture's coefficient buffers.
constexpr int64_t kMaxPixelsPerByte = 1024;
constexpr int64_t kSmallPictureSlack = int64_t{1} << 20;
// Progressive files can repeat scans without end; no real file comes near this.
constexpr int kMaxScans = 1000;

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
  bool truncated;
};

void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  // The decoder pads a stream that ends early with grey and only warns; a picture that lost
  // its end is a broken file here.
  if (level < 0 && err->base.msg_code == JWRN_JPEG_EOF) err->truncated = true;
}

void OnProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

}  // namespace

bool DecodeJpeg(std::string_view data, DecodedPicture& out) {
  out = DecodedPicture{};
  if (data.empty()) return false;
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_progress_mgr progress;
  std::memset(&progress, 0, sizeof progress);
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnError;
  err.base.emit_message = OnMessage;
  err.truncated = false;
  // Everything the jump may skip lives outside this function's frame or is plain data.
  JSAMPLE* volatile row_buffer = nullptr;
  if (setjmp(err.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    std::free(static_cast<JSAMPLE*>(row_buffer));
    out = DecodedPicture{};
    return false;
  }
  jpeg_create_decompress(&cinfo);
  progress.progress_monitor = OnProgress;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) std::longjmp(err.jump, 1);
  const int64_t w = cinfo.image_width, h = cinfo.image_height;
  if (!PictureSizeAllowed(w, h) || w * h > static_cast<int64_t>(data.size()) * kMaxPixelsPerByte + kSmallPictureSlack)
    std::longjmp(err.jump, 1);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != w || cinfo.output_height != h) std::longjmp(err.jump, 1);
  if (!CreateDib(out.bitmap, static_cast<int32_t>(w), static_cast<int32_t>(h), 24)) std::longjmp(err.jump, 1);
  row_buffer = static_cast<JSAMPLE*>(std::malloc(static_cast<size_t>(w) * 4));
  if (row_buffer == nullptr) std::longjmp(err.jump, 1);
  // Adobe writes CMYK inverted; without its marker the values are taken as they are.
  const bool inverted = cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t* dst = out.bitmap.Row(static_cast<int>(cinfo.output_scanline));
    JSAMPROW row = cmyk ? static_cast<JSAMPLE*>(row_buffer) : dst;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) std::longjmp(err.jump, 1);
    if (cmyk) {
      for (int64_t x = 0; x < w; ++x) {
        int c = row_buffer[x * 4], m = row_buffer[x * 4 + 1], y = row_buffer[x * 4 + 2], k = row_buffer[x * 4 + 3];
        if (!inverted) {
          c = 255 - c;
          m = 255 - m;
          y = 255 - y;
          k = 255 - k;
        }
        dst[x * 3] = static_cast<uint8_t>(y * k / 255);
        dst[x * 3 + 1] = static_cast<uint8_t>(m * k / 255);
        dst[x * 3 + 2] = static_cast<uint8_t>(c * k / 255);
      }
    }
    if (err.truncated) std::longjmp(err.jump, 1);
  }
  jpeg_finish_decompress(&cinfo);
  const bool truncated = err.truncated;
  jpeg_destroy_decompress(&cinfo);
  std::free(static_cast<JSAMPLE*>(row_buffer));
  if (truncated) {
    out = DecodedPicture{};
    return false;
  }
  return true;
}

}  // namespace kv
