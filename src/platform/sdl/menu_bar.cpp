// Menu bar behaviour: where titles and pop-ups go, what the mouse and keys do to them.
#include "platform/sdl/menu_bar.h"

#include <algorithm>

#include "common/sjis.h"

namespace kv {

namespace {

// Only ASCII letters change, so the bytes of UTF-8 sequences pass through as they are.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only separators are skipped; disabled entries can still be highlighted.
bool Selectable(const MenuEntry& e) { return !e.separator; }

}  // namespace

// The text is converted from Shift-JIS to UTF-8 and split at the first tab into label and
// shortcut. "&x" keeps x and marks it, "&&" gives one "&". "&File\tCtrl+F" gives label "File",
// underline 0, access 'F' and shortcut "Ctrl+F".
MenuEntry MakeMenuEntry(const MenuItem& item) {
  MenuEntry out;
  out.command = item.command;
  out.checked = item.checked;
  out.enabled = item.enabled;
  out.separator = item.separator;
  const std::string utf8 = SjisToUtf8(item.text_sjis);
  std::string* target = &out.label;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\t' && target == &out.label) {
      target = &out.shortcut;
      continue;
    }
    // An "&" at the very end has no character after it and is kept as written.
    if (c == '&' && i + 1 < utf8.size()) {
      const char next = utf8[++i];
      // Only the first marker in the label sets the underline; the access key is set only for
      // ASCII letters and digits, in upper case. A marker in the shortcut is dropped without
      // effect.
      if (next != '&' && target == &out.label && out.underline < 0) {
        out.underline = static_cast<int>(out.label.size());
        const char up = UpperAscii(next);
        if ((up >= 'A' && up <= 'Z') || (up >= '0' && up <= '9')) out.access = up;
      }
      target->push_back(next);
      continue;
    }
    target->push_back(c);
  }
  for (const MenuItem& child : item.children) out.children.push_back(MakeMenuEntry(child));
  return out;
}

MenuBarModel::MenuBarModel(MeasureFn measure, int line_height)
    : measure_(std::move(measure)), line_height_(std::max(line_height, 1)) {}

void MenuBarModel::SetBar(const std::vector<MenuItem>& bar) {
  Close();
  bar_.clear();
  for (const MenuItem& item : bar) bar_.push_back(MakeMenuEntry(item));
  int x = 0;
  for (MenuEntry& title : bar_) {
    // Titles run left to right from x 0, each as wide as its label plus kPadX on both sides.
    title.rect = {x, 0, measure_(title.label) + 2 * kPadX, bar_height()};
    x += title.rect.w;
  }
}

int MenuBarModel::BarHit(int x, int y) const {
  for (size_t i = 0; i < bar_.size(); ++i) {
    if (bar_[i].rect.Contains(x, y)) return static_cast<int>(i);
  }
  return -1;
}

// Searched from the deepest pop-up outwards, so a sub-menu lying over its parent wins; `index` is
// -1 inside a pop-up but over no item, such as its frame.
bool MenuBarModel::PopupHit(int x, int y, int& level, int& index) const {
  for (size_t l = open_.size(); l-- > 0;) {
    if (!open_[l].rect.Contains(x, y)) continue;
    level = static_cast<int>(l);
    index = -1;
    for (size_t i = 0; i < open_[l].items.size(); ++i) {
      if (open_[l].items[i].Contains(x, y)) index = static_cast<int>(i);
    }
    return true;
  }
  return false;
}

// Steps from `from` and wraps; a negative `from` starts before the first entry (step +1) or after
// the last (step -1). With four entries, from 3 with step 1 gives 0; -1 when every entry is a
// separator.
int MenuBarModel::NextSelectable(const std::vector<MenuEntry>& entries, int from, int step) const {
  const int n = static_cast<int>(entries.size());
  if (n == 0) return -1;
  int i = from < 0 ? (step > 0 ? -1 : n) : from;
  for (int k = 0; k < n; ++k) {
    // The second modulo keeps a negative step in range.
    i = ((i + step) % n + n) % n;
    if (Selectable(entries[static_cast<size_t>(i)])) return i;
  }
  return -1;
}

