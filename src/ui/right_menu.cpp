// The right-click handling, the menu's actions and the save and load slot screens.
#include "ui/right_menu.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/format.h"
#include "common/messages.h"
#include "graphics/compositor.h"
#include "host/engine.h"
#include "input/message_pump.h"
#include "input/modal_loop.h"
#include "persist/persist_state.h"
#include "persist/save_game.h"
#include "script/call_stack.h"
#include "script/labels.h"
#include "script/script_error.h"
#include "sound/media_players.h"
#include "text/text_display.h"
#include "text/text_layer.h"
#include "text/window_text.h"
#include "ui/backlog.h"
#include "ui/dialogs.h"
#include "ui/right_menu_state.h"
#include "ui/selection.h"
#include "ui/selection_state.h"
#include "ui/waits.h"

namespace kv {

namespace {

// Pause between polls of the slot screen's modal loop, and while waiting for a held Escape to be
// let go.
constexpr uint32_t kPollMs = 5;
// Pause used while the window is hidden, both in the modal wait and in the wait for Space or
// Escape to be let go.
constexpr uint32_t kEraseWaitMs = 6;
// Shortest gap between two Up/Down moves on the slot screen; arrow key-downs that come sooner are
// ignored.
constexpr uint32_t kKeyRepeatMs = 125;

// Inclusive bounds: a 640 x 480 screen gives {0, 0, 639, 479}.
Rect WholeScreen(const Engine& e) { return {0, 0, e.host.screen_width - 1, e.host.screen_height - 1}; }

// The text layer as it was when the handling began; put back when the menu goes away.
class SavedLayer {
 public:
  // Both buffers are copied into vectors owned here when the handling starts, so later drawing on
  // the live layer does not touch them.
  explicit SavedLayer(Engine& e)
      : e_(e), colour_(e.glyphs.layer.colour.bitmap.bits), coverage_(e.glyphs.layer.coverage) {}
  // Each buffer is checked on its own size, so one may be put back while the other is left as it
  // is.
  void Restore() {
    TextLayer& now = e_.glyphs.layer;
    // A layer made afresh meanwhile (another screen size) keeps what it has.
    if (now.colour.bitmap.bits.size() == colour_.size()) now.colour.bitmap.bits = colour_;
    if (now.coverage.size() == coverage_.size()) now.coverage = coverage_;
  }

