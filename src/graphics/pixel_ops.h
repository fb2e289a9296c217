// The engine's pixel loops over 24-bit bottom-up pictures. Every blend goes through MulTable
// (a x b / 255, rounded down), so results are exact integers; the fast paths compute the same
// division without the table and are checked against it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/picture.h"
#include "graphics/scene.h"

namespace kv {

struct MulTable {
  uint8_t v[256][256];
  static const MulTable& Get();
};

// a * b / 255 rounded down, through the table.
inline uint8_t Mul(int a, int b) { return MulTable::Get().v[a][b]; }

// out[i] = a[i] * b[i] / 255 for n bytes, by the same vector code DrawSprite blends with.
void MulBytes(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n);

// Draws the source's current cell with its top-left corner at (x, y), within `clip` (inclusive;
// null: the whole destination). A cell at or past the cell count is stored back as the last.
void DrawSprite(SpriteImage& src, SpriteImage& dst, const Rect* clip, int x, int y);

// Scaled (percent) and rotated (degrees) drawing around (cx, cy), nearest sample.
void DrawRotated(SpriteImage& src, SpriteImage& dst, int cx, int cy, int scale_x, int scale_y, int angle);

// Drawing through the 2x2 matrix (a b / c d, thousandths) around (cx, cy).
void DrawMatrix(SpriteImage& src, SpriteImage& dst, int cx, int cy, int a, int b, int c, int d);

// Fills left <= x < right, top <= y < bottom with 0xRRGGBB (clipped); the name is emptied.
void FillImageRect(SpriteImage& image, int left, int top, int right, int bottom, int32_t colour);

// Recolours the key-coloured pixels of the first cell with a vertical gradient from (r1, g1,
// b1) at the first line holding the key to (r2, g2, b2) at the last, and sets the mask bytes
// of those pixels (CellWidth to the right) to `mask_value`.
void GradationRecolour(SpriteImage& image, int r1, int g1, int b1, int r2, int g2, int b2, int key_r, int key_g,
                       int key_b, int mask_value);

}  // namespace kv
