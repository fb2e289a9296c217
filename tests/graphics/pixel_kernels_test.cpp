// The vector pixel loops against plain per-pixel loops written here: random pictures, odd
// widths (not multiples of any vector width), rectangles clipped at every edge. Each plain loop
// is the arithmetic of the operation, products divided by 255 and rounded down.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/blend_kernels.h"
#include "graphics/effect_kernels.h"
#include "graphics/glyphs.h"
#include "graphics/library_effects.h"
#include "graphics/pixel_ops.h"

namespace kv {
namespace {

// Integer product divided by 255, rounded down. For example, Div(200, 128) = 25600 / 255 = 100.
int Div(int a, int b) { return a * b / 255; }

SpriteImage Random(int w, int h, std::mt19937& rng) {
  SpriteImage p;
  EXPECT_TRUE(CreateImage(p, w, h, 24));
  // Every byte of the bitmap's storage is random, so comparing whole bit vectors also catches
  // writes to bytes a kernel should leave alone.
  for (uint8_t& b : p.bitmap.bits) b = static_cast<uint8_t>(rng());
  return p;
}

uint8_t* At(SpriteImage& p, int x, int y) { return p.bitmap.Row(y) + static_cast<size_t>(x) * 3; }
const uint8_t* At(const SpriteImage& p, int x, int y) { return p.bitmap.Row(y) + static_cast<size_t>(x) * 3; }

// Rectangles are inclusive on the right and bottom edges. A rectangle with left > right contains
// nothing.
bool Inside(const Rect& r, int x, int y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

// A source whose pixels are the key, a colour one step from it in one channel, or anything.
SpriteImage KeyedSource(int w, int h, uint32_t key, std::mt19937& rng) {
  SpriteImage p = Random(w, h, rng);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Picks 0 and 1 write the key exactly, pick 2 writes the key with the lowest bit of one
      // channel flipped, and pick 3 keeps the random pixel.
      const uint32_t pick = rng() % 4;
      if (pick == 3) continue;
      uint32_t c = key;
      if (pick == 2) c ^= 1u << (8 * (rng() % 3));
      uint8_t* px = At(p, x, y);
      px[0] = static_cast<uint8_t>(c), px[1] = static_cast<uint8_t>(c >> 8), px[2] = static_cast<uint8_t>(c >> 16);
    }
  }
  // Long keyed and unkeyed runs as well, so that whole vector blocks go either way.
  for (int x = 0; x < w; ++x) {
    // Row 0 becomes copies of its first pixel, so the whole row is either keyed or not. Row 1 is
    // 0x777777, which never matches a key whose green byte is 0x34.
    std::memcpy(At(p, x, 0), At(p, 0, 0), 3);
    if (h > 1) std::memset(At(p, x, 1), 0x77, 3);
  }
  return p;
}

TEST(PixelKernels, ColourKeyDrawingMatchesThePlainLoop) {
  struct Case {
    int w, h, x, y;
    Rect clip;
    int opacity;
    int32_t mode;
    int key_red;  // above 255: a key no pixel has
  };
  const Case cases[] = {
      {53, 7, 0, 0, {0, 0, 999, 999}, -1, trans::kColorKey, 0x12},
      {53, 7, 0, 0, {0, 0, 999, 999}, 100, trans::kColorKey, 0x12},
      {16, 3, 5, 2, {0, 0, 999, 999}, -1, trans::kColorKey, 0x12},
      {97, 9, -11, -3, {0, 0, 999, 999}, -1, trans::kColorKey, 0x12},
      {97, 9, 40, 30, {0, 0, 999, 999}, 255, trans::kColorKey, 0x12},
      {97, 9, 3, 1, {7, 2, 66, 5}, 37, trans::kColorKey, 0x12},
      {33, 5, 1, 1, {0, 0, 999, 999}, -1, trans::kLeftUp, 0},
      {33, 5, 1, 1, {0, 0, 999, 999}, 0, trans::kRightUp, 0},
      {33, 5, 1, 1, {0, 0, 999, 999}, -1, trans::kColorKey, 0x112},
  };
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " at " << c.x << "," << c.y << " opacity " << c.opacity
                                      << " mode " << c.mode << " key red " << c.key_red);
    // The source is keyed with only the low byte of key_red. For 0x112, the pixels hold red 0x12,
    // while the key compared below is 0x1123456, which no 24-bit pixel can equal, so every pixel
    // is drawn.
    const uint32_t key = static_cast<uint32_t>((c.key_red & 0xFF) << 16 | 0x34 << 8 | 0x56);
    SpriteImage src = KeyedSource(c.w, c.h, key, rng);
    src.trans_mode = c.mode;
    src.opacity = c.opacity;
    src.key_red = c.key_red, src.key_green = 0x34, src.key_blue = 0x56;
    SpriteImage dst = Random(71, 37, rng);
    SpriteImage expected = dst;
    // The key of leftup and rightup is the top-left or top-right pixel of the picture.
    const uint8_t* corner = At(src, c.mode == trans::kRightUp ? c.w - 1 : 0, 0);
    const uint32_t raw_key = c.mode == trans::kColorKey
                                 ? static_cast<uint32_t>(c.key_red << 16 | 0x34 << 8 | 0x56)
                                 : static_cast<uint32_t>(corner[2] << 16 | corner[1] << 8 | corner[0]);
    // The destination's bounds, 71 x 37, narrow the clip rectangle: {0, 0, 999, 999} becomes {0,
    // 0, 70, 36}.
    const Rect clip{std::max(c.clip.left, 0), std::max(c.clip.top, 0), std::min(c.clip.right, dst.Width() - 1),
                    std::min(c.clip.bottom, dst.Height() - 1)};
    for (int j = 0; j < c.h; ++j) {
      for (int i = 0; i < c.w; ++i) {
        if (!Inside(clip, c.x + i, c.y + j)) continue;
        const uint8_t* s = At(src, i, j);
        if ((static_cast<uint32_t>(s[2]) << 16 | s[1] << 8 | s[0]) == raw_key) continue;
        uint8_t* d = At(expected, c.x + i, c.y + j);
        // Opacity -1 copies the source pixel. Otherwise the source is weighted by min(opacity,
        // 255) and the destination by the rest. Opacity 0 leaves the destination unchanged, and
        // 255 gives the source exactly.
        const int o = std::min(c.opacity, 255);
        for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(o < 0 ? s[k] : Div(s[k], o) + Div(d[k], 255 - o));
      }
    }
    DrawSprite(src, dst, &c.clip, c.x, c.y);
    ASSERT_EQ(dst.bitmap.bits, expected.bitmap.bits);
  }
}

