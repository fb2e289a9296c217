// The engine's mix: everything audible is summed here, at 44,100 Hz stereo, and handed to the
// backend as 16-bit samples. Headless runs pull the same mix on the virtual clock, so they hear
// exactly what a window would.
//
// RenderAudio runs on the backend's audio thread; every other call comes from the engine
// thread. One mutex guards what both touch; streams are read under it, so a stream's Read must
// not block.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/platform.h"
#include "sound/audio_stream.h"

namespace kv {

// Players that each own one stream in the mix.
enum class PlayerSlot { kMidi, kWavePlayer, kCd, kMovie };
constexpr int kPlayerSlotCount = 4;

class Mixer final : public AudioSource {
 public:
  void RenderAudio(int16_t* out, size_t frames) override;

  // Starts `stream` in `slot` at `gain` (linear, 0 ... 1), replacing what played there; a
  // null stream stops the slot.
  void SetPlayer(PlayerSlot slot, std::unique_ptr<AudioStream> stream, float gain = 1.0f);
  void StopPlayer(PlayerSlot slot) { SetPlayer(slot, nullptr); }
  // Sets the gain at once (ends a fade).
  void SetPlayerGain(PlayerSlot slot, float gain);
  // Moves the gain to `target` in a straight line over `ms` of audio time; with `stop_at_end`
  // the stream stops when the fade is over (a fade-out).
  void FadePlayer(PlayerSlot slot, float target, uint32_t ms, bool stop_at_end = false);
  float PlayerGain(PlayerSlot slot) const;
  // True from SetPlayer until the stream ends or is stopped.
  bool IsPlayerActive(PlayerSlot slot) const;

 private:
  struct Player {
    std::unique_ptr<AudioStream> stream;
    float gain = 1.0f;
    float target = 1.0f;
    float step = 0.0f;  // gain change per frame while fading
    uint32_t fade_frames_left = 0;
    bool stop_at_end = false;
  };
  void MixPlayer(Player& p, float* acc, size_t frames);

  mutable std::mutex mutex_;
  std::array<Player, kPlayerSlotCount> players_;
  std::vector<float> acc_;      // the sum, interleaved
  std::vector<float> scratch_;  // one stream's samples
};

}  // namespace kv
