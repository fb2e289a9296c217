// The click wait, the timed wait, the skip key, the wait cursors and the right-click hook.
#include "input/waits.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/messages.h"
#include "graphics/compositor.h"
#include "graphics/image_loader.h"
#include "graphics/pixel_ops.h"
#include "host/engine.h"
#include "host/window_proc.h"
#include "persist/global_files.h"
#include "script/labels.h"
#include "script/script_error.h"
#include "sound/sound.h"
#include "text/backlog.h"
#include "text/right_menu.h"
#include "text/selection.h"
#include "text/selection_state.h"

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

[[noreturn]] void Stall(Engine& e, WaitCursorKind kind) {
  ErrorLocation where = LocateOffset(e, e.script.pos);
  throw EngineStalled(std::string(kind == WaitCursorKind::kPage ? "page wait" : "click wait") + " at " +
                      where.file_and_line);
}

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
  w.saved_width = w.saved_height = 0;
  w.saved_background.clear();
  if (!d.present || d.bit_count != 24 || !picture.HasBitmap() || picture.CellWidth() <= 0) return;
  const int left = std::max(w.cursor_x, 0), top = std::max(w.cursor_y, 0);
  const int right = std::min<int64_t>(int64_t{w.cursor_x} + picture.CellWidth(), d.width - 1);
  const int bottom = std::min<int64_t>(int64_t{w.cursor_y} + picture.Height(), d.height - 1);
  if (left > right || top > bottom) return;
  w.saved_left = left;
  w.saved_top = top;
  w.saved_width = right - left + 1;
  w.saved_height = bottom - top + 1;
  const size_t row_bytes = static_cast<size_t>(w.saved_width) * 3;
  w.saved_background.resize(row_bytes * static_cast<size_t>(w.saved_height));
  for (int y = 0; y < w.saved_height; ++y) {
    std::memcpy(w.saved_background.data() + row_bytes * static_cast<size_t>(y),
                d.Row(top + y) + static_cast<size_t>(left) * 3, row_bytes);
  }
}

Rect SavedRect(const WaitState& w) {
  return {w.saved_left, w.saved_top, w.saved_left + w.saved_width - 1, w.saved_top + w.saved_height - 1};
}

// Copies the saved background back into the display buffer (not yet onto the window).
bool PutBackBackground(Engine& e) {
  WaitState& w = e.waits;
  DibBitmap& d = e.scene.display_buffer.bitmap;
  if (w.saved_width == 0 || !d.present || w.saved_left + w.saved_width > d.width ||
      w.saved_top + w.saved_height > d.height) {
    return false;
  }
  const size_t row_bytes = static_cast<size_t>(w.saved_width) * 3;
  for (int y = 0; y < w.saved_height; ++y) {
    std::memcpy(d.Row(w.saved_top + y) + static_cast<size_t>(w.saved_left) * 3,
                w.saved_background.data() + row_bytes * static_cast<size_t>(y), row_bytes);
  }
  return true;
}

void RestoreCursorBackground(Engine& e) {
  if (PutBackBackground(e)) PresentDisplayArea(e, SavedRect(e.waits));
  e.waits.saved_width = e.waits.saved_height = 0;
}

void DrawCursorCell(Engine& e, WaitCursor& cursor) {
  // A picture too narrow for its cell count (the stand-in for a missing file) shows nothing.
  if (!cursor.image.HasBitmap() || cursor.image.CellWidth() <= 0 || !PutBackBackground(e)) return;
  const Rect area = SavedRect(e.waits);
  DrawSprite(cursor.image, e.scene.display_buffer, &area, e.waits.cursor_x, e.waits.cursor_y);
  PresentDisplayArea(e, area);
}

