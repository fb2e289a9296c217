// The SDL backend: a real window, mouse and keyboard. The menu bar is drawn here, in a strip
// above the game area (windowed) or floating over the top edge (full screen, when attached).
// Full screen keeps the game's aspect ratio (letterboxed and scaled); the game's own
// coordinates never change.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cursor_image.h"
#include "platform/display_pacing.h"
#include "platform/platform.h"
#include "platform/process_helpers.h"
#include "platform/sdl/frame_upload.h"
#include "platform/sdl/menu_bar.h"
#include "platform/sdl/menu_font.h"
#include "platform/sdl/panel.h"
#include "platform/sdl/sdl_debug_window.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Cursor;
union SDL_Event;

namespace kv {

class SdlAudio;
class SdlGamepad;
class Speaker;

class SdlPlatform final : public Platform, public DisplayPacing {
 public:
  SdlPlatform();
  ~SdlPlatform() override;
  // False (with SDL's reason) when SDL could not start its video subsystem.
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  // Before a game runs: a window with `message_utf8` that takes a folder dropped on it. `check`
  // returns why a folder holds no game (UTF-8), or "" to take it. Returns the folder taken, or
  // "" when the player closed the window.
  std::string AskForGameFolder(const std::string& message_utf8,
                               const std::function<std::string(const std::string&)>& check);
  // Reads the text and choices aloud (the V key turns it on and off).
  void SetSelfVoicing(bool on) { self_voicing_ = on; }
  // The menu as laid out (for tools and tests that drive the window from outside).
  const MenuBarModel& menu_bar() const { return menu_; }

  void CreateMainWindow(int width, int height) override;
  void ResizeClientArea(int width, int height) override;
  void SetWindowTitle(std::string_view title_sjis) override;
  void ShowMainWindow() override;
  bool SetFullScreen(bool on) override;
  void DestroyMainWindow() override;
  void Present(const FrameView& frame) override;
  void PaceNextFrame() override;
  int DisplayBitsPerPixel() override;

  void SetMenuBar(const std::vector<MenuItem>& bar) override;
  void SetMenuBarAttached(bool attached) override;
  void MinimizeWindow() override;

  void GetMousePosition(int& x, int& y) override;
  void WarpMouse(int x, int y) override;
  bool SetCursorImage(const CursorImage* image, std::span<const uint8_t> file) override;
  void ResetCursorImage() override;

  bool PollEvent(InputEvent& event) override;
  bool TakePendingLeftButtonUp() override;
  void DiscardPendingClicksAndCharacters() override;
  void DiscardPendingMenuCommands() override;
  void SetF10OpensMenu(bool opens) override { f10_opens_menu_ = opens; }
  bool IsKeyDown(int vk) override;
  WaitVerdict OnPlayerWait(PlayerWaitKind) override { return WaitVerdict::kKeepWaiting; }

  uint32_t NowMs() override;
  void SleepMs(uint32_t ms) override;
  void Heartbeat() override { FlushRedraw(); }
  bool DeadlineReached() override { return false; }
  LocalDateTime LocalTime() override;

  MessageBoxAnswer ShowMessageBox(std::string_view title_sjis, std::string_view text_sjis, MessageBoxButtons buttons,
                                  MessageBoxIcon icon) override;

  bool AcquireInstanceLock(std::string_view name) override { return lock_.Acquire(name); }
  void ReleaseInstanceLock() override { lock_.Release(); }
  std::filesystem::path TempFolder() override;

  void Observe(const ObservedEvent& event) override;

  DialogOutcome RunDialog(const DialogRequest& request, DialogClient& client, DialogValues& values) override;
  LibraryConsent AskLibraryConsent(std::string_view file_sjis, std::string_view sha256_hex) override;
  void OpenTextField(const FrameRect& area, const std::string& text_sjis, int font_w, int font_h) override;
  TextFieldKey PollTextField(std::string& text_sjis) override;
  void SetTextFieldText(const std::string& text_sjis) override;
  void CloseTextField() override;
  std::vector<std::string> JapaneseFontFamilies() override;

  bool OpenWithDefaultHandler(const std::string& target) override;
  int StartProgram(const std::vector<std::string>& argv, bool follow,
                   const std::filesystem::path& working_folder) override;
  ProgramState PollProgram(int id) override { return launcher_.Poll(id); }
  void ReleaseProgram(int id) override { launcher_.Release(id); }

  bool StartAudio(AudioSource* source) override;
  void OpenDebugWindow() override;
  void SetDebugTrace(std::string_view text_sjis) override;
  bool DebugStepTicked() override;

