// The picture string a script writes: optional filter block "<...>", optional tag block
// ":x...;" (transparency, cells, mask, string picture) and the file name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

enum class SpecError {
  kNone,
  kTag,           // タグエラー / タグの指定がおかしいです。
  kBadColour,     // the colour reader's own message
  kStringColour,  // a ":s" picture without a colour
};

struct ImageSpec {
  bool layer = false;  // "*...": an empty picture standing for a plug-in layer

  bool brightness_set = false;
  int32_t brightness = 0;
  bool rgb_set = false;
  int32_t red = 0, green = 0, blue = 0;

  bool trans_set = false;  // a transparency letter was given
  int32_t trans_mode = 0;
  int32_t key_red = 0, key_green = 0, key_blue = 0, key_index = 0;

  bool mask = false;
  std::string mask_file;

  bool cells_set = false;
  int32_t cell_count = 1;
  int32_t cell_delay = 0;  // -1: cell_delays holds one delay per cell
  std::vector<int32_t> cell_delays;
  int32_t loop_mode = 0;

  // ":s" string pictures (rendered by the text renderer).
  bool string_picture = false;
  bool string_size_set = false;
  int32_t char_width = 0, char_height = 0, spacing = 0, style = 0;
  std::vector<int32_t> colours;  // 0xRRGGBB, at most 11
  bool text_from_variable = false;
  int32_t text_variable = 0;
  std::string text;

  std::string file;
};

// Parses a picture string. On an error `out` holds what was read before it.
SpecError ParseImageSpec(std::string_view image_text, ImageSpec& out);

// The name the jpegmode retry tries: after the last ".", b->j, m->p, p->g ("bmp" -> "jpg").
std::string JpegModeName(std::string_view image_text);

}  // namespace kv
