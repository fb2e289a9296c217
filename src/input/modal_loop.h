// The one loop behind every wait that takes over the player's input: it sleeps, pumps one
// event, runs the menu commands that event chose, lets the wait take its step, asks the
// platform for an answer when the player is being waited for (a stall ends the run), and
// writes the global files once a wait has gone on long enough.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace kv {

struct Engine;

// What a wait makes of one pass of the loop.
enum class ModalStatus {
  kWaitForPlayer,  // nothing ends the wait but the player: a pass without an event asks the platform
  kGoOn,           // the wait goes on by itself (a time-out, auto mode): the platform is not asked
  kDone,           // the wait is over
};

// One pass: the event the pump handled, if any.
struct ModalPass {
  bool handled = false;
  InputEvent event;
};

// A wait run by RunModal. Before() runs at the top of every pass, before the sleep; Step() after
// the pump; AutoAnswer() when the platform answers for the player (`--auto` at a selection).
class ModalWait {
 public:
  virtual ~ModalWait() = default;
  virtual ModalStatus Before(uint32_t /*elapsed_ms*/) { return ModalStatus::kGoOn; }
  virtual ModalStatus Step(const ModalPass& pass) = 0;
  virtual ModalStatus AutoAnswer() { return ModalStatus::kGoOn; }
  // The pause before this pass's pump (`configured_ms`: the options'); a wait that must not
  // sleep past a moment shortens it.
  virtual uint32_t PauseMs(uint32_t configured_ms) { return configured_ms; }
};

// How the loop paces a wait and whom it asks. Each wait keeps the pacing it always had.
struct ModalOptions {
  uint32_t pause_ms = 0;       // slept at the start of every pump
  uint32_t idle_pause_ms = 0;  // slept after a pass that handled no event (after asking)
  // The platform is asked (PlayerWaitKind) on a pass without an event. `ask_first` asks before
  // the step instead of after it, and then whatever the step returns.
  std::optional<PlayerWaitKind> ask;
  bool ask_first = false;
  const ButtonWaitHint* button_hint = nullptr;  // ask with OnButtonWait and this hint instead
  // Names the wait in a stall ("click wait" -> "click wait at FILE line N"). Empty: the wait
  // cannot stall (a movie plays on without its player), and the verdict is ignored.
  std::string_view what;
  bool flush_on_long_wait = false;  // write the global files once after a second of waiting
  // When set, a pass that found no input and left the wait to the player sleeps until input
  // comes or the milliseconds this gives have passed (the engine's next piece of work), instead
  // of for pause_ms; only on a platform whose sleep ends with input (DisplayPacing).
  uint32_t (*work_due_ms)(Engine& e) = nullptr;
  std::optional<uint32_t> start_ms;  // elapsed time counts from here (default: when the loop starts)
};

// Runs `wait` until it is done. Throws EngineStalled when the platform says no input will come.
void RunModal(Engine& e, const ModalOptions& options, ModalWait& wait);

// The same with functions for Before(), Step() and AutoAnswer() (any may be empty: kGoOn).
void RunModal(Engine& e, const ModalOptions& options, const std::function<ModalStatus(uint32_t)>& before,
              const std::function<ModalStatus(const ModalPass&)>& step,
              const std::function<ModalStatus()>& auto_answer = {});

// Waits while `holding` says so (a key still down), asking the platform on every quiet pass.
void WaitWhileHeld(Engine& e, uint32_t pause_ms, PlayerWaitKind ask, std::string_view what,
                   const std::function<bool()>& holding);

// The global files written once during a long wait for the player, so that they survive a crash
// or a game left open; call it on every pass with the wait's elapsed time.
class LongWaitFlush {
 public:
  void Tick(Engine& e, uint32_t elapsed_ms);
  // Milliseconds from `elapsed_ms` until the files are due (UINT32_MAX: written already).
  uint32_t MsUntilDue(uint32_t elapsed_ms) const;

 private:
  bool done_ = false;
};

}  // namespace kv
