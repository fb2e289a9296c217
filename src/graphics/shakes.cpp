// Screen shakes and the white-out zoom: they play on the picture already shown, drawing the
// display shifted or zoomed straight into the window, and end with the display shown as it is.
#include "graphics/shakes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "graphics/compositor.h"
#include "graphics/effect_frames.h"
#include "graphics/effect_state.h"
#include "graphics/effects.h"
#include "graphics/pixel_ops.h"
#include "host/engine.h"

namespace kv {

namespace {

// More passes than this only repeat shakes wider than any screen.
constexpr int32_t kMaxShakePasses = 200;

void ObserveShake(Engine& e, std::string_view command, int32_t amount, int32_t duration) {
  e.platform.Observe(
      {"shake", {{"command", std::string(command)}, {"amount", int64_t{amount}}, {"duration", int64_t{duration}}}});
}

// The window picture: the display buffer moved by (dx, dy); what it uncovers is black.
void DrawShifted(Engine& e, int64_t dx, int64_t dy) {
  const SpriteImage& display = e.scene.display_buffer;
  SpriteImage& win = e.effects->window;
  const int w = e.host.screen_width, h = e.host.screen_height;
  std::fill(win.bitmap.bits.begin(), win.bitmap.bits.end(), uint8_t{0});
  const int64_t x0 = std::max<int64_t>(0, dx), x1 = std::min<int64_t>(w, w + dx);
  if (x0 < x1) {
    for (int y = 0; y < h; ++y) {
      const int64_t from_y = y - dy;
      if (from_y < 0 || from_y >= h) continue;
      std::memcpy(win.bitmap.Row(y) + x0 * 3, display.bitmap.Row(static_cast<int>(from_y)) + (x0 - dx) * 3,
                  static_cast<size_t>(x1 - x0) * 3);
    }
  }
}

// The frames of a shake: the display moved by an offset that changes frame by frame.
class ShiftedFrames {
 public:
  explicit ShiftedFrames(Engine& e)
      : steps_(
            e, fx::FrameSteps::Kind::kLatest, [this, &e](int64_t, int64_t) { DrawShifted(e, dx_, dy_); },
            [&e] { fx::Show(e, e.effects->window, fx::Screen(e)); }) {}
  void Next(int64_t dx, int64_t dy) {
    dx_ = dx;
    dy_ = dy;
    steps_.Next();
  }
  // The display shown as it is afterwards covers the last frame.
  void Drop() { steps_.Drop(); }

