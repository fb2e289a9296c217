// The picture tools for game authors: commands that convert and analyse picture files. Their
// output goes to the writable folder (replaced at once, never outside the game's folders);
// an input that is missing or not a picture makes a tool do nothing but warn.
#pragma once

#include <string_view>

#include "graphics/picture.h"

namespace kv {

struct Engine;

void cmd_bw2a(Engine& e);
void cmd_bw2a2(Engine& e);
void cmd_bw2a3(Engine& e);
void cmd_bmpcut(Engine& e);
void cmd_chainbmp(Engine& e);
void cmd_font2bmp(Engine& e);
void cmd_grptest(Engine& e);
void cmd_convgif(Engine& e);
void cmd_panoramatest(Engine& e);
void cmd_createdummy(Engine& e);

// The alpha picture recovered from renders over black and white (equal sizes, 24-bit): black
// on the left, the mask on the right; `trim` cuts the fully clear columns at both sides and the
// clear lines at the top. False when nothing is left.
bool BlackWhiteToAlpha(const DibBitmap& black, const DibBitmap& white, bool trim, DibBitmap& out);

// Draws `text` (Shift_JIS) into `dst` with its top-left corner at (x, y): each single-byte
// character `char_w` wide, each double-byte one twice that, `char_h` high, in the face given,
// blended in `rgb` by coverage.
void DrawToolText(Engine& e, DibBitmap& dst, int x, int y, std::string_view text, std::string_view face, int char_w,
                  int char_h, uint32_t rgb);

}  // namespace kv
