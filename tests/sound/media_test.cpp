// Movies, MIDI and CD tracks on the headless backend: pictures on the virtual clock, the modal
// and background waits, the mix's players, and the commands' errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "graphics/compositor.h"
#include "host/main_menu.h"
#include "sound/media_module.h"
#include "sound/media_players.h"
#include "sound/media_state.h"
#include "sound/midi_stream.h"
#include "sound/movie_player.h"
#include "sound/sound_state.h"
#include "support/engine_fixture.h"
#include "support/sound_run.h"

namespace kv::testing {
namespace {

// A movie made by FFmpeg's command-line tool from its test sources, cached per run.
std::string MakeMovie(const std::string& key, const std::string& ffmpeg_inputs_and_options) {
  // Keyed by the output file name, so a second request under the same key returns the first
  // movie's bytes even if its options differ; the cache lasts for the whole test process.
  static std::map<std::string, std::string> made;
  if (auto it = made.find(key); it != made.end()) return it->second;
  // The folder carries the process id, so test runs in parallel processes do not write over each
  // other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("kv_media_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / key;
  // -y overwrites an old file and -nostdin keeps the tool from reading the terminal. The single
  // quotes keep the path one shell word.
  const std::string cmd =
      "ffmpeg -nostdin -loglevel error -y " + ffmpeg_inputs_and_options + " '" + path.string() + "'";
  // A failing command records a test failure, but the function goes on. Whatever was read is
  // cached, so later calls with that key do not run the command again.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  made[key] = ss.str();
  // Only the cached bytes remain; the file on disk is removed once read.
  std::filesystem::remove(path);
  return made[key];
}

// Ten grey pictures a second for `seconds`; picture n has the grey level 20 + 20 n (all intra,
// near-lossless, so levels come back within a few steps), with a 440 Hz tone.
std::string GreyMovie(int seconds = 1) {
  // The length is part of the key, so the one-second and three-second movies are cached apart.
  // Picture N gets level 20 + 20 (N mod 10): picture 4 is 100, and a longer movie repeats 20 ...
  // 200 each second. -g 1 makes every picture intra, and -shortest ends at the shorter of picture
  // and tone. The escaped comma keeps the filter parser from splitting mod's arguments.
  const std::string d = std::to_string(seconds);
  return MakeMovie("grey" + d + ".avi", "-f lavfi -i \"color=c=black:s=64x48:r=10:d=" + d +
                                            ",geq=lum='20+20*mod(N\\,10)':cb=128:cr=128\" -f lavfi -i "
                                            "\"sine=frequency=440:duration=" +
                                            d + "\" -c:v mpeg4 -q:v 1 -g 1 -c:a pcm_s16le -shortest");
}

// The RGB level FFmpeg gives a grey of video level `y` (16 ... 235 is black ... white).
int Rgb(int y) { return static_cast<int>(std::lround((y - 16) * 255.0 / 219.0)); }

// Rows are stored bottom-up with three bytes a pixel, so y = 0 on a 480-high frame reads row 479.
// The middle byte is read, which in a grey picture equals the other two.
int GreyAt(const FrameView& f, int x, int y) {
  return f.pixels[static_cast<size_t>(f.height - 1 - y) * f.stride + x * 3 + 1];
}

// Loudness of the next `ms` of the mix.
double MixRms(Engine& e, int ms) {
  // The buffer holds ms worth of frames at kAudioRate, with two interleaved samples each, and
  // RenderAudio is given the frame count. The RMS runs over both channels, so a silent mix gives
  // exactly 0.
  std::vector<int16_t> out(static_cast<size_t>(kAudioRate * ms / 1000) * 2);
  e.sound->mixer.RenderAudio(out.data(), out.size() / 2);
  double sum = 0;
  for (int16_t v : out) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / static_cast<double>(out.size()));
}

// A Standard MIDI File: one track, middle C on piano then a chord, `ms` long in all.
std::string Midi(int ms = 500) {
  // Big-endian, as the MIDI header and chunk lengths need.
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  // 480 ticks a quarter note at the default 120 bpm: one tick is 1.04 ms.
  const int ticks = ms * 480 / 500;
  // A program change to program 0 on channel 0 at delta 0, then note-ons for 60, 64 and 67 at
  // velocity 100, each at delta 0, so all three notes begin together.
  std::string track = {0x00, char(0xC0), 0x00,  // program 0
                       0x00, char(0x90), 60,   100, 0x00, char(0x90), 64, 100, 0x00, char(0x90), 67, 100};
  // The first delta is a two-byte variable-length number: the high seven bits with the
  // continuation bit set, then the low seven bits, which holds ticks below 16384. For ms = 500,
  // ticks = 480 gives 0x83 0x60. After it the three notes go off together, and FF 2F 00 ends the
  // track.
  track += {char(0x80 | ((ticks >> 7) & 0x7F)),
            char(ticks & 0x7F),
            char(0x80),
            60,
            0,
            0x00,
            char(0x80),
            64,
            0,
            0x00,
            char(0x80),
            67,
            0,
            0x00,
            char(0xFF),
            0x2F,
            0x00};
  // A header chunk of length 6: format 0, one track, and a division of 0x01E0 = 480 ticks a
  // quarter note.
  std::string f = "MThd" + be32(6) + std::string{0, 0, 0, 1, 1, char(0xE0)};
  return f + "MTrk" + be32(static_cast<uint32_t>(track.size())) + track;
}

// A 16-bit stereo WAVE file of a tone, `ms` long.
std::string Wave(int ms, double hz = 330) {
  // Unsigned arithmetic, so kAudioRate times ms must fit in 32 bits.
  const uint32_t frames = static_cast<uint32_t>(kAudioRate) * static_cast<uint32_t>(ms) / 1000;
  // Writes the n lowest bytes of v, least significant first, as RIFF wants.
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(char(v >> (8 * i)));
    return s;
  };
  std::string data;
  for (uint32_t i = 0; i < frames; ++i) {
    // An amplitude of 12000 out of 32767 keeps the tone well above the RMS thresholds the tests
    // use without clipping.
    const auto v = static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * i / kAudioRate));
    // Going through uint16_t keeps a negative sample's two's complement bit pattern; left and
    // right get the same value.
    data += le(static_cast<uint16_t>(v), 2) + le(static_cast<uint16_t>(v), 2);
  }
  // The RIFF size is 36 + data: "WAVE", the fmt header with its 16 bytes, and the data header. The
  // fmt chunk says PCM, 2 channels, kAudioRate, 4 bytes a frame as both the byte-rate factor and
  // the block align, and 16 bits.
  return "RIFF" + le(36 + static_cast<uint32_t>(data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) +
         le(kAudioRate, 4) + le(kAudioRate * 4, 4) + le(4, 2) + le(16, 2) + "data" +
         le(static_cast<uint32_t>(data.size()), 4) + data;
}

