// The scene's compositor: the dirty area, Compose, presentation and the animation tick.
#pragma once

#include <span>

#include "graphics/scene.h"

namespace kv {

struct Engine;

// Initialisation cycle: standing-picture positions and base line from the screen size, the
// default trans mode, and the screen-size surfaces (black).
void InitSceneSurfaces(Engine& e);

// Widens the dirty area by an inclusive rectangle (clipped to the screen; nothing when outside).
void AddDirty(Engine& e, int64_t left, int64_t top, int64_t right, int64_t bottom);
void AddDirtyAll(Engine& e);
// The area a picture at (x, y) may change: one pixel wider and higher than its cell.
Rect PictureRect(const SpriteImage& image, int32_t x, int32_t y);
void AddSpriteDirty(Engine& e, const SpriteSlot& slot);

// Redraws the scene into the scene buffer within `area` (inclusive; null: the whole screen).
void Compose(Engine& e, const Rect* area);
// Copies the areas of the scene buffer into the display buffer and shows them (the instant transition).
void ShowAreas(Engine& e, std::span<const Rect> areas);
inline void ShowArea(Engine& e, const Rect& area) { ShowAreas(e, std::span<const Rect>(&area, 1)); }
// Shows areas of the display buffer as they are (text and cursors drawn straight into it).
void PresentDisplayAreas(Engine& e, std::span<const Rect> areas);
inline void PresentDisplayArea(Engine& e, const Rect& area) { PresentDisplayAreas(e, std::span<const Rect>(&area, 1)); }
// Shows what was held back while skipping (see HeldPresents): the engine stops at a page or
// lets time pass.
void PresentHeld(Engine& e);
// Forgets the dirty area (a transition that presented it).
void ClearDirty(Engine& e);
// Composes the dirty area and shows it at once (the instant transition, part by part); the dirty area is
// empty afterwards. Effect 0 leaves the change for the next presentation. Other transitions go
// through PlayEffect (graphics/effects.h).
void PresentDirty(Engine& e, int effect);

// Advances sprite and standing-picture animations; recomposes and shows what changed.
void AnimationTick(Engine& e);

// Where the text window joins the picture commands and the compositor: hiding it before a
// picture change, and drawing it (background, then the text layer) into the scene buffer.
void HideTextWindowForPictures(Engine& e, bool standing_picture_command);
void ComposeTextWindow(Engine& e, const Rect& clip);

}  // namespace kv