// One animation step of a wait cursor; true when a new cell is to be drawn. Loop mode 0 wraps
// to the first cell, 1 stays on the last, 2 turns back (three cells: 1, 2, 1, 0, 1, ...).
bool StepCursor(SpriteImage& p, uint32_t now) {
  if (p.cell_count <= 1) return false;
  int64_t delay = p.cell_delay;
  if (delay == -1) {
    delay = p.cell >= 0 && static_cast<size_t>(p.cell) < p.cell_delays.size()
                ? p.cell_delays[static_cast<size_t>(p.cell)]
                : 0;
  }
  if (static_cast<int64_t>(now - p.frame_time) <= delay) return false;
  p.frame_time = now;
  const int32_t step = p.step;
  p.cell += step;
  if (p.cell >= 0 && p.cell < p.cell_count) return true;
  if (p.loop_mode == 1) {
    p.cell = p.cell_count - 1;
    return false;
  }
  if (p.loop_mode == 2) {
    p.step = -step;
    p.cell -= 2 * step;
    if (p.cell < 0 || p.cell >= p.cell_count) p.cell = 0;
  } else {
    p.cell = 0;
  }
  return true;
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

void LongWaitFlush::Tick(Engine& e, uint32_t elapsed_ms) {
  constexpr uint32_t kFlushAfterMs = 1000;
  if (done_ || elapsed_ms <= kFlushAfterMs) return;
  done_ = true;
  FlushPersistentData(e);
}

bool SkipKeyHeld(Engine& e) { return KeyDown(e, vk::kControl) && (!e.waits.ctrlalt || KeyDown(e, vk::kMenu)); }

bool WaitInterrupted(const Engine& e) {
  return e.waits.menu_subroutine_entered || e.waits.game_loaded || e.req.menu_reset || e.req.reset_pending ||
         e.req.quit;
}

void ClickWait(Engine& e, WaitCursorKind kind, int pen_x, int pen_y) {
  WaitState& w = e.waits;
  InputState& in = e.input;
  w.menu_subroutine_entered = false;
  MessagePump(e, 0);
  e.platform.DiscardPendingClicksAndCharacters();
  in.left_click = in.right_click = false;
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

  const uint32_t start = e.platform.NowMs();
  LongWaitFlush flush;
  bool interrupted = e.req.menu_reset;
  while (!interrupted) {
    const uint32_t elapsed = e.platform.NowMs() - start;
    flush.Tick(e, elapsed);
    if (in.auto_mode && VoiceFinished(e) && AutoTimeElapsed(e, elapsed)) break;
    if (in.autoclick && static_cast<int64_t>(elapsed) >= w.autoclick_ms) break;
    EngineSleep(e, kClickPollMs);
    const bool handled = MessagePump(e, 0);
    if (!in.autoclick) {
      if (in.left_click) {
        in.left_click = false;
        break;
      }
      if (SkipKeyHeld(e) || in.skip_mode) break;
    }
    if (cursor != nullptr && !in.autoclick) {
      if (in.right_click || KeyDown(e, vk::kEscape)) {
        while (KeyDown(e, vk::kEscape)) {
          if (!MessagePump(e, kClickPollMs) && e.platform.OnPlayerWait(PlayerWaitKind::kClick) == WaitVerdict::kStall) {
            Stall(e, kind);
          }
        }
        in.right_click = false;
        // The handling may redraw the screen: the cursor goes first and comes back after.
        RestoreCursorBackground(e);
        RightClickHandling(e, kind);
        if (w.menu_subroutine_entered || e.req.reset_pending || w.game_loaded || e.req.menu_reset) {
          interrupted = true;
          break;
        }
        SaveCursorBackground(e, cursor->image);
        DrawCursorCell(e, *cursor);
      }
      if (in.last_message == static_cast<int>(InputEventType::kWheel) && in.last_param > 0) {
        in.last_message = 0;  // one backlog per turn of the wheel
        ShowBacklog(e);
      }
    }
    if (w.game_loaded) {
      interrupted = true;
      break;
    }
    AnimationTick(e);
    if (cursor != nullptr && StepCursor(cursor->image, e.platform.NowMs())) DrawCursorCell(e, *cursor);
    if (e.req.menu_reset) {
      interrupted = true;
      break;
    }
    if (!handled && !in.auto_mode && !in.autoclick) {
      const PlayerWaitKind wait_kind = kind == WaitCursorKind::kPage ? PlayerWaitKind::kPage : PlayerWaitKind::kClick;
      if (e.platform.OnPlayerWait(wait_kind) == WaitVerdict::kStall) Stall(e, kind);
    }
  }
  if (!interrupted && !in.skip_mode) PlayClickVoice(e, kind);
  // After a right-click routine the screen may have changed: its old background stays unused.
  if (cursor != nullptr && !w.menu_subroutine_entered) RestoreCursorBackground(e);
  w.saved_width = w.saved_height = 0;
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
  const uint64_t quiet = e.platform.QuietMs();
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
  while (static_cast<int32_t>(due - e.platform.NowMs()) > 0) {
    if (e.req.menu_reset || e.waits.game_loaded) return;
    InputEvent ev;
    const bool got = MessagePump(e, kTimedPollMs, &ev);
    if (cancellable && got && ev.type == InputEventType::kMouseUp && ev.button == MouseButton::kLeft) return;
    if (cancellable && SkipKeyHeld(e)) return;
    // Enter pressed and released during the wait ends either kind.
    if (KeyDown(e, vk::kReturn)) {
      enter_seen = true;
    } else if (enter_seen) {
      return;
    }
    if (cancellable && e.input.skip_mode) return;
    AnimationTick(e);
    SkipQuietPasses(e, due, kTimedPollMs);
  }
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
