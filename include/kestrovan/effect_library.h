/* Effect libraries for Kestrovan: transitions of type 99 as shared libraries beside the game.
 *
 * A script names a library and a parameter string, "wipe.dll/12,red". The engine looks for
 * "wipe.so" (or "libwipe.so") in the game folder and calls its exported function `Effect` once
 * for the whole transition. The library draws the change from the old picture to the new one,
 * frame by frame, into the window, taking about `duration_ms`; when it returns, the engine shows
 * the new picture in the rectangle itself.
 *
 * Pictures are 24-bit: blue, green, red bytes; rows bottom-up, each `stride` bytes long. The
 * "device context" handles point at the structures below. */
#ifndef KESTROVAN_EFFECT_LIBRARY_H
#define KESTROVAN_EFFECT_LIBRARY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A screen-size picture. */
typedef struct KvanSurface {
  int32_t width;
  int32_t height;
  int32_t stride;
  uint8_t* bits;
} KvanSurface;

/* The window. `surface` holds what the window shows (the old picture when the call begins);
 * draw a frame into it, then `show` the part that changed. */
typedef struct KvanWindow {
  KvanSurface surface;
  void* engine;
  /* Shows the rectangle {left, top, right, bottom} (inclusive) of `surface`; NULL: all of it. */
  void (*show)(void* engine, const int32_t* rect);
  /* Handles the input that is waiting. Non-zero once the engine is ending (the player closed the
   * window): return from Effect at once. Call it after every frame. */
  int32_t (*do_events)(void* engine);
  /* The engine's clock in milliseconds (virtual in headless runs: use it, not the system's). */
  uint32_t (*now_ms)(void* engine);
  void (*sleep_ms)(void* engine, uint32_t ms);
} KvanWindow;

/* Effect(window, old picture, new picture, old pixels, new pixels, rectangle, parameter text,
 * duration). `window_dc` points at a KvanWindow; `dest_dc` and `src_dc` at the KvanSurfaces of
 * the old picture (what was shown) and the new one; `dest_bits` and `src_bits` are their pixels.
 * `rect` is {left, top, right, bottom}, inclusive and inside the screen. `param` is the text
 * after the first "/" of the script's string (Shift_JIS, may be empty). The result is ignored. */
typedef int32_t (*KvanEffectFunction)(void* window_dc, void* dest_dc, void* src_dc, uint8_t* dest_bits,
                                      uint8_t* src_bits, int32_t* rect, const char* param, int32_t duration_ms);

#ifdef __cplusplus
}
#endif

#endif /* KESTROVAN_EFFECT_LIBRARY_H */
