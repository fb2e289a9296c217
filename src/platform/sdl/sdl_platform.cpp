// SDL2 window, input and message boxes.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/charset.h"
#include "platform/profile.h"
#include "platform/screenshot_file.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_canvas.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/view_geometry.h"
#include "platform/sdl/x11_wait.h"
#include "platform/self_voicing.h"

namespace kv {

int SdlVirtualKey(int key) {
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

namespace {

int VirtualKey(SDL_Keycode key) { return SdlVirtualKey(key); }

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

// The menu's font size in pixels.
constexpr int kMenuFontPx = 13;

SdlPlatform::SdlPlatform()
    : font_(std::make_unique<MenuFont>(kMenuFontPx)),
      menu_([this](std::string_view t) { return font_->Measure(t); }, font_->line_height()) {
  // SIGINT and SIGTERM are the engine's (stop_signals.h): SDL would make them a close-box
  // event, which asks the player for confirmation.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    error_ = SDL_GetError();
    return;
  }
  ok_ = true;
  gamepad_ = std::make_unique<SdlGamepad>(UserConfigDir().empty() ? std::string() : UserConfigDir() + "/kestrovan");
}

// The menu command the engine takes for Alt+Enter.
constexpr int kToggleFullScreenCommand = 40029;

void SdlPlatform::SaveScreenshot() {
  const std::filesystem::path folder = PicturesFolder(std::getenv("XDG_PICTURES_DIR"), std::getenv("HOME"));
  const char* title = window_ != nullptr ? SDL_GetWindowTitle(window_) : "";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The staging copy holds blue, green, red and an unused byte per pixel; the file takes three.
  std::vector<uint8_t> bgr(static_cast<size_t>(staging_.width()) * static_cast<size_t>(staging_.height()) * 3);
  const auto* bytes = reinterpret_cast<const uint8_t*>(staging_.pixels());
  for (size_t i = 0, n = bgr.size() / 3; i < n; ++i)
    std::copy_n(bytes + i * 4, 3, bgr.begin() + static_cast<std::ptrdiff_t>(i * 3));
  std::string error;
  if (folder.empty() || !WriteTopDownBgrPng(folder / ScreenshotName(title, LocalTime()), bgr, staging_.width(),
                                            staging_.height(), &error)) {
    Warning("screenshot not saved in " + folder.string() + ": " + error);
  }
}

void SdlPlatform::Observe(const ObservedEvent& event) {
  if (gamepad_) gamepad_->Observe(event);
  if (!self_voicing_) return;
  if (std::optional<std::string> spoken = SpokenText(event)) {
    if (!speaker_) speaker_ = std::make_unique<Speaker>();
    if (!speaker_->Say(ToUtf8(text_encoding_, *spoken)) && speaker_->engine().empty()) {
      Warning("self-voicing: neither speech-dispatcher nor espeak-ng could be started");
      self_voicing_ = false;
    }
  }
}

SdlPlatform::~SdlPlatform() {
  audio_.reset();
  gamepad_.reset();
  speaker_.reset();
  debug_window_.reset();
  DestroyMainWindow();
  if (ok_) SDL_Quit();
  RemoveFolderTree(temp_folder_);
}

bool SdlPlatform::StartAudio(AudioSource* source) {
  if (!audio_) audio_ = std::make_unique<SdlAudio>();
  std::string warning;
  const bool ok = audio_->Start(source, &warning);
  if (!warning.empty()) Warning(warning);
  return ok;
}

int SdlPlatform::Strip() const { return fullscreen_ ? 0 : menu_.bar_height(); }

bool SdlPlatform::MenuVisible() const { return !menu_.empty() && (!fullscreen_ || menu_attached_); }

MenuRect SdlPlatform::Viewport() const {
  int w = width_, h = height_ + Strip();
  if (window_ != nullptr && renderer_ != nullptr) SDL_GetRendererOutputSize(renderer_, &w, &h);
  return GameViewport(w, h, width_, height_, fullscreen_, Strip());
}

void SdlPlatform::FitWindow() {
  if (window_ == nullptr || fullscreen_) return;
  SDL_SetWindowSize(window_, width_, height_ + Strip());
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  menu_.SetWindowWidth(width_);
}

void SdlPlatform::CreateMainWindow(int width, int height) {
  width_ = width;
  height_ = height;
  // No high-DPI flag: window and renderer pixels stay the same, so mouse positions need no
  // second scale.
  window_ =
      SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height + Strip(), SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) return;
  menu_.SetWindowWidth(width);
  CreateRenderer();
  if (renderer_ == nullptr) return;
  // Full screen scales by odd factors (2.25, 1.6): smoothing looks better than uneven pixels.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  CreateFrameTexture();
  ReadRefreshRate();
  SDL_StartTextInput();
  x11_fd_ = X11ConnectionFd(window_);
}

void SdlPlatform::ResizeClientArea(int width, int height) {
  if (window_ == nullptr) return;
  width_ = width;
  height_ = height;
  FitWindow();
  if (renderer_ != nullptr) CreateFrameTexture();
}

namespace {

// Whether the machine has a GPU the GL driver could use (a DRM render node, or NVIDIA's own
// driver). Without one, GL can only be a CPU rasteriser, and starting it costs a JIT compile.
bool MayHaveGpu() {
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidiactl", ec)) return true;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace

void SdlPlatform::CreateRenderer() {
  // No vsync: a present would otherwise block for a frame in every wait. Transitions are paced
  // to the display's rate by PaceNextFrame instead.
  if (MayHaveGpu()) {
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    SDL_RendererInfo info{};
    if (renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0 &&
        std::string_view(info.name).starts_with("opengl")) {
      // The GL renderer made its context current; a CPU rasteriser behind it only adds copies.
      using GetString = const unsigned char* (*)(unsigned int);
      auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
      constexpr unsigned int kGlRenderer = 0x1F01;
      const unsigned char* name = get_string != nullptr ? get_string(kGlRenderer) : nullptr;
      if (name != nullptr && IsSoftwareRasteriser(reinterpret_cast<const char*>(name))) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
      }
    }
    if (renderer_ != nullptr) return;
  }
  // SDL's software renderer, straight onto the window system's own framebuffer: SDL would
  // otherwise put a GL texture under it, and GL is the CPU rasteriser again.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
}

void SdlPlatform::CreateFrameTexture() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  // Blue, green, red and a spare byte per pixel is what renderers keep natively, so an upload
  // is a plain copy; the renderer's own preference between the two such formats wins.
  uint32_t format = SDL_PIXELFORMAT_ARGB8888;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    for (uint32_t i = 0; i < info.num_texture_formats; ++i) {
      if (info.texture_formats[i] == SDL_PIXELFORMAT_ARGB8888 || info.texture_formats[i] == SDL_PIXELFORMAT_RGB888) {
        format = info.texture_formats[i];
        break;
      }
    }
  }
  texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, width_, height_);
  if (texture_ != nullptr) SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  staging_.Resize(width_, height_);
}

