// Pixel loops of the cross-fade, the mask wipes and the mosaics. Blends go through MulTable.
#include "graphics/effect_kernels.h"

#include <algorithm>
#include <cstring>

#include "graphics/pixel_ops.h"

namespace kv::fx {

void CrossFadeFrame(const SpriteImage& next, const SpriteImage& old, SpriteImage& out, const Rect& r, int w,
                    int parity) {
  const auto& table = MulTable::Get().v;
  const uint8_t* mul_new = table[w];
  const uint8_t* mul_old = table[255 - w];
  const size_t begin = static_cast<size_t>(r.left) * 3;
  const size_t bytes = static_cast<size_t>(r.right - r.left + 1) * 3;
  for (int y = r.top; y <= r.bottom; ++y) {
    const uint8_t* n = next.bitmap.Row(y) + begin;
    const uint8_t* o = old.bitmap.Row(y) + begin;
    uint8_t* d = out.bitmap.Row(y) + begin;
    for (size_t i = static_cast<size_t>(parity); i < bytes; i += 2) {
      d[i] = static_cast<uint8_t>(mul_new[n[i]] + mul_old[o[i]]);
    }
  }
}

void TileMask(SpriteImage& mask, SpriteImage& work) {
  std::fill(work.bitmap.bits.begin(), work.bitmap.bits.end(), uint8_t{0});
  if (!mask.HasBitmap()) return;
  mask.trans_mode = trans::kCopy;
  mask.cell = 0;
  mask.opacity = -1;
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
    for (size_t i = tile_bytes; i < line_bytes; ++i) row[i] = row[i - tile_bytes];
  }
  for (int y = tile_h; y < work.Height(); ++y) std::memcpy(work.bitmap.Row(y), work.bitmap.Row(y - tile_h), line_bytes);
}

void HardMaskFrame(const SpriteImage& next, SpriteImage& display, SpriteImage& mask, const Rect& r, int threshold) {
  for (int y = r.top; y <= r.bottom; ++y) {
    const uint8_t* n = next.bitmap.Row(y);
    uint8_t* d = display.bitmap.Row(y);
    uint8_t* m = mask.bitmap.Row(y);
    for (int x = r.left; x <= r.right; ++x) {
      const size_t i = static_cast<size_t>(x) * 3;
      if (m[i] > threshold) continue;
      d[i] = n[i];
      d[i + 1] = n[i + 1];
      d[i + 2] = n[i + 2];
      m[i] = 255;
    }
  }
}

void SoftMaskFrame(const SpriteImage& next, const SpriteImage& old, SpriteImage& display, const SpriteImage& mask,
                   std::vector<uint8_t>& finished, const Rect& r, int threshold) {
  const auto& table = MulTable::Get().v;
  const int width = display.Width();
  for (int y = r.top; y <= r.bottom; ++y) {
    const uint8_t* n = next.bitmap.Row(y);
    const uint8_t* o = old.bitmap.Row(y);
    const uint8_t* m = mask.bitmap.Row(y);
    uint8_t* d = display.bitmap.Row(y);
    uint8_t* done = finished.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = r.left; x <= r.right; ++x) {
      if (done[x]) continue;
      const size_t i = static_cast<size_t>(x) * 3;
      const int diff = threshold - m[i];
      if (diff <= 0) continue;
      if (diff > 254) {
        d[i] = n[i];
        d[i + 1] = n[i + 1];
        d[i + 2] = n[i + 2];
        done[x] = 1;
        continue;
      }
      const uint8_t* mul_new = table[diff];
      const uint8_t* mul_old = table[255 - diff];
      d[i] = static_cast<uint8_t>(mul_new[n[i]] + mul_old[o[i]]);
      d[i + 1] = static_cast<uint8_t>(mul_new[n[i + 1]] + mul_old[o[i + 1]]);
      d[i + 2] = static_cast<uint8_t>(mul_new[n[i + 2]] + mul_old[o[i + 2]]);
    }
  }
}

void MosaicFrame(const SpriteImage& src, SpriteImage& out, int block) {
  const int w = out.Width(), h = out.Height();
  const size_t stride = static_cast<size_t>(out.bitmap.stride);
  // Buffer rows are bottom-up, so buffer row 0 is the bottom line where the blocks start.
  for (int by = 0; by < h; by += block) {
    const int rows = std::min(block, h - by);
    const uint8_t* sample_row = src.bitmap.bits.data() + static_cast<size_t>(by) * stride;
    uint8_t* first = out.bitmap.bits.data() + static_cast<size_t>(by) * stride;
    for (int bx = 0; bx < w; bx += block) {
      const uint8_t* c = sample_row + static_cast<size_t>(bx) * 3;
      const uint8_t b = c[0], g = c[1], red = c[2];
      uint8_t* p = first + static_cast<size_t>(bx) * 3;
      for (int x = 0, cols = std::min(block, w - bx); x < cols; ++x, p += 3) {
        p[0] = b;
        p[1] = g;
        p[2] = red;
      }
    }
    const size_t line_bytes = static_cast<size_t>(w) * 3;
    for (int y = 1; y < rows; ++y) std::memcpy(first + static_cast<size_t>(y) * stride, first, line_bytes);
  }
}

}  // namespace kv::fx
