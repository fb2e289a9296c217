// The MIDI player, stopping the media players together, and their timer work.
#include "sound/media_players.h"

#include "host/engine.h"
#include "resources/decoder_plugins.h"
#include "sound/media_files.h"
#include "sound/media_state.h"
#include "sound/midi_stream.h"
#include "sound/movie_player.h"
#include "sound/sound.h"
#include "sound/sound_state.h"

namespace kv {

namespace {

void ObserveMidi(Engine& e, const std::string& file, const char* action) {
  e.platform.Observe({"midi", {{"file", file}, {"action", std::string(action)}}});
}

// The extension after the last "." of the last path component, as written.
std::string ExtensionOf(const std::string& name) {
  const size_t slash = name.find_last_of("\\/");
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return name.substr(dot + 1);
}

}  // namespace

void StopMidi(Engine& e) {
  MediaState& m = *e.media;
  if (e.sound->mixer.IsPlayerActive(PlayerSlot::kMidi)) ObserveMidi(e, m.midi_name, "stop");
  e.sound->mixer.StopPlayer(PlayerSlot::kMidi);
  m.midi_name.clear();
}

void PlayMidi(Engine& e, const std::string& name, bool loop) {
  MediaState& m = *e.media;
  StopMidi(e);
  m.midi_loops = false;
  if (name.empty()) return;
  m.midi_name = name;
  // Songs in other formats go through the sound-press plug-in registered for their extension
  // (as written: "MID" is not "mid"); without one they are reported like a missing file.
  std::optional<std::string> library;
  if (ExtensionOf(name) != "mid") {
    library = PluginForExtension(e.archive.sound_press_plugins.items(), ExtensionOf(name));
    if (!library) {
      ReportMissingMediaFile(e, name);
      return;
    }
  }
  auto bytes = OpenMediaFile(e, name);
  if (bytes == nullptr) return;
  if (library) {
    const std::string source(reinterpret_cast<const char*>(bytes->bytes.data()), bytes->bytes.size());
    auto converted = ConvertSoundWithPlugin(e, *library, name, source, "Kvantmp.mid");
    if (!converted) {
      // Like a file the player cannot open: nothing plays. A missing library was warned about.
      ObserveMidi(e, name, "error");
      return;
    }
    bytes = MediaBytes::FromString(std::move(*converted));
  }
  std::vector<std::string> fonts =
      m.soundfont_path.empty() ? DefaultSoundFonts() : std::vector<std::string>{m.soundfont_path};
  MidiOpenResult result = MidiOpenResult::kOk;
  auto stream = m.module.OpenMidi(bytes->bytes, loop, fonts, &result);
  if (stream == nullptr) {
    if (result == MidiOpenResult::kNoSoundFont) {
      if (!m.soundfont_warned) e.platform.Warning("MIDI is silent: no General MIDI sound font could be loaded");
      m.soundfont_warned = true;
    } else if (result == MidiOpenResult::kNoModule) {
      e.platform.Warning("MIDI file " + name + " cannot be played: " + m.module.load_error());
    } else {
      e.platform.Warning("MIDI file " + name + " cannot be played (damaged or not a MIDI file)");
    }
    ObserveMidi(e, name, "error");
    return;
  }
  EnsureSoundDevice(e);
  e.sound->mixer.SetPlayer(PlayerSlot::kMidi, std::move(stream));
  m.midi_loops = loop;
  ObserveMidi(e, name, "play");
}

void StopMediaPlayers(Engine& e, bool fade) {
  MediaState& m = *e.media;
  m.midi_loops = m.cd_loops = false;
  const uint32_t fadeout_ms = m.cd_fadeout_ms;
  if (!fade) m.cd_fadeout_ms = 0;
  StopCdTrack(e);
  m.cd_fadeout_ms = fadeout_ms;
  StopMidi(e);
  StopMovie(e, "stop");
}

void MediaTimerTick(Engine& e) { MovieTimerTick(e); }

void StopMusicPlayers(Engine& e) {
  StopCdTrack(e);
  StopMidi(e);
  StopWave(e);
  StopMusic(e);
}

float MovieSoundGain(Engine& e) {
  // An attenuation the scale cannot express leaves the sound as it comes.
  return AttenuationGain(CurrentMusicAttenuation(e)).value_or(1.0f);
}

}  // namespace kv