void SdlPlatform::ReadRefreshRate() {
  SDL_DisplayMode mode{};
  const int display = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
  refresh_us_ = RefreshPeriodUs(SDL_GetCurrentDisplayMode(std::max(display, 0), &mode) == 0 ? mode.refresh_rate : 0);
}

void SdlPlatform::SetWindowTitle(std::string_view title_sjis) {
  if (window_ != nullptr) SDL_SetWindowTitle(window_, ToUtf8(text_encoding_, title_sjis).c_str());
}

void SdlPlatform::ShowMainWindow() {
  if (window_ == nullptr) return;
  SDL_ShowWindow(window_);
  Redraw();
}

bool SdlPlatform::SetFullScreen(bool on) {
  if (window_ == nullptr) return false;
  if (on == fullscreen_) return true;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
  ApplyMenuResult(menu_.Close());
  fullscreen_ = on;
  // Full screen starts with the bar detached; the engine attaches it near the top edge.
  menu_attached_ = !on;
  if (on) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    menu_.SetWindowWidth(w);
  } else {
    FitWindow();
  }
  ReadRefreshRate();
  Redraw();
  return true;
}

void SdlPlatform::SetMenuBar(const std::vector<MenuItem>& bar) {
  // The label textures stay: they are keyed by text, and the same texts come back.
  const int old_strip = Strip();
  menu_.SetBar(bar);
  if (Strip() != old_strip) FitWindow();
  Redraw();
}