// The body is wrapped in the smallest complete script: a *define section holding game, the *start
// label, and a closing end.
RunResult RunGame(EngineHarness& h, const std::string& body, const std::string& input = "") {
  h.Script("*define\ngame\n*start\n" + body + "\nend\n");
  // Input lines are passed only when a case has some.
  if (!input.empty()) h.Input(input);
  return h.Run();
}

// Reads the numeric variable %n after the run.
int32_t Num(EngineHarness& h, int n) { return h.engine().vars.num[static_cast<size_t>(n)]; }

// An engine with its screen made, for driving the players directly.
struct Screen {
  // Members are initialised in declaration order, so r must stay above e for e to bind to an
  // engine that is already built.
  ReaderHarness r;
  Engine& e = r.engine;
  // Gives the engine its screen surfaces before any movie is drawn.
  Screen() { InitSceneSurfaces(e); }
  void SleepTo(uint32_t t) {
    // Steps in 2 ms sleeps and ticks the movie timer after each, so pictures change as they would
    // in the running engine. It may pass t by up to one step.
    while (e.platform.NowMs() < t) {
      e.platform.SleepMs(2);
      MovieTimerTick(e);
    }
  }
};

TEST(MoviePictures, FollowTheVirtualClockScaledToTheScreen) {
  Screen s;
  s.r.folder.Put("m.avi", GreyMovie());
  MovieRequest req;
  req.file = "m.avi";
  req.async = true;
  const uint32_t start = s.e.platform.NowMs();
  ASSERT_EQ(StartMovie(s.e, req), MovieStart::kPlaying);
  // The picture index is t / 100 at ten pictures a second. For example, t = 420 shows picture 4 at
  // level 100, which is expected as RGB round(84 × 255 / 219) = 98.
  for (int t : {0, 150, 420, 990}) {
    s.SleepTo(start + static_cast<uint32_t>(t));
    const FrameView f = s.r.platform.LastFrame();
    const int want = Rgb(20 + 20 * (t / 100));
    // Two corners and the centre of the 640 × 480 screen check that the 64 × 48 picture is scaled
    // to fill it.
    for (auto [x, y] : {std::pair{0, 0}, {320, 240}, {639, 479}}) {
      EXPECT_NEAR(GreyAt(f, x, y), want, 6) << "t=" << t << " at " << x << "," << y;
    }
  }
  // A background movie that does not loop keeps its last picture until it is stopped.
  s.SleepTo(start + 1500);
  // Picture 9 has level 200, which is RGB 214.
  EXPECT_NEAR(GreyAt(s.r.platform.LastFrame(), 5, 5), Rgb(200), 6);
  StopMovie(s.e);
  // Stopping clears the screen where the movie was.
  EXPECT_EQ(GreyAt(s.r.platform.LastFrame(), 5, 5), 0);
}

