// The click wait, timed waits, lrclick and waittimer, skip and auto mode, automatic clicks, the
// traps, the wait cursor's animation and the input commands, driven by scripted input.
#include "ui/waits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "archive/kva_format.h"
#include "archive/lzss.h"
#include "input/message_pump.h"
#include "support/engine_fixture.h"
#include "support/picture_bytes.h"

namespace kv::testing {
namespace {

// Wraps the body in the smallest runnable script: a define section with `game`, the start label,
// `textspeed 0` so text needs no display time, and a closing `end`. Input is queued only when some
// is given, so an empty `input` leaves any wait for the player with nothing to end it.
RunResult RunGame(EngineHarness& h, const std::string& body, const std::string& input = "") {
  h.Script("*define\ngame\n*start\ntextspeed 0\n" + body + "\nend\n");
  if (!input.empty()) h.Input(input);
  return h.Run();
}

// Reads numeric variable `%n` after a run; every caller here passes a small non-negative index.
int32_t Num(EngineHarness& h, int n) { return h.engine().vars.num[static_cast<size_t>(n)]; }

// An engine without a run, for calling the waits directly.
struct BareEngine {
  // The harness supplies an engine and its input reader but runs no script, so a wait called
  // directly takes the queued input and moves the platform clock itself.
  ReaderHarness r;
  // Bound to `r`'s engine; it must stay declared after `r`, since members are initialised in
  // declaration order.
  Engine& e = r.engine;
  void Input(std::string_view text) { r.Input(text); }
  uint32_t Now() { return e.platform.NowMs(); }
};

TEST(ClickWait, EndsOnAClickWithinOnePass) {
  EngineHarness h;
  RunResult r = RunGame(h, "resettimer\nclick\ngettimer %0", "wait 100\nclick");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << r.where << Utf8(r.message);
  // The press and the release each take one 5 ms pass once they arrive.
  EXPECT_GE(Num(h, 0), 100);
  // The click arrives at 100 ms; the bound of 112 leaves room for its press and release passes of
  // 5 ms each, plus a little slack.
  EXPECT_LE(Num(h, 0), 112);
}

// Space and Enter each end the `@` wait, so the `mov` after it runs. With only q and Tab, the
// input runs out while the wait is still pending, which is reported as a stall with %0 still 0.
TEST(ClickWait, SpaceAndEnterClickButOtherKeysDoNot) {
  for (const char* key : {"space", "enter"}) {
    EngineHarness h;
    RunResult r = RunGame(h, u8"いち@\nmov %0,1", std::string("wait 50\nkey ") + key);
    EXPECT_EQ(r.outcome, EngineOutcome::kEnded) << key;
    EXPECT_EQ(Num(h, 0), 1) << key;
  }
  EngineHarness h;
  RunResult r = RunGame(h, u8"いち@\nmov %0,1", "wait 50\nkey q\nkey tab");
  EXPECT_EQ(r.outcome, EngineOutcome::kStalled);
  EXPECT_EQ(Num(h, 0), 0);
}

TEST(ClickWait, SkipKeyEndsItAtOnceAndCtrlAltNeedsBoth) {
  // Ctrl held before the wait starts ends it within a single 5 ms pass.
  BareEngine b;
  b.Input("keydown ctrl");
  const uint32_t start = b.Now();
  ClickWait(b.e, WaitCursorKind::kClick);
  EXPECT_LE(b.Now() - start, 5u);

  BareEngine c;
  c.e.waits.ctrlalt = true;
  // Ctrl alone is not the skip key any more: the wait needs Alt too.
  c.Input("keydown ctrl\nwait 100\nkeydown alt");
  const uint32_t start2 = c.Now();
  ClickWait(c.e, WaitCursorKind::kClick);
  EXPECT_GE(c.Now() - start2, 100u);
  // Both keys are still down after the wait, so the Ctrl-and-Alt combination counts as held.
  EXPECT_TRUE(SkipKeyHeld(c.e));
}

TEST(TimedWait, WaitIgnoresClicksButNotEnterAndDelayEndsOnEither) {
  struct Case {
    const char* command;
    const char* input;
    bool ends_early;
  };
  // A case that ends early stops just after the input at 100 ms (under 120); the others run their
  // full 3000 ms within 10 ms. `wait` ends only on Enter here, while `delay` ends on a click,
  // Enter or Ctrl, but not on a right click.
  const Case cases[] = {
      {"wait 3000", "wait 100\nclick", false},        {"wait 3000", "wait 100\nkey enter", true},
      {"wait 3000", "wait 100\nkeydown ctrl", false}, {"delay 3000", "wait 100\nclick", true},
      {"delay 3000", "wait 100\nkey enter", true},    {"delay 3000", "wait 100\nkeydown ctrl", true},
      {"delay 3000", "wait 100\nrclick", false},
  };
  for (const Case& c : cases) {
    EngineHarness h;
    RunResult r = RunGame(h, std::string("resettimer\n") + c.command + "\ngettimer %0", c.input);
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << c.command << " / " << c.input << r.where;
    if (c.ends_early) {
      EXPECT_LT(Num(h, 0), 120) << c.command << " / " << c.input;
    } else {
      EXPECT_GE(Num(h, 0), 3000) << c.command << " / " << c.input;
      EXPECT_LT(Num(h, 0), 3010) << c.command << " / " << c.input;
    }
  }
}

TEST(TimedWait, DelayEndsAtOnceInSkipMode) {
  EngineHarness h;
  // "char n" at the `@` wait turns skip mode on: `delay` then ends within 2 ms, while the plain
  // `wait` still takes its full 3000 ms.
  RunResult r = RunGame(h, u8"いち@\nresettimer\ndelay 3000\ngettimer %0\nwait 3000\ngettimer %1", "char n");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << r.where;
  EXPECT_LE(Num(h, 0), 2);
  EXPECT_GE(Num(h, 1), 3000);
}

TEST(Lrclick, ReportsWhichButton) {
  // A left click returns 1 and a right click returns 0. %0 starts at 7, so a `getret` that stored
  // nothing would show up.
  for (auto [input, expected] : {std::pair{"wait 30\nclick", 1}, std::pair{"wait 30\nrclick", 0}}) {
    EngineHarness h;
    RunResult r = RunGame(h, "mov %0,7\nlrclick\ngetret %0", input);
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << input;
    EXPECT_EQ(Num(h, 0), expected) << input;
  }
  EngineHarness h;
  // With no input at all, lrclick can only stall.
  EXPECT_EQ(RunGame(h, "lrclick").outcome, EngineOutcome::kStalled);
}

TEST(Waittimer, WaitsFromTheTimerBaseWhateverIsClicked) {
  EngineHarness h;
  // `waittimer` counts from `resettimer`, not from where it is reached. After the 200 ms wait it
  // ends near 500, and the click and Enter do not shorten it. The second target of 100 has already
  // passed.
  RunResult r = RunGame(h, "resettimer\nwait 200\nwaittimer 500\ngettimer %0\nwaittimer 100\ngettimer %1",
                        "wait 50\nclick\nkey enter");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded);
  EXPECT_GE(Num(h, 0), 500);
  EXPECT_LE(Num(h, 0), 506);
  // Already past: one pump and on.
  EXPECT_LE(Num(h, 1) - Num(h, 0), 2);
}

TEST(SkipMode, AClickInSkipModeOnlyEndsIt) {
  EngineHarness h;
  // "n" switches skip mode on at the first wait; the first click during `wait` only ends it,
  // so the second wait needs the second click.
  RunResult r = RunGame(h, u8"いち@\nisskip %0\nwait 200\nに@\nisskip %1", "char n\nwait 50\nclick\nwait 300\nclick");
  // isskip gives 1 right after the first wait, and 0 once the click at 50 ms has ended skip mode.
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << r.where;
  EXPECT_EQ(Num(h, 0), 1);
  EXPECT_EQ(Num(h, 1), 0);

  EngineHarness other;
  // Any other character ends skip mode.
  RunResult r2 = RunGame(other, u8"いち@\nwait 100\nisskip %0", "char n\nwait 50\nchar x");
  ASSERT_EQ(r2.outcome, EngineOutcome::kEnded);
  EXPECT_EQ(Num(other, 0), 0);
}

TEST(SkipMode, ReadSkipStopsAtUnreadText) {
  EngineHarness h;
  // First pass: the text is unread, so "n" is refused and a click is needed. Second pass: it
  // was read, "n" is taken. The line after the loop is unread again: skip mode ends before it.
  RunResult r = RunGame(h,
                        "kidokuskip\n*loop\n"
                        u8"いち@\n"
                        "isskip %1\nmul %2,10\nadd %2,%1\nadd %0,1\nif %0<2 goto *loop\n"
                        u8"さん@\nisskip %5",
                        "char n\nwait 20\nclick\nwait 20\nchar n\nwait 50\nclick");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << r.where << Utf8(r.message);
  // The loop's line appears once per pass, then the last line once.
  EXPECT_EQ(h.Texts(), (std::vector<std::string>{u8"いち@", u8"いち@", u8"さん@"}));
  EXPECT_EQ(Num(h, 2), 1);  // off in the first pass, on in the second
  EXPECT_EQ(Num(h, 5), 0);
  // With read-skip off (the custom menu's "KIDOKUOFF") the marks do not matter.
  EngineHarness off;
  // With read-skip switched off by that menu item first, "n" starts skip mode even at unread text,
  // so isskip gives 1.
  RunResult r2 = RunGame(off,
                         "kidokuskip\n"
                         u8"いち@\nisskip %1\nに@",
                         "menu 40026\nchar n");
  ASSERT_EQ(r2.outcome, EngineOutcome::kEnded) << r2.where;
  EXPECT_EQ(Num(off, 1), 1);
}

TEST(AutoMode, WaitEndsByItselfAfterTheAutoTime) {
  struct Case {
    int auto_time;
    int chars;
    uint32_t expected;
  };
  // A positive auto time is a fixed delay. A negative one scales with the characters on the line:
  // -100 over 30 characters gives 3000 ms. A time of 0 ends the wait at once.
  for (const Case& c : {Case{1000, 0, 1000}, Case{-100, 30, 3000}, Case{0, 5, 0}}) {
    BareEngine b;
    b.e.input.auto_mode = true;
    b.e.waits.auto_time = c.auto_time;
    b.e.text.line_char_count = c.chars;
    const uint32_t start = b.Now();
    ClickWait(b.e, WaitCursorKind::kClick);  // no input at all: auto mode needs none
    EXPECT_GE(b.Now() - start, c.expected) << c.auto_time;
    EXPECT_LE(b.Now() - start, c.expected + 5) << c.auto_time;
    // Auto mode stays on after the wait has ended by itself.
    EXPECT_TRUE(b.e.input.auto_mode);
  }
}

TEST(AutoMode, MenuItemSwitchesItOnAndAClickSwitchesItOff) {
  EngineHarness h;
  // With an auto time of 5000, the click at 2000 ms only switches auto mode off, and the wait then
  // lasts until the second click at 2100 ms.
  RunResult r = RunGame(h,
                        "automode_time 5000\nresettimer\n"
                        u8"いち@\ngettimer %0\nisskip %1",
                        "menu 40019\nwait 2000\nclick\nwait 100\nclick");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << r.where;
  // The click only ended auto mode; the first wait then needed the second click.
  EXPECT_GE(Num(h, 0), 2100);
  EXPECT_LT(Num(h, 0), 2200);
  EXPECT_EQ(Num(h, 1), 0);
  EngineHarness on;
  RunResult r2 = RunGame(on,
                         "automode_time 300\n"
                         u8"いち@\nisskip %1\nに@\nskipoff\nisskip %2",
                         "menu 40019");
  ASSERT_EQ(r2.outcome, EngineOutcome::kEnded) << r2.where;
  EXPECT_EQ(Num(on, 1), 2);
  EXPECT_EQ(Num(on, 2), 0);
}

TEST(Autoclick, EndsTheWaitAfterItsTimeWhateverThePlayerDoes) {
  EngineHarness h;
  // Each click wait ends after 2000 ms. The clicks, the right click, Ctrl, Escape and Enter in the
  // input neither end it sooner nor start the right-click routine.
  RunResult r = RunGame(h,
                        "autoclick 2000\nrgosub *r\nresettimer\n"
                        u8"いち@\ngettimer %0\nend\n*r\nmov %1,1\nreturn",
                        "wait 100\nclick\nrclick\nkeydown ctrl\nwait 100\nkey escape\nkey enter");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << r.where;
  EXPECT_GE(Num(h, 0), 2000);
  EXPECT_LE(Num(h, 0), 2010);
  EXPECT_EQ(Num(h, 1), 0);  // the right-click routine did not run
  // Automatic clicking stays switched on after the wait it ended.
  EXPECT_TRUE(h.engine().input.autoclick);
}

TEST(Autoclick, ForcesClickModeAndKeepsPageModeOff) {
  EngineHarness h;
  // While autoclick is set, that menu item, chosen twice, leaves click page mode off. The second
  // harness shows the same item turning it on once autoclick is 0.
  RunResult r = RunGame(h,
                        "autoclick 100\n"
                        u8"いち@\nに@",
                        "menu 40007\nmenu 40007");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded);
  EXPECT_FALSE(h.engine().text.click_page_mode);
  EngineHarness off;
  RunResult r2 = RunGame(off, "autoclick 0\nclick", "menu 40007\nwait 10\nclick");
  ASSERT_EQ(r2.outcome, EngineOutcome::kEnded);
  EXPECT_TRUE(off.engine().text.click_page_mode);
}