void SdlPlatform::SetMenuBarAttached(bool attached) {
  // An open pop-up stays until it is closed, wherever the mouse goes.
  if (!attached && menu_.active()) return;
  if (attached == menu_attached_) return;
  menu_attached_ = attached;
  if (fullscreen_) Redraw();
}

void SdlPlatform::MinimizeWindow() {
  if (window_ != nullptr) SDL_MinimizeWindow(window_);
}

void SdlPlatform::DestroyMainWindow() {
  FreeCursors();
  ClearLabelCache();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  x11_fd_ = -1;
}

void SdlPlatform::Present(const FrameView& frame) {
  if (frame.width != width_ || frame.height != height_) return;
  if (paced_next_) {
    // Its slot has come (PaceNextFrame): shown at once.
    paced_next_ = false;
    staging_.Take(frame);
    Redraw();
    last_paced_counter_ = SDL_GetPerformanceCounter();
    return;
  }
  staging_.Take(frame);
  if (SDL_GetTicks() - last_redraw_ms_ >= kFrameMs) {
    Redraw();
  } else {
    redraw_pending_ = true;
  }
}

void SdlPlatform::PaceNextFrame() {
  paced_next_ = renderer_ != nullptr;
  const uint64_t per_us = std::max<uint64_t>(SDL_GetPerformanceFrequency() / 1000000, 1);
  for (;;) {
    const auto since_us = static_cast<int64_t>((SDL_GetPerformanceCounter() - last_paced_counter_) / per_us);
    const int64_t left_us = refresh_us_ - since_us;
    if (left_us <= 0 || last_paced_counter_ == 0) return;
    SleepMs(static_cast<uint32_t>((left_us + 999) / 1000));
  }
}

void SdlPlatform::FlushRedraw() {
  if (debug_window_) debug_window_->RedrawIfDue();
  if (redraw_pending_ && SDL_GetTicks() - last_redraw_ms_ >= kFrameMs) Redraw();
}

void SdlPlatform::Redraw() {
  last_redraw_ms_ = SDL_GetTicks();
  redraw_pending_ = false;
  if (renderer_ == nullptr || texture_ == nullptr) return;
  if (staging_.dirty()) {
    // Only the union of what changed since the last upload crosses to the renderer.
    const FrameRect& d = staging_.dirty_rect();
    const SDL_Rect rect{d.left, d.top, d.right - d.left + 1, d.bottom - d.top + 1};
    SDL_UpdateTexture(texture_, &rect, staging_.pixels() + static_cast<size_t>(d.top) * width_ + d.left, width_ * 4);
    staging_.ClearDirty();
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const MenuRect v = Viewport();
  const SDL_Rect dst{v.x, v.y, v.w, v.h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  if (MenuVisible()) DrawMenu();
  if (overlay_) {
    SdlCanvas canvas(renderer_, *font_);
    overlay_(canvas);
  }
  SDL_RenderPresent(renderer_);
}

void SdlPlatform::ClearLabelCache() {
  for (auto& [text, texture] : labels_) SDL_DestroyTexture(texture);
  labels_.clear();
}

void SdlPlatform::DrawText(const std::string& utf8, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  if (utf8.empty() || !font_->loaded()) return;
  SDL_Texture*& texture = labels_[utf8];
  if (texture == nullptr) {
    const TextMask mask = font_->Render(utf8);
    std::vector<uint32_t> pixels(mask.coverage.size());
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x00FFFFFFu | (uint32_t{mask.coverage[i]} << 24);
    texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, mask.width, mask.height);
    if (texture == nullptr) return;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), mask.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  }
  int w = 0, h = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
  SDL_SetTextureColorMod(texture, r, g, b);
  const SDL_Rect dst{x, y, w, h};
  SDL_RenderCopy(renderer_, texture, nullptr, &dst);
}

