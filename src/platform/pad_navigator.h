// A game controller turned into the input the engine already understands, the same for the
// window and the headless backend: A is the left button, B and Start the right button, the
// shoulders the wheel, a trigger held is Ctrl (skipping), and the D-pad or left stick moves the
// pointer to the centre of the next choice or button on the screen (arrow keys when there is
// none, for the backlog and the engine's lists). The choices and buttons come from the events
// the engine reports to the platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kv {

// What a pad control does; the names are SDL's controller names ("a", "dpdown", "lefty", ...).
class PadNavigator {
 public:
  // Takes note of the choices and buttons on the screen (`select`, `buttons`) and of their end.
  void Observe(const ObservedEvent& event);

  // A pad button went down or up; `mouse_x`/`mouse_y` is where the pointer is. Appends the
  // engine's input to `out`; a move that reached a choice or button also fills `reached` (a
  // "pad" transcript event). False for a button name this does not know.
  bool Button(std::string_view name, bool down, int mouse_x, int mouse_y, std::vector<InputEvent>& out,
              std::optional<ObservedEvent>& reached);
  // An axis moved to `value` (-32768 ... 32767; triggers 0 ... 32767). A stick pushed past
  // half way acts as one D-pad press until it comes back; a trigger past half way holds Ctrl.
  bool Axis(std::string_view name, int value, int mouse_x, int mouse_y, std::vector<InputEvent>& out,
            std::optional<ObservedEvent>& reached);

  // Whether a trigger is held (skipping, as Ctrl held does).
  bool ControlHeld() const { return trigger_held_[0] || trigger_held_[1]; }

  // Whether a button or axis name is one of the controller's.
  static bool IsButtonName(std::string_view name);
  static bool IsAxisName(std::string_view name);

 private:
  struct Target {
    FrameRect rect;
    std::string text_sjis;  // a choice's text
    int number = -1;        // a button's number (-1: a choice)
  };
  enum class Direction { kUp, kDown, kLeft, kRight };
  void Move(Direction dir, std::vector<InputEvent>& out, std::optional<ObservedEvent>& reached);
  void StickMoved(int& held, int value, Direction negative, Direction positive, std::vector<InputEvent>& out,
                  std::optional<ObservedEvent>& reached);

  std::vector<Target> targets_;
  int current_ = -1;  // the target the pad reached last (-1: none yet)
  int stick_x_ = 0;   // -1, 0, 1: the stick is held over to one side
  int stick_y_ = 0;
  bool trigger_held_[2] = {false, false};
};

}  // namespace kv
