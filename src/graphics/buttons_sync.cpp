// The buttons' part of saving and loading.
#include "common/save_io.h"
#include "graphics/button_state.h"
#include "graphics/image_loader.h"
#include "host/engine.h"

namespace kv {

// Only the button picture's name goes into the save.
void Sync(ButtonState& b, ButtonsRecord& saved, const SaveIo& io) { io.Record(saved.button_picture, b.picture.name); }

void RebuildButtonsAfterLoad(Engine& e, const ButtonsRecord& saved) {
  ButtonState& buttons = *e.buttons;
  // The picture is reset first so that an empty saved name leaves no picture from before the load.
  ResetImage(buttons.picture);
  if (!saved.button_picture.empty()) LoadImage(e, buttons.picture, saved.button_picture);
}

}  // namespace kv
