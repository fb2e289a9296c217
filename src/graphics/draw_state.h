// State of offscreen drawing: what the window shows, kept so that it can be read back.
#pragma once

#include <cstdint>
#include <span>

#include "graphics/picture.h"
#include "platform/platform.h"

namespace kv {

struct Engine;

struct DrawState {
  // The window's client area as last shown. Every presentation updates the parts it shows, so
  // `ofscpy` can copy the window back and `blt` can show a frame that differs from
  // the display buffer. Screen-sized once anything was shown.
  DibBitmap window;
};

// Records the parts of `frame` the window has just been given.
void RecordPresentedFrame(Engine& e, const FrameView& frame);

}  // namespace kv
