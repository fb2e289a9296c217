// A mono source reaches both output channels at its own level, whichever way it is played: a
// CD track decoded by FFmpeg as a mono WAVE through the sound channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "support/sound_run.h"
#include "support/wav_bytes.h"

namespace kv::testing {
namespace {

// One second of a full-scale 441 Hz sine, mono.
std::string MonoTone() {
  std::vector<int16_t> samples(kSecond);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] =
        static_cast<int16_t>(std::lrint(32767.0 * std::sin(2.0 * M_PI * 441.0 * static_cast<double>(i) / 44100.0)));
  }
  WavLayout mono;
  mono.channels = 1;
  return WavBytes(samples, mono);
}

// The loudest sample of each channel in the mix, from `from` for `frames` frames.
std::pair<int, int> Peaks(const SoundRun& run, size_t from, size_t frames) {
  int left = 0, right = 0;
  for (size_t f = from; f < from + frames && f * 2 + 1 < run.audio.size(); ++f) {
    left = std::max(left, std::abs(static_cast<int>(run.audio[f * 2])));
    right = std::max(right, std::abs(static_cast<int>(run.audio[f * 2 + 1])));
  }
  return {left, right};
}

TEST(MonoSources, ReachBothChannelsAtUnityGain) {
  struct Case {
    const char* name;
    const char* body;
    std::vector<std::string> event;  // the transcript line where the sound starts
  };
  const Case cases[] = {
      {"CD track", "play \"*2\"\nwait 600", {"\"cd\"", "\"play\""}},
      {"mono WAVE", "dwave 1,\"tone.wav\"\nwait 600", {"\"sound\"", "\"play\""}},
  };
  for (const Case& c : cases) {
    SoundRun run({{"cd/track02.wav", MonoTone()}, {"tone.wav", MonoTone()}});
    run.Run(c.body);
    ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << c.name << ": " << Utf8(run.result.message);
    const size_t start = run.FrameOf({c.event[0], c.event[1]});
    const auto [left, right] = Peaks(run, start + kSecond / 20, kSecond / 4);
    // 0.707 of full scale would be about 23,170.
    EXPECT_GE(left, 32000) << c.name;
    EXPECT_GE(right, 32000) << c.name;
    EXPECT_NEAR(left, right, 2) << c.name;
  }
}

}  // namespace
}  // namespace kv::testing