TEST(MoviePictures, PositionRectangleAndOverlayOverLaterPresentations) {
  Screen s;
  s.r.folder.Put("m.avi", GreyMovie());
  // Places the movie at 100, 50 with a size of 320 × 240, so it covers x 100 ... 419 and y 50 ...
  // 289.
  MovieRequest req{"m.avi", false, true, true, false, 100, 50, 320, 240};
  ASSERT_EQ(StartMovie(s.e, req), MovieStart::kPlaying);
  // 250 ms in, picture 2 shows at level 60.
  s.SleepTo(s.e.platform.NowMs() + 250);
  // The game draws underneath: the movie stays on top inside its rectangle only.
  DibBitmap& d = s.e.scene.display_buffer.bitmap;
  // The display buffer is painted white and presented, standing for the game drawing after the
  // movie started.
  std::fill(d.bits.begin(), d.bits.end(), 255);
  PresentDisplayArea(s.e, Rect{0, 0, 639, 479});
  const FrameView f = s.r.platform.LastFrame();
  EXPECT_NEAR(GreyAt(f, 100, 50), Rgb(60), 6);
  EXPECT_NEAR(GreyAt(f, 419, 289), Rgb(60), 6);
  // The pixel just past each edge of the movie's rectangle shows the game's white.
  for (auto [x, y] : {std::pair{99, 50}, {420, 289}, {100, 49}, {100, 290}}) EXPECT_EQ(GreyAt(f, x, y), 255);
  // Looping: after its end the movie starts again from its first picture.
  s.SleepTo(s.e.platform.NowMs() + 800);
  // About 1050 ms have passed on a one-second movie, so picture 0 (level 20) is back.
  EXPECT_NEAR(GreyAt(s.r.platform.LastFrame(), 200, 100), Rgb(20), 6);
}

