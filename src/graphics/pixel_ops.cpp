// DrawSprite, DrawRotated, DrawMatrix, FillImageRect and the gradation recolouring.
#include "graphics/pixel_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/blend_kernels.h"

namespace kv {

namespace {

// One pixel's colour in the byte order a 24-bit row stores it (blue, green, red), so it can be
// copied straight into a destination row.
struct Bgr {
  uint8_t b, g, r;
};

// Palette entries take four bytes each, and only the first three are read. Index 3, for example,
// reads bytes 12 to 14.
Bgr PaletteBgr(const DibBitmap& bm, uint8_t index) {
  const uint8_t* p = &bm.palette[static_cast<size_t>(index) * 4];
  return {p[0], p[1], p[2]};
}

// An 8-bit row holds one palette index per byte; any other row is read as three bytes per pixel,
// so x = 5 reads bytes 15 to 17.
Bgr SourceBgr(const DibBitmap& bm, const uint8_t* row, int x) {
  if (bm.bit_count == 8) return PaletteBgr(bm, row[x]);
  const uint8_t* p = row + static_cast<size_t>(x) * 3;
  return {p[0], p[1], p[2]};
}

// Opacity as the loops take it: -1 (not set) or 0...255.
int Opacity(int32_t o) { return o < 0 ? -1 : std::min(o, 255); }

// The transparent colour of a keyed picture, as 0xRRGGBB (24-bit) or an index (8-bit), taken at
// (x, 0) for leftup and rightup.
uint32_t KeyAt(const SpriteImage& src, int x) {
  const DibBitmap& bm = src.bitmap;
  // Colour-key mode uses the key the script set; leftup and rightup read the pixel Row(0) gives at
  // column x instead.
  if (src.trans_mode == trans::kColorKey) {
    if (bm.bit_count == 8) return static_cast<uint32_t>(src.key_index);
    // The components are not masked, so a red of 256 yields 0x1000000, above 0xFFFFFF; DrawSprite
    // then treats that key as matching nothing.
    return static_cast<uint32_t>(src.key_red << 16 | src.key_green << 8 | src.key_blue);
  }
  const uint8_t* row = bm.Row(0);
  if (bm.bit_count == 8) return row[x];
  const uint8_t* p = row + static_cast<size_t>(x) * 3;
  // The pixel is packed as 0xRRGGBB so it compares directly with the key from the colour-key
  // branch.
  return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
}

// A pixel in the same form as KeyAt returns (an index or 0xRRGGBB), so a keyed loop needs only one
// integer comparison per pixel.
uint32_t Raw(const DibBitmap& bm, const uint8_t* row, int x) {
  if (bm.bit_count == 8) return row[x];
  const uint8_t* p = row + static_cast<size_t>(x) * 3;
  return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
}

// Alpha and copy modes are not keyed; only these three skip the key colour.
bool IsKeyed(int32_t mode) { return mode == trans::kLeftUp || mode == trans::kRightUp || mode == trans::kColorKey; }

}  // namespace

// The table is built once, on the first call, as a function-local static. Entry v[a][b] is a*b/255
// rounded down, so v[128][128] = 16384/255 = 64 and v[255][x] = x.
const MulTable& MulTable::Get() {
  static const MulTable table = [] {
    MulTable t;
    for (int a = 0; a < 256; ++a) {
      for (int b = 0; b < 256; ++b) t.v[a][b] = static_cast<uint8_t>(a * b / 255);
    }
    return t;
  }();
  return table;
}

void MulBytes(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n) { blend::MulBytes(a, b, out, n); }

void DrawSprite(SpriteImage& src, SpriteImage& dst, const Rect* clip, int x, int y) {
  if (!src.HasBitmap() || !dst.HasBitmap() || dst.bitmap.bit_count != 24) return;
  // The clip is inclusive on all sides and is clamped to the destination, so a clip larger than
  // the picture draws no further than its edges.
  Rect c = clip != nullptr ? *clip : Rect{0, 0, dst.Width() - 1, dst.Height() - 1};
  c.left = std::max(c.left, 0);
  c.top = std::max(c.top, 0);
  c.right = std::min(c.right, dst.Width() - 1);
  c.bottom = std::min(c.bottom, dst.Height() - 1);
  // The clamped cell is written back to the source. With a cell count of 0 the cell first becomes
  // -1, and the next line raises it to 0.
  if (src.cell >= src.cell_count) src.cell = src.cell_count - 1;
  if (src.cell < 0) src.cell = 0;  // negative cells draw the first
  const DibBitmap& sb = src.bitmap;
  const bool palette = sb.bit_count == 8;
  if (!palette && sb.bit_count != 24) return;
  const int mode = src.trans_mode;
  // An alpha picture's mask is read as bytes beside its colour, so an 8-bit source in alpha mode
  // draws nothing.
  if (mode == trans::kAlpha && palette) return;

  // Source area and clipping, in 64 bits: positions come from scripts.
  const int64_t cell_w = src.CellWidth();
  int64_t w = cell_w, h = sb.height;
  int64_t sx = src.CellLeft(src.cell), sy = 0;
  int64_t dx = x, dy = y;
  // Example: x = -5 with a clip left of 0 gives sx += 5, w -= 5, dx = 0.
  if (dx < c.left) {
    sx += c.left - dx;
    w -= c.left - dx;
    dx = c.left;
  }
  if (dy < c.top) {
    sy += c.top - dy;
    h -= c.top - dy;
    dy = c.top;
  }
  // Example: dx = 630, w = 20, right = 639 leaves w = 10.
  if (dx + w - 1 > c.right) w = c.right - dx + 1;
  if (dy + h - 1 > c.bottom) h = c.bottom - dy + 1;
  if (w < 1 || h < 1) return;

  const auto& t = MulTable::Get().v;
  const int o = Opacity(src.opacity);
  const int iw = static_cast<int>(w);
  // Each mask cell lies cell_w pixels to the right of its colour cell, and only the first byte of
  // each mask pixel is read.
  if (mode == trans::kAlpha) {
    for (int64_t row = 0; row < h; ++row) {
      const uint8_t* s = sb.Row(static_cast<int>(sy + row)) + sx * 3;
      const uint8_t* m = s + cell_w * 3;
      uint8_t* d = dst.bitmap.Row(static_cast<int>(dy + row)) + dx * 3;
      if (src.is_text == 0) {
        blend::AlphaRow(s, m, d, iw, o);
        continue;
      }
      // A rendered string's colour is already weighted by its coverage.
      for (int i = 0; i < iw; ++i) {
        const int mv = m[i * 3];
        for (int k = 0; k < 3; ++k) {
          // Example: d = 200, mv = 128, s = 100 with opacity unset gives t[200][128] = 100, plus
          // 100, so the result is 200. Sums above 255 are clamped.
          int v = t[d[i * 3 + k]][mv] + (o < 0 ? s[i * 3 + k] : t[s[i * 3 + k]][o]);
          d[i * 3 + k] = static_cast<uint8_t>(std::min(v, 255));
        }
      }
    }
    return;
  }
  // For rightup the key comes from the last column of the whole bitmap, not of the current cell;
  // every other keyed mode uses column 0.
  const uint32_t key = IsKeyed(mode) ? KeyAt(src, mode == trans::kRightUp ? sb.width - 1 : 0) : 0;
  // A key colour with bits beyond 24 (script-set components above 255) matches no pixel.
  const bool keyed = IsKeyed(mode) && (palette || key <= 0xFFFFFF);
  for (int64_t row = 0; row < h; ++row) {
    const uint8_t* srow = sb.Row(static_cast<int>(sy + row));
    uint8_t* d = dst.bitmap.Row(static_cast<int>(dy + row)) + dx * 3;
    if (!keyed && !palette) {
      if (o < 0) {
        std::memcpy(d, srow + sx * 3, static_cast<size_t>(iw) * 3);
      } else {
        blend::ConstRow(srow + sx * 3, d, static_cast<size_t>(iw) * 3, o);
      }
      continue;
    }
    if (!palette) {
      blend::KeyRow(srow + sx * 3, d, iw, key, o);
      continue;
    }
    // In palette mode the raw index is compared with the key before its colour is looked up.
    for (int i = 0; i < iw; ++i, d += 3) {
      const int px = static_cast<int>(sx) + i;
      if (keyed && Raw(sb, srow, px) == key) continue;
      Bgr s = SourceBgr(sb, srow, px);
      if (o < 0) {
        d[0] = s.b, d[1] = s.g, d[2] = s.r;
      } else {
        // Each term is rounded down, so the sum never exceeds 255. Example: o = 128, d = 255, s =
        // 0 gives t[255][127] = 127.
        d[0] = static_cast<uint8_t>(t[d[0]][255 - o] + t[s.b][o]);
        d[1] = static_cast<uint8_t>(t[d[1]][255 - o] + t[s.g][o]);
        d[2] = static_cast<uint8_t>(t[d[2]][255 - o] + t[s.r][o]);
      }
    }
  }
}

namespace {

// The remembered result of the last source pixel (rotated and matrix drawing write it again
// while the source pixel does not change).
struct Remembered {
  // A value of -1 means nothing is remembered yet, so the first sample in range is always
  // computed.
  int64_t su = -1, sv = -1;
  bool skip = false;
  Bgr colour{};
};

// Alpha blending of one pixel as DrawSprite does it (o < 0: opacity not set).
Bgr AlphaPixel(Bgr s, const uint8_t* d, int m, int o, bool text) {
  const auto& t = MulTable::Get().v;
  Bgr out;
  uint8_t* op = &out.b;
  const uint8_t* sp = &s.b;
  if (text) {
    for (int k = 0; k < 3; ++k) op[k] = static_cast<uint8_t>(std::min(255, t[d[k]][m] + (o < 0 ? sp[k] : t[sp[k]][o])));
  } else {
    // A mask byte of 0 shows the source and 255 keeps the destination. Example: m = 64 gives a =
    // 191; with o = 128 it gives t[191][128] = 95.
    const int a = o < 0 ? 255 - m : t[255 - m][o];
    for (int k = 0; k < 3; ++k) op[k] = static_cast<uint8_t>(t[sp[k]][a] + t[d[k]][255 - a]);
  }
  return out;
}

}  // namespace

void DrawRotated(SpriteImage& src, SpriteImage& dst, int cx, int cy, int scale_x, int scale_y, int angle) {
  // A zero scale would divide by zero in the inverse scales computed below.
  if (!src.HasBitmap() || !dst.HasBitmap() || dst.bitmap.bit_count != 24 || scale_x == 0 || scale_y == 0) return;
  const DibBitmap& sb = src.bitmap;
  if (sb.bit_count != 8 && sb.bit_count != 24) return;
  const bool palette = sb.bit_count == 8;
  const int mode = src.trans_mode;
  if (mode == trans::kAlpha && palette) return;
  if (src.cell >= src.cell_count) src.cell = src.cell_count - 1;
  if (src.cell < 0) src.cell = 0;

  // The angle keeps its sign after % 360 and is turned into radians and negated, because the loop
  // maps destination pixels back to source pixels.
  const double theta = -static_cast<double>(angle % 360) * 0.017453292519943278;
  const double co = std::cos(theta), si = std::sin(theta);
  // These are inverse scales: a scale of 200 moves half a source pixel per destination pixel.
  const double ix = 100.0 / scale_x, iy = 100.0 / scale_y;
  const double A = scale_x == 100 ? co : ix * co, B = scale_x == 100 ? si : ix * si;
  const double D = scale_y == 100 ? -si : -iy * si, E = scale_y == 100 ? co : iy * co;
  // The steps are 16.16 fixed point. Moving one pixel right adds (A, D) to (u, v); moving one line
  // down adds (B, E).
  const int64_t step_a = static_cast<int64_t>(A * 65536), step_b = static_cast<int64_t>(B * 65536);
  const int64_t step_d = static_cast<int64_t>(D * 65536), step_e = static_cast<int64_t>(E * 65536);

  const int64_t cw = src.CellWidth(), h = sb.height;
  if (cw < 1) return;
  // The radius is half the scaled diagonal, which bounds what any angle can cover. A 100x100 cell
  // at 100 percent gives 141.4 / 2, so 70.
  const double ex = cw * scale_x * 0.01, ey = h * scale_y * 0.01;
  const int64_t radius = static_cast<int64_t>(std::sqrt(ex * ex + ey * ey) * 0.5);
  const int64_t left = std::max<int64_t>(0, cx - radius), top = std::max<int64_t>(0, cy - radius);
  const int64_t right = std::min<int64_t>(cx + radius, std::min(dst.CellWidth(), dst.Width()));
  const int64_t bottom = std::min<int64_t>(cy + radius, dst.Height());
  if (left >= right || top >= bottom) return;

  const int64_t ddx = left - cx, ddy = top - cy;
  // The source position of (left, top) is the centre of the cell plus the inverse-transformed
  // offset from (cx, cy).
  int64_t u_line = static_cast<int64_t>((static_cast<double>(cw / 2) + A * ddx + B * ddy) * 65536);
  int64_t v_line = static_cast<int64_t>((static_cast<double>(h / 2) + D * ddx + E * ddy) * 65536);
  // Here an unset opacity counts as 255.
  const int o = src.opacity < 0 ? 255 : std::min(src.opacity, 255);
  const auto& t = MulTable::Get().v;
  const bool alpha = mode == trans::kAlpha;
  // An alpha cell is stored as colour plus mask, so alpha cells start 2 * cw apart.
  const int64_t cell_left = src.cell * (alpha ? 2 * cw : cw);
  const bool keyed = IsKeyed(mode);
  // Unlike DrawSprite, the key is read at the edge of the current cell.
  const uint32_t key =
      !keyed ? 0 : KeyAt(src, static_cast<int>(mode == trans::kRightUp ? cell_left + cw - 1 : cell_left));

  for (int64_t y = top; y < bottom; ++y, u_line += step_b, v_line += step_e) {
    uint8_t* d = dst.bitmap.Row(static_cast<int>(y));
    int64_t u = u_line, v = v_line;
    Remembered last;
    for (int64_t x = left; x < right; ++x, u += step_a, v += step_d) {
      // Samples that fall outside the cell leave the destination pixel as it is.
      if (u < 0 || v < 0 || u >= cw * 65536 || v >= h * 65536) continue;
      const int64_t su = u >> 16, sv = v >> 16;
      uint8_t* dp = d + x * 3;
      // The result is reused while neighbouring destination pixels sample the same source pixel;
      // at 200 percent, for example, each source pixel covers two columns.
      if (su != last.su || sv != last.sv) {
        last.su = su;
        last.sv = sv;
        const uint8_t* srow = sb.Row(static_cast<int>(sv));
        const int col = static_cast<int>(cell_left + su);
        last.skip = keyed && Raw(sb, srow, col) == key;
        Bgr s = SourceBgr(sb, srow, col);
        if (alpha) {
          const int m = srow[(col + cw) * 3];
          last.colour = AlphaPixel(s, dp, m, o >= 255 ? -1 : o, src.is_text != 0);
        } else if (mode == trans::kCopy || !keyed) {
          // Without a mask, opacity only scales the sample toward black (s*o/255); the destination
          // is not mixed in.
          last.colour = o >= 255 ? s : Bgr{t[s.b][o], t[s.g][o], t[s.r][o]};
        } else {
          last.colour = Bgr{t[s.b][o], t[s.g][o], t[s.r][o]};
        }
      }
      if (last.skip) continue;
      dp[0] = last.colour.b, dp[1] = last.colour.g, dp[2] = last.colour.r;
    }
  }
}

void DrawMatrix(SpriteImage& src, SpriteImage& dst, int cx, int cy, int a, int b, int c, int d) {
  if (!src.HasBitmap() || !dst.HasBitmap() || dst.bitmap.bit_count != 24) return;
  const DibBitmap& sb = src.bitmap;
  if (sb.bit_count != 24) return;
  // The entries are in thousandths, so det is (a*d - b*c) / 10^6. Identity (1000, 0, 0, 1000)
  // gives 1.0, and a matrix with |det| below 0.001 draws nothing.
  const double det = (static_cast<double>(a) * d - static_cast<double>(b) * c) * 1e-6;
  if (std::fabs(det) < 0.001) return;
  if (src.cell >= src.cell_count) src.cell = src.cell_count - 1;
  if (src.cell < 0) src.cell = 0;
  const int64_t w = src.CellWidth(), h = sb.height;
  if (w < 1) return;
  // The half-extents of the transformed cell, plus a margin of 2. Identity with w = 64, h = 32
  // gives ex = 34 and ey = 18.
  const int64_t ex = std::llabs(a * w / 2000) + std::llabs(h * -static_cast<int64_t>(b) / 2000) + 2;
  const int64_t ey = std::llabs(w * -static_cast<int64_t>(c) / 2000) + std::llabs(d * h / 2000) + 2;
  const int64_t left = std::max<int64_t>(0, cx - ex), top = std::max<int64_t>(0, cy - ey);
  const int64_t right = std::min<int64_t>(cx + ex, std::min(dst.CellWidth(), dst.Width()));
  const int64_t bottom = std::min<int64_t>(cy + ey, dst.Height());
  if (left >= right || top >= bottom) return;

  const double k = 0.001 / det;
  // Each step is a matrix entry times 0.001/det in 16.16. Identity gives 65536 (one source pixel)
  // for both step_ux and step_vy.
  const int64_t step_ux = static_cast<int64_t>(d * k * 65536), step_vx = static_cast<int64_t>(c * k * 65536);
  const int64_t step_uy = static_cast<int64_t>(b * k * 65536), step_vy = static_cast<int64_t>(a * k * 65536);
  const int64_t ddx = left - cx, ddy = top - cy;
  int64_t u_line = static_cast<int64_t>(
      (static_cast<double>(w / 2) + (static_cast<double>(d) * ddx + static_cast<double>(b) * ddy) * k) * 65536);
  int64_t v_line = static_cast<int64_t>(
      (static_cast<double>(h / 2) + (static_cast<double>(c) * ddx + static_cast<double>(a) * ddy) * k) * 65536);
  // Pictures without a mask are drawn opaque (their cells lie side by side without masks).
  const bool alpha = src.trans_mode == trans::kAlpha;
  const int64_t cell_left = src.cell * (alpha ? 2 * w : w);
  // An opacity of 255 or more, or unset, becomes -1, meaning the full mask with no extra fade.
  const int o = src.opacity < 0 || src.opacity > 254 ? -1 : src.opacity;

  for (int64_t y = top; y < bottom; ++y, u_line += step_uy, v_line += step_vy) {
    uint8_t* drow = dst.bitmap.Row(static_cast<int>(y));
    int64_t u = u_line, v = v_line;
    Remembered last;
    for (int64_t x = left; x < right; ++x, u += step_ux, v += step_vx) {
      if (u < 0 || v < 0 || u >= w * 65536 || v >= h * 65536) continue;
      const int64_t su = u >> 16, sv = v >> 16;
      uint8_t* dp = drow + x * 3;
      if (su != last.su || sv != last.sv) {
        last.su = su;
        last.sv = sv;
        const uint8_t* srow = sb.Row(static_cast<int>(sv));
        const int col = static_cast<int>(cell_left + su);
        // With no mask, m = 0 makes AlphaPixel return the source, faded only by the opacity.
        const int m = alpha ? srow[(col + w) * 3] : 0;
        last.colour = AlphaPixel(SourceBgr(sb, srow, col), dp, m, o, src.is_text != 0);
      }
      dp[0] = last.colour.b, dp[1] = last.colour.g, dp[2] = last.colour.r;
    }
  }
}

void FillImageRect(SpriteImage& image, int left, int top, int right, int bottom, int32_t colour) {
  // The name is emptied before the checks, so it is cleared even when nothing is filled.
  image.name.clear();
  if (!image.HasBitmap() || image.bitmap.bit_count != 24) return;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, image.Width());
  bottom = std::min(bottom, image.Height());
  if (left >= right || top >= bottom) return;
  // 0xRRGGBB is split into row byte order, so 0x102030 becomes 0x30, 0x20, 0x10.
  const uint8_t px[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                         static_cast<uint8_t>(colour >> 16)};
  // The first row is filled pixel by pixel, and each later row is one copy of it.
  uint8_t* first = image.bitmap.Row(top) + static_cast<size_t>(left) * 3;
  for (int x = 0; x < right - left; ++x) std::memcpy(first + x * 3, px, 3);
  for (int y = top + 1; y < bottom; ++y) {
    std::memcpy(image.bitmap.Row(y) + static_cast<size_t>(left) * 3, first, static_cast<size_t>(right - left) * 3);
  }
}

