// Pixel loops: every expected value is worked out here from the arithmetic of the blend
// (products divided by 255, rounded down), not taken from the code under test.
#include "graphics/pixel_ops.h"

#include <gtest/gtest.h>

#include <functional>

namespace kv {
namespace {

using Fn = std::function<uint32_t(int x, int y)>;

// Builds a 24-bit test picture with the given transparency mode and cell count, and fills every
// pixel from colour(x, y). A failed CreateImage is only recorded, and the loops still run.
SpriteImage Picture(int w, int h, const Fn& colour, int32_t mode = trans::kCopy, int cells = 1) {
  SpriteImage p;
  EXPECT_TRUE(CreateImage(p, w, h, 24));
  p.trans_mode = mode;
  p.cell_count = cells;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t c = colour(x, y);
      uint8_t* px = p.bitmap.Row(y) + x * 3;
      // Bytes are stored low first (blue, green, red), so 0x123456 is written as 0x56, 0x34, 0x12.
      // Channel and Pack below assume this order.
      px[0] = static_cast<uint8_t>(c), px[1] = static_cast<uint8_t>(c >> 8), px[2] = static_cast<uint8_t>(c >> 16);
    }
  }
  return p;
}

// Channel 0 is blue, 1 is green and 2 is red. Pack is its inverse, so Pack(0x10, 0x20, 0x30) is
// 0x302010.
uint32_t Channel(uint32_t c, int k) { return c >> (8 * k) & 0xFF; }
uint32_t Pack(uint32_t b, uint32_t g, uint32_t r) { return r << 16 | g << 8 | b; }

// Covers all 65536 byte pairs: index i holds the first factor in its high byte and the second in
// its low byte. For example, i = 0xC880 means 200 x 128, and the expected result is 25600 / 255 =
// 100.
TEST(MulTable, IsTheRoundedDownQuotientAndTheVectorPathAgreesOnAllPairs) {
  std::vector<uint8_t> a(65536), b(65536), out(65536);
  for (int i = 0; i < 65536; ++i) a[i] = static_cast<uint8_t>(i >> 8), b[i] = static_cast<uint8_t>(i);
  MulBytes(a.data(), b.data(), out.data(), out.size());
  for (int i = 0; i < 65536; ++i) {
    const int expected = (i >> 8) * (i & 0xFF) / 255;
    ASSERT_EQ(out[i], expected) << (i >> 8) << " x " << (i & 0xFF);
    ASSERT_EQ(MulTable::Get().v[i >> 8][i & 0xFF], expected);
  }
}

// An alpha picture of 256 x 256 whose colour byte is x (blue), 255 - x (green) and x * 7 mod
// 256 (red), and whose mask is y: every (source, mask) pair for each channel.
SpriteImage AllPairs() {
  // Columns 256 to 511 are the mask half, so the drawn sprite is 256 wide. The mask's green and
  // red differ from its blue, so a blend that read them would fail.
  return Picture(
      512, 256,
      [](int x, int y) {
        if (x >= 256) return Pack(y, (y * 3) & 0xFF, 0x5A);  // the mask: only blue counts
        return Pack(x, 255 - x, (x * 7) & 0xFF);
      },
      trans::kAlpha);
}

