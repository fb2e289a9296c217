// Cursor files: any bytes as .cur or .ani; whatever is accepted must be self-consistent.
#include <cstddef>
#include <cstdint>

#include "graphics/cursor_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto image = kv::ParseCursorFile({data, size});
  if (!image) return 0;
  // A file the parser accepts must hold at least one frame and at least one step; an empty list of
  // either traps.
  if (image->frames.empty() || image->steps.empty()) __builtin_trap();
  for (const kv::CursorFrame& f : image->frames) {
    // Each side lies in 1..kMaxCursorSide, and the pixels take 4 bytes each, so a 3 by 2 frame
    // must carry exactly 24 bytes.
    if (f.width < 1 || f.height < 1 || f.width > kv::kMaxCursorSide || f.height > kv::kMaxCursorSide) __builtin_trap();
    if (f.rgba.size() != static_cast<size_t>(f.width) * static_cast<size_t>(f.height) * 4) __builtin_trap();
    // The hotspot must fall inside its own frame.
    if (f.hotspot_x < 0 || f.hotspot_x >= f.width || f.hotspot_y < 0 || f.hotspot_y >= f.height) __builtin_trap();
  }
  for (const kv::CursorStep& s : image->steps) {
    // Each step must name a frame that exists.
    if (s.frame < 0 || static_cast<size_t>(s.frame) >= image->frames.size()) __builtin_trap();
  }
  return 0;
}
