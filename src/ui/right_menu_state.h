// State of the right-click handling: what a right click does, the menu's items and looks, and
// the texts of the save and load slot screens.
#pragma once

#include <string>
#include <vector>

#include "common/messages.h"
#include "ui/selection.h"

namespace kv {

class SaveIo;

// What a right click does (`rmenu`, `roff`, `rlookback`, `rgosub`, or the default).
enum RightClickAction : int {
  kRightClickIgnored = -2,
  kRightClickBacklog = -1,
  kRightClickHideWindow = 0,
  kRightClickMenu = 1,
  kRightClickSubroutine = 2,
};

// The actions of the menu's items and of `systemcall`.
namespace menu_action {
constexpr int kLookback = 0;
constexpr int kWindowErase = 1;
constexpr int kLoad = 2;
constexpr int kSave = 3;
constexpr int kReset = 4;
constexpr int kSkip = 5;
constexpr int kSaveDialog = 6;
constexpr int kLoadDialog = 7;
constexpr int kLookback2 = 8;
constexpr int kResetDialog = 9;
constexpr int kEnd = 10;
}  // namespace menu_action

struct RightMenuItem {
  std::string text;  // Shift_JIS
  int action = 0;
};

struct RightMenuState {
  int action = kRightClickHideWindow;  // not changed by a reset
  int enabled = 1;                     // `rmode`; 1 again at every reset
  std::vector<RightMenuItem> items;
  MenuStyle style;      // `menusetwindow`
  bool active = false;  // the handling is running: a second right click meanwhile does nothing
  // `savename`
  std::string save_title{msg::kTextSaveListTitle};
  std::string load_title{msg::kTextLoadListTitle};
  std::string slot_prefix{msg::kTextSlotPrefix};
};

// What a save file holds of the right-click handling.
struct RightMenuRecord {
  int32_t rmode = 1;
};

void Sync(RightMenuState& m, RightMenuRecord& saved, const SaveIo& io);
// A restarted game: the right click works again.
void ResetRightMenu(RightMenuState& m);

}  // namespace kv
