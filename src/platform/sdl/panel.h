// What the SDL backend's own message boxes and dialogs share, kept free of SDL so that their
// layout and behaviour can be tested without a display: a canvas to draw on, the answer of
// an input, text wrapping, and the look of the menu bar (light face, dark text, blue focus).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl/menu_bar.h"

namespace kv {

struct PanelColour {
  uint8_t r = 0, g = 0, b = 0;
};

namespace panel_colours {
constexpr PanelColour kFace{240, 240, 240};
constexpr PanelColour kText{0, 0, 0};
constexpr PanelColour kGrey{128, 128, 128};
constexpr PanelColour kFocus{0, 120, 215};
constexpr PanelColour kFocusText{255, 255, 255};
constexpr PanelColour kEdge{160, 160, 160};
constexpr PanelColour kTitle{225, 230, 240};
constexpr PanelColour kWhite{255, 255, 255};
}  // namespace panel_colours

// Where panels draw; coordinates are the window's.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void Fill(const MenuRect& r, PanelColour c) = 0;
  virtual void Line(int x1, int y1, int x2, int y2, PanelColour c) = 0;
  // A line of UTF-8 text with its top at y.
  virtual void Text(std::string_view utf8, int x, int y, PanelColour c) = 0;
  // Drawing outside the rectangle is cut off until ClearClip().
  virtual void Clip(const MenuRect& r) = 0;
  virtual void ClearClip() = 0;
  // An outlined rectangle.
  void Frame(const MenuRect& r, PanelColour c) {
    Line(r.x, r.y, r.x + r.w - 1, r.y, c);
    Line(r.x, r.y + r.h - 1, r.x + r.w - 1, r.y + r.h - 1, c);
    Line(r.x, r.y, r.x, r.y + r.h - 1, c);
    Line(r.x + r.w - 1, r.y, r.x + r.w - 1, r.y + r.h - 1, c);
  }
};

// What an input did to a panel.
struct PanelResult {
  bool done = false;    // the panel closes with `answer`
  int answer = 0;       // the chosen button's index (panels say what their indexes mean)
  bool redraw = false;  // its look changed
};

// Width in pixels of a UTF-8 text in the panels' font.
using MeasureFn = std::function<int(std::string_view)>;

// Breaks UTF-8 text into lines no wider than `width`: at its line ends ("\r\n", "\n"), then
// after the last blank that fits, else between any two characters (Japanese has no blanks).
// A character wider than the width gets a line of its own.
std::vector<std::string> WrapText(std::string_view utf8, int width, const MeasureFn& measure);

// A push button of a panel.
struct PanelButton {
  std::string label;  // UTF-8
  MenuRect rect;
};

// Draws a button as the menu bar draws a highlighted item: focus in the menu's blue.
void DrawPanelButton(Canvas& c, const PanelButton& b, bool focused, bool pressed, int line_height,
                     const MeasureFn& measure);

// Draws a panel's frame and title bar; returns the area below the title.
MenuRect DrawPanelFrame(Canvas& c, const MenuRect& bounds, std::string_view title_utf8, int line_height);

}  // namespace kv
