// The scene through scripts: frames the headless window shows, compared pixel by pixel with
// values worked out here. Screens are 320 x 240 (";mode320").
#include <gtest/gtest.h>

#include "graphics/compositor.h"
#include "graphics/pixel_ops.h"
#include "script/dispatch.h"
#include "script/executor.h"
#include "support/engine_fixture.h"
#include "support/picture_bytes.h"

namespace kv::testing {
namespace {

constexpr int kW = 320, kH = 240;

struct Scene320 {
  EngineHarness h;
  Scene320& Pic(const std::string& name, std::string bytes) {
    h.RawFile(name, std::move(bytes));
    return *this;
  }
  RunResult Run(const std::string& body) {
    h.Script(";mode320\n*define\ngame\n*start\n" + body + "\nend\n");
    RunResult r = h.Run();
    EXPECT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
    return r;
  }
  uint32_t At(int x, int y) { return FramePixel(h.platform().LastFrame(), x, y); }
  Engine& engine() { return h.engine(); }
};

PixelFn Fill(uint32_t c) {
  return [c](int, int) { return c; };
}
uint32_t Ch(uint32_t c, int k) { return c >> (8 * k) & 0xFF; }
uint32_t PerChannel(uint32_t a, uint32_t b, const std::function<uint32_t(uint32_t, uint32_t)>& f) {
  return f(Ch(a, 2), Ch(b, 2)) << 16 | f(Ch(a, 1), Ch(b, 1)) << 8 | f(Ch(a, 0), Ch(b, 0));
}

// An alpha picture w x h: colour `c`, mask `m` everywhere.
std::string AlphaBmp(int w, int h, uint32_t c, int m) {
  return Bmp24(w * 2, h, [=](int x, int) { return x < w ? c : static_cast<uint32_t>(m * 0x010101); });
}

// Runs simple command lines on an engine that stays alive between calls.
void Commands(ReaderHarness& h, const std::string& text) {
  h.Load(text);
  Engine& e = h.engine;
  while (e.script.pos < e.script.length) {
    uint8_t c = e.script.Cur();
    if (c == '\n' || c == ' ' || c == '\t') {
      ++e.script.pos;
      continue;
    }
    ReadToken(e);
    DispatchCommand(e);
  }
}

TEST(SceneBackground, ColoursWordsAndCentredPictures) {
  {
    Scene320 s;
    s.Run("bg #2040ff,1");
    EXPECT_EQ(s.At(0, 0), 0x2040ffu);
    EXPECT_EQ(s.At(kW - 1, kH - 1), 0x2040ffu);
    EXPECT_EQ(s.engine().scene.background_name, "#2040ff");
  }
  {
    Scene320 s;
    s.Run("bg white,1");
    EXPECT_EQ(s.At(5, 5), 0xffffffu);
  }
  {
    // 160 x 120 on a 320 x 240 screen: centred at (80, 60) on black.
    Scene320 s;
    s.Pic("small.bmp", Bmp24(160, 120, [](int x, int y) { return static_cast<uint32_t>(x << 8 | y); }));
    s.Run("bg \"small.bmp\",1");
    EXPECT_EQ(s.At(80, 60), 0x000000u);
    EXPECT_EQ(s.At(81, 62), static_cast<uint32_t>(1 << 8 | 2));
    EXPECT_EQ(s.At(239, 179), static_cast<uint32_t>(159 << 8 | 119));
    EXPECT_EQ(s.At(79, 60), 0u);
    EXPECT_EQ(s.At(240, 100), 0u);
    EXPECT_EQ(s.engine().scene.background_name, "small.bmp");
  }
}

TEST(SceneSprites, BlendModesOverTheBackground) {
  const uint32_t bg = 0xc86432, colour = 0x10f080;
  Scene320 s;
  s.Pic("a.bmp", AlphaBmp(4, 4, colour, 128))
      .Pic("k.bmp", Bmp24(4, 4, [](int x, int) { return x == 1 ? 0x00ff00u : 0x0000ffu; }))
      .Pic("c.bmp", Bmp24(4, 4, Fill(colour)));
  s.Run(
      "bg #c86432,1\n"
      "lsp 1,\":a;a.bmp\",10,10\n"
      "lsp 2,\":a;a.bmp\",20,10,100\n"
      "lsp 3,\":#00ff00;k.bmp\",30,10\n"
      "lsp 4,\":c;c.bmp\",40,10,60\n"
      "lsp 5,\":l;k.bmp\",50,10\n"
      "print 1");
  // alpha, opacity unset: s * (255 - m) / 255 + d * m / 255
  EXPECT_EQ(s.At(10, 10),
            PerChannel(colour, bg, [](uint32_t sv, uint32_t d) { return sv * 127 / 255 + d * 128 / 255; }));
  // alpha with opacity 100: a = (255 - m) * 100 / 255
  const uint32_t a = 127 * 100 / 255;
  EXPECT_EQ(s.At(21, 12),
            PerChannel(colour, bg, [&](uint32_t sv, uint32_t d) { return sv * a / 255 + d * (255 - a) / 255; }));
  EXPECT_EQ(s.At(30, 10), 0x0000ffu);
  EXPECT_EQ(s.At(31, 10), bg);  // the key colour
  EXPECT_EQ(s.At(43, 13),
            PerChannel(colour, bg, [](uint32_t sv, uint32_t d) { return d * 195 / 255 + sv * 60 / 255; }));
  EXPECT_EQ(s.At(50, 10), bg);  // leftup: the top-left colour is the key
  EXPECT_EQ(s.At(51, 10), 0x00ff00u);
  EXPECT_EQ(s.At(54, 10), bg);  // right of the sprite
}

TEST(SceneSprites, EffectZeroWaitsForTheNextPresentation) {
  ReaderHarness h;
  InitSceneSurfaces(h.engine);
  h.folder.Put("p.bmp", Bmp24(4, 4, Fill(0xffffff)));
  const int before = h.platform.present_count();
  Commands(h, "lsp 1,\":c;p.bmp\",0,0\nbg #00ff00,0\n");
  EXPECT_EQ(h.platform.present_count(), before);
  EXPECT_TRUE(h.engine.scene.dirty_set);
  Commands(h, "print 1\n");
  EXPECT_EQ(h.platform.present_count(), before + 1);
  FrameView f = h.platform.LastFrame();
  EXPECT_EQ(f.pixels[static_cast<size_t>(f.height - 1) * static_cast<size_t>(f.stride)], 0xff);  // the sprite
  EXPECT_EQ(f.pixels[1], 0xff);  // green background at the bottom-left
}

TEST(SceneSprites, NumbersAboveStandingZAreBehindTheStandingPictures) {
  Scene320 s;
  s.Pic("red.bmp", Bmp24(40, 40, Fill(0xff0000))).Pic("blue.bmp", Bmp24(20, 20, Fill(0x0000ff)));
  s.Run(
      "ld c,\":c;red.bmp\",1\n"
      "lsp 500,\":c;blue.bmp\",130,210\n"
      "lsp 499,\":c;blue.bmp\",170,210\n"
      "print 1");
  // The centre picture stands on the base line: x = 160 - 20, y = 240 - 40.
  EXPECT_EQ(s.At(140, 200), 0xff0000u);
  EXPECT_EQ(s.At(139, 200), 0u);
  EXPECT_EQ(s.At(145, 215), 0xff0000u);  // sprite 500 is behind
  EXPECT_EQ(s.At(135, 215), 0x0000ffu);  // and shows where the standing picture is not
  EXPECT_EQ(s.At(175, 215), 0x0000ffu);  // sprite 499 in front
}

TEST(SceneStanding, OrderStringPutsItsFirstLetterInFront) {
  struct Case {
    const char* order;
    uint32_t expected;
  };
  for (Case c : {Case{"", 0x0000ffu}, Case{"rcl", 0x0000ffu}, Case{"lcr", 0xff0000u}, Case{"crl", 0x00ff00u},
                 Case{"c", 0x00ff00u}}) {
    SCOPED_TRACE(c.order);
    Scene320 s;
    s.Pic("l.bmp", Bmp24(60, 60, Fill(0xff0000))).Pic("c.bmp", Bmp24(60, 60, Fill(0x00ff00)));
    s.Pic("r.bmp", Bmp24(60, 60, Fill(0x0000ff)));
    // All three at one place, so only the front one shows.
    s.Run(std::string("humanpos 100,100,100\nld l,\":c;l.bmp\",0\nld c,\":c;c.bmp\",0\nld r,\":c;r.bmp\",0\n") +
          "humanorder \"" + c.order + "\",1");
    EXPECT_EQ(s.At(100, 200), c.expected);
  }
}

TEST(SceneStanding, ClearAndOpacity) {
  Scene320 s;
  s.Pic("p.bmp", Bmp24(20, 20, Fill(0x804020)));
  s.Run("bg #ffffff,1\nld l,\":c;p.bmp\",1\ntal l,128,1\nld r,\":c;p.bmp\",0\ncl r,1");
  // left picture at x = 80 - 10; 128 / 255 of the picture over white
  EXPECT_EQ(s.At(75, 230),
            PerChannel(0x804020, 0xffffff, [](uint32_t p, uint32_t d) { return d * 127 / 255 + p * 128 / 255; }));
  EXPECT_EQ(s.At(240, 230), 0xffffffu);  // the right picture was cleared
}

TEST(SceneSprites, HiddenSpritesNeverStopTheBackground) {
  Scene320 s;
  s.Pic("full.bmp", Bmp24(kW, kH, Fill(0x00ff00)));
  // A copy-mode, opacity-255 screen-size sprite covers the screen, but not once hidden.
  s.Run("bg #ff0000,1\nlsp 0,\":c;full.bmp\",0,0,255\nprint 1\nallsphide\nprint 1");
  EXPECT_EQ(s.At(100, 100), 0xff0000u);
}

TEST(SceneBackground, WindowedBackgroundAndLayers) {
  Scene320 s;
  s.Pic("p.bmp", Bmp24(8, 8, Fill(0x00ff00)));
  s.Run("bgalia 10,20,100,50\nbg #ff0000,1\nlsp 4,\"*2\"\nprint 1");
  EXPECT_EQ(s.At(10, 20), 0xff0000u);
  EXPECT_EQ(s.At(109, 69), 0xff0000u);
  EXPECT_EQ(s.At(9, 20), 0u);
  EXPECT_EQ(s.At(110, 30), 0u);
  EXPECT_EQ(s.At(50, 70), 0u);
  // A layer name takes no position and marks the whole screen.
  EXPECT_EQ(s.engine().scene.sprites[4].name, "*2");
  EXPECT_EQ(s.engine().scene.sprites[4].image.Width(), 1);
}

TEST(SceneStanding, AllSpritesHiddenKeepsStandingPicturesOnlyWithNoteraseman) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    ReaderHarness h;
    InitSceneSurfaces(h.engine);
    h.folder.Put("p.bmp", Bmp24(20, 20, Fill(0x00ff00)));
    h.engine.text.noteraseman = keep;
    Commands(h, "ld c,\":c;p.bmp\",1\nlsp 3,\":c;p.bmp\",0,0\nallsphide\nprint 1\n");
    Engine& e = h.engine;
    EXPECT_EQ(PixelColor(e.scene.scene_buffer, 5, 5), 0u);  // the sprite is hidden
    EXPECT_EQ(PixelColor(e.scene.scene_buffer, 320, 470), keep ? 0x00ff00u : 0u);
  }
}

