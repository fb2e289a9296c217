// Sound commands run as scripts on the headless backend, checked in the captured mix (exact
// frames on the virtual clock) and the transcript.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "sound/sound.h"
#include "sound/sound_state.h"
#include "support/engine_fixture.h"
#include "support/sound_run.h"
#include "support/wav_bytes.h"
#include "ui/waits.h"

namespace kv::testing {
namespace {

TEST(SoundChannels, AToneStartsOnItsCommandsFrameAtItsVolumeAndStopsAtOnce) {
  SoundRun run(Files{{"tone.wav", WavBytes(Constant(kSecond, 16384))}});
  // sevol 80 is attenuation 20, and the tone is a constant 16384, half of full scale.
  run.Run("wait 50\nsevol 80\ndwave 1,\"tone.wav\"\nwait 200\ndwavestop 1\nwait 100");
  ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
  const size_t start = run.FrameOf({"\"play\"", "\"channel\":1"});
  const size_t stop = run.FrameOf({"\"stop\"", "\"channel\":1"});
  // The frame just before the play event is still silent, so the tone starts exactly on its
  // command's frame.
  EXPECT_EQ(run.Left(start - 1), 0);
  // `wait 200` keeps the tone playing for at least a fifth of a second.
  EXPECT_GE(stop - start, kSecond / 5);
  // Every frame while the tone plays must equal Level(0.5, 20), the half-scale tone at attenuation
  // 20.
  for (size_t f = start; f < stop; ++f) ASSERT_EQ(run.Left(f), Level(0.5, 20)) << f - start;
  // The stop allows no tail: the next twentieth of a second is silent from its first frame.
  for (size_t f = stop; f < stop + kSecond / 20; ++f) ASSERT_EQ(run.Left(f), 0) << f - stop;
}

TEST(SoundChannels, ALoopRepeatsWithoutAGapAndAOneShotEndsWithItsSound) {
  SoundRun run(Files{{"ramp.wav", WavBytes(Ramp(441, 1))}, {"short.wav", WavBytes(Constant(kSecond / 10, 300))}});
  run.Run("dwaveloop 2,\"ramp.wav\"\ndwave 3,\"short.wav\"\nwait 300\ndwavestop 2");
  const size_t start = run.FrameOf({"\"play\"", "\"channel\":2"});
  // The 441-frame ramp repeats 25 times with no gap, and the one-shot's 300 is added only for its
  // own length; at k = 442 the sample is 1 + 1 + 300 = 302.
  for (size_t k = 0; k < 441 * 25; ++k) {
    const int one_shot = k < kSecond / 10 ? 300 : 0;
    ASSERT_EQ(run.Left(start + k), 1 + static_cast<int>(k % 441) + one_shot) << k;
  }
  // The 30 ms timer frees the finished one-shot channel and reports its end.
  const size_t end = run.FrameOf({"\"end\"", "\"channel\":3"});
  EXPECT_GE(end, start + kSecond / 10);
  // The end event may lag the sound's last frame by up to one 30 ms timer period plus a
  // millisecond.
  EXPECT_LE(end, start + kSecond / 10 + kSecond * 31 / 1000);
}

TEST(Music, TheIntroAndLoopPairMeetsSampleForSample) {
  SoundRun run(Files{{"intro.wav", WavBytes(Ramp(4410, 1))}, {"loop.wav", WavBytes(Ramp(2205, 6000))}});
  run.Run("loopbgm \"intro.wav\",\"loop.wav\"\nwait 400\nloopbgmstop");
  const size_t start = run.FrameOf({"\"music\"", "\"play\""});
  // The intro covers frames 0..4409 and the loop follows on frame 4410 with 6000, so k = 4410 +
  // 2205 is 6000 again.
  for (size_t k = 0; k < 4410 + 2205 * 5; ++k) {
    const int expected = k < 4410 ? 1 + static_cast<int>(k) : 6000 + static_cast<int>((k - 4410) % 2205);
    ASSERT_EQ(run.Left(start + k), expected) << k;
  }
  EXPECT_EQ(run.h->EventField("sound", "file", 3), "loop.wav");  // load, load, play 50, play 51
}

TEST(Music, AFadeOutStepsAQuarterDecibelEvery10msAndStopsAfterItsTime) {
  SoundRun run(Files{{"theme.wav", WavBytes(Constant(kSecond, 16384))}});
  run.Run("bgmfadeout 1000\nbgm \"theme.wav\"\nwait 100\nbgmstop\nwait 100\ngetbgmvol %0");
  const size_t fade = run.FrameOf({"\"fadeout\""});
  const size_t stop = run.FrameOf({"\"music\"", "\"stop\""});
  // The stop lands within a fiftieth of a second of the 1000 ms fade time.
  EXPECT_NEAR(static_cast<double>(stop - fade), kSecond, kSecond / 50);
  for (int step : {0, 10, 50, 90}) {
    // At 441 frames per 10 ms step, step n starts n × 441 frames in; 200 frames more puts the
    // sample well inside that step, where attenuation equals n.
    EXPECT_NEAR(run.Left(fade + static_cast<size_t>(step) * 441 + 200), Level(0.5, step), 2) << step;
  }
  EXPECT_EQ(run.Left(stop + 10), 0);
  EXPECT_EQ(run.Num(0), 100);  // the volume is restored for the next music
}

TEST(Music, AFadeInRisesToTheSetVolume) {
  SoundRun run(Files{{"theme.wav", WavBytes(Constant(kSecond, 16384))}});
  run.Run("bgmvol 60\nbgmfadein 400\nbgm \"theme.wav\"\ngetbgmvol %0\nwait 200");
  const size_t start = run.FrameOf({"\"fadein\""});
  // The fade starts from silence, so 100 frames in, the sample is still 0.
  EXPECT_EQ(run.Left(start + 100), 0);  // silence first
  // 60 steps of 400 / 60 = 6 ms (whole milliseconds, as the step time always was).
  EXPECT_NEAR(run.Left(start + kSecond * 33 / 1000), Level(0.5, 95), 1);
  // At 370 ms, 61 steps would have passed, but the fade stops at the set volume 60, which is
  // attenuation 40.
  EXPECT_NEAR(run.Left(start + kSecond * 370 / 1000), Level(0.5, 40), 1);
  // getbgmvol returns the set volume, not the level reached partway through the fade.
  EXPECT_EQ(run.Num(0), 60);
}

TEST(Music, DuckingLowersTheMusicUnderAVoiceAndRestoresIt) {
  SoundRun run(
      Files{{"theme.wav", WavBytes(Constant(kSecond, 16384))}, {"voice.wav", WavBytes(Constant(kSecond / 2, 0))}});
  run.Run(
      "bgmdownmode 1\nbgmvol 80\nbgm \"theme.wav\"\nwait 50\ndwave 0,\"voice.wav\"\nwait 300\ngetbgmvol %0\n"
      "wait 1000\ngetbgmvol %1");
  // During the voice, the music volume reads half of 80; after the half-second voice ends, it
  // reads 80 again.
  EXPECT_EQ(run.Num(0), 40);
  EXPECT_EQ(run.Num(1), 80);
  const size_t voice = run.FrameOf({"\"play\"", "\"channel\":0"});
  // A quarter second into the voice, the music plays at volume 40 (attenuation 60); a second in,
  // it is back at 80 (attenuation 20).
  EXPECT_EQ(run.Left(voice + kSecond / 4), Level(0.5, 60));
  EXPECT_EQ(run.Left(voice + kSecond), Level(0.5, 20));
  EXPECT_EQ(run.h->EventField("music", "action", 2), "duck");
}

TEST(SoundCommands, VolumesAreKeptAndReadBack) {
  SoundRun run(Files{});
  run.Run("voicevol 30\nsevol 70\nbgmvol 55\ngetvoicevol %0\ngetsevol %1\ngetbgmvol %2\ngetmp3vol %3");
  EXPECT_EQ(run.Num(0), 30);
  EXPECT_EQ(run.Num(1), 70);
  EXPECT_EQ(run.Num(2), 55);
  // getmp3vol reads the same music volume that bgmvol set.
  EXPECT_EQ(run.Num(3), 55);
  // The stored value is attenuation, 100 minus the volume: sevol 70 gives 30 on channel 5, and
  // voicevol 30 gives 70 on channel 0.
  EXPECT_EQ(run.h->engine().sound->channels[5].attenuation, 30);
  EXPECT_EQ(run.h->engine().sound->channels[0].attenuation, 70);
}

TEST(SoundCommands, ChvolSetsOneChannelAndMinusOneFreesIt) {
  SoundRun run(Files{{"tone.wav", WavBytes(Constant(kSecond, 16384))}});
  run.Run("dwaveloop 3,\"tone.wav\"\nchvol 3,40\nwait 20\nchvol 3,-1\nwait 20");
  const size_t vol = run.FrameOf({"\"volume\"", "\"channel\":3"});
  const size_t stop = run.FrameOf({"\"stop\"", "\"channel\":3"});
  // chvol 3,40 is volume 40, so the looping tone sounds at attenuation 60.
  EXPECT_EQ(run.Left(vol + 5), Level(0.5, 60));
  // A volume of −1 stops and frees the channel, so it is silent 5 frames after the stop event.
  EXPECT_EQ(run.Left(stop + 5), 0);
}

TEST(SoundCommands, ErrorsNameTheProblem) {
  struct Case {
    const char* body;
    const char* message;
  };
  const Case cases[] = {
      {"voicevol 101", "ボリュームは０～１００です。"},
      {"bgmvol -1", "ボリュームは０～１００です。"},
      {"getsevol $0", "getsevolの第一引数は数字変数です。"},
      {"getvoicevol 5", "getvoicevolの第一引数は数字変数です。"},
      {"getmp3vol $1", "getbgmvolの第一引数は数字変数です。"},
      {"dwave 1,\"none.wav\"", "ファイルnone.wavを開けません。"},
      {"bgm \"none.mp3\"", "ファイルnone.mp3を開けません。"},
      {"dwave 52,\"none.wav\"", "サウンドチャンネルは０～５１です。"},
  };
  for (const Case& c : cases) {
    // Each case needs its own run, because the first error ends the script.
    SoundRun run(Files{});
    run.Run(c.body);
    EXPECT_EQ(run.result.outcome, EngineOutcome::kScriptError) << c.body;
    EXPECT_EQ(Utf8(run.result.message), c.message) << c.body;
  }
}

TEST(SoundCommands, MissingFilesAreQuietWithNoloaderrorAndBrokenFilesPlayNothing) {
  // The length is passed explicitly because the literal holds zero bytes that would otherwise end
  // the string early.
  SoundRun run(Files{{"broken.wav", std::string("RIFF\x10\0\0\0WAVEjunk", 16)}});
  run.Run("dwave 1,\"none.wav\"\ndwave 2,\"broken.wav\"\nbgm \"none.ogg\"\nwait 50", "noloaderror\n");
  EXPECT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
  // With noloaderror, neither the missing files nor the broken one stop the script, and not one
  // sample of the mix sounds.
  for (int16_t s : run.audio) ASSERT_EQ(s, 0);
  const std::vector<std::string> names = run.h->EventNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "warning"), names.end());  // the broken file is named
}

