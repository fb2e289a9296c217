// The text window's state as far as the executor and the text display read it.
#pragma once

#include <string>

namespace kv {

// A click or page wait that a `textgosub` routine (or a selection) took over from the text line.
enum class DeferredWait { kNone, kClick, kPage };

struct TextWindow {
  int cursor_column = 0;  // text cursor, in cells
  int cursor_line = 0;
  int lines_per_window = 16;
  bool textgosub = false;
  std::string textgosub_label;
  bool pretextgosub = false;
  std::string pretextgosub_label;
  bool zenkakko = false;
  bool linepage = false;
  bool linepage2 = false;
  int linepage2_lines = 0;
  // Set when the text line handed its wait to a routine: `return` hands it back to the line.
  DeferredWait return_wait = DeferredWait::kNone;
  // The wait a `textgosub` routine finishes with `texec`.
  DeferredWait texec_wait = DeferredWait::kNone;
  // The click wait that `texec` finishes ended a line (a new line follows).
  bool texec_wait_ended_line = false;
  // The right-click routine set by `rgosub` (empty: the right-click menu).
  std::string rgosub_label;
};

}  // namespace kv
