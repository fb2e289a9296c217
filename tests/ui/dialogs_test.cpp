// Dialogs answered headless (input, inputstr, inputnum, the settings dialogs from the menu),
// the in-window text field, the script's own menu bar, the font menu and getwindowsize.
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include "sound/media_state.h"
#include "support/engine_fixture.h"
#include "ui/dialog_state.h"

namespace kv::testing {
namespace {

RunResult RunGame(EngineHarness& h, const std::string& define, const std::string& game) {
  // The define text goes before `game`, and the game text goes after `*start`, followed by `end`.
  h.Script("*define\n" + define + "\ngame\n*start\n" + game + "\nend\n");
  return h.Run();
}

// Converts to UTF-8 so the result can be compared with u8 literals.
std::string Str(EngineHarness& h, int n) { return Utf8(h.engine().vars.str[static_cast<size_t>(n)]); }

// The message boxes shown, in order (UTF-8 texts).
std::vector<std::string> Boxes(EngineHarness& h) {
  std::vector<std::string> out;
  for (int i = 0;; ++i) {
    const std::string text = h.EventField("messagebox", "text", i);
    if (text == "<none>") return out;
    out.push_back(text);
  }
}

TEST(InputDialog, AnswersAreCheckedAndTheDialogStaysOpenUntilOneFits) {
  struct Case {
    const char* command;
    const char* answers;
    const char* result;
    std::vector<std::string> boxes;
  };
  // Each answer that breaks a rule shows one message box. The dialog then takes the next queued
  // answer until one fits, and the boxes are listed in order.
  const Case cases[] = {
      {u8"input $0,\"名前は？\",\"太郎\",10,0", "answer 花子\n", u8"花子", {}},
      {u8"input $0,\"名前は？\",\"太郎\",10,0", "answer cancel\n", u8"太郎", {}},  // Escape returns the initial text
      // Escape does nothing without an initial text; the next answer is taken.
      {"inputstr $0,\"m\",8,0", "answer cancel\nanswer abc\n", "abc", {}},
      {"inputstr $0,\"m\",4,0", "answer abcdef\nanswer abcd\n", "abcd", {u8"文字列が長すぎます。"}},
      {"inputstr $0,\"m\",4,0", "answer \nanswer x\n", "x", {u8"文字列を入力してください。"}},
      // Double-byte only: a single-byte character at an even position is refused.
      {"inputstr $0,\"m\",10,1", u8"answer あa\nanswer あい\n", u8"あい", {u8"全て全角文字で入力してください。"}},
      // The limit counts bytes: three double-byte characters do not fit in five.
      {"inputstr $0,\"m\",5,0", u8"answer あいう\nanswer あい\n", u8"あい", {u8"文字列が長すぎます。"}},
  };
  for (const Case& c : cases) {
    // Each case runs in a fresh harness, and its command labels any failure.
    SCOPED_TRACE(c.command);
    EngineHarness h;
    h.Input(c.answers);
    const RunResult r = RunGame(h, "", c.command);
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message) << r.where;
    EXPECT_EQ(Str(h, 0), c.result);
    EXPECT_EQ(Boxes(h), c.boxes);
  }
}

TEST(InputDialog, NumbersTakeOneLeadingMinusAndDigitsOnly) {
  EngineHarness h;
  // 1-2 is refused because its minus is not leading, and 12a because of the letter. -12 is
  // accepted, so two boxes are shown.
  h.Input("answer 1-2\nanswer 12a\nanswer -12\n");
  const RunResult r = RunGame(h, "", u8"inputnum %0,\"数は？\"");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_EQ(h.engine().vars.num[0], -12);
  EXPECT_EQ(Boxes(h), (std::vector<std::string>{u8"数値を入力してください。", u8"数値を入力してください。"}));
  EXPECT_EQ(h.EventField("messagebox", "title"), u8"数値入力");
  EXPECT_EQ(h.EventField("dialog", "title"), u8"数値入力");
  // Index 2 is the third answer, the one accepted.
  EXPECT_EQ(h.EventField("dialog", "answer", 2), "-12");
}

TEST(InputDialog, WrongVariablesAreScriptErrors) {
  struct Case {
    const char* command;
    const char* message;
  };
  // Each wrong kind of variable must stop the run with exactly this message.
  for (const Case& c : {Case{"input %0,\"m\",\"\",5,0", u8"inputの第一引数は文字変数です。"},
                        Case{"inputstr %0,\"m\",5,0", u8"inputstrの第一引数は文字変数です。"},
                        Case{"inputnum $0,\"m\"", u8"inputnumの第一引数は数字変数です。"},
                        Case{"textfield %0,0,0,10,10,8,16,0", u8"textfield命令の第一引数は文字列変数です"},
                        Case{"getwindowsize $0,%1", u8"getwindowsizeの第一引数は数字変数です。"}}) {
    SCOPED_TRACE(c.command);
    EngineHarness h;
    const RunResult r = RunGame(h, "", c.command);
    ASSERT_EQ(r.outcome, EngineOutcome::kScriptError);
    EXPECT_EQ(Utf8(r.message), c.message);
  }
}

TEST(InputDialog, AutoCancelsOrKeepsWhatIsThere) {
  EngineHarness h({.auto_answer = true});
  // In auto mode, input keeps its initial text and inputnum stores 0.
  const RunResult r = RunGame(h, "", u8"input $0,\"m\",\"既定\",10,0\ninputnum %1,\"m\"");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_EQ(Str(h, 0), u8"既定");
  EXPECT_EQ(h.engine().vars.num[1], 0);
}

TEST(SettingsDialogs, MenuItemsOpenThemAndTheirValuesAreApplied) {
  EngineHarness h;
  h.Input(
      "wait 100\nmenu 40024\nanswer 30 40 50\nmenu 40030\nanswer 55\nmenu 40031\nanswer 99999\n"
      "menu 40024\nanswer 70\nmenu 40020\nanswer ok\nwait 100\nclick\n");
  const RunResult r = RunGame(h, "settextspeed 10,80\nautomode_time2 100,1000,5000\nautomode", u8"いち@");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message) << r.where;
  const Volumes v = CurrentVolumes(h.engine());
  EXPECT_EQ(v.voice, 70);  // one number moves the first slider only
  EXPECT_EQ(v.effect, 40);
  EXPECT_EQ(v.music, 50);
  EXPECT_EQ(h.engine().text.speed, 55);
  // The speed answered in the dialog is stored both as the text speed and as the first menu speed.
  EXPECT_EQ(h.engine().text.menu_speeds[0], 55);
  EXPECT_EQ(h.engine().waits.auto_time, 5000);  // clamped to the slider's range
  EXPECT_EQ(h.EventField("dialog", "kind", 0), "volume");
  EXPECT_EQ(h.EventField("dialog", "title", 0), u8"ボリュームの設定");
  EXPECT_EQ(h.EventField("dialog", "kind", 4), "cddrive");
  // Answering ok leaves the drive setting empty.
  EXPECT_TRUE(h.engine().media->cd_drive.empty());  // "デフォルト"
}