// Each case pairs an opacity (-1 means unset) with the text flag. The three destinations include
// channels of 0 and 255, so both ends of the rounding and the text cap are reached.
TEST(DrawSprite, AlphaEveryPairWithAndWithoutOpacity) {
  SpriteImage src = AllPairs();
  struct Case {
    int opacity;
    int is_text;
  };
  for (Case c : {Case{-1, 0}, Case{0, 0}, Case{77, 0}, Case{255, 0}, Case{-1, 1}, Case{130, 1}}) {
    for (uint32_t dcol : {0x000000u, 0xc8ff01u, 0x7f80feu}) {
      SCOPED_TRACE(::testing::Message() << "opacity " << c.opacity << " text " << c.is_text << " dest " << dcol);
      SpriteImage dst = Picture(300, 260, [&](int, int) { return dcol; });
      src.opacity = c.opacity;
      src.is_text = c.is_text;
      // Rows of 256 pixels take the widest vector blocks only; rows of 250 (clipped) also
      // the narrower blocks and the byte-by-byte tail.
      DrawSprite(src, dst, nullptr, 20, 2);
      SpriteImage narrow = Picture(300, 260, [&](int, int) { return dcol; });
      // The clip is inclusive: right 269 keeps columns 20 to 269, which is 250 pixels, so the
      // sprite's last six columns stay undrawn.
      const Rect clip{20, 2, 20 + 249, 299};
      DrawSprite(src, narrow, &clip, 20, 2);
      for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
          // The clipped draw must match the full draw pixel for pixel and must leave the clipped
          // columns at the destination colour.
          ASSERT_EQ(PixelColor(narrow, 20 + x, 2 + y), x < 250 ? PixelColor(dst, 20 + x, 2 + y) : dcol);
          const uint32_t sc = Pack(x, 255 - x, (x * 7) & 0xFF);
          const int m = y;
          const uint32_t got = PixelColor(dst, 20 + x, 2 + y);
          for (int k = 0; k < 3; ++k) {
            const int s = static_cast<int>(Channel(sc, k)), d = static_cast<int>(Channel(dcol, k));
            int expected;
            if (c.is_text) {
              // Text adds the source (scaled by opacity when set) to the masked destination and
              // caps at 255. With s = 200, d = 200, m = 255 and no opacity, 200 + 200 is capped to
              // 255.
              expected = std::min(255, d * m / 255 + (c.opacity < 0 ? s : s * c.opacity / 255));
            } else if (c.opacity < 0) {
              expected = s * (255 - m) / 255 + d * m / 255;
            } else {
              // Opacity scales the inverted mask first: m = 0 with opacity 77 gives a = 77, so s =
              // 255 over d = 0 gives 77.
              const int a = (255 - m) * c.opacity / 255;
              expected = s * a / 255 + d * (255 - a) / 255;
            }
            ASSERT_EQ(static_cast<int>(Channel(got, k)), expected) << "s " << s << " m " << m << " d " << d;
          }
        }
      }
      // Column 19 is just left of the sprite, and 276 is just right of its last column, 275.
      EXPECT_EQ(PixelColor(dst, 19, 2), dcol);  // nothing outside
      EXPECT_EQ(PixelColor(dst, 276, 2), dcol);
    }
  }
}

// The two-pixel alpha picture is a one-pixel sprite of colour 0 with mask 0x80. Over 200, each
// channel is 0 * 127 / 255 + 200 * 128 / 255 = 100.
TEST(DrawSprite, HalfMaskOverBrightDestination) {
  SpriteImage src = Picture(
      2, 1, [](int x, int) { return x == 0 ? 0u : 0x808080u; }, trans::kAlpha);
  SpriteImage dst = Picture(4, 4, [](int, int) { return 0xc8c8c8u; });
  DrawSprite(src, dst, nullptr, 1, 1);
  EXPECT_EQ(PixelColor(dst, 1, 1), 0x646464u);  // 200 * 128 / 255 = 100, plus 0
}

TEST(DrawSprite, KeyedAndCopyModes) {
  // Two cells of 3 x 2. Key colours: top-left of the bitmap 0x111111, top-right 0x222222.
  const Fn colours = [](int x, int y) -> uint32_t {
    if (y == 0 && x == 0) return 0x111111;
    if (y == 0 && x == 5) return 0x222222;
    if (x == 1 && y == 1) return 0x111111;
    if (x == 4 && y == 1) return 0x222222;
    if (x == 2 && y == 1) return 0xff8000;
    // Every other pixel gets a colour from its position, such as 0x400031 at (3, 1), so a pixel
    // from the wrong cell or column shows at once.
    return 0x400000u + static_cast<uint32_t>(x * 16 + y);
  };
  const uint32_t bg = 0x0a141e;
  struct Case {
    const char* name;
    int32_t mode;
    int cell;
    int opacity;
    std::function<bool(uint32_t)> transparent;
  };
  // In this draw the left-up key is the bitmap's top-left even for cell 1, so cell 1's own
  // top-left, 0x400030, is drawn. The colour-key value 0xff8000 sits at (2, 1) in cell 0.
  const Case cases[] = {
      {"leftup cell 0", trans::kLeftUp, 0, -1, [](uint32_t c) { return c == 0x111111; }},
      {"leftup cell 1 keeps cell 0's key", trans::kLeftUp, 1, -1, [](uint32_t c) { return c == 0x111111; }},
      {"rightup", trans::kRightUp, 1, -1, [](uint32_t c) { return c == 0x222222; }},
      {"colour key", trans::kColorKey, 0, -1, [](uint32_t c) { return c == 0xff8000; }},
      {"leftup with opacity", trans::kLeftUp, 0, 90, [](uint32_t c) { return c == 0x111111; }},
      {"copy", trans::kCopy, 1, -1, [](uint32_t) { return false; }},
      {"copy opacity 0", trans::kCopy, 0, 0, [](uint32_t) { return false; }},
      {"copy opacity 255", trans::kCopy, 0, 255, [](uint32_t) { return false; }},
      {"copy opacity 100", trans::kCopy, 0, 100, [](uint32_t) { return false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpriteImage src = Picture(6, 2, colours, c.mode, 2);
    src.key_red = 0xff, src.key_green = 0x80, src.key_blue = 0;
    src.cell = c.cell;
    src.opacity = c.opacity;
    SpriteImage dst = Picture(8, 4, [&](int, int) { return bg; });
    DrawSprite(src, dst, nullptr, 2, 1);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        // Cell n starts at bitmap column 3n, so with cell 1 the pixel (0, y) reads column 3.
        const uint32_t s = colours(c.cell * 3 + x, y);
        uint32_t expected = s;
        if (c.transparent(s)) {
          expected = bg;
        } else if (c.opacity >= 0) {
          uint32_t e = 0;
          for (int k = 0; k < 3; ++k) {
            const uint32_t d = Channel(bg, k), sv = Channel(s, k);
            // With opacity 100, background blue 0x1e and source blue 0, the blue channel is 30 *
            // 155 / 255 + 0 = 18.
            e |= (d * (255 - c.opacity) / 255 + sv * c.opacity / 255) << (8 * k);
          }
          expected = e;
        }
        EXPECT_EQ(PixelColor(dst, 2 + x, 1 + y), expected) << x << "," << y;
      }
    }
  }
}

