// The debug window and the debug log.
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> DebugCommands() { return {}; }

}  // namespace kv
