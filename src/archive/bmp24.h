// 24-bit BMP files as the archive tool meets them: the pictures it may store as SPB, and the
// pictures it writes back when it extracts an SPB entry.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "archive/spb.h"

namespace kv {

// The pixel rows of an uncompressed, bottom-up 24-bit BMP file.
struct Bmp24View {
  int width = 0;
  int height = 0;
  int stride = 0;
  const uint8_t* bits = nullptr;  // the bottom row
};

// The rows of `file` when it is a BMP of that kind with 1-65535 pixels each way (the sizes
// SPB can hold) and all its rows present; nullopt otherwise.
std::optional<Bmp24View> ParseBmp24(std::span<const uint8_t> file);

// A BMP file (14-byte file header, 40-byte info header, the rows) of a decoded picture.
std::vector<uint8_t> WriteBmp24(const Dib24Picture& picture);

}  // namespace kv