TEST(PixelKernels, AlphaDrawingMatchesThePlainLoop) {
  struct Case {
    int w, h, x, y, opacity;
  };
  // Widths around the 16- and 32-pixel blocks, and drawn partly off every edge.
  const Case cases[] = {{69, 9, 0, 0, -1},   {69, 9, 1, 2, 200},    {32, 4, 7, 3, -1},  {15, 5, 60, 33, -1},
                        {47, 6, -9, -2, 90}, {100, 3, -20, 35, -1}, {33, 7, 40, 1, 255}};
  std::mt19937 rng(31);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " at " << c.x << "," << c.y << " opacity " << c.opacity);
    // The source is twice the drawn width: the colour is on the left and the mask on the right, at
    // column w + x.
    SpriteImage src = Random(2 * c.w, c.h, rng);
    src.trans_mode = trans::kAlpha;
    src.opacity = c.opacity;
    // Masks in runs: clear, solid and mixed stretches of various lengths.
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w;) {
        const int run = 1 + static_cast<int>(rng() % 40), kind = static_cast<int>(rng() % 3);
        for (int end = std::min(c.w, x + run); x < end; ++x) {
          // Mask 0 draws the colour fully, and 255 leaves the destination untouched.
          const int m = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<int>(rng() & 0xFF);
          std::memset(At(src, c.w + x, y), m, 3);
        }
      }
    }
    SpriteImage dst = Random(71, 37, rng), expected = dst;
    for (int j = 0; j < c.h; ++j) {
      for (int i = 0; i < c.w; ++i) {
        if (!Inside({0, 0, 70, 36}, c.x + i, c.y + j)) continue;
        const uint8_t* s = At(src, i, j);
        const int m = At(src, c.w + i, j)[0];
        // The mask is read from its first byte, since all three were set equal. With an opacity,
        // the coverage is scaled once more: mask 55 at opacity 200 gives 200 * 200 / 255 = 156.
        const int a = c.opacity < 0 ? 255 - m : Div(255 - m, c.opacity);
        uint8_t* d = At(expected, c.x + i, c.y + j);
        for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(Div(s[k], a) + Div(d[k], 255 - a));
      }
    }
    // With no clip rectangle, only the destination's edges limit drawing.
    DrawSprite(src, dst, nullptr, c.x, c.y);
    ASSERT_EQ(dst.bitmap.bits, expected.bitmap.bits);
  }
}

