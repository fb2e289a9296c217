// State of MIDI, CD music and movies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/media_module.h"
#include "sound/movie_decoder.h"

namespace kv {

struct Engine;
class SaveIo;

// The largest value of the CD volume: the mix's CD gain is value / kCdVolumeMax.
constexpr int32_t kCdVolumeMax = 65535;

struct MediaState {
  // FFmpeg and FluidSynth, loaded when first needed.
  MediaModule module;

  // --- MIDI ---
  std::string midi_name;  // the name given to the last MIDI start (saved with the game); empty: none
  bool midi_loops = false;
  // The sound font; empty: the first of the standard General MIDI fonts that loads.
  std::string soundfont_path;
  bool soundfont_warned = false;  // the missing font is reported once

  // --- CD audio (tracks from files: cd/trackNN.ogg, .mp3, .flac, .wav) ---
  int32_t current_track = -1;  // saved with the game; -1 none
  bool cd_loops = false;
  bool cd_playing = false;
  bool cd_scanned = false;     // the track files have been counted
  int32_t cd_track_count = 0;  // the highest track number found; 0 or 1: a data disc
  uint32_t cd_fadeout_ms = 0;  // `cdfadeout`
  bool cd_fade_off = false;    // "cdfadeoff" in config.txt
  std::string cd_drive;        // the CD drive dialog's choice ("D:\\" style), empty: the default
  int32_t cd_restore_volume = -1;
  int32_t cd_volume = kCdVolumeMax;
  int32_t cd_loop_ticks = 0;  // timer ticks since a looping track was seen stopped

  // --- movies ---
  std::unique_ptr<MovieVideo> movie;  // set while a movie is shown
  std::string movie_file;             // its name as the script gave it
  bool movie_loops = false;
  bool movie_async = false;
  bool movie_clickable = false;
  bool movie_ended = false;  // a background movie that reached its end and does not loop
  int32_t movie_x = 0, movie_y = 0, movie_width = 0, movie_height = 0;
  uint32_t movie_start_ms = 0;
  bool movie_has_picture = false;
  std::vector<uint8_t> movie_picture;  // the current picture at the rectangle's size, top-down
  std::vector<uint8_t> movie_frame;    // the display buffer with the movie over it
};

// What a save file holds of MIDI and CD music.
struct MediaRecord {
  std::string midi_name;
  int32_t cd_track = -1, midi_loop = 0, cd_loop = 0;
};

// Records what plays; nothing comes back as a value (the rebuild starts it again).
void Sync(MediaState& m, MediaRecord& saved, const SaveIo& io);
// After a load: the CD track and the MIDI file start again with their loop switches.
void RestartMediaAfterLoad(Engine& e, const MediaRecord& saved);

}  // namespace kv
