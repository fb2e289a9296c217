// The right-click menu, system calls and the save/load screens.
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> RightMenuCommands() { return {}; }

}  // namespace kv