TEST(PixelKernels, TintMatchesThePlainLoop) {
  // These rectangles include ones hanging off the top left and the bottom right, a single pixel,
  // and {5, 5, 4, 9}, which is empty because left > right and must change nothing.
  const Rect rects[] = {{0, 0, 70, 36},     {3, 4, 3, 4},  {-5, -2, 40, 10},
                        {50, 30, 200, 200}, {9, 1, 41, 2}, {5, 5, 4, 9}};
  const uint32_t colours[] = {0x808080, 0xFF00FF, 0x0A7FE3};
  std::mt19937 rng(11);
  for (const Rect& r : rects) {
    for (uint32_t rgb : colours) {
      SCOPED_TRACE(::testing::Message() << r.left << "," << r.top << "-" << r.right << "," << r.bottom << " " << rgb);
      SpriteImage image = Random(71, 37, rng);
      SpriteImage expected = image;
      for (int y = 0; y < 37; ++y) {
        for (int x = 0; x < 71; ++x) {
          if (!Inside(r, x, y)) continue;
          uint8_t* p = At(expected, x, y);
          // Byte k of a pixel is scaled by byte k of rgb (blue first), matching the stored order.
          // 0x808080 multiplies every channel by 128 / 255.
          for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(Div(p[k], rgb >> (8 * k) & 0xFF));
        }
      }
      TintRectangle(image, r, rgb);
      ASSERT_EQ(image.bitmap.bits, expected.bitmap.bits);
    }
  }
}

