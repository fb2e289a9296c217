// The backlog: past pages and their viewer.
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> BacklogCommands() { return {}; }

}  // namespace kv
