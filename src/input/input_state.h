// Input flags the window procedure records and the waits read.
#pragma once

namespace kv {

// Input flags the window procedure records and the waits read.
struct InputState {
  bool left_click = false;
  bool right_click = false;
  int click_x = 0;
  int click_y = 0;
  int mouse_x = 0;
  int mouse_y = 0;
  int last_message = 0;
  int last_param = 0;
  bool skip_mode = false;
  bool auto_mode = false;
  bool autoclick = false;
  bool voice_click_stop = false;
  bool swallow_char = false;   // the accelerator took the key whose character follows
  bool custom_cursor = false;  // `mousecursor` set a cursor of its own
};

}  // namespace kv
