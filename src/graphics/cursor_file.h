// Windows cursor files: .cur (an icon directory of BMP or PNG images with AND masks and
// hotspots) and animated .ani (a RIFF "ACON" file of such cursors with frame rates and an
// optional frame order). Both become RGBA frames with their hotspots and a list of steps.
// Nothing in a header is trusted: a file that is cut short, lies about sizes or offsets, or
// uses a form this reader does not know gives nullopt.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/cursor_image.h"

namespace kv {

// A .cur file (an .ico is taken too: its hotspot is the image's centre); nullopt when unusable.
std::optional<CursorImage> ParseCurFile(std::span<const uint8_t> file);
// An .ani file; nullopt when unusable.
std::optional<CursorImage> ParseAniFile(std::span<const uint8_t> file);
// Either, told apart by the first bytes.
std::optional<CursorImage> ParseCursorFile(std::span<const uint8_t> file);

}  // namespace kv
