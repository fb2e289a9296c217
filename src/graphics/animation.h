// The animation-cell rule every animated picture follows: sprites, standing pictures and the
// wait cursors.
#pragma once

#include <cstdint>

#include "graphics/picture.h"

namespace kv {

struct Engine;

// One animation step of a picture at `now`; true when its cell changed. After the delay of the
// current cell the cell moves by the step; past the end, loop mode 0 wraps to the first cell,
// 1 stays on the last (no change, frame time kept), 2 turns back; mode 3 never moves.
bool AdvanceCell(SpriteImage& p, uint32_t now);

// Milliseconds from `now` until AdvanceCell would next change the picture's cell (0: due now);
// -1 when it never will (one cell, loop mode 3, or mode 1 resting on its last cell).
int64_t MsUntilNextCell(const SpriteImage& p, uint32_t now);

// The same over every picture the animation tick moves (visible sprites, standing pictures):
// the soonest, or -1 when none animates.
int64_t MsUntilAnimationStep(const Engine& e, uint32_t now);

}  // namespace kv
