// Global variables, read marks and logs.
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> PersistCommands() { return {}; }

}  // namespace kv
