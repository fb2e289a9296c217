// When the next animation cell is due, so that a wait can sleep until then.
#include "graphics/animation.h"

#include <algorithm>

#include "host/engine.h"

namespace kv {

int64_t MsUntilNextCell(const SpriteImage& p, uint32_t now) {
  if (p.cell_count <= 1 || p.loop_mode == 3) return -1;
  // Mode 1 stops on the last cell without taking a new frame time: nothing is due any more.
  const int64_t next = int64_t{p.cell} + p.step;
  if (p.loop_mode == 1 && (next < 0 || next >= p.cell_count)) return -1;
  int64_t delay = p.cell_delay;
  if (p.cell_delay == -1) {
    delay = p.cell >= 0 && static_cast<size_t>(p.cell) < p.cell_delays.size()
                ? p.cell_delays[static_cast<size_t>(p.cell)]
                : 0;
  }
  // AdvanceCell moves once more than `delay` milliseconds have passed.
  const int64_t passed = static_cast<int64_t>(static_cast<uint32_t>(now - p.frame_time));
  return std::max<int64_t>(delay + 1 - passed, 0);
}

int64_t MsUntilAnimationStep(const Engine& e, uint32_t now) {
  int64_t soonest = -1;
  auto take = [&](const SpriteImage& p) {
    const int64_t due = MsUntilNextCell(p, now);
    if (due >= 0 && (soonest < 0 || due < soonest)) soonest = due;
  };
  // The same pictures AnimationTick looks at; layers keep timers of their own.
  for (const SpriteSlot& slot : e.scene.sprites) {
    if (!slot.name.empty() && slot.visible != 0 && slot.name[0] != '*') take(slot.image);
  }
  for (const StandingPicture& p : e.scene.standing) {
    if (!p.name.empty()) take(p.image);
  }
  return soonest;
}

}  // namespace kv