TEST(SoundCommands, EmptyNamesAndSkipModeFreeTheChannelAndPlayNothing) {
  SoundRun run(Files{{"tone.wav", WavBytes(Constant(kSecond, 16384))}});
  // Sending an empty name to a looping channel stops it and unloads it.
  run.Run("dwaveloop 4,\"tone.wav\"\nwait 10\ndwave 4,\"\"\nwait 10");
  const size_t stop = run.FrameOf({"\"stop\"", "\"channel\":4"});
  EXPECT_EQ(run.Left(stop + 1), 0);
  EXPECT_FALSE(run.h->engine().sound->channels[4].loaded);
}

// Auto mode goes on only when the voice on channel 0 has ended; a looping voice never holds it.
TEST(SoundVoices, AutoModeWaitsForTheVoice) {
  // A one-shot voice holds the click wait for its length; a looping voice must not hold it at all.
  for (bool loop : {false, true}) {
    ReaderHarness r;
    r.folder.Put("voice.wav", WavBytes(Constant(kSecond * 3 / 10, 100)));
    Engine& e = r.engine;
    e.input.auto_mode = true;
    // An auto time of 0 leaves the voice as the only thing the wait can wait for.
    e.waits.auto_time = 0;
    LoadAndPlayChannel(e, 0, "voice.wav", loop, true);
    const uint32_t start = e.platform.NowMs();
    ClickWait(e, WaitCursorKind::kClick);
    const uint32_t waited = e.platform.NowMs() - start;
    if (loop) {
      EXPECT_LE(waited, 10u);
    } else {
      // The voice is 300 ms long, and 40 ms of slack covers the timer steps.
      EXPECT_GE(waited, 300u);
      EXPECT_LE(waited, 340u);
    }
    ShutdownSound(e);
  }
}

TEST(SoundVoices, ShortHandsPlayThroughTheirPlayers) {
  SoundRun run(
      Files{{"voice/a1.wav", WavBytes(Constant(kSecond, 200))}, {"voice/b2.wav", WavBytes(Constant(kSecond, 50))}});
  run.Run("dva1\nwait 20\nvb2\nwait 20");
  const size_t dv = run.FrameOf({"\"play\"", "\"channel\":0"});
  const size_t v = run.FrameOf({"\"play\"", "\"player\":\"wave\""});
  // The dv voice on channel 0 sounds alone at 200; the v voice on the wave player adds 50 while it
  // still plays, giving 250.
  EXPECT_EQ(run.Left(dv + 5), 200);
  EXPECT_EQ(run.Left(v + 5), 250);
  EXPECT_TRUE(run.h->engine().input.voice_click_stop);
}

}  // namespace
}  // namespace kv::testing
