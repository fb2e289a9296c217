// String pictures (":s" tags) and string sprites on a synthetic glyph source, so that every
// expected pixel is worked out here: a solid source covers whole cells (coverage 255), a striped
// one gives a coverage of 63 that tells anti-aliased drawing from plain drawing.
#include <gtest/gtest.h>

#include "graphics/compositor.h"
#include "graphics/font_source.h"
#include "graphics/image_loader.h"
#include "script/dispatch.h"
#include "script/executor.h"
#include "support/engine_fixture.h"
#include "support/glyph_sources.h"
#include "text/window_text.h"
#include "ui/selection.h"

namespace kv::testing {
namespace {

// An engine with its screen, a synthetic glyph source and 4 x 4 characters without shadow.
struct Rig {
  ReaderHarness h;
  Engine& e = h.engine;
  explicit Rig(bool striped = false) {
    InitSceneSurfaces(e);
    e.glyphs.source = std::make_unique<PatternSource>(
        [striped](int x, int, uint8_t) -> uint8_t { return !striped || x % 3 == 0 ? 255 : 0; });
    TextWindow& t = e.text;
    t.font_w = t.font_h = t.pitch_x = t.pitch_y = 4;
    t.shadow = 0;
    t.bold = 0;
  }
  void Commands(const std::string& text) {
    h.Load(text);
    while (e.script.pos < e.script.length) {
      const uint8_t c = e.script.Cur();
      if (c == '\n' || c == ' ' || c == '\t') {
        ++e.script.pos;
        continue;
      }
      ReadToken(e);
      DispatchCommand(e);
    }
  }
};

uint32_t Px(const SpriteImage& p, int x, int y) { return PixelColor(p, x, y); }

// Columns [from, to) of line y all have colour c.
void ExpectRun(const SpriteImage& p, int from, int to, int y, uint32_t c, const char* what) {
  for (int x = from; x < to; ++x) EXPECT_EQ(Px(p, x, y), c) << what << " at " << x << "," << y;
}

TEST(StringPictures, OneCellPerColourEachFollowedByItsMask) {
  Rig r;
  SpriteImage p;
  LoadImage(r.e, p, ":s#ffffff#ffff00OK");
  ASSERT_TRUE(p.HasBitmap());
  EXPECT_EQ(p.cell_count, 2);
  EXPECT_EQ(p.trans_mode, trans::kAlpha);
  EXPECT_EQ(p.is_text, 1);
  EXPECT_EQ(p.loop_mode, 3);
  EXPECT_EQ(p.Width(), 2 * 2 * 4);
  EXPECT_EQ(p.Height(), 4);
  EXPECT_EQ(p.CellWidth(), 4);
  for (int y = 0; y < 4; ++y) {
    ExpectRun(p, 0, 4, y, 0xffffff, "cell 0 colour");
    ExpectRun(p, 4, 8, y, 0x000000, "cell 0 mask");
    ExpectRun(p, 8, 12, y, 0xffff00, "cell 1 colour");
    ExpectRun(p, 12, 16, y, 0x000000, "cell 1 mask");
  }
}

TEST(StringPictures, SizesOfTheTagForms) {
  struct Case {
    const char* spec;
    int cell_w, h;
    int drawn;  // columns of text in the colour part
  };
  const Case cases[] = {
      {":s/4,4,0;#ffffffAB", 4, 4, 4},
      {":s/4,4,0,2;#ffffffAB", 6, 6, 0},    // outlined: 2 wider and higher (checked below)
      {":s/4,4,0;#ffffffAB CD", 10, 4, 8},  // the blank takes room but no cell
      {":s/4,4,0;#ffffffABC", 6, 4, 4},     // the lone last byte is not drawn
      {":s/4,4,2;#ffffffABCD", 12, 4, 0},   // spacing 2: advance 6; 4 bytes x 6 / 2
      {":s/6,4,-2;#ffffffAB", 6, 4, 0},     // advance 4 below the width: 2 more
  };
  for (const Case& c : cases) {
    Rig r;
    SpriteImage p;
    LoadImage(r.e, p, c.spec);
    ASSERT_TRUE(p.HasBitmap()) << c.spec;
    EXPECT_EQ(p.CellWidth(), c.cell_w) << c.spec;
    EXPECT_EQ(p.Height(), c.h) << c.spec;
    if (c.drawn > 0) {
      ExpectRun(p, 0, c.drawn, 0, 0xffffff, c.spec);
      ExpectRun(p, c.drawn, c.cell_w, 0, 0x000000, c.spec);
      ExpectRun(p, c.cell_w, c.cell_w + c.drawn, 0, 0x000000, c.spec);  // mask: text black
      ExpectRun(p, c.cell_w + c.drawn, 2 * c.cell_w, 0, 0xffffff, c.spec);
    }
  }
  // Outlined: the colour at (1, 1) inside a black outline one pixel around it.
  Rig r;
  SpriteImage p;
  LoadImage(r.e, p, ":s/4,4,0,2;#ff0000AB");
  EXPECT_EQ(Px(p, 1, 1), 0xff0000u);
  EXPECT_EQ(Px(p, 4, 4), 0xff0000u);
  EXPECT_EQ(Px(p, 6 + 5, 2), 0x000000u);  // the outline is opaque in the mask ...
  EXPECT_EQ(Px(p, 6 + 0, 0), 0xffffffu);  // ... but does not reach the corners
  EXPECT_EQ(Px(p, 6 + 5, 5), 0xffffffu);
}

TEST(StringPictures, TextFromAVariableAndTheShadowColumn) {
  Rig r;
  r.e.vars.str[3] = "ABCD";
  r.e.text.shadow = 1;
  SpriteImage p;
  LoadImage(r.e, p, ":s/4,4,0;#ffffff#ff0000$3");
  // 4 bytes x 4 / 2 = 8, one more for the shadow; the shadow darkens the column after the text.
  EXPECT_EQ(p.CellWidth(), 9);
  EXPECT_EQ(p.cell_count, 2);
  ExpectRun(p, 0, 8, 2, 0xffffff, "text");
  EXPECT_EQ(Px(p, 9 + 8, 2), 0x000000u);  // the mask keeps the shadow opaque
  EXPECT_EQ(Px(p, 9 + 8, 3), 0x000000u);
  ExpectRun(p, 18, 26, 2, 0xff0000, "second colour");
}

TEST(StringPictures, PlainWithoutSpriteFontAntiAliasedWithIt) {
  // The striped source covers a third of each pixel's filter weight: coverage 63.
  Rig plain(true);
  SpriteImage a;
  LoadImage(plain.e, a, ":s#ffffffAB");
  EXPECT_EQ(Px(a, 0, 1), 0x000000u);  // below half coverage: not drawn at all

  Rig smooth(true);
  SpriteFontSettings& f = smooth.e.text.sprite_font;
  f.use_window_font = false;
  f.font_w = f.font_h = f.pitch_x = f.pitch_y = 4;
  f.bold = 0;
  f.shadow = 0;
  SpriteImage b;
  LoadImage(smooth.e, b, ":s#ffffffAB");
  EXPECT_EQ(b.CellWidth(), 4);
  EXPECT_EQ(Px(b, 0, 1), 0x3f3f3fu);  // 255 x 63 / 255
  EXPECT_EQ(Px(b, 4, 1), 0xc0c0c0u);  // the mask: 255 x 192 / 255
}

TEST(StringPictures, BadTagsAreScriptErrors) {
  struct Case {
    const char* spec;
    const char* message;
  };
  const Case cases[] = {
      {":sOK", "画像タグ:sの次は色指定#rrggbbです。"},
      {":s#ffzzffOK", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。"},
      {":s/4,4#ffffffOK", "タグの指定がおかしいです。"},
      {":s/4,100000,0;#ffffffOK", "文字画像が大きすぎます：OK"},
      {":s/100000,4,0;#ffffffOK", "文字画像が大きすぎます：OK"},
  };
  for (const Case& c : cases) {
    Rig r;
    SpriteImage p;
    EXPECT_EQ(ErrorOf([&] { LoadImage(r.e, p, c.spec); }), c.message) << c.spec;
  }
  // No text: an empty picture that draws nothing.
  Rig r;
  SpriteImage p;
  LoadImage(r.e, p, ":s/4,4,0;#ffffff");
  EXPECT_FALSE(p.HasBitmap());
}

TEST(StringSprites, LogspLaysTheTextOutLikeAPage) {
  Rig r;
  r.e.text.columns = 3;
  r.e.text.rows = 3;
  r.Commands("logsp 5,\"ABCDEFGH\\IJ\",10,20");
  const SpriteSlot& s = r.e.scene.sprites[5];
  EXPECT_EQ(s.name, "bklg");
  EXPECT_EQ(s.visible, 1);
  EXPECT_EQ(s.x, 10);
  EXPECT_EQ(s.y, 20);
  const SpriteImage& p = s.image;
  EXPECT_EQ(p.cell_count, 1);  // one white cell without a colour list
  EXPECT_EQ(p.CellWidth(), 3 * 4 + 2);
  EXPECT_EQ(p.Height(), 3 * 4 + 2);
  EXPECT_EQ(p.opacity, 255);
  EXPECT_EQ(p.is_text, 0);
  // Line 0: three characters; line 1: the fourth; line 2: after the backslash.
  ExpectRun(p, 0, 12, 0, 0xffffff, "line 0");
  ExpectRun(p, 0, 4, 5, 0xffffff, "line 1");
  ExpectRun(p, 4, 14, 5, 0x000000, "line 1 rest");
  ExpectRun(p, 0, 4, 9, 0xffffff, "line 2");
  ExpectRun(p, 4, 14, 9, 0x000000, "line 2 rest");
  ExpectRun(p, 0, 14, 13, 0x000000, "margin");
  ExpectRun(p, 14, 26, 0, 0x000000, "mask of line 0");
  ExpectRun(p, 26, 28, 0, 0xffffff, "mask right of the text");
}

TEST(StringSprites, StrspUsesItsOwnMetricsAndColoursAndPutsTheSettingsBack) {
  Rig r;
  r.Commands("strsph 7,\"ABCD\",30,40,2,1,4,4,2,0,0,0,#ff0000,#00ff00");
  const SpriteSlot& s = r.e.scene.sprites[7];
  EXPECT_EQ(s.visible, 0);
  const SpriteImage& p = s.image;
  EXPECT_EQ(p.cell_count, 2);
  // Two columns of pitch 6 (4 + 2), minus nothing: 12 + 2; one row: 4 + 2.
  EXPECT_EQ(p.CellWidth(), 14);
  EXPECT_EQ(p.Height(), 6);
  ExpectRun(p, 0, 4, 1, 0xff0000, "first character");
  ExpectRun(p, 4, 6, 1, 0x000000, "spacing");
  ExpectRun(p, 6, 10, 1, 0xff0000, "second character");
  ExpectRun(p, 28, 32, 1, 0x00ff00, "second cell");
  EXPECT_EQ(r.e.text.columns, 23);
  EXPECT_EQ(r.e.text.pitch_x, 4);

  // Drawn on the screen through its mask.
  r.Commands("vsp 7,1\nprint 1");
  FrameView f = r.h.platform.LastFrame();
  const uint8_t* px = f.pixels + static_cast<size_t>(f.height - 1 - 41) * static_cast<size_t>(f.stride) + 31 * 3;
  EXPECT_EQ(px[2], 0xff);
  EXPECT_EQ(px[1], 0x00);
}

TEST(StringSprites, Logsp2TakesBoldAndShadowBeforeTheColours) {
  Rig r;
  r.e.text.columns = 2;
  r.e.text.rows = 1;
  r.Commands("logsp2 3,\"AB\",0,0,4,4,0,0,0,1,#0000ff");
  const SpriteImage& p = r.e.scene.sprites[3].image;
  EXPECT_EQ(p.CellWidth(), 2 * 4 + 1 + 2);  // the shadow's column
  EXPECT_EQ(Px(p, 1, 1), 0x0000ffu);
  EXPECT_EQ(Px(p, 11 + 4, 1), 0x000000u);  // the shadow column is opaque in the mask
  EXPECT_EQ(Px(p, 11 + 5, 1), 0xffffffu);
  EXPECT_EQ(r.e.text.shadow, 0);
}

TEST(MenuStrings, GoOntoTheBackdropTintedWithoutTheWindowOnce) {
  Rig r;
  r.Commands("bg #c86432,1");
  r.e.text.window_in_scene = true;
  r.e.text.window_shown = true;
  StringGeometry geo = WindowStringGeometry(r.e);
  geo.menu = true;
  geo.clip = Rect{0, 0, 639, 479};
  DarkenScreen(r.e, 0x808080);
  int column = -100, line = -100;
  DrawStringWith(r.e, geo, "AB", column, line, 0xffffff);
  auto at = [&](int x, int y) { return FramePixel(r.h.platform.LastFrame(), x, y); };
  const uint32_t tinted = static_cast<uint32_t>(0xc8 * 0x80 / 255) << 16 | (0x64 * 0x80 / 255) << 8 | 0x32 * 0x80 / 255;
  EXPECT_EQ(at(5, 5), tinted);         // the window (which covers the screen) is left out
  EXPECT_EQ(at(101, 101), 0xffffffu);  // the string over it
  // Later strings do not recompose or tint again.
  column = -200;
  DrawStringWith(r.e, geo, "AB", column, line, 0xffffff);
  EXPECT_EQ(at(5, 5), tinted);
}

}  // namespace
}  // namespace kv::testing
