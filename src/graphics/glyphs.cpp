// The glyph rasteriser: coverage cells from the glyph source through a 3x3 filter, cached per
// character, and their blending into pictures and the glyph layer.
#include "graphics/glyphs.h"

#include <algorithm>
#include <cstring>

#include "graphics/blend_kernels.h"
#include "graphics/pixel_ops.h"

namespace kv {

namespace {

// A run that shows many faces and sizes starts over rather than growing without end.
constexpr size_t kMaxCachedCells = 8192;

// Positions come from script numbers (pitches, columns, ruby widths); far beyond any screen
// they are all the same, and clamping them keeps the sums below from overflowing.
constexpr int64_t kFarAway = int64_t{1} << 24;
int Clamp(int64_t v) { return static_cast<int>(std::clamp(v, -kFarAway, kFarAway)); }

bool CellFits(int w, int h) { return w > 0 && h > 0 && w <= kMaxGlyphCellSide && h <= kMaxGlyphCellSide; }

uint32_t FaceId(GlyphCache& g, const std::string& face) {
  auto it = g.face_ids.find(face);
  if (it != g.face_ids.end()) return it->second;
  if (g.face_ids.size() >= 0xFFFF) {
    // Ids are 16 bits of the cache key: a script that went through that many names starts
    // both over rather than mixing faces up.
    g.face_ids.clear();
    g.cache.clear();
    g.advances.clear();
  }
  const auto id = static_cast<uint32_t>(g.face_ids.size());
  g.face_ids.emplace(face, id);
  return id;
}

uint8_t* Pixel(SpriteImage& image, int x, int y) { return image.bitmap.Row(y) + static_cast<size_t>(x) * 3; }
const uint8_t* Pixel(const SpriteImage& image, int x, int y) {
  return image.bitmap.Row(y) + static_cast<size_t>(x) * 3;
}

Rect Intersect(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
Rect ScreenRect(const SpriteImage& image) { return {0, 0, image.Width() - 1, image.Height() - 1}; }

bool LayerFits(const TextLayer& layer, const SpriteImage& dst) {
  return layer.colour.HasBitmap() && layer.width == dst.Width() && layer.height == dst.Height();
}

// One row of a cell: coverage bytes, the destination and layer pixels they land on.
struct Span {
  const uint8_t* l;
  int n;
  uint8_t* p;
  uint8_t* layer;  // null: no layer
  uint8_t r, g, b;
  bool shadow_past_end;
};

// t = colour x L, d = t + d x (255 - L) (never above 255: both terms are rounded down parts of
// a weighted mean of bytes). A pixel without coverage is left as it is, which is what the sum
// gives, and so is the shadow it would cast.
template <GlyphShadow kShadow>
void BlendSpan(const Span& s) {
  const auto& mul = MulTable::Get().v;
  const uint8_t* tb = mul[s.b];
  const uint8_t* tg = mul[s.g];
  const uint8_t* tr = mul[s.r];
  uint8_t* p = s.p;
  for (int i = 0; i < s.n; ++i, p += 3) {
    const uint8_t cov = s.l[i];
    if (cov == 0) continue;
    const uint8_t* inv = mul[255 - cov];
    const uint8_t b = tb[cov], g = tg[cov], r = tr[cov];
    p[0] = static_cast<uint8_t>(b + inv[p[0]]);
    p[1] = static_cast<uint8_t>(g + inv[p[1]]);
    p[2] = static_cast<uint8_t>(r + inv[p[2]]);
    if (s.layer != nullptr) {
      uint8_t* lc = s.layer + static_cast<size_t>(i) * 3;
      lc[0] = b, lc[1] = g, lc[2] = r;
    }
    if constexpr (kShadow == GlyphShadow::kOnePixel) {
      if (i + 1 < s.n || s.shadow_past_end) p[3] = inv[p[3]], p[4] = inv[p[4]], p[5] = inv[p[5]];
    } else if constexpr (kShadow == GlyphShadow::kRuby) {
      if (cov > 64 && (i + 1 < s.n || s.shadow_past_end)) p[3] >>= 2, p[4] >>= 2, p[5] >>= 2;
    }
  }
}

uint8_t Red(uint32_t rgb) { return static_cast<uint8_t>(rgb >> 16); }
uint8_t Green(uint32_t rgb) { return static_cast<uint8_t>(rgb >> 8); }
uint8_t Blue(uint32_t rgb) { return static_cast<uint8_t>(rgb); }

}  // namespace

GlyphCache::GlyphCache() = default;
GlyphCache::~GlyphCache() = default;

GlyphSource& GlyphSourceOf(GlyphCache& cache) {
  if (!cache.source) cache.source = MakeFreeTypeGlyphSource(cache.encoding);
  return *cache.source;
}

void PrepareGlyphFont(GlyphCache& cache, const GlyphFont& font) {
  if (!CellFits(font.cell_w, font.cell_h)) return;
  const size_t bytes = static_cast<size_t>(9) * static_cast<size_t>(font.cell_w) * static_cast<size_t>(font.cell_h);
  if (cache.scratch.size() < bytes) cache.scratch.resize(bytes);
  GlyphSourceOf(cache).Prepare(font);
}

const CoverageCell* GlyphCoverage(GlyphCache& g, const GlyphFont& font, bool double_strike, uint8_t first,
                                  uint8_t second) {
  const int w = font.cell_w, h = font.cell_h;
  if (!CellFits(w, h)) return nullptr;
  const uint64_t key = uint64_t{FaceId(g, font.face) & 0xFFFF} << 48 | uint64_t(w & 0xFFF) << 36 |
                       uint64_t(h & 0xFFF) << 24 | uint64_t{font.bold} << 23 | uint64_t{font.vertical} << 22 |
                       uint64_t{double_strike} << 21 | uint64_t{font.proportional} << 20 | uint64_t{first} << 8 |
                       second;
  if (auto it = g.cache.find(key); it != g.cache.end()) return &it->second;
  if (g.cache.size() >= kMaxCachedCells) g.cache.clear();

  const int sw = 3 * w, sh = 3 * h;
  const size_t scratch_bytes = static_cast<size_t>(sw) * static_cast<size_t>(sh);
  if (g.scratch.size() < scratch_bytes) g.scratch.resize(scratch_bytes);
  std::memset(g.scratch.data(), 0, scratch_bytes);
  GreyImage img{sw, sh, g.scratch.data()};
  GlyphSourceOf(g).Render(font, first, second, img);
  if (double_strike) {
    for (int y = 0; y < sh; ++y) {
      uint8_t* row = img.Row(y);
      for (int x = sw - 1; x > 0; --x) row[x] = std::max(row[x], row[x - 1]);
    }
  }

  CoverageCell cell{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * static_cast<size_t>(h))};
  for (int j = 0; j < h; ++j) {
    const uint8_t* r0 = img.Row(3 * j);
    const uint8_t* r1 = r0 + sw;
    const uint8_t* r2 = r1 + sw;
    uint8_t* out = cell.l.data() + static_cast<size_t>(j) * static_cast<size_t>(w);
    for (int i = 0; i < w; ++i) {
      const int c = 3 * i;
      const int sum = r0[c] + 2 * r0[c + 1] + r0[c + 2] + 2 * r1[c] + 4 * r1[c + 1] + 2 * r1[c + 2] + r2[c] +
                      2 * r2[c + 1] + r2[c + 2];
      out[i] = static_cast<uint8_t>(sum >> 4);
    }
  }
  if (font.proportional) {
    int inked = 1;
    for (int j = 0; j < h; ++j) {
      for (int i = w - 1; i >= inked; --i) {
        if (cell.l[static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)] != 0) {
          inked = i + 1;
          break;
        }
      }
    }
    std::vector<uint8_t> trimmed(static_cast<size_t>(inked) * static_cast<size_t>(h));
    for (int j = 0; j < h; ++j) {
      std::memcpy(trimmed.data() + static_cast<size_t>(j) * static_cast<size_t>(inked),
                  cell.l.data() + static_cast<size_t>(j) * static_cast<size_t>(w), static_cast<size_t>(inked));
    }
    cell.width = inked;
    cell.l = std::move(trimmed);
  }
  return &g.cache.emplace(key, std::move(cell)).first->second;
}

