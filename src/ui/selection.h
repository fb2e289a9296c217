// Selections: the choice list run in the text window (`select`, `selgosub`, `selnum`) or, in its
// menu form, centred on the darkened screen for the right-click menu; the in-screen Yes/No
// prompt; and the interface voices of selections, menus and click waits.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kv {

struct Engine;

// How the right-click menu draws: its glyph size, pitches, bold and shadow (`menusetwindow`),
// and the colour the screen is darkened with.
struct MenuStyle {
  int font_w = 26, font_h = 26;
  int pitch_x = 26, pitch_y = 28;
  int bold = 0;
  int shadow = 0;
  uint32_t tint = 0x999999;
};

// What a selection ended with. A choice's index is 0 or more.
constexpr int kSelectionCancelled = -1;  // right click or Escape (menu form), or the right-click
                                         // handling took over (text-window form)

// Runs a selection in the text window: the choices are drawn from (column, line) of the window
// (normally the pen), one after the other, in `selectcolor`'s colours; the player points with
// the mouse or the Up and Down keys and picks with a click, Space or Enter. The wheel turned
// away opens the backlog; a right click or Escape runs the right-click handling. Returns the
// index of the choice, kSelectionCancelled when the right-click handling entered its routine,
// loaded a game or asked for a reset, or 0 when the menu's reset item ended it
// (e.req.menu_reset is then set).
int RunSelection(Engine& e, std::span<const std::string> texts, int column, int line);
// The same for the selection commands: when the right-click routine is entered, its `return`
// comes back to `resume_position` (the command's start, so that the selection runs again).
int RunSelectionResumingAt(Engine& e, std::span<const std::string> texts, int column, int line, int resume_position);

// The menu form, for the right-click menu: the screen is recomposed without the text window,
// darkened with `style.tint` and shown; the items (Shift_JIS) are drawn centred one per line in
// `menuselectcolor`'s colours with the menu's metrics, and the player picks one as above.
// Returns the item's index, or kSelectionCancelled on a right click or Escape (with the
// `menu_cancel` voice). 0 when the menu's reset item ended it (e.req.menu_reset is then set).
// The items stay on the darkened screen; the caller recomposes the screen when it is done.
int RunMenuSelection(Engine& e, std::span<const std::string> items, const MenuStyle& style);

// The menu's metrics as a string geometry (over the whole screen), and its backdrop: the screen
// recomposed without the text window, darkened with `tint` and shown.
struct StringGeometry;
StringGeometry MenuGeometry(const Engine& e, const MenuStyle& style);
void DarkenScreen(Engine& e, uint32_t tint);

// The in-screen Yes/No prompt of the right-click menu: darkens the screen afresh as the menu
// does, shows `message` (Shift_JIS) centred with "はい　" and "いいえ" below it, and returns 1 for
// Yes, 0 for No, or -1 when cancelled (right click, Escape) or ended by the menu's reset item.
int YesNoPrompt(Engine& e, std::string_view message, const MenuStyle& style);

// Plays one interface voice (a selection's, the menu's, a click wait's or the backlog's); an
// empty name plays nothing. `kind` says what it is for ("select_open", "click", ...).
void PlayInterfaceVoice(Engine& e, const std::string& file, std::string_view kind);

}  // namespace kv
