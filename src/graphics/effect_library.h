// Type 99: effect libraries. Five well-known Windows effect libraries are built in; any other
// name is a shared library of the game folder with an `Effect` entry
// (include/kestrovan/effect_library.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/scene.h"

namespace kv {

struct Engine;

struct LibraryEffectRequest {
  Rect area;                // inclusive; clamped into the screen here
  int32_t duration_ms = 0;  // already clamped
  std::string_view spec;    // "library" or "library/parameters"
  int32_t number = 0;       // the effect number, for the transcript
  int32_t given_duration = 0;
};

// Plays a library effect and shows the new picture in the rectangle; a library that is neither
// built in nor found shows the change at once (the cache has warned about it).
void PlayLibraryEffect(Engine& e, const LibraryEffectRequest& request);

// The built-in effect a library name stands for ("Effects\\Whirl.DLL" -> "whirl"), or "".
std::string BuiltInLibraryEffect(std::string_view library);

}  // namespace kv
