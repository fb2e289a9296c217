// The decoders: every kind of file on a tiny generated fixture, resampling, and bad input.
#include "sound/decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "support/file_bytes.h"
#include "support/wav_bytes.h"

namespace kv::testing {
namespace {

std::string Fixture(const std::string& name) { return FileBytes(std::string(KV_SOUND_FIXTURES) + "/" + name); }

struct Shape {
  double peak = 0;         // largest |sample| of the left channel, 0 ... 1
  int crossings = 0;       // sign changes of the left channel past a small threshold
  bool mono_alike = true;  // left and right carry the same signal
};

Shape Measure(const PcmSound& s) {
  Shape m;
  int sign = 0;
  for (size_t i = 0; i < s.frames(); ++i) {
    const double l = s.samples[2 * i] / 32768.0, r = s.samples[2 * i + 1] / 32768.0;
    m.peak = std::max(m.peak, std::abs(l));
    if (std::abs(l - r) > 0.02) m.mono_alike = false;
    const int now = l > 0.1 ? 1 : l < -0.1 ? -1 : 0;
    if (now != 0 && now != sign) {
      if (sign != 0) ++m.crossings;
      sign = now;
    }
  }
  return m;
}

// Each fixture holds a quarter second of a 1 kHz sine at half amplitude.
TEST(Decoder, EveryKindOfFileBecomesTheSameToneAt44100) {
  struct Case {
    const char* file;
    size_t extra_frames;  // ADPCM fills its last block with silence; MP3 encoders pad too
  };
  for (const Case& c :
       {Case{"pcm16_22k_mono.wav", 0}, Case{"pcm8_11k_stereo.wav", 0}, Case{"pcm24_44k_stereo.wav", 0},
        Case{"ima_adpcm.wav", 2100}, Case{"ms_adpcm.wav", 2100}, Case{"ulaw.wav", 0}, Case{"alaw.wav", 0},
        Case{"tone.flac", 0}, Case{"tone.ogg", 0}, Case{"tone.mp3", 2400}, Case{"mp3_in_wave.wav", 2400}}) {
    SCOPED_TRACE(c.file);
    std::string error;
    std::shared_ptr<const PcmSound> s = DecodeAudio(Fixture(c.file), &error);
    ASSERT_TRUE(s) << error;
    EXPECT_GE(s->frames(), 11025u - 64);
    EXPECT_LE(s->frames(), 11025u + 64 + c.extra_frames);
    const Shape m = Measure(*s);
    EXPECT_NEAR(m.peak, 0.5, 0.06);
    EXPECT_NEAR(m.crossings, 499, 8);  // 1000 Hz: two sign changes a millisecond
    EXPECT_TRUE(m.mono_alike);
  }
}

TEST(Decoder, PcmAt44100PassesThroughSampleForSample) {
  const std::vector<int16_t> ramp = Ramp(300, -150);
  std::shared_ptr<const PcmSound> s = DecodeAudio(WavBytes(ramp), nullptr);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->samples, ramp);
}

TEST(Decoder, ChunksBetweenFormatAndDataAreSteppedOver) {
  std::string list = "LIST";
  PutLe(list, 5, 4);
  list += "INFOx";
  list.push_back('\0');  // odd chunks are padded to an even size
  std::shared_ptr<const PcmSound> s = DecodeAudio(WavBytes(Constant(100, 1000), {.chunk_before_data = list}), nullptr);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->frames(), 100u);
  EXPECT_EQ(s->samples.front(), 1000);
}

TEST(Decoder, ADataSizePastTheEndDecodesWhatIsThere) {
  std::shared_ptr<const PcmSound> s = DecodeAudio(WavBytes(Constant(100, 1000), {.data_size = 0xFFFFFFF0u}), nullptr);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->frames(), 100u);
}

