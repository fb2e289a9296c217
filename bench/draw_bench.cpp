// Offscreen drawing at 800 x 600 (drawsp of an alpha sprite, drawfill), a layer plug-in's cost
// in the compositor, and the debug window's trace on a fast script.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "graphics/compositor.h"
#include "graphics/offscreen.h"
#include "graphics/pixel_ops.h"
#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"
#include "plugin/plugin_host.h"
#include "script/dispatch.h"
#include "script/executor.h"
#include "script/loader.h"

namespace kv {
namespace {

constexpr int kW = 800, kH = 600;

// An engine on an 800 x 600 screen whose script has been loaded, ready to dispatch commands.
struct DrawEngine {
  HeadlessPlatform platform;
  MemoryFileSystem folder;
  Engine e{platform, folder};
  DrawEngine() {
    e.host.screen_width = kW;
    e.host.screen_height = kH;
    platform.CreateMainWindow(kW, kH);
    InitSceneSurfaces(e);
  }
};

void BM_DrawspAlpha(benchmark::State& state) {
  DrawEngine d;
  SpriteImage& image = d.e.scene.sprites[5].image;
  CreateImage(image, kW * 2, kH, 24);
  image.trans_mode = trans::kAlpha;
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = image.bitmap.Row(y);
    for (int x = 0; x < kW; ++x) {
      row[x * 3] = static_cast<uint8_t>(x);
      row[x * 3 + 1] = static_cast<uint8_t>(y);
      std::memset(row + (kW + x) * 3, static_cast<uint8_t>((x * 7 + y * 13) & 0xFF), 3);
    }
  }
  d.e.scene.sprites[5].name = ":a;bench";
  for (auto _ : state) {
    DrawSpriteDirect(d.e, 5, 0, 200, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetLabel("800x600 alpha sprite, opacity 200");
}
BENCHMARK(BM_DrawspAlpha)->Unit(benchmark::kMicrosecond);

void BM_Drawfill(benchmark::State& state) {
  DrawEngine d;
  SpriteImage& display = d.e.scene.display_buffer;
  int n = 0;
  for (auto _ : state) {
    FillImageRect(display, 0, 0, kW, kH, (n++ & 0xFF) << 8);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Drawfill)->Unit(benchmark::kMicrosecond);

std::string FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A full recomposition of a plain background, with and without a rain layer of 200 drops
// shown by a sprite: the difference is the layer's own drawing and the call.
void BM_ComposeWithLayer(benchmark::State& state) {
  DrawEngine d;
  const bool layer = state.range(0) != 0;
  if (layer) {
    d.folder.Put("rain.so", FileBytes(KV_RAIN_PLUGIN));
    SetScriptText(d.e, "setlayer 0,30,\"rain.dll/200 9\"\n");
    ReadToken(d.e);
    DispatchCommand(d.e);
    InitializeLayers(d.e);
    d.e.scene.sprites[0].name = "*0";
    d.e.scene.sprites[0].visible = 1;
  }
  for (auto _ : state) {
    Compose(d.e, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetLabel(layer ? "rain layer, 200 drops" : "no layer");
}
BENCHMARK(BM_ComposeWithLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A script of 200,000 commands run whole: plain, with the debug window open, and with the
// window and the debug log ("debuglog.txt" on disk). The script runs far faster than the
// 100,000 commands a second the window must keep up with, so the figure to read is the trace's
// cost per command (the difference to the plain run, over the commands) against the 10 us a
// command takes at that pace. Headless, the window is the transcript: each line is also kept
// as an event in memory, which the real window does not do.
void BM_TraceScript(benchmark::State& state) {
  constexpr int kCommands = 200'000;  // the loop's add and next, 100,000 times
  const int mode = static_cast<int>(state.range(0));
  std::string script = "*define\ngame\n*start\n";
  if (mode >= 1) script += "createdebugwindow\n";
  if (mode >= 2) script += "debuglog 1\n";
  script += "for %0=1 to 100000 : add %1,1 : next\nend\n";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kv_trace_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (auto _ : state) {
    std::filesystem::remove(dir / "debuglog.txt");
    DiskFileSystem folder(dir);
    folder.WriteFileAtomic("0.txt", script);
    HeadlessPlatform platform;
    Engine e(platform, folder);
    RunResult r = RunEngine(e);
    if (r.outcome != EngineOutcome::kEnded) state.SkipWithError("the script did not end normally");
  }
  std::filesystem::remove_all(dir);
  state.counters["commands"] = benchmark::Counter(
      static_cast<double>(kCommands) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(mode == 0 ? "no debug window" : mode == 1 ? "debug window" : "debug window and log");
}
BENCHMARK(BM_TraceScript)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kv
