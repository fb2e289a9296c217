// PlayEffect and the built-in transitions. Strip transitions draw the new picture straight into
// the window (EffectState::window) and leave the display buffer to the final copy; the blended ones
// build their frames in WorkBuffer or the display buffer itself.
#include "graphics/effects.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/messages.h"
#include "graphics/compositor.h"
#include "graphics/effect_frames.h"
#include "graphics/effect_kernels.h"
#include "graphics/effect_library.h"
#include "graphics/effect_state.h"
#include "graphics/image_loader.h"
#include "host/engine.h"
#include "input/message_pump.h"
#include "platform/display_pacing.h"
#include "script/reader.h"
#include "script/script_error.h"

namespace kv {

namespace fx {

// The screen as an inclusive rectangle.
Rect Screen(const Engine& e) { return {0, 0, e.host.screen_width - 1, e.host.screen_height - 1}; }

// An existing picture is reused only if it matches the screen size and is 24-bit. Otherwise it is
// recreated and its contents are lost, which is why callers copy into it after this call.
void EnsureScreenPicture(Engine& e, SpriteImage& image) {
  if (image.HasBitmap() && image.Width() == e.host.screen_width && image.Height() == e.host.screen_height &&
      image.bitmap.bit_count == 24) {
    return;
  }
  ResetImage(image);
  CreateImage(image, e.host.screen_width, e.host.screen_height, 24);
  image.trans_mode = trans::kCopy;
}

void CopyRect(const SpriteImage& src, SpriteImage& dst, const Rect& r) {
  const size_t begin = static_cast<size_t>(r.left) * 3;
  const size_t bytes = static_cast<size_t>(r.right - r.left + 1) * 3;
  for (int y = r.top; y <= r.bottom; ++y) std::memcpy(dst.bitmap.Row(y) + begin, src.bitmap.Row(y) + begin, bytes);
}

void Show(Engine& e, const SpriteImage& frame, const Rect& r) {
  // Pictures that skipping held back are presented before this frame, so frames stay in order.
  PresentHeld(e);  // what skipping held back was drawn before this frame
  const FrameRect part{r.left, r.top, r.right, r.bottom};
  FrameView view;
  view.pixels = frame.bitmap.bits.data();
  view.width = frame.Width();
  view.height = frame.Height();
  view.stride = frame.bitmap.stride;
  view.changed = std::span<const FrameRect>(&part, 1);
  // Pacing applies only when the platform provides it.
  if (DisplayPacing* pacing = DisplayPacingOf(e.platform)) pacing->PaceNextFrame();
  e.platform.Present(view);
}

void PumpMessages(Engine& e) {
  // A handful per frame: enough for a click and a key, and a flood cannot stall the effect.
  PumpPending(e, 8);
}

Frame::Frame(Engine& e) : e_(e), begin_(e.platform.NowMs()) {}

// Unsigned subtraction, so a wrap of the millisecond clock still gives the right difference.
uint32_t Frame::Elapsed() const { return e_.platform.NowMs() - begin_; }

// Waits until `ms` after the frame began: with 12 ms elapsed and ms 16 it sleeps 4; when the time
// has already passed it does not sleep.
void Frame::WaitUntil(int64_t ms) {
  const int64_t left = ms - static_cast<int64_t>(Elapsed());
  if (left > 0) EngineSleep(e_, static_cast<uint32_t>(left));
}

void Frame::Finish(int64_t frame_ms) {
  PumpMessages(e_);
  WaitUntil(frame_ms);
}

FrameSteps::FrameSteps(Engine& e, Kind kind, DrawFrame draw, ShowFrame show)
    : e_(e), kind_(kind), draw_(std::move(draw)), show_(std::move(show)), on_demand_(e.platform.FramesOnDemand()) {
  // What skipping held back was drawn before the effect began.
  PresentHeld(e);
  // On a platform that draws frames on demand, this object becomes the pending frame and remembers
  // the previous one, which the destructor restores. Otherwise Next draws and shows each step at
  // once.
  if (on_demand_) {
    outer_ = e.platform.pending_frame();
    e.platform.SetPendingFrame(this);
  }
}

FrameSteps::~FrameSteps() {
  if (!on_demand_) return;
  // A step left pending is drawn and shown here unless Drop was called.
  PresentNow();
  e_.platform.SetPendingFrame(outer_);
}

void FrameSteps::Next() {
  // due_ counts the steps requested; shown_ false marks one as pending.
  ++due_;
  shown_ = false;
  if (!on_demand_) PresentNow();
}

// Marks everything shown, so pending steps are neither drawn nor presented.
void FrameSteps::Drop() { shown_ = true; }

void FrameSteps::PresentNow() {
  if (shown_) return;
  // Cumulative replays every missing step in order: with drawn 2 and due 5 it calls draw(3,2),
  // draw(4,3) and draw(5,4). Latest makes a single call draw(5,2).
  if (kind_ == Kind::kCumulative) {
    for (; drawn_ < due_; ++drawn_) draw_(drawn_ + 1, drawn_);
  } else if (drawn_ != due_) {
    draw_(due_, drawn_);
    drawn_ = due_;
  }
  shown_ = true;
  show_();
}

}  // namespace fx

namespace {

int ScreenW(const Engine& e) { return e.host.screen_width; }
int ScreenH(const Engine& e) { return e.host.screen_height; }

// Types 2-5: every 16th column (line) per frame.
void Blinds(Engine& e, int type, const Rect& r, int64_t duration) {
  EffectState& st = *e.effects;
  const SpriteImage& scene = e.scene.scene_buffer;
  const bool columns = type == 2 || type == 3;
  const bool backwards = type == 3 || type == 5;
  auto draw = [&](int64_t step, int64_t) {
    // Steps run from 1 to 16; backwards step 1 uses k 15.
    const int i = static_cast<int>(step - 1);
    const int k = backwards ? 15 - i : i;
    for (int y = r.top; y <= r.bottom; ++y) {
      // For lines, a row is copied only when its offset from the top is k modulo 16. For columns,
      // every 16th pixel from r.left + k is copied.
      if (!columns && (y - r.top) % 16 != k) continue;
      const uint8_t* from = scene.bitmap.Row(y);
      uint8_t* to = st.window.bitmap.Row(y);
      if (columns) {
        for (int x = r.left + k; x <= r.right; x += 16) std::memcpy(to + x * 3, from + x * 3, 3);
      } else {
        std::memcpy(to + r.left * 3, from + r.left * 3, static_cast<size_t>(r.right - r.left + 1) * 3);
      }
    }
  };
  // Cumulative because each step copies a disjoint set of pixels; a skipped step would leave
  // strips of the old picture.
  fx::FrameSteps steps(e, fx::FrameSteps::Kind::kCumulative, draw, [&] { fx::Show(e, st.window, r); });
  for (int i = 0; i < 16; ++i) {
    fx::Frame frame(e);
    steps.Next();
    frame.Finish(duration / 16);
  }
  steps.Drop();
}

// Types 6-9: 24 columns (lines) 23 apart per frame, the group moving 24 on each frame.
void DitheredWipe(Engine& e, int type, const Rect& r, int64_t duration) {
  EffectState& st = *e.effects;
  const SpriteImage& scene = e.scene.scene_buffer;
  const bool columns = type == 6 || type == 7;
  // Positions run past the screen so the trailing members of the group also cross it: 640 wide
  // gives a limit of 1169, 480 high gives 1009.
  const int64_t limit = columns ? int64_t{ScreenW(e)} * 1170 / 640 - 1 : int64_t{ScreenH(e)} * 1010 / 480 - 1;
  const int64_t frame_ms =
      columns ? (int64_t{ScreenW(e)} * duration / 640) / 48 : (int64_t{ScreenH(e)} * duration / 480) / 42;
  const bool backwards = type == 7 || type == 9;
  auto draw = [&](int64_t step, int64_t) {
    const int64_t s = backwards ? limit - 24 * (step - 1) : 24 * (step - 1);
    for (int j = 0; j < 24; ++j) {
      // The 24 members sit 23 apart behind the leading position s, down to s - 529; positions
      // outside the rectangle are skipped.
      const int64_t at = s - 23 * j;
      if (columns) {
        if (at < r.left || at > r.right) continue;
        for (int y = r.top; y <= r.bottom; ++y) {
          std::memcpy(st.window.bitmap.Row(y) + at * 3, scene.bitmap.Row(y) + at * 3, 3);
        }
      } else {
        if (at < r.top || at > r.bottom) continue;
        const int y = static_cast<int>(at);
        std::memcpy(st.window.bitmap.Row(y) + r.left * 3, scene.bitmap.Row(y) + r.left * 3,
                    static_cast<size_t>(r.right - r.left + 1) * 3);
      }
    }
  };
  fx::FrameSteps steps(e, fx::FrameSteps::Kind::kCumulative, draw, [&] { fx::Show(e, st.window, r); });
  // The loop variable only counts frames, and draw recomputes the position from the step: 0 to
  // 1152 in steps of 24 gives 49 frames for a limit of 1169.
  for (int64_t s = backwards ? limit : 0; backwards ? s >= 0 : s <= limit; s += backwards ? -24 : 24) {
    fx::Frame frame(e);
    steps.Next();
    frame.Finish(frame_ms);
  }
  steps.Drop();
}

// Type 10: WorkBuffer receives the frames, the old picture stays in the display buffer.
void CrossFade(Engine& e, const Rect& r, int64_t duration) {
  EffectState& st = *e.effects;
  // The work picture starts as the old picture, so the byte parity not blended yet still holds old
  // colours.
  fx::CopyAll(e.scene.display_buffer, st.work);
  // The platform clock ticks in single milliseconds, so the coarse-timer correction of a
  // 10 ms multimedia timer never applies.
  const int64_t floor_ms = duration / 256;
  // A frame blends every other byte, alternating: it is the last two weights over the old picture.
  std::vector<int> weights{0};
  auto pass = [&](int64_t step) {
    const int parity = step % 2 == 1 ? 1 : 0;
    fx::CrossFadeFrame(e.scene.scene_buffer, e.scene.display_buffer, st.work, r, weights[static_cast<size_t>(step)],
                       parity);
  };
  auto draw = [&](int64_t step, int64_t drawn) {
    // When a step was skipped, the previous parity is also blended with its own weight. Drawn 3
    // and due 6 gives pass(5) at parity 1, then pass(6) at parity 0.
    if (drawn != step - 1) pass(step - 1);
    pass(step);
  };
  fx::FrameSteps steps(e, fx::FrameSteps::Kind::kLatest, draw, [&] { fx::Show(e, st.work, r); });
  int w = 1;
  for (;;) {
    fx::Frame frame(e);
    weights.push_back(w);
    steps.Next();
    fx::PumpMessages(e);
    // The frame with weight 255 has already been requested above, so it is the last one.
    if (w == 255) break;
    const int64_t elapsed = frame.Elapsed();
    // Duration 1000 with 20 ms elapsed adds 5; a duration of 0 jumps straight to 255 on the second
    // frame.
    int64_t increment = duration > 0 ? elapsed * 256 / duration : 255;
    if (increment <= 0) {
      increment = 1;
      // A frame too short to move the weight still advances by 1, but is held to at least
      // floor_ms.
      frame.WaitUntil(floor_ms);
    }
    w = static_cast<int>(std::min<int64_t>(w + increment, 255));
  }
  steps.Drop();
}

// Types 11-14: the window's picture scrolls and a strip of the new one enters at the edge.
void Slide(Engine& e, int type, int64_t duration) {
  EffectState& st = *e.effects;
  const SpriteImage& scene = e.scene.scene_buffer;
  SpriteImage& win = st.window;
  const int w = ScreenW(e), h = ScreenH(e);
  const Rect all = fx::Screen(e);
  // The slides always work on whole screen lines, whatever the rectangle.
  const size_t line = static_cast<size_t>(w) * 3;
  if (type == 11 || type == 12) {
    const int64_t frame_ms = (int64_t{w} * duration / 640) / 80;
    const bool from_left = type == 11;
    auto draw = [&](int64_t step, int64_t) {
      // Strips are 8 pixels (24 bytes). From the left, the scene's rightmost strip enters first
      // and column 0 enters last, so the scene ends up whole at the window's left.
      const int s = static_cast<int>(from_left ? (w - 8) - 8 * (step - 1) : 8 * (step - 1));
      const int into = from_left ? 0 : w - 8;
      for (int y = 0; y < h; ++y) {
        uint8_t* row = win.bitmap.Row(y);
        if (from_left) {
          // memmove because the shifted line overlaps itself.
          std::memmove(row + 24, row, line - 24);
        } else {
          std::memmove(row, row + 24, line - 24);
        }
        std::memcpy(row + into * 3, scene.bitmap.Row(y) + s * 3, 24);
      }
    };
    fx::FrameSteps steps(e, fx::FrameSteps::Kind::kCumulative, draw, [&] { fx::Show(e, win, all); });
    // From the left s falls from w - 8 to 0; otherwise it rises while s < w - 7, so a 640-wide
    // screen takes 80 frames either way.
    for (int s = from_left ? w - 8 : 0; from_left ? s >= 0 : s < w - 7; s += from_left ? -8 : 8) {
      fx::Frame frame(e);
      steps.Next();
      frame.Finish(frame_ms);
    }
    steps.Drop();
    return;
  }
  const int64_t frame_ms = (int64_t{h} * duration / 480) / 80;
  const bool from_top = type == 13;
  auto draw = [&](int64_t step, int64_t) {
    // Vertical slides move 6 rows per frame in the same way.
    const int s = static_cast<int>(from_top ? (h - 6) - 6 * (step - 1) : 6 * (step - 1));
    if (from_top) {
      // Rows go from the highest index down, so each source row is read before it is overwritten.
      for (int y = h - 1; y >= 6; --y) std::memcpy(win.bitmap.Row(y), win.bitmap.Row(y - 6), line);
      for (int i = 0; i < 6; ++i) std::memcpy(win.bitmap.Row(i), scene.bitmap.Row(s + i), line);
    } else {
      // Rows go from the lowest index up for the same reason.
      for (int y = 0; y < h - 6; ++y) std::memcpy(win.bitmap.Row(y), win.bitmap.Row(y + 6), line);
      for (int i = 0; i < 6; ++i) std::memcpy(win.bitmap.Row(h - 6 + i), scene.bitmap.Row(s + i), line);
    }
  };
  // Cumulative because every step shifts what the previous steps left in the window.
  fx::FrameSteps steps(e, fx::FrameSteps::Kind::kCumulative, draw, [&] { fx::Show(e, win, all); });
  for (int s = from_top ? h - 6 : 0; from_top ? s >= 0 : s <= h - 6; s += from_top ? -6 : 6) {
    fx::Frame frame(e);
    steps.Next();
    frame.Finish(frame_ms);
  }
  steps.Drop();
}

void LoadMaskInto(Engine& e, std::string_view mask_name, SpriteImage& work) {
  // The loaded mask is local and is dropped once it has been tiled into `work`.
  SpriteImage mask;
  LoadImage(e, mask, mask_name);
  fx::TileMask(mask, work);
}

// Threshold growth of the mask wipes: by elapsed time, at least one step per frame.
int64_t NextThreshold(fx::Frame& frame, int64_t threshold, int64_t step_ms) {
  // The divisor is kept at 1 or more, so a duration under 256 (or 512) ms does not divide by zero.
  const int64_t divisor = std::max<int64_t>(1, step_ms);
  // With step_ms 4 and 10 ms elapsed the threshold grows by 2.
  int64_t increment = static_cast<int64_t>(frame.Elapsed()) / divisor;
  if (increment == 0) {
    increment = 1;
    // A frame too short for a whole step still advances by 1, after waiting out step_ms.
    frame.WaitUntil(step_ms);
  }
  return threshold + increment;
}

// Type 15.
void HardMask(Engine& e, const Rect& r, int64_t duration, std::string_view mask_name) {
  EffectState& st = *e.effects;
  LoadMaskInto(e, mask_name, st.work);
  const int64_t step_ms = duration / 256;
  // A pixel, once uncovered, stays: the latest threshold alone makes the frame.
  int64_t threshold = 1;
  auto draw = [&](int64_t, int64_t) {
    fx::HardMaskFrame(e.scene.scene_buffer, e.scene.display_buffer, st.work, r, static_cast<int>(threshold));
  };
  fx::FrameSteps steps(e, fx::FrameSteps::Kind::kLatest, draw, [&] { fx::Show(e, e.scene.display_buffer, r); });
  // The loop stops before 255; pixels still covered are left to PlayEffect's final ShowArea.
  while (threshold < 255) {
    fx::Frame frame(e);
    steps.Next();
    fx::PumpMessages(e);
    const int64_t next = NextThreshold(frame, threshold, step_ms);
    if (next < 255)
      threshold = next;  // the last frame keeps its threshold for a late drawing
    else
      break;
  }
  steps.Drop();
}

// Type 18.
void SoftMask(Engine& e, const Rect& r, int64_t duration, std::string_view mask_name) {
  EffectState& st = *e.effects;
  LoadMaskInto(e, mask_name, st.work);
  fx::CopyAll(e.scene.display_buffer, st.old);
  // One zeroed finished flag per screen pixel, matching the y * width + x indexing of the kernel.
  st.flags.assign(static_cast<size_t>(ScreenW(e)) * static_cast<size_t>(ScreenH(e)), 0);
  const int64_t step_ms = duration / 512;
  // Each step's threshold is recorded so that Cumulative can replay skipped steps with their own
  // values. thresholds[0] only fills index 0.
  std::vector<int> thresholds{0};
  auto draw = [&](int64_t step, int64_t) {
    fx::SoftMaskFrame(e.scene.scene_buffer, st.old, e.scene.display_buffer, st.work, st.flags, r,
                      thresholds[static_cast<size_t>(step)]);
  };
  fx::FrameSteps steps(e, fx::FrameSteps::Kind::kCumulative, draw, [&] { fx::Show(e, e.scene.display_buffer, r); });
  // Thresholds go up to 511, since threshold - mask has to cover a mask byte of 255 as well.
  for (int64_t threshold = 1; threshold < 512;) {
    fx::Frame frame(e);
    thresholds.push_back(static_cast<int>(threshold));
    steps.Next();
    fx::PumpMessages(e);
    threshold = NextThreshold(frame, threshold, step_ms);
  }
  steps.Drop();
}

// Types 16 and 17.
void Mosaic(Engine& e, int type, int64_t duration) {
  EffectState& st = *e.effects;
  const bool narrow = ScreenW(e) < 640;
  const int largest = narrow ? 80 : 160;
  // A narrow screen has half the largest block and doubled frame times.
  const int64_t frame_ms = narrow ? 2 * (duration / 10) : duration / 10;
  const SpriteImage* source = &e.scene.scene_buffer;
  if (type == 16) {
    // The coarsening mosaic samples a copy of the old picture, because its frames overwrite the
    // display buffer.
    fx::CopyAll(e.scene.display_buffer, st.old);
    source = &st.old;
  }
  const Rect all = fx::Screen(e);
  // Type 16 goes 5, 10, 20, 40, 80, 160 and type 17 goes 160 down to 5: six frames on a wide
  // screen, five on a narrow one.
  int block = type == 16 ? 5 : largest;
  // Reads `block` by reference, so a frame drawn late uses the current block size.
  auto draw = [&](int64_t, int64_t) { fx::MosaicFrame(*source, e.scene.display_buffer, block); };
  fx::FrameSteps steps(e, fx::FrameSteps::Kind::kLatest, draw, [&] { fx::Show(e, e.scene.display_buffer, all); });
  for (;;) {
    fx::Frame frame(e);
    steps.Next();
    frame.Finish(frame_ms);
    const int next = type == 16 ? block * 2 : block / 2;
    if (type == 16 ? next > largest : next < 5) break;
    block = next;
  }
  // The coarsening mosaic leaves its last frame in the window; the sharpening one ends with the
  // new picture shown over it.
  if (type == 17) steps.Drop();
}

// Type 90: the display as it is, shown ten times over the duration.
void Hold(Engine& e, int64_t duration) {
  EffectState& st = *e.effects;
  // Copies the display into the work picture; the loop below shows the display buffer itself.
  fx::CopyAll(e.scene.display_buffer, st.work);
  const Rect all = fx::Screen(e);
  for (int i = 0; i < 10; ++i) {
    fx::Frame frame(e);
    fx::PumpMessages(e);
    fx::Show(e, e.scene.display_buffer, all);
    // Each of the ten frames waits until a tenth of the duration has passed since it began.
    frame.WaitUntil(duration / 10);
  }
}

void SleepAfterEffect(Engine& e) {
  if (e.effects->blank_ms > 0) EngineSleep(e, e.effects->blank_ms);
}

bool Skipping(Engine& e) { return e.input.skip_mode || SkipKeyHeld(e); }

void ObserveEffect(Engine& e, int32_t number, int32_t type, int32_t duration, int64_t played_ms,
                   std::string_view library) {
  ObservedEvent event{"effect",
                      {{"number", int64_t{number}},
                       {"type", int64_t{type}},
                       {"duration", int64_t{duration}},
                       {"played_ms", played_ms}}};
  // The library field is added only when a name is given.
  if (!library.empty()) event.fields.push_back({"library", std::string(library)});
  e.platform.Observe(event);
}

// These types draw into the window picture, which is first loaded with the old picture.
bool DrawsIntoWindow(int type) { return (type >= 2 && type <= 9) || (type >= 11 && type <= 14); }
bool WholeScreen(int type) { return type >= 11 && type <= 14; }

}  // namespace

int32_t ClampDuration(int64_t duration_ms) {
  // Negative durations become 0 and long ones kMaxEffectMs.
  return static_cast<int32_t>(std::clamp<int64_t>(duration_ms, 0, kMaxEffectMs));
}

void PlayEffect(Engine& e, int32_t type, int32_t duration_ms, std::string_view mask, const Rect* area, int32_t number,
                bool observe) {
  EffectState& st = *e.effects;
  Scene& s = e.scene;
  const int32_t given_duration = duration_ms;
  int64_t duration = ClampDuration(duration_ms);
  const bool skipping = Skipping(e);
  if (type == 99) {
    // A library effect runs unless effects are instant (speed 2) or skipping with effectcut; in
    // those cases it becomes type 1.
    if (!(st.speed == 2 || (st.cut && skipping))) {
      const Rect whole = fx::Screen(e);
      LibraryEffectRequest request{area != nullptr ? *area : whole, static_cast<int32_t>(duration), mask, number,
                                   given_duration};
      PlayLibraryEffect(e, request);
      return;
    }
    type = 1;
  }
  if (type == kEffectUndefined) ScriptError(e, msg::kTitleError, msg::kMsgUndefinedEffect);
  if (type == 0) return;

  Rect r = area != nullptr ? *area : fx::Screen(e);
  // The dirty area is cleared even when the checks below return early.
  ClearDirty(e);
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, ScreenW(e) - 1);
  r.bottom = std::min(r.bottom, ScreenH(e) - 1);
  if (r.Empty() || !s.display_buffer.HasBitmap() || !s.scene_buffer.HasBitmap()) return;

