// Pixel figures on an 800 x 600 scene: alpha, colour-keyed and tinted drawing against a plain
// memcpy of the same bytes, a full recompose of a busy scene, the recompose of one small sprite's
// change, and the recompose and presentation of a small move.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/compositor.h"
#include "graphics/glyphs.h"
#include "graphics/pixel_ops.h"
#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"

namespace kv {
namespace {

constexpr int kW = 800, kH = 600;

// An alpha picture of w x h whose colour and mask vary, so that no path is trivially uniform.
SpriteImage AlphaPicture(int w, int h, int seed) {
  SpriteImage p;
  CreateImage(p, w * 2, h, 24);
  p.trans_mode = trans::kAlpha;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = p.bitmap.Row(y);
    for (int x = 0; x < w; ++x) {
      row[x * 3] = static_cast<uint8_t>(x + seed);
      row[x * 3 + 1] = static_cast<uint8_t>(y * 3 + seed);
      row[x * 3 + 2] = static_cast<uint8_t>(x ^ y);
      std::memset(row + (w + x) * 3, static_cast<uint8_t>((x * 7 + y * 13 + seed) & 0xFF), 3);
    }
  }
  return p;
}

SpriteImage Screen(uint8_t fill) {
  SpriteImage p;
  CreateImage(p, kW, kH, 24);
  std::memset(p.bitmap.bits.data(), fill, p.bitmap.bits.size());
  return p;
}

void BM_DrawSpriteAlphaFullScreen(benchmark::State& state) {
  SpriteImage src = AlphaPicture(kW, kH, 1);
  src.opacity = static_cast<int32_t>(state.range(0));
  SpriteImage dst = Screen(0x80);
  for (auto _ : state) {
    DrawSprite(src, dst, nullptr, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
  state.SetLabel(state.range(0) < 0 ? "opacity unset" : "opacity 128");
}
BENCHMARK(BM_DrawSpriteAlphaFullScreen)->Arg(-1)->Arg(128)->Unit(benchmark::kMicrosecond);

void BM_DrawSpriteCopyWithOpacity(benchmark::State& state) {
  SpriteImage src = Screen(0x33);
  src.opacity = 100;
  SpriteImage dst = Screen(0x80);
  for (auto _ : state) {
    DrawSprite(src, dst, nullptr, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_DrawSpriteCopyWithOpacity)->Unit(benchmark::kMicrosecond);

void BM_DrawSpriteColourKey(benchmark::State& state) {
  SpriteImage src = Screen(0x33);
  src.trans_mode = trans::kColorKey;
  src.key_red = src.key_green = src.key_blue = 0x10;
  SpriteImage dst = Screen(0x80);
  for (auto _ : state) {
    DrawSprite(src, dst, nullptr, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_DrawSpriteColourKey)->Unit(benchmark::kMicrosecond);

// A keyed picture as games have them: shapes (discs of several colours, one a near miss of the
// key) on the key colour, so that about half of it is drawn and the edges are mixed blocks.
void BM_DrawSpriteColourKeyShapes(benchmark::State& state) {
  SpriteImage src = Screen(0x00);
  src.trans_mode = trans::kColorKey;
  src.key_red = 0xFF, src.key_green = 0x00, src.key_blue = 0xFF;
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = src.bitmap.Row(y);
    for (int x = 0; x < kW; ++x) {
      const int cx = x % 100 - 50, cy = y % 100 - 50, disc = (x / 100 + y / 100) % 3;
      const bool inside = cx * cx + cy * cy < 45 * 45;
      row[x * 3] = inside ? static_cast<uint8_t>(x) : 0xFF;
      row[x * 3 + 1] = inside ? static_cast<uint8_t>(disc * 90 + y) : 0x00;
      row[x * 3 + 2] = inside ? static_cast<uint8_t>(disc == 2 ? 0xFE : x ^ y) : 0xFF;
    }
  }
  src.opacity = static_cast<int32_t>(state.range(0));
  SpriteImage dst = Screen(0x80);
  for (auto _ : state) {
    DrawSprite(src, dst, nullptr, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
  state.SetLabel(state.range(0) < 0 ? "discs on the key, opacity unset" : "discs on the key, opacity 128");
}
BENCHMARK(BM_DrawSpriteColourKeyShapes)->Arg(-1)->Arg(128)->Unit(benchmark::kMicrosecond);

// The text window's tint (a multiply by the window colour) over the whole screen.
void BM_TintRectangle(benchmark::State& state) {
  SpriteImage dst = Screen(0x80);
  const Rect all{0, 0, kW - 1, kH - 1};
  for (auto _ : state) {
    TintRectangle(dst, all, 0x80C0FF);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_TintRectangle)->Unit(benchmark::kMicrosecond);

// The yardstick: copying the destination's bytes once, row by row as the blend walks them.
void BM_MemcpySameBytes(benchmark::State& state) {
  SpriteImage src = Screen(0x33), dst = Screen(0x80);
  const size_t row = static_cast<size_t>(kW) * 3;
  for (auto _ : state) {
    for (int y = 0; y < kH; ++y) std::memcpy(dst.bitmap.Row(y), src.bitmap.Row(y), row);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMicrosecond);

struct BusyScene {
  HeadlessPlatform platform;
  MemoryFileSystem folder;
  Engine e{platform, folder};
  BusyScene() {
    e.host.screen_width = kW;
    e.host.screen_height = kH;
    platform.CreateMainWindow(kW, kH);
    InitSceneSurfaces(e);
    Scene& s = e.scene;
    s.background = Screen(0x40);
    s.background.trans_mode = trans::kCopy;
    for (int i = 0; i < 3; ++i) {
      StandingPicture& p = s.standing[static_cast<size_t>(i)];
      p.name = "standing";
      p.image = AlphaPicture(300, 550, i);
      p.x = s.standing_centre[static_cast<size_t>(i)] - 150;
      p.y = kH - 550;
    }
    for (int n = 0; n < 50; ++n) {
      SpriteSlot& slot = s.sprites[static_cast<size_t>(n * 19 % 1000)];
      slot.name = "sprite";
      slot.visible = 1;
      slot.image = AlphaPicture(200, 200, n);
      slot.x = (n * 137) % (kW - 200);
      slot.y = (n * 89) % (kH - 200);
    }
  }
};

void BM_ComposeFullScreen(benchmark::State& state) {
  BusyScene scene;
  for (auto _ : state) {
    Compose(scene.e, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetLabel("background + 3 standing (300x550 alpha) + 50 alpha sprites 200x200");
}
BENCHMARK(BM_ComposeFullScreen)->Unit(benchmark::kMillisecond);

void BM_MoveSmallSpriteAndPresent(benchmark::State& state) {
  BusyScene scene;
  SpriteSlot& slot = scene.e.scene.sprites[999];
  slot.name = "small";
  slot.visible = 1;
  slot.image = AlphaPicture(32, 32, 7);
  slot.x = 400;
  slot.y = 300;
  int step = 1;
  for (auto _ : state) {
    AddSpriteDirty(scene.e, slot);
    slot.x += step;
    step = -step;
    AddSpriteDirty(scene.e, slot);
    PresentDirty(scene.e, 1);
  }
}
BENCHMARK(BM_MoveSmallSpriteAndPresent)->Unit(benchmark::kMicrosecond);

// A 48 x 48 alpha sprite of the busy scene turns to its next cell: the recompose of what
// changed (its rectangle, through every picture above and below it), without presenting.
void BM_SmallSpriteCellChangeRecompose(benchmark::State& state) {
  BusyScene scene;
  SpriteSlot& slot = scene.e.scene.sprites[500];
  slot.name = "small";
  slot.visible = 1;
  slot.image = AlphaPicture(96, 48, 3);  // two cells of 48 x 48
  slot.image.cell_count = 2;
  slot.x = 380;
  slot.y = 280;
  for (auto _ : state) {
    slot.image.cell = 1 - slot.image.cell;
    AddSpriteDirty(scene.e, slot);
    for (const Rect& part : scene.e.scene.dirty_parts) Compose(scene.e, &part);
    ClearDirty(scene.e);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SmallSpriteCellChangeRecompose)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
