// The mix: players summed in floats, clipped once into 16 bits.
#include "sound/mixer.h"

#include <algorithm>
#include <cmath>

namespace kv {

// Reads up to `frames` from the stream into `scratch_`, then adds each stereo frame into `acc` at
// the player's gain. Any fade advances one step per frame actually produced. A short read means
// the stream has ended, and a finished fade-out with `stop_at_end` means the same, so either drops
// the stream.
void Mixer::MixPlayer(Player& p, float* acc, size_t frames) {
  scratch_.resize(frames * 2);
  const size_t got = p.stream->Read(scratch_.data(), frames);
  for (size_t i = 0; i < got; ++i) {
    if (p.fade_frames_left > 0) {
      p.gain += p.step;
      // The last step snaps to `target`, so float rounding over thousands of steps cannot leave
      // the gain slightly off.
      if (--p.fade_frames_left == 0) p.gain = p.target;
    }
    acc[2 * i] += scratch_[2 * i] * p.gain;
    acc[2 * i + 1] += scratch_[2 * i + 1] * p.gain;
  }
  const bool faded_out = p.stop_at_end && p.fade_frames_left == 0;
  // Dropping the stream here is what makes IsPlayerActive turn false once a song or fade-out ends.
  if (got < frames || faded_out) p.stream.reset();
}

// `at` is the frame within the current block where the intro ran out. The loop channel gets that
// as its delay, so it sounds from the very next frame.
void Mixer::EndChannel(int c, size_t at) {
  SoundChannel& ch = channels_[static_cast<size_t>(c)];
  ch.running = false;
  ch.ended = true;
  if (c != kPairIntroChannel || !pair_armed_) return;
  pair_armed_ = false;
  pair_switched_ = true;
  SoundChannel& loop = channels_[kPairLoopChannel];
  // Without a loaded loop sound the switch is still recorded, but nothing starts.
  if (!loop.sound) return;
  loop.pos = 0;
  loop.delay = at;  // the loop channel is mixed after this one: it starts at this very frame
  loop.running = loop.looping = true;
  loop.ended = false;
}

// Mixes the channel from its delay onward in runs, each bounded by the block's end and the sound's
// end. Samples are 16-bit, so the gain is folded with 1/32768 to bring them into the float range.
void Mixer::MixChannel(int c, float* acc, size_t frames) {
  SoundChannel& ch = channels_[static_cast<size_t>(c)];
  size_t i = std::min(ch.delay, frames);
  ch.delay = 0;
  const size_t total = ch.sound ? ch.sound->frames() : 0;
  while (i < frames && ch.running) {
    if (ch.pos >= total) {
      // A looping channel with an empty sound would otherwise rewind forever without producing a
      // frame, so it ends instead.
      if (!ch.looping || total == 0) {
        EndChannel(c, i);
        break;
      }
      ch.pos = 0;
    }
    const size_t n = std::min(frames - i, total - ch.pos);
    const int16_t* src = ch.sound->samples.data() + ch.pos * 2;
    const float g = ch.gain * (1.0f / 32768.0f);
    float* dst = acc + i * 2;
    for (size_t k = 0; k < n * 2; ++k) dst[k] += static_cast<float>(src[k]) * g;
    i += n;
    ch.pos += n;
    // Ending right after the last frame sets `ended` in the same block. A looping channel rewinds
    // at the top of the loop instead.
    if (ch.pos >= total && !ch.looping) EndChannel(c, i);
  }
}

// Channels are mixed in ascending order, so channel 51 follows 50 within one block. A pair switch
// set up while mixing 50 is therefore heard in the same block.
void Mixer::MixBlock(float* acc, size_t frames) {
  for (Player& p : players_) {
    if (p.stream) MixPlayer(p, acc, frames);
  }
  if (music_.stream) MixPlayer(music_, acc, frames);
  for (int c = 0; c < kSoundChannelCount; ++c) {
    if (channels_[static_cast<size_t>(c)].running) MixChannel(c, acc, frames);
  }
}

// Splits the request at ducking boundaries, so ducking steps every kDuckStepFrames of audio
// whatever size the backend asks for. For example, with a countdown of 100 and 512 frames
// requested, it mixes 100 frames, steps, then mixes 412 and leaves 29.
void Mixer::RenderAudio(int16_t* out, size_t frames) {
  std::unique_lock lock(mutex_);
  acc_.assign(frames * 2, 0.0f);
  size_t done = 0;
  while (done < frames) {
    const size_t n = std::min(frames - done, duck_countdown_);
    MixBlock(acc_.data() + done * 2, n);
    done += n;
    duck_countdown_ -= n;
    if (duck_countdown_ == 0) {
      DuckStepLocked();
      duck_countdown_ = kDuckStepFrames;
    }
  }
  // The sum is clipped only here, once, so players and channels may overshoot each other before
  // the final clamp.
  for (size_t i = 0; i < frames * 2; ++i) {
    const float v = std::clamp(acc_[i], -1.0f, 1.0f) * 32767.0f;
    out[i] = static_cast<int16_t>(std::lrint(v));
  }
}

void Mixer::SetPlayer(PlayerSlot slot, std::unique_ptr<AudioStream> stream, float gain) {
  // `old` is destroyed at the function's end, after the inner lock scope has released the mutex.
  std::unique_ptr<AudioStream> old;  // released outside the lock
  {
    std::unique_lock lock(mutex_);
    Player& p = players_[static_cast<size_t>(slot)];
    old = std::move(p.stream);
    // Resetting to Player{} clears any fade and `stop_at_end` left from the previous stream.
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
  // The milliseconds are widened to 64 bits before multiplying by the rate, so long fades cannot
  // overflow.
  const uint32_t frames = static_cast<uint32_t>(uint64_t{ms} * kAudioRate / 1000);
  p.target = target;
  p.stop_at_end = stop_at_end;
  // A zero-length fade takes effect at once. For a fade-out, the stream is moved into `old`, which
  // is declared before the lock and so is destroyed after it is released.
  if (frames == 0) {
    p.gain = target;
    p.fade_frames_left = 0;
    if (stop_at_end) old = std::move(p.stream);
    return;
  }
  // The step is measured from the current gain, so a fade started mid-fade continues from where
  // the gain stands.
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

// Attenuation 100 is silence. Otherwise the gain is 10^(-0.25·a/20); for example, a = 40 gives -10
// dB, about 0.316.
std::optional<float> AttenuationGain(int attenuation) {
  if (attenuation == 100) return 0.0f;
  if (attenuation < 0 || attenuation > 400) return std::nullopt;
  // -25 hundredths of a decibel per step.
  return static_cast<float>(std::pow(10.0, -0.25 * attenuation / 20.0));
}

void Mixer::LoadChannel(int channel, std::shared_ptr<const PcmSound> sound) {
  std::shared_ptr<const PcmSound> old;  // released outside the lock
  std::unique_lock lock(mutex_);
  SoundChannel& ch = channels_[static_cast<size_t>(channel)];
  old = std::move(ch.sound);
  // The channel's gain survives loading a new sound, as volume is set per channel, not per sound.
  const float gain = ch.gain;
  ch = SoundChannel{};
  ch.sound = std::move(sound);
  ch.gain = gain;
}

void Mixer::PlayChannel(int channel, bool loop) {
  std::unique_lock lock(mutex_);
  SoundChannel& ch = channels_[static_cast<size_t>(channel)];
  if (!ch.sound) return;
  // A sound played again after its end starts over, as a stopped buffer at its end would.
  if (ch.pos >= ch.sound->frames()) ch.pos = 0;
  ch.running = true;
  ch.looping = loop;
  ch.ended = false;
  ch.delay = 0;
}

void Mixer::FreeChannel(int channel) {
  std::shared_ptr<const PcmSound> old;
  std::unique_lock lock(mutex_);
  SoundChannel& ch = channels_[static_cast<size_t>(channel)];
  old = std::move(ch.sound);
  const float gain = ch.gain;
  ch = SoundChannel{};
  ch.gain = gain;
  // Freeing either pair channel disarms the switch, so it cannot start a loop from a stale intro.
  if (channel == kPairIntroChannel || channel == kPairLoopChannel) pair_armed_ = false;
}

void Mixer::SetChannelGain(int channel, float gain) {
  std::unique_lock lock(mutex_);
  channels_[static_cast<size_t>(channel)].gain = gain;
}

ChannelStatus Mixer::Channel(int channel) const {
  std::unique_lock lock(mutex_);
  const SoundChannel& ch = channels_[static_cast<size_t>(channel)];
  return {ch.sound != nullptr, ch.running, ch.looping, ch.ended};
}

void Mixer::ArmPairSwitch(bool armed) {
  std::unique_lock lock(mutex_);
  pair_armed_ = armed;
  // Re-arming clears the earlier switch, so PairSwitched reports only switches since this call.
  pair_switched_ = false;
}

bool Mixer::PairSwitched() const {
  std::unique_lock lock(mutex_);
  return pair_switched_;
}

void Mixer::SetMusic(std::unique_ptr<AudioStream> stream) {
  std::unique_ptr<AudioStream> old;
  std::unique_lock lock(mutex_);
  old = std::move(music_.stream);
  const float gain = music_.gain;
  music_ = Player{};
  music_.stream = std::move(stream);
  music_.gain = music_.target = gain;
}

bool Mixer::IsMusicActive() const {
  std::unique_lock lock(mutex_);
  return music_.stream != nullptr;
}

void Mixer::ApplyMusicAttenuationLocked(int attenuation) {
  // While a voice plays as music, the gain still changes but the stored attenuation does not.
  if (!music_volume_.voice_as_music) music_volume_.attenuation = attenuation;
  const std::optional<float> gain = AttenuationGain(attenuation);
  // An attenuation outside the scale leaves every gain as it was.
  if (!gain) return;
  music_.gain = music_.target = *gain;
  channels_[kPairIntroChannel].gain = *gain;
  channels_[kPairLoopChannel].gain = *gain;
}

void Mixer::SetMusicAttenuation(int attenuation) {
  std::unique_lock lock(mutex_);
  ApplyMusicAttenuationLocked(attenuation);
}

void Mixer::SetScriptMusicAttenuation(int attenuation) {
  std::unique_lock lock(mutex_);
  music_volume_.script_attenuation = attenuation;
}

void Mixer::SetDucking(bool on) {
  std::unique_lock lock(mutex_);
  music_volume_.ducking = on;
}

void Mixer::SetMusicFadeInProgress(bool on) {
  std::unique_lock lock(mutex_);
  music_volume_.fade_in_progress = on;
}

void Mixer::SetVoiceAsMusic(bool on) {
  std::unique_lock lock(mutex_);
  music_volume_.voice_as_music = on;
}

MusicVolume Mixer::GetMusicVolume() const {
  std::unique_lock lock(mutex_);
  return music_volume_;
}

// One step of the ducking, every 10 ms of audio: the music falls by 2 while the voice channel
// plays a one-shot sound, down to half the script's volume, and rises by 2 back to it after.
void Mixer::DuckStepLocked() {
  MusicVolume& mv = music_volume_;
  // No ducking happens while a music fade runs or while the movie slot holds a stream.
  if (!mv.ducking || mv.fade_in_progress || players_[static_cast<size_t>(PlayerSlot::kMovie)].stream) return;
  const SoundChannel& voice = channels_[kVoiceChannel];
  const bool voice_playing = voice.running && !voice.looping;
  const int script_volume = 100 - mv.script_attenuation;
  if (voice_playing) {
    // With a script attenuation of 20, the script volume is 80, so the music falls from
    // attenuation 20 by 2 per step until its volume reaches 40, which takes 20 steps (200 ms).
    if (100 - mv.attenuation <= script_volume / 2) return;
    int a = mv.attenuation + 2;
    // If a step would leave less than a quarter of the script's volume, the attenuation is set to
    // half the script's volume instead.
    if (100 - a < script_volume / 4) a = 100 - script_volume / 2;
    ApplyMusicAttenuationLocked(a);
  } else if (mv.attenuation != mv.script_attenuation) {
    // The rise stops exactly at the script's attenuation, even when the gap is odd.
    ApplyMusicAttenuationLocked(std::max(mv.attenuation - 2, mv.script_attenuation));
  }
}

}  // namespace kv
