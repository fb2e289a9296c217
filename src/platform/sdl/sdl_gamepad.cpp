// Game controllers: hot-plugging and SDL's controller events handed to the pad navigator.
#include "platform/sdl/sdl_gamepad.h"

#include <SDL.h>

#include <filesystem>
#include <optional>

namespace kv {

SdlGamepad::SdlGamepad(const std::string& config_dir) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
  ok_ = true;
  // SDL knows the common pads by itself; a player's file adds or corrects mappings.
  std::error_code ec;
  const std::filesystem::path own = std::filesystem::path(config_dir) / "gamecontrollerdb.txt";
  if (!config_dir.empty() && std::filesystem::is_regular_file(own, ec))
    SDL_GameControllerAddMappingsFromFile(own.string().c_str());
  // Pads already plugged in arrive as "added" events too.
  SDL_GameControllerEventState(SDL_ENABLE);
}

SdlGamepad::~SdlGamepad() {
  for (auto& [id, pad] : open_) SDL_GameControllerClose(pad);
  if (ok_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlGamepad::Handle(const SDL_Event& ev, int mouse_x, int mouse_y, std::vector<InputEvent>& out) {
  std::optional<ObservedEvent> reached;  // the transcript's business: the window keeps none
  switch (ev.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      if (SDL_GameController* pad = SDL_GameControllerOpen(ev.cdevice.which)) {
        open_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = open_.find(ev.cdevice.which);
      if (it != open_.end()) {
        SDL_GameControllerClose(it->second);
        open_.erase(it);
      }
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(ev.cbutton.button));
      if (name != nullptr) nav_.Button(name, ev.type == SDL_CONTROLLERBUTTONDOWN, mouse_x, mouse_y, out, reached);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const char* name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(ev.caxis.axis));
      if (name != nullptr) nav_.Axis(name, ev.caxis.value, mouse_x, mouse_y, out, reached);
      return true;
    }
    case SDL_CONTROLLERDEVICEREMAPPED: return true;
    default: return false;
  }
}

}  // namespace kv
