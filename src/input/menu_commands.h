// The numbers of the menu commands the window delivers: its menu bar ("IDR_MENU"), the
// accelerator, and the close box.
#pragma once

namespace kv::menu {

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
// The close box travels the menu-command queue too; no menu item has a negative number.
constexpr int kCloseBox = -1;

}  // namespace kv::menu