TEST(RightClick, RgosubRoutineRunsAndItsReturnWaitsAgain) {
  EngineHarness h;
  // The right click and Escape each call `*r`, which increments %0 and returns into the same wait.
  // The final click ends the wait, and `mov %1,%0` copies the count.
  RunResult r = RunGame(h, u8"rgosub *r\nいち@\nmov %1,%0\nend\n*r\ninc %0\nreturn",
                        "wait 20\nrclick\nwait 20\nkey escape\nwait 20\nclick");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << r.where << Utf8(r.message);
  // The right click and Escape each ran the routine once; the click then ended the wait.
  EXPECT_EQ(Num(h, 1), 2);
  // Every return popped its call, so no call frames are left behind.
  EXPECT_EQ(h.engine().stack.depth, 0);
  // `click` ignores right clicks.
  EngineHarness c;
  // If `*r` ran, %0 would be 1; the right click is ignored and only the click ends the wait.
  RunResult r2 = RunGame(c, "rgosub *r\nclick\nend\n*r\nmov %0,1\nreturn", "wait 20\nrclick\nwait 20\nclick");
  ASSERT_EQ(r2.outcome, EngineOutcome::kEnded);
  EXPECT_EQ(Num(c, 0), 0);
}

TEST(Traps, ClickDuringAWaitJumpsAfterIt) {
  struct Case {
    const char* command;
    const char* input;
    bool fires;
  };
  // From the table: trap fires on a left click only, lr_trap on a right click, r_trap on either
  // click, trap2 on a left click or a character but not a right click, lr_trap2 on a right click
  // or a character. A trap that fires jumps out of the 500 ms wait to *t, giving %0 = 2.
  const Case cases[] = {
      {"trap", "click", true},      {"trap", "rclick", false},  {"trap", "char n", false},
      {"lr_trap", "rclick", true},  {"r_trap", "click", true},  {"r_trap", "rclick", true},
      {"trap2", "char n", true},    {"trap2", "rclick", false}, {"lr_trap2", "rclick", true},
      {"lr_trap2", "char n", true},
  };
  for (const Case& c : cases) {
    EngineHarness h;
    RunResult r = RunGame(h, std::string(c.command) + " *t\nwait 500\nmov %0,1\nend\n*t\nmov %0,2",
                          std::string("wait 100\n") + c.input);
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << c.command << " " << c.input << r.where;
    EXPECT_EQ(Num(h, 0), c.fires ? 2 : 1) << c.command << " " << c.input;
  }
}

