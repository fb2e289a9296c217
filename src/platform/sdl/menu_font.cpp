// FreeType glyphs for the menu; the font file is found through fontconfig.
#include "platform/sdl/menu_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>

namespace kv {

namespace {

// Decodes one UTF-8 sequence at `i`; malformed bytes come out as U+FFFD, one byte each.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
  // Bytes below 0x80 are ASCII and stand for themselves; everything else starts a multi-byte
  // sequence or is malformed.
  const auto b = static_cast<uint8_t>(s[i++]);
  if (b < 0x80) return b;
  // The lead byte's range gives the number of continuation bytes: 0xF0 and up takes three, 0xE0
  // two, 0xC0 one, and a stray continuation byte (0x80 to 0xBF) gets -1.
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  // A sequence cut off by the end of the text consumes only its lead byte.
  if (extra < 0 || i + static_cast<size_t>(extra) > s.size()) return 0xFFFD;
  // Keeps only the lead byte's payload bits, e.g. 0xE3 with two extra bytes is masked with 0x3F >>
  // 2 = 0x0F, leaving 3.
  uint32_t cp = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    const auto c = static_cast<uint8_t>(s[i]);
    // The byte that breaks the sequence is not consumed, so the next call decodes it afresh.
    if ((c & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (c & 0x3F);
    ++i;
  }
  return cp;
}

std::string FindJapaneseFont() {
  // A configuration of its own, as the glyph source has: the process-wide one is not ours to
  // tear down.
  FcConfig* config = FcInitLoadConfigAndFonts();
  // An empty path makes the constructor fall back to fixed-width blanks.
  if (config == nullptr) return {};
  std::string path;
  // Proportional first, as a Windows menu's font is; then any Japanese face.
  for (const char* name : {"IPAPGothic:lang=ja", "IPAGothic:lang=ja", ":lang=ja"}) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    if (pattern == nullptr) continue;
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcFontMatch returns the closest font even when it has no Japanese, so the language set is
    // checked before the file is taken.
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) continue;
    FcChar8* file = nullptr;
    FcBool has_ja = FcFalse;
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch) {
      has_ja = FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
    }
    if (has_ja && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      // The string belongs to `match`, so it is copied before `match` is destroyed.
      path = reinterpret_cast<const char*>(file);
    }
    FcPatternDestroy(match);
    if (!path.empty()) break;
  }
  FcConfigDestroy(config);
  return path;
}

}  // namespace

MenuFont::MenuFont(int pixel_size) : pixel_size_(pixel_size) {
  // Fallback metrics for when no face loads: a size of 12 gives a line height of 14 and an ascent
  // of 11.
  line_height_ = pixel_size + 2;
  ascent_ = pixel_size - pixel_size / 8;
  const std::string path = FindJapaneseFont();
  FT_Library lib = nullptr;
  if (path.empty() || FT_Init_FreeType(&lib) != 0) return;
  // Stored before the face is opened, so the destructor frees the library even when the face
  // fails.
  library_ = lib;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) return;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    FT_Done_Face(face);
    return;
  }
  face_ = face;
  // FreeType size metrics are 26.6 fixed point, so shifting by 6 gives whole pixels.
  ascent_ = static_cast<int>(face->size->metrics.ascender >> 6);
  line_height_ = std::max(static_cast<int>(face->size->metrics.height >> 6), pixel_size);
}

MenuFont::~MenuFont() {
  if (face_ != nullptr) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

int MenuFont::Measure(std::string_view utf8) const {
  int width = 0;
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t cp = NextCodePoint(utf8, i);
    if (face_ == nullptr) {
      // Without a face, ASCII counts as half the pixel size and anything else as the full size: at
      // 12 px "OK" measures 12.
      width += cp < 0x80 ? pixel_size_ / 2 : pixel_size_;
      continue;
    }
    auto face = static_cast<FT_Face>(face_);
    // A character the face cannot load adds no width.
    if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) == 0) width += static_cast<int>(face->glyph->advance.x >> 6);
  }
  return width;
}

TextMask MenuFont::Render(std::string_view utf8) const {
  TextMask mask;
  // At least one pixel wide, so an empty text still gets a non-empty mask.
  mask.width = std::max(Measure(utf8), 1);
  mask.height = line_height_;
  mask.coverage.assign(static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height), 0);
  if (face_ == nullptr) return mask;
  auto face = static_cast<FT_Face>(face_);
  int pen = 0;
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t cp = NextCodePoint(utf8, i);
    if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row) {
      // Places the glyph on the baseline: with ascent 11 and bitmap_top 9 its first row lands on
      // mask row 2; rows outside the mask are dropped.
      const int y = ascent_ - g->bitmap_top + static_cast<int>(row);
      if (y < 0 || y >= mask.height) continue;
      for (unsigned col = 0; col < bm.width; ++col) {
        const int x = pen + g->bitmap_left + static_cast<int>(col);
        if (x < 0 || x >= mask.width) continue;
        uint8_t& dst = mask.coverage[static_cast<size_t>(y) * static_cast<size_t>(mask.width) + static_cast<size_t>(x)];
        // Taking the maximum keeps overlapping glyphs from erasing each other's coverage.
        dst = std::max(dst, bm.buffer[static_cast<size_t>(row) * static_cast<size_t>(std::abs(bm.pitch)) + col]);
      }
    }
    pen += static_cast<int>(g->advance.x >> 6);
  }
  return mask;
}

}  // namespace kv