TEST(MovieSound, GoesIntoTheMixWhilePlaying) {
  Screen s;
  s.r.folder.Put("m.avi", GreyMovie());
  MovieRequest req{"m.avi", false, false, true};
  ASSERT_EQ(StartMovie(s.e, req), MovieStart::kPlaying);
  // An RMS above 1000 means the movie's 440 Hz tone is being mixed.
  EXPECT_GT(MixRms(s.e, 200), 1000);
  StopMovie(s.e);
  // Once stopped, the movie adds nothing and the mix is exactly silent.
  EXPECT_EQ(MixRms(s.e, 50), 0);
}

TEST(MovieCommands, ModalMoviesEndOnTimeOrOnAClickWhenClickable) {
  struct Case {
    std::string command, input;
    HeadlessOptions options;
    int low, high;
    std::string last_action;
  };
  HeadlessOptions automatic;
  automatic.auto_answer = true;
  // With ,0 the click at 300 ms is ignored and the movie runs its full second. With ,1 or click it
  // ends at the click, and the second action is skip rather than end.
  const std::vector<Case> cases = {
      {"mpegplay \"m.avi\",0", "wait 300\nclick", {}, 1000, 1030, "end"},
      {"mpegplay \"m.avi\",1", "wait 300\nclick", {}, 300, 320, "skip"},
      {"movie \"m.avi\",click", "wait 400\nclick", {}, 400, 420, "skip"},
      {"avi \"m.avi\",1", "", {}, 1000, 1030, "end"},
      // --auto clicks a clickable movie away after its first second, not an unclickable one.
      {"movie \"long.avi\",click", "", automatic, 1000, 1040, "skip"},
      {"movie \"long.avi\"", "", automatic, 3000, 3030, "end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EngineHarness h(c.options);
    h.RawFile("m.avi", GreyMovie()).RawFile("long.avi", GreyMovie(3));
    // The timer is reset right before the command, so %0 holds how long the command blocked.
    RunResult r = RunGame(h, "resettimer\n" + c.command + "\ngettimer %0", c.input);
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << r.where << Utf8(r.message);
    EXPECT_GE(Num(h, 0), c.low);
    EXPECT_LE(Num(h, 0), c.high);
    // The movie events must be play followed by how the movie finished.
    EXPECT_EQ(Actions(h, "movie"), (std::vector<std::string>{"play", c.last_action}));
  }
}

TEST(MovieCommands, AsyncLoopReturnsAtOnceAndRunsUntilStopped) {
  EngineHarness h;
  h.RawFile("m.avi", GreyMovie());
  // Reading the timer right after the async start shows it did not block. The second movie stop
  // finds nothing playing and adds no event, since only one stop is expected.
  RunResult r = RunGame(h, "resettimer\nmovie \"m.avi\",async,loop\ngettimer %0\nwait 2500\nmovie stop\nmovie stop");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_LE(Num(h, 0), 5);
  EXPECT_EQ(Actions(h, "movie"), (std::vector<std::string>{"play", "stop"}));
}

TEST(MovieCommands, BadInputGivesTheDefinedOutcomes) {
  const std::string movie = GreyMovie();
  struct Case {
    std::string body;
    std::string error;  // "" when the game goes on
    // -1 leaves %0 unchecked.
    int32_t result = -1;
  };
  // After noloaderror, a missing file leaves %0 at 7; an unreadable file sets 0, and a good or
  // cut-short movie sets 1. The swf case passes without stopping the game, and the colon-joined
  // mov still runs.
  const std::vector<Case> cases = {
      {"movie \"m.avi\",async,sideways", u8"movie命令に与えるパラメータが間違っています。"},
      {"movie \"m.avi\",async\nmovie stopp", u8"movie命令への指定が間違っています。"},
      {"movie stopp", ""},  // nothing plays: the word is not looked at
      {"movie \"none.avi\"", u8"ファイルnone.aviを開けません。"},
      {"mov %0,7\nnoloaderror\nmpegplay2 %0,\"none.avi\",0", "", 7},  // a missing file changes nothing
      {"mov %0,7\nmpegplay2 %0,\"junk.avi\",0", "", 0},
      {"mpegplay2 %0,\"m.avi\",0", "", 1},
      {"mpegplay2 %0,\"cut.avi\",0", "", 1},  // a movie cut short plays what it has and ends
      {"avi \"junk.avi\",0", u8"ファイルjunk.aviを再生できません。"},
      {"mpegplay2 $0,\"m.avi\",0", u8"mpegplay2の第一引数は数字変数です。"},
      {"swf \"intro.swf\",1:mov %0,5", "", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EngineHarness h;
    h.RawFile("m.avi", movie)
        .RawFile("junk.avi", std::string(5000, '\x55'))
        .RawFile("cut.avi", movie.substr(0, movie.size() / 2));
    RunResult r = RunGame(h, c.body);
    if (c.error.empty()) {
      ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
      if (c.result >= 0) {
        EXPECT_EQ(Num(h, 0), c.result);
      }
    } else {
      ASSERT_EQ(r.outcome, EngineOutcome::kScriptError);
      EXPECT_EQ(Utf8(r.message), c.error);
    }
  }
}

TEST(Midi, SynthesisesAGeneratedSongOnceOrLooping) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop);
    ReaderHarness r;
    r.folder.Put("bgm/song.mid", Midi(500));
    // The name is given with a backslash and a different letter case from the stored bgm/song.mid,
    // yet the song is found, and midi_name keeps the spelling as given.
    PlayMidi(r.engine, "BGM\\Song.mid", loop);
    EXPECT_EQ(r.engine.media->midi_name, "BGM\\Song.mid");
    EXPECT_GT(MixRms(r.engine, 300), 100);
    MixRms(r.engine, 5000);  // past the song's end and the last notes' release
    // After five more seconds, a song played once has freed its player slot; a looping one still
    // holds it.
    EXPECT_EQ(r.engine.sound->mixer.IsPlayerActive(PlayerSlot::kMidi), loop);
  }
}

