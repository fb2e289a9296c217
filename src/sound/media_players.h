// The MIDI player and the CD player, and what stops them together with movies.
//
// CD audio comes from files: track N of the disc is "cd\trackNN" with the extension ogg, mp3,
// flac or wav (NN two digits), as a loose file (any case) or in the archives. The disc's track
// count is the highest track found; a folder without tracks is a data disc, where CD commands
// play nothing. The CD volume (0 ... 65535) is the CD track's gain in the mix.
#pragma once

#include <cstdint>
#include <string>

namespace kv {

struct Engine;

// --- MIDI ---
// Stops the song, then plays `name` (nothing for an empty name). A missing file is the load
// error (unless `noloaderror`); a damaged file or a missing sound font is silent with a warning.
void PlayMidi(Engine& e, const std::string& name, bool loop);
void StopMidi(Engine& e);

// --- CD ---
// `play "*N"`: track N (0 stops the track); a request for the track already playing does nothing.
void CdTrack(Engine& e, int32_t track, bool loop);
// Stops the current track, fading out when a fade-out time is set.
void StopCdTrack(Engine& e);
void StopCd(Engine& e);
bool IsCdPlaying(Engine& e);
void SetCdVolume(Engine& e, int32_t volume);
int32_t GetCdVolume(const Engine& e);
// The menu's CD switch: on starts the current track again when it was off; off stops it.
void CdMenuOn(Engine& e);
void CdMenuOff(Engine& e);

// --- all of them ---
// Stops MIDI, the CD track (fading only with `fade` and a fade-out time) and the movie, and
// clears their loop flags.
void StopMediaPlayers(Engine& e, bool fade);
// What `stop` stops: the CD track, MIDI, the wave player and the single-file music (each
// fading as it is set to).
void StopMusicPlayers(Engine& e);
// The window timer's part.
void MediaTimerTick(Engine& e);
// The gain of a movie's sound in the mix: the music volume.
float MovieSoundGain(Engine& e);

}  // namespace kv
