// The text window's part of saving, loading and restarting.
#include <algorithm>
#include <iterator>

#include "common/save_io.h"
#include "graphics/glyphs.h"
#include "graphics/image_loader.h"
#include "host/engine.h"
#include "text/text_display.h"
#include "text/text_window.h"
#include "text/window_text.h"

namespace kv {

// Works both ways: each io.Field or io.Flag pairs a record field with its window field, and
// io.loading() decides the direction. The page itself is not stored, only its record's byte
// length.
void Sync(TextWindow& t, TextWindowRecord& saved, const SaveIo& io) {
  io.Record(saved.page_length, static_cast<int32_t>(t.page_record.size()));
  io.Field(saved.bold, t.bold);
  io.Field(saved.shadow, t.shadow);
  // TextColour holds bytes but the record holds three int32 fields, so the colour is split by
  // hand. On load, a value above 255 keeps only its low byte.
  if (io.loading()) {
    t.colour = TextColour{static_cast<uint8_t>(saved.red), static_cast<uint8_t>(saved.green),
                          static_cast<uint8_t>(saved.blue)};
  } else {
    saved.red = t.colour.r;
    saved.green = t.colour.g;
    saved.blue = t.colour.b;
  }
  io.Field(saved.window_effect, t.window_effect);
  io.Field(saved.window_effect_duration, t.window_effect_duration);
  io.Field(saved.window_effect_mask, t.window_effect_mask);
  io.Field(saved.text_x, t.text_x);
  io.Field(saved.text_y, t.text_y);
  io.Field(saved.columns, t.columns);
  io.Field(saved.rows, t.rows);
  io.Field(saved.font_w, t.font_w);
  io.Field(saved.font_h, t.font_h);
  io.Field(saved.pitch_x, t.pitch_x);
  io.Field(saved.pitch_y, t.pitch_y);
  io.Field(saved.back_colour, t.back_colour);
  io.Field(saved.speed, t.speed);
  io.Field(saved.win_x1, t.win_x1);
  io.Field(saved.win_y1, t.win_y1);
  io.Field(saved.win_x2, t.win_x2);
  io.Field(saved.win_y2, t.win_y2);
  io.Field(saved.back_image, t.back_image);
  io.Field(saved.erase_mode, t.erase_mode);
  io.Field(saved.textmode, t.textmode);
  io.Field(saved.speed_choice, t.menu_speed_index);
  // Keeps the loaded choice a valid index into menu_speeds[3]; a saved 5 becomes 2 and -1 becomes
  // 0.
  if (io.loading()) t.menu_speed_index = std::clamp(t.menu_speed_index, 0, 2);
  io.Flag(saved.recording, t.recording_on);
  io.Flag(saved.erase_keep, t.erase_keep_for_pictures);
  io.Flag(saved.ruby_on, t.ruby_on);
  io.Field(saved.ruby_w, t.ruby_w);
  io.Field(saved.ruby_h, t.ruby_h);
  io.Field(saved.ruby_font, t.ruby_font);
}

void RebuildTextWindowAfterLoad(Engine& e) {
  TextWindow& t = e.text;
  t.page_record.clear();
  t.page_committed = false;
  // Waits that the old game's text handed to its routines are not the loaded game's.
  t.textgosub_pending = false;
  t.return_wait = DeferredWait::kNone;
  // The picture of the old game goes first; a new one is loaded only when back_colour is -1, the
  // value that selects the window picture.
  ResetImage(t.back_picture);
  if (t.back_colour == -1) LoadImage(e, t.back_picture, t.back_image);
  // These flags are cleared before ClearPage, which redraws a window it thinks is shown.
  t.window_shown = false;
  t.window_in_scene = false;
  t.text_hidden = false;
  ClearPage(e);
}

void ResetTextWindow(Engine& e) {
  TextWindow& t = e.text;
  const TextWindow defaults;
  t.text_x = defaults.text_x;
  t.text_y = defaults.text_y;
  t.columns = defaults.columns;
  t.rows = defaults.rows;
  t.font_w = defaults.font_w;
  t.font_h = defaults.font_h;
  t.pitch_x = defaults.pitch_x;
  t.pitch_y = defaults.pitch_y;
  t.speed = defaults.speed;
  t.bold = defaults.bold;
  t.shadow = defaults.shadow;
  t.back_colour = defaults.back_colour;
  t.back_image.clear();
  ResetImage(t.back_picture);
  // The corners take the host's screen size, not the 640×480 of a fresh TextWindow.
  t.win_x1 = 0;
  t.win_y1 = 0;
  t.win_x2 = e.host.screen_width;
  t.win_y2 = e.host.screen_height;
  t.pen_col = t.pen_line = 0;
  t.pen_offset_px = 0;
  t.break_pending = false;
  t.colour = TextColour{};
  // Returns to the face chosen by `font`/`setfont`, which a restart keeps.
  t.font_name = t.default_font_name;
  t.textmode = 1;
  t.window_shown = false;
  t.window_in_scene = false;
  t.indent = 0;
  t.text_hidden = false;
  t.skip_rest_of_page = false;
  t.textgosub_pending = false;
  t.wait_at_line_end = false;
  t.buttons.clear();
  // Button numbering starts again from the `textbtnstart` value, which may still be -2000 (not yet
  // set).
  t.next_button_number = t.button_start_number;
  t.page_record.clear();
  t.page_committed = false;
  t.recording_on = true;
  // Without this, the compositor would put the old page's glyphs back at the next recompose.
  ClearTextLayer(e);
}

void ResetTextSwitches(TextWindow& t, TextEncoding encoding) {
  const TextWindow defaults;
  t.textgosub_on = false;
  t.textgosub_label.clear();
  t.pretextgosub_on = false;
  t.pretextgosub_label.clear();
  t.zenkakko = false;
  t.linepage = false;
  t.linepage2 = false;
  t.click_lines = 0;
  t.click_chars.clear();
  t.link_colour = defaults.link_colour;
  t.link_active_colour = defaults.link_active_colour;
  // menu_speeds is a plain array, so it cannot be assigned and is copied element by element.
  std::copy(std::begin(defaults.menu_speeds), std::end(defaults.menu_speeds), t.menu_speeds);
  t.sprite_font = defaults.sprite_font;
  t.english = false;
  t.single_byte_strings = false;
  // The line-breaking lists depend on the game's text encoding, unlike the member's encoding-free
  // default.
  t.kinsoku = KinsokuLists::Defaults(encoding);
}

}  // namespace kv
