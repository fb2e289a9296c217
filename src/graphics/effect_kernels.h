// The pixel work of one frame of the blended and mosaic transitions, on screen-size 24-bit
// pictures. Rectangles are inclusive and already inside the pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/picture.h"
#include "graphics/scene.h"

namespace kv::fx {

// Cross-fade: every byte of `r` whose index has parity `parity` becomes new x w + old x
// (255 - w). Indexes count from the start of each line of the rectangle; for the whole screen
// that is the same as counting from the start of the buffer, since lines are a multiple of 4
// bytes long.
void CrossFadeFrame(const SpriteImage& next, const SpriteImage& old, SpriteImage& out, const Rect& r, int w,
                    int parity);

// Tiles `mask` (its current cell, opaque) over `work` from the top-left corner; a mask without
// a bitmap or without area leaves `work` black.
void TileMask(SpriteImage& mask, SpriteImage& work);

// Hard mask wipe: pixels of `r` whose mask (blue byte of `mask`) is <= threshold take the new
// colour into `display`, and their mask byte becomes 255.
void HardMaskFrame(const SpriteImage& next, SpriteImage& display, SpriteImage& mask, const Rect& r, int threshold);

// Soft mask wipe: for pixels not yet finished, d = threshold - mask; above 254 the pixel is new
// and finished, above 0 it is new x d + old x (255 - d).
void SoftMaskFrame(const SpriteImage& next, const SpriteImage& old, SpriteImage& display, const SpriteImage& mask,
                   std::vector<uint8_t>& finished, const Rect& r, int threshold);

// Mosaic: blocks of `block` pixels counted from the bottom-left corner, each filled in `out`
// with the colour of its bottom-left pixel in `src`.
void MosaicFrame(const SpriteImage& src, SpriteImage& out, int block);

}  // namespace kv::fx
