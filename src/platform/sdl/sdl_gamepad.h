// Game controllers for the SDL window: opened when plugged in (and closed when pulled out),
// named through SDL's controller database plus the player's own mappings, and turned into the
// engine's input by the pad navigator.
#pragma once

#include <map>
#include <vector>

#include "platform/pad_navigator.h"
#include "platform/platform.h"

union SDL_Event;
struct _SDL_GameController;

namespace kv {

class SdlGamepad {
 public:
  // Starts SDL's controller subsystem and reads the player's mapping file
  // (`config_dir`/gamecontrollerdb.txt, in SDL's format) when there is one.
  explicit SdlGamepad(const std::string& config_dir);
  ~SdlGamepad();
  SdlGamepad(const SdlGamepad&) = delete;
  SdlGamepad& operator=(const SdlGamepad&) = delete;

  // Takes note of the choices and buttons the engine reports.
  void Observe(const ObservedEvent& event) { nav_.Observe(event); }
  // Handles a controller event (plugged in, pulled out, a button, an axis), appending the
  // engine's input to `out`; false for any other event. The pointer is at `mouse_x`/`mouse_y`
  // (game coordinates).
  bool Handle(const SDL_Event& ev, int mouse_x, int mouse_y, std::vector<InputEvent>& out);
  // Whether a trigger is held (Ctrl for the engine).
  bool ControlHeld() const { return nav_.ControlHeld(); }

 private:
  bool ok_ = false;
  std::map<int, _SDL_GameController*> open_;  // by joystick instance id
  PadNavigator nav_;
};

}  // namespace kv