TEST(SceneDirty, MovingOneSpriteRecomposesAndPresentsOnlyItsOldAndNewPlaces) {
  ReaderHarness h;  // a 640 x 480 screen
  InitSceneSurfaces(h.engine);
  h.folder.Put("p.bmp", Bmp24(10, 10, Fill(0xffffff)));
  Commands(h, "bg #000080,1\nlsp 7,\":c;p.bmp\",100,100\nprint 1\n");
  Scene& scene = h.engine.scene;
  // Poison the scene: whatever Compose does not redraw keeps the marker.
  for (size_t i = 0; i < scene.scene_buffer.bitmap.bits.size(); ++i) scene.scene_buffer.bitmap.bits[i] = 0x5A;
  const int presents = h.platform.present_count();
  Commands(h, "msp 7,5,3\n");
  ASSERT_TRUE(scene.dirty_set);
  // Old place (100, 100, 111, 111) and new place (105, 103, 116, 114): each a cell plus one.
  EXPECT_EQ(scene.dirty, (Rect{100, 100, 116, 114}));
  Commands(h, "print 1\n");
  EXPECT_FALSE(scene.dirty_set);
  EXPECT_EQ(h.platform.present_count(), presents + 1);
  const auto& shown = h.platform.last_present();
  ASSERT_EQ(shown.size(), 1u);  // the two places overlap: one rectangle
  EXPECT_EQ((std::array{shown[0].left, shown[0].top, shown[0].right, shown[0].bottom}),
            (std::array{100, 100, 116, 114}));
  // Compose redrew the dirty rectangle (and the one column and line after it) and nothing else.
  for (int y = 0; y < 480; y += 1) {
    for (int x = 0; x < 640; x += (y >= 95 && y <= 120) ? 1 : 37) {
      const bool redrawn = x >= 100 && x <= 117 && y >= 100 && y <= 115;
      uint32_t expected = 0x5a5a5a;
      if (redrawn) expected = (x >= 105 && x < 115 && y >= 103 && y < 113) ? 0xffffff : 0x000080;
      ASSERT_EQ(PixelColor(scene.scene_buffer, x, y), expected) << x << "," << y;
    }
  }
  // The window shows the move: the old place is background again.
  FrameView f = h.platform.LastFrame();
  auto frame_at = [&](int x, int y) { return FramePixel(f, x, y); };
  EXPECT_EQ(frame_at(101, 101), 0x000080u);
  EXPECT_EQ(frame_at(114, 112), 0xffffffu);
  EXPECT_EQ(frame_at(300, 300), 0x000080u);  // shown before, not touched now
}

