// The headless input file and the backend's delivery of it.
#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"

namespace kv {
namespace {

// Collects only the events PollEvent yields now. Anything held back by a wait stays queued.
std::vector<InputEvent> Drain(HeadlessPlatform& p) {
  std::vector<InputEvent> out;
  InputEvent ev;
  while (p.PollEvent(ev)) out.push_back(ev);
  return out;
}

TEST(InputScript, EachLineBecomesTheMessagesAWindowWouldReceive) {
  std::vector<ScriptedInput> events;
  std::vector<std::string> answers;
  std::string error;
  // Comment and blank lines make no events, and answer lines go into answers, not events.
  ASSERT_TRUE(
      ParseInputScript("# comment\n\nclick 10 20\nrclick\nkey enter\nkey F5\nkey q\nwheel -2\nchar n\n"
                       "menu 40019\nclose\nanswer yes\nanswer Cancel\n",
                       events, answers, error))
      << error;
  HeadlessPlatform p;
  p.AddInput(events, answers);
  auto got = Drain(p);
  // The count is click 3 (move, down, up) + rclick 2 + key enter 3 + key F5 2 + key q 3 + wheel 1
  // + char 1 + menu 1 + close 1 = 17.
  ASSERT_EQ(got.size(), 17u);
  EXPECT_EQ(got[0].type, InputEventType::kMouseMove);
  EXPECT_EQ(got[2].type, InputEventType::kMouseUp);
  EXPECT_EQ(got[2].x, 10);
  EXPECT_EQ(got[2].y, 20);
  // A right click without a position lands where the mouse is.
  EXPECT_EQ(got[4].button, MouseButton::kRight);
  EXPECT_EQ(got[4].x, 10);
  EXPECT_EQ(got[5].type, InputEventType::kKeyDown);
  EXPECT_EQ(got[5].key, vk::kReturn);
  EXPECT_EQ(got[6].type, InputEventType::kChar);
  EXPECT_EQ(got[6].ch, '\r');
  // The key-up at index 9 follows directly, so F5 gives two events rather than three.
  EXPECT_EQ(got[8].key, vk::kF1 + 4);  // F5 types no character
  EXPECT_EQ(got[9].type, InputEventType::kKeyUp);
  EXPECT_EQ(got[10].key, 'Q');
  EXPECT_EQ(got[11].ch, 'q');
  // Each wheel notch is 120 units, so -2 becomes -240.
  EXPECT_EQ(got[13].wheel_delta, -240);
  EXPECT_EQ(got[14].ch, 'n');
  EXPECT_EQ(got[15].command, 40019);
  EXPECT_EQ(got[16].type, InputEventType::kClose);
  EXPECT_EQ(answers, (std::vector<std::string>{"yes", "Cancel"}));
}

TEST(InputScript, BadLinesAreReportedWithTheirNumber) {
  const char* bad[] = {"click 10", "move x 3", "key hyperspace", "wait -5", "jump", "wheel", "menu abc"};
  for (const char* line : bad) {
    std::vector<ScriptedInput> events;
    std::vector<std::string> answers;
    std::string error;
    EXPECT_FALSE(ParseInputScript(std::string("click\n") + line + "\n", events, answers, error)) << line;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

TEST(InputScript, WaitHoldsLaterEventsUntilVirtualTimeHasPassed) {
  std::vector<ScriptedInput> events;
  std::vector<std::string> answers;
  std::string error;
  ASSERT_TRUE(ParseInputScript("wait 100\nclose\n", events, answers, error));
  HeadlessPlatform p;
  p.AddInput(events, answers);
  InputEvent ev;
  EXPECT_FALSE(p.PollEvent(ev));
  p.SleepMs(99);
  EXPECT_FALSE(p.PollEvent(ev));
  // The player is kept waiting while scripted input remains due, even if it is not yet
  // deliverable.
  EXPECT_EQ(p.OnPlayerWait(PlayerWaitKind::kClick), WaitVerdict::kKeepWaiting);  // input is still due
  p.SleepMs(1);
  ASSERT_TRUE(p.PollEvent(ev));
  EXPECT_EQ(ev.type, InputEventType::kClose);
  // With every scripted event taken, the wait is reported as a stall.
  EXPECT_EQ(p.OnPlayerWait(PlayerWaitKind::kClick), WaitVerdict::kStall);
}

TEST(InputScript, MessageBoxesTakeAnswersInOrderAndAutoTakesTheFirstButton) {
  HeadlessPlatform p;
  p.AddInput({}, {"no", "ok"});
  EXPECT_EQ(p.ShowMessageBox("t", "x", MessageBoxButtons::kYesNo, MessageBoxIcon::kQuestion), MessageBoxAnswer::kNo);
  EXPECT_EQ(p.ShowMessageBox("t", "x", MessageBoxButtons::kOkCancel, MessageBoxIcon::kNone), MessageBoxAnswer::kOk);
  // An OK-only box needs no answer: it returns kOk even with no answers left.
  EXPECT_EQ(p.ShowMessageBox("t", "x", MessageBoxButtons::kOk, MessageBoxIcon::kNone), MessageBoxAnswer::kOk);
  // A box that needs a choice, asked after the answers run out, throws InputExhausted.
  EXPECT_THROW(p.ShowMessageBox("t", "x", MessageBoxButtons::kYesNo, MessageBoxIcon::kNone), InputExhausted);

  HeadlessOptions auto_options;
  auto_options.auto_answer = true;
  HeadlessPlatform a(auto_options);
  EXPECT_EQ(a.ShowMessageBox("t", "x", MessageBoxButtons::kYesNo, MessageBoxIcon::kNone), MessageBoxAnswer::kYes);
  // In auto mode a player wait queues a click, two events ending in the release, and keeps
  // waiting.
  EXPECT_EQ(a.OnPlayerWait(PlayerWaitKind::kClick), WaitVerdict::kKeepWaiting);
  auto clicks = Drain(a);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[1].type, InputEventType::kMouseUp);
}

TEST(InputScript, AnOkBoxTakesOnlyAnOkAnswerAndAnAnswerNamingNoButtonEndsTheRun) {
  // The drift this rule prevents: an OK box that left "ok" for the Yes/No box after it.
  HeadlessPlatform p;
  p.AddInput({}, {"ok", "no", "yes"});
  EXPECT_EQ(p.ShowMessageBox("t", "x", MessageBoxButtons::kOk, MessageBoxIcon::kNone), MessageBoxAnswer::kOk);
  EXPECT_EQ(p.ShowMessageBox("t", "x", MessageBoxButtons::kYesNo, MessageBoxIcon::kNone), MessageBoxAnswer::kNo);
  // An OK box leaves an answer that is not "ok" for whatever asks next.
  EXPECT_EQ(p.ShowMessageBox("t", "x", MessageBoxButtons::kOk, MessageBoxIcon::kNone), MessageBoxAnswer::kOk);
  EXPECT_EQ(p.ShowMessageBox("t", "x", MessageBoxButtons::kYesNo, MessageBoxIcon::kNone), MessageBoxAnswer::kYes);

  struct Case {
    MessageBoxButtons buttons;
    const char* answer;
    const char* expected_words;
  };
  for (const Case& c :
       {Case{MessageBoxButtons::kYesNo, "ok", "yes or no"}, Case{MessageBoxButtons::kOkCancel, "yes", "ok or cancel"},
        Case{MessageBoxButtons::kYesNo, "maybe", "yes or no"}}) {
    std::vector<ScriptedInput> events;
    std::vector<std::string> answers;
    std::vector<int> lines;
    std::string error;
    ASSERT_TRUE(ParseInputScript(std::string("click\nanswer ") + c.answer + "\n", events, answers, error, &lines));
    HeadlessPlatform q;
    q.AddInput(events, answers, lines);
    try {
      q.ShowMessageBox("Box", "x", c.buttons, MessageBoxIcon::kNone);
      ADD_FAILURE() << c.answer << " was taken";
    } catch (const ScriptedAnswerRejected& r) {
      // The reason must name the box's title, the input line with the answer's text, and the words
      // the box would accept.
      EXPECT_NE(r.reason.find("\"Box\""), std::string::npos) << r.reason;
      EXPECT_NE(r.reason.find("input line 2 \"" + std::string(c.answer) + "\""), std::string::npos) << r.reason;
      EXPECT_NE(r.reason.find(c.expected_words), std::string::npos) << r.reason;
    }
  }
}

TEST(Transcript, EventsAreJsonWithVirtualTimeAndUtf8Text) {
  ObservedEvent ev{"text", {{"text", std::string("\x82\xa0\"\\\n")}, {"n", int64_t{-3}}, {"b", true}}};
  // Text fields become UTF-8 with quotes, backslashes and newlines escaped. t is the time passed
  // in, and the fields keep their given order.
  EXPECT_EQ(EventToJson(ev, 1234),
            "{\"event\":\"text\",\"t\":1234,\"text\":\"\xe3\x81\x82\\\"\\\\\\n\",\"n\":-3,\"b\":true}");
}

TEST(HeadlessClock, LocalTimeMovesWithTheVirtualClockAcrossMonthEnds) {
  HeadlessOptions o;
  o.start_time = {2024, 2, 28, 23, 59, 30};
  HeadlessPlatform p(o);
  // 30 seconds reach midnight, and 86,400,000 ms add one whole day, so the clock crosses a month
  // end.
  p.SleepMs(30'000 + 86'400'000);
  LocalDateTime t = p.LocalTime();
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.month, 3);  // 2024 is a leap year: Feb 29 comes first
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
}

}  // namespace
}  // namespace kv
