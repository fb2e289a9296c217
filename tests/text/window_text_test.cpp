// The text window's glyphs on a synthetic 3x glyph source, so that every expected pixel is
// worked out here from the filter weights and products divided by 255 (rounded down).
#include "text/window_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "graphics/compositor.h"
#include "graphics/glyphs.h"
#include "graphics/pixel_ops.h"
#include "support/engine_fixture.h"
#include "support/glyph_sources.h"

namespace kv::testing {
namespace {

int M(int a, int b) { return a * b / 255; }
uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>(r << 16 | g << 8 | b); }
int R(uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); }
int G(uint32_t c) { return static_cast<int>(c >> 8 & 0xFF); }
int B(uint32_t c) { return static_cast<int>(c & 0xFF); }

// Draws whatever the test says at each pixel of the 3x image and counts the calls.
uint8_t Solid(int, int, uint8_t) { return 255; }

// An engine with its screen surfaces, a synthetic glyph source and small cells.
struct GlyphRig {
  ReaderHarness h;
  Engine& e = h.engine;
  PatternSource* source = nullptr;

  explicit GlyphRig(PatternSource::Fn fn, int cell = 4) {
    InitSceneSurfaces(e);
    auto s = std::make_unique<PatternSource>(std::move(fn));
    source = s.get();
    e.glyphs.source = std::move(s);
    e.text.font_w = e.text.font_h = cell;
    e.text.pitch_x = e.text.pitch_y = cell;
    e.text.bold = 0;
    e.text.shadow = 0;
  }
  static uint32_t At(const SpriteImage& img, int x, int y) { return PixelColor(img, x, y); }
  uint32_t Display(int x, int y) const { return At(e.scene.display_buffer, x, y); }
  uint32_t SceneAt(int x, int y) const { return At(e.scene.scene_buffer, x, y); }
  uint32_t LayerAt(int x, int y) const { return At(e.glyphs.layer.colour, x, y); }
  int Cov(int x, int y) const { return e.glyphs.layer.coverage[static_cast<size_t>(y) * 640 + x]; }
  void FillDisplay(uint32_t c) { FillImageRect(e.scene.display_buffer, 0, 0, 640, 480, static_cast<int32_t>(c)); }
  void FillBackground(uint32_t c) { FillImageRect(e.scene.background, 0, 0, 640, 480, static_cast<int32_t>(c)); }
  void Glyph(int x, int y, uint32_t rgb, uint8_t ch = 0x82) { DrawGlyph(e, x, y, ch, 0xA0, TextColour::FromRgb(rgb)); }
};

TEST(GlyphFilter, EachCellPixelIsTheWeightedMeanOfItsThreeByThreeBlock) {
  auto v = [](int x, int y, uint8_t) { return static_cast<uint8_t>((x * 37 + y * 91 + x * y * 7) % 256); };
  GlyphRig rig(v, 5);
  rig.Glyph(10, 20, 0xFFFFFF);  // white on black: the pixel is L itself
  for (int j = 0; j < 5; ++j) {
    for (int i = 0; i < 5; ++i) {
      const int X = 3 * i, Y = 3 * j;
      const int sum = v(X, Y, 0) + 2 * v(X + 1, Y, 0) + v(X + 2, Y, 0) + 2 * v(X, Y + 1, 0) + 4 * v(X + 1, Y + 1, 0) +
                      2 * v(X + 2, Y + 1, 0) + v(X, Y + 2, 0) + 2 * v(X + 1, Y + 2, 0) + v(X + 2, Y + 2, 0);
      const int l = sum / 16;
      ASSERT_EQ(rig.Display(10 + i, 20 + j), Rgb(l, l, l)) << i << "," << j;
      ASSERT_EQ(rig.Cov(10 + i, 20 + j), l);
      ASSERT_EQ(rig.LayerAt(10 + i, 20 + j), Rgb(l, l, l));
    }
  }
  EXPECT_EQ(rig.Display(15, 20), 0u);  // nothing past the cell
  EXPECT_EQ(rig.source->last_font.cell_w, 5);
}

