// Synthetic glyph sources: characters drawn by a rule instead of a font, for exact pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "graphics/font_source.h"

namespace kv::testing {

// Draws whatever the rule says at each pixel of the (3x) glyph image and counts the calls.
class PatternSource final : public GlyphSource {
 public:
  using Fn = std::function<uint8_t(int x, int y, uint8_t first)>;
  explicit PatternSource(Fn fn) : fn_(std::move(fn)) {}
  void Render(const GlyphFont& font, uint8_t first, uint8_t, const GreyImage& out) override {
    ++count_;
    last_font = font;
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) out.Row(y)[x] = fn_(x, y, first);
    }
  }
  uint64_t RasterCount() const override { return count_; }
  GlyphFont last_font;

 private:
  Fn fn_;
  uint64_t count_ = 0;
};

// Every glyph a full square of ink.
inline std::unique_ptr<PatternSource> SolidSource() {
  return std::make_unique<PatternSource>([](int, int, uint8_t) -> uint8_t { return 255; });
}

}  // namespace kv::testing
