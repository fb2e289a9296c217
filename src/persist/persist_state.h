// State of save points, save files, global data, read marks and logs.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/picture.h"
#include "persist/save_data.h"

namespace kv {

// Settings kept in "envdata" whose owners (sound, CD audio, dialogs) keep no copy of their own.
struct EnvironmentExtras {
  std::string cd_drive;           // "D:\" style root, empty for the default drive
  int32_t voice_attenuation = 0;  // 100 - volume
  int32_t effect_attenuation = 0;
  int32_t music_attenuation = 0;
  int32_t bgm_down_mode = 0;
};

// Saved values of subsystems that keep no state of their own for them here (the music and CD
// players, the right-click menu, effects, buttons): a save file carries them through unchanged.
struct CarriedSaveFields {
  int32_t rmode = 1;
  std::string midi_name, wave_name;
  int32_t cd_track = -1, midi_loop = 0, wave_loop = 0, cd_loop = 0, music_loop = 0;
  int32_t music_save = 0;
  std::string music_name;
  std::string intro_name, loop_name;
  int32_t effect_speed = 0;
  std::string button_picture;
};

struct PersistState {
  // SaveSnapshot: part A of the last save point, with part B once added.
  std::string snapshot;
  bool have_save_point = false;
  bool part_b_added = false;
  int save_point_pos = 0;  // ScriptPos when the save point was taken
  // A save point at a statement that changes nothing a save file holds before the next
  // statement starts: taken for real only if a save happens before then (see save_game.cpp).
  bool deferred_point = false;
  int deferred_pos = 0;
  SaveData scratch;  // reused by every save point, so that taking one allocates little

  std::string save_folder;  // `savedir`, without a trailing "\"
  bool globalon = false;
  bool labellog = false;
  std::string loadgosub_label;
  int savenumber = 9;
  SpriteImage screenshot;  // `getscreenshot`; no bitmap when there is none

  EnvironmentExtras env;
  CarriedSaveFields carried;
  bool cd_fade_off = false;  // "config.txt": cdfadeoff
  bool config_read = false;
  int pending_load = -1;      // a slot chosen from the menu bar, loaded at the next statement
  unsigned warned_files = 0;  // files whose failed write has been reported (one bit each)
};

}  // namespace kv
