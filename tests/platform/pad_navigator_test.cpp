// The game controller: its buttons as mouse, wheel and keys, and the D-pad and stick moving the
// pointer between the choices and buttons the engine reported.
#include "platform/pad_navigator.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"
#include "support/picture_bytes.h"

namespace kv {
namespace {

struct Pad {
  PadNavigator nav;
  std::vector<InputEvent> out;
  std::optional<ObservedEvent> reached;
  // Presses and releases a button; returns the events it gave.
  std::vector<InputEvent> Tap(std::string_view name) {
    out.clear();
    reached.reset();
    EXPECT_TRUE(nav.Button(name, true, 7, 9, out, reached));
    EXPECT_TRUE(nav.Button(name, false, 7, 9, out, reached));
    return out;
  }
  std::vector<InputEvent> Axis(std::string_view name, int value) {
    out.clear();
    reached.reset();
    EXPECT_TRUE(nav.Axis(name, value, 7, 9, out, reached));
    return out;
  }
  // Where the last move put the pointer, "" when it did not move it.
  std::string Pointer() const {
    if (out.size() != 1 || out[0].type != InputEventType::kMouseMove) return "";
    return std::to_string(out[0].x) + "," + std::to_string(out[0].y);
  }
  int64_t Reached(const std::string& key) const {
    for (const EventField& f : reached->fields)
      if (f.key == key) return std::get<int64_t>(f.value);
    return -99;
  }
};

ObservedEvent ThreeChoices() {
  return {"select",
          {{"form", std::string("window")},
           {"options", EventStrings{"a", "b", "c"}},
           {"rects", EventNumberRows{{0, 0, 99, 19}, {0, 20, 99, 39}, {0, 40, 99, 59}}}}};
}

TEST(PadNavigator, ButtonsAreClicksWheelAndSkipping) {
  Pad pad;
  auto a = pad.Tap("a");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].type, InputEventType::kMouseDown);
  EXPECT_EQ(a[1].type, InputEventType::kMouseUp);
  EXPECT_EQ(a[0].button, MouseButton::kLeft);
  EXPECT_EQ(a[0].x, 7);
  for (const char* name : {"b", "start"}) {
    auto r = pad.Tap(name);
    ASSERT_EQ(r.size(), 2u) << name;
    EXPECT_EQ(r[0].button, MouseButton::kRight) << name;
  }
  EXPECT_EQ(pad.Tap("leftshoulder").at(0).wheel_delta, 120);
  EXPECT_EQ(pad.Tap("rightshoulder").at(0).wheel_delta, -120);
  EXPECT_TRUE(pad.Tap("x").empty());
  std::vector<InputEvent> ignored;
  std::optional<ObservedEvent> none;
  EXPECT_FALSE(pad.nav.Button("z", true, 0, 0, ignored, none));
  EXPECT_FALSE(pad.nav.Axis("wheel", 0, 0, 0, ignored, none));

  // Either trigger held is Ctrl held; it lets go when both are back.
  auto down = pad.Axis("lefttrigger", 30000);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].type, InputEventType::kKeyDown);
  EXPECT_EQ(down[0].key, vk::kControl);
  EXPECT_TRUE(pad.Axis("righttrigger", 30000).empty());
  EXPECT_TRUE(pad.Axis("lefttrigger", 0).empty());
  EXPECT_TRUE(pad.Axis("righttrigger", 12000).empty()) << "between the thresholds it stays held";
  auto up = pad.Axis("righttrigger", 100);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].type, InputEventType::kKeyUp);
}

TEST(PadNavigator, MovesBetweenChoicesAndSaysWhichItReached) {
  Pad pad;
  pad.nav.Observe(ThreeChoices());
  pad.Tap("dpdown");
  EXPECT_EQ(pad.Pointer(), "49,9");
  ASSERT_TRUE(pad.reached);
  EXPECT_EQ(pad.reached->name, "pad");
  EXPECT_EQ(pad.Reached("choice"), 0);
  pad.Tap("dpdown");
  EXPECT_EQ(pad.Pointer(), "49,29");
  EXPECT_EQ(std::get<std::string>(pad.reached->fields[2].value), "b");
  pad.Tap("dpdown");
  pad.Tap("dpdown");  // nothing further down: round to the first
  EXPECT_EQ(pad.Reached("choice"), 0);
  pad.Tap("dpup");  // nothing above: the last
  EXPECT_EQ(pad.Reached("choice"), 2);

  // The stick moves once per push, not again until it has come back.
  EXPECT_EQ(pad.Axis("lefty", -32768).size(), 1u);
  EXPECT_EQ(pad.Reached("choice"), 1);
  EXPECT_TRUE(pad.Axis("lefty", -20000).empty());
  EXPECT_TRUE(pad.Axis("lefty", -1000).empty());
  EXPECT_EQ(pad.Axis("lefty", 32767).size(), 1u);
  EXPECT_EQ(pad.Reached("choice"), 2);

  // Once chosen, the D-pad is the arrow keys again (the backlog, the engine's lists).
  pad.nav.Observe({"selected", {{"index", int64_t{2}}}});
  auto keys = pad.Tap("dpup");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].type, InputEventType::kKeyDown);
  EXPECT_EQ(keys[0].key, vk::kUp);
  EXPECT_FALSE(pad.reached);
}

