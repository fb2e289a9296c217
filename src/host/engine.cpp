// The engine object's construction: every subsystem allocated at once.
#include "host/engine.h"

#include "debug/debug_state.h"
#include "graphics/button_state.h"
#include "graphics/draw_state.h"
#include "graphics/effect_state.h"
#include "graphics/string_sprite_state.h"
#include "host/main_menu.h"
#include "persist/persist_state.h"
#include "plugin/plugin_state.h"
#include "sound/media_state.h"
#include "sound/sound_state.h"
#include "text/backlog_state.h"
#include "ui/dialog_state.h"
#include "ui/right_menu_state.h"
#include "ui/selection_state.h"

namespace kv {

// Every subsystem behind a unique_ptr is allocated here, so none is null while the engine lives; a
// null writable_folder makes GameFiles write into the game folder.
Engine::Engine(Platform& p, FileSystem& game_folder, FileSystem* writable_folder)
    : platform(p),
      files(game_folder, writable_folder),
      effects(std::make_unique<EffectState>()),
      sound(std::make_unique<SoundState>()),
      media(std::make_unique<MediaState>()),
      selection(std::make_unique<SelectionState>()),
      backlog(std::make_unique<BacklogState>()),
      right_menu(std::make_unique<RightMenuState>()),
      dialogs(std::make_unique<DialogState>()),
      buttons(std::make_unique<ButtonState>()),
      string_sprites(std::make_unique<StringSpriteState>()),
      draw(std::make_unique<DrawState>()),
      persist(std::make_unique<PersistState>()),
      plugins(std::make_unique<PluginState>()),
      debug(std::make_unique<DebugState>()) {
  // The variable limits are reset once the members exist, and menu commands reach
  // HandleMenuCommand through req.run_menu_command.
  vars.ResetLimits();
  req.run_menu_command = HandleMenuCommand;
}

// Defaulted here, where the subsystem types are complete, because unique_ptr cannot destroy a type
// that is only forward-declared.
Engine::~Engine() = default;

}  // namespace kv