// The 8-bit picture reads 4-byte palette entries with blue first, so index i shows blue 0x10 * (i
// + 1). The key is matched by index.
TEST(DrawSprite, PalettePicturesDrawTheirColoursAndKeyByIndex) {
  SpriteImage src;
  ASSERT_TRUE(CreateImage(src, 3, 1, 8));
  src.trans_mode = trans::kColorKey;
  src.key_index = 2;
  for (int i = 0; i < 3; ++i) {
    src.bitmap.Row(0)[i] = static_cast<uint8_t>(i);
    src.bitmap.palette[i * 4] = static_cast<uint8_t>(0x10 * (i + 1));  // blue
  }
  SpriteImage dst = Picture(4, 1, [](int, int) { return 0xffffffu; });
  DrawSprite(src, dst, nullptr, 0, 0);
  EXPECT_EQ(PixelColor(dst, 0, 0), 0x10u);
  EXPECT_EQ(PixelColor(dst, 1, 0), 0x20u);
  EXPECT_EQ(PixelColor(dst, 2, 0), 0xffffffu);  // index 2 is the key
  src.trans_mode = trans::kAlpha;               // 8-bit alpha pictures draw nothing
  SpriteImage dst2 = Picture(4, 1, [](int, int) { return 0xffffffu; });
  DrawSprite(src, dst2, nullptr, 0, 0);
  EXPECT_EQ(PixelColor(dst2, 0, 0), 0xffffffu);
}

// The source colour encodes its own coordinates, and the untouched destination is 0x000001, so a
// wrong offset or a stray write shows at once.
TEST(DrawSprite, ClipsAtEveryEdgeAndToTheRectangle) {
  const Fn colour = [](int x, int y) { return static_cast<uint32_t>(0x800000 | x << 8 | y); };
  const int dw = 20, dh = 12;
  struct Case {
    int x, y;
    bool has_clip;
    Rect clip;
  };
  const Case cases[] = {
      {-3, -2, false, {}},
      {dw - 4, dh - 3, false, {}},
      {-5, dh - 2, false, {}},
      {dw - 2, -4, false, {}},
      {3, 2, true, {5, 4, 9, 6}},            // a clip inside the sprite: left and top raised, right and bottom cut
      {-10, -10, true, {-5, -5, 100, 100}},  // a clip beyond the destination is cut to it
      {dw, 0, false, {}},
      {0, -6, false, {}},  // entirely outside: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    SpriteImage src = Picture(7, 6, colour, trans::kCopy);
    SpriteImage dst = Picture(dw, dh, [](int, int) { return 0x000001u; });
    DrawSprite(src, dst, c.has_clip ? &c.clip : nullptr, c.x, c.y);
    // Without a clip, the bound is the whole destination (0..19 by 0..11), inclusive like the clip
    // rectangles.
    Rect r = c.has_clip ? c.clip : Rect{0, 0, dw - 1, dh - 1};
    for (int y = 0; y < dh; ++y) {
      for (int x = 0; x < dw; ++x) {
        const int sx = x - c.x, sy = y - c.y;
        const bool inside =
            sx >= 0 && sx < 7 && sy >= 0 && sy < 6 && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
        ASSERT_EQ(PixelColor(dst, x, y), inside ? colour(sx, sy) : 0x000001u) << x << "," << y;
      }
    }
  }
}