int GlyphAdvance(GlyphCache& g, const GlyphFont& font, uint8_t c) {
  if (!CellFits(font.cell_w, font.cell_h)) return 0;
  const uint64_t key = uint64_t{FaceId(g, font.face) & 0xFFFF} << 48 | uint64_t(font.cell_w & 0xFFF) << 36 |
                       uint64_t(font.cell_h & 0xFFF) << 24 | uint64_t{font.bold} << 23 |
                       uint64_t{font.proportional} << 20 | c;
  if (auto it = g.advances.find(key); it != g.advances.end()) return it->second;
  if (g.advances.size() >= kMaxCachedCells) g.advances.clear();
  const int advance = (std::max(0, GlyphSourceOf(g).Advance(font, c)) + 1) / 3;
  g.advances.emplace(key, advance);
  return advance;
}

void BlendGlyph(SpriteImage& dst, const CoverageCell& cell, int x, int y, uint32_t rgb, GlyphShadow shadow,
                ShadeOffset shade, TextLayer* layer) {
  const auto& mul = MulTable::Get().v;
  const int dw = dst.Width(), dh = dst.Height();
  x = Clamp(x), y = Clamp(y);
  if (shadow == GlyphShadow::kShade) {
    const int sx = Clamp(int64_t{x} + shade.dx), sy = Clamp(int64_t{y} + shade.dy);
    const int i0 = std::max(0, -sx), i1 = std::min(cell.width, dw - sx);
    const blend::ColourBytes black(0);
    for (int j = 0; j < cell.height && i0 < i1; ++j) {
      const int ty = sy + j;
      if (ty < 0 || ty >= dh) continue;
      const uint8_t* l = cell.l.data() + static_cast<size_t>(j) * static_cast<size_t>(cell.width);
      uint8_t* p = Pixel(dst, sx + i0, ty);
      // The shade is the glyph in black: only the darkening by the coverage is left.
      const int done = blend::GlyphRow(l + i0, i1 - i0, p, nullptr, black, false, false);
      p += static_cast<size_t>(done) * 3;
      for (int i = i0 + done; i < i1; ++i, p += 3) {
        const uint8_t* inv = mul[255 - l[i]];
        p[0] = inv[p[0]], p[1] = inv[p[1]], p[2] = inv[p[2]];
      }
    }
  }
  const int i0 = std::max(0, -x), i1 = std::min(cell.width, dw - x);
  if (i0 >= i1) return;
  if (layer != nullptr && !LayerFits(*layer, dst)) layer = nullptr;
  // The pixel right of the last drawn column takes a shadow only when it is on the screen.
  const bool shadow_past_end = x + i1 < dw;
  const blend::ColourBytes colour(rgb & 0xFFFFFF);
  for (int j = 0; j < cell.height; ++j) {
    const int py = y + j;
    if (py < 0 || py >= dh) continue;
    Span span{cell.l.data() + static_cast<size_t>(j) * static_cast<size_t>(cell.width) + i0,
              i1 - i0,
              Pixel(dst, x + i0, py),
              nullptr,
              Red(rgb),
              Green(rgb),
              Blue(rgb),
              shadow_past_end};
    if (layer != nullptr) {
      // The layer row is this cell row: coverage as it is, colour where coverage is not 0.
      std::memcpy(layer->CoverageRow(py) + x + i0, span.l, static_cast<size_t>(span.n));
      span.layer = Pixel(layer->colour, x + i0, py);
      std::memset(span.layer, 0, static_cast<size_t>(span.n) * 3);
    }
    if (shadow != GlyphShadow::kRuby) {
      const int done = blend::GlyphRow(span.l, span.n, span.p, span.layer, colour, shadow == GlyphShadow::kOnePixel,
                                       shadow_past_end);
      span.l += done;
      span.n -= done;
      span.p += static_cast<size_t>(done) * 3;
      if (span.layer != nullptr) span.layer += static_cast<size_t>(done) * 3;
      if (span.n == 0) continue;
    }
    switch (shadow) {
      case GlyphShadow::kOnePixel: BlendSpan<GlyphShadow::kOnePixel>(span); break;
      case GlyphShadow::kRuby: BlendSpan<GlyphShadow::kRuby>(span); break;
      default: BlendSpan<GlyphShadow::kNone>(span); break;
    }
  }
}