TEST(PixelKernels, CrossFadeAndMaskWipesMatchThePlainLoops) {
  // Rectangles are inside the pictures (the effects clip them first).
  const Rect rects[] = {{0, 0, 70, 36}, {1, 2, 69, 30}, {17, 3, 17, 8}, {5, 0, 52, 0}, {0, 9, 33, 36}};
  // Weights above 255 are clamped for the cross-fade only. The mask wipes take the raw weight, so
  // 300 and 511 reach mask values a weight of 255 cannot.
  const int weights[] = {0, 1, 128, 254, 255, 300, 511};
  std::mt19937 rng(13);
  for (const Rect& r : rects) {
    for (int w : weights) {
      SCOPED_TRACE(::testing::Message() << r.left << "," << r.top << "-" << r.right << "," << r.bottom << " " << w);
      const SpriteImage next = Random(71, 37, rng), old = Random(71, 37, rng);
      SpriteImage mask = Random(71, 37, rng);
      const int fade = std::min(w, 255);
      for (int parity = 0; parity < 2; ++parity) {
        SpriteImage out = Random(71, 37, rng), expected = out;
        for (int y = r.top; y <= r.bottom; ++y) {
          uint8_t* d = At(expected, r.left, y);
          const uint8_t* n = At(next, r.left, y);
          const uint8_t* o = At(old, r.left, y);
          // A cross-fade frame with a given parity blends only every other byte of the row, not
          // every other pixel. The two parities together cover the rectangle.
          for (int i = parity; i < (r.right - r.left + 1) * 3; i += 2) {
            d[i] = static_cast<uint8_t>(Div(n[i], fade) + Div(o[i], 255 - fade));
          }
        }
        fx::CrossFadeFrame(next, old, out, r, fade, parity);
        ASSERT_EQ(out.bitmap.bits, expected.bitmap.bits) << "cross-fade, parity " << parity;
      }

      SpriteImage display = Random(71, 37, rng), expected = display;
      SpriteImage expected_mask = mask;
      std::vector<uint8_t> done(71 * 37), expected_done;
      // About a fifth of the pixels start marked finished, and the soft mask must skip them.
      for (uint8_t& f : done) f = rng() % 5 == 0;
      expected_done = done;
      for (int y = r.top; y <= r.bottom; ++y) {
        for (int x = r.left; x <= r.right; ++x) {
          uint8_t* d = At(expected, x, y);
          const uint8_t* n = At(next, x, y);
          const uint8_t* o = At(old, x, y);
          uint8_t& finished = expected_done[static_cast<size_t>(y) * 71 + x];
          // A pixel starts changing once the weight passes its mask value. The amount past it is
          // the blend weight, capped at 255. For example, weight 300 over mask 40 gives 260, so
          // the pixel becomes the next picture and is marked finished.
          const int diff = w - At(mask, x, y)[0];
          if (finished || diff <= 0) continue;
          for (int k = 0; k < 3; ++k)
            d[k] = static_cast<uint8_t>(Div(n[k], std::min(diff, 255)) + Div(o[k], 255 - std::min(diff, 255)));
          if (diff >= 255) finished = 1;
        }
      }
      fx::SoftMaskFrame(next, old, display, mask, done, r, w);
      ASSERT_EQ(display.bitmap.bits, expected.bitmap.bits) << "soft mask";
      ASSERT_EQ(done, expected_done) << "soft mask flags";

      display = Random(71, 37, rng), expected = display;
      // expected_mask was copied before the soft-mask step, so that step must leave the mask
      // untouched for the hard-mask comparison to hold.
      for (int y = r.top; y <= r.bottom; ++y) {
        for (int x = r.left; x <= r.right; ++x) {
          // The hard mask copies the next picture wherever the mask value is at most the weight.
          // It then sets that pixel's first mask byte to 255.
          if (At(expected_mask, x, y)[0] > w) continue;
          std::memcpy(At(expected, x, y), At(next, x, y), 3);
          At(expected_mask, x, y)[0] = 255;
        }
      }
      fx::HardMaskFrame(next, display, mask, r, w);
      ASSERT_EQ(display.bitmap.bits, expected.bitmap.bits) << "hard mask";
      ASSERT_EQ(mask.bitmap.bits, expected_mask.bitmap.bits) << "hard mask, mask bytes";
    }
  }
}

TEST(PixelKernels, HazeOverACrossFadeMatchesThePlainLoop) {
  std::mt19937 rng(17);
  // The lengths 1, 31, 32, 97 and 2400 bytes make the loop hit the paths for a whole vector block
  // and for a remainder.
  for (const size_t bytes : {size_t{1}, size_t{31}, size_t{32}, size_t{97}, size_t{2400}}) {
    for (const int haze : {0, 1, 178, 255}) {
      std::vector<uint8_t> n(bytes), o(bytes), d(bytes);
      for (size_t i = 0; i < bytes; ++i) n[i] = static_cast<uint8_t>(rng()), o[i] = static_cast<uint8_t>(rng());
      const int fade = static_cast<int>(rng() % 256);
      blend::FadeUnderHaze(n.data(), o.data(), d.data(), bytes, fade, 255 - haze, haze);
      for (size_t i = 0; i < bytes; ++i) {
        // Cross-fade first, then scale by 255 - haze and add haze. For example, n = 200, o = 100,
        // fade = 128 gives 100 + 49 = 149, and with haze 178 that becomes Div(149, 77) + 178 = 44
        // + 178 = 222.
        ASSERT_EQ(d[i], Div(Div(n[i], fade) + Div(o[i], 255 - fade), 255 - haze) + haze) << bytes << " " << i;
      }
    }
  }
}

