// The text renderer: a character comes from the glyph source at three times its cell, is
// reduced to one coverage byte per screen pixel by a fixed 3x3 filter (cached per character),
// and is blended into the screen and the text layer in the text colour, with its shadow.
#include "text/glyphs.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/sjis.h"
#include "graphics/compositor.h"
#include "graphics/pixel_ops.h"
#include "host/engine.h"
#include "text/line_breaking.h"

namespace kv {

namespace {

// Cells beyond this side are larger than any screen; such a font draws nothing rather than
// asking for a scratch image of gigabytes.
constexpr int kMaxCellSide = 2048;
// A run that shows many faces and sizes starts over rather than growing without end.
constexpr size_t kMaxCachedCells = 8192;

enum class Shadow { kNone, kOnePixel, kShade, kRuby };

// Positions come from script numbers (pitches, columns, ruby widths); far beyond any screen
// they are all the same, and clamping them keeps the sums below from overflowing.
constexpr int64_t kFarAway = int64_t{1} << 24;
int Clamp(int64_t v) { return static_cast<int>(std::clamp(v, -kFarAway, kFarAway)); }

GlyphSource& Source(Engine& e) {
  if (!e.glyphs.source) e.glyphs.source = MakeFreeTypeGlyphSource();
  return *e.glyphs.source;
}

std::string_view FaceWithoutAt(std::string_view face) {
  if (!face.empty() && face[0] == '@') face.remove_prefix(1);
  return face;
}

GlyphFont WindowFont(const TextWindow& t, int w, int h, bool bold, bool vertical) {
  return GlyphFont{std::string(FaceWithoutAt(t.font_name)), w, h, bold, vertical};
}

uint32_t FaceId(GlyphState& g, const std::string& face) {
  auto it = g.face_ids.find(face);
  if (it != g.face_ids.end()) return it->second;
  if (g.face_ids.size() >= 0xFFFF) {
    // Ids are 16 bits of the cache key: a script that went through that many names starts
    // both over rather than mixing faces up.
    g.face_ids.clear();
    g.cache.clear();
  }
  const auto id = static_cast<uint32_t>(g.face_ids.size());
  g.face_ids.emplace(face, id);
  return id;
}

// The coverage cell of one character: from the cache, or rendered at 3x and filtered. With
// `double_strike` the character is drawn a second time one scratch pixel to the right.
const CoverageCell* Coverage(Engine& e, const GlyphFont& font, bool double_strike, uint8_t first, uint8_t second) {
  const int w = font.cell_w, h = font.cell_h;
  if (w <= 0 || h <= 0 || w > kMaxCellSide || h > kMaxCellSide) return nullptr;
  GlyphState& g = e.glyphs;
  const uint64_t key = uint64_t{FaceId(g, font.face) & 0xFFFF} << 48 | uint64_t(w & 0xFFF) << 36 |
                       uint64_t(h & 0xFFF) << 24 | uint64_t{font.bold} << 23 | uint64_t{font.vertical} << 22 |
                       uint64_t{double_strike} << 21 | uint64_t{first} << 8 | second;
  if (auto it = g.cache.find(key); it != g.cache.end()) return &it->second;
  if (g.cache.size() >= kMaxCachedCells) g.cache.clear();

  const int sw = 3 * w, sh = 3 * h;
  const size_t scratch_bytes = static_cast<size_t>(sw) * static_cast<size_t>(sh);
  if (g.scratch.size() < scratch_bytes) g.scratch.resize(scratch_bytes);
  std::memset(g.scratch.data(), 0, scratch_bytes);
  GreyImage img{sw, sh, g.scratch.data()};
  Source(e).Render(font, first, second, img);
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
  return &g.cache.emplace(key, std::move(cell)).first->second;
}

uint8_t* Pixel(SpriteImage& image, int x, int y) { return image.bitmap.Row(y) + static_cast<size_t>(x) * 3; }

bool LayerReady(const Engine& e, const SpriteImage& dst) {
  const TextLayer& layer = e.glyphs.layer;
  return layer.colour.HasBitmap() && layer.width == dst.Width() && layer.height == dst.Height();
}

// One row of a cell: coverage bytes, the destination and layer pixels they land on.
struct Span {
  const uint8_t* l;
  int n;
  uint8_t* p;
  uint8_t* layer;  // null: no layer
  TextColour colour;
  bool shadow_past_end;
};

// t = colour x L, d = t + d x (255 - L) (never above 255: both terms are rounded down parts of
// a weighted mean of bytes). A pixel without coverage is left as it is, which is what the sum
// gives, and so is the shadow it would cast.
template <Shadow kShadow>
void BlendSpan(const Span& s) {
  const auto& mul = MulTable::Get().v;
  const uint8_t* tb = mul[s.colour.b];
  const uint8_t* tg = mul[s.colour.g];
  const uint8_t* tr = mul[s.colour.r];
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
    if constexpr (kShadow == Shadow::kOnePixel) {
      if (i + 1 < s.n || s.shadow_past_end) p[3] = inv[p[3]], p[4] = inv[p[4]], p[5] = inv[p[5]];
    } else if constexpr (kShadow == Shadow::kRuby) {
      if (cov > 64 && (i + 1 < s.n || s.shadow_past_end)) p[3] >>= 2, p[4] >>= 2, p[5] >>= 2;
    }
  }
}

// Blends a coverage cell at (x, y) into `dst` and the text layer: per channel t = colour x L,
// d = min(255, t + d x (255 - L)); the layer keeps t and L. The shadow falls as `shadow` says.
void BlendCell(Engine& e, SpriteImage& dst, const CoverageCell& cell, int x, int y, TextColour colour, Shadow shadow,
               int shade_dx, int shade_dy) {
  const auto& mul = MulTable::Get().v;
  const int dw = dst.Width(), dh = dst.Height();
  x = Clamp(x), y = Clamp(y);
  if (shadow == Shadow::kShade) {
    const int sx = Clamp(int64_t{x} + shade_dx), sy = Clamp(int64_t{y} + shade_dy);
    const int i0 = std::max(0, -sx), i1 = std::min(cell.width, dw - sx);
    for (int j = 0; j < cell.height && i0 < i1; ++j) {
      const int ty = sy + j;
      if (ty < 0 || ty >= dh) continue;
      const uint8_t* l = cell.l.data() + static_cast<size_t>(j) * static_cast<size_t>(cell.width);
      uint8_t* p = Pixel(dst, sx + i0, ty);
      for (int i = i0; i < i1; ++i, p += 3) {
        const uint8_t* inv = mul[255 - l[i]];
        p[0] = inv[p[0]], p[1] = inv[p[1]], p[2] = inv[p[2]];
      }
    }
  }
  const int i0 = std::max(0, -x), i1 = std::min(cell.width, dw - x);
  if (i0 >= i1) return;
  // While the backlog is on the screen its pages go to the display only: the layer keeps the
  // current page for when the viewer closes.
  const bool layer = !e.glyphs.backlog_showing && LayerReady(e, dst);
  // The pixel right of the last drawn column takes a shadow only when it is on the screen.
  const bool shadow_past_end = x + i1 < dw;
  for (int j = 0; j < cell.height; ++j) {
    const int py = y + j;
    if (py < 0 || py >= dh) continue;
    Span span{cell.l.data() + static_cast<size_t>(j) * static_cast<size_t>(cell.width) + i0,
              i1 - i0,
              Pixel(dst, x + i0, py),
              nullptr,
              colour,
              shadow_past_end};
    if (layer) {
      // The layer row is this cell row: coverage as it is, colour where coverage is not 0.
      std::memcpy(e.glyphs.layer.CoverageRow(py) + x + i0, span.l, static_cast<size_t>(span.n));
      span.layer = Pixel(e.glyphs.layer.colour, x + i0, py);
      std::memset(span.layer, 0, static_cast<size_t>(span.n) * 3);
    }
    switch (shadow) {
      case Shadow::kOnePixel: BlendSpan<Shadow::kOnePixel>(span); break;
      case Shadow::kRuby: BlendSpan<Shadow::kRuby>(span); break;
      default: BlendSpan<Shadow::kNone>(span); break;
    }
  }
}

Shadow TextShadow(const TextWindow& t, int shadow_setting) {
  if (shadow_setting == 0) return Shadow::kNone;
  return t.shade_on ? Shadow::kShade : Shadow::kOnePixel;
}

Rect Intersect(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
Rect ScreenRect(const SpriteImage& image) { return {0, 0, image.Width() - 1, image.Height() - 1}; }
Rect WindowRect(const TextWindow& t) { return {t.win_x1, t.win_y1, t.win_x2, t.win_y2}; }

// The area a glyph at (x, y) touches: its cell and its shadow.
Rect GlyphArea(const Engine& e, int x, int y, int w, int h, Shadow shadow) {
  int64_t left = x, top = y, right = int64_t{x} + w - 1, bottom = int64_t{y} + h - 1;
  if (shadow == Shadow::kShade) {
    left = std::min(left, left + e.text.shade_dx);
    right = std::max(right, right + e.text.shade_dx);
    top = std::min(top, top + e.text.shade_dy);
    bottom = std::max(bottom, bottom + e.text.shade_dy);
  } else if (shadow != Shadow::kNone) {
    right += 1;
  }
  return {Clamp(left), Clamp(top), Clamp(right), Clamp(bottom)};
}

// The window background into `dst` over `area` (already within the window and the screen).
void BackgroundInto(Engine& e, SpriteImage& dst, const Rect& area) {
  const TextWindow& t = e.text;
  if (t.back_colour == -1) {
    SpriteImage& picture = e.text.back_picture;
    if (!picture.HasBitmap()) return;
    Rect clip{area.left, area.top, area.right + 2, area.bottom + 2};
    DrawSprite(picture, dst, &clip, t.win_x1, t.win_y1);
  } else if ((static_cast<uint32_t>(t.back_colour) & 0xFFFFFF) != 0xFFFFFF) {
    TintRectangle(dst, area, static_cast<uint32_t>(t.back_colour));
  }
}

// The stored text over `area` of `dst`. One pass per pixel: a pixel first takes the shadow of
// the text pixel that casts onto it (shade offset, or the pixel on its left), then its own
// text. That is the order the whole-layer passes would give, and it keeps a partial recompose
// from darkening pixels outside the area a second time.
void LayerInto(Engine& e, SpriteImage& dst, const Rect& area) {
  if (!LayerReady(e, dst)) return;
  Rect r = Intersect(area, ScreenRect(dst));
  if (r.Empty()) return;
  const auto& mul = MulTable::Get().v;
  TextLayer& layer = e.glyphs.layer;
  const Shadow shadow = TextShadow(e.text, e.text.shadow);
  const int64_t sdx = shadow == Shadow::kShade ? e.text.shade_dx : shadow == Shadow::kOnePixel ? 1 : 0;
  const int64_t sdy = shadow == Shadow::kShade ? e.text.shade_dy : 0;
  for (int y = r.top; y <= r.bottom; ++y) {
    const uint8_t* cov = layer.CoverageRow(y);
    const int64_t caster_y = y - sdy;
    const uint8_t* caster = shadow != Shadow::kNone && caster_y >= 0 && caster_y < layer.height
                                ? layer.CoverageRow(static_cast<int>(caster_y))
                                : nullptr;
    uint8_t* p = Pixel(dst, r.left, y);
    const uint8_t* lc = Pixel(layer.colour, r.left, y);
    for (int x = r.left; x <= r.right; ++x, p += 3, lc += 3) {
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
}

void ClearLayerArea(Engine& e, const Rect& area) {
  TextLayer& layer = e.glyphs.layer;
  if (!layer.colour.HasBitmap()) return;
  Rect r = Intersect(area, ScreenRect(layer.colour));
  if (r.Empty()) return;
  const size_t n = static_cast<size_t>(r.right - r.left + 1);
  for (int y = r.top; y <= r.bottom; ++y) {
    std::memset(Pixel(layer.colour, r.left, y), 0, n * 3);
    std::memset(layer.CoverageRow(y) + r.left, 0, n);
  }
}

int NextLine(int line) { return line == std::numeric_limits<int>::max() ? line : line + 1; }

void CopySceneToDisplay(Engine& e, const Rect& area) {
  Scene& s = e.scene;
  if (!s.scene_buffer.HasBitmap() || !s.display_buffer.HasBitmap()) return;
  Rect r = Intersect(area, ScreenRect(s.display_buffer));
  if (r.Empty()) return;
  const size_t n = static_cast<size_t>(r.right - r.left + 1) * 3;
  for (int y = r.top; y <= r.bottom; ++y)
    std::memcpy(Pixel(s.display_buffer, r.left, y), Pixel(s.scene_buffer, r.left, y), n);
}

}  // namespace

const CoverageCell* GlyphCoverage(Engine& e, const GlyphFont& font, bool double_strike, uint8_t first, uint8_t second) {
  return Coverage(e, font, double_strike, first, second);
}

GlyphState::GlyphState() = default;
GlyphState::~GlyphState() = default;

void CreateTextLayer(Engine& e) {
  TextLayer& layer = e.glyphs.layer;
  const int w = e.host.screen_width, h = e.host.screen_height;
  ResetImage(layer.colour);
  if (!CreateImage(layer.colour, w, h, 24)) {
    layer.width = layer.height = 0;
    layer.coverage.clear();
    return;
  }
  layer.width = w;
  layer.height = h;
  layer.coverage.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
}

void SelectTextFont(Engine& e) {
  // The face is found and opened here, at the start of the line, and the scratch image grown,
  // so that the first character costs no more than the others. The characters themselves read
  // the window's font as it stands (nothing changes it within a line).
  const TextWindow& t = e.text;
  if (t.font_w <= 0 || t.font_h <= 0 || t.font_w > kMaxCellSide || t.font_h > kMaxCellSide) return;
  const size_t bytes = static_cast<size_t>(9) * static_cast<size_t>(t.font_w) * static_cast<size_t>(t.font_h);
  if (e.glyphs.scratch.size() < bytes) e.glyphs.scratch.resize(bytes);
  Source(e).Prepare(WindowFont(t, t.font_w, t.font_h, t.bold != 0, t.vertical));
}

Rect DrawGlyph(Engine& e, int x, int y, uint8_t first, uint8_t second, TextColour colour) {
  const TextWindow& t = e.text;
  const Shadow shadow = TextShadow(t, t.shadow);
  const GlyphFont font = WindowFont(t, t.font_w, t.font_h, t.bold != 0, t.vertical);
  const CoverageCell* cell = Coverage(e, font, t.bold != 0, first, second);
  if (cell != nullptr && e.scene.display_buffer.HasBitmap()) {
    BlendCell(e, e.scene.display_buffer, *cell, x, y, colour, shadow, t.shade_dx, t.shade_dy);
  }
  return GlyphArea(e, x, y, t.font_w, t.font_h, shadow);
}

void DrawRuby(Engine& e, int x, int y, std::string_view ruby, int area_width, TextColour colour) {
  const TextWindow& t = e.text;
  if (ruby.empty() || !e.scene.display_buffer.HasBitmap()) return;
  const int rw = t.ruby_w == -1 ? t.font_w / 2 : t.ruby_w;
  const int rh = t.ruby_h == -1 ? t.font_h / 2 : t.ruby_h;
  GlyphFont font{std::string(FaceWithoutAt(t.ruby_font.empty() ? t.font_name : t.ruby_font)), rw, rh, true, t.vertical};
  const int bytes = static_cast<int>(ruby.size());
  const int chars = (bytes + 1) / 2;
  int64_t slot = 0, centre = 0;
  if (!t.vertical) {
    slot = 2 * int64_t{area_width} / (bytes + 1);
    centre = slot > rw ? (slot - rw) / 2 : 0;
  } else {
    slot = std::max<int64_t>(area_width / chars / 2, rh);
    centre = (slot - rh) / 2;
  }
  const Shadow shadow = t.shadow != 0 ? Shadow::kRuby : Shadow::kNone;
  bool drawn = false;
  Rect strip{};
  for (int k = 0, i = 0; i < bytes; ++k, i += 2) {
    const auto first = static_cast<uint8_t>(ruby[static_cast<size_t>(i)]);
    const auto second = i + 1 < bytes ? static_cast<uint8_t>(ruby[static_cast<size_t>(i) + 1]) : uint8_t{0};
    const int gx = Clamp(t.vertical ? int64_t{x} + t.font_w : x + k * slot + centre);
    const int gy = Clamp(t.vertical ? y + k * slot + centre : int64_t{y} - rh);
    const CoverageCell* cell = Coverage(e, font, false, first, second);
    if (cell == nullptr) return;
    BlendCell(e, e.scene.display_buffer, *cell, gx, gy, colour, shadow, 0, 0);
    Rect r = GlyphArea(e, gx, gy, rw, rh, shadow);
    strip = drawn ? Rect{std::min(strip.left, r.left), std::min(strip.top, r.top), std::max(strip.right, r.right),
                         std::max(strip.bottom, r.bottom)}
                  : r;
    drawn = true;
  }
  if (drawn) PresentDisplayArea(e, strip);
}

StringGeometry WindowStringGeometry(const Engine& e) {
  const TextWindow& t = e.text;
  StringGeometry g;
  g.font_w = t.font_w;
  g.font_h = t.font_h;
  g.pitch_x = t.pitch_x;
  g.pitch_y = t.pitch_y;
  g.bold = t.bold;
  g.shadow = t.shadow;
  g.clip = Intersect(WindowRect(t), ScreenRect(e.scene.display_buffer));
  return g;
}

int DrawStringAt(Engine& e, std::string_view text, int& column, int& line, uint32_t rgb) {
  return DrawStringWith(e, WindowStringGeometry(e), text, column, line, rgb);
}

int DrawStringWith(Engine& e, const StringGeometry& geo, std::string_view text, int& column, int& line, uint32_t rgb) {
  const TextWindow& t = e.text;
  const TextColour colour = TextColour::FromRgb(rgb);
  // Strings placed by cell read across, whatever the direction of the text window.
  const GlyphFont font = WindowFont(t, geo.font_w, geo.font_h, geo.bold != 0, false);
  const Shadow shadow = TextShadow(t, geo.shadow);
  const bool pixel_x = column < 0;
  int64_t x = pixel_x ? -int64_t{column} : t.text_x + int64_t{column} * geo.pitch_x;
  int count = 0;
  size_t i = 0;
  while (i < text.size()) {
    const auto first = static_cast<uint8_t>(text[i]);
    if (first == ' ' || first == '\t') {
      ++i;
      continue;
    }
    const uint8_t second = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : uint8_t{0};
    i += 2;
    const int64_t y64 = line < 0 ? -int64_t{line} : t.text_y + int64_t{line} * geo.pitch_y;
    const Rect cell{Clamp(x), Clamp(y64), Clamp(x + geo.font_w - 1), Clamp(y64 + geo.font_h - 1)};
    // A cell outside the clip is left out, but the pen still moves on, so that the rest of the
    // string keeps its place.
    if (!cell.Empty() && cell.left >= geo.clip.left && cell.top >= geo.clip.top && cell.right <= geo.clip.right &&
        cell.bottom <= geo.clip.bottom && e.scene.display_buffer.HasBitmap()) {
      if (!geo.menu) {
        // Earlier text in this cell goes from the layer too, or the recompose would bring it back.
        ClearLayerArea(e, cell);
        Compose(e, &cell);
      }
      CopySceneToDisplay(e, cell);
      if (const CoverageCell* c = Coverage(e, font, geo.bold != 0, first, second)) {
        BlendCell(e, e.scene.display_buffer, *c, cell.left, cell.top, colour, shadow, t.shade_dx, t.shade_dy);
      }
      PresentDisplayArea(e, GlyphArea(e, cell.left, cell.top, geo.font_w, geo.font_h, shadow));
    }
    if (pixel_x) {
      x += geo.pitch_x;
      continue;
    }
    if (count < t.columns) ++count;
    ++column;
    x += geo.pitch_x;
    // The text lines' look-ahead decides where a string wraps (not in the right-click menu,
    // whose items are placed by pixel).
    const std::string_view rest = i < text.size() ? text.substr(i) : std::string_view{};
    if (!geo.menu && BreakBeforeNext(column, ScanAhead(rest), t.columns)) {
      column = 0;
      line = NextLine(line);
      x = t.text_x;
    }
  }
  if (column != 0) {
    column = 0;
    line = NextLine(line);
  }
  return count;
}

void DrawPlainText(Engine& e, SpriteImage& dst, const Rect& clip, int x, int y, std::string_view text, int char_w,
                   int char_h, uint32_t rgb) {
  if (!dst.HasBitmap() || char_w <= 0) return;
  const Rect r = Intersect(clip, ScreenRect(dst));
  if (r.Empty()) return;
  // A single-byte character fills the left half of a cell it shares with a blank.
  const GlyphFont font{kStartFontName, 2 * char_w, char_h, false, false};
  const TextColour colour = TextColour::FromRgb(rgb);
  for (size_t k = 0; k < text.size(); ++k) {
    const CoverageCell* cell = Coverage(e, font, false, static_cast<uint8_t>(text[k]), ' ');
    if (cell == nullptr) return;
    const int64_t left = int64_t{x} + static_cast<int64_t>(k) * char_w;
    const int i0 = static_cast<int>(std::max<int64_t>(0, r.left - left));
    const int i1 = static_cast<int>(std::min<int64_t>(char_w, int64_t{r.right} + 1 - left));
    for (int j = std::max(0, r.top - y); i0 < i1 && j < cell->height && int64_t{y} + j <= r.bottom; ++j) {
      const Span span{cell->l.data() + static_cast<size_t>(j) * static_cast<size_t>(cell->width) + i0,
                      i1 - i0,
                      Pixel(dst, static_cast<int>(left + i0), y + j),
                      nullptr,
                      colour,
                      false};
      BlendSpan<Shadow::kNone>(span);
    }
  }
}

void ClearTextLayer(Engine& e) {
  TextLayer& layer = e.glyphs.layer;
  std::fill(layer.colour.bitmap.bits.begin(), layer.colour.bitmap.bits.end(), uint8_t{0});
  std::fill(layer.coverage.begin(), layer.coverage.end(), uint8_t{0});
}

void DrawWindowBackground(Engine& e, const Rect& area) {
  TextWindow& t = e.text;
  if (t.textmode == 0) return;
  t.window_shown = true;
  Rect r = Intersect(Intersect(area, WindowRect(t)), ScreenRect(e.scene.scene_buffer));
  if (r.Empty() || !e.scene.scene_buffer.HasBitmap()) return;
  BackgroundInto(e, e.scene.scene_buffer, r);
}

void ComposeTextLayer(Engine& e, const Rect& area) {
  if (e.glyphs.backlog_showing || e.text.text_hidden) return;
  LayerInto(e, e.scene.scene_buffer, area);
}

void DrawTextWindowDirect(Engine& e) {
  TextWindow& t = e.text;
  SpriteImage& display = e.scene.display_buffer;
  if (t.textmode == 0 || !display.HasBitmap()) return;
  Rect r = Intersect(WindowRect(t), ScreenRect(display));
  if (r.Empty()) return;
  BackgroundInto(e, display, r);
  if (!e.glyphs.backlog_showing && !t.text_hidden) LayerInto(e, display, r);
}

void TintRectangle(SpriteImage& image, const Rect& area, uint32_t rgb) {
  if (!image.HasBitmap() || image.bitmap.bit_count != 24) return;
  Rect r = Intersect(area, ScreenRect(image));
  if (r.Empty()) return;
  const auto& mul = MulTable::Get().v;
  const uint8_t* mb = mul[rgb & 0xFF];
  const uint8_t* mg = mul[(rgb >> 8) & 0xFF];
  const uint8_t* mr = mul[(rgb >> 16) & 0xFF];
  for (int y = r.top; y <= r.bottom; ++y) {
    uint8_t* p = Pixel(image, r.left, y);
    for (int x = r.left; x <= r.right; ++x, p += 3) p[0] = mb[p[0]], p[1] = mg[p[1]], p[2] = mr[p[2]];
  }
}

void ComposeTextWindow(Engine& e, const Rect& clip) {
  DrawWindowBackground(e, clip);
  ComposeTextLayer(e, clip);
}

}  // namespace kv