TEST(SettingsDialogs, ASliderAnswerThatIsNoNumberEndsTheRun) {
  EngineHarness h;
  h.Input("wait 100\nmenu 40024\nanswer loud\n");
  const RunResult r = RunGame(h, "automode", u8"いち@");
  ASSERT_EQ(r.outcome, EngineOutcome::kStalled);
  // An answer that is not a number cannot be used, so the dialog keeps waiting and the run stalls
  // inside it.
  EXPECT_NE(r.where.find("volume dialog"), std::string::npos) << r.where;
}

TEST(TextField, TakesItsTextAndStoresIt) {
  EngineHarness h;
  h.Input(u8"answer こんにちは\n");
  const RunResult r = RunGame(h, "", u8"mov $0,\"前\"\ntextfield $0,10,10,200,30,8,16,0");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_EQ(Str(h, 0), u8"こんにちは");
  // The event records the field's initial text. `$0` then takes the answer, and `ret` is 0.
  EXPECT_EQ(h.EventField("textfield", "text"), u8"前");
  EXPECT_EQ(h.engine().ret.number, 0);
}

TEST(CustomMenu, ResetmenuThenInsertmenuBuildsTheBar) {
  EngineHarness h({.font_families = {"IPAGothic", "IPAMincho"}});
  // `menu 1` picks font item 1. The two clicks pass いち@ and に@.
  h.Input("wait 100\nmenu 1\nclick\nwait 100\nclick\n");
  const RunResult r = RunGame(h,
                              u8"resetmenu\ninsertmenu \"終了\",\"END\"\ninsertmenu \"設定\",\"sub\"\n"
                              u8"insertmenu \"速度\",\"TextSpeed\",1\ninsertmenu \"フォント\",\"font\",1\n"
                              u8"insertmenu \"スキップ\",\"Skip\"",
                              u8"いち@\nに@");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message) << r.where;
  const std::vector<MenuItem>& bar = h.platform().menu_bar();
  // Each insertmenu puts its item first in its level. So スキップ, inserted last, leads the bar and 終了
  // ends it, and under 設定 フォント comes before 速度.
  ASSERT_EQ(bar.size(), 3u);
  EXPECT_EQ(Utf8(bar[0].text_sjis), u8"スキップ");
  EXPECT_EQ(bar[0].command, 40006);
  ASSERT_EQ(bar[1].children.size(), 2u);  // 設定: フォント, 速度 (each inserted first)
  EXPECT_EQ(Utf8(bar[1].children[0].text_sjis), u8"フォント");
  // The harness's two font families come first, then デフォルト.
  ASSERT_EQ(bar[1].children[0].children.size(), 3u);  // two fonts and "デフォルト"
  EXPECT_EQ(bar[1].children[0].children[1].text_sjis, "IPAMincho");
  EXPECT_EQ(bar[1].children[1].command, 40030);
  EXPECT_EQ(bar[2].command, 40001);
  EXPECT_TRUE(h.engine().text.speed_dialog_used);
  // Font item 1 chose IPAMincho for the text.
  EXPECT_EQ(h.engine().text.default_font_name, "IPAMincho");
  // The transcript lists the custom bar's commands as `menu N` lines send them.
  int last = 0;
  while (h.EventField("menubar", "items", last + 1) != "<none>") ++last;
  // Checks only the latest menubar event, which describes the finished bar.
  EXPECT_EQ(h.EventField("menubar", "items", last),
            u8"スキップ\n設定/フォント/IPAGothic\n設定/フォント/IPAMincho\n設定/フォント/デフォルト\n設定/速度\n終了");
  // Font items carry their own indexes 0 and 1, and the other items carry fixed commands. This is
  // why `menu 1` above selects IPAMincho.
  EXPECT_EQ(h.EventField("menubar", "commands", last), "[40006,0,1,40004,40030,40001]");
}