TEST(Traps, StoppedTrapRecordsTheClickAndResumeJumps) {
  EngineHarness h;
  RunResult r =
      RunGame(h, "trap *t\ntrap stop\nwait 500\nmov %0,1\ntrap resume\nmov %1,1\nend\n*t\nmov %2,1", "wait 100\nclick");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded);
  // The stopped trap lets the wait finish and `mov %0,1` run while it holds on to the click. `trap
  // resume` then jumps at once, so %1 is never set and *t sets %2.
  EXPECT_EQ(Num(h, 0), 1);
  EXPECT_EQ(Num(h, 1), 0);
  EXPECT_EQ(Num(h, 2), 1);
  // Resumed without a click in between: no jump, the trap is armed again and the label kept.
  EngineHarness quiet;
  RunResult r2 =
      RunGame(quiet, "trap *t\ntrap stop\ntrap resume\nwait 300\nmov %0,1\nend\n*t\nmov %0,2", "wait 100\nclick");
  ASSERT_EQ(r2.outcome, EngineOutcome::kEnded);
  // The resumed trap is armed again, so the click at 100 ms during the wait jumps to the kept
  // label *t.
  EXPECT_EQ(Num(quiet, 0), 2);
  // `off` removes the trap.
  EngineHarness off;
  RunResult r3 = RunGame(off, "trap *t\ntrap off\nwait 300\nmov %0,1\nend\n*t\nmov %0,2", "wait 100\nclick");
  ASSERT_EQ(r3.outcome, EngineOutcome::kEnded);
  EXPECT_EQ(Num(off, 0), 1);
}