// The whirl worked out pixel by pixel: each output pixel turns about the area's centre by an
// angle that depends on its whole-pixel distance, reads both pictures there and blends.
SpriteImage PlainWhirl(const SpriteImage& old, const SpriteImage& next, SpriteImage out, const Rect& r, int progress) {
  const double pi = 3.14159265358979323846;
  const double p = static_cast<double>(progress) / fx::kProgressOne;
  // 540 degrees is three half turns, in radians.
  const double twist = 540 * pi / 180.0;
  const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
  const double radius = std::hypot(w / 2.0, h / 2.0) + 1.0;
  // Smoothstep of the progress, truncated to 0 ... 255. Halfway (p = 0.5) gives 127.
  const int weight = static_cast<int>(p * p * (3 - 2 * p) * 255);
  // Centres are kept doubled so that the half-pixel centre of an even-sized area stays an integer.
  const int64_t cx2 = r.left + r.right, cy2 = r.top + r.bottom;
  auto sample = [&](const SpriteImage& image, int64_t dx2, int64_t dy2, double angle) {
    // The rotation uses 16.16 fixed point. The right shift rounds toward minus infinity, and (x2 +
    // 1) >> 1 halves back to a pixel, rounding halves up, before clamping to the area.
    const int64_t c = std::lround(std::cos(angle) * 65536), s = std::lround(std::sin(angle) * 65536);
    const int64_t x2 = cx2 + ((dx2 * c - dy2 * s) >> 16), y2 = cy2 + ((dx2 * s + dy2 * c) >> 16);
    return At(image, std::clamp(static_cast<int>((x2 + 1) >> 1), r.left, r.right),
              std::clamp(static_cast<int>((y2 + 1) >> 1), r.top, r.bottom));
  };
  for (int y = r.top; y <= r.bottom; ++y) {
    for (int x = r.left; x <= r.right; ++x) {
      // The distance is truncated to whole pixels before weighting. f falls linearly from 1 at the
      // centre to 0 at the radius, and the angle scales with f squared, so the middle turns most.
      const int d = static_cast<int>(std::hypot(x - r.left - (w - 1) / 2.0, y - r.top - (h - 1) / 2.0));
      const double f = std::max(0.0, 1.0 - d / radius);
      // The next picture is turned by -(1 - p) of the twist and the old one by p of it. At
      // progress 0 the old picture shows unturned, and at full progress the next one does.
      const uint8_t* a = sample(next, 2 * x - cx2, 2 * y - cy2, -(1.0 - p) * twist * f * f);
      const uint8_t* b = sample(old, 2 * x - cx2, 2 * y - cy2, p * twist * f * f);
      uint8_t* o = At(out, x, y);
      for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(Div(a[k], weight) + Div(b[k], 255 - weight));
    }
  }
  return out;
}

TEST(PixelKernels, WhirlMatchesThePlainPerPixelTurn) {
  // A single column and a single row are included, where half the centre arithmetic degenerates.
  const Rect areas[] = {{0, 0, 130, 40}, {3, 5, 69, 38}, {10, 0, 10, 40}, {0, 20, 130, 20}};
  std::mt19937 rng(19);
  const SpriteImage old = Random(131, 41, rng), next = Random(131, 41, rng);
  for (const Rect& r : areas) {
    // The whirl is built once per area, and each Draw with a different progress must not depend on
    // earlier calls.
    const fx::LibraryEffect whirl(fx::LibraryKind::kWhirl, "", r);
    for (const int progress : {0, 1, 9000, 32768, 60000, fx::kProgressOne}) {
      SCOPED_TRACE(::testing::Message() << r.left << "," << r.top << "-" << r.right << "," << r.bottom << " at "
                                        << progress);
      SpriteImage out = Random(131, 41, rng);
      const SpriteImage expected = PlainWhirl(old, next, out, r, progress);
      whirl.Draw(old, next, out, progress);
      ASSERT_EQ(out.bitmap.bits, expected.bitmap.bits);
    }
  }
}

// Coverage with blank runs, full ink and everything between, as glyph cells have.
CoverageCell RandomCell(int w, int h, std::mt19937& rng) {
  CoverageCell cell{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * static_cast<size_t>(h))};
  for (uint8_t& l : cell.l) {
    const uint32_t pick = rng() % 4;
    // A quarter of the cells are 0 and a quarter are 255. The rest are random bytes, which can
    // also be 0 or 255.
    l = pick == 0 ? 0 : pick == 1 ? 255 : static_cast<uint8_t>(rng());
  }
  return cell;
}

