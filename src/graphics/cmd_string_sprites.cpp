// String sprites and rendered text pictures.
#include "script/dispatch.h"

namespace kv {

std::span<const CommandEntry> StringSpriteCommands() { return {}; }

}  // namespace kv
