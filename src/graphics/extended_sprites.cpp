// Extended sprites: the transform from screen to picture and the blending loop.
#include "graphics/extended_sprites.h"

#include <algorithm>
#include <cmath>

#include "graphics/compositor.h"
#include "graphics/pixel_ops.h"
#include "host/engine.h"

namespace kv {

namespace {

// The turn as cosine and sine; quarter turns are exact, so that pictures turned by them keep
// every pixel.
void CosSin(int32_t angle, double& co, double& si) {
  // Normalises any integer angle into 0..359 before the quarter-turn check, so that, for example,
  // -90 gives ((-90 % 360) + 360) % 360 = 270 and takes the exact case.
  const int32_t a = ((angle % 360) + 360) % 360;
  switch (a) {
    case 0: co = 1, si = 0; return;
    case 90: co = 0, si = 1; return;
    case 180: co = -1, si = 0; return;
    case 270: co = 0, si = -1; return;
    default: break;
  }
  const double rad = a * 3.14159265358979323846 / 180.0;
  co = std::cos(rad);
  si = std::sin(rad);
}

// Screen offsets from the centre to picture offsets from the picture's centre, and back.
struct Transform {
  // The scales are percentages turned into factors, so a scale_x of 200 gives sx = 2.0.
  double co = 1, si = 0, sx = 1, sy = 1;  // scales as factors
  explicit Transform(const ExtendedSprite& s) : sx(s.scale_x / 100.0), sy(s.scale_y / 100.0) {
    CosSin(s.angle, co, si);
  }
  // Counter-clockwise on the screen, whose y axis points down.
  void ToScreen(double u, double v, double& x, double& y) const {
    const double a = u * sx, b = v * sy;
    x = a * co + b * si;
    y = -a * si + b * co;
  }
  void ToPicture(double x, double y, double& u, double& v) const {
    // The inverse of ToScreen: it rotates back by the transposed matrix and divides by the scales,
    // which Drawable keeps nonzero.
    u = (x * co - y * si) / sx;
    v = (x * si + y * co) / sy;
  }
};

// Only 24-bit or 8-bit pictures are drawn, with a name, a nonzero scale and a non-empty first
// cell; 8-bit pictures in alpha mode are refused.
bool Drawable(const ExtendedSprite& s) {
  const SpriteImage& p = s.image;
  return !s.name.empty() && s.visible != 0 && p.HasBitmap() && p.CellWidth() > 0 && p.Height() > 0 && s.scale_x != 0 &&
         s.scale_y != 0 && (p.bitmap.bit_count == 24 || p.bitmap.bit_count == 8) &&
         !(p.trans_mode == trans::kAlpha && p.bitmap.bit_count == 8);
}

// A 24-bit pixel's bytes are packed as byte 2 << 16 | byte 1 << 8 | byte 0, the same layout KeyOf
// builds from the key colour, so the two compare directly; an 8-bit pixel gives its palette index.
uint32_t RawPixel(const DibBitmap& bm, int x, int y) {
  const uint8_t* row = bm.Row(y);
  if (bm.bit_count == 8) return row[x];
  const uint8_t* p = row + static_cast<size_t>(x) * 3;
  return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// The transparent value of a keyed picture (a colour, or a palette index).
uint32_t KeyOf(const SpriteImage& p) {
  if (p.trans_mode == trans::kColorKey) {
    if (p.bitmap.bit_count == 8) return static_cast<uint32_t>(p.key_index);
    return static_cast<uint32_t>(p.key_red << 16 | p.key_green << 8 | p.key_blue);
  }
  // Corner keys take row 0's pixel at column 0, or, for kRightUp, the last column of the whole
  // bitmap rather than of the first cell.
  return RawPixel(p.bitmap, p.trans_mode == trans::kRightUp ? p.bitmap.width - 1 : 0, 0);
}

}  // namespace

Rect ExtendedSpriteRect(const ExtendedSprite& s) {
  // Left greater than right, so the result is Empty().
  if (!Drawable(s)) return Rect{0, 0, -1, -1};
  const Transform t(s);
  const double hw = s.image.CellWidth() / 2.0, hh = s.image.Height() / 2.0;
  double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  bool first = true;
  // The bounds come from the four transformed cell corners: a 40x20 cell turned 90 degrees has x
  // within ±10 and y within ±20 of the centre.
  for (const double u : {-hw, hw}) {
    for (const double v : {-hh, hh}) {
      double x, y;
      t.ToScreen(u, v, x, y);
      min_x = first ? x : std::min(min_x, x);
      max_x = first ? x : std::max(max_x, x);
      min_y = first ? y : std::min(min_y, y);
      max_y = first ? y : std::max(max_y, y);
      first = false;
    }
  }
  // One pixel of margin on each side: pixels are sampled at their centres.
  auto clamp32 = [](double v) { return static_cast<int32_t>(std::clamp(v, -2.0e9, 2.0e9)); };
  // Clamping keeps huge scales from overflowing int32_t in the casts.
  return {clamp32(std::floor(s.cx + min_x) - 1), clamp32(std::floor(s.cy + min_y) - 1),
          clamp32(std::ceil(s.cx + max_x) + 1), clamp32(std::ceil(s.cy + max_y) + 1)};
}

void DrawExtendedSprite(const ExtendedSprite& s, SpriteImage& dst, const Rect& clip) {
  if (!Drawable(s) || !dst.HasBitmap() || dst.bitmap.bit_count != 24) return;
  const Rect box = ExtendedSpriteRect(s);
  // The sprite box, the clip and the destination bitmap are intersected, so all writes below stay
  // inside `dst`.
  const int left = std::max({box.left, clip.left, 0}), top = std::max({box.top, clip.top, 0});
  const int right = std::min({box.right, clip.right, dst.Width() - 1});
  const int bottom = std::min({box.bottom, clip.bottom, dst.Height() - 1});
  if (left > right || top > bottom) return;

  const SpriteImage& p = s.image;
  const DibBitmap& bm = p.bitmap;
  const int w = p.CellWidth(), h = p.Height();
  const int mode = p.trans_mode;
  const bool keyed = mode == trans::kLeftUp || mode == trans::kRightUp || mode == trans::kColorKey;
  const uint32_t key = keyed ? KeyOf(p) : 0;
  const int opacity = std::clamp(s.opacity, 0, 255);
  const Transform t(s);
  const auto& mul = MulTable::Get().v;
  for (int y = top; y <= bottom; ++y) {
    uint8_t* row = dst.bitmap.Row(y);
    for (int x = left; x <= right; ++x) {
      double u, v;
      t.ToPicture(x + 0.5 - s.cx, y + 0.5 - s.cy, u, v);
      // Adding half the cell moves the origin to the cell's top-left corner; floor then gives the
      // column and line, and samples outside the cell are skipped.
      const double fu = std::floor(u + w / 2.0), fv = std::floor(v + h / 2.0);
      if (fu < 0 || fv < 0 || fu >= w || fv >= h) continue;
      const int col = static_cast<int>(fu), line = static_cast<int>(fv);
      const uint32_t raw = RawPixel(bm, col, line);
      // The key is compared before the palette lookup, so an 8-bit key is an index, not a colour.
      if (keyed && raw == key) continue;
      uint32_t colour = raw;
      if (bm.bit_count == 8) {
        // Palette entries are four bytes each, read like a 24-bit pixel into the same packed
        // layout.
        const uint8_t* entry = &bm.palette[static_cast<size_t>(raw) * 4];
        colour = static_cast<uint32_t>(entry[2]) << 16 | static_cast<uint32_t>(entry[1]) << 8 | entry[0];
      }
      int cover = 255;
      // The alpha mask lies w columns to the right, in the same bitmap; its low byte is subtracted
      // from 255, so a mask value of 0 gives full cover.
      if (mode == trans::kAlpha) cover = 255 - static_cast<int>(RawPixel(bm, col + w, line) & 0xFF);
      const int a = mul[cover][opacity];
      if (a == 0) continue;
      uint8_t* d = row + static_cast<size_t>(x) * 3;
      // k walks the destination bytes 0..2, matching colour bits 0, 8 and 16.
      for (int k = 0; k < 3; ++k) {
        const int src = static_cast<int>(colour >> (8 * k) & 0xFF);
        const int part = mul[src][a];
        int out;
        // Add and subtract saturate at 255 and 0; any other blend mixes with the destination
        // weighted by 255 - a.
        switch (s.blend) {
          case SpriteBlend::kAdd: out = std::min(255, d[k] + part); break;
          case SpriteBlend::kSubtract: out = std::max(0, d[k] - part); break;
          default: out = part + mul[d[k]][255 - a]; break;
        }
        d[k] = static_cast<uint8_t>(out);
      }
    }
  }
}

void DrawExtendedSprites(Engine& e, const Rect& clip) {
  // The highest slot is drawn first, so slot 0 ends up on top.
  for (int n = kExtendedSpriteCount - 1; n >= 0; --n) {
    DrawExtendedSprite(e.scene.extended[static_cast<size_t>(n)], e.scene.scene_buffer, clip);
  }
}

void AddExtendedSpriteDirty(Engine& e, const ExtendedSprite& s) {
  const Rect r = ExtendedSpriteRect(s);
  // A sprite that is not drawable yields an empty rect and adds nothing.
  if (!r.Empty()) AddDirty(e, r.left, r.top, r.right, r.bottom);
}

}  // namespace kv
