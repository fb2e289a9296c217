// Rendering text into alpha pictures: one pass draws the mask (black text on white), one pass per
// colour the text on black; each cell of the picture is a colour pass followed by the mask.
#include "graphics/string_pictures.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/format.h"
#include "common/messages.h"
#include "common/sjis.h"
#include "graphics/glyphs.h"
#include "graphics/image_loader.h"
#include "graphics/pixel_ops.h"
#include "graphics/single_byte_text.h"
#include "host/engine.h"
#include "script/script_error.h"

namespace kv {

namespace {

// Characters larger than this are larger than any screen; the glyph renderer refuses them.
constexpr int64_t kMaxCharSide = 2048;

// One part of a picture: the columns [left, left + width) of its rows.
struct Canvas {
  SpriteImage* image = nullptr;
  int left = 0;
  int width = 0;
  int height = 0;
  bool In(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint8_t* Px(int64_t x, int64_t y) const {
    return image->bitmap.Row(static_cast<int>(y)) + (static_cast<size_t>(left) + static_cast<size_t>(x)) * 3;
  }
  void Fill(uint8_t v) const {
    for (int y = 0; y < height; ++y) std::memset(Px(0, y), v, static_cast<size_t>(width) * 3);
  }
  // Copies this canvas's pixels onto `to` (same size).
  void CopyTo(const Canvas& to) const {
    for (int y = 0; y < height; ++y) std::memcpy(to.Px(0, y), Px(0, y), static_cast<size_t>(width) * 3);
  }
};

enum class ShadowKind { kNone, kRight, kShade, kRuby };

struct Shadow {
  ShadowKind kind = ShadowKind::kNone;
  int dx = 0, dy = 0;
};

void Darken(uint8_t* p, uint8_t l) {
  const uint8_t* inv = MulTable::Get().v[255 - l];
  p[0] = inv[p[0]], p[1] = inv[p[1]], p[2] = inv[p[2]];
}

// The glyph rules: t = colour x L, d = min(255, t + d x (255 - L)); the shadow falls first at
// the shade offset, or pixel by pixel to the right (the next pixel is blended over it).
void BlendCoverage(const Canvas& c, const CoverageCell& cell, int64_t x, int64_t y, uint32_t rgb, Shadow shadow) {
  const auto& mul = MulTable::Get().v;
  const uint8_t cb = rgb & 0xFF, cg = rgb >> 8 & 0xFF, cr = rgb >> 16 & 0xFF;
  if (shadow.kind == ShadowKind::kShade) {
    for (int j = 0; j < cell.height; ++j) {
      for (int i = 0; i < cell.width; ++i) {
        const uint8_t l = cell.l[static_cast<size_t>(j) * static_cast<size_t>(cell.width) + static_cast<size_t>(i)];
        const int64_t sx = x + i + shadow.dx, sy = y + j + shadow.dy;
        if (l != 0 && c.In(sx, sy)) Darken(c.Px(sx, sy), l);
      }
    }
  }
  for (int j = 0; j < cell.height; ++j) {
    if (!c.In(0, y + j)) continue;
    for (int i = 0; i < cell.width; ++i) {
      const uint8_t l = cell.l[static_cast<size_t>(j) * static_cast<size_t>(cell.width) + static_cast<size_t>(i)];
      if (l == 0 || !c.In(x + i, y + j)) continue;
      uint8_t* p = c.Px(x + i, y + j);
      const uint8_t* inv = mul[255 - l];
      p[0] = static_cast<uint8_t>(std::min(255, mul[cb][l] + inv[p[0]]));
      p[1] = static_cast<uint8_t>(std::min(255, mul[cg][l] + inv[p[1]]));
      p[2] = static_cast<uint8_t>(std::min(255, mul[cr][l] + inv[p[2]]));
      if (!c.In(x + i + 1, y + j)) continue;
      if (shadow.kind == ShadowKind::kRight) {
        Darken(p + 3, l);
      } else if (shadow.kind == ShadowKind::kRuby && l > 64) {
        p[3] >>= 2, p[4] >>= 2, p[5] >>= 2;
      }
    }
  }
}

// Without anti-aliasing: a pixel is the colour where the character covers at least half of it.
void DrawHard(const Canvas& c, const CoverageCell& cell, int64_t x, int64_t y, uint32_t rgb) {
  for (int j = 0; j < cell.height; ++j) {
    for (int i = 0; i < cell.width; ++i) {
      if (cell.l[static_cast<size_t>(j) * static_cast<size_t>(cell.width) + static_cast<size_t>(i)] < 128) continue;
      if (!c.In(x + i, y + j)) continue;
      uint8_t* p = c.Px(x + i, y + j);
      p[0] = static_cast<uint8_t>(rgb), p[1] = static_cast<uint8_t>(rgb >> 8), p[2] = static_cast<uint8_t>(rgb >> 16);
    }
  }
}

std::string_view FaceWithoutAt(std::string_view face) {
  if (!face.empty() && face[0] == '@') face.remove_prefix(1);
  return face;
}

// How a ":s" string is sized and drawn.
struct TagLayout {
  std::string face;
  int32_t cw = 0, ch = 0, advance = 0;
  bool bold = false;
  int32_t style = 0;
  Shadow shadow;  // style 0 only
  int64_t w = 0, h = 0;
  // Single-byte text: every byte but a back quote is a glyph with its own advance.
  bool single_byte = false;
};

GlyphFont SingleByteTagFont(const TagLayout& t) { return GlyphFont{t.face, t.cw, t.ch, t.bold, false, true}; }

// The width the glyphs of single-byte text take, double-byte characters at the advance.
int64_t SingleByteWidth(Engine& e, std::string_view text, const TagLayout& t) {
  const GlyphFont font = SingleByteTagFont(t);
  int64_t w = 0;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c == '`') {
      ++i;
    } else if (IsSjisLeadByte(c) && i + 1 < text.size()) {
      w += t.advance;
      i += 2;
    } else {
      w += GlyphAdvance(e.glyphs, font, c);
      ++i;
    }
  }
  return w;
}

// Lays single-byte text out for a string picture: its own width instead of a cell per two bytes.
void UseSingleByteWidth(Engine& e, std::string_view text, TagLayout& t) {
  const bool sized = t.cw > 0 && t.ch > 0 && t.cw <= kMaxCharSide && t.ch <= kMaxCharSide && t.advance >= 0;
  if (!sized) return;
  t.single_byte = true;
  t.w += SingleByteWidth(e, text, t) - static_cast<int64_t>(text.size()) * t.advance / 2;
}

void DrawTagString(Engine& e, const Canvas& c, std::string_view text, const TagLayout& t, uint32_t rgb) {
  const bool sized = t.cw > 0 && t.ch > 0 && t.cw <= kMaxCharSide && t.ch <= kMaxCharSide && t.advance >= 0;
  int64_t pen = 0;
  for (size_t i = 0; i < text.size();) {
    const auto first = static_cast<uint8_t>(text[i]);
    if (t.single_byte && first == '`') {
      ++i;
      continue;
    }
    const bool narrow = t.single_byte && !(IsSjisLeadByte(first) && i + 1 < text.size());
    if (!t.single_byte && (first == ' ' || first == '\t')) {
      ++i;
      continue;
    }
    if (!narrow && i + 1 >= text.size()) break;  // a last lone byte is not drawn
    const auto second = narrow ? uint8_t{0} : static_cast<uint8_t>(text[i + 1]);
    i += narrow ? 1 : 2;
    const int64_t advance = narrow ? GlyphAdvance(e.glyphs, SingleByteTagFont(t), first) : t.advance;
    if (narrow && (first == ' ' || first == '\t')) {
      pen += advance;
      continue;
    }
    if (sized) {
      if (t.style == 0) {
        GlyphFont font{std::string(t.face), t.cw, t.ch, t.bold, false};
        font.proportional = narrow;
        if (const CoverageCell* cell = GlyphCoverage(e.glyphs, font, t.bold, first, second)) {
          BlendCoverage(c, *cell, pen, 0, rgb, t.shadow);
        }
      } else {
        GlyphFont font{std::string(t.face), t.cw, t.ch, t.bold, false};
        font.proportional = narrow;
        if (const CoverageCell* cell = GlyphCoverage(e.glyphs, font, false, first, second)) {
          if (t.style == 2) {
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{2, 1}, std::pair{1, 2}}) {
              DrawHard(c, *cell, pen + dx, dy, 0);
            }
            DrawHard(c, *cell, pen + 1, 1, rgb);
          } else {
            DrawHard(c, *cell, pen, 0, rgb);
          }
        }
      }
    }
    pen += advance;
  }
}

