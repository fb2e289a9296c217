// The debug window headless: its trace lines as "debug" events, "debuglog.txt", and step
// execution answered by message boxes.
#include <gtest/gtest.h>

#include "debug/debug_state.h"
#include "support/engine_fixture.h"

namespace kv::testing {
namespace {

// Wraps a headless engine harness: Run writes the two script files, runs them and expects a normal
// end, printing the engine's message if the run stopped any other way.
struct DebugRun {
  EngineHarness h;
  explicit DebugRun(HeadlessOptions options = {}) : h(options) {}
  RunResult Run(const std::string& first_file, const std::string& second_file) {
    h.File("0.txt", first_file);
    h.File("1.txt", second_file);
    RunResult r = h.Run();
    EXPECT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
    return r;
  }
  std::vector<std::string> DebugLines() {
    std::vector<std::string> out;
    for (int n = 0;; ++n) {
      std::string text = h.EventField("debug", "text", n);
      if (text == "<none>") return out;
      out.push_back(text);
    }
  }
  // Counts the events whose name matches exactly; each comparison adds 0 or 1.
  int Count(const std::string& event) {
    int n = 0;
    for (const auto& name : h.EventNames()) n += name == event;
    return n;
  }
};

TEST(DebugWindow, TracesCommandsWithFileLineAndVariableReads) {
  DebugRun r;
  r.Run("*define\ngame\n*start\ncreatedebugwindow\ndebuglog 1\ngoto *next\n",
        "*next\n\nmov %5,7\nadd %6,%5\nmov $2,\"abc\"\nmov $3,$2\ncreatedebugwindow\ndebuglog 0\nmov %7,%5\nend\n");
  const std::vector<std::string> lines = r.DebugLines();
  const std::vector<std::string> expected = {
      "0.txt line:5 命令:debuglog\r\n> debuglog 1\n",
      "0.txt line:6 命令:goto\r\n> goto *next\n",
      "1.txt line:3 命令:mov\r\n> mov %5,7\n",
      "1.txt line:4 命令:add\r\n> add %6,%5\n",
      "数字変数%5へアクセス：値7",
      "1.txt line:5 命令:mov\r\n> mov $2,\"abc\"\n",
      "1.txt line:6 命令:mov\r\n> mov $3,$2\n",
      "文字列変数$2へアクセス：値\"abc\"",
      "1.txt line:7 命令:createdebugwindow\r\n> createdebugwindow\n",
      "1.txt line:8 命令:debuglog\r\n> debuglog 0\n",
      "1.txt line:9 命令:mov\r\n> mov %7,%5\n",
      "数字変数%5へアクセス：値7",
      "1.txt line:10 命令:end\r\n> end\n",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(r.Count("debugwindow"), 1);  // a second createdebugwindow changes nothing

  // The log holds what was traced while it was on: commands in binary form with "\r\n" after
  // the record, variable lines with "\n".
  auto log = r.h.folder().ReadFile("debuglog.txt");
  ASSERT_TRUE(log);
  // The log holds entries 1 to 9. The debuglog 1 at entry 0 is traced before it turns logging on,
  // while debuglog 0 at entry 9 is still logged before it turns it off.
  std::string want;
  for (size_t i = 1; i <= 9; ++i)
    want += expected[i] + (expected[i].find("txt line:") != std::string::npos ? "\r\n" : "\n");
  EXPECT_EQ(Utf8(*log), want);
  // The trace box keeps the last trace line, the one for end, in Shift_JIS form.
  EXPECT_EQ(r.h.engine().debug->trace_box, Sjis(expected.back()));
}

TEST(DebugWindow, NothingIsTracedOrLoggedWithoutTheWindow) {
  DebugRun r;
  r.Run("*define\ngame\n*start\ndebuglog 1\nmov %1,%2\ngoto *next\n", "*next\nend\n");
  EXPECT_TRUE(r.DebugLines().empty());
  EXPECT_FALSE(r.h.folder().ReadFile("debuglog.txt"));
}

// Each run gets a fresh harness, so the previous log is copied in as raw bytes before the run and
// saved back afterwards; value_or("") keeps the loop going if no log was written.
TEST(DebugWindow, LogAppendsAcrossRuns) {
  MemoryFileSystem keep;
  for (int run = 0; run < 2; ++run) {
    DebugRun r;
    if (auto old = keep.ReadFile("debuglog.txt")) r.h.RawFile("debuglog.txt", *old);
    r.Run("*define\ngame\n*start\ncreatedebugwindow\ndebuglog 1\ngoto *next\n", "*next\nend\n");
    keep.WriteFileAtomic("debuglog.txt", r.h.folder().ReadFile("debuglog.txt").value_or(""));
  }
  const std::string log = Utf8(*keep.ReadFile("debuglog.txt"));
  const std::string once = "0.txt line:6 命令:goto\r\n> goto *next\n\r\n1.txt line:2 命令:end\r\n> end\n\r\n";
  EXPECT_EQ(log, once + once);
}

// With debug_step set, each traced command raises a message box before the next runs.
TEST(DebugWindow, StepExecutionWaitsForAMessageBoxAfterEachCommand) {
  HeadlessOptions options;
  options.debug_step = true;
  DebugRun r(options);
  r.Run("*define\ngame\n*start\ncreatedebugwindow\nmov %1,1\ngoto *next\n", "*next\nmov %2,2\nend\n");
  // mov, goto, mov: each followed by the step box (the last command ends the run first).
  std::vector<std::string> names = r.h.EventNames();
  std::vector<std::string> order;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == "debug") order.push_back("debug");
    if (names[i] == "messagebox") {
      // order.size() / 2 is the index of the box: at the first box order holds one "debug" (1 / 2
      // = 0), at the second it holds three entries (3 / 2 = 1).
      EXPECT_EQ(r.h.EventField("messagebox", "title", static_cast<int>(order.size()) / 2), "ステップ実行");
      EXPECT_EQ(r.h.EventField("messagebox", "text", static_cast<int>(order.size()) / 2), "ステップ実行中");
      order.push_back("step");
    }
  }
  const std::vector<std::string> expected = {"debug", "step", "debug", "step", "debug", "step", "debug"};
  EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace kv::testing