void SdlPlatform::DrawMenu() {
  struct Rgb {
    uint8_t r, g, b;
  };
  constexpr Rgb kFace{240, 240, 240}, kText{0, 0, 0}, kGrey{128, 128, 128}, kHot{0, 120, 215}, kHotText{255, 255, 255},
      kEdge{160, 160, 160};
  auto fill = [&](const MenuRect& r, Rgb c) {
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
    const SDL_Rect rect{r.x, r.y, r.w, r.h};
    SDL_RenderFillRect(renderer_, &rect);
  };
  auto line = [&](int x1, int y1, int x2, int y2, Rgb c) {
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
    SDL_RenderDrawLine(renderer_, x1, y1, x2, y2);
  };
  const int line_h = font_->line_height();
  auto label = [&](const MenuEntry& e, int x, int top, int h, Rgb c) {
    const int y = top + (h - line_h) / 2;
    DrawText(e.label, x, y, c.r, c.g, c.b);
    if (e.underline >= 0) {
      const int ux = x + font_->OffsetOf(e.label, static_cast<size_t>(e.underline));
      size_t len = 1;  // the access letter's UTF-8 length
      const auto lead = static_cast<uint8_t>(e.label[static_cast<size_t>(e.underline)]);
      if (lead >= 0xF0)
        len = 4;
      else if (lead >= 0xE0)
        len = 3;
      else if (lead >= 0xC0)
        len = 2;
      const int uw = font_->Measure(std::string_view(e.label).substr(static_cast<size_t>(e.underline), len));
      line(ux, y + line_h - 1, ux + uw - 1, y + line_h - 1, c);
    }
  };

  int win_w = width_, win_h = 0;
  SDL_GetRendererOutputSize(renderer_, &win_w, &win_h);
  const int bar_h = menu_.bar_height();
  fill({0, 0, win_w, bar_h}, kFace);
  line(0, bar_h - 1, win_w - 1, bar_h - 1, kEdge);
  for (size_t i = 0; i < menu_.bar().size(); ++i) {
    const MenuEntry& t = menu_.bar()[i];
    const bool hot = menu_.active() && menu_.bar_hot() == static_cast<int>(i);
    if (hot) fill(t.rect, kHot);
    label(t, t.rect.x + MenuBarModel::kPadX, t.rect.y, t.rect.h, hot ? kHotText : t.enabled ? kText : kGrey);
  }
  for (const OpenPopup& p : menu_.popups()) {
    fill(p.rect, kEdge);
    fill({p.rect.x + 1, p.rect.y + 1, p.rect.w - 2, p.rect.h - 2}, kFace);
    for (size_t i = 0; i < p.items.size(); ++i) {
      const MenuEntry& e = (*p.entries)[i];
      const MenuRect& r = p.items[i];
      if (e.separator) {
        line(r.x + 2, r.y + r.h / 2, r.x + r.w - 3, r.y + r.h / 2, kEdge);
        continue;
      }
      const bool hot = p.hot == static_cast<int>(i);
      if (hot) fill(r, kHot);
      const Rgb c = !e.enabled ? kGrey : hot ? kHotText : kText;
      label(e, r.x + MenuBarModel::kGutter - 2, r.y, r.h, c);
      if (!e.shortcut.empty()) {
        const int sw = font_->Measure(e.shortcut);
        DrawText(e.shortcut, r.x + r.w - MenuBarModel::kGutter + 2 - sw, r.y + (r.h - line_h) / 2, c.r, c.g, c.b);
      }
      const int mid = r.y + r.h / 2;
      if (e.checked) {  // a tick drawn with lines, so no font needs the glyph
        const int cx = r.x + 5;
        for (int d = 0; d < 2; ++d) {
          line(cx, mid - 1 + d, cx + 2, mid + 1 + d, c);
          line(cx + 2, mid + 1 + d, cx + 7, mid - 4 + d, c);
        }
      }
      if (e.IsPopup()) {  // a small right-pointing triangle
        const int ax = r.x + r.w - 10;
        for (int k = 0; k < 4; ++k) line(ax + k, mid - 3 + k, ax + k, mid + 3 - k, c);
      }
    }
  }
}

int SdlPlatform::DisplayBitsPerPixel() {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 24;
  int bpp = SDL_BITSPERPIXEL(mode.format);
  return bpp > 0 ? bpp : 24;
}

void SdlPlatform::ToGame(int& x, int& y) const { WindowToGame(Viewport(), width_, height_, x, y, x, y); }