// Makes the picture n x 2w by h (keeping its name and drawing state); a refused size is an
// error naming the text.
bool MakeCells(Engine& e, SpriteImage& picture, size_t n, int64_t w, int64_t h, std::string_view text) {
  if (w <= 0 || h <= 0 || n == 0) {
    picture.bitmap = DibBitmap{};
    return false;
  }
  const int64_t total = 2 * w * static_cast<int64_t>(n);
  if (!PictureSizeAllowed(total, h) ||
      !CreateDib(picture.bitmap, static_cast<int32_t>(total), static_cast<int32_t>(h), 24)) {
    ScriptError(e, msg::kTitleError, FormatMessage(msg::kMsgStringPictureTooLarge, {std::string(text)}));
  }
  return true;
}

void RenderTag(Engine& e, SpriteImage& picture, const std::vector<int32_t>& colours, std::string_view text,
               const TagLayout& t) {
  const size_t n = std::min<size_t>(colours.size(), 11);
  if (!MakeCells(e, picture, n, t.w, t.h, text)) return;
  const int w = static_cast<int>(t.w), h = static_cast<int>(t.h);
  auto cell_left = [&](size_t j) { return static_cast<int>(2 * int64_t{w} * static_cast<int64_t>(j)); };
  // The mask is drawn once into the first cell's mask part and copied to the others.
  const Canvas mask{&picture, w, w, h};
  mask.Fill(255);
  DrawTagString(e, mask, text, t, 0);
  // The colours are drawn one over the other (the work picture is not cleared between them);
  // the last cell's colour part serves as the work picture and each earlier cell takes a copy.
  const Canvas work{&picture, cell_left(n - 1), w, h};  // black from CreateDib
  for (size_t j = 0; j < n; ++j) {
    DrawTagString(e, work, text, t, static_cast<uint32_t>(colours[j]) & 0xFFFFFF);
    if (j + 1 < n) work.CopyTo(Canvas{&picture, cell_left(j), w, h});
    if (j > 0) mask.CopyTo(Canvas{&picture, cell_left(j) + w, w, h});
  }
}

