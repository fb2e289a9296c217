// The page history and the backlog viewer: what is kept and read back by the script, the viewer
// opened by the wheel from a click wait with its pages through the transcript, its exact pixels
// and buttons on a synthetic glyph source, and the errors.
#include "ui/backlog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "graphics/compositor.h"
#include "graphics/font_source.h"
#include "graphics/pixel_ops.h"
#include "platform/headless/headless_platform.h"
#include "support/engine_fixture.h"
#include "support/game_run.h"
#include "support/glyph_sources.h"
#include "support/picture_bytes.h"
#include "support/wav_bytes.h"
#include "text/backlog_state.h"
#include "text/page_record.h"
#include "text/window_text.h"
#include "ui/selection_state.h"

namespace kv::testing {
namespace {

// With textspeed 0, text appears at once. This header is used by the test that builds its own
// script with EngineHarness.
constexpr const char* kHead = "*define\ngame\n*start\ntextspeed 0\n";

// Adds readers for the page history and for the viewer's transcript events to GameRun.
struct Game : GameRun {
  using GameRun::GameRun;
  std::vector<std::string> History() {
    std::vector<std::string> out;
    // Pages are converted to UTF-8 so they can be compared with the u8 literals.
    for (const std::string& p : h.engine().text.page_history) out.push_back(Utf8(p));
    return out;
  }
  // "action page" of each backlog event.
  std::vector<std::string> Viewer() {
    std::vector<std::string> out;
    for (int k = 0; h.EventField("backlog", "action", k) != "<none>"; ++k) {
      out.push_back(h.EventField("backlog", "action", k) + " " + h.EventField("backlog", "page", k));
    }
    return out;
  }
};

TEST(PageHistory, KeepsCommittedPagesUpToTheLimitAndNeverAnEmptyOne) {
  struct Case {
    std::string body;
    std::vector<std::string> history;  // oldest first
  };
  const std::string five = u8"一\ntextcommit\n二\ntextcommit\n三\ntextcommit\n四\ntextcommit\n五\ntextcommit";
  // Commits in a row produce one page, and so does a commit after textclear with nothing new.
  // maxkaisoupage 3 keeps the newest three of five. A limit of 0 or below keeps none. 2147483647
  // keeps all five.
  const Case cases[] = {
      {"", {}},
      {u8"一\ntextcommit\ntextcommit\ntextcommit", {u8"一\n"}},  // one page for commits in a row
      {u8"一\ntextcommit\ntextclear\ntextcommit", {u8"一\n"}},
      {(five), {u8"一\n", u8"二\n", u8"三\n", u8"四\n", u8"五\n"}},
      {("maxkaisoupage 3\n" + five), {u8"三\n", u8"四\n", u8"五\n"}},
      {("maxkaisoupage 0\n" + five), {}},
      {("maxkaisoupage -4\n" + five), {}},
      {("maxkaisoupage 2147483647\n" + five), {u8"一\n", u8"二\n", u8"三\n", u8"四\n", u8"五\n"}},
      // Recording off: nothing is recorded and commits do nothing; on again from there.
      {u8"一\ntextcommit\nlookbackoff\n二\\\nlookbackon\n三\ntextcommit", {u8"一\n", u8"三\n"}},
      // A page wait commits; `lookbackflush` and `setwindow` empty the history.
      {u8"一\\\n二\\", {u8"一", u8"二"}},
      {u8"一\ntextcommit\nlookbackflush\n二\ntextcommit", {u8"二\n"}},
      {u8"一\ntextcommit\nsetwindow 8,16,20,10,26,26,0,2,0,0,0,#000000,0,0,639,479\n二\ntextcommit", {u8"二\n"}},
  };
  for (const Case& c : cases) {
    std::string input;
    // Three clicks are enough for the most page waits any case has, which is two.
    for (int k = 0; k < 3; ++k) input += "wait 50\nclick\n";
    Game g(c.body, input);
    ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << c.body << Utf8(g.result.report) << g.result.where;
    EXPECT_EQ(g.History(), c.history) << c.body;
  }
}

TEST(PageHistory, ScriptReadsPagesBack) {
  Game g(
      u8"一\ntextcommit\n二\n三\ntextcommit\nあいう\nえお\n"
      "getlog $0,1\ngetlog $1,2\ngetlog $2,9\ngetlog $3,0\ngettext $4\nmov $5,\"x\"\ngetlog $5,-1\n"
      "checkpage %0,2\ncheckpage %1,3\ncheckpage %2,0\ncheckpage %3,-7");
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << Utf8(g.result.report);
  // getlog 1 is the newest committed page. 二 and 三 share one page because no commit came between
  // them.
  EXPECT_EQ(g.Str(0), u8"二\n三\n");
  EXPECT_EQ(g.Str(1), u8"一\n");
  EXPECT_EQ(g.Str(2), u8"一\n");  // beyond the oldest: the oldest
  // getlog 0 is the current page with its line ends, while gettext below gives the same text
  // without them. getlog -1 stores an empty string over "x".
  EXPECT_EQ(g.Str(3), u8"あいう\nえお\n");
  EXPECT_EQ(g.Str(4), u8"あいうえお");
  EXPECT_EQ(g.Str(5), "");
  // Only two pages are committed, so checkpage gives 1 for 2 and 0 for 3. It also gives 1 for 0
  // and for -7.
  EXPECT_EQ(g.Num(0), 1);
  EXPECT_EQ(g.Num(1), 0);
  EXPECT_EQ(g.Num(2), 1);
  EXPECT_EQ(g.Num(3), 1);

  struct Case {
    const char* body;
    const char* message;
  };
  // Each wrong argument must stop the run with exactly this message.
  const Case errors[] = {
      {"gettext %0", u8"gettextの引数は文字変数です。"},
      {"getlog %0,1", u8"getlogの第一引数は文字変数です。"},
      {"checkpage $0,1", u8"checkpageの第一引数は数字変数です。"},
      {"lookbackcolor 255", u8"lookbackcolorのパラメータは#rrggbbの色指定です。"},
  };
  for (const Case& c : errors) {
    Game bad(c.body);
    ASSERT_EQ(bad.result.outcome, EngineOutcome::kScriptError) << c.body;
    EXPECT_EQ(Utf8(bad.result.message), c.message);
  }
}

TEST(PageHistory, RestoredPagesKeepTheLimits) {
  ReaderHarness r;
  r.engine.text.max_pages = 2;
  std::string long_page(6000, 'a');
  long_page[4998] = '\x82';  // a lead byte at the cut: the whole character goes
  long_page[4999] = '\xa0';
  // With max_pages 2, the newest two are kept: the long page and "new".
  RestorePageHistory(r.engine, {"old", "", long_page, "new"});
  ASSERT_EQ(r.engine.text.page_history.size(), 2u);
  // The long page is cut to 4998 bytes, dropping the double-byte character whose lead byte sits at
  // index 4998.
  EXPECT_EQ(r.engine.text.page_history[0].size(), 4998u);
  EXPECT_EQ(r.engine.text.page_history[1], "new");
}

TEST(BacklogCommands, ButtonsSpritesColourAndVoiceAreTakenAsGiven) {
  EngineHarness h;
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) {
    h.RawFile(name, Bmp24(12, 8, [](int, int) { return 0x123456u; }));
  }
  h.Script(std::string(kHead) +
           "lookbackbutton \"a.bmp\",\"b.bmp\",\"c.bmp\",\"d.bmp\"\nlookbackcolor #102030\n"
           "lookbackvoice \"page.wav\"\nend\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  const BacklogState& b = *h.engine().backlog;
  // All four pictures are loaded at the command, each 12 pixels wide as drawn.
  for (const SpriteImage& p : b.pictures) EXPECT_EQ(p.Width(), 12);
  EXPECT_EQ(b.colour, 0x102030u);
  // The voice is kept as a name only. page.wav is never supplied, yet the command succeeds.
  EXPECT_EQ(b.voice, "page.wav");
  // Sprite mode is off unless lookbacksp turns it on.
  EXPECT_FALSE(b.sprite_mode);

  Game sprites("lookbacksp 7,8");
  EXPECT_TRUE(sprites.h.engine().backlog->sprite_mode);
  EXPECT_EQ(sprites.h.engine().backlog->back_sprite, 7);
  EXPECT_EQ(sprites.h.engine().backlog->forward_sprite, 8);
  // A picture that is not there is the usual load error.
  Game missing("lookbackbutton \"a.bmp\",\"b.bmp\",\"c.bmp\",\"d.bmp\"");
  // None of the four pictures is supplied in this run.
  EXPECT_EQ(missing.result.outcome, EngineOutcome::kScriptError);
}

TEST(BacklogViewer, WheelFromAClickWaitPagesThroughTheHistoryAndCloses) {
  // Three clicks pass three page waits. Four wheel-ups come next: the fourth, at the oldest of
  // three pages, adds no event. Then come key down, and two wheel-downs, the second of which
  // closes the viewer from page 1. The last click passes 今@.
  const std::string input =
      "wait 50\nclick\nwait 50\nclick\nwait 50\nclick\n"  // three pages
      "wait 100\nwheel 1\nwait 50\nwheel 1\nwait 50\nwheel 1\nwait 50\nwheel 1\n"
      "wait 50\nkey down\nwait 200\nwheel -1\nwait 50\nwheel -1\n"
      "wait 100\nclick";
  Game g("lookbackvoice \"turn.wav\"\n" + std::string(u8"一ページ目\\\n二ページ目\\\n三(頁/ぺーじ)目\\\n今@"), input);
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << g.result.where << Utf8(g.result.report);
  // Page 1 is the newest committed page. The current page 今 is not among the pages.
  EXPECT_EQ(g.Viewer(), (std::vector<std::string>{"open 1", "page 2", "page 3", "page 2", "page 1", "close 1"}));
  // A page ended by its page wait has no line end of its own.
  EXPECT_EQ(g.h.EventField("backlog", "text", 0), u8"三(頁/ぺーじ)目");
  // Event 2 is `page 3`, the oldest page.
  EXPECT_EQ(g.h.EventField("backlog", "text", 2), u8"一ページ目");
  int turns = 0;
  // Counts sysvoice events until the first missing index.
  for (int k = 0; g.h.EventField("sysvoice", "kind", k) != "<none>"; ++k) turns += 1;
  EXPECT_EQ(turns, 4);
}

TEST(BacklogViewer, WithNoPageTheWarningVoicePlaysAndNothingOpens) {
  // The warning voice is the fifth argument of menuselectvoice. With no committed page, the wheel
  // plays it instead of opening the viewer.
  Game g(u8"menuselectvoice \"\",\"\",\"\",\"\",\"warn.wav\",\"\",\"\"\n今@", "wait 50\nwheel 1\nwait 50\nclick");
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << g.result.where;
  EXPECT_TRUE(g.Viewer().empty());
  EXPECT_EQ(g.h.EventField("sysvoice", "file"), "warn.wav");
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that is missing reads as an empty string, which the first check below catches.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BacklogViewer, TheWindowShowsTheCurrentPageAgainAfterwards) {
  const std::string before = ::testing::TempDir() + "backlog_before.bmp";
  const std::string during = ::testing::TempDir() + "backlog_during.bmp";
  const std::string after = ::testing::TempDir() + "backlog_after.bmp";
  // Shots are taken before the wheel opens the viewer, while it is open, and after the right click
  // closes it.
  Game g(u8"前のページ\\\n今のページ@", "wait 50\nclick\nwait 100\nshot " + before + "\nwheel 1\nwait 100\nshot " +
                                            during + "\nrclick\nwait 100\nshot " + after + "\nclick");
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << g.result.where;
  const std::string a = ReadFile(before), b = ReadFile(during), c = ReadFile(after);
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  // The screen after closing must match the one before byte for byte.
  EXPECT_EQ(a, c);
  std::remove(before.c_str());
  std::remove(during.c_str());
  std::remove(after.c_str());
}

// --- exact pixels and buttons on a synthetic glyph source ---

struct Rig {
  ReaderHarness r;
  // A reference to the harness's engine, bound at construction; it stays valid as long as the Rig
  // does.
  Engine& e = r.engine;
  Rig() {
    InitSceneSurfaces(e);
    e.glyphs.source = SolidSource();
    TextWindow& t = e.text;
    // Character cells are 10 pixels wide and high, starting at (10, 10). Column k covers x =
    // 10+10k, and line n covers y = 10+10n.
    t.text_x = t.text_y = 10;
    t.font_w = t.font_h = t.pitch_x = t.pitch_y = 10;
    t.shadow = t.bold = 0;
    t.back_colour = 0x000000;
    t.win_x1 = t.win_y1 = 0;
    // The window spans (0, 0) to (199, 99). The viewer's buttons are placed against these corners.
    t.win_x2 = 199;
    t.win_y2 = 99;
    // Marking the pictures as loaded keeps the viewer from loading its own. Buttons then exist
    // only where Button() creates them.
    e.backlog->pictures_loaded = true;  // no default pictures
    r.Load("");
  }
  void Input(std::string_view text) { r.Input(text); }
  // Reads from the last frame the headless platform presented.
  uint32_t Shown(int x, int y) { return FramePixel(r.platform.LastFrame(), x, y); }
  void Button(int which, uint32_t colour) {
    SpriteImage& p = e.backlog->pictures[static_cast<size_t>(which)];
    // Each button is an 8×6 picture of one colour. The ASSERT works here because the function
    // returns void.
    ASSERT_TRUE(CreateImage(p, 8, 6));
    FillImageRect(p, 0, 0, 7, 5, static_cast<int32_t>(colour));
  }
};

TEST(BacklogPixels, PagesAreDrawnInTheViewerColourOverTheEmptyWindow) {
  Rig rig;
  // Page 1 is the newest page, "一\n二三".
  rig.e.text.page_history = {Sjis(u8"古い"), Sjis(u8"一\n二三")};
  // The current page in the text layer: it must not show while the viewer is open.
  rig.e.text.window_in_scene = true;
  DrawGlyph(rig.e, 50, 50, 0x82, 0xA0, TextColour::FromRgb(0x0000FF));
  rig.e.backlog->colour = 0x30C0F0;
  // Nothing is queued as input, so the viewer draws page 1 and then stalls waiting. The frame
  // checked is the one drawn before the stall.
  EXPECT_THROW(ShowBacklog(rig.e), EngineStalled);  // no input: the viewer waits on page 1
  EXPECT_EQ(rig.Shown(12, 12), 0x30C0F0u);          // 一 at line 0
  EXPECT_EQ(rig.Shown(15, 25), 0x30C0F0u);          // 二 at line 1
  EXPECT_EQ(rig.Shown(25, 25), 0x30C0F0u);          // 三
  EXPECT_EQ(rig.Shown(25, 15), 0x000000u);
  EXPECT_EQ(rig.Shown(55, 55), 0x000000u);  // the current page's text is left out
  // The layer still holds it, untouched by the viewer.
  EXPECT_EQ(rig.e.glyphs.layer.coverage[static_cast<size_t>(55) * 640 + 55], 255);
  // Coverage rows are 640 entries wide. The viewer's text does not go into this layer.
  EXPECT_EQ(rig.e.glyphs.layer.coverage[static_cast<size_t>(12) * 640 + 12], 0);
}

TEST(BacklogPixels, PictureButtonsShowOnlyWhereAPageLiesAndPageOnAClick) {
  Rig rig;
  rig.e.text.page_history = {Sjis(u8"古"), Sjis(u8"新")};
  rig.Button(kBackPointed, 0xFF0000);
  rig.Button(kBackNormal, 0x800000);
  rig.Button(kForwardPointed, 0x00FF00);
  rig.Button(kForwardNormal, 0x008000);
  // Page back stands at (199 - 8, 0), page forward at (191, 99 - 6).
  rig.Input("move 195 3\nwait 20\nclick 195 3\nwait 20\nmove 100 50");
  EXPECT_THROW(ShowBacklog(rig.e), EngineStalled);
  EXPECT_EQ(rig.e.backlog->page, 2);
  // On the oldest page: no page-back button, the page-forward one in its normal picture.
  EXPECT_EQ(rig.Shown(195, 3), 0x000000u);
  EXPECT_EQ(rig.Shown(195, 96), 0x008000u);

  Rig pointed;
  pointed.e.text.page_history = {Sjis(u8"古"), Sjis(u8"新")};
  pointed.Button(kBackPointed, 0xFF0000);
  pointed.Button(kBackNormal, 0x800000);
  pointed.Button(kForwardPointed, 0x00FF00);
  pointed.Button(kForwardNormal, 0x008000);
  // Only the pointer moves, so the viewer stays on page 1 and the back button shows its pointed
  // colour.
  pointed.Input("move 195 3");
  EXPECT_THROW(ShowBacklog(pointed.e), EngineStalled);
  EXPECT_EQ(pointed.Shown(195, 3), 0xFF0000u);
  EXPECT_EQ(pointed.Shown(195, 96), 0x000000u);  // the newest page has no page-forward button
}

TEST(BacklogPixels, SpriteButtonsShowWhereAPageLiesAndTheirSecondCellWhilePointedAt) {
  Rig rig;
  rig.e.text.page_history = {Sjis(u8"古"), Sjis(u8"新")};
  for (int n : {5, 6}) {
    SpriteSlot& s = rig.e.scene.sprites[static_cast<size_t>(n)];
    s.name = "button";
    ASSERT_TRUE(CreateImage(s.image, 20, 10));
    // Two cells of 10 pixels side by side. Cell 0 is the normal look and cell 1 the pointed look.
    s.image.cell_count = 2;
    FillImageRect(s.image, 0, 0, 9, 9, 0x2040A0);    // cell 0
    FillImageRect(s.image, 10, 0, 19, 9, 0xE0C020);  // cell 1
    s.x = 300;
    // Sprite 5 covers (300..319, 300..309) and sprite 6 covers (300..319, 320..329).
    s.y = n == 5 ? 300 : 320;
  }
  rig.e.backlog->sprite_mode = true;
  rig.e.backlog->back_sprite = 5;
  rig.e.backlog->forward_sprite = 6;
  rig.Input("move 305 305");
  EXPECT_THROW(ShowBacklog(rig.e), EngineStalled);
  EXPECT_EQ(rig.Shown(305, 305), 0xE0C020u);  // page back, pointed at
  EXPECT_EQ(rig.Shown(305, 325), 0x000000u);  // no newer page: no page-forward sprite

  Rig closing;
  closing.e.text.page_history = {Sjis(u8"古"), Sjis(u8"新")};
  SpriteSlot& s = closing.e.scene.sprites[5];
  s.name = "button";
  ASSERT_TRUE(CreateImage(s.image, 10, 10));
  closing.e.backlog->sprite_mode = true;
  closing.e.backlog->back_sprite = 5;
  closing.Input("wait 20\nrclick");
  // A right click closes the viewer. ShowBacklog then returns 1 and hides the back sprite it
  // showed.
  EXPECT_EQ(ShowBacklog(closing.e), 1);
  EXPECT_EQ(s.visible, 0);
}

TEST(BacklogPixels, ClosingPutsTheCurrentPageBack) {
  Rig rig;
  rig.e.text.page_history = {Sjis(u8"古")};
  rig.e.text.window_in_scene = true;
  rig.e.text.window_shown = true;
  DrawGlyph(rig.e, 50, 50, 0x82, 0xA0, TextColour::FromRgb(0x0000FF));
  rig.Input("rclick");
  // Closing redraws the current page's glyph at (50, 50), clears the viewer's text and resets
  // backlog_showing.
  EXPECT_EQ(ShowBacklog(rig.e), 1);
  EXPECT_EQ(rig.Shown(55, 55), 0x0000FFu);
  EXPECT_EQ(rig.Shown(12, 12), 0x000000u);
  EXPECT_FALSE(rig.e.glyphs.backlog_showing);
}

}  // namespace
}  // namespace kv::testing
