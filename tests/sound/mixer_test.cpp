// The mix: the volume scale, channels, the sample-exact intro-and-loop seam and ducking.
#include "sound/mixer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/wav_bytes.h"

namespace kv::testing {
namespace {

// Each sample becomes one frame of the mono source, and the tests read it back from the left
// output sample.
std::shared_ptr<const PcmSound> Pcm(std::vector<int16_t> samples) {
  auto s = std::make_shared<PcmSound>();
  s->samples = std::move(samples);
  return s;
}

// Renders `frames` frames in pieces of `piece` frames (the backends pull any sizes).
std::vector<int16_t> Render(Mixer& m, size_t frames, size_t piece = 4096) {
  // Output is interleaved, with two samples per frame, so each piece is written at offset done * 2
  // and the left sample of frame i is out[2 * i].
  std::vector<int16_t> out(frames * 2);
  for (size_t done = 0; done < frames;) {
    const size_t n = std::min(piece, frames - done);
    m.RenderAudio(out.data() + done * 2, n);
    done += n;
  }
  return out;
}

TEST(MixerScale, QuarterDecibelStepsWithSilenceAt100AndRefusalsOutsideTheScale) {
  EXPECT_FLOAT_EQ(*AttenuationGain(0), 1.0f);
  EXPECT_FLOAT_EQ(*AttenuationGain(100), 0.0f);
  // Each step of the scale is a quarter decibel, so 40 steps are 40 × 0.25 = 10 dB below full.
  EXPECT_NEAR(*AttenuationGain(40), std::pow(10.0, -10.0 / 20), 1e-6);  // -10 dB
  // 99 × 0.25 = 24.75 dB: the step just before 100 still sounds, while 100 itself is silence.
  EXPECT_NEAR(*AttenuationGain(99), std::pow(10.0, -24.75 / 20), 1e-6);
  EXPECT_NEAR(*AttenuationGain(400), 1e-5, 1e-9);  // -100 dB, the quietest the scale has
  EXPECT_FALSE(AttenuationGain(-50));              // louder than full: refused
  EXPECT_FALSE(AttenuationGain(401));
}

TEST(MixerChannels, OneShotEndsOnItsLastFrameAndLoopsRepeatExactly) {
  Mixer m;
  m.LoadChannel(1, Pcm(Ramp(100, 1)));
  m.LoadChannel(2, Pcm(Ramp(30, 500)));
  m.PlayChannel(1, false);
  m.PlayChannel(2, true);
  // Pieces of 37 frames divide neither 100 nor 30, so both the one-shot's end and each loop seam
  // fall inside a block.
  const std::vector<int16_t> out = Render(m, 200, 37);
  for (size_t i = 0; i < 200; ++i) {
    // The one-shot ramp gives 1..100 and then 0, and the loop adds 500 + i % 30; at i = 130 that
    // is 0 + 500 + 10 = 510.
    const int expected = (i < 100 ? 1 + static_cast<int>(i) : 0) + 500 + static_cast<int>(i % 30);
    ASSERT_EQ(out[2 * i], expected) << i;
  }
  EXPECT_TRUE(m.Channel(1).ended);
  EXPECT_FALSE(m.Channel(1).running);
  EXPECT_TRUE(m.Channel(2).running);
  m.FreeChannel(2);
  EXPECT_FALSE(m.Channel(2).loaded);
  // With the one-shot ended and the loop freed, 10 frames render as 20 zero samples.
  EXPECT_EQ(Render(m, 10), std::vector<int16_t>(20, 0));
}

TEST(MixerPair, TheLoopStartsOnTheFrameAfterTheIntroWhateverTheBlockSize) {
  // The block sizes are single frames, a size that divides neither length, exactly the intro
  // length, 441, and more than the whole render.
  for (size_t piece : {1u, 37u, 100u, 441u, 4096u}) {
    Mixer m;
    m.LoadChannel(kPairIntroChannel, Pcm(Ramp(100, 1)));
    m.LoadChannel(kPairLoopChannel, Pcm(Ramp(40, 1000)));
    m.ArmPairSwitch(true);
    m.PlayChannel(kPairIntroChannel, false);
    const std::vector<int16_t> out = Render(m, 300, piece);
    for (size_t i = 0; i < 300; ++i) {
      // Frame 100 must already be the loop's first sample (1000), and frame 140 wraps back to
      // 1000.
      const int expected = i < 100 ? 1 + static_cast<int>(i) : 1000 + static_cast<int>((i - 100) % 40);
      ASSERT_EQ(out[2 * i], expected) << "frame " << i << ", pieces of " << piece;
    }
    EXPECT_TRUE(m.PairSwitched());
    EXPECT_TRUE(m.Channel(kPairLoopChannel).looping);
  }
}

TEST(MixerDucking, MusicFallsToHalfTheScriptVolumeUnderAVoiceAndComesBack) {
  Mixer m;
  m.SetScriptMusicAttenuation(20);  // volume 80
  m.SetMusicAttenuation(20);
  m.SetDucking(true);
  m.LoadChannel(kVoiceChannel, Pcm(Constant(kAudioRate / 2, 0)));  // half a second of voice
  m.PlayChannel(kVoiceChannel, false);
  Render(m, kDuckStepFrames * 10);
  EXPECT_EQ(m.GetMusicVolume().attenuation, 40);  // ten steps of 2
  Render(m, kDuckStepFrames * 15);
  // Another 15 steps would reach 70, but the target is half the script volume of 80, which is 40,
  // so attenuation stops at 60.
  EXPECT_EQ(m.GetMusicVolume().attenuation, 60);  // volume 40: half of 80, and no lower
  Render(m, kAudioRate / 2);                      // the voice has ended
  // Once the voice has ended, the music returns to the script's attenuation.
  EXPECT_EQ(m.GetMusicVolume().attenuation, 20);
  EXPECT_EQ(m.GetMusicVolume().script_attenuation, 20);
}

}  // namespace
}  // namespace kv::testing
