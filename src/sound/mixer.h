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
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "sound/audio_stream.h"
#include "sound/decoder.h"

namespace kv {

// The sound channels: 0 the voice, 1-49 sound effects, 50 and 51 an intro-and-loop pair.
constexpr int kSoundChannelCount = 52;
constexpr int kVoiceChannel = 0;
constexpr int kPairIntroChannel = 50;
constexpr int kPairLoopChannel = 51;
// The ducking of music under a voice takes one step per this many frames (10 ms).
constexpr size_t kDuckStepFrames = 441;

// Linear gain of an attenuation on the engine's scale (0 loudest; each step is -0.25 dB; 100
// is silence). Attenuations the scale cannot express (below 0 or above 400) give nullopt.
std::optional<float> AttenuationGain(int attenuation);

// What a sound channel is doing.
struct ChannelStatus {
  bool loaded = false;
  bool running = false;  // sounding now
  bool looping = false;  // the last play asked for a loop
  bool ended = false;    // a play that was not looped reached the sound's end
};

// The music volume and the ducking of music under the voice channel.
struct MusicVolume {
  int attenuation = 0;         // current (moves with fades and ducking)
  int script_attenuation = 0;  // set by the script; ducking returns to it
  bool ducking = false;        // lower the music while the voice channel sounds
  bool fade_in_progress = false;
  bool voice_as_music = false;  // a voice plays as music: volume changes are not stored
};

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

  // --- sound channels (0 ... kSoundChannelCount - 1) ---
  // Puts a decoded sound in the channel, stopped at its start (replacing what was there).
  void LoadChannel(int channel, std::shared_ptr<const PcmSound> sound);
  // Plays the loaded sound from where it stands (nothing when none is loaded).
  void PlayChannel(int channel, bool loop);
  // Stops and empties the channel.
  void FreeChannel(int channel);
  void SetChannelGain(int channel, float gain);
  ChannelStatus Channel(int channel) const;
  // While armed, the frame after the intro channel's one-shot sound ends starts the loop
  // channel's sound looping from its first frame. Disarmed by the switch and by FreeChannel.
  void ArmPairSwitch(bool armed);
  // Whether the pair switched from the intro to the loop since it was armed.
  bool PairSwitched() const;

  // --- single-file music ---
  void SetMusic(std::unique_ptr<AudioStream> stream);
  bool IsMusicActive() const;

  // --- music volume (applied to the music, channels 50 and 51) ---
  // Sets the current music attenuation (not stored while a voice plays as music) and applies
  // `attenuation` to the music and the pair channels.
  void SetMusicAttenuation(int attenuation);
  void SetScriptMusicAttenuation(int attenuation);
  void SetDucking(bool on);
  void SetMusicFadeInProgress(bool on);
  void SetVoiceAsMusic(bool on);
  MusicVolume GetMusicVolume() const;

 private:
  struct Player {
    std::unique_ptr<AudioStream> stream;
    float gain = 1.0f;
    float target = 1.0f;
    float step = 0.0f;  // gain change per frame while fading
    uint32_t fade_frames_left = 0;
    bool stop_at_end = false;
  };
  struct SoundChannel {
    std::shared_ptr<const PcmSound> sound;
    size_t pos = 0;
    size_t delay = 0;  // frames of the current block to leave out (a pair switch inside it)
    float gain = 1.0f;
    bool running = false;
    bool looping = false;
    bool ended = false;
  };
  void MixPlayer(Player& p, float* acc, size_t frames);
  void MixBlock(float* acc, size_t frames);
  void MixChannel(int c, float* acc, size_t frames);
  void EndChannel(int c, size_t at);
  void ApplyMusicAttenuationLocked(int attenuation);
  void DuckStepLocked();

  mutable std::mutex mutex_;
  std::array<Player, kPlayerSlotCount> players_;
  std::array<SoundChannel, kSoundChannelCount> channels_;
  bool pair_armed_ = false;
  bool pair_switched_ = false;
  Player music_;
  MusicVolume music_volume_;
  size_t duck_countdown_ = kDuckStepFrames;
  std::vector<float> acc_;      // the sum, interleaved
  std::vector<float> scratch_;  // one stream's samples
};

}  // namespace kv
