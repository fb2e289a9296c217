// Sound channels, the wave player and volumes.
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> SoundCommands() { return {}; }

}  // namespace kv
