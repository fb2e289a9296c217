// The window's copy of the game frame: 32-bit pixels in the layout the renderer takes as it is
// (blue, green, red, unused byte), rows top-down, and the one rectangle that holds every change
// the renderer has not been given yet. Kept free of SDL so that it is tested on its own.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kv {

class FrameStaging {
 public:
  void Resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  const uint32_t* pixels() const { return pixels_.data(); }
  // Copies the changed parts of `frame` (all of it when it names none), clipped to the staging
  // size, and grows the pending rectangle over them. A frame of another size is ignored.
  void Take(const FrameView& frame);
  // Whether parts are waiting to be uploaded, and their union (inclusive, lines from the top).
  bool dirty() const { return dirty_; }
  const FrameRect& dirty_rect() const { return dirty_rect_; }
  // Marks everything as waiting (a new texture holds nothing yet).
  void MarkAll();
  void ClearDirty() { dirty_ = false; }

 private:
  void Grow(const FrameRect& r);

  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
  bool dirty_ = false;
  FrameRect dirty_rect_;
};

// Whether an OpenGL renderer string names a rasteriser that draws on the CPU (Mesa's llvmpipe,
// softpipe and swrast): SDL's own software renderer does the same work with less overhead.
bool IsSoftwareRasteriser(std::string_view gl_renderer);

// The display's refresh period in microseconds for a mode's rate in Hz (0 or nonsense: 60 Hz).
int64_t RefreshPeriodUs(int refresh_hz);

}  // namespace kv
