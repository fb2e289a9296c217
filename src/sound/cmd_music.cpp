// Background music: single files, intro-and-loop pairs, fades and ducking.
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> MusicCommands() { return {}; }

}  // namespace kv
