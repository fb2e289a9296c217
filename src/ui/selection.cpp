// RunSelection in its two forms, the Yes/No prompt and the interface voices.
#include "ui/selection.h"

#include <algorithm>
#include <vector>

#include "common/messages.h"
#include "graphics/compositor.h"
#include "graphics/glyphs.h"
#include "host/engine.h"
#include "input/message_pump.h"
#include "input/modal_loop.h"
#include "platform/auto_choice.h"
#include "script/script_error.h"
#include "sound/sound.h"
#include "text/text_display.h"
#include "text/window_text.h"
#include "ui/backlog.h"
#include "ui/selection_state.h"
#include "ui/waits.h"

namespace kv {

namespace {

// The option a reader reading along takes at a choice: the platform's rule, else the first.
int AutoPick(Engine& e, const std::string& situation, int count, std::string& chosen_by) {
  // Without a chooser, or with no options, the first option is taken and recorded as "first"; a
  // chooser's answer is clamped into range, so 5 out of 3 options becomes 2.
  AutoChooser* chooser = AutoChooserOf(e.platform);
  if (chooser == nullptr || count <= 0) {
    chosen_by = "first";
    return 0;
  }
  return std::clamp(chooser->PickOption(situation, count, chosen_by), 0, count - 1);
}

// Pause between passes of the selection and prompt loops, and while waiting for Escape to be let
// go.
constexpr uint32_t kPollMs = 5;
// Shortest gap between two arrow-key moves; faster repeats are dropped.
constexpr uint32_t kKeyRepeatMs = 125;

Rect WholeScreen(const Engine& e) { return {0, 0, e.host.screen_width - 1, e.host.screen_height - 1}; }

// Waits until Escape is let go (a held Escape would otherwise cancel again at once).
void AwaitEscapeRelease(Engine& e, const char* what) {
  WaitWhileHeld(e, kPollMs, PlayerWaitKind::kSelection, what, [&] { return KeyDown(e, vk::kEscape); });
}

// Integer half, rounding toward zero: 641 gives 320.
int64_t Half(int64_t v) { return v / 2; }

// One run of a selection. Coordinates are kept in 64 bits: pitches and pens are script numbers.
class SelectionRun : public ModalWait {
 public:
  // The highlight and normal colours come from the menu pair or the choice pair. Only the menu
  // form uses `style`, so it must not be null there.
  SelectionRun(Engine& e, std::span<const std::string> texts, bool menu, int column, int line, const MenuStyle* style)
      : e_(e), texts_(texts), menu_(menu), column_(column), first_line_(line) {
    const SelectionState& s = *e.selection;
    on_ = menu ? s.menu_on : s.select_on;
    off_ = menu ? s.menu_off : s.select_off;
    if (menu) geometry_ = MenuGeometry(e, *style);
  }

  int Run(int resume_position) {
    Engine& e = e_;
    InputState& in = e.input;
    PlayInterfaceVoice(e, menu_ ? e.selection->voices.menu_open : e.selection->voices.select_open,
                       menu_ ? "menu_open" : "select_open");
    // Cleared at the start so Step only sees a routine entered during this run.
    e.waits.menu_subroutine_entered = false;
    in.skip_mode = false;
    if (menu_) {
      DarkenScreen(e, menu_tint_);
    } else {
      ShowWindowForSelection();
    }
    Layout();
    Announce();

    e.platform.DiscardPendingClicksAndCharacters();
    in.left_click = in.right_click = false;
    // Unless `mode_morvel` is set, the choice already under the pointer starts highlighted.
    if (!e.modes.mode_morvel) {
      int x = 0, y = 0;
      e.platform.GetMousePosition(x, y);
      PointAt(x, y);
    }
    // One repeat gap into the past, so the first arrow press acts at once.
    last_key_ms_ = e.platform.NowMs() - kKeyRepeatMs;

    resume_position_ = resume_position;
    ModalOptions o;
    o.pause_ms = kPollMs;
    o.ask = PlayerWaitKind::kSelection;
    o.what = menu_ ? "menu" : "selection";
    RunModal(e, o, *this);
    return result_;
  }

