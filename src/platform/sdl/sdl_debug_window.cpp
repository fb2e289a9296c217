// The SDL debug window.
#include "platform/sdl/sdl_debug_window.h"

#include <SDL.h>

#include <vector>

#include "common/sjis.h"

namespace kv {

namespace {

// Layout in pixels: the trace box above, the check box below.
constexpr SDL_Rect kTraceBox{10, 10, 370, 92};
// The check box lies inside kCheckArea.
constexpr SDL_Rect kCheckBox{12, 116, 14, 14};
// The click area runs from x 10 to 149 and from y 110 to 137.
constexpr SDL_Rect kCheckArea{10, 110, 140, 28};  // the box and its label take the click
constexpr char kStepLabel[] =
    "\xe3\x82\xb9\xe3\x83\x86\xe3\x83\x83\xe3\x83\x97\xe5\xae\x9f\xe8\xa1\x8c";  // ステップ実行
constexpr char
    kTitle
        [] = "\xe3\x83\x87\xe3\x83\x90\xe3\x83\x83\xe3\x82\xb0\xe3\x82\xa6\xe3\x82\xa3\xe3\x83\xb3\xe3\x83\x89\xe3\x82"
             "\xa6";  // デバッグウィンドウ

// The right and bottom edges are outside: with kCheckArea, x 150 misses while x 149 hits.
bool Inside(const SDL_Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

// Unlike SdlCanvas, this builds and destroys a texture on every call. Text wider than max_w keeps
// only its left part.
void DrawTextLine(SDL_Renderer* renderer, const MenuFont& font, std::string_view utf8, int x, int y, int max_w) {
  if (!font.loaded() || utf8.empty()) return;
  const TextMask mask = font.Render(utf8);
  if (mask.width <= 0 || mask.height <= 0) return;
  std::vector<uint32_t> pixels(mask.coverage.size());
  // Zero RGB makes every pixel black, and the coverage becomes its alpha.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(mask.coverage[i]) << 24;  // black
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), mask.width, mask.height, 32, mask.width * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
  SDL_FreeSurface(surface);
  if (texture == nullptr) return;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  // src and dst share the same width, so the text is cropped, never scaled.
  const int w = std::min(mask.width, max_w);
  const SDL_Rect src{0, 0, w, mask.height}, dst{x, y, w, mask.height};
  SDL_RenderCopy(renderer, texture, &src, &dst);
  SDL_DestroyTexture(texture);
}

}  // namespace

// On any failure window_ stays null. ok() is then false, and Handle and Redraw do nothing.
SdlDebugWindow::SdlDebugWindow(const MenuFont& font, int left, int top) : font_(font) {
  window_ = SDL_CreateWindow(kTitle, left, top, kWidth, kHeight, SDL_WINDOW_SHOWN | SDL_WINDOW_UTILITY);
  if (window_ == nullptr) return;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    return;
  }
  // The id is how Handle recognises this window's events among all of SDL's events.
  id_ = SDL_GetWindowID(window_);
  Redraw();
}

SdlDebugWindow::~SdlDebugWindow() {
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

// This only marks the text as due. The drawing happens in RedrawIfDue or on the next Redraw.
void SdlDebugWindow::SetText(std::string_view text_sjis) {
  text_sjis_.assign(text_sjis);  // converted when drawn: most texts are replaced unseen
  dirty_ = true;
}

// Every event addressed to this window is claimed, including motion, wheel and text input that it
// ignores, so none of them reaches the main window.
bool SdlDebugWindow::Handle(const SDL_Event& ev) {
  if (window_ == nullptr) return false;
  switch (ev.type) {
    case SDL_WINDOWEVENT:
      if (ev.window.windowID != id_) return false;
      if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
        // Hiding keeps the window and its renderer, so ok() stays true and traces still arrive.
        SDL_HideWindow(window_);  // the author closed it; the engine keeps tracing
      } else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) {
        Redraw();
      }
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (ev.button.windowID != id_) return false;
      // Only the release of the left button toggles the box. The press is claimed but changes
      // nothing.
      if (ev.type == SDL_MOUSEBUTTONUP && ev.button.button == SDL_BUTTON_LEFT &&
          Inside(kCheckArea, ev.button.x, ev.button.y)) {
        step_ = !step_;
        Redraw();
      }
      return true;
    case SDL_MOUSEMOTION: return ev.motion.windowID == id_;
    case SDL_MOUSEWHEEL: return ev.wheel.windowID == id_;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (ev.key.windowID != id_) return false;
      // Releasing Space toggles the box just as a click does.
      if (ev.type == SDL_KEYUP && ev.key.keysym.sym == SDLK_SPACE) {
        step_ = !step_;
        Redraw();
      }
      return true;
    case SDL_TEXTINPUT: return ev.text.windowID == id_;
    default: return false;
  }
}

