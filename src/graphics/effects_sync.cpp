// The effects' part of saving, loading and restarting.
#include <algorithm>

#include "common/save_io.h"
#include "graphics/effect_state.h"

namespace kv {

void Sync(EffectState& fx, EffectsRecord& saved, const SaveIo& io) {
  io.Field(saved.effect_speed, fx.speed);
  if (io.loading()) fx.speed = std::clamp(fx.speed, 0, 2);
}

void ResetEffects(EffectState& fx) { fx.speed = 0; }

}  // namespace kv
