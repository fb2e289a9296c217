// Text lines and the click and page waits.
#include "text/text_display.h"

#include "common/sjis.h"
#include "graphics/compositor.h"
#include "host/engine.h"
#include "host/window_proc.h"
#include "script/script_error.h"

namespace kv {

namespace {
constexpr uint32_t kWaitPollMs = 5;
}

void ShowTextLine(Engine& e, std::string_view text) {
  e.platform.Observe({"text", {{"text", std::string(text)}}});
  bool in_braces = false;
  bool line_continues = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    line_continues = false;
    if (IsSjisLeadByte(c)) {
      ++i;
      continue;
    }
    if (c == '{' || c == '}') {
      in_braces = (c == '{');
    } else if (in_braces) {
      continue;
    } else if (c == '@') {
      WaitForPlayer(e, PlayerWaitKind::kClick);
    } else if (c == '\\') {
      WaitForPlayer(e, PlayerWaitKind::kPage);
      e.text.cursor_column = 0;
      e.text.cursor_line = 0;
      line_continues = true;
    } else if (c == '/') {
      line_continues = true;
    }
  }
  if (!line_continues) {
    e.text.cursor_column = 0;
    e.text.cursor_line = (e.text.cursor_line + 1) % (e.text.lines_per_window > 0 ? e.text.lines_per_window : 1);
  }
}

void PerformDeferredWait(Engine& e, DeferredWait wait) {
  if (wait == DeferredWait::kClick) WaitForPlayer(e, PlayerWaitKind::kClick);
  if (wait == DeferredWait::kPage) {
    WaitForPlayer(e, PlayerWaitKind::kPage);
    e.text.cursor_column = 0;
    e.text.cursor_line = 0;
  }
}

void FinishTexecWait(Engine& e) {
  DeferredWait wait = e.text.texec_wait;
  e.text.texec_wait = DeferredWait::kNone;
  if (wait == DeferredWait::kPage) {
    e.text.cursor_column = 0;
    e.text.cursor_line = 0;
  } else if (wait == DeferredWait::kClick && e.text.texec_wait_ended_line && e.text.cursor_column != 0) {
    e.text.cursor_column = 0;
    ++e.text.cursor_line;
  }
  e.text.texec_wait_ended_line = false;
}

void WaitForPlayer(Engine& e, PlayerWaitKind kind) {
  e.input.left_click = false;
  for (;;) {
    if (e.req.menu_reset || e.req.reset_pending || e.req.quit) return;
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
    EngineSleep(e, kWaitPollMs);
  }
}

}  // namespace kv
