// The text layer and the glyph renderer's state: every character drawn is also kept here (its
// colour already weighted by coverage, and the coverage) so that the compositor can put the
// page's text back after any recompose; coverage cells are cached per character.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "graphics/picture.h"
#include "text/font_source.h"

namespace kv {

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

struct GlyphState {
  GlyphState();
  ~GlyphState();
  GlyphState(const GlyphState&) = delete;
  GlyphState& operator=(const GlyphState&) = delete;

  TextLayer layer;

  // Null until the first glyph: the FreeType source is made then. Tests put their own here.
  std::unique_ptr<GlyphSource> source;

  // The 3x scratch image (one byte per pixel: the three channels of white-on-black glyphs are
  // equal); glyphs and ruby share it since a character is filtered as soon as it is drawn.
  // Kept and only grown.
  std::vector<uint8_t> scratch;

  // Coverage cells by face, size, weight, direction and character.
  std::unordered_map<uint64_t, CoverageCell> cache;
  std::unordered_map<std::string, uint32_t> face_ids;

  // The backlog is on the screen: the compositor leaves the stored text out.
  bool backlog_showing = false;
};

}  // namespace kv
