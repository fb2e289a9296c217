// The waits for the player and for time.
#include "input/waits.h"

#include <string>

#include "graphics/compositor.h"
#include "host/engine.h"
#include "host/window_proc.h"
#include "script/script_error.h"

namespace kv {

namespace {
constexpr uint32_t kClickPollMs = 5;
constexpr uint32_t kTimedPollMs = 2;
}  // namespace

bool SkipKeyHeld(Engine& e) { return e.platform.IsKeyDown(vk::kControl); }

bool WaitInterrupted(const Engine& e) { return e.req.menu_reset || e.req.reset_pending || e.req.quit; }

void ClickWait(Engine& e, WaitCursorKind cursor, int, int) {
  const PlayerWaitKind kind = cursor == WaitCursorKind::kPage ? PlayerWaitKind::kPage : PlayerWaitKind::kClick;
  e.input.left_click = false;
  for (;;) {
    if (WaitInterrupted(e)) return;
    bool handled = MessagePump(e, 0);
    AnimationTick(e);
    if (e.input.left_click) {
      e.input.left_click = false;
      return;
    }
    if (!handled && e.platform.OnPlayerWait(kind) == WaitVerdict::kStall) {
      ErrorLocation where = LocateOffset(e, e.script.pos);
      throw EngineStalled(std::string(kind == PlayerWaitKind::kClick ? "click wait" : "page wait") + " at " +
                          where.file_and_line);
    }
    EngineSleep(e, kClickPollMs);
  }
}

void TimedWait(Engine& e, uint32_t ms, bool) {
  const uint32_t due = e.platform.NowMs() + ms;
  while (static_cast<int32_t>(due - e.platform.NowMs()) > 0) {
    if (e.req.menu_reset) return;
    MessagePump(e, kTimedPollMs);
    AnimationTick(e);
  }
}

}  // namespace kv