  // A reset ends the run with 0.
  ModalStatus Before(uint32_t) override { return e_.req.menu_reset ? Finish(0) : ModalStatus::kGoOn; }

  ModalStatus Step(const ModalPass& pass) override {
    Engine& e = e_;
    InputState& in = e.input;
    StepWithKeys();
    if (pass.handled && pass.event.type == InputEventType::kMouseMove) PointAt(in.mouse_x, in.mouse_y);
    if (in.left_click) {
      in.left_click = false;
      // A click with nothing highlighted is dropped.
      if (highlighted_ >= 0) return Finish(Decide(highlighted_));
    }
    // Only in the text-window form: each turn of the wheel with a positive value opens the backlog
    // once, with 2 (selection) as the wait to come back to.
    if (!menu_ && in.last_message == static_cast<int>(InputEventType::kWheel) && in.last_param > 0) {
      in.last_message = 0;  // one backlog per turn of the wheel
      e.text.resume_wait_kind = 2;
      ShowBacklog(e);
      if (e.req.menu_reset) return Finish(0);
    }
    if (in.right_click || KeyDown(e, vk::kEscape)) {
      AwaitEscapeRelease(e, "selection");
      in.right_click = false;
      // In the menu form, a cancel returns kSelectionCancelled; in the text-window form, it runs
      // the right-click handling instead.
      if (menu_) {
        PlayInterfaceVoice(e, e.selection->voices.menu_cancel, "menu_cancel");
        Unhighlight();
        return Finish(kSelectionCancelled);
      }
      Unhighlight();
      e.text.resume_wait_kind = 2;
      RunRightClickHandling(e, 2, resume_position_);
      // The selection ends only when the handling entered the routine, asked for a reset or loaded
      // a game; otherwise the same choices stay up.
      if (e.waits.menu_subroutine_entered || e.req.reset_pending || e.waits.game_loaded) {
        return Finish(kSelectionCancelled);
      }
    }
    if (!menu_) AnimationTick(e);
    return ModalStatus::kWaitForPlayer;
  }

  // A reader takes the choice the platform's rule picks (the first, unless told otherwise).
  ModalStatus AutoAnswer() override {
    // The situation handed to the chooser is "menu@" or "select@" plus the script position,
    // followed by each option on its own line.
    std::string situation = std::string(menu_ ? "menu@" : "select@") + std::to_string(resume_position_);
    for (const std::string& t : texts_) situation += "\n" + t;
    std::string chosen_by;
    const int j = AutoPick(e_, situation, Count(), chosen_by);
    Highlight(j);
    return Finish(Decide(j, chosen_by));
  }

  void set_menu_tint(uint32_t tint) { menu_tint_ = tint; }

 private:
  int Count() const { return static_cast<int>(texts_.size()); }

  ModalStatus Finish(int result) {
    result_ = result;
    return ModalStatus::kDone;
  }

  // If the window is already showing, it is put back into the scene and recomposed; otherwise
  // ShowTextWindow brings it up.
  void ShowWindowForSelection() {
    Engine& e = e_;
    if (e.text.window_shown) {
      e.text.window_in_scene = true;
      Compose(e, nullptr);
      ShowArea(e, WholeScreen(e));
    } else {
      ShowTextWindow(e, 2);
    }
  }

