// The text display entry point and the waits for the player that text lines cause.
#pragma once

#include <string_view>

#include "platform/platform.h"
#include "text/text_window.h"

namespace kv {

struct Engine;

// Shows one assembled text line. This stand-in records the line in the transcript ("text"
// event) and waits at each "@" (click) and "\" (page); the text window proper replaces it.
void ShowTextLine(Engine& e, std::string_view text);

// Performs a wait that a routine handed back to the text line (after `return`).
void PerformDeferredWait(Engine& e, DeferredWait wait);
// Finishes the wait a `textgosub` routine took over (`texec`).
void FinishTexecWait(Engine& e);

}  // namespace kv
