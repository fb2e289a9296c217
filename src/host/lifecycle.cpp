// The engine's life: start-up checks, the initialisation cycle, game passes and RestartGame.
#include <algorithm>
#include <exception>
#include <iterator>

#include "archive/archive.h"
#include "common/messages.h"
#include "graphics/compositor.h"
#include "host/engine.h"
#include "host/shutdown.h"
#include "host/window_proc.h"
#include "input/waits.h"
#include "script/labels.h"
#include "script/loader.h"
#include "script/script_error.h"
#include "text/right_menu.h"
#include "text/text_display.h"

namespace kv {

namespace {

constexpr std::string_view kInstanceLockName = "MutexDesu2";

void ResetTextSwitches(TextWindow& t) {
  const TextWindow defaults;
  t.textgosub_on = false;
  t.textgosub_label.clear();
  t.pretextgosub_on = false;
  t.pretextgosub_label.clear();
  t.zenkakko = false;
  t.linepage = false;
  t.linepage2 = false;
  t.click_lines = 0;
  t.click_chars.clear();
  t.link_colour = defaults.link_colour;
  t.link_active_colour = defaults.link_active_colour;
  std::copy(std::begin(defaults.menu_speeds), std::end(defaults.menu_speeds), t.menu_speeds);
  t.sprite_font = defaults.sprite_font;
}

// One initialisation cycle: reset, load, scan labels, run the define block, show the window.
void InitialisationCycle(Engine& e) {
  e.user_commands.Clear();
  ResetTextSwitches(e.text);
  ResetArchiveSettingsForDefineBlock(e);
  e.vars.ResetLimits();
  e.labels.Clear();
  e.host.rand_state = e.platform.NowMs();
  LoadScript(e);
  InitSceneSurfaces(e);
  e.vars.ClearLocals();
  // Global variables are cleared here; reading them back from "gloval.sav" comes with the
  // persistent data.
  e.vars.ClearGlobals();
  e.vars.ClearAliasesAndArrays();
  e.req.define_reset = false;
  ScanLabels(e);
  ExecutorLoop(e, Pass::kDefine);
  if (!e.host.window_shown) {
    e.platform.ShowMainWindow();
    e.host.window_shown = true;
    EngineSleep(e, 500);
  }
  e.host.timer_running = true;
}

}  // namespace

void CheckDeadline(Engine& e) {
  if (e.platform.DeadlineReached()) {
    throw EngineStalled("time limit reached at " + LocateOffset(e, e.script.pos).file_and_line);
  }
}

void EngineSleep(Engine& e, uint32_t ms) {
  e.platform.SleepMs(ms);
  CheckDeadline(e);
}

void RunPluginCleanup(Engine&) {}

void DestroyMainWindow(Engine& e) {
  e.req.quit = true;
  throw EngineEnded();
}

void FinishDestroy(Engine& e) {
  CloseCsvFile(e);
  if (e.host.fullscreen) e.platform.SetFullScreen(false);
  if (e.host.window_created) e.platform.DestroyMainWindow();
  e.host.window_created = false;
  if (e.host.instance_locked) e.platform.ReleaseInstanceLock();
  e.host.instance_locked = false;
}

void RestartGame(Engine& e) {
  CloseCsvFile(e);
  if (e.archive.mode) BuildArchiveIndex(e);
  e.req.save_point_enabled = true;
  e.req.reset_pending = false;
  e.traps.click_label.clear();
  e.traps.timer_label.clear();
  ResetSceneForRestart(e);
  ResetTextWindowForRestart(e);
  ResetWaitsForRestart(e);
  ResetRightMenuForRestart(e);
  e.vars.ClearLocals();
  GotoLabel(e, "start");
  e.stack.depth = 0;
}

RunResult RunEngine(Engine& e) {
  RunResult result;
  try {
    if (!e.platform.AcquireInstanceLock(kInstanceLockName)) {
      e.platform.ShowMessageBox(msg::kTitleStartupError, msg::kMsgSecondInstance, MessageBoxButtons::kOk,
                                MessageBoxIcon::kError);
      result.outcome = EngineOutcome::kStartupRefused;
      result.title = std::string(msg::kTitleStartupError);
      result.message = std::string(msg::kMsgSecondInstance);
      return result;
    }
    e.host.instance_locked = true;
    int depth = e.platform.DisplayBitsPerPixel();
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
    e.host.rand_state = e.platform.NowMs();
    e.platform.CreateMainWindow(e.host.screen_width, e.host.screen_height);
    e.host.window_created = true;
    RefreshMenuBar(e);
    e.host.debug_mode = e.files.Exists("probe.860");
    e.req.define_reset = false;
    for (;;) {
      InitialisationCycle(e);
      do {
        RestartGame(e);
        EngineSleep(e, 5);
        ExecutorLoop(e, Pass::kGame);
        if (e.req.quit) DestroyMainWindow(e);
      } while (!e.req.define_reset);
      e.host.define_reset_cycle = true;
    }
  } catch (const ScriptErrorRaised& err) {
    result.outcome = EngineOutcome::kScriptError;
    result.title = err.title;
    result.message = err.message;
    result.report = err.report;
  } catch (const EngineEnded&) {
    result.outcome = EngineOutcome::kEnded;
  } catch (const EngineStalled& stall) {
    result.outcome = EngineOutcome::kStalled;
    result.where = stall.reason;
  } catch (const InputExhausted&) {
    result.outcome = EngineOutcome::kStalled;
    result.where = "message box at " + LocateOffset(e, e.script.pos).file_and_line;
  }
  FinishDestroy(e);
  return result;
}

}  // namespace kv
