// Buttons and button waits.
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> ButtonCommands() { return {}; }

}  // namespace kv
