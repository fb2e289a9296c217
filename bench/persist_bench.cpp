// Save figures: a save point with 1,000 sprites in the scene, and saving and loading a full game.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "host/engine.h"
#include "persist/persist_state.h"
#include "persist/save_game.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"

namespace kv {
namespace {

// A 16x16 24-bit BMP.
std::string SmallBmp() {
  const int w = 16, h = 16, stride = w * 3;
  std::string f = "BM";
  auto put32 = [&f](uint32_t v) {
    for (int s = 0; s < 32; s += 8) f.push_back(static_cast<char>((v >> s) & 0xFF));
  };
  put32(54 + stride * h);
  put32(0);
  put32(54);
  put32(40);
  put32(w);
  put32(h);
  put32(1 | (24u << 16));
  put32(0);
  put32(stride * h);
  for (int i = 0; i < 4; ++i) put32(0);
  f.append(static_cast<size_t>(stride * h), '\x40');
  return f;
}

// A game with every sprite shown, all local variables and their strings set, arrays and a
// full backlog, run to its end; the engine is left as the game left it.
struct FullGame {
  FullGame() {
    folder.Put("a.bmp", SmallBmp());
    folder.Put("0.txt",
               "*define\ngame\n*start\n"
               "dim ?1[999]\n"
               "for %0 = 0 to 999\nlsp %0,\"a.bmp\",%0,%0\nmov ?1[%0],%0\nnext\n"
               "for %0 = 1 to 199\nmov %%0,%0\nmov $%0,\"a string of a typical length for a game\"\nnext\n"
               "savegame 1\nend\n");
    RunResult r = RunEngine(engine);
    ok = r.outcome == EngineOutcome::kEnded;
    for (int i = 0; i < engine.text.max_pages; ++i) engine.text.page_history.push_back(std::string(2000, '\x82'));
  }
  MemoryFileSystem folder;
  HeadlessPlatform platform;
  Engine engine{platform, folder};
  bool ok = false;
};

void BM_TakeSavePoint1000Sprites(benchmark::State& state) {
  FullGame g;
  if (!g.ok) state.SkipWithError("the set-up game did not end");
  for (auto _ : state) {
    TakeSavePoint(g.engine);
    benchmark::DoNotOptimize(g.engine.persist->snapshot.data());
  }
  state.counters["bytes"] = static_cast<double>(g.engine.persist->snapshot.size());
}
BENCHMARK(BM_TakeSavePoint1000Sprites)->Unit(benchmark::kMicrosecond);

void BM_SaveGameFull(benchmark::State& state) {
  FullGame g;
  if (!g.ok) state.SkipWithError("the set-up game did not end");
  for (auto _ : state) {
    TakeSavePoint(g.engine);
    SaveGame(g.engine, 2);
  }
}
BENCHMARK(BM_SaveGameFull)->Unit(benchmark::kMillisecond);

void BM_LoadGameFull(benchmark::State& state) {
  FullGame g;
  if (!g.ok) state.SkipWithError("the set-up game did not end");
  SaveGame(g.engine, 2);
  for (auto _ : state) {
    if (!LoadGame(g.engine, 2)) state.SkipWithError("no save file");
  }
}
BENCHMARK(BM_LoadGameFull)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