TEST(GlyphBlend, TextColourTimesCoverageOverTheBackgroundInBlueGreenRedOrder) {
  struct Case {
    int grey;  // every scratch pixel: L = grey
    uint32_t text, back;
  };
  const Case cases[] = {
      {255, 0xC08040, 0x336699},  // full coverage: exactly the text colour
      {0, 0xC08040, 0x336699},    // none: the background unchanged
      {128, 0xC08040, 0x336699}, {200, 0x10F0A0, 0xFFFFFF}, {77, 0xFFFFFF, 0x0000FF},
  };
  for (const Case& c : cases) {
    GlyphRig rig([&](int, int, uint8_t) { return static_cast<uint8_t>(c.grey); });
    rig.FillDisplay(c.back);
    rig.Glyph(3, 3, c.text);
    const int l = c.grey;
    auto ch = [&](int t, int d) { return std::min(255, M(t, l) + M(d, 255 - l)); };
    EXPECT_EQ(rig.Display(4, 4), Rgb(ch(R(c.text), R(c.back)), ch(G(c.text), G(c.back)), ch(B(c.text), B(c.back))))
        << l;
    EXPECT_EQ(rig.LayerAt(4, 4), Rgb(M(R(c.text), l), M(G(c.text), l), M(B(c.text), l)));
    EXPECT_EQ(rig.Display(2, 4), c.back);
  }
}

// A vertical stroke filling cell column 1 of a 4x4 cell.
uint8_t Stroke(int x, int, uint8_t) { return x >= 3 && x <= 5 ? 255 : 0; }

TEST(GlyphShadow, OnePixelShadowDarkensTheColumnRightOfAStroke) {
  GlyphRig rig(Stroke);
  rig.FillDisplay(0xFFFFFF);
  rig.e.text.shadow = 1;
  rig.Glyph(10, 10, 0xFFFFFF);
  for (int y = 10; y < 14; ++y) {
    EXPECT_EQ(rig.Display(10, y), 0xFFFFFFu);
    EXPECT_EQ(rig.Display(11, y), 0xFFFFFFu);
    EXPECT_EQ(rig.Display(12, y), 0x000000u) << y;  // 255 x (255 - 255) / 255
    EXPECT_EQ(rig.Display(13, y), 0xFFFFFFu);
  }
  EXPECT_EQ(rig.Display(12, 14), 0xFFFFFFu);

  GlyphRig plain(Stroke);
  plain.FillDisplay(0xFFFFFF);
  plain.Glyph(10, 10, 0xFFFFFF);
  EXPECT_EQ(plain.Display(12, 10), 0xFFFFFFu);
}

TEST(GlyphShadow, ShadeDistanceDarkensTheCellAtItsOffsetBeforeTheTextIsBlended) {
  GlyphRig rig([](int x, int, uint8_t) { return static_cast<uint8_t>(x >= 3 && x <= 5 ? 255 : x < 3 ? 128 : 0); });
  rig.FillDisplay(0xC8C8C8);
  rig.e.text.shadow = 1;
  rig.e.text.shade_on = true;
  rig.e.text.shade_dx = 2;
  rig.e.text.shade_dy = 1;
  rig.Glyph(10, 10, 0x4080FF);
  // Column 0 has L = 128, column 1 L = 255. Column 0's shadow lands on column 2 (text-free),
  // column 1's on column 3; the stroke itself is not shadowed by anything.
  const int d0 = M(200, 255 - 128);
  EXPECT_EQ(rig.Display(12, 11), Rgb(d0, d0, d0));
  EXPECT_EQ(rig.Display(13, 11), 0u);
  EXPECT_EQ(rig.Display(11, 11), 0x4080FFu);
  EXPECT_EQ(rig.Display(12, 10), 0xC8C8C8u);  // the offset row above the shadow
  EXPECT_EQ(rig.Display(13, 14), 0u);         // the shadow's last row is below the cell
  EXPECT_EQ(rig.Display(13, 15), 0xC8C8C8u);
}

