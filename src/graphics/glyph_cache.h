// The glyph rasteriser's state: the glyph source, the coverage cells made from it, and the
// layer type in which drawn characters are kept for the compositor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/font_source.h"
#include "graphics/picture.h"

namespace kv {

// Cells beyond this side are larger than any screen; such a font draws nothing rather than
// asking for a scratch image of gigabytes.
inline constexpr int kMaxGlyphCellSide = 2048;

// Drawn characters kept apart from the picture they were blended into: colour x coverage / 255
// and the coverage, so that they can be blended again over a recomposed picture.
struct TextLayer {
  SpriteImage colour;             // screen size, 24-bit: text colour x coverage / 255
  std::vector<uint8_t> coverage;  // one byte per screen pixel, top-down rows; 0 = no text
  int width = 0;
  int height = 0;
  uint8_t* CoverageRow(int y) { return coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

// One character reduced to coverage: cell_w x cell_h bytes, top-down rows.
struct CoverageCell {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> l;
};

// The glyph source and the coverage cells made from it.
struct GlyphCache {
  GlyphCache();
  ~GlyphCache();
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  // Null until the first glyph: the FreeType source is made then. Tests put their own here.
  std::unique_ptr<GlyphSource> source;
  // The game's character set, which the source is made for.
  TextEncoding encoding = TextEncoding::kShiftJis;

  // The 3x scratch image (one byte per pixel: the three channels of white-on-black glyphs are
  // equal); glyphs and ruby share it since a character is filtered as soon as it is drawn.
  // Kept and only grown.
  std::vector<uint8_t> scratch;

  // Coverage cells by face, size, weight, direction and character.
  std::unordered_map<uint64_t, CoverageCell> cache;
  // Screen-pixel advances of proportional single-byte characters, keyed like the cells.
  std::unordered_map<uint64_t, int> advances;
  std::unordered_map<std::string, uint32_t> face_ids;
};

}  // namespace kv