TEST(SceneDirty, AFarMoveRecomposesTheTwoPlacesAndNotTheSpaceBetween) {
  ReaderHarness h;
  InitSceneSurfaces(h.engine);
  h.folder.Put("p.bmp", Bmp24(10, 10, Fill(0xffffff)));
  Commands(h, "bg #000080,1\nlsp 7,\":c;p.bmp\",20,30\nprint 1\n");
  Scene& scene = h.engine.scene;
  for (uint8_t& b : scene.scene_buffer.bitmap.bits) b = 0x5A;
  Commands(h, "amsp 7,500,400\n");
  EXPECT_EQ(scene.dirty, (Rect{20, 30, 511, 411}));  // what a transition would carry over
  ASSERT_EQ(scene.dirty_parts.size(), 2u);
  Commands(h, "print 1\n");
  const auto& shown = h.platform.last_present();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ((std::array{shown[0].left, shown[0].top, shown[0].right, shown[0].bottom}), (std::array{20, 30, 31, 41}));
  EXPECT_EQ((std::array{shown[1].left, shown[1].top, shown[1].right, shown[1].bottom}),
            (std::array{500, 400, 511, 411}));
  EXPECT_EQ(PixelColor(scene.scene_buffer, 21, 31), 0x000080u);    // the old place: background again
  EXPECT_EQ(PixelColor(scene.scene_buffer, 505, 405), 0xffffffu);  // the new place
  EXPECT_EQ(PixelColor(scene.scene_buffer, 250, 200), 0x5a5a5au);  // between them: untouched
}