Shadow TextShadow(const TextWindow& t, bool shadow_on) {
  if (!shadow_on) return {};
  if (t.shade_on) return {ShadowKind::kShade, t.shade_dx, t.shade_dy};
  return {ShadowKind::kRight, 0, 0};
}

}  // namespace

void RenderTagString(Engine& e, SpriteImage& picture, const std::vector<int32_t>& colours, std::string_view text,
                     int32_t cw, int32_t ch, int32_t advance, int32_t style) {
  const TextWindow& tw = e.text;
  const SpriteFontSettings& sp = tw.sprite_font;
  TagLayout t;
  t.face = std::string(FaceWithoutAt(sp.use_window_font ? tw.font_name : sp.name));
  t.bold = (sp.use_window_font ? tw.bold : sp.bold) != 0;
  t.cw = cw, t.ch = ch, t.advance = advance, t.style = style;
  const bool draw_shadow = (sp.use_window_font ? tw.shadow : sp.shadow) != 0;
  t.shadow = style == 0 ? TextShadow(tw, draw_shadow) : Shadow{};
  // The size follows the text window's shadow even when the sprite font has its own.
  t.w = static_cast<int64_t>(text.size()) * advance / 2;
  if (advance < cw) t.w += int64_t{cw} - advance;
  t.h = ch;
  if (tw.shade_on && tw.shadow != 0) {
    t.w += tw.shade_dx;
    t.h += tw.shade_dy;
  } else if (!tw.shade_on && tw.shadow != 0) {
    t.w += 1;
  }
  if (style == 2) t.w += 2, t.h += 2;
  if (DrawsAsSingleByteText(e, text)) UseSingleByteWidth(e, text, t);
  RenderTag(e, picture, colours, text, t);
}

void RenderTagStringDefault(Engine& e, SpriteImage& picture, const std::vector<int32_t>& colours,
                            std::string_view text) {
  const TextWindow& tw = e.text;
  const SpriteFontSettings& sp = tw.sprite_font;
  TagLayout t;
  if (!sp.use_window_font) {
    t.face = std::string(FaceWithoutAt(sp.name));
    t.cw = sp.font_w, t.ch = sp.font_h, t.advance = sp.pitch_x;
    t.bold = sp.bold != 0;
    t.shadow = TextShadow(tw, sp.shadow != 0);
    t.w = static_cast<int64_t>(text.size()) * t.advance / 2;
    if (t.advance < t.cw) t.w += int64_t{t.cw} - t.advance;
    t.h = t.ch;
    if (tw.shade_on && sp.shadow != 0) {
      t.w += tw.shade_dx;
      t.h += tw.shade_dy;
    } else if (!tw.shade_on && sp.shadow != 0) {
      t.w += 1;
    }
    if (DrawsAsSingleByteText(e, text)) UseSingleByteWidth(e, text, t);
    RenderTag(e, picture, colours, text, t);
    return;
  }
  t.face = std::string(FaceWithoutAt(tw.font_name));
  t.cw = tw.font_w, t.ch = tw.font_h, t.advance = tw.pitch_x;
  t.bold = tw.bold != 0;
  t.style = 1;
  t.w = static_cast<int64_t>(text.size()) * tw.pitch_x / 2 + std::max(0, tw.font_w - tw.pitch_x);
  t.h = tw.font_h;
  if (tw.shade_on && tw.shadow != 0) {
    t.w += std::max(0, tw.shade_dx);
    t.h += std::max(0, tw.shade_dy);
  } else if (!tw.shade_on && tw.shadow != 0) {
    t.w += 1;
  }
  if (DrawsAsSingleByteText(e, text)) UseSingleByteWidth(e, text, t);
  RenderTag(e, picture, colours, text, t);
}

