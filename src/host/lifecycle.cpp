// The engine's life: start-up checks, the initialisation cycle, game passes and RestartGame.
#include <algorithm>
#include <exception>
#include <iterator>

#include "common/format.h"
#include "common/messages.h"
#include "graphics/compositor.h"
#include "graphics/effect_state.h"
#include "graphics/effects.h"
#include "host/compat_settings.h"
#include "host/engine.h"
#include "host/error_report.h"
#include "host/main_menu.h"
#include "host/shutdown.h"
#include "persist/global_files.h"
#include "persist/persist_state.h"
#include "plugin/plugin_host.h"
#include "resources/resource_lookup.h"
#include "script/dispatch.h"
#include "script/labels.h"
#include "script/loader.h"
#include "script/script_error.h"
#include "script/trace.h"
#include "sound/media_players.h"
#include "sound/sound.h"
#include "text/text_display.h"
#include "ui/right_menu.h"
#include "ui/waits.h"

namespace kv {

namespace {

// One initialisation cycle: reset, load, scan labels, run the define block, show the window.
void InitialisationCycle(Engine& e) {
  // The define block's leftovers (user commands, text switches, archive settings, variable limits,
  // labels) are cleared before the script is loaded again, so a cycle after `definereset` starts
  // from the same state as the first one.
  e.user_commands.Clear();
  ResetTextSwitches(e.text, e.compat.encoding);
  ResetArchiveSettingsForDefineBlock(e);
  e.vars.ResetLimits();
  e.labels.Clear();
  // The random generator is reseeded from the clock on every cycle, so a `definereset` also starts
  // a new random sequence.
  e.random.state = e.platform.NowMs();
  StopAllSound(e, true);
  LoadEnvironmentFolder(e);
  LoadScript(e);
  InitSceneSurfaces(e);
  LoadGlobals(e);
  e.vars.ClearAliasesAndArrays();
  ResetEffectTable(e);
  // Cleared before the define pass runs, so only a `definereset` met from here on can set it again
  // and end RunEngine's game loop.
  e.req.define_reset = false;
  // Labels are scanned before the define pass, so the define block can already jump to any label
  // in the loaded script.
  ScanLabels(e);
  ExecutorLoop(e, Pass::kDefine);
  ReportProfileOnce(e);
  LoadLogs(e);
  LoadEnvironment(e);
  // Only the first cycle shows the window and pauses 500 ms; cycles after a `definereset` find it
  // already shown.
  if (!e.host.window_shown) {
    e.platform.ShowMainWindow();
    e.host.window_shown = true;
    EngineSleep(e, 500);
  }
  // The window timer starts only once the define block has run and the window is up.
  e.host.timer_running = true;
}

}  // namespace

// Throws EngineStalled, which RunEngine reports as kStalled with the file and line of the current
// script position.
void CheckDeadline(Engine& e) {
  if (e.platform.DeadlineReached()) {
    throw EngineStalled("time limit reached at " + LocateOffset(e, e.script.pos).file_and_line);
  }
}

void CheckStopSignal(Engine& e) {
  const int signal_number = e.platform.StopSignal();
  // A signal is acted on once: after the first, host.stop_signal is non-zero and later calls
  // return at once.
  if (signal_number == 0 || e.host.stop_signal != 0) return;
  // Ends as `end` does: no confirmation, plug-ins finished, then the destroy handling writes
  // the persistent data and stops the sound.
  e.host.stop_signal = signal_number;
  e.input.skip_mode = e.input.auto_mode = e.input.autoclick = false;
  RunPluginCleanup(e);
  DestroyMainWindow(e);
}

// Held drawing is presented only for a real pause, but every call, even with 0 ms, checks the
// deadline and the stop signal, so any sleep can throw out of its caller.
void EngineSleep(Engine& e, uint32_t ms) {
  if (ms > 0) PresentHeld(e);
  e.platform.SleepMs(ms);
  CheckDeadline(e);
  CheckStopSignal(e);
}

// Never returns: it sets quit and throws EngineEnded up to RunEngine; the platform window itself
// goes later, in FinishDestroy.
void DestroyMainWindow(Engine& e) {
  e.req.quit = true;
  throw EngineEnded();
}

// Persistent data is written before the sound shuts down; each flag is cleared after its release,
// so the window and the instance lock are given back at most once.
void FinishDestroy(Engine& e) {
  FlushDebugLog(e);
  StopMediaPlayers(e, false);
  CloseCsvFile(e);
  FlushPersistentData(e);
  ShutdownSound(e);
  if (e.host.fullscreen) e.platform.SetFullScreen(false);
  if (e.host.window_created) e.platform.DestroyMainWindow();
  e.host.window_created = false;
  if (e.host.instance_locked) e.platform.ReleaseInstanceLock();
  e.host.instance_locked = false;
}

void RestartGame(Engine& e) {
  StopAllSoundAtOnce(e);
  CloseCsvFile(e);
  // In archive mode the index is read again before each game pass; a changed archive throws
  // ArchiveChanged, which RunEngine reports as a load error without a script line.
  if (e.archive.mode) BuildArchiveIndex(e);
  e.req.save_point_enabled = true;
  e.req.reset_pending = false;
  // Every subsystem a game changes, in a fixed order.
  ResetPersistForRestart(*e.persist);
  ResetTraps(e.traps);
  ResetScene(e);
  ResetTextWindow(e);
  ResetWaits(e);
  ResetEffects(*e.effects);
  ResetRightMenu(*e.right_menu);
  ResetDialectForRestart(e.dialect);
  e.vars.ClearLocals();
  GotoLabel(e, "start");
  // Depth goes to zero after the jump, so every game pass starts at `start` with an empty call
  // stack.
  e.stack.depth = 0;
}

RunResult RunEngine(Engine& e) {
  RunResult result;
  try {
    ApplyCompatSettings(e);
    // Only the first duplicated command name goes into the message.
    if (const auto& twice = CommandsOf(e).duplicates(); !twice.empty()) {
      result.outcome = EngineOutcome::kStartupRefused;
      result.title = std::string(msg::kTitleStartupError);
      result.message = FormatMessage(msg::kMsgDuplicateCommand, {twice.front()});
      e.platform.ShowMessageBox(result.title, result.message, MessageBoxButtons::kOk, MessageBoxIcon::kError);
      return result;
    }
    if (!e.platform.AcquireInstanceLock(kInstanceLockName)) {
      e.platform.ShowMessageBox(msg::kTitleStartupError, msg::kMsgSecondInstance, MessageBoxButtons::kOk,
                                MessageBoxIcon::kError);
      result.outcome = EngineOutcome::kStartupRefused;
      result.title = std::string(msg::kTitleStartupError);
      result.message = std::string(msg::kMsgSecondInstance);
      return result;
    }
    // From here on the lock is held, so every later exit must release it: the depth refusal below
    // does so itself, the rest through FinishDestroy.
    e.host.instance_locked = true;
    int depth = e.platform.DisplayBitsPerPixel();
    // 1, 4 and 8 bits per pixel are refused; any other depth, 16 included, starts.
    if (depth == 1 || depth == 4 || depth == 8) {
      e.platform.ShowMessageBox(msg::kTitleStartupError, msg::kMsgHighColour, MessageBoxButtons::kOk,
                                MessageBoxIcon::kNone);
      e.platform.ReleaseInstanceLock();
      e.host.instance_locked = false;
      result.outcome = EngineOutcome::kStartupRefused;
      result.title = std::string(msg::kTitleStartupError);
      result.message = std::string(msg::kMsgHighColour);
      return result;
    }
    e.random.state = e.platform.NowMs();
    e.platform.CreateMainWindow(e.host.screen_width, e.host.screen_height);
    e.host.window_created = true;
    // The font menu lists the system's Japanese fonts (before "デフォルト").
    e.host.font_names = e.platform.JapaneseFontFamilies();
    if (e.host.font_names.size() > static_cast<size_t>(menu::kFontItemCount))
      e.host.font_names.resize(menu::kFontItemCount);
    RefreshMenuBar(e);
    // "probe.860" is matched like any script name, without regard to case.
    e.host.debug_mode = e.files.Exists("probe.860");
    ReadConfigFile(e);
    e.req.define_reset = false;
    // Never left normally: the outer loop repeats the initialisation cycle after each
    // `definereset`, the inner one runs a game pass after RestartGame until one is requested; the
    // run ends only by a thrown exception caught below.
    for (;;) {
      InitialisationCycle(e);
      do {
        RestartGame(e);
        EngineSleep(e, 5);
        ExecutorLoop(e, Pass::kGame);
        // A pass that ended because the window is closing turns into EngineEnded here.
        if (e.req.quit) DestroyMainWindow(e);
      } while (!e.req.define_reset);
      e.host.define_reset_cycle = true;
    }
  } catch (const ScriptErrorRaised& err) {
    ReportProfileOnce(e);  // an error in the define block can come before the title
    ReportScriptError(e, err);
    result.outcome = EngineOutcome::kScriptError;
    result.title = err.title;
    result.message = err.message;
    result.report = err.report;
  } catch (const EngineEnded&) {
    result.outcome = EngineOutcome::kEnded;
    result.signal = e.host.stop_signal;
  } catch (const EngineStalled& stall) {
    result.outcome = EngineOutcome::kStalled;
    result.where = stall.reason;
  } catch (const ArchiveChanged& changed) {
    // Outside a statement (the archive index read at the start of a game): no line to show.
    result.outcome = EngineOutcome::kScriptError;
    result.title = std::string(msg::kTitleLoadError);
    result.message = FormatMessage(msg::kMsgCannotOpenFile, {changed.name});
    result.report = result.message;
  } catch (const ScriptedAnswerRejected& rejected) {
    result.outcome = EngineOutcome::kStalled;
    result.where = rejected.reason + " at " + LocateOffset(e, e.script.pos).file_and_line;
  } catch (const InputExhausted&) {
    result.outcome = EngineOutcome::kStalled;
    result.where = "message box at " + LocateOffset(e, e.script.pos).file_and_line;
  }
  // Runs after each caught outcome; startup refusals returned earlier and never reach it.
  FinishDestroy(e);
  return result;
}

}  // namespace kv
