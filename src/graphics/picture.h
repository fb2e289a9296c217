// The engine's picture object: a 24-bit (or 8-bit palette) bottom-up pixel buffer with the
// drawing state the scene needs (transparency, opacity, animation cells).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// Transparency modes, as stored in SpriteImage::trans_mode and saved with the game.
namespace trans {
constexpr int32_t kLeftUp = 0;    // the colour of the top-left pixel is transparent
constexpr int32_t kAlpha = 1;     // each cell is colour | grey mask (black opaque, white clear)
constexpr int32_t kColorKey = 2;  // a given colour or palette index is transparent
constexpr int32_t kCopy = 3;      // opaque
constexpr int32_t kRightUp = 4;   // the colour of the top-right pixel is transparent
}  // namespace trans

// Cell delay that never advances (loop mode 3, string pictures).
constexpr int32_t kCellDelayForever = 0xFFFFFF;

// Largest picture we agree to hold. Headers can claim anything; a picture beyond these is
// refused before anything is allocated for it.
constexpr int32_t kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t{1} << 26;  // 64 Mpixel, 192 MiB at 24 bits

// Bytes per row: bit count bits per pixel, rounded up to a multiple of 4 bytes.
inline int32_t DibStride(int32_t width, int32_t bit_count) {
  return static_cast<int32_t>(((static_cast<int64_t>(width) * bit_count + 31) / 32) * 4);
}

// One bottom-up device-independent bitmap: 24 bits per pixel (blue, green, red), or 8 bits
// with a 256-entry palette. Loaders turn every other depth into one of these two.
struct DibBitmap {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bit_count = 0;
  int32_t stride = 0;
  int32_t image_size = 0;        // height * stride
  int32_t palette_count = 0;     // 256 for 8-bit pictures, 0 otherwise
  std::vector<uint8_t> palette;  // palette_count entries of blue, green, red, unused
  std::vector<uint8_t> bits;     // image_size bytes; row of line y at (height - 1 - y) * stride
  bool present = false;          // the picture has a bitmap

  uint8_t* Row(int y) { return bits.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(stride); }
  const uint8_t* Row(int y) const {
    return bits.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(stride);
  }
};

// Whether a width x height picture may be made at all.
bool PictureSizeAllowed(int64_t width, int64_t height);

// Replaces the bitmap by a zeroed one (bit count 8 or 24; an 8-bit one gets a zeroed 256-entry
// palette). Returns false, leaving no bitmap, for a size PictureSizeAllowed refuses.
bool CreateDib(DibBitmap& bitmap, int32_t width, int32_t height, int32_t bit_count);

struct SpriteImage {
  std::string name;  // the picture string it was loaded from; empty: no picture
  uint32_t frame_time = 0;
  int32_t step = 1;
  int32_t key_red = 0, key_green = 0, key_blue = 0;
  int32_t key_index = 0;
  DibBitmap bitmap;
  int32_t is_text = 0;
  int32_t trans_mode = trans::kCopy;
  int32_t opacity = -1;  // -1: not set
  int32_t cell = 0;
  int32_t cell_count = 1;
  int32_t cell_delay = 0;  // -1: per-cell list in cell_delays
  std::vector<int32_t> cell_delays;
  int32_t loop_mode = 0;

  bool HasBitmap() const { return bitmap.present; }
  int32_t Width() const { return bitmap.width; }
  int32_t Height() const { return bitmap.height; }
  // Width of one shown cell (without its mask in alpha mode).
  int32_t CellWidth() const {
    if (cell_count <= 0) return 0;
    int32_t w = bitmap.width / cell_count;
    return trans_mode == trans::kAlpha ? w / 2 : w;
  }
  // Column at which cell `c` starts.
  int32_t CellLeft(int32_t c) const { return cell_count <= 0 ? 0 : c * (bitmap.width / cell_count); }
};

// CreateImage: a fresh bitmap of the size (the name emptied, is text cleared).
bool CreateImage(SpriteImage& image, int32_t width, int32_t height, int32_t bit_count = 24);
// Drops the bitmap; name emptied, is text cleared. The drawing state is kept.
void ReleaseImage(SpriteImage& image);
// ReleaseImage and every field back to its initial value.
void ResetImage(SpriteImage& image);

// Colour of a pixel as 0xRRGGBB (palette pictures through their palette).
uint32_t PixelColor(const SpriteImage& image, int x, int y);

}  // namespace kv
