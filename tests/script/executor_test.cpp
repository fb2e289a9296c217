// The executor: statement kinds, text-line assembly, error reports and busy scripts.
#include <gtest/gtest.h>

#include <algorithm>

#include "script/dispatch.h"
#include "support/engine_fixture.h"
#include "support/wav_bytes.h"

namespace kv {
namespace {

using testing::EngineHarness;
using testing::RunScript;
using testing::Sjis;
using testing::Utf8;

constexpr const char* kHead = "*define\ngame\n*start\n";

TEST(Executor, StatementsOnOneLineRunInOrderAndLabelLinesPassThrough) {
  EngineHarness h;
  h.Script(std::string(kHead) + "caption \"a\" : caption \"b\"\n*passing\n  ~ ;note\ncaption \"c\"\nend\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  std::vector<std::string> titles;
  for (int n = 0; n < 4; ++n) titles.push_back(h.EventField("title", "title", n));
  EXPECT_EQ(titles, (std::vector<std::string>{"a", "b", "c", "<none>"}));
  EXPECT_EQ(h.platform().title(), "c");
  EXPECT_TRUE(h.engine().label_log.Contains("passing"));
}

TEST(Executor, TextLinesAreAssembledWithFullWidthNumbersAndStrings) {
  EngineHarness h({.auto_answer = true});
  h.Script(std::string(kHead) +
           u8"mov %0,-12:mov %1,0:mov $2,\"花子\"\n"
           u8"残り%0個、%1個\n"
           u8"「$2」{$2,%0}!w%0!s%1\n"
           u8"ここ\n"
           "end\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  EXPECT_EQ(h.Texts(), (std::vector<std::string>{u8"残り－１２個、０個", u8"「花子」{$2,%0}!w%0!s%1", u8"ここ"}));
}

TEST(Executor, OverlongTextLinesAreCutAt499BytesOnACharacterBoundary) {
  EngineHarness h;
  std::string line;
  for (int i = 0; i < 300; ++i) line += u8"あ";
  h.Script(std::string(kHead) + line + "\nend\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  ASSERT_EQ(h.Texts().size(), 1u);
  EXPECT_EQ(Sjis(h.Texts()[0]).size(), 498u);  // 249 characters: a 250th would not fit whole
}

TEST(Executor, ReportsComposeMessageFileLineAndMarkedContext) {
  RunResult r = RunScript("*define\ngame\n*start\n;a\n;b\ncaption \"x\" : nosuch 1\n");
  EXPECT_EQ(r.outcome, EngineOutcome::kScriptError);
  EXPECT_EQ(Utf8(r.title), u8"構文エラー");
  EXPECT_EQ(Utf8(r.report), u8"不正な命令\"nosuch\"です。\n\n0.txt line:6\n\n|;a\n|;b\n>caption \"x\" : nosuch ");
  // Fewer than three earlier lines: the context starts at the top without a mark.
  RunResult early = RunScript("*define\nbogus\n");
  EXPECT_EQ(Utf8(early.report), u8"不正な命令\"bogus\"です。\n\n0.txt line:2\n*define\n>bogus");
}

TEST(Executor, ScriptErrorsOfTheExecutor) {
  struct Case {
    std::string script;
    const char* title;
    const char* message;
  };
  const Case cases[] = {
      {std::string(kHead) + "caption \"x\"\n", u8"スクリプトエラー", u8"ファイルの終端に達しました。"},
      {u8"*define\nあ\ngame\n", u8"定義ブロックエラー", u8"*defineブロックには、表示文はおけません。"},
      {std::string(kHead) + "xyz\n", u8"構文エラー", u8"不正な命令\"xyz\"です。"},
      {std::string(kHead) + std::string("caption \"a\"\0end\n", 17), u8"スクリプトエラー",
       u8"ファイルの終端に達しました。"},  // a NUL in the middle ends the text
      {"*define\ngame\n", u8"ラベルエラー", u8"ラベル*startは存在しません"},
  };
  for (const Case& c : cases) {
    RunResult r = RunScript(c.script);
    EXPECT_EQ(r.outcome, EngineOutcome::kScriptError) << c.script;
    EXPECT_EQ(Utf8(r.title), c.title) << c.script;
    EXPECT_EQ(Utf8(r.message), c.message) << c.script;
  }
}

TEST(Executor, LeadByteAtTheVeryEndOfTheScriptDoesNotReadPastIt) {
  EngineHarness h;
  h.RawFile("0.txt", std::string("*define\ngame\n*start\n\x82"));
  RunResult r = h.Run();
  // The lone lead byte is a text line; the run then reaches the end of the script.
  EXPECT_EQ(Utf8(r.message), u8"ファイルの終端に達しました。");
  const std::vector<std::string> names = h.EventNames();
  const auto counted = [&](const char* name) {
    return static_cast<size_t>(std::count(names.begin(), names.end(), name));
  };
  ASSERT_EQ(names.size() - counted("menubar") - counted("profile"), 2u);
}

TEST(Executor, VoiceShortHandsAndTheUnderscoreForm) {
  EngineHarness h;
  // The voices play, so their files must be there (the "mp3" voice is read by its contents).
  for (const char* name : {"voice/012.wav", "voice/3.wav", "voice/abc.mp3"})
    h.RawFile(name, testing::WavBytes(testing::Constant(100, 0)));
  h.Script(std::string(kHead) + "v012\ndv3\nmvABC\n_caption \"x\"\nend\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  EXPECT_EQ(h.EventField("voice", "file", 0), "voice\\012.wav");
  EXPECT_EQ(h.EventField("voice", "player", 0), "wave");
  EXPECT_EQ(h.EventField("voice", "file", 1), "voice\\3.wav");
  EXPECT_EQ(h.EventField("voice", "player", 1), "channel0");
  EXPECT_EQ(h.EventField("voice", "file", 2), "voice\\abc.mp3");  // names are lower-cased
  EXPECT_EQ(h.EventField("voice", "player", 2), "music");
  EXPECT_EQ(h.platform().title(), "x");
}

TEST(Executor, BusyLoopsEndAtTheTimeLimit) {
  EngineHarness h({.timeout_ms = 50});
  h.Script(std::string(kHead) + "*loop\ngoto *loop\n");
  RunResult r = h.Run();
  EXPECT_EQ(r.outcome, EngineOutcome::kStalled);
  EXPECT_NE(r.where.find("time limit"), std::string::npos);
  EXPECT_NE(r.where.find("0.txt line:"), std::string::npos);
}

// A busy executor moves the virtual clock 1 ms per 65,536 statements, and a run of separators
// is a statement of its own: between `resettimer` and `gettimer` below lie exactly 4 * 65,536
// of them (the loop's 65,535 rounds of four, `resettimer`, the separators around `for`, and
// `for`), so the clock has moved exactly 4 ms whatever the count was before.
TEST(Executor, BusyLoopsCountEveryStatementAndSeparatorRunTowardsTheClock) {
  const char* loops[] = {
      "resettimer\nfor %0=1 to 65535\nadd %1,%0\nnext\ngettimer %5\nend\n",
      "resettimer : for %0=1 to 65535 : add %1,%0 : next : gettimer %5 : end\n",
      "resettimer\n  for %0=1 to 65535 ~\n  add %1 , %0\t\n  next\n\ngettimer %5\nend\n",
  };
  for (const char* loop : loops) {
    EngineHarness h;
    h.Script(std::string(kHead) + loop);
    ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded) << loop;
    EXPECT_EQ(h.Num(1), static_cast<int32_t>(65535u * 65536u / 2)) << loop;
    EXPECT_EQ(h.Num(5), 4) << loop;
  }
}

}  // namespace
}  // namespace kv