TEST(CustomMenu, MistakesAreScriptErrors) {
  struct Case {
    const char* define;
    const char* message;
  };
  for (const Case& c :
       {Case{"insertmenu \"a\",\"end\"", u8"resetmenuを使わないとメニューをカスタムできません。"},
        Case{"resetmenu\nresetmenu", u8"resetmenuは一度だけしか使えません。"},
        Case{"resetmenu\ninsertmenu \"a\",\"nosuch\"", u8"メニューカスタマイズ指定が間違っています。"}}) {
    SCOPED_TRACE(c.define);
    EngineHarness h;
    // Each mistake in the define section stops the run with the title エラー and this exact message.
    const RunResult r = RunGame(h, c.define, "");
    ASSERT_EQ(r.outcome, EngineOutcome::kScriptError);
    EXPECT_EQ(Utf8(r.title), u8"エラー");
    EXPECT_EQ(Utf8(r.message), c.message);
  }
}

TEST(CustomMenu, KillmenuDeletemenuAndPostedCommands) {
  EngineHarness h;
  // Each killmenu 0 removes the current first item, so two calls remove the first two.
  RunResult r = RunGame(h, "killmenu 0\nkillmenu 0", "");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded);
  ASSERT_FALSE(h.platform().menu_bar().empty());
  EXPECT_EQ(Utf8(h.platform().menu_bar()[0].text_sjis), u8"表示形式");  // 画面 and フォント went

  EngineHarness d;
  // deletemenu empties the bar. menu_click_page turns on click-page mode, and getwindowsize
  // reports 640×480.
  r = RunGame(d, "deletemenu", "menu_click_page\ngetwindowsize %0,%1");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded);
  EXPECT_TRUE(d.platform().menu_bar().empty());
  EXPECT_TRUE(d.engine().text.click_page_mode);
  EXPECT_EQ(d.engine().vars.num[0], 640);
  EXPECT_EQ(d.engine().vars.num[1], 480);

  EngineHarness e;
  // The first menu_end asks and is answered no, so the run goes on. The second is answered yes, so
  // the run ends before `%0` becomes 2.
  e.Input("answer no\nanswer yes\n");
  r = RunGame(e, "", "menu_end\nmov %0,1\nmenu_end\nmov %0,2");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded);
  EXPECT_EQ(e.engine().vars.num[0], 1);  // No kept the game going; Yes ended it
}

}  // namespace
}  // namespace kv::testing
