// FreeType glyphs found through fontconfig, drawn the way the text renderer expects them: white
// on black, at three times the cell, the full-width advance filling the cell's width and the
// font's ascent plus descent its height.
#include "graphics/font_source.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "common/charset.h"

namespace kv {

namespace {

constexpr char kDefaultFamily[] = "IPAGothic";
// GBK games are Chinese: their text needs a face with the simplified Chinese characters.
constexpr const char* kChineseFamilies[] = {"WenQuanYi Zen Hei", "Noto Sans CJK SC"};

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The family names of a matched pattern, for comparing with the name asked for.
bool PatternHasFamily(FcPattern* pattern, const std::string& wanted) {
  const std::string want = AsciiLower(wanted);
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    if (AsciiLower(reinterpret_cast<const char*>(family)) == want) return true;
  }
  return false;
}

// The file fontconfig picks for `family`; with `exact`, only when the match carries that name
// (fontconfig always answers with something, usually a Latin face without Japanese glyphs).
std::string MatchFile(FcConfig* config, const std::string& family, bool exact, const char* lang = "ja") {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::string file;
  if (match != nullptr) {
    FcChar8* path = nullptr;
    if ((!exact || PatternHasFamily(match, family)) && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
      file = reinterpret_cast<const char*>(path);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

// The family's file, else IPA Gothic's, else whatever fontconfig offers for Japanese. With
// `proportional`, the family's proportional member is tried first.
// For GBK games: the family the game names, else the first Chinese face installed.
std::string ResolveFontFile(FcConfig* config, std::string_view sjis_face, TextEncoding encoding,
                            bool proportional = false) {
  if (encoding == TextEncoding::kGbk) {
    if (!sjis_face.empty() && sjis_face[0] == '@') sjis_face.remove_prefix(1);
    const std::string family = ToUtf8(encoding, sjis_face);
    std::string file = family.empty() ? std::string() : MatchFile(config, family, true, "zh-cn");
    for (const char* chinese : kChineseFamilies) {
      if (file.empty()) file = MatchFile(config, chinese, true, "zh-cn");
    }
    if (file.empty()) file = MatchFile(config, kChineseFamilies[0], false, "zh-cn");
    return file;
  }
  const std::string family = MapFaceName(sjis_face);
  std::string file;
  if (proportional && !family.empty()) file = MatchFile(config, ProportionalFamily(family), true);
  if (file.empty() && !family.empty()) file = MatchFile(config, family, true);
  if (file.empty() && proportional) file = MatchFile(config, ProportionalFamily(kDefaultFamily), true);
  if (file.empty()) file = MatchFile(config, kDefaultFamily, true);
  if (file.empty()) file = MatchFile(config, kDefaultFamily, false);
  return file;
}

// Full-width characters that vertical text shows turned a quarter clockwise (dashes, long vowel
// mark, brackets) when the font has no vertical form of its own.
bool TurnedInVertical(uint32_t cp) {
  switch (cp) {
    case 0x30FC:
    case 0xFF0D:
    case 0xFF5E:
    case 0x301C:
    case 0x2015:
    case 0x2014:
    case 0x2010:
    case 0x2026:
    case 0x2025:
    case 0xFF1D:
    case 0xFF08:
    case 0xFF09:
    case 0xFF3B:
    case 0xFF3D:
    case 0xFF5B:
    case 0xFF5D:
    case 0x300C:
    case 0x300D:
    case 0x300E:
    case 0x300F:
    case 0x3010:
    case 0x3011:
    case 0x3008:
    case 0x3009:
    case 0x300A:
    case 0x300B:
    case 0x3014:
    case 0x3015:
    case 0xFF1A:
    case 0xFF1B:
    case 0xFF1C:
    case 0xFF1E: return true;
    default: return false;
  }
}

// The Unicode vertical presentation form of a character, or 0.
uint32_t VerticalForm(uint32_t cp) {
  switch (cp) {
    case 0x3001: return 0xFE11;
    case 0x3002: return 0xFE12;
    case 0xFF0C: return 0xFE10;
    case 0x2026: return 0xFE19;
    case 0x2025: return 0xFE30;
    case 0x2014: return 0xFE31;
    case 0xFF08: return 0xFE35;
    case 0xFF09: return 0xFE36;
    case 0xFF5B: return 0xFE37;
    case 0xFF5D: return 0xFE38;
    case 0x3014: return 0xFE39;
    case 0x3015: return 0xFE3A;
    case 0x3010: return 0xFE3B;
    case 0x3011: return 0xFE3C;
    case 0x300A: return 0xFE3D;
    case 0x300B: return 0xFE3E;
    case 0x3008: return 0xFE3F;
    case 0x3009: return 0xFE40;
    case 0x300C: return 0xFE41;
    case 0x300D: return 0xFE42;
    case 0x300E: return 0xFE43;
    case 0x300F: return 0xFE44;
    default: return 0;
  }
}

// Punctuation that sits in the top-right quarter of a vertical cell instead of bottom-left.
bool RaisedInVertical(uint32_t cp) { return cp == 0x3001 || cp == 0x3002 || cp == 0xFF0C || cp == 0xFF0E; }

class FreeTypeGlyphSource final : public GlyphSource {
 public:
  explicit FreeTypeGlyphSource(TextEncoding encoding) : encoding_(encoding) { ok_ = FT_Init_FreeType(&library_) == 0; }
  ~FreeTypeGlyphSource() override {
    for (auto& [name, face] : faces_) {
      if (face != nullptr) FT_Done_Face(face);
    }
    if (ok_) FT_Done_FreeType(library_);
    if (config_ != nullptr) FcConfigDestroy(config_);
  }

  void Render(const GlyphFont& font, uint8_t first, uint8_t second, const GreyImage& out) override {
    ++raster_count_;
    FT_Face face = Face(font.face, font.proportional);
    if (face == nullptr || font.cell_w <= 0 || font.cell_h <= 0) return;
    if (font.proportional) {
      Draw(face, {SjisToCodePoint(first, 0)}, 3 * font.cell_w, 3 * font.cell_h, font.bold, out, 0, 0);
      return;
    }
    std::vector<uint32_t> chars;
    bool double_byte = IsLeadByte(encoding_, first);
    if (double_byte) {
      chars.push_back(CharToCodePoint(encoding_, first, second));
    } else {
      chars.push_back(CharToCodePoint(encoding_, first, 0));
      if (second != 0) chars.push_back(CharToCodePoint(encoding_, second, 0));
    }
    const int w3 = 3 * font.cell_w, h3 = 3 * font.cell_h;
    if (!font.vertical) {
      Draw(face, chars, w3, h3, font.bold, out, 0, 0);
      return;
    }
    uint32_t cp = chars[0];
    if (double_byte) {
      uint32_t form = VerticalForm(cp);
      if (form != 0 && FT_Get_Char_Index(face, form) != 0) {
        Draw(face, {form}, w3, h3, font.bold, out, 0, 0);
        return;
      }
      if (!TurnedInVertical(cp)) {
        int dx = RaisedInVertical(cp) ? w3 * 3 / 5 : 0;
        int dy = RaisedInVertical(cp) ? -h3 * 3 / 5 : 0;
        Draw(face, chars, w3, h3, font.bold, out, dx, dy);
        return;
      }
    }
    // Turned a quarter clockwise: drawn lying along the cell's height, then rotated, so that
    // the text's top faces right as in the "@" faces.
    std::vector<uint8_t> lying(static_cast<size_t>(w3) * static_cast<size_t>(h3), 0);
    GreyImage tmp{h3, w3, lying.data()};
    Draw(face, chars, h3, w3, font.bold, tmp, 0, 0);
    for (int ty = 0; ty < tmp.height; ++ty) {
      const uint8_t* src = tmp.Row(ty);
      const int x = out.width - 1 - ty;
      if (x < 0 || x >= out.width) continue;
      for (int tx = 0; tx < tmp.width && tx < out.height; ++tx) out.Row(tx)[x] = src[tx];
    }
  }

  void Prepare(const GlyphFont& font) override { Face(font.face, font.proportional); }
  uint64_t RasterCount() const override { return raster_count_; }

  int Advance(const GlyphFont& font, uint8_t c) override {
    FT_Face face = Face(font.face, font.proportional);
    const int w3 = 3 * font.cell_w, h3 = 3 * font.cell_h;
    if (face == nullptr || font.cell_w <= 0 || font.cell_h <= 0 || !SetSize(face, w3, h3)) return w3 / 2;
    const uint32_t cp = SjisToCodePoint(c, 0);
    const FT_UInt index = cp == 0 ? 0 : FT_Get_Char_Index(face, cp);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) return w3 / 2;
    return static_cast<int>(face->glyph->advance.x >> 6);
  }

 private:
  FT_Face Face(const std::string& sjis_face, bool proportional = false) {
    const std::string key = proportional ? "P:" + sjis_face : sjis_face;
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    FT_Face face = nullptr;
    // A configuration of our own rather than fontconfig's process-wide one, so that it goes
    // with the engine.
    if (config_ == nullptr) config_ = FcInitLoadConfigAndFonts();
    std::string file =
        config_ != nullptr ? ResolveFontFile(config_, sjis_face, encoding_, proportional) : std::string();
    if (ok_ && !file.empty() && FT_New_Face(library_, file.c_str(), 0, &face) != 0) face = nullptr;
    faces_[key] = face;
    return face;
  }

  // Ascent plus descent of the face; 0 when the face gives none.
  static long LineHeight(FT_Face face, long& ascent) {
    ascent = face->ascender;
    long descent = -face->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
      ascent = os2->usWinAscent;
      descent = os2->usWinDescent;
    }
    return ascent + descent;
  }

  // The size Draw uses: the em as wide as `width`, ascent plus descent as tall as `height`.
  static bool SetSize(FT_Face face, int width, int height) {
    long ascent = 0;
    const long line = LineHeight(face, ascent);
    if (line <= 0) return false;
    const FT_F26Dot6 x_ppem = static_cast<FT_F26Dot6>(width) * 64;
    const FT_F26Dot6 y_ppem = static_cast<FT_F26Dot6>(height) * 64 * face->units_per_EM / line;
    return FT_Set_Char_Size(face, x_ppem, y_ppem, 72, 72) == 0;
  }

  // Draws the characters in a line from the left edge, full-width advance = `width`, ascent
  // plus descent = `height`, shifted by (dx, dy); ink is OR'ed into `out`.
  void Draw(FT_Face face, const std::vector<uint32_t>& chars, int width, int height, bool bold, const GreyImage& out,
            int dx, int dy) {
    long ascent = face->ascender, descent = -face->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
      ascent = os2->usWinAscent;
      descent = os2->usWinDescent;
    }
    if (ascent + descent <= 0) return;
    const long em = face->units_per_EM;
    const FT_F26Dot6 x_ppem = static_cast<FT_F26Dot6>(width) * 64;
    const FT_F26Dot6 y_ppem = static_cast<FT_F26Dot6>(height) * 64 * em / (ascent + descent);
    if (FT_Set_Char_Size(face, x_ppem, y_ppem, 72, 72) != 0) return;
    const int baseline = static_cast<int>(static_cast<long>(height) * ascent / (ascent + descent)) + dy;
    int pen_x = dx;
    for (uint32_t cp : chars) {
      FT_UInt index = cp == 0 ? 0 : FT_Get_Char_Index(face, cp);
      if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) {
        pen_x += width / 2;
        continue;
      }
      FT_GlyphSlot slot = face->glyph;
      if (bold && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Weight 700 on a face without a bold member: widened, not heightened, so the glyph
        // keeps its line.
        FT_Outline_EmboldenXY(&slot->outline, static_cast<FT_Pos>(y_ppem / 24), 0);
      }
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0)
        Blit(slot->bitmap, pen_x + slot->bitmap_left, baseline - slot->bitmap_top, out);
      pen_x += static_cast<int>(slot->advance.x >> 6);
    }
  }

  static void Blit(const FT_Bitmap& bm, int left, int top, const GreyImage& out) {
    for (unsigned r = 0; r < bm.rows; ++r) {
      const int y = top + static_cast<int>(r);
      if (y < 0 || y >= out.height) continue;
      const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
      uint8_t* dst = out.Row(y);
      for (unsigned c = 0; c < bm.width; ++c) {
        const int x = left + static_cast<int>(c);
        if (x < 0 || x >= out.width) continue;
        bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (src[c >> 3] >> (7 - (c & 7))) & 1 : src[c] >= 128;
        if (on) dst[x] = 255;
      }
    }
  }

  TextEncoding encoding_;
  FT_Library library_ = nullptr;
  FcConfig* config_ = nullptr;
  bool ok_ = false;
  std::map<std::string, FT_Face> faces_;
  uint64_t raster_count_ = 0;
};

}  // namespace