  // Draws every choice in the off colour and works out where each one can be pointed at.
  void Layout() {
    Engine& e = e_;
    const int n = Count();
    hit_.assign(static_cast<size_t>(n), Rect{});
    if (menu_) {
      size_t longest = 0;
      for (const std::string& t : texts_) longest = std::max(longest, t.size());
      const int64_t w = e.host.screen_width, h = e.host.screen_height;
      const int64_t px = geometry_.pitch_x, py = geometry_.pitch_y;
      const int64_t half = n / 2;
      // The block is centred on the longest choice, measured as bytes × px / 4 either side of the
      // centre: w 640, px 24 and 16 bytes give 224 to 415.
      const int64_t left = Half(w) - px * static_cast<int64_t>(longest) / 4;
      const int64_t right = Half(w) + px * static_cast<int64_t>(longest) / 4 - 1;
      for (int j = 0; j < n; ++j) {
        // Rows are centred on the screen's middle. With n 4, py 32 and h 480, row 0 spans 176 to
        // 207 and row 2 starts at 240.
        const int64_t top = Half(h) - (half - j) * py;
        const int64_t bottom = Half(h) + (j - half + 1) * py - 1;
        hit_[static_cast<size_t>(j)] = {Clamp(left), Clamp(top), Clamp(right), Clamp(bottom)};
      }
    } else {
      const TextWindow& t = e.text;
      lines_.assign(static_cast<size_t>(n) + 1, first_line_);
      int line = first_line_;
      int widest = 0;
      for (int j = 0; j < n; ++j) {
        lines_[static_cast<size_t>(j)] = line;
        int col = j == 0 ? column_ : 0;
        const int before = line;
        // DrawStringAt moves `line` past what it drew and returns the width drawn, which is used
        // as a cell count below.
        widest = std::max(widest, DrawStringAt(e, texts_[static_cast<size_t>(j)], col, line, off_));
        // An empty choice still takes its line, so that it can be pointed at and chosen.
        if (line == before && line < INT32_MAX) ++line;
      }
      // The line after the last choice, which closes the last choice's hit area.
      lines_[static_cast<size_t>(n)] = line;
      const int64_t left = int64_t{t.text_x} + column_ + 1;
      const int64_t right = int64_t{t.text_x} + (int64_t{column_} + widest) * t.pitch_x;
      for (int j = 0; j < n; ++j) {
        const int64_t top = int64_t{lines_[static_cast<size_t>(j)]} * t.pitch_y + t.text_y;
        const int64_t bottom = int64_t{lines_[static_cast<size_t>(j) + 1]} * t.pitch_y + t.text_y - 1;
        hit_[static_cast<size_t>(j)] = {Clamp(left), Clamp(top), Clamp(right), Clamp(bottom)};
      }
      // The text-window form drew its choices while laying them out, so the drawing loop below is
      // skipped.
      return;
    }
    for (int j = 0; j < n; ++j) Draw(j, off_);
  }

  void Announce() {
    EventStrings options(texts_.begin(), texts_.end());
    EventNumberRows rects;
    for (const Rect& r : hit_) rects.push_back({r.left, r.top, r.right, r.bottom});
    e_.platform.Observe({"select",
                         {{"form", std::string(menu_ ? "menu" : "window")},
                          {"options", std::move(options)},
                          {"rects", std::move(rects)}}});
  }

  void Draw(int j, uint32_t rgb) {
    const std::string& text = texts_[static_cast<size_t>(j)];
    if (menu_) {
      // A pixel position is given as a negative column and line; 0 would mean the first cell.
      int col = -std::max(hit_[static_cast<size_t>(j)].left, 1);
      int line = -std::max(hit_[static_cast<size_t>(j)].top, 1);
      DrawStringWith(e_, geometry_, text, col, line, rgb);
    } else {
      // Matches Layout: only the first choice starts at `column_`, the others at column 0.
      int col = j == 0 ? column_ : 0;
      int line = lines_[static_cast<size_t>(j)];
      DrawStringAt(e_, text, col, line, rgb);
    }
  }

  int ChoiceAt(int x, int y) const {
    for (int j = 0; j < Count(); ++j) {
      const Rect& r = hit_[static_cast<size_t>(j)];
      // Areas are inclusive, and the first match wins where two overlap.
      if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return j;
    }
    return -1;
  }

  void Highlight(int j) {
    // Moving within the same choice neither redraws nor replays the move voice.
    if (j == highlighted_) return;
    if (highlighted_ >= 0) Draw(highlighted_, off_);
    highlighted_ = j;
    if (j >= 0) {
      const InterfaceVoices& v = e_.selection->voices;
      PlayInterfaceVoice(e_, menu_ ? v.menu_move : v.select_move, menu_ ? "menu_move" : "select_move");
      Draw(j, on_);
    }
  }

