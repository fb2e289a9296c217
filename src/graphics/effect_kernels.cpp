// Pixel loops of the cross-fade, the mask wipes and the mosaics; the blends are the vector row kernels.
#include "graphics/effect_kernels.h"

#include <algorithm>
#include <cstring>

#include "graphics/blend_kernels.h"
#include "graphics/pixel_ops.h"

namespace kv::fx {

// The left edge becomes a byte offset at 3 bytes per pixel, and the same offset is applied to all
// three pictures' rows, so they must share one layout.
void CrossFadeFrame(const SpriteImage& next, const SpriteImage& old, SpriteImage& out, const Rect& r, int w,
                    int parity) {
  const size_t begin = static_cast<size_t>(r.left) * 3;
  // The rectangle is inclusive: left 10 and right 19 give 10 pixels, that is 30 bytes starting at
  // byte 30 of each row.
  const size_t bytes = static_cast<size_t>(r.right - r.left + 1) * 3;
  for (int y = r.top; y <= r.bottom; ++y) {
    blend::FadeAlternateBytes(next.bitmap.Row(y) + begin, old.bitmap.Row(y) + begin, out.bitmap.Row(y) + begin, bytes,
                              w, parity);
  }
}

void TileMask(SpriteImage& mask, SpriteImage& work) {
  // Clearing first is what leaves `work` black on the early returns below.
  std::fill(work.bitmap.bits.begin(), work.bitmap.bits.end(), uint8_t{0});
  if (!mask.HasBitmap()) return;
  // These overwrite the mask's own drawing settings in place before it is drawn.
  mask.trans_mode = trans::kCopy;
  mask.cell = 0;
  mask.opacity = -1;
  // The tile is clipped to the work picture, so at most one screen's worth of mask is drawn.
  const int tile_w = std::min(mask.CellWidth(), work.Width());
  const int tile_h = std::min(mask.Height(), work.Height());
  if (tile_w <= 0 || tile_h <= 0) return;
  const Rect tile{0, 0, tile_w - 1, tile_h - 1};
  DrawSprite(mask, work, &tile, 0, 0);
  // Repeat the tile along its lines, then repeat those lines down the picture.
  const size_t line_bytes = static_cast<size_t>(work.Width()) * 3;
  const size_t tile_bytes = static_cast<size_t>(tile_w) * 3;
  for (int y = 0; y < tile_h; ++y) {
    uint8_t* row = work.bitmap.Row(y);
    // Forward byte copy that reads bytes this same loop has already written: with tile_w 100, byte
    // 300 copies byte 0 and byte 600 copies byte 300. memcpy would be wrong here, since source and
    // destination overlap once the line is longer than two tiles.
    for (size_t i = tile_bytes; i < line_bytes; ++i) row[i] = row[i - tile_bytes];
  }
  // Each row from tile_h on copies the row tile_h before it, which is already complete, so rows
  // repeat with period tile_h.
  for (int y = tile_h; y < work.Height(); ++y) std::memcpy(work.bitmap.Row(y), work.bitmap.Row(y - tile_h), line_bytes);
}

void HardMaskFrame(const SpriteImage& next, SpriteImage& display, SpriteImage& mask, const Rect& r, int threshold) {
  const size_t begin = static_cast<size_t>(r.left) * 3;
  for (int y = r.top; y <= r.bottom; ++y) {
    // The width goes in pixels, not bytes, and the mask row uses the same byte offset, so the mask
    // is a 24-bit picture of the same layout.
    blend::HardMaskRow(next.bitmap.Row(y) + begin, display.bitmap.Row(y) + begin, mask.bitmap.Row(y) + begin,
                       r.right - r.left + 1, threshold);
  }
}

void SoftMaskFrame(const SpriteImage& next, const SpriteImage& old, SpriteImage& display, const SpriteImage& mask,
                   std::vector<uint8_t>& finished, const Rect& r, int threshold) {
  const size_t width = static_cast<size_t>(display.Width());
  const size_t begin = static_cast<size_t>(r.left) * 3;
  for (int y = r.top; y <= r.bottom; ++y) {
    blend::SoftMaskRow(next.bitmap.Row(y) + begin, old.bitmap.Row(y) + begin, display.bitmap.Row(y) + begin,
                       mask.bitmap.Row(y) + begin, finished.data() + static_cast<size_t>(y) * width + r.left,
                       r.right - r.left + 1, threshold);
  }
}

void MosaicFrame(const SpriteImage& src, SpriteImage& out, int block) {
  const int w = out.Width(), h = out.Height();
  const size_t stride = static_cast<size_t>(out.bitmap.stride);
  // Buffer rows are bottom-up, so buffer row 0 is the bottom line where the blocks start.
  for (int by = 0; by < h; by += block) {
    // The last block row is clipped: with h 600 and block 160, the block at by 480 has 120 rows.
    const int rows = std::min(block, h - by);
    const uint8_t* sample_row = src.bitmap.bits.data() + static_cast<size_t>(by) * stride;
    uint8_t* first = out.bitmap.bits.data() + static_cast<size_t>(by) * stride;
    for (int bx = 0; bx < w; bx += block) {
      const uint8_t* c = sample_row + static_cast<size_t>(bx) * 3;
      // The block takes the colour of its first pixel in the sample row, copied in the same byte
      // order.
      const uint8_t b = c[0], g = c[1], red = c[2];
      uint8_t* p = first + static_cast<size_t>(bx) * 3;
      for (int x = 0, cols = std::min(block, w - bx); x < cols; ++x, p += 3) {
        p[0] = b;
        p[1] = g;
        p[2] = red;
      }
    }
    const size_t line_bytes = static_cast<size_t>(w) * 3;
    // Only the first row of each block is filled pixel by pixel. The others are copies of it, w *
    // 3 bytes each, so row padding beyond that is left untouched.
    for (int y = 1; y < rows; ++y) std::memcpy(first + static_cast<size_t>(y) * stride, first, line_bytes);
  }
}

}  // namespace kv::fx
