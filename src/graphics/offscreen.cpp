// Offscreen drawing primitives.
#include "graphics/offscreen.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/format.h"
#include "common/messages.h"
#include "graphics/compositor.h"
#include "graphics/draw_state.h"
#include "graphics/pixel_ops.h"
#include "host/engine.h"
#include "script/script_error.h"

namespace kv {

namespace {

// floor(a / b) for b != 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  // C++ division truncates towards zero, so when the remainder is non-zero and the operands differ
  // in sign, the quotient is one too high; e.g. -7 / 2 gives -3 with remainder -1, and the next
  // step lowers it to -4.
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

SpriteImage& SpriteImageOf(Engine& e, int32_t n) {
  if (n < 0 || n >= kSpriteCount) {
    ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgSpriteNumberRange, {std::to_string(n)}));
  }
  return e.scene.sprites[static_cast<size_t>(n)].image;
}

void DrawBackgroundInto(Engine& e, SpriteImage& dst) {
  const SpriteImage& bg = e.scene.background;
  // Only 24-bit destinations are filled; a missing bitmap on either side leaves dst as it was.
  if (!bg.HasBitmap() || !dst.HasBitmap() || dst.bitmap.bit_count != 24) return;
  // The copied block is the overlap of the two sizes, so a larger background is cut and a smaller
  // one leaves the rest of dst untouched.
  const int w = std::min(bg.Width(), dst.Width()), h = std::min(bg.Height(), dst.Height());
  for (int y = 0; y < h; ++y) {
    uint8_t* out = dst.bitmap.Row(y);
    const uint8_t* in = bg.bitmap.Row(y);
    if (bg.bitmap.bit_count == 24) {
      std::memcpy(out, in, static_cast<size_t>(w) * 3);
    } else {
      // An 8-bit background is expanded through its palette: the first three bytes of each entry
      // (blue, green, red) become the output pixel.
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = bg.bitmap.palette.data() + static_cast<size_t>(in[x]) * 4;
        std::memcpy(out + static_cast<size_t>(x) * 3, p, 3);
      }
    }
  }
}

void DrawBackgroundRotated(Engine& e, int32_t cx, int32_t cy, int32_t scale_x, int32_t scale_y, int32_t angle) {
  SpriteImage& bg = e.scene.background;
  // These settings are written into the scene's background itself and remain after the call.
  bg.trans_mode = trans::kCopy;
  bg.cell_count = 1;
  bg.cell = 0;
  bg.opacity = 255;
  DrawRotated(bg, e.scene.display_buffer, cx, cy, scale_x, scale_y, angle);
}

void DrawSpriteDirect(Engine& e, int32_t n, int32_t cell, int32_t opacity, int32_t x, int32_t y) {
  SpriteImage& image = SpriteImageOf(e, n);
  // The upper bound is kept at least 0 so std::clamp's low <= high rule holds even for a negative
  // cell count.
  image.cell = std::clamp(cell, 0, std::max(image.cell_count, 0));
  image.opacity = std::clamp(opacity, 0, 255);
  DrawSprite(image, e.scene.display_buffer, nullptr, x, y);
}

void DrawSpriteRotatedDirect(Engine& e, int32_t n, int32_t cell, int32_t opacity, int32_t cx, int32_t cy,
                             int32_t scale_x, int32_t scale_y, int32_t angle) {
  SpriteImage& image = SpriteImageOf(e, n);
  image.cell = std::clamp(cell, 0, std::max(image.cell_count, 0));
  // The sprite's own opacity is saved and put back after drawing; the clamped cell stays stored.
  const int32_t kept = image.opacity;
  image.opacity = std::clamp(opacity, 0, 255);
  DrawRotated(image, e.scene.display_buffer, cx, cy, scale_x, scale_y, angle);
  image.opacity = kept;
}

void ShowDisplayBuffer(Engine& e) {
  const SpriteImage& d = e.scene.display_buffer;
  if (!d.HasBitmap()) return;
  // Rect holds inclusive corners, hence the - 1.
  const Rect all{0, 0, d.Width() - 1, d.Height() - 1};
  PresentDisplayArea(e, all);
}

void BltToWindow(Engine& e, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy, int32_t sw,
                 int32_t sh) {
  const SpriteImage& d = e.scene.display_buffer;
  if (!d.HasBitmap() || dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
  DibBitmap& win = e.draw->window;
  // The window bitmap is made at the display buffer's size on first use; if that fails nothing is
  // drawn.
  if (!win.present && !CreateDib(win, d.Width(), d.Height(), 24)) return;
  // The destination in window pixels; a negative size extends left of (or above) its origin.
  const int64_t x0 = std::max<int64_t>(0, std::min<int64_t>(dx, int64_t{dx} + dw));
  const int64_t x1 = std::min<int64_t>(win.width, std::max<int64_t>(dx, int64_t{dx} + dw));
  const int64_t y0 = std::max<int64_t>(0, std::min<int64_t>(dy, int64_t{dy} + dh));
  const int64_t y1 = std::min<int64_t>(win.height, std::max<int64_t>(dy, int64_t{dy} + dh));
  // The ends are exclusive and clipped to the window; a block wholly off the window returns here.
  if (x0 >= x1 || y0 >= y1) return;
  // Source column of each destination column: the sample under the pixel's centre.
  std::vector<int64_t> columns(static_cast<size_t>(x1 - x0));
  for (int64_t x = x0; x < x1; ++x) {
    // Worked through: dx 0, dw 4, sw 2 gives source columns 0, 0, 1, 1; with dx 10, dw -4, sw 4
    // the window columns 6 to 9 map to 3, 2, 1, 0, mirrored by the negative divisor.
    columns[static_cast<size_t>(x - x0)] = sx + FloorDiv((2 * (x - dx) + 1) * sw, 2 * int64_t{dw});
  }
  for (int64_t y = y0; y < y1; ++y) {
    const int64_t source_y = sy + FloorDiv((2 * (y - dy) + 1) * sh, 2 * int64_t{dh});
    // Source lines or columns outside the display buffer are skipped, leaving those window pixels
    // as they were.
    if (source_y < 0 || source_y >= d.Height()) continue;
    const uint8_t* in = d.bitmap.Row(static_cast<int>(source_y));
    uint8_t* out = win.Row(static_cast<int>(y));
    for (int64_t x = x0; x < x1; ++x) {
      const int64_t source_x = columns[static_cast<size_t>(x - x0)];
      if (source_x < 0 || source_x >= d.Width()) continue;
      std::memcpy(out + x * 3, in + source_x * 3, 3);
    }
  }
  // Only the clipped destination block is reported as changed, with inclusive corners.
  const FrameRect changed{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - 1),
                          static_cast<int>(y1 - 1)};
  FrameView frame;
  frame.pixels = win.bits.data();
  frame.width = win.width;
  frame.height = win.height;
  frame.stride = win.stride;
  frame.changed = std::span<const FrameRect>(&changed, 1);
  e.platform.Present(frame);
}

}  // namespace kv
