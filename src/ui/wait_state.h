// State of the waits: automatic clicks and auto mode, the script timer, the two wait cursors,
// the skip key and the key-report switches of the button waits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/picture.h"
#include "graphics/saved_area.h"

namespace kv {

struct Engine;
class SaveIo;

// A wait cursor: the picture shown at `@` (slot 0) or `\` (slot 1) while the click wait runs.
struct WaitCursor {
  SpriteImage image;  // cells and loop mode come from the picture's tags
  int offset_x = 0;
  int offset_y = 0;
  bool relative = true;  // the offset is added to the text pen's position
};

// Further input the button waits report, switched on by the key commands.
struct KeyReportSwitches {
  bool wheel = false;          // usewheel
  bool escape_space = false;   // useescspc
  bool page_up = false;        // getpageup
  bool page = false;           // getpage: Page Up and Page Down
  bool insert = false;         // getinsert
  bool zxc = false;            // getzxc
  bool cursor_keys = false;    // getcursor
  bool function_keys = false;  // getfunction (also keeps F10 away from the menu bar)
  bool tab = false;            // gettab
  bool enter = false;          // getenter
  bool skip_change = false;    // getskipoff
};

struct WaitState {
  int32_t autoclick_ms = 0;                           // `autoclick`; InputState::autoclick says whether it is on
  int32_t auto_time = 1000;                           // `automode_time`; negative: per character of the last line
  int32_t auto_dialog_low = 0, auto_dialog_high = 0;  // `automode_time2`: the speed dialog's slider
  uint32_t timer_base_ms = 0;                         // `resettimer`
  bool ctrlalt = false;                               // the skip key is Ctrl+Alt
  KeyReportSwitches keys;

  std::array<WaitCursor, 2> cursors;  // 0 click cursor, 1 page cursor
  // What the running click wait shows and where; the background under it, one pixel wider and
  // higher than a cell, is kept to put back.
  int cursor_kind = 0;  // 0 none, 1 click cursor, 2 page cursor
  int cursor_x = 0, cursor_y = 0;
  SavedArea cursor_background;

  bool right_clicks_ignored = false;     // during `click` and `clickpos`
  bool menu_subroutine_entered = false;  // the right-click routine was called from a wait
  bool game_loaded = false;              // a game was loaded during a wait
};

// What a save file holds of the wait cursors.
struct WaitCursorRecord {
  std::string click_cursor, page_cursor;  // empty: the default cursor
  int32_t click_relative = 1, page_relative = 1;
  int32_t click_x = 0, page_x = 0, click_y = 0, page_y = 0;
};

void Sync(WaitState& w, WaitCursorRecord& saved, const SaveIo& io);
// After a load: both cursor pictures loaded again.
void RebuildWaitsAfterLoad(Engine& e, const WaitCursorRecord& saved);
// A restarted game: skip and auto mode off, the default cursors at the pen.
void ResetWaits(Engine& e);

}  // namespace kv
