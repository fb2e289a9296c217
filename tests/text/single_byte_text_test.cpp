// Single-byte text: back-quoted segments, the prefix form, English-mode lines and single-byte
// ordinary lines; glyphs by their own advances, word wrap, new pages where a page fills, the
// line-breaking lists, and the same text in the page record, the backlog and choices.
#include <gtest/gtest.h>

#include "graphics/glyphs.h"
#include "support/engine_fixture.h"
#include "text/window_text.h"

namespace kv {
namespace {

using testing::EngineHarness;
using testing::FramePixel;
using testing::Sjis;
using testing::Utf8;

constexpr const char* kHead = "*define\ngame\n*start\n";
// 200 pixels a line (ten 20-pixel cells), four lines at a 24-pixel pitch from (10, 10); no
// delays, shadow or bold; a black window.
constexpr const char* kWindow = "setwindow 10,10,10,4,20,20,0,4,0,0,0,#000000,0,0,639,479\n";
constexpr int kLineWidth = 200;
// The same with 600 pixels a line, for lines that must not wrap.
constexpr const char* kWideWindow = "setwindow 10,10,30,4,20,20,0,4,0,0,0,#000000,0,0,639,479\n";
// A click once the text before a wait has been shown.
constexpr const char* kClick = "wait 100\nclick\n";

std::string Clicks(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += kClick;
  return s;
}

struct Ran {
  explicit Ran(const std::string& body, const std::string& input = "", CompatSettings compat = {}) {
    h.Script(std::string(kHead) + body + "\nend\n");
    h.Compat(compat);
    if (!input.empty()) h.Input(input);
    result = h.Run();
  }
  bool Ended() const { return result.outcome == EngineOutcome::kEnded; }
  TextWindow& text() { return h.engine().text; }
  std::string Record() { return Utf8(text().page_record); }
  std::string Page(size_t k) { return k < text().page_history.size() ? Utf8(text().page_history[k]) : "<none>"; }
  EngineHarness h;
  RunResult result;
};

// The window font's single-byte glyphs as the engine draws them, from a cache of the test's own.
struct Font {
  GlyphCache cache;
  GlyphFont font{"", 20, 20, false, false, true};
  Font() { font.face = std::string(kStartFontName); }
  int Advance(char c) { return GlyphAdvance(cache, font, static_cast<uint8_t>(c)); }
  int Width(std::string_view s) {
    int w = 0;
    for (char c : s) w += Advance(c);
    return w;
  }
};

TEST(SingleByteFont, AdvancesAreTheGlyphsOwnAndNotAHalfCell) {
  Font f;
  EXPECT_LT(f.Advance('i'), f.Advance('W'));
  EXPECT_LT(f.Advance('l'), f.Advance('m'));
  EXPECT_GT(f.Advance(' '), 0);
  EXPECT_LE(f.Advance('W'), 20);
}

TEST(SingleByteText, WordsWrapAtTheLastBlankThatFitsAndLongWordsBreak) {
  struct Case {
    const char* sentence;
    std::vector<std::string> lines;
    bool word_broken = false;  // the first line ends inside a word too long for any line
  };
  const Case cases[] = {
      {"The quick brown fox jumps over the lazy dog.", {"The quick brown fox", "jumps over the lazy", "dog."}},
      {"Short words fill a line as far as they go.", {"Short words fill a line", "as far as they go."}},
      {"Extraordinarily incomprehensibilities", {"Extraordinarily", "incomprehensibilities"}},
      {"Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bc", {"Aaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaa bc"}, true},
      {"Two  blanks   stay inside, and blanks at a break go.",
       {"Two  blanks   stay", "inside, and blanks at", "a break go."}},
  };
  Font f;
  for (const Case& c : cases) {
    // The expected lines are a word wrap of this font: each fits, and the next word (or, in a
    // broken word, the next letter) would not.
    for (size_t k = 0; k < c.lines.size(); ++k) {
      EXPECT_LE(f.Width(c.lines[k]), kLineWidth) << c.lines[k];
      if (k + 1 == c.lines.size()) continue;
      const std::string& next = c.lines[k + 1];
      const std::string more = c.word_broken && k == 0 ? next.substr(0, 1) : " " + next.substr(0, next.find(' '));
      EXPECT_GT(f.Width(c.lines[k] + more), kLineWidth) << c.lines[k];
    }
    for (const std::string form : {"`%s`", "`%s"}) {
      std::string line = form;
      line.replace(line.find("%s"), 2, c.sentence);
      Ran r(kWindow + line);
      EXPECT_TRUE(r.Ended()) << Utf8(r.result.report);
      EXPECT_EQ(r.h.Texts(), c.lines) << line;
    }
  }
}

TEST(SingleByteText, GlyphsAreDrawnAtTheirOwnAdvancesWithBlanksAndInlineColours) {
  struct Case {
    const char* line;
    const char* shown;
    std::vector<uint32_t> colours;  // per shown character
  };
  const Case cases[] = {
      {"`Wave, jig.`", "Wave, jig.", std::vector<uint32_t>(10, 0xFFFFFF)},
      {"`Ti#ff0000 lt#00ff00`", "Ti lt", {0xFFFFFF, 0xFFFFFF, 0xFF0000, 0xFF0000, 0xFF0000}},
      {"english\n>Mix! #7", "Mix! #7", std::vector<uint32_t>(7, 0xFFFFFF)},
  };
  for (const Case& c : cases) {
    Ran r(std::string(kWindow) + c.line);
    ASSERT_TRUE(r.Ended()) << Utf8(r.result.report);
    Font f;
    SpriteImage expected;
    ASSERT_TRUE(CreateImage(expected, 640, 480));
    int x = 10;
    const std::string shown = c.shown;
    for (size_t k = 0; k < shown.size(); ++k) {
      const auto ch = static_cast<uint8_t>(shown[k]);
      if (ch != ' ') {
        const CoverageCell* cell = GlyphCoverage(f.cache, f.font, false, ch, 0);
        ASSERT_NE(cell, nullptr);
        BlendGlyph(expected, *cell, x, 10, c.colours[k], GlyphShadow::kNone, {}, nullptr);
      }
      x += f.Advance(shown[k]);
    }
    const FrameView frame = r.h.platform().LastFrame();
    int differing = 0;
    for (int py = 0; py < 40; ++py) {
      for (int px = 0; px < 260; ++px) differing += FramePixel(frame, px, py) != PixelColor(expected, px, py);
    }
    EXPECT_EQ(differing, 0) << c.line;
  }
}

TEST(SingleByteText, TheBacklogDrawsAPageOfSingleByteTextAsItWasShown) {
  Ran r(std::string(kWindow) + "lookbackcolor #ff0000\n`Wave, jig.`\\\n" + u8"あ@",
        std::string(kClick) + "wait 100\nwheel 1\n");
  ASSERT_EQ(r.result.outcome, EngineOutcome::kStalled) << r.result.where;
  Font f;
  SpriteImage expected;
  ASSERT_TRUE(CreateImage(expected, 640, 480));
  int x = 10;
  for (char ch : std::string("Wave, jig.")) {
    if (ch != ' ')
      BlendGlyph(expected, *GlyphCoverage(f.cache, f.font, false, static_cast<uint8_t>(ch), 0), x, 10, 0xFF0000,
                 GlyphShadow::kNone, {}, nullptr);
    x += f.Advance(ch);
  }
  const FrameView frame = r.h.platform().LastFrame();
  int differing = 0;
  for (int py = 0; py < 40; ++py) {
    for (int px = 0; px < 260; ++px) differing += FramePixel(frame, px, py) != PixelColor(expected, px, py);
  }
  EXPECT_EQ(differing, 0);
}

TEST(SingleByteText, SegmentBytesAreLiteralAndOnlyColoursAndTheClosingQuoteAct) {
  // "$1", "#zz", "@", ruby and button marks inside a segment are text: one click for the page.
  Ran r(std::string(kWideWindow) + "mov $1,\"no\"\n`$1 #zz @ (10cm) <witch> {%0,5}`\\", Clicks(1));
  ASSERT_TRUE(r.Ended()) << Utf8(r.result.report) << r.result.where;
  EXPECT_EQ(r.h.Texts(), std::vector<std::string>{"$1 #zz @ (10cm) <witch> {%0,5}\\"});
  EXPECT_EQ(r.Page(0), "`$1 #zz @ (10cm) <witch> {%0,5}`");
  EXPECT_EQ(r.h.Num(0), 0);

  // Between segments the inline controls work: the "@" waits, "$1" is substituted.
  Ran between(std::string(kWideWindow) + "mov $1,\"X\"\n`A B`@$1`C`\\", Clicks(2));
  ASSERT_TRUE(between.Ended()) << between.result.where;
  // Single-byte text between segments joins them in the record.
  EXPECT_EQ(between.Page(0), "`A BXC`");

  // An unclosed last segment: a final "@", "\" or "/" is still the control.
  for (const char* tail : {"@", "\\", "/"}) {
    Ran open(std::string(kWideWindow) + "`A` `Typo at the end" + tail + "  \n`more`\\", Clicks(2));
    EXPECT_EQ(open.result.outcome, EngineOutcome::kEnded) << tail << open.result.where;
    EXPECT_EQ(open.h.Texts().at(0), std::string("A Typo at the end") + tail) << tail;
  }
  Ran slash(std::string(kWideWindow) + "`Joined /\n`here`");
  EXPECT_EQ(slash.Record(), "`Joined here`\n");
}

TEST(SingleByteText, PrefixFormKeepsWaitsAndSubstitutesOnlyRealVariables) {
  Ran r(std::string(kWideWindow) +
            "numalias hp,3\nmov %3,42\nmov $2,\"Ann\"\n`  Hi $2, hp %hp!@ 50% of 1/2? (*sobs*) <a> {x} _!sd\\",
        Clicks(2));
  ASSERT_TRUE(r.Ended()) << Utf8(r.result.report) << r.result.where;
  EXPECT_EQ(r.h.Texts(), std::vector<std::string>{"  Hi Ann, hp 42!@ 50% of 1/2? (*sobs*) <a> {x} _!sd\\"});
  EXPECT_EQ(r.Page(0), "`  Hi Ann, hp 42! 50% of 1/2? (*sobs*) <a> {x} _`");

  // Without a second click the "@" in the middle holds the line.
  Ran waits(std::string(kWideWindow) + "`One.@ Two.\\", Clicks(1));
  EXPECT_EQ(waits.result.outcome, EngineOutcome::kStalled);
}

TEST(SingleByteText, EnglishModeLinesAreAllTextButWaitsAndTheirGreaterThanSign) {
  Ran r(std::string(kWideWindow) + "english\n>Stop! Now. #ff0000 _x_ $1\\\ntextcolor #00ff80\n>Next", Clicks(1));
  ASSERT_TRUE(r.Ended()) << r.result.where;
  EXPECT_EQ(r.Page(0), "`Stop! Now. #ff0000 _x_ $1`");
  EXPECT_EQ(r.Record(), "`Next`\n");
  // The "#ff0000" was text; `textcolor` is what colours English lines.
  EXPECT_EQ(r.text().colour.Rgb(), 0x00FF80u);
  // Other lines keep the ordinary rules.
  Ran plain(std::string(kWideWindow) + u8"english\nあ !い");
  EXPECT_EQ(plain.Record(), u8"あい\n");
}

TEST(SingleByteText, AFullPageGoesOnToANewPageAfterAPageWait) {
  // Two lines a page: the paragraph needs three, so it waits once and goes on at the top.
  const std::string two_lines = "setwindow 10,10,10,2,20,20,0,4,0,0,0,#000000,0,0,639,479\n";
  const std::string line = "`The quick brown fox jumps over the lazy dog.\\";
  Ran r(two_lines + line, Clicks(2));
  ASSERT_TRUE(r.Ended()) << r.result.where;
  EXPECT_EQ(r.h.EventCount("newpage"), 1);
  EXPECT_EQ(r.h.Texts(), (std::vector<std::string>{"The quick brown fox", "jumps over the lazy", "dog.\\"}));
  EXPECT_EQ(r.Page(0), "`The quick brown fox `\n`jumps over the lazy `");
  EXPECT_EQ(r.Page(1), "`dog.`");
  // A single-byte line that ends on the last line: the next one starts the new page.
  Ran next(two_lines + "`One`\n`Two`\n`Three`", Clicks(1));
  ASSERT_TRUE(next.Ended()) << next.result.where;
  EXPECT_EQ(next.Page(0), "`One`\n`Two`");
  EXPECT_EQ(next.Record(), "`Three`\n");
  // Double-byte text keeps its overflow error.
  Ran base(two_lines + u8"あ\nい\nう");
  EXPECT_EQ(base.result.outcome, EngineOutcome::kScriptError);
}

TEST(SingleByteText, AWaitATextRoutineTookOverAtTheEndOfAFullPageLeadsToANewPage) {
  EngineHarness h;
  h.Script(std::string("*define\ntextgosub *tg\ngame\n*start\n") +
           "setwindow 10,10,10,2,20,20,0,4,0,0,0,#000000,0,0,639,479\n`One\n`Two@\n`Three\nend\n*tg\ntexec\nreturn\n");
  h.Input(kClick);
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  EXPECT_EQ(h.EventCount("newpage"), 1);
  ASSERT_EQ(h.engine().text.page_history.size(), 1u);
  EXPECT_EQ(Utf8(h.engine().text.page_history[0]), "`One`\n`Two`");
  EXPECT_EQ(Utf8(h.engine().text.page_record), "`Three`\n");
}

TEST(SingleByteText, KinsokuListsCanBeAddedToAndReplaced) {
  const std::string small = "setwindow 0,0,5,4,10,10,0,0,0,0,0,#000000,0,0,639,479\n";
  struct Case {
    const char* define;
    const char* line;
    const char* record;
  };
  const Case cases[] = {
      {"", u8"あいうえお”", u8"あいうえお\n”\n"},
      {u8"addkinsoku \"”\",\"\"\n", u8"あいうえお”", u8"あいうえ\nお”\n"},
      {u8"addkinsoku \"\",\"a“\"\n", u8"あいうえ“お", u8"あいうえ\n“お\n"},
      {"", u8"あいうえお、か", u8"あいうえ\nお、か\n"},
      {"setkinsoku \"\",\"\"\n", u8"あいうえお、か", u8"あいうえお\n、か\n"},
  };
  for (const Case& c : cases) {
    EngineHarness h;
    h.Script(std::string("*define\n") + c.define + "game\n*start\n" + small + c.line + "\nend\n");
    ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded) << c.line;
    EXPECT_EQ(Utf8(h.engine().text.page_record), c.record) << c.define << c.line;
  }
}

TEST(SingleByteText, OrdinaryLinesKeepBlanksAndBangsWhenTheGameWritesSingleByteText) {
  CompatSettings compat;
  compat.single_byte_text = true;
  const std::string line = u8"\"Hello, world!\" she said!w10 softly.　はい";
  Ran r(std::string(kWideWindow) + line, "", compat);
  ASSERT_TRUE(r.Ended()) << Utf8(r.result.report);
  EXPECT_EQ(r.Record(), u8"`\"Hello, world!\" she said softly.`　はい\n");
}

TEST(SingleByteText, GettextAndTheBacklogGiveTheTextBackAsSingleByteText) {
  Ran r(std::string(kWideWindow) + "`Hello there, you.`@\ngettext $0\n`Again`\\\n$0\\", Clicks(3));
  ASSERT_TRUE(r.Ended()) << r.result.where;
  EXPECT_EQ(r.h.Str(0), "`Hello there, you.`");
  // Shown again, the string is laid out as the line was.
  EXPECT_EQ(r.Page(1), "`Hello there, you.`");
}

TEST(SingleByteText, ChoicesOfASingleByteGameKeepTheirLeadingBlanks) {
  Ran r(std::string(kWideWindow) + "`Pick one.`\nselect \"  Yes, go\",*a,\"No\",*b\n*a\n*b");
  EXPECT_EQ(r.result.outcome, EngineOutcome::kStalled);
  Font f;
  // The first inked column of the first choice's line lies past the two blanks.
  const TextLayer& layer = r.h.engine().glyphs.layer;
  int first_ink = -1;
  for (int x = 0; x < 300 && first_ink < 0; ++x) {
    for (int y = 34; y < 54; ++y) {
      if (layer.coverage[static_cast<size_t>(y) * static_cast<size_t>(layer.width) + static_cast<size_t>(x)] != 0) {
        first_ink = x;
        break;
      }
    }
  }
  EXPECT_GE(first_ink, 10 + 2 * f.Advance(' '));
  EXPECT_LT(first_ink, 10 + 2 * f.Advance(' ') + f.Advance('Y'));
}

TEST(SingleByteText, StringSpritesOfSingleByteTextAreAsWideAsTheirGlyphs) {
  Ran r(std::string(kWindow) + "lsp 1,\":s/20,20,0;#ffffff`Wide`\",0,0\ngetspsize 1,%0,%1\n" +
        "lsp 2,\":s/20,20,0;#ffffffWide\",0,0\ngetspsize 2,%2,%3");
  ASSERT_TRUE(r.Ended()) << Utf8(r.result.report);
  Font f;
  EXPECT_EQ(r.h.Num(0), f.Width("Wide"));
  EXPECT_EQ(r.h.Num(2), 40);  // two bytes a cell without back quotes
}

}  // namespace
}  // namespace kv