void GradationRecolour(SpriteImage& image, int r1, int g1, int b1, int r2, int g2, int b2, int key_r, int key_g,
                       int key_b, int mask_value) {
  if (!image.HasBitmap() || image.bitmap.bit_count != 24) return;
  DibBitmap& bm = image.bitmap;
  const int cw = image.CellWidth();
  // Each key component is cut to 8 bits, so a value of 256 acts as 0.
  const uint32_t key = static_cast<uint32_t>((key_r & 0xFF) << 16 | (key_g & 0xFF) << 8 | (key_b & 0xFF));
  // Only the first cell's columns are searched.
  auto has_key = [&](int y) {
    for (int x = 0; x < cw; ++x) {
      if (Raw(bm, bm.Row(y), x) == key) return true;
    }
    return false;
  };
  int first = 0, last = bm.height - 1;
  while (first < bm.height && !has_key(first)) ++first;
  if (first == bm.height) return;  // no key pixel at all
  while (last > first && !has_key(last)) --last;
  // Lines between first and last that hold no key are still visited but have nothing to change.
  const int span = last - first;
  // The mask byte lies CellWidth to the right: only written where the bitmap has that column.
  const bool mask_inside = 2 * cw <= bm.width;
  const uint8_t mv = static_cast<uint8_t>(std::clamp(mask_value, 0, 255));
  for (int k = 0; k <= span; ++k) {
    uint8_t* row = bm.Row(first + k);
    // With the key on one line only (span 0) that line takes the first colour.
    auto mix = [&](int c1, int c2) {
      // Example: span 4, c1 = 0, c2 = 200 gives (0*3 + 200*1)/4 = 50 at k = 1 and 200 at k = 4.
      return static_cast<uint8_t>(std::clamp(span == 0 ? c1 : (c1 * (span - k) + c2 * k) / span, 0, 255));
    };
    const uint8_t px[3] = {mix(b1, b2), mix(g1, g2), mix(r1, r2)};
    for (int x = 0; x < cw; ++x) {
      if (Raw(bm, row, x) != key) continue;
      std::memcpy(row + x * 3, px, 3);
      if (mask_inside) std::memset(row + (x + cw) * 3, mv, 3);
    }
  }
}

}  // namespace kv
