// RunModal: the pass every wait for the player or for time is made of.
#include "input/modal_loop.h"

#include <algorithm>
#include <limits>
#include <string>

#include "host/engine.h"
#include "input/message_pump.h"
#include "persist/global_files.h"
#include "platform/display_pacing.h"
#include "script/labels.h"
#include "script/script_error.h"

namespace kv {

namespace {

constexpr uint32_t kFlushAfterMs = 1000;

// How long a pass of a wait left to the player sleeps: until the engine's next piece of work
// (no shorter than the wait's usual pause), and at most a second, a bound for anything due that
// nobody announced.
uint32_t IdleSleepMs(Engine& e, const ModalOptions& o, uint32_t elapsed, const LongWaitFlush& flush) {
  constexpr uint32_t kLongestIdleMs = 1000;
  uint32_t ms = std::min(o.work_due_ms(e), kLongestIdleMs);
  if (o.flush_on_long_wait) ms = std::min(ms, flush.MsUntilDue(elapsed));
  return std::max(ms, o.pause_ms);
}

// Asks the platform for input on a pass that had none; the verdict may end the wait.
ModalStatus AskPlatform(Engine& e, const ModalOptions& o, ModalWait& wait) {
  const WaitVerdict verdict =
      o.button_hint != nullptr ? e.platform.OnButtonWait(*o.button_hint) : e.platform.OnPlayerWait(*o.ask);
  if (verdict == WaitVerdict::kStall && !o.what.empty()) {
    throw EngineStalled(std::string(o.what) + " at " + LocateOffset(e, e.script.pos).file_and_line);
  }
  if (verdict == WaitVerdict::kAutoAnswer) return wait.AutoAnswer();
  return ModalStatus::kGoOn;
}

class FunctionWait : public ModalWait {
 public:
  FunctionWait(const std::function<ModalStatus(uint32_t)>& before,
               const std::function<ModalStatus(const ModalPass&)>& step,
               const std::function<ModalStatus()>& auto_answer)
      : before_(before), step_(step), auto_answer_(auto_answer) {}
  ModalStatus Before(uint32_t elapsed_ms) override { return before_ ? before_(elapsed_ms) : ModalStatus::kGoOn; }
  ModalStatus Step(const ModalPass& pass) override { return step_ ? step_(pass) : ModalStatus::kGoOn; }
  ModalStatus AutoAnswer() override { return auto_answer_ ? auto_answer_() : ModalStatus::kGoOn; }

 private:
  const std::function<ModalStatus(uint32_t)>& before_;
  const std::function<ModalStatus(const ModalPass&)>& step_;
  const std::function<ModalStatus()>& auto_answer_;
};

}  // namespace

void RunModal(Engine& e, const ModalOptions& o, ModalWait& wait) {
  const bool asks = o.ask.has_value() || o.button_hint != nullptr;
  const uint32_t start = o.start_ms.value_or(e.platform.NowMs());
  const bool sleep_until_due = o.work_due_ms != nullptr && DisplayPacingOf(e.platform) != nullptr;
  LongWaitFlush flush;
  bool idle = false;  // the last pass found no input and left the wait to the player
  for (;;) {
    const uint32_t elapsed = e.platform.NowMs() - start;
    if (o.flush_on_long_wait) flush.Tick(e, elapsed);
    if (wait.Before(elapsed) == ModalStatus::kDone) return;
    ModalPass pass;
    const uint32_t pause = idle && sleep_until_due ? IdleSleepMs(e, o, elapsed, flush) : o.pause_ms;
    pass.handled = PumpInput(e, wait.PauseMs(pause), &pass.event);
    // Menu commands run here, between the event and the wait's step, which sees what they did.
    RunMenuCommands(e);
    if (asks && o.ask_first && !pass.handled && AskPlatform(e, o, wait) == ModalStatus::kDone) return;
    const ModalStatus status = wait.Step(pass);
    if (status == ModalStatus::kDone) return;
    idle = !pass.handled && status == ModalStatus::kWaitForPlayer;
    if (asks && !o.ask_first && !pass.handled && status == ModalStatus::kWaitForPlayer &&
        AskPlatform(e, o, wait) == ModalStatus::kDone) {
      return;
    }
    if (!pass.handled && o.idle_pause_ms > 0) EngineSleep(e, o.idle_pause_ms);
  }
}

void RunModal(Engine& e, const ModalOptions& options, const std::function<ModalStatus(uint32_t)>& before,
              const std::function<ModalStatus(const ModalPass&)>& step,
              const std::function<ModalStatus()>& auto_answer) {
  FunctionWait wait(before, step, auto_answer);
  RunModal(e, options, wait);
}

void WaitWhileHeld(Engine& e, uint32_t pause_ms, PlayerWaitKind ask, std::string_view what,
                   const std::function<bool()>& holding) {
  ModalOptions o;
  o.pause_ms = pause_ms;
  o.ask = ask;
  o.what = what;
  RunModal(
      e, o, [&](uint32_t) { return holding() ? ModalStatus::kGoOn : ModalStatus::kDone; },
      [](const ModalPass&) { return ModalStatus::kWaitForPlayer; });
}

void LongWaitFlush::Tick(Engine& e, uint32_t elapsed_ms) {
  if (done_ || elapsed_ms <= kFlushAfterMs) return;
  done_ = true;
  FlushPersistentData(e);
}

uint32_t LongWaitFlush::MsUntilDue(uint32_t elapsed_ms) const {
  if (done_) return std::numeric_limits<uint32_t>::max();
  return elapsed_ms > kFlushAfterMs ? 0 : kFlushAfterMs + 1 - elapsed_ms;
}

}  // namespace kv
