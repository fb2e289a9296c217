// General and layer plug-ins.
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> PluginCommands() { return {}; }

}  // namespace kv
