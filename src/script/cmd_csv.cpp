// CSV files, plain or scrambled.
#include "host/engine.h"
#include "script/dispatch.h"

namespace kv {

void CloseCsvFile(Engine&) {}

std::span<const CommandEntry> CsvCommands() { return {}; }

}  // namespace kv
