// The click and page waits, the timed wait, auto mode's time and the wait cursors.
#pragma once

#include <cstdint>
#include <string_view>

namespace kv {

struct Engine;

// Which wait cursor a click wait shows.
enum class WaitCursorKind { kNone = 0, kClick = 1, kPage = 2 };

// The click wait behind `@`, `\` and `click`. (pen_x, pen_y) is the text pen's pixel position,
// added to the offset of a relative wait cursor. When it returns the caller checks
// WaitInterrupted() before going on.
void ClickWait(Engine& e, WaitCursorKind cursor, int pen_x = 0, int pen_y = 0);

// Milliseconds until a wait for the player has work due that no input brings: an animation
// cell, the wait cursor's next cell, a layer's timer, the window timer while something sounds
// (UINT32_MAX: nothing until input comes). A click wait in a window sleeps that long.
uint32_t MsUntilWaitWork(Engine& e);

// True when the last click wait ended because the script must not go on where it was: a
// right-click routine was entered, a reset is pending or requested, a game was loaded, or the
// window is closing.
bool WaitInterrupted(const Engine& e);

// Whether a wait of `elapsed_ms` has lasted as long as auto mode waits after a line (`automode_time`:
// milliseconds, or when negative that many per character of the line).
bool AutoTimeElapsed(const Engine& e, uint32_t elapsed_ms);

// The right-click handling of a click wait or a selection (what `rmenu`, `roff`, `rlookback` and
// `rgosub` chose). For the routine of `rgosub`, `resume_position` is pushed for its `return`,
// which then re-enters the wait (`resume_wait_kind` 0 click, 1 page; 2 a selection, which the
// script position itself re-runs).
void RunRightClickHandling(Engine& e, int resume_wait_kind, int resume_position);

// Waits `ms` milliseconds, pumping input; `cancellable` waits end on a click or the skip key.
void TimedWait(Engine& e, uint32_t ms, bool cancellable);

// Loads a wait cursor's picture (slot 0 click, 1 page). `optional`: a missing file gives the
// small black stand-in picture instead of a load error (the engine's own default cursors).
void LoadWaitCursor(Engine& e, int slot, std::string_view image_text, bool optional);

// The picture string of a wait cursor the game has not replaced (slot 0 click, 1 page).
std::string_view DefaultCursorSpec(int slot);

}  // namespace kv
