// LoadImage: fills a picture from an picture string (tags, filters, masks, the file from
// the game folder or the archives, the jpegmode retry). Failures are script errors or leave
// the picture without a bitmap, which callers test.
#pragma once

#include <string_view>

#include "graphics/image_spec.h"
#include "graphics/picture.h"

namespace kv {

struct Engine;

// The longest name a picture keeps (the rest of a longer picture string is dropped).
constexpr size_t kMaxPictureName = 511;

void LoadImage(Engine& e, SpriteImage& image, std::string_view image_text);

// Renders a ":s" picture (string_pictures.cpp): one cell per colour, the size from the tag or
// from the string-sprite or text window font.
void RenderStringPicture(Engine& e, SpriteImage& image, const ImageSpec& image_text);

}  // namespace kv
