// Drawing straight into the display buffer and showing it when the script says so.
#include <algorithm>
#include <cstring>

#include "common/format.h"
#include "common/messages.h"
#include "graphics/compositor.h"
#include "graphics/draw_state.h"
#include "graphics/offscreen.h"
#include "graphics/picture_tools.h"
#include "graphics/pixel_ops.h"
#include "host/engine.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/script_error.h"
#include "sound/sound_state.h"

namespace kv {

// Keeps a 24-bit copy of each presented frame in the draw state's window bitmap. The bitmap is
// recreated when the size changes or none exists; if creation fails, the frame is simply not
// recorded.
void RecordPresentedFrame(Engine& e, const FrameView& frame) {
  DibBitmap& w = e.draw->window;
  if (w.width != frame.width || w.height != frame.height || !w.present) {
    if (!CreateDib(w, frame.width, frame.height, 24)) return;
  }
  const FrameRect all{0, 0, frame.width - 1, frame.height - 1};
  // An empty list of changed rectangles means the whole frame is copied.
  for (const FrameRect& part : frame.changed.empty() ? std::span<const FrameRect>(&all, 1) : frame.changed) {
    const int left = std::max(part.left, 0), right = std::min(part.right, frame.width - 1);
    if (left > right) continue;
    for (int y = std::max(part.top, 0); y <= std::min(part.bottom, frame.height - 1); ++y) {
      // The frame's rows are stored bottom-up, so window row y takes frame row height - 1 - y;
      // with height 480, row 0 reads row 479. Each part is clipped to the frame first.
      std::memcpy(w.Row(y) + static_cast<size_t>(left) * 3,
                  frame.pixels + static_cast<size_t>(frame.height - 1 - y) * static_cast<size_t>(frame.stride) +
                      static_cast<size_t>(left) * 3,
                  static_cast<size_t>(right - left + 1) * 3);
    }
  }
}

namespace {

SpriteImage& Display(Engine& e) { return e.scene.display_buffer; }

// `ofscpy`, `ofscopy`
void cmd_ofscpy(Engine& e) {
  // Copies the recorded window back into the display buffer, limited to the size both share;
  // nothing happens if either one has no bitmap.
  SpriteImage& d = Display(e);
  const DibBitmap& w = e.draw->window;
  if (!d.HasBitmap() || !w.present) return;
  const int width = std::min(d.Width(), w.width), height = std::min(d.Height(), w.height);
  for (int y = 0; y < height; ++y) std::memcpy(d.bitmap.Row(y), w.Row(y), static_cast<size_t>(width) * 3);
}

void cmd_drawclear(Engine& e) {
  SpriteImage& d = Display(e);
  // Fills the whole display buffer with colour 0.
  FillImageRect(d, 0, 0, d.Width(), d.Height(), 0);
}

// For example, red 300 keeps 300 & 0xFF = 44.
void cmd_drawfill(Engine& e) {
  const int32_t r = ReadNumber(e);
  ExpectComma(e);
  const int32_t g = ReadNumber(e);
  ExpectComma(e);
  const int32_t b = ReadNumber(e);
  SpriteImage& d = Display(e);
  // Each component keeps its low byte, as a packed colour does.
  FillImageRect(d, 0, 0, d.Width(), d.Height(), (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF));
}

void cmd_drawbg(Engine& e) { DrawBackgroundInto(e, Display(e)); }

void cmd_drawbg2(Engine& e) {
  int32_t v[5];
  // The five numbers are passed on in the order they were read.
  for (int i = 0; i < 5; ++i) {
    if (i > 0) ExpectComma(e);
    v[i] = ReadNumber(e);
  }
  DrawBackgroundRotated(e, v[0], v[1], v[2], v[3], v[4]);
}

void cmd_drawsp(Engine& e) {
  int32_t v[5];
  for (int i = 0; i < 5; ++i) {
    if (i > 0) ExpectComma(e);
    v[i] = ReadNumber(e);
  }
  DrawSpriteDirect(e, v[0], v[1], v[2], v[3], v[4]);
}

void cmd_drawsp2(Engine& e) {
  int32_t v[8];
  for (int i = 0; i < 8; ++i) {
    if (i > 0) ExpectComma(e);
    v[i] = ReadNumber(e);
  }
  DrawSpriteRotatedDirect(e, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

void cmd_drawsp3(Engine& e) {
  int32_t v[9];
  for (int i = 0; i < 9; ++i) {
    if (i > 0) ExpectComma(e);
    v[i] = ReadNumber(e);
  }
  SpriteImage& image = SpriteImageOf(e, v[0]);
  // The cell chosen here stays set on the sprite after drawing.
  image.cell = std::clamp(v[1], 0, std::max(image.cell_count, 0));
  const int32_t kept = image.opacity;
  // Opacity is replaced only for this draw and restored afterwards, so the sprite's own opacity is
  // unchanged.
  image.opacity = std::clamp(v[2], 0, 255);
  DrawMatrix(image, Display(e), v[3], v[4], v[5], v[6], v[7], v[8]);
  image.opacity = kept;
}

// Presents the display buffer to the window.
void cmd_draw(Engine& e) { ShowDisplayBuffer(e); }

// Stretches a rectangle of the display buffer onto a rectangle of the window (nearest pixel; a
// negative width or height mirrors, as a stretching copy does). the display buffer is unchanged.
void cmd_blt(Engine& e) {
  int32_t v[8];
  // Six numbers are required; an optional seventh and eighth default to the third and fourth.
  for (int i = 0; i < 6; ++i) {
    if (i > 0) ExpectComma(e);
    v[i] = ReadNumber(e);
  }
  v[6] = v[2];
  v[7] = v[3];
  if (NextIsComma(e)) {
    ExpectComma(e);
    v[6] = ReadNumber(e);
    ExpectComma(e);
    v[7] = ReadNumber(e);
  }
  BltToWindow(e, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

void cmd_setcolor(Engine& e) {
  const int32_t n = ReadNumber(e);
  ExpectComma(e);
  const int32_t rgb = ReadColourParam(e);
  // The colour is read before the range check, so both parameters are consumed before the error;
  // valid entries are 0..255.
  if (n < 0 || n > 255) ScriptError(e, msg::kTitleError, msg::kMsgSetcolorRange);
  e.text.colour_table[static_cast<size_t>(n)] = static_cast<uint32_t>(rgb);
}

void cmd_nodv(Engine& e) {
  // Sets the flag both in the mode switches and in the sound state, which keeps its own copy.
  e.modes.nodv = true;
  e.sound->nodv = true;  // missing sound files of the playing commands are then passed over
}

}  // namespace

// clang-format off
const CommandEntry kDrawCommands[] = {
    {"blt",          cmd_blt},
    {"draw",         cmd_draw},
    {"drawbg",       cmd_drawbg},
    {"drawbg2",      cmd_drawbg2},
    {"drawclear",    cmd_drawclear},
    {"drawfill",     cmd_drawfill},
    {"drawsp",       cmd_drawsp},
    {"drawsp2",      cmd_drawsp2},
    {"drawsp3",      cmd_drawsp3},
    {"nodv",         cmd_nodv},
    {"ofscopy",      cmd_ofscpy},
    {"ofscpy",       cmd_ofscpy},
    {"setcolor",     cmd_setcolor},
    {"bmpcut",       cmd_bmpcut},
    {"bw2a",         cmd_bw2a},
    {"bw2a2",        cmd_bw2a2},
    {"bw2a3",        cmd_bw2a3},
    {"chainbmp",     cmd_chainbmp},
    {"convgif",      cmd_convgif},
    {"createdummy",  cmd_createdummy},
    {"font2bmp",     cmd_font2bmp},
    {"grptest",      cmd_grptest},
    {"panoramatest", cmd_panoramatest},
};
// clang-format on

std::span<const CommandEntry> DrawCommands() { return kDrawCommands; }

}  // namespace kv
