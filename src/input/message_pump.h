// The message pump: what the window's input events do to the input state, the keys held, the
// window timer, and the queue that hands menu commands up to the host.
#pragma once

#include <cstdint>

#include "input/menu_commands.h"
#include "platform/platform.h"

namespace kv {

struct Engine;

// Sleeps `pause_ms`, ticks the window timer when it is due, then handles at most one input
// event. Menu commands the event chose are queued, not run. Returns true when an event was
// handled; `handled` (optional) receives it.
bool PumpInput(Engine& e, uint32_t pause_ms, InputEvent* handled = nullptr);

// Runs the queued menu commands, oldest first, through the host's handler.
void RunMenuCommands(Engine& e);

// Runs one menu command now (a command of the script that does what a menu item does).
void RunMenuCommand(Engine& e, int command);

// One pass of the pump outside a modal loop: PumpInput, then the menu commands it queued.
bool MessagePump(Engine& e, uint32_t pause_ms, InputEvent* handled = nullptr);

// Handles the events waiting now, at most `max_events` (a flood cannot keep the caller here).
void PumpPending(Engine& e, int max_events);

// What the window does with one input event; menu commands (and the close box) are queued.
void HandleInputEvent(Engine& e, const InputEvent& event);

// Whether a key is held (always "up" while the window is not in the foreground).
bool KeyDown(Engine& e, int vk_code);

// Whether the skip key (Ctrl, or Ctrl+Alt after `ctrlalt`) is held.
bool SkipKeyHeld(Engine& e);

// Attaches or detaches the menu bar (full-screen mode), unless the script deleted it.
void AttachMenuBar(Engine& e, bool attached);

// The period of the window timer.
constexpr uint32_t kWindowTimerMs = 30;

// The work of the 30 ms window timer (looping sounds, CD audio, movies).
void WindowTimerTick(Engine& e);
// Whether WindowTimerTick has anything to look after as time passes. Long waits on a virtual
// clock skip ahead only while it has not, so keep the two in step.
bool WindowTimerHasWork(const Engine& e);

}  // namespace kv
