// SDL2 window, input and message boxes.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/sjis.h"

namespace kv {

namespace {

int VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return vk::kF1 + (key - SDLK_F1);
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return vk::kReturn;
    case SDLK_ESCAPE: return vk::kEscape;
    case SDLK_SPACE: return vk::kSpace;
    case SDLK_TAB: return vk::kTab;
    case SDLK_BACKSPACE: return vk::kBack;
    case SDLK_UP: return vk::kUp;
    case SDLK_DOWN: return vk::kDown;
    case SDLK_LEFT: return vk::kLeft;
    case SDLK_RIGHT: return vk::kRight;
    case SDLK_PAGEUP: return vk::kPrior;
    case SDLK_PAGEDOWN: return vk::kNext;
    case SDLK_HOME: return vk::kHome;
    case SDLK_END: return vk::kEnd;
    case SDLK_INSERT: return vk::kInsert;
    case SDLK_DELETE: return vk::kDelete;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return vk::kControl;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return vk::kShift;
    case SDLK_LALT:
    case SDLK_RALT: return vk::kMenu;
    default: return 0;
  }
}

SDL_Scancode ScancodeOf(int vk_code) {
  if (vk_code >= 'A' && vk_code <= 'Z') return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (vk_code - 'A'));
  if (vk_code >= '1' && vk_code <= '9') return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (vk_code - '1'));
  if (vk_code == '0') return SDL_SCANCODE_0;
  if (vk_code >= vk::kF1 && vk_code <= vk::kF12)
    return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (vk_code - vk::kF1));
  switch (vk_code) {
    case vk::kReturn: return SDL_SCANCODE_RETURN;
    case vk::kEscape: return SDL_SCANCODE_ESCAPE;
    case vk::kSpace: return SDL_SCANCODE_SPACE;
    case vk::kTab: return SDL_SCANCODE_TAB;
    case vk::kBack: return SDL_SCANCODE_BACKSPACE;
    case vk::kUp: return SDL_SCANCODE_UP;
    case vk::kDown: return SDL_SCANCODE_DOWN;
    case vk::kLeft: return SDL_SCANCODE_LEFT;
    case vk::kRight: return SDL_SCANCODE_RIGHT;
    case vk::kPrior: return SDL_SCANCODE_PAGEUP;
    case vk::kNext: return SDL_SCANCODE_PAGEDOWN;
    case vk::kHome: return SDL_SCANCODE_HOME;
    case vk::kEnd: return SDL_SCANCODE_END;
    case vk::kInsert: return SDL_SCANCODE_INSERT;
    case vk::kDelete: return SDL_SCANCODE_DELETE;
    case vk::kControl: return SDL_SCANCODE_LCTRL;
    case vk::kShift: return SDL_SCANCODE_LSHIFT;
    case vk::kMenu: return SDL_SCANCODE_LALT;
    default: return SDL_SCANCODE_UNKNOWN;
  }
}

}  // namespace

SdlPlatform::SdlPlatform() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    error_ = SDL_GetError();
    return;
  }
  ok_ = true;
}

SdlPlatform::~SdlPlatform() {
  DestroyMainWindow();
  if (ok_) SDL_Quit();
  RemoveFolderTree(temp_folder_);
}

void SdlPlatform::CreateMainWindow(int width, int height) {
  width_ = width;
  height_ = height;
  window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) return;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) return;
  SDL_RenderSetLogicalSize(renderer_, width, height);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, width, height);
  staging_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
  SDL_StartTextInput();
}

void SdlPlatform::ResizeClientArea(int width, int height) {
  if (window_ == nullptr) return;
  width_ = width;
  height_ = height;
  SDL_SetWindowSize(window_, width, height);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  if (renderer_ != nullptr) {
    SDL_RenderSetLogicalSize(renderer_, width, height);
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, width, height);
  }
  staging_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
}

void SdlPlatform::SetWindowTitle(std::string_view title_sjis) {
  if (window_ != nullptr) SDL_SetWindowTitle(window_, SjisToUtf8(title_sjis).c_str());
}

void SdlPlatform::ShowMainWindow() {
  if (window_ == nullptr) return;
  SDL_ShowWindow(window_);
  Redraw();
}

