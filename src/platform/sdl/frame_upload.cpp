/*
 * Holds the window's copy of the game frame and the one rectangle of it the renderer still has to
 * be given. Resize allocates opaque black pixels and marks everything pending. Take converts the
 * changed bottom-up three-byte rows of a same-sized frame into top-down 32-bit words and widens
 * the inclusive pending rectangle over them. The caller uploads dirty_rect(), then calls
 * ClearDirty, or MarkAll when it makes a new texture. The two free functions help choose the
 * renderer and pace frames.
 */
#include "platform/sdl/frame_upload.h"

#include <algorithm>
#include <array>
#include <span>

namespace kv {

void FrameStaging::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // Every pixel starts opaque black.
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0xFF000000u);
  MarkAll();
}

void FrameStaging::MarkAll() {
  dirty_ = width_ > 0 && height_ > 0;
  // A zero-sized staging area is never dirty.
  dirty_rect_ = {0, 0, width_ - 1, height_ - 1};
}

// The first rectangle after a clear replaces the pending one; later ones widen it to their union.
void FrameStaging::Grow(const FrameRect& r) {
  if (!dirty_) {
    dirty_rect_ = r;
    dirty_ = true;
    return;
  }
  dirty_rect_ = {std::min(dirty_rect_.left, r.left), std::min(dirty_rect_.top, r.top),
                 std::max(dirty_rect_.right, r.right), std::max(dirty_rect_.bottom, r.bottom)};
}

void FrameStaging::Take(const FrameView& frame) {
  if (frame.width != width_ || frame.height != height_ || frame.pixels == nullptr) return;
  const FrameRect all{0, 0, width_ - 1, height_ - 1};
  for (const FrameRect& part : frame.changed.empty() ? std::span<const FrameRect>(&all, 1) : frame.changed) {
    const FrameRect r{std::max(part.left, 0), std::max(part.top, 0), std::min(part.right, width_ - 1),
                      std::min(part.bottom, height_ - 1)};
    // Parts lying wholly outside the staging area are skipped.
    if (r.left > r.right || r.top > r.bottom) continue;
    for (int line = r.top; line <= r.bottom; ++line) {
      // The frame's rows run bottom-up; three bytes become one word, the top byte opaque.
      const uint8_t* from = frame.pixels + static_cast<size_t>(frame.stride) * static_cast<size_t>(height_ - 1 - line) +
                            static_cast<size_t>(r.left) * 3;
      uint32_t* to = pixels_.data() + static_cast<size_t>(width_) * static_cast<size_t>(line) + r.left;
      for (int x = r.left; x <= r.right; ++x, from += 3) {
        *to++ = 0xFF000000u | uint32_t{from[0]} | (uint32_t{from[1]} << 8) | (uint32_t{from[2]} << 16);
      }
    }
    Grow(r);
  }
}

bool IsSoftwareRasteriser(std::string_view gl_renderer) {
  // Any of these appearing anywhere in the string, with the same case, counts.
  static constexpr std::array<std::string_view, 4> kNames = {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"};
  return std::any_of(kNames.begin(), kNames.end(),
                     [&](std::string_view n) { return gl_renderer.find(n) != std::string_view::npos; });
}

int64_t RefreshPeriodUs(int refresh_hz) {
  // Rates outside what displays run at are a driver that does not know (Xvfb says 0).
  if (refresh_hz < 20 || refresh_hz > 500) refresh_hz = 60;
  // Rounded division: 60 Hz gives (1000000 + 30) / 60 = 16667, and 144 Hz gives 6944.
  return (int64_t{1000000} + refresh_hz / 2) / refresh_hz;
}

}  // namespace kv
