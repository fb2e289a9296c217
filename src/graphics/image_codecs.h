// Decoders of the picture files games ship: BMP (every depth and compression games use), JPEG
// and PNG. They work on bytes in memory and never trust a header: sizes are checked against
// the data and against the picture limits before anything is allocated. A false result leaves
// `out` without a bitmap.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "graphics/picture.h"

namespace kv {

struct DecodedPicture {
  DibBitmap bitmap;            // 24-bit, or 8-bit with a 256-entry palette
  std::vector<uint8_t> alpha;  // PNG only: one opacity byte per pixel, rows bottom-up; empty when opaque
};

// BMP: 1/4/8-bit palettes (1 and 4 bits widened to 8), RLE8 and RLE4, 16/24/32-bit (with or
// without bit fields, widened to 24), bottom-up and top-down, info headers of any version and
// the old 12-byte core header.
bool DecodeBmp(std::string_view data, DecodedPicture& out);

// JPEG through libjpeg-turbo: greyscale, YCbCr and CMYK/YCCK files; a truncated stream fails.
bool DecodeJpeg(std::string_view data, DecodedPicture& out);

// PNG through libpng, as 24-bit colour and, when the file has transparency, its alpha plane.
bool DecodePng(std::string_view data, DecodedPicture& out);

// GIF through giflib: the first image on its logical screen (the rest black), as 24-bit colour.
bool DecodeGif(std::string_view data, DecodedPicture& out);

}  // namespace kv
