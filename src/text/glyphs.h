// Glyph rendering and the text layer: characters drawn from a 3x-size glyph image through a
// 3x3 coverage filter, blended in the text colour with an optional shadow, and kept in the
// text layer so that the compositor can put the page's text back after any recompose.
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
// share the cell) at the cell whose top-left is (x, y): into DisplayBuffer and the text layer.
// Does not present; returns the area for the caller to show: the cell and its shadow.
Rect DrawGlyph(Engine& e, int x, int y, uint8_t first, uint8_t second, TextColour colour);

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

// Makes the text layer at the screen's size (with the scene's surfaces), cleared.
void CreateTextLayer(Engine& e);

// Clears the text layer to black and its coverage to 0.
void ClearTextLayer(Engine& e);

// The compositor's part of the text window: background, then the stored text (both clipped).
void DrawWindowBackground(Engine& e, const Rect& area);
void ComposeTextLayer(Engine& e, const Rect& area);

// Draws the window background and the stored text straight into DisplayBuffer (`drawtext`).
void DrawTextWindowDirect(Engine& e);

// Draws single-byte text (number displays) into `dst` within `clip`: each character `char_w` by
// `char_h` in the start font, blended in the colour by its coverage, without shadow or layer.
void DrawPlainText(Engine& e, SpriteImage& dst, const Rect& clip, int x, int y, std::string_view text, int char_w,
                   int char_h, uint32_t rgb);

// The coverage cell of one character at the font's cell size (cached): drawn at three times
// the size, a second time one scratch pixel to the right with `double_strike`, and filtered.
// Null for a cell beyond any screen's size or not above 0.
const CoverageCell* GlyphCoverage(Engine& e, const GlyphFont& font, bool double_strike, uint8_t first, uint8_t second);

// Multiplies each pixel of `area` of `image` by the colour (channel c <- MulTable[colour_c][c]).
void TintRectangle(SpriteImage& image, const Rect& area, uint32_t rgb);

}  // namespace kv
