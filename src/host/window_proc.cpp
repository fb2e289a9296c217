// Input handling of the main window: clicks, keys, wheel, close and menu commands.
#include "host/window_proc.h"

#include "common/messages.h"
#include "host/engine.h"
#include "host/shutdown.h"

namespace kv {

// Handles at most one event per call and returns false when none is waiting; the pause runs before
// polling and can throw through EngineSleep.
bool MessagePump(Engine& e, uint32_t pause_ms) {
  if (pause_ms > 0) EngineSleep(e, pause_ms);
  InputEvent event;
  if (!e.platform.PollEvent(event)) return false;
  HandleInputEvent(e, event);
  return true;
}

// On Yes, plug-ins are cleaned up and skip, auto and autoclick turned off before DestroyMainWindow
// throws, so the call returns only on No.
void RequestClose(Engine& e) {
  e.host.timer_running = false;
  MessageBoxAnswer answer = e.platform.ShowMessageBox(msg::kTitleCloseConfirm, msg::kMsgCloseConfirm,
                                                      MessageBoxButtons::kYesNo, MessageBoxIcon::kQuestion);
  if (answer != MessageBoxAnswer::kYes) {
    e.host.timer_running = true;
    return;
  }
  e.req.quit = true;
  RunPluginCleanup(e);
  e.input.skip_mode = e.input.auto_mode = e.input.autoclick = false;
  DestroyMainWindow(e);
}

namespace {

// Only End and Reset are acted on; a confirmed reset just sets req.menu_reset for the executor to
// poll.
void HandleMenuCommand(Engine& e, int command) {
  switch (command) {
    case menu::kEnd: RequestClose(e); break;
    case menu::kReset:
      if (e.platform.ShowMessageBox(msg::kTitleResetConfirm, msg::kMsgResetConfirm, MessageBoxButtons::kYesNo,
                                    MessageBoxIcon::kQuestion) == MessageBoxAnswer::kYes) {
        e.req.menu_reset = true;
      }
      break;
    default: break;  // the remaining menu items arrive with the menu bar
  }
}

}  // namespace

void HandleInputEvent(Engine& e, const InputEvent& ev) {
  InputState& in = e.input;
  // Every event records its type, even those otherwise ignored.
  in.last_message = static_cast<int>(ev.type);
  switch (ev.type) {
    case InputEventType::kChar:
      in.skip_mode = false;
      in.last_param = ev.ch;
      // Any character ends skip mode; space and Enter also count as a left click.
      if (ev.ch == ' ' || ev.ch == '\r') in.left_click = true;
      break;
    case InputEventType::kMouseDown:
      in.click_x = ev.x;
      in.click_y = ev.y;
      break;
    case InputEventType::kMouseUp:
      if (ev.button == MouseButton::kMiddle) break;
      // In skip or auto mode a release only ends that mode: it neither counts as a click nor
      // records its position.
      if (in.skip_mode || in.auto_mode) {
        in.skip_mode = in.auto_mode = false;
        break;
      }
      if (ev.button == MouseButton::kLeft) {
        in.left_click = true;
        in.voice_click_stop = false;
      } else {
        in.right_click = true;
      }
      in.click_x = ev.x;
      in.click_y = ev.y;
      break;
    case InputEventType::kWheel: in.last_param = ev.wheel_delta; break;
    case InputEventType::kMouseMove:
      in.last_param = ev.x;
      in.mouse_x = ev.x;
      in.mouse_y = ev.y;
      break;
    case InputEventType::kKeyDown:
    case InputEventType::kKeyUp: break;
    case InputEventType::kClose: RequestClose(e); break;
    case InputEventType::kMenuCommand: HandleMenuCommand(e, ev.command); break;
  }
}

}  // namespace kv
