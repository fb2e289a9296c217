// The label table and jumps by name.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace kv {
namespace {

using testing::EngineHarness;
using testing::RunScript;
using testing::Utf8;

TEST(Labels, ContinuationOffsetsAndCase) {
  EngineHarness h;
  h.Script("*define\ngame\n*Start  ;comment\nend\n*after:*not_a_label\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  const Engine& e = h.engine();
  int start = e.labels.Find("start");
  ASSERT_GE(start, 0);
  EXPECT_EQ(e.script.buffer.compare(static_cast<size_t>(start), 8, ";comment"), 0);  // blanks skipped, not the comment
  int after = e.labels.Find("after");
  EXPECT_EQ(e.script.buffer.compare(static_cast<size_t>(after), 13, ":*not_a_label"), 0);
  EXPECT_EQ(e.labels.Find("not_a_label"), -1);  // only a "*" that starts a line defines a label
  EXPECT_TRUE(e.label_log.Contains("start"));
}

TEST(Labels, ErrorsAndLimits) {
  struct Case {
    std::string script;
    const char* title;
    const char* message;
  };
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "*l" + std::to_string(i) + "\n";
  const Case cases[] = {
      {"*define\ngame\n*ABC\n*abc\n", u8"エラー", u8"ラベル*abcの多重定義です。"},
      {"*define\ngame\n*start\ngoto *after\n:*after\n", u8"ラベルエラー", u8"ラベル*afterは存在しません"},
      {"*define\ngame\n" + many + "*start\n", u8"エラー", u8"ラベルが5000を超えました。"},
      {"*define\ngame\n*" + std::string(300, 'a') + "\n", u8"命令エラー",
       nullptr},  // the name is longer than a token may be
  };
  for (const Case& c : cases) {
    RunResult r = RunScript(c.script);
    EXPECT_EQ(r.outcome, EngineOutcome::kScriptError);
    EXPECT_EQ(Utf8(r.title), c.title);
    if (c.message != nullptr) {
      EXPECT_EQ(Utf8(r.message), c.message);
    }
  }
  // Exactly 10000 labels (define and start among them) still load.
  std::string fits;
  for (int i = 0; i < 9998; ++i) fits += "*l" + std::to_string(i) + "\n";
  EXPECT_EQ(RunScript("*define\ngame\n" + fits + "*start\nend\n").outcome, EngineOutcome::kEnded);
}

TEST(Labels, LongTokenMessageCarriesTheFirst255Bytes) {
  RunResult r = RunScript("*define\ngame\n*start\n" + std::string(300, 'x') + "\n");
  EXPECT_EQ(Utf8(r.message), u8"長すぎるトークンです:" + std::string(255, 'x'));
}

}  // namespace
}  // namespace kv
