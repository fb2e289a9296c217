// Commands of the waits and of input: clicks, timed waits, the timer, the mouse, traps, skip
// and auto mode, the wait cursors and the key-report switches of the button waits.
#include <cstdlib>
#include <string>

#include "common/format.h"
#include "common/messages.h"
#include "graphics/compositor.h"
#include "graphics/cursor_file.h"
#include "host/engine.h"
#include "input/message_pump.h"
#include "input/modal_loop.h"
#include "persist/global_files.h"
#include "resources/resource_lookup.h"
#include "script/dispatch.h"
#include "script/labels.h"
#include "script/reader.h"
#include "script/script_error.h"
#include "ui/waits.h"

namespace kv {

namespace {

// Implements the commands for waits and input. Each command reads its parameters from the script
// and then acts on Engine state: e.input for clicks, mouse, skip and auto mode; e.waits for the
// timer, the wait cursors, auto-mode timing and the key switches; and e.traps for click and timer
// traps. The polling waits run through RunModal with two callbacks, one deciding whether the wait
// is over and one ticking animation each pass. Numeric results are written with Store, which
// accepts plain variables and array elements. InputCommands hands the name-to-handler table to the
// dispatcher.
constexpr uint32_t kLrclickPollMs = 6;
constexpr uint32_t kTimerFirstPollMs = 2;
constexpr uint32_t kTimerPollMs = 6;

// A numeric variable parameter ("%n" or an array element); `format` names the command.
VarTarget ReadNumTarget(Engine& e, std::string_view format, std::string_view command) {
  VarTarget t = ReadVarTarget(e);
  // Both plain numeric variables and array elements are accepted; anything else is a syntax error
  // naming the command.
  if (t.kind != VarTarget::Kind::kNum && t.kind != VarTarget::Kind::kArray) {
    ScriptError(e, msg::kTitleSyntaxError, FormatMessage(format, {command}));
  }
  return t;
}

void Store(Engine& e, const VarTarget& t, int32_t value) {
  StoreNumber(e, t, value);
  // The integer limits are applied only to plain numeric variables; array stores rely on
  // StoreNumber alone.
  if (t.kind == VarTarget::Kind::kNum) e.vars.ApplyIntLimits();
}

// Distinguishes a keyword such as off or stop from a quoted string or a label, which start with
// other characters.
bool IsWordStart(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// ClickWait with no cursor, right clicks ignored for its duration.
void PlainClickWait(Engine& e) {
  // The previous setting is restored afterwards, so a caller that ignores right clicks keeps doing
  // so.
  const bool was_ignored = e.waits.right_clicks_ignored;
  e.waits.right_clicks_ignored = true;
  ClickWait(e, WaitCursorKind::kNone);
  e.waits.right_clicks_ignored = was_ignored;
}

void cmd_click(Engine& e) { PlainClickWait(e); }

void cmd_clickpos(Engine& e) {
  const VarTarget x = ReadNumTarget(e, msg::kMsgFirstParamIsNumVar, "clickpos");
  ExpectComma(e);
  const VarTarget y = ReadNumTarget(e, msg::kMsgSecondParamIsNumVar, "clickpos");
  PlainClickWait(e);
  Store(e, x, e.input.click_x);
  Store(e, y, e.input.click_y);
  // A reset requested during the wait restarts the game only after both coordinates are stored.
  if (e.req.reset_pending) RestartGame(e);
  e.waits.game_loaded = false;
}

void cmd_lrclick(Engine& e) {
  InputState& in = e.input;
  // Both flags are cleared first, so a click made before the command cannot end the wait.
  in.left_click = in.right_click = false;
  ModalOptions o;
  o.pause_ms = kLrclickPollMs;
  o.ask = PlayerWaitKind::kClick;
  o.ask_first = true;
  o.what = "lrclick";
  RunModal(
      e, o, [&](uint32_t) { return in.left_click || in.right_click ? ModalStatus::kDone : ModalStatus::kGoOn; },
      [&](const ModalPass&) {
        AnimationTick(e);
        return ModalStatus::kWaitForPlayer;
      });
  // Left wins if both flags are set: 1 for left, 0 for right. The flags are then cleared so the
  // click is not seen again.
  e.ret.number = in.left_click ? 1 : 0;
  in.left_click = in.right_click = false;
}

void cmd_wait(Engine& e) {
  const int32_t ms = ReadNumber(e);
  // A zero or negative time becomes 0. wait and delay differ only in the flag passed to TimedWait.
  TimedWait(e, ms > 0 ? static_cast<uint32_t>(ms) : 0, false);
}

void cmd_delay(Engine& e) {
  const int32_t ms = ReadNumber(e);
  TimedWait(e, ms > 0 ? static_cast<uint32_t>(ms) : 0, true);
}

void cmd_resettimer(Engine& e) { e.waits.timer_base_ms = e.platform.NowMs(); }

void cmd_waittimer(Engine& e) {
  const int32_t ms = ReadNumber(e);
  // Unsigned addition wraps with the millisecond clock, so due stays consistent with NowMs across
  // the wrap.
  const uint32_t due = e.waits.timer_base_ms + static_cast<uint32_t>(ms);
  MessagePump(e, kTimerFirstPollMs);
  ModalOptions o;
  o.pause_ms = kTimerPollMs;
  RunModal(
      e, o,
      [&](uint32_t) {
        // The signed difference handles clock wrap. For example, with base 4294967000 and ms 500,
        // due is 204; at now 4294967100, now - due is negative as int32, so the wait goes on.
        return static_cast<int32_t>(e.platform.NowMs() - due) < 0 ? ModalStatus::kGoOn : ModalStatus::kDone;
      },
      [&](const ModalPass&) {
        AnimationTick(e);
        return ModalStatus::kGoOn;
      });
}

void cmd_gettimer(Engine& e) {
  const VarTarget t = ReadNumTarget(e, msg::kMsgParamIsNumVar, "gettimer");
  // Gives the elapsed time since resettimer; the unsigned subtraction stays correct across clock
  // wrap.
  Store(e, t, static_cast<int32_t>(e.platform.NowMs() - e.waits.timer_base_ms));
}

void cmd_getmousepos(Engine& e) {
  const VarTarget x = ReadNumTarget(e, msg::kMsgFirstParamIsNumVar, "getmousepos");
  ExpectComma(e);
  const VarTarget y = ReadNumTarget(e, msg::kMsgSecondParamIsNumVar, "getmousepos");
  int mx = 0, my = 0;
  e.platform.GetMousePosition(mx, my);
  Store(e, x, mx);
  Store(e, y, my);
}

void cmd_movemousecursor(Engine& e) {
  const int32_t x = ReadNumber(e);
  ExpectComma(e);
  const int32_t y = ReadNumber(e);
  e.platform.WarpMouse(x, y);
}

void cmd_mousecursor(Engine& e) {
  // The only keyword is off, which restores the platform cursor. Any other value must be a string
  // naming a cursor file.
  if (IsWordStart(SkipBlanks(e))) {
    std::string word;
    ReadName(e, word);
    if (word != "off") ScriptError(e, msg::kTitleError, msg::kMsgMousecursorParam);
    e.platform.ResetCursorImage();
    e.input.custom_cursor = false;
    return;
  }
  const std::string name = ReadString(e);
  // The file is looked up among the files first and among the resources second; finding neither is
  // a script error.
  std::optional<std::string> bytes = e.files.Read(name);
  if (!bytes) bytes = ReadResource(e, name);
  if (!bytes) ScriptError(e, msg::kTitleError, msg::kMsgCursorFileMissing);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
  const std::span<const uint8_t> file(data, bytes->size());
  const std::optional<CursorImage> image = ParseCursorFile(file);
  // A file the platform cannot show as a cursor leaves the arrow.
  e.input.custom_cursor = e.platform.SetCursorImage(image ? &*image : nullptr, file);
}

void SetCursor(Engine& e, bool relative) {
  const int32_t slot = ReadNumber(e);
  ExpectComma(e);
  const std::string image = ReadString(e);
  ExpectComma(e);
  const int32_t x = ReadNumber(e);
  ExpectComma(e);
  const int32_t y = ReadNumber(e);
  // The slot is checked only after all four parameters are read. The image is loaded before the
  // offsets are set.
  if (slot != 0 && slot != 1) ScriptError(e, msg::kTitleError, msg::kMsgCursorSlot);
  LoadWaitCursor(e, slot, image, false);
  WaitCursor& c = e.waits.cursors[static_cast<size_t>(slot)];
  c.offset_x = x;
  c.offset_y = y;
  // setcursor stores relative offsets and abssetcursor absolute ones; how they are applied is left
  // to the cursor drawing code.
  c.relative = relative;
}

void cmd_setcursor(Engine& e) { SetCursor(e, true); }
void cmd_abssetcursor(Engine& e) { SetCursor(e, false); }

enum class TrapWord { kLabel, kOff, kStop, kResume };

// The first parameter of the trap commands: a label, or one of the keywords.
TrapWord ReadTrapWord(Engine& e, std::string& label, std::string_view error) {
  const uint8_t c = SkipBlanks(e);
  if (IsWordStart(c)) {
    std::string word;
    ReadName(e, word);
    if (word == "off") return TrapWord::kOff;
    if (word == "stop") return TrapWord::kStop;
    if (word == "resume") return TrapWord::kResume;
    ScriptError(e, msg::kTitleError, error);
  }
  // A label must start with '*', '"' or '$'; any other character is reported with the command's
  // own error message.
  if (c != '*' && c != '"' && c != '$') ScriptError(e, msg::kTitleError, error);
  label = ReadLabel(e);
  return TrapWord::kLabel;
}

// `resume` jumps to a trap that fired while stopped; the trap is armed again either way.
void ResumeTrap(Engine& e, std::string& label, int& state) {
  // State 1 is what stop sets. With state 2 and a label, the label is moved out and cleared before
  // GotoLabel, so after the jump this trap holds no label. Otherwise only the state returns to 0.
  if (state == 2 && !label.empty()) {
    std::string target = std::move(label);
    label.clear();
    state = 0;
    GotoLabel(e, target);
    return;
  }
  state = 0;
}

// `right` and `skip`: -1 leaves that trigger as it was.
void ClickTrap(Engine& e, int right, int skip) {
  TrapState& t = e.traps;
  std::string label;
  switch (ReadTrapWord(e, label, msg::kMsgTrapParam)) {
    case TrapWord::kLabel:
      t.click_label = std::move(label);
      t.click_state = 0;
      t.mode = TrapMode::kClick;
      // trap sets both triggers off, lr_trap and r_trap set right on and keep skip, trap2 sets
      // skip on and keeps right, and lr_trap2 sets both on.
      if (right >= 0) t.right_trigger = right != 0;
      if (skip >= 0) t.skip_trigger = skip != 0;
      // Clicks made before the trap was set do not fire it.
      e.platform.DiscardPendingClicksAndCharacters();
      break;
    // off clears only the label; the mode and triggers stay as they were.
    case TrapWord::kOff: t.click_label.clear(); break;
    case TrapWord::kStop: t.click_state = 1; break;
    case TrapWord::kResume: ResumeTrap(e, t.click_label, t.click_state); break;
  }
}

void cmd_trap(Engine& e) { ClickTrap(e, 0, 0); }
void cmd_lr_trap(Engine& e) { ClickTrap(e, 1, -1); }
void cmd_r_trap(Engine& e) { ClickTrap(e, 1, -1); }
void cmd_trap2(Engine& e) { ClickTrap(e, -1, 1); }
void cmd_lr_trap2(Engine& e) { ClickTrap(e, 1, 1); }

void cmd_timertrap(Engine& e) {
  TrapState& t = e.traps;
  std::string label;
  switch (ReadTrapWord(e, label, msg::kMsgTimertrapParam)) {
    case TrapWord::kLabel: {
      ExpectComma(e);
      const int32_t ms = ReadNumber(e);
      t.timer_label = std::move(label);
      // The due time is absolute and wraps like NowMs. The state and label are replaced even if a
      // timer trap was already set.
      t.timer_due_ms = e.platform.NowMs() + static_cast<uint32_t>(ms);
      t.timer_state = 0;
      t.mode = TrapMode::kTimer;
      break;
    }
    case TrapWord::kOff: t.timer_label.clear(); break;
    case TrapWord::kStop: t.timer_state = 1; break;
    case TrapWord::kResume: ResumeTrap(e, t.timer_label, t.timer_state); break;
  }
}

void cmd_skipoff(Engine& e) { e.input.skip_mode = e.input.auto_mode = false; }

void cmd_isskip(Engine& e) {
  const VarTarget t = ReadNumTarget(e, msg::kMsgParamIsNumVar, "isskip");
  // Auto mode is checked first, so 2 is reported even when skip mode is also on.
  Store(e, t, e.input.auto_mode ? 2 : e.input.skip_mode ? 1 : 0);
}

void cmd_ispage(Engine& e) {
  const VarTarget t = ReadNumTarget(e, msg::kMsgParamIsNumVar, "ispage");
  // Reports 1 only when textgosub_wait_kind is 1.
  Store(e, t, e.text.textgosub_wait_kind == 1 ? 1 : 0);
}

void cmd_isfull(Engine& e) {
  const VarTarget t = ReadNumTarget(e, msg::kMsgParamIsNumVar, "isfull");
  Store(e, t, e.host.fullscreen ? 1 : 0);
}

void cmd_kidokuskip(Engine& e) { LoadReadMarks(e); }

void cmd_autoclick(Engine& e) {
  const int32_t ms = ReadNumber(e);
  // The click-default menu command runs before the new time is set; a time of 0 turns autoclick
  // off.
  RunMenuCommand(e, menu::kClickDefault);
  e.waits.autoclick_ms = ms;
  e.input.autoclick = ms != 0;
}

void cmd_automode(Engine& e) { e.host.automode_menu = true; }

void cmd_automode_time(Engine& e) { e.waits.auto_time = ReadNumber(e); }

void cmd_automode_time2(Engine& e) {
  const int32_t low = ReadNumber(e);
  ExpectComma(e);
  const int32_t time = ReadNumber(e);
  ExpectComma(e);
  const int32_t high = ReadNumber(e);
  // The parameters are read in the order low, time, high and stored in the same order.
  e.waits.auto_dialog_low = low;
  e.waits.auto_time = time;
  e.waits.auto_dialog_high = high;
}

void cmd_minimizewindow(Engine& e) { e.platform.MinimizeWindow(); }

void cmd_ctrlalt(Engine& e) { e.waits.ctrlalt = true; }

void cmd_usewheel(Engine& e) { e.waits.keys.wheel = true; }
void cmd_useescspc(Engine& e) { e.waits.keys.escape_space = true; }
void cmd_getpageup(Engine& e) { e.waits.keys.page_up = true; }
void cmd_getpage(Engine& e) { e.waits.keys.page = true; }
void cmd_getinsert(Engine& e) { e.waits.keys.insert = true; }
void cmd_getzxc(Engine& e) { e.waits.keys.zxc = true; }
void cmd_getcursor(Engine& e) { e.waits.keys.cursor_keys = true; }
void cmd_getfunction(Engine& e) {
  e.waits.keys.function_keys = true;
  e.platform.SetF10OpensMenu(false);  // the button waits take F10 from now on
}
void cmd_gettab(Engine& e) { e.waits.keys.tab = true; }
void cmd_getenter(Engine& e) { e.waits.keys.enter = true; }
void cmd_getskipoff(Engine& e) { e.waits.keys.skip_change = true; }

// The virtual-key code of a `checkkey` key name (any case); -1 for a name no key has.
int KeyCodeOfName(std::string name) {
  // Upper-cases ASCII letters only, so "space", "Space" and "SPACE" all match.
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  // A single letter or digit returns its own character code as the key code.
  if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) return name[0];
  // A single space has length 1 but is neither a letter nor a digit, so it reaches this check.
  if (name == " " || name == "SPACE") return vk::kSpace;
  if (name == "RETURN" || name == "ENTER") return vk::kReturn;
  if (name == "CTRL") return vk::kControl;
  if (name == "SHIFT") return vk::kShift;
  if (name == "UP") return vk::kUp;
  if (name == "DOWN") return vk::kDown;
  if (name == "LEFT") return vk::kLeft;
  if (name == "RIGHT") return vk::kRight;
  if (name == "PAGEUP") return vk::kPrior;
  if (name == "PAGEDOWN") return vk::kNext;
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    const int n = std::atoi(name.c_str() + 1);
    // The round trip through to_string rejects names such as "F01" or "F1X". For example, "f10"
    // becomes "F10", n is 10, and the result is kF1 + 9.
    if (n >= 1 && n <= 12 && std::to_string(n) == name.substr(1)) return vk::kF1 + n - 1;
  }
  return -1;
}

// `checkkey %v, KEY`: 1 while the key is held, else 0 (also for a key name no key has). The
// transcript shows each change of what a key name reads, not every poll.
void cmd_checkkey(Engine& e) {
  const int var = ReadNumVarParam(e, msg::kMsgCheckkeyVariable);
  ExpectComma(e);
  const std::string name = ReadString(e);
  const int code = KeyCodeOfName(name);
  const int held = code >= 0 && KeyDown(e, code) ? 1 : 0;
  // Written directly, so no integer limits are applied to this variable.
  e.vars.num[static_cast<size_t>(var)] = held;
  e.dialect.used = true;
  // States are keyed by the name as written in the script, so "space" and "SPACE" are tracked and
  // reported separately.
  const auto [it, added] = e.dialect.key_states.try_emplace(name, held);
  if (added || it->second != held) {
    it->second = held;
    e.platform.Observe({"checkkey", {{"key", name}, {"held", int64_t{held}}}});
  }
}

// clang-format off
constexpr CommandEntry kInputCommands[] = {
    {"abssetcursor",    cmd_abssetcursor},
    {"autoclick",       cmd_autoclick},
    {"checkkey",        cmd_checkkey},
    {"automode",        cmd_automode},
    {"automode_time",   cmd_automode_time},
    {"automode_time2",  cmd_automode_time2},
    {"click",           cmd_click},
    {"clickpos",        cmd_clickpos},
    {"ctrlalt",         cmd_ctrlalt},
    {"delay",           cmd_delay},
    {"getcursor",       cmd_getcursor},
    {"getenter",        cmd_getenter},
    {"getfunction",     cmd_getfunction},
    {"getinsert",       cmd_getinsert},
    {"getmousepos",     cmd_getmousepos},
    {"getpage",         cmd_getpage},
    {"getpageup",       cmd_getpageup},
    {"getskipoff",      cmd_getskipoff},
    {"gettab",          cmd_gettab},
    {"gettimer",        cmd_gettimer},
    {"getzxc",          cmd_getzxc},
    {"isfull",          cmd_isfull},
    {"ispage",          cmd_ispage},
    {"isskip",          cmd_isskip},
    {"kidokuskip",      cmd_kidokuskip},
    {"lr_trap",         cmd_lr_trap},
    {"lr_trap2",        cmd_lr_trap2},
    {"lrclick",         cmd_lrclick},
    {"minimizewindow",  cmd_minimizewindow},
    {"mousecursor",     cmd_mousecursor},
    {"movemousecursor", cmd_movemousecursor},
    {"r_trap",          cmd_r_trap},
    {"resettimer",      cmd_resettimer},
    {"setcursor",       cmd_setcursor},
    {"skipoff",         cmd_skipoff},
    {"timertrap",       cmd_timertrap},
    {"trap",            cmd_trap},
    {"trap2",           cmd_trap2},
    {"useescspc",       cmd_useescspc},
    {"usewheel",        cmd_usewheel},
    {"wait",            cmd_wait},
    {"waittimer",       cmd_waittimer},
};
// clang-format on

}  // namespace

// Exposes the wait and input command table to the dispatcher.
std::span<const CommandEntry> InputCommands() { return kInputCommands; }

}  // namespace kv
