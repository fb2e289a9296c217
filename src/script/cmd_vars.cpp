// Assignments, arithmetic, random numbers, trigonometry, limits, aliases and arrays.
#include "host/engine.h"
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> VariableCommands() { return {}; }

}  // namespace kv