 private:
  // Shows a message box (with `labels` in place of the kind's buttons when given) until it is
  // answered; false when there is nothing to show it on.
  bool RunMessagePanel(const std::string& title, const std::string& text, MessageBoxButtons buttons,
                       const std::vector<std::string>& labels, int focus, MessageBoxAnswer* answer_out,
                       int* index_out = nullptr);
  void Pump();
  bool NeedPump();
  void Translate(const SDL_Event& ev);
  void TranslateMouse(const SDL_Event& ev);
  void TranslateKey(const SDL_Event& ev);
  void ApplyMenuResult(const MenuResult& r);
  // F12: the last frame as a PNG file in the player's pictures folder.
  void SaveScreenshot();
  void Redraw();
  // Redraws now when a held-back frame is due.
  void FlushRedraw();
  void DrawMenu();
  void DrawText(const std::string& utf8, int x, int y, uint8_t r, uint8_t g, uint8_t b);
  void ClearLabelCache();
  // The menu's strip above the game area (windowed mode with a bar only).
  int Strip() const;
  bool MenuVisible() const;
  // Sizes the window to the game area plus the strip and centres it.
  void FitWindow();
  MenuRect Viewport() const;
  // Window coordinates to game coordinates (full screen scales and letterboxes).
  void ToGame(int& x, int& y) const;
  void FreeCursors();
  // Shows the custom cursor over the game area and the arrow over the menu.
  void UpdateCursor(bool over_game);
  void AnimateCursor();
  // Milliseconds until the animated cursor's next step is due (-1: none).
  int CursorStepDueMs() const;
  // Makes the renderer and the frame's texture: the GL renderer unless its driver draws on the
  // CPU anyway, then SDL's software renderer.
  void CreateRenderer();
  void CreateFrameTexture();
  void ReadRefreshRate();

  bool ok_ = false;
  std::string error_;
  std::unique_ptr<SdlAudio> audio_;
  std::unique_ptr<SdlGamepad> gamepad_;  // null when SDL has no controller support here
  bool self_voicing_ = false;
  std::unique_ptr<Speaker> speaker_;  // made when the first text is to be said
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  FrameStaging staging_;  // the last frame as the texture takes it, and what it lacks yet
  std::deque<InputEvent> pending_;
  bool fullscreen_ = false;
  bool menu_attached_ = true;
  std::unique_ptr<MenuFont> font_;
  MenuBarModel menu_;
  std::map<std::string, SDL_Texture*> labels_;  // white text with coverage as alpha
  int x11_fd_ = -1;                             // the X connection, when SDL runs on X11
  uint32_t last_pump_ms_ = 0;
  // Frames come as fast as the engine draws them (one per character while skipping); the
  // window is redrawn at most once per kFrameMs, and a frame held back shows within that time.
  static constexpr uint32_t kFrameMs = 15;
  uint32_t last_redraw_ms_ = 0;
  bool redraw_pending_ = false;
  int64_t refresh_us_ = 16667;                  // the display's refresh period
  uint64_t last_paced_counter_ = 0;             // when the last frame of a transition was shown
  bool paced_next_ = false;                     // the next Present is a transition frame whose slot has come
  bool queue_drained_ = false;                  // the last sleep ended on a timeout, SDL's queue empty
  bool swallow_text_ = false;                   // the key that typed it went to the menu
  bool f10_opens_menu_ = true;                  // off while the game takes the function keys
  bool swallow_up_[3] = {false, false, false};  // the press went to the menu (left, right, middle)
  // The custom cursor: one SDL cursor per frame, the steps, and where the animation is.
  std::vector<uint8_t> cursor_file_;
  CursorImage cursor_image_;
  std::vector<SDL_Cursor*> cursors_;
  size_t cursor_step_ = 0;
  uint32_t cursor_step_start_ms_ = 0;
  bool cursor_shown_ = false;  // the custom cursor is the one set (not the arrow)
  InstanceLock lock_;
  ProgramLauncher launcher_;
  std::filesystem::path temp_folder_;
  std::unique_ptr<SdlDebugWindow> debug_window_;  // once opened, kept for the run
  // Drawn over the game and the menu on every redraw while a modal box or dialog is open.
  std::function<void(Canvas&)> overlay_;
  // The in-window text field (`textfield`): where it is (game coordinates) and its text.
  bool field_open_ = false;
  FrameRect field_area_;
  std::string field_text_;
};

// The virtual-key code of an SDL key code (0: a key the engine does not look at).
int SdlVirtualKey(int sdl_keycode);

}  // namespace kv
