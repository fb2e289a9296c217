// The debug window of the SDL backend: a second window of ours below the main one, showing the
// engine's latest trace text in a box and a "step execution" check box. The engine hands it a
// text per command; it keeps the latest and redraws at most every kRedrawMs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sdl/menu_font.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace kv {

class SdlDebugWindow {
 public:
  // Opens the window with its left edge at `left` and its top at `top` (screen coordinates).
  SdlDebugWindow(const MenuFont& font, int left, int top);
  ~SdlDebugWindow();
  SdlDebugWindow(const SdlDebugWindow&) = delete;
  SdlDebugWindow& operator=(const SdlDebugWindow&) = delete;

  bool ok() const { return window_ != nullptr; }
  void SetText(std::string_view text_sjis);
  bool step_ticked() const { return step_; }
  // Whether the event belongs to this window (it is then handled here and nowhere else).
  bool Handle(const SDL_Event& ev);
  // Redraws when the text changed and kRedrawMs have passed since the last redraw.
  void RedrawIfDue();

  static constexpr int kWidth = 390, kHeight = 150;

 private:
  void Redraw();

  const MenuFont& font_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  uint32_t id_ = 0;
  std::string text_sjis_;
  bool dirty_ = true;
  bool step_ = false;
  uint32_t last_redraw_ms_ = 0;
  static constexpr uint32_t kRedrawMs = 50;
};

}  // namespace kv