TEST(SceneDirty, ManyScatteredChangesBecomeOneRectangle) {
  ReaderHarness h;
  InitSceneSurfaces(h.engine);
  for (int i = 0; i < 8; ++i) AddDirty(h.engine, i * 50, i * 30, i * 50 + 5, i * 30 + 5);
  EXPECT_EQ(h.engine.scene.dirty_parts.size(), 8u);
  AddDirty(h.engine, 400, 240, 405, 245);  // a ninth: past the limit everything is one rectangle
  ASSERT_EQ(h.engine.scene.dirty_parts.size(), 1u);
  EXPECT_EQ(h.engine.scene.dirty_parts[0], (Rect{0, 0, 405, 245}));
}

TEST(SceneFilters, NegativeBeforeOrAfterTheTint) {
  struct Case {
    int nega;
    uint32_t expected;
  };
  const uint32_t bg = 0x204060;
  // Negative 1 then tint #ff8000: grey of the inverse (0xdf + 0xbf + 0x9f) / 3 = 0xbf.
  const uint32_t grey_inv = (0xdf + 0xbf + 0x9f) / 3, grey = (0x20 + 0x40 + 0x60) / 3;
  for (Case c : {Case{1, (grey_inv * 255 / 255) << 16 | (grey_inv * 128 / 255) << 8},
                 Case{2, (255 - grey) << 16 | (255 - grey * 128 / 255) << 8 | 255},
                 Case{0, grey << 16 | (grey * 128 / 255) << 8}}) {
    SCOPED_TRACE(c.nega);
    Scene320 s;
    s.Run("bg #204060,1\nmonocro #ff8000\nnega " + std::to_string(c.nega) + "\nprint 1");
    EXPECT_EQ(s.At(7, 7), c.expected);
    (void)bg;
  }
  Scene320 s;
  s.Run("bg #204060,1\nmonocro #ff8000\nprint 1\nmonocro off\nprint 1");
  EXPECT_EQ(s.At(7, 7), bg);
}

