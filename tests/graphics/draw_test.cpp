// Offscreen drawing through scripts: the display buffer and the window, pixel by pixel, on a
// 320 x 240 screen; and the BMP writer.
#include <gtest/gtest.h>

#include "graphics/image_codecs.h"
#include "graphics/pixel_ops.h"
#include "graphics/save_bmp.h"
#include "support/engine_fixture.h"
#include "support/picture_bytes.h"

namespace kv::testing {
namespace {

// Screen size that the ;mode320 line of every DrawRun script selects; the corner checks use kW - 1
// and kH - 1.
constexpr int kW = 320, kH = 240;

// Reads a pixel from a bottom-up frame. Screen row y is memory row height - 1 - y, so y = 0 reads
// row 239. Each pixel is three bytes in blue, green, red order, returned as 0xRRGGBB.
uint32_t At(const FrameView& f, int x, int y) {
  const uint8_t* p = f.pixels + static_cast<size_t>(f.height - 1 - y) * static_cast<size_t>(f.stride) + x * 3;
  return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
}

// Runs a body inside a minimal script: 320 mode, a define section holding only game, the start
// label, and a closing end. Results are read from the same harness afterwards.
struct DrawRun {
  EngineHarness h;
  RunResult Run(const std::string& body) {
    h.Script(";mode320\n*define\ngame\n*start\n" + body + "\nend\n");
    return h.Run();
  }
  // Window samples the last frame the platform showed. Display samples the engine's offscreen
  // display buffer, which the draw commands write to.
  uint32_t Window(int x, int y) { return At(h.platform().LastFrame(), x, y); }
  uint32_t Display(int x, int y) { return PixelColor(h.engine().scene.display_buffer, x, y); }
  SpriteImage& Sprite(int n) { return h.engine().scene.sprites[static_cast<size_t>(n)].image; }
};

// Expected alpha mix for each of the three bytes, k = 0 being blue. The source is weighted by a
// and the destination by 255 - a, each product taken through Mul from pixel_ops.
uint32_t Blend(uint32_t s, uint32_t d, int a) {
  uint32_t out = 0;
  for (int k = 0; k < 3; ++k) {
    const int sc = s >> (8 * k) & 0xFF, dc = d >> (8 * k) & 0xFF;
    out |= static_cast<uint32_t>(Mul(sc, a) + Mul(dc, 255 - a)) << (8 * k);
  }
  return out;
}

TEST(DrawCommands, FillClearAndDrawShowTheBufferOnlyWhenAsked) {
  DrawRun r;
  // draw copies the display buffer to the window. A drawclear after it changes only the buffer,
  // which is why Window and Display differ below.
  ASSERT_EQ(r.Run("bg #ff0000,1\ndrawfill 16,32,48\ndrawclear\ndrawfill 1,2,259\n"
                  "draw\ndrawclear")
                .outcome,
            EngineOutcome::kEnded);
  // The last drawclear was never shown; the window has the fill (each component's low byte).
  EXPECT_EQ(r.Window(0, 0), 0x010203u);
  EXPECT_EQ(r.Window(kW - 1, kH - 1), 0x010203u);
  EXPECT_EQ(r.Display(5, 5), 0u);
  // Nothing was marked for recomposition: the scene still holds the red background.
  EXPECT_FALSE(r.h.engine().scene.dirty_set);
  EXPECT_EQ(PixelColor(r.h.engine().scene.scene_buffer, 5, 5), 0xff0000u);
}

TEST(DrawCommands, TheNextTransitionPresentsTheSceneAgain) {
  DrawRun r;
  // The bg with effect 1 after draw repaints the window from the scene, replacing the black that
  // draw showed.
  r.Run("bg #ff0000,1\ndrawclear\ndraw\nbg #00ff00,1");
  EXPECT_EQ(r.Window(100, 100), 0x00ff00u);
}

TEST(DrawCommands, DrawbgCopiesTheBackground) {
  DrawRun r;
  // drawbg puts the background into the cleared buffer; draw then shows it.
  r.Run("bg #0000ff,1\ndrawclear\ndrawbg\ndraw");
  EXPECT_EQ(r.Window(7, 9), 0x0000ffu);
}

TEST(DrawCommands, DrawspBlendsWithTheClampedOpacityAndKeepsIt) {
  DrawRun r;
  // An alpha picture 4 x 4: colour 0x80c040, mask 0 (opaque) in its left half of the sprite.
  r.h.RawFile("a.bmp", Bmp24(8, 4, [](int x, int) { return x < 4 ? 0x80c040u : 0x000000u; }));
  // Draws cell 7 of a one-cell sprite at opacity 128 over blue at (10, 20), then cell 0 at opacity
  // 300 at (100, 100); each drawsp is followed by a draw.
  r.Run(
      "lsp 3,\":a;a.bmp\",0,0\ndrawfill 0,0,255\ndrawsp 3,7,128,10,20\ndraw\n"
      "drawsp 3,0,300,100,100\ndraw");
  // The fill 0,0,255 is 0x0000ff, so the first drawsp mixes the sprite colour about half and half
  // with blue.
  const uint32_t half = Blend(0x80c040, 0x0000ff, 128);
  EXPECT_EQ(r.Window(10, 20), half);
  EXPECT_EQ(r.Window(13, 23), half);
  EXPECT_EQ(r.Window(14, 20), 0x0000ffu);  // right of the cell
  EXPECT_EQ(r.Window(9, 20), 0x0000ffu);
  EXPECT_EQ(r.Window(100, 100), 0x80c040u);  // opacity 300 clamped to 255
  EXPECT_EQ(r.Sprite(3).opacity, 255);
  // The cell stored is the one from the last drawsp, 0.
  EXPECT_EQ(r.Sprite(3).cell, 0);
}

TEST(DrawCommands, DrawspCellIsClampedAndStored) {
  DrawRun r;
  r.h.RawFile("c.bmp", Bmp24(4, 2, [](int x, int) { return x < 2 ? 0xff0000u : 0x00ff00u; }));
  // Two cells: a cell past the end is stored as the count and drawn as the last cell.
  r.Run("lsp 1,\":c/2,100,0;c.bmp\",0,0\ndrawclear\ndrawsp 1,9,255,0,0\ndraw");
  // Column 0 of cell 1 is source column 2, which is green.
  EXPECT_EQ(r.Window(0, 0), 0x00ff00u);
  EXPECT_EQ(r.Sprite(1).cell, 1);  // DrawSprite stores the clamped last cell back
}

TEST(DrawCommands, Drawsp2AndDrawsp3KeepTheSpritesOpacity) {
  DrawRun r;
  r.h.RawFile("s.bmp", Bmp24(20, 20, [](int, int) { return 0x204060u; }));
  r.Run(
      "lsp 2,\":c;s.bmp\",0,0,77\ndrawclear\ndrawsp2 2,0,255,50,50,100,100,0\n"
      "drawsp3 2,0,255,150,150,1000,0,0,1000\ndraw");
  // Drawn at the 255 passed to the commands, so the colour shows unblended even though lsp gave
  // the sprite 77. Pixel (30, 30) lies outside both draws and stays black from drawclear.
  EXPECT_EQ(r.Window(50, 50), 0x204060u);
  EXPECT_EQ(r.Window(150, 150), 0x204060u);
  EXPECT_EQ(r.Window(30, 30), 0u);
  EXPECT_EQ(r.Sprite(2).opacity, 77);
}

TEST(DrawCommands, BltCopiesOrStretchesOntoTheWindowOnly) {
  DrawRun r;
  r.Run(
      "drawfill 255,0,0\nblt 0,0,10,10,0,0\ndrawfill 0,255,0\nblt 20,0,-8,4,0,0,4,2\n"
      "blt -50,-50,10,10,0,0\nblt 0,100,0,5,0,0\nblt 300,230,100,100,-400,-400,50,50");
  EXPECT_EQ(r.Window(0, 0), 0xff0000u);
  EXPECT_EQ(r.Window(9, 9), 0xff0000u);
  // Outside the first 10 x 10 copy the window keeps the black it started with, since no draw ran.
  EXPECT_EQ(r.Window(10, 10), 0u);
  // A negative width reaches left of its origin: columns 12 ... 19.
  EXPECT_EQ(r.Window(12, 0), 0x00ff00u);
  EXPECT_EQ(r.Window(19, 3), 0x00ff00u);
  EXPECT_EQ(r.Window(20, 0), 0u);
  // Row 4 is just below the stretched block, whose height of 4 covers rows 0 to 3.
  EXPECT_EQ(r.Window(15, 4), 0u);
  EXPECT_EQ(r.Display(40, 40), 0x00ff00u);  // the display buffer itself is unchanged by blt
}

TEST(DrawCommands, BltStretchesByNearestPixel) {
  DrawRun r;
  r.h.RawFile("q.bmp", Bmp24(2, 1, [](int x, int) { return x == 0 ? 0x111111u : 0x222222u; }));
  // The 2 x 1 sprite is drawn at the origin, then blt stretches that 2 x 1 area to 8 x 2 at (100,
  // 100).
  r.Run("lsp 0,\":c;q.bmp\",0,0\ndrawclear\ndrawsp 0,0,255,0,0\nblt 100,100,8,2,0,0,2,1");
  // Each source pixel covers 8 / 2 = 4 columns: x 0 to 3 show the first colour, 4 to 7 the second.
  // Row 101 is the second output row.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(r.Window(100 + x, 101), x < 4 ? 0x111111u : 0x222222u) << x;
}

TEST(DrawCommands, OfscpyCopiesTheWindowBack) {
  DrawRun r;
  // drawclear blacks the buffer, and ofscpy fills it again from the window, which still shows the
  // bg colour.
  r.Run("bg #123456,1\ndrawclear\nofscpy");
  EXPECT_EQ(r.Display(3, 3), 0x123456u);
}

TEST(DrawCommands, SetcolorFillsTheColourTableAndRefusesOtherNumbers) {
  DrawRun ok;
  ok.Run("setcolor 7,#a0b0c0");
  EXPECT_EQ(ok.h.engine().text.colour_table[7], 0xa0b0c0u);
  DrawRun bad;
  // Colour table indices run 0 to 255; 256 ends the run with a script error and this message.
  RunResult result = bad.Run("setcolor 256,#000000");
  EXPECT_EQ(result.outcome, EngineOutcome::kScriptError);
  EXPECT_EQ(Utf8(result.message), "setcolorの番号は0-255です");
}

TEST(DrawCommands, SpriteNumbersOutsideTheTableAreErrors) {
  DrawRun r;
  // Sprite number 1000 fails the script instead of drawing.
  EXPECT_EQ(r.Run("drawsp 1000,0,255,0,0").outcome, EngineOutcome::kScriptError);
}

TEST(SaveBmp, HeadersAndRoundTrips) {
  DibBitmap b;
  // A 3 x 2 picture at 24 bits has rows of 9 bytes padded to 12, so the file is the 54-byte header
  // plus 2 x 12.
  ASSERT_TRUE(CreateDib(b, 3, 2, 24));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      // Blue varies with x and y and red is 200 everywhere, so a swapped row or shifted byte would
      // show in the round trip.
      b.Row(y)[x * 3] = static_cast<uint8_t>(x * 40 + y);
      b.Row(y)[x * 3 + 2] = 200;
    }
  }
  const std::string file = EncodeBmp(b);
  ASSERT_EQ(file.size(), 54u + 2 * 12);
  EXPECT_EQ(file.substr(0, 2), "BM");
  // Reads a little-endian 32-bit header field: offset 2 is the file size, 10 the pixel data
  // offset, 14 the info header size and 30 the compression.
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1]) << 8 |
                                 static_cast<uint8_t>(file[at + 2]) << 16 | static_cast<uint8_t>(file[at + 3]) << 24);
  };
  EXPECT_EQ(u32(2), file.size());
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(30), 0u);  // compression
  DecodedPicture back;
  ASSERT_TRUE(DecodeBmp(file, back));
  EXPECT_EQ(back.bitmap.width, 3);
  EXPECT_EQ(back.bitmap.bits, b.bits);

  DibBitmap p;
  ASSERT_TRUE(CreateDib(p, 5, 1, 8));
  // Palette entries are 4 bytes each; byte 1 of entry i, its green, is set to i.
  for (int i = 0; i < 256; ++i) p.palette[static_cast<size_t>(i) * 4 + 1] = static_cast<uint8_t>(i);
  for (int x = 0; x < 5; ++x) p.Row(0)[x] = static_cast<uint8_t>(250 + x);
  const std::string indexed = EncodeBmp(p);
  EXPECT_EQ(u32(10) + 0, 54u);
  // The pixel data of an 8-bit picture starts after the 256 x 4 = 1024-byte palette; only the low
  // 16 bits of the offset are read here.
  EXPECT_EQ(static_cast<uint8_t>(indexed[10]) | static_cast<uint8_t>(indexed[11]) << 8, 54 + 1024);
  ASSERT_TRUE(DecodeBmp(indexed, back));
  EXPECT_EQ(back.bitmap.bit_count, 8);
  EXPECT_EQ(back.bitmap.bits, p.bits);
  EXPECT_EQ(back.bitmap.palette, p.palette);

  // A default DibBitmap encodes to an empty string.
  EXPECT_TRUE(EncodeBmp(DibBitmap{}).empty());
}

}  // namespace
}  // namespace kv::testing
