// Placeholder until the glyph renderer lands: nothing is drawn.
#include "text/glyphs.h"

#include "graphics/compositor.h"

namespace kv {

void SelectTextFont(Engine&) {}
void DrawGlyph(Engine&, int, int, uint8_t, uint8_t, TextColour) {}
void DrawRuby(Engine&, int, int, std::string_view, int, TextColour) {}
int DrawStringAt(Engine&, std::string_view, int&, int&, uint32_t) { return 0; }
void ClearTextLayer(Engine&) {}
void DrawWindowBackground(Engine&, const Rect&) {}
void ComposeTextLayer(Engine&, const Rect&) {}
void DrawTextWindowDirect(Engine&) {}
void TintRectangle(SpriteImage&, const Rect&, uint32_t) {}

void ComposeTextWindow(Engine& e, const Rect& clip) {
  DrawWindowBackground(e, clip);
  ComposeTextLayer(e, clip);
}

}  // namespace kv
