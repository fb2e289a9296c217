// BMP files of the engine's pictures: the screenshot files and `savescreenshot`.
#pragma once

#include <string>

#include "graphics/picture.h"

namespace kv {

// A BMP file (14-byte file header, 40-byte info header, palette for 8-bit pictures, the
// bottom-up rows as held). Empty when the picture has no bitmap.
std::string EncodeBmp(const DibBitmap& bitmap);

}  // namespace kv
