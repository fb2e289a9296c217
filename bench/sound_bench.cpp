// The cost of the mix (52 channels and music) and of decoding three minutes of Ogg Vorbis
// and MP3.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "sound/decoder.h"
#include "sound/mixer.h"

namespace kv {
namespace {

std::shared_ptr<const PcmSound> Tone(size_t frames) {
  auto s = std::make_shared<PcmSound>();
  s->samples.resize(frames * 2);
  for (size_t i = 0; i < s->samples.size(); ++i) s->samples[i] = static_cast<int16_t>((i * 37) % 2000 - 1000);
  return s;
}

// Ten seconds of audio with every channel looping and music playing, pulled in the SDL
// backend's 512-frame pieces. 1 % of one core is 100 ms of CPU time per iteration.
void BM_MixTenSecondsAll52ChannelsAndMusic(benchmark::State& state) {
  Mixer m;
  for (int c = 0; c < kSoundChannelCount; ++c) {
    m.LoadChannel(c, Tone(44100 + static_cast<size_t>(c) * 100));
    m.SetChannelGain(c, 0.02f);
    m.PlayChannel(c, true);
  }
  m.SetMusic(MakePcmStream(Tone(44100 * 3), true));
  m.SetDucking(true);
  std::vector<int16_t> out(512 * 2);
  for (auto _ : state) {
    for (size_t done = 0; done < 441000; done += 512) m.RenderAudio(out.data(), 512);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel("10 s of audio per iteration");
}
BENCHMARK(BM_MixTenSecondsAll52ChannelsAndMusic)->Unit(benchmark::kMillisecond);

std::string ReadBenchFile(const char* name) {
  std::ifstream in(std::string(KV_BENCH_SOUNDS) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Three minutes of music at 48 kHz (so the resampler works too). 100x real time is 1.8 s.
void DecodeThreeMinutes(benchmark::State& state, const char* file) {
  const std::string bytes = ReadBenchFile(file);
  for (auto _ : state) {
    std::string error;
    auto sound = DecodeAudio(bytes, &error);
    if (!sound) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(sound);
  }
  state.SetLabel("180 s of audio per iteration");
}
void BM_DecodeThreeMinutesOfOggVorbis(benchmark::State& state) { DecodeThreeMinutes(state, "three_minutes.ogg"); }
void BM_DecodeThreeMinutesOfMp3(benchmark::State& state) { DecodeThreeMinutes(state, "three_minutes.mp3"); }
BENCHMARK(BM_DecodeThreeMinutesOfOggVorbis)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeThreeMinutesOfMp3)->Unit(benchmark::kMillisecond)->Iterations(3);

// Starting three minutes of music as `bgm` and the wave player do: the stream opened and its
// first audio buffer (512 frames) read. The file decodes as it plays, so this is what the
// script waits for.
void StartThreeMinutes(benchmark::State& state, const char* file) {
  const std::string bytes = ReadBenchFile(file);
  std::vector<float> buffer(2 * 512);
  for (auto _ : state) {
    std::string error;
    std::unique_ptr<AudioStream> stream = OpenAudioStream(bytes, true, &error);
    if (!stream) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(stream->Read(buffer.data(), 512));
  }
}
void BM_StartThreeMinutesOfOggVorbis(benchmark::State& state) { StartThreeMinutes(state, "three_minutes.ogg"); }
void BM_StartThreeMinutesOfMp3(benchmark::State& state) { StartThreeMinutes(state, "three_minutes.mp3"); }
BENCHMARK(BM_StartThreeMinutesOfOggVorbis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartThreeMinutesOfMp3)->Unit(benchmark::kMillisecond);

// Decoding while it plays: three minutes read through the stream in audio-buffer steps.
void StreamThreeMinutes(benchmark::State& state, const char* file) {
  const std::string bytes = ReadBenchFile(file);
  std::vector<float> buffer(2 * 512);
  for (auto _ : state) {
    std::unique_ptr<AudioStream> stream = OpenAudioStream(bytes, false, nullptr);
    if (!stream) state.SkipWithError("not a sound");
    while (stream->Read(buffer.data(), 512) == 512) {
    }
  }
  state.SetLabel("180 s of audio per iteration");
}
void BM_StreamThreeMinutesOfOggVorbis(benchmark::State& state) { StreamThreeMinutes(state, "three_minutes.ogg"); }
BENCHMARK(BM_StreamThreeMinutesOfOggVorbis)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kv
