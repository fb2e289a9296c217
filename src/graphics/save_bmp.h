// SaveBmp: the BMP writer of the picture tools and the screenshot commands.
#pragma once

#include <string>
#include <string_view>

#include "graphics/picture.h"

namespace kv {

struct Engine;

// The bytes of a BMP file holding `bitmap` as it is in memory: the 14-byte file header, the
// 40-byte info header, the palette of an 8-bit picture (256 entries), then the rows bottom-up.
// Empty when the bitmap has none.
std::string EncodeBmp(const DibBitmap& bitmap);

// Writes `bitmap` as the BMP file `name` into the writable folder, replacing any file of that
// name at once (never half written). False when there is no bitmap, the name leaves the game's
// folders, or the file could not be written.
bool SaveBmp(Engine& e, const DibBitmap& bitmap, std::string_view name);

}  // namespace kv
