// Windows cursor files: .cur (an icon directory of BMP or PNG images with AND masks and
// hotspots) and animated .ani (a RIFF "ACON" file of such cursors with frame rates and an
// optional frame order). Both become RGBA frames with their hotspots and a list of steps.
// Nothing in a header is trusted: a file that is cut short, lies about sizes or offsets, or
// uses a form this reader does not know gives nullopt.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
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

// A .cur file (an .ico is taken too: its hotspot is the image's centre); nullopt when unusable.
std::optional<CursorImage> ParseCurFile(std::span<const uint8_t> file);
// An .ani file; nullopt when unusable.
std::optional<CursorImage> ParseAniFile(std::span<const uint8_t> file);
// Either, told apart by the first bytes.
std::optional<CursorImage> ParseCursorFile(std::span<const uint8_t> file);

}  // namespace kv
