// The text window's glyph state: the glyph cache, and the text layer in which every character
// of the page is also kept (its colour already weighted by coverage, and the coverage) so that
// the compositor can put the page's text back after any recompose.
#pragma once

#include "graphics/glyph_cache.h"

namespace kv {

struct GlyphState : GlyphCache {
  TextLayer layer;

  // The backlog is on the screen: the compositor leaves the stored text out.
  bool backlog_showing = false;
};

}  // namespace kv
