// The text window's characters: drawn with the window's font, colour and shadow into
// the display buffer and kept in the text layer, which the compositor puts back after any recompose.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/scene.h"
#include "text/text_layer.h"
#include "text/text_window.h"

namespace kv {

struct Engine;

// Picks the face and size for a text line (the text window's font, bold, direction); called at
// the start of each text line and after each wait.
void SelectTextFont(Engine& e);

// Draws the two bytes of one character (a double-byte character, or two single-byte ones that
// share the cell) at the cell whose top-left is (x, y): into the display buffer and the text layer.
// Does not present; returns the area for the caller to show: the cell and its shadow.
Rect DrawGlyph(Engine& e, int x, int y, uint8_t first, uint8_t second, TextColour colour);

// Single-byte text: each byte one glyph of the window's font at its size, in the family's
// proportional member, moving the pen by that glyph's own advance.
GlyphFont SingleByteFont(const TextWindow& t, int w, int h, bool bold);
int SingleByteAdvance(Engine& e, uint8_t c);
// Draws one such glyph with its left edge at x and the cell's top at y, into the display
// buffer and the text layer; returns the area for the caller to show.
Rect DrawSingleByteGlyph(Engine& e, int x, int y, uint8_t c, TextColour colour);

// Draws a ruby text over (horizontal) or beside (vertical) a ruby group whose top-left is
// (x, y) and whose ruby area is `area_width` wide; shows the ruby strip.
void DrawRuby(Engine& e, int x, int y, std::string_view ruby, int area_width, TextColour colour);

// Draws a whole string at once at a cell of the text window (negative column/line: pixels);
// column and line come back moved on. Returns the number of characters counted.
int DrawStringAt(Engine& e, std::string_view text, int& column, int& line, uint32_t rgb);

// Where and how DrawStringWith places a string: the text window's metrics and window, or the
// right-click menu's (whose strings go straight onto the tinted screen, `menu`).
struct StringGeometry {
  int font_w = 0, font_h = 0;
  int pitch_x = 0, pitch_y = 0;
  int bold = 0;
  int shadow = 0;
  Rect clip;  // inclusive; a character whose cell leaves it is not drawn
  // No recompose of the cell before drawing: the menu darkens its backdrop once when it opens
  // (`DarkenScreen`) and its strings go straight onto it.
  bool menu = false;
};
StringGeometry WindowStringGeometry(const Engine& e);
int DrawStringWith(Engine& e, const StringGeometry& geometry, std::string_view text, int& column, int& line,
                   uint32_t rgb);

// Clears the text layer to black and its coverage to 0.
void ClearTextLayer(Engine& e);

// The compositor's part of the text window: background, then the stored text (both clipped).
void DrawWindowBackground(Engine& e, const Rect& area);
void ComposeTextLayer(Engine& e, const Rect& area);

// Draws the window background and the stored text straight into the display buffer (`drawtext`).
void DrawTextWindowDirect(Engine& e);

}  // namespace kv