namespace {

// BlendLayer over pixels left...right of line y.
void BlendLayerRun(const uint8_t* cov, const uint8_t* caster, const TextLayer& layer, SpriteImage& dst, int left,
                   int right, int y, int64_t sdx) {
  const auto& mul = MulTable::Get().v;
  uint8_t* p = Pixel(dst, left, y);
  const uint8_t* lc = Pixel(layer.colour, left, y);
  for (int x = left; x <= right; ++x, p += 3, lc += 3) {
    if (caster != nullptr) {
      const int64_t cx = x - sdx;
      if (cx >= 0 && cx < layer.width && caster[cx] != 0) {
        const uint8_t* inv = mul[255 - caster[cx]];
        p[0] = inv[p[0]], p[1] = inv[p[1]], p[2] = inv[p[2]];
      }
    }
    const uint8_t l = cov[x];
    if (l == 0) continue;
    const uint8_t* inv = mul[255 - l];
    p[0] = static_cast<uint8_t>(std::min(255, inv[p[0]] + lc[0]));
    p[1] = static_cast<uint8_t>(std::min(255, inv[p[1]] + lc[1]));
    p[2] = static_cast<uint8_t>(std::min(255, inv[p[2]] + lc[2]));
  }
}

}  // namespace

// One pass per pixel: a pixel first takes the shadow of the text pixel that casts onto it
// (shade offset, or the pixel on its left), then its own text. That is the order the
// whole-layer passes would give, and it keeps a partial recompose from darkening pixels
// outside the area a second time.
void BlendLayer(const TextLayer& layer, SpriteImage& dst, const Rect& area, GlyphShadow shadow, ShadeOffset shade) {
  if (!LayerFits(layer, dst)) return;
  Rect r = Intersect(area, ScreenRect(dst));
  if (r.Empty()) return;
  const int64_t sdx = shadow == GlyphShadow::kShade ? shade.dx : shadow == GlyphShadow::kOnePixel ? 1 : 0;
  const int64_t sdy = shadow == GlyphShadow::kShade ? shade.dy : 0;
  auto coverage_row = [&layer](int64_t y) {
    return layer.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(layer.width);
  };
  for (int y = r.top; y <= r.bottom; ++y) {
    const uint8_t* cov = coverage_row(y);
    const int64_t caster_y = y - sdy;
    const uint8_t* caster =
        shadow != GlyphShadow::kNone && caster_y >= 0 && caster_y < layer.height ? coverage_row(caster_y) : nullptr;
    // Most of a page is blank: runs of pixels with no text and no shadow falling on them are
    // passed over whole.
    constexpr int kRun = 32;
    for (int run = r.left; run <= r.right; run += kRun) {
      const int end = std::min(r.right, run + kRun - 1);
      if (blend::AllZero(cov + run, static_cast<size_t>(end - run + 1))) {
        const int64_t from = std::max<int64_t>(0, run - sdx), to = std::min<int64_t>(layer.width - 1, end - sdx);
        if (caster == nullptr || from > to || blend::AllZero(caster + from, static_cast<size_t>(to - from + 1)))
          continue;
      }
      BlendLayerRun(cov, caster, layer, dst, run, end, y, sdx);
    }
  }
}

