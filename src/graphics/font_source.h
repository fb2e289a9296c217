// Where glyph shapes come from: a source draws one character white on black at three times its
// cell size; the renderer reduces that to coverage and blends it. The FreeType source finds
// fonts by name through fontconfig; tests substitute a synthetic source.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/compat.h"

namespace kv {

// The font a glyph is drawn with. `face` is the script's name (Shift_JIS) without the "@" of
// vertical text; `vertical` stands for that "@".
struct GlyphFont {
  std::string face;
  int cell_w = 0;  // the cell in screen pixels; the source draws at three times this
  int cell_h = 0;
  bool bold = false;
  bool vertical = false;
  // Single-byte text laid out by its own advances: the family's proportional member, one
  // character drawn from the cell's left edge.
  bool proportional = false;
  bool operator==(const GlyphFont&) const = default;
};

// A grey image, one byte per pixel, top-down rows (0 = black, 255 = white).
struct GreyImage {
  int width = 0;
  int height = 0;
  uint8_t* pixels = nullptr;  // width * height bytes
  uint8_t* Row(int y) const { return pixels + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // Draws one cell's character into `out` (3 * cell_w by 3 * cell_h, already black): a
  // double-byte character when `first` is a lead byte, else the single-byte characters `first`
  // and `second` side by side (`second` 0: none).
  virtual void Render(const GlyphFont& font, uint8_t first, uint8_t second, const GreyImage& out) = 0;
  // Gets the face ready (found and opened) ahead of the first character of a line.
  virtual void Prepare(const GlyphFont&) {}
  // The advance of the single-byte character `c` in the pixels of the 3x image (a source
  // without proportional metrics gives half a cell).
  virtual int Advance(const GlyphFont& font, uint8_t /*c*/) { return 3 * font.cell_w / 2; }
  // How many characters have been rasterised so far (the glyph cache must keep this low).
  virtual uint64_t RasterCount() const = 0;
};

// Which installed family a script's face name stands for: the Japanese gothic and mincho faces
// of Windows map to the IPA faces of the same kind; any other name is returned as it is, for
// fontconfig to match. `sjis_face` may carry the "@" of vertical text.
std::string MapFaceName(std::string_view sjis_face);
// The proportional member of a mapped family (IPAGothic -> IPAPGothic); other names as they are.
std::string ProportionalFamily(const std::string& family);

// The FreeType renderer over fontconfig, for text in `encoding` (GBK text is drawn with a
// Chinese face). Faces are opened on first use and kept.
std::unique_ptr<GlyphSource> MakeFreeTypeGlyphSource(TextEncoding encoding = TextEncoding::kShiftJis);

// The font file fontconfig resolves a face name to (IPA Gothic when nothing answers to the
// name); empty when no font is installed at all.
std::string FontFileFor(std::string_view sjis_face);

}  // namespace kv