TEST(Decoder, BadInputIsRefusedWithAReason) {
  const std::string good = WavBytes(Constant(100, 1000));
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"cut header", good.substr(0, 30)},
      {"zero channels", WavBytes(Constant(100, 1000), {.channels = 0})},
      {"absurd rate", WavBytes(Constant(100, 1000), {.rate = 1})},
      {"huge rate", WavBytes(Constant(100, 1000), {.rate = 2000000000})},
      {"unknown format", WavBytes(Constant(100, 1000), {.format_tag = 0x7777})},
      {"no data", good.substr(0, 36)},
      {"corrupt ogg", "OggS" + std::string(200, '\x5a')},
      {"corrupt mp3", "ID3" + std::string(500, '\x11')},
      {"text", "this is not a sound at all"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(DecodeAudio(c.bytes, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    std::string stream_error;
    EXPECT_FALSE(OpenAudioStream(c.bytes, false, &stream_error)) << c.what;
    EXPECT_EQ(stream_error, error) << c.what;
  }
}

// Reads a stream to its end (or `limit` frames) in reads of an awkward size.
std::vector<float> ReadAll(AudioStream& stream, size_t limit) {
  std::vector<float> all, piece(2 * 777);
  while (all.size() < 2 * limit) {
    const size_t n = stream.Read(piece.data(), std::min<size_t>(777, limit - all.size() / 2));
    all.insert(all.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(2 * n));
    if (n == 0) break;
  }
  return all;
}

// Streams decode as they are read, and give exactly what decoding the whole file gives: at the
// mix's rate and resampled, from each decoder, once and looping.
TEST(Decoder, StreamsGiveTheSamplesOfTheWholeDecode) {
  for (const char* file : {"pcm16_22k_mono.wav", "pcm24_44k_stereo.wav", "ms_adpcm.wav", "tone.flac", "tone.ogg",
                           "tone.mp3", "mp3_in_wave.wav"}) {
    SCOPED_TRACE(file);
    std::shared_ptr<const PcmSound> whole = DecodeAudio(Fixture(file), nullptr);
    ASSERT_TRUE(whole);
    std::vector<float> expected;
    for (int16_t v : whole->samples) expected.push_back(v * (1.0f / 32768.0f));
    std::string error;
    std::unique_ptr<AudioStream> once = OpenAudioStream(Fixture(file), false, &error);
    ASSERT_TRUE(once) << error;
    EXPECT_EQ(ReadAll(*once, whole->frames() + 5000), expected);
    std::unique_ptr<AudioStream> loop = OpenAudioStream(Fixture(file), true, &error);
    ASSERT_TRUE(loop) << error;
    const std::vector<float> twice = ReadAll(*loop, 2 * whole->frames() + 100);
    ASSERT_EQ(twice.size(), 2 * (2 * whole->frames() + 100));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), twice.begin()));
    EXPECT_TRUE(
        std::equal(expected.begin(), expected.end(), twice.begin() + static_cast<std::ptrdiff_t>(expected.size())));
    EXPECT_TRUE(std::equal(twice.end() - 200, twice.end(), expected.begin()));
  }
}

TEST(Decoder, StreamsLoopWithoutAGapAndEndOtherwise) {
  std::string error;
  std::unique_ptr<AudioStream> once = OpenAudioStream(WavBytes(Ramp(10, 100)), false, &error);
  std::unique_ptr<AudioStream> loop = OpenAudioStream(WavBytes(Ramp(10, 100)), true, &error);
  ASSERT_TRUE(once && loop) << error;
  std::vector<float> out(2 * 25);
  EXPECT_EQ(once->Read(out.data(), 25), 10u);
  EXPECT_EQ(loop->Read(out.data(), 25), 25u);
  for (size_t i = 0; i < 25; ++i) EXPECT_FLOAT_EQ(out[2 * i] * 32768.0f, 100.0f + static_cast<float>(i % 10)) << i;
  EXPECT_FALSE(OpenAudioStream("junk", false, &error));
}

}  // namespace
}  // namespace kv::testing
