// The window a player sees when the engine starts without a game: it says so and takes a game
// folder dropped on it from the file manager.
#include <SDL.h>

#include <filesystem>

#include "platform/sdl/message_box_panel.h"
#include "platform/sdl/sdl_canvas.h"
#include "platform/sdl/sdl_platform.h"

namespace kv {

int SdlVirtualKey(int sdl_keycode);

// Shows the message in a window of its own and waits for a drop. A folder that `check` accepts, by
// returning an empty string, is returned. A refused one closes the window, and a new window opens
// showing the reason instead. An empty result means the player closed the window, pressed OK or
// quit, a stop signal came, or no window could be made.
std::string SdlPlatform::AskForGameFolder(const std::string& message_utf8,
                                          const std::function<std::string(const std::string&)>& check) {
  if (!ok_) return {};
  const MeasureFn measure = [this](std::string_view t) { return font_->Measure(t); };
  const int line_h = font_->line_height();
  std::string text = message_utf8;
  std::string folder;
  // Drops are switched on explicitly, so that SDL_DROPFILE events arrive here.
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  // The window is rebuilt every round, so its size fits the current text.
  while (folder.empty()) {
    int w = 0, h = 0;
    MessageBoxPanel::PreferredSize("kestrovan", text, MessageBoxButtons::kOk, measure, line_h, w, h);
    // The panel gets at least 480 by 160, and the window is 16 pixels larger in each direction.
    w = std::max(w, 480);
    h = std::max(h, 160);
    SDL_Window* window =
        SDL_CreateWindow("kestrovan", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w + 16, h + 16, 0);
    SDL_Renderer* renderer = window == nullptr ? nullptr : SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
      if (window != nullptr) SDL_DestroyWindow(window);
      return {};
    }
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
    MessageBoxPanel panel("kestrovan", text, MessageBoxButtons::kOk, measure, line_h, out_w, out_h);
    bool closed = false;
    std::string refused;  // a dropped folder that holds no game: the text says why
    {
      // The canvas lives in this block, so its cached textures are destroyed before the renderer
      // is.
      SdlCanvas canvas(renderer, *font_);
      auto draw = [&] {
        SDL_SetRenderDrawColor(renderer, 200, 200, 200, 255);
        SDL_RenderClear(renderer);
        panel.Draw(canvas);
        SDL_RenderPresent(renderer);
      };
      draw();
      while (!closed && folder.empty() && refused.empty()) {
        if (StopSignal() != 0) {
          closed = true;
          break;
        }
        SDL_Event ev;
        // The 100 ms timeout bounds how long a stop signal waits to be noticed.
        if (SDL_WaitEventTimeout(&ev, 100) == 0) continue;
        PanelResult r;
        switch (ev.type) {
          case SDL_DROPFILE: {
            const std::string dropped = ev.drop.file;
            // The dropped path is copied before SDL's string is freed.
            SDL_free(ev.drop.file);
            std::error_code ec;
            // A dropped script file stands for its folder.
            const std::filesystem::path path = std::filesystem::is_directory(dropped, ec)
                                                   ? std::filesystem::path(dropped)
                                                   : std::filesystem::path(dropped).parent_path();
            const std::string why = check(path.string());
            if (why.empty()) {
              folder = path.string();
            } else {
              refused = why;
            }
            break;
          }
          case SDL_KEYDOWN: r = panel.KeyDown(SdlVirtualKey(ev.key.keysym.sym)); break;
          case SDL_MOUSEBUTTONDOWN:
            if (ev.button.button == SDL_BUTTON_LEFT) r = panel.MouseDown(ev.button.x, ev.button.y);
            break;
          case SDL_MOUSEBUTTONUP:
            if (ev.button.button == SDL_BUTTON_LEFT) r = panel.MouseUp(ev.button.x, ev.button.y);
            break;
          case SDL_QUIT: closed = true; break;
          case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE) closed = true;
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) r.redraw = true;
            break;
          default: break;
        }
        // The OK button ends the wait just as the close box does, so it returns an empty folder.
        if (r.done) closed = true;
        if (r.redraw) draw();
      }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    if (closed) return {};
    // The reason replaces the message entirely and is shown in the next round's window.
    if (!refused.empty()) text = refused;  // shown again, with the reason
  }
  return folder;
}

}  // namespace kv