 private:
  int64_t dx_ = 0, dy_ = 0;
  fx::FrameSteps steps_;
};

void ShowDisplay(Engine& e) { fx::Show(e, e.scene.display_buffer, fx::Screen(e)); }

bool Ready(Engine& e) {
  if (!e.scene.display_buffer.HasBitmap()) return false;
  fx::EnsureScreenPicture(e, e.effects->window);
  return true;
}

// quakex and quakey: passes of 16 frames, the step shrinking pass by pass.
void DampedShake(Engine& e, int32_t passes, int32_t duration_ms, int step_unit, bool horizontal) {
  if (!Ready(e)) return;
  static constexpr std::array<int, 16> kSwing{0, 1, 2, 3, 4, 3, 2, 1, 0, -1, -2, -3, -4, -3, -2, -1};
  passes = std::min(passes, kMaxShakePasses);
  const int64_t duration = ClampDuration(duration_ms);
  if (passes > 0) {
    const int64_t frame_ms = duration / (16 * int64_t{passes});
    ShiftedFrames frames(e);
    for (int k = 0; k < passes; ++k) {
      const int64_t step = int64_t{step_unit} * (passes - k);
      for (int swing : kSwing) {
        fx::Frame frame(e);
        frames.Next(horizontal ? swing * step : 0, horizontal ? 0 : swing * step);
        frame.Finish(frame_ms);
      }
    }
    frames.Drop();
  }
  ShowDisplay(e);
}

}  // namespace

void Quake(Engine& e, int32_t amplitude, int32_t duration_ms) {
  ObserveShake(e, "quake", amplitude, duration_ms);
  if (!Ready(e)) return;
  const int64_t count = ClampDuration(duration_ms) / 100;
  {
    ShiftedFrames frames(e);
    for (int64_t i = 0; i < count; ++i) {
      fx::Frame frame(e);
      const int64_t dx = int64_t{amplitude} * (e.random.Next() % 7 - 3);
      const int64_t dy = int64_t{amplitude} * (e.random.Next() % 7 - 3);
      frames.Next(dx, dy);
      frame.Finish(100);
    }
    frames.Drop();
  }
  ShowDisplay(e);
}

void QuakeX(Engine& e, int32_t passes, int32_t duration_ms) {
  ObserveShake(e, "quakex", passes, duration_ms);
  DampedShake(e, passes, duration_ms, 4, true);
}

void QuakeY(Engine& e, int32_t passes, int32_t duration_ms) {
  ObserveShake(e, "quakey", passes, duration_ms);
  DampedShake(e, passes, duration_ms, 3, false);
}

void FlushOut(Engine& e, int32_t duration_ms, std::string_view command) {
  ObserveShake(e, command, 0, duration_ms);
  Scene& s = e.scene;
  if (!s.display_buffer.HasBitmap() || !s.scene_buffer.HasBitmap()) return;
  EffectState& st = *e.effects;
  fx::EnsureScreenPicture(e, st.work);
  const int64_t duration = ClampDuration(duration_ms);
  const int w = e.host.screen_width, h = e.host.screen_height;
  const Rect all = fx::Screen(e);
  std::vector<int> from_x(static_cast<size_t>(w));
  // Each frame is blended over the one before: frames not drawn yet are drawn in order.
  auto draw = [&](int64_t step, int64_t) {
    const int i = static_cast<int>(step) + 3;
    // Zoom into the centre: a part 3/i of the screen wide, stretched over all of it.
    const int left = w / 2 - (3 * w / 2) / i, top = h / 2 - (3 * h / 2) / i;
    const int part_w = 3 * w / i, part_h = 3 * h / i;
    for (int x = 0; x < w; ++x) from_x[static_cast<size_t>(x)] = left + static_cast<int>(int64_t{x} * part_w / w);
    const int brighten = 8 * i;
    for (int y = 0; y < h; ++y) {
      const uint8_t* src = s.display_buffer.bitmap.Row(top + static_cast<int>(int64_t{y} * part_h / h));
      uint8_t* out = st.work.bitmap.Row(y);
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = src + static_cast<size_t>(from_x[static_cast<size_t>(x)]) * 3;
        for (int c = 0; c < 3; ++c) out[x * 3 + c] = static_cast<uint8_t>(std::min(255, p[c] + brighten));
      }
    }
    st.work.trans_mode = trans::kCopy;
    st.work.opacity = 64;
    st.work.cell = 0;
    st.work.cell_count = 1;
    DrawSprite(st.work, s.scene_buffer, nullptr, 0, 0);
  };
  {
    fx::FrameSteps steps(e, fx::FrameSteps::Kind::kCumulative, draw, [&] { fx::Show(e, s.scene_buffer, all); });
    for (int i = 4; i <= 31; ++i) {
      fx::Frame frame(e);
      steps.Next();
      fx::PumpMessages(e);
      frame.WaitUntil(duration / 27);
    }
    steps.Drop();  // everything turns white below
  }
  st.work.opacity = -1;
  for (SpriteImage* picture : {&s.display_buffer, &s.scene_buffer, &s.background}) {
    std::fill(picture->bitmap.bits.begin(), picture->bitmap.bits.end(), uint8_t{0xFF});
  }
  s.background_name = "white";
  ShowDisplay(e);
}

}  // namespace kv