void ClearLayerArea(TextLayer& layer, const Rect& area) {
  if (!layer.colour.HasBitmap()) return;
  Rect r = Intersect(area, ScreenRect(layer.colour));
  if (r.Empty()) return;
  const size_t n = static_cast<size_t>(r.right - r.left + 1);
  for (int y = r.top; y <= r.bottom; ++y) {
    std::memset(Pixel(layer.colour, r.left, y), 0, n * 3);
    std::memset(layer.CoverageRow(y) + r.left, 0, n);
  }
}

void CreateLayer(TextLayer& layer, int width, int height) {
  ResetImage(layer.colour);
  if (!CreateImage(layer.colour, width, height, 24)) {
    layer.width = layer.height = 0;
    layer.coverage.clear();
    return;
  }
  layer.width = width;
  layer.height = height;
  layer.coverage.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
}

void ClearLayer(TextLayer& layer) {
  std::fill(layer.colour.bitmap.bits.begin(), layer.colour.bitmap.bits.end(), uint8_t{0});
  std::fill(layer.coverage.begin(), layer.coverage.end(), uint8_t{0});
}

void DrawPlainText(GlyphCache& cache, SpriteImage& dst, const Rect& clip, int x, int y, std::string_view text,
                   std::string_view face, int char_w, int char_h, uint32_t rgb) {
  if (!dst.HasBitmap() || char_w <= 0) return;
  const Rect r = Intersect(clip, ScreenRect(dst));
  if (r.Empty()) return;
  // A single-byte character fills the left half of a cell it shares with a blank.
  const GlyphFont font{std::string(face), 2 * char_w, char_h, false, false};
  const blend::ColourBytes colour(rgb & 0xFFFFFF);
  for (size_t k = 0; k < text.size(); ++k) {
    const CoverageCell* cell = GlyphCoverage(cache, font, false, static_cast<uint8_t>(text[k]), ' ');
    if (cell == nullptr) return;
    const int64_t left = int64_t{x} + static_cast<int64_t>(k) * char_w;
    const int i0 = static_cast<int>(std::max<int64_t>(0, r.left - left));
    const int i1 = static_cast<int>(std::min<int64_t>(char_w, int64_t{r.right} + 1 - left));
    for (int j = std::max(0, r.top - y); i0 < i1 && j < cell->height && int64_t{y} + j <= r.bottom; ++j) {
      const Span span{cell->l.data() + static_cast<size_t>(j) * static_cast<size_t>(cell->width) + i0,
                      i1 - i0,
                      Pixel(dst, static_cast<int>(left + i0), y + j),
                      nullptr,
                      Red(rgb),
                      Green(rgb),
                      Blue(rgb),
                      false};
      Span rest = span;
      const int done = blend::GlyphRow(span.l, span.n, span.p, nullptr, colour, false, false);
      rest.l += done;
      rest.n -= done;
      rest.p += static_cast<size_t>(done) * 3;
      BlendSpan<GlyphShadow::kNone>(rest);
    }
  }
}

void TintRectangle(SpriteImage& image, const Rect& area, uint32_t rgb) {
  if (!image.HasBitmap() || image.bitmap.bit_count != 24) return;
  Rect r = Intersect(area, ScreenRect(image));
  if (r.Empty()) return;
  for (int y = r.top; y <= r.bottom; ++y) blend::TintRow(Pixel(image, r.left, y), r.right - r.left + 1, rgb);
}

}  // namespace kv
