// The mix pulled on an audio thread while the engine thread changes what plays, as in the SDL
// backend. Run under ThreadSanitizer this shows the mixer's locking; without it, it still
// checks that nothing breaks when the two interleave.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sound/decoder.h"
#include "sound/mixer.h"
#include "support/wav_bytes.h"

namespace kv::testing {
namespace {

TEST(MixerThreads, CommandsInterleaveWithAnAudioThreadPullingTheMix) {
  Mixer m;
  auto sound = std::make_shared<PcmSound>();
  sound->samples = Ramp(500, 1);
  std::atomic<bool> stop{false};
  std::atomic<size_t> pulled{0};
  std::thread audio([&] {
    std::vector<int16_t> out(256 * 2);
    while (!stop) {
      m.RenderAudio(out.data(), 256);
      pulled += 256;
    }
  });
  m.SetDucking(true);
  m.SetScriptMusicAttenuation(10);
  for (int round = 0; round < 300; ++round) {
    const int c = round % kSoundChannelCount;
    m.LoadChannel(c, sound);
    m.PlayChannel(c, round % 3 == 0);
    m.SetChannelGain(c, 0.5f);
    if (round % 7 == 0) m.SetMusic(MakePcmStream(sound, true));
    if (round % 11 == 0) m.ArmPairSwitch(true);
    m.SetMusicAttenuation(round % 50);
    (void)m.Channel(c);
    (void)m.GetMusicVolume();
    if (round % 5 == 0) m.FreeChannel(c);
    std::this_thread::yield();
  }
  while (pulled < 44100) std::this_thread::yield();
  stop = true;
  audio.join();
  EXPECT_GE(pulled.load(), 44100u);
}

}  // namespace
}  // namespace kv::testing
