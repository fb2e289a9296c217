// Offscreen drawing and picture tools.
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> DrawCommands() { return {}; }

}  // namespace kv