TEST(SceneBars, FillInProportionToTheValue) {
  Scene320 s;
  s.Run("bar 3,30,10,20,100,5,120,#00ff00\nprint 1");
  // Fill length 100 * 30 / 120 = 25: columns 10 ... 34, lines 20 ... 24.
  EXPECT_EQ(s.At(10, 20), 0x00ff00u);
  EXPECT_EQ(s.At(34, 24), 0x00ff00u);
  EXPECT_EQ(s.At(35, 20), 0u);
  EXPECT_EQ(s.At(10, 25), 0u);
  Scene320 zero;
  zero.Run("bar 0,30,10,20,100,5,0,#00ff00\nprint 1");  // a maximum of 0 shows an empty bar
  EXPECT_EQ(zero.At(10, 20), 0u);
}

// "%3d" in three cells of 8 x 16 with the start font: " 42" leaves the first cell empty, the
// digits take the display's colour where they cover a pixel fully, and nothing falls outside.
TEST(SceneNumbers, ShowTheValueInItsColourWithinThreeCells) {
  Scene320 s;
  s.Run("prnum 7,42,100,50,8,16,#ff8000\nprint 1");
  int exact = 0, lit_first = 0, lit_digits = 0;
  for (int y = 50; y < 66; ++y) {
    for (int x = 100; x < 124; ++x) {
      const uint32_t c = s.At(x, y);
      exact += c == 0xff8000u;
      (x < 108 ? lit_first : lit_digits) += c != 0;
      // A blend of orange over black: never more red than green could allow.
      EXPECT_EQ(Ch(c, 0), 0u);
      EXPECT_LE(Ch(c, 1), Ch(c, 2));
    }
  }
  EXPECT_EQ(lit_first, 0);
  EXPECT_GT(lit_digits, 20);
  EXPECT_GT(exact, 0);
  for (int y = 40; y < 80; ++y) {
    EXPECT_EQ(s.At(99, y), 0u);
    EXPECT_EQ(s.At(124, y), 0u);
  }
  for (int x = 90; x < 130; ++x) EXPECT_EQ(s.At(x, 66), 0u);
  Scene320 cleared;
  cleared.Run("prnum 7,42,100,50,8,16,#ff8000\nprint 1\nprnumclear\nbg black,1");
  for (int x = 100; x < 124; ++x) EXPECT_EQ(cleared.At(x, 58), 0u);
}

TEST(SceneSprites, CspMspAndQueries) {
  Scene320 s;
  s.Pic("p.bmp", Bmp24(30, 8, Fill(0x123456)));
  s.Run(
      "lsp 5,\":c/3,100,0;p.bmp\",40,50\nlsp 6,\":c;p.bmp\",1,2\nlsph 9,\":c;p.bmp\",0,0\n"
      "getspsize 5,%1,%2,%3\ngetspmode %4,5\ngetspmode %5,9\n"
      "msp 6,10,10,-55\ncsp 5\nprint 1");
  Engine& e = s.engine();
  EXPECT_EQ(e.vars.num[1], 10);
  EXPECT_EQ(e.vars.num[2], 8);
  EXPECT_EQ(e.vars.num[3], 3);
  EXPECT_EQ(e.vars.num[4], 1);
  EXPECT_EQ(e.vars.num[5], 0);
  EXPECT_EQ(e.scene.sprites[6].image.opacity, 200);  // unset counts as 255
  EXPECT_EQ((std::array{e.scene.sprites[6].x, e.scene.sprites[6].y}), (std::array{11, 12}));
  EXPECT_TRUE(e.scene.sprites[5].name.empty());
  EXPECT_EQ((std::array{e.scene.sprites[5].x, e.scene.sprites[5].y}), (std::array{40, 50}));  // csp n keeps them
  Scene320 all;
  all.Pic("p.bmp", Bmp24(4, 4, Fill(1)));
  all.Run("lsp 1,\"p.bmp\",3,4\ncsp -1");
  EXPECT_EQ((std::array{all.engine().scene.sprites[1].x, all.engine().scene.sprites[1].y}), (std::array{-1000, -1000}));
}