  // The type as asked is kept for the transcript before speed and skipping replace it.
  const int32_t asked_type = type;
  if (st.speed == 1) duration /= 2;
  // Speed 2 makes every effect instant; while skipping, effectcut does the same, and otherwise the
  // duration is divided by 8.
  if (st.speed == 2) type = 1;
  if (skipping) {
    if (st.cut) {
      type = 1;
    } else {
      duration /= 8;
    }
  }
  // Checked after the replacements, so the check applies to the type that will actually play.
  if (!((type >= 1 && type <= 18) || type == 90)) ScriptError(e, msg::kTitleError, msg::kMsgBadEffectNumber);
  // An instant change reports 0 ms played.
  if (observe) ObserveEffect(e, number, asked_type, given_duration, type == 1 ? 0 : duration, {});

  if (DrawsIntoWindow(type)) {
    fx::EnsureScreenPicture(e, st.window);
    fx::CopyAll(s.display_buffer, st.window);
  }
  // Every non-instant type gets screen-size work and old pictures, whether or not it uses them.
  if (type != 1) {
    fx::EnsureScreenPicture(e, st.work);
    fx::EnsureScreenPicture(e, st.old);
  }
  // The slides and the sharpening mosaic show all of the scene buffer, and all of it becomes the new
  // picture, not just the rectangle (no part of the window is left scrolled or coarse): compose
  // all of it first, so that nothing drawn straight into the display (text) is lost.
  const bool whole_screen = WholeScreen(type) || type == 17;
  if (whole_screen) Compose(e, nullptr);
  switch (type) {
    case 2:
    case 3:
    case 4:
    case 5: Blinds(e, type, r, duration); break;
    case 6:
    case 7:
    case 8:
    case 9: DitheredWipe(e, type, r, duration); break;
    case 10: CrossFade(e, r, duration); break;
    case 11:
    case 12:
    case 13:
    case 14: Slide(e, type, duration); break;
    case 15: HardMask(e, r, duration, mask); break;
    case 16:
    case 17: Mosaic(e, type, duration); break;
    case 18: SoftMask(e, r, duration, mask); break;
    case 90: Hold(e, duration); break;
    default: break;
  }
  // The coarsening mosaic and the hold skip ShowArea and mark the whole screen dirty instead.
  if (type == 16 || type == 90) {
    SleepAfterEffect(e);
    AddDirtyAll(e);
    return;
  }
  // The slides and type 17 show the whole screen, since all of it was composed and replaced.
  ShowArea(e, whole_screen ? fx::Screen(e) : r);
  // No blank pause after an instant change.
  if (type != 1) SleepAfterEffect(e);
}

