// The click wait, the timed wait, the wait cursors and the right-click hook.
#include "ui/waits.h"

#include <algorithm>
#include <limits>
#include <string>

#include "common/messages.h"
#include "graphics/animation.h"
#include "graphics/compositor.h"
#include "graphics/image_loader.h"
#include "graphics/pixel_ops.h"
#include "host/engine.h"
#include "input/message_pump.h"
#include "input/modal_loop.h"
#include "persist/global_files.h"
#include "plugin/layer_timers.h"
#include "script/labels.h"
#include "script/script_error.h"
#include "sound/sound.h"
#include "ui/backlog.h"
#include "ui/right_menu.h"
#include "ui/selection.h"
#include "ui/selection_state.h"

namespace kv {

namespace {

constexpr uint32_t kClickPollMs = 5;
constexpr uint32_t kTimedPollMs = 2;
constexpr std::string_view kDefaultCursors[2] = {":l/3,160,2;cursor0.bmp", ":l/3,160,2;cursor1.bmp"};

// The click or page voice of `clickvoice` after a wait.
void PlayClickVoice(Engine& e, WaitCursorKind kind) {
  const InterfaceVoices& v = e.selection->voices;
  if (kind == WaitCursorKind::kPage) {
    PlayInterfaceVoice(e, v.click_voice_page, "click_page");
  } else {
    PlayInterfaceVoice(e, v.click_voice_click, "click");
  }
}

std::string_view WaitName(WaitCursorKind kind) { return kind == WaitCursorKind::kPage ? "page wait" : "click wait"; }

// What a right click or Escape does in a click wait; the wait is re-entered by the routine's
// `return`.
void RightClickHandling(Engine& e, WaitCursorKind kind) {
  RunRightClickHandling(e, kind == WaitCursorKind::kPage ? 1 : 0, e.script.pos);
}

// The cursor's place; far-off script offsets are kept far off without overflowing.
int CursorCoordinate(bool relative, int pen, int offset) {
  constexpr int64_t kFar = int64_t{1} << 24;
  return static_cast<int>(std::clamp<int64_t>(int64_t{relative ? pen : 0} + offset, -kFar, kFar));
}

// Keeps the display under the cursor: one pixel wider and higher than a cell.
void SaveCursorBackground(Engine& e, const SpriteImage& picture) {
  WaitState& w = e.waits;
  const DibBitmap& d = e.scene.display_buffer.bitmap;
  w.cursor_background.width = w.cursor_background.height = 0;
  w.cursor_background.pixels.clear();
  if (!d.present || d.bit_count != 24 || !picture.HasBitmap() || picture.CellWidth() <= 0) return;
  SaveArea(d, w.cursor_x, w.cursor_y, int64_t{picture.CellWidth()} + 1, int64_t{picture.Height()} + 1,
           w.cursor_background);
}

// Copies the saved background back into the display buffer (not yet onto the window).
bool PutBackBackground(Engine& e) {
  const SavedArea& saved = e.waits.cursor_background;
  DibBitmap& d = e.scene.display_buffer.bitmap;
  return saved.width != 0 && d.present && PutBackArea(d, saved);
}

void ForgetCursorBackground(WaitState& w) { w.cursor_background.width = w.cursor_background.height = 0; }

void RestoreCursorBackground(Engine& e) {
  if (PutBackBackground(e)) PresentDisplayArea(e, e.waits.cursor_background.Area());
  ForgetCursorBackground(e.waits);
}

void DrawCursorCell(Engine& e, WaitCursor& cursor) {
  // A picture too narrow for its cell count (the stand-in for a missing file) shows nothing.
  if (!cursor.image.HasBitmap() || cursor.image.CellWidth() <= 0 || !PutBackBackground(e)) return;
  const Rect area = e.waits.cursor_background.Area();
  DrawSprite(cursor.image, e.scene.display_buffer, &area, e.waits.cursor_x, e.waits.cursor_y);
  PresentDisplayArea(e, area);
}

}  // namespace

void RunRightClickHandling(Engine& e, int resume_wait_kind, int resume_position) {
  RightClickAction(e, -1, resume_wait_kind, resume_position);
}

bool AutoTimeElapsed(const Engine& e, uint32_t elapsed_ms) {
  const int64_t t = e.waits.auto_time;
  const int64_t needed = t >= 0 ? t : -t * e.text.line_char_count;
  return static_cast<int64_t>(elapsed_ms) >= needed;
}

bool WaitInterrupted(const Engine& e) {
  return e.waits.menu_subroutine_entered || e.waits.game_loaded || e.req.menu_reset || e.req.reset_pending ||
         e.req.quit;
}

namespace {

// The pass of a click or page wait: a click, the skip key, auto mode or automatic clicks end
// it; a right click runs the right-click handling, the wheel opens the backlog.
class ClickWaitPass : public ModalWait {
 public:
  ClickWaitPass(Engine& e, WaitCursorKind kind, WaitCursor* cursor) : e_(e), kind_(kind), cursor_(cursor) {}

