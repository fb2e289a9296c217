// Transition frames at 800 x 600: each iteration plays a whole effect over the screen on the
// headless backend (its sleeps are virtual, so only the work of computing and presenting
// frames is measured). The figure to read is `cpu_per_frame`: CPU time per presented frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graphics/compositor.h"
#include "graphics/effect_frames.h"
#include "graphics/effect_kernels.h"
#include "graphics/effect_state.h"
#include "graphics/effects.h"
#include "graphics/image_loader.h"
#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"

namespace kv {
namespace {

constexpr int kW = 800, kH = 600;

void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

// A 256 x 256 grey BMP whose brightness runs diagonally: a mask that keeps every threshold busy.
std::string DiagonalMask() {
  const int side = 256;
  std::string b = "BM";
  Put32(b, 54 + side * side * 3);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, side);
  Put32(b, side);
  Put32(b, 1 | 24 << 16);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) b.append(3, static_cast<char>((x + y) / 2));
  }
  return b;
}

struct EffectBench {
  HeadlessPlatform platform;
  MemoryFileSystem folder;
  Engine e{platform, folder};
  EffectBench() {
    e.host.screen_width = kW;
    e.host.screen_height = kH;
    platform.CreateMainWindow(kW, kH);
    folder.Put("mask.bmp", DiagonalMask());
    InitSceneSurfaces(e);
    e.effects->blank_ms = 0;
    // Old and new pictures that differ everywhere.
    SpriteImage& scene = e.scene.scene_buffer;
    SpriteImage& display = e.scene.display_buffer;
    for (size_t i = 0; i < scene.bitmap.bits.size(); ++i) {
      scene.bitmap.bits[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
      display.bitmap.bits[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
    }
  }
};

void Play(benchmark::State& state, int type, int duration, const char* mask) {
  EffectBench bench;
  const std::vector<uint8_t> old_picture = bench.e.scene.display_buffer.bitmap.bits;
  int64_t frames = 0;
  for (auto _ : state) {
    // Each effect starts from the old picture again (the last one left the new one shown).
    state.PauseTiming();
    bench.e.scene.display_buffer.bitmap.bits = old_picture;
    state.ResumeTiming();
    const int before = bench.platform.present_count();
    PlayEffect(bench.e, type, duration, mask, nullptr, type, false);
    frames += bench.platform.present_count() - before;
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
  state.counters["cpu_per_frame"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Effect(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  Play(state, type, 1000, type == 15 || type == 18 ? "mask.bmp" : "");
  state.SetLabel("type " + std::to_string(type));
}
BENCHMARK(BM_Effect)->DenseRange(2, 18)->Arg(90)->Unit(benchmark::kMillisecond);

// The soft mask wipe's dearest frame: the threshold at 255, where every pixel whose mask is
// above 0 is being blended (the average over a whole wipe is lower).
void BM_SoftMaskBusiestFrame(benchmark::State& state) {
  EffectBench bench;
  SpriteImage mask, old = bench.e.scene.display_buffer, work = bench.e.scene.display_buffer;
  LoadImage(bench.e, mask, "mask.bmp");
  fx::TileMask(mask, work);
  std::vector<uint8_t> finished(static_cast<size_t>(kW) * kH, 0);
  const Rect all{0, 0, kW - 1, kH - 1};
  for (auto _ : state) {
    fx::SoftMaskFrame(bench.e.scene.scene_buffer, old, bench.e.scene.display_buffer, work, finished, all, 255);
    fx::Show(bench.e, bench.e.scene.display_buffer, all);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SoftMaskBusiestFrame)->Unit(benchmark::kMicrosecond);

void BM_LibraryEffect(benchmark::State& state) {
  static const char* const kNames[] = {"breakup.dll", "cascade.dll", "whirl.dll", "trvswave.dll", "snow.dll"};
  const char* name = kNames[state.range(0)];
  Play(state, 99, 1000, name);
  state.SetLabel(name);
}
BENCHMARK(BM_LibraryEffect)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