TEST(Traps, TimerTrapFiresWhenDueAndTakesOverFromTheClickTrap) {
  EngineHarness h;
  RunResult r =
      RunGame(h, "resettimer\ntrap *c\ntimertrap *t,300\n*l\nwait 10\ngoto *l\n*c\nmov %1,1\nend\n*t\ngettimer %0",
              "wait 100\nclick");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded);
  EXPECT_GE(Num(h, 0), 300);
  EXPECT_LE(Num(h, 0), 312);
  EXPECT_EQ(Num(h, 1), 0);  // only the timer trap is tested now
  EngineHarness s;
  // The timer trap falls due at 100 ms while it is stopped, so the 300 ms wait completes.
  // `timertrap resume` then jumps to *t before `mov %1,1`.
  RunResult r2 = RunGame(s,
                         "timertrap *t,100\ntimertrap stop\nwait 300\nmov %0,1\ntimertrap resume\nmov %1,1\nend\n"
                         "*t\nmov %2,1");
  ASSERT_EQ(r2.outcome, EngineOutcome::kEnded);
  EXPECT_EQ(Num(s, 0), 1);
  EXPECT_EQ(Num(s, 1), 0);
  EXPECT_EQ(Num(s, 2), 1);
}

TEST(Traps, BadParametersAreReported) {
  const std::string trap_message = u8"trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。";
  // A wrong word, a number and a missing parameter all give the same message, which names trap
  // even for lr_trap and r_trap; timertrap has a message of its own.
  for (const char* line : {"trap start", "lr_trap 5", "r_trap"}) {
    EXPECT_EQ(Utf8(RunScript(std::string("*define\ngame\n*start\n") + line + "\nend\n").message), trap_message) << line;
  }
  EXPECT_EQ(Utf8(RunScript("*define\ngame\n*start\ntimertrap later\nend\n").message),
            u8"timertrap命令の第一パラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。");
}