// The upper-case access character is compared directly with the key code.
int MenuBarModel::FindAccess(const std::vector<MenuEntry>& entries, int vk) const {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].access != 0 && entries[i].access == vk && Selectable(entries[i])) return static_cast<int>(i);
  }
  return -1;
}

void MenuBarModel::CloseFrom(size_t level) {
  if (open_.size() > level) open_.resize(level);
}

// Lays out a pop-up of `entries` whose top-left corner wants to be at (x, y); `left_x` is where
// it goes instead when it would leave the window on the right (a sub-menu flips to the left of
// its parent).
static OpenPopup LayOutPopup(const std::vector<MenuEntry>& entries, int x, int y, int left_x, int window_width,
                             int item_h, const MenuBarModel::MeasureFn& measure) {
  OpenPopup p;
  p.entries = &entries;
  int text_w = 0, h = 2;
  for (const MenuEntry& e : entries) {
    int w = measure(e.label);
    if (!e.shortcut.empty()) w += MenuBarModel::kShortcutGap + measure(e.shortcut);
    text_w = std::max(text_w, w);
    h += e.separator ? MenuBarModel::kSeparatorH : item_h;
  }
  p.rect.w = text_w + 2 * MenuBarModel::kGutter;
  p.rect.h = h + 2;
  // A pop-up that would leave the window on the right goes to `left_x`, and is then clamped inside
  // the window.
  if (x + p.rect.w > window_width) x = left_x;
  p.rect.x = std::max(0, std::min(x, window_width - p.rect.w));
  p.rect.y = y;
  // Items start two pixels inside the frame; the pop-up is two pixels taller than the items and
  // their padding.
  int cy = y + 2;
  for (const MenuEntry& e : entries) {
    const int eh = e.separator ? MenuBarModel::kSeparatorH : item_h;
    p.items.push_back({p.rect.x + 2, cy, p.rect.w - 4, eh});
    cy += eh;
  }
  return p;
}

// All open pop-ups are replaced; a title with no children is only highlighted.
void MenuBarModel::OpenBarPopup(int index, bool highlight_first) {
  open_.clear();
  bar_hot_ = index;
  active_ = true;
  const MenuEntry& title = bar_[static_cast<size_t>(index)];
  if (!title.IsPopup()) return;
  open_.push_back(
      LayOutPopup(title.children, title.rect.x, bar_height(), title.rect.x, window_width_, item_height(), measure_));
  if (highlight_first) open_.back().hot = NextSelectable(title.children, -1, 1);
}

void MenuBarModel::OpenChild(int level, int index, bool highlight_first) {
  CloseFrom(static_cast<size_t>(level) + 1);
  OpenPopup& parent = open_[static_cast<size_t>(level)];
  parent.hot = index;
  const MenuEntry& entry = (*parent.entries)[static_cast<size_t>(index)];
  // A disabled sub-menu entry is highlighted but not opened.
  if (!entry.IsPopup() || !entry.enabled) return;
  const MenuRect& at = parent.items[static_cast<size_t>(index)];
  // The child overlaps the parent's right edge by two pixels, and its top sits two pixels above
  // the item so its first item lines up with it.
  OpenPopup child = LayOutPopup(entry.children, parent.rect.x + parent.rect.w - 2, at.y - 2, 0, window_width_,
                                item_height(), measure_);
  // Flip to the left of the parent when there is no room on the right.
  if (child.rect.x < parent.rect.x + parent.rect.w - 2) {
    child = LayOutPopup(entry.children, std::max(0, parent.rect.x - child.rect.w + 2), at.y - 2, 0, window_width_,
                        item_height(), measure_);
  }
  if (highlight_first) child.hot = NextSelectable(entry.children, -1, 1);
  open_.push_back(std::move(child));
}

MenuResult MenuBarModel::Close() {
  MenuResult r;
  // A redraw is asked for only when something was showing.
  r.redraw = active_ || !open_.empty();
  open_.clear();
  active_ = false;
  bar_hot_ = -1;
  pressed_title_ = -1;
  return r;
}

MenuResult MenuBarModel::Choose(const MenuEntry& entry) {
  const int command = entry.command;
  MenuResult r = Close();
  r.consumed = true;
  r.redraw = true;
  r.command = command;
  return r;
}

