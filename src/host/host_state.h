// State of the engine host: the window, the menu bar, life-cycle requests and start-up switches.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace kv {

struct Engine;

// Requests and life-cycle flags polled by the executor.
struct Requests {
  bool quit = false;                // QuitRequested: the window is being closed
  bool menu_reset = false;          // MenuResetRequest: the menu's reset item was confirmed
  bool reset_pending = false;       // ResetPending: a selection or the right-click menu reset
  bool define_reset = false;        // DefineResetRequested: `definereset` ran
  bool define_done = false;         // DefineDone: `game` ran
  bool save_point_enabled = false;  // SavePointEnabled
  // Menu commands (and the close box) the message pump met. The pump hands them to
  // `run_menu_command`, which the host sets when the engine is made, once the event is handled.
  std::deque<int> menu_commands;
  void (*run_menu_command)(Engine&, int) = nullptr;
};

struct HostState {
  int screen_width = 640;
  int screen_height = 480;
  bool debug_mode = false;  // "probe.860" was present at start
  bool window_created = false;
  bool window_shown = false;
  bool profile_reported = false;  // the transcript has had its `profile` event
  bool fullscreen = false;
  bool instance_locked = false;
  int stop_signal = 0;              // the stop signal that is ending the engine (0: none)
  bool timer_running = false;       // the 30 ms window timer
  bool define_reset_cycle = false;  // the current initialisation cycle follows a definereset
  // Menu bar and display switching.
  bool menu_hidden = false;             // detached in full-screen mode
  bool menu_deleted = false;            // the script removed the menu bar
  bool switching_display = false;       // display-change notices are ignored meanwhile
  int font_item = 40004;                // the checked item of the font menu (0 ... 179, or 40004)
  std::vector<std::string> font_names;  // the font menu's fonts, before "デフォルト"
  bool automode_menu = false;           // `automode`: the auto-mode items stay in the menu
  bool menu_trimmed = false;            // `game` took the auto-mode items out
  bool sound_on = true;
  bool cd_on = true;
  bool read_skip = true;  // skip mode stops at unread text (when read marks exist)
  uint32_t last_timer_tick_ms = 0;
  std::string menu_shown;  // the menu bar last handed to the platform, in a comparable form
};

}  // namespace kv
