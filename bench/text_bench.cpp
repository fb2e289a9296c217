// Text figures on a 640 x 480 scene: a full 23 x 16 page of 26 x 26 glyphs with shadow drawn
// from a warm glyph cache (blending only), the same page shown as text lines in instant mode
// (layout, glyphs, window presentation and the page clear), and one glyph drawn cold
// (FreeType and the filter).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/sjis.h"
#include "graphics/compositor.h"
#include "graphics/pixel_ops.h"
#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"
#include "script/script_error.h"
#include "text/text_display.h"
#include "text/window_text.h"

namespace kv {
namespace {

struct TextScene {
  HeadlessPlatform platform;
  MemoryFileSystem folder;
  Engine e{platform, folder};
  TextScene() {
    platform.CreateMainWindow(640, 480);
    InitSceneSurfaces(e);
    FillImageRect(e.scene.display_buffer, 0, 0, 640, 480, 0x406080);
    SelectTextFont(e);
  }
  // Double-byte hiragana and kanji rows, so that a page holds many different characters.
  static std::pair<uint8_t, uint8_t> Char(int n) {
    return n % 2 == 0 ? std::pair<uint8_t, uint8_t>{0x82, static_cast<uint8_t>(0x9F + n % 83)}
                      : std::pair<uint8_t, uint8_t>{0x88, static_cast<uint8_t>(0x9F + n % 93)};
  }
  void Page() {
    const TextWindow& t = e.text;
    for (int line = 0; line < t.rows; ++line) {
      for (int col = 0; col < t.columns; ++col) {
        auto [a, b] = Char(line * t.columns + col);
        DrawGlyph(e, t.text_x + col * t.pitch_x, t.text_y + line * t.pitch_y, a, b, TextColour{});
      }
    }
  }
};

void BM_TextPageWarm(benchmark::State& state) {
  TextScene s;
  s.e.text.shadow = 1;
  s.e.text.shade_on = state.range(0) != 0;
  s.e.text.shade_dx = s.e.text.shade_dy = 2;
  s.Page();  // warms the cache
  for (auto _ : state) {
    s.Page();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * s.e.text.columns * s.e.text.rows);
}
BENCHMARK(BM_TextPageWarm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Sixteen text lines of 23 characters each in instant mode, then the page clear.
void BM_TextPageShowTextLines(benchmark::State& state) {
  TextScene s;
  s.e.text.speed = 0;
  std::vector<std::string> lines;
  for (int line = 0; line < s.e.text.rows; ++line) {
    std::string text;
    for (int col = 0; col < s.e.text.columns; ++col) {
      auto [a, b] = TextScene::Char(line * s.e.text.columns + col);
      text += static_cast<char>(a);
      text += static_cast<char>(b);
    }
    lines.push_back(text);
  }
  lines.back() += '/';  // the last line keeps the pen on it: a new line there would overflow
  auto page = [&] {
    for (const std::string& line : lines) ShowTextLine(s.e, line);
    ClearPage(s.e);
  };
  try {
    page();  // warms the cache and puts the window on the screen
  } catch (const ScriptErrorRaised& error) {
    state.SkipWithError(SjisToUtf8(error.message).c_str());
    return;
  }
  for (auto _ : state) {
    page();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * s.e.text.columns * s.e.text.rows);
}
BENCHMARK(BM_TextPageShowTextLines)->Unit(benchmark::kMillisecond);

void BM_TextGlyphCold(benchmark::State& state) {
  TextScene s;
  s.Page();  // faces opened; only the cache is emptied below
  for (auto _ : state) {
    state.PauseTiming();
    s.e.glyphs.cache.clear();
    state.ResumeTiming();
    DrawGlyph(s.e, 100, 100, 0x88, 0xA0, TextColour{});
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TextGlyphCold)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