// Each cell k of the three 3-wide cells has colour k + 1. Cell 3 equals the count, so it is stored
// back as 2 and draws colour 3.
TEST(DrawSprite, CellAtOrPastTheCountDrawsTheLast) {
  SpriteImage src = Picture(
      9, 1, [](int x, int) { return static_cast<uint32_t>(x / 3 + 1); }, trans::kCopy, 3);
  SpriteImage dst = Picture(3, 1, [](int, int) { return 0u; });
  src.cell = 3;
  DrawSprite(src, dst, nullptr, 0, 0);
  EXPECT_EQ(src.cell, 2);
  EXPECT_EQ(PixelColor(dst, 0, 0), 3u);
}

TEST(DrawRotated, UnscaledUnrotatedIsThePictureAroundTheCentre) {
  const Fn colour = [](int x, int y) { return static_cast<uint32_t>(0x300000 | x << 8 | y); };
  SpriteImage src = Picture(10, 6, colour, trans::kCopy);
  SpriteImage dst = Picture(40, 30, [](int, int) { return 0u; });
  // Scale 100 in both directions at angle 0 draws the picture unchanged, with its centre at (20,
  // 15).
  DrawRotated(src, dst, 20, 15, 100, 100, 0);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const int sx = x - 15, sy = y - 12;  // top-left at (20 - 10/2, 15 - 6/2)
      const bool inside = sx >= 0 && sx < 10 && sy >= 0 && sy < 6;
      ASSERT_EQ(PixelColor(dst, x, y), inside ? colour(sx, sy) : 0u) << x << "," << y;
    }
  }
}

TEST(DrawRotated, QuarterTurnDoubleSizeAndOpacity) {
  const Fn colour = [](int x, int y) { return static_cast<uint32_t>(0x300000 | (x * 20) << 8 | (y * 20)); };
  {
    // 90 degrees: destination (x, y) shows source line 4 + (x - cx) and column 4 - (y - cy),
    // less one: the degree factor 0.017453292519943278 is a hair below pi / 180, so the
    // column coordinate lands just under whole numbers and truncates to the one before.
    SpriteImage src = Picture(8, 8, colour, trans::kCopy);
    SpriteImage dst = Picture(30, 30, [](int, int) { return 0u; });
    DrawRotated(src, dst, 15, 15, 100, 100, 90);
    for (int y = 12; y < 18; ++y) {
      for (int x = 12; x < 18; ++x) ASSERT_EQ(PixelColor(dst, x, y), colour(3 - (y - 15), 4 + (x - 15)));
    }
  }
  {
    // Scale 200: every source pixel covers 2 x 2; opacity 100 darkens toward black.
    SpriteImage src = Picture(4, 4, colour, trans::kCopy);
    src.opacity = 100;
    SpriteImage dst = Picture(20, 20, [](int, int) { return 0xffffffu; });
    // Doubled, the 4 x 4 picture becomes 8 x 8 centred at (10, 10), covering 6 to 13 in each
    // direction.
    DrawRotated(src, dst, 10, 10, 200, 200, 0);
    for (int y = 6; y < 14; ++y) {
      for (int x = 6; x < 14; ++x) {
        const uint32_t s = colour((x - 6) / 2, (y - 6) / 2);
        // The expected value takes no share of the white destination: red 0x30 = 48 becomes 48 *
        // 100 / 255 = 18.
        ASSERT_EQ(PixelColor(dst, x, y),
                  Pack(Channel(s, 0) * 100 / 255, Channel(s, 1) * 100 / 255, Channel(s, 2) * 100 / 255));
      }
    }
  }
}

// Here the left-up key is the top-left of the cell being drawn, unlike DrawSprite above, where it
// stays the bitmap's top-left.
TEST(DrawRotated, LeftupUsesEachCellsOwnKey) {
  // Two cells of 2 x 1: cell 0 = [A, B], cell 1 = [B, A]. With cell 1, B is the key.
  const uint32_t A = 0x0000aa, B = 0x00bb00;
  SpriteImage src = Picture(
      4, 1, [&](int x, int) { return x == 0 || x == 3 ? A : B; }, trans::kLeftUp, 2);
  src.cell = 1;
  src.opacity = 255;
  SpriteImage dst = Picture(6, 3, [](int, int) { return 0x010101u; });
  // The 2 x 1 sprite centred at (3, 1) has its top-left at (2, 1), so column 2 shows cell 1's
  // first pixel, B.
  DrawRotated(src, dst, 3, 1, 100, 100, 0);     // one line high: it lies on line cy
  EXPECT_EQ(PixelColor(dst, 2, 1), 0x010101u);  // B: transparent in cell 1
  EXPECT_EQ(PixelColor(dst, 3, 1), A);
}