  void Unhighlight() {
    if (highlighted_ >= 0) Draw(highlighted_, off_);
    highlighted_ = -1;
  }

  void PointAt(int x, int y) { Highlight(ChoiceAt(x, y)); }

  // The Up and Down keys move the mouse pointer onto the previous or next choice, wrapping.
  void StepWithKeys() {
    Engine& e = e_;
    const bool up = KeyDown(e, vk::kUp), down = KeyDown(e, vk::kDown);
    if (!up && !down) return;
    const uint32_t now = e.platform.NowMs();
    // Held arrows move at most once per kKeyRepeatMs.
    if (now - last_key_ms_ < kKeyRepeatMs) return;
    last_key_ms_ = now;
    const int n = Count();
    int target = 0;
    if (up) {
      target = highlighted_ <= 0 ? n - 1 : highlighted_ - 1;
    } else {
      target = highlighted_ < 0 || highlighted_ >= n - 1 ? 0 : highlighted_ + 1;
    }
    const Rect& r = hit_[static_cast<size_t>(target)];
    // The top-left corner lies inside the inclusive area, so PointAt finds the target choice.
    e.platform.WarpMouse(r.left, r.top);
    e.input.mouse_x = r.left;
    e.input.mouse_y = r.top;
    PointAt(r.left, r.top);
  }

  // `chosen_by`: the rule of an automatic player that chose, empty for the player's own choice.
  int Decide(int j, const std::string& chosen_by = {}) {
    const InterfaceVoices& v = e_.selection->voices;
    PlayInterfaceVoice(e_, menu_ ? v.menu_decide : v.select_decide, menu_ ? "menu_decide" : "select_decide");
    Draw(j, off_);
    // Cleared so a later Unhighlight does not redraw the choice.
    highlighted_ = -1;
    ObservedEvent event{"selected", {{"index", int64_t{j}}, {"text", texts_[static_cast<size_t>(j)]}}};
    // The "policy" field appears only when an automatic player chose.
    if (!chosen_by.empty()) event.fields.push_back({"policy", chosen_by});
    e_.platform.Observe(event);
    return j;
  }

  static int Clamp(int64_t v) {
    // The limit of ±2^24 keeps the narrowing to int in range, whatever the script's pitches.
    constexpr int64_t kFar = int64_t{1} << 24;
    return static_cast<int>(std::clamp(v, -kFar, kFar));
  }

