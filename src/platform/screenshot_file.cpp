// Screenshot files: the folder, the name, and the frame turned the right way up for the writer.
#include "platform/screenshot_file.h"

#include <cstdio>

#include "platform/frame_writer.h"

namespace kv {

// A variable that is set but holds no characters is treated like an unset one; an empty path means
// the folder is not known.
std::filesystem::path PicturesFolder(const char* xdg_pictures_dir, const char* home) {
  if (xdg_pictures_dir != nullptr && *xdg_pictures_dir != 0) return xdg_pictures_dir;
  if (home != nullptr && *home != 0) return std::filesystem::path(home) / "Pictures";
  return {};
}

std::string ScreenshotName(const std::string& game_utf8, const LocalDateTime& when) {
  std::string name;
  for (const char c : game_utf8) {
    const bool bad = c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
                     c == '|' || (static_cast<unsigned char>(c) < 0x20);
    name.push_back(bad ? '_' : c);
  }
  // A name made only of spaces, dots and underscores (for instance "..", or a name whose every
  // character was replaced) falls back to "kestrovan", as an empty name does.
  if (name.find_first_not_of(" ._") == std::string::npos) name = "kestrovan";
  char stamp[32];
  // The stamp is 24 characters plus the terminator, so 32 bytes hold it for four-digit years and
  // two-digit fields.
  std::snprintf(stamp, sizeof stamp, " %04d-%02d-%02d %02d-%02d-%02d.png", when.year, when.month, when.day, when.hour,
                when.minute, when.second);
  return name + stamp;
}

bool WriteTopDownBgrPng(const std::filesystem::path& path, const std::vector<uint8_t>& pixels, int width, int height,
                        std::string* error) {
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * 3 * static_cast<size_t>(height)) {
    if (error != nullptr) *error = "no picture to save";
    return false;
  }
  const size_t row = static_cast<size_t>(width) * 3;
  // Each stored row is padded to a multiple of four bytes: width 5 gives 15 bytes of pixels and a
  // stride of 16, the extra byte left zero.
  const size_t stride = (row + 3) & ~size_t{3};
  std::vector<uint8_t> bottom_up(stride * static_cast<size_t>(height), 0);
  // Input row y lands at stored row height-1-y, so the first input row becomes the last stored
  // row.
  for (int y = 0; y < height; ++y) {
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)), row,
                bottom_up.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<size_t>(height - 1 - y)));
  }
  // The stride handed on is the padded row length, not width * 3.
  return WriteFrameFile(path.string(), {bottom_up.data(), width, height, static_cast<int>(stride), {}}, error);
}

}  // namespace kv