MenuResult MenuBarModel::Activate(const MenuEntry& entry, int level, int index) {
  MenuResult r{true, true, 0};
  // A separator or disabled entry swallows the input and does nothing.
  if (entry.separator || !entry.enabled) return r;
  if (entry.IsPopup()) {
    if (level < 0) {
      OpenBarPopup(index, true);
    } else {
      OpenChild(level, index, true);
    }
    return r;
  }
  return Choose(entry);
}

MenuResult MenuBarModel::MouseMove(int x, int y) {
  // Mouse moves matter only while the menu is active.
  if (!active_) return {};
  MenuResult r{true, false, 0};
  int level = -1, index = -1;
  if (PopupHit(x, y, level, index)) {
    OpenPopup& p = open_[static_cast<size_t>(level)];
    // Hovering a separator counts as hovering no item.
    if (index >= 0 && (*p.entries)[static_cast<size_t>(index)].separator) index = -1;
    const bool child_open = open_.size() > static_cast<size_t>(level) + 1;
    if (index >= 0 && (*p.entries)[static_cast<size_t>(index)].IsPopup()) {
      // A sub-menu is reopened only when the mouse reaches another such entry or its child has
      // been closed, so moving within the entry does not rebuild it.
      if (p.hot != index || !child_open) {
        OpenChild(level, index, false);
        r.redraw = true;
      }
    } else if (index != p.hot || child_open) {
      CloseFrom(static_cast<size_t>(level) + 1);
      p.hot = index;
      r.redraw = true;
    }
    return r;
  }
  const int t = BarHit(x, y);
  if (t >= 0 && t != bar_hot_) {
    // Sliding along the bar moves an open pop-up with it; with only the keyboard highlight it
    // just moves the highlight.
    if (!open_.empty() || pressed_title_ >= 0) {
      OpenBarPopup(t, false);
    } else {
      bar_hot_ = t;
    }
    r.redraw = true;
  }
  return r;
}

MenuResult MenuBarModel::MouseDown(int x, int y) {
  const int t = BarHit(x, y);
  if (t >= 0) {
    // Clicking the title of the open pop-up closes the menu.
    if (active_ && !open_.empty() && bar_hot_ == t) {
      MenuResult r = Close();
      r.consumed = true;
      return r;
    }
    OpenBarPopup(t, false);
    // The pressed title lets a release on a title with no children choose it, and lets MouseMove
    // slide the pop-up along the bar.
    pressed_title_ = t;
    return {true, true, 0};
  }
  int level = -1, index = -1;
  // Presses inside a pop-up are swallowed; items are chosen on release.
  if (PopupHit(x, y, level, index)) return {true, false, 0};
  if (active_) {
    MenuResult r = Close();
    r.consumed = true;
    return r;
  }
  return {};
}

MenuResult MenuBarModel::MouseUp(int x, int y) {
  const int pressed = pressed_title_;
  pressed_title_ = -1;
  int level = -1, index = -1;
  if (PopupHit(x, y, level, index)) {
    // A release inside a pop-up but on no item leaves the menu open.
    if (index < 0) return {true, false, 0};
    const MenuEntry& e = (*open_[static_cast<size_t>(level)].entries)[static_cast<size_t>(index)];
    if (e.IsPopup() || e.separator || !e.enabled) return {true, false, 0};
    return Choose(e);
  }
  const int t = BarHit(x, y);
  // A title with no children is chosen only when pressed and released on it.
  if (t >= 0 && t == pressed && !bar_[static_cast<size_t>(t)].IsPopup()) {
    const MenuEntry& e = bar_[static_cast<size_t>(t)];
    if (e.enabled) return Choose(e);
    MenuResult r = Close();
    r.consumed = true;
    return r;
  }
  // Any other release is swallowed while active or over the bar, and the menu stays open, so both
  // press-drag-release and click-then-click work.
  return {active_ || t >= 0, false, 0};
}

