// The engine against the outside world: stop signals, long waits on the virtual clock, and an
// archive that shrinks while a game reads it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/kva_format.h"
#include "support/engine_fixture.h"

namespace kv::testing {
namespace {

TEST(StopSignals, EndTheEngineWithoutAskingWhereverItWaits) {
  struct Case {
    const char* what;
    const char* game;
    const char* input;
    int signal_number;
    uint64_t at_ms;
  };
  const Case cases[] = {
      {"click wait", u8"いち@\nend\n", "wait 5000\nclick\n", SIGTERM, 1000},
      {"timed wait", "wait 100000\nend\n", "", SIGHUP, 5000},
      {"busy script", "*loop\ngoto *loop\n", "", SIGINT, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessOptions o;
    o.stop_signal = c.signal_number;
    o.stop_signal_at_ms = c.at_ms;
    EngineHarness h(o);
    h.Script(std::string("*define\ngame\n*start\n") + c.game);
    h.Input(c.input);
    const RunResult r = h.Run();
    EXPECT_EQ(r.outcome, EngineOutcome::kEnded);
    EXPECT_EQ(r.signal, c.signal_number);
    EXPECT_TRUE(h.engine().req.quit);
    EXPECT_FALSE(h.engine().host.window_created);              // the destroy handling ran
    EXPECT_EQ(h.EventField("messagebox", "title"), "<none>");  // no confirmation was asked for
    EXPECT_GE(h.platform().NowMs(), c.at_ms);
    // Promptly: at the first check after it came (start-up pauses half a second first).
    EXPECT_LT(h.platform().NowMs(), std::max<uint64_t>(c.at_ms, 505) + 50);
  }
}

// Runs a game and returns its transcript with virtual times, the result, and the time of the
// window timer's last tick.
struct TimedRun {
  std::string transcript;
  RunResult result;
  uint32_t last_tick_ms = 0;
  uint32_t end_ms = 0;
};

TimedRun RunTimed(const std::string& script, const std::string& input, bool step_every_wait, uint32_t timeout_ms) {
  std::ostringstream transcript;
  HeadlessOptions o;
  o.transcript = &transcript;
  o.timeout_ms = timeout_ms;
  o.step_every_wait = step_every_wait;
  EngineHarness h(o);
  h.Script(script);
  h.Input(input);
  TimedRun out;
  out.result = h.Run();
  out.transcript = transcript.str();
  out.last_tick_ms = h.engine().host.last_timer_tick_ms;
  out.end_ms = h.platform().NowMs();
  return out;
}

TEST(LongWaits, SkippingQuietTimeGivesExactlyWhatSteppingGives) {
  // Waits of odd lengths, a click that ends a cancellable wait in its middle, input held back
  // by a "wait" line, a key held down across a wait, and a time limit inside the last wait.
  const std::string script =
      "*define\ngame\n*start\ncaption \"a\"\nwait 100001\ncaption \"b\"\ndelay 50000\ncaption \"c\"\n"
      "wait 7\ncaption \"d\"\nwait 33333\ncaption \"e\"\nwait 90000\nend\n";
  const std::string input = "wait 120003\nclick\nwait 10\nkeydown enter\nwait 20000\nkeyup enter\n";
  for (uint32_t timeout : {1'000'000u, 200'000u, 170'001u}) {
    SCOPED_TRACE(timeout);
    const TimedRun stepped = RunTimed(script, input, true, timeout);
    const TimedRun skipped = RunTimed(script, input, false, timeout);
    EXPECT_EQ(skipped.transcript, stepped.transcript);
    EXPECT_EQ(skipped.result.outcome, stepped.result.outcome);
    EXPECT_EQ(skipped.result.where, stepped.result.where);
    EXPECT_EQ(skipped.last_tick_ms, stepped.last_tick_ms);
    EXPECT_EQ(skipped.end_ms, stepped.end_ms);
  }
  // The key held across "wait 33333" ends it when it comes up (an Enter press and release).
  const TimedRun run = RunTimed(script, input, false, 1'000'000);
  EXPECT_EQ(run.result.outcome, EngineOutcome::kEnded);
  EXPECT_NE(run.transcript.find("\"title\":\"e\""), std::string::npos);
}

TEST(LongWaits, ADayLongWaitTakesNoRealTime) {
  const auto start = std::chrono::steady_clock::now();
  const TimedRun run = RunTimed("*define\ngame\n*start\nwait 90000000\nend\n", "", false, 100'000'000);
  const auto real_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded);
  EXPECT_GE(run.end_ms, 90'000'000u);
  EXPECT_LT(run.end_ms, 90'001'000u);
  EXPECT_LT(real_ms, 2000);  // stepping 2 ms at a time took half a minute
}

// A transcript stream that cuts a file short when it sees a given event go by.
class CutFileOnEvent : public std::stringbuf {
 public:
  CutFileOnEvent(std::filesystem::path file, std::string marker, uint64_t size)
      : file_(std::move(file)), marker_(std::move(marker)), size_(size) {}
  bool cut() const { return cut_; }

 protected:
  int sync() override {
    if (!cut_ && str().find(marker_) != std::string::npos) {
      cut_ = ::truncate(file_.c_str(), static_cast<off_t>(size_)) == 0;
    }
    return 0;
  }

 private:
  std::filesystem::path file_;
  std::string marker_;
  uint64_t size_;
  bool cut_ = false;
};

TEST(ArchiveOnDisk, ShrinkingWhileTheGameReadsIsALoadErrorNotACrash) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kv-shrink-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string first = "first entry";
  const std::string second(200'000, 'x');  // many pages: the cut takes them away
  std::vector<uint8_t> kva;
  std::string error;
  ASSERT_TRUE(BuildKva({{"a.txt", Compression::kStored, {first.begin(), first.end()}, uint32_t(first.size())},
                        {"b.txt", Compression::kStored, {second.begin(), second.end()}, uint32_t(second.size())}},
                       0, kva, error));
  std::ofstream(dir / "arc.kva", std::ios::binary).write(reinterpret_cast<const char*>(kva.data()), kva.size());
  std::ofstream(dir / "0.txt", std::ios::binary)
      << "*define\nkva\ngame\n*start\nreadfile $0,\"a.txt\"\ncaption \"cut\"\nreadfile $1,\"b.txt\"\nend\n";

  CutFileOnEvent cutter(dir / "arc.kva", "\"title\":\"cut\"", kva.size() - second.size() + 10);
  std::ostream transcript(&cutter);
  HeadlessOptions o;
  o.transcript = &transcript;
  HeadlessPlatform platform(o);
  DiskFileSystem game(dir);
  RunResult r;
  std::string first_read;
  {
    Engine engine(platform, game);
    r = RunEngine(engine);
    first_read = engine.vars.str[0];
  }
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(cutter.cut());
  EXPECT_EQ(first_read, first);
  ASSERT_EQ(r.outcome, EngineOutcome::kScriptError);
  EXPECT_EQ(Utf8(r.message), u8"ファイルarc.kvaを開けません。");
  EXPECT_NE(r.report.find("0.txt line:7"), std::string::npos) << Utf8(r.report);
}

}  // namespace
}  // namespace kv::testing
