// Input dialogs and the script's own menu bar.
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> DialogCommands() { return {}; }

}  // namespace kv
