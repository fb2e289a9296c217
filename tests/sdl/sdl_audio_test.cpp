// The SDL audio device on SDL's "disk" driver, which writes what it plays to a file: the mix
// really comes out, as 44.1 kHz 16-bit stereo, and stops when the source is taken away.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sdl/sdl_platform.h"

namespace kv {
namespace {

// A source that plays one constant value and counts the frames asked of it.
struct ConstantSource final : AudioSource {
  std::atomic<size_t> frames{0};
  void RenderAudio(int16_t* out, size_t n) override {
    for (size_t i = 0; i < n * 2; ++i) out[i] = i % 2 == 0 ? 1200 : -1200;
    frames += n;
  }
};

TEST(SdlAudio, TheMixIsPlayedUntilTheSourceIsTakenAway) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kestrovan_sdl_audio_test-" + std::to_string(getpid()) + ".raw");
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "5", 1);
  ConstantSource source;
  {
    SdlPlatform platform;
    ASSERT_TRUE(platform.ok()) << platform.error();
    ASSERT_TRUE(platform.StartAudio(&source));
    SDL_Delay(300);
    EXPECT_TRUE(platform.StartAudio(nullptr));
    const size_t pulled = source.frames;
    SDL_Delay(100);
    EXPECT_GT(pulled, 0u);
    EXPECT_EQ(source.frames.load(), pulled);  // nothing is pulled once the source is gone
  }
  unsetenv("SDL_AUDIODRIVER");
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  // SDL plays silence while the device is paused, so a loaded machine may write some before the
  // mix starts; every frame after that is the source's, left and right in order.
  const auto* samples = reinterpret_cast<const int16_t*>(bytes.data());
  const size_t frames = bytes.size() / 4;
  size_t first = 0;
  while (first < frames && samples[2 * first] == 0 && samples[2 * first + 1] == 0) ++first;
  ASSERT_GE(frames - first, 512u);
  size_t played = 0;
  while (first + played < frames && samples[2 * (first + played)] == 1200 && samples[2 * (first + played) + 1] == -1200)
    ++played;
  EXPECT_GE(played, 512u) << "the mix's frames start at frame " << first;
}

}  // namespace
}  // namespace kv
