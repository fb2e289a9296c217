// Drawing panels with SDL's renderer.
#include "platform/sdl/sdl_canvas.h"

#include <SDL.h>

#include <vector>

namespace kv {

// Textures belong to the renderer, so the canvas must be destroyed while its renderer still
// exists.
SdlCanvas::~SdlCanvas() {
  for (auto& [text, texture] : textures_) SDL_DestroyTexture(texture);
}

void SdlCanvas::Fill(const MenuRect& r, PanelColour c) {
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
  const SDL_Rect rect{r.x, r.y, r.w, r.h};
  SDL_RenderFillRect(renderer_, &rect);
}

void SdlCanvas::Line(int x1, int y1, int x2, int y2, PanelColour c) {
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
  SDL_RenderDrawLine(renderer_, x1, y1, x2, y2);
}

void SdlCanvas::Text(std::string_view utf8, int x, int y, PanelColour c) {
  if (utf8.empty() || !font_.loaded()) return;
  // std::less<> lets a string_view look up the map without building a string. Each distinct text
  // stays cached until the canvas is destroyed.
  auto it = textures_.find(utf8);
  if (it == textures_.end()) {
    const TextMask mask = font_.Render(utf8);
    std::vector<uint32_t> pixels(mask.coverage.size());
    // The text is white, with the glyph coverage in alpha, so the colour mod below can tint one
    // cached texture to any colour.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x00FFFFFFu | (uint32_t{mask.coverage[i]} << 24);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, mask.width, mask.height);
    // A failed creation draws nothing and caches nothing, so the next call for the same text tries
    // again.
    if (texture == nullptr) return;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), mask.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    it = textures_.emplace(std::string(utf8), texture).first;
  }
  int w = 0, h = 0;
  SDL_QueryTexture(it->second, nullptr, nullptr, &w, &h);
  SDL_SetTextureColorMod(it->second, c.r, c.g, c.b);
  const SDL_Rect dst{x, y, w, h};
  SDL_RenderCopy(renderer_, it->second, nullptr, &dst);
}

void SdlCanvas::Clip(const MenuRect& r) {
  const SDL_Rect rect{r.x, r.y, r.w, r.h};
  SDL_RenderSetClipRect(renderer_, &rect);
}

void SdlCanvas::ClearClip() { SDL_RenderSetClipRect(renderer_, nullptr); }

}  // namespace kv
