// The page's text buttons and the selection buttons drawn as text, and the hover over them and
// the button table together.
#include "text/text_buttons.h"

#include "graphics/buttons.h"
#include "graphics/compositor.h"
#include "host/engine.h"
#include "text/window_text.h"
#include "ui/selection_state.h"

namespace kv {

namespace {

// The page's text buttons' areas: a button that wrapped covers the end of its first line and
// the start of the next.
bool InTextButton(const Engine& e, const TextButton& b, int x, int y) {
  const TextWindow& t = e.text;
  const int64_t line_h = t.pitch_y;
  if (b.end_x >= b.start_x) {
    return x >= b.start_x && x <= b.end_x && y >= b.start_y && y < b.start_y + line_h;
  }
  const int64_t line_end = int64_t{t.text_x} + int64_t{t.pitch_x} * t.columns - 1;
  if (y >= b.start_y && y < b.start_y + line_h) return x >= b.start_x && x <= line_end;
  if (y >= b.start_y + line_h && y < b.start_y + 2 * line_h) return x >= t.text_x && x <= b.end_x;
  return false;
}

// A table entry's look; selection buttons are drawn as their choice text.
void DrawEntryLook(Engine& e, int index, bool active) {
  const ButtonState& s = *e.buttons;
  if (index < 0 || index >= s.count) return;
  const ButtonEntry& b = s.table[static_cast<size_t>(index)];
  if (b.Kind() == ButtonKind::kSelection) {
    DrawSelectionButton(e, b, active);
  } else {
    DrawButtonEntry(e, index, active);
  }
}

}  // namespace

void DrawSelectionButton(Engine& e, const ButtonEntry& b, bool active) {
  const auto& texts = e.selection->csel_texts;
  const size_t index = static_cast<size_t>(-1 - int64_t{b.source_x});
  if (index >= texts.size()) return;
  int column = -b.x, line = -b.y;
  DrawStringAt(e, texts[index], column, line, active ? e.selection->select_on : e.selection->select_off);
}

bool TextButtonsLive(const Engine& e) { return e.text.window_shown && e.text.window_in_scene; }

int ButtonAt(Engine& e, int x, int y, int& text_index) {
  text_index = -1;
  const int text_count = TextButtonsLive(e) ? static_cast<int>(e.text.buttons.size()) : 0;
  for (int i = text_count - 1; i >= 0; --i) {
    if (InTextButton(e, e.text.buttons[static_cast<size_t>(i)], x, y)) {
      text_index = i;
      break;
    }
  }
  return TableButtonAt(e, x, y);
}

void DrawTextButton(Engine& e, int index, bool active) {
  TextWindow& t = e.text;
  if (index < 0 || static_cast<size_t>(index) >= t.buttons.size()) return;
  const TextButton& b = t.buttons[static_cast<size_t>(index)];
  // On the window's grid the string is placed by cell, so that a button that wrapped wraps
  // again; anywhere else by pixel.
  int column = -b.start_x, line = -b.start_y;
  if (t.pitch_x > 0 && t.pitch_y > 0 && b.start_x >= t.text_x && b.start_y >= t.text_y &&
      (b.start_x - t.text_x) % t.pitch_x == 0 && (b.start_y - t.text_y) % t.pitch_y == 0) {
    column = (b.start_x - t.text_x) / t.pitch_x;
    line = (b.start_y - t.text_y) / t.pitch_y;
  }
  DrawStringAt(e, b.text, column, line, active ? t.link_active_colour : t.link_colour);
  if (!b.slot.empty()) {
    ApplyExbtnString(e, e.buttons->default_exbtn);
    if (active) ApplyExbtnString(e, b.slot);
    PresentDirty(e, 1);
  }
}

void UpdateHover(Engine& e, int x, int y) {
  ButtonState& s = *e.buttons;
  int text_index = -1;
  const int index = ButtonAt(e, x, y, text_index);
  // A text button wins over the table.
  const int new_entry = text_index >= 0 ? -1 : index;
  if (new_entry == s.hovered && text_index == s.hovered_text) return;
  if (s.hovered_text >= 0) DrawTextButton(e, s.hovered_text, false);
  if (s.hovered >= 0) DrawEntryLook(e, s.hovered, false);
  s.hovered = new_entry;
  s.hovered_text = text_index;
  if (text_index >= 0) {
    s.last_text_hovered = text_index;
    DrawTextButton(e, text_index, true);
  } else if (new_entry >= 0) {
    DrawEntryLook(e, new_entry, true);
  }
}

}  // namespace kv
