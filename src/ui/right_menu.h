// The right-click handling: hiding the window until the next click, the backlog, the script's
// routine, or the menu over the darkened screen with its save and load slot screens.
#pragma once

#include <string>

namespace kv {

struct Engine;

// Runs the right-click handling. `code` is -1 for a right click (or `systemcall rmenu`),
// otherwise the system call's action (menu_action::...). For the routine of `rgosub`,
// `resume_wait_kind` (0 click, 1 page, 2 selection) and `resume_position` say what its
// `return` comes back to.
void RightClickAction(Engine& e, int code, int resume_wait_kind, int resume_position);

// The slot screen: `save` true for saving, false for loading. Returns the chosen slot (0 is
// slot 1) and its name in `name` (for the confirmation), or -1 when the player cancelled.
int SlotMenu(Engine& e, bool save, std::string* name);

// Hides the window until the next click (or Space or Escape), then shows it again.
void WindowErase(Engine& e);

}  // namespace kv
