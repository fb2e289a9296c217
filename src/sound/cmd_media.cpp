// MIDI and CD music, and movies.
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> MediaCommands() { return {}; }

}  // namespace kv
