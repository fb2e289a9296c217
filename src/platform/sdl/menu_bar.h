// The menu bar the SDL backend draws itself (SDL has no native menus): layout, hit-testing and
// the mouse and keyboard behaviour of a Windows menu bar, kept free of SDL so that it can be
// tested without a display. Coordinates are the window's, with the bar's strip at the top
// (y = 0 ... bar_height() - 1) and pop-ups laid over the game area below it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kv {

struct MenuRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// An item as shown: the UTF-8 label without its "&", the access letter and where it is drawn.
struct MenuEntry {
  std::string label;     // UTF-8, "&&" turned into "&", the "&" of the access letter removed
  std::string shortcut;  // the part after a tab, drawn right-aligned ("Alt+Enter")
  int underline = -1;    // byte offset in `label` of the access letter, -1 when none
  char access = 0;       // the access letter in upper case, 0 when none
  int command = 0;
  bool checked = false;
  bool enabled = true;
  bool separator = false;
  std::vector<MenuEntry> children;
  MenuRect rect;  // bar titles only: where the title is
  bool IsPopup() const { return !children.empty(); }
};

// An open pop-up: which entries it shows, where, and which of them is highlighted.
struct OpenPopup {
  const std::vector<MenuEntry>* entries = nullptr;
  MenuRect rect;
  std::vector<MenuRect> items;  // one per entry
  int hot = -1;
};

// What an input did to the menu.
struct MenuResult {
  bool consumed = false;  // the input belonged to the menu and must not reach the game
  bool redraw = false;    // the menu's look changed
  int command = 0;        // non-zero: this item was chosen
};

class MenuBarModel {
 public:
  // Width in pixels of a UTF-8 text in the menu's font.
  using MeasureFn = std::function<int(std::string_view)>;

  static constexpr int kPadX = 8;          // space left and right of a bar title
  static constexpr int kGutter = 20;       // check-mark column and sub-menu arrow column
  static constexpr int kSeparatorH = 8;    // height of a separator line
  static constexpr int kShortcutGap = 24;  // between a label and its shortcut text

  MenuBarModel(MeasureFn measure, int line_height);

  // Replaces the bar (Shift_JIS texts); everything open is closed. An empty bar has no strip.
  void SetBar(const std::vector<MenuItem>& bar);
  // The window width pop-ups are kept inside.
  void SetWindowWidth(int width) { window_width_ = width; }

  bool empty() const { return bar_.empty(); }
  int bar_height() const { return bar_.empty() ? 0 : line_height_ + 8; }
  int item_height() const { return line_height_ + 6; }
  const std::vector<MenuEntry>& bar() const { return bar_; }
  // The bar title that is highlighted (-1: none) and the pop-ups open, outermost first.
  int bar_hot() const { return bar_hot_; }
  const std::vector<OpenPopup>& popups() const { return open_; }
  // The bar has the keyboard (after F10/Alt) or a pop-up is open.
  bool active() const { return active_; }

  // Mouse in window coordinates. A press outside the menu while it is active closes it and is
  // swallowed, as a click that dismisses a Windows menu is.
  MenuResult MouseMove(int x, int y);
  MenuResult MouseDown(int x, int y);
  MenuResult MouseUp(int x, int y);
  // Keys as virtual-key codes; `alt` tells whether Alt is held (for Alt+letter).
  MenuResult KeyDown(int vk, bool alt);
  MenuResult KeyUp(int vk);
  // Closes everything (focus lost, bar detached).
  MenuResult Close();

 private:
  void Layout(std::vector<MenuEntry>& entries);
  void OpenBarPopup(int index, bool highlight_first);
  void OpenChild(int level, int index, bool highlight_first);
  void CloseFrom(size_t level);
  MenuResult Choose(const MenuEntry& entry);
  MenuResult Activate(const MenuEntry& entry, int level, int index);
  int BarHit(int x, int y) const;
  // The deepest pop-up containing the point and the entry under it (-1: none).
  bool PopupHit(int x, int y, int& level, int& index) const;
  int NextSelectable(const std::vector<MenuEntry>& entries, int from, int step) const;
  int FindAccess(const std::vector<MenuEntry>& entries, int vk) const;

  MeasureFn measure_;
  int line_height_ = 12;
  int window_width_ = 640;
  std::vector<MenuEntry> bar_;
  std::vector<OpenPopup> open_;
  int bar_hot_ = -1;
  bool active_ = false;
  bool alt_armed_ = false;  // Alt went down and nothing else happened since
  int pressed_title_ = -1;  // the bar title a press opened (its release keeps it open)
};

// Turns one Shift_JIS menu text into its label, shortcut and access letter.
MenuEntry MakeMenuEntry(const MenuItem& item);

}  // namespace kv
