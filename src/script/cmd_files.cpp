// File utilities: reading, testing, creating and removing files, registry and INI values.
#include "host/engine.h"
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> FileCommands() { return {}; }

}  // namespace kv
