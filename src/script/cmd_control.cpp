// Control-flow commands.
#include "host/engine.h"
#include "host/shutdown.h"
#include "script/dispatch.h"

namespace kv {

namespace {

void cmd_end(Engine& e) {
  RunPluginCleanup(e);
  DestroyMainWindow(e);
}

// clang-format off
constexpr CommandEntry kControlCommands[] = {
    {"end", cmd_end},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> ControlCommands() { return kControlCommands; }

}  // namespace kv
