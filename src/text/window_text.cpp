// The text window's characters: each is drawn with the window's font, colour and shadow into
// the display buffer and kept in the text layer, so that the compositor can put the page's text back
// after any recompose.
#include "text/window_text.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/sjis.h"
#include "graphics/compositor.h"
#include "graphics/glyphs.h"
#include "graphics/pixel_ops.h"
#include "graphics/single_byte_text.h"
#include "host/engine.h"
#include "text/line_breaking.h"
#include "text/text_display.h"

namespace kv {

namespace {

// Positions come from script numbers (pitches, columns, ruby widths); far beyond any screen
// they are all the same, and clamping them keeps the sums below from overflowing.
constexpr int64_t kFarAway = int64_t{1} << 24;
int Clamp(int64_t v) { return static_cast<int>(std::clamp(v, -kFarAway, kFarAway)); }

std::string_view FaceWithoutAt(std::string_view face) {
  if (!face.empty() && face[0] == '@') face.remove_prefix(1);
  return face;
}

GlyphFont WindowFont(const TextWindow& t, int w, int h, bool bold, bool vertical) {
  return GlyphFont{std::string(FaceWithoutAt(t.font_name)), w, h, bold, vertical};
}

GlyphShadow TextShadow(const TextWindow& t, int shadow_setting) {
  if (shadow_setting == 0) return GlyphShadow::kNone;
  return t.shade_on ? GlyphShadow::kShade : GlyphShadow::kOnePixel;
}

ShadeOffset Shade(const TextWindow& t) { return {t.shade_dx, t.shade_dy}; }

// While the backlog is on the screen its pages go to the display only: the layer keeps the
// current page for when the viewer closes.
TextLayer* LayerFor(Engine& e) { return e.glyphs.backlog_showing ? nullptr : &e.glyphs.layer; }

Rect Intersect(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
Rect ScreenRect(const SpriteImage& image) { return {0, 0, image.Width() - 1, image.Height() - 1}; }
Rect WindowRect(const TextWindow& t) { return {t.win_x1, t.win_y1, t.win_x2, t.win_y2}; }
uint8_t* Pixel(SpriteImage& image, int x, int y) { return image.bitmap.Row(y) + static_cast<size_t>(x) * 3; }

// The area a glyph at (x, y) touches: its cell and its shadow.
Rect GlyphArea(const Engine& e, int x, int y, int w, int h, GlyphShadow shadow) {
  int64_t left = x, top = y, right = int64_t{x} + w - 1, bottom = int64_t{y} + h - 1;
  if (shadow == GlyphShadow::kShade) {
    left = std::min(left, left + e.text.shade_dx);
    right = std::max(right, right + e.text.shade_dx);
    top = std::min(top, top + e.text.shade_dy);
    bottom = std::max(bottom, bottom + e.text.shade_dy);
  } else if (shadow != GlyphShadow::kNone) {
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

// The stored text over `area` of `dst`, with the window's shadow.
void LayerInto(Engine& e, SpriteImage& dst, const Rect& area) {
  BlendLayer(e.glyphs.layer, dst, area, TextShadow(e.text, e.text.shadow), Shade(e.text));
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

void SelectTextFont(Engine& e) {
  // The face is found and opened here, at the start of the line, and the scratch image grown,
  // so that the first character costs no more than the others. The characters themselves read
  // the window's font as it stands (nothing changes it within a line).
  const TextWindow& t = e.text;
  PrepareGlyphFont(e.glyphs, WindowFont(t, t.font_w, t.font_h, t.bold != 0, t.vertical));
}

Rect DrawGlyph(Engine& e, int x, int y, uint8_t first, uint8_t second, TextColour colour) {
  const TextWindow& t = e.text;
  const GlyphShadow shadow = TextShadow(t, t.shadow);
  const GlyphFont font = WindowFont(t, t.font_w, t.font_h, t.bold != 0, t.vertical);
  const CoverageCell* cell = GlyphCoverage(e.glyphs, font, t.bold != 0, first, second);
  if (cell != nullptr && e.scene.display_buffer.HasBitmap()) {
    BlendGlyph(e.scene.display_buffer, *cell, x, y, colour.Rgb(), shadow, Shade(t), LayerFor(e));
  }
  return GlyphArea(e, x, y, t.font_w, t.font_h, shadow);
}

GlyphFont SingleByteFont(const TextWindow& t, int w, int h, bool bold) {
  GlyphFont font = WindowFont(t, w, h, bold, false);
  font.proportional = true;
  return font;
}

int SingleByteAdvance(Engine& e, uint8_t c) {
  const TextWindow& t = e.text;
  return GlyphAdvance(e.glyphs, SingleByteFont(t, t.font_w, t.font_h, t.bold != 0), c);
}

Rect DrawSingleByteGlyph(Engine& e, int x, int y, uint8_t c, TextColour colour) {
  const TextWindow& t = e.text;
  const GlyphShadow shadow = TextShadow(t, t.shadow);
  const CoverageCell* cell =
      GlyphCoverage(e.glyphs, SingleByteFont(t, t.font_w, t.font_h, t.bold != 0), t.bold != 0, c, 0);
  if (cell == nullptr) return GlyphArea(e, x, y, 1, t.font_h, shadow);
  if (e.scene.display_buffer.HasBitmap()) {
    BlendGlyph(e.scene.display_buffer, *cell, x, y, colour.Rgb(), shadow, Shade(t), LayerFor(e));
  }
  return GlyphArea(e, x, y, cell->width, t.font_h, shadow);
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
  const GlyphShadow shadow = t.shadow != 0 ? GlyphShadow::kRuby : GlyphShadow::kNone;
  bool drawn = false;
  Rect strip{};
  for (int k = 0, i = 0; i < bytes; ++k, i += 2) {
    const auto first = static_cast<uint8_t>(ruby[static_cast<size_t>(i)]);
    const auto second = i + 1 < bytes ? static_cast<uint8_t>(ruby[static_cast<size_t>(i) + 1]) : uint8_t{0};
    const int gx = Clamp(t.vertical ? int64_t{x} + t.font_w : x + k * slot + centre);
    const int gy = Clamp(t.vertical ? y + k * slot + centre : int64_t{y} - rh);
    const CoverageCell* cell = GlyphCoverage(e.glyphs, font, false, first, second);
    if (cell == nullptr) return;
    BlendGlyph(e.scene.display_buffer, *cell, gx, gy, colour.Rgb(), shadow, {}, LayerFor(e));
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

namespace {

// One glyph of a string at (x, y) if its cell lies within the clip; returns the glyph's advance.
// Earlier text under the cell goes, from the layer too, or a recompose would bring it back.
void StringGlyph(Engine& e, const StringGeometry& geo, const Rect& cell, uint8_t first, uint8_t second,
                 const GlyphFont& font, uint32_t rgb) {
  const TextWindow& t = e.text;
  const GlyphShadow shadow = TextShadow(t, geo.shadow);
  if (cell.Empty() || cell.left < geo.clip.left || cell.top < geo.clip.top || cell.right > geo.clip.right ||
      cell.bottom > geo.clip.bottom || !e.scene.display_buffer.HasBitmap()) {
    return;
  }
  if (!geo.menu) {
    ClearLayerArea(e.glyphs.layer, cell);
    Compose(e, &cell);
  }
  CopySceneToDisplay(e, cell);
  if (const CoverageCell* c = GlyphCoverage(e.glyphs, font, geo.bold != 0, first, second)) {
    BlendGlyph(e.scene.display_buffer, *c, cell.left, cell.top, rgb & 0xFFFFFF, shadow, Shade(t), LayerFor(e));
  }
  PresentDisplayArea(e, GlyphArea(e, cell.left, cell.top, cell.right - cell.left + 1, geo.font_h, shadow));
}

// A string of single-byte text: every byte but the back quotes is a glyph (blanks advance),
// each single-byte glyph by its own advance, wrapped after the last blank that fits.
int DrawSingleByteString(Engine& e, const StringGeometry& geo, std::string_view text, int& column, int& line,
                         uint32_t rgb) {
  const TextWindow& t = e.text;
  const GlyphFont wide = WindowFont(t, geo.font_w, geo.font_h, geo.bold != 0, false);
  const GlyphFont narrow = SingleByteFont(t, geo.font_w, geo.font_h, geo.bold != 0);
  const bool pixel_x = column < 0;
  const int64_t pitch = std::max(1, geo.pitch_x);
  const int64_t limit = int64_t{t.columns} * pitch;
  int64_t pos = pixel_x ? 0 : int64_t{column} * pitch;  // along the line, from the text origin
  const int64_t origin = pixel_x ? -int64_t{column} : t.text_x;
  int64_t widest = 0;
  auto advance = [&](size_t k) -> int64_t {
    const auto c = static_cast<uint8_t>(text[k]);
    if (IsSjisLeadByte(c) && k + 1 < text.size()) return geo.pitch_x;
    return GlyphAdvance(e.glyphs, narrow, c);
  };
  auto next_line = [&] {
    widest = std::max(widest, pos);
    pos = 0;
    line = NextLine(line);
  };
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c == '`') {
      ++i;
      continue;
    }
    const bool blank = c == ' ' || c == '\t';
    if (!blank && !pixel_x && !geo.menu) {
      // The word from here: it goes to the next line when it does not fit and a line can hold it.
      int64_t word = 0;
      for (size_t k = i; k < text.size() && text[k] != ' ' && text[k] != '\t';) {
        if (text[k] == '`') {
          ++k;
          continue;
        }
        word += advance(k);
        k += IsSjisLeadByte(text[k]) && k + 1 < text.size() ? 2 : 1;
      }
      if (pos > 0 && pos + word > limit && word <= limit) next_line();
      if (pos > 0 && pos + advance(i) > limit) next_line();
    }
    const int64_t y = line < 0 ? -int64_t{line} : t.text_y + int64_t{line} * geo.pitch_y;
    const int64_t x = origin + pos;
    const int64_t w = advance(i);
    if (IsSjisLeadByte(c) && i + 1 < text.size()) {
      const Rect cell{Clamp(x), Clamp(y), Clamp(x + geo.font_w - 1), Clamp(y + geo.font_h - 1)};
      StringGlyph(e, geo, cell, c, static_cast<uint8_t>(text[i + 1]), wide, rgb);
      i += 2;
    } else {
      if (!blank) {
        const Rect cell{Clamp(x), Clamp(y), Clamp(x + std::max<int64_t>(w, 1) - 1), Clamp(y + geo.font_h - 1)};
        StringGlyph(e, geo, cell, c, 0, narrow, rgb);
      }
      ++i;
    }
    pos += w;
  }
  widest = std::max(widest, pos);
  if (!pixel_x && pos != 0) {
    column = 0;
    line = NextLine(line);
  }
  return static_cast<int>(std::min<int64_t>((widest + pitch - 1) / pitch, t.columns));
}

}  // namespace

int DrawStringWith(Engine& e, const StringGeometry& geo, std::string_view text, int& column, int& line, uint32_t rgb) {
  if (DrawsAsSingleByteText(e, text)) return DrawSingleByteString(e, geo, text, column, line, rgb);
  const TextWindow& t = e.text;
  // Strings placed by cell read across, whatever the direction of the text window.
  const GlyphFont font = WindowFont(t, geo.font_w, geo.font_h, geo.bold != 0, false);
  const GlyphShadow shadow = TextShadow(t, geo.shadow);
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
        ClearLayerArea(e.glyphs.layer, cell);
        Compose(e, &cell);
      }
      CopySceneToDisplay(e, cell);
      if (const CoverageCell* c = GlyphCoverage(e.glyphs, font, geo.bold != 0, first, second)) {
        BlendGlyph(e.scene.display_buffer, *c, cell.left, cell.top, rgb & 0xFFFFFF, shadow, Shade(t), LayerFor(e));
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
    if (!geo.menu && BreakBeforeNext(column, ScanAhead(rest, e.compat.encoding), t.columns, t.kinsoku)) {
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

void ClearTextLayer(Engine& e) { ClearLayer(e.glyphs.layer); }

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

void ComposeTextWindow(Engine& e, const Rect& clip) {
  DrawWindowBackground(e, clip);
  ComposeTextLayer(e, clip);
}

}  // namespace kv
