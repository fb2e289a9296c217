// The SDL backend: a real window, mouse and keyboard. Full screen keeps the game's aspect
// ratio (letterboxed and scaled); the game's own coordinates never change.
#pragma once

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/process_helpers.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace kv {

class SdlPlatform final : public Platform {
 public:
  SdlPlatform();
  ~SdlPlatform() override;
  // False (with SDL's reason) when SDL could not start its video subsystem.
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  void CreateMainWindow(int width, int height) override;
  void ResizeClientArea(int width, int height) override;
  void SetWindowTitle(std::string_view title_sjis) override;
  void ShowMainWindow() override;
  bool SetFullScreen(bool on) override;
  void DestroyMainWindow() override;
  void Present(const FrameView& frame) override;
  int DisplayBitsPerPixel() override;

  bool PollEvent(InputEvent& event) override;
  bool TakePendingLeftButtonUp() override;
  bool IsKeyDown(int vk) override;
  WaitVerdict OnPlayerWait(PlayerWaitKind) override { return WaitVerdict::kKeepWaiting; }

  uint32_t NowMs() override;
  void SleepMs(uint32_t ms) override;
  void Heartbeat() override {}
  bool DeadlineReached() override { return false; }
  LocalDateTime LocalTime() override;

  MessageBoxAnswer ShowMessageBox(std::string_view title_sjis, std::string_view text_sjis, MessageBoxButtons buttons,
                                  MessageBoxIcon icon) override;

  bool AcquireInstanceLock(std::string_view name) override { return lock_.Acquire(name); }
  void ReleaseInstanceLock() override { lock_.Release(); }
  std::filesystem::path TempFolder() override;

  void Observe(const ObservedEvent&) override {}

  bool OpenWithDefaultHandler(const std::string& target) override;
  int StartProgram(const std::vector<std::string>& argv, bool follow,
                   const std::filesystem::path& working_folder) override;
  ProgramState PollProgram(int id) override { return launcher_.Poll(id); }
  void ReleaseProgram(int id) override { launcher_.Release(id); }

 private:
  void Pump();
  void Translate(const SDL_Event& ev);
  void Redraw();
  // Window coordinates to game coordinates (full screen scales and letterboxes).
  void ToGame(int& x, int& y) const;

  bool ok_ = false;
  std::string error_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> staging_;  // the last frame, top row first
  std::deque<InputEvent> pending_;
  InstanceLock lock_;
  ProgramLauncher launcher_;
  std::filesystem::path temp_folder_;
};

}  // namespace kv
