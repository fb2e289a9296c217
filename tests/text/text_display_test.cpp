// Text lines in the text window: layout, inline controls, automatic waits, text subroutines,
// timing on the virtual clock, and the text window commands with their errors.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"
#include "support/picture_bytes.h"

namespace kv {
namespace {

using testing::EngineHarness;
using testing::RunScript;
using testing::Utf8;

constexpr const char* kHead = "*define\ngame\n*start\n";
// Five 10-pixel characters per line, four lines, no delays.
constexpr const char* kSmallWindow = "setwindow 0,0,5,4,10,10,0,0,0,0,0,#000000,0,0,639,479\n";

// A click that comes once the text before the wait has been shown: a click during the display
// only hurries the display on.
constexpr const char* kClick = "wait 200\nclick\n";

struct Ran {
  explicit Ran(const std::string& body, const std::string& input = "") {
    h.Script(std::string(kHead) + body + "\nend\n");
    if (!input.empty()) h.Input(input);
    result = h.Run();
    EXPECT_EQ(result.outcome, EngineOutcome::kEnded) << Utf8(result.report) << result.where;
  }
  TextWindow& text() { return h.engine().text; }
  std::string Record() { return Utf8(text().page_record); }
  int32_t Num(int i) { return h.engine().vars.num[static_cast<size_t>(i)]; }
  std::string Str(int i) { return Utf8(h.engine().vars.str[static_cast<size_t>(i)]); }
  EngineHarness h;
  RunResult result;
};

// The page record of `lines` shown in the small window.
std::string Layout(const std::string& lines) { return Ran(std::string(kSmallWindow) + lines).Record(); }

TEST(TextLayout, LineBreaksBracketsHalfWidthPairsAndIndent) {
  struct Case {
    const char* lines;
    const char* record;
  };
  const Case cases[] = {
      {u8"あいうえおかき", u8"あいうえお\nかき\n"},
      // An opening bracket never ends a line; closing punctuation never starts one and takes
      // the character before it along.
      {u8"あいうえ「お", u8"あいうえ\n「お\n"},
      {u8"あいうえお、か", u8"あいうえ\nお、か\n"},
      {u8"あいうえ、か", u8"あいうえ、\nか\n"},
      // Two single-byte characters share a cell; a lone one at the end ends the line at once.
      {"puttext \"abcdefghijkl\"", "abcdefghij\nkl\n"},
      {"puttext \"abc\"", "ab"},
      // "/" continues the next text line on the same line.
      {u8"あいう/\nえおか", u8"あいうえお\nか\n"},
      // Empty lines and lines of blanks leave the pen where it is.
      {u8"あ\nputtext \"   \"\nputtext \"\"\nい", u8"あ\nい\n"},
      {u8"indent 1\nあいうえおかきくけこ", u8"あいうえお\n　かきくけ\n　こ\n"},
      {u8"あ\nbr\nい", u8"あ\n\nい\n"},
      // Ruby and inline button marks: ruby is recorded as written, buttons and colours are not.
      {u8"(字/じ)<1 ボ>#ff0000&3で", u8"(字/じ)ボで\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Layout(c.lines), c.record) << c.lines;
}

TEST(TextLayout, AFullLastLineMayStillEndWithItsPageWait) {
  // The fourth line fills the window; the page wait after it clears the page instead of the
  // line overflowing.
  Ran r(std::string(kSmallWindow) + u8"あいうえおかきくけこさしすせそたちつてと\\\nな", "click\n");
  EXPECT_EQ(r.Record(), u8"な\n");
  ASSERT_EQ(r.text().page_history.size(), 1u);
  EXPECT_EQ(Utf8(r.text().page_history[0]), u8"あいうえお\nかきくけこ\nさしすせそ\nたちつてと");
}

TEST(TextLayout, PenPositionsInBothDirections) {
  // Default window: origin 21,16, pitches 26 and 28, 23 columns.
  Ran h(u8"あい/\ngetcursorpos %0,%1\ngetnextline %2,%3\nbr\nう/\ngetcursorpos %4,%5");
  EXPECT_EQ(h.Num(0), 21 + 2 * 26);
  EXPECT_EQ(h.Num(1), 16);
  EXPECT_EQ(h.Num(2), 21);
  EXPECT_EQ(h.Num(3), 16 + 28);
  EXPECT_EQ(h.Num(4), 21 + 26);
  EXPECT_EQ(h.Num(5), 16 + 28);

  // Vertical lines run down from the right: the first line is column 22 of the grid.
  Ran v(u8"tateyoko 1\nあい/\ngetcursorpos %0,%1\nbr\ngetcursorpos %2,%3\ngetnextline %4,%5");
  EXPECT_EQ(v.Num(0), 21 + 22 * 26);
  EXPECT_EQ(v.Num(1), 16 + 2 * 28);
  EXPECT_EQ(v.Num(2), 21 + 21 * 26);
  EXPECT_EQ(v.Num(3), 16);
  EXPECT_EQ(v.Num(4), 21);
  EXPECT_EQ(v.Num(5), 16 + 2 * 28);
}

TEST(TextLayout, VerticalPagesBreakAfterRowsAndHoldColumnsLines) {
  // 2 vertical lines of 3 characters each.
  const std::string window = "setwindow 0,0,2,3,10,10,0,0,0,0,0,#000000,0,0,639,479\ntateyoko 1\n";
  EXPECT_EQ(Ran(window + u8"あいうえ/").Record(), u8"あいう\nえ");
  RunResult r = RunScript(std::string(kHead) + window + u8"あいうえおかき\nend\n");
  EXPECT_EQ(Utf8(r.message), u8"文字が枠をはみ出してしまいました。");
}

TEST(TextLayout, TateyokoMidPageWaitsForTheNextPage) {
  Ran r(u8"あ/\ntateyoko 1\ngetcursorpos %0,%1\n\\\ngetcursorpos %2,%3", kClick);
  EXPECT_EQ(r.Num(0), 21 + 26);  // still horizontal
  EXPECT_EQ(r.Num(1), 16);
  EXPECT_EQ(r.Num(2), 21 + 22 * 26);  // vertical after the page wait
  EXPECT_EQ(r.Num(3), 16);
}

TEST(TextLayout, RubyWiderThanItsBaseMovesTheBaseAndThePen) {
  // Ruby characters are half the 26-pixel font: four over two base characters fit exactly.
  Ran fits(u8"(漢字/かんかん)/");
  EXPECT_EQ(fits.text().pen_col, 2);
  // Six need 78 pixels: the 26 over go half before the base, half after, and the pen counts
  // one more cell.
  Ran wide(u8"(漢字/かんじかんじ)<ボ>/");
  EXPECT_EQ(wide.text().pen_col, 4);
  ASSERT_EQ(wide.text().buttons.size(), 1u);
  EXPECT_EQ(wide.text().buttons[0].start_x, 21 + 78);
  // Five leave an odd excess of 13: 6 before the base and 7 after, off the cell grid.
  Ran odd_button(u8"(漢字/かんじかん)<ボ>/");
  EXPECT_EQ(odd_button.text().pen_col, 3);
  EXPECT_EQ(odd_button.text().buttons[0].start_x, 21 + 65);
}

TEST(TextLayout, InlineTextButtons) {
  Ran r(u8"<5 はい>と<いいえ>\n<ね>");
  const auto& b = r.text().buttons;
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].number, 5);
  EXPECT_EQ(Utf8(b[0].text), u8"はい");
  EXPECT_EQ(b[0].start_x, 21);
  EXPECT_EQ(b[0].start_y, 16);
  EXPECT_EQ(b[0].end_x, 21 + 2 * 26 - 1);
  EXPECT_EQ(b[1].number, 6);
  EXPECT_EQ(b[1].start_x, 21 + 3 * 26);
  EXPECT_EQ(b[1].end_x, 21 + 6 * 26 - 1);
  EXPECT_EQ(b[2].number, 7);
  EXPECT_EQ(b[2].start_y, 16 + 28);

  // A button whose text wrapped right before its end ends at the right edge of the text area.
  Ran wrapped(std::string(kSmallWindow) + u8"あいうえ<お>か");
  ASSERT_EQ(wrapped.text().buttons.size(), 1u);
  EXPECT_EQ(wrapped.text().buttons[0].end_x, 10 * 5 - 1);
  EXPECT_EQ(wrapped.text().link_colour, 0xFFFF00u);
}

TEST(TextLayout, VariableTagsSetVariablesAndShowNothing) {
  Ran r(u8"{%3,42, $1,テキスト,\t%4,-7}");
  EXPECT_EQ(r.Num(3), 42);
  EXPECT_EQ(r.Num(4), -7);
  EXPECT_EQ(r.Str(1), u8"テキスト");
  EXPECT_EQ(r.Record(), "");
  EXPECT_EQ(r.text().pen_line, 0);
}

TEST(TextLayout, InlineColoursAndSpeed) {
  Ran r(u8"#12aB9fあ!s35い");
  EXPECT_EQ(r.text().colour.Rgb(), 0x12AB9Fu);
  EXPECT_EQ(r.text().speed, 35);
  Ran table(u8"&7あ");
  EXPECT_EQ(table.text().colour.Rgb(), 0xFFFFFFu);  // entries start white until setcolor
  Ran dialog(u8"!sdあ!い");
  EXPECT_EQ(dialog.text().speed, -1);
  EXPECT_EQ(dialog.Record(), u8"あい\n");  // "!" before anything else is dropped
}

// The waits a text line made, seen through a text subroutine that counts them.
struct CountedWaits : Ran {
  explicit CountedWaits(const std::string& body)
      : Ran("textgosub *t\n" + body + "\nend\n*t\nadd %1,1\ntexec\nreturn") {}
};

TEST(TextWaits, ClickCharactersWaitAfterTheLastOfARun) {
  // "。" then "」": one wait after "」", one at the end of the line.
  CountedWaits run(u8"clickstr \"。」\",1\nあ。」い。");
  EXPECT_EQ(run.Num(1), 2);
  EXPECT_EQ(run.Record(), u8"あ。」い。\n");
  EXPECT_EQ(run.text().pen_line, 1);

  // An explicit wait right after the character takes the place of the automatic one.
  CountedWaits explicit_wait(u8"clickstr \"。\",1\nあ。@い");
  EXPECT_EQ(explicit_wait.Num(1), 1);
  EXPECT_EQ(explicit_wait.Record(), u8"あ。い\n");

  // "_" suppresses the automatic wait of the next character, and removes a "@" or "\".
  CountedWaits underscore(u8"clickstr \"。\",1\nあ_。い_@う_\\え");
  EXPECT_EQ(underscore.Num(1), 0);
  EXPECT_EQ(underscore.Record(), u8"あ。いうえ\n");
}

TEST(TextWaits, AutomaticWaitsBecomePageWaitsOnTheLastLines) {
  // Four lines; "。" waits with "@" on lines 0 and 1 and with "\" on the last two.
  CountedWaits run(std::string(kSmallWindow) + u8"clickstr \"。\",2\nあ。\nい。\nう。\nえ");
  EXPECT_EQ(run.Num(1), 3);
  ASSERT_EQ(run.text().page_history.size(), 1u);
  EXPECT_EQ(Utf8(run.text().page_history[0]), u8"あ。\nい。\nう。");
  EXPECT_EQ(run.Record(), u8"え\n");
}

TEST(TextWaits, AnAutomaticWaitResumesTheScriptBehindItsCharacter) {
  // The routine returns to just behind "。" in the script, so "$10" is read again there (its
  // text is shorter than its name, which a count from the end of the line would miss).
  CountedWaits run(u8"mov $10,\"い\"\nclickstr \"。\",1\nあ。$10う");
  EXPECT_EQ(run.Num(1), 1);
  EXPECT_EQ(run.Record(), u8"あ。いう\n");
  EXPECT_EQ(run.h.Texts(), (std::vector<std::string>{u8"あ。いう", u8"いう"}));
}

TEST(TextWaits, ClickskippagePassesTheRestOfThePagesClickWaits) {
  // The first click hurries the display; with clickskippage the two "@" then pass by
  // themselves and only the page wait takes the second click.
  const std::string page = u8"あいうえお@かきくけこ@さ\\\nし";
  Ran r("clickskippage\n" + page, "wait 30\nclick\nwait 1000\nclick\n");
  EXPECT_EQ(r.Record(), u8"し\n");
  EngineHarness without;
  without.Script(std::string(kHead) + page + "\nend\n");
  without.Input("wait 30\nclick\nwait 1000\nclick\n");
  EXPECT_EQ(without.Run().outcome, EngineOutcome::kStalled);
}

TEST(TextWaits, TextSubroutineSplitsTheLineAtItsWait) {
  Ran r("textgosub *t\n" + std::string(u8"あ@い\nう\\\nend\n*t\nadd %1,1\ntexec\nreturn"));
  EXPECT_EQ(r.h.Texts(), (std::vector<std::string>{u8"あ@", u8"い", u8"う\\"}));
  EXPECT_EQ(r.Num(1), 2);
  // The page wait's texec committed the page and cleared it.
  ASSERT_EQ(r.text().page_history.size(), 1u);
  EXPECT_EQ(Utf8(r.text().page_history[0]), u8"あい\nう");
  EXPECT_EQ(r.text().pen_col, 0);
  EXPECT_EQ(r.text().pen_line, 0);
  EXPECT_EQ(r.h.engine().stack.depth, 0);
}

TEST(TextWaits, AClickWaitEndingItsLineGetsItsNewLineAtTexec) {
  Ran r("textgosub *t\n" + std::string(u8"あ@\nい@\nend\n*t\ngetcursorpos %1,%2\ntexec\nreturn"));
  EXPECT_EQ(r.Record(), u8"あ\nい\n");
  EXPECT_EQ(r.Num(1), 21 + 26);  // inside the routine the pen is still behind "い"
  EXPECT_EQ(r.text().pen_line, 2);
}

TEST(TextWaits, WaitsWithoutASubroutineTakeClicks) {
  Ran r(u8"あ@い\\う", std::string(kClick) + kClick);
  EXPECT_EQ(r.Record(), u8"う\n");
  EXPECT_EQ(r.text().resume_wait_kind, 1);
  // With no click left the click wait stalls.
  EngineHarness stalled;
  stalled.Script(std::string(kHead) + u8"あ@い\nend\n");
  EXPECT_EQ(stalled.Run().outcome, EngineOutcome::kStalled);
}

// Virtual milliseconds that `lines` take to show, against the same script without them.
uint32_t ShowTime(const std::string& setup, const std::string& lines, const std::string& input = "") {
  auto run = [&](const std::string& body) {
    EngineHarness h;
    h.Script(std::string(kHead) + setup + body + "end\n");
    if (!input.empty()) h.Input(input);
    EXPECT_EQ(h.Run().outcome, EngineOutcome::kEnded);
    return h.platform().NowMs();
  };
  return static_cast<uint32_t>(run(lines) - run(""));
}

TEST(TextTiming, CharactersTakeTheirSpeedOnTheVirtualClock) {
  struct Case {
    const char* setup;
    const char* lines;
    uint32_t ms;
  };
  const Case cases[] = {
      {"", u8"あいう\n", 60},  // 20 ms per character by default
      {"textspeed 7\n", u8"あいう\n", 21},
      {"textspeed 0\n", u8"あいう\n", 0},
      {"textspeed -1\n", u8"あいう\n", 30},  // the menu's normal speed, 10
      {"textspeed -1\ndefaultspeed 40,0,0\n", u8"あいう\n", 0},
      {"", u8"puttext \"ab  cd\"\n", 40},  // a cell of two single-byte characters
      {"", u8"あ!s5いう\n", 30},
      {"", u8"あ!w100い\n", 140},
      {"", u8"あ!d100い\n", 140},
      {"", u8"{%1,2}(字/じ)\n", 20},  // ruby characters take no time
  };
  for (const Case& c : cases) EXPECT_EQ(ShowTime(c.setup, c.lines), c.ms) << c.setup << c.lines;
}

TEST(TextTiming, AClickOrSkipShowsTheRestOfTheLineAtOnce) {
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += u8"あ";
  const uint32_t clicked = ShowTime("", ten + "\n", "wait 45\nclick\n");
  EXPECT_GE(clicked, 45u);
  EXPECT_LT(clicked, 60u);
  EXPECT_LE(ShowTime("", ten + "\n", "key ctrl\n"), 6u);  // one pause, then the key is seen held
}

TEST(TextWindowCommands, ShowingAndHidingTheWindow) {
  Ran r(u8"あ\nmov %1,0\nbg black,1\nい\nerasetextwindow 0\nbg black,1\nmov %2,0");
  EXPECT_TRUE(r.text().window_shown);
  EXPECT_TRUE(r.h.engine().text.window_in_scene);

  Ran off(u8"あ\ntextoff");
  EXPECT_FALSE(off.text().window_shown);
  EXPECT_FALSE(off.h.engine().text.window_in_scene);
  Ran keep(u8"erasetextwindow 0\nあ\ntextoff");  // textoff hides even then
  EXPECT_FALSE(keep.text().window_shown);
  Ran on(u8"texton");
  EXPECT_TRUE(on.text().window_shown);
  Ran bg(u8"あ\nbg black,1");
  EXPECT_FALSE(bg.text().window_shown);
  Ran mode(u8"あ\ntextmode 0\n@");  // waits without characters are allowed while text is off
  EXPECT_FALSE(mode.text().window_shown);
  EXPECT_EQ(mode.text().textmode, 0);
}

TEST(TextWindowCommands, WindowChipSpritesGoWithTheWindow) {
  auto run = [](const std::string& body) {
    auto h = std::make_unique<EngineHarness>();
    h->RawFile("chip.bmp", testing::Bmp24(4, 4, [](int, int) { return 0x00FF00u; }));
    h->Script(std::string(kHead) + "lsp 5,\":c;chip.bmp\",0,0\nlsp 6,\":c;chip.bmp\",8,0\nwindowchip 5\n" + body +
              "\nend\n");
    EXPECT_EQ(h->Run().outcome, EngineOutcome::kEnded);
    return h;
  };
  auto off = run("textoff");
  EXPECT_EQ(off->engine().scene.sprites[5].visible, 0);
  EXPECT_EQ(off->engine().scene.sprites[6].visible, 1);
  auto on = run("textoff\ntexton");
  EXPECT_EQ(on->engine().scene.sprites[5].visible, 1);
  EXPECT_TRUE(on->engine().text.window_shown);
}

TEST(TextWindowCommands, PictureCommandsHideTheWindowUnlessKeptForStandingPictures) {
  Ran cl(u8"あ\ncl c,1");
  EXPECT_FALSE(cl.text().window_shown);
  Ran kept(u8"erasetextwindow 2\nあ\ncl c,1\ntal c,128,1");
  EXPECT_TRUE(kept.text().window_shown);
  Ran bg(u8"erasetextwindow 2\nあ\nbg black,1");
  EXPECT_FALSE(bg.text().window_shown);
}

TEST(TextWindowCommands, InstantModeShowsTheWindowOncePerLine) {
  auto presents = [](const std::string& setup, const std::string& lines) {
    auto run = [&](const std::string& body) {
      EngineHarness h;
      h.Script(std::string(kHead) + setup + "texton\n" + body + "end\n");
      EXPECT_EQ(h.Run().outcome, EngineOutcome::kEnded);
      return h.platform().present_count();
    };
    return run(lines) - run("");
  };
  EXPECT_EQ(presents("", u8"あいう\n"), 3);
  EXPECT_EQ(presents("textspeed 0\n", u8"あいう\n"), 1);
  EXPECT_EQ(presents("textspeed 0\n", u8"あいう/\n"), 1);
}

TEST(TextWindowCommands, ResetRestoresTheWindowLayout) {
  EngineHarness h;
  h.Script(std::string(kHead) +
           "if %300 == 1 goto *again\nmov %300,1\n"
           "setwindow 0,0,5,4,10,10,0,0,0,0,0,#000000,0,0,639,479\nindent 2\ntextmode 1\n"
           "#ff0000あ@\nend\n*again\nend\n");
  h.Input("wait 100\nmenu 40028\nanswer yes\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  const TextWindow& t = h.engine().text;
  EXPECT_EQ(t.text_x, 21);
  EXPECT_EQ(t.columns, 23);
  EXPECT_EQ(t.pitch_y, 28);
  EXPECT_EQ(t.speed, 20);
  EXPECT_EQ(t.back_colour, 0x999999);
  EXPECT_EQ(t.win_x2, 640);
  EXPECT_EQ(t.win_y2, 480);
  EXPECT_EQ(t.indent, 0);
  EXPECT_EQ(t.colour.Rgb(), 0xFFFFFFu);
  EXPECT_EQ(t.pen_col, 0);
  EXPECT_FALSE(t.window_shown);
  EXPECT_EQ(t.page_record, "");
}

TEST(TextWindowCommands, SettingsCommands) {
  Ran r(
      "setwindow 10,20,30,12,18,20,2,4,15,0,1,#102030,5,6,600,470\n"
      "rubyon 8,9,\"ruby\"\nshadedistance 2,3\nindent 2\nclickstr \"x\",2\nlinkcolor #010203,#040506\n"
      "font \"face\"\nunderline 400\nwindowback\nnoteraseman\nerasetextwindow 2\nwindowchip 7\n"
      "defaultspeed 50,20,5\nsettextspeed 10,90\nspfont \"sp\"\nlocate 3,4\n");
  const TextWindow& t = r.text();
  EXPECT_EQ(t.text_x, 10);
  EXPECT_EQ(t.text_y, 20);
  EXPECT_EQ(t.columns, 30);
  EXPECT_EQ(t.rows, 12);
  EXPECT_EQ(t.pitch_x, 20);
  EXPECT_EQ(t.pitch_y, 24);
  EXPECT_EQ(t.speed, 15);
  EXPECT_EQ(t.bold, 0);
  EXPECT_EQ(t.back_colour, 0x102030);
  EXPECT_EQ(t.win_x1, 5);
  EXPECT_EQ(t.win_y2, 470);
  EXPECT_EQ(t.ruby_w, 8);
  EXPECT_EQ(Utf8(t.ruby_font), "ruby");
  EXPECT_EQ(t.shade_dy, 3);
  EXPECT_EQ(t.link_active_colour, 0x040506u);
  EXPECT_EQ(Utf8(t.default_font_name), "face");
  EXPECT_EQ(r.h.engine().scene.base_line, 400);
  EXPECT_TRUE(r.h.engine().text.window_back);
  EXPECT_TRUE(r.h.engine().text.noteraseman);
  EXPECT_TRUE(t.erase_keep_for_pictures);
  EXPECT_EQ(t.erase_mode, 1);
  EXPECT_EQ(t.windowchip, std::vector<int>{7});
  EXPECT_EQ(t.menu_speeds[2], 5);
  EXPECT_EQ(t.speed_dialog_high, 90);
  // spfont with the name alone copies the window's metrics.
  EXPECT_EQ(t.sprite_font.pitch_x, 20);
  EXPECT_FALSE(t.sprite_font.use_window_font);
  EXPECT_EQ(t.pen_col, 3);
  EXPECT_EQ(t.pen_line, 4);

  Ran bare("rubyon 8,9\nrubyon\nspfont \"a\",10,11,1,2,0,0\nspfont clear");
  EXPECT_EQ(bare.text().ruby_w, -1);
  EXPECT_TRUE(bare.text().sprite_font.use_window_font);
  EXPECT_EQ(bare.text().sprite_font.pitch_y, 13);
}

TEST(TextWindowCommands, SetwindowWithAPictureTakesItsSize) {
  EngineHarness h;
  h.RawFile("win.bmp", testing::Bmp24(40, 30, [](int, int) { return 0x808080u; }));
  h.Script(std::string(kHead) +
           "setwindow 100,200,3,2,10,10,0,0,0,0,0,\"win.bmp\",100,200\nあ@\nsetwindow2 #123456\nend\n");
  h.Input("click\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  const TextWindow& t = h.engine().text;
  EXPECT_EQ(t.win_x2, 139);
  EXPECT_EQ(t.win_y2, 229);
  EXPECT_EQ(t.back_colour, 0x123456);
  EXPECT_TRUE(t.window_shown);
}

TEST(TextWindowCommands, SetwindowEmptiesThePageHistorySetwindow3KeepsIt) {
  const std::string page = std::string(u8"あ\\\nい\n");
  Ran keep(page + "setwindow3 0,0,5,3,10,10,0,0,0,0,0,#000000,0,0,639,479", kClick);
  EXPECT_EQ(keep.text().page_history.size(), 1u);
  EXPECT_EQ(keep.Record(), u8"い\n");
  Ran drop(page + kSmallWindow, kClick);
  EXPECT_TRUE(drop.text().page_history.empty());
  EXPECT_EQ(drop.Record(), "");
  Ran clear(page + "textclear", kClick);
  EXPECT_EQ(clear.text().page_history.size(), 2u);
}

TEST(TextWindowCommands, PuttextShowsAStringAsATextLine) {
  Ran r("mov $0,\"" + std::string(u8"あ") + "\"\nputtext $0+\"" + std::string(u8"い/") + "\"\nputtext \"" +
        std::string(u8"う") + "\"");
  EXPECT_EQ(r.Record(), u8"あいう\n");
  EXPECT_EQ(r.h.Texts(), (std::vector<std::string>{u8"あい/", u8"う"}));
}

TEST(TextWindowCommands, InDebugModeTheTitleFollowsTheScript) {
  EngineHarness h;
  h.File("probe.860", "");
  h.Script(std::string(kHead) + u8"あ\nい\nend\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  EXPECT_EQ(h.platform().title(), "0.txt line:5");
}

TEST(TextWindowCommands, GameStartsWithTheDefaultFontInBothNames) {
  EngineHarness h;
  h.Script(u8"*define\nfont \"other\"\ndefaultfont \"ＭＳ 明朝\"\ngame\n*start\nend\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  EXPECT_EQ(Utf8(h.engine().text.font_name), u8"ＭＳ 明朝");
  EXPECT_EQ(Utf8(h.engine().text.default_font_name), u8"ＭＳ 明朝");
}

TEST(TextErrors, MessagesOfTextLinesAndCommands) {
  struct Case {
    std::string body;
    const char* title;
    const char* message;
  };
  const std::string small = kSmallWindow;
  const Case cases[] = {
      {u8"あ/い", u8"エラー", u8"表示文中の、/の次は改行文字でなければなりません。"},
      {u8"textmode 0\nあ", u8"エラー！", u8"textmodeが非表示設定なのに文字を書こうとしました。"},
      {"setwindow 0,0,5,3,10,10,0,0,0,0,0,#000000,0,0,35,479\n" + std::string(u8"あいうえ"), u8"エラー！",
       u8"文字がウィンドウからはみ出ました"},
      {small + u8"あ\nい\nう\nえ", u8"エラー", u8"文字が枠をはみ出してしまいました。"},
      {small + "br\nbr\nbr\nbr", u8"エラー", u8"文字が枠をはみ出してしまいました。"},
      {u8"{%1 2}", u8"エラー", u8"表示文中の{}の指定が間違っています。"},
      {u8"{#1,2}", u8"エラー", u8"表示文中の{}の指定が間違っています。"},
      {u8"{%1,2", u8"エラー", u8"表示文中の{}の指定が間違っています。"},
      {u8"#12345gあ", u8"構文エラー",
       u8"カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。"},
      {u8"(漢字かんじ)", u8"エラー", u8"表示文中のルビは(親文字/ルビ)の形で閉じてください。"},
      {u8"<1 ボタン", u8"エラー", u8"表示文中のテキストボタンは<番号 文字>の形で閉じてください。"},
      {"setwindow 0,0,-1,3,10,10,0,0,0,0,0,#000000,0,0,639,479", u8"エラー",
       u8"setwindowの縦横文字数指定が間違っています。"},
      {"setwindow 0,0,5,-3,bad", u8"エラー", u8"setwindowの縦横文字数指定が間違っています。"},
      {"spfont other", u8"エラー", u8"spfontの引数は、文字列もしくはclearです。"},
      {"linkcolor \"x\",#000000", u8"エラー", u8"linkcolor命令の第一引数はリンク部分の#カラー指定です。"},
      {"linkcolor #000000,1", u8"エラー", u8"linkcolor命令の第ニ引数はアクティブ時の#カラー指定です。"},
      {"getnextline %1,$2", u8"構文エラー", u8"getnextlineの第１，２引数は数字変数です。"},
      {"getcursorpos 1,%2", u8"構文エラー", u8"getcurposの第１，２引数は数字変数です。"},
      // Positions far outside the screen are the window error, whatever the numbers.
      {u8"locate 2147483647,2147483647\nあ", u8"エラー！", u8"文字がウィンドウからはみ出ました"},
      {"setwindow 2147483647,0,5,4,2147483647,10,2147483647,0,0,0,0,#000000,0,0,639,479\n" + std::string(u8"あ"),
       u8"エラー！", u8"文字がウィンドウからはみ出ました"},
      {u8"locate 0,2147483647\nbr", u8"エラー", u8"文字が枠をはみ出してしまいました。"},
      {u8"textgosub *t\n*again\n@\n*t\ngoto *again", u8"スタックエラー",
       u8"textgosub処理のせいでスタックが溢れました。"},
  };
  for (const Case& c : cases) {
    RunResult r = RunScript(std::string(kHead) + c.body + "\nend\n");
    EXPECT_EQ(r.outcome, EngineOutcome::kScriptError) << c.body;
    EXPECT_EQ(Utf8(r.title), c.title) << c.body;
    EXPECT_EQ(Utf8(r.message), c.message) << c.body;
  }
}

}  // namespace
}  // namespace kv
