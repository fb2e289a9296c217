// Saving and putting back a rectangle of a 24-bit bitmap.
#include "graphics/saved_area.h"

#include <algorithm>
#include <cstring>

namespace kv {

// Clipping works in 64-bit so x + w cannot overflow. For example, x = -5 and w = 20 on a 100-wide
// bitmap give left 0, right 14 and width 15.
void SaveArea(const DibBitmap& d, int x, int y, int64_t w, int64_t h, SavedArea& saved) {
  // This is reset first, so a rectangle that misses the bitmap returns with width 0, meaning
  // nothing is kept.
  saved.width = saved.height = 0;
  saved.pixels.clear();
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = static_cast<int>(std::min<int64_t>(int64_t{x} + w - 1, d.width - 1));
  const int bottom = static_cast<int>(std::min<int64_t>(int64_t{y} + h - 1, d.height - 1));
  if (left > right || top > bottom) return;
  saved.left = left;
  saved.top = top;
  saved.width = right - left + 1;
  saved.height = bottom - top + 1;
  const size_t row = static_cast<size_t>(saved.width) * 3;
  saved.pixels.resize(row * static_cast<size_t>(saved.height));
  for (int k = 0; k < saved.height; ++k) {
    // Each row is width * 3 bytes, taken from the bitmap's own row start at column `left`, so the
    // bitmap's row padding is never copied.
    std::memcpy(saved.pixels.data() + row * static_cast<size_t>(k), d.Row(top + k) + static_cast<size_t>(left) * 3,
                row);
  }
}

bool PutBackArea(DibBitmap& d, const SavedArea& saved) {
  // The bitmap may have changed size since the save. A rectangle that would run past its right or
  // bottom edge is refused before anything is written.
  if (saved.left + saved.width > d.width || saved.top + saved.height > d.height) return false;
  const size_t row = static_cast<size_t>(saved.width) * 3;
  for (int k = 0; k < saved.height; ++k) {
    std::memcpy(d.Row(saved.top + k) + static_cast<size_t>(saved.left) * 3,
                saved.pixels.data() + row * static_cast<size_t>(k), row);
  }
  return true;
}

}  // namespace kv
