// What the transitions, shakes and library effects share: work pictures, copying between
// screen-size pictures, showing a frame and pacing frames on the platform clock.
#pragma once

#include <cstdint>

#include "graphics/picture.h"
#include "graphics/scene.h"

namespace kv {

struct Engine;

namespace fx {

// Makes `image` a 24-bit picture of the screen's size (kept when it already is one).
void EnsureScreenPicture(Engine& e, SpriteImage& image);
// Copies the inclusive rectangle `r` from one screen-size picture to another.
void CopyRect(const SpriteImage& src, SpriteImage& dst, const Rect& r);
inline void CopyAll(const SpriteImage& src, SpriteImage& dst) { dst.bitmap.bits = src.bitmap.bits; }
// Shows the inclusive rectangle `r` of a screen-size picture in the window.
void Show(Engine& e, const SpriteImage& frame, const Rect& r);
// Lets the window handle the input that is waiting (a few events at most).
void PumpMessages(Engine& e);
// The whole screen as an inclusive rectangle.
Rect Screen(const Engine& e);

// One frame's timing: started at construction; Finish pumps messages and sleeps for what is
// left of the frame time.
class Frame {
 public:
  explicit Frame(Engine& e);
  uint32_t Elapsed() const;
  void Finish(int64_t frame_ms);
  // Sleeps until `ms` have passed since the frame began (no pumping).
  void WaitUntil(int64_t ms);

 private:
  Engine& e_;
  uint32_t begin_;
};

}  // namespace fx
}  // namespace kv
