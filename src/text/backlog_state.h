// State of the backlog viewer: its colour, its page buttons (pictures or sprites), its page-turn
// voice and, while it is open, the page shown. The pages themselves are the text window's page
// record and history (text/page_record.h), which the save files carry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/picture.h"
#include "graphics/saved_area.h"

namespace kv {

// The four button pictures, in `lookbackbutton`'s order.
enum BacklogButtonPicture { kBackPointed = 0, kBackNormal = 1, kForwardPointed = 2, kForwardNormal = 3 };

struct BacklogState {
  uint32_t colour = 0xFFFF40;  // `lookbackcolor`
  std::array<SpriteImage, 4> pictures;
  bool pictures_loaded = false;  // the default pictures are looked for once
  bool sprite_mode = false;      // `lookbacksp`: sprites instead of the pictures
  int back_sprite = -1, forward_sprite = -1;
  std::string voice;  // `lookbackvoice`: played at each page turn

  // --- while the viewer is open ---
  bool open = false;
  int page = 0;                  // 1 newest ... page_count oldest
  bool back_pointed = false;     // the mouse is on the page-back button
  bool forward_pointed = false;  // ... on the page-forward button
  int back_x = 0, back_y = 0;    // picture mode: where the buttons stand
  int forward_x = 0, forward_y = 0;
  // The display under each picture button, kept to put back before redrawing it.
  std::array<SavedArea, 2> saved;  // 0 page back, 1 page forward
};

}  // namespace kv
