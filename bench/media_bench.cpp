// Movie and MIDI figures: a 640 x 480 clip decoded, scaled and presented on the virtual clock
// (reported as a multiple of real time, on one core), and the cost of synthesising a
// 16-channel MIDI song (reported as the share of one core that real-time playback takes).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "graphics/compositor.h"
#include "host/engine.h"
#include "platform/file_system.h"
#include "platform/headless/headless_platform.h"
#include "sound/media_state.h"
#include "sound/midi_stream.h"
#include "sound/movie_player.h"

namespace kv {
namespace {

// A four-second 640 x 480 clip at 25 pictures a second, made by FFmpeg's command-line tool.
std::string Clip(const std::string& codec) {
  const auto path =
      std::filesystem::temp_directory_path() / ("kv_bench_" + std::to_string(::getpid()) + codec + ".avi");
  const std::string cmd =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=640x480:r=25:d=4 -f lavfi -i "
      "sine=frequency=440:duration=4 -c:v " +
      codec + " -q:v 4 -c:a mp3 '" + path.string() + "'";
  if (std::system(cmd.c_str()) != 0) return "";
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::filesystem::remove(path);
  return ss.str();
}

void MoviePlayback(benchmark::State& state, const std::string& codec) {
  const std::string clip = Clip(codec);
  if (clip.empty()) {
    state.SkipWithError("ffmpeg could not make the clip");
    return;
  }
  int64_t movie_ms = 0;
  for (auto _ : state) {
    HeadlessPlatform platform;
    MemoryFileSystem folder;
    folder.Put("clip.avi", clip);
    Engine e(platform, folder);
    platform.CreateMainWindow(640, 480);
    InitSceneSurfaces(e);
    MovieRequest r;
    r.file = "clip.avi";
    r.async = true;
    StartMovie(e, r);
    const uint32_t start = platform.NowMs();
    while (!e.media->movie_ended) {
      platform.SleepMs(5);
      MovieTimerTick(e);
    }
    movie_ms += platform.NowMs() - start;
  }
  // Seconds of movie per second of work: above 1 is faster than real time.
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(movie_ms) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(MoviePlayback, mpeg1, std::string("mpeg1video"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(MoviePlayback, mpeg4, std::string("mpeg4"))->Unit(benchmark::kMillisecond)->UseRealTime();

// A song on all 16 channels: each channel its own instrument (channel 10 the drums) playing a
// new note every quarter note for 8 seconds at 120 bpm, so 16 voices sound at once besides the
// release tails.
std::string BusySong() {
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  std::string t;
  for (int ch = 0; ch < 16; ++ch) t += {0x00, char(0xC0 | ch), char(ch * 7)};
  for (int step = 0; step < 16; ++step) {
    for (int ch = 0; ch < 16; ++ch) t += {0x00, char(0x90 | ch), char(40 + ch * 3 + step % 7), 80};
    // The note-offs follow a quarter note (480 ticks) later; the first one carries that delay.
    for (int ch = 0; ch < 16; ++ch) {
      if (ch == 0) {
        t += {char(0x83), 0x60};
      } else {
        t += {0x00};
      }
      t += {char(0x80 | ch), char(40 + ch * 3 + step % 7), 0};
    }
  }
  t += {0x00, char(0xFF), 0x2F, 0x00};
  return "MThd" + be32(6) + std::string{0, 0, 0, 1, 1, char(0xE0)} + "MTrk" + be32(static_cast<uint32_t>(t.size())) + t;
}

void MidiSynthesis(benchmark::State& state) {
  const std::string song = BusySong();
  MidiOpenResult result;
  MediaModule module;
  auto stream =
      module.OpenMidi({reinterpret_cast<const uint8_t*>(song.data()), song.size()}, true, DefaultSoundFonts(), &result);
  if (!stream) {
    state.SkipWithError(result == MidiOpenResult::kNoModule ? module.load_error().c_str() : "no sound font");
    return;
  }
  std::vector<float> out(static_cast<size_t>(kAudioRate) * 2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(stream->Read(out.data(), static_cast<size_t>(kAudioRate)));  // one second
  }
  // The share of one core that playing in real time takes (1 = 100 %).
  state.counters["core_share"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(MidiSynthesis)->Unit(benchmark::kMillisecond);

void MidiOpen(benchmark::State& state) {
  const std::string song = BusySong();
  MediaModule module;
  for (auto _ : state) {
    MidiOpenResult result;
    benchmark::DoNotOptimize(module.OpenMidi({reinterpret_cast<const uint8_t*>(song.data()), song.size()}, false,
                                             DefaultSoundFonts(), &result));
  }
}
BENCHMARK(MidiOpen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