void RenderStringPicture(Engine& e, SpriteImage& image, const ImageSpec& spec) {
  std::string text = spec.text;
  if (spec.text_from_variable) {
    const int32_t v = spec.text_variable;
    text = v >= 0 && v < kVariableCount ? e.vars.str[static_cast<size_t>(v)] : std::string();
  }
  if (spec.string_size_set) {
    const int64_t advance = int64_t{spec.char_width} + spec.spacing;
    RenderTagString(e, image, spec.colours, text, spec.char_width, spec.char_height,
                    static_cast<int32_t>(std::clamp<int64_t>(advance, INT32_MIN, INT32_MAX)), spec.style);
  } else {
    RenderTagStringDefault(e, image, spec.colours, text);
  }
}

}  // namespace kv

namespace kv {

namespace {

// Lays a text out like a page of the text window, one pass in one colour.
class PageLayout {
 public:
  PageLayout(Engine& e, const Canvas& c, uint32_t rgb) : e_(e), t_(e.text), c_(c), rgb_(rgb) {
    font_ = GlyphFont{std::string(FaceWithoutAt(t_.font_name)), t_.font_w, t_.font_h, t_.bold != 0, t_.vertical};
    shadow_ = TextShadow(t_, t_.shadow != 0);
    if (t_.vertical) {
      x_ = int64_t{t_.pitch_x} * (int64_t{t_.columns} - 1) + (t_.ruby_on ? int64_t{t_.font_w} - t_.pitch_x : 0);
    } else {
      y_ = t_.ruby_on ? int64_t{t_.pitch_y} - t_.font_h : 0;
    }
  }

  void Run(std::string_view text) {
    // A zero byte ends the text as the end of the string does.
    text = text.substr(0, text.find('\0'));
    size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '\\' || c == '\n') {
        NewLine();
        ++i;
      } else if (c == '(') {
        i = RubyGroup(text, i);
      } else if (c == '/') {
        const size_t close = text.find(')', i);
        i = close == std::string_view::npos ? text.size() : close + 1;
      } else {
        if (i + 1 >= text.size()) return;
        Character(static_cast<uint8_t>(c), static_cast<uint8_t>(text[i + 1]));
        i += 2;
      }
    }
  }

 private:
  void NewLine() {
    if (t_.vertical) {
      x_ -= t_.pitch_x;
      y_ = 0;
    } else {
      x_ = 0;
      y_ += t_.pitch_y;
    }
  }

  void Character(uint8_t first, uint8_t second) {
    if (const CoverageCell* cell = GlyphCoverage(e_.glyphs, font_, t_.bold != 0, first, second)) {
      BlendCoverage(c_, *cell, x_, y_, rgb_, shadow_);
    }
    if (t_.vertical) {
      // Vertical lines break after `rows` characters.
      y_ += t_.pitch_y;
      if (y_ > int64_t{t_.pitch_y} * (int64_t{t_.rows} - 1)) NewLine();
      return;
    }
    x_ += t_.pitch_x;
    if (x_ > int64_t{t_.pitch_x} * (int64_t{t_.columns} - 1)) NewLine();
  }