TEST(PixelKernels, GlyphBlendingMatchesThePlainLoop) {
  struct Case {
    int w, h, x, y;
    GlyphShadow shadow;
    bool layer;
  };
  const Case cases[] = {
      {26, 26, 5, 4, GlyphShadow::kNone, false},     {26, 26, 5, 4, GlyphShadow::kOnePixel, true},
      {33, 9, -7, -3, GlyphShadow::kOnePixel, true}, {33, 9, 50, 30, GlyphShadow::kOnePixel, false},
      {33, 9, 38, 2, GlyphShadow::kOnePixel, true},  {16, 16, 0, 0, GlyphShadow::kNone, true},
      {1, 3, 70, 0, GlyphShadow::kOnePixel, false},  {47, 5, 12, 20, GlyphShadow::kNone, true},
      {40, 6, 20, 9, GlyphShadow::kShade, true},     {40, 6, -5, -1, GlyphShadow::kShade, false},
  };
  std::mt19937 rng(23);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " at " << c.x << "," << c.y << " shadow "
                                      << static_cast<int>(c.shadow) << " layer " << c.layer);
    const CoverageCell cell = RandomCell(c.w, c.h, rng);
    const uint32_t rgb = rng() & 0xFFFFFF;
    SpriteImage dst = Random(71, 37, rng), expected = dst;
    TextLayer layer, expected_layer;
    CreateLayer(layer, 71, 37);
    for (uint8_t& b : layer.colour.bitmap.bits) b = static_cast<uint8_t>(rng());
    expected_layer = layer;
    // The shade first: the cell's coverage darkens the picture two pixels right and down.
    for (int j = 0; c.shadow == GlyphShadow::kShade && j < c.h; ++j) {
      for (int i = 0; i < c.w; ++i) {
        const int sx = c.x + 2 + i, sy = c.y + 2 + j;
        if (sx < 0 || sx >= 71 || sy < 0 || sy >= 37) continue;
        uint8_t* p = At(expected, sx, sy);
        for (int k = 0; k < 3; ++k)
          p[k] = static_cast<uint8_t>(Div(p[k], 255 - cell.l[static_cast<size_t>(j) * c.w + i]));
      }
    }
    // Columns of the cell that fall off the left or right edge are left out of the range [i0, i1).
    // Rows off the top or bottom are skipped one by one.
    const int i0 = std::max(0, -c.x), i1 = std::min(c.w, 71 - c.x);
    for (int j = 0; j < c.h; ++j) {
      const int py = c.y + j;
      if (py < 0 || py >= 37) continue;
      for (int i = i0; i < i1; ++i) {
        const int l = cell.l[static_cast<size_t>(j) * c.w + i];
        uint8_t* p = At(expected, c.x + i, py);
        uint8_t* lc = At(expected_layer.colour, c.x + i, py);
        // The layer records coverage and premultiplied colour for every on-screen cell pixel, even
        // where coverage is 0, where the colour becomes 0. The picture itself changes only where
        // there is ink.
        expected_layer.CoverageRow(py)[c.x + i] = static_cast<uint8_t>(l);
        for (int k = 0; k < 3; ++k) {
          const int t = Div(rgb >> (8 * k) & 0xFF, l);
          lc[k] = static_cast<uint8_t>(t);
          if (l != 0) p[k] = static_cast<uint8_t>(t + Div(p[k], 255 - l));
        }
        // The one-pixel shadow darkens the pixel to the right, unless the ink is in the last
        // column and that column is the screen's edge. The next column's own blend then runs over
        // the darkened pixel, so ink covers shadow.
        const bool right_on_screen = i + 1 < i1 || c.x + i1 < 71;
        if (c.shadow == GlyphShadow::kOnePixel && l != 0 && right_on_screen) {
          for (int k = 0; k < 3; ++k) p[3 + k] = static_cast<uint8_t>(Div(p[3 + k], 255 - l));
        }
      }
    }
    BlendGlyph(dst, cell, c.x, c.y, rgb, c.shadow, {2, 2}, c.layer ? &layer : nullptr);
    ASSERT_EQ(dst.bitmap.bits, expected.bitmap.bits);
    // Without a layer, BlendGlyph gets nullptr, and the expected layer values are not compared.
    if (c.layer) {
      ASSERT_EQ(layer.colour.bitmap.bits, expected_layer.colour.bitmap.bits);
      ASSERT_EQ(layer.coverage, expected_layer.coverage);
    }
  }
}