TEST(GlyphBold, DrawsTheCharacterASecondTimeOneScratchPixelToTheRight) {
  auto line_at_2 = [](int x, int, uint8_t) { return static_cast<uint8_t>(x == 2 ? 255 : 0); };
  GlyphRig plain(line_at_2);
  plain.Glyph(0, 0, 0xFFFFFF);
  GlyphRig bold(line_at_2);
  bold.e.text.bold = 1;
  bold.Glyph(0, 0, 0xFFFFFF);
  // Scratch column 2 is the right edge of block 0 (weights 1, 2, 1 down the column): 4 x 255 / 16.
  EXPECT_EQ(plain.Display(0, 1), Rgb(63, 63, 63));
  EXPECT_EQ(plain.Display(1, 1), 0u);
  EXPECT_EQ(bold.Display(0, 1), Rgb(63, 63, 63));
  EXPECT_EQ(bold.Display(1, 1), Rgb(63, 63, 63));  // the copy at scratch column 3
  EXPECT_TRUE(bold.source->last_font.bold);
}

TEST(GlyphCache, TheSameFaceSizeWeightDirectionAndCharacterIsRasterisedOnce) {
  GlyphRig rig(Solid);
  rig.Glyph(0, 0, 0xFFFFFF, 0x82);
  rig.Glyph(40, 0, 0xFF0000, 0x82);  // colour is not part of the glyph
  EXPECT_EQ(rig.source->RasterCount(), 1u);
  EXPECT_EQ(rig.Display(41, 1), 0xFF0000u);
  rig.Glyph(80, 0, 0xFFFFFF, 0x83);
  EXPECT_EQ(rig.source->RasterCount(), 2u);
  rig.e.text.bold = 1;
  rig.Glyph(0, 40, 0xFFFFFF, 0x82);
  EXPECT_EQ(rig.source->RasterCount(), 3u);
  rig.e.text.font_w = 6;
  rig.Glyph(0, 80, 0xFFFFFF, 0x82);
  EXPECT_EQ(rig.source->RasterCount(), 4u);
  rig.e.text.vertical = true;
  rig.Glyph(0, 120, 0xFFFFFF, 0x82);
  EXPECT_EQ(rig.source->RasterCount(), 5u);
  EXPECT_TRUE(rig.source->last_font.vertical);
  rig.e.text.font_name = "Another";
  rig.Glyph(0, 160, 0xFFFFFF, 0x82);
  EXPECT_EQ(rig.source->RasterCount(), 6u);
  for (int n = 0; n < 3; ++n) rig.Glyph(100, 100, 0xFFFFFF, 0x82);
  EXPECT_EQ(rig.source->RasterCount(), 6u);
}

TEST(GlyphEdges, CellsAcrossTheScreenEdgeAndUnusableSizesDrawWhatFitsWithoutFaults) {
  GlyphRig rig(Solid);
  rig.e.text.shadow = 1;
  rig.Glyph(-2, -2, 0xFFFFFF);
  EXPECT_EQ(rig.Display(0, 0), 0xFFFFFFu);
  EXPECT_EQ(rig.Display(1, 1), 0xFFFFFFu);
  rig.Glyph(638, 478, 0xFFFFFF);
  EXPECT_EQ(rig.Display(639, 479), 0xFFFFFFu);
  rig.Glyph(5000, -5000, 0xFFFFFF);
  for (int size : {0, -3, 100000}) {
    rig.e.text.font_w = size;
    rig.Glyph(100, 100, 0xFFFFFF);
    EXPECT_EQ(rig.Display(100, 100), 0u) << size;
  }
}

TEST(GlyphEdges, ExtremeScriptNumbersDrawNothingOffScreenWithoutOverflow) {
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  GlyphRig rig(Solid);
  TextWindow& t = rig.e.text;
  t.shadow = 1, t.shade_on = true, t.shade_dx = kMax, t.shade_dy = kMin;
  rig.Glyph(kMax, kMin, 0xFFFFFF);
  rig.Glyph(0, 0, 0xFFFFFF);  // its shade is far away
  rig.e.text.window_in_scene = true;
  rig.e.text.back_colour = 0xFFFFFF;
  Compose(rig.e, nullptr);
  EXPECT_EQ(rig.SceneAt(1, 1), 0xFFFFFFu);
  ClearTextLayer(rig.e);
  FillImageRect(rig.e.scene.display_buffer, 0, 0, 640, 480, 0);
  DrawRuby(rig.e, kMax, kMax, "\x82\xA0\x82\xA0", kMax, TextColour{});
  t.pitch_x = kMax, t.pitch_y = kMax, t.columns = kMax;
  int column = kMin, line = kMin;
  DrawStringAt(rig.e, "AAAA", column, line, 0xFFFFFF);
  column = kMax - 1, line = kMax;
  DrawStringAt(rig.e, "AAAA", column, line, 0xFFFFFF);
  EXPECT_EQ(line, kMax);
  const auto& bits = rig.e.scene.display_buffer.bitmap.bits;
  EXPECT_EQ(std::count(bits.begin(), bits.end(), 0), static_cast<std::ptrdiff_t>(bits.size()));
}

