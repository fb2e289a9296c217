// Text made into pictures: the ":s" image tag (a string in one or more colours, one cell per
// colour) and the string sprites of `strsp` and `logsp`, laid out like a page of the text window.
// Both are alpha pictures: each cell is the coloured text on black followed by its mask.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "graphics/picture.h"

namespace kv {

struct Engine;

// The sized ":s" form: characters cw x ch, advancing by `advance`; style 0 anti-aliased,
// 1 plain, 2 outlined.
void RenderTagString(Engine& e, SpriteImage& picture, const std::vector<int32_t>& colours, std::string_view text,
                     int32_t cw, int32_t ch, int32_t advance, int32_t style);
// The ":s" form without a size: the string-sprite font of `spfont`, or the text window's.
void RenderTagStringDefault(Engine& e, SpriteImage& picture, const std::vector<int32_t>& colours,
                            std::string_view text);

// Lays `text` out like a page of the text window (its settings as they are now) into
// `picture`, one cell per colour (none: one white cell).
void RenderTextPicture(Engine& e, SpriteImage& picture, std::string_view text, const std::vector<int32_t>& colours);

}  // namespace kv
