// Transitions: PlayEffect carries the changed part of the scene buffer into the window, frame by
// frame, and finally into the display buffer.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/scene.h"

namespace kv {

struct Engine;

// Plays a transition of `type` over `area` (inclusive; null: the whole screen) and empties
// the dirty area. `number` is the effect number the script named, for the transcript. `mask` is the
// mask picture of types 15 and 18, or the library string of type 99. `observe`: record an
// `effect` event.
void PlayEffect(Engine& e, int32_t type, int32_t duration_ms, std::string_view mask, const Rect* area, int32_t number,
                bool observe = true);

// The effect part of a scene command: a number, optionally "," duration and "," mask. Composes
// the dirty area and plays the effect; 0 leaves the change for a later presentation.
void PlayEffectParam(Engine& e);

// The text window's show and hide transition (`windoweffect`) over `area`. `keep_pending`:
// changes elsewhere that wait for a presentation keep waiting instead of being forgotten.
void PlayWindowEffect(Engine& e, const Rect& area, bool keep_pending = false);

// The effect table back to its start (every number undefined but 0 and 1).
void ResetEffectTable(Engine& e);

// Clamps a script's duration to what a transition may take: negative is 0, and no effect lasts
// longer than kMaxEffectMs.
constexpr int32_t kMaxEffectMs = 300000;
int32_t ClampDuration(int64_t duration_ms);

}  // namespace kv
