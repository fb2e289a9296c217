// Drawing into the display buffer outside the compositor, shared by the draw commands and the
// functions plug-ins call. Nothing here marks the dirty area: the next presentation of the scene
// overwrites what was drawn.
#pragma once

#include <cstdint>

#include "graphics/picture.h"

namespace kv {

struct Engine;

// Copies the background picture into `dst` at (0, 0) (the overlapping part).
void DrawBackgroundInto(Engine& e, SpriteImage& dst);
// The background made an opaque one-cell picture, scaled (percent) and rotated (degrees) about
// (cx, cy) into the display buffer.
void DrawBackgroundRotated(Engine& e, int32_t cx, int32_t cy, int32_t scale_x, int32_t scale_y, int32_t angle);
// Sprite n's cell (clamped to 0 ... cell count) and opacity (clamped to 0-255) are stored in the
// sprite; it is drawn into the display buffer at (x, y). A sprite number outside the table is a
// script error.
void DrawSpriteDirect(Engine& e, int32_t n, int32_t cell, int32_t opacity, int32_t x, int32_t y);
// As above, scaled and rotated about (cx, cy); the opacity holds for this drawing only.
void DrawSpriteRotatedDirect(Engine& e, int32_t n, int32_t cell, int32_t opacity, int32_t cx, int32_t cy,
                             int32_t scale_x, int32_t scale_y, int32_t angle);
// Shows the whole the display buffer in the window now.
void ShowDisplayBuffer(Engine& e);
// Stretches (sx, sy, sw, sh) of the display buffer onto (dx, dy, dw, dh) of the window, nearest
// pixel; negative sizes mirror. Parts outside the screen or the buffer are left alone.
void BltToWindow(Engine& e, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy, int32_t sw,
                 int32_t sh);
// The sprite image of slot n, or a script error naming the number.
SpriteImage& SpriteImageOf(Engine& e, int32_t n);

}  // namespace kv