TEST(SceneCommands, Errors) {
  struct Case {
    const char* body;
    const char* message;
  };
  const Case cases[] = {
      {"msp 3,1,1", "定義されていないスプライト3を使おうとしました。"},
      {"amsp 3,1,1", "定義されていないスプライト3を使おうとしました。"},
      {"humanz 1000", "humanz指定が範囲外です。"},
      {"getspsize 1,$1,%2", "getspsizeの第ニ引数は数字変数です。"},
      {"getspsize 1,%1,2", "getspsizeの第三引数は数字変数です。"},
      {"getspsize 1,%1,%2,5", "getspsizeの第四引数は数字変数です。"},
      {"getspmode 5,1", "getspmodeの第一引数は数字変数です。"},
      {"monocro red", "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。"},
      {"lsp 1000,\"x.bmp\",0,0", "スプライト番号1000は範囲外です（0～999）。"},
      {"bar 100,1,1,1,1,1,1,#000000", "bar番号100は範囲外です（0～99）。"},
  };
  for (const Case& c : cases) {
    RunResult r = RunScript(std::string("*define\ngame\n*start\n") + c.body + "\nend\n");
    EXPECT_EQ(Utf8(r.message), c.message) << c.body;
  }
}

TEST(SceneAnimation, LoopModesStepThroughTheCells) {
  struct Case {
    int loop;
    std::vector<int> cells;
  };
  for (const Case& c :
       {Case{0, {0, 1, 2, 0, 1, 2, 0}}, Case{1, {0, 1, 2, 2, 2, 2, 2}}, Case{2, {0, 1, 2, 1, 0, 1, 2}}}) {
    SCOPED_TRACE(c.loop);
    ReaderHarness h;
    InitSceneSurfaces(h.engine);
    h.folder.Put("p.bmp", Bmp24(30, 10, [](int x, int) { return static_cast<uint32_t>(x / 10 + 1) * 0x40; }));
    Commands(h, "lsp 1,\":c/3,100," + std::to_string(c.loop) + ";p.bmp\",0,0\nprint 1\n");
    std::vector<int> seen;
    for (size_t i = 0; i < c.cells.size(); ++i) {
      seen.push_back(h.engine.scene.sprites[1].image.cell);
      h.platform.SleepMs(101);  // one delay and a little: the cell moves on at the next tick
      AnimationTick(h.engine);
    }
    EXPECT_EQ(seen, c.cells);
  }
  {
    // The frame follows the cell: each cell shows its own colour.
    ReaderHarness h;
    InitSceneSurfaces(h.engine);
    h.folder.Put("p.bmp", Bmp24(30, 10, [](int x, int) { return static_cast<uint32_t>(x / 10 + 1) * 0x40; }));
    Commands(h, "lsp 1,\":c/3,100,0;p.bmp\",0,0\nprint 1\n");
    h.platform.SleepMs(101);
    AnimationTick(h.engine);
    FrameView f = h.platform.LastFrame();
    EXPECT_EQ(f.pixels[static_cast<size_t>(f.height - 1) * static_cast<size_t>(f.stride)], 0x80);
  }
}

TEST(SceneAnimation, SpwaitEndsAtTheLastCellAfterHoldingIt) {
  ReaderHarness h;
  InitSceneSurfaces(h.engine);
  h.folder.Put("p.bmp", Bmp24(30, 10, Fill(0x808080)));
  Commands(h, "lsp 1,\":c/3,100,0;p.bmp\",0,0\nprint 1\n");
  const uint32_t start = h.platform.NowMs();
  Commands(h, "spwait 1\n");
  const uint32_t took = h.platform.NowMs() - start;
  // Cells move after 101 ms each: cell 2 is reached at about 202 ms, then held 100 ms.
  EXPECT_GE(took, 300u);
  EXPECT_LE(took, 320u);
  EXPECT_EQ(h.engine.scene.sprites[1].image.cell, 2);
  EXPECT_EQ(h.engine.scene.sprites[1].image.frame_time, 0u);  // the next tick moves on at once
  Commands(h, "lsp 2,\":c;p.bmp\",0,0\nspwait 2\n");          // one cell: nothing to wait for
}

}  // namespace
}  // namespace kv::testing
