// The menu bar: its items built from engine state, and what each menu command does.
#include "host/main_menu.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/messages.h"
#include "host/engine.h"
#include "host/shutdown.h"
#include "input/message_pump.h"
#include "persist/persist_state.h"
#include "persist/save_game.h"
#include "plugin/plugin_host.h"
#include "script/reader.h"
#include "sound/media_players.h"
#include "ui/dialog_state.h"
#include "ui/dialogs.h"

namespace kv {

namespace {

// Only text, command and check mark are set; the remaining MenuItem fields keep their defaults.
MenuItem Item(std::string_view text, int command, bool checked = false) {
  MenuItem item;
  item.text_sjis = std::string(text);
  item.command = command;
  item.checked = checked;
  return item;
}

MenuItem Popup(std::string_view text, std::vector<MenuItem> children) {
  MenuItem item;
  item.text_sjis = std::string(text);
  item.children = std::move(children);
  return item;
}

// Flattens the whole tree into one comparable string: text, a 0x1F byte, the command, '+' or '-'
// for the check, 'e' or 'd' for enabled, 's' for a separator, then the children in braces. An
// unchecked, enabled leaf with command 7 gives its text, 0x1F, then "7-e{}". RefreshMenuBar
// compares two such strings to see whether anything changed.
void AppendSignature(std::string& out, const std::vector<MenuItem>& items) {
  for (const MenuItem& m : items) {
    out += m.text_sjis;
    out += '\x1f' + std::to_string(m.command) + (m.checked ? "+" : "-") + (m.enabled ? "e" : "d") +
           (m.separator ? "s" : "") + "{";
    AppendSignature(out, m.children);
    out += '}';
  }
}

// The menu-bar rule of a mouse move, as after a mode change (the message pump's own rule).
void PostMouseMove(Engine& e, int y) {
  // Only y is chosen by the caller; x stays at the last known pointer position.
  InputEvent move;
  move.type = InputEventType::kMouseMove;
  move.x = e.input.mouse_x;
  move.y = y;
  HandleInputEvent(e, move);
}

void EnterFullScreen(Engine& e) {
  if (e.host.fullscreen) return;
  // The flag is up only for the mode change itself, so display-change notices during the switch
  // are ignored.
  e.host.switching_display = true;
  const bool ok = e.platform.SetFullScreen(true);
  e.host.switching_display = false;
  // A refused mode leaves the window, and the check marks, as they were.
  if (!ok) return;
  // The bar is detached before fullscreen is set and the move at y = 1 is posted, so the menu-bar
  // rule runs at once with the new mode.
  AttachMenuBar(e, false);
  e.host.fullscreen = true;
  PostMouseMove(e, 1);
}

void LeaveFullScreen(Engine& e) {
  // A hidden bar is put back even when the window is not in full screen.
  if (e.host.menu_hidden) AttachMenuBar(e, true);
  if (!e.host.fullscreen) return;
  e.host.fullscreen = false;
  // The desktop's own mode comes back; a display that refuses is asked again a few times.
  for (int attempt = 0; attempt < 10 && !e.platform.SetFullScreen(false); ++attempt) EngineSleep(e, 5);
  PostMouseMove(e, e.input.mouse_y);
}

void ShowVersionBox(Engine& e) {
  if (e.host.debug_mode) {
    // The debug mode's variable editor: a variable number, then its value, each through the
    // number input; the label shows whatever message the previous input left.
    InputDialogRequest request;
    // Both inputs use the same request, so the value prompt shows the same message as the number
    // prompt.
    request.max_bytes = -1;
    request.message = e.dialogs->input_message;
    const std::string number = RunInputDialog(e, request);
    const std::string value = RunInputDialog(e, request);
    // strtol stops at the first non-digit: "12x" picks variable 12 and text without digits picks
    // 0; only an empty entry or a number outside 0 to num.size()-1 leaves the variables as they
    // were.
    const long n = std::strtol(number.c_str(), nullptr, 10);
    if (!number.empty() && n >= 0 && n < static_cast<long>(e.vars.num.size())) {
      e.vars.num[static_cast<size_t>(n)] = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
    }
    return;
  }
  e.platform.ShowMessageBox(msg::kTitleVersionInfo, e.modes.version_line + "\n" + e.modes.credit_line,
                            MessageBoxButtons::kOk, MessageBoxIcon::kInformation);
}

// Each font's command is its index, so command i selects font_names[i]; the default item always
// ends the list and is checked when font_item is menu::kDefaultFont.
std::vector<MenuItem> FontItems(const HostState& h) {
  std::vector<MenuItem> fonts;
  for (size_t i = 0; i < h.font_names.size() && i < menu::kFontItemCount; ++i) {
    fonts.push_back(Item(h.font_names[i], static_cast<int>(i), h.font_item == static_cast<int>(i)));
  }
  fonts.push_back(Item(msg::kMenuDefault, menu::kDefaultFont, h.font_item == menu::kDefaultFont));
  return fonts;
}

// The check mark an item of this command carries, in whichever bar it is.
bool CommandChecked(const Engine& e, int command) {
  const HostState& h = e.host;
  switch (command) {
    case menu::kFullScreen: return h.fullscreen;
    case menu::kWindowed: return !h.fullscreen;
    case menu::kClickPage: return e.text.click_page_mode;
    case menu::kClickDefault: return !e.text.click_page_mode;
    case menu::kSpeedSlow: return e.text.menu_speed_index == 0;
    case menu::kSpeedNormal: return e.text.menu_speed_index == 1;
    case menu::kSpeedFast: return e.text.menu_speed_index == 2;
    case menu::kSoundOn: return h.sound_on;
    case menu::kSoundOff: return !h.sound_on;
    case menu::kCdOn: return h.cd_on;
    case menu::kCdOff: return !h.cd_on;
    case menu::kReadSkipOn: return h.read_skip;
    case menu::kReadSkipOff: return !h.read_skip;
    default: return false;
  }
}

// Submenus are built recursively; a kFonts node becomes the same font popup the engine bar uses.
MenuItem CustomItem(const Engine& e, const CustomMenuNode& node) {
  switch (node.kind) {
    case CustomMenuNode::Kind::kItem: return Item(node.text_sjis, node.command, CommandChecked(e, node.command));
    case CustomMenuNode::Kind::kFonts: return Popup(node.text_sjis, FontItems(e.host));
    case CustomMenuNode::Kind::kSub: {
      std::vector<MenuItem> children;
      for (const CustomMenuNode& child : node.children) children.push_back(CustomItem(e, child));
      return Popup(node.text_sjis, std::move(children));
    }
  }
  // Reached only with a kind outside the three cases; it gives an unchecked item.
  return Item(node.text_sjis, node.command);
}

std::vector<MenuItem> BuildEngineMenu(const Engine& e);

}  // namespace

std::vector<MenuItem> BuildMainMenu(const Engine& e) {
  std::vector<MenuItem> bar;
  // A custom bar replaces the engine bar entirely, and killed_positions does not apply to it.
  if (e.dialogs->custom_menu) {
    for (const CustomMenuNode& node : e.dialogs->custom_bar) bar.push_back(CustomItem(e, node));
    return bar;
  }
  bar = BuildEngineMenu(e);
  // Positions are erased in list order, each against the bar the earlier erasures left: killing 0
  // and then 0 removes the first two items. Positions out of range are skipped.
  for (int position : e.dialogs->killed_positions) {
    if (position >= 0 && static_cast<size_t>(position) < bar.size()) bar.erase(bar.begin() + position);
  }
  return bar;
}

namespace {

std::vector<MenuItem> BuildEngineMenu(const Engine& e) {
  const HostState& h = e.host;
  std::vector<MenuItem> bar;
  bar.push_back(Popup(msg::kMenuScreen, {Item(msg::kMenuFullScreen, menu::kFullScreen, h.fullscreen),
                                         Item(msg::kMenuWindowed, menu::kWindowed, !h.fullscreen)}));
  bar.push_back(Popup(msg::kMenuFont, FontItems(h)));
  const bool page = e.text.click_page_mode;
  bar.push_back(Popup(msg::kMenuDisplayForm, {Item(msg::kMenuDefault, menu::kClickDefault, !page),
                                              Item(msg::kMenuOnePage, menu::kClickPage, page)}));
  const int speed = e.text.menu_speed_index;
  bar.push_back(Popup(msg::kMenuTextSpeed, {Item(msg::kMenuSlow, menu::kSpeedSlow, speed == 0),
                                            Item(msg::kMenuNormal, menu::kSpeedNormal, speed == 1),
                                            Item(msg::kMenuFast, menu::kSpeedFast, speed == 2)}));
  // After `game` trimmed the menu (unless `automode` ran), the volume dialog item and the
  // auto-mode item are left out; the skip item stays.
  const bool auto_items = !h.menu_trimmed;
  std::vector<MenuItem> volume = {Item(msg::kMenuOn, menu::kSoundOn, h.sound_on),
                                  Item(msg::kMenuOff, menu::kSoundOff, !h.sound_on)};
  if (auto_items) volume.push_back(Item(msg::kMenuVolume, menu::kVolumeDialog));
  bar.push_back(Popup(msg::kMenuVolume, std::move(volume)));
  bar.push_back(Item(msg::kMenuSkipToChoice, menu::kSkip));
  if (auto_items) bar.push_back(Item(msg::kMenuAutoMode, menu::kAutoMode));
  bar.push_back(Popup(msg::kMenuCdda, {Item(msg::kMenuCdDrive, menu::kCdDrive),
                                       Popup(msg::kMenuCdPlay, {Item(msg::kMenuOn, menu::kCdOn, h.cd_on),
                                                                Item(msg::kMenuOff, menu::kCdOff, !h.cd_on)})}));
  // Saving and loading by slot, offered in the window's own menu as well as in the game's.
  const int slots = std::clamp(e.persist->savenumber, 1, menu::kMaxMenuSlots);
  std::vector<MenuItem> save_items, load_items;
  for (int slot = 1; slot <= slots; ++slot) {
    const std::string name = std::string(msg::kMenuSlotPrefix) + FullWidthNumber(slot);
    // Slot s, counted from 1, gets kSaveSlotBase + s and kLoadSlotBase + s, so HandleMenuCommand
    // recovers s by subtraction.
    save_items.push_back(Item(name, menu::kSaveSlotBase + slot));
    load_items.push_back(Item(name, menu::kLoadSlotBase + slot));
  }
  bar.push_back(Popup(msg::kMenuSaveGame, std::move(save_items)));
  bar.push_back(Popup(msg::kMenuLoadGame, std::move(load_items)));
  bar.push_back(Item(msg::kMenuVersion, menu::kVersion));
  bar.push_back(Item(msg::kMenuEnd, menu::kEnd));
  return bar;
}

}  // namespace

// Nothing happens once the script deleted the bar; otherwise the platform is called only when the
// signature differs, so calling this after every command costs little when nothing changed.
void RefreshMenuBar(Engine& e) {
  if (e.host.menu_deleted) return;
  std::vector<MenuItem> bar = BuildMainMenu(e);
  std::string shown;
  AppendSignature(shown, bar);
  if (shown == e.host.menu_shown) return;
  e.host.menu_shown = std::move(shown);
  e.platform.SetMenuBar(bar);
}

void TrimMenuForGame(Engine& e) {
  // menu_trimmed is only ever set here, never cleared.
  if (!e.host.automode_menu) e.host.menu_trimmed = true;
  if (e.host.menu_deleted) {
    // `deletemenu`: the bar goes, and the window keeps a client area of the screen's size.
    e.platform.SetMenuBar({});
    // With menu_shown empty, any later refresh that runs compares unequal and hands the whole bar
    // over again.
    e.host.menu_shown.clear();
    return;
  }
  RefreshMenuBar(e);
}

// Read marks hold one bit per script byte offset: bit pos % 8 of byte pos / 8, so pos 19 checks
// bit 3 of byte 2. Skip turns on when read-skip is off, when no marks exist, or when the current
// position is marked; a position past the marks counts as unread.
void RequestSkipMode(Engine& e) {
  const auto& marks = e.exec.read_marks;
  bool allowed = !e.host.read_skip || marks.empty();
  if (!allowed) {
    const size_t pos = static_cast<size_t>(e.script.pos);
    allowed = pos / 8 < marks.size() && (marks[pos / 8] & (1u << (pos % 8))) != 0;
  }
  if (allowed) e.input.skip_mode = true;
}

void RequestClose(Engine& e) {
  // The timer is stopped while the box is open and restarted only on No; on Yes, DestroyMainWindow
  // throws, so this call never returns.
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

void HandleMenuCommand(Engine& e, int command) {
  if (command == menu::kCloseBox) {
    RequestClose(e);
    return;
  }
  // Every command but the close box is reported to the platform's observer first.
  e.platform.Observe({"menu", {{"command", int64_t{command}}}});
  HostState& h = e.host;
  // A font id with no font at that index changes nothing.
  if (command >= 0 && command < menu::kFontItemCount) {
    if (static_cast<size_t>(command) < h.font_names.size()) {
      e.text.default_font_name = h.font_names[static_cast<size_t>(command)];
      h.font_item = command;
    }
  }
  // Slot ranges are checked apart from the switch below: ids 1 to kMaxMenuSlots past each base
  // save or load that slot.
  if (command > menu::kSaveSlotBase && command <= menu::kSaveSlotBase + menu::kMaxMenuSlots) {
    SaveGame(e, command - menu::kSaveSlotBase);
  }
  if (command > menu::kLoadSlotBase && command <= menu::kLoadSlotBase + menu::kMaxMenuSlots) {
    RequestLoad(e, command - menu::kLoadSlotBase);
  }
  switch (command) {
    case menu::kEnd: RequestClose(e); break;
    case menu::kFullScreen: EnterFullScreen(e); break;
    case menu::kWindowed: LeaveFullScreen(e); break;
    case menu::kDefaultFont:
      e.text.default_font_name = e.text.start_font_name;
      h.font_item = menu::kDefaultFont;
      break;
    case menu::kVersion: ShowVersionBox(e); break;
    case menu::kSkip: RequestSkipMode(e); break;
    case menu::kClickPage:
      // One-page mode is not turned on while autoclick runs.
      if (!e.input.autoclick) e.text.click_page_mode = true;
      break;
    case menu::kClickDefault: e.text.click_page_mode = false; break;
    case menu::kSpeedSlow: e.text.menu_speed_index = 0; break;
    case menu::kSpeedNormal: e.text.menu_speed_index = 1; break;
    case menu::kSpeedFast: e.text.menu_speed_index = 2; break;
    case menu::kSoundOn: h.sound_on = true; break;
    case menu::kSoundOff: h.sound_on = false; break;
    case menu::kAutoMode: e.input.auto_mode = true; break;
    case menu::kCdDrive: ShowCdDriveDialog(e); break;
    case menu::kVolumeDialog: ShowVolumeDialog(e); break;
    case menu::kTextSpeedDialog: ShowTextSpeedDialog(e); break;
    case menu::kAutoSpeedDialog: ShowAutoSpeedDialog(e); break;
    case menu::kCdOn: CdMenuOn(e); break;
    case menu::kCdOff: CdMenuOff(e); break;
    case menu::kReadSkipOn: h.read_skip = true; break;
    case menu::kReadSkipOff: h.read_skip = false; break;
    case menu::kReset:
      if (e.platform.ShowMessageBox(msg::kTitleResetConfirm, msg::kMsgResetConfirm, MessageBoxButtons::kYesNo,
                                    MessageBoxIcon::kQuestion) == MessageBoxAnswer::kYes) {
        e.req.menu_reset = true;
      }
      break;
    // Recurses with the opposite mode, so toggling goes through the same checks as the two items;
    // the inner call refreshes the bar as well.
    case menu::kToggleFullScreen: HandleMenuCommand(e, h.fullscreen ? menu::kWindowed : menu::kFullScreen); break;
    default: break;
  }
  // Runs after every command that returns, so check marks follow the state just changed.
  RefreshMenuBar(e);
}

}  // namespace kv
