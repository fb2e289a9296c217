// Sound channels, the wave player and the audio output.
#include <algorithm>

#include "common/format.h"
#include "common/messages.h"
#include "host/engine.h"
#include "resources/decoder_plugins.h"
#include "resources/resource_lookup.h"
#include "script/script_error.h"
#include "sound/decoder.h"
#include "sound/media_players.h"
#include "sound/sound.h"
#include "sound/sound_internal.h"
#include "sound/sound_state.h"

namespace kv {

namespace {

constexpr int kSystemSoundChannel = 10;
constexpr int kLastTimerFreedChannel = 48;

bool EndsWithOgg(const std::string& name) {
  if (name.size() < 3) return false;
  std::string tail = name.substr(name.size() - 3);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == "ogg";
}

std::string ExtensionLower(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return ext;
}

// An Ogg Vorbis sound fills at least one second of its channel (the rest is silence), as the
// channel buffers for Ogg files always were.
std::shared_ptr<const PcmSound> PadOggToOneSecond(std::shared_ptr<const PcmSound> sound) {
  if (sound->frames() >= static_cast<size_t>(kAudioRate)) return sound;
  auto padded = std::make_shared<PcmSound>(*sound);
  padded->samples.resize(size_t{kAudioRate} * 2, 0);
  return padded;
}

// Decodes a sound for a channel or player; a sound that cannot be decoded is reported as a
// warning and plays nothing.
std::shared_ptr<const PcmSound> Decode(Engine& e, const std::string& name, const std::string& bytes) {
  std::string why;
  std::shared_ptr<const PcmSound> sound = DecodeAudio(bytes, &why);
  if (!sound) e.platform.Warning(name + ": " + why);
  return sound;
}

bool SkipSilencesSound(const Engine& e) { return e.input.skip_mode && !e.modes.mode_wave_demo; }

}  // namespace

bool EnsureSoundDevice(Engine& e) {
  SoundState& s = *e.sound;
  if (!s.device_tried) {
    s.device_tried = true;
    s.device_ok = e.platform.StartAudio(&s.mixer);
  }
  return s.device_ok;
}

void ShutdownSound(Engine& e) {
  SoundState& s = *e.sound;
  s.music.fade_out_ms = 0;  // nothing fades while the engine ends
  StopAllSound(e, true);
  FreeAllChannels(e);
  if (s.device_ok) e.platform.StartAudio(nullptr);
  s.device_tried = s.device_ok = false;
}

std::optional<std::string> ReadSoundResource(Engine& e, const std::string& name, bool silent) {
  if (std::optional<std::string> bytes = e.files.Read(name)) return bytes;
  if (std::optional<std::string> bytes = ReadResource(e, name)) return bytes;
  if (!silent && !e.modes.noloaderror)
    ScriptError(e, msg::kTitleLoadError, FormatMessage(msg::kMsgCannotOpenFile, {name}));
  return std::nullopt;
}

// Puts a decoded sound in a channel (freed first).
void InstallChannel(Engine& e, int channel, const std::string& name, std::shared_ptr<const PcmSound> sound) {
  FreeChannel(e, channel);
  ChannelState& ch = e.sound->channels[static_cast<size_t>(channel)];
  e.sound->mixer.LoadChannel(channel, std::move(sound));
  ch.loaded = true;
  ch.file = name;
  ObserveSound(e, "load", channel, name);
}

bool LoadChannel(Engine& e, int channel, const std::string& name) {
  FreeChannel(e, channel);
  if (!EnsureSoundDevice(e)) return false;
  std::optional<std::string> bytes = ReadSoundResource(e, name, e.sound->nodv);
  if (!bytes) return false;
  std::shared_ptr<const PcmSound> sound = Decode(e, name, *bytes);
  if (!sound) return false;
  if (EndsWithOgg(name)) sound = PadOggToOneSecond(std::move(sound));
  InstallChannel(e, channel, name, std::move(sound));
  return true;
}

void PlayChannel(Engine& e, int channel, bool loop) {
  SoundState& s = *e.sound;
  ChannelState& ch = s.channels[static_cast<size_t>(channel)];
  ch.looping = loop;
  ch.playing = true;
  if (channel == kVoiceChannel) {
    SetChannelVolume(e, channel, s.voice_attenuation);
  } else if (channel < kPairIntroChannel) {
    SetChannelVolume(e, channel, s.se_attenuation);
  }
  if (!ch.loaded) return;
  s.mixer.PlayChannel(channel, loop);
  ObserveSound(e, "play", channel, ch.file, loop, 100 - ch.attenuation);
}

void FreeChannel(Engine& e, int channel) {
  ChannelState& ch = e.sound->channels[static_cast<size_t>(channel)];
  ch.playing = false;
  if (!ch.loaded) return;
  ch.loaded = false;
  e.sound->mixer.FreeChannel(channel);
  ObserveSound(e, "stop", channel, ch.file);
  ch.file.clear();
}

bool IsChannelPlaying(Engine& e, int channel) {
  SoundState& s = *e.sound;
  ChannelState& ch = s.channels[static_cast<size_t>(channel)];
  // A channel asked to play with nothing loaded has no end to wait for: it does not play.
  if (!s.device_ok || !ch.playing || ch.looping || !ch.loaded) return false;
  if (!s.mixer.Channel(channel).ended) return true;
  ObserveSound(e, "end", channel, ch.file);
  ch.loaded = false;  // reported as its end, not as a stop
  ch.file.clear();
  FreeChannel(e, channel);
  s.mixer.FreeChannel(channel);
  return false;
}

void SetChannelVolume(Engine& e, int channel, int attenuation) {
  SoundState& s = *e.sound;
  s.channels[static_cast<size_t>(channel)].attenuation = attenuation;
  // Volumes the scale cannot express are refused, as the sound device refused them: the
  // channel keeps sounding as before.
  if (std::optional<float> gain = AttenuationGain(attenuation)) s.mixer.SetChannelGain(channel, *gain);
}

void SetVoiceAttenuation(Engine& e, int attenuation) {
  e.sound->voice_attenuation = attenuation;
  SetChannelVolume(e, kVoiceChannel, attenuation);
}

void SetEffectAttenuation(Engine& e, int attenuation) {
  e.sound->se_attenuation = attenuation;
  for (int c = 1; c < kPairIntroChannel; ++c) SetChannelVolume(e, c, attenuation);
}

void LoadAndPlayChannel(Engine& e, int channel, const std::string& name, bool loop, bool play) {
  FreeChannel(e, channel);
  if (name.empty() || !e.host.sound_on || SkipSilencesSound(e)) return;
  const std::string ext = ExtensionLower(name);
  const bool decodable_by_name = ext == "wav" || (play && ext == "ogg");
  if (!decodable_by_name) {
    // Other kinds go through the sound-press plug-in registered for them; without one, the
    // decoders here read MP3 and FLAC themselves, so only bytes they cannot read are refused,
    // with the load error.
    if (!EnsureSoundDevice(e)) return;
    const bool silent = play && e.sound->nodv;
    std::optional<std::string> bytes = ReadSoundResource(e, name, silent);
    if (!bytes) return;
    // A sound-press plug-in registered for the extension turns the file into a WAVE first.
    if (auto library = PluginForExtension(e.archive.sound_press_plugins.items(), ext)) {
      bytes = ConvertSoundWithPlugin(e, *library, name, bytes, "Kvantmp.wav");
    }
    std::shared_ptr<const PcmSound> sound = bytes ? DecodeAudio(*bytes, nullptr) : nullptr;
    if (!sound) {
      if (!silent && !e.modes.noloaderror) {
        ScriptError(e, msg::kTitleLoadError, FormatMessage(msg::kMsgCannotOpenFile, {name}));
      }
      return;
    }
    InstallChannel(e, channel, name, std::move(sound));
  } else {
    const bool nodv = e.sound->nodv;
    if (!play) e.sound->nodv = false;  // `nodv` quiets only the playing commands
    const bool loaded = LoadChannel(e, channel, name);
    e.sound->nodv = nodv;
    if (!loaded) return;
  }
  if (play) PlayChannel(e, channel, loop);
}

void PlaySystemSound(Engine& e, const std::string& name, bool loop) {
  if (EnsureSoundDevice(e)) {
    LoadAndPlayChannel(e, kSystemSoundChannel, name, loop, true);
  } else {
    PlayWave(e, name, loop);
  }
}

void FreeAllChannels(Engine& e) {
  for (int c = 0; c < kSoundChannelCount; ++c) FreeChannel(e, c);
  e.sound->mixer.ArmPairSwitch(false);
  e.sound->music.pair_stage = 0;
  e.sound->music.pair_intro.clear();
  e.sound->music.pair_loop.clear();
}

// --- the wave player ---

void PlayWave(Engine& e, const std::string& name, bool loop) {
  StopWave(e);
  if (name.empty() || !e.host.sound_on || SkipSilencesSound(e)) return;
  std::optional<std::string> bytes = ReadSoundResource(e, name);
  if (!bytes) return;
  WavePlayerState& w = e.sound->wave;
  w.name = name;
  w.loops = loop;
  if (!EnsureSoundDevice(e)) return;
  // Decoded as it plays: games use the wave player for long music too.
  std::string why;
  std::unique_ptr<AudioStream> stream = OpenAudioStream(std::move(*bytes), loop, &why);
  if (!stream) {
    e.platform.Warning(name + ": " + why);
    return;
  }
  e.sound->mixer.SetPlayer(PlayerSlot::kWavePlayer, std::move(stream));
  e.platform.Observe(
      {"sound", {{"action", std::string("play")}, {"player", std::string("wave")}, {"file", name}, {"loop", loop}}});
}

void StopWave(Engine& e) {
  WavePlayerState& w = e.sound->wave;
  w.loops = false;
  if (w.name.empty()) return;
  e.sound->mixer.StopPlayer(PlayerSlot::kWavePlayer);
  e.platform.Observe({"sound", {{"action", std::string("stop")}, {"player", std::string("wave")}, {"file", w.name}}});
  w.name.clear();
}

bool IsWavePlaying(Engine& e) {
  const WavePlayerState& w = e.sound->wave;
  return !w.loops && !w.name.empty() && e.sound->mixer.IsPlayerActive(PlayerSlot::kWavePlayer);
}

// --- the timer, the voice and stopping everything ---

void SoundTimerTick(Engine& e) {
  SoundState& s = *e.sound;
  for (int c = 0; c <= kLastTimerFreedChannel; ++c) {
    const ChannelState& ch = s.channels[static_cast<size_t>(c)];
    if (ch.playing && !ch.looping) IsChannelPlaying(e, c);
  }
  MusicTimerTick(e);
}

bool VoiceFinished(Engine& e) {
  SoundState& s = *e.sound;
  if (s.music.voice_as_music && s.music.playing) return !s.mixer.IsMusicActive();
  return !IsWavePlaying(e) && !IsChannelPlaying(e, kVoiceChannel);
}

void StopAllSound(Engine& e, bool with_channels) {
  SoundState& s = *e.sound;
  s.music.loops = false;
  s.wave.loops = false;
  StopMusicPair(e);
  if (with_channels) {
    StopWave(e);
    for (int c = 0; c < kSoundChannelCount; ++c) {
      if (s.channels[static_cast<size_t>(c)].looping) FreeChannel(e, c);
    }
  }
  StopMusic(e);
  StopMediaPlayers(e, false);
}

void StopAllSoundAtOnce(Engine& e) {
  MusicState& m = e.sound->music;
  const uint32_t fade_out_ms = m.fade_out_ms;
  m.fade_out_ms = 0;
  StopAllSound(e, true);  // the CD's fade is held at 0 there
  m.fade_out_ms = fade_out_ms;
  StopCd(e);
}

}  // namespace kv