MenuResult MenuBarModel::KeyDown(int vk, bool alt) {
  if (bar_.empty()) return {};
  // Pressing Alt only arms it; KeyUp toggles the menu on release, and any other key pressed
  // between disarms it, so Alt+letter does not toggle.
  if (vk == vk::kMenu) {
    alt_armed_ = true;
    return {};
  }
  alt_armed_ = false;
  // F10 toggles keyboard mode, with the first title highlighted and nothing open.
  if (vk == vk::kF10) {
    if (active_) {
      MenuResult r = Close();
      r.consumed = true;
      return r;
    }
    active_ = true;
    bar_hot_ = 0;
    return {true, true, 0};
  }
  if (!active_) {
    // While inactive, only Alt with an access letter opens the menu.
    if (!alt) return {};
    const int t = FindAccess(bar_, vk);
    if (t < 0) return {};
    return Activate(bar_[static_cast<size_t>(t)], -1, t);
  }
  MenuResult r{true, true, 0};
  const int n = static_cast<int>(bar_.size());
  if (bar_hot_ < 0) bar_hot_ = 0;
  OpenPopup* deepest = open_.empty() ? nullptr : &open_.back();
  const int level = static_cast<int>(open_.size()) - 1;
  // The title highlight wraps; a pop-up is reopened only when one was open.
  auto move_title = [&](int step) {
    const bool had_popup = !open_.empty();
    bar_hot_ = ((bar_hot_ + step) % n + n) % n;
    open_.clear();
    if (had_popup) OpenBarPopup(bar_hot_, true);
  };
  switch (vk) {
    case vk::kLeft:
      // Left closes a sub-menu, or else moves to the previous title.
      if (open_.size() > 1) {
        open_.pop_back();
      } else {
        move_title(-1);
      }
      return r;
    case vk::kRight:
      // A sub-menu the mouse opened has no highlight yet: Right steps into it.
      if (open_.size() > 1 && deepest->hot < 0) {
        deepest->hot = NextSelectable(*deepest->entries, -1, 1);
      } else if (deepest != nullptr && deepest->hot >= 0 &&
                 (*deepest->entries)[static_cast<size_t>(deepest->hot)].IsPopup()) {
        OpenChild(level, deepest->hot, true);
      } else {
        move_title(+1);
      }
      return r;
    case vk::kDown:
    case vk::kUp: {
      const int step = vk == vk::kDown ? 1 : -1;
      // With nothing open, Down opens the title's pop-up on its first selectable entry and Up on
      // its last.
      if (deepest == nullptr) {
        if (bar_[static_cast<size_t>(bar_hot_)].IsPopup()) {
          OpenBarPopup(bar_hot_, false);
          open_.back().hot = NextSelectable(*open_.back().entries, -1, step);
        }
        return r;
      }
      // Inside a pop-up the highlight wraps past the ends.
      deepest->hot = NextSelectable(*deepest->entries, deepest->hot, step);
      return r;
    }
    case vk::kReturn:
      if (deepest == nullptr) return Activate(bar_[static_cast<size_t>(bar_hot_)], -1, bar_hot_);
      // With no highlight, Enter does nothing.
      if (deepest->hot < 0) return r;
      return Activate((*deepest->entries)[static_cast<size_t>(deepest->hot)], level, deepest->hot);
    case vk::kEscape:
      // Escape closes one pop-up at a time; at the bar it leaves the menu.
      if (deepest != nullptr) {
        open_.pop_back();
        return r;
      }
      r = Close();
      r.consumed = true;
      return r;
    default: break;
  }
  // An access letter of the innermost open list (the bar when nothing is open).
  if (deepest == nullptr) {
    const int t = FindAccess(bar_, vk);
    if (t >= 0) return Activate(bar_[static_cast<size_t>(t)], -1, t);
  } else {
    const int i = FindAccess(*deepest->entries, vk);
    if (i >= 0) return Activate((*deepest->entries)[static_cast<size_t>(i)], level, i);
  }
  return r;  // the menu has the keyboard: other keys go nowhere
}

MenuResult MenuBarModel::KeyUp(int vk) {
  if (bar_.empty()) return {};
  if (vk == vk::kMenu) {
    // Only an Alt release that ends an armed Alt press toggles the menu.
    if (!alt_armed_) return {};
    alt_armed_ = false;
    // The engine hears the release too (it re-attaches a detached bar on it).
    if (active_) return Close();
    active_ = true;
    bar_hot_ = 0;
    return {false, true, 0};
  }
  // Other releases are swallowed only while the menu is active.
  return {active_, false, 0};
}

}  // namespace kv
