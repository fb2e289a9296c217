// Runs a transition between two screen-filling pictures on a 320 x 240 screen and takes shots
// of the window at chosen times after the effect began (its first frame), plus the final frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace kv::testing {

constexpr int kFxW = 320, kFxH = 240;

// The pictures before and after: different in every byte, and varying across the screen so that
// a pixel taken from the wrong place shows.
inline uint32_t OldColour(int x, int y) {
  return static_cast<uint32_t>(x & 0xFF) << 16 | static_cast<uint32_t>(y & 0xFF) << 8 | 0x10;
}
inline uint32_t NewColour(int x, int y) { return 0xF00000 | static_cast<uint32_t>((x + 2 * y) & 0xFF) << 8 | 0xE0; }

// A frame read back from a BMP shot, or the last presented frame.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, top row first
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};
Picture ReadShot(const std::filesystem::path& file);
Picture LastFrame(EngineHarness& h);

struct EffectRun {
  RunResult result;
  std::vector<Picture> shots;  // one per requested time
  Picture last;
};

// Runs "bg old,1", then `effect_line` (for example "bg \"new.bmp\",10,500"), then `after`.
// Shots are taken at `times_ms` after the transition's first frame. `setup` lines run first.
EffectRun RunTransition(EngineHarness& h, const std::string& effect_line, const std::vector<int>& times_ms,
                        const std::string& setup = "", const std::string& after = "");

// a x w / 255 + b x (255 - w) / 255 per channel, rounded down like MulTable.
uint32_t Blend(uint32_t a, uint32_t b, int w);
uint32_t BlendByte(uint32_t a, uint32_t b, int w, int channel);  // channel 0 blue, 1 green, 2 red

}  // namespace kv::testing
