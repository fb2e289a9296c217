// The modal loop: its pacing, the menu commands it runs between the pump and the wait's step,
// and the stall it reports the same way from every kind of wait.
#include "input/modal_loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "input/message_pump.h"
#include "support/engine_fixture.h"

namespace kv::testing {
namespace {

// A wait that ends after `passes` passes and records what each step saw.
class CountingWait : public ModalWait {
 public:
  CountingWait(Engine& e, int passes) : e_(e), passes_(passes) {}
  ModalStatus Before(uint32_t) override {
    return seen_.size() < static_cast<size_t>(passes_) ? ModalStatus::kGoOn : ModalStatus::kDone;
  }
  ModalStatus Step(const ModalPass& pass) override {
    seen_.push_back({pass.handled, e_.platform.NowMs(), e_.input.auto_mode, e_.req.menu_commands.size()});
    return ModalStatus::kGoOn;
  }
  struct Seen {
    bool handled;
    uint32_t now_ms;
    bool auto_mode;
    size_t queued;
  };
  const std::vector<Seen>& seen() const { return seen_; }

 private:
  Engine& e_;
  int passes_;
  std::vector<Seen> seen_;
};

TEST(RunModal, SleepsBeforeEveryPumpAndAfterQuietPassesOnly) {
  ReaderHarness r;
  Engine& e = r.engine;
  r.Input("move 5 5");
  ModalOptions o;
  o.pause_ms = 3;
  o.idle_pause_ms = 10;
  CountingWait wait(e, 3);
  const uint32_t start = e.platform.NowMs();
  RunModal(e, o, wait);
  ASSERT_EQ(wait.seen().size(), 3u);
  // The first pass handles the move: no idle pause after it; the other two are quiet.
  EXPECT_TRUE(wait.seen()[0].handled);
  EXPECT_FALSE(wait.seen()[1].handled);
  EXPECT_EQ(wait.seen()[0].now_ms - start, 3u);
  EXPECT_EQ(wait.seen()[1].now_ms - start, 6u);
  EXPECT_EQ(wait.seen()[2].now_ms - start, 19u);
  EXPECT_EQ(e.platform.NowMs() - start, 29u);
}

TEST(RunModal, MenuCommandRunsAfterThePumpAndBeforeTheStep) {
  ReaderHarness r;
  Engine& e = r.engine;
  r.Input("menu 40019");  // auto mode
  CountingWait wait(e, 1);
  RunModal(e, ModalOptions{}, wait);
  ASSERT_EQ(wait.seen().size(), 1u);
  EXPECT_TRUE(wait.seen()[0].handled);
  EXPECT_TRUE(wait.seen()[0].auto_mode) << "the step sees what the command did";
  EXPECT_EQ(wait.seen()[0].queued, 0u);
}

TEST(RunModal, PumpQueuesMenuCommandsAndTheCloseBoxUntilTheyAreRun) {
  ReaderHarness r;
  Engine& e = r.engine;
  r.Input("menu 40019\nclose\nanswer no");
  ASSERT_TRUE(PumpInput(e, 0));
  ASSERT_TRUE(PumpInput(e, 0));
  EXPECT_FALSE(e.input.auto_mode);
  EXPECT_EQ(e.req.menu_commands, (std::deque<int>{menu::kAutoMode, menu::kCloseBox}));
  RunMenuCommands(e);
  EXPECT_TRUE(e.input.auto_mode);
  EXPECT_TRUE(e.req.menu_commands.empty());
  EXPECT_FALSE(e.req.quit) << "the close box asked, and No keeps the window";
}

TEST(RunModal, MenuCommandDuringAClickWaitActsAsWhenChosenInsideThePump) {
  // Auto mode chosen from the menu bar during a click wait: the wait ends by itself once auto
  // mode's time (1000 ms) has passed, and the player is no longer asked (no stall).
  EngineHarness h;
  h.Script("*define\ngame\n*start\ntextspeed 0\nresettimer\nclick\ngettimer %0\nend\n");
  h.Input("wait 100\nmenu 40019");
  const RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << r.where;
  EXPECT_GE(h.engine().vars.num[0], 1000);
  EXPECT_LE(h.engine().vars.num[0], 1010);
  EXPECT_TRUE(h.engine().req.menu_commands.empty());
}

TEST(RunModal, EveryWaitForThePlayerReportsItsStallTheSameWay) {
  struct Case {
    const char* body;
    const char* where;
  };
  const Case cases[] = {
      {u8"あ@", "click wait at 0.txt line:5"},
      {u8"あ\\", "page wait at 0.txt line:5"},
      {"lrclick", "lrclick at 0.txt line:5"},
      {"select \"a\",*a,\"b\",*a\n*a", "selection at 0.txt line:5"},
      {"btndef clear\nbtnwait2 %0", "button wait at 0.txt line:6"},
  };
  for (const Case& c : cases) {
    EngineHarness h;
    h.Script(std::string("*define\ngame\n*start\ntextspeed 0\n") + c.body + "\nend\n");
    const RunResult r = h.Run();
    EXPECT_EQ(r.outcome, EngineOutcome::kStalled) << c.body;
    EXPECT_EQ(r.where, c.where) << c.body;
  }
}

TEST(RunModal, AWaitThatNamesNothingIgnoresAStallVerdict) {
  ReaderHarness r;
  Engine& e = r.engine;
  ModalOptions o;
  o.ask = PlayerWaitKind::kClick;
  int steps = 0;
  RunModal(
      e, o, [&](uint32_t) { return steps < 2 ? ModalStatus::kGoOn : ModalStatus::kDone; },
      [&](const ModalPass&) {
        ++steps;
        return ModalStatus::kWaitForPlayer;
      });
  EXPECT_EQ(steps, 2);
  o.what = "test wait";
  EXPECT_THROW(RunModal(e, o, {}, [](const ModalPass&) { return ModalStatus::kWaitForPlayer; }), EngineStalled);
}

}  // namespace
}  // namespace kv::testing
