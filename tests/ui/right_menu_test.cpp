// The right-click handling driven by scripted right clicks: hiding the window until the next
// click, `roff` and `rmode`, the menu's items end to end (save into a slot and load it back,
// reset, end answered yes and no), `systemcall`, the slot screens' texts and the errors.
#include "ui/right_menu.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "support/engine_fixture.h"
#include "support/game_run.h"
#include "support/picture_bytes.h"
#include "ui/right_menu_state.h"

namespace kv::testing {
namespace {

using Game = GameRun;

// Moves the menu's pointer down `n` times (the keys repeat at most every 125 ms) and picks.
std::string Down(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "wait 130\nkey down\n";
  return s + "wait 130\nkey enter\n";
}
// The Yes/No prompt: the first arrow points at Yes, a second one at No.
constexpr const char* kYes = "wait 130\nkey right\nwait 130\nkey enter\n";
constexpr const char* kNo = "wait 130\nkey right\nwait 130\nkey right\nwait 130\nkey enter\n";

constexpr const char* kMenu =
    u8"rmenu \"セーブ\",save,\"ロード\",load,\"リセット\",reset,\"終了\",end,\"隠す\",windowerase\n";

TEST(RightClick, HidesTheWindowUntilTheNextClickByDefault) {
  // The right click hides the window; the next click only brings it back, a second one passes
  // the wait.
  Game g(u8"あいう@\nmov %0,1", "wait 50\nrclick\nwait 50\nclick\nwait 50\nclick");
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << g.result.where;
  EXPECT_EQ(g.Num(0), 1);
  EXPECT_TRUE(g.h.engine().text.window_shown);
  Game stalled(u8"あいう@\nmov %0,1", "wait 50\nrclick\nwait 50\nclick");
  EXPECT_EQ(stalled.result.outcome, EngineOutcome::kStalled);
  EXPECT_EQ(stalled.Num(0), 0);
}

TEST(RightClick, RoffAndRmodeZeroIgnoreItButSystemCallsStillWork) {
  for (const char* setting : {"roff", "rmode 0"}) {
    Game g(std::string(setting) + u8"\nあいう@\nmov %0,1", "wait 50\nrclick\nwait 50\nclick");
    ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << setting << g.result.where;
    EXPECT_EQ(g.Num(0), 1) << setting;
  }
  // A system call does its work whatever `rmode` says: the window hides until a click.
  Game g(u8"rmode 0\nあいう\nsystemcall windowerase\nmov %0,1", "wait 50\nclick");
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << g.result.where;
  EXPECT_EQ(g.Num(0), 1);
}

TEST(RightClickMenu, ListsItsItemsAndCancelsBackToTheWait) {
  Game g(std::string(kMenu) + u8"あいう@\nmov %0,1", "wait 50\nrclick\nwait 100\nrclick\nwait 100\nclick");
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << g.result.where;
  EXPECT_EQ(g.Num(0), 1);
  EXPECT_NE(g.Json("select").find(u8"\"options\":[\"セーブ\",\"ロード\",\"リセット\",\"終了\",\"隠す\"]"),
            std::string::npos)
      << g.Json("select");
  // The page's text is back in the layer exactly as it was.
  EXPECT_TRUE(g.h.engine().text.window_shown);
}

TEST(RightClickMenu, ItsBackdropLeavesTheLowSpritesOutUnderModeVexa) {
  // A red sprite 5 in the top-left corner; the menu stays open when the input runs out, so the
  // last frame is its darkened backdrop.
  for (const bool vexa : {false, true}) {
    EngineHarness h;
    h.RawFile("red.bmp", Bmp24(10, 10, [](int, int) { return 0xFF0000u; }));
    h.Script(std::string("*define\n") + (vexa ? "mode_vexa\n" : "") + "game\n*start\ntextspeed 0\n" + kMenu +
             "lsp 5,\":c;red.bmp\",0,0\nprint 1\n" + u8"あいう@\nend\n");
    h.Input("wait 50\nrclick\nwait 200\n");
    ASSERT_EQ(h.Run().outcome, EngineOutcome::kStalled);
    const uint32_t sprite = FramePixel(h.platform().LastFrame(), 2, 2);
    const uint32_t backdrop = FramePixel(h.platform().LastFrame(), 30, 2);
    if (vexa) {
      EXPECT_EQ(sprite, backdrop) << std::hex << sprite;
    } else {
      EXPECT_NE(sprite, backdrop) << std::hex << sprite;
      EXPECT_GT(sprite >> 16 & 0xFF, 0u);
    }
    // The flag belongs to the backdrop alone: the screen after the menu is the game's.
    EXPECT_FALSE(h.engine().text.rclick_menu_showing);
  }
}

TEST(RightClickMenu, EndAsksFirstAndNoGoesBackToTheMenu) {
  // No: the menu comes back; cancel it and the wait goes on.
  Game no(std::string(kMenu) + u8"あいう@\nmov %0,1",
          "wait 50\nrclick\n" + Down(4) + kNo + "wait 100\nrclick\nwait 100\nclick");
  ASSERT_EQ(no.result.outcome, EngineOutcome::kEnded) << no.result.where;
  EXPECT_EQ(no.Num(0), 1);
  EXPECT_EQ(no.Count("select"), 3);  // menu, prompt, menu again
  // Yes: the engine ends there.
  Game yes(std::string(kMenu) + u8"あいう@\nmov %0,1", "wait 50\nrclick\n" + Down(4) + kYes);
  ASSERT_EQ(yes.result.outcome, EngineOutcome::kEnded) << yes.result.where;
  EXPECT_EQ(yes.Num(0), 0);
}

TEST(RightClickMenu, ResetStartsTheGameAgain) {
  Game g(std::string(kMenu) + u8"あいう@\nmov %0,1", "wait 50\nrclick\n" + Down(3) + kYes + "wait 100\nclick");
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << g.result.where;
  EXPECT_EQ(g.h.Texts(), (std::vector<std::string>{u8"あいう@", u8"あいう@"}));
  EXPECT_EQ(g.Num(0), 1);
}

TEST(RightClickMenu, SavesIntoASlotAndLoadsItBack) {
  // Save into slot 2 at the first page, go on to the second page, load slot 2 from the menu:
  // the game resumes at the first page's save point, with the variables it had there.
  const std::string body = std::string(kMenu) + u8"inc %0\nあいう@\nmov %1,5\nえお@\n";
  const std::string input = "wait 50\nrclick\n" + Down(1) + Down(2) + kYes +  // save into slot 2
                            "wait 100\nclick\n" +                             // on to the second page
                            "wait 50\nrclick\n" + Down(2) + Down(2) + kYes +  // load slot 2
                            "wait 100\nclick\nwait 100\nclick\n";
  Game g(body, input);
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << g.result.where << Utf8(g.result.report);
  EXPECT_TRUE(g.h.folder().files().count("save2.dat")) << "the slot's file was written";
  EXPECT_EQ(g.h.Texts(), (std::vector<std::string>{u8"あいう@", u8"えお@", u8"あいう@", u8"えお@"}));
  EXPECT_EQ(g.Num(0), 1);
  EXPECT_EQ(g.Num(1), 5);
  EXPECT_EQ(g.Count("save"), 1);
  EXPECT_EQ(g.Count("load"), 1);
}

TEST(SlotScreen, ShowsDashesForEmptySlotsAndLinesNumbersUpFromTen) {
  Game g("savenumber 10\n" + std::string(kMenu) + u8"あいう@",
         "wait 50\nrclick\n" + Down(1) + "wait 100\nrclick\nwait 100\nclick");
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << g.result.where;
  const std::string slots = g.Json("select", 1);
  EXPECT_NE(slots.find(u8"\"form\":\"save\""), std::string::npos) << slots;
  EXPECT_NE(slots.find(u8"\"しおり　１　－－－－－－－－－－－－\""), std::string::npos) << slots;
  EXPECT_NE(slots.find(u8"\"しおり１０　－－－－－－－－－－－－\""), std::string::npos) << slots;
}

TEST(SlotScreen, AnEmptySlotCannotBeLoaded) {
  // Enter on the empty slot 1 only warns; a right click leaves the screen.
  Game g(std::string(kMenu) + u8"あいう@\nmov %0,1",
         "wait 50\nrclick\n" + Down(2) + "wait 130\nkey down\nwait 130\nkey enter\nwait 100\nrclick\nwait 100\nclick");
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << g.result.where;
  EXPECT_EQ(g.Num(0), 1);
  EXPECT_EQ(g.Count("load"), 0);
  EXPECT_EQ(g.Count("selected"), 1);  // the menu's item only
}

TEST(RightMenuCommands, RejectBadParameters) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {u8"rmenu \"セーブ\",save,\"ロード\"", u8"rmenu命令へのパラメータが間違っています。"},
      {u8"rmenu \"セーブ\",keep", u8"rmenu命令へのパラメータが間違っています。"},
      {"systemcall nothing", u8"systemcall命令へのパラメータが間違っています。"},
      {"systemcall end", u8"systemcall命令へのパラメータが間違っています。"},
  };
  for (const Case& c : cases) {
    Game g(c.script);
    EXPECT_EQ(g.result.outcome, EngineOutcome::kScriptError) << c.script;
    EXPECT_EQ(Utf8(g.result.message), c.message) << c.script;
  }
}

TEST(RightMenuCommands, MenusetwindowAndSavenameKeepTheirValues) {
  Game g(u8"menusetwindow 20,22,4,6,1,0,#404040\nsavename \"保存\",\"読込\",\"栞\"\nrlookback");
  ASSERT_EQ(g.result.outcome, EngineOutcome::kEnded) << g.result.where;
  const auto& m = *g.h.engine().right_menu;
  EXPECT_EQ(m.style.font_w, 20);
  EXPECT_EQ(m.style.pitch_x, 24);
  EXPECT_EQ(m.style.pitch_y, 28);
  EXPECT_EQ(m.style.tint, 0x404040u);
  EXPECT_EQ(Utf8(m.slot_prefix), u8"栞");
  EXPECT_EQ(m.action, -1);
}

}  // namespace
}  // namespace kv::testing
