// The text window's state as far as the executor and the text display read it.
#pragma once

#include <string>

namespace kv {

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
};

}  // namespace kv
