// The main window's side: menu commands and the menu bar's items and check marks, the close and
// reset confirmations, full-screen switching with the menu bar rule, keys and the accelerator.
#include <gtest/gtest.h>

#include <string>

#include "host/main_menu.h"
#include "input/message_pump.h"
#include "support/engine_fixture.h"

namespace kv::testing {
namespace {

// Runs a game that waits at one text line; `input` acts during the wait, then a click ends it.
RunResult RunWithInput(EngineHarness& h, const std::string& input, const std::string& define = "") {
  // The define text goes before "game" so define-only switches such as automode or getfunction
  // take effect, and textspeed 0 shows the line at once so the input acts on a finished page.
  h.Script("*define\n" + define + "game\n*start\ntextspeed 0\n" + u8"いち@\nend\n");
  // The added newline keeps an empty or unterminated input apart from the closing "wait 10" and
  // click, which end the one text wait.
  h.Input(input + "\nwait 10\nclick\n");
  return h.Run();
}

// The item of the menu bar with this command, searched through the pop-ups.
const MenuItem* FindItem(const std::vector<MenuItem>& items, int command) {
  // Searches depth first in menu order and returns the first match; only items with no children
  // can match, so a pop-up heading never stands for a command.
  for (const MenuItem& m : items) {
    if (m.children.empty() && m.command == command) return &m;
    if (const MenuItem* inner = FindItem(m.children, command)) return inner;
  }
  return nullptr;
}

// A missing item fails the test here and counts as unchecked, so callers never dereference a null
// item.
bool Checked(EngineHarness& h, int command) {
  const MenuItem* item = FindItem(h.platform().menu_bar(), command);
  EXPECT_NE(item, nullptr) << command;
  return item != nullptr && item->checked;
}

TEST(MenuBar, HasEveryItemWithItsTextAndInitialChecks) {
  EngineHarness h;
  // automode is given so that the auto-mode items, which the game otherwise removes, are there to
  // check.
  ASSERT_EQ(RunWithInput(h, "", "automode\n").outcome, EngineOutcome::kEnded);
  const auto& bar = h.platform().menu_bar();
  std::vector<std::string> tops;
  // The bar stores its labels in Shift-JIS; they are converted to UTF-8 to compare with the
  // literals.
  for (const MenuItem& m : bar) tops.push_back(Utf8(m.text_sjis));
  EXPECT_EQ(tops, (std::vector<std::string>{u8"画面", u8"フォント", u8"表示形式", u8"文字速度", u8"ボリューム",
                                            u8"選択肢まで進む", u8"オートモード", u8"CD-DA", u8"セーブ", u8"ロード",
                                            u8"バージョン情報", u8"終了"}));
  struct Item {
    int command;
    const char* text;
    bool checked;
  };
  // 40004 and 40008 share the label "デフォルト" but sit in different pop-ups and are told apart only
  // by command number.
  const Item items[] = {
      {40002, u8"フルスクリーン", false},
      {40003, u8"ウィンドウ", true},
      {40004, u8"デフォルト", true},
      {40008, u8"デフォルト", true},
      {40007, u8"一ページごと", false},
      {40014, u8"低速", false},
      {40015, u8"普通", true},
      {40016, u8"高速", false},
      {40017, u8"オン", true},
      {40018, u8"オフ", false},
      {40024, u8"ボリューム", false},
      {40006, u8"選択肢まで進む", false},
      {40019, u8"オートモード", false},
      {40020, u8"演奏ドライブ選択", false},
      {40021, u8"オン", true},
      {40022, u8"オフ", false},
      {40005, u8"バージョン情報", false},
      {40001, u8"終了", false},
  };
  for (const Item& i : items) {
    const MenuItem* m = FindItem(bar, i.command);
    // ASSERT stops at the first missing command, because the next lines would dereference it.
    ASSERT_NE(m, nullptr) << i.command;
    EXPECT_EQ(Utf8(m->text_sjis), i.text) << i.command;
    EXPECT_EQ(m->checked, i.checked) << i.command;
  }
}

TEST(MenuBar, GameRemovesTheAutoModeItemsUnlessAutomodeWasGiven) {
  EngineHarness h;
  ASSERT_EQ(RunWithInput(h, "").outcome, EngineOutcome::kEnded);
  // Both 40019 and 40024 go when automode is absent, while neighbouring items such as 40017 stay.
  EXPECT_EQ(FindItem(h.platform().menu_bar(), 40019), nullptr);
  EXPECT_EQ(FindItem(h.platform().menu_bar(), 40024), nullptr);
  EXPECT_NE(FindItem(h.platform().menu_bar(), 40017), nullptr);
}

TEST(MenuCommands, SwitchStateAndMoveTheCheckMarks) {
  EngineHarness h;
  // Each command moves its group's check mark from the default to itself: 40007 page mode, 40016
  // high speed, 40018 sound off, 40022 CD off; 40026 is expected to leave read_skip off.
  ASSERT_EQ(RunWithInput(h, "menu 40007\nmenu 40016\nmenu 40018\nmenu 40022\nmenu 40026").outcome,
            EngineOutcome::kEnded);
  Engine& e = h.engine();
  EXPECT_TRUE(e.text.click_page_mode);
  EXPECT_EQ(e.text.menu_speed_index, 2);
  EXPECT_FALSE(e.host.sound_on);
  EXPECT_FALSE(e.host.cd_on);
  EXPECT_FALSE(e.host.read_skip);
  EXPECT_TRUE(Checked(h, 40007));
  EXPECT_FALSE(Checked(h, 40008));
  EXPECT_TRUE(Checked(h, 40016));
  EXPECT_FALSE(Checked(h, 40015));
  EXPECT_TRUE(Checked(h, 40018));
  EXPECT_FALSE(Checked(h, 40017));
  EXPECT_TRUE(Checked(h, 40022));

  EngineHarness back;
  // Choosing each group's other item puts state and checks back; 40014 gives speed index 0,
  // against 2 for 40016.
  ASSERT_EQ(
      RunWithInput(back, "menu 40007\nmenu 40008\nmenu 40014\nmenu 40018\nmenu 40017\nmenu 40022\nmenu 40021").outcome,
      EngineOutcome::kEnded);
  EXPECT_FALSE(back.engine().text.click_page_mode);
  EXPECT_EQ(back.engine().text.menu_speed_index, 0);
  EXPECT_TRUE(back.engine().host.sound_on);
  EXPECT_TRUE(back.engine().host.cd_on);
  EXPECT_TRUE(Checked(back, 40014));
}

TEST(MenuCommands, TheTranscriptRecordsChosenAndPostedCommands) {
  EngineHarness h;
  ASSERT_EQ(RunWithInput(h, "menu 40016", "autoclick 0\n").outcome, EngineOutcome::kEnded);
  // autoclick in the define block posts 40008 before the player's 40016 is chosen, and both are
  // logged in that order.
  EXPECT_EQ(h.EventField("menu", "command", 0), "40008");  // posted by autoclick
  EXPECT_EQ(h.EventField("menu", "command", 1), "40016");
  EXPECT_EQ(h.EventField("menu", "command", 2), "<none>");
}

TEST(MenuCommands, FontItemsSetTheDefaultFont) {
  EngineHarness h;
  h.Script(
      "*define\ngame\n*start\ntextspeed 0\n"
      u8"いち@\nend\n");
  h.Input("menu 0\nwait 10\nclick\n");
  // The font list normally comes from the system's fonts; give it two here before the run.
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded);
  // No fonts listed: the item number names nothing and the default item stays checked.
  EXPECT_EQ(h.engine().host.font_item, menu::kDefaultFont);

