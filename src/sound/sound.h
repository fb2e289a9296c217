// The engine's sound services: channels, the wave player, music and stopping it all. Commands
// and other subsystems (waits, selections, menus, save files) go through these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kv {

struct Engine;

// --- the audio output ---
// Starts the audio output on first use; false when there is none (then nothing loads, one
// warning is printed).
bool EnsureSoundDevice(Engine& e);
// Stops everything and detaches the mix from the backend (at the engine's end).
void ShutdownSound(Engine& e);

// --- sound channels ---
// The bytes of a sound resource: the loose file, else from the archives. When there is none:
// the load error (unless `noloaderror` or `silent`) and nullopt.
std::optional<std::string> ReadSoundResource(Engine& e, const std::string& name, bool silent = false);
// Frees the channel and loads the file into it; false when it could not be loaded.
bool LoadChannel(Engine& e, int channel, const std::string& name);
// Plays the loaded sound, at the voice volume (0), the sound-effect volume (1-49) or its own (50, 51).
void PlayChannel(Engine& e, int channel, bool loop);
void FreeChannel(Engine& e, int channel);
// True while a one-shot sound sounds; frees the channel once its sound has ended. A looping
// channel never counts as playing.
bool IsChannelPlaying(Engine& e, int channel);
// Records the attenuation and applies it when the scale can express it.
void SetChannelVolume(Engine& e, int channel, int attenuation);
// The load-and-play of `dwave`/`dwaveloop` (with its early exits for an empty name, sound off
// and skip mode).
void LoadAndPlayChannel(Engine& e, int channel, const std::string& name, bool loop, bool play);
// The click, page, selection and menu voices: channel 10 when the audio output exists, else
// the wave player.
void PlaySystemSound(Engine& e, const std::string& name, bool loop);

// --- the wave player ---
void PlayWave(Engine& e, const std::string& name, bool loop);
void StopWave(Engine& e);
// False for a looping wave.
bool IsWavePlaying(Engine& e);

// --- music ---
// Applies a music attenuation (stored as the current one unless a voice plays as music).
void SetMusicVolume(Engine& e, int attenuation);
void PlayMusic(Engine& e, const std::string& name, bool loop);
// Stops the single-file music (fading out over the fade-out time when set).
void StopMusic(Engine& e);
void PlayMusicPair(Engine& e, const std::string& intro, const std::string& loop);
void StopMusicPair(Engine& e);
// A voice through the music player ("mv" short-hand).
void PlayVoiceAsMusic(Engine& e, const std::string& name);

// --- volumes ---
// The one place the voice (channel 0) and sound-effect (channels 1-49) volumes live, as
// attenuations (100 - volume): the commands, the volume dialog and "envdata" all set them here.
void SetVoiceAttenuation(Engine& e, int attenuation);
void SetEffectAttenuation(Engine& e, int attenuation);
// The music volume chosen by the script or the player: applied now, and the level the ducking
// returns to.
void SetScriptMusicAttenuation(Engine& e, int attenuation);
int ScriptMusicAttenuation(const Engine& e);
// The current music attenuation (moves with fades and ducking).
int CurrentMusicAttenuation(const Engine& e);
void SetDuckingMode(Engine& e, bool on);
bool DuckingMode(const Engine& e);

// --- everything ---
// Stops the pair, the single-file music and, `with_channels`, the wave player and every
// looping channel (one-shot sounds play to their end). MIDI, CD and movies join here.
void StopAllSound(Engine& e, bool with_channels);
// StopAllSound with channels, at once: the music and CD fade-out times are held at 0 for it,
// and the CD is stopped too (loading a game, restarting it).
void StopAllSoundAtOnce(Engine& e);
// Frees every channel (a script error's clean-up).
void FreeAllChannels(Engine& e);
// The 30 ms timer's sound work: frees finished one-shot channels, follows the intro-and-loop
// switch and reports the ducking.
void SoundTimerTick(Engine& e);
// Whether the voice of the current line has finished (auto mode waits for it).
bool VoiceFinished(Engine& e);

}  // namespace kv
