// State of buttons and button waits: the button table in definition order and the settings the
// waits read (time-out, mask, mouse-over range, down mode, ...).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "graphics/picture.h"

namespace kv {

struct Engine;
class SaveIo;

constexpr int kMaxButtons = 511;

enum class ButtonKind { kPicture, kSprite, kExtended, kSelection };

struct ButtonEntry {
  int32_t number = 0;  // what the wait returns when this button is clicked
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t right = 0, bottom = 0;  // inclusive hit rectangle
  // `btn`: the region of the button picture; `cselbtn`: source_x = -1 - selection index;
  // sprite buttons: source_y = -1 - sprite, extended ones -1000 - sprite.
  int32_t source_x = 0, source_y = 0;
  std::string exbtn;  // extended buttons: applied while hovered

  ButtonKind Kind() const {
    if (source_y <= -1000) return ButtonKind::kExtended;
    if (source_y < 0) return ButtonKind::kSprite;
    if (source_x < 0) return ButtonKind::kSelection;
    return ButtonKind::kPicture;
  }
  int32_t Sprite() const { return Kind() == ButtonKind::kExtended ? -1000 - source_y : -1 - source_y; }
};

struct ButtonState {
  std::array<ButtonEntry, kMaxButtons> table{};
  int count = 0;

  SpriteImage picture;  // the hovered looks of `btn` buttons
  std::string default_exbtn;

  int32_t timeout_ms = -1;  // -1: none
  bool timeout_waits_voice = false;
  int32_t mouseover_low = -1, mouseover_high = -1;
  int32_t mask = -1;       // buttons numbered at or below it are ignored
  int32_t area_line = 0;   // > 0: the mouse must stay at or below; < 0: at or above -line
  bool down_mode = false;  // the left button reports when pressed
  bool space_off = false;  // Space does not report -11
  bool transparent_hit = false;
  bool esc_cursor = false;
  int32_t esc_x = 0, esc_y = 0;

  uint32_t elapsed_ms = 0;  // how long the last wait lasted

  // Hover: the table entry and the text button under the mouse (-1: none).
  int hovered = -1;
  int hovered_text = -1;
  int last_text_hovered = -1;  // for `erasetextbtn`
  int clicked_text = -1;       // the text button the last wait returned (index)
};

// What a save file holds of the buttons: the picture of their hovered looks.
struct ButtonsRecord {
  std::string button_picture;
};

void Sync(ButtonState& b, ButtonsRecord& saved, const SaveIo& io);
// After a load: the button picture loaded again.
void RebuildButtonsAfterLoad(Engine& e, const ButtonsRecord& saved);

}  // namespace kv
