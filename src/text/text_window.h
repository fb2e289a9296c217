// The text window's settings, the pen and the page state that text lines, waits and the
// compositor share, with what a save file holds of them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/picture.h"
#include "text/line_breaking.h"

namespace kv {

struct Engine;
class SaveIo;

// A click or page wait that a `textgosub` routine (or a selection) took over from the text line.
enum class DeferredWait { kNone, kClick, kPage };

// Text colour bytes as the script gives them.
struct TextColour {
  uint8_t r = 255, g = 255, b = 255;
  uint32_t Rgb() const { return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b; }
  static TextColour FromRgb(uint32_t rgb) {
    return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
  }
};

// One inline text button of the current page ("<N text>").
struct TextButton {
  int number = 0;
  int start_x = 0;
  int start_y = 0;
  int end_x = 0;
  std::string text;  // at most 255 bytes
  std::string slot;  // filled by button waits
};

// The font string sprites are drawn with (`spfont`).
struct SpriteFontSettings {
  bool use_window_font = true;  // `spfont clear`, and the start: the text window's font
  std::string name;
  int font_w = 26, font_h = 26;
  int pitch_x = 26, pitch_y = 28;
  int bold = 1;
  int shadow = 1;
};

inline std::array<uint32_t, 256> MakeWhiteColourTable() {
  std::array<uint32_t, 256> table;
  table.fill(0xFFFFFF);
  return table;
}

// "ＭＳ ゴシック" in Shift_JIS: the face a game starts with unless `defaultfont` says otherwise.
inline constexpr char kStartFontName[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

struct TextWindow {
  // --- the settings of `setwindow`, in its order ---
  int text_x = 21;
  int text_y = 16;
  int columns = 23;  // characters per line (horizontal); number of lines (vertical)
  int rows = 16;     // lines (horizontal); characters per line (vertical)
  int font_w = 26;
  int font_h = 26;
  int pitch_x = 26;  // font_w + x spacing
  int pitch_y = 28;  // font_h + y spacing
  int speed = 20;    // ms per character; 0 whole line at once; -1 the menu's speed
  int bold = 1;
  int shadow = 1;
  int32_t back_colour = 0x999999;                          // -1: back_image is used
  std::string back_image;                                  // file name (with tags) of the window picture
  int win_x1 = 0, win_y1 = 0, win_x2 = 640, win_y2 = 480;  // inclusive corners

  // --- the pen ---
  int pen_col = 0;
  int pen_line = 0;
  // Single-byte text moves the pen by its glyphs' own advances: `pen_col` is then the cells
  // begun and this the pixels (0 or less) by which the pen stands short of their end.
  int pen_offset_px = 0;
  TextColour colour;

  // --- fonts ---
  std::string font_name = kStartFontName;          // face used now
  std::string default_font_name = kStartFontName;  // `font`/`setfont`; copied at each page
  std::string start_font_name = kStartFontName;    // `defaultfont`; the menu's "デフォルト"

  // --- direction, ruby, shade ---
  bool vertical = false;
  bool vertical_pending = false;
  bool ruby_on = false;
  int ruby_w = -1, ruby_h = -1;  // -1: half the font size
  std::string ruby_font;         // empty: font_name
  bool shade_on = false;
  int shade_dx = 0, shade_dy = 0;

  // --- window visibility ---
  int textmode = 1;  // 0: no text may be written and the window is not drawn
  bool window_shown = false;
  int erase_mode = 1;  // `erasetextwindow`
  bool erase_keep_for_pictures = false;
  bool text_hidden = false;  // `texthide`
  bool btnnowindowerase = false;
  bool window_in_scene = false;      // the compositor draws the window
  bool window_back = false;          // `windowback`: window and filters between back and front sprites
  bool noteraseman = false;          // standing pictures stay while all sprites are hidden
  bool rclick_menu_showing = false;  // the right-click menu is on the screen
  // `windoweffect`: the transition that shows and hides the window.
  int32_t window_effect = 1;
  int32_t window_effect_duration = 0;
  std::string window_effect_mask;
  int indent = 0;
  std::vector<int> windowchip;  // sprites shown and hidden with the window

  // --- automatic waits and page mode ---
  std::string click_chars;  // double-byte characters of `clickstr`
  int click_lines = 0;
  bool linepage = false;
  bool linepage2 = false;
  bool click_page_mode = false;  // menu "一ページごと": `@` does not wait
  bool clickskippage = false;
  bool skip_rest_of_page = false;

  // --- speeds: the menu's three (`defaultspeed`) and its choice (0 slow, 1 normal, 2 fast) ---
  int menu_speeds[3] = {40, 10, 0};
  int menu_speed_index = 1;
  int speed_dialog_low = 0, speed_dialog_high = 100;  // `settextspeed`
  bool speed_dialog_used = false;
  int speed_dialog_value = -1;

  // --- text subroutines ---
  bool textgosub_on = false;
  std::string textgosub_label;
  bool textgosub_pending = false;
  int textgosub_wait_kind = 0;  // 0 `@`, 1 `\` (read by `ispage`)
  bool wait_at_line_end = false;
  bool pretextgosub_on = false;
  std::string pretextgosub_label;
  bool zenkakko = false;
  int resume_wait_kind = 0;  // 0 `@`, 1 `\`, 2 a selection
  // Set when the text line handed its wait to a routine: `return` hands it back to the line.
  DeferredWait return_wait = DeferredWait::kNone;
  // The right-click routine set by `rgosub` (empty: the right-click menu).
  std::string rgosub_label;

  // --- inline text buttons of this page ---
  std::vector<TextButton> buttons;  // at most 100
  int next_button_number = -2000;   // -2000: not yet set
  int button_start_number = -2000;  // `textbtnstart`
  uint32_t link_colour = 0xFFFF00;
  uint32_t link_active_colour = 0x88FFFF;

  // Byte length of the last text line halved (auto mode's time per character).
  int line_char_count = 0;
  // `underline`: the line standing pictures stand on (0: the screen height).
  int underline = 0;

  // --- added with the text display ---
  SpriteImage back_picture;  // the loaded `back_image`

  // The current page's text as shown (two bytes per character, "\n" per new line, "　" per
  // indent step, ruby as "(base/ruby)"), and the committed pages, oldest first.
  std::string page_record;
  bool page_committed = false;
  bool recording_on = true;  // `lookbackon`/`lookbackoff`
  std::vector<std::string> page_history;
  int max_pages = 16;  // `maxkaisoupage`

  // Colours that "&n" in a text line selects (0xRRGGBB; `setcolor` fills them).
  std::array<uint32_t, 256> colour_table = MakeWhiteColourTable();

  // `spfont`: the font of string sprites; `use_window_font` means the text window's.
  SpriteFontSettings sprite_font;

  // `english`: text lines that begin with ">" are single-byte text.
  bool english = false;
  // The game writes single-byte text (back-quoted text, English mode): strings drawn into the
  // window (choices, text buttons) show theirs by the glyphs' own advances, blanks included.
  bool single_byte_strings = false;
  // The double-byte line-breaking rules' lists (`addkinsoku`, `setkinsoku`).
  KinsokuLists kinsoku = KinsokuLists::Defaults();

  // A full last line whose break was held back until another character needs the room, so
  // that a page that fills the window exactly can still end with its page wait.
  bool break_pending = false;
};

// What a save file holds of the text window (in the file, these fields lie between other
// subsystems' ones).
struct TextWindowRecord {
  int32_t bold = 0, shadow = 0;
  int32_t page_length = 0;  // bytes of the current page's record
  int32_t red = 0, blue = 0, green = 0;
  int32_t window_effect = 1, window_effect_duration = 0;
  std::string window_effect_mask;
  int32_t text_x = 0, text_y = 0, columns = 0, rows = 0;
  int32_t font_w = 0, font_h = 0, pitch_x = 0, pitch_y = 0;
  int32_t back_colour = 0;  // -1: the window picture
  int32_t speed = 0;
  int32_t win_x1 = 0, win_y1 = 0, win_x2 = 0, win_y2 = 0;
  std::string back_image;
  int32_t erase_mode = 1, textmode = 1;
  int32_t speed_choice = 1, recording = 1, erase_keep = 0;
  int32_t ruby_on = 0, ruby_w = -1, ruby_h = -1;
  std::string ruby_font;
};

void Sync(TextWindow& t, TextWindowRecord& saved, const SaveIo& io);
// After a load: the window picture loaded again, the window hidden, an empty page, and no wait
// of the old game's text left to hand back.
void RebuildTextWindowAfterLoad(Engine& e);
// A restarted game's window: the default layout and looks, an empty page, recording on.
void ResetTextWindow(Engine& e);
// The switches the definition block sets (text routines, automatic waits, link colours, the
// menu's speeds, the string-sprite font), as a fresh engine has them.
void ResetTextSwitches(TextWindow& t, TextEncoding encoding);

}  // namespace kv
