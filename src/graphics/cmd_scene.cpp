// Scene commands.
#include "host/engine.h"
#include "script/dispatch.h"

namespace kv {

namespace {
constexpr CommandEntry kSceneCommands[] = {{"print", nullptr}};
}  // namespace

std::span<const CommandEntry> SceneCommands() { return std::span<const CommandEntry>(kSceneCommands, 0); }

}  // namespace kv
