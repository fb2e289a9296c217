// The animation-cell rule every animated picture follows: sprites, standing pictures and the
// wait cursors.
#pragma once

#include <cstdint>

#include "graphics/picture.h"

namespace kv {

// One animation step of a picture at `now`; true when its cell changed. After the delay of the
// current cell the cell moves by the step; past the end, loop mode 0 wraps to the first cell,
// 1 stays on the last (no change, frame time kept), 2 turns back; mode 3 never moves.
bool AdvanceCell(SpriteImage& p, uint32_t now);

}  // namespace kv
