// The button wait: shows the buttons, follows the mouse, and ends on a click, a key, the wheel,
// a time-out or (text mode) skip and auto mode, with a result code.
#include "ui/button_wait.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "graphics/buttons.h"
#include "graphics/compositor.h"
#include "host/engine.h"
#include "input/message_pump.h"
#include "input/modal_loop.h"
#include "platform/auto_choice.h"
#include "script/executor.h"
#include "script/script_error.h"
#include "sound/sound.h"
#include "text/text_buttons.h"
#include "text/text_display.h"
#include "ui/selection_state.h"
#include "ui/waits.h"

namespace kv {

namespace {

constexpr uint32_t kPollMs = 5;
constexpr uint32_t kKeyReleaseMs = 125;
constexpr uint32_t kCursorMoveMs = 125;

// Takes a key held down: waits up to 125 ms for its release and drops the characters it typed.
bool TakeKey(Engine& e, int vk_code) {
  if (!KeyDown(e, vk_code)) return false;
  ModalOptions o;
  o.pause_ms = 1;
  // Characters of the key go unhandled: a Space or Enter must not also count as a click.
  RunModal(e, o,
           [&](uint32_t elapsed_ms) {
             return KeyDown(e, vk_code) && elapsed_ms < kKeyReleaseMs ? ModalStatus::kGoOn : ModalStatus::kDone;
           },
           {});
  e.platform.DiscardPendingClicksAndCharacters();
  e.input.left_click = false;
  return true;
}

// Every sprite button at cell 0 and shown, every text button normal, the default string.
void ShowButtonsNormal(Engine& e) {
  ButtonState& s = *e.buttons;
  bool any_string = false;
  for (int i = 0; i < s.count; ++i) {
    const ButtonEntry& b = s.table[static_cast<size_t>(i)];
    const ButtonKind kind = b.Kind();
    if (kind != ButtonKind::kSprite && kind != ButtonKind::kExtended) continue;
    any_string = any_string || kind == ButtonKind::kExtended;
    const int n = b.Sprite();
    if (n < 0 || n >= kSpriteCount) continue;
    SpriteSlot& slot = e.scene.sprites[static_cast<size_t>(n)];
    if (slot.image.cell != 0 || slot.visible == 0) {
      slot.image.cell = 0;
      slot.visible = 1;
      AddSpriteDirty(e, slot);
    }
  }
  for (size_t i = 0; TextButtonsLive(e) && i < e.text.buttons.size(); ++i) {
    DrawTextButton(e, static_cast<int>(i), false);
    any_string = any_string || !e.text.buttons[i].slot.empty();
  }
  if (any_string) ApplyExbtnString(e, s.default_exbtn);
  PresentDirty(e, 1);
  s.hovered = s.hovered_text = -1;
}

std::string RectJson(int64_t l, int64_t t, int64_t r, int64_t b) {
  return "[" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b) + "]";
}

// The "buttons" event: every button that can be hit, and the point an automatic player clicks.
ButtonWaitHint ObserveButtons(Engine& e) {
  const ButtonState& s = *e.buttons;
  std::string list = "[";
  ButtonWaitHint hint;
  // The buttons a reader reading along may click, by number (the first of equal numbers kept).
  std::vector<std::pair<int64_t, AutoChooser::ButtonTarget>> targets;
  auto add = [&](int64_t number, int64_t l, int64_t t, int64_t r, int64_t b) {
    if (list.size() > 1) list += ",";
    list += "{\"number\":" + std::to_string(number) + ",\"rect\":" + RectJson(l, t, r, b) + "}";
    const bool on_screen = l <= r && t <= b && r >= 0 && b >= 0 && l < e.host.screen_width && t < e.host.screen_height;
    const bool known = std::any_of(targets.begin(), targets.end(), [&](const auto& p) { return p.first == number; });
    if (number >= 1 && on_screen && !known) {
      const int64_t cl = std::max<int64_t>(l, 0), ct = std::max<int64_t>(t, 0);
      const int64_t cr = std::min<int64_t>(r, e.host.screen_width - 1),
                    cb = std::min<int64_t>(b, e.host.screen_height - 1);
      targets.push_back({number, {static_cast<int>((cl + cr) / 2), static_cast<int>((ct + cb) / 2)}});
    }
  };
  for (int i = 0; i < s.count; ++i) {
    const ButtonEntry& b = s.table[static_cast<size_t>(i)];
    if (b.number <= s.mask) continue;
    add(b.number, b.x, b.y, b.right, b.bottom);
  }
  const size_t text_count = TextButtonsLive(e) ? e.text.buttons.size() : 0;
  for (const TextButton& b : std::span(e.text.buttons).first(text_count)) {
    const int64_t end =
        b.end_x >= b.start_x ? b.end_x : int64_t{e.text.text_x} + int64_t{e.text.pitch_x} * e.text.columns - 1;
    add(b.number, b.start_x, b.start_y, end, int64_t{b.start_y} + e.text.pitch_y - 1);
  }
  list += "]";
  e.platform.Observe({"buttons", {{"buttons", RawJson{list}}}});
  std::stable_sort(targets.begin(), targets.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (!targets.empty()) hint = {true, targets.front().second.x, targets.front().second.y};
  if (AutoChooser* chooser = AutoChooserOf(e.platform)) {
    std::string situation = "buttons@" + std::to_string(e.script.pos);
    std::vector<AutoChooser::ButtonTarget> centres;
    for (const auto& [number, centre] : targets) {
      situation += " " + std::to_string(number);
      centres.push_back(centre);
    }
    chooser->OfferButtons(std::move(situation), std::move(centres));
  }
  return hint;
}

// Up and Down without `getcursor`: the pointer jumps to the previous or next button.
void MovePointerToButton(Engine& e, int direction) {
  ButtonState& s = *e.buttons;
  if (s.count == 0) return;
  int i = s.hovered;
  for (int tries = 0; tries < s.count; ++tries) {
    i = i < 0 ? (direction > 0 ? 0 : s.count - 1) : (i + direction + s.count) % s.count;
    const ButtonEntry& b = s.table[static_cast<size_t>(i)];
    if (b.x < 1 || b.y < 1 || b.number <= s.mask) continue;
    int px = b.x, py = b.y;
    if (s.transparent_hit && (b.Kind() == ButtonKind::kSprite || b.Kind() == ButtonKind::kExtended)) {
      const int n = b.Sprite();
      const SpriteImage& image = e.scene.sprites[static_cast<size_t>(n)].image;
      bool found = false;
      for (int y = 0; y < b.height && !found; ++y) {
        for (int x = 0; x < b.width && !found; ++x) {
          if (!IsTransparentAt(image, x, y)) px = b.x + x, py = b.y + y, found = true;
        }
      }
    }
    e.platform.WarpMouse(px, py);
    e.input.mouse_x = px;
    e.input.mouse_y = py;
    UpdateHover(e, px, py);
    return;
  }
}

// Step 5 of the loop: the keys the wait reports. Returns true with `result` set when one ends it.
bool CheckKeys(Engine& e, bool& enter_released, uint32_t& last_cursor_move, int32_t& result) {
  const KeyReportSwitches& k = e.waits.keys;
  ButtonState& s = *e.buttons;
  auto report = [&](int vk_code, int32_t code) {
    if (!TakeKey(e, vk_code)) return false;
    result = code;
    return true;
  };
  if (!k.cursor_keys && e.platform.NowMs() - last_cursor_move >= kCursorMoveMs) {
    for (const auto& [vk_code, direction] : {std::pair{vk::kUp, -1}, std::pair{vk::kDown, 1}}) {
      if (!KeyDown(e, vk_code)) continue;
      last_cursor_move = e.platform.NowMs();
      MovePointerToButton(e, direction);
      break;
    }
  }
  if ((k.page || k.page_up) && report(vk::kPrior, btn::kPageUp)) return true;
  if (k.page && report(vk::kNext, btn::kPageDown)) return true;
  if (k.insert && report(vk::kInsert, btn::kInsert)) return true;
  if (k.zxc && (report('Z', btn::kZ) || report('X', btn::kX) || report('C', btn::kC))) return true;
  if (k.enter) {
    if (!KeyDown(e, vk::kReturn)) {
      enter_released = true;
    } else if (enter_released && report(vk::kReturn, btn::kEnter)) {
      return true;
    }
  }
  if (k.tab && report(vk::kTab, btn::kTab)) return true;
  if (k.function_keys) {
    for (int f = 0; f < 12; ++f) {
      if (report(vk::kF1 + f, btn::kF1 - f)) return true;
    }
  }
  if (k.cursor_keys && (report(vk::kUp, btn::kCursorUp) || report(vk::kRight, btn::kCursorRight) ||
                        report(vk::kDown, btn::kCursorDown) || report(vk::kLeft, btn::kCursorLeft))) {
    return true;
  }
  if (k.escape_space) {
    if (!s.space_off && report(vk::kSpace, btn::kSpace)) return true;
    if (TakeKey(e, vk::kEscape)) {
      if (s.esc_cursor && (s.hovered >= 0 || s.hovered_text >= 0)) {
        e.platform.WarpMouse(s.esc_x, s.esc_y);
        e.input.mouse_x = s.esc_x;
        e.input.mouse_y = s.esc_y;
        UpdateHover(e, s.esc_x, s.esc_y);
        return false;
      }
      result = btn::kEscape;
      return true;
    }
  }
  return false;
}

int32_t ClickResult(Engine& e) {
  ButtonState& s = *e.buttons;
  if (s.hovered_text >= 0) {
    s.clicked_text = s.hovered_text;
    return e.text.buttons[static_cast<size_t>(s.hovered_text)].number;
  }
  if (s.hovered >= 0) return s.table[static_cast<size_t>(s.hovered)].number;
  return 0;
}

// The pass of a button wait; `result` is what the wait returns.
class ButtonWaitPass : public ModalWait {
 public:
  ButtonWaitPass(Engine& e, ButtonWaitMode mode, uint32_t start, bool& timed_out)
      : e_(e),
        text_(mode == ButtonWaitMode::kText),
        start_skip_(e.input.skip_mode),
        start_auto_(e.input.auto_mode),
        enter_released_(!KeyDown(e, vk::kReturn)),
        last_cursor_move_(start - kCursorMoveMs),
        timed_out_(timed_out) {}

  ModalStatus Before(uint32_t elapsed) override {
    Engine& e = e_;
    ButtonState& s = *e.buttons;
    InputState& in = e.input;
    if (e.waits.keys.skip_change) {
      if (in.skip_mode != start_skip_) return Finish(btn::kSkipChanged);
      if (in.auto_mode != start_auto_) return Finish(btn::kAutoChanged);
    }
    if (text_ && ((in.skip_mode && !in.autoclick) || SkipKeyHeld(e))) return Finish(0);
    // A reset or a load chosen from the menu bar is carried out at the next statement.
    if (e.req.menu_reset || e.waits.game_loaded) return Finish(0);
    if (text_ && in.auto_mode && VoiceFinished(e) && AutoTimeElapsed(e, elapsed)) return Finish(0);
    if (text_ && in.autoclick && static_cast<int64_t>(elapsed) >= e.waits.autoclick_ms) return Finish(0);
    if (s.timeout_ms >= 0 && static_cast<int64_t>(elapsed) > s.timeout_ms &&
        !(s.timeout_waits_voice && !VoiceFinished(e))) {
      s.elapsed_ms = static_cast<uint32_t>(s.timeout_ms);
      timed_out_ = true;
      return Finish(e.waits.keys.wheel ? btn::kTimeOutWheel : btn::kTimeOut);
    }
    return ModalStatus::kGoOn;
  }

  ModalStatus Step(const ModalPass& pass) override {
    Engine& e = e_;
    ButtonState& s = *e.buttons;
    InputState& in = e.input;
    const bool got = pass.handled;
    const InputEvent& ev = pass.event;
    if (got && ev.type == InputEventType::kMouseMove) {
      const int line = s.area_line;
      if ((line > 0 && in.mouse_y < line) || (line < 0 && in.mouse_y > -int64_t{line})) {
        if (!e.text.btnnowindowerase) ShowArea(e, Rect{0, 0, e.host.screen_width - 1, e.host.screen_height - 1});
        return Finish(btn::kAreaLine);
      }
      UpdateHover(e, in.mouse_x, in.mouse_y);
    }
    int32_t key_result = 0;
    if (CheckKeys(e, enter_released_, last_cursor_move_, key_result)) return Finish(key_result);

    if (in.left_click || (s.down_mode && KeyDown(e, vk::kLButton))) {
      in.left_click = false;
      return Finish(ClickResult(e));
    }
    if (got && e.waits.keys.wheel && ev.type == InputEventType::kWheel && ev.wheel_delta != 0) {
      return Finish(ev.wheel_delta > 0 ? btn::kTimeOut : btn::kWheelToward);
    }
    if (in.right_click) {
      in.right_click = false;
      return Finish(btn::kRightClick);
    }
    if (s.mouseover_low > 0 && s.hovered >= 0) {
      const int32_t n = s.table[static_cast<size_t>(s.hovered)].number;
      if (n >= s.mouseover_low && n <= s.mouseover_high) return Finish(n);
    }
    AnimationTick(e);
    // A wait with a time-out, or one that auto mode or automatic clicks will end, goes on by
    // itself; otherwise the backend says whether input may come.
    const bool ends_by_itself = s.timeout_ms >= 0 || (text_ && (in.auto_mode || in.autoclick));
    return ends_by_itself ? ModalStatus::kGoOn : ModalStatus::kWaitForPlayer;
  }

  int32_t result() const { return result_; }

 private:
  ModalStatus Finish(int32_t result) {
    result_ = result;
    return ModalStatus::kDone;
  }

  Engine& e_;
  const bool text_;
  const bool start_skip_, start_auto_;
  bool enter_released_;
  uint32_t last_cursor_move_;
  bool& timed_out_;
  int32_t result_ = 0;
};

int32_t WaitLoop(Engine& e, ButtonWaitMode mode, uint32_t start, const ButtonWaitHint& hint, bool& timed_out) {
  ButtonWaitPass pass(e, mode, start, timed_out);
  ModalOptions o;
  o.idle_pause_ms = kPollMs;  // a pass that handled an event goes round again at once
  o.button_hint = &hint;
  o.what = "button wait";
  o.flush_on_long_wait = true;  // title screens are where players quit
  o.start_ms = start;
  RunModal(e, o, pass);
  return pass.result();
}

}  // namespace

int32_t ButtonWait(Engine& e, ButtonWaitMode mode) {
  ButtonState& s = *e.buttons;
  InputState& in = e.input;
  const uint32_t start = e.platform.NowMs();
  if (!e.text.btnnowindowerase && mode == ButtonWaitMode::kPlain) HideTextWindow(e);
  if (mode != ButtonWaitMode::kText) in.skip_mode = false;
  if (mode == ButtonWaitMode::kSelect) e.platform.DiscardPendingMenuCommands();
  if (mode == ButtonWaitMode::kText && e.platform.TakePendingLeftButtonUp()) {
    while (e.platform.TakePendingLeftButtonUp()) {
    }
    in.auto_mode = in.skip_mode = false;
  }
  // Clicks and characters from before the wait do not answer it; the first pass of the loop
  // takes the next message.
  e.platform.DiscardPendingClicksAndCharacters();
  in.left_click = in.right_click = false;

  ShowButtonsNormal(e);
  int32_t result = 0;
  bool timed_out = false;
  if (mode == ButtonWaitMode::kText && ((in.skip_mode && !in.autoclick) || SkipKeyHeld(e))) {
    result = 0;
  } else {
    for (int i = 0; i < s.count; ++i) {
      const ButtonEntry& b = s.table[static_cast<size_t>(i)];
      if (b.Kind() == ButtonKind::kSelection) DrawSelectionButton(e, b, false);
    }
    const ButtonWaitHint hint = ObserveButtons(e);
    if (!e.modes.mode_morvel) {
      int x = 0, y = 0;
      e.platform.GetMousePosition(x, y);
      in.mouse_x = x;
      in.mouse_y = y;
      UpdateHover(e, x, y);
    }
    result = WaitLoop(e, mode, e.platform.NowMs(), hint, timed_out);
  }
  // Buttons over `csel` choices: outside selectbtnwait the page and the choices are done with.
  const bool had_choices = std::any_of(s.table.begin(), s.table.begin() + s.count,
                                       [](const ButtonEntry& b) { return b.Kind() == ButtonKind::kSelection; });
  if (had_choices && mode != ButtonWaitMode::kSelect) {
    ClearPage(e);
    e.selection->csel_texts.clear();
    e.selection->csel_count = 0;
  }
  // A time-out records the time-out itself as the wait's length.
  if (!timed_out) s.elapsed_ms = e.platform.NowMs() - start;
  // A wait a reader's rule answered says which rule it was.
  AutoChooser* chooser = AutoChooserOf(e.platform);
  const std::string chosen_by = chooser != nullptr ? chooser->TakeButtonChooser() : std::string();
  if (chosen_by.empty()) {
    e.platform.Observe({"button", {{"result", int64_t{result}}}});
  } else {
    e.platform.Observe({"button", {{"result", int64_t{result}}, {"policy", chosen_by}}});
  }
  return result;
}

}  // namespace kv
