// Transition effects, screen shakes and effect libraries.
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> EffectCommands() { return {}; }

}  // namespace kv