TEST(Midi, PlaystopAndStopSilenceMidiAndCd) {
  for (const char* command : {"playstop", "stop"}) {
    SCOPED_TRACE(command);
    EngineHarness h;
    h.RawFile("song.mid", Midi(5000)).RawFile("cd/track02.wav", Wave(3000)).RawFile("cd/track03.wav", Wave(3000));
    // "*2" asks for CD track 2, and the 10 ms wait lets both start before the stop command.
    h.Script(std::string("*define\ngame\n*start\nplay \"song.mid\"\nplay \"*2\"\nwait 10\n") + command + "\nend\n");
    RunResult r = h.Run();
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
    EXPECT_EQ(Actions(h, "midi"), (std::vector<std::string>{"play", "stop"}));
    EXPECT_EQ(Actions(h, "cd"), (std::vector<std::string>{"play", "stop"}));
  }
  ReaderHarness r;
  r.folder.Put("song.mid", Midi(5000));
  r.folder.Put("cd/track02.wav", Wave(3000));
  r.folder.Put("cd/track03.wav", Wave(3000));
  PlayMidi(r.engine, "song.mid", true);
  CdTrack(r.engine, 2, true);
  EXPECT_GT(MixRms(r.engine, 100), 100);
  StopCdTrack(r.engine);
  StopMidi(r.engine);
  // Stopping both players leaves the mix exactly silent.
  EXPECT_EQ(MixRms(r.engine, 100), 0);
}

