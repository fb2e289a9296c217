// State of selections and the Yes/No prompt: the choice lists, the colours and voices of
// selections, of the right-click menu and of click waits, and the last interface voice asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// A choice list holds at most this many entries; more are a script error.
constexpr int kMaxChoices = 50;

// Voices (file names; empty: none) of selections, of the right-click menu and of click waits.
struct InterfaceVoices {
  std::string select_open, select_move, select_decide;
  std::string menu_open, menu_cancel, menu_move, menu_decide, menu_warn, menu_yes, menu_no;
  std::string click_voice_click, click_voice_page;
};

struct SelectionState {
  // `select`, `selgosub` and `selnum` share one text list; `csel` keeps its own (read back by
  // `getcselstr`); the labels (without "*") are shared.
  std::vector<std::string> texts;
  std::vector<std::string> csel_texts;
  std::vector<std::string> labels;
  int csel_count = 0;

  uint32_t select_on = 0xFFFFFF;  // the choice under the pointer
  uint32_t select_off = 0xAAAAAA;
  uint32_t menu_on = 0xFFFFFF;
  uint32_t menu_off = 0xAAAAAA;
  uint32_t menu_nodata = 0x555599;  // empty save slots
  InterfaceVoices voices;

  // The last interface voice asked for (file name and what it was for), until the sound
  // players take them.
  std::string last_voice;
  std::string last_voice_kind;
  int voice_requests = 0;
};

}  // namespace kv
