// The message box the SDL backend draws itself (SDL's own box cannot show Japanese): title,
// wrapped text that scrolls when it is taller than the window, and the buttons of each kind,
// worked by keyboard (Enter, Escape, arrows, Tab, Y/N) and mouse.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/panel.h"

namespace kv {

class MessageBoxPanel {
 public:
  static constexpr int kPad = 12;
  static constexpr int kButtonW = 88;
  static constexpr int kMinWidth = 260;

  // Texts are UTF-8. The box is laid out centred in a window of window_w x window_h. `labels`,
  // when given, name the buttons in place of the kind's own (the answer is then the index).
  MessageBoxPanel(std::string title, std::string text, MessageBoxButtons buttons, MeasureFn measure, int line_height,
                  int window_w, int window_h, std::vector<std::string> labels = {});

  // The size a box of this text would like, for a window of its own (no game window yet).
  static void PreferredSize(const std::string& title, const std::string& text, MessageBoxButtons buttons,
                            const MeasureFn& measure, int line_height, int& w, int& h,
                            const std::vector<std::string>& labels = {});

  const MenuRect& bounds() const { return bounds_; }
  const std::vector<std::string>& lines() const { return lines_; }
  const std::vector<PanelButton>& buttons() const { return buttons_; }
  int visible_lines() const { return visible_lines_; }
  int first_line() const { return first_line_; }
  int focus() const { return focus_; }
  bool scrolls() const { return static_cast<int>(lines_.size()) > visible_lines_; }

  // Puts the keyboard focus (what Enter takes) on a button.
  void SetFocus(int index) { focus_ = std::clamp(index, 0, static_cast<int>(buttons_.size()) - 1); }

  // Keys as virtual-key codes.
  PanelResult KeyDown(int vk);
  PanelResult MouseDown(int x, int y);
  PanelResult MouseUp(int x, int y);
  PanelResult Wheel(int notches);  // positive: away from the player (scrolls up)
  // The answer for Escape, the close box or a stop signal: Cancel, No, or OK for an OK box.
  PanelResult Dismiss() const;
  // The box's answer for a button index.
  MessageBoxAnswer AnswerOf(int index) const;

  void Draw(Canvas& c) const;

 private:
  PanelResult Choose(int index) const { return {true, index, true}; }
  bool ScrollBy(int lines);
  int ButtonAt(int x, int y) const;

  std::string title_;
  MessageBoxButtons kind_;
  MeasureFn measure_;
  int line_h_;
  MenuRect bounds_;
  MenuRect text_area_;
  std::vector<std::string> lines_;
  std::vector<PanelButton> buttons_;
  int visible_lines_ = 0;
  int first_line_ = 0;
  int focus_ = 0;
  int pressed_ = -1;
};

}  // namespace kv
