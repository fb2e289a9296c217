// The main window's input handling, its menu bar and the message pump the waits call.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace kv {

struct Engine;

// Command numbers of the menu bar ("IDR_MENU") and of the accelerator.
namespace menu {
constexpr int kEnd = 40001;
constexpr int kFullScreen = 40002;
constexpr int kWindowed = 40003;
constexpr int kDefaultFont = 40004;
constexpr int kVersion = 40005;
constexpr int kSkip = 40006;
constexpr int kClickPage = 40007;
constexpr int kClickDefault = 40008;
constexpr int kSpeedSlow = 40014;
constexpr int kSpeedNormal = 40015;
constexpr int kSpeedFast = 40016;
constexpr int kSoundOn = 40017;
constexpr int kSoundOff = 40018;
constexpr int kAutoMode = 40019;
constexpr int kCdDrive = 40020;
constexpr int kCdOn = 40021;
constexpr int kCdOff = 40022;
constexpr int kVolumeDialog = 40024;
constexpr int kReadSkipOn = 40025;
constexpr int kReadSkipOff = 40026;
constexpr int kReset = 40028;
constexpr int kToggleFullScreen = 40029;  // Alt+Enter
constexpr int kTextSpeedDialog = 40030;
constexpr int kAutoSpeedDialog = 40031;
constexpr int kFontItemCount = 180;  // commands 0 ... 179 choose a font of the font menu
// The save and load pop-ups of this engine: one item per slot, 1 ... kMaxMenuSlots.
constexpr int kSaveSlotBase = 41000;  // + slot
constexpr int kLoadSlotBase = 41100;  // + slot
constexpr int kMaxMenuSlots = 20;
}  // namespace menu

// Sleeps `pause_ms` (0, 2 or 6 in the waits), then handles at most one input event.
// Returns true when an event was handled; `handled` (optional) receives it.
bool MessagePump(Engine& e, uint32_t pause_ms, InputEvent* handled = nullptr);

// What the window procedure does with one input event.
void HandleInputEvent(Engine& e, const InputEvent& event);

// A menu command, chosen from the bar or posted by a command.
void HandleMenuCommand(Engine& e, int command);

// The close box: asks for confirmation and ends the engine on Yes.
void RequestClose(Engine& e);

// Whether a key is held (always "up" while the window is not in the foreground).
bool KeyDown(Engine& e, int vk_code);

// The menu bar as engine state makes it now: items, texts and check marks.
std::vector<MenuItem> BuildMainMenu(const Engine& e);
// Hands the menu bar to the platform when it differs from the one shown.
void RefreshMenuBar(Engine& e);
// `game`: the auto-mode item and the volume dialog item leave the menu unless `automode` ran.
void TrimMenuForGame(Engine& e);

// Attaches or detaches the menu bar (full-screen mode), unless the script deleted it.
void AttachMenuBar(Engine& e, bool attached);

// The skip item (and the key N): skip mode goes on unless read-skip keeps it off at unread text.
void RequestSkipMode(Engine& e);

// The period of the window timer.
constexpr uint32_t kWindowTimerMs = 30;

// The work of the 30 ms window timer (looping sounds, CD audio, movies).
void WindowTimerTick(Engine& e);
// Whether WindowTimerTick has anything to look after as time passes. Long waits on a virtual
// clock skip ahead only while it has not, so keep the two in step.
bool WindowTimerHasWork(const Engine& e);

}  // namespace kv
