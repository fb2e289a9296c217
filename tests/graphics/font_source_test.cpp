// The FreeType glyph source with the installed IPA fonts: face names, font files, and the
// coverage of real characters through the rasteriser.
#include "graphics/font_source.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/glyphs.h"
#include "support/engine_fixture.h"

namespace kv::testing {
namespace {

// Each face name goes through Sjis before MapFaceName, so the mapping sees Shift JIS bytes. The
// full-width, proportional, '@'-prefixed and lower-case spellings all reach the same family, and a
// face with no mapping comes back unchanged.
TEST(FontFaces, WindowsJapaneseFacesMapToTheIpaFacesOfTheSameKind) {
  struct Case {
    const char* face;
    const char* family;
  };
  const Case cases[] = {{"ＭＳ ゴシック", "IPAGothic"},   {"ＭＳ 明朝", "IPAMincho"},
                        {"ＭＳ Ｐゴシック", "IPAGothic"}, {"ＭＳ Ｐ明朝", "IPAMincho"},
                        {"@ＭＳ ゴシック", "IPAGothic"},  {"ms gothic", "IPAGothic"},
                        {"DejaVu Sans", "DejaVu Sans"}};
  for (const Case& c : cases) EXPECT_EQ(MapFaceName(Sjis(c.face)), c.family) << c.face;

  const std::string gothic = FontFileFor(Sjis("ＭＳ ゴシック"));
  const std::string mincho = FontFileFor(Sjis("ＭＳ 明朝"));
  // Only a fragment of each path is checked, so a file name holding either fragment passes.
  EXPECT_TRUE(gothic.find("ipag") != std::string::npos || gothic.find("gothic") != std::string::npos) << gothic;
  EXPECT_TRUE(mincho.find("ipam") != std::string::npos || mincho.find("mincho") != std::string::npos) << mincho;
  // A face with no mapping falls back to the same file as the gothic face.
  EXPECT_EQ(FontFileFor("No Such Face At All"), FontFileFor(Sjis("ＭＳ ゴシック")));
}

// The coverage of one character drawn by the real font, white on black at (0, 0).
struct InkBox {
  // The bounds start past any cell edge, so the first inked pixel sets all four. If nothing is
  // inked, right stays below left.
  int ink = 0, full = 0, left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
};
// Builds a fresh cache for each call and prepares the font before asking for coverage. It then
// scans the w x h cell, counting inked (nonzero) and full (255) pixels and widening the ink's
// bounding box.
InkBox RealGlyph(bool bold, bool vertical, uint8_t first, uint8_t second, int w = 26, int h = 26) {
  GlyphCache cache;
  const GlyphFont font{Sjis("ＭＳ ゴシック"), w, h, bold, vertical};
  PrepareGlyphFont(cache, font);
  const CoverageCell* cell = GlyphCoverage(cache, font, bold, first, second);
  InkBox box;
  // A missing cell records a failure and returns the empty box, whose zero ink fails the callers'
  // checks.
  if (cell == nullptr) {
    ADD_FAILURE() << "no coverage cell";
    return box;
  }
  EXPECT_EQ(cell->width, w);
  EXPECT_EQ(cell->height, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Coverage is row-major with rows w long; the size_t casts keep the index arithmetic out of
      // int.
      const int l = cell->l[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
      if (l == 0) continue;
      ++box.ink;
      box.full += l == 255;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

TEST(FreeTypeGlyphs, HiraganaAHasPlausibleCoverageInItsCell) {
  const InkBox a = RealGlyph(false, false, 0x82, 0xA0);  // "あ"
  // The cell has 26 x 26 = 676 pixels, so the ink must lie strictly between 84 and 507.
  EXPECT_GT(a.ink, 26 * 26 / 8);
  EXPECT_LT(a.ink, 26 * 26 * 3 / 4);
  EXPECT_GT(a.full, 10);                // solid strokes inside
  EXPECT_GT(a.right - a.left, 26 / 2);  // spans most of the cell
  EXPECT_GT(a.bottom - a.top, 26 / 2);
  EXPECT_GE(a.left, 0);
  const InkBox bold = RealGlyph(true, false, 0x82, 0xA0);
  EXPECT_GT(bold.ink, a.ink);
}

TEST(FreeTypeGlyphs, TwoHalfWidthCharactersShareOneCellAndVerticalTextTurnsTheLongVowelMark) {
  const InkBox left = RealGlyph(false, false, 'I', ' ');
  EXPECT_GT(left.ink, 0);
  // The cell is 26 wide, so 13 is its middle. 'I' with a space must stay left of it, while a
  // second 'I' must reach past it.
  EXPECT_LT(left.right, 13);  // the first half of the cell
  const InkBox pair = RealGlyph(false, false, 'I', 'I');
  EXPECT_GT(pair.right, 13);
  const InkBox kana = RealGlyph(false, false, 0xB1, 0xB2);  // half-width katakana "ｱｲ"
  EXPECT_GT(kana.ink, 0);
  EXPECT_GT(kana.right, 13);

  const InkBox across = RealGlyph(false, false, 0x81, 0x5B);  // "ー"
  const InkBox down = RealGlyph(false, true, 0x81, 0x5B);
  // The long vowel mark is wider than high across, and higher than wide when the vertical flag is
  // set.
  EXPECT_GT(across.right - across.left, across.bottom - across.top);
  EXPECT_GT(down.bottom - down.top, down.right - down.left);
}

}  // namespace
}  // namespace kv::testing
