// Sound state of the engine: the mix and what plays in it. The names kept here (channel
// files, music, pair and wave names) are what a save file records of the sound.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sound/mixer.h"

namespace kv {

struct Engine;
class SaveIo;

// One sound channel as the script sees it; the samples themselves are in the mixer.
struct ChannelState {
  int attenuation = 0;  // the channel's last volume setting (100 - volume)
  bool loaded = false;
  bool looping = false;  // the last play asked for a loop
  bool playing = false;  // a play was asked for and not stopped since
  std::string file;      // the name the script gave the loaded sound
};

// The wave player (`wave`, `waveloop` and the "v" voices).
struct WavePlayerState {
  std::string name;  // the name given to the last start; empty when stopped
  bool loops = false;
};

// Single-file music and the intro-and-loop pair.
struct MusicState {
  std::string name;  // the last single-file start; empty when stopped
  bool loops = false;
  bool to_be_saved = false;  // the music is recorded in save files
  bool playing = false;      // a single file is in the mix
  bool voice_as_music = false;
  uint32_t fade_out_ms = 0;
  uint32_t fade_in_ms = 0;
  std::string pair_intro;  // empty when no pair plays
  std::string pair_loop;
  int pair_stage = 0;             // 0 none, 1 intro, 2 loop
  bool no_volume_slider = false;  // `delbgmvol`: the volume dialog's music slider is disabled
  bool ducked = false;            // the transcript has reported the music lowered under a voice
};

struct SoundState {
  Mixer mixer;
  bool device_tried = false;  // the audio output was asked for
  bool device_ok = false;     // ... and is there
  std::array<ChannelState, kSoundChannelCount> channels;
  // The volume settings as attenuations; the music's are in the mixer (GetMusicVolume).
  int voice_attenuation = 0;  // channel 0
  int se_attenuation = 0;     // channels 1-49
  bool nodv = false;          // missing `dwave`/`dwaveloop` files are ignored
  WavePlayerState wave;
  MusicState music;
};

// What a save file holds of the wave player and the music.
struct SoundRecord {
  std::string wave_name;
  int32_t wave_loop = 0, music_loop = 0;
  int32_t music_save = 0;
  std::string music_name;
  std::string intro_name, loop_name;
};

// Only `music_save` comes back as a value; the rest says what to start again.
void Sync(SoundState& s, SoundRecord& saved, const SaveIo& io);
// After a load: the looping wave, the saved music and the music pair start again.
void RestartSoundAfterLoad(Engine& e, const SoundRecord& saved);

}  // namespace kv
