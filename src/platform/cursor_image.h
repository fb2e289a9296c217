// A cursor as the engine hands it to the platform: RGBA frames with their hotspots, and the
// steps of an animation.
#pragma once

#include <cstdint>
#include <vector>

namespace kv {

struct CursorFrame {
  int width = 0;
  int height = 0;
  int hotspot_x = 0;
  int hotspot_y = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, rows top-down, straight alpha
};

struct CursorStep {
  int frame = 0;  // index into CursorImage::frames
  uint32_t duration_ms = 0;
};

struct CursorImage {
  std::vector<CursorFrame> frames;
  std::vector<CursorStep> steps;  // one step of duration 0 for a still cursor
  bool animated() const { return steps.size() > 1; }
};

// Largest width or height of a cursor image accepted (the directory's own limit).
constexpr int kMaxCursorSide = 256;

}  // namespace kv