void PlayEffectParam(Engine& e) {
  const int32_t number = ReadNumber(e);
  SkipBlanks(e);
  int32_t type = 0, duration = 0;
  std::string mask;
  // With a comma, the number is the effect type itself, followed by a duration and an optional
  // mask. Without one, the number indexes the effect table.
  if (NextIsComma(e)) {
    ExpectComma(e);
    duration = ReadNumber(e);
    if (NextIsComma(e)) {
      ExpectComma(e);
      mask = ReadString(e);
    }
    type = number;
  } else {
    if (number == 0) return;
    // Only table lookups are range-checked; 0 returns earlier.
    if (number < 0 || number >= kEffectCount) ScriptError(e, msg::kTitleError, msg::kMsgUndefinedEffect);
    const EffectEntry& entry = e.effects->table[static_cast<size_t>(number)];
    type = entry.type;
    duration = entry.duration_ms;
    mask = entry.mask;
  }
  if (type == 0) return;
  Scene& s = e.scene;
  // With nothing dirty no effect plays, but an undefined entry is still reported.
  if (!s.dirty_set) {
    // Nothing changed: there is nothing to carry over, but an undefined effect is still wrong.
    if (type == kEffectUndefined) ScriptError(e, msg::kTitleError, msg::kMsgUndefinedEffect);
    return;
  }
  if (type == 1) {
    // An instant change presents the dirty parts directly, without composing or playing.
    PresentDirty(e, 1);
    ObserveEffect(e, number, 1, duration, 0, {});
    return;
  }
  const Rect area = s.dirty;
  // Only the dirty area is composed before the effect plays over it.
  Compose(e, &area);
  PlayEffect(e, type, duration, mask, &area, number);
}

void PlayWindowEffect(Engine& e, const Rect& area, bool keep_pending) {
  Scene& s = e.scene;
  if (area.Empty()) return;
  const TextWindow& t = e.text;
  const std::string mask = t.window_effect_mask;
  // The dirty state is saved because PlayEffect clears it. With keep_pending it is restored
  // afterwards, so a pending change survives the window effect.
  const bool was_dirty = s.dirty_set;
  const Rect dirty = s.dirty;
  const std::vector<Rect> parts = s.dirty_parts;
  // The text window comes and goes with every page: only a real transition is worth a line in
  // the transcript.
  PlayEffect(e, t.window_effect, t.window_effect_duration, mask, &area, t.window_effect, t.window_effect != 1);
  if (keep_pending && was_dirty) {
    s.dirty_set = true;
    s.dirty = dirty;
    s.dirty_parts = parts;
  }
}

// A freshly built state's table: every entry undefined except 0 (nothing) and 1 (instant).
void ResetEffectTable(Engine& e) { e.effects->table = EffectState().table; }

}  // namespace kv