TEST(PadNavigator, MovesAcrossAButtonScreenByWhereTheButtonsAre) {
  Pad pad;
  // A 2 x 2 grid; button 0 (not an answer) and a second area of button 4 are left out.
  pad.nav.Observe(
      {"buttons",
       {{"buttons", RawJson{"[{\"number\":1,\"rect\":[10,10,29,29]},{\"number\":2,\"rect\":[50,10,69,29]},"
                            "{\"number\":0,\"rect\":[0,0,5,5]},{\"number\":3,\"rect\":[10,50,29,69]},"
                            "{\"number\":4,\"rect\":[50,50,69,69]},{\"number\":4,\"rect\":[90,90,99,99]}]"}}}});
  pad.Tap("dpright");
  EXPECT_EQ(pad.Reached("button"), 1);
  pad.Tap("dpright");
  EXPECT_EQ(pad.Reached("button"), 2);
  EXPECT_EQ(pad.Pointer(), "59,19");
  pad.Tap("dpdown");
  EXPECT_EQ(pad.Reached("button"), 4);
  pad.Tap("dpleft");
  EXPECT_EQ(pad.Reached("button"), 3);
  pad.Tap("dpup");
  EXPECT_EQ(pad.Reached("button"), 1);
  pad.nav.Observe({"button", {{"result", int64_t{1}}}});
  pad.Tap("dpright");
  EXPECT_FALSE(pad.reached);
}

}  // namespace

namespace testing {
namespace {

// The headless "pad" lines play a game: a selection and a button screen reached by the D-pad
// and answered with A, a click wait passed with A.
TEST(PadInput, PlaysSelectionsButtonsAndWaits) {
  EngineHarness h;
  h.RawFile("pic.bmp", Bmp24(120, 40, [](int, int) { return 0x808080u; }));
  h.Script(
      "*define\ngame\n*start\ntextspeed 0\nselect \"one\",*one,\"two\",*two\n*one\nmov %0,1\ngoto *buttons\n*two\n"
      "mov %0,2\n*buttons\nbg #000000,1\nbtndef \"pic.bmp\"\nbtn 1,10,10,20,20,0,0\nbtn 2,50,10,20,20,0,0\n"
      "btnwait %1\nclick\nmov %2,7\nend\n");
  h.Input(
      "wait 100\npad dpdown\npad-axis lefty 32767\npad a\nwait 100\npad dpright\npad dpright\npad a\n"
      "wait 100\npad a\n");
  const RunResult result = h.Run();
  ASSERT_EQ(result.outcome, EngineOutcome::kEnded) << result.where;
  EXPECT_EQ(h.Num(0), 2);
  EXPECT_EQ(h.Num(1), 2);
  EXPECT_EQ(h.Num(2), 7);
  ASSERT_EQ(h.EventCount("pad"), 4);
  EXPECT_NE(h.EventJson("pad", 1).find("\"choice\":1,\"text\":\"two\""), std::string::npos) << h.EventJson("pad", 1);
  EXPECT_NE(h.EventJson("pad", 3).find("\"button\":2"), std::string::npos) << h.EventJson("pad", 3);
}

TEST(PadInput, BadLinesNameTheProblem) {
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"pad z", "unknown pad button"},
      {"pad", "expected a button"},
      {"pad-axis lefty", "expected AXIS VALUE"},
      {"pad-axis wheel 3", "unknown pad axis"},
      {"pad-axis lefty 40000", "from -32768 to 32767"},
  };
  for (const auto& c : cases) {
    std::vector<ScriptedInput> events;
    std::vector<std::string> answers;
    std::string error;
    EXPECT_FALSE(ParseInputScript(c.line, events, answers, error)) << c.line;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace testing
}  // namespace kv
