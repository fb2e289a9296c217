// Buttons: the table's definitions, the hit test and looks of its entries, the extended-button
// strings and the button wait.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/button_state.h"
#include "graphics/scene.h"

namespace kv {

struct Engine;

// Result codes of a button wait besides button numbers.
namespace btn {
constexpr int32_t kRightClick = -1;
constexpr int32_t kTimeOut = -2;  // also the wheel turned away from the player (usewheel)
constexpr int32_t kWheelToward = -3;
constexpr int32_t kAreaLine = -4;
constexpr int32_t kTimeOutWheel = -5;
constexpr int32_t kEscape = -10;
constexpr int32_t kSpace = -11;
constexpr int32_t kPageUp = -12;
constexpr int32_t kPageDown = -13;
constexpr int32_t kEnter = -19;
constexpr int32_t kTab = -20;
constexpr int32_t kF1 = -21;  // F1 ... F12: -21 ... -32
constexpr int32_t kCursorUp = -40;
constexpr int32_t kCursorRight = -41;
constexpr int32_t kCursorDown = -42;
constexpr int32_t kCursorLeft = -43;
constexpr int32_t kInsert = -50;
constexpr int32_t kZ = -51;
constexpr int32_t kX = -52;
constexpr int32_t kC = -53;
constexpr int32_t kSkipChanged = -60;
constexpr int32_t kAutoChanged = -61;
}  // namespace btn

// Appends an entry; the 512th definition is a script error.
void AddButton(Engine& e, const ButtonEntry& entry);
// `btndef`: the shared settings and the table back to their start (the picture is the caller's).
void ResetButtonSettings(Engine& e);

// Runs an extended-button string: hides, shows, moves sprites and plays sounds. Marks what
// changed dirty; does not present.
void ApplyExbtnString(Engine& e, std::string_view text);

// Whether the pixel (x, y) of the picture's current cell is transparent.
bool IsTransparentAt(const SpriteImage& picture, int x, int y);

// The table entry under (x, y), or -1 (the page's text buttons are not in the table).
int TableButtonAt(Engine& e, int x, int y);

// Draws table entry `index` in its normal (false) or hovered look: a picture region, a sprite
// cell, an extended-button string. Selection buttons are text and left to the caller.
void DrawButtonEntry(Engine& e, int index, bool active);

}  // namespace kv