TEST(TextWindowBackground, WhiteLeavesTheSceneAndAColourMultipliesEachChannel) {
  struct Case {
    int32_t back;
    uint32_t expected;
  };
  // Background (200, 100, 30); 0x999999 is 153 per channel.
  const Case cases[] = {{0xFFFFFF, Rgb(200, 100, 30)},
                        {0x999999, Rgb(200 * 153 / 255, 100 * 153 / 255, 30 * 153 / 255)},
                        {0x804020, Rgb(M(0x80, 200), M(0x40, 100), M(0x20, 30))}};
  for (const Case& c : cases) {
    GlyphRig rig(Solid);
    rig.FillBackground(Rgb(200, 100, 30));
    rig.e.text.back_colour = c.back;
    rig.e.text.win_x1 = 10, rig.e.text.win_y1 = 20, rig.e.text.win_x2 = 100, rig.e.text.win_y2 = 200;
    rig.e.text.window_in_scene = true;
    Compose(rig.e, nullptr);
    EXPECT_EQ(rig.SceneAt(10, 20), c.expected);
    EXPECT_EQ(rig.SceneAt(100, 200), c.expected);
    EXPECT_EQ(rig.SceneAt(9, 20), Rgb(200, 100, 30));
    EXPECT_EQ(rig.SceneAt(101, 200), Rgb(200, 100, 30));
    EXPECT_TRUE(rig.e.text.window_shown);
  }
  GlyphRig off(Solid);
  off.FillBackground(0x808080);
  off.e.text.textmode = 0;
  off.e.text.window_in_scene = true;
  Compose(off.e, nullptr);
  EXPECT_EQ(off.SceneAt(50, 50), 0x808080u);
  EXPECT_FALSE(off.e.text.window_shown);
}

TEST(TextWindowBackground, WindowPictureIsDrawnAtTheWindowCorner) {
  GlyphRig rig(Solid);
  rig.e.text.back_colour = -1;
  rig.e.text.win_x1 = 30, rig.e.text.win_y1 = 40, rig.e.text.win_x2 = 33, rig.e.text.win_y2 = 42;
  SpriteImage& pic = rig.e.text.back_picture;
  ASSERT_TRUE(CreateImage(pic, 4, 3));
  pic.trans_mode = trans::kCopy;
  FillImageRect(pic, 0, 0, 4, 3, 0x123456);
  rig.e.text.window_in_scene = true;
  Compose(rig.e, nullptr);
  EXPECT_EQ(rig.SceneAt(30, 40), 0x123456u);
  EXPECT_EQ(rig.SceneAt(33, 42), 0x123456u);
  EXPECT_EQ(rig.SceneAt(29, 40), 0u);
}

// Draws three glyphs into a shown window, as the text line does (scene shown first).
void DrawPage(GlyphRig& rig) {
  rig.e.text.window_in_scene = true;
  Compose(rig.e, nullptr);
  ShowArea(rig.e, Rect{0, 0, 639, 479});
  rig.Glyph(20, 20, 0xFFE040);
  rig.Glyph(24, 20, 0x40FF80);
  rig.Glyph(20, 24, 0xFFFFFF);
}