void SdlPlatform::GetMousePosition(int& x, int& y) {
  // Asked of the display server: SDL's own idea lags behind a warp until its motion event comes.
  int wx = 0, wy = 0, left = 0, top = 0;
  SDL_GetGlobalMouseState(&wx, &wy);
  if (window_ != nullptr) SDL_GetWindowPosition(window_, &left, &top);
  wx -= left;
  wy -= top;
  ToGame(wx, wy);
  x = wx;
  y = wy;
}

void SdlPlatform::WarpMouse(int x, int y) {
  if (window_ == nullptr) return;
  int wx = 0, wy = 0;
  GameToWindow(Viewport(), width_, height_, std::clamp(x, 0, std::max(width_ - 1, 0)),
               std::clamp(y, 0, std::max(height_ - 1, 0)), wx, wy);
  SDL_WarpMouseInWindow(window_, wx, wy);
}

// --- cursors ---

void SdlPlatform::FreeCursors() {
  if (cursor_shown_) SDL_SetCursor(SDL_GetDefaultCursor());
  cursor_shown_ = false;
  for (SDL_Cursor* c : cursors_) SDL_FreeCursor(c);
  cursors_.clear();
  cursor_image_ = {};
  cursor_file_.clear();
}

bool SdlPlatform::SetCursorImage(const CursorImage* decoded, std::span<const uint8_t> file) {
  // The engine sets its cursor again on every mouse message: the same bytes need no new parse.
  if (!cursors_.empty() && file.size() == cursor_file_.size() &&
      std::equal(file.begin(), file.end(), cursor_file_.begin())) {
    return true;
  }
  FreeCursors();
  if (decoded == nullptr || decoded->frames.empty() || decoded->steps.empty()) return false;
  CursorImage image = *decoded;
  for (CursorFrame& f : image.frames) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(f.rgba.data(), f.width, f.height, 32, f.width * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Cursor* cursor = surface == nullptr ? nullptr : SDL_CreateColorCursor(surface, f.hotspot_x, f.hotspot_y);
    if (surface != nullptr) SDL_FreeSurface(surface);
    if (cursor == nullptr) {
      FreeCursors();
      return false;
    }
    cursors_.push_back(cursor);
  }
  cursor_image_ = std::move(image);
  cursor_file_.assign(file.begin(), file.end());
  cursor_step_ = 0;
  cursor_step_start_ms_ = SDL_GetTicks();
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  UpdateCursor(!(MenuVisible() && (y < menu_.bar_height() || menu_.active())));
  return true;
}

void SdlPlatform::ResetCursorImage() { FreeCursors(); }

void SdlPlatform::UpdateCursor(bool over_game) {
  if (cursors_.empty()) return;
  if (!over_game) {
    if (cursor_shown_) SDL_SetCursor(SDL_GetDefaultCursor());
    cursor_shown_ = false;
    return;
  }
  const CursorStep& step = cursor_image_.steps[cursor_step_];
  SDL_SetCursor(cursors_[static_cast<size_t>(step.frame)]);
  cursor_shown_ = true;
}

void SdlPlatform::AnimateCursor() {
  if (!cursor_image_.animated() || !cursor_shown_) return;
  const uint32_t now = SDL_GetTicks();
  bool changed = false;
  // Catch up over steps that passed while nobody pumped, without looping forever.
  for (size_t guard = 0; guard < cursor_image_.steps.size(); ++guard) {
    const CursorStep& step = cursor_image_.steps[cursor_step_];
    if (now - cursor_step_start_ms_ < step.duration_ms) break;
    cursor_step_start_ms_ += step.duration_ms;
    cursor_step_ = (cursor_step_ + 1) % cursor_image_.steps.size();
    changed = true;
  }
  if (now - cursor_step_start_ms_ > 1000) cursor_step_start_ms_ = now;  // long stall: start afresh
  if (changed) UpdateCursor(true);
}

int SdlPlatform::CursorStepDueMs() const {
  if (!cursor_image_.animated() || !cursor_shown_) return -1;
  const uint32_t since = SDL_GetTicks() - cursor_step_start_ms_;
  const uint32_t duration = cursor_image_.steps[cursor_step_].duration_ms;
  if (duration == 0) return -1;  // steps without a length move only with the next event
  return since >= duration ? 0 : static_cast<int>(duration - since);
}

// --- input ---

