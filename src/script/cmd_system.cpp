// Message boxes and starting other programs.
#include "host/engine.h"
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> SystemCommands() { return {}; }

}  // namespace kv