  ModalStatus Before(uint32_t elapsed_ms) override {
    const InputState& in = e_.input;
    if (in.auto_mode && VoiceFinished(e_) && AutoTimeElapsed(e_, elapsed_ms)) return ModalStatus::kDone;
    if (in.autoclick && static_cast<int64_t>(elapsed_ms) >= e_.waits.autoclick_ms) return ModalStatus::kDone;
    return ModalStatus::kGoOn;
  }

  ModalStatus Step(const ModalPass&) override {
    Engine& e = e_;
    WaitState& w = e.waits;
    InputState& in = e.input;
    if (!in.autoclick) {
      if (in.left_click) {
        in.left_click = false;
        return ModalStatus::kDone;
      }
      if (SkipKeyHeld(e) || in.skip_mode) return ModalStatus::kDone;
    }
    if (cursor_ != nullptr && !in.autoclick) {
      if (in.right_click || KeyDown(e, vk::kEscape)) {
        WaitWhileHeld(e, kClickPollMs, PlayerWaitKind::kClick, WaitName(kind_),
                      [&] { return KeyDown(e, vk::kEscape); });
        in.right_click = false;
        // The handling may redraw the screen: the cursor goes first and comes back after.
        RestoreCursorBackground(e);
        RightClickHandling(e, kind_);
        if (w.menu_subroutine_entered || e.req.reset_pending || w.game_loaded || e.req.menu_reset) {
          return Interrupt();
        }
        SaveCursorBackground(e, cursor_->image);
        DrawCursorCell(e, *cursor_);
      }
      if (in.last_message == static_cast<int>(InputEventType::kWheel) && in.last_param > 0) {
        in.last_message = 0;  // one backlog per turn of the wheel
        ShowBacklog(e);
      }
    }
    if (w.game_loaded) return Interrupt();
    AnimationTick(e);
    if (cursor_ != nullptr && AdvanceCell(cursor_->image, e.platform.NowMs())) DrawCursorCell(e, *cursor_);
    if (e.req.menu_reset) return Interrupt();
    // Auto mode and automatic clicks end the wait by themselves: nobody is asked.
    return !in.auto_mode && !in.autoclick ? ModalStatus::kWaitForPlayer : ModalStatus::kGoOn;
  }

  bool interrupted() const { return interrupted_; }

 private:
  ModalStatus Interrupt() {
    interrupted_ = true;
    return ModalStatus::kDone;
  }