void SdlPlatform::ApplyMenuResult(const MenuResult& r) {
  if (r.command != 0) {
    InputEvent ev;
    ev.type = InputEventType::kMenuCommand;
    ev.command = r.command;
    pending_.push_back(ev);
  }
  if (r.redraw) Redraw();
}

void SdlPlatform::TranslateMouse(const SDL_Event& ev) {
  const bool motion = ev.type == SDL_MOUSEMOTION;
  const int wx = motion ? ev.motion.x : ev.button.x;
  const int wy = motion ? ev.motion.y : ev.button.y;
  // The bar's strip is the menu's, whether above the game (windowed) or floating over its top
  // edge (full screen): nothing there reaches the game.
  const bool in_strip = MenuVisible() && wy < menu_.bar_height();
  bool to_menu = false;
  InputEvent out;
  if (motion) {
    out.type = InputEventType::kMouseMove;
    if (MenuVisible()) {
      const MenuResult r = menu_.MouseMove(wx, wy);
      ApplyMenuResult(r);
      to_menu = r.consumed;
    }
  } else {
    out.type = ev.type == SDL_MOUSEBUTTONDOWN ? InputEventType::kMouseDown : InputEventType::kMouseUp;
    out.button = ev.button.button == SDL_BUTTON_LEFT    ? MouseButton::kLeft
                 : ev.button.button == SDL_BUTTON_RIGHT ? MouseButton::kRight
                                                        : MouseButton::kMiddle;
    const auto b = static_cast<size_t>(out.button);
    if (ev.type == SDL_MOUSEBUTTONDOWN) {
      MenuResult r;
      if (MenuVisible()) {
        // Only the left button works the menu; any press outside an active menu closes it.
        r = out.button == MouseButton::kLeft ? menu_.MouseDown(wx, wy) : menu_.active() ? menu_.Close() : MenuResult{};
        if (out.button != MouseButton::kLeft && r.redraw) r.consumed = true;
      }
      ApplyMenuResult(r);
      to_menu = r.consumed;
      swallow_up_[b] = to_menu || in_strip;
    } else {
      if (MenuVisible() && out.button == MouseButton::kLeft) {
        const MenuResult r = menu_.MouseUp(wx, wy);
        ApplyMenuResult(r);
        to_menu = r.consumed;
      }
      // The release of a press the menu took belongs to the menu too.
      to_menu = to_menu || swallow_up_[b];
      swallow_up_[b] = false;
    }
  }
  const bool over_menu = to_menu || in_strip || (MenuVisible() && menu_.active());
  UpdateCursor(!over_menu);
  if (over_menu) return;
  out.x = wx;
  out.y = wy;
  ToGame(out.x, out.y);
  pending_.push_back(out);
}

void SdlPlatform::TranslateKey(const SDL_Event& ev) {
  const bool down = ev.type == SDL_KEYDOWN;
  const int key = VirtualKey(ev.key.keysym.sym);
  if (key == 0) return;
  // A detached bar hears only Alt: its release may bring the bar back (the engine attaches it).
  const bool menu_key = !(key == vk::kF10 && !f10_opens_menu_ && !menu_.active());
  if (!menu_.empty() && menu_key && (MenuVisible() || key == vk::kMenu)) {
    const MenuResult r = down ? menu_.KeyDown(key, (ev.key.keysym.mod & KMOD_ALT) != 0) : menu_.KeyUp(key);
    ApplyMenuResult(r);
    if (down) swallow_text_ = r.consumed;
    if (r.consumed) return;
  } else if (down) {
    swallow_text_ = false;
  }
  InputEvent out;
  out.type = down ? InputEventType::kKeyDown : InputEventType::kKeyUp;
  out.key = key;
  pending_.push_back(out);
  // With Alt held a key types nothing into the game (Windows makes it a system character), so
  // that Alt+Enter switches the display without also counting as an Enter click.
  if ((ev.key.keysym.mod & KMOD_ALT) != 0 && key != vk::kMenu) {
    if (down) swallow_text_ = true;
    return;
  }
  // Keys that type a control character, as the system's key translation does.
  const int ch = key == vk::kReturn   ? '\r'
                 : key == vk::kEscape ? 0x1B
                 : key == vk::kTab    ? '\t'
                 : key == vk::kBack   ? 0x08
                                      : 0;
  if (down && ch != 0) {
    InputEvent c;
    c.type = InputEventType::kChar;
    c.ch = ch;
    pending_.push_back(c);
  }
}

