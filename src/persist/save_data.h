// The contents of a save file "save%d.dat" as plain values, in the order of the file, and the
// one routine that writes them or reads them back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/button_state.h"
#include "graphics/effect_state.h"
#include "graphics/scene.h"
#include "script/call_stack.h"
#include "script/variables.h"
#include "sound/media_state.h"
#include "sound/sound_state.h"
#include "text/text_window.h"
#include "ui/right_menu_state.h"
#include "ui/wait_state.h"

namespace kv {

constexpr int32_t kSaveFormatVersion = 1;

// A save file's record: every subsystem's piece, plus what only the file has. The pieces are
// bases, so the layout routine reads as the file does (`d.bold`, `d.nums`, `d.midi_name`).
struct SaveData : TextWindowRecord,
                  RightMenuRecord,
                  WaitCursorRecord,
                  SceneRecord,
                  VariablesRecord,
                  CallStackRecord,
                  SoundRecord,
                  MediaRecord,
                  ButtonsRecord,
                  EffectsRecord {
  int32_t version = kSaveFormatVersion;
  // --- the resume section, added when the game is saved ---
  std::vector<std::string> pages;  // the backlog, oldest first
  int32_t lines = 0;               // line feeds before the save point
  int32_t colons = 0;              // colons from the save point back to its line start
  // --- the extension block of games in the later dialect (persist/save_extensions.h) ---
  std::string extension_block;  // as read: empty when the file has none
  // --- the trailer of `savegame2` ---
  bool has_trailer = false;
  std::string description;
};

// Backlog pages read from a file; a count beyond what the file holds stops at its end.
constexpr int32_t kMaxSavedPages = 10000;

// The snapshot a save point records: everything but the resume section.
std::string WriteSavePointSnapshot(const SaveData& d);
// Appends the resume section (`pages`, `lines`, `colons`) to a snapshot.
void AppendResumeSection(const SaveData& d, std::string& out);
// Reads a whole file: the snapshot (with `var_count` variables and `array_elements` array
// elements, which the running script decides), the resume section and the trailer. Missing data reads as 0 and
// empty strings.
SaveData ReadSaveFile(std::string_view file, int var_count, size_t array_elements);
// The text of a `savegame2` trailer at the end of a file ("" when there is none).
std::string TrailerText(std::string_view file, bool* found = nullptr);

}  // namespace kv
