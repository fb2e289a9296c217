// The settings and input dialogs the SDL backend draws itself, in the menu bar's look: sliders,
// a one-line edit, a list and push buttons, worked by keyboard (Tab between controls, arrows
// and Page Up/Down on sliders and lists, Enter accepts, Escape cancels) and mouse. Texts are
// UTF-8 here; the backend converts at the boundary. Free of SDL, so it is tested without a
// display.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/panel.h"

namespace kv {

class DialogPanel {
 public:
  // What a closed panel's answer means.
  static constexpr int kAccept = 0;
  static constexpr int kCancel = 1;

  struct Slider {
    std::string label;
    std::string left_end, right_end;
    int minimum = 0, maximum = 100, value = 0;
    bool enabled = true;
    bool vertical = false;
    MenuRect track;
  };

  // `request` texts converted to UTF-8 by the caller; `values` as the dialog opens.
  DialogPanel(const DialogRequest& request_utf8, const DialogValues& values_utf8, MeasureFn measure, int line_height,
              int window_w, int window_h);

  const MenuRect& bounds() const { return bounds_; }
  const std::vector<Slider>& sliders() const { return sliders_; }
  const std::string& text() const { return text_; }
  int choice() const { return choice_; }
  int focus() const { return focus_; }
  // The values as they stand (text in UTF-8).
  DialogValues Values() const;
  // True after an input that moved a slider (the caller tells the engine).
  bool TakeChanged() {
    const bool c = changed_;
    changed_ = false;
    return c;
  }

  PanelResult KeyDown(int vk);
  // Text typed (UTF-8), for the edit.
  PanelResult TextInput(const std::string& utf8);
  PanelResult MouseDown(int x, int y);
  PanelResult MouseMove(int x, int y);
  PanelResult MouseUp(int x, int y);

  void Draw(Canvas& c) const;

 private:
  // Focus order: sliders, the edit, the list, then the buttons.
  int ControlCount() const;
  int ButtonIndex(int focus) const;  // -1 when the focus is not on a button
  bool SetSlider(size_t i, int value);
  bool SliderFromPoint(size_t i, int x, int y);

  std::string title_;
  std::string message_;
  MeasureFn measure_;
  int line_h_;
  MenuRect bounds_;
  std::vector<Slider> sliders_;
  bool has_edit_ = false;
  MenuRect edit_;
  std::string text_;
  std::vector<std::string> choices_;
  MenuRect list_;
  int choice_ = 0;
  std::vector<PanelButton> buttons_;
  int focus_ = 0;
  int dragging_ = -1;  // the slider being dragged
  int pressed_ = -1;   // the button being pressed
  bool changed_ = false;
};

}  // namespace kv