  // ReaderHarness calls the menu handler directly with no game running, so a font list can be set
  // first; font commands number the listed fonts from 0, so command 1 picks the second name.
  ReaderHarness b;
  b.engine.host.font_names = {Sjis(u8"ＭＳ 明朝"), Sjis(u8"IPAゴシック")};
  HandleMenuCommand(b.engine, 1);
  EXPECT_EQ(Utf8(b.engine.text.default_font_name), u8"IPAゴシック");
  const MenuItem* chosen = FindItem(b.platform.menu_bar(), 1);
  ASSERT_NE(chosen, nullptr);
  EXPECT_TRUE(chosen->checked);
  EXPECT_FALSE(FindItem(b.platform.menu_bar(), 40004)->checked);
  // kDefaultFont takes start_font_name, set here to a third name to show it is not the first
  // listed font.
  b.engine.text.start_font_name = Sjis(u8"ＭＳ ゴシック");
  HandleMenuCommand(b.engine, menu::kDefaultFont);
  EXPECT_EQ(Utf8(b.engine.text.default_font_name), u8"ＭＳ ゴシック");
  EXPECT_FALSE(FindItem(b.platform.menu_bar(), 1)->checked);
}

TEST(MenuCommands, VersionBox) {
  EngineHarness h;
  ASSERT_EQ(RunWithInput(h, "menu 40005").outcome, EngineOutcome::kEnded);
  EXPECT_EQ(h.EventField("messagebox", "title"), u8"バージョン情報");
  EXPECT_EQ(h.EventField("messagebox", "text"), "Kestrovan Version 2.67\nKestrovan engine");
}

TEST(Confirmations, CloseAndResetAnsweredYesAndNo) {
  struct Case {
    const char* input;
    EngineOutcome outcome;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"menu 40001\nanswer no\nwait 10\nclick", EngineOutcome::kEnded, {u8"いち@", u8"に@"}},
      {"menu 40001\nanswer yes", EngineOutcome::kEnded, {u8"いち@"}},
      {"menu 40028\nanswer no\nwait 10\nclick", EngineOutcome::kEnded, {u8"いち@", u8"に@"}},
      {"menu 40028\nanswer yes\nwait 10\nclick\nwait 10\nclick",
       EngineOutcome::kEnded,
       {u8"いち@", u8"いち@", u8"に@"}},
  };
  for (const Case& c : cases) {
    EngineHarness h;
    h.Script(
        "*define\ngame\n*start\ntextspeed 0\n"
        u8"いち@\nに@\nend\n");
    h.Input(std::string(c.input) + "\nwait 10\nclick\n");
    RunResult r = h.Run();
    EXPECT_EQ(r.outcome, c.outcome) << c.input;
    EXPECT_EQ(h.Texts(), c.texts) << c.input;
    // Cases with command 40001 are close confirmations; the rest are resets.
    const bool close = std::string(c.input).find("40001") != std::string::npos;
    EXPECT_EQ(h.EventField("messagebox", "title"), close ? u8"終了確認" : u8"リセット確認") << c.input;
    EXPECT_EQ(h.EventField("messagebox", "text"), close ? u8"終了しますか？" : u8"リセットしますか？") << c.input;
    // After a reset or a refused close the window timer must still run; a confirmed close is
    // exempt.
    EXPECT_TRUE(h.engine().host.timer_running || close) << c.input;
  }
}

