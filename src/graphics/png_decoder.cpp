// PNG files through libpng's simplified reader: colour as bottom-up BGR rows, and the alpha
// plane when the file has transparency (an alpha channel or a tRNS chunk).
#include <png.h>

#include <cstring>
#include <memory>

#include "graphics/image_codecs.h"

namespace kv {

namespace {
// Deflate packs at most about 1032:1 and a pixel takes at least one bit, so a header that
// claims more pixels than this per byte of file cannot be honest.
constexpr int64_t kMaxPixelsPerByte = 8 * 1040;
constexpr int64_t kSmallPictureSlack = int64_t{1} << 20;
}  // namespace

bool DecodePng(std::string_view data, DecodedPicture& out) {
  out = DecodedPicture{};
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return false;
  struct Closer {
    png_image* image;
    ~Closer() { png_image_free(image); }
  } closer{&image};
  const int64_t w = image.width, h = image.height;
  if (!PictureSizeAllowed(w, h) || w * h > static_cast<int64_t>(data.size()) * kMaxPixelsPerByte + kSmallPictureSlack)
    return false;
  const bool has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  if (!CreateDib(out.bitmap, static_cast<int32_t>(w), static_cast<int32_t>(h), 24)) return false;
  DibBitmap& b = out.bitmap;
  if (!has_alpha) {
    image.format = PNG_FORMAT_BGR;
    // A negative row stride asks for bottom-up rows (the picture's own layout); libpng then
    // starts from the end of the buffer itself.
    if (!png_image_finish_read(&image, nullptr, b.bits.data(), -b.stride, nullptr)) {
      out = DecodedPicture{};
      return false;
    }
    return true;
  }
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> bgra(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  if (!png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr)) {
    out = DecodedPicture{};
    return false;
  }
  out.alpha.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* src = bgra.data() + static_cast<size_t>(y * w * 4);
    uint8_t* dst = b.Row(static_cast<int>(y));
    uint8_t* a = out.alpha.data() + static_cast<size_t>((h - 1 - y) * w);
    for (int64_t x = 0; x < w; ++x) {
      std::memcpy(dst + x * 3, src + x * 4, 3);
      a[x] = src[x * 4 + 3];
    }
  }
  return true;
}

}  // namespace kv
