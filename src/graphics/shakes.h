// Screen shakes and the white-out zoom, played on what the window shows.
#pragma once

#include <cstdint>
#include <string_view>

namespace kv {

struct Engine;

// `quake`: duration / 100 frames of 100 ms, each at a random offset of up to 3 x amplitude.
void Quake(Engine& e, int32_t amplitude, int32_t duration_ms);
// `quakex` / `quakey`: damped shakes of `passes` passes of 16 frames each.
void QuakeX(Engine& e, int32_t passes, int32_t duration_ms);
void QuakeY(Engine& e, int32_t passes, int32_t duration_ms);
// `flushout` and `yugami`: a brightening zoom into the centre that ends in white.
void FlushOut(Engine& e, int32_t duration_ms, std::string_view command);

}  // namespace kv
