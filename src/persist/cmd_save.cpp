// Save files and screenshots.
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> SaveCommands() { return {}; }

}  // namespace kv