// A BMP file written by a `shot` line.
struct Shot {
  std::string b;
  explicit Shot(const std::filesystem::path& file) {
    // Reads the whole file into `b`; the size comes from the file system before the read.
    std::ifstream in(file, std::ios::binary);
    b.resize(static_cast<size_t>(std::filesystem::file_size(file)));
    in.read(b.data(), static_cast<std::streamsize>(b.size()));
  }
  // Little-endian 32-bit read. `at` throws if the file is too short, so a truncated shot fails the
  // test instead of reading past the end.
  uint32_t U32(size_t at) const {
    return static_cast<uint32_t>(static_cast<uint8_t>(b.at(at))) |
           static_cast<uint32_t>(static_cast<uint8_t>(b.at(at + 1))) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b.at(at + 2))) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b.at(at + 3))) << 24;
  }
  // The colour of pixel (x, y), lines counted from the top, as 0xRRGGBB.
  uint32_t Pixel(int x, int y) const {
    // BMP header fields: pixel data offset at byte 10, width at 18, height at 22.
    const uint32_t offset = U32(10), width = U32(18), height = U32(22);
    // Each row of 3-byte pixels is padded to a multiple of 4: a width of 13 gives 39 bytes,
    // rounded up to 40.
    const size_t stride = (width * 3 + 3) & ~3u;
    // Rows are stored bottom-up, so y is flipped. The code assumes a positive height, as in a
    // bottom-up BMP.
    const size_t at = offset + (height - 1 - static_cast<uint32_t>(y)) * stride + static_cast<size_t>(x) * 3;
    // Pixels are stored blue, green, red, so the bytes are reordered into 0xRRGGBB.
    return static_cast<uint32_t>(static_cast<uint8_t>(b.at(at + 2))) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b.at(at + 1))) << 8 | static_cast<uint8_t>(b.at(at));
  }
};