 private:
  Engine& e_;
  std::vector<uint8_t> colour_;
  std::vector<uint8_t> coverage_;
};

// The screen as the scene makes it, shown at once (the menu's strings go away).
void RecomposeAndShow(Engine& e) {
  // Marking everything dirty makes Compose rebuild the whole picture; clearing afterwards keeps a
  // later present from redoing that work.
  AddDirtyAll(e);
  Compose(e, nullptr);
  ShowArea(e, WholeScreen(e));
  ClearDirty(e);
}

// The layer goes back before composing, so the recomposed screen shows the text that was there
// before the menu.
void RestoreAndShow(Engine& e, SavedLayer& saved) {
  saved.Restore();
  RecomposeAndShow(e);
}

void SetWindowChipsVisible(Engine& e, bool visible) {
  // Entries outside 0 to kSpriteCount - 1, and slots with no name, are skipped; each changed
  // sprite is marked dirty so the next present redraws it.
  for (int n : e.text.windowchip) {
    if (n < 0 || n >= kSpriteCount) continue;
    SpriteSlot& slot = e.scene.sprites[static_cast<size_t>(n)];
    if (slot.name.empty()) continue;
    slot.visible = visible ? 1 : 0;
    AddSpriteDirty(e, slot);
  }
}

void StopMusicForReset(Engine& e) {
  // The music stops (with its fades) before the game starts again; the rest of the sound goes
  // with the restart.
  StopMusicPlayers(e);
}

// The subroutine of `rgosub`: entered with the interrupted place pushed for its `return`.
void EnterRightClickRoutine(Engine& e, int resume_wait_kind, int resume_position) {
  // The check comes before the push: at depth kCallStackSize the write would go past the stack's
  // slots, so a script error is raised instead.
  if (e.stack.depth >= kCallStackSize) ScriptError(e, msg::kTitleStackError, msg::kMsgRgosubOverflow);
  // SelectionRun::Step reads this flag to end a selection that was interrupted by the routine.
  e.waits.menu_subroutine_entered = true;
  e.stack.slots[static_cast<size_t>(e.stack.depth++)] = resume_position;
  e.text.resume_wait_kind = resume_wait_kind;
  // 1 (page) defers a page wait, 0 (click) defers a click wait, and any other kind, such as 2 for
  // a selection, defers nothing.
  e.text.return_wait = resume_wait_kind == 1   ? DeferredWait::kPage
                       : resume_wait_kind == 0 ? DeferredWait::kClick
                                               : DeferredWait::kNone;
  // The jump comes after the push, so the routine's `return` pops the interrupted position.
  GotoLabel(e, e.text.rgosub_label);
}

// Load (save == false) or save through the slot screen and its confirmation. True when the
// menu is done; false when the right-click menu should show its items again.
void SlotAction(Engine& e, bool save, SavedLayer& saved) {
  // The loop only repeats when the confirmation is not answered Yes and no reset is pending; the
  // slot screen is then shown again.
  RightMenuState& m = *e.right_menu;
  for (;;) {
    // The menu's strings are cleared from the text layer before the slot screen draws over the
    // darkened backdrop.
    ClearTextLayer(e);
    std::string name;
    const int slot = SlotMenu(e, save, &name);
    if (slot < 0) {
      // With a reset pending the screen is left alone, because the game is starting again.
      if (!e.req.menu_reset) RestoreAndShow(e, saved);
      return;
    }
    const std::string question = FormatMessage(save ? msg::kMsgSaveConfirm : msg::kMsgLoadConfirm, {name});
    const int answer = YesNoPrompt(e, question, m.style);
    if (e.req.menu_reset) return;
    if (answer == 1) {
      if (save) {
        // Save files are numbered from 1, so screen index 0 is saved as slot 1.
        SaveGame(e, slot + 1);
        RestoreAndShow(e, saved);
      } else {
        RequestLoad(e, slot + 1);
        // Set so that a waiting selection ends at once instead of carrying on with the old game
        // (SelectionRun::Step checks it).
        e.waits.game_loaded = true;
      }
      return;
    }
  }
}

// A Yes/No question of the menu (reset, end). Returns the answer; on anything but Yes a
// system call puts the screen back, while a right click goes back to the menu's items.
bool Confirm(Engine& e, std::string_view question) {
  // Only an answer of 1 (Yes) counts; No (0) and cancel (-1) both give false.
  ClearTextLayer(e);
  return YesNoPrompt(e, question, e.right_menu->style) == 1;
}

void OpenBacklog(Engine& e, bool right_click, SavedLayer& saved) {
  // After a right click the original text goes back first, so the backlog opens over the screen as
  // it was; the screen is recomposed afterwards only when ShowBacklog returns 0.
  if (right_click) saved.Restore();
  RecomposeAndShow(e);
  if (ShowBacklog(e) == 0) RecomposeAndShow(e);
}

// The menu and the system calls that act through it.
void MenuLoop(Engine& e, int code) {
  RightMenuState& m = *e.right_menu;
  // With -1 the player picks the action from the items; any other code is itself the action, and
  // the items are never shown.
  const bool right_click = code == -1;
  // Taken once before the loop, so every path that restores the screen goes back to the layer from
  // before the menu, even after several rounds.
  SavedLayer saved(e);
  // Only the Reset and End items loop, and only after a right click whose confirmation was not
  // Yes.
  for (;;) {
    int action = code;
    if (right_click) {
      ClearTextLayer(e);
      std::vector<std::string> texts;
      texts.reserve(m.items.size());
      for (const RightMenuItem& item : m.items) texts.push_back(item.text);
      const int chosen = RunMenuSelection(e, texts, m.style);
      // A reset requested during the selection ends the handling without restoring anything.
      if (e.req.menu_reset) return;
      if (chosen < 0) {
        RestoreAndShow(e, saved);
        return;
      }
      // Items hold their own action codes, so the menu's order and its actions are independent.
      action = m.items[static_cast<size_t>(chosen)].action;
    }
    switch (action) {
      case menu_action::kLookback: OpenBacklog(e, right_click, saved); return;
      case menu_action::kWindowErase:
        if (right_click) {
          // The original screen returns first; if the window was not showing, there is nothing to
          // hide.
          RestoreAndShow(e, saved);
          if (!e.text.window_shown) return;
        }
        WindowErase(e);
        return;
      case menu_action::kLoad: SlotAction(e, false, saved); return;
      case menu_action::kSave: SlotAction(e, true, saved); return;
      case menu_action::kReset:
        if (Confirm(e, msg::kMsgResetConfirm)) {
          StopMusicForReset(e);
          // The screen is not restored here, because the pending reset restarts the game.
          e.req.reset_pending = true;
          return;
        }
        if (e.req.menu_reset) return;
        // Back to the menu's items after a right click; a system call instead restores the screen
        // and ends.
        if (right_click) continue;
        RestoreAndShow(e, saved);
        return;
      case menu_action::kSkip:
        RunMenuCommand(e, menu::kSkip);
        RestoreAndShow(e, saved);
        return;
      case menu_action::kSaveDialog:
      case menu_action::kLoadDialog: ShowSaveLoadDialog(e, action == menu_action::kSaveDialog); return;
      case menu_action::kResetDialog:
        // The platform's own message box; only Yes stops the music and asks for the reset.
        if (e.platform.ShowMessageBox(msg::kTitleResetDialog, msg::kMsgResetDialog, MessageBoxButtons::kYesNo,
                                      MessageBoxIcon::kQuestion) == MessageBoxAnswer::kYes) {
          StopMusicForReset(e);
          e.req.reset_pending = true;
        }
        return;
      case menu_action::kEnd:
        // Only Yes destroys the main window.
        if (Confirm(e, msg::kMsgEndConfirm)) DestroyMainWindow(e);
        if (e.req.menu_reset) return;
        if (right_click) continue;
        RestoreAndShow(e, saved);
        return;
      default:  // lookback2 and anything else: the page goes, the window with it until the next text
        ClearPage(e);
        // Both window flags are cleared, so the recompose that follows leaves the text window out
        // of the picture.
        e.text.window_in_scene = false;
        e.text.window_shown = false;
        RecomposeAndShow(e);
        return;
    }
  }
}

// Full-width forms of a number's digits ("12" -> "１２").
std::string FullWidthDigits(std::string_view ascii) {
  // Each ASCII digit becomes the two-byte Shift_JIS full-width digit 0x82 followed by 0x4F plus
  // the digit, so '7' becomes 0x82 0x56; other characters pass through unchanged.
  std::string out;
  for (char c : ascii) {
    if (c >= '0' && c <= '9') {
      out.push_back('\x82');
      out.push_back(static_cast<char>(0x4F + (c - '0')));
    } else if (c == ' ') {
      out.append("\x81\x40");  // the full-width space
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// "しおり１　12月 5日 9時07分" in full-width characters, or the empty slot's dashes.
std::string SlotText(Engine& e, int slot_number, int slot_count, std::string* number_part, bool* has_file) {
  const RightMenuState& m = *e.right_menu;
  std::string number = FullWidthDigits(std::to_string(slot_number));
  // With more than 9 slots, numbers 1 to 9 get a leading full-width space so they line up with
  // two-digit ones: slot 5 of 12 becomes a space followed by ５, 4 bytes in all.
  if (slot_count > 9 && slot_number < 10) number = "\x81\x40" + number;
  *number_part = number;
  std::string text = m.slot_prefix + number + "\x81\x40";
  // A slot counts as holding a save when a modified time is found for its path.
  const auto time = e.files.WritableModifiedTime(SaveSlotPath(e, slot_number));
  *has_file = time.has_value();
  if (time) {
    char stamp[64];
    // The format's own "%2d" pads with spaces, which become full-width ones.
    std::snprintf(stamp, sizeof stamp, "%2d", time->month);
    std::string when = FullWidthDigits(stamp);
    when += "\x8c\x8e";  // 月
    std::snprintf(stamp, sizeof stamp, "%2d", time->day);
    when += FullWidthDigits(stamp) + "\x93\xfa";  // 日
    std::snprintf(stamp, sizeof stamp, "%2d", time->hour);
    when += FullWidthDigits(stamp) + "\x8e\x9e";  // 時
    std::snprintf(stamp, sizeof stamp, "%02d", time->minute);
    when += FullWidthDigits(stamp) + "\x95\xaa";  // 分
    text += when;
  } else {
    text += msg::kTextSlotEmpty;
  }
  return text;
}

// Gives a negative pixel position for the drawing calls, clamped to 1 ... 2^24 so it cannot be
// read as a cell: 0 gives -1 and 300 gives -300.
int PixelPosition(int64_t v) { return -static_cast<int>(std::clamp<int64_t>(v, 1, int64_t{1} << 24)); }

}  // namespace

void WindowErase(Engine& e) {
  InputState& in = e.input;
  SetWindowChipsVisible(e, false);
  HideTextWindow(e, true);
  PresentDirty(e, 1);
  // Clicks and characters still queued are dropped so that they cannot end the hidden state at
  // once.
  e.platform.DiscardPendingClicksAndCharacters();
  in.left_click = in.right_click = false;
  ModalOptions o;
  o.pause_ms = kEraseWaitMs;
  o.ask = PlayerWaitKind::kClick;
  o.what = "hidden text window";
  RunModal(
      e, o, [&](uint32_t) { return e.req.menu_reset || e.req.quit ? ModalStatus::kDone : ModalStatus::kGoOn; },
      [&](const ModalPass& pass) {
        // Only a handled input pass can end the wait; other passes keep animations and deadlines
        // running and then wait for the player.
        if (pass.handled) {
          const bool shown = in.left_click || in.right_click || KeyDown(e, vk::kSpace) || KeyDown(e, vk::kEscape);
          return shown ? ModalStatus::kDone : ModalStatus::kGoOn;
        }
        AnimationTick(e);
        CheckDeadline(e);
        return ModalStatus::kWaitForPlayer;
      });
  // The window stays hidden until Space and Escape are let go (a quit cuts this short), so a held
  // key does not act again on the text that follows.
  WaitWhileHeld(e, kEraseWaitMs, PlayerWaitKind::kClick, "hidden text window",
                [&] { return (KeyDown(e, vk::kSpace) || KeyDown(e, vk::kEscape)) && !e.req.quit; });
  // Clears the click that ended the wait, so it does not also advance the text.
  in.left_click = in.right_click = false;
  e.platform.DiscardPendingClicksAndCharacters();
  SetWindowChipsVisible(e, true);
  ShowTextWindow(e, 2);
  PresentDirty(e, 1);
}

int SlotMenu(Engine& e, bool save, std::string* name) {
  const RightMenuState& m = *e.right_menu;
  const SelectionState& sel = *e.selection;
  InputState& in = e.input;
  const StringGeometry geo = MenuGeometry(e, m.style);
  // The number of slots shown, from `savenumber` clamped to 1 ... 999.
  const int n = std::clamp(e.persist->savenumber, 1, 999);
  const int64_t w = e.host.screen_width, h = e.host.screen_height;
  const int64_t px = m.style.pitch_x, py = m.style.pitch_y;

  DarkenScreen(e, m.style.tint);
  const std::string& title = save ? m.save_title : m.load_title;
  {
    // The title is centred, taking its width as bytes × px / 2: 20 bytes at px 24 on a 640-wide
    // screen starts at 320 - 120 = 200.
    int col = PixelPosition(w / 2 - static_cast<int64_t>(title.size()) * px / 4);
    // Two pitches above the first slot row: with n 10, py 32 and h 480 the title is at 48 and the
    // first row at 112.
    int line = PixelPosition(h / 2 - (n / 2 + 1) * py);
    DrawStringWith(e, geo, title, col, line, e.text.colour.Rgb());
  }
  PlayInterfaceVoice(e, sel.voices.menu_open, "menu_open");

  struct Slot {
    std::string text, number;
    bool has_file = false;
    int64_t top = 0;
  };
  std::vector<Slot> slots(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    Slot& s = slots[static_cast<size_t>(i)];
    s.text = SlotText(e, i + 1, n, &s.number, &s.has_file);
  }
  // The layout width comes from slot 1's text alone.
  const int64_t first_len = static_cast<int64_t>(slots[0].text.size());
  const int64_t left = std::max<int64_t>(1, w / 2 - first_len * px / 4);
  const int64_t right = w / 2 + first_len * px / 4;
  const int64_t top = std::max<int64_t>(1, h / 2 - (n / 2 - 1) * py);
  // Slots holding a save are drawn in menu_off, empty ones in menu_nodata; the highlight uses
  // menu_on for either.
  auto colour_of = [&](int i) { return slots[static_cast<size_t>(i)].has_file ? sel.menu_off : sel.menu_nodata; };
  auto draw = [&](int i, uint32_t rgb) {
    int col = PixelPosition(left);
    int line = PixelPosition(top + i * py);
    DrawStringWith(e, geo, slots[static_cast<size_t>(i)].text, col, line, rgb);
  };
  EventNumberRows rects;
  EventStrings texts;
  for (int i = 0; i < n; ++i) {
    draw(i, colour_of(i));
    texts.push_back(slots[static_cast<size_t>(i)].text);
    // Each row's announced area starts at x 0, matching slot_at, which accepts any x from 0 to
    // `right`.
    rects.push_back({0, top + i * py, right, top + (i + 1) * py - 1});
  }
  e.platform.Observe({"select", {{"form", std::string(save ? "save" : "load")}, {"options", texts}, {"rects", rects}}});

  int highlighted = -1;
  auto highlight = [&](int i) {
    if (i == highlighted) return;
    if (highlighted >= 0) draw(highlighted, colour_of(highlighted));
    highlighted = i;
    if (i >= 0) {
      PlayInterfaceVoice(e, sel.voices.menu_move, "menu_move");
      draw(i, sel.menu_on);
    }
  };
  auto slot_at = [&](int x, int y) {
    if (x < 0 || x > right || y < top || y >= top + n * py) return -1;
    // Row index from the pointer's y: with top 112 and py 32, y 150 gives row 1.
    return static_cast<int>((y - top) / py);
  };

  e.platform.DiscardPendingClicksAndCharacters();
  in.left_click = in.right_click = false;
  // Set one repeat gap into the past so the first arrow press acts at once; the unsigned
  // subtraction wraps harmlessly.
  uint32_t last_key_ms = e.platform.NowMs() - kKeyRepeatMs;
  int result = -1;
  auto done = [&](int r) {
    result = r;
    return ModalStatus::kDone;
  };
  auto step = [&](const ModalPass& pass) {
    if (!pass.handled) {
      AnimationTick(e);
      return ModalStatus::kWaitForPlayer;
    }
    const InputEvent& ev = pass.event;
    if (ev.type == InputEventType::kKeyDown && (ev.key == vk::kUp || ev.key == vk::kDown)) {
      const uint32_t now = e.platform.NowMs();
      if (now - last_key_ms >= kKeyRepeatMs) {
        last_key_ms = now;
        int target = 0;
        if (ev.key == vk::kUp) {
          // The selection wraps: Up from no row or the first row goes to the last row, and Down
          // from no row or the last row goes to the first.
          target = highlighted <= 0 ? n - 1 : highlighted - 1;
        } else {
          target = highlighted < 0 || highlighted >= n - 1 ? 0 : highlighted + 1;
        }
        // The pointer is moved onto the row's top-left corner, so the next mouse move keeps it
        // highlighted.
        const int x = static_cast<int>(left), y = static_cast<int>(top + target * py);
        e.platform.WarpMouse(x, y);
        in.mouse_x = x;
        in.mouse_y = y;
        highlight(target);
      }
    }
    if (ev.type == InputEventType::kMouseMove) highlight(slot_at(ev.x, ev.y));
    const bool left_release = ev.type == InputEventType::kMouseUp && ev.button == MouseButton::kLeft;
    const bool enter = ev.type == InputEventType::kChar && ev.ch == '\r';
    in.left_click = false;
    if ((left_release || enter) && highlighted >= 0) {
      const Slot& s = slots[static_cast<size_t>(highlighted)];
      // Loading an empty slot is refused with the warning voice, and the screen stays open.
      if (save || s.has_file) {
        PlayInterfaceVoice(e, sel.voices.menu_decide, "menu_decide");
        draw(highlighted, colour_of(highlighted));
        // The name keeps the first 4 bytes of the number when there are more than 9 slots (pad
        // plus digit, or two digits), else 2 bytes.
        const size_t number_bytes = n > 9 ? 4 : 2;
        *name = m.slot_prefix + s.number.substr(0, number_bytes);
        e.platform.Observe({"selected", {{"index", int64_t{highlighted}}, {"text", s.text}}});
        return done(highlighted);
      }
      PlayInterfaceVoice(e, sel.voices.menu_warn, "menu_warn");
      return ModalStatus::kGoOn;
    }
    const bool right_release = ev.type == InputEventType::kMouseUp && ev.button == MouseButton::kRight;
    if (right_release || KeyDown(e, vk::kEscape)) {
      // Waits for Escape to be let go so it cannot cancel the menu the player returns to.
      WaitWhileHeld(e, kPollMs, PlayerWaitKind::kSelection, "slot screen", [&] { return KeyDown(e, vk::kEscape); });
      in.right_click = false;
      // Without a cancel voice the row is not redrawn before closing.
      if (!sel.voices.menu_cancel.empty()) {
        if (highlighted >= 0) draw(highlighted, colour_of(highlighted));
        PlayInterfaceVoice(e, sel.voices.menu_cancel, "menu_cancel");
      }
      return done(-1);
    }
    return ModalStatus::kGoOn;
  };
  ModalOptions o;
  o.pause_ms = kPollMs;
  o.ask = PlayerWaitKind::kSelection;
  o.what = save ? "save slot screen" : "load slot screen";
  // A reset or quit ends the screen as a cancel (-1).
  RunModal(
      e, o, [&](uint32_t) { return e.req.menu_reset || e.req.quit ? done(-1) : ModalStatus::kGoOn; }, step,
      [&] { return done(-1); });  // a reader never saves or loads by itself
  return result;
}

void RightClickAction(Engine& e, int code, int resume_wait_kind, int resume_position) {
  RightMenuState& m = *e.right_menu;
  const bool system_call = code != -1;
  // A system call always goes ahead; a right click only when it is not ignored, `rmode` is on, and
  // the current wait does not ignore right clicks.
  const bool allowed =
      system_call || (m.action != kRightClickIgnored && m.enabled != 0 && !e.waits.right_clicks_ignored);
  // `active` blocks a second run while one is under way.
  if (!allowed || m.active) return;
  m.active = true;
  // The guard clears `active` on every return, including one from inside MenuLoop.
  struct ClearActive {
    RightMenuState& m;
    ~ClearActive() { m.active = false; }
  } clear_active{m};

  // A system call does what it names whatever a right click is set to do, so that a game's
  // own "save" or "load" button works while its right click runs a routine.
  if (!system_call) {
    switch (m.action) {
      case kRightClickSubroutine:
        // With no label set, the right click does nothing.
        if (!e.text.rgosub_label.empty()) EnterRightClickRoutine(e, resume_wait_kind, resume_position);
        return;
      case kRightClickBacklog:
        if (ShowBacklog(e) == 0) RecomposeAndShow(e);
        return;
      case kRightClickHideWindow:
        if (e.text.window_shown) WindowErase(e);
        return;
      default:
        // For the menu setting and any other value, an empty item list means nothing happens.
        if (m.items.empty()) return;
        break;
    }
  }
  MenuLoop(e, code);
}

}  // namespace kv
