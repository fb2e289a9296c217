// The window's copy of the game frame (32-bit pixels, the rectangle still to upload), the
// renderer choice for CPU rasterisers, and transitions paced to the display.
#include "platform/sdl/frame_upload.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "platform/sdl/sdl_platform.h"

namespace kv {
namespace {

// A 4x3 frame, bottom-up rows padded to 4 bytes; pixel (x, y) is blue x, green y, red 9.
std::vector<uint8_t> Frame4x3() {
  std::vector<uint8_t> bytes(16 * 3, 0xEE);  // padding stays 0xEE
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = bytes.data() + (2 - y) * 16 + x * 3;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = 9;
    }
  }
  return bytes;
}

FrameView View(const std::vector<uint8_t>& bytes, std::span<const FrameRect> changed) {
  FrameView v;
  v.pixels = bytes.data();
  v.width = 4;
  v.height = 3;
  v.stride = 16;
  v.changed = changed;
  return v;
}

uint32_t Pixel(int x, int y) { return 0xFF090000u | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x); }

TEST(FrameStaging, CopiesOnlyTheChangedPartsTopDownAndUnitesThem) {
  FrameStaging s;
  s.Resize(4, 3);
  EXPECT_TRUE(s.dirty()) << "a new texture needs everything";
  s.ClearDirty();
  const std::vector<uint8_t> bytes = Frame4x3();
  // Two parts, one reaching past the frame's edge: clipped, and the union covers both.
  const FrameRect parts[] = {{1, 0, 1, 0}, {3, 2, 9, 9}};
  s.Take(View(bytes, parts));
  ASSERT_TRUE(s.dirty());
  EXPECT_EQ(s.dirty_rect().left, 1);
  EXPECT_EQ(s.dirty_rect().top, 0);
  EXPECT_EQ(s.dirty_rect().right, 3);
  EXPECT_EQ(s.dirty_rect().bottom, 2);
  EXPECT_EQ(s.pixels()[1], Pixel(1, 0));
  EXPECT_EQ(s.pixels()[2 * 4 + 3], Pixel(3, 2));
  EXPECT_EQ(s.pixels()[0], 0xFF000000u) << "outside the changed parts nothing is copied";
  EXPECT_EQ(s.pixels()[1 * 4 + 1], 0xFF000000u);

  // No parts named: the whole frame. A frame of another size is not taken.
  s.ClearDirty();
  s.Take(View(bytes, {}));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(s.pixels()[y * 4 + x], Pixel(x, y)) << x << "," << y;
  }
  s.ClearDirty();
  FrameView other = View(bytes, {});
  other.width = 3;
  s.Take(other);
  EXPECT_FALSE(s.dirty());
  const FrameRect outside[] = {{5, 5, 8, 8}};
  s.Take(View(bytes, outside));
  EXPECT_FALSE(s.dirty()) << "a part wholly off the frame changes nothing";
}

TEST(FrameStaging, SoftwareRasterisersAndRefreshPeriods) {
  EXPECT_TRUE(IsSoftwareRasteriser("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(IsSoftwareRasteriser("softpipe"));
  EXPECT_TRUE(IsSoftwareRasteriser("Mesa DRI swrast"));
  EXPECT_TRUE(IsSoftwareRasteriser("Software Rasterizer"));
  EXPECT_FALSE(IsSoftwareRasteriser("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
  EXPECT_FALSE(IsSoftwareRasteriser(""));
  EXPECT_EQ(RefreshPeriodUs(60), 16667);
  EXPECT_EQ(RefreshPeriodUs(144), 6944);
  EXPECT_EQ(RefreshPeriodUs(0), 16667) << "a driver that does not know its rate";
  EXPECT_EQ(RefreshPeriodUs(-3), 16667);
}

TEST(FramePacing, TransitionFramesComeNoFasterThanTheDisplayRefreshes) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  SdlPlatform platform;
  ASSERT_TRUE(platform.ok()) << platform.error();
  platform.CreateMainWindow(4, 3);
  platform.ShowMainWindow();
  const std::vector<uint8_t> bytes = Frame4x3();
  const FrameView frame = View(bytes, {});
  // The dummy display reports no rate: 60 Hz. Five frames span at least four periods.
  platform.PaceNextFrame();
  platform.Present(frame);
  const uint64_t start = SDL_GetPerformanceCounter();
  for (int i = 0; i < 4; ++i) {
    platform.PaceNextFrame();
    platform.Present(frame);
  }
  const double ms = static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
                    static_cast<double>(SDL_GetPerformanceFrequency());
  EXPECT_GE(ms, 4 * 16.0);
}

}  // namespace
}  // namespace kv