bool SdlPlatform::SetFullScreen(bool on) {
  if (window_ == nullptr) return false;
  return SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

void SdlPlatform::DestroyMainWindow() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void SdlPlatform::Present(const FrameView& frame) {
  if (frame.width != width_ || frame.height != height_) return;
  const size_t row = static_cast<size_t>(width_) * 3;
  const FrameRect all{0, 0, width_ - 1, height_ - 1};
  // Only the changed parts are copied; the window is redrawn once for all of them.
  for (const FrameRect& part : frame.changed.empty() ? std::span<const FrameRect>(&all, 1) : frame.changed) {
    const int left = std::max(part.left, 0), top = std::max(part.top, 0);
    const int right = std::min(part.right, width_ - 1), bottom = std::min(part.bottom, height_ - 1);
    for (int line = top; line <= bottom && left <= right; ++line) {  // bottom-up rows to top-down
      std::memcpy(staging_.data() + row * static_cast<size_t>(line) + static_cast<size_t>(left) * 3,
                  frame.pixels + static_cast<size_t>(frame.stride) * static_cast<size_t>(height_ - 1 - line) +
                      static_cast<size_t>(left) * 3,
                  static_cast<size_t>(right - left + 1) * 3);
    }
  }
  Redraw();
}

void SdlPlatform::Redraw() {
  if (renderer_ == nullptr || texture_ == nullptr) return;
  SDL_UpdateTexture(texture_, nullptr, staging_.data(), width_ * 3);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

int SdlPlatform::DisplayBitsPerPixel() {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 24;
  int bpp = SDL_BITSPERPIXEL(mode.format);
  return bpp > 0 ? bpp : 24;
}

void SdlPlatform::ToGame(int& x, int& y) const {
  if (renderer_ == nullptr) return;
  float fx = 0, fy = 0;
  SDL_RenderWindowToLogical(renderer_, x, y, &fx, &fy);
  x = static_cast<int>(fx);
  y = static_cast<int>(fy);
}

void SdlPlatform::Translate(const SDL_Event& ev) {
  InputEvent out;
  switch (ev.type) {
    case SDL_QUIT: out.type = InputEventType::kClose; break;
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
        out.type = InputEventType::kClose;
        break;
      }
      if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_RESTORED) Redraw();
      return;
    case SDL_MOUSEMOTION:
      out.type = InputEventType::kMouseMove;
      out.x = ev.motion.x;
      out.y = ev.motion.y;
      ToGame(out.x, out.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out.type = ev.type == SDL_MOUSEBUTTONDOWN ? InputEventType::kMouseDown : InputEventType::kMouseUp;
      out.button = ev.button.button == SDL_BUTTON_LEFT    ? MouseButton::kLeft
                   : ev.button.button == SDL_BUTTON_RIGHT ? MouseButton::kRight
                                                          : MouseButton::kMiddle;
      out.x = ev.button.x;
      out.y = ev.button.y;
      ToGame(out.x, out.y);
      break;
    case SDL_MOUSEWHEEL:
      out.type = InputEventType::kWheel;
      out.wheel_delta = ev.wheel.y * 120 * (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      out.type = ev.type == SDL_KEYDOWN ? InputEventType::kKeyDown : InputEventType::kKeyUp;
      out.key = VirtualKey(ev.key.keysym.sym);
      if (out.key == 0) return;
      pending_.push_back(out);
      // Keys that type a control character, as the system's key translation does.
      int ch = out.key == vk::kReturn   ? '\r'
               : out.key == vk::kEscape ? 0x1B
               : out.key == vk::kTab    ? '\t'
               : out.key == vk::kBack   ? 0x08
                                        : 0;
      if (ev.type == SDL_KEYDOWN && ch != 0) {
        InputEvent c;
        c.type = InputEventType::kChar;
        c.ch = ch;
        pending_.push_back(c);
      }
      return;
    }
    case SDL_TEXTINPUT: {
      std::string sjis = Utf8ToSjis(ev.text.text);
      for (char b : sjis) {
        InputEvent c;
        c.type = InputEventType::kChar;
        c.ch = static_cast<uint8_t>(b);
        pending_.push_back(c);
      }
      return;
    }
    default: return;
  }
  pending_.push_back(out);
}

void SdlPlatform::Pump() {
  SDL_Event ev;
  while (SDL_PollEvent(&ev) != 0) Translate(ev);
}

bool SdlPlatform::PollEvent(InputEvent& event) {
  Pump();
  if (pending_.empty()) return false;
  event = pending_.front();
  pending_.pop_front();
  return true;
}

bool SdlPlatform::TakePendingLeftButtonUp() {
  Pump();
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->type == InputEventType::kMouseUp && it->button == MouseButton::kLeft) {
      pending_.erase(it);
      return true;
    }
  }
  return false;
}

