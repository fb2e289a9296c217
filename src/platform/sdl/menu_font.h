// The menu's font: IPA P Gothic (or whatever fontconfig offers for Japanese) through FreeType,
// rendered as coverage masks that the SDL side tints. Without any font the menu still works,
// with its texts measured as blanks of a fixed width and not drawn.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kv {

struct TextMask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;  // width * height, rows top-down, 0 ... 255
};

class MenuFont {
 public:
  explicit MenuFont(int pixel_size);
  ~MenuFont();
  MenuFont(const MenuFont&) = delete;
  MenuFont& operator=(const MenuFont&) = delete;

  bool loaded() const { return face_ != nullptr; }
  int line_height() const { return line_height_; }
  // Advance width of a UTF-8 text.
  int Measure(std::string_view utf8) const;
  // The text drawn on a line_height() tall mask.
  TextMask Render(std::string_view utf8) const;
  // Horizontal pixel offset of byte `offset` of the text (where an access letter starts).
  int OffsetOf(std::string_view utf8, size_t offset) const { return Measure(utf8.substr(0, offset)); }

 private:
  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
  int pixel_size_ = 12;
  int line_height_ = 14;
  int ascent_ = 11;
};

}  // namespace kv
