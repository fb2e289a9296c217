// Input handling of the main window: clicks, keys, wheel, mouse moves, close, and the pump.
#include "input/message_pump.h"

#include "host/engine.h"
#include "script/trace.h"
#include "sound/media_players.h"
#include "sound/movie_player.h"
#include "sound/sound.h"
#include "sound/sound_state.h"

namespace kv {

namespace {

// In full-screen mode the menu bar comes down while the mouse is this close to the top.
constexpr int kMenuBarZone = 20;

void QueueMenuCommand(Engine& e, int command) { e.req.menu_commands.push_back(command); }

void HandleKeyDown(Engine& e, const InputEvent& ev) {
  if (ev.key == vk::kF10) {
    // F10 opens the menu bar by default; with `getfunction` the button waits take it.
    if (!e.waits.keys.function_keys && e.host.fullscreen && e.host.menu_hidden) AttachMenuBar(e, true);
    return;
  }
  if (ev.key == vk::kReturn && KeyDown(e, vk::kMenu)) {
    // The accelerator: Alt+Enter becomes a menu command, and Enter types no character.
    e.input.swallow_char = true;
    QueueMenuCommand(e, menu::kToggleFullScreen);
  }
}

void HandleKeyUp(Engine& e, const InputEvent& ev) {
  // A backend that sends no character for Alt+Enter must not lose the next Enter to it.
  if (ev.key == vk::kReturn) e.input.swallow_char = false;
  if (ev.key == vk::kF10) return;
  if (ev.key == vk::kMenu && e.host.fullscreen && e.host.menu_hidden) AttachMenuBar(e, true);
}

void HandleChar(Engine& e, const InputEvent& ev) {
  InputState& in = e.input;
  if (e.input.swallow_char) {
    e.input.swallow_char = false;
    if (ev.ch == '\r') return;
  }
  in.skip_mode = false;
  in.last_param = ev.ch;
  if (ev.ch == 'n') QueueMenuCommand(e, menu::kSkip);
  if (ev.ch == ' ' || ev.ch == '\r') in.left_click = true;
  if (ev.ch == 'd' && e.host.debug_mode && e.script.numbered_source) OpenDebugWindow(e);
}

void HandleMouseUp(Engine& e, const InputEvent& ev) {
  InputState& in = e.input;
  if (ev.button == MouseButton::kMiddle) return;
  if (in.skip_mode || in.auto_mode) {
    in.skip_mode = in.auto_mode = false;
    return;
  }
  if (ev.button == MouseButton::kLeft) {
    in.left_click = true;
    // A voice of the "v" short-hand stops on this click.
    if (in.voice_click_stop) StopWave(e);
    in.voice_click_stop = false;
  } else {
    in.right_click = true;
  }
  in.click_x = ev.x;
  in.click_y = ev.y;
}

void HandleMouseMove(Engine& e, const InputEvent& ev) {
  InputState& in = e.input;
  in.last_param = ev.x;
  in.mouse_x = ev.x;
  in.mouse_y = ev.y;
  if (e.host.fullscreen && !e.host.menu_deleted) {
    const bool near_top = ev.y < kMenuBarZone;
    if (near_top == e.host.menu_hidden) AttachMenuBar(e, near_top);
  }
}

}  // namespace

void AttachMenuBar(Engine& e, bool attached) {
  if (e.host.menu_deleted) return;
  e.host.menu_hidden = !attached;
  e.platform.SetMenuBarAttached(attached);
}

bool KeyDown(Engine& e, int vk_code) { return e.platform.IsKeyDown(vk_code); }

bool SkipKeyHeld(Engine& e) { return KeyDown(e, vk::kControl) && (!e.waits.ctrlalt || KeyDown(e, vk::kMenu)); }

void WindowTimerTick(Engine& e) {
  // Frees finished sound channels and follows the music. Looping wave and music files loop
  // in the mix by themselves, without the gap a restart would leave.
  SoundTimerTick(e);
  MediaTimerTick(e);
}

bool WindowTimerHasWork(const Engine& e) {
  // Anything sounding may end, loop, fade or duck while time passes; the tick follows it.
  const SoundState& s = *e.sound;
  if (s.music.playing || MovieShowing(e)) return true;
  for (const ChannelState& ch : s.channels) {
    if (ch.playing) return true;
  }
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    if (s.mixer.IsPlayerActive(static_cast<PlayerSlot>(slot))) return true;
  }
  return false;
}

bool PumpInput(Engine& e, uint32_t pause_ms, InputEvent* handled) {
  if (pause_ms > 0) EngineSleep(e, pause_ms);
  if (e.host.timer_running && e.platform.NowMs() - e.host.last_timer_tick_ms >= kWindowTimerMs) {
    e.host.last_timer_tick_ms = e.platform.NowMs();
    WindowTimerTick(e);
  }
  InputEvent event;
  if (!e.platform.PollEvent(event)) return false;
  HandleInputEvent(e, event);
  if (handled != nullptr) *handled = event;
  return true;
}

void RunMenuCommands(Engine& e) {
  std::deque<int>& queue = e.req.menu_commands;
  // A command may pump again (a dialog) and queue more; each is taken off before it runs.
  while (!queue.empty()) {
    const int command = queue.front();
    queue.pop_front();
    RunMenuCommand(e, command);
  }
}

void RunMenuCommand(Engine& e, int command) {
  if (e.req.run_menu_command != nullptr) e.req.run_menu_command(e, command);
}

bool MessagePump(Engine& e, uint32_t pause_ms, InputEvent* handled) {
  const bool got = PumpInput(e, pause_ms, handled);
  RunMenuCommands(e);
  return got;
}

void PumpPending(Engine& e, int max_events) {
  for (int i = 0; i < max_events && MessagePump(e, 0); ++i) {
  }
}

void HandleInputEvent(Engine& e, const InputEvent& ev) {
  e.input.last_message = static_cast<int>(ev.type);
  switch (ev.type) {
    case InputEventType::kChar: HandleChar(e, ev); break;
    case InputEventType::kMouseDown:
      e.input.click_x = ev.x;
      e.input.click_y = ev.y;
      break;
    case InputEventType::kMouseUp: HandleMouseUp(e, ev); break;
    case InputEventType::kWheel: e.input.last_param = ev.wheel_delta; break;
    case InputEventType::kMouseMove: HandleMouseMove(e, ev); break;
    case InputEventType::kKeyDown: HandleKeyDown(e, ev); break;
    case InputEventType::kKeyUp: HandleKeyUp(e, ev); break;
    case InputEventType::kClose: QueueMenuCommand(e, menu::kCloseBox); break;
    case InputEventType::kMenuCommand: QueueMenuCommand(e, ev.command); break;
  }
}

}  // namespace kv
