// Extended sprites (`lsp2` and its family): where one lands on the screen and how it is drawn.
#pragma once

#include "graphics/scene.h"

namespace kv {

struct Engine;

// The screen area (inclusive) a sprite may cover; Empty() when it shows nothing.
Rect ExtendedSpriteRect(const ExtendedSprite& sprite);

// Draws the sprite's first cell into `dst`, within `clip` (inclusive), nearest sample: each
// screen pixel whose centre falls on the transformed picture takes the picture pixel under it.
void DrawExtendedSprite(const ExtendedSprite& sprite, SpriteImage& dst, const Rect& clip);

// Every visible extended sprite, from the highest slot to slot 0 (a lower slot is in front).
void DrawExtendedSprites(Engine& e, const Rect& clip);

// Marks the sprite's area as changed (nothing for a free or hidden one).
void AddExtendedSpriteDirty(Engine& e, const ExtendedSprite& sprite);

}  // namespace kv