TEST(Midi, DamagedFilesAndAMissingSoundFontAreSilentWithAWarning) {
  const std::string song = Midi();
  EXPECT_TRUE(IsWholeMidiFile({reinterpret_cast<const uint8_t*>(song.data()), song.size()}));
  // A file cut five bytes short, a header with no body, and plain text are all refused.
  for (const std::string& bad :
       {song.substr(0, song.size() - 5), std::string("MThd\0\0\0\6", 8), std::string(100, 'x')}) {
    EXPECT_FALSE(IsWholeMidiFile({reinterpret_cast<const uint8_t*>(bad.data()), bad.size()}));
  }
  EngineHarness h;
  h.RawFile("cut.mid", song.substr(0, song.size() - 5)).RawFile("song.mid", song);
  h.Script("*define\ngame\n*start\nplay \"cut.mid\"\nplay \"song.mid\"\nplay \"song.mid\"\nend\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  // The cut file gives an error event and nothing plays. Playing song.mid again stops and restarts
  // it. The last stop has no command of its own in the script, so it comes as the run ends.
  EXPECT_EQ(Actions(h, "midi"), (std::vector<std::string>{"error", "play", "stop", "play", "stop"}));

  // No font at all: the first song warns, the second does not repeat it.
  ReaderHarness nofont;
  // The font path points nowhere, so no song can be synthesised.
  nofont.engine.media->soundfont_path = "/nonexistent/none.sf2";
  nofont.folder.Put("song.mid", song);
  PlayMidi(nofont.engine, "song.mid", true);
  PlayMidi(nofont.engine, "song.mid", true);
  int warnings = 0;
  // Counts the warning events; each true comparison adds 1.
  for (const auto& ev : nofont.platform.events()) warnings += ev.name == "warning";
  EXPECT_EQ(warnings, 1);
  EXPECT_FALSE(nofont.engine.sound->mixer.IsPlayerActive(PlayerSlot::kMidi));

  // A MIDI file that does not exist is a script error, not a warning.
  EXPECT_EQ(Utf8(RunScript("*define\ngame\n*start\nplay \"none.mid\"\nend\n").message),
            u8"ファイルnone.midを開けません。");
}

TEST(MediaModule, LoadsOnFirstUseAndAMissingOneFailsWithItsReason) {
  const std::string song = Midi();
  const std::string cut = song.substr(0, song.size() - 5);
  auto span_of = [](const std::string& s) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  };

  ReaderHarness r;
  // The module stays unloaded until a song needs it.
  EXPECT_FALSE(r.engine.media->module.loaded()) << "nothing is loaded before a song needs it";
  r.folder.Put("song.mid", song);
  PlayMidi(r.engine, "song.mid", false);
  EXPECT_TRUE(r.engine.media->module.loaded());

  // A module whose library file does not exist.
  MediaModule missing("kestrovan_missing.so");
  MidiOpenResult result = MidiOpenResult::kOk;
  EXPECT_EQ(missing.OpenMidi(span_of(cut), false, DefaultSoundFonts(), &result), nullptr);
  // The damaged song is checked first, so the load is never tried and loaded() stays false.
  EXPECT_EQ(result, MidiOpenResult::kBadFile) << "a damaged file is refused before the module is looked for";
  EXPECT_FALSE(missing.loaded());
  EXPECT_EQ(missing.OpenMidi(span_of(song), false, DefaultSoundFonts(), &result), nullptr);
  EXPECT_EQ(result, MidiOpenResult::kNoModule);
  std::string error;
  EXPECT_EQ(missing.OpenMovie(MediaBytes::FromString(GreyMovie()), &error), nullptr);
  // The reason names the library that failed to load.
  EXPECT_NE(error.find("kestrovan_missing.so cannot be loaded"), std::string::npos) << error;
  error.clear();
  EXPECT_EQ(missing.OpenMovieAudio(MediaBytes::FromString(GreyMovie()), false, &error), nullptr);
  // The movie-audio path reports the load error text unchanged.
  EXPECT_EQ(error, missing.load_error());

  // The engine without its module: the song is silent, with the reason in the warning.
  ReaderHarness without;
  // The engine's module member is destroyed and rebuilt in place with the missing library name,
  // leaving the rest of the engine as it was.
  std::destroy_at(&without.engine.media->module);
  std::construct_at(&without.engine.media->module, "kestrovan_missing.so");
  without.folder.Put("song.mid", song);
  PlayMidi(without.engine, "song.mid", false);
  EXPECT_FALSE(without.engine.sound->mixer.IsPlayerActive(PlayerSlot::kMidi));
  std::string warning;
  // Keeps the text of the last warning event.
  for (const ObservedEvent& ev : without.platform.events()) {
    for (const EventField& f : ev.fields) {
      if (ev.name == "warning" && f.key == "text") warning = std::get<std::string>(f.value);
    }
  }
  EXPECT_NE(warning.find("kestrovan_missing.so cannot be loaded"), std::string::npos) << warning;
}