bool SdlPlatform::IsKeyDown(int vk_code) {
  if (window_ == nullptr || (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) == 0) return false;
  SDL_Scancode sc = ScancodeOf(vk_code);
  if (sc == SDL_SCANCODE_UNKNOWN) return false;
  const Uint8* state = SDL_GetKeyboardState(nullptr);
  if (vk_code == vk::kControl) return state[SDL_SCANCODE_LCTRL] || state[SDL_SCANCODE_RCTRL];
  if (vk_code == vk::kShift) return state[SDL_SCANCODE_LSHIFT] || state[SDL_SCANCODE_RSHIFT];
  if (vk_code == vk::kMenu) return state[SDL_SCANCODE_LALT] || state[SDL_SCANCODE_RALT];
  return state[sc] != 0;
}

uint32_t SdlPlatform::NowMs() { return SDL_GetTicks(); }

void SdlPlatform::SleepMs(uint32_t ms) { SDL_Delay(ms); }

MessageBoxAnswer SdlPlatform::ShowMessageBox(std::string_view title_sjis, std::string_view text_sjis,
                                             MessageBoxButtons buttons, MessageBoxIcon icon) {
  const std::string title = SjisToUtf8(title_sjis);
  const std::string text = SjisToUtf8(text_sjis);
  std::vector<SDL_MessageBoxButtonData> data;
  switch (buttons) {
    case MessageBoxButtons::kOk:
      data = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"}};
      break;
    case MessageBoxButtons::kOkCancel:
      data = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "OK"},
              {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "Cancel"}};
      break;
    case MessageBoxButtons::kYesNo:
      data = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "Yes"}, {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "No"}};
      break;
  }
  Uint32 flags = icon == MessageBoxIcon::kError     ? SDL_MESSAGEBOX_ERROR
                 : icon == MessageBoxIcon::kWarning ? SDL_MESSAGEBOX_WARNING
                                                    : SDL_MESSAGEBOX_INFORMATION;
  SDL_MessageBoxData box{flags,       window_, title.c_str(), text.c_str(), static_cast<int>(data.size()),
                         data.data(), nullptr};
  int pressed = 0;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    // No way to show it (no display server): say it on the terminal and take the first button.
    std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
    pressed = 0;
  }
  switch (buttons) {
    case MessageBoxButtons::kOk: return MessageBoxAnswer::kOk;
    case MessageBoxButtons::kOkCancel: return pressed == 0 ? MessageBoxAnswer::kOk : MessageBoxAnswer::kCancel;
    case MessageBoxButtons::kYesNo: return pressed == 0 ? MessageBoxAnswer::kYes : MessageBoxAnswer::kNo;
  }
  return MessageBoxAnswer::kOk;
}

bool SdlPlatform::OpenWithDefaultHandler(const std::string& target) {
  // A leading "-" would reach xdg-open as an option; the engine only passes URLs and full paths.
  if (target.empty() || target[0] == '-') return false;
  int id = launcher_.Start({"xdg-open", target}, {}, {});
  launcher_.Release(id);  // nobody waits for the handler
  return id != 0;
}

int SdlPlatform::StartProgram(const std::vector<std::string>& argv, bool follow,
                              const std::filesystem::path& working_folder) {
  return launcher_.Start(argv, follow ? TempFolder() : std::filesystem::path(), working_folder);
}

std::filesystem::path SdlPlatform::TempFolder() {
  if (temp_folder_.empty()) temp_folder_ = CreatePrivateTempFolder();
  return temp_folder_;
}

}  // namespace kv

#include <ctime>

namespace kv {

LocalDateTime SdlPlatform::LocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace kv