void SdlPlatform::Translate(const SDL_Event& ev) {
  if (debug_window_ && debug_window_->Handle(ev)) return;
  if (gamepad_) {
    int mx = 0, my = 0;
    GetMousePosition(mx, my);
    std::vector<InputEvent> pad;
    if (gamepad_->Handle(ev, mx, my, pad)) {
      for (const InputEvent& p : pad) {
        if (p.type == InputEventType::kMouseMove) WarpMouse(p.x, p.y);  // so btnwait sees the pointer there
        pending_.push_back(p);
      }
      return;
    }
  }
  // F11 switches between full screen and the window, F12 saves a screenshot; both stay the
  // game's while it takes the function keys.
  if (ev.type == SDL_KEYDOWN && ev.key.repeat == 0 && f10_opens_menu_ &&
      (ev.key.keysym.sym == SDLK_F11 || ev.key.keysym.sym == SDLK_F12)) {
    if (ev.key.keysym.sym == SDLK_F11) {
      InputEvent out;
      out.type = InputEventType::kMenuCommand;
      out.command = kToggleFullScreenCommand;
      pending_.push_back(out);
    } else {
      SaveScreenshot();
    }
    return;
  }
  // V turns self-voicing on and off; the game sees the key too.
  if (ev.type == SDL_KEYDOWN && ev.key.repeat == 0 && ev.key.keysym.sym == SDLK_v &&
      (ev.key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) == 0)
    self_voicing_ = !self_voicing_;
  switch (ev.type) {
    case SDL_QUIT: {
      InputEvent out;
      out.type = InputEventType::kClose;
      pending_.push_back(out);
      return;
    }
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_CLOSE: {
          InputEvent out;
          out.type = InputEventType::kClose;
          pending_.push_back(out);
          return;
        }
        case SDL_WINDOWEVENT_FOCUS_LOST: ApplyMenuResult(menu_.Close()); return;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          int w = 0, h = 0;
          SDL_GetWindowSize(window_, &w, &h);
          menu_.SetWindowWidth(w);
          Redraw();
          return;
        }
        case SDL_WINDOWEVENT_LEAVE: UpdateCursor(false); return;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED: Redraw(); return;
        default: return;
      }
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: TranslateMouse(ev); return;
    case SDL_MOUSEWHEEL: {
      InputEvent out;
      out.type = InputEventType::kWheel;
      out.wheel_delta = ev.wheel.y * 120 * (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1);
      pending_.push_back(out);
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(ev); return;
    case SDL_TEXTINPUT: {
      // The text of a key the menu took (an access letter) is not typed into the game.
      if (swallow_text_ || (MenuVisible() && menu_.active())) return;
      std::string sjis = FromUtf8(text_encoding_, ev.text.text);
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
}

// A full pump is a dozen system calls. With the X connection at hand it is needed only when
// something may be waiting in memory rather than on the socket (SDL's queue, Xlib's queue) and,
// to be safe against anything else that reads the socket, at least every kFullPumpMs.
bool SdlPlatform::NeedPump() {
  constexpr uint32_t kFullPumpMs = 30;
  if (x11_fd_ < 0 || SDL_GetTicks() - last_pump_ms_ >= kFullPumpMs) return true;
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
  return X11EventsBuffered(window_);
}

void SdlPlatform::Pump() {
  last_pump_ms_ = SDL_GetTicks();
  SDL_Event ev;
  while (SDL_PollEvent(&ev) != 0) Translate(ev);
  AnimateCursor();
}

bool SdlPlatform::PollEvent(InputEvent& event) {
  FlushRedraw();
  // A sleep that ran out has just found nothing new: asking the X server again at once would
  // only add a round of system calls to every pass of an idle wait.
  if (queue_drained_ && !NeedPump()) {
    queue_drained_ = false;
    AnimateCursor();
  } else {
    Pump();
  }
  if (pending_.empty()) return false;
  event = pending_.front();
  pending_.pop_front();
  return true;
}

void SdlPlatform::DiscardPendingClicksAndCharacters() {
  Pump();
  std::erase_if(pending_, [](const InputEvent& ev) {
    return (ev.type == InputEventType::kMouseUp && ev.button == MouseButton::kLeft) || ev.type == InputEventType::kChar;
  });
}

void SdlPlatform::DiscardPendingMenuCommands() {
  Pump();
  std::erase_if(pending_, [](const InputEvent& ev) { return ev.type == InputEventType::kMenuCommand; });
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
  // Keys held while another window has the focus are not the game's.
  if (window_ == nullptr || (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) == 0) return false;
  if (vk_code == vk::kLButton) return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
  if (vk_code == vk::kControl && gamepad_ && gamepad_->ControlHeld()) return true;
  SDL_Scancode sc = ScancodeOf(vk_code);
  if (sc == SDL_SCANCODE_UNKNOWN) return false;
  const Uint8* state = SDL_GetKeyboardState(nullptr);
  if (vk_code == vk::kControl) return state[SDL_SCANCODE_LCTRL] || state[SDL_SCANCODE_RCTRL];
  if (vk_code == vk::kShift) return state[SDL_SCANCODE_LSHIFT] || state[SDL_SCANCODE_RSHIFT];
  if (vk_code == vk::kMenu) return state[SDL_SCANCODE_LALT] || state[SDL_SCANCODE_RALT];
  return state[sc] != 0;
}

uint32_t SdlPlatform::NowMs() { return SDL_GetTicks(); }

// Sleeps until input comes or the time is up, so that input ends the sleep at once and an idle
// wait costs next to nothing. Events that were already waiting do not cut it short (a caller
// that sleeps without polling would otherwise spin). A stop signal ends it: the engine acts on
// it when the sleep returns.
void SdlPlatform::SleepMs(uint32_t ms) {
  const uint32_t start = SDL_GetTicks();
  // Whatever Xlib or SDL hold already is taken first: a wait on the connection alone would not
  // see it.
  if (NeedPump()) Pump();
  const size_t before = pending_.size();
  queue_drained_ = false;
  for (;;) {
    FlushRedraw();
    const uint32_t elapsed = SDL_GetTicks() - start;
    if (elapsed >= ms || StopSignal() != 0) return;
    int left = static_cast<int>(ms - elapsed);
    // Wake for a frame that is held back, so that it shows on time, and for the cursor's step.
    if (redraw_pending_) {
      left = std::clamp(static_cast<int>(last_redraw_ms_ + kFrameMs - SDL_GetTicks()), 0, left);
    }
    const int cursor_due = CursorStepDueMs();
    if (cursor_due >= 0) left = std::min(left, cursor_due);
    // The debug window redraws its trace a little after it changes.
    if (debug_window_) left = std::min(left, 30);
    const bool woken = x11_fd_ >= 0 ? WaitReadable(x11_fd_, left) : SDL_WaitEventTimeout(nullptr, left) != 0;
    if (!woken) {
      // Nothing came: the queues are as empty as the pump above left them.
      queue_drained_ = true;
      AnimateCursor();
      continue;
    }
    queue_drained_ = false;
    Pump();
    if (pending_.size() > before) return;
  }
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

namespace kv {

// Below the main window: its left edge, and its top plus the screen's height plus 40 pixels.
void SdlPlatform::OpenDebugWindow() {
  if (debug_window_ || !ok_) return;
  int left = SDL_WINDOWPOS_UNDEFINED, top = SDL_WINDOWPOS_UNDEFINED;
  if (window_ != nullptr) {
    SDL_GetWindowPosition(window_, &left, &top);
    top += height_ + 40;
  }
  debug_window_ = std::make_unique<SdlDebugWindow>(*font_, left, top);
  if (!debug_window_->ok()) {
    Warning(std::string("debug window: ") + SDL_GetError());
    debug_window_.reset();
  }
}

void SdlPlatform::SetDebugTrace(std::string_view text_sjis) {
  if (debug_window_) debug_window_->SetText(text_sjis);
}

bool SdlPlatform::DebugStepTicked() {
  if (!debug_window_) return false;
  // Read after every command: the clicks that may have ticked it are fetched at most every
  // 30 ms, so that a fast script is not slowed by a round of system calls per command.
  if (SDL_GetTicks() - last_pump_ms_ >= 30) Pump();
  return debug_window_->step_ticked();
}

}  // namespace kv
