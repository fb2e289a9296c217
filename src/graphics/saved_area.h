// A rectangle of a 24-bit bitmap kept to be put back later: the display under a wait cursor
// or under a backlog button.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/picture.h"
#include "graphics/scene.h"

namespace kv {

struct SavedArea {
  int left = 0, top = 0, width = 0, height = 0;  // width 0: nothing kept
  std::vector<uint8_t> pixels;                   // rows of width * 3 bytes, top row first
  Rect Area() const { return {left, top, left + width - 1, top + height - 1}; }
};

// Keeps the part of the w x h rectangle at (x, y) that lies on `d` (24-bit rows); keeps nothing
// when none of it does.
void SaveArea(const DibBitmap& d, int x, int y, int64_t w, int64_t h, SavedArea& saved);

// Copies the kept pixels back to where they came from; false when they no longer fit `d`.
bool PutBackArea(DibBitmap& d, const SavedArea& saved);

}  // namespace kv
