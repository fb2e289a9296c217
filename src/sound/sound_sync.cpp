// The sound's and the media players' part of saving and loading.
#include "common/save_io.h"
#include "host/engine.h"
#include "sound/media_players.h"
#include "sound/media_state.h"
#include "sound/sound.h"
#include "sound/sound_state.h"

namespace kv {

void Sync(SoundState& s, SoundRecord& saved, const SaveIo& io) {
  const MusicState& music = s.music;
  io.Record(saved.wave_name, s.wave.name);
  io.Record(saved.wave_loop, s.wave.loops ? 1 : 0);
  io.Record(saved.music_loop, music.loops ? 1 : 0);
  io.Flag(saved.music_save, s.music.to_be_saved);
  // A voice played through the music player is no music to come back to.
  io.Record(saved.music_name, music.to_be_saved && !music.voice_as_music ? music.name : std::string());
  io.Record(saved.intro_name, music.pair_intro);
  io.Record(saved.loop_name, music.pair_loop);
}

void RestartSoundAfterLoad(Engine& e, const SoundRecord& saved) {
  // Only a looping wave comes back; a single play was over long ago for the player.
  if (saved.wave_loop != 0 && !saved.wave_name.empty()) PlayWave(e, saved.wave_name, true);
  if (saved.music_save != 0 && !saved.music_name.empty()) PlayMusic(e, saved.music_name, saved.music_loop != 0);
  if (!saved.intro_name.empty()) PlayMusicPair(e, saved.intro_name, saved.loop_name);
}

void Sync(MediaState& m, MediaRecord& saved, const SaveIo& io) {
  io.Record(saved.midi_name, m.midi_name);
  io.Record(saved.cd_track, m.current_track);
  io.Record(saved.midi_loop, m.midi_loops ? 1 : 0);
  io.Record(saved.cd_loop, m.cd_loops ? 1 : 0);
}

void RestartMediaAfterLoad(Engine& e, const MediaRecord& saved) {
  if (saved.cd_track > 0) CdTrack(e, saved.cd_track, saved.cd_loop != 0);
  if (!saved.midi_name.empty()) PlayMidi(e, saved.midi_name, saved.midi_loop != 0);
}

}  // namespace kv