  // "(base/ruby)": the base as ordinary characters, moved to centre it under a wider ruby, and
  // the ruby over it. A group that is not closed is drawn as plain text without its "(".
  size_t RubyGroup(std::string_view text, size_t open) {
    const size_t slash = text.find('/', open + 1);
    const size_t close = slash == std::string_view::npos ? slash : text.find(')', slash + 1);
    if (close == std::string_view::npos) return open + 1;
    const int64_t base_bytes = static_cast<int64_t>(slash - open - 1);
    const std::string_view ruby = text.substr(slash + 1, close - slash - 1);
    const int64_t b = base_bytes / 2, r = static_cast<int64_t>(ruby.size()) / 2;
    const int64_t rw = t_.ruby_w == -1 ? t_.font_w / 2 : t_.ruby_w;
    const int64_t rh = t_.ruby_h == -1 ? t_.font_h / 2 : t_.ruby_h;
    const int64_t base_extent = t_.vertical ? b * t_.font_h : b * t_.font_w;
    const int64_t ruby_extent = t_.vertical ? r * rh : r * rw;
    const int64_t excess = base_extent < ruby_extent ? ruby_extent - base_extent : 0;
    const int64_t gx = x_, gy = y_;
    (t_.vertical ? y_ : x_) += excess / 2;
    for (size_t k = open + 1; k + 1 < slash; k += 2) {
      Character(static_cast<uint8_t>(text[k]), static_cast<uint8_t>(text[k + 1]));
    }
    DrawRubyText(gx, gy, ruby, excess + int64_t{t_.pitch_x} * base_bytes / 2, rw, rh);
    (t_.vertical ? y_ : x_) += excess / 2;
    return close + 1;
  }

  void DrawRubyText(int64_t x, int64_t y, std::string_view ruby, int64_t area, int64_t rw, int64_t rh) {
    if (ruby.empty() || rw <= 0 || rh <= 0 || rw > kMaxCharSide || rh > kMaxCharSide) return;
    const GlyphFont font{std::string(FaceWithoutAt(t_.ruby_font.empty() ? t_.font_name : t_.ruby_font)),
                         static_cast<int>(rw), static_cast<int>(rh), true, t_.vertical};
    const int64_t bytes = static_cast<int64_t>(ruby.size()), chars = (bytes + 1) / 2;
    int64_t slot = 0, centre = 0;
    if (!t_.vertical) {
      slot = 2 * area / (bytes + 1);
      centre = slot > rw ? (slot - rw) / 2 : 0;
    } else {
      slot = std::max<int64_t>(area / chars / 2, rh);
      centre = (slot - rh) / 2;
    }
    const Shadow shadow = t_.shadow != 0 ? Shadow{ShadowKind::kRuby, 0, 0} : Shadow{};
    for (int64_t k = 0, i = 0; i < bytes; ++k, i += 2) {
      const auto first = static_cast<uint8_t>(ruby[static_cast<size_t>(i)]);
      const auto second = i + 1 < bytes ? static_cast<uint8_t>(ruby[static_cast<size_t>(i) + 1]) : uint8_t{0};
      const int64_t gx = t_.vertical ? x + t_.font_w : x + k * slot + centre;
      const int64_t gy = t_.vertical ? y + k * slot + centre : y - rh;
      if (const CoverageCell* cell = GlyphCoverage(e_.glyphs, font, false, first, second)) {
        BlendCoverage(c_, *cell, gx, gy, rgb_, shadow);
      }
    }
  }

  Engine& e_;
  const TextWindow& t_;
  Canvas c_;
  uint32_t rgb_;
  GlyphFont font_;
  Shadow shadow_;
  int64_t x_ = 0, y_ = 0;
};

}  // namespace

void RenderTextPicture(Engine& e, SpriteImage& picture, std::string_view text, const std::vector<int32_t>& colours) {
  const std::vector<int32_t> white{0xFFFFFF};
  const std::vector<int32_t>& list = colours.empty() ? white : colours;
  const TextWindow& t = e.text;
  int64_t w = int64_t{t.columns} * t.pitch_x + std::max(0, t.font_w - t.pitch_x);
  int64_t h = int64_t{t.rows} * t.pitch_y + std::max(0, t.font_h - t.pitch_y);
  if (!t.shade_on && t.shadow != 0) {
    w += 1;
  } else if (t.shade_on && t.shadow != 0) {
    w += std::max(0, t.shade_dx);
    h += std::max(0, t.shade_dy);
  }
  w += 2;
  h += 2;
  ResetImage(picture);
  picture.trans_mode = trans::kAlpha;
  picture.cell_count = static_cast<int32_t>(list.size());
  picture.opacity = 255;
  picture.loop_mode = 3;
  picture.cell_delay = 9999;
  if (!MakeCells(e, picture, list.size(), w, h, text)) return;
  const int wi = static_cast<int>(w), hi = static_cast<int>(h);
  const Canvas mask{&picture, wi, wi, hi};
  mask.Fill(255);
  PageLayout(e, mask, 0).Run(text);
  for (size_t j = 0; j < list.size(); ++j) {
    const int left = static_cast<int>(2 * w * static_cast<int64_t>(j));
    PageLayout(e, Canvas{&picture, left, wi, hi}, static_cast<uint32_t>(list[j]) & 0xFFFFFF).Run(text);
    if (j > 0) mask.CopyTo(Canvas{&picture, left + wi, wi, hi});
  }
}

}  // namespace kv