  Engine& e_;
  std::span<const std::string> texts_;
  bool menu_;
  int resume_position_ = 0;
  int result_ = 0;
  int column_;
  int first_line_;
  uint32_t on_ = 0, off_ = 0;
  // White by default; RunMenuSelection sets the style's tint before Run.
  uint32_t menu_tint_ = 0xFFFFFF;
  StringGeometry geometry_;
  std::vector<int> lines_;  // text-window form: each choice's first line, then the line after
  std::vector<Rect> hit_;   // where each choice can be pointed at (inclusive)
  int highlighted_ = -1;
  uint32_t last_key_ms_ = 0;
};

}  // namespace

StringGeometry MenuGeometry(const Engine& e, const MenuStyle& style) {
  StringGeometry g;
  g.font_w = style.font_w;
  g.font_h = style.font_h;
  g.pitch_x = style.pitch_x;
  g.pitch_y = style.pitch_y;
  g.bold = style.bold;
  g.shadow = style.shadow;
  // Menu strings are clipped to the whole screen, not to the text window.
  g.clip = WholeScreen(e);
  g.menu = true;
  return g;
}

// The screen without the text window, darkened and shown: the menu's backdrop. Its strings are
// drawn from this scene, so a string drawn again first takes its cells back from it.
void DarkenScreen(Engine& e, uint32_t tint) {
  const bool in_scene = e.text.window_in_scene;
  // The window flag is off and the right-click flag is on only while composing the backdrop, and
  // both are set back right after.
  e.text.window_in_scene = false;
  // The backdrop is the right-click menu's own picture: under `mode_vexa` the compositor leaves
  // sprites 0 ... 9, the bars and the number displays out of it.
  e.text.rclick_menu_showing = true;
  Compose(e, nullptr);
  e.text.rclick_menu_showing = false;
  e.text.window_in_scene = in_scene;
  // Without a scene bitmap, nothing is tinted or shown.
  if (!e.scene.scene_buffer.HasBitmap()) return;
  TintRectangle(e.scene.scene_buffer, WholeScreen(e), tint);
  ShowArea(e, WholeScreen(e));
}

int RunSelectionResumingAt(Engine& e, std::span<const std::string> texts, int column, int line, int resume_position) {
  // An empty list returns kSelectionCancelled without drawing or waiting.
  if (texts.empty()) return kSelectionCancelled;
  SelectionRun run(e, texts, false, column, line, nullptr);
  return run.Run(resume_position);
}

int RunSelection(Engine& e, std::span<const std::string> texts, int column, int line) {
  return RunSelectionResumingAt(e, texts, column, line, e.script.pos);
}

int RunMenuSelection(Engine& e, std::span<const std::string> items, const MenuStyle& style) {
  if (items.empty()) return kSelectionCancelled;
  SelectionRun run(e, items, true, 0, 0, &style);
  run.set_menu_tint(style.tint);
  return run.Run(e.script.pos);
}

// Returns 1 for Yes, 0 for No, and -1 for a cancel or a reset.
int YesNoPrompt(Engine& e, std::string_view message, const MenuStyle& style) {
  InputState& in = e.input;
  const InterfaceVoices& v = e.selection->voices;
  const StringGeometry geo = MenuGeometry(e, style);
  in.skip_mode = false;
  DarkenScreen(e, style.tint);
  const int64_t w = e.host.screen_width, h = e.host.screen_height;
  const int64_t px = style.pitch_x, py = style.pitch_y;
  auto pixel = [](int64_t v) { return -static_cast<int>(std::clamp<int64_t>(v, 1, int64_t{1} << 24)); };
  {
    // The question is centred as bytes × px / 4 either side, one pitch above the middle.
    int col = pixel(w / 2 - static_cast<int64_t>(message.size()) * px / 4);
    int line = pixel(h / 2 - py);
    DrawStringWith(e, geo, message, col, line, e.text.colour.Rgb());
  }
  PlayInterfaceVoice(e, v.menu_open, "menu_open");
  const int64_t answer_y = h / 2 + py;
  // With w 640 and px 24, Yes starts at 224 and No at 368; each answer's area is 3 pitches wide.
  const int64_t answer_x[2] = {w / 2 - 4 * px, w / 2 + 2 * px};  // はい, いいえ
  const std::string_view answer_text[2] = {msg::kTextYes, msg::kTextNo};
  auto draw = [&](int k, uint32_t rgb) {
    int col = pixel(answer_x[k]);
    int line = pixel(answer_y);
    DrawStringWith(e, geo, answer_text[k], col, line, rgb);
  };
  draw(0, e.selection->menu_off);
  draw(1, e.selection->menu_off);
  e.platform.Observe({"select",
                      {{"form", std::string("yesno")},
                       {"options", EventStrings{std::string(msg::kTextYes), std::string(msg::kTextNo)}},
                       {"rects", EventNumberRows{{answer_x[0], answer_y, answer_x[0] + 3 * px, answer_y + py - 1},
                                                 {answer_x[1], answer_y, answer_x[1] + 3 * px, answer_y + py - 1}}}}});

  int highlighted = -1;
  auto highlight = [&](int k) {
    if (k == highlighted) return;
    if (highlighted >= 0) draw(highlighted, e.selection->menu_off);
    highlighted = k;
    if (k >= 0) {
      PlayInterfaceVoice(e, v.menu_move, "menu_move");
      draw(k, e.selection->menu_on);
    }
  };
  auto answer_at = [&](int x, int y) {
    if (y < answer_y || y >= answer_y + py) return -1;
    for (int k = 0; k < 2; ++k) {
      if (x >= answer_x[k] && x <= answer_x[k] + 3 * px) return k;
    }
    return -1;
  };
  auto finish = [&](int k, const std::string& chosen_by = {}) {
    PlayInterfaceVoice(e, k == 0 ? v.menu_yes : v.menu_no, k == 0 ? "menu_yes" : "menu_no");
    draw(k, e.selection->menu_off);
    ObservedEvent event{"selected", {{"index", int64_t{k}}, {"text", std::string(answer_text[k])}}};
    if (!chosen_by.empty()) event.fields.push_back({"policy", chosen_by});
    e.platform.Observe(event);
    // Maps the answer's index to the result: はい (0) gives 1, いいえ (1) gives 0.
    return k == 0 ? 1 : 0;
  };

  e.platform.DiscardPendingClicksAndCharacters();
  in.left_click = in.right_click = false;
  uint32_t last_key_ms = e.platform.NowMs() - kKeyRepeatMs;
  int result = -1;
  auto done = [&](int r) {
    result = r;
    return ModalStatus::kDone;
  };
  auto step = [&](const ModalPass& pass) {
    if (!pass.handled) return ModalStatus::kGoOn;  // the platform was asked already
    const InputEvent& ev = pass.event;
    if (ev.type == InputEventType::kKeyDown &&
        (ev.key == vk::kLeft || ev.key == vk::kUp || ev.key == vk::kRight || ev.key == vk::kDown)) {
      const uint32_t now = e.platform.NowMs();
      if (now - last_key_ms >= kKeyRepeatMs) {
        last_key_ms = now;
        // Any arrow key toggles the highlight: from nothing or No to Yes, and from Yes to No.
        const int k = highlighted == 0 ? 1 : 0;
        // One pixel inside the answer, so the pointer lands within its area.
        const int x = static_cast<int>(answer_x[k]) + 1, y = static_cast<int>(answer_y) + 1;
        e.platform.WarpMouse(x, y);
        in.mouse_x = x;
        in.mouse_y = y;
        highlight(k);
      }
    }
    if (ev.type == InputEventType::kMouseMove) highlight(answer_at(ev.x, ev.y));
    const bool left_release = ev.type == InputEventType::kMouseUp && ev.button == MouseButton::kLeft;
    const bool enter = ev.type == InputEventType::kChar && ev.ch == '\r';
    in.left_click = false;
    if ((left_release || enter) && highlighted >= 0) return done(finish(highlighted));
    const bool right_release = ev.type == InputEventType::kMouseUp && ev.button == MouseButton::kRight;
    if (right_release || KeyDown(e, vk::kEscape)) {
      AwaitEscapeRelease(e, "yes/no prompt");
      in.right_click = false;
      if (!v.menu_cancel.empty()) {
        if (highlighted >= 0) draw(highlighted, e.selection->menu_off);
        PlayInterfaceVoice(e, v.menu_cancel, "menu_cancel");
      }
      return done(-1);
    }
    return ModalStatus::kGoOn;
  };
  ModalOptions o;
  o.pause_ms = kPollMs;
  o.ask = PlayerWaitKind::kSelection;
  // With `ask_first`, the platform is asked before the input passes begin.
  o.ask_first = true;
  o.what = "yes/no prompt";
  RunModal(
      e, o, [&](uint32_t) { return e.req.menu_reset ? done(-1) : ModalStatus::kGoOn; }, step,
      [&] {
        std::string chosen_by;
        // The chooser sees "yesno@" plus the script position and the question; its index 0 means
        // Yes.
        const int k = AutoPick(e, "yesno@" + std::to_string(e.script.pos) + "\n" + std::string(message), 2, chosen_by);
        highlight(k);
        return done(finish(k, chosen_by));
      });
  return result;
}

void PlayInterfaceVoice(Engine& e, const std::string& file, std::string_view kind) {
  // An empty file name plays nothing and records nothing.
  if (file.empty()) return;
  // Kept and shown in the transcript as well, so that what is heard can be checked.
  SelectionState& s = *e.selection;
  s.last_voice = file;
  s.last_voice_kind = std::string(kind);
  ++s.voice_requests;
  e.platform.Observe({"sysvoice", {{"file", file}, {"kind", std::string(kind)}}});
  PlaySystemSound(e, file, false);
}

}  // namespace kv
