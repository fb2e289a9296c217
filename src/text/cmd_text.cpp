// Text window commands: the window's layout and look, showing and hiding it, the pen, speeds,
// fonts, ruby, automatic waits, the text subroutines and the page's text buttons.
#include "common/format.h"
#include "common/messages.h"
#include "graphics/buttons.h"
#include "graphics/compositor.h"
#include "graphics/effects.h"
#include "graphics/image_loader.h"
#include "host/engine.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"
#include "text/page_record.h"
#include "text/text_buttons.h"
#include "text/text_display.h"
#include "text/window_text.h"
#include "ui/right_menu_state.h"
#include "ui/selection_state.h"

namespace kv {

namespace {

// "#rrggbb" at the script position (after blanks); false, with nothing consumed, when there is none.
bool TakeColour(Engine& e, int32_t& rgb) {
  // "#rrggbb" is seven characters. ReadColor starts after the '#', so the position advances by 7
  // afterwards.
  if (SkipBlanks(e) != '#') return false;
  rgb = ReadColor(e, e.script.pos + 1);
  e.script.pos += 7;
  return true;
}

// A colour or a picture for the window background.
void ReadWindowBackground(Engine& e, bool& is_picture) {
  // A colour drops any picture. A picture sets back_colour to -1, which the background drawing
  // takes to mean "draw back_picture".
  TextWindow& t = e.text;
  int32_t rgb = 0;
  if (TakeColour(e, rgb)) {
    is_picture = false;
    t.back_colour = rgb;
    t.back_image.clear();
    ResetImage(t.back_picture);
    return;
  }
  is_picture = true;
  t.back_image = ReadString(e);
  LoadImage(e, t.back_picture, t.back_image);
  t.back_colour = -1;
}

// Script arithmetic wraps around at 32 bits.
int32_t WrapAdd(int32_t a, int32_t b) {
  // The addition is done unsigned to avoid signed overflow, so WrapAdd(INT32_MAX, 1) gives
  // INT32_MIN.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Reads the comma and the number of every parameter after a command's first.
int32_t NextNumber(Engine& e) {
  ExpectComma(e);
  return ReadNumber(e);
}

// Hides the window and clears the page (and, for setwindow, the history) before any parameter is
// read. Parameters come in this order: text x, y, columns, rows, font width, height, x gap, y gap,
// speed, bold, shadow, background, window x1, y1, and x2, y2 for colour backgrounds only.
void SetWindow(Engine& e, bool empty_history) {
  TextWindow& t = e.text;
  HideTextWindow(e, true);
  ClearPage(e);
  if (empty_history) ClearPageHistory(e);
  const int32_t x = ReadNumber(e), y = NextNumber(e), columns = NextNumber(e), rows = NextNumber(e);
  // Only x and y have been read when the check runs, and no window field has changed yet.
  if (columns < 0 || rows < 0) ScriptError(e, msg::kTitleError, msg::kMsgSetwindowSize);
  t.text_x = x;
  t.text_y = y;
  t.columns = columns;
  t.rows = rows;
  t.font_w = NextNumber(e);
  t.font_h = NextNumber(e);
  // The pitch is the font size plus the gap, so a 24-pixel font with a gap of 2 gives a pitch of
  // 26.
  t.pitch_x = WrapAdd(t.font_w, NextNumber(e));
  t.pitch_y = WrapAdd(t.font_h, NextNumber(e));
  t.speed = NextNumber(e);
  t.bold = NextNumber(e);
  t.shadow = NextNumber(e);
  ExpectComma(e);
  bool picture = false;
  ReadWindowBackground(e, picture);
  t.win_x1 = NextNumber(e);
  t.win_y1 = NextNumber(e);
  // With a picture, its size gives the far corner and no x2, y2 are read. A 400-wide picture at x1
  // = 20 gives x2 = 419.
  if (picture) {
    t.win_x2 = t.win_x1 + t.back_picture.Width() - 1;
    t.win_y2 = t.win_y1 + t.back_picture.Height() - 1;
  } else {
    t.win_x2 = NextNumber(e);
    t.win_y2 = NextNumber(e);
  }
  // The window may have moved anywhere, so the whole screen is presented.
  PresentDisplayArea(e, Rect{0, 0, e.host.screen_width - 1, e.host.screen_height - 1});
}

void cmd_setwindow(Engine& e) { SetWindow(e, true); }
// Same as setwindow but keeps the page history.
void cmd_setwindow3(Engine& e) { SetWindow(e, false); }

// Changes only the background. window_in_scene is cleared while the old enlarged window area is
// recomposed, then set again before the new background is drawn.
void cmd_setwindow2(Engine& e) {
  TextWindow& t = e.text;
  e.text.window_in_scene = false;
  const Rect r = EnlargedWindowRect(e, 2);
  if (!r.Empty()) Compose(e, &r);
  bool picture = false;
  ReadWindowBackground(e, picture);
  e.text.window_in_scene = true;
  t.window_shown = true;
  RedrawWindowArea(e, 2);
}

// The `windowchip` sprites go with the window.
void SetWindowChips(Engine& e, int visible) {
  // Skips numbers outside the sprite range, unnamed slots and sprites already in the wanted state.
  // Only sprites that actually change are marked dirty.
  for (int n : e.text.windowchip) {
    if (n < 0 || n >= kSpriteCount) continue;
    SpriteSlot& slot = e.scene.sprites[static_cast<size_t>(n)];
    if (slot.name.empty() || slot.visible == visible) continue;
    slot.visible = visible;
    AddSpriteDirty(e, slot);
  }
}

// The chips change first so that a single PresentDirty shows them together with the window change.
void cmd_textoff(Engine& e) {
  SetWindowChips(e, 0);
  HideTextWindow(e, true);
  PresentDirty(e, 1);
}

void cmd_texton(Engine& e) {
  SetWindowChips(e, 1);
  ShowTextWindow(e, 1);
  PresentDirty(e, 1);
}

// The page is committed before the pen and layer are reset, so its text stays in the history. The
// font returns to the `font` setting, and the window is redrawn only if it is shown.
void cmd_textclear(Engine& e) {
  TextWindow& t = e.text;
  CommitPage(e);
  t.pen_col = t.pen_line = 0;
  t.pen_offset_px = 0;
  t.break_pending = false;
  ClearTextLayer(e);
  t.font_name = t.default_font_name;
  if (t.window_shown) RedrawWindowArea(e, 2);
}

// A shown window is hidden under the old mode before the new mode is stored.
void cmd_textmode(Engine& e) {
  const int32_t mode = ReadNumber(e);
  if (e.text.window_shown) HideTextWindow(e);
  e.text.textmode = mode;
}

// The flag is set before Compose, because composing the text layer checks text_hidden. This way
// the recomposed area shows or drops the text.
void SetTextHidden(Engine& e, bool hidden) {
  e.text.text_hidden = hidden;
  const Rect r = EnlargedWindowRect(e, 1);
  if (r.Empty()) return;
  Compose(e, &r);
  PlayWindowEffect(e, r, true);
}

void cmd_texthide(Engine& e) { SetTextHidden(e, true); }
void cmd_textshow(Engine& e) { SetTextHidden(e, false); }

// Mode 2 is stored as mode 1 plus the keep-for-pictures flag: 2 gives erase_mode 1 with the flag
// set, 0 gives 0 with it cleared.
void cmd_erasetextwindow(Engine& e) {
  const int32_t mode = ReadNumber(e);
  e.text.erase_keep_for_pictures = mode == 2;
  e.text.erase_mode = mode == 2 ? 1 : mode;
}

void cmd_windowback(Engine& e) { e.text.window_back = true; }
void cmd_noteraseman(Engine& e) { e.text.noteraseman = true; }
void cmd_btnnowindowerase(Engine& e) { e.text.btnnowindowerase = true; }
// Each call appends a number, duplicates included. Nothing here removes one.
void cmd_windowchip(Engine& e) { e.text.windowchip.push_back(ReadNumber(e)); }

// A new cell position drops the pixel offset and any pending line break left over from the old
// one.
void cmd_locate(Engine& e) {
  e.text.pen_col = ReadNumber(e);
  e.text.pen_line = NextNumber(e);
  e.text.pen_offset_px = 0;
  e.text.break_pending = false;
}

void cmd_br(Engine& e) { NewLine(e); }
void cmd_indent(Engine& e) { e.text.indent = ReadNumber(e); }

// A reset requested while the line was shown restarts the game once the line is done.
void cmd_puttext(Engine& e) {
  const std::string text = ReadString(e);
  ShowTextLine(e, text);
  if (e.req.reset_pending) RestartGame(e);
}

void cmd_linepage(Engine& e) { e.text.linepage = true; }

// Besides the flag, the number sets click_lines, the same field that clickstr's second parameter
// sets.
void cmd_linepage2(Engine& e) {
  e.text.linepage2 = true;
  e.text.click_lines = ReadNumber(e);
}

void cmd_clickstr(Engine& e) {
  e.text.click_chars = ReadString(e);
  e.text.click_lines = NextNumber(e);
}

void cmd_clickskippage(Engine& e) { e.text.clickskippage = true; }
void cmd_textspeed(Engine& e) { e.text.speed = ReadNumber(e); }

// Uses the value from the speed dialog if it was used, otherwise -1.
void cmd_textspeeddefault(Engine& e) { e.text.speed = e.text.speed_dialog_used ? e.text.speed_dialog_value : -1; }

void cmd_defaultspeed(Engine& e) {
  e.text.menu_speeds[0] = ReadNumber(e);
  e.text.menu_speeds[1] = NextNumber(e);
  e.text.menu_speeds[2] = NextNumber(e);
}

void cmd_settextspeed(Engine& e) {
  e.text.speed_dialog_low = ReadNumber(e);
  e.text.speed_dialog_high = NextNumber(e);
}

void cmd_font(Engine& e) { e.text.default_font_name = ReadString(e); }
void cmd_defaultfont(Engine& e) { e.text.start_font_name = ReadString(e); }

// Only ASCII letters and '_' count, so a quoted name or a number goes to the font path in spfont.
bool IsWordStart(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// The word "clear" returns sprite text to the window font, and any other word is a script error.
// Without the size parameters, the window's current metrics are copied now, so a later setwindow
// does not change them.
void cmd_spfont(Engine& e) {
  TextWindow& t = e.text;
  SpriteFontSettings& f = t.sprite_font;
  if (IsWordStart(SkipBlanks(e))) {
    std::string word;
    ReadName(e, word);
    if (word != "clear") ScriptError(e, msg::kTitleError, msg::kMsgSpfontArgument);
    f.use_window_font = true;
    return;
  }
  f.use_window_font = false;
  f.name = ReadString(e);
  if (NextIsComma(e)) {
    f.font_w = NextNumber(e);
    f.font_h = NextNumber(e);
    f.pitch_x = WrapAdd(f.font_w, NextNumber(e));
    f.pitch_y = WrapAdd(f.font_h, NextNumber(e));
    f.bold = NextNumber(e);
    f.shadow = NextNumber(e);
  } else {
    f.font_w = t.font_w;
    f.font_h = t.font_h;
    f.pitch_x = t.pitch_x;
    f.pitch_y = t.pitch_y;
    f.bold = t.bold;
    f.shadow = t.shadow;
  }
}

void cmd_shadedistance(Engine& e) {
  e.text.shade_on = true;
  e.text.shade_dx = ReadNumber(e);
  e.text.shade_dy = NextNumber(e);
}

void cmd_underline(Engine& e) {
  e.text.underline = ReadNumber(e);
  e.scene.base_line = e.text.underline;
}

// With nothing more on the statement, both sizes stay -1 and the ruby font stays empty. Ruby
// drawing then uses half the window font's size and the window's face.
void cmd_rubyon(Engine& e) {
  TextWindow& t = e.text;
  t.ruby_on = true;
  t.ruby_w = t.ruby_h = -1;
  t.ruby_font.clear();
  const uint8_t c = SkipBlanks(e);
  if (c == '\n' || c == ':' || c == ';' || c == 0) return;
  t.ruby_w = ReadNumber(e);
  t.ruby_h = NextNumber(e);
  // The comma is checked, then consumed, so the font name is optional.
  if (NextIsComma(e)) {
    ExpectComma(e);
    t.ruby_font = ReadString(e);
  }
}

void cmd_rubyoff(Engine& e) { e.text.ruby_on = false; }

void cmd_tateyoko(Engine& e) {
  TextWindow& t = e.text;
  t.vertical_pending = ReadNumber(e) != 0;
  if (t.pen_col == 0 && t.pen_line == 0) t.vertical = t.vertical_pending;
}

void cmd_zenkakko(Engine& e) { e.text.zenkakko = true; }

// Both colours must be written with '#'. Neither colour is stored until both have been read.
void cmd_linkcolor(Engine& e) {
  int32_t link = 0, active = 0;
  if (!TakeColour(e, link)) ScriptError(e, msg::kTitleError, msg::kMsgLinkcolorFirst);
  ExpectComma(e);
  if (!TakeColour(e, active)) ScriptError(e, msg::kTitleError, msg::kMsgLinkcolorSecond);
  e.text.link_colour = static_cast<uint32_t>(link);
  e.text.link_active_colour = static_cast<uint32_t>(active);
}

void cmd_textgosub(Engine& e) {
  e.text.textgosub_label = ReadLabel(e);
  e.text.textgosub_on = true;
}

void cmd_pretextgosub(Engine& e) {
  e.text.pretextgosub_label = ReadLabel(e);
  e.text.pretextgosub_on = true;
}

// Both variable numbers are read before either value is stored.
void StorePair(Engine& e, std::string_view message, int32_t x, int32_t y) {
  const int vx = ReadNumVarParam(e, message);
  ExpectComma(e);
  const int vy = ReadNumVarParam(e, message);
  e.vars.num[static_cast<size_t>(vx)] = x;
  e.vars.num[static_cast<size_t>(vy)] = y;
}

// Computed in 64 bits and then narrowed. With text_y 16, pen_line 2 and pitch_y 26, the result is
// 16 + 3 × 26 = 94.
void cmd_getnextline(Engine& e) {
  const TextWindow& t = e.text;
  const int64_t y = int64_t{t.text_y} + (int64_t{t.pen_line} + 1) * t.pitch_y;
  StorePair(e, msg::kMsgGetnextlineArgs, t.text_x, static_cast<int32_t>(y));
}

void cmd_getcursorpos(Engine& e) {
  int x = 0, y = 0;
  PenPixel(e.text, x, y);
  StorePair(e, msg::kMsgGetcursorposArgs, x, y);
}

// The page's text buttons: their numbers, strings and extended-button strings.
void cmd_textexbtn(Engine& e) {
  // Every button with this number gets the string, and nothing happens when none matches.
  const int32_t number = ReadNumber(e);
  ExpectComma(e);
  const std::string text = ReadString(e);
  for (TextButton& b : e.text.buttons) {
    if (b.number == number) b.slot = text;
  }
}

void cmd_textbtnstart(Engine& e) {
  e.text.button_start_number = ReadNumber(e);
  e.text.next_button_number = -2000;  // the next button takes the new start number
}

// Takes the first button with the number. If none matches, the variable is emptied.
void cmd_gettextbtnstr(Engine& e) {
  const int v = ReadStrVarParam(e, msg::kMsgGettextbtnstrParam);
  ExpectComma(e);
  const int32_t number = ReadNumber(e);
  std::string text;
  for (const TextButton& b : e.text.buttons) {
    if (b.number == number) {
      text = b.text;
      break;
    }
  }
  e.vars.str[static_cast<size_t>(v)] = std::move(text);
}

// Redraws the last hovered text button in its normal look. The current hover is cleared only if it
// was that same button.
void cmd_erasetextbtn(Engine& e) {
  ButtonState& s = *e.buttons;
  if (e.text.buttons.empty() || s.last_text_hovered < 0) return;
  DrawTextButton(e, s.last_text_hovered, false);
  if (s.hovered_text == s.last_text_hovered) s.hovered_text = -1;
}

// Sets the variable to 0, then drops all text buttons and both hover indices. The buttons of the
// next page are numbered afresh.
void cmd_tbtnwait(Engine& e) {
  const int v = ReadNumVarParam(e, FormatMessage(msg::kMsgFirstParamIsNumVar, {"tbtnwait"}));
  e.vars.num[static_cast<size_t>(v)] = 0;
  e.vars.ApplyIntLimits();
  e.text.buttons.clear();
  e.buttons->hovered_text = e.buttons->last_text_hovered = -1;
}

// A button over a `csel` choice, sized like the text it covers.
void cmd_cselbtn(Engine& e) {
  // The index is checked against the csel texts after number, x and y are read. Across text, width
  // is bytes × pitch_x / 2, so 8 bytes at pitch 26 give 104 by 26. Down text swaps the roles. Both
  // are clamped to 32 bits, and source_x stores -1 - index (index 3 gives -4).
  const int32_t index = ReadNumber(e);
  ButtonEntry b;
  for (int32_t* field : {&b.number, &b.x, &b.y}) {
    ExpectComma(e);
    *field = ReadNumber(e);
  }
  const auto& texts = e.selection->csel_texts;
  if (index < 0 || static_cast<size_t>(index) >= texts.size()) {
    ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgNoSuchChoice, {"cselbtn", std::to_string(index)}));
  }
  const int64_t length = static_cast<int64_t>(texts[static_cast<size_t>(index)].size());
  const TextWindow& t = e.text;
  const int64_t w = t.vertical ? t.pitch_x : length * t.pitch_x / 2;
  const int64_t h = t.vertical ? length * t.pitch_y / 2 : t.pitch_y;
  b.width = static_cast<int32_t>(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX));
  b.height = static_cast<int32_t>(std::clamp<int64_t>(h, INT32_MIN, INT32_MAX));
  b.source_x = -1 - index;
  AddButton(e, b);
}

// The text subroutines' ends: `texec` finishes the wait a `textgosub` routine stands in for;
// `rgosub` names the routine a right click calls.
void cmd_texec(Engine& e) {
  // Does nothing unless a textgosub wait is pending.
  if (e.text.textgosub_pending) FinishTexecWait(e);
}

// Also switches the right-click action to calling the named routine.
void cmd_rgosub(Engine& e) {
  e.text.rgosub_label = ReadLabel(e);
  e.right_menu->action = kRightClickSubroutine;
}

// Draws the window background and the page's text straight onto the display.
void cmd_drawtext(Engine& e) { DrawTextWindowDirect(e); }

// clang-format off
const CommandEntry kTextCommands[] = {
    {"br",               cmd_br},
    {"btnnowindowerase", cmd_btnnowindowerase},
    {"clickskippage",    cmd_clickskippage},
    {"clickstr",         cmd_clickstr},
    {"cselbtn",          cmd_cselbtn},
    {"defaultfont",      cmd_defaultfont},
    {"defaultspeed",     cmd_defaultspeed},
    {"drawtext",         cmd_drawtext},
    {"erasetextbtn",     cmd_erasetextbtn},
    {"erasetextwindow",  cmd_erasetextwindow},
    {"font",             cmd_font},
    {"getcursorpos",     cmd_getcursorpos},
    {"getnextline",      cmd_getnextline},
    {"gettextbtnstr",    cmd_gettextbtnstr},
    {"indent",           cmd_indent},
    {"linepage",         cmd_linepage},
    {"linepage2",        cmd_linepage2},
    {"linkcolor",        cmd_linkcolor},
    {"locate",           cmd_locate},
    {"noteraseman",      cmd_noteraseman},
    {"pretextgosub",     cmd_pretextgosub},
    {"puttext",          cmd_puttext},
    {"rgosub",           cmd_rgosub},
    {"rubyoff",          cmd_rubyoff},
    {"rubyon",           cmd_rubyon},
    {"setfont",          cmd_font},
    {"settextspeed",     cmd_settextspeed},
    {"setwindow",        cmd_setwindow},
    {"setwindow2",       cmd_setwindow2},
    {"setwindow3",       cmd_setwindow3},
    {"shadedistance",    cmd_shadedistance},
    {"spfont",           cmd_spfont},
    {"tateyoko",         cmd_tateyoko},
    {"tbtnwait",         cmd_tbtnwait},
    {"texec",            cmd_texec},
    {"textbtnstart",     cmd_textbtnstart},
    {"textclear",        cmd_textclear},
    {"textexbtn",        cmd_textexbtn},
    {"textgosub",        cmd_textgosub},
    {"texthide",         cmd_texthide},
    {"textmode",         cmd_textmode},
    {"textoff",          cmd_textoff},
    {"texton",           cmd_texton},
    {"textshow",         cmd_textshow},
    {"textspeed",        cmd_textspeed},
    {"textspeeddefault", cmd_textspeeddefault},
    {"underline",        cmd_underline},
    {"windowback",       cmd_windowback},
    {"windowchip",       cmd_windowchip},
    {"zenkakko",         cmd_zenkakko},
};
// clang-format on

}  // namespace

// Entries are in alphabetical order, and "setfont" shares cmd_font.
std::span<const CommandEntry> TextCommands() { return kTextCommands; }

}  // namespace kv