TEST(TextLayerCompose, RecomposedTextMatchesWhatWasDrawnUntilTheLayerIsCleared) {
  auto ring = [](int x, int y, uint8_t) { return static_cast<uint8_t>((x + 2 * y) % 5 == 0 ? 255 : (x * y) % 3 * 60); };
  for (bool shade : {false, true}) {
    GlyphRig rig(ring);
    rig.FillBackground(0x6080A0);
    rig.e.text.shadow = 1;
    rig.e.text.shade_on = shade;
    rig.e.text.shade_dx = 3, rig.e.text.shade_dy = 6;  // clear of the other glyphs
    DrawPage(rig);
    Compose(rig.e, nullptr);
    for (int y = 18; y < 36; ++y) {
      for (int x = 18; x < 34; ++x) ASSERT_EQ(rig.SceneAt(x, y), rig.Display(x, y)) << x << "," << y << " " << shade;
    }
    // A recompose of a small area gives the same pixels as the whole screen: the shadow comes
    // from text outside the area and is not laid twice on pixels beside it.
    for (const Rect& strip : {Rect{28, 20, 28, 23}, Rect{26, 26, 26, 29}}) Compose(rig.e, &strip);
    for (int y = 18; y < 36; ++y) {
      for (int x = 18; x < 34; ++x) ASSERT_EQ(rig.SceneAt(x, y), rig.Display(x, y)) << x << "," << y;
    }

    rig.e.text.text_hidden = true;
    Compose(rig.e, nullptr);
    EXPECT_EQ(rig.SceneAt(21, 21), Rgb(M(0x60, 153), M(0x80, 153), M(0xA0, 153)));
    rig.e.text.text_hidden = false;

    ClearTextLayer(rig.e);
    Compose(rig.e, nullptr);
    for (int y = 18; y < 36; ++y) {
      for (int x = 18; x < 34; ++x) ASSERT_EQ(rig.SceneAt(x, y), Rgb(M(0x60, 153), M(0x80, 153), M(0xA0, 153)));
    }
  }
}

TEST(TextLayerCompose, TextComesBackOverANewBackground) {
  GlyphRig rig(Solid);
  rig.e.text.back_colour = 0xFFFFFF;
  DrawPage(rig);
  rig.FillBackground(0x102030);
  AddDirtyAll(rig.e);
  PresentDirty(rig.e, 1);
  EXPECT_EQ(rig.Display(21, 21), 0xFFE040u);
  EXPECT_EQ(rig.Display(25, 21), 0x40FF80u);
  EXPECT_EQ(rig.Display(60, 60), 0x102030u);
}

TEST(TextLayerCompose, ARestartedGameKeepsNoTextOfTheOldPage) {
  GlyphRig rig(Solid);
  DrawPage(rig);
  ResetScene(rig.e);
  Compose(rig.e, nullptr);
  EXPECT_EQ(rig.Cov(21, 21), 0);
  EXPECT_EQ(rig.SceneAt(21, 21), 0u);
}

TEST(TextLayerCompose, DirectDrawPutsBackgroundAndTextIntoTheDisplayOnly) {
  GlyphRig rig(Solid);
  rig.FillBackground(0xFFFFFF);
  rig.e.text.win_x1 = 0, rig.e.text.win_y1 = 0, rig.e.text.win_x2 = 99, rig.e.text.win_y2 = 99;
  DrawPage(rig);
  rig.FillDisplay(0xFFFFFF);
  DrawTextWindowDirect(rig.e);
  EXPECT_EQ(rig.Display(21, 21), 0xFFE040u);
  EXPECT_EQ(rig.Display(60, 60), 0x999999u);
  EXPECT_EQ(rig.Display(100, 60), 0xFFFFFFu);
  EXPECT_EQ(rig.SceneAt(60, 60), 0x999999u);
}

TEST(TintRectangle, MultipliesEachChannelAndClipsToTheImage) {
  SpriteImage img;
  ASSERT_TRUE(CreateImage(img, 8, 8));
  FillImageRect(img, 0, 0, 8, 8, 0xC86432);
  TintRectangle(img, Rect{-5, 6, 100, 100}, 0x80FF00);
  EXPECT_EQ(PixelColor(img, 0, 6), Rgb(M(0x80, 0xC8), 0x64, 0));
  EXPECT_EQ(PixelColor(img, 7, 7), Rgb(M(0x80, 0xC8), 0x64, 0));
  EXPECT_EQ(PixelColor(img, 0, 5), 0xC86432u);
  TintRectangle(img, Rect{20, 20, 30, 30}, 0);  // wholly outside: nothing
}

// A glyph source whose characters are told apart: byte 'A' a solid cell, 'B' only its left
// half, anything else nothing.
uint8_t Letters(int x, int, uint8_t first) {
  if (first == 'A') return 255;
  if (first == 'B') return x < 6 ? 255 : 0;
  return 0;
}