TEST(WaitCursor, ThreeCellsInLoopModeTwoGoBackAndForth) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "kv_wait_cursor";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  constexpr uint32_t kCells[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  EngineHarness h;
  // A 12x4 image whose three 4-pixel cells are red, green and blue.
  h.RawFile("cur.bmp", Bmp24(12, 4, [&](int x, int) { return kCells[x / 4]; }));
  // Cells change about every 105 ms (100 ms, seen on the 5 ms passes); shots fall between.
  std::string input;
  // Shots fall at 50, 155, 260, 365, 470 and 575 ms. With a change about every 105 ms, shot i
  // lands in the i-th span of the back-and-forth order 0, 1, 2, 1, 0, 1.
  for (int i = 0; i < 6; ++i) {
    input +=
        std::string(i == 0 ? "wait 50" : "wait 105") + "\nshot " + (dir / (std::to_string(i) + ".bmp")).string() + "\n";
  }
  // The click ends the `@` wait; 20 ms into the following `wait 100` a shot shows whether the
  // cursor is gone.
  input += "click\nwait 20\nshot " + (dir / "after.bmp").string() + "\n";
  RunResult r = RunGame(h, u8"abssetcursor 0,\":c/3,100,2;cur.bmp\",10,20\nいち@\nwait 100", input);
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << r.where << Utf8(r.message);
  ASSERT_TRUE(h.platform().shot_errors().empty());
  const int expected_cells[6] = {0, 1, 2, 1, 0, 1};
  for (int i = 0; i < 6; ++i) {
    const Shot shot(dir / (std::to_string(i) + ".bmp"));
    EXPECT_EQ(shot.Pixel(10, 20), kCells[expected_cells[i]]) << "shot " << i;
    // The cell spans x 10..13 and y 20..23, so (13, 23) is its last pixel and x = 14 is already
    // the black background.
    EXPECT_EQ(shot.Pixel(13, 23), kCells[expected_cells[i]]) << "shot " << i;
    EXPECT_EQ(shot.Pixel(14, 20), 0u) << "shot " << i;  // one cell wide only
  }
  // The background is back once the wait is over.
  EXPECT_EQ(Shot(dir / "after.bmp").Pixel(10, 20), 0u);
  std::filesystem::remove_all(dir);
}

// Our choice: the cursor is drawn when the wait starts, so a one-cell cursor shows too.
TEST(WaitCursor, OneCellCursorShowsFromTheStartAtItsPenOffset) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "kv_one_cell_cursor";
  std::filesystem::create_directories(dir);
  EngineHarness h;
  // A 3x3 single-colour dot, drawn at offset 5,6 from the pen by slot 1.
  h.RawFile("dot.bmp", Bmp24(3, 3, [](int, int) { return 0x123456u; }));
  const auto shot = dir / "one.bmp";
  RunResult r = RunGame(h, u8"setcursor 1,\":c;dot.bmp\",5,6\nいち\\", "wait 30\nshot " + shot.string() + "\nclick");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << r.where << Utf8(r.message);
  // Relative to the pen, which stands behind the two characters: x = 21 + 2 * 26, y = 16 with
  // the default window.
  const Shot frame(shot);
  // Pen x = 21 + 52 = 73, plus 5 gives 78; pen y 16 plus 6 gives 22.
  const int x = 21 + 2 * 26 + 5, y = 16 + 6;
  EXPECT_EQ(frame.Pixel(x, y), 0x123456u);
  // (x + 2, y + 2) is the dot's last pixel; one column further right is background.
  EXPECT_EQ(frame.Pixel(x + 2, y + 2), 0x123456u);
  EXPECT_EQ(frame.Pixel(x + 3, y + 2), 0u);
  std::filesystem::remove_all(dir);
}

