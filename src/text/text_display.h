// Text lines in the text window: ShowTextLine with its inline controls, line breaking and
// automatic click waits, the page operations and showing and hiding the window.
#pragma once

#include <string_view>
#include <vector>

#include "graphics/scene.h"
#include "platform/platform.h"
#include "text/text_window.h"

namespace kv {

struct Engine;

// How the bytes of an assembled text line are read.
enum class TextForm {
  kBase,     // double-byte text with the inline controls
  kQuoting,  // back-quoted segments of single-byte text; each back quote opens or closes one
  kPrefix,   // all single-byte text: waits, "!" commands, colours and a final "/" only
  kEnglish,  // all single-byte text: waits and a final "/" only
};

// Shows one assembled text line and records a "text" transcript event for it. `source_ends`,
// when given, holds for each byte of `text` the script position just behind the script text it
// came from; an automatic click wait handed to a `textgosub` routine resumes the script there.
// A line with single-byte text (any form but kBase, or kBase when the game's compatibility
// settings say so) is laid out by its glyphs' own advances with word wrap, records one "text"
// event per line it is shown on, and goes on to a new page where it would overflow the window.
void ShowTextLine(Engine& e, std::string_view text, const std::vector<int>* source_ends = nullptr,
                  TextForm form = TextForm::kBase);

// Pen to column 0 of the next line; past the last line of the page is a script error.
void NewLine(Engine& e);
// Starts an empty page: pen, text buttons, text layer, font; redraws a shown window.
void ClearPage(Engine& e);
// Takes the window off the screen unless `erasetextwindow 0` keeps it (`force` ignores that).
void HideTextWindow(Engine& e, bool force = false);
// Puts the window into the scene and shows its rectangle widened by `enlarge` pixels.
void ShowTextWindow(Engine& e, int enlarge);

// The window rectangle clamped to the screen (may be empty: right < left or bottom < top).
Rect ClampedWindowRect(const Engine& e);
// That rectangle widened right and down by `enlarge` pixels, still within the screen.
Rect EnlargedWindowRect(const Engine& e, int enlarge);
// Recomposes the enlarged window rectangle and shows it.
void RedrawWindowArea(Engine& e, int enlarge);
// The pen's pixel position without the ruby offset.
void PenPixel(const TextWindow& t, int& x, int& y);
// Lines on a page and characters on a line in the current direction.
int LinesPerPage(const TextWindow& t);
int CharactersPerLine(const TextWindow& t);

// Performs a wait that a routine handed back to the text line (after `return`).
void PerformDeferredWait(Engine& e, DeferredWait wait);
// Finishes the wait a `textgosub` routine took over (`texec`).
void FinishTexecWait(Engine& e);

}  // namespace kv
