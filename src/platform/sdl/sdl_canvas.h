// A Canvas on an SDL renderer, with the menu font's text kept as textures while it lives.
#pragma once

#include <map>
#include <string>

#include "platform/sdl/menu_font.h"
#include "platform/sdl/panel.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace kv {

class SdlCanvas final : public Canvas {
 public:
  SdlCanvas(SDL_Renderer* renderer, const MenuFont& font) : renderer_(renderer), font_(font) {}
  ~SdlCanvas() override;
  SdlCanvas(const SdlCanvas&) = delete;
  SdlCanvas& operator=(const SdlCanvas&) = delete;

  void Fill(const MenuRect& r, PanelColour c) override;
  void Line(int x1, int y1, int x2, int y2, PanelColour c) override;
  void Text(std::string_view utf8, int x, int y, PanelColour c) override;
  void Clip(const MenuRect& r) override;
  void ClearClip() override;

 private:
  SDL_Renderer* renderer_;
  const MenuFont& font_;
  std::map<std::string, SDL_Texture*, std::less<>> textures_;
};

}  // namespace kv
