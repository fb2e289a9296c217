// State of transition effects, shakes and effect libraries.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "graphics/picture.h"
#include "platform/platform.h"

namespace kv {

struct Engine;
class SaveIo;

constexpr int kEffectCount = 256;
constexpr int32_t kEffectUndefined = -1;
constexpr uint32_t kDefaultEffectBlankMs = 30;

// One numbered effect as `effect` defined it.
struct EffectEntry {
  int32_t type = kEffectUndefined;
  int32_t duration_ms = 0;
  std::string mask;  // mask picture (types 15 and 18)
};

// What was drawn straight into the display while skipping and not shown yet: a page skipped
// through reaches the window once, when the engine stops at it, waits, or draws something that
// is not skipped. Shots see it too (it is the platform's pending frame meanwhile).
class HeldPresents final : public PendingFrame {
 public:
  HeldPresents() = default;
  HeldPresents(const HeldPresents&) = delete;
  HeldPresents& operator=(const HeldPresents&) = delete;
  ~HeldPresents() override;

  // Keeps `parts` of the display buffer for later; false when they must be shown now (held
  // parts older than a frame or too many of them: the caller shows the held ones first).
  bool Hold(Engine& e, std::span<const FrameRect> parts);
  bool holding() const { return !parts_.empty(); }
  // Shows the held parts (nothing when none).
  void PresentNow() override;

 private:
  Engine* engine_ = nullptr;
  std::vector<FrameRect> parts_;
  uint32_t since_ms_ = 0;
};

struct EffectState {
  EffectState() {
    table[0].type = 0;  // nothing now
    table[1].type = 1;  // instant
  }

  std::array<EffectEntry, kEffectCount> table{};
  int32_t speed = 0;                          // `seteffectspeed`: 0 normal, 1 halved, 2 instant
  bool cut = false;                           // `effectcut`: skipping makes effects instant
  uint32_t blank_ms = kDefaultEffectBlankMs;  // `effectblank`: the pause after an effect

  // Work pictures, screen-size, made on first use.
  SpriteImage window;          // what the window shows while an effect draws straight into it
  SpriteImage work;            // WorkBuffer: cross-fade output, tiled masks, the white-out zoom
  SpriteImage old;             // the old picture (soft mask wipe, mosaics, library effects)
  std::vector<uint8_t> flags;  // soft mask wipe: pixels already finished

  // A script error or the end of the engine raised while an effect library was calling back;
  // rethrown once the library returns.
  std::exception_ptr library_exception;

  HeldPresents held;
};

// What a save file holds of the effects.
struct EffectsRecord {
  int32_t effect_speed = 0;
};

void Sync(EffectState& fx, EffectsRecord& saved, const SaveIo& io);
// A restarted game: effects at normal speed.
void ResetEffects(EffectState& fx);

}  // namespace kv