  Engine& e_;
  WaitCursorKind kind_;
  WaitCursor* cursor_;
  bool interrupted_ = false;
};

}  // namespace

// Milliseconds until the engine has work due that no input brings: an animation cell, the wait
// cursor's next cell, a layer's timer, the window timer while something sounds (UINT32_MAX:
// nothing until input comes).
uint32_t MsUntilWaitWork(Engine& e) {
  const uint32_t now = e.platform.NowMs();
  uint64_t due = std::numeric_limits<uint32_t>::max();
  auto take = [&](int64_t ms) {
    if (ms >= 0) due = std::min<uint64_t>(due, static_cast<uint64_t>(ms));
  };
  take(MsUntilAnimationStep(e, now));
  const WaitState& w = e.waits;
  if (w.cursor_kind == 1 || w.cursor_kind == 2) {
    take(MsUntilNextCell(w.cursors[static_cast<size_t>(w.cursor_kind - 1)].image, now));
  }
  due = std::min(due, MsUntilLayerTick(e));
  if (e.host.timer_running && WindowTimerHasWork(e)) {
    const uint32_t since = now - e.host.last_timer_tick_ms;
    take(since >= kWindowTimerMs ? 0 : kWindowTimerMs - since);
  }
  return static_cast<uint32_t>(due);
}

void ClickWait(Engine& e, WaitCursorKind kind, int pen_x, int pen_y) {
  WaitState& w = e.waits;
  InputState& in = e.input;
  w.menu_subroutine_entered = false;
  MessagePump(e, 0);
  e.platform.DiscardPendingClicksAndCharacters();
  in.left_click = in.right_click = false;
  PresentHeld(e);  // a page skipped through is shown once, here
  if (!in.autoclick && (SkipKeyHeld(e) || in.skip_mode)) return;

  WaitCursor* cursor = nullptr;
  if (kind != WaitCursorKind::kNone) {
    cursor = &w.cursors[kind == WaitCursorKind::kClick ? 0 : 1];
    w.cursor_kind = static_cast<int>(kind);
    w.cursor_x = CursorCoordinate(cursor->relative, pen_x, cursor->offset_x);
    w.cursor_y = CursorCoordinate(cursor->relative, pen_y, cursor->offset_y);
    SaveCursorBackground(e, cursor->image);
    // The cursor shows from the start of the wait (a one-cell cursor would otherwise never show).
    DrawCursorCell(e, *cursor);
  }

  ClickWaitPass pass(e, kind, cursor);
  bool interrupted = e.req.menu_reset;
  if (!interrupted) {
    ModalOptions o;
    o.pause_ms = kClickPollMs;
    o.ask = kind == WaitCursorKind::kPage ? PlayerWaitKind::kPage : PlayerWaitKind::kClick;
    o.what = WaitName(kind);
    o.flush_on_long_wait = true;
    o.work_due_ms = MsUntilWaitWork;
    RunModal(e, o, pass);
    interrupted = pass.interrupted();
  }
  if (!interrupted && !in.skip_mode) PlayClickVoice(e, kind);
  // After a right-click routine the screen may have changed: its old background stays unused.
  if (cursor != nullptr && !w.menu_subroutine_entered) RestoreCursorBackground(e);
  ForgetCursorBackground(w);
  w.cursor_kind = 0;
}

namespace {

// Whether some picture on the screen animates (AnimationTick would change it as time passes).
bool AnimationsRunning(const Engine& e) {
  auto animates = [](const SpriteImage& p) { return p.cell_count > 1 && p.loop_mode != 3; };
  for (const SpriteSlot& slot : e.scene.sprites) {
    if (!slot.name.empty() && slot.visible != 0 && slot.name[0] != '*' && animates(slot.image)) return true;
  }
  for (const StandingPicture& p : e.scene.standing) {
    if (!p.name.empty() && animates(p.image)) return true;
  }
  return false;
}

// On a virtual clock, passes over the passes of a timed wait in which nothing can happen (no
// input is due, no picture animates, the window timer has nothing to do) by moving the clock
// in one go to where stepping `step_ms` at a time would have left it, window-timer ticks
// included. A real clock says nothing is known ahead, and the wait steps as always.
void SkipQuietPasses(Engine& e, uint32_t due, uint32_t step_ms) {
  // A layer's timer is due at its own moments: the skip stops short of the next one.
  const uint64_t quiet = std::min(e.platform.QuietMs(), MsUntilLayerTick(e));
  if (quiet <= step_ms || AnimationsRunning(e) || WindowTimerHasWork(e)) return;
  const uint32_t now = e.platform.NowMs();
  const int32_t to_due = static_cast<int32_t>(due - now);
  if (to_due <= 0) return;
  // Pass j sleeps to now + j * step and then looks for input: every skipped pass must come
  // before the next input (or time limit) and before the wait is over.
  const uint64_t limit = std::min<uint64_t>(quiet, static_cast<uint64_t>(to_due));
  const uint64_t skip = (limit - 1) / step_ms;
  if (skip < 1) return;
  if (e.host.timer_running) {
    // The 30 ms timer ticks at the first pass at least 30 ms after its last tick, then every
    // `period` passes; only the time of its last tick is left to show for it.
    const uint64_t period = (kWindowTimerMs + step_ms - 1) / step_ms;
    const uint32_t since = now - e.host.last_timer_tick_ms;
    const uint64_t first = since >= kWindowTimerMs ? 1 : (kWindowTimerMs - since + step_ms - 1) / step_ms;
    if (first <= skip) {
      const uint64_t last = first + period * ((skip - first) / period);
      e.host.last_timer_tick_ms = now + static_cast<uint32_t>(last * step_ms);
    }
  }
  e.platform.SleepMs(static_cast<uint32_t>(skip * step_ms));
}

}  // namespace

void TimedWait(Engine& e, uint32_t ms, bool cancellable) {
  e.platform.DiscardPendingClicksAndCharacters();
  const uint32_t due = e.platform.NowMs() + ms;
  bool enter_seen = false;
  ModalOptions o;
  o.pause_ms = kTimedPollMs;
  auto before = [&](uint32_t) {
    const bool over = static_cast<int32_t>(due - e.platform.NowMs()) <= 0;
    return over || e.req.menu_reset || e.waits.game_loaded ? ModalStatus::kDone : ModalStatus::kGoOn;
  };
  auto step = [&](const ModalPass& pass) {
    const InputEvent& ev = pass.event;
    if (cancellable && pass.handled && ev.type == InputEventType::kMouseUp && ev.button == MouseButton::kLeft) {
      return ModalStatus::kDone;
    }
    if (cancellable && SkipKeyHeld(e)) return ModalStatus::kDone;
    // Enter pressed and released during the wait ends either kind.
    if (KeyDown(e, vk::kReturn)) {
      enter_seen = true;
    } else if (enter_seen) {
      return ModalStatus::kDone;
    }
    if (cancellable && e.input.skip_mode) return ModalStatus::kDone;
    AnimationTick(e);
    SkipQuietPasses(e, due, kTimedPollMs);
    return ModalStatus::kGoOn;
  };
  RunModal(e, o, before, step);
}

void LoadWaitCursor(Engine& e, int slot, std::string_view image_text, bool optional) {
  WaitCursor& c = e.waits.cursors[static_cast<size_t>(slot)];
  ResetImage(c.image);
  const bool was_optional = e.pictures.optional_image_load;
  e.pictures.optional_image_load = optional;
  try {
    LoadImage(e, c.image, image_text);
  } catch (...) {
    e.pictures.optional_image_load = was_optional;
    throw;
  }
  e.pictures.optional_image_load = was_optional;
  c.image.frame_time = e.platform.NowMs();
}

std::string_view DefaultCursorSpec(int slot) { return kDefaultCursors[slot == 0 ? 0 : 1]; }

}  // namespace kv