// A disc of tracks 2 and 3 (track 1 would be the game's data), as loose files in either case.
EngineHarness& Disc(EngineHarness& h) {
  // The folder is named in two letter cases, which the track lookup must accept. The tracks differ
  // in pitch: 330 Hz and 440 Hz.
  return h.RawFile("cd/track02.wav", Wave(2000, 330)).RawFile("CD/Track03.wav", Wave(2000, 440));
}

TEST(CdTracks, PlayFromFilesLimitedToTheDiscAndStopAtZero) {
  struct Case {
    std::string body;
    std::vector<std::string> actions;
    std::vector<int64_t> tracks;
  };
  // A track past the last plays the last. Asking again for the playing track adds nothing, and
  // switching tracks records stop then play. playonce "*0" stops, and track 1 has no file, so it
  // gives an error event.
  const std::vector<Case> cases = {
      {"play \"*3\"", {"play"}, {3}},
      {"play \"*7\"", {"play"}, {3}},               // past the last track: the last
      {"play \"*2\"\nplay \"*2\"", {"play"}, {2}},  // the track already playing
      {"play \"*2\"\nplay \"*3\"", {"play", "stop", "play"}, {2, 2, 3}},
      {"play \"*2\"\nplayonce \"*0\"", {"play", "stop"}, {2, 2}},
      {"play \"*1\"", {"error"}, {1}},  // no file for the data track
      {"play \"*100\"", {"play"}, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EngineHarness h;
    Disc(h);
    RunResult r = RunGame(h, c.body + "\nmov %0,1");
    ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
    // The engine's end stops a track still playing.
    std::vector<std::string> want = c.actions;
    // A case ending on a play also gets the stop that the engine's end adds.
    if (want.back() == "play") want.push_back("stop");
    EXPECT_EQ(Actions(h, "cd"), want);
    for (size_t i = 0; i < c.tracks.size(); ++i) {
      int64_t track = -1;
      int seen = 0;
      // The i-th cd event's first field is its track. For "*2" then "*0", the stop reports track
      // 2, the one it stopped.
      for (const auto& ev : h.platform().events()) {
        if (ev.name == "cd" && seen++ == static_cast<int>(i)) track = std::get<int64_t>(ev.fields[0].value);
      }
      EXPECT_EQ(track, c.tracks[i]) << i;
    }
  }
}

TEST(CdTracks, DataDiscsPlayNothingAndNegativeTracksAreAnError) {
  EngineHarness none;
  // With no track files at all, a CD command records no events and is not an error.
  ASSERT_EQ(RunGame(none, "play \"*2\"").outcome, EngineOutcome::kEnded);
  EXPECT_TRUE(Actions(none, "cd").empty());
  EngineHarness negative;
  Disc(negative);
  RunResult r = RunGame(negative, "play \"*-2\"");
  ASSERT_EQ(r.outcome, EngineOutcome::kScriptError);
  EXPECT_EQ(Utf8(r.title), u8"CD-DA再生エラー");
  EXPECT_EQ(Utf8(r.message), u8"トラック-2は範囲外です。");
}

TEST(CdTracks, LoopOrPlayOnceInTheMix) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop);
    ReaderHarness r;
    r.folder.Put("cd/track02.wav", Wave(300));
    r.folder.Put("cd/track03.wav", Wave(300));
    CdTrack(r.engine, 2, loop);
    EXPECT_GT(MixRms(r.engine, 250), 1000);
    // The 300 ms track, played once, ends 50 ms into this window. A sine of amplitude 12000 has an
    // RMS of about 8485, and 50 of 700 ms of it gives about 2270, above 100. Looping keeps the
    // whole window near 8485, above 5000.
    EXPECT_GT(MixRms(r.engine, 700), loop ? 5000 : 100);  // a loop has no gap at its seam
    // A track played once is no longer playing by now.
    EXPECT_EQ(IsCdPlaying(r.engine), loop);
  }
}