TEST(DrawStringAt, NegativeColumnAndLineArePixelsAndTheStringDoesNotWrap) {
  GlyphRig rig(Letters);
  rig.e.text.columns = 2;
  int column = -100, line = -50;
  // Two single-byte characters share a cell: six cells.
  EXPECT_EQ(DrawStringAt(rig.e, "AAAAAAAAAAAA", column, line, 0x00FF00), 0);
  EXPECT_EQ(rig.Display(100, 50), 0x00FF00u);
  EXPECT_EQ(rig.Display(99, 50), 0u);
  EXPECT_EQ(rig.Display(100, 49), 0u);
  EXPECT_EQ(rig.Display(100 + 2 * 4 + 3, 53), 0x00FF00u);  // the third cell, same line
  EXPECT_EQ(rig.Display(100 + 3 * 4 + 3, 53), 0x00FF00u);  // past `columns`: still the same line
  EXPECT_EQ(rig.Cov(100, 50), 255);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(line, -49);
}

TEST(DrawStringAt, CellsFollowThePenWrapAtTheLineEndAndSkipBlanks) {
  GlyphRig rig(Letters);
  TextWindow& t = rig.e.text;
  t.text_x = 10, t.text_y = 30, t.columns = 3, t.pitch_x = 6, t.pitch_y = 8;
  int column = 1, line = 0;
  // Cells "AA", "AA" and a lone "A" (two single-byte characters share a cell).
  EXPECT_EQ(DrawStringAt(rig.e, "AA \tAAA", column, line, 0xFF0000), 3);
  EXPECT_EQ(rig.Display(16, 30), 0xFF0000u);  // column 1
  EXPECT_EQ(rig.Display(22, 30), 0xFF0000u);  // column 2
  EXPECT_EQ(rig.Display(20, 30), 0u);         // the gap between pitch and cell
  EXPECT_EQ(rig.Display(28, 30), 0u);         // no column 3
  EXPECT_EQ(rig.Display(10, 38), 0xFF0000u);  // next line, column 0
  EXPECT_EQ(rig.Display(16, 38), 0u);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(line, 2);

  column = 0, line = 3;
  EXPECT_EQ(DrawStringAt(rig.e, "A", column, line, 0xFF0000), 1);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(line, 4);
}

// A string follows the text lines' bracket rule: "「" may not end a line, so with three
// columns it leaves the last cell empty and starts the next line.
TEST(DrawStringAt, AnOpeningBracketDoesNotEndALine) {
  GlyphRig rig(Solid);
  TextWindow& t = rig.e.text;
  t.text_x = 10, t.text_y = 30, t.columns = 3, t.pitch_x = 6, t.pitch_y = 8;
  int column = 0, line = 0;
  DrawStringAt(rig.e, "\x82\xa0\x82\xa2\x81\x75\x82\xa4", column, line, 0xFF0000);  // あい「う
  EXPECT_EQ(rig.Display(16, 30), 0xFF0000u);                                        // い in column 1
  EXPECT_EQ(rig.Display(22, 30), 0u);                                               // column 2 stays empty
  EXPECT_EQ(rig.Display(10, 38), 0xFF0000u);                                        // 「 and う on the second line
  EXPECT_EQ(rig.Display(16, 38), 0xFF0000u);
  EXPECT_EQ(line, 2);
}

