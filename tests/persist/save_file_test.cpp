// Save files: the byte layout, round trips through save and load, the page-start resume rule,
// the commands around slots, atomic replacement and damaged files.
#include <gtest/gtest.h>

#include <string>

#include "graphics/scene.h"
#include "persist/persist_state.h"
#include "persist/save_data.h"
#include "persist/save_game.h"
#include "support/engine_fixture.h"
#include "support/picture_bytes.h"
#include "support/save_layout.h"

namespace kv::testing {
namespace {

// A 4x2 picture, for sprites.
std::string SmallPicture() {
  // Red only at the top-left pixel and green elsewhere, so that corner can be told apart from the
  // rest of the picture.
  return Bmp24(4, 2, [](int x, int y) { return x == 0 && y == 0 ? 0xFF0000u : 0x00FF00u; });
}

// Reads numeric variable %n directly from the engine's table.
int32_t Num(EngineHarness& h, int n) { return h.engine().vars.num[static_cast<size_t>(n)]; }

// Returns the index of the first unequal byte; when one string is a prefix of the other, or both
// are equal, it returns the shorter length.
size_t FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

// The expected bytes come from LayoutState and BuildSaveFile, so every field the engine writes
// must match the helper's layout and defaults exactly.
TEST(SaveFile, ByteExactForAKnownState) {
  EngineHarness h;
  h.RawFile("a.bmp", SmallPicture());
  // The save runs inside a subroutine, so the file holds a call stack with exactly one return
  // position.
  h.Script(
      "*define\ngame\n*start\n"
      "lsp 7,\"a.bmp\",10,20\n"
      "mov %1,5:mov $2,\"ab\"\n"
      "dim ?3[2]\nmov ?3[1],-4\n"
      "monocro #102030\nnega 2\n"
      "gosub *sub\nend\n"
      "*sub\nsavegame 1\nreturn\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  LayoutState s;
  // Only what the script changed is set here; every other LayoutState field keeps its default,
  // which must equal what a fresh engine writes or the byte comparison fails.
  s.sprites[7] = {"a.bmp", 10, 20, 1, 0, -1};
  s.nums[1] = 5;
  s.strs[2] = "ab";
  // "dim ?3[2]" makes three elements, indexes 0 to 2, and only element 1 was set.
  s.arrays = {0, -4, 0};
  s.monocro = 1;
  // The colour #102030 splits into red 0x10, green 0x20 and blue 0x30.
  s.mono_r = 0x10;
  s.mono_g = 0x20;
  s.mono_b = 0x30;
  s.nega = 2;
  // The call stack holds the position after "gosub *sub"; the save point is at "savegame 1",
  // the first statement of line 12 (counting from 0).
  const std::string script = h.engine().script.buffer.substr(0, static_cast<size_t>(h.engine().script.length));
  // The first "\nend" in the script is the newline that ends "gosub *sub", which is where the
  // return resumes.
  s.stack = {static_cast<int32_t>(script.find("\nend"))};
  // Counting from 0: *define, game, *start, the seven statement lines through "gosub *sub", then
  // "end" at 10 and "*sub" at 11, leaving "savegame 1" at 12.
  s.lines = 12;
  s.colons = 0;
  const std::string expected = BuildSaveFile(s);
  const std::string actual = h.FolderFile("save1.dat");
  EXPECT_EQ(actual.size(), expected.size());
  // This passes only if no byte of the expected file differs; with the size check above, that
  // means the files are identical.
  EXPECT_EQ(FirstDifference(actual, expected), expected.size()) << "first differing byte";
}

TEST(SaveFile, SavingTwiceWithoutANewSavePointGivesTheSameFile) {
  EngineHarness h;
  // The first file gets %1 = 3. The second gets %1 = 4, as it stood at saveoff, not the 5 it held
  // when savegame 2 ran.
  h.Script("*define\ngame\n*start\nmov %1,3\nsavegame 1\nmov %1,4\nsaveoff\nmov %1,5\nsavegame 2\nend\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  // saveoff keeps the last save point (at "saveoff", %1 = 4) for the second file.
  const std::string one = h.FolderFile("save1.dat"), two = h.FolderFile("save2.dat");
  ASSERT_FALSE(one.empty());
  EXPECT_NE(one, two);
  // 200 is passed as the local-variable count, as the other persistence tests pass the engine's
  // LocalCount().
  SaveData d = ReadSaveFile(two, 200, 0);
  EXPECT_EQ(d.nums[1], 4);

  EngineHarness same;
  // Nothing between saveoff and the two saves makes a new save point, so both files must come out
  // byte for byte equal.
  same.Script("*define\ngame\n*start\nmov %1,3\nsaveoff\nsavegame 1\nsavegame 2\nend\n");
  ASSERT_EQ(same.Run().outcome, EngineOutcome::kEnded);
  EXPECT_EQ(same.FolderFile("save1.dat"), same.FolderFile("save2.dat"));
}

// Saves, changes everything, loads: what the screen and the engine hold is as it was.
TEST(SaveFile, RoundTripRestoresTheGame) {
  // Shared by both runs, so the reference run draws the same screen with no save or load involved.
  const std::string setup =
      "bg #203040,1\n"
      "lsp 5,\"a.bmp\",30,40\n"
      "lsp 6,\"a.bmp\",50,60,128\n"
      "vsp 6,0\n"
      "mov %1,7:mov $1,\"keep\"\n"
      "bar 2,10,100,100,50,8,40,#ff0000\n";
  // This run only draws the setup; its display bitmap is the reference for the screen after the
  // load.
  EngineHarness before;
  before.RawFile("a.bmp", SmallPicture());
  before.Script("*define\ngame\n*start\n" + setup + "print 1\nend\n");
  ASSERT_EQ(before.Run().outcome, EngineOutcome::kEnded);

  EngineHarness h;
  h.RawFile("a.bmp", SmallPicture());
  // The first pass saves. The following lines then change what the save recorded, and the load
  // restores it. loadgosub then calls *onload, which ends the game, so "mov %2,99" never runs.
  h.Script("*define\nloadgosub *onload\ngame\n*start\n" + setup +
           "if %300 = 0 savegame 1\n"
           "mov %300,1\n"
           "bg white,1\ncsp 5\nlsp 6,\"a.bmp\",0,0\nmov %1,0:mov $1,\"changed\"\nbarclear\n"
           "loadgame 1\nmov %2,99\nend\n"
           "*onload\nend\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  Engine& e = h.engine();
  EXPECT_EQ(Num(h, 1), 7);
  EXPECT_EQ(e.vars.str[1], "keep");
  EXPECT_EQ(Num(h, 2), 0) << "the script went on after loadgame instead of the loaded position";
  EXPECT_EQ(e.scene.background_name, "#203040");
  EXPECT_EQ(e.scene.sprites[5].name, "a.bmp");
  EXPECT_EQ(e.scene.sprites[5].x, 30);
  EXPECT_EQ(e.scene.sprites[6].visible, 0);
  EXPECT_EQ(e.scene.sprites[6].image.opacity, 128);
  EXPECT_EQ(e.scene.bars[2].maximum, 40);
  // loadgosub called *onload with the loaded position on the stack: the "if" line.
  ASSERT_EQ(e.stack.depth, 1);
  const std::string& text = e.script.buffer;
  EXPECT_EQ(text.compare(static_cast<size_t>(e.stack.slots[0]), 8, "if %300 "), 0);
  // The screen is the one that was saved.
  const DibBitmap& a = before.engine().scene.display_buffer.bitmap;
  const DibBitmap& b = e.scene.display_buffer.bitmap;
  // Compares the raw pixel bytes of the two display buffers.
  EXPECT_TRUE(a.bits == b.bits) << "the loaded screen differs";
  EXPECT_EQ(h.EventField("save", "file"), "save1.dat");
  const auto names = h.EventNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "load"), names.end());
}

// Saving in the middle of a page resumes at the start of that page.
TEST(SaveFile, ResumesAtThePageStart) {
  // auto_answer supplies a click for each wait, so the @ waits pass with no scripted input.
  HeadlessOptions options;
  options.auto_answer = true;
  EngineHarness h(options);
  h.Script(
      "*define\ngame\n*start\ntextspeed 0\n"
      "一つ目@\n"
      "二つ目@\n"
      "if %300 = 0 savegame 1\n"
      "if %300 = 1 end\n"
      "mov %300,1\n"
      "loadgame 1\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  std::vector<std::string> texts = h.Texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[2], "一つ目@") << "the load resumed where the page began";
  SaveData d = ReadSaveFile(h.FolderFile("save1.dat"), 200, 0);
  EXPECT_EQ(d.lines, 4);
  EXPECT_EQ(d.colons, 0);
}

TEST(SaveFile, ColonsLocateTheStatementWithinItsLine) {
  HeadlessOptions options;
  options.auto_answer = true;
  EngineHarness h(options);
  // %301 is global: a load does not bring its value back, so it counts the statements run.
  h.Script(
      "*define\ngame\n*start\n"
      "add %301,1:add %301,10:if %300 = 0 savegame 1\n"
      "if %300 = 1 end\n"
      "mov %300,1:loadgame 1\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  SaveData d = ReadSaveFile(h.FolderFile("save1.dat"), 200, 0);
  // The line count of 3 covers *define, game and *start. A colon count of 2 means the third
  // statement of that line, the "if".
  EXPECT_EQ(d.lines, 3);
  EXPECT_EQ(d.colons, 2);
  EXPECT_EQ(Num(h, 301), 11) << "the load resumed after the second colon, not at the line start";
}

TEST(SaveFile, HandBuiltFileLoads) {
  LayoutState s;
  // The file has no bar or number tables, so the reader must accept version 0.
  s.version = 0;  // without the bar and number tables
  s.background = "#00ff00";
  s.nums[4] = 99;
  s.strs[4] = "from the file";
  s.pages = {"page one", "page two"};
  s.lines = 6;  // "mov %5,1"
  EngineHarness h;
  h.RawFile("save3.dat", BuildSaveFile(s));
  h.Script("*define\ngame\n*start\nloadgame 3\nmov %6,1\nend\nmov %5,1\nend\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_EQ(Num(h, 4), 99);
  EXPECT_EQ(h.engine().vars.str[4], "from the file");
  EXPECT_EQ(Num(h, 5), 1);
  EXPECT_EQ(Num(h, 6), 0);
  EXPECT_EQ(h.engine().scene.background_name, "#00ff00");
  EXPECT_EQ(h.engine().text.page_history, (std::vector<std::string>{"page one", "page two"}));
  const DibBitmap& screen = h.engine().scene.display_buffer.bitmap;
  // The display holds three bytes per pixel in blue, green, red order. Byte 1 of the pixel at x =
  // 300 is its green, which the #00ff00 background fills.
  EXPECT_EQ(screen.Row(100)[300 * 3 + 1], 0xFF);
}

TEST(SaveFile, MissingSlotLoadsNothing) {
  EngineHarness h;
  // Loading a slot with no file leaves the game running on the next line, so %2 gets set.
  h.Script("*define\ngame\n*start\nmov %1,1\nloadgame 4\nmov %2,1\nend\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  EXPECT_EQ(Num(h, 2), 1);
}

TEST(SaveFile, FailedWriteKeepsTheOldFileAndReportsIt) {
  EngineHarness h;
  h.RawFile("save1.dat", "old contents");
  h.folder().SetWritable(false);
  // savegame reports its failure through getret, so %1 holds 1. The old file stays as it was, and
  // no "save" event is recorded.
  h.Script("*define\ngame\n*start\nsavegame 1\ngetret %1\nend\n");
  ASSERT_EQ(h.Run().outcome, EngineOutcome::kEnded);
  EXPECT_EQ(Num(h, 1), 1);
  EXPECT_EQ(h.FolderFile("save1.dat"), "old contents");
  const auto names = h.EventNames();
  EXPECT_EQ(std::find(names.begin(), names.end(), "save"), names.end());
}

TEST(SaveCommands, SlotQueries) {
  EngineHarness h;
  FileTime stamp;
  stamp.year = 2006;
  stamp.month = 12;
  stamp.day = 14;
  stamp.hour = 9;
  stamp.minute = 5;
  h.folder().SetStamp(stamp);
  // Slot 1 gets a description, slot 2 none, and slot 5 never has a file, so each query meets all
  // three cases.
  h.Script(
      "*define\ngame\n*start\n"
      "savegame2 1,\"chapter 3\"\n"
      "getsavestr $1,1\n"
      "savegame 2\ngetsavestr $2,2\ngetret %10\n"
      "getsavestr $3,5\ngetret %11\n"
      "savefileexist %12,1\nsavefileexist %13,5\n"
      "savetime 1,%20,%21,%22,%23\n"
      "savetime2 1,%30,%31,%32,%33,%34\n"
      "mov %40,7\nsavetime 5,%40,%41,%42,%43\n"
      "end\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  Engine& e = h.engine();
  EXPECT_EQ(e.vars.str[1], "chapter 3");
  EXPECT_EQ(e.vars.str[2], "");
  // A slot saved without a description gives an empty string and getret 0. A slot with no file, as
  // in the next two checks, also gives an empty string but getret 1.
  EXPECT_EQ(Num(h, 10), 0);
  EXPECT_EQ(e.vars.str[3], "");
  EXPECT_EQ(Num(h, 11), 1);
  EXPECT_EQ(Num(h, 12), 1);
  EXPECT_EQ(Num(h, 13), 0);
  // savetime writes the stamp's month, day, hour and minute, in that order.
  EXPECT_EQ(Num(h, 20), 12);
  EXPECT_EQ(Num(h, 21), 14);
  EXPECT_EQ(Num(h, 22), 9);
  EXPECT_EQ(Num(h, 23), 5);
  EXPECT_EQ(Num(h, 30), 106);
  EXPECT_EQ(Num(h, 31), 12);
  // Querying a slot with no file overwrites the first output with 0, replacing the 7 stored
  // before.
  EXPECT_EQ(Num(h, 40), 0);
}

TEST(SaveCommands, ParameterErrors) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"savefileexist $1,1", "savefileexistの第一引数は数字変数です。"},
      {"getsavestr %1,1", "getsavestrの第一引数は文字変数です。"},
      {"savetime 1,%1,$2,%3,%4", "savedateの第三引数は数字変数です。"},
      {"savetime2 1,%1,%2,%3,%4,5", "savedate2の第六引数は数字変数です。"},
  };
  for (const Case& c : cases) {
    // Each case is a one-line script. A wrong variable type must stop the run with exactly the
    // listed message.
    RunResult r = RunScript(std::string("*define\ngame\n*start\n") + c.line + "\nend\n");
    EXPECT_EQ(r.outcome, EngineOutcome::kScriptError) << c.line;
    EXPECT_EQ(Utf8(r.message), c.message) << c.line;
  }
}

TEST(SaveCommands, SaveFolderAndScreenshotFile) {
  EngineHarness h;
  h.Script(
      "*define\nsavedir \"saves\\\"\ngame\n*start\n"
      "bg #ff0000,1\nbgcpy\nsavegame 1\n"
      "getscreenshot 32,24\nsavescreenshot \"shot.bmp\"\nsavescreenshot \"again.bmp\"\n"
      "end\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  EXPECT_FALSE(h.FolderFile("saves/save1.dat").empty());
  const std::string ss = h.FolderFile("saves/save1.ss");
  // savegame also writes save1.ss, a BMP bigger than the 54-byte header alone.
  ASSERT_GT(ss.size(), 54u);
  EXPECT_EQ(ss.substr(0, 2), "BM");
  const std::string shot = h.FolderFile("shot.bmp");
  // 32 pixels × 3 bytes make a 96-byte row, already a multiple of 4, so there is no padding. That
  // gives 54 + 96 × 24 = 2358 bytes.
  ASSERT_EQ(shot.size(), 54u + 32 * 3 * 24);
  EXPECT_EQ(static_cast<uint8_t>(shot[54 + 2]), 0xFF);  // red, averaged from red
  EXPECT_TRUE(h.FolderFile("again.bmp").empty()) << "savescreenshot discards the picture";
}

// Damaged and lying files: a clear error or the defined outcome, never a crash.
TEST(SaveFile, DamagedFiles) {
  LayoutState s;
  const std::string good = BuildSaveFile(s);
  LayoutState with_string;
  with_string.strs[3] = "unterminated";
  const std::string unterminated = BuildSaveFile(with_string);
  LayoutState far;
  // 1000 lines lies beyond the six-line script the cases run.
  far.lines = 1000;
  LayoutState colon;
  colon.lines = 3;
  colon.colons = 4;
  enum class Expect { kLoaded, kDamaged, kLoadError };
  struct Case {
    const char* what;
    std::string bytes;
    Expect expect;
  };
  const Case cases[] = {
      // Missing data reads as zeros and empty strings: the game loads at the script's start.
      {"empty", "", Expect::kLoaded},
      {"cut in the sprites", good.substr(0, 5000), Expect::kLoaded},
      {"cut inside an integer", good.substr(0, good.size() - 2), Expect::kLoaded},
      {"string without terminator", unterminated.substr(0, unterminated.find("unterminated") + 5), Expect::kLoaded},
      {"lines beyond the script", BuildSaveFile(far), Expect::kDamaged},
      {"colons beyond the line", BuildSaveFile(colon), Expect::kDamaged},
      // The bytes become a cursor picture's name, which no file has.
      {"random", std::string("\x93\x11\xfe\x00\x7f\xff\xff\xff\x80\x01", 10) + std::string(300, '\xA5'),
       Expect::kLoadError},
  };
  for (const Case& c : cases) {
    HeadlessOptions options;
    // Every case gets a fresh harness with a long timeout, so a damaged file that makes the load
    // slow still reaches its outcome.
    options.timeout_ms = 60000;
    EngineHarness h(options);
    h.RawFile("save1.dat", c.bytes);
    // A load that succeeds calls *onload, which sets %1. kDamaged cases check that %1 stays 0, so
    // they confirm *onload never ran.
    h.Script("*define\nloadgosub *onload\ngame\n*start\nloadgame 1\nend\n*onload\nmov %1,1\nend\n");
    RunResult r = h.Run();
    switch (c.expect) {
      case Expect::kLoaded:
        EXPECT_EQ(r.outcome, EngineOutcome::kEnded) << c.what << ": " << Utf8(r.message);
        EXPECT_EQ(Num(h, 1), 1) << c.what;
        break;
      case Expect::kDamaged:
        EXPECT_EQ(r.outcome, EngineOutcome::kScriptError) << c.what;
        EXPECT_EQ(Utf8(r.message), "セーブデータが壊れています。") << c.what;
        EXPECT_EQ(Num(h, 1), 0) << c.what;
        break;
      case Expect::kLoadError:
        EXPECT_EQ(r.outcome, EngineOutcome::kScriptError) << c.what;
        EXPECT_EQ(Utf8(r.title), "ロードエラー") << c.what;
        break;
    }
  }
}

TEST(SaveFile, StackDepthThatLiesIsRefused) {
  LayoutState s;
  s.stack = {1, 2};
  std::string bytes = BuildSaveFile(s);
  // Parsing the untouched file first confirms that its two stack slots read back before the depth
  // is altered.
  SaveData d = ReadSaveFile(bytes, 200, 0);
  ASSERT_EQ(d.stack.size(), 2u);
  // Find the depth field by its neighbours: it is followed by the two slots and monocro 0.
  const std::string marker = std::string("\x02\0\0\0\x01\0\0\0\x02\0\0\0", 12);
  const size_t at = bytes.find(marker);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 4, std::string("\x88\x13\0\0", 4));  // 5000
  EngineHarness h;
  h.RawFile("save1.dat", bytes);
  h.Script("*define\ngame\n*start\nloadgame 1\nend\n");
  RunResult r = h.Run();
  // The load refuses a depth of 5000 with the damaged-data message, even though the file itself is
  // well formed.
  EXPECT_EQ(r.outcome, EngineOutcome::kScriptError);
  EXPECT_EQ(Utf8(r.message), "セーブデータが壊れています。");
}

TEST(SaveFile, ReturnToAPositionOutsideTheScriptIsAnError) {
  LayoutState s;
  // The saved return position lies far beyond the script's end.
  s.stack = {1 << 30};
  s.lines = 4;  // "return"
  EngineHarness h;
  h.RawFile("save1.dat", BuildSaveFile(s));
  h.Script("*define\ngame\n*start\nloadgame 1\nreturn\n");
  RunResult r = h.Run();
  EXPECT_EQ(r.outcome, EngineOutcome::kScriptError);
}

TEST(SaveFile, ErrorsaveWritesSlot999) {
  EngineHarness h;
  // The jump to an undefined label raises the script error. Because errorsave is set, the state is
  // then written to slot 999.
  h.Script("*define\nerrorsave\ngame\n*start\nmov %1,8\ngoto *nowhere\n");
  EXPECT_EQ(h.Run().outcome, EngineOutcome::kScriptError);
  SaveData d = ReadSaveFile(h.FolderFile("save999.dat"), 200, 0);
  EXPECT_EQ(d.nums[1], 8);
}

}  // namespace
}  // namespace kv::testing

namespace kv::testing {
namespace {

// The menu bar's save and load items, chosen while the game waits.
TEST(SaveMenu, SavesAndLoadsFromTheMenuBar) {
  HeadlessOptions options;
  options.auto_answer = true;
  EngineHarness h(options);
  // %1 is 1 while the first page waits and 2 on the second. %2 counts how many times the last line
  // runs.
  h.Script("*define\ngame\n*start\ntextspeed 0\nmov %1,1\n一@\nmov %1,2\n二@\nmov %2,%2+1\nend\n");
  // Each wait advances virtual time before the next message. The asserts treat 41001 as the save
  // into slot 1, and 41101 and 41102 as loads from slots 1 and 2.
  h.Input("wait 100\nmenu 41001\nwait 100\nclick\nwait 100\nmenu 41102\nwait 50\nmenu 41101\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message) << r.where;
  // Slot 2 has no file: choosing it changes nothing. Slot 1 brings back the first page.
  EXPECT_EQ(h.Texts(), (std::vector<std::string>{"一@", "二@", "一@", "二@"}));
  EXPECT_EQ(h.EventField("save", "file"), "save1.dat");
  EXPECT_EQ(h.engine().vars.num[2], 1) << "the line after the wait ran once, after the load";
  SaveData d = ReadSaveFile(h.FolderFile("save1.dat"), 200, 0);
  // The save was made while the first page waited, so it holds %1 = 1.
  EXPECT_EQ(d.nums[1], 1);
}

// A load chosen while buttons are waited for ends the wait; the game goes on from the save.
TEST(SaveMenu, ALoadFromTheMenuBarEndsAButtonWait) {
  EngineHarness h;
  h.Script("*define\ngame\n*start\ntextspeed 0\n一@\nbtnwait %3\nmov %2,%2+1\nend\n");
  // Without auto_answer, every click is scripted. The first click passes "一@" before the load. The
  // two after it pass the replayed "一@" and end the button wait.
  h.Input("wait 100\nmenu 41001\nwait 100\nclick\nwait 100\nmenu 41101\nwait 100\nclick\nwait 100\nclick\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message) << r.where;
  EXPECT_EQ(h.Texts(), (std::vector<std::string>{"一@", "一@"}));
  EXPECT_EQ(h.EventField("load", "slot"), "1");
  EXPECT_EQ(h.engine().vars.num[2], 1);
}

}  // namespace
}  // namespace kv::testing
