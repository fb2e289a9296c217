// Script engine figures: loading and label scanning, jumps, dispatch, the executor's loops and
// start-up with a large define block.
#include <benchmark/benchmark.h>

#include <string>

#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"
#include "script/dispatch.h"
#include "script/labels.h"
#include "script/loader.h"

namespace kv {
namespace {

// About `bytes` of script with `labels` labels and comment lines between them, after `head`.
std::string BigScript(int labels, size_t bytes, std::string head = "*define\ngame\n*start\nend\n") {
  std::string s = std::move(head);
  const std::string filler = ";\x82\xa0\x82\xa2\x82\xa4 comment line of a typical length for a game script\n";
  // For 2,097,152 bytes over 10,000 labels this is 209 bytes of filler per label.
  size_t per_label = bytes / static_cast<size_t>(labels);
  // Iterations go on past the label count until the script reaches `bytes`. Only iterations below
  // labels - 2 write a label; the rest add filler alone.
  for (int i = 0; s.size() < bytes || i < labels; ++i) {
    if (i < labels - 2) s += "*label_" + std::to_string(i) + "\n";
    // Appends whole filler lines only while the next full line still fits under per_label, so each
    // block falls short of it.
    for (size_t n = 0; n + filler.size() < per_label; n += filler.size()) s += filler;
    // Caps the loop at about labels * 4 iterations, so it can stop before `bytes` is reached.
    if (i > labels * 4) break;
  }
  return s;
}

void BM_LoadAndScanLabels(benchmark::State& state) {
  MemoryFileSystem folder;
  // 2 << 20 is 2,097,152 bytes (2 MiB).
  folder.Put("0.txt", BigScript(10000, 2 << 20));
  HeadlessPlatform platform;
  Engine e(platform, folder);
  // Each iteration loads and rescans the same 2 MiB script in the one engine.
  for (auto _ : state) {
    LoadScript(e);
    ScanLabels(e);
    benchmark::DoNotOptimize(e.labels.labels.size());
  }
  state.counters["labels"] = static_cast<double>(e.labels.labels.size());
  // Dividing by 1,048,576 reports the length in MiB.
  state.counters["MB"] = e.script.length / 1048576.0;
}
BENCHMARK(BM_LoadAndScanLabels)->Unit(benchmark::kMillisecond);

void BM_GotoLabel(benchmark::State& state) {
  MemoryFileSystem folder;
  folder.Put("0.txt", BigScript(10000, 2 << 20));
  HeadlessPlatform platform;
  Engine e(platform, folder);
  LoadScript(e);
  ScanLabels(e);
  int i = 0;
  const std::string names[] = {"label_9000", "LABEL_17", "start", "label_5555"};
  for (auto _ : state) {
    // The mask 3 cycles through the four names: 0, 1, 2, 3, 0 and so on.
    GotoLabel(e, names[i++ & 3]);
    benchmark::DoNotOptimize(e.script.pos);
  }
}
BENCHMARK(BM_GotoLabel);

void BM_RegistryLookup(benchmark::State& state) {
  const auto& registry = CommandRegistry::Get();
  const std::string_view names[] = {"add", "mp3fadeout", "sp_rgb_gradation", "goto"};
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(registry.Find(names[i++ & 3]));
}
BENCHMARK(BM_RegistryLookup);

// Runs a whole engine on one script; the figure is the run's wall time.
void RunWhole(benchmark::State& state, const std::string& script) {
  MemoryFileSystem folder;
  folder.Put("0.txt", script);
  for (auto _ : state) {
    // The platform and engine are built inside the loop, so each figure includes start-up.
    HeadlessPlatform platform;
    Engine e(platform, folder);
    RunResult r = RunEngine(e);
    // Marks the benchmark as failed; the loop itself keeps going.
    if (r.outcome != EngineOutcome::kEnded) state.SkipWithError("the script did not end normally");
  }
}

void BM_ForLoopAdd10M(benchmark::State& state) {
  RunWhole(state, "*define\ngame\n*start\nfor %0=1 to 10000000 : add %1,%0 : next\nend\n");
}
// A fixed three iterations, since one run of ten million passes takes long.
BENCHMARK(BM_ForLoopAdd10M)->Unit(benchmark::kMillisecond)->Iterations(3);

// The loop of bench/statement_loop.sh, one statement a line; less BM_StartAndEnd, the loop's
// own cost.
void BM_ForLoopAddLines3M(benchmark::State& state) {
  RunWhole(state, "*define\ngame\n*start\nfor %0=1 to 3000000\nadd %1,%0\nnext\nend\n");
}
BENCHMARK(BM_ForLoopAddLines3M)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ForLoopIfAndStringMov10M(benchmark::State& state) {
  RunWhole(state, "*define\ngame\n*start\nfor %0=1 to 10000000 : add %1,%0 : if %0 > 5 mov $1,\"abc\"\nnext\nend\n");
}
BENCHMARK(BM_ForLoopIfAndStringMov10M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StartupWithAliases(benchmark::State& state) {
  std::string script = "*define\n";
  for (int i = 0; i < 1000; ++i) script += "numalias n" + std::to_string(i) + "," + std::to_string(i) + "\n";
  for (int i = 0; i < 1000; ++i) script += "stralias s" + std::to_string(i) + ",\"text " + std::to_string(i) + "\"\n";
  script += "game\n*start\nend\n";
  // The define block becomes BigScript's head, so labels and filler follow it. 2000 labels over 2
  // MiB gives 1,048 bytes per label.
  script = BigScript(2000, 2 << 20, script);
  RunWhole(state, script);
}
BENCHMARK(BM_StartupWithAliases)->Unit(benchmark::kMillisecond);

// This is the bare start-and-end cost that BM_ForLoopAddLines3M is read against.
void BM_StartAndEnd(benchmark::State& state) { RunWhole(state, "*define\ngame\n*start\nend\n"); }
BENCHMARK(BM_StartAndEnd)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
