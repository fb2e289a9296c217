// The mix: players summed in floats, clipped once into 16 bits.
#include "sound/mixer.h"

#include <algorithm>
#include <cmath>

namespace kv {

void Mixer::MixPlayer(Player& p, float* acc, size_t frames) {
  scratch_.resize(frames * 2);
  const size_t got = p.stream->Read(scratch_.data(), frames);
  for (size_t i = 0; i < got; ++i) {
    if (p.fade_frames_left > 0) {
      p.gain += p.step;
      if (--p.fade_frames_left == 0) p.gain = p.target;
    }
    acc[2 * i] += scratch_[2 * i] * p.gain;
    acc[2 * i + 1] += scratch_[2 * i + 1] * p.gain;
  }
  const bool faded_out = p.stop_at_end && p.fade_frames_left == 0;
  if (got < frames || faded_out) p.stream.reset();
}

void Mixer::RenderAudio(int16_t* out, size_t frames) {
  std::unique_lock lock(mutex_);
  acc_.assign(frames * 2, 0.0f);
  for (Player& p : players_) {
    if (p.stream) MixPlayer(p, acc_.data(), frames);
  }
  for (size_t i = 0; i < frames * 2; ++i) {
    const float v = std::clamp(acc_[i], -1.0f, 1.0f) * 32767.0f;
    out[i] = static_cast<int16_t>(std::lrint(v));
  }
}

void Mixer::SetPlayer(PlayerSlot slot, std::unique_ptr<AudioStream> stream, float gain) {
  std::unique_ptr<AudioStream> old;  // released outside the lock
  {
    std::unique_lock lock(mutex_);
    Player& p = players_[static_cast<size_t>(slot)];
    old = std::move(p.stream);
    p = Player{};
    p.stream = std::move(stream);
    p.gain = p.target = gain;
  }
}

void Mixer::SetPlayerGain(PlayerSlot slot, float gain) {
  std::unique_lock lock(mutex_);
  Player& p = players_[static_cast<size_t>(slot)];
  p.gain = p.target = gain;
  p.fade_frames_left = 0;
  p.stop_at_end = false;
}

void Mixer::FadePlayer(PlayerSlot slot, float target, uint32_t ms, bool stop_at_end) {
  std::unique_ptr<AudioStream> old;
  std::unique_lock lock(mutex_);
  Player& p = players_[static_cast<size_t>(slot)];
  const uint32_t frames = static_cast<uint32_t>(uint64_t{ms} * kAudioRate / 1000);
  p.target = target;
  p.stop_at_end = stop_at_end;
  if (frames == 0) {
    p.gain = target;
    p.fade_frames_left = 0;
    if (stop_at_end) old = std::move(p.stream);
    return;
  }
  p.step = (target - p.gain) / static_cast<float>(frames);
  p.fade_frames_left = frames;
}

float Mixer::PlayerGain(PlayerSlot slot) const {
  std::unique_lock lock(mutex_);
  return players_[static_cast<size_t>(slot)].gain;
}

bool Mixer::IsPlayerActive(PlayerSlot slot) const {
  std::unique_lock lock(mutex_);
  return players_[static_cast<size_t>(slot)].stream != nullptr;
}

}  // namespace kv
