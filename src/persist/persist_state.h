// State of save points, save files, global data, read marks and logs.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/picture.h"
#include "persist/save_data.h"

namespace kv {

struct PersistState {
  // The last save point's snapshot, with the resume section once a save has added it.
  std::string snapshot;
  bool have_save_point = false;
  bool resume_added = false;
  int save_point_pos = 0;  // the script position when the save point was taken
  // A save point at a statement that changes nothing a save file holds before the next
  // statement starts: taken for real only if a save happens before then (see save_game.cpp).
  bool deferred_point = false;
  int deferred_pos = 0;
  // The save point's extension block (empty for games that do not use the later dialect),
  // written after the resume section.
  std::string extension_block;
  SaveData scratch;  // reused by every save point, so that taking one allocates little

  std::string save_folder;  // `savedir`, without a trailing "\"
  bool globalon = false;
  bool labellog = false;
  std::string loadgosub_label;
  int savenumber = 9;
  SpriteImage screenshot;  // `getscreenshot`; no bitmap when there is none

  bool config_read = false;
  int pending_load = -1;      // a slot chosen from the menu bar, loaded at the next statement
  unsigned warned_files = 0;  // files whose failed write has been reported (one bit each)
};

// A restarted game: no load waiting from the menu bar.
void ResetPersistForRestart(PersistState& p);

}  // namespace kv
