// Glyph rasterising: a character comes from the glyph source at three times its cell, is
// reduced to one coverage byte per screen pixel by a fixed 3x3 filter (cached per character),
// and is blended into a picture in a colour, with a shadow, and optionally kept in a glyph
// layer so that the compositor can put drawn characters back after a recompose.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/font_source.h"
#include "graphics/glyph_cache.h"
#include "graphics/picture.h"
#include "graphics/scene.h"

namespace kv {

// The source, made on first use.
GlyphSource& GlyphSourceOf(GlyphCache& cache);

// Gets a font ready ahead of its first character: the face found and opened, the scratch image
// grown. Nothing for a cell beyond any screen's size or not above 0.
void PrepareGlyphFont(GlyphCache& cache, const GlyphFont& font);

// The coverage cell of one character at the font's cell size (cached): drawn at three times
// the size, a second time one scratch pixel to the right with `double_strike`, and filtered.
// A proportional font's cell ends after its last inked column, so that the cell does not
// reach over the characters that follow it. Null for a cell beyond any screen's size or not above 0.
const CoverageCell* GlyphCoverage(GlyphCache& cache, const GlyphFont& font, bool double_strike, uint8_t first,
                                  uint8_t second);

// The screen-pixel advance of a single-byte character in a proportional font (cached): the
// source's advance at three times the cell, divided by three and rounded.
int GlyphAdvance(GlyphCache& cache, const GlyphFont& font, uint8_t c);

// How a glyph's shadow falls: none; one pixel to the right darkened by the coverage; the
// whole cell darkened at an offset (drawn first); the ruby's quarter-brightness right pixel.
enum class GlyphShadow { kNone, kOnePixel, kShade, kRuby };

// Where a glyph's shadow falls when it is `kShade`.
struct ShadeOffset {
  int dx = 0;
  int dy = 0;
};

// Blends a coverage cell at (x, y) into `dst`: per channel t = colour x L,
// d = min(255, t + d x (255 - L)). With a `layer` of the picture's size, the layer keeps t and L
// for the cell's pixels.
void BlendGlyph(SpriteImage& dst, const CoverageCell& cell, int x, int y, uint32_t rgb, GlyphShadow shadow,
                ShadeOffset shade, TextLayer* layer);

// The stored glyphs of `layer` over `area` of `dst` (a picture of the layer's size), each
// pixel first taking the shadow cast onto it, then its own text.
void BlendLayer(const TextLayer& layer, SpriteImage& dst, const Rect& area, GlyphShadow shadow, ShadeOffset shade);

// Clears `area` of the layer (colour and coverage).
void ClearLayerArea(TextLayer& layer, const Rect& area);

// Makes the layer at a size, cleared; empty when the picture cannot be made.
void CreateLayer(TextLayer& layer, int width, int height);

// Clears the whole layer: colour to black, coverage to 0.
void ClearLayer(TextLayer& layer);

// Draws single-byte text (number displays) into `dst` within `clip`: each character `char_w` by
// `char_h` in `face`, blended in the colour by its coverage, without shadow or layer.
void DrawPlainText(GlyphCache& cache, SpriteImage& dst, const Rect& clip, int x, int y, std::string_view text,
                   std::string_view face, int char_w, int char_h, uint32_t rgb);

// Multiplies each pixel of `area` of `image` by the colour (channel c <- MulTable[colour_c][c]).
void TintRectangle(SpriteImage& image, const Rect& area, uint32_t rgb);

}  // namespace kv
