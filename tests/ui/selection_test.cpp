// Selections driven by scripted input: choosing by click, by keys and Enter, and `--auto`; the
// jump, call and store; the right click and the wheel during a selection; the custom-selection
// hand-over; colours, voices and the errors; the highlight's exact pixels, the menu form and the
// Yes/No prompt on a synthetic glyph source.
#include "ui/selection.h"

#include <gtest/gtest.h>

#include "graphics/compositor.h"
#include "graphics/font_source.h"
#include "graphics/pixel_ops.h"
#include "platform/headless/headless_platform.h"
#include "support/engine_fixture.h"
#include "support/game_run.h"
#include "support/glyph_sources.h"
#include "support/wav_bytes.h"
#include "ui/selection_state.h"

namespace kv::testing {
namespace {

using Game = GameRun;

// Three choices below one line of text. The default window puts them on lines 1, 2 and 3:
// x from 22 to 21 + 3 x 26 = 99 (the longest has three characters), y from 44, 72 and 100,
// 28 pixels each.
constexpr const char* kThreeChoices =
    u8"あいう\n"
    u8"select \"はい\",*a,\"いいえ\",*b,\n"
    u8"       \"まだ\",*c\n"
    "*a\nmov %0,1\nend\n*b\nmov %0,2\nend\n*c\nmov %0,3\nend\n";

TEST(Selection, AnnouncesItsChoicesAndTheirRectanglesAndTakesAClickInOne) {
  struct Case {
    const char* input;
    int expected;
  };
  const Case cases[] = {
      {"wait 50\nclick 22 44", 1},
      {"wait 50\nclick 99 71", 1},
      {"wait 50\nclick 60 72", 2},
      {"wait 50\nclick 60 127", 3},
      // Off every choice (left of the first column, below the last line): nothing, then a real one.
      {"wait 50\nclick 21 50\nclick 60 128\nwait 50\nclick 100 50\nwait 50\nclick 30 110", 3},
  };
  for (const Case& c : cases) {
    Game g(kThreeChoices, c.input);
    ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << c.input << g.result.where << Utf8(g.result.report);
    EXPECT_EQ(g.Num(0), c.expected) << c.input;
    EXPECT_EQ(g.Count("selected"), 1);
  }
  Game g(kThreeChoices, "wait 50\nclick 60 80");
  EXPECT_EQ(g.Json("select"),
            u8"{\"event\":\"select\",\"t\":0,\"form\":\"window\",\"options\":[\"はい\",\"いいえ\",\"まだ\"],"
            "\"rects\":[[22,44,99,71],[22,72,99,99],[22,100,99,127]]}");
  EXPECT_EQ(g.h.EventField("selected", "index"), "1");
  EXPECT_EQ(g.h.EventField("selected", "text"), u8"いいえ");
  // The page was cleared and committed: the history ends with the text before the choice.
  ASSERT_FALSE(g.h.engine().text.page_history.empty());
  EXPECT_EQ(Utf8(g.h.engine().text.page_history.back()), u8"あいう\n");
  EXPECT_EQ(g.h.engine().text.pen_line, 0);
}

TEST(Selection, CursorKeysMoveThePointerEvery125MsWrappingAndEnterChooses) {
  // Held for 300 ms from nothing highlighted: choices 0, 1, 2 at 0, 125 and 250 ms.
  Game held(kThreeChoices, "wait 50\nkeydown down\nwait 300\nkeyup down\nwait 50\nkey enter");
  ASSERT_EQ(held.result.outcome, EngineOutcome::kEnded) << held.result.where;
  EXPECT_EQ(held.Num(0), 3);
  ASSERT_EQ(held.Count("warpmouse"), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(held.h.EventField("warpmouse", "x", k), "22");
    EXPECT_EQ(held.h.EventField("warpmouse", "y", k), std::to_string(44 + 28 * k));
  }
  // Down wraps from the last to the first; Up from the first (or none) to the last; Space
  // chooses as Enter does.
  struct Case {
    const char* input;
    int expected;
  };
  const Case cases[] = {
      {"wait 50\nkey down\nwait 200\nkey down\nwait 200\nkey down\nwait 200\nkey down\nwait 200\nkey enter", 1},
      {"wait 50\nkey up\nwait 200\nkey enter", 3},
      {"wait 50\nkey up\nwait 200\nkey up\nwait 200\nkey space", 2},
      // Two presses within 125 ms make one step.
      {"wait 50\nkey down\nwait 20\nkey down\nwait 200\nkey enter", 1},
  };
  for (const Case& c : cases) {
    Game g(kThreeChoices, c.input);
    ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << c.input << g.result.where;
    EXPECT_EQ(g.Num(0), c.expected) << c.input;
  }
}

TEST(Selection, SelgosubReturnsAfterTheCommandAndSelnumStoresTheIndex) {
  Game sub(u8"selgosub \"一\",*one,\"二\",*two\nmov %1,%0\nend\n*one\nmov %0,10\nreturn\n*two\nmov %0,20\nreturn",
           "wait 50\nclick 30 20");
  ASSERT_EQ(sub.result.outcome, EngineOutcome::kEnded) << sub.result.where << Utf8(sub.result.report);
  EXPECT_EQ(sub.Num(1), 10);
  EXPECT_EQ(sub.h.engine().stack.depth, 0);

  for (auto [input, expected] : {std::pair{"wait 50\nclick 30 20", 0}, std::pair{"wait 50\nclick 30 76", 2}}) {
    Game num(u8"mov %0,-1\nselnum %0,\"一\",\"二\",\"三\"", input);
    ASSERT_EQ(num.result.outcome, EngineOutcome::kEnded) << num.result.where;
    EXPECT_EQ(num.Num(0), expected) << input;
  }
  // An array element takes the index too.
  Game arr(u8"dim ?1[3]\nselnum ?1[2],\"一\",\"二\"", "wait 50\nclick 30 48");
  ASSERT_EQ(arr.result.outcome, EngineOutcome::kEnded) << arr.result.where << Utf8(arr.result.report);
  EXPECT_EQ(arr.h.engine().vars.num[0], 0);
}

TEST(Selection, AutoTakesTheFirstChoiceAndWithoutInputItStalls) {
  HeadlessOptions automatic;
  automatic.auto_answer = true;
  Game g(kThreeChoices, "", automatic);
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << g.result.where;
  EXPECT_EQ(g.Num(0), 1);

  Game stalled(kThreeChoices);
  EXPECT_EQ(stalled.result.outcome, EngineOutcome::kStalled);
  EXPECT_NE(stalled.result.where.find("selection at 0.txt line:"), std::string::npos) << stalled.result.where;
}

TEST(Selection, RightClickRunsTheRgosubRoutineAndTheSelectionComesBack) {
  // After the routine's `return` the player is asked again instead of the script running on
  // without a choice.
  Game g(std::string("rgosub *menu\n") + kThreeChoices + "*menu\nadd %5,1\nreturn\n",
         "wait 50\nrclick\nwait 100\nclick 60 80");
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << g.result.where << Utf8(g.result.report);
  EXPECT_EQ(g.Num(5), 1);
  EXPECT_EQ(g.Num(0), 2);
  EXPECT_EQ(g.Count("select"), 2);
  EXPECT_EQ(g.h.engine().stack.depth, 0);
  // Without a routine a right click (or Escape) changes nothing.
  Game plain(kThreeChoices, "wait 50\nrclick\nwait 50\nkey escape\nwait 50\nclick 60 80");
  ASSERT_EQ(plain.result.outcome, EngineOutcome::kEnded) << plain.result.where;
  EXPECT_EQ(plain.Num(0), 2);
  EXPECT_EQ(plain.Count("select"), 1);
}

TEST(Selection, WheelOpensTheBacklogAndTheSelectionGoesOn) {
  Game g(std::string(u8"前のページ\\\n") + kThreeChoices,
         "wait 50\nclick\nwait 100\nwheel 1\nwait 100\nwheel -1\nwait 100\nclick 60 80");
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << g.result.where << Utf8(g.result.report);
  EXPECT_EQ(g.Num(0), 2);
  EXPECT_EQ(g.h.EventField("backlog", "action", 0), "open");
  EXPECT_EQ(g.h.EventField("backlog", "text", 0), u8"前のページ");
  EXPECT_EQ(g.h.EventField("backlog", "action", 1), "close");
  EXPECT_EQ(g.h.engine().text.resume_wait_kind, 2);
}

TEST(Selection, CustomSelectionHandsItsChoicesToTheScript) {
  Game g(
      u8"csel \"北へ\",*north,\"南へ\",*south\n"
      "*customsel\ngetcselnum %0\ngetcselstr $0,1\ngetcselstr $1,5\ncselgoto 1\n"
      "*north\nmov %1,1\nend\n*south\nmov %1,2\nend");
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << Utf8(g.result.report);
  EXPECT_EQ(g.Num(0), 2);
  EXPECT_EQ(g.Str(0), u8"南へ");
  EXPECT_EQ(g.Str(1), "");
  EXPECT_EQ(g.Num(1), 2);
  EXPECT_FALSE(g.h.engine().req.save_point_enabled);
}

TEST(Selection, VoicesAreAskedForWhenSetAndOnlyThen) {
  Game g(std::string("selectvoice \"open.wav\",\"move.wav\",\"decide.wav\"\nclickvoice \"c.wav\",\"p.wav\"\n") +
             u8"あ@\n" + kThreeChoices,
         // "あ@" moves the choices one line down: they start at y = 72.
         "wait 50\nclick\nwait 50\nmove 30 50\nmove 30 80\nmove 30 110\nclick 30 110");
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << g.result.where;
  std::vector<std::string> kinds;
  for (int k = 0; k < g.Count("sysvoice"); ++k) kinds.push_back(g.h.EventField("sysvoice", "kind", k));
  EXPECT_EQ(kinds, (std::vector<std::string>{"click", "select_open", "select_move", "select_move", "select_decide"}));
  EXPECT_EQ(g.h.EventField("sysvoice", "file", 4), "decide.wav");

  Game quiet(kThreeChoices, "wait 50\nclick 30 80");
  EXPECT_EQ(quiet.Count("sysvoice"), 0);
}

TEST(Selection, BadInputGivesClearErrors) {
  struct Case {
    const char* body;
    const char* message;
  };
  const Case cases[] = {
      {"select", u8"文字列が来るべきところに文字列がありません。"},
      {u8"select \"一\",*nowhere", u8"ラベル*nowhereは存在しません"},
      {"selnum $0,\"a\"", u8"selnumの第一引数は数値変数です。"},
      {"selectcolor ff0000,#000000", u8"selectcolorのパラメータが違います。"},
      {"menuselectcolor #ff0000,#000000,red", u8"menuselectcolorのパラメータが違います。"},
      {"getcselnum $0", u8"getcselnumの第一引数は数字変数です。"},
      {"getcselstr %0,0", u8"getcselstrの第一引数は文字変数です。"},
      {"cselgoto 0", u8"cselgotoの選択肢0はありません。"},
  };
  for (const Case& c : cases) {
    Game g(c.body);
    ASSERT_EQ(g.result.outcome, EngineOutcome::kScriptError) << c.body;
    EXPECT_EQ(Utf8(g.result.message), c.message) << c.body;
  }
  std::string many = "selnum %0";
  for (int k = 0; k < 51; ++k) many += ",\"x\"";
  Game g(many);
  EXPECT_EQ(Utf8(g.result.message), u8"selnumの選択肢が多すぎます（最大50）。");
  // An empty choice still takes a line and can be chosen.
  Game empty("selnum %0,\"\",\"b\"", "wait 50\nclick 30 20");
  ASSERT_EQ(empty.result.outcome, EngineOutcome::kEnded) << empty.result.where;
  EXPECT_EQ(empty.Num(0), 0);
}

// --- exact pixels on a synthetic glyph source ---

// An engine with its surfaces, solid 10 x 10 cells, a black window and scripted input.
struct Rig {
  ReaderHarness r;
  Engine& e = r.engine;
  Rig() {
    r.folder.Put("cancel.wav", WavBytes(Constant(4410, 0)));
    InitSceneSurfaces(e);
    e.glyphs.source = SolidSource();
    TextWindow& t = e.text;
    t.text_x = t.text_y = 10;
    t.font_w = t.font_h = t.pitch_x = t.pitch_y = 10;
    t.shadow = t.bold = 0;
    t.back_colour = 0x000000;
    t.win_x1 = t.win_y1 = 0;
    t.win_x2 = 639;
    t.win_y2 = 479;
    r.Load("");
  }
  void Input(std::string_view text) { r.Input(text); }
  uint32_t Shown(int x, int y) { return FramePixel(r.platform.LastFrame(), x, y); }
};

TEST(SelectionPixels, AfterTheChoiceEveryChoiceIsInTheOffColour) {
  Rig rig;
  rig.e.selection->select_on = 0xFF2000;
  rig.e.selection->select_off = 0x00C040;
  rig.Input("move 15 25\nwait 20\nmove 15 15\nwait 20\nclick 15 15");
  std::vector<std::string> texts = {Sjis(u8"一二"), Sjis(u8"三")};
  EXPECT_EQ(RunSelection(rig.e, texts, 0, 0), 0);
  // Two cells of the first choice, one of the second; the background beside them untouched.
  EXPECT_EQ(rig.Shown(12, 12), 0x00C040u);
  EXPECT_EQ(rig.Shown(22, 12), 0x00C040u);
  EXPECT_EQ(rig.Shown(12, 22), 0x00C040u);
  EXPECT_EQ(rig.Shown(22, 22), 0x000000u);
}

TEST(SelectionPixels, HighlightIsExactWhileThePointerIsOnAChoice) {
  Rig rig;
  rig.e.selection->select_on = 0xFF2000;
  rig.e.selection->select_off = 0x00C040;
  // No click: the run stalls with the second choice lit, which is what the frame then shows.
  rig.Input("move 15 25");
  std::vector<std::string> texts = {Sjis(u8"一二"), Sjis(u8"三")};
  EXPECT_THROW(RunSelection(rig.e, texts, 0, 0), EngineStalled);
  EXPECT_EQ(rig.Shown(12, 12), 0x00C040u);
  EXPECT_EQ(rig.Shown(19, 19), 0x00C040u);
  EXPECT_EQ(rig.Shown(12, 22), 0xFF2000u);
  EXPECT_EQ(rig.Shown(19, 29), 0xFF2000u);
  EXPECT_EQ(rig.Shown(20, 25), 0x000000u);
}

TEST(MenuSelection, CentredOnTheDarkenedScreenAndCancelledByARightClick) {
  Rig rig;
  FillImageRect(rig.e.scene.background, 0, 0, 640, 480, 0xFFFFFF);
  MenuStyle style;
  style.font_w = style.font_h = style.pitch_x = style.pitch_y = 10;
  style.tint = 0x808080;
  // Four items of 4 bytes: x from 320 - 10 x 4 / 4 = 310 to 329; h = 2, item j from
  // y = 240 - (2 - j) x 10.
  std::vector<std::string> items = {Sjis(u8"保存"), Sjis(u8"読込"), Sjis(u8"戻る"), Sjis(u8"終了")};
  rig.Input("move 315 245\nwait 20\nclick 315 245");
  EXPECT_EQ(RunMenuSelection(rig.e, items, style), 2);
  const auto& events = rig.r.platform.events();
  ASSERT_FALSE(events.empty());
  std::string json;
  for (const auto& ev : events) {
    if (ev.name == "select") json = EventToJson(ev, 0);
  }
  EXPECT_NE(json.find("\"rects\":[[310,220,329,229],[310,230,329,239],[310,240,329,249],[310,250,329,259]]"),
            std::string::npos)
      << json;
  // The screen outside the items is the white background darkened; the items in the off colour.
  EXPECT_EQ(rig.Shown(5, 5), 0x808080u);
  EXPECT_EQ(rig.Shown(312, 242), 0xAAAAAAu);

  Rig cancel;
  cancel.e.selection->voices.menu_cancel = "cancel.wav";
  cancel.Input("move 315 245\nwait 20\nrclick");
  EXPECT_EQ(RunMenuSelection(cancel.e, items, style), kSelectionCancelled);
  EXPECT_EQ(cancel.e.selection->last_voice, "cancel.wav");
}

TEST(YesNoPrompt, AnswersByPointerKeysAndEnterAndCancelsOnEscape) {
  MenuStyle style;
  style.font_w = style.font_h = style.pitch_x = style.pitch_y = 10;
  // "はい　" stands at x = 320 - 40 = 280, "いいえ" at 340, both on y = 250.
  struct Case {
    const char* input;
    int expected;
  };
  const Case cases[] = {
      {"move 285 255\nwait 20\nclick 285 255", 1},
      {"move 345 251\nwait 20\nclick 345 251", 0},
      {"key left\nwait 20\nkey enter", 1},
      {"key right\nwait 200\nkey right\nwait 20\nkey enter", 0},
      // A click off both answers does nothing; Escape cancels.
      {"click 200 255\nwait 20\nkey escape", -1},
      {"rclick", -1},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Input(c.input);
    EXPECT_EQ(YesNoPrompt(rig.e, Sjis(u8"終了しますか？"), style), c.expected) << c.input;
  }
}

}  // namespace
}  // namespace kv::testing
