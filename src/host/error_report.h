// What happens when a script error reaches the top of the engine: the error only unwinds; the
// instance lock is let go, the game is saved to slot 999 when `errorsave` asked for it, the
// plug-ins clean up and the player sees the report.
#pragma once

#include "script/script_error.h"

namespace kv {

struct Engine;

void ReportScriptError(Engine& e, const ScriptErrorRaised& err);

}  // namespace kv
