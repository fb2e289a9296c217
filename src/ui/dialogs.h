// The engine's modal dialogs: CD drive, volumes, text and auto-mode speeds, the one-line text
// and number input, and the empty save/load dialog. The platform draws them (or answers them
// from scripted input); the rules of each live here.
#pragma once

#include <string>
#include <string_view>

#include "common/compat.h"

namespace kv {

struct Engine;

void ShowCdDriveDialog(Engine& e);
void ShowVolumeDialog(Engine& e);
void ShowTextSpeedDialog(Engine& e);
void ShowAutoSpeedDialog(Engine& e);
// The save/load dialog of `systemcall savedlg` / `loaddlg`: OK and Cancel both just close it.
void ShowSaveLoadDialog(Engine& e, bool save);

// The input dialog. `max_bytes` < 0 is number mode. The result (Shift_JIS) is what was
// accepted, or the initial text when the dialog was closed with Escape (possible only when
// that text is not empty).
struct InputDialogRequest {
  std::string message;
  std::string initial;
  int max_bytes = 255;
  bool fullwidth = false;
  int width_pt = 0, height_pt = 0, edit_width_pt = 0, edit_height_pt = 0;  // 0: default size
};
std::string RunInputDialog(Engine& e, const InputDialogRequest& request);

// The input dialog's checks on "決定": empty when the text is accepted, else the message box
// text (Shift_JIS) that keeps the dialog open.
std::string CheckInputText(std::string_view text, int max_bytes, bool fullwidth,
                           TextEncoding encoding = TextEncoding::kShiftJis);

// The voice, effect and music volumes (0-100) as the sound code keeps them; setting them takes
// effect in the mix at once (the music volume also becomes the script's music volume).
struct Volumes {
  int voice = 100, effect = 100, music = 100;
};
Volumes CurrentVolumes(const Engine& e);
void SetVolumes(Engine& e, const Volumes& v);

}  // namespace kv