TEST(FullScreen, MenuItemsAltEnterAndIsfull) {
  EngineHarness h;
  h.Script(
      "*define\ngame\n*start\ntextspeed 0\n"
      u8"いち@\nisfull %0\nに@\nisfull %1\nend\n");
  // The first click ends the first line so isfull reads the full-screen state; Alt+Enter then
  // toggles back before the second line.
  h.Input("menu 40002\nwait 10\nclick\nwait 10\nkeydown alt\nkey enter\nkeyup alt\nwait 10\nclick\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << r.where;
  EXPECT_EQ(h.engine().vars.num[0], 1);
  // Alt+Enter went back to a window, and the Enter it came with did not click.
  EXPECT_EQ(h.engine().vars.num[1], 0);
  EXPECT_FALSE(h.platform().full_screen());
  EXPECT_TRUE(Checked(h, 40003));
  EXPECT_FALSE(Checked(h, 40002));
}

TEST(FullScreen, MenuBarComesDownNearTheTopAndWithAlt) {
  EngineHarness h;
  // Moving the mouse well below the top while full screen takes the menu bar away.
  ASSERT_EQ(RunWithInput(h, "menu 40002\nmove 100 300").outcome, EngineOutcome::kEnded);
  EXPECT_TRUE(h.engine().host.fullscreen);
  EXPECT_FALSE(h.platform().menu_bar_attached());
  EXPECT_TRUE(h.engine().host.menu_hidden);

  struct Case {
    const char* input;
    bool attached;
  };
  const Case cases[] = {
      {"move 100 19", true}, {"move 100 20", false}, {"move 5 5\nmove 5 400", false},
      {"key alt", true},     {"key f10", true},      {"key ctrl", false},
  };
  for (const Case& c : cases) {
    EngineHarness g;
    ASSERT_EQ(RunWithInput(g, std::string("menu 40002\nmove 100 300\n") + c.input).outcome, EngineOutcome::kEnded);
    EXPECT_EQ(g.platform().menu_bar_attached(), c.attached) << c.input;
  }
  // With getfunction, F10 belongs to the button waits and leaves the bar alone.
  EngineHarness f;
  ASSERT_EQ(RunWithInput(f, "menu 40002\nmove 100 300\nkey f10", "getfunction\n").outcome, EngineOutcome::kEnded);
  EXPECT_FALSE(f.platform().menu_bar_attached());
}

TEST(FullScreen, RefusedDisplayModeLeavesWindowAndChecks) {
  HeadlessOptions options;
  // The platform refuses the display change, so the engine must stay windowed, keep the window
  // checks and clear its switching flag.
  options.refuse_full_screen = true;
  EngineHarness h(options);
  ASSERT_EQ(RunWithInput(h, "menu 40002").outcome, EngineOutcome::kEnded);
  EXPECT_FALSE(h.engine().host.fullscreen);
  EXPECT_TRUE(h.platform().menu_bar_attached());
  EXPECT_TRUE(Checked(h, 40003));
  EXPECT_FALSE(Checked(h, 40002));
  EXPECT_FALSE(h.engine().host.switching_display);
}

TEST(WindowInput, ClicksAndCharactersSetTheFlags) {
  ReaderHarness b;
  Engine& e = b.engine;
  InputEvent up;
  up.type = InputEventType::kMouseUp;
  up.x = 12, up.y = 34;
  e.input.skip_mode = true;
  // With skip mode on, the first release only ends skip mode; the second counts as a click, clears
  // voice_click_stop and records the point.
  HandleInputEvent(e, up);
  EXPECT_FALSE(e.input.skip_mode);
  EXPECT_FALSE(e.input.left_click);  // the first release only ended skip mode
  e.input.voice_click_stop = true;
  HandleInputEvent(e, up);
  EXPECT_TRUE(e.input.left_click);
  EXPECT_FALSE(e.input.voice_click_stop);
  EXPECT_EQ(e.input.click_x, 12);
  EXPECT_EQ(e.input.click_y, 34);
  InputEvent wheel;
  wheel.type = InputEventType::kWheel;
  wheel.wheel_delta = -240;
  // A wheel event leaves its delta in last_param and its event type in last_message.
  HandleInputEvent(e, wheel);
  EXPECT_EQ(e.input.last_param, -240);
  EXPECT_EQ(e.input.last_message, static_cast<int>(InputEventType::kWheel));
  InputEvent ch;
  ch.type = InputEventType::kChar;
  ch.ch = 'n';
  // The character queues a menu command rather than acting at once; RunMenuCommands applies it,
  // turning skip mode on and leaving the character in last_param.
  HandleInputEvent(e, ch);
  EXPECT_FALSE(e.input.skip_mode) << "the key's menu command waits for the pump's caller";
  RunMenuCommands(e);
  EXPECT_TRUE(e.input.skip_mode);
  EXPECT_EQ(e.input.last_param, 'n');
}

}  // namespace
}  // namespace kv::testing
