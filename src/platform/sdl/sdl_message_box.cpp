// Message boxes drawn by the SDL backend, modal over the game (or in a window of their own
// before the game's window exists).
#include <SDL.h>

#include <cstdio>

#include "common/charset.h"
#include "platform/library_trust.h"
#include "platform/sdl/message_box_panel.h"
#include "platform/sdl/sdl_canvas.h"
#include "platform/sdl/sdl_platform.h"

namespace kv {

int SdlVirtualKey(int sdl_keycode);

namespace {

// The answer when there is nothing to show the box on: the text goes to the terminal and the
// first button is taken, as a box that cannot be shown has always answered.
MessageBoxAnswer AnswerOnTerminal(const std::string& title, const std::string& text, MessageBoxButtons buttons) {
  std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
  return buttons == MessageBoxButtons::kYesNo ? MessageBoxAnswer::kYes : MessageBoxAnswer::kOk;
}

}  // namespace

MessageBoxAnswer SdlPlatform::ShowMessageBox(std::string_view title_sjis, std::string_view text_sjis,
                                             MessageBoxButtons buttons, MessageBoxIcon) {
  const std::string title = ToUtf8(text_encoding_, title_sjis);
  const std::string text = ToUtf8(text_encoding_, text_sjis);
  MessageBoxAnswer answer = MessageBoxAnswer::kOk;
  if (!RunMessagePanel(title, text, buttons, {}, 0, &answer)) return AnswerOnTerminal(title, text, buttons);
  return answer;
}

LibraryConsent SdlPlatform::AskLibraryConsent(std::string_view file_sjis, std::string_view sha256_hex) {
  const std::string text = ToUtf8(text_encoding_, LibraryConsentQuestion(file_sjis, sha256_hex));
  const std::vector<std::string> labels(std::begin(kLibraryConsentButtons), std::end(kLibraryConsentButtons));
  // Enter alone refuses: running a stranger's code takes a deliberate choice.
  int chosen = static_cast<int>(LibraryConsent::kRefuse);
  MessageBoxAnswer unused;
  if (!RunMessagePanel("Native code", text, MessageBoxButtons::kOkCancel, labels, chosen, &unused, &chosen)) {
    std::fprintf(stderr, "%s\n(refused: no window to ask in)\n", text.c_str());
    return LibraryConsent::kRefuse;
  }
  return static_cast<LibraryConsent>(chosen);
}

bool SdlPlatform::RunMessagePanel(const std::string& title, const std::string& text, MessageBoxButtons buttons,
                                  const std::vector<std::string>& labels, int focus, MessageBoxAnswer* answer_out,
                                  int* index_out) {
  if (!ok_) return false;
  const MeasureFn measure = [this](std::string_view t) { return font_->Measure(t); };
  const int line_h = font_->line_height();

  // Before the game's window shows (the start-up refusals), the box gets a window of its own.
  SDL_Window* own_window = nullptr;
  SDL_Renderer* renderer = renderer_;
  const bool over_game =
      window_ != nullptr && renderer_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0;
  if (!over_game) {
    int w = 0, h = 0;
    MessageBoxPanel::PreferredSize(title, text, buttons, measure, line_h, w, h, labels);
    own_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w + 16, h + 16, 0);
    renderer = own_window == nullptr ? nullptr : SDL_CreateRenderer(own_window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
      if (own_window != nullptr) SDL_DestroyWindow(own_window);
      return false;
    }
  }
  ApplyMenuResult(menu_.Close());
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
  MessageBoxPanel panel(title, text, buttons, measure, line_h, out_w, out_h, labels);
  panel.SetFocus(focus);
  {
    SdlCanvas canvas(renderer, *font_);
    const std::function<void(Canvas&)> previous = overlay_;  // a dialog the box opens over
    auto draw = [&] {
      if (over_game) {
        overlay_ = [&](Canvas& c) {
          if (previous) previous(c);
          panel.Draw(canvas);
        };
        Redraw();
      } else {
        SDL_SetRenderDrawColor(renderer, 200, 200, 200, 255);
        SDL_RenderClear(renderer);
        panel.Draw(canvas);
        SDL_RenderPresent(renderer);
      }
    };
    draw();
    PanelResult result;
    while (!result.done) {
      if (StopSignal() != 0) {
        result = panel.Dismiss();
        break;
      }
      SDL_Event ev;
      if (SDL_WaitEventTimeout(&ev, 100) == 0) continue;
      PanelResult r;
      switch (ev.type) {
        case SDL_KEYDOWN: r = panel.KeyDown(SdlVirtualKey(ev.key.keysym.sym)); break;
        case SDL_MOUSEBUTTONDOWN:
          if (ev.button.button == SDL_BUTTON_LEFT) r = panel.MouseDown(ev.button.x, ev.button.y);
          break;
        case SDL_MOUSEBUTTONUP:
          if (ev.button.button == SDL_BUTTON_LEFT) r = panel.MouseUp(ev.button.x, ev.button.y);
          break;
        case SDL_MOUSEWHEEL: r = panel.Wheel(ev.wheel.y); break;
        case SDL_QUIT: r = panel.Dismiss(); break;
        case SDL_WINDOWEVENT:
          if (ev.window.event == SDL_WINDOWEVENT_CLOSE) r = panel.Dismiss();
          if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            r.redraw = true;
          break;
        default: break;
      }
      if (r.done) {
        result = r;
      } else if (r.redraw) {
        draw();
      }
    }
    *answer_out = panel.AnswerOf(result.answer);
    if (index_out != nullptr) *index_out = result.answer;
    overlay_ = previous;
  }
  // The characters of the keys that answered the box are not the game's.
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_TEXTINPUT);
  if (own_window != nullptr) {
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(own_window);
  } else {
    Redraw();
  }
  return true;
}

}  // namespace kv