TEST(DrawStringAt, RedrawingACellRemovesTheEarlierCharacterAndCellsOutsideTheWindowAreSkipped) {
  GlyphRig rig(Letters);
  TextWindow& t = rig.e.text;
  t.text_x = 10, t.text_y = 10, t.win_x1 = 10, t.win_y1 = 10, t.win_x2 = 21, t.win_y2 = 30;
  t.back_colour = 0xFFFFFF;
  rig.FillBackground(0x204060);
  rig.e.text.window_in_scene = true;
  Compose(rig.e, nullptr);
  ShowArea(rig.e, Rect{0, 0, 639, 479});

  int column = 0, line = 0;
  DrawStringAt(rig.e, "A", column, line, 0xFF0000);
  EXPECT_EQ(rig.Display(13, 10), 0xFF0000u);
  column = 0, line = 0;
  DrawStringAt(rig.e, "B", column, line, 0x0000FF);
  EXPECT_EQ(rig.Display(10, 10), 0x0000FFu);
  EXPECT_EQ(rig.Display(13, 10), 0x204060u);  // only A covered this pixel
  EXPECT_EQ(rig.Cov(13, 10), 0);
  Compose(rig.e, nullptr);
  EXPECT_EQ(rig.SceneAt(13, 10), 0x204060u);
  EXPECT_EQ(rig.SceneAt(10, 10), 0x0000FFu);

  // Columns 0 and 1 fit in the window (x 10..17), column 2 (18..21) does too, column 3 does not;
  // the pen moves on past a skipped cell.
  t.columns = 10;
  column = 0, line = 1;
  DrawStringAt(rig.e, "AAAAAAAAAA", column, line, 0x00FF00);
  EXPECT_EQ(rig.Display(18, 14), 0x00FF00u);
  EXPECT_EQ(rig.Display(22, 14), 0x204060u);
  EXPECT_EQ(rig.Display(26, 14), 0x204060u);
}

TEST(DrawRuby, CharactersSitInEqualSlotsAboveTheGroupOrBesideItInVerticalText) {
  GlyphRig rig(Solid, 12);
  TextWindow& t = rig.e.text;
  t.font_w = t.font_h = 12;  // ruby cell 6 x 6
  // Horizontal: 4 ruby characters (8 bytes) over 40 pixels: slot 2 x 40 / 9 = 8, glyph
  // centred by (8 - 6) / 2 = 1, one ruby height above the group.
  DrawRuby(rig.e, 100, 50, "\x82\xA0\x82\xA0\x82\xA0\x82\xA0", 40, TextColour::FromRgb(0xFF00FF));
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(rig.Display(100 + 8 * k, 44), 0u) << k;
    EXPECT_EQ(rig.Display(101 + 8 * k, 44), 0xFF00FFu) << k;
    EXPECT_EQ(rig.Display(106 + 8 * k, 49), 0xFF00FFu) << k;
    EXPECT_EQ(rig.Display(107 + 8 * k, 49), 0u) << k;
  }
  EXPECT_EQ(rig.Display(101, 43), 0u);
  EXPECT_EQ(rig.Display(101, 50), 0u);
  EXPECT_TRUE(rig.source->last_font.bold);  // ruby is always bold
  EXPECT_EQ(rig.source->last_font.cell_w, 6);

  // Vertical: beside the group (x + font_w); slot 40 / 2 / 2 = 10, centred by (10 - 6) / 2 = 2.
  t.vertical = true;
  DrawRuby(rig.e, 300, 50, "\x82\xA0\x82\xA0", 40, TextColour::FromRgb(0x00FFFF));
  EXPECT_EQ(rig.Display(312, 52), 0x00FFFFu);
  EXPECT_EQ(rig.Display(312, 51), 0u);
  EXPECT_EQ(rig.Display(317, 62), 0x00FFFFu);
  EXPECT_EQ(rig.Display(312, 68), 0u);
  EXPECT_EQ(rig.Display(311, 52), 0u);
}

TEST(DrawRuby, ShadowQuartersThePixelRightOfStrongCoverage) {
  GlyphRig rig([](int x, int, uint8_t) { return static_cast<uint8_t>(x < 3 ? 255 : x < 6 ? 60 : 0); }, 12);
  rig.e.text.shadow = 1;
  rig.FillDisplay(0xC8C8C8);
  DrawRuby(rig.e, 100, 50, "\x82\xA0", 12, TextColour::FromRgb(0xFFFFFF));
  // Slot 2 x 12 / 3 = 8 > 6: the glyph at x 101; column 0 (L 255) quarters column 1, which then
  // blends its own L = 60; column 1 (L 60, not above 64) leaves column 2 alone.
  const int c1 = std::min(255, M(255, 60) + M(200 >> 2, 195));
  EXPECT_EQ(rig.Display(101, 44), 0xFFFFFFu);
  EXPECT_EQ(rig.Display(102, 44), Rgb(c1, c1, c1));
  EXPECT_EQ(rig.Display(103, 44), 0xC8C8C8u);
}

}  // namespace
}  // namespace kv::testing
