// What the transitions, shakes and library effects share: work pictures, copying between
// screen-size pictures, showing a frame and pacing frames on the platform clock.
#pragma once

#include <cstdint>
#include <functional>

#include "graphics/picture.h"
#include "graphics/scene.h"
#include "platform/platform.h"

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

// The frames of one effect, numbered from 1. A window gets every frame drawn and shown when it
// is due. When the platform draws frames on demand, a due frame is only remembered; it is drawn
// and shown when the platform looks (a shot), before anything else is presented, and when the
// effect ends without a final picture that covers it (also when an error or the end of the
// engine cuts the effect short). A frame drawn late is the frame that would have been shown.
class FrameSteps final : public PendingFrame {
 public:
  enum class Kind {
    kCumulative,  // a frame adds to the one before: steps not drawn yet are drawn in order
    kLatest,      // `draw` can make a frame from what it has drawn so far (`drawn`, possibly 0)
  };
  // Draws frame `step` into the picture that `show` presents; the picture already holds frame
  // `drawn` (0: what it held before the first frame).
  using DrawFrame = std::function<void(int64_t step, int64_t drawn)>;
  using ShowFrame = std::function<void()>;

  FrameSteps(Engine& e, Kind kind, DrawFrame draw, ShowFrame show);
  ~FrameSteps() override;
  FrameSteps(const FrameSteps&) = delete;
  FrameSteps& operator=(const FrameSteps&) = delete;

  // The next frame is due now.
  void Next();
  // The effect's final picture covers the frame still owed: it is never drawn.
  void Drop();
  int64_t due() const { return due_; }
  void PresentNow() override;

 private:
  Engine& e_;
  Kind kind_;
  DrawFrame draw_;
  ShowFrame show_;
  bool on_demand_ = false;
  int64_t due_ = 0;    // the frame the window should show
  int64_t drawn_ = 0;  // the frame the picture holds
  bool shown_ = true;  // frame `due_` has been presented
  PendingFrame* outer_ = nullptr;
};

}  // namespace fx
}  // namespace kv
