// Text lines and the click and page waits.
#include "text/text_display.h"

#include "common/sjis.h"
#include "graphics/compositor.h"
#include "host/engine.h"
#include "host/window_proc.h"
#include "input/waits.h"
#include "script/script_error.h"

namespace kv {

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
      ClickWait(e, WaitCursorKind::kClick);
    } else if (c == '\\') {
      ClickWait(e, WaitCursorKind::kPage);
      e.text.pen_col = 0;
      e.text.pen_line = 0;
      line_continues = true;
    } else if (c == '/') {
      line_continues = true;
    }
  }
  if (!line_continues) {
    e.text.pen_col = 0;
    e.text.pen_line = (e.text.pen_line + 1) % (e.text.rows > 0 ? e.text.rows : 1);
  }
}

void PerformDeferredWait(Engine& e, DeferredWait wait) {
  if (wait == DeferredWait::kClick) ClickWait(e, WaitCursorKind::kClick);
  if (wait == DeferredWait::kPage) {
    ClickWait(e, WaitCursorKind::kPage);
    e.text.pen_col = 0;
    e.text.pen_line = 0;
  }
}

void FinishTexecWait(Engine& e) {
  e.text.textgosub_pending = false;
  if (e.text.textgosub_wait_kind == 1) {
    e.text.pen_col = 0;
    e.text.pen_line = 0;
  } else if (e.text.wait_at_line_end && e.text.pen_col != 0) {
    e.text.pen_col = 0;
    ++e.text.pen_line;
  }
  e.text.wait_at_line_end = false;
}

// Until the text window's own handling lands, picture commands leave the window alone.
void HideTextWindowForPictures(Engine&, bool) {}

}  // namespace kv
