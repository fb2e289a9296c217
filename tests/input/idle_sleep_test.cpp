// Waits left to the player on a platform whose sleep ends with input: they sleep until the
// engine has work due (an animation cell, the global files' write) instead of stepping.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/animation.h"
#include "host/engine.h"
#include "input/message_pump.h"
#include "input/modal_loop.h"
#include "platform/display_pacing.h"
#include "platform/file_system.h"
#include "ui/waits.h"

namespace kv::testing {
namespace {

// A window-less platform on a virtual clock that records every sleep; nothing ever comes in.
class SleepRecorder : public Platform {
 public:
  std::vector<uint32_t> sleeps;

  void SleepMs(uint32_t ms) override {
    sleeps.push_back(ms);
    now_ += ms;
  }
  uint32_t NowMs() override { return now_; }

  void CreateMainWindow(int, int) override {}
  void ResizeClientArea(int, int) override {}
  void SetWindowTitle(std::string_view) override {}
  void ShowMainWindow() override {}
  bool SetFullScreen(bool) override { return false; }
  void DestroyMainWindow() override {}
  void Present(const FrameView&) override {}
  int DisplayBitsPerPixel() override { return 32; }
  bool PollEvent(InputEvent&) override { return false; }
  bool TakePendingLeftButtonUp() override { return false; }
  bool IsKeyDown(int) override { return false; }
  WaitVerdict OnPlayerWait(PlayerWaitKind) override { return WaitVerdict::kKeepWaiting; }
  void Heartbeat() override {}
  bool DeadlineReached() override { return false; }
  LocalDateTime LocalTime() override { return {}; }
  MessageBoxAnswer ShowMessageBox(std::string_view, std::string_view, MessageBoxButtons, MessageBoxIcon) override {
    return MessageBoxAnswer::kOk;
  }
  bool AcquireInstanceLock(std::string_view) override { return true; }
  void ReleaseInstanceLock() override {}
  std::filesystem::path TempFolder() override { return {}; }
  bool OpenWithDefaultHandler(const std::string&) override { return false; }
  int StartProgram(const std::vector<std::string>&, bool, const std::filesystem::path&) override { return 0; }
  ProgramState PollProgram(int) override { return {}; }
  void ReleaseProgram(int) override {}
  void Observe(const ObservedEvent&) override {}

 private:
  uint32_t now_ = 1000;
};

// The same as a display backend: its sleeps end with input.
class PacedRecorder final : public SleepRecorder, public DisplayPacing {
 public:
  void PaceNextFrame() override {}
};

// A wait for the player that moves one sprite's animation as the click wait's tick does and
// ends after `passes` passes.
class PlayerWait : public ModalWait {
 public:
  PlayerWait(Engine& e, int passes) : e_(e), passes_(passes) {}
  ModalStatus Before(uint32_t) override { return passes_-- > 0 ? ModalStatus::kGoOn : ModalStatus::kDone; }
  ModalStatus Step(const ModalPass&) override {
    SpriteSlot& slot = e_.scene.sprites[11];
    if (!slot.name.empty()) AdvanceCell(slot.image, e_.platform.NowMs());
    return ModalStatus::kWaitForPlayer;
  }

 private:
  Engine& e_;
  int passes_;
};

struct Case {
  const char* what;
  bool ends_on_input;
  int cell_delay_ms;  // 0: nothing animates
  bool flush;
  std::vector<uint32_t> sleeps;
};

TEST(IdleSleep, SleepsUntilTheNextCellOrTheFilesAreDueAndOnlyWhereInputWakes) {
  const Case cases[] = {
      {"nothing due: a second at a time", true, 0, false, {5, 1000, 1000, 1000}},
      {"the global files are due after a second", true, 0, true, {5, 996, 1000, 1000}},
      // Each cell moves once more than its delay has passed: 121 ms after the last move.
      {"an animated sprite", true, 120, false, {5, 116, 121, 121}},
      {"a clock that input does not wake steps as before", false, 120, false, {5, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PacedRecorder paced;
    SleepRecorder plain;
    SleepRecorder& platform = c.ends_on_input ? static_cast<SleepRecorder&>(paced) : plain;
    MemoryFileSystem folder;
    Engine e(platform, folder);
    if (c.cell_delay_ms > 0) {
      SpriteSlot& slot = e.scene.sprites[11];
      slot.name = "star";
      slot.visible = 1;
      slot.image.cell_count = 4;
      slot.image.cell_delay = c.cell_delay_ms;
      slot.image.frame_time = platform.NowMs();
    }
    ModalOptions o;
    o.pause_ms = 5;
    o.work_due_ms = MsUntilWaitWork;
    o.flush_on_long_wait = c.flush;
    PlayerWait wait(e, static_cast<int>(c.sleeps.size()));
    RunModal(e, o, wait);
    EXPECT_EQ(platform.sleeps, c.sleeps);
  }
}

TEST(IdleSleep, MovingCellsAndStoppedAnimationsAreDueAsTheTickSeesThem) {
  SpriteImage p;
  p.cell_count = 3;
  p.cell_delay = 10;
  p.frame_time = 100;
  EXPECT_EQ(MsUntilNextCell(p, 100), 11);
  EXPECT_EQ(MsUntilNextCell(p, 115), 0) << "overdue is due now";
  p.cell_delay = -1;
  p.cell_delays = {30, 40, 50};
  p.cell = 1;
  EXPECT_EQ(MsUntilNextCell(p, 100), 41) << "a per-cell delay list";
  p.loop_mode = 1;
  p.cell = 2;
  EXPECT_EQ(MsUntilNextCell(p, 100), -1) << "loop mode 1 resting on its last cell";
  p.loop_mode = 3;
  p.cell = 0;
  EXPECT_EQ(MsUntilNextCell(p, 100), -1);
  p.loop_mode = 0;
  p.cell_count = 1;
  EXPECT_EQ(MsUntilNextCell(p, 100), -1);
}

}  // namespace
}  // namespace kv::testing
