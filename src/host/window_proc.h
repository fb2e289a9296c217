// The main window's input handling and the message pump the waits call.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace kv {

struct Engine;

// Menu command numbers of the main menu.
namespace menu {
constexpr int kEnd = 40001;
constexpr int kReset = 40028;
}  // namespace menu

// Sleeps `pause_ms` (0, 2 or 6 in the waits), then handles at most one input event.
// Returns true when an event was handled.
bool MessagePump(Engine& e, uint32_t pause_ms);

// What the window procedure does with one input event.
void HandleInputEvent(Engine& e, const InputEvent& event);

// The close box: asks for confirmation and ends the engine on Yes.
void RequestClose(Engine& e);

}  // namespace kv
