// An effect library of the kind games ship, built as a shared library for the tests: it fills
// the rectangle with the colour its parameter names ("rrggbb"), then brings in the left half of
// the new picture, each for half the duration. Built without its entry point it stands for a
// library that is not an effect library at all.
#include <cstdint>

#include "kestrovan/effect_library.h"

#ifndef KV_WITHOUT_EFFECT_ENTRY
namespace {

uint8_t* Pixel(const KvanSurface& s, int x, int y) {
  return s.bits + static_cast<int64_t>(s.height - 1 - y) * s.stride + x * 3;
}

uint32_t ParseColour(const char* text) {
  uint32_t colour = 0;
  for (int i = 0; i < 6 && text[i] != '\0'; ++i) {
    const char c = text[i];
    const uint32_t d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 0;
    colour = colour << 4 | d;
  }
  return colour;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t Effect(void* window_dc, void* dest_dc, void* src_dc,
                                                                 uint8_t* dest_bits, uint8_t* src_bits, int32_t* rect,
                                                                 const char* param, int32_t duration_ms) {
  auto* window = static_cast<KvanWindow*>(window_dc);
  auto* old = static_cast<KvanSurface*>(dest_dc);
  auto* next = static_cast<KvanSurface*>(src_dc);
  // Handles that do not match their pixels: draw nothing, so that the test sees it.
  if (old->bits != dest_bits || next->bits != src_bits) return 0;
  const uint32_t colour = ParseColour(param);
  for (int y = rect[1]; y <= rect[3]; ++y) {
    for (int x = rect[0]; x <= rect[2]; ++x) {
      uint8_t* p = Pixel(window->surface, x, y);
      p[0] = colour & 0xFF;
      p[1] = colour >> 8 & 0xFF;
      p[2] = colour >> 16 & 0xFF;
    }
  }
  window->show(window->engine, rect);
  if (window->do_events(window->engine) != 0) return 0;
  window->sleep_ms(window->engine, static_cast<uint32_t>(duration_ms / 2));
  const int middle = (rect[0] + rect[2]) / 2;
  for (int y = rect[1]; y <= rect[3]; ++y) {
    for (int x = rect[0]; x <= middle; ++x) {
      const uint8_t* from = Pixel(*next, x, y);
      uint8_t* to = Pixel(window->surface, x, y);
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
    }
  }
  window->show(window->engine, nullptr);
  if (window->do_events(window->engine) != 0) return 0;
  window->sleep_ms(window->engine, static_cast<uint32_t>(duration_ms - duration_ms / 2));
  return 1;
}
#else
extern "C" __attribute__((visibility("default"))) int32_t NotAnEffect() { return 0; }
#endif
