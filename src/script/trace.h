// The debug window's trace: each dispatched command with its file and line, and each variable
// the readers access, shown in the window and appended to "debuglog.txt" under `debuglog`.
// The callers test e.exec.trace first, so none of this costs anything while the window is shut.
#pragma once

#include <cstdint>
#include <string_view>

namespace kv {

struct Engine;

// `createdebugwindow` (and the "d" key in debug mode): opens the window once.
void OpenDebugWindow(Engine& e);
// Before a command runs: "%d.txt line:%d 命令:%s\r\n> " and the script line.
void TraceCommand(Engine& e);
// A variable access message.
void TraceVariable(Engine& e, std::string_view message);
void TraceNumVar(Engine& e, int n, int32_t value);
void TraceStrVar(Engine& e, int n, std::string_view value);
void TraceAlias(Engine& e, std::string_view name, int32_t value);
void TraceArray(Engine& e, int32_t array, int32_t value);
// Writes the log lines still held back.
void FlushDebugLog(Engine& e);

}  // namespace kv