void SdlDebugWindow::RedrawIfDue() {
  // Unsigned subtraction stays correct when the 32-bit tick count wraps. For example, with the
  // last redraw at 100 ms, a call at 140 waits and a call at 150 redraws.
  if (dirty_ && SDL_GetTicks() - last_redraw_ms_ >= kRedrawMs) Redraw();
}

// Repaints the whole window. It also clears dirty_ and stamps the time, so redraws caused by
// events also delay the next timed one.
void SdlDebugWindow::Redraw() {
  if (renderer_ == nullptr) return;
  last_redraw_ms_ = SDL_GetTicks();
  dirty_ = false;
  SDL_SetRenderDrawColor(renderer_, 0xF0, 0xF0, 0xF0, 0xFF);
  SDL_RenderClear(renderer_);
  SDL_SetRenderDrawColor(renderer_, 0xFF, 0xFF, 0xFF, 0xFF);
  SDL_RenderFillRect(renderer_, &kTraceBox);
  SDL_SetRenderDrawColor(renderer_, 0x80, 0x80, 0x80, 0xFF);
  SDL_RenderDrawRect(renderer_, &kTraceBox);
  // The box shows as many of the first lines as fit, like the dialog's edit box scrolled to top.
  SDL_RenderSetClipRect(renderer_, &kTraceBox);
  const std::string text_utf8 = SjisToUtf8(text_sjis_);
  // The height is at least 1, so y grows with every line.
  const int line_h = std::max(font_.line_height(), 1);
  int y = kTraceBox.y + 2;
  size_t start = 0;
  // Only whole lines are drawn. With a line height of 16, lines start at y 12, 28, 44, 60 and 76,
  // and the next one, at 92, would end at 108, past 102. `start <= size` lets an empty line after
  // a final '\n' be drawn.
  while (start <= text_utf8.size() && y + line_h <= kTraceBox.y + kTraceBox.h) {
    size_t end = text_utf8.find('\n', start);
    std::string_view line = std::string_view(text_utf8).substr(start, end == std::string::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    DrawTextLine(renderer_, font_, line, kTraceBox.x + 4, y, kTraceBox.w - 8);
    y += line_h;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0xFF, 0xFF, 0xFF, 0xFF);
  SDL_RenderFillRect(renderer_, &kCheckBox);
  SDL_SetRenderDrawColor(renderer_, 0x40, 0x40, 0x40, 0xFF);
  SDL_RenderDrawRect(renderer_, &kCheckBox);
  if (step_) {
    // The tick is inset 3 pixels on each side, which makes an 8 by 8 square.
    const SDL_Rect tick{kCheckBox.x + 3, kCheckBox.y + 3, kCheckBox.w - 6, kCheckBox.h - 6};
    SDL_RenderFillRect(renderer_, &tick);
  }
  // The label is centred vertically on the box and cropped to the width of the click area.
  DrawTextLine(renderer_, font_, kStepLabel, kCheckBox.x + kCheckBox.w + 6, kCheckBox.y + (kCheckBox.h - line_h) / 2,
               kCheckArea.w);
  SDL_RenderPresent(renderer_);
}

}  // namespace kv
