// Global variables, read marks and logs: the switches.
#include "host/engine.h"
#include "persist/persist_state.h"
#include "script/dispatch.h"
#include "script/reader.h"

namespace kv {

namespace {

void cmd_globalon(Engine& e) { e.persist->globalon = true; }
void cmd_filelog(Engine& e) { e.modes.filelog = true; }
void cmd_labellog(Engine& e) { e.persist->labellog = true; }
void cmd_kidokumode(Engine& e) { e.exec.read_mark_mode = ReadNumber(e) != 0; }

// clang-format off
const CommandEntry kPersistCommands[] = {
    {"filelog",    cmd_filelog},
    {"globalon",   cmd_globalon},
    {"kidokumode", cmd_kidokumode},
    {"labellog",   cmd_labellog},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> PersistCommands() { return kPersistCommands; }

}  // namespace kv
