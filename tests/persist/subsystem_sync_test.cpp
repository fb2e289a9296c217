// Every subsystem's saved fields go out and come back through its own Sync and rebuild, and its
// Reset puts it back where a fresh game starts.
#include <gtest/gtest.h>

#include <string>

#include "persist/save_data.h"
#include "support/engine_fixture.h"
#include "support/picture_bytes.h"

namespace kv::testing {
namespace {

std::string FileOf(EngineHarness& h, const std::string& name) {
  const auto& files = h.folder().files();
  auto it = files.find(name);
  return it == files.end() ? std::string() : it->second;
}

// Where two files first differ (their common length when one is a prefix of the other).
size_t FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

std::string SmallPicture() {
  return Bmp24(4, 2, [](int x, int y) { return x == 0 && y == 0 ? 0xFF0000u : 0x00FF00u; });
}

// A state that differs from a fresh game's in every subsystem a save file holds.
const char kChangedState[] =
    "setwindow 8,16,20,10,20,20,0,2,0,0,0,#000000,0,0,639,479\n"
    "rmode 0\n"
    "seteffectspeed 2\n"
    "setcursor 0,\"a.bmp\",3,4\n"
    "abssetcursor 1,\"a.bmp\",5,6\n"
    "bg #203040,1\n"
    "ld c,\"a.bmp\",1\n"
    "lsp 5,\"a.bmp\",30,40\n"
    "nega 1\n"
    "bar 2,10,100,100,50,8,40,#ff0000\n"
    "prnum 7,42,100,50,8,16,#ff8000\n"
    "lookbackoff\n"
    "mov %1,7:mov $1,\"keep\"\n";

// Saves a changed state, changes every part of it again, loads, and saves once more: the two
// files hold the same snapshot byte for byte, so each subsystem's load restored what its save
// recorded, pictures and cursors included.
TEST(SubsystemSync, SaveLoadSaveGivesTheSameSnapshot) {
  EngineHarness h;
  h.RawFile("a.bmp", SmallPicture());
  h.RawFile("b.bmp", SmallPicture());
  h.Script(std::string("*define\ndim ?3[1]\nwindoweffect 10,500\ngame\n*start\n") + kChangedState +
           "btndef \"a.bmp\"\nmonocro #102030\n"
           "mov ?3[1],-4\n"
           "gosub *body\nend\n"
           "*body\n"
           "if %300 = 0 savegame 1\n"
           "if %300 = 1 savegame 2\n"
           "if %300 = 1 end\n"
           "mov %300,1\n"
           "setwindow 21,16,23,16,26,26,0,2,20,1,1,#999999,0,0,639,479\n"
           "rmode 1\nseteffectspeed 0\nbtndef \"\"\nwindoweffect 1\n"
           "setcursor 0,\"b.bmp\",0,0\nsetcursor 1,\"b.bmp\",0,0\n"
           "bg white,1\ncl c,1\ncsp 5\nmonocro off\nnega 0\nbarclear\nprnumclear\nlookbackon\n"
           "mov %1,0:mov $1,\"\":mov ?3[1],0\n"
           "loadgame 1\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  const std::string one = FileOf(h, "save1.dat"), two = FileOf(h, "save2.dat");
  ASSERT_FALSE(one.empty());
  ASSERT_EQ(one.size(), two.size());

  // The first file really holds the changed state.
  const SaveData d = ReadSaveFile(one, 200, 2);
  EXPECT_EQ(d.rmode, 0);
  EXPECT_EQ(d.effect_speed, 2);
  EXPECT_EQ(d.window_effect, 10);
  EXPECT_EQ(d.click_cursor, "a.bmp");
  EXPECT_EQ(d.page_relative, 0);
  EXPECT_EQ(d.background, "#203040");
  EXPECT_EQ(d.standing[1], "a.bmp");
  EXPECT_EQ(d.sprites[5].name, "a.bmp");
  EXPECT_EQ(d.button_picture, "a.bmp");
  EXPECT_EQ(d.array_elements, (std::vector<int32_t>{0, -4}));
  EXPECT_EQ(d.stack.size(), 1u);
  EXPECT_EQ(d.recording, 0);

  // The second save point is one line further on; everything before the resume counts is equal.
  const SaveData d2 = ReadSaveFile(two, 200, 2);
  EXPECT_EQ(d2.lines, d.lines + 1);
  const size_t snapshot_end = one.size() - 8;
  EXPECT_GE(FirstDifference(one, two), snapshot_end);
}

// The state saved at the start of a game and at the start of the same game after `reset` from
// a changed state are the same bytes: each subsystem's Reset leaves it as a fresh engine's.
// (A reset keeps the monochrome filter's colour, switched off, so `monocro` is not among the
// changes.)
TEST(SubsystemSync, ResetLeavesTheSavedStateOfAFreshGame) {
  EngineHarness h;
  h.RawFile("a.bmp", SmallPicture());
  h.Script(std::string("*define\ngame\n*start\n"
                       "inc %300\n"
                       "savegame %300\n"
                       "if %300 = 2 end\n") +
           kChangedState + "gosub *again\nend\n*again\nreset\n");
  RunResult r = h.Run();
  ASSERT_EQ(r.outcome, EngineOutcome::kEnded) << Utf8(r.message);
  const std::string fresh = FileOf(h, "save1.dat"), after_reset = FileOf(h, "save2.dat");
  ASSERT_FALSE(fresh.empty());
  EXPECT_EQ(FirstDifference(fresh, after_reset), fresh.size());
  EXPECT_EQ(fresh.size(), after_reset.size());
  EXPECT_EQ(h.engine().text.columns, 23);
  EXPECT_EQ(h.engine().scene.sprites[5].name, "");
}

}  // namespace
}  // namespace kv::testing
