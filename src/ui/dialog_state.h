// State of the settings and input dialogs and of the script's own menu bar.
#pragma once

#include <string>
#include <vector>

namespace kv {

// One entry of the script's own menu bar (`insertmenu`): an item sending a menu command, the
// font pop-up, or a pop-up of its own.
struct CustomMenuNode {
  enum class Kind { kItem, kFonts, kSub };
  Kind kind = Kind::kItem;
  std::string text_sjis;
  int command = 0;
  std::vector<CustomMenuNode> children;  // kSub: what was inserted into it
};

struct DialogState {
  // Menu customisation.
  bool custom_menu = false;  // `resetmenu` ran: the bar is `custom_bar`
  std::vector<CustomMenuNode> custom_bar;
  std::vector<int> killed_positions;  // `killmenu` on the engine's own bar, in order

  // The volumes and the CD drive the dialogs edit belong to the sound and CD players
  // (SoundState, MediaState); the dialogs read and set them there.

  // The input dialog (`input`, `inputstr`, `inputnum`; the debug mode's variable editor).
  int input_max = 0;             // maximum byte length; -1: number input
  bool input_fullwidth = false;  // only double-byte characters
  std::string input_message;     // the label; kept, so that the next input shows it again
  std::string input_result;
};

}  // namespace kv
