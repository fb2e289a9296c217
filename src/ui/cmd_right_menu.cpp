// The right-click menu, system calls and the save/load screens.
#include <array>
#include <string>
#include <utility>

#include "common/messages.h"
#include "host/engine.h"
#include "input/message_pump.h"
#include "script/dispatch.h"
#include "script/keyword_param.h"
#include "script/reader.h"
#include "script/script_error.h"
#include "ui/right_menu.h"
#include "ui/right_menu_state.h"

namespace kv {

namespace {

// Keywords of the menu's items, and of `systemcall` besides "rmenu" and "automode".
constexpr std::array<std::pair<std::string_view, int>, 9> kMenuKeywords = {{
    {"lookback", menu_action::kLookback},
    {"windowerase", menu_action::kWindowErase},
    {"load", menu_action::kLoad},
    {"save", menu_action::kSave},
    {"reset", menu_action::kReset},
    {"skip", menu_action::kSkip},
    {"lookback2", menu_action::kLookback2},
    {"resetdlg", menu_action::kResetDialog},
    {"end", menu_action::kEnd},
}};

int MenuKeyword(std::string_view word) {
  for (const auto& [name, action] : kMenuKeywords) {
    if (name == word) return action;
  }
  return -1;
}

// rmenu "text", keyword, "text", keyword, ...
void cmd_rmenu(Engine& e) {
  std::vector<RightMenuItem> items;
  for (;;) {
    RightMenuItem item;
    item.text = ReadString(e);
    if (!NextIsComma(e)) ScriptError(e, msg::kTitleError, msg::kMsgRmenuParam);
    ExpectComma(e);
    item.action = MenuKeyword(ReadTableKeyword(e));
    if (item.action < 0) ScriptError(e, msg::kTitleError, msg::kMsgRmenuParam);
    items.push_back(std::move(item));
    if (!NextIsComma(e)) break;
    ExpectComma(e);
  }
  RightMenuState& m = *e.right_menu;
  m.items = std::move(items);
  m.action = kRightClickMenu;
}

void cmd_roff(Engine& e) { e.right_menu->action = kRightClickIgnored; }
void cmd_rlookback(Engine& e) { e.right_menu->action = kRightClickBacklog; }
void cmd_rmode(Engine& e) { e.right_menu->enabled = ReadNumber(e); }

// menusetwindow width, height, x spacing, y spacing, bold, shadow [, #rrggbb]
void cmd_menusetwindow(Engine& e) {
  MenuStyle& s = e.right_menu->style;
  int32_t v[6] = {};
  for (int i = 0; i < 6; ++i) {
    if (i > 0) ExpectComma(e);
    v[i] = ReadNumber(e);
  }
  s.font_w = v[0];
  s.font_h = v[1];
  s.pitch_x = v[0] + v[2];
  s.pitch_y = v[1] + v[3];
  s.bold = v[4];
  s.shadow = v[5];
  if (NextIsComma(e)) {
    const int before = e.script.pos;
    ExpectComma(e);
    if (SkipBlanks(e) == '#') {
      s.tint = static_cast<uint32_t>(ReadColor(e, e.script.pos + 1));
      e.script.pos += 7;
    } else {
      e.script.pos = before;  // not a colour: the comma belongs to what follows
    }
  }
}

void cmd_savename(Engine& e) {
  RightMenuState& m = *e.right_menu;
  std::string save = ReadString(e);
  ExpectComma(e);
  std::string load = ReadString(e);
  ExpectComma(e);
  std::string prefix = ReadString(e);
  m.save_title = std::move(save);
  m.load_title = std::move(load);
  m.slot_prefix = std::move(prefix);
}

void cmd_systemcall(Engine& e) {
  const std::string word = ReadTableKeyword(e);
  if (word == "rmenu") {
    RightClickAction(e, -1, -1, e.script.pos);
  } else if (word == "automode") {
    RunMenuCommand(e, menu::kAutoMode);
  } else if (word == "savedlg" || word == "loaddlg") {
    // The string parameter is there only when a comma follows.
    if (NextIsComma(e)) {
      ExpectComma(e);
      (void)ReadString(e);
    }
    RightClickAction(e, word == "savedlg" ? menu_action::kSaveDialog : menu_action::kLoadDialog, -1, e.script.pos);
  } else {
    const int action = MenuKeyword(word);
    if (action < 0 || action == menu_action::kLookback2 || action == menu_action::kEnd) {
      ScriptError(e, msg::kTitleError, msg::kMsgSystemcallParam);
    }
    RightClickAction(e, action, -1, e.script.pos);
  }
  if (e.req.reset_pending) RestartGame(e);
  e.waits.game_loaded = false;
}

void cmd_reset(Engine& e) {
  RestartGame(e);
  // A restart is real work: it moves the clock as a busy executor does, so that a game that
  // restarts over and over still meets the time limit and the stop signals.
  e.platform.Heartbeat();
  CheckDeadline(e);
  CheckStopSignal(e);
}

// clang-format off
constexpr CommandEntry kRightMenuCommands[] = {
    {"menusetwindow", cmd_menusetwindow},
    {"reset",         cmd_reset},
    {"rlookback",     cmd_rlookback},
    {"rmenu",         cmd_rmenu},
    {"rmode",         cmd_rmode},
    {"roff",          cmd_roff},
    {"savename",      cmd_savename},
    {"systemcall",    cmd_systemcall},
};
// clang-format on

}  // namespace

std::span<const CommandEntry> RightMenuCommands() { return kRightMenuCommands; }

}  // namespace kv