std::string MapFaceName(std::string_view sjis_face) {
  if (!sjis_face.empty() && sjis_face[0] == '@') sjis_face.remove_prefix(1);
  const std::string name = SjisToUtf8(sjis_face);
  const std::string lower = AsciiLower(name);
  // "ＭＳ Ｐゴシック" and the like map to the fixed-pitch faces too: glyphs are placed in
  // fixed cells anyway.
  if (Contains(name, "ゴシック") || Contains(name, "ｺﾞｼｯｸ") || Contains(lower, "gothic")) return "IPAGothic";
  if (Contains(name, "明朝") || Contains(lower, "mincho")) return "IPAMincho";
  return name;
}

std::string ProportionalFamily(const std::string& family) {
  if (family == "IPAGothic") return "IPAPGothic";
  if (family == "IPAMincho") return "IPAPMincho";
  return family;
}

std::string FontFileFor(std::string_view sjis_face) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return {};
  std::string file = ResolveFontFile(config, sjis_face, TextEncoding::kShiftJis);
  FcConfigDestroy(config);
  return file;
}

std::unique_ptr<GlyphSource> MakeFreeTypeGlyphSource(TextEncoding encoding) {
  return std::make_unique<FreeTypeGlyphSource>(encoding);
}

}  // namespace kv
