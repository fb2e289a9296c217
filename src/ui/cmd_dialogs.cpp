// Input dialogs, the in-window text field, the script's own menu bar and getwindowsize.
#include <cctype>

#include "common/format.h"
#include "common/messages.h"
#include "common/sjis.h"
#include "host/engine.h"
#include "host/main_menu.h"
#include "input/message_pump.h"
#include "script/dispatch.h"
#include "script/keyword_param.h"
#include "script/reader.h"
#include "script/script_error.h"
#include "ui/dialog_messages.h"
#include "ui/dialog_state.h"
#include "ui/dialogs.h"
#include "ui/waits.h"

namespace kv {

namespace {

// Names `insertmenu` knows, with the menu command each item sends.
struct MenuName {
  // Implements the input dialogs, the in-window text field, getwindowsize and the script-built
  // menu bar. The input commands parse their parameters into an InputDialogRequest and write
  // RunInputDialog's text into a string variable; inputnum instead converts the text with
  // DecimalWrapping and stores it in a numeric variable. The menu commands edit DialogState.
  // resetmenu switches to a custom bar, which insertmenu and killmenu then change, and each of the
  // three calls RefreshMenuBar after its change. The menu_ commands run one menu command between
  // two rounds of message pumping through PostMenuCommand.
  std::string_view name;
  int command;
};
// clang-format off
constexpr MenuName kMenuNames[] = {
    {"reset", menu::kReset},           {"end", menu::kEnd},               {"full", menu::kFullScreen},
    {"window", menu::kWindowed},       {"version", menu::kVersion},       {"skip", menu::kSkip},
    {"auto", menu::kAutoMode},         {"cddrive", menu::kCdDrive},       {"dwavevolume", menu::kVolumeDialog},
    {"waveon", menu::kSoundOn},        {"waveoff", menu::kSoundOff},      {"cdon", menu::kCdOn},
    {"cdoff", menu::kCdOff},           {"textslow", menu::kSpeedSlow},    {"textmiddle", menu::kSpeedNormal},
    {"textfast", menu::kSpeedFast},    {"clickdef", menu::kClickDefault}, {"clickpage", menu::kClickPage},
    {"kidokuon", menu::kReadSkipOn},   {"kidokuoff", menu::kReadSkipOff}, {"textspeed", menu::kTextSpeedDialog},
    {"autospeed", menu::kAutoSpeedDialog},
};
// clang-format on

std::string ReadOptionalNumberAfterComma(Engine& e, int32_t& out) {
  // A non-empty result means no comma followed and out was left as it was. An empty result means a
  // number was read into out.
  if (!NextIsComma(e)) return "no";
  ExpectComma(e);
  out = ReadNumber(e);
  return {};
}

// A decimal number as the input dialog accepted it ("-" and digits), wrapping like the
// engine's numbers.
int32_t DecimalWrapping(std::string_view text) {
  uint32_t v = 0;
  // A leading '-' is skipped here and applied at the end as an unsigned negation. The loop assumes
  // only digits follow.
  size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  for (; i < text.size(); ++i) v = v * 10 + static_cast<uint32_t>(text[i] - '0');
  // Arithmetic is unsigned, so overflow wraps modulo 2^32. For example, "-12" gives v = 12 and
  // then 0u - 12, which reads back as -12, and "4294967297" wraps to 1.
  return static_cast<int32_t>(!text.empty() && text[0] == '-' ? 0u - v : v);
}

// The optional size of the input dialog: dialog width and height, edit width and height.
void ReadInputSize(Engine& e, InputDialogRequest& request) {
  int32_t values[4] = {0, 0, 0, 0};
  for (int32_t& v : values) {
    // The size is all or nothing. If the comma before any of the four numbers is missing, the loop
    // returns and the request keeps its defaults, discarding any values already read.
    if (!ReadOptionalNumberAfterComma(e, v).empty()) return;
  }
  request.width_pt = values[0];
  request.height_pt = values[1];
  request.edit_width_pt = values[2];
  request.edit_height_pt = values[3];
}

void cmd_input(Engine& e) {
  const int v = ReadStrVarParam(e, FormatMessage(msg::kMsgFirstParamIsStrVar, {std::string_view("input")}));
  InputDialogRequest request;
  ExpectComma(e);
  request.message = ReadString(e);
  ExpectComma(e);
  request.initial = ReadString(e);
  ExpectComma(e);
  request.max_bytes = ReadNumber(e);
  ExpectComma(e);
  request.fullwidth = ReadNumber(e) != 0;
  ReadInputSize(e, request);
  // The clamp runs after the optional size is read, so a negative byte limit from the script
  // becomes 0.
  request.max_bytes = std::max(request.max_bytes, 0);
  e.vars.str[static_cast<size_t>(v)] = RunInputDialog(e, request);
}

void cmd_inputstr(Engine& e) {
  const int v = ReadStrVarParam(e, FormatMessage(msg::kMsgFirstParamIsStrVar, {std::string_view("inputstr")}));
  InputDialogRequest request;
  ExpectComma(e);
  request.message = ReadString(e);
  ExpectComma(e);
  // inputstr has no initial-text parameter; its order is message, byte limit, then the full-width
  // flag.
  request.max_bytes = std::max(ReadNumber(e), 0);
  ExpectComma(e);
  request.fullwidth = ReadNumber(e) != 0;
  ReadInputSize(e, request);
  e.vars.str[static_cast<size_t>(v)] = RunInputDialog(e, request);
}

void cmd_inputnum(Engine& e) {
  const int v = ReadNumVarParam(e, FormatMessage(msg::kMsgFirstParamIsNumVar, {std::string_view("inputnum")}));
  InputDialogRequest request;
  ExpectComma(e);
  request.message = ReadString(e);
  request.max_bytes = -1;
  ReadInputSize(e, request);
  VarTarget target;
  target.kind = VarTarget::Kind::kNum;
  target.index = v;
  StoreNumber(e, target, DecimalWrapping(RunInputDialog(e, request)));
}

void cmd_textfield(Engine& e) {
  const VarTarget target = ReadVarTarget(e);
  // Only a string variable can hold the field's text; numeric and array targets are rejected.
  if (target.kind != VarTarget::Kind::kStr) ScriptError(e, msg::kTitleError, dlgmsg::kMsgTextFieldNeedsStrVar);
  int32_t p[7];
  for (int32_t& v : p) {
    ExpectComma(e);
    v = ReadNumber(e);
  }
  std::string& var = e.vars.str[static_cast<size_t>(target.index)];
  // The seven numbers are a rectangle (p[0]..p[3]), two further values passed to OpenTextField,
  // and the full-width flag in p[6].
  const bool fullwidth = p[6] != 0;
  // The result is 0 unless the field is left with Tab, which sets it to 1.
  e.ret.number = 0;
  e.platform.OpenTextField({p[0], p[1], p[2], p[3]}, var, p[4], p[5]);
  std::string text = var;
  // Edits go into a local copy, and the variable is written only when a key is accepted. A quit
  // request therefore leaves the variable unchanged.
  for (;;) {
    TextFieldKey key = TextFieldKey::kNone;
    try {
      key = e.platform.PollTextField(text);
    } catch (const InputExhausted&) {
      // Running out of scripted input here is reported as a stall naming the script file and line
      // of the command.
      throw EngineStalled("text field at " + LocateOffset(e, e.script.pos).file_and_line);
    }
    // With no key pressed, the loop pumps messages and sleeps 1 ms between polls, and it ends only
    // on a quit request.
    if (key == TextFieldKey::kNone) {
      MessagePump(e, 2);
      EngineSleep(e, 1);
      if (e.req.quit) break;
      continue;
    }
    // Escape on non-empty text only clears the field. Escape on an empty field falls through and
    // is accepted like any other ending key, storing an empty string.
    if (key == TextFieldKey::kEscape && !text.empty()) {
      text.clear();
      e.platform.SetTextFieldText(text);
      continue;
    }
    if (key == TextFieldKey::kTab) e.ret.number = 1;
    // In full-width mode, a non-empty CheckInputText result for non-empty text shows an error and
    // keeps the field open. Empty text always passes.
    if (fullwidth && !CheckInputText(text, static_cast<int>(text.size()) + 1, true).empty() && !text.empty()) {
      e.platform.ShowMessageBox(dlgmsg::kTitleTextInput, dlgmsg::kMsgAllFullWidth, MessageBoxButtons::kOk,
                                MessageBoxIcon::kError);
      continue;
    }
    var = text;
    break;
  }
  e.platform.CloseTextField();
}

void cmd_getwindowsize(Engine& e) {
  const int w = ReadNumVarParam(e, FormatMessage(msg::kMsgFirstParamIsNumVar, {std::string_view("getwindowsize")}));
  ExpectComma(e);
  const int h = ReadNumVarParam(e, FormatMessage(msg::kMsgSecondParamIsNumVar, {std::string_view("getwindowsize")}));
  VarTarget t;
  t.kind = VarTarget::Kind::kNum;
  t.index = w;
  // Both values come from e.host's stored screen size, not from a query made at this point.
  StoreNumber(e, t, e.host.screen_width);
  t.index = h;
  StoreNumber(e, t, e.host.screen_height);
}

void cmd_resetmenu(Engine& e) {
  DialogState& d = *e.dialogs;
  // resetmenu may run only once; a second call is a script error.
  if (d.custom_menu) ScriptError(e, msg::kTitleError, dlgmsg::kMsgResetMenuTwice);
  d.custom_menu = true;
  // The custom bar starts empty, so the menu shows only what insertmenu adds after this call.
  d.custom_bar.clear();
  RefreshMenuBar(e);
}

void cmd_insertmenu(Engine& e) {
  DialogState& d = *e.dialogs;
  const std::string text = ReadString(e);
  ExpectComma(e);
  const std::string name = ReadTableKeyword(e);
  int32_t depth = 0;
  ReadOptionalNumberAfterComma(e, depth);
  // The parameters are read before this check, so the error is reported after the whole command
  // has been parsed.
  if (!d.custom_menu) ScriptError(e, msg::kTitleError, dlgmsg::kMsgMenuNeedsReset);
  CustomMenuNode node;
  node.text_sjis = text;
  if (name == "font") {
    node.kind = CustomMenuNode::Kind::kFonts;
  } else if (name == "sub") {
    node.kind = CustomMenuNode::Kind::kSub;
  } else {
    const MenuName* found = nullptr;
    for (const MenuName& m : kMenuNames) {
      // The loop does not stop at a match, so the last matching entry wins.
      if (m.name == name) found = &m;
    }
    if (found == nullptr) ScriptError(e, msg::kTitleError, dlgmsg::kMsgBadMenuName);
    node.command = found->command;
    // Using the text-speed dialog item is recorded in e.text.speed_dialog_used.
    if (found->command == menu::kTextSpeedDialog) e.text.speed_dialog_used = true;
  }
  // With N, the item goes N levels down, each time into the first item's pop-up.
  std::vector<CustomMenuNode>* level = &d.custom_bar;
  // Descent stops early at an empty level or at a plain item. For example, with depth 2 and a bar
  // whose first entry is a sub-menu whose first child is an item, the node goes into that
  // sub-menu's children.
  for (int32_t i = 0; i < depth; ++i) {
    if (level->empty() || level->front().kind == CustomMenuNode::Kind::kItem) break;
    level = &level->front().children;
  }
  // Each new node is inserted at the front, so items appear in the reverse order of their
  // insertmenu calls.
  level->insert(level->begin(), std::move(node));
  RefreshMenuBar(e);
}

void cmd_killmenu(Engine& e) {
  DialogState& d = *e.dialogs;
  const int32_t position = ReadNumber(e);
  if (d.custom_menu) {
    // On the custom bar, an out-of-range position is silently ignored.
    if (position >= 0 && static_cast<size_t>(position) < d.custom_bar.size()) {
      d.custom_bar.erase(d.custom_bar.begin() + position);
    }
  } else {
    // Without a custom bar, the position is only recorded in killed_positions.
    d.killed_positions.push_back(position);
  }
  RefreshMenuBar(e);
}

void cmd_deletemenu(Engine& e) { e.host.menu_deleted = true; }

// Runs a menu command as if the window had posted it, pumping messages before and after.
void PostMenuCommand(Engine& e, int command, uint32_t pause_ms) {
  // Each round is 50 pumps, each followed by a sleep of pause_ms. At 1 ms that is about 50 ms
  // before and 50 ms after the command.
  auto pump = [&] {
    for (int i = 0; i < 50; ++i) {
      MessagePump(e, 0);
      EngineSleep(e, pause_ms);
    }
  };
  pump();
  RunMenuCommand(e, command);
  pump();
}

void cmd_menu_full(Engine& e) { PostMenuCommand(e, menu::kFullScreen, 1); }
void cmd_menu_window(Engine& e) { PostMenuCommand(e, menu::kWindowed, 1); }
void cmd_menu_click_page(Engine& e) { PostMenuCommand(e, menu::kClickPage, 1); }
void cmd_menu_click_def(Engine& e) { PostMenuCommand(e, menu::kClickDefault, 1); }
void cmd_menu_automode(Engine& e) { PostMenuCommand(e, menu::kAutoMode, 1); }
void cmd_menu_dwavvol(Engine& e) { PostMenuCommand(e, menu::kVolumeDialog, 1); }
void cmd_menu_cd_on(Engine& e) { PostMenuCommand(e, menu::kCdOn, 1); }
// menu_cd_off pauses 6 ms per pump instead of 1, making each round about 300 ms.
void cmd_menu_cd_off(Engine& e) { PostMenuCommand(e, menu::kCdOff, 6); }
void cmd_menu_end(Engine& e) { PostMenuCommand(e, menu::kEnd, 1); }

// clang-format off
constexpr CommandEntry kDialogCommands[] = {
    {"deletemenu",      cmd_deletemenu},
    {"getwindowsize",   cmd_getwindowsize},
    {"input",           cmd_input},
    {"inputnum",        cmd_inputnum},
    {"inputstr",        cmd_inputstr},
    {"insertmenu",      cmd_insertmenu},
    {"killmenu",        cmd_killmenu},
    {"menu_automode",   cmd_menu_automode},
    {"menu_cd_off",     cmd_menu_cd_off},
    {"menu_cd_on",      cmd_menu_cd_on},
    {"menu_click_def",  cmd_menu_click_def},
    {"menu_click_page", cmd_menu_click_page},
    {"menu_dwavvol",    cmd_menu_dwavvol},
    {"menu_end",        cmd_menu_end},
    {"menu_full",       cmd_menu_full},
    {"menu_window",     cmd_menu_window},
    {"resetmenu",       cmd_resetmenu},
    {"textfield",       cmd_textfield},
};
// clang-format on

}  // namespace

// Exposes the dialog and menu command table to the dispatcher.
std::span<const CommandEntry> DialogCommands() { return kDialogCommands; }

}  // namespace kv