TEST(WaitCursor, SetcursorChecksTheSlotAndDefaultsMayBeMissing) {
  EngineHarness h;
  // No cursor0.bmp or cursor1.bmp in the game folder: the waits run without them.
  RunResult r = RunGame(h, u8"いち@\nいち\\", "wait 10\nclick\nwait 10\nclick");
  EXPECT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  // Even with its file absent, slot 0 keeps its default three-cell description.
  EXPECT_EQ(h.engine().waits.cursors[0].image.cell_count, 3);
  // Offsets far outside the screen put the cursor nowhere, without overflowing the pen sum.
  EngineHarness far;
  far.RawFile("dot.bmp", Bmp24(3, 3, [](int, int) { return 0xFFFFFFu; }));
  // The largest and smallest 32-bit offsets still let the run end normally.
  RunResult rf = RunGame(far, u8"setcursor 0,\"dot.bmp\",2147483647,-2147483648\nいち@", "wait 10\nclick");
  EXPECT_EQ(rf.outcome, EngineOutcome::kEnded) << Utf8(rf.message);
  // Only slots 0 and 1 exist; slot 2 is rejected with a message, while a missing image for a valid
  // slot is a script error.
  EXPECT_EQ(Utf8(RunScript("*define\ngame\n*start\nsetcursor 2,\"x.bmp\",0,0\nend\n").message),
            u8"カーソルは０（通常）と１（クリック消去用）です。");
  EXPECT_EQ(RunScript("*define\ngame\n*start\nsetcursor 1,\"missing.bmp\",0,0\nend\n").outcome,
            EngineOutcome::kScriptError);
}

TEST(InputQueries, MouseTimerAndModes) {
  EngineHarness h;
  // The click at 30,40 gives the first position; after movemousecursor, the second is 7,9. isfull
  // and ispage give 0 under the default settings. With no input pending, `wait 42` is exact.
  RunResult r = RunGame(h,
                        "click\ngetmousepos %0,%1\nmovemousecursor 7,9\ngetmousepos %2,%3\n"
                        "isfull %4\nispage %5\nresettimer\nwait 42\ngettimer %6",
                        "wait 10\nclick 30 40");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_EQ(Num(h, 0), 30);
  EXPECT_EQ(Num(h, 1), 40);
  EXPECT_EQ(Num(h, 2), 7);
  EXPECT_EQ(Num(h, 3), 9);
  EXPECT_EQ(Num(h, 4), 0);
  EXPECT_EQ(Num(h, 5), 0);
  EXPECT_EQ(Num(h, 6), 42);

  EngineHarness pos;
  // clickpos waits for a click and stores where it landed.
  RunResult r2 = RunGame(pos, "clickpos %0,%1", "wait 10\nclick 123 45");
  ASSERT_EQ(r2.outcome, EngineOutcome::kEnded);
  EXPECT_EQ(Num(pos, 0), 123);
  EXPECT_EQ(Num(pos, 1), 45);
}

TEST(InputQueries, VariableParametersAreChecked) {
  struct Case {
    const char* line;
    const char* message;
  };
  // Each message names the argument position and asks for a numeric variable; all of them share
  // the syntax error title checked below.
  const Case cases[] = {
      {"clickpos 1,%1", u8"clickposの第一引数は数字変数です。"},
      {"clickpos %1,$2", u8"clickposの第ニ引数は数字変数です。"},
      {"gettimer $0", u8"gettimerの引数は数字変数です。"},
      {"getmousepos 3,%1", u8"getmouseposの第一引数は数字変数です。"},
      {"getmousepos %1,4", u8"getmouseposの第ニ引数は数字変数です。"},
      {"isskip 1", u8"isskipの引数は数字変数です。"},
      {"ispage $1", u8"ispageの引数は数字変数です。"},
      {"isfull 0", u8"isfullの引数は数字変数です。"},
  };
  for (const Case& c : cases) {
    RunResult r = RunScript(std::string("*define\ngame\n*start\n") + c.line + "\nend\n");
    EXPECT_EQ(Utf8(r.title), u8"構文エラー") << c.line;
    EXPECT_EQ(Utf8(r.message), c.message) << c.line;
  }
}