TEST(PixelKernels, LayerRedrawMatchesThePlainLoop) {
  struct Case {
    Rect area;
    GlyphShadow shadow;
    ShadeOffset shade;
  };
  const Case cases[] = {
      {{0, 0, 70, 36}, GlyphShadow::kNone, {}},      {{0, 0, 70, 36}, GlyphShadow::kOnePixel, {}},
      {{3, 2, 64, 30}, GlyphShadow::kShade, {2, 2}}, {{-4, -4, 80, 40}, GlyphShadow::kShade, {-3, 1}},
      {{33, 5, 33, 9}, GlyphShadow::kOnePixel, {}},  {{0, 10, 70, 10}, GlyphShadow::kShade, {40, 0}},
  };
  std::mt19937 rng(29);
  TextLayer layer;
  CreateLayer(layer, 71, 37);
  // Text in a few blocks only, with wide blank stretches between them.
  for (int y = 0; y < 37; ++y) {
    for (int x = 0; x < 71; ++x) {
      // Coverage is set only in blocks where (x / 9 + y / 7) % 3 == 0, and about a third of those
      // pixels get 0 coverage.
      if ((x / 9 + y / 7) % 3 != 0) continue;
      layer.CoverageRow(y)[x] = static_cast<uint8_t>(rng() % 3 == 0 ? 0 : rng());
      uint8_t* lc = At(layer.colour, x, y);
      // The layer colour is premultiplied by the coverage, so no channel is above its pixel's
      // coverage.
      for (int k = 0; k < 3; ++k) lc[k] = static_cast<uint8_t>(Div(rng() & 0xFF, layer.CoverageRow(y)[x]));
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.area.left << "," << c.area.top << "-" << c.area.right << "," << c.area.bottom
                                      << " shadow " << static_cast<int>(c.shadow));
    SpriteImage dst = Random(71, 37, rng), expected = dst;
    // The shadow caster sits one pixel to the left for the one-pixel shadow. For the shade it is
    // offset by (dx, dy): {40, 0} reads 40 pixels to the left, and {-3, 1} reads to the right and
    // one row up.
    const int sdx = c.shadow == GlyphShadow::kShade ? c.shade.dx : c.shadow == GlyphShadow::kOnePixel ? 1 : 0;
    const int sdy = c.shadow == GlyphShadow::kShade ? c.shade.dy : 0;
    for (int y = std::max(0, c.area.top); y <= std::min(36, c.area.bottom); ++y) {
      for (int x = std::max(0, c.area.left); x <= std::min(70, c.area.right); ++x) {
        uint8_t* p = At(expected, x, y);
        const int cx = x - sdx, cy = y - sdy;
        // The caster's shadow is applied before the pixel's own coverage is checked, so blank
        // pixels still receive shadow.
        if (c.shadow != GlyphShadow::kNone && cx >= 0 && cx < 71 && cy >= 0 && cy < 37) {
          const int caster = layer.CoverageRow(cy)[cx];
          for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(Div(p[k], 255 - caster));
        }
        const int l = layer.CoverageRow(y)[x];
        if (l == 0) continue;
        for (int k = 0; k < 3; ++k)
          p[k] = static_cast<uint8_t>(std::min(255, Div(p[k], 255 - l) + At(layer.colour, x, y)[k]));
      }
    }
    // Areas reaching beyond the picture are limited to its 71 x 37 pixels, as in the loop above.
    BlendLayer(layer, dst, c.area, c.shadow, c.shade);
    ASSERT_EQ(dst.bitmap.bits, expected.bitmap.bits);
  }
}

}  // namespace
}  // namespace kv
