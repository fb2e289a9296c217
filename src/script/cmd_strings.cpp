// String commands: length, slices, conversions, comparison, splitting, tags and dates.
#include "host/engine.h"
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> StringCommands() { return {}; }

}  // namespace kv
