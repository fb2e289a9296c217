// Start-up, the initialisation cycle, resets, closing and the ways a run ends.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace kv {
namespace {

using testing::EngineHarness;
using testing::Utf8;

TEST(Lifecycle, StartupRefusesASecondCopyAndAPaletteDisplay) {
  {
    EngineHarness h({.other_instance_running = true});
    h.Script("*define\ngame\n*start\nend\n");
    RunResult r = h.Run();
    EXPECT_EQ(r.outcome, EngineOutcome::kStartupRefused);
    EXPECT_EQ(Utf8(r.message), u8"同時に二つ実行しないでください");
    EXPECT_EQ(h.EventField("messagebox", "title"), u8"起動エラー");
  }
  for (int depth : {1, 4, 8}) {
    EngineHarness h({.display_bits_per_pixel = depth});
    h.Script("*define\ngame\n*start\nend\n");
    EXPECT_EQ(Utf8(h.Run().message), u8"このプログラムの実行にはハイカラー以上の環境が必要です。");
  }
  EngineHarness high_colour({.display_bits_per_pixel = 16});
  high_colour.Script("*define\ngame\n*start\nend\n");
  EXPECT_EQ(high_colour.Run().outcome, EngineOutcome::kEnded);
}

TEST(Lifecycle, WindowIsShownOnlyAfterTheDefinePassAtTheHeaderSize) {
  EngineHarness h;
  h.Script(";mode400\n*define\ngame\n*start\nend\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  EXPECT_EQ(h.platform().client_width(), 400);
  EXPECT_EQ(h.platform().client_height(), 300);
}

TEST(Lifecycle, DefineresetReloadsTheScriptAndRerunsTheDefineBlock) {
  EngineHarness h;
  // The label log outlives the cycle and tells the second pass apart. The cycle clears local
  // variables, reads the global ones again (cleared: there is no "gloval.sav"), and empties the
  // alias table, so redefining the alias is no duplicate.
  h.Script(
      "*define\nnumalias k,7\nadd %300,1\ngame\n*start\n"
      "if lchk *marker mov %301,%1 : mov %302,k : end\n"
      "goto *marker\n*marker\nmov %1,5 : mov %303,9 : definereset\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.report);
  EXPECT_EQ(h.engine().vars.num[300], 1);
  EXPECT_EQ(h.engine().vars.num[301], 0);
  EXPECT_EQ(h.engine().vars.num[302], 7);
  EXPECT_EQ(h.engine().vars.num[303], 0);
}

TEST(Lifecycle, ClosingAsksFirstAndNoKeepsTheGameRunning) {
  EngineHarness h;
  h.Script(u8"*define\ngame\n*start\nいち@\nに@\nend\n");
  // Each event comes after the text before the wait has been shown (a click during the display
  // only hurries it on).
  h.Input("wait 200\nclose\nanswer no\nclick\nwait 200\nclose\nanswer yes\n");
  RunResult r = h.Run();
  EXPECT_EQ(r.outcome, EngineOutcome::kEnded);
  EXPECT_EQ(h.Texts(), (std::vector<std::string>{u8"いち@", u8"に@"}));
  EXPECT_EQ(h.EventField("messagebox", "text", 0), u8"終了しますか？");
  EXPECT_EQ(h.EventField("messagebox", "answer", 0), "no");
  EXPECT_EQ(h.EventField("messagebox", "answer", 1), "yes");
  EXPECT_TRUE(h.engine().req.quit);
}

TEST(Lifecycle, MenuResetRestartsAtStartAfterConfirmation) {
  EngineHarness h;
  h.Script(u8"*define\ngame\n*start\nいち@\nに@\nend\n");
  h.Input("wait 200\nmenu 40028\nanswer yes\nwait 200\nclick\nwait 200\nclick\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  // The reset request ends the wait; the executor restarts the game before the next statement.
  EXPECT_EQ(h.Texts(), (std::vector<std::string>{u8"いち@", u8"いち@", u8"に@"}));
}

TEST(Lifecycle, WaitsWithoutInputStallAndSayWhere) {
  EngineHarness h;
  h.Script(u8"*define\ngame\n*start\n;x\nいち\\\nend\n");
  RunResult r = h.Run();
  EXPECT_EQ(r.outcome, EngineOutcome::kStalled);
  EXPECT_EQ(r.where, "page wait at 0.txt line:5");
  EngineHarness box;
  box.Script(u8"*define\ngame\n*start\nいち@\n");
  box.Input("close\n");
  RunResult boxed = box.Run();
  EXPECT_EQ(boxed.outcome, EngineOutcome::kStalled);
  EXPECT_NE(boxed.where.find("message box"), std::string::npos);
}

TEST(Lifecycle, TwoEnginesRunSideBySideWithoutSharingState) {
  EngineHarness a, b;
  a.Script("*define\ngame\n*start\nmov %5,1\ncaption \"a\"\nend\n");
  b.Script("*define\ngame\n*start\nmov %5,2\ncaption \"b\"\nend\n");
  ASSERT_EQ(a.Run().outcome, EngineOutcome::kEnded);
  ASSERT_EQ(b.Run().outcome, EngineOutcome::kEnded);
  EXPECT_EQ(a.engine().vars.num[5], 1);
  EXPECT_EQ(b.engine().vars.num[5], 2);
  EXPECT_EQ(a.platform().title(), "a");
  EXPECT_EQ(b.platform().title(), "b");
}

TEST(Lifecycle, ModeSwitchesAndVersionTextAreKept) {
  EngineHarness h;
  h.Script(
      "*define\nmode_ext\nmode_wave_demo\nmode_morvel\nmode_vexa\nerrorsave\nnoloaderror\n"
      "versionstr \"v2\",\"me\"\ngame\n*start\nend\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  const ModeSwitches& m = h.engine().modes;
  EXPECT_TRUE(m.mode_ext && m.mode_wave_demo && m.mode_morvel && m.mode_vexa && m.errorsave && m.noloaderror);
  EXPECT_EQ(m.version_line, "v2");
  EXPECT_EQ(m.credit_line, "me");
}

}  // namespace
}  // namespace kv
