// The later script dialect on the reading side: parameter lists continued over lines,
// back-quoted strings, OR conditions, `language`, `name`, `checkkey`, `autosaveoff` and
// `savepoint`, `bclear`, and the faults the lenient reader passes over.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/messages.h"
#include "graphics/button_state.h"
#include "persist/save_data.h"
#include "support/engine_fixture.h"
#include "support/picture_bytes.h"

namespace kv {
namespace {

using testing::EngineHarness;
using testing::Utf8;

// Empty definition block, then the *start label the bodies run from.
constexpr const char* kHead = "*define\ngame\n*start\n";

// Passes a msg constant through the same Utf8 conversion applied to the engine's messages, so both
// sides compare in one encoding.
std::string Message(std::string_view sjis) { return Utf8(sjis); }

struct Ran {
  // Every run gets a 2x2 red a.bmp for the picture commands. Input is fed only when given, and
  // auto_answer defaults to true.
  explicit Ran(const std::string& script, bool lenient = false, const std::string& input = "", bool auto_answer = true)
      : h(HeadlessOptions{.auto_answer = auto_answer}) {
    CompatSettings compat;
    compat.lenient = lenient;
    h.Compat(compat).Script(script);
    h.RawFile("a.bmp", testing::Bmp24(2, 2, [](int, int) { return 0xFF0000u; }));
    if (!input.empty()) h.Input(input);
    result = h.Run();
  }
  // Error gives "" for any outcome other than a script error, so an empty Error() does not mean
  // the run ended.
  bool Ended() const { return result.outcome == EngineOutcome::kEnded; }
  std::string Error() const { return result.outcome == EngineOutcome::kScriptError ? Utf8(result.message) : ""; }
  int32_t Num(int i) { return h.engine().vars.num[static_cast<size_t>(i)]; }
  std::string Str(int i) { return Utf8(h.engine().vars.str[static_cast<size_t>(i)]); }
  EngineHarness h;
  RunResult result;
};

// The two trailing commas join three lines into one select list; the leading blanks, the tab and
// the CRLF line end are all accepted.
TEST(DialectContinuedLists, ATrailingCommaContinuesTheListOnTheNextLine) {
  Ran r(std::string(kHead) +
        "select \"one\",*a,\n"
        "  \"two\",*b,\r\n"
        "\t\"three\",*c\n"
        "*a\nmov %0,1\nend\n*b\nend\n*c\nend\n");
  ASSERT_TRUE(r.Ended()) << Utf8(r.result.report);
  EXPECT_EQ(r.h.EventField("select", "options"), "one\ntwo\nthree");
  EXPECT_EQ(r.Num(0), 1);  // --auto takes the first choice
  // A line ending in + or in a comma after a non-list command does not continue, so this run
  // fails.
  Ran numbers(std::string(kHead) + "mov %0,1+\n2\nadd %1,3,\n" + "end\n");
  EXPECT_FALSE(numbers.Ended());  // only a comma continues a list

  // The next line is then read as the next item, and a statement is no string.
  Ran cut(std::string(kHead) + "select \"one\",*a,\nend\n*a\nend\n");
  EXPECT_EQ(cut.Error(), Message(msg::kMsgStringExpected));
}

// Back quotes keep commas, spaces and double quotes as text, join with + like other strings, may
// be empty, and compare equal to the same double-quoted text.
TEST(DialectBackQuotes, BackQuotedLiteralsAreStringsWithTheirSpaces) {
  Ran r(std::string(kHead) +
        "mov $0,`Yes, go`\n"
        "mov $1,`say \"hi\"`+\"!\"\n"
        "mov $2,``\n"
        "if `a b` = \"a b\" mov %0,1\n"
        "select `Yes, go`,*a,`No`,*b\n*a\n*b\nend\n");
  ASSERT_TRUE(r.Ended()) << Utf8(r.result.report);
  EXPECT_EQ(r.Str(0), "Yes, go");
  EXPECT_EQ(r.Str(1), "say \"hi\"!");
  EXPECT_EQ(r.Str(2), "");
  EXPECT_EQ(r.Num(0), 1);
  EXPECT_EQ(r.h.EventField("select", "options"), "Yes, go\nNo");

  // A back quote as the second byte of a double-byte character does not close the string.
  Ran kanji(std::string(kHead) + "mov $0,`\xE3\x83\xA0x`\nend\n");  // ム is 0x83 0x60
  // The whole character and the x after it come back unchanged, so the string was closed only by
  // the final back quote.
  ASSERT_TRUE(kanji.Ended()) << Utf8(kanji.result.report);
  EXPECT_EQ(kanji.Str(0), "\xE3\x83\xA0x");

  // A back quote left open at the line end gives the newline-in-string error when the reader is
  // not lenient.
  Ran open(std::string(kHead) + "mov $0,`open\nend\n");
  EXPECT_EQ(open.Error(), Message(msg::kMsgNewlineInString));
}

TEST(DialectOrConditions, AnyConditionOfABarListRunsTheStatement) {
  struct Case {
    const char* condition;
    int value;
    int expected;
  };
  // Cases: one bar, two bars, a chain of four, notif negating the whole bar list, a string and a
  // numeric test in one list, and & requiring both sides.
  const Case cases[] = {
      {"if %0=1 | %0=2", 1, 5},    {"if %0=1 | %0=2", 2, 5},           {"if %0=1 | %0=2", 3, 0},
      {"if %0=1 || %0=2", 2, 5},   {"if %0=7|%0=8|%0=9|%0=-1", -1, 5}, {"if %0=7|%0=8|%0=9|%0=-1", 0, 0},
      {"notif %0=1 | %0=2", 2, 0}, {"notif %0=1 | %0=2", 3, 5},        {"if $0=\"x\" | %0=4", 4, 5},
      {"if %0>0 & %0<3", 2, 5},    {"if %0>0 & %0<3", 3, 0},
  };
  for (const Case& c : cases) {
    Ran r(std::string(kHead) + "mov $0,\"y\"\nmov %0," + std::to_string(c.value) + "\n" + c.condition +
          " mov %1,5\nend\n");
    ASSERT_TRUE(r.Ended()) << c.condition << ": " << Utf8(r.result.report);
    EXPECT_EQ(r.Num(1), c.expected) << c.condition << " with " << c.value;
  }
  // Mixing & and | in one condition is refused with the bad-condition message, whichever of them
  // comes first.
  for (const char* mixed : {"if %0=1 & %0=1 | %0=2 mov %1,5", "if %0=2 | %0=1 & %0=1 mov %1,5"}) {
    Ran r(std::string(kHead) + "mov %0,1\n" + mixed + "\nend\n");
    EXPECT_EQ(r.Error(), Message(msg::kMsgBadCondition)) << mixed;
  }
}

TEST(DialectRecords, LanguageAndNameAreStoredAndReported) {
  // name keeps the back quotes inside double-quoted text, name "" records empty text, and a
  // back-quoted `Bob` is stored without its quotes; three name events in all.
  Ran r(std::string("*define\nlanguage english\ngame\n*start\n") +
        "name \"`Ann Lee`\"\nmov %0,1\nname \"\"\nname `Bob`\nend\n");
  ASSERT_TRUE(r.Ended()) << Utf8(r.result.report);
  EXPECT_EQ(r.h.EventField("language", "name"), "english");
  EXPECT_EQ(r.h.engine().dialect.language, "english");
  EXPECT_EQ(r.h.EventCount("name"), 3);
  EXPECT_EQ(r.h.EventField("name", "text", 0), "`Ann Lee`");
  EXPECT_EQ(r.h.EventField("name", "text", 1), "");
  EXPECT_EQ(r.h.engine().dialect.speaker_name, "Bob");
  EXPECT_EQ(r.h.FolderFile("save1.dat"), "");  // nothing drawn, nothing saved by itself
}

TEST(DialectCheckkey, AKeyReadsOneBetweenKeydownAndKeyup) {
  // At wait 20 left, z, shift, f12 and space are held; key names match regardless of case, " "
  // reads the space key, and an unknown name reads 0. left is released at 50, so the check after
  // wait 100 gives 0.
  Ran r(std::string(kHead) +
            "wait 20\n"
            "checkkey %0,\"left\"\ncheckkey %1,\"LEFT\"\ncheckkey %2,\"z\"\ncheckkey %3,\"Shift\"\n"
            "checkkey %4,\"nosuchkey\"\ncheckkey %5,\"F12\"\ncheckkey %6,\" \"\n"
            "wait 100\ncheckkey %10,\"left\"\nend\n",
        false, "keydown left\nkeydown z\nkeydown shift\nkeydown f12\nkeydown space\nwait 50\nkeyup left\n");
  ASSERT_TRUE(r.Ended()) << Utf8(r.result.report);
  for (int v : {0, 1, 2, 3, 5, 6}) EXPECT_EQ(r.Num(v), 1) << "%" << v;
  EXPECT_EQ(r.Num(4), 0);
  EXPECT_EQ(r.Num(10), 0);
  // One event per change a key name reads: "left" went 1 then 0.
  EXPECT_EQ(r.h.EventJson("checkkey", 0), R"({"event":"checkkey","t":0,"key":"left","held":1})");
  EXPECT_EQ(r.h.EventJson("checkkey", 7), R"({"event":"checkkey","t":0,"key":"left","held":0})");

  // checkkey needs a numeric variable; a string one raises its own error.
  Ran wrong(std::string(kHead) + "checkkey $0,\"left\"\nend\n");
  EXPECT_EQ(wrong.Error(), Message(msg::kMsgCheckkeyVariable));
}

// The value %0 had at the save point the file holds.
int32_t SavedNum0(EngineHarness& h) {
  // An empty save file fails the EXPECT but is still passed to the reader; nums[0] is %0 as stored
  // at the save point.
  const std::string file = h.FolderFile("save1.dat");
  EXPECT_FALSE(file.empty());
  return ReadSaveFile(file, h.engine().vars.LocalCount(), 0).nums[0];
}

TEST(DialectSavePoints, AfterAutosaveoffOnlyTextLinesAndSavepointTakeThem) {
  // The text line ends in a backslash and sits between saveoff and saveon, with mov statements
  // changing %0 around it.
  const std::string body = "mov %0,1\nsaveoff\n\xE3\x81\x82\\\nmov %0,2\nsaveon\nmov %0,3\nsavegame 1\nend\n";
  // With autosave on, savegame 1 stores the state at the moment of saving, %0 = 3.
  Ran base(std::string(kHead) + body);
  ASSERT_TRUE(base.Ended()) << Utf8(base.result.report);
  EXPECT_EQ(SavedNum0(base.h), 3);
  // The text line takes its save point even after saveoff, and nothing after it does.
  Ran off(std::string("*define\nautosaveoff\ngame\n*start\n") + body);
  ASSERT_TRUE(off.Ended()) << Utf8(off.result.report);
  EXPECT_EQ(SavedNum0(off.h), 1);
  // After autosaveoff, savepoint takes the save point at %0 = 4, and the later mov does not move
  // it.
  Ran point(std::string("*define\nautosaveoff\ngame\n*start\n") + "mov %0,4\nsavepoint\nmov %0,5\nsavegame 1\nend\n");
  ASSERT_TRUE(point.Ended()) << Utf8(point.result.report);
  EXPECT_EQ(SavedNum0(point.h), 4);
}

TEST(DialectButtons, BclearRemovesEveryButton) {
  // Two buttons are defined and bclear leaves the count at 0.
  Ran r(std::string(kHead) + "btn 1,0,0,10,10,0,0\nbtn 2,20,0,10,10,0,0\nbclear\nend\n");
  ASSERT_TRUE(r.Ended()) << Utf8(r.result.report);
  EXPECT_EQ(r.h.engine().buttons->count, 0);
}

// Each tolerated fault, with the lenient reader on and off.
TEST(DialectLenient, TheLenientReaderPassesOverWhatRealGamesContain) {
  struct Case {
    const char* name;
    std::string script;
    std::string error;  // the message without the lenient reader
    std::string what;   // the tolerated event's `what`
    std::string text;   // a text event the lenient run shows ("" for none)
  };
  // a.bmp is loaded first, so in the last case only the second ld, with its name left out, is at
  // fault.
  const std::string pic = "ld c,\"a.bmp\",1\n";
  // An empty error means the strict run must only fail, its message not compared.
  const Case cases[] = {
      {"misspelt command in the define block", "*define\nautomode_tme -50\ngame\n*start\nmov %0,1\nend\n", "",
       "unknown command", ""},
      {"text line starting with a letter", std::string(kHead) + "Press on which point\xEF\xBC\x9F\\\nmov %0,1\nend\n",
       "", "unknown command", "Press on which point\xEF\xBC\x9F\\"},
      {"the word a alone", std::string(kHead) + "a\nmov %0,1\nend\n", "", "unknown command", "a"},
      {"string open at the line end", std::string(kHead) + "mov $0,\"abc\nmov %0,1\nend\n",
       Message(msg::kMsgNewlineInString), "string not closed before the line end", ""},
      {"blanks after the closing slash", std::string(kHead) + "\xE3\x81\x82/  \n\xE3\x81\x84\\\nmov %0,1\nend\n",
       Message(msg::kMsgSlashNotLast), "blanks after the closing slash", ""},
      {"standing picture without its name", std::string(kHead) + pic + "ld c,1\nmov %0,1\nend\n",
       Message(msg::kMsgStringExpected), "picture name left out", ""},
  };
  // Each case runs twice: strict must fail without tolerated events; lenient must reach %0 = 1,
  // report one tolerated event from 0.txt, and show the text where one is given.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ran strict(c.script, false);
    EXPECT_FALSE(strict.Ended());
    if (!c.error.empty()) {
      EXPECT_EQ(strict.Error(), c.error);
    }
    EXPECT_EQ(strict.h.EventCount("tolerated"), 0);

    Ran lenient(c.script, true);
    ASSERT_TRUE(lenient.Ended()) << Utf8(lenient.result.report);
    EXPECT_EQ(lenient.Num(0), 1);
    ASSERT_EQ(lenient.h.EventCount("tolerated"), 1);
    EXPECT_EQ(lenient.h.EventField("tolerated", "what"), c.what);
    EXPECT_EQ(lenient.h.EventField("tolerated", "file"), "0.txt");
    if (!c.text.empty()) {
      EXPECT_EQ(lenient.h.Texts().at(0), c.text);
    }
  }
}

TEST(DialectLenient, AFaultIsReportedOncePerLineWithWhereItIs) {
  Ran r(std::string(kHead) + "mov %1,0\n*again\nHello there\\\nmov $0,\"open\ninc %1\nif %1<3 goto *again\nend\n",
        true);
  ASSERT_TRUE(r.Ended()) << Utf8(r.result.report);
  EXPECT_EQ(r.h.Texts().size(), 3u);
  EXPECT_EQ(r.Str(0), "open");
  ASSERT_EQ(r.h.EventCount("tolerated"), 2);
  EXPECT_EQ(r.h.EventJson("tolerated", 0),
            R"({"event":"tolerated","t":0,"file":"0.txt","line":6,"what":"unknown command"})");
  EXPECT_EQ(r.h.EventField("tolerated", "line", 1), "7");
}

// The demo's mini-game, called from a small driver: a key pressed in time wins it, none loses.
TEST(DialectMinigame, TheDemoMiniGameWinsWithAnArrowKeyAndLosesWithout) {
  // The script file is read from the source tree; the driver sets %180 to 7, calls *minigame and
  // copies %180 into %0 as the result.
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/games/demo/minigame.txt", std::ios::binary);
  ASSERT_TRUE(in) << "games/demo/minigame.txt";
  std::stringstream minigame;
  minigame << in.rdbuf();
  const std::string script =
      ";mode800\n*define\ngame\n*start\nmov %180,7\ngosub *minigame\nmov %0,%180\nend\n" + minigame.str();
  struct Case {
    const char* input;
    int result;
  };
  // Cases: right after 1200 ms and left after 1300 ms win, up after 1300 ms loses, and no input at
  // all loses.
  for (const Case& c : {Case{"wait 1200\nkeydown right\n", 1}, Case{"wait 1300\nkeydown left\n", 1},
                        Case{"wait 1300\nkeydown up\n", 0}, Case{"", 0}}) {
    EngineHarness h(HeadlessOptions{.auto_answer = true});
    h.RawFile("emblem.png", testing::Png(40, 20, [](int x, int) { return x < 20 ? 0xFF0000u : 0x00FF00u; }));
    h.Script(script);
    if (*c.input != 0) h.Input(c.input);
    const RunResult r = h.Run();
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.report);
    EXPECT_EQ(h.Num(0), c.result) << c.input;
    EXPECT_GT(h.EventCount("effect"), 40);  // every frame of it is shown
    // No extended sprite keeps a name once the mini-game returns.
    for (const ExtendedSprite& sprite : h.engine().scene.extended) EXPECT_TRUE(sprite.name.empty());
    int held = 0;
    // Counts checkkey events reporting a held key; a win has exactly one and a loss none.
    for (int n = 0; n < h.EventCount("checkkey"); ++n) held += h.EventField("checkkey", "held", n) == "1";
    EXPECT_EQ(held, c.result);
  }
}

}  // namespace
}  // namespace kv
