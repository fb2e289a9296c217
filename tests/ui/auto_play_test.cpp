// Unattended play (--auto): the choice rules at selections, button waits and Yes/No prompts,
// text typed into input dialogs, and the text field worked by scripted keys and characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "support/engine_fixture.h"
#include "support/game_run.h"
#include "support/picture_bytes.h"

namespace kv::testing {
namespace {

// All these tests answer prompts without input. The seed matters only to ChoicePolicy::kRandom.
HeadlessOptions Auto(ChoicePolicy policy, uint64_t seed = 0) {
  HeadlessOptions o;
  o.auto_answer = true;
  o.choices = policy;
  o.choice_seed = seed;
  return o;
}

// "index/policy" of each event of that name, in order.
std::vector<std::string> Picks(EngineHarness& h, const std::string& event, const std::string& field) {
  std::vector<std::string> out;
  for (int i = 0; i < h.EventCount(event); ++i) {
    // Each element is the chosen field followed by the policy, e.g. "2/cycle" for the third option
    // taken in turn.
    out.push_back(h.EventField(event, field, i) + "/" + h.EventField(event, "policy", i));
  }
  return out;
}
std::vector<std::string> Picks(GameRun& g, const std::string& event, const std::string& field) {
  // Forwards to the harness held by the GameRun.
  return Picks(g.h, event, field);
}

// Four passes go through the same three-way select, each branch falling through to `inc %0`. After
// that comes one two-way select at another position, so five selections are made in all.
constexpr const char* kSelectionLoop =
    "mov %0,0\n*loop\nselect \"a\",*a,\"b\",*b,\"c\",*c\n*a\n*b\n*c\ninc %0\nif %0<4 goto *loop\n"
    "select \"x\",*x,\"y\",*x\n*x";

TEST(AutoChoices, SelectionsTakeTheFirstOrEachInTurn) {
  GameRun first(kSelectionLoop, "", Auto(ChoicePolicy::kFirst));
  ASSERT_EQ(first.result.outcome, EngineOutcome::kEnded) << first.result.where;
  EXPECT_EQ(Picks(first, "selected", "index"),
            (std::vector<std::string>{"0/first", "0/first", "0/first", "0/first", "0/first"}));
  // Each selection (script position and options) keeps its own turn.
  GameRun cycle(kSelectionLoop, "", Auto(ChoicePolicy::kCycle));
  ASSERT_EQ(cycle.result.outcome, EngineOutcome::kEnded) << cycle.result.where;
  // The three-way select at one position goes 0, 1, 2 and then wraps to 0 on the fourth pass. The
  // two-way select starts its own turn at 0.
  EXPECT_EQ(Picks(cycle, "selected", "index"),
            (std::vector<std::string>{"0/cycle", "1/cycle", "2/cycle", "0/cycle", "0/cycle"}));
}

TEST(AutoChoices, RandomChoicesFollowTheSeed) {
  const std::string body = "mov %0,0\n*loop\nselect \"a\",*a,\"b\",*a,\"c\",*a\n*a\ninc %0\nif %0<12 goto *loop";
  // Two runs with the same seed 7 must pick identically.
  GameRun one(body, "", Auto(ChoicePolicy::kRandom, 7));
  GameRun again(body, "", Auto(ChoicePolicy::kRandom, 7));
  ASSERT_EQ(one.result.outcome, EngineOutcome::kEnded) << one.result.where;
  const std::vector<std::string> picks = Picks(one, "selected", "index");
  ASSERT_EQ(picks.size(), 12u);
  EXPECT_EQ(picks, Picks(again, "selected", "index"));
  // Not all twelve picks may be equal, so a generator stuck on one value fails.
  EXPECT_NE(std::count(picks.begin(), picks.end(), picks[0]), 12);
  for (const std::string& p : picks) EXPECT_TRUE(p == "0/random" || p == "1/random" || p == "2/random") << p;
}

TEST(AutoChoices, ButtonWaitsClickTheButtonsInTurn) {
  // Buttons are defined in the order 3, 1, 2 at x = 90, 10 and 50. The expected order 1, 2, 3
  // follows both the button numbers and the left-to-right order, not the order of definition.
  const std::string body =
      "bg #000000,1\nmov %0,0\n*loop\nbtndef \"pic.bmp\"\nbtn 3,90,10,20,20,0,0\nbtn 1,10,10,20,20,0,0\n"
      "btn 2,50,10,20,20,0,0\nbtnwait %1\ninc %0\nif %0<4 goto *loop";
  // The harness is returned in a unique_ptr so its events can be read after the run. EXPECT is
  // used inside the lambda because ASSERT cannot be used in a lambda that returns a value.
  auto run = [&](ChoicePolicy policy) {
    auto h = std::make_unique<EngineHarness>(Auto(policy));
    // The buttons are cut from this 120×40 grey picture.
    h->RawFile("pic.bmp", Bmp24(120, 40, [](int, int) { return 0x808080u; }));
    h->Script("*define\ngame\n*start\n" + body + "\nend\n");
    const RunResult r = h->Run();
    EXPECT_EQ(r.outcome, EngineOutcome::kEnded) << r.where << Utf8(r.message);
    return h;
  };
  auto first = run(ChoicePolicy::kFirst);
  EXPECT_EQ(Picks(*first, "button", "result"), (std::vector<std::string>{"1/first", "1/first", "1/first", "1/first"}));
  auto cycle = run(ChoicePolicy::kCycle);
  EXPECT_EQ(Picks(*cycle, "button", "result"), (std::vector<std::string>{"1/cycle", "2/cycle", "3/cycle", "1/cycle"}));
}

// A reset asked from the script: taking Yes every time would restart the game for ever.
TEST(AutoChoices, YesNoPromptsAnswerInTurn) {
  // Two prompts are seen: index 0 restarts the script once, and index 1 lets it go on. `%0` equal
  // to 1 proves the line after the reset ran.
  GameRun g(u8"あ\nsystemcall reset\nmov %0,1", "", Auto(ChoicePolicy::kCycle));
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << g.result.where;
  EXPECT_EQ(g.Num(0), 1);
  EXPECT_EQ(Picks(g, "selected", "index"), (std::vector<std::string>{"0/cycle", "1/cycle"}));
}

TEST(AutoText, InputDialogsGetTheInitialTextOrTheAutoText) {
  struct Case {
    const char* command;
    const char* auto_text;  // nullptr: the default
    const char* result;     // $0, or %0 for inputnum
  };
  // These cases show the rules in order. inputstr with no auto text gets "Player". The auto text
  // replaces that default. A non-empty initial text of `input` wins over the auto text. An empty
  // initial text falls back to the default. For inputnum, a non-numeric auto text stores 0 over
  // the earlier 5.
  const Case cases[] = {
      {u8"inputstr $0,\"名前は？\",10,0", nullptr, "Player"},
      {u8"inputstr $0,\"名前は？\",10,0", u8"ケン", u8"ケン"},
      {u8"input $0,\"名前は？\",\"太郎\",10,0", u8"ケン", u8"太郎"},
      {u8"input $0,\"名前は？\",\"\",10,0", nullptr, "Player"},
      {u8"mov %0,5\ninputnum %0,\"数は？\"", u8"ケン", "0"},
  };
  for (const Case& c : cases) {
    HeadlessOptions o = Auto(ChoicePolicy::kFirst);
    if (c.auto_text != nullptr) o.auto_text = c.auto_text;
    GameRun g(c.command, "", o);
    ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << c.command << ": " << g.result.where;
    // inputnum is the only command here that writes `%0`, so the case is told apart by its command
    // text.
    const bool number = std::string(c.command).find("inputnum") != std::string::npos;
    EXPECT_EQ(number ? std::to_string(g.Num(0)) : g.Str(0), c.result) << c.command;
  }
  // Without --auto the dialog still waits for an answer.
  GameRun waiting(u8"inputstr $0,\"名前は？\",10,0");
  // With no options, nothing answers the dialog, so the run stalls instead of ending.
  EXPECT_EQ(waiting.result.outcome, EngineOutcome::kStalled);
}

TEST(HeadlessTextField, TakesTypedCharactersBackspaceAndTheEndingKey) {
  struct Case {
    const char* input;
    const char* text;
    int ret;
  };
  // First case: the field starts as 前, A and B are typed, backspace removes B, あ is added, and
  // Enter ends it with 0. Second case: two backspaces remove い and then 前, z is typed, and Tab
  // ends it with 1.
  const Case cases[] = {
      {"wait 10\nchar A\nchar B\nkey backspace\nchar あ\nkey enter\n", u8"前Aあ", 0},
      {"char い\nkey backspace\nkey backspace\nchar z\nkey tab\n", "z", 1},
      {"char x\nkey escape\nchar y\nkey enter\n", "y", 0},  // Escape empties a field with text
  };
  for (const Case& c : cases) {
    GameRun g(u8"mov $0,\"前\"\ntextfield $0,10,10,200,30,8,16,0\nmov %0,1", c.input);
    ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << c.input << g.result.where;
    EXPECT_EQ(g.Str(0), c.text) << c.input;
    EXPECT_EQ(g.h.engine().ret.number, c.ret) << c.input;
    // `%0` becomes 1 only when the script runs past the text field, so every ending key must give
    // control back.
    EXPECT_EQ(g.Num(0), 1);
  }
}

TEST(HeadlessTextField, AStallNamesTheTextFieldAndItsLine) {
  // The input runs out after one character, with no ending key.
  GameRun g(u8"mov $0,\"前\"\ntextfield $0,10,10,200,30,8,16,0", "char a\n");
  ASSERT_EQ(g.result.outcome, EngineOutcome::kStalled);
  EXPECT_EQ(g.result.where, "text field at 0.txt line:6");
}

}  // namespace
}  // namespace kv::testing
