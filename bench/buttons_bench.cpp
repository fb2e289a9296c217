// Button and string-picture figures at 800 x 600: one mouse move over 200 sprite buttons (the
// hit test and the highlight's recompose and presentation), and a 20-character ":s" picture in
// two colours rendered from a warm glyph cache (the installed fonts).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "graphics/buttons.h"
#include "graphics/compositor.h"
#include "graphics/image_loader.h"
#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"
#include "text/text_buttons.h"

namespace kv {
namespace {

constexpr int kW = 800, kH = 600;

struct Screen800 {
  HeadlessPlatform platform;
  MemoryFileSystem folder;
  Engine e{platform, folder};
  Screen800() {
    e.host.screen_width = kW;
    e.host.screen_height = kH;
    InitSceneSurfaces(e);
  }
};

// A two-cell 40 x 20 picture: cell 0 one colour, cell 1 another.
void TwoCellPicture(SpriteImage& p, int seed) {
  CreateImage(p, 80, 20, 24);
  p.trans_mode = trans::kCopy;
  p.cell_count = 2;
  for (int y = 0; y < 20; ++y) {
    uint8_t* row = p.bitmap.Row(y);
    for (int x = 0; x < 80; ++x) std::memset(row + x * 3, x < 40 ? seed : 255 - seed, 3);
  }
}

void BM_ButtonHoverMove(benchmark::State& state) {
  Screen800 s;
  Engine& e = s.e;
  // 200 buttons in a 10 x 20 grid of 40 x 20 sprites, 80 x 30 apart.
  for (int i = 0; i < 200; ++i) {
    SpriteSlot& slot = e.scene.sprites[static_cast<size_t>(i)];
    slot.name = "button";
    slot.visible = 1;
    slot.x = (i % 10) * 80;
    slot.y = (i / 10) * 30;
    TwoCellPicture(slot.image, i);
    ButtonEntry b;
    b.number = i + 1;
    b.x = slot.x, b.y = slot.y, b.width = 40, b.height = 20;
    b.source_y = -1 - i;
    AddButton(e, b);
  }
  Compose(e, nullptr);
  int k = 0;
  for (auto _ : state) {
    // Each move goes to another button (the last ones in the table, which a search from the
    // end meets first, and the first ones, which it meets last).
    const int i = (k++ * 37) % 200;
    UpdateHover(e, (i % 10) * 80 + 20, (i / 10) * 30 + 10);
    benchmark::ClobberMemory();
  }
  state.SetLabel("200 sprite buttons, one move to another button");
}
BENCHMARK(BM_ButtonHoverMove)->Unit(benchmark::kMicrosecond);

void BM_StringPictureTwoColours(benchmark::State& state) {
  Screen800 s;
  SpriteImage p;
  // Twenty full-width characters (40 bytes) at 24 x 24, style 0 (anti-aliased).
  std::string text;
  for (int i = 0; i < 20; ++i) text += "\x82\xa0";  // "あ"
  const std::string spec = ":s/24,24,2;#ffffff#ffcc66" + text;
  LoadImage(s.e, p, spec);  // warms the glyph cache
  for (auto _ : state) {
    p.name.clear();  // the same name would not be rendered again
    LoadImage(s.e, p, spec);
    benchmark::DoNotOptimize(p.bitmap.bits.data());
  }
  state.SetLabel("20 characters, 2 colours, warm cache");
}
BENCHMARK(BM_StringPictureTwoColours)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