TEST(MouseCursor, CursorFileGoesToThePlatformAndOffTakesItBack) {
  EngineHarness h;
  // The explicit length of 20 keeps the embedded zero bytes, where constructing from a C string
  // would stop at the first one.
  const std::string cur("\0\0\2\0\1\0rest-of-cursor", 20);
  h.RawFile("hand.cur", cur);
  RunResult r = RunGame(h, "mousecursor \"hand.cur\"\nmov %0,1\nclick\nmousecursor off", "wait 10\nclick");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  // After `mousecursor off`, the platform holds no cursor image and the engine's custom-cursor
  // flag is cleared.
  EXPECT_TRUE(h.platform().cursor_image().empty());
  EXPECT_FALSE(h.engine().input.custom_cursor);
  EngineHarness kept;
  kept.RawFile("hand.cur", cur);
  ASSERT_EQ(RunGame(kept, "mousecursor \"hand.cur\"").outcome, EngineOutcome::kEnded);
  // Without `off`, the platform receives the file's bytes exactly as stored.
  EXPECT_EQ(kept.platform().cursor_image(), std::vector<uint8_t>(cur.begin(), cur.end()));
  EXPECT_TRUE(kept.engine().input.custom_cursor);

  // A cursor that lies only in an archive (LZSS-packed here) is read from it.
  EngineHarness archived;
  std::vector<uint8_t> raw(cur.begin(), cur.end());
  std::vector<uint8_t> kva;
  std::string error;
  // One LZSS-packed entry under a backslash path. The script names it with a slash, and `kva` in
  // the define section makes the archive searched.
  ASSERT_TRUE(BuildKva({{"cur\\hand.cur", Compression::kLzss, LzssEncode(raw), static_cast<uint32_t>(raw.size())}}, 0,
                       kva, error))
      << error;
  archived.RawFile("arc.kva", std::string(kva.begin(), kva.end()));
  archived.Script("*define\nkva\ngame\n*start\nmousecursor \"cur/hand.cur\"\nend\n");
  RunResult ra = archived.Run();
  ASSERT_EQ(ra.outcome, EngineOutcome::kEnded) << Utf8(ra.message);
  // The platform receives the unpacked bytes, equal to the original.
  EXPECT_EQ(archived.platform().cursor_image(), raw);

  EXPECT_EQ(Utf8(RunScript("*define\ngame\n*start\nmousecursor \"none.cur\"\nend\n").message),
            u8"カーソルファイルが見つかりません。");
  EXPECT_EQ(Utf8(RunScript("*define\ngame\n*start\nmousecursor arrow\nend\n").message),
            u8"mousecursorのパラメータは、offかファイル名です。");
}

}  // namespace
}  // namespace kv::testing

namespace kv::testing {
namespace {

TEST(WaitReset, RestartClearsModesAutomaticClicksAndCursorSettings) {
  EngineHarness h;
  h.RawFile("dot.bmp", Bmp24(3, 3, [](int, int) { return 0xFFFFFFu; }));
  h.Script(
      "*define\ngame\n*start\nif %300==1 goto *again\nmov %300,1\n"
      "autoclick 5000\nabssetcursor 0,\":c;dot.bmp\",3,4\n"
      u8"いち@\nend\n"
      "*again\nend\n");
  // Auto mode is switched on, then the other menu item is chosen and its question answered yes,
  // which restarts the game.
  h.Input("menu 40019\nmenu 40028\nanswer yes\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << r.where << Utf8(r.message);
  Engine& e = h.engine();
  // After the restart, the check on %300 sends the run to *again, so %300 ends at 1 and the `@`
  // line is not reached a second time.
  EXPECT_EQ(e.vars.num[300], 1);
  EXPECT_FALSE(e.input.autoclick);
  EXPECT_FALSE(e.input.auto_mode);
  const WaitCursor& c = e.waits.cursors[0];
  // The cursor in slot 0 is back to pen-relative, with zero offsets and its default description.
  EXPECT_TRUE(c.relative);
  EXPECT_EQ(c.offset_x, 0);
  EXPECT_EQ(c.offset_y, 0);
  EXPECT_EQ(c.image.name, ":l/3,160,2;cursor0.bmp");
  // The reset request ended the automatic-click wait long before its 5000 ms.
  EXPECT_LT(e.platform.NowMs(), 2000u);
}

}  // namespace
}  // namespace kv::testing

namespace kv::testing {
namespace {

TEST(RightClick, EscapeHeldWhenInputEndsStallsOrIsLetGoByTheAutoPlayer) {
  EngineHarness h;
  // Escape still held when the input ends leaves the `@` wait pending, which is reported as a
  // stall.
  RunResult r = RunGame(h, u8"いち@", "wait 10\nkeydown escape");
  EXPECT_EQ(r.outcome, EngineOutcome::kStalled);
  HeadlessOptions options;
  options.auto_answer = true;
  EngineHarness a(options);
  // With auto_answer set, the same held Escape does not stop the run: the wait ends and `mov %0,1`
  // runs.
  RunResult ra = RunGame(a, u8"いち@\nmov %0,1", "wait 10\nkeydown escape");
  EXPECT_EQ(ra.outcome, EngineOutcome::kEnded) << ra.where;
  EXPECT_EQ(Num(a, 0), 1);
}

}  // namespace
}  // namespace kv::testing
