// The five effect libraries games name most, built in: each draws one frame of its transition
// from the old picture to the new one for a given progress.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "graphics/picture.h"
#include "graphics/scene.h"

namespace kv::fx {

enum class LibraryKind { kBreakup, kCascade, kWhirl, kTravellingWave, kSnow };

constexpr int kProgressOne = 65536;  // progress runs from 0 to this

// Parameter strings are numbers separated by commas ("24,96"); missing or malformed numbers
// take the effect's defaults. Each effect reads:
//   breakup  piece size in pixels (default 32)
//   cascade  line width in pixels (default 4)
//   whirl    twist at the centre in degrees (default 540)
//   trvswave amplitude and wavelength in pixels (defaults 24 and 96)
//   snow     number of flakes (default 400)
class LibraryEffect {
 public:
  LibraryEffect(LibraryKind kind, std::string_view params, const Rect& area);
  // Draws the frame at `progress` (0 ... kProgressOne) into `out` within the area; `old` and
  // `next` are the pictures before and after, all of the screen's size.
  void Draw(const SpriteImage& old, const SpriteImage& next, SpriteImage& out, int progress) const;

 private:
  void Breakup(const SpriteImage& old, const SpriteImage& next, SpriteImage& out, int progress) const;
  void Cascade(const SpriteImage& old, const SpriteImage& next, SpriteImage& out, int progress) const;
  void Whirl(const SpriteImage& old, const SpriteImage& next, SpriteImage& out, int progress) const;
  void TravellingWave(const SpriteImage& old, const SpriteImage& next, SpriteImage& out, int progress) const;
  void Snow(const SpriteImage& old, const SpriteImage& next, SpriteImage& out, int progress) const;
  int Param(size_t index, int fallback, int low, int high) const;

  LibraryKind kind_;
  std::vector<int> params_;
  Rect area_;
  // The whirl's distance from the centre for each pixel of the area, worked out once.
  std::vector<uint16_t> per_pixel_;
};

}  // namespace kv::fx
