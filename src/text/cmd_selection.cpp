// Selections and the custom-selection hand-over.
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> SelectionCommands() { return {}; }

}  // namespace kv