TEST(CdVolume, SetGetRestoreAndTheBlockingFadeOut) {
  EngineHarness h;
  Disc(h);
  RunResult r = RunGame(h,
                        "getcdvol %1\nsetcdvol 30000\ngetcdvol %2\nsetcdvol -5\ngetcdvol %3\n"
                        "setcdrestorevol 1234\nrestorecdvol\ngetcdvol %4\nresetcdrestorevol\nsetcdvol 9\nrestorecdvol\n"
                        "getcdvol %5\nsetcdvol 40000\ncdfadeout 2000\nplay \"*2\"\nresettimer\nplaystop\ngettimer %6\n"
                        "getcdvol %7");
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  // The default volume is 65535 and -5 clamps to 0. restorecdvol applies the set restore volume,
  // and after resetcdrestorevol it leaves 9 as it is.
  EXPECT_EQ(Num(h, 1), 65535);
  EXPECT_EQ(Num(h, 2), 30000);
  EXPECT_EQ(Num(h, 3), 0);
  EXPECT_EQ(Num(h, 4), 1234);
  EXPECT_EQ(Num(h, 5), 9);
  // 99 steps over 2 s, then a second's pause; the volume is back for the next track.
  EXPECT_GE(Num(h, 6), 2970);
  EXPECT_LE(Num(h, 6), 3100);
  // The fade lowered the volume only for the stop; the value set before it is back.
  EXPECT_EQ(Num(h, 7), 40000);
  // getcdvol refuses a string variable.
  EXPECT_EQ(Utf8(RunScript("*define\ngame\n*start\ngetcdvol $1\nend\n").message),
            u8"getcdvolの第一引数は数字変数です。");

  // The volume is the track's gain in the mix.
  ReaderHarness loud, quiet;
  for (ReaderHarness* x : {&loud, &quiet}) {
    x->folder.Put("cd/track02.wav", Wave(1000));
    x->folder.Put("cd/track03.wav", Wave(1000));
  }
  SetCdVolume(quiet.engine, kCdVolumeMax / 4);
  CdTrack(loud.engine, 2, false);
  CdTrack(quiet.engine, 2, false);
  // A quarter of the volume gives a quarter of the RMS, so the gain is linear in the volume.
  EXPECT_NEAR(MixRms(quiet.engine, 200) / MixRms(loud.engine, 200), 0.25, 0.01);
}

TEST(CdMenu, OffStopsTheTrackAndOnStartsItAgain) {
  ReaderHarness r;
  r.folder.Put("cd/track02.wav", Wave(1000));
  r.folder.Put("cd/track03.wav", Wave(1000));
  CdTrack(r.engine, 3, true);
  // Turning CD audio off clears cd_on and silences the looping track at once.
  HandleMenuCommand(r.engine, menu::kCdOff);
  EXPECT_FALSE(r.engine.host.cd_on);
  EXPECT_EQ(MixRms(r.engine, 50), 0);
  CdTrack(r.engine, 2, true);  // remembered, not played, while CD audio is off
  EXPECT_EQ(MixRms(r.engine, 50), 0);
  HandleMenuCommand(r.engine, menu::kCdOn);
  EXPECT_TRUE(IsCdPlaying(r.engine));
  // Turning it on plays the track asked for while it was off.
  EXPECT_EQ(r.engine.media->current_track, 2);
  EXPECT_GT(MixRms(r.engine, 100), 1000);
}

}  // namespace
}  // namespace kv::testing
