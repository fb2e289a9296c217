// The picture object's life: creating, releasing and resetting bitmaps.
#include "graphics/picture.h"

namespace kv {

bool PictureSizeAllowed(int64_t width, int64_t height) {
  // The product is taken in 64 bits, so a huge claimed size cannot wrap before it is refused.
  return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

bool CreateDib(DibBitmap& bitmap, int32_t width, int32_t height, int32_t bit_count) {
  // Reset first, so a refused size or bit count leaves an empty bitmap with present false.
  bitmap = DibBitmap{};
  if (!PictureSizeAllowed(width, height) || (bit_count != 8 && bit_count != 24)) return false;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.bit_count = bit_count;
  bitmap.stride = DibStride(width, bit_count);
  // This fits in 32 bits: the stride is at most 3 × width + 3 and width × height at most 2^26, so
  // stride × height stays below 3 × 2^26 + 3 × 16384.
  bitmap.image_size = bitmap.stride * height;
  bitmap.palette_count = bit_count == 8 ? 256 : 0;
  bitmap.palette.assign(static_cast<size_t>(bitmap.palette_count) * 4, 0);
  bitmap.bits.assign(static_cast<size_t>(bitmap.image_size), 0);
  bitmap.present = true;
  return true;
}

bool CreateImage(SpriteImage& image, int32_t width, int32_t height, int32_t bit_count) {
  // Only the bitmap, name and is text are dropped first; transparency, opacity and cell fields
  // carry over to the new bitmap.
  ReleaseImage(image);
  return CreateDib(image.bitmap, width, height, bit_count);
}

void ReleaseImage(SpriteImage& image) {
  image.bitmap = DibBitmap{};
  image.is_text = 0;
  image.name.clear();
}

void ResetImage(SpriteImage& image) { image = SpriteImage{}; }

uint32_t PixelColor(const SpriteImage& image, int x, int y) {
  const DibBitmap& b = image.bitmap;
  // There is no range check: x and y must lie inside the bitmap.
  const uint8_t* row = b.Row(y);
  const uint8_t* p;
  if (b.bit_count == 8) {
    p = b.palette.data() + static_cast<size_t>(row[x]) * 4;
  } else {
    p = row + static_cast<size_t>(x) * 3;
  }
  // Pixels and palette entries are stored blue, green, red, so byte 2 becomes the top (red) byte.
  return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

}  // namespace kv
