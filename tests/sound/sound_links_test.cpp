// Where sound meets the rest of the engine: save files restarting the music, the volume dialog
// and "envdata" moving the mix, resets stopping sound, a movie's sound at the music volume,
// extended-button sound items and button waits that wait for the voice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/kva_format.h"
#include "archive/pack.h"
#include "graphics/button_state.h"
#include "graphics/effect_state.h"
#include "persist/byte_io.h"
#include "persist/save_data.h"
#include "sound/midi_stream.h"
#include "sound/sound.h"
#include "sound/sound_state.h"
#include "support/engine_fixture.h"
#include "support/picture_bytes.h"
#include "support/sound_run.h"
#include "support/wav_bytes.h"
#include "ui/right_menu_state.h"

namespace kv::testing {
namespace {

// A Standard MIDI File: one track, a C major chord on the piano, `ms` long.
std::string Midi(int ms) {
  // Standard MIDI chunk lengths are big-endian, so the most significant byte is written first.
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  // For example, Midi(400) gives 400 × 480 / 500 = 384 ticks.
  const int ticks = ms * 480 / 500;  // 480 ticks a quarter note at 120 bpm
  std::string t = {0x00, char(0xC0), 0x00, 0x00, char(0x90), 60, 100, 0x00, char(0x90), 64, 100};
  // The chord's length is written as a two-byte MIDI variable-length delta: the high 7 bits with
  // the continuation bit set, then the low 7 bits. 384 becomes 0x83, 0x00. This form holds tick
  // counts below 16384.
  t += {char(0x80 | ((ticks >> 7) & 0x7F)), char(ticks & 0x7F), char(0x80), 60, 0, 0x00, char(0x80), 64, 0};
  t += {0x00, char(0xFF), 0x2F, 0x00};
  // The header chunk is always 6 bytes; the track chunk's length is taken from the event bytes
  // assembled above.
  return "MThd" + be32(6) + std::string{0, 0, 0, 1, 1, char(0xE0)} + "MTrk" + be32(static_cast<uint32_t>(t.size())) + t;
}

int Count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

// Largest sample magnitude of the left channel over [from, to).
int Peak(const SoundRun& run, size_t from, size_t to) {
  int peak = 0;
  for (size_t f = from; f < to; ++f) peak = std::max(peak, std::abs(static_cast<int>(run.Left(f))));
  return peak;
}

Files MusicFiles() {
  // Each wave file has its own constant level, so a peak in the mix shows which music is sounding.
  return {{"m.wav", WavBytes(Constant(kSecond / 2, 4000))},
          {"w.wav", WavBytes(Constant(kSecond / 2, 2000))},
          {"intro.wav", WavBytes(Constant(kSecond / 4, 1000))},
          {"loop.wav", WavBytes(Constant(kSecond / 4, 500))},
          {"cd/track01.wav", WavBytes(Constant(kSecond / 2, 300))},
          {"cd/track02.wav", WavBytes(Constant(kSecond / 2, 3000))},
          {"song.mid", Midi(400)}};
}

// Plays every kind of music, saves, stops it all, loads, and saves again into slot 2.
constexpr const char* kSaveStopLoad =
    "bgm \"m.wav\"\n"
    "playonce \"song.mid\"\n"
    "play \"*2\"\n"
    "waveloop \"w.wav\"\n"
    "loopbgm \"intro.wav\",\"loop.wav\"\n"
    "wait 100\n"
    "if %300 = 0 savegame 1\n"
    "if %300 = 1 goto *after\n"
    "mov %300,1\n"
    "stop\nplaystop\nloopbgmstop\nwavestop\n"
    "wait 200\n"
    "loadgame 1\n"
    "*after\n"
    "savegame 2\n"
    "wait 300";

TEST(SavedSound, LoadingStartsAgainTheMusicTheFileNames) {
  SoundRun run(MusicFiles());
  // On the first pass %300 is 0, so the script saves, sets it to 1, stops everything and loads.
  // %300 still reads 1 after the load, so the resumed script jumps to *after instead of saving and
  // stopping again.
  run.Run(kSaveStopLoad);
  ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);

