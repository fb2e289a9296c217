// Reporting a script error where the engine catches it.
#include "host/error_report.h"

#include "host/engine.h"
#include "host/shutdown.h"
#include "persist/save_game.h"
#include "plugin/plugin_host.h"

namespace kv {

void ReportScriptError(Engine& e, const ScriptErrorRaised& err) {
  e.platform.ReleaseInstanceLock();
  e.host.instance_locked = false;
  if (e.modes.errorsave) {
    e.modes.errorsave_requested = true;
    try {
      SaveGame(e, 999);
    } catch (const ScriptErrorRaised&) {
      // The error being reported is the one the player needs to see.
    }
  }
  RunPluginCleanup(e);
  e.platform.ShowMessageBox(err.title, err.report, MessageBoxButtons::kOk, MessageBoxIcon::kError);
}

}  // namespace kv