// Matrix entries are in thousandths, so 1000, 0, 0, 1000 is the identity. The 12 x 5 alpha picture
// is a 6 x 5 sprite, so centre (15, 10) matches DrawSprite at (15 - 3, 10 - 2).
TEST(DrawMatrix, IdentityMatchesDrawSpriteAndSingularDrawsNothing) {
  SpriteImage src = Picture(
      12, 5,
      [](int x, int y) {
        // The mask half runs 0, 40, ... 200 across its six columns, so each column blends by a
        // different amount.
        return x < 6 ? static_cast<uint32_t>(0x102030 + x * 0x10 + y) : static_cast<uint32_t>((x - 6) * 40 * 0x010101);
      },
      trans::kAlpha);
  const Fn bg = [](int x, int y) { return static_cast<uint32_t>(x * 5 << 16 | y * 9); };
  for (int opacity : {-1, 120}) {
    src.opacity = opacity;
    SpriteImage a = Picture(30, 20, bg), b = Picture(30, 20, bg);
    DrawMatrix(src, a, 15, 10, 1000, 0, 0, 1000);
    DrawSprite(src, b, nullptr, 15 - 3, 10 - 2);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 30; ++x) ASSERT_EQ(PixelColor(a, x, y), PixelColor(b, x, y)) << x << "," << y;
    }
  }
  SpriteImage c = Picture(30, 20, bg);
  // All entries 1000 give a determinant of 1000 * 1000 - 1000 * 1000 = 0, so the centre must keep
  // the background.
  DrawMatrix(src, c, 15, 10, 1000, 1000, 1000, 1000);
  EXPECT_EQ(PixelColor(c, 15, 10), bg(15, 10));
}

TEST(FillImageRect, RightAndBottomExclusiveAndClipped) {
  SpriteImage p = Picture(6, 4, [](int, int) { return 0u; });
  p.name = "x";
  FillImageRect(p, 1, 1, 3, 3, 0x123456);
  // Clipped to the 6 x 4 picture, (5, -2, 9, 1) leaves only pixel (5, 0).
  FillImageRect(p, 5, -2, 9, 1, 0xabcdef);
  EXPECT_TRUE(p.name.empty());
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      uint32_t expected = (x >= 1 && x < 3 && y >= 1 && y < 3) ? 0x123456u : (x == 5 && y == 0) ? 0xabcdefu : 0u;
      EXPECT_EQ(PixelColor(p, x, y), expected) << x << "," << y;
    }
  }
}

TEST(Gradation, KeyPixelsGetAVerticalGradientAndTheirMask) {
  // An alpha picture 4 wide (colour 2 + mask 2), 6 lines; the key sits on lines 1 to 4.
  const uint32_t key = 0x00ff00;
  SpriteImage p = Picture(
      4, 6,
      [&](int x, int y) {
        if (x >= 2) return 0x7f7f7fu;
        return (y >= 1 && y <= 4 && (x == 0 || y == 2)) ? key : 0x000001u;
      },
      trans::kAlpha);
  // Pixels matching the key (0, 255, 0) get a vertical blend from the first colour to the second
  // over the key's lines. Their mask pixels take the last argument, 9, as 0x090909.
  GradationRecolour(p, 0, 0, 0, 255, 30, 90, 0, 255, 0, 9);
  const int span = 3;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 2; ++x) {
      const bool was_key = y >= 1 && y <= 4 && (x == 0 || y == 2);
      const int k = y - 1;
      const uint32_t expected = was_key ? Pack(90 * k / span, 30 * k / span, 255 * k / span) : 0x000001u;
      EXPECT_EQ(PixelColor(p, x, y), expected) << x << "," << y;
      EXPECT_EQ(PixelColor(p, x + 2, y), was_key ? 0x090909u : 0x7f7f7fu);
    }
  }
  // The key on one line only: that line takes the first colour.
  SpriteImage one = Picture(
      2, 3, [&](int x, int y) { return x == 0 && y == 1 ? key : 0u; }, trans::kAlpha);
  GradationRecolour(one, 10, 20, 30, 255, 255, 255, 0, 255, 0, 0);
  // A one-line key has no span to divide, so that line takes the first colour: red 10, green 20,
  // blue 30.
  EXPECT_EQ(PixelColor(one, 0, 1), 0x0a141eu);
}

}  // namespace
}  // namespace kv