  const SaveData saved = ReadSaveFile(run.h->FolderFile("save1.dat"), 200, 0);
  EXPECT_EQ(saved.midi_name, "song.mid");
  // playonce records a MIDI song that does not loop, while play "*2" records a looping CD track 2.
  EXPECT_EQ(saved.midi_loop, 0);
  EXPECT_EQ(saved.cd_track, 2);
  EXPECT_EQ(saved.cd_loop, 1);
  EXPECT_EQ(saved.wave_name, "w.wav");
  EXPECT_EQ(saved.wave_loop, 1);
  // bgm marks the music as saved and records its name; mp3 in the next test does not.
  EXPECT_EQ(saved.music_save, 1);
  EXPECT_EQ(saved.music_name, "m.wav");
  EXPECT_EQ(saved.music_loop, 1);
  EXPECT_EQ(saved.intro_name, "intro.wav");
  EXPECT_EQ(saved.loop_name, "loop.wav");
  // What the load started again is what the next save records.
  const SaveData again = ReadSaveFile(run.h->FolderFile("save2.dat"), 200, 0);
  EXPECT_EQ(again.midi_name, saved.midi_name);
  EXPECT_EQ(again.midi_loop, saved.midi_loop);
  EXPECT_EQ(again.cd_track, saved.cd_track);
  EXPECT_EQ(again.cd_loop, saved.cd_loop);
  EXPECT_EQ(again.wave_name, saved.wave_name);
  EXPECT_EQ(again.wave_loop, saved.wave_loop);
  EXPECT_EQ(again.music_name, saved.music_name);
  EXPECT_EQ(again.music_loop, saved.music_loop);
  EXPECT_EQ(again.intro_name, saved.intro_name);
  EXPECT_EQ(again.loop_name, saved.loop_name);

  // Each player started twice: by the script, then by the load.
  EXPECT_EQ(Count(Actions(*run.h, "midi"), "play"), 2);
  EXPECT_EQ(Count(Actions(*run.h, "cd"), "play"), 2);
  EXPECT_EQ(Count(Actions(*run.h, "music"), "play"), 4);  // the file and the pair
  // The CD's second event, the one the load started, is again track 2.
  EXPECT_EQ(run.h->EventField("cd", "track", 1), "2");

  // Silence between the stop and the load; the music sounds again after it.
  const size_t load = run.FrameOf({"\"load\""});
  // The stops took effect: the last tenth of a second before the load is silent.
  EXPECT_EQ(Peak(run, load - kSecond / 10, load), 0);
  // The music the save names is heard again within a tenth of a second of the load.
  EXPECT_GT(Peak(run, load + 10, load + kSecond / 10), 4000);
}

TEST(SavedSound, OneShotWavesAndUnsavedMusicAreNotStartedAgain) {
  SoundRun run(MusicFiles());
  run.Run(
      "mp3 \"m.wav\"\n"
      "wave \"w.wav\"\n"
      "wait 50\n"
      "if %300 = 0 savegame 1\n"
      "if %300 = 1 goto *after\n"
      "mov %300,1\n"
      "loadgame 1\n"
      "*after\n"
      "wait 100");
  ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
  const SaveData saved = ReadSaveFile(run.h->FolderFile("save1.dat"), 200, 0);
  EXPECT_EQ(saved.wave_name, "w.wav");
  // The wave is recorded with loop 0, and a one-shot wave is not started again by the load.
  EXPECT_EQ(saved.wave_loop, 0);
  EXPECT_EQ(saved.music_save, 0);
  EXPECT_EQ(saved.music_name, "");
  // The music was played only once, by the script: because music_save is 0, the load does not
  // restart it.
  EXPECT_EQ(Count(Actions(*run.h, "music"), "play"), 1);
  // The load stopped both, at once; nothing plays after it.
  const size_t load = run.FrameOf({"\"load\""});
  // Both the mp3 music and the wave stop at the load, so its first twentieth of a second is
  // silent.
  EXPECT_EQ(Peak(run, load, load + kSecond / 20), 0);
}

TEST(SavedSound, LoadingStopsWhatPlaysWithoutFading) {
  SoundRun run(MusicFiles());
  // The save is made before anything plays, so loading it must silence the music and CD that the
  // second pass started with fade-outs set.
  run.Run(
      "if %300 = 0 savegame 1\n"
      "if %300 = 1 goto *after\n"
      "mov %300,1\n"
      "bgm \"m.wav\"\nplay \"*2\"\n"
      "bgmfadeout 1000\ncdfadeout 1000\n"
      "wait 50\n"
      "loadgame 1\n"
      "*after\n"
      "wait 50");
  ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
  // The load logs no music fade-out at all.
  EXPECT_EQ(Count(Actions(*run.h, "music"), "fadeout"), 0);
  const size_t stop = run.FrameOf({"\"music\"", "\"stop\""});
  const size_t load = run.FrameOf({"\"load\""});
  // The music's stop is logged within a hundredth of a second of the load, not a second later as
  // the fade time would give.
  EXPECT_LT(load - stop, kSecond / 100);
  EXPECT_EQ(Peak(run, load, load + kSecond / 20), 0);
}

TEST(SavedSettings, RmodeEffectSpeedAndButtonPictureComeBack) {
  EngineHarness h;
  h.RawFile("btn.bmp", Bmp24(8, 4, [](int, int) { return 0x102030u; }));
  // The save holds rmode 0, speed 2 and btn.bmp; all three are changed before loadgame, which must
  // bring the saved values back.
  h.Script(
      "*define\ngame\n*start\n"
      "rmode 0\nseteffectspeed 2\nbtndef \"btn.bmp\"\n"
      "if %300 = 0 savegame 1\n"
      "if %300 = 1 goto *after\n"
      "mov %300,1\n"
      "rmode 1\nseteffectspeed 0\nbtndef \"\"\n"
      "loadgame 1\n"
      "*after\n"
      "end\n");
  const RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  const SaveData saved = ReadSaveFile(h.FolderFile("save1.dat"), 200, 0);
  EXPECT_EQ(saved.rmode, 0);
  EXPECT_EQ(saved.effect_speed, 2);
  EXPECT_EQ(saved.button_picture, "btn.bmp");
  Engine& e = h.engine();
  EXPECT_EQ(e.right_menu->enabled, 0);
  EXPECT_EQ(e.effects->speed, 2);
  EXPECT_EQ(e.buttons->picture.name, "btn.bmp");
  // The load reloads the button picture's bitmap, not only its name.
  EXPECT_TRUE(e.buttons->picture.HasBitmap());
}

TEST(VolumeSettings, TheDialogsSlidersMoveTheMix) {
  SoundRun run({{"tone.wav", WavBytes(Constant(kSecond, 16384))}});
  // A tenth of a second in, the script input opens the volume dialog and answers with voice 70,
  // effects 40 and music 60, in that order, as the reads below show.
  run.h->Input("wait 100\nmenu 40024\nanswer 70 40 60\n");
  run.Run("bgm \"tone.wav\"\nwait 300\ngetvoicevol %1\ngetsevol %2\ngetbgmvol %3");
  ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
  const size_t dialog = run.FrameOf({"\"dialog\""});
  // Before the dialog, the music plays at full volume, attenuation 0.
  EXPECT_EQ(run.Left(dialog - 100), Level(0.5, 0));
  // About 33 ms after the dialog, the music slider's 60 sounds as attenuation 40.
  EXPECT_NEAR(run.Left(dialog + kSecond / 30), Level(0.5, 40), 1);
  EXPECT_EQ(run.Num(1), 70);
  EXPECT_EQ(run.Num(2), 40);
  EXPECT_EQ(run.Num(3), 60);
}

TEST(VolumeSettings, EnvdataWrittenAtExitSetsTheNextRunsMix) {
  EngineHarness first;
  first.Script("*define\ngame\n*start\nvoicevol 70\nsevol 40\nbgmvol 60\nbgmdownmode 1\nend\n");
  ASSERT_EQ(first.Run().outcome, EngineOutcome::kEnded);
  // envdata is written when the first run exits.
  const std::string env = first.FolderFile("envdata");
  // Fields 8-10 and 12: attenuations of voice, effects and music, and the ducking mode.
  ByteReader r(env);
  // Skip the first seven fields: four integers, a string, an integer and a string.
  r.Int(), r.Int(), r.Int(), r.Int(), r.Str(), r.Int(), r.Str();
  // Volumes are stored as attenuations: voicevol 70 becomes 30, sevol 40 becomes 60 and bgmvol 60
  // becomes 40.
  EXPECT_EQ(r.Int(), 30);
  EXPECT_EQ(r.Int(), 60);
  EXPECT_EQ(r.Int(), 40);
  // Field 11 lies between the music attenuation and the ducking mode, and is skipped.
  r.Int();
  EXPECT_EQ(r.Int(), 1);

  // The second run starts with every file the first one left, envdata included.
  Files files(first.folder().files().begin(), first.folder().files().end());
  files.push_back({"tone.wav", WavBytes(Constant(kSecond, 16384))});
  SoundRun second(files);
  second.Run("bgm \"tone.wav\"\nwait 100\ngetvoicevol %1\ngetsevol %2\ngetbgmvol %3");
  ASSERT_EQ(second.result.outcome, EngineOutcome::kEnded) << Utf8(second.result.message);
  EXPECT_EQ(second.Num(1), 70);
  EXPECT_EQ(second.Num(2), 40);
  EXPECT_EQ(second.Num(3), 60);
  EXPECT_TRUE(DuckingMode(second.h->engine()));
  const size_t start = second.FrameOf({"\"music\"", "\"play\""});
  // The music starts at the volume read from envdata, attenuation 40, with no bgmvol in this
  // script.
  EXPECT_NEAR(second.Left(start + 100), Level(0.5, 40), 1);
}

TEST(ResetSound, AResetFromTheMenuStopsMusicMidiAndLoopingSounds) {
  Files files = MusicFiles();
  files.push_back({"loop3.wav", WavBytes(Constant(kSecond / 4, 700))});
  SoundRun run(files);
  // This answers the reset dialog with yes, which confirms the reset.
  run.h->Input("answer yes\n");
  // After the reset, the script runs from the start with %300 already 1, so it jumps to *again and
  // plays nothing.
  run.Run(
      "if %300 = 1 goto *again\n"
      "mov %300,1\n"
      "bgm \"m.wav\"\nplay \"song.mid\"\nwaveloop \"w.wav\"\ndwaveloop 3,\"loop3.wav\"\n"
      "wait 100\n"
      "systemcall resetdlg\n"
      "*again\n"
      "wait 200");
  ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
  const size_t box = run.FrameOf({"\"messagebox\""});
  // Just before the dialog's message box, the music is still audible.
  EXPECT_GT(Peak(run, box - kSecond / 20, box), 4000);
  // From 10 ms after the box, nothing sounds: not the music, the MIDI, the wave loop or the
  // looping channel 3.
  EXPECT_EQ(Peak(run, box + kSecond / 100, box + kSecond / 5), 0);
  EXPECT_EQ(Actions(*run.h, "midi").back(), "stop");
  EXPECT_EQ(Actions(*run.h, "music").back(), "stop");
}

TEST(MovieVolume, AMoviesSoundStartsAtTheMusicVolumeAndFollowsIt) {
  // A sound file plays as a movie without pictures: its samples show the gain exactly.
  SoundRun run({{"tone.wav", WavBytes(Constant(kSecond, 16384))}});
  // The movie is started with async, so the script goes on and can change bgmvol while the movie
  // plays.
  run.Run("bgmvol 60\nmovie \"tone.wav\",async\nwait 100\nbgmvol 80\nwait 100\nmovie stop");
  ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
  const size_t start = run.FrameOf({"\"movie\"", "\"play\""});
  // The movie's sound starts at the music volume 60, which is attenuation 40.
  EXPECT_NEAR(run.Left(start + 100), Level(0.5, 40), 1);
  const size_t change = run.FrameOf({"\"music\"", "\"volume\":80"});
  // After bgmvol 80, the movie follows within about 33 ms at attenuation 20.
  EXPECT_NEAR(run.Left(change + kSecond / 30), Level(0.5, 20), 1);
}

TEST(ButtonSounds, AnExtendedButtonsSoundItemPlaysOnItsChannelWhenHovered) {
  SoundRun run({{"b.bmp", Bmp24(20, 10, [](int, int) { return 0x808080u; })},
                {"hover.wav", WavBytes(Constant(kSecond / 2, 1200))}});
  // The pointer rests over the sprite placed at 10,20, then leaves it; btntime 300 ends the button
  // wait.
  run.h->Input("wait 50\nmove 15 25\nwait 100\nmove 300 300\n");
  run.Run("lsp 1,\":c/2,0,3;b.bmp\",10,20\nexbtn 1,1,\"S4,(hover.wav)\"\nexbtn_d \"S5,()\"\nbtntime 300\nbtnwait2 %0");
  ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
  // The S4 item plays hover.wav on channel 4, and its constant 1200 shows in the mix.
  const size_t play = run.FrameOf({"\"sound\"", "\"play\"", "\"channel\":4"});
  EXPECT_EQ(run.Left(play + 10), 1200);
  EXPECT_EQ(run.h->EventField("sound", "file"), "hover.wav");
  // Bad channel numbers are the string's error.
  SoundRun bad({{"b.bmp", Bmp24(20, 10, [](int, int) { return 0x808080u; })}});
  bad.h->Input("wait 20\nmove 15 25\n");
  // Channel 52 lies outside 0..51, so the whole extended-button string is reported in the error.
  bad.Run("lsp 1,\":c/2,0,3;b.bmp\",10,20\nexbtn 1,1,\"S52,(x.wav)\"\nbtntime 100\nbtnwait2 %0");
  EXPECT_EQ(bad.result.outcome, EngineOutcome::kScriptError);
  EXPECT_EQ(Utf8(bad.result.message), u8"拡張ボタン指定が間違っています：S52,(x.wav)");
}

TEST(ButtonVoiceWait, Btntime2WaitsForTheVoiceAndBtntimeDoesNot) {
  struct Case {
    const char* timeout;
    bool loop;
    uint32_t low, high;
  };
  // btntime2 holds until the half-second voice ends (500 ms and up); btntime ends at 100 ms; a
  // looping voice does not hold btntime2 past its 100 ms.
  for (const Case& c : {Case{"btntime2 100", false, 500, 540}, Case{"btntime 100", false, 100, 120},
                        Case{"btntime2 100", true, 100, 120}}) {
    SoundRun run({{"b.bmp", Bmp24(20, 10, [](int, int) { return 0x808080u; })},
                  {"voice.wav", WavBytes(Constant(kSecond / 2, 900))}});
    run.Run(std::string(c.loop ? "dwaveloop" : "dwave") +
            " 0,\"voice.wav\"\nlsp 1,\":c/2,0,3;b.bmp\",10,20\nspbtn 1,1\n" + c.timeout +
            "\nresettimer\nbtnwait2 %0\ngettimer %1");
    ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
    // −2 is what btnwait2 returns when its timeout ends the wait, in every case.
    EXPECT_EQ(run.Num(0), -2) << c.timeout;
    EXPECT_GE(run.Num(1), static_cast<int32_t>(c.low)) << c.timeout << c.loop;
    EXPECT_LE(run.Num(1), static_cast<int32_t>(c.high)) << c.timeout << c.loop;
  }
}

TEST(MidiFiles, DamagedEventsAreRefusedAndASongOfNoLengthDoesNotLoopForever) {
  auto whole = [](const std::string& f) {
    return IsWholeMidiFile({reinterpret_cast<const uint8_t*>(f.data()), f.size()});
  };
  const std::string good = Midi(200);
  // The events begin after the 4-byte "MTrk" tag and its 4-byte length.
  const size_t events = good.find("MTrk") + 8;
  std::string no_status = good;
  no_status[events + 1] = 0x40;  // a data byte where the first status byte belongs
  std::string past_end = good;
  past_end[past_end.size() - 1] = 0x05;  // the end-of-track event claims bytes the track lacks
  // The length is passed explicitly because of the embedded zero bytes.
  const std::string empty = std::string("MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\0\0\0\4\0\xFF\x2F\0", 26);
  EXPECT_TRUE(whole(good));
  EXPECT_FALSE(whole(no_status));
  EXPECT_FALSE(whole(past_end));
  // A song of no length is still a whole file.
  EXPECT_TRUE(whole(empty));

  SoundRun run({{"bad.mid", no_status}, {"empty.mid", empty}});
  // The run can only end if the empty song does not replay forever.
  run.Run("play \"bad.mid\"\nwait 20\nplay \"empty.mid\"\nwait 100");
  ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
  // The damaged file logs an error instead of playing; the empty one still logs a play.
  EXPECT_EQ(run.h->EventField("midi", "action", 0), "error");
  EXPECT_EQ(run.h->EventField("midi", "action", 1), "play");
}

TEST(CdTrackFiles, ALooseTrackComesBeforeAnArchivedOne) {
  auto stored = [](const std::string& name, const std::string& data) {
    // Entries are stored uncompressed, with their original size equal to the data length.
    return KvaEntryToWrite{name, Compression::kStored, std::vector<uint8_t>(data.begin(), data.end()),
                           static_cast<uint32_t>(data.size())};
  };
  std::vector<uint8_t> arc;
  std::string error;
  // An .mp3 name sorts before .wav: the archived track 2 would win if archives came first.
  ASSERT_TRUE(BuildKva({stored("cd\\track02.mp3", WavBytes(Constant(kSecond, 3000))),
                        stored("cd\\track03.mp3", WavBytes(Constant(kSecond, 2000)))},
                       0, arc, error))
      << error;
  // The loose file's name differs in case from the archived names, and it still wins for track 2.
  SoundRun run(
      {{"CD/Track02.wav", WavBytes(Constant(kSecond, 1000))}, {"arc.kva", std::string(arc.begin(), arc.end())}});
  run.Run("play \"*2\"\nwait 100\nplay \"*3\"\nwait 100", "kva\n");
  ASSERT_EQ(run.result.outcome, EngineOutcome::kEnded) << Utf8(run.result.message);
  // Track 2 sounds at the loose file's level of 1000, while track 3, found only in the archive,
  // sounds at 2000.
  EXPECT_NEAR(run.Left(run.FrameOf({"\"cd\"", "\"track\":2", "\"play\""}) + 100), 1000, 1);
  EXPECT_NEAR(run.Left(run.FrameOf({"\"cd\"", "\"track\":3", "\"play\""}) + 100), 2000, 1);
}

}  // namespace
}  // namespace kv::testing
